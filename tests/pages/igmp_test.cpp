// The IGMP snooping pages run as the web server runs them, against a fresh
// unit: whole replies, the configuration read back, the refusals that
// change nothing, and one failing platform call per operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/page_client.h"

namespace {

// Formats a number as decimal text so it can be spliced into the expected JSON, e.g. num(125)
// gives "125".
std::string num(long long n) { return std::to_string(n); }
// Joins the items with ", " between them and nothing around them, e.g. {"a", "b"} gives "a, b"; an
// empty vector gives no text.
std::string joined(const std::vector<std::string> &items)
{
    std::string out;
    // The separator goes in only once out already holds text, so the first item starts the result
    // bare.
    for (const std::string &item : items)
        out += (out.empty() ? "" : ", ") + item;
    return out;
}

// The "ports" array: the user port strings of the 36 logical ports.
std::string port_names()
{
    // Each name keeps its JSON quotes, so the joined text can go straight into an array.
    std::vector<std::string> names;
    // GE1 to GE28 come first and LAG1 to LAG8 after them, which is the 28 + 8 = 36 order every
    // expected "ports" array uses.
    for (int p = 1; p <= 28; ++p)
        names.push_back("\"GE" + num(p) + "\"");
    for (int g = 1; g <= 8; ++g)
        names.push_back("\"LAG" + num(g) + "\"");
    return "[" + joined(names) + "]";
}

// One VLAN of the settings list, factory values unless given.
struct vlan_row {
    // The first two fields have no default and come first in brace initialization; the rest follow
    // in the order status, learn, robustness, interval, response, count, query, leave. So {2, 10,
    // 1} gives VLAN 10 with status 1 and factory values for everything else.
    int no, vlan, status = 0, learn = 1, robustness = 2, interval = 125, response = 10, count = 2, query = 1,
                  leave = 0;
};
// Writes the keys in a fixed order because replies are compared as whole strings. Each timer or
// count is written twice, as the key and as its "_oper" twin, both with the same value.
std::string row_text(const vlan_row &r)
{
    // For example, pair("count", 2) gives "count": 2, "count_oper": 2.
    auto pair = [](const char *key, int v) {
        return std::string("\"") + key + "\": " + num(v) + ", \"" + key + "_oper\": " + num(v);
    };
    return R"({"no": )" + num(r.no) + R"(, "vlan": )" + num(r.vlan) + R"(, "status": )" + num(r.status) +
           R"(, "learn": )" + num(r.learn) + ", " + pair("robustness", r.robustness) + ", " +
           pair("interval", r.interval) + ", " + pair("responseInterval", r.response) + ", " +
           pair("count", r.count) + ", " + pair("queryInterval", r.query) + R"(, "leave": )" + num(r.leave) + "}";
}

// Each helper fixes the page's action name, sends through page_test, and returns the JSON body
// text so a test can compare the whole reply with one expected string.
class IgmpPages : public page_test {
  protected:
    // The fail text names the platform call that is made to fail, such as
    // "sal_igmp_enable_set:1:1", and is passed to send as its fail option. The default leaves it
    // empty.
    std::string op(const char *action, const char *operation, const form_fields &form = {},
                   const std::string &fail = "") const
    {
        return send(action, operation, form, {.fail = fail}).json_body();
    }
    // setting, querier, groups, table and routers differ only in the action they pass to op.
    std::string setting(const char *operation, const form_fields &form = {}, const std::string &fail = "") const
    {
        return op("switch_lan_igmp_setting", operation, form, fail);
    }
    std::string querier(const char *operation, const form_fields &form = {}, const std::string &fail = "") const
    {
        return op("switch_lan_igmp_querier_setting", operation, form, fail);
    }
    std::string groups(const char *operation, const form_fields &form = {}, const std::string &fail = "") const
    {
        return op("switch_lan_igmp_static_group", operation, form, fail);
    }
    // The group table is only ever read, so this helper always sends "get" with an empty form.
    std::string table(const std::string &fail = "") const
    {
        return op("switch_lan_igmp_group_table", "get", {}, fail);
    }
    std::string routers(const char *operation, const form_fields &form = {}, const std::string &fail = "") const
    {
        return op("switch_lan_igmp_router_table", operation, form, fail);
    }
    // The model's clock stands still at 1000 s: lives are exact.
    void clock(int seconds) const { sim("state-set", {"sim.clock", num(seconds)}); }
    // The four fixed arguments are VLAN, group, ports and life in seconds. Extra arguments go
    // after them as given; the group table tests use this to pass a source address, and a source
    // and a count.
    void learn(const std::string &vid, const std::string &group, const std::string &ports, int life,
               const std::vector<std::string> &more = {}) const
    {
        std::vector<std::string> args = {vid, group, ports, num(life)};
        // The extras are appended after the life, so their position is fixed by the four arguments
        // before them.
        args.insert(args.end(), more.begin(), more.end());
        sim("mcast-group", args);
    }
};

// Builds the expected "get" reply: one object with the three global values and every VLAN row,
// wrapped by envelope with status 0.
std::string settings_reply(int enable, int version, int suppress, const std::vector<vlan_row> &rows)
{
    std::vector<std::string> texts;
    for (const vlan_row &r : rows)
        texts.push_back(row_text(r));
    return envelope(R"([{"igmp_enable": )" + num(enable) + R"(, "igmp_version": )" + num(version) +
                        R"(, "report_suppress_enable": )" + num(suppress) + R"(, "status": [)" + joined(texts) +
                        "]}]",
                    0);
}

// One static group of the list.
std::string group_row(int index, int vid, const std::string &ip, const std::string &ports)
{
    // The ports text goes in exactly as given, so it must match the range form the page writes
    // back, such as "GE1,GE3-GE4".
    return R"({"index": )" + num(index) + R"(, "vid": )" + num(vid) + R"(, "ip": ")" + ip + R"(", "port": ")" +
           ports + "\"}";
}
// vids goes inside the brackets as raw text, so callers pass it already joined, e.g. "1, 10". The
// ports list is always the full set of 36 names.
std::string groups_reply(const std::string &vids, const std::vector<std::string> &rows)
{
    return envelope(R"([{"vids": [)" + vids + R"(], "ports": )" + port_names() + R"(, "status": [)" + joined(rows) +
                        "]}]",
                    0);
}

// One entry of the group table; "" leaves "sip" out.
std::string table_row(const std::string &ip, int vid, const std::string &ports, const std::string &sip,
                      const std::string &type, int life)
{
    // The "sip" key is written only when a source is given, which matches lookup mode 0 replies
    // where it is absent.
    return R"({"ip": ")" + ip + R"(", "vid": )" + num(vid) + R"(, "port": ")" + ports + "\"" +
           (sip.empty() ? "" : R"(, "sip": ")" + sip + "\"") + R"(, "type": ")" + type + R"(", "life": )" +
           num(life) + "}";
}
// Mode is the lookup mode the page reports beside the rows.
std::string table_reply(int mode, const std::vector<std::string> &rows)
{
    return envelope(R"([{"mode": )" + num(mode) + R"(, "status": [)" + joined(rows) + "]}]", 0);
}

// ---- Properties -------------------------------------------------------------

TEST_F(IgmpPages, PropertiesSetReadsBack)
{
    const char *page = "switch_lan_igmp_properties";
    // On a fresh unit all three values read 0.
    EXPECT_EQ(op(page, "get"), envelope(R"([{"mld_method": 0, "method": 0, "action": 0}])", 0));
    // The action is taken modulo 256.
    EXPECT_EQ(op(page, "set", {{"set_action", "258"}, {"set_mld_method", "1"}, {"set_method", "1"}}),
              empty_envelope(0));
    // The action was sent as 258 and reads back as 2, since 258 - 256 = 2; the other two values
    // read back as 1.
    EXPECT_EQ(op(page, "get"), envelope(R"([{"mld_method": 1, "method": 1, "action": 2}])", 0));
    // After one accepted set, the save record reads 1.
    EXPECT_EQ(saves(), "1\n");
    // Each value is optional; a refused one ends the operation unsaved.
    EXPECT_EQ(op(page, "set", {{"set_method", "0"}}), empty_envelope(0));
    // Only the IGMP lookup mode was sent, so it drops to 0 while the MLD one keeps its 1.
    EXPECT_EQ(config("igmp.lookupMode"), "0");
    EXPECT_EQ(config("mld.lookupMode"), "1");
    // Action 3 is refused with status 3, and the method sent with it is not applied, as the next
    // check shows.
    EXPECT_EQ(op(page, "set", {{"set_action", "3"}, {"set_method", "1"}}),
              with_message("error|unknMcastAction_set|Invalid input", 3));
    EXPECT_EQ(config("igmp.lookupMode"), "0");
    // The refused set added no save, so the count stays at 2.
    EXPECT_EQ(saves(), "2\n");
    // A session from user_session() may not set; the reply carries status -1 and nothing else.
    EXPECT_EQ(send(page, "set", {{"set_method", "1"}}, {.cookie = user_session()}).body,
              with_message("Permission denied", -1));
}

TEST_F(IgmpPages, PropertiesFailures)
{
    const char *page = "switch_lan_igmp_properties";
    // A failing platform read gives status 1 and a message that names the call without its "sal_"
    // prefix.
    EXPECT_EQ(op(page, "get", {}, "sal_igmp_unknMcastAction_get:1:1"),
              with_message("error|igmp_unknMcastAction_get|General failure", 1));
    // The MLD lookup-mode setter fails, so the reply is status 1 naming mld_lookupMode_set.
    EXPECT_EQ(op(page, "set", {{"set_action", "1"}, {"set_mld_method", "1"}}, "sal_mld_lookupMode_set:1:1"),
              with_message("error|mld_lookupMode_set|General failure", 1));
    // Neither failed operation saves anything.
    EXPECT_EQ(save_count(), 0);
}

// ---- Settings ---------------------------------------------------------------

TEST_F(IgmpPages, SettingsGetAndGlobalSet)
{
    // Adds VLANs 10 through 10, that is VLAN 10 alone, next to the default VLAN 1.
    sim("vlans", {"10", "10"});
    // The factory global values are snooping off, version 2 and report suppression on.
    EXPECT_EQ(setting("get"), settings_reply(0, 2, 1, {{1, 1}, {2, 10}}));
    // A VLAN's snooping may be set while snooping is off globally; the change is kept but not
    // shown.
    EXPECT_EQ(setting("vlanSet", {{"vlan", "10"}, {"status", "1"}}), empty_envelope(0));
    // A VLAN's snooping shows on only while snooping is on globally.
    EXPECT_EQ(setting("get"), settings_reply(0, 2, 1, {{1, 1}, {2, 10}}));
    EXPECT_EQ(setting("set", {{"igmp_enable", "1"}, {"report_suppress_enable", "0"}}), empty_envelope(0));
    // With snooping on globally, VLAN 10 now shows status 1 and suppression shows 0.
    EXPECT_EQ(setting("get"), settings_reply(1, 2, 0, {{1, 1}, {2, 10, 1}}));
    // Unchanged values make no call: a failing setter is not reached.
    EXPECT_EQ(setting("set", {{"igmp_enable", "1"}, {"report_suppress_enable", "0"}}, "sal_igmp_enable_set:1:1,"
                                                                                         "sal_igmp_suppre_enable_set:1:1"),
              empty_envelope(0));
    // A real change reaches the failing setter, which gives status 1.
    EXPECT_EQ(setting("set", {{"igmp_enable", "0"}}, "sal_igmp_enable_set:1:1"),
              with_message("error|enable_set|General failure", 1));
    // When the first read of a get fails, the reply carries no data.
    EXPECT_EQ(setting("get", {}, "sal_igmp_info_get:1:1"), with_message("error|info_get|General failure", 1));
    // The keys read before the failing call stay.
    EXPECT_EQ(setting("get", {}, "sal_mcast_vlan_get:2:1"),
              with_message("error|mcast_vlan_get|General failure", 1,
                           R"({"igmp_enable": 1, "igmp_version": 2, "report_suppress_enable": 0})"));
}

TEST_F(IgmpPages, VersionTwoChoosesThree)
{
    // "igmp_version" 2 chooses version 3; 1 and 3 choose version 2.
    const struct {
        const char *asked;
        const char *version;
    } cases[] = {{"2", "3"}, {"2", "3"}, {"1", "2"}, {"3", "2"}, {"258", "3"}};
    // Each case goes through a fresh set, and the message after << names the value being checked.
    for (const auto &c : cases) {
        EXPECT_EQ(setting("set", {{"igmp_version", c.asked}}), empty_envelope(0)) << c.asked;
        EXPECT_EQ(config("igmp.operVersion"), c.version) << c.asked;
    }
    // The last case left version 3 in force, and the get reports "igmp_version" 3.
    EXPECT_EQ(setting("get"), settings_reply(0, 3, 1, {{1, 1}}));
    // No call when the version is in force already.
    EXPECT_EQ(setting("set", {{"igmp_version", "2"}}, "sal_igmp_operVersion_set:1:1"), empty_envelope(0));
    // Asking for "1" while version 3 is in force is a real change, so it reaches the failing
    // setter.
    EXPECT_EQ(setting("set", {{"igmp_version", "1"}}, "sal_igmp_operVersion_set:1:1"),
              with_message("error|operVersion_set|General failure", 1));
    // Version 2 reads the lookup mode first; its failure ends the change.
    EXPECT_EQ(setting("set", {{"igmp_version", "2"}}, "sal_igmp_lookupMode_get:1:1"),
              with_message("error|lookupMode_get|General failure", 1));
    // The refused change leaves version 3 in force.
    EXPECT_EQ(config("igmp.operVersion"), "3");
}

TEST_F(IgmpPages, VlanSetBounds)
{
    // The cases probe both sides of each range: interval 30 to 18000, response interval 5 to 20,
    // query interval 1 to 25, count 1 to 7, and robustness from 1 with 8 refused.
    const struct {
        const char *field, *value;
        const char *message; // nullptr: accepted
    } cases[] = {
        {"interval", "29", "error|interval|out of range"},
        {"interval", "30", nullptr},
        {"interval", "18000", nullptr},
        {"interval", "18001", "error|interval|out of range"},
        {"responseInterval", "4", "error|responseInterval|out of range"},
        {"responseInterval", "5", nullptr},
        {"responseInterval", "20", nullptr},
        {"responseInterval", "21", "error|responseInterval|out of range"},
        {"queryInterval", "0", "error|queryInterval|out of range"},
        {"queryInterval", "25", nullptr},
        {"queryInterval", "26", "error|queryInterval|out of range"},
        {"count", "0", "error|count|out of range"},
        {"count", "7", nullptr},
        {"count", "8", "error|count|out of range"},
        {"robustness", "0", "error|robustness|out of range"},
        {"robustness", "1", nullptr},
        {"robustness", "8", "error|robustness|out of range"},
    };
    // Each case takes a snapshot of VLAN 1's stored entry before the request, so a refusal can be
    // shown to leave it unchanged.
    for (const auto &c : cases) {
        const std::string before = config("mcast.vlan.1");
        // Every request also sends leave 1, so the final row shows leave 1.
        const std::string reply = setting("vlanSet", {{"vlan", "1"}, {"leave", "1"}, {c.field, c.value}});
        if (c.message) {
            // Range refusals come back with status -1.
            EXPECT_EQ(reply, with_message(c.message, -1)) << c.field << " " << c.value;
            EXPECT_EQ(config("mcast.vlan.1"), before) << c.field << " " << c.value;
        } else {
            EXPECT_EQ(reply, empty_envelope(0)) << c.field << " " << c.value;
        }
    }
    // The last accepted value for each field stays: robustness 1, interval 18000, response 20,
    // count 7, query 25.
    EXPECT_EQ(setting("get"), settings_reply(0, 2, 1, {{1, 1, 0, 1, 1, 18000, 20, 7, 25, 1}}));
    // A vlanSet with only the VLAN still calls the setter, so the failure shows.
    EXPECT_EQ(setting("vlanSet", {{"vlan", "1"}}, "sal_mcast_vlan_set:1:1"),
              with_message("error|mcast_vlan_set|General failure", 1));
    // VLAN 7 does not exist, so reading its entry fails with status 11, "Entry not found".
    EXPECT_EQ(setting("vlanSet", {{"vlan", "7"}}), with_message("error|mcast_vlan_get|Entry not found", 11));
}

TEST_F(IgmpPages, VlanSetVlanIsAWholeVlanId)
{
    // 65546 once meant VLAN 10 (its low 16 bits).
    sim("vlans", {"10", "10"});
    // Each value must be a whole VLAN ID in the range that excludes 0 and 4095, with no trailing
    // characters. All five are refused with status -2.
    for (const char *vlan : {"65546", "0", "4095", "10x", ""}) {
        EXPECT_EQ(setting("vlanSet", {{"vlan", vlan}, {"status", "1"}}), with_message("error|vlan|out of range", -2))
            << vlan;
    }
    // A form with no "vlan" field gets the same refusal.
    EXPECT_EQ(setting("vlanSet", {{"status", "1"}}), with_message("error|vlan|out of range", -2));
    // "<absent>" shows that no entry for VLAN 10 was stored.
    EXPECT_EQ(config("mcast.vlan.10"), "<absent>");
    // No refusal saves anything.
    EXPECT_EQ(save_count(), 0);
}

// ---- Querier -----------------------------------------------------------------

TEST_F(IgmpPages, QuerierFollowsSnooping)
{
    sim("vlans", {"20", "20"});
    // Every VLAN is listed; "version" and "ip" appear only for a VLAN whose querier state is 1.
    EXPECT_EQ(querier("get"), envelope(R"([{"status": [{"vid": 1, "state": 0, "status": 0}, )"
                                       R"({"vid": 20, "state": 0, "status": 0}]}])",
                                       0));
    // A piece of 0 is skipped.
    EXPECT_EQ(querier("set", {{"state", "1"}, {"version", "2"}, {"vids", "0,20"}}), empty_envelope(0));
    // VLAN 20's querier is on, but with snooping off its status is 0 and its address is 0.0.0.0.
    EXPECT_EQ(querier("get"), envelope(R"([{"status": [{"vid": 1, "state": 0, "status": 0}, )"
                                       R"({"vid": 20, "state": 1, "status": 0, "version": 2, "ip": "0.0.0.0"}]}])",
                                       0));
    // Turning on snooping, first globally and then on VLAN 20, makes the querier's status 1 and
    // gives it an address.
    EXPECT_EQ(setting("set", {{"igmp_enable", "1"}}), empty_envelope(0));
    EXPECT_EQ(setting("vlanSet", {{"vlan", "20"}, {"status", "1"}}), empty_envelope(0));
    EXPECT_EQ(querier("get"),
              envelope(R"([{"status": [{"vid": 1, "state": 0, "status": 0}, )"
                       R"({"vid": 20, "state": 1, "status": 1, "version": 2, "ip": "192.168.1.254"}]}])",
                       0));
    // Without "vids": saved, nothing changed.
    EXPECT_EQ(querier("set", {{"state", "0"}}), empty_envelope(0));
    // The stored form is state|version, and "1|2" shows the set without "vids" left VLAN 20 alone.
    EXPECT_EQ(config("mcast.querier.20"), "1|2");
    EXPECT_EQ(querier("get", {}, "sal_igmp_querier_get:2:1"), with_message("error|querier_get|General failure", 1));
    // The VLANs are handled in list order, so VLAN 1 is written before VLAN 20's setter fails.
    EXPECT_EQ(querier("set", {{"state", "0"}, {"version", "2"}, {"vids", "1,20"}}, "sal_igmp_querier_set:2:1"),
              with_message("error|querier_set|General failure", 1));
    EXPECT_EQ(config("mcast.querier.1"), "0|2"); // done before the failure
    EXPECT_EQ(config("mcast.querier.20"), "1|2");
}

TEST_F(IgmpPages, VersionThreeQuerierNeedsVersionThree)
{
    // The test takes the count now and compares against it, so its check does not depend on
    // earlier saves.
    const int saved = save_count();
    // A version-3 querier is refused with status -1 until "igmp_version" 2 has put version 3 in
    // force.
    EXPECT_EQ(querier("set", {{"state", "1"}, {"version", "3"}, {"vids", "1"}}),
              with_message("error|igmp_operVersion|2", -1));
    // The refusal comes even without "vids", so it is checked before the VLAN list.
    EXPECT_EQ(querier("set", {{"state", "1"}, {"version", "3"}}), with_message("error|igmp_operVersion|2", -1));
    EXPECT_EQ(config("mcast.querier.1"), "<absent>");
    EXPECT_EQ(save_count(), saved);
    EXPECT_EQ(setting("set", {{"igmp_version", "2"}}), empty_envelope(0));
    EXPECT_EQ(querier("set", {{"state", "1"}, {"version", "3"}, {"vids", "1"}}), empty_envelope(0));
    // With version 3 in force, VLAN 1 stores state 1 and version 3.
    EXPECT_EQ(config("mcast.querier.1"), "1|3");
    // Back to version 2: turning a version-3 querier on again is refused
    // even when the form leaves the version out.
    EXPECT_EQ(setting("set", {{"igmp_version", "1"}}), empty_envelope(0));
    EXPECT_EQ(querier("set", {{"state", "1"}, {"vids", "1"}}), with_message("error|igmp_operVersion|2", -1));
}

TEST_F(IgmpPages, QuerierSetKeepsWhatTheFormLeavesOut)
{
    // A missing version once went to the library as 0 and was refused.
    EXPECT_EQ(querier("set", {{"state", "1"}, {"version", "2"}, {"vids", "1"}}), empty_envelope(0));
    // Leaving the version out keeps the stored 2 and changes only the state.
    EXPECT_EQ(querier("set", {{"state", "0"}, {"vids", "1"}}), empty_envelope(0));
    EXPECT_EQ(config("mcast.querier.1"), "0|2");
    // Leaving the state out keeps the stored 0.
    EXPECT_EQ(querier("set", {{"version", "2"}, {"vids", "1"}}), empty_envelope(0));
    EXPECT_EQ(config("mcast.querier.1"), "0|2");
}

TEST_F(IgmpPages, QuerierVidsAreWholeVlanIds)
{
    // 65537 once meant VLAN 1.
    for (const char *vids : {"65537", "1,4095", "1,x"}) {
        // One bad piece refuses the whole list with status -2, even when valid IDs such as 1 come
        // before it.
        EXPECT_EQ(querier("set", {{"state", "1"}, {"version", "2"}, {"vids", vids}}),
                  with_message("error|vids|out of range", -2))
            << vids;
    }
    // VLAN 1 was never written, so the list is checked before any querier is set.
    EXPECT_EQ(config("mcast.querier.1"), "<absent>");
    EXPECT_EQ(save_count(), 0);
}

// ---- Static groups ----------------------------------------------------------

TEST_F(IgmpPages, StaticGroupsAddListEditDelete)
{
    sim("vlans", {"10", "10"});
    // The VLAN list holds VLANs 1 and 10, and there are no groups yet.
    EXPECT_EQ(groups("get"), groups_reply("1, 10", {}));
    // The empty piece in "1,,10" is skipped, and one row per VLAN is added, indexed 0 and 1.
    EXPECT_EQ(groups("set", {{"ip", "239.1.1.1"}, {"ports", "GE1,GE3-GE4"}, {"vids", "1,,10"}}), empty_envelope(0));
    EXPECT_EQ(groups("get"), groups_reply("1, 10", {group_row(0, 1, "239.1.1.1", "GE1,GE3-GE4"),
                                                    group_row(1, 10, "239.1.1.1", "GE1,GE3-GE4")}));
    // The same group on the same VLAN is refused even with other ports.
    EXPECT_EQ(groups("set", {{"ip", "239.1.1.1"}, {"ports", "GE2"}, {"vids", "10"}}),
              with_message("error|vid|STATIC_ENTRY_EXIST", -1));
    EXPECT_EQ(groups("edit", {{"ip", "239.1.1.1"}, {"vid", "10"}, {"ports", "GE4-GE5"}}), empty_envelope(0));
    // The stored ports are zero-based numbers: GE4-GE5 is stored as "3,4", just as GE1 is stored
    // as "0".
    EXPECT_EQ(config("mcast.static.10.239.1.1.1"), "3,4");
    // Editing a group that was never added is refused with ENTRY_NOT_EXIST.
    EXPECT_EQ(groups("edit", {{"ip", "239.1.1.2"}, {"vid", "10"}, {"ports", "GE4"}}),
              with_message("error|databaseSize_get|ENTRY_NOT_EXIST", -1));
    // Deleting index 0 removes the VLAN 1 row, and the VLAN 10 row moves up to index 0.
    EXPECT_EQ(groups("del", {{"index", "0"}}), empty_envelope(0));
    EXPECT_EQ(groups("get"), groups_reply("1, 10", {group_row(0, 10, "239.1.1.1", "GE4-GE5")}));
    EXPECT_EQ(groups("del"), empty_envelope(0)); // no index: saved, nothing removed
    EXPECT_EQ(config("mcast.static.10.239.1.1.1"), "3,4");
    // The unit keeps them across a restart.
    sim("restart", {});
    EXPECT_EQ(groups("get"), groups_reply("1, 10", {group_row(0, 10, "239.1.1.1", "GE4-GE5")}));
}

TEST_F(IgmpPages, StaticGroupRefusals)
{
    // Each case pairs a form with the whole reply expected for it.
    const struct {
        form_fields form;
        std::string reply;
    } cases[] = {
        // Without a group nothing could be added: once answered 0.
        {{{"ports", "GE1"}, {"vids", "1"}}, with_message("error|ip_address|INVALID_MULTICAST_ADDRESS", -1)},
        {{{"ip", "10.1.1.1"}, {"ports", "GE1"}, {"vids", "1"}},
         with_message("error|ip_address|INVALID_MULTICAST_ADDRESS", -1)},
        {{{"ip", "239.1.1.1"}, {"vids", "1"}}, with_message("error|member_port|SYS_ERR_INPUT", -1)},
        {{{"ip", "239.1.1.1"}, {"ports", "GE99"}, {"vids", "1"}},
         with_message("warning|STR2LPM_rx|Invalid port list", -1)},
        // 65537 once meant VLAN 1.
        {{{"ip", "239.1.1.1"}, {"ports", "GE1"}, {"vids", "65537"}}, with_message("error|vids|out of range", -2)},
        {{{"ip", "239.1.1.1"}, {"ports", "GE1"}, {"vids", "0"}}, with_message("error|vids|out of range", -2)},
    };
    // A failing case prints its form URL-encoded, so the case can be found.
    for (const auto &c : cases)
        EXPECT_EQ(groups("set", c.form), c.reply) << url_encode_form(c.form);
    // No refused form left any static-group key in the stored configuration.
    EXPECT_EQ(dump().find("mcast.static"), std::string::npos);
    EXPECT_EQ(save_count(), 0);
    // Passing every check and then failing in the setter gives status 1.
    EXPECT_EQ(groups("set", {{"ip", "239.1.1.1"}, {"ports", "GE1"}, {"vids", "1"}}, "sal_mcast_static_group_set:1:1"),
              with_message("error|static_group_set|General failure", 1));
    EXPECT_EQ(groups("set", {{"ip", "239.1.1.1"}, {"ports", "GE1"}, {"vids", "1"}}, "sal_mcast_database_get:1:1"),
              empty_envelope(0)); // an empty database: no entry to read
    // The group added just before is now in the database, so the duplicate check reads an entry,
    // and the failed read gives status 1.
    EXPECT_EQ(groups("set", {{"ip", "239.1.1.2"}, {"ports", "GE1"}, {"vids", "1"}}, "sal_mcast_database_get:1:1"),
              with_message("error|database_get|General failure", 1));
    // The MVR range is read before ports or VLANs are checked, so a form with only an address
    // reaches that call.
    EXPECT_EQ(groups("set", {{"ip", "239.1.1.2"}}, "sal_igmp_mvr_groupRange_get:1:1"),
              with_message("error|Get MVR Group Range|General failure", 1));
}

TEST_F(IgmpPages, StaticGroupsKeepClearOfMvr)
{
    // VLANs 20 through 30 exist.
    sim("vlans", {"20", "30"});
    sim("mvr", {"1", "20", "239.5.0.0", "239.5.0.255"});
    // An address inside the MVR range is refused whatever the VLAN.
    EXPECT_EQ(groups("set", {{"ip", "239.5.0.7"}, {"ports", "GE1"}, {"vids", "30"}}),
              with_message("error|IP Address|Static Group Address cannot withing MVR Group Range", -1));
    // The MVR VLAN is refused alone; the others are added and saved.
    const int saved = save_count();
    // The reply reports the refused VLAN with status -1, but VLAN 30's group is still stored and
    // saved.
    EXPECT_EQ(groups("set", {{"ip", "239.6.0.1"}, {"ports", "GE2"}, {"vids", "20,30"}}),
              with_message("error|VLAN ID|MVR VLAN ID Cannot be a Static Group VLAN ID", -1));
    EXPECT_EQ(config("mcast.static.20.239.6.0.1"), "<absent>");
    EXPECT_EQ(config("mcast.static.30.239.6.0.1"), "1");
    // Exactly one save follows the partly refused request.
    EXPECT_EQ(save_count(), saved + 1);
    // MVR off: the MVR VLAN takes static groups.
    sim("mvr", {"0", "20", "239.5.0.0", "239.5.0.255"});
    // With MVR off (0 as the first argument), VLAN 20 takes the group.
    EXPECT_EQ(groups("set", {{"ip", "239.6.0.1"}, {"ports", "GE2"}, {"vids", "20"}}), empty_envelope(0));
}

TEST_F(IgmpPages, DeleteNamesAStaticGroupThatExists)
{
    // The database: 0 learned 239.0.0.9, 1 static 239.1.1.1, 2 the MVR
    // group 239.5.0.1 (VLAN 1).
    clock(1000);
    // This learned group has 100 s left.
    learn("1", "239.0.0.9", "GE3", 100);
    EXPECT_EQ(groups("set", {{"ip", "239.1.1.1"}, {"ports", "GE1"}, {"vids", "1"}}), empty_envelope(0));
    sim("mvr", {"1", "1", "239.5.0.0", "239.5.0.255"});
    sim("mvr-group", {"239.5.0.1", "GE9"});
    // The table lists entries in database order: the learned group, then the static group, and the
    // MVR group shown as "Static".
    EXPECT_EQ(table(), table_reply(0, {table_row("239.0.0.9", 1, "GE3", "", "Dynamic", 100),
                                       table_row("239.1.1.1", 1, "GE1", "", "Static", 0),
                                       table_row("239.5.0.1", 1, "GE9", "", "Static", 0)}));
    // Once any number went to the library, and learned or MVR groups went.
    for (const char *index : {"0", "2", "3", "4294967296", "-1", "x", ""}) {
        EXPECT_EQ(groups("del", {{"index", index}}), with_message("error|database_get|SYS_ERR_INPUT", -1)) << index;
    }
    // None of the refused deletes changed the table.
    EXPECT_EQ(table(), table_reply(0, {table_row("239.0.0.9", 1, "GE3", "", "Dynamic", 100),
                                       table_row("239.1.1.1", 1, "GE1", "", "Static", 0),
                                       table_row("239.5.0.1", 1, "GE9", "", "Static", 0)}));
    // The failing clear gives status 1 and keeps the group, so the plain delete after it still
    // finds index 1.
    EXPECT_EQ(groups("del", {{"index", "1"}}, "sal_mcast_static_group_clear:1:1"),
              with_message("error|static_group_del|General failure", 1));
    EXPECT_EQ(groups("del", {{"index", "1"}}), empty_envelope(0));
    // The delete also removes the stored entry.
    EXPECT_EQ(config("mcast.static.1.239.1.1.1"), "<absent>");
}

TEST_F(IgmpPages, EditVidIsAWholeVlanId)
{
    // GE1 is stored as "0".
    EXPECT_EQ(groups("set", {{"ip", "239.1.1.1"}, {"ports", "GE1"}, {"vids", "1"}}), empty_envelope(0));
    // 65537 once meant VLAN 1.
    for (const char *vid : {"65537", "0", "1x", ""}) {
        // A VLAN that is not a whole ID from 1, or a missing one, gives the same refusal as a
        // missing address.
        EXPECT_EQ(groups("edit", {{"ip", "239.1.1.1"}, {"vid", vid}, {"ports", "GE2"}}),
                  with_message("error|dip,vid|ERROR_INPUT", -1))
            << vid;
    }
    EXPECT_EQ(groups("edit", {{"ip", "239.1.1.1"}, {"ports", "GE2"}}), with_message("error|dip,vid|ERROR_INPUT", -1));
    EXPECT_EQ(groups("edit", {{"vid", "1"}, {"ports", "GE2"}}), with_message("error|dip,vid|ERROR_INPUT", -1));
    // No refused edit touched the stored ports.
    EXPECT_EQ(config("mcast.static.1.239.1.1.1"), "0");
    EXPECT_EQ(groups("edit", {{"ip", "239.1.1.1"}, {"vid", "1"}, {"ports", "GE2"}}, "sal_mcast_static_group_set:1:1"),
              with_message("error|static_group_set|General failure", 1));
    // An unreadable entry is a warning; the walk goes on to the group.
    EXPECT_EQ(groups("set", {{"ip", "239.1.1.0"}, {"ports", "GE1"}, {"vids", "1"}}), empty_envelope(0));
    EXPECT_EQ(groups("edit", {{"ip", "239.1.1.1"}, {"vid", "1"}, {"ports", "GE2"}}, "sal_mcast_database_get:1:1"),
              with_message("warning|database_get|General failure", -1));
    // GE2 is stored as "1", so the edit took effect despite the warning.
    EXPECT_EQ(config("mcast.static.1.239.1.1.1"), "1");
}

TEST_F(IgmpPages, StaticListShowsEachGroupOnceAndItsStaticPorts)
{
    // A fixed clock keeps the lives of the learned entries exact.
    clock(1000);
    EXPECT_EQ(groups("set", {{"ip", "239.1.1.1"}, {"ports", "GE1"}, {"vids", "1"}}), empty_envelope(0));
    learn("1", "239.1.1.1", "GE2", 50);                      // joins the static entry
    learn("1", "239.1.1.1", "GE3", 50, {"10.0.0.5"});         // the same group from a source
    learn("1", "239.2.2.2", "GE4", 50);                      // learned only: not listed
    // Only the static group is listed, once, and only with its static port GE1.
    EXPECT_EQ(groups("get"), groups_reply("1", {group_row(0, 1, "239.1.1.1", "GE1")}));
    // By group and source the shown ports are those not learned.
    EXPECT_EQ(op("switch_lan_igmp_properties", "set", {{"set_method", "1"}}), empty_envelope(0));
    // Lookup mode 1 lists the same single row.
    EXPECT_EQ(groups("get"), groups_reply("1", {group_row(0, 1, "239.1.1.1", "GE1")}));
    // A failed database read during "get" gives status 1, and the reply keeps the "vids" and
    // "ports" already built.
    EXPECT_EQ(groups("get", {}, "sal_mcast_database_get:2:1"),
              with_message("error|databaseSize_get|General failure", 1,
                           R"({"vids": [1], "ports": )" + port_names() + "}"));
}

// ---- Group table ------------------------------------------------------------

TEST_F(IgmpPages, GroupTableFilterAndSource)
{
    // All lives below are counted from 1000 s.
    clock(1000);
    learn("1", "239.3.3.3", "GE1-GE2", 260, {"10.0.0.7"});
    learn("1", "10.0.0.1", "GE3", 100);        // no multicast group: not listed
    learn("1", "ff02::1:3", "GE4", 100);       // IPv6: not listed
    // This entry's 30 s life ends before the clock moves to 1040.
    learn("1", "224.0.0.251", "GE6", 30);
    EXPECT_EQ(groups("set", {{"ip", "239.1.1.1"}, {"ports", "GE5"}, {"vids", "1"}}), empty_envelope(0));
    // The rows are in ascending group order, not the order they were learned, and mode 0 shows no
    // "sip".
    EXPECT_EQ(table(), table_reply(0, {table_row("224.0.0.251", 1, "GE6", "", "Dynamic", 30),
                                       table_row("239.1.1.1", 1, "GE5", "", "Static", 0),
                                       table_row("239.3.3.3", 1, "GE1-GE2", "", "Dynamic", 260)}));
    // "sip" in lookup mode 1 only; lives run down with the clock.
    EXPECT_EQ(op("switch_lan_igmp_properties", "set", {{"set_method", "1"}}), empty_envelope(0));
    clock(1040);
    EXPECT_EQ(table(), table_reply(1, {table_row("239.1.1.1", 1, "GE5", "0.0.0.0", "Static", 0),
                                       table_row("239.3.3.3", 1, "GE1-GE2", "10.0.0.7", "Dynamic", 220)}));
    // A member whose link goes down leaves the group; a group left with
    // none goes.
    sim("link", {"GE2", "down"});
    sim("link", {"GE5", "down"}); // static: stays
    // GE2 has left the learned group's ports, while the static GE5 is still listed.
    EXPECT_EQ(table(), table_reply(1, {table_row("239.1.1.1", 1, "GE5", "0.0.0.0", "Static", 0),
                                       table_row("239.3.3.3", 1, "GE1", "10.0.0.7", "Dynamic", 220)}));
    sim("link", {"GE1", "down"});
    // With GE1 down too, the learned group has no members left and its row goes.
    EXPECT_EQ(table(), table_reply(1, {table_row("239.1.1.1", 1, "GE5", "0.0.0.0", "Static", 0)}));
    // A user may read it; it knows no other operation.
    EXPECT_EQ(send("switch_lan_igmp_group_table", "get", {}, {.cookie = user_session()}).status(), 0);
    // "set" is answered with an empty success reply.
    EXPECT_EQ(op("switch_lan_igmp_group_table", "set"), empty_envelope(0));
    // With no session cookie the read is refused with status -1.
    EXPECT_EQ(send("switch_lan_igmp_group_table", "get", {}, {.cookie = ""}).body,
              with_message("Permission denied", -1));
    // A failed read still reports "mode" 1 with the error.
    EXPECT_EQ(table("sal_mcast_database_get:2:1"),
              with_message("error|database_get|General failure", 1, R"({"mode": 1})"));
    EXPECT_EQ(table("sal_mcast_databaseSize_get:1:1"),
              with_message("error|databaseSize_get|General failure", 1, R"({"mode": 1})"));
    // When the lookup-mode read fails, the reply carries no data.
    EXPECT_EQ(table("sal_igmp_lookupMode_get:1:1"), with_message("error|lookupMode_get|General failure", 1));
}

TEST_F(IgmpPages, GroupTableListsAThousandEntriesInOrder)
{
    // 1,024 learned groups: every entry listed, in index order.
    clock(1000);
    learn("1", "239.0.0.0", "GE1", 100, {"0.0.0.0", "1024"});
    const json_ref reply = send("switch_lan_igmp_group_table", "get").json();
    // The rows sit at response.data[0].status in the parsed reply.
    const json_t *rows = json_object_get(json_array_get(json_object_get(json_object_get(reply.get(), "response"), "data"), 0),
                                         "status");
    // ASSERT stops the test before rows are indexed if the count differs.
    ASSERT_EQ(json_array_size(rows), 1024u);
    EXPECT_STREQ(json_string_value(json_object_get(json_array_get(rows, 0), "ip")), "239.0.0.0");
    EXPECT_STREQ(json_string_value(json_object_get(json_array_get(rows, 1023), "ip")), "239.0.3.255");
}

// ---- Router table -----------------------------------------------------------

std::string router_row(int vid, const std::string &ports, const std::string &st, const std::string &fb, int expiry)
{
    // "port" holds every router port, and "port_static" and "port_forbid" hold the configured
    // subsets. "expiry" is in seconds.
    return R"({"vid": )" + num(vid) + R"(, "port": ")" + ports + R"(", "port_static": ")" + st +
           R"(", "port_forbid": ")" + fb + R"(", "expiry": )" + num(expiry) + "}";
}
// One entry of the "vlan" list: a VLAN name and its ID.
std::string free_vlan(int vid, const std::string &name)
{
    return R"({"name": ")" + name + R"(", "vid": )" + num(vid) + "}";
}
// The router table; a message makes the status -1.
std::string routers_reply(const std::vector<std::string> &rows, const std::vector<std::string> &vlans,
                          const std::string &message = "")
{
    // When a message is given, a second array element holding it follows the object, and the
    // status becomes -1. With no message the reply is the object alone with status 0.
    return envelope(R"([{"status": [)" + joined(rows) + R"(], "vlan": [)" + joined(vlans) + R"(], "ports": )" +
                        port_names() + "}" + (message.empty() ? "" : R"(, [")" + message + R"("])") + "]",
                    message.empty() ? 0 : -1);
}

TEST_F(IgmpPages, RouterTableWithLearnedPorts)
{
    sim("vlans", {"10", "11"});
    clock(1000);
    // The arguments are VLAN, port and life in seconds.
    sim("mcast-router", {"10", "GE7", "90"});
    sim("mcast-router", {"10", "GE8", "250"});
    // GE7 and GE8 merge into "GE7-GE8", and the expiry is the longer life, 250. All three VLANs
    // are listed in "vlan" while none has static or forbidden ports.
    EXPECT_EQ(routers("get"), routers_reply({router_row(10, "GE7-GE8", "", "", 250)},
                                            {free_vlan(1, "default"), free_vlan(10, "VLAN0010"),
                                             free_vlan(11, "VLAN0011")}));
    // A static set over VLANs 10 and 11 makes both leave the "vlan" list.
    EXPECT_EQ(routers("set", {{"portList", "GE1-GE2"}, {"vlanList", "10-11"}, {"type", "static"}}), empty_envelope(0));
    EXPECT_EQ(routers("set", {{"portList", "GE8"}, {"vlanList", "11"}, {"type", "forbid"}}), empty_envelope(0));
    sim("mcast-router", {"10", "GE12", "250"}); // its link is down: not shown
    clock(1100); // GE7 expired
    // At 1100, GE7's 90 s life ended at 1090, and GE8 has 250 - 100 = 150 s left. VLAN 10 joins
    // its static ports with the learned GE8; VLAN 11 has only static ports, so its expiry is 0.
    EXPECT_EQ(routers("get"), routers_reply({router_row(10, "GE1-GE2,GE8", "GE1-GE2", "", 150),
                                             router_row(11, "GE1-GE2", "GE1-GE2", "GE8", 0)},
                                            {free_vlan(1, "default")}));
    // The two sets each saved once.
    EXPECT_EQ(saves(), "2\n");
    // A VLAN that cannot be read is a warning; the others are listed.
    EXPECT_EQ(routers("get", {}, "sal_mcast_router_get:2:1"),
              routers_reply({router_row(11, "GE1-GE2", "GE1-GE2", "GE8", 0)}, {free_vlan(1, "default")},
                            "warning|mcast_router_get|General failure"));
}

TEST_F(IgmpPages, RouterEditForbiddenWins)
{
    sim("vlans", {"10", "10"});
    // A port in both sets is forbidden only.
    EXPECT_EQ(routers("edit", {{"vlanList", "10"}, {"staticPort", "GE1-GE3"}, {"forbidPort", "GE3-GE4"}}),
              empty_envelope(0));
    // GE3 was in both sets and shows as forbidden only, so the static ports are GE1-GE2.
    EXPECT_EQ(routers("get"), routers_reply({router_row(10, "GE1-GE2", "GE1-GE2", "GE3-GE4", 0)},
                                            {free_vlan(1, "default")}));
    // Without both sets the VLAN's router ports are cleared.
    EXPECT_EQ(routers("edit", {{"vlanList", "10"}}), empty_envelope(0));
    // The edit without either set left no stored entry for VLAN 10.
    EXPECT_EQ(config("mcast.router.10"), "<absent>");
    // The VLANs are handled in list order: VLAN 1's forbidden set fails and gives a warning with
    // status -1, and VLAN 10 is still handled.
    EXPECT_EQ(routers("edit", {{"vlanList", "1,10"}, {"staticPort", "GE1"}}, "sal_mcast_router_forbid_port_set:1:1"),
              with_message("warning|Set Multicast Forbidden Router Port|General failure", -1));
    EXPECT_EQ(config("mcast.router.1"), "<absent>"); // its static set was skipped
    // The stored form is static|forbid with zero-based ports, so GE1 static and no forbidden ports
    // give "0|".
    EXPECT_EQ(config("mcast.router.10"), "0|");
}

TEST_F(IgmpPages, RouterSetRefusals)
{
    // Each case pairs a form with the whole reply expected for it.
    const struct {
        form_fields form;
        std::string reply;
    } cases[] = {
        {{{"vlanList", "1"}, {"type", "static"}}, with_message("Invalid Port List", -2)},
        {{{"portList", "GE1"}, {"type", "static"}}, with_message("Invalid Vlan List", -2)},
        {{{"portList", "GE1"}, {"vlanList", "1"}}, with_message("Invalid Vlan List", -2)},
        {{{"portList", "GE1"}, {"vlanList", "0-5000"}, {"type", "static"}}, with_message("Invalid Vlan List", -2)},
        {{{"portList", "XX"}, {"vlanList", "1"}, {"type", "static"}},
         with_message("warning|STR2LPM_rx|Invalid port list", -1)},
    };
    // Every case here is refused before any change, with status -2 or -1.
    for (const auto &c : cases)
        EXPECT_EQ(routers("set", c.form), c.reply) << url_encode_form(c.form);
    // No refused case saves.
    EXPECT_EQ(save_count(), 0);
    // Another type changes nothing, and saves.
    EXPECT_EQ(routers("set", {{"portList", "GE1"}, {"vlanList", "1"}, {"type", "learn"}}),
              with_message("Invalid Port Type", 0));
    // The unknown type answers status 0 and still saves once.
    EXPECT_EQ(save_count(), 1);
    // The failing static-port setter gives a warning with status -1.
    EXPECT_EQ(routers("set", {{"portList", "GE1"}, {"vlanList", "1"}, {"type", "static"}},
                      "sal_mcast_router_static_port_set:1:1"),
              with_message("warning|Set Multicast Static Router Port|General failure", -1));
    // An edit without "vlanList" is refused like a set.
    EXPECT_EQ(routers("edit", {{"staticPort", "GE1"}}), with_message("Invalid Vlan List", -2));
    // No router-port key was ever stored.
    EXPECT_EQ(dump().find("mcast.router"), std::string::npos);
}

} // namespace
