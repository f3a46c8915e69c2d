// Messages of the envelope's message array: "kind|title|text" strings and a
// few fixed texts. The browser splits them at "|".
#pragma once

#include <jansson.h>

#include <cstdint>

inline constexpr char MSG_PERMISSION_DENIED[] = "Permission denied";
inline constexpr char MSG_ALLOC_FAIL[] = "Mes alloc fail";

// Appends a fixed text.
void push_text(json_t *msgs, const char *text);

// Appends "error|<title>|<text of rc>" and returns rc, so a failing step reads
//   return fail_error(msgs, "port_enable_set", rc);
int32_t fail_error(json_t *msgs, const char *title, int32_t rc);
// The same with "warning|…".
int32_t fail_warning(json_t *msgs, const char *title, int32_t rc);

// Appends "warning|<title>|<text of rc>" and answers -1: a failing read that
// ends a "get" reads
//   return warn_failed(msgs, "member_get", rc);
int warn_failed(json_t *msgs, const char *title, int32_t rc);

// Refuses a request with the interface's own text and status:
//   return refuse(msgs, "Invalid PVID", STATUS_BAD_VALUE);
// An early check keeps the text and status that the refused call would
// have given; a bare status tells the browser nothing.
int refuse(json_t *msgs, const char *text, int status);

// The first failing call of a sequence: its title and result code. Each
// step reads
//   if (!step("port_enable_set", sal_port_enable_set(port, 1)))
//       return;
// and the caller turns the failure into a message once:
//   if (step.failed())
//       return fail_error(msgs, step.title(), step.rc());
class step_recorder {
  public:
    // Records `rc` under `title` unless an earlier step failed; true while
    // every step so far succeeded.
    bool operator()(const char *title, int32_t rc)
    {
        if (rc_ == 0 && rc != 0) {
            rc_ = rc;
            title_ = title;
        }
        return rc_ == 0;
    }
    bool failed() const { return rc_ != 0; }
    int32_t rc() const { return rc_; }
    const char *title() const { return title_; }

  private:
    int32_t rc_ = 0;
    const char *title_ = "";
};
