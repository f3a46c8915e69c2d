// Loop protection: the ports it has blocked, and their release.
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// The ports loop protection has blocked (mask cleared first).
int32_t sal_loop_block_ports_get(sys_logic_portmask_t *mask);
// Unblocks a port loop protection has blocked (a port not blocked is fine).
int32_t sal_loop_ports_unlock_set(uint32_t port);

#ifdef __cplusplus
}
#endif
