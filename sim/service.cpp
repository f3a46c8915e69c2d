// The simulated unit's service password (its management address:
// sim/addressing.cpp).
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/sal.h"
#include "platform/service.h"
#include "platform/unit_path.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

// Readable by root only; `switchsim init` gives each unit a random one.
constexpr char SERVICE_PASSWORD_FILE[] = "/etc/service_password";

} // namespace

int32_t quelmar_pwd_get(char *buf)
{
    if (!buf)
        return SYS_ERR_NULL_POINTER;
    buf[0] = '\0';
    if (int32_t rc = sim_fail_check("quelmar_pwd_get"))
        return rc;
    FILE *f = std::fopen(unit_path(SERVICE_PASSWORD_FILE).c_str(), "r");
    if (!f)
        return SYS_ERR_FILE;
    if (!std::fgets(buf, SERVICE_PASSWORD_SIZE, f))
        buf[0] = '\0';
    std::fclose(f);
    buf[std::strcspn(buf, "\r\n")] = '\0';
    return SYS_ERR_OK;
}
