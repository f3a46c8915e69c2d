// "status_port_statistics": the interface counters of every logical port
// ("getportstatistics"), and clearing them all ("clear_porterror").
// "status_port_bandwidth_get_status": the transmit and receive rate of every
// physical port, measured over a short wait, against the port's line rate.
#include "pages/status/port_statistics.h"

#include <jansson.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/form.h"
#include "frontend/frame.h"
#include "frontend/json.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "pages/common/port_rate.h"
#include "pages/common/ports.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

using counter_get = int32_t (*)(sys_logic_port_t, uint64_t *);

// A counter the list shows: its member's text up to the value, and its read.
struct counter_row {
    std::string_view member;
    counter_get get;
};

// Received, in the order of the list and of the reads; the first seven after
// the first six make "inErrs".
constexpr counter_row kRxCounters[] = {
    {R"(, "inPkts": )", sal_mib_etherStatsPkts_get},
    {R"(, "inBcasts": )", sal_mib_etherStatsBcastPkts_get},
    {R"(, "inMcasts": )", sal_mib_etherStatsMcastPkts_get},
    {R"(, "inOctets": )", sal_mib_etherStatsOctets_get},
    {R"(, "inRunts": )", sal_mib_etherStatsUnderSizePkts_get},
    {R"(, "inGiants": )", sal_mib_etherStatsOverSizePkts_get},
    {R"(, "inThrottles": )", sal_mib_etherStatsDropEvents_get},
    {R"(, "inCRCs": )", sal_mib_dot3StatsFCSErrors_get},
    {R"(, "inFrames": )", sal_mib_dot3_statsAlignmentErrors_get},
    {R"(, "inOverruns": )", sal_mib_etherStatsDropInOverrun_get},
    {R"(, "inIgnore": )", sal_mib_dot1d_tpHCPortInDiscards_get},
    {R"(, "inPause": )", sal_mib_dot3InPauseFrames_get},
    {R"(, "inDribble": )", sal_mib_dot3StatsFrameTooLongs_get},
};
constexpr size_t kRxErrFirst = 4, kRxErrLast = 10; // "inRunts" to "inIgnore"

// Sent, after "outPkts" (unicast plus other frames); the first six make
// "outErrs".
constexpr counter_row kTxCounters[] = {
    {R"(, "outOctets": )", sal_mib_ifOutOctets_get},
    {R"(, "outUnderruns": )", sal_mib_ifOutDiscards_get},
    {R"(, "outCollisions": )", sal_mib_dot3StatsExcessiveCollisions_get},
    {R"(, "outIfReset": )", sal_mib_dot1d_delayexceededdiscards_get},
    {R"(, "outBabbles": )", sal_mib_etherStatsJabbers_get},
    {R"(, "outLateCollisions": )", sal_mib_dot3StatsLateCollisions_get},
    {R"(, "outDeffered": )", sal_mib_dot3StatsDeferredTransmissions_get}, // kept: the browser expects this
    {R"(, "outPause": )", sal_mib_dot3OutPauseFrames_get},
};
constexpr size_t kTxErrFirst = 1, kTxErrLast = 6; // "outUnderruns" to "outDeffered"

// The line rate of a link by its live speed (Mb/s) and the text shown for it.
struct line_rate {
    uint32_t mbps;
    const char *text;
    double bps;
};
constexpr line_rate kLineRates[] = {
    {10, "10M", 1e7},       {100, "100M", 1e8},    {1000, "1000M", 1e9},
    {2500, "2500M", 2.5e9}, {5000, "5000M", 5e9}, {10000, "10G", 1e10},
};
constexpr line_rate kDown = {0, "Down", 1e7};
// A speed the table does not know: no text and no ratio.
constexpr line_rate kUnknownSpeed = {0, "", 0};

// The wait between the two samples by default, in milliseconds.
constexpr long kDefaultWaitMs = 500;

// ---- Operation functions ---------------------------------------------------

int getportstatistics(json_t *result, json_t *)
{
    const uint32_t n = sys_logic_port_num_ret();
    std::string rows = "[";
    rows.reserve(n * 768 + 1);
    for (uint32_t port = 0; port < n; ++port) {
        uint64_t rx[std::size(kRxCounters)] = {}, tx[std::size(kTxCounters)] = {}, ucast = 0, nucast = 0;
        for (size_t i = 0; i < std::size(kRxCounters); ++i)
            if (int32_t rc = kRxCounters[i].get(port, &rx[i]))
                return rc;
        if (int32_t rc = sal_mib_ifOutUcastPkts_get(port, &ucast))
            return rc;
        if (int32_t rc = sal_mib_ifOutNUcastPkts_get(port, &nucast))
            return rc;
        for (size_t i = 0; i < std::size(kTxCounters); ++i)
            if (int32_t rc = kTxCounters[i].get(port, &tx[i]))
                return rc;
        // 64-bit sums: they wrap only past 64 bits.
        uint64_t in_errs = 0, out_errs = 0;
        for (size_t i = kRxErrFirst; i <= kRxErrLast; ++i)
            in_errs += rx[i];
        for (size_t i = kTxErrFirst; i <= kTxErrLast; ++i)
            out_errs += tx[i];

        // Written member by member: the list is long (36 ports of 24
        // members).
        rows += port ? R"(, {"port": )" : R"({"port": )";
        json_append_string(rows, port_name(port));
        for (size_t i = 0; i < std::size(kRxCounters); ++i) {
            rows += kRxCounters[i].member;
            json_append_unsigned(rows, rx[i]);
        }
        rows += R"(, "inErrs": )";
        json_append_unsigned(rows, in_errs);
        rows += R"(, "outPkts": )";
        json_append_unsigned(rows, ucast + nucast);
        for (size_t i = 0; i < std::size(kTxCounters); ++i) {
            rows += kTxCounters[i].member;
            json_append_unsigned(rows, tx[i]);
        }
        rows += R"(, "outErrs": )";
        json_append_unsigned(rows, out_errs);
        rows += '}';
    }
    rows += ']';
    json_object_set_new(result, "status", json_preformatted(rows));
    return STATUS_OK;
}

int clear_porterror(json_t *, json_t *)
{
    // Every port is cleared; a port that cannot be does not stop the others.
    const uint32_t n = sys_logic_port_num_ret();
    for (uint32_t port = 0; port < n; ++port)
        (void)sal_mib_cntr_clr(port);
    return STATUS_OK;
}

// One port's traffic as far as a sample sees it.
struct port_sample {
    uint32_t link = 0;
    uint32_t mbps = 0;
    uint64_t rx_frames = 0, rx_bytes = 0, tx_frames = 0, tx_bytes = 0;
};

// The sample of physical ports 0 to `count` - 1: the link, and for a port
// whose link is up its speed and counters; 0 or the first failing result.
int32_t take_sample(uint32_t count, std::vector<port_sample> &out)
{
    out.assign(count, port_sample{});
    for (uint32_t port = 0; port < count; ++port) {
        port_sample &s = out[port];
        if (int32_t rc = sal_port_linkStatus_get(port, &s.link))
            return rc;
        if (s.link != 1)
            continue;
        sys_port_speedDuplex_t live{};
        uint64_t ucast = 0, nucast = 0;
        if (int32_t rc = sal_port_speedDuplex_get(port, &live))
            return rc;
        s.mbps = live.speed;
        if (int32_t rc = sal_mib_etherStatsPkts_get(port, &s.rx_frames))
            return rc;
        if (int32_t rc = sal_mib_etherStatsOctets_get(port, &s.rx_bytes))
            return rc;
        if (int32_t rc = sal_mib_ifOutUcastPkts_get(port, &ucast))
            return rc;
        if (int32_t rc = sal_mib_ifOutNUcastPkts_get(port, &nucast))
            return rc;
        s.tx_frames = ucast + nucast;
        if (int32_t rc = sal_mib_ifOutOctets_get(port, &s.tx_bytes))
            return rc;
    }
    return SYS_ERR_OK;
}

const line_rate &line_rate_of(const port_sample &s)
{
    if (s.link != 1)
        return kDown;
    for (const line_rate &r : kLineRates)
        if (r.mbps == s.mbps)
            return r;
    return kUnknownSpeed;
}

// The wait between the samples: the product's value in milliseconds (0 to
// 10 s; the default when it is not a number).
long bandwidth_wait_ms()
{
    char buf[16] = {};
    if (product_conf_get(PRODUCT_BANDWIDTH_WAIT, buf, sizeof buf) != 0)
        return kDefaultWaitMs;
    char *end = nullptr;
    errno = 0;
    const long ms = std::strtol(buf, &end, 10);
    if (end == buf || *end || errno || ms < 0 || ms > 10000)
        return kDefaultWaitMs;
    return ms;
}

// The list of one direction: port, load, speed text, bar length and rate.
std::string bandwidth_rows(const std::vector<port_sample> &first, const std::vector<port_sample> &second,
                           const std::vector<std::string> *descriptions, bool gap, int32_t ms, bool tx)
{
    std::string rows = "[";
    for (size_t port = 0; port < second.size(); ++port) {
        const port_sample &a = first[port], &b = second[port];
        const uint64_t bps = tx ? port_rate_bps(a.tx_bytes, b.tx_bytes, a.tx_frames, b.tx_frames, gap, ms)
                                : port_rate_bps(a.rx_bytes, b.rx_bytes, a.rx_frames, b.rx_frames, gap, ms);
        const line_rate &line = line_rate_of(b);
        const double ratio = line.bps > 0 ? double(bps) / line.bps : 0.0;
        const double percent = ratio * 100.0 < 100.0 ? ratio * 100.0 : 100.0;
        const double pixel = ratio * 400.0 < 9.2e18 ? ratio * 400.0 : 9.2e18;
        if (port)
            rows += ", ";
        text_object row(rows);
        row.text("port", port_name(uint32_t(port)));
        row.integer("percent", (long long)percent / 100);
        row.text("bandwidth", line.text);
        row.integer("pixel", (long long)pixel);
        row.unsigned_integer("rawbps", bps);
        if (descriptions)
            row.text("description", (*descriptions)[port]);
        row.close();
    }
    return rows + "]";
}

// The command's own level test; a failing read ends it without a reply.
int bandwidth_get_status(json_t *result, json_t *)
{
    const int level = check_authUser();
    if (level <= 0)
        return level;
    const char *ifg = form_value("ifg");
    const char *descp = form_value("descp");
    const bool gap = !ifg || std::strcmp(ifg, "disable") != 0;
    const bool with_descriptions = descp && std::strcmp(descp, "enable") == 0;

    const uint32_t count = physical_port_count();
    uint32_t hz = 0, t1 = 0, t2 = 0;
    std::vector<port_sample> first, second;
    if (sal_sys_hz_get(&hz) != SYS_ERR_OK || take_sample(count, first) != SYS_ERR_OK ||
        sal_sys_jiffies_get(&t1) != SYS_ERR_OK)
        return STATUS_NO_REPLY;
    usleep(useconds_t(bandwidth_wait_ms() * 1000));
    if (take_sample(count, second) != SYS_ERR_OK || sal_sys_jiffies_get(&t2) != SYS_ERR_OK)
        return STATUS_NO_REPLY;
    // A tick rate of 0 measures nothing: every rate is 0.
    const int32_t ms = tick_interval_ms(t1, t2, hz);

    std::vector<std::string> descriptions;
    if (with_descriptions) {
        descriptions.resize(count);
        for (uint32_t port = 0; port < count; ++port)
            if (port_description_get(port, descriptions[port]) != SYS_ERR_OK)
                return STATUS_NO_REPLY;
    }
    if (count) {
        const std::vector<std::string> *d = with_descriptions ? &descriptions : nullptr;
        json_object_set_new(result, "tx", json_preformatted(bandwidth_rows(first, second, d, gap, ms, true)));
        json_object_set_new(result, "rx", json_preformatted(bandwidth_rows(first, second, d, gap, ms, false)));
    }
    return level;
}

// ---- Operation table -------------------------------------------------------

constexpr page_op kOps[] = {
    {"getportstatistics", getportstatistics, LEVEL_USER},
    // Clears everyone's counters.
    {"clear_porterror", clear_porterror, LEVEL_ADMIN},
};

} // namespace

// ---- Handlers --------------------------------------------------------------

int status_port_statistics() { return page_frame(kOps, check_authUser); }
int status_port_bandwidth_get_status() { return page_reply(bandwidth_get_status); }
