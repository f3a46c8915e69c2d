// Reading and writing files: whole streams and files into memory, files to
// standard output, atomic replacement. Every returned buffer is newly
// allocated with malloc and released by the caller with free.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// The whole stream as a zero-terminated buffer; nullptr when memory fails.
char *slurp(FILE *stream);

// The whole file at `path` (a real path); nullptr when it cannot be opened.
char *read_file(const char *path);

// Copies the file at `path` (a real path) to standard output.
void output_configuration_bypath(const char *path);
// Copies the file `name` of the unit's "/tmp" to standard output, then
// deletes it (the packet capture stays). A name with "/" is refused.
void output_configuration(const char *name);

// Replaces the file at `path` (a real path) with count bytes, mode 0600,
// through write_file_atomic: a link or file planted at the name is replaced,
// never written through. False when it cannot be written; the process goes
// on, so that its reply is still written.
bool writeFile(const char *path, const void *bytes, size_t count);

// Writes all `size` bytes to `fd`, going on after an interrupted or short
// write; false when a write fails.
bool write_all(int fd, const char *data, size_t size);

// Replaces the file at `real_path` with `data` through a temporary file in
// the same folder: readers see the old or the new file, never a part. False
// when it cannot be written (the old file then stays).
bool write_file_atomic(const std::string &real_path, std::string_view data, unsigned mode = 0600);
// As write_file_atomic, for the file `name` of the open folder `dir`: the
// temporary file and the rename stay inside that folder, never following a
// link at either name.
bool write_file_atomic_at(int dir, const std::string &name, std::string_view data, unsigned mode = 0600);
// Removes the temporary files of write_file_atomic for `real_path` that a
// writer killed before its rename left behind. Only while holding the
// file's lock, so that no live writer's file is among them.
void remove_atomic_leftovers(const std::string &real_path);

// The whole file at `real_path` into `out`; false when it cannot be read
// (without `follow_links`, also when the name is a link).
bool read_whole_file(const std::string &real_path, std::string &out, bool follow_links = true);
// A file's bytes, in memory that is not cleared before the read fills it.
struct file_bytes {
    std::unique_ptr<char[]> data;
    size_t size = 0;
    std::string_view view() const { return {data.get(), size}; }
};
// The rest of the open file `fd` into `out`: a plain file in one read call
// of the size fstat gives (more only when it grew meanwhile); false when it
// cannot be read.
bool read_whole_fd(int fd, file_bytes &out);

// The first line of a file, line end kept, at most `max` bytes; false when
// the file cannot be opened.
bool read_first_line(const char *path, size_t max, std::string &out);
