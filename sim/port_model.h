// The simulated unit's port hardware, as switchsim sets it.
//
// Kept in the state store, one value per logical port p:
//   "hw.port.<p>"  "<link> <module> <errDisable>": <link> is
//                  "up <Mb/s> full|half" or "down"; <module> "1" when an
//                  optical module is inserted; <errDisable> "1" when the port
//                  is shut by an error-disable cause ("up 1000 full 0 0").
// Absent: ports 0 to 7 (GE1 to GE8) up at 1000 full, the others down; the
// fiber ports (GE25 to GE28) with a module; nothing error-disabled.
//
// The link a port reports is the cable's link while the port is enabled, not
// error-disabled and, on a fiber port, has a module; a group's is the link
// of its lowest-numbered member that is up, while the group is enabled and
// not error-disabled. Link speed and duplex follow the configured speed and
// duplex (a forced value, or the cable's value capped by what the port
// advertises).
#pragma once

#include <stdint.h>

// Each takes its arguments as switchsim got them; the port as a user port
// string ("GE3"). SYS_ERR_INPUT for arguments that do not fit.
//   link PORT up SPEED DUPLEX | link PORT down   (SPEED 10, 100, 1000 on
//       copper ports, 1000 or 10000 on fiber ports; DUPLEX full or half,
//       half only at 10 and 100)
//   module PORT insert|remove                     (fiber ports)
//   errdisable PORT on|off
int32_t sim_port_link_cmd(char **args);
int32_t sim_port_module_cmd(char **args);
int32_t sim_port_errdisable_cmd(char **args);

// True when the physical port's link is up as sal_port_linkStatus_get reports
// it, without that call's failure check (for the group model).
bool sim_port_link_up(uint32_t port);
// The link of any logical port as the port reports it (a group's: that of
// its lowest-numbered member that is up), its speed in Mb/s and duplex;
// false (speed 0) while down. No failure check (for the spanning tree).
bool sim_port_live_link(uint32_t port, uint32_t &speed, bool &full);
