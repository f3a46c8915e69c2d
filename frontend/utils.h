// Process and text utilities shared by the pages. Every returned buffer is
// newly allocated with malloc and released by the caller with free.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// The whole stream as a zero-terminated buffer; nullptr when memory fails.
char *slurp(FILE *stream);

// Runs a constant shell command line and returns its standard output, the
// last character cut when it is white space; nullptr when it cannot start.
// Never for a command line that carries anything from a request: use
// run_program (frontend/process.h) for those.
char *run_command(const char *command);

// The whole file at `path` (a real path); nullptr when it cannot be opened.
char *read_file(const char *path);

// Copies the file at `path` (a real path) to standard output.
void output_configuration_bypath(const char *path);
// Copies the file `name` of the unit's "/tmp" to standard output, then
// deletes it (the packet capture stays). A name with "/" is refused.
void output_configuration(const char *name);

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

// Decodes Base64 into `out` (size bytes), zero-terminated, never more than
// size - 1 bytes; returns the decoded length.
int uudecode(const char *in, char *out, size_t size);
// Decodes len bytes of Base64 text into a new zero-terminated buffer; returns
// the decoded length. Ends the process when memory fails.
int base64Decode(const char *b64, size_t len, unsigned char **out);
size_t calcDecodeLength(const char *b64, size_t len);

// Writes count bytes to the file at `path` (a real path); ends the process on
// failure.
void writeFile(const char *path, const void *bytes, size_t count);

// Replaces the file at `real_path` with `data` through a temporary file in
// the same folder: readers see the old or the new file, never a part. False
// when it cannot be written (the old file then stays).
bool write_file_atomic(const std::string &real_path, std::string_view data, unsigned mode = 0600);
// Removes the temporary files of write_file_atomic for `real_path` that a
// writer killed before its rename left behind. Only while holding the
// file's lock, so that no live writer's file is among them.
void remove_atomic_leftovers(const std::string &real_path);

// The whole file at `real_path` into `out`; false when it cannot be read.
bool read_whole_file(const std::string &real_path, std::string &out);

// Removes a file, a link (not what it points to) or a folder with all it
// holds. Missing is fine.
void remove_tree(const std::string &real_path);
// True when the path names a folder (following a link).
bool is_directory(const std::string &real_path);
// Copies the folder `from` to `to` (made when missing) with what it holds;
// links are copied as links. False when anything could not be copied.
bool copy_tree(const std::string &from, const std::string &to);

// Whole seconds since the unit started; 0 when unknown.
long get_uptime();

// The first line of a file, line end kept, at most `max` bytes; false when
// the file cannot be opened.
bool read_first_line(const char *path, size_t max, std::string &out);

// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string utf8_replace_invalid(const std::string &s);
