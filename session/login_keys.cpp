#include "session/login_keys.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "frontend/files.h"
#include "frontend/process.h"
#include "platform/product_conf.h"
#include "platform/unit_path.h"

namespace {

constexpr char CLIENT_PREFIX[] = "Client=";
// The pool's keys are "pool_<key ID>"; its refill holds the lock file.
constexpr char POOL_PREFIX[] = "pool_";
constexpr char POOL_LOCK[] = "pool.lock";
constexpr size_t POOL_NAME_LEN = sizeof POOL_PREFIX - 1 + RSA_KEY_ID_LEN;
constexpr size_t MAX_KEY_FILE = 16384;

// The helper is installed beside this program.
std::string helper_path()
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "webmgmt-rsa";
    std::string path(self, size_t(n));
    return path.substr(0, path.rfind('/') + 1) + "webmgmt-rsa";
}

// A key's creation time (on its file's last line; 0 when that is not a
// number) and the client it was made for (its "Client=" line; "" when it
// has none).
struct key_info {
    long time = 0;
    std::string client;
};

key_info read_key_info(const std::string &path)
{
    key_info info;
    std::string text;
    if (!read_whole_file(path, text, false))
        return info;
    std::string last;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        if (line.rfind(CLIENT_PREFIX, 0) == 0)
            info.client = line.substr(sizeof CLIENT_PREFIX - 1);
        last = line;
        at = end + 1;
    }
    char *end;
    long t = std::strtol(last.c_str(), &end, 10);
    info.time = end != last.c_str() && *end == '\0' ? t : 0;
    return info;
}

// The client's address as the key files name it: its bytes in hexadecimal
// (at most 64 of them), so that no address can break a line.
std::string client_tag(const char *client)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string tag;
    for (const char *p = client ? client : ""; *p && tag.size() < 128; ++p) {
        tag.push_back(hex[(unsigned char)*p >> 4]);
        tag.push_back(hex[(unsigned char)*p & 15]);
    }
    return tag;
}

// Deletes the oldest of `keys` until `keep` are left.
void remove_oldest(std::vector<std::pair<long, std::string>> &keys, size_t keep)
{
    if (keys.size() <= keep)
        return;
    std::sort(keys.begin(), keys.end());
    for (size_t i = 0; i + keep < keys.size(); ++i)
        unlink(keys[i].second.c_str());
    keys.erase(keys.begin(), keys.end() - keep);
}

// Whether `name` is the name of a pool key: "pool_" and a key ID.
bool pool_name(const char *name)
{
    return std::strlen(name) == POOL_NAME_LEN && std::strncmp(name, POOL_PREFIX, sizeof POOL_PREFIX - 1) == 0 &&
           key_id_valid(name + sizeof POOL_PREFIX - 1);
}

// Whether the entry `e` of the folder `dir` is a file of its own (no link).
bool regular_entry(const std::string &dir, const dirent *e)
{
    if (e->d_type != DT_UNKNOWN)
        return e->d_type == DT_REG;
    struct stat st;
    return lstat((dir + "/" + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Deletes keys older than their lifetime, then the oldest ones of the client
// `tag` beyond the number kept for one client, then the oldest ones beyond
// the number kept in all, leaving room for one more. The pool's keys and its
// lock are left alone; the names of the pool's keys go to `pool`.
void clean_up(const std::string &dir, const std::string &tag, std::vector<std::string> &pool)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    const long now = (long)std::time(nullptr);
    std::vector<std::pair<long, std::string>> live, mine;
    while (dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        if (std::strcmp(e->d_name, POOL_LOCK) == 0)
            continue;
        if (pool_name(e->d_name) && regular_entry(dir, e)) {
            pool.push_back(e->d_name);
            continue;
        }
        std::string path = dir + "/" + e->d_name;
        if (e->d_name[0] == '.') {
            // A key still being written, or taken by a login, by another
            // request.
            struct stat st;
            if (lstat(path.c_str(), &st) == 0 && now - (long)st.st_mtime <= RSA_KEY_LIFETIME_S)
                continue;
            unlink(path.c_str());
            continue;
        }
        key_info info = read_key_info(path);
        if (now - info.time > RSA_KEY_LIFETIME_S)
            unlink(path.c_str());
        else if (info.client == tag)
            mine.emplace_back(info.time, path);
        else
            live.emplace_back(info.time, path);
    }
    closedir(d);
    remove_oldest(mine, RSA_MAX_KEYS_PER_CLIENT - 1);
    live.insert(live.end(), mine.begin(), mine.end());
    remove_oldest(live, RSA_MAX_KEYS - 1);
}

// Turns the claimed pool key at `claimed` (a name of this request alone)
// into the live key of the client `tag`: the client and the time are added
// and the file is renamed to the live name of its key ID. Its modulus line;
// "" when it is no pool key as the helper writes them (`id` is the key ID of
// its pool name).
std::string hand_out(const std::string &claimed, const std::string &id, const std::string &tag)
{
    int fd = open(claimed.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st;
    std::string text, modulus;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_size > 0 &&
        st.st_size <= (off_t)MAX_KEY_FILE) {
        text.resize(size_t(st.st_size));
        if (pread(fd, text.data(), text.size(), 0) != (ssize_t)text.size())
            text.clear();
    }
    // The modulus line, the file's last; its key ID must be the name's.
    const size_t at =
        text.empty() || text.back() != '\n' ? std::string::npos : text.rfind("\nModulus=", text.size() - 2);
    if (at != std::string::npos) {
        std::string hex = text.substr(at + 9, text.size() - at - 10);
        if (hex.size() >= RSA_KEY_ID_LEN && hex.compare(0, RSA_KEY_ID_LEN, id) == 0 &&
            std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit((unsigned char)c); }))
            modulus = "Modulus=" + hex;
    }
    const std::string tail = CLIENT_PREFIX + tag + "\n" + std::to_string((long long)std::time(nullptr)) + "\n";
    bool ok = !modulus.empty() && fchmod(fd, 0600) == 0 && lseek(fd, 0, SEEK_END) == st.st_size &&
              write_all(fd, tail.data(), tail.size());
    ok = close(fd) == 0 && ok;
    if (!ok || rename(claimed.c_str(), key_file(id.c_str()).c_str()) != 0)
        return {};
    return modulus;
}

// Takes a key of the pool for the client `tag`: its modulus line, "" when
// none was left. `left` is how many of `pool` this request did not try.
std::string take_from_pool(const std::string &dir, const std::vector<std::string> &pool, const std::string &tag,
                           size_t &left)
{
    left = pool.size();
    for (const std::string &name : pool) {
        --left;
        const std::string id = name.substr(sizeof POOL_PREFIX - 1);
        const std::string claimed = dir + "/.claimed_" + id + "_" + std::to_string((long)getpid());
        if (rename((dir + "/" + name).c_str(), claimed.c_str()) != 0)
            continue; // another request was first
        std::string modulus = hand_out(claimed, id, tag);
        if (!modulus.empty())
            return modulus;
        unlink(claimed.c_str());
    }
    return {};
}

} // namespace

bool key_id_valid(const char *id)
{
    if (!id || std::strlen(id) != RSA_KEY_ID_LEN)
        return false;
    for (const char *p = id; *p; ++p)
        if (!std::isxdigit((unsigned char)*p))
            return false;
    return true;
}

std::string key_file(const char *id)
{
    return unit_path(RSA_PRIVATE_KEY) + "_" + id;
}

size_t rsa_pool_size()
{
    char value[8] = {};
    if (product_conf_get(PRODUCT_LOGIN_KEY_POOL, value, sizeof value) != 0)
        return 4;
    char *end;
    long n = std::strtol(value, &end, 10);
    return end != value && *end == '\0' && n >= 0 && n <= (long)RSA_POOL_MAX ? size_t(n) : 4;
}

std::string Get_RSA_Key_Modulus(const char *client)
{
    const std::string dir = unit_path(RSA_KEY_FOLDER);
    mkdir(dir.c_str(), 0700);
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    chmod(dir.c_str(), 0700);
    const std::string tag = client_tag(client);
    std::vector<std::string> pool;
    clean_up(dir, tag, pool);

    const std::string helper = helper_path();
    const size_t pool_size = rsa_pool_size();
    std::string modulus;
    size_t left = 0;
    if (pool_size > 0)
        modulus = take_from_pool(dir, pool, tag, left);
    for (int attempt = 0; modulus.empty() && attempt < 5; ++attempt) {
        std::string out;
        run_options opts;
        opts.output = &out;
        opts.timeout_s = 20;
        if (run_program({helper.c_str(), "newkey", dir.c_str(), tag.c_str()}, opts) != 0)
            continue;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        if (out.rfind("Modulus=", 0) == 0 && out.size() >= 8 + RSA_KEY_ID_LEN)
            modulus = out;
    }
    // Started after this request's own key is made: on a small processor the
    // two would share it. The helper itself sees to it that one refill runs
    // at a time.
    if (pool_size > 0 && left * 2 <= pool_size) {
        const std::string count = std::to_string(pool_size);
        spawn_detached({helper.c_str(), "pool", dir.c_str(), count.c_str()}, 10);
    }
    return modulus;
}

int private_decrypt(const std::string &data, const char *id, std::string &out)
{
    if (!key_id_valid(id))
        return -1;
    return private_decrypt_file(data, key_file(id), out);
}

int private_decrypt_file(const std::string &data, const std::string &path, std::string &out)
{
    std::vector<std::string> plain;
    std::vector<bool> ok;
    if (!private_decrypt_fields({data}, path, plain, ok) || !ok[0])
        return -1;
    out = std::move(plain[0]);
    return (int)out.size();
}

bool private_decrypt_fields(const std::vector<std::string> &fields, const std::string &path,
                            std::vector<std::string> &out, std::vector<bool> &ok)
{
    out.assign(fields.size(), std::string());
    ok.assign(fields.size(), false);
    if (fields.empty() || fields.size() > RSA_MAX_FIELDS)
        return false;
    // Each field: its length in decimal, a line feed, its bytes (the
    // helper's framing, in and out).
    std::string input;
    for (const std::string &f : fields) {
        if (f.size() > RSA_MAX_FIELD_BYTES)
            return false;
        input += std::to_string(f.size()) + "\n" + f;
    }
    const std::string helper = helper_path();
    std::string reply;
    run_options opts;
    opts.input = &input;
    opts.output = &reply;
    opts.output_cap = RSA_MAX_FIELDS * (RSA_MAX_FIELD_BYTES + 8);
    opts.timeout_s = 20;
    if (run_program({helper.c_str(), "decrypt", path.c_str()}, opts) != 0)
        return false;
    size_t at = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const size_t nl = reply.find('\n', at);
        if (nl == std::string::npos || nl == at || nl - at > 4)
            break;
        if (reply.compare(at, nl - at, "-") == 0) {
            at = nl + 1;
            continue;
        }
        size_t len = 0;
        bool digits = true;
        for (size_t k = at; k < nl; ++k) {
            digits = digits && reply[k] >= '0' && reply[k] <= '9';
            len = len * 10 + size_t(reply[k] - '0');
        }
        if (!digits || reply.size() - (nl + 1) < len)
            break;
        out[i] = reply.substr(nl + 1, len);
        ok[i] = true;
        at = nl + 1 + len;
    }
    return true;
}

std::string take_key(const char *id)
{
    if (!key_id_valid(id))
        return {};
    // A hidden name of this process alone: the clean-up leaves it for its
    // lifetime and the login removes it.
    std::string taken = unit_path(RSA_KEY_FOLDER) + "/.taken_" + id + "_" + std::to_string((long)getpid());
    if (rename(key_file(id).c_str(), taken.c_str()) != 0)
        return {};
    return taken;
}
