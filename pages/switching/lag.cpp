// The link aggregation and LACP pages, each a framed page with "get" and
// "set": "switch_lan_lag_setting" (load-balancing algorithm),
// "switch_lan_lag_port_setting" (state, speed and flow control of the group
// ports), "switch_lan_lag_management" (members of each group, static or
// LACP, and its description), "switch_lan_lacp_setting" (LACP on/off and the
// system priority) and "switch_lan_lacp_port_setting" (LACP priority and
// timeout of the physical ports).
//
// Group t (0 to 7) is logical port N - 8 + t; its members are physical ports.
#include "pages/switching/lag.h"

#include <jansson.h>

#include <cstdint>
#include <string>
#include <vector>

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
#include "platform/masks.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

constexpr uint32_t kDefaultSystemPriority = 32768;
constexpr uint32_t kMaxPriority = 0xffff;
constexpr uint32_t kMaxTimeout = 1; // 0 long, 1 short
constexpr uint32_t kMaxLacpEnable = 1;

// The refusal of a group name that the description rule refuses, as the
// port descriptions are refused.

// The group type the management page shows, by role.
enum lag_type : int { LAG_TYPE_NONE = 0, LAG_TYPE_STATIC = 1, LAG_TYPE_LACP = 2 };

// "speed" of the group port page: the speed arguments and the duplex auto
// flag; any other value, or none, is kSpeedOther.
struct lag_speed {
    uint32_t form;
    uint32_t autoSpeed;
    uint32_t speed;
    uint32_t autoDuplex;
};
constexpr lag_speed kSpeeds[] = {
    {0, 1, PORT_SPEED_ALL, 1},    {1, 1, PORT_SPEED_10M, 1},  {2, 1, PORT_SPEED_100M, 1},
    {3, 1, PORT_SPEED_1000M, 0},  {4, 1, PORT_SPEED_10M_100M, 1}, {6, 0, PORT_SPEED_100M, 1},
    {7, 0, PORT_SPEED_1000M, 0},  {8, 0, PORT_SPEED_10G, 1},
};
constexpr lag_speed kSpeedOther = {0, 0, PORT_SPEED_10M, 1};
// With "speed" 8: the "media_type" values passed as they are; any other is 0.
constexpr int32_t kMediaTypes[] = {1, 2, 5, 6, 7, 8};

// The name of algorithm `algo`; "" past the table's last named row.
std::string algo_name(uint32_t algo)
{
    for (uint32_t row = 0; text_trunk_algo[row][0]; ++row)
        if (row == algo)
            return bounded_text(text_trunk_algo[row], SYS_TEXT_ROW);
    return {};
}

// Deletes the IP source guard bindings in use whose port is in `ports`,
// hidden ones (kind 4) excepted: 0 or the failing call's code.
int32_t drop_bindings(json_t *msgs, const sys_logic_portmask_t &ports)
{
    const uint32_t size = sys_isg_bindingMaxEntryNum_ret();
    for (uint32_t index = 0; index < size; ++index) {
        sys_isg_bind_entry_t entry = {};
        // A binding that cannot be read might be one to delete: stop.
        if (int32_t rc = sal_isg_bind_entry_get(index, &entry))
            return fail_error(msgs, "_impv_del", rc);
        if (!entry.used || entry.kind == SYS_ISG_KIND_HIDDEN || !portmask_test(ports, entry.port))
            continue;
        if (int32_t rc = sal_isg_bind_entry_del(&entry))
            return fail_error(msgs, "_impv_del", rc);
    }
    return SYS_ERR_OK;
}

// ---- Operation functions ---------------------------------------------------

int lag_setting_get(json_t *result, json_t *msgs)
{
    uint32_t algo = 0;
    if (int32_t rc = sal_trunk_hashAlgo_get(&algo))
        return warn_failed(msgs, "hashAlgo_get", rc);
    set_text(result, "hash_alg", algo_name(algo));
    return STATUS_OK;
}

int lag_setting_set(json_t *, json_t *msgs)
{
    if (form_value("hashAlg"))
        if (int32_t rc = sal_trunk_hashAlgo_set(form_ul("hashAlg")))
            return warn_failed(msgs, "hashAlgo_set", rc);
    return save_config();
}

// One group port of the port page, read through `step`; a failing
// description read is recorded under the title "" (no message).
void lag_port_entry(uint32_t port, json_t *list, step_recorder &step)
{
    json_ref o(json_object());
    set_text(o.get(), "port", port_name(port));
    std::string desc;
    if (!step("", port_description_get(port, desc)))
        return;
    set_text(o.get(), "description", desc);
    if (sys_trunk_portRole_ret(port) != SYS_TRUNK_ROLE_EMPTY) {
        sys_logic_portmask_t members;
        portmask_clear(members);
        if (!step("trunk_member_get",
                  sal_trunk_member_get(sys_trunk_portTrunkInfo_ret(port, SYS_TRUNK_INFO_ID), &members)))
            return;
        std::vector<uint32_t> ports = mask_ports(members);
        set_int(o.get(), "type", ports.empty() ? 0 : sys_port_lPort2Type_ret(ports.front()));
    }
    uint32_t enable = 0, fc_config = 0, fc_status = 0;
    int32_t media = 0;
    port_link link;
    if (!step("port_enable_get", sal_port_enable_get(port, &enable)) || !port_link_read(port, link, step) ||
        !step("port_10g_media_get", sal_port_10gMedia_get(port, &media)) ||
        !step("port_flowCtrl_get", sal_port_flowCtrl_get(port, &fc_config, &fc_status)))
        return;
    set_int(o.get(), "enable", enable);
    set_int(o.get(), "link_status", link.link);
    set_int(o.get(), "auto_speed", link.speed.autoSpeed);
    set_int(o.get(), "speed", link.speed_now);
    set_int(o.get(), "autoDuplex", link.duplex.autoDuplex);
    set_int(o.get(), "duplex", link.duplex_now);
    if (media != 0)
        set_int(o.get(), "media_type", media);
    set_int(o.get(), "flow_control_config", fc_config);
    set_int(o.get(), "flow_control_status", fc_status);
    json_array_append_new(list, o.release());
}

int lag_port_get(json_t *result, json_t *msgs)
{
    const uint32_t count = sys_logic_port_num_ret();
    json_object_set_new(result, "ports", port_name_array(physical_port_count(), count));
    json_ref list(json_array());
    for (uint32_t port = physical_port_count(); port < count; ++port) {
        step_recorder step;
        lag_port_entry(port, list.get(), step);
        if (step.failed()) {
            if (!*step.title())
                return step.rc(); // the description read: the library's code, no message
            return warn_failed(msgs, step.title(), step.rc());
        }
    }
    json_object_set_new(result, "status", list.release());
    return STATUS_OK;
}

int lag_port_set(json_t *, json_t *msgs)
{
    sys_logic_portmask_t ports;
    if (form_port_list(msgs, "ports", ports) != 0)
        return STATUS_FAILED;
    const bool enable = form_on("state");
    const bool flow = form_on("flowControl");
    lag_speed s = kSpeedOther;
    if (form_value("speed")) {
        const uint32_t code = form_ul("speed");
        for (const lag_speed &row : kSpeeds)
            if (row.form == code)
                s = row;
    }
    int32_t media = 0;
    if (s.speed == PORT_SPEED_10G) {
        const uint32_t wanted = form_ul("media_type");
        for (int32_t type : kMediaTypes)
            if (uint32_t(type) == wanted)
                media = type;
    }
    return per_port_loop(msgs, mask_ports(ports), [&](uint32_t port, step_recorder &step) {
        if (!step("port_enable_set", sal_port_enable_set(port, enable)))
            return;
        if (s.speed == PORT_SPEED_10G) {
            if (!step("port_10g_media_set", sal_port_10gMedia_set(port, media)))
                return;
        } else if (!step("port_speed_set", sal_port_speed_set(port, s.autoSpeed, s.speed)) ||
                   !step("port_duplex_set", sal_port_duplex_set(port, s.autoDuplex, 0))) {
            return;
        }
        // kept: the browser expects this title for a failing flow control
        step("port_speed_set", sal_port_flowCtrl_set(port, flow));
    });
}

// One group of the management page.
int lag_status_entry(uint32_t trunk, json_t *list, json_t *msgs)
{
    const uint32_t port = lag_port(trunk);
    lag_members group;
    if (int status = lag_members_read(msgs, trunk, group))
        return status;
    std::string desc;
    // kept: the browser expects "activeMember_get" for the group port reads
    if (int32_t rc = port_description_get(port, desc))
        return warn_failed(msgs, "activeMember_get", rc);
    const uint32_t role = sys_trunk_portRole_ret(port);
    int32_t media = 0;
    if (int32_t rc = sal_port_10gMedia_get(port, &media))
        return warn_failed(msgs, "port_10g_media_get", rc);
    json_ref o(json_object());
    set_text(o.get(), "port", port_name(port));
    set_int(o.get(), "port_number", trunk);
    set_text(o.get(), "description", desc);
    set_int(o.get(), "type", role == SYS_TRUNK_ROLE_STATIC ? LAG_TYPE_STATIC
                             : role == SYS_TRUNK_ROLE_LACP ? LAG_TYPE_LACP
                                                           : LAG_TYPE_NONE);
    set_int(o.get(), "port_type", media != 0 ? 1 : 0);
    if (sys_util_bitmaskIsClear_ret(group.members.bits, 0, physical_port_count())) {
        set_int(o.get(), "port_mask_clear", 1);
    } else {
        uint32_t link = 0;
        if (int32_t rc = sal_port_linkStatus_get(port, &link))
            return warn_failed(msgs, "activeMember_get", rc);
        set_int(o.get(), "link_status", link);
    }
    set_text(o.get(), "active", port_list_text(group.active));
    set_text(o.get(), "standby", port_list_text(group.standby));
    json_array_append_new(list, o.release());
    return STATUS_OK;
}

int management_get(json_t *result, json_t *msgs)
{
    json_object_set_new(result, "ports", port_name_array(0, physical_port_count()));
    json_ref list(json_array());
    for (uint32_t trunk = 0; trunk < SYS_TRUNK_NUM; ++trunk)
        if (int status = lag_status_entry(trunk, list.get(), msgs))
            return status;
    json_object_set_new(result, "status", list.release());
    return STATUS_OK;
}

int management_set(json_t *, json_t *msgs)
{
    sys_logic_portmask_t ports;
    if (form_port_list(msgs, "ports", ports) != 0)
        return STATUS_FAILED;
    const uint32_t trunk = form_ul("trunk");
    const bool lacp = form_ul("isLACP") == 1;
    // One byte over: too long a name is refused by the library below.
    // Markup, quotes and control characters are refused before any change.
    char name[SYS_PORT_DESCP_LEN + 1];
    if (int status = form_description(msgs, "editName", name, SYS_PORT_DESCP_LEN))
        return status;
    const uint32_t first = physical_port_count();
    // A group number past the groups, or a group among the members, changes
    // nothing.
    const std::vector<uint32_t> members = mask_ports(ports);
    if (trunk >= SYS_TRUNK_NUM)
        return STATUS_BAD_VALUE;
    for (uint32_t port : members)
        if (port >= first)
            return STATUS_BAD_VALUE;
    const uint32_t group_port = lag_port(trunk);
    // A member of another group: refused as the library refuses it, before
    // the description or any binding changes.
    for (uint32_t port : members) {
        const uint32_t group = sys_trunk_portTrunkInfo_ret(port, SYS_TRUNK_INFO_ID);
        if (group < SYS_TRUNK_NUM && group != trunk)
            return warn_failed(msgs, lacp ? "Set LACP Member" : "Set Static Member", SYS_ERR_ENTRY_EXIST);
    }

    if (int32_t rc = sal_port_descp_set(group_port, name))
        return warn_failed(msgs, "Set Port Description", rc);
    if (members.empty()) {
        sys_logic_portmask_t own;
        portmask_clear(own);
        portmask_set(own, group_port);
        if (int32_t rc = drop_bindings(msgs, own))
            return rc;
        if (int32_t rc = sal_trunk_group_del(trunk))
            return warn_failed(msgs, "Del Trunk Group", rc);
        return save_config();
    }
    if (int32_t rc = drop_bindings(msgs, ports))
        return rc;
    sys_logic_portmask_t configured;
    portmask_clear(configured);
    if (int32_t rc = cfg_trunk_member_get(trunk, &configured))
        return warn_failed(msgs, "Get Trunk Member", rc);
    const bool had_members = sys_util_bitmaskIsClear_ret(configured.bits, 0, first) == 0;
    const uint32_t role = sys_trunk_portRole_ret(group_port);
    // A group of the other kind goes first.
    if (had_members && role == (lacp ? SYS_TRUNK_ROLE_STATIC : SYS_TRUNK_ROLE_LACP))
        if (int32_t rc = sal_trunk_group_del(trunk))
            return warn_failed(msgs, "Del Trunk Group", rc);
    if (lacp) {
        if (int32_t rc = sal_lacp_member_set(trunk, &ports))
            return warn_failed(msgs, "Set LACP Member", rc);
        if (int32_t rc = sal_lacp_activeMode_set(trunk, &ports))
            return warn_failed(msgs, "Set LACP Mode", rc);
    } else if (int32_t rc = sal_trunk_staticMember_set(trunk, &ports))
        return warn_failed(msgs, "Set Static Member", rc);
    return save_config();
}

int lacp_get(json_t *result, json_t *msgs)
{
    uint32_t enable = 0, priority = 0;
    if (int32_t rc = sal_lacp_enable_get(&enable))
        return warn_failed(msgs, "lacp_enable_get", rc);
    if (int32_t rc = sal_lacp_systemPriority_get(&priority))
        return warn_failed(msgs, "systemPriority_get", rc);
    set_int(result, "enable", enable);
    set_int(result, "priority", priority);
    return STATUS_OK;
}

int lacp_set(json_t *, json_t *msgs)
{
    const uint32_t enable = form_ul("enable", 1);
    const uint32_t priority = form_ul("priority", kDefaultSystemPriority);
    // Both values checked first, so that a refused priority does not leave
    // the enable changed; the refusal is the one the library gives.
    if (enable > kMaxLacpEnable)
        return fail_error(msgs, "lacp_enable_set", SYS_ERR_INPUT);
    if (priority > kMaxPriority)
        return fail_error(msgs, "lacp_systemPriority_set", SYS_ERR_INPUT);
    if (int32_t rc = sal_lacp_enable_set(enable))
        return fail_error(msgs, "lacp_enable_set", rc);
    if (int32_t rc = sal_lacp_systemPriority_set(priority))
        return fail_error(msgs, "lacp_systemPriority_set", rc);
    return save_config();
}

int lacp_port_get(json_t *result, json_t *msgs)
{
    const uint32_t physical = physical_port_count();
    json_object_set_new(result, "ports", port_name_array(0, physical));
    json_ref list(json_array());
    for (uint32_t port = 0; port < physical; ++port) {
        uint32_t priority = 0, timeout = 0;
        if (int32_t rc = sal_lacp_portPriority_get(port, &priority))
            return fail_error(msgs, "lacp_portPriority_get", rc);
        if (int32_t rc = sal_lacp_portTimeout_get(port, &timeout))
            return fail_error(msgs, "lacp_portTimeout_get", rc);
        json_ref o(json_object());
        set_text(o.get(), "port", port_name(port));
        set_int(o.get(), "priority", priority);
        set_int(o.get(), "timeout", timeout);
        json_array_append_new(list.get(), o.release());
    }
    json_object_set_new(result, "status", list.release());
    return STATUS_OK;
}

int lacp_port_set(json_t *, json_t *msgs)
{
    sys_logic_portmask_t ports;
    if (form_port_list(msgs, "ports", ports) != 0)
        return STATUS_FAILED;
    const uint32_t priority = form_ul("priority") & kMaxPriority;
    const uint32_t timeout = form_ul("timeout");
    std::vector<uint32_t> physical_ports;
    for (uint32_t port : mask_ports(ports))
        if (port < physical_port_count())
            physical_ports.push_back(port);
    // Checked first, so that a refused timeout does not leave ports half
    // changed; the refusal is the one the library gives its first port.
    // kept: the browser expects the priority's title for the timeout too
    if (timeout > kMaxTimeout && !physical_ports.empty())
        return fail_error(msgs, "lacp_portPriority_set", SYS_ERR_INPUT);
    for (uint32_t port : physical_ports) {
        if (int32_t rc = sal_lacp_portPriority_set(port, priority))
            return fail_error(msgs, "lacp_portPriority_set", rc);
        // kept: the browser expects the priority's title for the timeout too
        if (int32_t rc = sal_lacp_portTimeout_set(port, timeout))
            return fail_error(msgs, "lacp_portPriority_set", rc);
    }
    return save_config();
}

// ---- Operation tables ------------------------------------------------------

constexpr page_op kLagSettingOps[] = {
    {"get", lag_setting_get, LEVEL_USER},
    {"set", lag_setting_set, LEVEL_ADMIN},
};
constexpr page_op kLagPortOps[] = {
    {"get", lag_port_get, LEVEL_USER},
    {"set", lag_port_set, LEVEL_ADMIN},
};
constexpr page_op kManagementOps[] = {
    {"get", management_get, LEVEL_USER},
    {"set", management_set, LEVEL_ADMIN},
};
constexpr page_op kLacpOps[] = {
    {"get", lacp_get, LEVEL_USER},
    {"set", lacp_set, LEVEL_ADMIN},
};
constexpr page_op kLacpPortOps[] = {
    {"get", lacp_port_get, LEVEL_USER},
    {"set", lacp_port_set, LEVEL_ADMIN},
};

} // namespace

// ---- Handlers --------------------------------------------------------------

int switch_lan_lag_setting() { return page_frame(kLagSettingOps, check_authUser); }
int switch_lan_lag_port_setting() { return page_frame(kLagPortOps, check_authUser); }
int switch_lan_lag_management() { return page_frame(kManagementOps, check_authUser); }
int switch_lan_lacp_setting() { return page_frame(kLacpOps, check_authUser); }
int switch_lan_lacp_port_setting() { return page_frame(kLacpPortOps, check_authUser); }
