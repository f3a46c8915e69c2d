// The simulated log daemon: targets, the files it writes, the viewer filter.
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/sal.h"
#include "platform/syslog.h"
#include "sim/port_model.h"
#include "sim/sim.h"
#include "sim/store.h"
#include "sim_test.h"

namespace {

// Drives the simulated log daemon inside the test process. sys_log writes lines to the RAM and
// flash log files according to each target's enable flag and severity mask. Targets are read and
// written with sal_log_target_get and sal_log_target_set, and they follow a config save, a restart
// and a factory reset. Remote slots are found by host or as the lowest free slot. Log lines read
// SEVERITY;TIME;CATEGORY:TEXT, and without_time removes the time so the expectations do not depend
// on the clock. kCleared is an all-zero record, used both to clear a slot and as what an unused
// slot reads back as.
constexpr sys_log_target_t kCleared = {};

class SysLog : public UnitTest {
protected:
    std::string file(const char *name)
    {
        // A missing file reads as <absent>, so it differs from a file that a clear has emptied.
        const std::string path = sim_test_root() + name;
        return file_exists(path) ? read_text(path) : "<absent>";
    }
    static bool file_exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }
    static sys_log_target_t record(uint32_t enable, uint32_t mask, const char *host = "", uint32_t port = 0,
                                   uint32_t facility = 0)
    {
        // The record is zeroed first so that unset fields and the rest of host compare equal under
        // memcmp; copying one byte less than the field keeps host terminated.
        sys_log_target_t r = {};
        r.enable = enable;
        r.severity = mask;
        strncpy(r.host, host, sizeof r.host - 1);
        r.port = port;
        r.facility = facility;
        return r;
    }
    // The text after the time of each line of `text`.
    static std::string without_time(const std::string &text)
    {
        std::string out;
        size_t at = 0, nl;
        while ((nl = text.find('\n', at)) != std::string::npos) {
            const std::string line = text.substr(at, nl - at);
            const size_t a = line.find(';'), b = line.find(';', a + 1);
            out += line.substr(0, a) + ";" + line.substr(b + 1) + "\n";
            at = nl + 1;
        }
        return out;
    }
};

} // namespace

TEST_F(SysLog, RecordIs272Bytes) { EXPECT_EQ(sizeof(sys_log_target_t), 272u); }

TEST_F(SysLog, EventsGoToTheFilesTheMasksSay)
{
    // Factory: RAM every severity, flash 0 to 3.
    EXPECT_EQ(sys_log(6, 1, "link up"), SYS_ERR_OK);
    // Severity 6 reaches only RAM, while severity 2 reaches both because the factory flash mask
    // covers 0 to 3; category 1 prints as Port and 0 as System.
    EXPECT_EQ(sys_log(2, 0, "hot"), SYS_ERR_OK);
    EXPECT_EQ(without_time(file(SIM_RAM_LOG)), "6;Port:link up\n2;System:hot\n");
    EXPECT_EQ(without_time(file(SIM_FLASH_LOG)), "2;System:hot\n");

    // Flash now takes only severity 6. RAM keeps a full mask but is disabled, so its file stays as
    // it was.
    sys_log_target_t flash = record(1, 1u << 6);
    ASSERT_EQ(sal_log_target_set(SYS_LOG_TARGET_FLASH, &flash), SYS_ERR_OK);
    sys_log_target_t ram = record(0, 0xff);
    ASSERT_EQ(sal_log_target_set(SYS_LOG_TARGET_RAM, &ram), SYS_ERR_OK);
    // Category 25 prints as Web, and the newline in the text becomes a space so each event stays
    // on one line.
    EXPECT_EQ(sys_log(6, 25, "a\nb"), SYS_ERR_OK);
    EXPECT_EQ(without_time(file(SIM_FLASH_LOG)), "2;System:hot\n6;Web:a b\n");
    EXPECT_EQ(without_time(file(SIM_RAM_LOG)), "6;Port:link up\n2;System:hot\n");

    // Logging off: nothing goes to the files; out-of-range severities never do.
    ASSERT_EQ(sal_log_enable_set(0), SYS_ERR_OK);
    EXPECT_EQ(sys_log(6, 0, "quiet"), SYS_ERR_OK);
    ASSERT_EQ(sal_log_enable_set(1), SYS_ERR_OK);
    EXPECT_EQ(sys_log(8, 0, "x"), SYS_ERR_OK);
    EXPECT_EQ(without_time(file(SIM_FLASH_LOG)), "2;System:hot\n6;Web:a b\n");
    EXPECT_EQ(sal_log_enable_set(2), SYS_ERR_INPUT);
}

TEST_F(SysLog, TargetsReadBackAndFollowRestartAndFactory)
{
    sys_log_target_t r;
    ASSERT_EQ(sal_log_target_get(SYS_LOG_TARGET_RAM, &r), SYS_ERR_OK);
    EXPECT_EQ(r.enable, 1u);
    EXPECT_EQ(r.severity, 0xffu);
    ASSERT_EQ(sal_log_target_get(SYS_LOG_TARGET_FLASH, &r), SYS_ERR_OK);
    EXPECT_EQ(r.severity, 0x0fu);
    // Targets up to 10 are valid, and the unused ones read back as all zero.
    for (uint32_t t : {1u, 3u, 10u}) {
        ASSERT_EQ(sal_log_target_get(t, &r), SYS_ERR_OK);
        EXPECT_EQ(memcmp(&r, &kCleared, sizeof r), 0) << t;
    }
    EXPECT_EQ(sal_log_target_get(11, &r), SYS_ERR_OUT_OF_RANGE);
    EXPECT_EQ(sal_log_target_get(0, nullptr), SYS_ERR_NULL_POINTER);

    const sys_log_target_t remote = record(1, 0x0f, "log host.example", 514, 20);
    ASSERT_EQ(sal_log_target_set(5, &remote), SYS_ERR_OK);
    const sys_log_target_t bad = record(1, 1, "a\nb");
    EXPECT_EQ(sal_log_target_set(6, &bad), SYS_ERR_INPUT);
    EXPECT_EQ(sal_log_target_set(11, &remote), SYS_ERR_OUT_OF_RANGE);
    // Slot 5 is saved with the remote and then cleared only in the running state. The restart
    // brings back every byte of it, while a factory reset leaves the slot with no severities.
    ASSERT_EQ(cmd_conf_startupConfig_save(), SYS_ERR_OK);
    ASSERT_EQ(sal_log_target_set(5, &kCleared), SYS_ERR_OK);
    ASSERT_EQ(sim_config_restart(), SYS_ERR_OK);
    ASSERT_EQ(sal_log_target_get(5, &r), SYS_ERR_OK);
    EXPECT_EQ(memcmp(&r, &remote, sizeof r), 0);
    ASSERT_EQ(sim_config_factory(), SYS_ERR_OK);
    ASSERT_EQ(sal_log_target_get(5, &r), SYS_ERR_OK);
    EXPECT_EQ(r.severity, 0u);
}

TEST_F(SysLog, RemoteSlotsByHostOrFree)
{
    uint32_t slot = 0;
    // No match still returns OK, with SYS_LOG_TARGET_NONE as the slot; on a fresh unit the first
    // free remote slot is 3.
    ASSERT_EQ(sal_log_remoteIndexByIp_get("10.0.0.1", &slot), SYS_ERR_OK);
    EXPECT_EQ(slot, uint32_t(SYS_LOG_TARGET_NONE));
    ASSERT_EQ(sal_log_remoteEmptyIndex_get(&slot), SYS_ERR_OK);
    EXPECT_EQ(slot, 3u);
    for (uint32_t t = 3; t <= 10; ++t) {
        const std::string host = "10.0.0." + std::to_string(t);
        const sys_log_target_t r = record(1, 1, host.c_str(), 514, 16);
        ASSERT_EQ(sal_log_target_set(t, &r), SYS_ERR_OK);
    }
    ASSERT_EQ(sal_log_remoteIndexByIp_get("10.0.0.7", &slot), SYS_ERR_OK);
    EXPECT_EQ(slot, 7u);
    ASSERT_EQ(sal_log_remoteEmptyIndex_get(&slot), SYS_ERR_OK);
    EXPECT_EQ(slot, uint32_t(SYS_LOG_TARGET_NONE));
    // Once slots 3 to 10 are full, clearing slot 4 makes it the lowest free slot, and its old host
    // stops matching.
    ASSERT_EQ(sal_log_target_set(4, &kCleared), SYS_ERR_OK);
    ASSERT_EQ(sal_log_remoteEmptyIndex_get(&slot), SYS_ERR_OK);
    EXPECT_EQ(slot, 4u);
    ASSERT_EQ(sal_log_remoteIndexByIp_get("10.0.0.4", &slot), SYS_ERR_OK);
    EXPECT_EQ(slot, uint32_t(SYS_LOG_TARGET_NONE));
}

TEST_F(SysLog, ClearConfigAndRestartsRecorded)
{
    ASSERT_EQ(sim_log_append(SYS_LOG_TARGET_RAM, "1;t;System:x\n"), SYS_ERR_OK);
    ASSERT_EQ(sim_log_append(SYS_LOG_TARGET_FLASH, "1;t;System:y\n"), SYS_ERR_OK);
    EXPECT_EQ(sim_log_append(1, "z\n"), SYS_ERR_OUT_OF_RANGE);
    EXPECT_EQ(sal_log_file_clear(SYS_LOG_TARGET_RAM), SYS_ERR_OK);
    EXPECT_EQ(file(SIM_RAM_LOG), "");
    EXPECT_EQ(file(SIM_FLASH_LOG), "1;t;System:y\n");
    // Clearing a remote target's file is accepted, while 11 is out of range.
    EXPECT_EQ(sal_log_file_clear(4), SYS_ERR_OK);
    EXPECT_EQ(sal_log_file_clear(11), SYS_ERR_OUT_OF_RANGE);

    // Each config create and each daemon restart adds one to a state counter, so one create and
    // two restarts read back as 1 and 2.
    EXPECT_EQ(sal_log_config_create(), SYS_ERR_OK);
    EXPECT_EQ(sal_log_daemon_restart(0), SYS_ERR_OK);
    EXPECT_EQ(sal_log_daemon_restart(0), SYS_ERR_OK);
    std::string v;
    ASSERT_TRUE(store_get(STORE_STATE, "sim.log.configs", v));
    EXPECT_EQ(v, "1");
    ASSERT_TRUE(store_get(STORE_STATE, "sim.log.restarts", v));
    EXPECT_EQ(v, "2");
}

TEST_F(SysLog, MaskNamesAndViewerFilter)
{
    char buf[128];
    // Set bits pick table rows, up to the row count given, and the names are joined by comma and
    // space: 0x0b has bits 0, 1 and 3, giving emerg, alert and err.
    ASSERT_EQ(sal_log_mask2TextStr(buf, sizeof buf, 0x0b, text_severity, 8), SYS_ERR_OK);
    EXPECT_STREQ(buf, "emerg, alert, err");
    ASSERT_EQ(sal_log_mask2TextStr(buf, sizeof buf, 0, text_severity, 8), SYS_ERR_OK);
    EXPECT_STREQ(buf, "");
    ASSERT_EQ(sal_log_mask2TextStr(buf, sizeof buf, 0xffffffff, text_severity, 2), SYS_ERR_OK);
    EXPECT_STREQ(buf, "emerg, alert");
    char small[8];
    // An 8-byte buffer keeps the 7 characters that fit plus the terminator, and the call still
    // returns OK.
    ASSERT_EQ(sal_log_mask2TextStr(small, sizeof small, 0xff, text_severity, 8), SYS_ERR_OK);
    EXPECT_STREQ(small, "emerg, ");
    char wide[256];
    ASSERT_EQ(sal_log_mask2TextStr(wide, sizeof wide, (1u << 29) - 1, text_category, 29), SYS_ERR_OK);
    EXPECT_EQ(std::string(wide).substr(0, 19), "System, Port, VLAN,");
    EXPECT_EQ(std::string(wide).substr(std::string(wide).size() - 9), ", Surveil");

    uint32_t count, target, category, severity;
    // The factory viewer filter has count 0, target 0, all 29 categories and all severities; the
    // set below reads back unchanged.
    ASSERT_EQ(cfg_log_web_get(&count, &target, &category, &severity), SYS_ERR_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(target, 0u);
    EXPECT_EQ(category, (1u << 29) - 1);
    EXPECT_EQ(severity, 0xffu);
    ASSERT_EQ(cfg_log_web_set(12, 2, 0x14000, 0x0f), SYS_ERR_OK);
    ASSERT_EQ(cfg_log_web_get(&count, &target, &category, &severity), SYS_ERR_OK);
    EXPECT_EQ(count, 12u);
    EXPECT_EQ(target, 2u);
    EXPECT_EQ(category, 0x14000u);
    EXPECT_EQ(severity, 0x0fu);
}

TEST_F(SysLog, LinkChangesAreLogged)
{
    char *up[] = {(char *)"GE25", (char *)"up", (char *)"1000", (char *)"full", nullptr};
    char *down[] = {(char *)"GE25", (char *)"down", nullptr};
    // Taking the port down and clearing the RAM log gives a known start. An up then logs severity
    // 5, a down logs severity 4, and an up with no change logs nothing.
    ASSERT_EQ(sim_port_link_cmd(down), SYS_ERR_OK);
    ASSERT_EQ(sal_log_file_clear(SYS_LOG_TARGET_RAM), SYS_ERR_OK);
    ASSERT_EQ(sim_port_link_cmd(up), SYS_ERR_OK);
    ASSERT_EQ(sim_port_link_cmd(up), SYS_ERR_OK); // no change: no line
    ASSERT_EQ(sim_port_link_cmd(down), SYS_ERR_OK);
    EXPECT_EQ(without_time(file(SIM_RAM_LOG)), "5;Port:Port GE25 link up\n4;Port:Port GE25 link down\n");
}
