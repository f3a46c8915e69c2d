// Failure injection: see sim/sim.h.
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "platform/types.h"
#include "sim/codec.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

constexpr size_t kNameMax = 64;
constexpr size_t kMaxRules = 64;
constexpr size_t kMaxCounters = 256;

struct FailRule {
    char name[kNameMax];
    uint32_t nth;
    int32_t code;
};

struct CallCounter {
    char name[kNameMax];
    const char *seen; // the pointer the name last came with
    uint32_t calls;
};

// Plain data, zero at start.
struct FailState {
    bool env_read;
    bool stored_read;
    size_t rule_count;
    FailRule rules[kMaxRules];
    size_t counter_count;
    CallCounter counters[kMaxCounters];
};
FailState g_fail;

void add_rule(std::string_view name, uint32_t nth, int32_t code)
{
    if (name.empty() || name.size() >= kNameMax || nth == 0 || g_fail.rule_count == kMaxRules)
        return;
    FailRule &r = g_fail.rules[g_fail.rule_count++];
    memcpy(r.name, name.data(), name.size());
    r.name[name.size()] = '\0';
    r.nth = nth;
    r.code = code;
}

// "NAME:N:CODE"
void add_rule_text(std::string_view item)
{
    size_t c1 = item.find(':');
    size_t c2 = c1 == std::string_view::npos ? c1 : item.find(':', c1 + 1);
    uint32_t nth;
    int32_t code;
    if (c2 == std::string_view::npos || !sim::parse_number(item.substr(c1 + 1, c2 - c1 - 1), nth) ||
        !sim::parse_number(item.substr(c2 + 1), code))
        return;
    add_rule(item.substr(0, c1), nth, code);
}

void read_env_rules()
{
    const char *env = getenv("SWITCHSIM_FAIL");
    sim::for_each_item(env ? env : "", ',', [](std::string_view item) {
        add_rule_text(item); // a malformed item is passed over
        return true;
    });
}

// State key "sim.fail.NAME:N", value CODE.
void read_stored_rules()
{
    std::vector<StoreEntry> entries;
    if (store_list(STORE_STATE, kFailKeyPrefix, entries) != SYS_ERR_OK)
        return;
    for (const StoreEntry &e : entries) {
        std::string item = e.key.substr(sizeof kFailKeyPrefix - 1);
        item += ':';
        item += e.value;
        add_rule_text(item);
    }
}

uint32_t count_call(const char *function)
{
    // Callers pass constant names: the counter last seen with this very
    // pointer is almost always the one, and one comparison confirms it.
    for (size_t i = 0; i < g_fail.counter_count; i++) {
        CallCounter &c = g_fail.counters[i];
        if (c.seen == function && strcmp(c.name, function) == 0)
            return ++c.calls;
    }
    for (size_t i = 0; i < g_fail.counter_count; i++) {
        CallCounter &c = g_fail.counters[i];
        if (strcmp(c.name, function) == 0) {
            c.seen = function;
            return ++c.calls;
        }
    }
    size_t len = strlen(function);
    if (len >= kNameMax || g_fail.counter_count == kMaxCounters)
        return 0; // no rule can name it
    CallCounter &c = g_fail.counters[g_fail.counter_count++];
    memcpy(c.name, function, len + 1);
    c.seen = function;
    c.calls = 1;
    return 1;
}

} // namespace

int32_t sim_fail_check(const char *function)
{
    if (!function)
        return SYS_ERR_OK;
    if (!g_fail.env_read) {
        g_fail.env_read = true;
        read_env_rules();
    }
    if (!g_fail.stored_read && store_is_open()) {
        g_fail.stored_read = true;
        read_stored_rules();
    }
    // Rules are read once per process (again only after sim_fail_reset): with
    // both sources read and no rule in them, no call can fail, and the counts
    // would never be looked at.
    if (g_fail.rule_count == 0 && g_fail.stored_read)
        return SYS_ERR_OK;
    uint32_t n = count_call(function);
    for (size_t i = 0; i < g_fail.rule_count; i++) {
        const FailRule &r = g_fail.rules[i];
        if (r.nth == n && strcmp(r.name, function) == 0)
            return r.code;
    }
    return SYS_ERR_OK;
}

void sim_fail_reset() { g_fail = FailState{}; }

std::string sim_fail_key(std::string_view function, uint32_t nth)
{
    std::string key = kFailKeyPrefix;
    key += function;
    key += ':';
    key += std::to_string(nth);
    return key;
}
