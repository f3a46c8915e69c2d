/*
 * Provides two Base64 decoders and a length estimate, with no state shared between them. uudecode
 * is hand-written: it skips leading blanks and tabs, takes the run of alphabet characters, and
 * packs each group of four into 24 bits, writing up to three bytes within the caller's buffer.
 * base64Decode hands the text to libb64's block decoder and returns a freshly allocated buffer.
 * calcDecodeLength estimates the decoded size from the length and the trailing '=' signs alone.
 */
#include "frontend/base64.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <b64/cdecode.h>
}

// Maps the standard alphabet to 0 to 63; '=', the terminator and every other character give -1,
// which is what ends uudecode's scan.
static int b64_value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

int uudecode(const char *in, char *out, size_t size)
{
    if (!out || size == 0)
        return 0;
    if (!in) {
        out[0] = '\0';
        return 0;
    }
    while (*in == ' ' || *in == '\t')
        ++in;
    size_t n = 0;
    while (b64_value(in[n]) >= 0)
        ++n;
    // Each full group gives three bytes; a last group of two characters gives one and of three
    // gives two. With n = 6: len starts at 6, third = 6 ≥ n, so len = 4; with n = 7, third = 6 <
    // 7, so len = 5.
    size_t len = (n + 3) / 4 * 3;
    if (n % 4) {
        // The third character of the last group decides whether it carries
        // one byte or two.
        size_t third = n / 4 * 4 + 2;
        len -= (third >= n) ? 2 : 1;
    }
    // One byte of out is kept for the terminator, so decoded bytes beyond size - 1 are dropped.
    if (len > size - 1) {
        len = size - 1;
        n = std::min(n, (size * 4) / 3);
    }
    size_t w = 0;
    for (size_t i = 0; i < n && w < len; i += 4) {
        unsigned v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = (v << 6) | (i + k < n ? (unsigned)b64_value(in[i + k]) : 0u);
        for (int k = 2; k >= 0 && w < len; --k)
            out[w++] = (char)((v >> (8 * k)) & 0xff);
    }
    out[w] = '\0';
    return (int)w;
}

size_t calcDecodeLength(const char *b64, size_t len)
{
    if (!b64 || len == 0)
        return 0;
    int padding = 0;
    if (b64[len - 1] == '=')
        padding = (len >= 2 && b64[len - 2] == '=') ? 2 : 1;
    // Three bytes per four characters, less one per trailing '=': len 8 ending in "==" gives 6 - 2
    // = 4.
    double v = (double)len * 0.75 - padding;
    return v > 0 ? (size_t)v : 0;
}

int base64Decode(const char *b64, size_t len, unsigned char **out)
{
    // The length is cut at the first zero byte within len, and a null pointer counts as empty.
    len = b64 ? strnlen(b64, len) : 0;
    // Each four characters give three bytes; the decoder also writes the
    // byte it is still filling, one past what it reports.
    unsigned char *buf = static_cast<unsigned char *>(std::malloc(len / 4 * 3 + 4));
    if (!buf) {
        std::fputs("Failed to allocate memory\n", stderr);
        std::exit(1);
    }
    base64_decodestate state;
    base64_init_decodestate(&state);
    int n = len ? base64_decode_block(b64, (int)len, reinterpret_cast<char *>(buf), &state) : 0;
    // The terminator lets callers use the result as text; binary data holding zero bytes still
    // needs the returned length.
    buf[n] = '\0';
    *out = buf;
    return n;
}
