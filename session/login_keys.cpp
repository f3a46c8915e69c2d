#include "session/login_keys.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "frontend/process.h"
#include "platform/unit_path.h"

namespace {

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

// The creation time on a key file's last line; 0 when it is not a number.
long key_time(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f)
        return 0;
    char line[128] = "", last[128] = "";
    while (std::fgets(line, sizeof line, f))
        std::strcpy(last, line);
    std::fclose(f);
    char *end;
    long t = std::strtol(last, &end, 10);
    return end != last && (*end == '\n' || *end == '\0') ? t : 0;
}

// Deletes keys older than their lifetime, then the oldest ones beyond the
// number kept, leaving room for one more.
void clean_up(const std::string &dir)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    const long now = (long)std::time(nullptr);
    std::vector<std::pair<long, std::string>> live;
    while (dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        std::string path = dir + "/" + e->d_name;
        if (e->d_name[0] == '.') {
            // A key still being written by another request.
            struct stat st;
            if (stat(path.c_str(), &st) == 0 && now - (long)st.st_mtime <= RSA_KEY_LIFETIME_S)
                continue;
            unlink(path.c_str());
            continue;
        }
        long t = key_time(path);
        if (now - t > RSA_KEY_LIFETIME_S)
            unlink(path.c_str());
        else
            live.emplace_back(t, path);
    }
    closedir(d);
    if (live.size() >= RSA_MAX_KEYS) {
        std::sort(live.begin(), live.end());
        for (size_t i = 0; i + RSA_MAX_KEYS <= live.size(); ++i)
            unlink(live[i].second.c_str());
    }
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

std::string Get_RSA_Key_Modulus()
{
    const std::string dir = unit_path(RSA_KEY_FOLDER);
    mkdir(dir.c_str(), 0700);
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    chmod(dir.c_str(), 0700);
    clean_up(dir);

    const std::string helper = helper_path();
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::string out;
        run_options opts;
        opts.output = &out;
        opts.timeout_s = 20;
        if (run_program({helper.c_str(), "newkey", dir.c_str()}, opts) != 0)
            continue;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        if (out.rfind("Modulus=", 0) == 0 && out.size() >= 8 + RSA_KEY_ID_LEN)
            return out;
    }
    return {};
}

int private_decrypt(const std::string &data, const char *id, std::string &out)
{
    if (!key_id_valid(id))
        return -1;
    return private_decrypt_file(data, key_file(id), out);
}

int private_decrypt_file(const std::string &data, const std::string &path, std::string &out)
{
    const std::string helper = helper_path();
    run_options opts;
    opts.input = &data;
    opts.output = &out;
    opts.timeout_s = 20;
    if (run_program({helper.c_str(), "decrypt", path.c_str()}, opts) != 0)
        return -1;
    return (int)out.size();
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
