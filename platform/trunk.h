// Link aggregation and LACP.
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Link aggregation ------------------------------------------------------
// Groups 0 to 7; group t is logical port N - 8 + t. Members are physical
// ports; a port is a member of one group at most.
#define SYS_TRUNK_NUM 8

// The configured member ports of group `trunk` (mask cleared first).
int32_t sal_trunk_member_get(uint32_t trunk, sys_logic_portmask_t *mask);
// The members aggregating traffic now (link up); the other members stand by.
int32_t sal_trunk_activeMember_get(uint32_t trunk, sys_logic_portmask_t *mask);
// Makes `members` (physical ports, at least one) the static group `trunk`,
// in place of its members and kind so far. A member of another group is
// refused (SYS_ERR_ENTRY_EXIST) and nothing changes.
int32_t sal_trunk_staticMember_set(uint32_t trunk, const sys_logic_portmask_t *members);
// Removes group `trunk`, static or LACP; a group without members is fine.
int32_t sal_trunk_group_del(uint32_t trunk);
// The configured members as the configuration store keeps them.
int32_t cfg_trunk_member_get(uint32_t trunk, sys_logic_portmask_t *mask);

// The load-balancing algorithm: an index into text_trunk_algo (factory
// default 0); the setter refuses an index past its last named row
// (SYS_ERR_INPUT), the getter answers what the configuration holds.
int32_t sal_trunk_hashAlgo_get(uint32_t *algo);
int32_t sal_trunk_hashAlgo_set(uint32_t algo);

// The role of a logical port in link aggregation.
enum {
    SYS_TRUNK_ROLE_NONE = 0,   // not aggregated
    SYS_TRUNK_ROLE_MEMBER = 1, // a member port of a group
    SYS_TRUNK_ROLE_EMPTY = 3,  // the logical port of a group without members
    SYS_TRUNK_ROLE_LACP = 4,   // the logical port of an LACP group
    SYS_TRUNK_ROLE_STATIC = 5, // the logical port of a static group
};
uint32_t sys_trunk_portRole_ret(uint32_t port);

// About the group of a member port or of a group's own logical port:
// SYS_TRUNK_INFO_LPORT gives the group's logical port, SYS_TRUNK_INFO_ID the
// group number. Any other port gives the port itself (LPORT) or
// SYS_TRUNK_NUM (ID).
enum { SYS_TRUNK_INFO_LPORT = 0, SYS_TRUNK_INFO_ID = 1 };
uint32_t sys_trunk_portTrunkInfo_ret(uint32_t port, uint32_t info);

// ---- LACP ------------------------------------------------------------------
// Values out of range are refused (SYS_ERR_INPUT); per-port calls take the
// physical ports only (SYS_ERR_PORT_ID).
// 1 on (factory default), 0 off.
int32_t sal_lacp_enable_get(uint32_t *enable);
int32_t sal_lacp_enable_set(uint32_t enable);
// 16-bit priorities, factory default 32768 for the system and every port.
int32_t sal_lacp_systemPriority_get(uint32_t *priority);
int32_t sal_lacp_systemPriority_set(uint32_t priority);
int32_t sal_lacp_portPriority_get(uint32_t port, uint32_t *priority);
int32_t sal_lacp_portPriority_set(uint32_t port, uint32_t priority);
// 0 long (factory default), 1 short.
int32_t sal_lacp_portTimeout_get(uint32_t port, uint32_t *timeout);
int32_t sal_lacp_portTimeout_set(uint32_t port, uint32_t timeout);
// Makes `members` the LACP group `trunk` (as sal_trunk_staticMember_set),
// and their LACP mode active (members of the LACP group `trunk` only).
int32_t sal_lacp_member_set(uint32_t trunk, const sys_logic_portmask_t *members);
int32_t sal_lacp_activeMode_set(uint32_t trunk, const sys_logic_portmask_t *members);

#ifdef __cplusplus
}
#endif
