// The RADIUS server page against a fresh unit: the checks of a server in the
// interface's order, servers and their usage as the page lists them, keys
// that never leave the switch, and one failing platform call in each
// operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/page_client.h"

namespace {

// Sending this value back in place of a key keeps the stored key, as PlaceholderKeepsTheStoredKeys
// shows.
constexpr char kShown[] = "********"; // what a stored key reads as

class RadiusPage : public page_test {
  protected:
    // Every call goes to the RADIUS page, and `how` carries the optional cookie or failure for
    // that call.
    page_reply op(const std::string &operation, const form_fields &form = {}, const send_options &how = {})
    {
        return send("security_radius", operation, form, how);
    }
};

// A whole "add" form in the order the page checks it.
const form_fields kRadiusServer = {
    {"server_addr", "10.0.0.8"}, {"addr_type", "IPv4"},       {"priority", "1"},
    {"server_port", "1812"},     {"accounting_port", "1813"}, {"usage", "login"},
    {"use_dft_retry", "false"},  {"retry", "4"},              {"use_dft_timeout", "false"},
    {"timeout", "6"},            {"use_dft_key", "false"},    {"key", "rk"},
};

// Takes the form by value and replaces every field with that name. A name that is not in the form
// adds nothing.
form_fields with(form_fields form, const std::string &name, const std::string &value)
{
    for (auto &f : form)
        if (f.first == name)
            f.second = value;
    return form;
}

// "status" and "use_dft" appear only with at least one server. A unit without servers shows just
// the defaults of retry 3, timeout 3 and the given shown key.
std::string radius_get(const std::string &status = "", const std::string &use_dft = "", const std::string &key = "")
{
    std::string data = R"([{"default": [{"dft_retry": 3, "dft_timeout": 3, "dft_key": ")" + key + R"("}])";
    if (!status.empty())
        data += R"(, "status": [)" + status + R"(], "use_dft": [)" + use_dft + "]";
    return envelope(data + "}]", 0);
}

// The ports and priority are those of kRadiusServer, and retry 4 and timeout 6 are its defaults
// too.
std::string radius_row(const std::string &addr, const std::string &key, const std::string &usage, int retry = 4,
                       int timeout = 6)
{
    return R"({"server_addr": ")" + addr + R"(", "server_port": 1812, "accounting_port": 1813, "priority": 1, )" +
           R"("retry": )" + std::to_string(retry) + R"(, "timeout": )" + std::to_string(timeout) + R"(, "key": ")" +
           key + R"(", "usage": ")" + usage + R"("})";
}

// Each flag reads "checked" or "". `shown` is the key text listed for that server.
std::string radius_use(bool key, bool timeout, bool retry, const std::string &shown)
{
    return std::string(R"({"use_dft_key": ")") + (key ? "checked" : "") + R"(", "use_dft_timeout": ")" +
           (timeout ? "checked" : "") + R"(", "use_dft_retry": ")" + (retry ? "checked" : "") + R"(", "key": ")" +
           shown + R"("})";
}

TEST_F(RadiusPage, ChecksInTheInterfaceOrder)
{
    const char *messages[] = {
        "Add Radius Server Address",
        "Add Radius Server:addr_type",
        "Add Radius Server priority",
        "Add Radius Server Port",
        "Add Radius Accounting Port",
        "Add Radius Server Usage",
        "Add Radius Server  Use Default Retry",
        "Add Radius Server Retry",
        "Add Radius Server  Use Default Timeout",
        "Add Radius Server Timeout",
        "Add Radius Server  Use Default Key",
        "Add Radius Server Key",
    };
    // Each form stops before one value; everything after it is missing too,
    // so the message names the first check that fails.
    for (size_t n = 0; n < kRadiusServer.size(); ++n) {
        // The first n fields of the form, so the message checked is the one for field n.
        form_fields form(kRadiusServer.begin(), kRadiusServer.begin() + long(n));
        EXPECT_EQ(op("add", form).body, with_message(messages[n], -1)) << n;
    }
    // A form without only "usage" is refused for it.
    form_fields no_usage;
    for (const auto &f : kRadiusServer)
        if (f.first != "usage")
            no_usage.push_back(f);
    EXPECT_EQ(op("add", no_usage).body, with_message("Add Radius Server Usage", -1));
    // An IPv4 address under type IPv6 fails the address check.
    EXPECT_EQ(op("add", with(kRadiusServer, "addr_type", "IPv6")).body,
              with_message("_radius_add:Illegal IPv6 Address", -1));
    // The address is checked before the priority is read.
    EXPECT_EQ(op("add", {{"server_addr", "10.0.0.8"}, {"addr_type", "IPv6"}}).body,
              with_message("_radius_add:Illegal IPv6 Address", -1));
    // A valid IPv6 address passes, so the next missing field, the priority, is reported.
    EXPECT_EQ(op("add", {{"server_addr", "fe80::8"}, {"addr_type", "IPv6"}}).body,
              with_message("Add Radius Server priority", -1));
    // "edit" reads no address type.
    form_fields edit(kRadiusServer.begin(), kRadiusServer.begin() + 1);
    // Only the address is given, and the next message is the priority's, skipping the type check.
    EXPECT_EQ(op("edit", edit).body, with_message("Add Radius Server priority", -1));
    EXPECT_EQ(save_count(), 0);
    // The refused forms stored no server.
    EXPECT_EQ(op("get").body, radius_get());
}

TEST_F(RadiusPage, ServersAndUsageReadBack)
{
    EXPECT_EQ(op("add", kRadiusServer).body, empty_envelope(0));
    form_fields second = with(with(kRadiusServer, "server_addr", "10.0.0.9"), "usage", "802.1xyz");
    // A default key shows as "" and "ignored" is never stored. The retry flag "truely" reads back
    // as checked, with the default retry of 3.
    second = with(with(with(second, "use_dft_key", "true"), "use_dft_retry", "truely"), "key", "ignored");
    EXPECT_EQ(op("add", second).body, empty_envelope(0));
    EXPECT_EQ(op("add", with(with(kRadiusServer, "server_addr", "10.0.0.10"), "usage", "other")).body,
              empty_envelope(0));
    // Usage "802.1xyz" reads back as 802.1x, and "other" as all.
    EXPECT_EQ(op("get").body, radius_get(radius_row("10.0.0.8", kShown, "login") + ", " +
                                             radius_row("10.0.0.9", "", "802.1x", 3) + ", " +
                                             radius_row("10.0.0.10", kShown, "all"),
                                         radius_use(false, false, false, kShown) + ", " +
                                             radius_use(true, false, true, "") + ", " +
                                             radius_use(false, false, false, kShown)));
    EXPECT_EQ(dump().find("ignored"), std::string::npos);
    EXPECT_EQ(op("del", {{"server_addr", "10.0.0.9"}}).body, empty_envelope(0));
    // Deleting the same address a second time still replies 0.
    EXPECT_EQ(op("del", {{"server_addr", "10.0.0.9"}}).body, empty_envelope(0));
    // Five operations replied 0 but only four saves are counted.
    EXPECT_EQ(save_count(), 4);
    EXPECT_EQ(op("del").body, with_message("Del Radius Server Address", -1));
}

TEST_F(RadiusPage, PlaceholderKeepsTheStoredKeys)
{
    ASSERT_EQ(op("setdft", {{"dft_key", "dk"}, {"dft_timeout", "4"}, {"dft_retry", "2"}}).body, empty_envelope(0));
    ASSERT_EQ(op("add", kRadiusServer).body, empty_envelope(0));
    const std::string before = dump();
    // The stored server key appears in the dump.
    ASSERT_NE(before.find("\\nrk\\n"), std::string::npos);
    const std::string shown = op("get").body;
    // The get reply contains neither the server key nor the default key.
    EXPECT_EQ(shown.find("rk"), std::string::npos);
    EXPECT_EQ(shown.find("\"dk\""), std::string::npos);
    // get, then edit with what it showed: the keys stay.
    EXPECT_EQ(op("setdft", {{"dft_key", kShown}, {"dft_timeout", "4"}, {"dft_retry", "2"}}).body, empty_envelope(0));
    EXPECT_EQ(op("edit", with(kRadiusServer, "key", kShown)).body, empty_envelope(0));
    // Sending the placeholder back in both the defaults and the server form left the stored
    // configuration unchanged.
    EXPECT_EQ(dump(), before);
    // A user session receives the same reply as the administrator.
    EXPECT_EQ(op("get", {}, {.cookie = user_session()}).body, shown);
}

TEST_F(RadiusPage, DefaultsNeedEveryValue)
{
    struct Case {
        form_fields form;
        const char *message;
    } cases[] = {
        {{{"dft_timeout", "4"}, {"dft_retry", "2"}}, "Get Radius default key"},
        {{{"dft_key", "k"}, {"dft_retry", "2"}}, "Get Radius default timeout"},
        {{{"dft_key", "k"}, {"dft_timeout", "4"}}, "Get Radius default retry"},
    };
    // Each form lacks one default, and the message names the missing one.
    for (const Case &c : cases)
        EXPECT_EQ(op("setdft", c.form).body, with_message(c.message, -1)) << c.message;
    EXPECT_EQ(save_count(), 0);
    // Retry 11 passes the page and is refused by the library with code 3.
    EXPECT_EQ(op("setdft", {{"dft_key", "k"}, {"dft_timeout", "4"}, {"dft_retry", "11"}}).body,
              with_message("error|Set Radius Server Default|Invalid input", 3));
}

TEST_F(RadiusPage, EachOperationReportsItsFailingCall)
{
    ASSERT_EQ(op("add", kRadiusServer).body, empty_envelope(0));
    const std::string before = dump();
    struct Case {
        const char *operation;
        form_fields form;
        const char *fail;
        // The failed read in "edit" is reported under "Add Radius Server". A failing read in "del"
        // returns only the code, with no message.
        std::string reply;
    } cases[] = {
        {"get", {}, "sal_radiusSrv_dftParam_get:1:14", empty_envelope(14)},
        {"setdft", {{"dft_key", "k"}, {"dft_timeout", "4"}, {"dft_retry", "2"}}, "sal_radiusSrv_dftParam_set:1:1",
         with_message("error|Set Radius Server Default|General failure", 1)},
        {"add", kRadiusServer, "sal_radiusSrv_set:1:1", with_message("error|Add Radius Server|General failure", 1)},
        {"edit", with(kRadiusServer, "key", kShown), "sal_radiusSrv_get:1:14",
         with_message("error|Add Radius Server|Configuration store unavailable", 14)},
        {"del", {{"server_addr", "10.0.0.8"}}, "sal_radiusSrv_del:1:1",
         with_message("error|Del Radius Server|General failure", 1)},
        {"del", {{"server_addr", "10.0.0.8"}}, "sal_radiusSrv_get:1:14", empty_envelope(14)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(op(c.operation, c.form, {.fail = c.fail}).body, c.reply) << c.operation << " " << c.fail;
    // No failing operation changed the stored configuration.
    EXPECT_EQ(dump(), before);
}

} // namespace
