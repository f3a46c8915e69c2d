// Access control lists on the simulated unit (platform/acl.h).
//
// Running configuration (NAME a list's name as it stands, I and K numbers):
//   acl.list.NAME        "TYPE COUNT": the list's type and number of entries
//   acl.lists.T          the number of lists of type T (absent: none)
//   acl.lists.T.K        the name of list K of type T, K from 0 in the order
//                        the lists were made
//   acl.ace.I.NAME       entry I of the list, I from 0 in ascending priority:
//                        "TYPE PRIORITY ACTION HEX", TYPE the list's, HEX
//                        the 88 bytes of the record after its action in
//                        lower-case hexadecimal
//   acl.range.I          L4 port range I: "START END USERS", USERS the number
//                        of entries whose range fields name it
//   acl.bind.P.T         the list of type T bound to logical port P
//
// Entries and lists are kept under their position, so reading one by its
// index is one look-up; an insertion or deletion moves those after it.
#include "platform/acl.h"

#include <string.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/sal.h"
#include "sim/codec.h"
#include "sim/profile.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

// create adds the stored counts of every type from SYS_ACL_TYPE_MAC to SYS_ACL_TYPE_IPV6 and
// refuses a new list once that sum reaches this limit.
constexpr uint32_t kMaxLists = 128;      // of all types together
constexpr uint32_t kMaxAcesPerList = 256;
constexpr uint32_t kRanges = 32;
constexpr uint32_t kMaxPriority = 65535;
// The bytes of sys_ace_t from member u to its end: the part stored as hexadecimal, two digits a
// byte, after the priority and action.
constexpr size_t kBodySize = sizeof(sys_ace_t) - offsetof(sys_ace_t, u);
constexpr char kHex[] = "0123456789abcdef";
constexpr char kBindPrefix[] = "acl.bind.";

std::string list_key(std::string_view name) { return "acl.list." + std::string(name); }
std::string count_key(uint32_t type) { return "acl.lists." + std::to_string(type); }
std::string name_key(uint32_t type, uint32_t k) { return count_key(type) + "." + std::to_string(k); }
std::string ace_key(std::string_view name, uint32_t i) { return "acl.ace." + std::to_string(i) + "." + std::string(name); }
std::string range_key(uint32_t i) { return "acl.range." + std::to_string(i); }
// `kind` is a list type; bind_parse_key accepts 1 to 3 when it reads the key back.
std::string bind_key(uint32_t port, uint32_t kind)
{
    return kBindPrefix + std::to_string(port) + "." + std::to_string(kind);
}

// Takes the types as the contiguous run from SYS_ACL_TYPE_MAC to SYS_ACL_TYPE_IPV6, the same run
// that create loops over.
bool type_valid(uint32_t type) { return type >= SYS_ACL_TYPE_MAC && type <= SYS_ACL_TYPE_IPV6; }

// A name of 1 to 32 characters.
bool name_valid(const char *name)
{
    // strnlen stops at SYS_ACL_NAME_SIZE, so a buffer without a terminator is not read past that
    // size.
    size_t n = strnlen(name, SYS_ACL_NAME_SIZE);
    return n >= 1 && n <= SYS_ACL_NAME_LEN;
}

struct list_info {
    uint32_t type = 0;
    uint32_t count = 0;
};

// An unknown type or a count above kMaxAcesPerList fails the parse, and list_read then reports the
// list as not found.
bool list_parse(std::string_view text, list_info &info)
{
    uint32_t f[2];
    if (!sim::parse_numbers(text, ' ', f, 2) || !type_valid(f[0]) || f[1] > kMaxAcesPerList)
        return false;
    info = {f[0], f[1]};
    return true;
}
std::string list_text(const list_info &info) { return sim::number_text(info.type) + " " + sim::number_text(info.count); }

// The list `name`, read in `w` or (without) from the store:
// SYS_ERR_ACL_NOT_FOUND when there is none.
int32_t list_read(StoreWrite *w, std::string_view name, list_info &info)
{
    std::string text;
    // Within a write, reading through `w` keeps the read and the later writes on the same
    // StoreWrite; without one the store is read directly.
    int32_t rc = w ? w->get(STORE_CONFIG, list_key(name), text) : store_lookup(STORE_CONFIG, list_key(name), text);
    // Absent and unparseable records both give SYS_ERR_ACL_NOT_FOUND; any other store error is
    // passed on unchanged.
    if (rc == SYS_ERR_ENTRY_NOT_FOUND || (rc == SYS_ERR_OK && !list_parse(text, info)))
        return SYS_ERR_ACL_NOT_FOUND;
    return rc;
}
// The same, of the type `type` (SYS_ERR_ACL_TYPE otherwise).
int32_t typed_list_read(StoreWrite *w, std::string_view name, uint32_t type, list_info &info)
{
    if (int32_t rc = list_read(w, name, info))
        return rc;
    return info.type == type ? int32_t(SYS_ERR_OK) : int32_t(SYS_ERR_ACL_TYPE);
}

// The number stored under `key`, or 0 when it is absent, does not parse or exceeds `max`; e.g. "3"
// under acl.lists.2 gives 3.
uint32_t stored_count(StoreWrite &w, const std::string &key, uint32_t max)
{
    std::string text;
    uint32_t n = 0;
    if (w.get(STORE_CONFIG, key, text) == SYS_ERR_OK && sim::parse_number(text, n, 0, max))
        return n;
    return 0;
}

// ---- Entries as stored ---------------------------------------------------------

std::string ace_text(uint32_t type, const sys_ace_t &ace)
{
    // Type, priority and action as decimal numbers separated by blanks, then the body as one run
    // of digits.
    std::string text = sim::number_text(type) + " " + sim::number_text(ace.priority) + " " +
                       sim::number_text(ace.action) + " ";
    const uint8_t *body = ace.u.bytes;
    // High nibble first: the byte 0xa5 becomes "a5".
    for (size_t i = 0; i < kBodySize; ++i) {
        text += kHex[body[i] >> 4];
        text += kHex[body[i] & 15];
    }
    return text;
}

// The value of each hexadecimal digit; -1 for another character. A table:
// an entry's 176 digits are decoded at every read.
struct hex_table {
    int8_t value[256];
    constexpr hex_table() : value()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = c >= '0' && c <= '9'   ? int8_t(c - '0')
                       : c >= 'a' && c <= 'f' ? int8_t(c - 'a' + 10)
                       : c >= 'A' && c <= 'F' ? int8_t(c - 'A' + 10)
                                              : int8_t(-1);
    }
};
constexpr hex_table kHexValue;

// The cast to uint8_t keeps a negative char inside the table's 0 to 255 range.
int hex_digit(char c) { return kHexValue.value[uint8_t(c)]; }

// A stored entry and the type of its list.
bool ace_parse(std::string_view text, uint32_t &type, sys_ace_t &ace)
{
    // The fields are parsed into locals and copied out only on success, so a failed parse leaves
    // `type` and `ace` as the caller had them. The stored type is not checked against type_valid
    // here.
    std::string_view f[4];
    sys_ace_t read = {};
    uint32_t t;
    if (!sim::split_fields(text, ' ', f, 4) || !sim::parse_number(f[0], t) ||
        !sim::parse_number(f[1], read.priority) || !sim::parse_number(f[2], read.action) ||
        f[3].size() != 2 * kBodySize)
        return false;
    // The fourth field must be exactly 2 * kBodySize digits; any character that is not a digit
    // rejects the whole entry.
    for (size_t i = 0; i < kBodySize; ++i) {
        const int hi = hex_digit(f[3][2 * i]), lo = hex_digit(f[3][2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // For the digits "a5", hi 10 and lo 5 give 10 << 4 | 5 = 165.
        read.u.bytes[i] = uint8_t(hi << 4 | lo);
    }
    type = t;
    ace = read;
    return true;
}

// Entry `i` of a list, read in `w`; an entry that does not read back is
// priority 0 (it sorts first and matches no request).
sys_ace_t ace_read(StoreWrite &w, std::string_view name, uint32_t i)
{
    std::string text;
    sys_ace_t ace = {};
    uint32_t type;
    // The type read back is not compared with the list's; only the entry's fields are returned.
    if (w.get(STORE_CONFIG, ace_key(name, i), text) != SYS_ERR_OK || !ace_parse(text, type, ace))
        ace = {};
    return ace;
}

// ---- Ranges --------------------------------------------------------------------

struct range_info {
    // users counts entries whose range fields name this range; a range with 0 users may be
    // overwritten by sal_acl_l4port_range_set.
    uint32_t start = 0, end = 0, users = 0;
};

bool range_read(StoreWrite *w, uint32_t i, range_info &r)
{
    std::string text;
    int32_t rc = w ? w->get(STORE_CONFIG, range_key(i), text) : store_lookup(STORE_CONFIG, range_key(i), text);
    uint32_t f[3];
    // A missing key, a start above the end or an end above 0xffff all read as no range. users has
    // no upper bound.
    if (rc != SYS_ERR_OK || !sim::parse_numbers(text, ' ', f, 3) || f[0] > f[1] || f[1] > 0xffff)
        return false;
    r = {f[0], f[1], f[2]};
    return true;
}
void range_write(StoreWrite &w, uint32_t i, const range_info &r)
{
    w.put(STORE_CONFIG, range_key(i),
          sim::number_text(r.start) + " " + sim::number_text(r.end) + " " + sim::number_text(r.users));
}

// The ranges an entry uses (at most two, maybe the same).
std::vector<uint32_t> ranges_of(const sys_ace_t &ace, uint32_t type)
{
    // MAC entries never name a range. When srange and drange are the same index it appears twice,
    // so ranges_use counts that range twice.
    std::vector<uint32_t> out;
    if (type == SYS_ACL_TYPE_MAC)
        return out;
    if (ace.u.ip.srange_used)
        out.push_back(ace.u.ip.srange);
    if (ace.u.ip.drange_used)
        out.push_back(ace.u.ip.drange);
    return out;
}

// Counts the users of the ranges of `ace` up (add) or down.
void ranges_use(StoreWrite &w, const sys_ace_t &ace, uint32_t type, bool add)
{
    for (uint32_t i : ranges_of(ace, type)) {
        range_info r;
        // A range that no longer reads is skipped, not recreated; on the way down users stops at
        // 0.
        if (!range_read(&w, i, r))
            continue;
        if (add)
            r.users++;
        else if (r.users > 0)
            r.users--;
        range_write(w, i, r);
    }
}

// ---- The record's layout --------------------------------------------------------

bool all_zero(const uint8_t *p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}
bool flags_valid(const uint8_t *first, const uint8_t *last)
{
    // Every byte from `first` to `last` inclusive must be 0 or 1, so the fields between the two
    // addresses are all treated as flags.
    for (const uint8_t *p = first; p <= last; ++p)
        if (*p > 1)
            return false;
    return true;
}

// True when `ace` is an entry of a list of `type`: its layout, its values
// and the ranges it names (read in `w`).
bool ace_valid(StoreWrite &w, const sys_ace_t &ace, uint32_t type)
{
    // Priority must be 1 to kMaxPriority, which keeps 0 free for entries that do not read back.
    if (ace.priority < 1 || ace.priority > kMaxPriority ||
        (ace.action != SYS_ACL_ACTION_PERMIT && ace.action != SYS_ACL_ACTION_DENY &&
         ace.action != SYS_ACL_ACTION_SHUTDOWN))
        return false;
    if (type == SYS_ACL_TYPE_MAC) {
        const sys_ace_mac_t &m = ace.u.mac;
        // The MAC view ends at dot1p_used; every body byte after it must be zero.
        const size_t used = offsetof(sys_ace_mac_t, dot1p_used) + 1;
        return all_zero(ace.u.bytes + used, kBodySize - used) && flags_valid(&m.smac_used, &m.dot1p_used) &&
               (!m.vid_used || (m.vid >= SYS_VLAN_MIN && m.vid <= SYS_VLAN_MAX)) &&
               (!m.dot1p_used || (m.dot1p <= 7 && m.dot1p_mask <= 7));
    }
    const sys_ace_ip_t &ip = ace.u.ip;
    const size_t used = offsetof(sys_ace_ip_t, icmp_code_used) + 1;
    const bool v4 = type == SYS_ACL_TYPE_IPV4;
    // is_ipv4 must match the list's type, the bytes after icmp_code_used and the reserved fields
    // must be zero, and every flag from sip_used to icmp_code_used must be 0 or 1.
    if (ip.is_ipv4 != (v4 ? 1 : 0) || !all_zero(ace.u.bytes + used, kBodySize - used) ||
        !all_zero(ip.reserved0, sizeof ip.reserved0) || ip.reserved1 ||
        !flags_valid(&ip.sip_used, &ip.icmp_code_used))
        return false;
    // An IPv4 entry must leave the 2 * sizeof sip6 bytes from sip6 and both prefixes zero. An IPv6
    // entry must leave the IPv4 addresses and masks zero, with prefixes of at most 128.
    if (v4 ? !all_zero(ip.sip6, 2 * sizeof ip.sip6) || ip.sip6_prefix || ip.dip6_prefix
           : ip.sip || ip.dip || ip.smask || ip.dmask || ip.sip6_prefix > 128 || ip.dip6_prefix > 128)
        return false;
    // One side may name a single port or a range, not both. TCP flags must lie within the low six
    // bits and inside their mask: with mask 0x12, flags 0x02 pass and 0x01 fail.
    if ((ip.sport_used && ip.srange_used) || (ip.dport_used && ip.drange_used) || ip.dscp > 63 || ip.ipp > 7 ||
        (ip.tcp_flags_mask & ~0x3fu) || (ip.tcp_flags & ~ip.tcp_flags_mask))
        return false;
    // Every range the entry names must already exist (sal_acl_l4port_range_set) before the entry
    // is accepted.
    range_info r;
    for (uint32_t i : ranges_of(ace, type))
        if (!range_read(&w, i, r))
            return false;
    return true;
}

// The position of the entry of `priority` in a list of `count` entries (in
// ascending priority), or where it would go: binary search, so that an
// insertion reads a few entries only.
uint32_t ace_position(StoreWrite &w, std::string_view name, uint32_t count, uint32_t priority, bool &found)
{
    // A lower-bound search over the sorted priorities 10, 20, 30 for 20: mid 1 reads 20, so hi =
    // 1; mid 0 reads 10, so lo = 1; found. For 25 it ends at 2, not found, and 2 is the insert
    // position.
    uint32_t lo = 0, hi = count;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (ace_read(w, name, mid).priority < priority)
            lo = mid + 1;
        else
            hi = mid;
    }
    found = lo < count && ace_read(w, name, lo).priority == priority;
    return lo;
}

// Moves the entry text at `from` to `to` (both within the list).
void ace_move(StoreWrite &w, std::string_view name, uint32_t from, uint32_t to)
{
    // When the source is missing the destination is deleted, so no stale copy stays behind.
    std::string text;
    if (w.get(STORE_CONFIG, ace_key(name, from), text) == SYS_ERR_OK)
        w.put(STORE_CONFIG, ace_key(name, to), text);
    else
        w.del(STORE_CONFIG, ace_key(name, to));
}

// The names in the field of `kind` of a record.
const char *bound_name(const sys_acl_binding_t &r, uint32_t kind)
{
    // Any kind other than MAC or IPv4 selects ipv6_acl; callers limit the kind before calling,
    // with type_valid or bind_parse_key.
    return kind == SYS_ACL_TYPE_MAC ? r.mac_acl : kind == SYS_ACL_TYPE_IPV4 ? r.ipv4_acl : r.ipv6_acl;
}
char *bound_name(sys_acl_binding_t &r, uint32_t kind)
{
    // The non-const overload reuses the const one; the const_cast only removes a const that this
    // overload itself added.
    return const_cast<char *>(bound_name(static_cast<const sys_acl_binding_t &>(r), kind));
}

// "P.T" of a binding key.
bool bind_parse_key(std::string_view key, uint32_t &port, uint32_t &kind)
{
    std::string_view f[2];
    // Assumes `key` starts with kBindPrefix, as store_list returns it. Keeping port below
    // sim::kLogicalPorts is what lets it index the records array.
    return sim::split_fields(key.substr(strlen(kBindPrefix)), '.', f, 2) &&
           sim::parse_number(f[0], port, 0, sim::kLogicalPorts - 1) && sim::parse_number(f[1], kind, 1, 3);
}

} // namespace

// ---- Lists ------------------------------------------------------------------------

int32_t sal_acl_entry_countByType_get(uint32_t type, uint32_t *count)
{
    // *count is cleared first, so an invalid type still returns 0.
    if (int32_t rc = sim_enter(__func__, count))
        return rc;
    *count = 0;
    if (!type_valid(type))
        return SYS_ERR_INPUT;
    return sim::stored_number(STORE_CONFIG, count_key(type), 0u, *count, 0, kMaxLists);
}

int32_t sal_acl_entry_nameByIdx_get(char *name, uint32_t type, uint32_t index)
{
    if (int32_t rc = sim_enter(__func__, name))
        return rc;
    // Cleared first, so a failure returns an empty name, and bytes that strncpy does not write
    // stay zero.
    memset(name, 0, SYS_ACL_NAME_SIZE);
    if (!type_valid(type))
        return SYS_ERR_INPUT;
    std::string text;
    // The index is not range-checked; an index with no stored name returns the look-up's error.
    if (int32_t rc = store_lookup(STORE_CONFIG, name_key(type, index), text))
        return rc;
    strncpy(name, text.c_str(), SYS_ACL_NAME_LEN);
    return SYS_ERR_OK;
}

int32_t sal_acl_entry_typeByName_get(const char *name, uint32_t *type)
{
    if (int32_t rc = sim_enter(__func__, name, type))
        return rc;
    list_info info;
    if (int32_t rc = list_read(nullptr, std::string_view(name, strnlen(name, SYS_ACL_NAME_SIZE)), info))
        return rc;
    *type = info.type;
    return SYS_ERR_OK;
}

int32_t sal_acl_entry_create(const char *name, uint32_t type)
{
    if (int32_t rc = sim_enter(__func__, name))
        return rc;
    if (!type_valid(type) || !name_valid(name))
        return SYS_ERR_INPUT;
    StoreWrite w;
    list_info info;
    // List keys carry no type, so a name already used by a list of any type gives
    // SYS_ERR_ACL_EXIST.
    int32_t rc = list_read(&w, name, info);
    if (rc == SYS_ERR_OK)
        return SYS_ERR_ACL_EXIST;
    if (rc != SYS_ERR_ACL_NOT_FOUND)
        return rc;
    uint32_t total = 0;
    for (uint32_t t = SYS_ACL_TYPE_MAC; t <= SYS_ACL_TYPE_IPV6; ++t)
        total += stored_count(w, count_key(t), kMaxLists);
    if (total >= kMaxLists)
        return SYS_ERR_TABLE_FULL;
    // The new name goes to position k, the current count, which keeps the names of a type in
    // creation order.
    const uint32_t k = stored_count(w, count_key(type), kMaxLists);
    w.put(STORE_CONFIG, list_key(name), list_text({type, 0}));
    w.put(STORE_CONFIG, name_key(type, k), name);
    w.put(STORE_CONFIG, count_key(type), sim::number_text(k + 1));
    return w.commit();
}

int32_t sal_acl_entry_del(const char *name, uint32_t type)
{
    if (int32_t rc = sim_enter(__func__, name))
        return rc;
    StoreWrite w;
    list_info info;
    if (int32_t rc = typed_list_read(&w, name, type, info))
        return rc;
    std::vector<StoreEntry> binds;
    // Deletion is refused while any binding, of any port and kind, holds this name.
    if (int32_t rc = w.list(STORE_CONFIG, kBindPrefix, binds))
        return rc;
    for (const StoreEntry &b : binds)
        if (b.value == name)
            return SYS_ERR_ACL_BOUND;
    // Each entry gives back its uses of ranges before it is deleted, so those ranges can be
    // reused.
    for (uint32_t i = 0; i < info.count; ++i) {
        ranges_use(w, ace_read(w, name, i), type, false);
        w.del(STORE_CONFIG, ace_key(name, i));
    }
    // The lists after it move up one place.
    const uint32_t count = stored_count(w, count_key(type), kMaxLists);
    uint32_t k = 0;
    std::string text;
    // Finds the list's position among its type's names; for A, B, C and deleting B, k = 1, slot 1
    // becomes C, slot 2 is deleted and the count becomes 2.
    while (k < count && !(w.get(STORE_CONFIG, name_key(type, k), text) == SYS_ERR_OK && text == name))
        ++k;
    for (; k + 1 < count; ++k) {
        w.get(STORE_CONFIG, name_key(type, k + 1), text);
        w.put(STORE_CONFIG, name_key(type, k), text);
    }
    if (count > 0) {
        w.del(STORE_CONFIG, name_key(type, count - 1));
        w.put(STORE_CONFIG, count_key(type), sim::number_text(count - 1));
    }
    w.del(STORE_CONFIG, list_key(name));
    return w.commit();
}

// ---- Entries ----------------------------------------------------------------------

int32_t sal_ace_entry_count_get(const char *name, uint32_t type, uint32_t *count)
{
    if (int32_t rc = sim_enter(__func__, name, count))
        return rc;
    *count = 0;
    list_info info;
    if (int32_t rc = typed_list_read(nullptr, std::string_view(name, strnlen(name, SYS_ACL_NAME_SIZE)), type, info))
        return rc;
    *count = info.count;
    return SYS_ERR_OK;
}

int32_t sal_ace_entry_byIdx_get(const char *name, sys_ace_t *ace, uint32_t type, uint32_t index)
{
    if (int32_t rc = sim_enter(__func__, name, ace))
        return rc;
    memset(ace, 0, sizeof *ace);
    const std::string_view list(name, strnlen(name, SYS_ACL_NAME_SIZE));
    // One look-up: the entry carries its list's type. Only a missing entry
    // reads the list, to tell why.
    std::string text;
    // A stored entry can hold any list's type, so the type is compared after parsing rather than
    // read from the list.
    int32_t rc = store_lookup(STORE_CONFIG, ace_key(list, index), text);
    if (rc == SYS_ERR_ENTRY_NOT_FOUND) {
        list_info info;
        // A missing entry reports the list's own error (not found, wrong type) when there is one;
        // otherwise SYS_ERR_ENTRY_NOT_FOUND.
        rc = typed_list_read(nullptr, list, type, info);
        return rc ? rc : int32_t(SYS_ERR_ENTRY_NOT_FOUND);
    }
    if (rc)
        return rc;
    uint32_t stored_type;
    // An entry that does not parse is a damaged store, SYS_ERR_STORE, and the caller gets a zeroed
    // record.
    if (!ace_parse(text, stored_type, *ace)) {
        memset(ace, 0, sizeof *ace);
        return SYS_ERR_STORE;
    }
    if (stored_type != type) {
        memset(ace, 0, sizeof *ace);
        return SYS_ERR_ACL_TYPE;
    }
    return SYS_ERR_OK;
}

namespace {

// Adds (or with `replace`, replaces) an entry.
int32_t ace_store(const char *name, const sys_ace_t &ace, bool replace)
{
    const std::string_view list(name, strnlen(name, SYS_ACL_NAME_SIZE));
    StoreWrite w;
    list_info info;
    // The list's stored type, not one given by the caller, is what the entry is checked against
    // and stored with.
    if (int32_t rc = list_read(&w, list, info))
        return rc;
    if (!ace_valid(w, ace, info.type))
        return SYS_ERR_INPUT;
    bool found;
    const uint32_t at = ace_position(w, list, info.count, ace.priority, found);
    if (replace) {
        if (!found)
            return SYS_ERR_ENTRY_NOT_FOUND;
        // The replaced entry's ranges are counted down before the new entry's are counted up, so
        // reusing the same range leaves its count unchanged.
        ranges_use(w, ace_read(w, list, at), info.type, false);
    } else {
        if (found)
            return SYS_ERR_ENTRY_EXIST;
        if (info.count >= kMaxAcesPerList)
            return SYS_ERR_TABLE_FULL;
        // Shifts from the end down, so no entry is overwritten before it is copied: count 3, at 1
        // moves 2 to 3, then 1 to 2, and the new entry goes to 1.
        for (uint32_t i = info.count; i > at; --i)
            ace_move(w, list, i - 1, i);
        info.count++;
        w.put(STORE_CONFIG, list_key(list), list_text(info));
    }
    ranges_use(w, ace, info.type, true);
    w.put(STORE_CONFIG, ace_key(list, at), ace_text(info.type, ace));
    // Each early return leaves this function before commit, so no change of that call is written.
    return w.commit();
}

} // namespace

int32_t sal_ace_entry_create(const char *name, const sys_ace_t *ace)
{
    if (int32_t rc = sim_enter(__func__, name, ace))
        return rc;
    return ace_store(name, *ace, false);
}

int32_t sal_ace_entry_modify(const char *name, const sys_ace_t *ace)
{
    if (int32_t rc = sim_enter(__func__, name, ace))
        return rc;
    return ace_store(name, *ace, true);
}

int32_t sal_ace_entry_del(const char *name, uint32_t priority)
{
    if (int32_t rc = sim_enter(__func__, name))
        return rc;
    const std::string_view list(name, strnlen(name, SYS_ACL_NAME_SIZE));
    StoreWrite w;
    list_info info;
    if (int32_t rc = list_read(&w, list, info))
        return rc;
    bool found;
    const uint32_t at = ace_position(w, list, info.count, priority, found);
    if (!found)
        return SYS_ERR_ENTRY_NOT_FOUND;
    ranges_use(w, ace_read(w, list, at), info.type, false);
    // Shifts later entries down one place: count 3, at 0 moves 1 to 0 and 2 to 1, then the last
    // slot, 2, is deleted.
    for (uint32_t i = at; i + 1 < info.count; ++i)
        ace_move(w, list, i + 1, i);
    w.del(STORE_CONFIG, ace_key(list, info.count - 1));
    info.count--;
    w.put(STORE_CONFIG, list_key(list), list_text(info));
    return w.commit();
}

// ---- L4 port ranges ---------------------------------------------------------------

int32_t sal_acl_l4port_range_set(const sys_acl_l4port_range_t *range, uint8_t *index)
{
    if (int32_t rc = sim_enter(__func__, range, index))
        return rc;
    if (range->start > range->end)
        return SYS_ERR_INPUT;
    StoreWrite w;
    // kRanges stands for no free slot found yet.
    uint32_t free_at = kRanges;
    for (uint32_t i = 0; i < kRanges; ++i) {
        range_info r;
        if (!range_read(&w, i, r)) {
            // The first slot that does not read is kept as the free slot, even when a later one is
            // also free.
            free_at = free_at < kRanges ? free_at : i;
            continue;
        }
        // An identical range returns its index without any write; its users are counted only when
        // an entry names it.
        if (r.start == range->start && r.end == range->end) {
            *index = uint8_t(i);
            return SYS_ERR_OK;
        }
        // A range with no users may be overwritten, but only if no earlier slot was already
        // chosen: slot 0 at 0 users and slot 1 missing gives 0.
        if (r.users == 0 && free_at == kRanges)
            free_at = i;
    }
    if (free_at == kRanges)
        return SYS_ERR_TABLE_FULL;
    range_write(w, free_at, {range->start, range->end, 0});
    if (int32_t rc = w.commit())
        return rc;
    *index = uint8_t(free_at);
    return SYS_ERR_OK;
}

int32_t sal_acl_l4port_range_get(sys_acl_l4port_range_t *range, uint8_t index)
{
    if (int32_t rc = sim_enter(__func__, range))
        return rc;
    memset(range, 0, sizeof *range);
    range_info r;
    if (index >= kRanges || !range_read(nullptr, index, r))
        return SYS_ERR_ENTRY_NOT_FOUND;
    // range_read has already held both values to 0xffff, so these casts keep them whole.
    range->start = uint16_t(r.start);
    range->end = uint16_t(r.end);
    return SYS_ERR_OK;
}

// ---- Bindings -------------------------------------------------------------------------

int32_t sal_acl_entry_portBinding_get(sys_acl_binding_t *records)
{
    if (int32_t rc = sim_enter(__func__, records))
        return rc;
    // All records are cleared first, so ports and kinds without a binding come back with empty
    // names.
    memset(records, 0, sizeof *records * SYS_ACL_BINDING_RECORDS);
    std::vector<StoreEntry> binds;
    if (int32_t rc = store_list(STORE_CONFIG, kBindPrefix, binds))
        return rc;
    for (const StoreEntry &b : binds) {
        uint32_t port, kind;
        // Keys that do not parse, or that name a port out of range, are skipped.
        if (bind_parse_key(b.key, port, kind))
            strncpy(bound_name(records[port], kind), b.value.c_str(), SYS_ACL_NAME_LEN);
    }
    return SYS_ERR_OK;
}

int32_t sal_acl_entry_bind(const sys_acl_binding_t *record, const sys_logic_portmask_t *mask)
{
    if (int32_t rc = sim_enter(__func__, record, mask))
        return rc;
    if (!type_valid(record->kind))
        return SYS_ERR_INPUT;
    // The name is taken from the record's field for its own kind, bounded by SYS_ACL_NAME_SIZE.
    const char *field = bound_name(*record, record->kind);
    const std::string name(field, strnlen(field, SYS_ACL_NAME_SIZE));
    StoreWrite w;
    list_info info;
    if (int32_t rc = typed_list_read(&w, name, record->kind, info))
        return rc;
    // A bit at or above sim::kLogicalPorts rejects the whole call before any port is written.
    for (uint32_t p = sim::kLogicalPorts; p < SYS_PORTMASK_WORDS * 32; ++p)
        if ((mask->bits[p / 32] >> (p % 32)) & 1u)
            return SYS_ERR_PORT_ID;
    for (uint32_t p = 0; p < sim::kLogicalPorts; ++p)
        if ((mask->bits[p / 32] >> (p % 32)) & 1u)
            w.put(STORE_CONFIG, bind_key(p, record->kind), name);
    return w.commit();
}

int32_t sal_acl_entry_unbind(uint32_t kind, const sys_logic_portmask_t *mask)
{
    if (int32_t rc = sim_enter(__func__, mask))
        return rc;
    if (!type_valid(kind))
        return SYS_ERR_INPUT;
    StoreWrite w;
    // Deleting a binding that does not exist is part of the same write; no list name is checked.
    for (uint32_t p = 0; p < sim::kLogicalPorts; ++p)
        if ((mask->bits[p / 32] >> (p % 32)) & 1u)
            w.del(STORE_CONFIG, bind_key(p, kind));
    return w.commit();
}
