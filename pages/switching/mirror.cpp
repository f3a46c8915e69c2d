// "switch_lan_mirror": the mirror groups 1 to 4 ("ugid"; the library's groups
// 0 to 3). "operation" is compared on its first three letters; any other
// value answers 0 with no data.
//
// "get" lists the ports that may be a target (the physical ports), those that
// may be a source (every logical port) and one object per group under
// "ststus". "set" with "state" 0 deletes the group and leaves the target
// unset with ingress on; 1 sets target, ingress and sources; any other state
// sets only target and ingress. Every value is read and checked before the
// first change.
#include "pages/switching/mirror.h"

#include <jansson.h>

#include <cstdint>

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

// kept: the browser expects this spelling of the group list's key
constexpr char kGroupListKey[] = "ststus";
// kept: the browser expects this title for a failing group state read
constexpr char kGroupStateTitle[] = "igrState_get";
constexpr uint32_t kEnableRows = 3; // rows of text_enable

// The text_enable row of an ingress state; "" outside the table.
const char *enable_text(uint32_t state) { return state < kEnableRows ? text_enable[state] : ""; }

// The values of one "set", all read before the first change.
struct mirror_form {
    uint32_t group = 0;
    bool state_given = false;
    uint32_t state = 0;
    uint32_t target = 0;
    uint32_t ingress = 0;
    sys_logic_portmask_t rx{}, tx{};
};

// Reads and checks the form; 0, or the status with its message.
int read_mirror_form(json_t *msgs, mirror_form &f)
{
    // A missing group is group 0, as the browser has always sent one.
    uint32_t ugid = 1;
    if (form_whole("ugid", 1, SYS_MIRROR_GROUP_NUM, ugid) == FORM_NUMBER_BAD)
        return STATUS_BAD_VALUE;
    f.group = ugid - 1;
    f.state_given = form_value("state") != nullptr;
    f.state = form_ul("state");
    if (form_value("destPort")) {
        if (form_port(msgs, "destPort", f.target) != 0)
            return STATUS_FAILED;
        if (f.target >= physical_port_count())
            return warn_failed(msgs, "targetPort_set", SYS_ERR_PORT_ID);
        f.ingress = form_ul("allowIngress");
    }
    // The state 0 writes ingress on itself.
    if (f.state != 0 && f.ingress > 1)
        return warn_failed(msgs, "igrState_set", SYS_ERR_INPUT);
    if (f.state == 1) {
        if (form_port_list(msgs, "sniffPortRx", f.rx, "STR2LPM_rx") != 0 ||
            form_port_list(msgs, "sniffPortTx", f.tx, "STR2LPM_tx") != 0)
            return STATUS_FAILED;
    }
    return STATUS_OK;
}

// ---- Operation functions ---------------------------------------------------

// One object of "ststus"; 0 or -1 with the failing read's warning.
int group_entry(json_t *list, json_t *msgs, uint32_t group)
{
    json_ref entry(json_object());
    set_int(entry.get(), "ugid", group + 1);
    sys_logic_port_t target = 0;
    uint32_t target_state = 0;
    if (int32_t rc = sal_mirror_group_targetPort_get(group, &target, &target_state))
        return warn_failed(msgs, "targetPort_get", rc);
    if (target_state == 1) {
        set_text(entry.get(), "dest_port", port_name(target));
        uint32_t ingress = 0;
        if (int32_t rc = sal_mirror_group_igrState_get(group, &ingress))
            return warn_failed(msgs, "igrState_get", rc);
        set_text(entry.get(), "allow_ingress", enable_text(ingress));
    }
    uint32_t group_state = 0;
    if (int32_t rc = sal_mirror_group_state_get(group, &group_state))
        return warn_failed(msgs, kGroupStateTitle, rc);
    if (group_state == 1) {
        sys_logic_portmask_t rx{}, tx{};
        if (int32_t rc = sal_mirror_group_sourcePort_get(group, &rx, &tx))
            return warn_failed(msgs, "sourcePort_get", rc);
        set_text(entry.get(), "sniff_rx_ports", port_list_text(rx));
        set_text(entry.get(), "sniff_tx_ports", port_list_text(tx));
    }
    json_array_append_new(list, entry.release());
    return STATUS_OK;
}

int get(json_t *result, json_t *msgs)
{
    const uint32_t logical = sys_logic_port_num_ret();
    json_object_set_new(result, "dest_port", port_name_array(0, physical_port_count()));
    json_object_set_new(result, "sniff_rx_ports", port_name_array(0, logical));
    json_object_set_new(result, "sniff_tx_ports", port_name_array(0, logical));
    json_ref groups(json_array());
    for (uint32_t group = 0; group < SYS_MIRROR_GROUP_NUM; group++)
        if (int status = group_entry(groups.get(), msgs, group))
            return status;
    json_object_set_new(result, kGroupListKey, groups.release());
    return STATUS_OK;
}

int set(json_t *result, json_t *msgs)
{
    mirror_form f;
    if (int status = read_mirror_form(msgs, f))
        return status;
    if (f.state_given && f.state == 0) {
        if (int32_t rc = sal_mirror_group_del(f.group))
            return warn_failed(msgs, "group_del", rc);
    }
    if (int32_t rc = sal_mirror_group_targetPort_set(f.group, f.target, f.state != 0))
        return warn_failed(msgs, "targetPort_set", rc);
    if (int32_t rc = sal_mirror_group_igrState_set(f.group, f.state != 0 ? f.ingress : 1))
        return warn_failed(msgs, "igrState_set", rc);
    if (f.state != 1)
        return save_config();
    if (int32_t rc = sal_mirror_group_sourcePort_set(f.group, &f.rx, &f.tx))
        return warn_failed(msgs, "sourcePort_set", rc);
    set_text(result, "sniff_rx_ports", port_list_text(f.rx, 0));
    set_text(result, "sniff_tx_ports", port_list_text(f.tx, 0));
    return save_config();
}

// ---- Operation table -------------------------------------------------------

constexpr page_op kOps[] = {{"get", get, LEVEL_USER}, {"set", set, LEVEL_ADMIN}};

} // namespace

// ---- Handler ---------------------------------------------------------------

int switch_lan_mirror() { return page_frame(kOps, check_authUser, PAGE_PREFIX); }
