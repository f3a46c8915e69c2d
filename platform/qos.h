// Quality of service: the QoS and trust modes, per-port default CoS and
// remarking, strict-priority and weighted queues, and the three tables that
// classify a frame into an egress queue (CoS, DSCP, IP precedence), each with
// its reverse table from queue to value. All but the queue weights are rows
// of platform/settings.def, declared by platform/settings.h: a value out of
// its range is refused with SYS_ERR_INPUT, as is an index past its table; a
// port that is not a logical port with SYS_ERR_PORT_ID.
#pragma once

#include "platform/settings.h"
#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SYS_QOS_QUEUE_NUM 8    // egress queues 0 to 7
#define SYS_QOS_COS_NUM 8      // CoS (802.1p) values 0 to 7
#define SYS_QOS_IPP_NUM 8      // IP-precedence values 0 to 7
#define SYS_QOS_DSCP_NUM 64    // DSCP values 0 to 63
#define SYS_QOS_WEIGHT_ENTRIES 32

// sal_qos_mode_get/set: 0 disabled, 1 basic (factory).
enum { SYS_QOS_MODE_DISABLE = 0, SYS_QOS_MODE_BASIC = 1 };

// sal_qos_trustType_get/set: 1 CoS/802.1p (factory), 2 DSCP, 3 CoS/802.1p
// and DSCP, 4 IP precedence.
enum {
    SYS_QOS_TRUST_COS = 1,
    SYS_QOS_TRUST_DSCP = 2,
    SYS_QOS_TRUST_COS_DSCP = 3,
    SYS_QOS_TRUST_IPP = 4,
};

// Per logical port (sal_qos_portCos_get/set, sal_qos_portRemark*_get/set):
// the default CoS (0-7, factory 0) and the three remarking switches (0 off,
// the factory value, or 1 on).

// sal_qos_strictPriQueueNum_get/set: the number of strict-priority queues
// (0 to 8, factory 0): the highest ones; the others are weighted.

// The weights of the queues, indexed by queue; entries from
// SYS_QOS_QUEUE_NUM on are not used.
typedef struct sys_qos_queueWeight_s {
    uint32_t weights[SYS_QOS_WEIGHT_ENTRIES];
} sys_qos_queueWeight_t;
int32_t sal_qos_queueWeight_get(sys_qos_queueWeight_t *weights);
int32_t sal_qos_queueWeight_set(sys_qos_queueWeight_t weights);

// Classification into queues and the reverse tables (sal_qos_cosQueue_*,
// sal_qos_queueCos_*, sal_qos_dscpQueue_*, sal_qos_queueDscp_*,
// sal_qos_ippQueue_*, sal_qos_queueIpp_*): factory CoS c and IP precedence i
// in queues c and i, DSCP d in queue d / 8; the reverse tables the other way
// (queue q: CoS q, DSCP 8 q, IP precedence q).

#ifdef __cplusplus
}

static_assert(sizeof(sys_qos_queueWeight_t) == 128);
#endif
