#include "pages/common/ports.h"

#include "frontend/form.h"
#include "frontend/status.h"
#include "platform/platform.h"

uint32_t physical_port_count()
{
    const uint32_t n = sys_logic_port_num_ret();
    return n > SYS_TRUNK_NUM ? n - SYS_TRUNK_NUM : 0;
}

uint32_t lag_port(uint32_t trunk)
{
    return physical_port_count() + trunk;
}

int32_t board_port_conf_read(uint32_t port, sys_board_port_conf_t &conf)
{
    conf = sys_board_port_conf_t{};
    const int32_t rc = sal_sys_boardPortConf_get(port, &conf);
    return rc == SYS_ERR_BOARD_PORT_COMBO || rc == SYS_ERR_BOARD_PORT_NO_PHY ? SYS_ERR_OK : rc;
}

int32_t port_description_get(uint32_t port, std::string &out)
{
    char desc[SYS_PORT_DESCP_LEN] = {};
    const int32_t rc = sal_port_descp_get(port, desc);
    out = bounded_text(desc, sizeof desc);
    return rc;
}

bool port_link_read(uint32_t port, port_link &out, step_recorder &step)
{
    out = port_link{};
    if (!step("port_linkStatus_get", sal_port_linkStatus_get(port, &out.link)) ||
        !step("port_speed_get", sal_port_speed_get(port, &out.speed)) ||
        !step("port_duplex_get", sal_port_duplex_get(port, &out.duplex)))
        return false;
    out.speed_now = out.speed.speed;
    out.duplex_now = out.duplex.duplex;
    if (out.link != 1)
        return true;
    sys_port_speedDuplex_t live{};
    if (!step("port_speed_get", sal_port_speedDuplex_get(port, &live)) ||
        !step("port_speed_get", sal_port_speed_convert(live.speed, &out.speed_now)))
        return false;
    out.duplex_now = live.duplex;
    return true;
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
