// "acl_general_setup": the access control lists. Lists of three types (1 MAC,
// 2 IPv4, 3 IPv6) are made and deleted by name; their entries (keyed by
// priority within a list) are added, changed, deleted and listed; lists are
// bound to ports, one of each type per port.
//
// Every value of an entry is checked before the first change: a value out of
// its range, or an address that does not convert, answers -1 as a missing
// one does, so that it never becomes another rule.
#include "pages/security/acl.h"

#include <arpa/inet.h>
#include <jansson.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/form.h"
#include "frontend/frame.h"
#include "frontend/json.h"
#include "frontend/messages.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "pages/common/ports.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

// The status of a missing mask or range end; the browser has its own text.
constexpr int kStatusMissingPart = 19;
constexpr uint32_t kMaxPort = 65535;
constexpr uint32_t kMaxByte = 255;
constexpr uint32_t kMaxDot1p = 7;
constexpr uint32_t kMaxDscp = 63;
constexpr uint32_t kMaxIpp = 7;
constexpr uint32_t kMaxPrefix = 128;
constexpr size_t kMaxEthDigits = 4;
constexpr uint32_t kProtocolIcmp = 1;
constexpr uint32_t kProtocolTcp = 6;
constexpr uint32_t kProtocolUdp = 17;
constexpr uint32_t kProtocolIcmp6 = 58;
constexpr char kAny[] = "Any";
constexpr char kNone[] = "-";
constexpr char kNoList[] = "None";

// "actionid" and the action it stores.
constexpr uint32_t kActions[] = {SYS_ACL_ACTION_PERMIT, SYS_ACL_ACTION_DENY, SYS_ACL_ACTION_SHUTDOWN};
// The TCP flag form values, bit 0 first.
constexpr const char *kTcpFlags[] = {"fin", "syn", "rst", "psh", "ack", "urg"};

// The binding slots: form value, kind and the failure title.
struct binding_slot {
    const char *field;
    uint32_t kind;
    const char *title;
};
constexpr binding_slot kSlots[] = {
    {"name1", SYS_ACL_TYPE_MAC, "Set ACL MAC Base Binding"},
    {"name2", SYS_ACL_TYPE_IPV4, "Set ACL IPv4 Base Binding"},
    {"name3", SYS_ACL_TYPE_IPV6, "Set ACL IPv6 Base Binding"},
};

// The field of a binding record that names the list of `kind`.
char *binding_name(sys_acl_binding_t &record, uint32_t kind)
{
    return kind == SYS_ACL_TYPE_MAC ? record.mac_acl : kind == SYS_ACL_TYPE_IPV4 ? record.ipv4_acl : record.ipv6_acl;
}

bool is_ip_type(uint32_t type) { return type == SYS_ACL_TYPE_IPV4 || type == SYS_ACL_TYPE_IPV6; }

// A list name of at most 32 characters into `name` (SYS_ACL_NAME_SIZE
// bytes): false when absent or longer, for a cut name can name another list.
bool form_list_name(const char *field, char *name)
{
    const char *v = form_value(field);
    if (!v || std::strlen(v) > SYS_ACL_NAME_LEN)
        return false;
    form_text(field, name, SYS_ACL_NAME_LEN);
    return true;
}

// An L4 port of a form value that must be there.
bool form_l4_port(const char *field, uint16_t &port)
{
    uint32_t n;
    if (!form_number(field, 0, kMaxPort, n))
        return false;
    port = uint16_t(n);
    return true;
}

// ---- Reading an entry ------------------------------------------------------

// A range an entry needs, stored only after every value was read.
struct pending_range {
    bool wanted = false;
    sys_acl_l4port_range_t range = {};
};

// The source or destination address and mask of an IP entry ("sip" and
// "smask", or "dip" and "dmask"): 0 or the status.
int read_ip_address(uint32_t type, const char *addr_field, const char *mask_field, sys_ace_ip_t &ip, bool source)
{
    const char *addr = form_value(addr_field);
    if (!addr)
        return STATUS_OK;
    const char *mask = form_value(mask_field);
    if (type == SYS_ACL_TYPE_IPV4) {
        uint32_t a = 0, m = 0;
        if (sys_util_str2Ip(addr, &a) != SYS_ERR_OK)
            return STATUS_FAILED;
        if (!mask)
            return kStatusMissingPart;
        if (sys_util_str2Ip(mask, &m) != SYS_ERR_OK)
            return STATUS_FAILED;
        (source ? ip.sip : ip.dip) = a;
        (source ? ip.smask : ip.dmask) = m;
    } else {
        uint8_t a[16];
        uint32_t prefix = 0;
        if (inet_pton(AF_INET6, addr, a) != 1)
            return STATUS_FAILED;
        if (!mask)
            return kStatusMissingPart;
        if (!form_number(mask_field, 0, kMaxPrefix, prefix))
            return STATUS_FAILED;
        std::memcpy(source ? ip.sip6 : ip.dip6, a, sizeof a);
        (source ? ip.sip6_prefix : ip.dip6_prefix) = prefix;
    }
    (source ? ip.sip_used : ip.dip_used) = 1;
    return STATUS_OK;
}

// "sporttype" or "dporttype" with its port fields: a single port into the
// entry, or a range to store.
int read_l4_ports(const char *prefix, uint16_t &single, uint8_t &single_used, pending_range &range)
{
    const std::string p = prefix;
    const char *kind = form_value((p + "porttype").c_str());
    if (!kind)
        return STATUS_OK;
    const uint32_t k = sys_util_str2ul_ret(kind);
    if (k == 2) {
        if (!form_l4_port((p + "port_single").c_str(), single))
            return STATUS_FAILED;
        single_used = 1;
    } else if (k == 3) {
        const std::string start = p + "port_range_s", end = p + "port_range_e";
        if (form_value(start.c_str()) && !form_l4_port(start.c_str(), range.range.start))
            return STATUS_FAILED;
        if (!form_value(end.c_str()))
            return kStatusMissingPart;
        if (!form_l4_port(end.c_str(), range.range.end) || range.range.start > range.range.end)
            return STATUS_FAILED;
        range.wanted = true;
    }
    return STATUS_OK;
}

// A number chosen by a selector: "field" 2 takes `first`, 3 `second`; other
// values leave the value unused. 0 or the status.
int read_chosen_byte(const char *field, const char *first, const char *second, uint8_t &value, uint8_t &used)
{
    const char *v = form_value(field);
    if (!v)
        return STATUS_OK;
    const uint32_t k = sys_util_str2ul_ret(v);
    if (k != 2 && k != 3)
        return STATUS_OK;
    uint32_t n;
    if (!form_number(k == 2 ? first : second, 0, kMaxByte, n))
        return STATUS_FAILED;
    value = uint8_t(n);
    used = 1;
    return STATUS_OK;
}

// The fields of an IP entry; ranges to store go to `sr` and `dr`.
int read_ip_entry(uint32_t type, sys_ace_ip_t &ip, pending_range &sr, pending_range &dr)
{
    ip.is_ipv4 = type == SYS_ACL_TYPE_IPV4 ? 1 : 0;
    if (form_value("protocol")) {
        // "protocol" 2 chooses "protocol_1", 3 "protocol_2"; others: any.
        if (int status = read_chosen_byte("protocol", "protocol_1", "protocol_2", ip.protocol, ip.protocol_used))
            return status;
    }
    if (int status = read_ip_address(type, "sip", "smask", ip, true))
        return status;
    if (int status = read_ip_address(type, "dip", "dmask", ip, false))
        return status;
    if (const char *service = form_value("servicetype")) {
        const uint32_t k = sys_util_str2ul_ret(service);
        uint32_t n;
        if (k == 2 && form_value("dscp")) {
            if (!form_number("dscp", 0, kMaxDscp, n))
                return STATUS_FAILED;
            ip.dscp = uint8_t(n);
            ip.dscp_used = 1;
        } else if (k == 3 && form_value("ipp")) {
            if (!form_number("ipp", 0, kMaxIpp, n))
                return STATUS_FAILED;
            ip.ipp = uint8_t(n);
            ip.ipp_used = 1;
        }
    }
    const uint32_t protocol = ip.protocol;
    if (protocol == kProtocolTcp || protocol == kProtocolUdp) {
        if (int status = read_l4_ports("s", ip.sport, ip.sport_used, sr))
            return status;
        if (int status = read_l4_ports("d", ip.dport, ip.dport_used, dr))
            return status;
    }
    if (protocol == kProtocolTcp) {
        for (uint32_t bit = 0; bit < std::size(kTcpFlags); ++bit) {
            uint32_t v;
            if (!form_number(kTcpFlags[bit], 0, 1, v))
                continue; // other values leave the flag out
            ip.tcp_flags_mask |= uint8_t(1u << bit);
            if (v == 0)
                ip.tcp_flags |= uint8_t(1u << bit);
        }
        ip.tcp_flags_used = ip.tcp_flags_mask != 0;
    }
    if (protocol == kProtocolIcmp || protocol == kProtocolIcmp6) {
        if (int status = read_chosen_byte("icmpType", "icmpType1", "icmpType2", ip.icmp_type, ip.icmp_type_used))
            return status;
        if (form_value("icmpCode")) {
            uint32_t n;
            if (!form_number("icmpCode", 0, kMaxByte, n))
                return STATUS_FAILED;
            ip.icmp_code = uint8_t(n);
            ip.icmp_code_used = 1;
        }
    }
    return STATUS_OK;
}

// A MAC address and its optional mask: 0, or the conversion's code.
int32_t read_mac(const char *addr_field, const char *mask_field, uint8_t *addr, uint8_t *mask, uint8_t &used)
{
    const char *a = form_value(addr_field);
    if (!a)
        return SYS_ERR_OK;
    used = 1;
    if (int32_t rc = sys_util_str2Mac(a, addr))
        return rc;
    if (const char *m = form_value(mask_field))
        return sys_util_str2Mac(m, mask);
    return SYS_ERR_OK;
}

// The fields of a MAC entry.
int read_mac_entry(sys_ace_mac_t &mac)
{
    if (int32_t rc = read_mac("smac", "smask", mac.smac, mac.smac_mask, mac.smac_used))
        return rc;
    if (int32_t rc = read_mac("dmac", "dmask", mac.dmac, mac.dmac_mask, mac.dmac_used))
        return rc;
    if (const char *eth = form_value("eth")) {
        // Hexadecimal digits without their "0x".
        const size_t len = std::strlen(eth);
        if (len == 0 || len > kMaxEthDigits || std::strspn(eth, "0123456789abcdefABCDEF") != len)
            return STATUS_FAILED;
        mac.ethertype = uint16_t(std::strtoul(eth, nullptr, 16));
        mac.ethertype_used = 1;
    }
    uint32_t n;
    if (form_value("VLAN")) {
        if (!form_number("VLAN", SYS_VLAN_MIN, SYS_VLAN_MAX, n))
            return STATUS_FAILED;
        mac.vid = uint16_t(n);
        mac.vid_used = 1;
    }
    if (form_value("dot1p")) {
        if (!form_number("dot1p", 0, kMaxDot1p, n))
            return STATUS_FAILED;
        mac.dot1p = uint8_t(n);
        mac.dot1p_used = 1;
        if (form_value("dot1pmask")) {
            if (!form_number("dot1pmask", 0, kMaxDot1p, n))
                return STATUS_FAILED;
            mac.dot1p_mask = uint8_t(n);
        }
    }
    return STATUS_OK;
}

// Reads the form into the entry `ace` of the list `name`, stores the ranges
// it needs, then adds it (or changes it) with `store`.
int ace_write(json_t *msgs, int32_t (*store)(const char *, const sys_ace_t *), const char *title)
{
    char name[SYS_ACL_NAME_SIZE];
    if (!form_list_name("name", name) || !form_value("type") || !form_value("pri"))
        return STATUS_FAILED;
    const uint32_t type = form_ul("type");
    sys_ace_t ace = {};
    ace.priority = form_ul("pri");
    if (form_value("actionid")) {
        uint32_t action;
        if (!form_number("actionid", 0, std::size(kActions) - 1, action))
            return STATUS_FAILED;
        ace.action = kActions[action];
    }
    pending_range sr, dr;
    if (is_ip_type(type)) {
        if (int status = read_ip_entry(type, ace.u.ip, sr, dr))
            return status;
    } else if (type == SYS_ACL_TYPE_MAC) {
        if (int status = read_mac_entry(ace.u.mac))
            return status;
    }
    if (sr.wanted) {
        if (int32_t rc = sal_acl_l4port_range_set(&sr.range, &ace.u.ip.srange))
            return rc;
        ace.u.ip.srange_used = 1;
    }
    if (dr.wanted) {
        if (int32_t rc = sal_acl_l4port_range_set(&dr.range, &ace.u.ip.drange))
            return rc;
        ace.u.ip.drange_used = 1;
    }
    if (int32_t rc = store(name, &ace))
        return fail_error(msgs, title, rc);
    return save_config();
}

// ---- Listing an entry ------------------------------------------------------
//
// The rows are written as text: a JSON value per member costs more than the
// entry's read.

// A value of a row already written as JSON: a text or a number.
std::string quoted(std::string_view text)
{
    std::string out;
    json_append_string(out, text);
    return out;
}
std::string number(long long n)
{
    std::string out;
    json_append_integer(out, n);
    return out;
}

// The MAC fields of a row; 0 or the conversion's code.
int32_t mac_row(text_object &row, const sys_ace_mac_t &mac)
{
    char a[SYS_MAC_STR_LEN], m[SYS_MAC_STR_LEN];
    const struct {
        const char *key;
        const uint8_t *addr, *mask;
        uint8_t used;
    } macs[] = {{"srcMAC", mac.smac, mac.smac_mask, mac.smac_used}, {"dstMAC", mac.dmac, mac.dmac_mask, mac.dmac_used}};
    for (const auto &f : macs) {
        if (!f.used) {
            row.text(f.key, "Any/Any");
            continue;
        }
        if (int32_t rc = sys_util_mac2Str(f.addr, a))
            return rc;
        if (int32_t rc = sys_util_mac2Str(f.mask, m))
            return rc;
        row.text(f.key, std::string(a) + "/" + m);
    }
    if (mac.ethertype_used) {
        char eth[8];
        std::snprintf(eth, sizeof eth, "0x%X", unsigned(mac.ethertype));
        row.text("ethertype", eth);
    } else {
        row.text("ethertype", kAny);
    }
    if (mac.vid_used)
        row.integer("VLAN", mac.vid);
    else
        row.text("VLAN", kAny);
    row.text("8021p", mac.dot1p_used ? std::to_string(mac.dot1p) + "/" + std::to_string(mac.dot1p_mask) : "Any/Any");
    return SYS_ERR_OK;
}

// "sip" and "dip" of an IP row; 0 or the conversion's code.
int32_t ip_addresses(text_object &row, uint32_t type, const sys_ace_ip_t &ip)
{
    for (bool source : {true, false}) {
        const char *key = source ? "sip" : "dip";
        if (!(source ? ip.sip_used : ip.dip_used)) {
            row.text(key, "Any/Any");
            continue;
        }
        if (type == SYS_ACL_TYPE_IPV4) {
            char a[SYS_IP_STR_LEN], m[SYS_IP_STR_LEN];
            if (int32_t rc = sys_util_ip2Str(source ? ip.sip : ip.dip, a))
                return rc;
            if (int32_t rc = sys_util_ip2Str(source ? ip.smask : ip.dmask, m))
                return rc;
            row.text(key, std::string(a) + "/" + m);
        } else {
            char a[INET6_ADDRSTRLEN] = "";
            inet_ntop(AF_INET6, source ? ip.sip6 : ip.dip6, a, sizeof a);
            row.text(key, std::string(a) + "/" + std::to_string(source ? ip.sip6_prefix : ip.dip6_prefix));
        }
    }
    return SYS_ERR_OK;
}

// The start and end of the source or destination ports; 0 or the range
// read's code.
int32_t l4_ports(text_object &row, const char *start_key, const char *end_key, uint16_t single, bool single_used,
                 uint8_t range_index, bool range_used)
{
    if (single_used) {
        row.integer(start_key, single);
        row.integer(end_key, single);
    } else if (range_used) {
        sys_acl_l4port_range_t range = {};
        if (int32_t rc = sal_acl_l4port_range_get(&range, range_index))
            return rc;
        row.integer(start_key, range.start);
        row.integer(end_key, range.end);
    } else {
        row.text(start_key, kAny);
        row.text(end_key, kAny);
    }
    return SYS_ERR_OK;
}

// "tcpflag" of a TCP entry: bit 5 first, "1" set, "0" clear, "x" not matched.
std::string tcp_flag_text(const sys_ace_ip_t &ip)
{
    std::string text;
    for (int bit = 5; bit >= 0; --bit) {
        const uint8_t b = uint8_t(1u << bit);
        text += !(ip.tcp_flags_mask & b) ? 'x' : (ip.tcp_flags & b) ? '1' : '0';
    }
    return text;
}

// The IP fields of a row; `named`: one list was asked for. Its rows open
// with "icmpType", "icmpCode" and "tcpflag" ("-" unless the protocol gives
// them a value) and carry the addresses after the protocol; the rows of every
// list carry the addresses first, "tcpflag" only with a protocol and the ICMP
// values only for ICMP. 0 or a failing call's code.
int32_t ip_row(text_object &row, uint32_t type, const sys_ace_ip_t &ip, bool named)
{
    const std::string none = quoted(kNone), any = quoted(kAny);
    std::string icmp_type = named ? none : "", icmp_code = icmp_type, tcp_flag = icmp_type;
    if (ip.protocol_used) {
        tcp_flag = ip.protocol == kProtocolTcp ? quoted(tcp_flag_text(ip)) : none;
        if (ip.protocol == (type == SYS_ACL_TYPE_IPV4 ? kProtocolIcmp : kProtocolIcmp6)) {
            icmp_type = ip.icmp_type_used ? number(ip.icmp_type) : any;
            icmp_code = ip.icmp_code_used ? number(ip.icmp_code) : any;
        }
    }
    const std::string protocol = ip.protocol_used ? number(ip.protocol) : any;
    if (named) {
        row.json("icmpType", icmp_type);
        row.json("icmpCode", icmp_code);
        row.json("tcpflag", tcp_flag);
        row.json("protocol", protocol);
        if (int32_t rc = ip_addresses(row, type, ip))
            return rc;
    } else {
        if (int32_t rc = ip_addresses(row, type, ip))
            return rc;
        row.json("protocol", protocol);
        if (!tcp_flag.empty())
            row.json("tcpflag", tcp_flag);
        if (!icmp_type.empty()) {
            row.json("icmpType", icmp_type);
            row.json("icmpCode", icmp_code);
        }
    }
    if (ip.protocol == kProtocolTcp || ip.protocol == kProtocolUdp) {
        if (int32_t rc = l4_ports(row, "sports", "sporte", ip.sport, ip.sport_used, ip.srange, ip.srange_used))
            return rc;
        if (int32_t rc = l4_ports(row, "dports", "dporte", ip.dport, ip.dport_used, ip.drange, ip.drange_used))
            return rc;
    } else {
        for (const char *key : {"sports", "sporte", "dports", "dporte"})
            row.json(key, none);
    }
    if (ip.dscp_used) {
        row.integer("dscp", ip.dscp);
        row.json("ipp", none);
    } else if (ip.ipp_used) {
        row.json("dscp", none);
        row.integer("ipp", ip.ipp);
    } else {
        row.json("dscp", any);
        row.json("ipp", any);
    }
    return SYS_ERR_OK;
}

// The rows of the entries of one list appended to `rows`, the text of a JSON
// array from its "[" on; 0 or a failing call's code.
int32_t list_entries(std::string &rows, const char *name, uint32_t type, bool named)
{
    uint32_t count = 0;
    if (int32_t rc = sal_ace_entry_count_get(name, type, &count))
        return rc;
    const std::string list_name = quoted(name);
    for (uint32_t i = 1; i <= count; ++i) {
        sys_ace_t ace = {};
        if (int32_t rc = sal_ace_entry_byIdx_get(name, &ace, type, i - 1))
            return rc;
        if (rows.size() > 1)
            rows += ", ";
        text_object row(rows);
        row.integer("index", i);
        row.json("aclname", list_name);
        row.integer("pri", ace.priority);
        row.text("action", ace.action == SYS_ACL_ACTION_PERMIT ? "Permit"
                           : ace.action == SYS_ACL_ACTION_DENY ? "Deny"
                                                               : "Shutdown");
        int32_t rc = SYS_ERR_OK;
        if (type == SYS_ACL_TYPE_MAC)
            rc = mac_row(row, ace.u.mac);
        else if (is_ip_type(type))
            rc = ip_row(row, type, ace.u.ip, named);
        if (rc)
            return rc;
        row.close();
    }
    return SYS_ERR_OK;
}

// ---- Operation functions ---------------------------------------------------

int acl_entry_name_get(json_t *result, json_t *msgs)
{
    const uint32_t type = form_ul("type");
    uint32_t count = 0;
    if (int32_t rc = sal_acl_entry_countByType_get(type, &count))
        return fail_error(msgs, "Get ACL Name", rc);
    json_ref rows(json_array());
    for (uint32_t i = 1; i <= count; ++i) {
        char name[SYS_ACL_NAME_SIZE] = {};
        if (int32_t rc = sal_acl_entry_nameByIdx_get(name, type, i - 1))
            return rc;
        json_ref row(json_object());
        set_int(row.get(), "index", i);
        set_text(row.get(), "name", bounded_text(name, sizeof name));
        set_int(row.get(), "type", type);
        json_array_append_new(rows.get(), row.release());
    }
    return set_status_rows(result, rows);
}

int ace_entry_name_get(json_t *result, json_t *msgs)
{
    const uint32_t type = form_ul("type");
    uint32_t count = 0;
    if (int32_t rc = sal_acl_entry_countByType_get(type, &count))
        return fail_error(msgs, "Get ACL Name", rc);
    if (count == 0)
        return STATUS_OK;
    std::string rows = "[";
    char name[SYS_ACL_NAME_SIZE];
    if (form_text("name", name, SYS_ACL_NAME_LEN)) {
        if (int32_t rc = list_entries(rows, name, type, true))
            return rc;
    } else {
        for (uint32_t k = 0; k < count; ++k) {
            if (int32_t rc = sal_acl_entry_nameByIdx_get(name, type, k))
                return rc;
            name[SYS_ACL_NAME_LEN] = '\0';
            if (int32_t rc = list_entries(rows, name, type, false))
                return rc;
        }
    }
    if (rows.size() > 1) {
        rows += ']';
        json_object_set_new(result, "status", json_preformatted(rows));
    }
    return STATUS_OK;
}

int acl_binding_get(json_t *result, json_t *msgs)
{
    std::vector<sys_acl_binding_t> records(SYS_ACL_BINDING_RECORDS);
    if (int32_t rc = sal_acl_entry_portBinding_get(records.data()))
        return fail_error(msgs, "entry_portBinding_get", rc);
    json_ref rows(json_array());
    const uint32_t ports = physical_port_count();
    for (uint32_t p = 0; p < ports; ++p) {
        sys_acl_binding_t &r = records[p];
        json_ref row(json_object());
        set_text(row.get(), "name", port_name(p));
        set_text(row.get(), "bindmacacl", bounded_text(r.mac_acl, sizeof r.mac_acl));
        set_text(row.get(), "bindipv4acl", bounded_text(r.ipv4_acl, sizeof r.ipv4_acl));
        set_text(row.get(), "bindipv6acl", bounded_text(r.ipv6_acl, sizeof r.ipv6_acl));
        json_array_append_new(rows.get(), row.release());
    }
    json_object_set_new(result, "status", rows.release());
    return STATUS_OK;
}

int acl_entry_delbyname(json_t *, json_t *msgs)
{
    const char *name = form_value("name");
    if (!name || !form_value("type"))
        return STATUS_FAILED;
    if (int32_t rc = sal_acl_entry_del(name, form_ul("type")))
        return fail_error(msgs, "Del ACL", rc);
    return save_config();
}

int ace_entry_delbyname(json_t *, json_t *msgs)
{
    const char *name = form_value("name");
    if (!name || !form_value("priority"))
        return STATUS_FAILED;
    if (int32_t rc = sal_ace_entry_del(name, form_ul("priority")))
        return fail_error(msgs, "DEL ACE", rc);
    return save_config();
}

int acl_binding_set(json_t *, json_t *msgs)
{
    if (!form_value("ports"))
        return STATUS_FAILED;
    sys_logic_portmask_t mask;
    if (form_port_list(msgs, "ports", mask) != 0)
        return STATUS_FAILED;
    // Every list named must exist with its slot's type before anything is
    // unbound: the answer is the one the bind would have given.
    for (const binding_slot &slot : kSlots) {
        const char *name = form_value(slot.field);
        if (!name || std::strcmp(name, kNoList) == 0)
            continue;
        uint32_t type = 0;
        int32_t rc = sal_acl_entry_typeByName_get(name, &type);
        if (rc == SYS_ERR_OK && type != slot.kind)
            rc = SYS_ERR_ACL_TYPE;
        if (rc)
            return fail_error(msgs, slot.title, rc);
    }
    for (const binding_slot &slot : kSlots)
        sal_acl_entry_unbind(slot.kind, &mask); // results not looked at
    sys_acl_binding_t record = {};
    for (const binding_slot &slot : kSlots) {
        const char *name = form_value(slot.field);
        if (!name || std::strcmp(name, kNoList) == 0)
            continue;
        // The record is reused: earlier names stay in their fields.
        std::strncpy(binding_name(record, slot.kind), name, SYS_ACL_NAME_LEN);
        record.kind = slot.kind;
        if (int32_t rc = sal_acl_entry_bind(&record, &mask))
            return fail_error(msgs, slot.title, rc);
    }
    return save_config();
}

int acl_entry_addbyname(json_t *, json_t *msgs)
{
    const char *name = form_value("name");
    if (!name || !form_value("type"))
        return STATUS_FAILED;
    const uint32_t type = form_ul("type");
    uint32_t existing = 0;
    if (sal_acl_entry_typeByName_get(name, &existing) != SYS_ERR_ACL_NOT_FOUND)
        return SYS_ERR_ACL_EXIST;
    if (int32_t rc = sal_acl_entry_create(name, type))
        return fail_error(msgs, "Create ACL", rc);
    return save_config();
}

int ace_entry_addbyname(json_t *, json_t *msgs) { return ace_write(msgs, sal_ace_entry_create, "Add ACE"); }

int ace_entry_editbyname(json_t *, json_t *msgs) { return ace_write(msgs, sal_ace_entry_modify, "Edit ACE"); }

// ---- Operation table -------------------------------------------------------

constexpr page_op kOps[] = {
    {"acl_entry_Name_get", acl_entry_name_get, LEVEL_USER},
    {"ace_entry_Name_get", ace_entry_name_get, LEVEL_USER},
    {"acl_binding_get", acl_binding_get, LEVEL_USER},
    {"acl_entry_delbyName", acl_entry_delbyname, LEVEL_ADMIN},
    {"ace_entry_delbyName", ace_entry_delbyname, LEVEL_ADMIN},
    {"acl_binding_set", acl_binding_set, LEVEL_ADMIN},
    {"acl_entry_addbyName", acl_entry_addbyname, LEVEL_ADMIN},
    {"ace_entry_addbyName", ace_entry_addbyname, LEVEL_ADMIN},
    {"ace_entry_editbyName", ace_entry_editbyname, LEVEL_ADMIN},
};

} // namespace

// ---- Handler ---------------------------------------------------------------

int acl_general_setup() { return page_frame(kOps, check_authUser); }
