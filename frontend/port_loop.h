// The per-port loop of the pages that change a set of ports and go on past
// a failing port.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <vector>

#include "frontend/frame.h"
#include "frontend/messages.h"
#include "frontend/status.h"

// Calls apply(port, title) for each port in order. `apply` returns 0 or the
// failing call's result code and names the failing step in `title`; each
// failing port adds one "warning|<title>|<text>" and the loop goes on. The
// configuration is saved at the end; the status is -1 when any port failed.
template <class Apply>
int per_port_loop(json_t *msgs, const std::vector<uint32_t> &ports, Apply apply)
{
    bool failed = false;
    for (uint32_t port : ports) {
        const char *title = "";
        if (int32_t rc = apply(port, title)) {
            fail_warning(msgs, title, rc);
            failed = true;
        }
    }
    save_config();
    return failed ? STATUS_FAILED : STATUS_OK;
}
