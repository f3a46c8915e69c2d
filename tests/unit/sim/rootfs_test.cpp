// The stand-in firmware tools of sim/rootfs, run in fresh units as the CGI
// program runs them: from an argument vector, with SWITCH_ROOT set.
#include <jansson.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/unit.h"

namespace {

struct tool_run {
    int status;
    std::string out;
};

// Runs the unit's tool at `args[0]` (a system path) with the other arguments,
// in which "{root}" stands for the unit's folder.
std::vector<std::string> in_unit(const test_unit &unit, std::vector<std::string> args)
{
    // Only a leading "{root}" (six characters) is replaced, so "{root}/nowhere.cfg" becomes the
    // unit's folder followed by "/nowhere.cfg".
    for (std::string &a : args)
        if (a.starts_with("{root}"))
            a.replace(0, 6, unit.root());
    return args;
}

tool_run run_tool(const test_unit &unit, std::vector<std::string> args)
{
    // The substitution runs on the copy before args[0] is mapped. The log therefore holds the
    // system path form, which is what ExitStatusAndRecordedCommandLine compares against.
    args = in_unit(unit, args);
    args[0] = unit.path(args[0]);
    tool_run r;
    // SWITCH_ROOT is the only extra environment entry, and it is how the tool finds its unit.
    r.status = run_captured(args, &r.out, {"SWITCH_ROOT=" + unit.root()});
    return r;
}

std::string joined(const std::vector<std::string> &args)
{
    std::string line;
    for (const std::string &a : args)
        line += (line.empty() ? "" : "\t") + a;
    return line + "\n";
}

// Holds quotes, ";", "|", "$(...)", backticks and a backslash. The tests expect it logged, stored
// and printed back as one unchanged argument.
const std::string kNasty = "a \"q\" 'p' ;|$(x) `y` \\ z";

struct exit_case {
    std::vector<std::string> args;
    int status;
};

// Each row runs in its own fresh unit, and status is the expected exit code. The four firmware
// rows differ only in what the image file holds or whether it exists, giving 0, 3, 3 and 2.
const exit_case kExitCases[] = {
    {{"/bin/firmware_upgrade", "good.img"}, 0},
    {{"/bin/firmware_upgrade", "bad.img"}, 3},
    {{"/bin/firmware_upgrade", "short.img"}, 3},
    {{"/bin/firmware_upgrade", "none.img"}, 2},
    {{"/usr/sbin/config_import", "{root}/nowhere.cfg"}, 1},
    {{"/usr/sbin/config_import", "{root}/tmp/no key value"}, 4},
    {{"/usr/sbin/config_export", "{root}/tmp/x.cfg"}, 0},
    {{"/sbin/reverseremove", "/etc/config/x", "a|b|c"}, 0},
    {{"/sbin/cfg_password_crypt", "encrypt", "snmp users"}, 0},
    {{"/etc/mail_content", kNasty, "WEB", "Fail", "127.0.0.1"}, 0},
    {{"/sbin/fwupgrade_auto", "web"}, 0},
    {{"/sbin/patupgrade_auto", "web"}, 0},
    {{"/sbin/modupgrade_app", "web"}, 0},
    {{"/usr/sbin/fw_printenv", "nosuchvar"}, 1},
    {{"/bin/ping", "-c", "2", "-i", "1", "127.0.0.1"}, 0},
    {{"/bin/ping", "-c", "3", "-i", "1", "192.0.2.9"}, 1},
    {{"/bin/ping6", "-c", "1", "-i", "1", "unreachable.invalid"}, 1},
    {{"/sbin/status_system_interface.sh", "json"}, 0},
    {{"/sbin/network_interface.sh", "lan", "json"}, 0},
    {{"/usr/bin/tftp", "-g", "-r", "none.pub", "192.0.2.1"}, 1},
    {{"/usr/bin/tftp", "-g", "192.0.2.1"}, 1},
    // The command table's tools.
    {{"/usr/sbin/date1.sh", "sec"}, 0},
    {{"/usr/sbin/arp", "-d", "10.0.0.9"}, 0},
    {{"/usr/sbin/arp", "-d"}, 1},
    {{"/usr/bin/killall", "-16", "status_update"}, 0},
    {{"/usr/sbin/ipset", "-L", kNasty}, 0},
    {{"/sbin/logread", kNasty}, 0},
    {{"/etc/init.d/dnsmasq", "restart", kNasty}, 0},
};

} // namespace

TEST(RootfsTools, ExitStatusAndRecordedCommandLine)
{
    for (const exit_case &c : kExitCases) {
        // A new unit for each row keeps the log to exactly this row's line.
        test_unit unit;
        // Images are named without a folder and found under /data/switch/files. short.img is cut
        // inside the header that good.img and bad.img carry.
        unit.write_file("/data/switch/files/good.img", "SWSIMG01 image body");
        unit.write_file("/data/switch/files/bad.img", "SWSIMG02 image body");
        unit.write_file("/data/switch/files/short.img", "SWSIMG0");
        // The path has spaces, and the content has a line with no value, so config_import exits 4
        // for it.
        unit.write_file("/tmp/no key value", "no_value_here\n\n");
        // Every row has at least two arguments, so c.args[1] is always there to label a failure.
        EXPECT_EQ(run_tool(unit, c.args).status, c.status) << c.args[0] << " " << c.args[1];
        // Failed runs are logged too, so the log holds exactly one joined line even when the
        // status is not 0.
        EXPECT_EQ(unit.read_file("/var/sim/tools.log"), joined(in_unit(unit, c.args)));
    }
}

TEST(RootfsTools, FirmwareUpgradeMarksOnlyAnAcceptedImagePending)
{
    test_unit unit;
    unit.write_file("/data/switch/files/bad.img", "BAD");
    unit.write_file("/data/switch/files/fw 1.img", "SWSIMG01");
    // A refused image leaves no pending marker.
    EXPECT_EQ(run_tool(unit, {"/bin/firmware_upgrade", "bad.img"}).status, 3);
    EXPECT_FALSE(unit.exists("/var/sim/firmware_pending"));
    EXPECT_EQ(run_tool(unit, {"/bin/firmware_upgrade", "fw 1.img"}).status, 0);
    // The accepted name is recorded whole, space included, and the image file is not moved or
    // deleted.
    EXPECT_EQ(unit.read_file("/var/sim/firmware_pending"), "fw 1.img\n");
    EXPECT_TRUE(unit.exists("/data/switch/files/fw 1.img"));
}

TEST(RootfsTools, ConfigExportImportRoundTripThroughTheStore)
{
    test_unit unit;
    // A value full of shell characters must come through export and import unchanged.
    ASSERT_EQ(unit.switchsim("set", {"sys.systemName", kNasty}), 0);
    ASSERT_EQ(unit.switchsim("set", {"mail.smtpPort", "2525"}), 0);
    std::string dump;
    ASSERT_EQ(unit.switchsim("dump", {}, &dump), 0);

    // The export path contains a space and must still be used as one argument.
    ASSERT_EQ(run_tool(unit, {"/usr/sbin/config_export", unit.path("/tmp/out cfg")}).status, 0);
    EXPECT_EQ(unit.read_file("/tmp/out cfg"), dump);

    // After factory defaults and a changed smtpPort, the import must both restore the earlier
    // values and overwrite the later one.
    ASSERT_EQ(unit.switchsim("factory"), 0);
    ASSERT_EQ(unit.switchsim("set", {"mail.smtpPort", "26"}), 0);
    ASSERT_EQ(run_tool(unit, {"/usr/sbin/config_import", unit.path("/tmp/out cfg")}).status, 0);
    std::string after;
    ASSERT_EQ(unit.switchsim("dump", {}, &after), 0);
    EXPECT_EQ(after, dump);
    // Import also writes the imported settings to /mnt/startup-config, so they outlast a restart.
    EXPECT_EQ(unit.read_file("/mnt/startup-config"), dump);

    // A refused file changes nothing.
    unit.write_file("/tmp/empty.cfg", "");
    // An empty file is refused with 4, the same status as a file whose lines have no values.
    EXPECT_EQ(run_tool(unit, {"/usr/sbin/config_import", unit.path("/tmp/empty.cfg")}).status, 4);
    ASSERT_EQ(unit.switchsim("dump", {}, &after), 0);
    // The dump is unchanged, so a refused import must not clear the store before failing.
    EXPECT_EQ(after, dump);
}

TEST(RootfsTools, ResetRestartsOrRestoresFactoryDefaults)
{
    test_unit unit;
    // The startup file holds 2525 while the live value is 26, so a plain reset must reload the
    // file and give 2525.
    unit.write_file("/mnt/startup-config", "mail.smtpPort 2525\n");
    ASSERT_EQ(unit.switchsim("set", {"mail.smtpPort", "26"}), 0);
    EXPECT_EQ(run_tool(unit, {"/sbin/reset"}).status, 0);
    std::string value;
    EXPECT_EQ(unit.switchsim("get", {"mail.smtpPort"}, &value), 0);
    EXPECT_EQ(value, "2525\n");

    // With "default", the startup file is removed and the key is left with no value, so get exits
    // 1.
    EXPECT_EQ(run_tool(unit, {"/sbin/reset", "default", "clearCrt"}).status, 0);
    EXPECT_EQ(unit.switchsim("get", {"mail.smtpPort"}), 1);
    EXPECT_FALSE(unit.exists("/mnt/startup-config"));
}

TEST(RootfsTools, BootLoaderEnvironmentRoundTrip)
{
    test_unit unit;
    struct {
        std::vector<std::string> args;
        std::string out;
    } const steps[] = {
        {{"/usr/sbin/fw_printenv", "ethaddr"}, "ethaddr=02:53:57:00:00:01\n"},
        {{"/usr/sbin/fw_printenv", "-n", "loader"}, "1.0.0.1\n"},
        // The address comes with the password after a bar; the address alone
        // is kept. Other names keep their whole value.
        {{"/usr/sbin/fw_setenv", "ethaddr", "02:53:57:00:00:02|" + kNasty}, ""},
        {{"/usr/sbin/fw_printenv", "-n", "ethaddr"}, "02:53:57:00:00:02\n"},
        {{"/usr/sbin/fw_setenv", "eth", "x=y|" + kNasty}, ""},
        {{"/usr/sbin/fw_printenv", "eth"}, "eth=x=y|" + kNasty + "\n"},
        {{"/usr/sbin/fw_printenv", "-n", "ethaddr"}, "02:53:57:00:00:02\n"},
        {{"/usr/sbin/fw_setenv", "ethaddr", "02:53:57:00:00:03"}, ""},
        {{"/usr/sbin/fw_printenv", "ethaddr"}, "ethaddr=02:53:57:00:00:03\n"},
        {{"/usr/sbin/fw_printenv", "loader"}, "loader=1.0.0.1\n"},
    };
    // All steps share one unit and run in order, so each print sees every set before it.
    for (const auto &s : steps) {
        tool_run r = run_tool(unit, s.args);
        // The last argument labels a failing step.
        EXPECT_EQ(r.status, 0) << s.args.back();
        EXPECT_EQ(r.out, s.out) << s.args.back();
    }
}

TEST(RootfsTools, StatusScriptsRebuildTheirJsonFiles)
{
    const struct {
        const char *script, *file, *table;
    } cases[] = {
        {"/sbin/status_system_interface.sh", "/var/status_system_interface", "system"},
        {"/sbin/network_interface.sh", "/var/network_interface.json", "interface"},
    };
    for (const auto &c : cases) {
        test_unit unit;
        // Round 0 reads the file a fresh unit starts with, and round 1 reads what the script
        // wrote. Deleting the file before each run makes sure round 1 cannot pass on the old file.
        for (int rebuilt = 0; rebuilt < 2; rebuilt++) {
            json_error_t err;
            json_t *doc = json_load_file(unit.path(c.file).c_str(), 0, &err);
            // err.text says why a file failed to load.
            EXPECT_TRUE(json_is_array(json_object_get(doc, c.table))) << c.file << " " << err.text;
            EXPECT_TRUE(json_is_object(json_array_get(json_object_get(doc, c.table), 0))) << c.file;
            json_decref(doc);
            std::remove(unit.path(c.file).c_str());
            ASSERT_EQ(run_tool(unit, {c.script, "json"}).status, 0);
        }
    }
}

TEST(RootfsTools, PingPrintsOneReplyPerCount)
{
    test_unit unit;
    tool_run r = run_tool(unit, {"/bin/ping", "-c", "3", "-i", "0.2", "198.51.100.4"});
    ASSERT_EQ(r.status, 0);
    size_t replies = 0;
    // The search restarts one past each match, so every reply line is counted once.
    for (size_t at = 0; (at = r.out.find("bytes from 198.51.100.4:", at)) != std::string::npos; at++)
        replies++;
    EXPECT_EQ(replies, 3u);
    // The output is streamed on failure so the whole ping text shows.
    EXPECT_NE(r.out.find("3 packets transmitted, 3 received"), std::string::npos) << r.out;
}

TEST(RootfsTools, PasswordToolWritesTheKeyProfile)
{
    test_unit unit;
    ASSERT_EQ(run_tool(unit, {"/sbin/cfg_password_crypt", "encrypt", "system network "}).status, 0);
    // The items are written exactly as given, trailing space included.
    EXPECT_EQ(unit.read_file("/tmp/key_profile.txt"), "cipher=sim\nitems=system network \n");
}

TEST(RootfsTools, UtilitiesAreTheHostsOwnOnTheUnitsSearchPath)
{
    test_unit unit;
    unit.write_file("/tmp/lines", "one\ntwo\n");
    // PATH lists only the unit's own tool folders, in the order the unit would search them.
    const std::string path = "PATH=" + unit.path("/usr/sbin") + ":" + unit.path("/usr/bin") + ":" +
                             unit.path("/sbin") + ":" + unit.path("/bin");
    tool_run r;
    // tac run from the unit's /usr/bin must reverse the file's lines as the host's tac does.
    r.status = run_captured({unit.path("/usr/bin/tac"), unit.path("/tmp/lines")}, &r.out,
                            {"SWITCH_ROOT=" + unit.root(), path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "two\none\n");
}

namespace {

// A child process of the test that only waits to be ended: a host process the
// unit's tools must never reach.
pid_t host_process()
{
    // The child loops on pause and never returns, so only a signal that ends it stops it.
    const pid_t pid = fork();
    if (pid == 0) {
        for (;;)
            pause();
    }
    return pid;
}

// True once `pid`, a child of the test, has ended (reaped).
bool ended(pid_t pid, bool wait)
{
    int status = 0;
    // With wait false, WNOHANG makes waitpid return 0 at once for a running child, so the check
    // does not block. A child reaped once cannot be reported as ended again.
    return waitpid(pid, &status, wait ? 0 : WNOHANG) == pid;
}

} // namespace

// The accounting daemon stand-in (under /bin) records the accounting
// settings it starts with, and killall reaches it in its own unit only.
TEST(RootfsTools, AccountingDaemonRecordsItsSettingsAndStops)
{
    test_unit unit, other;
    ASSERT_EQ(unit.switchsim("set", {"auth.acct.enable", "1"}), 0);
    ASSERT_EQ(unit.switchsim("set", {"auth.acct.server", "2"}), 0);
    ASSERT_EQ(unit.switchsim("set", {"auth.acct.interval", "600"}), 0);
    // Forks and execs the daemon with SWITCH_ROOT set in the child only. _exit(127) ends the child
    // if execl fails, without running the test process's exit handlers.
    auto start = [](const test_unit &u) {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("SWITCH_ROOT", u.root().c_str(), 1);
            const std::string tool = u.path("/bin/accounting");
            execl(tool.c_str(), tool.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        // Polls up to 1000 times at 5 ms, about 5 seconds, until the daemon has logged its start,
        // so the reads below do not race it.
        for (int i = 0; i < 1000 && u.read_file("/var/sim/tools.log").find("/bin/accounting") == std::string::npos;
             ++i)
            usleep(5000);
        return pid;
    };
    const pid_t mine = start(unit), theirs = start(other);
    EXPECT_EQ(unit.read_file("/var/run/accounting.pid"), std::to_string(mine) + "\n");
    // dm_port was never set, so it is logged empty.
    EXPECT_EQ(unit.read_file("/var/sim/tools.log"), "/bin/accounting\tenable=1\tserver=2\tinterval=600\tdm_port=\n");
    // killall runs here, after the start line, so the log check above sees only the daemon's own
    // line.
    EXPECT_EQ(run_tool(unit, {"/usr/bin/killall", "accounting"}).status, 0);
    EXPECT_TRUE(ended(mine, true));
    EXPECT_FALSE(unit.exists("/var/run/accounting.pid")) << "the daemon removes its own pid file";
    // killall in this unit must leave the other unit's daemon running.
    EXPECT_FALSE(ended(theirs, false));
    EXPECT_EQ(run_tool(other, {"/usr/bin/killall", "accounting"}).status, 0);
    EXPECT_TRUE(ended(theirs, true));
}

// killall signals a stand-in daemon of its own unit by the unit's pid file,
// and nothing else: not a host process named in a pid file, not another
// unit's daemon, not a process of the same name elsewhere.
TEST(RootfsTools, KillallReachesOnlyTheUnitsOwnDaemons)
{
    test_unit unit, other;
    auto start_jobsd = [](const test_unit &u) {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("SWITCH_ROOT", u.root().c_str(), 1);
            const std::string tool = u.path("/usr/sbin/jobsd");
            execl(tool.c_str(), tool.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        // It names itself in its pid file.
        for (int i = 0; i < 1000 && u.read_file("/var/run/jobsd.pid") != std::to_string(pid) + "\n"; ++i)
            usleep(5000);
        return pid;
    };
    const pid_t mine = start_jobsd(unit), theirs = start_jobsd(other);
    ASSERT_EQ(unit.read_file("/var/run/jobsd.pid"), std::to_string(mine) + "\n");
    const pid_t host = host_process();
    unit.write_file("/var/run/sleep.pid", std::to_string(host) + "\n");
    // Two pid files in this unit now name processes outside it: a host child and the other unit's
    // daemon.
    unit.write_file("/var/run/other.pid", std::to_string(theirs) + "\n");

    // None of these names may end a process: sleep and other name outside processes, "../jobsd"
    // reaches out of the pid folder, and "" names no file. The run still exits 0.
    EXPECT_EQ(run_tool(unit, {"/usr/bin/killall", "sleep", "other", "../jobsd", ""}).status, 0);
    EXPECT_EQ(run_tool(unit, {"/usr/bin/killall", "jobsd"}).status, 0);
    // Only this unit's jobsd, named by its own pid file, is ended.
    EXPECT_TRUE(ended(mine, true));
    EXPECT_FALSE(unit.exists("/var/run/jobsd.pid")) << "the daemon removes its own pid file";
    EXPECT_FALSE(ended(theirs, false));
    EXPECT_FALSE(ended(host, false));

    // A pid file of this unit that names a host process: left alone.
    unit.write_file("/var/run/jobsd.pid", std::to_string(host) + "\n");
    // Even with -9, the host process named in this unit's own pid file survives.
    EXPECT_EQ(run_tool(unit, {"/usr/bin/killall", "-9", "jobsd"}).status, 0);
    EXPECT_FALSE(ended(host, false));
    // Every killall run is logged, refused names and the empty one included. The other unit's
    // jobsd logs its start in that unit's log only.
    EXPECT_EQ(unit.read_file("/var/sim/tools.log"),
              "/usr/sbin/jobsd\n/usr/bin/killall\tsleep\tother\t../jobsd\t\n/usr/bin/killall\tjobsd\n/usr/bin/killall\t-9\tjobsd\n");

    // The other unit's daemon is stopped as its own unit would stop it, so
    // that it takes its helper with it: a helper left running would hold the
    // test's output open after the test.
    kill(theirs, SIGTERM);
    // The host child needs SIGKILL; then both children are reaped so none outlive the test.
    kill(host, SIGKILL);
    for (pid_t pid : {theirs, host})
        EXPECT_TRUE(ended(pid, true));
}

// The PoE controller tool: its reports follow the hardware model, its
// commands set the controller's live state, anything but whole numbers in
// range is refused; every run is recorded.
TEST(RootfsTools, PoeControllerTool)
{
    test_unit unit;
    // The device on GE3 (index 2) changes only that port's entry in the port report.
    ASSERT_EQ(unit.switchsim("poe-device", {"GE3", "20", "3"}), 0);
    std::string ports;
    for (int p = 0; p < 24; ++p)
        ports += std::string(p ? ";" : "") + (p == 2 ? "2;3;20" : p < 8 ? "2;1;4" : "1;0;0");
    // The second and third totals move by the device's 20 when it is cut: 48 becomes 28 and 322
    // becomes 342, while the sum stays 370.
    EXPECT_EQ(run_tool(unit, {"/usr/sbin/quelpoe", "0"}).out, "370;48;322;263\n");
    EXPECT_EQ(run_tool(unit, {"/usr/sbin/quelpoe", "1"}).out, ports + "\n");

    // Manual mode with a limit below the device's draw: cut, its alert logged.
    EXPECT_EQ(run_tool(unit, {"/usr/sbin/quelpoe", "2", "2"}).status, 0);
    // Command 3 on port index 2 sets the live state that sim.poe.2.priority then reports as 1.
    EXPECT_EQ(run_tool(unit, {"/usr/sbin/quelpoe", "3", "2", "1", "1", "15"}).status, 0);
    EXPECT_EQ(run_tool(unit, {"/usr/sbin/quelpoe", "0"}).out, "370;28;342;263\n");
    const std::string log = unit.read_file("/var/log/ram.log");
    EXPECT_NE(log.find(";%PD-3-OVER_LIMIT: Port GE3 power cut, the device draws over the port's limit\n"),
              std::string::npos)
        << log;
    std::string value;
    ASSERT_EQ(unit.switchsim("state-get", {"sim.poe.2.priority"}, &value), 0);
    EXPECT_EQ(value, "1\n");
    // Mode 0: nothing is delivered.
    EXPECT_EQ(run_tool(unit, {"/usr/sbin/quelpoe", "2", "0"}).status, 0);
    // With nothing delivered, the second total is 0 and the third is the whole 370.
    EXPECT_EQ(run_tool(unit, {"/usr/sbin/quelpoe", "0"}).out, "370;0;370;263\n");
    // A restart forgets what the controller was told.
    ASSERT_EQ(unit.switchsim("restart"), 0);
    // After restart, the port report is again the one built before any command.
    EXPECT_EQ(run_tool(unit, {"/usr/sbin/quelpoe", "1"}).out, ports + "\n");

    // These rows cover a missing command, an unknown command, extra or missing arguments, a
    // non-number, port 24 and out-of-range values, including 371, one past the first total.
    const std::vector<std::vector<std::string>> refused = {
        {"/usr/sbin/quelpoe"},
        {"/usr/sbin/quelpoe", "4"},
        {"/usr/sbin/quelpoe", "0", "1"},
        {"/usr/sbin/quelpoe", "2", "3"},
        {"/usr/sbin/quelpoe", "2", "1x"},
        {"/usr/sbin/quelpoe", "3", "24", "1", "1"},
        {"/usr/sbin/quelpoe", "3", "1", "2", "1"},
        {"/usr/sbin/quelpoe", "3", "1", "1", "0"},
        {"/usr/sbin/quelpoe", "3", "1", "1", "1", "371"},
        {"/usr/sbin/quelpoe", "3", "1", "1", "1", "-1"},
        {"/usr/sbin/quelpoe", "3", "1", "1"},
        {"/usr/sbin/quelpoe", "3", kNasty, "1", "1"},
        {"/usr/sbin/quelpoe", "3", "1", "1", "1", "5", "6"},
    };
    for (const auto &args : refused) {
        // The log is removed before each run so it must hold exactly this refused run's line,
        // showing that refusals exit 1 and are still logged.
        std::remove(unit.path("/var/sim/tools.log").c_str());
        EXPECT_EQ(run_tool(unit, args).status, 1) << joined(args);
        EXPECT_EQ(unit.read_file("/var/sim/tools.log"), joined(args));
    }
}
