/*
 * Process, file and text helpers for the pages: reading whole streams and command output, handing
 * /tmp files to standard output, decoding Base64, replacing files through a temporary file and a
 * rename, and copying or removing folder trees. slurp is the reader behind run_command and
 * read_file, and copy_to_stdout is behind both output_configuration functions. write_file_atomic
 * and remove_atomic_leftovers share one naming rule: the target path, a dot, and six characters
 * from mkstemp.
 */
#include "frontend/utils.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/unit_path.h"

extern "C" {
#include <b64/cdecode.h>
}

char *slurp(FILE *stream)
{
    // cap stays at len + 1024, so each 1024-byte read at buf + len fits and leaves a byte for the
    // terminator.
    size_t cap = 1024, len = 0;
    char *buf = static_cast<char *>(std::malloc(cap + 1));
    if (!buf) {
        syslog(LOG_INFO, "CGI: slurp() failed to allocate memory");
        return nullptr;
    }
    for (;;) {
        size_t n = std::fread(buf + len, 1, 1024, stream);
        // Zero ends the loop at end of stream and on a read error alike, so an error returns what
        // was read so far.
        if (n == 0)
            break;
        len += n;
        // Growing by what was just read keeps that invariant: after a full first read, len is 1024
        // and cap is 2048.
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

char *run_command(const char *command)
{
    // Flushes every output stream, so text this process has buffered is written before the command
    // runs.
    std::fflush(nullptr);
    FILE *p = command ? popen(command, "r") : nullptr;
    if (!p) {
        syslog(LOG_INFO, "CGI: run_command() failed open command stream");
        return nullptr;
    }
    char *out = slurp(p);
    pclose(p);
    if (out) {
        size_t len = std::strlen(out);
        // Only one trailing white-space character is cut: "abc\n\n" becomes "abc\n".
        if (len > 0 && std::strchr(" \t\n\v\f\r", out[len - 1]))
            out[len - 1] = '\0';
    }
    return out;
}

char *read_file(const char *path)
{
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        std::perror(path ? path : "(null)");
        return nullptr;
    }
    char *out = slurp(f);
    std::fclose(f);
    return out;
}

static void copy_to_stdout(FILE *f, size_t block)
{
    // When the buffer cannot be allocated, nothing is copied and the caller is not told.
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
    // The name was checked above: it has no "/", is not "..", and is at most 127 characters long.
    const std::string path = unit_path("/tmp/") + name;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f) {
        copy_to_stdout(f, 65536);
        std::fclose(f);
    }
    // The file is unlinked even when it could not be opened; only packet_monitor.pcap is kept.
    if (std::strcmp(name, "packet_monitor.pcap") != 0)
        unlink(path.c_str());
}

char *replace_str(const char *text, const char *search, const char *replacement)
{
    if (!text)
        return nullptr;
    if (!search || !replacement || !*search)
        return strdup(text);
    const size_t slen = std::strlen(search), rlen = std::strlen(replacement);
    size_t count = 0;
    // Matches are counted without overlap, the way the copy loop finds them.
    for (const char *p = text; (p = std::strstr(p, search)); p += slen)
        ++count;
    const size_t tlen = std::strlen(text);
    // "aaa", "aa" and "b" need 3 - 2 + 1 + 1 = 3 bytes, for "ba".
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
    // strcspn stops at the first listed character or at the terminator; only the terminator means
    // the text passes.
    return text[std::strcspn(text, ";| \"><&$%'`\\()\t\r\n")] ? -1 : 0;
}

int splitcount(const char *text, const char *delimiter)
{
    if (!text || !delimiter || !*delimiter)
        return 0;
    const size_t dlen = std::strlen(delimiter), tlen = std::strlen(text);
    int count = 0;
    // "a,,b" with "," counts 2; "aaa" with "aa" counts 1.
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

static int b64_value(unsigned char c)
{
    // '=' and every byte outside the alphabet give -1, which ends uudecode's scan.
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
    // n counts characters up to the first that is not Base64, so padding or a line end ends the
    // input.
    while (b64_value(in[n]) >= 0)
        ++n;
    size_t len = (n + 3) / 4 * 3;
    if (n % 4) {
        // The third character of the last group decides whether it carries
        // one byte or two.
        size_t third = n / 4 * 4 + 2;
        // For n = 6 the base is 6; the third character would sit at index 6, past the input, so
        // the group holds one byte and the total is 4. For n = 7 the total is 5.
        len -= (third >= n) ? 2 : 1;
    }
    // The terminator needs the last byte of out, so at most size - 1 bytes are decoded.
    if (len > size - 1) {
        len = size - 1;
        n = std::min(n, (size * 4) / 3);
    }
    size_t w = 0;
    // Each group of four characters becomes 24 bits, with missing characters counted as zero; w <
    // len keeps the writes within len bytes.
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
    // Eight characters ending in "==" give 8 × 0.75 - 2 = 4.
    if (b64[len - 1] == '=')
        padding = (len >= 2 && b64[len - 2] == '=') ? 2 : 1;
    double v = (double)len * 0.75 - padding;
    return v > 0 ? (size_t)v : 0;
}

int base64Decode(const char *b64, size_t len, unsigned char **out)
{
    // strnlen stops at a terminator inside the first len bytes, so the decoder never reads past
    // the text.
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
    buf[n] = '\0';
    *out = buf;
    return n;
}

void writeFile(const char *path, const void *bytes, size_t count)
{
    FILE *f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "Failed to open file: %s\n", std::strerror(errno));
        std::exit(1);
    }
    // A failed fclose counts as a failed write, because buffered bytes are written there.
    if (std::fwrite(bytes, 1, count, f) != count || std::fclose(f) != 0) {
        std::fputs("Failed to write file\n", stderr);
        std::exit(1);
    }
}

bool write_file_atomic(const std::string &real_path, std::string_view data, unsigned mode)
{
    // The temporary file lies beside the target, so the rename stays within one file system.
    std::string tmp = real_path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        return false;
    bool ok = true;
    // Loops over short writes; a write of zero or less stops with ok false.
    for (size_t off = 0; ok && off < data.size();) {
        ssize_t n = write(fd, data.data() + off, data.size() - off);
        ok = n > 0;
        off += ok ? size_t(n) : 0;
    }
    // fchmod and close run even after a failed write, so the descriptor is always closed; the
    // rename happens only when every step succeeded.
    ok = fchmod(fd, mode) == 0 && ok;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(tmp.c_str(), real_path.c_str()) == 0;
    if (!ok)
        unlink(tmp.c_str());
    return ok;
}

void remove_atomic_leftovers(const std::string &real_path)
{
    const size_t slash = real_path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : real_path.substr(0, slash + 1);
    // Without a slash, npos + 1 wraps to 0, so the prefix is built from the whole path and the
    // folder is ".".
    const std::string prefix = real_path.substr(slash + 1) + ".";
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    // The six characters mkstemp put in place of "XXXXXX".
    while (const dirent *e = readdir(d)) {
        const std::string_view name = e->d_name;
        // For "cfg.json", "cfg.json.a1B2c3" matches, while "cfg.json.bak" is three characters
        // short.
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
            std::all_of(name.begin() + long(prefix.size()), name.end(),
                        [](char c) { return std::isalnum((unsigned char)c); }))
            unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

bool read_whole_file(const std::string &real_path, std::string &out)
{
    int fd = open(real_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    out.clear();
    char buf[16384];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    close(fd);
    // n is 0 only at end of file; a read error leaves n negative, and out then holds only part of
    // the file.
    return n == 0;
}

static int remove_entry(const char *path, const struct stat *, int type, struct FTW *)
{
    // FTW_DEPTH visits a folder's contents before the folder itself, so rmdir finds it empty;
    // returning 0 keeps the walk going after any failure.
    if (type == FTW_DP)
        rmdir(path);
    else
        unlink(path);
    return 0;
}

void remove_tree(const std::string &real_path)
{
    // FTW_PHYS reports a link as itself, so unlink removes the link, not its target; 16 bounds the
    // descriptors nftw keeps open.
    nftw(real_path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

bool is_directory(const std::string &real_path)
{
    struct stat st;
    return stat(real_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool copy_file(const std::string &from, const std::string &to, mode_t mode)
{
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // Only permission bits are kept, and O_TRUNC empties an existing target.
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode & 07777);
    bool ok = out >= 0;
    char buf[65536];
    ssize_t n;
    while (ok && (n = read(in, buf, sizeof buf)) != 0) {
        // A read interrupted by a signal is retried instead of ending the copy.
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        // Short writes are continued from where they stopped.
        for (ssize_t off = 0; ok && off < n;) {
            ssize_t w = write(out, buf + off, size_t(n - off));
            ok = w > 0;
            off += ok ? w : 0;
        }
    }
    close(in);
    // Close is checked because buffered write errors can surface only there.
    if (out >= 0)
        ok = close(out) == 0 && ok;
    return ok;
}

bool copy_tree(const std::string &from, const std::string &to)
{
    struct stat st;
    // lstat, so a link at `from` is refused, not followed.
    if (lstat(from.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // An existing target folder is reused, and its mode is left as it is.
    if (mkdir(to.c_str(), st.st_mode & 07777) != 0 && errno != EEXIST)
        return false;
    DIR *d = opendir(from.c_str());
    if (!d)
        return false;
    bool ok = true;
    while (dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        const std::string src = from + "/" + e->d_name, dst = to + "/" + e->d_name;
        if (lstat(src.c_str(), &st) != 0) {
            // A failure is recorded and the loop goes on, so the rest of the folder is still
            // copied.
            ok = false;
        } else if (S_ISDIR(st.st_mode)) {
            ok = copy_tree(src, dst) && ok;
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            // readlink writes no terminator, so the target is built from its length n; when n < 0,
            // symlink is not tried.
            ssize_t n = readlink(src.c_str(), target, sizeof target - 1);
            ok = n >= 0 && symlink(std::string(target, size_t(n)).c_str(), dst.c_str()) == 0 && ok;
        } else if (S_ISREG(st.st_mode)) {
            // Other kinds, such as devices, pipes and sockets, are skipped without changing ok.
            ok = copy_file(src, dst, st.st_mode) && ok;
        }
    }
    closedir(d);
    return ok;
}

long get_uptime()
{
    FILE *f = std::fopen(unit_path("/proc/uptime").c_str(), "r");
    if (!f)
        return 0;
    double up = 0;
    int got = std::fscanf(f, "%lf", &up);
    std::fclose(f);
    // 12345.67 seconds gives 12345.
    return got == 1 && up > 0 ? (long)up : 0;
}

bool read_first_line(const char *path, size_t max, std::string &out)
{
    FILE *f = std::fopen(path, "r");
    if (!f)
        return false;
    out.clear();
    int c;
    // Stops after max bytes, after the newline, or at end of file; an empty file gives an empty
    // line and true.
    while (out.size() < max && (c = std::fgetc(f)) != EOF) {
        out.push_back((char)c);
        if (c == '\n')
            break;
    }
    std::fclose(f);
    return true;
}

std::string utf8_replace_invalid(const std::string &s)
{
    std::string out;
    out.reserve(s.size());
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        // A continuation byte or a byte from 0xF8 up gets length 0 and is replaced.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k)
            ok = (p[i + k] & 0xc0) == 0x80;
        if (ok && len > 1) {
            // Overlong forms, surrogates and values past U+10FFFF are invalid too.
            unsigned cp = c & (0x7f >> len);
            // The lead byte kept only its payload bits (0x1f, 0x0f or 0x07); each continuation
            // byte adds six more.
            for (size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (p[i + k] & 0x3f);
            static constexpr unsigned min_cp[] = {0, 0, 0x80, 0x800, 0x10000};
            // C0 80 decodes to 0, below 0x80, and is rejected as overlong.
            ok = cp >= min_cp[len] && cp <= 0x10ffff && (cp < 0xd800 || cp > 0xdfff);
        }
        if (ok) {
            out.append(s, i, len);
            i += len;
        } else {
            out.append("\xef\xbf\xbd");
            // Only one byte is skipped, so C0 80 becomes two U+FFFD.
            ++i;
        }
    }
    return out;
}
