// The system log commands, one action each (no "operation"):
//   reading, level 1 (below it the empty result with the level as status;
//   a failed library call prints nothing after the header):
//     "diag_syslog_init_logging_filter", "diag_syslog_set_logging_filter",
//     "diag_syslog_get_logging_message", "diag_syslog_log_setting_get",
//     "diag_syslog_local_logging_init", "diag_syslog_local_logging_status_get",
//     "diag_syslog_remote_logging_init";
//   changing, level 7, printing nothing after the header in every case (their
//   result codes are not shown): "diag_syslog_del",
//     "diag_syslog_log_setting_set", "diag_syslog_local_logging_set",
//     "diag_syslog_local_logging_delete", "diag_syslog_remote_logging_set".
#include "pages/system/syslog.h"

#include <jansson.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "frontend/frame.h"
#include "frontend/form.h"
#include "frontend/json.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/event_log.h"
#include "pages/common/json_fields.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

// Result codes of the changing commands (never shown to the browser).
constexpr int32_t kMissingValue = 19;
constexpr int32_t kBadPort = 39;
constexpr int32_t kNoFreeSlot = 218;
constexpr int32_t kBadSeverity = 221;

// Eight severity rows, so kAllSeverities is (1 << 8) - 1 = 255, one bit per row 0 to 7 of
// text_severity.
constexpr uint32_t kSeverityRows = 8;
// Twenty-nine category rows, so kAllCategories is (1 << 29) - 1 = 0x1FFFFFFF, one bit per row 0 to
// 28 of text_category.
constexpr uint32_t kCategoryRows = 29;
constexpr uint32_t kAllSeverities = (1u << kSeverityRows) - 1;
constexpr uint32_t kAllCategories = (1u << kCategoryRows) - 1;
// Targets 0 to 2 are the local ones: local_logging_status_get lists them and name_of uses this
// count to name them; remote targets start at SYS_LOG_TARGET_REMOTE_FIRST.
constexpr uint32_t kLocalTargets = 3;
// The filter's name texts hold at most 127 and 255 characters.
constexpr size_t kSeverityTextSize = 128;
constexpr size_t kCategoryTextSize = 256;
// Facility codes 16 to 23 are offered as "local0" to "local7", and remote rows report the facility
// minus 16.
constexpr uint32_t kFacilityFirst = 16, kFacilityLast = 23;
// Remote ports must lie in 1 to 65535; 0 is also the default for a missing port, so it is rejected
// too.
constexpr uint32_t kPortMax = 65535;

// Bits of the local target value of "diag_syslog_local_logging_set".
constexpr uint32_t kSelectRam = 1, kSelectFlash = 4;

// Only the RAM and flash targets have a log file; any other target gives nullptr, and
// get_logging_message then answers STATUS_OK with no messages.
const char *target_file(uint32_t target)
{
    return target == SYS_LOG_TARGET_RAM ? "/var/log/ram.log" : target == SYS_LOG_TARGET_FLASH ? "/mntlog/flash.log" : nullptr;
}

// Row `row` of a name table of `rows` rows; the number itself outside it.
std::string name_of(const char (*table)[SYS_TEXT_ROW], uint32_t rows, uint32_t row)
{
    // A row beyond the table is named by its number, e.g. name_of(text_log_target, 3, 5) gives
    // "5".
    return row < rows ? bounded_text(table[row], SYS_TEXT_ROW) : std::to_string(row);
}

// [{name of row r: r, ...}] for the given rows of a name table.
json_t *choices(const char (*table)[SYS_TEXT_ROW], std::initializer_list<uint32_t> rows)
{
    // All pairs go into one object, which is then wrapped in a one-element array; a name appearing
    // twice keeps only its last row, as json_object_set_new replaces an existing key.
    json_ref o(json_object());
    for (uint32_t r : rows)
        json_object_set_new(o.get(), bounded_text(table[r], SYS_TEXT_ROW).c_str(), json_integer(r));
    json_ref a(json_array());
    // release hands the object to the array and the array to the caller, so neither json_ref frees
    // them.
    json_array_append_new(a.get(), o.release());
    return a.release();
}

json_t *severity_choices() { return choices(text_severity, {0, 1, 2, 3, 4, 5, 6, 7}); }

// The names of the severities in `mask`; false when the library fails.
bool severity_names(uint32_t mask, std::string &out)
{
    // The buffer is zeroed and read back through bounded_text with its size, so the result stays
    // within 128 bytes.
    char buf[kSeverityTextSize] = {};
    if (sal_log_mask2TextStr(buf, sizeof buf, mask, text_severity, kSeverityRows) != SYS_ERR_OK)
        return false;
    out = bounded_text(buf, sizeof buf);
    return true;
}

std::string enable_name(uint32_t enable) { return name_of(text_enable, 2, enable); }

// The viewer's filter.
struct log_filter {
    // count is the number of lines the filter matched; 0 means not yet counted, and
    // get_logging_message counts and stores it then.
    uint32_t count = 0, target = 0, category = 0, severity = 0;
};

bool filter_get(log_filter &f) { return cfg_log_web_get(&f.count, &f.target, &f.category, &f.severity) == SYS_ERR_OK; }

// The reading commands need level 1: below it, the empty result with the
// caller's level as status.
template <int (*fill)(json_t *)>
int reading(json_t *result, json_t *)
{
    // A level below LEVEL_USER is returned as the status and fill never runs, so result stays
    // empty.
    const int level = check_authUser();
    return level < LEVEL_USER ? level : fill(result);
}

// The changing commands need level 7 and print nothing after the header.
template <int32_t (*change)()>
int changing()
{
    // The change's result code is dropped, and the handler returns 0 whether or not the caller had
    // the level.
    if (check_authUser() >= LEVEL_ADMIN)
        (void)change();
    return 0;
}

// ---- Operation functions ---------------------------------------------------

// "diag_syslog_init_logging_filter"
int init_logging_filter(json_t *result)
{
    // Only RAM and flash are offered, the two targets target_file maps to a file.
    json_object_set_new(result, "target", choices(text_log_target, {SYS_LOG_TARGET_RAM, SYS_LOG_TARGET_FLASH}));
    json_object_set_new(result, "severity", severity_choices());
    // Every category row 0 to 28, matching kCategoryRows.
    std::initializer_list<uint32_t> all = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                           15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
    json_object_set_new(result, "category", choices(text_category, all));
    return STATUS_OK;
}

// "diag_syslog_set_logging_filter"
int set_logging_filter(json_t *result)
{
    log_filter f;
    f.target = form_ul("target", 0);
    // A missing severity or category means every bit of that mask.
    f.severity = form_ul("severity", kAllSeverities);
    f.category = form_ul("category", kAllCategories);
    // With both masks 0 the severity comes from the target's own setting and the category becomes
    // all. E.g. a RAM target logging 0x1F gives a filter of 0x1F and 0x1FFFFFFF.
    if (f.severity == 0 && f.category == 0) {
        sys_log_target_t record = {};
        if (sal_log_target_get(f.target, &record) != SYS_ERR_OK)
            return STATUS_NO_REPLY;
        f.severity = record.severity;
        f.category = kAllCategories;
    }
    log_filter stored;
    // The count is stored as 0 so the next get_logging_message recounts under the new filter; the
    // filter is then read back so the reply shows what was actually stored.
    if (cfg_log_web_set(0, f.target, f.category, f.severity) != SYS_ERR_OK || !filter_get(stored))
        return STATUS_NO_REPLY;
    std::string severities;
    char categories[kCategoryTextSize] = {};
    if (!severity_names(stored.severity, severities) ||
        sal_log_mask2TextStr(categories, sizeof categories, stored.category, text_category, kCategoryRows) !=
            SYS_ERR_OK)
        return STATUS_NO_REPLY;
    json_ref current(json_object());
    // Target names use the three local rows; any other stored target shows as its number.
    set_text(current.get(), "target", name_of(text_log_target, kLocalTargets, stored.target));
    set_text(current.get(), "severity_str", severities);
    set_text(current.get(), "category_str", bounded_text(categories, sizeof categories));
    set_int(current.get(), "count", stored.count);
    json_ref rows(json_array());
    json_array_append_new(rows.get(), current.release());
    // The current filter is sent as a one-row array.
    json_object_set_new(result, "current", rows.release());
    return STATUS_OK;
}

// "diag_syslog_get_logging_message": the lines the filter shows, newest
// first; each line is read once per pass.
int get_logging_message(json_t *result)
{
    log_filter f;
    if (!filter_get(f))
        return STATUS_NO_REPLY;
    const char *file = target_file(f.target);
    if (!file)
        return STATUS_OK;
    const std::string path = unit_path(file);
    const event_filter filter{f.severity, f.category};
    // A zero count is computed once and stored, so later passes reuse it until the filter or file
    // changes; a failed count returns STATUS_OK with nothing added.
    if (f.count == 0) {
        uint32_t count = 0;
        if (!count_event_lines(path, filter, count))
            return STATUS_OK;
        // The stored count is only written here, with the filter fields unchanged.
        if (cfg_log_web_set(count, f.target, f.category, f.severity) != SYS_ERR_OK)
            return STATUS_NO_REPLY;
        f.count = count;
    }
    std::string messages;
    uint32_t listed = 0;
    // A failed or empty listing gives STATUS_OK without "messages" or "count".
    if (!list_event_messages(path, filter, messages, listed) || listed == 0)
        return STATUS_OK;
    json_object_set_new(result, "messages", json_preformatted(messages));
    set_int(result, "count", f.count);
    return STATUS_OK;
}

// "diag_syslog_del": empties the viewed file; its count is taken again.
int32_t del()
{
    log_filter f;
    // Each nonzero library code ends the steps there; changing drops it.
    if (int32_t rc = cfg_log_web_get(&f.count, &f.target, &f.category, &f.severity))
        return rc;
    if (int32_t rc = sal_log_file_clear(f.target))
        return rc;
    // The count goes back to 0 because the emptied file no longer matches it.
    return cfg_log_web_set(0, f.target, f.category, f.severity);
}

// "diag_syslog_log_setting_get"
int log_setting_get(json_t *result)
{
    uint32_t enable = 0;
    if (sal_log_enable_get(&enable) != SYS_ERR_OK)
        return STATUS_NO_REPLY;
    json_ref select(json_object());
    // The choices are fixed; only "value" comes from the library.
    set_int(select.get(), "Enabled", 1);
    set_int(select.get(), "Disabled", 0);
    json_ref rows(json_array());
    json_array_append_new(rows.get(), select.release());
    json_object_set_new(result, "select", rows.release());
    set_int(result, "value", enable);
    return STATUS_OK;
}

// "diag_syslog_log_setting_set"
int32_t log_setting_set()
{
    // A missing "enable" stops before anything is changed.
    if (!form_value("enable"))
        return kMissingValue;
    if (int32_t rc = sal_log_enable_set(form_ul("enable")))
        return rc;
    // The daemon is restarted before the startup configuration is saved, so a failed restart
    // leaves the saved configuration as it was.
    if (int32_t rc = sal_log_daemon_restart(0))
        return rc;
    return cmd_conf_startupConfig_save();
}

// "diag_syslog_local_logging_init"
int local_logging_init(json_t *result)
{
    // Targets 0 to 2, the local ones listed by local_logging_status_get.
    json_object_set_new(result, "target", choices(text_log_target, {0, 1, 2}));
    json_object_set_new(result, "severity", severity_choices());
    return STATUS_OK;
}

// The targets first to last - 1 that log any severity, each with its
// severity names, to `fill` a row of `rows`; false when one cannot be read.
template <class Fill> bool target_rows(uint32_t first, uint32_t last, json_t *rows, Fill fill)
{
    // The range is half-open: last itself is never read.
    for (uint32_t t = first; t < last; ++t) {
        sys_log_target_t r = {};
        if (sal_log_target_get(t, &r) != SYS_ERR_OK)
            return false;
        // A target with no severity bits is treated as unused and gets no row.
        if (r.severity == 0)
            continue;
        std::string severities;
        if (!severity_names(r.severity, severities))
            return false;
        json_ref row(json_object());
        fill(row.get(), t, r, severities);
        json_array_append_new(rows, row.release());
    }
    return true;
}

// "diag_syslog_local_logging_status_get"
int local_logging_status_get(json_t *result)
{
    json_ref rows(json_array());
    const bool read = target_rows(0, kLocalTargets, rows.get(),
                                  [](json_t *row, uint32_t t, const sys_log_target_t &r, const std::string &sev) {
                                      set_text(row, "enable", enable_name(r.enable));
                                      set_text(row, "target", name_of(text_log_target, kLocalTargets, t));
                                      set_text(row, "severity", sev);
                                  });
    if (!read)
        return STATUS_NO_REPLY;
    json_object_set_new(result, "status", rows.release());
    return STATUS_OK;
}

// "diag_syslog_local_logging_set"
int32_t local_logging_set()
{
    // A missing or zero mask is refused before any target is touched.
    const uint32_t mask = form_ul("severity", 0);
    if (mask == 0)
        return kBadSeverity;
    // Without "target", no target changes, but the configuration is still rebuilt, the daemon
    // restarted and the startup configuration saved.
    if (form_value("target")) {
        const uint32_t targets = form_ul("target");
        sys_log_target_t r = {};
        r.enable = 1;
        r.severity = mask;
        // Each bit picks one target, e.g. 5 (1 | 4) sets both RAM and flash to the same record.
        if (targets & kSelectRam)
            if (int32_t rc = sal_log_target_set(SYS_LOG_TARGET_RAM, &r))
                return rc;
        if (targets & kSelectFlash)
            if (int32_t rc = sal_log_target_set(SYS_LOG_TARGET_FLASH, &r))
                return rc;
    }
    // The configuration is generated from the stored targets, then the daemon is restarted so that
    // it reads it.
    if (int32_t rc = sal_log_config_create())
        return rc;
    if (int32_t rc = sal_log_daemon_restart(0))
        return rc;
    return cmd_conf_startupConfig_save();
}

// "diag_syslog_local_logging_delete"
int32_t local_logging_delete()
{
    uint32_t target = 0;
    // A target outside 0 to SYS_LOG_TARGET_NUM - 1 is refused before any change.
    if (!form_number("target", 0, SYS_LOG_TARGET_NUM - 1, target))
        return kBadSeverity;
    // The all-zero record leaves severity 0, so target_rows no longer lists this target.
    const sys_log_target_t cleared = {};
    if (int32_t rc = sal_log_target_set(target, &cleared))
        return rc;
    if (int32_t rc = sal_log_config_create())
        return rc;
    return sal_log_daemon_restart(0);
}

// "diag_syslog_remote_logging_init"
int remote_logging_init(json_t *result)
{
    json_ref servers(json_array());
    const bool read = target_rows(SYS_LOG_TARGET_REMOTE_FIRST, SYS_LOG_TARGET_NUM, servers.get(),
                                  [](json_t *row, uint32_t t, const sys_log_target_t &r, const std::string &sev) {
                                      set_int(row, "index", t);
                                      set_text(row, "status", enable_name(r.enable));
                                      set_text(row, "ip", bounded_text(r.host, sizeof r.host));
                                      set_int(row, "port", r.port);
                                      set_text(row, "severity", sev);
                                      // The cast to json_int_t keeps the subtraction signed:
                                      // facility 18 gives 2, and a stored 0 gives -16 instead of
                                      // wrapping.
                                      set_int(row, "facility", json_int_t(r.facility) - kFacilityFirst);
                                  });
    if (!read)
        return STATUS_NO_REPLY;
    json_object_set_new(result, "severity", severity_choices());
    json_ref facility(json_object());
    // Each key is "local" plus the offset, e.g. code 18 gives "local2": 18.
    for (uint32_t code = kFacilityFirst; code <= kFacilityLast; ++code)
        set_int(facility.get(), ("local" + std::to_string(code - kFacilityFirst)).c_str(), code);
    json_ref facilities(json_array());
    json_array_append_new(facilities.get(), facility.release());
    json_object_set_new(result, "facility", facilities.release());
    json_object_set_new(result, "remote_log", servers.release());
    return STATUS_OK;
}

// "diag_syslog_remote_logging_set"
int32_t remote_logging_set()
{
    sys_log_target_t r = {};
    // The host goes into the daemon's configuration: an address or a plain
    // host name only, so that it can never add a directive.
    const char *host = form_value("remote_ip");
    // The length must leave room for a terminator; since r is zeroed, copying strlen(host) bytes
    // leaves it terminated.
    if (!host || !*host || strlen(host) >= sizeof r.host || !host_or_address_ok(host))
        return kMissingValue;
    memcpy(r.host, host, strlen(host));
    r.port = form_ul("remote_port", 0);
    if (r.port < 1 || r.port > kPortMax)
        return kBadPort;
    if (form_value("severity")) {
        uint32_t lowest = 0;
        if (!form_number("severity", 0, kSeverityRows - 1, lowest))
            return kBadSeverity;
        // The form gives the lowest severity row kept, and the mask takes rows 0 to it: lowest 3
        // gives (2 << 3) - 1 = 15, lowest 7 gives 255. Without the field the mask stays 0.
        r.severity = (2u << lowest) - 1;
    }
    // A missing facility leaves r.facility at 0; a present one must lie in 16 to 23.
    if (form_value("facility") && !form_number("facility", kFacilityFirst, kFacilityLast, r.facility))
        return kBadSeverity;
    r.enable = 1;
    uint32_t slot = SYS_LOG_TARGET_NONE;
    // A slot already holding this host is reused first, so setting the same host twice updates one
    // entry; only otherwise is an empty slot taken.
    if (int32_t rc = sal_log_remoteIndexByIp_get(r.host, &slot))
        return rc;
    if (slot == SYS_LOG_TARGET_NONE)
        if (int32_t rc = sal_log_remoteEmptyIndex_get(&slot))
            return rc;
    // Neither lookup found a slot, so nothing is written.
    if (slot == SYS_LOG_TARGET_NONE)
        return kNoFreeSlot;
    if (int32_t rc = sal_log_target_set(slot, &r))
        return rc;
    if (int32_t rc = sal_log_config_create())
        return rc;
    if (int32_t rc = sal_log_daemon_restart(0))
        return rc;
    return cmd_conf_startupConfig_save();
}

} // namespace

// ---- Handlers --------------------------------------------------------------

int diag_syslog_init_logging_filter() { return page_reply(reading<init_logging_filter>); }
int diag_syslog_set_logging_filter() { return page_reply(reading<set_logging_filter>); }
int diag_syslog_get_logging_message() { return page_reply(reading<get_logging_message>); }
// The changing handlers return straight from changing without page_reply, unlike the reading ones.
int diag_syslog_del() { return changing<del>(); }
int diag_syslog_log_setting_get() { return page_reply(reading<log_setting_get>); }
int diag_syslog_log_setting_set() { return changing<log_setting_set>(); }
int diag_syslog_local_logging_init() { return page_reply(reading<local_logging_init>); }
int diag_syslog_local_logging_status_get() { return page_reply(reading<local_logging_status_get>); }
int diag_syslog_local_logging_set() { return changing<local_logging_set>(); }
int diag_syslog_local_logging_delete() { return changing<local_logging_delete>(); }
int diag_syslog_remote_logging_init() { return page_reply(reading<remote_logging_init>); }
int diag_syslog_remote_logging_set() { return changing<remote_logging_set>(); }
