// The multicast model beyond what the pages show: the database's order and
// its join of learned and static groups, lives that run down by the model's
// clock, MVR groups, router ports, the snooping records and queriers
// following their VLANs, and restart forgetting what was learned.
#include <string>
#include <vector>

#include "platform/masks.h"
#include "platform/mcast.h"
#include "platform/sal.h"
#include "platform/service.h"
#include "platform/vlan.h"
#include "sim/codec.h"
#include "sim/mcast_model.h"
#include "sim/sim.h"
#include "sim/store.h"
#include "sim/vlan_model.h"
#include "sim_test.h"

namespace {

class McastModel : public UnitTest {
  protected:
    void SetUp() override
    {
        UnitTest::SetUp();
        // Every test starts with the model's clock at 1000.
        clock(1000);
    }
    // The model's clock is a state-store value, so setting it here also reaches the child
    // processes the tests start.
    static void clock(long long now) { ASSERT_EQ(store_put(STORE_STATE, "sim.clock", std::to_string(now)), 0); }
    static sys_logic_portmask_t ports(std::initializer_list<uint32_t> list)
    {
        // Cleared first because m starts uninitialised.
        sys_logic_portmask_t m;
        portmask_clear(m);
        for (uint32_t p : list)
            portmask_set(m, p);
        return m;
    }
    // An add of 1 adds the listed ports to the static group and 0 removes them; a group text that
    // does not parse as IPv4 fails the test.
    static int32_t add_static(uint32_t vid, const char *group, std::initializer_list<uint32_t> list, uint32_t add = 1)
    {
        sys_mcast_static_group_t g{};
        g.family = SYS_MCAST_IPV4;
        g.vid = vid;
        EXPECT_TRUE(sim::parse_ipv4(group, g.group));
        g.ports = ports(list);
        return sal_mcast_static_group_set(&g, 0, add);
    }
    // Each entry as "vid group source kind members static life", forgetting
    // this process's copy first (another process's change).
    static std::vector<std::string> entries()
    {
        // Each row prints members and static ports as sim_ports_text gives them, and the kinds as
        // one digit for each of ports 0 to 7.
        std::vector<std::string> out;
        uint32_t size = 0;
        EXPECT_EQ(sal_mcast_databaseSize_get(&size), 0);
        for (uint32_t i = 0; i < size; ++i) {
            sys_mcast_entry_t e;
            e.index = i;
            EXPECT_EQ(sal_mcast_database_get(&e), 0);
            std::string group = e.family == SYS_MCAST_IPV4 ? sim::ipv4_text(e.group) : "v6";
            std::string kinds;
            for (uint32_t p = 0; p < 8; ++p)
                kinds += char('0' + e.portKind[p]);
            out.push_back(std::to_string(e.vid) + " " + group + " " + sim::ipv4_text(e.source) + " " +
                          std::to_string(e.kind) + " " + sim_ports_text(e.members) + " " +
                          sim_ports_text(e.staticPorts) + " " + kinds + " " + std::to_string(e.life));
        }
        // Reading one past the last index must report not found, so the size and the readable rows
        // agree.
        sys_mcast_entry_t past;
        past.index = size;
        EXPECT_EQ(sal_mcast_database_get(&past), SYS_ERR_ENTRY_NOT_FOUND);
        return out;
    }
};

} // namespace

TEST_F(McastModel, DatabaseOrderJoinAndLives)
{
    ASSERT_EQ(sim_vlan_create_range(10, 10), 0);
    ASSERT_EQ(add_static(10, "239.1.1.1", {0, 1}), 0);
    ASSERT_EQ(add_static(1, "239.9.9.9", {4}), 0);
    ASSERT_EQ(sim_mcast_learn(10, "239.1.1.1", "GE2-GE3", 100, "0.0.0.0", 1), 0);
    ASSERT_EQ(sim_mcast_learn(1, "239.0.0.1", "GE6", 50, "10.0.0.9", 2), 0);
    ASSERT_EQ(sim_mcast_learn(1, "ff02::1:3", "GE8", 50, "::", 1), 0);
    // IPv4 rows come in order of VLAN, then group, with IPv6 after them. Learned-only rows have
    // kind 1, port kind 2 and their life. Rows with static ports have kind 2 and life 0. In the
    // VLAN 10 row, port 1 is both static and learned and shows as static (1).
    EXPECT_EQ(entries(), (std::vector<std::string>{
                             "1 239.0.0.1 10.0.0.9 1 5  00000200 50",
                             "1 239.0.0.2 10.0.0.9 1 5  00000200 50",
                             "1 239.9.9.9 0.0.0.0 2 4 4 00001000 0",
                             "10 239.1.1.1 0.0.0.0 2 0,1,2 0,1 11200000 0",
                             "1 v6 0.0.0.0 1 7  00000002 50",
                         }));

    // Another process's clock: lives run down, the ended ones go.
    clock(1060);
    // At 1060, 60 seconds on, the three life-50 rows are gone, leaving the two rows with static
    // ports, the VLAN 10 one second.
    EXPECT_EQ(run_in_child([] {
                  const std::vector<std::string> e = entries();
                  return e.size() == 2 && e[1] == "10 239.1.1.1 0.0.0.0 2 0,1,2 0,1 11200000 0" ? 0 : 1;
              }),
              0);
    // Removing the last static port removes the group; removing from no
    // group is refused.
    ASSERT_EQ(add_static(1, "239.9.9.9", {4}, 0), 0);
    // Removing again from a group that no longer exists is refused.
    EXPECT_EQ(add_static(1, "239.9.9.9", {4}, 0), SYS_ERR_ENTRY_NOT_FOUND);
    // A deleted VLAN's static groups are not shown.
    ASSERT_EQ(sal_vlan_adminEntry_destroy(10), 0);
    sim_vlan_forget();
    EXPECT_EQ(run_in_child([] { return entries().size() == 0 ? 0 : 1; }), 0);
}

TEST_F(McastModel, StaticGroupRefusals)
{
    EXPECT_EQ(add_static(1, "10.1.1.1", {0}), SYS_ERR_IPV4_ADDR);
    EXPECT_EQ(add_static(5, "239.1.1.1", {0}), SYS_ERR_VLAN_ID);
    EXPECT_EQ(add_static(1, "239.1.1.1", {40}), SYS_ERR_PORT_ID);
    sys_mcast_static_group_t g{};
    g.family = SYS_MCAST_IPV4;
    g.group = 0xef010101;
    g.vid = 1;
    // Clearing a group that was never added reports not found.
    EXPECT_EQ(sal_mcast_static_group_clear(&g), SYS_ERR_ENTRY_NOT_FOUND);
    EXPECT_EQ(entries().size(), 0u);
}

TEST_F(McastModel, MvrGroups)
{
    ASSERT_EQ(sim_mcast_mvr_group("239.5.0.1", "GE1"), 0);
    // An MVR group stays hidden while MVR is off.
    EXPECT_EQ(entries().size(), 0u); // MVR off
    ASSERT_EQ(sal_igmp_mvr_enable_set(1), 0);
    ASSERT_EQ(sal_igmp_mvr_groupRange_set(0xef050000, 0xef0500ff), 0);
    // A range whose start is above its end is refused.
    EXPECT_EQ(sal_igmp_mvr_groupRange_set(2, 1), SYS_ERR_INPUT);
    // With MVR on and the range covering the group, it shows in VLAN 1 with port 0 (GE1) as a
    // static member.
    EXPECT_EQ(run_in_child([] { return entries() == std::vector<std::string>{"1 239.5.0.1 0.0.0.0 2 0 0 10000000 0"} ? 0 : 1; }),
              0);
    sys_mcast_entry_t e{};
    e.family = SYS_MCAST_IPV4;
    e.vid = 1;
    e.group = 0xef050001;
    // The group counts as MVR in VLAN 1 but not in VLAN 2.
    EXPECT_NE(sal_igmp_mvr_group_ret(&e), 0);
    e.vid = 2;
    EXPECT_EQ(sal_igmp_mvr_group_ret(&e), 0);
}

TEST_F(McastModel, RouterPorts)
{
    const sys_logic_portmask_t st = ports({0, 1}), fb = ports({1, 2});
    ASSERT_EQ(sal_mcast_router_static_port_set(1, SYS_MCAST_IPV4, &st), 0);
    ASSERT_EQ(sal_mcast_router_forbid_port_set(1, SYS_MCAST_IPV4, &fb), 0);
    ASSERT_EQ(sim_mcast_router_learn(1, 5, 30), 0);
    // Port 2 is forbidden, so learning it adds no router port even though the call returns 0.
    ASSERT_EQ(sim_mcast_router_learn(1, 2, 30), 0); // forbidden: not a router port
    sys_mcast_router_t r{};
    r.family = SYS_MCAST_IPV4;
    r.vid = 1;
    ASSERT_EQ(sal_mcast_router_get(&r), 0);
    // Port 1 is in both the static and the forbidden sets and shows only as forbidden; the router
    // ports are static port 0 plus learned port 5, whose expiry is 30, while a static port's is 0.
    EXPECT_EQ(sim_ports_text(r.staticPorts), "0");
    EXPECT_EQ(sim_ports_text(r.forbidPorts), "1,2");
    EXPECT_EQ(sim_ports_text(r.routerPorts), "0,5");
    EXPECT_EQ(r.expiry[5], 30u);
    EXPECT_EQ(r.expiry[0], 0u);
    const sys_logic_portmask_t bad = ports({40});
    EXPECT_EQ(sal_mcast_router_static_port_set(1, SYS_MCAST_IPV4, &bad), SYS_ERR_PORT_ID);
    EXPECT_EQ(sal_mcast_router_static_port_set(4095, SYS_MCAST_IPV4, &st), SYS_ERR_VLAN_ID);
    // Another process's clock: GE6 expired.
    clock(1031);
    // At 1031, 31 seconds after port 5 was learned for 30, it has expired, leaving static port 0.
    EXPECT_EQ(run_in_child([] {
                  sys_mcast_router_t later{};
                  later.vid = 1;
                  return sal_mcast_router_get(&later) == 0 && sim_ports_text(later.routerPorts) == "0" ? 0 : 1;
              }),
              0);
    // A restart forgets the learned ports and groups.
    clock(1000);
    ASSERT_EQ(sim_mcast_learn(1, "239.1.1.1", "GE1", 10, "0.0.0.0", 1), 0);
    ASSERT_EQ(cmd_conf_startupConfig_save(), 0);
    ASSERT_EQ(sim_config_restart(), 0);
    ASSERT_EQ(sal_mcast_router_get(&r), 0);
    EXPECT_EQ(sim_ports_text(r.routerPorts), "0");
    EXPECT_EQ(run_in_child([] { return entries().size() == 0 ? 0 : 1; }), 0);
}

TEST_F(McastModel, SnoopingRecordsAndQueriers)
{
    sys_mcast_vlan_t r{};
    r.vid = 1;
    ASSERT_EQ(sal_mcast_vlan_get(&r), 0);
    r.status = 1;
    r.interval = 200;
    ASSERT_EQ(sal_mcast_vlan_set(&r), 0);
    sys_mcast_vlan_t back{};
    back.vid = 1;
    ASSERT_EQ(sal_mcast_vlan_get(&back), 0);
    // The interval set to 200 reads back as the operating interval.
    EXPECT_EQ(back.interval_oper, 200u);
    r.count = 8;
    // A count of 8 is out of range, and VLAN 7 has no snooping record.
    EXPECT_EQ(sal_mcast_vlan_set(&r), SYS_ERR_OUT_OF_RANGE);
    back.vid = 7;
    EXPECT_EQ(sal_mcast_vlan_get(&back), SYS_ERR_ENTRY_NOT_FOUND);

    sys_igmp_querier_t q{};
    q.vid = 1;
    q.state = 1;
    q.version = 2;
    ASSERT_EQ(sal_igmp_querier_set(&q), 0);
    q.version = 4;
    // Querier version 4 is refused.
    EXPECT_EQ(sal_igmp_querier_set(&q), SYS_ERR_INPUT);
    // Runs only while snooping is on globally and in the VLAN.
    sys_igmp_querier_t got{};
    got.vid = 1;
    // The configured state reads back, but status and ip stay 0 while snooping is off globally;
    // enabling it starts the querier with the system's own IP.
    ASSERT_EQ(sal_igmp_querier_get(&got), 0);
    EXPECT_EQ(got.state, 1);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.ip, 0u);
    ASSERT_EQ(sal_igmp_enable_set(1), 0);
    ASSERT_EQ(sal_igmp_querier_get(&got), 0);
    uint32_t address, mask;
    ASSERT_EQ(sal_sys_ip_get(&address, &mask), 0);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.ip, address);

    sys_igmp_info_t info;
    ASSERT_EQ(sal_igmp_info_get(&info), 0);
    // The operating version reads 2 by default; 3 is accepted and 1 refused.
    EXPECT_EQ(info.operVersion, 2u);
    ASSERT_EQ(sal_igmp_operVersion_set(3), 0);
    EXPECT_EQ(sal_igmp_operVersion_set(1), SYS_ERR_INPUT);
    ASSERT_EQ(sal_igmp_info_get(&info), 0);
    EXPECT_EQ(info.operVersion, 3u);
}

TEST_F(McastModel, DeletedVlanTakesItsSnoopingWithIt)
{
    ASSERT_EQ(sim_vlan_create_range(10, 10), 0);
    sys_mcast_vlan_t r{};
    r.vid = 10;
    ASSERT_EQ(sal_mcast_vlan_get(&r), 0);
    r.status = 1;
    r.count = 5;
    ASSERT_EQ(sal_mcast_vlan_set(&r), 0);
    sys_igmp_querier_t q{};
    q.vid = 10;
    q.state = 1;
    q.version = 2;
    ASSERT_EQ(sal_igmp_querier_set(&q), 0);
    ASSERT_EQ(add_static(10, "239.1.1.1", {0}), 0);
    ASSERT_EQ(sim_mcast_learn(10, "239.2.2.2", "GE2", 100, "0.0.0.0", 1), 0);
    ASSERT_EQ(entries().size(), 2u);
    // Destroying and re-creating VLAN 10 brings back a default record: status 0, count 2 rather
    // than 5, querier state 0, and no groups, static or learned.
    ASSERT_EQ(sal_vlan_adminEntry_destroy(10), 0);
    ASSERT_EQ(sal_vlan_adminEntry_create(10, "again"), 0);
    r = sys_mcast_vlan_t{};
    r.vid = 10;
    ASSERT_EQ(sal_mcast_vlan_get(&r), 0);
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.count, 2u);
    sys_igmp_querier_t got{};
    got.vid = 10;
    ASSERT_EQ(sal_igmp_querier_get(&got), 0);
    EXPECT_EQ(got.state, 0);
    EXPECT_EQ(entries().size(), 0u);
}

TEST(McastAddresses, Validate)
{
    const struct {
        const char *text;
        uint32_t kind;
        int32_t rc;
    } cases[] = {
        {"239.1.1.1", 2, 0},        {"224.0.0.0", 2, 0},       {"223.255.255.255", 2, SYS_ERR_IPV4_ADDR},
        {"240.0.0.1", 2, SYS_ERR_IPV4_ADDR}, {"10.0.0.1", 1, 0}, {"239.1.1.1", 1, SYS_ERR_IPV4_ADDR},
        {"1.2.3", 0, SYS_ERR_IPV4_ADDR}, {"239.1.1.1x", 2, SYS_ERR_IPV4_ADDR}, {"0.0.0.0", 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sal_util_ipv4StrValidate_ret(c.text, c.kind), c.rc) << c.text;
}
