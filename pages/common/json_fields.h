// The small JSON pieces every page builds: members of an object, texts of
// a code from a name table, and the key/value rows of the settings lists.
#pragma once

#include <jansson.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/json.h"

// o[key] = n. Inline: long lists set thousands of members.
inline void set_int(json_t *o, const char *key, json_int_t n)
{
    json_object_set_new(o, key, json_integer(n));
}
// o[key] = text; bytes that are not UTF-8 become U+FFFD (json_string_lossy).
inline void set_text(json_t *o, const char *key, const std::string &text)
{
    json_object_set_new(o, key, json_string_lossy(text));
}

// Entry `v` of a name table indexed by the code; `fallback` outside the
// table and for an empty entry.
template <size_t N>
const char *name_of(const char *const (&table)[N], uint32_t v, const char *fallback = nullptr)
{
    return v < N && *table[v] ? table[v] : fallback;
}

// A code and the text the page shows for it, for codes that are no index.
struct name_row {
    uint32_t code;
    const char *text;
};
// The text of `code`, nullptr for a code the table does not name.
template <size_t N>
const char *name_of(const name_row (&table)[N], uint32_t code)
{
    for (const name_row &row : table)
        if (row.code == code)
            return row.text;
    return nullptr;
}

// One object of a long list written as text, handed over with
// json_preformatted (frontend/json.h): members appended in order, as
// json_text() prints them. Keys are constant names, written as they stand.
//
//   text_object row(out);
//   row.integer("index", 1);
//   row.text("name", name);
//   row.close();
class text_object {
  public:
    explicit text_object(std::string &out) : out_(out) { out_ += '{'; }
    void text(const char *key, std::string_view value)
    {
        member(key);
        json_append_string(out_, value);
    }
    void integer(const char *key, long long n)
    {
        member(key);
        json_append_integer(out_, n);
    }
    void unsigned_integer(const char *key, unsigned long long n)
    {
        member(key);
        json_append_unsigned(out_, n);
    }
    // A value already written as JSON text.
    void json(const char *key, std::string_view value)
    {
        member(key);
        out_ += value;
    }
    void close() { out_ += '}'; }

  private:
    void member(const char *key)
    {
        out_ += first_ ? "\"" : ", \"";
        out_ += key;
        out_ += "\": ";
        first_ = false;
    }
    std::string &out_;
    bool first_ = true;
};

// Appends the row {"key": key, "value": value}, taking both values.
void add_key_value_row(json_t *rows, json_t *key, json_t *value);
// The rows become "status" only when there is one at least; answers 0.
int set_status_rows(json_t *result, json_ref &rows);
