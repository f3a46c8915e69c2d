// Fuzz target of the two readers of session input: the session cookie
// (session_id_from_cookie, from HTTP_COOKIE) and the session table scanner
// (json_scan_member / json_scan_integer, on the text of the table file).
//
//   byte 0  bit 0 clear: the rest is the cookie text.
//           bit 0 set:   the scanner. Byte 1 is the key's length (mod 16),
//                        the key follows, then the text. Bytes 0 bits 1-7 and
//                        the text length pick a second object span and a
//                        value span anywhere in (or past) the text.
//
// The cookie reader is compared with a model of its documented rule. The
// scanner must stay inside the text (it gets a buffer of exactly the text's
// size), give spans inside the object, and agree with jansson: an object it
// reads whole is one jansson reads too (unless jansson refuses it only for
// what the scanner leaves to the full parser: bad UTF-8, "\u" escapes, numbers
// out of range), the member it finds is the member jansson finds, and an
// integer it reads is jansson's.
#include "session/json_scan.h"
#include "session/store.h"

#include <jansson.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "session_fuzz: %s\n", what);
        std::abort();
    }
}

std::string_view trim_blanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The documented rule: items separated by ";", blanks around names and
// values ignored; the first 34 characters of the value of the first item
// named exactly SESSION_ID_HALVO.
std::string cookie_model(std::string_view cookie)
{
    for (;;) {
        size_t semi = cookie.find(';');
        std::string_view item = cookie.substr(0, semi);
        size_t eq = item.find('=');
        if (eq != std::string_view::npos && trim_blanks(item.substr(0, eq)) == SESSION_COOKIE)
            return std::string(trim_blanks(item.substr(eq + 1)).substr(0, SESSION_ID_LEN));
        if (semi == std::string_view::npos)
            return {};
        cookie.remove_prefix(semi + 1);
    }
}

void fuzz_cookie(const uint8_t *data, size_t size)
{
    // HTTP_COOKIE is a C string: it ends at the first zero byte.
    std::string cookie(reinterpret_cast<const char *>(data), size);
    cookie.resize(std::strlen(cookie.c_str()));
    const std::string id = session_id_from_cookie(cookie.c_str());
    check(id.size() <= SESSION_ID_LEN, "an ID longer than 34 characters");
    check(id.find(';') == std::string::npos, "an ID with a \";\"");
    check(id.empty() || cookie.find(id) != std::string::npos, "an ID not in the cookie");
    check(id == cookie_model(cookie), "not the first session cookie's value");
    // The same cookie behind a session cookie of its own: that one wins.
    const std::string first = "SESSION_ID_HALVO=7:0123456789abcdef0123456789abcdef; ";
    check(session_id_from_cookie((first + cookie).c_str()) == "7:0123456789abcdef0123456789abcdef",
          "a later session cookie won");
    check(session_id_from_cookie(nullptr).empty(), "an ID without a cookie");
}

bool valid_utf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = (unsigned char)s[i];
        size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            n = 1, cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            n = 2, cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            n = 3, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + n >= s.size())
            return false;
        for (size_t k = 1; k <= n; ++k) {
            unsigned char d = (unsigned char)s[i + k];
            if ((d & 0xc0) != 0x80)
                return false;
            cp = cp << 6 | (d & 0x3f);
        }
        static const uint32_t min_cp[] = {0, 0x80, 0x800, 0x10000};
        if (cp < min_cp[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += n + 1;
    }
    return true;
}

struct json_deleter {
    void operator()(json_t *j) const { json_decref(j); }
};
using json_ptr = std::unique_ptr<json_t, json_deleter>;

// The readers for the table's writers: a printed form is what the library
// prints of what it reads; the rows of a table are its members; the look for
// a key's text finds what the member by member read finds where the key's
// text stands once (unless it stands within a value).
void fuzz_printed(std::string_view text, const std::string &key)
{
    const size_t n = text.size();
    json_error_t error;
    if (json_scan_canonical(text, json_span{0, n})) {
        json_ptr v(json_loadb(text.data(), n, JSON_DECODE_ANY, &error));
        check(v != nullptr, "a printed form the library refuses");
        char *printed = json_dumps(v.get(), JSON_ENCODE_ANY);
        check(printed && text == printed, "a printed form the library prints otherwise");
        std::free(printed);
    }
    const std::string_view fields[] = {key};
    std::vector<json_row> rows;
    std::vector<json_span> values;
    const size_t b = text.find('{'), e = text.rfind('}');
    if (b == std::string_view::npos || e == std::string_view::npos || e < b)
        return;
    const json_span object{b, e + 1};
    if (json_scan_rows(text, object, fields, rows, values)) {
        json_ptr table(json_loadb(text.data() + b, e + 1 - b, 0, &error));
        check(json_is_object(table.get()) && json_object_size(table.get()) == rows.size(), "rows that are not the members");
        check(values.size() == rows.size(), "a field value per row");
        for (const json_row &row : rows)
            check(json_scan_canonical(text, row.value), "a row not in printed form");
    }
    json_span whole, found;
    const std::string needle = '"' + key + '"';
    const bool once = text.find(needle) != std::string_view::npos && text.find(needle) == text.rfind(needle);
    if (json_scan_find_member(text, object, key, found) && once && json_scan_member(text, object, key, whole))
        // The only place of the key's text may be within a member's value.
        check(!whole.found() || (found.begin == whole.begin && found.end == whole.end),
              "the look for the key found another member");
}

void fuzz_scan(uint8_t mode, const uint8_t *data, size_t size)
{
    if (size < 1)
        return;
    size_t key_len = std::min<size_t>(data[0] % 16, size - 1);
    const std::string key(reinterpret_cast<const char *>(data + 1), key_len);
    const size_t n = size - 1 - key_len;
    // Exactly the text's bytes: a read past them is a sanitizer report.
    std::unique_ptr<char[]> buf(new char[n ? n : 1]);
    std::memcpy(buf.get(), data + 1 + key_len, n);
    const std::string_view text(buf.get(), n);
    fuzz_printed(text, key);

    // The whole text as the object.
    json_span value;
    const bool whole = json_scan_member(text, json_span{0, n}, key, value);
    if (whole && value.found()) {
        check(value.end <= n, "a value past the text");
        check(text[value.begin] != ' ' && text[value.end - 1] != ' ', "a value span with blanks");
    }
    // On a refusal the span may hold a member seen before the fault; no
    // caller reads it then.
    long long integer = 0;
    const bool is_integer = whole && json_scan_integer(text, value, integer);
    if (is_integer) {
        std::string digits(text.substr(value.begin, value.end - value.begin));
        check(std::to_string(integer) == digits || digits == "-0", "an integer read wrong");
    }

    // Another object span and a value span anywhere, even past the text.
    const size_t b = n ? (mode >> 1) * 7 % (n + 2) : 0, e = n ? (mode >> 1) * 13 % (n + 4) : 3;
    json_span other;
    if (json_scan_member(text, json_span{b, e}, key, other) && other.found())
        check(other.begin >= b && other.end <= e && e <= n, "a value outside its object");
    long long ignored;
    json_scan_integer(text, json_span{b, e}, ignored);
    json_scan_integer(text, json_span{e, b}, ignored);

    // Agreement with jansson.
    json_error_t error;
    json_ptr root(json_loadb(text.data(), n, 0, &error));
    if (whole && !root) {
        const bool left_to_full_parser =
            !valid_utf8(text) || text.find("\\u") != std::string_view::npos ||
            json_error_code(&error) == json_error_numeric_overflow;
        if (!left_to_full_parser)
            std::fprintf(stderr, "jansson: %s at %d\n", error.text, error.position);
        check(left_to_full_parser, "the scanner read an object jansson refuses");
        return;
    }
    if (!whole || !json_is_object(root.get()) || key.find('\0') != std::string::npos)
        return;
    json_t *member = json_object_get(root.get(), key.c_str());
    check((member != nullptr) == value.found(), "a member found by one reader only");
    if (!member)
        return;
    json_ptr alone(json_loadb(text.data() + value.begin, value.end - value.begin, JSON_DECODE_ANY, &error));
    check(alone && json_equal(alone.get(), member), "the value span is not the member's value");
    if (json_is_integer(member)) {
        check(is_integer, "an integer member not read as one");
        check(integer == json_integer_value(member), "an integer member read wrong");
    } else {
        check(!is_integer, "a member that is no integer read as one");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1)
        fuzz_scan(data[0], data + 1, size - 1);
    else
        fuzz_cookie(data + 1, size - 1);
    return 0;
}
