// The system log commands: the viewer, logging on or off, local targets and
// remote servers, with their level checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/page_client.h"

namespace {

// Reply body expected from every call that succeeds but has nothing to list: an empty envelope
// with status 0.
const std::string OK = empty_envelope(0);
// Log file that the viewer reads for target 0 (RAM); the tests write it through the simulated
// unit.
constexpr char kRam[] = "/var/log/ram.log";
// Log file that the viewer reads for target 2 (Flash).
constexpr char kFlash[] = "/mntlog/flash.log";
// Expected severity name table: names map to levels 0 to 7, and bit n of a severity mask selects
// level n (mask 24 = bits 3 and 4 = err, warning).
constexpr char kSeverities[] =
    R"({"emerg": 0, "alert": 1, "crit": 2, "err": 3, "warning": 4, "notice": 5, "info": 6, "debug": 7})";
// All 29 category names in bit order, as the viewer prints them when every category bit is set.
constexpr char kAllCategoryNames[] =
    "System, Port, VLAN, LAG, PoE, STP, Auth, Config, Time, Mail, SNMP, DHCP, ACL, IGMP, PSE, LLDP, PD, Loop, "
    "Storm, DoS, PortSec, LACP, MAC, L3, Fan, Web, CLI, Firmware, Surveil";

// Commands a session without a cookie is refused but a plain user session may call; each is also
// sent the form field target=2.
const std::vector<std::string> kReading = {
    "diag_syslog_init_logging_filter", "diag_syslog_set_logging_filter",   "diag_syslog_get_logging_message",
    "diag_syslog_log_setting_get",     "diag_syslog_local_logging_init",   "diag_syslog_local_logging_status_get",
    "diag_syslog_remote_logging_init",
};

class SyslogTest : public page_test {
  protected:
    // Sends a command with an empty second argument to send, the given form and the given cookie
    // or failure hook; with default options the request goes out as the administrator.
    page_reply run(const std::string &command, const form_fields &form = {}, const send_options &how = {}) const
    {
        return send(command, "", form, how);
    }
    // Builds the expected reply of diag_syslog_set_logging_filter: one "current" row with the
    // target name, the severity and category masks spelled out as comma lists, and the stored
    // message count.
    std::string current(const std::string &target, const std::string &severities, const std::string &categories,
                        int count) const
    {
        return envelope(R"([{"current": [{"target": ")" + target + R"(", "severity_str": ")" + severities +
                            R"(", "category_str": ")" + categories + R"(", "count": )" + std::to_string(count) +
                            "}]}]",
                        0);
    }
    // Builds one expected viewer row: i is the 1-based position counted from the newest line, and
    // sev is the severity name, not its number.
    std::string message(int i, const std::string &time, const std::string &cat, const std::string &sev,
                        const std::string &text) const
    {
        return R"({"i": )" + std::to_string(i) + R"(, "timep": ")" + time + R"(", "catp": ")" + cat +
               R"(", "severity": ")" + sev + R"(", "msgp": ")" + text + R"("})";
    }
    // Joins the rows with ", " and adds the count of listed messages, giving the expected reply of
    // diag_syslog_get_logging_message.
    std::string messages(const std::vector<std::string> &rows, int count) const
    {
        std::string all;
        for (const std::string &r : rows)
            all += (all.empty() ? "" : ", ") + r;
        return envelope(R"([{"messages": [)" + all + R"(], "count": )" + std::to_string(count) + "}]", 0);
    }
    // Fetches the remote server list as the administrator.
    std::string remote_log() const { return run("diag_syslog_remote_logging_init").json_body(); }
    // Builds the expected remote init reply: the severity table, facilities local0 to local7 as 16
    // to 23, and the given server rows, which may be empty.
    std::string remote_init(const std::string &servers) const
    {
        return envelope(R"([{"severity": [)" + std::string(kSeverities) +
                            R"(], "facility": [{"local0": 16, "local1": 17, "local2": 18, "local3": 19, "local4": 20, )"
                            R"("local5": 21, "local6": 22, "local7": 23}], "remote_log": [)" +
                            servers + "]}]",
                        0);
    }
};

} // namespace

// ---- Levels ------------------------------------------------------------------

TEST_F(SyslogTest, ReadingCommandsNeedLevelOne)
{
    // Without a cookie every reading command answers status -10.
    for (const std::string &command : kReading)
        EXPECT_EQ(run(command, {{"target", "2"}}, {.cookie = ""}).json_body(), empty_envelope(-10)) << command;
    // A refused filter changes nothing.
    EXPECT_EQ(config("log.web"), "<absent>");
    // A plain user session may call every reading command; the filter call among them then stores
    // target 2.
    const std::string user = user_session();
    for (const std::string &command : kReading)
        EXPECT_EQ(run(command, {{"target", "2"}}, {.cookie = user}).status(), 0) << command;
    // Fields are count, target, category mask, severity mask; with no masks sent the stored masks
    // are 536870911 (2^29−1, all 29 categories) and 255 (all eight severities).
    EXPECT_EQ(config("log.web"), "0 2 536870911 255");
}

// Covers every command that changes state: both a plain user and a level-4 session get an empty
// body and change neither config, files nor the daemon.
TEST_F(SyslogTest, ChangingCommandsNeedLevelSevenAndPrintNothing)
{
    const std::string user = user_session();
    // A line in the RAM log shows whether diag_syslog_del was refused.
    unit.write_file(kRam, "1;t;System:kept\n");
    // Snapshot of the whole stored config, compared after the refused calls.
    const std::string before = dump();
    const struct {
        const char *command;
        form_fields form;
    } cases[] = {
        {"diag_syslog_del", {}},
        {"diag_syslog_log_setting_set", {{"enable", "0"}}},
        {"diag_syslog_local_logging_set", {{"target", "5"}, {"severity", "1"}}},
        {"diag_syslog_local_logging_delete", {{"target", "0"}}},
        {"diag_syslog_remote_logging_set", {{"remote_ip", "10.0.0.9"}, {"remote_port", "514"}, {"severity", "3"}}},
    };
    for (const auto &c : cases) {
        for (const std::string &who : {user, session_of_level(4)}) {
            const page_reply reply = run(c.command, c.form, {.cookie = who});
            EXPECT_EQ(reply.json_body(), "") << c.command;
        }
    }
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(unit.read_file(kRam), "1;t;System:kept\n");
    // No daemon restart happened while the lower sessions were refused.
    EXPECT_EQ(state("sim.log.restarts"), "<absent>");
    // The administrator's requests print nothing either.
    for (const auto &c : cases)
        EXPECT_EQ(run(c.command, c.form).json_body(), "") << c.command;
    // After the five administrator changes the restart counter reads 4, so not every change
    // restarts the daemon.
    EXPECT_EQ(state("sim.log.restarts"), "4");
}

// ---- Viewer ------------------------------------------------------------------

TEST_F(SyslogTest, FilterChoices)
{
    // Builds the category choices as "Name": bit pairs, with ", " before every entry but the
    // first.
    std::string categories;
    for (int n = 0; n < 29; ++n) {
        static const char *const names[] = {"System", "Port", "VLAN", "LAG", "PoE", "STP", "Auth", "Config",
                                            "Time", "Mail", "SNMP", "DHCP", "ACL", "IGMP", "PSE", "LLDP",
                                            "PD", "Loop", "Storm", "DoS", "PortSec", "LACP", "MAC", "L3",
                                            "Fan", "Web", "CLI", "Firmware", "Surveil"};
        categories += std::string(n ? ", " : "") + "\"" + names[n] + "\": " + std::to_string(n);
    }
    // Filter choices offer only RAM (0) and Flash (2) as targets.
    EXPECT_EQ(run("diag_syslog_init_logging_filter").json_body(),
              envelope(R"([{"target": [{"RAM": 0, "Flash": 2}], "severity": [)" + std::string(kSeverities) +
                           R"(], "category": [{)" + categories + "}]}]",
                       0));
}

// A severity or category mask of 0, or a missing one, shows every category and the target's own
// configured severities. Flash's factory set is emerg through err; RAM's is all eight.
TEST_F(SyslogTest, FilterWithEmptyMasksShowsTheTargetsOwnSeverities)
{
    const struct {
        form_fields form;
        std::string reply;
    } cases[] = {
        {{{"target", "2"}, {"severity", "0"}, {"category", "0"}},
         current("Flash", "emerg, alert, crit, err", kAllCategoryNames, 0)},
        {{{"target", "0"}, {"severity", "0"}, {"category", "0"}},
         current("RAM", "emerg, alert, crit, err, warning, notice, info, debug", kAllCategoryNames, 0)},
        {{}, current("RAM", "emerg, alert, crit, err, warning, notice, info, debug", kAllCategoryNames, 0)},
        {{{"target", "2"}, {"severity", "24"}, {"category", "81920"}}, current("Flash", "err, warning", "PSE, PD", 0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run("diag_syslog_set_logging_filter", c.form).json_body(), c.reply);
    // From case four: severity 24 = bits 3 and 4 (err, warning), and category 81920 = 2^14 + 2^16
    // (PSE, PD).
    EXPECT_EQ(config("log.web"), "0 2 81920 24");
    // The library's failures print nothing.
    for (const char *fail : {"sal_log_target_get:1:1", "cfg_log_web_set:1:1", "cfg_log_web_get:1:1",
                             "sal_log_mask2TextStr:2:1"})
        EXPECT_EQ(run("diag_syslog_set_logging_filter", {{"severity", "0"}, {"category", "0"}}, {.fail = fail})
                      .json_body(),
                  "")
            << fail;
}

// Lines are "level;time;Category:text" or, in the text, "%Category-level-NAME: rest". With a %
// token its level replaces the leading one and the text starts at NAME. Lines that lack fields,
// lack the ':', have a level that is not 0 to 7 or is not a number, or have an empty token part
// are dropped. Rows come newest first.
TEST_F(SyslogTest, MessagesNewestFirstWithBothTokenForms)
{
    unit.write_file(kRam, "6;Jan 1 00:00:01;Port:oldest\n"
                          "3;Jan 1 00:00:02;%PoE-4-PWR_DENY: Port GE3 denied\n"
                          "5;Jan 1 00:00:03;System:plain after\n"
                          "no fields at all\n"
                          "2;no token end\n"
                          "9;Jan 1;System:severity out of range\n"
                          "x;Jan 1;System:severity not a number\n"
                          "1;Jan 1;%Web--:empty parts\n"
                          "4;Jan 1 00:00:04;Auth:user \xff\xfe bad\n");
    // Invalid UTF-8 bytes come out as U+FFFD each. The PoE line's leading 3 gives way to the
    // token's 4 (warning). Of nine lines four survive, so the count is 4.
    EXPECT_EQ(run("diag_syslog_get_logging_message").json_body(),
              messages({message(1, "Jan 1 00:00:04", "Auth", "warning", "user \xef\xbf\xbd\xef\xbf\xbd bad"),
                        message(2, "Jan 1 00:00:03", "System", "notice", "plain after"),
                        message(3, "Jan 1 00:00:02", "PoE", "warning", "PWR_DENY: Port GE3 denied"),
                        message(4, "Jan 1 00:00:01", "Port", "info", "oldest")},
                       4));
}

// The stored count is 0 after each filter set and is refreshed by each message fetch.
TEST_F(SyslogTest, CountResetByTheFilterAndCountedAgain)
{
    unit.write_file(kRam, "3;a;System:one\n6;b;Port:two\n3;c;Port:three\n");
    // Severity 8 (err only) and category 3 (System, Port) match two of the three lines; the "6"
    // line is info.
    EXPECT_EQ(run("diag_syslog_set_logging_filter", {{"severity", "8"}, {"category", "3"}}).json_body(),
              current("RAM", "err", "System, Port", 0));
    EXPECT_EQ(run("diag_syslog_get_logging_message").json_body(),
              messages({message(1, "c", "Port", "err", "three"), message(2, "a", "System", "err", "one")}, 2));
    // Fields: count 2, target 0, category 3, severity 8.
    EXPECT_EQ(config("log.web"), "2 0 3 8");
    // The stored count is shown until the filter is set again.
    EXPECT_EQ(run("diag_syslog_set_logging_filter", {{"severity", "72"}, {"category", "3"}}).json_body(),
              current("RAM", "err, info", "System, Port", 0));
    EXPECT_EQ(run("diag_syslog_get_logging_message").status(), 0);
    // Severity 72 = 8 + 64 (err, info) now matches all three lines, so the fetch stores a count of
    // 3.
    EXPECT_EQ(config("log.web"), "3 0 3 72");
    // A failing store of the count prints nothing.
    EXPECT_EQ(run("diag_syslog_set_logging_filter", {{"severity", "72"}}).status(), 0);
    // The fetch stores its count, so a failing store or read of the filter record leaves the body
    // empty.
    EXPECT_EQ(run("diag_syslog_get_logging_message", {}, {.fail = "cfg_log_web_set:1:1"}).json_body(), "");
    EXPECT_EQ(run("diag_syslog_get_logging_message", {}, {.fail = "cfg_log_web_get:1:1"}).json_body(), "");
}

// A missing file and a target with no viewer file both list nothing and reply with status 0 rather
// than an empty body.
TEST_F(SyslogTest, NothingListedForOtherTargetsOrMissingFiles)
{
    // Removes the RAM file on the host side through the unit's path mapping.
    std::remove(unit.path(kRam).c_str());
    EXPECT_EQ(run("diag_syslog_get_logging_message").json_body(), OK);
    unit.write_file(kFlash, "1;a;System:flash\n");
    // Target 1 is not among the filter's choices; the Flash file written above is still not
    // listed.
    EXPECT_EQ(run("diag_syslog_set_logging_filter", {{"target", "1"}}).status(), 0);
    EXPECT_EQ(run("diag_syslog_get_logging_message").json_body(), OK);
    EXPECT_EQ(run("diag_syslog_set_logging_filter", {{"target", "2"}}).status(), 0);
    // Level 1 in the line shows as alert.
    EXPECT_EQ(run("diag_syslog_get_logging_message").json_body(),
              messages({message(1, "a", "System", "alert", "flash")}, 1));
}

// Clears only the file of the target last chosen in the filter (Flash here); the RAM file is
// untouched.
TEST_F(SyslogTest, DelClearsTheViewedFile)
{
    unit.write_file(kRam, "1;a;System:ram\n");
    unit.write_file(kFlash, "1;a;System:flash\n");
    EXPECT_EQ(run("diag_syslog_set_logging_filter", {{"target", "2"}}).status(), 0);
    EXPECT_EQ(run("diag_syslog_get_logging_message").status(), 0);
    EXPECT_EQ(run("diag_syslog_del").json_body(), "");
    EXPECT_EQ(unit.read_file(kFlash), "");
    EXPECT_EQ(unit.read_file(kRam), "1;a;System:ram\n");
    EXPECT_EQ(run("diag_syslog_get_logging_message").json_body(), OK);
    unit.write_file(kFlash, "1;a;System:again\n");
    // When the library's clear fails the body is empty and the file keeps its content.
    EXPECT_EQ(run("diag_syslog_del", {}, {.fail = "sal_log_file_clear:1:1"}).json_body(), "");
    EXPECT_EQ(unit.read_file(kFlash), "1;a;System:again\n");
}

// A failed web login writes a notice line under System that the viewer lists.
TEST_F(SyslogTest, EventsOfTheUnitReachTheViewer)
{
    unit.write_file(kRam, "");
    EXPECT_EQ(login("admin", "nope"), "");
    const std::string body = run("diag_syslog_get_logging_message").json_body();
    EXPECT_NE(body.find(R"("catp": "System", "severity": "notice", "msgp": "Login failed through Web [Username: admin])"),
              std::string::npos)
        << body;
}

// ---- Logging on or off ---------------------------------------------------------

TEST_F(SyslogTest, LoggingOnOrOff)
{
    // Logging is on by default; the reply lists the choices and the current value.
    const std::string on = envelope(R"([{"select": [{"Enabled": 1, "Disabled": 0}], "value": 1}])", 0);
    EXPECT_EQ(run("diag_syslog_log_setting_get").json_body(), on);
    // Without an enable field the set prints nothing and stores nothing.
    EXPECT_EQ(run("diag_syslog_log_setting_set").json_body(), "");
    EXPECT_EQ(config("log.enable"), "<absent>");
    const int saves = save_count();
    // A real change stores log.enable, restarts the daemon once and saves the config once.
    EXPECT_EQ(run("diag_syslog_log_setting_set", {{"enable", "0"}}).json_body(), "");
    EXPECT_EQ(config("log.enable"), "0");
    EXPECT_EQ(state("sim.log.restarts"), "1");
    EXPECT_EQ(save_count(), saves + 1);
    EXPECT_EQ(run("diag_syslog_log_setting_get").json_body(),
              envelope(R"([{"select": [{"Enabled": 1, "Disabled": 0}], "value": 0}])", 0));
    EXPECT_EQ(run("diag_syslog_log_setting_get", {}, {.fail = "sal_log_enable_get:1:1"}).json_body(), "");
    // When the daemon restart fails, no further save happens.
    EXPECT_EQ(run("diag_syslog_log_setting_set", {{"enable", "1"}}, {.fail = "sal_log_daemon_restart:1:1"}).json_body(),
              "");
    EXPECT_EQ(save_count(), saves + 1);
}

// ---- Local targets ---------------------------------------------------------------

TEST_F(SyslogTest, LocalTargets)
{
    // Local targets add Console (1) to the two file targets of the viewer.
    EXPECT_EQ(run("diag_syslog_local_logging_init").json_body(),
              envelope(R"([{"target": [{"RAM": 0, "Console": 1, "Flash": 2}], "severity": [)" +
                           std::string(kSeverities) + "]}]",
                       0));
    // Factory status lists RAM with all severities and Flash with emerg through err; targets that
    // are off are not listed.
    const std::string factory =
        envelope(R"([{"status": [{"enable": "Enabled", "target": "RAM", "severity": "emerg, alert, crit, err, )"
                 R"(warning, notice, info, debug"}, {"enable": "Enabled", "target": "Flash", "severity": )"
                 R"("emerg, alert, crit, err"}]}])",
                 0);
    EXPECT_EQ(run("diag_syslog_local_logging_status_get").json_body(), factory);

    // "target" 5 sets both files.
    EXPECT_EQ(run("diag_syslog_local_logging_set", {{"target", "5"}, {"severity", "3"}}).json_body(), "");
    // Here severity is a bit mask, not a level: 3 = emerg, alert. Both file targets store it.
    EXPECT_EQ(config("log.target.0"), "1 3 0 0 ");
    EXPECT_EQ(config("log.target.2"), "1 3 0 0 ");
    // Setting both files takes one config write.
    EXPECT_EQ(state("sim.log.configs"), "1");
    // Target 4 changed only the Flash entry, to mask 64 (info); RAM keeps "emerg, alert".
    EXPECT_EQ(run("diag_syslog_local_logging_set", {{"target", "4"}, {"severity", "64"}}).json_body(), "");
    EXPECT_EQ(run("diag_syslog_local_logging_status_get").json_body(),
              envelope(R"([{"status": [{"enable": "Enabled", "target": "RAM", "severity": "emerg, alert"}, )"
                       R"({"enable": "Enabled", "target": "Flash", "severity": "info"}]}])",
                       0));
    // No severity, or an empty mask: nothing changes.
    const std::string before = dump();
    // Target 1 with no severity, or with mask 0, is refused silently.
    for (const form_fields &form : {form_fields{{"target", "1"}}, form_fields{{"target", "1"}, {"severity", "0"}}})
        EXPECT_EQ(run("diag_syslog_local_logging_set", form).json_body(), "");
    EXPECT_EQ(dump(), before);

    // Switching a target off; "target" outside 0 to 10 changes nothing.
    for (const char *target : {"11", "-1", "x", ""})
        EXPECT_EQ(run("diag_syslog_local_logging_delete", {{"target", target}}).json_body(), "");
    // A delete with no target is refused too.
    EXPECT_EQ(run("diag_syslog_local_logging_delete").json_body(), "");
    EXPECT_EQ(dump(), before);
    // Deleting target 0 switches RAM off, so the status lists only Flash.
    EXPECT_EQ(run("diag_syslog_local_logging_delete", {{"target", "0"}}).json_body(), "");
    EXPECT_EQ(run("diag_syslog_local_logging_status_get").json_body(),
              envelope(R"([{"status": [{"enable": "Enabled", "target": "Flash", "severity": "info"}]}])", 0));
    EXPECT_EQ(run("diag_syslog_local_logging_status_get", {}, {.fail = "sal_log_target_get:3:1"}).json_body(), "");
    EXPECT_EQ(run("diag_syslog_local_logging_set", {{"target", "1"}, {"severity", "1"}},
                  {.fail = "sal_log_target_set:1:1"}).json_body(),
              "");
    // RAM's record stays off after the failed set.
    EXPECT_EQ(config("log.target.0"), "0 0 0 0 ");
    // Three restarts so far: set target 5, set target 4, delete target 0; the failed set adds
    // none.
    EXPECT_EQ(state("sim.log.restarts"), "3");
    EXPECT_EQ(run("diag_syslog_local_logging_delete", {{"target", "2"}}, {.fail = "sal_log_config_create:1:1"}).json_body(),
              "");
    // With config creation failing the target record is still switched off, but no restart
    // follows.
    EXPECT_EQ(config("log.target.2"), "0 0 0 0 ");
    EXPECT_EQ(state("sim.log.restarts"), "3");
}

// ---- Remote servers ----------------------------------------------------------------

TEST_F(SyslogTest, RemoteServerListedWithItsSeveritiesAndFacility)
{
    // With no servers the list is empty.
    EXPECT_EQ(remote_log(), remote_init(""));
    EXPECT_EQ(run("diag_syslog_remote_logging_set",
                  {{"remote_ip", "10.1.2.3"}, {"remote_port", "514"}, {"severity", "3"}, {"facility", "20"}})
                  .json_body(),
              "");
    // Remote severity is a level: 3 lists emerg through err. The first server takes slot 3, and
    // facility 20 (local4) shows as 20 − 16 = 4.
    const std::string first =
        R"({"index": 3, "status": "Enabled", "ip": "10.1.2.3", "port": 514, "severity": "emerg, alert, crit, err", "facility": 4})";
    EXPECT_EQ(remote_log(), remote_init(first));
    // The same host changes its slot; names and IPv6 take the next ones.
    EXPECT_EQ(run("diag_syslog_remote_logging_set",
                  {{"remote_ip", "10.1.2.3"}, {"remote_port", "1514"}, {"severity", "0"}, {"facility", "16"}})
                  .json_body(),
              "");
    EXPECT_EQ(run("diag_syslog_remote_logging_set",
                  {{"remote_ip", "log-1.example.net"}, {"remote_port", "65535"}, {"severity", "7"}, {"facility", "23"}})
                  .json_body(),
              "");
    // Same IP reused slot 3, with level 0 (emerg) and facility 16 shown as 0. The host name took
    // slot 4, with level 7 and facility 23 shown as 7.
    EXPECT_EQ(remote_log(),
              remote_init(R"({"index": 3, "status": "Enabled", "ip": "10.1.2.3", "port": 1514, "severity": "emerg", "facility": 0}, )"
                          R"({"index": 4, "status": "Enabled", "ip": "log-1.example.net", "port": 65535, "severity": )"
                          R"("emerg, alert, crit, err, warning, notice, info, debug", "facility": 7})"));
    // A failing library read of the targets leaves the body empty.
    EXPECT_EQ(run("diag_syslog_remote_logging_init", {}, {.fail = "sal_log_target_get:2:1"}).json_body(), "");
}

// Each case changes one field of a valid form. Refused are an empty IP, IPs with a newline, space,
// leading '-' or ';', ports outside 1 to 65535, severities outside 0 to 7, and facilities outside
// 16 to 23.
TEST_F(SyslogTest, RemoteServerRefusals)
{
    const form_fields good = {{"remote_ip", "10.0.0.1"}, {"remote_port", "514"}, {"severity", "3"}, {"facility", "20"}};
    const struct {
        const char *key, *value;
    } cases[] = {
        {"remote_ip", ""},
        {"remote_ip", "10.0.0.1\nudp 1.2.3.4"},
        {"remote_ip", "host name"},
        {"remote_ip", "-x"},
        {"remote_ip", "a;b"},
        {"remote_port", "0"},
        {"remote_port", "65536"},
        {"severity", "8"},
        {"severity", "32"},
        {"severity", "-1"},
        {"facility", "15"},
        {"facility", "24"},
    };
    const std::string before = dump();
    for (const auto &c : cases) {
        form_fields form;
        // Copies the good form and swaps in the bad value only for the case's key.
        for (const auto &[k, v] : good)
            form.push_back({k, k == c.key ? std::string(c.value) : v});
        EXPECT_EQ(run("diag_syslog_remote_logging_set", form).json_body(), "") << c.key << "=" << c.value;
    }
    // A form without an IP is refused as well.
    EXPECT_EQ(run("diag_syslog_remote_logging_set", {{"remote_port", "514"}}).json_body(), "");
    EXPECT_EQ(dump(), before);
    const int saves = save_count();
    // When the restart fails, the target record is still written but the config is not saved.
    EXPECT_EQ(run("diag_syslog_remote_logging_set", good, {.fail = "sal_log_daemon_restart:1:1"}).json_body(), "");
    // Stored as enable, severity mask (level 3 → 15), port, facility, address.
    EXPECT_EQ(config("log.target.3"), "1 15 514 20 10.0.0.1");
    EXPECT_EQ(save_count(), saves);
}

// Eight servers fill slots; the ninth is refused without changing config, saves or the list.
TEST_F(SyslogTest, NinthServerRefused)
{
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(run("diag_syslog_remote_logging_set",
                      {{"remote_ip", "10.0.0." + std::to_string(n)}, {"remote_port", "514"}, {"severity", "1"}})
                      .json_body(),
                  "");
    const std::string before = dump();
    const int saves = save_count();
    EXPECT_EQ(run("diag_syslog_remote_logging_set", {{"remote_ip", "10.0.0.9"}, {"remote_port", "514"}, {"severity", "1"}})
                  .json_body(),
              "");
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(save_count(), saves);
    EXPECT_EQ(remote_log().find("10.0.0.9"), std::string::npos);
    // A failing slot lookup changes nothing either.
    EXPECT_EQ(run("diag_syslog_remote_logging_set", {{"remote_ip", "10.0.0.1"}, {"remote_port", "515"}},
                  {.fail = "sal_log_remoteIndexByIp_get:1:1"})
                  .json_body(),
              "");
    EXPECT_EQ(dump(), before);
}
