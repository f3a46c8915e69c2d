/*
 * Helpers that the maintenance commands share: checks on names and folders taken from forms and
 * uploads, the status-only reply, a copy into a descriptor, and parsers for numbered form fields
 * and comma lists. The reset command uses plain_name and config_folder to check its input, and the
 * uploads' move across file systems uses copy_into.
 */
#include "maintenance/shared.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "frontend/files.h"
#include "frontend/frame.h"
#include "maintenance/uploads.h"

namespace {

// One byte of the upload name buffer is kept for the terminating NUL.
constexpr size_t NAME_MAX_BYTES = UPLOAD_NAME_SIZE - 1;

// The configuration folders an archive or a kept reset may name.
constexpr const char *CONFIG_FOLDERS[] = {
    "/etc/persistence/config",     "/www/langs",
    "/etc/persistence/data/ipsec.d", "/etc/persistence/data/rev",
    "/etc/persistence/data/passwd", "/etc/persistence/data/group",
    "/tmp/config",
};

bool has_control(std::string_view text)
{
    // Iterating as unsigned char keeps bytes 0x80 and above from reading as negative, so only
    // bytes below 0x20 and DEL count as control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

} // namespace

namespace maintenance {

bool ends_with(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool plain_name(std::string_view name)
{
    return !name.empty() && name.size() <= NAME_MAX_BYTES && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && !has_control(name);
}

bool config_folder(const char *path)
{
    for (const char *folder : CONFIG_FOLDERS)
        if (std::strcmp(folder, path) == 0)
            return true;
    return false;
}

int reply(int status)
{
    return generic_response_status(nullptr, status);
}

bool copy_into(const std::string &from, int to_fd)
{
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    char buf[65536];
    ssize_t n;
    bool ok = true;
    // The loop reads until read returns 0 at end of file. An interrupted read is retried. Any
    // other error or a failed write_all ends the loop with ok false.
    while (ok && (n = read(in, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0 && write_all(to_fd, buf, size_t(n));
    }
    close(in);
    return ok;
}

std::string numbered(const char *name, int i)
{
    return name + std::to_string(i);
}

std::vector<std::string_view> comma_items(std::string_view list)
{
    std::vector<std::string_view> items;
    // The bound includes size, so the item after the last comma is taken. For example, "a,,b"
    // yields "a" and "b", and an empty list yields nothing.
    for (size_t at = 0; at <= list.size();) {
        size_t comma = std::min(list.find(',', at), list.size());
        if (comma > at)
            items.push_back(list.substr(at, comma - at));
        at = comma + 1;
    }
    return items;
}

} // namespace maintenance
