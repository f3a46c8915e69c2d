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
