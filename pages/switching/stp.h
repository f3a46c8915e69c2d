// The spanning tree page: global settings, bridge timers and priority, port
// settings and status, BPDU counters, the MST region, its instances and
// their port settings.
#pragma once

int switch_lan_stp();
