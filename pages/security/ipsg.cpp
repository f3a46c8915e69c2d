// "security_ipsg": IP source guard. Per port its state, verification mode
// and entry limit; the IP-to-port bindings (hidden ones left out); and where
// the binding database is kept.
#include <jansson.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/frame.h"
#include "frontend/form.h"
#include "frontend/json.h"
#include "frontend/messages.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "pages/security/guards.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

constexpr char kSetTitle[] = "_impv_set";
// Also used when a given subnet mask fails to convert.
constexpr char kAddressMissing[] = "_impv_set:ipv4_Address";
constexpr char kBadMac[] = "_impv_set:mac";
constexpr char kDbTitle[] = "_db_set";
constexpr char kDbWanted[] = "isg_db_wanted"; // the file name of the switch's own storage
// One less than the library's field size, leaving room for the terminator.
constexpr size_t kServerMax = SYS_ISG_DB_SERVER_SIZE - 1;
constexpr size_t kFileMax = SYS_ISG_DB_FILE_SIZE - 1;
// Indexed by a binding's kind code; kind 0 is what impv_set stores, and kind 1 is the only kind
// for which impv_get shows a lease.
constexpr const char *kKinds[] = {"Static", "Dynamic", "Static"};

std::string ip_text(uint32_t ip)
{
    char text[SYS_IP_STR_LEN] = {};
    // A failed conversion yields an empty text rather than aborting the listing.
    if (sys_util_ip2Str(ip, text) != SYS_ERR_OK)
        return "";
    return bounded_text(text, sizeof text);
}

// A file name: 1 to 128 printable characters, no blank.
bool file_name_ok(const char *text)
{
    // Counting stops at kFileMax + 1, so an over-long name fails without being measured to its
    // end.
    const size_t n = strnlen(text, kFileMax + 1);
    if (n == 0 || n > kFileMax)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (text[i] <= ' ' || text[i] > '~')
            return false;
    return true;
}

// ---- Operation functions ---------------------------------------------------

int prop_get(json_t *result, json_t *msgs)
{
    json_ref rows(json_array());
    for (uint32_t port = 0; port < sys_logic_port_num_ret(); ++port) {
        uint32_t state = 0, mode = 0, current = 0;
        int32_t most = -1;
        step_recorder step;
        // All three getters run for each port as call arguments; any failure then abandons the
        // whole listing under that step's title.
        step("isg_port_get", sal_isg_port_get(port, &state, &mode));
        step("isg_portCurrentEntryNum_get", sal_isg_portCurrentEntryNum_get(port, &current));
        step("isg_portMaxEntryNum_get", sal_isg_portMaxEntryNum_get(port, &most));
        if (step.failed())
            return warn_failed(msgs, step.title(), step.rc());
        json_ref row(json_object());
        set_text(row.get(), "port", port_name(port));
        json_object_set_new(row.get(), "state", json_string(state ? "ENABLED" : "DISABLED"));
        json_object_set_new(row.get(), "verify_src", json_string(mode ? "IP-MAC" : "IP"));
        set_int(row.get(), "curr_entry", current);
        // -1 stands for no limit, the value prop_set stores when the form sends 0.
        if (most == -1)
            json_object_set_new(row.get(), "max_entry", json_string("Unlimited"));
        else
            set_int(row.get(), "max_entry", most);
        json_array_append_new(rows.get(), row.release());
    }
    json_object_set_new(result, "status", rows.release());
    return STATUS_OK;
}

int prop_set(json_t *, json_t *msgs)
{
    if (!form_value("ports"))
        return refuse(msgs, "_prop_set:ports", STATUS_FAILED);
    sys_logic_portmask_t mask;
    if (int rc = form_port_list(msgs, "ports", mask))
        return rc;
    const uint32_t state = form_true("state") ? 1 : 0;
    const uint32_t mode = form_ul("verify_src");
    // Example: "max_entry" of "0" is stored as -1 and read back by prop_get as "Unlimited"; "16"
    // is stored as 16.
    int32_t most = form_atoi("max_entry");
    if (most == 0)
        most = -1;
    // Both setters run for each port even if the first fails; the loop then stops, and earlier
    // ports stay changed and unsaved.
    for (uint32_t port : mask_ports(mask)) {
        step_recorder step;
        step("prop_sett:verify_src", sal_isg_port_set(port, state, mode)); // kept: the browser expects this
        step("_prop_set:max_entry", sal_isg_portMaxEntryNum_set(port, most));
        if (step.failed())
            return fail_error(msgs, step.title(), step.rc());
    }
    return save_config();
}

int impv_get(json_t *result, json_t *msgs)
{
    json_ref rows(json_array());
    const uint32_t size = sys_isg_bindingMaxEntryNum_ret();
    // Scans every slot of the binding table, up to the library's maximum entry count, rather than
    // only the occupied ones.
    for (uint32_t index = 0; index < size; ++index) {
        sys_isg_bind_entry_t e;
        if (int32_t rc = sal_isg_bind_entry_get(index, &e))
            return warn_failed(msgs, "isg_bind_entry_get", rc);
        if (!e.used || e.kind == SYS_ISG_KIND_HIDDEN)
            continue;
        // Whether the row is IP-MAC is decided from the stored MAC being non-zero, not from the
        // entry's with_mac field.
        const bool with_mac = e.mac[0] | e.mac[1] | e.mac[2] | e.mac[3] | e.mac[4] | e.mac[5];
        json_ref row(json_object());
        set_text(row.get(), "port", port_name(e.port));
        json_object_set_new(row.get(), "type", json_string(name_of(kKinds, e.kind, "Unknown")));
        set_int(row.get(), "vlan", e.vid);
        set_text(row.get(), "ipv4_Address", ip_text(e.ip));
        if (with_mac) {
            char mac[SYS_MAC_STR_LEN] = {};
            sys_util_mac2Str(e.mac, mac);
            // An IP-MAC binding covers one host, so its mask is shown as a host mask regardless of
            // the stored one.
            set_text(row.get(), "netmask", "255.255.255.255");
            set_text(row.get(), "mac", bounded_text(mac, sizeof mac));
            set_text(row.get(), "binding", "IP-MAC-Port-VLAN");
        } else {
            set_text(row.get(), "netmask", ip_text(e.mask));
            set_text(row.get(), "mac", "N/A");
            set_text(row.get(), "binding", "IP-Port-VLAN");
        }
        if (e.kind == 1)
            set_int(row.get(), "lease", e.lease);
        else
            set_text(row.get(), "lease", "N/A");
        json_array_append_new(rows.get(), row.release());
    }
    json_object_set_new(result, "ports", port_name_array(0, sys_logic_port_num_ret()));
    json_object_set_new(result, "status", rows.release());
    return STATUS_OK;
}

// impv_add and impv_edit: every value is converted and checked before the
// binding is stored.
int impv_set(json_t *, json_t *msgs)
{
    sys_isg_bind_entry_t entry = {};
    if (!form_value("port"))
        return refuse(msgs, "_impv_set:port", STATUS_FAILED);
    if (int rc = form_port(msgs, "port", entry.port))
        return rc;
    entry.vid = form_ul("vlan");
    if (!form_value("binding"))
        return refuse(msgs, "_impv_set:binding", STATUS_FAILED);
    // A non-zero "binding" is IP-only, with an optional subnet mask that stays 0 when the field is
    // absent; 0 means IP-MAC and needs a MAC.
    if (form_atoi("binding") != 0) {
        if (const char *mask = form_value("ipv4_subnetMask"))
            if (sys_util_str2Ip(mask, &entry.mask) != SYS_ERR_OK)
                return refuse(msgs, kAddressMissing, STATUS_FAILED);
    } else {
        const char *mac = form_value("mac");
        if (!mac || sys_util_str2Mac(mac, entry.mac) != SYS_ERR_OK)
            return refuse(msgs, kBadMac, STATUS_FAILED);
        entry.with_mac = 1;
        // IP-MAC bindings always use the all-ones host mask, matching how impv_get displays them.
        entry.mask = 0xffffffff;
    }
    const char *address = form_value("ipv4_Address");
    if (!address || sys_util_str2Ip(address, &entry.ip) != SYS_ERR_OK)
        return refuse(msgs, kAddressMissing, STATUS_FAILED);
    entry.used = 1;
    // Bindings made on this page are stored as kind 0, shown through kKinds as "Static".
    entry.kind = 0;
    if (int32_t rc = sal_isg_bind_entry_set(&entry))
        return fail_error(msgs, kSetTitle, rc);
    return save_config();
}

// "index" is "A_B_ADDRESS[/…][_…]": the third field, cut at the first "/",
// is the address of the binding to delete.
int impv_del(json_t *, json_t *msgs)
{
    const char *index = form_value("index");
    // A missing index fails without a message, and so does an index with fewer than two
    // underscores.
    if (!index)
        return STATUS_FAILED;
    const char *first = strchr(index, '_');
    const char *second = first ? strchr(first + 1, '_') : nullptr;
    if (!second)
        return STATUS_FAILED;
    std::string address(second + 1);
    address = address.substr(0, address.find_first_of("_/"));
    uint32_t ip = 0;
    if (sys_util_str2Ip(address.c_str(), &ip) != SYS_ERR_OK)
        return STATUS_FAILED;
    const uint32_t size = sys_isg_bindingMaxEntryNum_ret();
    for (uint32_t i = 0; i < size; ++i) {
        sys_isg_bind_entry_t e;
        if (int32_t rc = sal_isg_bind_entry_get(i, &e))
            return fail_error(msgs, "_impv_del", rc);
        // Hidden bindings are never deleted here, even when their address matches.
        if (!e.used || e.kind == SYS_ISG_KIND_HIDDEN || e.ip != ip)
            continue;
        if (int32_t rc = sal_isg_bind_entry_del(&e))
            return fail_error(msgs, "_impv_del", rc);
        // Only the first matching binding is deleted; when none matches, the configuration is
        // still saved and the result is OK.
        break;
    }
    return save_config();
}

int db_get(json_t *result, json_t *msgs)
{
    sys_isg_db_t db;
    if (int32_t rc = sal_isg_db_get(&db))
        return warn_failed(msgs, "isg_db_get", rc);
    const std::string server = bounded_text(db.server, sizeof db.server);
    json_ref row(json_object());
    set_int(row.get(), "type", db.type);
    // The file name is shown only for the remote type; for the others an empty text is sent.
    set_text(row.get(), "filename", db.type == SYS_ISG_DB_REMOTE ? bounded_text(db.filename, sizeof db.filename) : "");
    // 1 when the validator returns non-zero for the server text, otherwise 0.
    set_int(row.get(), "addr_type", sal_util_ipv4StrValidate_ret(server.c_str(), 1) != 0 ? 1 : 0);
    set_text(row.get(), "server", server);
    set_int(row.get(), "write_delay", db.write_delay);
    set_int(row.get(), "timeout", db.timeout);
    json_ref rows(json_array());
    json_array_append_new(rows.get(), row.release());
    json_object_set_new(result, "status", rows.release());
    return STATUS_OK;
}

// Every value is read and checked before the bindings are cleared, so that
// a malformed request never wipes them.
int db_set(json_t *, json_t *msgs)
{
    sys_isg_db_t db = {};
    if (!form_value("type"))
        return refuse(msgs, "_db_set:type", STATUS_FAILED);
    db.type = form_ul("type");
    // Out-of-range types are reported with the library's input-error code through fail_error, not
    // as a plain refusal.
    if (db.type > SYS_ISG_DB_REMOTE) // the library's own refusal
        return fail_error(msgs, kDbTitle, SYS_ERR_INPUT);
    if (db.type == SYS_ISG_DB_REMOTE) {
        // Both remote fields are optional and may be empty; a non-empty value must pass its check
        // before it is copied into the zeroed record.
        if (const char *file = form_value("filename")) {
            if (*file && !file_name_ok(file))
                return refuse(msgs, kDbTitle, STATUS_FAILED);
            memcpy(db.filename, file, strlen(file));
        }
        if (const char *server = form_value("server")) {
            if (*server && !server_name_ok(server, kServerMax))
                return refuse(msgs, kDbTitle, STATUS_FAILED);
            memcpy(db.server, server, strlen(server));
        }
    } else if (db.type == SYS_ISG_DB_LOCAL) {
        // Copies the terminator too, since sizeof includes it.
        memcpy(db.filename, kDbWanted, sizeof kDbWanted);
    }
    if (!form_value("write_delay"))
        return refuse(msgs, "_db_set:write_delay", STATUS_FAILED);
    if (!form_value("timeout"))
        return refuse(msgs, "_db_set:timeout", STATUS_FAILED);
    db.write_delay = form_ul("write_delay");
    db.timeout = form_ul("timeout");
    // With no database, a failing clear returns its raw code without a message and nothing is
    // stored.
    if (db.type == SYS_ISG_DB_NONE) {
        if (int32_t rc = sal_isg_db_clear())
            return rc;
    } else {
        sal_isg_db_clear(); // its result is not looked at
    }
    if (int32_t rc = sal_isg_db_set(&db))
        return fail_error(msgs, kDbTitle, rc);
    return save_config();
}

// ---- Operation table -------------------------------------------------------

constexpr page_op kOps[] = {
    {"prop_get", prop_get, LEVEL_USER},   {"prop_set", prop_set, LEVEL_ADMIN}, {"impv_get", impv_get, LEVEL_USER},
    {"impv_add", impv_set, LEVEL_ADMIN},  {"impv_edit", impv_set, LEVEL_ADMIN}, {"impv_del", impv_del, LEVEL_ADMIN},
    {"db_get", db_get, LEVEL_USER},       {"db_set", db_set, LEVEL_ADMIN},
};

} // namespace

// ---- Handler ---------------------------------------------------------------

int security_ipsg() { return page_frame(kOps, check_authUser); }
