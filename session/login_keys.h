// One-time login keys: the browser encrypts the user name and password with
// the public part of a fresh 512-bit RSA key. The key work runs in the helper
// program webmgmt-rsa, beside this program.
#pragma once

#include <string>

inline constexpr char RSA_KEY_FOLDER[] = "/tmp/rsa";
inline constexpr char RSA_PRIVATE_KEY[] = "/tmp/rsa/private_key";
inline constexpr size_t RSA_KEY_ID_LEN = 30;
inline constexpr long RSA_KEY_LIFETIME_S = 300;
// Live keys kept at most: a flood of key requests cannot fill /tmp.
inline constexpr size_t RSA_MAX_KEYS = 64;

// Makes a new login key (after clearing out old ones) and returns its modulus
// line ("Modulus=<HEX>"); "" when no key could be made.
std::string Get_RSA_Key_Modulus();

// True for a key ID of exactly 30 hexadecimal digits.
bool key_id_valid(const char *id);

// The key file of a key ID (a real path).
std::string key_file(const char *id);

// Decrypts `data` (PKCS #1 v1.5) with the private key of `id` into `out`.
// The plaintext length, or -1.
int private_decrypt(const std::string &data, const char *id, std::string &out);

// Removes the key of `id`: a login key serves one login.
void remove_key(const char *id);
