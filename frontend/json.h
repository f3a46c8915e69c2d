// A small owner for jansson values, and the few JSON helpers every page uses.
#pragma once

#include <jansson.h>

#include <string>
#include <string_view>
#include <utility>

// Owns one reference; releases it when it goes. Hand the value to a taking
// setter (json_object_set_new, json_array_append_new) with release().
class json_ref {
  public:
    json_ref() = default;
    explicit json_ref(json_t *v) : v_(v) {}
    json_ref(const json_ref &) = delete;
    json_ref &operator=(const json_ref &) = delete;
    json_ref(json_ref &&o) noexcept : v_(std::exchange(o.v_, nullptr)) {}
    json_ref &operator=(json_ref &&o) noexcept
    {
        if (this != &o) {
            json_decref(v_);
            v_ = std::exchange(o.v_, nullptr);
        }
        return *this;
    }
    ~json_ref() { json_decref(v_); }

    json_t *get() const { return v_; }
    json_t *release() { return std::exchange(v_, nullptr); }
    explicit operator bool() const { return v_ != nullptr; }

  private:
    json_t *v_ = nullptr;
};

// A JSON string of the bytes; bytes that are not valid UTF-8 become U+FFFD
// rather than losing the value.
json_t *json_string_lossy(const std::string &s);

// The value as one line, with the library's default separators; "" when it
// cannot be printed. Byte for byte what json_dumps(v, JSON_ENCODE_ANY)
// prints, written directly (the library's own printer costs several times
// more on a long reply), and JSON texts made by json_preformatted() are
// copied in as they are.
std::string json_text(const json_t *v);
// Appends the text of `v` to `out` as json_text() does; false (with `out`
// left as it was) when it cannot be printed.
bool json_append_text(std::string &out, const json_t *v);

// A value that json_text() prints as `text`, unchanged: for long lists a page
// writes directly with the appenders below instead of building a value per
// item. `text` must be complete JSON as json_text() would print it. Other
// printers (json_dumps) refuse the value.
json_t *json_preformatted(const std::string &text);

// Appenders for preformatted texts, in json_text()'s form: a string (bytes
// that are not UTF-8 become U+FFFD, as json_string_lossy) and an integer.
// Separators and constant keys are appended as literal text
// (R"(, "speed": )").
void json_append_string(std::string &out, std::string_view s);
// As json_append_string, but false (with `out` left as it was) when the
// bytes are not UTF-8, as the library refuses such a string.
bool json_append_string_exact(std::string &out, std::string_view s);
void json_append_integer(std::string &out, long long n);
// An unsigned 64-bit integer (counters): every value as its decimal digits.
void json_append_unsigned(std::string &out, unsigned long long n);

// Writes the value as one line to `real_path` through a temporary file in
// the same folder, renamed over it: readers see the old or the new file,
// never a part. False when it cannot be written.
bool json_write_file(const json_t *v, const std::string &real_path, unsigned mode = 0600);
