// "security_radius": the default key, timeout and retry count, and up to
// eight RADIUS servers, added (or changed, by address), listed and deleted by
// address. Every value of a server is checked, in the interface's order,
// before the one call that stores it.
//
// Keys never leave the switch: a stored key reads as a placeholder, and a
// placeholder sent back keeps the stored key (pages/common/server_keys.h).
#include "pages/security/radius.h"

#include <arpa/inet.h>
#include <jansson.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "frontend/form.h"
#include "frontend/frame.h"
#include "frontend/messages.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "pages/common/server_keys.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

constexpr char kTitleDefault[] = "Set Radius Server Default";
// Titles every failure of add and edit, including a failing read of the defaults.
constexpr char kTitleAdd[] = "Add Radius Server"; // also for "edit"
constexpr char kTitleDel[] = "Del Radius Server";
constexpr char kMissingDftKey[] = "Get Radius default key";
constexpr char kMissingDftTimeout[] = "Get Radius default timeout";
constexpr char kMissingDftRetry[] = "Get Radius default retry";
constexpr char kMissingAddress[] = "Add Radius Server Address";
constexpr char kMissingAddrType[] = "Add Radius Server:addr_type";
constexpr char kIllegalIpv6[] = "_radius_add:Illegal IPv6 Address";
constexpr char kMissingPriority[] = "Add Radius Server priority";
constexpr char kMissingPort[] = "Add Radius Server Port";
constexpr char kMissingAcctPort[] = "Add Radius Accounting Port";
constexpr char kMissingUsage[] = "Add Radius Server Usage";
// kept: two blanks, as the browser expects
constexpr char kMissingUseDftRetry[] = "Add Radius Server  Use Default Retry";
constexpr char kMissingRetry[] = "Add Radius Server Retry";
constexpr char kMissingUseDftTimeout[] = "Add Radius Server  Use Default Timeout";
constexpr char kMissingTimeout[] = "Add Radius Server Timeout";
constexpr char kMissingUseDftKey[] = "Add Radius Server  Use Default Key";
constexpr char kMissingKey[] = "Add Radius Server Key";
constexpr char kMissingDelAddress[] = "Del Radius Server Address";
// The value the browser receives for a use-default flag that is set; an unset flag is sent as an
// empty text.
constexpr char kChecked[] = "checked";

// "usage" codes and their names in "get".
constexpr uint32_t kUsageLogin = 0, kUsageDot1x = 1, kUsageAll = 2;
// Indexed by the usage code; write_server maps the form's text to these codes.
constexpr const char *kUsageNames[] = {"login", "802.1x", "all"};

// The use-default flag of `name`: present (else false), its first four
// characters "true" set `flag`.
bool form_use_default(const char *name, uint8_t &flag)
{
    const char *v = form_value(name);
    if (!v)
        return false;
    // Only the first four characters are compared, so "true" and "trueish" both set the flag and
    // anything else clears it.
    flag = std::strncmp(v, "true", 4) == 0 ? 1 : 0;
    return true;
}

// ---- Operation functions ---------------------------------------------------

int get(json_t *result, json_t *)
{
    sys_radius_server_t dft = {};
    // A failing default read returns the raw code with no message or partial result.
    if (int32_t rc = sal_radiusSrv_dftParam_get(&dft))
        return rc;
    json_ref defaults(json_array());
    json_ref d(json_object());
    set_int(d.get(), "dft_retry", dft.retry);
    set_int(d.get(), "dft_timeout", dft.timeout);
    set_text(d.get(), "dft_key", shown_key(dft.key, sizeof dft.key));
    json_array_append_new(defaults.get(), d.release());

    // Kept after the first pass so the second loop reads the same records without calling the
    // library again.
    sys_radius_server_t servers[AAA_SERVER_SLOTS];
    json_ref status(json_array()), use_dft(json_array());
    for (int32_t slot = 0; slot < AAA_SERVER_SLOTS; ++slot) {
        sys_radius_server_t &s = servers[slot];
        s = {};
        if (int32_t rc = sal_radiusSrv_get(slot, &s))
            return rc;
        // A negative priority marks an empty slot, which is left out of both lists.
        if (s.priority < 0)
            continue;
        json_ref row(json_object());
        set_text(row.get(), "server_addr", bounded_text(s.server, sizeof s.server));
        set_int(row.get(), "server_port", s.auth_port);
        set_int(row.get(), "accounting_port", s.acct_port);
        set_int(row.get(), "priority", s.priority);
        set_int(row.get(), "retry", s.retry);
        set_int(row.get(), "timeout", s.timeout);
        set_text(row.get(), "key", shown_key(s.key, sizeof s.key));
        if (const char *usage = name_of(kUsageNames, s.usage))
            set_text(row.get(), "usage", usage);
        json_array_append_new(status.get(), row.release());
    }
    for (const sys_radius_server_t &s : servers) {
        if (s.priority < 0)
            continue;
        json_ref row(json_object());
        set_text(row.get(), "use_dft_key", s.use_dft_key ? kChecked : "");
        set_text(row.get(), "use_dft_timeout", s.use_dft_timeout ? kChecked : "");
        set_text(row.get(), "use_dft_retry", s.use_dft_retry ? kChecked : "");
        set_text(row.get(), "key", shown_key(s.key, sizeof s.key));
        json_array_append_new(use_dft.get(), row.release());
    }
    json_object_set_new(result, "default", defaults.release());
    set_status_rows(result, status);
    // "use_dft" is sent only when at least one server is configured.
    if (json_array_size(use_dft.get()) > 0)
        json_object_set_new(result, "use_dft", use_dft.release());
    return STATUS_OK;
}

int setdft(json_t *, json_t *msgs)
{
    // Starting from the stored defaults means any part of the record the form does not set keeps
    // its current value.
    sys_radius_server_t dft = {};
    if (int32_t rc = sal_radiusSrv_dftParam_get(&dft))
        return fail_error(msgs, kTitleDefault, rc);
    const char *key = form_value("dft_key");
    // All three fields must be present before anything is written, so a partial request changes
    // nothing.
    if (!key)
        return refuse(msgs, kMissingDftKey, STATUS_FAILED);
    if (!form_value("dft_timeout"))
        return refuse(msgs, kMissingDftTimeout, STATUS_FAILED);
    if (!form_value("dft_retry"))
        return refuse(msgs, kMissingDftRetry, STATUS_FAILED);
    form_server_key("dft_key", dft.key, sizeof dft.key);
    dft.timeout = form_ul("dft_timeout");
    dft.retry = form_ul("dft_retry");
    if (int32_t rc = sal_radiusSrv_dftParam_set(dft))
        return fail_error(msgs, kTitleDefault, rc);
    return save_config();
}

// The key the server at `addr` has into `key`; the record's key stays when
// no slot holds that address. 0 or a failing read's code.
int32_t stored_server_key(const char *addr, char *key, size_t size)
{
    // Read failures stop the search at once with that slot's code, even if a later slot would have
    // matched.
    for (int32_t slot = 0; slot < AAA_SERVER_SLOTS; ++slot) {
        sys_radius_server_t s = {};
        if (int32_t rc = sal_radiusSrv_get(slot, &s))
            return rc;
        if (s.priority >= 0 && std::strncmp(s.server, addr, sizeof s.server) == 0) {
            // Only the first slot with that address supplies the key.
            std::memcpy(key, s.key, size);
            break;
        }
    }
    return SYS_ERR_OK;
}

// "add" and "edit": a server from the default record and the form.
int write_server(json_t *msgs, bool add)
{
    // Starting from the default record gives a server with a use-default flag set the default's
    // retry, timeout or key.
    sys_radius_server_t r = {};
    if (int32_t rc = sal_radiusSrv_dftParam_get(&r))
        return fail_error(msgs, kTitleAdd, rc);
    const char *addr = form_value("server_addr");
    if (!addr)
        return refuse(msgs, kMissingAddress, STATUS_FAILED);
    form_text("server_addr", r.server, AAA_SERVER_ADDR_LEN);
    // Only "add" checks the address type, and only an "addr_type" containing "IPv6" makes the
    // address pass an IPv6 parse; other types are not checked here.
    if (add) {
        const char *type = form_value("addr_type");
        if (!type)
            return refuse(msgs, kMissingAddrType, STATUS_FAILED);
        unsigned char bytes[16];
        if (std::strstr(type, "IPv6") && inet_pton(AF_INET6, r.server, bytes) != 1)
            return refuse(msgs, kIllegalIpv6, STATUS_FAILED);
    }
    if (!form_value("priority"))
        return refuse(msgs, kMissingPriority, STATUS_FAILED);
    r.priority = int32_t(form_ul("priority"));
    if (!form_value("server_port"))
        return refuse(msgs, kMissingPort, STATUS_FAILED);
    r.auth_port = form_ul("server_port");
    if (!form_value("accounting_port"))
        return refuse(msgs, kMissingAcctPort, STATUS_FAILED);
    r.acct_port = form_ul("accounting_port");
    const char *usage = form_value("usage");
    if (!usage)
        return refuse(msgs, kMissingUsage, STATUS_FAILED);
    // Prefix match: "login" gives 0, "802.1x" gives 1, and any other text, such as "all" or "xyz",
    // gives 2.
    r.usage = std::strncmp(usage, "login", 5) == 0    ? kUsageLogin
              : std::strncmp(usage, "802.1x", 6) == 0 ? kUsageDot1x
                                                      : kUsageAll;
    // Each flag must be present; when it is clear, the matching value field is required as well.
    if (!form_use_default("use_dft_retry", r.use_dft_retry))
        return refuse(msgs, kMissingUseDftRetry, STATUS_FAILED);
    if (!r.use_dft_retry) {
        if (!form_value("retry"))
            return refuse(msgs, kMissingRetry, STATUS_FAILED);
        r.retry = form_ul("retry");
    }
    if (!form_use_default("use_dft_timeout", r.use_dft_timeout))
        return refuse(msgs, kMissingUseDftTimeout, STATUS_FAILED);
    if (!r.use_dft_timeout) {
        if (!form_value("timeout"))
            return refuse(msgs, kMissingTimeout, STATUS_FAILED);
        r.timeout = form_ul("timeout");
    }
    if (!form_use_default("use_dft_key", r.use_dft_key))
        return refuse(msgs, kMissingUseDftKey, STATUS_FAILED);
    if (!r.use_dft_key) {
        const char *key = form_value("key");
        if (!key)
            return refuse(msgs, kMissingKey, STATUS_FAILED);
        if (key_is_placeholder(key)) {
            // The key the server at this address has; a new address keeps
            // the default record's key.
            if (int32_t rc = stored_server_key(r.server, r.key, sizeof r.key))
                return fail_error(msgs, kTitleAdd, rc);
        } else {
            form_server_key("key", r.key, sizeof r.key);
        }
    }
    if (int32_t rc = sal_radiusSrv_set(-1, r))
        return fail_error(msgs, kTitleAdd, rc);
    return save_config();
}

int add(json_t *, json_t *msgs) { return write_server(msgs, true); }

int edit(json_t *, json_t *msgs) { return write_server(msgs, false); }

int del(json_t *, json_t *msgs)
{
    const char *addr = form_value("server_addr");
    if (!addr)
        return refuse(msgs, kMissingDelAddress, STATUS_FAILED);
    bool deleted = false;
    for (int32_t slot = 0; slot < AAA_SERVER_SLOTS; ++slot) {
        sys_radius_server_t s = {};
        if (int32_t rc = sal_radiusSrv_get(slot, &s))
            return rc;
        // Empty slots and other addresses are skipped; the loop keeps going, so every slot holding
        // that address is deleted.
        if (s.priority < 0 || bounded_text(s.server, sizeof s.server) != addr)
            continue;
        if (int32_t rc = sal_radiusSrv_del(slot))
            return fail_error(msgs, kTitleDel, rc);
        deleted = true;
    }
    // The configuration is saved only when something was deleted; an unknown address returns OK
    // with no message.
    return deleted ? save_config() : STATUS_OK;
}

// ---- Operation table -------------------------------------------------------

constexpr page_op kOps[] = {
    {"get", get, LEVEL_USER},    {"setdft", setdft, LEVEL_ADMIN}, {"add", add, LEVEL_ADMIN},
    {"edit", edit, LEVEL_ADMIN}, {"del", del, LEVEL_ADMIN},
};

} // namespace

// ---- Handler ---------------------------------------------------------------

int security_radius() { return page_frame(kOps, check_authUser); }
