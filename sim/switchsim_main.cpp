// switchsim: lays out and controls simulated units from the shell and tests.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/unit_path.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

constexpr char kUsage[] =
    "usage: switchsim COMMAND DIR [ARGS]\n"
    "  init DIR                  lay out a factory-fresh unit in DIR (an existing unit is reset)\n"
    "  restart DIR               running configuration := startup configuration\n"
    "  factory DIR               running configuration := factory defaults, startup configuration removed\n"
    "  get DIR KEY               print a running configuration value (exit 1 when absent)\n"
    "  set DIR KEY VALUE         set a running configuration value\n"
    "  del DIR KEY               remove a running configuration value (back to its default)\n"
    "  dump DIR                  print the running configuration as startup configuration lines\n"
    "  saves DIR                 print how often the startup configuration was saved\n"
    "  fail DIR NAME N CODE      make the Nth call of NAME in each process fail with CODE\n"
    "  fail-clear DIR            remove every failure rule\n"
    "  state-get DIR KEY         print a hardware model value (exit 1 when absent)\n"
    "  state-set DIR KEY VALUE   set a hardware model value\n"
    "  state-del DIR KEY         remove a hardware model value\n"
    "  state-dump DIR            print the hardware model as KEY VALUE lines\n";

enum { EXIT_FAIL = 1, EXIT_USAGE = 2 };

struct Command {
    const char *name;
    int args; // after DIR
    int (*run)(char **args);
};

int report(int32_t rc, const char *what)
{
    if (rc == SYS_ERR_OK)
        return 0;
    fprintf(stderr, "switchsim: %s: %s\n", what, sys_errStr_ret(rc));
    return EXIT_FAIL;
}

int print_value(StoreDb db, const char *key)
{
    std::string value;
    int32_t rc = store_lookup(db, key, value);
    if (rc == SYS_ERR_ENTRY_NOT_FOUND)
        return EXIT_FAIL;
    if (rc != SYS_ERR_OK)
        return report(rc, key);
    fwrite(value.data(), 1, value.size(), stdout);
    fputc('\n', stdout);
    return 0;
}

int dump_db(StoreDb db)
{
    std::string text;
    int32_t rc = SYS_ERR_OK;
    if (db == STORE_CONFIG) {
        rc = sim_config_dump(text);
    } else {
        std::vector<StoreEntry> entries;
        rc = store_list(db, "", entries);
        for (const StoreEntry &e : entries)
            text += sim_config_escape(e.key, true) + " " + sim_config_escape(e.value, false) + "\n";
    }
    if (rc != SYS_ERR_OK)
        return report(rc, "dump");
    fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

const char *rootfs_source()
{
    if (const char *env = getenv("SWITCHSIM_ROOTFS"))
        return env;
#ifdef SWITCHSIM_ROOTFS_DIR
    return SWITCHSIM_ROOTFS_DIR;
#else
    return nullptr;
#endif
}

int cmd_init(char **) { return report(sim_unit_init(rootfs_source()), "init"); }
int cmd_restart(char **) { return report(sim_config_restart(), "restart"); }
int cmd_factory(char **) { return report(sim_config_factory(), "factory"); }
int cmd_get(char **a) { return print_value(STORE_CONFIG, a[0]); }
int cmd_set(char **a) { return report(store_put(STORE_CONFIG, a[0], a[1]), a[0]); }
int cmd_del(char **a) { return report(store_del(STORE_CONFIG, a[0]), a[0]); }
int cmd_dump(char **) { return dump_db(STORE_CONFIG); }
int cmd_state_get(char **a) { return print_value(STORE_STATE, a[0]); }
int cmd_state_set(char **a) { return report(store_put(STORE_STATE, a[0], a[1]), a[0]); }
int cmd_state_del(char **a) { return report(store_del(STORE_STATE, a[0]), a[0]); }
int cmd_state_dump(char **) { return dump_db(STORE_STATE); }
int cmd_fail_clear(char **) { return report(store_del_prefix(STORE_STATE, kFailKeyPrefix), "fail-clear"); }

int cmd_saves(char **)
{
    std::string value;
    int32_t rc = store_lookup(STORE_STATE, kSaveCountKey, value);
    if (rc == SYS_ERR_ENTRY_NOT_FOUND)
        value.assign(1, '0');
    else if (rc != SYS_ERR_OK)
        return report(rc, "saves");
    printf("%s\n", value.c_str());
    return 0;
}

bool whole_number(const char *s, bool allow_sign, long long lo, long long hi, long long &out)
{
    if (!*s || (!allow_sign && *s == '-') || *s == '+' || *s == ' ')
        return false;
    char *end = nullptr;
    errno = 0;
    out = strtoll(s, &end, 10);
    return !*end && errno == 0 && out >= lo && out <= hi;
}

int cmd_fail(char **a)
{
    long long nth, code;
    if (!*a[0] || !whole_number(a[1], false, 1, UINT32_MAX, nth) ||
        !whole_number(a[2], true, INT32_MIN, INT32_MAX, code)) {
        fputs(kUsage, stderr);
        return EXIT_USAGE;
    }
    return report(store_put(STORE_STATE, sim_fail_key(a[0], uint32_t(nth)), std::to_string(code)), "fail");
}

constexpr Command kCommands[] = {
    {"init", 0, cmd_init},           {"restart", 0, cmd_restart},     {"factory", 0, cmd_factory},
    {"get", 1, cmd_get},             {"set", 2, cmd_set},             {"del", 1, cmd_del},
    {"dump", 0, cmd_dump},           {"saves", 0, cmd_saves},         {"fail", 3, cmd_fail},
    {"fail-clear", 0, cmd_fail_clear}, {"state-get", 1, cmd_state_get}, {"state-set", 2, cmd_state_set},
    {"state-del", 1, cmd_state_del}, {"state-dump", 0, cmd_state_dump},
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || !*argv[2]) {
        fputs(kUsage, stderr);
        return EXIT_USAGE;
    }
    const Command *cmd = nullptr;
    for (const Command &c : kCommands)
        if (strcmp(c.name, argv[1]) == 0)
            cmd = &c;
    if (!cmd || argc != 3 + cmd->args) {
        fputs(kUsage, stderr);
        return EXIT_USAGE;
    }
    // The unit's root for every unit_path() of this process.
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::absolute(argv[2], ec);
    if (ec) {
        fprintf(stderr, "switchsim: %s: bad folder\n", argv[2]);
        return EXIT_FAIL;
    }
    setenv("SWITCH_ROOT", dir.c_str(), 1);
    if (unit_root().empty()) {
        fputs("switchsim: the folder cannot be the file system root\n", stderr);
        return EXIT_FAIL;
    }
    if (strcmp(cmd->name, "init") != 0 && store_open() != SYS_ERR_OK) {
        fprintf(stderr, "switchsim: %s: no simulated unit there\n", argv[2]);
        return EXIT_FAIL;
    }
    return cmd->run(argv + 3);
}
