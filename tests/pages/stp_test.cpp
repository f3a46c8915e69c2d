// The spanning tree page against a fresh unit and one with a better bridge
// behind a port: whole replies of every read, the settings each change
// stores read back through the page, refusals that change nothing, and one
// failing platform call in each operation.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/page_client.h"

namespace {

constexpr int PORTS = 36;
const std::string INPUT_ERROR = "Invalid input"; // SYS_ERR_INPUT
const std::string FAILED = "General failure";  // SYS_ERR_FAILED
constexpr char UNIT_MAC[] = "02:53:57:00:00:01";
constexpr char ROOT_MAC[] = "00:11:22:33:44:55";

std::string port_label(int p) { return p < 28 ? "GE" + std::to_string(p + 1) : "LAG" + std::to_string(p - 27); }
bool linked(int p) { return p < 8; } // GE1 to GE8 up on a fresh unit
bool physical(int p) { return p < 28; }

// The rows of every port, row(p), joined into a JSON array.
std::string rows(const std::function<std::string(int)> &row)
{
    std::string out;
    for (int p = 0; p < PORTS; ++p)
        out += (p ? ", " : "") + row(p);
    return "[" + out + "]";
}
std::string n(long long v) { return std::to_string(v); }
std::string q(const std::string &s) { return "\"" + s + "\""; }

// "port_get" rows.
struct port_row {
    int cost = 0, priority = 128, p2p = 2;
    bool edge = true;
    std::string forward = "flood", filter = "Disable", guard = "Disable";
};
std::string port_get_row(int p, const port_row &r)
{
    return R"({"port": )" + q(port_label(p)) + R"(, "state": )" + q(physical(p) ? "enable" : "disable") +
           R"(, "path_cost": )" + n(r.cost) + R"(, "priority": )" + n(r.priority) + R"(, "edge": )" +
           (r.edge ? "true" : "false") + R"(, "forward": )" + q(r.forward) + R"(, "p2p_mac": )" + n(r.p2p) +
           R"(, "bpduFilter": )" + q(r.filter) + R"(, "bpduGuard": )" + q(r.guard) + "}";
}
std::string port_get_reply(const std::function<port_row(int)> &row = [](int) { return port_row{}; })
{
    return envelope(R"([{"priority_min": 0, "priority_max": 240, "priority_default": 128, "status": )" +
                        rows([&](int p) { return port_get_row(p, row(p)); }) + "}]",
                    0);
}

// "bridge_get" of a unit; identifiers as the page prints them.
struct bridge_row {
    int priority = 32768, delay = 15, age = 20, hold = 6, hello = 2;
    std::string bridge = "32768/ 0/" + std::string(UNIT_MAC), root = bridge, design = bridge;
    int cost = 0;
    std::string root_port = "0 / 0";
    int hops = 20;
};
std::string bridge_reply(const bridge_row &b)
{
    std::string options;
    for (int v = 0; v <= 61440; v += 4096)
        options += (v ? ", " : "") + n(v);
    return envelope(R"([{"options": [)" + options + R"(], "priority": )" + n(b.priority) +
                        R"(, "hop": 20, "delay": )" + n(b.delay) + R"(, "age": )" + n(b.age) +
                        R"(, "hold_count": )" + n(b.hold) + R"(, "hello_time": )" + n(b.hello) +
                        R"(, "bridge_id": )" + q(b.bridge) + R"(, "root_bridge": )" + q(b.root) +
                        R"(, "root_cost": )" + n(b.cost) + R"(, "design_bridge": )" + q(b.design) +
                        R"(, "root_port": )" + q(b.root_port) + R"(, "remain_hop": )" + n(b.hops) +
                        R"(, "last_topo_change": 0}])",
                    0);
}

// "mstport_get" rows of instance 0 on a fresh unit (method long or short).
std::string mstport_row(int p, bool short_method, const std::string &role = "", int priority = 128, int cfg = 0)
{
    const bool up = linked(p);
    const int cost = cfg ? cfg : short_method ? 4 : 20000;
    const std::string r = !role.empty() ? role : up ? "Designated" : "Disabled";
    const std::string state = r == "Disabled" ? "Disabled" : r == "Alternate" ? "Discarding" : "Forwarding";
    char id[24];
    std::snprintf(id, sizeof id, "%3d-%d", priority, p + 1);
    return R"({"PORT": )" + q(port_label(p)) + R"(, "PORT_PATHCOST": )" + n(cost) + R"(, "PORT_PATHCOST_CFG": )" +
           n(cfg) + R"(, "PORT_PATHCOST_MAX": )" + n(short_method ? 65535 : 200000000) + R"(, "PORT_PRIORITY": )" +
           n(priority) + R"(, "PORT_ROLE": )" + q(r) + R"(, "PORT_STATE": )" + q(state) +
           R"(, "PORT_MODE": "RSTP", "PORT_TYPE": "Internal", "PORT_DESG_BRIDGE": "32768-)" + UNIT_MAC +
           R"(", "PORT_DESG_PORT_ID": )" + q(id) + R"(, "PORT_DESG_COST": )" + n(cost) + R"(, "MSTP_HOP": 20})";
}

// "msti_get" of a unit whose instances hold `vlans` (instance 0: the rest).
std::string msti_reply(const std::vector<std::string> &vlans, const std::string &name = "", int revision = 0,
                       const std::vector<int> &priorities = {})
{
    std::string list;
    for (int i = 0; i < 16; ++i) {
        const int priority = i < int(priorities.size()) ? priorities[i] : 32768;
        char id[32];
        std::snprintf(id, sizeof id, "%5d-%s", priority + i, UNIT_MAC);
        list += (i ? ", " : "") + std::string(R"({"MSTIidx": )") + n(i) + R"(, "VLANS": )" +
                q(i < int(vlans.size()) ? vlans[i] : "") + R"(, "PRIORITY": )" + n(priority) +
                R"(, "BRIDGE_ID": )" + q(id) + R"(, "RtBRIDGE_ID": )" + q(id) + R"(, "RtCOST": 0, "HOP": 20})";
    }
    return envelope(R"([{"mst_RegionName": )" + q(name) + R"(, "mst_Revision": )" + n(revision) +
                        R"(, "status": [)" + list + "]}]",
                    0);
}

class StpPage : public page_test {
  protected:
    page_reply stp(const std::string &operation, const form_fields &form = {}, const std::string &fail = "") const
    {
        return send("switch_lan_stp", operation, form, {.fail = fail});
    }
    std::string body(const std::string &operation, const form_fields &form = {}, const std::string &fail = "") const
    {
        return stp(operation, form, fail).json_body();
    }
};

TEST_F(StpPage, GlobalSettingsOfAFreshUnit)
{
    EXPECT_EQ(body("global_get"),
              envelope(R"([{"state": "enable", "forward": "flood", "method": "long", "version": "rstp"}])", 0));
    EXPECT_EQ(body("global_get", {}, "sal_stp_info_get:1:1"), with_message("error|Get STP info|" + FAILED, 1));
}

TEST_F(StpPage, PortListOfAFreshUnit)
{
    EXPECT_EQ(body("port_get"), port_get_reply());
    // The keys set before the failing read stay.
    const std::string limits = R"({"priority_min": 0, "priority_max": 240, "priority_default": 128})";
    const struct {
        const char *fail;
        std::string reply;
    } failures[] = {
        {"sal_stp_portInfo_get:3:1", with_message("error|Get STP port info|" + FAILED, 1, limits)},
        {"sal_stp_portBpduFilter_get:1:1", with_message("error|Get STP port BPDU Filter|" + FAILED, 1, limits)},
        {"sal_stp_portBpduGuard_get:36:1", with_message("error|Get STP port BPDU GUARD|" + FAILED, 1, limits)},
    };
    for (const auto &f : failures)
        EXPECT_EQ(body("port_get", {}, f.fail), f.reply) << f.fail;
}

TEST_F(StpPage, BridgeOfAFreshUnitAndUnderABetterRoot)
{
    EXPECT_EQ(body("bridge_get"), bridge_reply({}));
    // A bridge of priority 4096 behind GE3; the time of the change put ahead
    // so that "last_topo_change" reads 0.
    sim("stp-neighbor", {"GE3", "4096", ROOT_MAC});
    sim("state-set", {"sim.stp.topologyChange", "99999999999"});
    bridge_row b;
    b.root = b.design = " 4096/ 0/" + std::string(ROOT_MAC);
    b.cost = 20000;
    b.root_port = "128 / 3";
    b.hops = 19;
    EXPECT_EQ(body("bridge_get"), bridge_reply(b));
    EXPECT_EQ(body("bridge_get", {}, "sal_stp_info_get:1:1"), with_message("error|Get STP info|" + FAILED, 1));
    EXPECT_EQ(body("bridge_get", {}, "sal_stp_mstInfo_get:1:1"), with_message("error|Get STP mst info|" + FAILED, 1));
}

TEST_F(StpPage, PortStatusFollowsLinkAndTheRoot)
{
    sim("stp-neighbor", {"GE3", "4096", ROOT_MAC});
    sim("stp-neighbor", {"GE5", "4096", ROOT_MAC});
    sim("link", {"GE1", "down"});
    const auto row = [](int p) {
        const bool up = linked(p) && p != 0;
        const bool behind = p == 2 || p == 4;
        const int role = !up ? 0 : p == 2 ? 2 : p == 4 ? 4 : 3;
        const int state = !up ? 0 : p == 4 ? 1 : 3;
        return R"({"port": )" + q(port_label(p)) + R"(, "id_priority": 128, "id_number": )" + n(p + 1) +
               R"(, "cost_conf": 0, "cost_oper": 20000, "root_priority": 4096, "root_bridge": ")" + ROOT_MAC +
               R"(", "path_cost": 20000, "design_priority": )" + n(behind ? 4096 : 32768) +
               R"(, "design_bridge": )" + q(behind ? ROOT_MAC : UNIT_MAC) + R"(, "edge_conf": 2, "edge_oper": )" +
               n(behind ? 0 : 1) + R"(, "p2p_conf": 2, "p2p_oper": )" + n(up ? 1 : 0) + R"(, "port_role": )" +
               n(physical(p) ? role : 0) + R"(, "port_state": )" + n(state) + "}";
    };
    std::string options;
    for (int v = 0; v <= 240; v += 16)
        options += (v ? ", " : "") + n(v);
    EXPECT_EQ(body("advance_port_get"), envelope(R"([{"options": [)" + options + R"(], "status": )" + rows(row) + "}]", 0));
    const std::string with_options = R"({"options": [)" + options + "]}";
    EXPECT_EQ(body("advance_port_get", {}, "sal_stp_mstPortInfo_get:2:1"),
              with_message("error|Get STP mst info|" + FAILED, 1, with_options));
    EXPECT_EQ(body("advance_port_get", {}, "sal_stp_portInfo_get:1:1"),
              with_message("error|Get STP port info|" + FAILED, 1, with_options));
}

TEST_F(StpPage, BpduCountersGrowOnLinkedPorts)
{
    const auto expected = [](int tx, int rx) {
        return envelope(R"([{"status": )" + rows([&](int p) {
                            return R"({"port": )" + q(port_label(p)) + R"(, "config_rx": )" + n(p == 1 ? rx : 0) +
                                   R"(, "tcn_rx": 0, "config_tx": )" + n(linked(p) && p != 1 ? tx : 0) +
                                   R"(, "tcn_tx": 0, "mstp_rx": 0, "mstp_tx": 0})";
                        }) + "}]",
                        0);
    };
    EXPECT_EQ(body("statistics_get"), expected(0, 0));
    sim("stp-neighbor", {"GE2", "4096", ROOT_MAC}); // GE2 becomes the root port: it receives
    sim("stp-hello", {"3"});
    EXPECT_EQ(body("statistics_get"), expected(3, 3));
    sim("stp-hello", {"2"});
    EXPECT_EQ(body("statistics_get"), expected(5, 5));
    EXPECT_EQ(body("statistics_get", {}, "sal_stp_portInfo_get:36:1"),
              with_message("error|Get STP port info|" + FAILED, 1));
}

TEST_F(StpPage, RegionAndInstancesOfAFreshUnit)
{
    EXPECT_EQ(body("msti_get"), msti_reply({"1-4094"}));
    // A root behind GE4 in instance 0 only shows its port.
    sim("stp-neighbor", {"GE4", "4096", ROOT_MAC});
    const json_ref reply = stp("msti_get").json();
    const json_t *data = json_object_get(json_object_get(reply.get(), "response"), "data");
    const json_t *first = json_array_get(json_object_get(json_array_get(data, 0), "status"), 0);
    EXPECT_STREQ(json_string_value(json_object_get(first, "RtPORT")), "GE4");
    EXPECT_STREQ(json_string_value(json_object_get(first, "RtBRIDGE_ID")), " 4096-00:11:22:33:44:55");
    EXPECT_EQ(json_integer_value(json_object_get(first, "RtCOST")), 20000);
    EXPECT_EQ(json_integer_value(json_object_get(first, "HOP")), 19);
    const std::string region = R"({"mst_RegionName": "", "mst_Revision": 0})";
    const struct {
        const char *fail;
        std::string reply;
    } failures[] = {
        {"sal_stp_mstConfigName_get:1:1", with_message("error|Get MST Region Name|" + FAILED, 1)},
        {"sal_stp_mstConfigRevision_get:1:1", with_message("error|Get MST Revision|" + FAILED, 1)},
        {"sal_stp_mstInfo_get:16:1", with_message("error|Get MSTP info|" + FAILED, 1, region)},
        {"sal_stp_mstPriority_get:2:1", with_message("error|Get MSTP priority|" + FAILED, 1, region)},
        {"sal_stp_mstVlanmask_get:1:1", with_message("error|Get MST VLAN mask|" + FAILED, 1, region)},
    };
    for (const auto &f : failures)
        EXPECT_EQ(body("msti_get", {}, f.fail), f.reply) << f.fail;
}

TEST_F(StpPage, InstancePortsAndTheirCostLimitByMethod)
{
    const auto reply = [](bool short_method) {
        return envelope(R"([{"status": )" + rows([&](int p) { return mstport_row(p, short_method); }) + "}]", 0);
    };
    EXPECT_EQ(body("mstport_get"), reply(false));
    EXPECT_EQ(body("mstport_get", {{"MSTIidx", "0"}}), reply(false));
    sim("set", {"stp.bridge", "1 1 1 2 32768 15 20 2 6"}); // the short method
    EXPECT_EQ(body("mstport_get"), reply(true));

    // An instance outside 0 to 15 is refused before any call.
    for (const char *bad : {"16", "-1", "x", "", "4294967296"})
        EXPECT_EQ(body("mstport_get", {{"MSTIidx", bad}}, "sal_stp_pathcostMethod_get:1:1"), empty_envelope(-2))
            << bad;

    EXPECT_EQ(body("mstport_get", {}, "sal_stp_pathcostMethod_get:1:1"), with_message("error|Get Method|" + FAILED, 1));
    // A failing port is left out with a warning; the others are shown.
    const struct {
        const char *fail, *title;
    } failures[] = {
        {"sal_stp_portInfo_get:2:1", "Get Port"},
        {"sal_stp_mstPortInfo_get:2:1", "Get mst Port"},
        {"sal_stp_mstPortPriority_get:2:1", "Get msti Port Priority"},
        {"sal_stp_mstPortPathCost_get:2:1", "Get Port PathCost"},
    };
    std::string without_ge2;
    for (int p = 0; p < PORTS; ++p)
        if (p != 1)
            without_ge2 += (without_ge2.empty() ? "" : ", ") + mstport_row(p, true);
    for (const auto &f : failures)
        EXPECT_EQ(body("mstport_get", {}, f.fail),
                  envelope(R"([{"status": [)" + without_ge2 + R"(]}, ["warning|)" + f.title + "|" + FAILED + R"("]])",
                           -1))
            << f.fail;
}

TEST_F(StpPage, ReadsNeedASession)
{
    const std::string user = user_session();
    EXPECT_EQ(send("switch_lan_stp", "global_get", {}, {.cookie = user}).json_body(),
              envelope(R"([{"state": "enable", "forward": "flood", "method": "long", "version": "rstp"}])", 0));
    EXPECT_EQ(send("switch_lan_stp", "msti_get", {}, {.cookie = ""}).json_body(),
              with_message("Permission denied", -1));
    EXPECT_EQ(body("Global_get"), empty_envelope(0)); // no such operation
}

// ---- Changes -------------------------------------------------------------------

TEST_F(StpPage, GlobalSetWithoutValuesTurnsTheTreeOffWithFactoryWords)
{
    EXPECT_EQ(body("global_set"), empty_envelope(0));
    EXPECT_EQ(body("global_get"),
              envelope(R"([{"state": "disable", "forward": "filter", "method": "long", "version": "stp"}])", 0));
    EXPECT_EQ(body("global_set", {{"status", "enable"}, {"method", "short"}, {"forward", "flood"}, {"version", "mstp"}}),
              empty_envelope(0));
    EXPECT_EQ(body("global_get"),
              envelope(R"([{"state": "enable", "forward": "flood", "method": "short", "version": "mstp"}])", 0));
    EXPECT_EQ(save_count(), 2);

    // Each value checked in order before any change.
    const struct {
        form_fields form;
        const char *message;
    } refused[] = {
        {{{"status", "on"}, {"method", "x"}}, "Invalid status"},
        {{{"method", "Long"}, {"forward", "x"}}, "Invalid method"},
        {{{"forward", ""}, {"version", "x"}}, "Invalid forward"},
        {{{"version", "rstp2"}}, "Invalid version"},
    };
    for (const auto &r : refused)
        EXPECT_EQ(body("global_set", r.form), with_message(r.message, -2)) << r.message;
    const struct {
        const char *fail, *title;
    } failures[] = {
        {"sal_stp_enable_set:1:1", "Set STP enable"},
        {"sal_stp_forwardBpdu_set:1:1", "Set STP forward"},
        {"sal_stp_pathcostMethod_set:1:1", "Set STP method"},
        {"sal_stp_forceVersion_set:1:1", "Set STP version"},
    };
    for (const auto &f : failures)
        EXPECT_EQ(body("global_set", {}, f.fail), with_message(std::string("error|") + f.title + "|" + FAILED, 1))
            << f.fail;
    EXPECT_EQ(save_count(), 2);
    EXPECT_EQ(send("switch_lan_stp", "global_set", {}, {.cookie = user_session()}).json_body(),
              with_message("Permission denied", -1));
}

TEST_F(StpPage, BridgeSetDefaultsRangesAndTheTimerOrder)
{
    // No values: the page's defaults, priority 0.
    EXPECT_EQ(body("bridge_set"), empty_envelope(0));
    bridge_row b;
    b.priority = 0;
    b.hold = 10;
    b.bridge = b.root = b.design = "    0/ 0/" + std::string(UNIT_MAC);
    EXPECT_EQ(body("bridge_get"), bridge_reply(b));

    // Out of range: the default; a priority that is no multiple of 4096: 0.
    const struct {
        form_fields form;
        const char *key;
        int value;
    } cases[] = {
        {{{"age", "41"}}, "age", 20},
        {{{"priority", "4095"}}, "priority", 0},
        {{{"priority", "8192"}}, "priority", 8192},
        {{{"priority", "0x2000"}}, "priority", 8192},
        {{{"holdCount", "0"}}, "hold_count", 10},
        {{{"helloTime", "11"}}, "hello_time", 2},
        {{{"delay", "3"}}, "delay", 15},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(body("bridge_set", c.form), empty_envelope(0)) << c.key;
        EXPECT_NE(body("bridge_get").find(q(c.key) + ": " + n(c.value) + ","), std::string::npos) << c.key;
    }

    // Up to 30/40 the delay grows first; back to 4/6/1 the age must shrink
    // first: in the order 0, 1, 2 the delay of 4 would be refused.
    EXPECT_EQ(body("bridge_set", {{"delay", "30"}, {"age", "40"}}), empty_envelope(0));
    // With no order to be had the timers go in as they come and the refused
    // one answers.
    EXPECT_EQ(body("bridge_set", {{"delay", "4"}, {"age", "6"}, {"helloTime", "1"}},
                   "sal_stp_timer_sequence_generate:1:1"),
              with_message("error|Set STP bridge forward delay|" + INPUT_ERROR, 3));
    EXPECT_EQ(body("bridge_set", {{"delay", "4"}, {"age", "6"}, {"helloTime", "1"}, {"priority", "4096"}}),
              empty_envelope(0));
    b = {};
    b.priority = 4096;
    b.delay = 4;
    b.age = 6;
    b.hello = 1;
    b.hold = 10;
    b.bridge = b.root = b.design = " 4096/ 0/" + std::string(UNIT_MAC);
    EXPECT_EQ(body("bridge_get"), bridge_reply(b));
    const int saved = save_count();

    const struct {
        const char *fail, *title;
    } failures[] = {
        {"sal_stp_forwardDelay_set:1:1", "Set STP bridge forward delay"},
        {"sal_stp_maximumAge_set:1:1", "Set STP bridge max age"},
        {"sal_stp_helloTime_set:1:1", "Set STP bridge hello time"},
        {"sal_stp_txHoldCount_set:1:1", "Set STP bridge Tx hold count"},
        {"sal_stp_priority_set:1:1", "Set STP bridge priority"},
    };
    for (const auto &f : failures)
        EXPECT_EQ(body("bridge_set", {}, f.fail), with_message(std::string("error|") + f.title + "|" + FAILED, 1))
            << f.fail;
    EXPECT_EQ(save_count(), saved);
}

TEST_F(StpPage, PortSetParsesEachValueAsTheInterfaceDoes)
{
    // The port record: cost, priority, edge, point-to-point, filter, guard.
    const struct {
        form_fields form;
        std::string record;
    } cases[] = {
        {{}, "0 128 2 2 0 0"}, // no edge, no p2pMac: automatic
        {{{"priority", "0x20"}}, "0 32 2 2 0 0"},
        {{{"priority", "17"}}, "0 128 2 2 0 0"},
        {{{"priority", "16abc"}}, "0 128 2 2 0 0"},
        {{{"priority", "256"}}, "0 128 2 2 0 0"},
        {{{"priority", "-16"}}, "0 128 2 2 0 0"},
        {{{"pathCost", "300000000"}}, "0 128 2 2 0 0"},
        {{{"pathCost", "200000000"}}, "200000000 128 2 2 0 0"},
        {{{"pathCost", "0x10"}}, "16 128 2 2 0 0"},
        {{{"edge", "0"}, {"p2pMac", "1"}}, "0 128 0 1 0 0"},
        {{{"edge", "1"}, {"p2pMac", "7"}}, "0 128 1 2 0 0"},
        {{{"bpduFilter", "yes"}, {"bpduGuard", "0"}}, "0 128 2 2 1 0"},
        {{{"bpduFilter", "0"}, {"bpduGuard", ""}}, "0 128 2 2 0 1"},
    };
    for (const auto &c : cases) {
        form_fields form = c.form;
        form.push_back({"portList", "GE3,GE5"});
        EXPECT_EQ(body("port_set", form), empty_envelope(0)) << c.record;
        EXPECT_EQ(config("stp.port.2"), c.record);
        EXPECT_EQ(config("stp.port.4"), c.record);
        EXPECT_EQ(config("stp.port.3"), "<absent>");
    }
    // Read back through the page.
    EXPECT_EQ(body("port_set", {{"portList", "GE3"}, {"priority", "64"}, {"pathCost", "500"}, {"edge", "0"},
                                {"p2pMac", "1"}, {"bpduGuard", "1"}}),
              empty_envelope(0));
    EXPECT_EQ(body("port_get"), port_get_reply([](int p) {
                  port_row r;
                  if (p == 2)
                      r = {500, 64, 1, false, "flood", "Disable", "Enable"};
                  if (p == 4)
                      r.guard = "Enable";
                  return r;
              }));

    EXPECT_EQ(body("port_set", {{"priority", "32"}}), with_message("Invalid Port List", -2));
    EXPECT_EQ(body("port_set", {{"portList", "GE3,GE99"}}), with_message("warning|STR2LPM_rx|Invalid port list", -1));
    // A failing port is reported and the others still change; saved in any case.
    const int saved = save_count();
    EXPECT_EQ(body("port_set", {{"portList", "GE1-GE2"}, {"priority", "48"}, {"bpduFilter", "1"}},
                   "sal_stp_portBpduFilter_set:1:1"),
              with_message("warning|Set STP port BPDU Filter ENABLE|" + FAILED, -1));
    EXPECT_EQ(config("stp.port.1"), "0 48 2 2 1 0");
    EXPECT_EQ(save_count(), saved + 1);
    const struct {
        const char *fail, *title;
    } failures[] = {
        {"sal_stp_portPathCost_set:1:1", "Set STP port path cost"},
        {"sal_stp_portEdgePort_set:1:1", "Set STP edge port"},
        {"sal_stp_portPointToPointMac_set:1:1", "Set STP port P2P mac"},
        {"sal_stp_portPriority_set:1:1", "Set STP port Priority"},
        {"sal_stp_portBpduGuard_set:1:1", "Set STP port BPDU GUARD DISABLE"},
    };
    for (const auto &f : failures)
        EXPECT_EQ(body("port_set", {{"portList", "GE1"}}, f.fail),
                  with_message(std::string("warning|") + f.title + "|" + FAILED, -1))
            << f.fail;
}

TEST_F(StpPage, PortMigration)
{
    EXPECT_EQ(body("port_mig", {{"portList", "GE1-GE3"}, {"migrate", "1"}}), empty_envelope(0));
    EXPECT_EQ(body("port_mig", {{"portList", "GE1-GE3"}, {"migrate", "1"}}, "sal_stp_portMcheck_set:2:1"),
              with_message("warning|Set STP port migrate|" + FAILED, -1));
    // "0" asks for nothing: no call is made.
    EXPECT_EQ(body("port_mig", {{"portList", "GE1-GE3"}, {"migrate", "0"}}, "sal_stp_portMcheck_set:1:1"),
              empty_envelope(0));
    EXPECT_EQ(body("port_mig", {{"migrate", "1"}}), with_message("Invalid Port List", -2));
    EXPECT_EQ(save_count(), 3);
}

TEST_F(StpPage, AdvancePortSetChecksItsPort)
{
    EXPECT_EQ(body("advance_port_set", {{"port", "GE4"}, {"idPriority", "0x30"}}), empty_envelope(0));
    EXPECT_EQ(config("stp.port.3"), "0 48 2 2 0 0");
    EXPECT_EQ(body("advance_port_set", {{"port", "GE4"}, {"idPriority", "300"}}), empty_envelope(0)); // 300 & 240
    EXPECT_EQ(config("stp.port.3"), "0 32 2 2 0 0");
    EXPECT_EQ(body("advance_port_set", {{"port", "GE4"}}), empty_envelope(0));
    EXPECT_EQ(config("stp.port.3"), "0 128 2 2 0 0");
    // A typo or no port changes no port (logical port 0 least of all).
    EXPECT_EQ(body("advance_port_set", {{"port", "GE4x"}, {"idPriority", "16"}}),
              with_message("warning|STR2LPM_rx|Invalid port list", -1));
    EXPECT_EQ(body("advance_port_set", {{"idPriority", "16"}}), empty_envelope(-2));
    EXPECT_EQ(config("stp.port.0"), "<absent>");
    EXPECT_EQ(body("advance_port_set", {{"port", "GE4"}}, "sal_stp_portPriority_set:1:1"),
              with_message("error|Set STP port priority|" + FAILED, 1));
    EXPECT_EQ(save_count(), 3);
}

TEST_F(StpPage, RegionNameAndRevision)
{
    EXPECT_EQ(body("mst_prop", {{"MSTRegionName", "core-1"}, {"MSTRevision", "7"}}), empty_envelope(0));
    EXPECT_EQ(body("msti_get"), msti_reply({"1-4094"}, "core-1", 7));
    const std::string longest(32, 'r');
    EXPECT_EQ(body("mst_prop", {{"MSTRegionName", longest}, {"MSTRevision", "65535"}}), empty_envelope(0));
    EXPECT_EQ(save_count(), 2);
    // Refused before any change, with -2 and no message.
    const form_fields refused[] = {
        {{"MSTRegionName", longest + "r"}, {"MSTRevision", "1"}},
        {{"MSTRegionName", "a<b"}, {"MSTRevision", "1"}},
        {{"MSTRegionName", "a\"b"}, {"MSTRevision", "1"}},
        {{"MSTRegionName", "ok"}, {"MSTRevision", "65536"}},
        {{"MSTRegionName", "ok"}, {"MSTRevision", "-1"}},
        {{"MSTRegionName", "ok"}, {"MSTRevision", "x"}},
        {{"MSTRegionName", "ok"}},
        {{"MSTRevision", "1"}},
    };
    for (const auto &form : refused)
        EXPECT_EQ(body("mst_prop", form, "sal_stp_mstConfigName_set:1:1"), empty_envelope(-2));
    EXPECT_EQ(body("msti_get"), msti_reply({"1-4094"}, longest, 65535));
    EXPECT_EQ(body("mst_prop", {{"MSTRegionName", "x"}, {"MSTRevision", "1"}}, "sal_stp_mstConfigName_set:1:1"),
              with_message("error|set MST Region Name|" + FAILED, 1));
    EXPECT_EQ(body("mst_prop", {{"MSTRegionName", "x"}, {"MSTRevision", "1"}}, "sal_stp_mstConfigRevision_set:1:1"),
              with_message("error|set MST Revision|" + FAILED, 1));
    EXPECT_EQ(save_count(), 2);
}

TEST_F(StpPage, InstanceVlansReturnToTheCommonInstance)
{
    EXPECT_EQ(body("msti_set", {{"MSTIidx", "3"}, {"VLANlist", "10-20"}, {"PRIORITY", "4096"}}), empty_envelope(0));
    EXPECT_EQ(body("msti_get"), msti_reply({"1-9,21-4094", "", "", "10-20"}, "", 0, {32768, 32768, 32768, 4096}));
    // VLAN 10 leaves instance 3: back to instance 0.
    EXPECT_EQ(body("msti_set", {{"MSTIidx", "3"}, {"VLANlist", "11-20"}, {"PRIORITY", "4096"}}), empty_envelope(0));
    EXPECT_EQ(body("msti_get"), msti_reply({"1-10,21-4094", "", "", "11-20"}, "", 0, {32768, 32768, 32768, 4096}));
    // VLANs taken from another instance.
    EXPECT_EQ(body("msti_set", {{"MSTIidx", "5"}, {"VLANlist", "20-30"}, {"PRIORITY", "0"}}), empty_envelope(0));
    EXPECT_EQ(body("msti_get"), msti_reply({"1-10,31-4094", "", "", "11-19", "", "20-30"}, "", 0,
                                           {32768, 32768, 32768, 4096, 32768, 0}));
    const std::string map = dump();
    const int saved = save_count();

    // Refused before the map changes: no instance 0 to 15, no VLAN list, no
    // priority (-2, no message); a priority the call would refuse, with its
    // message and code.
    const struct {
        form_fields form;
        std::string reply;
    } refused[] = {
        {{{"MSTIidx", "16"}, {"VLANlist", "11"}, {"PRIORITY", "0"}}, empty_envelope(-2)},
        {{{"MSTIidx", "x"}, {"VLANlist", "11"}, {"PRIORITY", "0"}}, empty_envelope(-2)},
        {{{"VLANlist", "11"}, {"PRIORITY", "0"}}, empty_envelope(-2)},
        {{{"MSTIidx", "3"}, {"PRIORITY", "0"}}, empty_envelope(-2)},
        {{{"MSTIidx", "3"}, {"VLANlist", "0-5"}, {"PRIORITY", "0"}}, empty_envelope(-2)},
        {{{"MSTIidx", "3"}, {"VLANlist", "11"}}, empty_envelope(-2)},
        {{{"MSTIidx", "3"}, {"VLANlist", "11"}, {"PRIORITY", "4095"}},
         with_message("error|set priority|" + INPUT_ERROR, 3)},
        {{{"MSTIidx", "3"}, {"VLANlist", "11"}, {"PRIORITY", "65536"}},
         with_message("error|set priority|" + INPUT_ERROR, 3)},
    };
    for (const auto &r : refused)
        EXPECT_EQ(body("msti_set", r.form), r.reply);
    // The current set cannot be read: reported with its code, nothing changes.
    EXPECT_EQ(body("msti_set", {{"MSTIidx", "3"}, {"VLANlist", "11"}, {"PRIORITY", "0"}},
                   "sal_stp_mstVlanmask_get:1:7"),
              with_message("error|Get MST VLAN mask|Invalid VLAN ID", 7));
    EXPECT_EQ(dump(), map);
    EXPECT_EQ(save_count(), saved);

    const struct {
        const char *fail;
        std::string reply;
    } failures[] = {
        {"sal_stp_mstVlanInstance_set:1:1", with_message("error||" + FAILED, 1)},
        {"sal_stp_mstVlanmask_set:1:1", with_message("error|set vlan|" + FAILED, 1)},
        {"sal_stp_mstPriority_set:1:1", with_message("error|set priority|" + FAILED, 1)},
    };
    for (const auto &f : failures)
        EXPECT_EQ(body("msti_set", {{"MSTIidx", "3"}, {"VLANlist", "12"}, {"PRIORITY", "0"}}, f.fail), f.reply)
            << f.fail;
    EXPECT_EQ(save_count(), saved);
}

TEST_F(StpPage, InstancePortSettings)
{
    EXPECT_EQ(body("mstport_set", {{"MSTIidx", "2"}, {"PORT", "GE2,GE4"}, {"PORT_PATHCOST", "777"},
                                   {"PORT_PRIORITY", "64"}}),
              empty_envelope(0));
    const json_ref reply = stp("mstport_get", {{"MSTIidx", "2"}}).json();
    const json_t *data = json_object_get(json_object_get(reply.get(), "response"), "data");
    const json_t *ge2 = json_array_get(json_object_get(json_array_get(data, 0), "status"), 1);
    EXPECT_EQ(json_integer_value(json_object_get(ge2, "PORT_PATHCOST_CFG")), 777);
    EXPECT_EQ(json_integer_value(json_object_get(ge2, "PORT_PATHCOST")), 777);
    EXPECT_EQ(json_integer_value(json_object_get(ge2, "PORT_PRIORITY")), 64);
    EXPECT_STREQ(json_string_value(json_object_get(ge2, "PORT_DESG_PORT_ID")), " 64-2");
    EXPECT_EQ(config("stp.mst.2.port.3"), "777 64");
    EXPECT_EQ(config("stp.port.1"), "<absent>"); // instance 0 keeps its own

    // Without a priority: 32768, which no port takes.
    EXPECT_EQ(body("mstport_set", {{"MSTIidx", "2"}, {"PORT", "GE2"}}),
              with_message("warning|Set mst Port Priority|" + INPUT_ERROR, -1));
    EXPECT_EQ(config("stp.mst.2.port.1"), "0 64");
    const int saved = save_count();
    // Refused with -1 and no message before any call.
    const form_fields refused[] = {
        {{"PORT", "GE2"}, {"PORT_PRIORITY", "16"}},
        {{"MSTIidx", "16"}, {"PORT", "GE2"}, {"PORT_PRIORITY", "16"}},
        {{"MSTIidx", "2"}, {"PORT", "GE2,GE99"}, {"PORT_PRIORITY", "16"}},
        {{"MSTIidx", "2"}, {"PORT_PRIORITY", "16"}},
        {{"MSTIidx", "2"}, {"PORT", ""}, {"PORT_PRIORITY", "16"}},
    };
    for (const auto &form : refused)
        EXPECT_EQ(body("mstport_set", form), empty_envelope(-1));
    EXPECT_EQ(save_count(), saved);
    EXPECT_EQ(body("mstport_set", {{"MSTIidx", "1"}, {"PORT", "GE1"}, {"PORT_PRIORITY", "16"}},
                   "sal_stp_mstPortPathCost_set:1:1"),
              with_message("warning|Set mstPort Path Cost|" + FAILED, -1));
}

} // namespace
