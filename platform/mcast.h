// Multicast snooping (IGMP for IPv4, MLD for IPv6): the global IGMP values,
// the snooping record and the querier of each static VLAN, the multicast
// database (static, learned and MVR groups, read by index), static groups,
// the router ports of each VLAN, and the MVR values the static groups must
// keep clear of. On the device these come from the switch abstraction
// library; on a host from the simulated switch (sim/mcast.cpp).
//
// The single global values are rows of platform/settings.def:
//   sal_igmp_enable_get/set           snooping on (1) or off (0, factory)
//   sal_igmp_suppre_enable_get/set    report suppression (0, 1 factory)
//   sal_igmp_unknMcastAction_get/set  unknown multicast: 0 flood (factory),
//                                     1 drop, 2 to the router ports
//   sal_igmp_lookupMode_get/set       0 by group (factory), 1 by group and
//                                     source: entries carry a source address
//   sal_mld_lookupMode_get/set        the same for MLD
//   sal_igmp_mvr_enable_get/set       MVR on (1) or off (0, factory)
//   sal_igmp_mvr_vlanId_get/set       the MVR VLAN (1 to 4094, factory 1)
// A value out of its range is refused with SYS_ERR_INPUT.
#pragma once

#include "platform/settings.h"
#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Address families of the records.
enum { SYS_MCAST_IPV4 = 0, SYS_MCAST_IPV6 = 1 };
// Kinds of a database entry: learned from reports, or static (written by
// sal_mcast_static_group_set, and the MVR groups).
enum { SYS_MCAST_ENTRY_DYNAMIC = 1, SYS_MCAST_ENTRY_STATIC = 2 };
// How a port is a member of an entry: not at all, statically, learned.
enum { SYS_MCAST_PORT_NONE = 0, SYS_MCAST_PORT_STATIC = 1, SYS_MCAST_PORT_DYNAMIC = 2 };
#define SYS_MCAST_PORTS (SYS_PORTMASK_WORDS * 32)

// The global IGMP information; operVersion is the version in force (2 or
// 3, factory 2), chosen with sal_igmp_operVersion_set.
typedef struct sys_igmp_info_s {
    uint32_t operVersion;
} sys_igmp_info_t;
int32_t sal_igmp_info_get(sys_igmp_info_t *info);
// 2 or 3, else SYS_ERR_INPUT.
int32_t sal_igmp_operVersion_set(uint8_t version);

// The snooping record of a static VLAN (vid and family are read in); the
// "_oper" values are those in force, which follow the configured ones.
// Factory: snooping off, immediate leave off, router learning on,
// robustness 2, response time 10, query interval 125, last-member interval
// 1, last-member count 2. A VLAN that is not static: SYS_ERR_ENTRY_NOT_FOUND;
// a value out of range (robustness and count 1 to 7, response 5 to 20,
// query interval 30 to 18000, last-member interval 1 to 25):
// SYS_ERR_OUT_OF_RANGE, nothing changed.
typedef struct sys_mcast_vlan_s {
    uint32_t vid;
    uint32_t family;
    uint32_t status;
    uint32_t leave;
    uint32_t learn;
    sys_logic_portmask_t staticPorts;
    sys_logic_portmask_t forbidPorts;
    uint32_t robustness, robustness_oper;
    uint32_t responseInterval, responseInterval_oper;
    uint32_t interval, interval_oper;
    uint32_t queryInterval, queryInterval_oper;
    uint32_t count, count_oper;
} sys_mcast_vlan_t;
int32_t sal_mcast_vlan_get(sys_mcast_vlan_t *record);
int32_t sal_mcast_vlan_set(const sys_mcast_vlan_t *record);

// The querier of a static VLAN (vid and family read in). state 1 makes the
// switch a querier of that version (2 or 3, factory 2; 3 only while the
// operational version is 3); status 1 while it runs, which is while its
// state, snooping in the VLAN and snooping globally are on; ip is then the
// management address, else 0. A VLAN that is not static:
// SYS_ERR_ENTRY_NOT_FOUND; a state or version out of range: SYS_ERR_INPUT.
typedef struct sys_igmp_querier_s {
    uint16_t vid;
    uint8_t family;
    uint8_t state;
    uint8_t status;
    uint8_t version;
    uint32_t ip;
} sys_igmp_querier_t;
int32_t sal_igmp_querier_get(sys_igmp_querier_t *querier);
// Sets the state and the version; status and ip are not read.
int32_t sal_igmp_querier_set(const sys_igmp_querier_t *querier);

// One entry of the multicast database. Entries are numbered 0 to size - 1
// in a stable order (family, VLAN, group, source). A group address of the
// IPv6 family is in group6/source6, of IPv4 in group/source (host order).
// life: seconds left for a learned entry, 0 for a static one. portKind
// holds SYS_MCAST_PORT_* per logical port; staticPorts the entry's static
// member ports (a subset of members).
typedef struct sys_mcast_entry_s {
    uint32_t index; // read in
    uint32_t group;
    uint32_t source;
    uint32_t life;
    uint32_t vid;
    uint32_t family;
    sys_logic_portmask_t members;
    uint8_t portKind[SYS_MCAST_PORTS];
    uint32_t kind; // SYS_MCAST_ENTRY_*
    sys_logic_portmask_t staticPorts;
    uint8_t group6[16];
    uint8_t source6[16];
} sys_mcast_entry_t;
// The number of entries of every family.
int32_t sal_mcast_databaseSize_get(uint32_t *size);
// The entry at entry->index; an index at or past the size:
// SYS_ERR_ENTRY_NOT_FOUND.
int32_t sal_mcast_database_get(sys_mcast_entry_t *entry);

// A static group: family, group address, VLAN and a port set. `add` 1 adds
// the ports to the group (made when missing), 0 removes them (the group goes
// when no port is left). The group must be an IPv4 multicast address
// (224.0.0.0/4: else SYS_ERR_IPV4_ADDR), the VLAN static
// (SYS_ERR_VLAN_ID), the ports logical ports (SYS_ERR_PORT_ID), the family
// IPv4 (SYS_ERR_NOT_SUPPORTED); `flag` is not used. Removing from a group
// that does not exist: SYS_ERR_ENTRY_NOT_FOUND.
typedef struct sys_mcast_static_group_s {
    uint32_t family;
    uint32_t group;
    uint32_t vid;
    sys_logic_portmask_t ports;
} sys_mcast_static_group_t;
int32_t sal_mcast_static_group_set(const sys_mcast_static_group_t *group, uint32_t flag, uint32_t add);
// Removes the static group of that family, group and VLAN; one that does not
// exist: SYS_ERR_ENTRY_NOT_FOUND.
int32_t sal_mcast_static_group_clear(const sys_mcast_static_group_t *group);

// The router ports of a VLAN (family and vid read in; vid 1 to 4094, else
// SYS_ERR_VLAN_ID). routerPorts are the static ones and those learned from
// queries, less the forbidden ones; expiry holds, per logical port, the
// seconds left for a learned router port (0 for the others).
typedef struct sys_mcast_router_s {
    uint32_t family;
    uint32_t vid;
    uint32_t expiry[SYS_MCAST_PORTS];
    sys_logic_portmask_t routerPorts;
    sys_logic_portmask_t staticPorts;
    sys_logic_portmask_t forbidPorts;
} sys_mcast_router_t;
int32_t sal_mcast_router_get(sys_mcast_router_t *router);
// Replace the VLAN's static or forbidden router ports (the two sets never
// overlap: a port put in one leaves the other). vid 1 to 4094
// (SYS_ERR_VLAN_ID), logical ports only (SYS_ERR_PORT_ID).
int32_t sal_mcast_router_static_port_set(uint32_t vid, uint32_t family, const sys_logic_portmask_t *ports);
int32_t sal_mcast_router_forbid_port_set(uint32_t vid, uint32_t family, const sys_logic_portmask_t *ports);

// The MVR group range, first to last address (host order; factory 0.0.0.0
// to 0.0.0.0, which holds no multicast group); first above last:
// SYS_ERR_INPUT.
int32_t sal_igmp_mvr_groupRange_get(uint32_t *first, uint32_t *last);
int32_t sal_igmp_mvr_groupRange_set(uint32_t first, uint32_t last);
// Non-zero when the entry is an MVR group: MVR on, the entry on the MVR
// VLAN and its group within the range.
int32_t sal_igmp_mvr_group_ret(const sys_mcast_entry_t *entry);

// Whether a text is an IPv4 address of a kind: 0 any, 1 unicast host
// (not 0, not multicast, not 255.255.255.255), 2 multicast (224.0.0.0/4).
// 0 when it is, else SYS_ERR_IPV4_ADDR.
int32_t sal_util_ipv4StrValidate_ret(const char *text, uint32_t kind);

#ifdef __cplusplus
}
#endif
