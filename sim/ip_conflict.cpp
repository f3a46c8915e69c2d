// IP conflict prevention on the simulated unit (platform/ip_conflict.h).
//
// Hardware model (state):
//   sim.icp.bind.I         binding entry I in use: "IP PORT KIND",
//                          e.g. "192.168.1.20 4 1"
//   sim.icp.conflict.IP    ports where IP is in conflict, "5,6"
#include "platform/ip_conflict.h"

#include <arpa/inet.h>
#include <string.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/masks.h"
#include "platform/sal.h"
#include "sim/codec.h"
#include "sim/profile.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

constexpr char kBindPrefix[] = "sim.icp.bind.";
constexpr char kConflictPrefix[] = "sim.icp.conflict.";

} // namespace

int32_t sal_icp_bind_entry_get(uint32_t index, sys_icp_bind_entry_t *entry)
{
    if (int32_t rc = sim_enter(__func__, entry))
        return rc;
    memset(entry, 0, sizeof *entry);
    if (index >= sys_isg_bindingMaxEntryNum_ret())
        return SYS_ERR_OUT_OF_RANGE;
    std::string text;
    std::string_view f[3];
    uint32_t ip = 0, port = 0, kind = 0;
    if (!store_get(STORE_STATE, kBindPrefix + std::to_string(index), text) || !sim::split_fields(text, ' ', f, 3) ||
        !sim::parse_ipv4(f[0], ip) || !sim::parse_number(f[1], port) || !sim::parse_number(f[2], kind))
        return SYS_ERR_OK;
    entry->ip = ip;
    entry->port = port;
    entry->kind = kind;
    entry->used = 1;
    return SYS_ERR_OK;
}

int32_t sal_ICP_conflict_get(uint32_t ip, sys_logic_portmask_t *mask)
{
    if (int32_t rc = sim_enter(__func__, mask))
        return rc;
    portmask_clear(*mask);
    std::vector<StoreEntry> conflicts;
    if (int32_t rc = store_list(STORE_STATE, kConflictPrefix, conflicts))
        return rc;
    for (const StoreEntry &e : conflicts) {
        uint32_t address = 0;
        sys_logic_portmask_t ports;
        if (!sim::parse_ipv4(std::string_view(e.key).substr(strlen(kConflictPrefix)), address) ||
            (ip != 0 && address != ip) || !sim_ports_parse(e.value, ports, sim::kLogicalPorts))
            continue;
        portmask_or(*mask, ports);
    }
    return SYS_ERR_OK;
}
