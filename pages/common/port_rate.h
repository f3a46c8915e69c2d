// Traffic rates from two samples of a port's counters taken a number of the
// library's ticks apart.
#pragma once

#include <cstdint>

// The interval between ticks `t1` and `t2` (the counter wraps at 32 bits) at
// `hz` ticks a second, in whole milliseconds as 32-bit arithmetic gives it;
// 0 when the tick rate is 0.
int32_t tick_interval_ms(uint32_t t1, uint32_t t2, uint32_t hz);

// The rate in bit/s of the bytes counted from `bytes1` to `bytes2` over `ms`
// milliseconds, with `gap` 20 bytes more for each frame counted from
// `frames1` to `frames2` (preamble and inter-frame gap). 0 when the interval
// is 0 or less or a counter went back (cleared, or the link went down);
// UINT64_MAX for a rate past 64 bits. Whole figures are exact.
uint64_t port_rate_bps(uint64_t bytes1, uint64_t bytes2, uint64_t frames1, uint64_t frames2, bool gap, int32_t ms);
