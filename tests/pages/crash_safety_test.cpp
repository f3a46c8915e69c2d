// Request processes killed at random moments while they write the session
// table or save the configuration: afterwards the table still parses, the
// startup configuration still loads, the store still reads, and every change
// that was answered with status 0 before the kill is still there (or was
// replaced by a later attempt).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/cgi_process.h"
#include "tests/support/files.h"
#include "tests/support/login_client.h"
#include "tests/support/unit.h"

namespace {

constexpr int MAX_KILLS = 200;
constexpr auto TIME_BUDGET = std::chrono::seconds(15);
constexpr int MAX_DELAY_US = 5000;
constexpr int PORTS = 4; // GE1..GE4, logical ports 0..3

// A request process of its own, so that the test holds its PID.
class cgi_child {
  public:
    cgi_child(const std::vector<std::string> &argv, const std::vector<std::string> &env, const std::string &out)
    {
        std::vector<std::string> a = argv, e = env;
        std::vector<char *> args, envp;
        for (std::string &s : a)
            args.push_back(s.data());
        args.push_back(nullptr);
        for (std::string &s : e)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            int in = open("/dev/null", O_RDONLY);
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(in, 0);
            dup2(fd, 1);
            dup2(in, 2);
            execve(args[0], args.data(), envp.data());
            _exit(127);
        }
    }
    // Kills it after `delay_us` unless it ended first; true when it ran to
    // its end.
    bool finish_or_kill(int delay_us)
    {
        if (pid_ < 0)
            return false;
        usleep(useconds_t(delay_us));
        kill(pid_, SIGKILL); // a process that already ended is a zombie: still ours
        int status = 0;
        waitpid(pid_, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Waits for its end; true when it exited with 0.
    bool finish()
    {
        int status = 0;
        if (pid_ < 0 || waitpid(pid_, &status, 0) != pid_)
            return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

  private:
    pid_t pid_ = -1;
};

std::vector<std::string> cgi_env(const std::string &root, const form_fields &form, const std::string &cookie)
{
    std::vector<std::string> env = {"GATEWAY_INTERFACE=CGI/1.1", "SERVER_PROTOCOL=HTTP/1.1",
                                    "REMOTE_ADDR=127.0.0.1",     "REQUEST_METHOD=GET",
                                    "QUERY_STRING=" + url_encode_form(form), "PATH=/usr/local/bin:/usr/bin:/bin",
                                    "SWITCH_ROOT=" + root};
    if (!cookie.empty())
        env.push_back("HTTP_COOKIE=" + cookie);
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char *value = getenv(name))
            env.push_back(std::string(name) + "=" + value);
    return env;
}

// The status of a complete JSON reply; INT32_MIN when there is none.
long long reply_status(const std::string &raw)
{
    size_t body = raw.find("\r\n\r\n");
    if (body == std::string::npos)
        return INT32_MIN;
    json_error_t err;
    json_ref v(json_loadb(raw.data() + body + 4, raw.size() - body - 4, 0, &err));
    json_t *status = json_object_get(json_object_get(v.get(), "response"), "status");
    return json_is_integer(status) ? json_integer_value(status) : INT32_MIN;
}

// Whether every line of a startup configuration is "KEY VALUE" with valid
// escapes (sim/sim.h), and the text ends with its last line's end.
std::string startup_config_faults(const std::string &text)
{
    if (text == "<missing>")
        return "missing";
    if (!text.empty() && text.back() != '\n')
        return "cut off in its last line";
    auto escapes_ok = [](const std::string &s) {
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '\\')
                continue;
            if (++i == s.size())
                return false;
            if (s[i] == 'x') {
                if (i + 2 >= s.size() || !isxdigit((unsigned char)s[i + 1]) || !isxdigit((unsigned char)s[i + 2]))
                    return false;
                i += 2;
            } else if (s[i] != '\\' && s[i] != 'n') {
                return false;
            }
        }
        return true;
    };
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        size_t sp = line.find(' ');
        if (sp == 0 || sp == std::string::npos || !escapes_ok(line.substr(0, sp)) || !escapes_ok(line.substr(sp + 1)))
            return "bad line: " + line;
    }
    return {};
}

// The last value a request confirmed, and the values tried since by requests
// that were killed: the one read back must be among them.
struct tracked {
    std::string committed;
    std::set<std::string> attempted;
    void confirm(const std::string &v)
    {
        committed = v;
        attempted.clear();
    }
    bool allows(const std::string &v) const { return v == committed || attempted.count(v); }
};

class CrashSafetyTest : public ::testing::Test {
  protected:
    test_unit unit;
    temp_folder scratch{"webmgmt-crash"};

    std::string description(const std::string &cookie, int port)
    {
        cgi_reply r = run_cgi(session_request(
            unit.root(), cookie, {{"action", "switch_lan_port_setting"}, {"operation", "get_description"}}));
        json_ref v = parse_json(r.body);
        json_t *data = json_object_get(json_object_get(v.get(), "response"), "data");
        json_t *list = json_object_get(json_array_get(data, 0), "descriptions");
        const char *text = json_string_value(json_object_get(json_array_get(list, size_t(port)), "description"));
        return text ? text : "<none>";
    }
};

TEST_F(CrashSafetyTest, KilledRequestsLeaveTheSessionsAndTheConfigurationWhole)
{
    ASSERT_EQ(unit.switchsim("user", {"1", "crash", "15", "crashpw"}), 0);
    const std::string admin = browser_login(unit.root(), "admin", "tkbxv").cookie;
    ASSERT_FALSE(admin.empty());
    const std::string admin_id = admin.substr(admin.find('=') + 1);
    const std::string out = scratch.path() + "/reply";

    std::mt19937 random(20240611);
    tracked timeout;
    timeout.confirm("30");
    std::vector<tracked> descriptions(PORTS);
    for (tracked &d : descriptions)
        d.confirm("");
    enum kind { LOGIN, REFRESH, TIMEOUT, EDIT, RESTART, KINDS };
    // The kill moments span at least twice a whole request, timed once: a
    // sanitizer build or a busy machine runs each one several times longer.
    int max_delay_us = MAX_DELAY_US;
    {
        const auto start = std::chrono::steady_clock::now();
        cgi_child probe({WEBMGMT_CGI_PATH},
                        cgi_env(unit.root(), {{"action", "error_code_get_message"}, {"config", "c"}, {"section_name", "s"}},
                                admin),
                        out);
        ASSERT_TRUE(probe.finish());
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        max_delay_us = std::max(max_delay_us, int(std::min<long long>(2 * took.count(), 2000000)));
    }
    int kills = 0, completed = 0, iterations = 0;
    std::map<int, int> per_kind;
    const auto deadline = std::chrono::steady_clock::now() + TIME_BUDGET;
    for (; iterations < 4 * MAX_KILLS && kills < MAX_KILLS && std::chrono::steady_clock::now() < deadline;
         ++iterations) {
        const int k = int(random() % KINDS);
        const int delay = int(random() % unsigned(max_delay_us + 1));
        const std::string value = std::to_string(1000 + iterations);
        const int port = int(random() % PORTS);
        std::vector<std::string> argv = {WEBMGMT_CGI_PATH};
        std::vector<std::string> env;
        switch (k) {
        case LOGIN:
            env = cgi_env(unit.root(),
                          {{"action", "login"}, {"formusername", base64("crash")}, {"formpassword", base64("crashpw")}},
                          "");
            break;
        case REFRESH:
            env = cgi_env(unit.root(), {{"action", "error_code_get_message"}, {"config", "c"}, {"section_name", "s"}},
                          admin);
            break;
        case TIMEOUT:
            env = cgi_env(unit.root(), {{"action", "set_timeout"}, {"session_time", value}}, admin);
            break;
        case EDIT:
            env = cgi_env(unit.root(),
                          {{"action", "switch_lan_port_setting"}, {"operation", "edit"},
                           {"port", "GE" + std::to_string(port + 1)}, {"desc", "d" + value}, {"state", "1"}},
                          admin);
            break;
        default:
            argv = {WEBMGMT_SWITCHSIM_PATH, "restart", unit.root()};
            break;
        }
        ++per_kind[k];
        if (k == TIMEOUT)
            timeout.attempted.insert(value);
        if (k == EDIT)
            descriptions[size_t(port)].attempted.insert("d" + value);
        cgi_child child(argv, env, out);
        if (!child.finish_or_kill(delay)) {
            ++kills;
            continue;
        }
        ++completed;
        const long long status = reply_status(read_text(out));
        if (k == TIMEOUT && status == 0)
            timeout.confirm(value);
        if (k == EDIT && status == 0)
            descriptions[size_t(port)].confirm("d" + value);
    }
    std::printf("[ crash ] %d requests, %d killed, %d completed\n", iterations, kills, completed);
    EXPECT_GT(kills, 0);
    EXPECT_GT(completed, 0);

    // The session table is one JSON object, and the administrator's session
    // is still there with a time-out a request set.
    json_error_t err;
    json_ref sessions(json_load_file(unit.path("/var/session.json").c_str(), 0, &err));
    ASSERT_TRUE(json_is_object(sessions.get())) << err.text << "\n" << unit.read_file("/var/session.json");
    json_t *record = json_object_get(sessions.get(), admin_id.c_str());
    ASSERT_TRUE(json_is_object(record)) << "the administrator's session was lost";
    const std::string updatetime = std::to_string(json_integer_value(json_object_get(record, "updatetime")));
    EXPECT_TRUE(timeout.allows(updatetime)) << "time-out " << updatetime << ", last confirmed " << timeout.committed;

    // The startup configuration loads, the store reads, and each confirmed
    // description is in both the running and the restarted configuration.
    EXPECT_EQ(startup_config_faults(unit.read_file("/mnt/startup-config")), "");
    std::string dump;
    EXPECT_EQ(unit.switchsim("dump", {}, &dump), 0);
    for (int p = 0; p < PORTS; ++p) {
        const std::string now = description(admin, p);
        EXPECT_TRUE(descriptions[size_t(p)].allows(now))
            << "GE" << p + 1 << " reads \"" << now << "\", last confirmed \"" << descriptions[size_t(p)].committed
            << "\"";
    }
    ASSERT_EQ(unit.switchsim("restart"), 0);
    for (int p = 0; p < PORTS; ++p) {
        const std::string saved = description(admin, p);
        EXPECT_TRUE(descriptions[size_t(p)].allows(saved))
            << "GE" << p + 1 << " restarts with \"" << saved << "\", last confirmed \""
            << descriptions[size_t(p)].committed << "\"";
    }

    // The next save and the next change of the session table (a time-out
    // change; a plain refresh leaves the clean-up to them) remove what killed
    // writers left behind.
    cgi_reply saved = run_cgi(session_request(unit.root(), admin,
                                              {{"action", "switch_lan_port_setting"}, {"operation", "edit"},
                                               {"port", "GE1"}, {"desc", "last"}, {"state", "1"}}));
    EXPECT_EQ(reply_status(saved.raw), 0) << saved.raw;
    cgi_reply timed = run_cgi(session_request(unit.root(), admin, {{"action", "set_timeout"}, {"session_time", "30"}}));
    EXPECT_EQ(reply_status(timed.raw), 0) << timed.raw;
    for (const char *folder : {"/var", "/mnt"})
        for (const std::string &name : list_dir(unit.path(folder)))
            EXPECT_TRUE(name.find(".XXXXXX") == std::string::npos && (name.rfind("session.json.", 0) != 0 || name == "session.json.lock") &&
                        name.rfind(".startup-config.", 0) != 0)
                << "left behind: " << folder << "/" << name;
}

// Saves that run at the same time: each answered change is in the startup
// configuration afterwards, whichever save finished last.
TEST_F(CrashSafetyTest, ConcurrentSavesKeepEveryConfirmedChange)
{
    const std::string admin = browser_login(unit.root(), "admin", "tkbxv").cookie;
    ASSERT_FALSE(admin.empty());
    constexpr int ROUNDS = 5, AT_ONCE = 6;
    for (int round = 0; round < ROUNDS; ++round) {
        std::vector<std::unique_ptr<cgi_child>> children;
        std::vector<std::string> outs;
        for (int p = 0; p < AT_ONCE; ++p) {
            outs.push_back(scratch.path() + "/reply" + std::to_string(p));
            const std::string desc = "r" + std::to_string(round) + "p" + std::to_string(p);
            children.push_back(std::make_unique<cgi_child>(
                std::vector<std::string>{WEBMGMT_CGI_PATH},
                cgi_env(unit.root(),
                        {{"action", "switch_lan_port_setting"}, {"operation", "edit"},
                         {"port", "GE" + std::to_string(p + 1)}, {"desc", desc}, {"state", "1"}},
                        admin),
                outs.back()));
        }
        for (int p = 0; p < AT_ONCE; ++p) {
            ASSERT_TRUE(children[size_t(p)]->finish());
            ASSERT_EQ(reply_status(read_text(outs[size_t(p)])), 0) << read_text(outs[size_t(p)]);
        }
        const std::string startup = unit.read_file("/mnt/startup-config");
        for (int p = 0; p < AT_ONCE; ++p)
            EXPECT_NE(startup.find("port." + std::to_string(p) + ".description r" + std::to_string(round) + "p" +
                                   std::to_string(p) + "\n"),
                      std::string::npos)
                << "round " << round << ", GE" << p + 1 << " missing from the startup configuration:\n" << startup;
    }
}

} // namespace
