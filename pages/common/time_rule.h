// Daylight-saving rules of the time record (platform/time.h): the form's
// rule text, five numbers separated by "|", and the text shown to the
// browser, "M%u.%u.%u/%02u:%02u".
#pragma once

#include <cstdint>
#include <string>

#include "platform/time.h"

// The five numbers of `text` as "%u|%u|%u|%u|%u" reads them: each may have
// leading blanks and a sign (a negative number wraps), a number past 32 bits
// is 4294967295; false unless all five are there.
bool rule_numbers_parse(const char *text, uint32_t out[5]);

// Takes a start (or, with `end`, an end) rule for daylight-saving mode
// `mode`. Mode 2 (by date) reads year|month|day|hour|minute, stores the dated
// rule and clears the recurring one; modes 1, 3 and 4 read
// weekday|week|month|hour|minute, store the recurring rule and clear the
// dated one. False, the record untouched, when the text does not read or a
// field is out of range (day below 32, week 1 to 5, weekday below 7, month 1
// to 12, hour below 24, minute below 60), and for any other mode.
bool rule_apply(sys_time_t &record, uint32_t mode, bool end, const char *text);

// The rule shown: month.week.weekday of the recurring rule, or, in mode 2,
// month.day.year of the dated one, then the hour and minute.
std::string rule_text(const sys_time_t &record, bool end);
