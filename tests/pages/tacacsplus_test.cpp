// The TACACS+ server page against a fresh unit: defaults and servers as the
// page lists them, keys that never leave the switch, values a form leaves
// out, and one failing platform call in each operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/page_client.h"

namespace {

// Tests send this text back as a key to check that it keeps what is stored, and they check that it
// never appears in the dump.
constexpr char kShown[] = "********"; // what a stored key reads as

// Every request goes to the "security_tacacsplus" page, and add() builds a full IPv4 form with
// port 49, timeout 9 and the key "k1" unless another key is given.
class TacacsPage : public page_test {
  protected:
    // Passes the operation, the form and the send options (cookie, forced failure) through
    // unchanged, so each test can drive the whole reply.
    page_reply op(const std::string &operation, const form_fields &form = {}, const send_options &how = {})
    {
        return send("security_tacacsplus", operation, form, how);
    }
    // A server of the page's own form, IPv4.
    std::string add(const std::string &addr, const std::string &priority, const std::string &key = "k1")
    {
        // Returns only the body, and priority travels as text, just as the browser form would send
        // it.
        return op("add", {{"server_addr", addr},
                          {"addr_type", "IPv4"},
                          {"server_port", "49"},
                          {"priority", priority},
                          {"timeout", "9"},
                          {"key", key}})
            .body;
    }
};

// The "get" reply of the defaults and the rows of the used slots.
std::string tacacs_get(const std::string &timeout, const std::string &key, const std::string &status = "",
                       const std::string &use_dft = "")
{
    // The default record is always present, while "status" and "use_dft" appear only when rows are
    // given; tacacs_get("5", "") is the factory reply.
    std::string data = R"([{"default": [{"dft_timeout": )" + timeout + R"(, "dft_key": ")" + key + R"("}])";
    if (!status.empty())
        data += R"(, "status": [)" + status + R"(], "use_dft": [)" + use_dft + "]";
    // A reply code of 0 means the read succeeded.
    return envelope(data + "}]", 0);
}

std::string tacacs_row(const std::string &addr, int port, int priority, int timeout)
{
    return R"({"server_addr": ")" + addr + R"(", "server_port": )" + std::to_string(port) + R"(, "priority": )" +
           std::to_string(priority) + R"(, "timeout": )" + std::to_string(timeout) + "}";
}

// Each flag reads "checked" or "", and shown is the key text the page gives: kShown when a key is
// stored, "" when there is none.
std::string use_row(bool key, bool timeout, const std::string &shown)
{
    return std::string(R"({"use_dft_key": ")") + (key ? "checked" : "") + R"(", "use_dft_timeout": ")" +
           (timeout ? "checked" : "") + R"(", "key": ")" + shown + R"("})";
}

TEST_F(TacacsPage, DefaultsAndServersReadBack)
{
    EXPECT_EQ(op("get").body, tacacs_get("5", ""));
    // The defaults are set first, because the IPv6 server below takes its timeout of 7 from them.
    EXPECT_EQ(op("setdft", {{"dft_timeout", "7"}, {"dft_key", "shared"}}).body, empty_envelope(0));
    EXPECT_EQ(add("10.0.0.5", "1"), empty_envelope(0));
    // This form has no port, timeout or key, so the row reads back port 49 and the default timeout
    // 7, with both flags checked.
    EXPECT_EQ(op("add", {{"server_addr", "fe80::1"}, {"addr_type", "IPv6"}, {"priority", "2"},
                         {"use_dft_timeout", "true"}, {"use_dft_key", "true"}})
                  .body,
              empty_envelope(0));
    const std::string both = tacacs_get("7", kShown, tacacs_row("10.0.0.5", 49, 1, 9) + ", " + tacacs_row("fe80::1", 49, 2, 7),
                                        use_row(false, false, kShown) + ", " + use_row(true, true, kShown));
    EXPECT_EQ(op("get").body, both);
    // No level reads a key.
    EXPECT_EQ(op("get", {}, {.cookie = user_session()}).body, both);
    // One setdft and two adds make three saves, so the two gets saved nothing.
    EXPECT_EQ(save_count(), 3);
    // Adding an address again changes its slot.
    EXPECT_EQ(add("10.0.0.5", "3", ""), empty_envelope(0));
    EXPECT_EQ(op("get").body,
              tacacs_get("7", kShown, tacacs_row("10.0.0.5", 49, 3, 9) + ", " + tacacs_row("fe80::1", 49, 2, 7),
                         use_row(false, false, "") + ", " + use_row(true, true, kShown)));
    // After the factory reset the reply is the first one again: timeout 5, no key, no rows.
    sim("factory", {});
    EXPECT_EQ(op("get").body, tacacs_get("5", ""));
}

TEST_F(TacacsPage, PlaceholderKeepsTheStoredKeys)
{
    ASSERT_EQ(op("setdft", {{"dft_key", "dsecret"}}).body, empty_envelope(0));
    ASSERT_EQ(add("10.0.0.5", "1", "s1"), empty_envelope(0));
    const std::string before = dump();
    // The key is stored in the config as plain text, which is what makes the later dump comparison
    // meaningful.
    ASSERT_NE(before.find("s1"), std::string::npos);
    // What "get" showed, sent back unchanged, keeps both keys.
    EXPECT_EQ(op("setdft", {{"dft_key", kShown}}).body, empty_envelope(0));
    EXPECT_EQ(op("edit", {{"server_addr", "10.0.0.5"}, {"priority", "1"}, {"server_port", "49"}, {"timeout", "9"},
                          {"key", kShown}})
                  .body,
              empty_envelope(0));
    EXPECT_EQ(dump(), before);
    // A new address sent with the placeholder takes the default key.
    EXPECT_EQ(add("10.0.0.6", "2", kShown), empty_envelope(0));
    // Slot 1 holds the second address with the default key "dsecret" in place of the placeholder,
    // in the order address, port, priority, key, timeout, followed by two zero fields.
    EXPECT_EQ(config("aaa.tacplus.server.1"), "10.0.0.6\n49\n2\ndsecret\n9\n0\n0");
    EXPECT_EQ(dump().find(kShown), std::string::npos);
}

TEST_F(TacacsPage, RefusalsChangeNothing)
{
    // Each case is one refused request and the exact reply it must get, with either code -1 or the
    // library's code 3.
    struct Case {
        const char *operation;
        form_fields form;
        std::string reply;
    } cases[] = {
        {"add", {{"addr_type", "IPv4"}}, with_message("_tacacsplus_add:Illegal Server Address", -1)},
        {"edit", {{"priority", "1"}}, with_message("_tacacsplus_add:Illegal Server Address", -1)},
        {"add", {{"server_addr", "10.0.0.1"}}, with_message("Add Radius Server:addr_type", -1)},
        {"add", {{"server_addr", "10.0.0.1"}, {"addr_type", "IPv6"}},
         with_message("_tacacsplus_add:Illegal IPv6 Address", -1)},
        {"add", {{"server_addr", "10.0.0.300"}, {"addr_type", "IPv4"}},
         with_message("_tacacsplus_add:Illegal IPv4 Address", -1)},
        {"del", {}, empty_envelope(-1)},
        {"add", {{"server_addr", "10.0.0.1"}, {"addr_type", "IPv4"}, {"timeout", "99"}},
         with_message("error|Add TACACSPLUS Server|Invalid input", 3)},
        {"setdft", {{"dft_key", std::string(65, 'k')}, {"dft_timeout", "0"}},
         with_message("error|Set TACACSPLUS Server Default|Invalid input", 3)},
    };
    // All the refusals together must leave the config as it was and trigger no save.
    const std::string before = dump();
    for (const Case &c : cases)
        EXPECT_EQ(op(c.operation, c.form).body, c.reply) << c.operation;
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(save_count(), 0);
    // The same form as admin fails on the missing addr_type, so the level check comes first.
    EXPECT_EQ(send("security_tacacsplus", "add", {{"server_addr", "10.0.0.1"}}, {.cookie = user_session()}).body,
              with_message("Permission denied", -1));
}

TEST_F(TacacsPage, MissingValuesComeFromTheDefaultRecord)
{
    // Only the timeout is set; the default key stays empty.
    ASSERT_EQ(op("setdft", {{"dft_timeout", "12"}}).body, empty_envelope(0));
    // No port, priority, flags or timeout: the default record's, flags off.
    EXPECT_EQ(op("edit", {{"server_addr", "host.example"}}).body, empty_envelope(0));
    EXPECT_EQ(op("get").body,
              tacacs_get("12", "", tacacs_row("host.example", 49, 0, 12), use_row(false, false, "")));
    // "true" only as the whole value.
    EXPECT_EQ(op("edit", {{"server_addr", "host.example"}, {"use_dft_timeout", "trueish"}, {"timeout", "3"}}).body,
              empty_envelope(0));
    EXPECT_EQ(op("get").body, tacacs_get("12", "", tacacs_row("host.example", 49, 0, 3), use_row(false, false, "")));
}

TEST_F(TacacsPage, DeleteByAddress)
{
    ASSERT_EQ(add("10.0.0.5", "1"), empty_envelope(0));
    ASSERT_EQ(add("10.0.0.6", "2"), empty_envelope(0));
    // Neither an unknown address nor one with a trailing space matches, yet both calls still reply
    // with success.
    EXPECT_EQ(op("del", {{"server_addr", "10.0.0.7"}}).body, empty_envelope(0));
    EXPECT_EQ(op("del", {{"server_addr", "10.0.0.5 "}}).body, empty_envelope(0));
    EXPECT_EQ(save_count(), 2); // nothing matched, nothing saved
    EXPECT_EQ(op("del", {{"server_addr", "10.0.0.5"}}).body, empty_envelope(0));
    EXPECT_EQ(save_count(), 3);
    // The remaining row keeps its "k1" key, so the page shows the placeholder for it.
    EXPECT_EQ(op("get").body, tacacs_get("5", "", tacacs_row("10.0.0.6", 49, 2, 9), use_row(false, false, kShown)));
}

TEST_F(TacacsPage, TableOfEightServers)
{
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(add("10.0.1." + std::to_string(i), std::to_string(i)), empty_envelope(0)) << i;
    const std::string before = dump();
    // A ninth address is refused with code 13, and the eight slots stay as they were.
    EXPECT_EQ(add("10.0.1.8", "8"), with_message("error|Add TACACSPLUS Server|Table is full", 13));
    // With the table full, an existing address is still accepted: its priority becomes 9, so the
    // dump changes.
    EXPECT_EQ(add("10.0.1.7", "9"), empty_envelope(0)); // an address it has
    EXPECT_NE(dump(), before);
}

// Each fail string names a platform call, and its last number reappears as the reply code.
TEST_F(TacacsPage, EachOperationReportsItsFailingCall)
{
    ASSERT_EQ(add("10.0.0.5", "1"), empty_envelope(0));
    const std::string before = dump();
    struct Case {
        const char *operation;
        form_fields form;
        const char *fail;
        std::string reply;
    } cases[] = {
        {"get", {}, "sal_tacplus_server_get:1:4", empty_envelope(4)},
        {"setdft", {{"dft_timeout", "6"}}, "sal_tacplus_dftParam_set:1:1",
         with_message("error|Set TACACSPLUS Server Default|General failure", 1)},
        {"add", {{"server_addr", "10.0.0.9"}, {"addr_type", "IPv4"}}, "sal_tacplus_server_set:1:1",
         with_message("error|Add TACACSPLUS Server|General failure", 1)},
        {"edit", {{"server_addr", "10.0.0.5"}}, "sal_tacplus_dftParam_get:1:14",
         with_message("error|Add TACACSPLUS Server|Configuration store unavailable", 14)},
        {"del", {{"server_addr", "10.0.0.5"}}, "sal_tacplus_server_del:1:1",
         with_message("error|Del TACACSPLUS Server|General failure", 1)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(op(c.operation, c.form, {.fail = c.fail}).body, c.reply) << c.operation;
    // None of the five failures stored anything.
    EXPECT_EQ(dump(), before);
}

} // namespace
