// The HDMI switch library of the simulated unit (platform/hdmi.h). The
// simulated unit is not the HDMI-matrix model, so the pages never call it;
// it keeps the bindings so that the library links and behaves.
//
// Running configuration:
//   hdmi.user.NAME       binding of account NAME: "MODE PORT PORT ..." (logical ports)
// Hardware model (state):
//   sim.hdmi.saves       how often the library's configuration file was saved
#include "platform/hdmi.h"

#include <string.h>

#include <string>

#include "platform/masks.h"
#include "platform/sal.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

constexpr char kUserPrefix[] = "hdmi.user.";
constexpr char kSavesKey[] = "sim.hdmi.saves";
constexpr size_t kMaxName = 32; // a user name

int32_t enter(const char *function)
{
    store_open();
    return sim_fail_check(function);
}

} // namespace

int32_t hdmi_user_info_get(const char *name, hdmi_user_binding_t *binding)
{
    if (int32_t rc = enter(__func__))
        return rc;
    if (!name || !binding)
        return SYS_ERR_NULL_POINTER;
    memset(binding, 0, sizeof *binding);
    std::string text;
    int32_t rc = store_lookup(STORE_CONFIG, kUserPrefix + std::string(name, strnlen(name, kMaxName)), text);
    if (rc == SYS_ERR_ENTRY_NOT_FOUND)
        return SYS_ERR_OK;
    if (rc)
        return rc;
    char *end = nullptr;
    binding->mode = uint32_t(strtoul(text.c_str(), &end, 10));
    for (const char *p = end; *p;) {
        unsigned long port = strtoul(p + 1, &end, 10);
        if (end == p + 1 || port >= sys_logic_port_num_ret())
            return SYS_ERR_STORE;
        portmask_set(binding->ports, uint32_t(port));
        p = end;
    }
    return SYS_ERR_OK;
}

int32_t hdmi_user_info_set(const char *name, const hdmi_user_binding_t *binding, int32_t flag)
{
    if (int32_t rc = enter(__func__))
        return rc;
    if (!name || !binding)
        return SYS_ERR_NULL_POINTER;
    const std::string key = kUserPrefix + std::string(name, strnlen(name, kMaxName));
    if (flag == HDMI_USER_DELETE)
        return store_del(STORE_CONFIG, key);
    if (flag != HDMI_USER_STORE || binding->mode > HDMI_MODE_PRESET)
        return SYS_ERR_INPUT;
    std::string text = std::to_string(binding->mode);
    for (uint32_t port = 0; port < sys_logic_port_num_ret(); port++)
        if (portmask_test(binding->ports, port))
            text += " " + std::to_string(port);
    return store_put(STORE_CONFIG, key, text);
}

int32_t hdmi_config_file_save(void)
{
    if (int32_t rc = enter(__func__))
        return rc;
    std::string count;
    long n = store_get(STORE_STATE, kSavesKey, count) ? strtol(count.c_str(), nullptr, 10) : 0;
    return store_put(STORE_STATE, kSavesKey, std::to_string(n + 1));
}
