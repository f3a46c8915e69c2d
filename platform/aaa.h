// Authentication: login method lists per access line, the local user
// accounts, the RADIUS and TACACS+ servers and the SNMP notification of a
// failed login.
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Login method codes: the entries of a login method list, tried in order.
enum {
    AAA_METHOD_EMPTY = 0,
    AAA_METHOD_NONE = 1,
    AAA_METHOD_LOCAL = 2,
    AAA_METHOD_ENABLE = 4,
    AAA_METHOD_RADIUS = 5,
    AAA_METHOD_TACACS = 6,
};
#define AAA_METHOD_LIST_LEN 6

// Access lines.
enum {
    AAA_LINE_CONSOLE = 0,
    AAA_LINE_TELNET = 1,
    AAA_LINE_SSH = 2,
    AAA_LINE_HTTP = 3,
    AAA_LINE_HTTPS = 4,
    AAA_LINE_COUNT = 5,
};

// Refusals of the servers; any other non-zero answer means the server could
// not be asked.
#define AAA_RADIUS_AUTH_REJECT 289
#define AAA_TACPLUS_AUTH_FAIL 56
#define AAA_TACPLUS_AUTH_ERROR 57

// The login method list of an access line (factory default: local only).
int32_t sal_aaa_loginAuthTypePrio_get(int32_t line, int32_t list[AAA_METHOD_LIST_LEN]);
// Sets it: any of the codes above in each entry (else SYS_ERR_INPUT).
int32_t sal_aaa_loginAuthTypePrio_set(int32_t line, const int32_t list[AAA_METHOD_LIST_LEN]);

// Local login: 0 when a slot holds exactly this user name (`index` := the
// slot), non-zero otherwise.
int32_t sal_aaa_localLoginUsername_authen(const char *username, int32_t *index);
// 0 when `password` is the password of the account in slot `index`
// (`privilege` := its privilege), non-zero for a wrong password, an empty
// slot or a slot out of range. An account without a password takes only the
// empty password.
int32_t sal_aaa_localLoginPassword_authen(int32_t index, const char *password, int32_t *privilege);

// Password kinds (sys_local_user_t.password_kind). Every password is kept
// only as a salted hash; the kind says how it came:
//   SYS_PASSWORD_NONE   0  the account has no password (only the empty
//                          password logs in);
//   SYS_PASSWORD_HASH   1  it came as a ready hash (a configuration that
//                          carries the hash, made elsewhere);
//   SYS_PASSWORD_PLAIN  2  it was set in plain text and hashed here.
// A record read from a slot carries the stored kind. In a record handed to a
// setter, PLAIN sets the plain `password`, NONE leaves the account without
// one and HASH keeps the password (and kind) the account has.

// The account in a slot (an empty slot has privilege -1).
int32_t cfg_sys_localUser_get(int32_t index, sys_local_user_t *record);
int32_t sal_sys_localUser_get(int32_t slot, sys_local_user_t *record);
// Writes the account of a slot: a user name of 1 to 32 characters used by no
// other slot (else SYS_ERR_ENTRY_EXIST), privilege 0 to 15, the password as
// its kind says (a plain password has at most 32 characters).
int32_t sal_sys_localUser_set(int32_t slot, const sys_local_user_t *record);
// Stores the account of record.username: in the slot of the account of that
// name, else in the first free slot (none free: SYS_ERR_TABLE_FULL). The
// password as its kind says; HASH for a new account is SYS_ERR_INPUT.
int32_t sal_sys_localUser_add(sys_local_user_t record);
// The same, but the password is left as it is: an existing account keeps its
// password and kind, a new account has none. record.password is not read.
int32_t sal_sys_localUserPasswdDirect_add(sys_local_user_t record);
// Deletes the account `name` and its SSH public key. 0, or a negative code:
// -SYS_ERR_ENTRY_NOT_FOUND when there is no such account, -SYS_ERR_... of
// the store otherwise.
int32_t sal_sys_localUser_del(const char *name);
// 0 when `password` is the password of the account record->username
// (`privilege` := its privilege); non-zero for a wrong password or an unknown
// account. The same check as the local login.
int32_t sal_sys_localLogin_auth(const sys_local_user_t *record, const char *password, int32_t *privilege);

// The servers: 0 admitted, AAA_RADIUS_AUTH_REJECT / AAA_TACPLUS_AUTH_FAIL /
// AAA_TACPLUS_AUTH_ERROR refused, anything else: the server could not be
// asked.
int32_t sal_aaa_radiusLoginUsername_authen(const char *username, const char *password);
int32_t sal_aaa_tacplusLogin_authen_quelmar(const char *username, const char *password);

// ---- Authentication servers ------------------------------------------------
// Eight slots (0 to 7) of each kind. A record read from a free slot has
// priority -1 and is otherwise zero. A set with slot -1 writes the slot that
// holds the same address, else the first free one (none: SYS_ERR_TABLE_FULL);
// a slot 0 to 7 is written as given. Refused records (SYS_ERR_INPUT): an
// empty address or one with control bytes, a key of more than 64 characters,
// a port outside 1 to 65535, a priority outside 0 to 65535, a timeout outside
// 1 to 30, a retry count outside 1 to 10, a usage outside 0 to 2.
// The default record (dftParam) carries the default key, timeout (and retry)
// and the record a new server starts from (its ports, priority 0); a set of
// the defaults writes only the key, timeout (and retry).
#define AAA_SERVER_SLOTS 8
#define AAA_SERVER_ADDR_LEN 255
#define AAA_SERVER_KEY_LEN 64

typedef struct sys_tacplus_server_s {
    char server[AAA_SERVER_ADDR_LEN + 1];
    uint32_t server_port;
    int32_t priority; // -1: a free slot
    char key[AAA_SERVER_KEY_LEN + 4];
    uint32_t timeout;
    uint8_t reserved1[4];
    uint8_t use_dft_key;
    uint8_t use_dft_timeout;
    uint8_t reserved2[2];
} sys_tacplus_server_t;

typedef struct sys_radius_server_s {
    char server[AAA_SERVER_ADDR_LEN + 1];
    uint8_t reserved1[4];
    uint32_t auth_port;
    uint32_t acct_port;
    char key[AAA_SERVER_KEY_LEN + 4];
    uint32_t timeout;
    uint32_t retry;
    uint8_t reserved2[4];
    uint32_t usage; // 0 login, 1 802.1X, 2 both
    int32_t priority; // -1: a free slot
    uint8_t use_dft_key;
    uint8_t use_dft_timeout;
    uint8_t use_dft_retry;
    uint8_t reserved3;
} sys_radius_server_t;

int32_t sal_tacplus_server_get(int32_t slot, sys_tacplus_server_t *record);
int32_t sal_tacplus_server_set(int32_t slot, sys_tacplus_server_t record);
// SYS_ERR_ENTRY_NOT_FOUND for a free slot.
int32_t sal_tacplus_server_del(int32_t slot);
int32_t sal_tacplus_dftParam_get(sys_tacplus_server_t *record);
int32_t sal_tacplus_dftParam_set(sys_tacplus_server_t record);

int32_t sal_radiusSrv_get(int32_t slot, sys_radius_server_t *record);
int32_t sal_radiusSrv_set(int32_t slot, sys_radius_server_t record);
int32_t sal_radiusSrv_del(int32_t slot);
int32_t sal_radiusSrv_dftParam_get(sys_radius_server_t *record);
int32_t sal_radiusSrv_dftParam_set(sys_radius_server_t record);

// ---- Login method lists and the lists of the applications -------------------
// Up to 20 named login lists (type AAA_LIST_LOGIN only, else SYS_ERR_INPUT) of
// up to five method codes closed by 0 (AAA_METHOD_LIST_LEN entries). The list
// "default" always exists (factory: local only); it can be changed but not
// deleted (SYS_ERR_INPUT). Each application (an access line) follows a list,
// "default" until one is chosen; deleting a list makes its applications
// follow "default" again. sal_aaa_loginAuthTypePrio_get gives the methods of
// the list the line follows, unless sal_aaa_loginAuthTypePrio_set gave the
// line its own methods, which hold until a list is chosen for it.
#define AAA_LIST_LOGIN 1
#define AAA_LIST_NAME_LEN 32
#define AAA_LIST_MAX 20
// Names: 1 to 32 characters without control bytes (else SYS_ERR_INPUT).
// Table full: SYS_ERR_TABLE_FULL. Codes outside the known ones, or a code
// after an empty entry: SYS_ERR_INPUT.
int32_t sal_aaa_authList_set(const char *name, const int32_t methods[AAA_METHOD_LIST_LEN], int32_t type);
// SYS_ERR_ENTRY_NOT_FOUND when there is no such list.
int32_t sal_aaa_authList_del(const char *name, int32_t type);
// The list at `index` (0 to 19, in name order; past the last: name "" and
// type 0). `name` holds 33 bytes.
int32_t sal_aaa_authList_getByIdx(int32_t index, char *name, int32_t methods[AAA_METHOD_LIST_LEN], int32_t *type);
// The list of application `appl` (AAA_LINE_*), into 33 bytes.
int32_t sal_aaa_loginAuthListName_get(int32_t appl, char *name);
// SYS_ERR_ENTRY_NOT_FOUND for a list that does not exist.
int32_t sal_aaa_loginAuthList_set(int32_t appl, const char *name);

// ---- Management access lists --------------------------------------------------
// Up to 16 named lists (names as above) of up to 64 entries each, kept in
// ascending priority; at most one list is active. An entry's priority is
// 1 to 65535 and unique in its list (SYS_ERR_ENTRY_EXIST), its service 1 to 6
// and its IPv6 prefix at most 128 (else SYS_ERR_INPUT), its ports logical
// ports of the unit (else SYS_ERR_PORT_ID); the active list cannot be deleted
// (SYS_ERR_INPUT).
#define AAA_MGMT_ACL_MAX 16
#define AAA_MGMT_ACE_MAX 64
enum {
    AAA_MGMT_SERVICE_HTTP = 1,
    AAA_MGMT_SERVICE_HTTPS = 2,
    AAA_MGMT_SERVICE_SNMP = 3,
    AAA_MGMT_SERVICE_SSH = 4,
    AAA_MGMT_SERVICE_TELNET = 5,
    AAA_MGMT_SERVICE_ALL = 6,
};
#define AAA_MGMT_ACTION_PERMIT 1

typedef struct sys_mgmt_ace_s {
    uint32_t action; // 1 permit, other values deny
    uint32_t priority;
    uint8_t is_ipv4;
    uint8_t ipv4_used;
    uint8_t is_ipv6;
    uint8_t reserved1;
    uint32_t ipv4;
    uint32_t ipv4_mask;
    uint8_t ipv6[16];
    uint32_t ipv6_prefix;
    sys_logic_portmask_t ports;
    uint8_t reserved2[4];
    uint32_t service; // AAA_MGMT_SERVICE_*
    uint8_t reserved3[12];
} sys_mgmt_ace_t;

int32_t sal_acl_mgmt_list_num_get(uint32_t *count);
// The active list's name into 33 bytes, "" when none is.
int32_t sal_acl_mgmt_class_get(char *name);
int32_t sal_acl_mgmt_class_set(const char *name);
int32_t sal_acl_mgmt_class_del(void);
// The name of list `index` (name order) into 33 bytes.
int32_t sal_acl_mgmt_name_get(char *name, uint32_t index);
int32_t sal_acl_mgmt_list_acenum_get(const char *name, uint32_t *count);
int32_t sal_acl_mgmt_list_add(const char *name);
int32_t sal_acl_mgmt_list_del(const char *name);
// `type` is 2 (an entry of the management list).
int32_t sal_acl_mgmt_ace_add(const char *name, int32_t type, const sys_mgmt_ace_t *record);
// Entry `index` in priority order.
int32_t sal_acl_mgmt_ace_get(const char *name, uint32_t index, sys_mgmt_ace_t *record);
int32_t sal_acl_mgmt_ace_del(const char *name, uint32_t priority);

// Sends the SNMP notification of a failed login.
int32_t sal_snmp_authenticationFailure_send(void);

#ifdef __cplusplus
}

static_assert(sizeof(sys_tacplus_server_t) == 344);
static_assert(offsetof(sys_tacplus_server_t, key) == 264);
static_assert(offsetof(sys_tacplus_server_t, timeout) == 332);
static_assert(offsetof(sys_tacplus_server_t, use_dft_key) == 340);
static_assert(sizeof(sys_radius_server_t) == 360);
static_assert(offsetof(sys_radius_server_t, auth_port) == 260);
static_assert(offsetof(sys_radius_server_t, key) == 268);
static_assert(offsetof(sys_radius_server_t, timeout) == 336);
static_assert(offsetof(sys_radius_server_t, usage) == 348);
static_assert(offsetof(sys_radius_server_t, priority) == 352);
static_assert(offsetof(sys_radius_server_t, use_dft_retry) == 358);
static_assert(sizeof(sys_mgmt_ace_t) == 192);
static_assert(offsetof(sys_mgmt_ace_t, ipv4) == 12);
static_assert(offsetof(sys_mgmt_ace_t, ipv6_prefix) == 36);
static_assert(offsetof(sys_mgmt_ace_t, ports) == 40);
static_assert(offsetof(sys_mgmt_ace_t, service) == 176);
#endif
