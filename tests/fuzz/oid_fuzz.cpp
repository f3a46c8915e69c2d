// Fuzz target of the OID reader and writer of the simulated agent
// (sal_util_str2oid and sal_util_oid2str, platform/snmp.h).
//
//   byte 0  the writer's buffer size (1 to 256, or 1409 when bit 7 is set)
//   rest    the dotted text (a C string: it ends at a zero byte)
//
// The reader must take exactly the texts of the model (an optional leading
// dot, then 1 to 128 decimal numbers below 2^32 joined by single dots), give
// the model's numbers, and never write past 128 of them; the writer must
// stay inside its size and write what reads back to the same numbers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/snmp.h"

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "oid_fuzz: %s\n", what);
        std::abort();
    }
}

bool model_parse(const char *p, std::vector<uint32_t> &out)
{
    if (*p == '.')
        p++;
    for (;;) {
        if (*p < '0' || *p > '9')
            return false;
        uint64_t v = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + uint64_t(*p++ - '0');
            if (v > UINT32_MAX)
                return false;
        }
        out.push_back(uint32_t(v));
        if (out.size() > SNMP_OID_MAX)
            return false;
        if (*p == '\0')
            return true;
        if (*p != '.')
            return false;
        p++;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint32_t out_size = data[0] & 0x80 ? 1409 : uint32_t(data[0]) + 1;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    std::vector<uint32_t> oid(SNMP_OID_MAX + 8, 0xa5a5a5a5u);
    uint32_t len = 0xffffffffu;
    int32_t rc = sal_util_str2oid(text.c_str(), oid.data(), &len);
    std::vector<uint32_t> model;
    const bool model_ok = model_parse(text.c_str(), model);
    check((rc == 0) == model_ok, "reader and model disagree on the text");
    for (size_t i = SNMP_OID_MAX; i < oid.size(); i++)
        check(oid[i] == 0xa5a5a5a5u, "reader wrote past 128 numbers");
    if (rc != 0)
        return 0;
    check(len == model.size() && std::memcmp(oid.data(), model.data(), len * sizeof(uint32_t)) == 0,
          "reader gave other numbers");
    std::vector<char> out(out_size + 16, char(0x5a));
    rc = sal_util_oid2str(oid.data(), len, out.data(), out_size);
    for (size_t i = out_size; i < out.size(); i++)
        check(out[i] == char(0x5a), "writer wrote past its size");
    if (rc != 0) {
        check(out[0] == '\0', "writer left a partial text");
        return 0;
    }
    std::vector<uint32_t> again(SNMP_OID_MAX);
    uint32_t len2 = 0;
    check(sal_util_str2oid(out.data(), again.data(), &len2) == 0 && len2 == len &&
              std::memcmp(again.data(), oid.data(), len * sizeof(uint32_t)) == 0,
          "written text reads back differently");
    return 0;
}
