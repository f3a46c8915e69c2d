// The SNMP agent of the simulated unit (platform/snmp.h).
//
// Running configuration:
//   snmp.view.S, snmp.access.S, snmp.com2sec.S, snmp.group.S, snmp.user.S,
//   snmp.engine.S, snmp.target.S
//                  the record of slot S of each table, its bytes in hex up to
//                  the last non-zero one
//   snmp.engineid  the local engine ID (absent: the default from the MAC)
//   snmp.trap.T    trap T on ("1") or off (absent: on)
// State:
//   sim.snmp.restarts  how many times the agent was restarted
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <string_view>

#include "platform/guards.h"
#include "platform/snmp.h"
#include "platform/types.h"
#include "sim/codec.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

// The key counts restarts in the STATE store, not in CONFIG, so it sits apart from the running
// configuration that the tables write.
constexpr char kRestarts[] = "sim.snmp.restarts";
constexpr char kEngineId[] = "snmp.engineid";
// Prefix of the per-trap keys. A trap's key is this prefix followed by the trap's number text.
constexpr char kTrap[] = "snmp.trap.";
// The longest engine ID text, counted in hex characters. Every buffer that takes an engine ID
// therefore needs kEngineIdMax + 1 bytes so the terminating NUL fits.
constexpr size_t kEngineIdMax = 64;

// ---- Records stored as hex -----------------------------------------------------

// The record's bytes in hex, up to its last non-zero byte (most of a record
// is the unused room of its texts).
template <typename R>
std::string record_hex(const R &r)
{
    // Lowercase only, because hex_digit accepts only these characters. A record written here
    // therefore always parses back.
    static constexpr char digits[] = "0123456789abcdef";
    const auto *p = reinterpret_cast<const unsigned char *>(&r);
    // Trailing zero bytes are dropped. For example, a record whose bytes are 12 ab 00 00 is
    // written as "12ab", and an all-zero record is written with no characters at all.
    size_t n = sizeof r;
    while (n > 0 && p[n - 1] == 0)
        n--;
    std::string out(n * 2, '0');
    for (size_t i = 0; i < n; i++) {
        out[2 * i] = digits[p[i] >> 4];
        out[2 * i + 1] = digits[p[i] & 15];
    }
    return out;
}

// Accepts only the digits record_hex writes: 0-9 and a-f. Any other character, uppercase included,
// gives -1, and record_parse then rejects the whole text.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The bytes record_hex wrote; the rest of the record is zero.
template <typename R>
bool record_parse(std::string_view text, R &r)
{
    // An odd length cannot hold whole bytes, and a text longer than twice the record's size cannot
    // fit in it. Both are rejected before anything is written to r.
    if (text.size() > sizeof r * 2 || text.size() % 2)
        return false;
    // The record is zeroed first, so the bytes that record_hex dropped as trailing zeros come back
    // as zeros. Parsing "12ab" gives 12 ab followed by zeros.
    r = R{};
    auto *p = reinterpret_cast<unsigned char *>(&r);
    for (size_t i = 0; i < text.size() / 2; i++) {
        int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // Joins the two nibbles into one byte. For example, "a5" gives 10 << 4 | 5, which is 0xa5.
        p[i] = uint8_t(hi << 4 | lo);
    }
    return true;
}

// A name field: not empty and ended inside its buffer.
bool name_ok(const char *name, size_t size)
{
    // strnlen stops at size, so a field with no NUL inside its buffer gives n equal to size. With
    // size 8, "abc" gives n = 3 and passes, while eight non-NUL bytes give n = 8 and fail.
    size_t n = strnlen(name, size);
    return n > 0 && n < size;
}

bool same(const char *a, size_t size, const char *b)
{
    // The stored field must end inside its buffer before strcmp runs, so the comparison never
    // reads past it. b must be a NUL-terminated text.
    return strnlen(a, size) < size && strcmp(a, b) == 0;
}

// One table of the agent: its key prefix, size and name field.
template <typename R>
struct Table {
    const char *prefix;
    uint32_t slots;
    // Returns the field whose first byte marks a slot as in use. A zeroed record has an empty
    // name, so it reads as free.
    const char *(*name)(const R &);

    // The store key of a slot: the table's prefix followed by the slot's number text, as in
    // snmp.view.S.
    std::string key(uint32_t slot) const { return std::string(prefix) + sim::number_text(slot); }

    // The slot's record (cleared when not in use or unreadable).
    R read(uint32_t slot) const
    {
        R r{};
        std::string text;
        // A missing key and a text that does not parse both give the zeroed record. A slot holding
        // an unreadable record therefore counts as free, and add may overwrite it.
        if (!store_get(STORE_CONFIG, key(slot), text) || !record_parse(text, r))
            r = R{};
        return r;
    }
    bool used(const R &r) const { return name(r)[0] != '\0'; }

    // An in-range free slot still returns SYS_ERR_OK, with *out zeroed. Callers tell a free slot
    // apart by its empty name field.
    int32_t get(uint32_t slot, R *out) const
    {
        if (slot >= slots)
            return SYS_ERR_OUT_OF_RANGE;
        *out = read(slot);
        return SYS_ERR_OK;
    }
    // The first slot whose record matches, or `slots`.
    template <typename Match>
    uint32_t find(Match match) const
    {
        // Reads every slot from the store on each call, so the cost grows with the table's size.
        // Free slots are skipped before match runs, so match only ever sees used records.
        for (uint32_t s = 0; s < slots; s++) {
            R r = read(s);
            if (used(r) && match(r))
                return s;
        }
        // slots itself is the "not found" value. Callers compare the result with the table's slots
        // member; the lookup functions also hand this value out as the slot number.
        return slots;
    }
    uint32_t find_free() const
    {
        for (uint32_t s = 0; s < slots; s++)
            if (!used(read(s)))
                return s;
        return slots;
    }
    // Writes the record as given, with no range check or check that the slot is in use. Only add
    // and set call it, and they make those checks first.
    int32_t put(uint32_t slot, const R &r) const { return store_put(STORE_CONFIG, key(slot), record_hex(r)); }
    int32_t add(const R &r) const
    {
        // The free slot is picked by one read, and the record is then written by a separate store
        // write.
        uint32_t s = find_free();
        if (s == slots)
            return SYS_ERR_TABLE_FULL;
        return put(s, r);
    }
    int32_t set(uint32_t slot, const R &r) const
    {
        if (slot >= slots)
            return SYS_ERR_OUT_OF_RANGE;
        // set only replaces a slot that is in use, so it can never take a free slot. New records
        // come in only through add.
        if (!used(read(slot)))
            return SYS_ERR_ENTRY_NOT_FOUND;
        return put(slot, r);
    }
    int32_t del(uint32_t slot) const
    {
        if (slot >= slots)
            return SYS_ERR_OUT_OF_RANGE;
        if (!used(read(slot)))
            return SYS_ERR_ENTRY_NOT_FOUND;
        // Deleting the key makes the slot read back as zeroed, and therefore free for the next
        // add.
        return store_del(STORE_CONFIG, key(slot));
    }
};

// Each table's name lambda picks the field that marks a slot as used. For views and targets this
// is name; for communities, comName; for groups, secName; for users, userName; for engines,
// server; for access entries, groupName.
const Table<sal_snmp_view_t> kViews{"snmp.view.", SNMP_VIEW_NUM, [](const sal_snmp_view_t &r) { return r.name; }};
const Table<sal_snmp_access_t> kAccess{"snmp.access.", SNMP_ACCESS_NUM,
                                       [](const sal_snmp_access_t &r) { return r.groupName; }};
const Table<sal_snmp_com2sec_t> kCommunities{"snmp.com2sec.", SNMP_COMMUNITY_NUM,
                                             [](const sal_snmp_com2sec_t &r) { return r.comName; }};
const Table<sal_snmp_group_t> kGroups{"snmp.group.", SNMP_GROUP_NUM,
                                      [](const sal_snmp_group_t &r) { return r.secName; }};
const Table<sal_snmp_user_t> kUsers{"snmp.user.", SNMP_USER_NUM, [](const sal_snmp_user_t &r) { return r.userName; }};
const Table<sal_snmp_remoteEngine_t> kEngines{"snmp.engine.", SNMP_ENGINE_NUM,
                                              [](const sal_snmp_remoteEngine_t &r) { return r.server; }};
const Table<sal_snmp_target_t> kTargets{"snmp.target.", SNMP_TARGET_NUM,
                                        [](const sal_snmp_target_t &r) { return r.name; }};

bool access_ok(const sal_snmp_access_t &a)
{
    // The group name is required. The view names may be empty, but each must end inside its
    // buffer.
    return name_ok(a.groupName, sizeof a.groupName) && a.secModel <= SNMP_MODEL_V3 && a.secLevel <= SNMP_LEVEL_MAX &&
           strnlen(a.readView, sizeof a.readView) < sizeof a.readView &&
           strnlen(a.writeView, sizeof a.writeView) < sizeof a.writeView &&
           strnlen(a.notifyView, sizeof a.notifyView) < sizeof a.notifyView;
}

uint32_t access_find(const char *group, uint32_t model, uint32_t level)
{
    // An access entry is identified by its group, security model and level together. One group can
    // therefore have one entry for each model and level pair.
    return kAccess.find([&](const sal_snmp_access_t &a) {
        return same(a.groupName, sizeof a.groupName, group) && a.secModel == model && a.secLevel == level;
    });
}

bool hex_text_ok(const char *id, size_t max)
{
    // Scanning max + 1 characters is enough to see that a text is too long without reading
    // further. With max 64, a 65-character text gives n = 65 and is rejected.
    size_t n = strnlen(id, max + 1);
    if (n == 0 || n > max)
        return false;
    for (size_t i = 0; i < n; i++)
        if (!isxdigit((unsigned char)id[i]))
            return false;
    return true;
}

} // namespace

// ---- Texts -------------------------------------------------------------------------

int32_t sal_util_str2oid(const char *text, uint32_t *oid, uint32_t *len)
{
    if (int32_t rc = sim_check(__func__, text, oid, len))
        return rc;
    uint32_t n = 0;
    const char *p = text;
    // A single leading dot is allowed, so ".1.3" and "1.3" give the same OID.
    if (*p == '.')
        p++;
    if (*p == '\0')
        return SYS_ERR_INPUT;
    while (*p) {
        // The component count is checked before each new component, so more than SNMP_OID_MAX
        // components is an input error. An empty component, as in "1..2", fails here on its second
        // dot.
        if (n == SNMP_OID_MAX || *p < '0' || *p > '9')
            return SYS_ERR_INPUT;
        uint64_t v = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + uint64_t(*p++ - '0');
            // Accumulating in 64 bits lets a component above UINT32_MAX be caught before it wraps.
            if (v > UINT32_MAX)
                return SYS_ERR_INPUT;
        }
        oid[n++] = uint32_t(v);
        // A dot must be followed by more text. "1.3.6" gives {1, 3, 6} with len 3, while "1.3."
        // fails because its last dot ends the text. On any failure *len is left unchanged, but oid
        // may already be partly written.
        if (*p == '.' && p[1] != '\0')
            p++;
        else if (*p != '\0')
            return SYS_ERR_INPUT;
    }
    *len = n;
    return SYS_ERR_OK;
}

int32_t sal_util_oid2str(const uint32_t *oid, uint32_t len, char *text, uint32_t size)
{
    if (int32_t rc = sim_check(__func__, oid, text))
        return rc;
    if (len > SNMP_OID_MAX || size == 0)
        return SYS_ERR_INPUT;
    size_t at = 0;
    text[0] = '\0';
    for (uint32_t i = 0; i < len; i++) {
        // Only the first component is written without a leading dot. snprintf is limited to the
        // room left, so text never overruns size.
        int n = snprintf(text + at, size - at, i ? ".%u" : "%u", oid[i]);
        // A result of size - at or more means the text was cut off. For example, {1, 3, 6} needs 6
        // bytes: with size 6 it gives "1.3.6", and with size 5 the last ".6" does not fit, so text
        // is emptied and an error is returned.
        if (n < 0 || size_t(n) >= size - at) {
            text[0] = '\0';
            return SYS_ERR_INPUT;
        }
        at += size_t(n);
    }
    return SYS_ERR_OK;
}

int32_t sal_util_check_hex(const char *text)
{
    if (int32_t rc = sim_check(__func__, text))
        return rc;
    // An empty text is rejected. Otherwise any length, odd included, passes as long as every
    // character is a hex digit of either case.
    if (*text == '\0')
        return SYS_ERR_HEX_STR;
    for (const char *p = text; *p; p++)
        if (!isxdigit((unsigned char)*p))
            return SYS_ERR_HEX_STR;
    return SYS_ERR_OK;
}

// ---- Views ---------------------------------------------------------------------------

int32_t sal_snmp_view_get(uint32_t slot, sal_snmp_view_t *view)
{
    if (int32_t rc = sim_enter(__func__, view))
        return rc;
    return kViews.get(slot, view);
}

int32_t sal_snmp_view_add(const char *name, const uint32_t *oid, uint32_t len, uint32_t type)
{
    if (int32_t rc = sim_enter(__func__, name, oid))
        return rc;
    sal_snmp_view_t v{};
    // name_ok proves that name fits with its NUL, which makes the strcpy below stay inside v.name.
    if (!name_ok(name, sizeof v.name) || len == 0 || len > SNMP_OID_MAX ||
        (type != SNMP_VIEW_INCLUDED && type != SNMP_VIEW_EXCLUDED))
        return SYS_ERR_INPUT;
    strcpy(v.name, name);
    memcpy(v.oid, oid, len * sizeof *oid);
    v.oidLen = len;
    v.type = type;
    // A duplicate is the same name with the same OID. The type is not compared, and one name may
    // appear in several slots with different OIDs.
    if (kViews.find([&](const sal_snmp_view_t &r) {
            return same(r.name, sizeof r.name, name) && r.oidLen == len && memcmp(r.oid, oid, len * sizeof *oid) == 0;
        }) != kViews.slots)
        return SYS_ERR_ENTRY_EXIST;
    return kViews.add(v);
}

int32_t sal_snmp_viewIndexByName_get(const char *name, uint32_t *slot)
{
    if (int32_t rc = sim_enter(__func__, name, slot))
        return rc;
    *slot = kViews.find([&](const sal_snmp_view_t &r) { return same(r.name, sizeof r.name, name); });
    return SYS_ERR_OK;
}

int32_t sal_snmp_viewByIdx_del(uint32_t slot)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    return kViews.del(slot);
}

// ---- Access groups ---------------------------------------------------------------------

int32_t sal_snmp_access_get(uint32_t slot, sal_snmp_access_t *access)
{
    if (int32_t rc = sim_enter(__func__, access))
        return rc;
    return kAccess.get(slot, access);
}

// Runs the same checks as sal_snmp_access_add, in the same order, without writing anything.
int32_t sal_snmp_basic_accessAdd_test(const sal_snmp_access_t *access)
{
    if (int32_t rc = sim_enter(__func__, access))
        return rc;
    if (!access_ok(*access))
        return SYS_ERR_INPUT;
    if (access_find(access->groupName, access->secModel, access->secLevel) != kAccess.slots)
        return SYS_ERR_ENTRY_EXIST;
    return kAccess.find_free() == kAccess.slots ? SYS_ERR_TABLE_FULL : SYS_ERR_OK;
}

int32_t sal_snmp_access_add(const sal_snmp_access_t *access)
{
    if (int32_t rc = sim_enter(__func__, access))
        return rc;
    if (!access_ok(*access))
        return SYS_ERR_INPUT;
    if (access_find(access->groupName, access->secModel, access->secLevel) != kAccess.slots)
        return SYS_ERR_ENTRY_EXIST;
    return kAccess.add(*access);
}

// Replaces the record in place. The slot must be in use, and the new record must pass access_ok.
int32_t sal_snmp_access_set(uint32_t slot, const sal_snmp_access_t *access)
{
    if (int32_t rc = sim_enter(__func__, access))
        return rc;
    if (!access_ok(*access))
        return SYS_ERR_INPUT;
    return kAccess.set(slot, *access);
}

int32_t sal_snmp_accessByIdx_del(uint32_t slot)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    return kAccess.del(slot);
}

// The whole record must pass access_ok, but only its group, model and level choose the entry to
// delete.
int32_t sal_snmp_access_del(const sal_snmp_access_t *access)
{
    if (int32_t rc = sim_enter(__func__, access))
        return rc;
    if (!access_ok(*access))
        return SYS_ERR_INPUT;
    uint32_t s = access_find(access->groupName, access->secModel, access->secLevel);
    return s == kAccess.slots ? SYS_ERR_ENTRY_NOT_FOUND : kAccess.del(s);
}

int32_t sal_snmp_accessIndex_get(const char *group, const char *context, uint32_t model, uint32_t level,
                                 uint32_t *slot)
{
    if (int32_t rc = sim_enter(__func__, group, context, slot))
        return rc;
    *slot = access_find(group, model, level);
    return SYS_ERR_OK;
}

// ---- Communities ------------------------------------------------------------------------

int32_t sal_snmp_com2sec_get(uint32_t slot, sal_snmp_com2sec_t *com)
{
    if (int32_t rc = sim_enter(__func__, com))
        return rc;
    return kCommunities.get(slot, com);
}

int32_t sal_snmp_com2sec_add(const sal_snmp_com2sec_t *com)
{
    if (int32_t rc = sim_enter(__func__, com))
        return rc;
    // Both names are required, and access and mode may only be 0 or 1.
    if (!name_ok(com->comName, sizeof com->comName) || !name_ok(com->secName, sizeof com->secName) ||
        com->access > 1 || com->mode > 1)
        return SYS_ERR_INPUT;
    // Communities are unique by name alone, whatever security name they map to.
    if (kCommunities.find([&](const sal_snmp_com2sec_t &r) { return strcmp(r.comName, com->comName) == 0; }) !=
        kCommunities.slots)
        return SYS_ERR_ENTRY_EXIST;
    return kCommunities.add(*com);
}

int32_t sal_snmp_com2sec_del(const char *name)
{
    if (int32_t rc = sim_enter(__func__, name))
        return rc;
    uint32_t s = kCommunities.find([&](const sal_snmp_com2sec_t &r) { return same(r.comName, sizeof r.comName, name); });
    return s == kCommunities.slots ? SYS_ERR_ENTRY_NOT_FOUND : kCommunities.del(s);
}

int32_t sal_snmp_com2secIndex_get(const char *name, uint32_t *slot)
{
    if (int32_t rc = sim_enter(__func__, name, slot))
        return rc;
    *slot = kCommunities.find([&](const sal_snmp_com2sec_t &r) { return same(r.comName, sizeof r.comName, name); });
    return SYS_ERR_OK;
}

// ---- Security-name-to-group mappings -------------------------------------------------------

namespace {
uint32_t group_find(const char *sec, uint32_t model)
{
    // A mapping is identified by security name and model together. One security name may therefore
    // map to a different group under each model.
    return kGroups.find([&](const sal_snmp_group_t &g) {
        return same(g.secName, sizeof g.secName, sec) && g.secModel == model;
    });
}
} // namespace

int32_t sal_snmp_group_get(uint32_t slot, sal_snmp_group_t *group)
{
    if (int32_t rc = sim_enter(__func__, group))
        return rc;
    return kGroups.get(slot, group);
}

int32_t sal_snmp_group_add(const char *secName, uint32_t model, const char *group)
{
    if (int32_t rc = sim_enter(__func__, secName, group))
        return rc;
    sal_snmp_group_t g{};
    if (!name_ok(secName, sizeof g.secName) || !name_ok(group, sizeof g.groupName) || model > SNMP_MODEL_V3)
        return SYS_ERR_INPUT;
    if (group_find(secName, model) != kGroups.slots)
        return SYS_ERR_ENTRY_EXIST;
    strcpy(g.secName, secName);
    strcpy(g.groupName, group);
    g.secModel = model;
    return kGroups.add(g);
}

int32_t sal_snmp_group_del(const char *secName, uint32_t model)
{
    if (int32_t rc = sim_enter(__func__, secName))
        return rc;
    uint32_t s = group_find(secName, model);
    return s == kGroups.slots ? SYS_ERR_ENTRY_NOT_FOUND : kGroups.del(s);
}

int32_t sal_snmp_groupIndex_get(const char *secName, uint32_t model, uint32_t *slot)
{
    if (int32_t rc = sim_enter(__func__, secName, slot))
        return rc;
    *slot = group_find(secName, model);
    return SYS_ERR_OK;
}

// ---- Users --------------------------------------------------------------------------------

namespace {
bool user_ok(const sal_snmp_user_t &u)
{
    // Both names are required. The passwords may be empty, but authPwd can have at most 32
    // characters and privPwd at most 64.
    return name_ok(u.userName, sizeof u.userName) && name_ok(u.groupName, sizeof u.groupName) &&
           u.authMethod <= SNMP_METHOD_MAX && u.privMethod <= SNMP_METHOD_MAX && u.secLevel <= SNMP_LEVEL_MAX &&
           strnlen(u.authPwd, sizeof u.authPwd) <= 32 && strnlen(u.privPwd, sizeof u.privPwd) <= 64;
}
uint32_t user_find(const char *name)
{
    return kUsers.find([&](const sal_snmp_user_t &u) { return same(u.userName, sizeof u.userName, name); });
}
} // namespace

int32_t sal_snmp_user_get(uint32_t slot, sal_snmp_user_t *user)
{
    if (int32_t rc = sim_enter(__func__, user))
        return rc;
    return kUsers.get(slot, user);
}

int32_t sal_snmp_user_add(const sal_snmp_user_t *user)
{
    if (int32_t rc = sim_enter(__func__, user))
        return rc;
    if (!user_ok(*user))
        return SYS_ERR_INPUT;
    // Users are unique by name. set does not search the table for duplicates.
    if (user_find(user->userName) != kUsers.slots)
        return SYS_ERR_ENTRY_EXIST;
    return kUsers.add(*user);
}

int32_t sal_snmp_user_set(uint32_t slot, const sal_snmp_user_t *user)
{
    if (int32_t rc = sim_enter(__func__, user))
        return rc;
    if (!user_ok(*user))
        return SYS_ERR_INPUT;
    return kUsers.set(slot, *user);
}

int32_t sal_snmp_user_del(const char *name)
{
    if (int32_t rc = sim_enter(__func__, name))
        return rc;
    uint32_t s = user_find(name);
    return s == kUsers.slots ? SYS_ERR_ENTRY_NOT_FOUND : kUsers.del(s);
}

int32_t sal_snmp_userIndex_get(const char *name, uint32_t *slot)
{
    if (int32_t rc = sim_enter(__func__, name, slot))
        return rc;
    *slot = user_find(name);
    return SYS_ERR_OK;
}

// ---- Engine IDs --------------------------------------------------------------------------------

int32_t sal_snmp_defaultEngineId_get(char *id)
{
    if (int32_t rc = sim_enter(__func__, id))
        return rc;
    uint8_t mac[6] = {};
    // Any error from reading the MAC is returned as is, and id is then left unwritten.
    if (int32_t rc = sal_sys_macAddr_get(mac, 1))
        return rc;
    // The ID is a fixed hex prefix followed by the six MAC bytes in lowercase hex. snprintf is
    // given kEngineIdMax + 1 bytes, so the caller's buffer must hold at least that many.
    snprintf(id, kEngineIdMax + 1, "80001f8803%02x%02x%02x%02x%02x%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
             mac[5]);
    return SYS_ERR_OK;
}

int32_t sal_snmp_engineid_get(char *id)
{
    if (int32_t rc = sim_enter(__func__, id))
        return rc;
    std::string stored;
    // When no ID is stored, or the stored one is too long, the default is computed from the MAC on
    // each call.
    if (!store_get(STORE_CONFIG, kEngineId, stored) || stored.size() > kEngineIdMax)
        return sal_snmp_defaultEngineId_get(id);
    // The copy includes the NUL and is at most kEngineIdMax + 1 bytes.
    memcpy(id, stored.c_str(), stored.size() + 1);
    return SYS_ERR_OK;
}

int32_t sal_snmp_engineid_set(const char *id)
{
    if (int32_t rc = sim_enter(__func__, id))
        return rc;
    // The ID must be 1 to 64 hex characters and an even number of them.
    if (!hex_text_ok(id, kEngineIdMax) || strlen(id) % 2)
        return SYS_ERR_INPUT;
    char dft[kEngineIdMax + 1] = {};
    // Setting the default ID deletes the stored key instead of writing it, so later reads fall
    // back to the default. strcmp is case-sensitive, so an uppercase form of the default is stored
    // as given. If the default cannot be computed, the ID is always stored.
    if (sal_snmp_defaultEngineId_get(dft) == SYS_ERR_OK && strcmp(dft, id) == 0)
        return store_del(STORE_CONFIG, kEngineId);
    return store_put(STORE_CONFIG, kEngineId, id);
}

namespace {
bool engine_ok(const sal_snmp_remoteEngine_t &e)
{
    // Here the engine ID may have an odd length; only its characters and its 1 to 64 length are
    // checked.
    return name_ok(e.server, sizeof e.server) && hex_text_ok(e.engineId, kEngineIdMax);
}
uint32_t engine_find(const char *server)
{
    return kEngines.find(
        [&](const sal_snmp_remoteEngine_t &e) { return same(e.server, sizeof e.server, server); });
}
} // namespace

int32_t sal_snmp_remoteEngine_get(uint32_t slot, sal_snmp_remoteEngine_t *engine)
{
    if (int32_t rc = sim_enter(__func__, engine))
        return rc;
    return kEngines.get(slot, engine);
}

int32_t sal_snmp_remoteEngine_add(const sal_snmp_remoteEngine_t *engine)
{
    if (int32_t rc = sim_enter(__func__, engine))
        return rc;
    if (!engine_ok(*engine))
        return SYS_ERR_INPUT;
    // Remote engines are unique by server.
    if (engine_find(engine->server) != kEngines.slots)
        return SYS_ERR_ENTRY_EXIST;
    return kEngines.add(*engine);
}

int32_t sal_snmp_remoteEngine_set(uint32_t slot, const sal_snmp_remoteEngine_t *engine)
{
    if (int32_t rc = sim_enter(__func__, engine))
        return rc;
    if (!engine_ok(*engine))
        return SYS_ERR_INPUT;
    return kEngines.set(slot, *engine);
}

int32_t sal_snmp_remoteEngine_del(const char *server)
{
    if (int32_t rc = sim_enter(__func__, server))
        return rc;
    uint32_t s = engine_find(server);
    return s == kEngines.slots ? SYS_ERR_ENTRY_NOT_FOUND : kEngines.del(s);
}

int32_t sal_snmp_remoteEngineIndex_get(const char *server, uint32_t *slot)
{
    if (int32_t rc = sim_enter(__func__, server, slot))
        return rc;
    *slot = engine_find(server);
    return SYS_ERR_OK;
}

// ---- Traps and receivers -------------------------------------------------------------------------

int32_t sal_snmp_trapEnable_get(uint32_t trap, uint32_t *on)
{
    if (int32_t rc = sim_enter(__func__, on))
        return rc;
    if (trap >= SNMP_TRAP_NUM)
        return SYS_ERR_OUT_OF_RANGE;
    std::string v;
    *on = !store_get(STORE_CONFIG, kTrap + sim::number_text(trap), v) || v != "0";
    return SYS_ERR_OK;
}

int32_t sal_snmp_trapEnable_set(uint32_t trap, uint32_t on)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    if (trap >= SNMP_TRAP_NUM)
        return SYS_ERR_OUT_OF_RANGE;
    std::string key = kTrap + sim::number_text(trap);
    // Turning a trap on deletes its key, and turning it off writes "0". Only traps that are off
    // take up entries in the store.
    return on ? store_del(STORE_CONFIG, key) : store_put(STORE_CONFIG, key, "0");
}

namespace {
bool target_ok(const sal_snmp_target_t &t)
{
    // Both the name and the server are required, and kind can be at most 4.
    return name_ok(t.name, sizeof t.name) && name_ok(t.server, sizeof t.server) && t.secModel <= SNMP_MODEL_V3 &&
           t.kind <= 4 && t.secLevel <= SNMP_LEVEL_MAX;
}
} // namespace

int32_t sal_snmp_target_get(uint32_t slot, sal_snmp_target_t *target)
{
    if (int32_t rc = sim_enter(__func__, target))
        return rc;
    return kTargets.get(slot, target);
}

int32_t sal_snmp_target_add(const sal_snmp_target_t *target)
{
    if (int32_t rc = sim_enter(__func__, target))
        return rc;
    if (!target_ok(*target))
        return SYS_ERR_INPUT;
    // add makes no duplicate check here, so the same server, port and kind can fill several slots.
    // sal_snmp_targetIndex_get reports the first of them.
    return kTargets.add(*target);
}

int32_t sal_snmp_target_set(uint32_t slot, const sal_snmp_target_t *target)
{
    if (int32_t rc = sim_enter(__func__, target))
        return rc;
    if (!target_ok(*target))
        return SYS_ERR_INPUT;
    return kTargets.set(slot, *target);
}

int32_t sal_snmp_targetByIdx_del(uint32_t slot)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    return kTargets.del(slot);
}

int32_t sal_snmp_targetIndex_get(const char *server, uint16_t port, uint32_t kind, uint32_t *slot)
{
    if (int32_t rc = sim_enter(__func__, server, slot))
        return rc;
    *slot = kTargets.find([&](const sal_snmp_target_t &t) {
        return same(t.server, sizeof t.server, server) && t.port == port && t.kind == kind;
    });
    return SYS_ERR_OK;
}

int32_t sal_snmp_restart(void)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    std::string v;
    // A missing counter counts from zero, so the first restart stores 1.
    uint64_t n = 0;
    if (store_get(STORE_STATE, kRestarts, v))
        sim::parse_number(v, n);
    return store_put(STORE_STATE, kRestarts, sim::number_text(n + 1));
}
