// The port mirroring page against a fresh unit: whole replies of "get" and
// "set", the groups read back through the page, across a restart and a
// factory default; refusals that change nothing, and one failing platform
// call in each operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/page_client.h"

namespace {

// A list of user port strings: GE1 to GE<count>, then LAG1 to LAG<lags>.
std::string names(int count, int lags)
{
    std::string out;
    for (int i = 1; i <= count; ++i)
        out += std::string(i > 1 ? ", " : "") + "\"GE" + std::to_string(i) + "\"";
    for (int i = 1; i <= lags; ++i)
        out += ", \"LAG" + std::to_string(i) + "\"";
    return "[" + out + "]";
}

// One group of "ststus": "ugid" and the keys given, written as they stand.
struct group_row {
    int ugid;
    std::string keys = ""; // ", \"dest_port\": ..." or ""
};
// The port lists of "get", which stand before the groups.
std::string port_lists()
{
    return R"({"dest_port": )" + names(28, 0) + R"(, "sniff_rx_ports": )" + names(28, 8) +
           R"(, "sniff_tx_ports": )" + names(28, 8);
}
// The reply of "get" with these group rows (the others bare).
std::string listing(const std::vector<group_row> &rows)
{
    std::string groups;
    for (int ugid = 1; ugid <= 4; ++ugid) {
        std::string keys;
        for (const group_row &r : rows)
            if (r.ugid == ugid)
                keys = r.keys;
        groups += std::string(ugid > 1 ? ", " : "") + R"({"ugid": )" + std::to_string(ugid) + keys + "}";
    }
    return envelope("[" + port_lists() + R"(, "ststus": [)" + groups + "]}]", 0);
}
std::string target_keys(const std::string &port, const std::string &ingress)
{
    return R"(, "dest_port": ")" + port + R"(", "allow_ingress": ")" + ingress + "\"";
}
std::string source_keys(const std::string &rx, const std::string &tx)
{
    return R"(, "sniff_rx_ports": ")" + rx + R"(", "sniff_tx_ports": ")" + tx + "\"";
}
std::string sources_reply(const std::string &rx, const std::string &tx)
{
    return envelope("[{" + source_keys(rx, tx).substr(2) + "}]", 0);
}

class MirrorPage : public page_test {
  protected:
    page_reply mirror(const std::string &operation, const form_fields &form = {}, const std::string &fail = "")
    {
        return send("switch_lan_mirror", operation, form, {.fail = fail});
    }
    std::string listing_now() { return mirror("get").body; }
    // Group 2 with target GE5, ingress on and sources, saved.
    void configure()
    {
        ASSERT_EQ(mirror("set", {{"ugid", "2"}, {"state", "1"}, {"destPort", "GE5"}, {"allowIngress", "1"},
                                 {"sniffPortRx", "GE1,GE2-GE3"}, {"sniffPortTx", "GE4"}})
                      .body,
                  sources_reply("GE1-GE3", "GE4"));
    }
};

TEST_F(MirrorPage, FreshUnitListsBareGroups)
{
    EXPECT_EQ(listing_now(), listing({}));
    // "operation" is compared on its first three letters.
    EXPECT_EQ(mirror("getting").body, listing({}));
}

// "set" by its state, one group a row: the reply, then the groups as "get"
// lists them.
TEST_F(MirrorPage, SetByState)
{
    struct row {
        const char *name;
        form_fields form;
        std::string reply;
        std::string keys;
    };
    const std::vector<row> rows = {
        {"state 1 sets target, ingress and sources",
         {{"state", "1"}, {"destPort", "GE5"}, {"allowIngress", "1"},
          {"sniffPortRx", "GE1,GE2-GE3"}, {"sniffPortTx", "GE4,LAG2"}},
         sources_reply("GE1-GE3", "GE4,LAG2"),
         target_keys("GE5", "Enabled") + source_keys("GE1-GE3", "GE4,LAG2")},
        {"state 1 without sources writes empty sets",
         {{"state", "1"}, {"destPort", "GE6"}},
         sources_reply("", ""),
         target_keys("GE6", "Disabled") + source_keys("", "")},
        {"another state sets only the target",
         {{"state", "2"}, {"destPort", "GE7"}, {"allowIngress", "1"}, {"sniffPortRx", "GE1"}},
         empty_envelope(0),
         target_keys("GE7", "Enabled")},
        {"setset is a set",
         {{"operation", "setset"}, {"state", "2"}, {"destPort", "GE8"}},
         empty_envelope(0),
         target_keys("GE8", "Disabled")},
    };
    std::vector<group_row> listed;
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        const int ugid = int(listed.size()) + 1;
        form_fields form = r.form;
        form.push_back({"ugid", std::to_string(ugid)});
        const std::string op = form[0].first != "operation" ? "set" : "";
        EXPECT_EQ(mirror(op, form).body, r.reply);
        listed.push_back({ugid, r.keys});
        EXPECT_EQ(listing_now(), listing(listed));
        EXPECT_EQ(save_count(), ugid);
    }
}

TEST_F(MirrorPage, StateZeroDeletesTheGroup)
{
    configure();
    EXPECT_EQ(listing_now(), listing({{2, target_keys("GE5", "Enabled") + source_keys("GE1-GE3", "GE4")}}));
    EXPECT_EQ(mirror("set", {{"ugid", "2"}, {"state", "0"}, {"destPort", "GE9"}, {"allowIngress", "0"}}).body,
              empty_envelope(0));
    EXPECT_EQ(listing_now(), listing({}));
    EXPECT_EQ(config("mirror.1.target"), "8");
    EXPECT_EQ(config("mirror.1.targetState"), "0");
    EXPECT_EQ(config("mirror.1.ingress"), "1");
    EXPECT_EQ(config("mirror.1.state"), "<absent>");
    EXPECT_EQ(config("mirror.1.rx"), "<absent>");
    EXPECT_EQ(save_count(), 2);
}

TEST_F(MirrorPage, MissingGroupIsGroupOne)
{
    EXPECT_EQ(mirror("set", {{"state", "2"}, {"destPort", "GE2"}}).body, empty_envelope(0));
    EXPECT_EQ(listing_now(), listing({{1, target_keys("GE2", "Disabled")}}));
}

TEST_F(MirrorPage, GroupsFollowRestartAndFactoryDefault)
{
    configure();
    const std::string configured =
        listing({{2, target_keys("GE5", "Enabled") + source_keys("GE1-GE3", "GE4")}});
    // A change not saved is lost by a restart; the saved one comes back.
    sim("set", {"mirror.1.target", "9"});
    sim("restart", {});
    EXPECT_EQ(listing_now(), configured);
    sim("factory", {});
    EXPECT_EQ(listing_now(), listing({}));
}

// Refused values: the reply, and nothing changed or saved.
TEST_F(MirrorPage, RefusalsChangeNothing)
{
    struct row {
        const char *name;
        form_fields form;
        std::string reply;
    };
    const std::vector<row> rows = {
        {"group 0", {{"ugid", "0"}, {"state", "0"}}, empty_envelope(-2)},
        {"group 5", {{"ugid", "5"}, {"state", "1"}, {"destPort", "GE1"}}, empty_envelope(-2)},
        {"group not a number", {{"ugid", "x"}, {"state", "2"}}, empty_envelope(-2)},
        {"target not a port", {{"ugid", "2"}, {"state", "0"}, {"destPort", "XY"}},
         with_message("warning|STR2LPM_rx|Invalid port list", -1)},
        {"target a group port", {{"ugid", "2"}, {"state", "2"}, {"destPort", "LAG1"}},
         with_message("warning|targetPort_set|Invalid port", -1)},
        {"ingress 2", {{"ugid", "2"}, {"state", "1"}, {"destPort", "GE1"}, {"allowIngress", "2"}},
         with_message("warning|igrState_set|Invalid input", -1)},
        {"bad received source", {{"ugid", "2"}, {"state", "1"}, {"destPort", "GE1"}, {"sniffPortRx", "GE1,XY"}},
         with_message("warning|STR2LPM_rx|Invalid port list", -1)},
        {"bad transmitted source after a good target",
         {{"ugid", "2"}, {"state", "1"}, {"destPort", "GE1"}, {"sniffPortRx", "GE3"}, {"sniffPortTx", "GE99"}},
         with_message("warning|STR2LPM_tx|Invalid port list", -1)},
    };
    configure();
    const std::string before = dump();
    const std::string listed = listing_now();
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(mirror("set", r.form).body, r.reply);
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(save_count(), 1);
    }
    EXPECT_EQ(listing_now(), listed);
}

TEST_F(MirrorPage, OperationsAndLevels)
{
    // Any other operation, or none, answers 0 with no data.
    EXPECT_EQ(mirror("delete").body, empty_envelope(0));
    EXPECT_EQ(mirror("").body, empty_envelope(0));
    cookie = user_session();
    EXPECT_EQ(listing_now(), listing({}));
    EXPECT_EQ(mirror("set", {{"ugid", "1"}, {"state", "2"}}).body, with_message("Permission denied", -1));
    EXPECT_EQ(config("mirror.0.targetState"), "<absent>");
}

// One failing platform call per step: its warning, -1, nothing saved. A
// failing "get" keeps the port lists it made before the groups.
TEST_F(MirrorPage, FailingCalls)
{
    configure();
    const int saved = save_count();
    struct row {
        const char *operation;
        form_fields form;
        const char *fail;
        const char *message;
    };
    const form_fields full = {{"ugid", "2"}, {"state", "1"}, {"destPort", "GE6"}, {"sniffPortRx", "GE1"}};
    const std::vector<row> rows = {
        {"get", {}, "sal_mirror_group_targetPort_get:1:1", "warning|targetPort_get|General failure"},
        {"get", {}, "sal_mirror_group_igrState_get:1:1", "warning|igrState_get|General failure"},
        {"get", {}, "sal_mirror_group_state_get:2:1", "warning|igrState_get|General failure"},
        {"get", {}, "sal_mirror_group_sourcePort_get:1:1", "warning|sourcePort_get|General failure"},
        {"set", {{"ugid", "2"}, {"state", "0"}}, "sal_mirror_group_del:1:1", "warning|group_del|General failure"},
        {"set", full, "sal_mirror_group_targetPort_set:1:1", "warning|targetPort_set|General failure"},
        {"set", full, "sal_mirror_group_igrState_set:1:1", "warning|igrState_set|General failure"},
        {"set", full, "sal_mirror_group_sourcePort_set:1:1", "warning|sourcePort_set|General failure"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.fail);
        const std::string result = r.form.empty() ? port_lists() + "}" : EMPTY_ROW;
        EXPECT_EQ(mirror(r.operation, r.form, r.fail).body, with_message(r.message, -1, result));
        EXPECT_EQ(save_count(), saved);
    }
}

} // namespace
