// The link aggregation model beyond what the pages show: refused member sets
// change nothing, a group's link follows its members, and the LACP ranges.
#include <string>

#include "platform/masks.h"
#include "platform/port.h"
#include "platform/settings.h"
#include "platform/trunk.h"
#include "sim/sim.h"
#include "sim_test.h"

namespace {

// Drives the link aggregation model inside the test process. Member sets that the model refuses
// leave groups unchanged, a group's logical port takes its link from its members and from its own
// settings, and the LACP setters refuse values out of range. ports builds a mask from port
// indexes, and members reads a group's members back as text such as "0,1". Group ports sit after
// the physical ones: the role table shows port 28 as group 0, 29 as group 1 and 30 as group 2.
class TrunkModel : public UnitTest {
  protected:
    static sys_logic_portmask_t ports(std::initializer_list<uint32_t> list)
    {
        sys_logic_portmask_t m;
        portmask_clear(m);
        for (uint32_t p : list)
            portmask_set(m, p);
        return m;
    }
    static std::string members(uint32_t trunk)
    {
        sys_logic_portmask_t m;
        EXPECT_EQ(sal_trunk_member_get(trunk, &m), SYS_ERR_OK);
        return sim_ports_text(m);
    }
};

} // namespace

TEST_F(TrunkModel, MemberSetsAndRoles)
{
    const sys_logic_portmask_t a = ports({0, 1}), b = ports({1, 2});
    ASSERT_EQ(sal_trunk_staticMember_set(0, &a), SYS_ERR_OK);
    // A port of another group, a group as a member, no member, group 8.
    const sys_logic_portmask_t lag = ports({3, 29}), none = ports({});
    const struct {
        uint32_t trunk;
        const sys_logic_portmask_t *set;
        int32_t rc;
    } refused[] = {
        {1, &b, SYS_ERR_ENTRY_EXIST}, {1, &lag, SYS_ERR_INPUT}, {1, &none, SYS_ERR_INPUT}, {8, &b, SYS_ERR_OUT_OF_RANGE},
    };
    for (const auto &r : refused) {
        EXPECT_EQ(sal_lacp_member_set(r.trunk, r.set), r.rc);
        // After each refusal, group 1 must still have no members.
        EXPECT_EQ(members(1), "");
    }
    EXPECT_EQ(members(0), "0,1");
    const sys_logic_portmask_t c = ports({2, 3});
    ASSERT_EQ(sal_lacp_member_set(1, &c), SYS_ERR_OK);
    EXPECT_EQ(sal_lacp_activeMode_set(1, &a), SYS_ERR_INPUT); // not its members
    EXPECT_EQ(sal_lacp_activeMode_set(0, &a), SYS_ERR_ENTRY_NOT_FOUND); // a static group

    // Group ports with members report STATIC or LACP, and group 2 with none reports EMPTY. Member
    // ports report MEMBER and their group, and an unused port reports NONE with SYS_TRUNK_NUM as
    // its group.
    const struct {
        uint32_t port, role, group;
    } roles[] = {
        {28, SYS_TRUNK_ROLE_STATIC, 0}, {29, SYS_TRUNK_ROLE_LACP, 1}, {30, SYS_TRUNK_ROLE_EMPTY, 2},
        {1, SYS_TRUNK_ROLE_MEMBER, 0},  {3, SYS_TRUNK_ROLE_MEMBER, 1}, {4, SYS_TRUNK_ROLE_NONE, SYS_TRUNK_NUM},
    };
    for (const auto &r : roles) {
        EXPECT_EQ(sys_trunk_portRole_ret(r.port), r.role) << r.port;
        EXPECT_EQ(sys_trunk_portTrunkInfo_ret(r.port, SYS_TRUNK_INFO_ID), r.group) << r.port;
    }
    sys_logic_portmask_t cfg;
    ASSERT_EQ(cfg_trunk_member_get(1, &cfg), SYS_ERR_OK);
    EXPECT_EQ(sim_ports_text(cfg), "2,3");
    // Deleting group 1 leaves its port 29 with the EMPTY role.
    ASSERT_EQ(sal_trunk_group_del(1), SYS_ERR_OK);
    EXPECT_EQ(sys_trunk_portRole_ret(29), uint32_t(SYS_TRUNK_ROLE_EMPTY));
}

TEST_F(TrunkModel, GroupLinkFollowsItsMembers)
{
    // GE1 to GE8 are up at 1000 full on a fresh unit; GE9 is down.
    ASSERT_EQ(sim_lag_members_set(0, "8,3"), SYS_ERR_OK);
    // Group 0 holds port 3 (up) and port 8, which is GE9 and down. Shutting port 3 leaves no
    // member with link, so group port 28 is down. Once port 3 is back, the link is up at the
    // group's own 100M speed.
    uint32_t up = 9;
    sys_port_speedDuplex_t live{};
    ASSERT_EQ(sal_port_enable_set(3, 0), SYS_ERR_OK);
    EXPECT_EQ(sal_port_linkStatus_get(28, &up), SYS_ERR_OK);
    EXPECT_EQ(up, 0u);
    ASSERT_EQ(sal_port_enable_set(3, 1), SYS_ERR_OK);
    ASSERT_EQ(sal_port_speed_set(28, 0, PORT_SPEED_100M), SYS_ERR_OK); // the group's own setting
    EXPECT_EQ(sal_port_linkStatus_get(28, &up), SYS_ERR_OK);
    EXPECT_EQ(up, 1u);
    EXPECT_EQ(sal_port_speedDuplex_get(28, &live), SYS_ERR_OK);
    EXPECT_EQ(live.speed, 100u);
    ASSERT_EQ(sal_port_enable_set(28, 0), SYS_ERR_OK); // the group shut
    EXPECT_EQ(sal_port_linkStatus_get(28, &up), SYS_ERR_OK);
    EXPECT_EQ(up, 0u);
    sys_logic_portmask_t active;
    // Only port 3 is active: port 8 has no link, and the group's own shutdown does not change the
    // active set.
    ASSERT_EQ(sal_trunk_activeMember_get(0, &active), SYS_ERR_OK);
    EXPECT_EQ(sim_ports_text(active), "3");
}

TEST_F(TrunkModel, LacpRanges)
{
    // Priorities stop at 65535, and the timeout, the enable and the hash algorithm each refuse a
    // value one past the last accepted one; port priorities apply only to physical ports.
    EXPECT_EQ(sal_lacp_systemPriority_set(65536), SYS_ERR_INPUT);
    EXPECT_EQ(sal_lacp_portPriority_set(0, 65536), SYS_ERR_INPUT);
    EXPECT_EQ(sal_lacp_portPriority_set(28, 1), SYS_ERR_PORT_ID); // a group
    EXPECT_EQ(sal_lacp_portTimeout_set(0, 2), SYS_ERR_INPUT);
    EXPECT_EQ(sal_lacp_enable_set(2), SYS_ERR_INPUT);
    EXPECT_EQ(sal_trunk_hashAlgo_set(3), SYS_ERR_INPUT);
    uint32_t v = 0;
    ASSERT_EQ(sal_lacp_portPriority_get(0, &v), SYS_ERR_OK);
    EXPECT_EQ(v, 32768u);
}
