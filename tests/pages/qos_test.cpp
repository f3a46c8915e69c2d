// The general QoS pages: the lookup by the first three letters of
// "operation", each page's get after its set, the maps and their reverse
// tables, the DSCP map's checks, the port list with the aggregation groups,
// and a failing platform call in each operation that reports one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/page_client.h"

namespace {

// Builds one JSON row object by plain concatenation, so callers must already have quoted string
// values with text(). For example, row(text("QoS Mode"), text("Basic")) gives {"key": "QoS Mode",
// "value": "Basic"}.
std::string row(const std::string &key, const std::string &value)
{
    return R"({"key": )" + key + R"(, "value": )" + value + "}";
}
// Wraps the string in double quotes as it stands, with no escaping.
std::string text(const std::string &s) { return "\"" + s + "\""; }
std::string num(long long n) { return std::to_string(n); }
// Puts ", " between items and returns "" for an empty list. The separator test looks at the output
// so far, so an empty first item means the second item gets no separator: {"", "a"} gives "a".
std::string joined(const std::vector<std::string> &items)
{
    std::string out;
    for (const std::string &item : items)
        out += (out.empty() ? "" : ", ") + item;
    return out;
}
// Wraps the rows as [{"status": [...]}] and passes 0 as envelope's second argument, which is the
// reply every successful get in these tests expects.
std::string rows_reply(const std::vector<std::string> &rows)
{
    return envelope(R"([{"status": [)" + joined(rows) + "]}]", 0);
}

// A map page's rows: the forward entries, then the reverse ones.
std::vector<std::string> map_rows(const std::vector<int> &forward, const std::vector<int> &reverse)
{
    // Both halves number their keys from 0, so the reverse rows repeat the forward keys. For
    // example, map_rows({6, 7}, {0, 3}) gives keys 0, 1, 0, 1 with values 6, 7, 0, 3.
    std::vector<std::string> rows;
    for (size_t i = 0; i < forward.size(); i++)
        rows.push_back(row(num(long(i)), num(forward[i])));
    for (size_t q = 0; q < reverse.size(); q++)
        rows.push_back(row(num(long(q)), num(reverse[q])));
    return rows;
}

// Indices 0 to 27 are GE1 to GE28 and 28 to 35 are LAG1 to LAG8. For example, 30 gives "LAG3".
std::string port_text(int port) { return port < 28 ? "GE" + num(port + 1) : "LAG" + num(port - 27); }

// One port of the port settings list; "" leaves a key out.
std::string port_entry(int port, int cos = 0, const std::string &remark_cos = "Disabled",
                       const std::string &dscp_ipp = "Disabled")
{
    // "id" is the zero-based index, while the name from port_text is one-based.
    std::string o = R"({"port": ")" + port_text(port) + R"(", "id": )" + num(port) + R"(, "cosValue": )" + num(cos);
    if (!remark_cos.empty())
        o += R"(, "remarkCoS": ")" + remark_cos + "\"";
    if (!dscp_ipp.empty())
        o += R"(, "remarkDSCP_IPP": ")" + dscp_ipp + "\"";
    return o + "}";
}
std::string lag_entry(int g, const std::string &active = "", const std::string &standby = "",
                      const std::string &description = "")
{
    // g is zero-based, so g = 2 is "LAG3". The empty defaults match a group with no members and no
    // description.
    return R"({"port": "LAG)" + num(g + 1) + R"(", "description": ")" + description + R"(", "active": ")" + active +
           R"(", "standby": ")" + standby + "\"}";
}
// The "status" and "ports" keys of the port settings reply, the ports of
// `changed` replacing those of a fresh unit.
std::string port_lists(const std::vector<std::pair<int, std::string>> &changed = {})
{
    // Covers the 36 ports of port_text. If a port appears twice in `changed`, the later entry wins
    // because the inner loop keeps overwriting.
    std::vector<std::string> entries, names;
    for (int p = 0; p < 36; p++) {
        std::string entry = port_entry(p);
        for (const auto &c : changed)
            if (c.first == p)
                entry = c.second;
        entries.push_back(entry);
        // The "ports" name list ignores `changed` and always names all 36 ports.
        names.push_back(text(port_text(p)));
    }
    return R"("status": [)" + joined(entries) + R"(], "ports": [)" + joined(names) + "]";
}
// Eight groups with empty members and description, as a fresh unit reports them.
std::string fresh_lags()
{
    std::vector<std::string> lags;
    for (int g = 0; g < 8; g++)
        lags.push_back(lag_entry(g));
    return joined(lags);
}

// Queue i maps to i and back, which is what a fresh unit shows on the CoS and IPP pages.
const std::vector<int> IDENTITY = {0, 1, 2, 3, 4, 5, 6, 7};

// On a fresh unit DSCP d goes to queue d / 8, so 10 goes to 1 and 63 goes to 7, and queue q maps
// back to 8 * q. Entries in `changed` override single DSCP values; `reverse` gives the eight
// queue-to-DSCP rows.
std::vector<std::string> dscp_rows(const std::vector<std::pair<int, int>> &changed = {},
                                   const std::vector<int> &reverse = {0, 8, 16, 24, 32, 40, 48, 56})
{
    std::vector<std::string> rows;
    for (int d = 0; d < 64; d++) {
        int queue = d / 8;
        for (const auto &c : changed)
            if (c.first == d)
                queue = c.second;
        rows.push_back(row(num(d), num(queue)));
    }
    // Indexes reverse[0] to reverse[7] without a size check, so callers pass at least eight
    // values.
    for (int q = 0; q < 8; q++)
        rows.push_back(row(num(q), num(reverse[q])));
    return rows;
}

class QosTest : public page_test {
  protected:
    // Passes `fail` through the send options. An empty string is the default used by every call
    // that injects no failure.
    std::string get(const char *action, const std::string &fail = "")
    {
        return send(action, "get", {}, {.fail = fail}).json_body();
    }
    std::string set(const char *action, const form_fields &form, const std::string &fail = "")
    {
        return send(action, "set", form, {.fail = fail}).json_body();
    }
    // Collects the text from each "qos." match up to and including the next newline from the
    // simulator's dump. An empty result means the unit holds no qos keys.
    std::string qos_keys()
    {
        std::string dump, out;
        unit.switchsim("dump", {}, &dump);
        size_t at = 0;
        // If the last match has no newline, end is npos and substr takes the rest of the dump. The
        // next find from npos then ends the loop.
        while ((at = dump.find("qos.", at)) != std::string::npos) {
            size_t end = dump.find('\n', at);
            out += dump.substr(at, end - at + 1);
            // The search resumes at the newline itself, so the text already copied is never
            // matched again.
            at = end;
        }
        return out;
    }
};

// A fresh unit reports Basic mode with CoS/802.1p trust.
const std::string PROPERTIES_FRESH =
    rows_reply({row(text("QoS Mode"), text("Basic")), row(text("(Basic Mode) Trust Mode"), text("CoS/802.1p"))});

// "getAll" acts as get and "settings" acts as set, while "ge", "Get", "" and a missing field all
// give code 7. So the first three letters are compared exactly and case matters.
TEST_F(QosTest, OperationByItsFirstThreeLetters)
{
    const std::string guest = user_session();
    ASSERT_FALSE(guest.empty());
    const struct {
        std::string who;
        form_fields form;
        std::string expected;
    } cases[] = {
        {admin, {{"operation", "get"}}, PROPERTIES_FRESH},
        {admin, {{"operation", "getAll"}}, PROPERTIES_FRESH},
        {guest, {{"operation", "get"}}, PROPERTIES_FRESH},
        {admin, {{"operation", "ge"}}, empty_envelope(7)},
        {admin, {{"operation", "Get"}}, empty_envelope(7)},
        {admin, {{"operation", ""}}, empty_envelope(7)},
        {admin, {}, empty_envelope(7)},
        {guest, {{"operation", "del"}}, empty_envelope(1)},
        {guest, {{"operation", "set"}, {"qosMode", "0"}}, with_message("Permission denied", -1)},
        {guest, {{"operation", "settings"}, {"qosMode", "0"}}, with_message("Permission denied", -1)},
        {"", {{"operation", "get"}}, empty_envelope(-10)},
        {"SESSION_ID_HALVO=7:nosuchsession", {{"operation", "set"}, {"qosMode", "0"}}, empty_envelope(-1)},
    };
    for (const auto &c : cases) {
        cookie = c.who;
        // Passes "" as the operation so each case's form alone decides it. The form size labels
        // any failing case.
        EXPECT_EQ(send("qos_genreal_qos_properties", "", c.form).json_body(), c.expected) << c.form.size();
    }
    // No case changed a qos key or saved, including the guest's refused sets and the unknown
    // session.
    EXPECT_EQ(qos_keys(), "");
    EXPECT_EQ(saves(), "0\n");

    cookie = admin;
    // An administrator's "settings" stores the mode and saves once.
    EXPECT_EQ(send("qos_genreal_qos_properties", "settings", {{"qosMode", "0"}}).json_body(), empty_envelope(0));
    EXPECT_EQ(config("qos.mode"), "0");
    EXPECT_EQ(saves(), "1\n");
}

// These cases show mode 0 as Disable and 1 as Basic, and trust 1 to 4 as CoS/802.1p, DSCP,
// CoS/802.1p-DSCP and IP Precedence. Values the library refuses leave the previous row unchanged
// while the page still replies 0.
TEST_F(QosTest, PropertiesGetAfterSet)
{
    const struct {
        form_fields form;
        const char *mode, *trust;
    } cases[] = {
        {{{"qosMode", "0"}, {"trustMode", "2"}}, "Disable", "DSCP"},
        {{{"qosMode", "1"}, {"trustMode", "3"}}, "Basic", "CoS/802.1p-DSCP"},
        {{{"trustMode", "4"}}, "Basic", "IP Precedence"},             // a missing value stays
        {{{"qosMode", "2"}, {"trustMode", "5"}}, "Basic", "IP Precedence"}, // refused by the library
        {{{"qosMode", "0"}, {"trustMode", "1"}}, "Disable", "CoS/802.1p"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(set("qos_genreal_qos_properties", c.form), empty_envelope(0)) << c.mode << c.trust;
        EXPECT_EQ(get("qos_genreal_qos_properties"),
                  rows_reply({row(text("QoS Mode"), text(c.mode)), row(text("(Basic Mode) Trust Mode"), text(c.trust))}))
            << c.mode << c.trust;
    }
    // One save per set, including the case whose values were refused.
    EXPECT_EQ(saves(), "5\n");
    // Values no name stands for give no row; neither, no "status".
    ASSERT_EQ(unit.switchsim("set", {"qos.trust", "9"}), 0);
    // The mode row reads Disable because the last case stored qosMode 0.
    EXPECT_EQ(get("qos_genreal_qos_properties"), rows_reply({row(text("QoS Mode"), text("Disable"))}));
}

// Every port has CoS 0 with both remarks Disabled, and all eight groups are empty.
TEST_F(QosTest, PortSettingsOfAFreshUnit)
{
    EXPECT_EQ(get("qos_genreal_port_settings"),
              envelope("[{" + port_lists() + R"(, "lag": [)" + fresh_lags() + "]}]", 0));
}

TEST_F(QosTest, PortSettingsShowTheGroups)
{
    // GE1 to GE8 have a link on a fresh unit; GE9 and GE10 have none.
    ASSERT_EQ(unit.switchsim("lag", {"0", "0,1,8"}), 0);
    ASSERT_EQ(unit.switchsim("lag", {"2", "9"}), 0);
    // Port index 30 is LAG3 (30 - 27), so the description appears on group index 2 rather than on
    // a GE port.
    ASSERT_EQ(unit.switchsim("set", {"port.30.description", "to core"}), 0);
    std::vector<std::string> lags;
    // Group 0 has members GE1, GE2 and GE9: the linked GE1-GE2 range is active and the unlinked
    // GE9 is standby. Group 2 holds only the unlinked GE10, so its active list is empty.
    for (int g = 0; g < 8; g++)
        lags.push_back(g == 0   ? lag_entry(0, "GE1-GE2", "GE9")
                       : g == 2 ? lag_entry(2, "", "GE10", "to core")
                                : lag_entry(g));
    // Grouping leaves the port list itself as on a fresh unit.
    EXPECT_EQ(get("qos_genreal_port_settings"),
              envelope("[{" + port_lists() + R"(, "lag": [)" + joined(lags) + "]}]", 0));
}

TEST_F(QosTest, PortSettingsSetAndTheRemarkKeys)
{
    const struct {
        const char *ports, *cos, *remark_cos, *remark_dscp, *remark_ipp;
    } sets[] = {
        {"0,3,40,-1,x,,35", "5", "1", "1", "0"}, // 40, -1 and x select nothing
        {"3", "7", "0", "0", "1"},
        {"4", "2", "1", "1", "1"},
        {"5", "8", "2", "0", "0"}, // CoS 8 and remark 2 are refused: GE6 stays
        {"36", "1", "1", "1", "1"},
    };
    // In the results, remarkDSCP 1 alone shows "DSCP", remarkIPP 1 alone shows "IP Precedence",
    // and both set (GE5, index 4) leave the remarkDSCP_IPP key out. Index 36 matches no port, so
    // the last set changes nothing.
    for (const auto &s : sets)
        EXPECT_EQ(set("qos_genreal_port_settings", {{"ports", s.ports}, {"cosValue", s.cos}, {"remarkCoS", s.remark_cos},
                                                     {"remarkDSCP", s.remark_dscp}, {"remarkIPP", s.remark_ipp}}),
                  empty_envelope(0))
            << s.ports;
    // Missing values are 0.
    ASSERT_EQ(unit.switchsim("set", {"qos.port.6.remarkCos", "1"}), 0);
    // A form with only "ports" stores 0 for every value, which clears the remarkCos of 1 written
    // just before.
    EXPECT_EQ(set("qos_genreal_port_settings", {{"ports", "6"}}), empty_envelope(0));
    // Six saves for six sets, including those that changed nothing.
    EXPECT_EQ(saves(), "6\n");

    // Index 35 (LAG8) keeps the first set's values, and index 3 shows the second set's values,
    // which replaced them.
    EXPECT_EQ(get("qos_genreal_port_settings"),
              envelope("[{" +
                           port_lists({{0, port_entry(0, 5, "Enabled", "DSCP")},
                                       {3, port_entry(3, 7, "Disabled", "IP Precedence")},
                                       {4, port_entry(4, 2, "Enabled", "")},
                                       {35, port_entry(35, 5, "Enabled", "DSCP")}}) +
                           R"(, "lag": [)" + fresh_lags() + "]}]",
                       0));
    EXPECT_EQ(config("qos.port.6.remarkCos"), "0");
    // A port index outside the list was never stored, even though the first set named it.
    EXPECT_EQ(config("qos.port.40.cos"), "<absent>");
}

TEST_F(QosTest, QueueSettings)
{
    // A page lists the first 8 - strict queues with their weights, then the strict count. The
    // fresh unit has weights 1 to 8 and no strict queues.
    auto queues = [](const std::vector<int> &weights, int strict) {
        std::vector<std::string> rows;
        for (size_t q = 0; q < weights.size(); q++)
            rows.push_back(row(text("Queue " + num(long(q))), num(weights[q])));
        rows.push_back(row(text("Strict Priority Queue Number"), num(strict)));
        return rows_reply(rows);
    };
    // Each case below builds on the stored state left by the one before it.
    EXPECT_EQ(get("qos_genreal_queue_settings"), queues({1, 2, 3, 4, 5, 6, 7, 8}, 0));

    const struct {
        form_fields form;
        std::string expected;
    } cases[] = {
        {{{"wrrqNum", "3"}, {"qWeight0", "10"}, {"qWeight2", "30"}}, queues({10, 2, 30}, 5)},
        {{{"wrrqNum", "8"}, {"qWeight7", "80"}}, queues({10, 2, 30, 4, 5, 6, 7, 80}, 0)},
        {{}, queues({}, 8)}, // no "wrrqNum": every queue strict
        // More weighted queues than there are: the count is refused, the
        // weights are set.
        {{{"wrrqNum", "9"}, {"qWeight1", "20"}}, queues({}, 8)},
        {{{"wrrqNum", "2"}, {"qWeight1", "0"}}, queues({10, 20}, 6)}, // weight 0 refused
    };
    // Case one sets 3 weighted queues, leaving 5 strict, and queue 1 keeps its weight of 2. In the
    // last case 2 weighted queues leave 6 strict, and queue 1 keeps the 20 stored by the
    // refused-count case because its new weight of 0 is refused.
    for (const auto &c : cases) {
        EXPECT_EQ(set("qos_genreal_queue_settings", c.form), empty_envelope(0));
        EXPECT_EQ(get("qos_genreal_queue_settings"), c.expected);
    }
    // One save per set, including the refused values.
    EXPECT_EQ(saves(), "5\n");
    // A count above the queues (stored by other means) lists no queue.
    ASSERT_EQ(unit.switchsim("set", {"qos.strictPriQueueNum", "40"}), 0);
    // With 40 strict queues, 8 - 40 is negative, so no queue row appears.
    EXPECT_EQ(get("qos_genreal_queue_settings"), queues({}, 40));
}

TEST_F(QosTest, CosAndIppMaps)
{
    const struct {
        const char *action, *forward, *reverse;
    } pages[] = {
        {"qos_genreal_cos_mapping", "cos2qid", "qid2cos"},
        {"qos_genreal_ipp_mapping", "ipp2qid", "qid2ipp"},
    };
    // Both pages take the same forms and give the same replies, apart from their field names.
    for (const auto &p : pages) {
        const std::string f = p.forward, r = p.reverse;
        EXPECT_EQ(get(p.action), rows_reply(map_rows(IDENTITY, IDENTITY))) << p.action;
        // Missing values repeat the previous index's; a missing first one is 0.
        EXPECT_EQ(set(p.action, {{f + "0", "6"}, {f + "1", "7"}, {f + "3", "2"}, {f + "7", "1"},
                                 {r + "1", "3"}, {r + "4", "5"}}),
                  empty_envelope(0));
        // Forward index 2 repeats index 1's 7, and indices 4 to 6 repeat index 3's 2. Reverse
        // index 0 is missing, so it is 0, and indices 2 and 3 repeat index 1's 3.
        EXPECT_EQ(get(p.action), rows_reply(map_rows({6, 7, 7, 2, 2, 2, 2, 1}, {0, 3, 3, 3, 5, 5, 5, 5})))
            << p.action;
        // 8 is refused by the library entry by entry, repeated or not; the
        // rest is set.
        EXPECT_EQ(set(p.action, {{f + "0", "8"}, {f + "1", "4"}, {r + "0", "4"}, {r + "1", "8"}}), empty_envelope(0));
        // Forward index 0 keeps 6, and indices 2 to 7 repeat index 1's 4. Reverse indices 1 to 3
        // keep 3 and 4 to 7 keep 5, because they receive the refused 8.
        EXPECT_EQ(get(p.action), rows_reply(map_rows({6, 4, 4, 4, 4, 4, 4, 4}, {4, 3, 3, 3, 5, 5, 5, 5})))
            << p.action;
    }
    // Two saves per page.
    EXPECT_EQ(saves(), "4\n");
}

TEST_F(QosTest, DscpMap)
{
    EXPECT_EQ(get("qos_genreal_dscp_mapping"), rows_reply(dscp_rows()));
    // The empty item in the list selects nothing, so only DSCP 0, 10 and 63 move to queue 5.
    form_fields form = {{"selected_dscp", "0,63,,10"}, {"dscp2qid", "5"}};
    // Queue q maps back to DSCP 63 - q, so queue 0 maps to 63 and queue 7 to 56.
    for (int q = 0; q < 8; q++)
        form.push_back({"qid2dscp" + num(q), num(63 - q)});
    EXPECT_EQ(set("qos_genreal_dscp_mapping", form), empty_envelope(0));
    EXPECT_EQ(get("qos_genreal_dscp_mapping"),
              rows_reply(dscp_rows({{0, 5}, {10, 5}, {63, 5}}, {63, 62, 61, 60, 59, 58, 57, 56})));
    EXPECT_EQ(saves(), "1\n");
}

TEST_F(QosTest, DscpChecksRunBeforeAnyChange)
{
    // Starts from a valid form and either replaces the value of the named field or drops that
    // field when value is null.
    auto form_with = [](const std::string &name, const char *value) {
        form_fields form = {{"selected_dscp", "1,2"}, {"dscp2qid", "3"}};
        for (int q = 0; q < 8; q++)
            form.push_back({"qid2dscp" + num(q), num(q)});
        // Erasing invalidates the iterator, so the loop has to break right after it.
        for (auto it = form.begin(); it != form.end(); ++it)
            if (it->first == name) {
                if (value)
                    it->second = value;
                else
                    form.erase(it);
                break;
            }
        return form;
    };
    const struct {
        const char *field;
        const char *value; // nullptr: left out
        std::string expected;
    } cases[] = {
        {"selected_dscp", nullptr, with_message("Invalid DSCP List", -2)},
        {"selected_dscp", "0,64", with_message("Invalid DSCP List", -2)},
        {"selected_dscp", "-1", with_message("Invalid DSCP List", -2)},
        {"dscp2qid", nullptr, with_message("Invalid Queue", -2)},
        {"dscp2qid", "9", with_message("Invalid Queue", -2)},
        {"qid2dscp0", nullptr, with_message("Invalid DSCP", -2)},
        {"qid2dscp7", "64", with_message("Invalid DSCP", -2)},
        // Queue 8 passes the page's check; the library refuses it.
        {"dscp2qid", "8", with_message("error|Set DSCP Queue|Invalid input", 3)},
    };
    // Each case breaks one check. Page checks reply -2 with their own message, while the library's
    // refusal replies 3.
    for (const auto &c : cases)
        EXPECT_EQ(set("qos_genreal_dscp_mapping", form_with(c.field, c.value)), c.expected) << c.field;
    // None of the refused forms stored a key or saved, so every check ran before the first change.
    EXPECT_EQ(qos_keys(), "");
    EXPECT_EQ(saves(), "0\n");
    // The lowest and highest values pass.
    EXPECT_EQ(set("qos_genreal_dscp_mapping", form_with("selected_dscp", "0,63")), empty_envelope(0));
    // This form maps DSCP 63 to queue 3.
    EXPECT_EQ(config("qos.dscp.63.queue"), "3");
}

// One failing platform call in each operation that reports failures, and
// in each read the page shows.
TEST_F(QosTest, FailingPlatformCalls)
{
    // Reads of groups and descriptions that fail still return the full port lists alongside the -1
    // warning. A failing remark read returns no data.
    const std::string lists = port_lists();
    const struct {
        const char *action;
        const char *fail;
        std::string expected;
    } cases[] = {
        {"qos_genreal_port_settings", "sal_trunk_member_get:3:1",
         with_message("warning|member_get|General failure", -1, "{" + lists + "}")},
        {"qos_genreal_port_settings", "sal_trunk_activeMember_get:1:11",
         with_message("warning|activeMember_get|Entry not found", -1, "{" + lists + "}")},
        {"qos_genreal_port_settings", "sal_port_descp_get:8:1",
         with_message("warning|activeMember_get|General failure", -1, "{" + lists + "}")},
        {"qos_genreal_port_settings", "sal_qos_portRemarkIpp_get:5:1",
         with_message("warning|portRemarkIpp_get|General failure", -1)},
        {"qos_genreal_qos_properties", "sal_qos_trustType_get:1:14",
         with_message("warning|trustType_get|Configuration store unavailable", -1)},
        {"qos_genreal_queue_settings", "sal_qos_queueWeight_get:1:1",
         with_message("warning|queueWeight_get|General failure", -1)},
        {"qos_genreal_cos_mapping", "sal_qos_queueCos_get:8:1",
         with_message("warning|queueCos_get|General failure", -1)},
        {"qos_genreal_ipp_mapping", "sal_qos_ippQueue_get:1:1",
         with_message("warning|ippQueue_get|General failure", -1)},
        {"qos_genreal_dscp_mapping", "sal_qos_dscpQueue_get:64:1",
         with_message("warning|dscpQueue_get|General failure", -1)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(get(c.action, c.fail), c.expected) << c.fail;

    // The DSCP map stops at the failing change: what went before stays,
    // nothing is saved.
    form_fields form = {{"selected_dscp", "4,5"}, {"dscp2qid", "7"}};
    for (int q = 0; q < 8; q++)
        form.push_back({"qid2dscp" + num(q), "1"});
    EXPECT_EQ(set("qos_genreal_dscp_mapping", form, "sal_qos_queueDscp_set:2:1"),
              with_message("error|Set DSCP Queue|General failure", 1));
    // The forward changes and queue 0's reverse entry were stored before the failing call, and the
    // later reverse entries were not.
    EXPECT_EQ(qos_keys(), "qos.dscp.4.queue 7\nqos.dscp.5.queue 7\nqos.queue.0.dscp 1\n");
    EXPECT_EQ(set("qos_genreal_dscp_mapping", form, "sal_qos_dscpQueue_set:1:16"),
              with_message("error|Set DSCP Queue|Not supported", 16));
    // Neither failing set saved anything.
    EXPECT_EQ(saves(), "0\n");
}

} // namespace
