// "security_ds" and "security_dai": DHCP snooping and dynamic ARP
// inspection. Both pages have the same operations over their own platform
// calls; `guard` holds what differs. DHCP snooping adds the option 82
// operations.
#include "pages/security/guards.h"

#include <jansson.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "frontend/frame.h"
#include "frontend/form.h"
#include "frontend/json.h"
#include "frontend/messages.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

constexpr char kPortsMissing[] = "_prop_set_port:ports";
// Sent as the refusal text when the form has no "remoteid_chk" at all; a value other than 1 is not
// refused but stores an empty remote ID.
constexpr char kRemoteIdMissing[] = "_enigneid_set_local:remoteid_chk not present"; // kept: the browser expects this
constexpr char kRemoteIdTitle[] = "_opt82_prop_set_global:remote_id";
constexpr char kCidSetTitle[] = "_opt82_cid_set";
constexpr char kCidDelMissing[] = "_opt82_cid_del:port not present";
constexpr size_t kRemoteIdMax = 63; // characters, in a 64-byte field
// Indexed by the per-port action code that the option 82 action getter returns; the setter is
// handed the form's "untrust" number directly, so 0 is the first name, 1 the second and 2 the
// third.
constexpr const char *kPolicies[] = {"Keep", "Drop", "Replace"};

using port_flag_get = int32_t (*)(uint32_t, uint32_t *);
using port_flag_set = int32_t (*)(uint32_t, uint32_t);

// A per-port flag: its form name (also the row's key), its calls and the
// title of its setter.
struct port_flag {
    // Doubles as the JSON member name in prop_get's rows and the form field read by prop_set_port,
    // so the browser must send the same name it receives.
    const char *key;
    port_flag_get get;
    // Takes the port and 0 or 1; prop_set_port writes every flag of the table on every selected
    // port, not only those the form changed.
    port_flag_set set;
    // Becomes the message title when this flag's setter fails in prop_set_port.
    const char *title;
};

// What DHCP snooping and ARP inspection do not share.
struct guard {
    // Reads the page's global on/off state into a uint32_t; prop_get shows it as the single
    // "state" row.
    int32_t (*enable_get)(uint32_t *);
    int32_t (*enable_set)(uint32_t);
    // The set of VLANs the feature is on for; prop_set_global compares it with the form's list to
    // decide which VLANs to switch on or off.
    int32_t (*vlanmask_get)(sys_vlanmask_t *);
    // Takes a VLAN ID and 0 or 1, one VLAN per call.
    int32_t (*vlan_set)(uint32_t, uint32_t);
    // Per-port flags in display order; their count must not exceed the DAI table's, since
    // prop_set_port sizes its buffer by kDaiFlags.
    std::span<const port_flag> flags;
    // A rate equal to SYS_GUARD_RATE_UNLIMITED is shown as "Unlimited"; a form rate of 0 is stored
    // as that value.
    port_flag_get rate_get;
    port_flag_set rate_set;
    // Fills an array of counters for one port; stat_get supplies room for kMostCounters values.
    int32_t (*mib_get)(uint32_t, uint32_t *);
    int32_t (*mib_clear)(uint32_t);
    // Position i names counter i of mib_get's array, so the order must follow the library's and
    // the count must not exceed kMostCounters.
    std::span<const char *const> counters; // the keys, in the library's order
};

constexpr port_flag kSnoopFlags[] = {
    {"trustEnbl", sal_dhcp_snooping_port_trust_get, sal_dhcp_snooping_port_trust_set, "_prop_set_port:trust"},
    {"verfyChaddrEnbl", sal_dhcp_snooping_portChaddrChk_get, sal_dhcp_snooping_portChaddrChk_set,
     "_prop_set_port:Chaddr"},
};
// Sized by the library's counter count, so a key list shorter than that count leaves trailing null
// entries that stat_get would still pass as JSON keys.
constexpr const char *kSnoopCounters[SYS_DHCP_SNOOPING_MIB_COUNT] = {
    "forward", "ch_chk_drop", "untrust_port_drop", "untrust_port_drop_opt82",
    "invaid_drop", // kept: the browser expects this
};
constexpr guard kSnooping = {sal_dhcp_snooping_enable_get,
                             sal_dhcp_snooping_enable_set,
                             sal_dhcp_snooping_vlanmask_enable_get,
                             sal_dhcp_snooping_vlan_enable_set,
                             kSnoopFlags,
                             sal_dhcp_snooping_rateLimit_get,
                             sal_dhcp_snooping_rateLimit_set,
                             sal_dhcp_snooping_portMib_get,
                             sal_dhcp_snooping_portMib_clear,
                             kSnoopCounters};

constexpr port_flag kDaiFlags[] = {
    {"trustEnbl", sal_dai_port_trust_get, sal_dai_port_trust_set, "_prop_set_port:trust"},
    {"smacEnbl", sal_dai_port_smacChk_get, sal_dai_port_smacChk_set, "_prop_set_port:smacChk"},
    {"dmacEnbl", sal_dai_port_dmacChk_get, sal_dai_port_dmacChk_set, "_prop_set_port:dmacChk"},
    {"ipEnbl", sal_dai_port_ipChk_get, sal_dai_port_ipChk_set, "_prop_set_port:ipChk"},
    {"zeroEnbl", sal_dai_port_ipZeroAllow_get, sal_dai_port_ipZeroAllow_set, "_prop_set_port:allowZeros"},
};
constexpr const char *kDaiCounters[SYS_DAI_MIB_COUNT] = {"forward",        "smac_fail",      "dmac_fail",
                                                         "sip_valid_fail", "dip_valid_fail", "ip_mac_mis_fail"};
constexpr guard kDai = {sal_dai_enable_get,    sal_dai_enable_set,    sal_dai_vlanmask_enable_get,
                        sal_dai_vlan_enable_set, kDaiFlags,          sal_dai_rateLimit_get,
                        sal_dai_rateLimit_set, sal_dai_portMib_get, sal_dai_portMib_clear,
                        kDaiCounters};
// The DAI counter count is the larger one; the assertion below keeps a snooping count above it
// from overrunning stat_get's buffer.
constexpr size_t kMostCounters = SYS_DAI_MIB_COUNT;
static_assert(SYS_DHCP_SNOOPING_MIB_COUNT <= kMostCounters);

// Any non-zero value reads as enabled, e.g. a getter returning 2 is shown as "ENABLED".
const char *enabled_text(uint32_t on) { return on ? "ENABLED" : "DISABLED"; }

json_t *vlan_row(uint32_t vid)
{
    // The json_ref owns the object until release() hands it to the caller, who appends it to an
    // array.
    json_ref row(json_object());
    set_int(row.get(), "vlan", vid);
    return row.release();
}

// The form's "ports" into the ascending list of selected ports; -1 with a
// message when it is missing or a piece does not convert.
int selected_ports(json_t *msgs, const char *missing, std::vector<uint32_t> &ports)
{
    // Only an absent field gets the caller's message; a present but malformed list is reported by
    // form_port_list with its own code.
    if (!form_value("ports"))
        return refuse(msgs, missing, STATUS_FAILED);
    sys_logic_portmask_t mask;
    if (int rc = form_port_list(msgs, "ports", mask))
        return rc;
    // The mask is turned into a list of port numbers so callers can loop over them directly.
    ports = mask_ports(mask);
    return STATUS_OK;
}

// ---- Operation functions (shared by both pages) ----------------------------

int prop_get(const guard &g, json_t *result, json_t *msgs)
{
    // All three reads must succeed before any JSON is built; the first failure aborts with a
    // warning and an empty result.
    sys_vlanmask_t exist, selected;
    uint32_t state = 0;
    if (int32_t rc = sal_vlan_operEntryExist_get(&exist))
        return warn_failed(msgs, "vlan_operEntryExist_get", rc);
    if (int32_t rc = g.vlanmask_get(&selected))
        return warn_failed(msgs, "vlanmask_enable_get", rc);
    if (int32_t rc = g.enable_get(&state))
        return warn_failed(msgs, "enable_get", rc);
    json_ref vlans(json_array()), sel(json_array());
    // A selected VLAN goes to "sel_vlans" whether or not it exists; "vlans" offers only existing,
    // unselected VLANs, so no ID appears in both lists.
    for (uint32_t vid = SYS_VLAN_MIN; vid <= SYS_VLAN_MAX; ++vid) {
        if (vlanmask_test(selected, vid))
            json_array_append_new(sel.get(), vlan_row(vid));
        else if (vlanmask_test(exist, vid) && sal_vlan_operEntryExist_ret(vid))
            json_array_append_new(vlans.get(), vlan_row(vid));
    }
    // The state is wrapped in a one-element array of objects, the same row shape as the other
    // lists.
    json_ref state_row(json_object());
    set_int(state_row.get(), "state", state);
    json_ref states(json_array());
    json_array_append_new(states.get(), state_row.release());
    json_ref rows(json_array());
    // One row per logical port; a failing flag or rate read on any port abandons the whole
    // listing, including rows already built.
    for (uint32_t port = 0; port < sys_logic_port_num_ret(); ++port) {
        json_ref row(json_object());
        set_text(row.get(), "port", port_name(port));
        for (const port_flag &f : g.flags) {
            uint32_t on = 0;
            if (int32_t rc = f.get(port, &on))
                return warn_failed(msgs, f.key, rc);
            json_object_set_new(row.get(), f.key, json_string(enabled_text(on)));
        }
        uint32_t rate = 0;
        if (int32_t rc = g.rate_get(port, &rate))
            return warn_failed(msgs, "rateLimit_get", rc);
        if (rate == SYS_GUARD_RATE_UNLIMITED)
            json_object_set_new(row.get(), "rate", json_string("Unlimited"));
        else
            set_int(row.get(), "rate", rate);
        json_array_append_new(rows.get(), row.release());
    }
    json_object_set_new(result, "vlans", vlans.release());
    json_object_set_new(result, "sel_vlans", sel.release());
    json_object_set_new(result, "state", states.release());
    json_object_set_new(result, "status", rows.release());
    return STATUS_OK;
}

int prop_set_global(const guard &g, json_t *, json_t *msgs)
{
    constexpr char kVlanTitle[] = "_prop_set_global:vlan_enable";
    // The VLAN list is read before the first change, so that a malformed one
    // never turns snooping off on every VLAN.
    // An empty list (or none) is the empty set: off on every VLAN.
    sys_vlanmask_t wanted, old;
    // Starting from an empty set means an absent or empty "vlans" field switches the feature off
    // on every VLAN that currently has it.
    vlanmask_clear(wanted);
    if (const char *vlans = form_value("vlans"); vlans && *vlans)
        if (int32_t rc = form_vlan_list("vlans", wanted))
            return fail_error(msgs, kVlanTitle, rc);
    // Any non-zero "state" turns the feature on; this happens after the list is parsed but before
    // the VLANs are changed, so a later VLAN failure leaves the new state in place.
    if (int32_t rc = g.enable_set(form_atoi("state") != 0 ? 1 : 0))
        return fail_error(msgs, "_prop_set_global:state", rc);
    if (int32_t rc = g.vlanmask_get(&old))
        return fail_error(msgs, kVlanTitle, rc);
    // Example: wanted {10, 20} and old {20, 30}. VLANs 10 and 20 are set on and removed from old,
    // leaving {30}, which the second loop turns off.
    for (uint32_t vid = SYS_VLAN_MIN; vid <= SYS_VLAN_MAX; ++vid) {
        if (!vlanmask_test(wanted, vid))
            continue;
        if (int32_t rc = g.vlan_set(vid, 1))
            return fail_error(msgs, kVlanTitle, rc);
        // Clears the bit for a VLAN that stays on, e.g. VID 40 is word 1, bit 8, so only VLANs
        // absent from the wanted list remain in old.
        old.bits[vid / 32] &= ~(1u << (vid % 32));
    }
    // Runs only after all wanted VLANs are on; a failure here returns early without saving,
    // leaving earlier calls applied.
    for (uint32_t vid = SYS_VLAN_MIN; vid <= SYS_VLAN_MAX; ++vid)
        if (vlanmask_test(old, vid))
            if (int32_t rc = g.vlan_set(vid, 0))
                return fail_error(msgs, kVlanTitle, rc);
    return save_config();
}

int prop_set_port(const guard &g, json_t *, json_t *msgs)
{
    std::vector<uint32_t> ports;
    if (int rc = selected_ports(msgs, kPortsMissing, ports))
        return rc;
    // Sized for the longer flag table (DAI's five flags), so the snooping page's two flags fit as
    // well.
    uint32_t on[std::size(kDaiFlags)] = {};
    for (size_t i = 0; i < g.flags.size(); ++i)
        on[i] = form_true(g.flags[i].key) ? 1 : 0;
    uint32_t rate = form_ul("rate");
    // The form uses 0 for "no limit"; any other value is passed through as the rate.
    if (rate == 0)
        rate = SYS_GUARD_RATE_UNLIMITED;
    for (uint32_t port : ports) {
        // The setters run as call arguments, so every flag and the rate are written for this port
        // even after one fails; then the loop stops, and ports handled before it stay changed and
        // unsaved.
        step_recorder step;
        for (size_t i = 0; i < g.flags.size(); ++i)
            step(g.flags[i].title, g.flags[i].set(port, on[i]));
        step("_prop_set_port:rate", g.rate_set(port, rate));
        if (step.failed())
            return fail_error(msgs, step.title(), step.rc());
    }
    return save_config();
}

int stat_get(const guard &g, json_t *result, json_t *msgs)
{
    json_ref rows(json_array());
    for (uint32_t port = 0; port < sys_logic_port_num_ret(); ++port) {
        // Zeroed so counters the page's library does not fill still read 0.
        uint32_t counters[kMostCounters] = {};
        if (int32_t rc = g.mib_get(port, counters))
            return warn_failed(msgs, "portMib_get", rc);
        json_ref row(json_object());
        set_text(row.get(), "port", port_name(port));
        for (size_t i = 0; i < g.counters.size(); ++i)
            set_int(row.get(), g.counters[i], counters[i]);
        json_array_append_new(rows.get(), row.release());
    }
    json_object_set_new(result, "status", rows.release());
    return STATUS_OK;
}

int stat_clear(const guard &g, json_t *, json_t *msgs)
{
    // Stops at the first port that cannot be cleared; ports before it are already zeroed.
    for (uint32_t port = 0; port < sys_logic_port_num_ret(); ++port)
        if (int32_t rc = g.mib_clear(port))
            return fail_error(msgs, "_stat_clear", rc);
    return STATUS_OK; // counters are no configuration: nothing is saved
}

// ---- DHCP option 82 --------------------------------------------------------

int opt82_prop_get(json_t *result, json_t *)
{
    // One byte beyond the 63-character limit, so a full ID still ends in the zeroed terminator.
    char remote[kRemoteIdMax + 1] = {};
    if (int32_t rc = sal_dhcp_option82_remoteID_get(remote))
        return rc;
    std::string shown = bounded_text(remote, sizeof remote);
    // An empty stored ID means none was configured; the switch's MAC is then shown in its place,
    // with "isUserdef" 0.
    const bool user_defined = !shown.empty();
    if (!user_defined) {
        uint8_t mac[6] = {};
        if (int32_t rc = sal_sys_macAddr_get(mac, 1))
            return rc;
        char text[64];
        // Each byte is printed as two lower-case hex digits joined by colons, plus the fixed
        // suffix; the whole text fits the 64-byte buffer.
        snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x (Switch Mac in Byte Order)", mac[0], mac[1],
                 mac[2], mac[3], mac[4], mac[5]);
        shown = text;
    }
    json_ref global(json_object());
    set_int(global.get(), "isUserdef", user_defined ? 1 : 0);
    set_text(global.get(), "remote_id", shown);
    json_ref globals(json_array());
    json_array_append_new(globals.get(), global.release());
    json_ref rows(json_array());
    for (uint32_t port = 0; port < sys_logic_port_num_ret(); ++port) {
        uint32_t on = 0, action = 0;
        if (int32_t rc = sal_dhcp_option82_enable_get(port, &on))
            return rc;
        if (int32_t rc = sal_dhcp_option82_action_get(port, &action))
            return rc;
        json_ref row(json_object());
        set_text(row.get(), "port", port_name(port));
        json_object_set_new(row.get(), "state", json_string(enabled_text(on)));
        // Unknown action codes get an empty name, the fallback "" passed to name_of.
        json_object_set_new(row.get(), "allow_untrust", json_string(name_of(kPolicies, action, "")));
        json_array_append_new(rows.get(), row.release());
    }
    json_object_set_new(result, "global", globals.release());
    json_object_set_new(result, "status", rows.release());
    return STATUS_OK;
}

int opt82_prop_set_global(json_t *, json_t *msgs)
{
    // Checked by presence first: a missing "remoteid_chk" is refused, while "0" or any value other
    // than 1 stores the empty ID, which restores the MAC-based display.
    const char *chk = form_value("remoteid_chk");
    if (!chk)
        return refuse(msgs, kRemoteIdMissing, STATUS_FAILED);
    const char *text = "";
    if (form_atoi("remoteid_chk") == 1) {
        if (const char *v = form_value("remote_id"))
            text = v;
    }
    // The library keeps at most 63 characters: a longer text is refused
    // before it reaches the field.
    if (strnlen(text, kRemoteIdMax + 1) > kRemoteIdMax)
        return refuse(msgs, kRemoteIdTitle, STATUS_FAILED);
    if (int32_t rc = sal_dhcp_option82_remoteID_set(text))
        return fail_error(msgs, kRemoteIdTitle, rc);
    char back[kRemoteIdMax + 1] = {};
    if (int32_t rc = sal_dhcp_option82_remoteID_get(back))
        return rc;
    return save_config();
}

int opt82_prop_set_port(json_t *, json_t *msgs)
{
    std::vector<uint32_t> ports;
    if (int rc = selected_ports(msgs, kPortsMissing, ports))
        return rc;
    // "untrust" is passed unchecked as the action code; its names are in kPolicies.
    const uint32_t on = form_true("state") ? 1 : 0;
    const uint32_t untrust = form_ul("untrust");
    for (uint32_t port : ports) {
        step_recorder step;
        // Both setters run for each port, even when the first fails, before the loop stops at that
        // port.
        step("_opt82_prop_set_port:enable", sal_dhcp_option82_enable_set(port, on));
        step("_opt82_prop_set_port:action", sal_dhcp_option82_action_set(port, untrust));
        if (step.failed())
            return fail_error(msgs, step.title(), step.rc());
    }
    return save_config();
}

int opt82_cid_get(json_t *result, json_t *msgs)
{
    json_ref rows(json_array());
    for (uint32_t port = 0; port < sys_logic_port_num_ret(); ++port) {
        // Each port's whole circuit ID table is fetched at once; a failing read aborts the listing
        // with a warning.
        sys_opt82_cid_entry_t entries[SYS_OPT82_CID_ENTRIES];
        if (int32_t rc = sal_dhcp_option82_circuitID_get(port, entries))
            return warn_failed(msgs, "option82_circuitID_get", rc);
        const std::string name = port_name(port);
        for (const sys_opt82_cid_entry_t &e : entries) {
            // A full text has no terminator.
            std::string cid = bounded_text(e.circuit_id, sizeof e.circuit_id);
            // Entries whose circuit ID is empty are unused slots and are not listed.
            if (cid.empty())
                continue;
            json_ref row(json_object());
            set_text(row.get(), "port", name);
            set_int(row.get(), "vid", e.vid);
            set_text(row.get(), "circuit_id", cid);
            json_array_append_new(rows.get(), row.release());
        }
    }
    // The full port list is sent alongside the rows, e.g. for the browser's port selector.
    json_object_set_new(result, "ports", port_name_array(0, sys_logic_port_num_ret()));
    json_object_set_new(result, "status", rows.release());
    return STATUS_OK;
}

int opt82_cid_set(json_t *, json_t *msgs)
{
    uint32_t port = 0;
    if (!form_value("port"))
        return refuse(msgs, "_opt82_cid_set:port", STATUS_FAILED);
    if (int rc = form_port(msgs, "port", port))
        return rc;
    // Zeroed so the bytes after the copied text stay zero; a missing "circuit_id" stores an empty
    // ID for that port and VLAN.
    sys_opt82_cid_entry_t entry = {};
    entry.vid = form_ul("vlan");
    const char *cid = form_value("circuit_id");
    if (cid) {
        // Counting stops one past the limit, so any longer text is refused before it is copied.
        const size_t n = strnlen(cid, SYS_OPT82_CID_LEN + 1);
        if (n > SYS_OPT82_CID_LEN)
            return refuse(msgs, kCidSetTitle, STATUS_FAILED);
        memcpy(entry.circuit_id, cid, n);
    }
    if (int32_t rc = sal_dhcp_option82_circuitID_set(port, &entry))
        return fail_error(msgs, kCidSetTitle, rc);
    return save_config();
}

int opt82_cid_del(json_t *, json_t *msgs)
{
    if (!form_value("port") || !form_value("vid"))
        return refuse(msgs, kCidDelMissing, STATUS_FAILED);
    uint32_t port = 0;
    if (int rc = form_port(msgs, "port", port))
        return rc;
    // The entry keeps an empty circuit ID, so deleting is done by storing an empty ID for that
    // port and VLAN through the same setter; opt82_cid_get then leaves it out.
    sys_opt82_cid_entry_t entry = {};
    entry.vid = form_ul("vid");
    if (int32_t rc = sal_dhcp_option82_circuitID_set(port, &entry))
        return fail_error(msgs, "_opt82_cid_del", rc);
    return save_config();
}

// ---- Operation table -------------------------------------------------------

// A row of a shared operation: the operation function over one page's calls.
#define GUARD_OP(name, g) [](json_t *r, json_t *m) { return name(g, r, m); }

// Reads need user level and changes need admin level; page_frame selects the row by the request's
// operation name.
constexpr page_op kDsOps[] = {
    {"prop_get", GUARD_OP(prop_get, kSnooping), LEVEL_USER},
    {"prop_set_global", GUARD_OP(prop_set_global, kSnooping), LEVEL_ADMIN},
    {"prop_set_port", GUARD_OP(prop_set_port, kSnooping), LEVEL_ADMIN},
    {"stat_get", GUARD_OP(stat_get, kSnooping), LEVEL_USER},
    {"stat_clear", GUARD_OP(stat_clear, kSnooping), LEVEL_ADMIN},
    {"opt82_prop_get", opt82_prop_get, LEVEL_USER},
    {"opt82_prop_set_global", opt82_prop_set_global, LEVEL_ADMIN},
    {"opt82_prop_set_port", opt82_prop_set_port, LEVEL_ADMIN},
    {"opt82_cid_get", opt82_cid_get, LEVEL_USER},
    {"opt82_cid_set", opt82_cid_set, LEVEL_ADMIN},
    {"opt82_cid_del", opt82_cid_del, LEVEL_ADMIN},
};

// The same shared operations as snooping over the DAI calls, with no option 82 rows.
constexpr page_op kDaiOps[] = {
    {"prop_get", GUARD_OP(prop_get, kDai), LEVEL_USER},
    {"prop_set_global", GUARD_OP(prop_set_global, kDai), LEVEL_ADMIN},
    {"prop_set_port", GUARD_OP(prop_set_port, kDai), LEVEL_ADMIN},
    {"stat_get", GUARD_OP(stat_get, kDai), LEVEL_USER},
    {"stat_clear", GUARD_OP(stat_clear, kDai), LEVEL_ADMIN},
};
#undef GUARD_OP

} // namespace

// ---- Handlers --------------------------------------------------------------

int security_ds() { return page_frame(kDsOps, check_authUser); }
// Both pages authenticate through check_authUser before page_frame runs an operation from the
// table.
int security_dai() { return page_frame(kDaiOps, check_authUser); }
