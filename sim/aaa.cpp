// Authentication on the simulated unit (platform/aaa.h).
//
// Running configuration:
//   aaa.list.NAME        login method list NAME, "2,5,6" (the list
//                        "default" when absent: local only)
//   aaa.login.appl.N     the list access line N follows (absent: "default")
//   aaa.login.line.N     methods of access line N's own, "2,5,6", set with
//                        sal_aaa_loginAuthTypePrio_set; removed when a list
//                        is chosen for the line
//   user.S.name          account of slot S: user name,
//   user.S.privilege     privilege (-1: a slot emptied on purpose),
//   user.S.hash          salted SHA-512 crypt hash of the password (absent:
//                        no password)
//   user.S.kind          how the password came: "2" set in plain text; absent
//                        or "1": as a ready hash (platform/aaa.h)
//   ssh.key.USER         removed with the account USER
// While no "user." key is stored at all (a factory-fresh unit), slot 0 holds
// the account "admin", privilege 15, whose password is the product's factory
// password (platform/product_conf.h). The first account written stores that
// account along, so it then stays as it was.
//
// Hardware model (state):
//   sim.aaa.factoryHash  "STAMP HASH": the salted hash of the factory
//                        password, made when the unit is laid out (and when
//                        the password is set), so that a login does not make
//                        it; STAMP names the password's source (the unit's
//                        file by its identity and times, or "built-in"), and
//                        a hash whose stamp is not the source's is made again
//   sim.radius.result    the answer of the RADIUS server,
//   sim.tacplus.result   the answer of the TACACS+ server (absent: the server
//                        cannot be reached)
#include "platform/aaa.h"

#include <crypt.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/product_conf.h"
#include "platform/sal.h"
#include "platform/types.h"
#include "sim/codec.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

constexpr char kLineKey[] = "aaa.login.line.";
constexpr char kApplKey[] = "aaa.login.appl.";
constexpr char kListKey[] = "aaa.list.";
constexpr char kDefaultList[] = "default";
constexpr char kUserPrefix[] = "user.";
constexpr char kFactoryHashKey[] = "sim.aaa.factoryHash";
constexpr char kRadiusKey[] = "sim.radius.result";
constexpr char kTacplusKey[] = "sim.tacplus.result";
constexpr char kFactoryUser[] = "admin";
constexpr int32_t kFactoryPrivilege = 15;
constexpr int32_t kMaxPrivilege = 15;
constexpr size_t kMaxText = 32; // user names and passwords
constexpr int32_t kSeverityNotice = 5;
constexpr int32_t kCategorySnmp = 10; // row of text_category

constexpr size_t kFactoryPasswordSize = 33; // with its terminating zero

// ---- Passwords ------------------------------------------------------------

struct CryptData {
    std::unique_ptr<crypt_data> data = std::make_unique<crypt_data>(); // zeroed
    ~CryptData() { explicit_bzero(data.get(), sizeof *data); }
};

// A new salted hash of `password` in `out`.
bool make_hash(const char *password, std::string &out)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$6$", 0, nullptr, 0, setting, sizeof setting))
        return false;
    CryptData cd;
    const char *hash = crypt_rn(password, setting, cd.data.get(), int(sizeof *cd.data));
    if (!hash || hash[0] != '$')
        return false;
    out = hash;
    return true;
}

// Compares in time that depends on the lengths only.
bool same_text(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); i++)
        diff |= (unsigned char)(a[i] ^ b[i]);
    return diff == 0;
}

bool hash_matches(const char *password, const std::string &hash)
{
    CryptData cd;
    const char *again = crypt_rn(password, hash.c_str(), cd.data.get(), int(sizeof *cd.data));
    return again && same_text(again, hash);
}

// The factory password in `out`: the product's value, read here without
// cfg_sys_factoryAdminPassword_get so that failure rules for that call reach
// only its callers.
int32_t factory_password(std::string &out)
{
    char buf[kFactoryPasswordSize] = {};
    int32_t rc = product_conf_get(PRODUCT_FACTORY_PASSWORD, buf, sizeof buf);
    out = buf;
    explicit_bzero(buf, sizeof buf);
    return rc;
}

// The source of the factory password as text: the unit's file by its
// identity and times (a file written again is another), "built-in" without
// one.
int32_t factory_stamp(std::string &out)
{
    struct stat st;
    if (stat(product_conf_file(PRODUCT_FACTORY_PASSWORD).c_str(), &st) != 0) {
        if (errno != ENOENT)
            return SYS_ERR_FILE;
        out = "built-in";
        return SYS_ERR_OK;
    }
    char text[128];
    snprintf(text, sizeof text, "%llx:%llx:%llx:%lld.%09ld:%lld.%09ld", (unsigned long long)st.st_dev,
             (unsigned long long)st.st_ino, (unsigned long long)st.st_size, (long long)st.st_mtim.tv_sec,
             long(st.st_mtim.tv_nsec), (long long)st.st_ctim.tv_sec, long(st.st_ctim.tv_nsec));
    out = text;
    return SYS_ERR_OK;
}

// A new "STAMP HASH" value of kFactoryHashKey. The stamp is taken before
// the password is read: a file replaced in between leaves an old stamp,
// which only makes the next use hash again.
int32_t make_factory_record(std::string &out)
{
    std::string stamp, password, hash;
    int32_t rc = factory_stamp(stamp);
    if (rc == SYS_ERR_OK)
        rc = factory_password(password);
    if (rc == SYS_ERR_OK && !make_hash(password.c_str(), hash))
        rc = SYS_ERR_FAILED;
    explicit_bzero(password.data(), password.size());
    if (rc == SYS_ERR_OK)
        out = stamp + " " + hash;
    return rc;
}

// The hash of the factory password: the stored one while the password's
// source is the one it was made from, else a new one (stored for the next
// time; when it cannot be stored, only the next use costs more).
int32_t factory_hash(std::string &out)
{
    std::string stamp, record;
    if (int32_t rc = factory_stamp(stamp))
        return rc;
    if (store_get(STORE_STATE, kFactoryHashKey, record) && record.size() > stamp.size() &&
        record.compare(0, stamp.size(), stamp) == 0 && record[stamp.size()] == ' ') {
        out = record.substr(stamp.size() + 1);
        return SYS_ERR_OK;
    }
    if (int32_t rc = make_factory_record(record))
        return rc;
    store_put(STORE_STATE, kFactoryHashKey, record);
    out = record.substr(record.find(' ') + 1);
    return SYS_ERR_OK;
}

// ---- Accounts -------------------------------------------------------------

struct Account {
    std::string name;
    int32_t privilege = -1; // negative: empty slot
    bool has_password = false;
    uint32_t kind = SYS_PASSWORD_NONE; // with a password: HASH or PLAIN
    bool factory = false; // the factory admin of a fresh unit: hash made on demand
    std::string hash;
};
struct Accounts {
    bool stored = false; // some "user." key exists
    Account slot[SYS_LOCAL_USER_SLOTS];
};

std::string user_key(int32_t slot, const char *field)
{
    return kUserPrefix + std::to_string(slot) + "." + field;
}

// The accounts from the "user." entries of the running configuration.
void parse_accounts(const std::vector<StoreEntry> &entries, Accounts &out)
{
    out = Accounts{};
    out.stored = !entries.empty();
    if (!out.stored) {
        Account &admin = out.slot[0];
        admin.name = kFactoryUser;
        admin.privilege = kFactoryPrivilege;
        admin.has_password = admin.factory = true;
        admin.kind = SYS_PASSWORD_PLAIN;
        return;
    }
    for (const StoreEntry &e : entries) {
        std::string_view rest = std::string_view(e.key).substr(sizeof kUserPrefix - 1);
        size_t dot = rest.find('.');
        int32_t slot;
        if (dot == std::string_view::npos || !sim::parse_number(rest.substr(0, dot), slot, 0, SYS_LOCAL_USER_SLOTS - 1))
            continue;
        Account &a = out.slot[slot];
        std::string_view field = rest.substr(dot + 1);
        if (field == "name")
            a.name = e.value;
        else if (field == "privilege" && !sim::parse_number(e.value, a.privilege, 0, kMaxPrivilege))
            a.privilege = -1;
        else if (field == "hash") {
            a.hash = e.value;
            a.has_password = true;
        } else if (field == "kind" && e.value == "2")
            a.kind = SYS_PASSWORD_PLAIN;
    }
    for (Account &a : out.slot) {
        if (a.name.empty() || a.privilege < 0)
            a = Account{};
        else if (!a.has_password)
            a.kind = SYS_PASSWORD_NONE;
        else if (a.kind != SYS_PASSWORD_PLAIN)
            a.kind = SYS_PASSWORD_HASH;
    }
}

int32_t load_accounts(Accounts &out)
{
    std::vector<StoreEntry> entries;
    int32_t rc = store_list(STORE_CONFIG, kUserPrefix, entries);
    if (rc == SYS_ERR_OK)
        parse_accounts(entries, out);
    return rc;
}

// The entry of a call of an account slot or an access line: the store and
// the failure check, the index (0 to count - 1, else SYS_ERR_OUT_OF_RANGE),
// then the pointers the call fills.
template <typename... Pointer>
int32_t enter_index(const char *function, int32_t index, int32_t count, const Pointer *...pointers)
{
    if (int32_t rc = sim_enter(function))
        return rc;
    if (index < 0 || index >= count)
        return SYS_ERR_OUT_OF_RANGE;
    return ((pointers != nullptr) && ...) ? SYS_ERR_OK : SYS_ERR_NULL_POINTER;
}

bool name_valid(const char *name)
{
    size_t n = strnlen(name, kMaxText + 1);
    if (n == 0 || n > kMaxText)
        return false;
    for (size_t i = 0; i < n; i++)
        if ((unsigned char)name[i] < 0x20 || name[i] == 0x7f)
            return false;
    return true;
}

void put_account(StoreWrite &w, int32_t slot, const Account &a)
{
    w.del_prefix(STORE_CONFIG, user_key(slot, ""));
    w.put(STORE_CONFIG, user_key(slot, "privilege"), std::to_string(a.privilege));
    if (a.privilege < 0)
        return;
    w.put(STORE_CONFIG, user_key(slot, "name"), a.name);
    if (a.has_password) {
        w.put(STORE_CONFIG, user_key(slot, "hash"), a.hash);
        w.put(STORE_CONFIG, user_key(slot, "kind"), std::to_string(a.kind));
    }
}

// What a write does with the password the slot has.
enum class Keep {
    no,       // the account's own password (or none)
    required, // the slot's password; the slot must have one
    any,      // the slot's password, or none when it has none
};

// The slot of the account `name`, else the first free one; -1 when full.
int32_t slot_for(const Accounts &accounts, const std::string &name)
{
    for (int32_t s = 0; s < SYS_LOCAL_USER_SLOTS; s++)
        if (accounts.slot[s].privilege >= 0 && accounts.slot[s].name == name)
            return s;
    for (int32_t s = 0; s < SYS_LOCAL_USER_SLOTS; s++)
        if (accounts.slot[s].privilege < 0)
            return s;
    return -1;
}

// Replaces the account of `slot` by `account` (privilege -1: empties it).
// A negative slot: the slot of the account of that name, else the first free
// one. `keep`: what becomes of the slot's password.
int32_t write_account(int32_t slot, Account account, Keep keep)
{
    // The factory admin's hash is made before the transaction, as making it
    // reads the store.
    std::string admin_hash;
    Accounts before;
    if (int32_t rc = load_accounts(before))
        return rc;
    if (!before.stored)
        if (int32_t rc = factory_hash(admin_hash))
            return rc;

    StoreWrite w;
    std::vector<StoreEntry> entries;
    w.list(STORE_CONFIG, kUserPrefix, entries);
    Accounts now;
    parse_accounts(entries, now);
    if (!now.stored && admin_hash.empty())
        return SYS_ERR_FAILED; // the factory state came back meanwhile; rare, just retry
    if (!now.stored)
        now.slot[0].hash = admin_hash;
    if (slot < 0)
        slot = slot_for(now, account.name);
    if (slot < 0)
        return SYS_ERR_TABLE_FULL;
    if (account.privilege >= 0)
        for (int32_t s = 0; s < SYS_LOCAL_USER_SLOTS; s++)
            if (s != slot && now.slot[s].name == account.name)
                return SYS_ERR_ENTRY_EXIST;
    if (keep == Keep::required && !now.slot[slot].has_password)
        return SYS_ERR_INPUT;
    if (keep != Keep::no) {
        account.has_password = now.slot[slot].has_password;
        account.hash = now.slot[slot].hash;
        account.kind = now.slot[slot].kind;
    }
    // A deleted account takes its SSH key along: a later account of that
    // name must not log in with it.
    if (account.privilege < 0 && now.slot[slot].privilege >= 0)
        w.del(STORE_CONFIG, kSshKeyPrefix + now.slot[slot].name);
    if (!now.stored && slot != 0)
        put_account(w, 0, now.slot[0]);
    put_account(w, slot, account);
    return w.commit();
}

int32_t user_get(const char *function, int32_t slot, sys_local_user_t *record)
{
    if (int32_t rc = enter_index(function, slot, SYS_LOCAL_USER_SLOTS, record))
        return rc;
    Accounts accounts;
    if (int32_t rc = load_accounts(accounts))
        return rc;
    const Account &a = accounts.slot[slot];
    memset(record, 0, sizeof *record);
    memcpy(record->username, a.name.data(), a.name.size() < kMaxText ? a.name.size() : kMaxText);
    record->privilege = a.privilege;
    record->password_kind = a.kind;
    return SYS_ERR_OK;
}

// The account of a setter's record, password as its kind says; `keep` := what
// the write does with the slot's password.
int32_t account_of(const sys_local_user_t *record, Account &a, Keep &keep)
{
    if (record->privilege < 0 || record->privilege > kMaxPrivilege)
        return SYS_ERR_OUT_OF_RANGE;
    if (!name_valid(record->username))
        return SYS_ERR_INPUT;
    a.name = record->username;
    a.privilege = record->privilege;
    keep = Keep::no;
    switch (record->password_kind) {
    case SYS_PASSWORD_NONE:
        break;
    case SYS_PASSWORD_HASH:
        keep = Keep::required;
        break;
    case SYS_PASSWORD_PLAIN:
        if (strnlen(record->password, kMaxText + 1) > kMaxText)
            return SYS_ERR_STRING;
        if (!make_hash(record->password, a.hash))
            return SYS_ERR_FAILED;
        a.has_password = true;
        a.kind = SYS_PASSWORD_PLAIN;
        break;
    default:
        return SYS_ERR_INPUT;
    }
    return SYS_ERR_OK;
}

// 0 when `password` opens the account (`privilege` := its privilege).
int32_t check_password(Account &a, const char *password, int32_t *privilege)
{
    if (a.privilege < 0)
        return SYS_ERR_ENTRY_NOT_FOUND;
    if (a.factory)
        if (int32_t rc = factory_hash(a.hash))
            return rc;
    bool right = a.has_password ? hash_matches(password, a.hash) : password[0] == '\0';
    if (!right)
        return SYS_ERR_FAILED;
    *privilege = a.privilege;
    return SYS_ERR_OK;
}

// ---- Login method lists ----------------------------------------------------

bool method_known(int32_t code)
{
    switch (code) {
    case AAA_METHOD_EMPTY:
    case AAA_METHOD_NONE:
    case AAA_METHOD_LOCAL:
    case AAA_METHOD_ENABLE:
    case AAA_METHOD_RADIUS:
    case AAA_METHOD_TACACS:
        return true;
    }
    return false;
}

bool methods_valid(const int32_t *list)
{
    for (int i = 0; i < AAA_METHOD_LIST_LEN; i++)
        if (!method_known(list[i]))
            return false;
    return true;
}

bool parse_methods(std::string_view text, int32_t *list)
{
    int32_t parsed[AAA_METHOD_LIST_LEN] = {};
    int n = 0;
    if (!sim::for_each_item(text, ',', [&](std::string_view item) {
            return n < AAA_METHOD_LIST_LEN && sim::parse_number(item, parsed[n++], 0, INT32_MAX);
        }) ||
        !methods_valid(parsed))
        return false;
    memcpy(list, parsed, sizeof parsed);
    return true;
}

// Known codes, and nothing but empty entries after the first empty one.
bool list_valid(const int32_t *list)
{
    if (!methods_valid(list))
        return false;
    for (int i = 1; i < AAA_METHOD_LIST_LEN; i++)
        if (list[i - 1] == AAA_METHOD_EMPTY && list[i] != AAA_METHOD_EMPTY)
            return false;
    return true;
}

std::string methods_text(const int32_t *list)
{
    // Up to the last entry that is not empty, at least one.
    int n = AAA_METHOD_LIST_LEN;
    while (n > 1 && list[n - 1] == AAA_METHOD_EMPTY)
        n--;
    return sim::numbers_text(list, size_t(n), ',');
}

void default_methods(int32_t *list)
{
    for (int i = 0; i < AAA_METHOD_LIST_LEN; i++)
        list[i] = i == 0 ? AAA_METHOD_LOCAL : AAA_METHOD_EMPTY;
}

// The named lists in name order, "default" among them.
int32_t load_lists(std::vector<StoreEntry> &lists)
{
    if (int32_t rc = store_list(STORE_CONFIG, kListKey, lists))
        return rc;
    bool has_default = false;
    for (StoreEntry &e : lists) {
        e.key.erase(0, sizeof kListKey - 1);
        has_default |= e.key == kDefaultList;
    }
    if (!has_default) {
        int32_t local[AAA_METHOD_LIST_LEN];
        default_methods(local);
        StoreEntry d{kDefaultList, methods_text(local)};
        auto at = lists.begin();
        while (at != lists.end() && at->key < d.key)
            ++at;
        lists.insert(at, d);
    }
    return SYS_ERR_OK;
}

// The methods of list `name`: SYS_ERR_ENTRY_NOT_FOUND when there is none.
int32_t list_methods(const std::string &name, int32_t *list)
{
    std::string text;
    int32_t rc = store_lookup(STORE_CONFIG, kListKey + name, text);
    if (rc == SYS_ERR_ENTRY_NOT_FOUND && name == kDefaultList) {
        default_methods(list);
        return SYS_ERR_OK;
    }
    if (rc)
        return rc;
    if (!parse_methods(text, list))
        default_methods(list);
    return SYS_ERR_OK;
}

int32_t appl_list(int32_t line, std::string &name)
{
    int32_t rc = store_lookup(STORE_CONFIG, kApplKey + std::to_string(line), name);
    if (rc == SYS_ERR_ENTRY_NOT_FOUND) {
        name = kDefaultList;
        return SYS_ERR_OK;
    }
    return rc;
}

void copy_name(char *out, const std::string &name)
{
    size_t n = name.size() < kMaxText ? name.size() : kMaxText;
    memcpy(out, name.data(), n);
    out[n] = '\0';
}

// ---- Servers ----------------------------------------------------------------

int32_t server_answer(const char *function, const char *key, const char *username, const char *password)
{
    if (int32_t rc = sim_enter(function))
        return rc;
    if (!username || !password)
        return SYS_ERR_NULL_POINTER;
    std::string text;
    int32_t code;
    if (!store_get(STORE_STATE, key, text) || !sim::parse_number(text, code))
        return SYS_ERR_SERVER_UNREACHABLE;
    return code;
}

} // namespace

int32_t sal_aaa_loginAuthTypePrio_get(int32_t line, int32_t list[AAA_METHOD_LIST_LEN])
{
    if (int32_t rc = enter_index(__func__, line, AAA_LINE_COUNT, list))
        return rc;
    std::string text;
    int32_t rc = store_lookup(STORE_CONFIG, kLineKey + std::to_string(line), text);
    if (rc == SYS_ERR_OK && parse_methods(text, list))
        return SYS_ERR_OK;
    if (rc != SYS_ERR_OK && rc != SYS_ERR_ENTRY_NOT_FOUND)
        return rc;
    // The list the line follows; one deleted meanwhile counts as "default".
    std::string name;
    if ((rc = appl_list(line, name)))
        return rc;
    rc = list_methods(name, list);
    if (rc == SYS_ERR_ENTRY_NOT_FOUND)
        rc = list_methods(kDefaultList, list);
    return rc;
}

int32_t sal_aaa_loginAuthTypePrio_set(int32_t line, const int32_t list[AAA_METHOD_LIST_LEN])
{
    if (int32_t rc = enter_index(__func__, line, AAA_LINE_COUNT, list))
        return rc;
    if (!methods_valid(list))
        return SYS_ERR_INPUT;
    return store_put(STORE_CONFIG, kLineKey + std::to_string(line), methods_text(list));
}

int32_t sal_aaa_authList_set(const char *name, const int32_t methods[AAA_METHOD_LIST_LEN], int32_t type)
{
    if (int32_t rc = sim_enter(__func__, name, methods))
        return rc;
    if (type != AAA_LIST_LOGIN || !name_valid(name) || !list_valid(methods))
        return SYS_ERR_INPUT;
    StoreWrite w;
    std::string old;
    const std::string key = kListKey + std::string(name);
    if (w.get(STORE_CONFIG, key, old) == SYS_ERR_ENTRY_NOT_FOUND && strcmp(name, kDefaultList) != 0) {
        std::vector<StoreEntry> lists;
        w.list(STORE_CONFIG, kListKey, lists);
        bool has_default = false;
        for (const StoreEntry &e : lists)
            has_default |= e.key == kListKey + std::string(kDefaultList);
        if (lists.size() + (has_default ? 0 : 1) >= AAA_LIST_MAX)
            return SYS_ERR_TABLE_FULL;
    }
    w.put(STORE_CONFIG, key, methods_text(methods));
    return w.commit();
}

int32_t sal_aaa_authList_del(const char *name, int32_t type)
{
    if (int32_t rc = sim_enter(__func__, name))
        return rc;
    if (type != AAA_LIST_LOGIN || strcmp(name, kDefaultList) == 0)
        return SYS_ERR_INPUT;
    StoreWrite w;
    std::string old;
    const std::string key = kListKey + std::string(name);
    if (int32_t rc = w.get(STORE_CONFIG, key, old))
        return rc;
    w.del(STORE_CONFIG, key);
    // Its applications follow "default" again.
    std::vector<StoreEntry> appls;
    w.list(STORE_CONFIG, kApplKey, appls);
    for (const StoreEntry &e : appls)
        if (e.value == name)
            w.del(STORE_CONFIG, e.key);
    return w.commit();
}

int32_t sal_aaa_authList_getByIdx(int32_t index, char *name, int32_t methods[AAA_METHOD_LIST_LEN], int32_t *type)
{
    if (int32_t rc = enter_index(__func__, index, AAA_LIST_MAX, name, methods, type))
        return rc;
    std::vector<StoreEntry> lists;
    if (int32_t rc = load_lists(lists))
        return rc;
    memset(methods, 0, sizeof(int32_t) * AAA_METHOD_LIST_LEN);
    if (size_t(index) >= lists.size()) {
        name[0] = '\0';
        *type = 0;
        return SYS_ERR_OK;
    }
    copy_name(name, lists[size_t(index)].key);
    if (!parse_methods(lists[size_t(index)].value, methods))
        default_methods(methods);
    *type = AAA_LIST_LOGIN;
    return SYS_ERR_OK;
}

int32_t sal_aaa_loginAuthListName_get(int32_t appl, char *name)
{
    if (int32_t rc = enter_index(__func__, appl, AAA_LINE_COUNT, name))
        return rc;
    std::string list;
    if (int32_t rc = appl_list(appl, list))
        return rc;
    copy_name(name, list);
    return SYS_ERR_OK;
}

int32_t sal_aaa_loginAuthList_set(int32_t appl, const char *name)
{
    if (int32_t rc = enter_index(__func__, appl, AAA_LINE_COUNT, name))
        return rc;
    if (!name_valid(name))
        return SYS_ERR_INPUT;
    StoreWrite w;
    std::string old;
    if (strcmp(name, kDefaultList) != 0)
        if (int32_t rc = w.get(STORE_CONFIG, kListKey + std::string(name), old))
            return rc;
    w.put(STORE_CONFIG, kApplKey + std::to_string(appl), name);
    w.del(STORE_CONFIG, kLineKey + std::to_string(appl));
    return w.commit();
}

int32_t sal_aaa_localLoginUsername_authen(const char *username, int32_t *index)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    if (!username || !index)
        return SYS_ERR_NULL_POINTER;
    Accounts accounts;
    if (int32_t rc = load_accounts(accounts))
        return rc;
    for (int32_t s = 0; s < SYS_LOCAL_USER_SLOTS; s++) {
        if (accounts.slot[s].privilege >= 0 && accounts.slot[s].name == username) {
            *index = s;
            return SYS_ERR_OK;
        }
    }
    return SYS_ERR_ENTRY_NOT_FOUND;
}

int32_t sal_aaa_localLoginPassword_authen(int32_t index, const char *password, int32_t *privilege)
{
    if (int32_t rc = enter_index(__func__, index, SYS_LOCAL_USER_SLOTS, password, privilege))
        return rc;
    Accounts accounts;
    if (int32_t rc = load_accounts(accounts))
        return rc;
    return check_password(accounts.slot[index], password, privilege);
}

int32_t cfg_sys_localUser_get(int32_t index, sys_local_user_t *record) { return user_get(__func__, index, record); }

int32_t sal_sys_localUser_get(int32_t slot, sys_local_user_t *record) { return user_get(__func__, slot, record); }

int32_t sal_sys_localUser_set(int32_t slot, const sys_local_user_t *record)
{
    if (int32_t rc = enter_index(__func__, slot, SYS_LOCAL_USER_SLOTS, record))
        return rc;
    Account a;
    Keep keep;
    if (int32_t rc = account_of(record, a, keep))
        return rc;
    return write_account(slot, a, keep);
}

int32_t sal_sys_localUser_add(sys_local_user_t record)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    Account a;
    Keep keep;
    if (int32_t rc = account_of(&record, a, keep))
        return rc;
    explicit_bzero(record.password, sizeof record.password);
    return write_account(-1, a, keep);
}

int32_t sal_sys_localUserPasswdDirect_add(sys_local_user_t record)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    record.password_kind = SYS_PASSWORD_NONE;
    Account a;
    Keep keep;
    if (int32_t rc = account_of(&record, a, keep))
        return rc;
    return write_account(-1, a, Keep::any);
}

int32_t sal_sys_localUser_del(const char *name)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    if (!name)
        return -SYS_ERR_NULL_POINTER;
    Accounts accounts;
    if (int32_t rc = load_accounts(accounts))
        return -rc;
    for (int32_t s = 0; s < SYS_LOCAL_USER_SLOTS; s++)
        if (accounts.slot[s].privilege >= 0 && accounts.slot[s].name == name)
            return -write_account(s, Account{}, Keep::no);
    return -SYS_ERR_ENTRY_NOT_FOUND;
}

int32_t sal_sys_localLogin_auth(const sys_local_user_t *record, const char *password, int32_t *privilege)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    if (!record || !password || !privilege)
        return SYS_ERR_NULL_POINTER;
    Accounts accounts;
    if (int32_t rc = load_accounts(accounts))
        return rc;
    const std::string name(record->username, strnlen(record->username, sizeof record->username));
    for (Account &a : accounts.slot)
        if (a.privilege >= 0 && a.name == name)
            return check_password(a, password, privilege);
    return SYS_ERR_ENTRY_NOT_FOUND;
}

int32_t sal_aaa_radiusLoginUsername_authen(const char *username, const char *password)
{
    return server_answer(__func__, kRadiusKey, username, password);
}

int32_t sal_aaa_tacplusLogin_authen_quelmar(const char *username, const char *password)
{
    return server_answer(__func__, kTacplusKey, username, password);
}

int32_t sal_snmp_authenticationFailure_send(void)
{
    if (int32_t rc = sim_fail_check(__func__))
        return rc;
    return sys_log(kSeverityNotice, kCategorySnmp, "authentication failure notification sent");
}

int32_t cfg_sys_factoryAdminPassword_get(char *buf)
{
    if (int32_t rc = sim_enter(__func__, buf))
        return rc;
    return product_conf_get(PRODUCT_FACTORY_PASSWORD, buf, kFactoryPasswordSize);
}

int32_t cfg_sys_factoryAdminPassword_set(const char *text)
{
    if (int32_t rc = sim_enter(__func__, text))
        return rc;
    if (strnlen(text, kFactoryPasswordSize) >= kFactoryPasswordSize)
        return SYS_ERR_STRING;
    if (int32_t rc = product_conf_set(PRODUCT_FACTORY_PASSWORD, text))
        return rc;
    return sim_factory_hash_refresh();
}

int32_t sim_factory_hash_put(StoreWrite &w)
{
    std::string record;
    if (int32_t rc = make_factory_record(record))
        return rc;
    return w.put(STORE_STATE, kFactoryHashKey, record);
}

int32_t sim_factory_hash_refresh()
{
    std::string record;
    if (int32_t rc = make_factory_record(record))
        return rc;
    return store_put(STORE_STATE, kFactoryHashKey, record);
}
