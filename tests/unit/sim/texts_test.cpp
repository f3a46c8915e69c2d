// Result texts, name tables and the model's board data.
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>

#include "platform/acl.h"
#include "platform/sal.h"
#include "platform/types.h"
#include "sim/sim.h"
#include "sim_test.h"

// Checks fixed lookup data. sys_errStr_ret gives each listed result code its own stable text of
// more than one character, and gives "Unknown error" for codes outside the list. Name tables are
// indexed by code, and sim_text_rows counts their rows. The board functions report the model
// profile.
TEST(ResultText, EveryCodeHasItsOwnTextAndOthersAreUnknown)
{
    const int32_t codes[] = {
        SYS_ERR_OK,           SYS_ERR_FAILED,     SYS_ERR_NULL_POINTER,    SYS_ERR_INPUT,       SYS_ERR_OUT_OF_RANGE,
        SYS_ERR_PORT_ID,      SYS_ERR_PORT_STR,   SYS_ERR_VLAN_ID,         SYS_ERR_VLAN_STR,    SYS_ERR_IPV4_ADDR,
        SYS_ERR_MAC_ADDR,     SYS_ERR_ENTRY_NOT_FOUND, SYS_ERR_ENTRY_EXIST, SYS_ERR_TABLE_FULL, SYS_ERR_STORE,
        SYS_ERR_FILE,         SYS_ERR_NOT_SUPPORTED, SYS_ERR_STRING,        SYS_ERR_HEX_STR,
        SYS_ERR_ACL_NOT_FOUND, SYS_ERR_ACL_EXIST,   SYS_ERR_ACL_TYPE,        SYS_ERR_ACL_BOUND,
    };
    const std::string unknown = sys_errStr_ret(-1);
    EXPECT_EQ(unknown, "Unknown error");
    std::set<std::string> seen;
    for (int32_t code : codes) {
        const char *text = sys_errStr_ret(code);
        ASSERT_NE(text, nullptr);
        EXPECT_NE(text, unknown) << code;
        EXPECT_GT(strlen(text), 1u) << code;
        EXPECT_TRUE(seen.insert(text).second) << "shared text for " << code;
        // Both sides are pointers, so this checks that the same constant text comes back on every
        // call and is not built anew.
        EXPECT_EQ(sys_errStr_ret(code), text) << "constant text";
    }
    EXPECT_STREQ(sys_errStr_ret(SYS_ERR_OK), "OK");
    EXPECT_STREQ(sys_errStr_ret(SYS_ERR_HEX_STR), "Invalid hexadecimal string");
    for (int32_t code : {18, 19, 100, 212, 214, INT32_MAX, INT32_MIN, -2})
        EXPECT_EQ(sys_errStr_ret(code), unknown) << code;
}

TEST(NameTables, RowsByCode)
{
    struct Case {
        // Each table is an array of fixed SYS_TEXT_ROW-sized rows, indexed directly by code.
        const char (*table)[SYS_TEXT_ROW];
        uint32_t rows;
        uint32_t code;
        const char *name;
    } cases[] = {
        {text_enable, 2, 0, "Disabled"},
        {text_enable, 2, 1, "Enabled"},
        {text_severity, 8, 0, "emerg"},
        {text_severity, 8, 3, "err"},
        {text_severity, 8, 7, "debug"},
        {text_trunk_algo, 3, 0, "src-dst-mac"},
        {text_trunk_algo, 3, 2, "src-dst-mac-ip"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sim_text_rows(c.table), c.rows);
        EXPECT_STREQ(c.table[c.code], c.name);
    }
    for (const auto *table : {text_log_target, text_category, dhcp_support_options})
        EXPECT_GE(sim_text_rows(table), 3u);
}

TEST(Board, ModelProfile)
{
    char *model = fds_sys_get_model();
    char *again = fds_sys_get_model();
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model, "SWS-2804P");
    // Each call returns a new heap buffer that the caller must free, so two calls give different
    // pointers.
    EXPECT_NE(model, again) << "each call allocates";
    free(model);
    free(again);
    EXPECT_STREQ(fds_sys_version_ret(), "1.0.0.1");
    EXPECT_EQ(fds_sys_check_isPoEmodel(), 1);
    EXPECT_EQ(fds_sys_get_power_budget(), 370);
    EXPECT_EQ(sys_logic_port_num_ret(), 36u);
}
