// The simple settings of platform/settings.def on the simulated store.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/poe.h"
#include "platform/qos.h"
#include "platform/settings.h"
#include "platform/types.h"
#include "platform/unit_path.h"
#include "sim/sim.h"
#include "sim/store.h"
#include "sim_test.h"

namespace {

// Each test starts from the unit that UnitTest::SetUp lays out afresh, so the config database
// holds only what the test itself writes, as the empty listing after the refused setters below
// confirms.
class Settings : public UnitTest {};

// Reads the raw stored text of a config key, bypassing the typed getters, so a test can tell an
// absent key from one that holds the default; after cfg_Mail_smtpPort_set(587) this gives "587",
// before any write "<absent>".
std::string config_value(const char *key)
{
    std::string v;
    return store_get(STORE_CONFIG, key, v) ? v : "<absent>";
}

} // namespace

// Absent keys give defaults with SYS_ERR_OK: 25, 0, 1 and the empty text. The outputs start at
// other values so each getter is seen to fill them, and the last check shows that a read does not
// store the default it returns.
TEST_F(Settings, AbsentKeysGiveTheDefaults)
{
    uint16_t port = 0;
    int32_t tz = 99;
    uint32_t poe = 0;
    char text[256] = "junk";
    EXPECT_EQ(cfg_Mail_smtpPort_get(&port), SYS_ERR_OK);
    EXPECT_EQ(port, 25);
    EXPECT_EQ(cfg_sys_autotimezone_get(&tz), SYS_ERR_OK);
    EXPECT_EQ(tz, 0);
    EXPECT_EQ(cfg_poe_port_enable_get(23, &poe), SYS_ERR_OK);
    EXPECT_EQ(poe, 1u);
    EXPECT_EQ(cfg_Mail_smtpServer_get(text), SYS_ERR_OK);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(config_value("mail.smtpPort"), "<absent>") << "reading writes nothing";
}

// Values are stored as decimal text (std::to_string), so 65535 is kept as "65535". Each output
// starts at 1234 so a getter that wrote nothing would fail the comparison.
TEST_F(Settings, IntegersRoundTripInTheirType)
{
    for (uint16_t v : {uint16_t(0), uint16_t(1), uint16_t(587), uint16_t(65535)}) {
        uint16_t back = 1234;
        ASSERT_EQ(cfg_Mail_smtpPort_set(v), SYS_ERR_OK);
        ASSERT_EQ(cfg_Mail_smtpPort_get(&back), SYS_ERR_OK);
        EXPECT_EQ(back, v);
        EXPECT_EQ(config_value("mail.smtpPort"), std::to_string(v));
    }
    // Both signed extremes and negatives must survive the text form unchanged.
    for (int32_t v : {INT32_MIN, -720, -1, 0, 345, INT32_MAX}) {
        int32_t back = 1234;
        ASSERT_EQ(cfg_sys_autotimezone_set(v), SYS_ERR_OK);
        ASSERT_EQ(cfg_sys_autotimezone_get(&back), SYS_ERR_OK);
        EXPECT_EQ(back, v);
    }
    // 0x80000000 and UINT32_MAX would come back changed through any signed conversion; the key
    // shows the index inside it, as in "poe.port.7.enable".
    for (uint32_t v : {0u, 2u, 0x80000000u, UINT32_MAX}) {
        uint32_t back = 1234;
        ASSERT_EQ(cfg_poe_port_enable_set(7, v), SYS_ERR_OK);
        ASSERT_EQ(cfg_poe_port_enable_get(7, &back), SYS_ERR_OK);
        EXPECT_EQ(back, v);
        EXPECT_EQ(config_value("poe.port.7.enable"), std::to_string(v));
    }
    // Port 6 was never written, so it still reads the default 1 although port 7 changed.
    uint32_t other = 0;
    EXPECT_EQ(cfg_poe_port_enable_get(6, &other), SYS_ERR_OK);
    EXPECT_EQ(other, 1u) << "each index has its own key";
}

// Letters, empty text, trailing junk, 70000 (above 65535), a sign, a leading space and a number
// too big for 64 bits all read as the default 25 with SYS_ERR_OK, not as an error or a truncated
// value.
TEST_F(Settings, StoredTextThatIsNotAValueOfTheTypeReadsAsDefault)
{
    const char *bad[] = {"abc", "", "12x", "70000", "-1", " 5", "99999999999999999999"};
    for (const char *text : bad) {
        ASSERT_EQ(store_put(STORE_CONFIG, "mail.smtpPort", text), SYS_ERR_OK);
        uint16_t v = 0;
        EXPECT_EQ(cfg_Mail_smtpPort_get(&v), SYS_ERR_OK) << text;
        EXPECT_EQ(v, 25) << text;
    }
    // -2147483649 is one below INT32_MIN; it reads as the default 0 rather than wrapping around.
    ASSERT_EQ(store_put(STORE_CONFIG, "sys.autotimezone", "-2147483649"), SYS_ERR_OK);
    int32_t tz = 5;
    EXPECT_EQ(cfg_sys_autotimezone_get(&tz), SYS_ERR_OK);
    EXPECT_EQ(tz, 0);
}

// PoE ports 0..23, schedules 0..14 and port descriptions 0..35 are the valid indexes; one past the
// end and UINT32_MAX give SYS_ERR_OUT_OF_RANGE.
TEST_F(Settings, IndexesOutsideTheTableAreRefused)
{
    struct Case {
        const char *name;
        int32_t rc;
    };
    uint32_t u = 77;
    char text[64] = "keep";
    char descr[33] = "keep";
    // Every call runs while the array is built, before any check, so the checks below see the
    // combined effect of all eight refusals.
    const Case cases[] = {
        {"poe get 24", cfg_poe_port_enable_get(24, &u)},
        {"poe set 24", cfg_poe_port_enable_set(24, 0)},
        {"poe get max", cfg_poe_port_enable_get(UINT32_MAX, &u)},
        {"schedule get 15", cfg_schedule_time_get(15, text)},
        {"schedule set 15", cfg_schedule_time_set(15, "08:00")},
        {"port get 36", cfg_port_description_get(36, descr)},
        {"port set 36", cfg_port_description_set(36, "x")},
        {"port set max", cfg_port_description_set(UINT32_MAX, "x")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.rc, SYS_ERR_OUT_OF_RANGE) << c.name;
    // A refused getter leaves its output untouched: 77 and "keep" survive.
    EXPECT_EQ(u, 77u);
    EXPECT_STREQ(text, "keep");
    EXPECT_STREQ(descr, "keep");
    std::vector<StoreEntry> all;
    // An empty prefix lists every key of the database.
    ASSERT_EQ(store_list(STORE_CONFIG, "", all), SYS_ERR_OK);
    EXPECT_TRUE(all.empty()) << "a refused setter writes nothing";

    // The last valid index of each scope.
    EXPECT_EQ(cfg_poe_port_enable_set(23, 0), SYS_ERR_OK);
    // One below each refused index is accepted, which places each limit exactly.
    EXPECT_EQ(cfg_schedule_time_set(14, "08:00"), SYS_ERR_OK);
    // "uplink LAG8" is 11 bytes and fits descr, which holds 32 characters and a terminator.
    EXPECT_EQ(cfg_port_description_set(35, "uplink LAG8"), SYS_ERR_OK);
    EXPECT_EQ(cfg_port_description_get(35, descr), SYS_ERR_OK);
    EXPECT_STREQ(descr, "uplink LAG8");
    EXPECT_EQ(config_value("port.35.description"), "uplink LAG8");
}

// The server text takes at most 255 characters plus the terminator: 255 is accepted, 256 gives
// SYS_ERR_STRING and null gives SYS_ERR_NULL_POINTER, and neither refusal replaces the stored 255
// 'a'.
TEST_F(Settings, TextsMustFitTheirBuffer)
{
    std::string longest(255, 'a'), too_long(256, 'b');
    char buf[256];
    ASSERT_EQ(cfg_Mail_smtpServer_set(longest.c_str()), SYS_ERR_OK);
    EXPECT_EQ(cfg_Mail_smtpServer_set(too_long.c_str()), SYS_ERR_STRING);
    EXPECT_EQ(cfg_Mail_smtpServer_set(nullptr), SYS_ERR_NULL_POINTER);
    ASSERT_EQ(cfg_Mail_smtpServer_get(buf), SYS_ERR_OK);
    EXPECT_EQ(buf, longest) << "refused texts leave the value";

    // A longer stored text comes back cut to the buffer.
    ASSERT_EQ(store_put(STORE_CONFIG, "poe.schedule.2.time", std::string(100, 'z')), SYS_ERR_OK);
    // A schedule time buffer of 64 bytes followed by 8 guard bytes, all 'X'; the 100-character
    // stored text comes back as 63 'z' and a terminator at small[63], and small[64] must still be
    // 'X'.
    char small[64 + 8];
    memset(small, 'X', sizeof small);
    ASSERT_EQ(cfg_schedule_time_get(2, small), SYS_ERR_OK);
    EXPECT_EQ(std::string(small), std::string(63, 'z'));
    EXPECT_EQ(small[64], 'X') << "nothing written past the buffer size";
}

// Spaces, tab, newline, backslash, control bytes, UTF-8 bytes and printf directives all come back
// byte for byte, so neither the store nor the getter interprets the text.
TEST_F(Settings, OddTextsRoundTrip)
{
    const char *texts[] = {"", "smtp.example.net", "a b\tc", "line1\nline2", "back\\slash", "\x01\x7f", "Zürich",
                           "%s%n%u"};
    for (const char *t : texts) {
        char buf[256];
        ASSERT_EQ(cfg_webhook_path_set(t), SYS_ERR_OK);
        ASSERT_EQ(cfg_webhook_path_get(buf), SYS_ERR_OK);
        EXPECT_STREQ(buf, t);
    }
}

// Every getter output and every text argument is checked for null before any store access.
TEST_F(Settings, MissingPointersAreRefused)
{
    EXPECT_EQ(cfg_Mail_smtpPort_get(nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(cfg_poe_port_enable_get(0, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(cfg_Mail_smtpServer_get(nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(cfg_schedule_time_set(0, nullptr), SYS_ERR_NULL_POINTER);
}

// The store is closed and its folder renamed away, so the next access has to open it again and
// cannot. Every getter, setter and save then returns SYS_ERR_STORE and leaves its outputs as they
// were.
TEST_F(Settings, UnusableStoreIsAnErrorNotACrash)
{
    std::string dir = unit_path("/var/sim"), aside = dir + ".aside";
    store_close();
    ASSERT_EQ(rename(dir.c_str(), aside.c_str()), 0);
    uint16_t port = 7;
    char text[256] = "keep";
    EXPECT_EQ(cfg_Mail_smtpPort_get(&port), SYS_ERR_STORE);
    EXPECT_EQ(cfg_Mail_smtpPort_set(26), SYS_ERR_STORE);
    EXPECT_EQ(cfg_TR069_acsUrl_get(text), SYS_ERR_STORE);
    EXPECT_EQ(cfg_TR069_acsUrl_set("http://acs"), SYS_ERR_STORE);
    EXPECT_EQ(cmd_conf_startupConfig_save(), SYS_ERR_STORE);
    EXPECT_EQ(port, 7);
    EXPECT_STREQ(text, "keep");
    // The folder goes back before the test ends; the following set succeeds, so opening is tried
    // again on each access after a failure rather than only once.
    ASSERT_EQ(rename(aside.c_str(), dir.c_str()), 0);
    EXPECT_EQ(cfg_Mail_smtpPort_set(26), SYS_ERR_OK) << "the store opens once it is there";
}

// Each row gives an index count, the largest value, the error for index count and the default of
// the last index. For cosQueue: indexes 0..7, values 0..7, index 8 refused with SYS_ERR_INPUT, and
// index 7 defaults to 7.
TEST_F(Settings, RowsWithARangeRefuseValuesAndIndexesOutsideIt)
{
    struct {
        const char *what;
        int32_t (*set)(uint32_t index, uint32_t value);
        int32_t (*get)(uint32_t index, uint32_t *value);
        uint32_t count, max, refusal; // refusal: of an index past count
        uint32_t factory_of_last;     // the default of index count - 1
    } rows[] = {
        {"portCos", sal_qos_portCos_set, sal_qos_portCos_get, 36, 7, SYS_ERR_PORT_ID, 0},
        {"portRemarkDscp", sal_qos_portRemarkDscp_set, sal_qos_portRemarkDscp_get, 36, 1, SYS_ERR_PORT_ID, 0},
        {"cosQueue", sal_qos_cosQueue_set, sal_qos_cosQueue_get, 8, 7, SYS_ERR_INPUT, 7},
        {"dscpQueue", sal_qos_dscpQueue_set, sal_qos_dscpQueue_get, 64, 7, SYS_ERR_INPUT, 7},
        {"queueDscp", sal_qos_queueDscp_set, sal_qos_queueDscp_get, 8, 63, SYS_ERR_INPUT, 56},
        {"poe priority", cfg_poe_port_priority_set, cfg_poe_port_priority_get, 24, UINT32_MAX,
         SYS_ERR_OUT_OF_RANGE, 3},
    };
    for (const auto &r : rows) {
        uint32_t v = 12345;
        EXPECT_EQ(r.get(r.count - 1, &v), SYS_ERR_OK) << r.what;
        EXPECT_EQ(v, r.factory_of_last) << r.what;
        EXPECT_EQ(r.set(r.count - 1, r.max), SYS_ERR_OK) << r.what;
        ASSERT_EQ(r.get(r.count - 1, &v), SYS_ERR_OK) << r.what;
        EXPECT_EQ(v, r.max) << r.what;
        // For poe priority the largest value is UINT32_MAX, so r.max + 1 would wrap to 0, which is
        // a valid value; the refusal step is skipped for it.
        if (r.max < UINT32_MAX) {
            EXPECT_EQ(r.set(0, r.max + 1), SYS_ERR_INPUT) << r.what;
            ASSERT_EQ(r.get(0, &v), SYS_ERR_OK) << r.what;
            EXPECT_NE(v, r.max + 1) << r.what << ": a refused value is not stored";
        }
        // An index past the end is refused with the row's own code: SYS_ERR_PORT_ID for ports,
        // SYS_ERR_INPUT for the QoS tables and SYS_ERR_OUT_OF_RANGE for PoE.
        EXPECT_EQ(r.set(r.count, 0), int32_t(r.refusal)) << r.what;
        EXPECT_EQ(r.get(r.count, &v), int32_t(r.refusal)) << r.what;
    }

    // The trust type defaults to COS; values just outside the COS..IPP range are refused, and
    // qos.trust stays absent, so neither the default read nor the refused sets stored anything.
    uint32_t mode = 0;
    EXPECT_EQ(sal_qos_trustType_get(&mode), SYS_ERR_OK);
    EXPECT_EQ(mode, uint32_t(SYS_QOS_TRUST_COS));
    EXPECT_EQ(sal_qos_trustType_set(SYS_QOS_TRUST_COS - 1), SYS_ERR_INPUT) << "below the smallest";
    EXPECT_EQ(sal_qos_trustType_set(SYS_QOS_TRUST_IPP + 1), SYS_ERR_INPUT);
    EXPECT_EQ(config_value("qos.trust"), "<absent>");
}

// The schedule list is one 0/1 flag per profile, stored as the comma-separated 1-based numbers of
// the set flags: entries 0, 4 and 14 become "1,5,15".
TEST_F(Settings, PoePortScheduleList)
{
    uint32_t list[POE_SCHEDULE_PROFILES] = {};
    // Filling with 7 first shows that the getter writes every entry, not only the set ones.
    std::fill(std::begin(list), std::end(list), 7u);
    EXPECT_EQ(cfg_poe_port_schedule_list_no_get(3, list), SYS_ERR_OK);
    for (uint32_t v : list)
        EXPECT_EQ(v, 0u) << "factory: no profile";
    uint32_t set[POE_SCHEDULE_PROFILES] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(cfg_poe_port_schedule_list_no_set(3, set), SYS_ERR_OK);
    EXPECT_EQ(config_value("poe.port.3.scheduleList"), "1,5,15");
    EXPECT_EQ(cfg_poe_port_schedule_list_no_get(3, list), SYS_ERR_OK);
    EXPECT_TRUE(std::equal(std::begin(list), std::end(list), std::begin(set)));

    // Refused: an entry other than 0 or 1, a port without PoE; nothing changes.
    uint32_t bad[POE_SCHEDULE_PROFILES] = {1, 2};
    // The second entry is 2, so the whole list is refused and the stored "1,5,15" stays.
    EXPECT_EQ(cfg_poe_port_schedule_list_no_set(3, bad), SYS_ERR_INPUT);
    EXPECT_EQ(cfg_poe_port_schedule_list_no_set(24, set), SYS_ERR_OUT_OF_RANGE);
    EXPECT_EQ(cfg_poe_port_schedule_list_no_get(24, list), SYS_ERR_OUT_OF_RANGE);
    EXPECT_EQ(cfg_poe_port_schedule_list_no_get(3, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(config_value("poe.port.3.scheduleList"), "1,5,15");
    // An unreadable stored value is the factory's.
    ASSERT_EQ(store_put(STORE_CONFIG, "poe.port.4.scheduleList", "1,99"), SYS_ERR_OK);
    EXPECT_EQ(cfg_poe_port_schedule_list_no_get(4, list), SYS_ERR_OK);
    EXPECT_EQ(std::count(std::begin(list), std::end(list), 1u), 0);
    // An empty list leaves the factory value.
    const uint32_t none[POE_SCHEDULE_PROFILES] = {};
    // An all-zero list deletes the key instead of storing an empty text, so absent and empty read
    // the same way.
    EXPECT_EQ(cfg_poe_port_schedule_list_no_set(3, none), SYS_ERR_OK);
    EXPECT_EQ(config_value("poe.port.3.scheduleList"), "<absent>");
}
