// The access control lists of the simulated unit beyond what the page shows:
// names across the types, entries in priority order, the checks of a
// record's layout, ranges kept once, full tables, bindings, and the model
// following the startup configuration.
#include <string.h>

#include <string>
#include <vector>

#include "platform/acl.h"
#include "platform/sal.h"
#include "platform/types.h"
#include "sim/sim.h"
#include "sim_test.h"

namespace {

class AclModel : public UnitTest {};

// A zeroed record with the given priority and the DENY action, with no match fields set. The
// layout cases change it one field at a time.
sys_ace_t mac_ace(uint32_t priority)
{
    sys_ace_t a = {};
    a.priority = priority;
    a.action = SYS_ACL_ACTION_DENY;
    return a;
}
// The is_ipv4 flag picks the IPv4 or IPv6 layout of the union; the action is left zero.
sys_ace_t ip_ace(uint32_t priority, bool v4)
{
    sys_ace_t a = {};
    a.priority = priority;
    a.u.ip.is_ipv4 = v4 ? 1 : 0;
    return a;
}

// Reads a type's list names by index, from 0 up to the reported count.
std::vector<std::string> names(uint32_t type)
{
    std::vector<std::string> out;
    uint32_t count = 0;
    EXPECT_EQ(sal_acl_entry_countByType_get(type, &count), SYS_ERR_OK);
    for (uint32_t i = 0; i < count; ++i) {
        char name[SYS_ACL_NAME_SIZE];
        EXPECT_EQ(sal_acl_entry_nameByIdx_get(name, type, i), SYS_ERR_OK);
        out.push_back(name);
    }
    return out;
}

// Reads the priorities of a list's entries in index order.
std::vector<uint32_t> priorities(const char *list, uint32_t type)
{
    std::vector<uint32_t> out;
    uint32_t count = 0;
    EXPECT_EQ(sal_ace_entry_count_get(list, type, &count), SYS_ERR_OK);
    for (uint32_t i = 0; i < count; ++i) {
        sys_ace_t a;
        EXPECT_EQ(sal_ace_entry_byIdx_get(list, &a, type, i), SYS_ERR_OK);
        out.push_back(a.priority);
    }
    return out;
}

TEST_F(AclModel, NamesAreUniqueAcrossTypesAndKeepTheirOrder)
{
    // The preset 7 shows that a failed lookup leaves the output untouched.
    uint32_t type = 7;
    EXPECT_EQ(sal_acl_entry_typeByName_get("none", &type), SYS_ERR_ACL_NOT_FOUND);
    EXPECT_EQ(type, 7u);
    ASSERT_EQ(sal_acl_entry_create("m1", SYS_ACL_TYPE_MAC), SYS_ERR_OK);
    ASSERT_EQ(sal_acl_entry_create("v4", SYS_ACL_TYPE_IPV4), SYS_ERR_OK);
    ASSERT_EQ(sal_acl_entry_create("m2", SYS_ACL_TYPE_MAC), SYS_ERR_OK);
    ASSERT_EQ(sal_acl_entry_create("m3", SYS_ACL_TYPE_MAC), SYS_ERR_OK);
    // Names are unique across all types, so m1 is refused for IPv6 as well.
    EXPECT_EQ(sal_acl_entry_create("m1", SYS_ACL_TYPE_IPV6), SYS_ERR_ACL_EXIST);
    EXPECT_EQ(sal_acl_entry_create("v4", SYS_ACL_TYPE_IPV4), SYS_ERR_ACL_EXIST);
    // Refused: an empty name, a 33-character name, and the unknown type 4.
    EXPECT_EQ(sal_acl_entry_create("", SYS_ACL_TYPE_MAC), SYS_ERR_INPUT);
    EXPECT_EQ(sal_acl_entry_create(std::string(33, 'x').c_str(), SYS_ACL_TYPE_MAC), SYS_ERR_INPUT);
    EXPECT_EQ(sal_acl_entry_create("t", 4), SYS_ERR_INPUT);
    ASSERT_EQ(sal_acl_entry_typeByName_get("v4", &type), SYS_ERR_OK);
    EXPECT_EQ(type, uint32_t(SYS_ACL_TYPE_IPV4));
    // Within a type, the index order is the creation order; the IPv4 list made in between does not
    // shift the MAC indexes.
    EXPECT_EQ(names(SYS_ACL_TYPE_MAC), (std::vector<std::string>{"m1", "m2", "m3"}));
    EXPECT_EQ(names(SYS_ACL_TYPE_IPV6), std::vector<std::string>{});

    // A deletion under the wrong type gives SYS_ERR_ACL_TYPE, which differs from the not-found
    // code for an unknown name.
    EXPECT_EQ(sal_acl_entry_del("m2", SYS_ACL_TYPE_IPV4), SYS_ERR_ACL_TYPE);
    EXPECT_EQ(sal_acl_entry_del("zz", SYS_ACL_TYPE_MAC), SYS_ERR_ACL_NOT_FOUND);
    ASSERT_EQ(sal_acl_entry_del("m2", SYS_ACL_TYPE_MAC), SYS_ERR_OK);
    EXPECT_EQ(names(SYS_ACL_TYPE_MAC), (std::vector<std::string>{"m1", "m3"}));
    char name[SYS_ACL_NAME_SIZE];
    // The indexes close up after a deletion, so index 2 now lies past the two remaining lists.
    EXPECT_EQ(sal_acl_entry_nameByIdx_get(name, SYS_ACL_TYPE_MAC, 2), SYS_ERR_ENTRY_NOT_FOUND);
    // The name is free again, for any type.
    EXPECT_EQ(sal_acl_entry_create("m2", SYS_ACL_TYPE_IPV6), SYS_ERR_OK);
}

TEST_F(AclModel, EntriesInPriorityOrder)
{
    ASSERT_EQ(sal_acl_entry_create("l", SYS_ACL_TYPE_IPV4), SYS_ERR_OK);
    // Entries created out of order are read back sorted by ascending priority.
    for (uint32_t p : {30u, 10u, 20u, 40u, 5u}) {
        sys_ace_t a = ip_ace(p, true);
        ASSERT_EQ(sal_ace_entry_create("l", &a), SYS_ERR_OK) << p;
    }
    EXPECT_EQ(priorities("l", SYS_ACL_TYPE_IPV4), (std::vector<uint32_t>{5, 10, 20, 30, 40}));
    sys_ace_t again = ip_ace(20, true);
    // A priority identifies an entry in its list: a second entry at 20 is refused, and deletion
    // takes a priority.
    EXPECT_EQ(sal_ace_entry_create("l", &again), SYS_ERR_ENTRY_EXIST);
    EXPECT_EQ(sal_ace_entry_del("l", 21), SYS_ERR_ENTRY_NOT_FOUND);
    ASSERT_EQ(sal_ace_entry_del("l", 10), SYS_ERR_OK);
    EXPECT_EQ(priorities("l", SYS_ACL_TYPE_IPV4), (std::vector<uint32_t>{5, 20, 30, 40}));

    // A modification finds the entry by priority and replaces the whole record. It then sits at
    // index 2 of 5, 20, 30, 40 and reads back byte-equal.
    sys_ace_t changed = ip_ace(30, true);
    changed.action = SYS_ACL_ACTION_SHUTDOWN;
    changed.u.ip.protocol = 17;
    changed.u.ip.protocol_used = 1;
    ASSERT_EQ(sal_ace_entry_modify("l", &changed), SYS_ERR_OK);
    sys_ace_t read;
    ASSERT_EQ(sal_ace_entry_byIdx_get("l", &read, SYS_ACL_TYPE_IPV4, 2), SYS_ERR_OK);
    EXPECT_EQ(memcmp(&read, &changed, sizeof read), 0);
    sys_ace_t missing = ip_ace(31, true);
    EXPECT_EQ(sal_ace_entry_modify("l", &missing), SYS_ERR_ENTRY_NOT_FOUND);
    EXPECT_EQ(sal_ace_entry_byIdx_get("l", &read, SYS_ACL_TYPE_IPV4, 4), SYS_ERR_ENTRY_NOT_FOUND);
    // Reading the IPv4 list as MAC gives SYS_ERR_ACL_TYPE.
    EXPECT_EQ(sal_ace_entry_byIdx_get("l", &read, SYS_ACL_TYPE_MAC, 0), SYS_ERR_ACL_TYPE);
    EXPECT_EQ(sal_ace_entry_create("nope", &changed), SYS_ERR_ACL_NOT_FOUND);
}

TEST_F(AclModel, RecordsOfAnotherLayoutOrOutOfRangeAreRefused)
{
    ASSERT_EQ(sal_acl_entry_create("mac", SYS_ACL_TYPE_MAC), SYS_ERR_OK);
    ASSERT_EQ(sal_acl_entry_create("v4", SYS_ACL_TYPE_IPV4), SYS_ERR_OK);
    ASSERT_EQ(sal_acl_entry_create("v6", SYS_ACL_TYPE_IPV6), SYS_ERR_OK);
    struct Case {
        const char *list;
        sys_ace_t ace;
        int32_t rc;
    };
    std::vector<Case> cases;
    // Each builder makes a valid base record for its layout, then applies one change.
    auto mac = [](auto change) { sys_ace_t a = mac_ace(1); change(a); return a; };
    auto v4 = [](auto change) { sys_ace_t a = ip_ace(1, true); change(a); return a; };
    auto v6 = [](auto change) { sys_ace_t a = ip_ace(1, false); change(a); return a; };
    cases.push_back({"mac", mac([](sys_ace_t &) {}), SYS_ERR_OK});
    // A MAC list refuses IP match fields, a VLAN flag of 1 with VLAN 0, a VLAN flag of 2, priority
    // 8 for 802.1p, action 2 and entry priority 0.
    cases.push_back({"mac", mac([](sys_ace_t &a) { a.u.ip.protocol_used = 1; }), SYS_ERR_INPUT});
    cases.push_back({"mac", mac([](sys_ace_t &a) { a.u.mac.vid_used = 1; }), SYS_ERR_INPUT}); // VLAN 0
    cases.push_back({"mac", mac([](sys_ace_t &a) { a.u.mac.vid_used = 2; a.u.mac.vid = 5; }), SYS_ERR_INPUT});
    cases.push_back({"mac", mac([](sys_ace_t &a) { a.u.mac.dot1p_used = 1; a.u.mac.dot1p = 8; }), SYS_ERR_INPUT});
    cases.push_back({"mac", mac([](sys_ace_t &a) { a.action = 2; }), SYS_ERR_INPUT});
    cases.push_back({"mac", mac([](sys_ace_t &a) { a.priority = 0; }), SYS_ERR_INPUT});
    cases.push_back({"v4", v4([](sys_ace_t &) {}), SYS_ERR_OK});
    // An IPv4 list refuses an IPv6 record and the other way round. Also refused: an IPv6 prefix
    // over 128, an IPv4 address in an IPv6 record, an IPv6 address in an IPv4 record, DSCP 64, IP
    // precedence 8 and non-zero TCP flags.
    cases.push_back({"v4", v6([](sys_ace_t &) {}), SYS_ERR_INPUT});
    cases.push_back({"v6", v4([](sys_ace_t &) {}), SYS_ERR_INPUT});
    cases.push_back({"v6", v6([](sys_ace_t &a) { a.u.ip.sip6_prefix = 129; }), SYS_ERR_INPUT});
    cases.push_back({"v6", v6([](sys_ace_t &a) { a.u.ip.sip = 1; }), SYS_ERR_INPUT});
    cases.push_back({"v4", v4([](sys_ace_t &a) { a.u.ip.sip6[0] = 1; }), SYS_ERR_INPUT});
    cases.push_back({"v4", v4([](sys_ace_t &a) { a.u.ip.dscp = 64; }), SYS_ERR_INPUT});
    cases.push_back({"v4", v4([](sys_ace_t &a) { a.u.ip.ipp = 8; }), SYS_ERR_INPUT});
    cases.push_back({"v4", v4([](sys_ace_t &a) { a.u.ip.tcp_flags = 1; }), SYS_ERR_INPUT});
    cases.push_back({"v4", v4([](sys_ace_t &a) { a.u.ip.srange_used = 1; }), SYS_ERR_INPUT}); // no range 0
    // A non-zero byte in the union's raw view, outside what the layout sets, is refused as well.
    cases.push_back({"v4", v4([](sys_ace_t &a) { a.u.bytes[87] = 1; }), SYS_ERR_INPUT});
    for (const Case &c : cases) {
        sys_ace_t a = c.ace;
        // The case's position in the vector is printed so a failure can be found.
        EXPECT_EQ(sal_ace_entry_create(c.list, &a), c.rc) << c.list << " " << &c - cases.data();
        // Priority 1 is freed for the next case; the result is ignored because a refused record
        // stores nothing.
        sal_ace_entry_del(c.list, 1);
    }
}

TEST_F(AclModel, RangesAreStoredOnceAndFreedWithTheirLastEntry)
{
    ASSERT_EQ(sal_acl_entry_create("l", SYS_ACL_TYPE_IPV4), SYS_ERR_OK);
    sys_acl_l4port_range_t r = {};
    r.start = 100;
    r.end = 200;
    // Setting the same range twice gives the same index, so a range is stored only once.
    uint8_t first = 99, again = 99;
    ASSERT_EQ(sal_acl_l4port_range_set(&r, &first), SYS_ERR_OK);
    ASSERT_EQ(sal_acl_l4port_range_set(&r, &again), SYS_ERR_OK);
    EXPECT_EQ(first, again);
    sys_ace_t a = ip_ace(1, true);
    a.u.ip.srange = first;
    a.u.ip.srange_used = 1;
    ASSERT_EQ(sal_ace_entry_create("l", &a), SYS_ERR_OK);
    // Fill the table: every other index holds a range no entry uses.
    uint8_t index = 0;
    uint32_t stored = 1;
    // Each pass stores a new single-port range and gives it an entry, until the table reports
    // full. The uint8_t index keeps the count below 256.
    for (uint16_t start = 1000;; ++start) {
        sys_acl_l4port_range_t other = {};
        other.start = start;
        other.end = start;
        int32_t rc = sal_acl_l4port_range_set(&other, &index);
        if (rc == SYS_ERR_TABLE_FULL)
            break;
        ASSERT_EQ(rc, SYS_ERR_OK);
        ASSERT_NE(index, first);
        // Unused, so the next range takes its place unless it gets a user.
        sys_ace_t user = ip_ace(start, true);
        user.u.ip.drange = index;
        user.u.ip.drange_used = 1;
        ASSERT_EQ(sal_ace_entry_create("l", &user), SYS_ERR_OK);
        ++stored;
        ASSERT_LT(stored, 256u);
    }
    sys_acl_l4port_range_t read = {};
    ASSERT_EQ(sal_acl_l4port_range_get(&read, first), SYS_ERR_OK);
    EXPECT_EQ(read.start, 100);
    EXPECT_EQ(read.end, 200);
    // An index with no range reads as not found.
    EXPECT_EQ(sal_acl_l4port_range_get(&read, 250), SYS_ERR_ENTRY_NOT_FOUND);
    // The entry goes: its range makes room for a new one.
    ASSERT_EQ(sal_ace_entry_del("l", 1), SYS_ERR_OK);
    sys_acl_l4port_range_t fresh = {};
    fresh.start = 7;
    fresh.end = 9;
    ASSERT_EQ(sal_acl_l4port_range_set(&fresh, &index), SYS_ERR_OK);
    // Deleting the only entry that used the first range frees its index, and the new range gets
    // it.
    EXPECT_EQ(index, first);
    sys_acl_l4port_range_t backwards = {};
    backwards.start = 9;
    backwards.end = 7;
    // A start after the end is refused.
    EXPECT_EQ(sal_acl_l4port_range_set(&backwards, &index), SYS_ERR_INPUT);
}

TEST_F(AclModel, FullTables)
{
    uint32_t made = 0;
    for (;; ++made) {
        // Names are l0, l1 and so on, with the type cycling through 1, 2 and 3. The 1000 cap stops
        // the loop should the table never fill.
        int32_t rc = sal_acl_entry_create(("l" + std::to_string(made)).c_str(), 1 + made % 3);
        if (rc == SYS_ERR_TABLE_FULL)
            break;
        ASSERT_EQ(rc, SYS_ERR_OK);
        ASSERT_LT(made, 1000u);
    }
    EXPECT_GT(made, 8u);
    uint32_t entries = 0;
    for (;; ++entries) {
        // Priorities start at 1 because priority 0 is refused.
        sys_ace_t a = mac_ace(entries + 1);
        int32_t rc = sal_ace_entry_create("l0", &a);
        if (rc == SYS_ERR_TABLE_FULL)
            break;
        ASSERT_EQ(rc, SYS_ERR_OK);
        ASSERT_LT(entries, 10000u);
    }
    // More than 8 lists fit, and at least 128 entries fit into one list.
    EXPECT_GE(entries, 128u);
}

TEST_F(AclModel, BindingsPerPortAndKind)
{
    ASSERT_EQ(sal_acl_entry_create("m", SYS_ACL_TYPE_MAC), SYS_ERR_OK);
    ASSERT_EQ(sal_acl_entry_create("v6", SYS_ACL_TYPE_IPV6), SYS_ERR_OK);
    sys_logic_portmask_t ports = {};
    ports.bits[0] = 0x5; // ports 0 and 2
    sys_acl_binding_t rec = {};
    strcpy(rec.mac_acl, "m");
    strcpy(rec.ipv6_acl, "v6");
    // The kind chooses which of the record's name fields is bound to the ports.
    rec.kind = SYS_ACL_TYPE_MAC;
    ASSERT_EQ(sal_acl_entry_bind(&rec, &ports), SYS_ERR_OK);
    rec.kind = SYS_ACL_TYPE_IPV4; // its field names nothing
    EXPECT_EQ(sal_acl_entry_bind(&rec, &ports), SYS_ERR_ACL_NOT_FOUND);
    // An IPv6 list named in the IPv4 field gives SYS_ERR_ACL_TYPE rather than not-found.
    strcpy(rec.ipv4_acl, "v6");
    EXPECT_EQ(sal_acl_entry_bind(&rec, &ports), SYS_ERR_ACL_TYPE);
    rec.kind = SYS_ACL_TYPE_IPV6;
    sys_logic_portmask_t one = {};
    one.bits[0] = 0x4;
    ASSERT_EQ(sal_acl_entry_bind(&rec, &one), SYS_ERR_OK);
    sys_logic_portmask_t past = {};
    past.bits[1] = 1u << 5; // port 37
    EXPECT_EQ(sal_acl_entry_bind(&rec, &past), SYS_ERR_PORT_ID);

    // One record per port, with one name field per kind: port 0 has only the MAC list, port 1
    // nothing, and port 2 both lists.
    std::vector<sys_acl_binding_t> records(SYS_ACL_BINDING_RECORDS);
    ASSERT_EQ(sal_acl_entry_portBinding_get(records.data()), SYS_ERR_OK);
    EXPECT_STREQ(records[0].mac_acl, "m");
    EXPECT_STREQ(records[0].ipv6_acl, "");
    EXPECT_STREQ(records[1].mac_acl, "");
    EXPECT_STREQ(records[2].mac_acl, "m");
    EXPECT_STREQ(records[2].ipv6_acl, "v6");

    // A bound list cannot be deleted. Unbinding the MAC kind from ports 0 and 2 leaves the IPv6
    // binding on port 2 in place.
    EXPECT_EQ(sal_acl_entry_del("m", SYS_ACL_TYPE_MAC), SYS_ERR_ACL_BOUND);
    ASSERT_EQ(sal_acl_entry_unbind(SYS_ACL_TYPE_MAC, &ports), SYS_ERR_OK);
    ASSERT_EQ(sal_acl_entry_portBinding_get(records.data()), SYS_ERR_OK);
    EXPECT_STREQ(records[0].mac_acl, "");
    EXPECT_STREQ(records[2].ipv6_acl, "v6");
    EXPECT_EQ(sal_acl_entry_del("m", SYS_ACL_TYPE_MAC), SYS_ERR_OK);
}

TEST_F(AclModel, FollowsTheStartupConfiguration)
{
    ASSERT_EQ(sal_acl_entry_create("saved", SYS_ACL_TYPE_IPV6), SYS_ERR_OK);
    sys_ace_t a = ip_ace(9, false);
    a.u.ip.sip6[0] = 0xfe;
    a.u.ip.sip6_prefix = 10;
    a.u.ip.sip_used = 1;
    ASSERT_EQ(sal_ace_entry_create("saved", &a), SYS_ERR_OK);
    // Only what is saved here survives the restart; the list created afterwards is gone.
    ASSERT_EQ(cmd_conf_startupConfig_save(), SYS_ERR_OK);
    ASSERT_EQ(sal_acl_entry_create("unsaved", SYS_ACL_TYPE_IPV6), SYS_ERR_OK);
    ASSERT_EQ(sim_config_restart(), SYS_ERR_OK);
    EXPECT_EQ(names(SYS_ACL_TYPE_IPV6), std::vector<std::string>{"saved"});
    sys_ace_t read;
    ASSERT_EQ(sal_ace_entry_byIdx_get("saved", &read, SYS_ACL_TYPE_IPV6, 0), SYS_ERR_OK);
    // The saved entry comes back byte-equal, and factory defaults leave no IPv6 lists at all.
    EXPECT_EQ(memcmp(&read, &a, sizeof read), 0);
    ASSERT_EQ(sim_config_factory(), SYS_ERR_OK);
    EXPECT_EQ(names(SYS_ACL_TYPE_IPV6), std::vector<std::string>{});
}

} // namespace
