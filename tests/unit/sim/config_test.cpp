// Saving the running configuration, restart and factory reset.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sal.h"
#include "platform/settings.h"
#include "platform/types.h"
#include "sim/sim.h"
#include "sim/store.h"
#include "sim_test.h"

namespace {

class Config : public UnitTest {
protected:
    // Path of the startup file under the test root; the tests read, write, link and stat it
    // directly.
    std::string startup = sim_test_root() + "/mnt/startup-config";
};

// The save count lives in STORE_STATE, not in the configuration; "<absent>" tells a missing key
// apart from an empty value.
std::string saves()
{
    std::string v;
    return store_get(STORE_STATE, kSaveCountKey, v) ? v : "<absent>";
}

// Reads a running configuration value, with "<absent>" for a missing key.
std::string config_value(const std::string &key)
{
    std::string v;
    return store_get(STORE_CONFIG, key, v) ? v : "<absent>";
}

} // namespace

TEST(ConfigText, EscapingRoundTripsEveryByte)
{
    std::string all;
    // All 256 byte values, NUL and bytes above 0x7f included, go through the escape and back.
    for (int c = 0; c < 256; c++)
        all += char(c);
    for (bool is_key : {true, false}) {
        std::string escaped = sim_config_escape(all, is_key), back;
        EXPECT_EQ(escaped.find('\n'), std::string::npos);
        EXPECT_EQ(escaped.find('\r'), std::string::npos);
        // Keys escape the blank while values keep it, because a saved line separates key from
        // value with one blank, as the save test shows.
        EXPECT_EQ(escaped.find(' ') == std::string::npos, is_key);
        ASSERT_TRUE(sim_config_unescape(escaped, back));
        EXPECT_EQ(back, all);
    }
    struct Case {
        const char *text;
        const char *escaped;
    } cases[] = {{"a\\b", "a\\\\b"}, {"x\ny", "x\\ny"}, {"\t\x01\x7f", "\\x09\\x01\\x7f"}, {"a b", "a b"}};
    for (const Case &c : cases)
        EXPECT_EQ(sim_config_escape(c.text, false), c.escaped);
    // Unescape refuses a lone backslash, an unknown letter, \x with fewer than two hex digits or a
    // non-hex digit, and an uppercase \N.
    for (const char *bad : {"\\", "a\\q", "\\x", "\\x4", "\\xg0", "\\N"}) {
        std::string out;
        EXPECT_FALSE(sim_config_unescape(bad, out)) << bad;
    }
}

TEST_F(Config, SaveWritesSortedEscapedLines)
{
    ASSERT_EQ(store_put(STORE_CONFIG, "port.2.description", "to core"), SYS_ERR_OK);
    ASSERT_EQ(store_put(STORE_CONFIG, "port.10.description", "two\nlines\\and\ttab"), SYS_ERR_OK);
    ASSERT_EQ(store_put(STORE_CONFIG, "empty", ""), SYS_ERR_OK);
    ASSERT_EQ(store_put(STORE_CONFIG, "key with blank", "v\r"), SYS_ERR_OK);
    ASSERT_EQ(cfg_Mail_smtpPort_set(587), SYS_ERR_OK);
    // STORE_STATE values never reach the file; only STORE_CONFIG is saved.
    ASSERT_EQ(store_put(STORE_STATE, "hw.port.1.link", "up"), SYS_ERR_OK);
    // The count reads "0" before any save.
    ASSERT_EQ(saves(), "0");
    ASSERT_EQ(cmd_conf_startupConfig_save(), SYS_ERR_OK);
    // Lines are sorted by key as bytes, so port.10 precedes port.2 ('1' < '2'), an empty value
    // still leaves the separating blank, and cfg_Mail_smtpPort_set stores under mail.smtpPort.
    EXPECT_EQ(read_text(startup), "empty \n"
                                  "key\\x20with\\x20blank v\\x0d\n"
                                  "mail.smtpPort 587\n"
                                  "port.10.description two\\nlines\\\\and\\x09tab\n"
                                  "port.2.description to core\n");
    EXPECT_EQ(saves(), "1");
    struct stat st;
    ASSERT_EQ(stat(startup.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u); // it holds the password hashes
    std::string dump;
    ASSERT_EQ(sim_config_dump(dump), SYS_ERR_OK);
    // The dump is the exact text a save writes.
    EXPECT_EQ(dump, read_text(startup));
}

TEST_F(Config, SaveReplacesTheFileAtOnce)
{
    ASSERT_EQ(cfg_Mail_smtpPort_set(1), SYS_ERR_OK);
    ASSERT_EQ(cmd_conf_startupConfig_save(), SYS_ERR_OK);
    // A second name for the old file keeps the old content: the new file is
    // a new file renamed into place, never the old one rewritten.
    std::string old_link = sim_test_root() + "/tmp/old-startup";
    // A hard link keeps the first file reachable under a second name.
    ASSERT_EQ(link(startup.c_str(), old_link.c_str()), 0);
    ASSERT_EQ(cfg_Mail_smtpPort_set(2), SYS_ERR_OK);
    ASSERT_EQ(cmd_conf_startupConfig_save(), SYS_ERR_OK);
    // The old name still reads the first text, so the save put a new file in place instead of
    // writing into the old one.
    EXPECT_EQ(read_text(old_link), "mail.smtpPort 1\n");
    EXPECT_EQ(read_text(startup), "mail.smtpPort 2\n");
    // Only startup-config remains in /mnt, so no temporary file is left behind.
    EXPECT_EQ(list_dir(sim_test_root() + "/mnt"), std::vector<std::string>{"startup-config"}) << "no leftovers";
    EXPECT_EQ(saves(), "2");
    // An empty running configuration saves an empty file.
    ASSERT_EQ(store_clear(STORE_CONFIG), SYS_ERR_OK);
    // Saving an empty configuration writes an empty file rather than skipping the write or
    // deleting the file.
    ASSERT_EQ(cmd_conf_startupConfig_save(), SYS_ERR_OK);
    EXPECT_EQ(read_text(startup), "");
}

// The file is written only when the save changes it; when it does, as a
// new file renamed into place.
TEST_F(Config, SaveWritesTheFileOnlyWhenItChanges)
{
    const std::string kept = sim_test_root() + "/tmp/kept-startup"; // keeps the old file's inode taken
    // Target for the symlink case: the saved file moves here and startup-config becomes a link to
    // it.
    const std::string other = sim_test_root() + "/tmp/other";
    struct Case {
        const char *name;
        std::function<void()> between; // after a first save
        bool rewritten;
    } cases[] = {
        {"nothing changed", [] {}, false},
        {"a value set to what it was", [] { ASSERT_EQ(cfg_Mail_smtpPort_set(587), SYS_ERR_OK); }, false},
        {"a value changed", [] { ASSERT_EQ(cfg_Mail_smtpPort_set(588), SYS_ERR_OK); }, true},
        {"a key added", [] { ASSERT_EQ(store_put(STORE_CONFIG, "added", "1"), SYS_ERR_OK); }, true},
        {"a key removed", [] { ASSERT_EQ(store_del(STORE_CONFIG, "port.1.description"), SYS_ERR_OK); }, true},
        {"changed and changed back",
         [] {
             ASSERT_EQ(cfg_Mail_smtpPort_set(25), SYS_ERR_OK);
             ASSERT_EQ(cfg_Mail_smtpPort_set(587), SYS_ERR_OK);
         },
         false},
        {"the file cut short", [this] { ASSERT_EQ(truncate(startup.c_str(), 10), 0); }, true},
        {"the file readable by all", [this] { ASSERT_EQ(chmod(startup.c_str(), 0644), 0); }, true},
        {"a link to a file of the same text",
         [this, other] {
             ASSERT_EQ(rename(startup.c_str(), other.c_str()), 0);
             ASSERT_EQ(symlink(other.c_str(), startup.c_str()), 0);
         },
         true},
    };
    // Each case starts from a fresh unit, saves once, disturbs config or file, saves again and
    // compares the results of the two saves.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting the unit per case also resets the save count, so "2" below counts only this
        // case's two saves.
        ASSERT_EQ(sim_unit_init(nullptr), SYS_ERR_OK);
        ASSERT_EQ(cfg_Mail_smtpPort_set(587), SYS_ERR_OK);
        ASSERT_EQ(store_put(STORE_CONFIG, "port.1.description", "uplink"), SYS_ERR_OK);
        ASSERT_EQ(cmd_conf_startupConfig_save(), SYS_ERR_OK);
        const std::string first = read_text(startup);
        struct stat before, after;
        ASSERT_EQ(stat(startup.c_str(), &before), 0);
        // Holding the first file's inode under a second name keeps it from being freed, so a new
        // file cannot reuse its inode number and the inode comparison stays meaningful.
        ASSERT_EQ(link(startup.c_str(), kept.c_str()), 0);
        c.between();
        ASSERT_EQ(cmd_conf_startupConfig_save(), SYS_ERR_OK);
        EXPECT_EQ(saves(), "2") << "counted either way";

        std::string dump;
        ASSERT_EQ(sim_config_dump(dump), SYS_ERR_OK);
        EXPECT_EQ(read_text(startup), dump);
        // lstat rather than stat, so a symlink still in place would be seen instead of followed.
        ASSERT_EQ(lstat(startup.c_str(), &after), 0);
        EXPECT_TRUE(S_ISREG(after.st_mode));
        EXPECT_EQ(after.st_mode & 07777, 0600u);
        // A new inode means the file was replaced; the same inode with an unchanged mtime means
        // the save left the file alone even though the config was saved.
        EXPECT_EQ(after.st_ino != before.st_ino, c.rewritten);
        if (!c.rewritten) {
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        }
        // Only the symlink case has "link" in its name; there the file the link pointed to must
        // still hold the first text.
        if (std::string(c.name).find("link") != std::string::npos) {
            EXPECT_EQ(read_text(other), first) << "nothing is written through the link";
        }
        EXPECT_EQ(list_dir(sim_test_root() + "/mnt"), std::vector<std::string>{"startup-config"}) << "no leftovers";
        ASSERT_EQ(unlink(kept.c_str()), 0);
    }
}

TEST_F(Config, RestartLoadsTheSavedConfigurationExactly)
{
    // Values cover an empty value, a lone backslash, newlines, leading and trailing blanks, a key
    // with a blank, a key that looks like an escape, UTF-8 bytes, NUL, ESC and DEL, and a
    // 5000-byte value.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"a", ""},        {"b", "\\"},   {"c", "\n\n"},       {"d", " lead and trail "},
        {"e f", "g h"},   {"\\x20", "\\n"}, {"u", "Gr\xc3\xbc\xc3\x9f"}, {"ctl", std::string("\x00\x1b\x7f", 3)},
        {"long", std::string(5000, 'L')},
    };
    for (const auto &[k, v] : values)
        ASSERT_EQ(store_put(STORE_CONFIG, k, v), SYS_ERR_OK) << k;
    ASSERT_EQ(cmd_conf_startupConfig_save(), SYS_ERR_OK);
    // Changes after the save are lost by the restart.
    ASSERT_EQ(store_put(STORE_CONFIG, "a", "changed"), SYS_ERR_OK);
    ASSERT_EQ(store_put(STORE_CONFIG, "unsaved", "1"), SYS_ERR_OK);
    ASSERT_EQ(store_del(STORE_CONFIG, "b"), SYS_ERR_OK);
    // The restart replaces the running configuration with the file, so all three changes after the
    // save vanish.
    ASSERT_EQ(sim_config_restart(), SYS_ERR_OK);
    for (const auto &[k, v] : values)
        EXPECT_EQ(config_value(k), v) << k;
    EXPECT_EQ(config_value("unsaved"), "<absent>");
    std::string dump;
    ASSERT_EQ(sim_config_dump(dump), SYS_ERR_OK);
    // The loaded configuration dumps back to the same text, byte for byte.
    EXPECT_EQ(dump, read_text(startup));
}

TEST_F(Config, RestartSkipsBadLines)
{
    // A 600-byte key, which the expected result shows is skipped.
    std::string long_key(600, 'k');
    // Skipped: a line without a blank, a blank line, an empty key, a bad escape, a trailing
    // backslash in key or value, a short hex escape and the long key; a CR before the newline is
    // dropped, the later duplicate wins and a final line without newline is kept.
    write_text(startup, "good 1\n"
                        "nospace\n"
                        "\n"
                        " emptykey\n"
                        "bad\\q x\n"
                        "trail\\ x\n"
                        "hex\\x4 y\n"
                        "val bad\\\n"
                        "crlf v\r\n"
                        "dup 1\n"
                        "dup 2\n" +
                            long_key + " v\n" +
                            "last no-newline");
    // A key not in the file must be gone after the restart.
    ASSERT_EQ(store_put(STORE_CONFIG, "stale", "1"), SYS_ERR_OK);
    ASSERT_EQ(sim_config_restart(), SYS_ERR_OK);
    std::vector<StoreEntry> all;
    ASSERT_EQ(store_list(STORE_CONFIG, "", all), SYS_ERR_OK);
    std::vector<std::string> lines;
    for (const StoreEntry &e : all)
        lines.push_back(e.key + "=" + e.value);
    // Only four keys survive, and the expected list is ordered by key.
    EXPECT_EQ(lines, (std::vector<std::string>{"crlf=v", "dup=2", "good=1", "last=no-newline"}));
}

TEST_F(Config, RestartWithoutFileAndFactoryReset)
{
    ASSERT_EQ(cfg_Mail_smtpPort_set(2525), SYS_ERR_OK);
    // No startup file: the restart brings factory defaults, with SMTP port 25.
    ASSERT_EQ(sim_config_restart(), SYS_ERR_OK);
    uint16_t port = 0;
    ASSERT_EQ(cfg_Mail_smtpPort_get(&port), SYS_ERR_OK);
    EXPECT_EQ(port, 25) << "no startup configuration: factory defaults";

    ASSERT_EQ(cfg_Mail_smtpPort_set(2525), SYS_ERR_OK);
    ASSERT_EQ(cmd_conf_startupConfig_save(), SYS_ERR_OK);
    // Factory reset deletes the startup file, which read_text reports as "<missing>", and puts the
    // defaults in force at once.
    ASSERT_EQ(sim_config_factory(), SYS_ERR_OK);
    EXPECT_EQ(read_text(startup), "<missing>");
    ASSERT_EQ(cfg_Mail_smtpPort_get(&port), SYS_ERR_OK);
    EXPECT_EQ(port, 25);
    ASSERT_EQ(sim_config_restart(), SYS_ERR_OK);
    ASSERT_EQ(cfg_Mail_smtpPort_get(&port), SYS_ERR_OK);
    EXPECT_EQ(port, 25) << "factory reset survives a restart";
    EXPECT_EQ(saves(), "1") << "the save count is not configuration";
}
