// "switch_lan_port_setting": the copper and fiber port lists with their
// configured and live link parameters, the descriptions of every logical
// port, and the change of one port ("edit") or of a set of ports ("set").
#include "pages/switching/port_setting.h"

#include <jansson.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/form.h"
#include "frontend/frame.h"
#include "frontend/json.h"
#include "frontend/messages.h"
#include "frontend/port_loop.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "pages/common/port_form.h"
#include "pages/common/ports.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

// The media type a change without "mt_10G" keeps: none is set.
constexpr int32_t kMediaNone = 109;
constexpr size_t kDescMax = SYS_PORT_DESCP_LEN - 1;

// The values a change applies to each port; all zero for every request.
struct port_change {
    bool enable = false;
    bool cctv = false;
    bool lastsetting = false;
    speed_args speed;
    uint32_t autoDuplex = 0;
    uint32_t full = 0;
    bool flowControl = false;
    int32_t media10g = kMediaNone;
};

// "speed" and "duplex" into the change; without "speed" the speed arguments
// stay (0, 0), as for a code the table does not hold.
void read_speed_duplex(port_change &c)
{
    c.speed = speed_of_form(form_ul("speed", UINT32_MAX));
    if (const char *v = form_value("duplex")) {
        uint32_t duplex = sys_util_str2ul_ret(v);
        c.autoDuplex = duplex == 0;
        c.full = duplex == 2;
    }
}

// ---- Operation functions ---------------------------------------------------

// Applies the change to one port in the page's order; `desc` (edit only) is
// set after the media type.
void apply_change(uint32_t port, const port_change &c, const char *desc, step_recorder &step)
{
    if (sys_port_lPortMedia_ret(port) == PORT_MEDIA_FIBER && c.media10g >= 0 && c.media10g < kMediaNone &&
        !step("port_10gMedia_set", sal_port_10gMedia_set(port, c.media10g)))
        return;
    if (desc && !step("port_descp_set", sal_port_descp_set(port, desc)))
        return;
    if (!step("port_enable_set", sal_port_enable_set(port, c.enable)) ||
        !step("port_cctv_set", sal_port_cctv_set(port, c.cctv)))
        return;
    if (c.lastsetting || c.cctv)
        return;
    // A full duplex is set after the speed it needs; otherwise the duplex
    // goes first.
    if (c.full) {
        if (!step("port_speed_set", sal_port_speed_set(port, c.speed.autoSpeed, c.speed.speed)) ||
            !step("port_duplex_set", sal_port_duplex_set(port, c.autoDuplex, 1)))
            return;
    } else if (!step("port_duplex_set", sal_port_duplex_set(port, c.autoDuplex, 0)) ||
               !step("port_speed_set", sal_port_speed_set(port, c.speed.autoSpeed, c.speed.speed))) {
        return;
    }
    step("port_flowCtrl_set", sal_port_flowCtrl_set(port, c.flowControl));
}

// One port of the copper or fiber list, appended to `out` as a JSON object;
// 0 or the failing read's code.
int32_t port_entry(uint32_t port, bool fiber, std::string &out)
{
    std::string desc;
    uint32_t enable = 0, cctv = 0, fc_config = 0, fc_status = 0, detect = 0;
    int32_t media10g = 0;
    port_link link;
    step_recorder step;
    if (int32_t rc = port_description_get(port, desc))
        return rc;
    if (int32_t rc = sal_port_enable_get(port, &enable))
        return rc;
    if (int32_t rc = sal_port_cctv_get(port, &cctv))
        return rc;
    if (!port_link_read(port, link, step))
        return step.rc();
    if (fiber) {
        if (int32_t rc = sal_port_10gMedia_get(port, &media10g))
            return rc;
        if (int32_t rc = sal_port_fiber_linkdetect_get(port, &detect))
            return rc;
    }
    if (int32_t rc = sal_port_flowCtrl_get(port, &fc_config, &fc_status))
        return rc;

    // Members as literal text: the keys are constant names.
    auto number = [&out](std::string_view member, long long n) {
        out += member;
        json_append_integer(out, n);
    };
    out += R"({"name": )";
    json_append_string(out, port_name(port));
    out += R"(, "description": )";
    json_append_string(out, desc);
    number(R"(, "enable": )", enable);
    number(R"(, "cctv": )", cctv);
    number(R"(, "link_status": )", link.link);
    number(R"(, "auto_speed": )", link.speed.autoSpeed);
    number(R"(, "auto_duplex": )", link.duplex.autoDuplex);
    number(R"(, "speed": )", link.speed_now);
    number(R"(, "duplex": )", link.duplex_now);
    if (fiber) {
        number(R"(, "fiber_10g_mt": )", media10g);
        number(R"(, "fiber_link_detect": )", detect);
    }
    number(R"(, "fc_config": )", fc_config);
    number(R"(, "fc_status": )", fc_status);
    out += '}';
    return SYS_ERR_OK;
}

// The physical ports of one medium as the "status" array. Written as text:
// a value per item costs more than all the reads of a port.
int port_list(json_t *result, bool fiber)
{
    const uint32_t physical = physical_port_count();
    std::string list = "[";
    list.reserve(physical * 256);
    bool empty = true;
    for (uint32_t port = 0; port < physical; ++port) {
        sys_board_port_conf_t conf;
        if (int32_t rc = board_port_conf_read(port, conf))
            return rc;
        if ((conf.media == BOARD_PORT_MEDIA_FIBER) != fiber)
            continue;
        if (!empty)
            list += ", ";
        if (int32_t read = port_entry(port, fiber, list))
            return read;
        empty = false;
    }
    list += ']';
    if (!empty)
        json_object_set_new(result, "status", json_preformatted(list));
    return STATUS_OK;
}

int get_copper(json_t *result, json_t *) { return port_list(result, false); }
int get_fiber(json_t *result, json_t *) { return port_list(result, true); }

int get_description(json_t *result, json_t *)
{
    json_ref list(json_array());
    const uint32_t count = sys_logic_port_num_ret();
    for (uint32_t port = 0; port < count; ++port) {
        std::string desc;
        if (int32_t rc = port_description_get(port, desc))
            return rc;
        json_ref entry(json_object());
        set_text(entry.get(), "name", port_name(port));
        set_text(entry.get(), "description", desc);
        json_array_append_new(list.get(), entry.release());
    }
    if (json_array_size(list.get()) > 0)
        json_object_set_new(result, "descriptions", list.release());
    return STATUS_OK;
}

int set(json_t *, json_t *msgs)
{
    sys_logic_portmask_t mask;
    if (form_port_list(msgs, "ports", mask) != 0)
        return STATUS_FAILED;
    port_change c;
    c.enable = form_on("state");
    c.cctv = form_on("cctv");
    read_speed_duplex(c);
    if (int status = form_media10g(kMediaNone, c.media10g))
        return status;
    c.flowControl = form_on("flowControl");
    return per_port_loop(msgs, mask_ports(mask),
                         [&](uint32_t port, step_recorder &step) { apply_change(port, c, nullptr, step); });
}

int edit(json_t *, json_t *msgs)
{
    // Without "port" the first port; a port that does not convert changes
    // nothing.
    uint32_t port = 0;
    if (form_port(msgs, "port", port) != 0)
        return STATUS_FAILED;
    char desc[SYS_PORT_DESCP_LEN];
    if (int status = form_description(msgs, "desc", desc, kDescMax))
        return status;
    port_change c;
    c.enable = form_on("state");
    c.cctv = form_on("cctv");
    c.lastsetting = form_on("lastsetting");
    read_speed_duplex(c);
    c.flowControl = form_on("flowControl");
    if (int status = form_media10g(kMediaNone, c.media10g))
        return status;
    step_recorder step;
    apply_change(port, c, desc, step);
    if (step.failed())
        return fail_error(msgs, step.title(), step.rc());
    return save_config();
}

// ---- Operation table -------------------------------------------------------

constexpr page_op kOps[] = {
    {"get_copper", get_copper, LEVEL_USER},
    {"get_fiber", get_fiber, LEVEL_USER},
    {"get_description", get_description, LEVEL_USER},
    {"set", set, LEVEL_ADMIN},
    {"edit", edit, LEVEL_ADMIN},
};

} // namespace

// ---- Handler ---------------------------------------------------------------

int switch_lan_port_setting() { return page_frame(kOps, check_authUser); }
