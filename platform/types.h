// Shared platform types: logical ports, port masks, VLAN masks, result codes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t sys_logic_port_t;

// Bit p mod 32 of word p div 32 stands for logical port p.
#define SYS_PORTMASK_WORDS 33
typedef struct sys_logic_portmask_s {
    uint32_t bits[SYS_PORTMASK_WORDS];
} sys_logic_portmask_t;

// Bit n stands for VLAN n (0 to 4095); pages use VLANs 1 to 4094.
#define SYS_VLAN_NUM 4096
#define SYS_VLAN_MIN 1
#define SYS_VLAN_MAX 4094
typedef struct sys_vlanmask_s {
    uint32_t bits[SYS_VLAN_NUM / 32];
} sys_vlanmask_t;

// Buffer sizes for the texts the conversions print.
#define SYS_PORT_STR_LEN 16      // one user port string
#define SYS_PORTLIST_STR_LEN 512 // a user port list of every logical port
#define SYS_VLANLIST_STR_LEN 16384 // a VLAN list; the longest, two VLANs of every three ("1-2,4-5,..."), has 12911 characters
#define SYS_IP_STR_LEN 16
#define SYS_MAC_STR_LEN 18

// Result codes. 0 is success; every other code has a text (sys_errStr_ret).
enum {
    SYS_ERR_OK = 0,
    SYS_ERR_FAILED = 1,
    SYS_ERR_NULL_POINTER = 2,
    SYS_ERR_INPUT = 3,
    SYS_ERR_OUT_OF_RANGE = 4,
    SYS_ERR_PORT_ID = 5,
    SYS_ERR_PORT_STR = 6,
    SYS_ERR_VLAN_ID = 7,
    SYS_ERR_VLAN_STR = 8,
    SYS_ERR_IPV4_ADDR = 9,
    SYS_ERR_MAC_ADDR = 10,
    SYS_ERR_ENTRY_NOT_FOUND = 11,
    SYS_ERR_ENTRY_EXIST = 12,
    SYS_ERR_TABLE_FULL = 13,
    SYS_ERR_STORE = 14,
    SYS_ERR_FILE = 15,
    SYS_ERR_NOT_SUPPORTED = 16,
    SYS_ERR_STRING = 17,
    SYS_ERR_SERVER_UNREACHABLE = 20, // no answer from an authentication server
    SYS_ERR_IMAGE_NONE = 46,         // an image bank holds no readable image
    SYS_ERR_HEX_STR = 213,
};

// A local user account (slots 0 to SYS_LOCAL_USER_SLOTS - 1).
//   privilege      negative: empty slot; 1 user, 15 administrator (7 also
//                  administrator).
//   password_kind  0 no password, 1 came as a hash, 2 set in plain text
//                  (see platform/aaa.h).
// Records read from the platform never carry a password or its hash: the
// password field is all zero.
typedef struct sys_local_user_s {
    char username[33];      // at most 32 characters
    char password[33];
    unsigned char rest[98]; // other account data, passed along unchanged
    int32_t privilege;
    uint32_t password_kind;
} sys_local_user_t;
#define SYS_LOCAL_USER_SLOTS 8
enum { SYS_PASSWORD_NONE = 0, SYS_PASSWORD_HASH = 1, SYS_PASSWORD_PLAIN = 2 };

#ifdef __cplusplus
}

static_assert(sizeof(sys_local_user_t) == 172);
static_assert(offsetof(sys_local_user_t, username) == 0);
static_assert(offsetof(sys_local_user_t, password) == 33);
static_assert(offsetof(sys_local_user_t, rest) == 66);
static_assert(offsetof(sys_local_user_t, privilege) == 164);
static_assert(offsetof(sys_local_user_t, password_kind) == 168);
#endif
