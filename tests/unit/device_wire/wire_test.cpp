// The bytes the device channels hand to the kernel side, checked against a
// recording stand-in for the kernel module and the chip driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "device/channel.h"
#include "device/transport.h"

namespace {

struct chip_request {
    bool set = false;
    uint32_t option = 0;
    std::vector<unsigned char> bytes;
};
chip_request last_chip;
int chip_status = 0;                 // what the channel "returns"
uint32_t driver_result = 0;          // the result the driver writes into the header
std::vector<unsigned char> answer;   // payload the driver writes back

// The last kernel-module request. SetUp does not reset these, so each test that reads them makes a
// request first.
uint32_t last_ski_code = 0;
std::vector<unsigned char> last_ski_record;
bool ski_present = true;

// Reads a native-order 32-bit word at a byte offset; memcpy avoids an unaligned read.
uint32_t word_at(const std::vector<unsigned char> &b, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

class WireTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        last_chip = {};
        chip_status = 0;
        driver_result = 0;
        answer.clear();
        ski_present = true;
    }
};

TEST_F(WireTest, CpuPortRequest)
{
    // The answer fills the whole payload and puts 52 in its second word, at offset 4, which the
    // call returns as the CPU port.
    answer.assign(RTRPC_PORT_CPU_PORT_ID_LEN, 0);
    uint32_t cpu = 52;
    std::memcpy(answer.data() + 4, &cpu, 4);
    uint32_t port = 0;
    EXPECT_EQ(rtrpc_port_cpuPortId_get(3, &port), 0);
    EXPECT_EQ(port, 52u);
    EXPECT_FALSE(last_chip.set);
    EXPECT_EQ(last_chip.option, 0x727F0u);
    // The buffer is an 18-byte header followed by the payload. The header goes out zeroed, and the
    // only payload content is the unit, 3, in the first word.
    ASSERT_EQ(last_chip.bytes.size(), 18u + 352u);
    for (size_t i = 0; i < 18; ++i)
        EXPECT_EQ(last_chip.bytes[i], 0) << "header byte " << i;
    EXPECT_EQ(word_at(last_chip.bytes, 18), 3u); // the unit, first word of the payload
    for (size_t i = 22; i < last_chip.bytes.size(); ++i)
        ASSERT_EQ(last_chip.bytes[i], 0) << "payload byte " << i - 18;
}

TEST_F(WireTest, QueueBandwidthRequest)
{
    EXPECT_EQ(rtrpc_rate_portEgrQueueBwCtrlEnable_set(2, 17, 6, 1), 0);
    EXPECT_TRUE(last_chip.set);
    EXPECT_EQ(last_chip.option, 0x132801u);
    ASSERT_EQ(last_chip.bytes.size(), 18u + 80u);
    // For unit 2, port 17, queue 6 and enable 1, the unit is in word 0 and the port, queue and
    // flag are in words 5 to 7; the other words of the 20 are zero.
    const uint32_t expected[20] = {2, 0, 0, 0, 0, 17, 6, 1};
    for (size_t w = 0; w < 20; ++w)
        EXPECT_EQ(word_at(last_chip.bytes, 18 + 4 * w), expected[w]) << "payload word " << w;
}

TEST_F(WireTest, ResultsOfTheChipChannel)
{
    unsigned char payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    driver_result = 0x2003;
    answer = {9, 9, 9, 9, 9, 9, 9, 9};
    // The call returns the driver's result from the header, and the answer is copied back over the
    // caller's payload.
    EXPECT_EQ(rtrpc_msg_get(0, 77, payload, sizeof payload), 0x2003);
    EXPECT_EQ(payload[0], 9); // the driver's answer replaces the payload
    ASSERT_EQ(last_chip.bytes.size(), 26u);
    EXPECT_EQ(last_chip.bytes[18], 1); // sent as it was
    EXPECT_EQ(last_chip.bytes[25], 8);

    // With a failing channel the call returns its own code instead of the driver's.
    chip_status = -1;
    EXPECT_EQ((uint32_t)rtrpc_msg_set(0, 77, payload, sizeof payload), 0xF031u);
}

TEST_F(WireTest, KernelModuleRequest)
{
    EXPECT_EQ(lldp_globalStatistics_clear(), 0);
    // The record is sent all zero.
    EXPECT_EQ(last_ski_code, 2438u);
    ASSERT_FALSE(last_ski_record.empty());
    for (unsigned char b : last_ski_record)
        EXPECT_EQ(b, 0);
    // Without a kernel module the clear no longer returns 0.
    ski_present = false;
    EXPECT_EQ(lldp_globalStatistics_clear(), 521);
}

} // namespace

// The recording stand-in for the kernel side.
bool device_ski_request(uint32_t code, void *record, int *result)
{
    // Returning false without recording anything tells the channel that no kernel module is there.
    if (!ski_present)
        return false;
    last_ski_code = code;
    last_ski_record.assign(static_cast<unsigned char *>(record), static_cast<unsigned char *>(record) + SKI_RECORD_LEN);
    *result = 0;
    return true;
}

// Records the request and, unless chip_status is set, acts as the driver: the result word goes
// into the header at offset 8 and the answer goes over the payload.
int device_chip_request(bool set, uint32_t option, void *buf, size_t length)
{
    auto *b = static_cast<unsigned char *>(buf);
    last_chip.set = set;
    last_chip.option = option;
    last_chip.bytes.assign(b, b + length);
    // A failing status returns before anything is written, so the buffer keeps the request bytes.
    if (chip_status != 0)
        return chip_status;
    std::memcpy(b + 8, &driver_result, 4);
    if (!answer.empty())
        std::memcpy(b + RTRPC_HEADER_LEN, answer.data(), std::min(answer.size(), length - RTRPC_HEADER_LEN));
    return 0;
}
