/*
 * Builds the texts of the reply's message array. Coded messages look up the text of a result code
 * and join kind, title and text with "|". The helpers return rc or a status, so a failing step can
 * add its message and return in one statement.
 */
#include "frontend/messages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/status.h"
#include "platform/sal.h"

void push_text(json_t *msgs, const char *text)
{
    json_array_append_new(msgs, json_string(text));
}

static int32_t push_coded(json_t *msgs, const char *kind, const char *title, int32_t rc)
{
    // A code without text, or a null title, gives an empty field rather than failing.
    const char *text = sys_errStr_ret(rc);
    if (!text)
        text = "";
    if (!title)
        title = "";
    // Sums kind, two separators, title, text and the terminator. For example "error", "x", "bad"
    // gives 5+2+1+3+1 = 12 bytes for "error|x|bad".
    size_t len = std::strlen(kind) + 2 + std::strlen(title) + std::strlen(text) + 1;
    char *buf = static_cast<char *>(std::malloc(len));
    if (!buf) {
        // On allocation failure the fixed text is added in its place, and rc is still returned.
        push_text(msgs, MSG_ALLOC_FAIL);
        return rc;
    }
    std::snprintf(buf, len, "%s|%s|%s", kind, title, text);
    // A text that is not valid UTF-8 cannot become a JSON string; the message
    // still reaches the browser, with the bytes replaced.
    json_t *s = json_string(buf);
    if (!s) {
        // Every byte of 0x80 or above becomes '?', so the second json_string sees plain ASCII.
        for (char *p = buf; *p; ++p)
            if ((unsigned char)*p >= 0x80)
                *p = '?';
        s = json_string(buf);
    }
    json_array_append_new(msgs, s);
    std::free(buf);
    return rc;
}

int32_t fail_error(json_t *msgs, const char *title, int32_t rc)
{
    return push_coded(msgs, "error", title, rc);
}

int32_t fail_warning(json_t *msgs, const char *title, int32_t rc)
{
    return push_coded(msgs, "warning", title, rc);
}

int warn_failed(json_t *msgs, const char *title, int32_t rc)
{
    push_coded(msgs, "warning", title, rc);
    return STATUS_FAILED;
}

int refuse(json_t *msgs, const char *text, int status)
{
    push_text(msgs, text);
    return status;
}
