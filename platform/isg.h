// IP source guard bindings: the table of the IP addresses (with VLAN, port
// and optionally MAC) that may send on a port. Its entries follow ports into
// a link aggregation group.
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sys_isg_bind_entry_s {
    uint8_t mac[6]; // all zero for an IP-port-VLAN binding
    uint8_t reserved0[2];
    uint32_t vid;
    uint32_t ip;   // host order
    uint32_t mask; // all ones for an IP-MAC-port-VLAN binding
    uint32_t port; // logical port
    int32_t lease;
    uint8_t used;     // 1: the entry is in use
    uint8_t with_mac; // 1: an IP-MAC-port-VLAN binding
    uint8_t reserved1[2];
    uint32_t kind; // 0 static, 1 dynamic, 2 static, 4 hidden
} sys_isg_bind_entry_t;
enum { SYS_ISG_KIND_HIDDEN = 4 };

// The size of the binding table.
uint32_t sys_isg_bindingMaxEntryNum_ret(void);
// Entry `index` (0 to the size - 1); an unused entry is all zero.
int32_t sal_isg_bind_entry_get(uint32_t index, sys_isg_bind_entry_t *entry);
// Stores a binding in a free entry, or over the entry of the same IP and VLAN.
int32_t sal_isg_bind_entry_set(const sys_isg_bind_entry_t *entry);
// Deletes the entry of the same IP and VLAN (SYS_ERR_ENTRY_NOT_FOUND: none).
int32_t sal_isg_bind_entry_del(const sys_isg_bind_entry_t *entry);

#ifdef __cplusplus
}

static_assert(sizeof(sys_isg_bind_entry_t) == 36);
static_assert(offsetof(sys_isg_bind_entry_t, vid) == 8);
static_assert(offsetof(sys_isg_bind_entry_t, ip) == 12);
static_assert(offsetof(sys_isg_bind_entry_t, mask) == 16);
static_assert(offsetof(sys_isg_bind_entry_t, port) == 20);
static_assert(offsetof(sys_isg_bind_entry_t, lease) == 24);
static_assert(offsetof(sys_isg_bind_entry_t, used) == 28);
static_assert(offsetof(sys_isg_bind_entry_t, with_mac) == 29);
static_assert(offsetof(sys_isg_bind_entry_t, kind) == 32);
#endif
