// Declarations of the simple settings listed in platform/settings.def.
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SETTING_ARGS_GLOBAL
#define SETTING_ARGS_PORT uint32_t index,
#define SETTING_ARGS_INDEX(n) uint32_t index,
#define SETTING_ARGS_PORT_ID uint32_t index,
#define SETTING_ARGS_ENTRY(n) uint32_t index,
// The range and the default are the implementation's: the setter refuses a
// number outside min to max (SYS_ERR_INPUT).
#define SETTING_INT(scope, type, get, set, key, min, max, def) \
    int32_t get(SETTING_ARGS_##scope type *value);             \
    int32_t set(SETTING_ARGS_##scope type value);
#define SETTING_TEXT(scope, size, get, set, key, def) \
    int32_t get(SETTING_ARGS_##scope char *buf);      \
    int32_t set(SETTING_ARGS_##scope const char *text);
#include "platform/settings.def"
#undef SETTING_INT
#undef SETTING_TEXT
#undef SETTING_ARGS_GLOBAL
#undef SETTING_ARGS_PORT
#undef SETTING_ARGS_INDEX
#undef SETTING_ARGS_PORT_ID
#undef SETTING_ARGS_ENTRY

#ifdef __cplusplus
}
#endif
