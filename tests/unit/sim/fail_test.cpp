// Failure injection: the Nth call of a named platform call fails.
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/sal.h"
#include "platform/settings.h"
#include "platform/types.h"
#include "sim/sim.h"
#include "sim/store.h"
#include "sim_test.h"

namespace {

class FailInjection : public UnitTest {
protected:
    // Sets the rule text in the environment and resets; the cases below show that call counts
    // start afresh each time, since the second case's first call fails after the first case
    // already made calls.
    void rules(const char *text)
    {
        setenv("SWITCHSIM_FAIL", text, 1);
        sim_fail_reset();
    }
};

int32_t parse_ip() // one call of sys_util_str2Ip
{
    uint32_t ip;
    return sys_util_str2Ip("10.0.0.1", &ip);
}

std::vector<int32_t> calls(int32_t (*call)(), int n)
{
    std::vector<int32_t> out;
    for (int i = 0; i < n; i++)
        out.push_back(call());
    return out;
}

} // namespace

TEST_F(FailInjection, RulesFromTheEnvironment)
{
    struct Case {
        const char *rules;
        std::vector<int32_t> results; // of successive calls
    } cases[] = {
        {"sys_util_str2Ip:2:7", {0, 7, 0, 0}},
        {"sys_util_str2Ip:1:-1", {-1, 0, 0}},
        {"sys_util_str2Ip:1:9,sys_util_str2Ip:3:11", {9, 0, 11, 0}},
        {"sys_util_ip2Str:1:5", {0, 0}},                    // another call's rule
        {"sys_util_str2Ip:0:5,sys_util_str2Ip:x:5", {0, 0}}, // no such call
        {"garbage,:1:3,sys_util_str2Ip:1:,sys_util_str2Ip:2:4", {0, 4, 0}},
        {"sys_util_str2Ip:2:2147483647,sys_util_str2Ip:3:-2147483648", {0, INT32_MAX, INT32_MIN}},
        {"", {0, 0}},
    };
    // Rules are "name:N:code" and fail only the Nth call of that name, once, with that code:
    // "sys_util_str2Ip:2:7" gives 0, 7, 0, 0. Two rules for one name both fire, malformed rules
    // are skipped while valid ones in the same text still apply, and codes span the full int32
    // range.
    for (const Case &c : cases) {
        rules(c.rules);
        // Each case makes as many calls as it lists results.
        EXPECT_EQ(calls(parse_ip, int(c.results.size())), c.results) << c.rules;
    }
}

TEST_F(FailInjection, FailingCallsLeaveTheirOutputsAlone)
{
    // One rule per call, each on its first call and each with its own code, so every result can be
    // matched to its rule.
    rules("sys_util_str2Ip:1:7,cfg_Mail_smtpPort_set:1:8,cfg_Mail_smtpServer_get:1:6,"
          "cmd_conf_startupConfig_save:1:9,sys_log:1:3");
    // ip starts at 42, so a failed call that still wrote its output would show.
    uint32_t ip = 42;
    EXPECT_EQ(sys_util_str2Ip("10.0.0.1", &ip), 7);
    EXPECT_EQ(ip, 42u);
    EXPECT_EQ(cfg_Mail_smtpPort_set(99), 8);
    uint16_t port = 0;
    // The get has no rule and reads the stored port, still the default 25.
    EXPECT_EQ(cfg_Mail_smtpPort_get(&port), SYS_ERR_OK);
    EXPECT_EQ(port, 25) << "the failed set wrote nothing";
    // A preset text that the failed get must not overwrite.
    char text[256] = "keep";
    EXPECT_EQ(cfg_Mail_smtpServer_get(text), 6);
    EXPECT_STREQ(text, "keep");
    EXPECT_EQ(cmd_conf_startupConfig_save(), 9);
    // The failed save leaves no startup-config file and the save count in the state store at "0".
    EXPECT_EQ(read_text(sim_test_root() + "/mnt/startup-config"), "<missing>");
    std::string saves;
    EXPECT_TRUE(store_get(STORE_STATE, kSaveCountKey, saves));
    EXPECT_EQ(saves, "0");
    // Only the first sys_log call is dropped, with code 3, so the log holds just the second line.
    EXPECT_EQ(sys_log(6, 0, "dropped"), 3);
    EXPECT_EQ(sys_log(6, 0, "kept"), SYS_ERR_OK);
    EXPECT_EQ(read_text(sim_test_root() + "/var/log/eventlog"), "info System kept\n");
}

TEST_F(FailInjection, StoredRulesApplyOnceTheStoreIsOpen)
{
    // Stored rules are keyed by sim_fail_key(name, N) in the state store, with the code as text.
    ASSERT_EQ(store_put(STORE_STATE, sim_fail_key("cfg_Mail_smtpPort_get", 2), "5"), SYS_ERR_OK);
    ASSERT_EQ(store_put(STORE_STATE, sim_fail_key("sys_util_str2Ip", 1), "12"), SYS_ERR_OK);
    // A fresh process: calls that do not need the store leave it closed, and
    // so do not see the stored rules.
    int status = run_in_child([] {
        // Closes the store inherited from the parent and resets, so no stored rule is loaded yet.
        store_close();
        sim_fail_reset();
        // parse_ip must not open the store, so it runs without the stored rules.
        if (parse_ip() != SYS_ERR_OK || store_is_open())
            return 1;
        uint16_t port;
        // The first port get opens the store and so loads the stored rules; as call 1 it succeeds.
        if (cfg_Mail_smtpPort_get(&port) != SYS_ERR_OK || !store_is_open())
            return 2;
        // Call 2 fails with the stored code 5, and call 3 succeeds again.
        if (cfg_Mail_smtpPort_get(&port) != 5 || cfg_Mail_smtpPort_get(&port) != SYS_ERR_OK)
            return 3;
        // Now read: the first call of sys_util_str2Ip was before, so no failure.
        return parse_ip() == SYS_ERR_OK ? 0 : 4;
    });
    EXPECT_EQ(status, 0);
    status = run_in_child([] {
        sim_fail_reset(); // the store is open (reopened in this process)
        store_open();
        // With counts reset and the store open before any call, the first sys_util_str2Ip call
        // returns the stored 12 and the second succeeds.
        return parse_ip() == 12 && parse_ip() == SYS_ERR_OK ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}
