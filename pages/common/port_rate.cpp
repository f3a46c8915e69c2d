#include "pages/common/port_rate.h"

namespace {

// Bytes a frame takes on the wire beyond its own: preamble and gap.
constexpr double kFrameOverhead = 20.0;

} // namespace

int32_t tick_interval_ms(uint32_t t1, uint32_t t2, uint32_t hz)
{
    return hz ? int32_t(uint32_t(t2 - t1) * 1000u / hz) : 0;
}

uint64_t port_rate_bps(uint64_t bytes1, uint64_t bytes2, uint64_t frames1, uint64_t frames2, bool gap, int32_t ms)
{
    if (ms <= 0 || bytes2 < bytes1 || frames2 < frames1)
        return 0;
    double bytes = double(bytes2 - bytes1);
    if (gap)
        bytes += kFrameOverhead * double(frames2 - frames1);
    // bits * 1000 / ms: one rounding, so a whole rate comes out whole, where
    // bits / (ms / 1000.0) may fall one short.
    const double bps = bytes * 8.0 * 1000.0 / double(ms);
    return bps >= 18446744073709551616.0 ? UINT64_MAX : uint64_t(bps);
}
