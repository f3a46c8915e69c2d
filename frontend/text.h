// Text utilities: replacing, checking, splitting and UTF-8 repair. Every
// returned buffer is newly allocated with malloc and released by the caller
// with free.
#pragma once

#include <string>

// A new text with every occurrence of `search` replaced; a copy when search
// or replacement is absent or the search text is empty.
char *replace_str(const char *text, const char *search, const char *replacement);
// Replaces the character in place; returns text.
char *replace_char(char *text, char c, char replacement);

// -1 when the text holds a character a shell would act on, else 0.
int argCheck(const char *text);

// The number of delimiter occurrences (0 for an empty delimiter).
int splitcount(const char *text, const char *delimiter);
// splitcount + 1 new pieces, in a new array; the caller frees each piece and
// the array. An empty delimiter gives one piece, the whole text.
char **split(const char *text, const char *delimiter);

// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string utf8_replace_invalid(const std::string &s);
