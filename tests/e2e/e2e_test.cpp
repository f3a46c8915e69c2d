// The CGI program behind the real web server (lighttpd with
// conf/lighttpd.conf): requests over HTTP on the loopback interface, as the
// browser sends them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/web_server.h"
#include "tests/support/cgi_process.h"
#include "tests/support/files.h"
#include "tests/support/login_client.h"
#include "tests/support/page_client.h"
#include "tests/support/run.h"

namespace {

// Every request in these tests goes to this CGI path; each endpoint is chosen by the action field
// or by a path suffix such as /fwupgrade.
constexpr char CGI[] = "/cgi-bin/webmgmt.cgi";
constexpr char FORM[] = "application/x-www-form-urlencoded";
constexpr char FACTORY_PASSWORD[] = "tkbxv";

// Reads response.status from a JSON reply. When the field is missing or not an integer, the test
// records a failure with the body, and jansson's json_integer_value then gives 0.
long long status_of(const http_reply &r)
{
    json_ref v = parse_json(r.body);
    json_t *status = json_object_get(json_object_get(v.get(), "response"), "status");
    EXPECT_TRUE(json_is_integer(status)) << r.body;
    return json_integer_value(status);
}

// "SESSION_ID_HALVO=<id>" from the reply's Set-Cookie header.
std::string cookie_of(const http_reply &r)
{
    std::string v = r.header("Set-Cookie");
    // Keeps only the name=value pair before the first ';'. With no ';' the whole value is kept,
    // and an empty header gives an empty string, which the tests take to mean no session was
    // issued.
    return v.substr(0, v.find(';'));
}

// An endpoint that other work has not built yet answers with an empty body
// under the default HTML header.
bool not_built(const http_reply &r)
{
    // The Content-type check matters: setget.cgi's empty text/plain reply, for example, must not
    // count as an endpoint that is not built.
    return r.body.empty() && r.header("Content-type") == "text/html";
}

// Each test gets its own web_server and scratch folder. SetUp stops the test with the server's
// error log when the server is not running.
class E2eTest : public ::testing::Test {
  protected:
    web_server server;

    void SetUp() override { ASSERT_TRUE(server.running()) << server.error_log(); }

    // The browser's login: a one-time key over HTTP, both values encrypted
    // with it, the form POSTed url-encoded.
    std::string browser_login(const std::string &user, const std::string &password)
    {
        http_reply key = server.get(std::string(CGI) + "?action=get_RSA_Key");
        EXPECT_EQ(key.header("Content-type"), "text/plain");
        // The key reply must begin with "Modulus=".
        EXPECT_EQ(key.body.rfind("Modulus=", 0), 0u) << key.body;
        // "Modulus=" is 8 characters and keyPath is the 30 after it, so a body shorter than 8 + 30
        // = 38 cannot hold a key and the login gives up with an empty cookie.
        if (key.body.size() < 38)
            return {};
        // User and password are each base64-encoded before being encrypted with the whole key
        // body.
        form_fields form = {{"action", "login"},
                            {"keyPath", key.body.substr(8, 30)},
                            {"loginUser", rsa_encrypt_b64(key.body, base64(user))},
                            {"loginPwd", rsa_encrypt_b64(key.body, base64(password))}};
        http_reply login = server.post(CGI, FORM, url_encode_form(form));
        // A successful login answers "2," followed by the user name.
        EXPECT_EQ(login.body, "2," + user);
        // Strict: a request another site makes the browser send carries no
        // session.
        EXPECT_EQ(login.header("Set-Cookie"), cookie_of(login) + ";path=/;SameSite=Strict");
        return cookie_of(login);
    }
    std::string admin() { return browser_login("admin", FACTORY_PASSWORD); }

    // Sends a request with placeholder arguments only to read the session check's status: -10 with
    // no cookie, 0 for a live admin session, and -1 for a cookie the server does not know or has
    // logged out.
    long long level_status(const std::string &cookie)
    {
        std::vector<std::string> h;
        if (!cookie.empty())
            h.push_back("Cookie: " + cookie);
        return status_of(server.get(std::string(CGI) + "?action=error_code_get_message&config=x&section_name=y", h));
    }

    // Saves bytes to a file of the test and runs a program on it.
    int run_on(const std::string &bytes, std::vector<std::string> argv, std::string *out = nullptr)
    {
        std::string path = scratch_.path() + "/in";
        write_text(path, bytes);
        // "{in}" and "{out}" are replaced by scratch paths. Every call rewrites the same "in"
        // file, so a run's output has to be read with scratch_file("out") before the next run.
        for (std::string &a : argv)
            if (a == "{in}")
                a = path;
            else if (a == "{out}")
                a = scratch_.path() + "/out";
        // argv must not be empty, because its first entry is a program name resolved through
        // find_program.
        argv[0] = find_program(argv[0]);
        return run_captured(argv, out);
    }
    std::string scratch_file(const std::string &name) { return read_text(scratch_.path() + "/" + name); }

  private:
    // Holds the "in" and "out" files of run_on for the test's lifetime.
    temp_folder scratch_{"webmgmt-e2e"};
};

// Checks for the two leading bytes of the gzip format; a body of only two bytes is not counted.
bool is_gzip(const std::string &bytes) { return bytes.size() > 2 && bytes[0] == '\x1f' && bytes[1] == '\x8b'; }

} // namespace

TEST_F(E2eTest, BrowserLoginPageCommandAndLogout)
{
    EXPECT_EQ(level_status(""), -10);
    std::string cookie = admin();
    ASSERT_EQ(cookie.rfind("SESSION_ID_HALVO=", 0), 0u) << cookie;
    EXPECT_EQ(level_status(cookie), 0);
    // A well-formed cookie that no login issued is refused with -1, unlike a missing cookie (-10).
    EXPECT_EQ(level_status("SESSION_ID_HALVO=7:00000000000000000000000000000000"), -1);

    http_reply out = server.post(CGI, FORM, "action=logout", {"Cookie: " + cookie});
    EXPECT_EQ(out.header("Set-Cookie"), "SESSION_ID_HALVO=null;path=/");
    EXPECT_EQ(status_of(out), 0);
    // After logout the old cookie is refused like an unknown one.
    EXPECT_EQ(level_status(cookie), -1);
}

// A new management address answers through the web server while the
// change still waits to be applied, and the unit keeps answering on its
// loopback address once it is.
TEST_F(E2eTest, ManagementAddressChange)
{
    // With no apply delay, only apply_hold below keeps the change from being applied at once.
    ASSERT_EQ(server.unit().switchsim("set", {"sys.applyDelay", "0"}), 0);
    const std::string cookie = admin();
    {
        // While hold lives the new address is not applied, so the reply below is the one sent
        // before the change takes effect; leaving the block releases it.
        apply_hold hold(server.unit());
        http_reply set = server.post(CGI, FORM,
                                     url_encode_form({{"action", "switch_lan_ipv4_address"},
                                                      {"operation", "set"},
                                                      {"dhcpSatus", "static"},
                                                      {"ipAddress", "10.9.8.7"},
                                                      {"netmask", "255.255.0.0"},
                                                      {"gateway", "10.9.0.1"},
                                                      {"dns1", "10.9.0.2"},
                                                      {"dns2", "10.9.0.3"}}),
                                     {"Cookie: " + cookie});
        // The reply reports status 1 and names the new address as its second data entry.
        EXPECT_EQ(set.body, R"({"response": {"data": [{"empty_json": 1}, ["ip:10.9.8.7"]], "status": 1, )"
                            R"("startRows": 0, "endRows": 2, "totalRows": 2}})");
    }
    // After the change is applied, the GET still reaches the CGI through the server on loopback.
    wait_applied(server.unit());
    http_reply get = server.get(std::string(CGI) + "?action=switch_lan_ipv4_address&operation=get",
                                {"Cookie: " + cookie});
    EXPECT_NE(get.body.find(R"("ip_address": "10.9.8.7", "netmask": "255.255.0.0")"), std::string::npos)
        << get.body;
}

TEST_F(E2eTest, PlainFormLoginAndWrongPassword)
{
    // A wrong password sets no session cookie, so cookie_of gives "".
    EXPECT_EQ(cookie_of(server.post(CGI, FORM,
                                    url_encode_form({{"action", "login"},
                                                     {"formusername", base64("admin")},
                                                     {"formpassword", base64("wrong")}}))),
              "");
    // The plain form sends base64 values without the RSA key step, and its cookie must still pass
    // the session check.
    http_reply plain = server.post(CGI, FORM,
                                   url_encode_form({{"action", "login"},
                                                    {"formusername", base64("admin")},
                                                    {"formpassword", base64(FACTORY_PASSWORD)}}));
    EXPECT_EQ(level_status(cookie_of(plain)), 0);
}

TEST_F(E2eTest, RepliesWithoutACommand)
{
    // Each case names no existing command or endpoint. All must answer 200 with an empty body;
    // only the content type differs.
    const struct {
        const char *method, *target, *body, *content_type;
    } cases[] = {
        {"GET", "/cgi-bin/webmgmt.cgi?action=no_such_command", "", "text/html"},
        {"POST", "/cgi-bin/webmgmt.cgi", "action=no_such_command", "text/html"},
        {"GET", "/cgi-bin/webmgmt.cgi/no_such_endpoint", "", "text/html"},
        {"GET", "/cgi-bin/setget.cgi", "", "text/plain"},
    };
    for (const auto &c : cases) {
        http_reply r = std::string(c.method) == "GET" ? server.get(c.target) : server.post(c.target, FORM, c.body);
        EXPECT_EQ(r.status, 200) << c.target;
        EXPECT_EQ(r.header("Content-type"), c.content_type) << c.target;
        EXPECT_EQ(r.body, "") << c.target;
    }
}

TEST_F(E2eTest, DocumentRootIsTheUnitsWwwFolder)
{
    http_reply r = server.get("/img/logo.png");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), "image/png");
    EXPECT_EQ(r.body, server.unit().read_file("/www/img/logo.png"));
    // Files under the unit's /var lie outside the document root.
    EXPECT_EQ(server.get("/var/session.json").status, 404);
}

TEST_F(E2eTest, FirmwareUpload)
{
    const struct {
        const char *name, *content;
        long long status;
    } cases[] = {
        {"good.img", "SWSIMG01 a tiny image", 0},
        {"bad.img", "NOTANIMAGE", 3},
    };
    std::string cookie = admin();
    for (const auto &c : cases) {
        http_reply r = server.post(std::string(CGI) + "/fwupgrade",
                                   std::string("multipart/form-data; boundary=") + TEST_BOUNDARY,
                                   multipart_body({}, {{"file", c.name, "application/octet-stream", c.content}}),
                                   {"Cookie: " + cookie});
        // GTEST_SKIP returns from the whole test, so the remaining cases and the firmware_pending
        // check are skipped too.
        if (not_built(r))
            GTEST_SKIP() << "the firmware upload endpoint is not built yet";
        EXPECT_EQ(r.header("Content-type"), "text/json") << c.name;
        EXPECT_EQ(status_of(r), c.status) << c.name;
        // Every upload, accepted or not, must reach the firmware upgrade tool, logged as its path,
        // a tab and the file name.
        EXPECT_NE(server.unit().read_file("/var/sim/tools.log").find(std::string("/bin/firmware_upgrade\t") + c.name +
                                                                      "\n"),
                  std::string::npos)
            << c.name;
    }
    // Only the image accepted with status 0 is left pending.
    EXPECT_EQ(server.unit().read_file("/var/sim/firmware_pending"), "good.img\n");
}

TEST_F(E2eTest, ConfigurationDownload)
{
    // A changed setting makes the dump differ from defaults, showing that the download carries the
    // live configuration.
    ASSERT_EQ(server.unit().switchsim("set", {"mail.smtpPort", "2525"}), 0);
    std::string dump;
    ASSERT_EQ(server.unit().switchsim("dump", {}, &dump), 0);
    http_reply r = server.get(std::string(CGI) + "/cfgbackup", {"Cookie: " + admin()});
    if (not_built(r))
        GTEST_SKIP() << "the configuration download endpoint is not built yet";
    EXPECT_EQ(r.header("Content-Disposition"), "attachment; filename=\"SWS-2804P.cfg\"");
    EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
    // The body must match switchsim's dump byte for byte.
    EXPECT_EQ(r.body, dump);
}

TEST_F(E2eTest, ConfigurationArchive)
{
    const struct {
        const char *key;
    } cases[] = {{nullptr}, {"SECRET"}};
    std::string cookie = admin();
    for (const auto &c : cases) {
        form_fields form = {{"action", "doWebBackup"}, {"option", "backup"}};
        if (c.key)
            form.push_back({"key", c.key});
        http_reply r = server.post(CGI, FORM, url_encode_form(form), {"Cookie: " + cookie});
        if (not_built(r))
            GTEST_SKIP() << "the configuration archive command is not built yet";
        EXPECT_EQ(r.header("Content-Disposition"), "attachment; filename=\"backup.tgz\"");
        EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
        std::string archive = r.body;
        if (c.key) {
            // A keyed archive must not start with gzip bytes. It is decrypted with openssl enc
            // using the same key, and the result replaces archive.
            EXPECT_FALSE(is_gzip(archive));
            ASSERT_EQ(run_on(r.body, {"openssl", "enc", "-d", "-aes-256-cbc", "-k", c.key, "-in", "{in}", "-out",
                                      "{out}"}),
                      0);
            archive = scratch_file("out");
        }
        // After any decryption the archive must be gzip, and tar must list at least one entry.
        ASSERT_TRUE(is_gzip(archive)) << (c.key ? c.key : "plain");
        std::string listing;
        EXPECT_EQ(run_on(archive, {"tar", "-tzf", "{in}"}, &listing), 0);
        EXPECT_NE(listing, "") << (c.key ? c.key : "plain");
    }
}
