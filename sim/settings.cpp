// The simple settings of platform/settings.def, kept in the running
// configuration under their keys. Integers are stored as decimal text, texts
// as they are; an absent key (or an integer that does not read back in its
// type) is the row's default. A setter refuses an integer outside the row's
// range with SYS_ERR_INPUT; the getter answers what is stored.
#include <stdint.h>
#include <string.h>

#include <string>
#include <string_view>

#include "platform/qos.h"
#include "platform/sal.h"
#include "platform/settings.h"
#include "platform/types.h"
#include "sim/codec.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

// The indexes of a row and the code that refuses any other.
struct Scope {
    bool ports;      // the logical ports
    uint32_t count;  // else: 0 to count - 1
    int32_t refusal;
};

// The row's key with "%u" replaced by the index.
std::string setting_key(std::string_view pattern, uint32_t index)
{
    std::string key(pattern);
    size_t at = key.find("%u");
    if (at != std::string::npos)
        key.replace(at, 2, std::to_string(index));
    return key;
}

bool index_valid(Scope scope, uint32_t index)
{
    return index < (scope.ports ? sys_logic_port_num_ret() : scope.count);
}

// The entry (store, failure check) and the index check common to every
// getter and setter.
int32_t setting_enter(const char *function, Scope scope, uint32_t index)
{
    if (int32_t rc = sim_enter(function))
        return rc;
    return index_valid(scope, index) ? SYS_ERR_OK : scope.refusal;
}

// A getter's entry, then the stored text (`found` false when absent).
template <typename T>
int32_t setting_read(const char *function, Scope scope, uint32_t index, const char *pattern, const T *out,
                     std::string &text, bool &found)
{
    found = false;
    if (int32_t rc = setting_enter(function, scope, index))
        return rc;
    if (!out)
        return SYS_ERR_NULL_POINTER;
    int32_t rc = store_lookup(STORE_CONFIG, setting_key(pattern, index), text);
    found = rc == SYS_ERR_OK;
    return rc == SYS_ERR_ENTRY_NOT_FOUND ? SYS_ERR_OK : rc;
}

template <typename T>
int32_t int_get(const char *function, Scope scope, uint32_t index, const char *pattern, T def, T *value)
{
    std::string text;
    bool found;
    if (int32_t rc = setting_read(function, scope, index, pattern, value, text, found))
        return rc;
    if (!found || !sim::parse_number(text, *value))
        *value = def;
    return SYS_ERR_OK;
}

template <typename T>
int32_t int_set(const char *function, Scope scope, uint32_t index, const char *pattern, int64_t min, int64_t max,
                T value)
{
    if (int32_t rc = setting_enter(function, scope, index))
        return rc;
    const int64_t number = int64_t(sim::NumberRepr<T>(value));
    if (number < min || number > max)
        return SYS_ERR_INPUT;
    return store_put(STORE_CONFIG, setting_key(pattern, index), sim::number_text(value));
}

int32_t text_get(const char *function, Scope scope, uint32_t index, const char *pattern, size_t size,
                 const char *def, char *buf)
{
    std::string text;
    bool found;
    if (int32_t rc = setting_read(function, scope, index, pattern, buf, text, found))
        return rc;
    if (!found)
        text = def;
    size_t n = text.size() < size ? text.size() : size - 1;
    memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return SYS_ERR_OK;
}

int32_t text_set(const char *function, Scope scope, uint32_t index, const char *pattern, size_t size,
                 const char *text)
{
    if (int32_t rc = setting_enter(function, scope, index))
        return rc;
    if (!text)
        return SYS_ERR_NULL_POINTER;
    if (strnlen(text, size) >= size)
        return SYS_ERR_STRING;
    return store_put(STORE_CONFIG, setting_key(pattern, index), text);
}

} // namespace

#define SETTING_SCOPE_GLOBAL (Scope{false, 1, SYS_ERR_OUT_OF_RANGE})
#define SETTING_SCOPE_PORT (Scope{true, 0, SYS_ERR_OUT_OF_RANGE})
#define SETTING_SCOPE_INDEX(n) (Scope{false, (n), SYS_ERR_OUT_OF_RANGE})
#define SETTING_SCOPE_PORT_ID (Scope{true, 0, SYS_ERR_PORT_ID})
#define SETTING_SCOPE_ENTRY(n) (Scope{false, (n), SYS_ERR_INPUT})
// The index of a call; a GLOBAL row's is 0.
#define SETTING_ARGS_GLOBAL
#define SETTING_ARGS_PORT uint32_t index,
#define SETTING_ARGS_INDEX(n) uint32_t index,
#define SETTING_ARGS_PORT_ID uint32_t index,
#define SETTING_ARGS_ENTRY(n) uint32_t index,
#define SETTING_INDEX_GLOBAL constexpr uint32_t index = 0;
#define SETTING_INDEX_PORT
#define SETTING_INDEX_INDEX(n)
#define SETTING_INDEX_PORT_ID
#define SETTING_INDEX_ENTRY(n)

#define SETTING_INT(scope, type, get, set, key, min, max, def)                              \
    int32_t get(SETTING_ARGS_##scope type *value)                                           \
    {                                                                                       \
        SETTING_INDEX_##scope                                                               \
        return int_get<type>(#get, SETTING_SCOPE_##scope, index, key, type(def), value);    \
    }                                                                                       \
    int32_t set(SETTING_ARGS_##scope type value)                                            \
    {                                                                                       \
        SETTING_INDEX_##scope                                                               \
        return int_set<type>(#set, SETTING_SCOPE_##scope, index, key, (min), (max), value); \
    }
#define SETTING_TEXT(scope, size, get, set, key, def)                                       \
    int32_t get(SETTING_ARGS_##scope char *buf)                                             \
    {                                                                                       \
        SETTING_INDEX_##scope                                                               \
        return text_get(#get, SETTING_SCOPE_##scope, index, key, size, def, buf);           \
    }                                                                                       \
    int32_t set(SETTING_ARGS_##scope const char *text)                                      \
    {                                                                                       \
        SETTING_INDEX_##scope                                                               \
        return text_set(#set, SETTING_SCOPE_##scope, index, key, size, text);               \
    }
#include "platform/settings.def"
