// Numbers and lists of numbers of the store: see sim/codec.h.
#include "sim/codec.h"

#include <arpa/inet.h>
#include <string.h>

#include "platform/masks.h"
#include "sim/profile.h"
#include "sim/sim.h"

namespace sim {

// Parses a decimal within lo to hi. A leading '-' is stripped only when lo is negative, so "-5"
// with lo 0 fails on the '-' character.
bool parse_decimal(std::string_view text, int64_t lo, int64_t hi, int64_t &out)
{
    const bool negative = lo < 0 && !text.empty() && text[0] == '-';
    if (negative)
        text.remove_prefix(1);
    if (text.empty())
        return false;
    uint64_t v = 0;
    for (char c : text) {
        // Rejecting v above (UINT64_MAX - 9) / 10 before multiplying keeps v * 10 + digit from
        // wrapping.
        if (c < '0' || c > '9' || v > (UINT64_MAX - 9) / 10)
            return false;
        v = v * 10 + uint64_t(c - '0');
    }
    // A negative value may reach a magnitude of 2^63, so INT64_MIN parses; 0 - v is computed
    // unsigned before the cast.
    if (v > (negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX)))
        return false;
    const int64_t value = negative ? int64_t(0 - v) : int64_t(v);
    if (value < lo || value > hi)
        return false;
    out = value;
    return true;
}

bool parse_hex(std::string_view text, uint64_t max, uint64_t &out)
{
    if (text.empty())
        return false;
    uint64_t v = 0;
    for (char c : text) {
        uint64_t d;
        if (c >= '0' && c <= '9')
            d = uint64_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = uint64_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = uint64_t(c - 'A' + 10);
        else
            return false;
        // The check keeps v * 16 + d at or below max. With max 0xff, "100" fails on its third
        // digit, because v is 0x10 and (0xff - 0) / 16 is 15.
        if (d > max || v > (max - d) / 16)
            return false;
        v = v * 16 + d;
    }
    out = v;
    return true;
}

// Splits into exactly n fields, and n must be at least 1. The last field takes the rest of the
// text, separators included. Fewer than n - 1 separators returns false, possibly after some fields
// were written.
bool split_fields(std::string_view text, char sep, std::string_view *fields, size_t n)
{
    for (size_t i = 0; i + 1 < n; i++) {
        size_t at = text.find(sep);
        if (at == std::string_view::npos)
            return false;
        fields[i] = text.substr(0, at);
        text.remove_prefix(at + 1);
    }
    fields[n - 1] = text;
    return true;
}

bool parse_ipv4(std::string_view text, uint32_t &ip)
{
    char buf[INET_ADDRSTRLEN] = {};
    in_addr addr{};
    // A string_view has no terminator, so the text is copied into a zero-filled buffer; text that
    // would fill the buffer is rejected. The result is in host byte order.
    if (text.size() >= sizeof buf)
        return false;
    memcpy(buf, text.data(), text.size());
    if (inet_pton(AF_INET, buf, &addr) != 1)
        return false;
    ip = ntohl(addr.s_addr);
    return true;
}

std::string ipv4_text(uint32_t ip)
{
    char buf[INET_ADDRSTRLEN] = {};
    in_addr addr{htonl(ip)};
    return inet_ntop(AF_INET, &addr, buf, sizeof buf) ? buf : "0.0.0.0";
}

// An absent or unreadable counter restarts at 0, so it is written as 1.
int32_t count_up(StoreDb db, std::string_view key)
{
    StoreWrite w;
    std::string text;
    uint64_t count = 0;
    if (w.get(db, key, text) != SYS_ERR_OK || !parse_number(text, count))
        count = 0;
    w.put(db, key, std::to_string(count + 1));
    return w.commit();
}

void stored_ports(StoreDb db, std::string_view key, uint32_t limit, sys_logic_portmask_t &mask)
{
    std::string text;
    // An absent or invalid list reads as an empty mask.
    if (!store_get(db, key, text) || !sim_ports_parse(text, mask, limit))
        portmask_clear(mask);
}

void stored_ports(StoreWrite &w, StoreDb db, std::string_view key, uint32_t limit, sys_logic_portmask_t &mask)
{
    std::string text;
    if (w.get(db, key, text) != SYS_ERR_OK || !sim_ports_parse(text, mask, limit))
        portmask_clear(mask);
}

} // namespace sim

bool sim_ports_parse(std::string_view text, sys_logic_portmask_t &mask, uint32_t limit)
{
    portmask_clear(mask);
    sys_logic_portmask_t parsed{};
    // Each item must be a port from 0 to limit - 1. Items collect in parsed, and mask is assigned
    // only when every item is valid, so a failure leaves mask empty, never partly filled.
    if (!sim::for_each_item(text, ',', [&](std::string_view item) {
            uint32_t port;
            if (!sim::parse_number(item, port, 0, int64_t(limit) - 1))
                return false;
            portmask_set(parsed, port);
            return true;
        }))
        return false;
    mask = parsed;
    return true;
}

// Writes ascending, comma-separated port numbers below kLogicalPorts (ports 1 and 4 give "1,4"),
// the layout sim_ports_parse reads.
std::string sim_ports_text(const sys_logic_portmask_t &mask)
{
    std::string text;
    for (uint32_t p = 0; p < sim::kLogicalPorts; ++p)
        if (portmask_test(mask, p)) {
            if (!text.empty())
                text += ',';
            text += std::to_string(p);
        }
    return text;
}
