// Fuzz target of the reader of a port's schedule text ("index2" of the port
// scheduling page, pages/common/poe.h): the input is the text. A text it
// takes holds at least one number, its schedule number is 0 to 15 and its
// profiles 1 to 15, as many numbers as the text has non-empty pieces; the
// text the page shows for it reads back to the same schedule and list.
#include "pages/common/poe.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "schedule_choice_fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    schedule_choice choice;
    if (!parse_schedule_choice(text, choice))
        return 0;
    check(choice.numbers > 0, "a text without numbers taken");
    check(choice.schedule <= kScheduleNumberMax, "a schedule number out of range");
    size_t pieces = 0, at = 0;
    while (at <= text.size()) {
        const size_t comma = text.find(',', at);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        pieces += end > at;
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    check(pieces == choice.numbers, "numbers other than the pieces");
    for (uint32_t v : choice.list)
        check(v <= 1, "a list entry other than 0 or 1");

    // The shown text reads back (a schedule of 0 is not shown: the list
    // follows a 0 then).
    const std::string shown = schedule_text(choice.schedule, choice.list.data());
    if (shown == "None") {
        check(choice.schedule == 0, "a schedule shown as None");
        for (uint32_t v : choice.list)
            check(v == 0, "profiles shown as None");
        return 0;
    }
    schedule_choice back;
    check(parse_schedule_choice(choice.schedule ? shown : "0," + shown, back), "the shown text is refused");
    check(back.schedule == choice.schedule && back.list == choice.list, "the shown text reads otherwise");
    return 0;
}
