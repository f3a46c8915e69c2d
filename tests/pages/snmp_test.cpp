// "system_snmp": views, access groups, communities, SNMPv3 users, engine IDs,
// traps and notification receivers; the level that sees community names, the
// checks made before the first change, and failing agent calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/page_client.h"

namespace {

// Tests drive the "system_snmp" page through SnmpTest, whose run sends one operation with form
// fields and options (a session cookie, or a fail spec that makes a named agent call fail), while
// ok keeps only the JSON body. The helpers add_view, add_v3_group and simple_community build the
// rows later steps rely on, so most tests begin with add_view("v1") before groups, communities,
// users or receivers that name that view. Results are compared whole against envelope or
// with_message texts. dump(), save_count() and the "sim.snmp.restarts" state, read before and
// after, show whether a request changed, saved or restarted anything.
const std::string OK = empty_envelope(0);
// Hex prefix that engineid_get must show after "isUserdef": 0 while no local engine ID is set;
// LocalEngineIdAndItsDefault searches for it instead of comparing the whole default body.
constexpr char kDefaultEngine[] = "80001f8803";

// One request the page must refuse: the operation, its form, and the message and status that
// with_message must wrap into the expected body.
struct refusal_case {
    const char *operation;
    form_fields form;
    const char *message;
    int status;
};

class SnmpTest : public page_test {
  protected:
    // Defaults to an empty form and default options, so a bare run(op) is a plain request on the
    // page with the fixture's default session.
    page_reply run(const std::string &op, const form_fields &form = {}, const send_options &how = {}) const
    {
        return send("system_snmp", op, form, how);
    }
    // Drops the status and returns only the body, so callers check success by comparing with OK
    // and refusals by comparing with with_message.
    std::string ok(const std::string &op, const form_fields &form = {}) const
    {
        return run(op, form).json_body();
    }
    // Returned as a string, so tests compare against "1", "2" and so on; in these tests every
    // accepted change adds one, and refused or read-only requests add none.
    std::string restarts() const { return state("sim.snmp.restarts"); }
    // ASSERT_EQ inside a void helper ends only this helper on failure, not the calling test, so
    // later checks still run and fail in their own right.
    void add_view(const std::string &name, const std::string &oid = "1.3.6.1") const
    {
        ASSERT_EQ(ok("view_add", {{"view_name", name}, {"oid_substree", oid}}), OK);
    }
    // Every group reads through view "v1", so callers add that view first; view_write is sent only
    // when write is non-empty, and group_get then lists it (g3 shows "view_write": "v1").
    void add_v3_group(const std::string &name, const std::string &level, const std::string &write = "") const
    {
        form_fields f = {{"group_name", name}, {"version", "3"}, {"sec_level", level}, {"view_read", "v1"}};
        if (!write.empty())
            f.push_back({"view_write", write});
        ASSERT_EQ(ok("group_add", f), OK);
    }
    // Type "0" names a view directly through view_sel instead of an existing group;
    // SimpleReadWriteCommunityMakesItsReservedGroupForBothVersions shows that this creates hidden
    // access and group entries as well.
    void simple_community(const std::string &name, const std::string &access = "readWrite") const
    {
        ASSERT_EQ(ok("community_set_v3", {{"name", name}, {"type", "0"}, {"access", access}, {"view_sel", "v1"}}),
                  OK);
    }
};

} // namespace

// ---- Views --------------------------------------------------------------------

TEST_F(SnmpTest, ViewsAddListAndDelete)
{
    // This is the first accepted change, so restarts() becomes "1" and the save count becomes 1
    // here.
    add_view("v1", "1.3.6.1");
    // The leading dot of ".1.3.6.1.2" is not kept in the listing, and type "2" is listed as
    // "Excluded"; v1 sends no type and is listed as "Included".
    ASSERT_EQ(ok("view_add", {{"view_name", "v2"}, {"oid_substree", ".1.3.6.1.2"}, {"type", "2"}}), OK);
    EXPECT_EQ(ok("view_get"),
              envelope(R"([{"status": [{"view_name": "v1", "oid_substree": "1.3.6.1", "type": "Included"}, )"
                       R"({"view_name": "v2", "oid_substree": "1.3.6.1.2", "type": "Excluded"}]}])",
                       0));
    // Two accepted adds give two restarts and two saves; view_get is a read and adds neither.
    EXPECT_EQ(restarts(), "2");
    EXPECT_EQ(save_count(), 2);
    // The delete is matched by view_name, and the listing then holds v2 alone.
    EXPECT_EQ(ok("view_del", {{"view_name", "v1"}}), OK);
    EXPECT_EQ(ok("view_get"),
              envelope(R"([{"status": [{"view_name": "v2", "oid_substree": "1.3.6.1.2", "type": "Excluded"}]}])", 0));
    // The delete counts as the third change, so the counter goes from "2" to "3".
    EXPECT_EQ(restarts(), "3");
}

// Refusals must leave storage, restarts and saves untouched; the expected status differs by case,
// for example -2 for most view_add refusals, 2 for the name "all", and -1 elsewhere.
TEST_F(SnmpTest, RefusalsChangeNothing)
{
    add_view("v1");
    const std::vector<refusal_case> cases = {
        {"view_add", {}, "_view_add: view_name  not present", -2},
        {"view_add", {{"view_name", "a b"}}, "_view_add: invalid view name", -2},
        {"view_add", {{"view_name", "all"}}, "_view_add: default  view name can not be added", 2},
        {"view_add", {{"view_name", "none"}}, R"(_view_add: view name can not be \"none\")", -2},
        {"view_add", {{"view_name", "v3"}}, "_view_add: oid_substree illegal", -2},
        {"view_add", {{"view_name", "v3"}, {"oid_substree", "1..3"}}, "_view_add: oid_substree illegal", -2},
        {"view_del", {}, "_view_del: profile name not present", -1},
        {"view_del", {{"view_name", "nope"}}, "_view_del: view name not found", -1},
        {"group_add", {}, "_group_add: group_name  not present", -1},
        {"group_add", {{"group_name", "NS_group_x"}, {"version", "2"}, {"view_read", "v1"}},
         "_group_add: no valid access group prefix", -1},
        {"group_add", {{"group_name", "g"}}, "_group_add: version not present", -1},
        {"group_add", {{"group_name", "g"}, {"version", "2"}}, "_group_add: view_read  must present", -1},
        {"group_add", {{"group_name", "g"}, {"version", "3"}, {"sec_level", "3"}, {"view_read", "v1"}},
         "_group_add: invalid sec_level", -1},
        {"group_edit", {}, "_group_edit:index not present", -1},
        {"group_edit", {{"index", "32"}, {"version", "2"}, {"view_read", "v1"}}, "_group_edit:index not present", -1},
        {"group_del", {{"index", "-1"}}, "_group_del:index not present", -1},
        {"community_set_v3", {}, "_community_add_v3: mssing name", -1},
        {"community_set_v3", {{"name", "abcdefghijklmnopqrstu"}, {"type", "0"}, {"access", "readOnly"}},
         "_community_add_v3: invalid name", -1},
        {"community_set_v3", {{"name", "c"}}, "_community_add_v3: mssing type", -1},
        {"community_set_v3", {{"name", "c"}, {"type", "1"}, {"access", "readOnly"}},
         "_community_add_v3: no group present", -1},
        {"community_del_v3", {}, "_community_del_v3: no name", -1},
        {"user_add", {}, "_user_add: user_name  not present", -1},
        {"user_add", {{"user_name", "a b"}}, "_user_add: invalid group name", -1},
        {"user_add", {{"user_name", "u"}}, "_user_add: group_name not present", -1},
        {"user_add", {{"user_name", "u"}, {"group_name", "g"}, {"sec_level", "1"}},
         "_user_add: missing auth pwd for security level > no auth", -1},
        {"user_add", {{"user_name", "u"}, {"group_name", "g"}, {"auth_method", "4"}}, "_user_add: invalid auth_method",
         -1},
        {"user_add", {{"user_name", "u"}, {"group_name", "g"}}, "_user_add: group not found", -1},
        {"user_edit", {{"user_name", "u"}, {"group_name", "g"}}, "_user_edit: user entry not found", -1},
        {"user_del", {}, "_user_del:user_name not present", -1},
        {"engineid_set_local", {}, "_engineid_set_local:engineid_chk not present", -1},
        {"engineid_set_local", {{"engineid_chk", "1"}}, "_engineid_set_local:engine_id not present", -1},
        {"engineid_set_local", {{"engineid_chk", "1"}, {"engine_id", "abc"}},
         "_engineid_set_local:wromg engine_id length", -1},
        {"engineid_set_local", {{"engineid_chk", "1"}, {"engine_id", "zz"}},
         "_engineid_set_local:wromg engine_id length", -1},
        {"engineid_add_remote", {}, "_engineid_add_remote: ipAddress  not present", -1},
        {"engineid_add_remote", {{"server_addr", "10.0.0.1"}, {"engine_id_rem", "123"}},
         "_engineid_add_remote:wromg engine_id length", -1},
        {"engineid_edit_remote", {}, "_engineid_edit_remote: ipAddress  not present", -1},
        {"engineid_edit_remote", {{"server_addr", "10.9.9.9"}, {"engine_id_rem", "1234"}},
         "_engineid_edit_remote: server not found", -1},
        {"engineid_del_remote", {}, "_engineid_del_remote:server not present", -1},
        {"notification_add", {}, "_notification_add: server  not present", -1},
        {"notification_add", {{"server_addr", "10.0.0.1"}}, "_notification_add:addr_type", -1},
        {"notification_add", {{"server_addr", "10.0.0.1"}, {"addr_type", "2"}},
         "_notification_add:Illegal IPv6 Address", -1},
        {"notification_add", {{"server_addr", "10.0.0.1"}, {"addr_type", "1"}, {"version", "2"}},
         "_notification_add: no comm_user_sel", -1},
        {"notification_add", {{"server_addr", "10.0.0.1"}, {"addr_type", "1"}, {"version", "1"}},
         "_notification_add: no community", -1},
        {"notification_add",
         {{"server_addr", "10.0.0.1"}, {"addr_type", "1"}, {"version", "2"}, {"comm_user_sel", "u"}, {"sec_level", "3"}},
         "_notification_add: invalid sec_level", -1},
        {"notification_add", {{"server_addr", "10.0.0.1"}, {"addr_type", "1"}, {"version", "5"}},
         "_notification_add: invalid version", -1},
        {"notification_edit", {{"index", "8"}}, "_notification_edit: index  not present", -1},
        {"notification_edit", {{"index", "0"}}, "_notification_edit: server not found", -1},
        {"notification_del", {{"index", "8"}}, "_notification_del: index  not present", -1},
    };
    // One snapshot taken before all cases, so a single stray change by any refusal shows up in the
    // final comparison.
    const std::string before = dump();
    // The streamed operation and message identify which case failed, since every case runs in the
    // same loop.
    for (const refusal_case &c : cases)
        EXPECT_EQ(run(c.operation, c.form).json_body(), with_message(c.message, c.status))
            << c.operation << " " << c.message;
    // Only add_view at the start of the test counts, so restarts stays at "1" and saves at 1 after
    // every refusal.
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(restarts(), "1");
    EXPECT_EQ(save_count(), 1);
}

// A plain user session and a level-4 session are both refused (status -1) when they try to change
// anything, while reading with the plain user session gives the same body that ok gets with the
// default session.
TEST_F(SnmpTest, ChangesNeedLevelSevenAndReadsLevelOne)
{
    add_view("v1");
    // Cookie of a plain user session, used below both for a refused change and for an allowed
    // read.
    const std::string user = user_session();
    const std::string before = dump();
    EXPECT_EQ(run("view_add", {{"view_name", "v2"}, {"oid_substree", "1.3"}}, {.cookie = user}).status(), -1);
    EXPECT_EQ(run("view_del", {{"view_name", "v1"}}, {.cookie = session_of_level(4)}).status(), -1);
    // Neither refused request may touch the stored tables.
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(run("view_get", {}, {.cookie = user}).json_body(), ok("view_get"));
    // An unknown operation still answers with an empty envelope and status 0, and it adds no
    // restart.
    EXPECT_EQ(run("no_such").json_body(), empty_envelope(0));
    EXPECT_EQ(restarts(), "1");
}

// ---- Groups -------------------------------------------------------------------

TEST_F(SnmpTest, GroupsAddEditDeleteAndTheReservedPrefixStaysHidden)
{
    add_view("v1");
    // sec_level "2" is listed as "Privacy", and the write view is kept because write is non-empty.
    add_v3_group("g3", "2", "v1");
    // The community's reserved groups are stored, yet group_get below lists only g3 at index 0.
    simple_community("pub");
    EXPECT_EQ(ok("group_get"),
              envelope(R"([{"views": [{"view": "v1"}], "status": [{"index": 0, "group_name": "g3", )"
                       R"("version": "SNMPv3", "sec_level": "Privacy", "view_read": "v1", "view_write": "v1", )"
                       R"("view_notify": ""}]}])",
                       0));
    // A change of level that another entry of the group holds is refused.
    add_v3_group("g3", "1");
    // The add_v3_group call above gave g3 a second entry at level 1, so moving index 0 to level 1
    // would make two level-1 entries and is refused.
    EXPECT_EQ(ok("group_edit", {{"index", "0"}, {"version", "3"}, {"sec_level", "1"}, {"view_read", "v1"}}),
              with_message("_group_edit: entry already exists", -1));
    // Editing index 0 while keeping its own level "2" does not clash, so the edit is accepted.
    EXPECT_EQ(ok("group_edit", {{"index", "0"}, {"version", "3"}, {"sec_level", "2"}, {"view_read", "v1"}}), OK);
    EXPECT_EQ(ok("group_del", {{"index", "0"}}), OK);
    // After index 0 is deleted, no "Privacy" entry is left in the listing; only the level-1 entry
    // remains.
    EXPECT_EQ(run("group_get").json_body().find(R"("sec_level": "Privacy")"), std::string::npos);
}

// ---- Communities ---------------------------------------------------------------

TEST_F(SnmpTest, SimpleReadWriteCommunityMakesItsReservedGroupForBothVersions)
{
    add_view("v1");
    // A readWrite community of type 0 adds one access entry for each of the two versions named in
    // the comment below, and group mappings to go with them.
    simple_community("pub");
    // Two access entries of "NS_group_pub" (v1 and v2c), two mappings.
    EXPECT_NE(config("snmp.access.0"), "<absent>");
    EXPECT_NE(config("snmp.access.1"), "<absent>");
    EXPECT_NE(config("snmp.group.1"), "<absent>");
    // access 1 stands for readWrite in this listing, and group_name is empty because type 0 names
    // a view rather than a group; the hidden groups do not appear under "groups".
    EXPECT_EQ(ok("community_get_v3"),
              envelope(R"([{"views": [{"view": "v1"}], "groups": [], "status": [{"name": "pub", "access": 1, )"
                       R"("view_name": "v1", "group_name": ""}]}])",
                       0));
    // A name that already exists is refused even when the new request asks for another access
    // level.
    EXPECT_EQ(ok("community_set_v3", {{"name", "pub"}, {"type", "0"}, {"access", "readOnly"}}),
              with_message("_community_add_v3:entry name duplicated", -1));
    // Deleting by name removes the whole set: both access entries, the group mappings and the
    // com2sec entry are checked as absent below.
    EXPECT_EQ(ok("community_del_v3", {{"name", "pub"}}), OK);
    EXPECT_EQ(config("snmp.access.0"), "<absent>");
    EXPECT_EQ(config("snmp.access.1"), "<absent>");
    EXPECT_EQ(config("snmp.group.0"), "<absent>");
    EXPECT_EQ(config("snmp.com2sec.0"), "<absent>");
}

TEST_F(SnmpTest, CommunityNamesAreShownToLevelSevenOnly)
{
    add_view("v1");
    simple_community("secret");
    // version "1" with a community is listed below as "SNMPv2", "Traps", port 162 and empty
    // timeout and retry, because no other values were given.
    ASSERT_EQ(ok("notification_add", {{"server_addr", "10.0.0.9"}, {"addr_type", "1"}, {"version", "1"},
                                      {"comm_user_sel", "secret"}}),
              OK);
    // Levels 1 and 4 must get the same bodies as level 7 except that the community name is shown
    // as "community_0", both in the community list and in the receiver list.
    for (int level : {1, 4, 7}) {
        const std::string session = session_of_level(level);
        const std::string name = level == 7 ? "secret" : "community_0";
        EXPECT_EQ(run("community_get_v3", {}, {.cookie = session}).json_body(),
                  envelope(R"([{"views": [{"view": "v1"}], "groups": [], "status": [{"name": ")" + name +
                               R"(", "access": 1, "view_name": "v1", "group_name": ""}]}])",
                           0))
            << level;
        EXPECT_EQ(run("notification_get", {}, {.cookie = session}).json_body(),
                  envelope(R"([{"comms": [{"comm": ")" + name + R"("}], "users": [], "status": [{"index": 0, )"
                               R"("server_addr": "10.0.0.9", "server_port": 162, "timeout": "", "retry": "", )"
                               R"("version": "SNMPv2", "type": "Traps", "name": ")" +
                               name + R"(", "sec_level": "NoAuth"}]}])",
                           0))
            << level;
    }
    // A level-4 session cannot delete the community either, so its com2sec entry is still stored.
    EXPECT_EQ(run("community_del_v3", {{"name", "secret"}}, {.cookie = session_of_level(4)}).status(), -1);
    EXPECT_NE(config("snmp.com2sec.0"), "<absent>");
}

TEST_F(SnmpTest, FailedCommunityAddTakesBackWhatItAddedAndSavesNothing)
{
    add_view("v1");
    const std::string before = dump();
    const int saves = save_count();
    // Each pair makes one agent call fail during the community add and gives the message the page
    // must report.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"sal_snmp_basic_accessAdd_test:1:1", "error|sal_snmp_basic_accessAdd_test|General failure"},
        {"sal_snmp_com2sec_add:1:1", "error|sal_snmp_com2sec_add|General failure"},
        {"sal_snmp_group_add:2:1", "error|sal_snmp_group_add|General failure"},
        {"sal_snmp_access_add:2:12", "error|sal_snmp_access_add|Entry already exists"},
    };
    // The expected status comes from the fail spec: one ending in ":12" expects 12, every other
    // spec expects 1.
    for (const auto &[fail, message] : cases) {
        EXPECT_EQ(run("community_set_v3", {{"name", "pub"}, {"type", "0"}, {"access", "readWrite"}, {"view_sel", "v1"}},
                      {.fail = fail})
                      .json_body(),
                  with_message(message, fail.ends_with(":12") ? 12 : 1))
            << fail;
        // Each failure must leave the stored tables as they were, so anything the add created
        // before the failing call has to be taken back.
        EXPECT_EQ(dump(), before) << fail;
    }
    // No failed attempt may save, so the count stays at the value read before the loop.
    EXPECT_EQ(save_count(), saves);
}

// ---- Users ----------------------------------------------------------------------

TEST_F(SnmpTest, PasswordLengths)
{
    add_view("v1");
    // Two entries of g, at levels 1 and 2, so users of either level find their group; user_get
    // below still lists g once, as "Auth".
    add_v3_group("g", "1");
    add_v3_group("g", "2");
    // Lengths chosen around the limits these cases show: an auth password of 7 characters is
    // refused, 8 and 32 are accepted and 33 is refused; a privacy password of 64 is accepted,
    // while 65 and "short" are refused.
    const std::string p7(7, 'a'), p8(8, 'a'), p32(32, 'a'), p33(33, 'a'), p64(64, 'b'), p65(65, 'b');
    EXPECT_EQ(ok("user_add", {{"user_name", "u"}, {"group_name", "g"}, {"sec_level", "1"}, {"auth_pwd", p7}}),
              with_message("_user_add: auth pwd too short", -1));
    EXPECT_EQ(ok("user_add", {{"user_name", "u"}, {"group_name", "g"}, {"sec_level", "1"}, {"auth_pwd", p33}}),
              with_message("_user_add: auth pwd too long", -1));
    EXPECT_EQ(ok("user_add", {{"user_name", "u"}, {"group_name", "g"}, {"sec_level", "2"}, {"auth_pwd", p8},
                              {"privacy_pwd", p65}}),
              with_message("_user_add: privacy pwd too long", -1));
    EXPECT_EQ(ok("user_add", {{"user_name", "u"}, {"group_name", "g"}, {"sec_level", "2"}, {"auth_pwd", p8},
                              {"privacy_pwd", "short"}}),
              with_message("_user_add: privacy pwd too short", -1));
    // At sec_level "2" a privacy password is required even when the auth password is valid.
    EXPECT_EQ(ok("user_add", {{"user_name", "u"}, {"group_name", "g"}, {"sec_level", "2"}, {"auth_pwd", p8}}),
              with_message("_user_add: missing privacy pwd for security level is privacy auth", -1));
    // auth_method "1" is listed as "MD5"; with no privacy password at level 1, privacy_method
    // shows "None".
    EXPECT_EQ(ok("user_add", {{"user_name", "u"}, {"group_name", "g"}, {"sec_level", "1"}, {"auth_method", "1"},
                              {"auth_pwd", p8}}),
              OK);
    // Level 2 with auth_method "2" is listed as "Priv" and "SHA", and the privacy method shows as
    // "DES" although the request names none.
    EXPECT_EQ(ok("user_add", {{"user_name", "w"}, {"group_name", "g"}, {"sec_level", "2"}, {"auth_method", "2"},
                              {"auth_pwd", p32}, {"privacy_pwd", p64}}),
              OK);
    EXPECT_EQ(ok("user_get"),
              envelope(R"([{"groups": [{"group": "g", "sec_level": "Auth"}], "status": [)"
                       R"({"user_name": "u", "group_name": "g", "sec_level": "Auth", "auth_method": "MD5", "privacy_method": "None"}, )"
                       R"({"user_name": "w", "group_name": "g", "sec_level": "Priv", "auth_method": "SHA", "privacy_method": "DES"}]}])",
                       0));
    // user_edit checks the auth password length the same way user_add does.
    EXPECT_EQ(ok("user_edit", {{"user_name", "u"}, {"group_name", "g"}, {"sec_level", "1"}, {"auth_pwd", p33}}),
              with_message("_user_edit: auth pwd too long", -1));
}

TEST_F(SnmpTest, UserEditKeepsUserAndMappingWhenTheNewMappingFails)
{
    add_view("v1");
    // Both groups are at level "0", listed as "NoAuth", so the user needs no passwords and can
    // move between them.
    add_v3_group("g", "0");
    add_v3_group("h", "0");
    ASSERT_EQ(ok("user_add", {{"user_name", "u"}, {"group_name", "g"}}), OK);
    const std::string before = dump();
    // Making the group mapping fail during the edit gives status 1, and both the user and its old
    // mapping must stay exactly as they were.
    EXPECT_EQ(run("user_edit", {{"user_name", "u"}, {"group_name", "h"}}, {.fail = "sal_snmp_group_add:1:1"})
                  .json_body(),
              with_message("error|_user_edit|General failure", 1));
    EXPECT_EQ(dump(), before);
    // The same holds when the user update fails instead: whatever mapping the edit added before
    // that point must be removed again.
    EXPECT_EQ(run("user_edit", {{"user_name", "u"}, {"group_name", "h"}}, {.fail = "sal_snmp_user_set:1:1"})
                  .json_body(),
              with_message("error|_user_edit|General failure", 1));
    EXPECT_EQ(dump(), before);
    // Without any forced failure the same edit succeeds and moves u into group h.
    EXPECT_EQ(ok("user_edit", {{"user_name", "u"}, {"group_name", "h"}}), OK);
    EXPECT_NE(ok("user_get").find(R"("user_name": "u", "group_name": "h")"), std::string::npos);
    EXPECT_EQ(ok("user_del", {{"user_name", "u"}}), OK);
    // With no users left, the listing keeps its "groups" array and has no "status" key at all.
    EXPECT_EQ(ok("user_get"), envelope(R"([{"groups": [{"group": "g", "sec_level": "NoAuth"}, {"group": "h", "sec_level": "NoAuth"}]}])", 0));
}

// ---- Engine IDs and traps ---------------------------------------------------------

TEST_F(SnmpTest, LocalEngineIdAndItsDefault)
{
    // The default body is kept so that later steps can show that clearing the local ID and
    // deleting the remote entry both give back exactly this body.
    const std::string dflt = run("engineid_get").json_body();
    EXPECT_NE(dflt.find(std::string(R"({"isUserdef": 0, "engineStr": ")") + kDefaultEngine), std::string::npos)
        << dflt;
    // Nine hex digits are refused with the same length message as "abc" and "zz" in the refusals
    // test, while fourteen digits are accepted below.
    EXPECT_EQ(ok("engineid_set_local", {{"engineid_chk", "1"}, {"engine_id", "010203040"}}),
              with_message("_engineid_set_local:wromg engine_id length", -1));
    EXPECT_EQ(ok("engineid_set_local", {{"engineid_chk", "1"}, {"engine_id", "01020304050607"}}), OK);
    EXPECT_EQ(ok("engineid_get"),
              envelope(R"([{"local": [{"isUserdef": 1, "engineStr": "01020304050607"}], "remote": []}])", 0));
    // engineid_chk "0" needs no engine_id and goes back to the default local ID, as the equality
    // with dflt shows.
    EXPECT_EQ(ok("engineid_set_local", {{"engineid_chk", "0"}}), OK);
    EXPECT_EQ(ok("engineid_get"), dflt);
    // Four hex digits are accepted for a remote engine, while "123" is refused in the refusals
    // test.
    ASSERT_EQ(ok("engineid_add_remote", {{"server_addr", "10.0.0.1"}, {"engine_id_rem", "abcd"}}), OK);
    ASSERT_EQ(ok("engineid_edit_remote", {{"server_addr", "10.0.0.1"}, {"engine_id_rem", "abcdef"}}), OK);
    EXPECT_NE(ok("engineid_get").find(R"("remote": [{"server": "10.0.0.1", "engine_id": "abcdef"}])"),
              std::string::npos);
    // The delete names the server in the field "server", not in "server_addr" as add and edit do.
    EXPECT_EQ(ok("engineid_del_remote", {{"server", "10.0.0.1"}}), OK);
    EXPECT_EQ(ok("engineid_get"), dflt);
}

TEST_F(SnmpTest, TrapEvents)
{
    // All four trap kinds start out enabled.
    EXPECT_EQ(ok("trap_event_get"),
              envelope(R"([{"status": [{"auth_fail": 1, "link_change": 1, "cold_start": 1, "warm_start": 1}]}])", 0));
    // link_change is left out of the form and reads back as 0; warm_start "2" reads back as 1, so
    // a nonzero value is shown as enabled.
    EXPECT_EQ(ok("trap_event_set", {{"auth_fail", "1"}, {"cold_start", "0"}, {"warm_start", "2"}}), OK);
    EXPECT_EQ(ok("trap_event_get"),
              envelope(R"([{"status": [{"auth_fail": 1, "link_change": 0, "cold_start": 0, "warm_start": 1}]}])", 0));
}

// ---- Receivers ------------------------------------------------------------------------

TEST_F(SnmpTest, ReceiversTrapsInformsDefaultsAndDuplicates)
{
    add_view("v1");
    // Level "0" makes u a NoAuth user, so the receivers below can use it without passwords.
    add_v3_group("g", "0");
    ASSERT_EQ(ok("user_add", {{"user_name", "u"}, {"group_name", "g"}}), OK);
    // version "2" is listed as "SNMPv3" and type "2" as "Informs"; with no port, timeout or retry
    // given, this inform gets 162, 15 and 3.
    ASSERT_EQ(ok("notification_add", {{"server_addr", "10.0.0.1"}, {"addr_type", "1"}, {"version", "2"},
                                      {"type", "2"}, {"comm_user_sel", "u"}, {"sec_level", "0"}}),
              OK);
    // addr_type "2" takes an IPv6 address, and the port, timeout and retry given here are kept
    // instead of the defaults.
    ASSERT_EQ(ok("notification_add", {{"server_addr", "fe80::1"}, {"addr_type", "2"}, {"version", "2"},
                                      {"type", "2"}, {"comm_user_sel", "u"}, {"server_port", "1162"},
                                      {"timeout", "20"}, {"retry", "5"}}),
              OK);
    EXPECT_EQ(ok("notification_get"),
              envelope(R"([{"comms": [], "users": [{"user": "u", "sec_level": "NoAuth"}], "status": [)"
                       R"({"index": 0, "server_addr": "10.0.0.1", "server_port": 162, "timeout": 15, "retry": 3, )"
                       R"("version": "SNMPv3", "type": "Informs", "name": "u", "sec_level": "NoAuth"}, )"
                       R"({"index": 1, "server_addr": "fe80::1", "server_port": 1162, "timeout": 20, "retry": 5, )"
                       R"("version": "SNMPv3", "type": "Informs", "name": "u", "sec_level": "NoAuth"}]}])",
                       0));
    // Moving entry 1 onto the address of entry 0 with the same settings is refused as a duplicate.
    EXPECT_EQ(ok("notification_edit", {{"index", "1"}, {"server_addr", "10.0.0.1"}, {"addr_type", "1"},
                                       {"version", "2"}, {"type", "2"}, {"comm_user_sel", "u"}}),
              with_message("_notification_edit: SYS_ERR_DUPLICATE_ENTRY", -1));
    // Changed to type "1" (traps) with nothing more given, the entry is listed with port 162 and
    // empty timeout and retry, as the check below shows.
    EXPECT_EQ(ok("notification_edit", {{"index", "1"}, {"server_addr", "10.0.0.2"}, {"addr_type", "1"},
                                       {"version", "2"}, {"type", "1"}, {"comm_user_sel", "u"}}),
              OK);
    EXPECT_NE(ok("notification_get").find(R"("index": 1, "server_addr": "10.0.0.2", "server_port": 162, "timeout": "", "retry": "", "version": "SNMPv3", "type": "Traps")"),
              std::string::npos);
    EXPECT_EQ(ok("notification_del", {{"index", "0"}}), OK);
    // The second delete of index 0 finds nothing (status 11), so the remaining receiver keeps
    // index 1 rather than being moved down to 0.
    EXPECT_EQ(ok("notification_del", {{"index", "0"}}), with_message("error|_notification_del|Entry not found", 11));
}

// ---- Failing agent calls, one per operation ---------------------------------------------

TEST_F(SnmpTest, FailingCallsPerOperation)
{
    // Rows of every kind are made first so that each edit and delete below finds its target and
    // reaches the agent call that is made to fail.
    add_view("v1");
    add_v3_group("g", "0");
    simple_community("pub");
    ASSERT_EQ(ok("user_add", {{"user_name", "u"}, {"group_name", "g"}}), OK);
    ASSERT_EQ(ok("engineid_add_remote", {{"server_addr", "10.0.0.1"}, {"engine_id_rem", "abcd"}}), OK);
    ASSERT_EQ(ok("notification_add", {{"server_addr", "10.0.0.1"}, {"addr_type", "1"}, {"version", "0"},
                                      {"comm_user_sel", "pub"}}),
              OK);
    // One operation with the agent call made to fail and the message expected back.
    struct fail_case {
        const char *op;
        form_fields form;
        const char *fail;
        const char *message;
    };
    const std::vector<fail_case> cases = {
        {"view_get", {}, "sal_snmp_view_get:1:1", "warning|sal_snmp_view_get|General failure"},
        {"view_add", {{"view_name", "v2"}, {"oid_substree", "1.3"}}, "sal_snmp_view_add:1:1",
         "error|view_add|General failure"},
        {"view_del", {{"view_name", "v1"}}, "sal_snmp_viewByIdx_del:1:1", "error|view_del|General failure"},
        {"group_get", {}, "sal_snmp_view_get:1:1", "warning|sal_snmp_view_get|General failure"},
        {"group_add", {{"group_name", "k"}, {"version", "1"}, {"view_read", "v1"}}, "sal_snmp_access_add:1:1",
         "error|_group_add|General failure"},
        {"group_edit", {{"index", "2"}, {"version", "3"}, {"view_read", "v1"}}, "sal_snmp_access_set:1:1",
         "error|_group_edit|General failure"},
        {"group_del", {{"index", "2"}}, "sal_snmp_accessByIdx_del:1:1", "error|_group_del|General failure"},
        {"community_get_v3", {}, "sal_snmp_view_get:1:1", "warning|sal_snmp_view_get|General failure"},
        {"community_set_v3", {{"name", "c"}, {"type", "1"}, {"access", "readOnly"}, {"group_sel", "g"}},
         "sal_snmp_com2sec_add:1:1", "error|sal_snmp_com2sec_add|General failure"},
        {"community_del_v3", {{"name", "pub"}}, "sal_snmp_com2sec_del:1:1",
         "error|sal_snmp_com2sec_del|General failure"},
        {"user_get", {}, "sal_snmp_access_get:1:1", "warning|sal_snmp_access_get|General failure"},
        {"user_add", {{"user_name", "x"}, {"group_name", "g"}}, "sal_snmp_user_add:1:1",
         "error|_user_add|General failure"},
        {"user_edit", {{"user_name", "u"}, {"group_name", "g"}}, "sal_snmp_user_set:1:1",
         "error|_user_edit|General failure"},
        {"user_del", {{"user_name", "u"}}, "sal_snmp_user_del:1:1", "error|_user_del|General failure"},
        {"engineid_get", {}, "sal_snmp_engineid_get:1:1", "warning|sal_snmp_engineid_get|General failure"},
        {"engineid_set_local", {{"engineid_chk", "0"}}, "sal_snmp_engineid_set:1:1",
         "error|_engineid_set_local|General failure"},
        {"engineid_add_remote", {{"server_addr", "10.0.0.2"}, {"engine_id_rem", "abcd"}},
         "sal_snmp_remoteEngine_add:1:1", "error|_engineid_add_remote|General failure"},
        {"engineid_edit_remote", {{"server_addr", "10.0.0.1"}, {"engine_id_rem", "abcd"}},
         "sal_snmp_remoteEngine_set:1:1", "error|_engineid_edit_remote|General failure"},
        {"engineid_del_remote", {{"server", "10.0.0.1"}}, "sal_snmp_remoteEngine_del:1:1",
         "error|_engineid_del_remote|General failure"},
        {"trap_event_get", {}, "sal_snmp_trapEnable_get:1:1", "warning|sal_snmp_trapEnable_get|General failure"},
        {"trap_event_set", {}, "sal_snmp_trapEnable_set:2:1", "error|_trap_event_set|General failure"},
        {"notification_get", {}, "sal_snmp_com2sec_get:1:1", "warning|sal_snmp_com2sec_get|General failure"},
        {"notification_add",
         {{"server_addr", "10.0.0.3"}, {"addr_type", "1"}, {"version", "0"}, {"comm_user_sel", "pub"}},
         "sal_snmp_target_add:1:1", "error|_notification_add|General failure"},
        {"notification_edit",
         {{"index", "0"}, {"server_addr", "10.0.0.3"}, {"addr_type", "1"}, {"version", "0"}, {"comm_user_sel", "pub"}},
         "sal_snmp_target_set:1:1", "error|_notification_edit|General failure"},
        {"notification_del", {{"index", "0"}}, "sal_snmp_targetByIdx_del:1:1",
         "error|_notification_del|General failure"},
    };
    for (const fail_case &c : cases) {
        // A fresh snapshot for each case, because the trap_event_set case is allowed to leave a
        // change behind.
        const std::string before = dump();
        // Read operations report failures as "warning|" with status -1, and changes as "error|"
        // with status 1.
        const bool reading = std::string(c.message).starts_with("warning|");
        EXPECT_EQ(run(c.op, c.form, {.fail = c.fail}).json_body(), with_message(c.message, reading ? -1 : 1))
            << c.op;
        if (std::string(c.op) != "trap_event_set") { // the first trap is set before the second fails
            EXPECT_EQ(dump(), before) << c.op;
        }
    }
    // A failing restart is reported; the change stays stored and saved.
    const int saves = save_count();
    // With the restart made to fail, the view is still stored and saved, and the reply carries
    // "error|SNMP restart|General failure" with status 1.
    EXPECT_EQ(run("view_add", {{"view_name", "v9"}, {"oid_substree", "1.3"}}, {.fail = "sal_snmp_restart:1:1"})
                  .json_body(),
              with_message("error|SNMP restart|General failure", 1));
    // The save count read just before this request goes up by exactly one, so the save happens
    // even though the restart fails.
    EXPECT_EQ(save_count(), saves + 1);
    EXPECT_NE(ok("view_get").find("v9"), std::string::npos);
}

TEST_F(SnmpTest, TablesSurviveRestartAndFactoryDefaultsClearThem)
{
    add_view("v1");
    simple_community("pub");
    const std::string listed = ok("community_get_v3");
    // After a simulated restart the community listing must come back exactly as it was.
    sim("restart", {});
    EXPECT_EQ(ok("community_get_v3"), listed);
    sim("factory", {});
    // After factory defaults the listing has empty "views" and "groups" arrays and no "status"
    // key, so the view and the community are both gone.
    EXPECT_EQ(ok("community_get_v3"), envelope(R"([{"views": [], "groups": []}])", 0));
}
