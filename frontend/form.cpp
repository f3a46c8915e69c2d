/*
 * Turns form values from the request (form_value) into numbers, flags, port and VLAN masks and
 * addresses, each following one fixed parsing rule. Port and VLAN helpers go through the platform
 * conversions and report a failed conversion as a warning in the messages array. The reverse
 * helpers turn masks and ports back into text through fixed library buffers cut by bounded_text. A
 * missing value is handled separately by each reader, usually through a `missing` default or a
 * false result.
 */
#include "frontend/form.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "frontend/json.h"
#include "frontend/messages.h"
#include "frontend/request.h"
#include "platform/masks.h"
#include "platform/sal.h"

uint32_t form_ul(const char *name, uint32_t missing)
{
    const char *v = form_value(name);
    return v ? sys_util_str2ul_ret(v) : missing;
}

int32_t atoi_of(const char *text)
{
    const long long n = std::strtoll(text, nullptr, 10);
    // Clamping replaces wrapping: "99999999999" gives INT32_MAX and "-99999999999" gives
    // INT32_MIN.
    return n < INT32_MIN ? INT32_MIN : n > INT32_MAX ? INT32_MAX : int32_t(n);
}

int32_t form_atoi(const char *name, int32_t missing)
{
    const char *v = form_value(name);
    return v ? atoi_of(v) : missing;
}

uint32_t form_strtoul(const char *name, uint32_t missing, bool *whole)
{
    const char *v = form_value(name);
    if (whole)
        *whole = false;
    if (!v)
        return missing;
    // The sign is taken here so that a negative number wraps in 32 bits, as
    // strtoul does on the unit.
    const char *p = v;
    while (std::isspace((unsigned char)*p))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // With no digit after the optional sign, the result is 0 and whole stays false. For example, "
    // -x" gives 0.
    if (!std::isdigit((unsigned char)*p))
        return 0;
    char *end = nullptr;
    errno = 0;
    // Base 0 takes "0x1F" as 31 and "017" as 15. For "-1", n is 1 and the wrap gives 0u - 1 =
    // 4294967295.
    const unsigned long long n = std::strtoull(p, &end, 0);
    if (whole)
        *whole = *end == '\0';
    // Any overflow, negative or not, gives UINT32_MAX.
    if (errno == ERANGE || n > UINT32_MAX)
        return UINT32_MAX;
    return negative ? 0u - uint32_t(n) : uint32_t(n);
}

bool form_on(const char *name)
{
    const char *v = form_value(name);
    return v && sys_util_str2ul_ret(v) == 1;
}

bool form_true(const char *name)
{
    const char *v = form_value(name);
    return v && std::strncmp(v, "true", 4) == 0;
}

bool form_enable(const char *name)
{
    const char *v = form_value(name);
    return v && std::strcmp(v, "enable") == 0;
}

bool form_text(const char *name, char *buf, size_t max)
{
    // The buffer must hold max + 1 bytes: the whole buffer is zeroed, and strncpy writes at most
    // max, so the last byte always stays a terminator.
    std::memset(buf, 0, max + 1);
    const char *v = form_value(name);
    if (!v)
        return false;
    std::strncpy(buf, v, max);
    return true;
}

int form_port_list(json_t *msgs, const char *name, sys_logic_portmask_t &mask, const char *title)
{
    portmask_clear(mask);
    const char *v = form_value(name);
    if (!v || !*v)
        return 0;
    std::string all = v;
    size_t pos = 0;
    // Each comma-separated piece, including an empty one such as the gap in "1,,3", goes through
    // the converter alone. The first failing piece stops the loop and leaves only the earlier
    // ports in mask.
    for (;;) {
        size_t end = all.find(',', pos);
        std::string piece = all.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        sys_logic_portmask_t one;
        portmask_clear(one);
        if (int32_t rc = sys_port_uStr2lPortmask(piece.c_str(), &one)) {
            fail_warning(msgs, title, rc);
            return -1;
        }
        portmask_or(mask, one);
        if (end == std::string::npos)
            return 0;
        pos = end + 1;
    }
}

int form_port(json_t *msgs, const char *name, uint32_t &port)
{
    const char *v = form_value(name);
    if (!v)
        return 0;
    sys_logic_port_t p = 0;
    if (int32_t rc = sys_port_uStr2lPort(v, &p)) {
        fail_warning(msgs, "STR2LPM_rx", rc);
        return -1;
    }
    port = p;
    return 0;
}

bool whole_number(const char *text, uint32_t lo, uint32_t hi, uint32_t &out)
{
    const size_t len = text ? std::strlen(text) : 0;
    // Ten digits at most keeps strtoull far from overflow (9999999999 fits), so the range test
    // sees the true value.
    if (len == 0 || len > 10 || std::strspn(text, "0123456789") != len)
        return false;
    const unsigned long long n = std::strtoull(text, nullptr, 10);
    if (n < lo || n > hi)
        return false;
    out = uint32_t(n);
    return true;
}

bool form_number(const char *name, uint32_t lo, uint32_t hi, uint32_t &out)
{
    return whole_number(form_value(name), lo, hi, out);
}

form_number_kind form_whole(const char *name, uint32_t lo, uint32_t hi, uint32_t &out)
{
    const char *v = form_value(name);
    if (!v)
        return FORM_NUMBER_MISSING;
    return whole_number(v, lo, hi, out) ? FORM_NUMBER_OK : FORM_NUMBER_BAD;
}

bool form_port_number(const char *name, uint32_t &port)
{
    const uint32_t count = sys_logic_port_num_ret();
    // With no ports, count - 1 would wrap to UINT32_MAX, so a zero count is refused first.
    return count > 0 && form_number(name, 0, count - 1, port);
}

std::vector<uint32_t> form_port_numbers(const char *name, uint32_t below)
{
    std::vector<uint32_t> ports;
    // seen drops duplicates: "3,1,3,30" with below 24 gives 1 and 3, the 3 once and 30 skipped.
    std::vector<bool> seen(below);
    for (uint32_t port : form_port_numbers(name))
        if (port < below && !seen[port]) {
            seen[port] = true;
            ports.push_back(port);
        }
    std::sort(ports.begin(), ports.end());
    return ports;
}

std::vector<uint32_t> form_port_numbers(const char *name)
{
    std::vector<uint32_t> ports;
    const char *v = form_value(name);
    if (!v)
        return ports;
    const uint32_t count = sys_logic_port_num_ret();
    std::string all = v;
    size_t pos = 0;
    for (;;) {
        size_t end = all.find(',', pos);
        std::string piece = all.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // Only digit pieces of at most ten characters reach stoul, so it cannot throw or overflow.
        // Other pieces are skipped silently.
        if (!piece.empty() && piece.size() <= 10 && piece.find_first_not_of("0123456789") == std::string::npos) {
            unsigned long n = std::stoul(piece);
            if (n < count)
                ports.push_back((uint32_t)n);
        }
        if (end == std::string::npos)
            return ports;
        pos = end + 1;
    }
}

bool vlan_id_of(std::string_view text, uint32_t &vid)
{
    uint32_t n = 0;
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + uint32_t(c - '0');
        // Checking after each digit keeps n small: "40950" stops at 4095 before it could overflow.
        if (n > SYS_VLAN_MAX)
            return false;
    }
    if (n < SYS_VLAN_MIN)
        return false;
    vid = n;
    return true;
}

bool form_vlan_id(const char *name, uint32_t &vid)
{
    const char *v = form_value(name);
    return v && vlan_id_of(v, vid);
}

bool form_vlan_ids(const char *name, bool skip_zero, std::vector<uint32_t> &vids)
{
    vids.clear();
    const char *v = form_value(name);
    std::string_view rest = v ? v : "";
    for (bool more = !rest.empty(); more;) {
        const size_t comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        more = comma != std::string_view::npos;
        if (more)
            rest.remove_prefix(comma + 1);
        // A piece of only zeros ("0", "000") counts as the number 0; it is skipped with skip_zero
        // and otherwise fails the VLAN range check.
        const bool zero = !piece.empty() && piece.find_first_not_of('0') == std::string_view::npos;
        if (piece.empty() || (skip_zero && zero))
            continue;
        uint32_t vid;
        if (!vlan_id_of(piece, vid))
            return false;
        vids.push_back(vid);
    }
    return true;
}

int32_t form_vlan_list(const char *name, sys_vlanmask_t &mask)
{
    vlanmask_clear(mask);
    const char *v = form_value(name);
    return v ? sys_util_str2Vlanmask(v, &mask) : 0;
}

std::vector<uint32_t> mask_ports(const sys_logic_portmask_t &mask)
{
    std::vector<uint32_t> ports;
    const uint32_t count = sys_logic_port_num_ret();
    for (uint32_t p = 0; p < count; ++p)
        if (portmask_test(mask, p))
            ports.push_back(p);
    return ports;
}

std::string port_name(uint32_t port)
{
    char buf[SYS_PORT_STR_LEN] = {};
    // Form 2 of the library is used; a failed conversion gives an empty string rather than the
    // buffer contents.
    return sys_port_lPort2uStr(port, 2, buf) == 0 ? bounded_text(buf, sizeof buf) : std::string();
}

std::string port_list_text(const sys_logic_portmask_t &mask, int32_t form)
{
    char buf[SYS_PORTLIST_STR_LEN] = {};
    if (sys_port_lPortmask2uStr(&mask, form, 0, buf) != 0)
        return {};
    return bounded_text(buf, sizeof buf);
}

json_t *port_name_array(uint32_t first, uint32_t last)
{
    json_t *names = json_array();
    for (uint32_t port = first; port < last; ++port)
        json_array_append_new(names, json_string_lossy(port_name(port)));
    return names;
}

std::string vlan_list_text(const sys_vlanmask_t &mask)
{
    // Not zero-filled: pages print one list per port, and the text is read
    // only up to its end within the buffer.
    char buf[SYS_VLANLIST_STR_LEN];
    buf[0] = '\0';
    if (sys_util_vlanmask2Str(&mask, buf) != 0)
        return {};
    return bounded_text(buf, sizeof buf);
}

std::string bounded_text(const char *buf, size_t size)
{
    // strnlen stops at size, so a buffer without its terminating zero still gives at most size
    // characters.
    return std::string(buf, strnlen(buf, size));
}

bool ipv4_parse(const char *text, uint32_t &out)
{
    if (!text)
        return false;
    uint32_t value = 0;
    const char *p = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && *p++ != '.')
            return false;
        // A part must start with a digit, and a leading zero is allowed only when the zero is the
        // whole part, so "0" is accepted and "01" is not.
        if (*p < '0' || *p > '9' || (p[0] == '0' && p[1] >= '0' && p[1] <= '9'))
            return false;
        uint32_t part = 0;
        for (int digits = 0; *p >= '0' && *p <= '9'; ++p)
            if (++digits > 3 || (part = part * 10 + uint32_t(*p - '0')) > 255)
                return false;
        value = value << 8 | part;
    }
    if (*p)
        return false;
    out = value;
    return true;
}

bool netmask_parse(const char *text, uint32_t &out)
{
    uint32_t mask;
    // Contiguous: the zero bits are one run at the bottom.
    if (!ipv4_parse(text, mask) || (~mask & (~mask + 1)) != 0)
        return false;
    out = mask;
    return true;
}

bool ipv6_parse(const char *text, uint8_t *out)
{
    return text && inet_pton(AF_INET6, text, out) == 1;
}

bool host_name_ok(const char *host)
{
    const size_t n = host ? std::strlen(host) : 0;
    if (n == 0 || n > kHostNameMax || host[0] == '-')
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!std::isalnum((unsigned char)host[i]) && host[i] != '-' && host[i] != '.')
            return false;
    return true;
}

bool host_or_address_ok(const char *host)
{
    uint32_t v4;
    uint8_t v6[16];
    return ipv4_parse(host, v4) || ipv6_parse(host, v6) || host_name_ok(host);
}

bool server_name_ok(const char *text, size_t max)
{
    // strnlen with max + 1 detects an overlong text without scanning past max + 1 bytes.
    return text && strnlen(text, max + 1) <= max && host_or_address_ok(text);
}

bool form_prefix(const char *name, uint32_t &out)
{
    const char *v = form_value(name);
    if (!v) {
        out = 0;
        return true;
    }
    errno = 0;
    const unsigned long n = std::strtoul(v, nullptr, 0);
    // strtoul reads with base 0 and stops at the first non-digit, so "64abc" is 64, and an empty
    // value is 0.
    if (errno == ERANGE || n > 128)
        return false;
    out = uint32_t(n);
    return true;
}
