// "example_contact": the smallest page in the shape every page file has. It
// is compiled with the product but is no command of it; copy it to start a
// new page (pages/README.md says where it goes and what else a command needs).
//
// "get" answers {"contact": "<text>"}; "set" stores "contact" after checking
// it, then saves the configuration.
#include <jansson.h>

#include <cstdint>
#include <string>

#include "frontend/frame.h"
#include "frontend/form.h"
#include "frontend/messages.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "platform/platform.h"
#include "session/auth.h"

int example_contact();

namespace {

// ---- Fixed messages and field rules ----------------------------------------

constexpr char kInvalidContact[] = "Invalid String";
constexpr size_t kContactSize = 65; // the library's buffer, end included

// ---- Operation functions ---------------------------------------------------

int get(json_t *result, json_t *msgs)
{
    char contact[kContactSize] = {};
    if (int32_t rc = sal_sys_systemContact_get(contact))
        return warn_failed(msgs, "sys_systemContact_get", rc);
    set_text(result, "contact", bounded_text(contact, sizeof contact));
    return STATUS_OK;
}

int set(json_t *, json_t *msgs)
{
    // Every value is checked before the first change.
    const char *contact = form_value("contact");
    if (!contact || sal_util_string_chk(contact, 0, 0, 1) != 0)
        return refuse(msgs, kInvalidContact, STATUS_BAD_VALUE);
    if (int32_t rc = sal_sys_systemContact_set(contact))
        return fail_error(msgs, "sys_systemContact_set", rc);
    return save_config();
}

// ---- Operation table -------------------------------------------------------

constexpr page_op kOps[] = {
    {"get", get, LEVEL_USER},
    {"set", set, LEVEL_ADMIN},
};

} // namespace

// ---- Handler ---------------------------------------------------------------

int example_contact() { return page_frame(kOps, check_authUser); }
