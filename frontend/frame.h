// The page frame: every table-driven page command reads "operation", finds its
// row, checks the caller's level, runs the operation and prints the envelope.
#pragma once

#include <jansson.h>

#include <span>

// Fills `result` with the page's keys, appends messages to `msgs`, returns the
// status (0, a platform result code, or a negative status).
using page_op_fn = int (*)(json_t *result, json_t *msgs);

struct page_op {
    const char *name;
    page_op_fn fn;
    int level; // the caller's level must be at least this
};

// Variants of the lookup, as flags of a page.
enum page_flags : unsigned {
    PAGE_EXACT = 0,
    // A row matches when "operation" begins with the row's name.
    PAGE_PREFIX = 1u << 0,
    // The caller's level is read first; with no session (level 0 or lower), a
    // missing operation or no matching row the status is the level itself.
    PAGE_LEVEL_STATUS = 1u << 1,
    // get_set_frame: "forcepower" (the first ten letters, level 7) is known
    // too; it does nothing and answers 0.
    PAGE_FORCEPOWER = 1u << 2,
    // get_set_frame: "mode_get" (the first eight letters, level 1) runs the
    // operation given for it.
    PAGE_MODE_GET = 1u << 3,
};

// The caller's privilege level.
using level_fn = int (*)();

// Runs one page command and prints its envelope. Returns 0.
int page_frame(std::span<const page_op> ops, level_fn level, unsigned flags = PAGE_EXACT);

// The pages that compare only the first three letters of "operation" with
// "get" (level 1) and "set" (level 7): "settings" is a set. With no session,
// no operation or neither word the status is the caller's level and nothing
// runs. Returns 0.
// PAGE_FORCEPOWER and PAGE_MODE_GET (with its operation `mode_get`) add the
// PoE pages' own operations after the two.
int get_set_frame(page_op_fn get, page_op_fn set, level_fn level, unsigned flags = 0,
                  page_op_fn mode_get = nullptr);

// For the commands that check the level themselves and do one thing: runs
// the operation function and prints its envelope as the frame does. Returns 0.
int page_reply(page_op_fn fn);
// As page_reply, but nothing is printed after the response header when the
// function returns PAGE_NO_REPLY (a reading command whose library call failed).
inline constexpr int PAGE_NO_REPLY = -0x7fffffff - 1;
int page_reply_or_nothing(page_op_fn fn);

// Prints the envelope of `data` (may be nullptr) and `status` without a line
// end; returns status. `data` stays the caller's.
int generic_response_status(json_t *data, int status);

// For the commands outside the frame that need a level: true when the caller
// has at least `needed`; otherwise prints the envelope whose status is the
// caller's level (no data) and returns false.
bool require_level(int needed, level_fn level);

// Saves the running configuration as the startup configuration; a changing
// operation ends with `return save_config();` once all its calls succeeded.
int save_config();
