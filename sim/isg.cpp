// The IP source guard binding table of the simulated unit (platform/isg.h).
//
// Running configuration:
//   isg.bind.I   the binding in entry I:
//                "IP VID PORT KIND WITHMAC MAC MASK LEASE",
//                e.g. "192.168.1.20 10 4 0 0 00:00:00:00:00:00 0.0.0.0 0"
//   isg.port.P.state, isg.port.P.mode   source guard and verification mode
//   isg.db.type, isg.db.timeout, isg.db.writeDelay, isg.db.server,
//   isg.db.filename                      where the binding database is kept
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

// Every binding key is this prefix followed by a decimal index. bind_index strips exactly strlen
// of the prefix, so it relies on the key having been listed under this prefix.
constexpr char kBindPrefix[] = "isg.bind.";
// Indexes run from 0 to 127. bind_slot reports SYS_ERR_TABLE_FULL once all 128 keys exist, and
// sys_isg_bindingMaxEntryNum_ret reports this same count.
constexpr uint32_t kBindEntries = 128;
// sal_isg_bind_entry_set rejects any kind above this value with SYS_ERR_INPUT.
constexpr uint32_t kMaxBindKind = SYS_ISG_KIND_HIDDEN;

// For example, index 5 gives "isg.bind.5".
std::string bind_key(uint32_t index) { return kBindPrefix + std::to_string(index); }

// Writes the eight space-separated fields in the order bind_parse reads them back. The MAC is
// written as lowercase two-digit hex pairs, and the used field is not stored.
std::string bind_text(const sys_isg_bind_entry_t &e)
{
    // 18 bytes hold six hex pairs and five colons (17 characters) plus the terminator.
    char mac[18] = {};
    snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", e.mac[0], e.mac[1], e.mac[2], e.mac[3], e.mac[4],
             e.mac[5]);
    return sim::ipv4_text(e.ip) + " " + std::to_string(e.vid) + " " + std::to_string(e.port) + " " +
           std::to_string(e.kind) + " " + std::to_string(e.with_mac) + " " + mac + " " + sim::ipv4_text(e.mask) + " " +
           std::to_string(e.lease);
}

// Accepts six colon-separated hex fields, each bounded by 0xff. The second loop writes `mac` only
// after all six have parsed, so a failure leaves the caller's bytes unchanged.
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
    // Zeroing first gives a defined result for fields the text does not carry, such as used.
    memset(&e, 0, sizeof e);
    std::string_view f[8];
    uint32_t with_mac = 0;
    if (!sim::split_fields(text, ' ', f, 8) || !sim::parse_ipv4(f[0], e.ip) || !sim::parse_number(f[1], e.vid) ||
        !sim::parse_number(f[2], e.port) || !sim::parse_number(f[3], e.kind) ||
        !sim::parse_number(f[4], with_mac) || !mac_parse(f[5], e.mac) || !sim::parse_ipv4(f[6], e.mask) ||
        !sim::parse_number(f[7], e.lease)) {
        // Cleared again because fields before the one that failed may already have been written,
        // and callers expect an all-zero entry on failure.
        memset(&e, 0, sizeof e);
        return false;
    }
    // Any nonzero stored value reads back as 1.
    e.with_mac = with_mac ? 1 : 0;
    // used is set only on a successful read. An empty or unreadable slot therefore shows used 0 to
    // callers of sal_isg_bind_entry_get.
    e.used = 1;
    return true;
}

// The index of a stored key "isg.bind.I"; false for anything else.
bool bind_index(std::string_view key, uint32_t &index)
{
    // The range 0 to kBindEntries-1 rejects keys such as "isg.bind.200" or "isg.bind.x", so only
    // real slots count.
    return sim::parse_number(key.substr(strlen(kBindPrefix)), index, 0, kBindEntries - 1);
}

// `index` := the entry of the IP and VLAN of `entry` among the bindings
// stored (read in `w`), or with `or_free` the first free entry:
// SYS_ERR_ENTRY_NOT_FOUND or SYS_ERR_TABLE_FULL when there is none.
int32_t bind_slot(StoreWrite &w, const sys_isg_bind_entry_t &entry, bool or_free, uint32_t &index)
{
    // The listing goes through `w`, so the caller's later put or del happens in the same write
    // that this lookup read.
    std::vector<StoreEntry> entries;
    if (int32_t rc = w.list(STORE_CONFIG, kBindPrefix, entries))
        return rc;
    // Every valid index is marked, even one whose value does not parse. The free search therefore
    // never overwrites an existing key.
    bool taken[kBindEntries] = {};
    for (const StoreEntry &s : entries) {
        sys_isg_bind_entry_t e;
        // `index` doubles as the loop's parse target, so on a match it already holds the matching
        // slot.
        if (!bind_index(s.key, index))
            continue;
        taken[index] = true;
        // Only the IP and VLAN identify a binding. A set with the same IP and VLAN but a different
        // port, kind or MAC replaces the old entry in its own slot.
        if (bind_parse(s.value, e) && e.ip == entry.ip && e.vid == entry.vid)
            return SYS_ERR_OK;
    }
    if (!or_free)
        return SYS_ERR_ENTRY_NOT_FOUND;
    // The lowest free index is taken. For example, with keys 0, 1 and 3 stored, a new binding
    // lands at index 2.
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
    // The entry is zeroed before the range check, so an out-of-range index also leaves the caller
    // with an all-zero entry.
    memset(entry, 0, sizeof *entry);
    if (index >= kBindEntries)
        return SYS_ERR_OUT_OF_RANGE;
    std::string text;
    int32_t rc = store_lookup(STORE_CONFIG, bind_key(index), text);
    // An empty slot is not an error: the caller sees used 0.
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
    // IP 0, a VLAN outside SYS_VLAN_MIN to SYS_VLAN_MAX, a kind above kMaxBindKind or a with_mac
    // flag other than 0 or 1 is rejected. The mask, lease and MAC bytes are stored as given.
    if (entry->ip == 0 || entry->vid < SYS_VLAN_MIN || entry->vid > SYS_VLAN_MAX || entry->kind > kMaxBindKind ||
        entry->with_mac > 1)
        return SYS_ERR_INPUT;
    if (entry->port >= sim::kLogicalPorts)
        return SYS_ERR_PORT_ID;
    StoreWrite w;
    uint32_t index;
    // With or_free set, a matching IP and VLAN reuses its slot, and otherwise the first free index
    // is taken. A full table returns SYS_ERR_TABLE_FULL with nothing written.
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
    // Only the entry's IP and VLAN are used to find the slot. No match returns
    // SYS_ERR_ENTRY_NOT_FOUND.
    if (int32_t rc = bind_slot(w, *entry, false, index))
        return rc;
    w.del(STORE_CONFIG, bind_key(index));
    return w.commit();
}

int32_t sim_isg_bind_add(const char *ip, uint32_t vid, uint32_t port, uint32_t kind, int32_t lease,
                         const char *mac)
{
    if (int32_t rc = store_open())
        return rc;
    sys_isg_bind_entry_t entry = {};
    // A null or unparsable IP returns before any other field is looked at.
    if (!ip || !sim::parse_ipv4(ip, entry.ip))
        return SYS_ERR_INPUT;
    // Bindings added here always carry the all-ones mask.
    entry.mask = 0xffffffff;
    // A null or empty MAC leaves with_mac 0 and the MAC bytes zero.
    if (mac && *mac) {
        if (!mac_parse(mac, entry.mac))
            return SYS_ERR_MAC_ADDR;
        entry.with_mac = 1;
    }
    entry.vid = vid;
    entry.port = port;
    entry.kind = kind;
    entry.lease = lease;
    entry.used = 1;
    // The VLAN, kind and port are checked only inside sal_isg_bind_entry_set, so their errors come
    // back from here unchanged.
    return sal_isg_bind_entry_set(&entry);
}

int32_t sim_isg_bind_list(std::string &out)
{
    // Cleared first, so a failing store_open leaves the output empty.
    out.clear();
    if (int32_t rc = store_open())
        return rc;
    // Looking each index up in turn yields lines in ascending index order, as "index ip vid port
    // kind". Unreadable slots are skipped.
    for (uint32_t index = 0; index < kBindEntries; ++index) {
        std::string text;
        sys_isg_bind_entry_t e;
        if (store_get(STORE_CONFIG, bind_key(index), text) && bind_parse(text, e))
            out += std::to_string(index) + " " + sim::ipv4_text(e.ip) + " " + std::to_string(e.vid) + " " +
                   std::to_string(e.port) + " " + std::to_string(e.kind) + "\n";
    }
    return SYS_ERR_OK;
}

int32_t sal_isg_portCurrentEntryNum_get(uint32_t port, uint32_t *count)
{
    if (int32_t rc = sim_enter(__func__, count))
        return rc;
    *count = 0;
    // The count is already zeroed, so an out-of-range port also reports 0.
    if (port >= sim::kLogicalPorts)
        return SYS_ERR_OUT_OF_RANGE;
    std::vector<StoreEntry> entries;
    if (int32_t rc = store_list(STORE_CONFIG, kBindPrefix, entries))
        return rc;
    for (const StoreEntry &s : entries) {
        sys_isg_bind_entry_t e;
        uint32_t index;
        // Keys under the prefix that are not valid indexes, and values that do not parse, are not
        // counted.
        if (bind_index(s.key, index) && bind_parse(s.value, e) && e.port == port)
            ++*count;
    }
    return SYS_ERR_OK;
}

namespace {

// For example, port 3 and "state" give "isg.port.3.state".
std::string port_key(uint32_t port, const char *what)
{
    return "isg.port." + std::to_string(port) + "." + what;
}

constexpr char kDbType[] = "isg.db.type";
constexpr char kDbTimeout[] = "isg.db.timeout";
constexpr char kDbWriteDelay[] = "isg.db.writeDelay";
constexpr char kDbServer[] = "isg.db.server";
constexpr char kDbFile[] = "isg.db.filename";

// A stored text into a field of `size` bytes, cut to fit with its end.
void stored_text(const char *key, char *field, size_t size)
{
    std::string text;
    // The result is not checked: an absent key leaves the text empty and copies nothing.
    store_get(STORE_CONFIG, key, text);
    const size_t n = text.size() < size ? text.size() : size - 1;
    memcpy(field, text.data(), n);
}

} // namespace

int32_t sal_isg_port_get(uint32_t port, uint32_t *state, uint32_t *mode)
{
    if (int32_t rc = sim_enter(__func__, state, mode))
        return rc;
    if (port >= sim::kLogicalPorts)
        return SYS_ERR_OUT_OF_RANGE;
    // An absent state reads as 0, and the range is 0 to 1. The mode below defaults to 0 with no
    // bound.
    if (int32_t rc = sim::stored_number<uint32_t>(STORE_CONFIG, port_key(port, "state"), 0, *state, 0, 1))
        return rc;
    return sim::stored_number<uint32_t>(STORE_CONFIG, port_key(port, "mode"), 0, *mode);
}

int32_t sal_isg_port_set(uint32_t port, uint32_t state, uint32_t mode)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    if (port >= sim::kLogicalPorts)
        return SYS_ERR_OUT_OF_RANGE;
    // Only the state is range-checked; the mode is stored as given.
    if (state > 1)
        return SYS_ERR_INPUT;
    StoreWrite w;
    // Both keys go into one write and are committed together.
    w.put(STORE_CONFIG, port_key(port, "state"), std::to_string(state));
    w.put(STORE_CONFIG, port_key(port, "mode"), std::to_string(mode));
    return w.commit();
}

int32_t sal_isg_db_get(sys_isg_db_t *db)
{
    if (int32_t rc = sim_enter(__func__, db))
        return rc;
    // The zeroing also supplies the terminators that stored_text leaves out.
    memset(db, 0, sizeof *db);
    // An absent type reads as SYS_ISG_DB_NONE, and the range is 0 to SYS_ISG_DB_REMOTE.
    if (int32_t rc = sim::stored_number<uint32_t>(STORE_CONFIG, kDbType, SYS_ISG_DB_NONE, db->type, 0,
                                                  SYS_ISG_DB_REMOTE))
        return rc;
    if (int32_t rc = sim::stored_number<uint32_t>(STORE_CONFIG, kDbTimeout, 0, db->timeout))
        return rc;
    if (int32_t rc = sim::stored_number<uint32_t>(STORE_CONFIG, kDbWriteDelay, 0, db->write_delay))
        return rc;
    stored_text(kDbServer, db->server, sizeof db->server);
    stored_text(kDbFile, db->filename, sizeof db->filename);
    return SYS_ERR_OK;
}

int32_t sal_isg_db_set(const sys_isg_db_t *db)
{
    if (int32_t rc = sim_enter(__func__, db))
        return rc;
    if (db->type > SYS_ISG_DB_REMOTE)
        return SYS_ERR_INPUT;
    // strnlen equal to the array size means the field has no terminator. For example, a 64-byte
    // server array holding 64 non-NUL bytes is refused with SYS_ERR_STRING.
    const size_t server = strnlen(db->server, sizeof db->server);
    const size_t file = strnlen(db->filename, sizeof db->filename);
    if (server == sizeof db->server || file == sizeof db->filename)
        return SYS_ERR_STRING;
    StoreWrite w;
    w.put(STORE_CONFIG, kDbType, std::to_string(db->type));
    w.put(STORE_CONFIG, kDbTimeout, std::to_string(db->timeout));
    w.put(STORE_CONFIG, kDbWriteDelay, std::to_string(db->write_delay));
    // The view of exactly the measured length stores the text without its terminator.
    w.put(STORE_CONFIG, kDbServer, std::string_view(db->server, server));
    w.put(STORE_CONFIG, kDbFile, std::string_view(db->filename, file));
    return w.commit();
}

int32_t sal_isg_db_clear(void)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    StoreWrite w;
    // Only the binding keys are removed; the port and database settings stay.
    w.del_prefix(STORE_CONFIG, kBindPrefix);
    return w.commit();
}
