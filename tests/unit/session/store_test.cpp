// The session table file: refresh, expiry and deletion, whichever way the
// table is read, and what a damaged or missing file does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "session/store.h"
#include "tests/support/cgi_process.h"
#include "tests/support/files.h"
#include "tests/support/program_root.h"

namespace {

// Each test gets a unit root with /var and /tmp; the table is written and read at root +
// SESSION_FILE, and member reads values back through the JSON library.
class SessionStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { root = program_unit_root({"/var", "/tmp"}); }
    void write_table(const std::string &text) { write_text(root + SESSION_FILE, text); }
    std::string table() { return read_text(root + SESSION_FILE); }
    // Fails the test when the table is missing; inode and modification time tell a write in place
    // from a replaced file.
    struct stat file_stat()
    {
        struct stat st {};
        EXPECT_EQ(stat((root + SESSION_FILE).c_str(), &st), 0);
        return st;
    }
    // An old modification time, so that any write shows.
    void age_table()
    {
        // Access and modification times are both set to a fixed old second, so a write within the
        // same second as write_table still shows.
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (root + SESSION_FILE).c_str(), old, 0), 0);
    }
    long long member(const std::string &id, const char *key)
    {
        json_ref t = parse_json(table());
        // A missing record or member, or a value that is not an integer, reads as 0 through
        // json_integer_value.
        return json_integer_value(json_object_get(json_object_get(t.get(), id.c_str()), key));
    }
    std::string root;
};

// Shaped as login IDs: a digit, a colon and 32 hexadecimal digits.
const std::string ID = "7:0123456789ABCDEF0123456789ABCDEF";
const std::string OTHER = "1:FEDCBA9876543210FEDCBA9876543210";

// A record in the printed layout the later tests compare byte for byte; updatetime is the time-out
// added to lasttime, 0 meaning none.
std::string record(long long lasttime, long long updatetime, int level = 7, const char *name = "admin")
{
    return R"({"username": ")" + std::string(name) + R"(", "ip": "", "level": )" + std::to_string(level) +
           R"(, "lasttime": )" + std::to_string(lasttime) + R"(, "starttime": 1, "updatetime": )" +
           std::to_string(updatetime) + R"(, "authtype": 2})";
}

TEST_F(SessionStoreTest, RefreshAndExpiryAtTheBoundary)
{
    // The same rules whether the scanner reads the table or the full parser
    // has to (an escaped key elsewhere makes the scanner give up).
    for (const std::string &extra : {std::string(), std::string(R"(, "\u0031:x": {})")}) {
        write_table("{\"" + ID + "\": " + record(100, 30) + ", \"" + OTHER + "\": " + record(5, 0, 1, "guest") +
                    extra + "}");
        // Worked: lasttime 100 plus updatetime 30 gives 130, so 130 is alive and moves lasttime to
        // 130; 160 is alive and moves it to 160; 191 is past 190, so the record expires and is
        // removed, and a second call finds nothing.
        EXPECT_EQ(session_refresh_level(ID.c_str(), 130), 7) << extra;
        EXPECT_EQ(member(ID, "lasttime"), 130);
        EXPECT_EQ(session_refresh_level(ID.c_str(), 160), 7);
        EXPECT_EQ(session_refresh_level(ID.c_str(), 191), SESSION_EXPIRED);
        EXPECT_EQ(session_refresh_level(ID.c_str(), 191), SESSION_MISSING);
        // "updatetime" 0 never expires; the other session is untouched.
        EXPECT_EQ(session_refresh_level(OTHER.c_str(), 1000000), 1);
        EXPECT_EQ(member(OTHER, "starttime"), 1);
        // An empty ID matches no record.
        EXPECT_EQ(session_refresh_level("", 1), SESSION_MISSING);
    }
}

TEST_F(SessionStoreTest, OddRecordsReadAsTheParserReadsThem)
{
    struct {
        std::string record;
        long now;
        int result;
        long long lasttime_after;
    } cases[] = {
        {R"({"level": 4, "updatetime": 30})", 30, 4, 30}, // no clock value reads as 0
        {R"({"level": 4, "updatetime": 30})", 31, SESSION_EXPIRED, 0},
        {R"({"level": 4, "lasttime": 40.5, "updatetime": 30})", 25, 4, 25}, // not an integer: 0
        {R"({"level": 4, "lasttime": 40, "updatetime": 2147483647})", 2147483687L, 4, 2147483687L}, // no overflow
        {R"({"level": 4, "lasttime": 40, "updatetime": 2147483647})", 2147483688L, SESSION_EXPIRED, 0},
        {R"({"lasttime": 40})", 41, 0, 41}, // no level
    };
    for (const auto &c : cases) {
        write_table("{\"" + ID + "\": " + c.record + "}");
        EXPECT_EQ(session_refresh_level(ID.c_str(), c.now), c.result) << c.record << " at " << c.now;
        // After expiry the record is gone, and member reads 0.
        EXPECT_EQ(member(ID, "lasttime"), c.lasttime_after) << c.record << " at " << c.now;
    }
}

TEST_F(SessionStoreTest, RefreshNamesTheOwner)
{
    // The same owner whether the scanner reads the record or the full parser
    // has to (an escaped name, an escaped key elsewhere, an expired record).
    struct {
        std::string record, extra;
        std::string username;
        long long authtype;
    } cases[] = {
        {R"({"username": "boss", "level": 7, "lasttime": 1, "updatetime": 0, "authtype": 5})", "", "boss", 5},
        {R"({"username": "boss", "level": 7, "lasttime": 1, "updatetime": 0, "authtype": 6})", R"(, "\u0031:x": {})",
         "boss", 6},
        {R"({"username": "b\u006fss", "level": 7, "lasttime": 1, "updatetime": 0, "authtype": 2})", "", "boss", 2},
        {R"({"username": "Zoë", "level": 7, "lasttime": 1, "updatetime": 0, "authtype": 2})", "", "Zoë", 2},
        {R"({"level": 7, "lasttime": 1, "updatetime": 0})", "", "", 0},
        {R"({"username": 3, "level": 7, "lasttime": 1, "updatetime": 0, "authtype": "2"})", "", "", 0},
    };
    for (const auto &c : cases) {
        write_table("{\"" + ID + "\": " + c.record + c.extra + "}");
        // owner starts with values that must be overwritten for a live session; a missing or
        // wrongly typed username or authtype gives "" and 0.
        session_owner owner{"before", 99};
        EXPECT_EQ(session_refresh_level(ID.c_str(), 10, &owner), 7) << c.record;
        EXPECT_EQ(owner.username, c.username) << c.record;
        EXPECT_EQ(owner.authtype, c.authtype) << c.record;
        EXPECT_EQ(member(ID, "lasttime"), 10) << c.record;
    }
    // A session that is not alive names nobody.
    write_table("{\"" + ID + "\": " + record(1, 5) + "}");
    session_owner owner{"before", 99};
    EXPECT_EQ(session_refresh_level(ID.c_str(), 10, &owner), SESSION_EXPIRED);
    // An expired session leaves owner as it was.
    EXPECT_EQ(owner.username, "before");
}

TEST_F(SessionStoreTest, DamagedOrMissingTable)
{
    // Empty, cut-off, wrong-type and trailing-comma tables: refresh reports SESSION_UNREADABLE,
    // while the query reports only SESSION_MISSING.
    for (const char *bad : {"", "{", "[]", "{\"a\": 1,}", "null"}) {
        write_table(bad);
        EXPECT_EQ(session_refresh_level(ID.c_str(), 1), SESSION_UNREADABLE) << bad;
        EXPECT_EQ(querySessionState(("SESSION_ID_HALVO=" + ID).c_str(), ""), SESSION_MISSING) << bad;
        // A login starts a fresh table rather than locking everybody out.
        EXPECT_EQ(form_json_add_session(SESSION_FILE, "admin", "10.0.0.1", ID.c_str(), 7, 5, 2), 1) << bad;
        EXPECT_EQ(member(ID, "lasttime"), 5);
    }
    struct stat st {};
    ASSERT_EQ(stat((root + SESSION_FILE).c_str(), &st), 0);
    // The table the login wrote is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SessionStoreTest, QueryChangesNothingAndRemovalByName)
{
    const std::string a = "4:" + std::string(32, 'A'), b = "7:" + std::string(32, 'B');
    write_table("{\"" + a + "\": " + record(0, 0, 4, "admin") + ", \"" + ID + "\": " + record(0, 0, 7, "admin") +
                ", \"" + b + "\": " + record(0, 0, 7, "admin2") + "}");
    const std::string before = table();
    // The ID is found after another cookie pair; the query returns 0 and leaves the file byte for
    // byte as it was.
    EXPECT_EQ(querySessionState(("x=1; SESSION_ID_HALVO=" + ID).c_str(), ""), 0);
    EXPECT_EQ(table(), before);
    EXPECT_EQ(check_userlevel(("SESSION_ID_HALVO=" + a).c_str()), 4);

    // With no session to keep, both of admin's sessions go, ID's included, and admin2's stays.
    removeSessionByName("admin");
    json_ref t = parse_json(table());
    EXPECT_EQ(json_object_size(t.get()), 1u);
    EXPECT_NE(json_object_get(t.get(), b.c_str()), nullptr);
}

TEST_F(SessionStoreTest, RemovalKeepingOneSession)
{
    const std::string a = "4:" + std::string(32, 'A'), b = "7:" + std::string(32, 'B');
    const std::string all = "{\"" + a + "\": " + record(0, 0, 4, "admin") + ", \"" + ID + "\": " +
                            record(0, 0, 7, "admin") + ", \"" + b + "\": " + record(0, 0, 7, "admin2") + "}";
    struct {
        const char *name;
        // A plain function pointer, which works because none of the lambdas captures anything.
        void (*remove)(const std::string &keep);
        std::string keep;
        std::vector<std::string> left;
    } cases[] = {
        {"the user's but one", [](const std::string &keep) { removeSessionByName("admin", keep.c_str()); }, ID,
         {ID, b}},
        {"the user's, keeping another user's", [](const std::string &keep) { removeSessionByName("admin", keep.c_str()); },
         b, {b}},
        {"all but one", [](const std::string &keep) { remove_other_sessions(keep.c_str()); }, a, {a}},
        {"all", [](const std::string &) { remove_other_sessions(nullptr); }, "", {}},
    };
    for (const auto &c : cases) {
        write_table(all);
        c.remove(c.keep);
        json_ref t = parse_json(table());
        std::vector<std::string> left;
        const char *id;
        json_t *value;
        json_object_foreach(t.get(), id, value)
            left.push_back(id);
        // Sorted, so the comparison does not depend on the order of iteration.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left) << c.name;
    }
}

TEST_F(SessionStoreTest, LoginReplacesTheUsersSessionsAndExpiredOnes)
{
    const std::string a = "4:" + std::string(32, 'A'), b = "7:" + std::string(32, 'B'),
                      c = "1:" + std::string(32, 'C');
    write_table("{\"" + a + "\": " + record(0, 0, 4, "admin") + ", \"" + b + "\": " + record(100, 30, 7, "oper") +
                ", \"" + c + "\": " + record(100, 31, 1, "guest") + "}");
    // At 131: oper's record (100 + 30 = 130) has expired and is dropped, guest's (100 + 31 = 131)
    // is alive, and admin's earlier session goes because admin logs in again. The new record gets
    // starttime equal to lasttime and updatetime 30.
    EXPECT_EQ(session_login_add("admin", "10.0.0.1", ID.c_str(), 7, 131, 2), 1);
    json_ref t = parse_json(table());
    EXPECT_EQ(json_object_size(t.get()), 2u) << table(); // oper's expired at 131, guest's is alive
    EXPECT_NE(json_object_get(t.get(), c.c_str()), nullptr);
    EXPECT_EQ(json_line(json_object_get(t.get(), ID.c_str())),
              R"({"username": "admin", "ip": "10.0.0.1", "level": 7, "lasttime": 131, "starttime": 131, "updatetime": 30, "authtype": 2})");
}

// The table as the library prints it after `change`: what every writer
// must leave in the file.
std::string printed_after(const std::string &text, const std::function<void(json_t *)> &change)
{
    json_ref t = parse_json(text);
    change(t.get());
    return json_line(t.get());
}

std::string table_of(const std::vector<std::pair<std::string, std::string>> &members, const std::string &extra = "")
{
    std::string out = "{";
    for (const auto &[id, value] : members)
        out += (out.size() > 1 ? ", \"" : "\"") + id + "\": " + value;
    return out + extra + "}";
}

TEST_F(SessionStoreTest, RefreshWritesOnlyItsClockValue)
{
    const std::string a = "4:" + std::string(32, 'A'), b = "1:" + std::string(32, 'B');
    // The others expire by 1000; this one never does.
    const std::string own = record(100, 0);
    const std::string before = table_of({{a, record(100, 30, 4, "oper")}, {ID, own}, {b, record(100, 30, 1, "guest")}});
    // Offset of the three digits "100" of ID's lasttime in the table text, found inside ID's own
    // record; the replace below swaps them for the new clock value.
    const size_t at = before.find(own) + own.find("\"lasttime\": 100") + std::string("\"lasttime\": ").size();
    struct {
        long now;
        bool same_file; // written in place; otherwise replaced whole
    } cases[] = {
        {130, true},   // same width
        {1000, false}, // one digit more
        {99, false},   // one digit less
    };
    // Same width: the file keeps its inode. One digit more or less: the inode changes, as the
    // replaced-whole flag expects.
    for (const auto &c : cases) {
        write_table(before);
        const ino_t inode = file_stat().st_ino;
        EXPECT_EQ(session_refresh_level(ID.c_str(), c.now), 7) << c.now;
        std::string expected = before;
        // The other records end at 130, yet at 1000 they are still in the expected text: a refresh
        // drops nothing and rewrites only its own lasttime.
        expected.replace(at, 3, std::to_string(c.now));
        // Every other byte as it was, and the table well formed.
        EXPECT_EQ(table(), expected) << c.now;
        EXPECT_EQ(member(ID, "lasttime"), c.now);
        EXPECT_EQ(file_stat().st_ino == inode, c.same_file) << c.now;
    }
}

TEST_F(SessionStoreTest, NothingWrittenWhenNothingChanges)
{
    const std::string b = "1:" + std::string(32, 'B');
    // At clock 100 nothing here has expired (ID's record ends at 130, b's never does), so no call
    // below has cause to write.
    const std::string before = table_of({{ID, record(100, 30)}, {b, record(90, 0, 1, "guest")}});
    struct {
        const char *name;
        std::function<void()> call;
    } cases[] = {
        {"refresh at the same clock value", [] { EXPECT_EQ(session_refresh_level(ID.c_str(), 100), 7); }},
        {"time-out set to what it is", [] { EXPECT_EQ(form_json_updatetimer_session(ID.c_str(), "", 100, 30), 0); }},
        {"logout of an unknown session", [] { EXPECT_EQ(session_delete(OTHER.c_str(), 100), 0); }},
        {"removal of a user without sessions", [] { removeSessionByName("nobody"); }},
        {"query", [] { EXPECT_EQ(querySessionState(("SESSION_ID_HALVO=" + ID).c_str(), ""), 0); }},
    };
    for (const auto &c : cases) {
        write_table(before);
        // With the old time set, a rewrite shows in the mtime even when it happens within the same
        // second.
        age_table();
        const struct stat st = file_stat();
        c.call();
        EXPECT_EQ(table(), before) << c.name;
        // Same inode and same mtime: the file was neither replaced nor written.
        EXPECT_EQ(file_stat().st_ino, st.st_ino) << c.name;
        EXPECT_EQ(file_stat().st_mtim.tv_sec, st.st_mtim.tv_sec) << c.name;
    }
}

TEST_F(SessionStoreTest, WritersDropEveryUsersExpiredSessions)
{
    // At 131: oper's session has expired, guest's is alive at the boundary,
    // nobody's never expires. The same whether the scanner copies the table
    // or the library has to read it (a key with an escape, a real number, a
    // blank too many).
    const std::string a = "4:" + std::string(32, 'A'), b = "1:" + std::string(32, 'B'),
                      c = "1:" + std::string(32, 'C'), d = "1:" + std::string(32, 'D');
    const std::string fresh = "7:" + std::string(32, 'E');
    // d's record, at lasttime 1 with updatetime 1, has also expired at 131, so a and d are the two
    // that every writer drops.
    const std::vector<std::pair<std::string, std::string>> members = {
        {a, record(100, 30, 4, "oper")},
        {ID, record(120, 30)},
        {b, record(100, 31, 1, "guest")},
        {c, record(5, 0, 1, "nobody")},
        {d, R"({"username": "old", "ip": "", "lasttime": 1, "updatetime": 1})"}};
    struct {
        const char *name;
        std::function<void()> call;
        std::function<void(json_t *)> change;
    } cases[] = {
        {"time-out", [] { EXPECT_EQ(form_json_updatetimer_session(ID.c_str(), "", 131, 600), 0); },
         [](json_t *t) {
             json_t *own = json_object_get(t, ID.c_str());
             json_object_set_new(own, "lasttime", json_integer(131));
             json_object_set_new(own, "updatetime", json_integer(600));
         }},
        {"logout", [] { EXPECT_EQ(session_delete(ID.c_str(), 131), 0); },
         [](json_t *t) { json_object_del(t, ID.c_str()); }},
        {"login",
         [&] { EXPECT_EQ(session_login_add("admin", "10.0.0.1", fresh.c_str(), 7, 131, 2), 1); },
         [&](json_t *t) {
             // ID belongs to admin, so logging admin in again removes it and adds the fresh
             // record.
             json_object_del(t, ID.c_str());
             json_object_set_new(t, fresh.c_str(), parse_json(R"({"username": "admin", "ip": "10.0.0.1", "level": 7, "lasttime": 131, "starttime": 131, "updatetime": 30, "authtype": 2})").release());
         }},
    };
    for (const std::string &extra : {std::string(), std::string(R"(, "\u0031:x": {})"),
                                      std::string(R"(, "1:y": {"lasttime": 2.5})"), std::string(R"(, "1:z": {"ip":""})")}) {
        for (const auto &w : cases) {
            const std::string before = table_of(members, extra);
            write_table(before);
            w.call();
            const std::string expected = printed_after(before, [&](json_t *t) {
                w.change(t);
                // Added to every case's change: the expired records of a and d go, whatever the
                // writer.
                for (const std::string &gone : {a, d})
                    json_object_del(t, gone.c_str());
            });
            // The table must equal the library's printing of the parsed, changed table.
            EXPECT_EQ(table(), expected) << w.name << extra;
        }
    }
}

TEST_F(SessionStoreTest, WrittenAsTheLibraryPrintsIt)
{
    // Whatever the records hold, the table is left as the library would
    // print it after the change: records copied as they stand only when
    // they are already in that form.
    const std::string b = "1:" + std::string(32, 'B');
    const std::string odd[] = {
        R"({"username": "Zo\u00eb", "ip": "", "lasttime": 5, "updatetime": 0})",       // an escape the library does not write
        R"({"username": "Zoë \"x\"\n", "ip": "a\/b", "lasttime": 5, "updatetime": 0})", // some it writes, one it does not
        R"({"username": "x", "lasttime": 5, "lasttime": 6, "updatetime": 0})",        // a member twice
        R"({"username":"x", "tags": [1,2], "lasttime": 5})",                            // blanks of another printer
        R"({"username": "x", "tags": [1, {"a": null}], "n": -0, "t": true, "f": false})",
        R"([1, "two"])",
        R"("just text")",
        R"({})",
    };
    for (const std::string &other : odd) {
        // Also with the session's own record missing both clock members.
        for (const std::string &own : {record(100, 30), std::string(R"({"username": "admin", "level": 7})")}) {
            const std::string before = table_of({{b, other}, {ID, own}});
            write_table(before);
            // 0 is what the time-out update returns on success in these tests.
            EXPECT_EQ(form_json_updatetimer_session(ID.c_str(), "", 110, 45), 0) << other;
            EXPECT_EQ(table(), printed_after(before, [](json_t *t) {
                          json_t *r = json_object_get(t, ID.c_str());
                          json_object_set_new(r, "lasttime", json_integer(110));
                          json_object_set_new(r, "updatetime", json_integer(45));
                      }))
                << other << " " << own;
        }
        // The same key twice in the table itself.
        const std::string twice = table_of({{b, other}, {ID, record(100, 30)}, {b, record(1, 0)}});
        write_table(twice);
        EXPECT_EQ(session_delete(ID.c_str(), 110), 0);
        EXPECT_EQ(table(), printed_after(twice, [](json_t *t) { json_object_del(t, ID.c_str()); })) << other;
    }
}

TEST_F(SessionStoreTest, LoginOverASessionOfTheSameIdKeepsItsPlace)
{
    const std::string a = "4:" + std::string(32, 'A'), b = "1:" + std::string(32, 'B');
    const std::string before = table_of({{a, record(100, 0, 4, "oper")}, {ID, record(100, 0, 1, "guest")}, {b, record(100, 0, 1, "guest")}});
    write_table(before);
    // ID already holds a guest record between a and b; the expected text is the library's own
    // replacement of that key, with the new record in the old one's place.
    ASSERT_EQ(session_login_add("admin", "", ID.c_str(), 7, 200, 5), 1);
    EXPECT_EQ(table(), printed_after(before, [](json_t *t) {
                  json_object_set_new(t, ID.c_str(), parse_json(R"({"username": "admin", "ip": "", "level": 7, "lasttime": 200, "starttime": 200, "updatetime": 30, "authtype": 5})").release());
              }));
}

TEST_F(SessionStoreTest, LookupsReadTheRecordAsTheParserDoes)
{
    struct {
        std::string record;
        // check_boss_4 is the form_json_check_session result for user "boss" at level 4: 1 only
        // when the name, escapes decoded, and the level both match.
        int check_boss_4, level;
        const char *user; // nullptr: none
    } cases[] = {
        {R"({"username": "boss", "level": 4})", 1, 4, "boss"},
        {R"({"username": "boss", "level": 7})", SESSION_UNREADABLE, 7, "boss"},
        {R"({"username": "b\u006fss", "level": 4})", 1, 4, "boss"},
        {R"({"level": 4})", SESSION_UNREADABLE, 4, nullptr},
        {R"({"username": 3, "level": 4})", SESSION_UNREADABLE, 4, nullptr},
        {R"({"username": "", "level": 1})", SESSION_UNREADABLE, 1, ""},
    };
    const std::string cookie = "SESSION_ID_HALVO=" + ID;
    for (const std::string &extra : {std::string(), std::string(R"(, "\u0031:x": {})")}) {
        for (const auto &c : cases) {
            // OTHER's record is also boss's, at level 1, so any match must come from ID's own
            // record.
            write_table("{\"" + OTHER + "\": " + record(0, 0, 1, "boss") + ", \"" + ID + "\": " + c.record + extra + "}");
            const std::string before = table();
            EXPECT_EQ(form_json_check_session(ID.c_str(), "boss", 4), c.check_boss_4) << c.record << extra;
            EXPECT_EQ(check_userlevel(cookie.c_str()), c.level) << c.record << extra;
            // get_current_user is given the cookie through HTTP_COOKIE, set only around the call
            // so later cases do not see it.
            setenv("HTTP_COOKIE", cookie.c_str(), 1);
            char *user = get_current_user();
            unsetenv("HTTP_COOKIE");
            EXPECT_EQ(user ? std::string(user) : "<none>", c.user ? c.user : "<none>") << c.record << extra;
            // The name get_current_user returns is released by the caller with free.
            std::free(user);
            // Lookups only read: the table must be unchanged after all three.
            EXPECT_EQ(table(), before);
        }
        // No such session, or no ID at all.
        EXPECT_EQ(form_json_check_session("7:FFFF", "boss", 4), SESSION_UNREADABLE);
        EXPECT_EQ(check_userlevel("SESSION_ID_HALVO=7:FFFF"), SESSION_UNREADABLE);
        EXPECT_EQ(check_userlevel("other=1"), SESSION_UNREADABLE);
    }
}

TEST_F(SessionStoreTest, IdsThatThePrinterEscapes)
{
    // Not IDs a login makes, but the table's keys all the same.
    const std::string odd = "7:a\"b\\c", text_key = R"("7:a\"b\\c")";
    const std::string before = "{" + text_key + ": " + record(100, 0) + ", \"" + OTHER + "\": " + record(100, 0, 1, "guest") + "}";
    write_table(before);
    // The ID holds a quote and a backslash, written in the file as \" and \\; each writer must
    // find the record by its decoded form and print the key escaped again.
    EXPECT_EQ(form_json_updatetimer_session(odd.c_str(), "", 120, 60), 0);
    EXPECT_EQ(member(odd, "updatetime"), 60);
    EXPECT_EQ(session_delete(odd.c_str(), 120), 0);
    EXPECT_EQ(table(), "{\"" + OTHER + "\": " + record(100, 0, 1, "guest") + "}");
    ASSERT_EQ(session_login_add("boss", "", odd.c_str(), 4, 130, 2), 1);
    // The login appends the new record after OTHER's, its key printed escaped as before.
    EXPECT_EQ(table(), "{\"" + OTHER + "\": " + record(100, 0, 1, "guest") + ", " + text_key +
                           R"(: {"username": "boss", "ip": "", "level": 4, "lasttime": 130, "starttime": 130, "updatetime": 30, "authtype": 2}})");
    EXPECT_EQ(session_refresh_level(odd.c_str(), 140), 4);
    EXPECT_EQ(member(odd, "lasttime"), 140);
}

} // namespace
