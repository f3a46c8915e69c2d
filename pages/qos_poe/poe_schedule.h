// The PoE schedules: the fifteen schedule profiles ("poe_schedule_profile")
// and the profiles and schedule number of each PoE port
// ("poe_port_scheduling").
#pragma once

int poe_schedule_profile();
int poe_port_scheduling();
