// The codec of the numbers and lists the simulated unit keeps as text.
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/masks.h"
#include "platform/types.h"
#include "sim/codec.h"
#include "sim/sim.h"
#include "sim_test.h"

namespace {

TEST(Codec, DecimalNumbersInARange)
{
    // Each case gives a text, the inclusive range lo..hi, whether it is accepted and the value
    // then; only a leading minus is allowed as a sign, leading zeros and -0 are accepted, and
    // spaces, a plus sign or trailing characters are refused.
    struct {
        const char *text;
        int64_t lo, hi;
        bool ok;
        int64_t value;
    } cases[] = {
        {"0", 0, 10, true, 0},
        {"10", 0, 10, true, 10},
        {"007", 0, 10, true, 7},
        {"11", 0, 10, false, 0},
        {"-1", 0, 10, false, 0},
        {"-1", -5, 5, true, -1},
        {"-6", -5, 5, false, 0},
        {"-0", -5, 5, true, 0},
        {"-", -5, 5, false, 0},
        {"", 0, 10, false, 0},
        {"+1", 0, 10, false, 0},
        {" 1", 0, 10, false, 0},
        {"1 ", 0, 10, false, 0},
        {"1x", 0, 10, false, 0},
        {"9223372036854775807", 0, INT64_MAX, true, INT64_MAX},
        {"-9223372036854775808", INT64_MIN, 0, true, INT64_MIN},
        {"9223372036854775808", 0, INT64_MAX, false, 0},
        {"99999999999999999999999", 0, INT64_MAX, false, 0},
    };
    for (const auto &c : cases) {
        // The sentinel 12345 shows whether a refused text leaves the output alone.
        int64_t out = 12345;
        EXPECT_EQ(sim::parse_decimal(c.text, c.lo, c.hi, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : 12345) << c.text << ": left unchanged when refused";
    }
}

TEST(Codec, NumbersOfATypeTakeTheTypesRange)
{
    uint16_t u16 = 1;
    // parse_number takes its range from the type of the output, so 65535 fits uint16_t while 65536
    // and -1 do not.
    EXPECT_TRUE(sim::parse_number("65535", u16));
    EXPECT_EQ(u16, 65535);
    EXPECT_FALSE(sim::parse_number("65536", u16));
    EXPECT_FALSE(sim::parse_number("-1", u16));
    int32_t i32 = 0;
    EXPECT_TRUE(sim::parse_number("-2147483648", i32));
    EXPECT_EQ(i32, INT32_MIN);
    // 2147483648 is one past INT32_MAX and is refused even though it fits in the int64_t range of
    // the decimal parser.
    EXPECT_FALSE(sim::parse_number("2147483648", i32));
    bool flag = false;
    EXPECT_TRUE(sim::parse_number("1", flag));
    EXPECT_TRUE(flag);
    // A bool accepts only 0 and 1; 2 is refused.
    EXPECT_FALSE(sim::parse_number("2", flag));
    // number_text prints plain decimal with a minus for negatives and a bool as 1.
    EXPECT_EQ(sim::number_text(uint32_t(UINT32_MAX)), "4294967295");
    EXPECT_EQ(sim::number_text(int32_t(-5)), "-5");
    EXPECT_EQ(sim::number_text(true), "1");
}

TEST(Codec, HexadecimalNumbers)
{
    // Hex digits of either case without a 0x prefix; max bounds the value, so max 0 allows only 0,
    // and a 17-digit text exceeds even UINT64_MAX.
    struct {
        const char *text;
        uint64_t max;
        bool ok;
        uint64_t value;
    } cases[] = {
        {"ff", 0xff, true, 0xff},   {"FF", 0xff, true, 0xff}, {"100", 0xff, false, 0}, {"0", 0, true, 0},
        {"5", 0, false, 0},         {"", 0xff, false, 0},     {"0x1", 0xff, false, 0}, {"g", 0xff, false, 0},
        {"fffffffff", 0xfffffffff, true, 0xfffffffff},       {"ffffffffffffffff", UINT64_MAX, true, UINT64_MAX},
        {"10000000000000000", UINT64_MAX, false, 0},
    };
    for (const auto &c : cases) {
        // The sentinel 7 shows a refused text leaves the output alone.
        uint64_t out = 7;
        EXPECT_EQ(sim::parse_hex(c.text, c.max, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : 7u) << c.text;
    }
}

TEST(Codec, ListsFieldsAndRanges)
{
    // Collects every item for_each_item passes on; returning true from the callback keeps the walk
    // going.
    auto items = [](std::string_view text) {
        std::vector<std::string> out;
        sim::for_each_item(text, ',', [&](std::string_view item) {
            out.emplace_back(item);
            return true;
        });
        return out;
    };
    // An empty text yields no item at all, while a trailing separator yields a final empty item.
    EXPECT_EQ(items(""), std::vector<std::string>{});
    EXPECT_EQ(items("a"), std::vector<std::string>{"a"});
    EXPECT_EQ(items("a,,b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(items("a,"), (std::vector<std::string>{"a", ""}));

    uint32_t four[4] = {9, 9, 9, 9};
    // parse_numbers needs exactly as many numbers as the count, each one non-empty.
    EXPECT_FALSE(sim::parse_numbers("1 2 3", ' ', four, 4)) << "too few";
    EXPECT_FALSE(sim::parse_numbers("1 2 3 4 5", ' ', four, 4)) << "too many";
    EXPECT_FALSE(sim::parse_numbers("1 2  4", ' ', four, 4)) << "an empty one";
    // four still holds its 9s after three refusals, so nothing is written unless the whole text is
    // accepted.
    EXPECT_EQ(four[0], 9u) << "left unchanged when refused";
    ASSERT_TRUE(sim::parse_numbers("1 2 3 4", ' ', four, 4));
    EXPECT_EQ(sim::numbers_text(four, 4, ' '), "1 2 3 4");

    std::string_view f[3];
    ASSERT_TRUE(sim::split_fields("a|b|c|d", '|', f, 3));
    EXPECT_EQ(f[2], "c|d") << "the last field takes the rest";
    // Fewer fields than asked for is refused.
    EXPECT_FALSE(sim::split_fields("a|b", '|', f, 3));

    // parse_ranges hands each accepted range to the callback within bounds 1..4094; ranges_text
    // prints the set ids ascending, joining neighbours: 3,4 prints as 3-4, 7,1-3,2 as 1-3,7, and
    // 5-5 as 5.
    struct {
        const char *text;
        bool ok;
        std::string printed;
    } ranges[] = {
        {"", true, ""},          {"1-5,7", true, "1-5,7"}, {"7,1-3,2", true, "1-3,7"}, {"5-5", true, "5"},
        {"5-4", false, ""},      {"0-3", false, ""},       {"1-4095", false, ""},      {"1-", false, ""},
        {"1,,2", false, ""},     {"1-2-3", false, ""},     {"4094", true, "4094"},     {"3,4", true, "3-4"},
    };
    for (const auto &c : ranges) {
        // 4096 entries cover every id up to 4095, so marking never indexes past the end.
        std::vector<bool> in(4096, false);
        EXPECT_EQ(sim::parse_ranges(c.text, 1, 4094, [&](uint32_t first, uint32_t last) {
            for (uint32_t n = first; n <= last; n++)
                in[n] = true;
        }), c.ok) << c.text;
        if (c.ok) {
            // Only accepted texts are printed back; the callback reports whether each id is set.
            EXPECT_EQ(sim::ranges_text(1, 4094, [&](uint32_t n) { return bool(in[n]); }), c.printed) << c.text;
        }
    }
}

TEST(Codec, PortListsAndAddresses)
{
    // Ports are zero-based numbers below limit; duplicates merge and printing sorts them, so 5,0
    // prints as 0,5, and 28 is refused against a limit of 28.
    struct {
        const char *text;
        uint32_t limit;
        bool ok;
        std::string printed;
    } cases[] = {
        {"", 28, true, ""},      {"0,1,5", 28, true, "0,1,5"}, {"5,0", 28, true, "0,5"}, {"27", 28, true, "27"},
        {"28", 28, false, ""},   {"1,", 28, false, ""},        {",1", 28, false, ""},    {"a", 28, false, ""},
        {"35", 36, true, "35"},  {"-1", 36, false, ""},
    };
    for (const auto &c : cases) {
        sys_logic_portmask_t mask{};
        // Port 3 is set before parsing, so the empty print after each refusal shows the parse
        // replaces the mask rather than adding to it.
        portmask_set(mask, 3);
        EXPECT_EQ(sim_ports_parse(c.text, mask, c.limit), c.ok) << c.text;
        EXPECT_EQ(sim_ports_text(mask), c.printed) << c.text << ": a refused list leaves no port";
    }

    uint32_t ip = 0;
    ASSERT_TRUE(sim::parse_ipv4("192.168.1.20", ip));
    // 0xc0a80114 is 192, 168, 1 and 20 from the highest byte down.
    EXPECT_EQ(ip, 0xc0a80114u);
    EXPECT_EQ(sim::ipv4_text(ip), "192.168.1.20");
    for (const char *bad : {"192.168.1", "192.168.1.256", "", "1.2.3.4 ", "255.255.255.255.255"})
        EXPECT_FALSE(sim::parse_ipv4(bad, ip)) << bad;
}

class StoredValues : public UnitTest {};

TEST_F(StoredValues, NumbersWithADefaultAndCounters)
{
    uint32_t v = 0;
    // An absent key gives the default 7 and still returns OK.
    EXPECT_EQ(sim::stored_number(STORE_CONFIG, "x.n", 7u, v, 0, 100), SYS_ERR_OK);
    EXPECT_EQ(v, 7u) << "absent";
    // Out-of-range, non-numeric, empty and negative texts all give the default while the call
    // still returns OK.
    for (const char *text : {"101", "abc", "", "-1"}) {
        ASSERT_EQ(store_put(STORE_CONFIG, "x.n", text), SYS_ERR_OK);
        EXPECT_EQ(sim::stored_number(STORE_CONFIG, "x.n", 7u, v, 0, 100), SYS_ERR_OK);
        EXPECT_EQ(v, 7u) << text;
    }
    ASSERT_EQ(store_put(STORE_CONFIG, "x.n", "100"), SYS_ERR_OK);
    // The upper bound is inclusive, so 100 is read as stored.
    EXPECT_EQ(sim::stored_number(STORE_CONFIG, "x.n", 7u, v, 0, 100), SYS_ERR_OK);
    EXPECT_EQ(v, 100u);

    std::string count;
    for (const char *expect : {"1", "2", "3"}) {
        // count_up keeps a decimal count in STORE_STATE, starting at 1 when the key is absent.
        ASSERT_EQ(sim::count_up(STORE_STATE, "x.count"), SYS_ERR_OK);
        ASSERT_TRUE(store_get(STORE_STATE, "x.count", count));
        EXPECT_EQ(count, expect);
    }
    ASSERT_EQ(store_put(STORE_STATE, "x.count", "junk"), SYS_ERR_OK);
    ASSERT_EQ(sim::count_up(STORE_STATE, "x.count"), SYS_ERR_OK);
    ASSERT_TRUE(store_get(STORE_STATE, "x.count", count));
    EXPECT_EQ(count, "1") << "an unreadable count starts again";
}

} // namespace

namespace {

// A range set a word at a time holds exactly the VLANs set one by one.
TEST(VlanMask, RangeSetsExactlyItsVlans)
{
    // Ranges cover one word, a crossing at the 31/32 word boundary, a full word 32-63, the whole
    // VLAN span, an empty range 5-4 and ranges reaching past the end of the mask.
    const std::pair<uint32_t, uint32_t> ranges[] = {{1, 1},     {1, 4094}, {31, 32}, {32, 63}, {0, 31},
                                                    {33, 62},   {5, 4},    {4090, 5000}, {4095, 4095}};
    for (const auto &[first, last] : ranges) {
        sys_vlanmask_t fast, slow;
        vlanmask_clear(fast);
        vlanmask_clear(slow);
        vlanmask_set(fast, 7); // what was set stays
        vlanmask_set(slow, 7);
        vlanmask_set_range(fast, first, last);
        // The reference loop stops at SYS_VLAN_NUM, so the ranged setter must clip the same way,
        // and for 5-4 it sets nothing.
        for (uint32_t vid = first; vid <= last && vid < SYS_VLAN_NUM; vid++)
            vlanmask_set(slow, vid);
        // memcmp compares every word, so a stray bit anywhere, even outside the range, fails the
        // case.
        EXPECT_EQ(std::memcmp(&fast, &slow, sizeof fast), 0) << first << "-" << last;
    }
}

} // namespace
