// The authentication servers and the management access lists of the
// simulated unit (platform/aaa.h).
//
// Running configuration (fields joined by a line feed, which no address, key
// or name may hold):
//   aaa.tacplus.server.S  TACACS+ server of slot S: address, port, priority,
//                         key, timeout, use-default-key, use-default-timeout
//   aaa.tacplus.default   default key and timeout (absent: "", 5)
//   aaa.radius.server.S   RADIUS server of slot S: address, authentication
//                         port, accounting port, key, timeout, retry, usage,
//                         priority, use-default key, timeout and retry flags
//   aaa.radius.default    default key, timeout and retry (absent: "", 3, 3)
//   aaa.mgmt.list.NAME    management access list NAME: its entries, one a
//                         line, in ascending priority: "PRIORITY ACTION
//                         SERVICE IS_IPV4 IPV4_USED IS_IPV6 IPV4 MASK
//                         IPV6_HEX PREFIX PORTS" (ports "0,1,5", "-" none)
//   aaa.mgmt.active       the name of the active list (absent: none)
#include <string.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/aaa.h"
#include "platform/sal.h"
#include "platform/types.h"
#include "sim/codec.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

// Each key ending in a dot takes a suffix: a slot number for the two server tables, or a list name
// for the management access lists.
constexpr char kTacplusServer[] = "aaa.tacplus.server.";
constexpr char kTacplusDefault[] = "aaa.tacplus.default";
constexpr char kRadiusServer[] = "aaa.radius.server.";
constexpr char kRadiusDefault[] = "aaa.radius.default";
constexpr char kMgmtList[] = "aaa.mgmt.list.";
constexpr char kMgmtActive[] = "aaa.mgmt.active";

constexpr uint32_t kTacplusPort = 49;
constexpr uint32_t kTacplusTimeout = 5;
constexpr uint32_t kRadiusAuthPort = 1812;
constexpr uint32_t kRadiusAcctPort = 1813;
constexpr uint32_t kRadiusTimeout = 3;
constexpr uint32_t kRadiusRetry = 3;
// Usage values above this are rejected by the RADIUS check, and a fresh default RADIUS record gets
// this usage.
constexpr uint32_t kRadiusUsageAll = 2;
constexpr uint32_t kMaxPort = 65535;
constexpr uint32_t kMaxPriority = 65535;
constexpr uint32_t kMinTimeout = 1, kMaxTimeout = 30;
constexpr uint32_t kMinRetry = 1, kMaxRetry = 10;
constexpr size_t kNameLen = AAA_LIST_NAME_LEN;
// This is the only entry type sal_acl_mgmt_ace_add accepts; any other type gives SYS_ERR_INPUT.
constexpr int32_t kAceType = 2;

// ---- Texts -------------------------------------------------------------------

// A text of a fixed buffer: at most `max` characters, no control byte.
bool text_valid(const char *buf, size_t size, size_t max, bool empty_ok, std::string &out)
{
    // A length equal to `size` means no terminator was found inside the buffer, so the text is
    // rejected rather than read past its end. For example, with a 33-byte buffer and max 32, a
    // full buffer with no NUL fails.
    size_t n = strnlen(buf, size);
    if (n == size || n > max || (!empty_ok && n == 0))
        return false;
    for (size_t i = 0; i < n; i++)
        if ((unsigned char)buf[i] < 0x20 || buf[i] == 0x7f)
            return false;
    // Only a text that passed every check is copied to `out`, so callers can use `out` in place of
    // the raw buffer.
    out.assign(buf, n);
    return true;
}

// List names sit in buffers of kNameLen + 1 bytes and may not be empty.
bool name_valid(const char *name, std::string &out) { return text_valid(name, kNameLen + 1, kNameLen, false, out); }

void copy_text(char *out, size_t size, std::string_view text)
{
    // The text is cut to size - 1 bytes and always terminated, so `size` must be at least 1. For
    // example, a 40-character text copied into a 33-byte buffer keeps 32 characters.
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Empty fields keep their place: {"a", "", "b"} becomes "a\n\nb". This lets a stored record with
// an empty key still split into its full count of fields.
std::string join(std::initializer_list<std::string> fields)
{
    std::string out;
    bool first = true;
    for (const std::string &f : fields) {
        if (!first)
            out += '\n';
        out += f;
        first = false;
    }
    return out;
}

template <typename T>
std::string num(T v)
{
    return sim::number_text(v);
}

// ---- Server tables ---------------------------------------------------------------

// What the two kinds of server record have in common, for the slot search.
template <typename Record>
struct ServerKind;

template <>
struct ServerKind<sys_tacplus_server_t> {
    static constexpr const char *prefix = kTacplusServer;
    static constexpr const char *dft_key = kTacplusDefault;
    static constexpr size_t fields = 7;

    // The field order here must match the indices that parse reads back: 0 address, 3 key, and the
    // numbers in between and after.
    static std::string text(const sys_tacplus_server_t &r)
    {
        return join({r.server, num(r.server_port), num(r.priority), r.key, num(r.timeout), num(r.use_dft_key),
                     num(r.use_dft_timeout)});
    }
    static bool parse(std::string_view text, sys_tacplus_server_t &r)
    {
        std::string_view f[fields];
        // The record is zeroed first, so a failed parse leaves no stale fields. Address and key
        // are copied only after every number parsed, and are truncated to their buffers.
        r = {};
        if (!sim::split_fields(text, '\n', f, fields) || !sim::parse_number(f[1], r.server_port) ||
            !sim::parse_number(f[2], r.priority) || !sim::parse_number(f[4], r.timeout) ||
            !sim::parse_number(f[5], r.use_dft_key, 0, 1) || !sim::parse_number(f[6], r.use_dft_timeout, 0, 1))
            return false;
        copy_text(r.server, sizeof r.server, f[0]);
        copy_text(r.key, sizeof r.key, f[3]);
        return true;
    }
    static bool valid(const sys_tacplus_server_t &r, std::string &addr)
    {
        std::string key;
        // The address must be non-empty but the key may be empty. The checked address is handed
        // back in `addr` for the duplicate search in server_set. A negative priority is rejected
        // because it marks a free slot.
        return text_valid(r.server, sizeof r.server, AAA_SERVER_ADDR_LEN, false, addr) &&
               text_valid(r.key, sizeof r.key, AAA_SERVER_KEY_LEN, true, key) && r.server_port >= 1 &&
               r.server_port <= kMaxPort && r.priority >= 0 && uint32_t(r.priority) <= kMaxPriority &&
               r.timeout >= kMinTimeout && r.timeout <= kMaxTimeout && r.use_dft_key <= 1 && r.use_dft_timeout <= 1;
    }
    static void defaults(const std::string &stored, sys_tacplus_server_t &r)
    {
        // The built-in port and timeout are set first. The stored key and timeout replace them
        // only when the stored text splits into two fields and its timeout parses. When no default
        // is stored, `stored` is empty and the key stays "" with timeout 5.
        r = {};
        r.server_port = kTacplusPort;
        r.timeout = kTacplusTimeout;
        std::string_view f[2];
        uint32_t timeout;
        if (sim::split_fields(stored, '\n', f, 2) && sim::parse_number(f[1], timeout)) {
            copy_text(r.key, sizeof r.key, f[0]);
            r.timeout = timeout;
        }
    }
    static bool default_valid(const sys_tacplus_server_t &r, std::string &text)
    {
        std::string key;
        if (!text_valid(r.key, sizeof r.key, AAA_SERVER_KEY_LEN, true, key) || r.timeout < kMinTimeout ||
            r.timeout > kMaxTimeout)
            return false;
        // The stored default text is built from the validated key, so a key that failed the checks
        // is never written.
        text = join({key, num(r.timeout)});
        return true;
    }
};

template <>
struct ServerKind<sys_radius_server_t> {
    static constexpr const char *prefix = kRadiusServer;
    static constexpr const char *dft_key = kRadiusDefault;
    static constexpr size_t fields = 11;

    static std::string text(const sys_radius_server_t &r)
    {
        return join({r.server, num(r.auth_port), num(r.acct_port), r.key, num(r.timeout), num(r.retry),
                     num(r.usage), num(r.priority), num(r.use_dft_key), num(r.use_dft_timeout),
                     num(r.use_dft_retry)});
    }
    static bool parse(std::string_view text, sys_radius_server_t &r)
    {
        std::string_view f[fields];
        // This is the same scheme as the TACACS+ parse, over eleven fields with three flags held
        // to 0 or 1.
        r = {};
        if (!sim::split_fields(text, '\n', f, fields) || !sim::parse_number(f[1], r.auth_port) ||
            !sim::parse_number(f[2], r.acct_port) || !sim::parse_number(f[4], r.timeout) ||
            !sim::parse_number(f[5], r.retry) || !sim::parse_number(f[6], r.usage) ||
            !sim::parse_number(f[7], r.priority) || !sim::parse_number(f[8], r.use_dft_key, 0, 1) ||
            !sim::parse_number(f[9], r.use_dft_timeout, 0, 1) || !sim::parse_number(f[10], r.use_dft_retry, 0, 1))
            return false;
        copy_text(r.server, sizeof r.server, f[0]);
        copy_text(r.key, sizeof r.key, f[3]);
        return true;
    }
    static bool valid(const sys_radius_server_t &r, std::string &addr)
    {
        std::string key;
        return text_valid(r.server, sizeof r.server, AAA_SERVER_ADDR_LEN, false, addr) &&
               text_valid(r.key, sizeof r.key, AAA_SERVER_KEY_LEN, true, key) && r.auth_port >= 1 &&
               r.auth_port <= kMaxPort && r.acct_port >= 1 && r.acct_port <= kMaxPort && r.priority >= 0 &&
               uint32_t(r.priority) <= kMaxPriority && r.timeout >= kMinTimeout && r.timeout <= kMaxTimeout &&
               r.retry >= kMinRetry && r.retry <= kMaxRetry && r.usage <= kRadiusUsageAll && r.use_dft_key <= 1 &&
               r.use_dft_timeout <= 1 && r.use_dft_retry <= 1;
    }
    // This works like the TACACS+ defaults, but the stored timeout and retry replace the built-in
    // 3 and 3 only if both parse. Usage always starts at kRadiusUsageAll.
    static void defaults(const std::string &stored, sys_radius_server_t &r)
    {
        r = {};
        r.auth_port = kRadiusAuthPort;
        r.acct_port = kRadiusAcctPort;
        r.timeout = kRadiusTimeout;
        r.retry = kRadiusRetry;
        r.usage = kRadiusUsageAll;
        std::string_view f[3];
        uint32_t timeout, retry;
        if (sim::split_fields(stored, '\n', f, 3) && sim::parse_number(f[1], timeout) &&
            sim::parse_number(f[2], retry)) {
            copy_text(r.key, sizeof r.key, f[0]);
            r.timeout = timeout;
            r.retry = retry;
        }
    }
    static bool default_valid(const sys_radius_server_t &r, std::string &text)
    {
        std::string key;
        if (!text_valid(r.key, sizeof r.key, AAA_SERVER_KEY_LEN, true, key) || r.timeout < kMinTimeout ||
            r.timeout > kMaxTimeout || r.retry < kMinRetry || r.retry > kMaxRetry)
            return false;
        text = join({key, num(r.timeout), num(r.retry)});
        return true;
    }
};

// For example, slot 3 of the TACACS+ table has the key "aaa.tacplus.server.3".
template <typename Record>
std::string slot_key(int32_t slot)
{
    return ServerKind<Record>::prefix + std::to_string(slot);
}

template <typename Record>
void free_record(Record &r)
{
    r = {};
    // A priority of -1 is the free-slot marker that server_set and server_del test for.
    r.priority = -1;
}

// Reads slot `slot` (a stored record that does not parse is a free slot).
template <typename Record>
int32_t read_slot(StoreWrite *w, int32_t slot, Record &r)
{
    // With a write `w`, the slot is read through that pending write, so a later put in the same
    // write sees a consistent table. Without one, the committed store is read.
    std::string text;
    int32_t rc = w ? w->get(STORE_CONFIG, slot_key<Record>(slot), text)
                   : store_lookup(STORE_CONFIG, slot_key<Record>(slot), text);
    if (rc == SYS_ERR_OK && ServerKind<Record>::parse(text, r))
        return SYS_ERR_OK;
    free_record(r);
    // A missing slot and an unparsable one both count as free and succeed. Any other store error
    // is returned, with `r` still set to the free record.
    return rc == SYS_ERR_ENTRY_NOT_FOUND || rc == SYS_ERR_OK ? SYS_ERR_OK : rc;
}

template <typename Record>
int32_t server_get(const char *function, int32_t slot, Record *r)
{
    if (int32_t rc = sim_enter(function, r))
        return rc;
    // Get and delete take only slots 0 to AAA_SERVER_SLOTS - 1. Set also accepts -1.
    if (slot < 0 || slot >= AAA_SERVER_SLOTS)
        return SYS_ERR_OUT_OF_RANGE;
    return read_slot(nullptr, slot, *r);
}

template <typename Record>
int32_t server_set(const char *function, int32_t slot, const Record &r)
{
    if (int32_t rc = sim_enter(function))
        return rc;
    if (slot < -1 || slot >= AAA_SERVER_SLOTS)
        return SYS_ERR_OUT_OF_RANGE;
    std::string addr;
    if (!ServerKind<Record>::valid(r, addr))
        return SYS_ERR_INPUT;
    StoreWrite w;
    // Slot -1 picks a slot. The first slot whose address equals the new one is updated in place;
    // otherwise the first free slot is used. For example, with slot 0 holding A, slot 1 free and
    // slot 2 holding B, setting B writes slot 2 and setting C writes slot 1.
    if (slot < 0) {
        int32_t free_slot = -1;
        // The `slot < 0` condition ends the search at the first matching address. The first free
        // slot seen is only a fallback.
        for (int32_t s = 0; s < AAA_SERVER_SLOTS && slot < 0; s++) {
            Record old;
            if (int32_t rc = read_slot(&w, s, old))
                return rc;
            if (old.priority < 0) {
                if (free_slot < 0)
                    free_slot = s;
            } else if (addr == old.server)
                slot = s;
        }
        if (slot < 0)
            slot = free_slot;
        // No matching address and no free slot means every slot holds another server.
        if (slot < 0)
            return SYS_ERR_TABLE_FULL;
    }
    // An explicit slot is overwritten without checking whether another slot holds the same
    // address.
    w.put(STORE_CONFIG, slot_key<Record>(slot), ServerKind<Record>::text(r));
    return w.commit();
}

template <typename Record>
int32_t server_del(const char *function, int32_t slot)
{
    if (int32_t rc = sim_enter(function))
        return rc;
    if (slot < 0 || slot >= AAA_SERVER_SLOTS)
        return SYS_ERR_OUT_OF_RANGE;
    Record old;
    if (int32_t rc = read_slot(nullptr, slot, old))
        return rc;
    // A free or unparsable slot has nothing to delete.
    if (old.priority < 0)
        return SYS_ERR_ENTRY_NOT_FOUND;
    return store_del(STORE_CONFIG, slot_key<Record>(slot));
}

template <typename Record>
int32_t default_get(const char *function, Record *r)
{
    if (int32_t rc = sim_enter(function, r))
        return rc;
    std::string text;
    // A missing default is not an error: `text` stays empty and the built-in defaults are
    // returned.
    int32_t rc = store_lookup(STORE_CONFIG, ServerKind<Record>::dft_key, text);
    if (rc != SYS_ERR_OK && rc != SYS_ERR_ENTRY_NOT_FOUND)
        return rc;
    ServerKind<Record>::defaults(text, *r);
    return SYS_ERR_OK;
}

template <typename Record>
int32_t default_set(const char *function, const Record &r)
{
    if (int32_t rc = sim_enter(function))
        return rc;
    std::string text;
    if (!ServerKind<Record>::default_valid(r, text))
        return SYS_ERR_INPUT;
    return store_put(STORE_CONFIG, ServerKind<Record>::dft_key, text);
}

// ---- Management access lists ------------------------------------------------

std::string list_key(const std::string &name) { return kMgmtList + name; }

std::string ace_text(const sys_mgmt_ace_t &a)
{
    static const char hex[] = "0123456789abcdef";
    std::string ip6;
    // The 16 address bytes become 32 lowercase hex digits, two per byte, high nibble first, so
    // byte 0x2a gives "2a".
    for (uint8_t b : a.ipv6) {
        ip6 += hex[b >> 4];
        ip6 += hex[b & 15];
    }
    std::string ports = sim_ports_text(a.ports);
    // Fields are separated by single spaces. An empty port set is written as "-" so the last field
    // is never empty.
    return num(a.priority) + ' ' + num(a.action) + ' ' + num(a.service) + ' ' + num(a.is_ipv4) + ' ' +
           num(a.ipv4_used) + ' ' + num(a.is_ipv6) + ' ' + num(a.ipv4) + ' ' + num(a.ipv4_mask) + ' ' + ip6 + ' ' +
           num(a.ipv6_prefix) + ' ' + (ports.empty() ? "-" : ports);
}

bool ace_parse(std::string_view text, sys_mgmt_ace_t &a)
{
    std::string_view f[11];
    a = {};
    if (!sim::split_fields(text, ' ', f, 11) || !sim::parse_number(f[0], a.priority) ||
        !sim::parse_number(f[1], a.action) || !sim::parse_number(f[2], a.service) ||
        !sim::parse_number(f[3], a.is_ipv4) || !sim::parse_number(f[4], a.ipv4_used) ||
        !sim::parse_number(f[5], a.is_ipv6) || !sim::parse_number(f[6], a.ipv4) ||
        !sim::parse_number(f[7], a.ipv4_mask) || f[8].size() != 32 || !sim::parse_number(f[9], a.ipv6_prefix))
        return false;
    for (size_t i = 0; i < 16; i++) {
        uint64_t b;
        if (!sim::parse_hex(f[8].substr(2 * i, 2), 0xff, b))
            return false;
        a.ipv6[i] = uint8_t(b);
    }
    // "-" leaves the ports zeroed from the reset above. Any other port text is limited to the
    // ports the unit reports.
    return f[10] == "-" || sim_ports_parse(f[10], a.ports, sys_logic_port_num_ret());
}

// The entries of a list; SYS_ERR_ENTRY_NOT_FOUND when there is no such list.
int32_t read_list(StoreWrite *w, const std::string &name, std::vector<sys_mgmt_ace_t> &aces)
{
    std::string text;
    int32_t rc = w ? w->get(STORE_CONFIG, list_key(name), text) : store_lookup(STORE_CONFIG, list_key(name), text);
    // This includes SYS_ERR_ENTRY_NOT_FOUND, which callers pass on as "no such list".
    if (rc)
        return rc;
    aces.clear();
    // Lines that fail to parse are dropped without error, so a list created with empty text has no
    // entries.
    sim::for_each_item(text, '\n', [&](std::string_view line) {
        sys_mgmt_ace_t a;
        if (ace_parse(line, a))
            aces.push_back(a);
        return true;
    });
    return SYS_ERR_OK;
}

std::string list_text(const std::vector<sys_mgmt_ace_t> &aces)
{
    std::string text;
    // Entries are written in vector order. Callers keep that order ascending by priority, which
    // the stored format requires.
    for (const sys_mgmt_ace_t &a : aces) {
        if (!text.empty())
            text += '\n';
        text += ace_text(a);
    }
    return text;
}

int32_t list_names(std::vector<StoreEntry> &lists)
{
    if (int32_t rc = store_list(STORE_CONFIG, kMgmtList, lists))
        return rc;
    // Only the name after the prefix is kept, for example "aaa.mgmt.list.web" becomes "web".
    // sizeof counts the terminator, hence the - 1.
    for (StoreEntry &e : lists)
        e.key.erase(0, sizeof kMgmtList - 1);
    return SYS_ERR_OK;
}

} // namespace

int32_t sal_tacplus_server_get(int32_t slot, sys_tacplus_server_t *record) { return server_get(__func__, slot, record); }
int32_t sal_tacplus_server_set(int32_t slot, sys_tacplus_server_t record) { return server_set(__func__, slot, record); }
int32_t sal_tacplus_server_del(int32_t slot) { return server_del<sys_tacplus_server_t>(__func__, slot); }
int32_t sal_tacplus_dftParam_get(sys_tacplus_server_t *record) { return default_get(__func__, record); }
int32_t sal_tacplus_dftParam_set(sys_tacplus_server_t record) { return default_set(__func__, record); }

int32_t sal_radiusSrv_get(int32_t slot, sys_radius_server_t *record) { return server_get(__func__, slot, record); }
int32_t sal_radiusSrv_set(int32_t slot, sys_radius_server_t record) { return server_set(__func__, slot, record); }
int32_t sal_radiusSrv_del(int32_t slot) { return server_del<sys_radius_server_t>(__func__, slot); }
int32_t sal_radiusSrv_dftParam_get(sys_radius_server_t *record) { return default_get(__func__, record); }
int32_t sal_radiusSrv_dftParam_set(sys_radius_server_t record) { return default_set(__func__, record); }

int32_t sal_acl_mgmt_list_num_get(uint32_t *count)
{
    if (int32_t rc = sim_enter(__func__, count))
        return rc;
    std::vector<StoreEntry> lists;
    if (int32_t rc = list_names(lists))
        return rc;
    *count = uint32_t(lists.size());
    return SYS_ERR_OK;
}

int32_t sal_acl_mgmt_class_get(char *name)
{
    if (int32_t rc = sim_enter(__func__, name))
        return rc;
    std::string active;
    int32_t rc = store_lookup(STORE_CONFIG, kMgmtActive, active);
    if (rc != SYS_ERR_OK && rc != SYS_ERR_ENTRY_NOT_FOUND)
        return rc;
    // With no active list stored, `active` is empty and the caller gets an empty name.
    copy_text(name, kNameLen + 1, active);
    return SYS_ERR_OK;
}

int32_t sal_acl_mgmt_class_set(const char *name)
{
    if (int32_t rc = sim_enter(__func__, name))
        return rc;
    std::string valid, text;
    if (!name_valid(name, valid))
        return SYS_ERR_INPUT;
    StoreWrite w;
    // Only an existing list can become active. The store error, such as SYS_ERR_ENTRY_NOT_FOUND,
    // is returned as is.
    if (int32_t rc = w.get(STORE_CONFIG, list_key(valid), text))
        return rc;
    w.put(STORE_CONFIG, kMgmtActive, valid);
    return w.commit();
}

int32_t sal_acl_mgmt_class_del(void)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    // Deleting the active-list key leaves the list itself in place.
    return store_del(STORE_CONFIG, kMgmtActive);
}

int32_t sal_acl_mgmt_name_get(char *name, uint32_t index)
{
    if (int32_t rc = sim_enter(__func__, name))
        return rc;
    std::vector<StoreEntry> lists;
    if (int32_t rc = list_names(lists))
        return rc;
    if (index >= lists.size())
        return SYS_ERR_OUT_OF_RANGE;
    // `index` counts lists in the order store_list returns them, the same order used by
    // sal_acl_mgmt_list_num_get.
    copy_text(name, kNameLen + 1, lists[index].key);
    return SYS_ERR_OK;
}

int32_t sal_acl_mgmt_list_acenum_get(const char *name, uint32_t *count)
{
    if (int32_t rc = sim_enter(__func__, name, count))
        return rc;
    std::vector<sys_mgmt_ace_t> aces;
    if (int32_t rc = read_list(nullptr, name, aces))
        return rc;
    *count = uint32_t(aces.size());
    return SYS_ERR_OK;
}

int32_t sal_acl_mgmt_list_add(const char *name)
{
    if (int32_t rc = sim_enter(__func__, name))
        return rc;
    std::string valid, text;
    if (!name_valid(name, valid))
        return SYS_ERR_INPUT;
    StoreWrite w;
    // Any lookup result other than SYS_ERR_OK is taken to mean the name is free.
    if (w.get(STORE_CONFIG, list_key(valid), text) == SYS_ERR_OK)
        return SYS_ERR_ENTRY_EXIST;
    std::vector<StoreEntry> lists;
    w.list(STORE_CONFIG, kMgmtList, lists);
    // The cap counts lists as seen through this write, before the new one is added.
    if (lists.size() >= AAA_MGMT_ACL_MAX)
        return SYS_ERR_TABLE_FULL;
    // A new list is stored as empty text, which read_list turns into zero entries.
    w.put(STORE_CONFIG, list_key(valid), "");
    return w.commit();
}

int32_t sal_acl_mgmt_list_del(const char *name)
{
    if (int32_t rc = sim_enter(__func__, name))
        return rc;
    std::string valid, text, active;
    if (!name_valid(name, valid))
        return SYS_ERR_INPUT;
    StoreWrite w;
    if (int32_t rc = w.get(STORE_CONFIG, list_key(valid), text))
        return rc;
    // Deleting the active list is refused with SYS_ERR_INPUT. It can be deleted once
    // sal_acl_mgmt_class_del clears the active setting.
    if (w.get(STORE_CONFIG, kMgmtActive, active) == SYS_ERR_OK && active == valid)
        return SYS_ERR_INPUT; // the active list stays while it is in force
    w.del(STORE_CONFIG, list_key(valid));
    return w.commit();
}

int32_t sal_acl_mgmt_ace_add(const char *name, int32_t type, const sys_mgmt_ace_t *record)
{
    if (int32_t rc = sim_enter(__func__, name, record))
        return rc;
    std::string valid;
    // Priority must be 1 to 65535 and the IPv6 prefix at most 128. The service must lie between
    // the HTTP and ALL constants.
    if (type != kAceType || !name_valid(name, valid) || record->service < AAA_MGMT_SERVICE_HTTP ||
        record->service > AAA_MGMT_SERVICE_ALL || record->priority < 1 || record->priority > kMaxPriority ||
        record->ipv6_prefix > 128)
        return SYS_ERR_INPUT;
    StoreWrite w;
    std::vector<sys_mgmt_ace_t> aces;
    if (int32_t rc = read_list(&w, valid, aces))
        return rc;
    if (aces.size() >= AAA_MGMT_ACE_MAX)
        return SYS_ERR_TABLE_FULL;
    // The insertion point is the first entry whose priority is not below the new one, which keeps
    // the list ascending. For example, with priorities 10 and 30, adding 20 goes between them and
    // adding 30 gives SYS_ERR_ENTRY_EXIST.
    auto at = aces.begin();
    while (at != aces.end() && at->priority < record->priority)
        ++at;
    if (at != aces.end() && at->priority == record->priority)
        return SYS_ERR_ENTRY_EXIST;
    // Only ports the unit has.
    sys_logic_portmask_t ports = {};
    // The mask is turned into text and parsed back, limited to the unit's port count. If any bit
    // is set for a port the unit lacks, the round trip does not reproduce the mask and the entry
    // is rejected.
    if (!sim_ports_parse(sim_ports_text(record->ports), ports, sys_logic_port_num_ret()) ||
        memcmp(&ports, &record->ports, sizeof ports) != 0)
        return SYS_ERR_PORT_ID;
    // The duplicate and port checks come before this insert, so the stored list is only rewritten
    // with a valid entry.
    aces.insert(at, *record);
    w.put(STORE_CONFIG, list_key(valid), list_text(aces));
    return w.commit();
}

int32_t sal_acl_mgmt_ace_get(const char *name, uint32_t index, sys_mgmt_ace_t *record)
{
    if (int32_t rc = sim_enter(__func__, name, record))
        return rc;
    std::vector<sys_mgmt_ace_t> aces;
    if (int32_t rc = read_list(nullptr, name, aces))
        return rc;
    // `index` counts entries in stored order, so index 0 is the entry with the lowest priority
    // number.
    if (index >= aces.size())
        return SYS_ERR_OUT_OF_RANGE;
    *record = aces[index];
    return SYS_ERR_OK;
}

int32_t sal_acl_mgmt_ace_del(const char *name, uint32_t priority)
{
    if (int32_t rc = sim_enter(__func__, name))
        return rc;
    std::string valid;
    if (!name_valid(name, valid))
        return SYS_ERR_INPUT;
    StoreWrite w;
    std::vector<sys_mgmt_ace_t> aces;
    if (int32_t rc = read_list(&w, valid, aces))
        return rc;
    // Entries are matched by priority value, not by index. Priorities are unique, so at most one
    // entry matches.
    for (auto at = aces.begin(); at != aces.end(); ++at) {
        if (at->priority == priority) {
            // The iterator is no longer valid after erase, so the list is written and committed at
            // once rather than the loop continuing.
            aces.erase(at);
            w.put(STORE_CONFIG, list_key(valid), list_text(aces));
            return w.commit();
        }
    }
    return SYS_ERR_ENTRY_NOT_FOUND;
}
