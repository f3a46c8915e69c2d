// Fuzz target of the platform's conversions of user texts (platform/sal.h,
// sim/convert.cpp): ports, port lists, VLAN lists, MAC and IPv4 addresses,
// numbers.
//
//   byte 0  (mod 8) what to read: 0 a port, 1 a port list, 2 a VLAN list,
//           3 a MAC address, 4 an IPv4 address, 5 a number, 6 the rest as the
//           bits of a port mask, 7 the rest as the bits of a VLAN mask
//   rest    the text (a C string: it ends at a zero byte)
//
// A text that reads prints back to the same text (ports, MAC and IPv4
// addresses, letters' case aside) or to a text that reads back to the same
// value (lists); a refused list leaves the mask empty; a mask holds only
// what exists; every mask prints and reads back.
#include "platform/sal.h"

#include <strings.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "convert_fuzz: %s\n", what);
        std::abort();
    }
}

bool all_zero(const uint32_t *bits, size_t words)
{
    for (size_t i = 0; i < words; ++i)
        if (bits[i])
            return false;
    return true;
}

void port_mask_round_trip(const sys_logic_portmask_t &mask)
{
    std::vector<char> buf(SYS_PORTLIST_STR_LEN);
    check(sys_port_lPortmask2uStr(&mask, 0, 0, buf.data()) == SYS_ERR_OK, "a port mask does not print");
    check(std::memchr(buf.data(), '\0', buf.size()) != nullptr, "a port list without its end");
    sys_logic_portmask_t back;
    std::memset(&back, 0xff, sizeof back);
    int32_t rc = sys_port_uStr2lPortmask(buf.data(), &back);
    if (buf[0] == '\0') {
        check(rc != SYS_ERR_OK && all_zero(back.bits, SYS_PORTMASK_WORDS), "the empty port list");
        return;
    }
    check(rc == SYS_ERR_OK, "a printed port list does not read");
    check(std::memcmp(&back, &mask, sizeof mask) == 0, "a port list reads back to another mask");
}

void vlan_mask_round_trip(const sys_vlanmask_t &mask)
{
    std::vector<char> buf(SYS_VLANLIST_STR_LEN);
    check(sys_util_vlanmask2Str(&mask, buf.data()) == SYS_ERR_OK, "a VLAN mask does not print");
    check(std::memchr(buf.data(), '\0', buf.size()) != nullptr, "a VLAN list without its end");
    sys_vlanmask_t back;
    std::memset(&back, 0xff, sizeof back);
    int32_t rc = sys_util_str2Vlanmask(buf.data(), &back);
    if (buf[0] == '\0') {
        check(rc != SYS_ERR_OK && all_zero(back.bits, SYS_VLAN_NUM / 32), "the empty VLAN list");
        return;
    }
    check(rc == SYS_ERR_OK, "a printed VLAN list does not read");
    check(std::memcmp(&back, &mask, sizeof mask) == 0, "a VLAN list reads back to another mask");
    check(sys_util_vlanmask2Cnt(&back) == sys_util_vlanmask2Cnt(&mask), "another VLAN count");
}

std::string upper(std::string s)
{
    for (char &c : s)
        c = char(std::toupper((unsigned char)c));
    return s;
}

void fuzz_text(int what, const char *text)
{
    const uint32_t ports = sys_logic_port_num_ret();
    switch (what) {
    case 0: {
        sys_logic_port_t port = 0xdeadbeef;
        if (sys_port_uStr2lPort(text, &port) != SYS_ERR_OK) {
            check(port == 0xdeadbeef, "a refused port was set");
            return;
        }
        check(port < ports, "a port that does not exist");
        char buf[SYS_PORT_STR_LEN];
        check(sys_port_lPort2uStr(port, 0, buf) == SYS_ERR_OK, "a port does not print");
        check(strcasecmp(buf, text) == 0, "a port prints as another text");
        return;
    }
    case 1: {
        sys_logic_portmask_t mask;
        std::memset(&mask, 0xff, sizeof mask);
        if (sys_port_uStr2lPortmask(text, &mask) != SYS_ERR_OK) {
            check(all_zero(mask.bits, SYS_PORTMASK_WORDS), "a refused port list left ports");
            return;
        }
        check(!all_zero(mask.bits, SYS_PORTMASK_WORDS), "a port list of no port");
        check(sys_util_bitmaskIsClear_ret(mask.bits, ports, SYS_PORTMASK_WORDS * 32) == 1,
              "a port list with ports that do not exist");
        port_mask_round_trip(mask);
        return;
    }
    case 2: {
        sys_vlanmask_t mask;
        std::memset(&mask, 0xff, sizeof mask);
        if (sys_util_str2Vlanmask(text, &mask) != SYS_ERR_OK) {
            check(all_zero(mask.bits, SYS_VLAN_NUM / 32), "a refused VLAN list left VLANs");
            return;
        }
        check(sys_util_vlanmask2Cnt(&mask) > 0, "a VLAN list of no VLAN");
        check(!(mask.bits[0] & 1) && !(mask.bits[SYS_VLAN_NUM / 32 - 1] >> 31),
              "a VLAN list with VLAN 0 or 4095");
        vlan_mask_round_trip(mask);
        return;
    }
    case 3: {
        uint8_t mac[6] = {1, 2, 3, 4, 5, 6}, before[6] = {1, 2, 3, 4, 5, 6};
        if (sys_util_str2Mac(text, mac) != SYS_ERR_OK) {
            check(std::memcmp(mac, before, 6) == 0, "a refused MAC address was set");
            return;
        }
        char buf[SYS_MAC_STR_LEN];
        check(sys_util_mac2Str(mac, buf) == SYS_ERR_OK, "a MAC address does not print");
        std::string expected = upper(text);
        for (char &c : expected)
            c = c == '-' ? ':' : c;
        check(buf == expected, "a MAC address prints as another text");
        return;
    }
    case 4: {
        uint32_t ip = 0x01020304;
        if (sys_util_str2Ip(text, &ip) != SYS_ERR_OK) {
            check(ip == 0x01020304, "a refused address was set");
            return;
        }
        char buf[SYS_IP_STR_LEN];
        check(sys_util_ip2Str(ip, buf) == SYS_ERR_OK, "an address does not print");
        check(std::strcmp(buf, text) == 0, "an address prints as another text");
        return;
    }
    default: {
        uint32_t n = sys_util_str2ul_ret(text);
        check(n == uint32_t(std::strtoul(text, nullptr, 10)), "a number read otherwise than strtoul");
        return;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int what = data[0] % 8;
    ++data, --size;
    if (what == 6 || what == 7) {
        // The bytes as a mask, cut to what exists.
        if (what == 6) {
            sys_logic_portmask_t mask{};
            std::memcpy(mask.bits, data, std::min(size, sizeof mask.bits));
            for (uint32_t p = sys_logic_port_num_ret(); p < SYS_PORTMASK_WORDS * 32; ++p)
                mask.bits[p / 32] &= ~(1u << (p % 32));
            port_mask_round_trip(mask);
        } else {
            sys_vlanmask_t mask{};
            std::memcpy(mask.bits, data, std::min(size, sizeof mask.bits));
            mask.bits[0] &= ~1u;
            mask.bits[SYS_VLAN_NUM / 32 - 1] &= ~(1u << 31);
            vlan_mask_round_trip(mask);
        }
        return 0;
    }
    std::string text(reinterpret_cast<const char *>(data), size);
    fuzz_text(what, text.c_str());
    return 0;
}
