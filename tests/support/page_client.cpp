/*
 * Acts as a page-test client. page_client logs the administrator in to a fresh test_unit and sends
 * page requests with its cookie, optional failure injection and extra environment. It reads
 * configuration, state and save counts back through the unit's switchsim. The envelope helpers
 * build the exact reply text the tests compare against. wait_applied and apply_hold synchronize
 * with detached apply children through flock on the unit's lock files. stored_session writes a
 * session record straight into the unit's session table.
 */
#include "tests/support/page_client.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "frontend/process.h"

#include "tests/support/login_client.h"

namespace {

// The unit's lock file at `system_path`, created when missing; a failing
// expectation when it cannot be opened.
int lock_file(const test_unit &unit, const char *system_path, int how)
{
    // O_CREAT lets whichever side locks first create the file. flock is retried when a signal
    // interrupts it. The result is the locked descriptor, or -1 without a lock.
    const int fd = open(unit.path(system_path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0) << system_path;
    if (fd >= 0)
        while (flock(fd, how) != 0 && errno == EINTR) {
        }
    return fd;
}

constexpr char FACTORY_ADMIN[] = "admin";
constexpr char FACTORY_PASSWORD[] = "tkbxv";

// The envelope with these keys before the rows.
std::string envelope_with(const std::string &keys, size_t rows)
{
    // E.g. keys "\"status\": 0" and 0 rows give {"response": {"status": 0, "startRows": 0,
    // "endRows": 0, "totalRows": 0}}.
    const std::string n = std::to_string(rows);
    return R"({"response": {)" + keys + R"(, "startRows": 0, "endRows": )" + n + R"(, "totalRows": )" + n + "}}";
}

// The value switchsim printed, without its line end; "<absent>" when it
// failed (the key is not set).
std::string value_of(int exit_status, const std::string &out)
{
    // On success the last character, the line end, is dropped; any non-zero exit gives "<absent>".
    return exit_status == 0 ? out.substr(0, out.size() - 1) : "<absent>";
}

} // namespace

std::string envelope(const std::string &data, int status)
{
    // The row count is the array's size; jansson gives 0 for a value that is not an array. E.g.
    // EMPTY_DATA counts 1 row.
    const size_t rows = json_array_size(parse_json(data).get());
    return envelope_with(R"("data": )" + data + R"(, "status": )" + std::to_string(status), rows);
}

std::string envelope(int status) { return envelope_with(R"("status": )" + std::to_string(status), 0); }

std::string empty_envelope(int status) { return envelope(EMPTY_DATA, status); }

std::string with_message(const std::string &message, int status, const std::string &result)
{
    // E.g. message "Permission denied" with the default result gives data [{"empty_json": 1},
    // ["Permission denied"]], which is 2 rows.
    return envelope("[" + result + R"(, [")" + message + R"("]])", status);
}

std::string ssh_key(const std::string &type, const std::string &comment)
{
    // The blob is a length-prefixed type name followed by a length-prefixed 32-byte field, each
    // length four big-endian bytes. Only the lowest length byte is set from the type, so the name
    // must stay under 256 bytes.
    const std::string blob = std::string("\0\0\0", 3) + char(type.size()) + type + std::string("\0\0\0\x20", 4) +
                             std::string(32, '\x5a');
    return type + " " + base64(blob) + (comment.empty() ? "" : " " + comment);
}

std::string fail_env(const std::string &calls) { return "SWITCHSIM_FAIL=" + calls; }

std::string stored_session(const test_unit &unit, int level)
{
    // The level opens and closes the ID, so sessions of different levels get different IDs. A
    // second call with the same level replaces the record.
    const std::string id = std::to_string(level) + ":0123456789ABCDEF0123456789ABCDE" + std::to_string(level);
    json_ref table = parse_json(unit.read_file("/var/session.json"));
    // The record is added to the table already read, and the table is written back whole as one
    // line.
    json_t *record = json_pack("{s:s, s:s, s:i, s:i, s:i, s:i, s:i}", "username", "someone", "ip", "127.0.0.1",
                               "level", level, "lasttime", 0, "starttime", 0, "updatetime", 0, "authtype", 2);
    json_object_set_new(table.get(), id.c_str(), record);
    unit.write_file("/var/session.json", json_line(table.get()));
    return "SESSION_ID_HALVO=" + id;
}

const std::string &page_reply::json_body() const
{
    // Exactly one header line is expected; any extra header such as Set-Cookie fails the check.
    EXPECT_EQ(headers, std::vector<std::string>{"Content-type: text/json"});
    return body;
}

json_ref page_reply::json() const { return parse_json(body); }

long long page_reply::status() const
{
    json_ref v = json();
    // jansson returns null for a missing member and 0 for the integer value of null, so a missing
    // "response" or "status" gives 0.
    return json_integer_value(json_object_get(json_object_get(v.get(), "response"), "status"));
}

page_client::page_client()
{
    // The unit member is constructed before this body runs, so its root exists when the login
    // request runs.
    const login_result r = browser_login(unit.root(), FACTORY_ADMIN, FACTORY_PASSWORD);
    EXPECT_FALSE(r.cookie.empty()) << "the administrator could not log in: " << r.reply.raw;
    admin = cookie = r.cookie;
}

page_reply page_client::send(const std::string &action, const std::string &operation, const form_fields &form,
                             const send_options &how) const
{
    // The order is action, operation, then the form, so a form without an operation argument can
    // still carry its own.
    form_fields all;
    if (!action.empty())
        all.push_back({"action", action});
    if (!operation.empty())
        all.push_back({"operation", operation});
    all.insert(all.end(), form.begin(), form.end());
    // An explicit cookie overrides the client's cookie, even "" (no cookie). The failure entry and
    // how.env are appended after it, and run_cgi lets them replace same-named defaults.
    cgi_request req = session_request(unit.root(), how.cookie.value_or(cookie), all);
    if (!how.fail.empty())
        req.env.push_back(fail_env(how.fail));
    req.env.insert(req.env.end(), how.env.begin(), how.env.end());
    page_reply reply;
    // Only the cgi_reply part of the reply is assigned; page_reply adds no fields of its own.
    static_cast<cgi_reply &>(reply) = run_cgi(req);
    return reply;
}

std::string page_client::login(const std::string &user, const std::string &password) const
{
    return browser_login(unit.root(), user, password).cookie;
}

std::string page_client::user_session(const std::string &user, const std::string &password) const
{
    // The account is made through switchsim before the login, and both steps are checked.
    EXPECT_EQ(unit.switchsim("user", {"1", user, "1", password}), 0) << "no account " << user;
    const std::string session = login(user, password);
    EXPECT_FALSE(session.empty()) << user << " could not log in";
    return session;
}

std::string page_client::config(const std::string &key) const
{
    std::string out;
    const int rc = unit.switchsim("get", {key}, &out);
    return value_of(rc, out);
}

std::string page_client::config_output(const std::string &key) const { return sim_output("get", {key}); }

std::string page_client::state(const std::string &key) const
{
    std::string out;
    const int rc = unit.switchsim("state-get", {key}, &out);
    return value_of(rc, out);
}

std::string page_client::saves() const { return sim_output("saves"); }

// std::stoi throws when the output does not begin with a number.
int page_client::save_count() const { return std::stoi(saves()); }

std::string page_client::dump() const { return sim_output("dump"); }

void page_client::sim(const std::string &command, const std::vector<std::string> &args) const
{
    // ASSERT_EQ in a void function returns from it on failure, and the test carries on after the
    // call.
    ASSERT_EQ(unit.switchsim(command, args), 0) << "switchsim " << command;
}

std::string page_client::sim_output(const std::string &command, const std::vector<std::string> &args) const
{
    std::string out;
    // The exit status is ignored; only what was printed is returned.
    unit.switchsim(command, args, &out);
    return out;
}

void wait_applied(const test_unit &unit)
{
    // The exclusive lock blocks while another process holds the pending file's lock. Closing the
    // descriptor gives the lock back at once.
    const int fd = lock_file(unit, APPLY_PENDING_FILE, LOCK_EX);
    if (fd >= 0)
        close(fd);
}

void page_client::wait_applied() const { ::wait_applied(unit); }

// The lock on APPLY_ORDER_FILE is held from construction until release(). Because fd_ is set to -1
// afterwards, a second release(), for example the destructor's, does nothing.
apply_hold::apply_hold(const test_unit &unit) : fd_(lock_file(unit, APPLY_ORDER_FILE, LOCK_EX)) {}

void apply_hold::release()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}
