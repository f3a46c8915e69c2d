// The form readers, against the platform's conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/form.h"
#include "frontend/port_loop.h"
#include "platform/masks.h"
#include "platform/sal.h"
#include "tests/support/capture.h"

namespace {

std::vector<std::string> messages(json_t *msgs)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < json_array_size(msgs); ++i)
        out.push_back(json_string_value(json_array_get(msgs, i)));
    return out;
}

TEST(FormTest, NumbersAndSwitches)
{
    set_request("n=42&one=1&two=2&t=trueish&e=enable&E=Enabled&s=abc");
    EXPECT_EQ(form_ul("n"), 42u);
    EXPECT_EQ(form_ul("s"), 0u);
    EXPECT_EQ(form_ul("none", 109), 109u);
    EXPECT_TRUE(form_on("one"));
    EXPECT_FALSE(form_on("two"));
    EXPECT_FALSE(form_on("none"));
    EXPECT_TRUE(form_true("t"));
    EXPECT_TRUE(form_enable("e"));
    EXPECT_FALSE(form_enable("E"));
    char buf[5];
    EXPECT_TRUE(form_text("s", buf, 2));
    EXPECT_STREQ(buf, "ab");
    EXPECT_FALSE(form_text("none", buf, 4));
    EXPECT_STREQ(buf, "");
    clear_request();
}

TEST(FormTest, PortLists)
{
    struct {
        const char *query;
        int result;
        std::vector<uint32_t> ports;
        size_t warnings;
    } cases[] = {
        {"p=GE1,GE3-GE4,LAG2", 0, {0, 2, 3, 29}, 0},
        {"p=GE2,GE2", 0, {1}, 0},
        {"x=1", 0, {}, 0},
        {"p=GE1,bogus,GE3", -1, {}, 1}, // nothing half-read: the caller stops
        {"p=", 0, {}, 0},
        {"p=GE1,", -1, {}, 1},
    };
    for (const auto &c : cases) {
        set_request(c.query);
        json_t *msgs = json_array();
        sys_logic_portmask_t mask;
        EXPECT_EQ(form_port_list(msgs, "p", mask), c.result) << c.query;
        if (c.result == 0) {
            EXPECT_EQ(mask_ports(mask), c.ports) << c.query;
        }
        ASSERT_EQ(json_array_size(msgs), c.warnings) << c.query;
        if (c.warnings) {
            EXPECT_EQ(messages(msgs)[0].rfind("warning|STR2LPM_rx|", 0), 0u);
        }
        json_decref(msgs);
    }

    set_request("p=LAG8&bad=GE99&n=0,35,36,-1,x,7");
    json_t *msgs = json_array();
    uint32_t port = 5;
    EXPECT_EQ(form_port(msgs, "p", port), 0);
    EXPECT_EQ(port, 35u);
    EXPECT_EQ(form_port(msgs, "none", port), 0);
    EXPECT_EQ(port, 35u);
    EXPECT_EQ(form_port(msgs, "bad", port), -1);
    EXPECT_EQ(port, 35u); // a bad port never becomes port 0
    EXPECT_EQ(json_array_size(msgs), 1u);
    EXPECT_EQ(form_port_numbers("n"), (std::vector<uint32_t>{0, 35, 7}));
    EXPECT_EQ(port_name(29), "LAG2");
    json_decref(msgs);
    clear_request();
}

TEST(FormTest, VlanLists)
{
    set_request("v=1-3,10&bad=0-5");
    sys_vlanmask_t mask;
    EXPECT_EQ(form_vlan_list("v", mask), 0);
    EXPECT_EQ(vlan_list_text(mask), "1-3,10");
    EXPECT_NE(form_vlan_list("bad", mask), 0);
    EXPECT_EQ(form_vlan_list("none", mask), 0);
    EXPECT_EQ(vlan_list_text(mask), "");
    clear_request();
}

TEST(FormTest, VlanIds)
{
    // Whole numbers 1 to 4094: a large number never wraps into a VLAN.
    const struct {
        const char *text;
        bool ok;
        uint32_t vid;
    } ids[] = {{"1", true, 1},     {"4094", true, 4094}, {"010", true, 10}, {"0", false, 0},
               {"4095", false, 0}, {"65546", false, 0},  {"10a", false, 0}, {"-1", false, 0},
               {" 5", false, 0},   {"", false, 0},       {"99999999999", false, 0}};
    for (const auto &c : ids) {
        uint32_t vid = 0;
        EXPECT_EQ(vlan_id_of(c.text, vid), c.ok) << c.text;
        EXPECT_EQ(vid, c.vid) << c.text;
    }
    set_request("v=7&w=65546&l=1,,0,00,20&bad=1,4095");
    uint32_t vid = 0;
    EXPECT_TRUE(form_vlan_id("v", vid));
    EXPECT_EQ(vid, 7u);
    EXPECT_FALSE(form_vlan_id("w", vid));
    EXPECT_FALSE(form_vlan_id("none", vid));
    std::vector<uint32_t> vids;
    EXPECT_TRUE(form_vlan_ids("l", true, vids));
    EXPECT_EQ(vids, (std::vector<uint32_t>{1, 20}));
    EXPECT_FALSE(form_vlan_ids("l", false, vids)); // 0 is no VLAN
    EXPECT_FALSE(form_vlan_ids("bad", true, vids));
    EXPECT_TRUE(form_vlan_ids("none", true, vids));
    EXPECT_TRUE(vids.empty());
    clear_request();
}

TEST(FormTest, PerPortLoopGoesOnAndSaves)
{
    json_t *msgs = json_array();
    std::vector<uint32_t> seen;
    int status = per_port_loop(msgs, {1, 2, 3}, [&](uint32_t port, step_recorder &step) {
        seen.push_back(port);
        // Only the first failing step of a port is reported.
        step("port_enable_set", port == 2 ? SYS_ERR_INPUT : 0);
        step("port_speed_set", port == 2 ? SYS_ERR_FAILED : 0);
    });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(messages(msgs), std::vector<std::string>{std::string("warning|port_enable_set|") +
                                                       sys_errStr_ret(SYS_ERR_INPUT)});
    json_decref(msgs);
}

TEST(FormTest, BoundedText)
{
    const char raw[4] = {'a', 'b', 'c', 'd'}; // no terminator
    EXPECT_EQ(bounded_text(raw, sizeof raw), "abcd");
    EXPECT_EQ(bounded_text("ab\0cd", 5), "ab");
}

} // namespace
