// The web user of the current request: the product's own record, not a call
// of the switch library. The session layer names the user once it has found
// the request's session, with the code of the login method that admitted it
// (AAA_METHOD_* of platform/aaa.h: 2 a local account, 5 RADIUS, 6 TACACS+).
// One request is one process, so the record lives in the process. The
// simulated switch answers sal_sys_webUsername_get and sal_sys_webAuthType_get
// from it; a device's library knows its web user by itself.
#pragma once

#include <stdint.h>

// SYS_ERR_NULL_POINTER, or SYS_ERR_INPUT for an empty name or one longer
// than 32 characters (the record then stays as it was).
int32_t web_user_set(const char *name, uint32_t type);
// The name (into 33 bytes) and the method code; SYS_ERR_ENTRY_NOT_FOUND while
// no session has named one.
int32_t web_user_get(char *name, uint32_t *type);
