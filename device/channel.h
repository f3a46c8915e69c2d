// The two channels into the switch's kernel side: ioctl requests to the
// switch kernel module ("/dev/ski") and socket-option requests to the switch
// chip driver, with the operations the pages use.
#pragma once

#include <stdint.h>

#include "platform/chip.h"

#ifdef __cplusplus
extern "C" {
#endif

// Kernel module channel: the ioctl result, or DEVICE_ERR_SKI_OPEN.
#define DEVICE_ERR_SKI_OPEN 521
int32_t glue_util_ioctl(uint32_t code, void *record);

// Chip driver channel. The payload travels behind an 18-byte header; the
// driver's answer replaces it. Result: the driver's code, or one of these.
#define RTRPC_HEADER_LEN 18
#define RTRPC_ERR_SOCKET 0xF031u
#define RTRPC_ERR_ALLOC 0xF032u
int32_t rtrpc_msg_get(uint32_t unit, uint32_t option, void *payload, uint32_t length);
int32_t rtrpc_msg_set(uint32_t unit, uint32_t option, void *payload, uint32_t length);

// A unit for which the translation hook answers non-zero is served
// elsewhere: the chip requests for it return 0 without being sent.
typedef int32_t (*rtrpc_translate_fn)(uint32_t unit);
void rtrpc_unitId2remoteUnit_translate_set(rtrpc_translate_fn fn);
typedef int32_t (*rtrpc_pkt_tx_fn)(uint32_t unit, void *packet, uint32_t length);
void rtrpc_pkt_tx_set(rtrpc_pkt_tx_fn fn);

// Request codes and record layouts of the operations below and of those
// platform/chip.h declares.
#define SKI_LLDP_GLOBAL_STATISTICS_CLEAR 2438u // 0x986
#define RTRPC_PORT_CPU_PORT_ID_GET 468976u     // 0x727F0, 352-byte payload
#define RTRPC_PORT_CPU_PORT_ID_LEN 352u
#define RTRPC_RATE_EGR_QUEUE_BW_CTRL_SET 1255425u // 0x132801, 80-byte payload
#define RTRPC_RATE_EGR_QUEUE_BW_CTRL_LEN 80u
#define SKI_RECORD_LEN 64u

int32_t lldp_globalStatistics_clear(void);

#ifdef __cplusplus
}
#endif
