// Spanning tree (STP, RSTP, MSTP): the bridge's settings, its ports' settings,
// the MST region and its instances, and the status the running protocol
// derives from them.
//
// Result codes: SYS_ERR_INPUT for a value out of range (or a timer that
// breaks the timer rule below), SYS_ERR_PORT_ID for a port at or above the
// logical port count, SYS_ERR_OUT_OF_RANGE for an instance above
// SYS_STP_MSTI_MAX, SYS_ERR_VLAN_ID for a VLAN outside 1 to 4094,
// SYS_ERR_NULL_POINTER for a missing pointer.
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Instances 0 (the common instance) to 15.
#define SYS_STP_MSTI_NUM 16
#define SYS_STP_MSTI_MAX 15
// Bridge priorities: multiples of 4096 up to 61440; port priorities:
// multiples of 16 up to 240.
#define SYS_STP_BRIDGE_PRIORITY_STEP 4096
#define SYS_STP_BRIDGE_PRIORITY_MAX 61440
#define SYS_STP_PORT_PRIORITY_STEP 16
#define SYS_STP_PORT_PRIORITY_MAX 240
// Port path costs: 0 (from the link speed) to this.
#define SYS_STP_PATHCOST_MAX 200000000
// The longest MST region name.
#define SYS_STP_MST_NAME_LEN 32

// Force version, path cost method, edge and point-to-point settings.
enum { SYS_STP_VERSION_STP = 0, SYS_STP_VERSION_RSTP = 2, SYS_STP_VERSION_MSTP = 3 };
enum { SYS_STP_PATHCOST_LONG = 0, SYS_STP_PATHCOST_SHORT = 1 };
enum { SYS_STP_PORT_OFF = 0, SYS_STP_PORT_ON = 1, SYS_STP_PORT_AUTO = 2 };
// Port roles and states of an instance.
enum {
    SYS_STP_ROLE_DISABLED = 0,
    SYS_STP_ROLE_ROOT = 2,
    SYS_STP_ROLE_DESIGNATED = 3,
    SYS_STP_ROLE_ALTERNATE = 4,
    SYS_STP_ROLE_BACKUP = 5,
};
enum {
    SYS_STP_STATE_DISABLED = 0,
    SYS_STP_STATE_DISCARDING = 1,
    SYS_STP_STATE_LEARNING = 2,
    SYS_STP_STATE_FORWARDING = 3,
};

// A bridge identifier: the 16-bit priority (the bridge priority plus the
// instance number) and the MAC address.
typedef struct sys_stp_bridge_id_s {
    uint32_t priority;
    uint8_t mac[6];
} sys_stp_bridge_id_t;

// The bridge (the common instance): settings, then status.
typedef struct sys_stp_info_s {
    uint32_t enable;         // 1 on
    uint32_t forwardBpdu;    // while off: 1 flood, 0 filter
    uint32_t pathcostMethod; // SYS_STP_PATHCOST_*
    uint32_t forceVersion;   // SYS_STP_VERSION_*
    uint32_t priority;       // bridge priority
    uint32_t maxHops;
    uint32_t forwardDelay; // seconds
    uint32_t maxAge;
    uint32_t txHoldCount;
    uint32_t helloTime;
    sys_stp_bridge_id_t bridgeId;
    sys_stp_bridge_id_t rootId;
    uint32_t rootPathCost;
    sys_stp_bridge_id_t designatedId;
    uint32_t rootPortPriority; // the root port's identifier: priority and
    uint32_t rootPortNum;      // number (logical port + 1); 0 0 while root
    uint32_t remainingHops;
    uint32_t lastTopoChange; // seconds since the topology last changed
} sys_stp_info_t;

// One port in the common instance: settings, then status and counters.
typedef struct sys_stp_port_info_s {
    uint32_t enable;       // 1 when the port takes part in the spanning tree
    uint32_t pathCost;     // configured, 0 from the link speed
    uint32_t operPathCost; // in use
    uint32_t priority;
    uint32_t portNum; // logical port + 1
    uint32_t adminEdge; // SYS_STP_PORT_*
    uint32_t operEdge;  // 1 edge now
    uint32_t adminP2p;  // SYS_STP_PORT_*
    uint32_t operP2p;   // 1 point-to-point now
    uint32_t forwardBpdu; // 1 flood, 0 filter (the bridge's setting)
    uint32_t configRx, tcnRx, configTx, tcnTx, mstpRx, mstpTx; // BPDUs
} sys_stp_port_info_t;

// One instance's status (instance 0: the common instance).
typedef struct sys_stp_mst_info_s {
    sys_stp_bridge_id_t bridgeId;
    sys_stp_bridge_id_t rootId;
    uint32_t extRootPathCost; // the common instance's root path cost
    uint32_t intRootPathCost; // an instance's root path cost within the region
    uint32_t rootPort;        // logical port + 1; 0 while root
    uint32_t remainingHops;
} sys_stp_mst_info_t;

// One port in one instance.
typedef struct sys_stp_mst_port_info_s {
    uint32_t role;  // SYS_STP_ROLE_*
    uint32_t state; // SYS_STP_STATE_*
    uint32_t mode;  // SYS_STP_VERSION_* the port speaks
    uint32_t internal; // 1 inside the region, 0 at its boundary
    uint32_t operPathCost;
    sys_stp_bridge_id_t rootId;
    uint32_t rootPathCost;
    sys_stp_bridge_id_t designatedId;
    uint32_t designatedPortPriority;
    uint32_t designatedPortNum;
    uint32_t designatedCost;
    uint32_t operEdge;
    uint32_t operP2p;
    uint32_t remainingHops;
} sys_stp_mst_port_info_t;

// ---- The bridge ------------------------------------------------------------
// Factory defaults: on, flood, long method, RSTP, priority 32768, 20 hops,
// forward delay 15, maximum age 20, hello time 2, transmit hold count 6.
int32_t sal_stp_info_get(sys_stp_info_t *info);
int32_t sal_stp_enable_set(uint32_t enable);
int32_t sal_stp_forwardBpdu_set(uint32_t flood);
int32_t sal_stp_pathcostMethod_get(uint32_t *method);
int32_t sal_stp_pathcostMethod_set(uint32_t method);
int32_t sal_stp_forceVersion_set(uint32_t version);
int32_t sal_stp_priority_set(uint32_t priority);
int32_t sal_stp_txHoldCount_set(uint32_t count); // 1 to 10

// The timers always keep 2 * (forwardDelay - 1) >= maxAge >= 2 * (helloTime
// + 1); a setter whose value would break that with the other two as they
// are refuses it (SYS_ERR_INPUT), as it does a value out of its range:
// forward delay 4 to 30, maximum age 6 to 40, hello time 1 to 10.
int32_t sal_stp_forwardDelay_set(uint32_t seconds);
int32_t sal_stp_maximumAge_set(uint32_t seconds);
int32_t sal_stp_helloTime_set(uint32_t seconds);
// The order in which to apply the three timers, from the ones in force, so
// that the rule holds after every step: order[0..2] are codes 0 forward
// delay, 1 maximum age, 2 hello time. SYS_ERR_INPUT when the new timers
// themselves break the rule or their ranges (order then 0, 1, 2).
int32_t sal_stp_timer_sequence_generate(uint32_t forwardDelay, uint32_t maxAge, uint32_t helloTime,
                                        uint32_t order[3]);

// ---- Ports -----------------------------------------------------------------
// Factory defaults: path cost 0, priority 128, edge and point-to-point
// automatic, BPDU filter and guard off.
int32_t sal_stp_portInfo_get(uint32_t port, sys_stp_port_info_t *info);
int32_t sal_stp_portPathCost_set(uint32_t port, uint32_t cost);
int32_t sal_stp_portPriority_set(uint32_t port, uint32_t priority);
int32_t sal_stp_portEdgePort_set(uint32_t port, uint32_t edge);
int32_t sal_stp_portPointToPointMac_set(uint32_t port, uint32_t p2p);
int32_t sal_stp_portBpduFilter_get(uint32_t port, uint32_t *enable);
int32_t sal_stp_portBpduFilter_set(uint32_t port, uint32_t enable);
int32_t sal_stp_portBpduGuard_get(uint32_t port, uint32_t *enable);
int32_t sal_stp_portBpduGuard_set(uint32_t port, uint32_t enable);
// Restarts protocol migration on the port (`check` must be 1).
int32_t sal_stp_portMcheck_set(uint32_t port, uint32_t check);

// ---- MST region and instances ------------------------------------------------
// The region name (at most SYS_STP_MST_NAME_LEN characters, factory "";
// `name` holds SYS_STP_MST_NAME_LEN + 1 bytes) and revision (0 to 65535).
int32_t sal_stp_mstConfigName_get(char *name);
int32_t sal_stp_mstConfigName_set(const char *name);
int32_t sal_stp_mstConfigRevision_get(uint32_t *revision);
int32_t sal_stp_mstConfigRevision_set(uint32_t revision);
int32_t sal_stp_mstInfo_get(uint32_t instance, sys_stp_mst_info_t *info);
// An instance's bridge priority (instance 0: the bridge priority).
int32_t sal_stp_mstPriority_get(uint32_t instance, uint32_t *priority);
int32_t sal_stp_mstPriority_set(uint32_t instance, uint32_t priority);
// Every VLAN 1 to 4094 belongs to exactly one instance (factory: 0).
// Moves one VLAN to `instance`.
int32_t sal_stp_mstVlanInstance_set(uint32_t vid, uint32_t instance);
// The VLANs of an instance (mask cleared first).
int32_t sal_stp_mstVlanmask_get(uint32_t instance, sys_vlanmask_t *mask);
// The instance's VLANs become exactly `mask` (VLANs 1 to 4094): those of the
// mask move to it, those it had and the mask lacks move to instance 0. For
// instance 0 a mask that lacks one of its VLANs is refused (SYS_ERR_INPUT).
int32_t sal_stp_mstVlanmask_set(uint32_t instance, const sys_vlanmask_t *mask);
int32_t sal_stp_mstPortInfo_get(uint32_t instance, uint32_t port, sys_stp_mst_port_info_t *info);
// A port's priority and path cost in an instance (instance 0: the port's own
// settings above).
int32_t sal_stp_mstPortPriority_get(uint32_t instance, uint32_t port, uint32_t *priority);
int32_t sal_stp_mstPortPriority_set(uint32_t instance, uint32_t port, uint32_t priority);
int32_t sal_stp_mstPortPathCost_get(uint32_t instance, uint32_t port, uint32_t *cost);
int32_t sal_stp_mstPortPathCost_set(uint32_t instance, uint32_t port, uint32_t cost);

#ifdef __cplusplus
}
#endif
