/*
 * Derives port numbers from the logical port count, with the link-aggregation groups after the
 * physical ports, and reads a group's member masks.
 */
#include "pages/common/ports.h"

#include "frontend/status.h"
#include "platform/platform.h"

uint32_t physical_port_count()
{
    const uint32_t n = sys_logic_port_num_ret();
    // Without this guard a count not above SYS_TRUNK_NUM would wrap to a huge unsigned number.
    return n > SYS_TRUNK_NUM ? n - SYS_TRUNK_NUM : 0;
}

uint32_t lag_port(uint32_t trunk)
{
    return physical_port_count() + trunk;
}

int lag_members_read(json_t *msgs, uint32_t trunk, lag_members &out)
{
    out = lag_members{};
    if (int32_t rc = sal_trunk_member_get(trunk, &out.members))
        return warn_failed(msgs, "member_get", rc);
    if (int32_t rc = sal_trunk_activeMember_get(trunk, &out.active))
        return warn_failed(msgs, "activeMember_get", rc);
    for (int w = 0; w < SYS_PORTMASK_WORDS; ++w)
        out.standby.bits[w] = out.members.bits[w] & ~out.active.bits[w];
    return STATUS_OK;
}
