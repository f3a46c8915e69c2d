// The shared keys of the authentication servers never leave the switch: a
// page shows a fixed placeholder where a key is stored, and a form that sends
// the placeholder back keeps the key that is stored.
#pragma once

#include <cstring>

#include "frontend/form.h"
#include "frontend/request.h"
#include "platform/aaa.h"

inline constexpr char kStoredKeyPlaceholder[] = "********";

// What a reply shows for the stored key `key` (a buffer of `size` bytes):
// the placeholder when a key is stored, "" when none.
inline const char *shown_key(const char *key, size_t size)
{
    return strnlen(key, size) > 0 ? kStoredKeyPlaceholder : "";
}

// True when a form's key is the placeholder: the stored key stays.
inline bool key_is_placeholder(const char *key)
{
    return key && std::strcmp(key, kStoredKeyPlaceholder) == 0;
}

// The key of form value `name` into `key`, a record's buffer of `size`
// bytes: at most 64 characters; absent or the placeholder: `key` stays.
inline void form_server_key(const char *name, char *key, size_t size)
{
    const char *v = form_value(name);
    if (!v || key_is_placeholder(v))
        return;
    std::memset(key, 0, size);
    form_text(name, key, AAA_SERVER_KEY_LEN);
}
