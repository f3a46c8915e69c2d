/*
 * Prints jansson values as one line of JSON into a std::string, in the same form json_dumps uses.
 * append_value recurses through objects and arrays, and append_escaped checks each string's UTF-8
 * with utf8_length and escapes it. Strings marked with a leading 0xff byte by json_preformatted
 * are copied in raw. json_append_text undoes any partial output when printing fails. The appenders
 * build preformatted text directly, and json_write_file stores a value through write_file_atomic.
 */
#include "frontend/json.h"

#include "frontend/files.h"
#include "frontend/text.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

json_t *json_string_lossy(const std::string &s)
{
    json_t *v = json_stringn(s.data(), s.size());
    // json_stringn gives null for bytes that are not UTF-8, and only then is the repaired copy
    // used.
    return v ? v : json_string(utf8_replace_invalid(s).c_str());
}

namespace {

// A preformatted text is a string value behind this byte, which no UTF-8
// text holds, so the library's validated strings can never look like one.
constexpr char kPreformatted = '\xff';

// Length of the UTF-8 sequence at s (at most n bytes), as the library
// accepts it; 0 when invalid.
size_t utf8_length(const unsigned char *s, size_t n)
{
    unsigned char c = s[0];
    size_t len;
    uint32_t cp;
    if (c < 0x80)
        return 1;
    // 0xc0 and 0xc1 could only start overlong two-byte forms, and lead bytes above 0xf4 would go
    // past U+10FFFF, so all of them fall to the invalid branch.
    if (c >= 0xc2 && c <= 0xdf) {
        len = 2;
        cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
        len = 3;
        cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the buffer is invalid.
    if (len > n)
        return 0;
    for (size_t i = 1; i < len; i++) {
        if ((s[i] & 0xc0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[i] & 0x3f);
    }
    // Rejects surrogates, values above U+10FFFF and overlong forms. For example, E0 80 80 decodes
    // to cp 0, which is below 0x800 for a length of 3, so the answer is 0.
    if (cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000))
        return 0;
    return len;
}

// The library's string form: \\ \" \b \f \n \r \t, other control bytes as
// \u00XX; everything else as it is. False on bytes that are not UTF-8.
bool append_escaped(std::string &out, const char *str, size_t n, bool lossy)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(str);
    out += '"';
    // Plain bytes are not copied one at a time: the run from `run` to i is appended in one piece
    // at the next escape, at a replacement or at the end.
    size_t run = 0; // start of the bytes not yet copied
    for (size_t i = 0; i < n;) {
        unsigned char c = s[i];
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            i++;
            continue;
        }
        if (c >= 0x80) {
            size_t len = utf8_length(s + i, n - i);
            if (len) {
                i += len;
                continue;
            }
            // In exact mode the partly written `out` is left for the caller to cut back.
            if (!lossy)
                return false;
            out.append(str + run, i - run);
            // Only the bad lead byte is replaced and the scan goes on at the next byte. For
            // example, "\xc3(" becomes U+FFFD followed by "(".
            out += "\xef\xbf\xbd";
            run = ++i;
            continue;
        }
        out.append(str + run, i - run);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            char seq[8];
            std::snprintf(seq, sizeof seq, "\\u%04X", unsigned(c));
            out += seq;
        }
        }
        run = ++i;
    }
    // Copies the run after the last escape, or the whole string when nothing needed escaping.
    out.append(str + run, n - run);
    out += '"';
    return true;
}

bool append_value(std::string &out, const json_t *v)
{
    switch (json_typeof(v)) {
    case JSON_OBJECT: {
        out += '{';
        bool first = true;
        // Keys come out in the library's iteration order, with ", " and ": " between items as
        // json_dumps prints them by default.
        for (void *it = json_object_iter(const_cast<json_t *>(v)); it;
             it = json_object_iter_next(const_cast<json_t *>(v), it)) {
            if (!first)
                out += ", ";
            first = false;
            const char *key = json_object_iter_key(it);
            if (!append_escaped(out, key, json_object_iter_key_len(it), false))
                return false;
            out += ": ";
            if (!append_value(out, json_object_iter_value(it)))
                return false;
        }
        out += '}';
        return true;
    }
    case JSON_ARRAY: {
        out += '[';
        for (size_t i = 0, n = json_array_size(v); i < n; i++) {
            if (i)
                out += ", ";
            if (!append_value(out, json_array_get(v, i)))
                return false;
        }
        out += ']';
        return true;
    }
    case JSON_STRING: {
        const char *s = json_string_value(v);
        size_t n = json_string_length(v);
        // Validated strings cannot contain 0xff, so only json_preformatted can produce this mark.
        // An empty string is never taken as preformatted.
        if (n > 0 && s[0] == kPreformatted) {
            out.append(s + 1, n - 1);
            return true;
        }
        return append_escaped(out, s, n, false);
    }
    case JSON_INTEGER:
        json_append_integer(out, json_integer_value(v));
        return true;
    case JSON_REAL: {
        // Reals are left to the library so their digits match json_dumps; JSON_ENCODE_ANY lets it
        // print a value that is not a container.
        char *s = json_dumps(v, JSON_ENCODE_ANY);
        if (!s)
            return false;
        out += s;
        std::free(s);
        return true;
    }
    case JSON_TRUE: out += "true"; return true;
    case JSON_FALSE: out += "false"; return true;
    case JSON_NULL: out += "null"; return true;
    }
    // Reached only for a type not handled above.
    return false;
}

} // namespace

bool json_append_text(std::string &out, const json_t *v)
{
    // The old size allows a failed print to be cut back to where it began.
    size_t size = out.size();
    if (v && append_value(out, v))
        return true;
    out.resize(size);
    return false;
}

std::string json_text(const json_t *v)
{
    std::string out;
    // A failure leaves `out` empty, which gives "".
    json_append_text(out, v);
    return out;
}

json_t *json_preformatted(const std::string &text)
{
    std::string s(1, kPreformatted);
    s += text;
    // The unchecked constructor is needed because json_stringn refuses the 0xff mark byte.
    return json_stringn_nocheck(s.data(), s.size());
}

void json_append_string(std::string &out, std::string_view s)
{
    // In lossy mode append_escaped cannot fail, so its result is not needed.
    append_escaped(out, s.data(), s.size(), true);
}

bool json_append_string_exact(std::string &out, std::string_view s)
{
    const size_t before = out.size();
    if (append_escaped(out, s.data(), s.size(), false))
        return true;
    out.resize(before);
    return false;
}

void json_append_integer(std::string &out, long long n)
{
    char buf[24];
    // 24 bytes hold the longest long long (sign and 19 digits). On an error nothing is appended.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, ec == std::errc() ? size_t(end - buf) : 0);
}

void json_append_unsigned(std::string &out, unsigned long long n)
{
    // For example, 7 is appended as the single char '7' without going through to_chars.
    if (n < 10) { // most counters of a list
        out += char('0' + n);
        return;
    }
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, ec == std::errc() ? size_t(end - buf) : 0);
}

bool json_write_file(const json_t *v, const std::string &real_path, unsigned mode)
{
    // This uses json_dumps with flags 0, not json_text, so only an object or an array prints, and
    // a value holding preformatted text fails here.
    char *text = json_dumps(v, 0);
    if (!text)
        return false;
    bool ok = write_file_atomic(real_path, text, mode);
    std::free(text);
    return ok;
}
