// The PoE mode and power pages: the mode and the per-port power settings
// ("poe_general_setup") and the power status of the switch and of each PoE
// port, with a port's power cycle ("poe_status").
#pragma once

int poe_general_setup();
int poe_status();
