// The C calls of the request parser and the store of parsed values.
#include "request/cgi_internal.h"
#include "request/temp_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// What one stored value costs besides its bytes, so that many tiny pairs
// cannot grow the store past max_text.
constexpr size_t kValueOverhead = 64;

// Returns the text after "NAME=" of the first entry whose name matches exactly; "QUERY_STRINGX=1"
// is passed over because the character after the name must be "=".
const char *env_lookup(char **envp, std::string_view name)
{
    if (!envp)
        return nullptr;
    for (char **e = envp; *e; ++e) {
        std::string_view entry(*e);
        if (entry.size() > name.size() && entry[name.size()] == '=' &&
            entry.substr(0, name.size()) == name)
            return *e + name.size() + 1;
    }
    return nullptr;
}

char *dup_string(std::string_view s)
{
    // The copy is malloc memory with a closing NUL, freed with free; nullptr when allocation
    // fails.
    char *out = static_cast<char *>(std::malloc(s.size() + 1));
    if (!out)
        return nullptr;
    std::memcpy(out, s.data(), s.size());
    out[s.size()] = '\0';
    return out;
}

template <class Names>
char **make_list(const Names &names, size_t count)
{
    // One slot more than count, zeroed by calloc, ends the list with NULL; after a failed copy
    // that NULL tail lets cgiFreeList free only the strings made so far.
    char **list = static_cast<char **>(std::calloc(count + 1, sizeof(char *)));
    if (!list)
        return nullptr;
    size_t i = 0;
    for (std::string_view name : names) {
        list[i] = dup_string(name);
        if (!list[i]) {
            cgiFreeList(list);
            return nullptr;
        }
        ++i;
    }
    return list;
}

// Reads a multipart body that cgiInit left for later, with its files when
// they were allowed.
void read_deferred(s_cgi *parms)
{
    if (!parms || !parms->deferred)
        return;
    // Moving the body out leaves deferred empty, so only the first call parses it, with the files
    // flag in force at that moment.
    std::unique_ptr<cgi_deferred_body> body = std::move(parms->deferred);
    cgi_source src;
    src.method = "POST";
    src.content_type = body->content_type.c_str();
    src.content_length = body->content_length.c_str();
    src.read = cgi_fd_read;
    src.read_ctx = &body->fd;
    src.files = parms->files_allowed;
    cgi_parse_into(parms, src);
    if (body->fd >= 0)
        ::close(body->fd);
}

} // namespace

void cgi_add_value(s_cgi *cgi, const cgi_limits &limits, std::string_view name,
                   std::string value)
{
    if (name.empty() || name.size() > limits.max_name)
        return;
    size_t room = limits.max_text > cgi->text_used ? limits.max_text - cgi->text_used : 0;
    auto it = cgi->index.find(name);
    if (it != cgi->index.end()) {
        std::string &joined = cgi->values[it->second].value;
        // A joined value needs one byte for its "\n": with max_value 1048576 and 1048570 bytes
        // joined, fit is at most 6 and at most 5 new bytes are appended.
        size_t fit = std::min(room, limits.max_value > joined.size()
                                        ? limits.max_value - joined.size() : 0);
        if (fit == 0)
            return;
        size_t add = std::min(value.size(), fit - 1);
        joined.push_back('\n');
        joined.append(value, 0, add);
        cgi->text_used += add + 1;
        return;
    }
    // A new name is charged kValueOverhead plus its length before any value byte; when that does
    // not fit, the pair is dropped rather than stored empty.
    if (room < kValueOverhead + name.size())
        return;
    room -= kValueOverhead + name.size();
    value.resize(std::min({value.size(), room, limits.max_value}));
    cgi->text_used += kValueOverhead + name.size() + value.size();
    cgi->index.emplace(std::string(name), cgi->values.size());
    cgi->values.push_back({std::string(name), std::move(value)});
}

uint64_t cgi_content_length(const char *text, uint64_t max)
{
    if (!text)
        return 0;
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    // A leading sign or no digit gives 0, so "-5" counts as an empty body.
    if (*p < '0' || *p > '9')
        return 0;
    uint64_t n = 0;
    bool over = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        uint64_t digit = uint64_t(*p - '0');
        // n > (max - digit) / 10 tests n * 10 + digit > max without overflowing; with max
        // 268435456, "300000000" sets over and max is returned. Later digits are still consumed so
        // the trailing text is checked.
        if (digit > max || n > (max - digit) / 10)
            over = true;
        else
            n = n * 10 + digit;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    // Anything but blanks after the digits makes the header invalid: "12abc" gives 0.
    if (*p)
        return 0;
    return over ? max : n;
}

ssize_t cgi_fd_read(void *ctx, void *buf, size_t n)
{
    int fd = *static_cast<int *>(ctx);
    for (;;) {
        ssize_t got = ::read(fd, buf, n);
        // A read cut off by a signal is retried; end of file and other errors go back to the
        // caller.
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

ssize_t cgi_memory_read(void *ctx, void *buf, size_t n)
{
    auto *mem = static_cast<cgi_memory *>(ctx);
    size_t left = mem->size - mem->pos;
    // n is cut to max_read, then to what is left; past the end it returns 0, which ends the body.
    if (mem->max_read && n > mem->max_read)
        n = mem->max_read;
    if (n > left)
        n = left;
    if (n)
        std::memcpy(buf, mem->data + mem->pos, n);
    mem->pos += n;
    return ssize_t(n);
}

extern "C" {

s_cgi *cgiInit(int argc, char **argv, char **envp)
{
    (void)argc;
    (void)argv;
    // read_ctx points to this local, which works because cgi_parse reads the body before
    // returning; the deferred path uses its own duplicated descriptor.
    int stdin_fd = 0;
    cgi_source src;
    src.method = env_lookup(envp, "REQUEST_METHOD");
    src.content_type = env_lookup(envp, "CONTENT_TYPE");
    src.content_length = env_lookup(envp, "CONTENT_LENGTH");
    src.query_string = env_lookup(envp, "QUERY_STRING");
    src.read = cgi_fd_read;
    src.read_ctx = &stdin_fd;
    if (src.method && std::strcmp(src.method, "POST") == 0 && src.content_type &&
        cgi_is_multipart(src.content_type)) {
        // Read when first asked for: its files only once they are allowed.
        auto *parms = new s_cgi;
        parms->deferred = std::make_unique<cgi_deferred_body>();
        parms->deferred->content_type = src.content_type;
        parms->deferred->content_length = src.content_length ? src.content_length : "";
        // Its own descriptor of standard input, for when it is read.
        parms->deferred->fd = ::fcntl(stdin_fd, F_DUPFD_CLOEXEC, 0);
        return parms;
    }
    return cgi_parse(src);
}

void cgiAllowFiles(s_cgi *parms)
{
    if (parms)
        parms->files_allowed = true;
}

char *cgiGetValue(s_cgi *parms, const char *name)
{
    if (!parms || !name)
        return nullptr;
    read_deferred(parms);
    auto it = parms->index.find(std::string_view(name));
    if (it == parms->index.end())
        return nullptr;
    // Points into the stored string owned by parms; repeated names hold "\n" between their values.
    return parms->values[it->second].value.data();
}

char **cgiGetVariables(s_cgi *parms)
{
    if (!parms)
        return nullptr;
    read_deferred(parms);
    std::vector<std::string_view> names;
    names.reserve(parms->values.size());
    for (const cgi_value &v : parms->values)
        names.push_back(v.name);
    return make_list(names, names.size());
}

char **cgiGetFiles(s_cgi *parms)
{
    read_deferred(parms);
    if (!parms || parms->uploads.empty())
        return nullptr;
    std::vector<std::string_view> names;
    names.reserve(parms->uploads.size());
    for (const auto &u : parms->uploads)
        names.push_back(u->name);
    return make_list(names, names.size());
}

s_file *cgiGetFile(s_cgi *parms, const char *name)
{
    if (!parms || !name)
        return nullptr;
    read_deferred(parms);
    // The first upload of that field; the parser keeps at most one per field name.
    for (const auto &u : parms->uploads)
        if (u->name == name)
            return &u->file;
    return nullptr;
}

void cgiHeader(void)
{
    std::fputs("Content-type: text/html\r\n\r\n", stdout);
    std::fflush(stdout);
}

char *cgiEscape(const char *string)
{
    if (!string)
        return nullptr;
    std::string out;
    // Only these three characters are replaced; the result comes from dup_string and is freed with
    // free.
    for (const char *p = string; *p; ++p) {
        switch (*p) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += *p; break;
        }
    }
    return dup_string(out);
}

void cgiFreeList(char **list)
{
    if (!list)
        return;
    for (char **p = list; *p; ++p)
        std::free(*p);
    std::free(list);
}

void cgiFree(s_cgi *parms)
{
    if (!parms)
        return;
    // A body nobody asked for is still read, its files dropped.
    parms->files_allowed = false;
    read_deferred(parms);
    // Each file is unlinked, then its descriptor closed, which releases its lock, and its slot
    // untracked.
    for (const auto &u : parms->uploads) {
        ::unlink(u->tmpfile.c_str());
        if (u->fd >= 0)
            ::close(u->fd);
        temp_untrack(u->slot);
    }
    delete parms;
}

} // extern "C"
