// The PoE controller and the hardware monitor of the simulated unit: the two
// status files they write (platform/poe.h), made from the hardware model.
//
// Hardware model (state):
//   sim.poe.P.enable       the PoE controller's own enable of port P (set by
//                          the controller tool; absent: the configured one)
//   sim.poe.P.state        the PoE state the controller reports for port P
//                          (absent: 0 off, 1 searching, 2 delivering)
//   sim.poe.P.draw         the power the device on port P draws while it is
//                          powered, in watts (absent: 4)
//   sim.hw.temperature     board temperature, degrees (absent: 42)
//   sim.hw.fan.N           state of fan N (1-2), text (absent: "normal")
#include "platform/poe.h"

#include <stdio.h>
#include <unistd.h>

#include <jansson.h>

#include <string>

#include "platform/port.h"
#include "platform/sal.h"
#include "platform/settings.h"
#include "platform/unit_path.h"
#include "sim/codec.h"
#include "sim/profile.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

constexpr int32_t kDefaultDraw = 4;
constexpr int32_t kDefaultTemperature = 42;
constexpr uint32_t kFans = 2;
enum { POE_OFF = 0, POE_SEARCHING = 1, POE_DELIVERING = 2 };

std::string poe_key(uint32_t port, const char *what) { return "sim.poe." + std::to_string(port) + "." + what; }

// A number of the hardware model within [lo, hi]; false when absent or
// unreadable (`out` then unchanged).
bool stored_int(const std::string &key, int64_t lo, int64_t hi, int32_t &out)
{
    std::string text;
    return store_get(STORE_STATE, key, text) && sim::parse_number(text, out, lo, hi);
}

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

json_t *poe_status()
{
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
    return poe;
}

json_t *monitor_status()
{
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
    return monitor;
}

} // namespace

int32_t sim_hw_refresh()
{
    if (int32_t rc = store_open())
        return rc;
    json_t *poe = poe_status();
    json_t *monitor = monitor_status();
    bool ok = write_json(POE_STATUS_FILE, poe) && write_json(MONITOR_STATUS_FILE, monitor);
    json_decref(poe);
    json_decref(monitor);
    return ok ? SYS_ERR_OK : SYS_ERR_FILE;
}
