// Fuzz target of the request parser. The input picks the request:
//
//   byte 0  bits 0-1 method: GET, POST, POST, none
//           bits 2-3 content type: url-encoded, multipart, multipart with a
//                    quoted boundary, none
//           bits 4-5 CONTENT_LENGTH: the body's size, half of it, more than
//                    it, 10^18
//           bits 6-7 unused
//   byte 1  bits 0-1 bytes handed out per read: all asked for, 1, 7, 4096
//           bits 2-3 chunk size: 64 KiB, 1, 16, 300
//           bit  4   tiny limits, so that every limit is reached
//   byte 2  boundary length (mod 72), then the boundary, then the body (the
//           query string for a method other than POST).
//
// Besides crashes it checks what the parser promises: values and files within
// the limits, temporary files no bigger in total than the body bytes read,
// private, and all gone after cgiFree.
#include "request/cgi_internal.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct fuzz_root {
    std::string root, tmp;
};

void remove_root();

// A unit root of this process, set before the parser first reads SWITCH_ROOT.
const fuzz_root &the_root()
{
    static const fuzz_root r = [] {
        char path[] = "/tmp/request_fuzz.XXXXXX";
        if (!mkdtemp(path))
            std::abort();
        fuzz_root made{path, std::string(path) + "/tmp"};
        if (mkdir(made.tmp.c_str(), 0700) != 0)
            std::abort();
        setenv("SWITCH_ROOT", path, 1);
        return made;
    }();
    static const bool cleanup = std::atexit(remove_root) == 0;
    (void)cleanup;
    return r;
}

void remove_root()
{
    rmdir(the_root().tmp.c_str());
    rmdir(the_root().root.c_str());
}

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "request_fuzz: %s\n", what);
        std::abort();
    }
}

size_t temp_file_count(const std::string &dir)
{
    size_t n = 0;
    DIR *d = opendir(dir.c_str());
    check(d != nullptr, "the temporary folder is gone");
    while (dirent *e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            ++n;
    closedir(d);
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz_root &root = the_root();
    if (size < 3)
        return 0;
    const uint8_t mode = data[0], knobs = data[1];
    size_t boundary_len = std::min<size_t>(data[2] % 72, size - 3);
    std::string boundary(reinterpret_cast<const char *>(data + 3), boundary_len);
    std::string body(reinterpret_cast<const char *>(data + 3 + boundary_len),
                     size - 3 - boundary_len);

    static const char *const methods[] = {"GET", "POST", "POST", nullptr};
    std::string content_type;
    switch ((mode >> 2) & 3) {
    case 0: content_type = "application/x-www-form-urlencoded"; break;
    case 1: content_type = "multipart/form-data; boundary=" + boundary; break;
    case 2: content_type = "Multipart/Form-Data; charset=utf-8; BOUNDARY=\"" + boundary + "\""; break;
    default: break;
    }
    std::string length;
    switch ((mode >> 4) & 3) {
    case 0: length = std::to_string(body.size()); break;
    case 1: length = std::to_string(body.size() / 2); break;
    case 2: length = std::to_string(body.size() + 17); break;
    default: length = "1000000000000000000"; break;
    }
    static const size_t max_reads[] = {0, 1, 7, 4096};
    static const size_t chunks[] = {size_t(64) << 10, 1, 16, 300};

    cgi_memory mem;
    mem.data = body.data();
    mem.size = body.size();
    mem.max_read = max_reads[knobs & 3];
    cgi_source src;
    src.method = methods[mode & 3];
    src.content_type = ((mode >> 2) & 3) == 3 ? nullptr : content_type.c_str();
    src.content_length = length.c_str();
    src.query_string = body.c_str();
    src.read = cgi_memory_read;
    src.read_ctx = &mem;
    src.limits.chunk = chunks[(knobs >> 2) & 3];
    if (knobs & 16) {
        src.limits.max_body = 200;
        src.limits.max_value = 8;
        src.limits.max_text = 100;
        src.limits.max_name = 4;
        src.limits.max_files = 2;
        src.limits.max_headers = 64;
    }
    const cgi_limits &limits = src.limits;

    s_cgi *cgi = cgi_parse(src);
    check(cgi != nullptr, "no request");
    check(mem.pos <= limits.max_body, "read past the body limit");
    if (src.method && std::strcmp(src.method, "POST") == 0)
        check(mem.pos <= cgi_content_length(src.content_length, limits.max_body),
              "read past CONTENT_LENGTH");
    else
        check(mem.pos == 0, "read a body that is not there");

    size_t text = 0;
    char **names = cgiGetVariables(cgi);
    check(names != nullptr, "no list of values");
    for (char **n = names; *n; ++n) {
        const char *value = cgiGetValue(cgi, *n);
        check(value != nullptr, "a listed value is missing");
        size_t len = std::strlen(value);
        check(**n != '\0' && std::strlen(*n) <= limits.max_name, "a bad name");
        check(len <= limits.max_value, "a value over its limit");
        text += std::strlen(*n) + len;
        char *escaped = cgiEscape(value);
        check(escaped && std::strlen(escaped) >= len, "escaping lost bytes");
        std::free(escaped);
    }
    cgiFreeList(names);
    check(text <= limits.max_text, "values over their limit");

    uint64_t file_bytes = 0;
    size_t files = 0;
    if (char **list = cgiGetFiles(cgi)) {
        for (char **n = list; *n; ++n, ++files) {
            s_file *f = cgiGetFile(cgi, *n);
            check(f && f->name && f->type && f->filename && f->tmpfile, "a listed file is missing");
            check(std::strcmp(f->name, *n) == 0, "a file under another name");
            check(*f->filename && !std::strpbrk(f->filename, "/\\"), "a file name with a folder");
            struct stat st;
            check(stat(f->tmpfile, &st) == 0, "a temporary file is gone");
            check((st.st_mode & 07777) == 0600, "a temporary file others may read");
            file_bytes += uint64_t(st.st_size);
        }
        cgiFreeList(list);
        check(files > 0, "an empty list of files");
    }
    check(files <= limits.max_files, "files over their limit");
    check(file_bytes <= mem.pos, "more file bytes than body bytes");
    check(temp_file_count(root.tmp) == files, "a temporary file of no upload");

    cgiFree(cgi);
    check(temp_file_count(root.tmp) == 0, "cgiFree left a temporary file");
    return 0;
}
