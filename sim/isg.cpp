// The IP source guard binding table of the simulated unit (platform/isg.h).
//
// Running configuration:
//   isg.bind.I   the binding in entry I:
//                "IP VID PORT KIND WITHMAC MAC MASK LEASE",
//                e.g. "192.168.1.20 10 4 0 0 00:00:00:00:00:00 0.0.0.0 0"
#include "platform/isg.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/sal.h"
#include "sim/codec.h"
#include "sim/profile.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

constexpr char kBindPrefix[] = "isg.bind.";
constexpr uint32_t kBindEntries = 128;
constexpr uint32_t kMaxBindKind = SYS_ISG_KIND_HIDDEN;

std::string bind_key(uint32_t index) { return kBindPrefix + std::to_string(index); }

std::string bind_text(const sys_isg_bind_entry_t &e)
{
    char mac[18] = {};
    snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", e.mac[0], e.mac[1], e.mac[2], e.mac[3], e.mac[4],
             e.mac[5]);
    return sim::ipv4_text(e.ip) + " " + std::to_string(e.vid) + " " + std::to_string(e.port) + " " +
           std::to_string(e.kind) + " " + std::to_string(e.with_mac) + " " + mac + " " + sim::ipv4_text(e.mask) + " " +
           std::to_string(e.lease);
}

bool mac_parse(std::string_view text, uint8_t *mac)
{
    std::string_view parts[6];
    uint64_t byte[6];
    if (!sim::split_fields(text, ':', parts, 6))
        return false;
    for (int i = 0; i < 6; ++i)
        if (!sim::parse_hex(parts[i], 0xff, byte[i]))
            return false;
    for (int i = 0; i < 6; ++i)
        mac[i] = uint8_t(byte[i]);
    return true;
}

// A stored entry; false (entry all zero) when it does not read back.
bool bind_parse(std::string_view text, sys_isg_bind_entry_t &e)
{
    memset(&e, 0, sizeof e);
    std::string_view f[8];
    uint32_t with_mac = 0;
    if (!sim::split_fields(text, ' ', f, 8) || !sim::parse_ipv4(f[0], e.ip) || !sim::parse_number(f[1], e.vid) ||
        !sim::parse_number(f[2], e.port) || !sim::parse_number(f[3], e.kind) ||
        !sim::parse_number(f[4], with_mac) || !mac_parse(f[5], e.mac) || !sim::parse_ipv4(f[6], e.mask) ||
        !sim::parse_number(f[7], e.lease)) {
        memset(&e, 0, sizeof e);
        return false;
    }
    e.with_mac = with_mac ? 1 : 0;
    e.used = 1;
    return true;
}

// The index of a stored key "isg.bind.I"; false for anything else.
bool bind_index(std::string_view key, uint32_t &index)
{
    return sim::parse_number(key.substr(strlen(kBindPrefix)), index, 0, kBindEntries - 1);
}

// `index` := the entry of the IP and VLAN of `entry` among the bindings
// stored (read in `w`), or with `or_free` the first free entry:
// SYS_ERR_ENTRY_NOT_FOUND or SYS_ERR_TABLE_FULL when there is none.
int32_t bind_slot(StoreWrite &w, const sys_isg_bind_entry_t &entry, bool or_free, uint32_t &index)
{
    std::vector<StoreEntry> entries;
    if (int32_t rc = w.list(STORE_CONFIG, kBindPrefix, entries))
        return rc;
    bool taken[kBindEntries] = {};
    for (const StoreEntry &s : entries) {
        sys_isg_bind_entry_t e;
        if (!bind_index(s.key, index))
            continue;
        taken[index] = true;
        if (bind_parse(s.value, e) && e.ip == entry.ip && e.vid == entry.vid)
            return SYS_ERR_OK;
    }
    if (!or_free)
        return SYS_ERR_ENTRY_NOT_FOUND;
    for (index = 0; index < kBindEntries; ++index)
        if (!taken[index])
            return SYS_ERR_OK;
    return SYS_ERR_TABLE_FULL;
}

} // namespace

uint32_t sys_isg_bindingMaxEntryNum_ret(void) { return kBindEntries; }

int32_t sal_isg_bind_entry_get(uint32_t index, sys_isg_bind_entry_t *entry)
{
    if (int32_t rc = sim_enter(__func__, entry))
        return rc;
    memset(entry, 0, sizeof *entry);
    if (index >= kBindEntries)
        return SYS_ERR_OUT_OF_RANGE;
    std::string text;
    int32_t rc = store_lookup(STORE_CONFIG, bind_key(index), text);
    if (rc == SYS_ERR_ENTRY_NOT_FOUND)
        return SYS_ERR_OK;
    if (rc == SYS_ERR_OK)
        bind_parse(text, *entry);
    return rc;
}

int32_t sal_isg_bind_entry_set(const sys_isg_bind_entry_t *entry)
{
    if (int32_t rc = sim_enter(__func__, entry))
        return rc;
    if (entry->ip == 0 || entry->vid < SYS_VLAN_MIN || entry->vid > SYS_VLAN_MAX || entry->kind > kMaxBindKind ||
        entry->with_mac > 1)
        return SYS_ERR_INPUT;
    if (entry->port >= sim::kLogicalPorts)
        return SYS_ERR_PORT_ID;
    StoreWrite w;
    uint32_t index;
    if (int32_t rc = bind_slot(w, *entry, true, index))
        return rc;
    w.put(STORE_CONFIG, bind_key(index), bind_text(*entry));
    return w.commit();
}

int32_t sal_isg_bind_entry_del(const sys_isg_bind_entry_t *entry)
{
    if (int32_t rc = sim_enter(__func__, entry))
        return rc;
    StoreWrite w;
    uint32_t index;
    if (int32_t rc = bind_slot(w, *entry, false, index))
        return rc;
    w.del(STORE_CONFIG, bind_key(index));
    return w.commit();
}

int32_t sim_isg_bind_add(const char *ip, uint32_t vid, uint32_t port, uint32_t kind)
{
    if (int32_t rc = store_open())
        return rc;
    sys_isg_bind_entry_t entry = {};
    if (!ip || !sim::parse_ipv4(ip, entry.ip))
        return SYS_ERR_INPUT;
    entry.vid = vid;
    entry.port = port;
    entry.kind = kind;
    entry.used = 1;
    return sal_isg_bind_entry_set(&entry);
}

int32_t sim_isg_bind_list(std::string &out)
{
    out.clear();
    if (int32_t rc = store_open())
        return rc;
    for (uint32_t index = 0; index < kBindEntries; ++index) {
        std::string text;
        sys_isg_bind_entry_t e;
        if (store_get(STORE_CONFIG, bind_key(index), text) && bind_parse(text, e))
            out += std::to_string(index) + " " + sim::ipv4_text(e.ip) + " " + std::to_string(e.vid) + " " +
                   std::to_string(e.port) + " " + std::to_string(e.kind) + "\n";
    }
    return SYS_ERR_OK;
}
