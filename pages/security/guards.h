// The first-hop guard pages.
#pragma once

// "security_ds": DHCP snooping (global state, VLANs, per-port trust,
// hardware-address check and rate, counters) and DHCP option 82 (remote ID,
// per-port insertion and policy, circuit IDs per port and VLAN).
int security_ds();
// "security_dai": dynamic ARP inspection, the same shape as DHCP snooping
// without option 82.
int security_dai();
// "security_ipsg": IP source guard (per-port state, verification mode and
// entry limit, the binding table, where the binding database is kept).
int security_ipsg();
