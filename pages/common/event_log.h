// The system event log's lines, as the PoE alerts and the system log pages
// read them: "LEVEL;TIME;TOKEN:TEXT", newest at the end of the file.
//
//   LEVEL  a severity, decimal 0 to 7
//   TIME   any text without ";"
//   TOKEN  a category name, or "%" CATEGORY "-" LEVEL "-" MNEMONIC, whose
//          level replaces the line's; it ends at the first ":" after TIME
//   TEXT   the rest of the line
//
// A line is read with at most kEventLineMax characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/types.h"

inline constexpr size_t kEventLineMax = 1023;

struct event_line {
    // The line's level, or the token's when it has one; -1 when that is not
    // a whole decimal number.
    int32_t severity = -1;
    std::string_view time, category, mnemonic, text;
    bool has_mnemonic = false;
};

// The fields of one line (without its line end; cut to kEventLineMax
// characters first). False when it lacks one: a ";" after the level, a ";"
// after the time, a ":" ending the token. The views point into `line`.
bool parse_event_line(std::string_view line, event_line &out);

// The message shown for a line: MNEMONIC ":" TEXT when the token has a
// mnemonic, else the text.
std::string event_message(const event_line &line);

// Calls fn with each line of the file at `real_path` (line ends dropped),
// from the last to the first, through a read-only mapping, until fn returns
// false. False when the file cannot be opened or mapped; an empty file has
// no lines.
bool for_each_line_backwards(const std::string &real_path, const std::function<bool(std::string_view)> &fn);

// What a log view shows: lines whose severity (the token's when it has one)
// is 0 to 7 with its bit in `severity`, and whose category has its bit in
// `category` (sal_log_catStrMaskChk_ret).
struct event_filter {
    uint32_t severity = 0, category = 0;
};
bool event_shown(const event_line &line, const event_filter &filter);

// The lines of the file that the filter shows (each line read once); false
// when the file cannot be read.
bool count_event_lines(const std::string &real_path, const event_filter &filter, uint32_t &count);

// Appends the lines the filter shows, newest first, to `out` as a JSON array
// of {"i": 1 for the newest, "timep", "catp", "severity": its name, "msgp":
// event_message} (texts that are not UTF-8 get replacement characters);
// `listed` is how many. Each line is read once. False when the file cannot
// be read (`out` then holds "[]").
bool list_event_messages(const std::string &real_path, const event_filter &filter, std::string &out,
                         uint32_t &listed);
