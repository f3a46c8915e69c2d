#include "frontend/json.h"

#include "frontend/utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

json_t *json_string_lossy(const std::string &s)
{
    json_t *v = json_stringn(s.data(), s.size());
    return v ? v : json_string(utf8_replace_invalid(s).c_str());
}

std::string json_text(const json_t *v)
{
    char *s = v ? json_dumps(v, JSON_ENCODE_ANY) : nullptr;
    std::string out = s ? s : "";
    std::free(s);
    return out;
}

bool json_write_file(const json_t *v, const std::string &real_path, unsigned mode)
{
    char *text = json_dumps(v, 0);
    if (!text)
        return false;
    std::string tmp = real_path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    bool ok = fd >= 0;
    if (ok) {
        size_t len = std::strlen(text), off = 0;
        while (ok && off < len) {
            ssize_t n = write(fd, text + off, len - off);
            ok = n > 0;
            off += ok ? size_t(n) : 0;
        }
        ok = fchmod(fd, mode) == 0 && ok;
        ok = close(fd) == 0 && ok;
        ok = ok && rename(tmp.c_str(), real_path.c_str()) == 0;
        if (!ok)
            unlink(tmp.c_str());
    }
    std::free(text);
    return ok;
}
