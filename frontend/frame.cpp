/*
 * Runs one page command and prints its reply. The form value "operation" selects a row of a
 * page_op table, the caller's level is checked against that row's level, and the row's function
 * fills a fresh result object and message array. The reply array is then printed through
 * generic_response_status. get_set_frame builds a small table of its own for page_frame, while
 * page_reply and page_reply_or_nothing run a single function with no lookup. The result object is
 * released rather than freed unless WEBMGMT_FREE_AT_EXIT is defined.
 */
#include "frontend/frame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/json.h"
#include "frontend/messages.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "platform/jsonlib.h"
#include "platform/sal.h"

int generic_response_status(json_t *data, int status)
{
    // The envelope is dropped on return.
    json_ref envelope(json_response(data, status));
    // As json_dumps(envelope, 0) prints it (see json_text).
    std::string text = json_text(envelope.get());
    // Written with fwrite, so no line end is added and nothing is flushed.
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Returning the status lets a caller end with `return generic_response_status(...)`.
    return status;
}

static const page_op *find_op(std::span<const page_op> ops, const char *operation, unsigned flags)
{
    for (const page_op &op : ops) {
        // In prefix mode only strlen(op.name) bytes are compared, so "settings" matches a "set"
        // row. The first matching row in table order wins, so a shorter name placed earlier
        // captures the longer names that begin with it.
        bool match = (flags & PAGE_PREFIX) ? std::strncmp(operation, op.name, std::strlen(op.name)) == 0
                                           : std::strcmp(operation, op.name) == 0;
        if (match)
            return &op;
    }
    return nullptr;
}

namespace {

// The reply of every page command: the result object ({"empty_json": 1}
// when the operation added no key), then the messages when there are any.
void print_page_reply(json_t *result, json_t *msgs, int status)
{
    json_ref reply(json_array());
    if (json_object_size(result) == 0)
        json_object_set_new(result, "empty_json", json_integer(1));
    json_array_append(reply.get(), result);
    if (json_array_size(msgs) > 0)
        json_array_append(reply.get(), msgs);
    generic_response_status(reply.get(), status);
}

// A page's result is the process's last value: left to the exit, which
// frees it at no cost (freeing a long list costs a good part of its
// request), unless a leak checker watches.
void leave_to_exit(json_ref &result)
{
#ifndef WEBMGMT_FREE_AT_EXIT
    (void)result.release();
#else
    (void)result;
#endif
}

} // namespace

int page_frame(std::span<const page_op> ops, level_fn level, unsigned flags)
{
    json_ref result(json_object());
    json_ref msgs(json_array());
    int status = STATUS_OK;

    const char *operation = form_value("operation");
    if (flags & PAGE_LEVEL_STATUS) {
        int lvl = level();
        // With no session (level 0 or lower) or no operation, no lookup is done. The status then
        // becomes the level, and it does so also when no row matches.
        const page_op *op = (lvl > 0 && operation) ? find_op(ops, operation, flags) : nullptr;
        if (!op) {
            status = lvl;
        } else if (lvl < op->level) {
            push_text(msgs.get(), MSG_PERMISSION_DENIED);
            status = STATUS_FAILED;
        } else {
            status = op->fn(result.get(), msgs.get());
        }
    } else if (const page_op *op = operation ? find_op(ops, operation, flags) : nullptr) {
        if (level() < op->level) {
            push_text(msgs.get(), MSG_PERMISSION_DENIED);
            status = STATUS_FAILED;
        } else {
            status = op->fn(result.get(), msgs.get());
        }
    }
    // A reply is printed even when nothing ran; an untouched result prints as {"empty_json": 1}.
    print_page_reply(result.get(), msgs.get(), status);
    leave_to_exit(result);
    // The status goes only into the printed envelope; the function itself answers 0.
    return 0;
}

namespace {

int do_nothing(json_t *, json_t *) { return STATUS_OK; }

} // namespace

int get_set_frame(page_op_fn get, page_op_fn set, level_fn level, unsigned flags, page_op_fn mode_get)
{
    // The array has room for get, set and the two optional rows; n counts the rows that are
    // filled, and only those reach page_frame.
    page_op ops[4] = {{"get", get, LEVEL_USER}, {"set", set, LEVEL_ADMIN}};
    size_t n = 2;
    if (flags & PAGE_FORCEPOWER)
        ops[n++] = {"forcepower", do_nothing, LEVEL_ADMIN};
    if ((flags & PAGE_MODE_GET) && mode_get)
        ops[n++] = {"mode_get", mode_get, LEVEL_USER};
    // Prefix matching and level-as-status always apply here; the caller's flags only choose the
    // extra rows.
    return page_frame(std::span<const page_op>(ops, n), level, PAGE_PREFIX | PAGE_LEVEL_STATUS);
}

int page_reply(page_op_fn fn)
{
    json_ref result(json_object());
    json_ref msgs(json_array());
    const int status = fn(result.get(), msgs.get());
    print_page_reply(result.get(), msgs.get(), status);
    leave_to_exit(result);
    return 0;
}

int page_reply_or_nothing(page_op_fn fn)
{
    json_ref result(json_object());
    json_ref msgs(json_array());
    const int status = fn(result.get(), msgs.get());
    // With PAGE_NO_REPLY nothing is printed, but the result still goes through leave_to_exit.
    if (status != PAGE_NO_REPLY)
        print_page_reply(result.get(), msgs.get(), status);
    leave_to_exit(result);
    return 0;
}

bool require_level(int needed, level_fn level)
{
    int lvl = level();
    if (lvl >= needed)
        return true;
    // The envelope carries no data, and its status is the level itself, for example 0 with no
    // session.
    generic_response_status(nullptr, lvl);
    return false;
}

int save_config()
{
    // The answer is STATUS_OK without looking at the save, so a changing operation's final `return
    // save_config();` reports success.
    cmd_conf_startupConfig_save();
    return STATUS_OK;
}
