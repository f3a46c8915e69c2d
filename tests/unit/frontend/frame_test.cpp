// The page frame and the envelope, run in this process with operation tables
// and caller levels of the tests' own.
#include <gtest/gtest.h>

#include "frontend/frame.h"
#include "frontend/headers.h"
#include "frontend/messages.h"
#include "frontend/status.h"
#include "request/cgi.h"
#include "platform/sal.h"
#include "tests/support/capture.h"

namespace {

// Count of operation functions that ran. Each one adds 1, each case resets it to 0 before the
// frame runs, and the case then compares it with its expected count. A denied call or an unmatched
// name must leave it at 0.
int calls = 0;
// The caller level that level() reports. Each case sets it before the frame runs, so one operation
// table can be tried at every level.
int g_level = 0;

// Handed to page_frame and get_set_frame as the source of the caller level, so the frames read the
// case's level and not a real session.
int level() { return g_level; }

// Writes "size" and then "name". GET_OK expects the keys printed in that insertion order, not
// sorted.
int op_get(json_t *result, json_t *)
{
    ++calls;
    json_object_set_new(result, "size", json_integer(9216));
    json_object_set_new(result, "name", json_string("x"));
    return 0;
}

// Returns whatever fail_error returns. MessagesTest shows that this is the code it was given, so
// the SET_FAILED case checks both the added message row and the status the frame prints for it.
int op_set_fails(json_t *, json_t *msgs)
{
    ++calls;
    return fail_error(msgs, "port_enable_set", SYS_ERR_INPUT);
}

// Leaves the result empty, so the frame's own {"empty_json": 1} row is what gets printed.
int op_quiet(json_t *, json_t *)
{
    ++calls;
    return 0;
}

// Each entry pairs an operation name with its function and a level. The cases run an entry only at
// or above that level: get runs at 1, while set and forcepower are denied at 1 and 4 and run at 7.
constexpr page_op ops[] = {
    {"get", op_get, 1},
    {"set", op_set_fails, 7},
    {"forcepower", op_quiet, 7},
};

// One frame run: the query to plant, the caller level, the page_frame flags, the expected number
// of operation calls, and the exact expected output, which may hold the placeholder @ERR@.
struct frame_case {
    const char *query;
    int level;
    unsigned flags;
    int calls;
    const char *envelope;
};

// The platform's own text for a code, so the expected messages follow sys_errStr_ret and hard-code
// no wording.
std::string error_text(int32_t rc)
{
    return sys_errStr_ret(rc);
}

class FrameTest : public ::testing::TestWithParam<frame_case> {};

TEST_P(FrameTest, PrintsTheWholeEnvelope)
{
    const frame_case &c = GetParam();
    // The frame reads the operation from the planted request, so the query must be set before
    // page_frame runs. It is cleared at the end so it does not leak into the next case.
    set_request(c.query);
    g_level = c.level;
    calls = 0;
    // The lambda captures nothing, so it reads the flags through GetParam() again. Everything
    // page_frame prints to stdout becomes `out`.
    std::string out = capture_stdout([] { page_frame(ops, level, GetParam().flags); });
    std::string expected = c.envelope;
    // 5 is the length of "@ERR@". Only the first placeholder is replaced, and SET_FAILED has just
    // one.
    size_t at = expected.find("@ERR@");
    if (at != std::string::npos)
        expected.replace(at, 5, error_text(SYS_ERR_INPUT));
    EXPECT_EQ(out, expected);
    EXPECT_EQ(calls, c.calls);
    clear_request();
}

// With no key written, the data holds the single empty_json row, so endRows and totalRows are 1
// and the status is 0.
constexpr char EMPTY_OK[] =
    R"({"response": {"data": [{"empty_json": 1}], "status": 0, "startRows": 0, "endRows": 1, "totalRows": 1}})";
constexpr char GET_OK[] =
    R"({"response": {"data": [{"size": 9216, "name": "x"}], "status": 0, "startRows": 0, "endRows": 1, "totalRows": 1}})";
// Denial adds a second row holding the permission text and sets status -1, which makes endRows and
// totalRows 2.
constexpr char DENIED[] =
    R"({"response": {"data": [{"empty_json": 1}, ["Permission denied"]], "status": -1, "startRows": 0, "endRows": 2, "totalRows": 2}})";
// The message row has the form kind|title|text. @ERR@ is filled in by the test before comparing.
constexpr char SET_FAILED[] =
    R"({"response": {"data": [{"empty_json": 1}, ["error|port_enable_set|@ERR@"]], "status": 3, "startRows": 0, "endRows": 2, "totalRows": 2}})";

// PAGE_EXACT compares whole names case by case: "Get" and "getx" run nothing and still print
// status 0. Below level 1 even get is denied.
INSTANTIATE_TEST_SUITE_P(
    Exact, FrameTest,
    ::testing::Values(frame_case{"", 7, PAGE_EXACT, 0, EMPTY_OK},                     // no operation
                      frame_case{"operation=Get", 7, PAGE_EXACT, 0, EMPTY_OK},        // wrong case names no row
                      frame_case{"operation=getx", 7, PAGE_EXACT, 0, EMPTY_OK},       // no prefix match
                      frame_case{"operation=get", 1, PAGE_EXACT, 1, GET_OK},          // keys in insertion order
                      frame_case{"operation=get", -10, PAGE_EXACT, 0, DENIED},        // no cookie: even get
                      frame_case{"operation=get", -1, PAGE_EXACT, 0, DENIED},         // expired session
                      frame_case{"operation=set", 1, PAGE_EXACT, 0, DENIED},          // user sends set
                      frame_case{"operation=set", 4, PAGE_EXACT, 0, DENIED},          // operator sends set
                      frame_case{"operation=set", 7, PAGE_EXACT, 1, SET_FAILED},      // failure message and code
                      frame_case{"operation=forcepower", 7, PAGE_EXACT, 1, EMPTY_OK})); // no key: empty_json

// PAGE_PREFIX runs the entry whose name starts the value: get_port runs get, and setting reaches
// set, which is denied at 4. PAGE_LEVEL_STATUS makes an unmatched or empty value print the caller
// level as the status, as "ge" at 7 gives 7.
INSTANTIATE_TEST_SUITE_P(
    PrefixWithLevelStatus, FrameTest,
    ::testing::Values(
        frame_case{"operation=get_port", 1, PAGE_PREFIX | PAGE_LEVEL_STATUS, 1, GET_OK},
        frame_case{"operation=setting", 4, PAGE_PREFIX | PAGE_LEVEL_STATUS, 0, DENIED},
        frame_case{"operation=forcepower_now", 7, PAGE_PREFIX | PAGE_LEVEL_STATUS, 1, EMPTY_OK},
        frame_case{"operation=ge", 7, PAGE_PREFIX | PAGE_LEVEL_STATUS, 0,
                   R"({"response": {"data": [{"empty_json": 1}], "status": 7, "startRows": 0, "endRows": 1, "totalRows": 1}})"},
        frame_case{"", 4, PAGE_PREFIX | PAGE_LEVEL_STATUS, 0,
                   R"({"response": {"data": [{"empty_json": 1}], "status": 4, "startRows": 0, "endRows": 1, "totalRows": 1}})"},
        // Without a session nothing runs and no message is added: the level is the status.
        frame_case{"operation=get", -10, PAGE_PREFIX | PAGE_LEVEL_STATUS, 0,
                   R"({"response": {"data": [{"empty_json": 1}], "status": -10, "startRows": 0, "endRows": 1, "totalRows": 1}})"},
        // Prefix lookup without the level variant: an unmatched value is status 0.
        frame_case{"operation=getall", 1, PAGE_PREFIX, 1, GET_OK},
        frame_case{"operation=xyz", 1, PAGE_PREFIX, 0, EMPTY_OK}));

// Null data drops the "data" key and all row counts are 0. An empty array gives 0 rows. A
// non-array value counts as one row, is printed escaped, and the call returns the status it was
// given.
TEST(EnvelopeTest, BareStatusAndOtherData)
{
    EXPECT_EQ(capture_stdout([] { generic_response_status(nullptr, -2); }),
              R"({"response": {"status": -2, "startRows": 0, "endRows": 0, "totalRows": 0}})");
    // The test releases its own references once each call has printed.
    json_t *empty = json_array();
    EXPECT_EQ(capture_stdout([&] { generic_response_status(empty, 0); }),
              R"({"response": {"data": [], "status": 0, "startRows": 0, "endRows": 0, "totalRows": 0}})");
    json_decref(empty);
    json_t *text = json_string("a\"b\n");
    EXPECT_EQ(capture_stdout([&] { EXPECT_EQ(generic_response_status(text, 5), 5); }),
              R"({"response": {"data": "a\"b\n", "status": 5, "startRows": 0, "endRows": 1, "totalRows": 1}})");
    json_decref(text);
}

// fail_error and fail_warning return the code they are given and append "kind|title|platform
// text". push_text appends its text as it is, so the array ends with 3 entries in call order.
TEST(MessagesTest, KindTitleAndPlatformText)
{
    json_t *msgs = json_array();
    EXPECT_EQ(fail_error(msgs, "Get System Time", SYS_ERR_FAILED), SYS_ERR_FAILED);
    EXPECT_EQ(fail_warning(msgs, "STR2LPM_rx", SYS_ERR_PORT_STR), SYS_ERR_PORT_STR);
    push_text(msgs, MSG_PERMISSION_DENIED);
    ASSERT_EQ(json_array_size(msgs), 3u);
    EXPECT_EQ(std::string(json_string_value(json_array_get(msgs, 0))),
              "error|Get System Time|" + error_text(SYS_ERR_FAILED));
    EXPECT_EQ(std::string(json_string_value(json_array_get(msgs, 1))),
              "warning|STR2LPM_rx|" + error_text(SYS_ERR_PORT_STR));
    EXPECT_STREQ(json_string_value(json_array_get(msgs, 2)), "Permission denied");
    json_decref(msgs);
}

// One header writer, the query planted before it runs, and the exact bytes it must print.
struct header_case {
    void (*writer)();
    const char *query;
    const char *bytes;
};

// Unlike the others, the zip header ends with a single CRLF and no blank line. Its file name comes
// from the "option" form value, where %0D%0A is dropped and '+' becomes a space.
TEST(HeadersTest, ExactBytes)
{
    const header_case cases[] = {
        {htmlHeader, "", "Content-type: text/html\r\n\r\n"},
        {plainHeader, "", "Content-type: text/plain\r\n\r\n"},
        {jsonHeader, "", "Content-type: text/json\r\n\r\n"},
        {noHeader, "", ""},
        {zipHeader, "option=syslog.3",
         "Content-type: application/zip\r\nContent-Disposition: attachment; filename=syslog.3\r\n"},
        // A line break in the name cannot start a header line of its own.
        {zipHeader, "option=a%0D%0ASet-Cookie:+x",
         "Content-type: application/zip\r\nContent-Disposition: attachment; filename=aSet-Cookie: x\r\n"},
        {cgiHeader, "", "Content-type: text/html\r\n\r\n"},
    };
    for (const header_case &c : cases) {
        set_request(c.query);
        // The query labels any failure, since the zip cases share one writer.
        EXPECT_EQ(capture_stdout(c.writer), c.bytes) << c.query;
    }
    // Each set_request replaces the one before, so a single clear after the loop is enough.
    clear_request();
}

} // namespace

namespace {

// The mode_get operation for get_set_frame. It writes one "value" key and counts itself like the
// others.
int op_mode(json_t *result, json_t *)
{
    ++calls;
    json_object_set_new(result, "value", json_string("Auto"));
    return 0;
}

constexpr char MODE_OK[] =
    R"({"response": {"data": [{"value": "Auto"}], "status": 0, "startRows": 0, "endRows": 1, "totalRows": 1}})";
// The envelope of a request that runs nothing: the empty_json row with the caller level as its
// status. For example, level_status(7) prints "status": 7.
std::string level_status(int level)
{
    return R"({"response": {"data": [{"empty_json": 1}], "status": )" + std::to_string(level) +
           R"(, "startRows": 0, "endRows": 1, "totalRows": 1}})";
}

} // namespace

// get_set_frame with the PoE pages' flags: "forcepower" (ten letters, level
// 7, does nothing) and "mode_get" (eight letters, level 1) only where asked.
TEST(GetSetFrameTest, ForcePowerAndModeGetAreFlags)
{
    // The envelope is a std::string here because level_status builds some of them at run time.
    const struct {
        const char *query;
        int level;
        unsigned flags;
        int calls;
        std::string envelope;
    } cases[] = {
        {"operation=forcepower", 7, PAGE_FORCEPOWER, 0, EMPTY_OK},
        {"operation=forcepowerX", 7, PAGE_FORCEPOWER | PAGE_MODE_GET, 0, EMPTY_OK},
        {"operation=forcepower", 4, PAGE_FORCEPOWER, 0, DENIED},
        {"operation=forcepowe", 7, PAGE_FORCEPOWER, 0, level_status(7)},
        {"operation=forcepower", 7, 0, 0, level_status(7)},
        {"operation=forcepower", 7, PAGE_MODE_GET, 0, level_status(7)},
        {"operation=mode_get", 1, PAGE_MODE_GET, 1, MODE_OK},
        {"operation=mode_getall", 1, PAGE_MODE_GET, 1, MODE_OK},
        {"operation=mode_ge", 1, PAGE_MODE_GET, 0, level_status(1)},
        {"operation=mode_get", 1, PAGE_FORCEPOWER, 0, level_status(1)},
        {"operation=mode_get", -10, PAGE_MODE_GET, 0, level_status(-10)},
        {"operation=get", 1, PAGE_FORCEPOWER | PAGE_MODE_GET, 1, GET_OK},
    };
    for (const auto &c : cases) {
        set_request(c.query);
        g_level = c.level;
        calls = 0;
        // The lambda captures a local copy of the flags, since it cannot use the loop's reference.
        const unsigned flags = c.flags;
        // get, set, the level source, the flags and mode_get. forcepower matches its first ten
        // letters when PAGE_FORCEPOWER is set and runs nothing. mode_get matches its first eight
        // letters only with PAGE_MODE_GET.
        std::string out = capture_stdout([flags] { get_set_frame(op_get, op_set_fails, level, flags, op_mode); });
        // Query and flags label the failure, because several cases share a query.
        EXPECT_EQ(out, c.envelope) << c.query << " " << c.flags;
        EXPECT_EQ(calls, c.calls) << c.query << " " << c.flags;
        clear_request();
    }
}
