// The port model of the simulated unit: the text check, the live link from
// the cable and the configuration, and the fiber modules.
#include <string>
#include <vector>

#include "platform/port.h"
#include "platform/settings.h"
#include "sim/port_model.h"
#include "sim/store.h"
#include "sim_test.h"

namespace {

// Tests the simulated port model through the platform port calls and the sim command tools. The
// fixture's tool helper turns strings into a null-terminated char* argv, the form in which a
// command line reaches a sim command. Its live helper reads the current speed and duplex, starting
// from 99 so that a call writing nothing fails the test. The string-check table pins down which
// texts sal_util_string_chk accepts under each flag. The other tests change a port's enable,
// error-disable, cable and fiber module, then read back link, live speed, module data and board
// media.
class PortModel : public UnitTest {
  protected:
    int32_t tool(int32_t (*cmd)(char **), std::vector<std::string> args)
    {
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        return cmd(argv.data());
    }
    sys_port_speedDuplex_t live(uint32_t port)
    {
        sys_port_speedDuplex_t sd{99, 99};
        EXPECT_EQ(sal_port_speedDuplex_get(port, &sd), SYS_ERR_OK);
        return sd;
    }
};

} // namespace

TEST(StringCheck, Rules)
{
    const struct {
        const char *text;
        // nameRule accepts "public_ro-1.x" but refuses a leading digit, a blank or "#". allowEmpty
        // decides the empty string alone. noBlank refuses a space in an otherwise plain text.
        uint32_t noBlank, nameRule, allowEmpty;
        bool valid;
    } cases[] = {
        {"uplink to core #2 (A-B)", 0, 0, 1, true},
        {"", 0, 0, 1, true},
        {"", 0, 0, 0, false},
        {"a<b", 0, 0, 1, false},
        {"a>b", 0, 0, 1, false},
        {"say \"hi\"", 0, 0, 1, false},
        {"it's", 0, 0, 1, false},
        {"back\\slash", 0, 0, 1, false},
        {"tick`", 0, 0, 1, false},
        {"tab\there", 0, 0, 1, false},
        {"caf\xc3\xa9", 0, 0, 1, false},
        {"del\x7f", 0, 0, 1, false},
        {"two words", 1, 0, 1, false},
        {"public_ro-1.x", 0, 1, 0, true},
        {"1public", 0, 1, 0, false},
        {"pub lic", 0, 1, 0, false},
        {"pub#lic", 0, 1, 0, false},
    };
    // The text is streamed on failure so the failing row can be found.
    for (const auto &c : cases)
        EXPECT_EQ(sal_util_string_chk(c.text, c.noBlank, c.nameRule, c.allowEmpty) == SYS_ERR_OK, c.valid) << c.text;
    // A null text is refused even with allowEmpty set, so null is not handled as empty.
    EXPECT_NE(sal_util_string_chk(nullptr, 0, 0, 1), SYS_ERR_OK);
}

TEST_F(PortModel, LiveSpeedFollowsCableAndConfiguration)
{
    // GE1 is up at 1000 full on a fresh unit.
    const struct {
        // With auto on, these rows show the live speed as the fastest the mask allows:
        // PORT_SPEED_10M_100M gives 100 and PORT_SPEED_ALL gives 1000. With auto off, the fixed
        // speed and duplex come through as set.
        uint32_t autoSpeed, speed, autoDuplex, full;
        uint32_t live_speed, live_duplex;
    } cases[] = {
        {1, PORT_SPEED_ALL, 1, 1, 1000, 1},     {1, PORT_SPEED_10M_100M, 1, 1, 100, 1},
        {1, PORT_SPEED_10M, 1, 1, 10, 1},       {0, PORT_SPEED_100M, 0, 0, 100, 0},
        {0, PORT_SPEED_1000M, 0, 1, 1000, 1},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(sal_port_speed_set(0, c.autoSpeed, c.speed), SYS_ERR_OK);
        ASSERT_EQ(sal_port_duplex_set(0, c.autoDuplex, c.full), SYS_ERR_OK);
        sys_port_speedDuplex_t sd = live(0);
        EXPECT_EQ(sd.speed, c.live_speed);
        EXPECT_EQ(sd.duplex, c.live_duplex);
    }
    // Without auto, a fixed speed is needed, and PORT_SPEED_ALL is refused.
    EXPECT_EQ(sal_port_speed_set(0, 0, PORT_SPEED_ALL), SYS_ERR_INPUT);
    EXPECT_EQ(sal_port_speed_set(0, 1, PORT_SPEED_10G), SYS_ERR_INPUT); // copper
    EXPECT_EQ(sal_port_speed_set(36, 1, PORT_SPEED_ALL), SYS_ERR_PORT_ID);
}

TEST_F(PortModel, LinkNeedsEnableNoErrDisableAndAModule)
{
    uint32_t up = 9;
    // A disabled port reports link down and a live speed of 0.
    ASSERT_EQ(sal_port_enable_set(0, 0), SYS_ERR_OK);
    EXPECT_EQ(sal_port_linkStatus_get(0, &up), SYS_ERR_OK);
    EXPECT_EQ(up, 0u);
    EXPECT_EQ(live(0).speed, 0u);
    ASSERT_EQ(sal_port_enable_set(0, 1), SYS_ERR_OK);
    // With the port enabled again, error-disable alone still keeps the link down.
    ASSERT_EQ(tool(sim_port_errdisable_cmd, {"GE1", "on"}), SYS_ERR_OK);
    EXPECT_EQ(sal_port_linkStatus_get(0, &up), SYS_ERR_OK);
    EXPECT_EQ(up, 0u);

    // Tool port names count from 1 and API indexes from 0, so GE26 is index 25, as GE1 is index 0.
    ASSERT_EQ(tool(sim_port_link_cmd, {"GE26", "up", "10000", "full"}), SYS_ERR_OK);
    EXPECT_EQ(sal_port_linkStatus_get(25, &up), SYS_ERR_OK);
    EXPECT_EQ(up, 1u);
    uint32_t code = 0;
    // The live speed is in Mbit/s, and speed_convert maps 10000 back to the PORT_SPEED_10G code.
    EXPECT_EQ(sal_port_speed_convert(live(25).speed, &code), SYS_ERR_OK);
    EXPECT_EQ(code, uint32_t(PORT_SPEED_10G));
    // Removing the module drops the link and the vendor data. The stored cable setting under
    // hw.port.25 keeps the values set above.
    ASSERT_EQ(tool(sim_port_module_cmd, {"GE26", "remove"}), SYS_ERR_OK);
    EXPECT_EQ(sal_port_linkStatus_get(25, &up), SYS_ERR_OK);
    EXPECT_EQ(up, 0u);
    sal_optical_vendorInfo_t info{};
    EXPECT_EQ(sal_optical_vendorInfo_get(25, &info), SYS_ERR_ENTRY_NOT_FOUND);
    std::string hw;
    ASSERT_TRUE(store_get(STORE_STATE, "hw.port.25", hw));
    EXPECT_EQ(hw, "up 10000 full 0 0");

    // Each row must be refused with SYS_ERR_INPUT: speeds the port cannot run, an unknown state
    // word, a LAG name and GE29.
    const std::vector<std::vector<std::string>> refused = {
        {"GE1", "up", "10000", "full"}, {"GE1", "up", "1000", "half"}, {"GE25", "up", "100", "full"},
        {"GE1", "sideways"},            {"LAG1", "down"},              {"GE29", "down"},
    };
    for (const auto &args : refused)
        EXPECT_EQ(tool(sim_port_link_cmd, args), SYS_ERR_INPUT) << args[0] << " " << args[1];
    // GE1 is copper, so there is no module slot to insert into.
    EXPECT_EQ(tool(sim_port_module_cmd, {"GE1", "insert"}), SYS_ERR_INPUT);
}

TEST_F(PortModel, ModuleIdentityAndDiagnostics)
{
    sal_optical_vendorInfo_t info{};
    ASSERT_EQ(sal_optical_vendorInfo_get(24, &info), SYS_ERR_OK);
    EXPECT_EQ(std::string(info.name), "SIMOPTIC");
    EXPECT_EQ(std::string(info.serialNumber), "SM2425A7334");
    sal_optical_diag_t diag{};
    ASSERT_EQ(sal_optical_diagMeasure_get(24, &diag), SYS_ERR_OK);
    // Temperature is compared in units scaled by 256.
    EXPECT_EQ(diag.temperature, 36 * 256);
    EXPECT_EQ(diag.rxPower, 1u); // no light without a link
    // Index 3 is a copper port, so module data is not supported there, unlike index 24.
    EXPECT_EQ(sal_optical_vendorInfo_get(3, &info), SYS_ERR_NOT_SUPPORTED);
    sys_board_port_conf_t conf{};
    ASSERT_EQ(sal_sys_boardPortConf_get(27, &conf), SYS_ERR_OK);
    EXPECT_EQ(conf.media, uint32_t(BOARD_PORT_MEDIA_FIBER));
    EXPECT_EQ(conf.media10g, 1u);
    // Index 27 is fiber with 10G media, and index 28 is already refused as a board port.
    EXPECT_EQ(sal_sys_boardPortConf_get(28, &conf), SYS_ERR_PORT_ID);
}
