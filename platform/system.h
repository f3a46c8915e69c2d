// System services of the platform: the web login's own account, file sizes
// and the SSH public keys of the local accounts.
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// How the current web user logged in (2: a local account, the only kind that
// can own an SSH key); SYS_ERR_ENTRY_NOT_FOUND when the request has none.
int32_t sal_sys_webAuthType_get(uint32_t *type);
// The current web user's name, at most 32 characters; `name` holds 33 bytes.
// SYS_ERR_ENTRY_NOT_FOUND when the request has none.
int32_t sal_sys_webUsername_get(char *name);

// The size in bytes of the regular file at the system path `path`.
int32_t sal_sys_fileSize_get(const char *path, uint32_t *size);

// 0 when `key` is one OpenSSH public key line: "ssh-rsa", "ssh-ed25519" or
// "ecdsa-sha2-nistp256/384/521", a blank, the Base64 key blob of that type,
// and an optional comment after a blank; non-zero otherwise.
int32_t sal_sys_sshdPubkey_chk(const char *key);
// Installs `key` as the SSH public key of the local account `user`,
// replacing the one it had.
int32_t sal_sys_sshdPubkey_set(const char *key, const char *user);
// Removes the SSH public key of `user`: 0, or SYS_SSH_KEY_NONE when it has
// none.
#define SYS_SSH_KEY_NONE (-2)
int32_t sal_sys_sshdPubkey_del(const char *user);
// 0 when `user` has an SSH public key, SYS_ERR_ENTRY_NOT_FOUND otherwise.
int32_t sal_sys_sshdUserPubkey_chk(const char *user);

#ifdef __cplusplus
}
#endif
