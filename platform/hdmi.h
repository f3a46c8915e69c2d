// The HDMI switch library of the HDMI-matrix model: which matrix ports each
// local account may use. Only that model has it; the pages ask
// fds_sys_get_model() first.
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// The model name fds_sys_get_model() returns on the HDMI-matrix model.
#define HDMI_MATRIX_MODEL "SWS-0808HM"

enum { HDMI_MODE_NONE = 0, HDMI_MODE_INPUT = 1, HDMI_MODE_PRESET = 2 };
// hdmi_user_info_set: store the binding, or delete it.
enum { HDMI_USER_STORE = 0, HDMI_USER_DELETE = 1 };

// The binding of one account.
typedef struct hdmi_user_binding_s {
    unsigned char head[36];    // the library's own data
    sys_logic_portmask_t ports; // the ports bound to the account
    uint32_t mode;              // HDMI_MODE_*
} hdmi_user_binding_t;

// The binding of account `name` (a zero binding when it has none).
int32_t hdmi_user_info_get(const char *name, hdmi_user_binding_t *binding);
// Stores (HDMI_USER_STORE) or deletes (HDMI_USER_DELETE) the binding of
// account `name`.
int32_t hdmi_user_info_set(const char *name, const hdmi_user_binding_t *binding, int32_t flag);
// Writes the library's bindings to its configuration file.
int32_t hdmi_config_file_save(void);

#ifdef __cplusplus
}

static_assert(sizeof(hdmi_user_binding_t) == 172);
static_assert(offsetof(hdmi_user_binding_t, ports) == 36);
static_assert(offsetof(hdmi_user_binding_t, mode) == 168);
#endif
