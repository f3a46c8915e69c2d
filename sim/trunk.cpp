// Link aggregation and LACP on the simulated unit (platform/trunk.h).
//
// Running configuration:
//   lag.T.members          member ports of group T (0-7), logical port
//                          numbers "0,1,5" (absent: no member)
//   lag.T.lacp             "1" for an LACP group (absent: static)
//   lag.T.active           the members whose LACP mode is active, "0,1"
//   lag.hashAlgo           load-balancing algorithm, a row of text_trunk_algo
//                          (absent: 0; read back as stored)
//   lacp.enable            LACP on "1" / off "0" (absent: on)
//   lacp.systemPriority    0-65535 (absent: 32768)
//   lacp.port.P.priority   0-65535 (absent: 32768, the usual port priority)
//   lacp.port.P.timeout    "0" long, "1" short (absent: long)
//
// The group of a port is the one whose member list holds it; a port is in
// one group at most. A member is active while its link is up.
#include "platform/trunk.h"


#include <string>
#include <string_view>

#include "platform/masks.h"
#include "platform/sal.h"
#include "sim/codec.h"
#include "sim/port_model.h"
#include "sim/profile.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

constexpr char kHashKey[] = "lag.hashAlgo";
constexpr char kLacpEnableKey[] = "lacp.enable";
constexpr char kSystemPriorityKey[] = "lacp.systemPriority";
constexpr uint32_t kDefaultLacpEnable = 1;
// Default for both the system priority and each port priority.
constexpr uint32_t kDefaultPriority = 32768;
constexpr uint32_t kMaxPriority = 65535;
constexpr uint32_t kMaxTimeout = 1; // 0 long, 1 short

// All keys of a group share this prefix, for example "lag.2." for group 2. Deleting by prefix
// therefore removes the member list, LACP flag and active list together.
std::string group_prefix(uint32_t trunk) { return "lag." + std::to_string(trunk) + "."; }
std::string lag_key(uint32_t trunk) { return group_prefix(trunk) + "members"; }
std::string lacp_key(uint32_t trunk) { return group_prefix(trunk) + "lacp"; }
std::string active_key(uint32_t trunk) { return group_prefix(trunk) + "active"; }
// Port 4 and "priority", for example, give "lacp.port.4.priority".
std::string port_key(uint32_t port, const char *field)
{
    return "lacp.port." + std::to_string(port) + "." + field;
}

// A stored member list; absent or unreadable: the empty set.
void stored_ports(const std::string &key, sys_logic_portmask_t &mask)
{
    // Only the first sim::kPhysicalPorts ports are read from the stored list.
    sim::stored_ports(STORE_CONFIG, key, sim::kPhysicalPorts, mask);
}

bool mask_is_empty(const sys_logic_portmask_t &mask)
{
    for (uint32_t word : mask.bits)
        if (word)
            return false;
    return true;
}

// Physical ports only.
bool mask_is_physical(const sys_logic_portmask_t &mask)
{
    // Any bit at or above sim::kPhysicalPorts, the group ports among them, makes the mask fail.
    for (uint32_t p = sim::kPhysicalPorts; p < SYS_PORTMASK_WORDS * 32; ++p)
        if (portmask_test(mask, p))
            return false;
    return true;
}

bool is_lacp(uint32_t trunk)
{
    std::string text;
    // Only the exact text "1" marks an LACP group.
    return store_get(STORE_CONFIG, lacp_key(trunk), text) && text == "1";
}

// The group that port is a member of (a group's own port: that group), or
// kLagCount.
uint32_t group_of(uint32_t port)
{
    // A group's logical port maps to its own index even when the group has no members. Other
    // non-physical ports give kLagCount. A physical port is looked up in groups 0 upward, and the
    // first list holding it wins.
    if (sim::port_is_lag(port))
        return port - sim::kFirstLag;
    if (!sim::port_is_physical(port))
        return sim::kLagCount;
    for (uint32_t t = 0; t < sim::kLagCount; ++t) {
        sys_logic_portmask_t members;
        stored_ports(lag_key(t), members);
        if (portmask_test(members, port))
            return t;
    }
    return sim::kLagCount;
}

int32_t members_of(uint32_t trunk, sys_logic_portmask_t *mask)
{
    if (!mask)
        return SYS_ERR_NULL_POINTER;
    // The mask is cleared before the range check, so an out-of-range group leaves the caller an
    // empty mask.
    portmask_clear(*mask);
    if (trunk >= sim::kLagCount)
        return SYS_ERR_OUT_OF_RANGE;
    stored_ports(lag_key(trunk), *mask);
    return SYS_ERR_OK;
}

// Makes `members` group `trunk` of the given kind, in one transaction: no
// port may belong to another group.
int32_t write_group(uint32_t trunk, const sys_logic_portmask_t &members, bool lacp)
{
    StoreWrite w;
    // Other groups are read through w, the object that later commits the change.
    for (uint32_t t = 0; t < sim::kLagCount; ++t) {
        sys_logic_portmask_t other;
        // The group's own stored ports are skipped, so a group can be rewritten with ports it
        // already has.
        if (t == trunk)
            continue;
        sim::stored_ports(w, STORE_CONFIG, lag_key(t), sim::kPhysicalPorts, other);
        for (uint32_t p = 0; p < sim::kPhysicalPorts; ++p)
            if (portmask_test(other, p) && portmask_test(members, p))
                return SYS_ERR_ENTRY_EXIST;
    }
    // Every key of the group goes first, so an old LACP flag and active list never outlive a
    // rewrite. For example, rewriting an LACP group as static drops both. An empty member set
    // leaves the group deleted.
    w.del_prefix(STORE_CONFIG, group_prefix(trunk));
    if (!mask_is_empty(members)) {
        w.put(STORE_CONFIG, lag_key(trunk), sim_ports_text(members));
        if (lacp)
            w.put(STORE_CONFIG, lacp_key(trunk), "1");
    }
    return w.commit();
}

int32_t set_members(uint32_t trunk, const sys_logic_portmask_t *members, bool lacp)
{
    if (!members)
        return SYS_ERR_NULL_POINTER;
    if (trunk >= sim::kLagCount)
        return SYS_ERR_OUT_OF_RANGE;
    // An empty mask is refused here; deleting a group goes through sal_trunk_group_del.
    if (mask_is_empty(*members) || !mask_is_physical(*members))
        return SYS_ERR_INPUT;
    return write_group(trunk, *members, lacp);
}

// A stored number up to `max`; absent or unreadable: `def`.
int32_t read_uint(const std::string &key, uint32_t def, uint32_t max, uint32_t *out)
{
    if (!out)
        return SYS_ERR_NULL_POINTER;
    return sim::stored_number(STORE_CONFIG, key, def, *out, 0, max);
}

int32_t write_uint(const std::string &key, uint32_t value, uint32_t max)
{
    // Values above max are refused and nothing is written.
    if (value > max)
        return SYS_ERR_INPUT;
    return store_put(STORE_CONFIG, key, std::to_string(value));
}

// LACP's values of a port: physical ports only.
int32_t port_get(const char *function, uint32_t port, const char *field, uint32_t def, uint32_t max, uint32_t *out)
{
    if (int32_t rc = sim_enter(function))
        return rc;
    // function is the public caller's name, passed on to sim_enter. Non-physical ports give
    // SYS_ERR_PORT_ID.
    return sim::port_is_physical(port) ? read_uint(port_key(port, field), def, max, out) : SYS_ERR_PORT_ID;
}

int32_t port_set(const char *function, uint32_t port, const char *field, uint32_t value, uint32_t max)
{
    if (int32_t rc = sim_enter(function))
        return rc;
    return sim::port_is_physical(port) ? write_uint(port_key(port, field), value, max) : SYS_ERR_PORT_ID;
}

} // namespace

// ---- Link aggregation -------------------------------------------------------

int32_t sal_trunk_member_get(uint32_t trunk, sys_logic_portmask_t *mask)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    return members_of(trunk, mask);
}

int32_t cfg_trunk_member_get(uint32_t trunk, sys_logic_portmask_t *mask)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    return members_of(trunk, mask);
}

int32_t sal_trunk_activeMember_get(uint32_t trunk, sys_logic_portmask_t *mask)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    if (int32_t rc = members_of(trunk, mask))
        return rc;
    // Members whose link is down are cleared from the copy; the stored list is untouched.
    for (uint32_t p = 0; p < sim::kPhysicalPorts; ++p)
        if (portmask_test(*mask, p) && !sim_port_link_up(p))
            portmask_unset(*mask, p);
    return SYS_ERR_OK;
}

int32_t sal_trunk_staticMember_set(uint32_t trunk, const sys_logic_portmask_t *members)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    return set_members(trunk, members, false);
}

int32_t sal_trunk_group_del(uint32_t trunk)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    if (trunk >= sim::kLagCount)
        return SYS_ERR_OUT_OF_RANGE;
    // Removes the member list, the LACP flag and the active list together.
    return store_del_prefix(STORE_CONFIG, group_prefix(trunk));
}

int32_t sal_trunk_hashAlgo_get(uint32_t *algo)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    // As stored: a value written by other means than the setter is not
    // checked, as the switch's own configuration would not be.
    return read_uint(kHashKey, 0, UINT32_MAX, algo);
}

int32_t sal_trunk_hashAlgo_set(uint32_t algo)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    // The highest accepted value is the last non-empty row; text_trunk_algo has three rows, so 0
    // to 2.
    return write_uint(kHashKey, algo, sim_text_rows(text_trunk_algo) - 1);
}

uint32_t sys_trunk_portRole_ret(uint32_t port)
{
    // Its result is ignored; the lookups below run either way.
    store_open();
    if (sim::port_is_lag(port)) {
        const uint32_t trunk = port - sim::kFirstLag;
        sys_logic_portmask_t members;
        stored_ports(lag_key(trunk), members);
        if (mask_is_empty(members))
            return SYS_TRUNK_ROLE_EMPTY;
        // A group port reports EMPTY without members, otherwise LACP or STATIC depending on its
        // flag. A physical port in any group reports MEMBER, and anything else reports NONE.
        return is_lacp(trunk) ? SYS_TRUNK_ROLE_LACP : SYS_TRUNK_ROLE_STATIC;
    }
    return sim::port_is_physical(port) && group_of(port) < sim::kLagCount ? SYS_TRUNK_ROLE_MEMBER
                                                                           : SYS_TRUNK_ROLE_NONE;
}

uint32_t sys_trunk_portTrunkInfo_ret(uint32_t port, uint32_t info)
{
    store_open();
    uint32_t group = group_of(port);
    if (info == SYS_TRUNK_INFO_ID)
        return group;
    // With SYS_TRUNK_INFO_ID the result is the group index, or kLagCount for no group. Any other
    // info gives the group's logical port, or the port itself when it is in no group. For example,
    // a member of group 2 gives sim::kFirstLag + 2.
    return group < sim::kLagCount ? sim::kFirstLag + group : port;
}

// ---- LACP -------------------------------------------------------------------

int32_t sal_lacp_enable_get(uint32_t *enable)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    return read_uint(kLacpEnableKey, kDefaultLacpEnable, 1, enable);
}

int32_t sal_lacp_enable_set(uint32_t enable)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    return write_uint(kLacpEnableKey, enable, 1);
}

int32_t sal_lacp_systemPriority_get(uint32_t *priority)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    return read_uint(kSystemPriorityKey, kDefaultPriority, kMaxPriority, priority);
}

int32_t sal_lacp_systemPriority_set(uint32_t priority)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    return write_uint(kSystemPriorityKey, priority, kMaxPriority);
}

int32_t sal_lacp_portPriority_get(uint32_t port, uint32_t *priority)
{
    return port_get(__func__, port, "priority", kDefaultPriority, kMaxPriority, priority);
}

int32_t sal_lacp_portPriority_set(uint32_t port, uint32_t priority)
{
    return port_set(__func__, port, "priority", priority, kMaxPriority);
}

int32_t sal_lacp_portTimeout_get(uint32_t port, uint32_t *timeout)
{
    return port_get(__func__, port, "timeout", 0, kMaxTimeout, timeout);
}

int32_t sal_lacp_portTimeout_set(uint32_t port, uint32_t timeout)
{
    return port_set(__func__, port, "timeout", timeout, kMaxTimeout);
}

int32_t sal_lacp_member_set(uint32_t trunk, const sys_logic_portmask_t *members)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    return set_members(trunk, members, true);
}

int32_t sal_lacp_activeMode_set(uint32_t trunk, const sys_logic_portmask_t *members)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    if (!members)
        return SYS_ERR_NULL_POINTER;
    if (trunk >= sim::kLagCount)
        return SYS_ERR_OUT_OF_RANGE;
    // Active modes apply only to groups flagged as LACP.
    if (!is_lacp(trunk))
        return SYS_ERR_ENTRY_NOT_FOUND;
    sys_logic_portmask_t group;
    stored_ports(lag_key(trunk), group);
    // Every port in the request must be a member of the group.
    for (uint32_t p = 0; p < SYS_PORTMASK_WORDS * 32; ++p)
        if (portmask_test(*members, p) && !portmask_test(group, p))
            return SYS_ERR_INPUT; // only members of the group
    // Replaces the earlier active list; an empty mask is accepted and stored.
    return store_put(STORE_CONFIG, active_key(trunk), sim_ports_text(*members));
}

// ---- The simulator's own -------------------------------------------------------

void sim_lag_grouped_ports(sys_logic_portmask_t &mask)
{
    // Builds the set of all member ports of every group, plus the logical port of each group that
    // has members.
    store_open();
    portmask_clear(mask);
    std::vector<StoreEntry> entries;
    if (store_list(STORE_CONFIG, "lag.", entries) != SYS_ERR_OK)
        return;
    for (const StoreEntry &e : entries) {
        // "lag.T.members"
        std::string_view key = e.key;
        uint32_t trunk;
        sys_logic_portmask_t members;
        // Only keys exactly as long as "lag.0.members" pass, so the group index is the single
        // character at offset 4. Lists that fail to parse or are empty are skipped.
        if (key.size() != sizeof "lag.0.members" - 1 || !key.ends_with(".members") ||
            !sim::parse_number(key.substr(4, 1), trunk, 0, sim::kLagCount - 1) ||
            !sim_ports_parse(e.value, members, sim::kPhysicalPorts) || mask_is_empty(members))
            continue;
        portmask_or(mask, members);
        portmask_set(mask, sim::kFirstLag + trunk);
    }
}

// Reports the lowest-numbered member whose link is up; port is left unchanged when there is none.
bool sim_lag_up_member(uint32_t trunk, uint32_t &port)
{
    if (trunk >= sim::kLagCount)
        return false;
    sys_logic_portmask_t members;
    stored_ports(lag_key(trunk), members);
    for (uint32_t p = 0; p < sim::kPhysicalPorts; ++p)
        if (portmask_test(members, p) && sim_port_link_up(p)) {
            port = p;
            return true;
        }
    return false;
}

int32_t sim_lag_members_set(uint32_t trunk, const char *ports, bool lacp)
{
    if (int32_t rc = store_open())
        return rc;
    sys_logic_portmask_t members;
    // The list is given as text and limited to physical ports. If it parses to no ports,
    // write_group then only deletes the group's keys.
    if (trunk >= sim::kLagCount || !ports || !sim_ports_parse(ports, members, sim::kPhysicalPorts))
        return SYS_ERR_INPUT;
    return write_group(trunk, members, lacp);
}
