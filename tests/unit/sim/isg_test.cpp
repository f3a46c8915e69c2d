// The IP source guard binding table beyond what the pages show: its slots,
// the count per port, and the database record's own checks.
#include "platform/isg.h"

#include <cstring>

#include "platform/types.h"
#include "sim_test.h"

namespace {

class IsgModel : public UnitTest {};

// Zero-initialised so kind and every other field start at 0, with used set so the entry occupies a
// slot.
sys_isg_bind_entry_t binding(uint32_t ip, uint32_t vid, uint32_t port)
{
    sys_isg_bind_entry_t e = {};
    e.ip = ip;
    e.vid = vid;
    e.port = port;
    e.used = 1;
    return e;
}

TEST_F(IsgModel, BindingSlots)
{
    const uint32_t size = sys_isg_bindingMaxEntryNum_ret();
    // Fills every slot with a distinct IP in VLAN 1 on port 2; slot i gets the i-th IP, so slot 2
    // holds the IP that "moved" repeats below.
    for (uint32_t i = 0; i < size; ++i) {
        sys_isg_bind_entry_t e = binding(0x0a000001 + i, 1, 2);
        ASSERT_EQ(sal_isg_bind_entry_set(&e), SYS_ERR_OK) << i;
    }
    // Once the table is full, a new IP and VLAN pair is refused.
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
    // The same IP in VLAN 2 matches nothing, so deletion needs both IP and VLAN to match.
    EXPECT_EQ(sal_isg_bind_entry_del(&other_vlan), SYS_ERR_ENTRY_NOT_FOUND);
    ASSERT_EQ(sal_isg_bind_entry_del(&moved), SYS_ERR_OK);
    ASSERT_EQ(sal_isg_bind_entry_get(2, &read), SYS_ERR_OK);
    EXPECT_EQ(read.used, 0u);
    // With slot 2 the only free one, the entry refused earlier now fits and lands there.
    ASSERT_EQ(sal_isg_bind_entry_set(&extra), SYS_ERR_OK);
    ASSERT_EQ(sal_isg_bind_entry_get(2, &read), SYS_ERR_OK);
    EXPECT_EQ(read.ip, 0x0b000001u);
    sys_isg_bind_entry_t bad = binding(0x0c000001, 4095, 2);
    // VLAN 4095 is refused as input.
    EXPECT_EQ(sal_isg_bind_entry_set(&bad), SYS_ERR_INPUT);
}

TEST_F(IsgModel, CountedPerPortAndClearedWithTheDatabase)
{
    // a and b share port 4, and c is alone on port 5.
    sys_isg_bind_entry_t a = binding(0x0a000001, 1, 4), b = binding(0x0a000002, 1, 4), c = binding(0x0a000003, 1, 5);
    b.kind = SYS_ISG_KIND_HIDDEN; // hidden bindings are counted too
    for (const sys_isg_bind_entry_t *e : {&a, &b, &c})
        ASSERT_EQ(sal_isg_bind_entry_set(e), SYS_ERR_OK);
    // Starts at 9 so a get that wrote nothing would show.
    uint32_t count = 9;
    ASSERT_EQ(sal_isg_portCurrentEntryNum_get(4, &count), SYS_ERR_OK);
    EXPECT_EQ(count, 2u);
    // Port 36 is out of range.
    EXPECT_EQ(sal_isg_portCurrentEntryNum_get(36, &count), SYS_ERR_OUT_OF_RANGE);
    // Clearing the database drops every binding, so port 5's count falls from 1 to 0.
    ASSERT_EQ(sal_isg_db_clear(), SYS_ERR_OK);
    ASSERT_EQ(sal_isg_portCurrentEntryNum_get(5, &count), SYS_ERR_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(IsgModel, DatabaseRecordChecks)
{
    sys_isg_db_t db = {};
    db.type = SYS_ISG_DB_REMOTE;
    db.timeout = 30;
    // The zeroed record keeps the last byte of server and filename as the terminator, making these
    // the longest strings accepted; the round trip must match byte for byte.
    memset(db.server, 's', sizeof db.server - 1);
    memset(db.filename, 'f', sizeof db.filename - 1);
    ASSERT_EQ(sal_isg_db_set(&db), SYS_ERR_OK);
    sys_isg_db_t read;
    ASSERT_EQ(sal_isg_db_get(&read), SYS_ERR_OK);
    EXPECT_EQ(memcmp(&read, &db, sizeof db), 0);
    sys_isg_db_t unterminated = db;
    // Filling the last byte too leaves no terminator and is refused with SYS_ERR_STRING, for
    // server and filename alike.
    memset(unterminated.server, 's', sizeof unterminated.server);
    EXPECT_EQ(sal_isg_db_set(&unterminated), SYS_ERR_STRING);
    unterminated = db;
    memset(unterminated.filename, 'f', sizeof unterminated.filename);
    EXPECT_EQ(sal_isg_db_set(&unterminated), SYS_ERR_STRING);
    sys_isg_db_t bad_type = db;
    bad_type.type = 3;
    EXPECT_EQ(sal_isg_db_set(&bad_type), SYS_ERR_INPUT);
    // None of the refused sets changed the stored record.
    ASSERT_EQ(sal_isg_db_get(&read), SYS_ERR_OK);
    EXPECT_EQ(memcmp(&read, &db, sizeof db), 0);
}

} // namespace
