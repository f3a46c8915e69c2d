// Port authentication (802.1X and MAC-based): the authentication manager's
// global types, guest VLAN and RADIUS user-name format, the settings of each
// port, the locally stored MAC accounts and the current sessions. The
// accounting settings are rows of platform/settings.def
// (cfg_authmgr_acct_*), carried out by the accounting daemon.
//
// Result codes: SYS_ERR_OK; SYS_ERR_NULL_POINTER for a missing pointer;
// SYS_ERR_PORT_ID for a port that is not a physical port; SYS_ERR_INPUT for
// a type other than 1 or 2, or a value outside its field; SYS_ERR_OUT_OF_RANGE
// for an index past the table; SYS_ERR_TABLE_FULL when the 256 MAC accounts
// are in use; SYS_ERR_ENTRY_NOT_FOUND for an account that is not there.
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { SYS_AUTHMGR_TYPE_DOT1X = 1, SYS_AUTHMGR_TYPE_MAC = 2 };
#define SYS_AUTHMGR_ORDER_NUM 3
#define SYS_AUTHMGR_MAC_ACCOUNTS 256

// The settings of one port (all zero, then filled).
//   ctrl          1 force authorized, 2 force unauthorized, 3 auto, others disabled
//   host_mode     1 multiple hosts, 2 single host, others multiple authentications
//   type_order    1 802.1X, 2 MAC-based; ended by 0
//   method_order  1 RADIUS, 2 local, 3 TACACS+; ended by 0
//   vlan_assign   0 disabled, 1 reject, others static
typedef struct sys_authmgr_port_cfg_s {
    uint32_t ctrl;
    uint32_t host_mode;
    uint32_t type_order[SYS_AUTHMGR_ORDER_NUM];
    uint8_t reserved0;
    uint8_t dot1x_enbl;
    uint8_t mac_enbl;
    uint8_t reserved1;
    uint32_t method_order[SYS_AUTHMGR_ORDER_NUM];
    uint8_t reauth_enbl;
    uint8_t guest_vlan_enbl;
    uint16_t max_hosts;
    uint32_t vlan_assign;
    uint32_t reauth_period;
    uint16_t inact_timeout;
    uint16_t quiet_period;
    uint8_t max_eap_req;
    uint8_t reserved2;
    uint16_t eap_tx_period;
    uint16_t supp_timeout;
    uint16_t srv_timeout;
    uint8_t reserved3[4];
} sys_authmgr_port_cfg_t;

// A local MAC account (all zero, then filled); an all-zero MAC marks an
// empty index. vlan, reauth_period, inact_timeout: 0 when not set. ctrl: 1
// force authorized, others force unauthorized.
typedef struct sys_authmgr_mac_local_s {
    uint8_t mac[6];
    uint8_t reserved0[2];
    uint32_t vlan;
    uint32_t reauth_period;
    uint32_t inact_timeout;
    uint8_t ctrl;
    uint8_t reserved1[3];
} sys_authmgr_mac_local_t;

// A current authentication session (all zero, then filled).
//   type   1 802.1X, 2 MAC-based, others none
//   state  1 init, 2 authorized, 3 unauthorized, 4 locked, 5 guest, others disabled
//   auth_vlan, auth_reauth, auth_inact: assigned by the server, 0 none
typedef struct sys_authmgr_sess_info_s {
    uint32_t id_high;
    uint32_t id_low;
    uint32_t type;
    uint32_t port;
    uint8_t mac[6];
    uint8_t reserved0[6];
    uint32_t state;
    uint32_t op_vlan;
    uint32_t auth_vlan;
    uint32_t auth_reauth;
    uint32_t auth_inact;
    uint8_t reserved1[12];
    uint32_t sess_time;
    uint8_t reserved2[4];
    uint32_t inact_time;
    uint32_t quiet_time;
    uint8_t reserved3[8];
} sys_authmgr_sess_info_t;

// Global: a type (1, 2) switched on or off.
int32_t sal_authmgr_typeEnbl_get(uint32_t type, uint32_t *enable);
int32_t sal_authmgr_typeEnbl_set(uint32_t type, uint32_t enable);
// The guest VLAN (0: none; else 1 to 4094).
int32_t sal_authmgr_guestVlan_get(uint32_t *vid);
int32_t sal_authmgr_guestVlan_set(uint32_t vid);
// The MAC user-name format sent to RADIUS: three numbers, any values.
int32_t sal_authmgr_radiusUserFmt_get(int32_t *three);
int32_t sal_authmgr_radiusUserFmt_set(int32_t a, int32_t b, int32_t c);

// The settings of a physical port; each setter changes its field only.
int32_t sal_authmgr_portCfg_get(uint32_t port, sys_authmgr_port_cfg_t *cfg);
int32_t sal_authmgr_portTypeEnbl_set(uint32_t port, uint32_t type, uint32_t enable);
int32_t sal_authmgr_portMode_set(uint32_t port, uint32_t mode);
// Orders: each number 0 to 3 (type order 0 to 2); stored as given.
int32_t sal_authmgr_portOrder_set(uint32_t port, uint32_t o1, uint32_t o2, uint32_t o3);
int32_t sal_authmgr_portMethodOrder_set(uint32_t port, uint32_t m1, uint32_t m2, uint32_t m3);
int32_t sal_authmgr_portGuestVlanEnbl_set(uint32_t port, uint32_t enable);
int32_t sal_authmgr_portVlanAssign_set(uint32_t port, uint32_t value);
int32_t sal_authmgr_portCtrl_set(uint32_t port, uint32_t ctrl);
// Up to 256 hosts.
int32_t sal_authmgr_portMaxHost_set(uint32_t port, uint32_t hosts);
int32_t sal_authmgr_portReauthEnbl_set(uint32_t port, uint32_t enable);
int32_t sal_authmgr_portReauthPeriod_set(uint32_t port, uint32_t seconds);
// The timers of 16 bits refuse a larger value (SYS_ERR_INPUT), as does a
// maximum of EAP requests above 255.
int32_t sal_authmgr_portInactTimeout_set(uint32_t port, uint32_t seconds);
int32_t sal_authmgr_portQuietPeriod_set(uint32_t port, uint32_t seconds);
int32_t sal_authmgr_portEapTxPeriod_set(uint32_t port, uint32_t seconds);
int32_t sal_authmgr_portSuppTimeout_set(uint32_t port, uint32_t seconds);
int32_t sal_authmgr_portSrvTimeout_set(uint32_t port, uint32_t seconds);
int32_t sal_authmgr_portMaxEapReq_set(uint32_t port, uint32_t count);

// Local MAC accounts, by index 0 to 255 (an empty index reads all zero).
int32_t sal_authmgr_macauthLocalInfo_getByIdx(uint32_t index, sys_authmgr_mac_local_t *account);
// Adds the account, or changes the one of the same MAC (an all-zero MAC:
// SYS_ERR_MAC_ADDR).
int32_t sal_authmgr_macauthLocalInfo_set(sys_authmgr_mac_local_t account);
// Deletes the account of the MAC given as two words: the first four bytes
// (most significant first), then the last two in the low half of `low`.
int32_t sal_authmgr_macauthLocalInfo_del(uint32_t high, uint32_t low);

// The current sessions: their number, and each by index below it.
int32_t sal_authmgr_sessCnt_get(uint32_t *count);
int32_t sal_authmgr_sessInfo_getByIdx(uint32_t index, sys_authmgr_sess_info_t *info);

#ifdef __cplusplus
}

static_assert(sizeof(sys_authmgr_port_cfg_t) == 64);
static_assert(offsetof(sys_authmgr_port_cfg_t, type_order) == 8);
static_assert(offsetof(sys_authmgr_port_cfg_t, dot1x_enbl) == 21);
static_assert(offsetof(sys_authmgr_port_cfg_t, mac_enbl) == 22);
static_assert(offsetof(sys_authmgr_port_cfg_t, method_order) == 24);
static_assert(offsetof(sys_authmgr_port_cfg_t, reauth_enbl) == 36);
static_assert(offsetof(sys_authmgr_port_cfg_t, guest_vlan_enbl) == 37);
static_assert(offsetof(sys_authmgr_port_cfg_t, max_hosts) == 38);
static_assert(offsetof(sys_authmgr_port_cfg_t, vlan_assign) == 40);
static_assert(offsetof(sys_authmgr_port_cfg_t, reauth_period) == 44);
static_assert(offsetof(sys_authmgr_port_cfg_t, inact_timeout) == 48);
static_assert(offsetof(sys_authmgr_port_cfg_t, quiet_period) == 50);
static_assert(offsetof(sys_authmgr_port_cfg_t, max_eap_req) == 52);
static_assert(offsetof(sys_authmgr_port_cfg_t, eap_tx_period) == 54);
static_assert(offsetof(sys_authmgr_port_cfg_t, supp_timeout) == 56);
static_assert(offsetof(sys_authmgr_port_cfg_t, srv_timeout) == 58);
static_assert(sizeof(sys_authmgr_mac_local_t) == 24);
static_assert(offsetof(sys_authmgr_mac_local_t, vlan) == 8);
static_assert(offsetof(sys_authmgr_mac_local_t, ctrl) == 20);
static_assert(sizeof(sys_authmgr_sess_info_t) == 84);
static_assert(offsetof(sys_authmgr_sess_info_t, mac) == 16);
static_assert(offsetof(sys_authmgr_sess_info_t, state) == 28);
static_assert(offsetof(sys_authmgr_sess_info_t, auth_inact) == 44);
static_assert(offsetof(sys_authmgr_sess_info_t, sess_time) == 60);
static_assert(offsetof(sys_authmgr_sess_info_t, inact_time) == 68);
static_assert(offsetof(sys_authmgr_sess_info_t, quiet_time) == 72);
#endif
