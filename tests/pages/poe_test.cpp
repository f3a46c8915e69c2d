// The PoE pages run as the browser runs them against a fresh unit: the mode
// and port power settings, the power status with a port's power cycle, the
// schedules, the PoE log and the alerts. The unit's PoE controller is the
// simulated one behind its "quelpoe": what a page commands reaches its live
// state, and its reports follow the hardware model.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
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

} // namespace
