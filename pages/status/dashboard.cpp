// The dashboard: the front-panel overview of every port ("dashboard_portstatus"),
// the quick editor of one port ("dashboard_portsetting") and the system
// identification texts ("system_profile").
#include "pages/status/dashboard.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/files.h"
#include "frontend/form.h"
#include "frontend/frame.h"
#include "frontend/json.h"
#include "frontend/messages.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "pages/common/poe.h"
#include "pages/common/port_form.h"
#include "pages/common/ports.h"
#include "platform/platform.h"
#include "platform/port.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

constexpr char kPoeFile[] = "/var/log/poelog.json";
// This file is loaded by its path as given, while the PoE file's existence is checked through
// unit_path.
constexpr char kMonitorFile[] = "/tmp/monitor_status.json";
// Each formatted value holds at most 31 bytes plus the terminator.
constexpr size_t kFieldLen = 32; // every formatted port value

// "duplex": 0 sets the auto flag, 2 the full flag.
constexpr uint32_t kDuplexFormAuto = 0, kDuplexFormFull = 2, kDuplexFormNone = 1;

// Whether this file exists decides if PoE values are reported or accepted. portsetting_get answers
// "Not_Support" when it does not exist.
bool poe_file_exists()
{
    return access(unit_path(kPoeFile).c_str(), F_OK) == 0;
}

// A formatted value in a buffer of kFieldLen bytes, as a member of a row.
__attribute__((format(printf, 3, 4))) void set_field(text_object &o, const char *key, const char *format, ...)
{
    // vsnprintf cuts longer output to 31 bytes and always writes a terminator, so a long value is
    // shortened and never overflows the buffer.
    char buf[kFieldLen] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    o.text(key, buf);
}

// At most `size` bytes of `text` (to its terminator) right-aligned in
// `width` columns and cut to kFieldLen - 1 bytes, as set_field(o, key,
// "%*.*s", width, size, text) writes them without the cost of the format.
void set_padded(text_object &o, const char *key, const char *text, size_t size, size_t width = 0)
{
    // For example, "ABC" with width 16 gives n = 3, pad = 13 and copied = min(3, 18) = 3, so 16
    // bytes are written. With width 40, pad is capped at 31 and nothing of the text fits. The
    // buffer is never terminated because the exact length goes into the string_view.
    char buf[kFieldLen];
    const size_t n = strnlen(text, size);
    const size_t pad = std::min(n < width ? width - n : 0, sizeof buf - 1);
    std::memset(buf, ' ', pad);
    const size_t copied = std::min(n, sizeof buf - 1 - pad);
    std::memcpy(buf + pad, text, copied);
    o.text(key, std::string_view(buf, pad + copied));
}

// When the board record cannot be read, the port is treated as having no 10G media setting.
bool board_has_10g_media(uint32_t port)
{
    sys_board_port_conf_t conf = {};
    return board_port_conf_read(port, conf) == SYS_ERR_OK && conf.media10g == 1;
}

// ---- Operation functions ---------------------------------------------------

// "dashboard_portstatus"

int portstatus_init(json_t *result, json_t *msgs)
{
    // If an enable read fails, the code is returned with poeNum and poeBudget already in result,
    // but without "enable" or "lag".
    set_int(result, "poeNum", kPoePorts);
    set_int(result, "poeBudget", fds_sys_get_power_budget());
    json_ref enable(json_array());
    for (uint32_t port = 0; port < physical_port_count(); ++port) {
        uint32_t state = 0;
        if (int32_t rc = sal_port_enable_get(port, &state))
            return rc;
        json_array_append_new(enable.get(), json_integer(state));
    }
    json_object_set_new(result, "enable", enable.release());
    json_ref lag(json_array());
    // There is one entry per trunk group, in group order, so index t of "lag" is group t.
    for (uint32_t t = 0; t < SYS_TRUNK_NUM; ++t) {
        sys_logic_portmask_t members;
        portmask_clear(members);
        if (int32_t rc = sal_trunk_member_get(t, &members))
            return warn_failed(msgs, "member_get", rc);
        // A group without members is null.
        const std::vector<uint32_t> ports = mask_ports(members);
        json_ref list(ports.empty() ? json_null() : json_array());
        for (uint32_t port : ports)
            json_array_append_new(list.get(), json_integer(port));
        json_array_append_new(lag.get(), list.release());
    }
    json_object_set_new(result, "lag", lag.release());
    return STATUS_OK;
}

// The switch-wide IP conflicts, one object per binding entry in conflict.
json_ref ip_conflicts(uint32_t logical_ports)
{
    json_ref list(json_array());
    // This is the number of 32-bit words that cover the logical ports. For example, 28 ports need
    // (28 + 31) / 32 = 1 word and 33 ports need 2.
    const uint32_t words = (logical_ports + 31) / 32;
    const uint32_t entries = sys_isg_bindingMaxEntryNum_ret();
    for (uint32_t index = 0; index < entries; ++index) {
        sys_icp_bind_entry_t entry = {};
        // An unreadable entry, an unused entry or a hidden kind is skipped rather than reported as
        // an error.
        if (sal_icp_bind_entry_get(index, &entry) != SYS_ERR_OK || !entry.used || entry.kind == SYS_ICP_KIND_HIDDEN)
            continue;
        sys_logic_portmask_t ports;
        portmask_clear(ports);
        if (sal_ICP_conflict_get(entry.ip, &ports) != SYS_ERR_OK)
            continue;
        bool any = false;
        // Only the words that cover the logical ports are tested, and never more than
        // SYS_PORTMASK_WORDS.
        for (uint32_t w = 0; w < words && w < SYS_PORTMASK_WORDS; ++w)
            any = any || ports.bits[w] != 0;
        if (!any)
            continue;
        json_ref o(json_object());
        set_text(o.get(), "legal_port", port_name(entry.port));
        set_text(o.get(), "illegal_port", port_list_text(ports));
        json_array_append_new(list.get(), o.release());
    }
    return list;
}

// The module identity and diagnostics of a port that takes an optical
// module; false when the identity cannot be read.
bool add_module(text_object &o, uint32_t port)
{
    // Only a failed identity read makes the caller drop the row. The diagnostics and fiber states
    // below are each simply left out when their own read fails.
    sal_optical_vendorInfo_t info = {};
    if (sal_optical_vendorInfo_get(port, &info) != SYS_ERR_OK)
        return false;
    // Fields that fill their width have no terminator: the precision bounds them.
    set_field(o, "VendorOUI", "%06X", info.oui);
    set_padded(o, "VendorName", info.name, sizeof info.name, 16);
    set_padded(o, "VendorPN", info.partNumber, sizeof info.partNumber, 16);
    set_padded(o, "VendorRev", info.revision, sizeof info.revision, 4);
    set_padded(o, "VendorSn", info.serialNumber, sizeof info.serialNumber, 16);
    set_padded(o, "DateCode", info.dateCode, sizeof info.dateCode);
    sal_optical_diag_t diag = {};
    if (sal_optical_diagMeasure_get(port, &diag) == SYS_ERR_OK) {
        // Each raw reading is multiplied by a fixed factor and printed left-aligned to a minimum
        // width.
        set_field(o, "temp", "%-6.2f", float(diag.temperature) * 0.00391);
        set_field(o, "volt", "%-5.2f", float(diag.voltage) * 0.0001);
        set_field(o, "bias", "%-6.2f", float(diag.bias) * 0.002);
        set_field(o, "txPwr", "%-5.2f", float(diag.txPower) * 0.0001);
        set_field(o, "rxPwr", "%-5.2f", float(diag.rxPower) * 0.0001);
    }
    uint32_t present = 0, los = 0;
    if (sal_fiber_oeStatus_get(port, &present) == SYS_ERR_OK)
        o.text("oe_present", present == 0 ? "Remove" : present == 1 ? "Insert" : "-");
    if (sal_fiber_losStatus_get(port, &los) == SYS_ERR_OK)
        o.text("los", los == 0 ? "Loss" : los == 1 ? "Normal" : "-");
    return true;
}

int portstatus_get(json_t *result, json_t *)
{
    // The last SYS_TRUNK_NUM logical ports are the trunk groups, as the group index below shows.
    // Rows are written only for the first `physical` ports.
    const uint32_t n = sys_logic_port_num_ret();
    const uint32_t physical = physical_port_count();

    const bool poe = poe_file_exists();
    // When the file exists but yields null, both lookups give null, because jansson's
    // json_object_get returns NULL for a non-object.
    json_ref poe_state(poe ? json_load(kPoeFile) : nullptr);
    json_t *poe_ports = json_object_get(poe_state.get(), "port");
    json_t *poe_power = json_object_get(poe_state.get(), "portpow");
    // json_object_set takes its own reference, so poe_state still owns consume when it is
    // released.
    if (json_t *consume = json_object_get(poe_state.get(), "consume"))
        json_object_set(result, "consume", consume);

    // The monitor file's members are copied one by one into "hw_status". When json_load yields
    // null, that key is not set.
    if (json_ref monitor{json_load(kMonitorFile)}) {
        json_ref hw(json_object());
        const char *key;
        json_t *value;
        json_object_foreach(monitor.get(), key, value)
        {
            json_object_set(hw.get(), key, value);
        }
        json_object_set_new(result, "hw_status", hw.release());
    }

    sys_logic_portmask_t conflict, errdisabled, blocked;
    portmask_clear(conflict);
    portmask_clear(errdisabled);
    portmask_clear(blocked);
    // The read results here are not checked. A failing read leaves the mask cleared, so no port is
    // marked by it.
    sal_ICP_conflict_get(0, &conflict);
    json_object_set_new(result, "conflicts", ip_conflicts(n).release());
    for (uint32_t port = 0; port < n; ++port) {
        uint32_t flag = 0;
        if (sal_port_errDisable_get(port, &flag) == SYS_ERR_OK && flag)
            portmask_set(errdisabled, port);
    }
    sal_loop_block_ports_get(&blocked);
    // A group that is blocked or in conflict takes its member ports along.
    for (uint32_t t = 0; t < SYS_TRUNK_NUM && n >= SYS_TRUNK_NUM; ++t) {
        sys_logic_portmask_t members;
        portmask_clear(members);
        sal_trunk_member_get(t, &members);
        const uint32_t group = n - SYS_TRUNK_NUM + t;
        // A flag on the group's logical port is copied onto every member, so a member row shows
        // locked or ip_error even when only its group is flagged.
        for (sys_logic_portmask_t *mask : {&conflict, &errdisabled, &blocked})
            if (portmask_test(*mask, group))
                portmask_or(*mask, members);
    }

    // The rows are written as text: a value per member costs more than all
    // the reads of a port.
    int status = STATUS_OK;
    // All rows are built as one JSON text. Each row's start offset is recorded so a failed row can
    // be cut back out.
    std::string list = "[";
    list.reserve(physical * 256);
    bool empty = true;
    for (uint32_t port = 0; port < physical; ++port) {
        uint32_t link = 0, cctv = 0, media = 0;
        sys_port_speedDuplex_t live = {};
        sal_port_linkStatus_get(port, &link);
        sal_port_cctv_get(port, &cctv);
        sal_port_speedDuplex_get(port, &live);
        const size_t start = list.size();
        // The separator comes after `start`, so cutting a row back to `start` also removes its
        // separator.
        if (!empty)
            list += ", ";
        text_object o(list);
        o.text("name", port_name(port));
        o.integer("link_status", link);
        o.integer("cctv", cctv);
        o.integer("speed", live.speed);
        std::string desc;
        // A failed description read abandons the whole reply with that code, and the rows built so
        // far are discarded.
        if (int32_t rc = port_description_get(port, desc))
            return rc;
        o.text("description", desc);
        sal_port_linkMedia_get(port, &media);
        o.integer("sfp_link_status", media);
        uint32_t kind = sys_port_lPortMedia_ret(port);
        if ((kind == PORT_MEDIA_FIBER || kind == PORT_MEDIA_COMBO) && !add_module(o, port)) {
            // The port is left out.
            list.resize(start);
            // The remaining ports are still written, but the operation reports STATUS_FAILED.
            status = STATUS_FAILED;
            continue;
        }
        if (poe && port < kPoePorts) {
            // A file that does not parse reports every port as on (0); a
            // parsed one without port states reports 8.
            json_int_t state = !poe_state || poe_ports ? json_integer_value(json_array_get(poe_ports, port)) : 8;
            // A state from 0 to 2 is sent as 1, so a missing entry (read as 0) also shows as 1.
            // Other values, such as 8, pass through unchanged.
            o.integer("poe_status", state >= 0 && state <= 2 ? 1 : state);
            // A missing entry reads as 0.
            o.integer("power_used", json_integer_value(json_array_get(poe_power, port)));
        }
        // A port is locked when it is error-disabled or loop-blocked, including when this comes
        // from its group.
        o.integer("locked", portmask_test(errdisabled, port) || portmask_test(blocked, port));
        o.integer("ip_error", portmask_test(conflict, port));
        o.close();
        empty = false;
    }
    list += ']';
    // When no row was kept, "status" is left out rather than sent as an empty array.
    if (!empty)
        json_object_set_new(result, "status", json_preformatted(list));
    return status;
}

// "dashboard_portsetting"

int portsetting_get(json_t *result, json_t *)
{
    uint32_t port = 0;
    // A bad or missing port fails with no message, unlike "set".
    if (!form_port_number("port", port))
        return STATUS_FAILED;
    set_text(result, "name", port_name(port));
    set_int(result, "idx", port);
    std::string desc;
    if (int32_t rc = port_description_get(port, desc))
        return rc;
    set_text(result, "description", desc);
    uint32_t enable = 0, cctv = 0, link = 0;
    if (int32_t rc = sal_port_enable_get(port, &enable))
        return rc;
    set_int(result, "enable", enable);
    if (int32_t rc = sal_port_cctv_get(port, &cctv))
        return rc;
    set_int(result, "cctv", cctv);
    if (int32_t rc = sal_port_linkStatus_get(port, &link))
        return rc;
    set_int(result, "link_status", link);
    sys_port_speed_t speed = {};
    if (int32_t rc = sal_port_speed_get(port, &speed))
        return rc;
    set_int(result, "auto_speed", speed.autoSpeed);
    sys_port_duplex_t duplex = {};
    if (int32_t rc = sal_port_duplex_get(port, &duplex))
        return rc;
    set_int(result, "auto_duplex", duplex.autoDuplex);
    sys_port_speedDuplex_t live = {};
    // While the link is up, speed and duplex are the live values; otherwise they are the
    // configured ones. A failing live read leaves zeros.
    if (link == 1)
        sal_port_speedDuplex_get(port, &live);
    set_int(result, "speed", link == 1 ? live.speed : speed.speed);
    set_int(result, "duplex", link == 1 ? live.duplex : duplex.duplex);
    uint32_t fc_config = 0, fc_status = 0;
    if (int32_t rc = sal_port_flowCtrl_get(port, &fc_config, &fc_status))
        return rc;
    set_int(result, "fc_config", fc_config);
    set_int(result, "fc_status", fc_status);
    if (board_has_10g_media(port)) {
        int32_t type = 0;
        if (int32_t rc = sal_port_10gMedia_get(port, &type))
            return rc;
        set_int(result, "fiber_10g_mt", type);
    }
    // Without the PoE file, the reply ends with poe_mode "Not_Support" and carries no other PoE
    // keys.
    if (!poe_file_exists()) {
        set_text(result, "poe_mode", "Not_Support");
        return STATUS_OK;
    }
    uint32_t mode = 0;
    // Each PoE value is added only when its read succeeds and name_of finds a text for it. Unknown
    // values are left out.
    if (cfg_poe_mode_get(&mode) == SYS_ERR_OK)
        if (const char *text = name_of(kPoeModeText, mode))
            set_text(result, "poe_mode", text);
    // A port past the PoE ports gets only the mode.
    if (port >= kPoePorts)
        return STATUS_OK;
    uint32_t on = 0, priority = 0;
    int32_t limit = 0;
    if (cfg_poe_port_enable_get(port, &on) == SYS_ERR_OK)
        if (const char *text = name_of(kPoeEnableText, on))
            set_text(result, "poe_enable", text);
    if (cfg_poe_port_priority_get(port, &priority) == SYS_ERR_OK)
        if (const char *text = name_of(kPoePriorityText, priority))
            set_text(result, "priority", text);
    if (cfg_poe_port_power_limit_get(port, &limit) == SYS_ERR_OK)
        set_int(result, "power_limit", limit);
    return STATUS_OK;
}

// The PoE values of "set", each only when given.
struct poe_form {
    // The values are read with form_ul whether or not their fields are present, so the has_ flags
    // alone decide which values are used.
    bool has_enable, has_priority, has_limit;
    uint32_t enable, priority, limit;
};

// The controller takes enable 0 or 1, priority 1 to 3 and a power limit
// within the switch's budget, as the stored settings do: the title of the
// setting whose value is out of range (as the page names its calls), or
// nullptr.
const char *poe_form_refusal(const poe_form &f)
{
    // A negative budget refuses every given limit. With a budget of 370, for example, a limit of
    // 370 passes and 400 is refused.
    const int32_t budget = fds_sys_get_power_budget();
    if (f.has_enable && f.enable > 1)
        return "poe_port_enable_set";
    if (f.has_priority && (f.priority < kPoePriorityMin || f.priority > kPoePriorityMax))
        return "poe_port_priority_set";
    if (f.has_limit && (budget < 0 || f.limit > uint32_t(budget)))
        return "poe_port_power_limit_set";
    return nullptr;
}

// Stores the given PoE values of a PoE port and hands the port's settings to
// the controller in the form of the PoE mode.
void apply_poe(uint32_t port, const poe_form &f)
{
    // The results of these stores and reads are not checked. If the mode read fails, mode stays 0.
    uint32_t mode = 0;
    cfg_poe_mode_get(&mode);
    if (f.has_enable)
        cfg_poe_port_enable_set(port, f.enable);
    if (f.has_priority)
        cfg_poe_port_priority_set(port, f.priority);
    if (f.has_limit)
        cfg_poe_port_power_limit_set(port, int32_t(f.limit));
    if (mode != POE_MODE_AUTO && mode != POE_MODE_MANUAL)
        return;
    // A value not given is the configured one.
    uint32_t enable = 0, priority = 0;
    int32_t limit = 0;
    // The values are re-read after the stores, so the controller gets the given values merged with
    // the stored ones.
    cfg_poe_port_enable_get(port, &enable);
    cfg_poe_port_priority_get(port, &priority);
    cfg_poe_port_power_limit_get(port, &limit);
    poe_port_command(mode, port, enable, priority, limit);
    // The job daemon is restarted after every controller command, and only in auto or manual mode.
    restart_job_daemon();
}

int portsetting_set(json_t *, json_t *msgs)
{
    uint32_t port = 0;
    // A nonzero result from form_port refuses the request; form_port is given msgs for its
    // message.
    if (form_port(msgs, "port", port))
        return STATUS_FAILED;
    char desc[SYS_PORT_DESCP_LEN];
    // The length limit leaves one byte of desc for the terminator.
    if (int status = form_description(msgs, "desc", desc, SYS_PORT_DESCP_LEN - 1))
        return status;
    const uint32_t state = form_on("state");
    const uint32_t cctv = form_on("cctv");
    // When "lastsetting" is on, speed, duplex and flow control are left as they are.
    const bool keep_link = form_on("lastsetting");
    // Absent: no speed of the table.
    const speed_args speed = speed_of_form(form_ul("speed", UINT32_MAX));
    // When the field is absent, the value is 1, which sets neither flag. sal_port_duplex_set then
    // receives (false, false).
    const uint32_t duplex = form_ul("duplex", kDuplexFormNone);
    const uint32_t flow = form_on("flowControl");
    const bool has_media = board_has_10g_media(port);
    int32_t media = PORT_10G_MEDIA_AUTO;
    if (has_media)
        if (int status = form_media10g(PORT_10G_MEDIA_AUTO, media))
            return status;
    // PoE fields are ignored on a unit without the PoE file and on ports past the PoE ports.
    const bool poe = poe_file_exists() && port < kPoePorts;
    poe_form pf = {form_value("poeEnable") != nullptr, form_value("poePriority") != nullptr,
                   form_value("poePowerLimit") != nullptr, form_ul("poeEnable"), form_ul("poePriority"),
                   form_ul("poePowerLimit")};
    // Checked before the first change, with the refusal of the setting.
    if (const char *title = poe ? poe_form_refusal(pf) : nullptr)
        return fail_error(msgs, title, SYS_ERR_INPUT);

    // The changes are applied one by one. A failure returns with the earlier changes already in
    // effect and nothing saved.
    if (int32_t rc = sal_port_descp_set(port, desc))
        return fail_error(msgs, "port_descp_set", rc);
    if (int32_t rc = sal_port_enable_set(port, state))
        return fail_error(msgs, "port_enable_set", rc);
    if (int32_t rc = sal_port_cctv_set(port, cctv))
        return fail_error(msgs, "port_cctv_set", rc);
    // Speed, duplex and flow control are written only when neither "lastsetting" nor cctv is on.
    if (!keep_link && !cctv) {
        if (int32_t rc = sal_port_speed_set(port, speed.autoSpeed, speed.speed))
            return fail_error(msgs, "port_speed_set", rc);
        if (int32_t rc = sal_port_duplex_set(port, duplex == kDuplexFormAuto, duplex == kDuplexFormFull))
            return fail_error(msgs, "port_duplex_set", rc);
        if (int32_t rc = sal_port_flowCtrl_set(port, flow))
            return fail_error(msgs, "port_flowCtrl_set", rc);
    }
    if (has_media)
        if (int32_t rc = sal_port_10gMedia_set(port, media))
            return fail_error(msgs, "port_10gMedia_set", rc);
    // PoE stores and commands report no errors, so the save below still runs.
    if (poe)
        apply_poe(port, pf);
    return save_config();
}

int portsetting_unlock(json_t *, json_t *msgs)
{
    uint32_t port = 0;
    // With no port field, port stays 0. A port field that is present but invalid fails with no
    // message.
    if (form_value("port") && !form_port_number("port", port))
        return STATUS_FAILED;
    // A trunk member is unlocked through its group's logical port.
    if (sys_trunk_portRole_ret(port) == SYS_TRUNK_ROLE_MEMBER)
        port = sys_trunk_portTrunkInfo_ret(port, SYS_TRUNK_INFO_LPORT);
    if (int32_t rc = sal_port_enable_set(port, 1))
        return fail_error(msgs, "port_enable_set", rc);
    if (int32_t rc = sal_loop_ports_unlock_set(port))
        return fail_error(msgs, "port_loop_unlock_set", rc);
    // Nothing is saved to the configuration here, unlike in "set".
    return STATUS_OK;
}

// "system_profile"

struct profile_text {
    // Each entry holds the form field, the title for a failure message and the library setter.
    const char *field, *title;
    int32_t (*set)(const char *);
};
constexpr profile_text kProfileTexts[] = {
    {"systemName", "sys_systemName_set", sal_sys_systemName_set},
    {"location", "sys_systemLocation_set", sal_sys_systemLocation_set},
    {"contact", "sys_systemContact_set", sal_sys_systemContact_set},
};

int profile_set(json_t *, json_t *msgs)
{
    // Every text is checked before any is stored; a missing one stays as it is.
    for (const profile_text &t : kProfileTexts)
        if (const char *text = form_value(t.field); text && sal_util_string_chk(text, 0, 0, 1))
            return fail_error(msgs, "Invalid String", STATUS_FAILED);
    // The texts are stored in table order. A failure stops there, with the earlier texts already
    // stored and no save.
    for (const profile_text &t : kProfileTexts)
        if (const char *text = form_value(t.field))
            if (int32_t rc = t.set(text))
                return fail_error(msgs, t.title, rc);
    return save_config();
}

// ---- Operation tables ------------------------------------------------------

constexpr page_op kPortstatusOps[] = {
    {"init", portstatus_init, LEVEL_USER},
    {"get", portstatus_get, LEVEL_USER},
};
// Every port-setting operation, "get" included, needs the admin level, unlike the port-status
// operations.
constexpr page_op kPortsettingOps[] = {
    {"get", portsetting_get, LEVEL_ADMIN},
    {"set", portsetting_set, LEVEL_ADMIN},
    {"unlock", portsetting_unlock, LEVEL_ADMIN},
};
constexpr page_op kProfileOps[] = {
    {"set", profile_set, LEVEL_ADMIN},
};

} // namespace

// ---- Handlers --------------------------------------------------------------

int dashboard_portstatus() { return page_frame(kPortstatusOps, check_authUser); }
int dashboard_portsetting() { return page_frame(kPortsettingOps, check_authUser); }
int system_profile() { return page_frame(kProfileOps, check_authUser); }
