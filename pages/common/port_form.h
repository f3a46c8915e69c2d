// The link values a port page reads from its form: the "speed" code and the
// 10G media type "mt_10G".
#pragma once

#include <jansson.h>

#include <cstddef>
#include <cstdint>

// The speed arguments of a "speed" form code; any code the table does not
// hold gives {0, 0}.
struct speed_args {
    uint32_t autoSpeed = 0;
    uint32_t speed = 0;
};
speed_args speed_of_form(uint32_t code);

// "mt_10G" of 109 or more: the operation ends with this status, no message.
inline constexpr int STATUS_MEDIA_RANGE = 19;

// "mt_10G" into `type`: absent, `missing`; below 10 the type as it is; 10 to
// 108 all mean the detected type (PORT_10G_MEDIA_AUTO). 0, or
// STATUS_MEDIA_RANGE with `type` unchanged.
int form_media10g(int32_t missing, int32_t &type);

// A description or name of the form into `buf` (max + 1 bytes, cut to `max`,
// "" when absent), under the one string rule of the interface's texts
// (sal_util_string_chk(text, 0, 0, 1)): 0, or -1 with
// "error|Invalid String|<text of -1>" when a given text breaks it.
int form_description(json_t *msgs, const char *name, char *buf, size_t max);
