// The port counters of the simulated unit: they follow the tick counter and
// the traffic set for a port, a sample and the tick that closes it agree,
// and clearing, setting and a restart change them as the unit would.
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/mib.h"
#include "sim/mib_model.h"
#include "sim/sim.h"
#include "sim/store.h"
#include "sim_test.h"

namespace {

class MibModel : public UnitTest {
  protected:
    int32_t tool(int32_t (*cmd)(char **), std::vector<std::string> args)
    {
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        return cmd(argv.data());
    }
    uint64_t octets(uint32_t port)
    {
        uint64_t v = 7;
        EXPECT_EQ(sal_mib_etherStatsOctets_get(port, &v), SYS_ERR_OK);
        return v;
    }
    uint32_t jiffies()
    {
        uint32_t t = 0;
        EXPECT_EQ(sal_sys_jiffies_get(&t), SYS_ERR_OK);
        return t;
    }
};

} // namespace

TEST_F(MibModel, CountersFollowTheTicksOfTheirSample)
{
    ASSERT_EQ(store_put(STORE_STATE, "hw.hz", "1000"), SYS_ERR_OK);
    uint32_t hz = 0;
    ASSERT_EQ(sal_sys_hz_get(&hz), SYS_ERR_OK);
    EXPECT_EQ(hz, 1000u);
    // 3,000 bytes and 2,000 frames a second: 3 and 2 a tick.
    ASSERT_EQ(tool(sim_mib_traffic_cmd, {"GE1", "3000", "2000", "0", "0"}), SYS_ERR_OK);
    const uint64_t a = octets(0);
    usleep(3000); // a few ticks pass; the sample stays where it was
    EXPECT_EQ(octets(0), a);
    const uint32_t t1 = jiffies();
    usleep(3000);
    const uint64_t b = octets(0);
    uint64_t frames = 0;
    ASSERT_EQ(sal_mib_etherStatsPkts_get(0, &frames), SYS_ERR_OK);
    const uint32_t t2 = jiffies();
    EXPECT_GT(t2, t1);
    EXPECT_EQ(b - a, 3ull * (t2 - t1));
    EXPECT_EQ(frames * 3, b * 2);
    uint64_t sent = 9;
    ASSERT_EQ(sal_mib_ifOutOctets_get(0, &sent), SYS_ERR_OK);
    EXPECT_EQ(sent, 0u);
}

TEST_F(MibModel, SetClearAndRestart)
{
    ASSERT_EQ(tool(sim_mib_counter_cmd, {"LAG2", "dot3StatsFCSErrors", "18446744073709551615"}), SYS_ERR_OK);
    ASSERT_EQ(tool(sim_mib_counter_cmd, {"GE4", "etherStatsOctets", "5000000000"}), SYS_ERR_OK);
    uint64_t v = 0;
    ASSERT_EQ(sal_mib_dot3StatsFCSErrors_get(29, &v), SYS_ERR_OK);
    EXPECT_EQ(v, 18446744073709551615ull);
    EXPECT_EQ(octets(3), 5000000000ull);
    ASSERT_EQ(sal_mib_cntr_clr(29), SYS_ERR_OK);
    ASSERT_EQ(sal_mib_dot3StatsFCSErrors_get(29, &v), SYS_ERR_OK);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(octets(3), 5000000000ull); // the other ports keep theirs
    ASSERT_EQ(sim_config_restart(), SYS_ERR_OK);
    jiffies(); // the next sample
    EXPECT_EQ(octets(3), 0u);
}

TEST_F(MibModel, Refusals)
{
    uint64_t v = 0;
    EXPECT_EQ(sal_mib_etherStatsPkts_get(36, &v), SYS_ERR_PORT_ID);
    EXPECT_EQ(sal_mib_etherStatsPkts_get(0, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(sal_mib_cntr_clr(36), SYS_ERR_PORT_ID);
    EXPECT_EQ(tool(sim_mib_traffic_cmd, {"LAG1", "1", "1", "1", "1"}), SYS_ERR_INPUT);
    EXPECT_EQ(tool(sim_mib_traffic_cmd, {"GE1", "1", "-1", "1", "1"}), SYS_ERR_INPUT);
    EXPECT_EQ(tool(sim_mib_traffic_cmd, {"GE1", "1", "1", "1"}), SYS_ERR_INPUT);
    EXPECT_EQ(tool(sim_mib_counter_cmd, {"GE1", "noSuchCounter", "1"}), SYS_ERR_INPUT);
    EXPECT_EQ(tool(sim_mib_counter_cmd, {"GE1", "etherStatsPkts", "18446744073709551616"}), SYS_ERR_INPUT);
}
