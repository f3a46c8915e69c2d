// The form readers that the port pages share: the "speed" codes and the 10G
// media type, with each page's own value for an absent field.
#include <gtest/gtest.h>

#include <string>

#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "pages/common/port_form.h"
#include "platform/port.h"
#include "tests/support/capture.h"

namespace {

struct media_case {
    const char *query;
    int32_t missing;
    int status;
    int32_t type; // the type afterwards; it starts as -7
};

TEST(PortForm, MediaTypeOfTheForm)
{
    const media_case cases[] = {
        // Absent: the page's own value (none for the port page, the
        // detected type for the dashboard).
        {"x=1", 109, STATUS_OK, 109},
        {"x=1", PORT_10G_MEDIA_AUTO, STATUS_OK, PORT_10G_MEDIA_AUTO},
        {"mt_10G=0", 109, STATUS_OK, 0},
        {"mt_10G=9", 109, STATUS_OK, 9},
        {"mt_10G=10", 109, STATUS_OK, PORT_10G_MEDIA_AUTO},
        {"mt_10G=108", PORT_10G_MEDIA_AUTO, STATUS_OK, PORT_10G_MEDIA_AUTO},
        {"mt_10G=abc", 109, STATUS_OK, 0},
        // Refused: the type is left as it was.
        {"mt_10G=109", 109, STATUS_MEDIA_RANGE, -7},
        {"mt_10G=2000", PORT_10G_MEDIA_AUTO, STATUS_MEDIA_RANGE, -7},
    };
    for (const media_case &c : cases) {
        set_request(c.query);
        int32_t type = -7;
        EXPECT_EQ(form_media10g(c.missing, type), c.status) << c.query;
        EXPECT_EQ(type, c.type) << c.query << " missing " << c.missing;
        clear_request();
    }
}

TEST(PortForm, SpeedCodes)
{
    EXPECT_EQ(speed_of_form(0).autoSpeed, 1u);
    EXPECT_EQ(speed_of_form(0).speed, 4u);
    EXPECT_EQ(speed_of_form(7).autoSpeed, 0u);
    EXPECT_EQ(speed_of_form(7).speed, 2u);
    EXPECT_EQ(speed_of_form(16).speed, 9u);
    // Codes outside the table: no speed, no auto flag.
    for (uint32_t code : {5u, 8u, 17u, UINT32_MAX}) {
        EXPECT_EQ(speed_of_form(code).autoSpeed, 0u) << code;
        EXPECT_EQ(speed_of_form(code).speed, 0u) << code;
    }
}

} // namespace

namespace {

// An object written as text prints as the same object built as values would.
TEST(TextObject, PrintsAsTheValueWould)
{
    std::string out = "[";
    text_object row(out);
    row.integer("index", 7);
    row.text("name", std::string("a\"b\xff", 4));
    row.json("any", "\"Any\"");
    row.integer("neg", -3);
    row.close();
    out += ']';
    json_ref built(json_pack("[{s:i, s:o, s:s, s:i}]", "index", 7, "name", json_string_lossy("a\"b\xff"), "any", "Any",
                             "neg", -3));
    EXPECT_EQ(out, json_text(built.get()));
    json_ref wrapped(json_preformatted(out));
    EXPECT_EQ(json_text(wrapped.get()), out);
    std::string empty;
    text_object none(empty);
    none.close();
    EXPECT_EQ(empty, "{}");
}

} // namespace
