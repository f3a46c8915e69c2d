// The PoE controller and the hardware monitor of the simulated unit: the two
// status files they write (platform/poe.h), made from the hardware model and
// written again whenever a change of the store can change them (the store
// asks sim_hw_watches at each change).
//
// A PoE port delivers power while the PoE mode is not 0, the controller has
// the port enabled, the port itself is enabled and its link is up; it
// searches while only the link is missing. Any other port draws nothing.
//
// Hardware model (state):
//   sim.poe.P.enable       the PoE controller's own enable of port P (set by
//                          the controller tool; absent: the configured one;
//                          a restart or factory default forgets it)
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
#include <string_view>

#include "platform/sal.h"
#include "platform/unit_path.h"
#include "sim/codec.h"
#include "sim/port_model.h"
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

// Keys of the running configuration (platform/settings.def) the controller
// follows: "poe.mode", "poe.port.P.enable", "port.P.enable".
constexpr char kPoeModeKey[] = "poe.mode";
std::string poe_enable_key(uint32_t port) { return "poe.port." + std::to_string(port) + ".enable"; }
std::string port_enable_key(uint32_t port) { return "port." + std::to_string(port) + ".enable"; }

// A number of the running configuration as its getter reads it (absent or
// unreadable: the default), without the getter's failure check: the
// controller's own reading, which no injected failure of a page may reach.
uint32_t configured(const std::string &key, uint32_t def)
{
    uint32_t value = def;
    sim::stored_number(STORE_CONFIG, key, def, value);
    return value;
}

// The PoE controller's view of one port: its state and the power it gives.
void poe_port(uint32_t port, uint32_t mode, int32_t &state, int32_t &power)
{
    int32_t enable = 0;
    if (!stored_int(poe_key(port, "enable"), 0, 1, enable))
        enable = configured(poe_enable_key(port), 1) == 1;
    const bool port_on = configured(port_enable_key(port), 1) == 1;
    const bool up = sim_port_link_up(port);
    const int32_t live = mode == 0 || !enable || !port_on ? POE_OFF : up ? POE_DELIVERING : POE_SEARCHING;
    // A stored state is what the controller reports; power flows only to a
    // port that is delivering by both.
    state = live;
    stored_int(poe_key(port, "state"), INT32_MIN, INT32_MAX, state);
    power = 0;
    if (live == POE_DELIVERING && state == POE_DELIVERING && !stored_int(poe_key(port, "draw"), 0, 1000, power))
        power = kDefaultDraw;
}

// "<prefix>P<suffix>" for a PoE port P.
bool poe_port_key(std::string_view key, std::string_view prefix, std::string_view suffix)
{
    if (key.size() <= prefix.size() + suffix.size() || !key.starts_with(prefix) || !key.ends_with(suffix))
        return false;
    uint32_t port = 0;
    return sim::parse_number(key.substr(prefix.size(), key.size() - prefix.size() - suffix.size()), port) &&
           sim::port_has_poe(port);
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
    const uint32_t mode = configured(kPoeModeKey, 1);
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

void sim_hw_changed(uint32_t files)
{
    // A file the unit does not have stays away (a unit without PoE has no
    // controller to write one).
    auto present = [](const char *system_path) { return access(unit_path(system_path).c_str(), F_OK) == 0; };
    if ((files & SIM_HW_POE_FILE) && present(POE_STATUS_FILE)) {
        json_t *poe = poe_status();
        write_json(POE_STATUS_FILE, poe);
        json_decref(poe);
    }
    if ((files & SIM_HW_MONITOR_FILE) && present(MONITOR_STATUS_FILE)) {
        json_t *monitor = monitor_status();
        write_json(MONITOR_STATUS_FILE, monitor);
        json_decref(monitor);
    }
}

uint32_t sim_hw_watches(StoreDb db, std::string_view key)
{
    if (db == STORE_CONFIG)
        return key == kPoeModeKey || poe_port_key(key, "poe.port.", ".enable") || poe_port_key(key, "port.", ".enable")
                   ? SIM_HW_POE_FILE
                   : 0;
    if (poe_port_key(key, "hw.port.", "") || key.starts_with("sim.poe."))
        return SIM_HW_POE_FILE;
    return key.starts_with("sim.hw.") ? SIM_HW_MONITOR_FILE : 0;
}

void sim_poe_controller_reset(StoreWrite &w)
{
    for (uint32_t p = 0; p < sim::kPoePorts; ++p)
        w.del(STORE_STATE, poe_key(p, "enable"));
}
