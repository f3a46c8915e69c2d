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

// ---- Firmware image banks (0 and 1) ----------------------------------------
//
// The unit runs from the active bank and starts next from the chosen one.
// A bank holds an image with a header, or none (SYS_ERR_IMAGE_NONE).
#define SYS_IMAGE_BANKS 2
#define SYS_IMAGE_VERSION_LEN 32
// The bank the unit runs from.
int32_t sal_sys_currActiveImageIdx_get(uint32_t *index);
// The bank chosen for the next start.
int32_t sal_sys_dualImageCurrSel_get(uint32_t *index);
// The header of bank `index`: a flag (non-zero: the header is valid), the
// build time in seconds since 1970, the size in bytes and the version text
// (`version` holds SYS_IMAGE_VERSION_LEN + 1 bytes). SYS_ERR_IMAGE_NONE when
// the bank holds no readable image, SYS_ERR_OUT_OF_RANGE for another bank.
int32_t sal_sys_fwImageHdrInfo_get(uint32_t index, uint32_t *flag, uint32_t *buildtime, uint32_t *size,
                                   char *version);
// The maker header of bank `index`: its kind (1: the version text carries a
// build suffix after "_"). SYS_ERR_IMAGE_NONE as above.
int32_t sal_quelsys_fwImageHdrInfo_get(uint32_t index, uint32_t *kind);
// Erases bank `index`: SYS_ERR_INPUT for the active bank.
int32_t sal_sys_dualImage_erase(uint32_t index);
// Chooses bank `index` for the next start: SYS_ERR_IMAGE_NONE for an empty
// bank, SYS_ERR_OUT_OF_RANGE for another bank.
int32_t sal_sys_dualImage_sel(uint32_t index);

#ifdef __cplusplus
}
#endif
