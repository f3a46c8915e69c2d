// Numbers and lists of numbers as the simulated unit keeps them in its store
// and in its tools' arguments: decimal text, "-" before the digits only for a
// range that has negative numbers, leading zeros read as they stand; lists
// joined by one separator character. Every parser takes the whole text and
// leaves its output unchanged when it refuses the text.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/types.h"
#include "sim/store.h"

namespace sim {

// A decimal number within [lo, hi].
bool parse_decimal(std::string_view text, int64_t lo, int64_t hi, int64_t &out);

// Hexadecimal digits (either case) of a number up to `max`.
bool parse_hex(std::string_view text, uint64_t max, uint64_t &out);

// The same into any integer or enumeration type, within [lo, hi] (by default
// every value of the type that fits 64 signed bits).
template <typename T>
using NumberRepr =
    typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;

template <typename T>
constexpr int64_t number_min()
{
    return int64_t(std::numeric_limits<NumberRepr<T>>::min());
}
template <typename T>
constexpr int64_t number_max()
{
    using R = NumberRepr<T>;
    return uint64_t(std::numeric_limits<R>::max()) > uint64_t(INT64_MAX) ? INT64_MAX
                                                                          : int64_t(std::numeric_limits<R>::max());
}

template <typename T>
bool parse_number(std::string_view text, T &out, int64_t lo = number_min<T>(), int64_t hi = number_max<T>())
{
    int64_t v;
    if (!parse_decimal(text, lo, hi, v))
        return false;
    out = T(NumberRepr<T>(v));
    return true;
}

// The text of a number as the parsers read it back.
template <typename T>
std::string number_text(T value)
{
    using R = NumberRepr<T>;
    if constexpr (std::is_same_v<R, bool>)
        return value ? "1" : "0";
    else if constexpr (std::is_signed_v<R>)
        return std::to_string((long long)R(value));
    else
        return std::to_string((unsigned long long)R(value));
}

// Calls item(piece) for each piece of `text` between the separators, empty
// pieces included; an empty text has none. False as soon as item() refuses
// a piece.
template <typename F>
bool for_each_item(std::string_view text, char sep, F item)
{
    while (!text.empty()) {
        size_t at = text.find(sep);
        if (!item(text.substr(0, at)))
            return false;
        if (at == std::string_view::npos)
            return true;
        text.remove_prefix(at + 1);
        if (text.empty())
            return item(text);
    }
    return true;
}

// Exactly `n` fields separated by `sep`, the last taking the rest.
bool split_fields(std::string_view text, char sep, std::string_view *fields, size_t n);

// Exactly `count` numbers within [lo, hi] joined by `sep`, and their text.
template <typename T>
bool parse_numbers(std::string_view text, char sep, T *out, size_t count, int64_t lo = number_min<T>(),
                   int64_t hi = number_max<T>())
{
    T parsed[64];
    size_t n = 0;
    if (count > 64 || !for_each_item(text, sep, [&](std::string_view item) {
            return n < count && parse_number(item, parsed[n++], lo, hi);
        }) || n != count)
        return false;
    for (size_t i = 0; i < count; i++)
        out[i] = parsed[i];
    return true;
}
template <typename T>
std::string numbers_text(const T *values, size_t count, char sep)
{
    std::string text;
    for (size_t i = 0; i < count; i++) {
        if (i)
            text += sep;
        text += number_text(values[i]);
    }
    return text;
}

// Lists of numbers and ascending ranges within [lo, hi], "1-5,7": each item
// given to add(first, last) (a number as first == last), so that a long range
// costs one call; an empty text has none. Printed with the runs of two or more
// as ranges, in ascending order, from a test of membership.
template <typename Add>
bool parse_ranges(std::string_view text, uint32_t lo, uint32_t hi, Add add)
{
    return for_each_item(text, ',', [&](std::string_view item) {
        size_t dash = item.find('-');
        uint32_t first, last;
        if (!parse_number(item.substr(0, dash), first, lo, hi))
            return false;
        last = first;
        if (dash != std::string_view::npos && !parse_number(item.substr(dash + 1), last, first, hi))
            return false;
        add(first, last);
        return true;
    });
}
template <typename Test>
std::string ranges_text(uint32_t lo, uint32_t hi, Test test)
{
    std::string out;
    uint32_t n = lo;
    while (n <= hi) {
        if (!test(n)) {
            n++;
            continue;
        }
        uint32_t end = n;
        while (end + 1 <= hi && test(end + 1))
            end++;
        if (!out.empty())
            out += ',';
        out += std::to_string(n);
        if (end > n)
            out += '-' + std::to_string(end);
        n = end + 1;
    }
    return out;
}

// IPv4 addresses in dotted form, "192.168.1.20" (host order).
bool parse_ipv4(std::string_view text, uint32_t &ip);
std::string ipv4_text(uint32_t ip);

// ---- Values of the store ---------------------------------------------------

// The number stored under `key` within [lo, hi], else (absent or unreadable)
// `def`: SYS_ERR_OK, or the store's failure.
template <typename T>
int32_t stored_number(StoreDb db, std::string_view key, T def, T &out, int64_t lo = number_min<T>(),
                      int64_t hi = number_max<T>())
{
    std::string text;
    int32_t rc = store_lookup(db, key, text);
    if (rc == SYS_ERR_OK && parse_number(text, out, lo, hi))
        return SYS_ERR_OK;
    if (rc != SYS_ERR_OK && rc != SYS_ERR_ENTRY_NOT_FOUND)
        return rc;
    out = def;
    return SYS_ERR_OK;
}

// Adds one to the count stored under `key` (absent or unreadable: 0), in
// one write transaction.
int32_t count_up(StoreDb db, std::string_view key);

// The port list stored under `key` (ports below `limit`); absent or
// unreadable: the empty set. The second reads within a transaction.
void stored_ports(StoreDb db, std::string_view key, uint32_t limit, sys_logic_portmask_t &mask);
void stored_ports(StoreWrite &w, StoreDb db, std::string_view key, uint32_t limit, sys_logic_portmask_t &mask);

} // namespace sim
