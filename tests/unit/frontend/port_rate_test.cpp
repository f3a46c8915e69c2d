// The traffic rate of two counter samples: exact whole figures, and 0 where
// no rate can be measured (no interval, counters that went back).
#include <gtest/gtest.h>

#include <cstdint>

#include "pages/common/port_rate.h"

namespace {

struct interval_case {
    uint32_t t1, t2, hz;
    int32_t ms;
};

TEST(PortRate, IntervalOfTwoTicks)
{
    const interval_case cases[] = {
        {1000, 1050, 100, 500},
        {1000, 1500, 1000, 500},
        {1000, 1001, 1000, 1},
        {7, 7, 100, 0},
        // The tick counter wrapped between the samples.
        {0xFFFFFFF0u, 0x22u, 100, 500},
        // No tick rate: no interval, not a division by zero.
        {1000, 1050, 0, 0},
    };
    for (const interval_case &c : cases)
        EXPECT_EQ(tick_interval_ms(c.t1, c.t2, c.hz), c.ms) << c.t1 << " " << c.t2 << " " << c.hz;
}

struct rate_case {
    uint64_t bytes1, bytes2, frames1, frames2;
    bool gap;
    int32_t ms;
    uint64_t bps;
};

TEST(PortRate, RateOfTwoSamples)
{
    const rate_case cases[] = {
        // 1 Gbit/s over half a second, and half of it.
        {0, 62500000, 0, 0, true, 500, 1000000000},
        {1000, 31251000, 0, 0, false, 500, 500000000},
        // 1,000 frames of 64 bytes in 0.5 s, without and with the gap.
        {0, 64000, 0, 1000, false, 500, 1024000},
        {0, 64000, 0, 1000, true, 500, 1344000},
        // Intervals that are no whole fraction of a second stay exact.
        {0, 63750000, 0, 0, false, 510, 1000000000},
        {0, 1250000, 0, 0, false, 10, 1000000000},
        {0, 1, 0, 0, false, 3, 2666},
        // Counters past 32 bits.
        {0x100000000ull, 0x100000000ull + 125000000, 7, 7, true, 1000, 1000000000},
        // No interval, or a negative one: 0.
        {0, 62500000, 0, 1000, true, 0, 0},
        {0, 62500000, 0, 1000, true, -500, 0},
        // A counter that went back (cleared, or the link went down): 0, not
        // a wrapped 64-bit figure.
        {62500000, 1000, 0, 0, false, 500, 0},
        {0, 64000, 1000, 0, true, 500, 0},
        {5000, 5000, 0, 0, true, 500, 0},
        // Past 64 bits: the largest figure, not a wrapped one.
        {0, UINT64_MAX, 0, 0, false, 1, UINT64_MAX},
    };
    for (const rate_case &c : cases)
        EXPECT_EQ(port_rate_bps(c.bytes1, c.bytes2, c.frames1, c.frames2, c.gap, c.ms), c.bps)
            << c.bytes1 << " " << c.bytes2 << " " << c.frames1 << " " << c.frames2 << " " << c.gap << " " << c.ms;
}

} // namespace
