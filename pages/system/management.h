// How the switch itself is reached: its IPv4 and IPv6 addresses, DNS
// servers and management VLAN. Every "set" answers first and applies in a
// detached child (frontend/process.h), since a change can cut the browser
// off; the messages tell the browser where the switch will be reached.
#pragma once

// IPv4 address, netmask, gateway, DNS servers, DHCP client.
int switch_lan_ipv4_address();
// IPv6 static address, prefix, gateway, DNS servers, DHCPv6 client,
// auto-configuration, and the addresses in force.
int switch_lan_ipv6_address();
// The management VLAN and the VLANs without a routing interface.
int switch_lan_management_vlan();
// All of the above in one request.
int switch_lan_management_ipvlan();
