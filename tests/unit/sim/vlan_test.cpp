// The simulated VLAN model: the port sets agree with the VLAN table, changes
// of concurrent processes are all kept, and the factory state.
#include <string>
#include <vector>

#include "platform/masks.h"
#include "platform/sal.h"
#include "platform/vlan.h"
#include "sim/sim.h"
#include "sim/store.h"
#include "sim/vlan_model.h"
#include "sim_test.h"

namespace {

class Vlans : public UnitTest {
protected:
    void SetUp() override
    {
        UnitTest::SetUp();
        sim_vlan_forget();
    }
    static sys_vlanmask_t vlans(const char *list)
    {
        sys_vlanmask_t m;
        EXPECT_EQ(sys_util_str2Vlanmask(list, &m), SYS_ERR_OK);
        return m;
    }
    static std::string port_set(uint32_t port, uint32_t kind)
    {
        sys_vlanmask_t m;
        EXPECT_EQ(sal_vlan_portAdminVlanmask_get(port, kind, &m), SYS_ERR_OK);
        char buf[SYS_VLANLIST_STR_LEN];
        EXPECT_EQ(sys_util_vlanmask2Str(&m, buf), SYS_ERR_OK);
        return buf;
    }
    static sys_vlan_operEntry_t oper(uint32_t vid)
    {
        sys_vlan_operEntry_t e = {};
        EXPECT_EQ(sal_vlan_operEntry_get(vid, &e), SYS_ERR_OK);
        return e;
    }
};

TEST_F(Vlans, Factory)
{
    sys_vlan_operEntry_t e = oper(1);
    EXPECT_EQ(e.type, uint32_t(SYS_VLAN_TYPE_DEFAULT));
    EXPECT_STREQ(e.name, "default");
    for (uint32_t p = 0; p < sys_logic_port_num_ret(); ++p)
        EXPECT_TRUE(portmask_test(e.member, p) && portmask_test(e.untagged, p)) << p;
    uint32_t vid = 0, count = 0;
    EXPECT_EQ(sal_vlan_mgmtVid_get(&vid), SYS_ERR_OK);
    EXPECT_EQ(vid, 1u);
    EXPECT_EQ(sal_vlan_operEntryNum_get(&count), SYS_ERR_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(sal_vlan_adminEntry_destroy(1), SYS_ERR_VLAN_DEFAULT);
}

TEST_F(Vlans, PortSetsFollowTheVlanTable)
{
    ASSERT_EQ(sim_vlan_create_range(2, 5), SYS_ERR_OK);
    sys_vlanmask_t untagged = vlans("2-3"), tagged = vlans("3-4"), forbidden = vlans("5");
    ASSERT_EQ(sal_vlan_portAdminVlanmask_add(4, SYS_VLAN_SET_UNTAGGED, &untagged), SYS_ERR_OK);
    ASSERT_EQ(sal_vlan_portAdminVlanmask_add(4, SYS_VLAN_SET_TAGGED, &tagged), SYS_ERR_OK);
    ASSERT_EQ(sal_vlan_portAdminVlanmask_add(4, SYS_VLAN_SET_FORBIDDEN, &forbidden), SYS_ERR_OK);
    ASSERT_EQ(sal_vlan_portAdminPvid_set(4, 3), SYS_ERR_OK);
    sys_vlan_operEntry_t e = oper(2);
    EXPECT_TRUE(portmask_test(e.member, 4) && portmask_test(e.untagged, 4));
    EXPECT_EQ(port_set(4, SYS_VLAN_SET_UNTAGGED), "1-2");
    EXPECT_EQ(port_set(4, SYS_VLAN_SET_TAGGED), "3-4"); // tagged after untagged: tagged
    EXPECT_EQ(port_set(4, SYS_VLAN_SET_FORBIDDEN), "5");
    // A VLAN that does not exist changes nothing.
    sys_vlanmask_t missing = vlans("5-6");
    EXPECT_EQ(sal_vlan_portAdminVlanmask_add(4, SYS_VLAN_SET_TAGGED, &missing), SYS_ERR_ENTRY_NOT_FOUND);
    EXPECT_EQ(port_set(4, SYS_VLAN_SET_FORBIDDEN), "5");

    // Deleting takes the VLAN out of the port's sets and its PVID back to 1;
    // another process sees the same.
    ASSERT_EQ(sal_vlan_adminEntry_destroy(3), SYS_ERR_OK);
    EXPECT_EQ(port_set(4, SYS_VLAN_SET_TAGGED), "4");
    EXPECT_EQ(run_in_child([] {
                  sim_vlan_forget();
                  uint32_t pvid = 0;
                  return sal_vlan_portAdminPvid_get(4, &pvid) == SYS_ERR_OK && pvid == 1 &&
                                 sal_vlan_operEntryExist_ret(3) == 0 && sal_vlan_nameExist_ret("VLAN0003") == 0
                             ? 0
                             : 1;
              }),
              0);
}

TEST_F(Vlans, ConcurrentChangesAreAllKept)
{
    ASSERT_EQ(sim_vlan_create_range(2, 2), SYS_ERR_OK);
    sim_vlan_forget();
    std::vector<int> statuses = run_in_children(8, [](int port) {
        sys_vlanmask_t m;
        vlanmask_clear(m);
        vlanmask_set(m, 2);
        return sal_vlan_portAdminVlanmask_add(uint32_t(port), SYS_VLAN_SET_TAGGED, &m) == SYS_ERR_OK ? 0 : 1;
    });
    EXPECT_EQ(statuses, std::vector<int>(8, 0));
    sim_vlan_forget();
    EXPECT_EQ(oper(2).member.bits[0], 0xffu);
}

TEST_F(Vlans, Names)
{
    ASSERT_EQ(sal_vlan_adminEntry_create(10, "office"), SYS_ERR_OK);
    uint32_t vid = 0;
    EXPECT_EQ(sal_vlan_vidByName_get("office", &vid), SYS_ERR_OK);
    EXPECT_EQ(vid, 10u);
    EXPECT_EQ(sal_vlan_adminEntry_create(11, "office"), SYS_ERR_ENTRY_EXIST);
    EXPECT_EQ(sal_vlan_name_set(10, "lab|1"), SYS_ERR_OK);
    EXPECT_EQ(sal_vlan_nameExist_ret("office"), 0);
    char name[SYS_VLAN_NAME_LEN + 1];
    EXPECT_EQ(sal_vlan_nameStr_get(7, std::string(28, 'p').c_str(), name), SYS_ERR_OK);
    EXPECT_EQ(sal_vlan_nameStr_get(7, std::string(29, 'p').c_str(), name), SYS_ERR_STRING);
    EXPECT_EQ(sys_util_namestrcpy(name, std::string(33, 'n').c_str()), SYS_ERR_STRING);
    // Read back from the store by a process of its own.
    sim_vlan_forget();
    EXPECT_EQ(sal_vlan_name_get(10, name), SYS_ERR_OK);
    EXPECT_STREQ(name, "lab|1");
}

} // namespace
