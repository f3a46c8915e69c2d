// "system_timedate": the switch clock, its time zone and daylight-saving
// rule, the automatic time-zone detection and the SNTP client.
#pragma once

int system_timedate();
