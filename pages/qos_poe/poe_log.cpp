// The PoE event views, read only:
//   "poe_log"    the PoE controller's log and the device monitor's, with the
//                monitor's labels ("get"),
//   "poe_alert"  the newest PoE alerts of the system event log ("get", which
//                notes the time of the view) and whether one came after the
//                last view ("check").
// A missing or unreadable file leaves its key out.
#include "pages/qos_poe/poe_log.h"

#include <jansson.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "frontend/files.h"
#include "frontend/frame.h"
#include "frontend/json.h"
#include "frontend/status.h"
#include "pages/common/event_log.h"
#include "pages/common/json_fields.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

constexpr char kMonitorStatusFile[] = "/tmp/monitor_status.json";
constexpr char kPoeLogFile[] = "/var/log/poelog.json";
constexpr char kMonitorLogFile[] = "/var/log/monitor_log.json";
constexpr char kEventLogFile[] = "/var/log/ram.log";
constexpr char kLastClickFile[] = "/var/tmp/alert_last_click";

// The event-log categories of the PoE alerts, and the levels shown (0 to 3).
constexpr uint32_t kPoeAlertCategories = 0x14000;
constexpr int32_t kAlertLevelMax = 3;
constexpr size_t kAlertsShown = 10;
// The last view's time is read from the first 63 characters of its file.
constexpr size_t kClickTextMax = 63;

bool is_alert(const event_line &e)
{
    return e.severity >= 0 && e.severity <= kAlertLevelMax &&
           sal_log_catStrMaskChk_ret(std::string(e.category).c_str(), kPoeAlertCategories) != 0;
}

// The alerts of the event log, newest first, until fn returns false. False
// when the log cannot be read.
template <typename Fn>
bool for_each_alert(Fn fn)
{
    return for_each_line_backwards(unit_path(kEventLogFile), [&](std::string_view line) {
        event_line e;
        return !parse_event_line(line, e) || !is_alert(e) || fn(e);
    });
}

// ---- Operation functions ---------------------------------------------------

// "poe_log"

int log_get(json_t *result, json_t *)
{
    if (json_ref monitor{json_load(kMonitorStatusFile)}) {
        json_ref labels(json_object());
        const char *name;
        json_t *member;
        json_object_foreach(monitor.get(), name, member) {
            json_ref keys(json_array());
            const char *key;
            json_t *value;
            json_object_foreach(member, key, value) json_array_append_new(keys.get(), json_string_lossy(key));
            json_object_set_new(labels.get(), name, keys.release());
        }
        json_object_set_new(result, "monitor_labels", labels.release());
    }
    json_ref logs(json_object());
    if (json_t *poe = json_load(kPoeLogFile))
        json_object_set_new(logs.get(), "poe_log", poe);
    if (json_t *monitor = json_load(kMonitorLogFile))
        json_object_set_new(logs.get(), "monitor_log", monitor);
    json_object_set_new(result, "status", logs.release());
    return STATUS_OK;
}

constexpr page_op kLogOps[] = {{"get", log_get, LEVEL_USER}};

// "poe_alert"

int alert_get(json_t *result, json_t *)
{
    const std::string now = std::to_string(static_cast<long long>(std::time(nullptr)));
    writeFile(unit_path(kLastClickFile).c_str(), now.data(), now.size());
    json_ref messages(json_array());
    for_each_alert([&](const event_line &e) {
        json_ref row(json_object());
        set_text(row.get(), "timep", std::string(e.time));
        set_text(row.get(), "msgp", event_message(e));
        json_array_append_new(messages.get(), row.release());
        return json_array_size(messages.get()) < kAlertsShown;
    });
    if (json_array_size(messages.get()) > 0)
        json_object_set_new(result, "messages", messages.release());
    return STATUS_OK;
}

int alert_check(json_t *result, json_t *)
{
    std::string click;
    if (read_first_line(unit_path(kLastClickFile).c_str(), kClickTextMax, click)) {
        // The last view in the switch's local time.
        sys_time_t record = {};
        long long offset = 0;
        if (sal_sys_time_get(&record) == SYS_ERR_OK && sal_sys_dls_convert(&record) == SYS_ERR_OK)
            offset = 60LL * record.tz_offset;
        const time_t when = static_cast<time_t>(std::atoi(click.c_str()) + offset);
        struct tm tm_when = {};
        char text[32] = {};
        if (gmtime_r(&when, &tm_when))
            std::strftime(text, sizeof text, "%F %T", &tm_when);
        set_text(result, "date", text);
    } else {
        set_int(result, "date", 0);
    }
    for_each_alert([&](const event_line &e) {
        set_text(result, "newlog_t", std::string(e.time));
        return false;
    });
    return STATUS_OK;
}

constexpr page_op kAlertOps[] = {{"check", alert_check, LEVEL_ADMIN}, {"get", alert_get, LEVEL_ADMIN}};

} // namespace

// ---- Handlers --------------------------------------------------------------

int poe_log() { return page_frame(kLogOps, check_authUser); }

int poe_alert() { return page_frame(kAlertOps, check_authUser); }
