// "security_tacacsplus": the default key and timeout, and up to eight TACACS+
// servers, added (or changed, by address), listed and deleted by address.
//
// Keys never leave the switch: a stored key reads as a placeholder, and a
// placeholder sent back keeps the stored key (pages/common/server_keys.h).
#include "pages/security/tacacsplus.h"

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

constexpr char kIllegalAddress[] = "_tacacsplus_add:Illegal Server Address";
constexpr char kMissingAddrType[] = "Add Radius Server:addr_type"; // kept: the browser expects this
constexpr char kIllegalIpv6[] = "_tacacsplus_add:Illegal IPv6 Address";
constexpr char kIllegalIpv4[] = "_tacacsplus_add:Illegal IPv4 Address";
constexpr char kTitleDefault[] = "Set TACACSPLUS Server Default";
constexpr char kTitleAdd[] = "Add TACACSPLUS Server"; // also for "edit"
constexpr char kTitleDel[] = "Del TACACSPLUS Server";
constexpr char kChecked[] = "checked";

// Only the exact text "true" counts as true; a missing field or any other text, such as "1" or
// "TRUE", reads as false.
bool form_is_true(const char *name)
{
    const char *v = form_value(name);
    return v && std::strcmp(v, "true") == 0;
}

// ---- Operation functions ---------------------------------------------------

int get(json_t *result, json_t *)
{
    // If the defaults or any slot cannot be read, the call returns that code before anything is
    // added to result, because the arrays are attached only at the end.
    sys_tacplus_server_t dft = {};
    if (int32_t rc = sal_tacplus_dftParam_get(&dft))
        return rc;
    // "default" is an array that holds one object, not a bare object.
    json_ref defaults(json_array());
    json_ref d(json_object());
    set_int(d.get(), "dft_timeout", dft.timeout);
    set_text(d.get(), "dft_key", shown_key(dft.key, sizeof dft.key));
    json_array_append_new(defaults.get(), d.release());

    // The slots are read once into this array, so both passes below work on the same snapshot. A
    // negative priority marks an empty slot, and both passes skip it.
    sys_tacplus_server_t servers[AAA_SERVER_SLOTS];
    // Both arrays are filled in slot order and skip the same empty slots, so row i of "status" and
    // row i of "use_dft" describe the same server.
    json_ref status(json_array()), use_dft(json_array());
    for (int32_t slot = 0; slot < AAA_SERVER_SLOTS; ++slot) {
        sys_tacplus_server_t &s = servers[slot];
        s = {};
        if (int32_t rc = sal_tacplus_server_get(slot, &s))
            return rc;
        if (s.priority < 0)
            continue;
        json_ref row(json_object());
        set_text(row.get(), "server_addr", bounded_text(s.server, sizeof s.server));
        set_int(row.get(), "server_port", s.server_port);
        set_int(row.get(), "priority", s.priority);
        set_int(row.get(), "timeout", s.timeout);
        json_array_append_new(status.get(), row.release());
    }
    for (const sys_tacplus_server_t &s : servers) {
        if (s.priority < 0)
            continue;
        json_ref row(json_object());
        set_text(row.get(), "use_dft_key", s.use_dft_key ? kChecked : "");
        set_text(row.get(), "use_dft_timeout", s.use_dft_timeout ? kChecked : "");
        set_text(row.get(), "key", shown_key(s.key, sizeof s.key));
        json_array_append_new(use_dft.get(), row.release());
    }
    json_object_set_new(result, "default", defaults.release());
    set_status_rows(result, status);
    // "use_dft" is sent only when at least one slot is occupied, while the status rows are handed
    // on even when there are none.
    if (json_array_size(use_dft.get()) > 0)
        json_object_set_new(result, "use_dft", use_dft.release());
    return STATUS_OK;
}

// This is a read-modify-write of the stored defaults: a timeout missing from the form keeps its
// stored value, and the key goes through form_server_key.
int setdft(json_t *, json_t *msgs)
{
    sys_tacplus_server_t dft = {};
    if (int32_t rc = sal_tacplus_dftParam_get(&dft))
        return fail_error(msgs, kTitleDefault, rc);
    if (form_value("dft_timeout"))
        dft.timeout = form_ul("dft_timeout");
    form_server_key("dft_key", dft.key, sizeof dft.key);
    if (int32_t rc = sal_tacplus_dftParam_set(dft))
        return fail_error(msgs, kTitleDefault, rc);
    // The configuration is saved only after the defaults have been stored.
    return save_config();
}

// The stored key of the server at `addr` into `key`; false when no slot holds
// that address.
bool stored_server_key(const char *addr, char *key, size_t size, int32_t &rc)
{
    // The scan stops at the first occupied slot whose address matches within the field's size. The
    // bound matters because a full field has no terminator. A read error sets rc and returns
    // false, so callers must check rc and not only the result.
    for (int32_t slot = 0; slot < AAA_SERVER_SLOTS; ++slot) {
        sys_tacplus_server_t s = {};
        if ((rc = sal_tacplus_server_get(slot, &s)))
            return false;
        if (s.priority >= 0 && std::strncmp(s.server, addr, sizeof s.server) == 0) {
            // The copy takes `size` bytes from s.key, so `size` must not be larger than that
            // field. The only caller passes sizeof r.key, which is the same field type.
            std::memcpy(key, s.key, size);
            return true;
        }
    }
    return false;
}

// "add" and "edit": a server from the default record and the form.
int write_server(json_t *msgs, bool add)
{
    // The record starts as the default record, so port, priority, timeout and key keep the default
    // values when the form leaves them out.
    sys_tacplus_server_t r = {};
    if (int32_t rc = sal_tacplus_dftParam_get(&r))
        return fail_error(msgs, kTitleAdd, rc);
    const char *addr = form_value("server_addr");
    if (!addr)
        return refuse(msgs, kIllegalAddress, STATUS_FAILED);
    // Only "add" checks the form of the address; "edit" takes the address unchecked.
    if (add) {
        const char *type = form_value("addr_type");
        if (!type)
            return refuse(msgs, kMissingAddrType, STATUS_FAILED);
        unsigned char bytes[16];
        uint32_t ip4 = 0;
        // The type is matched by substring. A type that contains "IPv6" must parse with inet_pton,
        // and one that contains "IPv4" must parse with sys_util_str2Ip. A type that contains
        // neither passes with no check.
        if (std::strstr(type, "IPv6") && inet_pton(AF_INET6, addr, bytes) != 1)
            return refuse(msgs, kIllegalIpv6, STATUS_FAILED);
        if (std::strstr(type, "IPv4") && sys_util_str2Ip(addr, &ip4) != SYS_ERR_OK)
            return refuse(msgs, kIllegalIpv4, STATUS_FAILED);
    }
    // The address is copied only after the checks. The stored-key lookup below compares against
    // this bounded copy.
    form_text("server_addr", r.server, AAA_SERVER_ADDR_LEN);
    if (form_value("server_port"))
        r.server_port = form_ul("server_port");
    if (form_value("priority"))
        r.priority = int32_t(form_ul("priority"));
    // Each write sets the flag from the form, so leaving the field out turns the default timeout
    // off.
    r.use_dft_timeout = form_is_true("use_dft_timeout") ? 1 : 0;
    // While the default timeout is in use, r.timeout keeps the value from the default record.
    if (!r.use_dft_timeout && form_value("timeout"))
        r.timeout = form_ul("timeout");
    r.use_dft_key = form_is_true("use_dft_key") ? 1 : 0;
    if (!r.use_dft_key) {
        const char *key = form_value("key");
        if (key_is_placeholder(key)) {
            // The key the server at this address has; a new address keeps
            // the default record's key.
            int32_t rc = SYS_ERR_OK;
            // When no slot matches, r.key is left as the default record's key and the false return
            // is ignored. Only a read error in rc stops the write.
            stored_server_key(r.server, r.key, sizeof r.key, rc);
            if (rc)
                return fail_error(msgs, kTitleAdd, rc);
        } else {
            form_server_key("key", r.key, sizeof r.key);
        }
    }
    // Both add and edit pass -1 as the slot. Where the record lands is therefore left to
    // sal_tacplus_server_set.
    if (int32_t rc = sal_tacplus_server_set(-1, r))
        return fail_error(msgs, kTitleAdd, rc);
    return save_config();
}

// "add" and "edit" differ only in whether the address and its type are checked.
int add(json_t *, json_t *msgs) { return write_server(msgs, true); }

int edit(json_t *, json_t *msgs) { return write_server(msgs, false); }

// A missing address fails with no message.
int del(json_t *, json_t *msgs)
{
    const char *addr = form_value("server_addr");
    if (!addr)
        return STATUS_FAILED;
    bool deleted = false;
    // The loop does not stop at the first match, so every occupied slot that holds the address is
    // deleted. The slot text, bounded to its field, is compared exactly with the form text.
    for (int32_t slot = 0; slot < AAA_SERVER_SLOTS; ++slot) {
        sys_tacplus_server_t s = {};
        if (int32_t rc = sal_tacplus_server_get(slot, &s))
            return fail_error(msgs, kTitleDel, rc);
        if (s.priority < 0 || bounded_text(s.server, sizeof s.server) != addr)
            continue;
        if (int32_t rc = sal_tacplus_server_del(slot))
            return fail_error(msgs, kTitleDel, rc);
        deleted = true;
    }
    // The configuration is saved only when something was deleted. An address that no slot holds
    // returns success with no change.
    return deleted ? save_config() : STATUS_OK;
}

// ---- Operation table -------------------------------------------------------

constexpr page_op kOps[] = {
    {"get", get, LEVEL_USER},       {"setdft", setdft, LEVEL_ADMIN}, {"add", add, LEVEL_ADMIN},
    {"edit", edit, LEVEL_ADMIN},    {"del", del, LEVEL_ADMIN},
};

} // namespace

// ---- Handler ---------------------------------------------------------------

int security_tacacsplus() { return page_frame(kOps, check_authUser); }
