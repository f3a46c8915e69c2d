// The PoE mode and power pages:
//   "poe_general_setup"  the PoE mode and the enable, priority and power
//                        limit of the PoE ports; "forcepower" is known and
//                        does nothing,
//   "poe_status"         the controller's power report and each PoE port's
//                        state with its settings, a port's power cycle, and
//                        the mode alone ("mode_get").
// Both answer "get" and "set" by the first three letters of "operation".
// The settings live in the configuration store (cfg_poe_*); the live
// controller is driven and read through its tool (pages/common/poe.h). A
// failing store call ends the operation with its name and code, nothing
// saved.
#include "pages/qos_poe/poe_general.h"

#include <jansson.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/form.h"
#include "frontend/frame.h"
#include "frontend/json.h"
#include "frontend/messages.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "pages/common/poe.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

// The values of a port command: "mode" 0 to 2, "enable" 0 or 1, "priority" 1
// to 3, "power_limit" 0 to the power budget; a missing one keeps the stored
// value, anything else is refused with -2.
struct port_values {
    uint32_t enable = 0, priority = 0;
    int32_t limit = 0;
};

// A form value of a port command: true when absent (`given` false) or a whole
// number within [lo, hi].
bool read_value(const char *name, uint32_t lo, uint32_t hi, bool &given, uint32_t &out)
{
    const form_number_kind kind = form_whole(name, lo, hi, out);
    given = kind == FORM_NUMBER_OK;
    return kind != FORM_NUMBER_BAD;
}

uint32_t power_budget()
{
    const int32_t budget = fds_sys_get_power_budget();
    return budget > 0 ? uint32_t(budget) : 0;
}

// The stored settings of a PoE port.
int32_t read_port(json_t *msgs, uint32_t port, port_values &v)
{
    if (int32_t rc = cfg_poe_port_enable_get(port, &v.enable))
        return fail_error(msgs, "cfg_poe_port_enable_get", rc);
    if (int32_t rc = cfg_poe_port_priority_get(port, &v.priority))
        return fail_error(msgs, "cfg_poe_port_priority_get", rc);
    if (int32_t rc = cfg_poe_port_power_limit_get(port, &v.limit))
        return fail_error(msgs, "cfg_poe_port_power_limit_get", rc);
    return SYS_ERR_OK;
}

// ---- Operation functions ---------------------------------------------------

// "poe_general_setup"

int general_get(json_t *result, json_t *msgs)
{
    uint32_t mode = 0;
    if (int32_t rc = cfg_poe_mode_get(&mode))
        return fail_error(msgs, "cfg_poe_mode_get", rc);
    json_ref row(json_object());
    set_int(row.get(), "mode", mode);
    set_int(row.get(), "poe_num", kPoePorts);
    json_ref rows(json_array());
    json_array_append_new(rows.get(), row.release());
    json_object_set_new(result, "status", rows.release());
    return STATUS_OK;
}

int general_set(json_t *, json_t *msgs)
{
    uint32_t stored = 0;
    if (int32_t rc = cfg_poe_mode_get(&stored))
        return fail_error(msgs, "cfg_poe_mode_get", rc);
    // Every value is checked before the first change.
    bool has_mode = false, has_enable = false, has_priority = false, has_limit = false;
    uint32_t mode = stored, enable = 0, priority = 0, limit = 0;
    if (!read_value("mode", POE_MODE_DISABLE, POE_MODE_MANUAL, has_mode, mode) ||
        !read_value("enable", 0, 1, has_enable, enable) ||
        !read_value("priority", kPoePriorityMin, kPoePriorityMax, has_priority, priority) ||
        !read_value("power_limit", 0, power_budget(), has_limit, limit))
        return STATUS_BAD_VALUE;
    const bool mode_changed = mode != stored;
    if (mode_changed) {
        if (int32_t rc = cfg_poe_mode_set(mode))
            return fail_error(msgs, "cfg_poe_mode_set", rc);
        poe_mode_command(mode);
        if (mode == POE_MODE_DISABLE)
            return save_config();
    }
    const bool has_ports = form_value("ports") != nullptr;
    if (!has_ports && !mode_changed)
        return STATUS_OK;
    std::array<bool, kPoePorts> selected{};
    for (uint32_t port : form_port_numbers("ports", kPoePorts))
        selected[port] = true;
    for (uint32_t port = 0; port < kPoePorts; ++port) {
        port_values v;
        if (int32_t rc = read_port(msgs, port, v))
            return rc;
        if (selected[port]) {
            if (has_enable)
                v.enable = enable;
            if (has_priority)
                v.priority = priority;
            if (has_limit)
                v.limit = int32_t(limit);
            if (int32_t rc = cfg_poe_port_enable_set(port, v.enable))
                return fail_error(msgs, "cfg_poe_port_enable_set", rc);
            if (int32_t rc = cfg_poe_port_priority_set(port, v.priority))
                return fail_error(msgs, "cfg_poe_port_priority_set", rc);
            if (int32_t rc = cfg_poe_port_power_limit_set(port, v.limit))
                return fail_error(msgs, "cfg_poe_port_power_limit_set", rc);
        }
        if (selected[port] || mode_changed)
            poe_port_command(mode, port, v.enable, v.priority, v.limit);
    }
    restart_job_daemon();
    return save_config();
}

// "poe_status"

void add_row(json_t *rows, const char *key, json_t *value)
{
    json_ref row(json_object());
    set_text(row.get(), "key", key);
    if (value)
        json_object_set_new(row.get(), "value", value);
    json_array_append_new(rows, row.release());
}

int status_get(json_t *result, json_t *msgs)
{
    uint32_t mode = 0;
    if (int32_t rc = cfg_poe_mode_get(&mode))
        return fail_error(msgs, "cfg_poe_mode_get", rc);
    // Budget, consuming and remaining power, software version; then the
    // state, class and power of each port.
    const std::vector<uint32_t> power = poe_report("0", 4);
    const std::vector<uint32_t> ports = poe_report("1", 3 * kPoePorts);
    json_ref rows(json_array());
    const char *mode_text = name_of(kPoeModeText, mode);
    add_row(rows.get(), "PoE Mode", mode_text ? json_string(mode_text) : nullptr);
    add_row(rows.get(), "Power Budget(W)", json_integer(power[0]));
    add_row(rows.get(), "Consuming Power(W)", json_integer(power[1]));
    add_row(rows.get(), "Advertised Power(W)", json_integer(power[1]));
    add_row(rows.get(), "Remaining Power(W)", json_integer(power[2]));
    add_row(rows.get(), "SW Version", json_integer(power[3]));
    for (uint32_t port = 0; port < kPoePorts; ++port) {
        port_values v;
        if (int32_t rc = read_port(msgs, port, v))
            return rc;
        json_ref row(json_object());
        set_int(row.get(), "pid", port);
        set_text(row.get(), "port", port_name(port));
        if (const char *text = name_of(kPoeEnableText, v.enable))
            set_text(row.get(), "enable", text);
        set_int(row.get(), "status", ports[3 * port]);
        set_int(row.get(), "pd_class", ports[3 * port + 1]);
        if (const char *text = name_of(kPoePriorityText, v.priority))
            set_text(row.get(), "priority", text);
        set_int(row.get(), "power_used", ports[3 * port + 2]);
        set_int(row.get(), "power_limit", v.limit);
        json_array_append_new(rows.get(), row.release());
    }
    json_object_set_new(result, "status", rows.release());
    return STATUS_OK;
}

// The power cycle of one port: switched off, then on, with its priority and
// limit (the stored ones when not given). Nothing is stored or saved.
int status_set(json_t *, json_t *msgs)
{
    uint32_t port = 0;
    if (form_whole("port", 0, kPoePorts - 1, port) != FORM_NUMBER_OK)
        return STATUS_BAD_VALUE;
    bool has_priority = false, has_limit = false;
    uint32_t priority = 0, limit = 0;
    if (!read_value("priority", kPoePriorityMin, kPoePriorityMax, has_priority, priority) ||
        !read_value("power_limit", 0, power_budget(), has_limit, limit))
        return STATUS_BAD_VALUE;
    port_values v;
    if (int32_t rc = read_port(msgs, port, v))
        return rc;
    if (has_priority)
        v.priority = priority;
    if (has_limit)
        v.limit = int32_t(limit);
    poe_port_command_with_limit(port, 0, v.priority, v.limit);
    poe_port_command_with_limit(port, 1, v.priority, v.limit);
    return STATUS_OK;
}

int status_mode_get(json_t *result, json_t *msgs)
{
    uint32_t mode = 0;
    if (int32_t rc = cfg_poe_mode_get(&mode))
        return fail_error(msgs, "cfg_poe_mode_get", rc);
    json_ref row(json_object());
    if (const char *text = name_of(kPoeModeText, mode))
        set_text(row.get(), "value", text);
    json_ref rows(json_array());
    json_array_append_new(rows.get(), row.release());
    json_object_set_new(result, "status", rows.release());
    return STATUS_OK;
}

} // namespace

// ---- Handlers --------------------------------------------------------------

int poe_general_setup() { return get_set_frame(general_get, general_set, check_authUser, PAGE_FORCEPOWER); }

int poe_status() { return get_set_frame(status_get, status_set, check_authUser, PAGE_MODE_GET, status_mode_get); }
