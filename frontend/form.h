// Reading form values as the pages' rules read them. Every reader mirrors
// the system's parsing: a number as the platform parses it, on/off as
// "exactly 1", port lists through the platform's conversions.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

// The value as the platform parses a number (sys_util_str2ul_ret), or
// `missing` when the form value is absent.
uint32_t form_ul(const char *name, uint32_t missing = 0);

// The value as strtoul(value, &end, 0) reads it: decimal, "0x" hexadecimal,
// "0" octal, leading blanks and a sign taken (a negative number wraps in 32
// bits), reading stopping at the first other character; 0 when no number
// starts the value; a number past 32 bits is 4294967295, as on the 32-bit
// unit. `missing` when the value is absent.
// `whole`, when given, tells whether the entire value was that number.
uint32_t form_strtoul(const char *name, uint32_t missing, bool *whole = nullptr);

// The value as atoi reads it: leading blanks, an optional sign, then decimal
// digits up to the first other character (0 when none); a number past 32
// bits is cut to INT32_MIN or INT32_MAX rather than wrapped. `missing` when
// the value is absent. `atoi_of` is the same for a text.
int32_t atoi_of(const char *text);
int32_t form_atoi(const char *name, int32_t missing = 0);

// On only when the value is the number 1 (absent, or any other number: off).
bool form_on(const char *name);
// On when the value begins with "true".
bool form_true(const char *name);
// On when the value is exactly "enable".
bool form_enable(const char *name);

// The value cut to at most `max` bytes into a zero-filled buffer of
// max + 1 bytes; false when the value is absent (the buffer is then "").
bool form_text(const char *name, char *buf, size_t max);

// A list of user port strings separated by ",", each converted with
// sys_port_uStr2lPortmask and joined into `mask` (cleared first). A piece
// that fails adds "warning|<title>|<text>" (title "STR2LPM_rx" unless
// given) and gives -1; an absent or empty value is the empty set (0): a list
// with every port unselected.
int form_port_list(json_t *msgs, const char *name, sys_logic_portmask_t &mask, const char *title = "STR2LPM_rx");
// One user port string (sys_port_uStr2lPort). Absent: `port` keeps its value
// and the result is 0; a failed conversion adds the STR2LPM_rx warning and
// gives -1, so a bad port never silently means port 0.
int form_port(json_t *msgs, const char *name, uint32_t &port);
// A whole number in decimal (only digits, at most ten) within [lo, hi]: true
// when the value is present and so (`out` is set only then). Absent, signed,
// blank, hexadecimal or out of range: false, so a large number never wraps
// into a small one. `whole_number` is the same for a text; `form_whole` also
// tells a missing value from a bad one.
bool whole_number(const char *text, uint32_t lo, uint32_t hi, uint32_t &out);
bool form_number(const char *name, uint32_t lo, uint32_t hi, uint32_t &out);
enum form_number_kind { FORM_NUMBER_OK, FORM_NUMBER_MISSING, FORM_NUMBER_BAD };
form_number_kind form_whole(const char *name, uint32_t lo, uint32_t hi, uint32_t &out);
// One logical port number in decimal: true when the value is present, only
// digits and below the logical port count (`port` is set only then).
bool form_port_number(const char *name, uint32_t &port);
// Logical port numbers separated by ","; a piece that is not a number, or is
// at or above the logical port count, is skipped.
std::vector<uint32_t> form_port_numbers(const char *name);
// The same bounded by `below` (the PoE ports, 0 to 23): a piece at or above
// it is skipped. Each port once, in ascending order.
std::vector<uint32_t> form_port_numbers(const char *name, uint32_t below);

// A VLAN id: a whole decimal number 1 to 4094 (digits only), so that a
// large number never wraps into another VLAN.
bool vlan_id_of(std::string_view text, uint32_t &vid);
// The form value as such a VLAN id: false when absent or not one.
bool form_vlan_id(const char *name, uint32_t &vid);
// VLAN ids separated by ",", each a VLAN id as above, into `vids` in the
// form's order. Empty pieces are skipped, and with `skip_zero` pieces that
// are the number 0 too; false when another piece is no VLAN id. Absent: no
// VLAN.
bool form_vlan_ids(const char *name, bool skip_zero, std::vector<uint32_t> &vids);

// A VLAN list (sys_util_str2Vlanmask) into `mask` (cleared first). Absent:
// the empty set and 0; otherwise the conversion's result code.
int32_t form_vlan_list(const char *name, sys_vlanmask_t &mask);

// Addresses as the management pages take them, strictly: no host names and
// none of the numeric look-up's other forms.
//
// An IPv4 address: four decimal parts 0 to 255 joined by "." ("10.1",
// hexadecimal, octal and leading zeros refused), into `out` in host order.
bool ipv4_parse(const char *text, uint32_t &out);
// An IPv4 netmask: an address as ipv4_parse takes it whose one bits are
// contiguous from the top (0.0.0.0 to 255.255.255.255).
bool netmask_parse(const char *text, uint32_t &out);
// A numeric IPv6 address (inet_pton: no scope, no host name) into 16 bytes.
bool ipv6_parse(const char *text, uint8_t *out);
// A host name the resolver may look up: 1 to kHostNameMax letters, digits,
// "-" and ".", not beginning with "-" (it would read as an option).
inline constexpr size_t kHostNameMax = 253;
bool host_name_ok(const char *host);
// A server given as a numeric IPv4 or IPv6 address or such a host name.
bool host_or_address_ok(const char *host);
// The same, at most `max` characters: a server as a configuration file may
// name it, so a line break or a blank can never reach the file.
bool server_name_ok(const char *text, size_t max);
// A prefix length as the platform reads it (strtoul, base 0): 0 when the
// value is absent; false when it is above 128, before any cut to 8 bits
// (300 is refused, never taken as 44).
bool form_prefix(const char *name, uint32_t &out);

// Ports of a mask below the logical port count, in ascending order.
std::vector<uint32_t> mask_ports(const sys_logic_portmask_t &mask);

// The user port string of a logical port; "" when it cannot be printed.
std::string port_name(uint32_t port);
// The user port list text of a mask (sys_port_lPortmask2uStr, form 2 unless
// given, flag 0); ""
// when it cannot be printed.
std::string port_list_text(const sys_logic_portmask_t &mask, int32_t form = 2);
// The user port strings of logical ports first to last - 1: the "ports"
// array of the port pages.
json_t *port_name_array(uint32_t first, uint32_t last);
// The VLAN list text of a mask.
std::string vlan_list_text(const sys_vlanmask_t &mask);
// A text from the library, read from a buffer of `size` bytes that may lack
// its terminating zero.
std::string bounded_text(const char *buf, size_t size);
