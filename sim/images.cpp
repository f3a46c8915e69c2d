// The firmware image banks of the simulated unit (platform/system.h).
//
// Hardware model (state):
//   sim.image.N        the header of bank N (0, 1): "FLAG BUILDTIME SIZE KIND
//                      VERSION", or "none" for an empty bank; a missing key
//                      is the factory image of that bank (kFactoryImages)
//   sim.image.active   the bank the unit runs from (missing: 0)
//   sim.image.select   the bank chosen for the next start (missing: 0); erasing
//                      the chosen bank chooses the active one
#include <string.h>

#include <string>
#include <string_view>

#include "platform/system.h"
#include "platform/types.h"
#include "sim/codec.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

constexpr char kActiveKey[] = "sim.image.active";
constexpr char kSelectKey[] = "sim.image.select";
constexpr char kNoImage[] = "none";

constexpr const char *kFactoryImages[SYS_IMAGE_BANKS] = {
    "1 1767225600 16777216 1 2.1.0_b1203",
    "1 1764547200 16515072 1 2.0.5_b1188",
};

struct image_header {
    uint32_t flag = 0;
    uint32_t buildtime = 0;
    uint32_t size = 0;
    uint32_t kind = 0;
    std::string version;
};

std::string bank_key(uint32_t index) { return "sim.image." + std::to_string(index); }

// A bank number of the state (0 when missing).
int32_t read_bank(const char *key, uint32_t &index)
{
    std::string text;
    int32_t rc = store_lookup(STORE_STATE, key, text);
    if (rc == SYS_ERR_ENTRY_NOT_FOUND) {
        index = 0;
        return SYS_ERR_OK;
    }
    if (rc)
        return rc;
    return sim::parse_number(text, index, 0, SYS_IMAGE_BANKS - 1) ? SYS_ERR_OK : SYS_ERR_STORE;
}

// The header of a bank; SYS_ERR_IMAGE_NONE for an empty one or one whose
// header does not read back.
int32_t read_header(uint32_t index, image_header &header)
{
    if (index >= SYS_IMAGE_BANKS)
        return SYS_ERR_OUT_OF_RANGE;
    std::string text;
    int32_t rc = store_lookup(STORE_STATE, bank_key(index), text);
    if (rc == SYS_ERR_ENTRY_NOT_FOUND)
        text = kFactoryImages[index];
    else if (rc)
        return rc;
    std::string_view rest = text;
    uint32_t *numbers[] = {&header.flag, &header.buildtime, &header.size, &header.kind};
    for (uint32_t *n : numbers) {
        size_t blank = rest.find(' ');
        if (blank == std::string_view::npos || !sim::parse_number(rest.substr(0, blank), *n))
            return SYS_ERR_IMAGE_NONE;
        rest.remove_prefix(blank + 1);
    }
    if (rest.empty() || rest.size() > SYS_IMAGE_VERSION_LEN)
        return SYS_ERR_IMAGE_NONE;
    header.version = rest;
    return SYS_ERR_OK;
}

} // namespace

int32_t sal_sys_currActiveImageIdx_get(uint32_t *index)
{
    if (int32_t rc = sim_enter(__func__, index))
        return rc;
    return read_bank(kActiveKey, *index);
}

int32_t sal_sys_dualImageCurrSel_get(uint32_t *index)
{
    if (int32_t rc = sim_enter(__func__, index))
        return rc;
    return read_bank(kSelectKey, *index);
}

int32_t sal_sys_fwImageHdrInfo_get(uint32_t index, uint32_t *flag, uint32_t *buildtime, uint32_t *size,
                                   char *version)
{
    if (int32_t rc = sim_enter(__func__, flag, buildtime, size, version))
        return rc;
    image_header header;
    if (int32_t rc = read_header(index, header))
        return rc;
    *flag = header.flag;
    *buildtime = header.buildtime;
    *size = header.size;
    memcpy(version, header.version.c_str(), header.version.size() + 1);
    return SYS_ERR_OK;
}

int32_t sal_quelsys_fwImageHdrInfo_get(uint32_t index, uint32_t *kind)
{
    if (int32_t rc = sim_enter(__func__, kind))
        return rc;
    image_header header;
    if (int32_t rc = read_header(index, header))
        return rc;
    *kind = header.kind;
    return SYS_ERR_OK;
}

int32_t sal_sys_dualImage_erase(uint32_t index)
{
    if (int32_t rc = sim_enter(__func__, &index))
        return rc;
    if (index >= SYS_IMAGE_BANKS)
        return SYS_ERR_OUT_OF_RANGE;
    uint32_t active;
    if (int32_t rc = read_bank(kActiveKey, active))
        return rc;
    if (index == active)
        return SYS_ERR_INPUT;
    uint32_t chosen;
    if (int32_t rc = read_bank(kSelectKey, chosen))
        return rc;
    // The unit never starts from an empty bank: the choice falls back.
    if (chosen == index)
        if (int32_t rc = store_put(STORE_STATE, kSelectKey, std::to_string(active)))
            return rc;
    return store_put(STORE_STATE, bank_key(index), kNoImage);
}

int32_t sal_sys_dualImage_sel(uint32_t index)
{
    if (int32_t rc = sim_enter(__func__, &index))
        return rc;
    image_header header;
    if (int32_t rc = read_header(index, header))
        return rc;
    return store_put(STORE_STATE, kSelectKey, std::to_string(index));
}
