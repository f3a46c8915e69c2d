// The product's own configuration: built-in values that a file of the unit
// replaces.
#include <string>

#include "platform/product_conf.h"
#include "platform/types.h"
#include "platform/unit_path.h"
#include "sim_test.h"

namespace {

// Tests the product settings kept by product_conf_get and product_conf_set: each known name has a
// built-in value until a file under the unit's /etc/webmgmt replaces it. The fixture's get helper
// fills the buffer with 'x' first and returns the text up to the first null, so a missing
// terminator would show up as trailing x's. One test walks every known name through its built-in,
// truncated, set and emptied values. The other checks unknown names and null or zero-size buffers.
class ProductConf : public UnitTest {
protected:
    static std::string get(const char *name, size_t size = 256)
    {
        std::string buf(size, 'x');
        EXPECT_EQ(product_conf_get(name, buf.data(), size), SYS_ERR_OK) << name;
        return buf.c_str();
    }
};

TEST_F(ProductConf, BuiltInValuesAndTheUnitsFiles)
{
    struct {
        const char *name, *builtin;
    } cases[] = {
        {PRODUCT_FACTORY_PASSWORD, "tkbxv"},
        {PRODUCT_STATUS_SCRIPTS, "/sbin/status_system_interface.sh,/sbin/network_interface.sh"},
        {PRODUCT_LOGIN_KEY_POOL, "4"},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(product_conf_known(c.name));
        EXPECT_EQ(get(c.name), c.builtin);
        // A 4-byte buffer holds 3 characters and the terminator, so each value comes back cut to
        // its first 3.
        EXPECT_EQ(get(c.name, 4), std::string(c.builtin).substr(0, 3)) << "cut to the buffer";
        ASSERT_EQ(product_conf_set(c.name, "other value"), SYS_ERR_OK);
        EXPECT_EQ(get(c.name), "other value");
        EXPECT_EQ(read_text(unit_path(std::string("/etc/webmgmt/") + c.name)), "other value\n");
        ASSERT_EQ(product_conf_set(c.name, ""), SYS_ERR_OK);
        // Setting "" leaves an empty file, which still overrides the built-in value.
        EXPECT_EQ(get(c.name), "") << "an empty file is an empty value";
    }
}

TEST_F(ProductConf, UnknownNamesAndMissingBuffers)
{
    char buf[8];
    EXPECT_FALSE(product_conf_known("sys.systemName"));
    EXPECT_FALSE(product_conf_known(nullptr));
    EXPECT_EQ(product_conf_get("sys.systemName", buf, sizeof buf), SYS_ERR_ENTRY_NOT_FOUND);
    EXPECT_EQ(product_conf_set("sys.systemName", "x"), SYS_ERR_ENTRY_NOT_FOUND);
    EXPECT_EQ(product_conf_get(PRODUCT_FACTORY_PASSWORD, nullptr, 8), SYS_ERR_NULL_POINTER);
    // A zero size is refused the same way as a null buffer.
    EXPECT_EQ(product_conf_get(PRODUCT_FACTORY_PASSWORD, buf, 0), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(product_conf_set(PRODUCT_FACTORY_PASSWORD, nullptr), SYS_ERR_NULL_POINTER);
}

} // namespace
