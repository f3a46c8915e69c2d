// The spanning tree of the simulated unit (platform/stp.h).
//
// Running configuration (absent: the factory value):
//   stp.bridge             "<enable> <flood> <method> <version> <priority>
//                           <forward delay> <max age> <hello> <hold count>"
//                          (factory "1 1 0 2 32768 15 20 2 6")
//   stp.port.<p>           "<cost> <priority> <edge> <p2p> <bpdu filter>
//                           <bpdu guard>"          (factory "0 128 2 2 0 0")
//   stp.mst.name           region name ("")
//   stp.mst.revision       region revision (0)
//   stp.mst.<i>.priority   bridge priority of instance i, 1-15 (32768)
//   stp.mst.<i>.port.<p>   "<cost> <priority>" of port p in instance i ("0 128")
//   stp.vlans.<i>          VLANs of instance i, 1-15, as "10-20,30"; every
//                          other VLAN is in instance 0
// Hardware model (state), as switchsim sets it:
//   sim.stp.port.<p>       "<config rx> <tcn rx> <config tx> <tcn tx>
//                           <mstp rx> <mstp tx>[ <priority> <MAC>]": the
//                          BPDUs counted on port p, and the bridge behind
//                          it when there is one
//   sim.stp.topologyChange the time (seconds since the epoch) the topology
//                          last changed
//
// Status is derived on each read. A port takes part while the spanning tree
// is on and the port is a physical port outside a group or a group with
// members; it is active while it also has its link. The unit is the root of
// an instance unless an active port has a neighbor whose identifier
// (priority plus instance, then MAC) is lower than the unit's own: then the
// port with the best neighbor (identifier, then path cost, then port
// identifier) is the root port and the neighbor the root, at the port's
// path cost. Ports: not active, disabled; the root port forwards; a port
// whose neighbor is better than the unit is an alternate and discards; every
// other active port is designated and forwards.
#include "platform/stp.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "platform/masks.h"
#include "platform/sal.h"
#include "sim/codec.h"
#include "sim/port_model.h"
#include "sim/profile.h"
#include "sim/sim.h"
#include "sim/stp_model.h"
#include "sim/store.h"

namespace {

// The one record of bridge settings: nine space-separated numbers in the order of the B_ fields
// below, read and written whole by read_record and write_field.
constexpr char kBridgeKey[] = "stp.bridge";
constexpr char kNameKey[] = "stp.mst.name";
constexpr char kRevisionKey[] = "stp.mst.revision";
constexpr char kVlansPrefix[] = "stp.vlans.";
constexpr char kPortStatePrefix[] = "sim.stp.port.";
constexpr char kTopologyKey[] = "sim.stp.topologyChange";
// Reported as the bridge's maximum hops; remaining_hops gives one fewer when the unit is not the
// root.
constexpr uint32_t kMaxHops = 20;
constexpr uint32_t kDefaultPriority = 32768;
constexpr uint32_t kDefaultPortPriority = 128;
// Upper bound of the region revision, checked both when it is set and when the stored value is
// read back.
constexpr uint32_t kMaxRevision = 65535;

// ---- Records ----------------------------------------------------------------

enum { B_ENABLE, B_FLOOD, B_METHOD, B_VERSION, B_PRIORITY, B_DELAY, B_AGE, B_HELLO, B_HOLD, B_COUNT };
// Indexed by the B_ fields, so position i is the i-th number of the "stp.bridge" text. read_record
// copies the whole array before parsing, so any failure yields all nine defaults.
constexpr uint32_t kBridgeDefaults[B_COUNT] = {1, 1, SYS_STP_PATHCOST_LONG, SYS_STP_VERSION_RSTP, kDefaultPriority,
                                               15, 20, 2, 6};
// Field order of a "stp.port.<p>" record; kPortDefaults is indexed by these.
enum { P_COST, P_PRIORITY, P_EDGE, P_P2P, P_FILTER, P_GUARD, P_COUNT };
constexpr uint32_t kPortDefaults[P_COUNT] = {0, kDefaultPortPriority, SYS_STP_PORT_AUTO, SYS_STP_PORT_AUTO, 0, 0};
// Field order of a "stp.mst.<i>.port.<p>" record, used for instances 1 and up.
enum { M_COST, M_PRIORITY, M_COUNT };
constexpr uint32_t kMstPortDefaults[M_COUNT] = {0, kDefaultPortPriority};
// Field order of the six counters that open a "sim.stp.port.<p>" value. There is no defaults
// array: an absent or unreadable state gives zero counts through PortState's value initialisation.
enum { C_CONFIG_RX, C_TCN_RX, C_CONFIG_TX, C_TCN_TX, C_MSTP_RX, C_MSTP_TX, C_COUNT };

// Wraps the array so a record can be copied, returned and defaulted as a value, as PortState and
// Tree do.
template <size_t N>
struct Record {
    uint32_t v[N];
};

// A record of numbers stored under `key`, or `defaults` when absent or
// unreadable: SYS_ERR_OK or the store's failure.
template <size_t N>
int32_t read_record(StoreDb db, std::string_view key, const uint32_t (&defaults)[N], Record<N> &out)
{
    // Defaults go in first so `out` is filled on every return path, including a store failure.
    memcpy(out.v, defaults, sizeof out.v);
    std::string text;
    int32_t rc = store_lookup(db, key, text);
    // Text that does not parse still returns SYS_ERR_OK. Not-found is also turned into success, so
    // only a real store failure reaches the caller.
    if (rc == SYS_ERR_OK && sim::parse_numbers(text, ' ', out.v, N))
        return SYS_ERR_OK;
    return rc == SYS_ERR_ENTRY_NOT_FOUND ? SYS_ERR_OK : rc;
}

// Field `field` of the record under `key` becomes `value`, in one write.
template <size_t N>
int32_t write_field(StoreDb db, const std::string &key, const uint32_t (&defaults)[N], size_t field, uint32_t value)
{
    // The read and the write share one transaction, so the other fields are rewritten exactly as
    // stored, with no change by another process in between. On an absent or unparsable record the
    // factory values are used: setting the priority of absent port 5 to 64 stores the six factory
    // numbers with the second one replaced by 64.
    StoreWrite w;
    std::string text;
    Record<N> r;
    if (w.get(db, key, text) != SYS_ERR_OK || !sim::parse_numbers(text, ' ', r.v, N))
        memcpy(r.v, defaults, sizeof r.v);
    r.v[field] = value;
    // A failing put is kept in `w`'s status and returned by commit(), which then changes nothing.
    w.put(db, key, sim::numbers_text(r.v, N, ' '));
    return w.commit();
}

// "<prefix><p>", built without allocating: a list of the ports reads
// several of these a port.
class PortKey {
  public:
    // The 40-byte buffer holds one of this file's short prefixes plus at most ten digits of a
    // uint32_t. The text is not NUL-terminated; only its views and copies are used.
    PortKey(const char *prefix, uint32_t port)
    {
        const size_t n = strlen(prefix); // the short constants of this file
        memcpy(buf_, prefix, n);
        len_ = size_t(std::to_chars(buf_ + n, buf_ + sizeof buf_, port).ptr - buf_);
    }
    // These two conversions let a PortKey go straight to the store calls (string_view) and to
    // write_field (const std::string &).
    operator std::string_view() const { return {buf_, len_}; }
    operator std::string() const { return {buf_, len_}; }

  private:
    char buf_[40];
    size_t len_;
};
// For example, port 3 gives "stp.port.3".
PortKey port_key(uint32_t port) { return PortKey("stp.port.", port); }
// For example, instance 2 gives "stp.mst.2.priority".
std::string mst_priority_key(uint32_t instance) { return "stp.mst." + std::to_string(instance) + ".priority"; }
// For example, instance 1 and port 4 give "stp.mst.1.port.4".
std::string mst_port_key(uint32_t instance, uint32_t port)
{
    return "stp.mst." + std::to_string(instance) + ".port." + std::to_string(port);
}
// For example, instance 5 gives "stp.vlans.5".
std::string vlans_key(uint32_t instance) { return kVlansPrefix + std::to_string(instance); }
PortKey port_state_key(uint32_t port) { return PortKey(kPortStatePrefix, port); }

int32_t read_bridge(Record<B_COUNT> &b) { return read_record(STORE_CONFIG, kBridgeKey, kBridgeDefaults, b); }
int32_t read_port(uint32_t port, Record<P_COUNT> &p)
{
    return read_record(STORE_CONFIG, port_key(port), kPortDefaults, p);
}

// ---- Checks -----------------------------------------------------------------

bool port_valid(uint32_t port) { return port < sim::kLogicalPorts; }
// Zero passes: any multiple of the step up to the maximum is accepted.
bool bridge_priority_valid(uint32_t p)
{
    return p <= SYS_STP_BRIDGE_PRIORITY_MAX && p % SYS_STP_BRIDGE_PRIORITY_STEP == 0;
}
bool port_priority_valid(uint32_t p) { return p <= SYS_STP_PORT_PRIORITY_MAX && p % SYS_STP_PORT_PRIORITY_STEP == 0; }

// The timer rule and ranges.
bool timers_valid(uint32_t delay, uint32_t age, uint32_t hello)
{
    // Besides each range, the three timers must satisfy 2*(delay-1) >= age >= 2*(hello+1). The
    // factory 15, 20, 2 gives 28 >= 20 >= 6. With delay 4 the rule forces age 6 and hello 1 or 2.
    return delay >= 4 && delay <= 30 && age >= 6 && age <= 40 && hello >= 1 && hello <= 10 &&
           2 * (delay - 1) >= age && age >= 2 * (hello + 1);
}

// The entry of a call of a port: store, failure check, port, pointers.
template <typename... Pointer>
int32_t port_enter(const char *function, uint32_t port, const Pointer *...pointers)
{
    // sim_enter comes first, so its code takes precedence over a bad port or a null pointer.
    if (int32_t rc = sim_enter(function))
        return rc;
    if (!port_valid(port))
        return SYS_ERR_PORT_ID;
    // A fold over the pointer pack. An empty pack folds to true, so setters that pass no pointers
    // get SYS_ERR_OK here.
    return ((pointers != nullptr) && ...) ? SYS_ERR_OK : SYS_ERR_NULL_POINTER;
}
template <typename... Pointer>
int32_t instance_enter(const char *function, uint32_t instance, const Pointer *...pointers)
{
    if (int32_t rc = sim_enter(function))
        return rc;
    // Instance 0 is the common tree; 1 to SYS_STP_MSTI_MAX are the MST instances.
    if (instance > SYS_STP_MSTI_MAX)
        return SYS_ERR_OUT_OF_RANGE;
    return ((pointers != nullptr) && ...) ? SYS_ERR_OK : SYS_ERR_NULL_POINTER;
}

// A bridge setting: the failure check, the value's check, the write.
int32_t bridge_set(const char *function, size_t field, uint32_t value, bool valid)
{
    // The caller computes `valid` before the call, but it is reported only after sim_enter
    // succeeds, so an entry failure takes precedence over SYS_ERR_INPUT.
    if (int32_t rc = sim_enter(function))
        return rc;
    if (!valid)
        return SYS_ERR_INPUT;
    return write_field(STORE_CONFIG, kBridgeKey, kBridgeDefaults, field, value);
}

// A timer: valid with the two others as they are.
int32_t timer_set(const char *function, size_t field, uint32_t value)
{
    // A new timer is checked against the other two as stored now (or their factory values). With
    // 15/20/2 stored, setting max age 30 fails because 2*(15-1) = 28 < 30. Changing several timers
    // therefore needs an order, which sal_stp_timer_sequence_generate finds.
    if (int32_t rc = sim_enter(function))
        return rc;
    Record<B_COUNT> b;
    if (int32_t rc = read_bridge(b))
        return rc;
    b.v[field] = value;
    if (!timers_valid(b.v[B_DELAY], b.v[B_AGE], b.v[B_HELLO]))
        return SYS_ERR_INPUT;
    return write_field(STORE_CONFIG, kBridgeKey, kBridgeDefaults, field, value);
}

int32_t port_set(const char *function, uint32_t port, size_t field, uint32_t value, bool valid)
{
    if (int32_t rc = port_enter(function, port))
        return rc;
    if (!valid)
        return SYS_ERR_INPUT;
    return write_field(STORE_CONFIG, port_key(port), kPortDefaults, field, value);
}

// ---- The VLAN map -------------------------------------------------------------

void vlans_parse(std::string_view text, sys_vlanmask_t &mask)
{
    // `mask` is cleared first and receives the ranges only when the whole text parses, so a
    // malformed value leaves the instance with no VLANs instead of part of them.
    vlanmask_clear(mask);
    sys_vlanmask_t parsed;
    vlanmask_clear(parsed);
    if (sim::parse_ranges(text, SYS_VLAN_MIN, SYS_VLAN_MAX,
                          [&](uint32_t first, uint32_t last) { vlanmask_set_range(parsed, first, last); }))
        mask = parsed;
}
std::string vlans_text(const sys_vlanmask_t &mask)
{
    // write_map deletes the key when this text comes out empty.
    return sim::ranges_text(SYS_VLAN_MIN, SYS_VLAN_MAX, [&](uint32_t v) { return vlanmask_test(mask, v); });
}

// The VLANs of every instance: index 0 all VLANs 1 to 4094 that no other
// instance holds. Reads through `w` when given.
struct VlanMap {
    // Indexed by instance number, 0 to SYS_STP_MSTI_MAX.
    sys_vlanmask_t of[SYS_STP_MSTI_NUM];
};
int32_t read_map(StoreWrite *w, VlanMap &map)
{
    std::vector<StoreEntry> entries;
    // Reading through `w` shows that transaction's own changes and keeps the read and the later
    // write_map in one transaction; without `w` the shared read snapshot is used.
    int32_t rc = w ? w->list(STORE_CONFIG, kVlansPrefix, entries) : store_list(STORE_CONFIG, kVlansPrefix, entries);
    if (rc)
        return rc;
    for (sys_vlanmask_t &m : map.of)
        vlanmask_clear(m);
    for (const StoreEntry &e : entries) {
        uint32_t instance;
        // The key's suffix after the prefix (sizeof - 1 drops the terminator) must be an instance
        // from 1 to SYS_STP_MSTI_MAX. Keys such as "stp.vlans.0" or a non-number are skipped.
        if (sim::parse_number(std::string_view(e.key).substr(sizeof kVlansPrefix - 1), instance, 1,
                              SYS_STP_MSTI_MAX))
            vlans_parse(e.value, map.of[instance]);
    }
    // Instance 0 starts with every VLAN and loses each one another instance holds. For example,
    // with only "stp.vlans.1" = "10-20", instance 0 holds 1-9 and 21-4094.
    vlanmask_set_range(map.of[0], SYS_VLAN_MIN, SYS_VLAN_MAX);
    for (uint32_t i = 1; i < SYS_STP_MSTI_NUM; ++i)
        for (size_t word = 0; word < SYS_VLAN_NUM / 32; ++word)
            map.of[0].bits[word] &= ~map.of[i].bits[word];
    return SYS_ERR_OK;
}
// Writes instances 1 to 15 of the map (instance 0 is what they leave).
void write_map(StoreWrite &w, const VlanMap &map)
{
    // Instance 0 is never stored; read_map derives it, so a VLAN moved there simply disappears
    // from the stored keys.
    for (uint32_t i = 1; i < SYS_STP_MSTI_NUM; ++i) {
        std::string text = vlans_text(map.of[i]);
        if (text.empty())
            w.del(STORE_CONFIG, vlans_key(i));
        else
            w.put(STORE_CONFIG, vlans_key(i), text);
    }
}
// Moves the VLANs of `mask` (1 to 4094) into `instance`.
void move_vlans(VlanMap &map, uint32_t instance, const sys_vlanmask_t &mask)
{
    // Each VLAN of `mask` is first cleared from every instance, including the target, and then set
    // in the target, so afterwards it sits in that one instance only. Bits of `mask` outside 1 to
    // 4094 are not visited. For example, moving VLAN 15 from instance 1 to 3 clears it in 1 and
    // sets it in 3.
    for (uint32_t vid = SYS_VLAN_MIN; vid <= SYS_VLAN_MAX; ++vid) {
        if (!vlanmask_test(mask, vid))
            continue;
        for (sys_vlanmask_t &m : map.of)
            m.bits[vid / 32] &= ~(1u << (vid % 32));
        vlanmask_set(map.of[instance], vid);
    }
}

// ---- Derived status -------------------------------------------------------------

struct Neighbor {
    // Any 16-bit value is accepted here; sim_stp_neighbor_set also requires a valid bridge
    // priority.
    uint32_t priority;
    uint8_t mac[6];
};

// "02:53:57:00:00:01" (either case), without the conversion's failure check.
bool parse_mac(std::string_view text, uint8_t (&mac)[6])
{
    // Parsed into a local array so `mac` is left unchanged when any pair fails.
    uint8_t out[6];
    // Exactly six two-digit hex pairs separated by five colons: 6*2 + 5 = 17 characters.
    if (text.size() != 17)
        return false;
    for (size_t i = 0; i < 6; ++i) {
        uint64_t byte;
        // Only the first five pairs need a colon after them; parse_hex bounds each pair to 0xff.
        if ((i < 5 && text[i * 3 + 2] != ':') || !sim::parse_hex(text.substr(i * 3, 2), 0xff, byte))
            return false;
        out[i] = uint8_t(byte);
    }
    memcpy(mac, out, 6);
    return true;
}

bool parse_neighbor(std::string_view text, Neighbor &n)
{
    // Two space-separated fields: the priority, then the MAC.
    std::string_view f[2];
    return sim::split_fields(text, ' ', f, 2) && sim::parse_number(f[0], n.priority, 0, 0xffff) &&
           parse_mac(f[1], n.mac);
}

// The hardware model of a port: its BPDU counters and the bridge behind it.
struct PortState {
    Record<C_COUNT> counts{};
    bool has_neighbor = false;
    Neighbor neighbor{};
    // Kept verbatim so port_state_text writes the neighbor back exactly as given.
    std::string neighbor_text; // as switchsim gave it
};
PortState parse_port_state(std::string_view text)
{
    PortState st;
    std::string_view f[C_COUNT + 1];
    // On a split into seven fields, the seventh holds the neighbor text after the sixth count.
    // `counts` then ends at the separator just before it; without the split it is the whole text.
    const bool tail = sim::split_fields(text, ' ', f, C_COUNT + 1);
    std::string_view counts = text.substr(0, tail ? size_t(f[C_COUNT].data() - text.data() - 1) : text.size());
    // Counts that do not parse discard the whole state, neighbor included.
    if (!sim::parse_numbers(counts, ' ', st.counts.v, C_COUNT))
        return {};
    // A neighbor that does not parse is dropped while the counts are kept, so the next rewrite of
    // this port's state loses it.
    if (tail && parse_neighbor(f[C_COUNT], st.neighbor)) {
        st.has_neighbor = true;
        st.neighbor_text = std::string(f[C_COUNT]);
    }
    return st;
}
// Six counts, then the neighbor text when there is one: the form parse_port_state reads.
std::string port_state_text(const PortState &st)
{
    std::string text = sim::numbers_text(st.counts.v, C_COUNT, ' ');
    if (st.has_neighbor)
        text += ' ' + st.neighbor_text;
    return text;
}
// The port's model: SYS_ERR_OK (absent: no counts, no neighbor) or the
// store's failure.
int32_t read_port_state(uint32_t port, PortState &st)
{
    std::string text;
    int32_t rc = store_lookup(STORE_STATE, port_state_key(port), text);
    // On a store failure `st` is reset as well, so callers never see stale values.
    st = rc == SYS_ERR_OK ? parse_port_state(text) : PortState{};
    return rc == SYS_ERR_ENTRY_NOT_FOUND ? SYS_ERR_OK : rc;
}

// Lower is better: priority, then MAC.
int compare_id(const sys_stp_bridge_id_t &a, const sys_stp_bridge_id_t &b)
{
    // Equal priorities fall back to memcmp, which orders MACs byte by byte from the first byte,
    // i.e. as 48-bit numbers.
    if (a.priority != b.priority)
        return a.priority < b.priority ? -1 : 1;
    return memcmp(a.mac, b.mac, 6);
}

// What the unit derives for one instance.
struct Tree {
    Record<B_COUNT> bridge;
    // Filled from sim_lag_grouped_ports once per tree, then used by every active() check on it.
    sys_logic_portmask_t grouped{};
    uint32_t instance = 0;
    sys_stp_bridge_id_t own{};
    sys_stp_bridge_id_t root{};
    // 0 means the unit is the root; otherwise the logical port is rootPort - 1.
    uint32_t rootPort = 0; // logical port + 1
    // The root port's own path cost; 0 while the unit is the root.
    uint32_t rootCost = 0;
    // Set only for ports that are active and have a parsed neighbor in the hardware model.
    bool neighbor[sim::kLogicalPorts] = {};
    // The neighbor's identifier in this instance, built the same way as own_id's.
    sys_stp_bridge_id_t neighborId[sim::kLogicalPorts] = {};
};

// The instance number is added to the priority: 32768 in instance 2 gives 32770. The MAC is the
// unit's base MAC for every instance.
sys_stp_bridge_id_t own_id(uint32_t priority, uint32_t instance)
{
    // Zeroed first, so the MAC stays zero if kBaseMac does not parse.
    sys_stp_bridge_id_t id{};
    id.priority = priority + instance;
    parse_mac(sim::kBaseMac, id.mac);
    return id;
}

// The port takes part in the spanning tree (while it is on), from the
// grouped ports (sim_lag_grouped_ports): a group with members, a physical
// port outside every group.
bool takes_part(const sys_logic_portmask_t &grouped, uint32_t port)
{
    // A group counts only when it is in `grouped` (it has members). A physical port counts only
    // when it is not in `grouped` (it is no group's member). Every other logical port never takes
    // part.
    if (sim::port_is_lag(port))
        return portmask_test(grouped, port);
    return sim::port_is_physical(port) && !portmask_test(grouped, port);
}

// The port takes part and has its link (speed and duplex filled).
bool active(const Record<B_COUNT> &bridge, const sys_logic_portmask_t &grouped, uint32_t port, uint32_t &speed,
            bool &full)
{
    // Cleared before the short-circuit, because sim_port_live_link is not reached when the bridge
    // is off or the port does not take part. Callers rely on speed 0 in that case.
    speed = 0;
    full = false;
    return bridge.v[B_ENABLE] && takes_part(grouped, port) && sim_port_live_link(port, speed, full);
}

uint32_t auto_cost(uint32_t method, uint32_t speed)
{
    // A port without a known speed is costed as if it ran at 1000.
    if (speed == 0)
        speed = 1000;
    if (method == SYS_STP_PATHCOST_SHORT)
        return speed >= 10000 ? 2 : speed >= 1000 ? 4 : speed >= 100 ? 19 : 100;
    // The long method divides: 1000 gives 20000, 100 gives 200000.
    return 20000000 / speed;
}

// The configured cost and priority of a port in an instance.
int32_t port_conf(uint32_t instance, uint32_t port, uint32_t &cost, uint32_t &priority)
{
    // Instance 0 uses the common "stp.port.<p>" record; other instances use
    // "stp.mst.<i>.port.<p>". Both paths fill cost and priority with defaults even when the store
    // fails.
    if (instance == 0) {
        Record<P_COUNT> p;
        int32_t rc = read_port(port, p);
        cost = p.v[P_COST];
        priority = p.v[P_PRIORITY];
        return rc;
    }
    Record<M_COUNT> m;
    int32_t rc = read_record(STORE_CONFIG, mst_port_key(instance, port), kMstPortDefaults, m);
    cost = m.v[M_COST];
    priority = m.v[M_PRIORITY];
    return rc;
}

uint32_t oper_cost(const Tree &t, uint32_t configured, uint32_t speed)
{
    // A configured cost of 0 means automatic, from the method and the link speed.
    return configured ? configured : auto_cost(t.bridge.v[B_METHOD], speed);
}

int32_t instance_priority(uint32_t instance, const Record<B_COUNT> &bridge, uint32_t &priority)
{
    if (instance == 0) {
        priority = bridge.v[B_PRIORITY];
        return SYS_ERR_OK;
    }
    // Instances 1 and up keep their own priority, 32768 when absent.
    return sim::stored_number(STORE_CONFIG, mst_priority_key(instance), kDefaultPriority, priority, 0,
                              SYS_STP_BRIDGE_PRIORITY_MAX);
}

// The root of `instance`, from the neighbors behind the active ports.
int32_t build_tree(uint32_t instance, Tree &t)
{
    t.instance = instance;
    if (int32_t rc = read_bridge(t.bridge))
        return rc;
    // Read once here so every port in this tree is judged against the same group membership.
    sim_lag_grouped_ports(t.grouped);
    uint32_t priority;
    if (int32_t rc = instance_priority(instance, t.bridge, priority))
        return rc;
    t.own = own_id(priority, instance);
    t.root = t.own;
    std::vector<StoreEntry> entries;
    // All port states in key order (text order, so "sim.stp.port.10" comes before
    // "sim.stp.port.2"). The order does not change the result: the port identifier is unique, so
    // no two candidates tie completely.
    if (int32_t rc = store_list(STORE_STATE, kPortStatePrefix, entries))
        return rc;
    bool found = false;
    sys_stp_bridge_id_t best{};
    uint32_t best_cost = 0, best_port_id = 0;
    for (const StoreEntry &e : entries) {
        uint32_t port;
        const PortState st = parse_port_state(e.value);
        const Neighbor &n = st.neighbor;
        // Entries whose suffix is not a logical port, or that have no parsed neighbor, are
        // skipped.
        if (!sim::parse_number(std::string_view(e.key).substr(sizeof kPortStatePrefix - 1), port, 0,
                               sim::kLogicalPorts - 1) ||
            !st.has_neighbor)
            continue;
        uint32_t speed;
        bool full;
        // Only active ports count, so a neighbor behind a down link, or while the spanning tree is
        // off, is ignored.
        if (!active(t.bridge, t.grouped, port, speed, full))
            continue;
        t.neighbor[port] = true;
        sys_stp_bridge_id_t &id = t.neighborId[port];
        // Only the top four bits of the neighbor's priority are kept, and the instance is added as
        // in own_id. A neighbor at 4096 in instance 3 becomes 4099; one at 32769 becomes 32768
        // plus the instance.
        id.priority = (n.priority & 0xf000) + instance;
        memcpy(id.mac, n.mac, 6);
        uint32_t conf_cost, conf_priority;
        // A store failure while reading any port's settings fails the whole tree.
        if (int32_t rc = port_conf(instance, port, conf_cost, conf_priority))
            return rc;
        const uint32_t cost = oper_cost(t, conf_cost, speed);
        // The port priority goes above the port number, so priority decides first. Priority 128 on
        // logical port 4 gives (128 << 16) | 5 = 8388613.
        const uint32_t port_id = conf_priority << 16 | (port + 1);
        // The first candidate always wins, through c = -1.
        const int c = found ? compare_id(id, best) : -1;
        // Best is decided by neighbor identifier, then this port's path cost, then the port
        // identifier.
        if (c < 0 || (c == 0 && (cost < best_cost || (cost == best_cost && port_id < best_port_id)))) {
            found = true;
            best = id;
            best_cost = cost;
            best_port_id = port_id;
        }
    }
    // Even the best neighbor must be lower than the unit's own identifier; otherwise the unit
    // stays root with cost 0 and no root port.
    if (found && compare_id(best, t.own) < 0) {
        t.root = best;
        t.rootCost = best_cost;
        // The low 16 bits of the port identifier are port + 1, the rootPort form.
        t.rootPort = best_port_id & 0xffff;
    }
    return SYS_ERR_OK;
}

// With the default 20: 20 at the root, 19 elsewhere.
uint32_t remaining_hops(const Tree &t) { return t.rootPort ? kMaxHops - 1 : kMaxHops; }

// A port's role, state and designated values in the tree.
void port_status(const Tree &t, uint32_t port, sys_stp_mst_port_info_t &info)
{
    // Zeroed first, so every field not set below is 0.
    memset(&info, 0, sizeof info);
    uint32_t speed;
    bool full;
    const bool up = active(t.bridge, t.grouped, port, speed, full);
    uint32_t conf_cost = 0, conf_priority = kDefaultPortPriority;
    // A store failure is not reported here: port_conf still fills cost and priority with defaults,
    // and the values preset above only cover a read that never runs.
    port_conf(t.instance, port, conf_cost, conf_priority);
    Record<P_COUNT> p;
    // read_port fills `p` with factory values before looking up the record, so `p` is usable
    // whatever the result.
    read_port(port, p);
    info.mode = t.bridge.v[B_VERSION];
    // 1 for a port with no neighbor in this tree, 0 for one facing a neighbor.
    info.internal = t.neighbor[port] ? 0 : 1;
    info.operPathCost = oper_cost(t, conf_cost, speed);
    info.rootId = t.root;
    info.rootPathCost = t.rootCost;
    info.remainingHops = remaining_hops(t);
    // Without a neighbor the port is an edge unless its edge setting is off; both on and auto
    // count.
    info.operEdge = !t.neighbor[port] && p.v[P_EDGE] != SYS_STP_PORT_OFF;
    // With auto, point-to-point follows full duplex; otherwise it is on only when set on.
    info.operP2p = p.v[P_P2P] == SYS_STP_PORT_AUTO ? full : p.v[P_P2P] == SYS_STP_PORT_ON;
    // The designated bridge is on the other side when the neighbor is this instance's root or
    // better than the unit. Then its priority and port number are reported as 128 and 1, since the
    // model holds no port of the neighbor.
    const bool other_side = t.neighbor[port] && (t.rootPort == port + 1 || compare_id(t.neighborId[port], t.own) < 0);
    if (other_side) {
        info.designatedId = t.neighborId[port];
        info.designatedPortPriority = kDefaultPortPriority;
        info.designatedPortNum = 1;
    } else {
        info.designatedId = t.own;
        info.designatedPortPriority = conf_priority;
        info.designatedPortNum = port + 1;
    }
    // The designated cost is the port's own operational cost in both cases.
    info.designatedCost = info.operPathCost;
    // The checks go in this order because a root port also satisfies other_side, and a port that
    // is not active must read as disabled whatever its neighbor.
    if (!up) {
        info.role = SYS_STP_ROLE_DISABLED;
        info.state = SYS_STP_STATE_DISABLED;
    } else if (t.rootPort == port + 1) {
        info.role = SYS_STP_ROLE_ROOT;
        info.state = SYS_STP_STATE_FORWARDING;
    } else if (other_side) {
        info.role = SYS_STP_ROLE_ALTERNATE;
        info.state = SYS_STP_STATE_DISCARDING;
    } else {
        info.role = SYS_STP_ROLE_DESIGNATED;
        info.state = SYS_STP_STATE_FORWARDING;
    }
}

} // namespace

// ---- The bridge ------------------------------------------------------------

int32_t sal_stp_info_get(sys_stp_info_t *info)
{
    if (int32_t rc = sim_enter(__func__, info))
        return rc;
    Tree t;
    // The bridge view is the common tree, instance 0.
    if (int32_t rc = build_tree(0, t))
        return rc;
    memset(info, 0, sizeof *info);
    const uint32_t *b = t.bridge.v;
    info->enable = b[B_ENABLE];
    info->forwardBpdu = b[B_FLOOD];
    info->pathcostMethod = b[B_METHOD];
    info->forceVersion = b[B_VERSION];
    info->priority = b[B_PRIORITY];
    info->maxHops = kMaxHops;
    info->forwardDelay = b[B_DELAY];
    info->maxAge = b[B_AGE];
    info->txHoldCount = b[B_HOLD];
    info->helloTime = b[B_HELLO];
    info->bridgeId = t.own;
    info->rootId = t.root;
    info->rootPathCost = t.rootCost;
    // The designated bridge is the root port's neighbor, or the unit itself when it is the root.
    info->designatedId = t.rootPort ? t.neighborId[t.rootPort - 1] : t.own;
    if (t.rootPort) {
        uint32_t cost, priority;
        // The root port's priority comes from the instance 0 record; a read failure leaves the
        // default 128.
        port_conf(0, t.rootPort - 1, cost, priority);
        info->rootPortPriority = priority;
        info->rootPortNum = t.rootPort;
    }
    info->remainingHops = remaining_hops(t);
    int64_t changed = 0;
    std::string text;
    // The seconds since switchsim last stored a topology change. A clock behind the stored time
    // gives 0; an absent or unparsable value leaves 0 from the memset.
    if (store_get(STORE_STATE, kTopologyKey, text) && sim::parse_decimal(text, 0, INT64_MAX, changed)) {
        const int64_t now = int64_t(time(nullptr));
        info->lastTopoChange = now > changed ? uint32_t(now - changed) : 0;
    }
    return SYS_ERR_OK;
}

int32_t sal_stp_enable_set(uint32_t enable) { return bridge_set(__func__, B_ENABLE, enable, enable <= 1); }
int32_t sal_stp_forwardBpdu_set(uint32_t flood) { return bridge_set(__func__, B_FLOOD, flood, flood <= 1); }
int32_t sal_stp_pathcostMethod_set(uint32_t method)
{
    // Every value from 0 up to SYS_STP_PATHCOST_SHORT is accepted.
    return bridge_set(__func__, B_METHOD, method, method <= SYS_STP_PATHCOST_SHORT);
}
int32_t sal_stp_pathcostMethod_get(uint32_t *method)
{
    if (int32_t rc = sim_enter(__func__, method))
        return rc;
    Record<B_COUNT> b;
    if (int32_t rc = read_bridge(b))
        return rc;
    *method = b.v[B_METHOD];
    return SYS_ERR_OK;
}
int32_t sal_stp_forceVersion_set(uint32_t version)
{
    const bool valid =
        version == SYS_STP_VERSION_STP || version == SYS_STP_VERSION_RSTP || version == SYS_STP_VERSION_MSTP;
    return bridge_set(__func__, B_VERSION, version, valid);
}
int32_t sal_stp_priority_set(uint32_t priority)
{
    return bridge_set(__func__, B_PRIORITY, priority, bridge_priority_valid(priority));
}
// The hold count must be 1 to 10.
int32_t sal_stp_txHoldCount_set(uint32_t count) { return bridge_set(__func__, B_HOLD, count, count >= 1 && count <= 10); }
int32_t sal_stp_forwardDelay_set(uint32_t seconds) { return timer_set(__func__, B_DELAY, seconds); }
int32_t sal_stp_maximumAge_set(uint32_t seconds) { return timer_set(__func__, B_AGE, seconds); }
int32_t sal_stp_helloTime_set(uint32_t seconds) { return timer_set(__func__, B_HELLO, seconds); }

// Finds an order in which the three timers can be set one at a time (0 delay, 1 max age, 2 hello),
// through the setters, so that each step passes timer_set's check against the values stored then.
int32_t sal_stp_timer_sequence_generate(uint32_t forwardDelay, uint32_t maxAge, uint32_t helloTime,
                                        uint32_t order[3])
{
    if (int32_t rc = sim_enter(__func__, order))
        return rc;
    // The identity order is written first, so `order` is defined even when the call fails.
    order[0] = 0;
    order[1] = 1;
    order[2] = 2;
    if (!timers_valid(forwardDelay, maxAge, helloTime))
        return SYS_ERR_INPUT;
    Record<B_COUNT> b;
    if (int32_t rc = read_bridge(b))
        return rc;
    // All six permutations, tried in this order; the first one whose every step keeps the rule is
    // returned. From 15/20/2 to 4/6/1: any order starting with delay fails at 2*3 = 6 < 20, while
    // {1, 0, 2} passes (age 6, then delay 4, then hello 1).
    static constexpr uint32_t kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    const uint32_t wanted[3] = {forwardDelay, maxAge, helloTime};
    for (const auto &o : kOrders) {
        // Every permutation starts again from the stored timers.
        uint32_t now[3] = {b.v[B_DELAY], b.v[B_AGE], b.v[B_HELLO]};
        bool ok = true;
        for (uint32_t step : o) {
            now[step] = wanted[step];
            // `ok` stays false after the first step that breaks the rule; the remaining steps
            // still run but cannot change the outcome.
            ok = ok && timers_valid(now[0], now[1], now[2]);
        }
        if (ok) {
            memcpy(order, o, sizeof o);
            return SYS_ERR_OK;
        }
    }
    return SYS_ERR_INPUT; // no order keeps the rule at every step
}

// ---- Ports -----------------------------------------------------------------

int32_t sal_stp_portInfo_get(uint32_t port, sys_stp_port_info_t *info)
{
    if (int32_t rc = port_enter(__func__, port, info))
        return rc;
    Record<B_COUNT> b;
    Record<P_COUNT> p;
    if (int32_t rc = read_bridge(b))
        return rc;
    if (int32_t rc = read_port(port, p))
        return rc;
    memset(info, 0, sizeof *info);
    sys_logic_portmask_t grouped;
    sim_lag_grouped_ports(grouped);
    uint32_t speed;
    bool full;
    // Called only for speed and full duplex; its result is not needed. Speed stays 0 when the
    // bridge is off or the port does not take part.
    active(b, grouped, port, speed, full);
    PortState st;
    if (int32_t rc = read_port_state(port, st))
        return rc;
    // A neighbor counts only while the port has a known speed, so one behind an inactive port does
    // not clear operEdge.
    const bool has_neighbor = speed && st.has_neighbor;
    // Enabled means taking part in the spanning tree, whatever the link.
    info->enable = b.v[B_ENABLE] && takes_part(grouped, port);
    info->pathCost = p.v[P_COST];
    // The same rule as oper_cost, applied without a Tree: 0 means automatic.
    info->operPathCost = p.v[P_COST] ? p.v[P_COST] : auto_cost(b.v[B_METHOD], speed);
    info->priority = p.v[P_PRIORITY];
    info->portNum = port + 1;
    info->adminEdge = p.v[P_EDGE];
    info->operEdge = !has_neighbor && p.v[P_EDGE] != SYS_STP_PORT_OFF;
    info->adminP2p = p.v[P_P2P];
    info->operP2p = p.v[P_P2P] == SYS_STP_PORT_AUTO ? full : p.v[P_P2P] == SYS_STP_PORT_ON;
    info->forwardBpdu = b.v[B_FLOOD];
    const Record<C_COUNT> &c = st.counts;
    info->configRx = c.v[C_CONFIG_RX];
    info->tcnRx = c.v[C_TCN_RX];
    info->configTx = c.v[C_CONFIG_TX];
    info->tcnTx = c.v[C_TCN_TX];
    info->mstpRx = c.v[C_MSTP_RX];
    info->mstpTx = c.v[C_MSTP_TX];
    return SYS_ERR_OK;
}

int32_t sal_stp_portPathCost_set(uint32_t port, uint32_t cost)
{
    // Cost 0 is allowed and selects the automatic cost.
    return port_set(__func__, port, P_COST, cost, cost <= SYS_STP_PATHCOST_MAX);
}
int32_t sal_stp_portPriority_set(uint32_t port, uint32_t priority)
{
    return port_set(__func__, port, P_PRIORITY, priority, port_priority_valid(priority));
}
int32_t sal_stp_portEdgePort_set(uint32_t port, uint32_t edge)
{
    // The edge and point-to-point settings accept every value up to SYS_STP_PORT_AUTO.
    return port_set(__func__, port, P_EDGE, edge, edge <= SYS_STP_PORT_AUTO);
}
int32_t sal_stp_portPointToPointMac_set(uint32_t port, uint32_t p2p)
{
    return port_set(__func__, port, P_P2P, p2p, p2p <= SYS_STP_PORT_AUTO);
}
int32_t sal_stp_portBpduFilter_set(uint32_t port, uint32_t enable)
{
    return port_set(__func__, port, P_FILTER, enable, enable <= 1);
}
int32_t sal_stp_portBpduGuard_set(uint32_t port, uint32_t enable)
{
    return port_set(__func__, port, P_GUARD, enable, enable <= 1);
}

namespace {
int32_t port_field_get(const char *function, uint32_t port, size_t field, uint32_t *value)
{
    // value is passed as the pointer to check, so a null one gives SYS_ERR_NULL_POINTER.
    if (int32_t rc = port_enter(function, port, value))
        return rc;
    Record<P_COUNT> p;
    if (int32_t rc = read_port(port, p))
        return rc;
    *value = p.v[field];
    return SYS_ERR_OK;
}
} // namespace

int32_t sal_stp_portBpduFilter_get(uint32_t port, uint32_t *enable)
{
    return port_field_get(__func__, port, P_FILTER, enable);
}
int32_t sal_stp_portBpduGuard_get(uint32_t port, uint32_t *enable)
{
    return port_field_get(__func__, port, P_GUARD, enable);
}

// Only 1 is accepted, and nothing is stored.
int32_t sal_stp_portMcheck_set(uint32_t port, uint32_t check)
{
    if (int32_t rc = port_enter(__func__, port))
        return rc;
    return check == 1 ? SYS_ERR_OK : SYS_ERR_INPUT;
}

// ---- MST region and instances ------------------------------------------------

int32_t sal_stp_mstConfigName_get(char *name)
{
    if (int32_t rc = sim_enter(__func__, name))
        return rc;
    std::string text;
    int32_t rc = store_lookup(STORE_CONFIG, kNameKey, text);
    if (rc != SYS_ERR_OK && rc != SYS_ERR_ENTRY_NOT_FOUND)
        return rc;
    // An absent name reads as the empty string.
    if (rc != SYS_ERR_OK)
        text.clear();
    // At most SYS_STP_MST_NAME_LEN bytes are copied and a terminator is added, so `name` must hold
    // SYS_STP_MST_NAME_LEN + 1 bytes.
    const size_t n = text.size() < SYS_STP_MST_NAME_LEN ? text.size() : SYS_STP_MST_NAME_LEN;
    memcpy(name, text.data(), n);
    name[n] = '\0';
    return SYS_ERR_OK;
}

int32_t sal_stp_mstConfigName_set(const char *name)
{
    if (int32_t rc = sim_enter(__func__, name))
        return rc;
    // strnlen reads at most one byte past the limit, enough to tell a name that is too long.
    if (strnlen(name, SYS_STP_MST_NAME_LEN + 1) > SYS_STP_MST_NAME_LEN)
        return SYS_ERR_STRING;
    return store_put(STORE_CONFIG, kNameKey, name);
}

int32_t sal_stp_mstConfigRevision_get(uint32_t *revision)
{
    if (int32_t rc = sim_enter(__func__, revision))
        return rc;
    // An absent revision reads as 0.
    return sim::stored_number(STORE_CONFIG, kRevisionKey, 0u, *revision, 0, kMaxRevision);
}

int32_t sal_stp_mstConfigRevision_set(uint32_t revision)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    if (revision > kMaxRevision)
        return SYS_ERR_INPUT;
    return store_put(STORE_CONFIG, kRevisionKey, std::to_string(revision));
}

int32_t sal_stp_mstInfo_get(uint32_t instance, sys_stp_mst_info_t *info)
{
    if (int32_t rc = instance_enter(__func__, instance, info))
        return rc;
    Tree t;
    if (int32_t rc = build_tree(instance, t))
        return rc;
    memset(info, 0, sizeof *info);
    info->bridgeId = t.own;
    info->rootId = t.root;
    // Instance 0 reports its root cost as the external cost, the others as the internal one.
    if (instance == 0)
        info->extRootPathCost = t.rootCost;
    else
        info->intRootPathCost = t.rootCost;
    info->rootPort = t.rootPort;
    info->remainingHops = remaining_hops(t);
    return SYS_ERR_OK;
}

int32_t sal_stp_mstPriority_get(uint32_t instance, uint32_t *priority)
{
    if (int32_t rc = instance_enter(__func__, instance, priority))
        return rc;
    Record<B_COUNT> b;
    if (int32_t rc = read_bridge(b))
        return rc;
    return instance_priority(instance, b, *priority);
}

int32_t sal_stp_mstPriority_set(uint32_t instance, uint32_t priority)
{
    if (int32_t rc = instance_enter(__func__, instance))
        return rc;
    if (!bridge_priority_valid(priority))
        return SYS_ERR_INPUT;
    // Instance 0's priority is the bridge record's priority field, the same one
    // sal_stp_priority_set writes.
    if (instance == 0)
        return write_field(STORE_CONFIG, kBridgeKey, kBridgeDefaults, B_PRIORITY, priority);
    return store_put(STORE_CONFIG, mst_priority_key(instance), std::to_string(priority));
}

int32_t sal_stp_mstVlanInstance_set(uint32_t vid, uint32_t instance)
{
    if (int32_t rc = instance_enter(__func__, instance))
        return rc;
    if (vid < SYS_VLAN_MIN || vid > SYS_VLAN_MAX)
        return SYS_ERR_VLAN_ID;
    // The map is read, changed and written in one transaction, so a change made concurrently by
    // another process is not overwritten with stale contents.
    StoreWrite w;
    VlanMap map;
    if (int32_t rc = read_map(&w, map))
        return rc;
    sys_vlanmask_t one;
    vlanmask_clear(one);
    vlanmask_set(one, vid);
    // Moving a VLAN to instance 0 removes it from its stored instance; read_map then gives it back
    // to instance 0.
    move_vlans(map, instance, one);
    write_map(w, map);
    // When read_map fails, the early return abandons the transaction as `w` goes away.
    return w.commit();
}

int32_t sal_stp_mstVlanmask_get(uint32_t instance, sys_vlanmask_t *mask)
{
    if (int32_t rc = instance_enter(__func__, instance, mask))
        return rc;
    VlanMap map;
    if (int32_t rc = read_map(nullptr, map))
        return rc;
    *mask = map.of[instance];
    return SYS_ERR_OK;
}

int32_t sal_stp_mstVlanmask_set(uint32_t instance, const sys_vlanmask_t *mask)
{
    if (int32_t rc = instance_enter(__func__, instance, mask))
        return rc;
    StoreWrite w;
    VlanMap map;
    if (int32_t rc = read_map(&w, map))
        return rc;
    // VLANs the instance holds now but `mask` leaves out: they go back to instance 0.
    sys_vlanmask_t leaving = map.of[instance];
    for (size_t word = 0; word < SYS_VLAN_NUM / 32; ++word)
        leaving.bits[word] &= ~mask->bits[word];
    // Instance 0 cannot give VLANs away, since there is no other instance for them to fall back
    // to; any VLAN left out of its mask fails the call.
    if (instance == 0) {
        for (uint32_t vid = SYS_VLAN_MIN; vid <= SYS_VLAN_MAX; ++vid)
            if (vlanmask_test(leaving, vid))
                return SYS_ERR_INPUT;
    }
    move_vlans(map, 0, leaving);
    // The VLANs of `mask` are then taken from whichever instance held them. For example, instance
    // 2 holding 10-20 and set to 15-30 returns 10-14 to instance 0 and gains 21-30.
    move_vlans(map, instance, *mask);
    write_map(w, map);
    return w.commit();
}

int32_t sal_stp_mstPortInfo_get(uint32_t instance, uint32_t port, sys_stp_mst_port_info_t *info)
{
    if (int32_t rc = instance_enter(__func__, instance, info))
        return rc;
    // The port is checked only after the instance and the pointer.
    if (!port_valid(port))
        return SYS_ERR_PORT_ID;
    Tree t;
    if (int32_t rc = build_tree(instance, t))
        return rc;
    port_status(t, port, *info);
    return SYS_ERR_OK;
}

namespace {
// A port's cost or priority in an instance.
int32_t mst_port_get(const char *function, uint32_t instance, uint32_t port, bool priority, uint32_t *value)
{
    if (int32_t rc = instance_enter(function, instance, value))
        return rc;
    if (!port_valid(port))
        return SYS_ERR_PORT_ID;
    uint32_t cost, prio;
    if (int32_t rc = port_conf(instance, port, cost, prio))
        return rc;
    *value = priority ? prio : cost;
    return SYS_ERR_OK;
}
int32_t mst_port_set(const char *function, uint32_t instance, uint32_t port, bool priority, uint32_t value)
{
    if (int32_t rc = instance_enter(function, instance))
        return rc;
    if (!port_valid(port))
        return SYS_ERR_PORT_ID;
    // A priority must fit the port priority step and maximum; a cost must not exceed
    // SYS_STP_PATHCOST_MAX, with 0 meaning automatic.
    if (priority ? !port_priority_valid(value) : value > SYS_STP_PATHCOST_MAX)
        return SYS_ERR_INPUT;
    // Instance 0 writes the common port record, the same fields the sal_stp_port*_set calls write.
    if (instance == 0)
        return write_field(STORE_CONFIG, port_key(port), kPortDefaults, priority ? P_PRIORITY : P_COST, value);
    return write_field(STORE_CONFIG, mst_port_key(instance, port), kMstPortDefaults, priority ? M_PRIORITY : M_COST,
                       value);
}
} // namespace

int32_t sal_stp_mstPortPriority_get(uint32_t instance, uint32_t port, uint32_t *priority)
{
    return mst_port_get(__func__, instance, port, true, priority);
}
int32_t sal_stp_mstPortPriority_set(uint32_t instance, uint32_t port, uint32_t priority)
{
    return mst_port_set(__func__, instance, port, true, priority);
}
int32_t sal_stp_mstPortPathCost_get(uint32_t instance, uint32_t port, uint32_t *cost)
{
    return mst_port_get(__func__, instance, port, false, cost);
}
int32_t sal_stp_mstPortPathCost_set(uint32_t instance, uint32_t port, uint32_t cost)
{
    return mst_port_set(__func__, instance, port, false, cost);
}

// ---- switchsim ------------------------------------------------------------------

int32_t sim_stp_neighbor_set(uint32_t port, const char *bridge)
{
    // switchsim's calls open the store directly instead of going through sim_enter.
    store_open();
    if (!port_valid(port) || !bridge)
        return SYS_ERR_INPUT;
    Neighbor n;
    // "none" removes the neighbor; anything else must be "<priority> <MAC>" with a valid bridge
    // priority.
    const bool none = strcmp(bridge, "none") == 0;
    if (!none && (!parse_neighbor(bridge, n) || !bridge_priority_valid(n.priority)))
        return SYS_ERR_INPUT;
    StoreWrite w;
    std::string text;
    // The counters are kept; an absent or unreadable state starts from zero counts.
    PortState st = w.get(STORE_STATE, port_state_key(port), text) == SYS_ERR_OK ? parse_port_state(text) : PortState{};
    st.has_neighbor = !none;
    // The text given is stored as is, so later reads parse it again; the MAC keeps its case.
    st.neighbor_text = none ? "" : bridge;
    w.put(STORE_STATE, port_state_key(port), port_state_text(st));
    // Every neighbor change, including "none", stores the current time as the last topology
    // change, in the same transaction.
    w.put(STORE_STATE, kTopologyKey, std::to_string((long long)time(nullptr)));
    return w.commit();
}

int32_t sim_stp_hello(uint32_t count)
{
    store_open();
    Tree t;
    // The roles of instance 0 decide which ports send and receive, in every mode.
    if (int32_t rc = build_tree(0, t))
        return rc;
    const bool mstp = t.bridge.v[B_VERSION] == SYS_STP_VERSION_MSTP;
    std::vector<std::pair<uint32_t, PortState>> changed;
    for (uint32_t port = 0; port < sim::kLogicalPorts; ++port) {
        uint32_t speed;
        bool full;
        Record<P_COUNT> p;
        // Ports that are not active, whose settings cannot be read, or that have the BPDU filter
        // on are left unchanged.
        if (!active(t.bridge, t.grouped, port, speed, full) || read_port(port, p) || p.v[P_FILTER])
            continue;
        PortState st;
        if (int32_t rc = read_port_state(port, st))
            return rc;
        sys_stp_mst_port_info_t status;
        port_status(t, port, status);
        // Designated ports send and ports facing a neighbor receive. A designated port with a
        // worse neighbor does both, while root and alternate ports only receive. The MSTP counters
        // are used when the version is MSTP, the configuration BPDU counters otherwise.
        if (status.role == SYS_STP_ROLE_DESIGNATED)
            st.counts.v[mstp ? C_MSTP_TX : C_CONFIG_TX] += count;
        if (t.neighbor[port])
            st.counts.v[mstp ? C_MSTP_RX : C_CONFIG_RX] += count;
        changed.emplace_back(port, st);
    }
    // The new counts are gathered first and written together afterwards, so every port's counters
    // change in one transaction.
    StoreWrite w;
    for (const auto &[port, st] : changed)
        w.put(STORE_STATE, port_state_key(port), port_state_text(st));
    // When no port qualified, an empty transaction is committed.
    return w.commit();
}
