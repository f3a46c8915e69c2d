// The first-hop guards: DHCP snooping (with DHCP option 82) and dynamic ARP
// inspection. Their simple per-port values and the global on/off switches
// are rows of platform/settings.def; the VLAN masks, counters and circuit
// IDs are here. IP source guard is platform/isg.h.
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// The rate limit that means no limit.
enum { SYS_GUARD_RATE_UNLIMITED = 0xFFFFF };

// VLANs 1 to 4094 with snooping (inspection) on; setting a VLAN outside them
// is SYS_ERR_VLAN_ID.
int32_t sal_dhcp_snooping_vlanmask_enable_get(sys_vlanmask_t *mask);
int32_t sal_dhcp_snooping_vlan_enable_set(uint32_t vid, uint32_t enable);
int32_t sal_dai_vlanmask_enable_get(sys_vlanmask_t *mask);
int32_t sal_dai_vlan_enable_set(uint32_t vid, uint32_t enable);

// Counters of a logical port (SYS_ERR_OUT_OF_RANGE for another port).
// DHCP snooping: forwarded, hardware-address check drops, untrusted-port
// drops, untrusted-port drops with option 82, invalid drops.
enum { SYS_DHCP_SNOOPING_MIB_COUNT = 5 };
int32_t sal_dhcp_snooping_portMib_get(uint32_t port, uint32_t *counters);
int32_t sal_dhcp_snooping_portMib_clear(uint32_t port);
// ARP inspection: forwarded, source MAC, destination MAC, source IP and
// destination IP failures, IP-MAC mismatches.
enum { SYS_DAI_MIB_COUNT = 6 };
int32_t sal_dai_portMib_get(uint32_t port, uint32_t *counters);
int32_t sal_dai_portMib_clear(uint32_t port);

// Option 82 circuit IDs: per port, up to 65 VLANs with a text each.
enum { SYS_OPT82_CID_ENTRIES = 65, SYS_OPT82_CID_LEN = 64 };
typedef struct sys_opt82_cid_entry_s {
    uint32_t vid;
    char circuit_id[SYS_OPT82_CID_LEN]; // no terminator when it is full
} sys_opt82_cid_entry_t;
// Fills all 65 entries of a logical port; a free entry has an empty text.
int32_t sal_dhcp_option82_circuitID_get(uint32_t port, sys_opt82_cid_entry_t *entries);
// Sets the text of the entry's VLAN (1 to 4094, else SYS_ERR_VLAN_ID); an
// empty text removes it. SYS_ERR_TABLE_FULL when the port has 65 others.
int32_t sal_dhcp_option82_circuitID_set(uint32_t port, const sys_opt82_cid_entry_t *entry);

// The unit's own MAC address (`kind` 1: the system's).
int32_t sal_sys_macAddr_get(uint8_t *mac, uint32_t kind);

#ifdef __cplusplus
}

static_assert(sizeof(sys_opt82_cid_entry_t) == 68);
#endif
