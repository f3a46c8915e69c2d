// webmgmt-rsa: the login key work, kept out of the CGI program so that the
// program itself starts without libcrypto.
//
//   webmgmt-rsa newkey DIR [CLIENT]
//                              makes a 512-bit login key, writes it to
//                              DIR/private_key_<key ID> (mode 0600) and prints
//                              its modulus line "Modulus=<HEX>"; CLIENT, the
//                              client's address in hexadecimal, is kept with it
//   webmgmt-rsa pool DIR COUNT makes keys ahead until DIR holds COUNT (at most
//                              16) of them under the names DIR/pool_<key ID>
//                              (mode 0600); removes whatever else bears the
//                              pool's name. Holds DIR/pool.lock while it runs:
//                              a second refill started meanwhile leaves at once
//   webmgmt-rsa decrypt FILE   decrypts the fields on standard input (PKCS #1
//                              v1.5) with the private key of the key file FILE,
//                              all in this one run
//
// Fields in and out are framed alike: each is its length in decimal digits, a
// line feed, then that many bytes. Out, a field that does not decrypt is "-"
// and a line feed instead. At most 8 fields of at most 4,096 bytes each.
//
// A key file holds the private key in PEM form (PKCS #1, "RSA PRIVATE KEY"),
// the modulus line, with a CLIENT the line "Client=<CLIENT>", and a line with
// its creation time in seconds. A pool key holds the first two only; the
// request that hands it out adds the other two. The key ID is the first 30 hexadecimal digits
// of the modulus. Exit status 0 on success, 1 on failure, 2 for bad
// arguments.
//
// The key is read and used through the RSA-level calls, which go straight to
// the key's own code: the generic key readers look their decoders up among
// all the library offers first, which costs more than the decryption itself.
#define OPENSSL_API_COMPAT 10101
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int KEY_BITS = 512;
constexpr size_t KEY_ID_LEN = 30;
constexpr size_t MAX_FIELD = 4096;
constexpr size_t MAX_FIELDS = 8;
constexpr size_t MAX_KEY_FILE = 16384;
constexpr long POOL_MAX = 16;

bool write_all(int fd, const std::string &s)
{
    size_t off = 0;
    while (off < s.size()) {
        ssize_t n = write(fd, s.data() + off, s.size() - off);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        off += size_t(n);
    }
    return true;
}

// All of standard input, at most `cap` bytes; false when there is more.
bool read_input(std::string &out, size_t cap)
{
    char buf[4096];
    for (;;) {
        ssize_t n = read(0, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (out.size() + size_t(n) > cap)
            return false;
        out.append(buf, size_t(n));
    }
}

// Random bytes straight from the kernel: the library's own generator would
// first set itself up through the provider lookups, at many times the cost of
// everything else a decryption does (its blinding needs a few bytes).
int kernel_random(unsigned char *buf, int num)
{
    for (int at = 0; at < num;) {
        ssize_t n = getrandom(buf + at, size_t(num - at), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        at += int(n);
    }
    return 1;
}
int kernel_random_status() { return 1; }
const RAND_METHOD KERNEL_RANDOM = {nullptr, kernel_random, nullptr, nullptr, kernel_random, kernel_random_status};

// Makes the kernel the source of random bytes: only just before they are
// needed (the library's clean-up at exit leaks a little when the source was
// set and never used).
bool use_kernel_random()
{
    return RAND_set_rand_method(&KERNEL_RANDOM) == 1;
}

bool hex_text(const char *s)
{
    for (; *s; ++s)
        if (!std::isxdigit((unsigned char)*s))
            return false;
    return true;
}

// A new key: its private key in PEM form followed by its modulus line (the
// start of a key file), and its key ID. False when it could not be made.
bool make_key(std::string &text, std::string &id)
{
    EVP_PKEY *key = use_kernel_random() ? EVP_RSA_gen(KEY_BITS) : nullptr;
    if (!key)
        return false;
    BIGNUM *n = nullptr;
    BIO *bio = BIO_new(BIO_s_mem());
    char *hex = nullptr;
    bool ok = false;
    if (bio && EVP_PKEY_get_bn_param(key, "n", &n) && (hex = BN_bn2hex(n)) && std::strlen(hex) >= KEY_ID_LEN &&
        PEM_write_bio_PrivateKey_traditional(bio, key, nullptr, nullptr, 0, nullptr, nullptr)) {
        char *data = nullptr;
        long len = BIO_get_mem_data(bio, &data);
        text.assign(data, size_t(len));
        text += std::string("Modulus=") + hex + "\n";
        id.assign(hex, KEY_ID_LEN);
        ok = true;
    }
    OPENSSL_free(hex);
    BN_free(n);
    BIO_free(bio);
    EVP_PKEY_free(key);
    return ok;
}

// Writes `body` to DIR/NAME (mode 0600) under a unique name first, then
// renames it: a reader never sees half a key file.
bool install(const char *dir, const std::string &name, const std::string &body)
{
    std::string tmp = std::string(dir) + "/.private_key.XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0600) == 0 && write_all(fd, body);
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), (std::string(dir) + "/" + name).c_str()) == 0)
        return true;
    unlink(tmp.c_str());
    return false;
}

int newkey(const char *dir, const char *client)
{
    std::string text, id;
    if (!make_key(text, id))
        return 1;
    const std::string body = text + (client ? std::string("Client=") + client + "\n" : "") +
                             std::to_string((long long)std::time(nullptr)) + "\n";
    if (!install(dir, "private_key_" + id, body))
        return 1;
    // The modulus line.
    const std::string modulus = text.substr(text.rfind("Modulus="));
    return write_all(1, modulus) ? 0 : 1;
}

// Whether `name` is the name of a pool key: "pool_" and a key ID.
bool pool_name(const char *name)
{
    return std::strlen(name) == 5 + KEY_ID_LEN && std::strncmp(name, "pool_", 5) == 0 && hex_text(name + 5);
}

int pool(const char *dir, const char *count_text)
{
    char *end;
    long count = std::strtol(count_text, &end, 10);
    if (end == count_text || *end || count < 0)
        return 2;
    count = std::min(count, (long)POOL_MAX);
    int dfd = open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0)
        return 1;
    // One refill at a time: a second one finds the lock taken and leaves.
    int lock = openat(dfd, "pool.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
        close(dfd);
        return lock < 0 ? 1 : 0;
    }
    // The pool's keys; whatever else bears the pool's name (a link, a name
    // that is not a key ID's) goes.
    long have = 0;
    if (DIR *d = fdopendir(dup(dfd))) {
        while (dirent *e = readdir(d)) {
            if (std::strncmp(e->d_name, "pool_", 5) != 0)
                continue;
            struct stat st;
            if (pool_name(e->d_name) && fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                ++have;
            else
                unlinkat(dfd, e->d_name, 0);
        }
        closedir(d);
    }
    int rc = 0;
    for (; have < count; ++have) {
        std::string text, id;
        if (!make_key(text, id) || !install(dir, "pool_" + id, text)) {
            rc = 1;
            break;
        }
    }
    close(lock);
    close(dfd);
    return rc;
}

// The private key of the key file at `path` (never through a link); nullptr
// when it cannot be read.
RSA *read_key(const char *path)
{
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::string text;
    char buf[4096];
    ssize_t n;
    while (text.size() <= MAX_KEY_FILE && ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0)
            text.append(buf, size_t(n));
    close(fd);
    if (text.size() > MAX_KEY_FILE)
        return nullptr;
    BIO *bio = BIO_new_mem_buf(text.data(), (int)text.size());
    if (!bio)
        return nullptr;
    char *name = nullptr, *header = nullptr;
    unsigned char *der = nullptr;
    long len = 0;
    RSA *rsa = nullptr;
    if (PEM_read_bio(bio, &name, &header, &der, &len) && std::strcmp(name, PEM_STRING_RSA) == 0) {
        const unsigned char *p = der;
        rsa = d2i_RSAPrivateKey(nullptr, &p, len);
    }
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(der);
    BIO_free(bio);
    return rsa;
}

// The fields framed in `in`; false when the framing is broken.
bool unframe(const std::string &in, std::vector<std::string> &fields)
{
    size_t at = 0;
    while (at < in.size()) {
        size_t nl = in.find('\n', at);
        if (nl == std::string::npos || nl == at || nl - at > 4 || fields.size() == MAX_FIELDS)
            return false;
        size_t len = 0;
        for (size_t i = at; i < nl; ++i) {
            if (!std::isdigit((unsigned char)in[i]))
                return false;
            len = len * 10 + size_t(in[i] - '0');
        }
        if (len > MAX_FIELD || in.size() - (nl + 1) < len)
            return false;
        fields.push_back(in.substr(nl + 1, len));
        at = nl + 1 + len;
    }
    return true;
}

int decrypt(const char *keyfile)
{
    std::string in;
    std::vector<std::string> fields;
    if (!read_input(in, MAX_FIELDS * (MAX_FIELD + 6)) || !unframe(in, fields) || fields.empty())
        return 1;
    RSA *rsa = read_key(keyfile);
    if (!rsa) {
        std::fputs("Failed to create RSA\n", stderr);
        return 1;
    }
    std::string out;
    std::vector<unsigned char> plain(size_t(RSA_size(rsa)));
    const bool random = use_kernel_random();
    for (const std::string &field : fields) {
        const auto *cipher = reinterpret_cast<const unsigned char *>(field.data());
        int n = field.empty() || !random
                    ? -1
                    : RSA_private_decrypt((int)field.size(), cipher, plain.data(), rsa, RSA_PKCS1_PADDING);
        if (n < 0)
            out += "-\n";
        else
            out += std::to_string(n) + "\n" + std::string(reinterpret_cast<char *>(plain.data()), size_t(n));
    }
    OPENSSL_cleanse(plain.data(), plain.size());
    RSA_free(rsa);
    bool ok = write_all(1, out);
    OPENSSL_cleanse(out.data(), out.size());
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // No configuration file: the helper's behaviour is its own. No error
    // texts: nothing prints them, and the padding check raises (and clears)
    // an error on every decryption, which would load them all.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS, nullptr);
    if ((argc == 3 || (argc == 4 && hex_text(argv[3]))) && std::strcmp(argv[1], "newkey") == 0)
        return newkey(argv[2], argc == 4 ? argv[3] : nullptr);
    if (argc == 3 && std::strcmp(argv[1], "decrypt") == 0)
        return decrypt(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "pool") == 0)
        return pool(argv[2], argv[3]);
    std::fputs("usage: webmgmt-rsa newkey DIR [CLIENT] | pool DIR COUNT | decrypt KEYFILE\n", stderr);
    return 2;
}
