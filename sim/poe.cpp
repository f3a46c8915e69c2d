// The PoE controller and the hardware monitor of the simulated unit: the two
// status files they write (platform/poe.h), made from the hardware model and
// written again whenever a change of the store can change them (the store
// asks sim_hw_watches at each change), the controller tool's commands
// (sim_poe_tool, behind the unit's "quelpoe") and the power events the
// controller logs through the log daemon (sim_log_write).
//
// A PoE port delivers power while the controller's mode is not 0, the
// controller has the port enabled, the port itself is enabled and its link
// is up (the link stands for the powered device); it searches while only the
// link is missing. Any other port draws nothing. In the manual mode (2) a
// device drawing more than the port's power limit is cut (state 4). The
// delivering ports share the power budget by priority (1 critical first,
// then 2 high, 3 low; the lower port number first within one priority): a
// port whose device no longer fits in what is left is cut (state 3).
//
// Hardware model (state):
//   sim.poe.mode           the controller's mode (set by the controller tool;
//                          absent: the configured one)
//   sim.poe.P.enable       the PoE controller's own enable of port P,
//   sim.poe.P.priority     its priority and
//   sim.poe.P.limit        its power limit (set by the controller tool;
//                          absent: the configured ones; a restart or factory
//                          default forgets all four)
//   sim.poe.P.state        the PoE state the controller reports for port P
//                          (absent: 0 off, 1 searching, 2 delivering, 3 cut
//                          by the budget, 4 cut by the port's limit)
//   sim.poe.P.draw         the power the device on port P draws while it is
//                          powered, in watts (absent: 4)
//   sim.poe.P.class        the class the controller detects of that device
//                          (absent: by its draw: up to 4 W 1, 7 W 2, 15 W 3,
//                          else 4)
//   sim.hw.temperature     board temperature, degrees (absent: 42)
//   sim.hw.fan.N           state of fan N (1-2), text (absent: "normal")
#include "platform/poe.h"

#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <jansson.h>

#include <algorithm>
#include <array>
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
// The controller's software version, as "quelpoe 0" reports it.
constexpr uint32_t kControllerVersion = 263;
enum { POE_OFF = 0, POE_SEARCHING = 1, POE_DELIVERING = 2, POE_CUT_BUDGET = 3, POE_CUT_LIMIT = 4 };
constexpr uint32_t kModeManual = 2;

std::string poe_key(uint32_t port, const char *what) { return "sim.poe." + std::to_string(port) + "." + what; }
constexpr char kLiveModeKey[] = "sim.poe.mode";

// A number of the hardware model within [lo, hi]; false when absent or
// unreadable (`out` then unchanged).
bool stored_int(const std::string &key, int64_t lo, int64_t hi, int32_t &out)
{
    std::string text;
    return store_get(STORE_STATE, key, text) && sim::parse_number(text, out, lo, hi);
}

// Keys of the running configuration (platform/settings.def) the controller
// follows: "poe.mode", "poe.port.P.enable", ".priority", ".powerLimit",
// "port.P.enable".
constexpr char kPoeModeKey[] = "poe.mode";
std::string poe_conf_key(uint32_t port, const char *what)
{
    return "poe.port." + std::to_string(port) + "." + what;
}
std::string port_enable_key(uint32_t port) { return "port." + std::to_string(port) + ".enable"; }

// A number of the running configuration as its getter reads it (absent or
// unreadable: the default), without the getter's failure check: the
// controller's own reading, which no injected failure of a page may reach.
template <typename T>
T configured(const std::string &key, T def)
{
    T value = def;
    sim::stored_number(STORE_CONFIG, key, def, value);
    return value;
}

// What the controller was last told (the state keys), else the configuration.
uint32_t live_mode()
{
    int32_t mode = 0;
    return stored_int(kLiveModeKey, 0, 2, mode) ? uint32_t(mode) : configured<uint32_t>(kPoeModeKey, 1);
}
int32_t live_value(uint32_t port, const char *state_key, const char *conf_key, int32_t def, int64_t lo, int64_t hi)
{
    int32_t value = 0;
    if (stored_int(poe_key(port, state_key), lo, hi, value))
        return value;
    return configured<int32_t>(poe_conf_key(port, conf_key), def);
}

struct poe_port_view {
    int32_t state = POE_OFF, cls = 0, power = 0;
};
using poe_view = std::array<poe_port_view, sim::kPoePorts>;

int32_t class_of(uint32_t port, int32_t draw)
{
    int32_t cls = 0;
    if (stored_int(poe_key(port, "class"), 0, 8, cls))
        return cls;
    return draw <= 4 ? 1 : draw <= 7 ? 2 : draw <= 15 ? 3 : 4;
}

// The PoE controller's view of every port: its state, the class of its
// device and the power it gives.
poe_view poe_model()
{
    const uint32_t mode = live_mode();
    poe_view view;
    std::array<int32_t, sim::kPoePorts> want{}, priority{};
    for (uint32_t port = 0; port < sim::kPoePorts; ++port) {
        const bool enable = live_value(port, "enable", "enable", 1, 0, 1) == 1;
        const bool port_on = configured<uint32_t>(port_enable_key(port), 1) == 1;
        const bool up = sim_port_link_up(port);
        const int32_t live = mode == 0 || !enable || !port_on ? POE_OFF : up ? POE_DELIVERING : POE_SEARCHING;
        poe_port_view &v = view[port];
        // A stored state is what the controller reports; power flows only to
        // a port that is delivering by both.
        v.state = live;
        stored_int(poe_key(port, "state"), INT32_MIN, INT32_MAX, v.state);
        priority[port] = live_value(port, "priority", "priority", 3, 0, INT32_MAX);
        if (live != POE_DELIVERING || v.state != POE_DELIVERING)
            continue;
        int32_t draw = kDefaultDraw;
        stored_int(poe_key(port, "draw"), 0, 1000, draw);
        v.cls = class_of(port, draw);
        if (mode == kModeManual && draw > live_value(port, "limit", "powerLimit", 30, INT32_MIN, INT32_MAX))
            v.state = POE_CUT_LIMIT;
        else
            want[port] = draw;
    }
    // The budget goes to the ports by priority, then port number.
    std::array<uint32_t, sim::kPoePorts> order{};
    for (uint32_t p = 0; p < sim::kPoePorts; ++p)
        order[p] = p;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return priority[a] < priority[b]; });
    int32_t left = sim::kPoeBudgetWatts;
    for (uint32_t port : order) {
        if (!want[port])
            continue;
        if (want[port] > left) {
            view[port].state = POE_CUT_BUDGET;
            continue;
        }
        view[port].power = want[port];
        left -= want[port];
    }
    return view;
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

json_t *poe_status(const poe_view &view)
{
    json_t *poe = json_object();
    json_t *states = json_array();
    json_t *powers = json_array();
    json_int_t consume = 0;
    for (const poe_port_view &v : view) {
        json_array_append_new(states, json_integer(v.state));
        json_array_append_new(powers, json_integer(v.power));
        consume += v.power;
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

// ---- Power events ----------------------------------------------------------
//
// One line of the system event log per change of a port's power, in the
// log's form "LEVEL;TIME;%CATEGORY-LEVEL-MNEMONIC: text", categories "PSE"
// (the controller) and "PD" (the device), both in the PoE alert mask.
struct power_event {
    int level;
    const char *category, *mnemonic, *text;
};

const power_event *event_of(int32_t before, int32_t after)
{
    static constexpr power_event kOn = {5, "PSE", "POWER_ON", "power delivered"};
    static constexpr power_event kOff = {4, "PSE", "POWER_OFF", "power removed"};
    static constexpr power_event kBudget = {2, "PSE", "POWER_DENIED", "power cut, over the power budget"};
    static constexpr power_event kLimit = {3, "PD", "OVER_LIMIT", "power cut, the device draws over the port's limit"};
    if (before == after)
        return nullptr;
    switch (after) {
    case POE_DELIVERING:
        return &kOn;
    case POE_CUT_BUDGET:
        return &kBudget;
    case POE_CUT_LIMIT:
        return &kLimit;
    default:
        return before == POE_DELIVERING ? &kOff : nullptr;
    }
}

void log_power_events(json_t *old_file, const poe_view &view)
{
    json_t *old_states = json_object_get(old_file, "port");
    if (!json_is_array(old_states))
        return;
    char when[32] = {};
    const time_t now = time(nullptr);
    struct tm tm_now = {};
    gmtime_r(&now, &tm_now);
    strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm_now);
    for (uint32_t port = 0; port < sim::kPoePorts; ++port) {
        json_t *old_state = json_array_get(old_states, port);
        if (!json_is_integer(old_state))
            continue;
        const power_event *e = event_of(int32_t(json_integer_value(old_state)), view[port].state);
        if (!e)
            continue;
        char line[256];
        snprintf(line, sizeof line, "%d;%s;%%%s-%d-%s: Port GE%u %s", e->level, when, e->category, e->level,
                 e->mnemonic, port + 1, e->text);
        sim_log_write(e->level, line);
    }
}

// Writes the PoE file again; with `events`, logs the changes of power from
// the file it replaces.
bool write_poe_file(bool events)
{
    const poe_view view = poe_model();
    if (events) {
        json_t *old_file = json_load_file(unit_path(POE_STATUS_FILE).c_str(), 0, nullptr);
        log_power_events(old_file, view);
        json_decref(old_file);
    }
    json_t *poe = poe_status(view);
    bool ok = write_json(POE_STATUS_FILE, poe);
    json_decref(poe);
    return ok;
}

// ---- The controller tool ---------------------------------------------------

bool tool_number(const char *text, int64_t lo, int64_t hi, int32_t &out)
{
    return text && sim::parse_number(std::string_view(text), out, lo, hi);
}

} // namespace

int32_t sim_hw_refresh()
{
    if (int32_t rc = store_open())
        return rc;
    json_t *monitor = monitor_status();
    bool ok = write_poe_file(false) && write_json(MONITOR_STATUS_FILE, monitor);
    json_decref(monitor);
    return ok ? SYS_ERR_OK : SYS_ERR_FILE;
}

void sim_hw_changed(uint32_t files)
{
    // A file the unit does not have stays away (a unit without PoE has no
    // controller to write one).
    auto present = [](const char *system_path) { return access(unit_path(system_path).c_str(), F_OK) == 0; };
    if ((files & SIM_HW_POE_FILE) && present(POE_STATUS_FILE))
        write_poe_file(true);
    if ((files & SIM_HW_MONITOR_FILE) && present(MONITOR_STATUS_FILE)) {
        json_t *monitor = monitor_status();
        write_json(MONITOR_STATUS_FILE, monitor);
        json_decref(monitor);
    }
}

uint32_t sim_hw_watches(StoreDb db, std::string_view key)
{
    if (db == STORE_CONFIG)
        return key == kPoeModeKey || poe_port_key(key, "poe.port.", ".enable") ||
                       poe_port_key(key, "poe.port.", ".priority") || poe_port_key(key, "poe.port.", ".powerLimit") ||
                       poe_port_key(key, "port.", ".enable")
                   ? SIM_HW_POE_FILE
                   : 0;
    if (poe_port_key(key, "hw.port.", "") || key.starts_with("sim.poe."))
        return SIM_HW_POE_FILE;
    return key.starts_with("sim.hw.") ? SIM_HW_MONITOR_FILE : 0;
}

void sim_poe_controller_reset(StoreWrite &w)
{
    w.del(STORE_STATE, kLiveModeKey);
    for (uint32_t p = 0; p < sim::kPoePorts; ++p)
        for (const char *what : {"enable", "priority", "limit"})
            w.del(STORE_STATE, poe_key(p, what));
}

int32_t sim_poe_tool(int argc, char **argv, std::string &out)
{
    if (int32_t rc = store_open())
        return rc;
    const char *const *a = argv;
    auto arg = [&](int i) { return i < argc ? a[i] : nullptr; };
    int32_t command = 0;
    if (!tool_number(arg(0), 0, 3, command))
        return SYS_ERR_INPUT;
    if (command == 0 || command == 1) {
        if (argc != 1)
            return SYS_ERR_INPUT;
        const poe_view view = poe_model();
        int32_t consume = 0;
        for (const poe_port_view &v : view)
            consume += v.power;
        if (command == 0) {
            out = std::to_string(sim::kPoeBudgetWatts) + ";" + std::to_string(consume) + ";" +
                  std::to_string(sim::kPoeBudgetWatts - consume) + ";" + std::to_string(kControllerVersion) + "\n";
            return SYS_ERR_OK;
        }
        out.clear();
        for (uint32_t p = 0; p < sim::kPoePorts; ++p) {
            if (p)
                out += ';';
            out += std::to_string(view[p].state) + ";" + std::to_string(view[p].cls) + ";" +
                   std::to_string(view[p].power);
        }
        out += "\n";
        return SYS_ERR_OK;
    }
    if (command == 2) {
        int32_t mode = 0;
        if (argc != 2 || !tool_number(arg(1), 0, 2, mode))
            return SYS_ERR_INPUT;
        return store_put(STORE_STATE, kLiveModeKey, std::to_string(mode));
    }
    // "3 PORT ENABLE PRIORITY [LIMIT]"
    int32_t port = 0, enable = 0, priority = 0, limit = 0;
    if ((argc != 4 && argc != 5) || !tool_number(arg(1), 0, sim::kPoePorts - 1, port) ||
        !tool_number(arg(2), 0, 1, enable) || !tool_number(arg(3), 1, 3, priority) ||
        (argc == 5 && !tool_number(arg(4), 0, sim::kPoeBudgetWatts, limit)))
        return SYS_ERR_INPUT;
    StoreWrite w;
    w.put(STORE_STATE, poe_key(port, "enable"), std::to_string(enable));
    w.put(STORE_STATE, poe_key(port, "priority"), std::to_string(priority));
    if (argc == 5)
        w.put(STORE_STATE, poe_key(port, "limit"), std::to_string(limit));
    return w.commit();
}

int32_t sim_poe_device_cmd(char **args)
{
    sys_logic_port_t port = 0;
    if (sys_port_uStr2lPort(args[0], &port) != SYS_ERR_OK || !sim::port_has_poe(port))
        return SYS_ERR_INPUT;
    std::string name = args[0];
    if (std::string_view(args[1]) == "none" && !args[2]) {
        char down[] = "down";
        char *link[] = {name.data(), down, nullptr};
        if (int32_t rc = sim_port_link_cmd(link))
            return rc;
        StoreWrite w;
        w.del(STORE_STATE, poe_key(port, "draw"));
        w.del(STORE_STATE, poe_key(port, "class"));
        return w.commit();
    }
    int32_t draw = 0, cls = 0;
    if (!tool_number(args[1], 0, 1000, draw) || (args[2] && !tool_number(args[2], 0, 8, cls)))
        return SYS_ERR_INPUT;
    {
        StoreWrite w;
        w.put(STORE_STATE, poe_key(port, "draw"), std::to_string(draw));
        if (args[2])
            w.put(STORE_STATE, poe_key(port, "class"), std::to_string(cls));
        else
            w.del(STORE_STATE, poe_key(port, "class"));
        if (int32_t rc = w.commit())
            return rc;
    }
    char up[] = "up", speed[] = "1000", full[] = "full";
    char *link[] = {name.data(), up, speed, full, nullptr};
    return sim_port_link_cmd(link);
}

// The profile list of a PoE port in the running configuration:
// "poe.port.P.scheduleList" = the profile numbers in it, "1,5" (absent: none).
namespace {

std::string schedule_list_key(uint32_t port) { return poe_conf_key(port, "scheduleList"); }

} // namespace

int32_t cfg_poe_port_schedule_list_no_get(uint32_t port, uint32_t *list)
{
    if (int32_t rc = sim_enter(__func__, list))
        return rc;
    if (!sim::port_has_poe(port))
        return SYS_ERR_OUT_OF_RANGE;
    std::string text;
    const int32_t rc = store_lookup(STORE_CONFIG, schedule_list_key(port), text);
    if (rc != SYS_ERR_OK && rc != SYS_ERR_ENTRY_NOT_FOUND)
        return rc;
    uint32_t parsed[POE_SCHEDULE_PROFILES] = {};
    // An unreadable value is the factory's: no profile.
    if (!sim::parse_ranges(text, 1, POE_SCHEDULE_PROFILES, [&](uint32_t first, uint32_t last) {
            for (uint32_t k = first; k <= last; ++k)
                parsed[k - 1] = 1;
        }))
        std::fill(std::begin(parsed), std::end(parsed), 0u);
    for (uint32_t k = 0; k < POE_SCHEDULE_PROFILES; ++k)
        list[k] = parsed[k];
    return SYS_ERR_OK;
}

int32_t cfg_poe_port_schedule_list_no_set(uint32_t port, const uint32_t *list)
{
    if (int32_t rc = sim_enter(__func__, list))
        return rc;
    if (!sim::port_has_poe(port))
        return SYS_ERR_OUT_OF_RANGE;
    std::string text;
    for (uint32_t k = 0; k < POE_SCHEDULE_PROFILES; ++k) {
        if (list[k] > 1)
            return SYS_ERR_INPUT;
        if (list[k]) {
            if (!text.empty())
                text += ',';
            text += std::to_string(k + 1);
        }
    }
    if (text.empty())
        return store_del(STORE_CONFIG, schedule_list_key(port));
    return store_put(STORE_CONFIG, schedule_list_key(port), text);
}
