// Link aggregation, LACP and the IP source guard binding table of the
// simulated unit (platform/trunk.h).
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
//   isg.bind.I             IP source guard binding in entry I:
//                          "IP VID PORT KIND WITHMAC MAC MASK LEASE",
//                          e.g. "192.168.1.20 10 4 0 0 00:00:00:00:00:00 0.0.0.0 0"
//
// The group of a port is the one whose member list holds it; a port is in
// one group at most. A member is active while its link is up.
#include "platform/trunk.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/masks.h"
#include "platform/sal.h"
#include "sim/port_model.h"
#include "sim/profile.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

constexpr char kHashKey[] = "lag.hashAlgo";
constexpr char kLacpEnableKey[] = "lacp.enable";
constexpr char kSystemPriorityKey[] = "lacp.systemPriority";
constexpr char kBindPrefix[] = "isg.bind.";
constexpr uint32_t kDefaultLacpEnable = 1;
constexpr uint32_t kDefaultPriority = 32768;
constexpr uint32_t kMaxPriority = 65535;
constexpr uint32_t kMaxTimeout = 1; // 0 long, 1 short
constexpr uint32_t kMaxBindKind = SYS_ISG_KIND_HIDDEN;

int32_t enter(const char *function)
{
    store_open();
    return sim_fail_check(function);
}

std::string group_prefix(uint32_t trunk) { return "lag." + std::to_string(trunk) + "."; }
std::string lag_key(uint32_t trunk) { return group_prefix(trunk) + "members"; }
std::string lacp_key(uint32_t trunk) { return group_prefix(trunk) + "lacp"; }
std::string active_key(uint32_t trunk) { return group_prefix(trunk) + "active"; }
std::string port_key(uint32_t port, const char *field)
{
    return "lacp.port." + std::to_string(port) + "." + field;
}
std::string bind_key(uint32_t index) { return kBindPrefix + std::to_string(index); }

// A stored port list; absent or unreadable: the empty set.
void stored_ports(const std::string &key, sys_logic_portmask_t &mask)
{
    std::string text;
    if (!store_get(STORE_CONFIG, key, text) || !sim_ports_parse(text, mask, sim::kPhysicalPorts))
        portmask_clear(mask);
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
    for (uint32_t p = sim::kPhysicalPorts; p < SYS_PORTMASK_WORDS * 32; ++p)
        if (portmask_test(mask, p))
            return false;
    return true;
}

bool is_lacp(uint32_t trunk)
{
    std::string text;
    return store_get(STORE_CONFIG, lacp_key(trunk), text) && text == "1";
}

// The group that port is a member of (a group's own port: that group), or
// kLagCount.
uint32_t group_of(uint32_t port)
{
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
    for (uint32_t t = 0; t < sim::kLagCount; ++t) {
        std::string text;
        sys_logic_portmask_t other;
        if (t == trunk || w.get(STORE_CONFIG, lag_key(t), text) != SYS_ERR_OK ||
            !sim_ports_parse(text, other, sim::kPhysicalPorts))
            continue;
        for (uint32_t p = 0; p < sim::kPhysicalPorts; ++p)
            if (portmask_test(other, p) && portmask_test(members, p))
                return SYS_ERR_ENTRY_EXIST;
    }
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
    if (mask_is_empty(*members) || !mask_is_physical(*members))
        return SYS_ERR_INPUT;
    return write_group(trunk, *members, lacp);
}

// A stored number up to `max`; absent or unreadable: `def`.
int32_t read_uint(const std::string &key, uint32_t def, uint32_t max, uint32_t *out)
{
    if (!out)
        return SYS_ERR_NULL_POINTER;
    std::string text;
    int32_t rc = store_lookup(STORE_CONFIG, key, text);
    if (rc != SYS_ERR_OK && rc != SYS_ERR_ENTRY_NOT_FOUND)
        return rc;
    *out = def;
    if (rc == SYS_ERR_OK && !text.empty() && text.size() <= 10 &&
        text.find_first_not_of("0123456789") == std::string::npos) {
        unsigned long long v = strtoull(text.c_str(), nullptr, 10);
        if (v <= max)
            *out = uint32_t(v);
    }
    return SYS_ERR_OK;
}

int32_t write_uint(const std::string &key, uint32_t value, uint32_t max)
{
    if (value > max)
        return SYS_ERR_INPUT;
    return store_put(STORE_CONFIG, key, std::to_string(value));
}

// ---- IP source guard bindings ----------------------------------------------

std::string ip_text(uint32_t ip)
{
    char buf[INET_ADDRSTRLEN] = {};
    in_addr addr{htonl(ip)};
    return inet_ntop(AF_INET, &addr, buf, sizeof buf) ? buf : "0.0.0.0";
}

bool ip_parse(const char *text, uint32_t &ip)
{
    in_addr addr{};
    if (inet_pton(AF_INET, text, &addr) != 1)
        return false;
    ip = ntohl(addr.s_addr);
    return true;
}

std::string bind_text(const sys_isg_bind_entry_t &e)
{
    char mac[18] = {};
    snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", e.mac[0], e.mac[1], e.mac[2], e.mac[3], e.mac[4],
             e.mac[5]);
    return ip_text(e.ip) + " " + std::to_string(e.vid) + " " + std::to_string(e.port) + " " +
           std::to_string(e.kind) + " " + std::to_string(e.with_mac) + " " + mac + " " + ip_text(e.mask) + " " +
           std::to_string(e.lease);
}

// A stored entry; false (entry all zero) when it does not read back.
bool bind_parse(const std::string &text, sys_isg_bind_entry_t &e)
{
    memset(&e, 0, sizeof e);
    char ip[16] = {}, mask[16] = {};
    unsigned vid = 0, port = 0, kind = 0, with_mac = 0;
    unsigned mac[6] = {};
    int lease = 0;
    if (sscanf(text.c_str(), "%15s %u %u %u %u %2x:%2x:%2x:%2x:%2x:%2x %15s %d", ip, &vid, &port, &kind, &with_mac,
               &mac[0], &mac[1], &mac[2], &mac[3], &mac[4], &mac[5], mask, &lease) != 13 ||
        !ip_parse(ip, e.ip) || !ip_parse(mask, e.mask)) {
        memset(&e, 0, sizeof e);
        return false;
    }
    for (int i = 0; i < 6; ++i)
        e.mac[i] = uint8_t(mac[i]);
    e.vid = vid;
    e.port = port;
    e.kind = kind;
    e.with_mac = with_mac ? 1 : 0;
    e.lease = lease;
    e.used = 1;
    return true;
}

// The index of a stored key "isg.bind.I"; false for anything else.
bool bind_index(const std::string &key, uint32_t &index)
{
    std::string_view rest = std::string_view(key).substr(strlen(kBindPrefix));
    if (rest.empty() || rest.size() > 5 || rest.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    index = uint32_t(std::stoul(std::string(rest)));
    return index < sys_isg_bindingMaxEntryNum_ret();
}

// The entry of `ip` and `vid` in the stored list, or the table size.
uint32_t bind_find(const std::vector<StoreEntry> &entries, uint32_t ip, uint32_t vid)
{
    for (const StoreEntry &s : entries) {
        uint32_t index = 0;
        sys_isg_bind_entry_t e;
        if (bind_index(s.key, index) && bind_parse(s.value, e) && e.ip == ip && e.vid == vid)
            return index;
    }
    return sys_isg_bindingMaxEntryNum_ret();
}

} // namespace

// ---- Port lists as the store keeps them -------------------------------------

bool sim_ports_parse(std::string_view text, sys_logic_portmask_t &mask, uint32_t limit)
{
    portmask_clear(mask);
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        if (item.empty() || item.size() > 3 || item.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        uint32_t port = uint32_t(std::stoul(std::string(item)));
        if (port >= limit)
            return false;
        portmask_set(mask, port);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
        if (text.empty())
            return false;
    }
    return true;
}

std::string sim_ports_text(const sys_logic_portmask_t &mask)
{
    std::string text;
    for (uint32_t p = 0; p < sim::kLogicalPorts; ++p)
        if (portmask_test(mask, p))
            text += (text.empty() ? "" : ",") + std::to_string(p);
    return text;
}

// ---- Link aggregation -------------------------------------------------------

int32_t sal_trunk_member_get(uint32_t trunk, sys_logic_portmask_t *mask)
{
    if (int32_t rc = enter(__func__))
        return rc;
    return members_of(trunk, mask);
}

int32_t cfg_trunk_member_get(uint32_t trunk, sys_logic_portmask_t *mask)
{
    if (int32_t rc = enter(__func__))
        return rc;
    return members_of(trunk, mask);
}

int32_t sal_trunk_activeMember_get(uint32_t trunk, sys_logic_portmask_t *mask)
{
    if (int32_t rc = enter(__func__))
        return rc;
    if (int32_t rc = members_of(trunk, mask))
        return rc;
    for (uint32_t p = 0; p < sim::kPhysicalPorts; ++p)
        if (portmask_test(*mask, p) && !sim_port_link_up(p))
            portmask_unset(*mask, p);
    return SYS_ERR_OK;
}

int32_t sal_trunk_staticMember_set(uint32_t trunk, const sys_logic_portmask_t *members)
{
    if (int32_t rc = enter(__func__))
        return rc;
    return set_members(trunk, members, false);
}

int32_t sal_trunk_group_del(uint32_t trunk)
{
    if (int32_t rc = enter(__func__))
        return rc;
    if (trunk >= sim::kLagCount)
        return SYS_ERR_OUT_OF_RANGE;
    return store_del_prefix(STORE_CONFIG, group_prefix(trunk));
}

int32_t sal_trunk_hashAlgo_get(uint32_t *algo)
{
    if (int32_t rc = enter(__func__))
        return rc;
    // As stored: a value written by other means than the setter is not
    // checked, as the switch's own configuration would not be.
    return read_uint(kHashKey, 0, UINT32_MAX, algo);
}

int32_t sal_trunk_hashAlgo_set(uint32_t algo)
{
    if (int32_t rc = enter(__func__))
        return rc;
    return write_uint(kHashKey, algo, sim_text_rows(text_trunk_algo) - 1);
}

uint32_t sys_trunk_portRole_ret(uint32_t port)
{
    store_open();
    if (sim::port_is_lag(port)) {
        const uint32_t trunk = port - sim::kFirstLag;
        sys_logic_portmask_t members;
        stored_ports(lag_key(trunk), members);
        if (mask_is_empty(members))
            return SYS_TRUNK_ROLE_EMPTY;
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
    return group < sim::kLagCount ? sim::kFirstLag + group : port;
}

// ---- LACP -------------------------------------------------------------------

int32_t sal_lacp_enable_get(uint32_t *enable)
{
    if (int32_t rc = enter(__func__))
        return rc;
    return read_uint(kLacpEnableKey, kDefaultLacpEnable, 1, enable);
}

int32_t sal_lacp_enable_set(uint32_t enable)
{
    if (int32_t rc = enter(__func__))
        return rc;
    return write_uint(kLacpEnableKey, enable, 1);
}

int32_t sal_lacp_systemPriority_get(uint32_t *priority)
{
    if (int32_t rc = enter(__func__))
        return rc;
    return read_uint(kSystemPriorityKey, kDefaultPriority, kMaxPriority, priority);
}

int32_t sal_lacp_systemPriority_set(uint32_t priority)
{
    if (int32_t rc = enter(__func__))
        return rc;
    return write_uint(kSystemPriorityKey, priority, kMaxPriority);
}

int32_t sal_lacp_portPriority_get(uint32_t port, uint32_t *priority)
{
    if (int32_t rc = enter(__func__))
        return rc;
    if (!sim::port_is_physical(port))
        return SYS_ERR_PORT_ID;
    return read_uint(port_key(port, "priority"), kDefaultPriority, kMaxPriority, priority);
}

int32_t sal_lacp_portPriority_set(uint32_t port, uint32_t priority)
{
    if (int32_t rc = enter(__func__))
        return rc;
    if (!sim::port_is_physical(port))
        return SYS_ERR_PORT_ID;
    return write_uint(port_key(port, "priority"), priority, kMaxPriority);
}

int32_t sal_lacp_portTimeout_get(uint32_t port, uint32_t *timeout)
{
    if (int32_t rc = enter(__func__))
        return rc;
    if (!sim::port_is_physical(port))
        return SYS_ERR_PORT_ID;
    return read_uint(port_key(port, "timeout"), 0, kMaxTimeout, timeout);
}

int32_t sal_lacp_portTimeout_set(uint32_t port, uint32_t timeout)
{
    if (int32_t rc = enter(__func__))
        return rc;
    if (!sim::port_is_physical(port))
        return SYS_ERR_PORT_ID;
    return write_uint(port_key(port, "timeout"), timeout, kMaxTimeout);
}

int32_t sal_lacp_member_set(uint32_t trunk, const sys_logic_portmask_t *members)
{
    if (int32_t rc = enter(__func__))
        return rc;
    return set_members(trunk, members, true);
}

int32_t sal_lacp_activeMode_set(uint32_t trunk, const sys_logic_portmask_t *members)
{
    if (int32_t rc = enter(__func__))
        return rc;
    if (!members)
        return SYS_ERR_NULL_POINTER;
    if (trunk >= sim::kLagCount)
        return SYS_ERR_OUT_OF_RANGE;
    if (!is_lacp(trunk))
        return SYS_ERR_ENTRY_NOT_FOUND;
    sys_logic_portmask_t group;
    stored_ports(lag_key(trunk), group);
    for (uint32_t p = 0; p < SYS_PORTMASK_WORDS * 32; ++p)
        if (portmask_test(*members, p) && !portmask_test(group, p))
            return SYS_ERR_INPUT; // only members of the group
    return store_put(STORE_CONFIG, active_key(trunk), sim_ports_text(*members));
}

// ---- IP source guard bindings ---------------------------------------------------

int32_t sal_isg_bind_entry_get(uint32_t index, sys_isg_bind_entry_t *entry)
{
    if (int32_t rc = enter(__func__))
        return rc;
    if (!entry)
        return SYS_ERR_NULL_POINTER;
    memset(entry, 0, sizeof *entry);
    if (index >= sys_isg_bindingMaxEntryNum_ret())
        return SYS_ERR_OUT_OF_RANGE;
    std::string text;
    int32_t rc = store_lookup(STORE_CONFIG, bind_key(index), text);
    if (rc == SYS_ERR_ENTRY_NOT_FOUND)
        return SYS_ERR_OK;
    if (rc == SYS_ERR_OK)
        bind_parse(text, *entry);
    return rc;
}

int32_t sal_isg_bind_entry_set(const sys_isg_bind_entry_t *entry)
{
    if (int32_t rc = enter(__func__))
        return rc;
    if (!entry)
        return SYS_ERR_NULL_POINTER;
    if (entry->ip == 0 || entry->vid < SYS_VLAN_MIN || entry->vid > SYS_VLAN_MAX || entry->kind > kMaxBindKind ||
        entry->with_mac > 1)
        return SYS_ERR_INPUT;
    if (entry->port >= sim::kLogicalPorts)
        return SYS_ERR_PORT_ID;
    StoreWrite w;
    std::vector<StoreEntry> entries;
    if (int32_t rc = w.list(STORE_CONFIG, kBindPrefix, entries))
        return rc;
    const uint32_t size = sys_isg_bindingMaxEntryNum_ret();
    uint32_t index = bind_find(entries, entry->ip, entry->vid);
    if (index == size) {
        std::vector<bool> taken(size, false);
        for (const StoreEntry &s : entries) {
            uint32_t i = 0;
            if (bind_index(s.key, i))
                taken[i] = true;
        }
        for (index = 0; index < size && taken[index]; ++index) {
        }
        if (index == size)
            return SYS_ERR_TABLE_FULL;
    }
    w.put(STORE_CONFIG, bind_key(index), bind_text(*entry));
    return w.commit();
}

int32_t sal_isg_bind_entry_del(const sys_isg_bind_entry_t *entry)
{
    if (int32_t rc = enter(__func__))
        return rc;
    if (!entry)
        return SYS_ERR_NULL_POINTER;
    StoreWrite w;
    std::vector<StoreEntry> entries;
    if (int32_t rc = w.list(STORE_CONFIG, kBindPrefix, entries))
        return rc;
    uint32_t index = bind_find(entries, entry->ip, entry->vid);
    if (index == sys_isg_bindingMaxEntryNum_ret())
        return SYS_ERR_ENTRY_NOT_FOUND;
    w.del(STORE_CONFIG, bind_key(index));
    return w.commit();
}

// ---- The simulator's own -------------------------------------------------------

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
    if (trunk >= sim::kLagCount || !ports || !sim_ports_parse(ports, members, sim::kPhysicalPorts))
        return SYS_ERR_INPUT;
    return write_group(trunk, members, lacp);
}

int32_t sim_isg_bind_add(const char *ip, uint32_t vid, uint32_t port, uint32_t kind)
{
    if (int32_t rc = store_open())
        return rc;
    sys_isg_bind_entry_t entry = {};
    if (!ip || !ip_parse(ip, entry.ip))
        return SYS_ERR_INPUT;
    entry.vid = vid;
    entry.port = port;
    entry.kind = kind;
    entry.used = 1;
    return sal_isg_bind_entry_set(&entry);
}

int32_t sim_isg_bind_list(std::string &out)
{
    out.clear();
    if (int32_t rc = store_open())
        return rc;
    const uint32_t size = sys_isg_bindingMaxEntryNum_ret();
    for (uint32_t index = 0; index < size; ++index) {
        std::string text;
        sys_isg_bind_entry_t e;
        if (store_get(STORE_CONFIG, bind_key(index), text) && bind_parse(text, e))
            out += std::to_string(index) + " " + ip_text(e.ip) + " " + std::to_string(e.vid) + " " +
                   std::to_string(e.port) + " " + std::to_string(e.kind) + "\n";
    }
    return SYS_ERR_OK;
}
