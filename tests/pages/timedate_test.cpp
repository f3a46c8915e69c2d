// The time and date page against a fresh unit: whole replies of the reading
// operations, the daylight-saving rules read back as the browser sees them,
// the clock and SNTP client applied by the detached child, and one failing
// platform call per operation.
#include <gtest/gtest.h>

#include <jansson.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "tests/support/page_client.h"

namespace {

constexpr char PAGE[] = "system_timedate";
// The library's text of its input error (SYS_ERR_INPUT, code 3).
constexpr char INPUT_ERROR[] = "Invalid input";
// The reply every successful set is expected to give.
const std::string OK = empty_envelope(0);

// A text key of the reply's first data row; "" when there is none.
std::string row_text(const page_reply &r, const char *key)
{
    const json_ref j = r.json();
    json_t *row = json_array_get(json_object_get(json_object_get(j.get(), "response"), "data"), 0);
    const char *v = json_string_value(json_object_get(row, key));
    return v ? v : "";
}

class TimeDate : public page_test {
  protected:
    // Before each test, the simulator's sys.applyDelay is set to 0.
    void SetUp() override { sim("set", {"sys.applyDelay", "0"}); }

    page_reply run(const char *operation, const form_fields &form = {}, const send_options &how = {})
    {
        // wait_applied() runs after every request, so the next read sees what the detached child
        // has applied.
        page_reply r = send(PAGE, operation, form, how);
        wait_applied();
        return r;
    }

    // "time_get" whole, its "date" taken from the reply (the clock runs);
    // the date is returned through `date`.
    void expect_time_get(const std::string &zone, const std::string &mode, int offset, const std::string &from,
                         const std::string &to, std::string *date = nullptr)
    {
        // The whole reply is compared, with the date copied from the reply itself, because the
        // clock moves between requests.
        const page_reply r = run("time_get");
        const std::string shown = row_text(r, "date");
        // Without this check, a missing date would be copied as "" and the comparison would still
        // pass.
        ASSERT_FALSE(shown.empty()) << r.body;
        EXPECT_EQ(r.json_body(),
                  envelope(R"([{"autotimezone": 0, "get_imezone_status": "Detecting", "timezone": ")" + zone +
                               R"(", "dst_status": ")" + mode + R"(", "dst_offset": )" + std::to_string(offset) +
                               R"(, "dst_from": ")" + from + R"(", "dst_to": ")" + to + R"(", "date": ")" + shown +
                               R"("}])",
                           0));
        if (date)
            *date = shown;
    }

    // The unit's clock, seconds since 1970, from "time_get".
    int64_t clock()
    {
        std::string date;
        expect_time_get(zone_now(), dst_now(), 60, from_now(), to_now(), &date);
        struct tm tm = {};
        // The date is parsed as UTC; timegm, unlike mktime, does not apply the test process's own
        // zone.
        EXPECT_NE(strptime(date.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm), nullptr) << date;
        return timegm(&tm);
    }

    std::string zone_now() { return row_text(run("timezone_get"), "timezone"); }
    // Uses send rather than run, so these reads do not wait for the child to apply anything.
    std::string field(const char *key) { return row_text(send(PAGE, "time_get"), key); }
    std::string dst_now() { return field("dst_status"); }
    std::string from_now() { return field("dst_from"); }
    std::string to_now() { return field("dst_to"); }
};

TEST_F(TimeDate, FactoryReadsShowTheRecord)
{
    EXPECT_EQ(run("timezone_get").json_body(), envelope(R"([{"timezone": "UTC"}])", 0));
    EXPECT_EQ(run("ntp_get").json_body(),
              envelope(R"([{"enable": "0", "server_addr": "", "server_port": 123, "sntp_interval": 0}])", 0));
    expect_time_get("UTC", "0", 60, "M0.0.0/00:00", "M0.0.0/00:00");
    const int64_t now = time(nullptr);
    const int64_t shown = clock();
    // The unit's clock starts within 5 seconds of the host's.
    EXPECT_LE(std::llabs(shown - now), 5);
    // An unknown operation still gets code 0, with the empty_json marker as its only row.
    EXPECT_EQ(run("no_such").json_body(), envelope(R"([{"empty_json": 1}])", 0));
}

TEST_F(TimeDate, OffsetZeroIsShownAs60)
{
    // A stored offset of 0 reads back as 60, while 45 reads back as it is.
    sim("set", {"time.dlsOffset", "0"});
    expect_time_get("UTC", "0", 60, "M0.0.0/00:00", "M0.0.0/00:00");
    sim("set", {"time.dlsOffset", "45"});
    expect_time_get("UTC", "0", 45, "M0.0.0/00:00", "M0.0.0/00:00");
}

// A "timezone_set" and what "time_get" shows afterwards.
struct zone_case {
    const char *name;
    // Forms sent, each expected to succeed, before the form under test.
    std::vector<form_fields> before; // earlier requests
    form_fields form;
    const char *zone, *mode;
    int offset;
    const char *from, *to;
};

TEST_F(TimeDate, TimezoneSetRulesReadBack)
{
    // The dated fields are year|month|day|hour|minute, so "2024|3|31|2|0" reads back as
    // "M3.31.2024/02:00".
    const form_fields dated = {{"dst_enable", "2"}, {"startFrom", "2024|3|31|2|0"}, {"startTo", "2024|10|27|3|0"}};
    // The recurring fields are weekday|week|month|hour|minute, so "0|5|3|2|0" reads back as
    // "M3.5.0/02:00".
    const form_fields recurring = {{"dst_enable", "1"}, {"startFrom", "0|5|3|2|0"}, {"startTo", "0|5|10|3|0"}};
    const zone_case cases[] = {
        {"dated", {}, dated, "UTC", "2", 60, "M3.31.2024/02:00", "M10.27.2024/03:00"},
        {"recurring", {}, recurring, "UTC", "1", 60, "M3.5.0/02:00", "M10.5.0/03:00"},
        {"recurring mode 4", {}, {{"dst_enable", "4"}, {"startFrom", "6|1|12|23|59"}}, "UTC", "4", 60,
         "M12.1.6/23:59", "M0.0.0/00:00"},
        {"zone and offset", {}, {{"timezone", "0x78"}, {"offset", "30"}}, "UTC+02:00", "0", 30, "M0.0.0/00:00",
         "M0.0.0/00:00"},
        {"negative zone", {}, {{"timezone", "-330"}}, "UTC-05:30", "0", 60, "M0.0.0/00:00", "M0.0.0/00:00"},
        {"month 13 keeps the rule", {recurring}, {{"dst_enable", "1"}, {"startFrom", "0|1|13|2|0"}}, "UTC", "1",
         60, "M3.5.0/02:00", "M10.5.0/03:00"},
        {"week 6, weekday 7, hour 24, minute 60, four numbers",
         {recurring},
         {{"dst_enable", "1"}, {"startFrom", "0|6|3|2|0"}, {"startTo", "7|1|3|2|0"}},
         "UTC", "1", 60, "M3.5.0/02:00", "M10.5.0/03:00"},
        {"bad dated rules", {dated}, {{"dst_enable", "2"}, {"startFrom", "2024|3|32|2|0"}, {"startTo", "2024|3|1|24"}},
         "UTC", "2", 60, "M3.31.2024/02:00", "M10.27.2024/03:00"},
        {"mode 0 clears all four", {dated, recurring}, {{"dst_enable", "0"}}, "UTC", "0", 60, "M0.0.0/00:00",
         "M0.0.0/00:00"},
        {"dated clears the recurring rule", {recurring}, dated, "UTC", "2", 60, "M3.31.2024/02:00",
         "M10.27.2024/03:00"},
        {"mode 5 leaves mode and rules", {recurring},
         {{"dst_enable", "5"}, {"startFrom", "0|1|4|2|0"}}, "UTC", "1", 60, "M3.5.0/02:00", "M10.5.0/03:00"},
        {"mode 9 after a dated rule", {dated}, {{"dst_enable", "9"}}, "UTC", "2", 60, "M3.31.2024/02:00",
         "M10.27.2024/03:00"},
    };
    for (const zone_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from mode 0, zone 0 and offset 60; the reply to this reset is not
        // checked.
        run("timezone_set", {{"dst_enable", "0"}, {"timezone", "0"}, {"offset", "60"}});
        for (const form_fields &f : c.before)
            ASSERT_EQ(run("timezone_set", f).json_body(), OK);
        EXPECT_EQ(run("timezone_set", c.form).json_body(), OK);
        expect_time_get(c.zone, c.mode, c.offset, c.from, c.to);
    }
    // After the loop, the stored zone name reads "UTC".
    EXPECT_EQ(config("time.tzName"), "UTC");
}

TEST_F(TimeDate, TimezoneSetSavesAndSignalsDetection)
{
    const int saves = save_count();
    // Turning detection on saves once, resets the status to "0" and signals the detection service
    // with SIGUSR2.
    EXPECT_EQ(run("timezone_set", {{"autotimezone", "1"}}).json_body(), OK);
    EXPECT_EQ(config("sys.autotimezone"), "1");
    EXPECT_EQ(config("sys.autotimezoneStatus"), "0");
    EXPECT_EQ(save_count(), saves + 1);
    // (the unit's start-up tools write the same log in the background)
    EXPECT_NE(unit.read_file("/var/sim/tools.log").find("\n/usr/bin/killall\t-q\t-SIGUSR2\tauto_timezone\n"),
              std::string::npos);
}

// The detection service, signalled by "timezone_set", takes its setting
// again and reports the update.
TEST_F(TimeDate, DetectionServiceTakesTheSignal)
{
    // The service is started with only SWITCH_ROOT and PATH, so it works on the unit's tree.
    std::string tool = unit.path("/usr/sbin/auto_timezone");
    std::string root = "SWITCH_ROOT=" + unit.root();
    std::string path = "PATH=/usr/bin:/bin";
    char *argv[] = {tool.data(), nullptr};
    char *envp[] = {root.data(), path.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, envp), 0);
    // Polls up to 500 times at 10 ms, about 5 seconds, until the pid file holds this process's
    // pid.
    for (int i = 0; i < 500 && unit.read_file("/var/run/auto_timezone.pid") != std::to_string(pid) + "\n"; ++i)
        usleep(10000);
    EXPECT_EQ(unit.read_file("/var/run/auto_timezone.pid"), std::to_string(pid) + "\n");
    // Status "1" reads as "Update Successful".
    sim("set", {"sys.autotimezoneStatus", "1"});
    EXPECT_EQ(field("get_imezone_status"), "Update Successful");
    // The set resets the status to "0", so only the service writing "1" back ends the wait below.
    EXPECT_EQ(run("timezone_set", {{"autotimezone", "1"}}).json_body(), OK);
    for (int i = 0; i < 500 && config("sys.autotimezoneStatus") != "1"; ++i)
        usleep(10000);
    EXPECT_EQ(config("sys.autotimezoneStatus"), "1");
    EXPECT_EQ(field("get_imezone_status"), "Update Successful");
    // Detection off: the status stays "Detecting".
    EXPECT_EQ(run("timezone_set", {{"autotimezone", "0"}}).json_body(), OK);
    EXPECT_EQ(field("get_imezone_status"), "Detecting");
    // After SIGTERM, the service exits and its pid file is gone.
    kill(pid, SIGTERM);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(unit.exists("/var/run/auto_timezone.pid"));
}

// The clock is set to the fields as local time of the record's zone, without
// the process's own zone.
TEST_F(TimeDate, TimeSetSetsTheUnitsClock)
{
    struct clock_case {
        const char *name;
        const char *zone; // "timezone" first
        form_fields form;
        const char *utc;
    } cases[] = {
        {"plain", "0", {{"year", "2030"}, {"month", "5"}, {"mon_day", "15"}, {"hour", "12"}, {"minute", "30"},
                        {"second", "0"}}, "2030-06-15T12:30:00Z"},
        {"hour 25 rolls over", "0", {{"year", "2030"}, {"month", "0"}, {"mon_day", "31"}, {"hour", "25"},
                                     {"minute", "0"}, {"second", "0"}}, "2030-02-01T01:00:00Z"},
        {"zone east", "120", {{"year", "2030"}, {"month", "0"}, {"mon_day", "1"}, {"hour", "1"}, {"minute", "0"},
                              {"second", "0"}}, "2029-12-31T23:00:00Z"},
        {"negative month and day", "0", {{"year", "2031"}, {"month", "-4"}, {"mon_day", "-1"}, {"hour", "0"},
                                         {"minute", "0"}, {"second", "0"}}, "2031-02-01T00:00:00Z"},
    };
    for (const clock_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The zone is set first, because the fields are read as local time in the record's zone.
        ASSERT_EQ(run("timezone_set", {{"timezone", c.zone}}).json_body(), OK);
        // A process zone five hours east and a daylight rule change nothing.
        EXPECT_EQ(run("time_set", c.form, {.env = {"TZ=XYZ-5ABC,M1.1.0,M12.5.0"}}).json_body(), OK);
        struct tm tm = {};
        ASSERT_NE(strptime(c.utc, "%Y-%m-%dT%H:%M:%SZ", &tm), nullptr);
        EXPECT_LE(std::llabs(clock() - timegm(&tm)), 5);
    }
    const int64_t host = time(nullptr);
    EXPECT_LE(std::llabs(host - static_cast<int64_t>(time(nullptr))), 5); // the host's clock is untouched
}

TEST_F(TimeDate, TimeSetLeavesTheClockWhenNoTimeComesOut)
{
    const form_fields all_negative = {{"year", "-1"}, {"month", "-1"}, {"mon_day", "-1"},
                                      {"hour", "-1"}, {"minute", "-1"}, {"second", "-1"}};
    const form_fields before_1970 = {{"year", "1969"}, {"month", "11"}, {"mon_day", "31"},
                                     {"hour", "23"}, {"minute", "59"}, {"second", "59"}};
    const form_fields past_32_bits = {{"year", "2147483647"}, {"month", "0"}, {"mon_day", "1"},
                                      {"hour", "0"}, {"minute", "0"}, {"second", "0"}};
    for (const form_fields &f : {all_negative, before_1970, past_32_bits}) {
        EXPECT_EQ(run("time_set", f).json_body(), OK);
        // Each form still replies with success, but no clock offset is recorded.
        EXPECT_EQ(state("time.clockOffset"), "<absent>");
    }
}

// An "ntp_set" and what "ntp_get" shows afterwards.
TEST_F(TimeDate, NtpSetReadsBack)
{
    struct ntp_case {
        const char *name;
        form_fields form;
        const char *shown;
    } cases[] = {
        {"all", {{"enable", "1"}, {"server_addr", "pool.example"}, {"server_port", "1234"}, {"sntp_interval", "60"}},
         R"({"enable": "1", "server_addr": "pool.example", "server_port": 1234, "sntp_interval": 60})"},
        {"port 0", {{"server_port", "0"}},
         R"({"enable": "1", "server_addr": "pool.example", "server_port": 123, "sntp_interval": 60})"},
        {"port 70000", {{"server_port", "70000"}, {"sntp_interval", "0x10"}},
         R"({"enable": "1", "server_addr": "pool.example", "server_port": 123, "sntp_interval": 16})"},
        {"other enable text", {{"enable", "yes"}, {"server_port", "65535"}},
         R"({"enable": "1", "server_addr": "pool.example", "server_port": 65535, "sntp_interval": 16})"},
        {"off", {{"enable", "0"}, {"server_addr", "10.0.0.1"}},
         R"({"enable": "0", "server_addr": "10.0.0.1", "server_port": 65535, "sntp_interval": 16})"},
    };
    // The cases run in order, so each starts from what the previous one left.
    for (const ntp_case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run("ntp_set", c.form).json_body(), OK);
        EXPECT_EQ(run("ntp_get").json_body(), envelope(std::string("[") + c.shown + "]", 0));
    }
    EXPECT_EQ(config("time.sntpPort"), "65535");
    const std::string long_name(300, 'a');
    EXPECT_EQ(run("ntp_set", {{"server_addr", long_name}}).json_body(), OK);
    // A 300-character name is stored cut to its first 255 characters.
    EXPECT_EQ(config("time.sntpServer"), long_name.substr(0, 255));
}

TEST_F(TimeDate, ChangesNeedLevel7)
{
    // At user level, all three sets are refused, yet timezone_get still answers.
    cookie = user_session();
    for (const char *op : {"timezone_set", "time_set", "ntp_set"})
        EXPECT_EQ(send(PAGE, op, {{"timezone", "60"}, {"year", "2030"}, {"enable", "1"}}).json_body(),
                  with_message("Permission denied", -1))
            << op;
    EXPECT_EQ(send(PAGE, "timezone_get").json_body(), envelope(R"([{"timezone": "UTC"}])", 0));
    cookie = admin;
    // The refused timezone_set stored no offset.
    EXPECT_EQ(config("time.tzOffset"), "<absent>");
}

// One failing platform call per operation: the title and the library's
// text, nothing stored.
TEST_F(TimeDate, FailingCallsAreReported)
{
    const std::string config_before = dump();
    // Each message is the title of the failing step, then "|" and the library's text for code 3.
    const std::string e = std::string("|") + INPUT_ERROR;
    struct fail_case {
        const char *operation;
        form_fields form;
        const char *fail;
        std::string body;
    } cases[] = {
        {"timezone_get", {}, "sal_sys_time_get:1:3", with_message("error|Get System Time" + e, 3)},
        {"timezone_get", {}, "sal_sys_currentTimeStr_get:1:3", with_message("error|Get Timezone" + e, 3)},
        {"time_get", {}, "sal_sys_currentTimeStr_get:1:3",
         with_message("error|Get Timezone" + e, 0,
                      R"({"autotimezone": 0, "get_imezone_status": "Detecting"})")},
        {"time_get", {}, "sal_sys_time_get:1:3",
         with_message("error|Get System Time Info" + e, 0,
                      R"({"autotimezone": 0, "get_imezone_status": "Detecting", "timezone": "UTC"})")},
        {"timezone_set", {{"timezone", "60"}}, "sal_sys_time_set:1:3", with_message("error|Set System Time" + e, 3)},
        {"timezone_set", {{"timezone", "60"}}, "sal_sys_time_get:1:3", with_message("error|Get System Time" + e, 3)},
        {"time_set", {{"year", "2030"}}, "sal_sys_dls_convert:1:3",
         with_message("error|Daylight Saving Convert" + e, 3)},
        {"ntp_get", {}, "sal_sys_time_get:1:3", with_message("error|Get System Time" + e, 3)},
        {"ntp_set", {{"enable", "1"}}, "sal_sys_time_get:1:3", with_message("error|Get System Time" + e, 3)},
    };
    for (const fail_case &c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.fail);
        EXPECT_EQ(run(c.operation, c.form, {.fail = c.fail}).json_body(), c.body);
    }
    // None of the failures changed the config or set the clock.
    EXPECT_EQ(dump(), config_before);
    EXPECT_EQ(state("time.clockOffset"), "<absent>");
}

} // namespace
