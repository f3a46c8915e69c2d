// The spanning tree page "switch_lan_stp": global settings, bridge timers
// and priority, port settings, protocol migration, port status and BPDU
// counters, the MST region and its instances, and each instance's port
// settings. Its fifteen operations are one table.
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
// The priority mstport_set hands to every port when the form has no "PORT_PRIORITY"; no range or
// step check is made on it here, so the platform call alone judges it.
constexpr uint32_t kMstPortPriorityMissing = 32768;
// The largest path cost port_set keeps (a larger one becomes 0), and the maximum mstport_get shows
// whenever the method is anything but short.
constexpr uint32_t kPathCostLongMax = 200000000;
// Shown as the path cost maximum only when the method read is SYS_STP_PATHCOST_SHORT; port_set
// itself compares only against the long maximum.
constexpr uint32_t kPathCostShortMax = 65535;

// The texts of the codes the page shows.
const char *on_text(uint32_t on) { return on ? "enable" : "disable"; }
// Only the code 1 reads "flood"; 0 and any unknown code read "filter".
const char *flood_text(uint32_t flood) { return flood == 1 ? "flood" : "filter"; }
// RSTP and MSTP have their own words; every other version code, known or not, reads "stp".
const char *version_text(uint32_t v)
{
    return v == SYS_STP_VERSION_RSTP ? "rstp" : v == SYS_STP_VERSION_MSTP ? "mstp" : "stp";
}
// Role codes with their labels, searched by name_of; role_text gives "Master" to any code missing
// from these rows.
constexpr name_row kRoles[] = {
    {SYS_STP_ROLE_DISABLED, "Disabled"}, {SYS_STP_ROLE_ROOT, "Root"},         {SYS_STP_ROLE_DESIGNATED, "Designated"},
    {SYS_STP_ROLE_ALTERNATE, "Alternate"}, {SYS_STP_ROLE_BACKUP, "Backup"},
};
// State codes with their labels; state_text gives "Discarding" to any code missing from these
// rows.
constexpr name_row kStates[] = {
    {SYS_STP_STATE_DISABLED, "Disabled"}, {SYS_STP_STATE_LEARNING, "Learning"},
    {SYS_STP_STATE_FORWARDING, "Forwarding"},
};
const char *role_text(uint32_t role)
{
    // name_of answers null for a code not in the table, which is what selects the fallback label.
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
    // STP and RSTP are matched by code; any other code, not only the MSTP one, shows as "MSTP".
    return mode == SYS_STP_VERSION_STP ? "STP" : mode == SYS_STP_VERSION_RSTP ? "RSTP" : "MSTP";
}

// A choice among fixed words: the form value's code, 0 when absent; false
// for any other word.
struct word_code {
    // The exact text the form must carry; the comparison is whole and case-sensitive, so "Enable"
    // or "enable " is refused.
    const char *word;
    // The value the word stands for, handed unchanged to the platform call.
    uint32_t code;
};
// Looks the form value up in `words`: "disable" among kStatusWords gives code 0 and true, "on"
// gives false with code left at 0, and an absent field gives 0 and true, so a missing "status"
// turns STP off.
template <size_t N>
bool form_word(const char *name, const word_code (&words)[N], uint32_t &code)
{
    const char *v = form_value(name);
    code = 0; // every word of this page means 0 when missing
    if (!v)
        return true;
    for (const word_code &w : words)
        if (std::string(v) == w.word) {
            code = w.code;
            return true;
        }
    // No word matched; code is still 0 and every caller refuses before using it.
    return false;
}
constexpr word_code kStatusWords[] = {{"enable", 1}, {"disable", 0}};
constexpr word_code kMethodWords[] = {{"long", SYS_STP_PATHCOST_LONG}, {"short", SYS_STP_PATHCOST_SHORT}};
constexpr word_code kForwardWords[] = {{"flood", 1}, {"filter", 0}};
constexpr word_code kVersionWords[] = {
    {"stp", SYS_STP_VERSION_STP}, {"rstp", SYS_STP_VERSION_RSTP}, {"mstp", SYS_STP_VERSION_MSTP}};

// A bridge priority passes only when it is a whole multiple of the step and not above the maximum;
// 0 always passes, and being unsigned it can never be below the range.
bool bridge_priority_ok(uint32_t p)
{
    return p <= SYS_STP_BRIDGE_PRIORITY_MAX && p % SYS_STP_BRIDGE_PRIORITY_STEP == 0;
}

// "edge" and "p2pMac": 0 off, 1 on, any other number automatic.
uint32_t form_port_mode(const char *name)
{
    // A missing or unreadable field takes the automatic code as its default, so it ends up
    // automatic too.
    const uint32_t v = form_strtoul(name, SYS_STP_PORT_AUTO);
    // Codes from 0 up to SYS_STP_PORT_ON stand as sent; for example 1 stays 1 while 7 becomes
    // SYS_STP_PORT_AUTO.
    return v <= SYS_STP_PORT_ON ? v : uint32_t(SYS_STP_PORT_AUTO);
}
// "bpduFilter", "bpduGuard": any text but "0" is on.
uint32_t form_not_zero(const char *name)
{
    const char *v = form_value(name);
    // An absent field is off; "0" is off; any other text, such as "00" or "no", is on.
    return v && std::string(v) != "0";
}

// "MSTIidx": an instance 0 to 15 in decimal (0 when absent and not
// `required`); false for a value that is no such instance.
bool form_instance(uint32_t &instance, bool required)
{
    // Without "MSTIidx" the instance is 0; msti_set and mstport_set require it, so for them this
    // is a failure.
    if (!form_value("MSTIidx")) {
        instance = 0;
        return !required;
    }
    // Checked against the range 0 to SYS_STP_MSTI_MAX, which refuses both a text that is no number
    // and an instance above the last.
    return form_number("MSTIidx", 0, SYS_STP_MSTI_MAX, instance);
}

// "portList": a required port set.
int form_stp_ports(json_t *msgs, sys_logic_portmask_t &ports)
{
    // Presence is tested here so a missing list is refused with this message and STATUS_BAD_VALUE
    // instead of being handed to form_port_list.
    if (!form_value("portList"))
        return refuse(msgs, "Invalid Port List", STATUS_BAD_VALUE);
    return form_port_list(msgs, "portList", ports);
}

// Bridge identifiers as text.
std::string mac_text(const uint8_t *mac)
{
    // Reads exactly six bytes from `mac` and writes them as upper-case hex pairs separated by
    // colons; snprintf bounds the result by the buffer.
    char buf[SYS_MAC_STR_LEN];
    std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return buf;
}
// "priority/system id/MAC" of the bridge page.
std::string bridge_text(const sys_stp_bridge_id_t &id)
{
    char buf[40];
    // The priority is split into its top four bits, kept in place, and its low twelve bits as the
    // system id: 32769 (0x8001) gives "32768/ 1/" before the MAC.
    std::snprintf(buf, sizeof buf, "%5u/%2u/", id.priority & 0xf000u, id.priority & 0xfffu);
    return buf + mac_text(id.mac);
}
// "priority-MAC" of the instance pages.
std::string instance_bridge_text(const sys_stp_bridge_id_t &id)
{
    char buf[16];
    // Unlike bridge_text the whole 16-bit priority is written unsplit: 32769 gives "32769-" before
    // the MAC; five digits and the dash fit the buffer.
    std::snprintf(buf, sizeof buf, "%5u-", id.priority & 0xffffu);
    return buf + mac_text(id.mac);
}

// The choices 0, step, 2·step and so on up to `max` inclusive: a step of 4 with a maximum of 12
// gives 0, 4, 8, 12. It needs a nonzero step to end.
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
    // Any nonzero method code reads "short" and 0 reads "long".
    set_text(result, "method", info.pathcostMethod ? "short" : "long");
    set_text(result, "version", version_text(info.forceVersion));
    return STATUS_OK;
}

int global_set(json_t *, json_t *msgs)
{
    // All four words are read and checked before the first change, so a bad word changes nothing;
    // a missing one means code 0.
    uint32_t status, method, forward, version;
    if (!form_word("status", kStatusWords, status))
        return refuse(msgs, "Invalid status", STATUS_BAD_VALUE);
    if (!form_word("method", kMethodWords, method))
        return refuse(msgs, "Invalid method", STATUS_BAD_VALUE);
    if (!form_word("forward", kForwardWords, forward))
        return refuse(msgs, "Invalid forward", STATUS_BAD_VALUE);
    if (!form_word("version", kVersionWords, version))
        return refuse(msgs, "Invalid version", STATUS_BAD_VALUE);
    step_recorder step;
    // Applied in this order; the chain stops at the first failing call, whose title and code the
    // recorder keeps, and the settings already applied stay without being saved.
    if (!step("Set STP enable", sal_stp_enable_set(status)) ||
        !step("Set STP forward", sal_stp_forwardBpdu_set(forward)) ||
        !step("Set STP method", sal_stp_pathcostMethod_set(method)) ||
        !step("Set STP version", sal_stp_forceVersion_set(version)))
        return fail_error(msgs, step.title(), step.rc());
    // The configuration is saved only after all four calls succeed.
    return save_config();
}

int port_get(json_t *result, json_t *msgs)
{
    // The range and default of the port priority field go out with the rows so the page can check
    // its input.
    set_int(result, "priority_min", 0);
    set_int(result, "priority_max", SYS_STP_PORT_PRIORITY_MAX);
    set_int(result, "priority_default", kPortPriorityDefault);
    const uint32_t count = sys_logic_port_num_ret();
    // The rows are joined as text; the comma test on `port` is enough because every port is
    // written or the whole operation fails.
    std::string out = "[";
    for (uint32_t port = 0; port < count; ++port) {
        sys_stp_port_info_t info{};
        uint32_t filter = 0, guard = 0;
        step_recorder step;
        // Any failing read ends the listing with its message; no partial list is returned.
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
        // Shows the operating edge state, while port_set writes the configured one.
        row.json("edge", info.operEdge ? "true" : "false");
        row.json("forward", info.forwardBpdu == 1 ? R"("flood")" : R"("filter")");
        // The configured point-to-point code as a number, whichever of off, on or automatic it is.
        row.integer("p2p_mac", info.adminP2p);
        row.json("bpduFilter", filter ? R"("Enable")" : R"("Disable")");
        row.json("bpduGuard", guard ? R"("Enable")" : R"("Disable")");
        row.close();
    }
    out += ']';
    json_object_set_new(result, "status", json_preformatted(out));
    return STATUS_OK;
}

int port_set(json_t *, json_t *msgs)
{
    sys_logic_portmask_t ports;
    if (int status = form_stp_ports(msgs, ports))
        return status;
    // Every value is read once and the same values go to each port of the set.
    const uint32_t edge = form_port_mode("edge");
    const uint32_t p2p = form_port_mode("p2pMac");
    const uint32_t filter = form_not_zero("bpduFilter");
    const uint32_t guard = form_not_zero("bpduGuard");
    uint32_t cost = form_strtoul("pathCost", 0);
    // A cost above the long maximum, say 300000000, becomes 0, as does a field that is absent or
    // not a number.
    if (cost > kPathCostLongMax)
        cost = 0;
    bool whole = false;
    uint32_t priority = form_strtoul("priority", kPortPriorityDefault, &whole);
    // The priority must be a whole number, not above the maximum and a multiple of the step;
    // anything else, such as "abc" or a value off the step, falls back to 128.
    if (!whole || priority > SYS_STP_PORT_PRIORITY_MAX || priority % SYS_STP_PORT_PRIORITY_STEP)
        priority = kPortPriorityDefault;
    // The titles are chosen once by the wanted values, so a failure names whether enabling or
    // disabling was attempted.
    const char *filter_title = filter ? "Set STP port BPDU Filter ENABLE" : "Set STP port BPDU Filter DISABLE";
    const char *guard_title = guard ? "Set STP port BPDU GUARD ENABLE" : "Set STP port BPDU GUARD DISABLE";
    return per_port_loop(msgs, mask_ports(ports), [&](uint32_t port, step_recorder &step) {
        // Per port the chain stops at its first failing call; the order is cost, edge,
        // point-to-point, priority, filter, guard.
        step("Set STP port path cost", sal_stp_portPathCost_set(port, cost)) &&
            step("Set STP edge port", sal_stp_portEdgePort_set(port, edge)) &&
            step("Set STP port P2P mac", sal_stp_portPointToPointMac_set(port, p2p)) &&
            // kept: the browser expects this capital "P" here and not in advance_port_set
            step("Set STP port Priority", sal_stp_portPriority_set(port, priority)) &&
            step(filter_title, sal_stp_portBpduFilter_set(port, filter)) &&
            step(guard_title, sal_stp_portBpduGuard_set(port, guard));
    });
}

int port_mig(json_t *, json_t *msgs)
{
    sys_logic_portmask_t ports;
    if (int status = form_stp_ports(msgs, ports))
        return status;
    // Without a true "migrate" the ports are still required and parsed, but the loop makes no
    // call.
    const bool migrate = form_not_zero("migrate");
    return per_port_loop(msgs, mask_ports(ports), [&](uint32_t port, step_recorder &step) {
        if (migrate)
            step("Set STP port migrate", sal_stp_portMcheck_set(port, 1));
    });
}

int bridge_get(json_t *result, json_t *msgs)
{
    sys_stp_info_t info{};
    sys_stp_mst_info_t mst{};
    if (int32_t rc = sal_stp_info_get(&info))
        return fail_error(msgs, "Get STP info", rc);
    // Instance 0 is read only for its remaining hop count.
    if (int32_t rc = sal_stp_mstInfo_get(0, &mst))
        return fail_error(msgs, "Get STP mst info", rc);
    // The priority choices from 0 to the maximum in steps of SYS_STP_BRIDGE_PRIORITY_STEP.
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
    // The root port as "priority / number", e.g. "128 / 3".
    set_text(result, "root_port", std::to_string(info.rootPortPriority) + " / " + std::to_string(info.rootPortNum));
    set_int(result, "remain_hop", mst.remainingHops);
    set_int(result, "last_topo_change", info.lastTopoChange);
    return STATUS_OK;
}

int bridge_set(json_t *, json_t *msgs)
{
    auto timer = [](const char *name, uint32_t lo, uint32_t hi, uint32_t def) {
        // A timer that is absent, not a number or outside its range takes its default: an age of
        // 50 becomes 20 and a hello time of 0 becomes 2.
        const uint32_t v = form_strtoul(name, def);
        return v >= lo && v <= hi ? v : def;
    };
    const uint32_t age = timer("age", 6, 40, 20);
    const uint32_t delay = timer("delay", 4, 30, 15);
    const uint32_t hello = timer("helloTime", 1, 10, 2);
    const uint32_t hold = timer("holdCount", 1, 10, 10);
    uint32_t priority = form_strtoul("priority", 0);
    // An invalid priority becomes 0 rather than being left unchanged.
    if (!bridge_priority_ok(priority))
        priority = 0;
    // Timers that break their rule get no order: applied as they come, the
    // call that refuses them reports it.
    uint32_t order[3] = {0, 1, 2};
    // The platform fills `order` with the codes 0 forward delay, 1 max age and 2 hello time in the
    // order it can accept the new values; on failure the fixed order below is used.
    if (sal_stp_timer_sequence_generate(delay, age, hello, order) != 0) {
        order[0] = 0;
        order[1] = 1;
        order[2] = 2;
    }
    step_recorder step;
    for (uint32_t code : order) {
        if (code == 0)
            step("Set STP bridge forward delay", sal_stp_forwardDelay_set(delay));
        else if (code == 1)
            step("Set STP bridge max age", sal_stp_maximumAge_set(age));
        else if (code == 2)
            step("Set STP bridge hello time", sal_stp_helloTime_set(hello));
        // Each timer is checked right after its call, so a failure stops the later timers and
        // nothing is saved.
        if (step.failed())
            return fail_error(msgs, step.title(), step.rc());
    }
    // Hold count and priority come only after all three timers succeeded.
    if (!step("Set STP bridge Tx hold count", sal_stp_txHoldCount_set(hold)) ||
        !step("Set STP bridge priority", sal_stp_priority_set(priority)))
        return fail_error(msgs, step.title(), step.rc());
    return save_config();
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
            // kept: the browser expects the instance title for the port read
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
        // "% 3" brings any configured code into 0 to 2 and "& 1" keeps only the low bit of the
        // operating value, so the oper fields read 0 or 1.
        row.integer("edge_conf", info.adminEdge % 3);
        row.integer("edge_oper", info.operEdge & 1);
        row.integer("p2p_conf", info.adminP2p % 3);
        row.integer("p2p_oper", info.operP2p & 1);
        // A port whose enable is not 1 shows role 0 whatever the instance reports.
        row.integer("port_role", info.enable == 1 ? mst.role : 0);
        row.integer("port_state", mst.state);
        row.close();
    }
    out += ']';
    json_object_set_new(result, "status", json_preformatted(out));
    return STATUS_OK;
}

int advance_port_set(json_t *, json_t *msgs)
{
    // A missing port is refused without a message; one that fails to convert gets form_port's
    // message.
    if (!form_value("port"))
        return STATUS_BAD_VALUE;
    uint32_t port = 0;
    if (form_port(msgs, "port", port) != 0)
        return STATUS_FAILED;
    // The priority is masked with the maximum rather than compared to it, and its step is not
    // checked, unlike port_set.
    const uint32_t priority = form_strtoul("idPriority", kPortPriorityDefault) & SYS_STP_PORT_PRIORITY_MAX;
    // Only one port changes here, so there is no per-port loop and the first failure is the
    // answer.
    if (int32_t rc = sal_stp_portPriority_set(port, priority))
        return fail_error(msgs, "Set STP port priority", rc);
    return save_config();
}

int statistics_get(json_t *result, json_t *msgs)
{
    const uint32_t count = sys_logic_port_num_ret();
    std::string out = "[";
    for (uint32_t port = 0; port < count; ++port) {
        sys_stp_port_info_t info{};
        // The counters of each port in order; a failing read ends the whole list.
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
    // One byte larger than the longest name and zeroed, so bounded_text reads at most this buffer
    // even without an end in the name.
    char name[SYS_STP_MST_NAME_LEN + 1] = {};
    uint32_t revision = 0;
    if (int32_t rc = sal_stp_mstConfigName_get(name))
        return fail_error(msgs, "Get MST Region Name", rc);
    if (int32_t rc = sal_stp_mstConfigRevision_get(&revision))
        return fail_error(msgs, "Get MST Revision", rc);
    set_text(result, "mst_RegionName", bounded_text(name, sizeof name));
    set_int(result, "mst_Revision", revision);
    json_ref list(json_array());
    // Every instance from 0 to SYS_STP_MSTI_NUM minus one is listed; the first failing read ends
    // the operation.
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
        // A root port of 0 means none and leaves out "RtPORT"; otherwise it counts from 1, so 3
        // names logical port 2.
        if (info.rootPort != 0)
            set_text(o.get(), "RtPORT", port_name(info.rootPort - 1));
        // Instance 0 shows its external root path cost, every other instance its internal one.
        set_int(o.get(), "RtCOST", instance == 0 ? info.extRootPathCost : info.intRootPathCost);
        set_int(o.get(), "HOP", info.remainingHops);
        json_array_append_new(list.get(), o.release());
    }
    json_object_set_new(result, "status", list.release());
    return STATUS_OK;
}

int mst_prop(json_t *, json_t *msgs)
{
    const char *name = form_value("MSTRegionName");
    uint32_t revision = 0;
    // Both fields are required; then the name length, the name's characters and a revision from 0
    // to 65535 are all checked before the first change.
    if (!name || !form_value("MSTRevision"))
        return STATUS_BAD_VALUE;
    if (std::string(name).size() > SYS_STP_MST_NAME_LEN || sal_util_string_chk(name, 0, 0, 1) != 0 ||
        !form_number("MSTRevision", 0, 65535, revision))
        return STATUS_BAD_VALUE;
    // kept: the browser expects the lower-case "set" of these titles
    if (int32_t rc = sal_stp_mstConfigName_set(name))
        return fail_error(msgs, "set MST Region Name", rc);
    // The name is set first, so a failing revision leaves the new name in place unsaved.
    if (int32_t rc = sal_stp_mstConfigRevision_set(revision))
        return fail_error(msgs, "set MST Revision", rc);
    return save_config();
}

int msti_set(json_t *, json_t *msgs)
{
    uint32_t instance = 0;
    sys_vlanmask_t wanted;
    // The instance, a valid VLAN list and a present "PRIORITY" are all required; any miss answers
    // STATUS_BAD_VALUE with no message.
    if (!form_instance(instance, true) || !form_value("VLANlist") || form_vlan_list("VLANlist", wanted) != 0 ||
        !form_value("PRIORITY"))
        return STATUS_BAD_VALUE;
    // The priority is checked before the VLAN map changes: the refusal the
    // priority call gives.
    const uint32_t priority = form_strtoul("PRIORITY", 0);
    if (!bridge_priority_ok(priority))
        return fail_error(msgs, "set priority", SYS_ERR_INPUT);
    sys_vlanmask_t current;
    vlanmask_clear(current);
    if (int32_t rc = sal_stp_mstVlanmask_get(instance, &current))
        return fail_error(msgs, "Get MST VLAN mask", rc);
    // VLANs the instance holds but the list drops go back to instance 0 one by one: holding 10 and
    // 20 with 20 and 30 wanted moves VLAN 10, then the mask below sets 20 and 30.
    for (uint32_t vid = SYS_VLAN_MIN; vid <= SYS_VLAN_MAX; ++vid)
        if (vlanmask_test(current, vid) && !vlanmask_test(wanted, vid))
            if (int32_t rc = sal_stp_mstVlanInstance_set(vid, 0))
                return fail_error(msgs, "", rc); // kept: the browser expects no title here
    // kept: the browser expects these lower-case titles
    if (int32_t rc = sal_stp_mstVlanmask_set(instance, &wanted))
        return fail_error(msgs, "set vlan", rc);
    // The priority follows the VLAN map, so a failure here leaves the new map unsaved.
    if (int32_t rc = sal_stp_mstPriority_set(instance, priority))
        return fail_error(msgs, "set priority", rc);
    return save_config();
}

int mstport_get(json_t *result, json_t *msgs)
{
    uint32_t instance = 0;
    // An absent instance lists instance 0; only a value out of range is refused.
    if (!form_instance(instance, false))
        return STATUS_BAD_VALUE;
    uint32_t method = 0;
    // The method is read once and decides the cost maximum shown in every row.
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
            // Unlike the other lists, a failing port is warned about and skipped while the rest
            // are still listed; the answer is then STATUS_FAILED with the partial list.
            fail_warning(msgs, step.title(), step.rc());
            status = STATUS_FAILED;
            continue;
        }
        // A separate first-row flag is needed because skipped ports make the port number no guide
        // to commas.
        if (!first)
            out += ", ";
        first = false;
        char port_id[24];
        // The designated port as priority and number, the priority padded to three places: 128 and
        // 5 give "128-5".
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

int mstport_set(json_t *, json_t *msgs)
{
    uint32_t instance = 0;
    // A missing or invalid instance fails without a message.
    if (!form_instance(instance, true))
        return STATUS_FAILED;
    // A bad piece or an empty set ends the operation without a message.
    json_ref ignored(json_array());
    sys_logic_portmask_t ports;
    // Messages from the port list go into this discarded array, so a bad list fails silently.
    if (form_port_list(ignored.get(), "PORT", ports) != 0)
        return STATUS_FAILED;
    const std::vector<uint32_t> list = mask_ports(ports);
    // A set with no ports fails before any change.
    if (list.empty())
        return STATUS_FAILED;
    const uint32_t cost = form_strtoul("PORT_PATHCOST", 0);
    // The cost defaults to 0 and the priority to kMstPortPriorityMissing when absent; neither is
    // range-checked here.
    const uint32_t priority = form_strtoul("PORT_PRIORITY", kMstPortPriorityMissing);
    return per_port_loop(msgs, list, [&](uint32_t port, step_recorder &step) {
        // Per port the cost is set before the priority, and a failing cost skips that port's
        // priority.
        step("Set mstPort Path Cost", sal_stp_mstPortPathCost_set(instance, port, cost)) &&
            step("Set mst Port Priority", sal_stp_mstPortPriority_set(instance, port, priority));
    });
}

// ---- Operation table -------------------------------------------------------

constexpr page_op kOps[] = {
    {"global_get", global_get, LEVEL_USER},
    {"global_set", global_set, LEVEL_ADMIN},
    {"port_get", port_get, LEVEL_USER},
    {"port_set", port_set, LEVEL_ADMIN},
    {"port_mig", port_mig, LEVEL_ADMIN},
    {"bridge_get", bridge_get, LEVEL_USER},
    {"bridge_set", bridge_set, LEVEL_ADMIN},
    {"advance_port_get", advance_port_get, LEVEL_USER},
    {"advance_port_set", advance_port_set, LEVEL_ADMIN},
    {"statistics_get", statistics_get, LEVEL_USER},
    {"msti_get", msti_get, LEVEL_USER},
    {"mst_prop", mst_prop, LEVEL_ADMIN},
    {"msti_set", msti_set, LEVEL_ADMIN},
    {"mstport_get", mstport_get, LEVEL_USER},
    {"mstport_set", mstport_set, LEVEL_ADMIN},
};

} // namespace

// ---- Handler ---------------------------------------------------------------

int switch_lan_stp() { return page_frame(kOps, check_authUser); }
