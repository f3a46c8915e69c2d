// Fuzz target of the reader of a daylight-saving rule text ("startFrom" and
// "startTo" of the time and date page, pages/common/time_rule.h): the input
// is the text. A rule taken in either mode has its fields in range, leaves
// the other kind of rule cleared and the rest of the record as it was, and
// the text the page shows for it reads back to the same record.
#include "pages/common/time_rule.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "time_rule_fuzz: %s\n", what);
        std::abort();
    }
}

sys_time_t filled()
{
    sys_time_t r;
    std::memset(&r, 0x5a, sizeof r);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    uint32_t v[5];
    const bool numbers = rule_numbers_parse(text.c_str(), v);
    for (uint32_t mode : {0u, 1u, 2u, 3u, 4u, 5u}) {
        for (bool end : {false, true}) {
            sys_time_t r = filled();
            const sys_time_t before = r;
            r.dls_mode = mode;
            const bool taken = rule_apply(r, mode, end, text.c_str());
            r.dls_mode = before.dls_mode;
            if (!taken) {
                check(std::memcmp(&r, &before, sizeof r) == 0, "a refused rule changed the record");
                continue;
            }
            check(numbers && mode >= 1 && mode <= 4, "a rule taken without five numbers or a mode");
            const uint8_t *rule = end ? r.dls_end : r.dls_start;
            const uint8_t *date = end ? r.dls_date_end : r.dls_date_start;
            if (mode == 2) {
                check(date[0] >= 1 && date[0] <= 12 && date[1] < 32 && date[2] < 24 && date[3] < 60,
                      "a dated field out of range");
                check(rule[0] == 0 && rule[2] == 0, "the recurring rule not cleared");
            } else {
                check(rule[0] >= 1 && rule[0] <= 5 && rule[1] < 7 && rule[2] >= 1 && rule[2] <= 12 && rule[3] < 24 &&
                          rule[4] < 60,
                      "a recurring field out of range");
                check(date[0] == 0 && (end ? r.dls_date_end_year : r.dls_date_start_year) == 0,
                      "the dated rule not cleared");
            }
            // The shown text, "M%u.%u.%u/%02u:%02u", read back.
            r.dls_mode = mode;
            const std::string shown = rule_text(r, end);
            unsigned a = 0, b = 0, c = 0, h = 0, m = 0;
            check(std::sscanf(shown.c_str(), "M%u.%u.%u/%u:%u", &a, &b, &c, &h, &m) == 5, "a shown text unread");
            char again[80];
            if (mode == 2)
                std::snprintf(again, sizeof again, "%u|%u|%u|%u|%u", c, a, b, h, m);
            else
                std::snprintf(again, sizeof again, "%u|%u|%u|%u|%u", c, b, a, h, m);
            sys_time_t back = filled();
            back.dls_mode = mode;
            check(rule_apply(back, mode, end, again), "the shown rule is refused");
            check(std::memcmp(&back, &r, sizeof r) == 0, "the shown rule reads otherwise");
        }
    }
    return 0;
}
