/*
 * Reads the first number in /proc/uptime under the unit's root and truncates it, so 12345.67 gives
 * 12345.
 */
#include "frontend/uptime.h"

#include <cstdio>

#include "platform/unit_path.h"

long get_uptime()
{
    FILE *f = std::fopen(unit_path("/proc/uptime").c_str(), "r");
    if (!f)
        return 0;
    double up = 0;
    int got = std::fscanf(f, "%lf", &up);
    std::fclose(f);
    return got == 1 && up > 0 ? (long)up : 0;
}
