// Authentication on the simulated unit: accounts, login method lists, the
// servers' answers, the SNMP notification and the switchsim commands.
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/aaa.h"
#include "platform/product_conf.h"
#include "platform/web_user.h"
#include "platform/sal.h"
#include "platform/settings.h"
#include "platform/system.h"
#include "platform/types.h"
#include "sim/sim.h"
#include "sim/store.h"
#include "sim_test.h"

namespace {

class Aaa : public UnitTest {
protected:
    std::string factory_password()
    {
        // The getter fills this buffer, which holds at most 32 characters and the terminator; the
        // result is copied into a std::string.
        char buf[33];
        EXPECT_EQ(cfg_sys_factoryAdminPassword_get(buf), SYS_ERR_OK);
        return buf;
    }
    int32_t set_user(int32_t slot, const char *name, int32_t privilege, const char *password,
                     uint32_t kind = SYS_PASSWORD_PLAIN)
    {
        // Zero-initialised so every field left unset is zero, including the password area when
        // there is none and the rest area, which record_of expects to read back as zero.
        sys_local_user_t r = {};
        // At most size-1 bytes are copied, so the last byte keeps its zero and the name stays
        // terminated even when a longer one is passed.
        strncpy(r.username, name, sizeof r.username - 1);
        r.privilege = privilege;
        // A null password always gives an account without a password, whatever kind was asked for:
        // such an account then logs in with the empty string, as carol does below.
        r.password_kind = password ? kind : uint32_t(SYS_PASSWORD_NONE);
        if (password)
            strncpy(r.password, password, sizeof r.password - 1);
        // The platform's status is returned unchanged, so tests can compare it against codes such
        // as SYS_ERR_ENTRY_EXIST or SYS_ERR_INPUT.
        return sal_sys_localUser_set(slot, &r);
    }
    int switchsim(const std::string &command, const std::vector<std::string> &args)
    {
        // Returns the command's exit status: the tests expect 0 on success, 1 when the model
        // refuses (a name in use) and 2 for bad arguments.
        return run_switchsim(command, sim_test_root(), args);
    }
};

// The privilege of a local login, -1 when refused.
int32_t login(const std::string &name, const std::string &password)
{
    // A login takes two steps: the name gives a slot index, then the password is checked against
    // that slot and gives the privilege. A failure at either step yields -1, so -1 cannot be told
    // apart from a refused password.
    int32_t index = -1, privilege = -1;
    if (sal_aaa_localLoginUsername_authen(name.c_str(), &index) != SYS_ERR_OK)
        return -1;
    return sal_aaa_localLoginPassword_authen(index, password.c_str(), &privilege) == SYS_ERR_OK ? privilege : -1;
}

// The part of a local account that the tests compare; the defaulted equality lets EXPECT_EQ
// compare whole records.
struct Record {
    std::string name;
    int32_t privilege;
    uint32_t kind;
    bool operator==(const Record &) const = default;
};

// The slot's record by both readers, which agree.
Record record_of(int32_t slot)
{
    sys_local_user_t a, b;
    // Both records are filled with the same non-zero pattern first. A byte that either reader
    // leaves unwritten then shows as a difference, or fails the zero checks, rather than matching
    // by chance.
    memset(&a, 0x5a, sizeof a);
    memset(&b, 0x5a, sizeof b);
    EXPECT_EQ(cfg_sys_localUser_get(slot, &a), SYS_ERR_OK);
    EXPECT_EQ(sal_sys_localUser_get(slot, &b), SYS_ERR_OK);
    // The cfg and sal readers must hand back byte-identical records for every slot.
    EXPECT_EQ(memcmp(&a, &b, sizeof a), 0) << slot;
    const sys_local_user_t zero = {};
    // Neither reader returns a password, not even for a plain account: the password area always
    // comes back all zero.
    EXPECT_EQ(memcmp(a.password, zero.password, sizeof a.password), 0) << "no password handed out";
    EXPECT_EQ(memcmp(a.rest, zero.rest, sizeof a.rest), 0);
    // The name must end inside the array, so building the std::string below stays in bounds.
    EXPECT_EQ(a.username[sizeof a.username - 1], '\0');
    return {a.username, a.privilege, a.password_kind};
}

std::vector<int32_t> methods_of(int32_t line)
{
    // Filled with -9, which is not a method code, so any entry the getter does not write shows up
    // in the comparison.
    std::vector<int32_t> list(AAA_METHOD_LIST_LEN, -9);
    EXPECT_EQ(sal_aaa_loginAuthTypePrio_get(line, list.data()), SYS_ERR_OK) << line;
    return list;
}

} // namespace

TEST_F(Aaa, FactoryAdminTakesTheFactoryPasswordSetting)
{
    const std::string factory = factory_password();
    // The refused cases below, such as dropping the first character, only mean something when the
    // factory password is non-empty.
    ASSERT_FALSE(factory.empty());
    // Slot 0 starts as the factory admin at privilege 15 with a plain password. Every other slot
    // starts empty, with privilege -1 and no password.
    EXPECT_EQ(record_of(0), (Record{"admin", 15, SYS_PASSWORD_PLAIN}));
    for (int32_t slot = 1; slot < SYS_LOCAL_USER_SLOTS; slot++)
        EXPECT_EQ(record_of(slot), (Record{"", -1, SYS_PASSWORD_NONE})) << slot;

    // Only the exact name and password open the account. The empty password, an extra character, a
    // missing first character, a capital letter and a trailing space are each refused.
    struct Case {
        std::string name, password;
        int32_t privilege;
    } cases[] = {
        {"admin", factory, 15},
        {"admin", "", -1},
        {"admin", factory + "x", -1},
        {"admin", factory.substr(1), -1},
        {"Admin", factory, -1},
        {"admin ", factory, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(login(c.name, c.password), c.privilege) << c.name << "/" << c.password;

    // While no account is stored, the factory setting takes effect at once: the old password stops
    // working and the new one opens admin.
    ASSERT_EQ(cfg_sys_factoryAdminPassword_set("n3w-Factory"), SYS_ERR_OK);
    EXPECT_EQ(login("admin", factory), -1);
    EXPECT_EQ(login("admin", "n3w-Factory"), 15);

    // A first stored account stores the admin along, as it is at that time.
    ASSERT_EQ(set_user(1, "bob", 1, "pw"), SYS_ERR_OK);
    // After the first account was stored, the admin stays on "n3w-Factory". A later change of the
    // factory setting no longer reaches it.
    ASSERT_EQ(cfg_sys_factoryAdminPassword_set("later"), SYS_ERR_OK);
    EXPECT_EQ(login("admin", "n3w-Factory"), 15);
    EXPECT_EQ(login("admin", "later"), -1);
    EXPECT_EQ(login("bob", "pw"), 1);
}

// The factory account's hash is made when the unit is laid out and when its
// password is set, not at a login: logins leave the stored record alone.
TEST_F(Aaa, FactoryHashIsMadeAtSetUpNotAtLogin)
{
    const std::string factory = factory_password();
    // Reads the state store's factory-hash record, or "<absent>" when there is none, so the
    // comparisons still work when the key is missing.
    auto record = [] {
        std::string r;
        return store_get(STORE_STATE, "sim.aaa.factoryHash", r) ? r : "<absent>";
    };
    const std::string initial = record();
    // The record starts with the built-in tag and a "$6$" crypt hash, and it must not contain the
    // plain factory password.
    ASSERT_EQ(initial.rfind("built-in $6$", 0), 0u) << initial;
    EXPECT_EQ(initial.find(factory), std::string::npos);

    // Each step runs, then the given password must open admin, and the record must differ from the
    // previous step's exactly when remade is set.
    struct Step {
        const char *name;
        std::function<void()> run;
        std::string password; // the factory account's after the step
        bool remade;          // the record is another one afterwards
    } steps[] = {
        {"logins", [] {}, factory, false},
        {"factory defaults", [] { ASSERT_EQ(sim_config_factory(), SYS_ERR_OK); }, factory, false},
        {"switchsim factory", [this] { ASSERT_EQ(switchsim("factory", {}), 0); }, factory, false},
        {"switchsim set", [this] { ASSERT_EQ(switchsim("set", {"sys.factoryAdminPassword", "S1mset"}), 0); },
         "S1mset", true},
        {"platform set", [] { ASSERT_EQ(cfg_sys_factoryAdminPassword_set("Pl4tform"), SYS_ERR_OK); }, "Pl4tform",
         true},
        {"file written by other means",
         [] {
             // The product configuration is written from a child process. This process then learns
             // of the new password only through the file, not through its own setter; the child
             // returns 0 on success.
             ASSERT_EQ(run_in_child([] { return product_conf_set(PRODUCT_FACTORY_PASSWORD, "0ther") ? 1 : 0; }), 0);
         },
         "0ther", true},
        {"unit laid out again", [] { ASSERT_EQ(sim_unit_init(nullptr), SYS_ERR_OK); }, factory, true},
    };
    // Holds the previous step's record, so each step is compared with the one before it.
    std::string before = initial;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        EXPECT_EQ(login("admin", step.password), 15);
        EXPECT_EQ(login("admin", step.password + "x"), -1);
        // The record is read twice, with another login in between, to show that logins never
        // rewrite it.
        const std::string after = record();
        EXPECT_EQ(after != before, step.remade) << before << " / " << after;
        EXPECT_EQ(record(), after) << "the login made no other";
        EXPECT_EQ(login("admin", step.password), 15);
        EXPECT_EQ(record(), after);
        before = after;
    }
    // The first account written stores the factory account along, still
    // opened by the factory password.
    ASSERT_EQ(set_user(1, "bob", 1, "pw"), SYS_ERR_OK);
    EXPECT_EQ(login("admin", factory), 15);
    EXPECT_EQ(login("bob", "pw"), 1);
}

TEST_F(Aaa, DeletedAdminDoesNotComeBack)
{
    // Deleting admin by name empties slot 0. Neither the name lookup nor a direct password check
    // on index 0 falls back to the factory account afterwards.
    ASSERT_EQ(sal_sys_localUser_del("admin"), SYS_ERR_OK);
    EXPECT_EQ(login("admin", factory_password()), -1);
    EXPECT_EQ(record_of(0).privilege, -1);
    int32_t privilege;
    EXPECT_NE(sal_aaa_localLoginPassword_authen(0, factory_password().c_str(), &privilege), SYS_ERR_OK);
}

TEST_F(Aaa, PasswordsAreKeptOnlyAsSaltedHashes)
{
    // Two accounts share one password, so their stored hashes can be compared.
    ASSERT_EQ(set_user(2, "alice", 15, "same-Secret"), SYS_ERR_OK);
    ASSERT_EQ(set_user(3, "bob", 1, "same-Secret"), SYS_ERR_OK);
    std::string a, b;
    // Hashes are kept in the configuration store under user.<slot>.hash.
    ASSERT_TRUE(store_get(STORE_CONFIG, "user.2.hash", a));
    ASSERT_TRUE(store_get(STORE_CONFIG, "user.3.hash", b));
    EXPECT_EQ(a.rfind("$6$", 0), 0u) << a;
    EXPECT_NE(a, b) << "each hash has its own salt";
    // Every key of both stores is scanned, so the plain password appears in no stored value.
    for (StoreDb db : {STORE_CONFIG, STORE_STATE}) {
        std::vector<StoreEntry> entries;
        ASSERT_EQ(store_list(db, "", entries), SYS_ERR_OK);
        for (const StoreEntry &e : entries)
            EXPECT_EQ(e.value.find("same-Secret"), std::string::npos) << e.key;
    }
    EXPECT_EQ(login("alice", "same-Secret"), 15);
    EXPECT_EQ(login("bob", "same-Secret"), 1);
}

TEST_F(Aaa, LocalAccounts)
{
    // Slot 0 can be overwritten; after this the admin opens only with the new password.
    ASSERT_EQ(set_user(0, "admin", 15, "Adm1n"), SYS_ERR_OK);
    ASSERT_EQ(set_user(1, "bob", 1, "bob-pw"), SYS_ERR_OK);
    ASSERT_EQ(set_user(5, "carol", 7, nullptr), SYS_ERR_OK);
    // A 32-character name and password are accepted. The case with 31 'p's shows the whole
    // password is compared, not a prefix.
    ASSERT_EQ(set_user(7, std::string(32, 'd').c_str(), 1, std::string(32, 'p').c_str()), SYS_ERR_OK);
    // Renamed with its password kept.
    ASSERT_EQ(set_user(4, "erin", 1, "erin-pw"), SYS_ERR_OK);
    // The HASH kind with an empty password keeps the slot's stored hash. The account is renamed to
    // erin2 at privilege 15, still opens with erin-pw, and the old name no longer logs in.
    ASSERT_EQ(set_user(4, "erin2", 15, "", SYS_PASSWORD_HASH), SYS_ERR_OK);
    struct Case {
        std::string name, password;
        int32_t privilege;
    } cases[] = {
        {"admin", "Adm1n", 15},
        {"admin", "adm1n", -1},
        {"bob", "bob-pw", 1},
        {"bob", "", -1},
        {"bo", "bob-pw", -1},
        {"bobb", "bob-pw", -1},
        {"carol", "", 7},
        {"carol", "x", -1},
        {std::string(32, 'd'), std::string(32, 'p'), 1},
        {std::string(32, 'd'), std::string(31, 'p'), -1},
        {"erin2", "erin-pw", 15},
        {"erin", "erin-pw", -1},
        {"", "", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(login(c.name, c.password), c.privilege) << c.name << "/" << c.password;

    EXPECT_EQ(record_of(1), (Record{"bob", 1, SYS_PASSWORD_PLAIN}));
    EXPECT_EQ(record_of(4), (Record{"erin2", 15, SYS_PASSWORD_PLAIN})) << "kept with its kind";
    EXPECT_EQ(record_of(5), (Record{"carol", 7, SYS_PASSWORD_NONE}));
    EXPECT_EQ(record_of(6), (Record{"", -1, SYS_PASSWORD_NONE}));
    ASSERT_EQ(sal_sys_localUser_del("bob"), SYS_ERR_OK);
    EXPECT_EQ(login("bob", "bob-pw"), -1);
    EXPECT_EQ(record_of(1), (Record{"", -1, SYS_PASSWORD_NONE}));

    // The -7 sentinel shows that failed password checks leave the output untouched. The indexes
    // tried are: out of range low, the slot bob was deleted from, a never-used slot, and one past
    // the end.
    int32_t privilege = -7;
    for (int32_t index : {-1, 1, 6, SYS_LOCAL_USER_SLOTS})
        EXPECT_NE(sal_aaa_localLoginPassword_authen(index, "", &privilege), SYS_ERR_OK) << index;
    EXPECT_EQ(privilege, -7);
    sys_local_user_t r;
    for (int32_t slot : {-1, SYS_LOCAL_USER_SLOTS}) {
        EXPECT_EQ(cfg_sys_localUser_get(slot, &r), SYS_ERR_OUT_OF_RANGE);
        EXPECT_EQ(sal_sys_localUser_get(slot, &r), SYS_ERR_OUT_OF_RANGE);
    }
    // Deletion reports its failures as negative codes, unlike the set and get calls above.
    EXPECT_EQ(sal_sys_localUser_del("bob"), -SYS_ERR_ENTRY_NOT_FOUND);
    EXPECT_EQ(sal_sys_localUser_del(""), -SYS_ERR_ENTRY_NOT_FOUND);
    EXPECT_EQ(sal_sys_localUser_del(nullptr), -SYS_ERR_NULL_POINTER);
}

TEST_F(Aaa, RefusedAccountsChangeNothing)
{
    // Two existing accounts give the duplicate-name case and the keep-the-hash case something to
    // collide with. The configuration dump taken here must be unchanged after every refusal.
    ASSERT_EQ(set_user(1, "bob", 1, "bob-pw"), SYS_ERR_OK);
    ASSERT_EQ(set_user(2, "carol", 1, nullptr), SYS_ERR_OK);
    std::string before;
    ASSERT_EQ(sim_config_dump(before), SYS_ERR_OK);
    struct Case {
        int32_t slot;
        std::string name;
        int32_t privilege;
        const char *password;
        uint32_t kind;
        int32_t rc;
    } cases[] = {
        {SYS_LOCAL_USER_SLOTS, "x", 1, "p", SYS_PASSWORD_PLAIN, SYS_ERR_OUT_OF_RANGE},
        {-1, "x", 1, "p", SYS_PASSWORD_PLAIN, SYS_ERR_OUT_OF_RANGE},
        {3, "x", 16, "p", SYS_PASSWORD_PLAIN, SYS_ERR_OUT_OF_RANGE},
        {3, "x", -1, "p", SYS_PASSWORD_PLAIN, SYS_ERR_OUT_OF_RANGE},
        {3, "", 1, "p", SYS_PASSWORD_PLAIN, SYS_ERR_INPUT},
        {3, "a\tb", 1, "p", SYS_PASSWORD_PLAIN, SYS_ERR_INPUT},
        {3, "bob", 1, "p", SYS_PASSWORD_PLAIN, SYS_ERR_ENTRY_EXIST},
        {3, "x", 1, "p", 3, SYS_ERR_INPUT},
        {2, "carol", 1, "", SYS_PASSWORD_HASH, SYS_ERR_INPUT}, // no password to keep
    };
    for (const Case &c : cases)
        EXPECT_EQ(set_user(c.slot, c.name.c_str(), c.privilege, c.password, c.kind), c.rc) << c.slot << c.name;
    // A name that fills its array without a terminator is refused with SYS_ERR_INPUT. A password
    // with the same fault, after the name is fixed, gives SYS_ERR_STRING instead.
    sys_local_user_t unterminated = {};
    memset(unterminated.username, 'n', sizeof unterminated.username);
    unterminated.privilege = 1;
    EXPECT_EQ(sal_sys_localUser_set(3, &unterminated), SYS_ERR_INPUT);
    // Copies "n" together with its terminator.
    memcpy(unterminated.username, "n", 2);
    memset(unterminated.password, 'p', sizeof unterminated.password);
    unterminated.password_kind = SYS_PASSWORD_PLAIN;
    EXPECT_EQ(sal_sys_localUser_set(3, &unterminated), SYS_ERR_STRING);
    std::string after;
    ASSERT_EQ(sim_config_dump(after), SYS_ERR_OK);
    EXPECT_EQ(after, before);
}

TEST_F(Aaa, LoginMethodLists)
{
    // Every line starts as {2,0,0,0,0,0}: local login only, with 0 as an empty entry.
    for (int32_t line = 0; line < AAA_LINE_COUNT; line++)
        EXPECT_EQ(methods_of(line), (std::vector<int32_t>{2, 0, 0, 0, 0, 0})) << line;
    // The entries after the third are zero through aggregate initialisation.
    const int32_t list[AAA_METHOD_LIST_LEN] = {AAA_METHOD_LOCAL, AAA_METHOD_RADIUS, AAA_METHOD_TACACS};
    ASSERT_EQ(sal_aaa_loginAuthTypePrio_set(AAA_LINE_HTTP, list), SYS_ERR_OK);
    // The read-back shows LOCAL, RADIUS and TACACS stored as codes 2, 5 and 6. The HTTPS line
    // keeps its default, so a list only affects its own line.
    EXPECT_EQ(methods_of(AAA_LINE_HTTP), (std::vector<int32_t>{2, 5, 6, 0, 0, 0}));
    EXPECT_EQ(methods_of(AAA_LINE_HTTPS), (std::vector<int32_t>{2, 0, 0, 0, 0, 0}));
    // Any known codes in any order, repeated or after an empty entry.
    const std::vector<std::vector<int32_t>> lists = {
        {6, 5, 4, 2, 1, 0}, {2, 5, 5, 5, 5, 2}, {0, 2, 0, 0, 0, 5}, {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0},
    };
    // Each list is stored and read back exactly as given. There is no reordering, dropping of
    // repeats or packing of the gaps left by zero entries.
    for (const auto &l : lists) {
        ASSERT_EQ(sal_aaa_loginAuthTypePrio_set(AAA_LINE_CONSOLE, l.data()), SYS_ERR_OK);
        EXPECT_EQ(methods_of(AAA_LINE_CONSOLE), l);
    }
    // Codes 3, 7 and -1 are refused even in the last position. The HTTP list keeps its earlier
    // value afterwards.
    for (int32_t code : {3, 7, -1}) {
        const int32_t bad[AAA_METHOD_LIST_LEN] = {2, 0, 0, 0, 0, code};
        EXPECT_EQ(sal_aaa_loginAuthTypePrio_set(AAA_LINE_HTTP, bad), SYS_ERR_INPUT) << code;
    }
    EXPECT_EQ(methods_of(AAA_LINE_HTTP), (std::vector<int32_t>{2, 5, 6, 0, 0, 0}));

    int32_t out[AAA_METHOD_LIST_LEN];
    // Line -1 and AAA_LINE_COUNT are out of range for both reading and writing.
    for (int32_t line : {-1, int32_t(AAA_LINE_COUNT)}) {
        EXPECT_EQ(sal_aaa_loginAuthTypePrio_get(line, out), SYS_ERR_OUT_OF_RANGE);
        EXPECT_EQ(sal_aaa_loginAuthTypePrio_set(line, list), SYS_ERR_OUT_OF_RANGE);
    }
}

TEST_F(Aaa, SnmpNotificationReachesTheEventLog)
{
    EXPECT_EQ(sal_snmp_authenticationFailure_send(), SYS_ERR_OK);
    // The event log holds exactly this one line.
    EXPECT_EQ(read_text(sim_test_root() + "/var/log/eventlog"),
              "notice SNMP authentication failure notification sent\n");
}

TEST_F(Aaa, WebUserIsTheOneTheRequestNames)
{
    // The web user lives in the request's process: a child starts without one.
    const struct {
        std::string name;
        uint32_t type;
        int32_t rc;
        std::string read_name; // what the request reads afterwards ("" none)
        uint32_t read_type;
    } cases[] = {
        {"boss", AAA_METHOD_LOCAL, SYS_ERR_OK, "boss", AAA_METHOD_LOCAL},
        {"", AAA_METHOD_LOCAL, SYS_ERR_INPUT, "boss", AAA_METHOD_LOCAL},
        {std::string(33, 'u'), AAA_METHOD_RADIUS, SYS_ERR_INPUT, "boss", AAA_METHOD_LOCAL},
        {"far", AAA_METHOD_RADIUS, SYS_ERR_OK, "far", AAA_METHOD_RADIUS},
        {std::string(32, 'u'), AAA_METHOD_TACACS, SYS_ERR_OK, std::string(32, 'u'), AAA_METHOD_TACACS},
    };
    EXPECT_EQ(run_in_child([&] {
                  char name[33];
                  uint32_t type = 0;
                  // A fresh child has no web user, so both getters report ENTRY_NOT_FOUND. The
                  // return value 100 cannot be mistaken for a step number.
                  if (sal_sys_webUsername_get(name) != SYS_ERR_ENTRY_NOT_FOUND ||
                      sal_sys_webAuthType_get(&type) != SYS_ERR_ENTRY_NOT_FOUND)
                      return 100;
                  int step = 0;
                  // Returns the number of the first case that differs from its expectation. A
                  // refused name (empty, or 33 characters) leaves the previous web user in place,
                  // while 32 characters are accepted.
                  for (const auto &c : cases) {
                      ++step;
                      if (web_user_set(c.name.c_str(), c.type) != c.rc ||
                          sal_sys_webUsername_get(name) != SYS_ERR_OK || name != c.read_name ||
                          sal_sys_webAuthType_get(&type) != SYS_ERR_OK || type != c.read_type)
                          return step;
                  }
                  return 0;
              }),
              0);
}

TEST_F(Aaa, EveryCallHasItsFailureRule)
{
    const int32_t methods[AAA_METHOD_LIST_LEN] = {AAA_METHOD_LOCAL};
    // This one record is shared by several calls. cfg_sys_localUser_get overwrites it with slot 0
    // before the set and add calls use it, so each call's normal result is measured rather than
    // assumed.
    sys_local_user_t record = {};
    strcpy(record.username, "x");
    record.privilege = 1;
    int32_t out[AAA_METHOD_LIST_LEN], index, privilege;
    const std::vector<std::pair<const char *, std::function<int32_t()>>> calls = {
        {"sal_aaa_loginAuthTypePrio_get", [&] { return sal_aaa_loginAuthTypePrio_get(0, out); }},
        {"sal_aaa_loginAuthTypePrio_set", [&] { return sal_aaa_loginAuthTypePrio_set(0, methods); }},
        {"sal_aaa_localLoginUsername_authen", [&] { return sal_aaa_localLoginUsername_authen("admin", &index); }},
        {"sal_aaa_localLoginPassword_authen",
         [&] { return sal_aaa_localLoginPassword_authen(0, factory_password().c_str(), &privilege); }},
        {"cfg_sys_localUser_get", [&] { return cfg_sys_localUser_get(0, &record); }},
        {"sal_sys_localUser_get", [&] { return sal_sys_localUser_get(0, &record); }},
        {"sal_sys_localUser_set", [&] { return sal_sys_localUser_set(1, &record); }},
        {"sal_sys_localUser_del", [&] { return sal_sys_localUser_del("nobody"); }},
        {"sal_sys_localUser_add", [&] { return sal_sys_localUser_add(record); }},
        {"sal_sys_localUserPasswdDirect_add", [&] { return sal_sys_localUserPasswdDirect_add(record); }},
        {"sal_sys_localLogin_auth", [&] { return sal_sys_localLogin_auth(&record, "", &privilege); }},
        {"sal_aaa_radiusLoginUsername_authen", [] { return sal_aaa_radiusLoginUsername_authen("u", "p"); }},
        {"sal_aaa_tacplusLogin_authen_quelmar", [] { return sal_aaa_tacplusLogin_authen_quelmar("u", "p"); }},
        {"sal_snmp_authenticationFailure_send", [] { return sal_snmp_authenticationFailure_send(); }},
    };
    for (const auto &[name, call] : calls) {
        // The normal result is taken before the failure is armed. The third call must return it
        // again, so the injected 99 affects only the call right after sim_fail_reset.
        int32_t normal = call();
        // The variable names the call being armed and is overwritten on each pass; sim_fail_reset
        // makes the model read it again.
        setenv("SWITCHSIM_FAIL", (std::string(name) + ":1:99").c_str(), 1);
        sim_fail_reset();
        EXPECT_EQ(call(), 99) << name;
        EXPECT_EQ(call(), normal) << name;
    }
}

TEST_F(Aaa, SwitchsimSetsAccountsMethodsAndServers)
{
    // The arguments are slot, name, privilege and an optional password; without a password the
    // account opens with the empty string.
    ASSERT_EQ(switchsim("user", {"1", "bob", "1", "bob-pw"}), 0);
    ASSERT_EQ(switchsim("user", {"2", "carol", "15"}), 0);
    EXPECT_EQ(login("bob", "bob-pw"), 1);
    EXPECT_EQ(login("carol", ""), 15);
    EXPECT_EQ(login("admin", factory_password()), 15);
    EXPECT_EQ(switchsim("user", {"3", "bob", "1"}), 1) << "name in use";
    ASSERT_EQ(switchsim("user-del", {"1"}), 0);
    EXPECT_EQ(login("bob", "bob-pw"), -1);

    // The first argument is the line number (4 reads back as the HTTPS line) and the second is a
    // comma-separated list of method codes.
    ASSERT_EQ(switchsim("login-methods", {"4", "2,5,6"}), 0);
    EXPECT_EQ(methods_of(AAA_LINE_HTTPS), (std::vector<int32_t>{2, 5, 6, 0, 0, 0}));

    struct Server {
        const char *command;
        int32_t (*authen)(const char *, const char *);
    } servers[] = {{"radius", sal_aaa_radiusLoginUsername_authen}, {"tacplus", sal_aaa_tacplusLogin_authen_quelmar}};
    for (const Server &s : servers) {
        // With no answer set, a server call reports SYS_ERR_SERVER_UNREACHABLE. Each code set
        // through switchsim is returned as-is, including 0 and negative values, and "unreachable"
        // brings the default back.
        int32_t unreachable = s.authen("u", "p");
        EXPECT_EQ(unreachable, SYS_ERR_SERVER_UNREACHABLE) << s.command << ": no answer by default";
        for (const char *code : {"0", "289", "56", "57", "-3"}) {
            ASSERT_EQ(switchsim(s.command, {code}), 0);
            EXPECT_EQ(s.authen("u", "p"), atoi(code)) << s.command << " " << code;
        }
        ASSERT_EQ(switchsim(s.command, {"unreachable"}), 0);
        EXPECT_EQ(s.authen("u", "p"), unreachable) << s.command;
    }
}

TEST_F(Aaa, SwitchsimRefusesBadArguments)
{
    std::string before;
    ASSERT_EQ(sim_config_dump(before), SYS_ERR_OK);
    const std::vector<std::pair<std::string, std::vector<std::string>>> bad = {
        {"user", {"1", "bob"}},
        {"user", {"1", "bob", "1", "pw", "extra"}},
        {"user", {"8", "bob", "1"}},
        {"user", {"x", "bob", "1"}},
        {"user", {"1", "bob", "16"}},
        {"user", {"1", "bob", "-1"}},
        {"user", {"1", "", "1"}},
        {"user", {"1", std::string(33, 'n'), "1"}},
        {"user", {"1", "bob", "1", std::string(33, 'p')}},
        {"user-del", {"8"}},
        {"user-del", {}},
        {"login-methods", {"5", "2"}},
        {"login-methods", {"3", ""}},
        {"login-methods", {"3", "2,,5"}},
        {"login-methods", {"3", "2,3"}},
        {"login-methods", {"3", "2,-1"}},
        {"login-methods", {"3", "2,5,6,1,4,2,5"}},
        {"radius", {"x"}},
        {"radius", {"1.5"}},
        {"tacplus", {""}},
        {"tacplus", {"4294967296"}},
    };
    // Each bad command exits with 2; the message shows only the first argument.
    for (const auto &[command, args] : bad)
        EXPECT_EQ(switchsim(command, args), 2) << command << " " << (args.empty() ? "" : args[0]);
    std::string after;
    ASSERT_EQ(sim_config_dump(after), SYS_ERR_OK);
    EXPECT_EQ(after, before);
    std::string value;
    // Bad server commands must also leave no stored answer behind in the state store.
    EXPECT_FALSE(store_get(STORE_STATE, "sim.radius.result", value));
    EXPECT_FALSE(store_get(STORE_STATE, "sim.tacplus.result", value));
}
