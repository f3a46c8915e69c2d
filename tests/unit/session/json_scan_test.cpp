// The session table scanner: members found where a JSON parser finds them,
// and every text it cannot read refused rather than misread.
#include <gtest/gtest.h>

#include <jansson.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "session/json_scan.h"

namespace {

json_span whole(const std::string &t)
{
    return {t.find('{'), t.rfind('}') + 1};
}

TEST(JsonScanTest, FindsMembers)
{
    struct {
        std::string text, key, value; // value "" means absent
    } cases[] = {
        {R"({"a": 1, "b": 2})", "b", "2"},
        {R"({"a":{"b":[1,{"c":"}"}],"d":"x\"y"},"b":-7})", "b", "-7"}, // nested keys do not count
        {R"({"b": 1, "b": 2})", "b", "2"},                             // the last one, as a parser keeps it
        {R"({ "x" : "v" , "b" : true })", "b", "true"},
        {R"({"lasttime": 1e3})", "lasttime", "1e3"},
        {R"({})", "b", ""},
        {R"({"a": null, "b": [ ], "c": {}})", "c", "{}"},
        {"{\"a\": \"caf\xc3\xa9\", \"b\": 0}", "b", "0"},
    };
    for (const auto &c : cases) {
        json_span v;
        ASSERT_TRUE(json_scan_member(c.text, whole(c.text), c.key, v)) << c.text;
        EXPECT_EQ(v.found() ? c.text.substr(v.begin, v.end - v.begin) : "", c.value) << c.text;
    }
}

// Several members in one pass give what one lookup each gives.
TEST(JsonScanTest, FindsSeveralMembersInOnePass)
{
    const std::string text = R"({"level": 7, "b": {"level": 1}, "username": "admin", "level": 15})";
    const std::string_view keys[] = {"level", "username", "absent", "b"};
    json_span values[std::size(keys)];
    ASSERT_TRUE(json_scan_members(text, whole(text), keys, values));
    for (size_t i = 0; i < std::size(keys); ++i) {
        json_span one;
        ASSERT_TRUE(json_scan_member(text, whole(text), keys[i], one)) << keys[i];
        EXPECT_EQ(values[i].begin, one.begin) << keys[i];
        EXPECT_EQ(values[i].end, one.end) << keys[i];
    }
    EXPECT_EQ(text.substr(values[0].begin, values[0].end - values[0].begin), "15");
    EXPECT_FALSE(values[2].found());
    // A text the scanner cannot read is refused as a whole.
    const std::string bad = R"({"level": 7,})";
    EXPECT_FALSE(json_scan_members(bad, whole(bad), keys, values));
}

TEST(JsonScanTest, RefusesWhatItCannotRead)
{
    const std::string cases[] = {
        R"({"a": 1,})",
        R"({"a" 1})",
        R"({"a": 01})",
        R"({"a": 1.})",
        R"({"a": tru})",
        R"({"a": "x)",
        "{\"a\": \"x\ny\"}",       // a raw control character
        R"({"a": "\q"})",          // no such escape
        R"({"a": "\u12G4"})",
        R"({"\u0062": 1})",        // an escaped key might be the one looked for
        R"({"a": [1, 2})",
        R"({"a": 1} x)",
        R"({"a": 1)",
        std::string(40, '[') + std::string(40, ']'), // deeper than the scanner goes
    };
    for (const std::string &t : cases) {
        std::string text = t.front() == '{' ? t : "{\"a\": " + t + "}";
        json_span object{text.find('{'), text.size()};
        json_span v;
        EXPECT_FALSE(json_scan_member(text, object, "b", v)) << text;
    }
}

TEST(JsonScanTest, Integers)
{
    struct {
        std::string text;
        bool ok;
        long long value;
    } cases[] = {
        {"0", true, 0},   {"-12", true, -12}, {"2147483648", true, 2147483648LL},
        {"9223372036854775807", true, 9223372036854775807LL},
        {"9223372036854775808", false, 0}, {"-9223372036854775808", true, INT64_MIN},
        {"-9223372036854775809", false, 0}, {"-0", true, 0}, {"1.5", false, 0}, {"1e3", false, 0}, {"\"1\"", false, 0},
        {"-", false, 0},  {"01", false, 0},
    };
    for (const auto &c : cases) {
        long long v = -1;
        EXPECT_EQ(json_scan_integer(c.text, {0, c.text.size()}, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// A session ID is looked for as text, and the look stops at the first
// member of that name.
TEST(JsonScanTest, FindsAMemberByItsText)
{
    const std::string id = "7:0123456789ABCDEF0123456789ABCDEF";
    struct {
        std::string text, key, value; // value "" means absent
    } cases[] = {
        {R"({"a": {"x": 1}, ")" + id + R"(": {"level": 7}, "b": 2})", id, R"({"level": 7})"},
        {R"({")" + id + R"(" :  5 , "b": 2})", id, "5"},
        // Behind an escaped quote: the end of another key.
        {R"({"\")" + id + R"(": 1, ")" + id + R"(": 2})", id, "2"},
        {R"({"a": ")" + id + R"(", "b": 1})", id, ""},
        {R"({"b": 1, "b": 2})", "b", "1"}, // the first one: the look stops there
        // Keys of other characters are read member by member.
        {R"({"a": {"k y": 1}, "k y": 2})", "k y", "2"},
        {R"({"a": ":b", ":b": 3})", ":b", "3"},
        {R"({"a": 1})", id, ""},
    };
    for (const auto &c : cases) {
        json_span v;
        ASSERT_TRUE(json_scan_find_member(c.text, whole(c.text), c.key, v)) << c.text;
        EXPECT_EQ(v.found() ? c.text.substr(v.begin, v.end - v.begin) : "", c.value) << c.text;
    }
    // Not found that way, the text is read whole: a damaged one is refused.
    for (const std::string bad : {R"({"a": 1,})", R"({"a": )"}) {
        json_span v;
        EXPECT_FALSE(json_scan_find_member(bad, json_span{0, bad.size()}, id, v)) << bad;
    }
}

// A value counts as printed when the library prints what it reads from it
// as exactly that text.
TEST(JsonScanTest, PrintedForm)
{
    const std::string cases[] = {
        R"({})", R"([])", R"({"a": 1, "b": [true, false, null], "c": {"d": "e"}})", R"(-12)", R"(0)",
        R"("tab\t quote\" backslash\\ \u001F")", "\"caf\xc3\xa9\"", R"("")", R"([{}, []])",
        R"({"a":1})", R"({"a": 1,"b": 2})", R"({ "a": 1})", R"([1,2])", R"([ 1])", R"(-0)", R"(1.5)", R"(1e3)",
        R"("\/")", R"("\u00e9")", R"("\u001f")", R"("\u0000")", "\"\xc3\"", R"({"a": 1, "a": 2})",
        R"(9223372036854775808)",
    };
    for (const std::string &text : cases) {
        json_error_t error;
        json_t *v = json_loadb(text.data(), text.size(), JSON_DECODE_ANY, &error);
        char *printed = v ? json_dumps(v, JSON_ENCODE_ANY) : nullptr;
        // No duplicate keys in a printed value: the library keeps one. Real
        // numbers are left to the library.
        const bool expected = printed && text == printed && text.find(R"("a": 1, "a")") == std::string::npos &&
                              !json_is_real(v);
        EXPECT_EQ(json_scan_canonical(text, json_span{0, text.size()}), expected) << text;
        std::free(printed);
        json_decref(v);
    }
}

TEST(JsonScanTest, RowsOfATable)
{
    const std::string text = R"( { "k1": {"user": "a", "n": 1, "x": {"user": "no"}} ,"k2":[1], "k3": {"n": 2}} )";
    const std::string_view fields[] = {"n", "user"};
    std::vector<json_row> rows;
    std::vector<json_span> values;
    ASSERT_TRUE(json_scan_rows(text, whole(text), fields, rows, values));
    auto at = [&](json_span s) { return s.found() ? text.substr(s.begin, s.end - s.begin) : ""; };
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(values.size(), 6u);
    const std::string expected[][4] = {
        {R"("k1")", R"({"user": "a", "n": 1, "x": {"user": "no"}})", "1", R"("a")"},
        {R"("k2")", "[1]", "", ""},
        {R"("k3")", R"({"n": 2})", "2", ""},
    };
    for (size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(at(rows[r].key), expected[r][0]);
        EXPECT_EQ(at(rows[r].value), expected[r][1]);
        EXPECT_EQ(at(values[r * 2]), expected[r][2]);
        EXPECT_EQ(at(values[r * 2 + 1]), expected[r][3]);
    }
    // A key twice, or a value not in printed form, and the table is refused.
    for (const std::string bad : {R"({"k": 1, "j": 2, "k": 3})", R"({"k": {"n":1}})", R"({"k": 1.5})", R"({"\u006b": 1})"}) {
        EXPECT_FALSE(json_scan_rows(bad, whole(bad), fields, rows, values)) << bad;
    }
    const std::string empty = " { } ";
    ASSERT_TRUE(json_scan_rows(empty, whole(empty), fields, rows, values));
    EXPECT_TRUE(rows.empty());
}

} // namespace
