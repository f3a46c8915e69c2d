// VLANs on the simulated unit (platform/vlan.h).
//
// Running configuration:
//   vlan.<vid>       a static VLAN: "<members>|<untagged>|<forbidden>|<name>",
//                    the port sets as hexadecimal masks of logical ports (bit
//                    p for port p), the name last so it may hold any byte.
//                    While "vlan.1" is absent VLAN 1 is the factory default
//                    VLAN: named "default", every port an untagged member.
//   vlan.port.<p>    VLAN settings of logical port p:
//                    "<mode>|<pvid>|<frame type>|<ingress filter>|<uplink>|
//                    <tpid>|<trunk allowed VLAN list>" (absent: hybrid, PVID
//                    1, all frames, filter on, no uplink, 0x8100, 1-4094).
//   vlan.mgmtVid     the management VLAN (absent: 1).
// Hardware model (state):
//   sim.vlan.dynamic.<vid>  a VLAN registered by a protocol: its members as a
//                    hexadecimal mask.
//
// The default VLAN is VLAN 1. A port's tagged, untagged and forbidden VLANs
// are read from the VLAN records, so they always agree with the VLAN table:
// a VLAN deleted is gone from every port's sets.
//
// A process reads what its calls need into a copy that its own changes keep
// up to date: a call of one VLAN reads that VLAN (its record and its dynamic
// registration), the port calls the ports' settings, and the calls over every
// VLAN (lists, names, a port's sets) all VLANs at once, with one scan of the
// VLAN records and one of the dynamic VLANs: listing every VLAN for every port
// costs one pass over the VLANs. Each change is one write transaction that
// rereads the records it changes, so concurrent requests do not undo each
// other's changes.
#include "platform/vlan.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/masks.h"
#include "platform/sal.h"
#include "sim/codec.h"
#include "sim/mcast_model.h"
#include "sim/profile.h"
#include "sim/sim.h"
#include "sim/store.h"
#include "sim/vlan_model.h"

namespace {

constexpr char kVlanPrefix[] = "vlan.";
constexpr char kPortPrefix[] = "vlan.port.";
constexpr char kMgmtKey[] = "vlan.mgmtVid";
constexpr char kDynamicPrefix[] = "sim.vlan.dynamic.";
constexpr uint32_t kDefaultVid = 1;
constexpr char kDefaultName[] = "default";
constexpr char kDynamicPrefixName[] = "VLAN";

// Port sets of the model: the unit has fewer than 64 logical ports.
using PortBits = uint64_t;
static_assert(sim::kLogicalPorts <= 64);
constexpr PortBits kAllPorts = (PortBits(1) << sim::kLogicalPorts) - 1;

struct Vlan {
    bool is_static;
    bool is_dynamic;
    PortBits member, untagged, forbidden; // of the static VLAN
    PortBits dynamic_member;
    char name[SYS_VLAN_NAME_LEN + 1];
};

static_assert(std::is_trivially_copyable_v<Vlan>);

struct Port {
    uint32_t mode, pvid, frame, filter, uplink, tpid;
    sys_vlanmask_t allowed;
};

// The process's copy, read piece by piece as calls need it.
struct Model {
    pid_t pid;
    // The VLANs read so far: slot[vid] is 1 + the place of VLAN vid in
    // `vlans` (a deque: taking one in leaves the others where they are), 0
    // while it was not read; a VLAN read but absent has a slot too. Once
    // `all_read`, every VLAN was read and a VLAN without a slot is absent.
    bool all_read;
    uint16_t slot[SYS_VLAN_NUM];
    std::deque<Vlan> vlans;
    std::vector<Port> ports; // empty until read, then one per logical port
    bool mgmt_read;
    uint32_t mgmt;
    bool sorted_valid;
    std::vector<uint16_t> admin_sorted, oper_sorted;
    bool names_valid;
    std::unordered_map<std::string, uint16_t> names; // static VLANs by name
};
// Made by the first call that needs it.
Model *g_model;
// What a VLAN not read yet or absent looks like.
const Vlan kNoVlan{};

bool vid_valid(uint32_t vid) { return vid >= SYS_VLAN_MIN && vid <= SYS_VLAN_MAX; }
bool port_valid(uint32_t port) { return port < sim::kLogicalPorts; }
PortBits bit(uint32_t port) { return PortBits(1) << port; }

bool name_valid(const char *name)
{
    return name && *name && strnlen(name, SYS_VLAN_NAME_LEN + 1) <= SYS_VLAN_NAME_LEN;
}

// ---- Text forms of the records ---------------------------------------------

// A whole unsigned number up to `max`: hexadecimal digits (base 16),
// decimal ones (base 10), or either (base 0: "0x" before hexadecimal ones).
bool parse_uint(std::string_view s, int base, uint64_t max, uint64_t &out)
{
    const bool hex_prefix = base == 0 && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    if (hex_prefix)
        s.remove_prefix(2);
    if (base == 16 || hex_prefix)
        return sim::parse_hex(s, max, out);
    return sim::parse_number(s, out, 0, int64_t(max));
}

std::string hex(PortBits bits)
{
    char buf[24];
    snprintf(buf, sizeof buf, "%llx", (unsigned long long)bits);
    return buf;
}

std::string encode_vlan(const Vlan &v)
{
    return hex(v.member) + "|" + hex(v.untagged) + "|" + hex(v.forbidden) + "|" + v.name;
}

bool decode_vlan(std::string_view text, Vlan &v)
{
    std::string_view f[4];
    uint64_t member, untagged, forbidden;
    if (!sim::split_fields(text, '|', f, 4) || !parse_uint(f[0], 16, kAllPorts, member) ||
        !parse_uint(f[1], 16, kAllPorts, untagged) || !parse_uint(f[2], 16, kAllPorts, forbidden) ||
        f[3].empty() || f[3].size() > SYS_VLAN_NAME_LEN)
        return false;
    v.is_static = true;
    v.member = member;
    v.untagged = untagged & member;
    v.forbidden = forbidden & ~member;
    memset(v.name, 0, sizeof v.name);
    memcpy(v.name, f[3].data(), f[3].size());
    return true;
}

void factory_vlan1(Vlan &v)
{
    v.is_static = true;
    v.member = v.untagged = kAllPorts;
    v.forbidden = 0;
    memset(v.name, 0, sizeof v.name);
    memcpy(v.name, kDefaultName, sizeof kDefaultName);
}

// VLAN lists of the trunk allowed sets: "1-5,7"; "" for none.
std::string encode_list(const sys_vlanmask_t &mask)
{
    return sim::ranges_text(SYS_VLAN_MIN, SYS_VLAN_MAX, [&](uint32_t vid) { return vlanmask_test(mask, vid); });
}

bool decode_list(std::string_view s, sys_vlanmask_t &mask)
{
    vlanmask_clear(mask);
    return sim::parse_ranges(s, SYS_VLAN_MIN, SYS_VLAN_MAX,
                             [&](uint32_t first, uint32_t last) { vlanmask_set_range(mask, first, last); });
}

void factory_port(Port &p)
{
    p.mode = SYS_VLAN_MODE_HYBRID;
    p.pvid = kDefaultVid;
    p.frame = SYS_VLAN_FRAME_ALL;
    p.filter = 1;
    p.uplink = 0;
    p.tpid = SYS_VLAN_TPID_8021Q;
    // VLANs 1 to 4094: every bit but 0 and 4095.
    memset(&p.allowed, 0xff, sizeof p.allowed);
    p.allowed.bits[0] &= ~1u;
    p.allowed.bits[SYS_VLAN_NUM / 32 - 1] &= ~(1u << 31);
}

bool tpid_valid(uint64_t tpid)
{
    return tpid == SYS_VLAN_TPID_8021Q || tpid == SYS_VLAN_TPID_9100 || tpid == SYS_VLAN_TPID_88A8 ||
           tpid == SYS_VLAN_TPID_9200;
}

std::string encode_port(const Port &p)
{
    char buf[80];
    snprintf(buf, sizeof buf, "%u|%u|%u|%u|%u|0x%x|", p.mode, p.pvid, p.frame, p.filter, p.uplink, p.tpid);
    return buf + encode_list(p.allowed);
}

bool decode_port(std::string_view text, Port &p)
{
    std::string_view f[7];
    uint64_t mode, pvid, frame, filter, uplink, tpid;
    if (!sim::split_fields(text, '|', f, 7) || !parse_uint(f[0], 10, SYS_VLAN_MODE_TUNNEL, mode) ||
        !parse_uint(f[1], 10, SYS_VLAN_MAX, pvid) || pvid < SYS_VLAN_MIN ||
        !parse_uint(f[2], 10, SYS_VLAN_FRAME_UNTAGGED, frame) || !parse_uint(f[3], 10, 1, filter) ||
        !parse_uint(f[4], 10, 1, uplink) || !parse_uint(f[5], 0, 0xffff, tpid) || !tpid_valid(tpid) ||
        !decode_list(f[6], p.allowed))
        return false;
    p.mode = uint32_t(mode);
    p.pvid = uint32_t(pvid);
    p.frame = uint32_t(frame);
    p.filter = uint32_t(filter);
    p.uplink = uint32_t(uplink);
    p.tpid = uint32_t(tpid);
    return true;
}

std::string vlan_key(uint32_t vid) { return kVlanPrefix + std::to_string(vid); }
std::string port_key(uint32_t port) { return kPortPrefix + std::to_string(port); }

// ---- The process's copy ---------------------------------------------------

// The VLAN ID of a key "vlan.<vid>" ("vlan." removed); false for the other
// keys under "vlan." (ports, management VLAN).
bool vlan_key_vid(std::string_view rest, uint64_t &vid)
{
    return !rest.empty() && rest[0] != '0' && parse_uint(rest, 10, SYS_VLAN_MAX, vid) && vid >= SYS_VLAN_MIN;
}

// The place of VLAN `vid` in the copy, made when missing.
Vlan &slot_of(Model &m, uint32_t vid)
{
    if (!m.slot[vid]) {
        m.vlans.emplace_back();
        m.slot[vid] = uint16_t(m.vlans.size());
    }
    return m.vlans[m.slot[vid] - 1];
}

// VLAN `vid` as this process read it; kNoVlan while it was not read.
const Vlan &vlan_of(const Model &m, uint32_t vid) { return m.slot[vid] ? m.vlans[m.slot[vid] - 1] : kNoVlan; }

// The static record `text` (null when there is none) into `v`; without one
// that decodes VLAN 1 is the factory default VLAN and the others are absent.
void take_static(Vlan &v, uint32_t vid, const std::string_view *text)
{
    Vlan decoded{};
    bool present = text && decode_vlan(*text, decoded);
    if (!present && vid == kDefaultVid) {
        factory_vlan1(decoded);
        present = true;
    }
    if (present) {
        v.is_static = true;
        v.member = decoded.member;
        v.untagged = decoded.untagged;
        v.forbidden = decoded.forbidden;
        memcpy(v.name, decoded.name, sizeof v.name);
    } else {
        v.is_static = false;
        v.member = v.untagged = v.forbidden = 0;
        memset(v.name, 0, sizeof v.name);
    }
}

bool take_dynamic(Vlan &v, std::string_view text)
{
    uint64_t members;
    if (!parse_uint(text, 16, kAllPorts, members))
        return false;
    v.is_dynamic = true;
    v.dynamic_member = members;
    return true;
}

// Reads VLAN `vid` (its static record and its dynamic registration) unless
// this process already has.
int32_t need_vlan(Model &m, uint32_t vid)
{
    if (m.slot[vid] || m.all_read)
        return SYS_ERR_OK;
    std::string text, dynamic;
    int32_t rc = store_lookup(STORE_CONFIG, vlan_key(vid), text);
    if (rc != SYS_ERR_OK && rc != SYS_ERR_ENTRY_NOT_FOUND)
        return rc;
    const bool has_static = rc == SYS_ERR_OK;
    rc = store_lookup(STORE_STATE, kDynamicPrefix + std::to_string(vid), dynamic);
    if (rc != SYS_ERR_OK && rc != SYS_ERR_ENTRY_NOT_FOUND)
        return rc;
    const bool has_dynamic = rc == SYS_ERR_OK;
    Vlan &v = slot_of(m, vid);
    v = Vlan{};
    const std::string_view view(text);
    take_static(v, vid, has_static ? &view : nullptr);
    if (has_dynamic)
        take_dynamic(v, dynamic);
    return SYS_ERR_OK;
}

// Reads every VLAN: one scan of the static records and one of the dynamic
// registrations. What was read before is read again.
int32_t need_all(Model &m)
{
    if (m.all_read)
        return SYS_ERR_OK;
    memset(m.slot, 0, sizeof m.slot);
    m.vlans.clear();
    m.sorted_valid = m.names_valid = false;
    m.names.clear();
    // "vlan.<vid>" sort before "vlan.mgmtVid" and "vlan.port.*": the scan
    // ends at the first key after the digits.
    bool vlan1 = false;
    int32_t rc = store_each(STORE_CONFIG, kVlanPrefix, [&](std::string_view key, std::string_view value) {
        uint64_t vid;
        key.remove_prefix(sizeof kVlanPrefix - 1);
        if (!key.empty() && key[0] > '9')
            return false;
        if (vlan_key_vid(key, vid)) {
            take_static(slot_of(m, uint32_t(vid)), uint32_t(vid), &value);
            vlan1 = vlan1 || vid == kDefaultVid;
        }
        return true;
    });
    if (rc != SYS_ERR_OK)
        return rc;
    if (!vlan1)
        take_static(slot_of(m, kDefaultVid), kDefaultVid, nullptr);
    rc = store_each(STORE_STATE, kDynamicPrefix, [&](std::string_view key, std::string_view value) {
        uint64_t vid;
        key.remove_prefix(sizeof kDynamicPrefix - 1);
        if (parse_uint(key, 10, SYS_VLAN_MAX, vid) && vid >= SYS_VLAN_MIN) {
            Vlan &v = slot_of(m, uint32_t(vid));
            if (!take_dynamic(v, value) && !v.is_static)
                v = Vlan{};
        }
        return true;
    });
    if (rc != SYS_ERR_OK)
        return rc;
    m.all_read = true;
    return SYS_ERR_OK;
}

// Reads the VLANs of `vids`: one by one when they are few, else all.
int32_t need_vlans(Model &m, const std::vector<uint32_t> &vids)
{
    constexpr size_t kFew = 16;
    if (vids.size() > kFew)
        return need_all(m);
    for (uint32_t vid : vids)
        if (int32_t rc = need_vlan(m, vid))
            return rc;
    return SYS_ERR_OK;
}

// Reads the ports' settings: one scan of "vlan.port.".
int32_t need_ports(Model &m)
{
    if (!m.ports.empty())
        return SYS_ERR_OK;
    std::vector<Port> ports(sim::kLogicalPorts);
    for (Port &p : ports)
        factory_port(p);
    int32_t rc = store_each(STORE_CONFIG, kPortPrefix, [&](std::string_view key, std::string_view value) {
        uint64_t n;
        key.remove_prefix(sizeof kPortPrefix - 1);
        if (parse_uint(key, 10, sim::kLogicalPorts - 1, n) && !decode_port(value, ports[n]))
            factory_port(ports[n]);
        return true;
    });
    if (rc == SYS_ERR_OK)
        m.ports = std::move(ports);
    return rc;
}

int32_t need_mgmt(Model &m)
{
    if (m.mgmt_read)
        return SYS_ERR_OK;
    std::string text;
    uint64_t n;
    int32_t rc = store_lookup(STORE_CONFIG, kMgmtKey, text);
    if (rc != SYS_ERR_OK && rc != SYS_ERR_ENTRY_NOT_FOUND)
        return rc;
    m.mgmt = rc == SYS_ERR_OK && parse_uint(text, 10, SYS_VLAN_MAX, n) && n >= SYS_VLAN_MIN ? uint32_t(n) : kDefaultVid;
    m.mgmt_read = true;
    return SYS_ERR_OK;
}

// The static VLANs by name, indexed on the first look-up (every VLAN read).
std::unordered_map<std::string, uint16_t> &names_of(Model &m)
{
    if (!m.names_valid) {
        for (uint32_t vid = SYS_VLAN_MIN; vid <= SYS_VLAN_MAX; vid++)
            if (vlan_of(m, vid).is_static)
                m.names.emplace(vlan_of(m, vid).name, uint16_t(vid));
        m.names_valid = true;
    }
    return m.names;
}

// The copy of this process (nothing read yet when new).
Model *model()
{
    pid_t pid = getpid();
    if (g_model && g_model->pid == pid)
        return g_model;
    delete g_model; // a parent's copy, inherited across fork()
    g_model = new Model{};
    g_model->pid = pid;
    return g_model;
}

// Every VLAN read (need_all).
void build_sorted(Model &m)
{
    if (m.sorted_valid)
        return;
    m.admin_sorted.clear();
    m.oper_sorted.clear();
    for (uint32_t vid = SYS_VLAN_MIN; vid <= SYS_VLAN_MAX; vid++) {
        if (!m.slot[vid])
            continue;
        const Vlan &v = vlan_of(m, vid);
        if (v.is_static)
            m.admin_sorted.push_back(uint16_t(vid));
        if (v.is_static || v.is_dynamic)
            m.oper_sorted.push_back(uint16_t(vid));
    }
    m.sorted_valid = true;
}

// The entry of every call: the store and the failure check, the copy of the
// tables, then the pointers the call fills (SYS_ERR_NULL_POINTER). The call
// then reads what it needs of the tables (need_*).
template <typename... Pointer>
int32_t enter(const char *function, Model *&m, const Pointer *...pointers)
{
    if (int32_t rc = sim_enter(function))
        return rc;
    m = model();
    return ((pointers != nullptr) && ...) ? SYS_ERR_OK : SYS_ERR_NULL_POINTER;
}

// The same for a call that needs every VLAN.
template <typename... Pointer>
int32_t enter_all(const char *function, Model *&m, const Pointer *...pointers)
{
    if (int32_t rc = enter(function, m, pointers...))
        return rc;
    return need_all(*m);
}

// The same for a call of a VLAN: the pointers, then the VLAN ID; the VLAN
// is read.
template <typename... Pointer>
int32_t enter_vlan(const char *function, Model *&m, uint32_t vid, const Pointer *...pointers)
{
    if (int32_t rc = enter(function, m, pointers...))
        return rc;
    if (!vid_valid(vid))
        return SYS_ERR_VLAN_ID;
    return need_vlan(*m, vid);
}

// The same for a call of a static VLAN (else SYS_ERR_ENTRY_NOT_FOUND).
int32_t enter_static(const char *function, Model *&m, uint32_t vid)
{
    if (int32_t rc = enter_vlan(function, m, vid))
        return rc;
    return vlan_of(*m, vid).is_static ? SYS_ERR_OK : SYS_ERR_ENTRY_NOT_FOUND;
}

// The same for a call that names a VLAN: then a valid name (SYS_ERR_STRING);
// a name is looked for among every VLAN, so all are read.
int32_t enter_naming(const char *function, Model *&m, uint32_t vid, const char *name)
{
    if (int32_t rc = enter_vlan(function, m, vid))
        return rc;
    if (!name_valid(name))
        return SYS_ERR_STRING;
    return need_all(*m);
}

// The same for a call of a port: the port before the pointers; the ports'
// settings are read.
template <typename... Pointer>
int32_t enter_port(const char *function, Model *&m, uint32_t port, const Pointer *...pointers)
{
    if (int32_t rc = enter(function, m))
        return rc;
    if (!port_valid(port))
        return SYS_ERR_PORT_ID;
    if (!((pointers != nullptr) && ...))
        return SYS_ERR_NULL_POINTER;
    return need_ports(*m);
}

void to_portmask(PortBits bits, sys_logic_portmask_t &mask)
{
    portmask_clear(mask);
    mask.bits[0] = uint32_t(bits);
    mask.bits[1] = uint32_t(bits >> 32);
}

void dynamic_name(uint32_t vid, char *name)
{
    snprintf(name, SYS_VLAN_NAME_LEN + 1, "%s%0*u", kDynamicPrefixName, SYS_VLAN_NAMESTR_ID_DIGITS, vid);
}

void fill_admin(const Vlan &v, sys_vlan_adminEntry_t *e)
{
    memset(e, 0, sizeof *e);
    memcpy(e->name, v.name, sizeof e->name);
    to_portmask(v.forbidden, e->forbidden);
    to_portmask(v.member, e->member);
    to_portmask(v.untagged, e->untagged);
}

void fill_oper(const Vlan &v, uint32_t vid, sys_vlan_operEntry_t *e)
{
    memset(e, 0, sizeof *e);
    if (v.is_static) {
        e->type = vid == kDefaultVid ? SYS_VLAN_TYPE_DEFAULT : SYS_VLAN_TYPE_STATIC;
        memcpy(e->name, v.name, sizeof e->name);
        to_portmask(v.forbidden, e->forbidden);
        to_portmask(v.member, e->member);
        to_portmask(v.untagged, e->untagged);
    } else {
        e->type = SYS_VLAN_TYPE_DYNAMIC;
        dynamic_name(vid, e->name);
        to_portmask(v.dynamic_member, e->member);
    }
}

// ---- Changes ----------------------------------------------------------------

// A static VLAN record as the transaction sees it; false when there is none.
bool txn_vlan(StoreWrite &w, uint32_t vid, Vlan &v)
{
    v = Vlan{};
    std::string text;
    int32_t rc = w.get(STORE_CONFIG, vlan_key(vid), text);
    if (rc == SYS_ERR_ENTRY_NOT_FOUND && vid == kDefaultVid) {
        factory_vlan1(v);
        return true;
    }
    return rc == SYS_ERR_OK && decode_vlan(text, v);
}

Port txn_port(StoreWrite &w, uint32_t port)
{
    Port p;
    std::string text;
    if (w.get(STORE_CONFIG, port_key(port), text) != SYS_ERR_OK || !decode_port(text, p))
        factory_port(p);
    return p;
}

// Takes a changed static record into the copy, keeping the name index. A
// VLAN this process has not read stays unread: it is read from the store,
// changed, when a call needs it.
void keep_vlan(Model &m, uint32_t vid, const Vlan &changed)
{
    if (!m.slot[vid] && !m.all_read)
        return;
    Vlan &v = slot_of(m, vid);
    if (m.names_valid && v.is_static && (!changed.is_static || strcmp(v.name, changed.name) != 0))
        m.names.erase(v.name);
    if (v.is_static != changed.is_static)
        m.sorted_valid = false;
    bool dynamic = v.is_dynamic;
    PortBits dynamic_member = v.dynamic_member;
    v = changed;
    v.is_dynamic = dynamic;
    v.dynamic_member = dynamic_member;
    if (m.names_valid && v.is_static)
        m.names[v.name] = uint16_t(vid);
}

// Changes one field of a port's settings.
template <class Change>
int32_t change_port(Model &m, uint32_t port, Change change)
{
    StoreWrite w;
    Port p = txn_port(w, port);
    change(p);
    w.put(STORE_CONFIG, port_key(port), encode_port(p));
    if (int32_t rc = w.commit())
        return rc;
    m.ports[port] = p; // read by enter_port
    return SYS_ERR_OK;
}

// Applies `change` to the port bits of each static VLAN of `vids`; VLANs it
// leaves unchanged are not written.
template <class Change>
int32_t change_vlans(Model &m, const std::vector<uint32_t> &vids, Change change)
{
    StoreWrite w;
    std::vector<std::pair<uint32_t, Vlan>> changed;
    for (uint32_t vid : vids) {
        Vlan v;
        if (!txn_vlan(w, vid, v))
            return w.status() ? w.status() : SYS_ERR_ENTRY_NOT_FOUND;
        Vlan before = v;
        change(v);
        if (v.member != before.member || v.untagged != before.untagged || v.forbidden != before.forbidden) {
            w.put(STORE_CONFIG, vlan_key(vid), encode_vlan(v));
            changed.emplace_back(vid, v);
        }
    }
    if (int32_t rc = w.commit())
        return rc;
    for (const auto &[vid, v] : changed)
        keep_vlan(m, vid, v);
    return SYS_ERR_OK;
}

std::vector<uint32_t> mask_vids(const sys_vlanmask_t &mask)
{
    std::vector<uint32_t> vids;
    for (uint32_t w = 0; w < SYS_VLAN_NUM / 32; w++)
        for (uint32_t bits = mask.bits[w]; bits; bits &= bits - 1) {
            uint32_t vid = w * 32 + uint32_t(__builtin_ctz(bits));
            if (vid_valid(vid))
                vids.push_back(vid);
        }
    return vids;
}

// Every VLAN read (enter_naming).
int32_t create(Model &m, uint32_t vid, const char *name)
{
    const Vlan &cur = vlan_of(m, vid);
    if (cur.is_static)
        return SYS_ERR_OK;
    if (names_of(m).count(name))
        return SYS_ERR_ENTRY_EXIST;
    Vlan v{};
    v.is_static = true;
    // A dynamic VLAN made static keeps its members, tagged.
    v.member = cur.is_dynamic ? cur.dynamic_member : 0;
    memcpy(v.name, name, strlen(name));
    StoreWrite w;
    w.put(STORE_CONFIG, vlan_key(vid), encode_vlan(v));
    if (int32_t rc = w.commit())
        return rc;
    keep_vlan(m, vid, v);
    return SYS_ERR_OK;
}

// The two views of the table: the static VLANs (administered), and the
// operational ones, static or dynamic.
enum View { kAdmin, kOper };

bool in_view(const Vlan &v, View view) { return v.is_static || (view == kOper && v.is_dynamic); }

// The VLAN IDs of a view in ascending order.
const std::vector<uint16_t> &sorted(Model &m, View view)
{
    build_sorted(m);
    return view == kAdmin ? m.admin_sorted : m.oper_sorted;
}

void fill_entry(const Vlan &v, uint32_t, sys_vlan_adminEntry_t *e) { fill_admin(v, e); }
void fill_entry(const Vlan &v, uint32_t vid, sys_vlan_operEntry_t *e) { fill_oper(v, vid, e); }

template <typename Entry>
int32_t view_entry_get(const char *function, View view, uint32_t vid, Entry *entry)
{
    Model *m;
    if (int32_t rc = enter_vlan(function, m, vid, entry))
        return rc;
    const Vlan &v = vlan_of(*m, vid);
    if (!in_view(v, view))
        return SYS_ERR_ENTRY_NOT_FOUND;
    fill_entry(v, vid, entry);
    return SYS_ERR_OK;
}

int32_t view_exist_get(const char *function, View view, sys_vlanmask_t *mask)
{
    Model *m;
    if (int32_t rc = enter_all(function, m, mask))
        return rc;
    vlanmask_clear(*mask);
    for (uint32_t vid : sorted(*m, view))
        vlanmask_set(*mask, vid);
    return SYS_ERR_OK;
}

int32_t view_exist_ret(const char *function, View view, uint32_t vid)
{
    Model *m;
    if (enter_vlan(function, m, vid) != SYS_ERR_OK)
        return 0;
    return in_view(vlan_of(*m, vid), view) ? 1 : 0;
}

template <typename Entry>
int32_t view_sort_get(const char *function, View view, uint32_t index, uint32_t *vid, Entry *entry)
{
    Model *m;
    if (int32_t rc = enter_all(function, m, vid, entry))
        return rc;
    const std::vector<uint16_t> &vids = sorted(*m, view);
    if (index >= vids.size())
        return SYS_ERR_ENTRY_NOT_FOUND;
    *vid = vids[index];
    fill_entry(vlan_of(*m, *vid), *vid, entry);
    return SYS_ERR_OK;
}

// The same for a call of one of a port's VLAN sets: a set kind (forbidden,
// tagged or untagged; else SYS_ERR_INPUT) after the port and the mask.
template <typename Mask>
int32_t enter_port_set(const char *function, Model *&m, uint32_t port, uint32_t kind, Mask *mask)
{
    if (int32_t rc = enter_port(function, m, port, mask))
        return rc;
    return kind < SYS_VLAN_SET_FORBIDDEN || kind > SYS_VLAN_SET_UNTAGGED ? SYS_ERR_INPUT : SYS_ERR_OK;
}

} // namespace

// ---- Static VLANs ---------------------------------------------------------

int32_t sal_vlan_adminEntry_create(uint32_t vid, const char *name)
{
    Model *m;
    if (int32_t rc = enter_naming(__func__, m, vid, name))
        return rc;
    return create(*m, vid, name);
}

int32_t sal_vlan_adminEntry_destroy(uint32_t vid)
{
    Model *m;
    if (int32_t rc = enter_static(__func__, m, vid))
        return rc;
    if (vid == kDefaultVid)
        return SYS_ERR_VLAN_DEFAULT;
    if (int32_t rc = need_mgmt(*m))
        return rc;
    if (vid == m->mgmt)
        return SYS_ERR_VLAN_MGMT;
    if (int32_t rc = need_ports(*m))
        return rc;
    StoreWrite w;
    w.del(STORE_CONFIG, vlan_key(vid));
    sim_mcast_vlan_gone(w, vid);
    // Ports whose PVID it was fall back to the default VLAN.
    std::vector<std::pair<uint32_t, Port>> ports;
    for (uint32_t p = 0; p < sim::kLogicalPorts; p++) {
        if (m->ports[p].pvid != vid)
            continue;
        Port port = txn_port(w, p);
        port.pvid = kDefaultVid;
        w.put(STORE_CONFIG, port_key(p), encode_port(port));
        ports.emplace_back(p, port);
    }
    if (int32_t rc = w.commit())
        return rc;
    keep_vlan(*m, vid, Vlan{});
    for (const auto &[p, port] : ports)
        m->ports[p] = port;
    return SYS_ERR_OK;
}

int32_t sal_vlan_adminEntry_get(uint32_t vid, sys_vlan_adminEntry_t *entry)
{
    return view_entry_get(__func__, kAdmin, vid, entry);
}

int32_t sal_vlan_adminEntryExist_get(sys_vlanmask_t *mask) { return view_exist_get(__func__, kAdmin, mask); }

int32_t sal_vlan_adminEntryExist_ret(uint32_t vid) { return view_exist_ret(__func__, kAdmin, vid); }

uint32_t sal_vlan_adminEntryNum_ret(void)
{
    Model *m;
    if (enter_all(__func__, m) != SYS_ERR_OK)
        return 0;
    return uint32_t(sorted(*m, kAdmin).size());
}

int32_t sal_vlan_adminEntrySort_get(uint32_t index, uint32_t *vid, sys_vlan_adminEntry_t *entry)
{
    return view_sort_get(__func__, kAdmin, index, vid, entry);
}

// ---- Operational VLANs ------------------------------------------------------

int32_t sal_vlan_operEntry_get(uint32_t vid, sys_vlan_operEntry_t *entry)
{
    return view_entry_get(__func__, kOper, vid, entry);
}

int32_t sal_vlan_operEntryExist_get(sys_vlanmask_t *mask) { return view_exist_get(__func__, kOper, mask); }

int32_t sal_vlan_operEntryExist_ret(uint32_t vid) { return view_exist_ret(__func__, kOper, vid); }

int32_t sal_vlan_operEntryNum_get(uint32_t *count)
{
    Model *m;
    if (int32_t rc = enter_all(__func__, m, count))
        return rc;
    *count = uint32_t(sorted(*m, kOper).size());
    return SYS_ERR_OK;
}

int32_t sal_vlan_operEntrySort_get(uint32_t index, uint32_t *vid, sys_vlan_operEntry_t *entry)
{
    return view_sort_get(__func__, kOper, index, vid, entry);
}

// ---- Names -----------------------------------------------------------------

int32_t sal_vlan_name_get(uint32_t vid, char *name)
{
    Model *m;
    if (int32_t rc = enter_vlan(__func__, m, vid, name))
        return rc;
    const Vlan &v = vlan_of(*m, vid);
    if (v.is_static)
        memcpy(name, v.name, SYS_VLAN_NAME_LEN + 1);
    else if (v.is_dynamic)
        dynamic_name(vid, name);
    else
        return SYS_ERR_ENTRY_NOT_FOUND;
    return SYS_ERR_OK;
}

int32_t sal_vlan_name_set(uint32_t vid, const char *name)
{
    Model *m;
    if (int32_t rc = enter_naming(__func__, m, vid, name))
        return rc;
    if (!vlan_of(*m, vid).is_static)
        return SYS_ERR_ENTRY_NOT_FOUND;
    auto named = names_of(*m).find(name);
    if (named != m->names.end())
        return named->second == vid ? SYS_ERR_OK : SYS_ERR_ENTRY_EXIST;
    StoreWrite w;
    Vlan v;
    if (!txn_vlan(w, vid, v))
        return w.status() ? w.status() : SYS_ERR_ENTRY_NOT_FOUND;
    memset(v.name, 0, sizeof v.name);
    memcpy(v.name, name, strlen(name));
    w.put(STORE_CONFIG, vlan_key(vid), encode_vlan(v));
    if (int32_t rc = w.commit())
        return rc;
    keep_vlan(*m, vid, v);
    return SYS_ERR_OK;
}

int32_t sal_vlan_nameExist_ret(const char *name)
{
    Model *m;
    if (enter_all(__func__, m) != SYS_ERR_OK || !name)
        return 0;
    return names_of(*m).count(name) ? 1 : 0;
}

int32_t sal_vlan_nameStr_get(uint32_t vid, const char *prefix, char *name)
{
    if (int32_t rc = sim_fail_check(__func__))
        return rc;
    if (!prefix || !name)
        return SYS_ERR_NULL_POINTER;
    if (!vid_valid(vid))
        return SYS_ERR_VLAN_ID;
    if (strnlen(prefix, SYS_VLAN_NAME_LEN + 1) + SYS_VLAN_NAMESTR_ID_DIGITS > SYS_VLAN_NAME_LEN)
        return SYS_ERR_STRING;
    snprintf(name, SYS_VLAN_NAME_LEN + 1, "%s%0*u", prefix, SYS_VLAN_NAMESTR_ID_DIGITS, vid);
    return SYS_ERR_OK;
}

int32_t sal_vlan_vidByName_get(const char *name, uint32_t *vid)
{
    Model *m;
    if (int32_t rc = enter_all(__func__, m, name, vid))
        return rc;
    auto named = names_of(*m).find(name);
    if (named == m->names.end())
        return SYS_ERR_ENTRY_NOT_FOUND;
    *vid = named->second;
    return SYS_ERR_OK;
}

int32_t sys_util_namestrcpy(char *dst, const char *src)
{
    if (int32_t rc = sim_fail_check(__func__))
        return rc;
    if (!dst || !src)
        return SYS_ERR_NULL_POINTER;
    memset(dst, 0, SYS_VLAN_NAME_LEN + 1);
    if (!name_valid(src))
        return SYS_ERR_STRING;
    memcpy(dst, src, strlen(src));
    return SYS_ERR_OK;
}

// ---- Default and management VLAN -----------------------------------------------

int32_t sal_vlan_defaultVid_get(uint32_t *vid)
{
    Model *m;
    if (int32_t rc = enter(__func__, m, vid))
        return rc;
    *vid = kDefaultVid;
    return SYS_ERR_OK;
}

int32_t sal_vlan_mgmtVid_get(uint32_t *vid)
{
    Model *m;
    if (int32_t rc = enter(__func__, m, vid))
        return rc;
    if (int32_t rc = need_mgmt(*m))
        return rc;
    *vid = m->mgmt;
    return SYS_ERR_OK;
}

int32_t sal_vlan_mgmtVid_set(uint32_t vid)
{
    Model *m;
    if (int32_t rc = enter_static(__func__, m, vid))
        return rc;
    if (int32_t rc = store_put(STORE_CONFIG, kMgmtKey, std::to_string(vid)))
        return rc;
    m->mgmt = vid;
    m->mgmt_read = true;
    return SYS_ERR_OK;
}

// ---- Port settings -----------------------------------------------------------

#define PORT_FIELD(getter, setter, field, valid)                                   \
    int32_t getter(sys_logic_port_t port, uint32_t *value)                         \
    {                                                                              \
        Model *m;                                                                  \
        if (int32_t rc = enter_port(__func__, m, port, value))                     \
            return rc;                                                             \
        *value = m->ports[port].field;                                             \
        return SYS_ERR_OK;                                                         \
    }                                                                              \
    int32_t setter(sys_logic_port_t port, uint32_t value)                          \
    {                                                                              \
        Model *m;                                                                  \
        if (int32_t rc = enter_port(__func__, m, port))                            \
            return rc;                                                             \
        if (int32_t rc = (valid))                                                  \
            return rc;                                                             \
        return change_port(*m, port, [value](Port &p) { p.field = value; });       \
    }

PORT_FIELD(sal_vlan_portAdminMode_get, sal_vlan_portAdminMode_set, mode,
           value <= SYS_VLAN_MODE_TUNNEL ? SYS_ERR_OK : SYS_ERR_INPUT)
PORT_FIELD(sal_vlan_portAdminPvid_get, sal_vlan_portAdminPvid_set, pvid,
           !vid_valid(value)                ? SYS_ERR_VLAN_ID
           : need_vlan(*m, value) != SYS_ERR_OK ? SYS_ERR_STORE
           : vlan_of(*m, value).is_static     ? SYS_ERR_OK
                                              : SYS_ERR_ENTRY_NOT_FOUND)
PORT_FIELD(sal_vlan_portAdminAcceptFrameType_get, sal_vlan_portAdminAcceptFrameType_set, frame,
           value <= SYS_VLAN_FRAME_UNTAGGED ? SYS_ERR_OK : SYS_ERR_INPUT)
PORT_FIELD(sal_vlan_portAdminIgrFilterEnable_get, sal_vlan_portAdminIgrFilterEnable_set, filter,
           value <= 1 ? SYS_ERR_OK : SYS_ERR_INPUT)
PORT_FIELD(sal_vlan_portAdminRoleUplinkEnable_get, sal_vlan_portAdminRoleUplinkEnable_set, uplink,
           value <= 1 ? SYS_ERR_OK : SYS_ERR_INPUT)
PORT_FIELD(sal_vlan_portDot1qTunnelTpid_get, sal_vlan_portDot1qTunnelTpid_set, tpid,
           tpid_valid(value) ? SYS_ERR_OK : SYS_ERR_INPUT)

#undef PORT_FIELD

int32_t sal_vlan_portAdminVlanmask_get(sys_logic_port_t port, uint32_t kind, sys_vlanmask_t *mask)
{
    Model *m;
    if (int32_t rc = enter_port_set(__func__, m, port, kind, mask))
        return rc;
    if (int32_t rc = need_all(*m))
        return rc;
    vlanmask_clear(*mask);
    PortBits b = bit(port);
    for (uint32_t vid : sorted(*m, kAdmin)) {
        const Vlan &v = vlan_of(*m, vid);
        bool in = kind == SYS_VLAN_SET_FORBIDDEN ? (v.forbidden & b)
                  : kind == SYS_VLAN_SET_TAGGED  ? (v.member & b) && !(v.untagged & b)
                                                 : (v.untagged & b);
        if (in)
            vlanmask_set(*mask, vid);
    }
    return SYS_ERR_OK;
}

int32_t sal_vlan_portAdminVlanmask_add(sys_logic_port_t port, uint32_t kind, const sys_vlanmask_t *mask)
{
    Model *m;
    if (int32_t rc = enter_port_set(__func__, m, port, kind, mask))
        return rc;
    std::vector<uint32_t> vids = mask_vids(*mask);
    if (int32_t rc = need_vlans(*m, vids))
        return rc;
    for (uint32_t vid : vids)
        if (!vlan_of(*m, vid).is_static)
            return SYS_ERR_ENTRY_NOT_FOUND;
    PortBits b = bit(port);
    return change_vlans(*m, vids, [kind, b](Vlan &v) {
        if (kind == SYS_VLAN_SET_FORBIDDEN) {
            v.forbidden |= b;
            v.member &= ~b;
            v.untagged &= ~b;
        } else {
            v.member |= b;
            v.forbidden &= ~b;
            if (kind == SYS_VLAN_SET_UNTAGGED)
                v.untagged |= b;
            else
                v.untagged &= ~b;
        }
    });
}

int32_t sal_vlan_portAdminVlanmask_del(sys_logic_port_t port, uint32_t kind, const sys_vlanmask_t *mask)
{
    Model *m;
    if (int32_t rc = enter_port_set(__func__, m, port, kind, mask))
        return rc;
    std::vector<uint32_t> asked = mask_vids(*mask), vids;
    if (int32_t rc = need_vlans(*m, asked))
        return rc;
    for (uint32_t vid : asked)
        if (vlan_of(*m, vid).is_static)
            vids.push_back(vid);
    PortBits b = bit(port);
    return change_vlans(*m, vids, [kind, b](Vlan &v) {
        if (kind == SYS_VLAN_SET_FORBIDDEN) {
            v.forbidden &= ~b;
        } else if (kind == SYS_VLAN_SET_UNTAGGED) {
            if (v.untagged & b) {
                v.member &= ~b;
                v.untagged &= ~b;
            }
        } else if ((v.member & b) && !(v.untagged & b)) {
            v.member &= ~b;
        }
    });
}

int32_t sal_vlan_portTrunkAllowedVlan_get(sys_logic_port_t port, sys_vlanmask_t *mask)
{
    Model *m;
    if (int32_t rc = enter_port(__func__, m, port, mask))
        return rc;
    *mask = m->ports[port].allowed;
    return SYS_ERR_OK;
}

int32_t sal_vlan_portTrunkAllowedVlan_set(sys_logic_port_t port, const sys_vlanmask_t *mask, uint32_t replace)
{
    Model *m;
    if (int32_t rc = enter_port(__func__, m, port, mask))
        return rc;
    if (replace > 1)
        return SYS_ERR_INPUT;
    return change_port(*m, port, [mask, replace](Port &p) {
        if (replace)
            vlanmask_clear(p.allowed);
        for (uint32_t vid : mask_vids(*mask))
            vlanmask_set(p.allowed, vid);
    });
}

// ---- switchsim ----------------------------------------------------------------

int32_t sim_vlan_create_range(uint32_t first, uint32_t last)
{
    Model *m;
    if (int32_t rc = enter_all(__func__, m))
        return rc;
    if (!vid_valid(first) || !vid_valid(last) || first > last)
        return SYS_ERR_VLAN_ID;
    StoreWrite w;
    std::vector<std::pair<uint32_t, Vlan>> made;
    for (uint32_t vid = first; vid <= last; vid++) {
        if (vlan_of(*m, vid).is_static)
            continue;
        Vlan v{};
        v.is_static = true;
        dynamic_name(vid, v.name);
        if (names_of(*m).count(v.name))
            return SYS_ERR_ENTRY_EXIST;
        w.put(STORE_CONFIG, vlan_key(vid), encode_vlan(v));
        made.emplace_back(vid, v);
    }
    if (int32_t rc = w.commit())
        return rc;
    for (const auto &[vid, v] : made)
        keep_vlan(*m, vid, v);
    return SYS_ERR_OK;
}

int32_t sim_vlan_dynamic_set(uint32_t vid, const char *ports)
{
    if (!vid_valid(vid) || !ports)
        return SYS_ERR_INPUT;
    sys_logic_portmask_t mask;
    portmask_clear(mask);
    if (*ports)
        if (int32_t rc = sys_port_uStr2lPortmask(ports, &mask))
            return rc;
    PortBits members = (PortBits(mask.bits[1]) << 32 | mask.bits[0]) & kAllPorts;
    if (int32_t rc = store_put(STORE_STATE, kDynamicPrefix + std::to_string(vid), hex(members)))
        return rc;
    sim_vlan_forget();
    return SYS_ERR_OK;
}

void sim_vlan_forget()
{
    delete g_model;
    g_model = nullptr;
}
