// The simulated unit's port traffic and counters, as switchsim sets them
// (sim/mib.cpp describes the model).
#pragma once

#include <stdint.h>

#include "sim/store.h"

// Each takes its arguments as switchsim got them; SYS_ERR_INPUT for
// arguments that do not fit.
//   traffic PORT RXBYTES RXFRAMES TXBYTES TXFRAMES
//       what physical port PORT (GE1-GE28) receives and sends each second
//       from now on; the counters keep what they counted so far
//   counter PORT NAME VALUE
//       sets counter NAME of PORT (GE1-GE28, LAG1-LAG8) to VALUE (unsigned
//       64-bit); NAME is the counter's call without "sal_mib_" and "_get"
//       ("etherStatsPkts", "dot3_statsAlignmentErrors")
int32_t sim_mib_traffic_cmd(char **args);
int32_t sim_mib_counter_cmd(char **args);
// In `w`: every counter starts again from zero (a restart of the unit); the
// traffic stays.
void sim_mib_restart(StoreWrite &w);
