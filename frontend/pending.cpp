/*
 * Shows the dialogs and error messages that other components leave in files. The dialog's type,
 * title, button count and labels are read from per-line files, and the message from its own file,
 * all through unit_path. Each is placed in the response envelope and printed, and afterwards the
 * message file is unlinked so the same text is not shown twice. error_code_get_message_for
 * additionally requires two form values and a level of at least 1.
 */
#include "frontend/pending.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/files.h"
#include "frontend/json.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "platform/jsonlib.h"
#include "platform/unit_path.h"
#include "session/auth.h"

namespace {

constexpr char ERROR_MSG_FILE[] = "/tmp/cgi_error_msg";
constexpr char DIALOG_MSG_FILE[] = "/tmp/cgi_dialog_msg";
constexpr char DIALOG_FORMAT[] = "/tmp/obj_de_ref/dialog_format/";
// The button count comes from a file; more buttons than a dialog can show
// are not looked for.
constexpr long MAX_DIALOG_BUTTONS = 64;

// The first line of a file, at most `max` bytes, without its line end; false
// when the file cannot be read.
bool dialog_line(const std::string &path, size_t max, std::string &out)
{
    if (!read_first_line(path.c_str(), max, out))
        return false;
    // Removes any trailing CR and LF, so "OK\r\n" becomes "OK".
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return true;
}

} // namespace

int error_code_dialog()
{
    const std::string dir = unit_path(DIALOG_FORMAT);
    std::string type, title, count, msg;
    // The reads short-circuit: the first unreadable part leaves `complete` false and the data
    // array empty. The message file is required as well.
    bool complete = dialog_line(dir + "d19_type", 15, type) && dialog_line(dir + "d19_title", 31, title) &&
                    dialog_line(dir + "d19_button_num", 7, count) &&
                    dialog_line(unit_path(DIALOG_MSG_FILE), 4095, msg);

    json_ref data(json_array());
    if (complete) {
        json_ref buttons(json_array());
        // A count that is not a number, or is negative, gives no buttons.
        long n = std::strtol(count.c_str(), nullptr, 10);
        for (long i = 1; i <= n && i <= MAX_DIALOG_BUTTONS; ++i) {
            std::string label;
            // An unreadable label file is skipped, so later labels move forward in the array.
            if (dialog_line(dir + "d19_button_" + std::to_string(i), 1023, label))
                json_array_append_new(buttons.get(), json_string_lossy(label));
        }
        json_t *dialog = json_object();
        json_object_set_new(dialog, "type", json_string_lossy(type));
        json_object_set_new(dialog, "title", json_string_lossy(title));
        // release() hands the array over, because json_object_set_new takes the reference.
        json_object_set_new(dialog, "button_action", buttons.release());
        json_object_set_new(dialog, "msg", json_string_lossy(msg));
        json_array_append_new(data.get(), dialog);
    }

    // The dialog reply always counts one row, with or without a dialog.
    json_ref envelope(json_response(data.get(), STATUS_OK));
    json_t *inner = json_object_get(envelope.get(), "response");
    json_object_set_new(inner, "endRows", json_integer(1));
    json_object_set_new(inner, "totalRows", json_integer(1));
    std::fputs(json_text(envelope.get()).c_str(), stdout);

    // The message file is removed whether or not a dialog was shown; the format files stay.
    unlink(unit_path(DIALOG_MSG_FILE).c_str());
    return 0;
}

int error_code_get_message()
{
    return error_code_get_message_for(check_authUser);
}

int error_code_get_message_for(level_fn level)
{
    // Both values only have to be present; neither is read further. Their absence is reported
    // before the level is checked.
    if (!form_value("config") || !form_value("section_name"))
        return generic_response_status(nullptr, STATUS_BAD_VALUE), 0;
    int lvl = level();
    // A caller below level 1 gets its own level as the status, with no data.
    if (lvl < 1)
        return generic_response_status(nullptr, lvl), 0;

    const std::string path = unit_path(ERROR_MSG_FILE);
    json_ref data(json_array());
    std::string label;
    // A missing message file still answers STATUS_OK, with an empty array.
    if (read_first_line(path.c_str(), 4095, label)) {
        json_t *row = json_object();
        json_object_set_new(row, "label", json_string_lossy(label));
        json_array_append_new(data.get(), row);
    }
    generic_response_status(data.get(), STATUS_OK);
    // Deleted after printing, so the label is shown only once.
    unlink(path.c_str());
    return 0;
}
