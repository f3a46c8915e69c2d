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

#include <errno.h>
#include <stdlib.h>

#include <string>
#include <string_view>

#include "platform/sal.h"
#include "platform/types.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

constexpr uint32_t kMaxWeight = 127;
constexpr char kWeightKey[] = "qos.queueWeight";

// Opens the store (so stored failure rules apply), then the failure check.
int32_t enter(const char *function)
{
    store_open();
    return sim_fail_check(function);
}

// A stored number: decimal digits only, within 32 bits.
bool number_from_text(std::string_view text, uint32_t &out)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    unsigned long long n = strtoull(std::string(text).c_str(), nullptr, 10);
    if (n > UINT32_MAX)
        return false;
    out = uint32_t(n);
    return true;
}

// The stored weights of queues 0 to 7 into `w` (the rest stays 0); the
// factory weights 1 to 8 when absent or unreadable.
void weights_read(const std::string &text, sys_qos_queueWeight_t &w)
{
    std::string_view rest = text;
    for (uint32_t q = 0; q < SYS_QOS_QUEUE_NUM; ++q) {
        size_t end = rest.find(' ');
        if (!number_from_text(rest.substr(0, end), w.weights[q]) || (end == std::string_view::npos) != (q == SYS_QOS_QUEUE_NUM - 1)) {
            for (uint32_t f = 0; f < SYS_QOS_QUEUE_NUM; ++f)
                w.weights[f] = f + 1;
            return;
        }
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
}

} // namespace

int32_t sal_qos_queueWeight_get(sys_qos_queueWeight_t *weights)
{
    if (int32_t rc = enter(__func__))
        return rc;
    if (!weights)
        return SYS_ERR_NULL_POINTER;
    *weights = sys_qos_queueWeight_t{};
    std::string text;
    int32_t rc = store_lookup(STORE_CONFIG, kWeightKey, text);
    if (rc != SYS_ERR_OK && rc != SYS_ERR_ENTRY_NOT_FOUND)
        return rc;
    weights_read(text, *weights);
    return SYS_ERR_OK;
}

int32_t sal_qos_queueWeight_set(sys_qos_queueWeight_t weights)
{
    if (int32_t rc = enter(__func__))
        return rc;
    std::string text;
    for (uint32_t q = 0; q < SYS_QOS_QUEUE_NUM; ++q) {
        if (weights.weights[q] < 1 || weights.weights[q] > kMaxWeight)
            return SYS_ERR_INPUT;
        text += (q ? " " : "") + std::to_string(weights.weights[q]);
    }
    return store_put(STORE_CONFIG, kWeightKey, text);
}
