// 802.1Q VLANs: the static (administrative) and operational VLAN tables,
// VLAN names, the default and management VLANs, and the VLAN settings of the
// ports. On the device these come from the switch abstraction library; on a
// host from the simulated switch (sim/vlan.cpp).
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// A VLAN name has at most this many characters (buffers of one more byte).
#define SYS_VLAN_NAME_LEN 32
// sal_vlan_nameStr_get appends the VLAN id in this many digits to the prefix.
#define SYS_VLAN_NAMESTR_ID_DIGITS 4

// Operational entry types.
enum { SYS_VLAN_TYPE_DEFAULT = 1, SYS_VLAN_TYPE_STATIC = 2, SYS_VLAN_TYPE_DYNAMIC = 3 };
// Port VLAN modes.
enum { SYS_VLAN_MODE_HYBRID = 0, SYS_VLAN_MODE_ACCESS = 1, SYS_VLAN_MODE_TRUNK = 2, SYS_VLAN_MODE_TUNNEL = 3 };
// Accepted frame types.
enum { SYS_VLAN_FRAME_ALL = 0, SYS_VLAN_FRAME_TAGGED = 1, SYS_VLAN_FRAME_UNTAGGED = 2 };
// Kinds of a port's VLAN sets.
enum { SYS_VLAN_SET_FORBIDDEN = 1, SYS_VLAN_SET_TAGGED = 2, SYS_VLAN_SET_UNTAGGED = 3 };
// Result codes of the VLAN calls.
enum { SYS_ERR_VLAN_DEFAULT = 301, SYS_ERR_VLAN_MGMT = 302 };
// TPIDs of a trunk uplink.
#define SYS_VLAN_TPID_8021Q 0x8100
#define SYS_VLAN_TPID_9100 0x9100
#define SYS_VLAN_TPID_88A8 0x88A8
#define SYS_VLAN_TPID_9200 0x9200

// A VLAN as it works in the switch: static VLANs and the dynamic ones that
// protocols registered. The untagged set is part of the member set; the
// forbidden set never overlaps it.
typedef struct sys_vlan_operEntry_s {
    uint32_t type; // SYS_VLAN_TYPE_*
    char name[SYS_VLAN_NAME_LEN + 1];
    sys_logic_portmask_t forbidden;
    sys_logic_portmask_t member;
    sys_logic_portmask_t untagged;
} sys_vlan_operEntry_t;

// A static VLAN as configured.
typedef struct sys_vlan_adminEntry_s {
    char name[SYS_VLAN_NAME_LEN + 1];
    sys_logic_portmask_t forbidden;
    sys_logic_portmask_t member;
    sys_logic_portmask_t untagged;
} sys_vlan_adminEntry_t;

// Static VLANs. Creating a VLAN that is dynamic makes it static; creating one
// that is static already changes nothing. The default and the management
// VLAN cannot be destroyed; destroying a VLAN takes it out of every port's
// sets, and ports whose PVID it was get the default VLAN.
int32_t sal_vlan_adminEntry_create(uint32_t vid, const char *name);
int32_t sal_vlan_adminEntry_destroy(uint32_t vid);
int32_t sal_vlan_adminEntry_get(uint32_t vid, sys_vlan_adminEntry_t *entry);
int32_t sal_vlan_adminEntryExist_get(sys_vlanmask_t *mask);
// 1 when the static VLAN exists, else 0.
int32_t sal_vlan_adminEntryExist_ret(uint32_t vid);
uint32_t sal_vlan_adminEntryNum_ret(void);
// The index-th static VLAN in rising VLAN id (index from 0).
int32_t sal_vlan_adminEntrySort_get(uint32_t index, uint32_t *vid, sys_vlan_adminEntry_t *entry);

// Operational VLANs (static and dynamic).
int32_t sal_vlan_operEntry_get(uint32_t vid, sys_vlan_operEntry_t *entry);
int32_t sal_vlan_operEntryExist_get(sys_vlanmask_t *mask);
// 1 when the VLAN is operational, else 0.
int32_t sal_vlan_operEntryExist_ret(uint32_t vid);
int32_t sal_vlan_operEntryNum_get(uint32_t *count);
// The index-th operational VLAN in rising VLAN id (index from 0).
int32_t sal_vlan_operEntrySort_get(uint32_t index, uint32_t *vid, sys_vlan_operEntry_t *entry);

// Names. `name` buffers hold SYS_VLAN_NAME_LEN + 1 bytes. Names are unique
// among static VLANs.
int32_t sal_vlan_name_get(uint32_t vid, char *name);
int32_t sal_vlan_name_set(uint32_t vid, const char *name);
// 1 when a static VLAN has this name, else 0.
int32_t sal_vlan_nameExist_ret(const char *name);
// The default name of a VLAN: the prefix and the VLAN id in
// SYS_VLAN_NAMESTR_ID_DIGITS digits ("VLAN" and 10: "VLAN0010"); a name that
// would not fit is refused.
int32_t sal_vlan_nameStr_get(uint32_t vid, const char *prefix, char *name);
// SYS_ERR_OK and the VLAN id when a static VLAN has this name.
int32_t sal_vlan_vidByName_get(const char *name, uint32_t *vid);

// The default VLAN, and the management VLAN (a static VLAN).
int32_t sal_vlan_defaultVid_get(uint32_t *vid);
int32_t sal_vlan_mgmtVid_get(uint32_t *vid);
int32_t sal_vlan_mgmtVid_set(uint32_t vid);

// Port settings, for logical ports below sys_logic_port_num_ret().
int32_t sal_vlan_portAdminMode_get(sys_logic_port_t port, uint32_t *mode);
int32_t sal_vlan_portAdminMode_set(sys_logic_port_t port, uint32_t mode);
// The PVID must name a static VLAN.
int32_t sal_vlan_portAdminPvid_get(sys_logic_port_t port, uint32_t *pvid);
int32_t sal_vlan_portAdminPvid_set(sys_logic_port_t port, uint32_t pvid);
int32_t sal_vlan_portAdminAcceptFrameType_get(sys_logic_port_t port, uint32_t *type);
int32_t sal_vlan_portAdminAcceptFrameType_set(sys_logic_port_t port, uint32_t type);
int32_t sal_vlan_portAdminIgrFilterEnable_get(sys_logic_port_t port, uint32_t *enable);
int32_t sal_vlan_portAdminIgrFilterEnable_set(sys_logic_port_t port, uint32_t enable);
int32_t sal_vlan_portAdminRoleUplinkEnable_get(sys_logic_port_t port, uint32_t *enable);
int32_t sal_vlan_portAdminRoleUplinkEnable_set(sys_logic_port_t port, uint32_t enable);
int32_t sal_vlan_portDot1qTunnelTpid_get(sys_logic_port_t port, uint32_t *tpid);
int32_t sal_vlan_portDot1qTunnelTpid_set(sys_logic_port_t port, uint32_t tpid);

// The static VLANs in which the port is a member of a kind
// (SYS_VLAN_SET_*). Adding makes the port a tagged or untagged member, or
// forbidden, in each VLAN of the mask (each must be static: else nothing
// changes and the result is SYS_ERR_ENTRY_NOT_FOUND); removing takes the
// port out of that kind only.
int32_t sal_vlan_portAdminVlanmask_get(sys_logic_port_t port, uint32_t kind, sys_vlanmask_t *mask);
int32_t sal_vlan_portAdminVlanmask_add(sys_logic_port_t port, uint32_t kind, const sys_vlanmask_t *mask);
int32_t sal_vlan_portAdminVlanmask_del(sys_logic_port_t port, uint32_t kind, const sys_vlanmask_t *mask);

// The VLANs a trunk port lets through (1 to 4094). `replace` 1 makes the set
// the mask, 0 adds the mask to it.
int32_t sal_vlan_portTrunkAllowedVlan_get(sys_logic_port_t port, sys_vlanmask_t *mask);
int32_t sal_vlan_portTrunkAllowedVlan_set(sys_logic_port_t port, const sys_vlanmask_t *mask, uint32_t replace);

// Copies a VLAN name into a buffer of SYS_VLAN_NAME_LEN + 1 bytes; an empty
// name or one that does not fit is refused (`dst` is then "").
int32_t sys_util_namestrcpy(char *dst, const char *src);

#ifdef __cplusplus
}
#endif
