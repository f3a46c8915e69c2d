// Logging in as the browser does, for tests of every page: ask for a login
// key, encrypt the Base64 of the user name and of the password with its
// public part (PKCS #1 v1.5), Base64 the results and send them with the key
// ID; then keep the session cookie.
#pragma once

#include <string>

#include "tests/support/cgi_process.h"

// The Base64 text of bytes.
std::string base64(const std::string &bytes);

// Encrypts `plain` with the public key of a modulus line ("Modulus=<HEX>",
// exponent 65537) and returns the Base64 of the ciphertext.
std::string rsa_encrypt_b64(const std::string &modulus_line, const std::string &plain);

struct login_result {
    cgi_reply reply;       // the reply of "login"
    std::string cookie;    // "SESSION_ID_HALVO=<id>", "" when none was set
    std::string key_id;    // the key ID the login used
};

// The form of an encrypted login with a fresh key of the unit.
form_fields encrypted_login_form(const std::string &root, const std::string &user, const std::string &password,
                                 std::string *key_id = nullptr);

// Logs in with an encrypted form; `env` adds environment entries to both
// requests (an existing cookie, HTTPS=on, ...).
login_result browser_login(const std::string &root, const std::string &user, const std::string &password,
                           const std::vector<std::string> &env = {});

// A GET request carrying the session cookie.
cgi_request session_request(const std::string &root, const std::string &cookie, const form_fields &form);

// The value of the Set-Cookie header line of a reply, up to ";"; "" when none.
std::string cookie_of(const cgi_reply &reply);
