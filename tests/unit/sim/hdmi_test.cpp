// The HDMI switch library of the simulated unit: bindings kept per account.
#include <string.h>

#include "platform/hdmi.h"
#include "platform/masks.h"
#include "platform/types.h"
#include "sim_test.h"

namespace {

class Hdmi : public UnitTest {};

} // namespace

TEST_F(Hdmi, BindingsAreKeptPerAccount)
{
    hdmi_user_binding_t b;
    // Filled with a nonzero pattern, so a get for an account with no binding must actively write
    // zeros.
    memset(&b, 0x5a, sizeof b);
    ASSERT_EQ(hdmi_user_info_get("bob", &b), SYS_ERR_OK);
    hdmi_user_binding_t zero = {};
    EXPECT_EQ(memcmp(&b, &zero, sizeof b), 0) << "no binding: all zero";

    hdmi_user_binding_t set = {};
    portmask_set(set.ports, 0);
    portmask_set(set.ports, 35);
    set.mode = HDMI_MODE_PRESET;
    // Ports 0 and 35 in preset mode are bound to "bob" alone; "carol" still reads all zero below.
    ASSERT_EQ(hdmi_user_info_set("bob", &set, HDMI_USER_STORE), SYS_ERR_OK);
    ASSERT_EQ(hdmi_user_info_get("bob", &b), SYS_ERR_OK);
    EXPECT_EQ(memcmp(&b, &set, sizeof b), 0);
    ASSERT_EQ(hdmi_user_info_get("carol", &b), SYS_ERR_OK);
    EXPECT_EQ(memcmp(&b, &zero, sizeof b), 0);

    // Mode 3 and an action value of 2 are both refused with SYS_ERR_INPUT.
    set.mode = 3;
    EXPECT_EQ(hdmi_user_info_set("bob", &set, HDMI_USER_STORE), SYS_ERR_INPUT);
    EXPECT_EQ(hdmi_user_info_set("bob", &set, 2), SYS_ERR_INPUT);
    // Deleting drops the binding, so "bob" reads all zero again.
    ASSERT_EQ(hdmi_user_info_set("bob", &zero, HDMI_USER_DELETE), SYS_ERR_OK);
    ASSERT_EQ(hdmi_user_info_get("bob", &b), SYS_ERR_OK);
    EXPECT_EQ(memcmp(&b, &zero, sizeof b), 0);
    EXPECT_EQ(hdmi_config_file_save(), SYS_ERR_OK);
}
