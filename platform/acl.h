// Access control lists: named lists of three types (MAC, IPv4, IPv6), the
// access control entries (ACEs) of each list, the L4 port ranges the entries
// use, and the lists bound to ports.
//
// A name names one list among all three types. The lists of a type are
// numbered from 0 in the order they were made; the entries of a list from 0
// in ascending priority (an entry's key within its list). A list bound to a
// port cannot be deleted.
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// List types, which are also the binding kinds.
enum { SYS_ACL_TYPE_MAC = 1, SYS_ACL_TYPE_IPV4 = 2, SYS_ACL_TYPE_IPV6 = 3 };
// A list name: at most 32 characters, in a zero-filled buffer of 33 bytes.
#define SYS_ACL_NAME_LEN 32
#define SYS_ACL_NAME_SIZE (SYS_ACL_NAME_LEN + 1)
// An entry's action.
enum { SYS_ACL_ACTION_PERMIT = 0, SYS_ACL_ACTION_DENY = 1, SYS_ACL_ACTION_SHUTDOWN = 29 };

// Result codes of the ACL calls besides the common ones of platform/types.h:
// no list of that name, a list of that name exists already, the list has
// another type than the call names, the list is bound to a port.
enum {
    SYS_ERR_ACL_NOT_FOUND = 82,
    SYS_ERR_ACL_EXIST = 83,
    SYS_ERR_ACL_TYPE = 84,
    SYS_ERR_ACL_BOUND = 85,
};

// The fields of an entry of a MAC list. Flag bytes are 1 when the field they
// name is in use, else 0.
typedef struct sys_ace_mac_s {
    uint8_t dmac[6];
    uint8_t smac[6];
    uint8_t dmac_mask[6];
    uint8_t smac_mask[6];
    uint16_t vid;
    uint16_t ethertype;
    uint8_t dot1p;
    uint8_t dot1p_mask;
    uint8_t smac_used;
    uint8_t dmac_used;
    uint8_t vid_used;
    uint8_t ethertype_used;
    uint8_t dot1p_used;
} sys_ace_mac_t;

// The fields of an entry of an IPv4 or IPv6 list. IPv6 addresses in network
// order, IPv4 addresses host-order integers.
typedef struct sys_ace_ip_s {
    uint8_t is_ipv4; // 1 in an IPv4 list, 0 in an IPv6 list
    uint8_t sip6[16];
    uint8_t dip6[16];
    uint8_t reserved0[3];
    uint32_t sip6_prefix; // 0 to 128
    uint32_t dip6_prefix;
    uint32_t sip;
    uint32_t dip;
    uint32_t smask;
    uint32_t dmask;
    uint16_t sport; // a single L4 port
    uint16_t dport;
    uint8_t srange; // the index of an L4 port range (sal_acl_l4port_range_set)
    uint8_t drange;
    uint8_t protocol;
    uint8_t dscp; // 0 to 63
    uint8_t ipp;  // 0 to 7
    uint8_t tcp_flags;      // bit 0 fin, 1 syn, 2 rst, 3 psh, 4 ack, 5 urg
    uint8_t tcp_flags_mask; // the bits that count
    uint8_t icmp_type;
    uint8_t icmp_code;
    uint8_t reserved1;
    uint8_t sip_used;
    uint8_t dip_used;
    uint8_t sport_used;
    uint8_t dport_used;
    uint8_t srange_used;
    uint8_t drange_used;
    uint8_t protocol_used;
    uint8_t dscp_used;
    uint8_t ipp_used;
    uint8_t tcp_flags_used;
    uint8_t icmp_type_used;
    uint8_t icmp_code_used;
} sys_ace_ip_t;

// An entry (96 bytes), cleared before use. The layout follows the list's
// type; bytes that the layout does not use are zero.
typedef struct sys_ace_s {
    uint32_t priority;
    uint32_t action;
    union {
        sys_ace_mac_t mac;
        sys_ace_ip_t ip;
        uint8_t bytes[88];
    } u;
} sys_ace_t;

// An L4 port range (12 bytes, cleared): ports start to end.
typedef struct sys_acl_l4port_range_s {
    uint16_t reserved0;
    uint16_t start;
    uint16_t end;
    uint8_t reserved1[6];
} sys_acl_l4port_range_t;

// The lists bound to a port (140 bytes, cleared), and for a bind the kind
// whose name counts.
typedef struct sys_acl_binding_s {
    uint8_t reserved0[34];
    char mac_acl[SYS_ACL_NAME_SIZE];
    char ipv4_acl[SYS_ACL_NAME_SIZE];
    char ipv6_acl[SYS_ACL_NAME_SIZE];
    uint8_t reserved1[3];
    uint32_t kind;
} sys_acl_binding_t;
// The records sal_acl_entry_portBinding_get fills: one per logical port; the
// rest of the buffer is cleared.
#define SYS_ACL_BINDING_RECORDS 1032

// ---- Lists -------------------------------------------------------------------
// The number of lists of a type (another type: SYS_ERR_INPUT).
int32_t sal_acl_entry_countByType_get(uint32_t type, uint32_t *count);
// The name of list `index` of a type into `name` (SYS_ACL_NAME_SIZE bytes);
// SYS_ERR_ENTRY_NOT_FOUND past the last.
int32_t sal_acl_entry_nameByIdx_get(char *name, uint32_t type, uint32_t index);
// The type of the list `name`; SYS_ERR_ACL_NOT_FOUND when there is none.
int32_t sal_acl_entry_typeByName_get(const char *name, uint32_t *type);
// Makes an empty list: a name of 1 to 32 characters (SYS_ERR_INPUT), not in
// use by a list of any type (SYS_ERR_ACL_EXIST); SYS_ERR_TABLE_FULL past
// the model's number of lists.
int32_t sal_acl_entry_create(const char *name, uint32_t type);
// Deletes a list with its entries: SYS_ERR_ACL_NOT_FOUND, SYS_ERR_ACL_TYPE
// when it has another type, SYS_ERR_ACL_BOUND while a port has it bound.
int32_t sal_acl_entry_del(const char *name, uint32_t type);

// ---- Entries -----------------------------------------------------------------
// The number of entries of a list of a type (SYS_ERR_ACL_NOT_FOUND,
// SYS_ERR_ACL_TYPE).
int32_t sal_ace_entry_count_get(const char *name, uint32_t type, uint32_t *count);
// Entry `index` of the list in ascending priority; SYS_ERR_ENTRY_NOT_FOUND
// past the last.
int32_t sal_ace_entry_byIdx_get(const char *name, sys_ace_t *ace, uint32_t type, uint32_t index);
// Adds an entry under its priority (1 to 65535; SYS_ERR_ENTRY_EXIST when the
// list has one of that priority; SYS_ERR_TABLE_FULL past the entries a list
// holds). A record that is not of the list's layout (a flag other than 0 or
// 1, bytes the layout does not use, the IPv4 byte of the other IP type), a
// value out of its range or a range index that names no stored range is
// SYS_ERR_INPUT.
int32_t sal_ace_entry_create(const char *name, const sys_ace_t *ace);
// Replaces the entry of the same priority (SYS_ERR_ENTRY_NOT_FOUND), with the
// checks of sal_ace_entry_create.
int32_t sal_ace_entry_modify(const char *name, const sys_ace_t *ace);
// Deletes the entry of that priority (SYS_ERR_ENTRY_NOT_FOUND).
int32_t sal_ace_entry_del(const char *name, uint32_t priority);

// ---- L4 port ranges -----------------------------------------------------------
// Stores a range (start not above end; SYS_ERR_INPUT) and gives its index: a
// range stored before keeps its index, and a range that no entry uses makes
// room for a new one (SYS_ERR_TABLE_FULL when every index is in use).
int32_t sal_acl_l4port_range_set(const sys_acl_l4port_range_t *range, uint8_t *index);
// The range stored under `index` (SYS_ERR_ENTRY_NOT_FOUND).
int32_t sal_acl_l4port_range_get(sys_acl_l4port_range_t *range, uint8_t index);

// ---- Bindings ------------------------------------------------------------------
// One record per logical port with the names of the lists bound to it ("" for
// none; kind 0) into `records` (SYS_ACL_BINDING_RECORDS of them).
int32_t sal_acl_entry_portBinding_get(sys_acl_binding_t *records);
// Binds the list named in the record's field of its kind (1 to 3;
// SYS_ERR_INPUT) to the ports of `mask`, in place of the list of that kind
// they had: the list must exist (SYS_ERR_ACL_NOT_FOUND) with that type
// (SYS_ERR_ACL_TYPE); ports at or above the logical port count are
// SYS_ERR_PORT_ID.
int32_t sal_acl_entry_bind(const sys_acl_binding_t *record, const sys_logic_portmask_t *mask);
// Removes the lists of a kind from the ports of `mask`.
int32_t sal_acl_entry_unbind(uint32_t kind, const sys_logic_portmask_t *mask);

#ifdef __cplusplus
}

static_assert(sizeof(sys_ace_t) == 96);
static_assert(offsetof(sys_ace_t, u) == 8);
static_assert(offsetof(sys_ace_t, u.mac.dmac) == 8);
static_assert(offsetof(sys_ace_t, u.mac.smac) == 14);
static_assert(offsetof(sys_ace_t, u.mac.dmac_mask) == 20);
static_assert(offsetof(sys_ace_t, u.mac.smac_mask) == 26);
static_assert(offsetof(sys_ace_t, u.mac.vid) == 32);
static_assert(offsetof(sys_ace_t, u.mac.ethertype) == 34);
static_assert(offsetof(sys_ace_t, u.mac.dot1p) == 36);
static_assert(offsetof(sys_ace_t, u.mac.dot1p_mask) == 37);
static_assert(offsetof(sys_ace_t, u.mac.smac_used) == 38);
static_assert(offsetof(sys_ace_t, u.mac.dot1p_used) == 42);
static_assert(offsetof(sys_ace_t, u.ip.is_ipv4) == 8);
static_assert(offsetof(sys_ace_t, u.ip.sip6) == 9);
static_assert(offsetof(sys_ace_t, u.ip.dip6) == 25);
static_assert(offsetof(sys_ace_t, u.ip.sip6_prefix) == 44);
static_assert(offsetof(sys_ace_t, u.ip.dip6_prefix) == 48);
static_assert(offsetof(sys_ace_t, u.ip.sip) == 52);
static_assert(offsetof(sys_ace_t, u.ip.dip) == 56);
static_assert(offsetof(sys_ace_t, u.ip.smask) == 60);
static_assert(offsetof(sys_ace_t, u.ip.dmask) == 64);
static_assert(offsetof(sys_ace_t, u.ip.sport) == 68);
static_assert(offsetof(sys_ace_t, u.ip.dport) == 70);
static_assert(offsetof(sys_ace_t, u.ip.srange) == 72);
static_assert(offsetof(sys_ace_t, u.ip.drange) == 73);
static_assert(offsetof(sys_ace_t, u.ip.protocol) == 74);
static_assert(offsetof(sys_ace_t, u.ip.dscp) == 75);
static_assert(offsetof(sys_ace_t, u.ip.ipp) == 76);
static_assert(offsetof(sys_ace_t, u.ip.tcp_flags) == 77);
static_assert(offsetof(sys_ace_t, u.ip.tcp_flags_mask) == 78);
static_assert(offsetof(sys_ace_t, u.ip.icmp_type) == 79);
static_assert(offsetof(sys_ace_t, u.ip.icmp_code) == 80);
static_assert(offsetof(sys_ace_t, u.ip.sip_used) == 82);
static_assert(offsetof(sys_ace_t, u.ip.dip_used) == 83);
static_assert(offsetof(sys_ace_t, u.ip.sport_used) == 84);
static_assert(offsetof(sys_ace_t, u.ip.dport_used) == 85);
static_assert(offsetof(sys_ace_t, u.ip.srange_used) == 86);
static_assert(offsetof(sys_ace_t, u.ip.drange_used) == 87);
static_assert(offsetof(sys_ace_t, u.ip.protocol_used) == 88);
static_assert(offsetof(sys_ace_t, u.ip.dscp_used) == 89);
static_assert(offsetof(sys_ace_t, u.ip.ipp_used) == 90);
static_assert(offsetof(sys_ace_t, u.ip.tcp_flags_used) == 91);
static_assert(offsetof(sys_ace_t, u.ip.icmp_type_used) == 92);
static_assert(offsetof(sys_ace_t, u.ip.icmp_code_used) == 93);
static_assert(sizeof(sys_acl_l4port_range_t) == 12);
static_assert(offsetof(sys_acl_l4port_range_t, start) == 2);
static_assert(offsetof(sys_acl_l4port_range_t, end) == 4);
static_assert(sizeof(sys_acl_binding_t) == 140);
static_assert(offsetof(sys_acl_binding_t, mac_acl) == 34);
static_assert(offsetof(sys_acl_binding_t, ipv4_acl) == 67);
static_assert(offsetof(sys_acl_binding_t, ipv6_acl) == 100);
static_assert(offsetof(sys_acl_binding_t, kind) == 136);
#endif
