// The general QoS pages:
//   "qos_genreal_qos_properties"  QoS mode and trust mode,
//   "qos_genreal_port_settings"   per-port default CoS and remarking, with the
//                                 link-aggregation groups' members,
//   "qos_genreal_queue_settings"  strict-priority count and queue weights,
//   "qos_genreal_cos_mapping", "qos_genreal_ipp_mapping"
//                                 CoS / IP precedence to queue and back,
//   "qos_genreal_dscp_mapping"    DSCP to queue and back.
// Each answers "get" and "set" by the first three letters of "operation".
// The sets other than the DSCP map do not look at the library's results, as
// the browser expects: they save and answer 0. A failing read ends a "get"
// with a warning and -1 rather than showing a value that was never read.
#include "pages/qos_poe/qos_general.h"

#include <jansson.h>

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
#include "pages/common/ports.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

constexpr char kInvalidDscpList[] = "Invalid DSCP List";
constexpr char kInvalidQueue[] = "Invalid Queue";
constexpr char kInvalidDscp[] = "Invalid DSCP";
constexpr char kSetDscpQueue[] = "Set DSCP Queue";
// kept: the browser expects this title for a failing group description read
constexpr char kActiveMemberGet[] = "activeMember_get";

constexpr uint32_t kQueues = SYS_QOS_QUEUE_NUM;
constexpr uint32_t kDscpValues = SYS_QOS_DSCP_NUM;
// "dscp2qid" passes below this (8 included; the library decides on it).
constexpr uint32_t kQueueLimit = 9;

constexpr name_row kModeNames[] = {{SYS_QOS_MODE_DISABLE, "Disable"}, {SYS_QOS_MODE_BASIC, "Basic"}};
constexpr name_row kTrustNames[] = {
    {SYS_QOS_TRUST_COS, "CoS/802.1p"},
    {SYS_QOS_TRUST_DSCP, "DSCP"},
    {SYS_QOS_TRUST_COS_DSCP, "CoS/802.1p-DSCP"},
    {SYS_QOS_TRUST_IPP, "IP Precedence"},
};

// A classification table and its reverse, as one page answers them.
using map_get_fn = int32_t (*)(uint32_t index, uint32_t *value);
using map_set_fn = int32_t (*)(uint32_t index, uint32_t value);
struct map_page {
    map_get_fn forward_get, reverse_get;
    map_set_fn forward_set, reverse_set;
    const char *forward_title, *reverse_title; // of a failing read
    const char *forward_form, *reverse_form;   // form names before the index
};
constexpr map_page kCosMap{sal_qos_cosQueue_get, sal_qos_queueCos_get, sal_qos_cosQueue_set, sal_qos_queueCos_set,
                           "cosQueue_get",       "queueCos_get",       "cos2qid",            "qid2cos"};
constexpr map_page kIppMap{sal_qos_ippQueue_get, sal_qos_queueIpp_get, sal_qos_ippQueue_set, sal_qos_queueIpp_set,
                           "ippQueue_get",       "queueIpp_get",       "ipp2qid",            "qid2ipp"};

// The form name of entry `index`: "cos2qid" and 3 give "cos2qid3".
std::string form_name(const char *prefix, uint32_t index)
{
    return prefix + std::to_string(index);
}

// The user port list of the physical ports of `mask`; "" when it has none.
std::string physical_list(const sys_logic_portmask_t &mask, uint32_t physical)
{
    return sys_util_bitmaskIsClear_ret(mask.bits, 0, physical) ? std::string() : port_list_text(mask);
}

// ---- Operation functions ---------------------------------------------------

int properties_get(json_t *result, json_t *msgs)
{
    uint32_t mode = 0, trust = 0;
    if (int32_t rc = sal_qos_mode_get(&mode))
        return warn_failed(msgs, "mode_get", rc);
    if (int32_t rc = sal_qos_trustType_get(&trust))
        return warn_failed(msgs, "trustType_get", rc);
    json_ref rows(json_array());
    if (const char *text = name_of(kModeNames, mode))
        add_key_value_row(rows.get(), json_string("QoS Mode"), json_string(text));
    if (const char *text = name_of(kTrustNames, trust))
        add_key_value_row(rows.get(), json_string("(Basic Mode) Trust Mode"), json_string(text));
    return set_status_rows(result, rows);
}

int properties_set(json_t *, json_t *)
{
    // A value the form does not carry stays as it is.
    if (form_value("qosMode"))
        sal_qos_mode_set(form_ul("qosMode"));
    if (form_value("trustMode"))
        sal_qos_trustType_set(form_ul("trustMode"));
    return save_config();
}

// One port of the "status" list; 0 or -1 with the failing read's warning.
int port_entry(json_t *list, json_t *msgs, uint32_t port)
{
    uint32_t cos = 0, remark_cos = 0, remark_dscp = 0, remark_ipp = 0;
    if (int32_t rc = sal_qos_portCos_get(port, &cos))
        return warn_failed(msgs, "portCos_get", rc);
    if (int32_t rc = sal_qos_portRemarkCos_get(port, &remark_cos))
        return warn_failed(msgs, "portRemarkCos_get", rc);
    if (int32_t rc = sal_qos_portRemarkDscp_get(port, &remark_dscp))
        return warn_failed(msgs, "portRemarkDscp_get", rc);
    if (int32_t rc = sal_qos_portRemarkIpp_get(port, &remark_ipp))
        return warn_failed(msgs, "portRemarkIpp_get", rc);
    json_ref entry(json_object());
    set_text(entry.get(), "port", port_name(port));
    set_int(entry.get(), "id", port);
    set_int(entry.get(), "cosValue", cos);
    if (remark_cos <= 1)
        set_text(entry.get(), "remarkCoS", remark_cos ? "Enabled" : "Disabled");
    const char *dscp_ipp = nullptr;
    if (remark_dscp == 0 && remark_ipp == 0)
        dscp_ipp = "Disabled";
    else if (remark_dscp == 0 && remark_ipp == 1)
        dscp_ipp = "IP Precedence";
    else if (remark_dscp == 1 && remark_ipp == 0)
        dscp_ipp = "DSCP";
    if (dscp_ipp)
        set_text(entry.get(), "remarkDSCP_IPP", dscp_ipp);
    json_array_append_new(list, entry.release());
    return STATUS_OK;
}

// The "lag" objects; 0 or -1 with the failing read's warning (the objects
// read so far are then left out).
int lag_entries(json_t *result, json_t *msgs)
{
    const uint32_t physical = physical_port_count();
    json_ref lags(json_array());
    for (uint32_t g = 0; g < SYS_TRUNK_NUM; ++g) {
        lag_members group;
        if (int status = lag_members_read(msgs, g, group))
            return status;
        std::string desc;
        if (int32_t rc = port_description_get(lag_port(g), desc))
            return warn_failed(msgs, kActiveMemberGet, rc);
        json_ref entry(json_object());
        set_text(entry.get(), "port", port_name(lag_port(g)));
        set_text(entry.get(), "description", desc);
        set_text(entry.get(), "active", physical_list(group.active, physical));
        set_text(entry.get(), "standby", physical_list(group.standby, physical));
        json_array_append_new(lags.get(), entry.release());
    }
    json_object_set_new(result, "lag", lags.release());
    return STATUS_OK;
}

int port_settings_get(json_t *result, json_t *msgs)
{
    const uint32_t count = sys_logic_port_num_ret();
    json_ref list(json_array());
    for (uint32_t port = 0; port < count; ++port)
        if (int status = port_entry(list.get(), msgs, port))
            return status;
    if (json_array_size(list.get()) > 0)
        json_object_set_new(result, "status", list.release());
    json_object_set_new(result, "ports", port_name_array(0, count));
    return lag_entries(result, msgs);
}

int port_settings_set(json_t *, json_t *)
{
    // Numbers at or above the port count and pieces that are not numbers
    // select nothing; each port is changed once, in ascending order.
    std::vector<bool> selected(sys_logic_port_num_ret(), false);
    for (uint32_t port : form_port_numbers("ports"))
        selected[port] = true;
    const uint32_t cos = form_ul("cosValue");
    const uint32_t remark_cos = form_ul("remarkCoS");
    const uint32_t remark_dscp = form_ul("remarkDSCP");
    const uint32_t remark_ipp = form_ul("remarkIPP");
    for (uint32_t port = 0; port < selected.size(); ++port) {
        if (!selected[port])
            continue;
        sal_qos_portCos_set(port, cos);
        sal_qos_portRemarkCos_set(port, remark_cos);
        sal_qos_portRemarkDscp_set(port, remark_dscp);
        sal_qos_portRemarkIpp_set(port, remark_ipp);
    }
    return save_config();
}

int queue_get(json_t *result, json_t *msgs)
{
    uint32_t strict = 0;
    sys_qos_queueWeight_t weights{};
    if (int32_t rc = sal_qos_strictPriQueueNum_get(&strict))
        return warn_failed(msgs, "strictPriQueueNum_get", rc);
    if (int32_t rc = sal_qos_queueWeight_get(&weights))
        return warn_failed(msgs, "queueWeight_get", rc);
    // A count above the queues leaves no weighted queue.
    const uint32_t weighted = strict < kQueues ? kQueues - strict : 0;
    json_ref rows(json_array());
    for (uint32_t q = 0; q < weighted; ++q)
        add_key_value_row(rows.get(), json_string(("Queue " + std::to_string(q)).c_str()),
                          json_integer(weights.weights[q]));
    add_key_value_row(rows.get(), json_string("Strict Priority Queue Number"), json_integer(strict));
    return set_status_rows(result, rows);
}

int queue_set(json_t *, json_t *)
{
    const uint32_t wrrq = form_ul("wrrqNum");
    // The weights the form does not carry stay as they are.
    sys_qos_queueWeight_t weights{};
    sal_qos_queueWeight_get(&weights);
    for (uint32_t q = 0; q < kQueues; ++q) {
        const std::string name = form_name("qWeight", q);
        if (form_value(name.c_str()))
            weights.weights[q] = form_ul(name.c_str());
    }
    // More weighted queues than there are gives a count the library refuses.
    sal_qos_strictPriQueueNum_set(kQueues - wrrq);
    sal_qos_queueWeight_set(weights);
    return save_config();
}

int map_get(const map_page &page, json_t *result, json_t *msgs)
{
    json_ref rows(json_array());
    for (uint32_t i = 0; i < kQueues; ++i) {
        uint32_t queue = 0;
        if (int32_t rc = page.forward_get(i, &queue))
            return warn_failed(msgs, page.forward_title, rc);
        add_key_value_row(rows.get(), json_integer(i), json_integer(queue));
    }
    for (uint32_t q = 0; q < kQueues; ++q) {
        uint32_t value = 0;
        if (int32_t rc = page.reverse_get(q, &value))
            return warn_failed(msgs, page.reverse_title, rc);
        add_key_value_row(rows.get(), json_integer(q), json_integer(value));
    }
    return set_status_rows(result, rows);
}

// One table from its form values: a missing value repeats the previous
// index's, a missing first value is 0.
void map_apply(const char *prefix, map_set_fn set)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < kQueues; ++i) {
        value = form_ul(form_name(prefix, i).c_str(), value);
        set(i, value);
    }
}

int map_set(const map_page &page)
{
    map_apply(page.forward_form, page.forward_set);
    map_apply(page.reverse_form, page.reverse_set);
    return save_config();
}

int cos_get(json_t *result, json_t *msgs) { return map_get(kCosMap, result, msgs); }
int cos_set(json_t *, json_t *) { return map_set(kCosMap); }
int ipp_get(json_t *result, json_t *msgs) { return map_get(kIppMap, result, msgs); }
int ipp_set(json_t *, json_t *) { return map_set(kIppMap); }

int dscp_get(json_t *result, json_t *msgs)
{
    json_ref rows(json_array());
    for (uint32_t dscp = 0; dscp < kDscpValues; ++dscp) {
        uint32_t queue = 0;
        if (int32_t rc = sal_qos_dscpQueue_get(dscp, &queue))
            return warn_failed(msgs, "dscpQueue_get", rc);
        add_key_value_row(rows.get(), json_integer(dscp), json_integer(queue));
    }
    for (uint32_t q = 0; q < kQueues; ++q) {
        uint32_t dscp = 0;
        if (int32_t rc = sal_qos_queueDscp_get(q, &dscp))
            return warn_failed(msgs, "queueDscp_get", rc);
        add_key_value_row(rows.get(), json_integer(q), json_integer(dscp));
    }
    return set_status_rows(result, rows);
}

// "selected_dscp" split at "," (empty pieces skipped) into `selected`;
// false when a piece is not below 64.
bool read_dscp_list(const char *list, bool (&selected)[kDscpValues])
{
    std::string all = list;
    size_t pos = 0;
    while (pos <= all.size()) {
        size_t end = all.find(',', pos);
        if (end == std::string::npos)
            end = all.size();
        if (end > pos) {
            uint32_t dscp = sys_util_str2ul_ret(all.substr(pos, end - pos).c_str());
            if (dscp >= kDscpValues)
                return false;
            selected[dscp] = true;
        }
        pos = end + 1;
    }
    return true;
}

int dscp_set(json_t *, json_t *msgs)
{
    // Every value is checked before the first change.
    bool selected[kDscpValues] = {};
    const char *list = form_value("selected_dscp");
    if (!list || !read_dscp_list(list, selected))
        return refuse(msgs, kInvalidDscpList, STATUS_BAD_VALUE);
    const char *queue_text = form_value("dscp2qid");
    if (!queue_text)
        return refuse(msgs, kInvalidQueue, STATUS_BAD_VALUE);
    const uint32_t queue = sys_util_str2ul_ret(queue_text);
    if (queue >= kQueueLimit)
        return refuse(msgs, kInvalidQueue, STATUS_BAD_VALUE);
    uint32_t reverse[kQueues] = {};
    for (uint32_t q = 0; q < kQueues; ++q) {
        const char *v = form_value(form_name("qid2dscp", q).c_str());
        if (!v)
            return refuse(msgs, kInvalidDscp, STATUS_BAD_VALUE);
        reverse[q] = sys_util_str2ul_ret(v);
        if (reverse[q] >= kDscpValues)
            return refuse(msgs, kInvalidDscp, STATUS_BAD_VALUE);
    }

    for (uint32_t dscp = 0; dscp < kDscpValues; ++dscp)
        if (selected[dscp])
            if (int32_t rc = sal_qos_dscpQueue_set(dscp, queue))
                return fail_error(msgs, kSetDscpQueue, rc);
    for (uint32_t q = 0; q < kQueues; ++q)
        if (int32_t rc = sal_qos_queueDscp_set(q, reverse[q]))
            return fail_error(msgs, kSetDscpQueue, rc);
    return save_config();
}

} // namespace

// ---- Handlers --------------------------------------------------------------

int qos_genreal_qos_properties() { return get_set_frame(properties_get, properties_set, check_authUser); }
int qos_genreal_port_settings() { return get_set_frame(port_settings_get, port_settings_set, check_authUser); }
int qos_genreal_queue_settings() { return get_set_frame(queue_get, queue_set, check_authUser); }
int qos_genreal_cos_mapping() { return get_set_frame(cos_get, cos_set, check_authUser); }
int qos_genreal_dscp_mapping() { return get_set_frame(dscp_get, dscp_set, check_authUser); }
int qos_genreal_ipp_mapping() { return get_set_frame(ipp_get, ipp_set, check_authUser); }
