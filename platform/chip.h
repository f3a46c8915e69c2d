// Calls of the switch chip the pages make. They travel through the chip
// driver's channel (device/channel.cpp); a unit the remote-unit translation
// serves elsewhere answers 0 without a request.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The chip's CPU port of `unit` into *port; 0, or the driver's code.
int32_t rtrpc_port_cpuPortId_get(uint32_t unit, uint32_t *port);
// Switches the egress bandwidth control of one queue of a port on (1) or off
// (0); 0, or the driver's code.
int32_t rtrpc_rate_portEgrQueueBwCtrlEnable_set(uint32_t unit, uint32_t port, uint32_t queue, uint32_t enable);

#ifdef __cplusplus
}
#endif
