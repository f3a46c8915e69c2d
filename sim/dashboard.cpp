// Loop protection blocks, the IP-conflict table (platform/dashboard.h), and
// the two status files other processes of the switch write: the PoE
// controller's and the hardware monitor's. Link aggregation is in
// sim/trunk.cpp.
//
// Hardware model (state):
//   sim.loop.blocked       ports loop protection has blocked, "3,7"
//   sim.icp.bind.I         binding entry I in use: "IP PORT KIND",
//                          e.g. "192.168.1.20 4 1"
//   sim.icp.conflict.IP    ports where IP is in conflict, "5,6"
//   sim.poe.P.enable       the PoE controller's own enable of port P (set by
//                          the controller tool; absent: the configured one)
//   sim.poe.P.state        the PoE state the controller reports for port P
//                          (absent: 0 off, 1 searching, 2 delivering)
//   sim.poe.P.draw         the power the device on port P draws while it is
//                          powered, in watts (absent: 4)
//   sim.hw.temperature     board temperature, degrees (absent: 42)
//   sim.hw.fan.N           state of fan N (1-2), text (absent: "normal")
#include "platform/dashboard.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <jansson.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/masks.h"
#include "platform/port.h"
#include "platform/sal.h"
#include "platform/settings.h"
#include "platform/unit_path.h"
#include "sim/profile.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

constexpr char kLoopKey[] = "sim.loop.blocked";
constexpr char kBindPrefix[] = "sim.icp.bind.";
constexpr char kConflictPrefix[] = "sim.icp.conflict.";
constexpr uint32_t kBindEntries = 128;
constexpr int32_t kDefaultDraw = 4;
constexpr int32_t kDefaultTemperature = 42;
constexpr uint32_t kFans = 2;
enum { POE_OFF = 0, POE_SEARCHING = 1, POE_DELIVERING = 2 };

int32_t enter(const char *function)
{
    store_open();
    return sim_fail_check(function);
}

// A stored port list; absent or unreadable: the empty set.
void stored_ports(StoreDb db, const std::string &key, sys_logic_portmask_t &mask)
{
    std::string text;
    if (!store_get(db, key, text) || !sim_ports_parse(text, mask, sim::kLogicalPorts))
        portmask_clear(mask);
}

bool stored_int(const std::string &key, long long lo, long long hi, int32_t &out)
{
    std::string text;
    if (!store_get(STORE_STATE, key, text) || text.empty())
        return false;
    char *end = nullptr;
    long long v = strtoll(text.c_str(), &end, 10);
    if (*end || v < lo || v > hi)
        return false;
    out = int32_t(v);
    return true;
}

std::string poe_key(uint32_t port, const char *what) { return "sim.poe." + std::to_string(port) + "." + what; }

// The PoE controller's view of one port: its state and the power it gives.
void poe_port(uint32_t port, uint32_t mode, int32_t &state, int32_t &power)
{
    int32_t enable = 0;
    if (!stored_int(poe_key(port, "enable"), 0, 1, enable)) {
        uint32_t configured = 0;
        enable = cfg_poe_port_enable_get(port, &configured) == SYS_ERR_OK && configured == 1;
    }
    uint32_t link = 0;
    bool up = sal_port_linkStatus_get(port, &link) == SYS_ERR_OK && link == 1;
    state = mode == 0 || !enable ? POE_OFF : up ? POE_DELIVERING : POE_SEARCHING;
    stored_int(poe_key(port, "state"), INT32_MIN, INT32_MAX, state);
    power = 0;
    if (state == POE_DELIVERING && !stored_int(poe_key(port, "draw"), 0, 1000, power))
        power = kDefaultDraw;
}

bool write_json(const char *system_path, json_t *value)
{
    const std::string path = unit_path(system_path);
    const std::string tmp = path + ".tmp." + std::to_string(getpid());
    if (!value || json_dump_file(value, tmp.c_str(), 0) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace

int32_t sal_loop_block_ports_get(sys_logic_portmask_t *mask)
{
    if (int32_t rc = enter(__func__))
        return rc;
    if (!mask)
        return SYS_ERR_NULL_POINTER;
    stored_ports(STORE_STATE, kLoopKey, *mask);
    return SYS_ERR_OK;
}

int32_t sal_loop_ports_unlock_set(uint32_t port)
{
    if (int32_t rc = enter(__func__))
        return rc;
    if (port >= sim::kLogicalPorts)
        return SYS_ERR_PORT_ID;
    StoreWrite w;
    std::string text;
    sys_logic_portmask_t blocked;
    if (w.get(STORE_STATE, kLoopKey, text) != SYS_ERR_OK || !sim_ports_parse(text, blocked, sim::kLogicalPorts))
        portmask_clear(blocked);
    portmask_unset(blocked, port);
    w.put(STORE_STATE, kLoopKey, sim_ports_text(blocked));
    return w.commit();
}

uint32_t sys_isg_bindingMaxEntryNum_ret(void) { return kBindEntries; }

int32_t sal_icp_bind_entry_get(uint32_t index, sys_icp_bind_entry_t *entry)
{
    if (int32_t rc = enter(__func__))
        return rc;
    if (!entry)
        return SYS_ERR_NULL_POINTER;
    memset(entry, 0, sizeof *entry);
    if (index >= kBindEntries)
        return SYS_ERR_OUT_OF_RANGE;
    std::string text;
    if (!store_get(STORE_STATE, kBindPrefix + std::to_string(index), text))
        return SYS_ERR_OK;
    char ip[16] = {};
    unsigned port = 0, kind = 0;
    in_addr addr{};
    if (sscanf(text.c_str(), "%15s %u %u", ip, &port, &kind) != 3 || inet_pton(AF_INET, ip, &addr) != 1)
        return SYS_ERR_OK;
    entry->ip = ntohl(addr.s_addr);
    entry->port = port;
    entry->kind = kind;
    entry->used = 1;
    return SYS_ERR_OK;
}

int32_t sal_ICP_conflict_get(uint32_t ip, sys_logic_portmask_t *mask)
{
    if (int32_t rc = enter(__func__))
        return rc;
    if (!mask)
        return SYS_ERR_NULL_POINTER;
    portmask_clear(*mask);
    std::vector<StoreEntry> conflicts;
    if (int32_t rc = store_list(STORE_STATE, kConflictPrefix, conflicts))
        return rc;
    for (const StoreEntry &e : conflicts) {
        in_addr addr{};
        sys_logic_portmask_t ports;
        if (inet_pton(AF_INET, e.key.c_str() + strlen(kConflictPrefix), &addr) != 1 ||
            (ip != 0 && ntohl(addr.s_addr) != ip) || !sim_ports_parse(e.value, ports, sim::kLogicalPorts))
            continue;
        portmask_or(*mask, ports);
    }
    return SYS_ERR_OK;
}

int32_t sim_hw_refresh()
{
    if (int32_t rc = store_open())
        return rc;
    uint32_t mode = 0;
    if (cfg_poe_mode_get(&mode) != SYS_ERR_OK)
        mode = 0;
    json_t *poe = json_object();
    json_t *states = json_array();
    json_t *powers = json_array();
    json_int_t consume = 0;
    for (uint32_t p = 0; p < sim::kPoePorts; ++p) {
        int32_t state = 0, power = 0;
        poe_port(p, mode, state, power);
        json_array_append_new(states, json_integer(state));
        json_array_append_new(powers, json_integer(power));
        consume += power;
    }
    json_object_set_new(poe, "consume", json_integer(consume));
    json_object_set_new(poe, "port", states);
    json_object_set_new(poe, "portpow", powers);

    json_t *monitor = json_object();
    int32_t temperature = kDefaultTemperature;
    stored_int("sim.hw.temperature", -100, 200, temperature);
    json_t *temp = json_object();
    json_object_set_new(temp, "board", json_integer(temperature));
    json_object_set_new(monitor, "temperature", temp);
    json_t *fans = json_object();
    for (uint32_t n = 1; n <= kFans; ++n) {
        std::string state;
        if (!store_get(STORE_STATE, "sim.hw.fan." + std::to_string(n), state))
            state = "normal";
        json_object_set_new(fans, ("fan" + std::to_string(n)).c_str(), json_string(state.c_str()));
    }
    json_object_set_new(monitor, "fan", fans);

    bool ok = write_json("/var/log/poelog.json", poe) && write_json("/tmp/monitor_status.json", monitor);
    json_decref(poe);
    json_decref(monitor);
    return ok ? SYS_ERR_OK : SYS_ERR_FILE;
}
