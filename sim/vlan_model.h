// Internals of the simulated VLAN model (sim/vlan.cpp) for switchsim and the
// simulator's tests.
#pragma once

#include <stdint.h>

// Creates the static VLANs first to last (1 to 4094) that do not exist yet,
// named as sal_vlan_nameStr_get names them with the prefix "VLAN", in one
// change of the store. SYS_ERR_ENTRY_EXIST when such a name is taken.
int32_t sim_vlan_create_range(uint32_t first, uint32_t last);

// Registers VLAN `vid` as a dynamic VLAN (as a VLAN registration protocol
// would) with the member ports of a user port list ("" for none). It is kept
// in the hardware model, state key "sim.vlan.dynamic.<vid>".
int32_t sim_vlan_dynamic_set(uint32_t vid, const char *ports);

// Drops this process's copy of the VLAN tables, so the next call reads the
// store afresh (after the store was replaced under a running process).
void sim_vlan_forget();
