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
#include <string_view>

#include "platform/masks.h"
#include "platform/sal.h"
#include "sim/codec.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

constexpr char kUserPrefix[] = "hdmi.user.";
constexpr char kSavesKey[] = "sim.hdmi.saves";
constexpr size_t kMaxName = 32; // a user name

// "MODE PORT PORT ..."; false when it does not read back.
bool parse_binding(std::string_view text, hdmi_user_binding_t &binding)
{
    bool first = true;
    return sim::for_each_item(text, ' ', [&](std::string_view item) {
        if (!first) {
            uint32_t port;
            if (!sim::parse_number(item, port, 0, int64_t(sys_logic_port_num_ret()) - 1))
                return false;
            portmask_set(binding.ports, port);
            return true;
        }
        first = false;
        return sim::parse_number(item, binding.mode);
    });
}

} // namespace

int32_t hdmi_user_info_get(const char *name, hdmi_user_binding_t *binding)
{
    if (int32_t rc = sim_enter(__func__, name, binding))
        return rc;
    memset(binding, 0, sizeof *binding);
    std::string text;
    int32_t rc = store_lookup(STORE_CONFIG, kUserPrefix + std::string(name, strnlen(name, kMaxName)), text);
    if (rc == SYS_ERR_ENTRY_NOT_FOUND)
        return SYS_ERR_OK;
    if (rc)
        return rc;
    return parse_binding(text, *binding) ? SYS_ERR_OK : SYS_ERR_STORE;
}

int32_t hdmi_user_info_set(const char *name, const hdmi_user_binding_t *binding, int32_t flag)
{
    if (int32_t rc = sim_enter(__func__, name, binding))
        return rc;
    const std::string key = kUserPrefix + std::string(name, strnlen(name, kMaxName));
    if (flag == HDMI_USER_DELETE)
        return store_del(STORE_CONFIG, key);
    if (flag != HDMI_USER_STORE || binding->mode > HDMI_MODE_PRESET)
        return SYS_ERR_INPUT;
    std::string text = std::to_string(binding->mode);
    for (uint32_t port = 0; port < sys_logic_port_num_ret(); port++)
        if (portmask_test(binding->ports, port)) {
            text += ' ';
            text += std::to_string(port);
        }
    return store_put(STORE_CONFIG, key, text);
}

int32_t hdmi_config_file_save(void)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    return sim::count_up(STORE_STATE, kSavesKey);
}
