// The PoE pages run as the browser runs them against a fresh unit: the mode
// and port power settings, the power status with a port's power cycle, the
// schedules, the PoE log and the alerts. The unit's PoE controller is the
// simulated one behind its "quelpoe": what a page commands reaches its live
// state, and its reports follow the hardware model.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "tests/support/page_client.h"

namespace {

const std::string OK = empty_envelope(0);

class PoeTest : public page_test {
  protected:
    // The lines of tools.log of the controller tool, of killall and of the
    // job daemon, from the last clear_tools() on (the login starts other
    // tools in the background). `daemon`: waits until the job daemon started
    // in the background has written its line.
    std::string poe_tools(bool daemon = false)
    {
        std::string lines;
        for (int i = 0; i < 500; ++i) {
            lines.clear();
            const std::string all = unit.read_file("/var/sim/tools.log");
            for (size_t at = 0, end; at < all.size(); at = end + 1) {
                end = all.find('\n', at);
                if (end == std::string::npos)
                    break;
                const std::string line = all.substr(at, end + 1 - at);
                if (line.starts_with("/usr/sbin/quelpoe\t") || line.starts_with("/usr/bin/killall\tjobsd") ||
                    line == "/usr/sbin/jobsd\n")
                    lines += line;
            }
            if (!daemon || lines.ends_with("/usr/sbin/jobsd\n"))
                break;
            usleep(10000);
        }
        return lines;
    }
    void clear_tools() { std::remove(unit.path("/var/sim/tools.log").c_str()); }
    // One command of the controller tool as tools.log records it.
    static std::string quelpoe(const std::vector<int> &args)
    {
        std::string line = "/usr/sbin/quelpoe";
        for (int a : args)
            line += "\t" + std::to_string(a);
        return line + "\n";
    }
    static constexpr char RESTART[] = "/usr/bin/killall\tjobsd\n/usr/sbin/jobsd\n";
    page_reply general(const std::string &operation, const form_fields &form = {}, const send_options &how = {})
    {
        return send("poe_general_setup", operation, form, how);
    }
    page_reply status(const std::string &operation, const form_fields &form = {}, const send_options &how = {})
    {
        return send("poe_status", operation, form, how);
    }
    // The stored settings of a PoE port: "enable priority limit".
    std::string port_conf(int port)
    {
        const std::string p = "poe.port." + std::to_string(port) + ".";
        return config(p + "enable") + " " + config(p + "priority") + " " + config(p + "powerLimit");
    }
};

// ---- poe_general_setup ------------------------------------------------------

TEST_F(PoeTest, GeneralGetAndForcePower)
{
    EXPECT_EQ(general("get").body, envelope(R"([{"status": [{"mode": 1, "poe_num": 24}]}])", 0));
    sim("set", {"poe.mode", "2"});
    EXPECT_EQ(general("getx").body, envelope(R"([{"status": [{"mode": 2, "poe_num": 24}]}])", 0));
    EXPECT_EQ(general("get", {}, {.fail = "cfg_poe_mode_get:1:1"}).body,
              with_message("error|cfg_poe_mode_get|General failure", 1));

    // "forcepower" (its first ten letters) does nothing, for an administrator.
    clear_tools();
    EXPECT_EQ(general("forcepower").body, OK);
    EXPECT_EQ(general("forcepower_now").body, OK);
    EXPECT_EQ(general("forcepower", {}, {.cookie = user_session()}).body, with_message("Permission denied", -1));
    EXPECT_EQ(general("force").body, empty_envelope(7)) << "no operation: the caller's level";
    EXPECT_EQ(general("mode_get").body, empty_envelope(7)) << "a flag of another page";
    EXPECT_EQ(poe_tools(), "");
    EXPECT_EQ(saves(), "0\n");
}

TEST_F(PoeTest, ModeZeroStoresAndCommandsOnlyTheMode)
{
    EXPECT_EQ(general("set", {{"mode", "0"}, {"ports", "1,2"}, {"enable", "0"}}).body, OK);
    EXPECT_EQ(config("poe.mode"), "0");
    EXPECT_EQ(poe_tools(), quelpoe({2, 0}));
    EXPECT_EQ(port_conf(1), "<absent> <absent> <absent>");
    EXPECT_EQ(saves(), "1\n");
    // The controller took the mode: no port draws power.
    EXPECT_TRUE(unit.read_file("/var/log/poelog.json").starts_with(R"({"consume": 0, "port": [0, 0, 0, 0, 0, 0,)"));
}

TEST_F(PoeTest, UnchangedModeWithoutPortsChangesNothing)
{
    for (const form_fields &form : {form_fields{{"mode", "1"}}, form_fields{}, form_fields{{"enable", "0"}}}) {
        EXPECT_EQ(general("set", form).body, OK);
        EXPECT_EQ(poe_tools(), "");
    }
    EXPECT_EQ(saves(), "0\n");
    EXPECT_EQ(dump().find("poe."), std::string::npos);
}

// A new mode reruns the command of every PoE port with its stored values, in
// the form of the new mode, read back from the controller tool's record.
TEST_F(PoeTest, ModeChangeRerunsEveryPortCommand)
{
    sim("set", {"poe.port.4.priority", "1"});
    sim("set", {"poe.port.5.powerLimit", "12"});
    EXPECT_EQ(general("set", {{"mode", "2"}}).body, OK);
    std::string expected = quelpoe({2, 2});
    for (int p = 0; p < 24; ++p)
        expected += quelpoe({3, p, 1, p == 4 ? 1 : 3, p == 5 ? 12 : 30});
    EXPECT_EQ(poe_tools(true), expected + RESTART);
    EXPECT_EQ(config("poe.mode"), "2");
    EXPECT_EQ(saves(), "1\n");
    EXPECT_EQ(state("sim.poe.mode"), "2");
    EXPECT_EQ(state("sim.poe.5.limit"), "12");

    // Back to auto: the commands without the limit.
    clear_tools();
    EXPECT_EQ(general("set", {{"mode", "1"}}).body, OK);
    expected = quelpoe({2, 1});
    for (int p = 0; p < 24; ++p)
        expected += quelpoe({3, p, 1, p == 4 ? 1 : 3});
    EXPECT_EQ(poe_tools(true), expected + RESTART);
}

TEST_F(PoeTest, SelectedPortsAreStoredAndCommanded)
{
    // Pieces that are no PoE port number are skipped: 24 and above, signs,
    // blanks, letters; a port given twice counts once.
    EXPECT_EQ(general("set", {{"ports", "3,1,24,99,x,-1, 2,4294967297,3"}, {"enable", "0"}, {"priority", "1"},
                              {"power_limit", "15"}})
                  .body,
              OK);
    EXPECT_EQ(poe_tools(true), quelpoe({3, 1, 0, 1}) + quelpoe({3, 3, 0, 1}) + RESTART);
    EXPECT_EQ(port_conf(1), "0 1 15");
    EXPECT_EQ(port_conf(3), "0 1 15");
    EXPECT_EQ(port_conf(0), "<absent> <absent> <absent>");
    EXPECT_EQ(port_conf(2), "<absent> <absent> <absent>");
    EXPECT_EQ(saves(), "1\n");
    // The controller switched the two ports off.
    EXPECT_TRUE(unit.read_file("/var/log/poelog.json").starts_with(R"({"consume": 24, "port": [2, 0, 2, 0, 2, 2,)"));

    // A value not given keeps the stored one.
    clear_tools();
    EXPECT_EQ(general("set", {{"ports", "3"}, {"enable", "1"}}).body, OK);
    EXPECT_EQ(port_conf(3), "1 1 15");
    EXPECT_EQ(poe_tools(true), quelpoe({3, 3, 1, 1}) + RESTART);
}

// Controller values are whole numbers within their ranges: anything else is
// refused with -2 before the first change.
TEST_F(PoeTest, GeneralSetRefusesValuesOutOfRange)
{
    const form_fields bad[] = {
        {{"mode", "3"}},         {{"mode", "1x"}},        {{"mode", " 1"}},         {{"mode", "-1"}},
        {{"mode", ""}},          {{"mode", "4294967298"}}, {{"enable", "2"}},       {{"enable", "on"}},
        {{"priority", "0"}},     {{"priority", "4"}},     {{"power_limit", "371"}}, {{"power_limit", "-5"}},
        {{"power_limit", "1.5"}},
    };
    for (form_fields form : bad) {
        const std::string what = form[0].first + "=" + form[0].second;
        form.push_back({"ports", "0,1"});
        if (form[0].first != "mode")
            form.push_back({"mode", "2"});
        EXPECT_EQ(general("set", form).body, empty_envelope(-2)) << what;
    }
    EXPECT_EQ(poe_tools(), "");
    EXPECT_EQ(saves(), "0\n");
    EXPECT_EQ(dump().find("poe."), std::string::npos);
    // The limits themselves are taken.
    EXPECT_EQ(general("set", {{"ports", "0"}, {"priority", "3"}, {"power_limit", "370"}, {"enable", "1"}}).body, OK);
    EXPECT_EQ(port_conf(0), "1 3 370");
}

TEST_F(PoeTest, GeneralSetStopsAtAFailingStoreCall)
{
    struct {
        const char *fail;
        form_fields form;
        std::string reply;
        std::string tools;
    } cases[] = {
        {"cfg_poe_mode_get:1:1", {{"mode", "2"}}, with_message("error|cfg_poe_mode_get|General failure", 1), ""},
        {"cfg_poe_mode_set:1:3", {{"mode", "2"}}, with_message("error|cfg_poe_mode_set|Invalid input", 3), ""},
        {"cfg_poe_port_priority_get:3:1",
         {{"ports", "5"}},
         with_message("error|cfg_poe_port_priority_get|General failure", 1),
         ""},
        {"cfg_poe_port_enable_set:1:1",
         {{"ports", "1"}, {"enable", "0"}},
         with_message("error|cfg_poe_port_enable_set|General failure", 1),
         ""},
        {"cfg_poe_port_power_limit_set:1:1",
         {{"ports", "1"}, {"power_limit", "9"}},
         with_message("error|cfg_poe_port_power_limit_set|General failure", 1),
         ""},
    };
    for (const auto &c : cases) {
        clear_tools();
        EXPECT_EQ(general("set", c.form, {.fail = c.fail}).body, c.reply) << c.fail;
        EXPECT_EQ(poe_tools(), c.tools) << c.fail;
    }
    EXPECT_EQ(saves(), "0\n");
}

// ---- poe_status -------------------------------------------------------------

// The status rows: the six power rows from the controller's report, then one
// row per PoE port with its live state and its stored settings.
std::string status_data(const std::string &mode_row, int budget, int consume, const std::vector<std::string> &ports)
{
    std::string rows = R"([{"status": [)" + mode_row + R"x(, {"key": "Power Budget(W)", "value": )x" +
                       std::to_string(budget) + R"x(}, {"key": "Consuming Power(W)", "value": )x" +
                       std::to_string(consume) + R"x(}, {"key": "Advertised Power(W)", "value": )x" +
                       std::to_string(consume) + R"x(}, {"key": "Remaining Power(W)", "value": )x" +
                       std::to_string(budget - consume) + R"(}, {"key": "SW Version", "value": 263})";
    for (const std::string &p : ports)
        rows += ", " + p;
    return rows + "]}]";
}
std::string port_row(int p, const char *enable, int state, int cls, const char *priority, int used, int limit)
{
    std::string row = R"({"pid": )" + std::to_string(p) + R"(, "port": "GE)" + std::to_string(p + 1) + R"(")";
    if (enable)
        row += std::string(R"(, "enable": ")") + enable + R"(")";
    row += R"(, "status": )" + std::to_string(state) + R"(, "pd_class": )" + std::to_string(cls);
    if (priority)
        row += std::string(R"(, "priority": ")") + priority + R"(")";
    return row + R"(, "power_used": )" + std::to_string(used) + R"(, "power_limit": )" + std::to_string(limit) + "}";
}

TEST_F(PoeTest, StatusRowsFollowTheController)
{
    // A fresh unit: GE1 to GE8 have a link and a device of 4 W (class 1).
    std::vector<std::string> ports;
    for (int p = 0; p < 24; ++p)
        ports.push_back(port_row(p, "Enable", p < 8 ? 2 : 1, p < 8 ? 1 : 0, "Low", p < 8 ? 4 : 0, 30));
    const std::string auto_row = R"({"key": "PoE Mode", "value": "Auto"})";
    EXPECT_EQ(status("get").body, envelope(status_data(auto_row, 370, 32, ports), 0));

    // A device of 60 W on GE10 (class 4) and GE2's PoE off; stored values
    // outside the name tables leave their keys out (an enable other than 1 is
    // off for the controller too).
    sim("poe-device", {"GE10", "60", "4"});
    EXPECT_EQ(general("set", {{"ports", "1"}, {"enable", "0"}}).body, OK);
    sim("set", {"poe.port.3.enable", "7"});
    sim("set", {"poe.port.3.priority", "9"});
    sim("set", {"poe.mode", "5"});
    ports[1] = port_row(1, "Disable", 0, 0, "Low", 0, 30);
    ports[3] = port_row(3, nullptr, 0, 0, nullptr, 0, 30);
    ports[9] = port_row(9, "Enable", 2, 4, "Low", 60, 30);
    EXPECT_EQ(status("get").body, envelope(status_data(R"({"key": "PoE Mode"})", 370, 84, ports), 0));

    EXPECT_EQ(status("get", {}, {.fail = "cfg_poe_port_power_limit_get:7:1"}).body,
              with_message("error|cfg_poe_port_power_limit_get|General failure", 1));
}

// The controller's budget goes by priority: a port cut over the budget draws
// nothing, its alert lands in the event log.
TEST_F(PoeTest, BudgetIsSharedByPriority)
{
    for (const char *port : {"GE1", "GE2", "GE3", "GE4", "GE5", "GE6", "GE7"})
        sim("poe-device", {port, "60"});
    // GE7 (60 W past 360 W) does not fit; GE8 keeps its 4 W.
    std::string body = status("get").body;
    EXPECT_NE(body.find(port_row(6, "Enable", 3, 4, "Low", 0, 30)), std::string::npos) << body;
    EXPECT_NE(body.find(port_row(7, "Enable", 2, 1, "Low", 4, 30)), std::string::npos) << body;
    EXPECT_NE(body.find(R"x("Consuming Power(W)", "value": 364})x"), std::string::npos) << body;
    // GE7 made critical: GE6, the last of the low ones, is cut instead.
    EXPECT_EQ(general("set", {{"ports", "6"}, {"priority", "1"}}).body, OK);
    body = status("get").body;
    EXPECT_NE(body.find(port_row(6, "Enable", 2, 4, "Critical", 60, 30)), std::string::npos) << body;
    EXPECT_NE(body.find(port_row(5, "Enable", 3, 4, "Low", 0, 30)), std::string::npos) << body;
    const std::string log = unit.read_file("/var/log/ram.log");
    EXPECT_NE(log.find("%PSE-2-POWER_DENIED: Port GE6 power cut"), std::string::npos) << log;
    EXPECT_NE(log.find("%PSE-5-POWER_ON: Port GE7 power delivered"), std::string::npos) << log;
}

TEST_F(PoeTest, PowerCycleOfOnePort)
{
    EXPECT_EQ(status("set", {{"port", "2"}, {"priority", "1"}, {"power_limit", "25"}}).body, OK);
    EXPECT_EQ(poe_tools(), quelpoe({3, 2, 0, 1, 25}) + quelpoe({3, 2, 1, 1, 25}));
    // Without priority and limit, the stored ones; nothing is stored or saved.
    clear_tools();
    sim("set", {"poe.port.23.powerLimit", "7"});
    EXPECT_EQ(status("setx", {{"port", "23"}}).body, OK);
    EXPECT_EQ(poe_tools(), quelpoe({3, 23, 0, 3, 7}) + quelpoe({3, 23, 1, 3, 7}));
    EXPECT_EQ(saves(), "0\n");
    EXPECT_EQ(config("poe.port.2.priority"), "<absent>");
    // The port went off and on again: both power events are in the log.
    const std::string log = unit.read_file("/var/log/ram.log");
    EXPECT_NE(log.find(";%PSE-4-POWER_OFF: Port GE3 power removed\n"), std::string::npos) << log;
    EXPECT_NE(log.find(";%PSE-5-POWER_ON: Port GE3 power delivered\n"), std::string::npos) << log;

    // No port, a port of 24 or more, or values out of range: -2, no command.
    clear_tools();
    const form_fields bad[] = {
        {}, {{"port", "24"}}, {{"port", "99"}}, {{"port", ""}}, {{"port", "GE3"}}, {{"port", "-1"}},
        {{"port", "4294967296"}}, {{"port", "1"}, {"priority", "0"}}, {{"port", "1"}, {"power_limit", "999"}},
    };
    for (const form_fields &form : bad)
        EXPECT_EQ(status("set", form).body, empty_envelope(-2)) << (form.empty() ? "none" : form[0].second);
    EXPECT_EQ(poe_tools(), "");
    EXPECT_EQ(status("set", {{"port", "1"}}, {.fail = "cfg_poe_port_enable_get:1:1"}).body,
              with_message("error|cfg_poe_port_enable_get|General failure", 1));
    EXPECT_EQ(status("set", {{"port", "1"}}, {.cookie = user_session()}).body,
              with_message("Permission denied", -1));
    EXPECT_EQ(poe_tools(), "");
}

TEST_F(PoeTest, ModeGet)
{
    const struct {
        const char *mode, *row;
    } cases[] = {{"0", R"({"value": "Disable"})"}, {"1", R"({"value": "Auto"})"}, {"2", R"({"value": "Manual"})"},
                 {"3", "{}"}};
    for (const auto &c : cases) {
        sim("set", {"poe.mode", c.mode});
        EXPECT_EQ(status("mode_get").body, envelope(std::string(R"([{"status": [)") + c.row + "]}]", 0)) << c.mode;
    }
    EXPECT_EQ(status("mode_getter", {}, {.cookie = user_session()}).body,
              envelope(R"([{"status": [{}]}])", 0));
    EXPECT_EQ(status("mode_get", {}, {.fail = "cfg_poe_mode_get:1:1"}).body,
              with_message("error|cfg_poe_mode_get|General failure", 1));
    EXPECT_EQ(status("forcepower").body, empty_envelope(7)) << "a flag of another page";
}

// ---- poe_log and poe_alert ---------------------------------------------------

TEST_F(PoeTest, LogShowsTheLogsAndTheMonitorLabels)
{
    const std::string poe_file = unit.read_file("/var/log/poelog.json");
    ASSERT_FALSE(poe_file.empty());
    EXPECT_EQ(send("poe_log", "get").body,
              envelope(R"([{"monitor_labels": {"temperature": ["board"], "fan": ["fan1", "fan2"]}, )"
                       R"("status": {"poe_log": )" +
                           poe_file + "}}]",
                       0));
    unit.write_file("/var/log/monitor_log.json", R"([{"fan1": "stop", "t": "x"}])");
    unit.write_file("/tmp/monitor_status.json", R"({"a": {"x": 1, "y\u00e9": 2}, "b": 3})");
    EXPECT_EQ(send("poe_log", "get", {}, {.cookie = user_session()}).body,
              envelope(R"([{"monitor_labels": {"a": ["x", "yé"], "b": []}, "status": {"poe_log": )" + poe_file +
                           R"(, "monitor_log": [{"fan1": "stop", "t": "x"}]}}])",
                       0));
    // Missing or broken files leave their keys out.
    std::remove(unit.path("/tmp/monitor_status.json").c_str());
    unit.write_file("/var/log/poelog.json", "{broken");
    EXPECT_EQ(send("poe_log", "get").body,
              envelope(R"([{"status": {"monitor_log": [{"fan1": "stop", "t": "x"}]}}])", 0));
    EXPECT_EQ(send("poe_log", "get", {}, {.cookie = ""}).body, with_message("Permission denied", -1));
    EXPECT_EQ(send("poe_log", "getx").body, empty_envelope(0)) << "an exact match only";
}

// Lines of the event log: qualifying ones are PoE categories (PSE, PD) of
// levels 0 to 3; the token's level replaces the line's.
TEST_F(PoeTest, AlertsNewestFirstAndNeverLevelFour)
{
    std::string log;
    for (int i = 1; i <= 12; ++i)
        log += "2;t" + std::to_string(i) + ";%PSE-" + std::to_string(i % 5) + "-M" + std::to_string(i) + ": text " +
               std::to_string(i) + "\n";
    log += "4;t13;%PSE-4-POWER_OFF: level four\n"     // level 4: never
           "5;t14;%PD-5-ON: level five\n"             // level 5: never
           "3;t15;%PD-4-X: the token's level wins\n"  // 4 from the token
           "7;t16;%PD-1-X: y\n"                       // 1 from the token: shown
           "1;t17;PoE: another category\n"            // not a PoE alert category
           "1;t18;PSE: a plain token: with a colon\n" // shown, without mnemonic
           "1;t19;%PD: no level\n"                    // the line's level
           "x;t20;PD: not a number\n"
           "1;t21 no token end\n"
           "garbage\n"
           "\n"
           "2;t22;%PD-2: no mnemonic\n"
           "0;t23;%PSE-0-LAST:newest"; // no line end
    unit.write_file("/var/log/ram.log", log);
    auto row = [](const std::string &t, const std::string &m) {
        return R"({"timep": ")" + t + R"(", "msgp": ")" + m + R"("})";
    };
    const std::string expected = R"([{"messages": [)" + row("t23", "LAST:newest") + ", " +
                                 row("t22", " no mnemonic") + ", " + row("t19", " no level") + ", " +
                                 row("t18", " a plain token: with a colon") + ", " + row("t16", "X: y") + ", " +
                                 row("t12", "M12: text 12") + ", " + row("t11", "M11: text 11") + ", " +
                                 row("t10", "M10: text 10") + ", " + row("t8", "M8: text 8") + ", " +
                                 row("t7", "M7: text 7") + "]}]";
    EXPECT_EQ(send("poe_alert", "get").body, envelope(expected, 0));
    // The view's time is noted.
    const long long noted = std::stoll(unit.read_file("/var/tmp/alert_last_click"));
    EXPECT_LE(std::abs(noted - static_cast<long long>(time(nullptr))), 60);

    // Fewer than ten: all of them.
    unit.write_file("/var/log/ram.log", "3;a;%PD-3-ONE: 1\n4;b;%PD-4-TWO: 2\n1;c;PSE: 3\n");
    EXPECT_EQ(send("poe_alert", "get").body,
              envelope(R"([{"messages": [)" + row("c", " 3") + ", " + row("a", "ONE: 1") + "]}]", 0));
    unit.write_file("/var/log/ram.log", "");
    EXPECT_EQ(send("poe_alert", "get").body, empty_envelope(0));
    std::remove(unit.path("/var/log/ram.log").c_str());
    EXPECT_EQ(send("poe_alert", "get").body, empty_envelope(0));
    EXPECT_EQ(send("poe_alert", "get", {}, {.cookie = session_of_level(4)}).body,
              with_message("Permission denied", -1));
}

TEST_F(PoeTest, AlertCheckTellsTheLastViewAndTheNewestAlert)
{
    EXPECT_EQ(send("poe_alert", "check").body, envelope(R"([{"date": 0}])", 0));
    unit.write_file("/var/log/ram.log", "1;Dec 13 10:00:02;%PSE-1-NEW: x\n5;later;%PSE-5-ON: y\n");
    unit.write_file("/var/tmp/alert_last_click", "1700000000");
    EXPECT_EQ(send("poe_alert", "check").body,
              envelope(R"([{"date": "2023-11-14 22:13:20", "newlog_t": "Dec 13 10:00:02"}])", 0));
    // In the switch's time zone; a failing read of it leaves UTC.
    sim("set", {"time.tzOffset", "120"});
    EXPECT_EQ(send("poe_alert", "check").body,
              envelope(R"([{"date": "2023-11-15 00:13:20", "newlog_t": "Dec 13 10:00:02"}])", 0));
    EXPECT_EQ(send("poe_alert", "check", {}, {.fail = "sal_sys_time_get:1:1"}).body,
              envelope(R"([{"date": "2023-11-14 22:13:20", "newlog_t": "Dec 13 10:00:02"}])", 0));
    EXPECT_EQ(send("poe_alert", "check", {}, {.cookie = user_session()}).body,
              with_message("Permission denied", -1));
}

// The controller's own alerts reach the view.
TEST_F(PoeTest, ControllerAlertsReachTheView)
{
    for (const char *port : {"GE1", "GE2", "GE3", "GE4", "GE5", "GE6", "GE7"})
        sim("poe-device", {port, "60"});
    const std::string body = send("poe_alert", "get").body;
    EXPECT_NE(body.find(R"("msgp": "POWER_DENIED: Port GE7 power cut, over the power budget"})"), std::string::npos)
        << body;
    EXPECT_EQ(body.find("POWER_ON"), std::string::npos) << body;
}

// ---- poe_schedule_profile ---------------------------------------------------

std::string profile_row(int index, const std::string &rest = "")
{
    return R"({"index": )" + std::to_string(index) +
           (rest.empty() ? R"(, "enable": "Disable", "description": "", "start_date": "", "start_time": "", )"
                           R"("duration_time": "", "schedule_action": "Power Off", "how_often": ""})"
                         : rest);
}
std::string profiles_with(int index, const std::string &rest)
{
    std::string rows = R"([{"status": [)";
    for (int i = 1; i <= 15; ++i)
        rows += (i > 1 ? ", " : "") + profile_row(i, i == index ? rest : "");
    return rows + "]}]";
}

TEST_F(PoeTest, ProfilesSetAndReadBack)
{
    EXPECT_EQ(send("poe_schedule_profile", "get").body, envelope(profiles_with(0, ""), 0));
    const struct {
        const char *how_often;
        std::string parameter, stored, shown;
    } cases[] = {
        {"0", "", "0||", "Once"},
        {"1", "weekdays", "1|1,3,5|", "Weekdays:1,3,5"},
        {"2", "monthly_date", "2|1,3,5|", "Monthly,date:1,3,5"},
        {"3", "cycle_duration", "3|1,3,5|", "Cycle duration:1,3,5"},
        {"4", "weekdays", "4||", ""},
        {"", "", "||", ""},
    };
    for (const auto &c : cases) {
        clear_tools();
        form_fields form = {{"index", "15"},          {"enable", "1"},           {"description", "night \"off\""},
                            {"start_date", "2026-01-01"}, {"start_time", "22:00"}, {"duration_time", "480"},
                            {"schedule_action", "0"}, {"how_often", c.how_often}};
        // Only the kind's own parameter counts.
        for (const char *p : {"weekdays", "monthly_date", "cycle_duration"})
            form.push_back({p, p == c.parameter ? "1,3,5" : "9"});
        EXPECT_EQ(send("poe_schedule_profile", "set", form).body, OK) << c.how_often;
        EXPECT_EQ(config("poe.schedule.14.howOften"), c.stored) << c.how_often;
        EXPECT_EQ(config("poe.schedule.14.time"), "2026-01-01|22:00|480|");
        EXPECT_EQ(send("poe_schedule_profile", "get").body,
                  envelope(profiles_with(15, R"(, "enable": "Enable", "description": "night \"off\"", )"
                                         R"("start_date": "2026-01-01", "start_time": "22:00", )"
                                         R"("duration_time": "480", "schedule_action": "Power Off", "how_often": ")" +
                                             c.shown + R"("})"),
                           0))
            << c.how_often;
        EXPECT_EQ(poe_tools(true), RESTART);
    }
    EXPECT_EQ(save_count(), 6);
    // Missing values: no description, the flags kept, empty texts.
    EXPECT_EQ(send("poe_schedule_profile", "set", {{"index", "1"}, {"schedule_action", "1"}}).body, OK);
    EXPECT_EQ(send("poe_schedule_profile", "set", {{"index", "1"}}).body, OK);
    EXPECT_EQ(config("poe.schedule.0.action"), "1");
    EXPECT_EQ(config("poe.schedule.0.time"), "|||");
    EXPECT_EQ(config("poe.schedule.0.description"), "");
}

// A stored text with fewer fields reads as empty fields; unknown codes leave
// their keys out.
TEST_F(PoeTest, ProfileGetReadsWithBounds)
{
    sim("set", {"poe.schedule.0.time", "2026-01-01"});
    sim("set", {"poe.schedule.0.howOften", "2"});
    sim("set", {"poe.schedule.1.time", "a|b"});
    sim("set", {"poe.schedule.1.howOften", "1|"});
    sim("set", {"poe.schedule.2.howOften", "12|x|"});
    sim("set", {"poe.schedule.2.enable", "7"});
    sim("set", {"poe.schedule.2.action", "7"});
    const std::string body = send("poe_schedule_profile", "get").body;
    EXPECT_NE(body.find(profile_row(1, R"(, "enable": "Disable", "description": "", "start_date": "2026-01-01", )"
                                       R"("start_time": "", "duration_time": "", "schedule_action": "Power Off", )"
                                       R"("how_often": "Monthly,date:"})")),
              std::string::npos)
        << body;
    EXPECT_NE(body.find(profile_row(2, R"(, "enable": "Disable", "description": "", "start_date": "a", )"
                                       R"("start_time": "b", "duration_time": "", "schedule_action": "Power Off", )"
                                       R"("how_often": "Weekdays:"})")),
              std::string::npos)
        << body;
    EXPECT_NE(body.find(profile_row(3, R"(, "description": "", "start_date": "", "start_time": "", )"
                                       R"("duration_time": "", "how_often": ""})")),
              std::string::npos)
        << body;
    EXPECT_EQ(send("poe_schedule_profile", "get", {}, {.fail = "cfg_schedule_how_often_get:3:1"}).body,
              with_message("error|cfg_schedule_how_often_get|General failure", 1));
}

// Fields holding "|" or a control character, texts over their 64 bytes and
// profile numbers outside 1 to 15 are refused before any change.
TEST_F(PoeTest, ProfileSetRefusals)
{
    const std::string long_date(41, '1'), long_time(20, '2'); // with three "|": 64 bytes
    const struct {
        form_fields form;
        std::string reply;
    } cases[] = {
        {{{"index", "0"}}, empty_envelope(-2)},
        {{{"index", "16"}}, empty_envelope(-2)},
        {{{"index", "x"}}, empty_envelope(-2)},
        {{}, empty_envelope(-2)},
        {{{"index", "1"}, {"start_date", "1|2"}}, empty_envelope(-2)},
        {{{"index", "1"}, {"description", "a\nb"}}, empty_envelope(-2)},
        {{{"index", "1"}, {"weekdays", "1\t2"}, {"how_often", "1"}}, empty_envelope(-2)},
        {{{"index", "1"}, {"cycle_duration", "|"}}, empty_envelope(-2)},
        {{{"index", "1"}, {"description", std::string(64, 'd')}}, empty_envelope(-2)},
        {{{"index", "1"}, {"start_date", long_date}, {"start_time", long_time}}, empty_envelope(-2)},
        {{{"index", "1"}, {"how_often", "3"}, {"cycle_duration", std::string(61, '9')}}, empty_envelope(-2)},
        {{{"index", "1"}, {"enable", "2"}}, with_message("error|cfg_schedule_enable_set|Invalid input", 3)},
        {{{"index", "1"}, {"schedule_action", "on"}}, with_message("error|cfg_schedule_action_set|Invalid input", 3)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(send("poe_schedule_profile", "set", c.form).body, c.reply)
            << (c.form.empty() ? "none" : c.form.back().first);
    EXPECT_EQ(dump().find("poe.schedule"), std::string::npos);
    EXPECT_EQ(saves(), "0\n");
    EXPECT_EQ(poe_tools(), "");
    // The longest texts that fit are taken.
    EXPECT_EQ(send("poe_schedule_profile", "set",
                   {{"index", "1"}, {"description", std::string(63, 'd')}, {"how_often", "3"},
                    {"cycle_duration", std::string(60, '9')}})
                  .body,
              OK);
    EXPECT_EQ(send("poe_schedule_profile", "set", {{"index", "2"}, {"enable", "1"}},
                   {.fail = "cfg_schedule_time_set:1:1"})
                  .body,
              with_message("error|cfg_schedule_time_set|General failure", 1));
    EXPECT_EQ(saves(), "1\n");
}

// ---- poe_port_scheduling ----------------------------------------------------

std::string scheduling(const std::vector<std::pair<int, std::string>> &ports)
{
    std::string rows = R"([{"scheduling": [)";
    for (int p = 0; p < 24; ++p) {
        std::string text = "None";
        for (const auto &[port, t] : ports)
            if (port == p)
                text = t;
        rows += std::string(p ? ", " : "") + R"({"port": "GE)" + std::to_string(p + 1) + R"(", "schedule": ")" +
                text + R"("})";
    }
    return rows + "]}]";
}

TEST_F(PoeTest, PortSchedulingSetAndReadBack)
{
    auto set = [&](const std::string &ports, const std::string &index2) {
        return send("poe_port_scheduling", "set", {{"ports", ports}, {"index2", index2}}).body;
    };
    EXPECT_EQ(send("poe_port_scheduling", "get").body, envelope(scheduling({}), 0));
    // Pieces that are no PoE port are skipped.
    EXPECT_EQ(set("2,5,24,x,99", "3,1,5,"), OK);
    EXPECT_EQ(poe_tools(true), RESTART);
    EXPECT_EQ(send("poe_port_scheduling", "get").body, envelope(scheduling({{2, "3,1,5,"}, {5, "3,1,5,"}}), 0));
    // One number: the schedule alone, up to 15 (the list stays).
    EXPECT_EQ(set("5", "12,"), OK);
    EXPECT_EQ(set("6", "15"), OK);
    // A list without a schedule number changes nothing.
    EXPECT_EQ(set("7", "0,4,"), OK);
    EXPECT_EQ(send("poe_port_scheduling", "get").body,
              envelope(scheduling({{2, "3,1,5,"}, {5, "12,1,5,"}, {6, "15,"}}), 0));
    EXPECT_EQ(config("poe.port.5.scheduleList"), "1,5");
    EXPECT_EQ(save_count(), 4);
}

// "0," removes the schedule of the selected ports and gives them their
// configured power back.
TEST_F(PoeTest, ScheduleRemovalRestoresPower)
{
    EXPECT_EQ(send("poe_port_scheduling", "set", {{"ports", "2,3"}, {"index2", "3,1,5,"}}).body, OK);
    sim("set", {"poe.port.3.powerLimit", "20"});
    // The schedule switched GE3 and GE4 off.
    sim("poe-tool", {"3", "2", "0", "3"});
    sim("poe-tool", {"3", "3", "0", "3"});
    EXPECT_TRUE(unit.read_file("/var/log/poelog.json").starts_with(R"({"consume": 24, "port": [2, 2, 0, 0, 2,)"));
    clear_tools();
    EXPECT_EQ(send("poe_port_scheduling", "set", {{"ports", "2,3"}, {"index2", "0,"}}).body, OK);
    EXPECT_EQ(poe_tools(true), quelpoe({3, 2, 1, 3, 30}) + quelpoe({3, 3, 1, 3, 20}) + RESTART);
    EXPECT_TRUE(unit.read_file("/var/log/poelog.json").starts_with(R"({"consume": 32, "port": [2, 2, 2, 2, 2,)"));
    EXPECT_EQ(send("poe_port_scheduling", "get").body, envelope(scheduling({}), 0));
    EXPECT_EQ(config("poe.port.2.scheduleNo"), "0");
    EXPECT_EQ(config("poe.port.2.scheduleList"), "<absent>");
}

TEST_F(PoeTest, PortSchedulingRefusals)
{
    for (const char *index2 : {"", ",", "16,", "3,0,", "3,16,", "x,", "3,1x,", "-1,", " 3,"})
        EXPECT_EQ(send("poe_port_scheduling", "set", {{"ports", "1"}, {"index2", index2}}).body, empty_envelope(-2))
            << index2;
    EXPECT_EQ(send("poe_port_scheduling", "set", {{"ports", "1"}}).body, empty_envelope(-2));
    EXPECT_EQ(saves(), "0\n");
    EXPECT_EQ(poe_tools(), "");
    EXPECT_EQ(send("poe_port_scheduling", "set", {{"ports", "1,2"}, {"index2", "3,2,"}},
                   {.fail = "cfg_poe_port_schedule_list_no_set:2:1"})
                  .body,
              with_message("error|cfg_poe_port_schedule_list_no_set|General failure", 1));
    EXPECT_EQ(send("poe_port_scheduling", "set", {{"ports", "1"}, {"index2", "0,"}},
                   {.fail = "cfg_poe_port_power_limit_get:1:1"})
                  .body,
              with_message("error|cfg_poe_port_power_limit_get|General failure", 1));
    EXPECT_EQ(send("poe_port_scheduling", "get", {}, {.fail = "cfg_poe_port_schedule_list_no_get:4:1"}).body,
              with_message("error|cfg_poe_port_schedule_list_no_get|General failure", 1));
    EXPECT_EQ(saves(), "0\n");
    EXPECT_EQ(poe_tools(), "");
    EXPECT_EQ(send("poe_port_scheduling", "set", {{"ports", "1"}, {"index2", "0,"}}, {.cookie = user_session()}).body,
              with_message("Permission denied", -1));
}

} // namespace
