// The AAA page against a fresh unit: login method lists and the list each
// application logs in with (followed by a real login), management access
// lists and their entries, the event-log lines of their changes, codes
// checked before use, and one failing platform call in each operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/page_client.h"

namespace {

// The administrator's password on a fresh unit; the logins below use it to tell whether the HTTP
// login list admits the local account.
constexpr char kFactoryPassword[] = "tkbxv";

// Fixture whose helpers send every request to the security_AAA page and read the unit's event log.
class AaaPage : public page_test {
  protected:
    // The form and the send options default to empty, so op("get_acl") sends the operation alone.
    page_reply op(const std::string &operation, const form_fields &form = {}, const send_options &how = {})
    {
        return send("security_AAA", operation, form, how);
    }
    std::string event_log() const
    {
        // A log file that does not exist yet reads as empty, so logged() also works before the
        // first line is written.
        return unit.exists("/var/log/eventlog") ? unit.read_file("/var/log/eventlog") : "";
    }
    // The event-log lines written by `fn`.
    template <typename F>
    std::string logged(F fn)
    {
        const std::string before = event_log();
        fn();
        // The new lines are whatever follows the old length. This holds only while fn appends to
        // the log; a log that shrank during fn would make substr throw.
        return event_log().substr(before.size());
    }
};

// Rows go inside a "status" array of a single object, which envelope wraps with status 0.
std::string status_rows(const std::string &rows) { return envelope(R"([{"status": [)" + rows + "]}]", 0); }

std::string profile(const std::string &name, const std::string &methods)
{
    // One method-list row as get_profile shows it: the list's name and its methods joined by
    // commas.
    return R"({"prof": ")" + name + R"(", "sel_method": ")" + methods + R"("})";
}

std::string appl_rows(const std::vector<std::string> &lists)
{
    // A row's position in `lists` is the application's code. For example, edit_appl with "appl" 3
    // changes the fourth row, HTTP.
    const char *names[] = {"Console", "Telnet", "SSH", "HTTP", "HTTPS"};
    std::string rows;
    for (size_t i = 0; i < lists.size(); ++i)
        rows += std::string(i ? ", " : "") + R"({"appl": ")" + names[i] + R"(", "sel_profile": ")" + lists[i] + R"("})";
    return envelope(R"([{"AAA_appl": [)" + rows + "]}]", 0);
}

TEST_F(AaaPage, MethodListsAreStoredAndListed)
{
    // A fresh unit has one list, "default", holding Local alone.
    EXPECT_EQ(op("get_profile").body, status_rows(profile("default", "Local")));
    struct Case {
        const char *methods; // nullptr: no "methods"
        const char *shown;
    } cases[] = {
        {"TACACS,Local,Bogus", "TACACS+,Local"},
        {"None,Local,RADIUS,TACACS,Local,RADIUS,None", "None,Local,RADIUS,TACACS+,Local"},
        {"RADIUS", "RADIUS"},
        {"", ""},
        {nullptr, ""},
    };
    // Each case edits list "p" again. Unknown names such as "Bogus" are dropped, TACACS shows as
    // TACACS+, and repeats stay. Of the seven names given in the second case, only the first five
    // are kept. An empty or absent "methods" leaves the list empty.
    for (const Case &c : cases) {
        form_fields form = {{"profile_name", "p"}};
        if (c.methods)
            form.push_back({"methods", c.methods});
        // edit_profile of a name not yet present creates it, since "p" is listed after the first
        // pass.
        EXPECT_EQ(op("edit_profile", form).body, empty_envelope(0)) << c.shown;
        EXPECT_EQ(op("get_profile").body, status_rows(profile("default", "Local") + ", " + profile("p", c.shown)))
            << c.shown;
    }
    EXPECT_EQ(op("add_profile", {{"profile_name", "a-list"}, {"methods", "Local"}}).body, empty_envelope(0));
    // Lists come back ordered by name, so "a-list" comes before "default".
    EXPECT_EQ(op("get_profile").body,
              status_rows(profile("a-list", "Local") + ", " + profile("default", "Local") + ", " + profile("p", "")));
    EXPECT_EQ(op("del_profile", {{"profile_name", "p"}}).body, empty_envelope(0));
    // A second delete of the same name finds nothing and answers with status 11.
    EXPECT_EQ(op("del_profile", {{"profile_name", "p"}}).body,
              with_message("error|_AAA_del_profile|Entry not found", 11));
    EXPECT_EQ(op("add_profile", {{"methods", "Local"}}).body,
              with_message("_AAA_add_profile: profile name not present", -1));
    EXPECT_EQ(op("del_profile").body, with_message("_AAA_del_profile: profile name not present", -1));
    // Seven saves: five edits, one add and one delete. The refused delete and the two requests
    // without a name save nothing.
    EXPECT_EQ(save_count(), 7);
    // A user's session may read the lists, and "p" is gone from them.
    EXPECT_EQ(op("get_profile", {}, {.cookie = user_session()}).body,
              status_rows(profile("a-list", "Local") + ", " + profile("default", "Local")));
    // Twenty lists at most, "default" among them.
    for (int i = 0; i < 18; ++i)
        ASSERT_EQ(op("add_profile", {{"profile_name", "l" + std::to_string(i)}}).body, empty_envelope(0)) << i;
    // With "a-list", "default" and the eighteen "l" lists there are twenty, so the next add is
    // refused as full with status 13.
    EXPECT_EQ(op("add_profile", {{"profile_name", "one-more"}}).body,
              with_message("error|_AAA_add_profile:methods|Table is full", 13));
}

TEST_F(AaaPage, ApplicationListDecidesTheLogin)
{
    // Every application starts on "default".
    EXPECT_EQ(op("get_appl").body, appl_rows({"default", "default", "default", "default", "default"}));
    // A login of the administrator replaces its session: requests go on
    // with the newest.
    cookie = login("admin", kFactoryPassword);
    ASSERT_FALSE(cookie.empty());
    // A list of RADIUS alone, whose server refuses, for HTTP.
    ASSERT_EQ(op("add_profile", {{"profile_name", "far"}, {"methods", "RADIUS"}}).body, empty_envelope(0));
    // The simulated RADIUS server is set to refuse; the "0" given further down makes it admit.
    sim("radius", {"289"});
    EXPECT_EQ(op("edit_appl", {{"appl", "3"}, {"profile", "far"}}).body, empty_envelope(0));
    EXPECT_EQ(op("get_appl").body, appl_rows({"default", "default", "default", "far", "default"}));
    // HTTP logins now go through "far" alone, so even the administrator is refused.
    EXPECT_EQ(login("admin", kFactoryPassword), "");
    // The list changed: RADIUS admits an account the unit does not have.
    sim("radius", {"0"});
    // While the server admits, an account the unit does not hold still gets a session.
    EXPECT_FALSE(login("someone", "pw").empty());
    ASSERT_EQ(op("edit_profile", {{"profile_name", "far"}, {"methods", "Local"}}).body, empty_envelope(0));
    // With "far" switched to Local, that account is refused and the administrator gets in again.
    EXPECT_EQ(login("someone", "pw"), "");
    cookie = login("admin", kFactoryPassword);
    EXPECT_FALSE(cookie.empty());
    // Deleting the list sends HTTP back to "default"; the choice survives a
    // restart.
    ASSERT_EQ(op("edit_profile", {{"profile_name", "far"}, {"methods", "RADIUS"}}).body, empty_envelope(0));
    sim("restart", {});
    sim("radius", {"289"});
    // The restart came between the choice and this login, yet HTTP still goes through "far" and
    // its refusing server.
    EXPECT_EQ(login("admin", kFactoryPassword), "");
    EXPECT_EQ(op("del_profile", {{"profile_name", "far"}}).body, empty_envelope(0));
    EXPECT_EQ(op("get_appl").body, appl_rows({"default", "default", "default", "default", "default"}));
    // With "far" gone, HTTP reads "default" again, and the administrator gets in although the
    // server still refuses.
    EXPECT_FALSE(login("admin", kFactoryPassword).empty());
}

TEST_F(AaaPage, ApplicationChoiceIsChecked)
{
    // Codes 5, -1 and "x" are all refused. With five rows in get_appl, 5 is one past the last
    // application.
    struct Case {
        form_fields form;
        std::string reply;
    } cases[] = {
        {{{"profile", "default"}}, with_message("_AAA_edit_appl: application is not present", -1)},
        {{{"appl", "5"}, {"profile", "default"}}, with_message("_AAA_edit_appl: application is invalid", -1)},
        {{{"appl", "-1"}, {"profile", "default"}}, with_message("_AAA_edit_appl: application is invalid", -1)},
        {{{"appl", "x"}, {"profile", "default"}}, with_message("_AAA_edit_appl: application is invalid", -1)},
        {{{"appl", "1"}}, with_message("_AAA_edit_appl profile not present", -1)},
        {{{"appl", "1"}, {"profile", "nosuch"}}, with_message("error|_AAA_edit_appl:profile|Entry not found", 11)},
    };
    // Every case is refused before any change: the dump is compared once all of them have run, and
    // nothing is saved.
    const std::string before = dump();
    for (const Case &c : cases)
        EXPECT_EQ(op("edit_appl", c.form).body, c.reply);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(save_count(), 0);
}

// ---- Management access lists ---------------------------------------------------

std::string acl_row(const std::string &name, bool active, bool one_active, int rules)
{
    // One access-list row: its name, its state as text, whether any list is active ("1" or "0"),
    // and its entry count.
    return R"({"prof": ")" + name + R"(", "active": ")" + (active ? "Active" : "Inactive") + R"(", "one_active": ")" +
           (one_active ? "1" : "0") + R"(", "rule": )" + std::to_string(rules) + "}";
}

TEST_F(AaaPage, AccessListsAndTheirLogLines)
{
    // With no lists, get_acl answers with a bare envelope rather than an empty status array.
    EXPECT_EQ(op("get_acl").body, empty_envelope(0));
    std::string lines = logged([&] {
        EXPECT_EQ(op("add_acl", {{"acl_name", "mgmt"}}).body, empty_envelope(0));
        EXPECT_EQ(op("add_acl", {{"acl_name", "lab"}}).body, empty_envelope(0));
        EXPECT_EQ(op("add_acl", {{"acl_name", "lab"}}).body,
                  with_message("error|_AAA_add_acl_profile|Entry already exists", 12));
    });
    // The refused duplicate still writes a "created" line, so two lists give three lines.
    EXPECT_EQ(lines, "notice Port ACL Profile (mgmt) is created by admin.\n"
                     "notice Port ACL Profile (lab) is created by admin.\n"
                     "notice Port ACL Profile (lab) is created by admin.\n");
    // Rows come ordered by name, and no list is active yet.
    EXPECT_EQ(op("get_acl").body, status_rows(acl_row("lab", false, false, 0) + ", " + acl_row("mgmt", false, false, 0)));
    lines = logged([&] {
        EXPECT_EQ(op("active_acl", {{"acl_name", "mgmt"}}).body, empty_envelope(0));
        EXPECT_EQ(op("del_acl", {{"acl_name", "mgmt"}}).body,
                  with_message("error|_AAA_del_acl_profile|Invalid input", 3));
    });
    // Deleting the active list is refused with status 3, yet a "deleted" line is still logged.
    EXPECT_EQ(lines, "notice Port ACL Profile (mgmt) is activated by admin.\n"
                     "notice Port ACL Profile (mgmt) is deleted by admin.\n");
    // Once "mgmt" is active, "one_active" is "1" on every row, while "active" marks "mgmt" alone.
    EXPECT_EQ(op("get_acl").body, status_rows(acl_row("lab", false, true, 0) + ", " + acl_row("mgmt", true, true, 0)));
    lines = logged([&] {
        EXPECT_EQ(op("deactive_acl", {{"acl_name", "mgmt"}}).body, empty_envelope(0));
        EXPECT_EQ(op("del_acl", {{"acl_name", "lab"}}).body, empty_envelope(0));
    });
    EXPECT_EQ(lines, "notice Port ACL Profile (mgmt) is deactivated by admin.\n"
                     "notice Port ACL Profile (lab) is deleted by admin.\n");
    EXPECT_EQ(op("get_acl").body, status_rows(acl_row("mgmt", false, false, 0)));
    // Five saves: the two adds, the activation, the deactivation and the delete of "lab". The
    // refused duplicate and the refused delete save nothing.
    EXPECT_EQ(save_count(), 5);
    // A missing name changes and logs nothing.
    const struct {
        const char *operation, *message;
    } missing[] = {
        {"add_acl", "_AAA_add_acl_profile: profile name not present"},
        {"del_acl", "_AAA_del_acl_profile: profile name not present"},
        {"active_acl", "_AAA_active_acl_profile: profile name not present"},
        {"deactive_acl", "_AAA_deactive_acl_profile: profile name not present"},
    };
    lines = logged([&] {
        for (const auto &m : missing)
            EXPECT_EQ(op(m.operation).body, with_message(m.message, -1));
    });
    EXPECT_EQ(lines, "");
    EXPECT_EQ(save_count(), 5);
}

// ---- Entries --------------------------------------------------------------------

// The "ports" rows of get_ace: physical ports GE1 to GE28.
std::string port_rows()
{
    std::string rows;
    for (int p = 1; p <= 28; ++p)
        rows += std::string(p > 1 ? ", " : "") + R"({"port": "GE)" + std::to_string(p) + R"("})";
    return "[" + rows + "]";
}

std::string ace_get(const std::string &acls, const std::string &status = "")
{
    // "ports" is always listed, but "status" only when entries are given; with none, the object
    // ends after "acls".
    std::string data = R"([{"ports": )" + port_rows() + R"(, "acls": [)" + acls + "]";
    if (!status.empty())
        data += R"(, "status": [)" + status + "]";
    return envelope(data + "}]", 0);
}

// The form codes map as the shown rows tell: service 1 is HTTP, 4 is SSH and 6 is ALL; actionid 1
// is Permit and 2 is Deny; ip_version 0 is All, 1 is IPv4 and 2 is IPv6. Port ranges are written
// "GE1-4" here.
const form_fields kIpv4Entry = {{"acl_name", "mgmt"},         {"priority", "5"},
                                {"service", "1"},             {"actionid", "2"},
                                {"ip_version", "1"},          {"ipv4_Address", "192.168.1.0"},
                                {"ipv4_subnetMask", "255.255.255.0"}, {"ports", "GE1-4,GE7"}};

// The form with `name` set to `value` (added when it has none).
form_fields with(form_fields form, const std::string &name, const std::string &value)
{
    // Only the first field carrying that name is changed.
    for (auto &f : form)
        if (f.first == name) {
            f.second = value;
            return form;
        }
    form.push_back({name, value});
    return form;
}
form_fields without(const form_fields &form, const std::string &name)
{
    // Every field named `name` is left out, not just the first.
    form_fields out;
    for (const auto &f : form)
        if (f.first != name)
            out.push_back(f);
    return out;
}

// The row get_ace shows for kIpv4Entry: "GE1-4" comes back as "GE1-GE4", and activeAcl is "0"
// while "mgmt" is inactive.
constexpr char kDenyRow[] = R"({"acl_name": "mgmt", "priority": 5, "service": "HTTP", "activeAcl": "0", )"
                            R"("action": "Deny", "sel_ports": "GE1-GE4,GE7", "ip_version": "IPv4", )"
                            R"("ip_addr": "192.168.1.0", "ip_mask": "255.255.255.0"})";

TEST_F(AaaPage, EntriesAreAddedInPriorityOrderAndLogged)
{
    // Before any list exists, "acls" is empty and no "status" is sent.
    EXPECT_EQ(op("get_ace").body, ace_get(""));
    ASSERT_EQ(op("add_acl", {{"acl_name", "mgmt"}}).body, empty_envelope(0));
    std::string lines = logged([&] {
        EXPECT_EQ(op("add_ace", kIpv4Entry).body, empty_envelope(0));
        EXPECT_EQ(op("add_ace", {{"acl_name", "mgmt"}, {"priority", "2"}, {"service", "6"}, {"actionid", "1"},
                                 {"ip_version", "2"}, {"ipv6_Address", "2001:db8::1"}, {"ipv6_subnetMask", "64"},
                                 {"ports", "GE28"}})
                      .body,
                  empty_envelope(0));
        // No actionid is given, and the entry shows as Deny. With ip_version 0 and empty ports,
        // the address, mask and ports are all stored empty.
        EXPECT_EQ(op("add_ace", {{"acl_name", "mgmt"}, {"priority", "9"}, {"service", "4"}, {"ip_version", "0"},
                                 {"ports", ""}})
                      .body,
                  empty_envelope(0));
    });
    // The log keeps the port text as the form gave it. Deny is written "Action: Deny" with a
    // space, and two spaces come before "to".
    EXPECT_EQ(lines,
              "notice Port ACE with Priority:5,Service:HTTP,Action: Deny,Port:GE1-4,GE7,IP version:IPv4 is added  to "
              "ACL(mgmt) by admin.\n"
              "notice Port ACE with Priority:2,Service:ALL,Action:Permit,Port:GE28,IP version:IPv6 is added  to "
              "ACL(mgmt) by admin.\n"
              "notice Port ACE with Priority:9,Service:SSH,Action: Deny,Port:,IP version:ALL is added  to "
              "ACL(mgmt) by admin.\n");
    // Entries come back ordered by priority (2, 5, 9), not in the order they were added. An IPv6
    // mask is a JSON number, an IPv4 mask a string.
    const std::string rows =
        R"({"acl_name": "mgmt", "priority": 2, "service": "ALL", "activeAcl": "0", "action": "Permit", )"
        R"("sel_ports": "GE28", "ip_version": "IPv6", "ip_addr": "2001:db8::1", "ip_mask": 64}, )" +
        std::string(kDenyRow) +
        R"(, {"acl_name": "mgmt", "priority": 9, "service": "SSH", "activeAcl": "0", "action": "Deny", )"
        R"("sel_ports": "", "ip_version": "All", "ip_addr": "", "ip_mask": ""})";
    EXPECT_EQ(op("get_ace").body, ace_get(R"({"acl": "mgmt"})", rows));
    ASSERT_EQ(op("active_acl", {{"acl_name", "mgmt"}}).body, empty_envelope(0));
    // Every "activeAcl" flag turns to "1" once "mgmt" is active. 16 is the length of the searched
    // text; the new text has the same length, so each pass finds the next old flag.
    std::string active_rows = rows;
    for (size_t at; (at = active_rows.find(R"("activeAcl": "0")")) != std::string::npos;)
        active_rows.replace(at, 16, R"("activeAcl": "1")");
    // A user's session gets the entries but an empty "acls" list.
    EXPECT_EQ(op("get_ace", {}, {.cookie = user_session()}).body, ace_get("", active_rows));

    lines = logged([&] {
        EXPECT_EQ(op("del_ace", {{"acl_profile", "mgmt"}, {"priority", "9"}}).body, empty_envelope(0));
        EXPECT_EQ(op("del_ace", {{"acl_profile", "mgmt"}, {"priority", "9"}}).body,
                  with_message("error|_AAA_del_ace|Entry not found", 11));
    });
    // The second delete finds no entry (status 11) but still logs a "removed" line.
    EXPECT_EQ(lines, "notice Port ACE is removed from ACL(mgmt) by admin.\n"
                     "notice Port ACE is removed from ACL(mgmt) by admin.\n");
    // An empty list name counts as absent and is reported under the _AAA_del_profile tag.
    EXPECT_EQ(op("del_ace", {{"acl_profile", ""}, {"priority", "9"}}).body,
              with_message("_AAA_del_profile: acl_profile not present", -1));
    EXPECT_EQ(op("del_ace", {{"acl_profile", "mgmt"}}).body, with_message("_AAA_del_ace: priority not present", -1));
}

TEST_F(AaaPage, EntryValuesAreCheckedBeforeUse)
{
    ASSERT_EQ(op("add_acl", {{"acl_name", "mgmt"}}).body, empty_envelope(0));
    struct Case {
        const char *operation;
        form_fields form;
        std::string reply;
    } cases[] = {
        {"add_ace", without(kIpv4Entry, "acl_name"), with_message("_AAA_add_ace: acl_name  not present", -1)},
        {"edit_ace", without(kIpv4Entry, "acl_name"), with_message("_AAA_edit_ace: acl_name  not present", -1)},
        {"add_ace", without(kIpv4Entry, "priority"), with_message("_AAA_edit_ace: priority  not present", -1)},
        {"add_ace", without(kIpv4Entry, "service"), with_message("_AAA_add_ace: service is invalid", -1)},
        {"add_ace", with(kIpv4Entry, "service", "7"), with_message("_AAA_add_ace: service is invalid", -1)},
        {"edit_ace", with(kIpv4Entry, "service", "0"), with_message("_AAA_edit_ace: service is invalid", -1)},
        {"add_ace", without(kIpv4Entry, "ip_version"), with_message("_AAA_add_ace: ip_version not present", -1)},
        {"add_ace", with(kIpv4Entry, "ip_version", "3"), with_message("_AAA_add_ace: ip_version is invalid", -1)},
        {"add_ace", with(kIpv4Entry, "ipv4_Address", "192.168.1.300"),
         with_message("_AAA_add_ace:Illegal IPv4 Address", -1)},
        {"edit_ace", with(kIpv4Entry, "ipv4_Address", "any"), with_message("_AAA_edit_ace:Illegal IPv4 Address", -1)},
        {"add_ace", with(kIpv4Entry, "ipv4_subnetMask", "255.255.0"),
         with_message("_AAA_add_ace:Illegal IPv4 Mask", -1)},
        {"add_ace", with(with(kIpv4Entry, "ip_version", "2"), "ipv6_Address", "2001::db8::1"),
         with_message("_AAA_add_ace:Illegal IPv6 Address", -1)},
        {"add_ace", without(kIpv4Entry, "ports"), with_message("_AAA_add_ace:ports", -1)},
        {"edit_ace", without(kIpv4Entry, "ports"), with_message("_AAA_edit_ace:ports", -1)},
    };
    // A missing priority is reported under _AAA_edit_ace even for add_ace. Service 0 and 7 are
    // refused just like a missing service, and ip_version 3 is past the accepted codes.
    std::string lines = logged([&] {
        for (const Case &c : cases)
            EXPECT_EQ(op(c.operation, c.form).body, c.reply) << c.operation << " " << c.reply;
    });
    EXPECT_EQ(lines, ""); // refused before "ports" was read
    // A port that does not convert: refused, and logged as the form gave it.
    lines = logged([&] {
        // GE99 is past the 28 ports, so the list does not convert and the reply carries the
        // converter's warning, yet the "added" line is still written.
        EXPECT_EQ(op("add_ace", with(kIpv4Entry, "ports", "GE1,GE99")).body,
                  with_message("warning|STR2LPM_rx|Invalid port list", -1));
    });
    EXPECT_EQ(lines, "notice Port ACE with Priority:5,Service:HTTP,Action: Deny,Port:GE1,GE99,IP version:IPv4 is "
                     "added  to ACL(mgmt) by admin.\n");
    // Nothing was stored for "mgmt".
    EXPECT_EQ(op("get_ace").body, ace_get(R"({"acl": "mgmt"})"));
    // One save, the add_acl; the refused entry saved nothing.
    EXPECT_EQ(save_count(), 1);
}

TEST_F(AaaPage, FailedEditKeepsTheOldEntry)
{
    ASSERT_EQ(op("add_acl", {{"acl_name", "mgmt"}}).body, empty_envelope(0));
    ASSERT_EQ(op("add_ace", kIpv4Entry).body, empty_envelope(0));
    const std::string before = op("get_ace").body;
    ASSERT_EQ(before, ace_get(R"({"acl": "mgmt"})", kDenyRow));
    // The replacement refused by the switch (a prefix over 128), or its add
    // failing: the deny entry is back.
    const form_fields bad_prefix = with(with(with(kIpv4Entry, "ip_version", "2"), "ipv6_Address", "::1"), "actionid",
                                        "1");
    form_fields refused = bad_prefix;
    refused.push_back({"ipv6_subnetMask", "200"});
    // The switch refuses the replacement with status 3, and the old deny entry is still listed.
    EXPECT_EQ(op("edit_ace", refused).body, with_message("error|_AAA_edit_ace|Invalid input", 3));
    EXPECT_EQ(op("get_ace").body, before);
    // The forced failure hits the add of the replacement. The reply carries its status 13, and
    // get_ace still shows the deny entry.
    EXPECT_EQ(op("edit_ace", with(kIpv4Entry, "actionid", "1"), {.fail = "sal_acl_mgmt_ace_add:1:13"}).body,
              with_message("error|_AAA_edit_ace|Table is full", 13));
    EXPECT_EQ(op("get_ace").body, before);
    // Two saves, for the list and the first entry; the two failed edits save nothing.
    EXPECT_EQ(save_count(), 2);
    // A good edit replaces it.
    std::string lines = logged([&] {
        EXPECT_EQ(op("edit_ace", with(kIpv4Entry, "actionid", "1")).body, empty_envelope(0));
    });
    EXPECT_EQ(lines, "notice Port ACE with Priority:5,Service:HTTP,Action:Permit,Port:GE1-4,GE7,IP version:IPv4 is "
                     "edited to ACL(mgmt) by admin.\n");
    std::string permit = kDenyRow;
    // Compared with kDenyRow, the action is the only change in the row.
    permit.replace(permit.find("Deny"), 4, "Permit");
    EXPECT_EQ(op("get_ace").body, ace_get(R"({"acl": "mgmt"})", permit));
}

TEST_F(AaaPage, EachOperationReportsItsFailingCall)
{
    ASSERT_EQ(op("add_acl", {{"acl_name", "mgmt"}}).body, empty_envelope(0));
    ASSERT_EQ(op("add_ace", kIpv4Entry).body, empty_envelope(0));
    // The dump is taken after the setup, so the final comparison covers only the failing
    // operations.
    const std::string before = dump();
    struct Case {
        const char *operation;
        form_fields form;
        const char *fail;
        std::string reply;
    } cases[] = {
        {"get_profile", {}, "sal_aaa_authList_getByIdx:2:14", empty_envelope(14)},
        {"add_profile", {{"profile_name", "p"}}, "sal_aaa_authList_set:1:1",
         with_message("error|_AAA_add_profile:methods|General failure", 1)},
        {"edit_profile", {{"profile_name", "p"}}, "sal_aaa_authList_set:1:14",
         with_message("error|_AAA_add_profile:methods|Configuration store unavailable", 14)},
        {"del_profile", {{"profile_name", "default"}}, "", with_message("error|_AAA_del_profile|Invalid input", 3)},
        {"get_appl", {}, "sal_aaa_loginAuthListName_get:3:14", empty_envelope(14)},
        {"edit_appl", {{"appl", "0"}, {"profile", "default"}}, "sal_aaa_loginAuthList_set:1:1",
         with_message("error|_AAA_edit_appl:profile|General failure", 1)},
        {"get_acl", {}, "sal_acl_mgmt_list_acenum_get:1:14", empty_envelope(14)},
        {"add_acl", {{"acl_name", "x"}}, "sal_acl_mgmt_list_add:1:1",
         with_message("error|_AAA_add_acl_profile|General failure", 1)},
        {"del_acl", {{"acl_name", "mgmt"}}, "sal_acl_mgmt_list_del:1:1",
         with_message("error|_AAA_del_acl_profile|General failure", 1)},
        {"active_acl", {{"acl_name", "mgmt"}}, "sal_acl_mgmt_class_set:1:1",
         with_message("error|_AAA_active_acl_profile|General failure", 1)},
        {"deactive_acl", {{"acl_name", "mgmt"}}, "sal_acl_mgmt_class_del:1:1",
         with_message("error|_AAA_deactive_acl_profile|General failure", 1)},
        {"get_ace", {}, "sal_acl_mgmt_ace_get:1:14", empty_envelope(14)},
        {"add_ace", with(kIpv4Entry, "priority", "6"), "sal_acl_mgmt_ace_add:1:1",
         with_message("error|_AAA_add_ace|General failure", 1)},
        {"edit_ace", kIpv4Entry, "sal_acl_mgmt_ace_get:1:14",
         with_message("error|_AAA_edit_ace|Configuration store unavailable", 14)},
        {"del_ace", {{"acl_profile", "mgmt"}, {"priority", "5"}}, "sal_acl_mgmt_ace_del:1:1",
         with_message("error|_AAA_del_ace|General failure", 1)},
    };
    // A reading operation answers with a bare envelope carrying the forced status; a change
    // answers with the call's message and that status. edit_profile fails under the
    // _AAA_add_profile tag, edit_ace fails while reading the old entry, and "default" cannot be
    // deleted even with no forced failure.
    for (const Case &c : cases)
        EXPECT_EQ(op(c.operation, c.form, {.fail = c.fail}).body, c.reply) << c.operation;
    // No failing operation leaves a change behind.
    EXPECT_EQ(dump(), before);
}

} // namespace
