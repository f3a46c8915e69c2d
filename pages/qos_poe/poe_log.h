// The PoE event views: the PoE and device-monitor logs ("poe_log") and the
// newest PoE alerts of the system event log ("poe_alert").
#pragma once

int poe_log();
int poe_alert();
