// Internals of the simulated switch shared by its sources, the switchsim tool
// and the simulator's tests.
#pragma once

#include <stdint.h>

#include <string>
#include <string_view>

#include "platform/sal.h"
#include "platform/types.h"
#include "sim/store.h"

// ---- Failure injection ---------------------------------------------------
//
// Every simulated platform call that can fail calls sim_fail_check() with its
// own name first and returns at once with the code it gets, if non-zero. The
// check counts the calls of each name in this process; a rule "the Nth call
// of NAME fails with CODE" makes exactly that call fail.
//
// Rules come from the environment variable SWITCHSIM_FAIL, read on the first
// check ("NAME:N:CODE[,NAME:N:CODE...]", N from 1, CODE any int, malformed
// items ignored), and from rules kept in the store (state keys
// "sim.fail.NAME:N" = CODE, written by `switchsim fail`). The stored rules are
// read once the process has the store open; the check itself never opens it,
// so calls that use the store open it before checking.
int32_t sim_fail_check(const char *function);
// Forgets the rules and the counts: the next check reads them afresh.
void sim_fail_reset();
// The state key of a stored rule.
std::string sim_fail_key(std::string_view function, uint32_t nth);
inline constexpr char kFailKeyPrefix[] = "sim.fail.";

// The entry of every simulated call that does not use the store: the
// failure check of `function`, then SYS_ERR_NULL_POINTER when one of
// `pointers` is missing.
template <typename... Pointer>
int32_t sim_check(const char *function, const Pointer *...pointers)
{
    if (int32_t rc = sim_fail_check(function))
        return rc;
    return ((pointers != nullptr) && ...) ? SYS_ERR_OK : SYS_ERR_NULL_POINTER;
}
// The same for a call that uses the store: opens the store first (so stored
// failure rules apply; a store that cannot be opened fails the call's own
// reads and writes).
template <typename... Pointer>
int32_t sim_enter(const char *function, const Pointer *...pointers)
{
    store_open();
    return sim_check(function, pointers...);
}

// ---- Running and startup configuration ------------------------------------
//
// The startup configuration file (unit's /mnt/startup-config) has one line
// "KEY VALUE" per key of the running configuration, in key order. KEY and
// VALUE are escaped: "\\" for a backslash, "\n" for a newline, "\xHH" for any
// other control byte (and, in KEY, for a blank); other bytes stand as they
// are. Reading skips lines that do not have that form.
//
// A save (cmd_conf_startupConfig_save) replaces the file at once and durably
// (a temporary file flushed to disk, renamed over it, the folder flushed):
// it is the unit's only copy. A file that holds the running configuration
// already (a regular file of mode 0600 with that text) is left as it is.
// Either way the save is counted (kSaveCountKey).
std::string sim_config_escape(std::string_view text, bool is_key);
bool sim_config_unescape(std::string_view text, std::string &out);
// The text of the file for the running configuration.
int32_t sim_config_dump(std::string &out);
// Running configuration := startup configuration (factory defaults when the
// file is missing): the unit's restart. The PoE controller starts again from
// the new running configuration.
int32_t sim_config_restart();
// Running configuration := factory defaults, startup configuration removed;
// the PoE controller starts again from them.
int32_t sim_config_factory();
// State key of the number of saves of the startup configuration.
inline constexpr char kSaveCountKey[] = "sim.saves";

// ---- The unit ------------------------------------------------------------
//
// Lays out a factory-fresh unit at unit_root() (created when missing); an
// existing unit is reset. `rootfs`, when it names a folder, is copied over
// the new unit. Refuses an empty root and a non-empty folder that is not a
// unit (SYS_ERR_FILE).
int32_t sim_unit_init(const char *rootfs);
// The file that marks a folder as a simulated unit.
inline constexpr char kUnitMarker[] = "/.switchsim-unit";

// ---- Port lists as the store keeps them (sim/codec.cpp) -------------------
//
// Logical port numbers "0,1,5": parsed into `mask` (false on anything else,
// or a port not below `limit`), and printed from a mask.
bool sim_ports_parse(std::string_view text, sys_logic_portmask_t &mask, uint32_t limit);
std::string sim_ports_text(const sys_logic_portmask_t &mask);

// ---- Link aggregation (sim/trunk.cpp) ---------------------------------------
//
// Group `trunk` (0-7) gets the member ports "0,1,5" ("" for none), a static
// group or (lacp) an LACP one: physical ports, none of them in another group
// (SYS_ERR_INPUT, SYS_ERR_ENTRY_EXIST).
int32_t sim_lag_members_set(uint32_t trunk, const char *ports, bool lacp = false);
// The lowest-numbered member of group `trunk` whose link is up; false when
// none is (no failure check: the port model's own view of a group's link).
bool sim_lag_up_member(uint32_t trunk, uint32_t &port);
// The member ports of every group and the logical ports of the groups that
// have members, from one read of the store (no failure check).
void sim_lag_grouped_ports(sys_logic_portmask_t &mask);

// ---- IP source guard bindings (sim/isg.cpp) ---------------------------------
//
// Adds an IP source guard binding (IP as "192.168.1.20", VLAN, logical port,
// kind, lease in seconds, and the MAC of an IP-MAC-port-VLAN binding or ""
// for an IP-port-VLAN one, whose mask is then all ones) as
// sal_isg_bind_entry_set does.
int32_t sim_isg_bind_add(const char *ip, uint32_t vid, uint32_t port, uint32_t kind, int32_t lease = 0,
                         const char *mac = "");
// The bindings in use, one line each: "INDEX IP VID PORT KIND".
int32_t sim_isg_bind_list(std::string &out);

// ---- Port authentication sessions (sim/authmgr.cpp) ------------------------
//
// `switchsim auth-session`: ARGS "MAC none" ends the session of that MAC;
// "MAC PORT TYPE STATE [OPVLAN [AUTHVLAN [AUTHREAUTH [AUTHINACT [SESSTIME
// [INACTTIME [QUIETTIME]]]]]]]" starts it again (a user port string, numbers
// as sys_authmgr_sess_info_t has them, those not given 0) with a new
// identifier. SYS_ERR_INPUT for what does not fit.
int32_t sim_auth_session_cmd(char **args);
// In `w`: every session ends (a restart of the unit).
void sim_auth_sessions_clear(StoreWrite &w);
// In `w`: the sessions of logical port `port` end (its link went down).
void sim_auth_port_down(StoreWrite &w, uint32_t port);

// ---- Status files (sim/poe.cpp) --------------------------------------------
//
// Writes the PoE controller's status file and the hardware monitor's
// (platform/poe.h) from the hardware model.
int32_t sim_hw_refresh();
// The files a change of `key` can change (0 for none): the PoE file by the
// PoE settings, the enable and the link of a PoE port and the PoE
// controller's model; the monitor's by its model. A committed StoreWrite
// that changed such a key (both: that cleared a database) calls
// sim_hw_changed with them.
inline constexpr uint32_t SIM_HW_POE_FILE = 1, SIM_HW_MONITOR_FILE = 2;
uint32_t sim_hw_watches(StoreDb db, std::string_view key);
// Writes again those of `files` that the unit has (a file removed stays
// away, as on a unit without PoE).
void sim_hw_changed(uint32_t files);
// In `w`: the PoE controller forgets the port settings it was given and
// follows the running configuration again (a restart of the unit).
void sim_poe_controller_reset(StoreWrite &w);
// The PoE controller tool (the unit's "quelpoe"), ARGS as given to it:
//   0                        prints "BUDGET;CONSUMING;REMAINING;VERSION"
//   1                        prints "STATE;CLASS;POWER" of ports 0 to 23, ";"
//                            between all 72 numbers
//   2 MODE                   the controller's mode (0 off, 1 auto, 2 manual)
//   3 PORT ENABLE PRIORITY [LIMIT]
//                            a port's settings (port 0-23, enable 0-1,
//                            priority 1-3, limit 0 to the budget)
// Whole decimal numbers only; anything else is SYS_ERR_INPUT. `out` gets what
// the tool prints.
int32_t sim_poe_tool(int argc, char **argv, std::string &out);
// `switchsim poe-device`: ARGS "PORT WATTS [CLASS]" or "PORT none".
int32_t sim_poe_device_cmd(char **args);
// The system event log the controller's power events go to, one line
// "LEVEL;TIME;TOKEN: TEXT" each.
inline constexpr char SIM_RAM_LOG[] = "/var/log/ram.log";
inline constexpr char SIM_FLASH_LOG[] = "/mntlog/flash.log";

// ---- The log daemon (sim/syslog.cpp) ---------------------------------------
//
// One event line "LEVEL;TIME;TOKEN:TEXT" (no line end) of severity 0 to 7,
// written while logging is on to each local file whose target logs that
// severity; anything else is dropped.
void sim_log_write(int32_t severity, std::string_view line);
// The time field of a line written now.
std::string sim_log_time();
// `switchsim log-append`: `lines` appended as they are to the file of local
// target 0 or 2 (else SYS_ERR_OUT_OF_RANGE).
int32_t sim_log_append(uint32_t target, std::string_view lines);

// ---- Management addresses (sim/addressing.cpp) -------------------------------
//
// In `w`: the IPv6 address and gateway put in force by hand are forgotten,
// the configured ones are in force again (a restart of the unit).
void sim_addressing_restart(StoreWrite &w);
// Routing interface on VLAN `vid` with an IPv4 address and mask; without an
// address the interface is removed.
int32_t sim_l3_intf_set(uint32_t vid, const char *address, const char *mask);
// The DHCP server's lease: address, mask and optionally gateway and two DNS
// servers (n of them, 2 to 5); n 0 takes the server away.
int32_t sim_dhcp_server_set(const char *const *values, size_t n);
// The router's advertised prefix ("2001:db8:1::/64", a length of 1 to 64)
// and its address (nullptr: fe80::1); a null prefix takes the router away.
int32_t sim_router_prefix_set(const char *prefix, const char *router);
// The management interface as the system's "ifconfig eth0" prints it: the
// addresses in force.
int32_t sim_ifconfig_text(std::string &out);

// ---- Accounts -------------------------------------------------------------
//
// Running configuration key prefix of the SSH public keys, one per account
// ("ssh.key.USER"); deleting an account removes its key.
inline constexpr char kSshKeyPrefix[] = "ssh.key.";
// The factory account's password as the simulated account store takes it:
// the product's (PRODUCT_FACTORY_PASSWORD of platform/product_conf.h), up to
// 32 bytes; the setter writes the unit's file of that value.
extern "C" int32_t cfg_sys_factoryAdminPassword_get(char *buf);
extern "C" int32_t cfg_sys_factoryAdminPassword_set(const char *text);
// The salted hash of the factory password is made when the unit is laid out
// and when the password is set, not at each login: sim_factory_hash_put puts
// a new one into `w` (sim_unit_init), sim_factory_hash_refresh stores a new
// one (after the unit's file of the password was written). A login whose
// stored hash was made from another source of the password (the file written
// by other means) makes and stores it again.
int32_t sim_factory_hash_put(StoreWrite &w);
int32_t sim_factory_hash_refresh();

// ---- Name tables ---------------------------------------------------------
//
// Rows of a name table of platform/sal.h before its closing empty row.
uint32_t sim_text_rows(const char (*table)[SYS_TEXT_ROW]);
