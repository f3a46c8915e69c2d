// Port mirroring: four groups (0 to 3), each with a target port, the target
// port's ingress state and two source port sets (received and transmitted
// traffic).
//
// Result codes: SYS_ERR_OUT_OF_RANGE for a group outside 0 to 3,
// SYS_ERR_PORT_ID for a target that is no physical port or a source that is
// no logical port, SYS_ERR_INPUT for an ingress state other than 0 or 1.
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SYS_MIRROR_GROUP_NUM 4

// Switches the group off: no target, no sources, group state 0.
int32_t sal_mirror_group_del(uint32_t group);
// The target port and its state (1: a target is set).
int32_t sal_mirror_group_targetPort_get(uint32_t group, sys_logic_port_t *port, uint32_t *state);
// Sets the target port; `state` non-zero marks it set.
int32_t sal_mirror_group_targetPort_set(uint32_t group, sys_logic_port_t port, uint32_t state);
// Whether the target port still accepts ingress traffic (0 or 1).
int32_t sal_mirror_group_igrState_get(uint32_t group, uint32_t *state);
int32_t sal_mirror_group_igrState_set(uint32_t group, uint32_t state);
// The group state: 1 while the group is in use (its sources were set).
int32_t sal_mirror_group_state_get(uint32_t group, uint32_t *state);
// The source port sets; setting them puts the group in use.
int32_t sal_mirror_group_sourcePort_get(uint32_t group, sys_logic_portmask_t *rx, sys_logic_portmask_t *tx);
int32_t sal_mirror_group_sourcePort_set(uint32_t group, const sys_logic_portmask_t *rx,
                                        const sys_logic_portmask_t *tx);

#ifdef __cplusplus
}
#endif
