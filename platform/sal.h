// Switch abstraction library: conversions, result texts, the event log, the
// command library and the board library. On the device these come from the
// firmware's libraries; on a host the simulated switch (sim/) provides them.
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Ports. Logical ports are 0 to N-1; the last eight are LAGs 0 to 7.
uint32_t sys_logic_port_num_ret(void);
int32_t sys_port_uStr2lPort(const char *str, sys_logic_port_t *port);
int32_t sys_port_uStr2lPortmask(const char *str, sys_logic_portmask_t *mask);
// `buf` holds SYS_PORT_STR_LEN / SYS_PORTLIST_STR_LEN bytes.
int32_t sys_port_lPort2uStr(sys_logic_port_t port, int32_t form, char *buf);
int32_t sys_port_lPortmask2uStr(const sys_logic_portmask_t *mask, int32_t form, int32_t flag, char *buf);

// VLAN lists. `buf` holds SYS_VLANLIST_STR_LEN bytes.
int32_t sys_util_str2Vlanmask(const char *str, sys_vlanmask_t *mask);
int32_t sys_util_vlanmask2Str(const sys_vlanmask_t *mask, char *buf);
uint32_t sys_util_vlanmask2Cnt(const sys_vlanmask_t *mask);

// Addresses. IPv4 addresses are host-order integers.
int32_t sys_util_str2Ip(const char *str, uint32_t *ip);
int32_t sys_util_ip2Str(uint32_t ip, char *buf);
uint32_t ipv4_mask_to_int(uint32_t mask);
uint32_t ipv4_prefix_to_mask(uint32_t prefix);
int32_t sys_util_str2Mac(const char *str, uint8_t *mac);
int32_t sys_util_mac2Str(const uint8_t *mac, char *buf);

// Numbers and bit masks.
uint32_t sys_util_str2ul_ret(const char *str);
int32_t sys_util_bitmaskIsClear_ret(const uint32_t *mask, uint32_t start, uint32_t bits);

// Constant text of a result code; never freed.
const char *sys_errStr_ret(int32_t code);

// Appends a line to the switch's event log.
int32_t sys_log(int32_t severity, int32_t category, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Non-zero when the event-log category named `category` (a row of
// text_category) has its bit in `mask`.
int32_t sal_log_catStrMaskChk_ret(const char *category, uint32_t mask);

// Command library: running configuration to startup configuration.
int32_t cmd_conf_startupConfig_save(void);

// Board library.
char *fds_sys_get_model(void); // newly allocated; the caller frees it
const char *fds_sys_version_ret(void);
int32_t fds_sys_check_isPoEmodel(void);
int32_t fds_sys_get_power_budget(void);

// Name tables, rows of 64 characters indexed by a code.
#define SYS_TEXT_ROW 64
extern const char text_enable[][SYS_TEXT_ROW];
extern const char text_log_target[][SYS_TEXT_ROW];
extern const char text_severity[][SYS_TEXT_ROW];
extern const char text_category[][SYS_TEXT_ROW];
extern const char text_trunk_algo[][SYS_TEXT_ROW];
extern const char dhcp_support_options[][SYS_TEXT_ROW];

#ifdef __cplusplus
}
#endif
