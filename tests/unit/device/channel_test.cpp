// The device channels: requests packed into their records, answered by the
// simulated unit's kernel side, and the unit translation hook.
#include <gtest/gtest.h>

#include <string>

#include "device/channel.h"
#include "sim/profile.h"
#include "sim/sim.h"
#include "sim/store.h"
#include "tests/support/program_root.h"

namespace {

class ChannelTest : public ::testing::Test {
  protected:
    // Runs once for the whole suite: the unit root has to exist before sim_unit_init, and every
    // test shares this one simulated unit, so its state carries over from test to test.
    static void SetUpTestSuite()
    {
        program_unit_root({});
        ASSERT_EQ(sim_unit_init(nullptr), SYS_ERR_OK);
    }
    // Removing the hook after each test keeps one test's remote-unit rule from reaching later
    // tests.
    void TearDown() override { rtrpc_unitId2remoteUnit_translate_set(nullptr); }

    // Reads a key from the simulated unit's state store; "<absent>" stands for a missing key.
    static std::string state(const std::string &key)
    {
        std::string v;
        return store_get(STORE_STATE, key, v) ? v : "<absent>";
    }
};

// Translation hook that treats unit 1 as remote and every other unit as local.
int32_t remote_unit_one(uint32_t unit)
{
    return unit == 1;
}

TEST_F(ChannelTest, CpuPortIsReadFromTheSecondWord)
{
    // 999 is a sentinel, so the check proves that the call wrote the port.
    uint32_t port = 999;
    EXPECT_EQ(rtrpc_port_cpuPortId_get(0, &port), 0);
    EXPECT_EQ(port, sim::kCpuPort);
}

TEST_F(ChannelTest, QueueBandwidthControlCarriesPortQueueAndFlag)
{
    struct {
        uint32_t port, queue, enable;
    } cases[] = {{0, 0, 1}, {27, 7, 0}, {3, 5, 1}, {3, 5, 0}};
    // The last two cases set and then clear the same queue, so the stored flag is overwritten; for
    // example, port 27 and queue 7 store "0" under "rate.port.27.queue.7.bwctrl".
    for (const auto &c : cases) {
        EXPECT_EQ(rtrpc_rate_portEgrQueueBwCtrlEnable_set(0, c.port, c.queue, c.enable), 0);
        EXPECT_EQ(state("rate.port." + std::to_string(c.port) + ".queue." + std::to_string(c.queue) + ".bwctrl"),
                  std::to_string(c.enable));
    }
}

TEST_F(ChannelTest, LldpStatisticsClearReachesTheKernelSide)
{
    // Earlier tests on the shared unit may already have cleared the counters, so the check counts
    // from the value it finds: two clears raise it by exactly 2.
    const std::string before = state("lldp.statistics.clears");
    EXPECT_EQ(lldp_globalStatistics_clear(), 0);
    EXPECT_EQ(lldp_globalStatistics_clear(), 0);
    const long n = before == "<absent>" ? 0 : std::stol(before);
    EXPECT_EQ(state("lldp.statistics.clears"), std::to_string(n + 2));
}

TEST_F(ChannelTest, RawChannelPassesTheDriverAnswer)
{
    // An option the driver does not know: its own code comes back, and the
    // payload is the driver's (unchanged here).
    unsigned char payload[20];
    for (unsigned i = 0; i < sizeof payload; ++i)
        payload[i] = (unsigned char)i;
    EXPECT_EQ(rtrpc_msg_get(0, 0x12345, payload, sizeof payload), 0x1001);
    for (unsigned i = 0; i < sizeof payload; ++i)
        EXPECT_EQ(payload[i], i);
    EXPECT_NE(glue_util_ioctl(0x1234, payload), 0);
}

TEST_F(ChannelTest, TranslatedUnitsSendNothing)
{
    rtrpc_unitId2remoteUnit_translate_set(remote_unit_one);
    // For the remote unit nothing reaches the unit: the port keeps 999, no state key appears, and
    // the calls still return 0.
    uint32_t port = 999;
    EXPECT_EQ(rtrpc_port_cpuPortId_get(1, &port), 0);
    EXPECT_EQ(port, 999u);
    EXPECT_EQ(rtrpc_rate_portEgrQueueBwCtrlEnable_set(1, 9, 2, 1), 0);
    EXPECT_EQ(state("rate.port.9.queue.2.bwctrl"), "<absent>");
    unsigned char payload[8] = {};
    EXPECT_EQ(rtrpc_msg_set(1, 0x12345, payload, sizeof payload), 0);
    // Other units still go through.
    EXPECT_EQ(rtrpc_port_cpuPortId_get(0, &port), 0);
    EXPECT_EQ(port, sim::kCpuPort);
}

} // namespace
