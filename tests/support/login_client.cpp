/*
 * Acts as the browser in the login exchange. It asks the unit's CGI for an RSA modulus and
 * encrypts the credentials with OpenSSL's PKCS #1 v1.5 padding. It sends the login form with the
 * key ID and pulls the session cookie out of the reply. session_request then turns that cookie
 * into an HTTP_COOKIE entry on later requests.
 */
#include "tests/support/login_client.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <gtest/gtest.h>

#include <vector>

std::string base64(const std::string &bytes)
{
    // Four characters for every three bytes, rounded up, plus the NUL that EVP_EncodeBlock writes;
    // e.g. 4 bytes need 9. The returned length n leaves out the NUL.
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char *>(bytes.data()), (int)bytes.size());
    return std::string(reinterpret_cast<char *>(out.data()), size_t(n));
}

std::string rsa_encrypt_b64(const std::string &modulus_line, const std::string &plain)
{
    // The text after the first '=' (the whole line when there is none, since npos + 1 is 0),
    // without trailing CR or LF.
    std::string hex = modulus_line.substr(modulus_line.find('=') + 1);
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r'))
        hex.pop_back();
    BIGNUM *n = nullptr, *e = nullptr;
    BN_hex2bn(&n, hex.c_str());
    BN_dec2bn(&e, "65537");
    OSSL_PARAM_BLD *bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n);
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e);
    OSSL_PARAM *params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY *key = nullptr;
    std::string out;
    // The modulus and exponent become a public key. The first encrypt call, with a null buffer,
    // only reports the ciphertext size; the second call writes the ciphertext.
    if (ctx && EVP_PKEY_fromdata_init(ctx) > 0 && EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) > 0) {
        EVP_PKEY_CTX *enc = EVP_PKEY_CTX_new(key, nullptr);
        size_t len = 0;
        if (enc && EVP_PKEY_encrypt_init(enc) > 0 && EVP_PKEY_CTX_set_rsa_padding(enc, RSA_PKCS1_PADDING) > 0 &&
            EVP_PKEY_encrypt(enc, nullptr, &len, reinterpret_cast<const unsigned char *>(plain.data()),
                             plain.size()) > 0) {
            std::vector<unsigned char> buf(len);
            if (EVP_PKEY_encrypt(enc, buf.data(), &len, reinterpret_cast<const unsigned char *>(plain.data()),
                                 plain.size()) > 0)
                out = base64(std::string(reinterpret_cast<char *>(buf.data()), len));
        }
        EVP_PKEY_CTX_free(enc);
    }
    // Any failing step leaves out empty, so a single expectation covers them all.
    EXPECT_FALSE(out.empty()) << "could not encrypt with " << modulus_line;
    // The free calls accept null, so objects that were never made are harmless to free.
    EVP_PKEY_free(key);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    BN_free(n);
    BN_free(e);
    return out;
}

form_fields encrypted_login_form(const std::string &root, const std::string &user, const std::string &password,
                                 std::string *key_id)
{
    cgi_reply key = run_cgi(get_request(root, {{"action", "get_RSA_Key"}}));
    EXPECT_EQ(key.headers, std::vector<std::string>{"Content-type: text/plain"});
    const std::string &line = key.body;
    EXPECT_EQ(line.rfind("Modulus=", 0), 0u) << line;
    // The key ID is the 30 characters after "Modulus=" (8 characters), taken only when the line is
    // at least 38 long; otherwise it is "".
    std::string id = line.size() >= 38 ? line.substr(8, 30) : "";
    if (key_id)
        *key_id = id;
    return {{"action", "login"},
            {"keyPath", id},
            {"loginUser", rsa_encrypt_b64(line, base64(user))},
            {"loginPwd", rsa_encrypt_b64(line, base64(password))}};
}

std::string cookie_of(const cgi_reply &reply)
{
    for (const std::string &h : reply.headers) {
        const std::string prefix = "Set-Cookie: ";
        if (h.rfind(prefix, 0) == 0)
            return h.substr(prefix.size(), h.find(';') - prefix.size());
    }
    return {};
}

login_result browser_login(const std::string &root, const std::string &user, const std::string &password,
                           const std::vector<std::string> &env)
{
    login_result r;
    // Two CGI runs: the key request goes without env, and env is put only on the login request.
    cgi_request req = get_request(root, encrypted_login_form(root, user, password, &r.key_id));
    req.env = env;
    r.reply = run_cgi(req);
    r.cookie = cookie_of(r.reply);
    return r;
}

cgi_request session_request(const std::string &root, const std::string &cookie, const form_fields &form)
{
    cgi_request req = get_request(root, form);
    // An empty cookie sends no HTTP_COOKIE at all, which makes the request anonymous.
    if (!cookie.empty())
        req.env.push_back("HTTP_COOKIE=" + cookie);
    return req;
}
