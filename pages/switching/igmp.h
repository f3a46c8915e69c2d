// The IGMP snooping pages.
#pragma once

// Lookup modes of IGMP and MLD snooping and the action for unknown
// multicast.
int switch_lan_igmp_properties();
// Snooping on or off, the IGMP version and report suppression; the snooping
// values of each static VLAN.
int switch_lan_igmp_setting();
// The IGMP querier of each static VLAN.
int switch_lan_igmp_querier_setting();
// The static multicast groups: list, add, change ports, delete.
int switch_lan_igmp_static_group();
// The multicast group table (IPv4 groups of the database).
int switch_lan_igmp_group_table();
// The multicast router ports of each VLAN: list, set, change.
int switch_lan_igmp_router_table();
