// The session table scanner: members found where a JSON parser finds them,
// and every text it cannot read refused rather than misread.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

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
        {"9223372036854775808", false, 0}, {"1.5", false, 0}, {"1e3", false, 0}, {"\"1\"", false, 0},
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

} // namespace
