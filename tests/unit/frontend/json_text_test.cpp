// The reply printer: byte for byte the library's own printer, and
// preformatted texts copied in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frontend/json.h"

namespace {

// JSON_ENCODE_ANY lets top-level strings and numbers print. A null result becomes "<refused>" so
// that a refusal can be compared as text, and the buffer is released with std::free.
std::string library_text(const json_t *v)
{
    char *s = json_dumps(v, JSON_ENCODE_ANY);
    std::string out = s ? s : "<refused>";
    std::free(s);
    return out;
}

TEST(JsonText, SameAsTheLibrary)
{
    const char *documents[] = {
        R"({})",
        R"([])",
        R"({"a": 1, "b": [1, -2, 9223372036854775807, -9223372036854775808], "c": {"d": null, "e": true, "f": false}})",
        R"(["", "plain", "quote \" backslash \\ slash /", "\b\f\n\r\t", "\u0001\u001f\u007f", "\u0000 inside"])",
        R"(["é ü", "€", "😀", "\ud800\udc00"])",
        R"({"z": 1, "a": 2, "m": {"k": [[], {}, [{}]]}})",
        R"([1.5, 0.1, 1e300, -0.0, 100.0])",
        R"("top-level string")",
        R"(42)",
    };
    for (const char *doc : documents) {
        json_ref v(json_loads(doc, JSON_DECODE_ANY | JSON_ALLOW_NUL, nullptr));
        ASSERT_TRUE(v) << doc;
        EXPECT_EQ(json_text(v.get()), library_text(v.get())) << doc;
    }
}

TEST(JsonText, RefusesWhatTheLibraryRefuses)
{
    json_ref bad(json_object());
    // The string holds an invalid UTF-8 pair because it skips the check. json_text then gives "",
    // and json_append_text returns false and leaves its target untouched.
    json_object_set_new(bad.get(), "k", json_stringn_nocheck("\xc3(", 2));
    EXPECT_EQ(json_text(bad.get()), "");
    EXPECT_EQ(library_text(bad.get()), "<refused>");
    std::string out = "kept";
    EXPECT_FALSE(json_append_text(out, bad.get()));
    EXPECT_EQ(out, "kept");
}

TEST(JsonText, PreformattedTextsAreCopiedIn)
{
    std::string items = "[";
    // The 0xff byte comes out as the three bytes of U+FFFD, and the quote and line break are
    // escaped.
    json_append_string(items, "a\"b\n\xff");
    items += ", ";
    json_append_integer(items, -7);
    items += "]";
    EXPECT_EQ(items, "[\"a\\\"b\\n\xef\xbf\xbd\", -7]");

    json_ref v(json_object());
    // The preformatted text is copied into the output as it stands, between the other keys.
    json_object_set_new(v.get(), "list", json_preformatted(items));
    json_object_set_new(v.get(), "n", json_integer(1));
    EXPECT_EQ(json_text(v.get()), "{\"list\": [\"a\\\"b\\n\xef\xbf\xbd\", -7], \"n\": 1}");
    // The library's printer never takes one for a string.
    EXPECT_EQ(library_text(v.get()), "<refused>");
}

} // namespace
