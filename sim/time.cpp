// The switch's clock settings of the simulated unit. The running
// configuration keeps the time-zone offset ("time.tzOffset", minutes east of
// UTC, -720 to 840, factory 0) and its name ("time.tzName", factory "UTC");
// the rest of the record is the factory's (SNTP off, no daylight saving),
// which sal_sys_dls_convert leaves as it is.
#include "platform/time.h"

#include <string.h>

#include <string>

#include "sim/codec.h"
#include "sim/sim.h"
#include "sim/store.h"

int32_t sal_sys_time_get(sys_time_t *record)
{
    if (int32_t rc = sim_enter(__func__, record))
        return rc;
    memset(record, 0, sizeof *record);
    int32_t offset = 0;
    if (int32_t rc = sim::stored_number<int32_t>(STORE_CONFIG, "time.tzOffset", 0, offset, -720, 840))
        return rc;
    record->tz_offset = offset;
    std::string name;
    if (!store_get(STORE_CONFIG, "time.tzName", name))
        name = "UTC";
    strncpy(record->tz_name, name.c_str(), sizeof record->tz_name - 1);
    record->sntp_port = 123;
    record->dls_offset = 60;
    return SYS_ERR_OK;
}

int32_t sal_sys_dls_convert(sys_time_t *record)
{
    return sim_check(__func__, record);
}
