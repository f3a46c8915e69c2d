// The simulated unit's management addresses (platform/addressing.h).
//
// Running configuration (STORE_CONFIG), what the sets store:
//   sys.ip.address, sys.ip.mask   static IPv4 address (absent: 192.168.1.254
//                                 and 255.255.255.0)
//   sys.ip.gateway                static IPv4 gateway (absent: none)
//   sys.ip.dhcp                   DHCP client (platform/settings.def)
//   sys.dns.K.I                   DNS server I (0, 1) of kind K (0, 1)
//   sys.ipv6.address, sys.ipv6.prefix, sys.ipv6.gateway
//                                 static IPv6 address, prefix and gateway
//   sys.ipv6.dhcp6c, sys.ipv6.autoconf   (platform/settings.def)
//   l3.intf.VID                   a routing interface: "ADDRESS MASK"
//                                 (`switchsim l3-intf`)
//
// The network around the unit (STORE_STATE, set with switchsim):
//   sim.dhcp.address, .mask, .gateway, .dns1, .dns2   the DHCP server's
//                                 lease (`switchsim dhcp-server`)
//   sim.ra.prefix, sim.ra.router  the router's advertised prefix
//                                 ("2001:db8:1::/64") and its address
//                                 (`switchsim router-prefix`)
// and what sal_sys_ipv6Address_set / _ipv6Gateway_set put in force
// (sim.ipv6.address "ADDRESS/PREFIX", sim.ipv6.gateway), forgotten by
// sal_sys_ipv6_rebuild and by a restart.
//
// In force: IPv4 the static values, or with DHCP on the lease's (nothing
// without a server); IPv6 always the link-local address made from the
// unit's MAC (var/sim/fw_env "ethaddr"), plus in static mode the static
// address, with auto-configuration the router's prefix with the same
// interface identifier. Nothing here touches the host's network: the unit
// keeps answering on its loopback address whatever its management address.
#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/addressing.h"
#include "platform/guards.h"
#include "platform/masks.h"
#include "platform/sal.h"
#include "platform/service.h"
#include "platform/settings.h"
#include "platform/unit_path.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

// The static address and mask in force when sys.ip.address and sys.ip.mask are absent.
constexpr char kDefaultIp[] = "192.168.1.254";
constexpr char kDefaultMask[] = "255.255.255.0";
// Used when var/sim/fw_env has no ethaddr line or its value does not parse as a MAC.
constexpr char kDefaultMac[] = "02:53:57:00:00:01";
constexpr char kL3Prefix[] = "l3.intf.";

std::string config_or(const char *key, const char *fallback)
{
    // v starts as the fallback and store_get's return is ignored, so the fallback is what stays
    // when no value is read.
    std::string v = fallback;
    store_get(STORE_CONFIG, key, v);
    return v;
}

std::string state_or(const char *key, const char *fallback = "")
{
    std::string v = fallback;
    store_get(STORE_STATE, key, v);
    return v;
}

// Empty or unparseable text gives 0, which stands for no address throughout this file.
uint32_t ip_of(const std::string &text)
{
    uint32_t ip = 0;
    return text.empty() || sys_util_str2Ip(text.c_str(), &ip) ? 0 : ip;
}

std::string ip_text(uint32_t ip)
{
    char buf[SYS_IP_STR_LEN] = {};
    sys_util_ip2Str(ip, buf);
    return buf;
}

// A switch of platform/settings.def read from the store, without the
// getter's failure check (so a rule for the getter hits the page's own call).
bool switch_on(const char *key) { return config_or(key, "0") == "1"; }
// Only the text "1" turns a switch on; absent or any other text is off.
bool dhcp_on() { return switch_on("sys.ip.dhcp"); }

bool ipv6_of(const std::string &text, uint8_t *out)
{
    // Cleared first, so a failure leaves ::, which ipv6_none then treats as no address.
    std::memset(out, 0, SYS_IPV6_LEN);
    return !text.empty() && inet_pton(AF_INET6, text.c_str(), out) == 1;
}

std::string ipv6_text(const uint8_t *a)
{
    char buf[SYS_IPV6_STR_LEN] = {};
    inet_ntop(AF_INET6, a, buf, sizeof buf);
    return buf;
}

bool ipv6_none(const uint8_t *a)
{
    static const uint8_t zero[SYS_IPV6_LEN] = {};
    return std::memcmp(a, zero, SYS_IPV6_LEN) == 0;
}

// "ADDRESS/PREFIX" into its parts; false on anything else.
bool split_prefixed(const std::string &text, uint8_t *address, uint32_t &prefix)
{
    const size_t slash = text.find('/');
    if (slash == std::string::npos || !ipv6_of(text.substr(0, slash), address))
        return false;
    char *end = nullptr;
    const unsigned long n = std::strtoul(text.c_str() + slash + 1, &end, 10);
    // Rejects an empty prefix, trailing characters and values above 128: "2001:db8:1::/64" gives
    // 64, while "2001:db8:1::/" and "…/64x" fail.
    if (end == text.c_str() + slash + 1 || *end || n > 128)
        return false;
    prefix = uint32_t(n);
    return true;
}

std::string dns_key(uint32_t kind, uint32_t index)
{
    return "sys.dns." + std::to_string(kind) + "." + std::to_string(index);
}

// The unit's MAC address from the boot loader's environment.
void unit_mac(uint8_t mac[6])
{
    std::string text = kDefaultMac;
    std::ifstream in(unit_path("/var/sim/fw_env"));
    // A starts-with test; the last ethaddr line wins, and a missing file keeps the default.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ethaddr=", 0) == 0)
            text = line.substr(8);
    if (sys_util_str2Mac(text.c_str(), mac) != SYS_ERR_OK)
        sys_util_str2Mac(kDefaultMac, mac);
}

// The modified EUI-64 interface identifier of the MAC into bytes 8 to 15.
void put_interface_id(uint8_t *address)
{
    uint8_t mac[6];
    unit_mac(mac);
    // Flips bit 0x02 of the first byte and puts ff fe in the middle: 00:11:22:33:44:55 gives
    // 0211:22ff:fe33:4455.
    const uint8_t id[8] = {uint8_t(mac[0] ^ 0x02), mac[1], mac[2], 0xff, 0xfe, mac[3], mac[4], mac[5]};
    std::memcpy(address + 8, id, sizeof id);
}

const char *scope_of(const uint8_t *a)
{
    // fe80::/10 is Link and fec0::/10 is Site; anything else, :: included, is Global.
    if (a[0] == 0xfe && (a[1] & 0xc0) == 0x80)
        return "Link";
    if (a[0] == 0xfe && (a[1] & 0xc0) == 0xc0)
        return "Site";
    return "Global";
}

struct InForce6 {
    uint8_t address[SYS_IPV6_LEN];
    uint32_t prefix;
};

// The IPv6 addresses in force, link-local first.
std::vector<InForce6> ipv6_in_force()
{
    std::vector<InForce6> out;
    // The link-local address fe80::/64 with the MAC's interface identifier is always present and
    // always first.
    InForce6 ll{};
    ll.address[0] = 0xfe;
    ll.address[1] = 0x80;
    put_interface_id(ll.address);
    ll.prefix = 64;
    out.push_back(ll);
    const bool dhcp6 = switch_on("sys.ipv6.dhcp6c"), autoconf = switch_on("sys.ipv6.autoconf");
    InForce6 a{};
    // Auto-configuration takes precedence over DHCPv6; with DHCPv6 alone only the link-local
    // address is in force.
    if (autoconf) {
        // A prefix longer than 64 is ignored, since the interface identifier overwrites bytes 8 to
        // 15.
        if (split_prefixed(state_or("sim.ra.prefix"), a.address, a.prefix) && a.prefix <= 64) {
            put_interface_id(a.address);
            out.push_back(a);
        }
    } else if (!dhcp6) {
        std::string applied;
        // An address applied with sal_sys_ipv6Address_set takes precedence over the configured one
        // until a rebuild.
        if (!store_get(STORE_STATE, "sim.ipv6.address", applied))
            applied = config_or("sys.ipv6.address", "") + "/" + config_or("sys.ipv6.prefix", "0");
        // :: or a prefix of 0 is not an address in force.
        if (split_prefixed(applied, a.address, a.prefix) && !ipv6_none(a.address) && a.prefix > 0)
            out.push_back(a);
    }
    return out;
}

// The IPv4 address and mask in force: the lease's with DHCP on (0 without
// a server), else the static ones.
void ipv4_in_force(uint32_t &address, uint32_t &mask)
{
    const bool dhcp = dhcp_on();
    address = ip_of(dhcp ? state_or("sim.dhcp.address") : config_or("sys.ip.address", kDefaultIp));
    mask = ip_of(dhcp ? state_or("sim.dhcp.mask") : config_or("sys.ip.mask", kDefaultMask));
}

int32_t put_ipv6(StoreDb db, const char *key, const uint8_t *address)
{
    // :: deletes the key rather than storing "::".
    return ipv6_none(address) ? store_del(db, key) : store_put(db, key, ipv6_text(address));
}

} // namespace

int32_t sal_sys_macAddr_get(uint8_t *mac, uint32_t)
{
    if (int32_t rc = sim_check(__func__, mac))
        return rc;
    unit_mac(mac);
    return SYS_ERR_OK;
}

// ---- IPv4 ----------------------------------------------------------------------

int32_t sal_sys_staticIp_get(uint32_t *address, uint32_t *mask)
{
    // Returns the configured values even while DHCP is on; sal_sys_ip_get gives those in force.
    if (int32_t rc = sim_enter(__func__, address, mask))
        return rc;
    *address = ip_of(config_or("sys.ip.address", kDefaultIp));
    *mask = ip_of(config_or("sys.ip.mask", kDefaultMask));
    return SYS_ERR_OK;
}

int32_t sal_sys_ip_set(uint32_t address, uint32_t mask)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    StoreWrite w;
    // Neither value is checked; both are written in one commit.
    w.put(STORE_CONFIG, "sys.ip.address", ip_text(address));
    w.put(STORE_CONFIG, "sys.ip.mask", ip_text(mask));
    return w.commit();
}

int32_t sal_sys_ip_get(uint32_t *address, uint32_t *mask)
{
    if (int32_t rc = sim_enter(__func__, address, mask))
        return rc;
    ipv4_in_force(*address, *mask);
    return SYS_ERR_OK;
}

int32_t sal_sys_staticGateway_get(uint32_t *gateway)
{
    if (int32_t rc = sim_enter(__func__, gateway))
        return rc;
    *gateway = ip_of(config_or("sys.ip.gateway", ""));
    return SYS_ERR_OK;
}

int32_t sal_sys_gateway_get(uint32_t *gateway)
{
    if (int32_t rc = sim_enter(__func__, gateway))
        return rc;
    *gateway = dhcp_on() ? ip_of(state_or("sim.dhcp.gateway")) : ip_of(config_or("sys.ip.gateway", ""));
    return SYS_ERR_OK;
}

int32_t sal_sys_gateway_set(uint32_t gateway)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    // 0 removes the static gateway.
    return gateway ? store_put(STORE_CONFIG, "sys.ip.gateway", ip_text(gateway))
                   : store_del(STORE_CONFIG, "sys.ip.gateway");
}

// ---- DNS servers -------------------------------------------------------------------

int32_t sal_sys_dnsNameServer_get(uint32_t kind, uint32_t index, char *text)
{
    if (int32_t rc = sim_enter(__func__, text))
        return rc;
    text[0] = '\0';
    // DNS servers given by DHCP come from the lease, and only while DHCP is on.
    if (kind > SYS_DNS_IPV4_DHCP || index > 1)
        return SYS_ERR_INPUT;
    std::string v;
    if (kind == SYS_DNS_IPV4_DHCP)
        v = dhcp_on() ? state_or(index ? "sim.dhcp.dns2" : "sim.dhcp.dns1") : "";
    else
        store_get(STORE_CONFIG, dns_key(kind, index), v);
    // Copied with snprintf, so a longer stored value is cut to SYS_DNS_STR_LEN - 1 characters.
    std::snprintf(text, SYS_DNS_STR_LEN, "%s", v.c_str());
    return SYS_ERR_OK;
}

int32_t sal_sys_dnsNameServer_set(uint32_t kind, uint32_t index, const char *text)
{
    if (int32_t rc = sim_enter(__func__, text))
        return rc;
    // Empty text deletes the server. Otherwise the text must parse for its kind's family, and it
    // is stored as given, not rewritten.
    if (kind > SYS_DNS_IPV6 || index > 1 || std::strlen(text) >= SYS_DNS_STR_LEN)
        return SYS_ERR_INPUT;
    if (!*text)
        return store_del(STORE_CONFIG, dns_key(kind, index));
    uint8_t buf[SYS_IPV6_LEN];
    if (inet_pton(kind == SYS_DNS_IPV6 ? AF_INET6 : AF_INET, text, buf) != 1)
        return kind == SYS_DNS_IPV6 ? SYS_ERR_INPUT : SYS_ERR_IPV4_ADDR;
    return store_put(STORE_CONFIG, dns_key(kind, index), text);
}

// ---- IPv6 ----------------------------------------------------------------------

int32_t sal_sys_staticIpv6Address_get(uint8_t *address, uint8_t *prefix)
{
    if (int32_t rc = sim_enter(__func__, address, prefix))
        return rc;
    // A missing or unparseable address gives ::, and atoi turns a missing or bad prefix into 0.
    ipv6_of(config_or("sys.ipv6.address", ""), address);
    *prefix = uint8_t(std::atoi(config_or("sys.ipv6.prefix", "0").c_str()));
    return SYS_ERR_OK;
}

int32_t sal_sys_staticIpv6Address_set(const uint8_t *address, uint8_t prefix)
{
    if (int32_t rc = sim_enter(__func__, address))
        return rc;
    if (prefix > 128)
        return SYS_ERR_INPUT;
    StoreWrite w;
    // :: clears both keys, so the static address goes out of force.
    if (ipv6_none(address)) {
        w.del(STORE_CONFIG, "sys.ipv6.address");
        w.del(STORE_CONFIG, "sys.ipv6.prefix");
    } else {
        w.put(STORE_CONFIG, "sys.ipv6.address", ipv6_text(address));
        w.put(STORE_CONFIG, "sys.ipv6.prefix", std::to_string(prefix));
    }
    return w.commit();
}

int32_t sal_sys_ipv6Address_set(const uint8_t *address, uint8_t prefix)
{
    if (int32_t rc = sim_enter(__func__, address))
        return rc;
    if (prefix > 128)
        return SYS_ERR_INPUT;
    // Stored only in STORE_STATE; ipv6_in_force prefers it in static mode, and a rebuild or
    // restart removes it.
    return store_put(STORE_STATE, "sim.ipv6.address", ipv6_text(address) + "/" + std::to_string(prefix));
}

int32_t sal_sys_staticIpv6Gateway_get(uint8_t *gateway)
{
    if (int32_t rc = sim_enter(__func__, gateway))
        return rc;
    ipv6_of(config_or("sys.ipv6.gateway", ""), gateway);
    return SYS_ERR_OK;
}

int32_t sal_sys_staticIpv6Gateway_set(const uint8_t *gateway)
{
    if (int32_t rc = sim_enter(__func__, gateway))
        return rc;
    return put_ipv6(STORE_CONFIG, "sys.ipv6.gateway", gateway);
}

int32_t sal_sys_ipv6Gateway_get(uint8_t *gateway)
{
    if (int32_t rc = sim_enter(__func__, gateway))
        return rc;
    // Chosen the same way as the addresses: the router while a prefix is advertised, nothing with
    // DHCPv6 alone, else the applied gateway or the configured one.
    const bool dhcp6 = switch_on("sys.ipv6.dhcp6c"), autoconf = switch_on("sys.ipv6.autoconf");
    std::string v;
    if (autoconf)
        v = state_or("sim.ra.prefix").empty() ? "" : state_or("sim.ra.router");
    else if (!dhcp6 && !store_get(STORE_STATE, "sim.ipv6.gateway", v))
        v = config_or("sys.ipv6.gateway", "");
    ipv6_of(v, gateway);
    return SYS_ERR_OK;
}

int32_t sal_sys_ipv6Gateway_set(const uint8_t *gateway)
{
    if (int32_t rc = sim_enter(__func__, gateway))
        return rc;
    // "::" is a gateway put in force: none, until a rebuild or a restart.
    return store_put(STORE_STATE, "sim.ipv6.gateway", ipv6_text(gateway));
}

int32_t sal_sys_ipv6_rebuild(void)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    StoreWrite w;
    // The deletions are staged in `w` and only take effect with its commit.
    sim_addressing_restart(w);
    return w.commit();
}

// Takes the caller's StoreWrite, so the applied IPv6 values are forgotten in the same commit as
// the caller's other writes.
void sim_addressing_restart(StoreWrite &w)
{
    w.del(STORE_STATE, "sim.ipv6.address");
    w.del(STORE_STATE, "sim.ipv6.gateway");
}

// ---- Routing interfaces ------------------------------------------------------------

int32_t sal_l3_intf_dump(uint32_t *count, sys_l3_intf_t **list)
{
    if (int32_t rc = sim_enter(__func__, count, list))
        return rc;
    *count = 0;
    *list = nullptr;
    std::vector<StoreEntry> rows;
    if (int32_t rc = store_list(STORE_CONFIG, kL3Prefix, rows))
        return rc;
    std::vector<sys_l3_intf_t> out;
    for (const StoreEntry &e : rows) {
        sys_l3_intf_t intf{};
        // sizeof kL3Prefix - 1 is the prefix's length without its terminator; the rest of the key
        // is the VLAN ID.
        intf.vid = uint32_t(std::strtoul(e.key.c_str() + sizeof kL3Prefix - 1, nullptr, 10));
        const size_t blank = e.value.find(' ');
        // A row without a blank between address and mask is skipped.
        if (blank == std::string::npos)
            continue;
        intf.ip = ip_of(e.value.substr(0, blank));
        intf.mask = ip_of(e.value.substr(blank + 1));
        out.push_back(intf);
    }
    if (out.empty())
        return SYS_ERR_OK;
    *list = static_cast<sys_l3_intf_t *>(std::malloc(out.size() * sizeof(sys_l3_intf_t)));
    if (!*list)
        return SYS_ERR_FAILED;
    std::memcpy(*list, out.data(), out.size() * sizeof(sys_l3_intf_t));
    *count = uint32_t(out.size());
    return SYS_ERR_OK;
}

int32_t sal_l3_vlanList_get(sys_vlanmask_t *mask)
{
    if (int32_t rc = sim_enter(__func__, mask))
        return rc;
    vlanmask_clear(*mask);
    std::vector<StoreEntry> rows;
    if (int32_t rc = store_list(STORE_CONFIG, kL3Prefix, rows))
        return rc;
    for (const StoreEntry &e : rows) {
        const unsigned long vid = std::strtoul(e.key.c_str() + sizeof kL3Prefix - 1, nullptr, 10);
        // Keys whose VLAN ID is outside SYS_VLAN_MIN to SYS_VLAN_MAX are skipped.
        if (vid >= SYS_VLAN_MIN && vid <= SYS_VLAN_MAX)
            vlanmask_set(*mask, uint32_t(vid));
    }
    return SYS_ERR_OK;
}

// ---- switchsim ----------------------------------------------------------------------

int32_t sim_l3_intf_set(uint32_t vid, const char *address, const char *mask)
{
    store_open();
    const std::string key = kL3Prefix + std::to_string(vid);
    if (vid < SYS_VLAN_MIN || vid > SYS_VLAN_MAX)
        return SYS_ERR_VLAN_ID;
    // A null address removes the interface; a present one needs a mask, and both are stored
    // reformatted by ip_text.
    if (!address)
        return store_del(STORE_CONFIG, key);
    uint32_t a, m;
    if (!mask || sys_util_str2Ip(address, &a) || sys_util_str2Ip(mask, &m))
        return SYS_ERR_IPV4_ADDR;
    return store_put(STORE_CONFIG, key, ip_text(a) + " " + ip_text(m));
}

int32_t sim_dhcp_server_set(const char *const *values, size_t n)
{
    store_open();
    constexpr const char *kKeys[] = {"sim.dhcp.address", "sim.dhcp.mask", "sim.dhcp.gateway", "sim.dhcp.dns1",
                                     "sim.dhcp.dns2"};
    // n = 1 would be an address with no mask. n = 0 clears the whole lease, and n = 2 sets address
    // and mask and deletes the rest.
    if (n == 1 || n > std::size(kKeys))
        return SYS_ERR_INPUT;
    StoreWrite w;
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        if (i >= n || !values[i] || !*values[i]) {
            w.del(STORE_STATE, kKeys[i]);
            continue;
        }
        uint32_t ip;
        // A bad address returns before the commit, so none of the values take effect.
        if (sys_util_str2Ip(values[i], &ip))
            return SYS_ERR_IPV4_ADDR;
        w.put(STORE_STATE, kKeys[i], ip_text(ip));
    }
    return w.commit();
}

int32_t sim_router_prefix_set(const char *prefix, const char *router)
{
    store_open();
    StoreWrite w;
    if (!prefix) {
        w.del(STORE_STATE, "sim.ra.prefix");
        w.del(STORE_STATE, "sim.ra.router");
        return w.commit();
    }
    uint8_t a[SYS_IPV6_LEN], r[SYS_IPV6_LEN];
    uint32_t len;
    // The prefix must be 1 to 64 long, leaving room for the interface identifier; without a
    // router, fe80::1 is stored.
    if (!split_prefixed(prefix, a, len) || len > 64 || len == 0)
        return SYS_ERR_INPUT;
    if (router && !ipv6_of(router, r))
        return SYS_ERR_INPUT;
    w.put(STORE_STATE, "sim.ra.prefix", ipv6_text(a) + "/" + std::to_string(len));
    w.put(STORE_STATE, "sim.ra.router", router ? ipv6_text(r) : "fe80::1");
    return w.commit();
}

int32_t sim_ifconfig_text(std::string &out)
{
    if (int32_t rc = store_open())
        return rc;
    uint8_t mac[6];
    unit_mac(mac);
    char line[160];
    std::snprintf(line, sizeof line, "eth0      Link encap:Ethernet  HWaddr %02X:%02X:%02X:%02X:%02X:%02X  \n", mac[0],
                  mac[1], mac[2], mac[3], mac[4], mac[5]);
    out = line;
    uint32_t address = 0, mask = 0;
    ipv4_in_force(address, mask);
    if (address)
        out += "          inet addr:" + ip_text(address) + "  Bcast:" + ip_text(address | ~mask) +
               "  Mask:" + ip_text(mask) + "\n";
    for (const InForce6 &a : ipv6_in_force())
        out += "          inet6 addr: " + ipv6_text(a.address) + "/" + std::to_string(a.prefix) +
               " Scope:" + scope_of(a.address) + "\n";
    out += "          UP BROADCAST RUNNING MULTICAST  MTU:1500  Metric:1\n";
    return SYS_ERR_OK;
}
