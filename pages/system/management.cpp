// "switch_lan_ipv4_address", "switch_lan_ipv6_address",
// "switch_lan_management_vlan" and "switch_lan_management_ipvlan": how the
// switch itself is reached on the network.
//
// Each page has "get" (level 1) and "set" (level 7). A "set" checks every
// value first; when it passes, the change is applied by a detached child
// after the reply (apply_detached, frontend/process.h), because it can cut
// the browser off. The reply's plain messages say where the switch will be
// reached ("ip:%s"), which field was refused ("value:ip") and which mode
// value was missing ("cgi:dhcp"); the child's failures are not reported.
#include "pages/system/management.h"

#include <arpa/inet.h>
#include <jansson.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "frontend/form.h"
#include "frontend/frame.h"
#include "frontend/json.h"
#include "frontend/messages.h"
#include "frontend/process.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

// The IPv6 addresses in force, one line each: prefix length, scope, address.
constexpr char kIpv6ListCommand[] =
    "ifconfig eth0 | sed -n 's_.*inet6 addr: \\([0-9a-f:]*\\)/\\([0-9]*\\) "
    "Scope:\\(Global\\|Site\\|Link\\)_\\2 \\3 \\1_p'";

constexpr char kRouting[] = "ipv4value:Management vlan IP is related to routing settings";
constexpr char kVidInvalid[] = "VID is invalid";
// The IPv6 static address form value that stands for no address.
constexpr char kNoAddress[] = "NULL";

std::string ipv4_text(uint32_t ip)
{
    char buf[SYS_IP_STR_LEN] = {};
    sys_util_ip2Str(ip, buf);
    return bounded_text(buf, sizeof buf);
}

std::string ipv6_text(const uint8_t *address)
{
    char buf[SYS_IPV6_STR_LEN] = {};
    inet_ntop(AF_INET6, address, buf, sizeof buf);
    return buf;
}

std::string dns_text(uint32_t kind, uint32_t index, step_recorder &step)
{
    char buf[SYS_DNS_STR_LEN] = {};
    step("sys_dnsNameServer_get", sal_sys_dnsNameServer_get(kind, index, buf));
    return bounded_text(buf, sizeof buf);
}

// "<label><value>", as the messages that say where the switch is reached.
void push_labelled(json_t *msgs, const char *label, const char *value)
{
    push_text(msgs, (std::string(label) + value).c_str());
}

// An optional IPv4 value: the address, or 0 (none) with `refused` pushed
// when it is missing or not an address.
uint32_t optional_ipv4(json_t *msgs, const char *name, const char *refused)
{
    uint32_t ip = 0;
    if (!ipv4_parse(form_value(name), ip)) {
        push_text(msgs, refused);
        return 0;
    }
    return ip;
}

// The IPv4 settings of a "set".
struct ipv4_change {
    bool dhcp = false;
    uint32_t address = 0, netmask = 0, gateway = 0;
    std::string dns1, dns2; // "" clears
};

// The IPv6 settings of a "set".
struct ipv6_change {
    bool dhcp = false, autoconf = false;
    bool has_address = false, has_gateway = false;
    uint8_t address[SYS_IPV6_LEN] = {};
    uint32_t prefix = 0;
    uint8_t gateway[SYS_IPV6_LEN] = {};
    std::string dns1, dns2;
    bool set_dns1 = false, set_dns2 = false;
};

// The IPv4 part of a child: static values, or the DHCP client.
void apply_ipv4(const ipv4_change &c)
{
    if (c.dhcp) {
        sal_sys_dhcp_set(1);
        return;
    }
    sal_sys_dhcp_set(0);
    sal_sys_ip_set(c.address, c.netmask);
    sal_sys_gateway_set(c.gateway);
    sal_sys_dnsNameServer_set(SYS_DNS_IPV4, 0, c.dns1.c_str());
    sal_sys_dnsNameServer_set(SYS_DNS_IPV4, 1, c.dns2.c_str());
}

// The static IPv6 address and gateway of a child; true when the address
// changed.
bool apply_ipv6_static(const ipv6_change &c)
{
    bool changed = false;
    if (c.has_address && c.prefix) {
        sal_sys_staticIpv6Address_set(c.address, uint8_t(c.prefix));
        sal_sys_ipv6Address_set(c.address, uint8_t(c.prefix));
        changed = true;
    }
    if (c.has_gateway) {
        sal_sys_staticIpv6Gateway_set(c.gateway);
        sal_sys_ipv6Gateway_set(c.gateway);
    }
    return changed;
}

// The IPv6 modes of a child: auto-configuration and the DHCPv6 client when
// they change, else a rebuild after a changed address.
void apply_ipv6_modes(const ipv6_change &c, bool changed)
{
    uint32_t autoconf = 0, dhcp = 0;
    sal_sys_ipv6Autoconf_get(&autoconf);
    sal_sys_dhcp6c_get(&dhcp);
    if (autoconf != uint32_t(c.autoconf)) {
        sal_sys_ipv6Autoconf_set(c.autoconf);
        changed = true;
    }
    if (dhcp != uint32_t(c.dhcp))
        sal_sys_dhcp6c_set(c.dhcp);
    else if (changed)
        sal_sys_ipv6_rebuild();
}

// The IPv6 static address ("NULL": none), the prefix and the gateway of a
// "set", each refused with its message (-1). Answers 0 or -1.
int read_ipv6_static(json_t *msgs, ipv6_change &c, const char *address, const char *prefix,
                     const char *gateway, const char *const refused[3])
{
    int status = STATUS_OK;
    const char *text = form_value(address);
    if (text && std::strcmp(text, kNoAddress) == 0)
        c.has_address = true;
    else if (ipv6_parse(text, c.address))
        c.has_address = true;
    else {
        push_text(msgs, refused[0]);
        status = STATUS_FAILED;
    }
    if (!form_prefix(prefix, c.prefix)) {
        push_text(msgs, refused[1]);
        c.prefix = 0;
        status = STATUS_FAILED;
    }
    if (ipv6_parse(form_value(gateway), c.gateway))
        c.has_gateway = true;
    else {
        push_text(msgs, refused[2]);
        status = STATUS_FAILED;
    }
    return status;
}

// The addresses in force as "ipv6_address" entries; `raw` gets the
// listing's output.
json_t *ipv6_in_force(std::string &raw)
{
    raw = run_constant_line(kIpv6ListCommand);
    json_ref list(json_array());
    const char *line = raw.c_str();
    for (;;) {
        unsigned char prefix = 0;
        char scope[8] = {}, address[41] = {};
        if (std::sscanf(line, "%hhu %7s %40s", &prefix, scope, address) != 3)
            break;
        json_ref entry(json_object());
        set_text(entry.get(), "address", address);
        set_int(entry.get(), "prefix", prefix);
        set_text(entry.get(), "scope", scope);
        json_array_append_new(list.get(), entry.release());
        line = std::strchr(line, '\n');
        if (!line)
            break;
        ++line;
    }
    return list.release();
}

void set_ipv6_in_force(json_t *result, std::string &raw)
{
    json_ref list(ipv6_in_force(raw));
    if (json_array_size(list.get()))
        json_object_set_new(result, "ipv6_address", list.release());
}

// The IPv4 "get" keys, each name after `prefix`.
int ipv4_read(json_t *result, json_t *msgs, const std::string &prefix)
{
    step_recorder step;
    uint32_t dhcp = 0, static_gw = 0, gw = 0, static_ip = 0, static_mask = 0, ip = 0, mask = 0;
    step("sys_dhcp_get", sal_sys_dhcp_get(&dhcp));
    step("sys_staticGateway_get", sal_sys_staticGateway_get(&static_gw));
    step("sys_gateway_get", sal_sys_gateway_get(&gw));
    const uint32_t kind = dhcp ? SYS_DNS_IPV4_DHCP : SYS_DNS_IPV4;
    const std::string dns1 = dns_text(kind, 0, step), dns2 = dns_text(kind, 1, step);
    step("sys_staticIp_get", sal_sys_staticIp_get(&static_ip, &static_mask));
    step("sys_ip_get", sal_sys_ip_get(&ip, &mask));
    if (step.failed())
        return fail_error(msgs, step.title(), step.rc());
    set_text(result, (prefix + "dhcp_status").c_str(), dhcp ? "enable" : "disable");
    set_text(result, (prefix + "static_gateway").c_str(), ipv4_text(static_gw));
    set_text(result, (prefix + "gateway").c_str(), ipv4_text(gw));
    set_text(result, (prefix + "dns_1").c_str(), dns1);
    set_text(result, (prefix + "dns_2").c_str(), dns2);
    set_text(result, (prefix + "static_ip_address").c_str(), ipv4_text(static_ip));
    set_text(result, (prefix + "static_netmask").c_str(), ipv4_text(static_mask));
    set_text(result, (prefix + "ip_address").c_str(), ipv4_text(ip));
    set_text(result, (prefix + "netmask").c_str(), ipv4_text(mask));
    return STATUS_OK;
}

// The IPv6 values of a "get".
struct ipv6_values {
    uint32_t dhcp = 0, autoconf = 0;
    uint8_t address[SYS_IPV6_LEN] = {}, static_gw[SYS_IPV6_LEN] = {}, gw[SYS_IPV6_LEN] = {};
    uint8_t prefix = 0;
    std::string dns1, dns2;
};

int ipv6_read(json_t *msgs, ipv6_values &v)
{
    step_recorder step;
    step("sys_dhcp6c_get", sal_sys_dhcp6c_get(&v.dhcp));
    step("sys_ipv6Autoconf_get", sal_sys_ipv6Autoconf_get(&v.autoconf));
    step("sys_staticIpv6Address_get", sal_sys_staticIpv6Address_get(v.address, &v.prefix));
    v.dns1 = dns_text(SYS_DNS_IPV6, 0, step);
    v.dns2 = dns_text(SYS_DNS_IPV6, 1, step);
    step("sys_staticIpv6Gateway_get", sal_sys_staticIpv6Gateway_get(v.static_gw));
    step("sys_ipv6Gateway_get", sal_sys_ipv6Gateway_get(v.gw));
    return step.failed() ? fail_error(msgs, step.title(), step.rc()) : STATUS_OK;
}

// "manage_vlan" and "vlan": the VLANs without a routing interface.
int vlan_read(json_t *result, json_t *msgs)
{
    uint32_t mgmt = 0;
    if (int32_t rc = sal_vlan_mgmtVid_get(&mgmt))
        return fail_error(msgs, "get management vlan", rc);
    sys_vlanmask_t routed;
    if (int32_t rc = sal_l3_vlanList_get(&routed))
        return fail_error(msgs, "get L3 vlan", rc);
    set_int(result, "manage_vlan", mgmt);
    const uint32_t count = sal_vlan_adminEntryNum_ret();
    std::string rows = "[";
    rows.reserve(48 * size_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t vid = 0;
        sys_vlan_adminEntry_t entry;
        std::memset(&entry, 0, sizeof entry);
        if (int32_t rc = sal_vlan_adminEntrySort_get(i, &vid, &entry))
            return fail_error(msgs, "get adminEntrySort", rc);
        if (vid < SYS_VLAN_NUM && vlanmask_test(routed, vid))
            continue;
        if (rows.size() > 1)
            rows += ", ";
        text_object row(rows);
        row.text("name", std::string_view(entry.name, strnlen(entry.name, sizeof entry.name)));
        row.integer("vid", vid);
        row.close();
    }
    if (rows.size() > 1) {
        rows += ']';
        json_object_set_new(result, "vlan", json_preformatted(rows));
    }
    return STATUS_OK;
}

// "manageVlan" (1 when missing); false outside 1 to 4094.
bool read_mgmt_vid(uint32_t &vid)
{
    vid = form_ul("manageVlan", 1);
    return vid >= SYS_VLAN_MIN && vid <= SYS_VLAN_MAX;
}

// ---- Operation functions ---------------------------------------------------

int ipv4_get(json_t *result, json_t *msgs) { return ipv4_read(result, msgs, ""); }

int ipv4_set(json_t *, json_t *msgs)
{
    const char *mode = form_value("dhcpSatus"); // kept: the browser's spelling
    if (!mode)
        return refuse(msgs, "cgi:dhcp", STATUS_FAILED);
    ipv4_change c;
    if (std::strcmp(mode, "dhcp") == 0) {
        c.dhcp = true;
        // The DHCP client starts at once, still detached from the reply.
        if (!apply_detached(
                [c] {
                    apply_ipv4(c);
                    save_config();
                },
                false))
            return STATUS_FAILED;
        push_text(msgs, "ip:dhcp");
        return 1;
    }
    if (!ipv4_parse(form_value("ipAddress"), c.address))
        return refuse(msgs, "value:ip", STATUS_FAILED);
    if (!netmask_parse(form_value("netmask"), c.netmask))
        return refuse(msgs, "value:netmask", STATUS_FAILED);
    c.gateway = optional_ipv4(msgs, "gateway", "value:gateway");
    if (uint32_t dns = optional_ipv4(msgs, "dns1", "value:dns1"))
        c.dns1 = ipv4_text(dns);
    if (uint32_t dns = optional_ipv4(msgs, "dns2", "value:dns2"))
        c.dns2 = ipv4_text(dns);
    if (!apply_detached([c] {
            apply_ipv4(c);
            save_config();
        }))
        return STATUS_FAILED;
    push_labelled(msgs, "ip:", ipv4_text(c.address).c_str());
    return 1;
}

int ipv6_get(json_t *result, json_t *msgs)
{
    ipv6_values v;
    if (int rc = ipv6_read(msgs, v))
        return rc;
    set_text(result, "dhcp_status", v.dhcp ? "enable" : "disable");
    set_text(result, "auto_config", v.autoconf ? "enable" : "disable");
    set_text(result, "static_ip_address", ipv6_text(v.address));
    set_int(result, "static_prefix", v.prefix);
    set_text(result, "dnsServer1", v.dns1);
    set_text(result, "dnsServer2", v.dns2);
    std::string raw;
    set_ipv6_in_force(result, raw);
    set_text(result, "static_gateway", ipv6_text(v.static_gw));
    set_text(result, "gateway", ipv6_text(v.gw));
    return STATUS_OK;
}

// An IPv6 DNS server of the IPv6 page: set only when it is an address.
void take_ipv6_dns(const char *name, std::string &out, bool &set)
{
    uint8_t buf[SYS_IPV6_LEN];
    const char *v = form_value(name);
    set = ipv6_parse(v, buf);
    if (set)
        out.assign(v, std::min<size_t>(std::strlen(v), SYS_DNS_STR_LEN - 1));
}

int ipv6_set(json_t *, json_t *msgs)
{
    const char *dhcp = form_value("dhcpStatus");
    const char *autoconf = form_value("autoConfig");
    if (!dhcp)
        push_text(msgs, "cgi:DHCPv6 Client");
    if (!autoconf)
        push_text(msgs, "cgi:Auto Configuration");
    if (!dhcp || !autoconf)
        return STATUS_FAILED;
    ipv6_change c;
    c.dhcp = std::strcmp(dhcp, "enable") == 0;
    c.autoconf = std::strcmp(autoconf, "enable") == 0;
    int status = STATUS_OK;
    std::string reached;
    if (c.dhcp)
        reached = "ip:DHCP";
    else if (c.autoconf)
        reached = "ip:Auto Configuration";
    else {
        static const char *const refused[3] = {"value:IPv6 Address", "value:prefix", "value:Gateway"};
        status = read_ipv6_static(msgs, c, "ipAddress", "prefix", "gateway", refused);
        if (!c.has_address || c.prefix == 0)
            return status;
        reached = std::string("ip:") + form_value("ipAddress");
        status = 1;
    }
    if (!c.autoconf) {
        take_ipv6_dns("dnsServer1", c.dns1, c.set_dns1);
        take_ipv6_dns("dnsServer2", c.dns2, c.set_dns2);
    }
    if (!apply_detached([c] {
            const bool changed = !c.dhcp && !c.autoconf && apply_ipv6_static(c);
            if (c.set_dns1)
                sal_sys_dnsNameServer_set(SYS_DNS_IPV6, 0, c.dns1.c_str());
            if (c.set_dns2)
                sal_sys_dnsNameServer_set(SYS_DNS_IPV6, 1, c.dns2.c_str());
            apply_ipv6_modes(c, changed);
            save_config();
        }))
        return STATUS_FAILED;
    push_text(msgs, reached.c_str());
    return status;
}

int vlan_get(json_t *result, json_t *msgs) { return vlan_read(result, msgs); }

int vlan_set(json_t *, json_t *msgs)
{
    uint32_t vid;
    if (!read_mgmt_vid(vid))
        return refuse(msgs, kVidInvalid, STATUS_OK); // kept: the browser expects status 0
    if (!apply_detached([vid] {
            sal_vlan_mgmtVid_set(vid);
            save_config();
        }))
        return STATUS_FAILED;
    return STATUS_OK;
}

int ipvlan_get(json_t *result, json_t *msgs)
{
    if (int rc = vlan_read(result, msgs))
        return rc;
    if (int rc = ipv4_read(result, msgs, "ipv4_"))
        return rc;
    ipv6_values v;
    if (int rc = ipv6_read(msgs, v))
        return rc;
    set_text(result, "auto_config", v.autoconf ? "enable" : "disable");
    set_text(result, "ipv6_dhcp_status", v.dhcp ? "enable" : "disable");
    set_text(result, "ipv6_static_ip_address", ipv6_text(v.address));
    set_int(result, "ipv6_static_prefix", v.prefix);
    set_text(result, "ipv6_dnsServer1", v.dns1);
    set_text(result, "ipv6_dnsServer2", v.dns2);
    std::string raw;
    set_ipv6_in_force(result, raw);
    set_text(result, "runCmdRtn ", raw); // kept: the key ends with a blank
    set_text(result, "ipv6_static_gateway", ipv6_text(v.static_gw));
    set_text(result, "ipv6_gateway", ipv6_text(v.gw));
    return STATUS_OK;
}

// The last two messages of a combined "set": the results of both families.
int with_results(json_t *msgs, int ret4, int ret6, int status)
{
    push_text(msgs, ("ret4:" + std::to_string(ret4)).c_str());
    push_text(msgs, ("ret6:" + std::to_string(ret6)).c_str());
    return status;
}

// The routing check: true when the address's subnet is a routing
// interface's (`rc` the dump's failure, if any).
bool subnet_routed(uint32_t address, uint32_t netmask, int32_t &rc)
{
    uint32_t count = 0;
    sys_l3_intf_t *list = nullptr;
    rc = sal_l3_intf_dump(&count, &list);
    bool routed = false;
    for (uint32_t i = 0; rc == SYS_ERR_OK && i < count && list; ++i)
        routed = routed || (address & netmask) == (list[i].ip & list[i].mask);
    std::free(list);
    return routed;
}

// The IPv4 part of a combined "set": its result (1, or -1 when refused),
// or 0 after the routing check ended the operation (`status` is then the
// answer).
int ipvlan_ipv4(json_t *msgs, ipv4_change &c, bool &ended, int &status)
{
    ended = false;
    const char *mode = form_value("ipv4_dhcpSatus"); // kept: the browser's spelling
    if (!mode) {
        push_text(msgs, "cgi:DHCP");
        return STATUS_FAILED;
    }
    if (std::strcmp(mode, "dhcp") == 0) {
        push_text(msgs, "ipv4:dhcp");
        c.dhcp = true;
        return 1;
    }
    bool ok = true;
    if (!ipv4_parse(form_value("ipv4_Address"), c.address)) {
        push_text(msgs, "ipv4value:IP");
        ok = false;
    }
    if (!netmask_parse(form_value("ipv4_netmask"), c.netmask)) {
        push_text(msgs, "ipv4value:Netmask");
        ok = false;
    }
    if (!ok)
        return STATUS_FAILED;
    int32_t rc = SYS_ERR_OK;
    const bool routed = subnet_routed(c.address, c.netmask, rc);
    if (rc || routed) {
        ended = true;
        if (rc)
            fail_error(msgs, "get L3 interface", rc);
        else
            push_text(msgs, kRouting);
        status = with_results(msgs, STATUS_FAILED, 0, rc ? rc : STATUS_FAILED);
        return STATUS_FAILED;
    }
    c.gateway = optional_ipv4(msgs, "ipv4_gateway", "ipv4value:Gateway");
    if (uint32_t dns = optional_ipv4(msgs, "ipv4_dns1", "ipv4value:DNS Server1"))
        c.dns1 = ipv4_text(dns);
    if (uint32_t dns = optional_ipv4(msgs, "ipv4_dns2", "ipv4value:DNS Server2"))
        c.dns2 = ipv4_text(dns);
    push_labelled(msgs, "ipv4:", ipv4_text(c.address).c_str());
    return 1;
}

// A combined IPv6 DNS server: missing pushes `refused` and goes on (none);
// not an address pushes it and refuses (false).
bool ipvlan_dns(json_t *msgs, const char *name, const char *refused, std::string &out)
{
    const char *v = form_value(name);
    uint8_t buf[SYS_IPV6_LEN];
    if (v && ipv6_parse(v, buf)) {
        out.assign(v, std::min<size_t>(std::strlen(v), SYS_DNS_STR_LEN - 1));
        return true;
    }
    push_text(msgs, refused);
    return !v;
}

// The IPv6 part of a combined "set": its result; `status` follows it.
int ipvlan_ipv6(json_t *msgs, ipv6_change &c, int ret4, int &status)
{
    const char *dhcp = form_value("ipv6_dhcpStatus");
    const char *autoconf = form_value("ipv6_autoConfig");
    if (!dhcp)
        push_text(msgs, "cgi:DHCPv6 Client");
    if (!autoconf)
        push_text(msgs, "cgi:Auto Configuration");
    if (!dhcp || !autoconf)
        return status = STATUS_FAILED;
    c.dhcp = std::strcmp(dhcp, "enable") == 0;
    c.autoconf = std::strcmp(autoconf, "enable") == 0;
    status = ret4;
    if (c.dhcp || c.autoconf) {
        push_text(msgs, c.dhcp ? "ipv6:DHCP" : "ipv6:Auto Configuration");
        return 0;
    }
    static const char *const refused[3] = {"ipv6value:IPv6 Address", "ipv6value:Prefix", "ipv6value:Gateway"};
    int ret6 = 0;
    if (read_ipv6_static(msgs, c, "ipv6_Address", "prefix", "ipv6_gateway", refused) != STATUS_OK)
        ret6 = status = STATUS_FAILED;
    if (!c.has_address || c.prefix == 0)
        return ret6;
    if (!ipvlan_dns(msgs, "ipv6_dnsServer1", "ipv6value:DNS Server1", c.dns1) ||
        !ipvlan_dns(msgs, "ipv6_dnsServer2", "ipv6value:DNS Server2", c.dns2))
        return status = STATUS_FAILED;
    push_labelled(msgs, "ipv6:", form_value("ipv6_Address"));
    return status = 1;
}

int ipvlan_set(json_t *, json_t *msgs)
{
    ipv4_change c4;
    bool ended = false;
    int status = STATUS_OK;
    const int ret4 = ipvlan_ipv4(msgs, c4, ended, status);
    if (ended)
        return status;
    ipv6_change c6;
    const int ret6 = ipvlan_ipv6(msgs, c6, ret4, status);
    uint32_t vid;
    if (!read_mgmt_vid(vid)) {
        push_text(msgs, kVidInvalid);
        // Nothing is applied: the browser must not go to the new address.
        return with_results(msgs, ret4, ret6, STATUS_FAILED);
    }
    if (ret4 == STATUS_FAILED || ret6 == STATUS_FAILED)
        return with_results(msgs, ret4, ret6, STATUS_FAILED);
    if (!apply_detached([c4, c6, vid] {
            apply_ipv4(c4);
            const bool changed = !c6.dhcp && !c6.autoconf && apply_ipv6_static(c6);
            sal_sys_dnsNameServer_set(SYS_DNS_IPV6, 0, c6.dns1.c_str());
            sal_sys_dnsNameServer_set(SYS_DNS_IPV6, 1, c6.dns2.c_str());
            apply_ipv6_modes(c6, changed);
            sal_vlan_mgmtVid_set(vid);
            save_config();
        }))
        status = STATUS_FAILED;
    return with_results(msgs, ret4, ret6, status);
}

// ---- Operation tables ------------------------------------------------------

constexpr page_op kIpv4Ops[] = {
    {"get", ipv4_get, LEVEL_USER},
    {"set", ipv4_set, LEVEL_ADMIN},
};

constexpr page_op kIpv6Ops[] = {
    {"get", ipv6_get, LEVEL_USER},
    {"set", ipv6_set, LEVEL_ADMIN},
};

constexpr page_op kVlanOps[] = {
    {"get", vlan_get, LEVEL_USER},
    {"set", vlan_set, LEVEL_ADMIN},
};

constexpr page_op kIpvlanOps[] = {
    {"get", ipvlan_get, LEVEL_USER},
    {"set", ipvlan_set, LEVEL_ADMIN},
};

} // namespace

// ---- Handlers --------------------------------------------------------------

int switch_lan_ipv4_address() { return page_frame(kIpv4Ops, check_authUser); }
int switch_lan_ipv6_address() { return page_frame(kIpv6Ops, check_authUser); }
int switch_lan_management_vlan() { return page_frame(kVlanOps, check_authUser); }
int switch_lan_management_ipvlan() { return page_frame(kIpvlanOps, check_authUser); }
