// How long the unit has been running.
#pragma once

// Whole seconds since the unit started; 0 when unknown.
long get_uptime();
