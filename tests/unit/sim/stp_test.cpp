// The spanning tree model: settings read back beside derived status, the
// timer rule and the order that keeps it, the VLAN-to-instance map, the
// root election with a bridge behind a port, roles following link and
// enable, BPDU counters, restart and factory defaults.
#include <string>

#include "platform/masks.h"
#include "platform/sal.h"
#include "platform/stp.h"
#include "platform/trunk.h"
#include "sim/port_model.h"
#include "sim/sim.h"
#include "sim/stp_model.h"
#include "sim_test.h"

namespace {

class StpModel : public UnitTest {
  protected:
    static sys_stp_info_t info()
    {
        sys_stp_info_t i{};
        EXPECT_EQ(sal_stp_info_get(&i), SYS_ERR_OK);
        return i;
    }
    static sys_stp_mst_port_info_t port(uint32_t p, uint32_t instance = 0)
    {
        sys_stp_mst_port_info_t i{};
        EXPECT_EQ(sal_stp_mstPortInfo_get(instance, p, &i), SYS_ERR_OK);
        return i;
    }
    static std::string vlans(uint32_t instance)
    {
        sys_vlanmask_t m;
        EXPECT_EQ(sal_stp_mstVlanmask_get(instance, &m), SYS_ERR_OK);
        char buf[SYS_VLANLIST_STR_LEN];
        EXPECT_EQ(sys_util_vlanmask2Str(&m, buf), SYS_ERR_OK);
        return buf;
    }
    static void link(const char *port, const char *state)
    {
        char *args[] = {const_cast<char *>(port), const_cast<char *>(state), const_cast<char *>("1000"),
                        const_cast<char *>("full"), nullptr};
        if (std::string(state) == "down")
            args[2] = nullptr;
        ASSERT_EQ(sim_port_link_cmd(args), SYS_ERR_OK);
    }
};

} // namespace

TEST_F(StpModel, FactoryBridgeIsRootAndSettingsReadBack)
{
    sys_stp_info_t i = info();
    EXPECT_EQ(i.enable, 1u);
    EXPECT_EQ(i.forceVersion, uint32_t(SYS_STP_VERSION_RSTP));
    EXPECT_EQ(i.priority, 32768u);
    EXPECT_EQ(i.forwardDelay, 15u);
    EXPECT_EQ(i.maxAge, 20u);
    EXPECT_EQ(i.helloTime, 2u);
    EXPECT_EQ(i.txHoldCount, 6u);
    EXPECT_EQ(i.rootPortNum, 0u);
    EXPECT_EQ(i.bridgeId.priority, 32768u);
    EXPECT_EQ(i.bridgeId.mac[5], 1);
    EXPECT_EQ(i.rootId.priority, i.bridgeId.priority);

    ASSERT_EQ(sal_stp_priority_set(4096), SYS_ERR_OK);
    ASSERT_EQ(sal_stp_forceVersion_set(SYS_STP_VERSION_MSTP), SYS_ERR_OK);
    ASSERT_EQ(sal_stp_portPriority_set(3, 32), SYS_ERR_OK);
    ASSERT_EQ(sal_stp_portPathCost_set(3, 1234), SYS_ERR_OK);
    const struct {
        const char *what;
        int32_t rc;
    } refused[] = {
        {"priority 4095", sal_stp_priority_set(4095)},
        {"priority 65536", sal_stp_priority_set(65536)},
        {"version 1", sal_stp_forceVersion_set(1)},
        {"port priority 17", sal_stp_portPriority_set(3, 17)},
        {"port priority 256", sal_stp_portPriority_set(3, 256)},
        {"edge 3", sal_stp_portEdgePort_set(3, 3)},
        {"cost", sal_stp_portPathCost_set(3, SYS_STP_PATHCOST_MAX + 1)},
        {"hold 11", sal_stp_txHoldCount_set(11)},
        {"mcheck 0", sal_stp_portMcheck_set(3, 0)},
    };
    for (const auto &r : refused)
        EXPECT_EQ(r.rc, SYS_ERR_INPUT) << r.what;
    EXPECT_EQ(sal_stp_portPriority_set(36, 32), SYS_ERR_PORT_ID);
    EXPECT_EQ(sal_stp_mstPriority_set(16, 4096), SYS_ERR_OUT_OF_RANGE);

    i = info();
    EXPECT_EQ(i.priority, 4096u);
    EXPECT_EQ(i.bridgeId.priority, 4096u);
    EXPECT_EQ(i.forceVersion, uint32_t(SYS_STP_VERSION_MSTP));
    sys_stp_port_info_t p{};
    ASSERT_EQ(sal_stp_portInfo_get(3, &p), SYS_ERR_OK);
    EXPECT_EQ(p.priority, 32u);
    EXPECT_EQ(p.pathCost, 1234u);
    EXPECT_EQ(p.operPathCost, 1234u);
    uint32_t v = 0;
    ASSERT_EQ(sal_stp_mstPortPriority_get(0, 3, &v), SYS_ERR_OK); // instance 0: the port's own
    EXPECT_EQ(v, 32u);
    ASSERT_EQ(sal_stp_mstPriority_get(0, &v), SYS_ERR_OK);
    EXPECT_EQ(v, 4096u);

    // The configuration carries them over a restart; factory defaults undo them.
    ASSERT_EQ(cmd_conf_startupConfig_save(), SYS_ERR_OK);
    ASSERT_EQ(sal_stp_priority_set(8192), SYS_ERR_OK);
    ASSERT_EQ(sim_config_restart(), SYS_ERR_OK);
    EXPECT_EQ(info().priority, 4096u);
    ASSERT_EQ(sim_config_factory(), SYS_ERR_OK);
    EXPECT_EQ(info().priority, 32768u);
    ASSERT_EQ(sal_stp_portInfo_get(3, &p), SYS_ERR_OK);
    EXPECT_EQ(p.priority, 128u);
}

TEST_F(StpModel, TimersKeepTheirRuleAndTheOrderKeepsItAtEveryStep)
{
    // 15/20/2: forward delay 4 would break 2 * (4 - 1) >= 20.
    EXPECT_EQ(sal_stp_forwardDelay_set(4), SYS_ERR_INPUT);
    EXPECT_EQ(sal_stp_maximumAge_set(30), SYS_ERR_INPUT); // 2 * 14 < 30
    EXPECT_EQ(sal_stp_helloTime_set(10), SYS_ERR_INPUT);  // 20 < 22
    EXPECT_EQ(sal_stp_forwardDelay_set(31), SYS_ERR_INPUT);
    EXPECT_EQ(info().forwardDelay, 15u);

    // The orders from 15/20/2.
    uint32_t order[3];
    ASSERT_EQ(sal_stp_timer_sequence_generate(30, 40, 2, order), SYS_ERR_OK);
    EXPECT_EQ(order[0], 0u);
    EXPECT_EQ(order[1], 1u);
    EXPECT_EQ(order[2], 2u);
    ASSERT_EQ(sal_stp_timer_sequence_generate(4, 6, 1, order), SYS_ERR_OK);
    EXPECT_EQ(order[0], 1u); // age first, then the delay
    EXPECT_EQ(order[1], 0u);
    // From 15/20/9 to 15/10/4 the hello time must shrink before the age.
    ASSERT_EQ(sal_stp_helloTime_set(9), SYS_ERR_OK);
    ASSERT_EQ(sal_stp_timer_sequence_generate(15, 10, 4, order), SYS_ERR_OK);
    EXPECT_EQ(order[0], 0u);
    EXPECT_EQ(order[1], 2u);
    EXPECT_EQ(order[2], 1u);
    ASSERT_EQ(sal_stp_helloTime_set(2), SYS_ERR_OK);
    // Timers that break the rule themselves have no order.
    EXPECT_EQ(sal_stp_timer_sequence_generate(4, 40, 2, order), SYS_ERR_INPUT);
    EXPECT_EQ(sal_stp_timer_sequence_generate(15, 20, 11, order), SYS_ERR_INPUT);

    // Applied in the order given, every step is accepted.
    ASSERT_EQ(sal_stp_timer_sequence_generate(30, 40, 2, order), SYS_ERR_OK);
    ASSERT_EQ(sal_stp_forwardDelay_set(30), SYS_ERR_OK);
    ASSERT_EQ(sal_stp_maximumAge_set(40), SYS_ERR_OK);
    ASSERT_EQ(sal_stp_timer_sequence_generate(4, 6, 1, order), SYS_ERR_OK);
    EXPECT_EQ(order[0], 1u);
    EXPECT_EQ(sal_stp_forwardDelay_set(4), SYS_ERR_INPUT); // the other order fails
    ASSERT_EQ(sal_stp_maximumAge_set(6), SYS_ERR_OK);
    ASSERT_EQ(sal_stp_forwardDelay_set(4), SYS_ERR_OK);
    ASSERT_EQ(sal_stp_helloTime_set(1), SYS_ERR_OK);
    const sys_stp_info_t i = info();
    EXPECT_EQ(i.forwardDelay, 4u);
    EXPECT_EQ(i.maxAge, 6u);
    EXPECT_EQ(i.helloTime, 1u);
}

TEST_F(StpModel, EachVlanIsInExactlyOneInstance)
{
    EXPECT_EQ(vlans(0), "1-4094");
    EXPECT_EQ(vlans(3), "");
    sys_vlanmask_t m;
    vlanmask_clear(m);
    vlanmask_set_range(m, 10, 20);
    ASSERT_EQ(sal_stp_mstVlanmask_set(3, &m), SYS_ERR_OK);
    EXPECT_EQ(vlans(3), "10-20");
    EXPECT_EQ(vlans(0), "1-9,21-4094");
    // Moving VLAN 15 to instance 5 takes it out of 3.
    ASSERT_EQ(sal_stp_mstVlanInstance_set(15, 5), SYS_ERR_OK);
    EXPECT_EQ(vlans(3), "10-14,16-20");
    EXPECT_EQ(vlans(5), "15");
    // A new set of 5 takes VLANs from 3; those 5 drops go to 0.
    vlanmask_clear(m);
    vlanmask_set_range(m, 19, 25);
    ASSERT_EQ(sal_stp_mstVlanmask_set(5, &m), SYS_ERR_OK);
    EXPECT_EQ(vlans(5), "19-25");
    EXPECT_EQ(vlans(3), "10-14,16-18");
    EXPECT_EQ(vlans(0), "1-9,15,26-4094");
    // Instance 0 cannot lose a VLAN: it would have none.
    vlanmask_clear(m);
    vlanmask_set_range(m, 1, 9);
    EXPECT_EQ(sal_stp_mstVlanmask_set(0, &m), SYS_ERR_INPUT);
    // Back to 0 one by one.
    ASSERT_EQ(sal_stp_mstVlanInstance_set(10, 0), SYS_ERR_OK);
    EXPECT_EQ(vlans(3), "11-14,16-18");
    EXPECT_EQ(sal_stp_mstVlanInstance_set(4095, 0), SYS_ERR_VLAN_ID);
    EXPECT_EQ(sal_stp_mstVlanInstance_set(10, 16), SYS_ERR_OUT_OF_RANGE);
    EXPECT_EQ(sal_stp_mstVlanmask_get(16, &m), SYS_ERR_OUT_OF_RANGE);
}

TEST_F(StpModel, ABetterBridgeBehindAPortBecomesRoot)
{
    // GE3 (port 2) up by default; a bridge of priority 4096 behind it.
    ASSERT_EQ(sim_stp_neighbor_set(2, "4096 00:11:22:33:44:55"), SYS_ERR_OK);
    sys_stp_info_t i = info();
    EXPECT_EQ(i.rootId.priority, 4096u);
    EXPECT_EQ(i.rootId.mac[0], 0x00);
    EXPECT_EQ(i.rootId.mac[5], 0x55);
    EXPECT_EQ(i.rootPortNum, 3u);
    EXPECT_EQ(i.rootPortPriority, 128u);
    EXPECT_EQ(i.rootPathCost, 20000u); // 1000 Mb/s, long method
    EXPECT_EQ(i.remainingHops, 19u);
    EXPECT_EQ(port(2).role, uint32_t(SYS_STP_ROLE_ROOT));
    EXPECT_EQ(port(2).state, uint32_t(SYS_STP_STATE_FORWARDING));
    EXPECT_EQ(port(2).internal, 0u);
    EXPECT_EQ(port(3).role, uint32_t(SYS_STP_ROLE_DESIGNATED));
    EXPECT_EQ(port(10).role, uint32_t(SYS_STP_ROLE_DISABLED)); // GE11: no link

    // A second path to the same root: the other port is an alternate.
    ASSERT_EQ(sim_stp_neighbor_set(5, "4096 00:11:22:33:44:55"), SYS_ERR_OK);
    EXPECT_EQ(port(5).role, uint32_t(SYS_STP_ROLE_ALTERNATE));
    EXPECT_EQ(port(5).state, uint32_t(SYS_STP_STATE_DISCARDING));
    // The root port's link goes down: the alternate takes over.
    link("GE3", "down");
    EXPECT_EQ(info().rootPortNum, 6u);
    EXPECT_EQ(port(2).role, uint32_t(SYS_STP_ROLE_DISABLED));
    EXPECT_EQ(port(5).role, uint32_t(SYS_STP_ROLE_ROOT));

    // A worse bridge does not take the root; the unit's own priority decides.
    ASSERT_EQ(sim_stp_neighbor_set(5, "none"), SYS_ERR_OK);
    ASSERT_EQ(sim_stp_neighbor_set(6, "61440 00:00:00:00:00:01"), SYS_ERR_OK);
    EXPECT_EQ(info().rootPortNum, 0u);
    EXPECT_EQ(port(6).role, uint32_t(SYS_STP_ROLE_DESIGNATED));
    ASSERT_EQ(sal_stp_priority_set(61440), SYS_ERR_OK); // same priority, lower MAC behind GE7
    EXPECT_EQ(info().rootPortNum, 7u);
    // Other instances elect with their own priority.
    EXPECT_EQ(port(6, 2).role, uint32_t(SYS_STP_ROLE_DESIGNATED)); // instance 2 still at 32768 + 2
    ASSERT_EQ(sal_stp_mstPriority_set(2, 0), SYS_ERR_OK);
    sys_stp_mst_info_t m{};
    ASSERT_EQ(sal_stp_mstInfo_get(2, &m), SYS_ERR_OK);
    EXPECT_EQ(m.rootPort, 0u);
    EXPECT_EQ(m.bridgeId.priority, 2u);

    // Spanning tree off: every port disabled, the unit its own root.
    ASSERT_EQ(sal_stp_enable_set(0), SYS_ERR_OK);
    EXPECT_EQ(info().rootPortNum, 0u);
    EXPECT_EQ(port(3).role, uint32_t(SYS_STP_ROLE_DISABLED));
    EXPECT_EQ(port(3).state, uint32_t(SYS_STP_STATE_DISABLED));

    EXPECT_EQ(sim_stp_neighbor_set(2, "4095 00:11:22:33:44:55"), SYS_ERR_INPUT);
    EXPECT_EQ(sim_stp_neighbor_set(2, "4096 00:11:22:33:44"), SYS_ERR_INPUT);
}

TEST_F(StpModel, BpduCountersGrowOnLinkedPorts)
{
    ASSERT_EQ(sim_stp_neighbor_set(1, "4096 00:11:22:33:44:55"), SYS_ERR_OK);
    ASSERT_EQ(sal_stp_portBpduFilter_set(4, 1), SYS_ERR_OK);
    ASSERT_EQ(sim_stp_hello(3), SYS_ERR_OK);
    sys_stp_port_info_t p{};
    ASSERT_EQ(sal_stp_portInfo_get(0, &p), SYS_ERR_OK); // designated, linked
    EXPECT_EQ(p.configTx, 3u);
    EXPECT_EQ(p.configRx, 0u);
    ASSERT_EQ(sal_stp_portInfo_get(1, &p), SYS_ERR_OK); // root port: receives
    EXPECT_EQ(p.configTx, 0u);
    EXPECT_EQ(p.configRx, 3u);
    ASSERT_EQ(sal_stp_portInfo_get(4, &p), SYS_ERR_OK); // BPDU filter on
    EXPECT_EQ(p.configTx, 0u);
    ASSERT_EQ(sal_stp_portInfo_get(10, &p), SYS_ERR_OK); // no link
    EXPECT_EQ(p.configTx, 0u);
    ASSERT_EQ(sal_stp_forceVersion_set(SYS_STP_VERSION_MSTP), SYS_ERR_OK);
    ASSERT_EQ(sim_stp_hello(2), SYS_ERR_OK);
    ASSERT_EQ(sal_stp_portInfo_get(0, &p), SYS_ERR_OK);
    EXPECT_EQ(p.configTx, 3u);
    EXPECT_EQ(p.mstpTx, 2u);
}
