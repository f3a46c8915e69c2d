// The dashboard pages: the port overview, the one-port editor and the system
// identification texts, run as the browser runs them against a fresh unit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/cgi_process.h"
#include "tests/support/page_client.h"
#include "tests/support/printed_texts.h"

namespace {

// A copper port of a fresh unit: GE1 to GE8 have a link with a powered device.
std::string copper_port(int p, bool poe = true, const std::string &poe_keys = "")
{
    // Port p counts from 0, so p < 8 marks GE1 to GE8 as linked; those rows expect speed 1000 and
    // 4 W drawn, the rest speed 0 and 0 W.
    const bool up = p < 8;
    std::string o = R"({"name": "GE)" + std::to_string(p + 1) + R"(", "link_status": )" + (up ? "1" : "0") +
                    R"(, "cctv": 0, "speed": )" + (up ? "1000" : "0") + R"(, "description": "", "sfp_link_status": 0)";
    // Without PoE the row has no PoE keys at all. Otherwise an empty poe_keys gives the fresh-unit
    // pair (status 1 and the link's power), and any other text replaces both keys as it stands,
    // including its leading comma.
    if (poe)
        o += poe_keys.empty() ? std::string(R"(, "poe_status": 1, "power_used": )") + (up ? "4" : "0") : poe_keys;
    // Every copper row ends with the lock and address-error flags at 0; tests that expect other
    // flags look them up in the reply instead.
    return o + R"(, "locked": 0, "ip_error": 0})";
}
// The expected row of the fiber port GE25 with its module present: sfp_link_status 1 and the
// module fields as the overview prints them, padding included, and no PoE keys.
constexpr char GE25[] =
    R"({"name": "GE25", "link_status": 0, "cctv": 0, "speed": 0, "description": "", "sfp_link_status": 1, )"
    R"("VendorOUI": "025357", "VendorName": "        SIMOPTIC", "VendorPN": "     SFP10G-SR85", "VendorRev": "  A1", )"
    R"("VendorSn": "     SM2425A7334", "DateCode": "240115", "temp": "36.03 ", "volt": "3.30 ", "bias": "6.80  ", )"
    R"("txPwr": "0.55 ", "rxPwr": "0.00 ", "oe_present": "Insert", "los": "Loss", "locked": 0, "ip_error": 0})";
// Hardware status that every overview "get" reply carries right after "consume"; it is spliced
// into the expected text unchanged.
constexpr char HW[] = R"("hw_status": {"temperature": {"board": 42}, "fan": {"fan1": "normal", "fan2": "normal"}})";

// Builds on page_test; the helpers below build expected rows and read back what the tools logged.
class DashboardTest : public page_test {
  protected:
    // The lines of tools.log of the PoE controller tool and the job daemon
    // (the login starts other tools in the background).
    std::string poe_tools()
    {
        // Only complete lines are kept, and only those of the PoE tool and the job daemon, so the
        // log of other tools cannot change the comparison.
        std::string all = unit.read_file("/var/sim/tools.log"), lines;
        for (size_t at = 0, end; at < all.size(); at = end + 1) {
            end = all.find('\n', at);
            // A last line with no newline yet is left out.
            if (end == std::string::npos)
                break;
            std::string line = all.substr(at, end + 1 - at);
            // The tab after the tool's path keeps other tools whose names begin the same way out;
            // the daemon line must match exactly.
            if (line.starts_with("/usr/sbin/quelpoe\t") || line == "/usr/sbin/jobsd\n")
                lines += line;
        }
        return lines;
    }
    // The modules of GE26 to GE28 removed: their ports drop out of the list.
    void remove_modules()
    {
        // After this the overview lists 25 ports: 24 copper rows and GE25.
        for (const char *port : {"GE26", "GE27", "GE28"})
            ASSERT_EQ(unit.switchsim("module", {port, "remove"}), 0);
    }
    // Joins the copper rows with ", " and always ends with GE25, so the caller passes the 24
    // copper rows and never a trailing separator.
    std::string overview_ports(const std::vector<std::string> &copper)
    {
        std::string ports;
        for (const std::string &o : copper)
            ports += o + ", ";
        return ports + GE25;
    }
};

// Expected replies are compared as whole text, so key order and spacing matter.
TEST_F(DashboardTest, OverviewOfAFreshUnit)
{
    // Before any module is removed, "enable" holds 28 ones, one per port including the four fiber
    // ports, and "lag" holds eight nulls, one per unused group.
    EXPECT_EQ(send("dashboard_portstatus", "init").body,
              envelope(R"([{"poeNum": 24, "poeBudget": 370, "enable": [)" + [] {
                  // The first entry gets no separator: i = 0 gives "1", each later i adds ", 1".
                  std::string e;
                  for (int i = 0; i < 28; ++i)
                      e += i ? ", 1" : "1";
                  return e;
              }() + R"(], "lag": [null, null, null, null, null, null, null, null]}])",
                       0));

    // GE25 keeps its module; the ports of the removed ones cannot be listed.
    remove_modules();
    std::vector<std::string> copper;
    for (int p = 0; p < 24; ++p)
        copper.push_back(copper_port(p));
    // The reply's status is expected as -1 even though the data is complete. consume is 32, that
    // is 8 linked ports times 4 W.
    EXPECT_EQ(send("dashboard_portstatus", "get").body,
              envelope(std::string(R"([{"consume": 32, )") + HW + R"(, "conflicts": [], "status": [)" +
                           overview_ports(copper) + "]}]",
                       -1));
    // Putting GE26's module back brings its port back into the list; only its serial number is
    // checked.
    ASSERT_EQ(unit.switchsim("module", {"GE26", "insert"}), 0);
    EXPECT_NE(send("dashboard_portstatus", "get").body.find(R"("VendorSn": "     SM2426A7335")"), std::string::npos);
}

// Each case is the PoE state file's text with the overview that must follow from it: the consume
// prefix, the PoE keys of GE1 and GE3, and those of all other copper ports.
TEST_F(DashboardTest, PoeStateFile)
{
    remove_modules();
    struct {
        const char *name, *file, *consume, *ge1, *ge3, *other;
    } cases[] = {
        {"states 2 and 5", R"({"consume": 7, "port": [2, 1, 5], "portpow": [3]})", R"({"consume": 7, )",
         R"(, "poe_status": 1, "power_used": 3)", R"(, "poe_status": 5, "power_used": 0)",
         R"(, "poe_status": 1, "power_used": 0)"},
        {"no port member", R"({"portpow": [1, 0, 3]})", "{", R"(, "poe_status": 8, "power_used": 1)",
         R"(, "poe_status": 8, "power_used": 3)", R"(, "poe_status": 8, "power_used": 0)"},
        {"not JSON", "{", "{", R"(, "poe_status": 1, "power_used": 0)", R"(, "poe_status": 1, "power_used": 0)",
         R"(, "poe_status": 1, "power_used": 0)"},
        {"no file", nullptr, "{", "", "", ""},
    };
    // Each case starts from its own file, or from none, so an earlier case's file cannot leak into
    // the next.
    for (const auto &c : cases) {
        if (c.file)
            unit.write_file("/var/log/poelog.json", c.file);
        else
            std::remove(unit.path("/var/log/poelog.json").c_str());
        std::vector<std::string> copper;
        // c.file turns into the poe flag: with no file, the rows carry no PoE keys. With "not
        // JSON" and "no port member" the reply has no "consume", which is why the prefix is just
        // "{".
        for (int p = 0; p < 24; ++p)
            copper.push_back(copper_port(p, c.file, p == 0 ? c.ge1 : p == 2 ? c.ge3 : c.other));
        EXPECT_EQ(send("dashboard_portstatus", "get").body,
                  envelope("[" + std::string(c.consume) + HW + R"(, "conflicts": [], "status": [)" +
                               overview_ports(copper) + "]}]",
                           -1))
            << c.name;
    }
}

// The port rows are written as text: a description prints as the library
// prints the string, on copper and fiber ports alike.
TEST_F(DashboardTest, DescriptionsPrintedAsTheLibraryPrintsStrings)
{
    remove_modules();
    // Each text comes in two forms: the bytes stored as a description and the JSON text the page
    // must print for them.
    const std::vector<printed_text> &texts = texts_to_escape();
    // Puts the printed form in place of the empty description of one expected row; the row is
    // taken by value, so the template is left unchanged.
    auto described = [](std::string row, const std::string &printed) {
        const std::string none = R"("description": "")";
        return row.replace(row.find(none), none.size(), R"("description": )" + printed);
    };
    std::string ports;
    // Only the first texts.size() ports get a description; the rest keep the fresh row.
    for (size_t p = 0; p < 24; ++p) {
        std::string row = copper_port(int(p));
        if (p < texts.size()) {
            ASSERT_EQ(unit.switchsim("set", {"port." + std::to_string(p) + ".description", texts[p].stored}), 0);
            row = described(row, texts[p].printed);
            // Bytes the library takes print as it prints them.
            if (json_ref s{json_stringn(texts[p].stored.data(), texts[p].stored.size())}) {
                EXPECT_EQ(json_line(s.get()), texts[p].printed);
            }
        }
        ports += row + ", ";
    }
    // Logical port 24 is GE25, so the fiber row gets the first text as well.
    ASSERT_EQ(unit.switchsim("set", {"port.24.description", texts[0].stored}), 0);
    ports += described(GE25, texts[0].printed);
    EXPECT_EQ(send("dashboard_portstatus", "get").body,
              envelope(std::string(R"([{"consume": 32, )") + HW + R"(, "conflicts": [], "status": [)" + ports + "]}]",
                       -1));
}

// Sets up lock sources (a loop-blocked group, an error-disabled port) and address conflicts, then
// checks the flags of selected rows.
TEST_F(DashboardTest, LockedPortsAndConflicts)
{
    remove_modules();
    // Group index 1 with GE5 and GE6 (logical 4 and 5) shows as the second "lag" entry, [4, 5].
    ASSERT_EQ(unit.switchsim("lag", {"1", "4,5"}), 0);
    ASSERT_EQ(unit.switchsim("state-set", {"sim.loop.blocked", "29"}), 0); // LAG2
    ASSERT_EQ(unit.switchsim("errdisable", {"GE10", "on"}), 0);
    ASSERT_EQ(unit.switchsim("state-set", {"sim.icp.bind.3", "192.168.1.20 1 1"}), 0);
    ASSERT_EQ(unit.switchsim("state-set", {"sim.icp.bind.4", "192.168.1.30 2 4"}), 0); // hidden kind
    ASSERT_EQ(unit.switchsim("state-set", {"sim.icp.conflict.192.168.1.20", "6,7"}), 0);
    ASSERT_EQ(unit.switchsim("state-set", {"sim.icp.conflict.192.168.1.30", "8"}), 0);
    ASSERT_EQ(unit.switchsim("hw-refresh"), 0);
    // Only the "lag" part of the init reply is checked, as a substring.
    EXPECT_EQ(send("dashboard_portstatus", "init").body.find(R"("lag": [null, [4, 5], null)") != std::string::npos,
              true);

    const std::string body = send("dashboard_portstatus", "get").body;
    EXPECT_NE(body.find(R"("conflicts": [{"legal_port": "GE2", "illegal_port": "GE7-GE8"}])"), std::string::npos);
    std::vector<std::string> flags;
    // The closing quote makes each search find the exact port name, so GE1 could not stop at GE10.
    // The 27 characters cover exactly the two flags and the closing brace.
    for (const char *port : {"GE5\"", "GE6\"", "GE7\"", "GE9\"", "GE10\"", "GE11\""}) {
        size_t at = body.find(port);
        flags.push_back(body.substr(body.find("\"locked\"", at), 27));
    }
    // Expected in order: GE5 and GE6 locked through their blocked group, GE7 and GE9 with address
    // errors, GE10 locked by its error-disable, GE11 with no flag.
    EXPECT_EQ(flags, (std::vector<std::string>{
                         R"("locked": 1, "ip_error": 0})", R"("locked": 1, "ip_error": 0})",
                         R"("locked": 0, "ip_error": 1})", R"("locked": 0, "ip_error": 1})",
                         R"("locked": 1, "ip_error": 0})", R"("locked": 0, "ip_error": 0})"}));

    // A member port unlocks its group; nothing is saved.
    EXPECT_EQ(send("dashboard_portsetting", "unlock", {{"port", "4"}}).body, empty_envelope(0));
    // Unlocking clears the blocked list to an empty line, leaves the group enabled and causes no
    // save.
    std::string blocked;
    unit.switchsim("state-get", {"sim.loop.blocked"}, &blocked);
    EXPECT_EQ(blocked, "\n");
    EXPECT_EQ(config_output("port.29.enable"), "1\n");
    EXPECT_EQ(saves(), "0\n");
}

// The port index in "get" counts from 0, while "set" takes the port's name.
TEST_F(DashboardTest, OnePort)
{
    EXPECT_EQ(send("dashboard_portsetting", "get", {{"port", "3"}}).body,
              envelope(R"([{"name": "GE4", "idx": 3, "description": "", "enable": 1, "cctv": 0, "link_status": 1, )"
                       R"("auto_speed": 1, "auto_duplex": 1, "speed": 1000, "duplex": 1, "fc_config": 0, "fc_status": 0, )"
                       R"("poe_mode": "Auto", "poe_enable": "Enable", "priority": "Low", "power_limit": 30}])",
                       0));
    // The fiber row reports speed 4 and a "fiber_10g_mt" value, and only "poe_mode" among the PoE
    // fields.
    EXPECT_EQ(send("dashboard_portsetting", "get", {{"port", "24"}}).body,
              envelope(R"([{"name": "GE25", "idx": 24, "description": "", "enable": 1, "cctv": 0, "link_status": 0, )"
                       R"("auto_speed": 1, "auto_duplex": 1, "speed": 4, "duplex": 1, "fc_config": 0, "fc_status": 0, )"
                       R"("fiber_10g_mt": 100, "poe_mode": "Auto"}])",
                       0));
    // With no PoE state file the copper port reports "Not_Support" as its only PoE field.
    std::remove(unit.path("/var/log/poelog.json").c_str());
    EXPECT_NE(send("dashboard_portsetting", "get", {{"port", "3"}})
                  .body.find(R"("fc_status": 0, "poe_mode": "Not_Support"})"),
              std::string::npos);

    // Fixed speed and duplex values read back as auto off, speed 100 and duplex 1; the change is
    // saved once.
    EXPECT_EQ(send("dashboard_portsetting", "set",
                   {{"port", "GE3"}, {"desc", "camera"}, {"state", "1"}, {"speed", "6"}, {"duplex", "2"}})
                  .body,
              empty_envelope(0));
    EXPECT_EQ(send("dashboard_portsetting", "get", {{"port", "2"}}).body,
              envelope(R"([{"name": "GE3", "idx": 2, "description": "camera", "enable": 1, "cctv": 0, )"
                       R"("link_status": 1, "auto_speed": 0, "auto_duplex": 0, "speed": 100, "duplex": 1, )"
                       R"("fc_config": 0, "fc_status": 0, )"
                       R"("poe_mode": "Not_Support"}])",
                       0));
    EXPECT_EQ(saves(), "1\n");

    // Each entry is a requested mt_10G value, the reply's status and the value read back: 5 is
    // stored, 50 is answered with 0 yet reads back 100, and 109 is refused with 19 while 100
    // stays.
    struct {
        const char *mt, *status, *stored;
    } media[] = {{"5", "0", "5"}, {"50", "0", "100"}, {"109", "19", "100"}};
    for (const auto &m : media) {
        EXPECT_EQ(send("dashboard_portsetting", "set", {{"port", "GE25"}, {"cctv", "1"}, {"mt_10G", m.mt}}).body,
                  empty_envelope(std::stoi(m.status)))
            << m.mt;
        EXPECT_NE(send("dashboard_portsetting", "get", {{"port", "24"}}).body
                      .find(std::string(R"("fiber_10g_mt": )") + m.stored + ","),
                  std::string::npos)
            << m.mt;
    }
}

// For "get" and "unlock", a missing, non-numeric, negative or out-of-range index gives an empty
// reply with -1. "set" refuses both an unknown name and a bare number with the port-list warning.
TEST_F(DashboardTest, PortChecks)
{
    struct {
        const char *operation, *port, *reply;
    } cases[] = {
        {"get", nullptr, ""}, {"get", "36", ""}, {"get", "2x", ""}, {"get", "-1", ""},
        {"unlock", "abc", ""}, {"unlock", "99", ""},
        {"set", "GE99", "warning|STR2LPM_rx|Invalid port list"},
        {"set", "3", "warning|STR2LPM_rx|Invalid port list"},
    };
    for (const auto &c : cases) {
        form_fields form;
        if (c.port)
            form.push_back({"port", c.port});
        EXPECT_EQ(send("dashboard_portsetting", c.operation, form).body,
                  *c.reply ? with_message(c.reply, -1) : empty_envelope(-1))
            << c.operation << " " << (c.port ? c.port : "(none)");
    }
    // A description with '<' is refused, and nothing is saved or stored.
    EXPECT_EQ(send("dashboard_portsetting", "set", {{"port", "GE1"}, {"desc", "a<b"}}).body,
              with_message("error|Invalid String|Unknown error", -1));
    EXPECT_EQ(saves(), "0\n");
    EXPECT_EQ(config_output("port.0.description"), "");
}

// Each case sets the PoE mode first, then checks the reply and the controller and daemon lines the
// port change caused.
TEST_F(DashboardTest, PoeSettingsReachTheController)
{
    const std::string ok = empty_envelope(0);
    // A value out of range is refused before any change, as its setting
    // refuses it.
    auto refused = [](const std::string &title) { return with_message("error|" + title + "|Invalid input", 3); };
    struct {
        const char *mode, *enable, *priority, *limit;
        std::string reply;
        const char *log;
    } cases[] = {
        {"1", "0", "2", "15", ok, "/usr/sbin/quelpoe\t3\t2\t0\t2\n/usr/sbin/jobsd\n"},
        {"2", "1", nullptr, "20", ok, "/usr/sbin/quelpoe\t3\t2\t1\t2\t20\n/usr/sbin/jobsd\n"},
        {"0", "1", "1", "10", ok, ""},
        {"1", "2", nullptr, nullptr, refused("poe_port_enable_set"), ""},
        {"1", nullptr, "4", nullptr, refused("poe_port_priority_set"), ""},
        {"1", "1", "0", nullptr, refused("poe_port_priority_set"), ""},
        {"2", nullptr, nullptr, "371", refused("poe_port_power_limit_set"), ""},
    };
    for (const auto &c : cases) {
        // The log is removed after the mode change so that only the page request's tool calls are
        // compared.
        ASSERT_EQ(unit.switchsim("set", {"poe.mode", c.mode}), 0);
        std::remove(unit.path("/var/sim/tools.log").c_str());
        form_fields form = {{"port", "GE3"}, {"state", "1"}};
        if (c.enable)
            form.push_back({"poeEnable", c.enable});
        if (c.priority)
            form.push_back({"poePriority", c.priority});
        if (c.limit)
            form.push_back({"poePowerLimit", c.limit});
        EXPECT_EQ(send("dashboard_portsetting", "set", form).body, c.reply) << c.mode;
        // The job daemon starts in the background: its line may come late.
        std::string log = poe_tools();
        // Waits up to 500 × 10 ms for the daemon's line, and only when the case expects a log; an
        // empty expectation is checked right away.
        for (int i = 0; i < 500 && *c.log && log.find("jobsd") == std::string::npos; ++i) {
            usleep(10000);
            log = poe_tools();
        }
        EXPECT_EQ(log, c.log) << c.mode;
    }
    // 10 comes from the mode-0 case, which is answered with 0; every later case is refused before
    // any change, so the limit stays 10.
    EXPECT_EQ(config_output("poe.port.2.powerLimit"), "10\n");
    // The controller took the port's enable into its state file.
    EXPECT_NE(unit.read_file("/var/log/poelog.json").find(R"("port": [2, 2, 2)"), std::string::npos);
    // A port without PoE changes no PoE setting.
    std::remove(unit.path("/var/sim/tools.log").c_str());
    // GE26 has no PoE, so even an explicit poeEnable leaves the log empty.
    EXPECT_EQ(send("dashboard_portsetting", "set", {{"port", "GE26"}, {"poeEnable", "0"}}).body, empty_envelope(0));
    EXPECT_EQ(poe_tools(), "");
}

// The PoE controller's state file follows the unit as it changes: each step
// changes the unit and gives the new state and power of some ports (kAll:
// of every port, before the ports listed after it); the others stay as they
// were. The whole file is compared after each step.
TEST_F(DashboardTest, PoeStateFileFollowsTheUnit)
{
    // An entry with kAll sets every port; later entries of the same step then override single
    // ports.
    constexpr int kAll = -1;
    struct port_poe {
        int port, state, power;
    };
    // A fresh unit: GE1 to GE8 deliver 4 W, the other PoE ports search.
    const std::vector<port_poe> fresh = {{kAll, 1, 0}, {0, 2, 4}, {1, 2, 4}, {2, 2, 4}, {3, 2, 4},
                                         {4, 2, 4},    {5, 2, 4}, {6, 2, 4}, {7, 2, 4}};
    // Appends entries after the base list, so they win where both name a port.
    auto with = [](std::vector<port_poe> ports, std::vector<port_poe> more) {
        ports.insert(ports.end(), more.begin(), more.end());
        return ports;
    };
    const struct {
        const char *name;
        std::function<void()> change;
        std::vector<port_poe> ports;
    } steps[] = {
        {"fresh unit", [] {}, fresh},
        {"link down", [&] { sim("link", {"GE1", "down"}); }, {{0, 1, 0}}},
        {"link up", [&] { sim("link", {"GE1", "up", "100", "full"}); }, {{0, 2, 4}}},
        {"port disabled by the page",
         [&] {
             EXPECT_EQ(send("switch_lan_port_setting", "edit", {{"port", "GE2"}, {"state", "0"}}).body,
                       empty_envelope(0));
         },
         {{1, 0, 0}}},
        {"port error-disabled", [&] { sim("errdisable", {"GE5", "on"}); }, {{4, 1, 0}}},
        {"port released", [&] { sim("errdisable", {"GE5", "off"}); }, {{4, 2, 4}}},
        {"PoE of the port disabled", [&] { sim("set", {"poe.port.2.enable", "0"}); }, {{2, 0, 0}}},
        {"a stored state without a link", [&] { sim("state-set", {"sim.poe.9.state", "2"}); }, {{9, 2, 0}}},
        {"a device that draws more", [&] { sim("state-set", {"sim.poe.5.draw", "7"}); }, {{5, 2, 7}}},
        {"the controller turns a port off", [&] { sim("state-set", {"sim.poe.3.enable", "0"}); }, {{3, 0, 0}}},
        // The page saved GE2 disabled; the rest comes from the configuration.
        {"restart", [&] { sim("restart", {}); }, {{2, 2, 4}, {3, 2, 4}}},
        {"PoE mode off", [&] { sim("set", {"poe.mode", "0"}); }, {{kAll, 0, 0}, {9, 2, 0}}},
        {"factory default", [&] { sim("factory", {}); }, with(fresh, {{5, 2, 7}, {9, 2, 0}})},
    };
    // The expected state builds up over the steps: ports a step leaves out keep their values from
    // earlier steps.
    int state[24] = {}, power[24] = {};
    for (const auto &step : steps) {
        step.change();
        // Entries are applied in their listed order, so a kAll entry has to come first to work as
        // a base.
        for (const port_poe &p : step.ports)
            for (int port = 0; port < 24; ++port)
                if (p.port == kAll || p.port == port) {
                    state[port] = p.state;
                    power[port] = p.power;
                }
        std::string states, powers;
        int consume = 0;
        for (int p = 0; p < 24; ++p) {
            states += (p ? ", " : "") + std::to_string(state[p]);
            powers += (p ? ", " : "") + std::to_string(power[p]);
            // consume is the sum of all powers, e.g. 8 × 4 = 32 for a fresh unit, or 35 after GE6
            // draws 7.
            consume += power[p];
        }
        // The whole file is compared, spacing included.
        EXPECT_EQ(unit.read_file("/var/log/poelog.json"), R"({"consume": )" + std::to_string(consume) +
                                                              R"(, "port": [)" + states + R"(], "portpow": [)" +
                                                              powers + "]}")
            << step.name;
    }
}

// The second request is refused as a whole: its location is not stored either, so only the name
// and the contact read back, and only the first request saves.
TEST_F(DashboardTest, SystemProfile)
{
    EXPECT_EQ(send("system_profile", "set", {{"systemName", "core-1"}, {"contact", "ops"}}).body, empty_envelope(0));
    EXPECT_EQ(send("system_profile", "set", {{"location", "rack 2"}, {"contact", "bad\"quote"}}).body,
              with_message("error|Invalid String|Unknown error", -1));
    EXPECT_EQ(config_output("sys.systemName") + config_output("sys.systemLocation") +
                  config_output("sys.systemContact"),
              "core-1\nops\n");
    EXPECT_EQ(saves(), "1\n");
}

// A user-level session is refused the one-port editor and the profile change, but may read the
// overview. An unknown cookie is refused even that.
TEST_F(DashboardTest, Levels)
{
    const std::string guest = user_session();
    const std::string denied = with_message("Permission denied", -1);
    struct {
        const char *action, *operation;
    } refused[] = {{"dashboard_portsetting", "get"}, {"dashboard_portsetting", "set"},
                   {"dashboard_portsetting", "unlock"}, {"system_profile", "set"}};
    for (const auto &r : refused)
        EXPECT_EQ(send(r.action, r.operation, {{"port", "1"}}, {.cookie = guest}).body, denied)
            << r.action << " " << r.operation;
    EXPECT_NE(send("dashboard_portstatus", "init", {}, {.cookie = guest}).body.find(R"("status": 0)"),
              std::string::npos);
    EXPECT_EQ(send("dashboard_portstatus", "init", {}, {.cookie = "SESSION_ID_HALVO=none"}).body, denied);
    // An unknown operation of the overview action is answered with an empty reply and status 0.
    EXPECT_EQ(send("dashboard_portstatus", "other").body, empty_envelope(0));
    EXPECT_EQ(saves(), "0\n");
}

// Each case makes one named call fail with the given code. The reply keeps what was gathered
// before the failure and carries that code as its status, or a warning and -1 when the trunk
// member call fails. None of the cases saves.
TEST_F(DashboardTest, FailingCalls)
{
    remove_modules();
    struct {
        const char *action, *operation, *fail;
        std::string expected;
        form_fields form;
    } cases[] = {
        {"dashboard_portstatus", "init", "sal_port_enable_get:3:16",
         envelope(R"([{"poeNum": 24, "poeBudget": 370}])", 16), {}},
        {"dashboard_portstatus", "init", "sal_trunk_member_get:2:1",
         with_message("warning|member_get|General failure", -1,
                      R"({"poeNum": 24, "poeBudget": 370, "enable": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, )"
                      R"(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1]})"),
         {}},
        {"dashboard_portstatus", "get", "sal_port_descp_get:1:14",
         envelope(std::string(R"([{"consume": 32, )") + HW + R"(, "conflicts": []}])", 14), {}},
        {"dashboard_portsetting", "get", "sal_port_flowCtrl_get:1:1",
         envelope(R"([{"name": "GE2", "idx": 1, "description": "", "enable": 1, "cctv": 0, "link_status": 1, )"
                  R"("auto_speed": 1, "auto_duplex": 1, "speed": 1000, "duplex": 1}])",
                  1),
         {{"port", "1"}}},
        {"dashboard_portsetting", "set", "sal_port_speed_set:1:3",
         with_message("error|port_speed_set|Invalid input", 3), {{"port", "GE2"}}},
        {"dashboard_portsetting", "unlock", "sal_loop_ports_unlock_set:1:1",
         with_message("error|port_loop_unlock_set|General failure", 1), {{"port", "1"}}},
        {"system_profile", "set", "sal_sys_systemName_set:1:17",
         with_message("error|sys_systemName_set|Text too long", 17), {{"systemName", "x"}}},
    };
    // The failure is passed with each request, so one case's failing call does not carry over to
    // the next.
    for (const auto &c : cases)
        EXPECT_EQ(send(c.action, c.operation, c.form, {.fail = c.fail}).body, c.expected) << c.fail;
    EXPECT_EQ(saves(), "0\n");
}

} // namespace
