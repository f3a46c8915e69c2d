// webmgmt-rsa: the login key work, kept out of the CGI program so that the
// program itself starts without libcrypto.
//
//   webmgmt-rsa newkey DIR [CLIENT]
//                              makes a 512-bit login key, writes it to
//                              DIR/private_key_<key ID> (mode 0600) and prints
//                              its modulus line "Modulus=<HEX>"; CLIENT, the
//                              client's address in hexadecimal, is kept with it
//   webmgmt-rsa decrypt FILE   decrypts standard input (PKCS #1 v1.5) with the
//                              private key of the key file FILE and writes the
//                              plaintext to standard output
//
// A key file holds the private key in PEM form, the modulus line, with a
// CLIENT the line "Client=<CLIENT>", and a line with its creation time in
// seconds. The key ID is the first 30 hexadecimal
// digits of the modulus. Exit status 0 on success, 1 on failure, 2 for bad
// arguments.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr int KEY_BITS = 512;
constexpr size_t KEY_ID_LEN = 30;
constexpr size_t MAX_CIPHERTEXT = 4096;

bool write_all(int fd, const std::string &s)
{
    size_t off = 0;
    while (off < s.size()) {
        ssize_t n = write(fd, s.data() + off, s.size() - off);
        if (n <= 0)
            return false;
        off += size_t(n);
    }
    return true;
}

bool hex_text(const char *s)
{
    for (; *s; ++s)
        if (!std::isxdigit((unsigned char)*s))
            return false;
    return true;
}

int newkey(const char *dir, const char *client)
{
    EVP_PKEY *key = EVP_RSA_gen(KEY_BITS);
    if (!key)
        return 1;
    BIGNUM *n = nullptr;
    BIO *bio = BIO_new(BIO_s_mem());
    std::string pem;
    char *hex = nullptr;
    int rc = 1;
    if (bio && EVP_PKEY_get_bn_param(key, "n", &n) && (hex = BN_bn2hex(n)) &&
        PEM_write_bio_PrivateKey_traditional(bio, key, nullptr, nullptr, 0, nullptr, nullptr)) {
        char *data = nullptr;
        long len = BIO_get_mem_data(bio, &data);
        pem.assign(data, size_t(len));
        std::string modulus = std::string("Modulus=") + hex;
        std::string id(hex, std::min(std::strlen(hex), KEY_ID_LEN));
        std::string body = pem + modulus + "\n" + (client ? std::string("Client=") + client + "\n" : "") +
                           std::to_string((long long)std::time(nullptr)) + "\n";

        // Written under a unique name, then renamed: a reader never sees half
        // a key file.
        std::string tmp = std::string(dir) + "/.private_key.XXXXXX";
        int fd = id.size() == KEY_ID_LEN ? mkstemp(tmp.data()) : -1;
        if (fd >= 0) {
            bool ok = fchmod(fd, 0600) == 0 && write_all(fd, body) && close(fd) == 0;
            std::string path = std::string(dir) + "/private_key_" + id;
            if (ok && rename(tmp.c_str(), path.c_str()) == 0) {
                std::printf("%s\n", modulus.c_str());
                rc = 0;
            } else {
                unlink(tmp.c_str());
            }
        }
    }
    OPENSSL_free(hex);
    BN_free(n);
    BIO_free(bio);
    EVP_PKEY_free(key);
    return rc;
}

int decrypt(const char *keyfile)
{
    unsigned char in[MAX_CIPHERTEXT];
    size_t len = 0;
    ssize_t n;
    while (len < sizeof in && (n = read(0, in + len, sizeof in - len)) > 0)
        len += size_t(n);
    if (len == 0 || len == sizeof in)
        return 1;

    BIO *bio = BIO_new_file(keyfile, "r");
    if (!bio) {
        std::fputs("Failed to create key BIO\n", stderr);
        return 1;
    }
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!key) {
        std::fputs("Failed to create RSA\n", stderr);
        return 1;
    }
    int rc = 1;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
    unsigned char out[MAX_CIPHERTEXT];
    size_t outlen = sizeof out;
    if (ctx && EVP_PKEY_decrypt_init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0 &&
        EVP_PKEY_decrypt(ctx, out, &outlen, in, len) > 0) {
        rc = std::fwrite(out, 1, outlen, stdout) == outlen ? 0 : 1;
    }
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    if ((argc == 3 || (argc == 4 && hex_text(argv[3]))) && std::strcmp(argv[1], "newkey") == 0)
        return newkey(argv[2], argc == 4 ? argv[3] : nullptr);
    if (argc == 3 && std::strcmp(argv[1], "decrypt") == 0)
        return decrypt(argv[2]);
    std::fputs("usage: webmgmt-rsa newkey DIR [CLIENT] | decrypt KEYFILE\n", stderr);
    return 2;
}
