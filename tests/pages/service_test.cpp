// The service query endpoint: identity report and base MAC address, only
// for a caller who knows the unit's service password.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/support/cgi_process.h"
#include "tests/support/unit.h"

namespace {

// Header and blank line that open every reply of this endpoint. A refused or unknown query gets
// this and nothing more, so comparing the whole raw reply with it also proves no report text was
// sent.
constexpr char PLAIN[] = "Content-type: text/plain\r\n\r\n";
// SetUp writes this to the unit with a newline after it. Only its first twelve characters are
// checked, so the case with text appended still gets the report.
constexpr char PASSWORD[] = "Zq7#pL2m9xR4";

class ServiceTest : public ::testing::Test {
  protected:
    test_unit unit;
    // This overwrites the password the unit starts with (each unit has its own, as
    // ServicePasswordTest shows), so every case knows the right one.
    void SetUp() override { unit.write_file("/etc/service_password", std::string(PASSWORD) + "\n"); }
    cgi_reply query(const std::string &q)
    {
        cgi_request req;
        req.root = unit.root();
        req.query = q;
        // WEBMGMT_SETGET_PATH is the program under test. run_cgi runs it against the unit's root
        // with `q` as its query string.
        req.program = WEBMGMT_SETGET_PATH;
        return run_cgi(req);
    }
    std::string tools_log() { return unit.read_file("/var/sim/tools.log"); }
};

TEST_F(ServiceTest, IdentityReportNeedsThePassword)
{
    // The full reply to a granted query: the identity lines, then a blank line, then the address
    // lines.
    const std::string report = std::string(PLAIN) +
                               "Model Name SWS-2804P\n"
                               "Firmware Version 1.0.0.1\n"
                               "MAC Address 02:53:57:00:00:01\n\n"
                               "IPv4 Address 192.168.1.254\n"
                               "Subnet Mask 255.255.255.0\n";
    struct {
        std::string query, raw;
    } cases[] = {
        {"cmd=info&pass=" + std::string(PASSWORD), report},
        {"pass=" + std::string(PASSWORD) + "&cmd=info&x=1", report},
        {"cmd=info&pass=" + std::string(PASSWORD) + "EXTRA", report}, // twelve characters are compared
        {"cmd=info&pass=Zq7#pL2m9xR5", PLAIN},
        {"cmd=info&pass=", PLAIN},
        {"cmd=info", PLAIN},
        {"cmd=status&pass=" + std::string(PASSWORD), PLAIN},
        {"pass=" + std::string(PASSWORD), PLAIN},
        {"", PLAIN},
    };
    // Streaming the query into the failure message names the case that failed.
    for (const auto &c : cases)
        EXPECT_EQ(query(c.query).raw, c.raw) << c.query;

    // A unit without a service password admits nobody.
    unit.write_file("/etc/service_password", "");
    EXPECT_EQ(query("cmd=info&pass=").raw, PLAIN);
}

TEST_F(ServiceTest, BaseMacGoesToTheBootLoaderAsOneArgument)
{
    struct {
        std::string query;
        std::string ethaddr; // "" when nothing may change
    } cases[] = {
        {"mac=001122AABBCC&pass=" + std::string(PASSWORD), "00:11:22:AA:BB:CC|Zq7#pL2m"},
        {"mac=0011G2AABBCC&pass=" + std::string(PASSWORD), ""}, // not hexadecimal
        {"mac=0011&pass=" + std::string(PASSWORD), ""},
        {"mac=001122AABBCC&pass=wrong", ""},
        {"mac=001122AABBCC", ""},
    };
    for (const auto &c : cases) {
        // Emptied before each case, so a fw_setenv line found afterwards can only come from this
        // request.
        unit.write_file("/var/sim/tools.log", "");
        cgi_reply r = query(c.query);
        EXPECT_EQ(r.raw, PLAIN) << c.query;
        if (c.ethaddr.empty()) {
            EXPECT_EQ(tools_log().find("fw_setenv"), std::string::npos) << c.query;
        } else {
            // Each program run is one line of the tools log, its path and arguments separated by
            // tabs. The whole address arriving between two tabs shows it reached the program as a
            // single argument.
            EXPECT_NE(tools_log().find("/usr/sbin/fw_setenv\tethaddr\t" + c.ethaddr + "\n"), std::string::npos)
                << tools_log();
        }
    }
    // Both steps in one request: the address is set first and reported,
    // without the password that travelled with it.
    EXPECT_EQ(query("mac=0A0B0C0D0E0F&cmd=info&pass=" + std::string(PASSWORD)).raw,
              std::string(PLAIN) +
                  "Model Name SWS-2804P\n"
                  "Firmware Version 1.0.0.1\n"
                  "MAC Address 0A:0B:0C:0D:0E:0F\n\n"
                  "IPv4 Address 192.168.1.254\n"
                  "Subnet Mask 255.255.255.0\n");
}

} // namespace

namespace {

TEST(ServicePasswordTest, EachUnitHasItsOwnPrivatePassword)
{
    test_unit a, b;
    const std::string pa = a.read_file("/etc/service_password"), pb = b.read_file("/etc/service_password");
    // Twelve characters plus the newline after them. The query below sends only the twelve.
    EXPECT_EQ(pa.size(), 13u);
    EXPECT_NE(pa, pb);
    struct stat st {};
    ASSERT_EQ(stat(a.path("/etc/service_password").c_str(), &st), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    cgi_request req;
    req.root = a.root();
    req.query = "cmd=info&pass=" + pa.substr(0, 12);
    req.program = WEBMGMT_SETGET_PATH;
    EXPECT_NE(run_cgi(req).body.find("Model Name SWS-2804P\n"), std::string::npos);
}

} // namespace
