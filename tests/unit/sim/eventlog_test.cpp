// The unit's event log.
#include <set>
#include <string>
#include <vector>

#include "platform/sal.h"
#include "platform/types.h"
#include "sim/sim.h"
#include "sim_test.h"

namespace {

class EventLog : public UnitTest {
protected:
    // Reads the whole event log under this test's simulated root, so OneLinePerEvent counts on the
    // log holding only the lines its own calls wrote.
    std::string log() { return read_text(sim_test_root() + "/var/log/eventlog"); }
};

// Splits at each '\n' and keeps only complete lines. A trailing fragment with no newline is
// dropped but fails the check below, so a torn last write shows up; empty text gives no lines and
// passes.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    size_t at = 0, nl;
    while ((nl = text.find('\n', at)) != std::string::npos) {
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    EXPECT_EQ(at, text.size()) << "the log ends with a complete line";
    return lines;
}

} // namespace

TEST_F(EventLog, OneLinePerEvent)
{
    // Each line is expected as "LEVEL CATEGORY MESSAGE": level 4 shows as "warning" and category 1
    // as "Port", so the message's own "Port GE3" follows the category name.
    EXPECT_EQ(sys_log(4, 1, "Port %s link %s", "GE3", "down"), SYS_ERR_OK);
    EXPECT_EQ(sys_log(0, 0, "%d%%", 100), SYS_ERR_OK);
    // Level 7 is named "debug", category 99 has no name and shows as its number, and the newline,
    // tab and carriage return each become a space.
    EXPECT_EQ(sys_log(7, 99, "two\nlines\tand\rcontrols"), SYS_ERR_OK);
    // A negative level and category both print as numbers, and the empty message still leaves the
    // separator space, giving "-1 -2 ".
    EXPECT_EQ(sys_log(-1, -2, "%s", ""), SYS_ERR_OK);
    // Level 8 is past the named levels and prints as "8".
    EXPECT_EQ(sys_log(8, 0, "x"), SYS_ERR_OK);
    // The 3000-character message is expected cut to 1023 characters in its line.
    EXPECT_EQ(sys_log(6, 0, "%s", std::string(3000, 'z').c_str()), SYS_ERR_OK);
    // A null format is refused and writes nothing, which is why seven calls leave six lines.
    EXPECT_EQ(sys_log(6, 0, nullptr), SYS_ERR_NULL_POINTER);
    std::vector<std::string> lines = lines_of(log());
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "warning Port Port GE3 link down");
    EXPECT_EQ(lines[1], "emerg System 100%");
    EXPECT_EQ(lines[2], "debug 99 two lines and controls");
    EXPECT_EQ(lines[3], "-1 -2 ");
    EXPECT_EQ(lines[4], "8 System x");
    EXPECT_EQ(lines[5], "info System " + std::string(1023, 'z'));
}

TEST_F(EventLog, ConcurrentProcessesNeverMixLines)
{
    constexpr int kChildren = 4, kLines = 200;
    // Four children each write 200 lines padded with 300, 350, 400 and 450 copies of 'a' to 'd'; a
    // child exits with 1 if any call failed.
    std::vector<int> statuses = run_in_children(kChildren, [](int c) {
        std::string pad(300 + c * 50, char('a' + c));
        int bad = 0;
        for (int i = 0; i < kLines; i++)
            bad += sys_log(6, 0, "child%d %d %s", c, i, pad.c_str()) != SYS_ERR_OK;
        return bad ? 1 : 0;
    });
    EXPECT_EQ(statuses, std::vector<int>(kChildren, 0));
    std::set<std::string> expected, seen;
    for (int c = 0; c < kChildren; c++)
        for (int i = 0; i < kLines; i++)
            expected.insert("info System child" + std::to_string(c) + " " + std::to_string(i) + " " +
                            std::string(300 + c * 50, char('a' + c)));
    // Every expected line is distinct by its child and index, so set equality means each line
    // appears whole, and a spliced or torn line would show as an extra member.
    for (const std::string &line : lines_of(log()))
        seen.insert(line);
    EXPECT_EQ(seen, expected);
}

TEST(EventLogCategories, MaskCheckByName)
{
    constexpr uint32_t kPoeAlerts = 0x14000;
    const struct {
        const char *category;
        uint32_t mask;
        int32_t in;
    } cases[] = {
        {"PSE", kPoeAlerts, 1},  {"PD", kPoeAlerts, 1},   {"PoE", kPoeAlerts, 0},  {"System", kPoeAlerts, 0},
        {"pse", kPoeAlerts, 0},  {"PSE ", kPoeAlerts, 0}, {"", kPoeAlerts, 0},     {"Nothing", 0xffffffff, 0},
        {"System", 1, 1},        {"Surveil", 1u << 28, 1}, {"PoE", 1u << 4, 1},    {"PSE", 0xffffbfff, 0},
    };
    // Names match exactly: "pse" and "PSE " miss on case and a trailing space, and an unknown or
    // empty name is out even under an all-ones mask.
    for (const auto &c : cases)
        EXPECT_EQ(sal_log_catStrMaskChk_ret(c.category, c.mask), c.in) << c.category << " " << c.mask;
    EXPECT_EQ(sal_log_catStrMaskChk_ret(nullptr, kPoeAlerts), 0);
    // The category text table is expected to hold 29 rows.
    EXPECT_EQ(sim_text_rows(text_category), 29u);
}
