/*
 * Reads streams and files into malloc'd or owned buffers, copies files to standard output, and
 * replaces files through a temporary file that is renamed over the target. write_file_atomic and
 * write_file_atomic_at both fill the temporary through fill_and_close and remove it when any step
 * fails, so a failed write leaves the old file in place. remove_atomic_leftovers clears
 * temporaries whose names match the "name.XXXXXX" pattern of write_file_atomic. read_whole_file
 * builds on read_whole_fd, which sizes its buffer from fstat.
 */
#include "frontend/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/unit_path.h"

char *slurp(FILE *stream)
{
    // Invariant: cap is always len + 1024 and the block is cap + 1 bytes, so each fread of 1024
    // has room and one byte stays free for the terminator. For example, after a 300-byte read, len
    // is 300, cap is 1324 and the block is 1325 bytes.
    size_t cap = 1024, len = 0;
    char *buf = static_cast<char *>(std::malloc(cap + 1));
    if (!buf) {
        syslog(LOG_INFO, "CGI: slurp() failed to allocate memory");
        return nullptr;
    }
    for (;;) {
        size_t n = std::fread(buf + len, 1, 1024, stream);
        // A read of zero ends the loop at end of file and also on a read error, so an error gives
        // the bytes read so far.
        if (n == 0)
            break;
        len += n;
        cap += n;
        char *grown = static_cast<char *>(std::realloc(buf, cap + 1));
        if (!grown) {
            std::free(buf);
            syslog(LOG_INFO, "CGI: slurp() failed to re-allocate memory");
            return nullptr;
        }
        buf = grown;
    }
    buf[len] = '\0';
    return buf;
}

char *read_file(const char *path)
{
    // A null path is treated as a failed open, so perror prints "(null)" rather than being passed
    // a null pointer.
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        std::perror(path ? path : "(null)");
        return nullptr;
    }
    char *out = slurp(f);
    std::fclose(f);
    return out;
}

// The fread and fwrite results are not checked past zero, and nothing is reported when malloc
// fails; the caller just gets no output.
static void copy_to_stdout(FILE *f, size_t block)
{
    char *buf = static_cast<char *>(std::malloc(block));
    if (!buf)
        return;
    size_t n;
    while ((n = std::fread(buf, 1, block, f)) > 0)
        std::fwrite(buf, 1, n, stdout);
    std::free(buf);
}

void output_configuration_bypath(const char *path)
{
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return;
    copy_to_stdout(f, 1024);
    std::fclose(f);
}

void output_configuration(const char *name)
{
    // Only files of the unit's /tmp are handed out and deleted.
    if (!name || !*name || std::strchr(name, '/') || std::strcmp(name, "..") == 0 || std::strlen(name) > 127)
        return;
    const std::string path = unit_path("/tmp/") + name;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f) {
        copy_to_stdout(f, 65536);
        std::fclose(f);
    }
    // Deletion happens even when the open failed; only the packet capture is kept for later
    // requests.
    if (std::strcmp(name, "packet_monitor.pcap") != 0)
        unlink(path.c_str());
}

bool writeFile(const char *path, const void *bytes, size_t count)
{
    if (path && write_file_atomic(path, std::string_view(static_cast<const char *>(bytes), count)))
        return true;
    std::fprintf(stderr, "Failed to write file: %s\n", path ? path : "(null)");
    return false;
}

bool write_all(int fd, const char *data, size_t size)
{
    while (size > 0) {
        // EINTR retries the same chunk. A return of 0 counts as failure so the loop cannot spin
        // forever. A short write advances data and shrinks size.
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

namespace {

// The temporary file of an atomic write: its content and mode, then closed.
bool fill_and_close(int fd, std::string_view data, unsigned mode)
{
    bool ok = write_all(fd, data.data(), data.size());
    // fchmod runs even after a failed write, and close always runs, so the descriptor is never
    // leaked; ok stays false if any step failed.
    ok = fchmod(fd, mode) == 0 && ok;
    return close(fd) == 0 && ok;
}

} // namespace

bool write_file_atomic(const std::string &real_path, std::string_view data, unsigned mode)
{
    // A name too long for the six characters and the dot gets a short
    // hidden temporary name in the same folder.
    const size_t slash = real_path.rfind('/');
    // base is the length of the last path part; with no slash the whole path is the name.
    const size_t base = slash == std::string::npos ? real_path.size() : real_path.size() - slash - 1;
    // The temporary name adds ".XXXXXX", 7 bytes. A 250-byte name would give 257 bytes, over
    // NAME_MAX (255), so it falls back to ".atomic.XXXXXX" in the same folder.
    std::string tmp = base + 7 > NAME_MAX ? real_path.substr(0, slash + 1) + ".atomic.XXXXXX" : real_path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        return false;
    bool ok = fill_and_close(fd, data, mode);
    // The rename is only tried after the content, mode and close all succeeded, so a partial file
    // never replaces the target.
    ok = ok && rename(tmp.c_str(), real_path.c_str()) == 0;
    if (!ok)
        unlink(tmp.c_str());
    return ok;
}

bool write_file_atomic_at(int dir, const std::string &name, std::string_view data, unsigned mode)
{
    // The temporary name as mkstemp makes it: six letters or digits.
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string tmp;
    int fd = -1;
    // O_EXCL makes an existing name fail with EEXIST, which alone triggers another random name, up
    // to 100 tries. Any other open error stops at once.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        unsigned char r[6];
        if (getrandom(r, sizeof r, 0) != ssize_t(sizeof r))
            return false;
        tmp = name + ".";
        for (unsigned char c : r)
            tmp += LETTERS[c % (sizeof LETTERS - 1)];
        fd = openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = fill_and_close(fd, data, mode);
    ok = ok && renameat(dir, tmp.c_str(), dir, name.c_str()) == 0;
    if (!ok)
        unlinkat(dir, tmp.c_str(), 0);
    return ok;
}

void remove_atomic_leftovers(const std::string &real_path)
{
    const size_t slash = real_path.rfind('/');
    // With no slash, slash + 1 wraps to 0 in the next line, so the prefix is the whole path plus
    // "." and the folder is ".".
    const std::string dir = slash == std::string::npos ? "." : real_path.substr(0, slash + 1);
    const std::string prefix = real_path.substr(slash + 1) + ".";
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    // The six characters mkstemp put in place of "XXXXXX".
    while (const dirent *e = readdir(d)) {
        const std::string_view name = e->d_name;
        // Only names of exactly prefix + 6 characters, all letters or digits, are removed. The
        // target file itself and unrelated names sharing the prefix stay.
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
            std::all_of(name.begin() + long(prefix.size()), name.end(),
                        [](char c) { return std::isalnum((unsigned char)c); }))
            unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

bool read_whole_file(const std::string &real_path, std::string &out, bool follow_links)
{
    // O_NOFOLLOW makes open fail on a final symbolic link, so read_whole_file returns false for a
    // link name.
    int fd = open(real_path.c_str(), O_RDONLY | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return false;
    file_bytes bytes;
    bool ok = read_whole_fd(fd, bytes);
    close(fd);
    if (ok)
        out.assign(bytes.view());
    return ok;
}

bool read_whole_fd(int fd, file_bytes &out)
{
    struct stat st {};
    // Files of /proc show the size 0: they are read until a read gives
    // nothing.
    const bool plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    // One byte more than the size: a plain file that did not grow is read
    // whole by one call, which comes back short.
    size_t capacity = plain ? size_t(st.st_size) + 1 : 16384;
    // Memory is not zero-filled; only the first out.size bytes are ever meaningful.
    out.data.reset(new char[capacity]);
    out.size = 0;
    for (;;) {
        // The buffer is full, so its capacity is doubled and the bytes read so far are copied
        // over. This only happens for non-plain files or plain files that grew.
        if (out.size == capacity) {
            std::unique_ptr<char[]> grown(new char[capacity * 2]);
            std::memcpy(grown.get(), out.data.get(), out.size);
            out.data = std::move(grown);
            capacity *= 2;
        }
        const size_t want = capacity - out.size;
        ssize_t n = read(fd, out.data.get() + out.size, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        out.size += size_t(n);
        // For a 100-byte plain file, capacity is 101, the single read returns 100 < 101, and the
        // loop ends without a second read. Other files end only on a zero read.
        if (n == 0 || (plain && size_t(n) < want))
            return true;
    }
}

bool read_first_line(const char *path, size_t max, std::string &out)
{
    FILE *f = std::fopen(path, "r");
    if (!f)
        return false;
    out.clear();
    int c;
    // At most max bytes are stored, including the newline. A file with no newline gives its first
    // max bytes, and an empty file gives "" with true.
    while (out.size() < max && (c = std::fgetc(f)) != EOF) {
        out.push_back((char)c);
        if (c == '\n')
            break;
    }
    std::fclose(f);
    return true;
}
