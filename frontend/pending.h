// Pending messages and dialogs that other firmware components leave in files
// for the browser: each is shown once and then deleted.
#pragma once

#include "frontend/frame.h"

int error_code_dialog();
int error_code_get_message();
// The reply of "error_code_get_message" for a caller of level `level`.
int error_code_get_message_for(level_fn level);
