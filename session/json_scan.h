// Reading and patching one JSON text without building its values: the
// session table is read on every request, and building a tree of every
// session only to move one number costs far more than the request itself.
// Anything unusual (escaped keys, deep nesting, a value that is not a plain
// integer) makes the scanner give up, and the caller takes the full parser.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct json_span {
    size_t begin = 0, end = 0; // [begin, end) in the text
    bool found() const { return end > begin; }
};

// The value of member `key` of the object that spans `object` in `text`
// (the last one when the key stands twice); an empty span when the object
// has no such member. False when the text there is not a well-formed object
// the scanner can read.
bool json_scan_member(std::string_view text, json_span object, std::string_view key, json_span &value);

// The values of several members in one pass over the object: values[i] for
// keys[i], each as json_scan_member gives it. `keys` and `values` have the
// same length.
bool json_scan_members(std::string_view text, json_span object, std::span<const std::string_view> keys,
                       std::span<json_span> values);

// A plain integer literal ("-12", "0"); false for anything else.
bool json_scan_integer(std::string_view text, json_span value, long long &out);

// The value of member `key` as json_scan_member gives it, found by looking
// for the key's text rather than reading every member before it: the scan
// stops at the first member of that name and reads neither the rest of the
// text nor a later member of the same name. Only for a key of ASCII letters,
// digits and colons that does not begin with a colon (a session ID): that
// key in quotes and then a colon stands in well-formed JSON only as a key,
// of the object or of an object within it, so the table must not hold such
// keys below its top level. Any other key, or a key not found that way, is
// looked up by json_scan_member.
bool json_scan_find_member(std::string_view text, json_span object, std::string_view key, json_span &value);

// Whether the value is written exactly as the JSON library prints what it
// reads from it (one line, its default separators, its string escapes, no
// member named twice): copying the text is then the same as reading and
// printing it again. Real numbers never count as written that way.
bool json_scan_canonical(std::string_view text, json_span value);

// One member of an object: the key with its quotes, and the value.
struct json_row {
    json_span key, value;
};

// The members of the object, in order, in one pass, for a writer that
// copies them: every key and every value as json_scan_canonical wants them
// (the blanks between the members do not matter), no key twice. For a value
// that is an object, the values of its members named in `fields` go to
// field_values[row * fields.size() + n] (empty spans for the others).
// False when the object is not all like that.
bool json_scan_rows(std::string_view text, json_span object, std::span<const std::string_view> fields,
                    std::vector<json_row> &rows, std::vector<json_span> &field_values);
