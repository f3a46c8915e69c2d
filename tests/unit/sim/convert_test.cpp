// Conversions between user texts and platform values.
#include <string.h>

#include <string>
#include <vector>

#include "platform/sal.h"
#include "platform/types.h"
#include "sim_test.h"

namespace {

// Sets bit p%32 of word p/32 for each port; port 35 sets bit 3 of word 1.
sys_logic_portmask_t portmask_of(const std::vector<uint32_t> &ports)
{
    sys_logic_portmask_t m{};
    for (uint32_t p : ports)
        m.bits[p / 32] |= 1u << (p % 32);
    return m;
}

// Walks every bit of every word, past the 36 logical ports too, so stray high bits show up in the
// result, in ascending order.
std::vector<uint32_t> ports_of(const sys_logic_portmask_t &m)
{
    std::vector<uint32_t> out;
    for (uint32_t p = 0; p < SYS_PORTMASK_WORDS * 32; p++)
        if ((m.bits[p / 32] >> (p % 32)) & 1u)
            out.push_back(p);
    return out;
}

// Inclusive list lo..hi; range(2, 7) is 2,3,4,5,6,7.
std::vector<uint32_t> range(uint32_t lo, uint32_t hi)
{
    std::vector<uint32_t> out;
    for (uint32_t i = lo; i <= hi; i++)
        out.push_back(i);
    return out;
}

// Lists set ids from 0 to SYS_VLAN_NUM - 1, including 0 and any id the pages do not use.
std::vector<uint32_t> vlans_of(const sys_vlanmask_t &m)
{
    std::vector<uint32_t> out;
    for (uint32_t v = 0; v < SYS_VLAN_NUM; v++)
        if ((m.bits[v / 32] >> (v % 32)) & 1u)
            out.push_back(v);
    return out;
}

// Prints with both form arguments 0 into a buffer of SYS_PORTLIST_STR_LEN; a failing call is
// recorded as a test failure.
std::string print_ports(const sys_logic_portmask_t &m)
{
    char buf[SYS_PORTLIST_STR_LEN];
    EXPECT_EQ(sys_port_lPortmask2uStr(&m, 0, 0, buf), SYS_ERR_OK);
    return buf;
}

// Prints into a buffer of SYS_VLANLIST_STR_LEN taken from the heap.
std::string print_vlans(const sys_vlanmask_t &m)
{
    std::vector<char> buf(SYS_VLANLIST_STR_LEN);
    EXPECT_EQ(sys_util_vlanmask2Str(&m, buf.data()), SYS_ERR_OK);
    return buf.data();
}

} // namespace

// GE1-GE28 map to ports 0-27 and LAG1-LAG8 to 28-35, so lag8 is 28 + 8 - 1 = 35; the prefix may be
// any case, the number is decimal without leading zero, sign, blank or trailing text.
TEST(PortText, SinglePortReadsOnlyExistingPortsInOneSpelling)
{
    struct Case {
        const char *text;
        int32_t rc;
        uint32_t port;
    } cases[] = {
        {"GE1", SYS_ERR_OK, 0},    {"ge28", SYS_ERR_OK, 27},  {"Ge13", SYS_ERR_OK, 12},
        {"LAG1", SYS_ERR_OK, 28},  {"lag8", SYS_ERR_OK, 35},  {"lAg4", SYS_ERR_OK, 31},
        {"GE0", SYS_ERR_PORT_STR, 0}, {"GE29", SYS_ERR_PORT_STR, 0}, {"LAG0", SYS_ERR_PORT_STR, 0},
        {"LAG9", SYS_ERR_PORT_STR, 0}, {"GE01", SYS_ERR_PORT_STR, 0}, {"GE", SYS_ERR_PORT_STR, 0},
        {"LAG", SYS_ERR_PORT_STR, 0}, {"1", SYS_ERR_PORT_STR, 0},   {"", SYS_ERR_PORT_STR, 0},
        {"GE 1", SYS_ERR_PORT_STR, 0}, {" GE1", SYS_ERR_PORT_STR, 0}, {"GE1 ", SYS_ERR_PORT_STR, 0},
        {"GE+1", SYS_ERR_PORT_STR, 0}, {"GE-1", SYS_ERR_PORT_STR, 0}, {"GE1-2", SYS_ERR_PORT_STR, 0},
        {"GE1,GE2", SYS_ERR_PORT_STR, 0}, {"XE1", SYS_ERR_PORT_STR, 0}, {"GE4294967297", SYS_ERR_PORT_STR, 0},
        {"GE1x", SYS_ERR_PORT_STR, 0}, {"LAG1\n", SYS_ERR_PORT_STR, 0},
    };
    for (const Case &c : cases) {
        // The sentinel 999 shows a refused text leaves the output alone.
        sys_logic_port_t port = 999;
        EXPECT_EQ(sys_port_uStr2lPort(c.text, &port), c.rc) << c.text;
        EXPECT_EQ(port, c.rc == SYS_ERR_OK ? c.port : 999u) << c.text;
    }
}

TEST(PortText, EveryPortPrintsAndReadsBack)
{
    // 36 logical ports: 28 GE then 8 LAG.
    EXPECT_EQ(sys_logic_port_num_ret(), 36u);
    for (uint32_t p = 0; p < 36; p++) {
        // The form argument does not change the text for any form tried.
        for (int32_t form : {0, 1, 7}) {
            char buf[SYS_PORT_STR_LEN];
            ASSERT_EQ(sys_port_lPort2uStr(p, form, buf), SYS_ERR_OK);
            // Port 27 prints as GE28 and port 28 as LAG1 (28 - 27).
            std::string expect = p < 28 ? "GE" + std::to_string(p + 1) : "LAG" + std::to_string(p - 27);
            EXPECT_EQ(buf, expect);
            sys_logic_port_t back = 999;
            EXPECT_EQ(sys_port_uStr2lPort(buf, &back), SYS_ERR_OK);
            EXPECT_EQ(back, p);
        }
    }
    // Ids past the last port are refused with the port-id error, and the buffer is left empty, not
    // with its old "junk".
    for (uint32_t bad : {36u, 64u, 0xffffffffu}) {
        char buf[SYS_PORT_STR_LEN] = "junk";
        EXPECT_EQ(sys_port_lPort2uStr(bad, 0, buf), SYS_ERR_PORT_ID);
        EXPECT_STREQ(buf, "");
    }
}

// A range may repeat the kind on its end or give only the number; both ends must be of one kind,
// ascending, within that kind's count, and an empty text, an empty item or any bad item refuses
// the whole list.
TEST(PortText, ListReadsItemsAndRangesOfOneKind)
{
    struct Case {
        const char *text;
        std::vector<uint32_t> ports; // empty: refused
    } cases[] = {
        {"GE1", {0}},
        {"GE3-GE8", range(2, 7)},
        {"GE3-8", range(2, 7)},
        {"ge3-Ge8", range(2, 7)},
        {"GE5-GE5", {4}},
        {"GE1,GE1", {0}},
        {"LAG2,GE3,GE1", {0, 2, 29}},
        {"GE27-28,LAG7-LAG8", {26, 27, 34, 35}},
        {"GE1-GE28,LAG1-LAG8", range(0, 35)},
        {"LAG1-8", range(28, 35)},
        {"", {}},
        {",", {}},
        {"GE1,", {}},
        {",GE1", {}},
        {"GE1,,GE2", {}},
        {"GE8-3", {}},
        {"GE8-GE3", {}},
        {"GE3-LAG4", {}},
        {"LAG1-GE4", {}},
        {"GE3-", {}},
        {"-GE3", {}},
        {"GE27-29", {}},
        {"LAG1-9", {}},
        {"LAG0-2", {}},
        {"GE1 ,GE2", {}},
        {"GE1, GE2", {}},
        {"GE1-2-3", {}},
        {"GE3-ge", {}},
        {"GE3-LAG", {}},
        {"GE1,GE99", {}},
        {"GE1;GE2", {}},
    };
    for (const Case &c : cases) {
        sys_logic_portmask_t m;
        memset(&m, 0xff, sizeof m); // reading replaces, never adds to, the mask
        int32_t rc = sys_port_uStr2lPortmask(c.text, &m);
        EXPECT_EQ(rc, c.ports.empty() ? SYS_ERR_PORT_STR : SYS_ERR_OK) << c.text;
        EXPECT_EQ(ports_of(m), c.ports) << c.text; // a refused text leaves the mask empty
    }
}

// Runs of two or more print as first-last, but a run never crosses from GE to LAG, so 27,28 prints
// as GE28,LAG1; bits past port 35 are ignored.
TEST(PortText, ListPrintsAscendingWithRunsOfOneKind)
{
    struct Case {
        std::vector<uint32_t> ports;
        const char *text;
    } cases[] = {
        {{}, ""},
        {{0}, "GE1"},
        {{0, 1}, "GE1-GE2"},
        {{3, 0, 1, 2}, "GE1-GE4"},
        {{0, 2, 4}, "GE1,GE3,GE5"},
        {{27, 28}, "GE28,LAG1"},
        {{26, 27, 28, 29}, "GE27-GE28,LAG1-LAG2"},
        {{35}, "LAG8"},
        {range(0, 35), "GE1-GE28,LAG1-LAG8"},
        {{36, 37, 100, SYS_PORTMASK_WORDS * 32 - 1}, ""}, // beyond the logical ports
        {{5, 36}, "GE6"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(print_ports(portmask_of(c.ports)), c.text);
}

TEST(PortText, ListsRoundTrip)
{
    // Every pattern of a sliding window plus alternating and pseudo-random masks.
    std::vector<std::vector<uint32_t>> masks;
    // Run lengths step by 3, so runs of 1, 4, 7 and so on start at every port that leaves room for
    // them.
    for (uint32_t lo = 0; lo < 36; lo++)
        for (uint32_t len = 1; lo + len <= 36; len += 3)
            masks.push_back(range(lo, lo + len - 1));
    for (uint32_t step : {2u, 3u}) {
        std::vector<uint32_t> m;
        for (uint32_t p = 0; p < 36; p += step)
            m.push_back(p);
        masks.push_back(m);
    }
    uint32_t seed = 12345;
    for (int i = 0; i < 200; i++) {
        std::vector<uint32_t> m;
        for (uint32_t p = 0; p < 36; p++) {
            // A fixed linear congruential sequence, wrapping modulo 2^32, makes the 200 masks the
            // same on every run; bit 16 of each state decides a port.
            seed = seed * 1103515245 + 12345;
            if ((seed >> 16) & 1)
                m.push_back(p);
        }
        masks.push_back(m);
    }
    for (const auto &ports : masks) {
        std::string text = print_ports(portmask_of(ports));
        // The printed text plus its terminator fits the buffer size the platform declares.
        ASSERT_LT(text.size(), size_t(SYS_PORTLIST_STR_LEN));
        sys_logic_portmask_t back;
        // An empty mask prints as "", which the parser refuses, so its read-back is skipped.
        if (ports.empty())
            continue;
        ASSERT_EQ(sys_port_uStr2lPortmask(text.c_str(), &back), SYS_ERR_OK) << text;
        EXPECT_EQ(ports_of(back), ports) << text;
    }
}

// Ids run 1..4094 in decimal without leading zero, sign or blanks; ranges ascend, duplicates
// merge, and any bad item refuses the whole text.
TEST(VlanText, ListReadsIdsAndAscendingRanges)
{
    struct Case {
        const char *text;
        std::vector<uint32_t> vlans; // empty: refused
    } cases[] = {
        {"1", {1}},
        {"4094", {4094}},
        {"1-5,7,100-103", {1, 2, 3, 4, 5, 7, 100, 101, 102, 103}},
        {"10-10", {10}},
        {"7,3,3", {3, 7}},
        {"4093-4094", {4093, 4094}},
        {"", {}},
        {"0", {}},
        {"4095", {}},
        {"0-5", {}},
        {"4090-4095", {}},
        {"5-3", {}},
        {"1,,2", {}},
        {"1,", {}},
        {",1", {}},
        {" 1", {}},
        {"1 ", {}},
        {"1, 2", {}},
        {"01", {}},
        {"+1", {}},
        {"1-", {}},
        {"-1", {}},
        {"1-2-3", {}},
        {"1--2", {}},
        {"99999", {}},
        {"4294967297", {}},
        {"a", {}},
        {"1;2", {}},
    };
    for (const Case &c : cases) {
        sys_vlanmask_t m;
        // The 0xff fill means a success must leave only the listed ids, so any bit left from
        // before would show.
        memset(&m, 0xff, sizeof m);
        int32_t rc = sys_util_str2Vlanmask(c.text, &m);
        EXPECT_EQ(rc, c.vlans.empty() ? SYS_ERR_VLAN_STR : SYS_ERR_OK) << c.text;
        if (rc == SYS_ERR_OK) {
            EXPECT_EQ(vlans_of(m), c.vlans) << c.text;
            EXPECT_EQ(sys_util_vlanmask2Cnt(&m), c.vlans.size()) << c.text;
        }
    }
}

// Ids 0 and 4095 are ignored both in the printed text and in the count.
TEST(VlanText, ListPrintsAscendingWithRuns)
{
    struct Case {
        std::vector<uint32_t> vlans;
        const char *text;
        uint32_t count;
    } cases[] = {
        {{}, "", 0},
        {{1}, "1", 1},
        {{1, 2}, "1-2", 2},
        {{4094}, "4094", 1},
        {{0, 4095}, "", 0}, // not VLANs of the pages
        {{0, 1, 4094, 4095}, "1,4094", 2},
        {{1, 2, 3, 5, 100, 101}, "1-3,5,100-101", 6},
    };
    for (const Case &c : cases) {
        sys_vlanmask_t m{};
        for (uint32_t v : c.vlans)
            m.bits[v / 32] |= 1u << (v % 32);
        EXPECT_EQ(print_vlans(m), c.text);
        EXPECT_EQ(sys_util_vlanmask2Cnt(&m), c.count);
    }
}

TEST(VlanText, LongestListsFitAndRoundTrip)
{
    std::string every_other, two_of_three, all = "1-4094";
    // Every odd id 1, 3, ..., 4093: (4093 - 1) / 2 + 1 = 2047 ids.
    for (uint32_t v = 1; v <= 4094; v += 2)
        every_other += (every_other.empty() ? "" : ",") + std::to_string(v);
    // The longest text: a range of two, one left out, and so on.
    for (uint32_t v = 1; v <= 4094; v += 3)
        two_of_three += (two_of_three.empty() ? "" : ",") + std::to_string(v) + "-" + std::to_string(v + 1);
    // Case holds references, so the strings above must outlive the loop; two_of_three has pairs
    // starting at 1, 4, ..., 4093, which is 1365 pairs and 2730 ids.
    struct Case {
        const std::string &text;
        uint32_t count;
    } cases[] = {{every_other, 2047}, {two_of_three, 2730}, {all, 4094}};
    for (const Case &c : cases) {
        sys_vlanmask_t m;
        ASSERT_EQ(sys_util_str2Vlanmask(c.text.c_str(), &m), SYS_ERR_OK);
        EXPECT_EQ(sys_util_vlanmask2Cnt(&m), c.count);
        std::string printed = print_vlans(m);
        // Even the longest text fits the declared buffer with room for its terminator.
        EXPECT_LT(printed.size(), size_t(SYS_VLANLIST_STR_LEN));
        EXPECT_EQ(printed, c.text);
    }
}

TEST(AddressText, Ipv4StrictDottedQuad)
{
    // Strictly four decimal parts of 0..255 without leading zeros, signs, blanks, hex or extra
    // dots; an accepted text prints back as the same text.
    struct Case {
        const char *text;
        int32_t rc;
        uint32_t ip;
    } cases[] = {
        {"0.0.0.0", SYS_ERR_OK, 0},
        {"255.255.255.255", SYS_ERR_OK, 0xffffffff},
        {"192.168.1.10", SYS_ERR_OK, 0xc0a8010a},
        {"10.0.200.7", SYS_ERR_OK, 0x0a00c807},
        {"256.1.1.1", SYS_ERR_IPV4_ADDR, 0},
        {"1.2.3.256", SYS_ERR_IPV4_ADDR, 0},
        {"1.2.3", SYS_ERR_IPV4_ADDR, 0},
        {"1.2.3.4.5", SYS_ERR_IPV4_ADDR, 0},
        {"1.2.3.4.", SYS_ERR_IPV4_ADDR, 0},
        {".1.2.3", SYS_ERR_IPV4_ADDR, 0},
        {"1..3.4", SYS_ERR_IPV4_ADDR, 0},
        {"01.2.3.4", SYS_ERR_IPV4_ADDR, 0},
        {"1.2.3.1000", SYS_ERR_IPV4_ADDR, 0},
        {"+1.2.3.4", SYS_ERR_IPV4_ADDR, 0},
        {"1.2.3.-4", SYS_ERR_IPV4_ADDR, 0},
        {" 1.2.3.4", SYS_ERR_IPV4_ADDR, 0},
        {"1.2.3.4 ", SYS_ERR_IPV4_ADDR, 0},
        {"1.2.3.4\n", SYS_ERR_IPV4_ADDR, 0},
        {"a.b.c.d", SYS_ERR_IPV4_ADDR, 0},
        {"0x1.2.3.4", SYS_ERR_IPV4_ADDR, 0},
        {"", SYS_ERR_IPV4_ADDR, 0},
    };
    for (const Case &c : cases) {
        // The sentinel shows a refused text leaves the output alone.
        uint32_t ip = 0x5a5a5a5a;
        EXPECT_EQ(sys_util_str2Ip(c.text, &ip), c.rc) << c.text;
        if (c.rc != SYS_ERR_OK) {
            EXPECT_EQ(ip, 0x5a5a5a5au) << c.text;
            continue;
        }
        EXPECT_EQ(ip, c.ip) << c.text;
        char buf[SYS_IP_STR_LEN];
        ASSERT_EQ(sys_util_ip2Str(ip, buf), SYS_ERR_OK);
        EXPECT_STREQ(buf, c.text);
    }
}

TEST(AddressText, Ipv4PrintsEveryOctetWidth)
{
    const uint32_t octets[] = {0, 9, 10, 99, 100, 255};
    for (uint32_t a : octets)
        for (uint32_t b : octets) {
            // a and b are mirrored across the four octets, so every width from one to three digits
            // appears in each position; a = 9, b = 100 gives 0x09646409, printed 9.100.100.9.
            const uint32_t ip = a << 24 | b << 16 | b << 8 | a;
            char want[SYS_IP_STR_LEN], buf[SYS_IP_STR_LEN];
            snprintf(want, sizeof want, "%u.%u.%u.%u", a, b, b, a);
            ASSERT_EQ(sys_util_ip2Str(ip, buf), SYS_ERR_OK);
            EXPECT_STREQ(buf, want);
        }
}

TEST(AddressText, MaskAndPrefix)
{
    // ipv4_mask_to_int counts leading one bits and stops at the first zero, so 0xff00ff00 gives 8
    // and 0x7fffffff gives 0.
    struct MaskCase {
        uint32_t mask, prefix;
    } masks[] = {{0, 0},           {0x80000000, 1},  {0xffffff00, 24}, {0xfffffffe, 31},
                 {0xffffffff, 32}, {0xff00ff00, 8},  {0x7fffffff, 0},  {0xfffffff0, 28}};
    for (const MaskCase &c : masks)
        EXPECT_EQ(ipv4_mask_to_int(c.mask), c.prefix) << std::hex << c.mask;
    // ipv4_prefix_to_mask takes any length above 32, up to 0xffffffff, as the all-ones mask.
    struct PrefixCase {
        uint32_t prefix, mask;
    } prefixes[] = {{0, 0},           {1, 0x80000000},  {24, 0xffffff00},         {31, 0xfffffffe},
                    {32, 0xffffffff}, {33, 0xffffffff}, {0xffffffff, 0xffffffff}};
    for (const PrefixCase &c : prefixes)
        EXPECT_EQ(ipv4_prefix_to_mask(c.prefix), c.mask) << c.prefix;
    // Every prefix length 0..32 survives the round trip to a mask and back.
    for (uint32_t p = 0; p <= 32; p++)
        EXPECT_EQ(ipv4_mask_to_int(ipv4_prefix_to_mask(p)), p);
}

TEST(AddressText, MacSixGroupsOneSeparator)
{
    // Six groups of exactly two hex digits in either case, separated by ':' or '-' but the same
    // one throughout; printed in upper case with ':'.
    struct Case {
        const char *text;
        const char *printed; // nullptr: refused
    } cases[] = {
        {"AA:BB:CC:DD:EE:FF", "AA:BB:CC:DD:EE:FF"},
        {"aa-bb-cc-dd-ee-ff", "AA:BB:CC:DD:EE:FF"},
        {"00:1a:2B:3c:4D:5e", "00:1A:2B:3C:4D:5E"},
        {"02-53-57-00-00-01", "02:53:57:00:00:01"},
        {"AA:BB:CC:DD:EE", nullptr},
        {"AA:BB:CC:DD:EE:FF:00", nullptr},
        {"AA-BB:CC:DD:EE:FF", nullptr},
        {"AA:BB:CC:DD:EE-FF", nullptr},
        {"A:BB:CC:DD:EE:FFF", nullptr},
        {"GG:BB:CC:DD:EE:FF", nullptr},
        {"AA.BB.CC.DD.EE.FF", nullptr},
        {"AABBCCDDEEFF", nullptr},
        {" AA:BB:CC:DD:EE:FF", nullptr},
        {"AA:BB:CC:DD:EE:FF ", nullptr},
        {"AA:BB:CC:DD:EE:F ", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        uint8_t mac[6] = {9, 9, 9, 9, 9, 9};
        int32_t rc = sys_util_str2Mac(c.text, mac);
        EXPECT_EQ(rc, c.printed ? SYS_ERR_OK : SYS_ERR_MAC_ADDR) << c.text;
        if (!c.printed) {
            // 9 + 9 = 18 shows both ends of the output are still unwritten after a refusal.
            EXPECT_EQ(mac[0] + mac[5], 18) << c.text;
            continue;
        }
        char buf[SYS_MAC_STR_LEN];
        ASSERT_EQ(sys_util_mac2Str(mac, buf), SYS_ERR_OK);
        EXPECT_STREQ(buf, c.printed);
    }
}

TEST(NumberText, Str2ulFollowsStrtoulTruncatedTo32Bits)
{
    // Follows strtoul, keeping only the low 32 bits: 4294967297 gives 1 and -1 gives 0xffffffff; a
    // null pointer gives 0.
    struct Case {
        const char *text;
        uint32_t value;
    } cases[] = {
        {nullptr, 0},       {"", 0},
        {"abc", 0},         {"123", 123},
        {"  42", 42},       {"42abc", 42},
        {"007", 7},         {"+5", 5},
        {"4294967295", 0xffffffff}, {"4294967296", 0},
        {"4294967297", 1},  {"-1", 0xffffffff},
        {"99999999999999999999999", 0xffffffff},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sys_util_str2ul_ret(c.text), c.value) << (c.text ? c.text : "NULL");
}

TEST(NumberText, BitmaskIsClearLooksOnlyAtTheRange)
{
    // Bits 5 and 40 are set; each case tests bits from start up to, but not including, bits, so
    // {0,5} is clear, {0,6} is not, and {5,5} and {10,3} test no bit at all.
    uint32_t mask[3] = {1u << 5, 1u << (40 - 32), 0};
    struct Case {
        uint32_t start, bits;
        bool clear;
    } cases[] = {
        {0, 5, true},  {0, 6, false}, {5, 6, false},  {6, 40, true},
        {6, 41, false}, {41, 96, true}, {5, 5, true}, {10, 3, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sys_util_bitmaskIsClear_ret(mask, c.start, c.bits) != 0, c.clear) << c.start << ".." << c.bits;
    // A null mask counts as clear, with a non-zero result.
    EXPECT_NE(sys_util_bitmaskIsClear_ret(nullptr, 0, 32), 0);
}

TEST(ConversionArguments, MissingPointersAreRefused)
{
    char buf[SYS_VLANLIST_STR_LEN];
    sys_logic_port_t port;
    sys_logic_portmask_t pm{};
    sys_vlanmask_t vm{};
    uint32_t ip;
    uint8_t mac[6] = {};
    // Each call runs while the array is built, and only its return code is kept for the check
    // below.
    struct Case {
        const char *name;
        int32_t rc;
    } cases[] = {
        {"uStr2lPort str", sys_port_uStr2lPort(nullptr, &port)},
        {"uStr2lPort out", sys_port_uStr2lPort("GE1", nullptr)},
        {"uStr2lPortmask str", sys_port_uStr2lPortmask(nullptr, &pm)},
        {"uStr2lPortmask out", sys_port_uStr2lPortmask("GE1", nullptr)},
        {"lPort2uStr", sys_port_lPort2uStr(0, 0, nullptr)},
        {"lPortmask2uStr mask", sys_port_lPortmask2uStr(nullptr, 0, 0, buf)},
        {"lPortmask2uStr buf", sys_port_lPortmask2uStr(&pm, 0, 0, nullptr)},
        {"str2Vlanmask str", sys_util_str2Vlanmask(nullptr, &vm)},
        {"str2Vlanmask out", sys_util_str2Vlanmask("1", nullptr)},
        {"vlanmask2Str mask", sys_util_vlanmask2Str(nullptr, buf)},
        {"vlanmask2Str buf", sys_util_vlanmask2Str(&vm, nullptr)},
        {"str2Ip str", sys_util_str2Ip(nullptr, &ip)},
        {"str2Ip out", sys_util_str2Ip("1.2.3.4", nullptr)},
        {"ip2Str", sys_util_ip2Str(0, nullptr)},
        {"str2Mac str", sys_util_str2Mac(nullptr, mac)},
        {"str2Mac out", sys_util_str2Mac("AA:BB:CC:DD:EE:FF", nullptr)},
        {"mac2Str mac", sys_util_mac2Str(nullptr, buf)},
        {"mac2Str buf", sys_util_mac2Str(mac, nullptr)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.rc, SYS_ERR_NULL_POINTER) << c.name;
    // A null mask counts as zero VLANs instead of returning an error code.
    EXPECT_EQ(sys_util_vlanmask2Cnt(nullptr), 0u);
}
