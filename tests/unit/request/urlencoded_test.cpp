// Query strings and url-encoded bodies; which of them a request reads, and how
// much of the body.
#include "request_test.h"

namespace {

struct decode_case {
    const char *label;
    std::string text;
    value_list expected;
};

// Each case is decoded twice over: once as a GET query and once as a POST body read in several
// chunk and read sizes, and every reading must give the same list.
class UrlDecode : public RequestTest, public ::testing::WithParamInterface<decode_case> {};

TEST_P(UrlDecode, QueryAndBodyGiveTheValues)
{
    const decode_case &c = GetParam();
    test_request get;
    get.method = "GET";
    get.query = c.text;
    // The temporary cgi_ptr lives until the end of this full expression, so values_of reads it
    // before it is freed.
    EXPECT_EQ(values_of(parse(get).get()), c.expected) << "query";

    // The body is decoded as it streams in, whatever the size of the pieces.
    struct {
        size_t chunk, max_read;
    } const readings[] = {{size_t(64) << 10, 0}, {1, 1}, {3, 2}, {5, 7}};
    for (auto reading : readings) {
        test_request post;
        post.body = c.text;
        post.limits.chunk = reading.chunk;
        post.max_read = reading.max_read;
        EXPECT_EQ(values_of(parse(post).get()), c.expected)
            << "body read " << reading.chunk << "/" << reading.max_read << " at a time";
    }
}

// Expected lists are in cgiGetVariables order: each name at its first appearance, repeated names
// joined with newlines, and a decoded NUL cutting the name or value at that point.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlDecode,
    ::testing::Values(
        decode_case{"pairs", "a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        decode_case{"semicolons", "a=1;b=2&c=3", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        decode_case{"plus_is_blank", "a=x+y+&b+c=d", {{"a", "x y "}, {"b c", "d"}}},
        decode_case{"hex_either_case", "a=%41%6a%4A%2B%26%3d%3B", {{"a", "AjJ+&=;"}}},
        decode_case{"escaped_name", "%61%3D=v", {{"a=", "v"}}},
        decode_case{"bad_escapes_stay",
                    "a=%zz&b=%4g&c=100%&d=%&e=%%41&f=%4&g=%+&h=%4%41",
                    {{"a", "%zz"},
                     {"b", "%4g"},
                     {"c", "100%"},
                     {"d", "%"},
                     {"e", "%A"},
                     {"f", "%4"},
                     {"g", "% "},
                     {"h", "%4A"}}},
        decode_case{"bad_escape_at_end", "a=%4", {{"a", "%4"}}},
        decode_case{"pair_without_equals_skipped", "a&b=2&c", {{"b", "2"}}},
        decode_case{"empty_name_skipped", "=x&b=2&%00=y&+=z", {{"b", "2"}, {" ", "z"}}},
        decode_case{"empty_value_kept", "a=&b", {{"a", ""}}},
        decode_case{"equals_in_value", "a==b=c", {{"a", "=b=c"}}},
        decode_case{"repeated_names_joined",
                    "a=1&b=x&a=2&a=&a=3",
                    {{"a", "1\n2\n\n3"}, {"b", "x"}}},
        decode_case{"nul_ends_value", "a=x%00y&b=2&a=z", {{"a", "x\nz"}, {"b", "2"}}},
        decode_case{"nul_ends_name", "a%00b=1&a=2", {{"a", "1\n2"}}},
        decode_case{"empty_pairs", "&&;a=1&&", {{"a", "1"}}},
        decode_case{"names_case_sensitive", "A=1&a=2", {{"A", "1"}, {"a", "2"}}},
        decode_case{"empty", "", {}}),
    case_label<decode_case>);

struct method_case {
    const char *label;
    const char *method;
    std::optional<std::string> content_type;
    std::string body;
    value_list expected;
    size_t read; // body bytes read
};

// The query is "q=1" and the body "b=2" in every case, so the values show which one was read and
// `read` shows whether the body was touched at all.
class Method : public RequestTest, public ::testing::WithParamInterface<method_case> {};

TEST_P(Method, ChoosesQueryOrBody)
{
    const method_case &c = GetParam();
    test_request r;
    r.method = c.method;
    r.content_type = c.content_type;
    r.query = "q=1";
    r.body = c.body;
    size_t read = 0;
    EXPECT_EQ(values_of(parse(r, &read).get()), c.expected);
    EXPECT_EQ(read, c.read);
}

// Only the exact method "POST" reads the body; "post" in lower case, PUT and no method read the
// query. Any content type, or none, is read as url-encoded except multipart, which is read up to
// the end of its closing delimiter.
INSTANTIATE_TEST_SUITE_P(
    Cases, Method,
    ::testing::Values(
        method_case{"get", "GET", std::nullopt, "b=2", {{"q", "1"}}, 0},
        method_case{"no_method", nullptr, std::nullopt, "b=2", {{"q", "1"}}, 0},
        method_case{"other_method", "PUT", std::nullopt, "b=2", {{"q", "1"}}, 0},
        method_case{"lowercase_post", "post", std::nullopt, "b=2", {{"q", "1"}}, 0},
        method_case{"post", "POST", "application/x-www-form-urlencoded", "b=2", {{"b", "2"}}, 3},
        method_case{"post_other_type", "POST", "text/plain", "b=2", {{"b", "2"}}, 3},
        method_case{"post_no_type", "POST", std::nullopt, "b=2", {{"b", "2"}}, 3},
        method_case{"post_multipart",
                    "POST",
                    "multipart/form-data; boundary=B",
                    mp_text("B", "b", "2") + mp_close("B"),
                    {{"b", "2"}},
                    mp_text("B", "b", "2").size() + mp_close("B").size()}),
    case_label<method_case>);

struct length_case {
    const char *label;
    std::optional<std::string> length; // nullopt: no CONTENT_LENGTH
    value_list expected;
    size_t read;
};

// The body "a=1&b=22&c=3" is 12 bytes; the CONTENT_LENGTH text decides how many of them are read.
class ContentLength : public RequestTest, public ::testing::WithParamInterface<length_case> {};

TEST_P(ContentLength, BoundsTheBody)
{
    const length_case &c = GetParam();
    test_request r;
    r.body = "a=1&b=22&c=3";
    r.content_length = c.length;
    // A nullopt length means no CONTENT_LENGTH at all, not the body size that parse would
    // otherwise fill in.
    r.omit_length = !c.length;
    size_t read = 0;
    EXPECT_EQ(values_of(parse(r, &read).get()), c.expected);
    EXPECT_EQ(read, c.read);
}

const value_list all_three = {{"a", "1"}, {"b", "22"}, {"c", "3"}};

// Worked: length 6 stops after "a=1&b=", so b is kept empty; 7 stops after "a=1&b=2". Lengths past
// the body, even ones no 64-bit integer holds, read the 12 bytes there are. Blanks around the
// digits are allowed, but a sign, an inner blank, trailing letters, zero or an empty text read
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentLength,
    ::testing::Values(length_case{"exact", "12", all_three, 12},
                      length_case{"shorter", "6", {{"a", "1"}, {"b", ""}}, 6},
                      length_case{"cut_in_value", "7", {{"a", "1"}, {"b", "2"}}, 7},
                      length_case{"longer", "100", all_three, 12},
                      length_case{"huge", "1000000000000000000", all_three, 12},
                      length_case{"overflowing", "99999999999999999999999", all_three, 12},
                      length_case{"blanks_around", " 12\t", all_three, 12},
                      length_case{"missing", std::nullopt, {}, 0},
                      length_case{"empty", "", {}, 0},
                      length_case{"zero", "0", {}, 0},
                      length_case{"negative", "-5", {}, 0},
                      length_case{"plus_sign", "+12", {}, 0},
                      length_case{"trailing_garbage", "12abc", {}, 0},
                      length_case{"inner_blank", "1 2", {}, 0},
                      length_case{"not_a_number", "abc", {}, 0}),
    case_label<length_case>);

} // namespace
