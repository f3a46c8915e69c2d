// IP conflict prevention: the binding table of the addresses the switch has
// seen and the ports where an address is in conflict. The table has as many
// entries as the IP source guard's (sys_isg_bindingMaxEntryNum_ret()).
#pragma once

#include "platform/isg.h"
#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// One entry of the binding table.
typedef struct sys_icp_bind_entry_s {
    uint8_t mac[6];
    uint8_t reserved0[6];
    uint32_t ip; // host order
    uint32_t reserved1;
    uint32_t port; // logical port
    uint32_t lease;
    uint8_t used; // 1: the entry is in use
    uint8_t reserved2[3];
    uint32_t kind; // 0 static, 1 dynamic, 2 automatic, 3 server, 4 hidden
} sys_icp_bind_entry_t;
enum { SYS_ICP_KIND_HIDDEN = 4 };

// Entry `index` (0 to the size - 1); an unused entry is all zero.
int32_t sal_icp_bind_entry_get(uint32_t index, sys_icp_bind_entry_t *entry);
// The ports where `ip` is in conflict; ip 0: the ports of every conflict.
int32_t sal_ICP_conflict_get(uint32_t ip, sys_logic_portmask_t *mask);

#ifdef __cplusplus
}

static_assert(sizeof(sys_icp_bind_entry_t) == 36);
static_assert(offsetof(sys_icp_bind_entry_t, ip) == 12);
static_assert(offsetof(sys_icp_bind_entry_t, port) == 20);
static_assert(offsetof(sys_icp_bind_entry_t, lease) == 24);
static_assert(offsetof(sys_icp_bind_entry_t, used) == 28);
static_assert(offsetof(sys_icp_bind_entry_t, kind) == 32);
#endif
