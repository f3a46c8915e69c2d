/*
 * Reads JSON text in place, returning byte spans (json_span) into it instead of building a tree.
 * The skip_* functions check the JSON grammar and report each top-level member of an object to a
 * callback; the canonical_* functions accept only what the library's printer writes: ", " and ": "
 * separators, integers, strings printed exactly as the library prints them, and no key twice. The
 * public functions look up members by key, read integers, check that a span is in printed form,
 * and split an object into rows with chosen fields of each row. Nesting deeper than 32 containers
 * is refused, which bounds the recursion.
 */
#include "session/json_scan.h"

#include <jansson.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "frontend/json.h"

namespace {

constexpr int MAX_DEPTH = 32;

bool is_ws(char c)
{
    // Only JSON's four whitespace characters; a form feed, for example, ends the scan as an error.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void skip_ws(std::string_view t, size_t &i)
{
    while (i < t.size() && is_ws(t[i]))
        ++i;
}

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// i at the opening quote; afterwards past the closing one. `escaped` tells
// whether the string holds an escape.
bool skip_string(std::string_view t, size_t &i, bool &escaped)
{
    // Reset on entry, so a failed scan never leaves an earlier string's answer behind.
    escaped = false;
    if (i >= t.size() || t[i] != '"')
        return false;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(t.data());
    const size_t n = t.size();
    for (++i; i < n; ++i) {
        // Plain characters are the common case: pass them in a tight loop.
        while (i < n && p[i] >= 0x20 && p[i] != '"' && p[i] != '\\')
            ++i;
        if (i >= n)
            return false;
        unsigned char c = p[i];
        if (c == '"') {
            ++i;
            return true;
        }
        // A raw control character inside a string is refused.
        if (c < 0x20)
            return false;
        if (c == '\\') {
            escaped = true;
            if (++i >= t.size())
                return false;
            char e = t[i];
            if (e == 'u') {
                if (i + 4 >= t.size() || !is_hex(t[i + 1]) || !is_hex(t[i + 2]) || !is_hex(t[i + 3]) ||
                    !is_hex(t[i + 4]))
                    return false;
                i += 4;
            } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                return false;
            }
        }
    }
    return false;
}

bool skip_number(std::string_view t, size_t &i)
{
    size_t start = i;
    // The grammar is an optional minus, then "0" or a digit string without a leading zero, then an
    // optional fraction and an optional exponent, each with at least one digit: "1." and "-" fail,
    // while "01" stops after the "0" and its caller then fails on the "1".
    if (i < t.size() && t[i] == '-')
        ++i;
    if (i >= t.size())
        return false;
    if (t[i] == '0') {
        ++i;
    } else if (t[i] >= '1' && t[i] <= '9') {
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
    } else {
        return false;
    }
    if (i < t.size() && t[i] == '.') {
        size_t d = ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        if (i == d)
            return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        size_t d = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        if (i == d)
            return false;
    }
    return i > start;
}

bool skip_value(std::string_view t, size_t &i, int depth);

// i at '{' or '['; afterwards past the closing bracket. For an object, each
// member's key (raw, without quotes) and value span go to `member`.
template <class F>
bool skip_container(std::string_view t, size_t &i, int depth, F member)
{
    // Checked before anything is consumed, so a too-deep input fails without recursing further.
    if (depth > MAX_DEPTH)
        return false;
    // Requires i at '{' or '['.
    const bool object = t[i] == '{';
    const char close = object ? '}' : ']';
    ++i;
    skip_ws(t, i);
    if (i < t.size() && t[i] == close) {
        ++i;
        return true;
    }
    for (;;) {
        std::string_view key;
        bool escaped = false;
        if (object) {
            size_t k = i;
            if (!skip_string(t, i, escaped))
                return false;
            // The key is taken without its quotes: the span minus its first and last byte.
            key = t.substr(k + 1, i - k - 2);
            skip_ws(t, i);
            if (i >= t.size() || t[i] != ':')
                return false;
            ++i;
            skip_ws(t, i);
        }
        // The value span runs from its first character to just past its end, without the
        // whitespace around it.
        json_span value{i, i};
        if (!skip_value(t, i, depth + 1))
            return false;
        value.end = i;
        // A callback returning false aborts the whole scan.
        if (object && !member(key, escaped, value))
            return false;
        skip_ws(t, i);
        if (i >= t.size())
            return false;
        if (t[i] == close) {
            ++i;
            return true;
        }
        if (t[i] != ',')
            return false;
        ++i;
        skip_ws(t, i);
    }
}

bool skip_value(std::string_view t, size_t &i, int depth)
{
    if (i >= t.size())
        return false;
    switch (t[i]) {
    case '{':
    case '[':
        // Nested containers get a callback that accepts everything, so only members of the
        // outermost object reach the caller.
        return skip_container(t, i, depth, [](std::string_view, bool, json_span) { return true; });
    case '"': {
        bool escaped;
        return skip_string(t, i, escaped);
    }
    case 't':
        // The comma expression moves i only when the word matches.
        return t.substr(i, 4) == "true" && (i += 4, true);
    case 'f':
        return t.substr(i, 5) == "false" && (i += 5, true);
    case 'n':
        return t.substr(i, 4) == "null" && (i += 4, true);
    default:
        // Any other first character goes to the number scan, which refuses what is not a number.
        return skip_number(t, i);
    }
}

// The printed form of a string: plain ASCII needs no second look; a
// string with escapes or other bytes is compared with the library's own
// printing of what it reads.
bool canonical_string(std::string_view t, size_t &i)
{
    const size_t start = i;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(t.data());
    const unsigned char *const end = p + t.size();
    if (i >= t.size() || p[i] != '"')
        return false;
    // Printable ASCII but the quote and the backslash.
    static constexpr auto plain = [] {
        std::array<bool, 256> a{};
        for (int c = 0x20; c < 0x80; ++c)
            a[size_t(c)] = c != '"' && c != '\\';
        return a;
    }();
    // Fast path: a string of printable ASCII without quote or backslash up to its closing quote is
    // already in printed form.
    const unsigned char *q = p + i + 1;
    while (q < end && plain[*q])
        ++q;
    if (q < end && *q == '"') {
        i = size_t(q - p) + 1;
        return true;
    }
    // Otherwise the grammar is checked first, then the token is decoded and printed again and must
    // come out byte for byte the same.
    bool escaped;
    if (!skip_string(t, i, escaped))
        return false;
    const std::string_view token = t.substr(start, i - start);
    json_error_t error;
    // JSON_DECODE_ANY lets a bare string decode; on failure v is NULL, json_is_string is false and
    // json_decref(NULL) does nothing.
    json_t *v = json_loadb(token.data(), token.size(), JSON_DECODE_ANY, &error);
    std::string printed;
    const bool same = json_is_string(v) &&
                      json_append_string_exact(printed, std::string_view(json_string_value(v), json_string_length(v))) &&
                      printed == token;
    json_decref(v);
    return same;
}

bool canonical_value(std::string_view t, size_t &i, int depth);

// An object in printed form; `member` gets each member's key (with its
// quotes) and value. At most 32 members: the check for a key named twice
// compares each with the ones before it.
template <class F>
bool canonical_object(std::string_view t, size_t &i, int depth, F member)
{
    if (depth > MAX_DEPTH)
        return false;
    ++i;
    // No whitespace is allowed: "{" is followed at once by a key or by "}".
    if (i < t.size() && t[i] == '}') {
        ++i;
        return true;
    }
    // The 33rd key fails the object; the duplicate check compares each key, quotes included, with
    // all earlier ones, at most 496 comparisons.
    std::string_view keys[32];
    for (size_t count = 0;; ++count) {
        const size_t k = i;
        if (count == std::size(keys) || !canonical_string(t, i))
            return false;
        keys[count] = t.substr(k, i - k);
        for (size_t n = 0; n < count; ++n)
            if (keys[n] == keys[count])
                return false;
        const json_span key{k, i};
        // The separators must be exactly ": " and ", ".
        if (t.substr(i, 2) != ": ")
            return false;
        i += 2;
        const size_t v = i;
        if (!canonical_value(t, i, depth + 1))
            return false;
        // The key span passed on includes its quotes.
        member(key, json_span{v, i});
        if (i < t.size() && t[i] == '}') {
            ++i;
            return true;
        }
        if (t.substr(i, 2) != ", ")
            return false;
        i += 2;
    }
}

bool canonical_value(std::string_view t, size_t &i, int depth)
{
    if (i >= t.size() || depth > MAX_DEPTH)
        return false;
    switch (t[i]) {
    case '{':
        return canonical_object(t, i, depth, [](json_span, json_span) {});
    case '[':
        // Arrays follow the same rules: no space inside the brackets, ", " between items.
        ++i;
        if (i < t.size() && t[i] == ']') {
            ++i;
            return true;
        }
        for (;;) {
            if (!canonical_value(t, i, depth + 1))
                return false;
            if (i < t.size() && t[i] == ']') {
                ++i;
                return true;
            }
            if (t.substr(i, 2) != ", ")
                return false;
            i += 2;
        }
    case '"':
        return canonical_string(t, i);
    case 't':
    case 'f':
    case 'n':
        // Literals are compared word for word by skip_value.
        return skip_value(t, i, depth);
    default: {
        // Integers only, as the library prints them: no "-0".
        const size_t start = i;
        // json_scan_integer refuses fractions, exponents and values out of range, so "1.5" passes
        // skip_number and then fails; "-0" is refused here because json_scan_integer accepts it.
        long long ignored;
        return skip_number(t, i) && json_scan_integer(t, json_span{start, i}, ignored) &&
               t.substr(start, i - start) != "-0";
    }
    }
}

} // namespace

bool json_scan_members(std::string_view text, json_span object, std::span<const std::string_view> keys,
                       std::span<json_span> values)
{
    // Cleared first, so a key not found, or any failure, leaves an empty span.
    for (json_span &v : values)
        v = {};
    if (object.end > text.size() || object.begin >= object.end || text[object.begin] != '{' ||
        keys.size() != values.size())
        return false;
    // The text is cut at object.end so the scan cannot read past the object, and i == object.end
    // requires the object to end exactly there.
    std::string_view t = text.substr(0, object.end);
    size_t i = object.begin;
    // When a key repeats, the last occurrence wins; a key with escapes fails the call even when it
    // is not one looked for.
    return skip_container(t, i, 0, [&](std::string_view k, bool escaped, json_span v) {
               // A key with escapes might spell one looked for: give up.
               if (escaped)
                   return false;
               for (size_t n = 0; n < keys.size(); ++n)
                   if (k == keys[n])
                       values[n] = v;
               return true;
           }) &&
           i == object.end;
}

bool json_scan_member(std::string_view text, json_span object, std::string_view key, json_span &value)
{
    return json_scan_members(text, object, std::span<const std::string_view>(&key, 1), std::span<json_span>(&value, 1));
}

bool json_scan_integer(std::string_view text, json_span value, long long &out)
{
    if (!value.found() || value.end > text.size())
        return false;
    const std::string_view digits = text.substr(value.begin, value.end - value.begin);
    const bool negative = digits[0] == '-';
    const size_t k = negative ? 1 : 0;
    // Leading zeros are refused: "01" fails, while "0" and "-0" pass.
    if (k >= digits.size() || (digits[k] == '0' && digits.size() > k + 1))
        return false;
    // Gathered as a negative number, whose range holds the lowest value.
    long long v = 0;
    for (size_t i = k; i < digits.size(); ++i) {
        const char c = digits[i];
        // A non-digit, such as '.' or 'e', or any step that overflows fails the read.
        if (c < '0' || c > '9' || __builtin_mul_overflow(v, 10, &v) || __builtin_sub_overflow(v, c - '0', &v))
            return false;
    }
    if (!negative && v == LLONG_MIN)
        return false;
    out = negative ? v : -v;
    return true;
}

bool json_scan_find_member(std::string_view text, json_span object, std::string_view key, json_span &value)
{
    value = {};
    // Keys of letters, digits and colons not starting with ':' may be looked for by text search
    // for the quoted key.
    const bool plain = !key.empty() && key[0] != ':' && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ':';
    });
    if (plain && object.end <= text.size() && object.begin < object.end && text[object.begin] == '{') {
        const std::string needle = '"' + std::string(key) + '"';
        const std::string_view t = text.substr(0, object.end);
        // The first hit followed by ':' is taken, and its value is checked with skip_value.
        for (size_t from = object.begin + 1; from < t.size();) {
            const void *hit = memmem(t.data() + from, t.size() - from, needle.data(), needle.size());
            if (!hit)
                break;
            const size_t p = size_t(static_cast<const char *>(hit) - t.data());
            from = p + 1;
            // A quote after a backslash is one within a string.
            if (t[p - 1] == '\\')
                continue;
            size_t i = p + needle.size();
            skip_ws(t, i);
            if (i >= t.size() || t[i] != ':')
                continue;
            ++i;
            skip_ws(t, i);
            const size_t v = i;
            // A bad value after a hit fails the call rather than falling back to the full scan.
            if (!skip_value(t, i, 1))
                return false;
            value = {v, i};
            return true;
        }
    }
    // With no hit, or a key outside that set, the full scan decides, validating the whole object.
    return json_scan_member(text, object, key, value);
}

bool json_scan_canonical(std::string_view text, json_span value)
{
    if (value.end > text.size() || value.begin >= value.end)
        return false;
    size_t i = value.begin;
    // The printed form must end exactly at value.end.
    return canonical_value(text.substr(0, value.end), i, 0) && i == value.end;
}

// Each top-level member becomes a row, and each row adds fields.size() slots to field_values, so
// field n of row r sits at r * fields.size() + n and stays empty when the member lacks it.
bool json_scan_rows(std::string_view text, json_span object, std::span<const std::string_view> fields,
                    std::vector<json_row> &rows, std::vector<json_span> &field_values)
{
    rows.clear();
    field_values.clear();
    if (object.end > text.size() || object.begin >= object.end || text[object.begin] != '{')
        return false;
    const std::string_view t = text.substr(0, object.end);
    size_t i = object.begin + 1;
    skip_ws(t, i);
    // An empty object is valid only when its '}' is the last byte of the span.
    if (i < t.size() && t[i] == '}')
        return i + 1 == object.end;
    for (;;) {
        const size_t k = i;
        // At this level whitespace around ':' and ',' is allowed, but keys must be printed strings
        // and values must be in printed form.
        if (!canonical_string(t, i))
            return false;
        const json_span key{k, i};
        skip_ws(t, i);
        if (i >= t.size() || t[i] != ':')
            return false;
        ++i;
        skip_ws(t, i);
        const size_t v = i, base = field_values.size();
        field_values.resize(base + fields.size());
        bool ok;
        if (i < t.size() && t[i] == '{')
            ok = canonical_object(t, i, 1, [&](json_span name, json_span member) {
                const std::string_view inner = t.substr(name.begin + 1, name.end - name.begin - 2);
                // The size and first character are compared before the full text, which cheaply
                // skips most field names.
                for (size_t n = 0; n < fields.size(); ++n)
                    if (inner.size() == fields[n].size() && inner[0] == fields[n][0] && inner == fields[n])
                        field_values[base + n] = member;
            });
        else
            ok = canonical_value(t, i, 1);
        if (!ok)
            return false;
        rows.push_back({key, json_span{v, i}});
        skip_ws(t, i);
        if (i < t.size() && t[i] == '}') {
            ++i;
            break;
        }
        if (i >= t.size() || t[i] != ',')
            return false;
        ++i;
        skip_ws(t, i);
    }
    // The object must end exactly at object.end.
    if (i != object.end)
        return false;
    // No key twice: printed keys are equal only when their texts are. The
    // keys are sorted by their hashes, and only keys of equal hashes are
    // compared.
    auto key = [&](size_t r) { return t.substr(rows[r].key.begin, rows[r].key.end - rows[r].key.begin); };
    // Sorting by hash puts equal hashes next to each other, so only those pairs are compared;
    // printed keys are equal only when their texts are.
    std::vector<std::pair<size_t, size_t>> hashes; // hash, row
    hashes.reserve(rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
        hashes.emplace_back(std::hash<std::string_view>{}(key(r)), r);
    std::sort(hashes.begin(), hashes.end());
    for (size_t a = 0; a < hashes.size(); ++a)
        for (size_t b = a + 1; b < hashes.size() && hashes[b].first == hashes[a].first; ++b)
            if (key(hashes[a].second) == key(hashes[b].second))
                return false;
    return true;
}
