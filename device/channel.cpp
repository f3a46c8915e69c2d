/*
 * Sends requests to the switch's kernel side over two channels: a fixed-size record to the kernel
 * module, and a header-plus-payload buffer to the chip driver. Chip requests all pass through
 * exchange, which builds one heap buffer with a zeroed header and a copy of the payload, sends it,
 * then copies the answer back into the caller's payload and reads the driver's code from the
 * header. A file-level translation hook, set through its setter, is consulted before each chip
 * request. The typed operations fill payload words by index and read results back the same way.
 */
#include "device/channel.h"

#include <cstdlib>
#include <cstring>

#include "device/transport.h"

namespace {

// Process-wide and null until its setter runs; each chip request made afterwards asks it about the
// unit first.
rtrpc_translate_fn translate_hook = nullptr;
rtrpc_pkt_tx_fn pkt_tx_hook = nullptr;

bool served_elsewhere(uint32_t unit)
{
    return translate_hook && translate_hook(unit) != 0;
}

// Word `index` occupies bytes index*4 to index*4+3 in host byte order, so index 5 lands at offset
// 20; memcpy makes no demand on the payload's alignment.
void put_word(unsigned char *payload, size_t index, uint32_t value)
{
    std::memcpy(payload + index * 4, &value, 4);
}

uint32_t get_word(const unsigned char *payload, size_t index)
{
    uint32_t v;
    std::memcpy(&v, payload + index * 4, 4);
    return v;
}

int32_t exchange(bool set, uint32_t unit, uint32_t option, void *payload, uint32_t length)
{
    if (served_elsewhere(unit))
        return 0;
    // Header and payload travel in one buffer: a 352-byte payload makes a 370-byte request.
    const size_t total = RTRPC_HEADER_LEN + size_t(length);
    unsigned char *buf = static_cast<unsigned char *>(std::malloc(total));
    if (!buf)
        return (int32_t)RTRPC_ERR_ALLOC;
    std::memset(buf, 0, RTRPC_HEADER_LEN);
    // The payload sits behind the 18-byte header, unaligned: it is copied,
    // never reached through a word pointer.
    if (length)
        std::memcpy(buf + RTRPC_HEADER_LEN, payload, length);
    int32_t rc;
    // On success the driver's answer has overwritten the buffer, so the payload is copied back and
    // the result is the 32-bit word at header offset 8; on failure the caller's payload is left
    // untouched.
    if (device_chip_request(set, option, buf, total) != 0) {
        rc = (int32_t)RTRPC_ERR_SOCKET;
    } else {
        if (length)
            std::memcpy(payload, buf + RTRPC_HEADER_LEN, length);
        uint32_t result;
        std::memcpy(&result, buf + 8, 4);
        rc = (int32_t)result;
    }
    std::free(buf);
    return rc;
}

} // namespace

// Whatever ioctl returned is passed on unchanged; only a failure to open the device yields
// DEVICE_ERR_SKI_OPEN.
int32_t glue_util_ioctl(uint32_t code, void *record)
{
    int result = 0;
    return device_ski_request(code, record, &result) ? result : DEVICE_ERR_SKI_OPEN;
}

int32_t rtrpc_msg_get(uint32_t unit, uint32_t option, void *payload, uint32_t length)
{
    return exchange(false, unit, option, payload, length);
}

int32_t rtrpc_msg_set(uint32_t unit, uint32_t option, void *payload, uint32_t length)
{
    return exchange(true, unit, option, payload, length);
}

void rtrpc_unitId2remoteUnit_translate_set(rtrpc_translate_fn fn)
{
    translate_hook = fn;
}

void rtrpc_pkt_tx_set(rtrpc_pkt_tx_fn fn)
{
    pkt_tx_hook = fn;
}

int32_t lldp_globalStatistics_clear(void)
{
    // The request carries a zero-filled 64-byte record and no arguments.
    unsigned char record[SKI_RECORD_LEN] = {};
    return glue_util_ioctl(SKI_LLDP_GLOBAL_STATISTICS_CLEAR, record);
}

int32_t rtrpc_port_cpuPortId_get(uint32_t unit, uint32_t *port)
{
    if (served_elsewhere(unit))
        return 0;
    // Word 0 carries the unit in; on success word 1 holds the CPU port, and *port is left
    // unwritten on failure or when port is null.
    unsigned char payload[RTRPC_PORT_CPU_PORT_ID_LEN] = {};
    put_word(payload, 0, unit);
    int32_t rc = rtrpc_msg_get(unit, RTRPC_PORT_CPU_PORT_ID_GET, payload, sizeof payload);
    if (rc == 0 && port)
        *port = get_word(payload, 1);
    return rc;
}

int32_t rtrpc_rate_portEgrQueueBwCtrlEnable_set(uint32_t unit, uint32_t port, uint32_t queue, uint32_t enable)
{
    if (served_elsewhere(unit))
        return 0;
    // Words 1 to 4 stay zero; port, queue and enable go in words 5, 6 and 7, at byte offsets 20,
    // 24 and 28 of the 80-byte payload.
    unsigned char payload[RTRPC_RATE_EGR_QUEUE_BW_CTRL_LEN] = {};
    put_word(payload, 0, unit);
    put_word(payload, 5, port);
    put_word(payload, 6, queue);
    put_word(payload, 7, enable);
    return rtrpc_msg_set(unit, RTRPC_RATE_EGR_QUEUE_BW_CTRL_SET, payload, sizeof payload);
}
