// The management addresses of the simulated unit: configured values apart
// from those in force, the DHCP server and the router that switchsim sets
// up, the link-local address from the unit's MAC, the routing interfaces,
// and a restart that puts the configured values in force again.
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/addressing.h"
#include "platform/sal.h"
#include "platform/service.h"
#include "platform/settings.h"
#include "sim/sim.h"
#include "sim_test.h"

namespace {

class AddressingModel : public UnitTest {};

// Turns dotted text into the value the sal calls take and return, so comparisons use the same byte
// order as the platform; a refused text is recorded as a test failure naming the text, and 0 comes
// back.
uint32_t ip(const char *text)
{
    uint32_t v = 0;
    EXPECT_EQ(sys_util_str2Ip(text, &v), SYS_ERR_OK) << text;
    return v;
}

// Returns the interface text the simulator prints; the checks search it for whole lines, so the
// double spaces and trailing newlines in the expected strings must match exactly.
std::string ifconfig()
{
    std::string out;
    EXPECT_EQ(sim_ifconfig_text(out), SYS_ERR_OK);
    return out;
}

TEST_F(AddressingModel, Ipv4StaticAndFromDhcpServer)
{
    ASSERT_EQ(sal_sys_ip_set(ip("10.1.2.3"), ip("255.255.0.0")), SYS_ERR_OK);
    ASSERT_EQ(sal_sys_gateway_set(ip("10.1.0.1")), SYS_ERR_OK);
    ASSERT_EQ(sal_sys_dnsNameServer_set(SYS_DNS_IPV4, 0, "10.1.0.53"), SYS_ERR_OK);
    // Slot 1 of the static IPv4 list refuses an IPv6 text with the address error, not the generic
    // input error.
    EXPECT_EQ(sal_sys_dnsNameServer_set(SYS_DNS_IPV4, 1, "2001:db8::1"), SYS_ERR_IPV4_ADDR);
    // The DHCP name-server list is filled only by a lease; writing to it directly is refused as
    // bad input.
    EXPECT_EQ(sal_sys_dnsNameServer_set(SYS_DNS_IPV4_DHCP, 0, "10.1.0.53"), SYS_ERR_INPUT);
    uint32_t a = 0, m = 0, g = 0;
    ASSERT_EQ(sal_sys_ip_get(&a, &m), SYS_ERR_OK);
    EXPECT_EQ(a, ip("10.1.2.3"));
    EXPECT_EQ(m, ip("255.255.0.0"));
    ASSERT_EQ(sal_sys_gateway_get(&g), SYS_ERR_OK);
    EXPECT_EQ(g, ip("10.1.0.1"));

    // DHCP on without a server: no address in force; the static one stays.
    ASSERT_EQ(sal_sys_dhcp_set(1), SYS_ERR_OK);
    ASSERT_EQ(sal_sys_ip_get(&a, &m), SYS_ERR_OK);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(ifconfig().find("inet addr:"), std::string::npos);
    const char *lease[] = {"172.16.5.9", "255.255.255.0", "172.16.5.1", "172.16.5.53"};
    // Handing the simulated server a lease of address, mask, gateway and DNS makes the unit take
    // it at once, with no further call; the order of the four texts is the order they are checked
    // below.
    ASSERT_EQ(sim_dhcp_server_set(lease, 4), SYS_ERR_OK);
    ASSERT_EQ(sal_sys_ip_get(&a, &m), SYS_ERR_OK);
    EXPECT_EQ(a, ip("172.16.5.9"));
    ASSERT_EQ(sal_sys_gateway_get(&g), SYS_ERR_OK);
    EXPECT_EQ(g, ip("172.16.5.1"));
    char dns[SYS_DNS_STR_LEN];
    ASSERT_EQ(sal_sys_dnsNameServer_get(SYS_DNS_IPV4_DHCP, 0, dns), SYS_ERR_OK);
    EXPECT_STREQ(dns, "172.16.5.53");
    ASSERT_EQ(sal_sys_dnsNameServer_get(SYS_DNS_IPV4, 0, dns), SYS_ERR_OK);
    // The static DNS slot keeps its own value while the lease's DNS sits in the DHCP slot.
    EXPECT_STREQ(dns, "10.1.0.53");
    ASSERT_EQ(sal_sys_staticIp_get(&a, &m), SYS_ERR_OK);
    EXPECT_EQ(a, ip("10.1.2.3"));
    EXPECT_NE(ifconfig().find("inet addr:172.16.5.9  Bcast:172.16.5.255  Mask:255.255.255.0\n"), std::string::npos);

    // DHCP off: the static values are in force again, the lease's DNS gone.
    ASSERT_EQ(sal_sys_dhcp_set(0), SYS_ERR_OK);
    ASSERT_EQ(sal_sys_ip_get(&a, &m), SYS_ERR_OK);
    EXPECT_EQ(a, ip("10.1.2.3"));
    // Turning DHCP off leaves the DHCP slot readable but empty rather than failing the read.
    ASSERT_EQ(sal_sys_dnsNameServer_get(SYS_DNS_IPV4_DHCP, 0, dns), SYS_ERR_OK);
    EXPECT_STREQ(dns, "");
}

TEST_F(AddressingModel, Ipv6InForce)
{
    // Always the link-local address from the MAC 02:53:57:00:00:01.
    EXPECT_EQ(ifconfig(), "eth0      Link encap:Ethernet  HWaddr 02:53:57:00:00:01  \n"
                          "          inet addr:192.168.1.254  Bcast:192.168.1.255  Mask:255.255.255.0\n"
                          "          inet6 addr: fe80::53:57ff:fe00:1/64 Scope:Link\n"
                          "          UP BROADCAST RUNNING MULTICAST  MTU:1500  Metric:1\n");
    // Each buffer holds one IPv6 address as SYS_IPV6_LEN raw bytes in network order, as inet_pton
    // writes them.
    uint8_t addr[SYS_IPV6_LEN], gw[SYS_IPV6_LEN], read[SYS_IPV6_LEN];
    inet_pton(AF_INET6, "2001:db8::5", addr);
    inet_pton(AF_INET6, "2001:db8::1", gw);
    // Configured, not yet in force.
    ASSERT_EQ(sal_sys_staticIpv6Address_set(addr, 64), SYS_ERR_OK);
    // Neither the configured address nor the configured gateway shows in ifconfig or gateway_get
    // until a rebuild.
    ASSERT_EQ(sal_sys_staticIpv6Gateway_set(gw), SYS_ERR_OK);
    // A prefix length of 129 is refused, and the /64 configured above stays, as the rebuild later
    // shows.
    EXPECT_EQ(sal_sys_staticIpv6Address_set(addr, 129), SYS_ERR_INPUT);
    // In force by hand, then a rebuild puts the configured ones back.
    uint8_t other[SYS_IPV6_LEN];
    inet_pton(AF_INET6, "2001:db8:9::9", other);
    // The non-static setters change only what is in force, leaving the configured address and
    // gateway untouched.
    ASSERT_EQ(sal_sys_ipv6Address_set(other, 48), SYS_ERR_OK);
    ASSERT_EQ(sal_sys_ipv6Gateway_set(other), SYS_ERR_OK);
    EXPECT_NE(ifconfig().find("inet6 addr: 2001:db8:9::9/48 Scope:Global\n"), std::string::npos);
    ASSERT_EQ(sal_sys_ipv6Gateway_get(read), SYS_ERR_OK);
    EXPECT_EQ(memcmp(read, other, sizeof read), 0);
    // Rebuild discards the hand-set 2001:db8:9::9 and gateway and puts the configured
    // 2001:db8::5/64 and gateway 2001:db8::1 in force.
    ASSERT_EQ(sal_sys_ipv6_rebuild(), SYS_ERR_OK);
    EXPECT_NE(ifconfig().find("inet6 addr: 2001:db8::5/64 Scope:Global\n"), std::string::npos);
    ASSERT_EQ(sal_sys_ipv6Gateway_get(read), SYS_ERR_OK);
    EXPECT_EQ(memcmp(read, gw, sizeof read), 0);

    // Auto-configuration: the router's prefix with the MAC's identifier,
    // the router as gateway; the static address is not in force.
    ASSERT_EQ(sal_sys_ipv6Autoconf_set(1), SYS_ERR_OK);
    // With auto-configuration on, the static global address leaves even before any router is
    // present.
    EXPECT_EQ(ifconfig().find("2001:db8::5"), std::string::npos);
    ASSERT_EQ(sim_router_prefix_set("2001:db8:77::/64", "fe80::99"), SYS_ERR_OK);
    // Interface identifier from MAC 02:53:57:00:00:01: flip the 0x02 bit of the first byte to 00
    // and insert ff:fe in the middle, giving 0053:57ff:fe00:0001, here after the router's prefix
    // 2001:db8:77::/64.
    EXPECT_NE(ifconfig().find("inet6 addr: 2001:db8:77:0:53:57ff:fe00:1/64 Scope:Global\n"), std::string::npos);
    ASSERT_EQ(sal_sys_ipv6Gateway_get(read), SYS_ERR_OK);
    char text[SYS_IPV6_STR_LEN];
    // The gateway in force is the router address given with the prefix, a link-local one here.
    EXPECT_STREQ(inet_ntop(AF_INET6, read, text, sizeof text), "fe80::99");
    // A /96 prefix from the router is refused with the input error.
    EXPECT_EQ(sim_router_prefix_set("2001:db8:77::/96", nullptr), SYS_ERR_INPUT);
    // Clearing the router takes away the autoconfigured address, leaving only the link-local one.
    ASSERT_EQ(sim_router_prefix_set(nullptr, nullptr), SYS_ERR_OK);
    EXPECT_EQ(ifconfig().find("Scope:Global"), std::string::npos);
}

TEST_F(AddressingModel, RestartPutsTheConfiguredValuesInForce)
{
    uint8_t addr[SYS_IPV6_LEN], other[SYS_IPV6_LEN];
    inet_pton(AF_INET6, "2001:db8::5", addr);
    inet_pton(AF_INET6, "2001:db8:9::9", other);
    ASSERT_EQ(sal_sys_staticIpv6Address_set(addr, 64), SYS_ERR_OK);
    ASSERT_EQ(sal_sys_ipv6Address_set(other, 64), SYS_ERR_OK);
    ASSERT_EQ(sim_config_restart(), SYS_ERR_OK); // nothing saved: factory values
    // Without a startup file the restart drops both the configured and the hand-set IPv6 address.
    EXPECT_EQ(ifconfig().find("Scope:Global"), std::string::npos);
    ASSERT_EQ(sal_sys_staticIpv6Address_set(addr, 64), SYS_ERR_OK);
    ASSERT_EQ(sal_sys_ipv6Address_set(other, 64), SYS_ERR_OK);
    ASSERT_EQ(sal_sys_ip_set(ip("10.1.2.3"), ip("255.0.0.0")), SYS_ERR_OK);
    std::string text;
    // Writing the dump straight to the startup-config path gives the restart a file to load
    // without calling the save command.
    ASSERT_EQ(sim_config_dump(text), SYS_ERR_OK);
    write_text(sim_test_root() + "/mnt/startup-config", text);
    ASSERT_EQ(sim_config_restart(), SYS_ERR_OK);
    // The restart puts the configured 2001:db8::5 in force, not the hand-set 2001:db8:9::9.
    EXPECT_NE(ifconfig().find("inet6 addr: 2001:db8::5/64 Scope:Global\n"), std::string::npos);
    EXPECT_NE(ifconfig().find("inet addr:10.1.2.3 "), std::string::npos);
    ASSERT_EQ(sim_config_factory(), SYS_ERR_OK);
    EXPECT_NE(ifconfig().find("inet addr:192.168.1.254 "), std::string::npos);
}

TEST_F(AddressingModel, RoutingInterfaces)
{
    // VLAN 30 is added before VLAN 4, so the checks below avoid assuming any order in the dump.
    ASSERT_EQ(sim_l3_intf_set(30, "10.30.0.1", "255.255.0.0"), SYS_ERR_OK);
    ASSERT_EQ(sim_l3_intf_set(4, "10.4.0.1", "255.255.255.0"), SYS_ERR_OK);
    // VLAN id 4095 is refused with the VLAN error.
    EXPECT_EQ(sim_l3_intf_set(4095, "10.4.0.1", "255.255.255.0"), SYS_ERR_VLAN_ID);
    // A two-part address is refused with the IPv4 error, and no interface for VLAN 5 is added, as
    // the count of 2 below shows.
    EXPECT_EQ(sim_l3_intf_set(5, "10.4", "255.255.255.0"), SYS_ERR_IPV4_ADDR);
    uint32_t count = 0;
    sys_l3_intf_t *list = nullptr;
    // The dump allocates the array it returns; the caller releases it with free.
    ASSERT_EQ(sal_l3_intf_dump(&count, &list), SYS_ERR_OK);
    ASSERT_EQ(count, 2u);
    ASSERT_NE(list, nullptr);
    // 30 + 4 = 34, so both VLANs are present whichever comes first.
    EXPECT_EQ(list[0].vid + list[1].vid, 34u);
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(list[i].ip, list[i].vid == 30 ? ip("10.30.0.1") : ip("10.4.0.1"));
    std::free(list);
    sys_vlanmask_t mask;
    ASSERT_EQ(sal_l3_vlanList_get(&mask), SYS_ERR_OK);
    // One bit per VLAN that has a routing interface, so two interfaces give a count of 2.
    EXPECT_EQ(sys_util_vlanmask2Cnt(&mask), 2u);
    // A null address and mask remove the interface of VLAN 30.
    ASSERT_EQ(sim_l3_intf_set(30, nullptr, nullptr), SYS_ERR_OK);
    ASSERT_EQ(sal_l3_intf_dump(&count, &list), SYS_ERR_OK);
    EXPECT_EQ(count, 1u);
    std::free(list);
}

} // namespace
