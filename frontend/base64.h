// Base64 decoding. A returned buffer is newly allocated with malloc and
// released by the caller with free.
#pragma once

#include <cstddef>

// Decodes Base64 into `out` (size bytes), zero-terminated, never more than
// size - 1 bytes; returns the decoded length.
int uudecode(const char *in, char *out, size_t size);
// Decodes len bytes of Base64 text into a new zero-terminated buffer; returns
// the decoded length. Ends the process when memory fails.
int base64Decode(const char *b64, size_t len, unsigned char **out);
size_t calcDecodeLength(const char *b64, size_t len);
