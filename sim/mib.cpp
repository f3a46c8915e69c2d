// Interface counters and the tick counter of the simulated unit
// (platform/mib.h).
//
// Kept in the state store:
//   "hw.hz"             the library's tick rate (absent: 100)
//   "hw.traffic.<p>"    "RXBYTES RXFRAMES TXBYTES TXFRAMES": what physical
//                       port p receives and sends each second (absent: none)
//   "hw.mib.<p>"        "SINCE C0 ... C22": the port's 23 counters as they
//                       stood at SINCE (the host's monotonic clock, ns)
//   "hw.mib.epoch"      the monotonic clock when the counters were last all
//                       zero (the unit's restart), for ports without a record
//
// The tick counter runs on the host's monotonic clock at the tick rate. A
// counter read at tick T is its stored value plus the port's traffic over the
// whole ticks from SINCE to T: received frames and bytes add to
// etherStatsPkts and etherStatsOctets, sent ones to ifOutUcastPkts and
// ifOutOctets. The first counter read after the tick counter was read fixes
// the tick of every read up to the next sal_sys_jiffies_get, which answers
// that tick: a sample and the tick that closes it agree exactly, whatever
// the scheduling, so rates measured over them are exact.
#include "platform/mib.h"

#include <string.h>
#include <time.h>

#include <charconv>
#include <string>
#include <string_view>

#include "sim/codec.h"
#include "sim/mib_model.h"
#include "sim/profile.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

constexpr uint32_t kDefaultHz = 100;
constexpr char kHzKey[] = "hw.hz";
constexpr char kTrafficPrefix[] = "hw.traffic.";
constexpr char kMibPrefix[] = "hw.mib.";
constexpr char kEpochKey[] = "hw.mib.epoch";

// The counters in the order of their calls; names as switchsim takes them.
enum Counter : uint32_t {
    RX_PKTS, RX_BCAST, RX_MCAST, RX_OCTETS, RX_UNDERSIZE, RX_OVERSIZE, RX_DROP, RX_FCS, RX_ALIGN, RX_OVERRUN,
    RX_DISCARD, RX_PAUSE, RX_TOO_LONG, TX_UCAST, TX_NUCAST, TX_OCTETS, TX_DISCARD, TX_EXCESS_COLL, TX_DELAY_EXCEEDED,
    TX_JABBER, TX_LATE_COLL, TX_DEFERRED, TX_PAUSE, COUNTER_COUNT
};
constexpr const char *kNames[COUNTER_COUNT] = {
    "etherStatsPkts", "etherStatsBcastPkts", "etherStatsMcastPkts", "etherStatsOctets",
    "etherStatsUnderSizePkts", "etherStatsOverSizePkts", "etherStatsDropEvents", "dot3StatsFCSErrors",
    "dot3_statsAlignmentErrors", "etherStatsDropInOverrun", "dot1d_tpHCPortInDiscards", "dot3InPauseFrames",
    "dot3StatsFrameTooLongs", "ifOutUcastPkts", "ifOutNUcastPkts", "ifOutOctets", "ifOutDiscards",
    "dot3StatsExcessiveCollisions", "dot1d_delayexceededdiscards", "etherStatsJabbers", "dot3StatsLateCollisions",
    "dot3StatsDeferredTransmissions", "dot3OutPauseFrames",
};

enum Rate : uint32_t { RX_BYTES, RX_FRAMES, TX_BYTES, TX_FRAMES, RATE_COUNT };
// The counter each rate adds to.
constexpr Counter kRateCounter[RATE_COUNT] = {RX_OCTETS, RX_PKTS, TX_OCTETS, TX_UCAST};

struct PortCounters {
    uint64_t since = 0;       // ns
    uint64_t since_ticks = 0; // the tick of `since`
    uint64_t base[COUNTER_COUNT] = {};
    uint64_t rate[RATE_COUNT] = {};
};

// The counters of every port as the store held them at `generation`.
struct Model {
    uint64_t generation = 0;
    bool loaded = false;
    uint32_t hz = kDefaultHz;
    PortCounters ports[sim::kLogicalPorts];
};
Model g_model;

// The instant of the current sample and its tick, while one is open. The
// counters of a sample come from one read of the store.
bool g_sample_open = false;
uint64_t g_sample_ns = 0;
uint64_t g_sample_ticks = 0;

uint64_t monotonic_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

uint64_t ticks_at(uint64_t ns, uint32_t hz)
{
    return uint64_t((unsigned __int128)ns * hz / 1000000000u);
}

// Blank-separated unsigned 64-bit numbers: exactly `n` of them.
bool parse_u64s(std::string_view text, uint64_t *out, size_t n)
{
    const char *p = text.data(), *end = p + text.size();
    for (size_t i = 0; i < n; ++i) {
        if (i && (p == end || *p++ != ' '))
            return false;
        auto [next, ec] = std::from_chars(p, end, out[i]);
        if (ec != std::errc() || next == p)
            return false;
        p = next;
    }
    return p == end;
}

std::string u64s_text(const uint64_t *values, size_t n)
{
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        if (i)
            text += ' ';
        text += std::to_string(values[i]);
    }
    return text;
}

// The number after `prefix` in `key`, a logical port.
bool key_port(std::string_view key, std::string_view prefix, uint32_t &port)
{
    return sim::parse_number(key.substr(prefix.size()), port, 0, sim::kLogicalPorts - 1);
}

const Model &model()
{
    const uint64_t generation = store_generation();
    if (g_model.loaded && g_model.generation == generation)
        return g_model;
    // In place: the model is too large to copy for nothing.
    for (PortCounters &p : g_model.ports) {
        memset(p.base, 0, sizeof p.base);
        memset(p.rate, 0, sizeof p.rate);
    }
    g_model.generation = generation;
    g_model.loaded = true;
    std::string text;
    if (!store_get(STORE_STATE, kHzKey, text) || !sim::parse_number(text, g_model.hz))
        g_model.hz = kDefaultHz;
    uint64_t epoch = 0;
    if (store_get(STORE_STATE, kEpochKey, text))
        parse_u64s(text, &epoch, 1);
    for (PortCounters &p : g_model.ports) {
        p.since = epoch;
        p.since_ticks = ticks_at(epoch, g_model.hz);
    }
    store_each(STORE_STATE, kMibPrefix, [](std::string_view key, std::string_view value) {
        uint32_t port;
        uint64_t v[1 + COUNTER_COUNT];
        if (key_port(key, kMibPrefix, port) && parse_u64s(value, v, 1 + COUNTER_COUNT)) {
            g_model.ports[port].since = v[0];
            g_model.ports[port].since_ticks = ticks_at(v[0], g_model.hz);
            memcpy(g_model.ports[port].base, v + 1, sizeof g_model.ports[port].base);
        }
        return true;
    });
    store_each(STORE_STATE, kTrafficPrefix, [](std::string_view key, std::string_view value) {
        uint32_t port;
        uint64_t v[RATE_COUNT];
        if (key_port(key, kTrafficPrefix, port) && parse_u64s(value, v, RATE_COUNT))
            memcpy(g_model.ports[port].rate, v, sizeof v);
        return true;
    });
    return g_model;
}

// Opens a sample at this instant, with the store as it is now.
void open_sample()
{
    const Model &m = model();
    g_sample_ns = monotonic_ns();
    g_sample_ticks = ticks_at(g_sample_ns, m.hz);
    g_sample_open = true;
}

// Counter `c` of `port` at the tick `ticks` (of instant `ns`).
uint64_t counter_at(const Model &m, uint32_t port, Counter c, uint64_t ns, uint64_t ticks)
{
    const PortCounters &p = m.ports[port];
    uint64_t value = p.base[c];
    if (m.hz == 0 || ns <= p.since)
        return value;
    const uint64_t elapsed = ticks - p.since_ticks;
    for (uint32_t r = 0; r < RATE_COUNT; ++r)
        if (kRateCounter[r] == c && p.rate[r])
            value += uint64_t((unsigned __int128)p.rate[r] * elapsed / m.hz);
    return value;
}

int32_t read_counter(const char *function, sys_logic_port_t port, uint64_t *value, Counter c)
{
    // The store is open once a sample is.
    if (int32_t rc = g_sample_open ? sim_check(function, value) : sim_enter(function, value))
        return rc;
    if (port >= sim::kLogicalPorts)
        return SYS_ERR_PORT_ID;
    if (!g_sample_open)
        open_sample();
    *value = counter_at(g_model, port, c, g_sample_ns, g_sample_ticks);
    return SYS_ERR_OK;
}

// Stores the port's counters as they stand now, changed by `change`, from
// now on.
template <typename Change>
int32_t rebase(uint32_t port, Change change)
{
    const uint64_t now = monotonic_ns();
    const Model &m = model();
    uint64_t v[1 + COUNTER_COUNT];
    v[0] = now;
    for (uint32_t c = 0; c < COUNTER_COUNT; ++c)
        v[1 + c] = counter_at(m, port, Counter(c), now, ticks_at(now, m.hz));
    uint64_t rate[RATE_COUNT];
    memcpy(rate, m.ports[port].rate, sizeof rate);
    if (!change(v + 1, rate))
        return SYS_ERR_INPUT;
    StoreWrite w;
    w.put(STORE_STATE, kMibPrefix + std::to_string(port), u64s_text(v, 1 + COUNTER_COUNT));
    if (memcmp(rate, m.ports[port].rate, sizeof rate) != 0)
        w.put(STORE_STATE, kTrafficPrefix + std::to_string(port), u64s_text(rate, RATE_COUNT));
    // An open sample reads the store again.
    g_sample_open = false;
    return w.commit();
}

} // namespace

#define SIM_MIB_GET(NAME, COUNTER)                                                                                 \
    int32_t sal_mib_##NAME##_get(sys_logic_port_t port, uint64_t *value)                                          \
    {                                                                                                              \
        return read_counter(__func__, port, value, COUNTER);                                                       \
    }
SIM_MIB_GET(etherStatsPkts, RX_PKTS)
SIM_MIB_GET(etherStatsBcastPkts, RX_BCAST)
SIM_MIB_GET(etherStatsMcastPkts, RX_MCAST)
SIM_MIB_GET(etherStatsOctets, RX_OCTETS)
SIM_MIB_GET(etherStatsUnderSizePkts, RX_UNDERSIZE)
SIM_MIB_GET(etherStatsOverSizePkts, RX_OVERSIZE)
SIM_MIB_GET(etherStatsDropEvents, RX_DROP)
SIM_MIB_GET(dot3StatsFCSErrors, RX_FCS)
SIM_MIB_GET(dot3_statsAlignmentErrors, RX_ALIGN)
SIM_MIB_GET(etherStatsDropInOverrun, RX_OVERRUN)
SIM_MIB_GET(dot1d_tpHCPortInDiscards, RX_DISCARD)
SIM_MIB_GET(dot3InPauseFrames, RX_PAUSE)
SIM_MIB_GET(dot3StatsFrameTooLongs, RX_TOO_LONG)
SIM_MIB_GET(ifOutUcastPkts, TX_UCAST)
SIM_MIB_GET(ifOutNUcastPkts, TX_NUCAST)
SIM_MIB_GET(ifOutOctets, TX_OCTETS)
SIM_MIB_GET(ifOutDiscards, TX_DISCARD)
SIM_MIB_GET(dot3StatsExcessiveCollisions, TX_EXCESS_COLL)
SIM_MIB_GET(dot1d_delayexceededdiscards, TX_DELAY_EXCEEDED)
SIM_MIB_GET(etherStatsJabbers, TX_JABBER)
SIM_MIB_GET(dot3StatsLateCollisions, TX_LATE_COLL)
SIM_MIB_GET(dot3StatsDeferredTransmissions, TX_DEFERRED)
SIM_MIB_GET(dot3OutPauseFrames, TX_PAUSE)
#undef SIM_MIB_GET

int32_t sal_mib_cntr_clr(sys_logic_port_t port)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    if (port >= sim::kLogicalPorts)
        return SYS_ERR_PORT_ID;
    return rebase(port, [](uint64_t *counters, uint64_t *) {
        memset(counters, 0, sizeof(uint64_t) * COUNTER_COUNT);
        return true;
    });
}

int32_t sal_sys_hz_get(uint32_t *hz)
{
    if (int32_t rc = sim_enter(__func__, hz))
        return rc;
    *hz = model().hz;
    return SYS_ERR_OK;
}

int32_t sal_sys_jiffies_get(uint32_t *ticks)
{
    if (int32_t rc = sim_enter(__func__, ticks))
        return rc;
    *ticks = uint32_t(g_sample_open ? g_sample_ticks : ticks_at(monotonic_ns(), model().hz));
    g_sample_open = false;
    return SYS_ERR_OK;
}

int32_t sim_mib_traffic_cmd(char **args)
{
    uint32_t port;
    uint64_t rate[RATE_COUNT];
    if (sys_port_uStr2lPort(args[0], &port) != SYS_ERR_OK || !sim::port_is_physical(port))
        return SYS_ERR_INPUT;
    for (uint32_t r = 0; r < RATE_COUNT; ++r)
        if (!args[1 + r] || !parse_u64s(args[1 + r], &rate[r], 1))
            return SYS_ERR_INPUT;
    return rebase(port, [&](uint64_t *, uint64_t *to) {
        memcpy(to, rate, sizeof rate);
        return true;
    });
}

int32_t sim_mib_counter_cmd(char **args)
{
    uint32_t port;
    uint64_t value;
    if (sys_port_uStr2lPort(args[0], &port) != SYS_ERR_OK || !parse_u64s(args[2], &value, 1))
        return SYS_ERR_INPUT;
    for (uint32_t c = 0; c < COUNTER_COUNT; ++c)
        if (strcmp(kNames[c], args[1]) == 0)
            return rebase(port, [&](uint64_t *counters, uint64_t *) {
                counters[c] = value;
                return true;
            });
    return SYS_ERR_INPUT;
}

void sim_mib_restart(StoreWrite &w)
{
    w.del_prefix(STORE_STATE, kMibPrefix);
    w.put(STORE_STATE, kEpochKey, std::to_string(monotonic_ns()));
}
