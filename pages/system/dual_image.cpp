// "system_dual_image": the firmware image banks.
//
// "image1_info_get" / "image2_info_get" answer {"status": [record]} for bank
// 0 / 1 (mode, select, version, buildtime, size); "image_del" erases the
// inactive bank "index"; "image_set" chooses bank "imagefw" for the next
// start.
#include <jansson.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "frontend/frame.h"
#include "frontend/form.h"
#include "frontend/json.h"
#include "frontend/messages.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

constexpr char kDelTitle[] = "Del Image";
constexpr char kSetTitle[] = "Set Image";
// Maker header kind whose version text carries a build suffix after "_".
constexpr uint32_t kKindSuffixed = 1;

// A bank number of the form (strtoul, base 0): true for a whole 0 or 1.
bool form_bank(const char *name, uint32_t &bank)
{
    bool whole = false;
    bank = form_strtoul(name, SYS_IMAGE_BANKS, &whole);
    // Both tests are needed: a fully parsed value at or above SYS_IMAGE_BANKS is refused, and so
    // is text that only partly parses.
    return whole && bank < SYS_IMAGE_BANKS;
}

// ---- Operation functions ---------------------------------------------------

int image_info_get(uint32_t bank, json_t *result, json_t *msgs)
{
    uint32_t active = 0;
    uint32_t chosen = 0;
    // The active and the chosen bank are read before the header, and a failure of either ends the
    // call with its warning before anything is added to `result`.
    if (int32_t rc = sal_sys_currActiveImageIdx_get(&active))
        return warn_failed(msgs, "currActiveImageIdx_get", rc);
    if (int32_t rc = sal_sys_dualImageCurrSel_get(&chosen))
        return warn_failed(msgs, "dualImageCurrSel_get", rc);
    uint32_t flag = 0;
    uint32_t buildtime = 0;
    uint32_t size = 0;
    char version[SYS_IMAGE_VERSION_LEN + 1] = {};
    int32_t rc = sal_sys_fwImageHdrInfo_get(bank, &flag, &buildtime, &size, version);
    // An empty bank answers STATUS_FAILED with no message and no "status" key.
    if (rc == SYS_ERR_IMAGE_NONE)
        return STATUS_FAILED;
    if (rc)
        return warn_failed(msgs, "fwImageHdrInfo_get", rc);
    uint32_t kind = 0;
    // This code is what the operation answers once the record is built; only the no-image code is
    // checked here.
    const int32_t status = sal_quelsys_fwImageHdrInfo_get(bank, &kind);
    if (status == SYS_ERR_IMAGE_NONE)
        return STATUS_FAILED;
    // For this kind, the version is cut at the first '_', so "1.2.3_b45" is shown as "1.2.3".
    if (kind == kKindSuffixed)
        if (char *cut = std::strchr(version, '_'))
            *cut = '\0';

    // If gmtime_r fails, "buildtime" stays empty; otherwise the text ends with a newline.
    char when[80] = "";
    const time_t t = buildtime;
    struct tm tm_when;
    if (gmtime_r(&t, &tm_when))
        std::snprintf(when, sizeof when, "%4d-%02d-%02d %02d:%02d:%02d\n", tm_when.tm_year + 1900,
                      tm_when.tm_mon + 1, tm_when.tm_mday, tm_when.tm_hour, tm_when.tm_min, tm_when.tm_sec);

    json_ref record(json_object());
    // Banks count as equal when both are zero or both are nonzero: bank 1 with active 1 gives
    // "Active", and bank 0 with active 1 gives "Backup".
    set_text(record.get(), "mode", (bank == 0) == (active == 0) ? "Active" : "Backup");
    set_text(record.get(), "select", bank == chosen ? "v" : "--");
    set_text(record.get(), "version", bounded_text(version, sizeof version));
    set_text(record.get(), "buildtime", when);
    set_int(record.get(), "size", size);
    // The single record is wrapped in a one-element array under "status".
    json_ref rows(json_array());
    json_array_append_new(rows.get(), record.release());
    json_object_set_new(result, "status", rows.release());
    return status;
}

int image1_info_get(json_t *result, json_t *msgs) { return image_info_get(0, result, msgs); }
int image2_info_get(json_t *result, json_t *msgs) { return image_info_get(1, result, msgs); }

int image_del(json_t *, json_t *msgs)
{
    uint32_t bank;
    // A missing or invalid "index" fails with no message.
    if (!form_bank("index", bank))
        return STATUS_FAILED;
    uint32_t active = 0;
    if (int32_t rc = sal_sys_currActiveImageIdx_get(&active))
        return warn_failed(msgs, "currActiveImageIdx_get", rc);
    // The running bank is refused before its header is read.
    if (bank == active)
        return STATUS_BAD_VALUE;
    uint32_t flag = 0;
    uint32_t buildtime = 0;
    uint32_t size = 0;
    char version[SYS_IMAGE_VERSION_LEN + 1] = {};
    const int32_t rc = sal_sys_fwImageHdrInfo_get(bank, &flag, &buildtime, &size, version);
    // Erasing goes ahead when the bank holds no image, or when the header is read and its flag is
    // nonzero; any other read error, or a flag of 0, answers STATUS_BAD_VALUE.
    if (rc != SYS_ERR_IMAGE_NONE && (rc != SYS_ERR_OK || flag == 0))
        return STATUS_BAD_VALUE;
    // An erase failure is reported with the "Del Image" title and its code.
    if (int32_t erased = sal_sys_dualImage_erase(bank))
        return fail_error(msgs, kDelTitle, erased);
    return STATUS_OK;
}

int image_set(json_t *, json_t *msgs)
{
    uint32_t bank;
    if (!form_bank("imagefw", bank))
        return STATUS_FAILED;
    // No active-bank check is made here, so either bank may be chosen for the next start.
    if (int32_t rc = sal_sys_dualImage_sel(bank))
        return fail_error(msgs, kSetTitle, rc);
    return STATUS_OK;
}

// ---- Operation table -------------------------------------------------------

constexpr page_op kOps[] = {
    {"image1_info_get", image1_info_get, LEVEL_USER},
    {"image2_info_get", image2_info_get, LEVEL_USER},
    {"image_del", image_del, LEVEL_ADMIN},
    {"image_set", image_set, LEVEL_ADMIN},
};

} // namespace

// ---- Handler ---------------------------------------------------------------

int system_dual_image() { return page_frame(kOps, check_authUser); }
