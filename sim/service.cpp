// The simulated unit's service password and management address.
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
constexpr char DEFAULT_IP[] = "192.168.1.254";
constexpr char DEFAULT_MASK[] = "255.255.255.0";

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

int32_t sal_sys_ip_get(uint32_t *address, uint32_t *mask)
{
    if (!address || !mask)
        return SYS_ERR_NULL_POINTER;
    if (int32_t rc = store_open())
        return rc;
    if (int32_t rc = sim_fail_check("sal_sys_ip_get"))
        return rc;
    std::string ip = DEFAULT_IP, netmask = DEFAULT_MASK;
    store_get(STORE_CONFIG, "sys.ip.address", ip);
    store_get(STORE_CONFIG, "sys.ip.mask", netmask);
    if (int32_t rc = sys_util_str2Ip(ip.c_str(), address))
        return rc;
    return sys_util_str2Ip(netmask.c_str(), mask);
}
