// Reading and patching one JSON text without building its values: the
// session table is read on every request, and building a tree of every
// session only to move one number costs far more than the request itself.
// Anything unusual (escaped keys, deep nesting, a value that is not a plain
// integer) makes the scanner give up, and the caller takes the full parser.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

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
