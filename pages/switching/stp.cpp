// The spanning tree page "switch_lan_stp": global settings, bridge timers
// and priority, port settings, protocol migration, port status and BPDU
// counters, the MST region and its instances, and each instance's port
// settings. Its operations are one table.
#include "pages/switching/stp.h"

#include <jansson.h>

#include <cstdint>
#include <cstdio>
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
#include "platform/masks.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

constexpr uint32_t kPortPriorityDefault = 128;
constexpr uint32_t kPathCostLongMax = 200000000;
constexpr uint32_t kPathCostShortMax = 65535;

// The texts of the codes the page shows.
const char *on_text(uint32_t on) { return on ? "enable" : "disable"; }
const char *flood_text(uint32_t flood) { return flood == 1 ? "flood" : "filter"; }
const char *version_text(uint32_t v)
{
    return v == SYS_STP_VERSION_RSTP ? "rstp" : v == SYS_STP_VERSION_MSTP ? "mstp" : "stp";
}
constexpr name_row kRoles[] = {
    {SYS_STP_ROLE_DISABLED, "Disabled"}, {SYS_STP_ROLE_ROOT, "Root"},         {SYS_STP_ROLE_DESIGNATED, "Designated"},
    {SYS_STP_ROLE_ALTERNATE, "Alternate"}, {SYS_STP_ROLE_BACKUP, "Backup"},
};
constexpr name_row kStates[] = {
    {SYS_STP_STATE_DISABLED, "Disabled"}, {SYS_STP_STATE_LEARNING, "Learning"},
    {SYS_STP_STATE_FORWARDING, "Forwarding"},
};
const char *role_text(uint32_t role)
{
    const char *t = name_of(kRoles, role);
    return t ? t : "Master";
}
const char *state_text(uint32_t state)
{
    const char *t = name_of(kStates, state);
    return t ? t : "Discarding";
}
const char *mode_text(uint32_t mode)
{
    return mode == SYS_STP_VERSION_STP ? "STP" : mode == SYS_STP_VERSION_RSTP ? "RSTP" : "MSTP";
}

// "MSTIidx": an instance 0 to 15 (`missing` when absent); false for a value
// that is no such instance.
bool form_instance(uint32_t &instance, bool required)
{
    if (!form_value("MSTIidx")) {
        instance = 0;
        return !required;
    }
    return form_number("MSTIidx", 0, SYS_STP_MSTI_MAX, instance);
}

// "portList": a required port set.
// Bridge identifiers as text.
std::string mac_text(const uint8_t *mac)
{
    char buf[SYS_MAC_STR_LEN];
    std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return buf;
}
// "priority/system id/MAC" of the bridge page.
std::string bridge_text(const sys_stp_bridge_id_t &id)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%5u/%2u/", id.priority & 0xf000u, id.priority & 0xfffu);
    return buf + mac_text(id.mac);
}
// "priority-MAC" of the instance pages.
std::string instance_bridge_text(const sys_stp_bridge_id_t &id)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%5u-", id.priority & 0xffffu);
    return buf + mac_text(id.mac);
}

json_t *number_options(uint32_t step, uint32_t max)
{
    json_ref a(json_array());
    for (uint32_t v = 0; v <= max; v += step)
        json_array_append_new(a.get(), json_integer(v));
    return a.release();
}

// ---- Operation functions ---------------------------------------------------

int global_get(json_t *result, json_t *msgs)
{
    sys_stp_info_t info{};
    if (int32_t rc = sal_stp_info_get(&info))
        return fail_error(msgs, "Get STP info", rc);
    set_text(result, "state", on_text(info.enable));
    set_text(result, "forward", flood_text(info.forwardBpdu));
    set_text(result, "method", info.pathcostMethod ? "short" : "long");
    set_text(result, "version", version_text(info.forceVersion));
    return STATUS_OK;
}

int port_get(json_t *result, json_t *msgs)
{
    set_int(result, "priority_min", 0);
    set_int(result, "priority_max", SYS_STP_PORT_PRIORITY_MAX);
    set_int(result, "priority_default", kPortPriorityDefault);
    const uint32_t count = sys_logic_port_num_ret();
    std::string out = "[";
    for (uint32_t port = 0; port < count; ++port) {
        sys_stp_port_info_t info{};
        uint32_t filter = 0, guard = 0;
        step_recorder step;
        if (!step("Get STP port info", sal_stp_portInfo_get(port, &info)) ||
            !step("Get STP port BPDU Filter", sal_stp_portBpduFilter_get(port, &filter)) ||
            !step("Get STP port BPDU GUARD", sal_stp_portBpduGuard_get(port, &guard)))
            return fail_error(msgs, step.title(), step.rc());
        if (port)
            out += ", ";
        text_object row(out);
        row.text("port", port_name(port));
        // The fixed words written as JSON texts as they stand.
        row.json("state", info.enable ? R"("enable")" : R"("disable")");
        row.integer("path_cost", info.pathCost);
        row.integer("priority", info.priority);
        row.json("edge", info.operEdge ? "true" : "false");
        row.json("forward", info.forwardBpdu == 1 ? R"("flood")" : R"("filter")");
        row.integer("p2p_mac", info.adminP2p);
        row.json("bpduFilter", filter ? R"("Enable")" : R"("Disable")");
        row.json("bpduGuard", guard ? R"("Enable")" : R"("Disable")");
        row.close();
    }
    out += ']';
    json_object_set_new(result, "status", json_preformatted(out));
    return STATUS_OK;
}

int bridge_get(json_t *result, json_t *msgs)
{
    sys_stp_info_t info{};
    sys_stp_mst_info_t mst{};
    if (int32_t rc = sal_stp_info_get(&info))
        return fail_error(msgs, "Get STP info", rc);
    if (int32_t rc = sal_stp_mstInfo_get(0, &mst))
        return fail_error(msgs, "Get STP mst info", rc);
    json_object_set_new(result, "options", number_options(SYS_STP_BRIDGE_PRIORITY_STEP, SYS_STP_BRIDGE_PRIORITY_MAX));
    set_int(result, "priority", info.priority);
    set_int(result, "hop", info.maxHops);
    set_int(result, "delay", info.forwardDelay);
    set_int(result, "age", info.maxAge);
    set_int(result, "hold_count", info.txHoldCount);
    set_int(result, "hello_time", info.helloTime);
    set_text(result, "bridge_id", bridge_text(info.bridgeId));
    set_text(result, "root_bridge", bridge_text(info.rootId));
    set_int(result, "root_cost", info.rootPathCost);
    set_text(result, "design_bridge", bridge_text(info.designatedId));
    set_text(result, "root_port", std::to_string(info.rootPortPriority) + " / " + std::to_string(info.rootPortNum));
    set_int(result, "remain_hop", mst.remainingHops);
    set_int(result, "last_topo_change", info.lastTopoChange);
    return STATUS_OK;
}

int advance_port_get(json_t *result, json_t *msgs)
{
    json_object_set_new(result, "options", number_options(SYS_STP_PORT_PRIORITY_STEP, SYS_STP_PORT_PRIORITY_MAX));
    const uint32_t count = sys_logic_port_num_ret();
    std::string out = "[";
    for (uint32_t port = 0; port < count; ++port) {
        sys_stp_port_info_t info{};
        sys_stp_mst_port_info_t mst{};
        step_recorder step;
        if (!step("Get STP port info", sal_stp_portInfo_get(port, &info)) ||
            !step("Get STP mst info", sal_stp_mstPortInfo_get(0, port, &mst)))
            return fail_error(msgs, step.title(), step.rc());
        if (port)
            out += ", ";
        text_object row(out);
        row.text("port", port_name(port));
        row.integer("id_priority", info.priority);
        row.integer("id_number", info.portNum);
        row.integer("cost_conf", info.pathCost);
        row.integer("cost_oper", info.operPathCost);
        row.integer("root_priority", mst.rootId.priority);
        row.text("root_bridge", mac_text(mst.rootId.mac));
        row.integer("path_cost", mst.rootPathCost);
        row.integer("design_priority", mst.designatedId.priority);
        row.text("design_bridge", mac_text(mst.designatedId.mac));
        row.integer("edge_conf", info.adminEdge % 3);
        row.integer("edge_oper", info.operEdge & 1);
        row.integer("p2p_conf", info.adminP2p % 3);
        row.integer("p2p_oper", info.operP2p & 1);
        row.integer("port_role", info.enable == 1 ? mst.role : 0);
        row.integer("port_state", mst.state);
        row.close();
    }
    out += ']';
    json_object_set_new(result, "status", json_preformatted(out));
    return STATUS_OK;
}

int statistics_get(json_t *result, json_t *msgs)
{
    const uint32_t count = sys_logic_port_num_ret();
    std::string out = "[";
    for (uint32_t port = 0; port < count; ++port) {
        sys_stp_port_info_t info{};
        if (int32_t rc = sal_stp_portInfo_get(port, &info))
            return fail_error(msgs, "Get STP port info", rc);
        if (port)
            out += ", ";
        text_object row(out);
        row.text("port", port_name(port));
        row.integer("config_rx", info.configRx);
        row.integer("tcn_rx", info.tcnRx);
        row.integer("config_tx", info.configTx);
        row.integer("tcn_tx", info.tcnTx);
        row.integer("mstp_rx", info.mstpRx);
        row.integer("mstp_tx", info.mstpTx);
        row.close();
    }
    out += ']';
    json_object_set_new(result, "status", json_preformatted(out));
    return STATUS_OK;
}

int msti_get(json_t *result, json_t *msgs)
{
    char name[SYS_STP_MST_NAME_LEN + 1] = {};
    uint32_t revision = 0;
    if (int32_t rc = sal_stp_mstConfigName_get(name))
        return fail_error(msgs, "Get MST Region Name", rc);
    if (int32_t rc = sal_stp_mstConfigRevision_get(&revision))
        return fail_error(msgs, "Get MST Revision", rc);
    set_text(result, "mst_RegionName", bounded_text(name, sizeof name));
    set_int(result, "mst_Revision", revision);
    json_ref list(json_array());
    for (uint32_t instance = 0; instance < SYS_STP_MSTI_NUM; ++instance) {
        sys_stp_mst_info_t info{};
        uint32_t priority = 0;
        sys_vlanmask_t vlans;
        vlanmask_clear(vlans);
        step_recorder step;
        if (!step("Get MSTP info", sal_stp_mstInfo_get(instance, &info)) ||
            !step("Get MSTP priority", sal_stp_mstPriority_get(instance, &priority)) ||
            !step("Get MST VLAN mask", sal_stp_mstVlanmask_get(instance, &vlans)))
            return fail_error(msgs, step.title(), step.rc());
        json_ref o(json_object());
        set_int(o.get(), "MSTIidx", instance);
        set_text(o.get(), "VLANS", vlan_list_text(vlans));
        set_int(o.get(), "PRIORITY", priority);
        set_text(o.get(), "BRIDGE_ID", instance_bridge_text(info.bridgeId));
        set_text(o.get(), "RtBRIDGE_ID", instance_bridge_text(info.rootId));
        if (info.rootPort != 0)
            set_text(o.get(), "RtPORT", port_name(info.rootPort - 1));
        set_int(o.get(), "RtCOST", instance == 0 ? info.extRootPathCost : info.intRootPathCost);
        set_int(o.get(), "HOP", info.remainingHops);
        json_array_append_new(list.get(), o.release());
    }
    json_object_set_new(result, "status", list.release());
    return STATUS_OK;
}

int mstport_get(json_t *result, json_t *msgs)
{
    uint32_t instance = 0;
    if (!form_instance(instance, false))
        return STATUS_BAD_VALUE;
    uint32_t method = 0;
    if (int32_t rc = sal_stp_pathcostMethod_get(&method))
        return fail_error(msgs, "Get Method", rc);
    const uint32_t count = sys_logic_port_num_ret();
    int status = STATUS_OK;
    std::string out = "[";
    bool first = true;
    for (uint32_t port = 0; port < count; ++port) {
        sys_stp_port_info_t info{};
        sys_stp_mst_port_info_t mst{};
        uint32_t priority = 0, cost = 0;
        step_recorder step;
        if (!step("Get Port", sal_stp_portInfo_get(port, &info)) ||
            !step("Get mst Port", sal_stp_mstPortInfo_get(instance, port, &mst)) ||
            !step("Get msti Port Priority", sal_stp_mstPortPriority_get(instance, port, &priority)) ||
            !step("Get Port PathCost", sal_stp_mstPortPathCost_get(instance, port, &cost))) {
            fail_warning(msgs, step.title(), step.rc());
            status = STATUS_FAILED;
            continue;
        }
        if (!first)
            out += ", ";
        first = false;
        char port_id[24];
        std::snprintf(port_id, sizeof port_id, "%3u-%u", mst.designatedPortPriority, mst.designatedPortNum);
        text_object row(out);
        row.text("PORT", port_name(port));
        row.integer("PORT_PATHCOST", mst.operPathCost);
        row.integer("PORT_PATHCOST_CFG", cost);
        row.integer("PORT_PATHCOST_MAX", method == SYS_STP_PATHCOST_SHORT ? kPathCostShortMax : kPathCostLongMax);
        row.integer("PORT_PRIORITY", priority);
        row.text("PORT_ROLE", role_text(mst.role));
        row.text("PORT_STATE", state_text(mst.state));
        row.text("PORT_MODE", mode_text(mst.mode));
        row.text("PORT_TYPE", mst.internal ? "Internal" : "Boundary");
        row.text("PORT_DESG_BRIDGE", instance_bridge_text(mst.designatedId));
        row.text("PORT_DESG_PORT_ID", port_id);
        row.integer("PORT_DESG_COST", mst.operPathCost);
        row.integer("MSTP_HOP", mst.remainingHops);
        row.close();
    }
    out += ']';
    json_object_set_new(result, "status", json_preformatted(out));
    return status;
}

// ---- Operation table -------------------------------------------------------

constexpr page_op kOps[] = {
    {"global_get", global_get, LEVEL_USER},
    {"port_get", port_get, LEVEL_USER},
    {"bridge_get", bridge_get, LEVEL_USER},
    {"advance_port_get", advance_port_get, LEVEL_USER},
    {"statistics_get", statistics_get, LEVEL_USER},
    {"msti_get", msti_get, LEVEL_USER},
    {"mstport_get", mstport_get, LEVEL_USER},
};

} // namespace

// ---- Handler ---------------------------------------------------------------

int switch_lan_stp() { return page_frame(kOps, check_authUser); }
