// The DHCP snooping and ARP inspection pages: one shape over two sets of
// platform calls (each case runs on both pages where they share it), the
// VLAN list as the complete list, rates with "Unlimited", counters set on
// the unit, DHCP option 82's remote ID and circuit IDs, the refusals that
// change nothing and one failing platform call in each operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/page_client.h"

namespace {

// Joins items with ", " between them, so {"a", "b"} gives "a, b" and an empty list gives "".
std::string joined(const std::vector<std::string> &items)
{
    std::string out;
    for (const std::string &item : items)
        out += (out.empty() ? "" : ", ") + item;
    return out;
}
// Maps a port index to its name: 0 to 27 are GE1 to GE28, and 28 and up count LAGs from 1, so 1
// gives "GE2" and 28 gives "LAG1". The 36-port loops below end at LAG8.
std::string port_text(int port) { return port < 28 ? "GE" + std::to_string(port + 1) : "LAG" + std::to_string(port - 27); }
// Builds the JSON array of VLAN objects, e.g. {1, 10} gives [{"vlan": 1}, {"vlan": 10}] and an
// empty list gives [].
std::string vlan_rows(const std::vector<int> &vids)
{
    std::vector<std::string> rows;
    for (int v : vids)
        rows.push_back(R"({"vlan": )" + std::to_string(v) + "}");
    return "[" + joined(rows) + "]";
}

// What differs between the two pages.
struct guard_page {
    // The page name that op() passes to send for every request of the parameterised tests.
    const char *action;
    std::vector<std::string> flags;    // per-port flag keys, in the row's order
    std::vector<std::string> counters; // counter keys, in the library's order
    const char *mib_feature;           // the unit's counter key of a port: FEATURE.port.P.mib
    // The call names below are only used to build `fail` specs of the form "call:N:code" in
    // EachOperationReportsItsFailingCall.
    const char *enable_set;            // the platform calls, for failures
    const char *vlan_set;
    const char *rate_set;
    const char *first_flag_set;
    // Besides its own failure case, this name yields the VLAN-mask call's name by replacing its
    // "portMib_get" suffix.
    const char *mib_get;
    const char *mib_clear;
};
// The snooping page has two per-port flags and five counters.
const guard_page kSnooping = {"security_ds",
                              {"trustEnbl", "verfyChaddrEnbl"},
                              {"forward", "ch_chk_drop", "untrust_port_drop", "untrust_port_drop_opt82",
                               "invaid_drop"},
                              "dhcpSnooping",
                              "sal_dhcp_snooping_enable_set",
                              "sal_dhcp_snooping_vlan_enable_set",
                              "sal_dhcp_snooping_rateLimit_set",
                              "sal_dhcp_snooping_port_trust_set",
                              "sal_dhcp_snooping_portMib_get",
                              "sal_dhcp_snooping_portMib_clear"};
// The inspection page has five per-port flags and six counters, so loops sized by flags or
// counters differ between the two runs.
const guard_page kInspection = {"security_dai",
                                {"trustEnbl", "smacEnbl", "dmacEnbl", "ipEnbl", "zeroEnbl"},
                                {"forward", "smac_fail", "dmac_fail", "sip_valid_fail", "dip_valid_fail",
                                 "ip_mac_mis_fail"},
                                "dai",
                                "sal_dai_enable_set",
                                "sal_dai_vlan_enable_set",
                                "sal_dai_rateLimit_set",
                                "sal_dai_port_trust_set",
                                "sal_dai_portMib_get",
                                "sal_dai_portMib_clear"};

// A port's row of prop_get: the flags on in `on` (by index), then the rate.
struct port_row {
    int port;
    // Indexed in step with guard_page::flags and must be the same size, since prop_reply reads
    // r.on[i] for every flag.
    std::vector<bool> on;
    std::string rate; // JSON value
};

// Each TEST_P below runs once per page given in INSTANTIATE_TEST_SUITE_P, with g() yielding that
// page's names.
class GuardPage : public page_test, public ::testing::WithParamInterface<const guard_page *> {
  protected:
    const guard_page &g() const { return *GetParam(); }
    page_reply op(const std::string &operation, const form_fields &form = {}, const send_options &how = {})
    {
        return send(g().action, operation, form, how);
    }
    // Builds the expected prop_get body. `free` holds the VLANs not selected, `selected` those the
    // guard is on for, and `state` the global state. All 36 ports default to every flag "DISABLED"
    // and rate "Unlimited", unless a row in `changed` names the port.
    std::string prop_reply(const std::vector<int> &free, const std::vector<int> &selected, int state,
                           const std::vector<port_row> &changed = {}) const
    {
        std::vector<std::string> rows;
        for (int p = 0; p < 36; p++) {
            port_row r{p, std::vector<bool>(g().flags.size(), false), R"("Unlimited")"};
            // When two entries name the same port, the later one wins.
            for (const port_row &c : changed)
                if (c.port == p)
                    r = c;
            std::string row = R"({"port": ")" + port_text(p) + "\"";
            for (size_t i = 0; i < g().flags.size(); i++)
                row += ", \"" + g().flags[i] + R"(": ")" + (r.on[i] ? "ENABLED" : "DISABLED") + "\"";
            // The rate goes in unquoted, so callers pass R"("Unlimited")" for the string and "300"
            // for a number.
            rows.push_back(row + R"(, "rate": )" + r.rate + "}");
        }
        return envelope(R"([{"vlans": )" + vlan_rows(free) + R"(, "sel_vlans": )" + vlan_rows(selected) +
                            R"(, "state": [{"state": )" + std::to_string(state) + R"(}], "status": [)" +
                            joined(rows) + "]}]",
                        0);
    }
    // Builds the expected stat_get body: every port's counters are 0 unless an entry of `set`
    // names the port. Its vector is printed in counters order and must hold no more values than
    // the page has counters.
    std::string stat_reply(const std::vector<std::pair<int, std::vector<long long>>> &set = {}) const
    {
        std::vector<std::string> rows;
        for (int p = 0; p < 36; p++) {
            std::vector<long long> values(g().counters.size(), 0);
            for (const auto &s : set)
                if (s.first == p)
                    values = s.second;
            std::string row = R"({"port": ")" + port_text(p) + "\"";
            for (size_t i = 0; i < values.size(); i++)
                row += ", \"" + g().counters[i] + "\": " + std::to_string(values[i]);
            rows.push_back(row + "}");
        }
        return envelope(R"([{"status": [)" + joined(rows) + "]}]", 0);
    }
    // For example, snooping port 5 gives "dhcpSnooping.port.5.mib"; port 5 is GE6 in the replies.
    std::string mib_key(int port) const
    {
        return std::string(g().mib_feature) + ".port." + std::to_string(port) + ".mib";
    }
};

TEST_P(GuardPage, PortFlagsAndRatesReadBack)
{
    // A fresh unit has only VLAN 1, unselected, with state 0.
    EXPECT_EQ(op("prop_get").body, prop_reply({1}, {}, 0));
    // Every flag on, a rate; then rate 0 (and a missing rate) store unlimited.
    form_fields all_on = {{"ports", "GE2,LAG1"}, {"rate", "300"}};
    // Sends every flag of the page as "true", so the same form covers two or five flags.
    for (const std::string &f : g().flags)
        all_on.push_back({f, "true"});
    EXPECT_EQ(op("prop_set_port", all_on).body, empty_envelope(0));
    // Only the last flag is sent, as "truex", and the expected row below has that flag on and the
    // rest off. Rate 0 reads back as "Unlimited".
    EXPECT_EQ(op("prop_set_port", {{"ports", "GE3"}, {g().flags.back(), "truex"}, {"rate", "0"}}).body,
              empty_envelope(0));
    std::vector<bool> last_only(g().flags.size(), false);
    last_only.back() = true;
    // Ports 1, 2 and 28 are GE2, GE3 and LAG1, the ports named in the two sets above.
    const std::vector<port_row> changed = {{1, std::vector<bool>(g().flags.size(), true), "300"},
                                           {2, last_only, R"("Unlimited")"},
                                           {28, std::vector<bool>(g().flags.size(), true), "300"}};
    // Reading with a user session shows that prop_get needs no operator rights.
    EXPECT_EQ(op("prop_get", {}, {.cookie = user_session()}).body, prop_reply({1}, {}, 0, changed));
    // One save for each of the two accepted sets.
    EXPECT_EQ(save_count(), 2);
    // The settings survive a restart, but a factory reset brings back the fresh state.
    sim("restart", {});
    EXPECT_EQ(op("prop_get").body, prop_reply({1}, {}, 0, changed));
    sim("factory", {});
    EXPECT_EQ(op("prop_get").body, prop_reply({1}, {}, 0));
}

TEST_P(GuardPage, VlansNameTheCompleteList)
{
    // The unit now has VLANs 1, 10 and 12.
    sim("vlans", {"10", "12"});
    // State 5 reads back as 1. The range "10-11" expands, so 11 is selected even though only 1, 10
    // and 12 were created.
    EXPECT_EQ(op("prop_set_global", {{"state", "5"}, {"vlans", "1,10-11"}}).body, empty_envelope(0));
    EXPECT_EQ(op("prop_get").body, prop_reply({12}, {1, 10, 11}, 1));
    // The list replaces the earlier one: 1 and 10 go back to the free VLANs.
    EXPECT_EQ(op("prop_set_global", {{"state", "1"}, {"vlans", "11-12"}}).body, empty_envelope(0));
    EXPECT_EQ(op("prop_get").body, prop_reply({1, 10}, {11, 12}, 1));
    // An empty list (or none) turns it off on every VLAN; a missing state is 0.
    EXPECT_EQ(op("prop_set_global", {{"vlans", ""}}).body, empty_envelope(0));
    // After clearing, 11 is listed among the free VLANs with 1, 10 and 12.
    EXPECT_EQ(op("prop_get").body, prop_reply({1, 10, 11, 12}, {}, 0));
}

TEST_P(GuardPage, CountersOfTheUnitAndTheirClear)
{
    std::vector<long long> values;
    std::string text;
    for (size_t i = 0; i < g().counters.size(); i++) {
        // Values start at 4000000000 and rise by one per counter. They all lie above the signed
        // 32-bit maximum of 2147483647, so they only read back whole if carried in a wider type.
        values.push_back(4000000000LL + (long long)i);
        // The unit key takes the values space-separated, e.g. "4000000000 4000000001 ...".
        text += (i ? " " : "") + std::to_string(values.back());
    }
    sim("state-set", {mib_key(5), text});
    EXPECT_EQ(op("stat_get", {}, {.cookie = user_session()}).body, stat_reply({{5, values}}));
    // A user may read counters but not clear them; the operator's clear then zeroes every port.
    EXPECT_EQ(op("stat_clear", {}, {.cookie = user_session()}).body, with_message("Permission denied", -1));
    EXPECT_EQ(op("stat_clear").body, empty_envelope(0));
    EXPECT_EQ(op("stat_get").body, stat_reply());
    EXPECT_EQ(save_count(), 0); // counters are no configuration
}

TEST_P(GuardPage, RefusalsChangeNothing)
{
    const std::string user = user_session();
    struct refusal {
        std::string operation;
        form_fields form;
        std::string reply;
        std::string cookie;
    };
    // The cases are a missing port list, an unknown port (GE99), a rate of 1048576 refused with
    // code 3, a VLAN list with "x" refused with code 8, and a user session denied each set.
    const std::vector<refusal> cases = {
        {"prop_set_port", {{"rate", "5"}}, with_message("_prop_set_port:ports", -1), ""},
        {"prop_set_port", {{"ports", "GE1,GE99"}, {"rate", "5"}}, with_message("warning|STR2LPM_rx|Invalid port list", -1), ""},
        {"prop_set_port", {{"ports", "GE1"}, {"rate", "1048576"}},
         with_message("error|_prop_set_port:rate|Invalid input", 3), ""},
        {"prop_set_global", {{"state", "1"}, {"vlans", "1,x"}},
         with_message("error|_prop_set_global:vlan_enable|Invalid VLAN list", 8), ""},
        {"prop_set_global", {{"state", "1"}, {"vlans", "1"}}, with_message("Permission denied", -1), user},
        {"prop_set_port", {{"ports", "GE1"}}, with_message("Permission denied", -1), user},
    };
    // An empty cookie in a case means the fixture's own `cookie`.
    for (const refusal &c : cases)
        EXPECT_EQ(op(c.operation, c.form, {.cookie = c.cookie.empty() ? cookie : c.cookie}).body, c.reply)
            << c.operation;
    // After all refusals, the settings still match a fresh unit and nothing was saved.
    EXPECT_EQ(op("prop_get").body, prop_reply({1}, {}, 0));
    EXPECT_EQ(save_count(), 0);
}

TEST_P(GuardPage, EachOperationReportsItsFailingCall)
{
    struct failing {
        std::string operation;
        form_fields form;
        std::string fail;
        std::string reply;
    };
    // In each spec the last field matches the error code in the reply: 1 gives "General failure",
    // 14 "Configuration store unavailable".
    const std::vector<failing> cases = {
        {"prop_get", {}, std::string(g().mib_get).replace(std::string(g().mib_get).find("portMib_get"), 11,
                                                          "vlanmask_enable_get") + ":1:1",
         with_message("warning|vlanmask_enable_get|General failure", -1)},
        {"prop_set_global", {{"state", "1"}}, std::string(g().enable_set) + ":1:1",
         with_message("error|_prop_set_global:state|General failure", 1)},
        {"prop_set_global", {{"vlans", "1"}}, std::string(g().vlan_set) + ":1:14",
         with_message("error|_prop_set_global:vlan_enable|Configuration store unavailable", 14)},
        {"prop_set_port", {{"ports", "GE1-GE3"}}, std::string(g().rate_set) + ":2:1",
         with_message("error|_prop_set_port:rate|General failure", 1)},
        {"prop_set_port", {{"ports", "GE1"}}, std::string(g().first_flag_set) + ":1:1",
         with_message("error|_prop_set_port:trust|General failure", 1)},
        {"stat_get", {}, std::string(g().mib_get) + ":3:1", with_message("warning|portMib_get|General failure", -1)},
        {"stat_clear", {}, std::string(g().mib_clear) + ":1:1", with_message("error|_stat_clear|General failure", 1)},
    };
    for (const failing &c : cases)
        EXPECT_EQ(op(c.operation, c.form, {.fail = c.fail}).body, c.reply) << c.operation << " " << c.fail;
    // No failing operation saves.
    EXPECT_EQ(save_count(), 0);
}

// The suites are named by comparing the parameter pointer, so every pointer other than &kSnooping
// is named "Inspection".
INSTANTIATE_TEST_SUITE_P(Pages, GuardPage, ::testing::Values(&kSnooping, &kInspection),
                         [](const auto &page) { return std::string(page.param == &kSnooping ? "Snooping" : "Inspection"); });

// ---- DHCP option 82 ----------------------------------------------------------

class Option82Page : public page_test {
  protected:
    page_reply op(const std::string &operation, const form_fields &form = {}, const send_options &how = {})
    {
        // Option 82 lives on the snooping page's action.
        return send("security_ds", operation, form, how);
    }
    // Builds the expected opt82_prop_get body. Every port defaults to "DISABLED" and "Keep". A
    // `changed` entry replaces the fields after the port name, and a later entry for the same port
    // wins.
    static std::string prop_reply(int user_defined, const std::string &remote_id,
                                  const std::vector<std::pair<int, std::string>> &changed = {})
    {
        std::vector<std::string> rows;
        for (int p = 0; p < 36; p++) {
            std::string row = R"({"port": ")" + port_text(p) + R"(", "state": "DISABLED", "allow_untrust": "Keep"})";
            for (const auto &c : changed)
                if (c.first == p)
                    row = R"({"port": ")" + port_text(p) + "\", " + c.second + "}";
            rows.push_back(row);
        }
        return envelope(R"([{"global": [{"isUserdef": )" + std::to_string(user_defined) + R"(, "remote_id": ")" +
                            remote_id + R"("}], "status": [)" + joined(rows) + "]}]",
                        0);
    }
    // Lists all 36 port names, then only the given circuit ID rows.
    static std::string cid_reply(const std::vector<std::string> &rows)
    {
        std::vector<std::string> names;
        for (int p = 0; p < 36; p++)
            names.push_back("\"" + port_text(p) + "\"");
        return envelope(R"([{"ports": [)" + joined(names) + R"(], "status": [)" + joined(rows) + "]}]", 0);
    }
    // The text goes in as given, so callers pass it already escaped as the reply prints it, e.g.
    // a\\\"b for a"b.
    static std::string cid_row(const std::string &port, int vid, const std::string &text)
    {
        return R"({"port": ")" + port + R"(", "vid": )" + std::to_string(vid) + R"(, "circuit_id": ")" + text + "\"}";
    }
};

// The remote ID the page reports whenever it is not user defined.
constexpr char kUnitMac[] = "02:53:57:00:00:01 (Switch Mac in Byte Order)";

TEST_F(Option82Page, RemoteIdAndPortPolicies)
{
    EXPECT_EQ(op("opt82_prop_get", {}, {.cookie = user_session()}).body, prop_reply(0, kUnitMac));
    // 63 characters is accepted here, while 64 is refused in RefusalsChangeNothing.
    const std::string longest(63, 'r');
    EXPECT_EQ(op("opt82_prop_set_global", {{"remoteid_chk", "1"}, {"remote_id", longest}}).body, empty_envelope(0));
    EXPECT_EQ(op("opt82_prop_get").body, prop_reply(1, longest));
    // Not user defined: the remote ID is emptied whatever "remote_id" says.
    EXPECT_EQ(op("opt82_prop_set_global", {{"remoteid_chk", "0"}, {"remote_id", "x"}}).body, empty_envelope(0));
    EXPECT_EQ(config("dhcpOpt82.remoteId"), "");
    EXPECT_EQ(op("opt82_prop_get").body, prop_reply(0, kUnitMac));

    // GE2 and GE4 are ports 1 and 3. Untrust 2 reads back as "Replace".
    EXPECT_EQ(op("opt82_prop_set_port", {{"ports", "GE2,GE4"}, {"state", "true"}, {"untrust", "2"}}).body,
              empty_envelope(0));
    // Untrust 1 gives "Drop". Without "state" the port reads back "DISABLED", undoing GE4's
    // earlier "true".
    EXPECT_EQ(op("opt82_prop_set_port", {{"ports", "GE4"}, {"untrust", "1"}}).body, empty_envelope(0));
    sim("restart", {});
    EXPECT_EQ(op("opt82_prop_get").body,
              prop_reply(0, kUnitMac,
                         {{1, R"("state": "ENABLED", "allow_untrust": "Replace")"},
                          {3, R"("state": "DISABLED", "allow_untrust": "Drop")"}}));
}

TEST_F(Option82Page, CircuitIdsPerPortAndVlan)
{
    // 64 characters is accepted, while 65 is refused.
    const std::string full(64, 'c');
    EXPECT_EQ(op("opt82_cid_set", {{"port", "GE3"}, {"vlan", "20"}, {"circuit_id", full}}).body, empty_envelope(0));
    EXPECT_EQ(op("opt82_cid_set", {{"port", "GE3"}, {"vlan", "3"}, {"circuit_id", "a\"b"}}).body, empty_envelope(0));
    EXPECT_EQ(op("opt82_cid_set", {{"port", "LAG2"}, {"vlan", "1"}, {"circuit_id", "lag"}}).body, empty_envelope(0));
    // A full text (no terminator in the library's field) prints whole.
    EXPECT_EQ(op("opt82_cid_get", {}, {.cookie = user_session()}).body,
              cid_reply({cid_row("GE3", 3, "a\\\"b"), cid_row("GE3", 20, full), cid_row("LAG2", 1, "lag")}));
    // Deleting sets an empty text for the port and VLAN.
    EXPECT_EQ(op("opt82_cid_del", {{"port", "GE3"}, {"vid", "20"}}).body, empty_envelope(0));
    // The deleted entry's key is gone from the configuration.
    EXPECT_EQ(config("dhcpOpt82.port.2.cid.20"), "<absent>");
    EXPECT_EQ(op("opt82_cid_get").body, cid_reply({cid_row("GE3", 3, "a\\\"b"), cid_row("LAG2", 1, "lag")}));
    // Three sets and one delete, one save each.
    EXPECT_EQ(save_count(), 4);
    sim("restart", {});
    EXPECT_EQ(op("opt82_cid_get").body, cid_reply({cid_row("GE3", 3, "a\\\"b"), cid_row("LAG2", 1, "lag")}));
    sim("factory", {});
    EXPECT_EQ(op("opt82_cid_get").body, cid_reply({}));
}

TEST_F(Option82Page, CircuitIdsFillSixtyFiveEntriesOfAPort)
{
    std::vector<std::string> rows;
    // Fills VLANs 1 to 65 of GE1, the most a port holds.
    for (int vid = 1; vid <= 65; vid++) {
        ASSERT_EQ(op("opt82_cid_set", {{"port", "GE1"}, {"vlan", std::to_string(vid)}, {"circuit_id", "c"}}).body,
                  empty_envelope(0));
        rows.push_back(cid_row("GE1", vid, "c"));
    }
    // A 66th VLAN is refused with code 13 ("Table is full").
    EXPECT_EQ(op("opt82_cid_set", {{"port", "GE1"}, {"vlan", "66"}, {"circuit_id", "c"}}).body,
              with_message("error|_opt82_cid_set|Table is full", 13));
    // Overwriting an existing VLAN still works on a full port because it adds no entry.
    EXPECT_EQ(op("opt82_cid_set", {{"port", "GE1"}, {"vlan", "65"}, {"circuit_id", "d"}}).body, empty_envelope(0));
    rows.back() = cid_row("GE1", 65, "d");
    EXPECT_EQ(op("opt82_cid_get").body, cid_reply(rows));
}

TEST_F(Option82Page, RefusalsChangeNothing)
{
    const std::string user = user_session();
    struct refusal {
        std::string operation;
        form_fields form;
        std::string reply;
        std::string cookie;
    };
    // Besides missing fields, these cases check the limits: a remote ID of 64 characters, untrust
    // 3, a 65-character circuit ID and VLAN 4095.
    const std::vector<refusal> cases = {
        {"opt82_prop_set_global", {{"remote_id", "x"}},
         with_message("_enigneid_set_local:remoteid_chk not present", -1), ""},
        {"opt82_prop_set_global", {{"remoteid_chk", "1"}, {"remote_id", std::string(64, 'r')}},
         with_message("_opt82_prop_set_global:remote_id", -1), ""},
        {"opt82_prop_set_port", {{"state", "true"}}, with_message("_prop_set_port:ports", -1), ""},
        {"opt82_prop_set_port", {{"ports", "GE1"}, {"untrust", "3"}},
         with_message("error|_opt82_prop_set_port:action|Invalid input", 3), ""},
        {"opt82_cid_set", {{"vlan", "1"}, {"circuit_id", "c"}}, with_message("_opt82_cid_set:port", -1), ""},
        // A port that does not convert is never port 0.
        {"opt82_cid_set", {{"port", "GE1x"}, {"vlan", "1"}, {"circuit_id", "c"}},
         with_message("warning|STR2LPM_rx|Invalid port list", -1), ""},
        {"opt82_cid_set", {{"port", "GE1"}, {"vlan", "1"}, {"circuit_id", std::string(65, 'c')}},
         with_message("_opt82_cid_set", -1), ""},
        {"opt82_cid_set", {{"port", "GE1"}, {"vlan", "4095"}, {"circuit_id", "c"}},
         with_message("error|_opt82_cid_set|Invalid VLAN ID", 7), ""},
        {"opt82_cid_del", {{"port", "GE1"}}, with_message("_opt82_cid_del:port not present", -1), ""},
        {"opt82_cid_del", {{"vid", "1"}}, with_message("_opt82_cid_del:port not present", -1), ""},
        {"opt82_cid_set", {{"port", "GE1"}, {"vlan", "1"}, {"circuit_id", "c"}}, with_message("Permission denied", -1),
         user},
    };
    // As in the guard cases, an empty cookie means the fixture's `cookie`.
    for (const refusal &c : cases)
        EXPECT_EQ(op(c.operation, c.form, {.cookie = c.cookie.empty() ? cookie : c.cookie}).body, c.reply)
            << c.operation;
    // After all refusals, the remote ID, port policies and circuit IDs are still those of a fresh
    // unit, and nothing was saved.
    EXPECT_EQ(op("opt82_prop_get").body, prop_reply(0, kUnitMac));
    EXPECT_EQ(op("opt82_cid_get").body, cid_reply({}));
    EXPECT_EQ(save_count(), 0);
}

TEST_F(Option82Page, EachOperationReportsItsFailingCall)
{
    struct failing {
        std::string operation;
        form_fields form;
        std::string fail;
        std::string reply;
    };
    const std::vector<failing> cases = {
        {"opt82_prop_get", {}, "sal_dhcp_option82_remoteID_get:1:1", empty_envelope(1)},
        {"opt82_prop_get", {}, "sal_sys_macAddr_get:1:14", empty_envelope(14)},
        {"opt82_prop_set_global", {{"remoteid_chk", "1"}, {"remote_id", "r"}}, "sal_dhcp_option82_remoteID_set:1:1",
         with_message("error|_opt82_prop_set_global:remote_id|General failure", 1)},
        {"opt82_prop_set_global", {{"remoteid_chk", "0"}}, "sal_dhcp_option82_remoteID_get:1:1", empty_envelope(1)},
        {"opt82_prop_set_port", {{"ports", "GE1"}}, "sal_dhcp_option82_action_set:1:1",
         with_message("error|_opt82_prop_set_port:action|General failure", 1)},
        {"opt82_cid_get", {}, "sal_dhcp_option82_circuitID_get:2:1",
         with_message("warning|option82_circuitID_get|General failure", -1)},
        {"opt82_cid_set", {{"port", "GE1"}, {"vlan", "1"}, {"circuit_id", "c"}}, "sal_dhcp_option82_circuitID_set:1:1",
         with_message("error|_opt82_cid_set|General failure", 1)},
        {"opt82_cid_del", {{"port", "GE1"}, {"vid", "1"}}, "sal_dhcp_option82_circuitID_set:1:1",
         with_message("error|_opt82_cid_del|General failure", 1)},
    };
    // Each case injects its one failure through `fail` and expects the reply naming the operation
    // or call.
    for (const failing &c : cases)
        EXPECT_EQ(op(c.operation, c.form, {.fail = c.fail}).body, c.reply) << c.operation << " " << c.fail;
    // No failing operation saves.
    EXPECT_EQ(save_count(), 0);
}

} // namespace
