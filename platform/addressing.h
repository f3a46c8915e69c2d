// The switch's own addresses on the management network: the IPv4 address
// (static or from a DHCP server), the IPv6 addresses (static, DHCPv6 client
// or stateless auto-configuration), the DNS servers of both families, and
// the routing interfaces whose subnets the management address must stay out
// of. Configured values (what a set stores, what the startup configuration
// keeps) and the values in force (what the unit answers on) are kept apart:
// the getters without "static" read the ones in force. The IPv6 addresses in
// force are listed by the system's "ifconfig eth0", not by a call.
// The simulated switch: sim/addressing.cpp.
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SYS_IPV6_LEN 16     // an IPv6 address, network order
#define SYS_IPV6_STR_LEN 46 // its text, end included
#define SYS_DNS_STR_LEN 46  // a DNS server's text, end included

// Kinds of DNS server of sal_sys_dnsNameServer_get/_set (index 0 or 1).
enum {
    SYS_DNS_IPV4 = 0,      // IPv4 servers set by hand
    SYS_DNS_IPV6 = 1,      // IPv6 servers
    SYS_DNS_IPV4_DHCP = 2, // IPv4 servers learned by DHCP (read only)
};

// IPv4 (host order). sal_sys_ip_get (platform/service.h) and
// sal_sys_gateway_get read the values in force: the static ones, or with
// the DHCP client on (sal_sys_dhcp_get/_set, platform/settings.def) the
// lease's (0 while there is none). A gateway of 0 is none.
int32_t sal_sys_staticIp_get(uint32_t *address, uint32_t *mask);
int32_t sal_sys_ip_set(uint32_t address, uint32_t mask);
int32_t sal_sys_staticGateway_get(uint32_t *gateway);
int32_t sal_sys_gateway_get(uint32_t *gateway);
int32_t sal_sys_gateway_set(uint32_t gateway);

// DNS servers as text ("" for none) in buffers of SYS_DNS_STR_LEN bytes. A
// set takes an address of the kind's family or "" (clears); kind 2 cannot
// be set (SYS_ERR_INPUT).
int32_t sal_sys_dnsNameServer_get(uint32_t kind, uint32_t index, char *text);
int32_t sal_sys_dnsNameServer_set(uint32_t kind, uint32_t index, const char *text);

// IPv6 (addresses of SYS_IPV6_LEN bytes; all zero is none; a prefix length
// at most 128). The static address and gateway are the configured ones;
// sal_sys_ipv6Address_set and sal_sys_ipv6Gateway_set put an address and a
// gateway in force at once, sal_sys_ipv6_rebuild puts the configured ones in
// force again. The DHCPv6 client and auto-configuration are
// sal_sys_dhcp6c_get/_set and sal_sys_ipv6Autoconf_get/_set
// (platform/settings.def).
int32_t sal_sys_staticIpv6Address_get(uint8_t *address, uint8_t *prefix);
int32_t sal_sys_staticIpv6Address_set(const uint8_t *address, uint8_t prefix);
int32_t sal_sys_ipv6Address_set(const uint8_t *address, uint8_t prefix);
int32_t sal_sys_staticIpv6Gateway_get(uint8_t *gateway);
int32_t sal_sys_staticIpv6Gateway_set(const uint8_t *gateway);
int32_t sal_sys_ipv6Gateway_get(uint8_t *gateway);
int32_t sal_sys_ipv6Gateway_set(const uint8_t *gateway);
int32_t sal_sys_ipv6_rebuild(void);

// A routing interface as sal_l3_intf_dump lists it (64 bytes).
typedef struct sys_l3_intf_s {
    uint32_t vid;
    uint8_t reserved[28];
    uint32_t ip;   // IPv4 address, host order
    uint32_t mask; // its netmask
    uint8_t reserved2[24];
} sys_l3_intf_t;

// The routing interfaces: `*list` a new array of `*count` entries (malloc;
// the caller frees it; nullptr when there is none).
int32_t sal_l3_intf_dump(uint32_t *count, sys_l3_intf_t **list);
// The VLANs that carry a routing interface.
int32_t sal_l3_vlanList_get(sys_vlanmask_t *mask);

#ifdef __cplusplus
}

static_assert(sizeof(sys_l3_intf_t) == 64);
static_assert(offsetof(sys_l3_intf_t, ip) == 32);
static_assert(offsetof(sys_l3_intf_t, mask) == 36);
#endif
