// The product's own configuration: values the web management ships with,
// not settings of the switch. Each has a built-in value; a file of the unit,
// /etc/webmgmt/<name> (read through unit_path()), holding another value
// replaces it (one final newline is not part of the value).
//
//   PRODUCT_FACTORY_PASSWORD  the password of the factory account "admin"
//                             ("tkbxv")
//   PRODUCT_STATUS_SCRIPTS    the scripts "jsonstatus" may run to rebuild the
//                             status files, comma separated
//                             ("/sbin/status_system_interface.sh,
//                             /sbin/network_interface.sh", without the blank)
//   PRODUCT_LOGIN_KEY_POOL    how many login keys are made ahead, in the
//                             background, for "get_RSA_Key" to hand out ("4";
//                             0 makes every key in its own request; a value
//                             that is not a whole number from 0 to 16 counts
//                             as 4)
//   PRODUCT_APPLY_DELAY       milliseconds a detached change of the
//                             management address or VLAN waits after the
//                             reply has gone before it applies ("1000")
//   PRODUCT_BANDWIDTH_WAIT    milliseconds the bandwidth measurement waits
//                             between its two samples ("500"; a value that
//                             is not a whole number from 0 to 10000 counts
//                             as 500)
#pragma once

#include <stddef.h>

#include <string>

#include "platform/types.h"

#define PRODUCT_FACTORY_PASSWORD "sys.factoryAdminPassword"
#define PRODUCT_STATUS_SCRIPTS "sys.statusScripts"
#define PRODUCT_LOGIN_KEY_POOL "sys.loginKeyPool"
#define PRODUCT_APPLY_DELAY "sys.applyDelay"
#define PRODUCT_BANDWIDTH_WAIT "sys.bandwidthWait"

// True for the name of a value of the product's configuration.
bool product_conf_known(const char *name);
// The value of `name` in `buf`, zero-terminated and cut to `size` bytes:
// SYS_ERR_OK, SYS_ERR_ENTRY_NOT_FOUND for a name that is not one of them,
// SYS_ERR_FILE when the unit's file is there but cannot be read.
int32_t product_conf_get(const char *name, char *buf, size_t size);
// The unit's file of `name` (through unit_path()); "" for a name that is not
// one of them.
std::string product_conf_file(const char *name);
// Makes `value` the value of `name` in the unit's file (a device ships its
// /etc with its firmware: the simulated unit's tool writes it).
int32_t product_conf_set(const char *name, const char *value);
