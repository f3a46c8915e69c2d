// Platform calls of the service query endpoint.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The unit's service password, zero-terminated, into `buf` (at least
// SERVICE_PASSWORD_SIZE bytes); "" when the unit has none.
#define SERVICE_PASSWORD_SIZE 64
int32_t quelmar_pwd_get(char *buf);

// The management IPv4 address and mask in force (host order).
int32_t sal_sys_ip_get(uint32_t *address, uint32_t *mask);

#ifdef __cplusplus
}
#endif
