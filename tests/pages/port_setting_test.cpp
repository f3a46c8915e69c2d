// The port settings page: the port and description lists of a fresh unit and
// of a unit whose cables and modules were changed, the change of one port and
// of a set of ports, refusals, and a failing platform call in each operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/page_client.h"

namespace {

// One port of a list as the page prints it.
std::string copper(int n, int link, int speed, int duplex = 1, const std::string &rest = "")
{
    // Builds the exact JSON text of one copper row with its fields in a fixed order. `rest` is
    // spliced between duplex and fc_config, so copper(9, 1, 1, 0) gives GE9 with link_status 1,
    // speed 1, duplex 0 and both auto flags 1.
    return R"({"name": "GE)" + std::to_string(n) + R"(", "description": "", "enable": 1, "cctv": 0, "link_status": )" +
           std::to_string(link) + R"(, "auto_speed": 1, "auto_duplex": 1, "speed": )" + std::to_string(speed) +
           R"(, "duplex": )" + std::to_string(duplex) + rest + R"(, "fc_config": 0, "fc_status": 0})";
}
std::string fiber(int n, int link, int speed, int detect)
{
    // A fiber row is a copper row with duplex 1 and two extra fields placed before the
    // flow-control fields: fiber_10g_mt, always 100, and the given fiber_link_detect.
    return copper(n, link, speed, 1, R"(, "fiber_10g_mt": 100, "fiber_link_detect": )" + std::to_string(detect));
}
std::string list(const std::vector<std::string> &items)
{
    // Joins the rows with ", " inside brackets, so an empty vector yields "[]".
    std::string out;
    for (const std::string &item : items)
        out += (out.empty() ? "" : ", ") + item;
    return "[" + out + "]";
}

// The fixture's helper posts the form to the port settings page and returns only the JSON body.
// The optional fail spec reads as call name, call number and returned code, so
// "sal_port_enable_set:2:3" makes the second enable call return 3.
class PortSettingTest : public page_test {
  protected:
    std::string body(const form_fields &form, const std::string &fail = "")
    {
        return send("switch_lan_port_setting", "", form, {.fail = fail}).json_body();
    }
};

TEST_F(PortSettingTest, ListsOfAFreshUnit)
{
    // The fresh unit has 24 copper rows: GE1 to GE8 up with speed 2, and GE9 to GE24 down with
    // speed 4. GE25 to GE28 appear only in the fiber list.
    std::vector<std::string> coppers;
    for (int n = 1; n <= 24; n++)
        coppers.push_back(n <= 8 ? copper(n, 1, 2) : copper(n, 0, 4));
    std::string descriptions;
    // There are 36 description rows, the 28 physical ports and then the groups: n = 29 gives LAG1
    // and n = 36 gives LAG8.
    for (int n = 1; n <= 36; n++)
        descriptions += std::string(n > 1 ? ", " : "") + R"({"name": ")" +
                        (n <= 28 ? "GE" + std::to_string(n) : "LAG" + std::to_string(n - 28)) +
                        R"(", "description": ""})";
    const struct {
        const char *operation;
        std::string expected;
    } cases[] = {
        {"get_copper", envelope(R"([{"status": )" + list(coppers) + "}]", 0)},
        {"get_fiber", envelope(R"([{"status": )" + list({fiber(25, 0, 4, 0), fiber(26, 0, 4, 0), fiber(27, 0, 4, 0),
                                                          fiber(28, 0, 4, 0)}) + "}]", 0)},
        {"get_description", envelope(R"([{"descriptions": [)" + descriptions + "]}]", 0)},
        {"Get_copper", empty_envelope(0)}, // no such operation
    };
    // Operation names match case-sensitively, so the miscased one gets an empty envelope with
    // status 0, just as a form with no operation does.
    for (const auto &c : cases)
        EXPECT_EQ(body({{"operation", c.operation}}), c.expected) << c.operation;
    EXPECT_EQ(body({}), empty_envelope(0));
}

TEST_F(PortSettingTest, ListsFollowTheHardware)
{
    // Each sim call changes one port of the simulated unit. GE2 down and GE3 error-disabled both
    // read as link 0, speed 4, while GE9 at 100 half reads as link 1, speed 1, duplex 0.
    sim("link", {"GE2", "down"});
    sim("link", {"GE9", "up", "100", "half"});
    sim("errdisable", {"GE3", "on"});
    sim("link", {"GE25", "up", "10000", "full"});
    sim("link", {"GE26", "up", "1000", "full"});
    // GE26 was brought up and then lost its module, so it lists as a down fiber port again. GE25
    // at 10000 full lists with link 1, speed 9 and link detect 1.
    sim("module", {"GE26", "remove"});
    EXPECT_EQ(unit.switchsim("link", {"GE4", "up", "1000", "half"}), 2); // half duplex only up to 100

    // Only the changed copper rows are searched for; the four fiber rows are compared in full.
    std::string out = body({{"operation", "get_copper"}});
    EXPECT_NE(out.find(copper(2, 0, 4)), std::string::npos) << out;
    EXPECT_NE(out.find(copper(3, 0, 4)), std::string::npos) << out;
    EXPECT_NE(out.find(copper(9, 1, 1, 0)), std::string::npos) << out;
    EXPECT_EQ(body({{"operation", "get_fiber"}}),
              envelope(R"([{"status": )" + list({fiber(25, 1, 9, 1), fiber(26, 0, 4, 0), fiber(27, 0, 4, 0),
                                                  fiber(28, 0, 4, 0)}) + "}]", 0));
}

TEST_F(PortSettingTest, LevelsAndSessions)
{
    // A guest may read the lists but may not set or edit. With no cookie, even reads are refused.
    std::string guest = user_session();
    ASSERT_FALSE(guest.empty());
    const std::string denied = with_message("Permission denied", -1);
    const struct {
        std::string who;
        const char *operation;
        bool allowed;
    } cases[] = {
        {guest, "get_copper", true}, {guest, "get_description", true}, {guest, "set", false},
        {guest, "edit", false},      {"", "get_copper", false},         {"", "edit", false},
    };
    for (const auto &c : cases) {
        cookie = c.who;
        // Every operation gets the same form. If a refused edit or set had gone through, GE1 would
        // be disabled, and the checks after the loop rule that out.
        std::string out = body({{"operation", c.operation}, {"port", "GE1"}, {"state", "0"}});
        if (c.allowed)
            EXPECT_NE(out.find(R"("status": 0, )"), std::string::npos) << c.operation << out;
        else
            EXPECT_EQ(out, denied) << c.operation;
    }
    // Port indexes in the configuration start at 0, so GE1 is port.0. No key written and no save
    // means a refusal touches nothing.
    EXPECT_EQ(config("port.0.enable"), "<absent>");
    EXPECT_EQ(saves(), "0\n");
}

TEST_F(PortSettingTest, EditOnePort)
{
    // Form codes are translated before they are stored: speed 7 becomes "0 2" and duplex 2 becomes
    // "0 1". The copper list then reports them as auto flags 0, speed 2 and duplex 1.
    EXPECT_EQ(body({{"operation", "edit"}, {"port", "GE3"}, {"desc", "uplink to core"}, {"state", "1"},
                    {"speed", "7"}, {"duplex", "2"}, {"flowControl", "1"}}),
              empty_envelope(0));
    EXPECT_EQ(config("port.2.description"), "uplink to core");
    EXPECT_EQ(config("port.2.enable"), "1");
    EXPECT_EQ(config("port.2.cctv"), "0");
    EXPECT_EQ(config("port.2.speed"), "0 2");
    EXPECT_EQ(config("port.2.duplex"), "0 1");
    EXPECT_EQ(config("port.2.flowCtrl"), "1");
    // One successful edit makes exactly one save.
    EXPECT_EQ(saves(), "1\n");
    std::string out = body({{"operation", "get_copper"}});
    EXPECT_NE(out.find(R"({"name": "GE3", "description": "uplink to core", "enable": 1, "cctv": 0, "link_status": 1, )"
                       R"("auto_speed": 0, "auto_duplex": 0, "speed": 2, "duplex": 1, "fc_config": 1, "fc_status": 1})"),
              std::string::npos)
        << out;
}

TEST_F(PortSettingTest, EditFieldRules)
{
    // The stored value must equal the 32-character tail of forty 'd's.
    const std::string forty(40, 'd');
    const struct {
        const char *name;
        form_fields form;
        const char *key;
        const char *value;
    } cases[] = {
        {"no port: the first port", {{"state", "1"}}, "port.0.enable", "1"},
        {"state other than 1 is off", {{"port", "GE2"}, {"state", "2"}}, "port.1.enable", "0"},
        {"40 characters keep 32", {{"port", "GE2"}, {"desc", forty}}, "port.1.description", forty.c_str() + 8},
        {"speed 0: auto, every speed", {{"port", "GE2"}, {"speed", "0"}}, "port.1.speed", "1 4"},
        {"speed 16: forced 10G", {{"port", "GE25"}, {"speed", "16"}}, "port.24.speed", "0 9"},
        {"speed 5: forced code 0", {{"port", "GE2"}, {"speed", "5"}}, "port.1.speed", "0 0"},
        {"speed 12: forced code 0", {{"port", "GE2"}, {"speed", "12"}}, "port.1.speed", "0 0"},
        {"duplex 0: auto", {{"port", "GE2"}, {"duplex", "0"}}, "port.1.duplex", "1 0"},
        {"duplex 1: neither flag", {{"port", "GE2"}, {"duplex", "1"}}, "port.1.duplex", "0 0"},
        {"lastsetting keeps speed", {{"port", "GE2"}, {"lastsetting", "1"}, {"speed", "6"}}, "port.1.speed", "<absent>"},
        {"cctv keeps speed", {{"port", "GE2"}, {"cctv", "1"}, {"speed", "6"}, {"duplex", "2"}}, "port.1.speed",
         "<absent>"},
        {"cctv keeps flow control", {{"port", "GE2"}, {"cctv", "1"}, {"flowControl", "1"}}, "port.1.flowCtrl",
         "<absent>"},
        {"cctv is set", {{"port", "GE2"}, {"cctv", "1"}}, "port.1.cctv", "1"},
        {"mt_10G 50 gives 100", {{"port", "GE25"}, {"mt_10G", "50"}}, "port.24.media10g", "100"},
        {"mt_10G 5 unchanged", {{"port", "GE25"}, {"mt_10G", "5"}}, "port.24.media10g", "5"},
        {"mt_10G negative: not set", {{"port", "GE25"}, {"mt_10G", "-3"}}, "port.24.media10g", "<absent>"},
        {"mt_10G never on copper", {{"port", "GE2"}, {"mt_10G", "5"}}, "port.1.media10g", "<absent>"},
    };
    // Each case puts operation edit before its own fields and checks one key. The factory reset at
    // the end keeps a key written by one case from showing up in the next.
    for (const auto &c : cases) {
        form_fields form = {{"operation", "edit"}};
        form.insert(form.end(), c.form.begin(), c.form.end());
        EXPECT_EQ(body(form), empty_envelope(0)) << c.name;
        EXPECT_EQ(config(c.key), c.value) << c.name;
        unit.switchsim("factory");
    }
}

// Every refusal comes before any write: afterwards the dump holds no port key and nothing has been
// saved. Out-of-range mt_10G values answer status 19 with no message, unlike the worded refusals.
TEST_F(PortSettingTest, EditRefusalsChangeNothing)
{
    const struct {
        const char *name;
        form_fields form;
        std::string expected;
    } cases[] = {
        {"unknown port", {{"port", "GE99"}, {"state", "0"}}, with_message("warning|STR2LPM_rx|Invalid port list", -1)},
        {"empty port", {{"port", ""}, {"state", "0"}}, with_message("warning|STR2LPM_rx|Invalid port list", -1)},
        {"description with <", {{"port", "GE1"}, {"desc", "<b>"}, {"state", "0"}},
         with_message("error|Invalid String|Unknown error", -1)},
        {"description with a quote", {{"port", "GE1"}, {"desc", "a\"b"}, {"state", "0"}},
         with_message("error|Invalid String|Unknown error", -1)},
        {"mt_10G 109", {{"port", "GE25"}, {"mt_10G", "109"}, {"state", "0"}}, empty_envelope(19)},
        {"mt_10G 120", {{"port", "GE25"}, {"mt_10G", "120"}, {"state", "0"}}, empty_envelope(19)},
    };
    for (const auto &c : cases) {
        form_fields form = {{"operation", "edit"}};
        form.insert(form.end(), c.form.begin(), c.form.end());
        EXPECT_EQ(body(form), c.expected) << c.name;
    }
    const std::string all = dump();
    EXPECT_EQ(all.find("port."), std::string::npos) << all;
    EXPECT_EQ(saves(), "0\n");
}

// Speed before a full duplex, duplex first otherwise: the failing second call
// leaves the first one's change behind.
TEST_F(PortSettingTest, EditOrderOfSpeedAndDuplex)
{
    // Speed 6 is stored as "0 1" and duplex 0 as "1 0". The key that survives the injected failure
    // shows which call ran first, and the failed call's status 16 is passed through in the reply.
    const struct {
        const char *duplex;
        const char *fail;
        const char *message;
        const char *speed;
        const char *duplex_key;
    } cases[] = {
        {"2", "sal_port_duplex_set:1:16", "error|port_duplex_set|Not supported", "0 1", "<absent>"},
        {"0", "sal_port_speed_set:1:16", "error|port_speed_set|Not supported", "<absent>", "1 0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(body({{"operation", "edit"}, {"port", "GE5"}, {"speed", "6"}, {"duplex", c.duplex}}, c.fail),
                  with_message(c.message, 16))
            << c.fail;
        EXPECT_EQ(config("port.4.speed"), c.speed) << c.fail;
        EXPECT_EQ(config("port.4.duplex"), c.duplex_key) << c.fail;
        unit.switchsim("factory");
    }
    // A failed edit is not saved, even when part of it was already written.
    EXPECT_EQ(saves(), "0\n");
}

// The form carries no state, speed, duplex or cctv, yet each of the seven set calls is reached.
// Failing any one of them on its first call yields its own title with status 1.
TEST_F(PortSettingTest, EditStopsAtTheFirstFailingCall)
{
    const struct {
        const char *fail;
        const char *title;
    } cases[] = {
        {"sal_port_10gMedia_set:1:1", "port_10gMedia_set"}, {"sal_port_descp_set:1:1", "port_descp_set"},
        {"sal_port_enable_set:1:1", "port_enable_set"},     {"sal_port_cctv_set:1:1", "port_cctv_set"},
        {"sal_port_speed_set:1:1", "port_speed_set"},       {"sal_port_duplex_set:1:1", "port_duplex_set"},
        {"sal_port_flowCtrl_set:1:1", "port_flowCtrl_set"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(body({{"operation", "edit"}, {"port", "GE25"}, {"mt_10G", "3"}, {"desc", "x"}, {"flowControl", "1"}},
                       c.fail),
                  with_message(std::string("error|") + c.title + "|General failure", 1))
            << c.fail;
    EXPECT_EQ(saves(), "0\n");
}

TEST_F(PortSettingTest, SetGoesOnPastAFailingPort)
{
    // The port list expands a range and a group, giving GE1, GE2, GE3, GE4 and LAG2. The second
    // enable call, which is GE2's, fails with 3. The reply is a warning, yet the other ports still
    // get every setting.
    EXPECT_EQ(body({{"operation", "set"}, {"ports", "GE1,GE2,GE3-GE4,LAG2"}, {"state", "0"}, {"speed", "2"},
                    {"duplex", "2"}},
                   "sal_port_enable_set:2:3"),
              with_message("warning|port_enable_set|Invalid input", -1));
    // GE2 gets neither enable nor speed, so a failing port skips its remaining settings. LAG2 is
    // port.29 because LAG1 follows GE28 at port.28. Speed 2 is stored as "1 1" and duplex 2 as "0
    // 1". GE5 is outside the list and stays absent.
    const struct {
        const char *key;
        const char *value;
    } expected[] = {
        {"port.0.enable", "0"},        {"port.1.enable", "<absent>"}, {"port.2.enable", "0"},
        {"port.3.enable", "0"},        {"port.29.enable", "0"},       {"port.0.speed", "1 1"},
        {"port.1.speed", "<absent>"},  {"port.3.duplex", "0 1"},      {"port.4.enable", "<absent>"},
    };
    for (const auto &e : expected)
        EXPECT_EQ(config(e.key), e.value) << e.key;
    // The set is saved once even though one port failed.
    EXPECT_EQ(saves(), "1\n");
}

// Without "speed" the speed arguments are those of no code, (0, 0), for one
// port and for a set alike.
TEST_F(PortSettingTest, MissingSpeedPassesNoCode)
{
    // The factory reset before each pass means the "0 0" read comes from this pass alone. A single
    // port goes under "port" for edit and under "ports" for set.
    for (const std::string op : {"edit", "set"}) {
        unit.switchsim("factory");
        EXPECT_EQ(body({{"operation", op}, {op == "edit" ? "port" : "ports", "GE2"}, {"state", "1"}}),
                  empty_envelope(0))
            << op;
        EXPECT_EQ(config("port.1.speed"), "0 0") << op;
    }
}

// The save count is not reset between cases, so each expectation is cumulative. An empty port list
// still saves, and a list with one bad piece is refused before GE1 is written. mt_10G 200 answers
// status 19 without a save, and the cctv set saves once more without writing any speed.
TEST_F(PortSettingTest, SetOtherCases)
{
    const struct {
        const char *name;
        form_fields form;
        std::string expected;
        const char *saves; // saves so far
    } cases[] = {
        {"no ports: nothing changes, saved", {{"state", "0"}}, empty_envelope(0), "1\n"},
        {"a bad piece", {{"ports", "GE1,GE77"}, {"state", "0"}}, with_message("warning|STR2LPM_rx|Invalid port list", -1),
         "1\n"},
        {"mt_10G 200", {{"ports", "GE25"}, {"mt_10G", "200"}}, empty_envelope(19), "1\n"},
        {"cctv keeps speed", {{"ports", "GE6"}, {"cctv", "1"}, {"speed", "6"}, {"state", "1"}}, empty_envelope(0),
         "2\n"},
    };
    for (const auto &c : cases) {
        form_fields form = {{"operation", "set"}};
        form.insert(form.end(), c.form.begin(), c.form.end());
        EXPECT_EQ(body(form), c.expected) << c.name;
        EXPECT_EQ(saves(), c.saves) << c.name;
        const std::string all = dump();
        // Whatever the page answers, no case may write GE1's keys or any speed key.
        EXPECT_EQ(all.find("port.0."), std::string::npos) << c.name << all;
        EXPECT_EQ(all.find(".speed"), std::string::npos) << c.name << all;
    }
}

// A failing read ends a list with the library's code as the status: no
// message and no list.
TEST_F(PortSettingTest, ListReadFailures)
{
    const struct {
        const char *operation;
        const char *fail;
        int status;
    } cases[] = {
        {"get_copper", "sal_port_linkStatus_get:3:14", 14},
        {"get_copper", "sal_sys_boardPortConf_get:2:1", 1},
        {"get_fiber", "sal_port_10gMedia_get:2:16", 16},
        {"get_description", "sal_port_descp_get:33:14", 14},
    };
    // The reply's status equals the injected code, whichever read fails; for example, the
    // description read fails on its 33rd call.
    for (const auto &c : cases)
        EXPECT_EQ(body({{"operation", c.operation}}, c.fail), empty_envelope(c.status)) << c.fail;
    // GE25 is brought up first so the fiber list has a live speed; the first conversion failing
    // with 3 ends the list with status 3.
    sim("link", {"GE25", "up", "10000", "full"}); // the fiber list converts a live speed
    EXPECT_EQ(body({{"operation", "get_fiber"}}, "sal_port_speed_convert:1:3"), empty_envelope(3));
}

// The board library's two other accepted answers still list the port, in
// its own list: the record comes filled with them (the 25th read is GE25's,
// the 28th GE28's).
TEST_F(PortSettingTest, BoardAnswersAccepted)
{
    // Codes 526 and 527 from a single board read are accepted: the list must come out identical
    // whether the read is the first, the 25th or the 28th.
    const struct {
        const char *operation, *fail;
    } cases[] = {
        {"get_copper", "sal_sys_boardPortConf_get:1:526"},
        {"get_copper", "sal_sys_boardPortConf_get:1:527"},
        {"get_fiber", "sal_sys_boardPortConf_get:25:526"},
        {"get_fiber", "sal_sys_boardPortConf_get:28:527"},
    };
    // The right-hand request injects no failure, so it gives the reference list for the same
    // operation.
    for (const auto &c : cases)
        EXPECT_EQ(body({{"operation", c.operation}}, c.fail), body({{"operation", c.operation}})) << c.fail;
}

} // namespace
