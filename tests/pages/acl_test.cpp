// The access control list page against a fresh unit: lists, their entries in
// both layouts as the page lists them back, bindings, values refused before
// any change, and one failing platform call in each operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/page_client.h"

namespace {

// A row of "acl_binding_get" for physical port p (0 to 27).
std::string binding_row(int p, const std::string &mac = "", const std::string &v4 = "", const std::string &v6 = "")
{
    // Port p is shown as "GE" followed by p plus one, so p = 4 gives "GE5"; an empty name stands
    // for no list of that kind bound to the port.
    return R"({"name": "GE)" + std::to_string(p + 1) + R"(", "bindmacacl": ")" + mac + R"(", "bindipv4acl": ")" +
           v4 + R"(", "bindipv6acl": ")" + v6 + R"("})";
}
// The whole binding reply: ports 0 to 27, `changed` rows in place.
std::string bindings(const std::vector<std::pair<int, std::string>> &changed = {})
{
    // Builds exactly 28 rows, one per port 0 to 27, with nothing bound unless `changed` names the
    // port.
    std::string rows;
    for (int p = 0; p < 28; ++p) {
        std::string row = binding_row(p);
        // If a port appears more than once in `changed`, the last matching row is the one kept,
        // because each match overwrites the row.
        for (const auto &c : changed)
            if (c.first == p)
                row = c.second;
        // A separator goes before every row but the first, so with p = 0 nothing is prepended and
        // the list has no leading comma.
        rows += (p ? ", " : "") + row;
    }
    // Same shape and status 0 as rows_envelope, so a test can compare a whole binding reply
    // against it directly.
    return envelope(R"([{"status": [)" + rows + "]}]", 0);
}

// The reply of a list of rows under "status".
std::string rows_envelope(const std::string &rows) { return envelope(R"([{"status": [)" + rows + "]}]", 0); }

// Every helper targets the "acl_general_setup" page; list types 1, 2 and 3 are the MAC, IPv4 and
// IPv6 kinds, as the binding titles and entry layouts below show.
class AclPage : public page_test {
  protected:
    // `fail` names one platform call to fail during this request, such as "sal_ace_entry_del:1:1";
    // when it is empty, nothing is made to fail.
    page_reply op(const std::string &operation, const form_fields &form = {}, const std::string &fail = "")
    {
        return send("acl_general_setup", operation, form, {.fail = fail});
    }
    std::string make_list(const std::string &name, int type)
    {
        // Only the reply body is returned; the tests compare it whole against an expected
        // envelope.
        return op("acl_entry_addbyName", {{"name", name}, {"type", std::to_string(type)}}).body;
    }
    std::string add(const form_fields &form, const std::string &fail = "")
    {
        return op("ace_entry_addbyName", form, fail).body;
    }
    // Without a name, the reply covers every list of the type in one flat array, and its field
    // order differs from the named layout.
    std::string entries(const std::string &type, const std::string &name = "")
    {
        form_fields form = {{"type", type}};
        // An empty name is left out of the form rather than sent as an empty value, because that
        // is what selects the all-lists layout.
        if (!name.empty())
            form.push_back({"name", name});
        return op("ace_entry_Name_get", form).body;
    }
    // Lists of one type are numbered from 1 in creation order, and the numbering closes up after a
    // delete.
    std::string names(int type) { return op("acl_entry_Name_get", {{"type", std::to_string(type)}}).body; }
};

// ---- Lists ------------------------------------------------------------------

TEST_F(AclPage, ListsAreMadeListedAndDeleted)
{
    EXPECT_EQ(names(2), empty_envelope(0)); // no list of the type: no "status"
    EXPECT_EQ(make_list("web", 2), empty_envelope(0));
    EXPECT_EQ(make_list("cams", 2), empty_envelope(0));
    EXPECT_EQ(make_list("macs", 1), empty_envelope(0));
    // Each successful change saves the startup configuration once, so the three creations give a
    // count of 3.
    EXPECT_EQ(save_count(), 3);
    // Lists are kept per type: "macs" is index 1 of type 1, even though it was made after the two
    // type-2 lists.
    EXPECT_EQ(names(2), rows_envelope(R"({"index": 1, "name": "web", "type": 2}, )"
                                      R"({"index": 2, "name": "cams", "type": 2})"));
    EXPECT_EQ(names(1), rows_envelope(R"({"index": 1, "name": "macs", "type": 1})"));
    // A user may read.
    EXPECT_EQ(send("acl_general_setup", "acl_entry_Name_get", {{"type", "1"}}, {.cookie = user_session()}).body,
              names(1));

    // After deleting "web", "cams" moves up to index 1.
    EXPECT_EQ(op("acl_entry_delbyName", {{"name", "web"}, {"type", "2"}}).body, empty_envelope(0));
    EXPECT_EQ(names(2), rows_envelope(R"({"index": 1, "name": "cams", "type": 2})"));
    // A second delete of the same name reports status 82, and an existing name asked for under the
    // wrong type reports 84.
    EXPECT_EQ(op("acl_entry_delbyName", {{"name", "web"}, {"type", "2"}}).body,
              with_message("error|Del ACL|ACL does not exist", 82));
    EXPECT_EQ(op("acl_entry_delbyName", {{"name", "macs"}, {"type", "2"}}).body,
              with_message("error|Del ACL|ACL type mismatch", 84));
    // Only the one successful delete was saved; neither of the refused deletes raised the count.
    EXPECT_EQ(save_count(), 4);
    // The lists follow the startup configuration: one made while the save
    // fails is gone after a restart.
    EXPECT_EQ(make_list("kept", 3), empty_envelope(0));
    // The "kept" list is in the startup configuration before the failing save is tried.
    ASSERT_EQ(config("acl.list.kept"), "3 0");
    // The reply is still status 0 when the save fails, and the new list stays in the running lists
    // until a restart.
    EXPECT_EQ(op("acl_entry_addbyName", {{"name", "lost"}, {"type", "3"}}, "cmd_conf_startupConfig_save:1:1").body,
              empty_envelope(0));
    EXPECT_EQ(names(3), rows_envelope(R"({"index": 1, "name": "kept", "type": 3}, )"
                                      R"({"index": 2, "name": "lost", "type": 3})"));
    // The restart reloads the saved configuration, so "lost", which was never saved, disappears
    // while "kept" stays.
    sim("restart", {});
    EXPECT_EQ(names(3), rows_envelope(R"({"index": 1, "name": "kept", "type": 3})"));
    // After the factory reset no lists of type 2 remain either.
    sim("factory", {});
    EXPECT_EQ(names(2), empty_envelope(0));
}

// A list name must be unique across all three types, so even reusing it under its own type 1 is
// refused.
TEST_F(AclPage, DuplicateNamesAreRefusedAcrossTypes)
{
    ASSERT_EQ(make_list("dup", 1), empty_envelope(0));
    // Taking the dump before the loop lets the check after it prove that none of the three
    // refusals changed any state.
    const std::string before = dump();
    for (int type : {1, 2, 3})
        EXPECT_EQ(make_list("dup", type), empty_envelope(83)) << type;
    EXPECT_EQ(dump(), before);
    // Only the first creation was saved.
    EXPECT_EQ(save_count(), 1);
}

// Each case leaves out one required field; the reply is -1 with no message, and nothing is stored
// or saved.
TEST_F(AclPage, ListRequestsWithoutTheirValues)
{
    struct Case {
        const char *operation;
        form_fields form;
    } cases[] = {
        {"acl_entry_addbyName", {{"type", "1"}}},
        {"acl_entry_addbyName", {{"name", "x"}}},
        {"acl_entry_delbyName", {{"type", "1"}}},
        {"acl_entry_delbyName", {{"name", "x"}}},
        {"ace_entry_delbyName", {{"name", "x"}}},
        {"ace_entry_delbyName", {{"priority", "1"}}},
        {"acl_binding_set", {{"name1", "x"}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(op(c.operation, c.form).body, empty_envelope(-1)) << c.operation;
    // No refused request reached a save.
    EXPECT_EQ(save_count(), 0);
    // A user session may read lists but not create them; this reply keeps status -1 but also
    // carries a message.
    EXPECT_EQ(send("acl_general_setup", "acl_entry_addbyName", {{"name", "x"}, {"type", "1"}},
                   {.cookie = user_session()})
                  .body,
              with_message("Permission denied", -1));
    // Confirms the refused create made no list.
    EXPECT_EQ(names(1), empty_envelope(0));
}

// Each case fails one platform call; its reply status follows the fail spec's last number, except
// a failing type lookup during a create, which answers 83, the same status as a duplicate name.
TEST_F(AclPage, ListOperationsReportTheFailingCall)
{
    // List "a" exists so the delete and the name-by-index read have something to act on.
    ASSERT_EQ(make_list("a", 2), empty_envelope(0));
    struct Case {
        const char *operation;
        form_fields form;
        const char *fail;
        std::string reply;
    } cases[] = {
        {"acl_entry_Name_get", {{"type", "2"}}, "sal_acl_entry_countByType_get:1:1",
         with_message("error|Get ACL Name|General failure", 1)},
        {"acl_entry_Name_get", {{"type", "2"}}, "sal_acl_entry_nameByIdx_get:1:4", empty_envelope(4)},
        {"acl_entry_addbyName", {{"name", "b"}, {"type", "2"}}, "sal_acl_entry_create:1:13",
         with_message("error|Create ACL|Table is full", 13)},
        {"acl_entry_addbyName", {{"name", "b"}, {"type", "2"}}, "sal_acl_entry_typeByName_get:1:1", empty_envelope(83)},
        {"acl_entry_delbyName", {{"name", "a"}, {"type", "2"}}, "sal_acl_entry_del:1:1",
         with_message("error|Del ACL|General failure", 1)},
        {"acl_entry_addbyName", {{"name", std::string(33, 'n')}, {"type", "2"}}, "",
         with_message("error|Create ACL|Invalid input", 3)},
    };
    // The fail spec is printed with the operation so that a mismatch shows which call was failed.
    for (const Case &c : cases)
        EXPECT_EQ(op(c.operation, c.form, c.fail).body, c.reply) << c.operation << " " << c.fail;
    // No case left a trace: "b" was never created and "a" survived its failed delete.
    EXPECT_EQ(names(2), rows_envelope(R"({"index": 1, "name": "a", "type": 2})"));
    // Only the creation of "a" was saved.
    EXPECT_EQ(save_count(), 1);
}

// ---- Entries --------------------------------------------------------------------

TEST_F(AclPage, MacEntriesListBack)
{
    ASSERT_EQ(make_list("m", 1), empty_envelope(0));
    // The destination MAC is written with dashes but listed back with colons in upper case; with
    // no dmask given, it shows the all-zero mask.
    EXPECT_EQ(add({{"name", "m"}, {"type", "1"}, {"pri", "20"}, {"actionid", "1"}, {"smac", "00:11:22:33:44:55"},
                   {"smask", "ff:ff:ff:00:00:00"}, {"dmac", "0a-0b-0c-0d-0e-0f"}, {"eth", "86dd"}, {"VLAN", "4094"},
                   {"dot1p", "5"}, {"dot1pmask", "7"}}),
              empty_envelope(0));
    // An entry with no match fields lists every field as "Any".
    EXPECT_EQ(add({{"name", "m"}, {"type", "1"}, {"pri", "7"}, {"actionid", "2"}}), empty_envelope(0));
    // Rows are ordered by priority, so pri 7 is index 1 even though it was added second; actionid
    // 1 shows "Deny", 2 "Shutdown" and none "Permit".
    const std::string rows =
        R"({"index": 1, "aclname": "m", "pri": 7, "action": "Shutdown", "srcMAC": "Any/Any", "dstMAC": "Any/Any", )"
        R"("ethertype": "Any", "VLAN": "Any", "8021p": "Any/Any"}, )"
        R"({"index": 2, "aclname": "m", "pri": 20, "action": "Deny", )"
        R"("srcMAC": "00:11:22:33:44:55/FF:FF:FF:00:00:00", "dstMAC": "0A:0B:0C:0D:0E:0F/00:00:00:00:00:00", )"
        R"("ethertype": "0x86DD", "VLAN": 4094, "8021p": "5/7"})";
    EXPECT_EQ(entries("1", "m"), rows_envelope(rows));
    // With only one MAC list, the all-lists reply is the same as the named one.
    EXPECT_EQ(entries("1"), rows_envelope(rows));
    // One list plus two entries gives three saves.
    EXPECT_EQ(save_count(), 3);
    // A bad MAC text answers the conversion's code.
    EXPECT_EQ(add({{"name", "m"}, {"type", "1"}, {"pri", "8"}, {"smac", "00:11"}}), empty_envelope(10));
    EXPECT_EQ(add({{"name", "m"}, {"type", "1"}, {"pri", "8"}, {"dmac", "00:11:22:33:44:55"}, {"dmask", "x"}}),
              empty_envelope(10));
    // The two refused entries were not saved.
    EXPECT_EQ(save_count(), 3);
}

TEST_F(AclPage, Ipv4EntriesListBackInBothOrders)
{
    // Protocol 1 means any protocol, 2 takes the number from protocol_1, and 3 takes it from
    // protocol_2.
    ASSERT_EQ(make_list("v4", 2), empty_envelope(0));
    // TCP: syn 0 and ack 1, the other flags 2 (left out); a source range.
    EXPECT_EQ(add({{"name", "v4"}, {"type", "2"}, {"pri", "10"}, {"actionid", "2"}, {"protocol", "2"},
                   {"protocol_1", "6"}, {"syn", "0"}, {"ack", "1"}, {"fin", "2"}, {"rst", "2"}, {"psh", "2"},
                   {"urg", "2"}, {"sip", "192.168.1.0"}, {"smask", "255.255.255.0"}, {"sporttype", "3"},
                   {"sport_range_s", "100"}, {"sport_range_e", "200"}, {"dporttype", "2"}, {"dport_single", "80"},
                   {"servicetype", "3"}, {"ipp", "5"}}),
              empty_envelope(0));
    // UDP without ports, ICMP, and any protocol.
    EXPECT_EQ(add({{"name", "v4"}, {"type", "2"}, {"pri", "20"}, {"protocol", "3"}, {"protocol_2", "17"},
                   {"dip", "10.0.0.1"}, {"dmask", "255.255.255.255"}}),
              empty_envelope(0));
    // icmpType 2 takes the type from icmpType1, and servicetype 2 matches dscp, which makes ipp
    // show "-".
    EXPECT_EQ(add({{"name", "v4"}, {"type", "2"}, {"pri", "30"}, {"actionid", "1"}, {"protocol", "2"},
                   {"protocol_1", "1"}, {"icmpType", "2"}, {"icmpType1", "8"}, {"servicetype", "2"}, {"dscp", "46"}}),
              empty_envelope(0));
    // With protocol 1, protocol_1 is ignored and the protocol lists as "Any", while the ports list
    // as "-".
    EXPECT_EQ(add({{"name", "v4"}, {"type", "2"}, {"pri", "40"}, {"protocol", "1"}, {"protocol_1", "6"}}),
              empty_envelope(0));
    // In the named layout every row carries the ICMP and tcpflag fields; a flag given as 2 shows
    // as "x", and syn 0 and ack 1 fill their own positions in the six-character text.
    EXPECT_EQ(entries("2", "v4"),
              rows_envelope(
                  R"({"index": 1, "aclname": "v4", "pri": 10, "action": "Shutdown", "icmpType": "-", "icmpCode": "-", )"
                  R"("tcpflag": "x0xx1x", "protocol": 6, "sip": "192.168.1.0/255.255.255.0", "dip": "Any/Any", )"
                  R"("sports": 100, "sporte": 200, "dports": 80, "dporte": 80, "dscp": "-", "ipp": 5}, )"
                  R"({"index": 2, "aclname": "v4", "pri": 20, "action": "Permit", "icmpType": "-", "icmpCode": "-", )"
                  R"("tcpflag": "-", "protocol": 17, "sip": "Any/Any", "dip": "10.0.0.1/255.255.255.255", )"
                  R"("sports": "Any", "sporte": "Any", "dports": "Any", "dporte": "Any", "dscp": "Any", "ipp": "Any"}, )"
                  R"({"index": 3, "aclname": "v4", "pri": 30, "action": "Deny", "icmpType": 8, "icmpCode": "Any", )"
                  R"("tcpflag": "-", "protocol": 1, "sip": "Any/Any", "dip": "Any/Any", )"
                  R"("sports": "-", "sporte": "-", "dports": "-", "dporte": "-", "dscp": 46, "ipp": "-"}, )"
                  R"({"index": 4, "aclname": "v4", "pri": 40, "action": "Permit", "icmpType": "-", "icmpCode": "-", )"
                  R"("tcpflag": "-", "protocol": "Any", "sip": "Any/Any", "dip": "Any/Any", )"
                  R"("sports": "-", "sporte": "-", "dports": "-", "dporte": "-", "dscp": "Any", "ipp": "Any"})"));
    // The all-lists layout puts the addresses first, keeps the ICMP fields only on the ICMP row,
    // and drops tcpflag from the any-protocol row.
    EXPECT_EQ(entries("2"),
              rows_envelope(
                  R"({"index": 1, "aclname": "v4", "pri": 10, "action": "Shutdown", "sip": "192.168.1.0/255.255.255.0", )"
                  R"("dip": "Any/Any", "protocol": 6, "tcpflag": "x0xx1x", )"
                  R"("sports": 100, "sporte": 200, "dports": 80, "dporte": 80, "dscp": "-", "ipp": 5}, )"
                  R"({"index": 2, "aclname": "v4", "pri": 20, "action": "Permit", "sip": "Any/Any", )"
                  R"("dip": "10.0.0.1/255.255.255.255", "protocol": 17, "tcpflag": "-", )"
                  R"("sports": "Any", "sporte": "Any", "dports": "Any", "dporte": "Any", "dscp": "Any", "ipp": "Any"}, )"
                  R"({"index": 3, "aclname": "v4", "pri": 30, "action": "Deny", "sip": "Any/Any", "dip": "Any/Any", )"
                  R"("protocol": 1, "tcpflag": "-", "icmpType": 8, "icmpCode": "Any", )"
                  R"("sports": "-", "sporte": "-", "dports": "-", "dporte": "-", "dscp": 46, "ipp": "-"}, )"
                  R"({"index": 4, "aclname": "v4", "pri": 40, "action": "Permit", "sip": "Any/Any", "dip": "Any/Any", )"
                  R"("protocol": "Any", )"
                  R"("sports": "-", "sporte": "-", "dports": "-", "dporte": "-", "dscp": "Any", "ipp": "Any"})"));
}

TEST_F(AclPage, Ipv6EntriesAndListsOfAType)
{
    ASSERT_EQ(make_list("six", 3), empty_envelope(0));
    ASSERT_EQ(make_list("seven", 3), empty_envelope(0));
    // For IPv6, icmpType 3 takes the type from icmpType2, and the masks are prefix lengths, such
    // as 64 or 128.
    EXPECT_EQ(add({{"name", "six"}, {"type", "3"}, {"pri", "1"}, {"protocol", "2"}, {"protocol_1", "58"},
                   {"icmpType", "3"}, {"icmpType2", "135"}, {"icmpCode", "0"}, {"sip", "fe80::1"}, {"smask", "64"}}),
              empty_envelope(0));
    // Priorities are per list, so pri 3 in "seven" does not compete with pri 1 in "six".
    EXPECT_EQ(add({{"name", "seven"}, {"type", "3"}, {"pri", "3"}, {"dip", "2001:db8::"}, {"dmask", "128"}}),
              empty_envelope(0));
    // The entry index restarts at 1 for each list, so both rows are index 1.
    EXPECT_EQ(entries("3"),
              rows_envelope(R"({"index": 1, "aclname": "six", "pri": 1, "action": "Permit", "sip": "fe80::1/64", )"
                            R"("dip": "Any/Any", "protocol": 58, "tcpflag": "-", "icmpType": 135, "icmpCode": 0, )"
                            R"("sports": "-", "sporte": "-", "dports": "-", "dporte": "-", "dscp": "Any", "ipp": "Any"}, )"
                            R"({"index": 1, "aclname": "seven", "pri": 3, "action": "Permit", "sip": "Any/Any", )"
                            R"("dip": "2001:db8::/128", "protocol": "Any", )"
                            R"("sports": "-", "sporte": "-", "dports": "-", "dporte": "-", "dscp": "Any", "ipp": "Any"})"));
    // A list without entries, and a type without lists.
    ASSERT_EQ(op("ace_entry_delbyName", {{"name", "seven"}, {"priority", "3"}}).body, empty_envelope(0));
    // A list with no entries, or a type with no lists, answers status 0 with no rows.
    EXPECT_EQ(entries("3", "seven"), empty_envelope(0));
    EXPECT_EQ(entries("2"), empty_envelope(0));
    // A second delete of the same priority reports status 11.
    EXPECT_EQ(op("ace_entry_delbyName", {{"name", "seven"}, {"priority", "3"}}).body,
              with_message("error|DEL ACE|Entry not found", 11));
}

// Priority identifies an entry within its list, for add, edit and delete.
TEST_F(AclPage, EntriesAreChangedByPriority)
{
    ASSERT_EQ(make_list("l", 2), empty_envelope(0));
    const form_fields first = {{"name", "l"}, {"type", "2"}, {"pri", "5"}, {"protocol", "2"}, {"protocol_1", "17"}};
    ASSERT_EQ(add(first), empty_envelope(0));
    // The same priority is refused with status 12 even though the fields are identical.
    EXPECT_EQ(add(first), with_message("error|Add ACE|Entry already exists", 12));
    // The edit replaces the whole entry rather than merging: the UDP protocol from `first` is gone
    // and lists as "Any" below.
    EXPECT_EQ(op("ace_entry_editbyName", {{"name", "l"}, {"type", "2"}, {"pri", "5"}, {"actionid", "1"}}).body,
              empty_envelope(0));
    EXPECT_EQ(entries("2", "l"),
              rows_envelope(R"({"index": 1, "aclname": "l", "pri": 5, "action": "Deny", "icmpType": "-", )"
                            R"("icmpCode": "-", "tcpflag": "-", "protocol": "Any", "sip": "Any/Any", "dip": "Any/Any", )"
                            R"("sports": "-", "sporte": "-", "dports": "-", "dporte": "-", "dscp": "Any", "ipp": "Any"})"));
    EXPECT_EQ(op("ace_entry_editbyName", {{"name", "l"}, {"type", "2"}, {"pri", "6"}}).body,
              with_message("error|Edit ACE|Entry not found", 11));
    // An unknown list reports status 82, and a list given with another type reports status 3.
    EXPECT_EQ(add({{"name", "nope"}, {"type", "2"}, {"pri", "1"}}), with_message("error|Add ACE|ACL does not exist", 82));
    // An entry of the other IP layout for the list.
    EXPECT_EQ(add({{"name", "l"}, {"type", "3"}, {"pri", "1"}}), with_message("error|Add ACE|Invalid input", 3));
    // The list, the add and the edit were saved; none of the refusals were.
    EXPECT_EQ(save_count(), 3);
}

// Values out of their range, or that do not convert, are refused with -1 before
// anything is stored, as a missing one is; a missing mask or range end is 19.
TEST_F(AclPage, EntryValuesAreCheckedBeforeAnyChange)
{
    ASSERT_EQ(make_list("m", 1), empty_envelope(0));
    ASSERT_EQ(make_list("v4", 2), empty_envelope(0));
    ASSERT_EQ(make_list("v6", 3), empty_envelope(0));
    const form_fields mac = {{"name", "m"}, {"type", "1"}, {"pri", "1"}};
    const form_fields v4 = {{"name", "v4"}, {"type", "2"}, {"pri", "1"}};
    const form_fields v6 = {{"name", "v6"}, {"type", "3"}, {"pri", "1"}};
    const form_fields tcp = {{"name", "v4"}, {"type", "2"}, {"pri", "1"}, {"protocol", "2"}, {"protocol_1", "6"},
                             {"sport_range_s", "10"}, {"sport_range_e", "20"}};
    // Takes `form` by value, so each case gets its own copy and the shared bases stay unchanged.
    auto with = [](form_fields form, const form_fields &more) {
        form.insert(form.end(), more.begin(), more.end());
        return form;
    };
    struct Case {
        form_fields form;
        int status;
    } cases[] = {
        {{{"type", "1"}, {"pri", "1"}}, -1},
        {{{"name", "m"}, {"pri", "1"}}, -1},
        {{{"name", "m"}, {"type", "1"}}, -1},
        {with(mac, {{"actionid", "3"}}), -1},
        {with(mac, {{"actionid", "x"}}), -1},
        {{{"name", "m" + std::string(32, 'x')}, {"type", "1"}, {"pri", "1"}}, -1},
        {with(mac, {{"VLAN", "0"}}), -1},
        {with(mac, {{"VLAN", "4095"}}), -1},
        {with(mac, {{"VLAN", "65546"}}), -1},
        {with(mac, {{"dot1p", "8"}}), -1},
        {with(mac, {{"dot1p", "1"}, {"dot1pmask", "8"}}), -1},
        {with(mac, {{"eth", "12345"}}), -1},
        {with(mac, {{"eth", "0x08"}}), -1},
        {with(mac, {{"eth", ""}}), -1},
        {with(v4, {{"sip", "1.2.3"}, {"smask", "255.0.0.0"}}), -1},
        {with(v4, {{"sip", "1.2.3.4"}, {"smask", "255.0.0"}}), -1},
        {with(v4, {{"sip", "1.2.3.4"}}), 19},
        {with(v4, {{"dip", "1.2.3.4"}, {"dmask", "255.255.255.256"}}), -1},
        {with(v4, {{"dip", "1.2.3.4"}}), 19},
        {with(v4, {{"servicetype", "2"}, {"dscp", "64"}}), -1},
        {with(v4, {{"servicetype", "3"}, {"ipp", "8"}}), -1},
        {with(v4, {{"protocol", "2"}, {"protocol_1", "256"}}), -1},
        {with(v4, {{"protocol", "3"}}), -1},
        {with(v4, {{"protocol", "2"}, {"protocol_1", "1"}, {"icmpType", "2"}, {"icmpType1", "256"}}), -1},
        {with(v4, {{"protocol", "2"}, {"protocol_1", "1"}, {"icmpCode", "300"}}), -1},
        {with(tcp, {{"sporttype", "2"}, {"sport_single", "65536"}}), -1},
        {with(tcp, {{"sporttype", "2"}}), -1},
        {with(tcp, {{"dporttype", "3"}, {"dport_range_s", "30"}, {"dport_range_e", "29"}}), -1},
        {with(tcp, {{"dporttype", "3"}, {"dport_range_s", "30"}}), 19},
        {with(tcp, {{"sporttype", "3"}, {"dporttype", "3"}, {"dport_range_e", "70000"}}), -1},
        {with(v6, {{"sip", "fe80::zz"}, {"smask", "64"}}), -1},
        {with(v6, {{"sip", "fe80::1"}, {"smask", "129"}}), -1},
        {with(v6, {{"dip", "fe80::1"}, {"dmask", "x"}}), -1},
        {with(v6, {{"dip", "fe80::1"}}), 19},
    };
    // The dump is compared after every case, so a case that stored part of an entry, such as a
    // port range, would show up.
    const std::string before = dump();
    for (const Case &c : cases) {
        std::string text;
        for (const auto &f : c.form)
            text += f.first + "=" + f.second + " ";
        EXPECT_EQ(add(c.form), empty_envelope(c.status)) << text;
        EXPECT_EQ(dump(), before) << text; // not even a range stored
    }
    // Only the three lists were saved.
    EXPECT_EQ(save_count(), 3);
    // The same values at their bounds are taken.
    EXPECT_EQ(add(with(mac, {{"VLAN", "1"}, {"dot1p", "7"}, {"dot1pmask", "0"}, {"eth", "FFFF"}})), empty_envelope(0));
    // sporttype 3 takes tcp's range of 10 to 20, the destination port sits at its limit of 65535,
    // and dscp sits at its limit of 63.
    EXPECT_EQ(add(with(tcp, {{"pri", "2"}, {"sporttype", "3"}, {"dporttype", "2"}, {"dport_single", "65535"},
                             {"servicetype", "2"}, {"dscp", "63"}})),
              empty_envelope(0));
}

TEST_F(AclPage, EntryOperationsReportTheFailingCall)
{
    ASSERT_EQ(make_list("v4", 2), empty_envelope(0));
    // The source range gives only an end of 9; the listing at the end shows where it starts.
    const form_fields range = {{"name", "v4"}, {"type", "2"}, {"pri", "1"}, {"protocol", "2"}, {"protocol_1", "17"},
                               {"sporttype", "3"}, {"sport_range_e", "9"}};
    // The range is set before the entry is made; its failure answers 13 with no message, while a
    // failed create carries one.
    EXPECT_EQ(add(range, "sal_acl_l4port_range_set:1:13"), empty_envelope(13));
    EXPECT_EQ(add(range, "sal_ace_entry_create:1:1"), with_message("error|Add ACE|General failure", 1));
    // The same form succeeds once nothing fails, so the failures above left no entry behind.
    ASSERT_EQ(add(range), empty_envelope(0));
    EXPECT_EQ(op("ace_entry_editbyName", range, "sal_ace_entry_modify:1:1").body,
              with_message("error|Edit ACE|General failure", 1));
    // Listing entries goes through the list count, the list names, the entry count, each entry and
    // its port range, and a failure at any of these steps answers that call's code.
    EXPECT_EQ(op("ace_entry_Name_get", {{"type", "2"}}, "sal_acl_entry_countByType_get:1:1").body,
              with_message("error|Get ACL Name|General failure", 1));
    EXPECT_EQ(op("ace_entry_Name_get", {{"type", "2"}}, "sal_acl_entry_nameByIdx_get:1:4").body, empty_envelope(4));
    EXPECT_EQ(op("ace_entry_Name_get", {{"type", "2"}}, "sal_ace_entry_count_get:1:4").body, empty_envelope(4));
    EXPECT_EQ(op("ace_entry_Name_get", {{"type", "2"}}, "sal_ace_entry_byIdx_get:1:4").body, empty_envelope(4));
    EXPECT_EQ(op("ace_entry_Name_get", {{"type", "2"}}, "sal_acl_l4port_range_get:1:11").body, empty_envelope(11));
    EXPECT_EQ(op("ace_entry_delbyName", {{"name", "v4"}, {"priority", "1"}}, "sal_ace_entry_del:1:1").body,
              with_message("error|DEL ACE|General failure", 1));
    // One list and one entry were saved; none of the failing operations were.
    EXPECT_EQ(save_count(), 2);
    // The range without a start begins at 0.
    EXPECT_EQ(entries("2"),
              rows_envelope(R"({"index": 1, "aclname": "v4", "pri": 1, "action": "Permit", "sip": "Any/Any", )"
                            R"("dip": "Any/Any", "protocol": 17, "tcpflag": "-", "sports": 0, "sporte": 9, )"
                            R"("dports": "Any", "dporte": "Any", "dscp": "Any", "ipp": "Any"})"));
}

// ---- Bindings -----------------------------------------------------------------------

TEST_F(AclPage, BindingsArePerPortAndKind)
{
    // Before any list exists, every one of the 28 ports shows nothing bound.
    EXPECT_EQ(op("acl_binding_get").body, bindings());
    ASSERT_EQ(make_list("m", 1), empty_envelope(0));
    ASSERT_EQ(make_list("v4", 2), empty_envelope(0));
    ASSERT_EQ(make_list("v6", 3), empty_envelope(0));
    // "GE1-GE2,GE5" expands to ports 0, 1 and 4 in binding_row terms, and each kind is bound by
    // its own slot: name1 MAC, name2 IPv4, name3 IPv6.
    EXPECT_EQ(op("acl_binding_set", {{"ports", "GE1-GE2,GE5"}, {"name1", "m"}, {"name2", "v4"}, {"name3", "v6"}}).body,
              empty_envelope(0));
    EXPECT_EQ(op("acl_binding_get").body, bindings({{0, binding_row(0, "m", "v4", "v6")},
                                                    {1, binding_row(1, "m", "v4", "v6")},
                                                    {4, binding_row(4, "m", "v4", "v6")}}));
    // "None" for the MAC list: every kind is unbound, only the IPv4 list bound.
    EXPECT_EQ(op("acl_binding_set", {{"ports", "GE2"}, {"name1", "None"}, {"name2", "v4"}}).body, empty_envelope(0));
    // Only GE2, port 1, changed; ports 0 and 4 keep all three lists.
    const std::string after = bindings({{0, binding_row(0, "m", "v4", "v6")},
                                        {1, binding_row(1, "", "v4", "")},
                                        {4, binding_row(4, "m", "v4", "v6")}});
    EXPECT_EQ(op("acl_binding_get").body, after);
    // A list bound to any port cannot be deleted, and the reply is status 85.
    EXPECT_EQ(op("acl_entry_delbyName", {{"name", "m"}, {"type", "1"}}).body,
              with_message("error|Del ACL|ACL is bound to ports", 85));
    // Three lists and two binding sets give five saves.
    EXPECT_EQ(save_count(), 5);
    // Bindings are saved, so they survive the restart unchanged.
    sim("restart", {});
    EXPECT_EQ(op("acl_binding_get").body, after);
}

// A list that does not exist, or exists with another type, is refused with its
// slot's title before any list is unbound.
TEST_F(AclPage, RefusedBindingKeepsTheOldOnes)
{
    ASSERT_EQ(make_list("m", 1), empty_envelope(0));
    ASSERT_EQ(make_list("v4", 2), empty_envelope(0));
    // GE3 is port index 2 in binding_row terms.
    ASSERT_EQ(op("acl_binding_set", {{"ports", "GE3"}, {"name1", "m"}, {"name2", "v4"}}).body, empty_envelope(0));
    const std::string bound = bindings({{2, binding_row(2, "m", "v4")}});
    ASSERT_EQ(op("acl_binding_get").body, bound);
    struct Case {
        form_fields form;
        std::string reply;
    } cases[] = {
        {{{"ports", "GE3"}, {"name1", "mm"}}, with_message("error|Set ACL MAC Base Binding|ACL does not exist", 82)},
        {{{"ports", "GE3"}, {"name1", "m"}, {"name2", "m"}},
         with_message("error|Set ACL IPv4 Base Binding|ACL type mismatch", 84)},
        {{{"ports", "GE3"}, {"name3", "v4"}}, with_message("error|Set ACL IPv6 Base Binding|ACL type mismatch", 84)},
        {{{"ports", "GE3"}, {"name2", "v4" + std::string(40, 'x')}},
         with_message("error|Set ACL IPv4 Base Binding|ACL does not exist", 82)},
        {{{"ports", "GE3,GE99"}, {"name1", "m"}}, with_message("warning|STR2LPM_rx|Invalid port list", -1)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(op("acl_binding_set", c.form).body, c.reply);
        // After each refusal, GE3 still holds its old lists.
        EXPECT_EQ(op("acl_binding_get").body, bound);
    }
    // A failing bind call reports the MAC slot's title with status 1.
    EXPECT_EQ(op("acl_binding_set", {{"ports", "GE3"}, {"name1", "m"}}, "sal_acl_entry_bind:1:1").body,
              with_message("error|Set ACL MAC Base Binding|General failure", 1));
    EXPECT_EQ(op("acl_binding_get", {}, "sal_acl_entry_portBinding_get:1:1").body,
              with_message("error|entry_portBinding_get|General failure", 1));
    // Two lists and the one accepted binding were saved.
    EXPECT_EQ(save_count(), 3);
}

} // namespace
