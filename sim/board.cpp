// The board library of the simulated unit: what the model is.
#include <string.h>

#include "platform/sal.h"
#include "sim/profile.h"

char *fds_sys_get_model(void) { return strdup(sim::kModelName); }

const char *fds_sys_version_ret(void) { return sim::kFirmwareVersion; }

int32_t fds_sys_check_isPoEmodel(void) { return sim::kPoePorts > 0 ? 1 : 0; }

int32_t fds_sys_get_power_budget(void) { return sim::kPoeBudgetWatts; }
