// The SNMP agent's tables: MIB views, access groups, communities, the
// security-name-to-group mappings, SNMPv3 users, remote engines and
// notification receivers, with the agent's restart.
//
// A slot is in use when its name field is not empty. Slot look-ups by name
// answer the table's size in `slot` when nothing is found (and SYS_ERR_OK).
// Result codes: SYS_ERR_OK; SYS_ERR_OUT_OF_RANGE for a slot outside its
// table; SYS_ERR_INPUT for a record the agent refuses (empty or unterminated
// name, model above 2, level above 2, method above 3); SYS_ERR_ENTRY_EXIST
// for a name already stored; SYS_ERR_TABLE_FULL when the table is full;
// SYS_ERR_ENTRY_NOT_FOUND for a name or slot not in use;
// SYS_ERR_NULL_POINTER; SYS_ERR_STORE.
#pragma once

#include "platform/sal.h"
#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SNMP_VIEW_NUM 16
#define SNMP_ACCESS_NUM 32
#define SNMP_COMMUNITY_NUM 8
#define SNMP_GROUP_NUM 24
#define SNMP_USER_NUM 8
#define SNMP_ENGINE_NUM 8
#define SNMP_TARGET_NUM 8

#define SNMP_OID_MAX 128
#define SNMP_MODEL_V1 0
#define SNMP_MODEL_V2C 1
#define SNMP_MODEL_V3 2
#define SNMP_LEVEL_MAX 2
#define SNMP_METHOD_MAX 3
#define SNMP_PRIVACY_DES 3
#define SNMP_VIEW_INCLUDED 1
#define SNMP_VIEW_EXCLUDED 2

typedef struct {
    char name[31];
    uint32_t type; // SNMP_VIEW_INCLUDED or SNMP_VIEW_EXCLUDED
    uint32_t oidLen;
    uint32_t oid[SNMP_OID_MAX];
} sal_snmp_view_t;

// 146 bytes, cleared before it is filled.
typedef struct {
    char groupName[48];
    uint8_t secModel;
    uint8_t secLevel;
    uint8_t zero;
    char readView[31];
    char writeView[31];
    char notifyView[31];
    uint8_t zero2[2];
} sal_snmp_access_t;

typedef struct {
    uint32_t access; // 0 read-only, 1 read-write
    uint32_t mode;   // 1: the community uses an existing group
    char comName[33];
    char secName[21];
    char source[38];
    char groupName[31];
    char viewName[33];
} sal_snmp_com2sec_t;

typedef struct {
    char secName[31];
    char groupName[31];
    uint32_t secModel;
} sal_snmp_group_t;

typedef struct {
    uint32_t secLevel;
    uint32_t authMethod;
    uint32_t privMethod;
    uint8_t writeAccess;
    char userName[31];
    char groupName[31];
    char authPwd[36];
    char privPwd[68];
} sal_snmp_user_t;

typedef struct {
    char server[256];
    char engineId[65];
} sal_snmp_remoteEngine_t;

typedef struct {
    uint32_t secModel;
    uint32_t kind; // 0 v1 trap, 1 v2c trap, 2 v2c inform, 3 v3 trap, 4 v3 inform
    uint32_t secLevel;
    uint16_t port;
    uint16_t retries;
    uint16_t timeout;
    char name[31];
    char server[257];
} sal_snmp_target_t;

#define SNMP_TRAP_AUTH_FAIL 0
#define SNMP_TRAP_LINK_CHANGE 1
#define SNMP_TRAP_WARM_START 2
#define SNMP_TRAP_COLD_START 3
#define SNMP_TRAP_NUM 4

// Dotted text <-> OID (at most SNMP_OID_MAX numbers below 2^32, no empty
// number; the empty text is refused with SYS_ERR_INPUT).
int32_t sal_util_str2oid(const char *text, uint32_t *oid, uint32_t *len);
// Writes at most `size` bytes, end included (SYS_ERR_INPUT when it does not fit).
int32_t sal_util_oid2str(const uint32_t *oid, uint32_t len, char *text, uint32_t size);
// 0 when every character is a hexadecimal digit (and there is one).
int32_t sal_util_check_hex(const char *text);

int32_t sal_snmp_view_get(uint32_t slot, sal_snmp_view_t *view);
// Adds a subtree to view `name` (a new slot per subtree).
int32_t sal_snmp_view_add(const char *name, const uint32_t *oid, uint32_t len, uint32_t type);
int32_t sal_snmp_viewIndexByName_get(const char *name, uint32_t *slot);
int32_t sal_snmp_viewByIdx_del(uint32_t slot);

int32_t sal_snmp_access_get(uint32_t slot, sal_snmp_access_t *access);
int32_t sal_snmp_access_add(const sal_snmp_access_t *access);
int32_t sal_snmp_access_set(uint32_t slot, const sal_snmp_access_t *access);
int32_t sal_snmp_accessByIdx_del(uint32_t slot);
int32_t sal_snmp_access_del(const sal_snmp_access_t *access); // by name, model and level
int32_t sal_snmp_accessIndex_get(const char *group, const char *context, uint32_t model, uint32_t level,
                                 uint32_t *slot);
// SYS_ERR_OK when the access record could be added.
int32_t sal_snmp_basic_accessAdd_test(const sal_snmp_access_t *access);

int32_t sal_snmp_com2sec_get(uint32_t slot, sal_snmp_com2sec_t *com);
int32_t sal_snmp_com2sec_add(const sal_snmp_com2sec_t *com);
int32_t sal_snmp_com2sec_del(const char *name);
int32_t sal_snmp_com2secIndex_get(const char *name, uint32_t *slot);

int32_t sal_snmp_group_get(uint32_t slot, sal_snmp_group_t *group);
int32_t sal_snmp_group_add(const char *secName, uint32_t model, const char *group);
int32_t sal_snmp_group_del(const char *secName, uint32_t model);
int32_t sal_snmp_groupIndex_get(const char *secName, uint32_t model, uint32_t *slot);

int32_t sal_snmp_user_get(uint32_t slot, sal_snmp_user_t *user);
int32_t sal_snmp_user_add(const sal_snmp_user_t *user);
int32_t sal_snmp_user_set(uint32_t slot, const sal_snmp_user_t *user);
int32_t sal_snmp_user_del(const char *name);
int32_t sal_snmp_userIndex_get(const char *name, uint32_t *slot);

// The local engine ID (hex text, 65 bytes with the end).
int32_t sal_snmp_engineid_get(char *id);
int32_t sal_snmp_engineid_set(const char *id);
// "80001f8803" followed by the unit's MAC in hex.
int32_t sal_snmp_defaultEngineId_get(char *id);
int32_t sal_snmp_remoteEngine_get(uint32_t slot, sal_snmp_remoteEngine_t *engine);
int32_t sal_snmp_remoteEngine_add(const sal_snmp_remoteEngine_t *engine);
int32_t sal_snmp_remoteEngine_set(uint32_t slot, const sal_snmp_remoteEngine_t *engine);
int32_t sal_snmp_remoteEngine_del(const char *server);
int32_t sal_snmp_remoteEngineIndex_get(const char *server, uint32_t *slot);

int32_t sal_snmp_trapEnable_get(uint32_t trap, uint32_t *on);
int32_t sal_snmp_trapEnable_set(uint32_t trap, uint32_t on);

int32_t sal_snmp_target_get(uint32_t slot, sal_snmp_target_t *target);
int32_t sal_snmp_target_add(const sal_snmp_target_t *target);
int32_t sal_snmp_target_set(uint32_t slot, const sal_snmp_target_t *target);
int32_t sal_snmp_targetByIdx_del(uint32_t slot);
// The receiver with this server, port and kind.
int32_t sal_snmp_targetIndex_get(const char *server, uint16_t port, uint32_t kind, uint32_t *slot);

// Restarts the agent (the simulated unit counts the restarts).
int32_t sal_snmp_restart(void);

#ifdef __cplusplus
}
#endif
