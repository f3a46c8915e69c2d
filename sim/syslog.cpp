// The log daemon of the simulated unit (platform/syslog.h).
//
// Running configuration:
//   log.enable        logging on (1) or off (0); factory 1
//   log.target.N      target N (0 to 10): "ENABLE SEVERITY PORT FACILITY HOST";
//                     absent: the factory record (RAM all severities, flash
//                     severities 0 to 3, the others not in use)
//   log.web           the viewer filter: "COUNT TARGET CATEGORY SEVERITY"
// State:
//   sim.log.configs   the number of configurations written
//   sim.log.restarts  the number of daemon restarts
//
// While logging is on, an event of severity s goes to each local file whose
// target is enabled with bit s in its mask, one line "s;TIME;TOKEN:TEXT".
#include "platform/syslog.h"

#include <fcntl.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/unit_path.h"
#include "sim/codec.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

// Config key that switches all logging on or off; a missing key reads as 1 (on).
constexpr char kEnableKey[] = "log.enable";
constexpr char kWebKey[] = "log.web";
constexpr char kConfigsKey[] = "sim.log.configs";
constexpr char kRestartsKey[] = "sim.log.restarts";
// One bit per severity 0 to 7, where bit s stands for severity s. It is the RAM target's factory
// mask and the viewer filter's default.
constexpr uint32_t kAllSeverities = 0xff;
// Bits 0 to 28 set (0x1fffffff), one per row of text_category. It is the viewer filter's default
// category mask.
constexpr uint32_t kAllCategories = (1u << 29) - 1;

// Target 3, for example, gives "log.target.3".
std::string target_key(uint32_t target) { return "log.target." + std::to_string(target); }

// Record used when a target has nothing stored. RAM is enabled with all severities and flash with
// 0x0f (severities 0 to 3). Every other target is all zeros: disabled, mask 0, no host. Mask 0 is
// what the remote slot searches below treat as a free slot.
sys_log_target_t factory_target(uint32_t target)
{
    sys_log_target_t r = {};
    if (target == SYS_LOG_TARGET_RAM) {
        r.enable = 1;
        r.severity = kAllSeverities;
    } else if (target == SYS_LOG_TARGET_FLASH) {
        r.enable = 1;
        r.severity = 0x0f;
    }
    return r;
}

// Writes the five fields in the order parse_target reads them back. The host is cut at its first
// NUL or at the field size, so an unterminated host still gives bounded text.
std::string target_text(const sys_log_target_t &r)
{
    return std::to_string(r.enable) + ' ' + std::to_string(r.severity) + ' ' + std::to_string(r.port) + ' ' +
           std::to_string(r.facility) + ' ' + std::string(r.host, strnlen(r.host, sizeof r.host));
}

// A stored record; false when the text is not one.
bool parse_target(std::string_view text, sys_log_target_t &r)
{
    // Clearing first leaves the host field zero-filled, so the memcpy below, which copies no
    // terminator, still leaves a terminated string.
    r = {};
    std::string_view f[5];
    if (!sim::split_fields(text, ' ', f, 5) || !sim::parse_number(f[0], r.enable) ||
        !sim::parse_number(f[1], r.severity) || !sim::parse_number(f[2], r.port) ||
        !sim::parse_number(f[3], r.facility) || f[4].size() >= sizeof r.host)
        return false;
    memcpy(r.host, f[4].data(), f[4].size());
    return true;
}

// Fills r with the stored record, or with the factory record when the key is absent or its text
// does not parse. Any other store error is returned and r is left unset. A stored but unreadable
// record has rc OK and falls through to the factory record.
int32_t read_target(uint32_t target, sys_log_target_t &r)
{
    std::string text;
    const int32_t rc = store_lookup(STORE_CONFIG, target_key(target), text);
    if (rc == SYS_ERR_OK && parse_target(text, r))
        return SYS_ERR_OK;
    if (rc != SYS_ERR_OK && rc != SYS_ERR_ENTRY_NOT_FOUND)
        return rc;
    r = factory_target(target);
    return SYS_ERR_OK;
}

// Only RAM and flash have local files. Other targets, console and remote slots, get nullptr, which
// callers use to skip or reject them.
const char *local_file(uint32_t target)
{
    return target == SYS_LOG_TARGET_RAM ? SIM_RAM_LOG : target == SYS_LOG_TARGET_FLASH ? SIM_FLASH_LOG : nullptr;
}

// Opens per call with O_APPEND so each write lands at the current end. O_NOFOLLOW refuses a
// symbolic link as the last path component. Returns true only when one write took the whole text;
// after a short write, the part written stays in the file.
bool append_file(const char *file, const std::string &text)
{
    const std::string path = unit_path(file);
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    const ssize_t w = write(fd, text.data(), text.size());
    close(fd);
    return w == ssize_t(text.size());
}

} // namespace

// Host clock in UTC, formatted as month abbreviation, day and time without a year; it does not
// apply the unit's clock offset or time zone.
std::string sim_log_time()
{
    char when[32];
    const time_t now = time(nullptr);
    struct tm tm_now = {};
    gmtime_r(&now, &tm_now);
    strftime(when, sizeof when, "%b %d %H:%M:%S", &tm_now);
    return when;
}

// Drops the event for severities outside 0 to 7, when the store cannot open, or when log.enable is
// 0 or unreadable. Flash's factory mask 0x0f shows the severity test below: severity 4 gives (0x0f
// >> 4) & 1 = 0, so it is skipped, while severity 3 gives 1, so it is written. Append failures are
// ignored.
void sim_log_write(int32_t severity, std::string_view line)
{
    if (severity < 0 || severity > 7 || store_open() != SYS_ERR_OK)
        return;
    uint32_t on = 1;
    if (sim::stored_number(STORE_CONFIG, kEnableKey, 1u, on) != SYS_ERR_OK || !on)
        return;
    std::string text(line);
    text += '\n';
    // Only the two local targets are checked; remote targets receive nothing here.
    for (uint32_t target : {uint32_t(SYS_LOG_TARGET_RAM), uint32_t(SYS_LOG_TARGET_FLASH)}) {
        sys_log_target_t r;
        if (read_target(target, r) == SYS_ERR_OK && r.enable && (r.severity >> severity) & 1u)
            append_file(local_file(target), text);
    }
}

// Writes the text exactly as given, with no newline added and no enable or severity check. Targets
// without a local file give SYS_ERR_OUT_OF_RANGE.
int32_t sim_log_append(uint32_t target, std::string_view lines)
{
    const char *file = local_file(target);
    if (!file)
        return SYS_ERR_OUT_OF_RANGE;
    return append_file(file, std::string(lines)) ? SYS_ERR_OK : SYS_ERR_FILE;
}

int32_t sal_log_enable_get(uint32_t *enable)
{
    if (int32_t rc = sim_enter(__func__, enable))
        return rc;
    // A missing key reports 1, the factory setting.
    return sim::stored_number(STORE_CONFIG, kEnableKey, 1u, *enable);
}

int32_t sal_log_enable_set(uint32_t enable)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    // Only 0 and 1 are stored.
    if (enable > 1)
        return SYS_ERR_INPUT;
    return store_put(STORE_CONFIG, kEnableKey, std::to_string(enable));
}

int32_t sal_log_target_get(uint32_t target, sys_log_target_t *record)
{
    if (int32_t rc = sim_enter(__func__, record))
        return rc;
    // Checked before reading, so an out-of-range target never reaches the factory record.
    if (target >= SYS_LOG_TARGET_NUM)
        return SYS_ERR_OUT_OF_RANGE;
    return read_target(target, *record);
}

int32_t sal_log_target_set(uint32_t target, const sys_log_target_t *record)
{
    if (int32_t rc = sim_enter(__func__, record))
        return rc;
    if (target >= SYS_LOG_TARGET_NUM)
        return SYS_ERR_OUT_OF_RANGE;
    // Works on a copy so the caller's record stays untouched. Forcing the last host byte to NUL
    // keeps the scan below and target_text inside the field.
    sys_log_target_t r = *record;
    r.host[sizeof r.host - 1] = '\0';
    // A line break would end the stored record early.
    for (char *p = r.host; *p; ++p)
        if ((unsigned char)*p < 0x20)
            return SYS_ERR_INPUT;
    // The whole record is replaced; there is no range check on enable, severity, port or facility.
    return store_put(STORE_CONFIG, target_key(target), target_text(r));
}

// Finds the first remote slot, from SYS_LOG_TARGET_REMOTE_FIRST up, whose severity mask is
// non-zero and whose host equals the given text exactly. Slots with mask 0 count as free even when
// the host matches, in line with sal_log_remoteEmptyIndex_get. With no match, slot stays
// SYS_LOG_TARGET_NONE and OK is returned; a store error aborts with slot still NONE.
int32_t sal_log_remoteIndexByIp_get(const char *host, uint32_t *slot)
{
    if (int32_t rc = sim_enter(__func__, host, slot))
        return rc;
    *slot = SYS_LOG_TARGET_NONE;
    for (uint32_t t = SYS_LOG_TARGET_REMOTE_FIRST; t < SYS_LOG_TARGET_NUM; ++t) {
        sys_log_target_t r;
        if (int32_t rc = read_target(t, r))
            return rc;
        if (r.severity != 0 && strcmp(r.host, host) == 0) {
            *slot = t;
            break;
        }
    }
    return SYS_ERR_OK;
}

// Finds the first remote slot whose severity mask is 0; the enable flag is not looked at.
// Unconfigured slots read their factory record (mask 0), so they count as empty.
int32_t sal_log_remoteEmptyIndex_get(uint32_t *slot)
{
    if (int32_t rc = sim_enter(__func__, slot))
        return rc;
    *slot = SYS_LOG_TARGET_NONE;
    for (uint32_t t = SYS_LOG_TARGET_REMOTE_FIRST; t < SYS_LOG_TARGET_NUM; ++t) {
        sys_log_target_t r;
        if (int32_t rc = read_target(t, r))
            return rc;
        if (r.severity == 0) {
            *slot = t;
            break;
        }
    }
    return SYS_ERR_OK;
}

// Truncates the target's file to zero length, creating it if absent. Targets in range that have no
// local file succeed without doing anything.
int32_t sal_log_file_clear(uint32_t target)
{
    if (int32_t rc = sim_check(__func__))
        return rc;
    if (target >= SYS_LOG_TARGET_NUM)
        return SYS_ERR_OUT_OF_RANGE;
    const char *file = local_file(target);
    if (!file)
        return SYS_ERR_OK;
    const std::string path = unit_path(file);
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return SYS_ERR_FILE;
    close(fd);
    return SYS_ERR_OK;
}

int32_t sal_log_config_create(void)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    // Only bumps the counter; no configuration file is produced.
    return sim::count_up(STORE_STATE, kConfigsKey);
}

int32_t sal_log_daemon_restart(uint32_t)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    // The argument is ignored; only the restart counter changes.
    return sim::count_up(STORE_STATE, kRestartsKey);
}

// Joins, in row order with ", " between them, the table rows whose bit is set in mask, reading
// each row up to SYS_TEXT_ROW characters. Rows past 31 are never used because mask has 32 bits.
// For example, mask 0x14000 with text_category sets bits 14 and 16 and gives "PSE, PD".
int32_t sal_log_mask2TextStr(char *buf, size_t size, uint32_t mask, const char (*table)[SYS_TEXT_ROW], uint32_t rows)
{
    if (int32_t rc = sim_check(__func__, buf, table))
        return rc;
    // Zero is refused because size - 1 below would wrap around.
    if (size == 0)
        return SYS_ERR_INPUT;
    std::string text;
    for (uint32_t row = 0; row < rows && row < 32; ++row) {
        if (!((mask >> row) & 1u))
            continue;
        if (!text.empty())
            text += ", ";
        text += std::string_view(table[row], strnlen(table[row], SYS_TEXT_ROW));
    }
    // Copies at most size - 1 characters and then the terminator. For example, "PSE, PD" (7
    // characters) into size 4 copies "PSE".
    const size_t n = text.size() < size ? text.size() : size - 1;
    memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return SYS_ERR_OK;
}

int32_t cfg_log_web_get(uint32_t *count, uint32_t *target, uint32_t *category, uint32_t *severity)
{
    // Defaults are written before the lookup, so they stay when the key is absent or its text is
    // not four numbers. Other store errors are returned after the defaults are set.
    if (int32_t rc = sim_enter(__func__, count, target, category, severity))
        return rc;
    *count = 0;
    *target = SYS_LOG_TARGET_RAM;
    *category = kAllCategories;
    *severity = kAllSeverities;
    std::string text;
    const int32_t rc = store_lookup(STORE_CONFIG, kWebKey, text);
    if (rc == SYS_ERR_ENTRY_NOT_FOUND)
        return SYS_ERR_OK;
    if (rc != SYS_ERR_OK)
        return rc;
    uint32_t v[4];
    if (sim::parse_numbers(text, ' ', v, 4)) {
        *count = v[0];
        *target = v[1];
        *category = v[2];
        *severity = v[3];
    }
    return SYS_ERR_OK;
}

int32_t cfg_log_web_set(uint32_t count, uint32_t target, uint32_t category, uint32_t severity)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    const uint32_t v[4] = {count, target, category, severity};
    // Stored as four space-separated numbers, with no range check on any of them.
    return store_put(STORE_CONFIG, kWebKey, sim::numbers_text(v, 4, ' '));
}
