// The PoE controller and the hardware monitor. Their settings are rows of
// platform/settings.def (cfg_poe_*); their state reaches the pages as the
// JSON status files the two processes write:
//
//   POE_STATUS_FILE      {"consume": watts, "port": [state of each PoE port:
//                        0 off, 1 searching, 2 delivering, or the
//                        controller's own code], "portpow": [watts of each]}
//   MONITOR_STATUS_FILE  {"temperature": {"board": degrees},
//                        "fan": {"fan1": state, "fan2": state}}
#pragma once

#define POE_STATUS_FILE "/var/log/poelog.json"
#define MONITOR_STATUS_FILE "/tmp/monitor_status.json"
