// The simulated unit's kernel module and chip driver: the requests of the
// device channels are decoded here and answered from the unit's model.
//
// Hardware model (state):
//   rate.port.P.queue.Q.bwctrl   bandwidth control of egress queue Q of port
//                                P as last set, "0" or "1" (absent: never set,
//                                on)
//   lldp.statistics.clears       how often the LLDP statistics were cleared
// Failure rules name the channel operations ("rtrpc_port_cpuPortId_get",
// "rtrpc_rate_portEgrQueueBwCtrlEnable_set"): the driver answers the code.
#ifndef WEBMGMT_DEVICE

#include <cstring>
#include <string>

#include "device/channel.h"
#include "device/transport.h"
#include "sim/codec.h"
#include "sim/profile.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

uint32_t payload_word(const void *buf, size_t index)
{
    uint32_t v;
    std::memcpy(&v, static_cast<const unsigned char *>(buf) + RTRPC_HEADER_LEN + index * 4, 4);
    return v;
}

void set_payload_word(void *buf, size_t index, uint32_t v)
{
    std::memcpy(static_cast<unsigned char *>(buf) + RTRPC_HEADER_LEN + index * 4, &v, 4);
}

void set_result(void *buf, uint32_t code)
{
    std::memcpy(static_cast<unsigned char *>(buf) + 8, &code, 4);
}

// Driver code for an option the model does not know.
constexpr uint32_t CHIP_ERR_UNKNOWN_OPTION = 0x1001;
constexpr int SKI_ERR_UNKNOWN_CODE = -1;

} // namespace

bool device_ski_request(uint32_t code, void *, int *result)
{
    if (code == SKI_LLDP_GLOBAL_STATISTICS_CLEAR) {
        *result = sim::count_up(STORE_STATE, "lldp.statistics.clears") == 0 ? 0 : SKI_ERR_UNKNOWN_CODE;
        return true;
    }
    *result = SKI_ERR_UNKNOWN_CODE;
    return true;
}

// The driver's answer to a request that a failure rule makes fail.
static bool injected_failure(const char *operation, void *buf)
{
    int32_t rc = sim_enter(operation);
    if (rc)
        set_result(buf, uint32_t(rc));
    return rc != 0;
}

int device_chip_request(bool set, uint32_t option, void *buf, size_t length)
{
    const size_t payload = length >= RTRPC_HEADER_LEN ? length - RTRPC_HEADER_LEN : 0;
    if (option == RTRPC_PORT_CPU_PORT_ID_GET && injected_failure("rtrpc_port_cpuPortId_get", buf))
        return 0;
    if (option == RTRPC_RATE_EGR_QUEUE_BW_CTRL_SET && injected_failure("rtrpc_rate_portEgrQueueBwCtrlEnable_set", buf))
        return 0;
    if (!set && option == RTRPC_PORT_CPU_PORT_ID_GET && payload >= RTRPC_PORT_CPU_PORT_ID_LEN) {
        set_payload_word(buf, 1, sim::kCpuPort);
        set_result(buf, 0);
        return 0;
    }
    if (set && option == RTRPC_RATE_EGR_QUEUE_BW_CTRL_SET && payload >= RTRPC_RATE_EGR_QUEUE_BW_CTRL_LEN) {
        const std::string key = "rate.port." + std::to_string(payload_word(buf, 5)) + ".queue." +
                                std::to_string(payload_word(buf, 6)) + ".bwctrl";
        set_result(buf, store_put(STORE_STATE, key, std::to_string(payload_word(buf, 7))) == 0 ? 0 : 1);
        return 0;
    }
    set_result(buf, CHIP_ERR_UNKNOWN_OPTION);
    return 0;
}

#endif
