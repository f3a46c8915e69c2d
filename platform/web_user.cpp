/*
 * Keeps one process-wide record of the request's web user; web_user_set checks and stores a name
 * with its method code, and web_user_get answers SYS_ERR_ENTRY_NOT_FOUND until a set has
 * succeeded.
 */
#include "platform/web_user.h"

#include <string.h>

#include "platform/types.h"

namespace {

constexpr size_t kMaxUser = 32;

struct web_user {
    bool known = false;
    char name[kMaxUser + 1] = {};
    uint32_t type = 0;
};
web_user g_user;

} // namespace

int32_t web_user_set(const char *name, uint32_t type)
{
    if (!name)
        return SYS_ERR_NULL_POINTER;
    // Scanning at most 33 bytes is enough to flag a 33-character name as too long.
    const size_t len = strnlen(name, kMaxUser + 1);
    if (len == 0 || len > kMaxUser)
        return SYS_ERR_INPUT;
    g_user.known = true;
    memcpy(g_user.name, name, len + 1);
    g_user.type = type;
    return SYS_ERR_OK;
}

int32_t web_user_get(char *name, uint32_t *type)
{
    if (!g_user.known)
        return SYS_ERR_ENTRY_NOT_FOUND;
    if (name)
        memcpy(name, g_user.name, sizeof g_user.name);
    if (type)
        *type = g_user.type;
    return SYS_ERR_OK;
}
