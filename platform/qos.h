// Quality of service: the QoS and trust modes, per-port default CoS and
// remarking, strict-priority and weighted queues, and the three tables that
// classify a frame into an egress queue (CoS, DSCP, IP precedence), each with
// its reverse table from queue to value.
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SYS_QOS_QUEUE_NUM 8    // egress queues 0 to 7
#define SYS_QOS_COS_NUM 8      // CoS (802.1p) values 0 to 7
#define SYS_QOS_IPP_NUM 8      // IP-precedence values 0 to 7
#define SYS_QOS_DSCP_NUM 64    // DSCP values 0 to 63
#define SYS_QOS_WEIGHT_ENTRIES 32

// 0 disabled, 1 basic.
enum { SYS_QOS_MODE_DISABLE = 0, SYS_QOS_MODE_BASIC = 1 };
int32_t sal_qos_mode_get(uint32_t *mode);
int32_t sal_qos_mode_set(uint32_t mode);

// 1 CoS/802.1p, 2 DSCP, 3 CoS/802.1p and DSCP, 4 IP precedence.
enum {
    SYS_QOS_TRUST_COS = 1,
    SYS_QOS_TRUST_DSCP = 2,
    SYS_QOS_TRUST_COS_DSCP = 3,
    SYS_QOS_TRUST_IPP = 4,
};
int32_t sal_qos_trustType_get(uint32_t *trust);
int32_t sal_qos_trustType_set(uint32_t trust);

// Per logical port: the default CoS (0-7) and the three remarking switches
// (0 off, 1 on).
int32_t sal_qos_portCos_get(uint32_t port, uint32_t *cos);
int32_t sal_qos_portCos_set(uint32_t port, uint32_t cos);
int32_t sal_qos_portRemarkCos_get(uint32_t port, uint32_t *enable);
int32_t sal_qos_portRemarkCos_set(uint32_t port, uint32_t enable);
int32_t sal_qos_portRemarkDscp_get(uint32_t port, uint32_t *enable);
int32_t sal_qos_portRemarkDscp_set(uint32_t port, uint32_t enable);
int32_t sal_qos_portRemarkIpp_get(uint32_t port, uint32_t *enable);
int32_t sal_qos_portRemarkIpp_set(uint32_t port, uint32_t enable);

// The number of strict-priority queues (0 to 8): the highest ones; the
// others are weighted.
int32_t sal_qos_strictPriQueueNum_get(uint32_t *num);
int32_t sal_qos_strictPriQueueNum_set(uint32_t num);

// The weights of the queues, indexed by queue; entries from
// SYS_QOS_QUEUE_NUM on are not used.
typedef struct sys_qos_queueWeight_s {
    uint32_t weights[SYS_QOS_WEIGHT_ENTRIES];
} sys_qos_queueWeight_t;
int32_t sal_qos_queueWeight_get(sys_qos_queueWeight_t *weights);
int32_t sal_qos_queueWeight_set(sys_qos_queueWeight_t weights);

// Classification into queues and the reverse tables.
int32_t sal_qos_cosQueue_get(uint32_t cos, uint32_t *queue);
int32_t sal_qos_cosQueue_set(uint32_t cos, uint32_t queue);
int32_t sal_qos_queueCos_get(uint32_t queue, uint32_t *cos);
int32_t sal_qos_queueCos_set(uint32_t queue, uint32_t cos);
int32_t sal_qos_dscpQueue_get(uint32_t dscp, uint32_t *queue);
int32_t sal_qos_dscpQueue_set(uint32_t dscp, uint32_t queue);
int32_t sal_qos_queueDscp_get(uint32_t queue, uint32_t *dscp);
int32_t sal_qos_queueDscp_set(uint32_t queue, uint32_t dscp);
int32_t sal_qos_ippQueue_get(uint32_t ipp, uint32_t *queue);
int32_t sal_qos_ippQueue_set(uint32_t ipp, uint32_t queue);
int32_t sal_qos_queueIpp_get(uint32_t queue, uint32_t *ipp);
int32_t sal_qos_queueIpp_set(uint32_t queue, uint32_t ipp);

#ifdef __cplusplus
}

static_assert(sizeof(sys_qos_queueWeight_t) == 128);
#endif
