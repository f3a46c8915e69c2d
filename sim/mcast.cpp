// Multicast snooping on the simulated unit (platform/mcast.h). The single
// global values are rows of platform/settings.def.
//
// Running configuration:
//   igmp.operVersion          the IGMP version in force, "2" or "3" (absent: 2)
//   mcast.vlan.<vid>          snooping record of static VLAN vid:
//                             "<status>|<leave>|<learn>|<robustness>|<response>|
//                             <interval>|<last-member interval>|<count>|
//                             <static ports>|<forbidden ports>" (absent: factory)
//   mcast.querier.<vid>       "<state>|<version>" (absent: "0|2")
//   mcast.static.<vid>.<group> a static group's ports (group dotted)
//   mcast.router.<vid>        "<static router ports>|<forbidden router ports>"
//   mvr.range                 "<first>-<last>", dotted (absent: none)
// Port sets are logical port numbers "0,1,5".
//
// Hardware model (state):
//   sim.clock                 the model's clock in seconds (absent: the host's)
//   sim.mcast.learned.<vid>|<group>|<source>
//                             a group learned from reports:
//                             "<ports>|<expiry time>"; the group and source
//                             IPv4 or IPv6 text
//   sim.mcast.router.<vid>.<port>
//                             a router port learned from queries: its expiry time
//   sim.mcast.mvr.<group>     an MVR group (on the MVR VLAN while MVR is on):
//                             its ports
// A learned entry or router port lives until its expiry time, and shows
// only on ports whose link is up; the unit's restart and factory defaults
// forget them. Static groups and snooping
// records of a VLAN that is no longer static, and learned groups of a VLAN
// that is gone, are not shown.
//
// A process reads the database once into a sorted copy, so reading entry i
// costs the same for every i; its own changes drop the copy.
#include "platform/mcast.h"

#include <arpa/inet.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/masks.h"
#include "platform/sal.h"
#include "platform/service.h"
#include "platform/types.h"
#include "platform/vlan.h"
#include "sim/codec.h"
#include "sim/mcast_model.h"
#include "sim/port_model.h"
#include "sim/profile.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

// An absent version reads as 2; sal_igmp_info_get accepts only 2 or 3.
constexpr char kOperVersionKey[] = "igmp.operVersion";
constexpr char kVlanPrefix[] = "mcast.vlan.";
constexpr char kQuerierPrefix[] = "mcast.querier.";
constexpr char kStaticPrefix[] = "mcast.static.";
constexpr char kRouterPrefix[] = "mcast.router.";
constexpr char kMvrRangeKey[] = "mvr.range";
constexpr char kClockKey[] = "sim.clock";
constexpr char kLearnedPrefix[] = "sim.mcast.learned.";
constexpr char kLearnedRouterPrefix[] = "sim.mcast.router.";
constexpr char kMvrGroupPrefix[] = "sim.mcast.mvr.";

constexpr uint32_t kMulticastMask = 0xf0000000u, kMulticastNet = 0xe0000000u;

bool vid_valid(uint32_t vid) { return vid >= SYS_VLAN_MIN && vid <= SYS_VLAN_MAX; }
bool is_multicast(uint32_t ip) { return (ip & kMulticastMask) == kMulticastNet; }

// Rejects a mask with any port from kLogicalPorts up to SYS_MCAST_PORTS set. Bits at or past
// SYS_MCAST_PORTS are not looked at.
bool ports_valid(const sys_logic_portmask_t &ports)
{
    for (uint32_t p = sim::kLogicalPorts; p < SYS_MCAST_PORTS; ++p)
        if (portmask_test(ports, p))
            return false;
    return true;
}

bool mask_empty(const sys_logic_portmask_t &m)
{
    for (uint32_t w : m.bits)
        if (w)
            return false;
    return true;
}

// For example, "mcast.vlan." and 10 give "mcast.vlan.10".
std::string vid_key(const char *prefix, uint32_t vid) { return prefix + std::to_string(vid); }

// ---- The clock --------------------------------------------------------------

int64_t model_now()
{
    int64_t now;
    std::string text;
    // The stored clock is bounded to INT64_MAX/2, so adding a uint32_t lifetime to it cannot
    // overflow. An absent or unreadable clock falls back to host time.
    if (store_get(STORE_STATE, kClockKey, text) && sim::parse_number(text, now, 0, INT64_MAX / 2))
        return now;
    return int64_t(time(nullptr));
}

// ---- Snooping records -------------------------------------------------------

void factory_vlan(sys_mcast_vlan_t &r)
{
    // Only the VLAN and family survive the reset. Status, leave and both port sets come back as
    // zero.
    const uint32_t vid = r.vid, family = r.family;
    r = sys_mcast_vlan_t{};
    r.vid = vid;
    r.family = family;
    r.learn = 1;
    r.robustness = 2;
    r.responseInterval = 10;
    r.interval = 125;
    r.queryInterval = 1;
    r.count = 2;
}

bool decode_vlan(std::string_view text, sys_mcast_vlan_t &r)
{
    std::string_view f[10];
    // Parsing goes into the copy `d`, so `r` changes only when all ten fields parse within their
    // ranges. The ranges are the same ones sal_mcast_vlan_set enforces.
    sys_mcast_vlan_t d = r;
    if (!sim::split_fields(text, '|', f, 10) || !sim::parse_number(f[0], d.status, 0, 1) ||
        !sim::parse_number(f[1], d.leave, 0, 1) || !sim::parse_number(f[2], d.learn, 0, 1) ||
        !sim::parse_number(f[3], d.robustness, 1, 7) || !sim::parse_number(f[4], d.responseInterval, 5, 20) ||
        !sim::parse_number(f[5], d.interval, 30, 18000) || !sim::parse_number(f[6], d.queryInterval, 1, 25) ||
        !sim::parse_number(f[7], d.count, 1, 7) || !sim_ports_parse(f[8], d.staticPorts, sim::kLogicalPorts) ||
        !sim_ports_parse(f[9], d.forbidPorts, sim::kLogicalPorts))
        return false;
    r = d;
    return true;
}

std::string encode_vlan(const sys_mcast_vlan_t &r)
{
    const uint32_t n[] = {r.status,   r.leave,         r.learn, r.robustness, r.responseInterval,
                          r.interval, r.queryInterval, r.count};
    // Eight numbers joined by '|', then the static and forbidden port sets, matching the field
    // order decode_vlan expects.
    return sim::numbers_text(n, 8, '|') + "|" + sim_ports_text(r.staticPorts) + "|" + sim_ports_text(r.forbidPorts);
}

// The configured values of a static VLAN's record (factory when absent);
// the "_oper" ones follow them.
int32_t read_vlan(sys_mcast_vlan_t &r)
{
    factory_vlan(r);
    std::string text;
    // Store errors other than SYS_ERR_ENTRY_NOT_FOUND are returned with `r` still at factory
    // values. A record that does not decode also reads as factory.
    int32_t rc = store_lookup(STORE_CONFIG, vid_key(kVlanPrefix, r.vid), text);
    if (rc == SYS_ERR_OK && !decode_vlan(text, r))
        factory_vlan(r);
    else if (rc != SYS_ERR_OK && rc != SYS_ERR_ENTRY_NOT_FOUND)
        return rc;
    // The model has no separate operating values, so each "_oper" field copies its configured
    // value.
    r.robustness_oper = r.robustness;
    r.responseInterval_oper = r.responseInterval;
    r.interval_oper = r.interval;
    r.queryInterval_oper = r.queryInterval;
    r.count_oper = r.count;
    return SYS_ERR_OK;
}

// ---- The database -------------------------------------------------------------

using PortBits = uint64_t;
// One 64-bit word must hold every logical port for bits_of and mask_of to be lossless.
static_assert(sim::kLogicalPorts <= 64);

// Word 0 holds ports 0 to 31 and word 1 holds ports 32 to 63.
PortBits bits_of(const sys_logic_portmask_t &m) { return PortBits(m.bits[0]) | PortBits(m.bits[1]) << 32; }
void mask_of(PortBits bits, sys_logic_portmask_t &m)
{
    portmask_clear(m);
    m.bits[0] = uint32_t(bits);
    m.bits[1] = uint32_t(bits >> 32);
}

// The logical ports whose link is up: learned members and router ports on
// the others are not shown (a port whose link went down left the groups).
PortBits ports_up()
{
    // Physical ports are marked by their own link. A LAG counts as up when sim_lag_up_member finds
    // a member, at bit kFirstLag + t.
    PortBits up = 0;
    for (uint32_t p = 0; p < sim::kPhysicalPorts; ++p)
        if (sim_port_link_up(p))
            up |= PortBits(1) << p;
    uint32_t member;
    for (uint32_t t = 0; t < sim::kLagCount; ++t)
        if (sim_lag_up_member(t, member))
            up |= PortBits(1) << (sim::kFirstLag + t);
    return up;
}

struct Entry {
    uint32_t family, vid;
    // IPv4 addresses leave the last twelve bytes zero, so IPv4 keys compare on their four bytes
    // alone.
    uint8_t group[16], source[16]; // IPv4 in the first four bytes, network order
    PortBits static_ports, learned_ports;
    // Set only for learned ports; static and MVR entries keep 0.
    int64_t expiry; // of the learned ports
};

// The order of the database as five numbers: family and VLAN, then the
// group's and the source's bytes as big-endian halves.
struct SortKey {
    // k[0] is family and VLAN, k[1] and k[2] the group, and k[3] and k[4] the source.
    uint64_t k[5];
    bool operator<(const SortKey &o) const
    {
        for (int i = 0; i < 5; ++i)
            if (k[i] != o.k[i])
                return k[i] < o.k[i];
        return false;
    }
    bool operator==(const SortKey &o) const = default;
};

uint64_t half(const uint8_t *b)
{
    // Packing bytes big-endian makes a numeric comparison equal to a bytewise one. For example,
    // the bytes 239 1 1 1 0 0 0 0 give 0xef01010100000000.
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | b[i];
    return v;
}

SortKey sort_key(const Entry &e)
{
    return {{uint64_t(e.family) << 32 | e.vid, half(e.group), half(e.group + 8), half(e.source),
             half(e.source + 8)}};
}


uint32_t ipv4_of(const uint8_t (&a)[16])
{
    // The inverse of set_ipv4. It returns the address in host order, as sys_mcast_entry_t carries
    // it.
    return uint32_t(a[0]) << 24 | uint32_t(a[1]) << 16 | uint32_t(a[2]) << 8 | a[3];
}
void set_ipv4(uint8_t (&a)[16], uint32_t ip)
{
    memset(a, 0, sizeof a);
    a[0] = uint8_t(ip >> 24);
    a[1] = uint8_t(ip >> 16);
    a[2] = uint8_t(ip >> 8);
    a[3] = uint8_t(ip);
}

// Dotted IPv4 text as the model stores it: four numbers 0 to 255 of one to
// three digits (without inet_pton: a walk reads thousands).
bool parse_dotted(std::string_view text, uint32_t &ip)
{
    uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        if (part) {
            if (text.empty() || text[0] != '.')
                return false;
            text.remove_prefix(1);
        }
        uint32_t n = 0;
        size_t digits = 0;
        // Reading at most four digits is enough to reject "1234", because four digits fail the
        // check below, and it keeps n at most 9999. "010" is accepted as 10.
        while (digits < text.size() && digits < 4 && text[digits] >= '0' && text[digits] <= '9')
            n = n * 10 + uint32_t(text[digits++] - '0');
        if (digits == 0 || digits > 3 || n > 255)
            return false;
        text.remove_prefix(digits);
        value = value << 8 | n;
    }
    if (!text.empty())
        return false;
    ip = value;
    return true;
}

// An IPv4 or IPv6 address text into 16 bytes and its family.
bool parse_address(std::string_view text, uint8_t (&out)[16], uint32_t &family)
{
    char buf[INET6_ADDRSTRLEN] = {};
    // The text plus its terminator must fit INET6_ADDRSTRLEN, which inet_pton needs.
    if (text.empty() || text.size() >= sizeof buf)
        return false;
    memset(out, 0, sizeof out);
    uint32_t ip;
    // Text without a colon goes only through parse_dotted.
    if (text.find(':') == std::string_view::npos) {
        if (!parse_dotted(text, ip))
            return false;
        set_ipv4(out, ip);
        family = SYS_MCAST_IPV4;
        return true;
    }
    memcpy(buf, text.data(), text.size());
    if (inet_pton(AF_INET, buf, out) == 1) {
        family = SYS_MCAST_IPV4;
        return true;
    }
    if (inet_pton(AF_INET6, buf, out) == 1) {
        family = SYS_MCAST_IPV6;
        return true;
    }
    return false;
}

struct Mvr {
    // Defaults apply when nothing is stored: MVR off, VLAN 1 and an empty range.
    uint32_t enable = 0, vid = 1, first = 0, last = 0;
};

struct Model {
    // A copy built under another pid, for example one inherited across a fork, is rebuilt rather
    // than reused.
    pid_t pid;
    // Read once at load, so every life that fill_entry reports in one walk uses the same instant.
    int64_t now; // one clock for the process's whole walk
    std::vector<Entry> entries;
};
Model *g_model;

// Every write that changes what load reads calls this, so the next read rebuilds the copy.
void forget() { delete std::exchange(g_model, nullptr); }

int32_t read_mvr(Mvr &m)
{
    if (int32_t rc = sim::stored_number(STORE_CONFIG, "mvr.enable", uint32_t(0), m.enable, 0, 1))
        return rc;
    if (int32_t rc = sim::stored_number(STORE_CONFIG, "mvr.vlan", uint32_t(1), m.vid, SYS_VLAN_MIN, SYS_VLAN_MAX))
        return rc;
    std::string text;
    m.first = m.last = 0;
    // The range is taken only if both ends parse and first is no greater than last. Otherwise it
    // stays 0 to 0, which sal_igmp_mvr_group_ret can never match, because 0 is not multicast.
    if (store_get(STORE_CONFIG, kMvrRangeKey, text)) {
        std::string_view f[2];
        uint32_t first, last;
        if (sim::split_fields(text, '-', f, 2) && sim::parse_ipv4(f[0], first) && sim::parse_ipv4(f[1], last) &&
            first <= last) {
            m.first = first;
            m.last = last;
        }
    }
    return SYS_ERR_OK;
}

// Sorts the entries and joins those of the same key (a learned group that
// is also static): one pass after the sort, whatever the count.
void sort_and_join(std::vector<Entry> &list)
{
    // Sorting (key, index) pairs avoids computing keys inside the comparator.
    std::vector<std::pair<SortKey, uint32_t>> order(list.size());
    for (uint32_t i = 0; i < list.size(); ++i)
        order[i] = {sort_key(list[i]), i};
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<Entry> sorted;
    sorted.reserve(list.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const Entry &e = list[order[i].second];
        if (i && order[i].first == order[i - 1].first) {
            Entry &o = sorted.back();
            o.static_ports |= e.static_ports;
            o.learned_ports |= e.learned_ports;
            o.expiry = std::max(o.expiry, e.expiry);
            continue;
        }
        sorted.push_back(e);
    }
    list.swap(sorted);
}

// The static groups "mcast.static.<vid>.<group>".
void load_static(std::vector<Entry> &list, const std::vector<StoreEntry> &rows)
{
    for (const StoreEntry &row : rows) {
        std::string_view rest = std::string_view(row.key).substr(sizeof kStaticPrefix - 1);
        size_t dot = rest.find('.');
        Entry e{};
        sys_logic_portmask_t ports;
        // Skipped: a bad VLAN, a group that is not IPv4 dotted text, unreadable ports, or a VLAN
        // that no longer exists administratively.
        if (dot == std::string_view::npos || !sim::parse_number(rest.substr(0, dot), e.vid, 1, SYS_VLAN_MAX) ||
            !parse_address(rest.substr(dot + 1), e.group, e.family) || e.family != SYS_MCAST_IPV4 ||
            !sim_ports_parse(row.value, ports, sim::kLogicalPorts) || !sal_vlan_adminEntryExist_ret(e.vid))
            continue;
        e.static_ports = bits_of(ports);
        // Groups with no ports are left out of the database.
        if (e.static_ports)
            list.push_back(e);
    }
}

// The learned groups "sim.mcast.learned.<vid>|<group>|<source>" that are
// alive at `now`.
void load_learned(std::vector<Entry> &list, const std::vector<StoreEntry> &rows, int64_t now)
{
    // Link state is read only when there is a learned row to filter.
    const PortBits up = rows.empty() ? 0 : ports_up();
    for (const StoreEntry &row : rows) {
        std::string_view k[3], v[2];
        Entry e{};
        uint32_t source_family = 0;
        sys_logic_portmask_t ports;
        // The key carries "<vid>|<group>|<source>" and the value "<ports>|<expiry>". A row is
        // skipped if the families differ, if it expired at `now` or earlier, or if its VLAN is not
        // operational.
        if (!sim::split_fields(std::string_view(row.key).substr(sizeof kLearnedPrefix - 1), '|', k, 3) ||
            !sim::parse_number(k[0], e.vid, 1, SYS_VLAN_MAX) || !parse_address(k[1], e.group, e.family) ||
            !parse_address(k[2], e.source, source_family) || source_family != e.family ||
            !sim::split_fields(row.value, '|', v, 2) || !sim_ports_parse(v[0], ports, sim::kLogicalPorts) ||
            !sim::parse_number(v[1], e.expiry) || e.expiry <= now || !sal_vlan_operEntryExist_ret(e.vid))
            continue;
        // Ports whose link is down are dropped; if none remain up, the group is not listed.
        e.learned_ports = bits_of(ports) & up;
        if (e.learned_ports)
            list.push_back(e);
    }
}

// The MVR groups, on the MVR VLAN while MVR is on.
void load_mvr(std::vector<Entry> &list, const std::vector<StoreEntry> &rows, const Mvr &mvr)
{
    if (!mvr.enable)
        return;
    // Every MVR group is placed on mvr.vid and counted as static ports, so it reports as a static
    // entry.
    for (const StoreEntry &row : rows) {
        Entry e{};
        uint32_t ip;
        sys_logic_portmask_t ports;
        if (!sim::parse_ipv4(std::string_view(row.key).substr(sizeof kMvrGroupPrefix - 1), ip) ||
            !sim_ports_parse(row.value, ports, sim::kLogicalPorts))
            continue;
        e.family = SYS_MCAST_IPV4;
        e.vid = mvr.vid;
        set_ipv4(e.group, ip);
        e.static_ports = bits_of(ports);
        if (e.static_ports)
            list.push_back(e);
    }
}

int32_t load(Model *&out)
{
    if (g_model && g_model->pid == getpid()) {
        out = g_model;
        return SYS_ERR_OK;
    }
    // Frees a copy left by another pid before rebuilding.
    forget();
    std::vector<StoreEntry> statics, learned, mvr_groups;
    Mvr mvr;
    // All stores are read before the model is allocated. On any error, g_model stays null and the
    // next call tries again.
    if (int32_t rc = store_list(STORE_CONFIG, kStaticPrefix, statics))
        return rc;
    if (int32_t rc = store_list(STORE_STATE, kLearnedPrefix, learned))
        return rc;
    if (int32_t rc = store_list(STORE_STATE, kMvrGroupPrefix, mvr_groups))
        return rc;
    if (int32_t rc = read_mvr(mvr))
        return rc;
    auto *m = new Model{getpid(), model_now(), {}};
    m->entries.reserve(statics.size() + learned.size() + mvr_groups.size());
    load_static(m->entries, statics);
    load_learned(m->entries, learned, m->now);
    load_mvr(m->entries, mvr_groups, mvr);
    // Joining after all three loads merges duplicates across static, learned and MVR rows.
    sort_and_join(m->entries);
    g_model = out = m;
    return SYS_ERR_OK;
}

void fill_entry(const Entry &e, int64_t now, sys_mcast_entry_t &out)
{
    // The caller's index is the only field carried over; the rest is rebuilt.
    const uint32_t index = out.index;
    memset(&out, 0, sizeof out);
    out.index = index;
    out.family = e.family;
    out.vid = e.vid;
    if (e.family == SYS_MCAST_IPV4) {
        out.group = ipv4_of(e.group);
        out.source = ipv4_of(e.source);
    } else {
        memcpy(out.group6, e.group, 16);
        memcpy(out.source6, e.source, 16);
    }
    out.kind = e.static_ports ? SYS_MCAST_ENTRY_STATIC : SYS_MCAST_ENTRY_DYNAMIC;
    // Static or expired entries report 0. Otherwise the seconds left are capped at UINT32_MAX: an
    // expiry of 1100 at now 1000 gives 100.
    out.life = e.static_ports || e.expiry <= now ? 0 : uint32_t(std::min<int64_t>(e.expiry - now, UINT32_MAX));
    mask_of(e.static_ports | e.learned_ports, out.members);
    mask_of(e.static_ports, out.staticPorts);
    // `b &= b - 1` clears the lowest set bit on each pass. For b = 0b1010, ports 1 and 3 are
    // visited.
    for (PortBits b = e.static_ports | e.learned_ports; b; b &= b - 1) {
        const uint32_t p = uint32_t(__builtin_ctzll(b));
        // A port in both sets reports as static.
        out.portKind[p] = (e.static_ports >> p & 1) ? SYS_MCAST_PORT_STATIC : SYS_MCAST_PORT_DYNAMIC;
    }
}

std::string static_key(uint32_t vid, uint32_t group)
{
    // For example, VLAN 10 and group 0xef010101 give "mcast.static.10.239.1.1.1".
    return kStaticPrefix + std::to_string(vid) + "." + sim::ipv4_text(group);
}

// ---- Router ports -------------------------------------------------------------

// The router ports of every VLAN, read once per process (the router table
// reads every VLAN's): the configured sets by key, the learned ports alive
// at the process's clock on ports whose link is up.
struct LearnedRouter {
    uint32_t port;
    int64_t expiry;
};
struct Routers {
    pid_t pid;
    int64_t now;
    // Keyed by the whole store key, "mcast.router.<vid>" or that key plus ".6" for IPv6.
    std::unordered_map<std::string, std::string> configured; // key to value
    // Per VLAN, the learned ports that were alive and up at load time.
    std::unordered_map<uint32_t, std::vector<LearnedRouter>> learned;
};
Routers *g_routers;

void forget_routers() { delete std::exchange(g_routers, nullptr); }

int32_t load_routers(Routers *&out)
{
    // Reused within one process, and rebuilt under a new pid, just like the group database.
    if (g_routers && g_routers->pid == getpid()) {
        out = g_routers;
        return SYS_ERR_OK;
    }
    forget_routers();
    std::vector<StoreEntry> configured, learned;
    if (int32_t rc = store_list(STORE_CONFIG, kRouterPrefix, configured))
        return rc;
    if (int32_t rc = store_list(STORE_STATE, kLearnedRouterPrefix, learned))
        return rc;
    auto *r = new Routers{getpid(), model_now(), {}, {}};
    for (StoreEntry &row : configured)
        r->configured.emplace(std::move(row.key), std::move(row.value));
    const PortBits up = learned.empty() ? 0 : ports_up();
    for (const StoreEntry &row : learned) {
        // The rest is "<vid>.<port>". For example, "sim.mcast.router.10.3" is VLAN 10, port 3.
        std::string_view rest = std::string_view(row.key).substr(sizeof kLearnedRouterPrefix - 1);
        std::string_view f[2];
        uint32_t vid, port;
        int64_t expiry;
        // Rows with a bad VLAN or port, an expiry at or before load time, or a down link are
        // dropped.
        if (!sim::split_fields(rest, '.', f, 2) || !sim::parse_number(f[0], vid, 1, SYS_VLAN_MAX) ||
            !sim::parse_number(f[1], port, 0, sim::kLogicalPorts - 1) || !sim::parse_number(row.value, expiry) ||
            expiry <= r->now || !(up >> port & 1))
            continue;
        r->learned[vid].push_back({port, expiry});
    }
    g_routers = out = r;
    return SYS_ERR_OK;
}

// Replaces the static (forbid false) or forbidden router ports of a VLAN;
// the ports leave the other set.
int32_t router_set(const char *function, uint32_t vid, uint32_t family, const sys_logic_portmask_t *ports,
                   bool forbid)
{
    if (int32_t rc = sim_enter(function, ports))
        return rc;
    if (!vid_valid(vid))
        return SYS_ERR_VLAN_ID;
    if (family != SYS_MCAST_IPV4 && family != SYS_MCAST_IPV6)
        return SYS_ERR_INPUT;
    if (!ports_valid(*ports))
        return SYS_ERR_PORT_ID;
    // The IPv6 family's sets are kept apart (MLD).
    const std::string key = vid_key(kRouterPrefix, vid) + (family == SYS_MCAST_IPV6 ? ".6" : "");
    StoreWrite w;
    sys_logic_portmask_t st, fb;
    std::string text;
    std::string_view f[2];
    // Read through `w`. An absent or unreadable record starts both sets empty.
    if (w.get(STORE_CONFIG, key, text) != SYS_ERR_OK || !sim::split_fields(text, '|', f, 2) ||
        !sim_ports_parse(f[0], st, sim::kLogicalPorts) || !sim_ports_parse(f[1], fb, sim::kLogicalPorts)) {
        portmask_clear(st);
        portmask_clear(fb);
    }
    // The chosen set is replaced, and its ports leave the other set, so no port is both static and
    // forbidden. Static {1,2} with forbidden set to {2,3} leaves static {1}.
    sys_logic_portmask_t &mine = forbid ? fb : st, &other = forbid ? st : fb;
    mine = *ports;
    for (int i = 0; i < SYS_PORTMASK_WORDS; ++i)
        other.bits[i] &= ~ports->bits[i];
    // A VLAN with neither set keeps no key.
    if (mask_empty(st) && mask_empty(fb))
        w.del(STORE_CONFIG, key);
    else
        w.put(STORE_CONFIG, key, sim_ports_text(st) + "|" + sim_ports_text(fb));
    // The cache is dropped before the commit, so it is dropped even when the commit fails.
    forget_routers();
    return w.commit();
}

} // namespace

// ---- Global values --------------------------------------------------------------

int32_t sal_igmp_info_get(sys_igmp_info_t *info)
{
    if (int32_t rc = sim_enter(__func__, info))
        return rc;
    *info = sys_igmp_info_t{};
    // An absent version reads as 2; a stored value outside 2 to 3 is not accepted as the version.
    if (int32_t rc = sim::stored_number(STORE_CONFIG, kOperVersionKey, uint32_t(2), info->operVersion, 2, 3))
        return rc;
    return SYS_ERR_OK;
}

int32_t sal_igmp_operVersion_set(uint8_t version)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    if (version != 2 && version != 3)
        return SYS_ERR_INPUT;
    return store_put(STORE_CONFIG, kOperVersionKey, std::to_string(version));
}

// ---- Snooping records and queriers ----------------------------------------------

int32_t sal_mcast_vlan_get(sys_mcast_vlan_t *record)
{
    if (int32_t rc = sim_enter(__func__, record))
        return rc;
    // Only existing static VLANs have a record. read_vlan uses the record's own vid and family.
    if (!vid_valid(record->vid) || !sal_vlan_adminEntryExist_ret(record->vid))
        return SYS_ERR_ENTRY_NOT_FOUND;
    return read_vlan(*record);
}

int32_t sal_mcast_vlan_set(const sys_mcast_vlan_t *record)
{
    if (int32_t rc = sim_enter(__func__, record))
        return rc;
    const sys_mcast_vlan_t &r = *record;
    if (!vid_valid(r.vid) || !sal_vlan_adminEntryExist_ret(r.vid))
        return SYS_ERR_ENTRY_NOT_FOUND;
    if (r.family != SYS_MCAST_IPV4 && r.family != SYS_MCAST_IPV6)
        return SYS_ERR_INPUT;
    // These are the same ranges decode_vlan enforces, so a stored record always decodes.
    if (r.status > 1 || r.leave > 1 || r.learn > 1 || r.robustness < 1 || r.robustness > 7 ||
        r.responseInterval < 5 || r.responseInterval > 20 || r.interval < 30 || r.interval > 18000 ||
        r.queryInterval < 1 || r.queryInterval > 25 || r.count < 1 || r.count > 7 || !ports_valid(r.staticPorts) ||
        !ports_valid(r.forbidPorts))
        return SYS_ERR_OUT_OF_RANGE;
    // The family is checked but not part of the key, so one record per VLAN serves both families.
    return store_put(STORE_CONFIG, vid_key(kVlanPrefix, r.vid), encode_vlan(r));
}

int32_t sal_igmp_querier_get(sys_igmp_querier_t *querier)
{
    if (int32_t rc = sim_enter(__func__, querier))
        return rc;
    sys_igmp_querier_t &q = *querier;
    if (!vid_valid(q.vid) || !sal_vlan_adminEntryExist_ret(q.vid))
        return SYS_ERR_ENTRY_NOT_FOUND;
    // These defaults stand when no querier record is stored or it does not parse.
    q.state = 0;
    q.version = 2;
    q.status = 0;
    q.ip = 0;
    std::string text;
    std::string_view f[2];
    uint8_t state, version;
    // A stored "<state>|<version>" is applied only when both fields parse.
    if (store_get(STORE_CONFIG, vid_key(kQuerierPrefix, q.vid), text) && sim::split_fields(text, '|', f, 2) &&
        sim::parse_number(f[0], state, 0, 1) && sim::parse_number(f[1], version, 2, 3)) {
        q.state = state;
        q.version = version;
    }
    // The status and address are worked out only for an enabled querier.
    if (q.state != 1)
        return SYS_ERR_OK;
    uint8_t enabled = 0;
    sys_mcast_vlan_t vlan{};
    vlan.vid = q.vid;
    if (int32_t rc = sim::stored_number(STORE_CONFIG, "igmp.enable", uint8_t(0), enabled, 0, 1))
        return rc;
    if (int32_t rc = read_vlan(vlan))
        return rc;
    uint32_t address = 0, mask = 0;
    // The querier is active only with igmp.enable on, the VLAN's snooping status on, and the
    // unit's address readable. That address becomes the querier IP.
    if (enabled && vlan.status && sal_sys_ip_get(&address, &mask) == SYS_ERR_OK) {
        q.status = 1;
        q.ip = address;
    }
    return SYS_ERR_OK;
}

int32_t sal_igmp_querier_set(const sys_igmp_querier_t *querier)
{
    if (int32_t rc = sim_enter(__func__, querier))
        return rc;
    const sys_igmp_querier_t &q = *querier;
    if (!vid_valid(q.vid) || !sal_vlan_adminEntryExist_ret(q.vid))
        return SYS_ERR_ENTRY_NOT_FOUND;
    if (q.state > 1 || q.version < 2 || q.version > 3)
        return SYS_ERR_INPUT;
    return store_put(STORE_CONFIG, vid_key(kQuerierPrefix, q.vid),
                     std::to_string(q.state) + "|" + std::to_string(q.version));
}

// ---- The database ---------------------------------------------------------------

int32_t sal_mcast_databaseSize_get(uint32_t *size)
{
    if (int32_t rc = sim_enter(__func__, size))
        return rc;
    Model *m;
    // Size and entries come from the same cached copy, so within one process indexes 0 to size-1
    // stay valid until a change drops the copy.
    if (int32_t rc = load(m))
        return rc;
    *size = uint32_t(m->entries.size());
    return SYS_ERR_OK;
}

int32_t sal_mcast_database_get(sys_mcast_entry_t *entry)
{
    if (int32_t rc = sim_enter(__func__, entry))
        return rc;
    Model *m;
    if (int32_t rc = load(m))
        return rc;
    if (entry->index >= m->entries.size())
        return SYS_ERR_ENTRY_NOT_FOUND;
    fill_entry(m->entries[entry->index], m->now, *entry);
    return SYS_ERR_OK;
}

// The unnamed second argument is not used.
int32_t sal_mcast_static_group_set(const sys_mcast_static_group_t *group, uint32_t, uint32_t add)
{
    if (int32_t rc = sim_enter(__func__, group))
        return rc;
    const sys_mcast_static_group_t &g = *group;
    if (g.family != SYS_MCAST_IPV4)
        return SYS_ERR_NOT_SUPPORTED;
    if (!is_multicast(g.group))
        return SYS_ERR_IPV4_ADDR;
    if (!vid_valid(g.vid) || !sal_vlan_adminEntryExist_ret(g.vid))
        return SYS_ERR_VLAN_ID;
    if (!ports_valid(g.ports))
        return SYS_ERR_PORT_ID;
    const std::string key = static_key(g.vid, g.group);
    StoreWrite w;
    std::string text;
    sys_logic_portmask_t ports;
    // Read through `w`; store errors other than not found are returned unchanged.
    const int32_t found = w.get(STORE_CONFIG, key, text);
    if (found != SYS_ERR_OK && found != SYS_ERR_ENTRY_NOT_FOUND)
        return found;
    // A missing or unreadable group cannot lose ports, so removal returns SYS_ERR_ENTRY_NOT_FOUND,
    // while an add starts from empty.
    if (found != SYS_ERR_OK || !sim_ports_parse(text, ports, sim::kLogicalPorts)) {
        if (!add)
            return SYS_ERR_ENTRY_NOT_FOUND;
        portmask_clear(ports);
    }
    for (int i = 0; i < SYS_PORTMASK_WORDS; ++i)
        ports.bits[i] = add ? ports.bits[i] | g.ports.bits[i] : ports.bits[i] & ~g.ports.bits[i];
    if (mask_empty(ports))
        w.del(STORE_CONFIG, key);
    else
        w.put(STORE_CONFIG, key, sim_ports_text(ports));
    const int32_t rc = w.commit();
    // Dropped after the commit, whatever its result.
    forget();
    return rc;
}

int32_t sal_mcast_static_group_clear(const sys_mcast_static_group_t *group)
{
    if (int32_t rc = sim_enter(__func__, group))
        return rc;
    if (group->family != SYS_MCAST_IPV4)
        return SYS_ERR_NOT_SUPPORTED;
    // An invalid VLAN or a group that is not multicast cannot have been stored, so it reads as not
    // found.
    if (!vid_valid(group->vid) || !is_multicast(group->group))
        return SYS_ERR_ENTRY_NOT_FOUND;
    const std::string key = static_key(group->vid, group->group);
    std::string text;
    if (!store_get(STORE_CONFIG, key, text))
        return SYS_ERR_ENTRY_NOT_FOUND;
    const int32_t rc = store_del(STORE_CONFIG, key);
    forget();
    return rc;
}

// ---- Router ports ---------------------------------------------------------------

int32_t sal_mcast_router_get(sys_mcast_router_t *router)
{
    if (int32_t rc = sim_enter(__func__, router))
        return rc;
    sys_mcast_router_t &r = *router;
    if (!vid_valid(r.vid))
        return SYS_ERR_VLAN_ID;
    Routers *routers = nullptr;
    if (int32_t rc = load_routers(routers))
        return rc;
    const uint32_t vid = r.vid, family = r.family;
    // Only the VLAN and family are kept; the expiry array and all masks start at zero.
    memset(&r, 0, sizeof r);
    r.vid = vid;
    r.family = family;
    std::string_view f[2];
    const auto found = routers->configured.find(vid_key(kRouterPrefix, vid) + (family == SYS_MCAST_IPV6 ? ".6" : ""));
    if (found == routers->configured.end() || !sim::split_fields(found->second, '|', f, 2) ||
        !sim_ports_parse(f[0], r.staticPorts, sim::kLogicalPorts) ||
        !sim_ports_parse(f[1], r.forbidPorts, sim::kLogicalPorts)) {
        portmask_clear(r.staticPorts);
        portmask_clear(r.forbidPorts);
    }
    // Router ports start as the configured static ports.
    r.routerPorts = r.staticPorts;
    const auto learned = routers->learned.find(vid);
    // Learned router ports apply only to IPv4. IPv6 reports just its configured sets.
    if (family != SYS_MCAST_IPV4 || learned == routers->learned.end())
        return SYS_ERR_OK;
    for (const LearnedRouter &l : learned->second) {
        // A forbidden port is never reported as a router port, even when one was learned on it.
        if (portmask_test(r.forbidPorts, l.port))
            continue;
        portmask_set(r.routerPorts, l.port);
        // Only learned ports that are not also static get an expiry. load_routers kept only
        // expiries after its clock, so the difference is positive.
        if (!portmask_test(r.staticPorts, l.port))
            r.expiry[l.port] = uint32_t(std::min<int64_t>(l.expiry - routers->now, UINT32_MAX));
    }
    return SYS_ERR_OK;
}

int32_t sal_mcast_router_static_port_set(uint32_t vid, uint32_t family, const sys_logic_portmask_t *ports)
{
    return router_set(__func__, vid, family, ports, false);
}

int32_t sal_mcast_router_forbid_port_set(uint32_t vid, uint32_t family, const sys_logic_portmask_t *ports)
{
    return router_set(__func__, vid, family, ports, true);
}

// ---- MVR --------------------------------------------------------------------------

int32_t sal_igmp_mvr_groupRange_get(uint32_t *first, uint32_t *last)
{
    if (int32_t rc = sim_enter(__func__, first, last))
        return rc;
    Mvr m;
    if (int32_t rc = read_mvr(m))
        return rc;
    *first = m.first;
    *last = m.last;
    return SYS_ERR_OK;
}

int32_t sal_igmp_mvr_groupRange_set(uint32_t first, uint32_t last)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    // Only the order is checked; the ends are stored without a multicast check.
    if (first > last)
        return SYS_ERR_INPUT;
    const int32_t rc = store_put(STORE_CONFIG, kMvrRangeKey, sim::ipv4_text(first) + "-" + sim::ipv4_text(last));
    // load reads the MVR settings, so the cached database is dropped.
    forget();
    return rc;
}

int32_t sal_igmp_mvr_group_ret(const sys_mcast_entry_t *entry)
{
    Mvr m;
    // A null entry, a store that does not open or unreadable MVR settings all answer 0.
    if (!entry || store_open() != SYS_ERR_OK || read_mvr(m) != SYS_ERR_OK)
        return 0;
    // True only with MVR on, an IPv4 entry on the MVR VLAN, and a multicast group inside the
    // stored range.
    return m.enable == 1 && entry->family == SYS_MCAST_IPV4 && entry->vid == m.vid && entry->group >= m.first &&
           entry->group <= m.last && is_multicast(entry->group);
}

// ---- Addresses ---------------------------------------------------------------------

int32_t sal_util_ipv4StrValidate_ret(const char *text, uint32_t kind)
{
    uint32_t ip;
    if (!text || !sim::parse_ipv4(text, ip))
        return SYS_ERR_IPV4_ADDR;
    switch (kind) {
    case 0:
        return SYS_ERR_OK;
    case 1:
        return ip != 0 && ip != 0xffffffffu && !is_multicast(ip) ? SYS_ERR_OK : SYS_ERR_IPV4_ADDR;
    case 2:
        return is_multicast(ip) ? SYS_ERR_OK : SYS_ERR_IPV4_ADDR;
    default:
        return SYS_ERR_IPV4_ADDR;
    }
}

// ---- The model's controls (sim/mcast_model.h) ---------------------------------------

int32_t sim_mcast_learn(uint32_t vid, const char *group, const char *ports, uint32_t life, const char *source,
                        uint32_t count)
{
    uint8_t g[16], s[16];
    uint32_t family, source_family;
    sys_logic_portmask_t mask;
    // IPv6 groups are taken one at a time, since only IPv4 addresses are stepped below.
    if (!vid_valid(vid) || !group || !ports || !source || count < 1 || !parse_address(group, g, family) ||
        !parse_address(source, s, source_family) || source_family != family ||
        (family == SYS_MCAST_IPV6 && count != 1))
        return SYS_ERR_INPUT;
    if (*ports && sys_port_uStr2lPortmask(ports, &mask) != SYS_ERR_OK)
        return SYS_ERR_INPUT;
    // An empty ports text gives an empty mask, which deletes the groups below.
    if (!*ports)
        portmask_clear(mask);
    if (family == SYS_MCAST_IPV4 && uint64_t(ipv4_of(g)) + count - 1 > UINT32_MAX)
        return SYS_ERR_INPUT;
    // Expiry uses the model clock, the same one that load and load_routers compare against.
    const int64_t expiry = model_now() + life;
    const std::string value = sim_ports_text(mask) + "|" + std::to_string(expiry);
    StoreWrite w;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string text = family == SYS_MCAST_IPV4 ? sim::ipv4_text(ipv4_of(g) + i) : std::string(group);
        const std::string key = kLearnedPrefix + std::to_string(vid) + "|" + text + "|" + source;
        // A zero life or an empty port set removes the groups instead of writing them.
        if (life == 0 || mask_empty(mask))
            w.del(STORE_STATE, key);
        else
            w.put(STORE_STATE, key, value);
    }
    const int32_t rc = w.commit();
    // The cached database is dropped after the commit, whatever its result.
    forget();
    return rc;
}

int32_t sim_mcast_router_learn(uint32_t vid, uint32_t port, uint32_t life)
{
    if (!vid_valid(vid) || port >= sim::kLogicalPorts)
        return SYS_ERR_INPUT;
    const std::string key = vid_key(kLearnedRouterPrefix, vid) + "." + std::to_string(port);
    // The router cache is dropped before the write, so the next sal_mcast_router_get rereads.
    forget_routers();
    if (life == 0)
        return store_del(STORE_STATE, key);
    return store_put(STORE_STATE, key, std::to_string(model_now() + life));
}

int32_t sim_mcast_mvr_group(const char *group, const char *ports)
{
    uint32_t ip;
    sys_logic_portmask_t mask;
    if (!group || !ports || !sim::parse_ipv4(group, ip) || !is_multicast(ip))
        return SYS_ERR_INPUT;
    if (*ports && sys_port_uStr2lPortmask(ports, &mask) != SYS_ERR_OK)
        return SYS_ERR_INPUT;
    const std::string key = kMvrGroupPrefix + sim::ipv4_text(ip);
    // An empty ports text deletes the group; anything else replaces its port set.
    const int32_t rc = *ports ? store_put(STORE_STATE, key, sim_ports_text(mask)) : store_del(STORE_STATE, key);
    forget();
    return rc;
}

void sim_mcast_vlan_gone(StoreWrite &w, uint32_t vid)
{
    w.del(STORE_CONFIG, vid_key(kVlanPrefix, vid));
    w.del(STORE_CONFIG, vid_key(kQuerierPrefix, vid));
    // The trailing "." keeps VLAN 1 from removing "mcast.static.10.…"; the "|" below does the same
    // for learned groups.
    w.del_prefix(STORE_CONFIG, vid_key(kStaticPrefix, vid) + ".");
    w.del_prefix(STORE_STATE, vid_key(kLearnedPrefix, vid) + "|");
    // The deletions sit in the caller's `w` until it commits; only the cached copy is dropped
    // here.
    forget();
}

void sim_mcast_forget_learned(StoreWrite &w)
{
    // Every learned group and learned router port is removed; static groups, router sets and MVR
    // groups remain.
    w.del_prefix(STORE_STATE, kLearnedPrefix);
    w.del_prefix(STORE_STATE, kLearnedRouterPrefix);
    forget();
    forget_routers();
}
