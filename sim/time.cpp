// The switch's clock settings of the simulated unit. The running
// configuration keeps the time record: the time-zone offset ("time.tzOffset",
// minutes east of UTC, -720 to 840, factory 0) and its name ("time.tzName",
// factory "UTC"), the daylight-saving mode ("time.dlsMode", factory 0), its
// offset ("time.dlsOffset", factory 60), the recurring rules
// ("time.dlsStart", "time.dlsEnd": week,weekday,month,hour,minute) and the
// dated ones ("time.dlsDateStart", "time.dlsDateEnd":
// year,month,day,hour,minute), all zero when absent, and the SNTP client
// ("time.sntpEnable" 0, "time.sntpServer" "", "time.sntpPort" 123,
// "time.sntpInterval" 0). sal_sys_dls_convert leaves the record as it is.
//
// The unit's clock is the host's clock plus an offset in the hardware model
// ("time.clockOffset", seconds): setting the clock never touches the host's.
#include "platform/time.h"

#include <string.h>
#include <time.h>

#include <cstdio>
#include <string>

#include "sim/codec.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

// The record's fields kept as one key each.
template <typename T>
int32_t number(const char *key, T def, T &out, int64_t lo = sim::number_min<T>(), int64_t hi = sim::number_max<T>())
{
    return sim::stored_number<T>(STORE_CONFIG, key, def, out, lo, hi);
}

// A group of small numbers ("a,b,c"); absent or unreadable: zeros.
template <typename T>
void numbers(const char *key, T *out, size_t count)
{
    std::string text;
    if (!store_get(STORE_CONFIG, key, text) || !sim::parse_numbers(text, ',', out, count))
        memset(out, 0, count * sizeof *out);
}

// The dated rule: year (16 bits) then month, day, hour, minute.
void dated(const char *key, uint16_t &year, uint8_t *fields)
{
    uint32_t v[5] = {};
    std::string text;
    if (!store_get(STORE_CONFIG, key, text) || !sim::parse_numbers(text, ',', v, 5, 0, UINT16_MAX))
        return;
    year = static_cast<uint16_t>(v[0]);
    for (int i = 0; i < 4; ++i)
        fields[i] = static_cast<uint8_t>(v[i + 1]);
}

std::string dated_text(uint16_t year, const uint8_t *fields)
{
    const uint32_t v[5] = {year, fields[0], fields[1], fields[2], fields[3]};
    return sim::numbers_text(v, 5, ',');
}

// The unit's clock: the host's plus the stored offset.
int32_t unit_now(int64_t &now)
{
    int64_t offset = 0;
    if (int32_t rc = sim::stored_number<int64_t>(STORE_STATE, "time.clockOffset", 0, offset))
        return rc;
    now = static_cast<int64_t>(time(nullptr)) + offset;
    return SYS_ERR_OK;
}

} // namespace

int32_t sal_sys_time_get(sys_time_t *record)
{
    if (int32_t rc = sim_enter(__func__, record))
        return rc;
    memset(record, 0, sizeof *record);
    if (int32_t rc = number<int32_t>("time.tzOffset", 0, record->tz_offset, -720, 840))
        return rc;
    std::string name;
    if (!store_get(STORE_CONFIG, "time.tzName", name))
        name = "UTC";
    strncpy(record->tz_name, name.c_str(), sizeof record->tz_name - 1);
    std::string server;
    if (store_get(STORE_CONFIG, "time.sntpServer", server))
        strncpy(record->sntp_server, server.c_str(), sizeof record->sntp_server - 1);
    if (int32_t rc = number<uint32_t>("time.sntpEnable", 0, record->sntp_enable, 0, 1))
        return rc;
    if (int32_t rc = number<uint32_t>("time.sntpPort", 123, record->sntp_port))
        return rc;
    if (int32_t rc = number<uint32_t>("time.sntpInterval", 0, record->sntp_interval))
        return rc;
    if (int32_t rc = number<uint32_t>("time.dlsMode", 0, record->dls_mode))
        return rc;
    if (int32_t rc = number<uint16_t>("time.dlsOffset", 60, record->dls_offset))
        return rc;
    numbers<uint8_t>("time.dlsStart", record->dls_start, 5);
    numbers<uint8_t>("time.dlsEnd", record->dls_end, 5);
    dated("time.dlsDateStart", record->dls_date_start_year, record->dls_date_start);
    dated("time.dlsDateEnd", record->dls_date_end_year, record->dls_date_end);
    return SYS_ERR_OK;
}

int32_t sal_sys_time_set(const sys_time_t *record)
{
    if (int32_t rc = sim_enter(__func__, record))
        return rc;
    if (record->tz_offset < -720 || record->tz_offset > 840 || record->sntp_enable > 1)
        return SYS_ERR_INPUT;
    StoreWrite w;
    w.put(STORE_CONFIG, "time.tzOffset", sim::number_text(record->tz_offset));
    w.put(STORE_CONFIG, "time.tzName", std::string(record->tz_name, strnlen(record->tz_name, sizeof record->tz_name)));
    w.put(STORE_CONFIG, "time.sntpEnable", sim::number_text(record->sntp_enable));
    w.put(STORE_CONFIG, "time.sntpServer",
          std::string(record->sntp_server, strnlen(record->sntp_server, sizeof record->sntp_server)));
    w.put(STORE_CONFIG, "time.sntpPort", sim::number_text(record->sntp_port));
    w.put(STORE_CONFIG, "time.sntpInterval", sim::number_text(record->sntp_interval));
    w.put(STORE_CONFIG, "time.dlsMode", sim::number_text(record->dls_mode));
    w.put(STORE_CONFIG, "time.dlsOffset", sim::number_text(record->dls_offset));
    w.put(STORE_CONFIG, "time.dlsStart", sim::numbers_text(record->dls_start, 5, ','));
    w.put(STORE_CONFIG, "time.dlsEnd", sim::numbers_text(record->dls_end, 5, ','));
    w.put(STORE_CONFIG, "time.dlsDateStart", dated_text(record->dls_date_start_year, record->dls_date_start));
    w.put(STORE_CONFIG, "time.dlsDateEnd", dated_text(record->dls_date_end_year, record->dls_date_end));
    return w.commit();
}

int32_t sal_sys_dls_convert(sys_time_t *record)
{
    return sim_check(__func__, record);
}

int32_t sal_sys_currentTimeInt_get(uint32_t *seconds)
{
    if (int32_t rc = sim_enter(__func__, seconds))
        return rc;
    int64_t now = 0;
    if (int32_t rc = unit_now(now))
        return rc;
    *seconds = static_cast<uint32_t>(now);
    return SYS_ERR_OK;
}

int32_t sal_sys_currentTimeStr_get(char *buffer)
{
    if (int32_t rc = sim_enter(__func__, buffer))
        return rc;
    memset(buffer, 0, SYS_TIME_STR_SIZE);
    int64_t now = 0;
    int32_t offset = 0;
    if (int32_t rc = unit_now(now))
        return rc;
    if (int32_t rc = number<int32_t>("time.tzOffset", 0, offset, -720, 840))
        return rc;
    const time_t local = static_cast<time_t>(now + int64_t{offset} * 60);
    struct tm tm = {};
    if (gmtime_r(&local, &tm))
        strftime(buffer, SYS_TIME_STR_ZONE, "%Y-%m-%d %H:%M:%S", &tm);
    char *zone = buffer + SYS_TIME_STR_ZONE;
    const size_t room = SYS_TIME_STR_SIZE - SYS_TIME_STR_ZONE;
    if (offset == 0)
        snprintf(zone, room, "UTC");
    else
        snprintf(zone, room, "UTC%c%02d:%02d", offset < 0 ? '-' : '+', (offset < 0 ? -offset : offset) / 60,
                 (offset < 0 ? -offset : offset) % 60);
    return SYS_ERR_OK;
}

int32_t sys_clock_set(int64_t seconds)
{
    if (int32_t rc = sim_check(__func__))
        return rc;
    return store_put(STORE_STATE, "time.clockOffset", sim::number_text(seconds - static_cast<int64_t>(time(nullptr))));
}
