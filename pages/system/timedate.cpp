// "system_timedate": "timezone_get", "time_get" and "ntp_get" (level 1) read
// the time record and the clock; "timezone_set", "time_set" and "ntp_set"
// (level 7) change them. Every operation reads the time record first. The
// clock ("time_set") and the SNTP client ("ntp_set") are applied by a
// detached child after the reply (apply_detached, frontend/process.h); the
// browser sees status 0 whether or not the child's change succeeds.
#include "pages/system/timedate.h"

#include <jansson.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "frontend/frame.h"
#include "frontend/form.h"
#include "frontend/messages.h"
#include "frontend/process.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "pages/common/time_rule.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

constexpr char kGetTime[] = "Get System Time";
constexpr char kGetTimeInfo[] = "Get System Time Info";
constexpr char kGetZone[] = "Get Timezone";
constexpr char kSetTime[] = "Set System Time";
constexpr char kConvert[] = "Daylight Saving Convert";

constexpr uint32_t kModes = 5;          // daylight-saving modes 0 to 4
constexpr uint32_t kShownOffset = 60;   // a stored offset of 0 is shown as this
constexpr uint32_t kDefaultPort = 123;  // SNTP
constexpr uint32_t kPortMax = 65535;

// The time record, cleared and read; a failure is pushed with `title`.
int32_t record_read(json_t *msgs, sys_time_t &record, const char *title = kGetTime)
{
    std::memset(&record, 0, sizeof record);
    if (int32_t rc = sal_sys_time_get(&record))
        return fail_error(msgs, title, rc);
    return SYS_ERR_OK;
}

// The current time-zone text; a failure is pushed ("Get Timezone").
int32_t zone_text(json_t *msgs, std::string &zone)
{
    char buf[SYS_TIME_STR_SIZE] = {};
    if (int32_t rc = sal_sys_currentTimeStr_get(buf))
        return fail_error(msgs, kGetZone, rc);
    zone = bounded_text(buf + SYS_TIME_STR_ZONE, SYS_TIME_STR_SIZE - SYS_TIME_STR_ZONE);
    return SYS_ERR_OK;
}

// ---- Operation functions ---------------------------------------------------

int timezone_get(json_t *result, json_t *msgs)
{
    sys_time_t record;
    if (int32_t rc = record_read(msgs, record))
        return rc;
    std::string zone;
    if (int32_t rc = zone_text(msgs, zone))
        return rc;
    set_text(result, "timezone", zone);
    return STATUS_OK;
}

// Always status 0: a failing step is pushed and the keys set so far stay.
int time_get(json_t *result, json_t *msgs)
{
    int32_t automatic = 0, detected = 0;
    (void)cfg_sys_autotimezone_get(&automatic);
    (void)cfg_sys_autotimezone_status_get(&detected);
    set_int(result, "autotimezone", automatic);
    // kept: the browser expects this key
    set_text(result, "get_imezone_status", detected == 1 ? "Update Successful" : "Detecting");
    std::string zone;
    if (zone_text(msgs, zone))
        return STATUS_OK;
    set_text(result, "timezone", zone);
    sys_time_t record;
    if (record_read(msgs, record, kGetTimeInfo))
        return STATUS_OK;
    // "%u" into a 2-byte buffer: the first digit only.
    set_text(result, "dst_status", std::to_string(record.dls_mode).substr(0, 1));
    set_int(result, "dst_offset", record.dls_offset ? record.dls_offset : kShownOffset);
    set_text(result, "dst_from", rule_text(record, false));
    set_text(result, "dst_to", rule_text(record, true));
    uint32_t now = 0;
    if (int32_t rc = sal_sys_currentTimeInt_get(&now)) {
        fail_error(msgs, kGetTime, rc);
        return STATUS_OK;
    }
    const time_t t = now;
    struct tm tm = {};
    char date[32] = {};
    if (gmtime_r(&t, &tm))
        std::strftime(date, sizeof date, "%FT%TZ", &tm);
    set_text(result, "date", date);
    return STATUS_OK;
}

int timezone_set(json_t *, json_t *msgs)
{
    sys_time_t record;
    if (int32_t rc = record_read(msgs, record))
        return rc;
    if (const char *zone = form_value("timezone")) {
        const long minutes = std::strtol(zone, nullptr, 0);
        record.tz_offset = static_cast<int32_t>(minutes < INT32_MIN ? INT32_MIN : minutes > INT32_MAX ? INT32_MAX : minutes);
        std::memset(record.tz_name, 0, sizeof record.tz_name);
        std::strcpy(record.tz_name, "UTC");
    }
    // A mode of 5 or more leaves the stored mode and rules as they are; no
    // value: the stored mode reads the rules.
    bool rules = true;
    if (form_value("dst_enable")) {
        const uint32_t mode = form_strtoul("dst_enable", 0);
        if (mode < kModes) {
            record.dls_mode = mode;
            if (mode == 0) {
                std::memset(record.dls_start, 0, sizeof record.dls_start);
                std::memset(record.dls_end, 0, sizeof record.dls_end);
                record.dls_date_start_year = record.dls_date_end_year = 0;
                std::memset(record.dls_date_start, 0, sizeof record.dls_date_start);
                std::memset(record.dls_date_end, 0, sizeof record.dls_date_end);
            }
        } else {
            rules = false;
        }
    }
    if (const uint32_t offset = form_strtoul("offset", 0))
        record.dls_offset = static_cast<uint16_t>(offset);
    if (rules) {
        // An invalid rule changes nothing and is not reported.
        (void)rule_apply(record, record.dls_mode, false, form_value("startFrom"));
        (void)rule_apply(record, record.dls_mode, true, form_value("startTo"));
    }
    if (form_value("autotimezone")) {
        if (int32_t rc = cfg_sys_autotimezone_set(form_atoi("autotimezone")))
            return fail_error(msgs, "sys_autotimezone_set", rc);
        if (int32_t rc = cfg_sys_autotimezone_status_set(0))
            return fail_error(msgs, "sys_autotimezone_status_set", rc);
        // The detection service re-reads its setting.
        run_program({"/usr/bin/killall", "-q", "-SIGUSR2", "auto_timezone"});
    }
    if (int32_t rc = sal_sys_time_set(&record))
        return fail_error(msgs, kSetTime, rc);
    if (int32_t rc = sal_sys_dls_convert(&record))
        return fail_error(msgs, kConvert, rc);
    return save_config();
}

// One of the six date and time values: atoi of the form value, the current
// time's field when it is absent, `floor` when negative.
int date_field(const char *name, int now, int floor, bool &negative)
{
    const char *text = form_value(name);
    if (!text)
        return now;
    const int v = atoi_of(text);
    if (v >= 0)
        return v;
    negative = true;
    return floor;
}

int time_set(json_t *, json_t *msgs)
{
    sys_time_t record;
    if (int32_t rc = record_read(msgs, record))
        return rc;
    if (int32_t rc = sal_sys_dls_convert(&record))
        return fail_error(msgs, kConvert, rc);
    if (int32_t rc = sal_sys_time_set(&record))
        return fail_error(msgs, kSetTime, rc);
    if (int rc = save_config())
        return rc;

    // Absent values take the current local time's fields.
    struct tm now = {};
    const char *names[] = {"year", "month", "mon_day", "hour", "minute", "second"};
    for (const char *name : names)
        if (!form_value(name)) {
            uint32_t seconds = 0;
            if (int32_t rc = sal_sys_currentTimeInt_get(&seconds))
                return fail_error(msgs, kGetTime, rc);
            const time_t local = static_cast<time_t>(seconds) + int64_t{record.tz_offset} * 60;
            gmtime_r(&local, &now);
            break;
        }
    bool neg[6] = {};
    struct tm tm = {};
    tm.tm_year = date_field("year", now.tm_year + 1900, 1900, neg[0]) - 1900;
    tm.tm_mon = date_field("month", now.tm_mon, 1, neg[1]);
    tm.tm_mday = date_field("mon_day", now.tm_mday, 1, neg[2]);
    tm.tm_hour = date_field("hour", now.tm_hour, 0, neg[3]);
    tm.tm_min = date_field("minute", now.tm_min, 0, neg[4]);
    tm.tm_sec = date_field("second", now.tm_sec, 0, neg[5]);
    if (neg[0] && neg[1] && neg[2] && neg[3] && neg[4] && neg[5])
        return STATUS_OK;

    // UTC from the fields alone (no process zone or daylight flag); a time
    // the unit's clock cannot hold leaves the clock alone.
    errno = 0;
    const time_t local = timegm(&tm);
    if (local == static_cast<time_t>(-1) && errno != 0)
        return STATUS_OK;
    const int64_t utc = static_cast<int64_t>(local) - int64_t{record.tz_offset} * 60;
    if (utc < 0 || utc > INT64_C(0xFFFFFFFF))
        return STATUS_OK;
    if (!apply_detached([utc] { (void)sys_clock_set(utc); }))
        return STATUS_FAILED;
    return STATUS_OK;
}

int ntp_get(json_t *result, json_t *msgs)
{
    sys_time_t record;
    if (int32_t rc = record_read(msgs, record))
        return rc;
    set_text(result, "enable", record.sntp_enable ? "1" : "0");
    set_text(result, "server_addr", bounded_text(record.sntp_server, sizeof record.sntp_server));
    set_int(result, "server_port", record.sntp_port);
    set_int(result, "sntp_interval", record.sntp_interval);
    return STATUS_OK;
}

int ntp_set(json_t *, json_t *msgs)
{
    sys_time_t record;
    if (int32_t rc = record_read(msgs, record))
        return rc;
    if (const char *enable = form_value("enable"); enable && (!std::strcmp(enable, "0") || !std::strcmp(enable, "1")))
        record.sntp_enable = enable[0] == '1';
    if (const char *server = form_value("server_addr")) {
        std::memset(record.sntp_server, 0, sizeof record.sntp_server);
        std::strncpy(record.sntp_server, server, sizeof record.sntp_server - 1);
    }
    if (form_value("server_port")) {
        const uint32_t port = form_strtoul("server_port", 0);
        record.sntp_port = port >= 1 && port <= kPortMax ? port : kDefaultPort;
    }
    if (form_value("sntp_interval"))
        record.sntp_interval = form_strtoul("sntp_interval", 0);
    // The child's failures are not seen by the browser.
    if (!apply_detached([record]() mutable {
            if (sal_sys_dls_convert(&record) == SYS_ERR_OK && sal_sys_time_set(&record) == SYS_ERR_OK)
                save_config();
        }))
        return STATUS_FAILED;
    return STATUS_OK;
}

// ---- Operation table -------------------------------------------------------

constexpr page_op kOps[] = {
    {"timezone_get", timezone_get, LEVEL_USER}, {"timezone_set", timezone_set, LEVEL_ADMIN},
    {"time_get", time_get, LEVEL_USER},         {"time_set", time_set, LEVEL_ADMIN},
    {"ntp_get", ntp_get, LEVEL_USER},           {"ntp_set", ntp_set, LEVEL_ADMIN},
};

} // namespace

// ---- Handler ---------------------------------------------------------------

int system_timedate() { return page_frame(kOps, check_authUser); }
