/*
 * Turns a port page's form values into port settings: the speed code through a fixed table, the
 * 10G media type under its range rule, and a description checked by the interface's string rule
 * before it is kept.
 */
#include "pages/common/port_form.h"

#include "frontend/form.h"
#include "frontend/messages.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "platform/port.h"

namespace {

struct speed_row {
    uint32_t form;
    speed_args args;
};
// Each form code maps to {autoSpeed, speed}; codes 5, 8 to 15 and above 16 are absent and give {0,
// 0}.
constexpr speed_row kSpeeds[] = {
    {0, {1, 4}}, {1, {1, 0}}, {2, {1, 1}}, {3, {1, 2}}, {4, {1, 3}}, {6, {0, 1}}, {7, {0, 2}}, {16, {0, 9}},
};

constexpr int32_t kMediaLimit = 109;    // from here refused
constexpr int32_t kMediaFixedMax = 10;  // below: a fixed type, passed unchanged

} // namespace

speed_args speed_of_form(uint32_t code)
{
    for (const speed_row &row : kSpeeds)
        if (row.form == code)
            return row.args;
    return {};
}

int form_media10g(int32_t missing, int32_t &type)
{
    if (!form_value("mt_10G")) {
        type = missing;
        return STATUS_OK;
    }
    const int32_t value = int32_t(form_ul("mt_10G"));
    if (value >= kMediaLimit)
        return STATUS_MEDIA_RANGE;
    // For example, 3 stays 3, while 10 and 108 both become PORT_10G_MEDIA_AUTO.
    type = value < kMediaFixedMax ? value : PORT_10G_MEDIA_AUTO;
    return STATUS_OK;
}

int form_description(json_t *msgs, const char *name, char *buf, size_t max)
{
    if (form_text(name, buf, max) && sal_util_string_chk(buf, 0, 0, 1) != 0)
        return fail_error(msgs, "Invalid String", STATUS_FAILED);
    return STATUS_OK;
}
