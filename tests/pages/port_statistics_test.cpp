// The port traffic pages: the counters of every port and their clearing, and
// the bandwidth measured over the counters of the simulated unit, which
// follow its tick counter so that the figures are exact.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/page_client.h"

namespace {

constexpr const char *kCounterKeys[] = {
    "inPkts",   "inBcasts",  "inMcasts",     "inOctets",      "inRunts",    "inGiants",   "inThrottles",
    "inCRCs",   "inFrames",  "inOverruns",   "inIgnore",      "inPause",    "inDribble",  "inErrs",
    "outPkts",  "outOctets", "outUnderruns", "outCollisions", "outIfReset", "outBabbles", "outLateCollisions",
    "outDeffered", "outPause", "outErrs",
};

// A port's object of "getportstatistics": every counter 0 but those given.
std::string stats_row(const std::string &port, const std::map<std::string, std::string> &values = {})
{
    std::string o = R"({"port": ")" + port + '"';
    for (const char *key : kCounterKeys) {
        auto v = values.find(key);
        o += std::string(", \"") + key + "\": " + (v == values.end() ? "0" : v->second);
    }
    return o + "}";
}

// The user port strings of the logical ports: GE1 to GE28, LAG1 to LAG8.
std::vector<std::string> all_ports()
{
    std::vector<std::string> ports;
    for (int p = 1; p <= 28; ++p)
        ports.push_back("GE" + std::to_string(p));
    for (int g = 1; g <= 8; ++g)
        ports.push_back("LAG" + std::to_string(g));
    return ports;
}

// The statistics list of every port, with the objects of `rows` in place of
// the ports they name.
std::string stats_data(const std::map<std::string, std::string> &rows = {})
{
    std::string list;
    for (const std::string &port : all_ports()) {
        auto r = rows.find(port);
        list += (list.empty() ? "" : ", ") + (r == rows.end() ? stats_row(port) : r->second);
    }
    return R"([{"status": [)" + list + "]}]";
}

class PortStatisticsTest : public page_test {
  protected:
    page_reply stats(const std::string &operation, const send_options &how = {}) const
    {
        return send("status_port_statistics", operation, {}, how);
    }
    void counter(const std::string &port, const std::string &name, const std::string &value) const
    {
        sim("counter", {port, name, value});
    }
};

TEST_F(PortStatisticsTest, ListsEveryLogicalPortGroupsIncluded)
{
    EXPECT_EQ(stats("getportstatistics").body, envelope(stats_data(), 0));

    // Each counter under its key, a group's own, the sums of 64 bits.
    const std::string big = "4294967296"; // 2^32
    for (const char *name : {"etherStatsUnderSizePkts", "etherStatsOverSizePkts", "etherStatsDropEvents",
                             "dot3StatsFCSErrors", "dot3_statsAlignmentErrors", "etherStatsDropInOverrun",
                             "dot1d_tpHCPortInDiscards"})
        counter("GE2", name, big);
    counter("GE2", "etherStatsPkts", "11");
    counter("GE2", "etherStatsBcastPkts", "12");
    counter("GE2", "etherStatsMcastPkts", "13");
    counter("GE2", "etherStatsOctets", "9223372036854775807");
    counter("GE2", "dot3InPauseFrames", "14");
    counter("GE2", "dot3StatsFrameTooLongs", "15");
    counter("LAG3", "ifOutUcastPkts", "4294967295");
    counter("LAG3", "ifOutNUcastPkts", "2");
    counter("LAG3", "ifOutOctets", "21");
    counter("LAG3", "dot3OutPauseFrames", "22");
    const char *tx_errors[] = {"ifOutDiscards", "dot3StatsExcessiveCollisions", "dot1d_delayexceededdiscards",
                               "etherStatsJabbers", "dot3StatsLateCollisions", "dot3StatsDeferredTransmissions"};
    for (int i = 0; i < 6; ++i)
        counter("LAG3", tx_errors[i], std::to_string(100 + i));

    std::map<std::string, std::string> ge2 = {
        {"inPkts", "11"}, {"inBcasts", "12"}, {"inMcasts", "13"}, {"inOctets", "9223372036854775807"},
        {"inPause", "14"}, {"inDribble", "15"}, {"inErrs", "30064771072"}, // 7 * 2^32
    };
    for (const char *key : {"inRunts", "inGiants", "inThrottles", "inCRCs", "inFrames", "inOverruns", "inIgnore"})
        ge2[key] = big;
    const std::map<std::string, std::string> lag3 = {
        {"outPkts", "4294967297"}, {"outOctets", "21"}, {"outUnderruns", "100"}, {"outCollisions", "101"},
        {"outIfReset", "102"}, {"outBabbles", "103"}, {"outLateCollisions", "104"}, {"outDeffered", "105"},
        {"outPause", "22"}, {"outErrs", "615"},
    };
    EXPECT_EQ(stats("getportstatistics", {.cookie = user_session()}).body,
              envelope(stats_data({{"GE2", stats_row("GE2", ge2)}, {"LAG3", stats_row("LAG3", lag3)}}), 0));
}

TEST_F(PortStatisticsTest, ClearingNeedsAnAdministrator)
{
    counter("GE5", "dot3StatsFCSErrors", "9");
    counter("LAG8", "ifOutOctets", "8");
    const std::string before =
        envelope(stats_data({{"GE5", stats_row("GE5", {{"inCRCs", "9"}, {"inErrs", "9"}})},
                             {"LAG8", stats_row("LAG8", {{"outOctets", "8"}})}}),
                 0);
    // It clears everyone's counters: users and operators are refused and
    // nothing is cleared.
    for (int level : {1, 4}) {
        EXPECT_EQ(stats("clear_porterror", {.cookie = session_of_level(level)}).body,
                  with_message("Permission denied", -1))
            << level;
        EXPECT_EQ(stats("getportstatistics").body, before) << level;
    }
    const int saves = save_count();
    EXPECT_EQ(stats("clear_porterror").body, empty_envelope(0));
    EXPECT_EQ(stats("getportstatistics").body, envelope(stats_data(), 0));
    EXPECT_EQ(save_count(), saves); // the configuration is not touched
}

TEST_F(PortStatisticsTest, OtherOperationsDoNothing)
{
    counter("GE1", "etherStatsPkts", "3");
    for (const char *op : {"", "getportstatistic", "clear", "CLEAR_PORTERROR"})
        EXPECT_EQ(stats(op).body, empty_envelope(0)) << op;
    EXPECT_EQ(stats("getportstatistics").body, envelope(stats_data({{"GE1", stats_row("GE1", {{"inPkts", "3"}})}}), 0));
}

TEST_F(PortStatisticsTest, CountersFollowTheUnit)
{
    counter("GE3", "etherStatsPkts", "5");
    sim("restart", {});
    EXPECT_EQ(stats("getportstatistics").body, envelope(stats_data(), 0));
}

TEST_F(PortStatisticsTest, FailingCalls)
{
    // A failing read ends the list: its code, no message, no list.
    EXPECT_EQ(stats("getportstatistics", {.fail = "sal_mib_dot3StatsFCSErrors_get:5:7"}).body,
              envelope(EMPTY_DATA, 7));
    EXPECT_EQ(stats("getportstatistics", {.fail = "sal_mib_ifOutNUcastPkts_get:36:3"}).body,
              envelope(EMPTY_DATA, 3));
    // A port that cannot be cleared does not stop the others.
    counter("GE1", "etherStatsPkts", "1");
    counter("GE2", "etherStatsPkts", "2");
    EXPECT_EQ(stats("clear_porterror", {.fail = "sal_mib_cntr_clr:1:1"}).body, empty_envelope(0));
    EXPECT_EQ(stats("getportstatistics").body, envelope(stats_data({{"GE1", stats_row("GE1", {{"inPkts", "1"}})}}), 0));
}

// ---- Bandwidth ---------------------------------------------------------------

// A port's object of the bandwidth lists.
std::string bw_row(const std::string &port, const std::string &speed, long long pixel = 0,
                   const std::string &bps = "0", int percent = 0, const char *description = nullptr)
{
    std::string o = R"({"port": ")" + port + R"(", "percent": )" + std::to_string(percent) +
                    R"(, "bandwidth": ")" + speed + R"(", "pixel": )" + std::to_string(pixel) +
                    R"(, "rawbps": )" + bps;
    if (description)
        o += std::string(R"(, "description": ")") + description + '"';
    return o + "}";
}

// The list of GE1 to GE28 of a fresh unit (GE1 to GE8 up at 1000 Mb/s), with
// the objects of `rows` in place of the ports they name.
std::string bw_list(const std::map<std::string, std::string> &rows, bool descriptions = false)
{
    std::string list;
    for (int p = 1; p <= 28; ++p) {
        const std::string port = "GE" + std::to_string(p);
        auto r = rows.find(port);
        const std::string row = r != rows.end() ? r->second
                                                : bw_row(port, p <= 8 ? "1000M" : "Down", 0, "0", 0,
                                                         descriptions ? "" : nullptr);
        list += (list.empty() ? "" : ", ") + row;
    }
    return "[" + list + "]";
}

std::string bw_data(const std::map<std::string, std::string> &tx, const std::map<std::string, std::string> &rx,
                    bool descriptions = false)
{
    return R"([{"tx": )" + bw_list(tx, descriptions) + R"(, "rx": )" + bw_list(rx, descriptions) + "}]";
}

class BandwidthTest : public page_test {
  protected:
    // A tick of 1 ms and a short wait: the two samples are whole ticks
    // apart and the counters follow the ticks, so the figures are exact.
    void SetUp() override
    {
        sim("state-set", {"hw.hz", "1000"});
        sim("set", {"sys.bandwidthWait", "5"});
    }
    page_reply bandwidth(const form_fields &form = {}, const send_options &how = {}) const
    {
        return send("status_port_bandwidth_get_status", "", form, how);
    }
    // What PORT receives and sends each second: bytes and frames.
    void traffic(const std::string &port, long long rx_bytes, long long rx_frames, long long tx_bytes,
                 long long tx_frames) const
    {
        sim("traffic", {port, std::to_string(rx_bytes), std::to_string(rx_frames), std::to_string(tx_bytes),
                        std::to_string(tx_frames)});
    }
};

struct bandwidth_case {
    const char *name;
    long long rx_bytes, rx_frames, tx_bytes, tx_frames; // of GE1 each second
    form_fields form;
    std::string rx, tx; // GE1's objects
};

TEST_F(BandwidthTest, RatesAgainstTheLineRate)
{
    const bandwidth_case cases[] = {
        // 125,000,000 bytes a second is 1 Gbit/s: the full bar; half of it
        // half the bar.
        {"gigabit", 125000000, 0, 62500000, 0, {{"ifg", "disable"}},
         bw_row("GE1", "1000M", 400, "1000000000", 1), bw_row("GE1", "1000M", 200, "500000000")},
        // 2,000 frames of 64 bytes a second, without and with the gap.
        {"frames", 128000, 2000, 128000, 2000, {{"ifg", "disable"}}, bw_row("GE1", "1000M", 0, "1024000"),
         bw_row("GE1", "1000M", 0, "1024000")},
        {"frames with the gap", 128000, 2000, 128000, 2000, {{"ifg", "enable"}}, bw_row("GE1", "1000M", 0, "1344000"),
         bw_row("GE1", "1000M", 0, "1344000")},
        {"gap by default", 128000, 2000, 0, 0, {}, bw_row("GE1", "1000M", 0, "1344000"), bw_row("GE1", "1000M")},
        {"gap unless disable", 128000, 2000, 0, 0, {{"ifg", "DISABLE"}}, bw_row("GE1", "1000M", 0, "1344000"),
         bw_row("GE1", "1000M")},
        // Above the line rate: the bar is not capped, the load is.
        {"overload", 250000000, 0, 0, 0, {{"ifg", "disable"}}, bw_row("GE1", "1000M", 800, "2000000000", 1),
         bw_row("GE1", "1000M")},
    };
    for (const bandwidth_case &c : cases) {
        traffic("GE1", c.rx_bytes, c.rx_frames, c.tx_bytes, c.tx_frames);
        EXPECT_EQ(bandwidth(c.form).body, envelope(bw_data({{"GE1", c.tx}}, {{"GE1", c.rx}}), 7)) << c.name;
    }
}

TEST_F(BandwidthTest, SpeedsDownPortsAndDescriptions)
{
    sim("link", {"GE2", "up", "100", "full"});
    sim("link", {"GE3", "up", "10", "half"});
    sim("link", {"GE25", "up", "10000", "full"});
    sim("link", {"GE1", "down"});
    // A port that is down is not sampled: its traffic does not count.
    traffic("GE1", 125000000, 0, 125000000, 0);
    traffic("GE2", 6250000, 0, 0, 0);
    traffic("GE25", 625000000, 0, 0, 0);
    sim("set", {"port.1.description", "uplink"});
    const std::map<std::string, std::string> rx = {
        {"GE1", bw_row("GE1", "Down", 0, "0", 0, "")},
        {"GE2", bw_row("GE2", "100M", 200, "50000000", 0, "uplink")},
        {"GE3", bw_row("GE3", "10M", 0, "0", 0, "")},
        {"GE25", bw_row("GE25", "10G", 200, "5000000000", 0, "")},
    };
    std::map<std::string, std::string> tx = rx;
    tx["GE2"] = bw_row("GE2", "100M", 0, "0", 0, "uplink");
    tx["GE25"] = bw_row("GE25", "10G", 0, "0", 0, "");
    EXPECT_EQ(bandwidth({{"ifg", "disable"}, {"descp", "enable"}}).body, envelope(bw_data(tx, rx, true), 7));

    // Without "enable" no descriptions.
    std::map<std::string, std::string> plain_rx = {
        {"GE1", bw_row("GE1", "Down")},
        {"GE2", bw_row("GE2", "100M", 200, "50000000")},
        {"GE3", bw_row("GE3", "10M")},
        {"GE25", bw_row("GE25", "10G", 200, "5000000000")},
    };
    std::map<std::string, std::string> plain_tx = plain_rx;
    plain_tx["GE2"] = bw_row("GE2", "100M");
    plain_tx["GE25"] = bw_row("GE25", "10G");
    EXPECT_EQ(bandwidth({{"ifg", "disable"}, {"descp", "Enable"}}).body, envelope(bw_data(plain_tx, plain_rx), 7));
}

TEST_F(BandwidthTest, TheLevelIsTheStatus)
{
    traffic("GE1", 125000000, 0, 0, 0);
    const std::string gigabit = bw_row("GE1", "1000M", 400, "1000000000", 1);
    EXPECT_EQ(bandwidth({{"ifg", "disable"}}, {.cookie = user_session()}).body,
              envelope(bw_data({}, {{"GE1", gigabit}}), 1));
    EXPECT_EQ(bandwidth({{"ifg", "disable"}}, {.cookie = session_of_level(4)}).body,
              envelope(bw_data({}, {{"GE1", gigabit}}), 4));
    // Without a valid level: that level, and no sample (the tick rate, the
    // first read, would fail).
    for (const std::string &session : {std::string(), session_of_level(0)}) {
        const page_reply none = bandwidth({}, {.fail = "sal_sys_hz_get:1:1", .cookie = session});
        EXPECT_LE(none.status(), 0);
        EXPECT_EQ(none.body, empty_envelope(int(none.status())));
    }
}

TEST_F(BandwidthTest, NoTickRateMeasuresNothing)
{
    // A tick rate of 0 gives rates of 0, not a division by zero.
    sim("state-set", {"hw.hz", "0"});
    traffic("GE1", 125000000, 1000, 125000000, 1000);
    EXPECT_EQ(bandwidth().body, envelope(bw_data({}, {}), 7));
}

TEST_F(BandwidthTest, AFailingReadEndsWithoutAReply)
{
    const std::vector<std::pair<std::string, form_fields>> cases = {
        {"sal_sys_hz_get:1:1", {}},
        {"sal_port_linkStatus_get:3:1", {}},
        {"sal_port_speedDuplex_get:1:3", {}},
        {"sal_mib_etherStatsOctets_get:2:1", {}},
        {"sal_mib_ifOutNUcastPkts_get:9:1", {}}, // in the second sample
        {"sal_sys_jiffies_get:1:1", {}},
        {"sal_sys_jiffies_get:2:1", {}},
        {"sal_port_descp_get:4:1", {{"descp", "enable"}}},
    };
    for (const auto &[fail, form] : cases) {
        const page_reply r = bandwidth(form, {.fail = fail});
        EXPECT_EQ(r.headers, std::vector<std::string>{"Content-type: text/json"}) << fail;
        EXPECT_EQ(r.body, "") << fail;
    }
}

} // namespace
