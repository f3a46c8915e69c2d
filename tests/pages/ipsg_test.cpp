// The IP source guard page: per-port state and limits with the bindings
// counted per port, both kinds of binding (and the hidden ones left out),
// deletion by address, the binding database's storage with every value
// checked before the bindings are cleared, and one failing platform call in
// each operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/page_client.h"

namespace {

// Joins the items with ", " between them and none before the first, so {"a", "b"} gives "a, b" and
// an empty vector gives "".
std::string joined(const std::vector<std::string> &items)
{
    std::string out;
    for (const std::string &item : items)
        out += (out.empty() ? "" : ", ") + item;
    return out;
}
// Maps a zero-based port index to its page name: 0 to 27 give GE1 to GE28 and 28 upwards give LAG1
// onwards, so 27 is "GE28", 28 is "LAG1" and 29 is "LAG2".
std::string port_text(int port) { return port < 28 ? "GE" + std::to_string(port + 1) : "LAG" + std::to_string(port - 27); }

class IpsgPage : public page_test {
  protected:
    // Every operation of this test goes to the "security_ipsg" action; the form and the send
    // options default to empty, which the tests use for an ordinary session with no forced
    // failure.
    page_reply op(const std::string &operation, const form_fields &form = {}, const send_options &how = {})
    {
        return send("security_ipsg", operation, form, how);
    }
    // prop_get with the ports of `changed` ("port" left out) replacing defaults.
    static std::string prop_reply(const std::vector<std::pair<int, std::string>> &changed = {})
    {
        // One row per index, 36 in all: GE1 to GE28 and then LAG1 to LAG8.
        std::vector<std::string> rows;
        for (int p = 0; p < 36; p++) {
            std::string values = R"("state": "DISABLED", "verify_src": "IP", "curr_entry": 0, "max_entry": "Unlimited")";
            // When a port appears more than once in `changed`, the last pair wins, because the
            // loop never stops at the first match.
            for (const auto &c : changed)
                if (c.first == p)
                    values = c.second;
            // The port name always comes first and the values follow, so an entry in `changed`
            // must hold everything after "port" in the row, in the page's order.
            rows.push_back(R"({"port": ")" + port_text(p) + "\", " + values + "}");
        }
        // The 0 is the code these tests expect with every successful reply.
        return envelope(R"([{"status": [)" + joined(rows) + "]}]", 0);
    }
    // The reply names all 36 ports first and then the given binding rows in the order given, so a
    // test must list the rows in the order the page returns them.
    static std::string bindings_reply(const std::vector<std::string> &rows)
    {
        std::vector<std::string> names;
        for (int p = 0; p < 36; p++)
            names.push_back("\"" + port_text(p) + "\"");
        return envelope(R"([{"ports": [)" + joined(names) + R"(], "status": [)" + joined(rows) + "]}]", 0);
    }
    static std::string binding(const std::string &port, const std::string &type, int vlan, const std::string &ip,
                               const std::string &mask, const std::string &mac, const std::string &lease)
    {
        // A MAC of "N/A" marks a subnet binding, which shows as "IP-Port-VLAN"; any other MAC
        // gives "IP-MAC-Port-VLAN".
        const bool with_mac = mac != "N/A";
        // The lease goes in without quotes, so a number such as "3600" stays a JSON number, and
        // text must be passed already quoted, as in R"("N/A")".
        return R"({"port": ")" + port + R"(", "type": ")" + type + R"(", "vlan": )" + std::to_string(vlan) +
               R"(, "ipv4_Address": ")" + ip + R"(", "netmask": ")" + mask + R"(", "mac": ")" + mac +
               R"(", "binding": ")" + (with_mac ? "IP-MAC-Port-VLAN" : "IP-Port-VLAN") + R"(", "lease": )" + lease +
               "}";
    }
    // "addr_type" is 0 for a numeric IPv4 address, else 1.
    static std::string db_reply(int type, const std::string &file, int addr_type, const std::string &server,
                                int delay, int timeout)
    {
        return envelope(R"([{"status": [{"type": )" + std::to_string(type) + R"(, "filename": ")" + file +
                            R"(", "addr_type": )" + std::to_string(addr_type) + R"(, "server": ")" + server +
                            R"(", "write_delay": )" + std::to_string(delay) + R"(, "timeout": )" +
                            std::to_string(timeout) + "}]}]",
                        0);
    }
    void three_bindings()
    {
        sim("isg-bind", {"10.0.0.5", "2", "GE3", "1", "3600", "00:11:22:33:44:55"});
        sim("isg-bind", {"10.0.0.6", "2", "GE3", "4"});
        ASSERT_EQ(op("impv_add", {{"port", "GE3"}, {"vlan", "7"}, {"binding", "1"}, {"ipv4_Address", "10.1.0.0"},
                                  {"ipv4_subnetMask", "255.255.0.0"}})
                      .body,
                  empty_envelope(0));
    }
};

TEST_F(IpsgPage, PortSettingsAndCountedBindings)
{
    // A user-level session may read the settings, though the refusals below show it may not change
    // the database or delete.
    EXPECT_EQ(op("prop_get", {}, {.cookie = user_session()}).body, prop_reply());
    // GE1 and LAG2 are indices 0 and 29 below; verify_src "1" reads back as "IP-MAC" and the limit
    // as the number 20.
    EXPECT_EQ(op("prop_set", {{"ports", "GE1,LAG2"}, {"state", "true"}, {"verify_src", "1"}, {"max_entry", "20"}}).body,
              empty_envelope(0));
    // GE2 is expected with the defaults, so a limit of 0 reads back as "Unlimited".
    EXPECT_EQ(op("prop_set", {{"ports", "GE2"}, {"state", "false"}, {"max_entry", "0"}}).body, empty_envelope(0));
    three_bindings(); // the hidden one is counted too
    // The settings are read back only after a restart, so this also shows that they were stored
    // and not just held by the running unit.
    sim("restart", {});
    const std::string on = R"("state": "ENABLED", "verify_src": "IP-MAC", "curr_entry": 0, "max_entry": 20)";
    EXPECT_EQ(op("prop_get").body,
              prop_reply({{0, on},
                          {2, R"("state": "DISABLED", "verify_src": "IP", "curr_entry": 3, "max_entry": "Unlimited")"},
                          {29, on}}));
}

TEST_F(IpsgPage, BothKindsOfBindingAndHiddenOnesLeftOut)
{
    three_bindings();
    // Binding "0" asks for an IP-MAC binding; the lower-case MAC comes back in upper case (see
    // with_mac), and with no mask given the reply shows 255.255.255.255.
    ASSERT_EQ(op("impv_add", {{"port", "LAG1"}, {"vlan", "1"}, {"binding", "0"}, {"ipv4_Address", "192.168.1.20"},
                              {"mac", "aa:bb:cc:dd:ee:0f"}})
                  .body,
              empty_envelope(0));
    // The switchsim lease of 3600 comes back as a number, while the static rows show "N/A".
    const std::string dynamic = binding("GE3", "Dynamic", 2, "10.0.0.5", "255.255.255.255", "00:11:22:33:44:55", "3600");
    const std::string subnet = binding("GE3", "Static", 7, "10.1.0.0", "255.255.0.0", "N/A", R"("N/A")");
    const std::string with_mac =
        binding("LAG1", "Static", 1, "192.168.1.20", "255.255.255.255", "AA:BB:CC:DD:EE:0F", R"("N/A")");
    EXPECT_EQ(op("impv_get", {}, {.cookie = user_session()}).body, bindings_reply({dynamic, subnet, with_mac}));
    // Edit stores over the entry of the same address and VLAN.
    EXPECT_EQ(op("impv_edit", {{"port", "GE4"}, {"vlan", "7"}, {"binding", "1"}, {"ipv4_Address", "10.1.0.0"},
                               {"ipv4_subnetMask", "255.255.255.0"}})
                  .body,
              empty_envelope(0));
    // The edited entry keeps its place between the other two, now on GE4 with the /24 mask.
    EXPECT_EQ(op("impv_get").body,
              bindings_reply({dynamic, binding("GE4", "Static", 7, "10.1.0.0", "255.255.255.0", "N/A", R"("N/A")"),
                              with_mac}));
    // Three saves: the add in three_bindings, the add above and the edit.
    EXPECT_EQ(save_count(), 3);
}

TEST_F(IpsgPage, DeleteByAddress)
{
    three_bindings();
    // The hidden binding is never deleted; no match answers 0 and saves.
    EXPECT_EQ(op("impv_del", {{"index", "GE3_2_10.0.0.6"}}).body, empty_envelope(0));
    // The third underscore-separated field carries the address with an optional mask after "/";
    // here nothing matches, yet the reply is still 0.
    EXPECT_EQ(op("impv_del", {{"index", "x_y_10.9.9.9/32_z"}}).body, empty_envelope(0));
    // All three entries remain, the hidden one included, so neither delete above removed anything.
    EXPECT_EQ(sim_output("isg-list"), "0 10.0.0.5 2 2 1\n1 10.0.0.6 2 2 4\n2 10.1.0.0 7 2 0\n");
    // The subnet is named by its address and mask, which removes entry 2 and leaves the two
    // switchsim bindings.
    EXPECT_EQ(op("impv_del", {{"index", "GE3_7_10.1.0.0/255.255.0.0"}}).body, empty_envelope(0));
    EXPECT_EQ(sim_output("isg-list"), "0 10.0.0.5 2 2 1\n1 10.0.0.6 2 2 4\n");
    // Four saves: the add in three_bindings and one for each of the three deletes, the two that
    // removed nothing included.
    EXPECT_EQ(save_count(), 4);
}

TEST_F(IpsgPage, DatabaseStorage)
{
    // Defaults: type 0, no file, no delays, and "addr_type" 1 even though the server is empty.
    EXPECT_EQ(op("db_get", {}, {.cookie = user_session()}).body, db_reply(0, "", 1, "", 0, 0));
    // 128 characters is the longest name accepted; RefusalsChangeNothing refuses 129.
    const std::string file(128, 'f');
    EXPECT_EQ(op("db_set", {{"type", "2"}, {"filename", file}, {"server", "10.0.0.9"}, {"write_delay", "60"},
                            {"timeout", "300"}})
                  .body,
              empty_envelope(0));
    // A numeric server address gives "addr_type" 0.
    EXPECT_EQ(op("db_get").body, db_reply(2, file, 0, "10.0.0.9", 60, 300));
    EXPECT_EQ(op("db_set", {{"type", "2"}, {"filename", "f.db"}, {"server", "tftp-1.example"}, {"write_delay", "1"},
                            {"timeout", "2"}})
                  .body,
              empty_envelope(0));
    // A host name gives "addr_type" 1, and each later db_set replaces every value of the earlier
    // one.
    EXPECT_EQ(op("db_get").body, db_reply(2, "f.db", 1, "tftp-1.example", 1, 2));
    // The switch's own storage: the texts cleared, its own file name kept but not shown.
    EXPECT_EQ(op("db_set", {{"type", "1"}, {"filename", "f"}, {"server", "s"}, {"write_delay", "3"}, {"timeout", "4"}})
                  .body,
              empty_envelope(0));
    // The stored file name is the switch's own, not the submitted "f".
    EXPECT_EQ(config("isg.db.filename"), "isg_db_wanted");
    sim("restart", {});
    // After a restart, type 1 shows empty texts but keeps the delay and timeout of 3 and 4.
    EXPECT_EQ(op("db_get").body, db_reply(1, "", 1, "", 3, 4));
    sim("factory", {});
    // A factory reset brings back the defaults read at the start of the test.
    EXPECT_EQ(op("db_get").body, db_reply(0, "", 1, "", 0, 0));
}

TEST_F(IpsgPage, RefusalsChangeNothing)
{
    three_bindings();
    // This user-level session is used only for the two cases that expect "Permission denied".
    const std::string user = user_session();
    // An empty cookie stands for the fixture's own session, chosen in the loop below.
    struct refusal {
        std::string operation;
        form_fields form;
        std::string reply;
        std::string cookie;
    };
    // A valid base for the db_set cases; each case adds one bad value to it.
    const form_fields db = {{"type", "2"}, {"write_delay", "1"}, {"timeout", "1"}};
    // Takes the form by value, so each call appends to a copy and `db` stays a valid base for the
    // next case.
    auto with = [&](form_fields f, const std::string &k, const std::string &v) {
        f.push_back({k, v});
        return f;
    };
    // Most refusals answer -1 with the name of the field at fault; the type of 3 instead answers
    // with code 3, the code of the library's input error.
    const std::vector<refusal> cases = {
        {"prop_set", {{"state", "true"}}, with_message("_prop_set:ports", -1), ""},
        {"impv_add", {{"binding", "1"}, {"ipv4_Address", "10.2.0.1"}}, with_message("_impv_set:port", -1), ""},
        // A port that does not convert is never port 0.
        {"impv_add", {{"port", "GE0"}, {"binding", "1"}, {"ipv4_Address", "10.2.0.1"}},
         with_message("warning|STR2LPM_rx|Invalid port list", -1), ""},
        {"impv_edit", {{"port", "G E1"}, {"binding", "1"}, {"ipv4_Address", "10.2.0.1"}},
         with_message("warning|STR2LPM_rx|Invalid port list", -1), ""},
        {"impv_add", {{"port", "GE1"}, {"ipv4_Address", "10.2.0.1"}}, with_message("_impv_set:binding", -1), ""},
        {"impv_add", {{"port", "GE1"}, {"binding", "1"}}, with_message("_impv_set:ipv4_Address", -1), ""},
        {"impv_add", {{"port", "GE1"}, {"binding", "1"}, {"ipv4_Address", "10.2.0.x"}},
         with_message("_impv_set:ipv4_Address", -1), ""},
        {"impv_add", {{"port", "GE1"}, {"binding", "1"}, {"ipv4_Address", "10.2.0.1"}, {"ipv4_subnetMask", "255.0"}},
         with_message("_impv_set:ipv4_Address", -1), ""},
        {"impv_add", {{"port", "GE1"}, {"binding", "0"}, {"ipv4_Address", "10.2.0.1"}, {"mac", "00:11:22:33:44"}},
         with_message("_impv_set:mac", -1), ""},
        {"impv_add", {{"port", "GE1"}, {"binding", "0"}, {"ipv4_Address", "10.2.0.1"}},
         with_message("_impv_set:mac", -1), ""},
        {"impv_del", {}, empty_envelope(-1), ""},
        // Fewer than three fields: nothing is read past them.
        {"impv_del", {{"index", "GE3_10.0.0.5"}}, empty_envelope(-1), ""},
        {"impv_del", {{"index", "10.0.0.5"}}, empty_envelope(-1), ""},
        // The database: every value checked before the bindings are cleared.
        {"db_set", {{"write_delay", "1"}, {"timeout", "1"}}, with_message("_db_set:type", -1), ""},
        {"db_set", {{"type", "0"}, {"timeout", "1"}}, with_message("_db_set:write_delay", -1), ""},
        {"db_set", {{"type", "0"}, {"write_delay", "1"}}, with_message("_db_set:timeout", -1), ""},
        {"db_set", {{"type", "3"}, {"write_delay", "1"}, {"timeout", "1"}},
         with_message("error|_db_set|Invalid input", 3), ""},
        {"db_set", with(db, "server", std::string(256, 'a')), with_message("_db_set", -1), ""},
        {"db_set", with(db, "server", "host\nname"), with_message("_db_set", -1), ""},
        {"db_set", with(db, "server", "a b"), with_message("_db_set", -1), ""},
        {"db_set", with(db, "filename", std::string(129, 'f')), with_message("_db_set", -1), ""},
        {"db_set", with(db, "filename", "a b"), with_message("_db_set", -1), ""},
        {"db_set", {{"type", "1"}, {"write_delay", "1"}, {"timeout", "1"}}, with_message("Permission denied", -1), user},
        {"impv_del", {{"index", "GE3_7_10.1.0.0"}}, with_message("Permission denied", -1), user},
    };
    // On failure the message shows the operation and the value of its last field, which tells
    // apart cases of the same operation.
    for (const refusal &c : cases)
        EXPECT_EQ(op(c.operation, c.form, {.cookie = c.cookie.empty() ? cookie : c.cookie}).body, c.reply)
            << c.operation << " " << (c.form.empty() ? "" : c.form.back().second);
    // The three bindings remain, the hidden one included, so no refused delete or database change
    // cleared them.
    EXPECT_EQ(sim_output("isg-list"), "0 10.0.0.5 2 2 1\n1 10.0.0.6 2 2 4\n2 10.1.0.0 7 2 0\n");
    // The database still has its defaults, so no refused db_set stored anything.
    EXPECT_EQ(op("db_get").body, db_reply(0, "", 1, "", 0, 0));
    // Only GE3 differs from the defaults, and only by its three counted bindings.
    EXPECT_EQ(op("prop_get").body,
              prop_reply({{2, R"("state": "DISABLED", "verify_src": "IP", "curr_entry": 3, "max_entry": "Unlimited")"}}));
    EXPECT_EQ(save_count(), 1); // the binding three_bindings added
}

TEST_F(IpsgPage, EachOperationReportsItsFailingCall)
{
    three_bindings();
    struct failing {
        std::string operation;
        form_fields form;
        std::string fail;
        std::string reply;
    };
    const form_fields db = {{"type", "0"}, {"write_delay", "1"}, {"timeout", "1"}};
    // The get operations answer -1 with a warning; the set operations answer an error whose code
    // is the last number of the failing call, as with 14 and 13 below.
    const std::vector<failing> cases = {
        {"prop_get", {}, "sal_isg_portCurrentEntryNum_get:3:1",
         with_message("warning|isg_portCurrentEntryNum_get|General failure", -1)},
        {"prop_set", {{"ports", "GE1-GE2"}}, "sal_isg_port_set:2:1",
         with_message("error|prop_sett:verify_src|General failure", 1)},
        {"prop_set", {{"ports", "GE1"}}, "sal_isg_portMaxEntryNum_set:1:14",
         with_message("error|_prop_set:max_entry|Configuration store unavailable", 14)},
        {"impv_get", {}, "sal_isg_bind_entry_get:5:1", with_message("warning|isg_bind_entry_get|General failure", -1)},
        {"impv_add", {{"port", "GE1"}, {"binding", "1"}, {"ipv4_Address", "10.2.0.1"}}, "sal_isg_bind_entry_set:1:1",
         with_message("error|_impv_set|General failure", 1)},
        {"impv_edit", {{"port", "GE1"}, {"binding", "1"}, {"ipv4_Address", "10.2.0.1"}}, "sal_isg_bind_entry_set:1:13",
         with_message("error|_impv_set|Table is full", 13)},
        {"impv_del", {{"index", "a_b_10.1.0.0"}}, "sal_isg_bind_entry_del:1:1",
         with_message("error|_impv_del|General failure", 1)},
        {"db_get", {}, "sal_isg_db_get:1:1", with_message("warning|isg_db_get|General failure", -1)},
        {"db_set", db, "sal_isg_db_clear:1:1", empty_envelope(1)},
        {"db_set", db, "sal_isg_db_set:1:1", with_message("error|_db_set|General failure", 1)},
    };
    for (const failing &c : cases)
        EXPECT_EQ(op(c.operation, c.form, {.fail = c.fail}).body, c.reply) << c.operation << " " << c.fail;
    // Only the save of three_bindings: none of the failing operations saved.
    EXPECT_EQ(save_count(), 1);
}

} // namespace
