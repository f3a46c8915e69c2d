// The simulated VLAN model: the port sets agree with the VLAN table, changes
// of concurrent processes are all kept, and the factory state.
#include <stdio.h>

#include <functional>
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

// Drives the simulated VLAN model inside the test process. The per-port untagged, tagged and
// forbidden sets stay consistent with the VLAN table, changes made by concurrent child processes
// are all kept, and a process's partial copy of the VLANs shows what a fresh read of the store
// shows. sim_vlan_forget makes the next call read from the store again, as a new process would;
// SetUp calls it so nothing read in an earlier test carries over. describe_single and describe_all
// turn what the single-VLAN calls and the whole-table calls report into text, so two states
// compare as strings.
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
    // Returns the port's set as list text, such as "1-2".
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
    // The whole add is refused because VLAN 6 does not exist, so VLAN 5 stays forbidden and does
    // not turn tagged.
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
    // The copy is dropped before forking so each child reads the store itself. Each child tags its
    // own port, 0 to 7, into VLAN 2.
    sim_vlan_forget();
    std::vector<int> statuses = run_in_children(8, [](int port) {
        sys_vlanmask_t m;
        vlanmask_clear(m);
        vlanmask_set(m, 2);
        return sal_vlan_portAdminVlanmask_add(uint32_t(port), SYS_VLAN_SET_TAGGED, &m) == SYS_ERR_OK ? 0 : 1;
    });
    EXPECT_EQ(statuses, std::vector<int>(8, 0));
    sim_vlan_forget();
    // 0xff means ports 0 to 7 are all members, so no child's write overwrote another's.
    EXPECT_EQ(oper(2).member.bits[0], 0xffu);
}

TEST_F(Vlans, Names)
{
    ASSERT_EQ(sal_vlan_adminEntry_create(10, "office"), SYS_ERR_OK);
    uint32_t vid = 0;
    EXPECT_EQ(sal_vlan_vidByName_get("office", &vid), SYS_ERR_OK);
    EXPECT_EQ(vid, 10u);
    // Names are unique, renaming frees the old name, the name input is limited to 28 characters,
    // and sys_util_namestrcpy refuses 33.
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

// What single-VLAN calls show of the VLANs of kProbe, the ports' settings
// and the management VLAN: calls that read only what they need.
constexpr uint32_t kProbe[] = {1, 2, 3, 4, 5, 6, 7, 9, 100, 4094};
// Each probe port is one that a case below changes. kProbe mixes VLANs that exist after setup (1
// to 5, the dynamic 7), ones that exist only after some cases (9, 4094) and ones that never exist
// at the end (6, 100).
constexpr uint32_t kProbePorts[] = {0, 3, 6, 27, 35};

// Return codes are printed with the results, so absent VLANs are described too. The entries start
// zeroed, so a failing call leaves known values. Only the first 32 ports of each mask are shown,
// plus the second word of the admin member mask.
std::string describe_single()
{
    std::string out;
    char line[256];
    for (uint32_t vid : kProbe) {
        sys_vlan_operEntry_t e = {};
        sys_vlan_adminEntry_t a = {};
        char name[SYS_VLAN_NAME_LEN + 1] = {};
        int32_t oper_rc = sal_vlan_operEntry_get(vid, &e);
        int32_t admin_rc = sal_vlan_adminEntry_get(vid, &a);
        int32_t name_rc = sal_vlan_name_get(vid, name);
        snprintf(line, sizeof line, "vlan %u: exist %d/%d oper %d type %u %s %x/%x/%x admin %d %s %x name %d %s\n", vid,
                 sal_vlan_adminEntryExist_ret(vid), sal_vlan_operEntryExist_ret(vid), oper_rc, e.type, e.name,
                 e.member.bits[0], e.untagged.bits[0], e.forbidden.bits[0], admin_rc, a.name, a.member.bits[1],
                 name_rc, name);
        out += line;
    }
    for (uint32_t port : kProbePorts) {
        uint32_t pvid = 0, mode = 0;
        sys_vlanmask_t allowed;
        vlanmask_clear(allowed);
        char list[SYS_VLANLIST_STR_LEN] = {};
        EXPECT_EQ(sal_vlan_portAdminPvid_get(port, &pvid), SYS_ERR_OK);
        EXPECT_EQ(sal_vlan_portAdminMode_get(port, &mode), SYS_ERR_OK);
        EXPECT_EQ(sal_vlan_portTrunkAllowedVlan_get(port, &allowed), SYS_ERR_OK);
        sys_util_vlanmask2Str(&allowed, list);
        snprintf(line, sizeof line, "port %u: pvid %u mode %u allowed ", port, pvid, mode);
        out += line + std::string(list) + "\n";
    }
    uint32_t mgmt = 0;
    EXPECT_EQ(sal_vlan_mgmtVid_get(&mgmt), SYS_ERR_OK);
    return out + "mgmt " + std::to_string(mgmt) + "\n";
}

// What the calls over every VLAN show: the lists, the port sets, the names.
std::string describe_all()
{
    // Walks the sorted VLAN list by index from 0 to the count, checks that each name maps back to
    // its VLAN, then prints both existence masks and every probe port's sets.
    std::string out;
    char line[256];
    uint32_t count = 0;
    EXPECT_EQ(sal_vlan_operEntryNum_get(&count), SYS_ERR_OK);
    out += "oper " + std::to_string(count) + " admin " + std::to_string(sal_vlan_adminEntryNum_ret()) + "\n";
    for (uint32_t i = 0; i < count; i++) {
        uint32_t vid = 0;
        sys_vlan_operEntry_t e = {};
        EXPECT_EQ(sal_vlan_operEntrySort_get(i, &vid, &e), SYS_ERR_OK);
        uint32_t by_name = 0;
        int32_t name_rc = sal_vlan_vidByName_get(e.name, &by_name);
        snprintf(line, sizeof line, "%u %s type %u %x/%x/%x named %d %u exists %d\n", vid, e.name, e.type,
                 e.member.bits[0], e.untagged.bits[0], e.forbidden.bits[0], name_rc, by_name,
                 sal_vlan_nameExist_ret(e.name));
        out += line;
    }
    for (bool oper : {false, true}) {
        sys_vlanmask_t m;
        char list[SYS_VLANLIST_STR_LEN] = {};
        EXPECT_EQ(oper ? sal_vlan_operEntryExist_get(&m) : sal_vlan_adminEntryExist_get(&m), SYS_ERR_OK);
        sys_util_vlanmask2Str(&m, list);
        out += std::string(oper ? "oper " : "admin ") + list + "\n";
    }
    for (uint32_t port : kProbePorts)
        for (uint32_t kind : {SYS_VLAN_SET_FORBIDDEN, SYS_VLAN_SET_TAGGED, SYS_VLAN_SET_UNTAGGED}) {
            sys_vlanmask_t m;
            char list[SYS_VLANLIST_STR_LEN] = {};
            EXPECT_EQ(sal_vlan_portAdminVlanmask_get(port, kind, &m), SYS_ERR_OK);
            sys_util_vlanmask2Str(&m, list);
            snprintf(line, sizeof line, "port %u set %u: ", port, kind);
            out += line + std::string(list) + "\n";
        }
    return out;
}

} // namespace

// A process reads only the VLANs its calls need, and takes its own changes
// in: whatever it read before a change, it shows what a process that reads
// the store afresh shows.
TEST_F(Vlans, LazyCopyShowsWhatTheStoreHolds)
{
    // Each change runs right after sim_vlan_forget, so it starts with nothing read; some cases
    // first read single VLANs so that those are already held when the change comes.
    struct Case {
        const char *name;
        std::function<void()> change; // in a process that has read nothing yet
    } cases[] = {
        {"nothing", [] {}},
        {"a VLAN removed unread", [] { ASSERT_EQ(sal_vlan_adminEntry_destroy(4), SYS_ERR_OK); }},
        {"a VLAN removed after a single read",
         [] {
             ASSERT_EQ(sal_vlan_operEntryExist_ret(4), 1);
             ASSERT_EQ(sal_vlan_adminEntry_destroy(4), SYS_ERR_OK);
             EXPECT_EQ(sal_vlan_operEntryExist_ret(4), 0);
         }},
        {"a VLAN created after single reads",
         [] {
             ASSERT_EQ(sal_vlan_operEntryExist_ret(9), 0);
             ASSERT_EQ(sal_vlan_adminEntry_create(9, "nine"), SYS_ERR_OK);
             EXPECT_EQ(sal_vlan_adminEntryExist_ret(9), 1);
         }},
        {"the dynamic VLAN made static",
         [] { ASSERT_EQ(sal_vlan_adminEntry_create(7, "seven"), SYS_ERR_OK); }},
        {"created and removed again",
         [] {
             ASSERT_EQ(sal_vlan_adminEntry_create(100, "hundred"), SYS_ERR_OK);
             ASSERT_EQ(sal_vlan_adminEntry_destroy(100), SYS_ERR_OK);
             ASSERT_EQ(sal_vlan_adminEntry_create(4094, "last"), SYS_ERR_OK);
         }},
        {"renamed unread",
         [] {
             ASSERT_EQ(sal_vlan_name_set(3, "three"), SYS_ERR_OK);
             ASSERT_EQ(sal_vlan_name_set(1, "first"), SYS_ERR_OK);
         }},
        {"port sets of unread VLANs",
         [] {
             sys_vlanmask_t few = vlans("2,5"), many = vlans("1-4094");
             ASSERT_EQ(sal_vlan_portAdminVlanmask_add(3, SYS_VLAN_SET_TAGGED, &few), SYS_ERR_OK);
             ASSERT_EQ(sal_vlan_portAdminVlanmask_add(6, SYS_VLAN_SET_FORBIDDEN, &few), SYS_ERR_OK);
             ASSERT_EQ(sal_vlan_portAdminVlanmask_del(0, SYS_VLAN_SET_UNTAGGED, &many), SYS_ERR_OK);
         }},
        {"a PVID's VLAN removed",
         [] {
             ASSERT_EQ(sal_vlan_portAdminPvid_set(6, 5), SYS_ERR_OK);
             ASSERT_EQ(sal_vlan_portAdminPvid_set(27, 2), SYS_ERR_OK);
             ASSERT_EQ(sal_vlan_adminEntry_destroy(5), SYS_ERR_OK);
         }},
        {"the management VLAN moved",
         [] {
             ASSERT_EQ(sal_vlan_mgmtVid_set(2), SYS_ERR_OK);
             EXPECT_EQ(sal_vlan_adminEntry_destroy(2), SYS_ERR_VLAN_MGMT);
             sys_vlanmask_t m = vlans("3");
             ASSERT_EQ(sal_vlan_portTrunkAllowedVlan_set(35, &m, 1), SYS_ERR_OK);
         }},
        {"every VLAN read first",
         [] {
             uint32_t count = 0;
             ASSERT_EQ(sal_vlan_operEntryNum_get(&count), SYS_ERR_OK);
             EXPECT_EQ(count, 6u) << "1-5 and the dynamic 7";
             ASSERT_EQ(sal_vlan_adminEntry_destroy(3), SYS_ERR_OK);
             ASSERT_EQ(sal_vlan_adminEntry_create(9, "nine"), SYS_ERR_OK);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The unit is laid out again for each case, so one case's changes cannot leak into the
        // next; case 3 depends on this, because it expects VLAN 4, which case 2 destroyed.
        ASSERT_EQ(sim_unit_init(nullptr), SYS_ERR_OK);
        // VLANs 2-5 and the dynamic 7, by another process.
        ASSERT_EQ(run_in_child([] {
                      return sim_vlan_create_range(2, 5) == SYS_ERR_OK && sim_vlan_dynamic_set(7, "GE1-GE2") == SYS_ERR_OK
                                 ? 0
                                 : 1;
                  }),
                  0);
        sim_vlan_forget();
        c.change();
        // describe_single runs before describe_all because the whole-table calls read every VLAN
        // and would fill the copy. Each is then repeated after sim_vlan_forget, so it is compared
        // against a fresh read of the store.
        const std::string single = describe_single(), all = describe_all();
        sim_vlan_forget();
        EXPECT_EQ(single, describe_single());
        sim_vlan_forget();
        EXPECT_EQ(all, describe_all());
    }
}
