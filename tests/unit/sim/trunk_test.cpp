// The link aggregation model beyond what the pages show: refused member sets
// change nothing, a group's link follows its members, the LACP ranges, and
// the binding table's slots.
#include <string>

#include "platform/masks.h"
#include "platform/port.h"
#include "platform/settings.h"
#include "platform/trunk.h"
#include "sim/sim.h"
#include "sim_test.h"

namespace {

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

sys_isg_bind_entry_t binding(uint32_t ip, uint32_t vid, uint32_t port)
{
    sys_isg_bind_entry_t e = {};
    e.ip = ip;
    e.vid = vid;
    e.port = port;
    e.used = 1;
    return e;
}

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
        EXPECT_EQ(members(1), "");
    }
    EXPECT_EQ(members(0), "0,1");
    const sys_logic_portmask_t c = ports({2, 3});
    ASSERT_EQ(sal_lacp_member_set(1, &c), SYS_ERR_OK);
    EXPECT_EQ(sal_lacp_activeMode_set(1, &a), SYS_ERR_INPUT); // not its members
    EXPECT_EQ(sal_lacp_activeMode_set(0, &a), SYS_ERR_ENTRY_NOT_FOUND); // a static group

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
    ASSERT_EQ(sal_trunk_group_del(1), SYS_ERR_OK);
    EXPECT_EQ(sys_trunk_portRole_ret(29), uint32_t(SYS_TRUNK_ROLE_EMPTY));
}

TEST_F(TrunkModel, GroupLinkFollowsItsMembers)
{
    // GE1 to GE8 are up at 1000 full on a fresh unit; GE9 is down.
    ASSERT_EQ(sim_lag_members_set(0, "8,3"), SYS_ERR_OK);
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
    ASSERT_EQ(sal_trunk_activeMember_get(0, &active), SYS_ERR_OK);
    EXPECT_EQ(sim_ports_text(active), "3");
}

TEST_F(TrunkModel, LacpRanges)
{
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

TEST_F(TrunkModel, BindingSlots)
{
    const uint32_t size = sys_isg_bindingMaxEntryNum_ret();
    for (uint32_t i = 0; i < size; ++i) {
        sys_isg_bind_entry_t e = binding(0x0a000001 + i, 1, 2);
        ASSERT_EQ(sal_isg_bind_entry_set(&e), SYS_ERR_OK) << i;
    }
    sys_isg_bind_entry_t extra = binding(0x0b000001, 1, 2);
    EXPECT_EQ(sal_isg_bind_entry_set(&extra), SYS_ERR_TABLE_FULL);
    // The same IP and VLAN: the entry is replaced in its slot.
    sys_isg_bind_entry_t moved = binding(0x0a000003, 1, 7);
    ASSERT_EQ(sal_isg_bind_entry_set(&moved), SYS_ERR_OK);
    sys_isg_bind_entry_t read = {};
    ASSERT_EQ(sal_isg_bind_entry_get(2, &read), SYS_ERR_OK);
    EXPECT_EQ(read.port, 7u);
    // Deleted by IP and VLAN; its slot is the next free one.
    sys_isg_bind_entry_t other_vlan = binding(0x0a000003, 2, 7);
    EXPECT_EQ(sal_isg_bind_entry_del(&other_vlan), SYS_ERR_ENTRY_NOT_FOUND);
    ASSERT_EQ(sal_isg_bind_entry_del(&moved), SYS_ERR_OK);
    ASSERT_EQ(sal_isg_bind_entry_get(2, &read), SYS_ERR_OK);
    EXPECT_EQ(read.used, 0u);
    ASSERT_EQ(sal_isg_bind_entry_set(&extra), SYS_ERR_OK);
    ASSERT_EQ(sal_isg_bind_entry_get(2, &read), SYS_ERR_OK);
    EXPECT_EQ(read.ip, 0x0b000001u);
    sys_isg_bind_entry_t bad = binding(0x0c000001, 4095, 2);
    EXPECT_EQ(sal_isg_bind_entry_set(&bad), SYS_ERR_INPUT);
}
