/*
 * Text helpers over C strings and std::string: replacing substrings or characters, refusing
 * shell-significant characters, splitting on a delimiter of any length, and repairing UTF-8.
 * replace_str and split return new allocations that the caller frees, while replace_char edits its
 * argument in place. splitcount and split scan the same way, left to right without overlap, so
 * split's array has splitcount + 1 slots.
 */
#include "frontend/text.h"

#include <cstdlib>
#include <cstring>

char *replace_str(const char *text, const char *search, const char *replacement)
{
    if (!text)
        return nullptr;
    if (!search || !replacement || !*search)
        return strdup(text);
    const size_t slen = std::strlen(search), rlen = std::strlen(replacement);
    size_t count = 0;
    // Matches are counted without overlap, the way the copy loop finds them: "aaa" with "aa"
    // counts 1.
    for (const char *p = text; (p = std::strstr(p, search)); p += slen)
        ++count;
    const size_t tlen = std::strlen(text);
    // Each match trades slen bytes for rlen bytes; "aaa", "aa" and "b" need 3 - 2 + 1 + 1 = 3
    // bytes, for "ba".
    char *out = static_cast<char *>(std::malloc(tlen - count * slen + count * rlen + 1));
    if (!out)
        return nullptr;
    char *w = out;
    const char *p = text;
    for (const char *hit; (hit = std::strstr(p, search)); p = hit + slen) {
        std::memcpy(w, p, hit - p);
        w += hit - p;
        std::memcpy(w, replacement, rlen);
        w += rlen;
    }
    std::strcpy(w, p);
    return out;
}

char *replace_char(char *text, char c, char replacement)
{
    if (text)
        for (char *p = text; *p; ++p)
            if (*p == c)
                *p = replacement;
    return text;
}

int argCheck(const char *text)
{
    if (!text)
        return -1;
    // strcspn gives the index of the first listed character, or the length when none is present,
    // where the terminator sits; an empty text passes.
    return text[std::strcspn(text, ";| \"><&$%'`\\()\t\r\n")] ? -1 : 0;
}

int splitcount(const char *text, const char *delimiter)
{
    if (!text || !delimiter || !*delimiter)
        return 0;
    const size_t dlen = std::strlen(delimiter), tlen = std::strlen(text);
    int count = 0;
    // "a,,b" with "," counts 2.
    for (size_t i = 0; i + dlen <= tlen;) {
        if (std::memcmp(text + i, delimiter, dlen) == 0) {
            ++count;
            i += dlen;
        } else {
            ++i;
        }
    }
    return count;
}

char **split(const char *text, const char *delimiter)
{
    if (!text)
        return nullptr;
    const int pieces = splitcount(text, delimiter) + 1;
    char **out = static_cast<char **>(std::calloc(pieces, sizeof(char *)));
    if (!out)
        return nullptr;
    // With a single piece the delimiter is never measured, so a null delimiter is not read.
    const size_t dlen = pieces > 1 ? std::strlen(delimiter) : 0, tlen = std::strlen(text);
    size_t start = 0, i = 0;
    int k = 0;
    while (k < pieces - 1 && i + dlen <= tlen) {
        if (std::memcmp(text + i, delimiter, dlen) == 0) {
            out[k++] = strndup(text + start, i - start);
            i += dlen;
            start = i;
        } else {
            ++i;
        }
    }
    // The text after the last delimiter is the last piece: "a,,b" gives "a", "" and "b".
    out[k] = strdup(text + start);
    return out;
}

std::string utf8_replace_invalid(const std::string &s)
{
    std::string out;
    out.reserve(s.size());
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        // The length comes from the lead byte's high bits; a continuation byte, or a byte from
        // 0xF8 up, gives 0.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k)
            ok = (p[i + k] & 0xc0) == 0x80;
        if (ok && len > 1) {
            // Overlong forms, surrogates and values past U+10FFFF are invalid too.
            unsigned cp = c & (0x7f >> len);
            // The mask keeps only the lead byte's payload bits, 0x1f, 0x0f or 0x07 for lengths 2
            // to 4.
            for (size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (p[i + k] & 0x3f);
            static constexpr unsigned min_cp[] = {0, 0, 0x80, 0x800, 0x10000};
            // C0 80 decodes to 0, below 0x80, so it is overlong.
            ok = cp >= min_cp[len] && cp <= 0x10ffff && (cp < 0xd800 || cp > 0xdfff);
        }
        if (ok) {
            out.append(s, i, len);
            i += len;
        } else {
            out.append("\xef\xbf\xbd");
            // Only one byte is skipped, so the bytes after a bad lead are checked again, and C0 80
            // becomes two U+FFFD.
            ++i;
        }
    }
    return out;
}
