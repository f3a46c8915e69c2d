// The startup configuration: saving the running configuration to the unit's
// /mnt/startup-config and loading it back at a restart. File format in
// sim/sim.h.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/jsonlib.h"
#include "platform/sal.h"
#include "platform/types.h"
#include "platform/unit_path.h"
#include "sim/codec.h"
#include "sim/mcast_model.h"
#include "sim/mib_model.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

constexpr char kStartupConfig[] = "/mnt/startup-config";
constexpr char kTempPrefix[] = ".startup-config.";
// Held for a whole save, so that saves run one at a time.
constexpr char kSaveLock[] = "/var/run/startup-config.lock";
constexpr char kHex[] = "0123456789abcdef";

bool write_all(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(size_t(n));
    }
    return true;
}

// Replaces the file at `path` by `data` at once: a temporary file in the same
// folder, written, flushed to disk and renamed over it. Mode 0600: the
// configuration holds the accounts' password hashes.
int32_t replace_file(const std::string &path, std::string_view data)
{
    std::string dir = path.substr(0, path.rfind('/') + 1);
    std::string tmp = dir + kTempPrefix + "XXXXXX";
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return SYS_ERR_FILE;
    bool ok = write_all(fd, data) && fchmod(fd, 0600) == 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return SYS_ERR_FILE;
    }
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return SYS_ERR_OK;
}

// True when `path` is already the file replace_file would make of `data`: a
// regular file (not a link) of mode 0600 holding exactly `data`.
bool file_holds(const std::string &path, std::string_view data)
{
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) == 0600 &&
                st.st_size == off_t(data.size());
    char buf[8192];
    while (same && !data.empty()) {
        ssize_t n = read(fd, buf, data.size() < sizeof buf ? data.size() : sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        same = n > 0 && data.substr(0, size_t(n)) == std::string_view(buf, size_t(n));
        if (same)
            data.remove_prefix(size_t(n));
    }
    close(fd);
    return same;
}

// Under the save lock no other save is writing: a temporary file left in the
// folder belongs to a saver that was killed before its rename.
void remove_leftovers(const std::string &dir)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    while (const dirent *e = readdir(d))
        if (std::string_view(e->d_name).starts_with(kTempPrefix))
            unlinkat(dirfd(d), e->d_name, 0);
    closedir(d);
}

// The whole file; a missing file is empty.
int32_t read_file(const std::string &path, std::string &out)
{
    out.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? SYS_ERR_OK : SYS_ERR_FILE;
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            return SYS_ERR_FILE;
        }
        if (n == 0)
            break;
        out.append(buf, size_t(n));
    }
    close(fd);
    return SYS_ERR_OK;
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Puts the valid lines of a startup configuration into `w`.
void load_lines(StoreWrite &w, std::string_view text)
{
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        size_t sp = line.find(' ');
        std::string key, value;
        if (sp == std::string_view::npos || !sim_config_unescape(line.substr(0, sp), key) ||
            !sim_config_unescape(line.substr(sp + 1), value) || key.empty() || key.size() > STORE_MAX_KEY)
            continue;
        w.put(STORE_CONFIG, key, value);
    }
}

} // namespace

std::string sim_config_escape(std::string_view text, bool is_key)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        unsigned char u = (unsigned char)c;
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20 || u == 0x7f || (is_key && c == ' ')) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

bool sim_config_unescape(std::string_view text, std::string &out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        if (text[i] == '\\') {
            out += '\\';
        } else if (text[i] == 'n') {
            out += '\n';
        } else if (text[i] == 'x' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
                   hex_value(text[i + 2]) >= 0) {
            out += char(hex_value(text[i + 1]) << 4 | hex_value(text[i + 2]));
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

int32_t sim_config_dump(std::string &out)
{
    out.clear();
    std::vector<StoreEntry> entries;
    if (int32_t rc = store_list(STORE_CONFIG, "", entries))
        return rc;
    for (const StoreEntry &e : entries) {
        out += sim_config_escape(e.key, true);
        out += ' ';
        out += sim_config_escape(e.value, false);
        out += '\n';
    }
    return SYS_ERR_OK;
}

int32_t cmd_conf_startupConfig_save(void)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    // The dump and the file change together: a save that started earlier
    // cannot put an older dump over a later one.
    const int lock = my_filelock(kSaveLock);
    if (lock < 0)
        return SYS_ERR_FILE;
    const std::string path = unit_path(kStartupConfig);
    remove_leftovers(path.substr(0, path.rfind('/') + 1));
    std::string text;
    int32_t rc = sim_config_dump(text);
    // A file that holds the configuration already stays as it is: no write,
    // no flush to disk (saves that change nothing are the common case).
    if (rc == SYS_ERR_OK && !file_holds(path, text))
        rc = replace_file(path, text);
    my_fileunlock(lock);
    if (rc)
        return rc;
    return sim::count_up(STORE_STATE, kSaveCountKey);
}

int32_t sim_config_restart()
{
    std::string text;
    if (int32_t rc = read_file(unit_path(kStartupConfig), text))
        return rc;
    StoreWrite w;
    w.clear(STORE_CONFIG);
    load_lines(w, text);
    sim_poe_controller_reset(w);
    sim_mcast_forget_learned(w);
    sim_addressing_restart(w);
    sim_mib_restart(w);
    sim_auth_sessions_clear(w);
    return w.commit();
}

int32_t sim_config_factory()
{
    std::string path = unit_path(kStartupConfig);
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return SYS_ERR_FILE;
    StoreWrite w;
    w.clear(STORE_CONFIG);
    sim_poe_controller_reset(w);
    sim_mcast_forget_learned(w);
    sim_addressing_restart(w);
    sim_mib_restart(w);
    sim_auth_sessions_clear(w);
    return w.commit();
}
