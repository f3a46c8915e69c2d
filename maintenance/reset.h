// Resetting the unit: to factory defaults, keeping listed settings, or a
// plain restart.
#pragma once

// Command of the command table.
int reboot();
