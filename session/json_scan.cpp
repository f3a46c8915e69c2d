#include "session/json_scan.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

constexpr int MAX_DEPTH = 32;

bool is_ws(char c)
{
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
    if (depth > MAX_DEPTH)
        return false;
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
            key = t.substr(k + 1, i - k - 2);
            skip_ws(t, i);
            if (i >= t.size() || t[i] != ':')
                return false;
            ++i;
            skip_ws(t, i);
        }
        json_span value{i, i};
        if (!skip_value(t, i, depth + 1))
            return false;
        value.end = i;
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
        return skip_container(t, i, depth, [](std::string_view, bool, json_span) { return true; });
    case '"': {
        bool escaped;
        return skip_string(t, i, escaped);
    }
    case 't':
        return t.substr(i, 4) == "true" && (i += 4, true);
    case 'f':
        return t.substr(i, 5) == "false" && (i += 5, true);
    case 'n':
        return t.substr(i, 4) == "null" && (i += 4, true);
    default:
        return skip_number(t, i);
    }
}

} // namespace

bool json_scan_members(std::string_view text, json_span object, std::span<const std::string_view> keys,
                       std::span<json_span> values)
{
    for (json_span &v : values)
        v = {};
    if (object.end > text.size() || object.begin >= object.end || text[object.begin] != '{' ||
        keys.size() != values.size())
        return false;
    std::string_view t = text.substr(0, object.end);
    size_t i = object.begin;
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
    std::string digits(text.substr(value.begin, value.end - value.begin));
    size_t k = digits[0] == '-' ? 1 : 0;
    if (k >= digits.size() || digits.find_first_not_of("0123456789", k) != std::string::npos ||
        (digits[k] == '0' && digits.size() > k + 1))
        return false;
    errno = 0;
    out = std::strtoll(digits.c_str(), nullptr, 10);
    return errno == 0;
}
