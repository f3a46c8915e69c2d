// The firmware image banks page against a fresh unit (bank 0 active and
// chosen, both banks holding an image): the records of both banks, erasing
// and choosing with their refusals, read back from the unit's banks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/page_client.h"

namespace {

// Drives the system_dual_image page through page_test's send and compares its replies with
// envelopes built here. Covered are the per-bank info records, how they change when the simulated
// bank state is altered, failures injected into named calls, and the image_del and image_set
// operations with their input checks and account level. Bank state lives in sim.image.* keys, set
// with sim() and read back with state() to see what an operation stored. Records are compared as
// whole strings, so field order and the trailing newline of buildtime are part of each check.
constexpr char PAGE[] = "system_dual_image";
// The unit's factory images, as the simulated banks hold them.
constexpr char BANK0_RECORD[] =
    R"({"mode": "Active", "select": "v", "version": "2.1.0", "buildtime": "2026-01-01 00:00:00\n", "size": 16777216})";
// mode follows the active bank and select the chosen one, where v marks the chosen bank and -- the
// other, as ChoiceShowsInTheRecords shows when the two differ.
constexpr char BANK1_RECORD[] =
    R"({"mode": "Backup", "select": "--", "version": "2.0.5", "buildtime": "2025-12-01 00:00:00\n", "size": 16515072})";

// Wraps one record as the only status entry of a one-element data array and passes status through
// to envelope. The default of 0 is the success case.
std::string record_reply(const std::string &record, int status = 0)
{
    return envelope(R"([{"status": [)" + record + "]}]", status);
}

// Fixes the page name so each test passes only the operation, the form and the send options.
class DualImage : public page_test {
  protected:
    page_reply run(const std::string &operation, const form_fields &form = {}, const send_options &how = {}) const
    {
        return send(PAGE, operation, form, how);
    }
    // Bank 0 maps to image1_info_get and any other value to image2_info_get.
    std::string info(int bank) const { return run(bank == 0 ? "image1_info_get" : "image2_info_get").json_body(); }
};

// Both records of the fresh unit are checked. The read with user_session must give the same record
// as the administrator's, so reading needs no administrator level.
TEST_F(DualImage, FreshUnitRecords)
{
    EXPECT_EQ(info(0), record_reply(BANK0_RECORD));
    EXPECT_EQ(info(1), record_reply(BANK1_RECORD));
    // Any account reads them.
    EXPECT_EQ(run("image2_info_get", {}, {.cookie = user_session()}).body, record_reply(BANK1_RECORD));
}

// With bank 1 active and chosen, bank 0 becomes Backup with select --. From bank 1's
// space-separated header fields, 86399 shows as buildtime 23:59:59 of the epoch's first day (86399
// s = 23 h 59 min 59 s), and 5 shows as size.
TEST_F(DualImage, RecordsFollowTheBanks)
{
    // Bank 1 active and chosen; its maker header keeps the whole version.
    sim("state-set", {"sim.image.active", "1"});
    sim("state-set", {"sim.image.select", "1"});
    sim("state-set", {"sim.image.1", "1 86399 5 0 3.0_rc1"});
    EXPECT_EQ(info(0), record_reply(R"({"mode": "Backup", "select": "--", "version": "2.1.0", )"
                                    R"("buildtime": "2026-01-01 00:00:00\n", "size": 16777216})"));
    EXPECT_EQ(info(1), record_reply(R"({"mode": "Active", "select": "v", "version": "3.0_rc1", )"
                                    R"("buildtime": "1970-01-01 23:59:59\n", "size": 5})"));
    // An empty bank has no record.
    sim("state-set", {"sim.image.0", "none"});
    // Setting bank 0 to none makes its read give the bare -1 envelope instead of a record.
    EXPECT_EQ(info(0), empty_envelope(-1));
}

// Each case makes the named call fail. Failing the active-index, selection or header read with the
// first code gives a warning naming the call and status -1. The header reads given the other code
// give only the bare -1 envelope. A failure of the quelsys header read with the first code still
// returns the record, with the version uncut and 1 as the status.
TEST_F(DualImage, FailingReads)
{
    struct read_case {
        const char *fail;
        std::string reply;
    };
    const std::vector<read_case> cases = {
        {"sal_sys_currActiveImageIdx_get:1:1", with_message("warning|currActiveImageIdx_get|General failure", -1)},
        {"sal_sys_dualImageCurrSel_get:1:1", with_message("warning|dualImageCurrSel_get|General failure", -1)},
        {"sal_sys_fwImageHdrInfo_get:1:1", with_message("warning|fwImageHdrInfo_get|General failure", -1)},
        {"sal_sys_fwImageHdrInfo_get:1:46", empty_envelope(-1)},
        {"sal_quelsys_fwImageHdrInfo_get:1:46", empty_envelope(-1)},
        // The maker header's code is the status; the record stands, version uncut.
        {"sal_quelsys_fwImageHdrInfo_get:1:1",
         record_reply(R"({"mode": "Active", "select": "v", "version": "2.1.0_b1203", )"
                      R"("buildtime": "2026-01-01 00:00:00\n", "size": 16777216})",
                      1)},
    };
    for (const read_case &c : cases)
        EXPECT_EQ(run("image1_info_get", {}, {.fail = c.fail}).body, c.reply) << c.fail;
}

// Before each case bank 1's state is set or deleted, then image_del runs. Afterwards the stored
// state must be none after an erase, or otherwise unchanged, and bank 0's record must stay as it
// was. Index refusals give -1, while the active bank and a header without its flag give -2. 0x1 is
// accepted as bank 1, and an already empty bank still erases with 0.
TEST_F(DualImage, Erase)
{
    struct erase_case {
        const char *name;
        form_fields form;
        const char *bank1; // the state of bank 1 before
        std::string reply;
        bool erased;
    };
    const std::vector<erase_case> cases = {
        {"missing index", {}, nullptr, empty_envelope(-1), false},
        {"index 2", {{"index", "2"}}, nullptr, empty_envelope(-1), false},
        {"index -1", {{"index", "-1"}}, nullptr, empty_envelope(-1), false},
        {"index not a number", {{"index", "one"}}, nullptr, empty_envelope(-1), false},
        {"index with trailing text", {{"index", "1x"}}, nullptr, empty_envelope(-1), false},
        {"the active bank", {{"index", "0"}}, nullptr, empty_envelope(-2), false},
        {"a header without its flag", {{"index", "1"}}, "0 1 2 1 1.0", empty_envelope(-2), false},
        {"the backup bank", {{"index", "1"}}, nullptr, empty_envelope(0), true},
        {"hexadecimal", {{"index", "0x1"}}, nullptr, empty_envelope(0), true},
        {"an empty bank", {{"index", "1"}}, "none", empty_envelope(0), true},
    };
    for (const erase_case &c : cases) {
        if (c.bank1)
            sim("state-set", {"sim.image.1", c.bank1});
        else
            sim("state-del", {"sim.image.1"});
        EXPECT_EQ(run("image_del", c.form).body, c.reply) << c.name;
        // state() reports <absent> for a deleted key, so the expectation is none after an erase,
        // else the value set before the call, else <absent>.
        EXPECT_EQ(state("sim.image.1"), c.erased ? "none" : c.bank1 ? c.bank1 : "<absent>") << c.name;
        EXPECT_EQ(info(0), record_reply(BANK0_RECORD)) << c.name;
    }
    // The last case erased bank 1, so reading it now fails.
    EXPECT_EQ(info(1), empty_envelope(-1));
}

// Choosing bank 1 and then erasing it must move the choice back, so bank 0's record afterwards is
// the fresh one with select v.
TEST_F(DualImage, EraseOfTheChosenBankChoosesTheActiveOne)
{
    ASSERT_EQ(run("image_set", {{"imagefw", "1"}}).body, empty_envelope(0));
    EXPECT_EQ(run("image_del", {{"index", "1"}}).body, empty_envelope(0));
    EXPECT_EQ(info(0), record_reply(BANK0_RECORD));
}

// A failing erase call reports an error with status 1. A failing header read refuses with -2, and
// a user session gets Permission denied. None of the three stores none: the key stays absent and
// bank 1's record is unchanged.
TEST_F(DualImage, EraseFailuresAndLevel)
{
    EXPECT_EQ(run("image_del", {{"index", "1"}}, {.fail = "sal_sys_dualImage_erase:1:1"}).body,
              with_message("error|Del Image|General failure", 1));
    EXPECT_EQ(run("image_del", {{"index", "1"}}, {.fail = "sal_sys_fwImageHdrInfo_get:1:1"}).body,
              empty_envelope(-2));
    EXPECT_EQ(run("image_del", {{"index", "1"}}, {.cookie = user_session()}).body,
              with_message("Permission denied", -1));
    EXPECT_EQ(state("sim.image.1"), "<absent>");
    EXPECT_EQ(info(1), record_reply(BANK1_RECORD));
}

// Only 0 and 1 are accepted. 4294967296 is 2^32, which a 32-bit wrap would turn into 0, and it
// must be refused. Each case sees the state left by the one before, so the choice stays <absent>
// until the first successful image_set stores it.
TEST_F(DualImage, Choose)
{
    struct choose_case {
        const char *name;
        form_fields form;
        std::string fail;
        std::string reply;
        const char *chosen; // the stored choice after
    };
    const std::vector<choose_case> cases = {
        {"missing imagefw", {}, "", empty_envelope(-1), "<absent>"},
        {"bank 2", {{"imagefw", "2"}}, "", empty_envelope(-1), "<absent>"},
        {"bank 4294967296", {{"imagefw", "4294967296"}}, "", empty_envelope(-1), "<absent>"},
        {"not a number", {{"imagefw", "b"}}, "", empty_envelope(-1), "<absent>"},
        {"a failing choice", {{"imagefw", "1"}}, "sal_sys_dualImage_sel:1:1",
         with_message("error|Set Image|General failure", 1), "<absent>"},
        {"bank 1", {{"imagefw", "1"}}, "", empty_envelope(0), "1"},
        {"bank 0", {{"imagefw", "0"}}, "", empty_envelope(0), "0"},
    };
    for (const choose_case &c : cases) {
        EXPECT_EQ(run("image_set", c.form, {.fail = c.fail}).body, c.reply) << c.name;
        EXPECT_EQ(state("sim.image.select"), c.chosen) << c.name;
    }
}

// An empty bank 1 is refused with a message and 46 as the status, and bank 0's record, its select
// mark included, stays as before.
TEST_F(DualImage, ChoosingAnEmptyBankIsReportedWithItsCode)
{
    sim("state-set", {"sim.image.1", "none"});
    EXPECT_EQ(run("image_set", {{"imagefw", "1"}}).body, with_message("error|Set Image|No firmware image", 46));
    EXPECT_EQ(info(0), record_reply(BANK0_RECORD));
}

// After choosing bank 1 only the select marks move and mode stays with the active bank 0.
TEST_F(DualImage, ChoiceShowsInTheRecords)
{
    ASSERT_EQ(run("image_set", {{"imagefw", "1"}}).body, empty_envelope(0));
    EXPECT_EQ(info(0), record_reply(R"({"mode": "Active", "select": "--", "version": "2.1.0", )"
                                    R"("buildtime": "2026-01-01 00:00:00\n", "size": 16777216})"));
    EXPECT_EQ(info(1), record_reply(R"({"mode": "Backup", "select": "v", "version": "2.0.5", )"
                                    R"("buildtime": "2025-12-01 00:00:00\n", "size": 16515072})"));
}

} // namespace
