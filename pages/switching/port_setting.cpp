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
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

constexpr char kInvalidString[] = "Invalid String";
// "mt_10G" of 109 or more: the operation ends with this status, no message.
constexpr int STATUS_MEDIA_RANGE = 19;
constexpr int32_t kMediaMissing = 109;
constexpr int32_t kMediaFixedMax = 10;  // below: a fixed type, passed unchanged
constexpr int32_t kMediaRangeType = 100; // 10 to 108 all mean this type
constexpr size_t kDescMax = SYS_PORT_DESCP_LEN - 1;
// The board port configuration answers these besides 0 with the record filled.
constexpr int32_t kBoardAccepted[] = {SYS_ERR_OK, SYS_ERR_BOARD_PORT_COMBO, SYS_ERR_BOARD_PORT_NO_PHY};

// "speed" form codes to the speed arguments; any other code is {0, 0}.
struct speed_row {
    uint32_t form;
    uint32_t autoSpeed;
    uint32_t speed;
};
constexpr speed_row kSpeeds[] = {
    {0, 1, 4}, {1, 1, 0}, {2, 1, 1}, {3, 1, 2}, {4, 1, 3}, {6, 0, 1}, {7, 0, 2}, {16, 0, 9},
};

// The values a change applies to each port; all zero for every request.
struct port_change {
    bool enable = false;
    bool cctv = false;
    bool lastsetting = false;
    uint32_t autoSpeed = 0;
    uint32_t speed = 0;
    uint32_t autoDuplex = 0;
    uint32_t full = 0;
    bool flowControl = false;
    int32_t media10g = kMediaMissing;
};

// "speed" and "duplex" into the change.
void read_speed_duplex(port_change &c)
{
    uint32_t form = form_ul("speed");
    for (const speed_row &row : kSpeeds)
        if (row.form == form) {
            c.autoSpeed = row.autoSpeed;
            c.speed = row.speed;
        }
    if (const char *v = form_value("duplex")) {
        uint32_t duplex = sys_util_str2ul_ret(v);
        c.autoDuplex = duplex == 0;
        c.full = duplex == 2;
    }
}

// "mt_10G": 0 or STATUS_MEDIA_RANGE. Absent: the type stays "none".
int read_media10g(port_change &c)
{
    const char *v = form_value("mt_10G");
    if (!v)
        return STATUS_OK;
    int32_t type = int32_t(sys_util_str2ul_ret(v));
    if (type >= kMediaMissing)
        return STATUS_MEDIA_RANGE;
    c.media10g = type < kMediaFixedMax ? type : kMediaRangeType;
    return STATUS_OK;
}

// ---- Operation functions ---------------------------------------------------

// Applies the change to one port in the page's order; `desc` (edit only) is
// set after the media type. Returns 0 or the failing call's code with its
// title in `title`.
int32_t apply_change(uint32_t port, const port_change &c, const char *desc, const char *&title)
{
    int32_t rc = SYS_ERR_OK;
    auto step = [&](const char *name, int32_t result) {
        if (rc == SYS_ERR_OK && result != SYS_ERR_OK) {
            rc = result;
            title = name;
        }
        return rc == SYS_ERR_OK;
    };
    if (sys_port_lPortMedia_ret(port) == PORT_MEDIA_FIBER && c.media10g >= 0 && c.media10g < kMediaMissing &&
        !step("port_10gMedia_set", sal_port_10gMedia_set(port, c.media10g)))
        return rc;
    if (desc && !step("port_descp_set", sal_port_descp_set(port, desc)))
        return rc;
    if (!step("port_enable_set", sal_port_enable_set(port, c.enable)) ||
        !step("port_cctv_set", sal_port_cctv_set(port, c.cctv)))
        return rc;
    if (c.lastsetting || c.cctv)
        return rc;
    // A full duplex is set after the speed it needs; otherwise the duplex
    // goes first.
    if (c.full) {
        if (!step("port_speed_set", sal_port_speed_set(port, c.autoSpeed, c.speed)) ||
            !step("port_duplex_set", sal_port_duplex_set(port, c.autoDuplex, 1)))
            return rc;
    } else if (!step("port_duplex_set", sal_port_duplex_set(port, c.autoDuplex, 0)) ||
               !step("port_speed_set", sal_port_speed_set(port, c.autoSpeed, c.speed))) {
        return rc;
    }
    step("port_flowCtrl_set", sal_port_flowCtrl_set(port, c.flowControl));
    return rc;
}

// One port of the copper or fiber list, appended to `out` as a JSON object;
// 0 or the failing read's code.
int32_t port_entry(uint32_t port, bool fiber, std::string &out)
{
    char desc[SYS_PORT_DESCP_LEN] = {};
    uint32_t enable = 0, cctv = 0, fc_config = 0, fc_status = 0, detect = 0;
    int32_t media10g = 0;
    port_link link;
    const char *title = "";
    if (int32_t rc = sal_port_descp_get(port, desc))
        return rc;
    if (int32_t rc = sal_port_enable_get(port, &enable))
        return rc;
    if (int32_t rc = sal_port_cctv_get(port, &cctv))
        return rc;
    if (int32_t rc = port_link_read(port, link, title))
        return rc;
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
    json_append_string(out, bounded_text(desc, sizeof desc));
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
    const uint32_t physical = sys_logic_port_num_ret() - 8;
    std::string list = "[";
    list.reserve(physical * 256);
    bool empty = true;
    for (uint32_t port = 0; port < physical; ++port) {
        sys_board_port_conf_t conf{};
        int32_t rc = sal_sys_boardPortConf_get(port, &conf);
        bool accepted = false;
        for (int32_t ok : kBoardAccepted)
            accepted = accepted || rc == ok;
        if (!accepted)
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
        // Groups' descriptions too: the same 33-byte buffer for every port.
        char desc[SYS_PORT_DESCP_LEN] = {};
        if (int32_t rc = sal_port_descp_get(port, desc))
            return rc;
        json_ref entry(json_object());
        json_object_set_new(entry.get(), "name", json_string_lossy(port_name(port)));
        json_object_set_new(entry.get(), "description", json_string_lossy(bounded_text(desc, sizeof desc)));
        json_array_append_new(list.get(), entry.release());
    }
    if (json_array_size(list.get()) > 0)
        json_object_set_new(result, "descriptions", list.release());
    return STATUS_OK;
}

int set_ports(json_t *, json_t *msgs)
{
    sys_logic_portmask_t mask;
    if (form_port_list(msgs, "ports", mask) != 0)
        return STATUS_FAILED;
    port_change c;
    c.enable = form_on("state");
    c.cctv = form_on("cctv");
    read_speed_duplex(c);
    if (int status = read_media10g(c))
        return status;
    c.flowControl = form_on("flowControl");
    return per_port_loop(msgs, mask_ports(mask),
                         [&](uint32_t port, const char *&title) { return apply_change(port, c, nullptr, title); });
}

int edit_port(json_t *, json_t *msgs)
{
    // Without "port" the first port; a port that does not convert changes
    // nothing.
    uint32_t port = 0;
    if (form_port(msgs, "port", port) != 0)
        return STATUS_FAILED;
    char desc[SYS_PORT_DESCP_LEN];
    if (form_text("desc", desc, kDescMax) && sal_util_string_chk(desc, 0, 0, 1) != 0)
        return fail_error(msgs, kInvalidString, STATUS_FAILED);
    port_change c;
    c.enable = form_on("state");
    c.cctv = form_on("cctv");
    c.lastsetting = form_on("lastsetting");
    read_speed_duplex(c);
    c.flowControl = form_on("flowControl");
    if (int status = read_media10g(c))
        return status;
    const char *title = "";
    if (int32_t rc = apply_change(port, c, desc, title))
        return fail_error(msgs, title, rc);
    return save_config();
}

// ---- Operation table -------------------------------------------------------

constexpr page_op ops[] = {
    {"get_copper", get_copper, LEVEL_USER},
    {"get_fiber", get_fiber, LEVEL_USER},
    {"get_description", get_description, LEVEL_USER},
    {"set", set_ports, LEVEL_ADMIN},
    {"edit", edit_port, LEVEL_ADMIN},
};

} // namespace

// ---- Handler ---------------------------------------------------------------

int switch_lan_port_setting() { return page_frame(ops, check_authUser); }
