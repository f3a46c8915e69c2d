/*
 * Serves the service query by splitting QUERY_STRING into mac, cmd and pass, and admits the caller
 * only when mac or cmd is present and the password matches the unit's stored service password. An
 * admitted mac is written to the boot loader's ethaddr variable as the formatted address, a "|"
 * and the first eight password characters. An admitted cmd of "info" prints a plain-text report:
 * model, firmware version, boot-loader MAC, IPv4 address and mask. Output is flushed at the end,
 * and the result is 0 whatever happened.
 */
#include "service/service.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/process.h"
#include "platform/sal.h"
#include "platform/service.h"
#include "service/service_internal.h"

namespace {

// Two hexadecimal digits for each of the address's six bytes.
constexpr size_t MAC_DIGITS = 12;
constexpr size_t PASS_IN_MAC = 8; // the password field of the MAC value
constexpr size_t PASS_COMPARED = 12;

using service_internal::parse_query;
using service_internal::service_request;

// The first 12 characters of both must be equal; compared in constant time.
// A unit without a service password admits nobody.
bool password_matches(const std::string &given)
{
    char stored[SERVICE_PASSWORD_SIZE] = {};
    // A failed read or an empty stored password refuses every caller.
    if (quelmar_pwd_get(stored) != 0 || stored[0] == '\0')
        return false;
    // Both cut to twelve characters, the rest of the field zero.
    char a[PASS_COMPARED] = {}, b[PASS_COMPARED] = {};
    // Given "abc", three bytes are copied and the other nine stay zero; of a 20-character password
    // only the first 12 count.
    std::memcpy(a, given.data(), std::min(given.size(), PASS_COMPARED));
    std::memcpy(b, stored, std::min(std::strlen(stored), PASS_COMPARED));
    // The differences of all 12 bytes are ORed with no early exit, so the time taken does not
    // depend on where the first mismatch is.
    unsigned char diff = 0;
    for (size_t i = 0; i < PASS_COMPARED; ++i)
        diff |= (unsigned char)(a[i] ^ b[i]);
    return diff == 0;
}

void set_base_mac(const service_request &r)
{
    // Characters past the twelfth are ignored; a value with separators such as "00:11:..." fails
    // the hex check at its third character.
    if (r.mac.size() < MAC_DIGITS)
        return;
    uint8_t bytes[6];
    for (size_t i = 0; i < MAC_DIGITS; ++i)
        if (!std::isxdigit((unsigned char)r.mac[i]))
            return;
    // "001122AABBCC" gives the bytes 0x00, 0x11, 0x22, 0xAA, 0xBB and 0xCC, one two-character pair
    // each.
    for (size_t i = 0; i < 6; ++i)
        bytes[i] = (uint8_t)std::strtoul(r.mac.substr(2 * i, 2).c_str(), nullptr, 16);
    char mac[SYS_MAC_STR_LEN] = {};
    if (sys_util_mac2Str(bytes, mac) != 0)
        return;
    // The boot loader keeps the password beside the address.
    const std::string value = std::string(mac) + "|" + r.pass.substr(0, PASS_IN_MAC);
    std::string ignored;
    run_options opts;
    opts.output = &ignored;
    run_program({"fw_setenv", "ethaddr", value.c_str()}, opts);
}

void print_report()
{
    char *model = fds_sys_get_model();
    std::printf("Model Name %s\n", model ? model : "");
    std::free(model);
    const char *version = fds_sys_version_ret();
    std::printf("Firmware Version %s\n", version ? version : "");
    std::string mac;
    run_options opts;
    opts.output = &mac;
    run_program({"fw_printenv", "-n", "ethaddr"}, opts);
    std::printf("MAC Address %s\n", mac.c_str());
    uint32_t address = 0, mask = 0;
    sal_sys_ip_get(&address, &mask);
    char text[SYS_IP_STR_LEN] = {};
    sys_util_ip2Str(address, text);
    std::printf("IPv4 Address %s\n", text);
    sys_util_ip2Str(mask, text);
    std::printf("Subnet Mask %s\n", text);
}

} // namespace

// "a=1&b=2": the values are taken as they stand; empty ones are ignored.
service_internal::service_request service_internal::parse_query(const char *query)
{
    service_request r;
    std::string q = query ? query : "";
    size_t pos = 0;
    // The bound uses <= so the piece after the last '&' is read too; a later duplicate key
    // overwrites an earlier one.
    while (pos <= q.size()) {
        size_t end = q.find('&', pos);
        if (end == std::string::npos)
            end = q.size();
        std::string piece = q.substr(pos, end - pos);
        size_t eq = piece.find('=');
        // "mac=" or a piece with no '=' sets nothing.
        if (eq != std::string::npos && eq + 1 < piece.size()) {
            std::string key = piece.substr(0, eq), value = piece.substr(eq + 1);
            if (key == "mac")
                r.mac = value;
            else if (key == "cmd")
                r.cmd = value;
            else if (key == "pass")
                r.pass = value;
        }
        pos = end + 1;
    }
    return r;
}

int service_query()
{
    const service_request r = parse_query(std::getenv("QUERY_STRING"));
    // Without mac or cmd the password is not checked at all.
    const bool admitted = (!r.mac.empty() || !r.cmd.empty()) && password_matches(r.pass);
    if (!r.mac.empty() && admitted)
        set_base_mac(r);
    // Any command other than "info" prints nothing.
    if (!r.cmd.empty() && admitted && r.cmd == "info")
        print_report();
    std::fflush(stdout);
    return 0;
}
