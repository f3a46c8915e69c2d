// Conversions between the user-facing texts and the platform's values.
//
// Port: physical logical port p (0 to 27) is "GE<p+1>" (GE1 to GE28); LAG t,
//   logical port 28 + t, is "LAG<t+1>" (LAG1 to LAG8). Every print form and
//   flag gives the same text.
// Port list: items joined by ","; an item is a port or an ascending range of
//   ports of one kind, "GE3-GE8" or "GE3-8". Printed in ascending order with
//   each run of two or more consecutive ports of one kind as a range
//   ("GE1-GE4,GE7,LAG1-LAG2"); an empty mask prints "".
// VLAN list: "1-5,7,100-200": IDs 1 to 4094 and ascending ranges, printed in
//   ascending order with runs of two or more as "a-b".
// IPv4 address: dotted quad "192.168.1.1", each part 0 to 255.
// MAC address: six groups of two hex digits separated all by ":" or all by
//   "-" ("00-1a-2b-3c-4d-5e"); printed upper-case with ":".
//
// Reading ignores the case of letters and accepts no blanks, signs or leading
// zeros in numbers. Reading a list clears the mask first; a text with any bad
// item is refused as a whole (the mask is then left empty). Every printed
// text reads back to the same value.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string_view>

#include "platform/sal.h"
#include "platform/types.h"
#include "sim/codec.h"
#include "sim/profile.h"
#include "sim/sim.h"

namespace {

struct PortKind {
    const char *prefix;
    uint32_t first; // first logical port
    uint32_t count;
};

constexpr PortKind kPortKinds[] = {
    {"GE", 0, sim::kPhysicalPorts},
    {"LAG", sim::kFirstLag, sim::kLagCount},
};
constexpr int kPortKindCount = sizeof kPortKinds / sizeof kPortKinds[0];

// Appends to a fixed buffer, never past its end.
struct TextOut {
    char *buf;
    size_t cap;
    size_t len;
    bool overflow;

    void add(std::string_view s)
    {
        if (overflow || len + s.size() >= cap) {
            overflow = true;
            return;
        }
        memcpy(buf + len, s.data(), s.size());
        len += s.size();
        buf[len] = '\0';
    }
    // "%u", digit by digit: port and VLAN lists print many numbers.
    void add_uint(uint32_t v)
    {
        char num[10];
        size_t n = sizeof num;
        do {
            num[--n] = char('0' + v % 10);
            v /= 10;
        } while (v);
        add(std::string_view(num + n, sizeof num - n));
    }
};

// Decimal number of at most `max_digits` digits without a leading zero.
bool take_number(std::string_view &s, size_t max_digits, uint32_t &out)
{
    size_t n = 0;
    uint32_t v = 0;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9') {
        if (n == max_digits)
            return false;
        v = v * 10 + uint32_t(s[n] - '0');
        n++;
    }
    if (n == 0 || (n > 1 && s[0] == '0'))
        return false;
    s.remove_prefix(n);
    out = v;
    return true;
}

// The kind whose prefix begins `s` (consumed), or -1.
int take_port_kind(std::string_view &s)
{
    for (int k = 0; k < kPortKindCount; k++) {
        size_t n = strlen(kPortKinds[k].prefix);
        if (s.size() >= n && strncasecmp(s.data(), kPortKinds[k].prefix, n) == 0) {
            s.remove_prefix(n);
            return k;
        }
    }
    return -1;
}

int port_kind_of(uint32_t port)
{
    for (int k = 0; k < kPortKindCount; k++)
        if (port >= kPortKinds[k].first && port - kPortKinds[k].first < kPortKinds[k].count)
            return k;
    return -1;
}

// An item "A" or "A-B": take_first reads A and take_last B, each from the
// front of the text; b is a when there is no "-".
template <typename TakeFirst, typename TakeLast>
bool take_range(std::string_view item, TakeFirst take_first, TakeLast take_last, uint32_t &a, uint32_t &b)
{
    if (!take_first(item, a))
        return false;
    b = a;
    if (item.empty())
        return true;
    if (item[0] != '-')
        return false;
    item.remove_prefix(1);
    return take_last(item, b) && item.empty();
}

bool take_vid(std::string_view &s, uint32_t &vid) { return take_number(s, 4, vid); }

// A port or a range of ports of one kind: logical ports lo to hi. The end of
// a range may leave out the kind ("GE3-8").
bool parse_port_item(std::string_view item, uint32_t &lo, uint32_t &hi)
{
    int kind = -1;
    uint32_t a, b;
    auto first = [&](std::string_view &s, uint32_t &n) {
        kind = take_port_kind(s);
        return kind >= 0 && take_number(s, 4, n);
    };
    auto last = [&](std::string_view &s, uint32_t &n) {
        std::string_view rest = s;
        int kind2 = take_port_kind(rest);
        if (kind2 >= 0) {
            if (kind2 != kind)
                return false;
            s = rest;
        }
        return take_number(s, 4, n);
    };
    if (!take_range(item, first, last, a, b))
        return false;
    const PortKind &k = kPortKinds[kind];
    if (a < 1 || a > b || b > k.count)
        return false;
    lo = k.first + a - 1;
    hi = k.first + b - 1;
    return true;
}

// Reads a list of ","-separated items into `mask`, cleared first: each item
// is given to item(mask, text); a list that is empty or has an item refused
// leaves the mask empty and is `error`.
template <typename Mask, typename Item>
int32_t read_list(std::string_view list, Mask *mask, int32_t error, Item item)
{
    memset(mask, 0, sizeof *mask);
    if (!list.empty() && sim::for_each_item(list, ',', [&](std::string_view one) { return item(*mask, one); }))
        return SYS_ERR_OK;
    memset(mask, 0, sizeof *mask);
    return error;
}

bool bit_test(const uint32_t *bits, uint32_t n) { return (bits[n / 32] >> (n % 32)) & 1u; }
void bit_set(uint32_t *bits, uint32_t n) { bits[n / 32] |= 1u << (n % 32); }

void add_port(TextOut &out, uint32_t port)
{
    const PortKind &k = kPortKinds[port_kind_of(port)];
    out.add(k.prefix);
    out.add_uint(port - k.first + 1);
}

} // namespace

uint32_t sys_logic_port_num_ret(void) { return sim::kLogicalPorts; }

int32_t sys_port_uStr2lPort(const char *str, sys_logic_port_t *port)
{
    if (int32_t rc = sim_check(__func__, str, port))
        return rc;
    uint32_t lo, hi;
    std::string_view s = str;
    if (s.find('-') != std::string_view::npos || !parse_port_item(s, lo, hi))
        return SYS_ERR_PORT_STR;
    *port = lo;
    return SYS_ERR_OK;
}

int32_t sys_port_uStr2lPortmask(const char *str, sys_logic_portmask_t *mask)
{
    if (int32_t rc = sim_check(__func__, str, mask))
        return rc;
    return read_list(str, mask, SYS_ERR_PORT_STR, [](sys_logic_portmask_t &m, std::string_view item) {
        uint32_t lo, hi;
        if (!parse_port_item(item, lo, hi))
            return false;
        for (uint32_t p = lo; p <= hi; p++)
            bit_set(m.bits, p);
        return true;
    });
}

int32_t sys_port_lPort2uStr(sys_logic_port_t port, int32_t form, char *buf)
{
    (void)form;
    if (int32_t rc = sim_check(__func__, buf))
        return rc;
    buf[0] = '\0';
    if (port >= sim::kLogicalPorts)
        return SYS_ERR_PORT_ID;
    TextOut out{buf, SYS_PORT_STR_LEN, 0, false};
    add_port(out, port);
    return SYS_ERR_OK;
}

int32_t sys_port_lPortmask2uStr(const sys_logic_portmask_t *mask, int32_t form, int32_t flag, char *buf)
{
    (void)form;
    (void)flag;
    if (int32_t rc = sim_check(__func__, mask, buf))
        return rc;
    buf[0] = '\0';
    TextOut out{buf, SYS_PORTLIST_STR_LEN, 0, false};
    uint32_t p = 0;
    while (p < sim::kLogicalPorts) {
        if (!bit_test(mask->bits, p)) {
            p++;
            continue;
        }
        uint32_t end = p;
        while (end + 1 < sim::kLogicalPorts && bit_test(mask->bits, end + 1) &&
               port_kind_of(end + 1) == port_kind_of(p))
            end++;
        if (out.len)
            out.add(",");
        add_port(out, p);
        if (end > p) {
            out.add("-");
            add_port(out, end);
        }
        p = end + 1;
    }
    return out.overflow ? SYS_ERR_STRING : SYS_ERR_OK;
}

int32_t sys_util_str2Vlanmask(const char *str, sys_vlanmask_t *mask)
{
    if (int32_t rc = sim_check(__func__, str, mask))
        return rc;
    return read_list(str, mask, SYS_ERR_VLAN_STR, [](sys_vlanmask_t &m, std::string_view item) {
        uint32_t lo, hi;
        if (!take_range(item, take_vid, take_vid, lo, hi))
            return false;
        if (lo < SYS_VLAN_MIN || lo > hi || hi > SYS_VLAN_MAX)
            return false;
        for (uint32_t v = lo; v <= hi; v++)
            bit_set(m.bits, v);
        return true;
    });
}

int32_t sys_util_vlanmask2Str(const sys_vlanmask_t *mask, char *buf)
{
    if (int32_t rc = sim_check(__func__, mask, buf))
        return rc;
    buf[0] = '\0';
    TextOut out{buf, SYS_VLANLIST_STR_LEN, 0, false};
    uint32_t v = SYS_VLAN_MIN;
    while (v <= SYS_VLAN_MAX) {
        if (!bit_test(mask->bits, v)) {
            // A word without VLANs is passed over at once.
            v += v % 32 == 0 && mask->bits[v / 32] == 0 ? 32 : 1;
            continue;
        }
        uint32_t end = v;
        while (end + 1 <= SYS_VLAN_MAX && bit_test(mask->bits, end + 1))
            end++;
        if (out.len)
            out.add(",");
        out.add_uint(v);
        if (end > v) {
            out.add("-");
            out.add_uint(end);
        }
        v = end + 1;
    }
    return out.overflow ? SYS_ERR_STRING : SYS_ERR_OK;
}

uint32_t sys_util_vlanmask2Cnt(const sys_vlanmask_t *mask)
{
    if (!mask)
        return 0;
    uint32_t n = 0;
    for (uint32_t v = SYS_VLAN_MIN; v <= SYS_VLAN_MAX; v++)
        n += bit_test(mask->bits, v);
    return n;
}

int32_t sys_util_str2Ip(const char *str, uint32_t *ip)
{
    if (int32_t rc = sim_check(__func__, str, ip))
        return rc;
    std::string_view s = str;
    uint32_t value = 0;
    for (int i = 0; i < 4; i++) {
        uint32_t part;
        if (i > 0) {
            if (s.empty() || s[0] != '.')
                return SYS_ERR_IPV4_ADDR;
            s.remove_prefix(1);
        }
        if (!take_number(s, 3, part) || part > 255)
            return SYS_ERR_IPV4_ADDR;
        value = value << 8 | part;
    }
    if (!s.empty())
        return SYS_ERR_IPV4_ADDR;
    *ip = value;
    return SYS_ERR_OK;
}

int32_t sys_util_ip2Str(uint32_t ip, char *buf)
{
    if (int32_t rc = sim_check(__func__, buf))
        return rc;
    // Written digit by digit: lists print thousands of addresses.
    char *out = buf;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint32_t part = (ip >> shift) & 0xff;
        if (part >= 100)
            *out++ = char('0' + part / 100);
        if (part >= 10)
            *out++ = char('0' + part / 10 % 10);
        *out++ = char('0' + part % 10);
        *out++ = shift ? '.' : '\0';
    }
    return SYS_ERR_OK;
}

uint32_t ipv4_mask_to_int(uint32_t mask)
{
    uint32_t n = 0;
    while (n < 32 && (mask & (0x80000000u >> n)))
        n++;
    return n;
}

uint32_t ipv4_prefix_to_mask(uint32_t prefix)
{
    if (prefix == 0)
        return 0;
    if (prefix >= 32)
        return 0xffffffffu;
    return ~(0xffffffffu >> prefix);
}

int32_t sys_util_str2Mac(const char *str, uint8_t *mac)
{
    if (int32_t rc = sim_check(__func__, str, mac))
        return rc;
    if (strlen(str) != 17)
        return SYS_ERR_MAC_ADDR;
    char sep = str[2];
    if (sep != ':' && sep != '-')
        return SYS_ERR_MAC_ADDR;
    uint8_t out[6];
    for (int i = 0; i < 6; i++) {
        const char *g = str + i * 3;
        uint64_t byte;
        if (!sim::parse_hex(std::string_view(g, 2), 0xff, byte) || (i < 5 && g[2] != sep))
            return SYS_ERR_MAC_ADDR;
        out[i] = uint8_t(byte);
    }
    memcpy(mac, out, sizeof out);
    return SYS_ERR_OK;
}

int32_t sys_util_mac2Str(const uint8_t *mac, char *buf)
{
    if (int32_t rc = sim_check(__func__, mac, buf))
        return rc;
    snprintf(buf, SYS_MAC_STR_LEN, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
             mac[5]);
    return SYS_ERR_OK;
}

uint32_t sys_util_str2ul_ret(const char *str)
{
    if (!str)
        return 0;
    return uint32_t(strtoul(str, nullptr, 10));
}

// Non-zero when no bit of [start, bits) is set; a missing mask has none.
int32_t sys_util_bitmaskIsClear_ret(const uint32_t *mask, uint32_t start, uint32_t bits)
{
    if (!mask)
        return SYS_ERR_NULL_POINTER;
    for (uint32_t i = start; i < bits; i++)
        if (bit_test(mask, i))
            return 0;
    return 1;
}
