// The IP source guard binding table beyond what the pages show: its slots.
#include "platform/isg.h"
#include "platform/types.h"
#include "sim_test.h"

namespace {

class IsgModel : public UnitTest {};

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

} // namespace
