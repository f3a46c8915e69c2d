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

// The account in a slot (an empty slot has privilege -1).
int32_t cfg_sys_localUser_get(int32_t index, sys_local_user_t *record);
int32_t sal_sys_localUser_get(int32_t slot, sys_local_user_t *record);
// Writes the account of a slot: a user name of 1 to 32 characters used by no
// other slot (else SYS_ERR_ENTRY_EXIST), privilege 0 to 15. password_kind
// SYS_PASSWORD_PLAIN sets `password` (at most 32 characters), which is kept
// only as a salted hash; SYS_PASSWORD_HASH keeps the slot's password;
// SYS_PASSWORD_NONE leaves the account without one.
int32_t sal_sys_localUser_set(int32_t slot, const sys_local_user_t *record);
// Empties a slot.
int32_t sal_sys_localUser_del(int32_t slot);

// The servers: 0 admitted, AAA_RADIUS_AUTH_REJECT / AAA_TACPLUS_AUTH_FAIL /
// AAA_TACPLUS_AUTH_ERROR refused, anything else: the server could not be
// asked.
int32_t sal_aaa_radiusLoginUsername_authen(const char *username, const char *password);
int32_t sal_aaa_tacplusLogin_authen_quelmar(const char *username, const char *password);

// Sends the SNMP notification of a failed login.
int32_t sal_snmp_authenticationFailure_send(void);

#ifdef __cplusplus
}
#endif
