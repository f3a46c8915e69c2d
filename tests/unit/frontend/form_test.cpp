// The form readers, against the platform's conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/form.h"
#include "frontend/port_loop.h"
#include "platform/masks.h"
#include "platform/sal.h"
#include "tests/support/capture.h"

namespace {

// Collects the array's strings in order, so a whole list of warnings can be compared at once.
std::vector<std::string> messages(json_t *msgs)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < json_array_size(msgs); ++i)
        out.push_back(json_string_value(json_array_get(msgs, i)));
    return out;
}

TEST(FormTest, NumbersAndSwitches)
{
    // "s=abc" is not a number, so form_ul gives 0 instead of the default; only a missing key gets
    // the default, 109. "two" shows that form_on takes only "1", and "E" shows that form_enable
    // matches "enable" exactly, with no case folding.
    set_request("n=42&one=1&two=2&t=trueish&e=enable&E=Enabled&s=abc");
    EXPECT_EQ(form_ul("n"), 42u);
    EXPECT_EQ(form_ul("s"), 0u);
    EXPECT_EQ(form_ul("none", 109), 109u);
    EXPECT_TRUE(form_on("one"));
    EXPECT_FALSE(form_on("two"));
    EXPECT_FALSE(form_on("none"));
    EXPECT_TRUE(form_true("t"));
    EXPECT_TRUE(form_enable("e"));
    EXPECT_FALSE(form_enable("E"));
    char buf[5];
    // The size is the most characters copied: with 2, "abc" becomes "ab" and the key still counts
    // as found. A missing key empties the buffer and returns false.
    EXPECT_TRUE(form_text("s", buf, 2));
    EXPECT_STREQ(buf, "ab");
    EXPECT_FALSE(form_text("none", buf, 4));
    EXPECT_STREQ(buf, "");
    clear_request();
}

TEST(FormTest, PortLists)
{
    struct {
        const char *query;
        int result;
        std::vector<uint32_t> ports;
        size_t warnings;
    } cases[] = {
        {"p=GE1,GE3-GE4,LAG2", 0, {0, 2, 3, 29}, 0},
        {"p=GE2,GE2", 0, {1}, 0},
        {"x=1", 0, {}, 0},
        {"p=GE1,bogus,GE3", -1, {}, 1}, // nothing half-read: the caller stops
        {"p=", 0, {}, 0},
        {"p=GE1,", -1, {}, 1},
    };
    // Each case starts with a fresh warnings array. On failure the mask is not compared, and only
    // the single "warning|STR2LPM_rx|" message is checked. "GE1,GE3-GE4,LAG2" gives ports 0, 2, 3
    // and 29, because GE numbers count from 0 and port_name(29) is "LAG2". A repeated port is kept
    // once, and a trailing comma counts as a bad piece.
    for (const auto &c : cases) {
        set_request(c.query);
        json_t *msgs = json_array();
        sys_logic_portmask_t mask;
        EXPECT_EQ(form_port_list(msgs, "p", mask), c.result) << c.query;
        if (c.result == 0) {
            EXPECT_EQ(mask_ports(mask), c.ports) << c.query;
        }
        ASSERT_EQ(json_array_size(msgs), c.warnings) << c.query;
        if (c.warnings) {
            EXPECT_EQ(messages(msgs)[0].rfind("warning|STR2LPM_rx|", 0), 0u);
        }
        json_decref(msgs);
    }

    // LAG8 is port 35. In "n", the pieces 36, -1 and x are dropped, and 0, 35 and 7 are kept in
    // the order given.
    set_request("p=LAG8&bad=GE99&n=0,35,36,-1,x,7");
    json_t *msgs = json_array();
    uint32_t port = 5;
    EXPECT_EQ(form_port(msgs, "p", port), 0);
    EXPECT_EQ(port, 35u);
    EXPECT_EQ(form_port(msgs, "none", port), 0);
    EXPECT_EQ(port, 35u);
    // A bad name adds one warning and leaves the earlier port, 35, in place. A missing key also
    // leaves it in place and returns 0.
    EXPECT_EQ(form_port(msgs, "bad", port), -1);
    EXPECT_EQ(port, 35u); // a bad port never becomes port 0
    EXPECT_EQ(json_array_size(msgs), 1u);
    EXPECT_EQ(form_port_numbers("n"), (std::vector<uint32_t>{0, 35, 7}));
    EXPECT_EQ(port_name(29), "LAG2");
    json_decref(msgs);
    clear_request();
}

TEST(FormTest, BoundedWholeNumbers)
{
    // Values are decoded from the query first: %2B is "+" and %20 is a space, so "e" is "+5" and
    // "f" is " 42".
    set_request("a=0&b=4094&c=4095&d=65546&e=%2B5&f=%2042&g=12x&h=&i=4294967296&j=0x10&k=007");
    struct Case {
        const char *name;
        uint32_t lo, hi;
        bool taken;
        uint32_t value;
    } cases[] = {
        {"a", 0, 7, true, 0},       {"a", 1, 4094, false, 0},   {"b", 1, 4094, true, 4094},
        {"c", 1, 4094, false, 0},   {"d", 1, 4094, false, 0},   {"e", 0, 7, false, 0},
        {"f", 0, 63, false, 0},     {"g", 0, 255, false, 0},    {"h", 0, 255, false, 0},
        {"i", 0, 0xffffffff, false, 0}, {"j", 0, 255, false, 0}, {"k", 0, 7, true, 7},
        {"missing", 0, 7, false, 0},
    };
    // out starts at 12345 so that a refusal can be seen to leave it unchanged. Only plain decimal
    // digits within lo..hi pass: "007" is 7, while 4095 and 65546 lie above 4094 and 4294967296
    // (2^32) is refused rather than wrapped to 0. A sign, a space, a hex prefix, a trailing letter
    // or an empty value all fail.
    for (const Case &c : cases) {
        uint32_t out = 12345;
        EXPECT_EQ(form_number(c.name, c.lo, c.hi, out), c.taken) << c.name;
        EXPECT_EQ(out, c.taken ? c.value : 12345u) << c.name;
    }
    clear_request();
}

TEST(FormTest, WholeNumbersAndBoundedPortNumbers)
{
    // form_whole tells a missing key from a bad one; v keeps 77 in both cases, and "0015" reads as
    // 15.
    set_request("a=0&b=15&c=16&d=1x&e=&f=-1&g=%2B1&h=4294967297&i=0015&p=3,1,24,99,x,-1,%202,4294967297,3,23");
    const struct {
        const char *name;
        form_number_kind kind;
        uint32_t value;
    } cases[] = {
        {"a", FORM_NUMBER_OK, 0},   {"b", FORM_NUMBER_OK, 15},  {"c", FORM_NUMBER_BAD, 77},
        {"d", FORM_NUMBER_BAD, 77}, {"e", FORM_NUMBER_BAD, 77}, {"f", FORM_NUMBER_BAD, 77},
        {"g", FORM_NUMBER_BAD, 77}, {"h", FORM_NUMBER_BAD, 77}, {"i", FORM_NUMBER_OK, 15},
        {"none", FORM_NUMBER_MISSING, 77},
    };
    for (const auto &c : cases) {
        uint32_t v = 77;
        EXPECT_EQ(form_whole(c.name, 0, 15, v), c.kind) << c.name;
        EXPECT_EQ(v, c.value) << c.name;
    }
    // Below 24, each once, in ascending order; the other pieces skipped.
    EXPECT_EQ(form_port_numbers("p", 24), (std::vector<uint32_t>{1, 3, 23}));
    EXPECT_EQ(form_port_numbers("none", 24), std::vector<uint32_t>{});
    clear_request();
}

TEST(FormTest, NumbersAsStrtoulBaseZeroReadsThem)
{
    // Base zero means "0x20" is 32 and "010" is octal 8. A trailing "abc" keeps the 16 read so far
    // but clears whole. A number too large saturates at 4294967295, and negatives wrap: "-1" is
    // 4294967295 and "-0x10" is 2^32 - 16 = 4294967280.
    set_request("a=0x20&b=17&c=16abc&d=300000000&e=99999999999&f=-1&g=abc&h=&i=010&j=%2032&k=-0x10");
    const struct {
        const char *name;
        uint32_t value;
        bool whole;
    } cases[] = {
        {"a", 32, true},          {"b", 17, true},  {"c", 16, false}, {"d", 300000000, true},
        {"e", 4294967295u, true}, {"f", 4294967295u, true}, {"g", 0, false}, {"h", 0, false},
        {"i", 8, true},           {"j", 32, true},  {"k", 4294967280u, true}, {"missing", 77, false},
    };
    for (const auto &c : cases) {
        // whole starts as the opposite of the expected flag, so a call that never sets it fails
        // the check.
        bool whole = !c.whole;
        EXPECT_EQ(form_strtoul(c.name, 77, &whole), c.value) << c.name;
        EXPECT_EQ(whole, c.whole) << c.name;
    }
    clear_request();
}

// Numbers as atoi reads them: decimal only, the first other character ends
// the number, and a number past 32 bits is cut to the nearest end of the
// range instead of wrapping into a small one.
TEST(FormTest, NumbersAsAtoiReadsThem)
{
    // "c" decodes to " +42x", which gives 42. "010" is 10 here, unlike the 8 of base zero.
    set_request("a=17&b=-5&c=%20%2B42x&d=0x20&e=99999999999&f=-99999999999&g=abc&h=&i=010&j=2147483647");
    const struct {
        const char *name;
        int32_t value;
    } cases[] = {
        {"a", 17}, {"b", -5}, {"c", 42}, {"d", 0}, {"e", INT32_MAX}, {"f", INT32_MIN},
        {"g", 0},  {"h", 0},  {"i", 10}, {"j", INT32_MAX}, {"missing", 77},
    };
    for (const auto &c : cases)
        EXPECT_EQ(form_atoi(c.name, 77), c.value) << c.name;
    // atoi_of applies the same reading to a plain string, so the underscore ends the number.
    EXPECT_EQ(atoi_of("12_3"), 12);
    clear_request();
}

// Addresses are taken strictly: only four decimal parts, contiguous
// netmasks, numeric IPv6 addresses, and prefixes above 128 refused before any
// cut to 8 bits.
TEST(FormTest, Addresses)
{
    struct Case {
        const char *text;
        bool ipv4, netmask;
        uint32_t value;
    } cases[] = {
        {"192.168.1.254", true, false, 0xc0a801fe}, {"0.0.0.0", true, true, 0},
        {"255.255.255.0", true, true, 0xffffff00}, {"255.255.255.255", true, true, 0xffffffff},
        {"255.255.128.0", true, true, 0xffff8000}, {"255.0.255.0", true, false, 0xff00ff00},
        {"0.255.255.255", true, false, 0x00ffffff},          {"10.1", false, false, 0},
        {"10", false, false, 0},                   {"0x0a.1.2.3", false, false, 0},
        {"010.1.2.3", false, false, 0},             {"1.2.3.256", false, false, 0},
        {"1.2.3.4.", false, false, 0},              {"1.2.3.4 ", false, false, 0},
        {" 1.2.3.4", false, false, 0},              {"1..3.4", false, false, 0},
        {"1.2.3.0004", false, false, 0},            {"localhost", false, false, 0},
        {"", false, false, 0},
    };
    for (const Case &c : cases) {
        uint32_t out = 7;
        EXPECT_EQ(ipv4_parse(c.text, out), c.ipv4) << c.text;
        EXPECT_EQ(out, c.ipv4 ? c.value : 7u) << c.text;
        out = 7;
        EXPECT_EQ(netmask_parse(c.text, out), c.netmask) << c.text;
        EXPECT_EQ(out, c.netmask ? c.value : 7u) << c.text;
    }
    uint32_t out;
    EXPECT_FALSE(ipv4_parse(nullptr, out));

    uint8_t a[16];
    // 2001:db8::5 fills all 16 bytes in network order, with 0x20 first and 5 last. A zone suffix,
    // an IPv4 address, a name and an empty string are all refused.
    EXPECT_TRUE(ipv6_parse("2001:db8::5", a));
    EXPECT_EQ(a[0], 0x20);
    EXPECT_EQ(a[15], 5);
    for (const char *bad : {"localhost", "fe80::1%eth0", "2001:db8::zz", "10.1.2.3", "", "NULL"})
        EXPECT_FALSE(ipv6_parse(bad, a)) << bad;
    EXPECT_FALSE(ipv6_parse(nullptr, a));

    // form_prefix accepts "0x40" as 64 and treats a missing key as prefix 0. 300 is refused even
    // though cutting it to 8 bits would give 44.
    set_request("a=64&b=300&c=129&d=128&e=0x40&f=-1&g=99999999999999999999999");
    struct Prefix {
        const char *name;
        bool taken;
        uint32_t value;
    } prefixes[] = {{"a", true, 64}, {"b", false, 0},  {"c", false, 0},     {"d", true, 128},
                    {"e", true, 64}, {"f", false, 0}, {"g", false, 0}, {"missing", true, 0}};
    for (const Prefix &p : prefixes) {
        uint32_t prefix = 7;
        EXPECT_EQ(form_prefix(p.name, prefix), p.taken) << p.name;
        EXPECT_EQ(prefix, p.taken ? p.value : 7u) << p.name;
    }
    clear_request();
}

TEST(FormTest, ServerNamesAndAtoi)
{
    struct Case {
        const char *text;
        size_t max;
        bool ok;
    } cases[] = {
        {"10.0.0.9", 255, true},     {"2001:db8::1", 255, true},   {"tftp-1.example.com", 255, true},
        {"A1", 255, true},           {"abcd", 4, true},            {"abcde", 4, false},
        {"", 255, false},            {"host name", 255, false},    {"host\nname", 255, false},
        {"host_name", 255, false},   {"fe80::1%eth0", 255, false}, {"a;b", 255, false},
    };
    // max is the longest length allowed: with 4, "abcd" passes and "abcde" fails. Addresses of
    // either family and names made of letters, digits, dots and hyphens pass. Spaces, newlines,
    // underscores, semicolons and zone suffixes fail.
    for (const Case &c : cases)
        EXPECT_EQ(server_name_ok(c.text, c.max), c.ok) << c.text;
    EXPECT_FALSE(server_name_ok(nullptr, 255));

    // The one-argument form has the same atoi reading; the default is used only when the key is
    // missing.
    set_request("a=12x&b=-3&c=x&d=%2012&e=99999999999");
    EXPECT_EQ(form_atoi("a"), 12);
    EXPECT_EQ(form_atoi("b"), -3);
    EXPECT_EQ(form_atoi("c"), 0);
    EXPECT_EQ(form_atoi("d"), 12);
    EXPECT_EQ(form_atoi("e"), INT32_MAX);
    EXPECT_EQ(form_atoi("missing", 5), 5);
    clear_request();
}

TEST(FormTest, VlanLists)
{
    // "1-3,10" comes back as the same text. The range starting at 0 is refused. A missing key
    // returns 0 and leaves the mask empty, so a reused mask is cleared.
    set_request("v=1-3,10&bad=0-5");
    sys_vlanmask_t mask;
    EXPECT_EQ(form_vlan_list("v", mask), 0);
    EXPECT_EQ(vlan_list_text(mask), "1-3,10");
    EXPECT_NE(form_vlan_list("bad", mask), 0);
    EXPECT_EQ(form_vlan_list("none", mask), 0);
    EXPECT_EQ(vlan_list_text(mask), "");
    clear_request();
}

TEST(FormTest, VlanIds)
{
    // Whole numbers 1 to 4094: a large number never wraps into a VLAN.
    const struct {
        const char *text;
        bool ok;
        uint32_t vid;
    } ids[] = {{"1", true, 1},     {"4094", true, 4094}, {"010", true, 10}, {"0", false, 0},
               {"4095", false, 0}, {"65546", false, 0},  {"10a", false, 0}, {"-1", false, 0},
               {" 5", false, 0},   {"", false, 0},       {"99999999999", false, 0}};
    // vid starts at 0 and has to stay 0 on refusal. "010" is read as decimal 10, and 65546 and
    // 99999999999 are refused rather than cut into range.
    for (const auto &c : ids) {
        uint32_t vid = 0;
        EXPECT_EQ(vlan_id_of(c.text, vid), c.ok) << c.text;
        EXPECT_EQ(vid, c.vid) << c.text;
    }
    set_request("v=7&w=65546&l=1,,0,00,20&bad=1,4095");
    uint32_t vid = 0;
    EXPECT_TRUE(form_vlan_id("v", vid));
    EXPECT_EQ(vid, 7u);
    EXPECT_FALSE(form_vlan_id("w", vid));
    EXPECT_FALSE(form_vlan_id("none", vid));
    std::vector<uint32_t> vids;
    // With the flag true, the empty piece and the zero pieces are left out of "l", which gives 1
    // and 20; with the flag false, the zeros make the call fail. A missing key succeeds and gives
    // an empty list.
    EXPECT_TRUE(form_vlan_ids("l", true, vids));
    EXPECT_EQ(vids, (std::vector<uint32_t>{1, 20}));
    EXPECT_FALSE(form_vlan_ids("l", false, vids)); // 0 is no VLAN
    EXPECT_FALSE(form_vlan_ids("bad", true, vids));
    EXPECT_TRUE(form_vlan_ids("none", true, vids));
    EXPECT_TRUE(vids.empty());
    clear_request();
}

TEST(FormTest, PerPortLoopGoesOnAndSaves)
{
    json_t *msgs = json_array();
    std::vector<uint32_t> seen;
    // The loop visits every port even after one fails, and returns -1 when any step failed. Each
    // warning is "warning|STEP|" followed by sys_errStr_ret of the code.
    int status = per_port_loop(msgs, {1, 2, 3}, [&](uint32_t port, step_recorder &step) {
        seen.push_back(port);
        // Only the first failing step of a port is reported.
        step("port_enable_set", port == 2 ? SYS_ERR_INPUT : 0);
        step("port_speed_set", port == 2 ? SYS_ERR_FAILED : 0);
    });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(messages(msgs), std::vector<std::string>{std::string("warning|port_enable_set|") +
                                                       sys_errStr_ret(SYS_ERR_INPUT)});
    json_decref(msgs);
}

TEST(FormTest, BoundedText)
{
    const char raw[4] = {'a', 'b', 'c', 'd'}; // no terminator
    // bounded_text reads no more than the given count of bytes and stops earlier at a NUL, so an
    // unterminated buffer is not read past its end.
    EXPECT_EQ(bounded_text(raw, sizeof raw), "abcd");
    EXPECT_EQ(bounded_text("ab\0cd", 5), "ab");
}

} // namespace

TEST(FormAddresses, ServerHostOrAddress)
{
    const struct {
        const char *host;
        bool name, server;
    } cases[] = {
        {"log.example.net", true, true},  {"a-1", true, true},          {"10.0.0.1", true, true},
        {"2001:db8::1", false, true},     {"", false, false},           {"-x", false, false},
        {"a b", false, false},            {"a\nb", false, false},       {"a;b", false, false},
        {"host_name", false, false},      {"fe80::1%eth0", false, false}, {"a\"b", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(host_name_ok(c.host), c.name) << c.host;
        EXPECT_EQ(host_or_address_ok(c.host), c.server) << c.host;
    }
    // kHostNameMax is the longest length accepted; one more character fails.
    EXPECT_TRUE(host_name_ok(std::string(kHostNameMax, 'a').c_str()));
    EXPECT_FALSE(host_name_ok(std::string(kHostNameMax + 1, 'a').c_str()));
    EXPECT_FALSE(host_name_ok(nullptr));
    EXPECT_FALSE(host_or_address_ok(nullptr));
}
