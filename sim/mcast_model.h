// Controls of the simulated multicast model (sim/mcast.cpp) for switchsim
// and the unit's restart: what reports, queries and MVR put into the
// database, which no page sets.
#pragma once

#include <stdint.h>

#include "sim/store.h"

// Learns `count` groups from `group` on (IPv4: the following addresses;
// IPv6: one) in VLAN `vid` (1-4094) with the member ports of a user port
// list ("" or life 0 removes them), a source ("0.0.0.0" or "::" for none) of
// the same family, living `life` seconds from the model's clock. Members
// whose link is down are not shown.
// SYS_ERR_INPUT for anything else.
int32_t sim_mcast_learn(uint32_t vid, const char *group, const char *ports, uint32_t life, const char *source,
                        uint32_t count);
// Learns logical port `port` as a router port of VLAN `vid` for `life`
// seconds (0 removes it).
int32_t sim_mcast_router_learn(uint32_t vid, uint32_t port, uint32_t life);
// An MVR group with the ports of a user port list ("" removes it).
int32_t sim_mcast_mvr_group(const char *group, const char *ports);
// In `w`: a static VLAN deleted takes its snooping record, querier, static
// groups and learned groups with it.
void sim_mcast_vlan_gone(StoreWrite &w, uint32_t vid);
// In `w`: forgets the learned groups and router ports (a restart).
void sim_mcast_forget_learned(StoreWrite &w);
