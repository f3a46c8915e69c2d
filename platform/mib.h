// Interface counters of the ports and the library's tick counter.
//
// Every counter read takes a logical port (0 to sys_logic_port_num_ret() - 1;
// SYS_ERR_PORT_ID for any other) and a 64-bit field it fills. A
// link-aggregation group has counters of its own.
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Received frames.
int32_t sal_mib_etherStatsPkts_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_etherStatsBcastPkts_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_etherStatsMcastPkts_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_etherStatsOctets_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_etherStatsUnderSizePkts_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_etherStatsOverSizePkts_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_etherStatsDropEvents_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_dot3StatsFCSErrors_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_dot3_statsAlignmentErrors_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_etherStatsDropInOverrun_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_dot1d_tpHCPortInDiscards_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_dot3InPauseFrames_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_dot3StatsFrameTooLongs_get(sys_logic_port_t port, uint64_t *value);
// Sent frames.
int32_t sal_mib_ifOutUcastPkts_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_ifOutNUcastPkts_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_ifOutOctets_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_ifOutDiscards_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_dot3StatsExcessiveCollisions_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_dot1d_delayexceededdiscards_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_etherStatsJabbers_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_dot3StatsLateCollisions_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_dot3StatsDeferredTransmissions_get(sys_logic_port_t port, uint64_t *value);
int32_t sal_mib_dot3OutPauseFrames_get(sys_logic_port_t port, uint64_t *value);

// Sets every counter of the port to 0.
int32_t sal_mib_cntr_clr(sys_logic_port_t port);

// The tick rate (ticks per second) and the tick counter, which advances in
// real time at that rate and wraps at 32 bits. The counters of one sample
// (the reads since the tick counter was last read) are those of one tick,
// which the next sal_sys_jiffies_get answers.
int32_t sal_sys_hz_get(uint32_t *hz);
int32_t sal_sys_jiffies_get(uint32_t *ticks);

#ifdef __cplusplus
}
#endif
