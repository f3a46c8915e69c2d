// The per-port loop of the pages that change a set of ports and go on past
// a failing port.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <vector>

#include "frontend/frame.h"
#include "frontend/messages.h"
#include "frontend/status.h"

// Calls apply(port, step) for each port in order with a fresh step recorder;
// `apply` runs its calls through it and stops at the first failing one. Each
// failing port adds one "warning|<title>|<text>" and the loop goes on. The
// configuration is saved at the end; the status is -1 when any port failed.
template <class Apply>
int per_port_loop(json_t *msgs, const std::vector<uint32_t> &ports, Apply apply)
{
    bool failed = false;
    for (uint32_t port : ports) {
        step_recorder step;
        apply(port, step);
        if (step.failed()) {
            fail_warning(msgs, step.title(), step.rc());
            failed = true;
        }
    }
    save_config();
    return failed ? STATUS_FAILED : STATUS_OK;
}
