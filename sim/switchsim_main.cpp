// switchsim: lays out and controls simulated units from the shell and tests.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/aaa.h"
#include "platform/mcast.h"
#include "platform/product_conf.h"
#include "platform/syslog.h"
#include "platform/types.h"
#include "platform/unit_path.h"
#include "sim/codec.h"
#include "sim/mcast_model.h"
#include "sim/mib_model.h"
#include "sim/port_model.h"
#include "sim/sim.h"
#include "sim/stp_model.h"
#include "sim/store.h"
#include "sim/vlan_model.h"

namespace {

// Help text for every usage error: main, usage() and the commands that print it directly write it
// to stderr and exit with EXIT_USAGE. The argument counts it documents have to match the args and
// optional fields of kCommands, because main checks those counts before any command runs.
constexpr char kUsage[] =
    "usage: switchsim COMMAND DIR [ARGS]\n"
    "  init DIR                  lay out a factory-fresh unit in DIR (an existing unit is reset)\n"
    "  restart DIR               running configuration := startup configuration\n"
    "  factory DIR               running configuration := factory defaults, startup configuration removed\n"
    "  get DIR KEY               print a running configuration value (exit 1 when absent)\n"
    "  set DIR KEY VALUE         set a running configuration value\n"
    "                            (sys.factoryAdminPassword, sys.statusScripts, sys.applyDelay, sys.bandwidthWait: the product's own,\n"
    "                            a file of the unit)\n"
    "  del DIR KEY               remove a running configuration value (back to its default)\n"
    "  dump DIR                  print the running configuration as startup configuration lines\n"
    "  saves DIR                 print how often the startup configuration was saved\n"
    "  fail DIR NAME N CODE      make the Nth call of NAME in each process fail with CODE\n"
    "  fail-clear DIR            remove every failure rule\n"
    "  state-get DIR KEY         print a hardware model value (exit 1 when absent)\n"
    "  state-set DIR KEY VALUE   set a hardware model value\n"
    "  state-del DIR KEY         remove a hardware model value\n"
    "  state-dump DIR            print the hardware model as KEY VALUE lines\n"
    "  user DIR SLOT NAME PRIVILEGE [PASSWORD]\n"
    "                            set the local account of SLOT (0-7, PRIVILEGE 0-15; no PASSWORD: none)\n"
    "  user-del DIR SLOT         delete the local account of slot SLOT (and its SSH key)\n"
    "  login-methods DIR LINE LIST\n"
    "                            set the login methods of access line LINE (0-4), LIST like 2,5,6\n"
    "                            (1 none, 2 local, 4 enable, 5 RADIUS, 6 TACACS+)\n"
    "  radius DIR CODE|unreachable\n"
    "                            make the RADIUS server answer CODE (0 admit, 289 reject) or not at all\n"
    "  tacplus DIR CODE|unreachable\n"
    "                            make the TACACS+ server answer CODE (0 admit, 56 and 57 refuse) or not at all\n"
    "  link DIR PORT up SPEED full|half | link DIR PORT down\n"
    "                            set the cable link of PORT (GE1-GE28; SPEED in Mb/s: 10, 100, 1000 copper,\n"
    "                            1000, 10000 fiber; half only up to 100)\n"
    "  traffic DIR PORT RXBYTES RXFRAMES TXBYTES TXFRAMES\n"
    "                            PORT (GE1-GE28) receives and sends that many bytes and frames each second from now\n"
    "                            on; its counters follow the tick counter (tick rate: state key hw.hz, absent 100)\n"
    "  counter DIR PORT NAME VALUE\n"
    "                            set counter NAME of PORT (GE1-GE28, LAG1-LAG8) to VALUE; NAME as the counter's\n"
    "                            call without sal_mib_ and _get (etherStatsPkts, dot3StatsFCSErrors, ...)\n"
    "  module DIR PORT insert|remove\n"
    "                            insert or remove the optical module of fiber port PORT (GE25-GE28)\n"
    "  errdisable DIR PORT on|off\n"
    "                            shut PORT (GE1-GE28, LAG1-LAG8) by an error-disable cause, or release it\n"
    "  lag DIR LAG PORTS [lacp]  set the member ports of link-aggregation group LAG (0-7), PORTS like 0,1,5\n"
    "                            (logical port numbers; \"\" for none); a static group, or with lacp an LACP one\n"
    "  isg-bind DIR IP VID PORT KIND [LEASE [MAC]]\n"
    "                            add an IP source guard binding of IP in VLAN VID on PORT (GE1-GE28, LAG1-LAG8),\n"
    "                            KIND 0 static, 1 dynamic, 2 static, 4 hidden; LEASE seconds (0); with MAC\n"
    "                            (aa:bb:cc:dd:ee:ff) an IP-MAC-port-VLAN binding, else an IP-port-VLAN one\n"
    "  isg-list DIR              print the IP source guard bindings as INDEX IP VID PORT KIND lines\n"
    "                            (PORT a logical port number)\n"
    "  hw-refresh DIR            write the PoE controller's and the hardware monitor's status files\n"
    "  poe-tool DIR ARGS...      run the PoE controller tool (the unit's quelpoe): 0, 1, 2 MODE,\n"
    "                            3 PORT ENABLE PRIORITY [LIMIT]\n"
    "  poe-device DIR PORT WATTS [CLASS] | poe-device DIR PORT none\n"
    "                            the powered device on PoE port PORT (GE1-GE24) draws WATTS (0-1000) while\n"
    "                            powered, detected as CLASS (0-8; absent: by its draw); its link comes up\n"
    "                            (none: the link goes down and the device's values are forgotten)\n"
    "  vlans DIR FIRST LAST      create the static VLANs FIRST to LAST (1-4094) that do not exist, named VLAN0010 ...\n"
    "  vlan-dynamic DIR VID PORTS\n"
    "                            register VID as a dynamic VLAN with member ports PORTS (like GE1-GE4, \"\" for none);\n"
    "                            state-del DIR sim.vlan.dynamic.VID removes it\n"
    "  mcast-group DIR VID GROUP PORTS LIFE [SOURCE [COUNT]]\n"
    "                            learn multicast GROUP (IPv4 or IPv6) in VLAN VID on PORTS (like GE1-GE4) for LIFE\n"
    "                            seconds, from SOURCE (default 0.0.0.0); COUNT IPv4 groups from GROUP on; LIFE 0\n"
    "                            or PORTS \"\" removes them; lives run down by the clock state key sim.clock\n"
    "                            (seconds; absent: the host's clock)\n"
    "  mcast-router DIR VID PORT LIFE\n"
    "                            learn PORT (GE1-GE28, LAG1-LAG8) as a multicast router port of VID for LIFE seconds\n"
    "                            (0 removes it)\n"
    "  mvr DIR STATE VID FIRST LAST\n"
    "                            set MVR on (1) or off (0), its VLAN and its group range FIRST to LAST\n"
    "  mvr-group DIR GROUP PORTS add an MVR group on PORTS (\"\" removes it)\n"
    "  stp-neighbor DIR PORT PRIORITY MAC | stp-neighbor DIR PORT none\n"
    "                            put a spanning-tree bridge (PRIORITY a multiple of 4096, MAC like 00:11:22:33:44:55)\n"
    "                            behind PORT (GE1-GE28, LAG1-LAG8), or take it away\n"
    "  stp-hello DIR COUNT       let COUNT hello times pass: the active ports send and receive BPDUs\n"
    "  l3-intf DIR VID ADDRESS MASK | l3-intf DIR VID none\n"
    "                            give VLAN VID (1-4094) a routing interface with an IPv4 address, or remove it\n"
    "  dhcp-server DIR ADDRESS MASK [GATEWAY [DNS1 [DNS2]]] | dhcp-server DIR none\n"
    "                            the DHCP server's lease for the unit's IPv4 DHCP client (\"\" for none), or no server\n"
    "  router-prefix DIR PREFIX/LENGTH [ROUTER] | router-prefix DIR none\n"
    "                            the prefix a router advertises for IPv6 auto-configuration (LENGTH 1-64) and the\n"
    "                            router's address (default fe80::1), or no router\n"
    "  ifconfig DIR [eth0]       print the management interface with its addresses in force\n"
    "  log-append DIR TARGET LINE\n"
    "                            append LINE and a line end, as it is, to the log file of target 0 (RAM) or 2 (flash)\n"
    "  log-fill DIR TARGET COUNT\n"
    "                            append COUNT (0-10000000) lines to that file, severities 0 to 7 and categories in\n"
    "                            turn, every other one in the \"%CATEGORY-SEVERITY-MNEMONIC\" form\n"
    "  auth-session DIR MAC PORT TYPE STATE [OPVLAN [AUTHVLAN [AUTHREAUTH [AUTHINACT [SESSTIME [INACTTIME\n"
    "                            [QUIETTIME]]]]]]] | auth-session DIR MAC none\n"
    "                            an authentication session of MAC on PORT (TYPE 1 802.1X, 2 MAC-based; STATE 1 init,\n"
    "                            2 authorized, 3 unauthorized, 4 locked, 5 guest; numbers not given 0), or its end\n";

// Exit codes: 0 is success, EXIT_FAIL covers a failed operation or an absent value, and EXIT_USAGE
// covers arguments that do not fit.
enum { EXIT_FAIL = 1, EXIT_USAGE = 2 };

// One row of kCommands. main finds the row by name, checks that the argument count lies between
// args and args + optional, and then calls run.
struct Command {
    const char *name;
    // Required arguments after DIR. For example, "set" has 2 (KEY VALUE), so argc must be at least
    // 3 + 2 = 5.
    int args; // after DIR
    // run gets argv + 3, which is argv's own tail and so ends in a null pointer. An optional
    // argument that was not given therefore reads as null, and commands test a[n] to see whether
    // it is present.
    int (*run)(char **args); // args ends with a null pointer
    // Extra arguments beyond args. For example, poe-tool has 1 required and 4 optional, so argc
    // may be 4 to 8.
    int optional = 0;        // further arguments it may take
};

// Turns a platform result into an exit code. Any result other than SYS_ERR_OK prints "switchsim:
// WHAT: error text" to stderr and gives EXIT_FAIL.
int report(int32_t rc, const char *what)
{
    if (rc == SYS_ERR_OK)
        return 0;
    fprintf(stderr, "switchsim: %s: %s\n", what, sys_errStr_ret(rc));
    return EXIT_FAIL;
}

// An absent key gives EXIT_FAIL with no message, as get and state-get promise. Other lookup errors
// are reported. The value is written byte for byte with a line end added.
int print_value(StoreDb db, const char *key)
{
    std::string value;
    int32_t rc = store_lookup(db, key, value);
    if (rc == SYS_ERR_ENTRY_NOT_FOUND)
        return EXIT_FAIL;
    if (rc != SYS_ERR_OK)
        return report(rc, key);
    fwrite(value.data(), 1, value.size(), stdout);
    fputc('\n', stdout);
    return 0;
}

// The configuration store goes through sim_config_dump (startup configuration lines). Any other
// store is listed with an empty prefix, so every entry is included, and each entry becomes one
// escaped KEY VALUE line. The result of store_list is checked only after the loop, and on failure
// no text is printed.
int dump_db(StoreDb db)
{
    std::string text;
    int32_t rc = SYS_ERR_OK;
    if (db == STORE_CONFIG) {
        rc = sim_config_dump(text);
    } else {
        std::vector<StoreEntry> entries;
        rc = store_list(db, "", entries);
        for (const StoreEntry &e : entries)
            text += sim_config_escape(e.key, true) + " " + sim_config_escape(e.value, false) + "\n";
    }
    if (rc != SYS_ERR_OK)
        return report(rc, "dump");
    fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

// The SWITCHSIM_ROOTFS environment variable wins over the build-time SWITCHSIM_ROOTFS_DIR. With
// neither, null is handed to sim_unit_init.
const char *rootfs_source()
{
    if (const char *env = getenv("SWITCHSIM_ROOTFS"))
        return env;
#ifdef SWITCHSIM_ROOTFS_DIR
    return SWITCHSIM_ROOTFS_DIR;
#else
    return nullptr;
#endif
}

int cmd_init(char **) { return report(sim_unit_init(rootfs_source()), "init"); }
int cmd_restart(char **) { return report(sim_config_restart(), "restart"); }
int cmd_factory(char **) { return report(sim_config_factory(), "factory"); }
// The values of the product's own configuration are the unit's files.
int cmd_get(char **a)
{
    // Keys that product_conf does not know live in the configuration store; only known keys are
    // read through product_conf_get.
    if (!product_conf_known(a[0]))
        return print_value(STORE_CONFIG, a[0]);
    // Fixed 4096-byte buffer for the value. A nonzero result from product_conf_get is reported and
    // nothing is printed.
    char value[4096];
    if (int32_t rc = product_conf_get(a[0], value, sizeof value))
        return report(rc, a[0]);
    fwrite(value, 1, strlen(value), stdout);
    fputc('\n', stdout);
    return 0;
}
// Unknown keys go to the configuration store. Known keys are written through product_conf_set.
int cmd_set(char **a)
{
    if (!product_conf_known(a[0]))
        return report(store_put(STORE_CONFIG, a[0], a[1]), a[0]);
    int32_t rc = product_conf_set(a[0], a[1]);
    // After a successful write of the factory password key, the derived factory hash is
    // recomputed. A failed write skips the refresh.
    if (rc == SYS_ERR_OK && strcmp(a[0], PRODUCT_FACTORY_PASSWORD) == 0)
        rc = sim_factory_hash_refresh();
    return report(rc, a[0]);
}
int cmd_del(char **a) { return report(store_del(STORE_CONFIG, a[0]), a[0]); }
int cmd_dump(char **) { return dump_db(STORE_CONFIG); }
int cmd_state_get(char **a) { return print_value(STORE_STATE, a[0]); }
int cmd_state_set(char **a) { return report(store_put(STORE_STATE, a[0], a[1]), a[0]); }
int cmd_state_del(char **a) { return report(store_del(STORE_STATE, a[0]), a[0]); }
int cmd_state_dump(char **) { return dump_db(STORE_STATE); }
// cmd_fail stores every failure rule under kFailKeyPrefix, so deleting that prefix removes them
// all at once.
int cmd_fail_clear(char **) { return report(store_del_prefix(STORE_STATE, kFailKeyPrefix), "fail-clear"); }

// An absent save counter means the configuration was never saved, so "0" is printed instead of an
// error.
int cmd_saves(char **)
{
    std::string value;
    int32_t rc = store_lookup(STORE_STATE, kSaveCountKey, value);
    if (rc == SYS_ERR_ENTRY_NOT_FOUND)
        value.assign(1, '0');
    else if (rc != SYS_ERR_OK)
        return report(rc, "saves");
    printf("%s\n", value.c_str());
    return 0;
}

// Thin wrapper around sim::parse_number that takes the bounds before the output, in the order the
// call sites read.
bool whole_number(const char *s, long long lo, long long hi, long long &out)
{
    return sim::parse_number(s, out, lo, hi);
}

// NAME must not be empty, N must lie in 1 to UINT32_MAX and CODE must fit an int32. For example,
// "fail DIR foo 2 -5" stores "-5" under sim_fail_key("foo", 2).
int cmd_fail(char **a)
{
    long long nth, code;
    if (!*a[0] || !whole_number(a[1], 1, UINT32_MAX, nth) ||
        !whole_number(a[2], INT32_MIN, INT32_MAX, code)) {
        fputs(kUsage, stderr);
        return EXIT_USAGE;
    }
    return report(store_put(STORE_STATE, sim_fail_key(a[0], uint32_t(nth)), std::to_string(code)), "fail");
}

// Prints the help text and returns EXIT_USAGE.
int usage()
{
    fputs(kUsage, stderr);
    return EXIT_USAGE;
}

// A platform call's result: refused arguments are a usage error.
int report_call(int32_t rc, const char *what)
{
    // These three codes mean the platform refused the arguments themselves, so the help text is
    // shown instead of an error message.
    if (rc == SYS_ERR_INPUT || rc == SYS_ERR_OUT_OF_RANGE || rc == SYS_ERR_STRING)
        return usage();
    return report(rc, what);
}

// Slot and privilege are only checked against 0 to INT32_MAX here. Narrower ranges, such as the
// 0-7 in the help text, are left to sal_sys_localUser_set, and any input error it returns comes
// back through report_call as a usage error.
int cmd_user(char **a)
{
    long long slot, privilege;
    sys_local_user_t record = {};
    // The >= checks leave room for the terminating NUL, which the memcpy calls below copy along
    // with the text.
    if (!whole_number(a[0], 0, INT32_MAX, slot) || !whole_number(a[2], 0, INT32_MAX, privilege) ||
        strlen(a[1]) >= sizeof record.username || (a[3] && strlen(a[3]) >= sizeof record.password))
        return usage();
    memcpy(record.username, a[1], strlen(a[1]) + 1);
    record.privilege = int32_t(privilege);
    // Without a PASSWORD the kind is SYS_PASSWORD_NONE, and the password field keeps the zeros
    // from the initializer.
    record.password_kind = a[3] ? SYS_PASSWORD_PLAIN : SYS_PASSWORD_NONE;
    if (a[3])
        memcpy(record.password, a[3], strlen(a[3]) + 1);
    int rc = report_call(sal_sys_localUser_set(int32_t(slot), &record), "user");
    // Wipes the plaintext password from the stack copy after the call, whatever the call returned.
    explicit_bzero(record.password, sizeof record.password);
    return rc;
}

// Deletion goes by user name, so the slot's record is read first to find the name.
int cmd_user_del(char **a)
{
    long long slot;
    if (!whole_number(a[0], 0, INT32_MAX, slot))
        return usage();
    sys_local_user_t record = {};
    if (int rc = report_call(sal_sys_localUser_get(int32_t(slot), &record), "user-del"))
        return rc;
    // A negative privilege marks an empty slot; deleting it counts as success with nothing to do.
    if (record.privilege < 0)
        return 0; // already empty
    return report(-sal_sys_localUser_del(record.username), "user-del");
}

// The comma list fills a zeroed array of AAA_METHOD_LIST_LEN entries, and unused entries stay 0.
// For example, "2,5,6" gives {2,5,6,0,...}. An empty list, or more items than the array holds, is
// a usage error.
int cmd_login_methods(char **a)
{
    long long line;
    int32_t list[AAA_METHOD_LIST_LEN] = {};
    size_t n = 0;
    if (!whole_number(a[0], 0, INT32_MAX, line) || !*a[1] ||
        !sim::for_each_item(a[1], ',', [&](std::string_view item) {
            return n < AAA_METHOD_LIST_LEN && sim::parse_number(item, list[n++], 0, INT32_MAX);
        }))
        return usage();
    return report_call(sal_aaa_loginAuthTypePrio_set(int32_t(line), list), "login-methods");
}

// The answer of an authentication server, kept in the hardware model.
int server_answer(const char *key, const char *arg)
{
    if (strcmp(arg, "unreachable") == 0)
        return report(store_del(STORE_STATE, key), key);
    long long code;
    if (!whole_number(arg, INT32_MIN, INT32_MAX, code))
        return usage();
    return report(store_put(STORE_STATE, key, std::to_string(code)), key);
}

int cmd_radius(char **a) { return server_answer("sim.radius.result", a[0]); }
int cmd_tacplus(char **a) { return server_answer("sim.tacplus.result", a[0]); }

// Only the word "lacp" may follow PORTS. The member list is passed through as given, with ""
// meaning no members.
int cmd_lag(char **a)
{
    long long trunk;
    if (!whole_number(a[0], 0, INT32_MAX, trunk))
        return usage();
    bool lacp = a[2] && strcmp(a[2], "lacp") == 0;
    if (a[2] && !lacp)
        return usage();
    return report_call(sim_lag_members_set(uint32_t(trunk), a[1], lacp), "lag");
}

// IP is passed on as text, and PORT is converted to a logical port first. The default lease is 0.
int cmd_isg_bind(char **a)
{
    long long vid, kind, lease = 0;
    uint32_t port = 0;
    if (!whole_number(a[1], 1, 4094, vid) || sys_port_uStr2lPort(a[2], &port) != SYS_ERR_OK ||
        !whole_number(a[3], 0, INT32_MAX, kind) || (a[4] && !whole_number(a[4], 0, INT32_MAX, lease)))
        return usage();
    // MAC is positional after LEASE, so it is read only when LEASE is present. Without it, "" asks
    // for an IP-port-VLAN binding.
    return report_call(
        sim_isg_bind_add(a[0], uint32_t(vid), port, uint32_t(kind), int32_t(lease), a[4] && a[5] ? a[5] : ""),
        "isg-bind");
}

// Prints the binding lines exactly as sim_isg_bind_list produces them, and only when it succeeds.
int cmd_isg_list(char **)
{
    std::string text;
    if (int32_t rc = sim_isg_bind_list(text))
        return report(rc, "isg-list");
    fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int cmd_hw_refresh(char **) { return report(sim_hw_refresh(), "hw-refresh"); }
// Counts the arguments so that the tool gets an argc and argv pair like a program's main; a stays
// terminated by its null pointer.
int cmd_poe_tool(char **a)
{
    int argc = 0;
    while (a[argc])
        argc++;
    std::string out;
    if (int32_t rc = sim_poe_tool(argc, a, out))
        return report(rc, "poe-tool");
    fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
// All argument parsing happens in sim_poe_device_cmd. Its input refusals become usage errors.
int cmd_poe_device(char **a) { return report_call(sim_poe_device_cmd(a), "poe-device"); }

// Both bounds lie in 1 to 4094 and must be in order. For example, "vlans DIR 10 12" asks for VLANs
// 10, 11 and 12.
int cmd_vlans(char **a)
{
    long long first, last;
    if (!whole_number(a[0], 1, 4094, first) || !whole_number(a[1], 1, 4094, last) || first > last)
        return usage();
    return report(sim_vlan_create_range(uint32_t(first), uint32_t(last)), "vlans");
}

int cmd_vlan_dynamic(char **a)
{
    long long vid;
    if (!whole_number(a[0], 1, 4094, vid))
        return usage();
    return report_call(sim_vlan_dynamic_set(uint32_t(vid), a[1]), "vlan-dynamic");
}
// COUNT comes after SOURCE, so it is read only when SOURCE is given, and it must lie in 1 to
// 65536. LIFE may be 0, which removes the groups.
int cmd_mcast_group(char **a)
{
    long long vid, life, count = 1;
    if (!whole_number(a[0], 1, 4094, vid) || !whole_number(a[3], 0, UINT32_MAX, life) ||
        (a[4] && a[5] && !whole_number(a[5], 1, 65536, count)))
        return usage();
    const char *source = a[4] ? a[4] : strchr(a[1], ':') ? "::" : "0.0.0.0";
    return report_call(sim_mcast_learn(uint32_t(vid), a[1], a[2], uint32_t(life), source, uint32_t(count)),
                       "mcast-group");
}

int cmd_mcast_router(char **a)
{
    long long vid, life;
    uint32_t port = 0;
    if (!whole_number(a[0], 1, 4094, vid) || sys_port_uStr2lPort(a[1], &port) != SYS_ERR_OK ||
        !whole_number(a[2], 0, UINT32_MAX, life))
        return usage();
    return report_call(sim_mcast_router_learn(uint32_t(vid), port, uint32_t(life)), "mcast-router");
}

// STATE is 0 or 1. FIRST and LAST are parsed as IPv4 addresses, and a FIRST above LAST is refused.
int cmd_mvr(char **a)
{
    long long state, vid;
    uint32_t first, last;
    if (!whole_number(a[0], 0, 1, state) || !whole_number(a[1], 1, 4094, vid) ||
        !sim::parse_ipv4(a[2], first) || !sim::parse_ipv4(a[3], last) || first > last)
        return usage();
    // The three settings are applied in order: enable, VLAN, then range. The chain stops at the
    // first failure, so settings applied before it stay in force.
    int32_t rc = sal_igmp_mvr_enable_set(uint32_t(state));
    if (rc == SYS_ERR_OK)
        rc = sal_igmp_mvr_vlanId_set(uint32_t(vid));
    if (rc == SYS_ERR_OK)
        rc = sal_igmp_mvr_groupRange_set(first, last);
    return report_call(rc, "mvr");
}

int cmd_mvr_group(char **a) { return report_call(sim_mcast_mvr_group(a[0], a[1]), "mvr-group"); }
int cmd_link(char **a) { return report_call(sim_port_link_cmd(a), "link"); }
// Joins PRIORITY and MAC with one space into the "<priority> <MAC>" text that sim_stp_neighbor_set
// takes. A lone second argument is accepted only as "none". Checking the priority and MAC values
// is left to sim_stp_neighbor_set, whose SYS_ERR_INPUT becomes a usage error.
int cmd_stp_neighbor(char **a)
{
    sys_logic_port_t port;
    if (sys_port_uStr2lPort(a[0], &port) != SYS_ERR_OK)
        return usage();
    std::string bridge = a[1];
    if (a[2])
        bridge += std::string(" ") + a[2];
    else if (bridge != "none")
        return usage();
    return report_call(sim_stp_neighbor_set(port, bridge.c_str()), "stp-neighbor");
}
// COUNT lies in 1 to 1000000. Errors go through report rather than report_call, so even input
// errors give a message and EXIT_FAIL.
int cmd_stp_hello(char **a)
{
    long long count;
    if (!whole_number(a[0], 1, 1000000, count))
        return usage();
    return report(sim_stp_hello(uint32_t(count)), "stp-hello");
}
int cmd_traffic(char **a) { return report_call(sim_mib_traffic_cmd(a), "traffic"); }
int cmd_counter(char **a) { return report_call(sim_mib_counter_cmd(a), "counter"); }
int cmd_auth_session(char **a) { return report_call(sim_auth_session_cmd(a), "auth-session"); }
int cmd_module(char **a) { return report_call(sim_port_module_cmd(a), "module"); }
int cmd_errdisable(char **a) { return report_call(sim_port_errdisable_cmd(a), "errdisable"); }

int cmd_l3_intf(char **a)
{
    long long vid;
    if (!whole_number(a[0], 1, 4094, vid))
        return usage();
    const bool none = strcmp(a[1], "none") == 0;
    if (none == (a[2] != nullptr))
        return usage();
    const int32_t rc = sim_l3_intf_set(uint32_t(vid), none ? nullptr : a[1], a[2]);
    // A bad IPv4 address or mask, reported as SYS_ERR_IPV4_ADDR, is also treated as a usage error.
    return rc == SYS_ERR_IPV4_ADDR ? usage() : report(rc, "l3-intf");
}

// "none" must be the only argument, and a lease needs at least ADDRESS and MASK. For "none" the
// argument count handed on is 0.
int cmd_dhcp_server(char **a)
{
    size_t n = 0;
    while (a[n])
        ++n;
    if (strcmp(a[0], "none") == 0 ? n != 1 : n < 2)
        return usage();
    const int32_t rc = sim_dhcp_server_set(a, strcmp(a[0], "none") == 0 ? 0 : n);
    return rc == SYS_ERR_IPV4_ADDR ? usage() : report_call(rc, "dhcp-server");
}

// "none" must stand alone. ROUTER may be null and is passed through that way.
int cmd_router_prefix(char **a)
{
    const bool none = strcmp(a[0], "none") == 0;
    if (none && a[1])
        return usage();
    return report_call(sim_router_prefix_set(none ? nullptr : a[0], a[1]), "router-prefix");
}

// Only eth0, or no name at all, is known. Any other name gets an ifconfig-style "Device not found"
// message and EXIT_FAIL.
int cmd_ifconfig(char **a)
{
    if (a[0] && strcmp(a[0], "eth0") != 0) {
        fprintf(stderr, "ifconfig: %s: error fetching interface information: Device not found\n", a[0]);
        return EXIT_FAIL;
    }
    std::string text;
    if (int32_t rc = sim_ifconfig_text(text))
        return report(rc, "ifconfig");
    fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

// TARGET lies in 0 to SYS_LOG_TARGET_FLASH. The line is appended unchanged with a single '\n'
// added.
int cmd_log_append(char **a)
{
    long long target;
    if (!whole_number(a[0], 0, SYS_LOG_TARGET_FLASH, target)) {
        fputs(kUsage, stderr);
        return EXIT_USAGE;
    }
    return report_call(sim_log_append(uint32_t(target), std::string(a[1]) + '\n'), "log-append");
}

// Lines are gathered in memory and flushed whenever the buffer passes 1 MiB, and again after the
// last line, so memory stays bounded. A COUNT of 0 writes nothing.
int cmd_log_fill(char **a)
{
    long long target, count;
    if (!whole_number(a[0], 0, SYS_LOG_TARGET_FLASH, target) || !whole_number(a[1], 0, 10000000, count)) {
        fputs(kUsage, stderr);
        return EXIT_USAGE;
    }
    const uint32_t categories = sim_text_rows(text_category);
    std::string lines;
    for (long long i = 0; i < count; ++i) {
        // Severity and category both cycle with i. Minutes are i / 60 % 60 and seconds are i % 60,
        // so i = 61 gives severity 5 and time 00:01:01.
        const int severity = int(i % 8);
        const char *category = text_category[i % categories];
        char line[160];
        // Odd i use the "%CATEGORY-SEVERITY-EVENTi" form, and even i use "CATEGORY: message i".
        // The line buffer holds 160 bytes.
        if (i % 2)
            snprintf(line, sizeof line, "%d;Jan 01 00:%02lld:%02lld;%%%s-%d-EVENT%lld: message %lld\n", severity,
                     i / 60 % 60, i % 60, category, severity, i, i);
        else
            snprintf(line, sizeof line, "%d;Jan 01 00:%02lld:%02lld;%s: message %lld\n", severity, i / 60 % 60,
                     i % 60, category, i);
        lines += line;
        // Flushes when the buffer exceeds 1 << 20 bytes or when i is the last index. The buffer is
        // cleared only after a successful append, and a failure stops the fill.
        if (lines.size() > (1u << 20) || i + 1 == count) {
            if (int rc = report_call(sim_log_append(uint32_t(target), lines), "log-fill"))
                return rc;
            lines.clear();
        }
    }
    return 0;
}

// The command table. main scans all of it, so if a name appears twice the later row wins. The args
// and optional fields must agree with kUsage.
constexpr Command kCommands[] = {
    {"init", 0, cmd_init},           {"restart", 0, cmd_restart},     {"factory", 0, cmd_factory},
    {"get", 1, cmd_get},             {"set", 2, cmd_set},             {"del", 1, cmd_del},
    {"dump", 0, cmd_dump},           {"saves", 0, cmd_saves},         {"fail", 3, cmd_fail},
    {"fail-clear", 0, cmd_fail_clear}, {"state-get", 1, cmd_state_get}, {"state-set", 2, cmd_state_set},
    {"state-del", 1, cmd_state_del}, {"state-dump", 0, cmd_state_dump},
    {"user", 3, cmd_user, 1},        {"user-del", 1, cmd_user_del},   {"login-methods", 2, cmd_login_methods},
    {"radius", 1, cmd_radius},       {"tacplus", 1, cmd_tacplus},
    {"lag", 2, cmd_lag, 1},          {"hw-refresh", 0, cmd_hw_refresh},
    {"poe-tool", 1, cmd_poe_tool, 4}, {"poe-device", 2, cmd_poe_device, 1},
    {"isg-bind", 4, cmd_isg_bind, 2},   {"isg-list", 0, cmd_isg_list},
    {"link", 2, cmd_link, 2},        {"module", 2, cmd_module},       {"errdisable", 2, cmd_errdisable},
    {"traffic", 5, cmd_traffic},     {"counter", 3, cmd_counter},
    {"vlans", 2, cmd_vlans},         {"vlan-dynamic", 2, cmd_vlan_dynamic},
    {"mcast-group", 4, cmd_mcast_group, 2}, {"mcast-router", 3, cmd_mcast_router},
    {"mvr", 4, cmd_mvr},             {"mvr-group", 2, cmd_mvr_group},
    {"stp-neighbor", 2, cmd_stp_neighbor, 1}, {"stp-hello", 1, cmd_stp_hello},
    {"l3-intf", 2, cmd_l3_intf, 1},  {"dhcp-server", 1, cmd_dhcp_server, 4},
    {"router-prefix", 1, cmd_router_prefix, 1}, {"ifconfig", 0, cmd_ifconfig, 1},
    {"log-append", 2, cmd_log_append}, {"log-fill", 2, cmd_log_fill},
    {"auth-session", 2, cmd_auth_session, 9},
};

} // namespace

// A missing command or an empty DIR is a usage error, checked before the table is searched.
int main(int argc, char **argv)
{
    if (argc < 3 || !*argv[2]) {
        fputs(kUsage, stderr);
        return EXIT_USAGE;
    }
    const Command *cmd = nullptr;
    // The loop does not stop at a match, so the last row with that name is used.
    for (const Command &c : kCommands)
        if (strcmp(c.name, argv[1]) == 0)
            cmd = &c;
    // Unknown names and argument counts outside the row's range are usage errors. For example,
    // "lag DIR 0 0,1 lacp" has argc 6, which lies within 3 + 2 to 3 + 2 + 1.
    if (!cmd || argc < 3 + cmd->args || argc > 3 + cmd->args + cmd->optional) {
        fputs(kUsage, stderr);
        return EXIT_USAGE;
    }
    // The unit's root for every unit_path() of this process.
    std::error_code ec;
    // Makes DIR absolute without requiring that it exist. Only a failure to build the path is
    // refused.
    std::filesystem::path dir = std::filesystem::absolute(argv[2], ec);
    if (ec) {
        fprintf(stderr, "switchsim: %s: bad folder\n", argv[2]);
        return EXIT_FAIL;
    }
    // SWITCH_ROOT is set before any unit_path() call, and it overwrites any value inherited from
    // the environment.
    setenv("SWITCH_ROOT", dir.c_str(), 1);
    // An empty unit_root() is refused, since the folder would then be the file system root.
    if (unit_root().empty()) {
        fputs("switchsim: the folder cannot be the file system root\n", stderr);
        return EXIT_FAIL;
    }
    // init creates the store, so it is the only command that runs without one. Every other command
    // needs an existing unit.
    if (strcmp(cmd->name, "init") != 0 && store_open() != SYS_ERR_OK) {
        fprintf(stderr, "switchsim: %s: no simulated unit there\n", argv[2]);
        return EXIT_FAIL;
    }
    // argv[argc] is null by the language rules, so argv + 3 is the null-terminated argument list
    // that Command::run expects.
    return cmd->run(argv + 3);
}
