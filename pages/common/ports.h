// What the port pages read of the unit's ports: how many are physical, a
// port's description, its link parameters and the members of a
// link-aggregation group.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "frontend/messages.h"
#include "platform/platform.h"
#include "platform/types.h"

// The physical ports are logical ports 0 to N-9; the last eight logical
// ports are the link-aggregation groups. The count of physical ports, which
// is also the logical port of the first group (0 on a unit of fewer ports).
uint32_t physical_port_count();
// The logical port of group `trunk` (0 to SYS_TRUNK_NUM - 1).
uint32_t lag_port(uint32_t trunk);

// The board's configuration of a port: 0 when the record is filled (the
// library also fills it when it answers SYS_ERR_BOARD_PORT_COMBO or
// SYS_ERR_BOARD_PORT_NO_PHY), else the read's result code.
inline int32_t board_port_conf_read(uint32_t port, sys_board_port_conf_t &conf)
{
    conf = sys_board_port_conf_t{};
    const int32_t rc = sal_sys_boardPortConf_get(port, &conf);
    return rc == SYS_ERR_BOARD_PORT_COMBO || rc == SYS_ERR_BOARD_PORT_NO_PHY ? SYS_ERR_OK : rc;
}

// The description of a port or a group, read into the full buffer (32
// characters and the end); 0 or the read's result code.
inline int32_t port_description_get(uint32_t port, std::string &out)
{
    char desc[SYS_PORT_DESCP_LEN] = {};
    const int32_t rc = sal_port_descp_get(port, desc);
    out.assign(desc, strnlen(desc, sizeof desc));
    return rc;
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

// Reads them in this order through `step`: "port_linkStatus_get",
// "port_speed_get", "port_duplex_get", then the live speed and duplex (which
// count as "port_speed_get"). False when a read failed. Inline, as the
// other reads of the port lists: they run for every port of every list.
inline bool port_link_read(uint32_t port, port_link &out, step_recorder &step)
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

// A link-aggregation group's configured members, the active ones and the
// others (standing by).
struct lag_members {
    sys_logic_portmask_t members{};
    sys_logic_portmask_t active{};
    sys_logic_portmask_t standby{};
};

// Reads them for group `trunk`: 0, or -1 with "warning|member_get|<text>" or
// "warning|activeMember_get|<text>".
int lag_members_read(json_t *msgs, uint32_t trunk, lag_members &out);
