// The per-port loop of the pages that change a set of ports and go on past
// a failing port, and the link reading the port pages share.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <vector>

#include "frontend/frame.h"
#include "frontend/messages.h"
#include "frontend/status.h"
#include "platform/port.h"
#include "platform/trunk.h"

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

// The link parameters a port page shows: the link, the configured speed and
// duplex, and the speed code and duplex in force (the live ones while the
// link is up, else the configured ones).
struct port_link {
    uint32_t link = 0;
    sys_port_speed_t speed{};
    sys_port_duplex_t duplex{};
    uint32_t speed_now = 0;
    uint32_t duplex_now = 0;
};

// Reads them in this order: link, speed, duplex, then the live speed and
// duplex. 0 or the failing call's code, with the read it belongs to in
// `title` (the live reads count as the speed's).
inline int32_t port_link_read(uint32_t port, port_link &out, const char *&title)
{
    out = port_link{};
    title = "port_linkStatus_get";
    if (int32_t rc = sal_port_linkStatus_get(port, &out.link))
        return rc;
    title = "port_speed_get";
    if (int32_t rc = sal_port_speed_get(port, &out.speed))
        return rc;
    title = "port_duplex_get";
    if (int32_t rc = sal_port_duplex_get(port, &out.duplex))
        return rc;
    out.speed_now = out.speed.speed;
    out.duplex_now = out.duplex.duplex;
    if (out.link != 1)
        return SYS_ERR_OK;
    title = "port_speed_get";
    sys_port_speedDuplex_t live{};
    if (int32_t rc = sal_port_speedDuplex_get(port, &live))
        return rc;
    if (int32_t rc = sal_port_speed_convert(live.speed, &out.speed_now))
        return rc;
    out.duplex_now = live.duplex;
    return SYS_ERR_OK;
}

// A link-aggregation group's configured members, the active ones and the
// others (standing by).
struct lag_members {
    sys_logic_portmask_t members{};
    sys_logic_portmask_t active{};
    sys_logic_portmask_t standby{};
};

// Reads them for group `trunk`: 0, or -1 with "warning|member_get|<text>" or
// "warning|activeMember_get|<text>".
inline int lag_members_read(json_t *msgs, uint32_t trunk, lag_members &out)
{
    out = lag_members{};
    if (int32_t rc = sal_trunk_member_get(trunk, &out.members)) {
        fail_warning(msgs, "member_get", rc);
        return STATUS_FAILED;
    }
    if (int32_t rc = sal_trunk_activeMember_get(trunk, &out.active)) {
        fail_warning(msgs, "activeMember_get", rc);
        return STATUS_FAILED;
    }
    for (int w = 0; w < SYS_PORTMASK_WORDS; ++w)
        out.standby.bits[w] = out.members.bits[w] & ~out.active.bits[w];
    return STATUS_OK;
}
