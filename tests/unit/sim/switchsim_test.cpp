// The switchsim tool on units of their own.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sal.h"
#include "platform/settings.h"
#include "platform/types.h"
#include "sim/sim.h"
#include "sim/store.h"
#include "sim_test.h"

namespace fs = std::filesystem;

namespace {

// Runs the switchsim tool as a separate program against a unit folder inside a per-test temporary
// directory, and checks its exit codes, printed output and the files it lays out. Most tests start
// with init and then call run, which passes the command, the unit path, extra arguments and
// environment entries to run_switchsim, or output, which also expects exit code 0. The tests
// expect 0 on success, 1 for an absent key or a missing or foreign unit, and 2 for bad arguments.
// state_dump removes the one salted hash line so that state dumps can be compared exactly.
class Switchsim : public ::testing::Test {
protected:
    // Runs switchsim COMMAND UNIT ARGS...
    int run(const std::string &command, const std::vector<std::string> &args = {}, std::string *out = nullptr,
            const std::vector<std::string> &env = {})
    {
        // The status is the tool's exit code; when out is given, it is replaced by the captured
        // output even on failure, as the absent get in ValuesOfBothDatabases shows by turning
        // "unchanged" into an empty string.
        return run_switchsim(command, unit_, args, out, env);
    }
    std::string output(const std::string &command, const std::vector<std::string> &args = {})
    {
        std::string out;
        // A non-zero exit only records a failure here; the captured text is still returned, so the
        // calling test goes on.
        EXPECT_EQ(run(command, args, &out), 0) << command;
        return out;
    }
    // The hardware model's lines but the factory account's hash, which a
    // laid-out unit holds (salted: different each time).
    std::string state_dump()
    {
        std::string out, dump = output("state-dump");
        size_t hashes = 0;
        // Each pass takes one line with its newline: nl is the next newline or the end, and substr
        // clamps, so "a\nb" yields "a\n" and then "b".
        for (size_t at = 0, nl; at < dump.size(); at = nl + 1) {
            nl = dump.find('\n', at);
            nl = nl == std::string::npos ? dump.size() : nl;
            const std::string line = dump.substr(at, nl - at + 1);
            // rfind from position 0 can only match at the start, so this is a prefix test;
            // counting matches instead of dropping them lets the check below demand exactly one
            // hash line.
            if (line.rfind("sim.aaa.factoryHash built-in $6$", 0) == 0)
                hashes++;
            else
                out += line;
        }
        EXPECT_EQ(hashes, 1u) << dump;
        return out;
    }

    // Members are built in declaration order, so dir_ must stay above temp_ and unit_, which read
    // its path; the unit subfolder exists only once init has run.
    temp_folder dir_{"switchsim-test"};
    const std::string temp_ = dir_.path(), unit_ = temp_ + "/unit";
};

} // namespace

TEST_F(Switchsim, InitLaysOutAFactoryFreshUnit)
{
    ASSERT_EQ(run("init"), 0);
    for (const char *d : {"tmp", "var", "var/sim", "var/log", "var/run", "mnt", "mntlog", "data", "data/log",
                          "data/switch/files", "etc", "www", "www/langs", "proc", "dev"})
        EXPECT_TRUE(fs::is_directory(unit_ + "/" + d)) << d;
    EXPECT_EQ(read_text(unit_ + "/var/session.json"), "{}");
    EXPECT_EQ(read_text(unit_ + "/etc/version"), "SWS-2804P\n1.0.0.1\n");
    EXPECT_EQ(fs::read_symlink(unit_ + "/proc/uptime"), "/proc/uptime");
    EXPECT_EQ(output("saves"), "0\n");
    EXPECT_EQ(output("dump"), "");
}

TEST_F(Switchsim, InitResetsAnExistingUnitAndRefusesOtherFolders)
{
    ASSERT_EQ(run("init"), 0);
    ASSERT_EQ(run("set", {"mail.smtpPort", "2525"}), 0);
    ASSERT_EQ(run("state-set", {"sim.saves", "4"}), 0);
    write_text(unit_ + "/mnt/startup-config", "mail.smtpPort 2525\n");
    write_text(unit_ + "/tmp/leftover", "x");
    // A second init on the same unit empties the configuration, the save counter, the saved
    // startup file and tmp.
    ASSERT_EQ(run("init"), 0);
    EXPECT_EQ(output("dump"), "");
    EXPECT_EQ(output("saves"), "0\n");
    EXPECT_FALSE(fs::exists(unit_ + "/mnt/startup-config"));
    EXPECT_FALSE(fs::exists(unit_ + "/tmp/leftover"));

    std::string other = temp_ + "/other";
    write_text(other + "/precious", "keep");
    std::string out;
    // run always targets unit_, so the foreign folder is passed directly; it holds other content
    // that init did not lay out, and the tool exits 1 without writing there.
    EXPECT_EQ(run_switchsim("init", other, {}, &out), 1);
    EXPECT_EQ(read_text(other + "/precious"), "keep");
    EXPECT_FALSE(fs::exists(other + "/var"));
}

TEST_F(Switchsim, InitCopiesTheRootFileSystemTree)
{
    std::string rootfs = temp_ + "/rootfs";
    write_text(rootfs + "/www/langs/en.json", "{\"hello\":\"Hello\"}");
    write_text(rootfs + "/etc/version", "overwritten by init");
    // SWITCHSIM_ROOTFS names a tree whose files init copies into the unit; the tree's etc/version
    // is replaced by the one init writes.
    ASSERT_EQ(run("init", {}, nullptr, {"SWITCHSIM_ROOTFS=" + rootfs}), 0);
    EXPECT_EQ(read_text(unit_ + "/www/langs/en.json"), "{\"hello\":\"Hello\"}");
    EXPECT_EQ(read_text(unit_ + "/etc/version"), "SWS-2804P\n1.0.0.1\n");
    EXPECT_EQ(run("init", {}, nullptr, {"SWITCHSIM_ROOTFS=" + temp_ + "/none"}), 0) << "a missing tree is skipped";
}

TEST_F(Switchsim, ValuesOfBothDatabases)
{
    ASSERT_EQ(run("init"), 0);
    // The configuration and state commands behave alike, so the same steps run against both
    // databases.
    struct Case {
        const char *get, *set, *del, *dump;
    } dbs[] = {{"get", "set", "del", "dump"}, {"state-get", "state-set", "state-del", "state-dump"}};
    for (const Case &db : dbs) {
        std::string out = "unchanged";
        EXPECT_EQ(run(db.get, {"vlan.10.name"}, &out), 1) << "absent";
        EXPECT_EQ(out, "");
        ASSERT_EQ(run(db.set, {"vlan.10.name", "two words"}), 0);
        // A value with a newline is stored, and dump prints it as a backslash and n so each key
        // stays on one line; find is used because the state dump also holds other keys.
        ASSERT_EQ(run(db.set, {"vlan.1.name", "a\nb"}), 0);
        EXPECT_EQ(output(db.get, {"vlan.10.name"}), "two words\n");
        EXPECT_NE(output(db.dump).find("vlan.1.name a\\nb\nvlan.10.name two words\n"), std::string::npos);
        ASSERT_EQ(run(db.del, {"vlan.10.name"}), 0);
        EXPECT_EQ(run(db.get, {"vlan.10.name"}), 1);
        EXPECT_EQ(run(db.del, {"vlan.10.name"}), 0);
    }
    // vlan.10.name was deleted in both rounds, so only the first round's vlan.1.name is left.
    EXPECT_EQ(output("dump"), "vlan.1.name a\\nb\n") << "the state is not configuration";
}

TEST_F(Switchsim, RestartAndFactory)
{
    ASSERT_EQ(run("init"), 0);
    // The literal a\\\\b puts a\\b in the file: dump shows it escaped as stored, while get decodes
    // it to a\b. The unsaved key vanishes because restart reloads only the startup file.
    write_text(unit_ + "/mnt/startup-config", "mail.smtpPort 587\nport.1.description a\\\\b\n");
    ASSERT_EQ(run("set", {"unsaved", "1"}), 0);
    ASSERT_EQ(run("restart"), 0);
    EXPECT_EQ(output("dump"), "mail.smtpPort 587\nport.1.description a\\\\b\n");
    EXPECT_EQ(output("get", {"port.1.description"}), "a\\b\n");
    ASSERT_EQ(run("factory"), 0);
    EXPECT_EQ(output("dump"), "");
    EXPECT_FALSE(fs::exists(unit_ + "/mnt/startup-config"));
    ASSERT_EQ(run("restart"), 0);
    EXPECT_EQ(output("dump"), "");
}

TEST_F(Switchsim, FailRulesAreStoredAndCleared)
{
    ASSERT_EQ(run("init"), 0);
    // A rule is NAME COUNT RESULT: the COUNT-th call of that function returns RESULT. Here the
    // second sys_util_str2Ip call returns -1.
    ASSERT_EQ(run("fail", {"sys_util_str2Ip", "2", "-1"}), 0);
    ASSERT_EQ(run("fail", {"cfg_Mail_smtpPort_get", "1", "7"}), 0);
    // Each rule is kept in the state database under sim.fail.NAME:COUNT, with RESULT as the value.
    EXPECT_EQ(state_dump(), "sim.fail.cfg_Mail_smtpPort_get:1 7\n"
                                    "sim.fail.sys_util_str2Ip:2 -1\n"
                                    "sim.saves 0\n");
    ASSERT_EQ(run("fail-clear"), 0);
    EXPECT_EQ(state_dump(), "sim.saves 0\n");
}

namespace {
class SwitchsimOnThisUnit : public UnitTest {};
} // namespace

TEST_F(SwitchsimOnThisUnit, FailRulesReachThePlatformCalls)
{
    auto switchsim = [](const std::string &command, const std::vector<std::string> &args) {
        // The tool is pointed at sim_test_root, the same unit whose files this process's platform
        // calls use.
        return run_switchsim(command, sim_test_root(), args);
    };
    ASSERT_EQ(switchsim("fail", {"sys_util_str2Ip", "2", "-1"}), 0);
    ASSERT_EQ(switchsim("fail", {"cfg_Mail_smtpPort_get", "1", "7"}), 0);
    sim_fail_reset();
    uint32_t ip;
    uint16_t port;
    // Counts run per function: the first smtpPort call gets 7 and the next one succeeds, while
    // only the second of three sys_util_str2Ip calls gets -1.
    EXPECT_EQ(cfg_Mail_smtpPort_get(&port), 7);
    EXPECT_EQ(cfg_Mail_smtpPort_get(&port), SYS_ERR_OK);
    EXPECT_EQ(sys_util_str2Ip("1.2.3.4", &ip), SYS_ERR_OK);
    EXPECT_EQ(sys_util_str2Ip("1.2.3.4", &ip), -1);
    EXPECT_EQ(sys_util_str2Ip("1.2.3.4", &ip), SYS_ERR_OK);
    ASSERT_EQ(switchsim("fail-clear", {}), 0);
    sim_fail_reset();
    EXPECT_EQ(cfg_Mail_smtpPort_get(&port), SYS_ERR_OK);
    EXPECT_EQ(sys_util_str2Ip("1.2.3.4", &ip), SYS_ERR_OK);
    EXPECT_EQ(sys_util_str2Ip("1.2.3.4", &ip), SYS_ERR_OK);
}

TEST_F(Switchsim, BadArgumentsPrintUsage)
{
    ASSERT_EQ(run("init"), 0);
    // Each entry is a usage error: no arguments, no unit, an unknown command, too few or too many
    // arguments, an empty unit path, a fail count that is 0, not a number or negative, a result
    // that is not an integer, and an empty function name.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"init"},
        {"bogus", unit_},
        {"get", unit_},
        {"set", unit_, "k"},
        {"get", unit_, "k", "extra"},
        {"dump", ""},
        {"fail", unit_, "name", "0", "1"},
        {"fail", unit_, "name", "x", "1"},
        {"fail", unit_, "name", "1", "1.5"},
        {"fail", unit_, "name", "-1", "1"},
        {"fail", unit_, "", "1", "1"},
    };
    for (const auto &args : bad) {
        // run_captured is called directly because run would insert unit_ after the command.
        std::vector<std::string> argv = {WEBMGMT_SWITCHSIM_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        EXPECT_EQ(run_captured(argv), 2) << (args.empty() ? "" : args[0]);
    }
    EXPECT_EQ(state_dump(), "sim.saves 0\n") << "no rule was stored";
    std::string none = temp_ + "/none";
    const std::vector<std::vector<std::string>> no_unit = {
        {"get", none, "k"}, {"set", none, "k", "v"}, {"dump", none}, {"restart", none}, {"saves", none},
    };
    // argv is a copy, so inserting the tool path leaves no_unit as it is, and argv[1] becomes the
    // command.
    for (auto argv : no_unit) {
        argv.insert(argv.begin(), WEBMGMT_SWITCHSIM_PATH);
        EXPECT_EQ(run_captured(argv), 1) << argv[1];
    }
    EXPECT_FALSE(fs::exists(none));
}

TEST_F(Switchsim, LogAppendAndFill)
{
    ASSERT_EQ(run("init"), 0);
    // log-append writes its text as one raw line to the given target's log, here target 2 and
    // mntlog/flash.log; the text need not follow the log line format.
    ASSERT_EQ(run("log-append", {"2", "garbage ; no token"}), 0);
    // log-fill appends COUNT generated lines numbered from 0, with the seconds stepping along with
    // the number, as the expected file shows.
    ASSERT_EQ(run("log-fill", {"2", "3"}), 0);
    EXPECT_EQ(read_text(unit_ + "/mntlog/flash.log"), "garbage ; no token\n"
                                                      "0;Jan 01 00:00:00;System: message 0\n"
                                                      "1;Jan 01 00:00:01;%Port-1-EVENT1: message 1\n"
                                                      "2;Jan 01 00:00:02;VLAN: message 2\n");
    ASSERT_EQ(run("log-fill", {"0", "0"}), 0);
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"1", "x"}, {"3", "x"}, {"-1", "x"}})
        EXPECT_EQ(run("log-append", args), 2) << args[0];
    EXPECT_EQ(run("log-fill", {"0", "10000001"}), 2);
    EXPECT_EQ(run("log-fill", {"0", "x"}), 2);
}
