// Quality of service on the simulated unit (platform/qos.h). Its single
// values and tables are rows of platform/settings.def; here the queue weights.
//
// Running configuration:
//   qos.queueWeight             weights of queues 0 to 7, "1 2 3 4 5 6 7 8"
//                               (absent or unreadable: those factory weights)
//
// A weight out of its range (1 to 127) is refused with SYS_ERR_INPUT and
// changes nothing.
#include "platform/qos.h"

#include <string>

#include "platform/sal.h"
#include "platform/types.h"
#include "sim/codec.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

constexpr uint32_t kMaxWeight = 127;
constexpr char kWeightKey[] = "qos.queueWeight";

} // namespace

int32_t sal_qos_queueWeight_get(sys_qos_queueWeight_t *weights)
{
    if (int32_t rc = sim_enter(__func__, weights))
        return rc;
    *weights = sys_qos_queueWeight_t{};
    std::string text;
    int32_t rc = store_lookup(STORE_CONFIG, kWeightKey, text);
    if (rc != SYS_ERR_OK && rc != SYS_ERR_ENTRY_NOT_FOUND)
        return rc;
    if (rc == SYS_ERR_ENTRY_NOT_FOUND || !sim::parse_numbers(text, ' ', weights->weights, SYS_QOS_QUEUE_NUM))
        for (uint32_t q = 0; q < SYS_QOS_QUEUE_NUM; ++q)
            weights->weights[q] = q + 1;
    return SYS_ERR_OK;
}

int32_t sal_qos_queueWeight_set(sys_qos_queueWeight_t weights)
{
    if (int32_t rc = sim_enter(__func__))
        return rc;
    for (uint32_t q = 0; q < SYS_QOS_QUEUE_NUM; ++q)
        if (weights.weights[q] < 1 || weights.weights[q] > kMaxWeight)
            return SYS_ERR_INPUT;
    return store_put(STORE_CONFIG, kWeightKey, sim::numbers_text(weights.weights, SYS_QOS_QUEUE_NUM, ' '));
}
