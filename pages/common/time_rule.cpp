/*
 * Converts daylight-saving rule texts into the time record's byte fields and back:
 * rule_numbers_parse splits the five numbers, rule_apply checks them for the mode and fills either
 * the dated or the recurring fields while zeroing the other, and rule_text formats whichever set
 * the record's own mode selects.
 */
#include "pages/common/time_rule.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kModeByDate = 2;

bool recurring(uint32_t mode) { return mode == 1 || mode == 3 || mode == 4; }

} // namespace

bool rule_numbers_parse(const char *text, uint32_t out[5])
{
    if (!text)
        return false;
    const char *p = text;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            if (*p != '|')
                return false;
            ++p;
        }
        while (std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        // A sign is allowed only when a digit follows it, so "+", "-" or "-x" are refused instead
        // of reading as 0.
        const char *digits = p + (*p == '+' || *p == '-');
        if (!std::isdigit(static_cast<unsigned char>(*digits)))
            return false;
        char *end = nullptr;
        errno = 0;
        const unsigned long long v = std::strtoull(p, &end, 10);
        // A negative value wraps as unsigned: "-1" gives 2^64-1, at or above 0ull - UINT32_MAX,
        // and casts to 4294967295; "5000000000" lies between the bounds and is clamped to
        // UINT32_MAX.
        out[i] = errno == ERANGE || (v > UINT32_MAX && v < (0ull - UINT32_MAX)) ? UINT32_MAX : static_cast<uint32_t>(v);
        p = end;
    }
    return true;
}

bool rule_apply(sys_time_t &record, uint32_t mode, bool end, const char *text)
{
    uint32_t v[5];
    if ((mode != kModeByDate && !recurring(mode)) || !rule_numbers_parse(text, v))
        return false;
    uint8_t *rule = end ? record.dls_end : record.dls_start;
    uint8_t *date = end ? record.dls_date_end : record.dls_date_start;
    uint16_t &year = end ? record.dls_date_end_year : record.dls_date_start_year;
    if (mode == kModeByDate) {
        const uint32_t month = v[1], day = v[2], hour = v[3], minute = v[4];
        // Every field is checked before the first write, so a refusal leaves the record as it was.
        if (day >= 32 || month < 1 || month > 12 || hour >= 24 || minute >= 60)
            return false;
        year = static_cast<uint16_t>(v[0]);
        const uint8_t fields[4] = {uint8_t(month), uint8_t(day), uint8_t(hour), uint8_t(minute)};
        std::memcpy(date, fields, sizeof fields);
        std::memset(rule, 0, 5);
        return true;
    }
    const uint32_t weekday = v[0], week = v[1], month = v[2], hour = v[3], minute = v[4];
    if (weekday >= 7 || week < 1 || week > 5 || month < 1 || month > 12 || hour >= 24 || minute >= 60)
        return false;
    // The stored order is week, weekday, month, hour, minute, not the text's order; rule_text
    // reads r[2], r[0], r[1] to show month.week.weekday.
    const uint8_t fields[5] = {uint8_t(week), uint8_t(weekday), uint8_t(month), uint8_t(hour), uint8_t(minute)};
    std::memcpy(rule, fields, sizeof fields);
    year = 0;
    std::memset(date, 0, 4);
    return true;
}

std::string rule_text(const sys_time_t &record, bool end)
{
    char text[64];
    if (record.dls_mode == kModeByDate) {
        const uint8_t *d = end ? record.dls_date_end : record.dls_date_start;
        const unsigned year = end ? record.dls_date_end_year : record.dls_date_start_year;
        std::snprintf(text, sizeof text, "M%u.%u.%u/%02u:%02u", d[0], d[1], year, d[2], d[3]);
    } else {
        const uint8_t *r = end ? record.dls_end : record.dls_start;
        std::snprintf(text, sizeof text, "M%u.%u.%u/%02u:%02u", r[2], r[0], r[1], r[3], r[4]);
    }
    return text;
}
