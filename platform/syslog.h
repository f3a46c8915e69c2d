// The system log: where the log daemon writes (its targets), logging on or
// off, the daemon's configuration and the log viewer's filter.
//
// Targets: 0 the RAM buffer (file /var/log/ram.log), 1 a third local target,
// 2 the flash file (/mntlog/flash.log), 3 to 10 the eight remote servers.
// Result codes: SYS_ERR_OK; SYS_ERR_OUT_OF_RANGE for a target above 10;
// SYS_ERR_NULL_POINTER for a missing pointer; SYS_ERR_STORE.
#pragma once

#include "platform/sal.h"
#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SYS_LOG_TARGET_RAM 0
#define SYS_LOG_TARGET_LOCAL 1
#define SYS_LOG_TARGET_FLASH 2
#define SYS_LOG_TARGET_REMOTE_FIRST 3
#define SYS_LOG_TARGET_NUM 11
// The slot the remote lookups give when none is found.
#define SYS_LOG_TARGET_NONE 11
#define SYS_LOG_HOST_LEN 256

// One target, 272 bytes; a cleared record is a target not in use.
typedef struct {
    uint32_t enable;   // 1 on, 0 off
    uint32_t severity; // bit s: severity s is logged; 0: not in use
    char host[SYS_LOG_HOST_LEN]; // remote targets, zero-terminated
    uint32_t port;     // remote UDP port
    uint32_t facility; // syslog facility code (16 to 23: local0 to local7)
} sys_log_target_t;

int32_t sal_log_enable_get(uint32_t *enable);
int32_t sal_log_enable_set(uint32_t enable);
int32_t sal_log_target_get(uint32_t target, sys_log_target_t *record);
int32_t sal_log_target_set(uint32_t target, const sys_log_target_t *record);
// The remote slot (3 to 10) in use for `host`, or SYS_LOG_TARGET_NONE.
int32_t sal_log_remoteIndexByIp_get(const char *host, uint32_t *slot);
// The first remote slot not in use, or SYS_LOG_TARGET_NONE.
int32_t sal_log_remoteEmptyIndex_get(uint32_t *slot);
// Empties the log file of a local target (the others have none).
int32_t sal_log_file_clear(uint32_t target);
// Writes the daemon's configuration from the targets; restarts the daemon.
int32_t sal_log_config_create(void);
int32_t sal_log_daemon_restart(uint32_t flags);
// The names (rows of `table`, `rows` of them) of the set bits of `mask`,
// joined by ", " into `buf` of `size` bytes (cut to fit, always terminated).
int32_t sal_log_mask2TextStr(char *buf, size_t size, uint32_t mask, const char (*table)[SYS_TEXT_ROW], uint32_t rows);

// The log viewer's filter and the number of messages it matched (0: not
// counted yet).
int32_t cfg_log_web_get(uint32_t *count, uint32_t *target, uint32_t *category, uint32_t *severity);
int32_t cfg_log_web_set(uint32_t count, uint32_t target, uint32_t category, uint32_t severity);

#ifdef __cplusplus
}
#endif
