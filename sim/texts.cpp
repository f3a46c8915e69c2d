// Result texts and the name tables. Each name table ends with an empty row,
// so a caller can walk it without knowing its length.
#include "platform/acl.h"
#include "platform/sal.h"
#include "platform/types.h"
#include "platform/vlan.h"
#include "sim/sim.h"

namespace {

struct ResultText {
    int32_t code;
    const char *text;
};

constexpr ResultText kResultTexts[] = {
    {SYS_ERR_OK, "OK"},
    {SYS_ERR_FAILED, "General failure"},
    {SYS_ERR_NULL_POINTER, "Missing value"},
    {SYS_ERR_INPUT, "Invalid input"},
    {SYS_ERR_OUT_OF_RANGE, "Value out of range"},
    {SYS_ERR_PORT_ID, "Invalid port"},
    {SYS_ERR_PORT_STR, "Invalid port list"},
    {SYS_ERR_VLAN_ID, "Invalid VLAN ID"},
    {SYS_ERR_VLAN_STR, "Invalid VLAN list"},
    {SYS_ERR_IPV4_ADDR, "Invalid IPv4 address"},
    {SYS_ERR_MAC_ADDR, "Invalid MAC address"},
    {SYS_ERR_ENTRY_NOT_FOUND, "Entry not found"},
    {SYS_ERR_ENTRY_EXIST, "Entry already exists"},
    {SYS_ERR_TABLE_FULL, "Table is full"},
    {SYS_ERR_STORE, "Configuration store unavailable"},
    {SYS_ERR_FILE, "File access failed"},
    {SYS_ERR_NOT_SUPPORTED, "Not supported"},
    {SYS_ERR_STRING, "Text too long"},
    {SYS_ERR_SERVER_UNREACHABLE, "Authentication server unreachable"},
    {SYS_ERR_IMAGE_NONE, "No firmware image"},
    {SYS_ERR_ACL_NOT_FOUND, "ACL does not exist"},
    {SYS_ERR_ACL_EXIST, "ACL already exists"},
    {SYS_ERR_ACL_TYPE, "ACL type mismatch"},
    {SYS_ERR_ACL_BOUND, "ACL is bound to ports"},
    {SYS_ERR_HEX_STR, "Invalid hexadecimal string"},
    {SYS_ERR_VLAN_DEFAULT, "The default VLAN cannot be deleted"},
    {SYS_ERR_VLAN_MGMT, "The management VLAN cannot be deleted"},
};

} // namespace

const char *sys_errStr_ret(int32_t code)
{
    for (const ResultText &r : kResultTexts)
        if (r.code == code)
            return r.text;
    return "Unknown error";
}

const char text_enable[][SYS_TEXT_ROW] = {"Disabled", "Enabled", ""};

// Indexed by the local log target: 0 the RAM buffer, 1 the console, 2 flash.
const char text_log_target[][SYS_TEXT_ROW] = {"RAM", "Console", "Flash", ""};

// Indexed by syslog severity 0 to 7.
const char text_severity[][SYS_TEXT_ROW] = {"emerg", "alert", "crit", "err", "warning", "notice", "info", "debug", ""};

// The 29 message categories of the event log, bit n of a category mask for
// row n. "PSE" (the PoE controller's power events) and "PD" (its powered
// devices) are the PoE alert categories, mask 0x14000.
const char text_category[][SYS_TEXT_ROW] = {
    "System", "Port", "VLAN",  "LAG",  "PoE",     "STP",  "Auth", "Config",  "Time",     "Mail",
    "SNMP",   "DHCP", "ACL",   "IGMP", "PSE",     "LLDP", "PD",   "Loop",    "Storm",    "DoS",
    "PortSec", "LACP", "MAC",  "L3",   "Fan",     "Web",  "CLI",  "Firmware", "Surveil", ""};

const char text_trunk_algo[][SYS_TEXT_ROW] = {"src-dst-mac", "src-dst-ip", "src-dst-mac-ip", ""};

const char dhcp_support_options[][SYS_TEXT_ROW] = {
    "Subnet Mask",     "Router",         "Domain Name Server", "Host Name",
    "Domain Name",     "NTP Servers",    "Vendor Specific",    "Lease Time",
    "TFTP Server Name", "Bootfile Name", "Relay Agent Information", "",
};

uint32_t sim_text_rows(const char (*table)[SYS_TEXT_ROW])
{
    uint32_t n = 0;
    while (table[n][0])
        n++;
    return n;
}
