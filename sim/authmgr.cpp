// Port authentication on the simulated unit (platform/authmgr.h).
//
// Running configuration:
//   auth.type.T       type T (1 802.1X, 2 MAC-based) on: "1", off: "0"
//   auth.userFmt      the RADIUS user-name format "A B C"
//   auth.port.P       the settings of physical port P, the fields of
//                     sys_authmgr_port_cfg_t in order: "CTRL HOSTMODE O1 O2 O3
//                     DOT1X MAC M1 M2 M3 REAUTH GUEST MAXHOSTS VLANASSIGN
//                     REAUTHPERIOD INACT QUIET MAXEAP TXPERIOD SUPP SRV"
//   auth.mac.I        MAC account I (0 to 255): "MAC VLAN REAUTH INACT CTRL",
//                     the MAC as 12 hexadecimal digits
// (the guest VLAN and the accounting settings are rows of settings.def).
//
// Hardware model (state), the current sessions, in the order of their MACs
// (a port's end when its link goes down, all of them at a restart):
//   sim.auth.sess.MAC "IDHIGH IDLOW TYPE PORT STATE OPVLAN AUTHVLAN AUTHREAUTH
//                     AUTHINACT SESSTIME INACTTIME QUIETTIME"
//   sim.auth.sessNext the number of the next session
#include "platform/authmgr.h"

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

// The configuration keys live in STORE_CONFIG and the session keys in STORE_STATE. A session key
// ends in its MAC as 12 zero-padded hexadecimal digits, so the text order of the keys matches the
// numeric order of the MACs.
constexpr char kTypeKey[] = "auth.type.";
constexpr char kUserFmtKey[] = "auth.userFmt";
constexpr char kPortPrefix[] = "auth.port.";
constexpr char kMacPrefix[] = "auth.mac.";
constexpr char kSessPrefix[] = "sim.auth.sess.";
constexpr char kSessNextKey[] = "sim.auth.sessNext";
constexpr size_t kPortFields = 21;
constexpr size_t kSessFields = 12;
// The factory max-hosts value, and also the highest count sal_authmgr_portMaxHost_set accepts (0
// is allowed).
constexpr uint32_t kMaxHosts = 256;

// The factory settings of a port: control force authorized, multiple
// authentications, 802.1X then MAC-based, RADIUS, VLAN assignment static.
constexpr uint32_t kPortDefaults[kPortFields] = {1, 3, 1, 2, 0, 0, 0, 1, 0, 0, 0,
                                                 0, kMaxHosts, 2, 3600, 60, 60, 2, 30, 30, 30};

// The field numbers of the stored port text.
enum port_field : size_t {
    // The type order and the method order each take three slots, so the numbers run CTRL 0, MODE
    // 1, ORDER 2-4, DOT1X 5, MAC 6, METHOD 7-9, REAUTH 10 and so on up to SRV 20, which matches
    // kPortDefaults position by position.
    F_CTRL, F_MODE, F_ORDER, F_DOT1X = F_ORDER + 3, F_MAC, F_METHOD, F_REAUTH = F_METHOD + 3, F_GUEST,
    F_MAXHOSTS, F_VLANASSIGN, F_REAUTHPERIOD, F_INACT, F_QUIET, F_MAXEAP, F_TXPERIOD, F_SUPP, F_SRV,
};
// Adding a field without raising kPortFields would shift every stored port text, so the build
// stops here instead.
static_assert(F_SRV + 1 == kPortFields);

// Port 3, for example, gives "auth.port.3".
std::string port_key(uint32_t port) { return kPortPrefix + std::to_string(port); }

// The fields of a stored port text; the factory settings when it does not
// read back.
void port_fields(std::string_view text, uint32_t *f)
{
    // An absent row or a malformed row is replaced as a whole by the factory settings, never field
    // by field.
    if (text.empty() || !sim::parse_numbers(text, ' ', f, kPortFields))
        memcpy(f, kPortDefaults, sizeof kPortDefaults);
}

void port_record(const uint32_t *f, sys_authmgr_port_cfg_t &cfg)
{
    // Zeroing first covers any members and padding not set below. Each field narrowed here is
    // bounded by its setter (flags to 1, EAP requests to UINT8_MAX, max hosts to 256, timers to
    // UINT16_MAX), so values written through the setters survive the casts.
    memset(&cfg, 0, sizeof cfg);
    cfg.ctrl = f[F_CTRL];
    cfg.host_mode = f[F_MODE];
    for (size_t i = 0; i < SYS_AUTHMGR_ORDER_NUM; ++i) {
        cfg.type_order[i] = f[F_ORDER + i];
        cfg.method_order[i] = f[F_METHOD + i];
    }
    cfg.dot1x_enbl = uint8_t(f[F_DOT1X]);
    cfg.mac_enbl = uint8_t(f[F_MAC]);
    cfg.reauth_enbl = uint8_t(f[F_REAUTH]);
    cfg.guest_vlan_enbl = uint8_t(f[F_GUEST]);
    cfg.max_hosts = uint16_t(f[F_MAXHOSTS]);
    cfg.vlan_assign = f[F_VLANASSIGN];
    cfg.reauth_period = f[F_REAUTHPERIOD];
    cfg.inact_timeout = uint16_t(f[F_INACT]);
    cfg.quiet_period = uint16_t(f[F_QUIET]);
    cfg.max_eap_req = uint8_t(f[F_MAXEAP]);
    cfg.eap_tx_period = uint16_t(f[F_TXPERIOD]);
    cfg.supp_timeout = uint16_t(f[F_SUPP]);
    cfg.srv_timeout = uint16_t(f[F_SRV]);
}

// Sets `count` fields of a physical port from `first` on, each at most its
// `max` (SYS_ERR_INPUT otherwise), in one write.
int32_t port_fields_set(const char *function, uint32_t port, size_t first, std::initializer_list<uint32_t> values,
                        uint32_t max)
{
    // The error from sim_enter comes first, then the port error, then the range error.
    if (int32_t rc = sim_enter(function))
        return rc;
    if (!sim::port_is_physical(port))
        return SYS_ERR_PORT_ID;
    // Every value is checked against the same max before anything is read, so a rejected call
    // leaves the stored row untouched.
    for (uint32_t v : values)
        if (v > max)
            return SYS_ERR_INPUT;
    // The row is read and written through the same StoreWrite, so the read-modify-write commits as
    // one. A port with no row gets the full factory settings with only these fields changed.
    StoreWrite w;
    std::string text;
    w.get(STORE_CONFIG, port_key(port), text);
    uint32_t f[kPortFields];
    port_fields(text, f);
    // The caller keeps first plus the number of values inside kPortFields; the widest use is
    // METHOD, whose three values end at index 9.
    size_t at = first;
    for (uint32_t v : values)
        f[at++] = v;
    w.put(STORE_CONFIG, port_key(port), sim::numbers_text(f, kPortFields, ' '));
    return w.commit();
}

// The largest 48-bit value, used as the bound when a MAC is parsed from hex.
constexpr uint64_t kMacMax = 0xffffffffffffull;

// Reads the bytes big-endian, so 00:11:22:33:44:55 becomes 0x001122334455.
uint64_t mac_number(const uint8_t *mac)
{
    uint64_t n = 0;
    for (int i = 0; i < 6; ++i)
        n = n << 8 | mac[i];
    return n;
}
// The inverse of mac_number: the lowest byte of n goes to mac[5], and each shift moves down one
// byte.
void mac_bytes(uint64_t n, uint8_t *mac)
{
    for (int i = 5; i >= 0; --i, n >>= 8)
        mac[i] = uint8_t(n);
}
// The value is always 12 lowercase digits, e.g. 0x1122334455 gives "001122334455"; buf holds 12
// digits plus the terminator.
std::string mac_hex(uint64_t n)
{
    char buf[13];
    snprintf(buf, sizeof buf, "%012llx", (unsigned long long)n);
    return buf;
}

// A stored MAC account; false when it does not read back.
bool account_parse(std::string_view text, sys_authmgr_mac_local_t &a)
{
    std::string_view f[5];
    uint64_t mac;
    memset(&a, 0, sizeof a);
    // The text must hold exactly five space-separated fields. A sixth field stays glued to the
    // CTRL field and fails its number parse. The MAC must be exactly 12 digits, because parse_hex
    // alone would accept leading zeros beyond that.
    if (!sim::split_fields(text, ' ', f, 5) || f[0].size() != 12 || !sim::parse_hex(f[0], kMacMax, mac) ||
        !sim::parse_number(f[1], a.vlan) || !sim::parse_number(f[2], a.reauth_period) ||
        !sim::parse_number(f[3], a.inact_timeout) || !sim::parse_number(f[4], a.ctrl)) {
        // Zeroed again because the failing parse may already have filled some members; a failure
        // always leaves a all zero.
        memset(&a, 0, sizeof a);
        return false;
    }
    mac_bytes(mac, a.mac);
    return true;
}
// The index of a stored account key; false for another key.
bool account_index(std::string_view key, uint32_t &index)
{
    // The key is expected to start with kMacPrefix, as it does when it comes from a prefix
    // listing. "auth.mac.17" gives 17, while an index past the account table fails.
    return sim::parse_number(key.substr(strlen(kMacPrefix)), index, 0, SYS_AUTHMGR_MAC_ACCOUNTS - 1);
}

} // namespace

int32_t sal_authmgr_typeEnbl_get(uint32_t type, uint32_t *enable)
{
    if (int32_t rc = sim_enter(__func__, enable))
        return rc;
    // Only the two known types are accepted, and only after sim_enter has passed.
    if (type != SYS_AUTHMGR_TYPE_DOT1X && type != SYS_AUTHMGR_TYPE_MAC)
        return SYS_ERR_INPUT;
    std::string text;
    *enable = store_get(STORE_CONFIG, kTypeKey + std::to_string(type), text) && text == "1";
    return SYS_ERR_OK;
}

int32_t sal_authmgr_typeEnbl_set(uint32_t type, uint32_t enable)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    if ((type != SYS_AUTHMGR_TYPE_DOT1X && type != SYS_AUTHMGR_TYPE_MAC) || enable > 1)
        return SYS_ERR_INPUT;
    return store_put(STORE_CONFIG, kTypeKey + std::to_string(type), enable ? "1" : "0");
}

int32_t sal_authmgr_radiusUserFmt_get(int32_t *three)
{
    if (int32_t rc = sim_enter(__func__, three))
        return rc;
    std::string text;
    int32_t f[3];
    // An absent or malformed row reads as three zeros. All three values are copied, so the
    // caller's buffer must hold three.
    if (!store_get(STORE_CONFIG, kUserFmtKey, text) || !sim::parse_numbers(text, ' ', f, 3))
        f[0] = f[1] = f[2] = 0;
    memcpy(three, f, sizeof f);
    return SYS_ERR_OK;
}

int32_t sal_authmgr_radiusUserFmt_set(int32_t a, int32_t b, int32_t c)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    // No range check: any three values are stored as given.
    const int32_t f[3] = {a, b, c};
    return store_put(STORE_CONFIG, kUserFmtKey, sim::numbers_text(f, 3, ' '));
}

int32_t sal_authmgr_portCfg_get(uint32_t port, sys_authmgr_port_cfg_t *cfg)
{
    if (int32_t rc = sim_enter(__func__, cfg))
        return rc;
    if (!sim::port_is_physical(port))
        return SYS_ERR_PORT_ID;
    std::string text;
    // The result is not checked: port_fields turns empty or unreadable text into the factory
    // settings.
    store_get(STORE_CONFIG, port_key(port), text);
    uint32_t f[kPortFields];
    port_fields(text, f);
    port_record(f, *cfg);
    return SYS_ERR_OK;
}

int32_t sal_authmgr_portTypeEnbl_set(uint32_t port, uint32_t type, uint32_t enable)
{
    // The type is checked here, before port_fields_set, so sim_enter is called separately. The
    // order is still entry error, then port error, then input error, as in port_fields_set.
    if (type != SYS_AUTHMGR_TYPE_DOT1X && type != SYS_AUTHMGR_TYPE_MAC) {
        if (int32_t rc = sim_enter(__func__))
            return rc;
        return sim::port_is_physical(port) ? SYS_ERR_INPUT : SYS_ERR_PORT_ID;
    }
    return port_fields_set(__func__, port, type == SYS_AUTHMGR_TYPE_DOT1X ? F_DOT1X : F_MAC, {enable}, 1);
}

int32_t sal_authmgr_portMode_set(uint32_t port, uint32_t mode)
{
    // A max of UINT32_MAX leaves mode, VLAN assignment, control and reauthentication period
    // without any range check.
    return port_fields_set(__func__, port, F_MODE, {mode}, UINT32_MAX);
}
int32_t sal_authmgr_portOrder_set(uint32_t port, uint32_t o1, uint32_t o2, uint32_t o3)
{
    // Each slot of the order accepts 0 up to SYS_AUTHMGR_TYPE_MAC.
    return port_fields_set(__func__, port, F_ORDER, {o1, o2, o3}, SYS_AUTHMGR_TYPE_MAC);
}
int32_t sal_authmgr_portMethodOrder_set(uint32_t port, uint32_t m1, uint32_t m2, uint32_t m3)
{
    return port_fields_set(__func__, port, F_METHOD, {m1, m2, m3}, 3);
}
int32_t sal_authmgr_portGuestVlanEnbl_set(uint32_t port, uint32_t enable)
{
    return port_fields_set(__func__, port, F_GUEST, {enable}, 1);
}
int32_t sal_authmgr_portVlanAssign_set(uint32_t port, uint32_t value)
{
    return port_fields_set(__func__, port, F_VLANASSIGN, {value}, UINT32_MAX);
}
int32_t sal_authmgr_portCtrl_set(uint32_t port, uint32_t ctrl)
{
    return port_fields_set(__func__, port, F_CTRL, {ctrl}, UINT32_MAX);
}
int32_t sal_authmgr_portMaxHost_set(uint32_t port, uint32_t hosts)
{
    return port_fields_set(__func__, port, F_MAXHOSTS, {hosts}, kMaxHosts);
}
int32_t sal_authmgr_portReauthEnbl_set(uint32_t port, uint32_t enable)
{
    return port_fields_set(__func__, port, F_REAUTH, {enable}, 1);
}
int32_t sal_authmgr_portReauthPeriod_set(uint32_t port, uint32_t seconds)
{
    return port_fields_set(__func__, port, F_REAUTHPERIOD, {seconds}, UINT32_MAX);
}
int32_t sal_authmgr_portInactTimeout_set(uint32_t port, uint32_t seconds)
{
    return port_fields_set(__func__, port, F_INACT, {seconds}, UINT16_MAX);
}
int32_t sal_authmgr_portQuietPeriod_set(uint32_t port, uint32_t seconds)
{
    return port_fields_set(__func__, port, F_QUIET, {seconds}, UINT16_MAX);
}
int32_t sal_authmgr_portEapTxPeriod_set(uint32_t port, uint32_t seconds)
{
    return port_fields_set(__func__, port, F_TXPERIOD, {seconds}, UINT16_MAX);
}
int32_t sal_authmgr_portSuppTimeout_set(uint32_t port, uint32_t seconds)
{
    return port_fields_set(__func__, port, F_SUPP, {seconds}, UINT16_MAX);
}
int32_t sal_authmgr_portSrvTimeout_set(uint32_t port, uint32_t seconds)
{
    return port_fields_set(__func__, port, F_SRV, {seconds}, UINT16_MAX);
}
int32_t sal_authmgr_portMaxEapReq_set(uint32_t port, uint32_t count)
{
    return port_fields_set(__func__, port, F_MAXEAP, {count}, UINT8_MAX);
}

int32_t sal_authmgr_macauthLocalInfo_getByIdx(uint32_t index, sys_authmgr_mac_local_t *account)
{
    if (int32_t rc = sim_enter(__func__, account))
        return rc;
    // An empty or unreadable slot inside the range reads as an all-zero account with SYS_ERR_OK,
    // not as an error.
    if (index >= SYS_AUTHMGR_MAC_ACCOUNTS)
        return SYS_ERR_OUT_OF_RANGE;
    std::string text;
    if (!store_get(STORE_CONFIG, kMacPrefix + std::to_string(index), text) || !account_parse(text, *account))
        memset(account, 0, sizeof *account);
    return SYS_ERR_OK;
}

int32_t sal_authmgr_macauthLocalInfo_set(sys_authmgr_mac_local_t account)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    const uint64_t mac = mac_number(account.mac);
    // A MAC of all zeros is rejected before the store is touched.
    if (mac == 0)
        return SYS_ERR_MAC_ADDR;
    StoreWrite w;
    std::vector<StoreEntry> entries;
    w.list(STORE_CONFIG, kMacPrefix, entries);
    // used marks only rows that read back. An unreadable row counts as free, and its slot may be
    // overwritten below.
    bool used[SYS_AUTHMGR_MAC_ACCOUNTS] = {};
    int64_t slot = -1;
    for (const StoreEntry &e : entries) {
        uint32_t index;
        sys_authmgr_mac_local_t a;
        if (!account_index(e.key, index) || !account_parse(e.value, a))
            continue;
        used[index] = true;
        // A MAC that is already stored keeps its slot, so setting it again updates the account
        // rather than adding a second copy.
        if (mac_number(a.mac) == mac)
            slot = index;
    }
    // Otherwise the lowest free index is taken: with 0, 1 and 3 in use, the account goes to 2. The
    // loop ends at the first free slot.
    for (uint32_t i = 0; slot < 0 && i < SYS_AUTHMGR_MAC_ACCOUNTS; ++i)
        if (!used[i])
            slot = i;
    if (slot < 0)
        return SYS_ERR_TABLE_FULL;
    // Written in the layout account_parse reads back: the 12-digit MAC, then VLAN, REAUTH, INACT
    // and CTRL.
    w.put(STORE_CONFIG, kMacPrefix + std::to_string(slot),
          mac_hex(mac) + " " + std::to_string(account.vlan) + " " + std::to_string(account.reauth_period) + " " +
              std::to_string(account.inact_timeout) + " " + std::to_string(account.ctrl));
    return w.commit();
}

int32_t sal_authmgr_macauthLocalInfo_del(uint32_t high, uint32_t low)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    // The MAC is built from high's 32 bits and the low 16 bits of low: high 0x00112233 with low
    // 0x4455 gives 0x001122334455.
    const uint64_t mac = uint64_t(high) << 16 | (low & 0xffff);
    StoreWrite w;
    std::vector<StoreEntry> entries;
    w.list(STORE_CONFIG, kMacPrefix, entries);
    for (const StoreEntry &e : entries) {
        sys_authmgr_mac_local_t a;
        // Only the first matching account is deleted. When no account matches, nothing is
        // committed and SYS_ERR_ENTRY_NOT_FOUND is returned.
        if (account_parse(e.value, a) && mac_number(a.mac) == mac) {
            w.del(STORE_CONFIG, e.key);
            return w.commit();
        }
    }
    return SYS_ERR_ENTRY_NOT_FOUND;
}

int32_t sal_authmgr_sessCnt_get(uint32_t *count)
{
    if (int32_t rc = sim_enter(__func__, count))
        return rc;
    uint32_t n = 0;
    // Every key under the prefix is counted, including rows that would not parse. On a store error
    // the count is left unwritten.
    if (int32_t rc = store_each(STORE_STATE, kSessPrefix, [&](std::string_view, std::string_view) {
            ++n;
            return true;
        }))
        return rc;
    *count = n;
    return SYS_ERR_OK;
}

int32_t sal_authmgr_sessInfo_getByIdx(uint32_t index, sys_authmgr_sess_info_t *info)
{
    if (int32_t rc = sim_enter(__func__, info))
        return rc;
    // Zeroed first, so a not-found result leaves zeros in info.
    memset(info, 0, sizeof *info);
    uint32_t at = 0;
    bool found = false;
    // Rows are counted in store order, the same rows sessCnt_get counts, and the walk stops at the
    // index-th row. An unreadable row at that position is reported as not found rather than
    // skipped. The return value of store_each is not checked.
    store_each(STORE_STATE, kSessPrefix, [&](std::string_view key, std::string_view value) {
        if (at++ != index)
            return true;
        uint64_t mac;
        uint32_t f[kSessFields];
        if (sim::parse_hex(key.substr(strlen(kSessPrefix)), kMacMax, mac) &&
            sim::parse_numbers(value, ' ', f, kSessFields)) {
            found = true;
            mac_bytes(mac, info->mac);
            info->id_high = f[0];
            info->id_low = f[1];
            info->type = f[2];
            info->port = f[3];
            info->state = f[4];
            info->op_vlan = f[5];
            info->auth_vlan = f[6];
            info->auth_reauth = f[7];
            info->auth_inact = f[8];
            info->sess_time = f[9];
            info->inact_time = f[10];
            info->quiet_time = f[11];
        }
        return false;
    });
    return found ? SYS_ERR_OK : SYS_ERR_ENTRY_NOT_FOUND;
}

// args is a null-terminated list: the MAC, then either "none" to end that MAC's session (nothing
// may follow it) or a port followed by the numbers.
int32_t sim_auth_session_cmd(char **args)
{
    uint8_t mac[6];
    if (sys_util_str2Mac(args[0], mac) != SYS_ERR_OK)
        return SYS_ERR_INPUT;
    const std::string key = kSessPrefix + mac_hex(mac_number(mac));
    if (strcmp(args[1], "none") == 0)
        return args[2] ? SYS_ERR_INPUT : store_del(STORE_STATE, key);
    sys_logic_port_t port;
    if (sys_port_uStr2lPort(args[1], &port) != SYS_ERR_OK || !sim::port_is_physical(port))
        return SYS_ERR_INPUT;
    // TYPE STATE, then the optional numbers, 0 when not given.
    uint32_t f[kSessFields] = {};
    f[3] = port;
    // The n-th number goes to field given[n]: TYPE, STATE, then OPVLAN through QUIETTIME. For
    // example, "1 2 10" sets TYPE 1, STATE 2 and OPVLAN 10, and leaves the rest 0.
    const size_t given[] = {2, 4, 5, 6, 7, 8, 9, 10, 11};
    size_t n = 0;
    for (; args[2 + n]; ++n) {
        // More than nine numbers, or anything that is not a number, rejects the whole command.
        if (n >= sizeof given / sizeof *given || !sim::parse_number(std::string_view(args[2 + n]), f[given[n]]))
            return SYS_ERR_INPUT;
    }
    // At least TYPE and STATE are required.
    if (n < 2)
        return SYS_ERR_INPUT;
    StoreWrite w;
    std::string text;
    uint32_t next = 1;
    // When there is no counter yet, numbering starts at 1.
    if (w.get(STORE_STATE, kSessNextKey, text) == SYS_ERR_OK)
        sim::parse_number(text, next);
    // IDHIGH is always 1 and IDLOW is the counter, which is then bumped. A session that already
    // exists for this MAC is replaced, since the key is the same, and gets a new id.
    f[0] = 1;
    f[1] = next;
    w.put(STORE_STATE, kSessNextKey, std::to_string(next + 1));
    w.put(STORE_STATE, key, sim::numbers_text(f, kSessFields, ' '));
    return w.commit();
}

// Removes every session within the caller's write; nothing happens until the caller commits.
void sim_auth_sessions_clear(StoreWrite &w) { w.del_prefix(STORE_STATE, kSessPrefix); }

void sim_auth_port_down(StoreWrite &w, uint32_t port)
{
    std::vector<StoreEntry> sessions;
    w.list(STORE_STATE, kSessPrefix, sessions);
    for (const StoreEntry &e : sessions) {
        uint32_t f[kSessFields];
        // Only rows that read back and whose PORT field matches are deleted; unreadable rows stay.
        // The caller commits.
        if (sim::parse_numbers(e.value, ' ', f, kSessFields) && f[3] == port)
            w.del(STORE_STATE, e.key);
    }
}
