// The files the program writes under fixed names of the unit's /tmp, against
// a fresh simulated unit, as an attacker with write access to /tmp would try
// them: a link planted at the name is replaced, never written through; a
// folder planted there fails the write but never the reply; the files that
// hold secrets are readable by their owner alone.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cgi_process.h"
#include "tests/support/files.h"
#include "tests/support/login_client.h"
#include "tests/support/page_client.h"

namespace {

constexpr char HTML[] = "Content-type: text/html\r\n\r\n";
constexpr char JSON[] = "Content-type: text/json\r\n\r\n";
constexpr char ADMIN[] = "admin";
constexpr char ADMIN_PASSWORD[] = "tkbxv";
constexpr char MAC[] = "02:00:00:00:00:01";
const std::string TABLE = std::string(R"({")") + MAC + R"(": {"account": "a", "password": "secret"}})";
const std::string CACHE = "/tmp/log/jsonstatus__var_network_interface.json_interface.json";

// One fixed file and the request that writes it.
struct fixed_file {
    const char *name;
    const char *path;    // the fixed name
    form_fields form;    // sent with an operator's session unless `login`
    bool login;          // the plain login form, without a session
    std::string target;  // the planted link's target holds this
    std::string content; // the name holds this afterwards
    unsigned mode;       // its permissions
};

class FixedFilesTest : public ::testing::Test {
  protected:
    test_unit unit;
    const std::string oper = stored_session(unit, 4);

    void SetUp() override
    {
        // The stand-in ping prints its arguments.
        unit.write_file("/bin/ping", "#!/bin/sh\necho \"ping $*\"\n");
        ASSERT_EQ(chmod(unit.path("/bin/ping").c_str(), 0755), 0);
        unit.write_file("/var/network_interface.json", R"({"interface": [{"section": "lan"}]})");
    }

    std::vector<fixed_file> cases() const
    {
        const form_fields login = {{"action", "login"},
                                   {"formusername", base64(ADMIN)},
                                   {"formpassword", base64(ADMIN_PASSWORD)}};
        return {
            {"default-password flag", "/tmp/is_default_pw", login, true, "kept", "1\n", 0600},
            {"ping result", "/tmp/ping_10.0.0.1.txt",
             {{"action", "pingtrace"}, {"type", "ipv4"}, {"host", "10.0.0.1"}, {"count", "1"}, {"interval", "1"}},
             false, "kept", "ping -c 1 -i 1 10.0.0.1\n", 0644},
            {"status cache", CACHE.c_str(),
             {{"action", "jsonstatus"}, {"usefile", "/var/network_interface.json"}, {"table", "interface"}}, false,
             "kept", envelope(R"([{"section": "lan"}])", 0), 0644},
            // The table is read through the link, but written in its place.
            {"discovered-device table", "/tmp/status_table.json",
             {{"action", "autodiscovery_account"}, {"mac_addr", MAC}, {"account", "b"}}, false, TABLE,
             std::string(R"({")") + MAC + R"(": {"account": "b", "password": "secret"}})", 0600},
        };
    }

    cgi_reply send(const fixed_file &c) const
    {
        return run_cgi(c.login ? get_request(unit.root(), c.form) : session_request(unit.root(), oper, c.form));
    }
};

TEST_F(FixedFilesTest, LinksAreReplacedNotWrittenThrough)
{
    std::filesystem::create_directories(unit.path("/tmp/log"));
    for (const fixed_file &c : cases()) {
        const std::string target = unit.path("/data/keep");
        unit.write_file("/data/keep", c.target);
        ASSERT_EQ(symlink(target.c_str(), unit.path(c.path).c_str()), 0) << c.name;
        cgi_reply reply = send(c);
        EXPECT_TRUE(reply.has_header_block) << c.name << ": " << reply.raw;
        EXPECT_EQ(reply.exit_status, 0) << c.name;
        EXPECT_EQ(unit.read_file("/data/keep"), c.target) << c.name;
        struct stat st {};
        ASSERT_EQ(lstat(unit.path(c.path).c_str(), &st), 0) << c.name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
        EXPECT_EQ(unit.read_file(c.path), c.content) << c.name;
    }
}

TEST_F(FixedFilesTest, SecretFilesAreTheOwnersAlone)
{
    // Written afresh, and over a file that others could read.
    for (bool existing : {false, true}) {
        for (const fixed_file &c : cases()) {
            unlink(unit.path(c.path).c_str());
            if (existing || std::string(c.path) == "/tmp/status_table.json") {
                unit.write_file(c.path, c.target == "kept" ? "old" : c.target);
                ASSERT_EQ(chmod(unit.path(c.path).c_str(), 0644), 0);
            }
            send(c);
            struct stat st {};
            ASSERT_EQ(stat(unit.path(c.path).c_str(), &st), 0) << c.name;
            EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name << (existing ? " over a file" : "");
            EXPECT_EQ(unit.read_file(c.path), c.content) << c.name;
        }
    }
}

// A folder planted at the name, with a file in it, cannot be replaced: the
// write fails, the folder stays, and the reply is whole.
TEST_F(FixedFilesTest, AWriteThatFailsStillReplies)
{
    const struct {
        const char *path;
        form_fields form;
        bool login;
        std::string raw; // "": a login reply with its session
    } cases[] = {
        {"/tmp/is_default_pw",
         {{"action", "login"}, {"formusername", base64(ADMIN)}, {"formpassword", base64(ADMIN_PASSWORD)}}, true, ""},
        {"/tmp/ping_10.0.0.1.txt",
         {{"action", "pingtrace"}, {"type", "ipv4"}, {"host", "10.0.0.1"}, {"count", "1"}, {"interval", "1"}}, false,
         std::string(HTML) + envelope(-1)},
        {CACHE.c_str(),
         {{"action", "jsonstatus"}, {"usefile", "/var/network_interface.json"}, {"table", "interface"}}, false,
         std::string(JSON) + envelope(R"([{"section": "lan"}])", 0)},
    };
    for (const auto &c : cases) {
        unit.write_file(std::string(c.path) + "/inside", "kept");
        cgi_reply reply = run_cgi(c.login ? get_request(unit.root(), c.form)
                                          : session_request(unit.root(), oper, c.form));
        EXPECT_EQ(reply.exit_status, 0) << c.path;
        if (c.raw.empty()) {
            EXPECT_TRUE(reply.has_header_block) << reply.raw;
            EXPECT_FALSE(cookie_of(reply).empty()) << reply.raw;
            EXPECT_EQ(reply.body, "2,admin");
        } else {
            EXPECT_EQ(reply.raw, c.raw) << c.path;
        }
        EXPECT_EQ(unit.read_file(std::string(c.path) + "/inside"), "kept") << c.path;
        EXPECT_EQ(list_dir(unit.path(c.path)), std::vector<std::string>{"inside"}) << c.path << ": no leftovers";
    }
}

// A link planted at the cache folder is not followed: the cache is not
// written, the reply is.
TEST_F(FixedFilesTest, ALinkAtTheCacheFolderIsNotFollowed)
{
    std::filesystem::create_directories(unit.path("/data/elsewhere"));
    std::filesystem::create_directories(unit.path("/tmp"));
    ASSERT_EQ(symlink(unit.path("/data/elsewhere").c_str(), unit.path("/tmp/log").c_str()), 0);
    const cgi_reply reply = run_cgi(session_request(
        unit.root(), oper,
        {{"action", "jsonstatus"}, {"usefile", "/var/network_interface.json"}, {"table", "interface"}}));
    EXPECT_EQ(reply.raw, std::string(JSON) + envelope(R"([{"section": "lan"}])", 0));
    EXPECT_EQ(list_dir(unit.path("/data/elsewhere")), std::vector<std::string>{});
}

} // namespace
