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

// The bindings in use on a logical port (SYS_ERR_OUT_OF_RANGE for another).
int32_t sal_isg_portCurrentEntryNum_get(uint32_t port, uint32_t *count);
// Source guard on a logical port (0/1) and its verification mode (0 IP,
// other IP and MAC). The most entries of a port are rows of settings.def.
int32_t sal_isg_port_get(uint32_t port, uint32_t *state, uint32_t *mode);
int32_t sal_isg_port_set(uint32_t port, uint32_t state, uint32_t mode);

// Where the binding database is kept.
enum { SYS_ISG_DB_NONE = 0, SYS_ISG_DB_LOCAL = 1, SYS_ISG_DB_REMOTE = 2 };
enum { SYS_ISG_DB_SERVER_SIZE = 256, SYS_ISG_DB_FILE_SIZE = 129 };
typedef struct sys_isg_db_s {
    uint32_t timeout;
    uint32_t write_delay;
    uint32_t type; // SYS_ISG_DB_*
    char server[SYS_ISG_DB_SERVER_SIZE];
    char filename[SYS_ISG_DB_FILE_SIZE];
    uint8_t reserved[3];
} sys_isg_db_t;
int32_t sal_isg_db_get(sys_isg_db_t *db);
// SYS_ERR_INPUT for a type past SYS_ISG_DB_REMOTE, SYS_ERR_STRING for a text
// without its terminator.
int32_t sal_isg_db_set(const sys_isg_db_t *db);
// Deletes every binding.
int32_t sal_isg_db_clear(void);

#ifdef __cplusplus
}

static_assert(sizeof(sys_isg_db_t) == 400);
static_assert(offsetof(sys_isg_db_t, server) == 12);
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
