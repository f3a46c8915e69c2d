// The VLAN pages run as the web server runs them, against a fresh unit: the
// whole reply, then the unit's VLAN state read back through the store.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/page_client.h"
#include "tests/support/printed_texts.h"

namespace {

// One row of "interface_get".
struct port_row {
    // The defaults are a port's factory values. factory_rows therefore gives only the port name,
    // and a test overrides just the fields a change touches. Braced rows fill the fields in
    // declaration order: port, mode, pvid, frame, uplink, tpid, filter, tagged, untagged,
    // forbidden.
    std::string port, mode = "Hybrid";
    int pvid = 1;
    std::string frame = "ALL", uplink = "disable";
    int tpid = 0x8100;
    std::string filter = "enable", tagged = "", untagged = "1", forbidden = "";
};

// Builds one port object by hand with the keys in a fixed order and ", " and ": " spacing, because
// the tests compare whole reply texts. PVID and TPID go out unquoted and in decimal, so the
// default TPID 0x8100 prints as 33024.
std::string row_text(const port_row &r)
{
    return R"({"port": ")" + r.port + R"(", "port_mode": ")" + r.mode + R"(", "pvid": )" + std::to_string(r.pvid) +
           R"(, "frame_type": ")" + r.frame + R"(", "port_uplink": ")" + r.uplink + R"(", "port_tpid": )" +
           std::to_string(r.tpid) + R"(, "enIgr_filter": ")" + r.filter + R"(", "tagged": ")" + r.tagged +
           R"(", "untagged": ")" + r.untagged + R"(", "forbidden": ")" + r.forbidden + R"("})";
}

// The 36 logical ports at their factory settings.
std::vector<port_row> factory_rows()
{
    // The order is GE1 to GE28, then LAG1 to LAG8, so index 0 is GE1. Tests index and erase rows
    // by that position.
    std::vector<port_row> rows;
    for (int i = 1; i <= 28; ++i)
        rows.push_back({"GE" + std::to_string(i)});
    for (int i = 1; i <= 8; ++i)
        rows.push_back({"LAG" + std::to_string(i)});
    return rows;
}

// Joins the rows with ", " inside brackets, so an empty vector gives "[]".
std::string rows_text(const std::vector<port_row> &rows)
{
    std::string out;
    for (const port_row &r : rows)
        out += (out.empty() ? "" : ", ") + row_text(r);
    return "[" + out + "]";
}

// Each helper returns only the reply body. Each passes fail straight to send; FailingCalls uses it
// to make a named call fail, and it is empty by default.
class VlanPages : public page_test {
  protected:
    // vlanAction "0" creates, "1" deletes and "2" verifies, as the tests below use it. Extra
    // fields such as name and count go after vlanlist and vlanAction.
    std::string create(const std::string &list, const std::string &action, const form_fields &more = {},
                       const std::string &fail = "")
    {
        form_fields form = {{"vlanlist", list}, {"vlanAction", action}};
        form.insert(form.end(), more.begin(), more.end());
        return send("switch_vlan_create_vlan", "", form, {.fail = fail}).body;
    }
    std::string rename(const std::string &vid, const std::string &name, const std::string &fail = "")
    {
        return send("switch_vlan_edit_name", "", {{"vidValue", vid}, {"editName", name}}, {.fail = fail}).body;
    }
    std::string list(const std::string &fail = "") { return send("switch_vlan_get_vlan", "", {}, {.fail = fail}).body; }
    std::string ports_get(const std::string &fail = "")
    {
        return send("switch_lan_vlanmanagement", "interface_get", {}, {.fail = fail}).body;
    }
    // "interface_set" for GE1-GE2 with these values over a valid form.
    std::string ports_set(const form_fields &changes, const std::string &fail = "")
    {
        // A base form that the page accepts. Each change replaces the field of the same name in
        // place, or is appended if the form has none. For example, {"pvid","4"} turns "1" into
        // "4", and {"tagged","2,4"} is added at the end.
        form_fields form = {{"portList", "GE1-GE2"}, {"pvid", "1"}, {"vlanMode", "0"}, {"frametype", "all"},
                            {"vlan_igrfilter", "enable"}};
        for (const auto &[name, value] : changes) {
            bool replaced = false;
            for (auto &field : form)
                if (field.first == name)
                    field.second = value, replaced = true;
            if (!replaced)
                form.emplace_back(name, value);
        }
        return send("switch_lan_vlanmanagement", "interface_set", form, {.fail = fail}).body;
    }
};

// Wraps the VLAN rows as a one-element array holding {"status": [...]}, the shape the list page
// replies with.
std::string listed(const std::vector<std::string> &rows)
{
    std::string out;
    for (const std::string &r : rows)
        out += (out.empty() ? "" : ", ") + r;
    return R"([{"status": [)" + out + "]}]";
}

// can_delete is written as a bare JSON true or false, not as a string.
std::string vlan_row(int vid, const std::string &name, const std::string &type, bool can_delete)
{
    return R"({"VLAN_ID": )" + std::to_string(vid) + R"(, "VLAN_name": ")" + name + R"(", "VLAN_type": ")" + type +
           R"(", "VLAN_can_delete": )" + (can_delete ? "true" : "false") + "}";
}

// A fresh unit has only VLAN 1, named default, and it cannot be deleted. An operation the page
// does not know still gets an empty envelope with status 0.
TEST_F(VlanPages, FreshUnit)
{
    EXPECT_EQ(list(), envelope(listed({vlan_row(1, "default", "Default", false)}), 0));
    EXPECT_EQ(ports_get(), envelope(R"([{"vlan": [{"name": "default", "vid": 1}], "status": )" +
                                        rows_text(factory_rows()) + "}]",
                                    0));
    EXPECT_EQ(send("switch_lan_vlanmanagement", "other").body, empty_envelope(0));
}

// VLAN 3 becomes the management VLAN and so may not be deleted. VLAN 7 is learned on GE5, so it
// lists as Dynamic. Created VLANs are named from their id padded to four digits, for example 2
// becomes VLAN0002.
TEST_F(VlanPages, ListShowsTypesAndWhatMayBeDeleted)
{
    ASSERT_EQ(create("2-5", "0"), empty_envelope(0));
    ASSERT_EQ(unit.switchsim("set", {"vlan.mgmtVid", "3"}), 0);
    ASSERT_EQ(unit.switchsim("vlan-dynamic", {"7", "GE5"}), 0);
    EXPECT_EQ(list(), envelope(listed({vlan_row(1, "default", "Default", false),
                                       vlan_row(2, "VLAN0002", "Static", true),
                                       vlan_row(3, "VLAN0003", "Static", false),
                                       vlan_row(4, "VLAN0004", "Static", true),
                                       vlan_row(5, "VLAN0005", "Static", true),
                                       vlan_row(7, "VLAN0007", "Dynamic", true)}),
                               0));
    // A user may list; without a session nobody may.
    EXPECT_EQ(send("switch_vlan_get_vlan", "", {}, {.cookie = user_session()}).body, list());
    // An empty cookie sends no session at all, so the list is refused with status -1.
    EXPECT_EQ(send("switch_vlan_get_vlan", "", {}, {.cookie = ""}).body, with_message("Permission denied", -1));
}

// The list is written as text: a name the unit holds (set other than
// through the pages, which take no such name) prints as the library prints
// the string.
TEST_F(VlanPages, ListPrintsNamesAsTheLibraryPrintsStrings)
{
    const std::vector<printed_text> &texts = texts_to_escape();
    // Makes one VLAN per text, from 2 to 1 + n. With three texts the list is "2-4".
    ASSERT_EQ(create("2-" + std::to_string(1 + texts.size()), "0"), empty_envelope(0));
    std::vector<std::string> rows = {vlan_row(1, "default", "Default", false)};
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string key = "vlan." + std::to_string(2 + i);
        std::string record;
        ASSERT_EQ(unit.switchsim("get", {key}, &record), 0);
        // The name follows the third separator.
        size_t at = 0;
        // The record for VLAN 2 reads "0|0|0|VLAN0002". After three finds, at is 6, so the first
        // six characters, "0|0|0|", are kept and only the name is replaced.
        for (int n = 0; n < 3; ++n)
            at = record.find('|', at) + 1;
        ASSERT_EQ(unit.switchsim("set", {key, record.substr(0, at) + texts[i].stored}), 0);
        const std::string &printed = texts[i].printed;
        // The printed form carries its own surrounding quotes. Its first and last characters are
        // cut because vlan_row adds quotes itself.
        rows.push_back(vlan_row(int(2 + i), printed.substr(1, printed.size() - 2), "Static", true));
    }
    EXPECT_EQ(list(), envelope(listed(rows), 0));
}

TEST_F(VlanPages, CreateWithAPrefixSkipsNamesInUse)
{
    // The name count "1" gives "lab" a four-digit suffix, as the expected list shows.
    ASSERT_EQ(create("9", "0", {{"name", "lab0003"}, {"count", "1"}}), empty_envelope(0));
    int before = save_count();
    // VLAN 3 would be named lab0003, which VLAN 9 already holds. So VLAN 3 is passed over, VLANs 2
    // and 4 are made, and the request still succeeds.
    EXPECT_EQ(create("2-4", "0", {{"name", "lab"}, {"count", "3"}}), empty_envelope(0));
    // The whole request saves once, not once per VLAN.
    EXPECT_EQ(save_count(), before + 1);
    EXPECT_EQ(list(), envelope(listed({vlan_row(1, "default", "Default", false), vlan_row(2, "lab0002", "Static", true),
                                       vlan_row(4, "lab0004", "Static", true), vlan_row(9, "lab0003", "Static", true)}),
                               0));
}

TEST_F(VlanPages, CreateRefusals)
{
    ASSERT_EQ(create("9", "0", {{"name", "lab"}, {"count", "1"}}), empty_envelope(0));
    const std::string before = dump();
    const int saved = save_count();
    // Every refusal must leave the stored state and the save count untouched. The state is checked
    // after each case, and the save count once after all of them.
    struct {
        const char *name, *list;
        form_fields form;
        const char *message;
    } cases[] = {
        {"a name in use", "10", {{"name", "lab"}, {"count", "1"}},
         "error|Set VLAN Name|VLAN name is Exist"},
        {"a name too long", "10", {{"name", std::string(33, 'n')}, {"count", "1"}},
         "error|Set VLAN Name|Invalid VLAN name"},
        {"no room for the VLAN id", "10-11", {{"name", std::string(29, 'p')}, {"count", "2"}},
         "error|VLAN Name|Invalid VLAN name"},
        {"a name the check refuses", "10", {{"name", "a\"b"}, {"count", "1"}},
         "error|VLAN Name|Invalid VLAN name"},
        {"a bad list", "0-3", {}, "error|VLAN List|Invalid VLAN list"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(create(c.list, "0", c.form), with_message(c.message, -1)) << c.name;
        EXPECT_EQ(dump(), before) << c.name;
    }
    EXPECT_EQ(save_count(), saved);
    // The longest prefix that leaves room for four digits.
    EXPECT_EQ(create("10", "0", {{"name", std::string(28, 'p')}, {"count", "2"}}), empty_envelope(0));
    EXPECT_EQ(config("vlan.10"), "0|0|0|" + std::string(28, 'p') + "0010");
}

TEST_F(VlanPages, DeleteAndVerify)
{
    ASSERT_EQ(create("2-6", "0"), empty_envelope(0));
    ASSERT_EQ(unit.switchsim("set", {"vlan.mgmtVid", "3"}), 0);
    // GE1 and GE2 get PVID 4 and tagged VLANs 2 and 4. The deletions below then show how the ports
    // let go of VLANs that are removed.
    ASSERT_EQ(ports_set({{"pvid", "4"}, {"tagged", "2,4"}}), empty_envelope(0));

    // Verifying changes nothing and saves.
    std::string before = dump();
    int saved = save_count();
    // Verify runs over the whole range 1-4094 and succeeds although most of those VLANs do not
    // exist.
    EXPECT_EQ(create("1-4094", "2"), empty_envelope(0));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(save_count(), saved + 1);

    // VLANs that do not exist are passed over; the default and the management
    // VLAN stay, each with a warning.
    EXPECT_EQ(create("1-4,100-200", "1"),
              envelope(R"([{"empty_json": 1}, ["warning|Del VLAN Entry|The default VLAN cannot be deleted", )"
                       R"("warning|Del VLAN Entry|The management VLAN cannot be deleted"]])",
                       -1));
    EXPECT_EQ(list(), envelope(listed({vlan_row(1, "default", "Default", false), vlan_row(3, "VLAN0003", "Static", false),
                                       vlan_row(5, "VLAN0005", "Static", true), vlan_row(6, "VLAN0006", "Static", true)}),
                               0));
    // The ports lost the deleted VLANs and fell back to the default VLAN.
    std::vector<port_row> rows = factory_rows();
    // GE1 and GE2 now differ from factory only in their untagged list, which is empty.
    rows[0].untagged = rows[1].untagged = "";
    EXPECT_EQ(ports_get(), envelope(R"([{"vlan": [{"name": "default", "vid": 1}, {"name": "VLAN0003", "vid": 3}, )"
                                    R"({"name": "VLAN0005", "vid": 5}, {"name": "VLAN0006", "vid": 6}], "status": )" +
                                        rows_text(rows) + "}]",
                                    0));
}

TEST_F(VlanPages, Rename)
{
    ASSERT_EQ(create("2-3", "0"), empty_envelope(0));
    ASSERT_EQ(unit.switchsim("vlan-dynamic", {"7", "GE5"}), 0);
    EXPECT_EQ(rename("2", "office"), empty_envelope(0));
    // Renaming VLAN 7 also turns it from Dynamic into Static.
    EXPECT_EQ(rename("7", "cameras"), empty_envelope(0)); // the dynamic VLAN becomes static
    const std::string before = dump();
    const int saved = save_count();
    EXPECT_EQ(rename("2", "office"), empty_envelope(0)); // the same name: nothing changes
    // Renaming to the same name still saves, so the save count goes up by one while the state
    // stays as it was.
    EXPECT_EQ(save_count(), saved + 1);
    EXPECT_EQ(list(), envelope(listed({vlan_row(1, "default", "Default", false), vlan_row(2, "office", "Static", true),
                                       vlan_row(3, "VLAN0003", "Static", true),
                                       vlan_row(7, "cameras", "Static", true)}),
                               0));
    EXPECT_EQ(config("vlan.7"), "10|0|0|cameras");

    struct {
        form_fields form;
        const char *message;
    } refusals[] = {
        {{{"vidValue", "0"}, {"editName", "x"}}, "error|Set VLAN Name|Invalid VLAN id"},
        {{{"vidValue", "4095"}, {"editName", "x"}}, "error|Set VLAN Name|Invalid VLAN id"},
        {{{"vidValue", "3"}, {"editName", "office"}}, "error|Set VLAN Name|VLAN name is Exist"},
        {{{"vidValue", "3"}}, "error|Set VLAN Name|Invalid VLAN name"},
        {{{"vidValue", "3"}, {"editName", ""}}, "error|Set VLAN Name|Invalid VLAN name"},
        {{{"vidValue", "3"}, {"editName", std::string(33, 'x')}}, "error|Set VLAN Name|Invalid VLAN name"},
    };
    const std::string state = dump();
    for (const auto &r : refusals)
        EXPECT_EQ(send("switch_vlan_edit_name", "", r.form).body, with_message(r.message, -1)) << r.message;
    EXPECT_EQ(dump(), state);
    // A VLAN that does not exist: its name cannot be read.
    EXPECT_EQ(rename("100", "x"), empty_envelope(11));
}

// A set saves the configuration; the file is rewritten only when the save
// changes it.
TEST_F(VlanPages, SetThatChangesNothingLeavesTheStartupConfigurationAlone)
{
    const std::string startup = unit.path("/mnt/startup-config"), kept = unit.path("/tmp/kept-startup");
    ASSERT_EQ(rename("1", "office"), empty_envelope(0));
    struct stat first;
    ASSERT_EQ(stat(startup.c_str(), &first), 0);
    // The extra hard link keeps the first file's inode in use, so a rewritten file cannot get that
    // inode number again. An inode change then always means the file was replaced. Only one
    // rewrite happens, so one link is enough.
    ASSERT_EQ(link(startup.c_str(), kept.c_str()), 0); // the old file's inode stays taken
    const int saved = save_count();

    struct Case {
        const char *name, *vlan_name;
        bool rewritten;
    } cases[] = {{"the same name", "office", false}, {"another name", "lab", true}, {"that again", "lab", false}};
    struct stat before = first;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rename("1", c.vlan_name), empty_envelope(0));
        struct stat after;
        ASSERT_EQ(stat(startup.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino != before.st_ino, c.rewritten);
        if (!c.rewritten) {
            // When the file is not rewritten, its modification time must also match to the
            // nanosecond, so it was not touched in place either.
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        }
        EXPECT_EQ(read_text(startup), dump());
        // The name is the text after the record's last '|'.
        EXPECT_EQ(config("vlan.1").substr(config("vlan.1").rfind('|') + 1), c.vlan_name);
        before = after;
    }
    EXPECT_EQ(save_count(), saved + 3) << "each set saves";
}

TEST_F(VlanPages, PortSettings)
{
    ASSERT_EQ(create("2-10", "0"), empty_envelope(0));
    // The PVID "0x0a" is read as hex 10. Mode 2 shows as Trunk, "tag" shows as Tag Only, and the
    // TPID 0x88a8 is kept.
    EXPECT_EQ(ports_set({{"pvid", "0x0a"}, {"vlanMode", "2"}, {"frametype", "tag"}, {"vlan_igrfilter", "disable"},
                         {"tagged", "2-5"}, {"untagged", "6"}, {"forbidden", "7"}, {"uplink", "enable"},
                         {"tpid", "0x88a8"}}),
              empty_envelope(0));
    // The trunk lets exactly its tagged VLANs through.
    EXPECT_EQ(config("vlan.port.0"), "2|10|1|0|1|0x88a8|2-5");
    // VLAN 6 is untagged on both ports and VLAN 7 is forbidden on both. Their records differ from
    // a plain VLAN's "0|0|0" in the first two fields and the third field respectively.
    EXPECT_EQ(config("vlan.6"), "3|3|0|VLAN0006");
    EXPECT_EQ(config("vlan.7"), "0|0|3|VLAN0007");

    // TPID 9100 on an uplink; with the uplink off the TPID is 0x8100.
    EXPECT_EQ(ports_set({{"portList", "GE3"}, {"vlanMode", "2"}, {"uplink", "enable"}, {"tpid", "9100"}}),
              empty_envelope(0));
    EXPECT_EQ(ports_set({{"portList", "GE4"}, {"vlanMode", "2"}, {"tpid", "9100"}}), empty_envelope(0));

    std::vector<port_row> rows = factory_rows();
    for (int i : {0, 1})
        rows[i] = {rows[i].port, "Trunk", 10, "Tag Only", "enable", 0x88a8, "disable", "2-5", "6", "7"};
    rows[2] = {"GE3", "Trunk", 1, "ALL", "enable", 0x9100, "enable", "", "", ""};
    rows[3] = {"GE4", "Trunk", 1, "ALL", "disable", 0x8100, "enable", "", "", ""};
    std::string vlans = R"({"name": "default", "vid": 1})";
    // Builds "VLAN00" and adds another "0" below 10, so 7 gives VLAN0007 and 10 gives VLAN0010.
    for (int vid = 2; vid <= 10; ++vid)
        vlans += R"(, {"name": "VLAN00)" + std::string(vid < 10 ? "0" : "") + std::to_string(vid) +
                 R"(", "vid": )" + std::to_string(vid) + "}";
    EXPECT_EQ(ports_get(), envelope(R"([{"vlan": [)" + vlans + R"(], "status": )" + rows_text(rows) + "}]", 0));

    // An empty list removes the port's VLANs of that kind and adds none.
    EXPECT_EQ(ports_set({{"vlanMode", "2"}, {"tagged", ""}, {"untagged", ""}, {"forbidden", ""}}), empty_envelope(0));
    EXPECT_EQ(config("vlan.port.0"), "2|1|0|1|0|0x8100|");
    EXPECT_EQ(config("vlan.6"), "0|0|0|VLAN0006");
    EXPECT_EQ(config("vlan.7"), "0|0|0|VLAN0007");
}

TEST_F(VlanPages, PortSettingRefusals)
{
    ASSERT_EQ(create("2-5", "0"), empty_envelope(0));
    const std::string before = dump();
    const int saved = save_count();
    struct {
        form_fields form;
        const char *message;
        int status;
    } cases[] = {
        {{{"pvid", "6"}}, "Invalid PVID", -2},
        {{{"pvid", "0"}}, "Invalid PVID", -2},
        {{{"pvid", "abc"}}, "Invalid PVID", -2},
        {{{"vlanMode", "4"}}, "Invalid VLAN Mode", -2},
        {{{"vlanMode", " 1"}}, "Invalid VLAN Mode", -2},
        {{{"frametype", "ALL"}}, "Invalid Frame Type", -2},
        {{{"vlan_igrfilter", "on"}}, "Invalid Ingress Filter", -2},
        {{{"tagged", "2-x"}}, "Invalid Tagged VLAN", -2},
        {{{"forbidden", "0"}}, "Invalid Forbidden VLAN", -2},
        {{{"untagged", "4095"}}, "Invalid Untagged VLAN", -2},
        {{{"uplink", "yes"}}, "Invalid Uplink", -2},
        {{{"tpid", "8200"}}, "Invalid TPID", -2},
        {{{"portList", "GE1,GE99"}}, "warning|STR2LPM_rx|Invalid port list", -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ports_set(c.form), with_message(c.message, c.status)) << c.message;
    }
    // With no form at all, the port list is the first thing the page reports as missing.
    EXPECT_EQ(send("switch_lan_vlanmanagement", "interface_set").body, with_message("Invalid Port List", -2));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(save_count(), saved);
}

TEST_F(VlanPages, LevelRefusals)
{
    const std::string user = user_session();
    // Each form names its action inside the form, and send's action argument is empty.
    // form[0].second then labels each case.
    const form_fields refused[] = {
        {{"action", "switch_vlan_create_vlan"}, {"vlanlist", "2"}},
        {{"action", "switch_vlan_edit_name"}, {"vidValue", "1"}, {"editName", "x"}},
        {{"action", "switch_lan_vlanmanagement"}, {"operation", "interface_set"}},
    };
    const std::string before = dump();
    for (const form_fields &form : refused)
        EXPECT_EQ(send("", "", form, {.cookie = user}).body, with_message("Permission denied", -1)) << form[0].second;
    // Even reading needs a session, so an empty cookie is refused.
    EXPECT_EQ(send("switch_lan_vlanmanagement", "interface_get", {}, {.cookie = ""}).body,
              with_message("Permission denied", -1));
    EXPECT_EQ(dump(), before);
}

TEST_F(VlanPages, FailingCalls)
{
    ASSERT_EQ(create("2-3", "0"), empty_envelope(0));
    // The requests run in the order of this array while it is built. The reads after the loop
    // therefore see the combined result of every case.
    struct {
        const char *name;
        std::string reply;
        std::string expected;
    } cases[] = {
        {"create", create("4-5", "0", {}, "sal_vlan_adminEntry_create:1:1"),
         with_message("warning|Create VLAN Entry|General failure", -1)},
        {"verify", create("2", "2", {}, "sal_vlan_adminEntry_get:1:1"),
         with_message("warning|Get VLAN Entry|General failure", -1)},
        {"delete", create("2", "1", {}, "sal_vlan_adminEntry_destroy:1:1"),
         with_message("warning|Del VLAN Entry|General failure", -1)},
        {"list", list("sal_vlan_operEntrySort_get:2:14"), empty_envelope(14)},
        {"rename", rename("3", "x", "sal_vlan_name_set:1:1"),
         with_message("error|VLAN List|General failure", -1)},
        {"name read", rename("3", "x", "sal_vlan_name_get:1:14"), empty_envelope(14)},
        {"port set", ports_set({{"tagged", "2"}}, "sal_vlan_portAdminVlanmask_add:1:1"),
         with_message("warning|Set Port Tagged VLAN|General failure", -1)},
        {"VLAN set", ports_get("sal_vlan_adminEntryExist_get:1:14"),
         with_message("error|Get VLAN list|Configuration store unavailable", 14)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.reply, c.expected) << c.name;
    // VLAN 5 was made, 4 was not; the failing port kept going with the next.
    EXPECT_EQ(config("vlan.4"), "<absent>");
    EXPECT_EQ(config("vlan.5"), "0|0|0|VLAN0005");
    EXPECT_EQ(config("vlan.2"), "2|0|0|VLAN0002");

    // A port whose PVID cannot be read is left out with a warning.
    std::vector<port_row> rows = factory_rows();
    // GE2 shows tagged 2 from the port set above, and no untagged VLAN.
    rows[1].tagged = "2";
    rows[1].untagged = "";
    rows[0].untagged = "";
    // GE1's PVID read fails, so GE1 drops out of the status list. The reply still carries the
    // other rows, with status -1 and the warning.
    rows.erase(rows.begin());
    EXPECT_EQ(ports_get("sal_vlan_portAdminPvid_get:1:1"),
              with_message("warning|Get Port PVID|General failure", -1,
                           R"({"vlan": [{"name": "default", "vid": 1}, {"name": "VLAN0002", "vid": 2}, )"
                           R"({"name": "VLAN0003", "vid": 3}, {"name": "VLAN0005", "vid": 5}], "status": )" +
                               rows_text(rows) + "}"));
}

} // namespace
