// Quality of service on the simulated unit (platform/qos.h).
//
// Running configuration, decimal text; an absent key (or one that does not
// read back) is the factory value in brackets:
//   qos.mode                    QoS mode (1 basic)
//   qos.trust                   trust type (1 CoS/802.1p)
//   qos.port.P.cos              default CoS of logical port P (0)
//   qos.port.P.remarkCos        remarking switches of port P (0 off)
//   qos.port.P.remarkDscp
//   qos.port.P.remarkIpp
//   qos.strictPriQueueNum       strict-priority queues (0)
//   qos.queueWeight             weights of queues 0 to 7, "1 2 3 4 5 6 7 8"
//   qos.cos.C.queue             queue of CoS C (C)
//   qos.queue.Q.cos             CoS of queue Q (Q)
//   qos.dscp.D.queue            queue of DSCP D (D / 8)
//   qos.queue.Q.dscp            DSCP of queue Q (8 Q)
//   qos.ipp.I.queue             queue of IP precedence I (I)
//   qos.queue.Q.ipp             IP precedence of queue Q (Q)
//
// A value or an index out of its range is refused with SYS_ERR_INPUT
// (a port number with SYS_ERR_PORT_ID) and changes nothing.
#include "platform/qos.h"

#include <errno.h>
#include <stdlib.h>

#include <string>
#include <string_view>

#include "platform/sal.h"
#include "platform/types.h"
#include "sim/profile.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

constexpr uint32_t kMaxWeight = 127;
constexpr char kWeightKey[] = "qos.queueWeight";

// One value of the unit, of each port or of each entry of a table.
struct Value {
    const char *key;  // "%u" stands for the port or entry
    uint32_t count;   // ports or entries; 1 for one value of the unit
    bool per_port;    // the index is a logical port
    uint32_t max;     // the largest value accepted
    uint32_t min = 0; // the smallest
    uint32_t (*factory)(uint32_t index) = [](uint32_t) { return 0u; };
};

constexpr Value kMode{"qos.mode", 1, false, SYS_QOS_MODE_BASIC, SYS_QOS_MODE_DISABLE,
                      [](uint32_t) { return uint32_t(SYS_QOS_MODE_BASIC); }};
constexpr Value kTrust{"qos.trust", 1, false, SYS_QOS_TRUST_IPP, SYS_QOS_TRUST_COS,
                       [](uint32_t) { return uint32_t(SYS_QOS_TRUST_COS); }};
constexpr Value kPortCos{"qos.port.%u.cos", sim::kLogicalPorts, true, SYS_QOS_COS_NUM - 1};
constexpr Value kRemarkCos{"qos.port.%u.remarkCos", sim::kLogicalPorts, true, 1};
constexpr Value kRemarkDscp{"qos.port.%u.remarkDscp", sim::kLogicalPorts, true, 1};
constexpr Value kRemarkIpp{"qos.port.%u.remarkIpp", sim::kLogicalPorts, true, 1};
constexpr Value kStrictNum{"qos.strictPriQueueNum", 1, false, SYS_QOS_QUEUE_NUM};
constexpr Value kCosQueue{"qos.cos.%u.queue", SYS_QOS_COS_NUM, false, SYS_QOS_QUEUE_NUM - 1, 0,
                          [](uint32_t cos) { return cos; }};
constexpr Value kQueueCos{"qos.queue.%u.cos", SYS_QOS_QUEUE_NUM, false, SYS_QOS_COS_NUM - 1, 0,
                          [](uint32_t queue) { return queue; }};
constexpr Value kDscpQueue{"qos.dscp.%u.queue", SYS_QOS_DSCP_NUM, false, SYS_QOS_QUEUE_NUM - 1, 0,
                           [](uint32_t dscp) { return dscp / (SYS_QOS_DSCP_NUM / SYS_QOS_QUEUE_NUM); }};
constexpr Value kQueueDscp{"qos.queue.%u.dscp", SYS_QOS_QUEUE_NUM, false, SYS_QOS_DSCP_NUM - 1, 0,
                           [](uint32_t queue) { return queue * (SYS_QOS_DSCP_NUM / SYS_QOS_QUEUE_NUM); }};
constexpr Value kIppQueue{"qos.ipp.%u.queue", SYS_QOS_IPP_NUM, false, SYS_QOS_QUEUE_NUM - 1, 0,
                          [](uint32_t ipp) { return ipp; }};
constexpr Value kQueueIpp{"qos.queue.%u.ipp", SYS_QOS_QUEUE_NUM, false, SYS_QOS_IPP_NUM - 1, 0,
                          [](uint32_t queue) { return queue; }};

// Opens the store (so stored failure rules apply), then the failure check.
int32_t enter(const char *function)
{
    store_open();
    return sim_fail_check(function);
}

std::string value_key(const Value &v, uint32_t index)
{
    std::string key = v.key;
    size_t at = key.find("%u");
    if (at != std::string::npos)
        key.replace(at, 2, std::to_string(index));
    return key;
}

int32_t index_check(const Value &v, uint32_t index)
{
    if (index < v.count)
        return SYS_ERR_OK;
    return v.per_port ? SYS_ERR_PORT_ID : SYS_ERR_INPUT;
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

int32_t value_get(const char *function, const Value &v, uint32_t index, uint32_t *out)
{
    if (int32_t rc = enter(function))
        return rc;
    if (!out)
        return SYS_ERR_NULL_POINTER;
    if (int32_t rc = index_check(v, index))
        return rc;
    std::string text;
    int32_t rc = store_lookup(STORE_CONFIG, value_key(v, index), text);
    if (rc == SYS_ERR_ENTRY_NOT_FOUND || (rc == SYS_ERR_OK && !number_from_text(text, *out))) {
        *out = v.factory(index);
        return SYS_ERR_OK;
    }
    return rc;
}

int32_t value_set(const char *function, const Value &v, uint32_t index, uint32_t value)
{
    if (int32_t rc = enter(function))
        return rc;
    if (int32_t rc = index_check(v, index))
        return rc;
    if (value < v.min || value > v.max)
        return SYS_ERR_INPUT;
    return store_put(STORE_CONFIG, value_key(v, index), std::to_string(value));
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

int32_t sal_qos_mode_get(uint32_t *mode) { return value_get(__func__, kMode, 0, mode); }
int32_t sal_qos_mode_set(uint32_t mode) { return value_set(__func__, kMode, 0, mode); }
int32_t sal_qos_trustType_get(uint32_t *trust) { return value_get(__func__, kTrust, 0, trust); }
int32_t sal_qos_trustType_set(uint32_t trust) { return value_set(__func__, kTrust, 0, trust); }

int32_t sal_qos_portCos_get(uint32_t port, uint32_t *cos) { return value_get(__func__, kPortCos, port, cos); }
int32_t sal_qos_portCos_set(uint32_t port, uint32_t cos) { return value_set(__func__, kPortCos, port, cos); }
int32_t sal_qos_portRemarkCos_get(uint32_t port, uint32_t *enable)
{
    return value_get(__func__, kRemarkCos, port, enable);
}
int32_t sal_qos_portRemarkCos_set(uint32_t port, uint32_t enable)
{
    return value_set(__func__, kRemarkCos, port, enable);
}
int32_t sal_qos_portRemarkDscp_get(uint32_t port, uint32_t *enable)
{
    return value_get(__func__, kRemarkDscp, port, enable);
}
int32_t sal_qos_portRemarkDscp_set(uint32_t port, uint32_t enable)
{
    return value_set(__func__, kRemarkDscp, port, enable);
}
int32_t sal_qos_portRemarkIpp_get(uint32_t port, uint32_t *enable)
{
    return value_get(__func__, kRemarkIpp, port, enable);
}
int32_t sal_qos_portRemarkIpp_set(uint32_t port, uint32_t enable)
{
    return value_set(__func__, kRemarkIpp, port, enable);
}

int32_t sal_qos_strictPriQueueNum_get(uint32_t *num) { return value_get(__func__, kStrictNum, 0, num); }
int32_t sal_qos_strictPriQueueNum_set(uint32_t num) { return value_set(__func__, kStrictNum, 0, num); }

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

int32_t sal_qos_cosQueue_get(uint32_t cos, uint32_t *queue) { return value_get(__func__, kCosQueue, cos, queue); }
int32_t sal_qos_cosQueue_set(uint32_t cos, uint32_t queue) { return value_set(__func__, kCosQueue, cos, queue); }
int32_t sal_qos_queueCos_get(uint32_t queue, uint32_t *cos) { return value_get(__func__, kQueueCos, queue, cos); }
int32_t sal_qos_queueCos_set(uint32_t queue, uint32_t cos) { return value_set(__func__, kQueueCos, queue, cos); }
int32_t sal_qos_dscpQueue_get(uint32_t dscp, uint32_t *queue)
{
    return value_get(__func__, kDscpQueue, dscp, queue);
}
int32_t sal_qos_dscpQueue_set(uint32_t dscp, uint32_t queue)
{
    return value_set(__func__, kDscpQueue, dscp, queue);
}
int32_t sal_qos_queueDscp_get(uint32_t queue, uint32_t *dscp)
{
    return value_get(__func__, kQueueDscp, queue, dscp);
}
int32_t sal_qos_queueDscp_set(uint32_t queue, uint32_t dscp)
{
    return value_set(__func__, kQueueDscp, queue, dscp);
}
int32_t sal_qos_ippQueue_get(uint32_t ipp, uint32_t *queue) { return value_get(__func__, kIppQueue, ipp, queue); }
int32_t sal_qos_ippQueue_set(uint32_t ipp, uint32_t queue) { return value_set(__func__, kIppQueue, ipp, queue); }
int32_t sal_qos_queueIpp_get(uint32_t queue, uint32_t *ipp) { return value_get(__func__, kQueueIpp, queue, ipp); }
int32_t sal_qos_queueIpp_set(uint32_t queue, uint32_t ipp) { return value_set(__func__, kQueueIpp, queue, ipp); }
