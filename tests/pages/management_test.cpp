// The management addressing pages (IPv4, IPv6, management VLAN and all of
// them in one request) against a fresh unit: whole replies with their
// messages in order, what the detached child applied read back from the
// unit, refusals that change nothing, and the child's detachment: the reply
// ends while the child still waits for its turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "tests/support/files.h"
#include "tests/support/login_client.h"
#include "tests/support/page_client.h"

namespace {

// Each page is addressed by passing one of these action names to send(), so every test below
// reaches its page only through these four strings.
constexpr char IPV4[] = "switch_lan_ipv4_address";
constexpr char IPV6[] = "switch_lan_ipv6_address";
constexpr char MGMT_VLAN[] = "switch_lan_management_vlan";
constexpr char IPVLAN[] = "switch_lan_management_ipvlan";
// The library's text of its input error (SYS_ERR_INPUT, code 3).
constexpr char INPUT_ERROR[] = "Invalid input";
// The unit's link-local address, from its MAC 02:53:57:00:00:01.
constexpr char LINK_LOCAL[] = R"({"address": "fe80::53:57ff:fe00:1", "prefix": 64, "scope": "Link"})";

// The reply of a "set": no keys, the plain messages in order.
std::string messages(const std::vector<std::string> &texts, int status)
{
    // With no texts the reply is the bare envelope of the status. Otherwise, for {"a", "b"} and
    // status 1, the loop builds "\"a\", \"b\"" and the body becomes [{"empty_json": 1}, ["a",
    // "b"]] inside an envelope with status 1.
    if (texts.empty())
        return empty_envelope(status);
    // The list starts empty, so the first text gets a bare opening quote and every later one a
    // leading comma, which gives the exact separators the page writes.
    std::string list;
    for (const std::string &t : texts)
        list += (list.empty() ? "\"" : ", \"") + t + "\"";
    return envelope(R"([{"empty_json": 1}, [)" + list + "]]", status);
}

// A "set" of a table: its form, the messages in order and the status, and
// the configuration values its child applied (none: nothing changed).
struct set_case {
    // Passed to SCOPED_TRACE, so a failing expectation names the case it came from.
    const char *name;
    form_fields form;
    std::vector<std::string> messages;
    int status;
    // Each pair is read back with config() after the child has run. "<absent>" is the value
    // expected for a key the child must leave unset. An empty vector means the whole stored
    // configuration must stay empty.
    std::vector<std::pair<std::string, std::string>> config;
};

// Every test starts with sys.applyDelay at 0. Each loop that does a factory reset sets it to 0
// again right after, because that reset comes after SetUp.
class Management : public page_test {
  protected:
    void SetUp() override { sim("set", {"sys.applyDelay", "0"}); }

    // A "set", and what its child applied.
    std::string set(const char *action, const form_fields &form, const std::string &fail = "")
    {
        // The body is taken before wait_applied(), but set() returns only after the child has run.
        // Every config() read that follows a set() therefore sees what the child applied.
        // ReplyEndsBeforeTheChildApplies shows that reading before this wait may still find the
        // old value.
        const std::string body = send(action, "set", form, {.fail = fail}).body;
        wait_applied();
        return body;
    }
    // What the child applied: these values, or with none an unchanged
    // configuration.
    void expect_applied(const std::vector<std::pair<std::string, std::string>> &values) const
    {
        // An empty list is checked through dump(), not key by key. This only holds because each
        // caller starts from a fresh or factory-reset unit with nothing stored.
        if (values.empty()) {
            EXPECT_EQ(dump(), "");
        }
        // The key is streamed into the failure message, so a mismatch names the key that differs.
        for (const auto &[key, value] : values)
            EXPECT_EQ(config(key), value) << key;
    }
    // A "get" sends no form fields. fail is passed through unchanged so that a test can make one
    // of the page's reads fail.
    std::string get(const char *action, const std::string &fail = "")
    {
        return send(action, "get", {}, {.fail = fail}).body;
    }
};

// ---- Replies of a fresh unit -------------------------------------------------------

TEST_F(Management, FreshUnitReplies)
{
    // On a fresh unit the static fields and the fields in force agree, DHCP is off, and both
    // gateways read 0.0.0.0.
    EXPECT_EQ(get(IPV4),
              envelope(R"([{"dhcp_status": "disable", "static_gateway": "0.0.0.0", "gateway": "0.0.0.0", )"
                       R"("dns_1": "", "dns_2": "", "static_ip_address": "192.168.1.254", )"
                       R"("static_netmask": "255.255.255.0", "ip_address": "192.168.1.254", )"
                       R"("netmask": "255.255.255.0"}])",
                       0));
    // Before any IPv6 set, the list of addresses in force holds only the link-local entry, and the
    // static address reads "::" with prefix 0.
    EXPECT_EQ(get(IPV6), envelope(R"([{"dhcp_status": "disable", "auto_config": "disable", )"
                                  R"("static_ip_address": "::", "static_prefix": 0, "dnsServer1": "", )"
                                  R"("dnsServer2": "", "ipv6_address": [)" +
                                      std::string(LINK_LOCAL) +
                                      R"(], "static_gateway": "::", "gateway": "::"}])",
                                  0));
    // The management VLAN starts at 1, and the list holds only the default VLAN.
    EXPECT_EQ(get(MGMT_VLAN), envelope(R"([{"manage_vlan": 1, "vlan": [{"name": "default", "vid": 1}]}])", 0));
    // The combined page writes the VLAN keys first, then the IPv4 keys with an ipv4_ prefix, then
    // the IPv6 keys. runCmdRtn carries the link-local entry's prefix, scope and address as one
    // space-separated string.
    EXPECT_EQ(get(IPVLAN),
              envelope(R"([{"manage_vlan": 1, "vlan": [{"name": "default", "vid": 1}], )"
                       R"("ipv4_dhcp_status": "disable", "ipv4_static_gateway": "0.0.0.0", "ipv4_gateway": "0.0.0.0", )"
                       R"("ipv4_dns_1": "", "ipv4_dns_2": "", "ipv4_static_ip_address": "192.168.1.254", )"
                       R"("ipv4_static_netmask": "255.255.255.0", "ipv4_ip_address": "192.168.1.254", )"
                       R"("ipv4_netmask": "255.255.255.0", "auto_config": "disable", "ipv6_dhcp_status": "disable", )"
                       R"("ipv6_static_ip_address": "::", "ipv6_static_prefix": 0, "ipv6_dnsServer1": "", )"
                       R"("ipv6_dnsServer2": "", "ipv6_address": [)" +
                           std::string(LINK_LOCAL) +
                           R"(], "runCmdRtn ": "64 Link fe80::53:57ff:fe00:1", "ipv6_static_gateway": "::", )"
                           R"("ipv6_gateway": "::"}])",
                       0));
}

// ---- IPv4 ---------------------------------------------------------------------------

TEST_F(Management, Ipv4Set)
{
    // A refused form answers -1 and stores nothing. A form whose address and netmask pass answers
    // 1 and is applied. A bad or missing gateway or DNS entry only adds a value: message and
    // leaves that key unset. The "everything" case keeps dns1 but leaves sys.dns.0.1 unset because
    // dns2 is "bad".
    const std::vector<set_case> cases = {
        {"no mode", {{"ipAddress", "10.1.2.3"}, {"netmask", "255.0.0.0"}}, {"cgi:dhcp"}, -1, {}},
        {"DHCP", {{"dhcpSatus", "dhcp"}}, {"ip:dhcp"}, 1, {{"sys.ip.dhcp", "1"}}},
        {"host name", {{"dhcpSatus", "static"}, {"ipAddress", "localhost"}, {"netmask", "255.0.0.0"}},
         {"value:ip"}, -1, {}},
        {"two parts", {{"dhcpSatus", "static"}, {"ipAddress", "10.1"}, {"netmask", "255.0.0.0"}}, {"value:ip"}, -1, {}},
        {"hexadecimal", {{"dhcpSatus", "static"}, {"ipAddress", "0x0a.1.2.3"}, {"netmask", "255.0.0.0"}},
         {"value:ip"}, -1, {}},
        {"octal", {{"dhcpSatus", "static"}, {"ipAddress", "010.1.2.3"}, {"netmask", "255.0.0.0"}},
         {"value:ip"}, -1, {}},
        {"netmask with a hole", {{"dhcpSatus", "static"}, {"ipAddress", "10.1.2.3"}, {"netmask", "255.0.255.0"}},
         {"value:netmask"}, -1, {}},
        {"netmask short", {{"dhcpSatus", "static"}, {"ipAddress", "10.1.2.3"}, {"netmask", "255.255"}},
         {"value:netmask"}, -1, {}},
        {"no gateway nor DNS", {{"dhcpSatus", "static"}, {"ipAddress", "10.1.2.3"}, {"netmask", "255.255.0.0"}},
         {"value:gateway", "value:dns1", "value:dns2", "ip:10.1.2.3"}, 1,
         {{"sys.ip.address", "10.1.2.3"}, {"sys.ip.mask", "255.255.0.0"}, {"sys.ip.gateway", "<absent>"},
          {"sys.ip.dhcp", "0"}}},
        {"everything",
         {{"dhcpSatus", "static"}, {"ipAddress", "10.1.2.3"}, {"netmask", "255.255.255.0"}, {"gateway", "10.1.2.1"},
          {"dns1", "10.0.0.53"}, {"dns2", "bad"}},
         {"value:dns2", "ip:10.1.2.3"}, 1,
         {{"sys.ip.address", "10.1.2.3"}, {"sys.ip.gateway", "10.1.2.1"}, {"sys.dns.0.0", "10.0.0.53"},
          {"sys.dns.0.1", "<absent>"}}},
    };
    // Each case runs against a factory-reset unit, so values a previous case applied cannot
    // satisfy this case's expectations.
    for (const set_case &c : cases) {
        SCOPED_TRACE(c.name);
        sim("factory", {});
        sim("set", {"sys.applyDelay", "0"});
        // Counted after the reset, so only the save caused by this case's set is measured.
        const int saves = save_count();
        EXPECT_EQ(set(IPV4, c.form), messages(c.messages, c.status));
        // A case that applies values must add exactly one save, and a refused case must add none.
        EXPECT_EQ(save_count(), saves + (c.config.empty() ? 0 : 1));
        expect_applied(c.config);
    }
}

// The simulated DHCP server hands out the lease. After the set, the fields in force show the lease
// while the static fields keep their factory values.
TEST_F(Management, Ipv4InForceFromDhcpServer)
{
    sim("dhcp-server", {"10.20.0.7", "255.255.0.0", "10.20.0.1", "10.20.0.53"});
    EXPECT_EQ(set(IPV4, {{"dhcpSatus", "dhcp"}}), messages({"ip:dhcp"}, 1));
    EXPECT_EQ(get(IPV4),
              envelope(R"([{"dhcp_status": "enable", "static_gateway": "0.0.0.0", "gateway": "10.20.0.1", )"
                       R"("dns_1": "10.20.0.53", "dns_2": "", "static_ip_address": "192.168.1.254", )"
                       R"("static_netmask": "255.255.255.0", "ip_address": "10.20.0.7", "netmask": "255.255.0.0"}])",
                       0));
    EXPECT_NE(sim_output("ifconfig", {"eth0"}).find("inet addr:10.20.0.7  Bcast:10.20.255.255  Mask:255.255.0.0"),
              std::string::npos);
    sim("restart", {});
    // The check runs after a simulated restart, so the DHCP mode is expected to survive it. That
    // only holds if the set was saved, not just applied.
    EXPECT_EQ(get(IPV4).find(R"("ip_address": "10.20.0.7")") != std::string::npos, true) << "the set was saved";
}

TEST_F(Management, Ipv4GetFailure)
{
    // With the gateway read made to fail, the reply holds no data row. It carries only the error
    // line, naming the read and the library's input-error text, with status 3.
    EXPECT_EQ(get(IPV4, "sal_sys_gateway_get:1:3"), messages({std::string("error|sys_gateway_get|") + INPUT_ERROR}, 3));
}

TEST_F(Management, ChildFailureIsNotReported)
{
    // The child's call fails: the reply has gone already and says nothing.
    EXPECT_EQ(set(IPV4, {{"dhcpSatus", "static"}, {"ipAddress", "10.1.2.3"}, {"netmask", "255.0.0.0"},
                         {"gateway", "10.0.0.1"}, {"dns1", "10.0.0.2"}, {"dns2", "10.0.0.3"}},
                  "sal_sys_ip_set:1:3"),
              messages({"ip:10.1.2.3"}, 1));
    // The address call failed in the child, so the address stays unset. The gateway was still
    // stored, so the child goes on with its later calls after one fails.
    EXPECT_EQ(config("sys.ip.address"), "<absent>");
    EXPECT_EQ(config("sys.ip.gateway"), "10.0.0.1");
}

// ---- IPv6 ---------------------------------------------------------------------------

TEST_F(Management, Ipv6Set)
{
    const form_fields statics = {{"dhcpStatus", "disable"}, {"autoConfig", "disable"}};
    // with() copies the form that turns both modes off and appends the extra fields after it, so
    // every static case sends the same mode fields first.
    auto with = [&](form_fields more) {
        form_fields f = statics;
        f.insert(f.end(), more.begin(), more.end());
        return f;
    };
    // DHCPv6 and auto-configuration answer 0, while an applied static address answers 1. DNS is
    // stored under DHCPv6 but not under auto-configuration. The prefix must lie in 0..128. 300 is
    // refused rather than cut to 8 bits, which would give 300 - 256 = 44. "0x40" is read as
    // hexadecimal 64. With no prefix there is no message, status 0 and nothing stored.
    const std::vector<set_case> cases = {
        {"no modes", {{"ipAddress", "2001:db8::5"}}, {"cgi:DHCPv6 Client", "cgi:Auto Configuration"}, -1, {}},
        {"DHCPv6", {{"dhcpStatus", "enable"}, {"autoConfig", "disable"}, {"dnsServer1", "2001:db8::53"}},
         {"ip:DHCP"}, 0, {{"sys.ipv6.dhcp6c", "1"}, {"sys.dns.1.0", "2001:db8::53"}}},
        {"auto-configuration",
         {{"dhcpStatus", "disable"}, {"autoConfig", "enable"}, {"dnsServer1", "2001:db8::53"}},
         {"ip:Auto Configuration"}, 0, {{"sys.ipv6.autoconf", "1"}, {"sys.dns.1.0", "<absent>"}}},
        {"static", with({{"ipAddress", "2001:db8::5"}, {"prefix", "64"}, {"gateway", "2001:db8::1"}}),
         {"ip:2001:db8::5"}, 1,
         {{"sys.ipv6.address", "2001:db8::5"}, {"sys.ipv6.prefix", "64"}, {"sys.ipv6.gateway", "2001:db8::1"}}},
        {"prefix 300 refused, never 44",
         with({{"ipAddress", "2001:db8::5"}, {"prefix", "300"}, {"gateway", "2001:db8::1"}}), {"value:prefix"}, -1,
         {}},
        {"prefix 129", with({{"ipAddress", "2001:db8::5"}, {"prefix", "129"}, {"gateway", "2001:db8::1"}}),
         {"value:prefix"}, -1, {}},
        {"prefix in hexadecimal", with({{"ipAddress", "2001:db8::5"}, {"prefix", "0x40"}, {"gateway", "::"}}),
         {"ip:2001:db8::5"}, 1, {{"sys.ipv6.prefix", "64"}}},
        {"no prefix", with({{"ipAddress", "2001:db8::5"}, {"gateway", "2001:db8::1"}}), {}, 0, {}},
        {"host name", with({{"ipAddress", "localhost"}, {"prefix", "64"}, {"gateway", "2001:db8::1"}}),
         {"value:IPv6 Address"}, -1, {}},
        {"bad gateway", with({{"ipAddress", "2001:db8::5"}, {"prefix", "64"}, {"gateway", "2001:db8::zz"}}),
         {"value:Gateway", "ip:2001:db8::5"}, 1,
         {{"sys.ipv6.address", "2001:db8::5"}, {"sys.ipv6.gateway", "<absent>"}}},
    };
    // Like the IPv4 loop, except that the save count is not checked here.
    for (const set_case &c : cases) {
        SCOPED_TRACE(c.name);
        sim("factory", {});
        sim("set", {"sys.applyDelay", "0"});
        EXPECT_EQ(set(IPV6, c.form), messages(c.messages, c.status));
        expect_applied(c.config);
    }
}

TEST_F(Management, Ipv6NullClearsTheStaticAddress)
{
    set(IPV6, {{"dhcpStatus", "disable"}, {"autoConfig", "disable"}, {"ipAddress", "2001:db8::5"}, {"prefix", "64"},
               {"gateway", "2001:db8::1"}});
    // "NULL" as the address clears the stored static address. The reply still echoes it as ip:NULL
    // with status 1.
    EXPECT_EQ(set(IPV6, {{"dhcpStatus", "disable"}, {"autoConfig", "disable"}, {"ipAddress", "NULL"},
                         {"prefix", "64"}, {"gateway", "2001:db8::1"}}),
              messages({"ip:NULL"}, 1));
    EXPECT_EQ(config("sys.ipv6.address"), "<absent>");
    // After clearing, the static address and prefix read back as "::" and 0, but the static
    // gateway from the first set stays.
    EXPECT_EQ(get(IPV6), envelope(R"([{"dhcp_status": "disable", "auto_config": "disable", )"
                                  R"("static_ip_address": "::", "static_prefix": 0, "dnsServer1": "", )"
                                  R"("dnsServer2": "", "ipv6_address": [)" +
                                      std::string(LINK_LOCAL) +
                                      R"(], "static_gateway": "2001:db8::1", "gateway": "2001:db8::1"}])",
                                  0));
}

// The addresses in force come from the unit's ifconfig: the static one
// after a set, the router's prefix with auto-configuration, whose gateway
// in force differs from the static one.
TEST_F(Management, Ipv6ListFromIfconfig)
{
    set(IPV6, {{"dhcpStatus", "disable"}, {"autoConfig", "disable"}, {"ipAddress", "2001:db8::5"}, {"prefix", "64"},
               {"gateway", "2001:db8::1"}, {"dnsServer1", "2001:db8::53"}});
    // After a static set, the list in force holds the link-local entry first and then the static
    // address with scope Global.
    const std::string static_list =
        std::string(R"("ipv6_address": [)") + LINK_LOCAL +
        R"(, {"address": "2001:db8::5", "prefix": 64, "scope": "Global"}])";
    EXPECT_EQ(get(IPV6), envelope(R"([{"dhcp_status": "disable", "auto_config": "disable", )"
                                  R"("static_ip_address": "2001:db8::5", "static_prefix": 64, )"
                                  R"("dnsServer1": "2001:db8::53", "dnsServer2": "", )" +
                                      static_list + R"(, "static_gateway": "2001:db8::1", "gateway": "2001:db8::1"}])",
                                  0));
    // The simulated router advertises 2001:db8:77::/64 from fe80::99. Auto-configuration joins
    // that prefix with the interface part of the link-local address, ::53:57ff:fe00:1, giving
    // 2001:db8:77:0:53:57ff:fe00:1. The gateway in force becomes the router, while the static
    // fields keep their earlier values.
    sim("router-prefix", {"2001:db8:77::/64", "fe80::99"});
    EXPECT_EQ(set(IPV6, {{"dhcpStatus", "disable"}, {"autoConfig", "enable"}}), messages({"ip:Auto Configuration"}, 0));
    EXPECT_EQ(get(IPV6), envelope(R"([{"dhcp_status": "disable", "auto_config": "enable", )"
                                  R"("static_ip_address": "2001:db8::5", "static_prefix": 64, )"
                                  R"("dnsServer1": "2001:db8::53", "dnsServer2": "", "ipv6_address": [)" +
                                      std::string(LINK_LOCAL) +
                                      R"(, {"address": "2001:db8:77:0:53:57ff:fe00:1", "prefix": 64, )"
                                      R"("scope": "Global"}], "static_gateway": "2001:db8::1", "gateway": "fe80::99"}])",
                                  0));
}

TEST_F(Management, Ipv6GetFailure)
{
    // The IPv6 gateway read fails, so the reply is only the error line with status 3.
    EXPECT_EQ(get(IPV6, "sal_sys_ipv6Gateway_get:1:3"),
              messages({std::string("error|sys_ipv6Gateway_get|") + INPUT_ERROR}, 3));
}

TEST_F(Management, Ipv6ChildFailureIsNotReported)
{
    // The reply has already reported ip:DHCP with status 0 when the child's DHCPv6 call fails.
    // Afterwards the key stays unset.
    EXPECT_EQ(set(IPV6, {{"dhcpStatus", "enable"}, {"autoConfig", "disable"}}, "sal_sys_dhcp6c_set:1:3"),
              messages({"ip:DHCP"}, 0));
    EXPECT_EQ(config("sys.ipv6.dhcp6c"), "<absent>");
}

// ---- Management VLAN ----------------------------------------------------------------

TEST_F(Management, VlanSet)
{
    // VID 20 is made known to the simulator here, so the later set of 20 is accepted.
    sim("vlans", {"20", "20"});
    const int saves = save_count();
    // 4095, 0 and non-numeric text are each refused. This page reports the refusal with status 0,
    // while the combined page answers -1 for the same VIDs.
    for (const char *vid : {"4095", "0", "x"}) {
        SCOPED_TRACE(vid);
        EXPECT_EQ(set(MGMT_VLAN, {{"manageVlan", vid}}), messages({"VID is invalid"}, 0));
    }
    // None of the refusals may save.
    EXPECT_EQ(save_count(), saves);
    EXPECT_EQ(set(MGMT_VLAN, {{"manageVlan", "20"}}), empty_envelope(0));
    EXPECT_EQ(config("vlan.mgmtVid"), "20");
    // An empty form does not keep the current VID: it moves the management VLAN back to 1.
    EXPECT_EQ(set(MGMT_VLAN, {}), empty_envelope(0));
    EXPECT_EQ(config("vlan.mgmtVid"), "1");
}

TEST_F(Management, VlanListLeavesOutRoutedVlans)
{
    sim("vlans", {"2", "4"});
    sim("l3-intf", {"3", "10.3.0.1", "255.255.0.0"});
    // VLAN 3 carries an L3 interface and does not appear in the list, while 2 and 4 do.
    EXPECT_EQ(get(MGMT_VLAN), envelope(R"([{"manage_vlan": 1, "vlan": [{"name": "default", "vid": 1}, )"
                                       R"({"name": "VLAN0002", "vid": 2}, {"name": "VLAN0004", "vid": 4}]}])",
                                       0));
}

TEST_F(Management, VlanGetFailures)
{
    // "manage_vlan" is set before the entries are read.
    struct failure {
        // fail names the read to break, title is the name the error line gives it, and result is
        // the row expected next to the message.
        std::string fail, title, result;
    };
    // A failure of the management VID read or of the L3 list read leaves an empty row. A failure
    // of the sorted entry read comes after manage_vlan was written, so that key stays in the row.
    const std::vector<failure> cases = {
        {"sal_vlan_mgmtVid_get:1:3", "get management vlan", EMPTY_ROW},
        {"sal_l3_vlanList_get:1:3", "get L3 vlan", EMPTY_ROW},
        {"sal_vlan_adminEntrySort_get:1:3", "get adminEntrySort", R"({"manage_vlan": 1})"},
    };
    for (const failure &c : cases) {
        SCOPED_TRACE(c.fail);
        EXPECT_EQ(get(MGMT_VLAN, c.fail), with_message("error|" + c.title + "|" + INPUT_ERROR, 3, c.result));
        // The combined page gives the same error lines and rows for these reads as the VLAN page
        // does.
        EXPECT_EQ(get(IPVLAN, c.fail), with_message("error|" + c.title + "|" + INPUT_ERROR, 3, c.result));
    }
}

// ---- All in one request -------------------------------------------------------------

TEST_F(Management, IpvlanSet)
{
    // A complete static IPv4 form, reused by the cases that need IPv4 to pass.
    const form_fields v4 = {{"ipv4_dhcpSatus", "static"}, {"ipv4_Address", "10.1.2.3"},
                            {"ipv4_netmask", "255.255.255.0"}, {"ipv4_gateway", "10.1.2.1"},
                            {"ipv4_dns1", "10.0.0.53"}, {"ipv4_dns2", "10.0.0.54"}};
    const form_fields dhcp6 = {{"ipv6_dhcpStatus", "enable"}, {"ipv6_autoConfig", "disable"}};
    // Concatenates up to three forms in order, so the page sees the fields in the order the cases
    // list them.
    auto join = [](form_fields a, const form_fields &b, const form_fields &c = {}) {
        a.insert(a.end(), b.begin(), b.end());
        a.insert(a.end(), c.begin(), c.end());
        return a;
    };
    // Builds a static IPv6 form with the given prefix. dns2 is added only when it is given, so
    // leaving it out tests a missing second DNS server.
    auto static6_with = [](const char *prefix, const char *dns2 = nullptr) {
        form_fields f = {{"ipv6_dhcpStatus", "disable"}, {"ipv6_autoConfig", "disable"},
                         {"ipv6_Address", "2001:db8::5"}, {"prefix", prefix}, {"ipv6_gateway", "2001:db8::1"},
                         {"ipv6_dnsServer1", "2001:db8::53"}};
        if (dns2)
            f.push_back({"ipv6_dnsServer2", dns2});
        return f;
    };
    const form_fields static6 = static6_with("64");
    // Each reply ends with ret4 and ret6, the results for each address family. An invalid VID, or
    // any -1 result, makes the status -1, and then nothing is stored even for a family that
    // passed. With no manageVlan field, the VLAN becomes 1. A missing IPv6 DNS2 in "static both"
    // adds a message but still applies, leaving sys.dns.1.1 unset.
    const std::vector<set_case> cases = {
        {"static both", join(v4, static6, {{"manageVlan", "1"}}),
         {"ipv4:10.1.2.3", "ipv6value:DNS Server2", "ipv6:2001:db8::5", "ret4:1", "ret6:1"}, 1,
         {{"sys.ip.address", "10.1.2.3"}, {"sys.dns.0.1", "10.0.0.54"}, {"sys.ipv6.address", "2001:db8::5"},
          {"sys.dns.1.0", "2001:db8::53"}, {"sys.dns.1.1", "<absent>"}}},
        {"DHCP both", join({{"ipv4_dhcpSatus", "dhcp"}}, dhcp6), {"ipv4:dhcp", "ipv6:DHCP", "ret4:1", "ret6:0"}, 1,
         {{"sys.ip.dhcp", "1"}, {"sys.ipv6.dhcp6c", "1"}, {"vlan.mgmtVid", "1"}}},
        {"VLAN 4095 answers -1", join(v4, dhcp6, {{"manageVlan", "4095"}}),
         {"ipv4:10.1.2.3", "ipv6:DHCP", "VID is invalid", "ret4:1", "ret6:0"}, -1, {}},
        {"VLAN 0", join({{"ipv4_dhcpSatus", "dhcp"}}, dhcp6, {{"manageVlan", "0"}}),
         {"ipv4:dhcp", "ipv6:DHCP", "VID is invalid", "ret4:1", "ret6:0"}, -1, {}},
        {"no modes", {}, {"cgi:DHCP", "cgi:DHCPv6 Client", "cgi:Auto Configuration", "ret4:-1", "ret6:-1"}, -1, {}},
        {"address and netmask refused",
         join({{"ipv4_dhcpSatus", "static"}, {"ipv4_Address", "10.1"}, {"ipv4_netmask", "255.0.255.0"}}, dhcp6),
         {"ipv4value:IP", "ipv4value:Netmask", "ipv6:DHCP", "ret4:-1", "ret6:0"}, -1, {}},
        // Nothing is applied, so the browser is not sent to the IPv6 address.
        {"IPv4 refused, IPv6 taken",
         join({{"ipv4_dhcpSatus", "static"}, {"ipv4_Address", "10.1.2.300"}, {"ipv4_netmask", "255.0.0.0"}},
              static6_with("64", "2001:db8::54")),
         {"ipv4value:IP", "ipv6:2001:db8::5", "ret4:-1", "ret6:1"}, -1, {}},
        {"prefix 300", join({{"ipv4_dhcpSatus", "dhcp"}}, static6_with("300")),
         {"ipv4:dhcp", "ipv6value:Prefix", "ret4:1", "ret6:-1"}, -1, {}},
        {"bad DNS server", join({{"ipv4_dhcpSatus", "dhcp"}}, static6_with("64", "nope")),
         {"ipv4:dhcp", "ipv6value:DNS Server2", "ret4:1", "ret6:-1"}, -1, {}},
    };
    // Each case starts from a factory reset with the delay set to 0 again, as in the other loops.
    for (const set_case &c : cases) {
        SCOPED_TRACE(c.name);
        sim("factory", {});
        sim("set", {"sys.applyDelay", "0"});
        EXPECT_EQ(set(IPVLAN, c.form), messages(c.messages, c.status));
        expect_applied(c.config);
    }
}

TEST_F(Management, IpvlanWithoutVlanMovesToOne)
{
    sim("vlans", {"20", "20"});
    sim("set", {"vlan.mgmtVid", "20"});
    // "x" for the DHCPv6 status does not enable it, so auto-configuration is taken. Because the
    // form has no manageVlan, the VID set to 20 just before is moved back to 1.
    EXPECT_EQ(set(IPVLAN, {{"ipv4_dhcpSatus", "dhcp"}, {"ipv6_dhcpStatus", "x"}, {"ipv6_autoConfig", "enable"}}),
              messages({"ipv4:dhcp", "ipv6:Auto Configuration", "ret4:1", "ret6:0"}, 1));
    EXPECT_EQ(config("vlan.mgmtVid"), "1");
}

TEST_F(Management, IpvlanRoutingCheck)
{
    sim("l3-intf", {"30", "10.1.0.1", "255.255.0.0"});
    EXPECT_EQ(set(IPVLAN, {{"ipv4_dhcpSatus", "static"}, {"ipv4_Address", "10.1.2.3"}, {"ipv4_netmask", "255.255.0.0"},
                           {"ipv6_dhcpStatus", "enable"}, {"ipv6_autoConfig", "x"}}),
              messages({"ipv4value:Management vlan IP is related to routing settings", "ret4:-1", "ret6:0"}, -1));
    // Only the L3 interface set up by the simulator is stored, so the refused set wrote nothing.
    EXPECT_EQ(dump(), "l3.intf.30 10.1.0.1 255.255.0.0\n");
    // Another subnet passes.
    EXPECT_EQ(set(IPVLAN, {{"ipv4_dhcpSatus", "static"}, {"ipv4_Address", "10.2.2.3"}, {"ipv4_netmask", "255.255.0.0"},
                           {"ipv4_gateway", "10.2.0.1"}, {"ipv4_dns1", "10.2.0.2"}, {"ipv4_dns2", "10.2.0.3"},
                           {"ipv6_dhcpStatus", "enable"}, {"ipv6_autoConfig", "x"}}),
              messages({"ipv4:10.2.2.3", "ipv6:DHCP", "ret4:1", "ret6:0"}, 1));
    EXPECT_EQ(config("sys.ip.address"), "10.2.2.3");
}

TEST_F(Management, IpvlanRoutingDumpFailure)
{
    // When the L3 interface list cannot be read, the address is refused with the read's error line
    // and status 3. IPv6 still reports 0.
    EXPECT_EQ(set(IPVLAN,
                  {{"ipv4_dhcpSatus", "static"}, {"ipv4_Address", "10.1.2.3"}, {"ipv4_netmask", "255.255.0.0"},
                   {"ipv6_dhcpStatus", "enable"}, {"ipv6_autoConfig", "x"}},
                  "sal_l3_intf_dump:1:3"),
              messages({std::string("error|get L3 interface|") + INPUT_ERROR, "ret4:-1", "ret6:0"}, 3));
    // Nothing is stored after the failed routing check.
    EXPECT_EQ(dump(), "");
}

TEST_F(Management, IpvlanGetFailure)
{
    // The VLAN keys are written before the address reads.
    EXPECT_EQ(get(IPVLAN, "sal_sys_staticIp_get:1:3"),
              with_message(std::string("error|sys_staticIp_get|") + INPUT_ERROR, 3,
                           R"({"manage_vlan": 1, "vlan": [{"name": "default", "vid": 1}]})"));
}

// ---- The detached child -------------------------------------------------------------

// Every page's "set" answers while its child still waits for its turn; the
// change is there once the child has run.
TEST_F(Management, ReplyEndsBeforeTheChildApplies)
{
    // Makes VID 20 available for the management VLAN change in the list below.
    sim("vlans", {"20", "20"});
    struct change {
        const char *action;
        form_fields form;
        std::string key, value;
    };
    const std::vector<change> changes = {
        {IPV4, {{"dhcpSatus", "static"}, {"ipAddress", "10.1.2.3"}, {"netmask", "255.0.0.0"}}, "sys.ip.address",
         "10.1.2.3"},
        {IPV4, {{"dhcpSatus", "dhcp"}}, "sys.ip.dhcp", "1"},
        {IPV6, {{"dhcpStatus", "disable"}, {"autoConfig", "enable"}}, "sys.ipv6.autoconf", "1"},
        {MGMT_VLAN, {{"manageVlan", "20"}}, "vlan.mgmtVid", "20"},
        {IPVLAN, {{"ipv4_dhcpSatus", "dhcp"}, {"ipv6_dhcpStatus", "enable"}, {"ipv6_autoConfig", "x"}}, "sys.ipv6.dhcp6c",
         "1"},
    };
    for (const change &c : changes) {
        SCOPED_TRACE(c.key);
        // The hold keeps the child waiting until release(). The reply must therefore come back
        // complete, with exit status 0 and a body, while the value is still unset and no save has
        // happened.
        apply_hold hold(unit);
        const int saves = save_count();
        const page_reply reply = send(c.action, "set", c.form);
        EXPECT_EQ(reply.exit_status, 0);
        EXPECT_NE(reply.body, "");
        EXPECT_NE(config(c.key), c.value) << "applied before the reply ended";
        EXPECT_EQ(save_count(), saves);
        // Only after release and wait_applied() must the value appear, with exactly one save for
        // each page's set.
        hold.release();
        wait_applied();
        EXPECT_EQ(config(c.key), c.value);
        EXPECT_EQ(save_count(), saves + 1);
    }
}

// The child's standard streams are not the reply's: behind a pipe, as the
// web server reads it, the reply ends while the child is still waiting.
TEST_F(Management, ChildLeavesTheReplyStream)
{
    temp_folder dir("webmgmt-pipe");
    const std::string script = dir.path() + "/through_pipe";
    // stderr is merged into the pipe, and cat ends only when every writer has closed it. The
    // shell's exit status is cat's. If the child kept the reply's streams, cat would wait until
    // timeout stopped it after 60 seconds, and the status would be nonzero. Exit status 0
    // therefore shows the streams were let go.
    write_text(script, "#!/bin/sh\n\"$WEBMGMT_REAL_CGI\" 2>&1 | timeout 60 cat\n");
    // The script must be executable to run as the request's program.
    chmod(script.c_str(), 0755);
    for (const form_fields &form :
         {form_fields{{"action", IPV4}, {"operation", "set"}, {"dhcpSatus", "dhcp"}},
          form_fields{{"action", MGMT_VLAN}, {"operation", "set"}, {"manageVlan", "1"}}}) {
        apply_hold hold(unit);
        cgi_request req = session_request(unit.root(), cookie, form);
        // The request runs the script instead of the page program, and the page program's path
        // reaches the script through WEBMGMT_REAL_CGI.
        req.program = script;
        req.env.push_back(std::string("WEBMGMT_REAL_CGI=") + WEBMGMT_CGI_PATH);
        const cgi_reply reply = run_cgi(req);
        EXPECT_EQ(reply.exit_status, 0) << "the pipe stayed open while the child waited";
        // The body must still carry a status, so the reply went through the pipe whole.
        EXPECT_NE(reply.body.find("\"status\""), std::string::npos);
        hold.release();
        // The held child is released and awaited before the next form, so the next hold starts
        // with no child still pending.
        wait_applied();
    }
}

TEST_F(Management, UserLevelCannotSet)
{
    // A user-level session: a set on any page is refused with "Permission denied" and -1. Any
    // other operation answers an empty envelope with status 0.
    const std::string user = user_session();
    for (const char *action : {IPV4, IPV6, MGMT_VLAN, IPVLAN}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(send(action, "set", {{"dhcpSatus", "dhcp"}}, {.cookie = user}).body,
                  with_message("Permission denied", -1));
        EXPECT_EQ(send(action, "other").body, empty_envelope(0));
    }
    // Waiting first means a child started by mistake would have run before the DHCP key is
    // checked, so finding it unset shows that no set was applied.
    wait_applied();
    EXPECT_EQ(config("sys.ip.dhcp"), "<absent>");
}

} // namespace
