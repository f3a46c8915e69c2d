// The switch's clock settings: one record of the time zone, daylight saving
// and SNTP client, read with sal_sys_time_get and adjusted for daylight
// saving by sal_sys_dls_convert (what that does to the record is the
// library's).
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// 344 bytes, cleared before use.
typedef struct sys_time_s {
    uint32_t sntp_enable;       // 0 or 1
    char sntp_server[256];
    uint32_t sntp_port;
    uint8_t reserved1[16];
    uint32_t sntp_interval;
    int32_t tz_offset;          // minutes east of UTC
    uint8_t reserved2[4];
    char tz_name[8];
    uint32_t dls_mode;          // 0 off, 1, 3 and 4 recurring, 2 by date
    uint8_t reserved3[16];
    uint16_t dls_offset;        // minutes
    uint8_t dls_start[5];       // recurring: week, weekday, month, hour, minute
    uint8_t dls_end[5];
    uint16_t dls_date_start_year;
    uint8_t dls_date_start[4];  // month, day, hour, minute
    uint16_t dls_date_end_year;
    uint8_t dls_date_end[4];
} sys_time_t;

// Result codes: SYS_ERR_OK, SYS_ERR_NULL_POINTER, or the store's failure.
int32_t sal_sys_time_get(sys_time_t *record);
// Stores the record (time zone, daylight saving, SNTP client).
int32_t sal_sys_time_set(const sys_time_t *record);
int32_t sal_sys_dls_convert(sys_time_t *record);

// The current time, seconds since 1970 (UTC).
int32_t sal_sys_currentTimeInt_get(uint32_t *seconds);
// An 80-byte buffer: the local time text "YYYY-MM-DD HH:MM:SS" at byte 0, the
// current time-zone text at byte 64 ("UTC", or "UTC+02:00" style).
#define SYS_TIME_STR_SIZE 80
#define SYS_TIME_STR_ZONE 64
int32_t sal_sys_currentTimeStr_get(char *buffer);

// Sets the unit's clock to `seconds` since 1970 (UTC): stime on the device.
int32_t sys_clock_set(int64_t seconds);

#ifdef __cplusplus
}

static_assert(sizeof(sys_time_t) == 344, "the library's time record");
#endif
