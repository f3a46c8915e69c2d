// The link aggregation and LACP pages against a fresh unit: whole replies,
// then the unit's groups, bindings and settings read back through the pages
// and switchsim; refusals that change nothing, and one failing platform call
// in each operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/page_client.h"

namespace {

// "ports" of the pages: GE1 to GE28, or LAG1 to LAG8.
std::string names(const char *prefix, int count)
{
    // Builds the quoted list, so names("LAG", 2) gives "ports": ["LAG1", "LAG2"].
    std::string out;
    for (int i = 1; i <= count; ++i)
        out += std::string(i > 1 ? ", " : "") + "\"" + prefix + std::to_string(i) + "\"";
    return R"("ports": [)" + out + "]";
}
// The management reply and the LACP port list open with these 28 physical ports; the group port
// page lists the eight groups instead.
const std::string PHYSICAL = names("GE", 28);
const std::string GROUPS = names("LAG", 8);
// The library's text of its input error (SYS_ERR_INPUT, code 3).
const std::string INPUT_ERROR = "Invalid input";

// One group of "switch_lan_lag_management".
struct group_row {
    int type = 0; // 0 none, 1 static, 2 LACP
    // Member lists are the page's own text, such as "GE1,GE10" or the range "GE3-GE4".
    std::string description, active, standby;
    int link = -1; // -1: a group without members
};
std::string group_text(int trunk, const group_row &g)
{
    // The trunk index is zero-based in "port_number" but one-based in the name, so trunk 5 is
    // "LAG6". A group without members carries "port_mask_clear" in place of "link_status".
    return R"({"port": "LAG)" + std::to_string(trunk + 1) + R"(", "port_number": )" + std::to_string(trunk) +
           R"(, "description": ")" + g.description + R"(", "type": )" + std::to_string(g.type) +
           R"(, "port_type": 0, )" +
           (g.link < 0 ? std::string(R"("port_mask_clear": 1)") : R"("link_status": )" + std::to_string(g.link)) +
           R"(, "active": ")" + g.active + R"(", "standby": ")" + g.standby + R"("})";
}
// The management reply with the groups given and the others empty.
std::string management(const std::vector<std::pair<int, group_row>> &groups)
{
    // Always eight groups; a group not given is an empty default row, and if a trunk is given
    // twice the last one wins.
    std::string out;
    for (int t = 0; t < 8; ++t) {
        group_row row;
        for (const auto &g : groups)
            if (g.first == t)
                row = g.second;
        out += (t ? ", " : "") + group_text(t, row);
    }
    // The group rows follow the list of physical ports.
    return envelope("[{" + PHYSICAL + R"(, "status": [)" + out + "]}]", 0);
}

// One group port of "switch_lan_lag_port_setting".
struct lag_port_row {
    std::string type = ""; // "" for a group without members
    // These defaults are what an unchanged group port shows.
    int link = 0, autoSpeed = 1, speed = 4, autoDuplex = 1, duplex = 1;
    std::string rest = ""; // media type
};
std::string lag_port_text(int n, const lag_port_row &r)
{
    // "type" appears only when set, and `rest` is pasted between the duplex and the flow control
    // fields, so it must bring its own leading comma.
    return R"({"port": "LAG)" + std::to_string(n) + R"(", "description": "", )" +
           (r.type.empty() ? "" : R"("type": )" + r.type + ", ") + R"("enable": 1, "link_status": )" +
           std::to_string(r.link) + R"(, "auto_speed": )" + std::to_string(r.autoSpeed) + R"(, "speed": )" +
           std::to_string(r.speed) + R"(, "autoDuplex": )" + std::to_string(r.autoDuplex) + R"(, "duplex": )" +
           std::to_string(r.duplex) + r.rest + R"(, "flow_control_config": 0, "flow_control_status": 0})";
}

class LagPages : public page_test {
  protected:
    // Sends a "set" to the management page, with an optional forced failure, and returns only the
    // body.
    std::string manage(const form_fields &form, const std::string &fail = "")
    {
        return send("switch_lan_lag_management", "set", form, {.fail = fail}).body;
    }
    std::string groups() { return send("switch_lan_lag_management", "get").body; }
};

TEST_F(LagPages, HashAlgorithm)
{
    const struct {
        form_fields form;
        std::string fail, reply, name; // name: what "get" shows afterwards
    } cases[] = {
        {{{"operation", "get"}}, "", envelope(R"([{"hash_alg": "src-dst-mac"}])", 0), "src-dst-mac"},
        {{{"operation", "set"}, {"hashAlg", "2"}}, "", empty_envelope(0), "src-dst-mac-ip"},
        {{{"operation", "set"}}, "", empty_envelope(0), "src-dst-mac-ip"},
        {{{"operation", "set"}, {"hashAlg", "3"}}, "", with_message("warning|hashAlgo_set|Invalid input", -1),
         "src-dst-mac-ip"},
        {{{"operation", "set"}, {"hashAlg", "1"}}, "sal_trunk_hashAlgo_set:1:1",
         with_message("warning|hashAlgo_set|General failure", -1), "src-dst-mac-ip"},
        {{{"operation", "get"}}, "sal_trunk_hashAlgo_get:1:1", with_message("warning|hashAlgo_get|General failure", -1),
         "src-dst-mac-ip"},
    };
    // After each case a plain "get" shows the algorithm, so a refused or failing set must leave
    // the earlier name in place.
    for (const auto &c : cases) {
        EXPECT_EQ(send("switch_lan_lag_setting", "", c.form, {.fail = c.fail}).body, c.reply) << c.fail;
        EXPECT_EQ(send("switch_lan_lag_setting", "get").body,
                  envelope(R"([{"hash_alg": ")" + c.name + R"("}])", 0));
    }
    // Two saves: the set of 2 and the set without "hashAlg", the two sets that answered 0.
    EXPECT_EQ(saves(), "2\n");
    // A number past the table from the configuration: no name, nothing read
    // past the table.
    sim("set", {"lag.hashAlgo", "70"});
    EXPECT_EQ(send("switch_lan_lag_setting", "get").body, envelope(R"([{"hash_alg": ""}])", 0));
}

TEST_F(LagPages, StaticAndLacpGroups)
{
    // A fresh unit has all eight groups empty.
    EXPECT_EQ(groups(), management({}));
    EXPECT_EQ(manage({{"ports", "GE1-GE2,GE10"}, {"trunk", "0"}, {"editName", "to core"}}), empty_envelope(0));
    EXPECT_EQ(manage({{"ports", "GE3,GE4"}, {"trunk", "5"}, {"isLACP", "1"}}), empty_envelope(0));
    sim("link", {"GE2", "down"});
    sim("link", {"GE10", "up", "100", "full"});
    // GE2 is down and so stands by while GE1 and GE10 stay active; the LACP group shows its two
    // members as the range "GE3-GE4".
    EXPECT_EQ(groups(), management({{0, {1, "to core", "GE1,GE10", "GE2", 1}}, {5, {2, "", "GE3-GE4", "", 1}}}));
    // The configuration keeps members as zero-based port indices, so GE3 and GE4 are "2,3".
    EXPECT_EQ(config("lag.5.active"), "2,3");
    // One save for each of the two groups created.
    EXPECT_EQ(saves(), "2\n");

    // All members down: the group's link is down, every member stands by.
    sim("link", {"GE3", "down"});
    sim("link", {"GE4", "down"});
    // The whole row is matched as text, so the link of 0 and the empty active list are checked
    // together.
    EXPECT_NE(groups().find(group_text(5, {2, "", "", "GE3-GE4", 0})), std::string::npos);

    // No members (no "ports"): the group goes, its description is the new one.
    EXPECT_EQ(manage({{"trunk", "5"}, {"editName", "spare"}}), empty_envelope(0));
    // The row shows type 0 and no members, yet keeps the description sent with the change.
    EXPECT_NE(groups().find(group_text(5, {0, "spare", "", ""})), std::string::npos);
    // The group's members are gone from the configuration, not just from the reply.
    EXPECT_EQ(config("lag.5.members"), "<absent>");
}

// Changing the kind deletes the group first; a group without members, or of
// the same kind, is not deleted (a failing delete shows which happened).
TEST_F(LagPages, KindChangeDeletesTheGroupFirst)
{
    const std::string del_failed = with_message("warning|Del Trunk Group|General failure", -1);
    const struct {
        const char *name;
        const char *before; // "" none, else the switchsim lag arguments' kind
        const char *isLACP;
        std::string reply;
        int type; // afterwards
    } cases[] = {
        {"empty to LACP", "", "1", empty_envelope(0), 2},
        {"empty to static", "", "0", empty_envelope(0), 1},
        {"static to LACP", "static", "1", del_failed, 1},
        {"LACP to static", "lacp", "0", del_failed, 2},
        {"static to static", "static", "0", empty_envelope(0), 1},
        {"LACP to LACP", "lacp", "1", empty_envelope(0), 2},
    };
    // Each case sets group 2 up again through switchsim, so no case sees what the one before left.
    for (const auto &c : cases) {
        // "4" is GE5 (zero-based), so a group with members starts with GE5; an empty second
        // argument leaves the group without members.
        std::vector<std::string> args = {"2", std::string(*c.before ? "4" : "")};
        if (std::string(c.before) == "lacp")
            args.push_back("lacp");
        sim("lag", args);
        // Every change forces the trunk delete to fail, so a case that needs a delete answers
        // del_failed and keeps its old type, while one that needs none answers 0 with its new
        // type.
        EXPECT_EQ(manage({{"ports", "GE5,GE6"}, {"trunk", "2"}, {"isLACP", c.isLACP}}, "sal_trunk_group_del:1:1"),
                  c.reply)
            << c.name;
        // Matched as text: the port number, the empty description and the type must appear
        // together.
        EXPECT_NE(groups().find(R"("port_number": 2, "description": "", "type": )" + std::to_string(c.type)),
                  std::string::npos)
            << c.name;
    }
    // Without the failure the change goes through.
    sim("lag", {"2", "4"});
    EXPECT_EQ(manage({{"ports", "GE5"}, {"trunk", "2"}, {"isLACP", "1"}}), empty_envelope(0));
    // The members and the LACP flag are both stored once the delete succeeds.
    EXPECT_EQ(config("lag.2.members"), "4");
    EXPECT_EQ(config("lag.2.lacp"), "1");
}

TEST_F(LagPages, BindingsFollowTheMembers)
{
    // The seven bindings become entries 0 to 6 of isg-list, in the order added.
    sim("isg-bind", {"10.0.0.1", "1", "GE5", "0"});
    sim("isg-bind", {"10.0.0.2", "1", "GE5", "4"});
    sim("isg-bind", {"10.0.0.3", "2", "GE6", "1"});
    sim("isg-bind", {"10.0.0.4", "1", "GE7", "2"});
    sim("isg-bind", {"10.0.0.5", "1", "LAG3", "0"});
    sim("isg-bind", {"10.0.0.6", "1", "LAG3", "4"});
    sim("isg-bind", {"10.0.0.7", "1", "LAG4", "0"});
    EXPECT_EQ(manage({{"ports", "GE5-GE6"}, {"trunk", "2"}}), empty_envelope(0));
    EXPECT_EQ(sim_output("isg-list"), "1 10.0.0.2 1 4 4\n"
                                      "3 10.0.0.4 1 6 2\n"
                                      "4 10.0.0.5 1 30 0\n"
                                      "5 10.0.0.6 1 30 4\n"
                                      "6 10.0.0.7 1 31 0\n");
    // An empty selection, as the page sends it with every member cleared.
    EXPECT_EQ(manage({{"trunk", "2"}, {"ports", ""}}), empty_envelope(0));
    EXPECT_EQ(config("lag.2.members"), "<absent>");
    // Clearing the members removes entry 4, LAG3's own binding, but keeps entry 5, also added with
    // 4; LAG4's binding is untouched.
    EXPECT_EQ(sim_output("isg-list"), "1 10.0.0.2 1 4 4\n"
                                      "3 10.0.0.4 1 6 2\n"
                                      "5 10.0.0.6 1 30 4\n"
                                      "6 10.0.0.7 1 31 0\n");
    // A failing delete ends the change before the group is touched.
    EXPECT_EQ(manage({{"ports", "GE7"}, {"trunk", "1"}}, "sal_isg_bind_entry_del:1:14"),
              with_message("error|_impv_del|Configuration store unavailable", 14));
    // Group 1 was never given its member, and the failure's code of 14 comes back in the reply.
    EXPECT_EQ(config("lag.1.members"), "<absent>");
}

// Refused requests change nothing: no description, no binding, no group.
TEST_F(LagPages, RefusalsChangeNothing)
{
    // Group 1 (trunk 0) holds GE1 and GE2, which "a member of another group" relies on.
    sim("lag", {"0", "0,1"});
    sim("isg-bind", {"10.0.0.1", "1", "GE3", "0"});
    sim("isg-bind", {"10.0.0.2", "1", "GE1", "0"});
    // A trunk out of range, or a group among the members, answers -2 with no message.
    const std::string bad_value = empty_envelope(-2);
    const std::string invalid_string = with_message("error|Invalid String|Unknown error", -1);
    const struct {
        const char *name;
        form_fields form;
        std::string reply;
        // Every case also sends a valid name by default, so a refusal must keep even a valid
        // description from being stored.
        std::string edit_name = "changed";
    } cases[] = {
        {"group 8", {{"trunk", "8"}, {"ports", "GE3"}}, bad_value},
        {"group 100 without members", {{"trunk", "100"}}, bad_value},
        {"a list ending in a comma", {{"trunk", "1"}, {"ports", "GE3,"}},
         with_message("warning|STR2LPM_rx|Invalid port list", -1)},
        {"a group among the members", {{"trunk", "1"}, {"ports", "GE3,LAG2"}}, bad_value},
        {"a member of another group", {{"trunk", "1"}, {"ports", "GE2-GE3"}},
         with_message("warning|Set Static Member|Entry already exists", -1)},
        {"the same as LACP", {{"trunk", "1"}, {"ports", "GE2-GE3"}, {"isLACP", "1"}},
         with_message("warning|Set LACP Member|Entry already exists", -1)},
        {"a bad port", {{"trunk", "1"}, {"ports", "GE3,GE99"}},
         with_message("warning|STR2LPM_rx|Invalid port list", -1)},
        // The name follows the rule of the port descriptions.
        {"markup in the name", {{"trunk", "1"}, {"ports", "GE3"}}, invalid_string, "<img src=x onerror=alert(1)>"},
        {"a quote in the name", {{"trunk", "1"}, {"ports", "GE3"}}, invalid_string, "core\" uplink"},
        {"a line break in the name", {{"trunk", "1"}, {"ports", "GE3"}}, invalid_string, "core\nuplink"},
        {"a control character in the name", {{"trunk", "1"}, {"ports", "GE3"}}, invalid_string, "core\x1b[2J"},
        {"a byte past ASCII in the name", {{"trunk", "1"}, {"ports", "GE3"}}, invalid_string, "c\xc3\xb6re"},
        {"markup in a name without members", {{"trunk", "1"}}, invalid_string, "<b>x</b>"},
    };
    for (const auto &c : cases) {
        // The name goes last, after the fields of the case.
        form_fields form = c.form;
        form.push_back({"editName", c.edit_name});
        EXPECT_EQ(manage(form), c.reply) << c.name;
    }
    // No description appears anywhere in the dump, so no refused case stored its name.
    const std::string all = dump();
    EXPECT_EQ(all.find("description"), std::string::npos) << all;
    // The GE3 binding survives even the cases that named GE3 as a member.
    EXPECT_EQ(sim_output("isg-list"), "0 10.0.0.1 1 2 0\n1 10.0.0.2 1 0 0\n");
    EXPECT_EQ(config("lag.0.members"), "0,1");
    EXPECT_EQ(config("lag.1.members"), "<absent>");
    // No refusal saved.
    EXPECT_EQ(saves(), "0\n");
}

TEST_F(LagPages, ManagementFailures)
{
    sim("lag", {"0", "0,1"});
    // A failing "get" still returns the list of physical ports, but no group rows.
    const std::string partial = "{" + PHYSICAL + "}";
    const struct {
        form_fields form;
        const char *fail;
        std::string reply;
    } cases[] = {
        {{{"operation", "get"}}, "sal_trunk_member_get:2:1", with_message("warning|member_get|General failure", -1, partial)},
        {{{"operation", "get"}}, "sal_trunk_activeMember_get:1:1",
         with_message("warning|activeMember_get|General failure", -1, partial)},
        {{{"operation", "get"}}, "sal_port_descp_get:1:14",
         with_message("warning|activeMember_get|Configuration store unavailable", -1, partial)},
        {{{"operation", "get"}}, "sal_port_linkStatus_get:1:1",
         with_message("warning|activeMember_get|General failure", -1, partial)},
        {{{"operation", "get"}}, "sal_port_10gMedia_get:3:1",
         with_message("warning|port_10g_media_get|General failure", -1, partial)},
        {{{"operation", "set"}, {"trunk", "1"}, {"ports", "GE5"}}, "sal_port_descp_set:1:17",
         with_message("warning|Set Port Description|Text too long", -1)},
        {{{"operation", "set"}, {"trunk", "1"}, {"ports", "GE5"}}, "cfg_trunk_member_get:1:1",
         with_message("warning|Get Trunk Member|General failure", -1)},
        {{{"operation", "set"}, {"trunk", "1"}, {"ports", "GE5"}}, "sal_trunk_staticMember_set:1:1",
         with_message("warning|Set Static Member|General failure", -1)},
        {{{"operation", "set"}, {"trunk", "1"}, {"ports", "GE5"}, {"isLACP", "1"}}, "sal_lacp_activeMode_set:1:1",
         with_message("warning|Set LACP Mode|General failure", -1)},
        {{{"operation", "set"}, {"trunk", "1"}, {"ports", "GE5"}}, "sal_isg_bind_entry_get:3:14",
         with_message("error|_impv_del|Configuration store unavailable", 14)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(send("switch_lan_lag_management", "", c.form, {.fail = c.fail}).body, c.reply) << c.fail;
    // None of the failing changes saved.
    EXPECT_EQ(saves(), "0\n");
    // A name longer than a description holds is refused by the library.
    EXPECT_EQ(manage({{"trunk", "1"}, {"ports", "GE5"}, {"editName", std::string(33, 'n')}}),
              with_message("warning|Set Port Description|Text too long", -1));
    // 32 characters fit the description and are stored.
    EXPECT_EQ(manage({{"trunk", "1"}, {"ports", "GE5"}, {"editName", std::string(32, 'n')}}), empty_envelope(0));
}

TEST_F(LagPages, GroupPortParameters)
{
    // LAG1 is static with GE1 and GE2; LAG2 is an LACP group holding port 24, that is GE25.
    sim("lag", {"0", "0,1"});
    sim("lag", {"1", "24", "lacp"});
    // LAG1 has members and so shows type 1, link 1 and speed 2; LAG2 shows type 2 with the
    // defaults; LAG3 to LAG8 show no type.
    std::string rows = lag_port_text(1, {"1", 1, 1, 2, 1, 1}) + ", " + lag_port_text(2, {"2"});
    for (int n = 3; n <= 8; ++n)
        rows += ", " + lag_port_text(n, {});
    EXPECT_EQ(send("switch_lan_lag_port_setting", "get").body,
              envelope("[{" + GROUPS + R"(, "status": [)" + rows + "]}]", 0));

    const struct {
        form_fields form;
        const char *speed, *duplex, *media; // of LAG3 afterwards
    } cases[] = {
        {{{"speed", "3"}}, "1 2", "0 0", "<absent>"},
        {{{"speed", "0"}}, "1 4", "1 0", "<absent>"},
        {{{"speed", "4"}}, "1 3", "1 0", "<absent>"},
        {{{"speed", "7"}}, "0 2", "0 0", "<absent>"},
        {{{"speed", "5"}}, "0 0", "1 0", "<absent>"},
        {{}, "0 0", "1 0", "<absent>"},
        {{{"speed", "8"}, {"media_type", "5"}}, "<absent>", "<absent>", "5"},
        {{{"speed", "8"}, {"media_type", "3"}}, "<absent>", "<absent>", "0"},
    };
    // Each case starts from the same full form for LAG3, stored as port 30, and ends with a
    // factory reset, so no case sees what the one before stored.
    for (const auto &c : cases) {
        form_fields form = {{"operation", "set"}, {"ports", "LAG3"}, {"state", "1"}, {"flowControl", "1"}};
        form.insert(form.end(), c.form.begin(), c.form.end());
        EXPECT_EQ(send("switch_lan_lag_port_setting", "", form).body, empty_envelope(0)) << c.speed;
        // A field left out of the configuration reads "<absent>", as with speed 8, which stores a
        // media type in place of speed and duplex.
        EXPECT_EQ(config("port.30.speed"), c.speed);
        EXPECT_EQ(config("port.30.duplex"), c.duplex);
        EXPECT_EQ(config("port.30.media10g"), c.media);
        EXPECT_EQ(config("port.30.flowCtrl"), "1");
        unit.switchsim("factory");
    }
    // Speed 3 read back: the duplex is no longer automatic.
    EXPECT_EQ(send("switch_lan_lag_port_setting", "set", {{"ports", "LAG4"}, {"speed", "3"}, {"state", "1"}}).body,
              empty_envelope(0));
    // The initializer runs type, link, autoSpeed, speed, autoDuplex, duplex, so LAG4 is expected
    // with autoSpeed 1 and speed 2 but autoDuplex 0 and duplex 0.
    EXPECT_NE(send("switch_lan_lag_port_setting", "get").body.find(lag_port_text(4, {"", 0, 1, 2, 0, 0})),
              std::string::npos);
}

TEST_F(LagPages, GroupPortFailures)
{
    // A failing port is reported and the others still change; saved anyway.
    EXPECT_EQ(send("switch_lan_lag_port_setting", "set", {{"ports", "LAG1-LAG2"}, {"speed", "6"}, {"state", "0"}},
                   {.fail = "sal_port_duplex_set:1:1"})
                  .body,
              with_message("warning|port_duplex_set|General failure", -1));
    // LAG1 is port 28: its speed was stored but, after its duplex call failed, no flow control.
    EXPECT_EQ(config("port.28.speed"), "0 1");
    EXPECT_EQ(config("port.28.flowCtrl"), "<absent>");
    // LAG2, port 29, still got its flow control and its disabled state.
    EXPECT_EQ(config("port.29.flowCtrl"), "0");
    EXPECT_EQ(config("port.29.enable"), "0");
    // Saved once, despite the failure.
    EXPECT_EQ(saves(), "1\n");

    const std::string partial = "{" + GROUPS + "}";
    const struct {
        const char *fail;
        std::string reply;
    } cases[] = {
        {"sal_port_descp_get:2:14", envelope("[" + partial + "]", 14)},
        {"sal_port_flowCtrl_get:3:1", with_message("warning|port_flowCtrl_get|General failure", -1, partial)},
        {"sal_port_duplex_get:1:1", with_message("warning|port_duplex_get|General failure", -1, partial)},
        {"sal_port_enable_get:1:1", with_message("warning|port_enable_get|General failure", -1, partial)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(send("switch_lan_lag_port_setting", "get", {}, {.fail = c.fail}).body, c.reply) << c.fail;
    // Group 1 is given a member first, so that "get" reads group members.
    sim("lag", {"0", "0"});
    EXPECT_EQ(send("switch_lan_lag_port_setting", "get", {}, {.fail = "sal_trunk_member_get:1:1"}).body,
              with_message("warning|trunk_member_get|General failure", -1, partial));
}

TEST_F(LagPages, LacpSettings)
{
    // The expected reply of a "get", enable first, then priority.
    auto lacp = [](const char *enable, const char *priority) {
        return envelope(std::string(R"([{"enable": )") + enable + R"(, "priority": )" + priority + "}]", 0);
    };
    const struct {
        form_fields form;
        const char *fail;
        std::string reply;
        const char *enable, *priority; // afterwards
    } cases[] = {
        {{{"enable", "0"}, {"priority", "100"}}, "", empty_envelope(0), "0", "100"},
        // Refused before any change, with the library's refusal.
        {{{"enable", "1"}, {"priority", "70000"}}, "", with_message("error|lacp_systemPriority_set|" + INPUT_ERROR, 3),
         "0", "100"},
        {{{"enable", "2"}}, "", with_message("error|lacp_enable_set|" + INPUT_ERROR, 3), "0", "100"},
        {{}, "", empty_envelope(0), "1", "32768"},
        {{{"enable", "0"}, {"priority", "7"}}, "sal_lacp_systemPriority_set:1:1",
         with_message("error|lacp_systemPriority_set|General failure", 1), "0", "32768"},
        {{{"priority", "7"}}, "sal_lacp_enable_set:1:14",
         with_message("error|lacp_enable_set|Configuration store unavailable", 14), "0", "32768"},
    };
    for (const auto &c : cases) {
        form_fields form = {{"operation", "set"}};
        form.insert(form.end(), c.form.begin(), c.form.end());
        EXPECT_EQ(send("switch_lan_lacp_setting", "", form, {.fail = c.fail}).body, c.reply) << c.fail;
        EXPECT_EQ(send("switch_lan_lacp_setting", "get").body, lacp(c.enable, c.priority)) << c.fail;
    }
    // Two saves: the two sets that answered 0.
    EXPECT_EQ(saves(), "2\n");
    EXPECT_EQ(send("switch_lan_lacp_setting", "get", {}, {.fail = "sal_lacp_systemPriority_get:1:1"}).body,
              with_message("warning|systemPriority_get|General failure", -1));
}

TEST_F(LagPages, LacpPortSettings)
{
    auto port_list = [&] { return send("switch_lan_lacp_port_setting", "get").body; };
    auto row = [](int n, const char *priority, const char *timeout) {
        return R"({"port": "GE)" + std::to_string(n) + R"(", "priority": )" + priority + R"(, "timeout": )" + timeout +
               "}";
    };
    std::string rows;
    // All 28 physical ports with priority 32768 and timeout 0, and no groups.
    for (int n = 1; n <= 28; ++n)
        rows += (n > 1 ? ", " : "") + row(n, "32768", "0");
    EXPECT_EQ(port_list(), envelope("[{" + PHYSICAL + R"(, "status": [)" + rows + "]}]", 0));

    // 16 bits of the priority; a group in the set is passed over.
    EXPECT_EQ(send("switch_lan_lacp_port_setting", "set",
                   {{"ports", "GE2-GE3,LAG1"}, {"priority", "65537"}, {"timeout", "1"}})
                  .body,
              empty_envelope(0));
    // GE2 and GE3 changed while their neighbours GE1 and GE4 kept their defaults.
    EXPECT_NE(port_list().find(row(1, "32768", "0") + ", " + row(2, "1", "1") + ", " + row(3, "1", "1") + ", " +
                               row(4, "32768", "0")),
              std::string::npos);
    // A timeout out of range changes no port and answers the library's
    // refusal; with no physical port in the set nothing is refused.
    EXPECT_EQ(send("switch_lan_lacp_port_setting", "set", {{"ports", "GE5"}, {"priority", "9"}, {"timeout", "2"}}).body,
              with_message("error|lacp_portPriority_set|" + INPUT_ERROR, 3));
    // The refusal saved nothing.
    EXPECT_EQ(saves(), "1\n");
    // Only a group in the set: answers 0 and saves, though the timeout of 2 is the same as above.
    EXPECT_EQ(send("switch_lan_lacp_port_setting", "set", {{"ports", "LAG1"}, {"priority", "9"}, {"timeout", "2"}}).body,
              empty_envelope(0));
    EXPECT_EQ(saves(), "2\n");
    // The first failure ends the change; the ports before it stay changed.
    EXPECT_EQ(send("switch_lan_lacp_port_setting", "set", {{"ports", "GE5-GE6"}, {"priority", "9"}},
                   {.fail = "sal_lacp_portTimeout_set:2:1"})
                  .body,
              with_message("error|lacp_portPriority_set|General failure", 1));
    // GE5 and GE6 both have priority 9, and GE5 also got the default timeout of 0, since none was
    // sent.
    EXPECT_NE(port_list().find(row(5, "9", "0") + ", " + row(6, "9", "0") + ", " + row(7, "32768", "0")),
              std::string::npos);
    // GE6, port 5, never got its timeout.
    EXPECT_EQ(config("lacp.port.5.timeout"), "<absent>");
    // The failing change saved nothing.
    EXPECT_EQ(saves(), "2\n");
    // A failing port read answers an error with code 1 and keeps the list of physical ports.
    EXPECT_EQ(send("switch_lan_lacp_port_setting", "get", {}, {.fail = "sal_lacp_portTimeout_get:3:1"}).body,
              with_message("error|lacp_portTimeout_get|General failure", 1, "{" + PHYSICAL + "}"));
}

TEST_F(LagPages, LevelsAndUnknownOperations)
{
    const std::string guest = user_session();
    ASSERT_FALSE(guest.empty());
    for (const char *action : {"switch_lan_lag_setting", "switch_lan_lag_port_setting", "switch_lan_lag_management",
                               "switch_lan_lacp_setting", "switch_lan_lacp_port_setting"}) {
        // The fixture's cookie is set to the guest session before each page, so the plain send
        // calls use it.
        cookie = guest;
        EXPECT_EQ(send(action, "set", {{"trunk", "0"}, {"ports", "GE1"}}).body, with_message("Permission denied", -1))
            << action;
        // A guest may read each page and gets status 0.
        EXPECT_NE(send(action, "get").body.find(R"("status": 0,)"), std::string::npos) << action;
        // "Set" in a different case is not the "set" operation: it answers 0 and changes nothing.
        EXPECT_EQ(send(action, "Set").body, empty_envelope(0)) << action;
    }
    const std::string all = dump();
    // No "lag." key was written by any page.
    EXPECT_EQ(all.find("lag."), std::string::npos) << all;
    // Nothing was saved.
    EXPECT_EQ(saves(), "0\n");
}

} // namespace
