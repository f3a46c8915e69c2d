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

// Sends the SNMP notification of a failed login.
int32_t sal_snmp_authenticationFailure_send(void);

#ifdef __cplusplus
}
#endif
