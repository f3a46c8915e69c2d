// The first-hop guards of the simulated unit (platform/guards.h): the VLANs
// with DHCP snooping or ARP inspection, the per-port counters and the DHCP
// option 82 circuit IDs. The simple values are rows of platform/settings.def.
//
// Running configuration:
//   dhcpSnooping.vlans, dai.vlans      VLAN list, "1,10-20"
//   dhcpOpt82.port.P.cid.VID           circuit ID text of port P and a VLAN
// Hardware model (state, set with `switchsim state-set`):
//   dhcpSnooping.port.P.mib            five counters, "F CHADDR UNTRUST OPT82 INVALID"
//   dai.port.P.mib                     six counters, "F SMAC DMAC SIP DIP IPMAC"
#include "platform/guards.h"

#include <string.h>

#include <algorithm>

#include <string>
#include <vector>

#include "platform/masks.h"
#include "sim/codec.h"
#include "sim/profile.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

constexpr char kSnoopVlans[] = "dhcpSnooping.vlans";
constexpr char kDaiVlans[] = "dai.vlans";

int32_t vlans_get(const char *function, const char *key, sys_vlanmask_t *mask)
{
    if (int32_t rc = sim_enter(function, mask))
        return rc;
    vlanmask_clear(*mask);
    std::string text;
    int32_t rc = store_lookup(STORE_CONFIG, key, text);
    // A key that was never written means no VLAN has the feature, which is success, not an error.
    if (rc == SYS_ERR_ENTRY_NOT_FOUND)
        return SYS_ERR_OK;
    if (rc)
        return rc;
    // Parses into a scratch mask and copies it only when the whole text parses, so malformed text
    // reads as no VLANs rather than a partial set.
    sys_vlanmask_t parsed;
    vlanmask_clear(parsed);
    if (sim::parse_ranges(text, SYS_VLAN_MIN, SYS_VLAN_MAX,
                          [&](uint32_t first, uint32_t last) { vlanmask_set_range(parsed, first, last); }))
        *mask = parsed;
    return SYS_ERR_OK;
}

// Reads the stored list, changes one VLAN and writes the range text back through a single
// StoreWrite, with commit's code as the result.
int32_t vlan_set(const char *function, const char *key, uint32_t vid, uint32_t enable)
{
    if (int32_t rc = sim_enter(function))
        return rc;
    if (vid < SYS_VLAN_MIN || vid > SYS_VLAN_MAX)
        return SYS_ERR_VLAN_ID;
    StoreWrite w;
    std::string text;
    sys_vlanmask_t mask;
    vlanmask_clear(mask);
    if (w.get(STORE_CONFIG, key, text) == SYS_ERR_OK)
        sim::parse_ranges(text, SYS_VLAN_MIN, SYS_VLAN_MAX,
                          [&](uint32_t first, uint32_t last) { vlanmask_set_range(mask, first, last); });
    if (enable)
        vlanmask_set(mask, vid);
    else
        mask.bits[vid / 32] &= ~(1u << (vid % 32));
    // Clearing VLAN 15 from "1,10-20" leaves VLANs 1, 10-14 and 16-20 in the mask, and that mask's
    // range form is stored.
    text = sim::ranges_text(SYS_VLAN_MIN, SYS_VLAN_MAX, [&](uint32_t v) { return vlanmask_test(mask, v); });
    // An empty mask deletes the key instead of storing empty text, so "none enabled" and "never
    // set" both read back through vlans_get's not-found path.
    if (text.empty())
        w.del(STORE_CONFIG, key);
    else
        w.put(STORE_CONFIG, key, text);
    return w.commit();
}

// For example, ("dai", 3) gives "dai.port.3.mib", the state key named in the header.
std::string mib_key(const char *feature, uint32_t port)
{
    return std::string(feature) + ".port." + std::to_string(port) + ".mib";
}

// Counters absent or unreadable read as zero.
int32_t mib_get(const char *function, const char *feature, uint32_t port, uint32_t *counters, size_t count)
{
    if (int32_t rc = sim_enter(function, counters))
        return rc;
    if (port >= sim::kLogicalPorts)
        return SYS_ERR_OUT_OF_RANGE;
    // Zeroed before the lookup so a missing key returns all zeros; zeroed again on a parse failure
    // because parse_numbers may have filled some counters first.
    memset(counters, 0, count * sizeof *counters);
    std::string text;
    int32_t rc = store_lookup(STORE_STATE, mib_key(feature, port), text);
    if (rc == SYS_ERR_ENTRY_NOT_FOUND)
        return SYS_ERR_OK;
    if (rc)
        return rc;
    if (!sim::parse_numbers(text, ' ', counters, count))
        memset(counters, 0, count * sizeof *counters);
    return SYS_ERR_OK;
}

int32_t mib_clear(const char *function, const char *feature, uint32_t port)
{
    if (int32_t rc = sim_enter(function))
        return rc;
    if (port >= sim::kLogicalPorts)
        return SYS_ERR_OUT_OF_RANGE;
    // Clearing deletes the state entry, and a missing entry still returns SYS_ERR_OK, so clearing
    // twice succeeds.
    int32_t rc = store_del(STORE_STATE, mib_key(feature, port));
    return rc == SYS_ERR_ENTRY_NOT_FOUND ? SYS_ERR_OK : rc;
}

// For example, port 2 gives "dhcpOpt82.port.2.cid.", and the VLAN number is appended to form each
// key.
std::string cid_prefix(uint32_t port) { return "dhcpOpt82.port." + std::to_string(port) + ".cid."; }

} // namespace

// Each wrapper passes its own __func__, so sim_enter and failure rules see the public function's
// name.
int32_t sal_dhcp_snooping_vlanmask_enable_get(sys_vlanmask_t *mask) { return vlans_get(__func__, kSnoopVlans, mask); }
int32_t sal_dhcp_snooping_vlan_enable_set(uint32_t vid, uint32_t enable)
{
    return vlan_set(__func__, kSnoopVlans, vid, enable);
}
int32_t sal_dai_vlanmask_enable_get(sys_vlanmask_t *mask) { return vlans_get(__func__, kDaiVlans, mask); }
int32_t sal_dai_vlan_enable_set(uint32_t vid, uint32_t enable) { return vlan_set(__func__, kDaiVlans, vid, enable); }

int32_t sal_dhcp_snooping_portMib_get(uint32_t port, uint32_t *counters)
{
    return mib_get(__func__, "dhcpSnooping", port, counters, SYS_DHCP_SNOOPING_MIB_COUNT);
}
int32_t sal_dhcp_snooping_portMib_clear(uint32_t port) { return mib_clear(__func__, "dhcpSnooping", port); }
int32_t sal_dai_portMib_get(uint32_t port, uint32_t *counters)
{
    return mib_get(__func__, "dai", port, counters, SYS_DAI_MIB_COUNT);
}
int32_t sal_dai_portMib_clear(uint32_t port) { return mib_clear(__func__, "dai", port); }

int32_t sal_dhcp_option82_circuitID_get(uint32_t port, sys_opt82_cid_entry_t *entries)
{
    if (int32_t rc = sim_enter(__func__, entries))
        return rc;
    if (port >= sim::kLogicalPorts)
        return SYS_ERR_OUT_OF_RANGE;
    memset(entries, 0, SYS_OPT82_CID_ENTRIES * sizeof *entries);
    const std::string prefix = cid_prefix(port);
    std::vector<StoreEntry> stored;
    if (int32_t rc = store_list(STORE_CONFIG, prefix, stored))
        return rc;
    // n counts the filled entries; at most SYS_OPT82_CID_ENTRIES are filled and the rest stay
    // zeroed.
    size_t n = 0;
    for (const StoreEntry &s : stored) {
        uint32_t vid;
        // Skipped are entries past the table size, keys whose suffix is not a VLAN in
        // SYS_VLAN_MIN..SYS_VLAN_MAX, and empty values.
        if (n == SYS_OPT82_CID_ENTRIES ||
            !sim::parse_number(std::string_view(s.key).substr(prefix.size()), vid, SYS_VLAN_MIN, SYS_VLAN_MAX) ||
            s.value.empty())
            continue;
        entries[n].vid = vid;
        // Copies at most SYS_OPT82_CID_LEN bytes, so a longer stored text is cut.
        memcpy(entries[n].circuit_id, s.value.data(),
               std::min<size_t>(s.value.size(), SYS_OPT82_CID_LEN));
        ++n;
    }
    // Sorting by VLAN ID makes the order independent of how store_list returns keys.
    std::sort(entries, entries + n, [](const auto &a, const auto &b) { return a.vid < b.vid; });
    return SYS_ERR_OK;
}

int32_t sal_dhcp_option82_circuitID_set(uint32_t port, const sys_opt82_cid_entry_t *entry)
{
    if (int32_t rc = sim_enter(__func__, entry))
        return rc;
    if (port >= sim::kLogicalPorts)
        return SYS_ERR_OUT_OF_RANGE;
    if (entry->vid < SYS_VLAN_MIN || entry->vid > SYS_VLAN_MAX)
        return SYS_ERR_VLAN_ID;
    const std::string prefix = cid_prefix(port);
    const std::string key = prefix + std::to_string(entry->vid);
    // strnlen stops at SYS_OPT82_CID_LEN, so a circuit_id without a terminator is cut there.
    const std::string text(entry->circuit_id, strnlen(entry->circuit_id, SYS_OPT82_CID_LEN));
    StoreWrite w;
    // An empty circuit ID removes the VLAN's entry; the key is deleted only when the get finds it.
    if (text.empty()) {
        std::string old;
        if (w.get(STORE_CONFIG, key, old) == SYS_ERR_OK)
            w.del(STORE_CONFIG, key);
        return w.commit();
    }
    std::vector<StoreEntry> stored;
    if (int32_t rc = w.list(STORE_CONFIG, prefix, stored))
        return rc;
    bool present = false;
    for (const StoreEntry &s : stored)
        present = present || s.key == key;
    // Replacing an existing VLAN's ID never hits the limit; only a new VLAN is refused when
    // SYS_OPT82_CID_ENTRIES keys already exist for the port.
    if (!present && stored.size() >= SYS_OPT82_CID_ENTRIES)
        return SYS_ERR_TABLE_FULL;
    w.put(STORE_CONFIG, key, text);
    return w.commit();
}
