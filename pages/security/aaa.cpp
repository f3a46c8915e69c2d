// "security_AAA": named login method lists, the list each management
// application (console, Telnet, SSH, HTTP, HTTPS) logs in with, and the
// management access lists whose entries permit or deny sources per service,
// one list active at a time. Changes of the access lists are written to the
// event log with the name of the user who made them.
//
// Every code the page names is checked before use; an entry that is edited
// is read first and put back when its replacement is refused.
#include "pages/security/aaa.h"

#include <arpa/inet.h>
#include <jansson.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "frontend/form.h"
#include "frontend/frame.h"
#include "frontend/messages.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "pages/common/ports.h"
#include "platform/platform.h"
#include "session/auth.h"
#include "session/store.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

// Method codes by name, rows indexed by code (3 has no name).
constexpr const char *kAuthMethod[] = {"Empty", "None", "Local", "", "Enable", "RADIUS", "TACACS+"};
// Applications, indexed by AAA_LINE_*.
constexpr const char *kLine[] = {"Console", "Telnet", "SSH", "HTTP", "HTTPS"};
// Services, indexed by service - 1.
constexpr const char *kAceService[] = {"HTTP", "HTTPS", "SNMP", "SSH", "TELNET", "ALL"};
// The form's "ip_version" and its names in the log.
constexpr const char *kIpVersion[] = {"ALL", "IPv4", "IPv6"};
// The "ip_version" codes, matching the positions in kIpVersion; code 0 ("ALL") sets neither
// address family, so such an entry carries no address or mask.
constexpr uint32_t kIpv4 = 1, kIpv6 = 2;

// The words of "methods" and their codes; other words are skipped.
constexpr name_row kMethodWords[] = {
    {AAA_METHOD_NONE, "None"},
    {AAA_METHOD_LOCAL, "Local"},
    {AAA_METHOD_RADIUS, "RADIUS"},
    {AAA_METHOD_TACACS, "TACACS"},
};
// The method array is zero-filled and add_profile stores at most this many codes, so at least the
// last slot always keeps its initial 0 after the words are read.
constexpr int kMaxMethods = AAA_METHOD_LIST_LEN - 1; // then 0

// Each change line of this page passes these as the first two arguments of sys_log.
constexpr int32_t kLogNotice = 5, kLogCategory = 1;
// Passed with every sal_acl_mgmt_ace_add call: new entries, replacements, and the old entry put
// back after a refused edit.
constexpr int32_t kAceType = 2;

// These texts go to refuse or fail_error unchanged, and the page shows them as they stand.
constexpr char kProfileMissing[] = "_AAA_add_profile: profile name not present";
constexpr char kTitleProfile[] = "_AAA_add_profile:methods";
constexpr char kDelProfileMissing[] = "_AAA_del_profile: profile name not present";
constexpr char kTitleDelProfile[] = "_AAA_del_profile";
constexpr char kApplMissing[] = "_AAA_edit_appl: application is not present";
constexpr char kApplInvalid[] = "_AAA_edit_appl: application is invalid";
constexpr char kApplProfileMissing[] = "_AAA_edit_appl profile not present";
constexpr char kTitleAppl[] = "_AAA_edit_appl:profile";
constexpr char kDelAceListMissing[] = "_AAA_del_profile: acl_profile not present"; // kept: the browser expects this
constexpr char kDelAcePriorityMissing[] = "_AAA_del_ace: priority not present";
constexpr char kTitleDelAce[] = "_AAA_del_ace";

// A list operation: its missing-name message, failure title and log line.
struct list_op {
    // The refusal when form_name fails on "acl_name"; no library call is made and nothing is
    // logged.
    const char *missing;
    // The fail_error title when the library call returns a nonzero code; the log line has already
    // been written by then.
    const char *title;
    const char *verb; // "ACL Profile (%s) is <verb> by %s."
};
// The verb completes the log line; for example, kAddAcl with list "lab" and user "admin" logs "ACL
// Profile (lab) is created by admin.".
constexpr list_op kAddAcl = {"_AAA_add_acl_profile: profile name not present", "_AAA_add_acl_profile", "created"};
constexpr list_op kDelAcl = {"_AAA_del_acl_profile: profile name not present", "_AAA_del_acl_profile", "deleted"};
constexpr list_op kActiveAcl = {"_AAA_active_acl_profile: profile name not present", "_AAA_active_acl_profile",
                                "activated"};
constexpr list_op kDeactiveAcl = {"_AAA_deactive_acl_profile: profile name not present",
                                  "_AAA_deactive_acl_profile", "deactivated"};

// The texts of "add_ace" or "edit_ace".
struct ace_op {
    // Each message is the refusal for one check in read_ace, and the fields follow the order in
    // which read_ace checks them.
    const char *name_missing;
    const char *priority_missing;
    const char *service_invalid;
    const char *version_missing;
    const char *version_invalid;
    const char *bad_ipv4;
    const char *bad_ipv4_mask;
    const char *bad_ipv6;
    // Used only when "ports" is absent; a port list that is present but bad is reported by
    // form_port_list instead.
    const char *ports_missing;
    // The fail_error title when the add, or the replacement in an edit, is refused.
    const char *title;
    const char *verb; // of the log line
};
// kept: two blanks after "acl_name", "_AAA_edit_ace" for a missing priority
// of both, two blanks before "to" in the add line: the browser expects them
constexpr ace_op kAddAce = {"_AAA_add_ace: acl_name  not present",
                            "_AAA_edit_ace: priority  not present",
                            "_AAA_add_ace: service is invalid",
                            "_AAA_add_ace: ip_version not present",
                            "_AAA_add_ace: ip_version is invalid",
                            "_AAA_add_ace:Illegal IPv4 Address",
                            "_AAA_add_ace:Illegal IPv4 Mask",
                            "_AAA_add_ace:Illegal IPv6 Address",
                            "_AAA_add_ace:ports",
                            "_AAA_add_ace",
                            "is added  to"};
// Differs from kAddAce only in the prefix of most messages and in the log verb; write_ace pairs it
// with the replace path.
constexpr ace_op kEditAce = {"_AAA_edit_ace: acl_name  not present",
                             "_AAA_edit_ace: priority  not present",
                             "_AAA_edit_ace: service is invalid",
                             "_AAA_edit_ace: ip_version not present",
                             "_AAA_edit_ace: ip_version is invalid",
                             "_AAA_edit_ace:Illegal IPv4 Address",
                             "_AAA_edit_ace:Illegal IPv4 Mask",
                             "_AAA_edit_ace:Illegal IPv6 Address",
                             "_AAA_edit_ace:ports",
                             "_AAA_edit_ace",
                             "is edited to"};

// The logged-in user's name for the event log, "None" when there is none.
std::string current_user()
{
    // The returned buffer is freed here after its text is copied, so the caller only ever holds a
    // std::string; a null pointer yields "None".
    char *user = get_current_user();
    std::string name = user ? user : "None";
    std::free(user);
    return name;
}

// A name (list, profile) cut to 32 characters into `name` (33 bytes).
bool form_name(const char *field, char *name) { return form_text(field, name, AAA_LIST_NAME_LEN); }

// ---- Login method lists and applications ------------------------------------

int get_profile(json_t *result, json_t *)
{
    // Every slot from 0 to AAA_LIST_MAX - 1 is read; slots with an empty name or a type other than
    // AAA_LIST_LOGIN add no row.
    json_ref rows(json_array());
    for (int32_t i = 0; i < AAA_LIST_MAX; ++i) {
        char name[AAA_LIST_NAME_LEN + 1] = {};
        int32_t methods[AAA_METHOD_LIST_LEN] = {};
        int32_t type = 0;
        // A failing read returns the library's code itself as the page status, with no message and
        // none of the rows gathered so far.
        if (int32_t rc = sal_aaa_authList_getByIdx(i, name, methods, &type))
            return rc;
        const std::string list = bounded_text(name, sizeof name);
        if (list.empty() || type != AAA_LIST_LOGIN)
            continue;
        std::string names;
        // The methods are read up to the first AAA_METHOD_EMPTY or the end of the array; for
        // example, codes 2 then 5 before the empty marker give "Local,RADIUS".
        for (int k = 0; k < AAA_METHOD_LIST_LEN && methods[k] != AAA_METHOD_EMPTY; ++k) {
            if (k)
                names += ',';
            // A code outside kAuthMethod, or code 3, gives an empty word, so the text can hold two
            // commas in a row.
            names += name_of(kAuthMethod, uint32_t(methods[k]), "");
        }
        json_ref row(json_object());
        set_text(row.get(), "prof", list);
        set_text(row.get(), "sel_method", names);
        json_array_append_new(rows.get(), row.release());
    }
    return set_status_rows(result, rows);
}

// Also serves "edit_profile" in kOps, so an add and an edit reach the library through the same
// sal_aaa_authList_set call.
int add_profile(json_t *, json_t *msgs)
{
    char name[AAA_LIST_NAME_LEN + 1];
    if (!form_name("profile_name", name))
        return refuse(msgs, kProfileMissing, STATUS_FAILED);
    int32_t methods[AAA_METHOD_LIST_LEN] = {};
    int n = 0;
    // The words are split at commas and matched exactly and case-sensitively against kMethodWords;
    // unknown words are skipped, so "Local,foo,RADIUS" stores LOCAL then RADIUS. An absent
    // "methods" sends a list with no method.
    if (const char *words = form_value("methods")) {
        std::string_view rest = words;
        // Stops once kMaxMethods codes are stored; any further words are never looked at.
        while (n < kMaxMethods) {
            const size_t comma = rest.find(',');
            const std::string word(rest.substr(0, comma));
            for (const name_row &row : kMethodWords)
                if (word == row.text && n < kMaxMethods)
                    methods[n++] = int32_t(row.code);
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    }
    if (int32_t rc = sal_aaa_authList_set(name, methods, AAA_LIST_LOGIN))
        return fail_error(msgs, kTitleProfile, rc);
    return save_config();
}

// Only the name is checked here; whether such a login list exists is left to sal_aaa_authList_del.
int del_profile(json_t *, json_t *msgs)
{
    char name[AAA_LIST_NAME_LEN + 1];
    if (!form_name("profile_name", name))
        return refuse(msgs, kDelProfileMissing, STATUS_FAILED);
    if (int32_t rc = sal_aaa_authList_del(name, AAA_LIST_LOGIN))
        return fail_error(msgs, kTitleDelProfile, rc);
    return save_config();
}

// Applications with no list name are skipped; "AAA_appl" is set only when at least one application
// has a list.
int get_appl(json_t *result, json_t *)
{
    json_ref rows(json_array());
    for (uint32_t appl = 0; appl < AAA_LINE_COUNT; ++appl) {
        char name[AAA_LIST_NAME_LEN + 1] = {};
        if (int32_t rc = sal_aaa_loginAuthListName_get(int32_t(appl), name))
            return rc;
        const std::string list = bounded_text(name, sizeof name);
        if (list.empty())
            continue;
        json_ref row(json_object());
        set_text(row.get(), "appl", name_of(kLine, appl, ""));
        set_text(row.get(), "sel_profile", list);
        json_array_append_new(rows.get(), row.release());
    }
    if (json_array_size(rows.get()) > 0)
        json_object_set_new(result, "AAA_appl", rows.release());
    return STATUS_OK;
}

int edit_appl(json_t *, json_t *msgs)
{
    // An absent "appl" and a value refused by the range 0 to AAA_LINE_COUNT - 1 get different
    // messages.
    if (!form_value("appl"))
        return refuse(msgs, kApplMissing, STATUS_FAILED);
    uint32_t appl = 0;
    if (!form_number("appl", 0, AAA_LINE_COUNT - 1, appl))
        return refuse(msgs, kApplInvalid, STATUS_FAILED);
    char name[AAA_LIST_NAME_LEN + 1];
    if (!form_name("profile", name))
        return refuse(msgs, kApplProfileMissing, STATUS_FAILED);
    if (int32_t rc = sal_aaa_loginAuthList_set(int32_t(appl), name))
        return fail_error(msgs, kTitleAppl, rc);
    return save_config();
}

// ---- Management access lists -------------------------------------------------

int get_acl(json_t *result, json_t *)
{
    // The count and the active name are read once; the per-list reads below then use indexes 0 to
    // count - 1.
    uint32_t count = 0;
    char active[AAA_LIST_NAME_LEN + 1] = {};
    if (int32_t rc = sal_acl_mgmt_list_num_get(&count))
        return rc;
    if (int32_t rc = sal_acl_mgmt_class_get(active))
        return rc;
    // An empty active name means no list is active; then every row shows "Inactive" and
    // "one_active" is "0".
    const bool one_active = active[0] != '\0';
    json_ref rows(json_array());
    for (uint32_t i = 0; i < count; ++i) {
        char name[AAA_LIST_NAME_LEN + 1] = {};
        uint32_t rules = 0;
        if (int32_t rc = sal_acl_mgmt_name_get(name, i))
            return rc;
        if (int32_t rc = sal_acl_mgmt_list_acenum_get(name, &rules))
            return rc;
        json_ref row(json_object());
        set_text(row.get(), "prof", bounded_text(name, sizeof name));
        set_text(row.get(), "active", one_active && std::strcmp(active, name) == 0 ? "Active" : "Inactive");
        set_text(row.get(), "one_active", one_active ? "1" : "0");
        set_int(row.get(), "rule", rules);
        json_array_append_new(rows.get(), row.release());
    }
    return set_status_rows(result, rows);
}

// The list operations: the call, then the log line whatever its result.
template <typename Call>
int list_change(json_t *msgs, const list_op &op, Call call)
{
    // Shared by the four list operations; deactivation also requires and logs a name, although its
    // call ignores it.
    char name[AAA_LIST_NAME_LEN + 1] = {};
    if (!form_name("acl_name", name))
        return refuse(msgs, op.missing, STATUS_FAILED);
    const int32_t rc = call(name);
    // Written before the result is checked, so failed attempts are logged as well, with the same
    // verb as successful ones.
    sys_log(kLogNotice, kLogCategory, "ACL Profile (%s) is %s by %s.", name, op.verb, current_user().c_str());
    if (rc)
        return fail_error(msgs, op.title, rc);
    return save_config();
}

int add_acl(json_t *, json_t *msgs)
{
    return list_change(msgs, kAddAcl, [](const char *name) { return sal_acl_mgmt_list_add(name); });
}

int del_acl(json_t *, json_t *msgs)
{
    return list_change(msgs, kDelAcl, [](const char *name) { return sal_acl_mgmt_list_del(name); });
}

int active_acl(json_t *, json_t *msgs)
{
    return list_change(msgs, kActiveAcl, [](const char *name) { return sal_acl_mgmt_class_set(name); });
}

int deactive_acl(json_t *, json_t *msgs)
{
    return list_change(msgs, kDeactiveAcl, [](const char *) { return sal_acl_mgmt_class_del(); });
}

// The row of one entry appended to `rows` (a JSON array's text).
int32_t ace_row(std::string &rows, const std::string &list, bool active, const sys_mgmt_ace_t &a)
{
    // is_ipv4 is tested before is_ipv6, so an entry with both flags set is shown as IPv4.
    const char *version = a.is_ipv4 ? "IPv4" : a.is_ipv6 ? "IPv6" : "All";
    // rows starts as "[", so a length above 1 means an object was already appended and needs a
    // separator.
    if (rows.size() > 1)
        rows += ", ";
    text_object row(rows);
    row.text("acl_name", list);
    row.integer("priority", a.priority);
    row.text("service", name_of(kAceService, a.service - 1, ""));
    row.text("activeAcl", active ? "1" : "0");
    row.text("action", a.action == AAA_MGMT_ACTION_PERMIT ? "Permit" : "Deny");
    row.text("sel_ports", port_list_text(a.ports));
    row.text("ip_version", version);
    if (a.is_ipv4) {
        char ip[SYS_IP_STR_LEN] = "", mask[SYS_IP_STR_LEN] = "";
        if (int32_t rc = sys_util_ip2Str(a.ipv4, ip))
            return rc;
        if (int32_t rc = sys_util_ip2Str(a.ipv4_mask, mask))
            return rc;
        row.text("ip_addr", ip);
        row.text("ip_mask", mask);
    } else if (a.is_ipv6) {
        char ip[INET6_ADDRSTRLEN] = "";
        inet_ntop(AF_INET6, a.ipv6, ip, sizeof ip);
        row.text("ip_addr", ip);
        // The IPv6 mask is shown as the prefix length (an integer), while the IPv4 mask is shown
        // as dotted text.
        row.integer("ip_mask", a.ipv6_prefix);
    } else {
        row.text("ip_addr", "");
        row.text("ip_mask", "");
    }
    row.close();
    return SYS_ERR_OK;
}

// The "ports" rows: the physical ports' names.
std::string port_rows()
{
    // The JSON text is built by hand: "[", objects separated by ", ", then "]"; with no physical
    // ports it is "[]".
    std::string rows = "[";
    const uint32_t ports = physical_port_count();
    for (uint32_t p = 0; p < ports; ++p) {
        if (p)
            rows += ", ";
        text_object row(rows);
        row.text("port", port_name(p));
        row.close();
    }
    return rows + "]";
}

int get_ace(json_t *result, json_t *)
{
    uint32_t count = 0;
    char active[AAA_LIST_NAME_LEN + 1] = {};
    if (int32_t rc = sal_acl_mgmt_list_num_get(&count))
        return rc;
    if (int32_t rc = sal_acl_mgmt_class_get(active))
        return rc;
    json_ref acls(json_array());
    std::string rows = "[";
    for (uint32_t i = 0; i < count; ++i) {
        char name[AAA_LIST_NAME_LEN + 1] = {};
        uint32_t entries = 0;
        if (int32_t rc = sal_acl_mgmt_name_get(name, i))
            return rc;
        if (int32_t rc = sal_acl_mgmt_list_acenum_get(name, &entries))
            return rc;
        const std::string list = bounded_text(name, sizeof name);
        // The active list is left out of "acls", so that array names only the inactive lists,
        // while every list's entries still go to "status" with "activeAcl" set.
        const bool is_active = std::strcmp(active, name) == 0;
        if (!is_active) {
            json_ref row(json_object());
            set_text(row.get(), "acl", list);
            json_array_append_new(acls.get(), row.release());
        }
        for (uint32_t j = 0; j < entries; ++j) {
            sys_mgmt_ace_t a = {};
            if (int32_t rc = sal_acl_mgmt_ace_get(name, j, &a))
                return rc;
            if (int32_t rc = ace_row(rows, list, is_active, a))
                return rc;
        }
    }
    // The hand-built texts are inserted as they are; "status" is added only when at least one
    // entry was written after the opening "[".
    json_object_set_new(result, "ports", json_preformatted(port_rows()));
    json_object_set_new(result, "acls", acls.release());
    if (rows.size() > 1)
        json_object_set_new(result, "status", json_preformatted(rows + "]"));
    return STATUS_OK;
}

// An entry of "add_ace" or "edit_ace" as the form gives it.
struct ace_form {
    char list[AAA_LIST_NAME_LEN + 1] = {};
    sys_mgmt_ace_t ace = {};
    // The form's "ip_version" code, 0 to 2, kept for the log line.
    uint32_t version = 0;
    // The raw "ports" text: form_port_list parses it into ace.ports, and the log line shows it
    // unchanged.
    const char *ports = nullptr;
};

// Reads the entry up to "ports": 0, or the status of a refusal (its message
// appended).
int read_ace(json_t *msgs, const ace_op &op, ace_form &f)
{
    // The checks run in the same order as the ace_op message fields, and the first failure ends
    // the read with its message.
    if (!form_name("acl_name", f.list))
        return refuse(msgs, op.name_missing, STATUS_FAILED);
    if (!form_value("priority"))
        return refuse(msgs, op.priority_missing, STATUS_FAILED);
    f.ace.priority = form_ul("priority");
    f.ace.service = form_ul("service");
    // kAceService has six names indexed by service - 1, so service 7 looks up index 6, gets no
    // name and is refused.
    if (!name_of(kAceService, f.ace.service - 1))
        return refuse(msgs, op.service_invalid, STATUS_FAILED);
    f.ace.action = form_ul("actionid");
    if (!form_value("ip_version"))
        return refuse(msgs, op.version_missing, STATUS_FAILED);
    f.version = form_ul("ip_version");
    // Only codes 0 to 2 have a name; any other value is refused.
    if (!name_of(kIpVersion, f.version))
        return refuse(msgs, op.version_invalid, STATUS_FAILED);
    if (f.version == kIpv4) {
        f.ace.is_ipv4 = f.ace.ipv4_used = 1;
        const char *ip = form_value("ipv4_Address");
        // An absent address or mask is not refused; the field keeps its initial value, and only
        // text that sys_util_str2Ip rejects is refused.
        if (ip && sys_util_str2Ip(ip, &f.ace.ipv4) != SYS_ERR_OK)
            return refuse(msgs, op.bad_ipv4, STATUS_FAILED);
        const char *mask = form_value("ipv4_subnetMask");
        if (mask && sys_util_str2Ip(mask, &f.ace.ipv4_mask) != SYS_ERR_OK)
            return refuse(msgs, op.bad_ipv4_mask, STATUS_FAILED);
    } else if (f.version == kIpv6) {
        f.ace.is_ipv6 = 1;
        const char *ip = form_value("ipv6_Address");
        if (ip && inet_pton(AF_INET6, ip, f.ace.ipv6) != 1)
            return refuse(msgs, op.bad_ipv6, STATUS_FAILED);
        // The prefix length is taken as given, with no range check here; when absent it keeps its
        // initial value.
        if (form_value("ipv6_subnetMask"))
            f.ace.ipv6_prefix = form_ul("ipv6_subnetMask");
    }
    // Read last, so every earlier field has passed before a missing port list is reported.
    f.ports = form_value("ports");
    if (!f.ports)
        return refuse(msgs, op.ports_missing, STATUS_FAILED);
    return STATUS_OK;
}

void log_ace(const ace_op &op, const ace_form &f)
{
    sys_log(kLogNotice, kLogCategory, "ACE with Priority:%d,Service:%s,Action:%s,Port:%s,IP version:%s %s ACL(%s) by %s.",
            int(f.ace.priority), name_of(kAceService, f.ace.service - 1, ""),
            f.ace.action == AAA_MGMT_ACTION_PERMIT ? "Permit" : " Deny", f.ports, name_of(kIpVersion, f.version, ""),
            op.verb, f.list, current_user().c_str());
}

// The entry of `list` with `priority` into `out`: 0 and `found`, or a
// failing read's code.
int32_t find_ace(const char *list, uint32_t priority, sys_mgmt_ace_t &out, bool &found)
{
    // A linear scan that stops at the first entry whose priority matches; when nothing matches,
    // out holds the last entry read and found is false.
    found = false;
    uint32_t count = 0;
    if (int32_t rc = sal_acl_mgmt_list_acenum_get(list, &count))
        return rc;
    for (uint32_t j = 0; j < count && !found; ++j) {
        // Cleared before each read, so no field of the previous entry carries over into the next.
        out = {};
        if (int32_t rc = sal_acl_mgmt_ace_get(list, j, &out))
            return rc;
        found = out.priority == priority;
    }
    return SYS_ERR_OK;
}

int write_ace(json_t *msgs, const ace_op &op, bool edit)
{
    ace_form f;
    if (int status = read_ace(msgs, op, f))
        return status;
    // A bad port list skips every library call, but the attempt still reaches the log line below.
    int status = form_port_list(msgs, "ports", f.ace.ports);
    int32_t rc = SYS_ERR_OK;
    if (status == STATUS_OK) {
        if (edit) {
            // The entry it replaces is read first and put back when the new
            // one is refused: a lost deny entry would open access.
            sys_mgmt_ace_t old = {};
            bool found = false;
            // A failing lookup skips both the delete and the add, and its code is reported under
            // op.title.
            rc = find_ace(f.list, f.ace.priority, old, found);
            if (rc == SYS_ERR_OK) {
                if (found)
                    sal_acl_mgmt_ace_del(f.list, f.ace.priority); // result not looked at
                rc = sal_acl_mgmt_ace_add(f.list, kAceType, &f.ace);
                // The put-back's own result is not checked; the code reported is the refusal of
                // the new entry.
                if (rc && found)
                    sal_acl_mgmt_ace_add(f.list, kAceType, &old);
            }
        } else {
            rc = sal_acl_mgmt_ace_add(f.list, kAceType, &f.ace);
        }
    }
    // Logged for every attempt that passed read_ace, whether the port list or the library refused
    // it or not.
    log_ace(op, f);
    if (status != STATUS_OK)
        return status;
    if (rc)
        return fail_error(msgs, op.title, rc);
    return save_config();
}

int add_ace(json_t *, json_t *msgs) { return write_ace(msgs, kAddAce, false); }

int edit_ace(json_t *, json_t *msgs) { return write_ace(msgs, kEditAce, true); }

int del_ace(json_t *, json_t *msgs)
{
    char list[AAA_LIST_NAME_LEN + 1] = {};
    // Both a failed name read and an empty name get the same "not present" refusal.
    if (!form_name("acl_profile", list) || !list[0])
        return refuse(msgs, kDelAceListMissing, STATUS_FAILED);
    if (!form_value("priority"))
        return refuse(msgs, kDelAcePriorityMissing, STATUS_FAILED);
    const int32_t rc = sal_acl_mgmt_ace_del(list, form_ul("priority"));
    // Logged before the result is checked, so refused deletions are logged as well, with the list
    // name but without the priority.
    sys_log(kLogNotice, kLogCategory, "ACE is removed from ACL(%s) by %s.", list, current_user().c_str());
    if (rc)
        return fail_error(msgs, kTitleDelAce, rc);
    return save_config();
}

// ---- Operation table -------------------------------------------------------

constexpr page_op kOps[] = {
    {"get_profile", get_profile, LEVEL_USER},   {"add_profile", add_profile, LEVEL_ADMIN},
    {"del_profile", del_profile, LEVEL_ADMIN},  {"edit_profile", add_profile, LEVEL_ADMIN},
    {"get_appl", get_appl, LEVEL_USER},         {"edit_appl", edit_appl, LEVEL_ADMIN},
    {"get_acl", get_acl, LEVEL_USER},           {"add_acl", add_acl, LEVEL_ADMIN},
    {"del_acl", del_acl, LEVEL_ADMIN},          {"active_acl", active_acl, LEVEL_ADMIN},
    {"deactive_acl", deactive_acl, LEVEL_ADMIN}, {"get_ace", get_ace, LEVEL_USER},
    {"add_ace", add_ace, LEVEL_ADMIN},          {"edit_ace", edit_ace, LEVEL_ADMIN},
    {"del_ace", del_ace, LEVEL_ADMIN},
};

} // namespace

// ---- Handler ---------------------------------------------------------------

int security_AAA() { return page_frame(kOps, check_authUser); }
