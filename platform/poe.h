// The PoE controller and the hardware monitor. Their settings are rows of
// platform/settings.def (cfg_poe_*); their state reaches the pages as the
// JSON status files the two processes write:
//
//   POE_STATUS_FILE      {"consume": watts, "port": [state of each PoE port:
//                        0 off, 1 searching, 2 delivering, 3 cut over the
//                        power budget, 4 cut over its power limit, or the
//                        controller's own code], "portpow": [watts of each]}
//
// The live controller is driven and read through its tool, "quelpoe" (the
// pages' pages/common/poe.h); its power events go to the system event log.
//   MONITOR_STATUS_FILE  {"temperature": {"board": degrees},
//                        "fan": {"fan1": state, "fan2": state}}
#pragma once

#include "platform/types.h"

#define POE_STATUS_FILE "/var/log/poelog.json"
#define MONITOR_STATUS_FILE "/tmp/monitor_status.json"

#ifdef __cplusplus
extern "C" {
#endif

// The schedule profiles 1 to 15 in the profile list of PoE port `port` (0 to
// 23): entry k-1 is 1 when profile k is in it, else 0. The setter refuses an
// entry other than 0 or 1 (SYS_ERR_INPUT) and a port out of range
// (SYS_ERR_OUT_OF_RANGE).
#define POE_SCHEDULE_PROFILES 15
int32_t cfg_poe_port_schedule_list_no_get(uint32_t port, uint32_t *list);
int32_t cfg_poe_port_schedule_list_no_set(uint32_t port, const uint32_t *list);

#ifdef __cplusplus
}
#endif
