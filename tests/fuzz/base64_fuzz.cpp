// Fuzz target of the Base64 decoders of the login (frontend/base64.h):
// uudecode, base64Decode and calcDecodeLength.
//
//   byte 0  the output size handed to uudecode: 1 to 64, or (bit 7 set) 1 to
//           128 times four
//   byte 1  how many text bytes base64Decode and calcDecodeLength get
//   rest    the text (a C string for uudecode: it ends at a zero byte)
//
// uudecode must write its text, zero-terminated, within size bytes: a canary
// behind them must stay, and the bytes must be the model's decoding of the
// leading Base64 characters. base64Decode must stay inside its buffer (the
// sanitizer watches it) and, for well-formed Base64, give what uudecode gives
// and exactly calcDecodeLength bytes.
#include "frontend/base64.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "base64_fuzz: %s\n", what);
        std::abort();
    }
}

int sextet(unsigned char c)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char *p = c ? std::strchr(alphabet, c) : nullptr;
    return p ? int(p - alphabet) : -1;
}

// The bytes of the leading run of Base64 characters after blanks: each group
// of four gives three bytes; a last group of one or two characters gives one
// byte, of three gives two; missing bits are zero.
std::string model_decode(const char *in)
{
    while (*in == ' ' || *in == '\t')
        ++in;
    std::vector<int> v;
    while (sextet((unsigned char)in[v.size()]) >= 0)
        v.push_back(sextet((unsigned char)in[v.size()]));
    std::string out;
    for (size_t i = 0; i < v.size(); i += 4) {
        uint32_t bits = 0;
        for (size_t k = 0; k < 4; ++k)
            bits = bits << 6 | uint32_t(i + k < v.size() ? v[i + k] : 0);
        size_t left = v.size() - i;
        size_t bytes = left >= 4 ? 3 : left == 3 ? 2 : 1;
        for (size_t k = 0; k < bytes; ++k)
            out += char(bits >> (16 - 8 * k) & 0xff);
    }
    return out;
}

// Whole groups of Base64 characters, "=" only as the last one or two.
bool well_formed(const std::string &s)
{
    if (s.empty() || s.size() % 4)
        return false;
    size_t pad = s.size() - s.find_last_not_of('=') - 1;
    if (s.find_last_not_of('=') == std::string::npos || pad > 2)
        return false;
    for (size_t i = 0; i < s.size() - pad; ++i)
        if (sextet((unsigned char)s[i]) < 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t out_size = data[0] & 0x80 ? size_t((data[0] & 0x7f) + 1) * 4 : size_t(data[0] % 64 + 1);
    std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
    const char *in = text.c_str();
    const size_t c_len = std::strlen(in);

    // uudecode, with a canary behind its size bytes.
    constexpr size_t CANARY = 16;
    std::vector<char> out(out_size + CANARY, char(0xa5));
    int n = uudecode(in, out.data(), out_size);
    check(n >= 0 && size_t(n) < out_size, "uudecode gave more than size - 1 bytes");
    check(out[size_t(n)] == '\0', "uudecode did not end its text");
    for (size_t i = out_size; i < out.size(); ++i)
        check(out[i] == char(0xa5), "uudecode wrote past its size");
    const std::string expected = model_decode(in);
    check(std::string(out.data(), size_t(n)) == expected.substr(0, out_size - 1), "uudecode decoded wrong");
    check(uudecode(in, nullptr, out_size) == 0 && uudecode(in, out.data(), 0) == 0, "uudecode without room");

    // base64Decode and calcDecodeLength over a prefix of the text, a buffer
    // of exactly that many bytes, not zero-terminated.
    const size_t len = std::min<size_t>(data[1], text.size());
    std::unique_ptr<char[]> exact(new char[len ? len : 1]);
    std::memcpy(exact.get(), text.data(), len);
    const size_t calc = calcDecodeLength(exact.get(), len);
    check(calc <= len * 3 / 4, "calcDecodeLength over the text's worth");
    unsigned char *decoded = nullptr;
    // base64Decode reads up to a zero byte or len bytes.
    const std::string prefix(text.data(), std::min(len, c_len));
    int m = base64Decode(prefix.c_str(), len, &decoded);
    check(decoded != nullptr && m >= 0 && size_t(m) <= prefix.size() * 3 / 4 + 3, "base64Decode gave too much");
    check(decoded[m] == '\0', "base64Decode did not end its bytes");
    if (well_formed(prefix)) {
        check(size_t(m) == calcDecodeLength(prefix.data(), prefix.size()), "base64Decode and calcDecodeLength differ");
        const std::string model = model_decode(prefix.c_str());
        // The model ignores padding: a last group "xx==" gives one byte.
        check(std::string(reinterpret_cast<char *>(decoded), size_t(m)) == model.substr(0, size_t(m)),
              "base64Decode and uudecode differ");
    }
    std::free(decoded);
    return 0;
}
