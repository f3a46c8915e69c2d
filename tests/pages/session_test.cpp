// Logins as the browser makes them, the session table they leave behind, and
// the commands that check, refresh, time out and end a session.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/cgi_process.h"
#include "tests/support/files.h"
#include "tests/support/login_client.h"
#include "tests/support/run.h"
#include "tests/support/unit.h"

namespace {

// First header of a refused login reply. A successful login starts with the Expires header
// instead.
constexpr char HTML[] = "Content-type: text/html";
// Password of the unit's admin account as each test finds it. Logging in with it also makes
// /tmp/is_default_pw read 1.
constexpr char FACTORY_PASSWORD[] = "tkbxv";

// Each test gets a fresh unit, so session tables, keys and logs never carry over between tests.
class SessionTest : public ::testing::Test {
  protected:
    test_unit unit;

    // The unit's clock, in whole seconds since it started.
    void set_clock(long seconds)
    {
        unlink(unit.path("/proc/uptime").c_str());
        // The whole seconds come first and the fraction is dropped. For example, set_clock(130)
        // writes "130.42 1.00" and sessions see time 130.
        unit.write_file("/proc/uptime", std::to_string(seconds) + ".42 1.00\n");
    }
    // The session table is one JSON object keyed by session ID. Each value is a record with
    // username, ip, level, lasttime, starttime, updatetime and authtype.
    json_ref sessions() { return parse_json(unit.read_file("/var/session.json")); }
    json_t *record_of(const json_ref &table, const std::string &cookie)
    {
        // The key is the cookie text after the first '=', so "SESSION_ID_HALVO=7:AB…" looks up
        // "7:AB…". If there is no '=', npos + 1 wraps to 0 and the whole text is used. A missing
        // record gives null.
        return json_object_get(table.get(), cookie.substr(cookie.find('=') + 1).c_str());
    }
    cgi_reply send(const std::string &cookie, const form_fields &form)
    {
        // session_request puts `cookie` in the request's cookie header and `form` in its fields.
        return run_cgi(session_request(unit.root(), cookie, form));
    }
    // The status of a command that needs a level of 1: the caller's session
    // as the page frame sees it.
    long long level_status(const std::string &cookie)
    {
        // config and section_name only need to be present. The status this returns is 0 for a live
        // session, -1 for an unknown or expired one and -10 when no session cookie is sent.
        cgi_reply r = send(cookie, {{"action", "error_code_get_message"}, {"config", "x"}, {"section_name", "y"}});
        json_ref v = parse_json(r.body);
        // jansson gives 0 for a missing or non-integer value, so a reply without a status would
        // read as a live session.
        return json_integer_value(json_object_get(json_object_get(v.get(), "response"), "status"));
    }
    void user(const std::string &slot, const std::string &name, const std::string &privilege,
              const std::string &password)
    {
        // switchsim's "user" command fills account slot `slot`. The ASSERT ends only this helper,
        // not the calling test.
        ASSERT_EQ(unit.switchsim("user", {slot, name, privilege, password}), 0);
    }
    // Runs each request in a process of its own, all released at the same
    // moment; how many of the replies set a session cookie.
    int cookies_at_once(const std::vector<cgi_request> &requests)
    {
        int gate[2];
        // The gate: no child writes to it, so each child's read blocks until every write end is
        // closed and read returns 0.
        EXPECT_EQ(pipe(gate), 0);
        std::vector<pid_t> children;
        for (const cgi_request &req : requests) {
            pid_t pid = fork();
            if (pid == 0) {
                // Each child must close its own copy of the write end. Otherwise no child ever
                // sees end-of-file and all of them block forever.
                close(gate[1]);
                char c;
                while (read(gate[0], &c, 1) > 0) {
                }
                // The exit code carries the result (0 when a cookie came back). _exit skips the
                // test framework's exit handlers in the forked copy.
                _exit(cookie_of(run_cgi(req)).empty() ? 1 : 0);
            }
            children.push_back(pid);
        }
        close(gate[0]);
        // Closing the parent's write end, the last one open, ends every child's read at once, so
        // the requests race.
        close(gate[1]); // every child goes on now
        int cookies = 0;
        for (pid_t pid : children) {
            int status = -1;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status)) << status;
            // Only children that exited normally with 0 count. A crash counts as no cookie and
            // also fails the expectation above.
            cookies += WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        return cookies;
    }
};

TEST_F(SessionTest, EncryptedLoginOfTheFactoryAdministrator)
{
    // starttime and lasttime in the record below come from this clock.
    set_clock(1000);
    login_result r = browser_login(unit.root(), "admin", FACTORY_PASSWORD);
    // Exactly these three headers, in this order: a successful login carries no Content-type line.
    ASSERT_EQ(r.reply.headers.size(), 3u) << r.reply.raw;
    EXPECT_EQ(r.reply.headers[0], "Expires: Mon, 26 Jul 1997 05:00:00 GMT");
    EXPECT_EQ(r.reply.headers[1], "Cache-Control: no-cache, must-revalidate");
    // Strict: a request another site makes the browser send carries no
    // session.
    EXPECT_EQ(r.reply.headers[2], "Set-Cookie: " + r.cookie + ";path=/;SameSite=Strict");
    // The first field is the method that admitted the login (2 for the local accounts, as
    // RefusedLogins shows). The second field is the group.
    EXPECT_EQ(r.reply.body, "2,admin");
    // A fresh random ID: level, colon, 32 upper-case hexadecimal digits.
    EXPECT_THAT(r.cookie, ::testing::MatchesRegex("SESSION_ID_HALVO=7:[0-9A-F]{32}"));

    json_ref table = sessions();
    ASSERT_EQ(json_object_size(table.get()), 1u);
    EXPECT_EQ(json_line(record_of(table, r.cookie)),
              R"({"username": "admin", "ip": "127.0.0.1", "level": 7, "lasttime": 1000, "starttime": 1000, "updatetime": 30, "authtype": 2})");
    EXPECT_EQ(unit.read_file("/tmp/is_default_pw"), "1\n");
    EXPECT_FALSE(unit.exists("/tmp/rsa/private_key_" + r.key_id)); // a key serves one login
    EXPECT_NE(unit.read_file("/var/log/eventlog").find("Successful login through Web [Username: admin],[IP: 127.0.0.1]"),
              std::string::npos);
    // A level-7 session passes the level-1 check, so the status is 0.
    EXPECT_EQ(level_status(r.cookie), 0);

    // The same key cannot log in twice.
    cgi_request again = get_request(unit.root(), encrypted_login_form(unit.root(), "admin", FACTORY_PASSWORD));
    cgi_reply first = run_cgi(again);
    EXPECT_EQ(first.body, "2,admin");
    // The key file was consumed by the first run, so the second gets no reply at all.
    EXPECT_EQ(run_cgi(again).raw, "");
}

TEST_F(SessionTest, PlainLoginAndTheLevels)
{
    user("1", "oper", "7", "secret1");
    user("2", "guest", "1", "secret2");
    // Changing this setting leaves admin's login password as it was: the first case still logs in
    // with FACTORY_PASSWORD.
    ASSERT_EQ(unit.switchsim("set", {"sys.factoryAdminPassword", "other"}), 0);
    struct {
        const char *user, *password, *body, *level;
    } cases[] = {
        {"admin", FACTORY_PASSWORD, "2,admin", "7:"},
        {"oper", "secret1", "2,user", "1:"}, // privilege 7 is not the administrator group
        {"guest", "secret2", "2,user", "1:"},
    };
    for (const auto &c : cases) {
        cgi_reply r = run_cgi(get_request(
            unit.root(), {{"action", "login"}, {"formusername", base64(c.user)}, {"formpassword", base64(c.password)}}));
        EXPECT_EQ(r.body, c.body) << c.user;
        // "SESSION_ID_HALVO=" is 17 characters, so these two are the level digit and its colon,
        // e.g. "7:" for admin and "1:" for every other user here.
        EXPECT_EQ(cookie_of(r).substr(17, 2), c.level) << c.user;
    }
}

TEST_F(SessionTest, PlainLoginBase64Texts)
{
    // Leading blanks and tabs are skipped; the text ends at the first
    // character outside the Base64 alphabet.
    struct {
        const char *name, *user, *password, *body;
    } cases[] = {
        {"tab and blank before, a dot after", "\t YWRtaW4.eHl6", "dGtieHY=", "2,admin"},
        {"blank and tab before, no padding", " \tYWRtaW4", "  dGtieHY", "2,admin"},
        {"padding ends the text", "YWRtaW4=eHl6", "\tdGtieHY=", "2,admin"},
    };
    for (const auto &c : cases) {
        cgi_reply r = run_cgi(
            get_request(unit.root(), {{"action", "login"}, {"formusername", c.user}, {"formpassword", c.password}}));
        EXPECT_EQ(r.body, c.body) << c.name;
    }
}

TEST_F(SessionTest, EmptyUserNameOrPasswordIsMissing)
{
    // Privilege 15 and no password. The login is still refused below because an empty field counts
    // as missing, not as a match.
    ASSERT_EQ(unit.switchsim("user", {"1", "nopw", "15"}), 0); // an administrator without a password
    // An encrypted login whose fields are the Base64 texts `user_b64` and
    // `password_b64` before encryption.
    auto encrypted = [&](const std::string &user_b64, const std::string &password_b64) {
        // The key line is "Modulus=" (8 characters) followed by hexadecimal digits. The key ID is
        // the first 30 of those digits, and the key file is private_key_ plus that ID.
        const std::string line = run_cgi(get_request(unit.root(), {{"action", "get_RSA_Key"}})).body;
        return form_fields{{"action", "login"},
                           {"keyPath", line.substr(8, 30)},
                           {"loginUser", rsa_encrypt_b64(line, user_b64)},
                           {"loginPwd", rsa_encrypt_b64(line, password_b64)}};
    };
    // Each form is made just before it is sent, so that its key is still
    // there (a client's older keys make way for its newer ones).
    auto plain = [](const form_fields &f) { return [f] { return f; }; };
    // The encrypted login with its field `field` (2 the user name, 3 the
    // password) replaced by `other`'s.
    auto swapped = [&](size_t field, const std::function<std::string(const form_fields &)> &other) {
        // `field` and `other` are copied into the generator. `encrypted` is captured by reference
        // and lives until the loop has run every case.
        return [&, field, other] {
            // Fields are in order action, keyPath, loginUser, loginPwd, so indices 2 and 3 are the
            // encrypted user name and password.
            form_fields f = encrypted(base64("nopw"), base64("x"));
            f[field].second = other(f);
            return f;
        };
    };
    auto of_another_key = [&](size_t field) {
        // Fetches a second key and takes its encryption of the same field. The swapped form still
        // names the first key, so that field cannot be decrypted with it.
        return [&, field](const form_fields &) { return encrypted(base64("nopw"), base64("x"))[field].second; };
    };
    struct {
        const char *name;
        std::function<form_fields()> form;
    } cases[] = {
        {"empty password", plain({{"action", "login"}, {"formusername", base64("nopw")}, {"formpassword", ""}})},
        {"empty user name", plain({{"action", "login"}, {"formusername", ""}, {"formpassword", base64("x")}})},
        {"password of no Base64 characters",
         plain({{"action", "login"}, {"formusername", base64("nopw")}, {"formpassword", "=="}})},
        {"user name of blanks", plain({{"action", "login"}, {"formusername", "\t "}, {"formpassword", base64("x")}})},
        {"password that decrypts to nothing", [&] { return encrypted(base64("nopw"), ""); }},
        {"user name that decrypts to nothing", [&] { return encrypted("", base64("x")); }},
        // A field that does not decrypt (another key's, or cut short) is a
        // missing one, whichever of the two it is.
        {"password of another key", swapped(3, of_another_key(3))},
        {"password cut short", swapped(3, [](const form_fields &f) { return f[3].second.substr(0, 40); })},
        {"user name of another key", swapped(2, of_another_key(2))},
    };
    for (const auto &c : cases) {
        const form_fields form = c.form();
        // Only encrypted forms have keyPath at index 1. Plain ones have formusername there, and
        // then no key file is checked.
        const std::string key = form[1].first == "keyPath" ? "/tmp/rsa/private_key_" + form[1].second : "";
        if (!key.empty()) {
            EXPECT_TRUE(unit.exists(key)) << c.name;
        }
        // Removed so that the wait below sees only this case's alert, not an earlier one.
        unlink(unit.path("/var/sim/tools.log").c_str());
        cgi_reply r = run_cgi(get_request(unit.root(), form));
        // A missing field ends the request with no reply at all, not even headers.
        EXPECT_EQ(r.raw, "") << c.name;
        if (!key.empty()) {
            EXPECT_FALSE(unit.exists(key)) << c.name << ": a key serves one login";
        }
        EXPECT_EQ(json_object_size(sessions().get()), 0u) << c.name;
        // The mail alert runs in the background.
        for (int i = 0; i < 200 && !unit.exists("/var/sim/tools.log"); ++i)
            usleep(10000);
        // The file existing does not mean its line is complete; the extra pause lets the writer
        // finish.
        usleep(20000);
        EXPECT_EQ(unit.read_file("/var/sim/tools.log"), "/etc/mail_content\tEmpty Username or Password\tWEB\tFail\t127.0.0.1\n")
            << c.name;
    }
}

TEST_F(SessionTest, RefusedLogins)
{
    user("1", "oper", "15", "secret1");
    // Named as it stands, this is the Expires header that opens a successful login reply, so it
    // tells admitted logins from refused ones (HTML).
    constexpr char COOKIE[] = "Expires: Mon, 26 Jul 1997 05:00:00 GMT";
    struct {
        // Method codes as these cases use them: 1 none, 2 local accounts, 5 RADIUS, 6 TACACS+.
        // radius and tacplus set what the simulated server answers; an empty one leaves the
        // previous case's setting in place.
        const char *name, *methods, *radius, *tacplus, *user, *password, *first_header, *body;
    } cases[] = {
        {"wrong local password, RADIUS after it", "2,5", "0", "", "admin", "bad", HTML, "0,nil"},
        {"unknown local user, RADIUS admits", "2,5", "0", "", "nobody", "pw", COOKIE, "5,admin"},
        {"RADIUS rejects", "5,2", "289", "", "admin", FACTORY_PASSWORD, HTML, "0,nil"},
        {"RADIUS unreachable goes on", "5,2", "unreachable", "", "admin", FACTORY_PASSWORD, COOKIE, "2,admin"},
        {"TACACS+ refuses (56)", "6,2", "", "56", "admin", FACTORY_PASSWORD, HTML, "0,nil"},
        {"TACACS+ refuses (57)", "6,2", "", "57", "admin", FACTORY_PASSWORD, HTML, "0,nil"},
        {"TACACS+ admits", "6", "", "0", "someone", "pw", COOKIE, "6,admin"},
        {"none first admits without a session", "1,2", "", "", "x", "y", HTML, "0,"},
        {"none later admits", "2,1", "", "", "nobody", "pw", COOKIE, "1,admin"},
        // The empty entries after it are tried too, and name the method.
        {"list exhausted", "2", "", "", "nobody", "pw", HTML, "0,nil"},
        {"list of six exhausted", "2,5,5,5,5,2", "unreachable", "", "nobody", "pw", HTML, "2,nil"},
        // A name that is not UTF-8 is refused before any method would admit it.
        {"name not UTF-8, none later", "2,1", "", "", "ad\xFFmin", "pw", HTML, "0,nil"},
        {"name not UTF-8, RADIUS", "5", "0", "", "\xC3(", "pw", HTML, "0,nil"},
        {"name not UTF-8, TACACS+", "6", "", "0", "x\xED\xA0\x80", "pw", HTML, "0,nil"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(unit.switchsim("login-methods", {"3", c.methods}), 0) << c.name;
        if (*c.radius) {
            ASSERT_EQ(unit.switchsim("radius", {c.radius}), 0);
        }
        if (*c.tacplus) {
            ASSERT_EQ(unit.switchsim("tacplus", {c.tacplus}), 0);
        }
        cgi_reply r = run_cgi(get_request(
            unit.root(), {{"action", "login"}, {"formusername", base64(c.user)}, {"formpassword", base64(c.password)}}));
        // Stops before indexing headers[0] on a reply that has none.
        ASSERT_FALSE(r.headers.empty()) << c.name << ": " << r.raw;
        EXPECT_EQ(r.headers[0], c.first_header) << c.name;
        EXPECT_EQ(r.body, c.body) << c.name;
    }
    // HTTPS logins follow the list of their own line.
    ASSERT_EQ(unit.switchsim("login-methods", {"4", "1"}), 0);
    cgi_request req = get_request(unit.root(), {{"action", "login"}, {"formusername", base64("a")}, {"formpassword", base64("b")}});
    req.env.push_back("HTTPS=on");
    // Method 1 ("none") first in the HTTPS list gives "0,", as "none first" did on the plain line.
    EXPECT_EQ(run_cgi(req).body, "0,");
    const std::string log = unit.read_file("/var/log/eventlog");
    EXPECT_NE(log.find("Login failed through Web [Username: admin],[IP: 127.0.0.1]"), std::string::npos);
    // These log lines come from the refused cases above. The log keeps growing across the loop.
    EXPECT_NE(log.find("SNMP authentication failure"), std::string::npos);
    // Every session has its user's name.
    json_ref table = sessions();
    const char *id;
    json_t *record;
    // Covers sessions made by RADIUS and TACACS+ for names with no local account ("nobody",
    // "someone").
    json_object_foreach(table.get(), id, record)
        EXPECT_TRUE(json_is_string(json_object_get(record, "username"))) << id << ": " << json_line(record);
}

TEST_F(SessionTest, MalformedLoginsWriteNothing)
{
    std::string key;
    // A valid encrypted login. Each case starts from a copy of it and replaces one field.
    form_fields good = encrypted_login_form(unit.root(), "admin", FACTORY_PASSWORD, &key);
    constexpr char REFUSED[] = "notice SNMP authentication failure notification sent\n"
                               "notice System Login failed through Web [Username: ],[IP: 127.0.0.1]\n";
    // What each adds to the unit's event log.
    struct {
        const char *name, *field, *value, *log;
    } cases[] = {
        {"key ID of 29 digits", "keyPath", "0123456789abcdef0123456789abc", "notice System Web UI Log-in Failure. -1\n"},
        {"key ID of 31 digits", "keyPath", "0123456789abcdef0123456789abcde", "notice System Web UI Log-in Failure. -1\n"},
        {"not hexadecimal", "keyPath", "0123456789abcdef0123456789abcg", "notice System Web UI Log-in Failure. -2\n"},
        {"shell characters", "loginUser", "YWRt;aW4=", REFUSED},
        {"quote", "loginPwd", "x'y", REFUSED},
        {"a key that does not exist", "keyPath", "0123456789ABCDEF0123456789ABCD", ""},
    };
    for (const auto &c : cases) {
        form_fields form = good;
        for (auto &[name, value] : form)
            if (name == c.field)
                value = c.value;
        // The log may not exist yet. Only what this request appends is compared.
        const std::string log_before = unit.exists("/var/log/eventlog") ? unit.read_file("/var/log/eventlog") : "";
        cgi_reply r = run_cgi(get_request(unit.root(), form));
        EXPECT_EQ(r.raw, "") << c.name;
        EXPECT_EQ(r.exit_status, 0) << c.name;
        const std::string log = unit.exists("/var/log/eventlog") ? unit.read_file("/var/log/eventlog") : "";
        // std::min keeps substr in range if the log is shorter than it was before.
        EXPECT_EQ(log.substr(std::min(log.size(), log_before.size())), c.log) << c.name;
    }
    // A plain login with no password field gets no reply, and no case above made a session.
    EXPECT_EQ(run_cgi(get_request(unit.root(), {{"action", "login"}, {"formusername", base64("admin")}})).raw, "");
    EXPECT_EQ(json_object_size(sessions().get()), 0u);
    // A control character in a refused user name does not reach the log as one.
    cgi_reply r = run_cgi(get_request(
        unit.root(), {{"action", "login"}, {"formusername", base64("ev\nil")}, {"formpassword", base64("x")}}));
    EXPECT_EQ(r.body, "0,nil");
    // The newline in the name is written as a blank, so one event stays one log line.
    EXPECT_NE(unit.read_file("/var/log/eventlog").find("[Username: ev il]"), std::string::npos);
}

TEST_F(SessionTest, ExpiryAndRefresh)
{
    set_clock(100);
    std::string cookie = browser_login(unit.root(), "admin", FACTORY_PASSWORD).cookie;
    // The session is still alive at exactly lasttime + updatetime (100 + 30). The check also moves
    // lasttime to 130.
    set_clock(130); // lasttime + updatetime: still alive, and refreshed
    EXPECT_EQ(level_status(cookie), 0);
    EXPECT_EQ(json_integer_value(json_object_get(record_of(sessions(), cookie), "lasttime")), 130);
    // 160 is again exactly 130 + 30, so the session is still alive here.
    set_clock(160);
    // Polling neither refreshes nor removes the session.
    EXPECT_EQ(send(cookie, {{"action", "polling_session"}}).body,
              R"({"response": {"status": 0, "startRows": 0, "endRows": 0, "totalRows": 0}})");
    set_clock(161);
    EXPECT_EQ(send(cookie, {{"action", "polling_session"}}).body,
              R"({"response": {"status": -10, "startRows": 0, "endRows": 0, "totalRows": 0}})");
    // Polling at 161 reported -10, left lasttime at 130 and did not remove the record; the level
    // check on the next line does.
    EXPECT_EQ(json_integer_value(json_object_get(record_of(sessions(), cookie), "lasttime")), 130);
    EXPECT_EQ(level_status(cookie), -1); // expired: deleted by the refresh
    EXPECT_EQ(json_object_size(sessions().get()), 0u);
    // No cookie at all gives -10, not the -1 of an unknown session.
    EXPECT_EQ(level_status(""), -10);
}

TEST_F(SessionTest, IdleTimeOut)
{
    set_clock(100);
    std::string cookie = browser_login(unit.root(), "admin", FACTORY_PASSWORD).cookie;
    struct {
        const char *value;
        long long stored;
        long clock_after;
        long long status_after;
    } cases[] = {
        {"0", 0, 1000000, 0},                 // never expires
        {"abc", 0, 2000000, 0},               // not a number: 0
        {"2147483647", 2147483647, 3000000, 0}, // no overflow of lasttime + updatetime
        {"60", 60, 3000061, -1},
    };
    long clock = 100;
    for (const auto &c : cases) {
        cgi_reply r = send(cookie, {{"action", "set_timeout"}, {"session_time", c.value}});
        EXPECT_EQ(r.body, R"({"response": {"status": 0, "startRows": 0, "endRows": 0, "totalRows": 0}})") << c.value;
        EXPECT_EQ(json_integer_value(json_object_get(record_of(sessions(), cookie), "updatetime")), c.stored);
        clock = c.clock_after;
        set_clock(clock);
        EXPECT_EQ(level_status(cookie), c.status_after) << c.value;
    }
    // The session is gone, so set_timeout answers -10 and stores nothing.
    EXPECT_EQ(send(cookie, {{"action", "set_timeout"}, {"session_time", "5"}}).body,
              R"({"response": {"status": -10, "startRows": 0, "endRows": 0, "totalRows": 0}})");
    EXPECT_EQ(send("", {{"action", "set_timeout"}, {"session_time", "5"}}).body,
              R"({"response": {"status": -10, "startRows": 0, "endRows": 0, "totalRows": 0}})");
}

TEST_F(SessionTest, OneSessionPerUserAndLogout)
{
    user("1", "oper", "15", "secret1");
    std::string first = browser_login(unit.root(), "admin", FACTORY_PASSWORD).cookie;
    std::string other = browser_login(unit.root(), "oper", "secret1").cookie;

    // With its own live cookie the same user keeps the session.
    login_result same = browser_login(unit.root(), "admin", FACTORY_PASSWORD, {"HTTP_COOKIE=" + first});
    // The raw reply has no Set-Cookie: the browser keeps the cookie it already has.
    EXPECT_EQ(same.reply.raw, std::string(HTML) + "\r\n\r\n2,admin");
    EXPECT_EQ(level_status(first), 0);

    // From another browser the first session goes.
    std::string second = browser_login(unit.root(), "admin", FACTORY_PASSWORD).cookie;
    EXPECT_NE(second, first);
    EXPECT_EQ(level_status(first), -1);
    EXPECT_EQ(level_status(second), 0);
    EXPECT_EQ(level_status(other), 0);

    // The session cookie need not come first in the header.
    cgi_reply out = send("lang=en; " + second, {{"action", "logout"}});
    // Logout overwrites the browser's cookie with "null" and removes only that session. oper's
    // session stays.
    EXPECT_EQ(out.raw, "Set-Cookie: SESSION_ID_HALVO=null;path=/\n\n"
                       R"({"response": {"status": 0, "startRows": 0, "endRows": 0, "totalRows": 0}})");
    EXPECT_EQ(level_status(second), -1);
    EXPECT_EQ(level_status(other), 0);
    EXPECT_EQ(json_object_size(sessions().get()), 1u);
}

TEST_F(SessionTest, ParallelLoginsOfOneUserLeaveOneSession)
{
    const cgi_request login = get_request(
        unit.root(), {{"action", "login"}, {"formusername", base64("admin")}, {"formpassword", base64(FACTORY_PASSWORD)}});
    for (int round = 0; round < 5; ++round) {
        // All six requests are admitted, yet the table ends with one record: each login replaced
        // admin's previous session even while running at the same time.
        EXPECT_EQ(cookies_at_once(std::vector<cgi_request>(6, login)), 6) << round;
        json_ref table = sessions();
        EXPECT_EQ(json_object_size(table.get()), 1u) << round << ": " << json_line(table.get());
    }
}

TEST_F(SessionTest, ALoginRemovesExpiredSessions)
{
    user("1", "oper", "15", "secret1");
    user("2", "guest", "1", "secret2");
    set_clock(100);
    std::string oper = browser_login(unit.root(), "oper", "secret1").cookie;
    std::string guest = browser_login(unit.root(), "guest", "secret2").cookie;
    ASSERT_EQ(send(guest, {{"action", "set_timeout"}, {"session_time", "0"}}).body,
              R"({"response": {"status": 0, "startRows": 0, "endRows": 0, "totalRows": 0}})");
    // oper's session expired at 130, since 131 > 100 + 30. guest's timeout of 0 keeps it alive.
    set_clock(131); // oper's has expired; guest's never does
    // Only a login is made here; the expired record goes because of it, with no other request
    // sent.
    std::string admin = browser_login(unit.root(), "admin", FACTORY_PASSWORD).cookie;
    json_ref table = sessions();
    EXPECT_EQ(json_object_size(table.get()), 2u) << json_line(table.get());
    EXPECT_EQ(record_of(table, oper), nullptr);
    EXPECT_NE(record_of(table, guest), nullptr);
    EXPECT_NE(record_of(table, admin), nullptr);
}

TEST_F(SessionTest, CookieIsFoundByItsExactName)
{
    std::string cookie = browser_login(unit.root(), "admin", FACTORY_PASSWORD).cookie;
    // The ID includes the level prefix, e.g. "7:…".
    const std::string id = cookie.substr(cookie.find('=') + 1);
    struct {
        std::string header;
        long long status;
    } cases[] = {
        {cookie, 0},
        {"a=1;  " + cookie + " ; b=2", 0},
        {"XSESSION_ID_HALVO=" + id, -1},
        {"other=SESSION_ID_HALVO=" + id, -1},
        {"SESSION_ID_HALVO=bad; " + cookie, -1}, // the first one counts
        {cookie + "; SESSION_ID_HALVO=bad", 0},
        {"SESSION_ID_HALVO=" + id.substr(0, 20), -1},
        {"lang=en", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(level_status(c.header), c.status) << c.header;
}

TEST_F(SessionTest, DefaultPasswordFlagAndNotices)
{
    std::string cookie = browser_login(unit.root(), "admin", FACTORY_PASSWORD).cookie;
    EXPECT_EQ(send(cookie, {{"action", "is_default_pw"}}).raw, "Content-type: text/plain\r\n\r\n1");
    // With no session the flag reads 0, whatever the file holds.
    EXPECT_EQ(send("", {{"action", "is_default_pw"}}).raw, "Content-type: text/plain\r\n\r\n0");
    EXPECT_EQ(send("", {{"action", "get_validation_code"}}).raw, "Content-type: text/plain\r\n\r\ndisable");

    unit.write_file("/tmp/web_msg_notify", "Firmware 1.0.0.2 is available\nPort 3 is down\n");
    // Only the exact value "enable" returns notices; "enabled" gives an empty answer and leaves
    // the file alone.
    EXPECT_EQ(send(cookie, {{"action", "polling_session"}, {"notify", "enabled"}}).body,
              R"({"response": {"status": 0, "startRows": 0, "endRows": 0, "totalRows": 0}})");
    // Each line of the file ends in <br/>, all in one label, with status 4. The file is removed
    // once read.
    EXPECT_EQ(send(cookie, {{"action", "polling_session"}, {"notify", "enable"}}).body,
              R"({"response": {"data": [{"label": "Firmware 1.0.0.2 is available<br/>Port 3 is down<br/>"}], "status": 4, "startRows": 0, "endRows": 1, "totalRows": 1}})");
    EXPECT_FALSE(unit.exists("/tmp/web_msg_notify"));
}

TEST_F(SessionTest, ConcurrentLoginsAndRequestsLoseNoSession)
{
    constexpr int USERS = 8, REQUESTS = 50;
    // Slots 1 to 7 hold user1 to user7, and admin is the eighth user, so each child logs in as a
    // different user.
    for (int i = 1; i < USERS; ++i)
        user(std::to_string(i), "user" + std::to_string(i), "15", "pw" + std::to_string(i));
    std::vector<pid_t> children;
    for (int i = 0; i < USERS; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            std::string name = i == 0 ? "admin" : "user" + std::to_string(i);
            std::string pw = i == 0 ? FACTORY_PASSWORD : "pw" + std::to_string(i);
            cgi_reply r = run_cgi(get_request(
                unit.root(), {{"action", "login"}, {"formusername", base64(name)}, {"formpassword", base64(pw)}}));
            std::string cookie = cookie_of(r);
            int bad = cookie.empty();
            // Each child checks its own session 50 times while the others log in and check theirs.
            // A failed expectation in a child is not reported, so the exit code carries the
            // result.
            for (int k = 0; k < REQUESTS && !bad; ++k)
                bad = level_status(cookie) != 0;
            _exit(bad);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    json_ref table = sessions();
    // One session per user: no concurrent write of the table lost a record.
    EXPECT_EQ(json_object_size(table.get()), size_t(USERS));
}

} // namespace

namespace {

// The same fixture under its own name, grouping the key tests.
class LoginKeyTest : public SessionTest {};

TEST_F(LoginKeyTest, KeysArePrivateShortLivedAndBounded)
{
    // Old keys (by their last line) and unreadable ones go; so do the oldest
    // once too many are alive.
    const long now = (long)time(nullptr);
    // A key's time is read from its last line. This one is 301 seconds old and goes as too old.
    unit.write_file("/tmp/rsa/private_key_OLD", "pem\nModulus=00\n" + std::to_string(now - 301) + "\n");
    // A last line that is not a time makes the file unreadable as a key, so it is removed.
    unit.write_file("/tmp/rsa/private_key_JUNK", "no time here\n");
    // 299 seconds old, yet it goes: with the MANY keys too many are alive, and it has the oldest
    // time among them.
    unit.write_file("/tmp/rsa/private_key_FRESH", "pem\nModulus=00\n" + std::to_string(now - 299) + "\n");
    for (int i = 0; i < 70; ++i)
        unit.write_file("/tmp/rsa/private_key_MANY" + std::to_string(i), "x\n" + std::to_string(now - 200 + i) + "\n");
    cgi_reply r = run_cgi(get_request(unit.root(), {{"action", "get_RSA_Key"}}));
    // 128 hexadecimal digits are a 512-bit modulus.
    EXPECT_THAT(r.body, ::testing::MatchesRegex("Modulus=[0-9A-F]{128}\n"));

    std::vector<std::string> keys = list_dir(unit.path("/tmp/rsa"));
    // At most 64 key files remain, the new key among them, after the oldest have been dropped.
    EXPECT_EQ(keys.size(), 64u);
    for (const char *gone : {"private_key_OLD", "private_key_JUNK", "private_key_FRESH", "private_key_MANY0"})
        EXPECT_EQ(std::count(keys.begin(), keys.end(), gone), 0) << gone;
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "private_key_MANY69"), 1);
    const std::string mine = "private_key_" + r.body.substr(8, 30);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), mine), 1);

    struct stat st {};
    ASSERT_EQ(stat(unit.path("/tmp/rsa").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(unit.path("/tmp/rsa/" + mine).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LoginKeyTest, OneEncryptedLoginReplayedAtOnceLogsInOnce)
{
    for (int round = 0; round < 5; ++round) {
        const cgi_request login =
            get_request(unit.root(), encrypted_login_form(unit.root(), "admin", FACTORY_PASSWORD));
        // Twelve copies of one key racing: exactly one consumes the key and gets a cookie.
        EXPECT_EQ(cookies_at_once(std::vector<cgi_request>(12, login)), 1) << round;
        json_ref table = sessions();
        EXPECT_EQ(json_object_size(table.get()), 1u) << round << ": " << json_line(table.get());
        // The key file is gone after the race, not left behind by the requests that lost it.
        EXPECT_EQ(list_dir(unit.path("/tmp/rsa")), std::vector<std::string>{}) << round; // nothing of the key stays
    }
}

TEST_F(LoginKeyTest, AFloodOfKeyRequestsEvictsOnlyTheFloodersKeys)
{
    auto key_for = [&](const std::string &address) {
        cgi_request req = get_request(unit.root(), {{"action", "get_RSA_Key"}});
        req.env.push_back("REMOTE_ADDR=" + address);
        return run_cgi(req).body;
    };
    const std::string line = key_for("192.0.2.7");
    ASSERT_THAT(line, ::testing::MatchesRegex("Modulus=[0-9A-F]{128}\n"));
    // The flooder's keys exceed the total that may be kept, yet the victim's older key survives.
    constexpr int FLOOD = 66; // more than the keys kept in all
    for (int i = 0; i < FLOOD; ++i)
        ASSERT_THAT(key_for("198.51.100.9"), ::testing::StartsWith("Modulus=")) << i;
    // Each client keeps only a few live keys, so the flood evicts only the flooder's older keys.
    EXPECT_LE(list_dir(unit.path("/tmp/rsa")).size(), 5u); // the victim's and a few of the flooder's

    cgi_request login = get_request(unit.root(), {{"action", "login"},
                                                  {"keyPath", line.substr(8, 30)},
                                                  {"loginUser", rsa_encrypt_b64(line, base64("admin"))},
                                                  {"loginPwd", rsa_encrypt_b64(line, base64(FACTORY_PASSWORD))}});
    // The login comes from the address the key was issued to.
    login.env.push_back("REMOTE_ADDR=192.0.2.7");
    EXPECT_EQ(run_cgi(login).body, "2,admin");
}

TEST_F(LoginKeyTest, LinksInTheKeyFolderAreNeverFollowed)
{
    // A real key, fresh, made outside the key folder.
    const std::string elsewhere = unit.path("/tmp/elsewhere");
    mkdir(elsewhere.c_str(), 0700);
    std::string line;
    // The rsa helper's "newkey" writes a key file into `elsewhere` and prints its key line.
    ASSERT_EQ(run_captured({WEBMGMT_RSA_PATH, "newkey", elsewhere}, &line), 0);
    const std::string id = line.substr(8, 30);
    const std::string target = elsewhere + "/private_key_" + id;
    const std::string text = read_text(target);
    mkdir(unit.path("/tmp/rsa").c_str(), 0700);

    // Linked under its live name, it is no key: a login with it fails.
    ASSERT_EQ(symlink(target.c_str(), unit.path("/tmp/rsa/private_key_" + id).c_str()), 0);
    EXPECT_EQ(run_cgi(get_request(unit.root(), {{"action", "login"},
                                                {"keyPath", id},
                                                {"loginUser", rsa_encrypt_b64(line, base64("admin"))},
                                                {"loginPwd", rsa_encrypt_b64(line, base64(FACTORY_PASSWORD))}}))
                  .raw,
              "");
    EXPECT_EQ(json_object_size(sessions().get()), 0u);
    // The refused login removes the link itself. The file it points to stays, as checked below.
    EXPECT_FALSE(unit.exists("/tmp/rsa/private_key_" + id));

    // Nor does the clean-up read a key's time through a link: the link goes.
    ASSERT_EQ(symlink(target.c_str(), unit.path("/tmp/rsa/private_key_" + id).c_str()), 0);
    run_cgi(get_request(unit.root(), {{"action", "get_RSA_Key"}}));
    EXPECT_FALSE(unit.exists("/tmp/rsa/private_key_" + id));
    // The target's content is unchanged, so nothing was read or written through the link.
    EXPECT_EQ(read_text(target), text);
}

// Keys made ahead by the helper, handed out by "get_RSA_Key". The test
// process adopts what the requests start in the background, so that it can
// wait for a refill to end instead of guessing how long it takes.
class LoginKeyPoolTest : public SessionTest {
  protected:
    void SetUp() override
    {
        // Processes that the CGI program leaves running are re-parented to this test process, so
        // background_done can wait for them.
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        // The pool size setting. Tests that need a larger pool change it themselves.
        pool_size("4");
        // Created ahead of time so that fill can write into it.
        mkdir(dir().c_str(), 0700);
    }
    void TearDown() override
    {
        // Waits for refills the last request started, so none is still writing when the unit is
        // removed.
        background_done();
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    void pool_size(const std::string &n) { ASSERT_EQ(unit.switchsim("set", {"sys.loginKeyPool", n}), 0); }
    std::string dir() const { return unit.path("/tmp/rsa"); }
    // Waits for every program the requests started in the background.
    static void background_done()
    {
        int status;
        // Ends when waitpid fails with no children left. An interrupted wait is retried.
        while (waitpid(-1, &status, 0) > 0 || errno == EINTR) {
        }
    }
    // The helper's refill, run here and waited for.
    int fill(const std::string &folder, const std::string &count)
    {
        // The helper's "pool" command adds keys to `folder` up to `count`, as the tests below
        // show.
        return run_captured({WEBMGMT_RSA_PATH, "pool", folder, count});
    }
    std::vector<std::string> named(const std::string &prefix) const
    {
        std::vector<std::string> out;
        // rfind(prefix, 0) == 0 is a starts-with test.
        for (const std::string &name : list_dir(dir()))
            if (name.rfind(prefix, 0) == 0)
                out.push_back(name);
        return out;
    }
    std::vector<std::string> pool() const { return named("pool_"); }
    std::vector<std::string> live() const { return named("private_key_"); }
    std::string key_for(const std::string &address)
    {
        cgi_request req = get_request(unit.root(), {{"action", "get_RSA_Key"}});
        req.env.push_back("REMOTE_ADDR=" + address);
        cgi_reply r = run_cgi(req);
        EXPECT_EQ(r.headers, std::vector<std::string>{"Content-type: text/plain"});
        EXPECT_THAT(r.body, ::testing::MatchesRegex("Modulus=[0-9A-F]{128}\n"));
        return r.body;
    }
    cgi_request login_with(const std::string &line, const std::string &address = "127.0.0.1")
    {
        cgi_request req = get_request(unit.root(), {{"action", "login"},
                                                    {"keyPath", line.substr(8, 30)},
                                                    {"loginUser", rsa_encrypt_b64(line, base64("admin"))},
                                                    {"loginPwd", rsa_encrypt_b64(line, base64(FACTORY_PASSWORD))}});
        req.env.push_back("REMOTE_ADDR=" + address);
        return req;
    }
    static bool has(const std::vector<std::string> &names, const std::string &name)
    {
        // True only if the name appears exactly once.
        return std::count(names.begin(), names.end(), name) == 1;
    }
};

TEST_F(LoginKeyPoolTest, APoolKeyIsHandedOutUnderItsLiveNameAndLogsInOnce)
{
    // The pool is full before the request, so the key handed out must come from it.
    ASSERT_EQ(fill(dir(), "4"), 0);
    const std::vector<std::string> before = pool();
    ASSERT_EQ(before.size(), 4u);
    const long t0 = (long)time(nullptr);
    const std::string pool_text = read_text(dir() + "/" + before[0]) + read_text(dir() + "/" + before[1]) +
                                  read_text(dir() + "/" + before[2]) + read_text(dir() + "/" + before[3]);
    const std::string line = key_for("192.0.2.7");
    const std::string id = line.substr(8, 30);
    ASSERT_TRUE(has(before, "pool_" + id)) << line;
    // A refill starts only when half the pool or less is left. 3 of 4 is more than half.
    background_done(); // three are left: no refill was started
    EXPECT_EQ(pool().size(), 3u);
    EXPECT_FALSE(has(pool(), "pool_" + id));
    // The pool file is renamed to its live name, private_key_ plus the same ID.
    EXPECT_EQ(live(), std::vector<std::string>{"private_key_" + id});

    // The pool key's text, then the client (its address in hexadecimal) and
    // the time it was handed out, as a key made by its request has them.
    const std::string text = unit.read_file("/tmp/rsa/private_key_" + id);
    const size_t client = text.find("Client=3139322E302E322E37\n");
    ASSERT_NE(client, std::string::npos) << text;
    // Everything before the Client line is copied unchanged from one of the pool files.
    EXPECT_NE(pool_text.find(text.substr(0, client)), std::string::npos);
    EXPECT_THAT(text.substr(0, client), ::testing::EndsWith("\n" + line));
    // 26 is "Client=" (7), the 18 digits and the newline (1), so the time starts right after them.
    const long handed_out = std::stol(text.substr(client + 26));
    EXPECT_GE(handed_out, t0);
    EXPECT_LE(handed_out, (long)time(nullptr));
    struct stat st {};
    ASSERT_EQ(stat((dir() + "/private_key_" + id).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const cgi_request login = login_with(line, "192.0.2.7");
    EXPECT_EQ(run_cgi(login).body, "2,admin");
    // The key was consumed by the first login, so the second gets no reply at all.
    EXPECT_EQ(run_cgi(login).raw, ""); // once only
    EXPECT_EQ(live(), std::vector<std::string>{});
}

TEST_F(LoginKeyPoolTest, TwoRequestsAtOnceNeverGetTheSameKey)
{
    ASSERT_EQ(fill(dir(), "16"), 0);
    // A pool size of 16 means more than half remains after seven keys are taken, so no refill adds
    // keys during the count.
    pool_size("16");
    // Seven requests released together; the pool holds more than enough.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<std::pair<pid_t, int>> children;
    for (int i = 0; i < 7; ++i) {
        // Each child sends its key line back through its own pipe.
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(gate[1]);
            close(out[0]);
            char c;
            while (read(gate[0], &c, 1) > 0) {
            }
            cgi_request req = get_request(unit.root(), {{"action", "get_RSA_Key"}});
            req.env.push_back("REMOTE_ADDR=10.0.0." + std::to_string(i));
            const std::string body = run_cgi(req).body;
            // The exit code reports a short write. The body is checked in the parent.
            _exit(write(out[1], body.data(), body.size()) == (ssize_t)body.size() ? 0 : 1);
        }
        close(out[1]);
        children.emplace_back(pid, out[0]);
    }
    close(gate[0]);
    close(gate[1]);
    std::vector<std::string> ids;
    for (auto [pid, fd] : children) {
        std::string body;
        char buf[256];
        ssize_t n;
        // Reads until the child's write end closes, which happens when it exits.
        while ((n = read(fd, buf, sizeof buf)) > 0)
            body.append(buf, size_t(n));
        close(fd);
        int status = -1;
        waitpid(pid, &status, 0);
        ASSERT_THAT(body, ::testing::MatchesRegex("Modulus=[0-9A-F]{128}\n"));
        ids.push_back(body.substr(8, 30));
    }
    background_done();
    std::sort(ids.begin(), ids.end());
    // unique moves nothing only if there were no equal neighbours in the sorted list.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "a key handed out twice";
    EXPECT_EQ(live().size(), 7u);
    // Each from the pool: the pool is seven keys short (no refill: more
    // than half of it is left).
    EXPECT_EQ(pool().size(), 9u);
}

TEST_F(LoginKeyPoolTest, ARefillStartsWhenThePoolRunsLowAndIsBounded)
{
    ASSERT_EQ(fill(dir(), "4"), 0);
    key_for("127.0.0.1");
    background_done();
    EXPECT_EQ(pool().size(), 3u);
    // 2 of 4 is half, which starts a refill back to 4.
    key_for("127.0.0.1"); // half the pool is left: a refill
    background_done();
    EXPECT_EQ(pool().size(), 4u);
    EXPECT_EQ(live().size(), 2u);

    // At most 16, whatever is asked.
    EXPECT_EQ(fill(dir(), "100"), 0);
    EXPECT_EQ(pool().size(), 16u);
    // The value 100 is read as 4, so the refill threshold below is two of four.
    pool_size("100"); // not a value from 0 to 16: 4
    for (int i = 0; i < 12; ++i)
        key_for("192.0.2." + std::to_string(i));
    background_done();
    // 16 − 12 leaves 4. That is more than two, so no refill starts.
    EXPECT_EQ(pool().size(), 4u) << "no refill while more than two of four are left";
    key_for("192.0.2.99");
    key_for("192.0.2.98");
    background_done();
    // 4 − 2 leaves 2, which is half, so the refill brings the pool back to 4.
    EXPECT_EQ(pool().size(), 4u);

    // One refill at a time: while another holds the lock, a refill leaves
    // at once.
    for (const std::string &name : pool())
        unlink((dir() + "/" + name).c_str());
    int lock = open((dir() + "/pool.lock").c_str(), O_RDWR | O_CREAT, 0600);
    // Holds the refill lock so that the next fill finds it taken and stops without making keys.
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    EXPECT_EQ(fill(dir(), "4"), 0);
    EXPECT_EQ(pool().size(), 0u);
    // Closing the descriptor releases the flock.
    close(lock);
    EXPECT_EQ(fill(dir(), "4"), 0);
    EXPECT_EQ(pool().size(), 4u);
}

TEST_F(LoginKeyPoolTest, AnEmptyPoolStillAnswersAKey)
{
    // With a size of 4 the pool is simply empty. With 0 there is no pool, and the key is made by
    // the request either way.
    for (const char *size : {"4", "0"}) {
        pool_size(size);
        const std::string line = key_for("127.0.0.1");
        EXPECT_NE(unit.read_file("/tmp/rsa/private_key_" + line.substr(8, 30)).find("Client=3132372E302E302E31\n"),
                  std::string::npos);
        EXPECT_EQ(run_cgi(login_with(line)).body, "2,admin") << size;
        background_done();
        for (const std::string &name : pool())
            unlink((dir() + "/" + name).c_str());
    }
}

TEST_F(LoginKeyPoolTest, TheRefillAfterAnEmptyPoolFillsIt)
{
    key_for("127.0.0.1");
    background_done();
    // The request made its own key, and the refill after it filled the pool to 4.
    EXPECT_EQ(pool().size(), 4u);
    EXPECT_EQ(live().size(), 1u);
}

TEST_F(LoginKeyPoolTest, PoolKeysKeepTheLimitPerClient)
{
    pool_size("16");
    ASSERT_EQ(fill(dir(), "16"), 0);
    const std::string line = key_for("192.0.2.7");
    for (int i = 0; i < 6; ++i)
        key_for("198.51.100.9");
    background_done();
    // 16 − 7 leaves 9, more than half of 16, so no refill.
    EXPECT_EQ(pool().size(), 9u); // all seven from the pool, no refill yet
    // The victim's key and the flooder's newest four.
    EXPECT_EQ(live().size(), 5u);
    EXPECT_TRUE(has(live(), "private_key_" + line.substr(8, 30)));
    EXPECT_EQ(run_cgi(login_with(line, "192.0.2.7")).body, "2,admin");
}

TEST_F(LoginKeyPoolTest, LinksAndBadNamesAreNeverHandedOut)
{
    // Real pool keys, made elsewhere and planted under names of the pool.
    const std::string elsewhere = unit.path("/tmp/elsewhere");
    mkdir(elsewhere.c_str(), 0700);
    ASSERT_EQ(fill(elsewhere, "3"), 0);
    const std::vector<std::string> made = list_dir(elsewhere);
    std::vector<std::string> keys;
    for (const std::string &name : made)
        if (name.rfind("pool_", 0) == 0)
            keys.push_back(name);
    ASSERT_EQ(keys.size(), 3u);
    const std::string target = elsewhere + "/" + keys[0];
    const std::string target_text = read_text(target);
    ASSERT_EQ(symlink(target.c_str(), (dir() + "/" + keys[0]).c_str()), 0);
    // 34 characters is "pool_" plus 29 digits, one short of a key ID.
    write_text(dir() + "/" + keys[1].substr(0, 34), read_text(elsewhere + "/" + keys[1])); // 29 digits
    // The name is well formed, but the content is another key's.
    write_text(dir() + "/pool_" + std::string(30, '0'), read_text(elsewhere + "/" + keys[2])); // not its key ID
    // 29 digits and a non-hexadecimal last character.
    write_text(dir() + "/pool_" + keys[2].substr(5, 29) + "G", read_text(elsewhere + "/" + keys[2]));

    const std::string line = key_for("127.0.0.1");
    for (const std::string &name : keys)
        EXPECT_NE(line.substr(8, 30), name.substr(5)) << "handed out " << name;
    EXPECT_EQ(live(), std::vector<std::string>{"private_key_" + line.substr(8, 30)});
    EXPECT_EQ(read_text(target), target_text) << "written through the link";
    background_done();
    // The refill removes what only bears the pool's name and fills the pool.
    const std::vector<std::string> now = pool();
    EXPECT_EQ(now.size(), 4u);
    for (const std::string &name : now) {
        struct stat st {};
        // lstat does not follow links, so a planted link would fail S_ISREG.
        ASSERT_EQ(lstat((dir() + "/" + name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        EXPECT_FALSE(has(keys, name)) << name;
    }
    EXPECT_EQ(read_text(target), target_text);
    EXPECT_EQ(run_cgi(login_with(line)).body, "2,admin");
}

// Waits up to two seconds for a file that a program started in the
// background writes.
std::string wait_for(const test_unit &unit, const std::string &path)
{
    for (int i = 0; i < 200 && !unit.exists(path); ++i)
        usleep(10000);
    // The file existing does not mean its writer has finished; the short pause covers that.
    usleep(20000);
    return unit.read_file(path);
}

TEST_F(SessionTest, BackgroundProgramsGetTheirArgumentsWithoutAShell)
{
    // Stand-ins that record their arguments, one per line.
    for (const char *tool : {"/etc/mail_content", "/sbin/fwupgrade_auto", "/sbin/patupgrade_auto", "/sbin/modupgrade_app"}) {
        std::string name = std::string(tool).substr(std::string(tool).rfind('/') + 1);
        // Each program writes one argument per line to tmp/<name>.args under the unit's root.
        unit.write_file(tool, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$SWITCH_ROOT/tmp/" + name + ".args\"\n");
        chmod(unit.path(tool).c_str(), 0755);
    }
    // A name with a quote and semicolons and no password. The alert's arguments below must arrive
    // as four separate lines, unchanged.
    cgi_request req = get_request(unit.root(), {{"action", "login"}, {"formusername", base64("x';reboot;'")}});
    run_cgi(req);
    EXPECT_EQ(wait_for(unit, "/tmp/mail_content.args"), "Empty Username or Password\nWEB\nFail\n127.0.0.1\n");

    browser_login(unit.root(), "admin", FACTORY_PASSWORD);
    // A successful login starts these three programs, each with the single argument "web".
    EXPECT_EQ(wait_for(unit, "/tmp/fwupgrade_auto.args"), "web\n");
    EXPECT_EQ(wait_for(unit, "/tmp/patupgrade_auto.args"), "web\n");
    EXPECT_EQ(wait_for(unit, "/tmp/modupgrade_app.args"), "web\n");
}

} // namespace
