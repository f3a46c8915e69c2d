// IP conflict prevention on the simulated unit (platform/ip_conflict.h).
//
// Hardware model (state):
//   sim.icp.bind.I         binding entry I in use: "IP PORT KIND",
//                          e.g. "192.168.1.20 4 1"
//   sim.icp.conflict.IP    ports where IP is in conflict, "5,6"
#include "platform/ip_conflict.h"

#include <arpa/inet.h>
#include <string.h>
#include <unistd.h>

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

// The binding entries, read with one scan and kept while the store is
// unchanged (a page reads every entry in turn).
struct Bindings {
    pid_t pid = 0;
    uint64_t generation = 0; // of the store when read; 0: not read
    std::vector<sys_icp_bind_entry_t> entries;
};
Bindings g_bindings;

int32_t read_bindings()
{
    const uint64_t generation = store_generation();
    const pid_t pid = getpid();
    if (generation && generation == g_bindings.generation && pid == g_bindings.pid)
        return SYS_ERR_OK;
    std::vector<sys_icp_bind_entry_t> entries(sys_isg_bindingMaxEntryNum_ret());
    int32_t rc = store_each(STORE_STATE, kBindPrefix, [&](std::string_view key, std::string_view text) {
        std::string_view f[3];
        uint32_t index = 0, ip = 0, port = 0, kind = 0;
        // Exactly "sim.icp.bind.<index>", as the entry's own key is written.
        if (sim::parse_number(key.substr(sizeof kBindPrefix - 1), index) && index < entries.size() &&
            key.substr(sizeof kBindPrefix - 1) == std::to_string(index) &&
            sim::split_fields(text, ' ', f, 3) && sim::parse_ipv4(f[0], ip) && sim::parse_number(f[1], port) &&
            sim::parse_number(f[2], kind)) {
            sys_icp_bind_entry_t &e = entries[index];
            e.ip = ip;
            e.port = port;
            e.kind = kind;
            e.used = 1;
        }
        return true;
    });
    if (rc != SYS_ERR_OK)
        return rc;
    g_bindings.entries = std::move(entries);
    g_bindings.generation = generation;
    g_bindings.pid = pid;
    return SYS_ERR_OK;
}

} // namespace

int32_t sal_icp_bind_entry_get(uint32_t index, sys_icp_bind_entry_t *entry)
{
    if (int32_t rc = sim_enter(__func__, entry))
        return rc;
    memset(entry, 0, sizeof *entry);
    if (index >= sys_isg_bindingMaxEntryNum_ret())
        return SYS_ERR_OUT_OF_RANGE;
    // An entry that cannot be read is unused, as one that does not parse.
    if (read_bindings() == SYS_ERR_OK && index < g_bindings.entries.size())
        *entry = g_bindings.entries[index];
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
