// The simulated unit's authentication servers, login method lists with the
// lists the access lines follow, and management access lists.
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/aaa.h"
#include "platform/sal.h"
#include "platform/types.h"
#include "sim/sim.h"
#include "sim_test.h"

namespace {

class AaaModel : public UnitTest {};

sys_tacplus_server_t tacplus(const char *addr, int32_t priority)
{
    sys_tacplus_server_t r = {};
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void and this helper returns the record.
    EXPECT_EQ(sal_tacplus_dftParam_get(&r), SYS_ERR_OK);
    strcpy(r.server, addr);
    r.priority = priority;
    return r;
}

std::vector<std::string> tacplus_slots()
{
    std::vector<std::string> out;
    for (int32_t s = 0; s < AAA_SERVER_SLOTS; s++) {
        sys_tacplus_server_t r;
        // The 0x5a fill before each get means fields the get leaves unwritten show as filler, not
        // as what the previous slot left behind.
        memset(&r, 0x5a, sizeof r);
        EXPECT_EQ(sal_tacplus_server_get(s, &r), SYS_ERR_OK);
        out.push_back(r.priority < 0 ? "-" : std::string(r.server) + "/" + std::to_string(r.priority) + "/" + r.key);
    }
    return out;
}

std::vector<int32_t> methods_of(int32_t line)
{
    // Pre-filled with -9 so any entry the get does not write stands out against the real codes and
    // the 0 of unused entries.
    std::vector<int32_t> list(AAA_METHOD_LIST_LEN, -9);
    EXPECT_EQ(sal_aaa_loginAuthTypePrio_get(line, list.data()), SYS_ERR_OK);
    return list;
}

TEST_F(AaaModel, ServerSlotsByAddress)
{
    const std::vector<std::string> empty(AAA_SERVER_SLOTS, "-");
    EXPECT_EQ(tacplus_slots(), empty);
    sys_tacplus_server_t a = tacplus("10.0.0.1", 1);
    strcpy(a.key, "ka");
    ASSERT_EQ(sal_tacplus_server_set(-1, a), SYS_ERR_OK);
    ASSERT_EQ(sal_tacplus_server_set(-1, tacplus("10.0.0.2", 2)), SYS_ERR_OK);
    // The same address again replaces its slot; slot 0 freed is taken first.
    ASSERT_EQ(sal_tacplus_server_set(-1, tacplus("10.0.0.1", 7)), SYS_ERR_OK);
    ASSERT_EQ(sal_tacplus_server_del(0), SYS_ERR_OK);
    // A second delete of the now empty slot reports SYS_ERR_ENTRY_NOT_FOUND rather than succeeding
    // again.
    EXPECT_EQ(sal_tacplus_server_del(0), SYS_ERR_ENTRY_NOT_FOUND);
    ASSERT_EQ(sal_tacplus_server_set(-1, tacplus("10.0.0.3", 3)), SYS_ERR_OK);
    std::vector<std::string> want = empty;
    want[0] = "10.0.0.3/3/";
    want[1] = "10.0.0.2/2/";
    EXPECT_EQ(tacplus_slots(), want);
    for (int i = 4; i < 10; i++)
        ASSERT_EQ(sal_tacplus_server_set(-1, tacplus(("10.0.0." + std::to_string(i)).c_str(), i)), SYS_ERR_OK);
    EXPECT_EQ(sal_tacplus_server_set(-1, tacplus("10.0.0.10", 10)), SYS_ERR_TABLE_FULL);
    EXPECT_EQ(sal_tacplus_server_set(-1, tacplus("10.0.0.9", 11)), SYS_ERR_OK);
    // An explicit index overwrites that slot whatever address it held, even with the table full.
    ASSERT_EQ(sal_tacplus_server_set(4, tacplus("10.0.0.10", 10)), SYS_ERR_OK);
    EXPECT_EQ(tacplus_slots()[4], "10.0.0.10/10/");

    // Refused records change nothing.
    const std::vector<std::string> before = tacplus_slots();
    // Each record breaks one rule: empty address, a newline in the address, priority below -1,
    // timeout 31, port 0, and a key that fills its whole buffer with no terminator.
    sys_tacplus_server_t bad[6] = {tacplus("", 1), tacplus("a\nb", 1), tacplus("x", -2), tacplus("x", 1),
                                   tacplus("x", 1), tacplus("x", 1)};
    bad[3].timeout = 31;
    bad[4].server_port = 0;
    memset(bad[5].key, 'k', sizeof bad[5].key);
    for (const auto &r : bad)
        EXPECT_EQ(sal_tacplus_server_set(-1, r), SYS_ERR_INPUT);
    // Index 8 is past the last slot, so an explicit index is range-checked.
    EXPECT_EQ(sal_tacplus_server_set(8, tacplus("x", 1)), SYS_ERR_OUT_OF_RANGE);
    EXPECT_EQ(tacplus_slots(), before);
    // A factory reset returns every slot to "-".
    ASSERT_EQ(sim_config_factory(), SYS_ERR_OK);
    EXPECT_EQ(tacplus_slots(), empty);
}

TEST_F(AaaModel, DefaultRecords)
{
    sys_tacplus_server_t t = {};
    ASSERT_EQ(sal_tacplus_dftParam_get(&t), SYS_ERR_OK);
    EXPECT_EQ(t.server_port, 49u);
    EXPECT_EQ(t.timeout, 5u);
    EXPECT_STREQ(t.key, "");
    strcpy(t.key, "tk");
    t.timeout = 8;
    // The stored default keeps only key and timeout; the port read back below is still 49.
    t.server_port = 1; // not a default of its own
    ASSERT_EQ(sal_tacplus_dftParam_set(t), SYS_ERR_OK);
    sys_tacplus_server_t back = {};
    ASSERT_EQ(sal_tacplus_dftParam_get(&back), SYS_ERR_OK);
    EXPECT_EQ(back.server_port, 49u);
    EXPECT_EQ(back.timeout, 8u);
    EXPECT_STREQ(back.key, "tk");

    sys_radius_server_t r = {};
    ASSERT_EQ(sal_radiusSrv_dftParam_get(&r), SYS_ERR_OK);
    EXPECT_EQ(r.auth_port, 1812u);
    EXPECT_EQ(r.acct_port, 1813u);
    EXPECT_EQ(r.timeout, 3u);
    EXPECT_EQ(r.retry, 3u);
    r.retry = 11;
    // Retry 11 is refused and 10 is accepted, so 10 is the highest retry value here.
    EXPECT_EQ(sal_radiusSrv_dftParam_set(r), SYS_ERR_INPUT);
    r.retry = 10;
    strcpy(r.server, "10.1.1.1");
    ASSERT_EQ(sal_radiusSrv_dftParam_set(r), SYS_ERR_OK);
    // The record used for defaults also carries an address, so it can be placed directly; the
    // free-slot index -1 puts it in slot 0.
    ASSERT_EQ(sal_radiusSrv_set(-1, r), SYS_ERR_OK);
    sys_radius_server_t s = {};
    ASSERT_EQ(sal_radiusSrv_get(0, &s), SYS_ERR_OK);
    EXPECT_STREQ(s.server, "10.1.1.1");
    EXPECT_EQ(s.retry, 10u);
    // After a restart without saving, slot 0 reads back priority -1, the empty-slot marker.
    ASSERT_EQ(sim_config_restart(), SYS_ERR_OK); // never saved
    ASSERT_EQ(sal_radiusSrv_get(0, &s), SYS_ERR_OK);
    EXPECT_EQ(s.priority, -1);
}

TEST_F(AaaModel, LinesFollowTheirMethodLists)
{
    const int32_t radius_local[AAA_METHOD_LIST_LEN] = {AAA_METHOD_RADIUS, AAA_METHOD_LOCAL};
    ASSERT_EQ(sal_aaa_authList_set("far", radius_local, AAA_LIST_LOGIN), SYS_ERR_OK);
    // Defining "far" changes no line; SSH still reads a single code 2, and after choosing "far" it
    // reads RADIUS then LOCAL as 5 and 2, with 0 filling unused entries.
    EXPECT_EQ(methods_of(AAA_LINE_SSH), (std::vector<int32_t>{2, 0, 0, 0, 0, 0}));
    ASSERT_EQ(sal_aaa_loginAuthList_set(AAA_LINE_SSH, "far"), SYS_ERR_OK);
    EXPECT_EQ(methods_of(AAA_LINE_SSH), (std::vector<int32_t>{5, 2, 0, 0, 0, 0}));
    // Only the line that chose the list follows it; HTTP keeps its own methods.
    EXPECT_EQ(methods_of(AAA_LINE_HTTP), (std::vector<int32_t>{2, 0, 0, 0, 0, 0}));
    // A line's own methods hold until a list is chosen for it.
    const int32_t none[AAA_METHOD_LIST_LEN] = {AAA_METHOD_NONE};
    // Writing methods straight to a line replaces what it followed (NONE reads as 1) until a list
    // is chosen for it again.
    ASSERT_EQ(sal_aaa_loginAuthTypePrio_set(AAA_LINE_SSH, none), SYS_ERR_OK);
    EXPECT_EQ(methods_of(AAA_LINE_SSH), (std::vector<int32_t>{1, 0, 0, 0, 0, 0}));
    ASSERT_EQ(sal_aaa_loginAuthList_set(AAA_LINE_SSH, "far"), SYS_ERR_OK);
    EXPECT_EQ(methods_of(AAA_LINE_SSH), (std::vector<int32_t>{5, 2, 0, 0, 0, 0}));
    // "default" changes for every line that follows it.
    const int32_t tacacs[AAA_METHOD_LIST_LEN] = {AAA_METHOD_TACACS};
    ASSERT_EQ(sal_aaa_authList_set("default", tacacs, AAA_LIST_LOGIN), SYS_ERR_OK);
    // TACACS reads as 6; the console line never chose a list and follows "default".
    EXPECT_EQ(methods_of(AAA_LINE_CONSOLE), (std::vector<int32_t>{6, 0, 0, 0, 0, 0}));
    // Deleting a list sends its lines back to "default", which stays.
    ASSERT_EQ(sal_aaa_authList_del("far", AAA_LIST_LOGIN), SYS_ERR_OK);
    // SSH falls back to "default" and so now reads the TACACS method set just above.
    EXPECT_EQ(methods_of(AAA_LINE_SSH), (std::vector<int32_t>{6, 0, 0, 0, 0, 0}));
    char name[AAA_LIST_NAME_LEN + 1];
    ASSERT_EQ(sal_aaa_loginAuthListName_get(AAA_LINE_SSH, name), SYS_ERR_OK);
    EXPECT_STREQ(name, "default");
    // "default" cannot be deleted; a deleted list can be neither deleted again nor chosen, and
    // AAA_LINE_COUNT is one past the last line.
    EXPECT_EQ(sal_aaa_authList_del("default", AAA_LIST_LOGIN), SYS_ERR_INPUT);
    EXPECT_EQ(sal_aaa_authList_del("far", AAA_LIST_LOGIN), SYS_ERR_ENTRY_NOT_FOUND);
    EXPECT_EQ(sal_aaa_loginAuthList_set(AAA_LINE_SSH, "far"), SYS_ERR_ENTRY_NOT_FOUND);
    EXPECT_EQ(sal_aaa_loginAuthList_set(AAA_LINE_COUNT, "default"), SYS_ERR_OUT_OF_RANGE);

    // Refused lists: a code after an empty entry, unknown codes, names.
    const int32_t gap[AAA_METHOD_LIST_LEN] = {2, 0, 5};
    const int32_t unknown[AAA_METHOD_LIST_LEN] = {3};
    EXPECT_EQ(sal_aaa_authList_set("x", gap, AAA_LIST_LOGIN), SYS_ERR_INPUT);
    EXPECT_EQ(sal_aaa_authList_set("x", unknown, AAA_LIST_LOGIN), SYS_ERR_INPUT);
    EXPECT_EQ(sal_aaa_authList_set("", tacacs, AAA_LIST_LOGIN), SYS_ERR_INPUT);
    // A 33-character name is refused, as is list type 2.
    EXPECT_EQ(sal_aaa_authList_set(std::string(33, 'n').c_str(), tacacs, AAA_LIST_LOGIN), SYS_ERR_INPUT);
    EXPECT_EQ(sal_aaa_authList_set("x", tacacs, 2), SYS_ERR_INPUT);

    // Twenty lists, listed in name order.
    for (int i = 0; i < AAA_LIST_MAX - 1; i++)
        ASSERT_EQ(sal_aaa_authList_set(("l" + std::to_string(100 + i)).c_str(), tacacs, AAA_LIST_LOGIN), SYS_ERR_OK);
    // With "default" plus AAA_LIST_MAX - 1 new lists the table is full for a new name, but
    // redefining an existing name still succeeds.
    EXPECT_EQ(sal_aaa_authList_set("z", tacacs, AAA_LIST_LOGIN), SYS_ERR_TABLE_FULL);
    EXPECT_EQ(sal_aaa_authList_set("l100", radius_local, AAA_LIST_LOGIN), SYS_ERR_OK);
    int32_t methods[AAA_METHOD_LIST_LEN], type = -1;
    // Index 0 is "default" and index 1 is "l100", matching name order, and l100 reads back with
    // its redefined methods.
    ASSERT_EQ(sal_aaa_authList_getByIdx(0, name, methods, &type), SYS_ERR_OK);
    EXPECT_STREQ(name, "default");
    EXPECT_EQ(type, AAA_LIST_LOGIN);
    ASSERT_EQ(sal_aaa_authList_getByIdx(1, name, methods, &type), SYS_ERR_OK);
    EXPECT_STREQ(name, "l100");
    EXPECT_EQ(methods[0], AAA_METHOD_RADIUS);
    EXPECT_EQ(sal_aaa_authList_getByIdx(AAA_LIST_MAX, name, methods, &type), SYS_ERR_OUT_OF_RANGE);
}

sys_mgmt_ace_t ace(uint32_t priority, uint32_t service = AAA_MGMT_SERVICE_ALL)
{
    sys_mgmt_ace_t a = {};
    a.priority = priority;
    a.service = service;
    a.action = AAA_MGMT_ACTION_PERMIT;
    a.is_ipv4 = a.ipv4_used = 1;
    a.ipv4 = 0x0a000000;
    a.ipv4_mask = 0xff000000;
    a.ports.bits[0] = 0x5;
    return a;
}

// Reads entries by index, so the returned order is the stored order; sorted priorities show the
// list keeps entries by priority, not by insertion.
std::vector<uint32_t> priorities(const char *list)
{
    uint32_t n = 0;
    EXPECT_EQ(sal_acl_mgmt_list_acenum_get(list, &n), SYS_ERR_OK);
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < n; i++) {
        sys_mgmt_ace_t a = {};
        EXPECT_EQ(sal_acl_mgmt_ace_get(list, i, &a), SYS_ERR_OK);
        out.push_back(a.priority);
    }
    return out;
}

TEST_F(AaaModel, ManagementListsKeepEntriesInPriorityOrder)
{
    ASSERT_EQ(sal_acl_mgmt_list_add("mgmt"), SYS_ERR_OK);
    EXPECT_EQ(sal_acl_mgmt_list_add("mgmt"), SYS_ERR_ENTRY_EXIST);
    for (uint32_t p : {30u, 10u, 20u})
        ASSERT_EQ(sal_acl_mgmt_ace_add("mgmt", 2, &(const sys_mgmt_ace_t &)ace(p)), SYS_ERR_OK);
    EXPECT_EQ(priorities("mgmt"), (std::vector<uint32_t>{10, 20, 30}));
    // Priority 20 already exists, service 7 is refused, and priority 0 is not accepted.
    const sys_mgmt_ace_t dup = ace(20), bad_service = ace(40, 7), no_priority = ace(0);
    EXPECT_EQ(sal_acl_mgmt_ace_add("mgmt", 2, &dup), SYS_ERR_ENTRY_EXIST);
    EXPECT_EQ(sal_acl_mgmt_ace_add("mgmt", 2, &bad_service), SYS_ERR_INPUT);
    EXPECT_EQ(sal_acl_mgmt_ace_add("mgmt", 2, &no_priority), SYS_ERR_INPUT);
    EXPECT_EQ(sal_acl_mgmt_ace_add("nosuch", 2, &dup), SYS_ERR_ENTRY_NOT_FOUND);
    sys_mgmt_ace_t far_port = ace(40), long_prefix = ace(41);
    // Setting the highest bit of the last port-mask word gives SYS_ERR_PORT_ID rather than
    // SYS_ERR_INPUT, and a 129-bit IPv6 prefix is refused.
    far_port.ports.bits[SYS_PORTMASK_WORDS - 1] = 0x80000000u;
    long_prefix.ipv6_prefix = 129;
    EXPECT_EQ(sal_acl_mgmt_ace_add("mgmt", 2, &far_port), SYS_ERR_PORT_ID);
    EXPECT_EQ(sal_acl_mgmt_ace_add("mgmt", 2, &long_prefix), SYS_ERR_INPUT);
    sys_mgmt_ace_t back = {};
    // Index 1 holds priority 20 after sorting, and it must read back byte for byte as ace(20)
    // built it.
    ASSERT_EQ(sal_acl_mgmt_ace_get("mgmt", 1, &back), SYS_ERR_OK);
    const sys_mgmt_ace_t want = ace(20);
    EXPECT_EQ(memcmp(&back, &want, sizeof back), 0);
    // Deletion is by priority, not by index; deleting 20 again reports not found.
    ASSERT_EQ(sal_acl_mgmt_ace_del("mgmt", 20), SYS_ERR_OK);
    EXPECT_EQ(sal_acl_mgmt_ace_del("mgmt", 20), SYS_ERR_ENTRY_NOT_FOUND);
    EXPECT_EQ(priorities("mgmt"), (std::vector<uint32_t>{10, 30}));

    // One active list; the active one is not deleted.
    char active[AAA_LIST_NAME_LEN + 1] = "x";
    ASSERT_EQ(sal_acl_mgmt_class_get(active), SYS_ERR_OK);
    EXPECT_STREQ(active, "");
    ASSERT_EQ(sal_acl_mgmt_list_add("lab"), SYS_ERR_OK);
    ASSERT_EQ(sal_acl_mgmt_class_set("mgmt"), SYS_ERR_OK);
    // Choosing a second list replaces the first, so only one is active.
    ASSERT_EQ(sal_acl_mgmt_class_set("lab"), SYS_ERR_OK);
    ASSERT_EQ(sal_acl_mgmt_class_get(active), SYS_ERR_OK);
    EXPECT_STREQ(active, "lab");
    // The active list cannot be deleted until the class is cleared.
    EXPECT_EQ(sal_acl_mgmt_list_del("lab"), SYS_ERR_INPUT);
    EXPECT_EQ(sal_acl_mgmt_class_set("nosuch"), SYS_ERR_ENTRY_NOT_FOUND);
    ASSERT_EQ(sal_acl_mgmt_class_del(), SYS_ERR_OK);
    ASSERT_EQ(sal_acl_mgmt_list_del("lab"), SYS_ERR_OK);
    uint32_t count = 0;
    ASSERT_EQ(sal_acl_mgmt_list_num_get(&count), SYS_ERR_OK);
    EXPECT_EQ(count, 1u);
    char name[AAA_LIST_NAME_LEN + 1];
    ASSERT_EQ(sal_acl_mgmt_name_get(name, 0), SYS_ERR_OK);
    EXPECT_STREQ(name, "mgmt");
    EXPECT_EQ(sal_acl_mgmt_name_get(name, 1), SYS_ERR_OUT_OF_RANGE);
    // Entries are full at 64; the lists at 16.
    for (uint32_t p = 100; priorities("mgmt").size() < AAA_MGMT_ACE_MAX; p++)
        ASSERT_EQ(sal_acl_mgmt_ace_add("mgmt", 2, &(const sys_mgmt_ace_t &)ace(p)), SYS_ERR_OK);
    const sys_mgmt_ace_t more = ace(9);
    EXPECT_EQ(sal_acl_mgmt_ace_add("mgmt", 2, &more), SYS_ERR_TABLE_FULL);
    // "mgmt" already counts, so starting at 1 reaches AAA_MGMT_ACL_MAX lists in all.
    for (int i = 1; i < AAA_MGMT_ACL_MAX; i++)
        ASSERT_EQ(sal_acl_mgmt_list_add(("l" + std::to_string(i)).c_str()), SYS_ERR_OK);
    EXPECT_EQ(sal_acl_mgmt_list_add("full"), SYS_ERR_TABLE_FULL);
}

TEST_F(AaaModel, EveryCallHasItsFailureRule)
{
    sys_tacplus_server_t t = tacplus("10.0.0.1", 1);
    sys_radius_server_t r = {};
    ASSERT_EQ(sal_radiusSrv_dftParam_get(&r), SYS_ERR_OK);
    strcpy(r.server, "10.0.0.2");
    const int32_t methods[AAA_METHOD_LIST_LEN] = {AAA_METHOD_LOCAL};
    int32_t out[AAA_METHOD_LIST_LEN], type;
    char name[AAA_LIST_NAME_LEN + 1];
    uint32_t count;
    // List "m" exists beforehand so the entry and class calls below have a list to act on.
    ASSERT_EQ(sal_acl_mgmt_list_add("m"), SYS_ERR_OK);
    const sys_mgmt_ace_t a = ace(5);
    sys_mgmt_ace_t back;
    sys_tacplus_server_t tout;
    sys_radius_server_t rout;
    // The order matters because each second, real call changes state that later entries rely on:
    // server set fills slot 0 before server del, "p" is made before it is deleted, "n" is added
    // before it is removed, and the entry with priority 5 is added before it is read and deleted.
    const std::vector<std::pair<const char *, std::function<int32_t()>>> calls = {
        {"sal_tacplus_server_get", [&] { return sal_tacplus_server_get(0, &tout); }},
        {"sal_tacplus_server_set", [&] { return sal_tacplus_server_set(-1, t); }},
        {"sal_tacplus_server_del", [&] { return sal_tacplus_server_del(0); }},
        {"sal_tacplus_dftParam_get", [&] { return sal_tacplus_dftParam_get(&tout); }},
        {"sal_tacplus_dftParam_set", [&] { return sal_tacplus_dftParam_set(t); }},
        {"sal_radiusSrv_get", [&] { return sal_radiusSrv_get(0, &rout); }},
        {"sal_radiusSrv_set", [&] { return sal_radiusSrv_set(-1, r); }},
        {"sal_radiusSrv_del", [&] { return sal_radiusSrv_del(0); }},
        {"sal_radiusSrv_dftParam_get", [&] { return sal_radiusSrv_dftParam_get(&rout); }},
        {"sal_radiusSrv_dftParam_set", [&] { return sal_radiusSrv_dftParam_set(r); }},
        {"sal_aaa_authList_set", [&] { return sal_aaa_authList_set("p", methods, AAA_LIST_LOGIN); }},
        {"sal_aaa_authList_del", [&] { return sal_aaa_authList_del("p", AAA_LIST_LOGIN); }},
        {"sal_aaa_authList_getByIdx", [&] { return sal_aaa_authList_getByIdx(0, name, out, &type); }},
        {"sal_aaa_loginAuthListName_get", [&] { return sal_aaa_loginAuthListName_get(0, name); }},
        {"sal_aaa_loginAuthList_set", [&] { return sal_aaa_loginAuthList_set(0, "default"); }},
        {"sal_acl_mgmt_list_num_get", [&] { return sal_acl_mgmt_list_num_get(&count); }},
        {"sal_acl_mgmt_class_get", [&] { return sal_acl_mgmt_class_get(name); }},
        {"sal_acl_mgmt_class_set", [&] { return sal_acl_mgmt_class_set("m"); }},
        {"sal_acl_mgmt_class_del", [&] { return sal_acl_mgmt_class_del(); }},
        {"sal_acl_mgmt_name_get", [&] { return sal_acl_mgmt_name_get(name, 0); }},
        {"sal_acl_mgmt_list_acenum_get", [&] { return sal_acl_mgmt_list_acenum_get("m", &count); }},
        {"sal_acl_mgmt_list_add", [&] { return sal_acl_mgmt_list_add("n"); }},
        {"sal_acl_mgmt_list_del", [&] { return sal_acl_mgmt_list_del("n"); }},
        {"sal_acl_mgmt_ace_add", [&] { return sal_acl_mgmt_ace_add("m", 2, &a); }},
        {"sal_acl_mgmt_ace_get", [&] { return sal_acl_mgmt_ace_get("m", 0, &back); }},
        {"sal_acl_mgmt_ace_del", [&] { return sal_acl_mgmt_ace_del("m", 5); }},
    };
    for (const auto &[fn, call] : calls) {
        // Each call is named in the rule, and the reset follows the setenv so the new rule is in
        // force; the first call must return 99 and the next must pass through to the real result.
        setenv("SWITCHSIM_FAIL", (std::string(fn) + ":1:99").c_str(), 1);
        sim_fail_reset();
        EXPECT_EQ(call(), 99) << fn;
        EXPECT_EQ(call(), SYS_ERR_OK) << fn;
    }
    // Clears the rule and resets again so later tests run without injected failures.
    unsetenv("SWITCHSIM_FAIL");
    sim_fail_reset();
}

} // namespace
