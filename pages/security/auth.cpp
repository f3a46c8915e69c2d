// "security_auth": port-based network access control. The authentication
// types (802.1X, MAC-based) switched on for the unit, its guest VLAN and the
// user-name format MAC-based authentication sends to RADIUS; the types, host
// mode, orders and VLAN settings of each physical port, and its control and
// timers; the local MAC accounts; the current sessions; and RADIUS
// accounting, carried out by the accounting daemon.
//
// A set that changes ports handles them in ascending order and ends at the
// first failing call, the earlier changes kept and nothing saved.
#include "pages/security/auth.h"

#include <jansson.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "frontend/form.h"
#include "frontend/frame.h"
#include "frontend/json.h"
#include "frontend/messages.h"
#include "frontend/process.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "pages/common/ports.h"
#include "platform/masks.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

constexpr char kGlobalAuthEnbl[] = "_auth_PropertyGlobal_set:auth enbl";
// Each title is what the browser receives for a failure. A missing form field is reported through
// refuse and a failing platform call through fail_error, so the guest VID and user-name format
// titles serve both cases in set_property_global.
constexpr char kGlobalAuthType[] = "_auth_PropertyGlobal_set:auth type";
constexpr char kGlobalDot1x[] = "_auth_PropertyGlobal_set:AUTHMGR_TYPE_DOT1X";
constexpr char kGlobalMac[] = "_auth_PropertyGlobal_set:AUTHMGR_TYPE_MAC";
constexpr char kGlobalGuestVid[] = "_auth_PropertyGlobal_set:guest vid";
constexpr char kGlobalMacIdFmt[] = "_auth_PropertyGlobal_set:macidfmt";
// Reported by set_property_port when the form has no "ports" field.
constexpr char kPortPorts[] = "_auth_PropertyPort_set:ports";
// Reported by set_port_control when the form has no "ports" field.
constexpr char kControlPorts[] = "_auth_PortControl_set:ports";
// Reported when "mac" is absent or does not convert to a MAC address.
constexpr char kMacAccMac[] = "_auth_MacAccount_set:MAC";
// Reported when "port_ctl" is absent; its value is not range-checked here.
constexpr char kMacAccCtl[] = "_auth_MacAccount_set:port_ctl";
// Reported when the platform refuses to store the account.
constexpr char kMacAccTitle[] = "_auth_MacAccount_set:";
// kept: the browser expects these texts of another page on "del_mac_acc"
constexpr char kMacDelMissing[] = "_AAA_del_acl_profile: profile name not present";
constexpr char kMacDelTitle[] = "_AAA_del_acl_profile";
// Each accounting title names both the missing form field and the failing store of that same
// setting in set_acct.
constexpr char kAcctStat[] = "_auth_Accounting_set:stat";
constexpr char kAcctServer[] = "_auth_Accounting_set:server";
constexpr char kAcctInterval[] = "_auth_Accounting_set:interval";
constexpr char kAcctDmPort[] = "_auth_Accounting_set:dm_port";

// The process name given to killall to stop the daemon; kAccountingPath is the program started
// again.
constexpr char kAccountingName[] = "accounting";
constexpr char kAccountingPath[] = "/bin/accounting";

// Name tables indexed by the numbers the platform reports, with an empty name at index 0. A number
// the table does not name gets the fallback its caller passes to name_of: for example, host mode 3
// lies past kHostModes and shows as "Multiple Authentications".
constexpr const char *kTypeNames[] = {"", "802.1X", "MAC-based"};
constexpr const char *kMethodNames[] = {"", "RADIUS", "Local", "TACACS+"};
constexpr const char *kHostModes[] = {"", "Multiple Hosts", "Single Host"};
// Only two entries: 0 shows as "Disable", 1 as "reject", and anything else falls back to "Static"
// in get_property_port.
constexpr const char *kVlanAssign[] = {"Disable", "reject"};
constexpr const char *kPortControl[] = {"", "Force Authorized", "Force Unauthorized", "Auto"};
constexpr const char *kSessionTypes[] = {"", "802.1X", "MAC-Based"};
// Index 2 is "Authorized" and index 4 is "Locked", matching the two constants below that pick
// which session timers get_auth_host shows.
constexpr const char *kSessionStates[] = {"", "Init", "Authorized", "Unauthorized", "Locked", "Guest"};
constexpr uint32_t SESSION_AUTHORIZED = 2, SESSION_LOCKED = 4;
// Sent to the platform when the form has no "vlan_assign". Being past the end of kVlanAssign, it
// reads back as "Static".
constexpr uint32_t kVlanAssignMissing = 2; // static

const char *enabled_text(bool on) { return on ? "Enabled" : "Disabled"; }

// Up to three numbers separated by "," (empty pieces skipped), each read as
// atoi reads it; the numbers not given are 0 and those past the third are
// left out.
void form_order(const char *name, uint32_t (&order)[SYS_AUTHMGR_ORDER_NUM])
{
    // All three are cleared first, so a form giving fewer than three numbers leaves trailing
    // zeros, which order_text treats as the end of the order.
    for (uint32_t &o : order)
        o = 0;
    const char *v = form_value(name);
    size_t n = 0;
    // Stops once three numbers are stored. For example, "2,,1,3,4" gives pieces "2", "", "1", "3":
    // the empty one is skipped, the order becomes {2,1,3}, and "4" is never read.
    while (v && *v && n < SYS_AUTHMGR_ORDER_NUM) {
        const char *end = std::strchr(v, ',');
        // A piece runs up to the next comma; the last piece, with no comma after it, takes the
        // rest of the text.
        const std::string piece = end ? std::string(v, size_t(end - v)) : std::string(v);
        if (!piece.empty())
            order[n++] = uint32_t(atoi_of(piece.c_str()));
        // After a trailing comma v points at "", so the loop ends without storing anything.
        v = end ? end + 1 : nullptr;
    }
}

// "A_B_C": three decimal numbers (each as atoi reads one, at least a digit)
// joined by "_"; anything after the third is left out. False when there are
// fewer than three.
bool user_format_of(const char *text, int32_t (&out)[3])
{
    // Walks the text once. Each number must start right where the previous one ended or right
    // after a single "_". For example, "1_2_3x" gives {1,2,3} and true, while "1__2_3" fails
    // because strtoll finds no digit in "_2".
    const char *at = text;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (*at != '_')
                return false;
            ++at;
        }
        char *end = nullptr;
        // Base 10 only. end is left at the first character strtoll did not use, which is where the
        // next "_" must be.
        const long long n = std::strtoll(at, &end, 10);
        if (end == at)
            return false;
        // Values beyond the int32 range are clamped: "99999999999_0_0" stores INT32_MAX as the
        // first number.
        out[i] = n < INT32_MIN ? INT32_MIN : n > INT32_MAX ? INT32_MAX : int32_t(n);
        at = end;
    }
    return true;
}

// The names of the non-zero entries of an order up to the first 0, joined
// by ","; a number the table does not name shows as "".
std::string order_text(const uint32_t (&order)[SYS_AUTHMGR_ORDER_NUM], const auto &names)
{
    // Stops at the first 0. With kTypeNames, {1,2,0} gives "802.1X,MAC-based", while {0,1,2} gives
    // "" because the scan ends at index 0.
    std::string out;
    for (size_t i = 0; i < SYS_AUTHMGR_ORDER_NUM && order[i] != 0; ++i) {
        if (i)
            out += ',';
        out += name_of(names, order[i], "");
    }
    return out;
}

// The ports of the set operations: "ports" required (`missing` otherwise),
// each piece a user port string. 0, or the status of the refusal.
int form_auth_ports(json_t *msgs, const char *missing, std::vector<uint32_t> &ports)
{
    // The presence check comes first so that a missing field is reported under the page's own
    // title. A list that does not parse is reported by form_port_list itself, and only the status
    // is returned here.
    if (!form_value("ports"))
        return refuse(msgs, missing, STATUS_FAILED);
    // Parsed into a mask and then turned into the list of port numbers that the set loops walk.
    sys_logic_portmask_t mask;
    if (form_port_list(msgs, "ports", mask) != 0)
        return STATUS_FAILED;
    ports = mask_ports(mask);
    return STATUS_OK;
}

// A count of seconds that is 0 when the server did not set one: "" then.
void number_or_empty(text_object &row, const char *key, uint32_t n, bool shown)
{
    // shown is decided by the caller: a state, or whether the value is non-zero.
    if (shown)
        row.integer(key, n);
    else
        row.text(key, "");
}

// ---- Operation functions ---------------------------------------------------

int get_property_global(json_t *result, json_t *msgs)
{
    // The reads run in a fixed order, and the first failing one returns its error with nothing yet
    // added to result.
    uint32_t dot1x = 0, mac = 0, guest = 0;
    int32_t fmt[3] = {};
    sys_vlanmask_t vlans;
    vlanmask_clear(vlans);
    if (int32_t rc = sal_authmgr_typeEnbl_get(SYS_AUTHMGR_TYPE_DOT1X, &dot1x))
        return fail_error(msgs, "typeEnbl_get", rc);
    if (int32_t rc = sal_authmgr_typeEnbl_get(SYS_AUTHMGR_TYPE_MAC, &mac))
        return fail_error(msgs, "typeEnbl_get", rc);
    if (int32_t rc = sal_authmgr_guestVlan_get(&guest))
        return fail_error(msgs, "guestVlan_get", rc);
    if (int32_t rc = sal_vlan_adminEntryExist_get(&vlans))
        return fail_error(msgs, "adminEntryExist_get", rc);
    if (int32_t rc = sal_authmgr_radiusUserFmt_get(fmt))
        return fail_error(msgs, "radiusUserFmt_get", rc);

    // The browser's type list: dot1x alone gives "1", both give "1,2", and MAC alone gives ",2".
    std::string types = dot1x ? "1" : "";
    if (mac)
        types += ",2";
    // Sent as a one-row array under "status".
    json_ref status(json_array()), row(json_object());
    set_text(row.get(), "selectedAuthTypes", types);
    set_int(row.get(), "guestVID", guest);
    json_array_append_new(status.get(), row.release());
    json_object_set_new(result, "status", status.release());

    // The VLAN list is built as ready-made JSON text with one {"vid_v": n} object per VLAN the
    // admin table holds. The separator is added once vids holds more than the opening "[".
    std::string vids = "[";
    for (uint32_t vid = SYS_VLAN_MIN; vid <= SYS_VLAN_MAX; ++vid) {
        if (!vlanmask_test(vlans, vid))
            continue;
        if (vids.size() > 1)
            vids += ", ";
        // row objects write straight into vids; close ends the object before the next one is
        // appended.
        text_object v(vids);
        v.integer("vid_v", vid);
        v.close();
    }
    vids += ']';
    json_object_set_new(result, "vid", json_preformatted(vids));

    // 40 bytes covers three signed 32-bit numbers (at most 11 characters each), two underscores
    // and the terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%d_%d_%d", fmt[0], fmt[1], fmt[2]);
    json_ref macs(json_array()), m(json_object());
    set_text(m.get(), "macidfmt", text);
    json_array_append_new(macs.get(), m.release());
    json_object_set_new(result, "mac", macs.release());
    return STATUS_OK;
}

// Every field is checked before any platform call, so a refused request changes nothing. The calls
// then run in order, and the first failure returns with the earlier changes kept and nothing
// saved.
int set_property_global(json_t *, json_t *msgs)
{
    const char *enable = form_value("auth_enbl");
    if (!enable)
        return refuse(msgs, kGlobalAuthEnbl, STATUS_FAILED);
    // Only exactly "1" turns authentication on; "0", "yes" or "" all switch both types off.
    const bool on = std::strcmp(enable, "1") == 0;
    // When off, types is "", so both type calls below get false and "selected_auth_types" need not
    // be sent.
    const char *types = on ? form_value("selected_auth_types") : "";
    if (!types)
        return refuse(msgs, kGlobalAuthType, STATUS_FAILED);
    const char *guest = form_value("guest_vid");
    if (!guest)
        return refuse(msgs, kGlobalGuestVid, STATUS_FAILED);
    const char *format = form_value("macidfmt");
    int32_t fmt[3];
    if (!format || !user_format_of(format, fmt))
        return refuse(msgs, kGlobalMacIdFmt, STATUS_FAILED);

    // Membership is a character search: "1,2" enables both types, "2" enables only MAC-based, and
    // "" disables both.
    if (int32_t rc = sal_authmgr_typeEnbl_set(SYS_AUTHMGR_TYPE_DOT1X, std::strchr(types, '1') != nullptr))
        return fail_error(msgs, kGlobalDot1x, rc);
    if (int32_t rc = sal_authmgr_typeEnbl_set(SYS_AUTHMGR_TYPE_MAC, std::strchr(types, '2') != nullptr))
        return fail_error(msgs, kGlobalMac, rc);
    if (int32_t rc = sal_authmgr_guestVlan_set(uint32_t(atoi_of(guest))))
        return fail_error(msgs, kGlobalGuestVid, rc);
    if (int32_t rc = sal_authmgr_radiusUserFmt_set(fmt[0], fmt[1], fmt[2]))
        return fail_error(msgs, kGlobalMacIdFmt, rc);
    // The outcome of save_config becomes the operation's status.
    return save_config();
}

int get_property_port(json_t *result, json_t *msgs)
{
    // One row per physical port from 0 up to the count. A failing read returns at once and the
    // text built so far is dropped.
    const uint32_t count = physical_port_count();
    std::string out = "[";
    for (uint32_t port = 0; port < count; ++port) {
        sys_authmgr_port_cfg_t cfg{};
        if (int32_t rc = sal_authmgr_portCfg_get(port, &cfg))
            return fail_error(msgs, "portCfg_get", rc);
        // Both types enabled gives "802.1X,MAC-based"; neither gives "".
        std::string types = cfg.dot1x_enbl ? kTypeNames[SYS_AUTHMGR_TYPE_DOT1X] : "";
        if (cfg.mac_enbl) {
            if (!types.empty())
                types += ',';
            types += kTypeNames[SYS_AUTHMGR_TYPE_MAC];
        }
        // A separator goes before every row except port 0's, so the text stays a valid JSON array.
        if (port)
            out += ", ";
        text_object row(out);
        row.text("port", port_name(port));
        row.text("auth_types_enbl", types);
        row.text("host_mode", name_of(kHostModes, cfg.host_mode, "Multiple Authentications"));
        row.text("auth_order", order_text(cfg.type_order, kTypeNames));
        row.text("auth_methods", order_text(cfg.method_order, kMethodNames));
        row.text("guest_vlan", enabled_text(cfg.guest_vlan_enbl));
        row.text("vlan_assign", name_of(kVlanAssign, cfg.vlan_assign, "Static"));
        row.close();
    }
    out += ']';
    json_object_set_new(result, "status", json_preformatted(out));
    return STATUS_OK;
}

// The form values are read once and the same settings are applied to every listed port.
int set_property_port(json_t *, json_t *msgs)
{
    std::vector<uint32_t> ports;
    if (int status = form_auth_ports(msgs, kPortPorts, ports))
        return status;
    const char *types = form_value("auth_types_enabled");
    // A missing "auth_types_enabled" switches both types off on every port.
    const bool dot1x = types && std::strchr(types, '1');
    const bool mac = types && std::strchr(types, '2');
    const uint32_t mode = uint32_t(form_atoi("host_mode"));
    uint32_t order[SYS_AUTHMGR_ORDER_NUM], method[SYS_AUTHMGR_ORDER_NUM];
    form_order("authType_order", order);
    form_order("method_order", method);
    const bool guest = form_true("guestvidenbl");
    // An absent field sends kVlanAssignMissing.
    const uint32_t assign = uint32_t(form_atoi("vlan_assign", kVlanAssignMissing));

    for (uint32_t port : ports) {
        // A fresh recorder per port. Because of the || chain, each platform call is made only if
        // every earlier step returned true; the recorder supplies the title and code of the step
        // that stopped the chain.
        step_recorder step;
        if (!step("_auth_PropertyPortl_set:AUTHMGR_TYPE_DOT1X",
                  sal_authmgr_portTypeEnbl_set(port, SYS_AUTHMGR_TYPE_DOT1X, dot1x)) ||
            !step("_auth_PropertyPortl_set:AUTHMGR_TYPE_MAC",
                  sal_authmgr_portTypeEnbl_set(port, SYS_AUTHMGR_TYPE_MAC, mac)) ||
            !step("_auth_PropertyPortl_set:portMode", sal_authmgr_portMode_set(port, mode)) ||
            !step("_auth_PropertyPortl_set:order", sal_authmgr_portOrder_set(port, order[0], order[1], order[2])) ||
            !step("_auth_PropertyPortl_set:methodorder",
                  sal_authmgr_portMethodOrder_set(port, method[0], method[1], method[2])) ||
            !step("_auth_PropertyPortl_set:guestVlan", sal_authmgr_portGuestVlanEnbl_set(port, guest)) ||
            !step("_auth_PropertyPortl_set:vlanAssign", sal_authmgr_portVlanAssign_set(port, assign)))
            return fail_error(msgs, step.title(), step.rc());
    }
    // Saved only after every port has taken every setting.
    return save_config();
}

int get_port_control(json_t *result, json_t *msgs)
{
    // Same row building as get_property_port: one row per physical port, and the first failing
    // read returns with no result.
    const uint32_t count = physical_port_count();
    std::string out = "[";
    for (uint32_t port = 0; port < count; ++port) {
        sys_authmgr_port_cfg_t cfg{};
        if (int32_t rc = sal_authmgr_portCfg_get(port, &cfg))
            return fail_error(msgs, "portCfg_get", rc);
        if (port)
            out += ", ";
        text_object row(out);
        row.text("port", port_name(port));
        // Control values the table names show their text; others fall back to "Disabled".
        row.text("port_ctl", name_of(kPortControl, cfg.ctrl, "Disabled"));
        row.text("reauthEnbl", enabled_text(cfg.reauth_enbl));
        row.integer("max_hosts", cfg.max_hosts);
        row.integer("reauth_timer", cfg.reauth_period);
        row.integer("inactive_timer", cfg.inact_timeout);
        row.integer("quiet_timer", cfg.quiet_period);
        row.integer("eap_resend_timer", cfg.eap_tx_period);
        row.integer("supplicant_timer", cfg.supp_timeout);
        row.integer("server_timer", cfg.srv_timeout);
        row.integer("max_eap_request", cfg.max_eap_req);
        row.close();
    }
    out += ']';
    json_object_set_new(result, "status", json_preformatted(out));
    return STATUS_OK;
}

int set_port_control(json_t *, json_t *msgs)
{
    std::vector<uint32_t> ports;
    if (int status = form_auth_ports(msgs, kControlPorts, ports))
        return status;
    // Every field is read once before the loop, each as form_atoi gives it, and none is
    // range-checked here.
    const uint32_t ctl = uint32_t(form_atoi("port_ctl")), hosts = uint32_t(form_atoi("max_hosts")),
                   reauth = uint32_t(form_atoi("reauth_timer")), inact = uint32_t(form_atoi("inactive_timer")),
                   quiet = uint32_t(form_atoi("quiet_timer")), resend = uint32_t(form_atoi("eap_resend_timer")),
                   supp = uint32_t(form_atoi("supplicant_timer")), server = uint32_t(form_atoi("server_timer")),
                   requests = uint32_t(form_atoi("max_eap_request"));
    const bool reauth_on = form_true("reauthEnbl");

    for (uint32_t port : ports) {
        step_recorder step;
        // Within a port the calls run in this order. A failure stops that port's remaining calls
        // and all later ports, while earlier ports keep their changes.
        if (!step("_auth_PortControl_set:port control", sal_authmgr_portCtrl_set(port, ctl)) ||
            !step("_auth_PortControl_set:maxHosts", sal_authmgr_portMaxHost_set(port, hosts)) ||
            !step("_auth_PortControl_set:reauthEnbl", sal_authmgr_portReauthEnbl_set(port, reauth_on)) ||
            // kept: the browser expects the enable's title for the period
            !step("_auth_PortControl_set:reauthEnbl", sal_authmgr_portReauthPeriod_set(port, reauth)) ||
            !step("_auth_PortControl_set:timeInact", sal_authmgr_portInactTimeout_set(port, inact)) ||
            !step("_auth_PortControl_set:timeQuiet", sal_authmgr_portQuietPeriod_set(port, quiet)) ||
            !step("_auth_PortControl_set:txPeriod", sal_authmgr_portEapTxPeriod_set(port, resend)) ||
            !step("_auth_PortControl_set:suppTimeout", sal_authmgr_portSuppTimeout_set(port, supp)) ||
            !step("_auth_PortControl_set:srvTimeout", sal_authmgr_portSrvTimeout_set(port, server)) ||
            !step("_auth_PortControl_set:maxReq", sal_authmgr_portMaxEapReq_set(port, requests)))
            return fail_error(msgs, step.title(), step.rc());
    }
    return save_config();
}

// Scans every account slot by index. It skips a slot whose read fails, whose MAC is all zero, or
// whose MAC does not convert to text, so indexes with no row leave no gap in the array.
int get_mac_acc(json_t *result, json_t *)
{
    std::string out = "[";
    for (uint32_t index = 0; index < SYS_AUTHMGR_MAC_ACCOUNTS; ++index) {
        sys_authmgr_mac_local_t a{};
        static constexpr uint8_t kNone[6] = {};
        if (sal_authmgr_macauthLocalInfo_getByIdx(index, &a) != SYS_ERR_OK || std::memcmp(a.mac, kNone, 6) == 0)
            continue;
        char mac[SYS_MAC_STR_LEN] = {};
        if (sys_util_mac2Str(a.mac, mac) != SYS_ERR_OK)
            continue;
        // The separator test uses the text length, not index, because skipped slots would
        // otherwise leave a leading comma.
        if (out.size() > 1)
            out += ", ";
        text_object row(out);
        row.text("mac_addr", mac);
        // Only 1 reads as "Force Authorized"; every other value shows as "Force Unauthorized".
        row.text("port_ctl", a.ctrl == 1 ? "Force Authorized" : "Force Unauthorized");
        // A zero VLAN or timer shows as "N/A" and any other value as its number.
        for (const auto &[key, n] : {std::pair{"vlan", a.vlan}, std::pair{"reauth_timer", a.reauth_period},
                                     std::pair{"inactive_timer", a.inact_timeout}}) {
            if (n)
                row.integer(key, n);
            else
                row.text(key, "N/A");
        }
        row.close();
    }
    out += ']';
    json_object_set_new(result, "status", json_preformatted(out));
    return STATUS_OK;
}

int set_mac_acc(json_t *, json_t *msgs)
{
    const char *text = form_value("mac");
    // Zeroed, so any value not filled below goes to the platform as 0, which get_mac_acc shows as
    // "N/A".
    sys_authmgr_mac_local_t a{};
    if (!text || sys_util_str2Mac(text, a.mac) != SYS_ERR_OK)
        return refuse(msgs, kMacAccMac, STATUS_FAILED);
    if (!form_value("port_ctl"))
        return refuse(msgs, kMacAccCtl, STATUS_FAILED);
    // Stored in a byte, so only the low eight bits of the form number are kept.
    a.ctrl = uint8_t(form_atoi("port_ctl"));
    // VLAN and timers are taken only for control 1, and each only when its "use_" flag is set. The
    // default passed is the current 0, so a flag without its value still stores 0.
    if (a.ctrl == 1) {
        if (form_true("use_user_vlan"))
            a.vlan = uint32_t(form_atoi("user_vlan", int32_t(a.vlan)));
        if (form_true("use_user_reauth"))
            a.reauth_period = uint32_t(form_atoi("user_reauth", int32_t(a.reauth_period)));
        if (form_true("use_user_inact"))
            a.inact_timeout = uint32_t(form_atoi("user_inact", int32_t(a.inact_timeout)));
    }
    if (int32_t rc = sal_authmgr_macauthLocalInfo_set(a))
        return fail_error(msgs, kMacAccTitle, rc);
    return save_config();
}

int del_mac_acc(json_t *, json_t *msgs)
{
    const char *text = form_value("mac");
    if (!text)
        return refuse(msgs, kMacDelMissing, STATUS_FAILED);
    // The conversion's result is not looked at: a text that does not convert
    // names no account (all zero).
    uint8_t mac[6] = {};
    sys_util_str2Mac(text, mac);
    // The six bytes are packed big-endian into 32 and 16 bits: 00:11:22:33:44:55 becomes high
    // 0x00112233 and low 0x4455.
    const uint32_t high = uint32_t(mac[0]) << 24 | uint32_t(mac[1]) << 16 | uint32_t(mac[2]) << 8 | mac[3];
    const uint32_t low = uint32_t(mac[4]) << 8 | mac[5];
    if (int32_t rc = sal_authmgr_macauthLocalInfo_del(high, low))
        return fail_error(msgs, kMacDelTitle, rc);
    return save_config();
}

int get_auth_host(json_t *result, json_t *msgs)
{
    uint32_t count = 0;
    // The count is read first and indexes 0 to count-1 are fetched in turn. Any failing fetch
    // returns its error and drops the rows built so far.
    if (int32_t rc = sal_authmgr_sessCnt_get(&count))
        return fail_error(msgs, "sessCnt_get", rc);
    std::string out = "[";
    for (uint32_t index = 0; index < count; ++index) {
        sys_authmgr_sess_info_t s{};
        if (int32_t rc = sal_authmgr_sessInfo_getByIdx(index, &s))
            return fail_error(msgs, "sessInfo_getByIdx", rc);
        char id[17], mac[SYS_MAC_STR_LEN] = {};
        // 16 hex digits plus the terminator fit in 17 bytes. The high word comes first, both
        // zero-padded: high 0x1 and low 0xAB give "00000001000000AB".
        std::snprintf(id, sizeof id, "%08X%08X", s.id_high, s.id_low);
        sys_util_mac2Str(s.mac, mac);
        if (index)
            out += ", ";
        text_object row(out);
        row.text("session_id", id);
        row.text("port", port_name(s.port));
        row.text("mac_addr", mac);
        row.text("curr_type", name_of(kSessionTypes, s.type, "None"));
        row.text("status", name_of(kSessionStates, s.state, "Disabled"));
        row.integer("op_vlan", s.op_vlan);
        // Session and inactivity times appear only while the session is Authorized (2), and quiet
        // time only while it is Locked (4). The three authorized values appear only when non-zero,
        // otherwise as "".
        number_or_empty(row, "op_sess_time", s.sess_time, s.state == SESSION_AUTHORIZED);
        number_or_empty(row, "op_inact_time", s.inact_time, s.state == SESSION_AUTHORIZED);
        number_or_empty(row, "op_quiet_time", s.quiet_time, s.state == SESSION_LOCKED);
        number_or_empty(row, "auth_vlan", s.auth_vlan, s.auth_vlan != 0);
        number_or_empty(row, "auth_reauth", s.auth_reauth, s.auth_reauth != 0);
        number_or_empty(row, "auth_inact", s.auth_inact, s.auth_inact != 0);
        row.close();
    }
    out += ']';
    json_object_set_new(result, "status", json_preformatted(out));
    return STATUS_OK;
}

// The four settings are returned as a single object under "status", not as an array of rows as the
// other reads do.
int get_acct(json_t *result, json_t *msgs)
{
    int32_t state = 0, interval = 0, dm_port = 0, server = 0;
    if (int32_t rc = cfg_authmgr_acct_enable_get(&state))
        return fail_error(msgs, "acct_enable_get", rc);
    if (int32_t rc = cfg_authmgr_acct_interval_get(&interval))
        return fail_error(msgs, "acct_interval_get", rc);
    if (int32_t rc = cfg_authmgr_acct_dm_port_get(&dm_port))
        return fail_error(msgs, "acct_dm_port_get", rc);
    if (int32_t rc = cfg_authmgr_acct_server_get(&server))
        return fail_error(msgs, "acct_server_get", rc);
    json_ref o(json_object());
    set_int(o.get(), "state", state);
    set_int(o.get(), "interval", interval);
    set_int(o.get(), "dm_port", dm_port);
    set_int(o.get(), "server", server);
    json_object_set_new(result, "status", o.release());
    return STATUS_OK;
}

// Every value is read and stored before the daemon restarts, so that it
// starts with the new settings; a refused request changes nothing.
int set_acct(json_t *, json_t *msgs)
{
    const char *stat = form_value("stat");
    if (!stat)
        return refuse(msgs, kAcctStat, STATUS_FAILED);
    const char *server = form_value("server");
    if (!server)
        return refuse(msgs, kAcctServer, STATUS_FAILED);
    const char *interval = form_value("interval");
    if (!interval)
        return refuse(msgs, kAcctInterval, STATUS_FAILED);
    const char *dm_port = form_value("dm_port");
    if (!dm_port)
        return refuse(msgs, kAcctDmPort, STATUS_FAILED);
    // Only 1 leads to a daemon being started below; any other value stores the setting and leaves
    // none running.
    const int32_t enable = atoi_of(stat);
    // The stored state is read before it is overwritten, so the code knows whether a daemon was
    // started under the old settings.
    int32_t was = 0;
    if (int32_t rc = cfg_authmgr_acct_enable_get(&was))
        return fail_error(msgs, kAcctStat, rc);
    // The stores run in this order, and a failing one returns with the earlier ones kept, the
    // daemon untouched and nothing saved.
    if (int32_t rc = cfg_authmgr_acct_enable_set(enable))
        return fail_error(msgs, kAcctStat, rc);
    if (int32_t rc = cfg_authmgr_acct_server_set(atoi_of(server)))
        return fail_error(msgs, kAcctServer, rc);
    if (int32_t rc = cfg_authmgr_acct_interval_set(atoi_of(interval)))
        return fail_error(msgs, kAcctInterval, rc);
    if (int32_t rc = cfg_authmgr_acct_dm_port_set(atoi_of(dm_port)))
        return fail_error(msgs, kAcctDmPort, rc);
    // The daemon reads the settings when it starts: the running one stops
    // (given a second to let go of its port), then a new one starts.
    if (was == 1) {
        // Four cases: old 1 and new 1 restarts the daemon, old 1 and new 0 only stops it, old 0
        // and new 1 only starts it, and anything else leaves processes alone.
        run_program({"/usr/bin/killall", kAccountingName});
        sleep(1);
    }
    // Started detached, so the request does not wait for the daemon.
    if (enable == 1)
        spawn_detached({kAccountingPath});
    // Saved after the daemon has been handled; its outcome is the status of the request.
    return save_config();
}

// ---- Operation table -------------------------------------------------------

constexpr page_op kOps[] = {
    {"get_property_global", get_property_global, LEVEL_USER},
    {"get_property_port", get_property_port, LEVEL_USER},
    {"set_property_global", set_property_global, LEVEL_ADMIN},
    {"set_property_port", set_property_port, LEVEL_ADMIN},
    {"get_port_control", get_port_control, LEVEL_USER},
    {"set_port_control", set_port_control, LEVEL_ADMIN},
    {"get_mac_acc", get_mac_acc, LEVEL_USER},
    {"set_mac_acc", set_mac_acc, LEVEL_ADMIN},
    {"del_mac_acc", del_mac_acc, LEVEL_ADMIN},
    {"get_auth_host", get_auth_host, LEVEL_USER},
    {"get_acct", get_acct, LEVEL_USER},
    {"set_acct", set_acct, LEVEL_ADMIN},
};

} // namespace

// ---- Handler ---------------------------------------------------------------

int security_auth() { return page_frame(kOps, check_authUser); }
