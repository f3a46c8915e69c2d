// One-time login keys: the browser encrypts the user name and password with
// the public part of a fresh 512-bit RSA key. The key work runs in the helper
// program webmgmt-rsa, beside this program.
//
// Keys are made ahead: the helper, started in the background, keeps a pool of
// them (the product value PRODUCT_LOGIN_KEY_POOL, 4 keys) in the key folder
// under the names "pool_<key ID>", which no key ID's file name can be. A key
// request takes one by renaming it to a name of its own (the rename is the
// claim: of two requests only one gets it), records the client and the time
// in it and renames it to its live name. A pool key has never been shown to
// anybody, so its life starts there, when it is handed out: the one login,
// the 300 seconds and the limits per client and in all are those of every
// live key. The request starts a refill when half the pool or less is left,
// and makes its key itself, as without a pool, only when the pool is empty.
#pragma once

#include <string>
#include <vector>

inline constexpr char RSA_KEY_FOLDER[] = "/tmp/rsa";
inline constexpr char RSA_PRIVATE_KEY[] = "/tmp/rsa/private_key";
inline constexpr size_t RSA_KEY_ID_LEN = 30;
inline constexpr long RSA_KEY_LIFETIME_S = 300;
// Live keys kept at most: a flood of key requests cannot fill /tmp.
inline constexpr size_t RSA_MAX_KEYS = 64;
// Pool keys kept at most, whatever the product value asks for.
inline constexpr size_t RSA_POOL_MAX = 16;
// Live keys kept at most for one client address: one client's flood of key
// requests only ever evicts its own keys.
inline constexpr size_t RSA_MAX_KEYS_PER_CLIENT = 4;
// The most fields one decryption run takes, and the most bytes of each.
inline constexpr size_t RSA_MAX_FIELDS = 8;
inline constexpr size_t RSA_MAX_FIELD_BYTES = 4096;

// Hands out a login key for the client at `client` (REMOTE_ADDR), after
// clearing out old ones: one of the pool, or else a new one. Returns its
// modulus line ("Modulus=<HEX>"); "" when no key could be made.
std::string Get_RSA_Key_Modulus(const char *client);

// The number of keys the pool is to hold (the product value).
size_t rsa_pool_size();

// True for a key ID of exactly 30 hexadecimal digits.
bool key_id_valid(const char *id);

// The key file of a key ID (a real path).
std::string key_file(const char *id);

// Decrypts `data` (PKCS #1 v1.5) with the private key of `id` into `out`.
// The plaintext length, or -1.
int private_decrypt(const std::string &data, const char *id, std::string &out);

// Decrypts each of `fields` (PKCS #1 v1.5) with the key file at `path`, all in
// one run of the helper: out[i] the plaintext of fields[i] and ok[i] whether
// it decrypted. False (every field failed) when the helper could not run or
// read the key, or for more than 8 fields of at most 4,096 bytes each.
bool private_decrypt_fields(const std::vector<std::string> &fields, const std::string &path,
                            std::vector<std::string> &out, std::vector<bool> &ok);

// Takes the key of `id` for one login: the key file is moved out of reach
// of every other request, atomically, so of several logins with one key
// only one gets it. The path it now has (decrypt with
// private_decrypt_fields, then remove it); "" when the key does not exist
// (any more).
std::string take_key(const char *id);

// private_decrypt with the key file at `path`.
int private_decrypt_file(const std::string &data, const std::string &path, std::string &out);
