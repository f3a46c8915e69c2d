/*
 * Looks each product value up by name in a fixed table, reads the unit's file for it, and falls
 * back to the table's built-in text only when that file does not exist. Reads stop at kMaxValue
 * bytes and drop one trailing newline. Writes go to a temporary file that is then renamed over the
 * real one, so a reader sees either the old contents or the new.
 */
#include "platform/product_conf.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/unit_path.h"

namespace {

struct Value {
    const char *name;
    const char *builtin;
};
constexpr Value kValues[] = {
    {PRODUCT_FACTORY_PASSWORD, "tkbxv"},
    {PRODUCT_STATUS_SCRIPTS, "/sbin/status_system_interface.sh,/sbin/network_interface.sh"},
    {PRODUCT_LOGIN_KEY_POOL, "4"},
    {PRODUCT_APPLY_DELAY, "1000"},
    {PRODUCT_BANDWIDTH_WAIT, "500"},
};
constexpr char kFolder[] = "/etc/webmgmt";
constexpr size_t kMaxValue = 4096;

const Value *find(const char *name)
{
    // A null name matches no entry, so the lookup answers nullptr.
    for (const Value &v : kValues)
        if (name && strcmp(v.name, name) == 0)
            return &v;
    return nullptr;
}

std::string file_of(const Value &v) { return unit_path(std::string(kFolder) + "/" + v.name); }

// The file's value (without one final newline); false when it cannot be
// read, `missing` when it is not there.
bool read_value(const std::string &path, std::string &out, bool &missing)
{
    missing = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return false;
    }
    char buf[kMaxValue];
    size_t len = 0;
    for (;;) {
        // A read error other than EINTR ends the loop like end of file, keeping what was read so
        // far.
        ssize_t n = read(fd, buf + len, sizeof buf - len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        len += size_t(n);
        // The input is cut at kMaxValue bytes; product_conf_set accepts at most 4095 characters,
        // so its value plus the newline fits exactly.
        if (len == sizeof buf)
            break;
    }
    close(fd);
    if (len && buf[len - 1] == '\n')
        len--;
    out.assign(buf, len);
    return true;
}

} // namespace

bool product_conf_known(const char *name) { return find(name) != nullptr; }

std::string product_conf_file(const char *name)
{
    const Value *v = find(name);
    return v ? file_of(*v) : std::string();
}

int32_t product_conf_get(const char *name, char *buf, size_t size)
{
    const Value *v = find(name);
    if (!v)
        return SYS_ERR_ENTRY_NOT_FOUND;
    if (!buf || size == 0)
        return SYS_ERR_NULL_POINTER;
    std::string value;
    bool missing = false;
    if (!read_value(file_of(*v), value, missing)) {
        // Any open failure other than ENOENT, such as a permission error, is an error, not a
        // fallback.
        if (!missing)
            return SYS_ERR_FILE;
        value = v->builtin;
    }
    // Example: "1000" with size 3 copies "10" and the terminator; with size 5 it copies all four
    // characters.
    size_t n = value.size() < size ? value.size() : size - 1;
    memcpy(buf, value.data(), n);
    buf[n] = '\0';
    return SYS_ERR_OK;
}

int32_t product_conf_set(const char *name, const char *value)
{
    const Value *v = find(name);
    if (!v)
        return SYS_ERR_ENTRY_NOT_FOUND;
    if (!value)
        return SYS_ERR_NULL_POINTER;
    const size_t len = strlen(value);
    if (len >= kMaxValue)
        return SYS_ERR_STRING;
    const std::string folder = unit_path(kFolder);
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        return SYS_ERR_FILE;
    const std::string path = file_of(*v);
    // The process id keeps two processes from sharing one temporary file.
    const std::string tmp = path + ".tmp." + std::to_string(getpid());
    FILE *f = fopen(tmp.c_str(), "we");
    if (!f)
        return SYS_ERR_FILE;
    bool ok = fwrite(value, 1, len, f) == len && fputc('\n', f) != EOF;
    // fclose runs even after a failed write, so the stream is always closed.
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return SYS_ERR_FILE;
    }
    return SYS_ERR_OK;
}
