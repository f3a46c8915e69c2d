// Parsing of query strings, url-encoded bodies and multipart/form-data bodies.
// Bodies are read a chunk at a time; only text values are kept in memory,
// and those within the limits of cgi_limits.
#include "platform/unit_path.h"
#include "request/cgi_internal.h"
#include "request/temp_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr size_t kMaxBoundary = 200;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && (is_blank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The part of s a C string would see.
std::string_view c_string(std::string_view s) { return s.substr(0, s.find('\0')); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Calls fn(key, value) for each key=value parameter after the first ";" of a
// header value, e.g. `form-data; name="a"; filename="b"`. A quoted value runs
// to the next quote; a backslash in it is an ordinary character, as browsers
// send Windows paths that way.
template <class Fn>
void each_param(std::string_view s, Fn fn)
{
    size_t i = s.find(';');
    while (i != std::string_view::npos && i < s.size()) {
        ++i;
        size_t eq = i;
        while (eq < s.size() && s[eq] != '=' && s[eq] != ';')
            ++eq;
        std::string_view key = trim(s.substr(i, eq - i));
        if (eq >= s.size() || s[eq] == ';') {
            i = eq;
            continue;
        }
        size_t v = eq + 1;
        while (v < s.size() && is_blank(s[v]))
            ++v;
        std::string_view value;
        if (v < s.size() && s[v] == '"') {
            size_t close = s.find('"', v + 1);
            if (close == std::string_view::npos)
                close = s.size();
            value = s.substr(v + 1, close - v - 1);
            i = s.find(';', close);
        } else {
            size_t semi = s.find(';', v);
            value = trim(s.substr(v, (semi == std::string_view::npos ? s.size() : semi) - v));
            i = semi;
        }
        fn(key, value);
    }
}

} // namespace

bool cgi_is_multipart(std::string_view content_type)
{
    return iequals(trim(content_type.substr(0, content_type.find(';'))), "multipart/form-data");
}

namespace {

// The boundary parameter of a content type; empty when it is missing or too
// long.
std::string_view multipart_boundary(std::string_view ct)
{
    std::string_view boundary;
    bool found = false;
    each_param(ct, [&](std::string_view key, std::string_view value) {
        if (!found && iequals(key, "boundary")) {
            boundary = value;
            found = true;
        }
    });
    if (boundary.size() > kMaxBoundary)
        return {};
    return boundary;
}

// The request body: at most `left` bytes from the source.
struct body_reader {
    const cgi_source &src;
    uint64_t left;
    bool ended = false;

    bool at_end() const { return ended || left == 0; }

    size_t read(char *buf, size_t n)
    {
        if (at_end() || !src.read || n == 0) {
            ended = ended || !src.read;
            return 0;
        }
        if (n > left)
            n = size_t(left);
        ssize_t got = src.read(src.read_ctx, buf, n);
        if (got <= 0) {
            ended = true;
            return 0;
        }
        size_t count = std::min(size_t(got), n);
        left -= count;
        return count;
    }
};

// --- url-encoded --------------------------------------------------------------

// Decodes name=value pairs fed in pieces of any size.
struct url_decoder {
    s_cgi *cgi;
    const cgi_limits &limits;
    std::string name, value;
    bool in_value = false;
    bool ended = false; // the current name or value was ended by a NUL or a limit
    bool drop = false;  // the name is too long: the pair is dropped
    int pending = 0;    // a %-escape in progress: 1 after "%", 2 after "%X"
    char first = 0;     // the X of "%X"

    url_decoder(s_cgi *c, const cgi_limits &l) : cgi(c), limits(l) {}

    void put(char c)
    {
        if (ended)
            return;
        if (c == '\0') {
            ended = true;
        } else if (!in_value) {
            if (name.size() >= limits.max_name)
                drop = ended = true;
            else
                name.push_back(c);
        } else if (value.size() >= limits.max_value ||
                   cgi->text_used + name.size() + value.size() >= limits.max_text) {
            ended = true;
        } else {
            value.push_back(c);
        }
    }

    // A "%" or "%X" that turned out not to be an escape stays as it was.
    void flush_escape()
    {
        if (pending >= 1)
            put('%');
        if (pending == 2)
            put(first);
        pending = 0;
    }

    void end_pair()
    {
        flush_escape();
        if (in_value && !drop)
            cgi_add_value(cgi, limits, name, std::move(value));
        name.clear();
        value.clear();
        in_value = ended = drop = false;
    }

    void feed(const char *p, size_t n)
    {
        for (const char *end = p + n; p < end; ++p) {
            char c = *p;
            if (pending == 1 && hex_value(c) >= 0) {
                first = c;
                pending = 2;
                continue;
            }
            if (pending == 2 && hex_value(c) >= 0) {
                pending = 0;
                put(char(hex_value(first) * 16 + hex_value(c)));
                continue;
            }
            flush_escape();
            switch (c) {
            case '&':
            case ';':
                end_pair();
                break;
            case '=':
                if (in_value) {
                    put('=');
                } else {
                    in_value = true;
                    ended = drop;
                }
                break;
            case '+': put(' '); break;
            case '%': pending = 1; break;
            default: put(c); break;
            }
        }
    }
};

void parse_urlencoded_body(s_cgi *cgi, const cgi_limits &limits, body_reader &in)
{
    url_decoder dec(cgi, limits);
    std::vector<char> buf(std::max<size_t>(limits.chunk, 1));
    while (size_t got = in.read(buf.data(), buf.size()))
        dec.feed(buf.data(), got);
    dec.end_pair();
}

// --- multipart/form-data --------------------------------------------------------

enum class sink { discard, text, file };

struct part {
    std::string line;        // the header line being read
    size_t header_bytes = 0; // of this part so far
    std::string name, filename, type;
    bool has_filename = false;
    sink kind = sink::discard;
    std::string text;
    bool text_ended = false;
    int fd = -1;
    int slot = -1; // of temp_make_file
    std::string tmpfile;
    bool failed = false; // writing the file went wrong
};

bool write_all(int fd, const char *p, size_t n)
{
    while (n) {
        ssize_t done = ::write(fd, p, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        p += done;
        n -= size_t(done);
    }
    return true;
}

struct multipart_parser {
    s_cgi *cgi;
    const cgi_limits &limits;
    body_reader &in;
    bool files; // file parts are written; otherwise dropped
    std::string delimiter;  // "\n--" boundary, as found in the body
    std::string open_line;  // "--" boundary
    std::string close_line; // "--" boundary "--"
    std::vector<char> buf;
    size_t len = 0;
    enum { body, headers, done } state = body;
    size_t scan = 0; // body: where the delimiter search goes on
    size_t from = 0; // body: the first content byte not handed on yet
    size_t pos = 0;  // headers: the next byte to read
    part p;

    multipart_parser(s_cgi *c, const cgi_limits &l, body_reader &r, bool f, std::string_view boundary)
        : cgi(c), limits(l), in(r), files(f)
    {
        open_line = "--";
        open_line += boundary;
        close_line = open_line + "--";
        delimiter = "\n" + open_line;
        buf.resize(std::max<size_t>(limits.chunk, 1) + delimiter.size() + 8);
        // The body may open with a delimiter that has no line end before it.
        buf[len++] = '\n';
        from = 1;
    }

    ~multipart_parser() { drop_part(); }

    void content(const char *data, size_t n)
    {
        if (p.kind == sink::file && !p.failed) {
            p.failed = !write_all(p.fd, data, n);
        } else if (p.kind == sink::text && !p.text_ended) {
            std::string_view s(data, n);
            size_t nul = s.find('\0');
            if (nul != std::string_view::npos) {
                s = s.substr(0, nul);
                p.text_ended = true;
            }
            size_t used = cgi->text_used + p.name.size() + p.text.size();
            size_t room = std::min(limits.max_value - std::min(limits.max_value, p.text.size()),
                                   limits.max_text - std::min(limits.max_text, used));
            if (s.size() >= room) {
                s = s.substr(0, room);
                p.text_ended = true;
            }
            p.text.append(s);
        }
    }

    // The part ends without its closing delimiter: nothing of it is kept.
    void drop_part()
    {
        if (p.fd >= 0) {
            ::unlink(p.tmpfile.c_str());
            ::close(p.fd);
            temp_untrack(p.slot);
        }
        p = part();
    }

    void end_part()
    {
        if (p.kind == sink::text) {
            cgi_add_value(cgi, limits, p.name, std::move(p.text));
        } else if (p.kind == sink::file) {
            if (p.failed) {
                drop_part();
                return;
            } else {
                auto up = std::make_unique<cgi_upload>();
                up->name = p.name;
                up->type = p.type;
                up->filename = p.filename;
                up->tmpfile = p.tmpfile;
                up->file = {up->name.data(), up->type.data(), up->filename.data(),
                            up->tmpfile.data()};
                // The descriptor stays open: its lock tells the sweep of
                // other requests that the file is in use.
                up->fd = std::exchange(p.fd, -1);
                up->slot = std::exchange(p.slot, -1);
                cgi->uploads.push_back(std::move(up));
            }
        }
        p = part();
    }

    bool has_upload(std::string_view name) const
    {
        for (const auto &u : cgi->uploads)
            if (u->name == name)
                return true;
        return false;
    }

    // The headers are read: decide where the content goes.
    void begin_content()
    {
        p.kind = sink::discard;
        if (p.name.empty())
            return;
        if (!p.has_filename) {
            p.kind = sink::text;
            return;
        }
        size_t cut = p.filename.find_last_of("/\\");
        if (cut != std::string::npos)
            p.filename.erase(0, cut + 1);
        if (!files || p.filename.empty() || has_upload(p.name) || cgi->uploads.size() >= limits.max_files)
            return;
        temp_sweep_leftovers();
        p.tmpfile = unit_path("/tmp") + "/cgilib.XXXXXX";
        p.fd = temp_make_file(p.tmpfile, p.slot);
        if (p.fd >= 0) {
            ::flock(p.fd, LOCK_EX);
            p.kind = sink::file;
        }
    }

    void header(std::string_view line)
    {
        size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return;
        std::string_view key = trim(line.substr(0, colon));
        std::string_view value = trim(line.substr(colon + 1));
        if (iequals(key, "Content-Type")) {
            p.type = c_string(value);
        } else if (iequals(key, "Content-Disposition")) {
            each_param(value, [&](std::string_view k, std::string_view v) {
                if (iequals(k, "name")) {
                    p.name = c_string(v);
                } else if (iequals(k, "filename")) {
                    p.filename = c_string(v);
                    p.has_filename = true;
                }
            });
        }
    }

    // Switches to reading content that starts at `start`. The line end just
    // before it may serve as the line end of a delimiter, so that an empty
    // part without its own line end is read as empty.
    void start_body(size_t start, bool skip)
    {
        state = body;
        from = start;
        scan = start > 0 && buf[start - 1] == '\n' ? start - 1 : start;
        if (skip)
            p.kind = sink::discard;
        else
            begin_content();
    }

    // Reads one header line; false when more input is needed.
    bool header_step()
    {
        const char *begin = buf.data() + pos;
        const char *nl = static_cast<const char *>(std::memchr(begin, '\n', len - pos));
        size_t n = nl ? size_t(nl - begin) : len - pos;
        p.header_bytes += n + (nl ? 1 : 0);
        if (p.header_bytes > limits.max_headers) {
            pos += n + (nl ? 1 : 0);
            start_body(pos, true);
            return true;
        }
        p.line.append(begin, n);
        pos += n;
        if (!nl)
            return false;
        ++pos;
        std::string_view line = trim(p.line);
        if (line.empty()) {
            start_body(pos, false);
        } else if (line == open_line) {
            p = part(); // a part without content: the next one begins
        } else if (line == close_line) {
            p = part();
            state = done;
        } else {
            header(line);
            p.line.clear();
        }
        return true;
    }

    // Looks for the next delimiter and hands on the content before it; false
    // when more input is needed.
    bool body_step()
    {
        const size_t m = delimiter.size();
        std::string_view window(buf.data(), len);
        size_t found = window.find(delimiter, scan);
        while (found != std::string_view::npos) {
            size_t after = found + m;
            size_t avail = len - after;
            if (avail < 2 && !in.at_end())
                break; // what follows is not here yet
            char a = avail > 0 ? buf[after] : '-';
            char b = avail > 1 ? buf[after + 1] : '-';
            bool closing = a == '-' && b == '-';
            size_t next = 0;
            if (!closing && a == '\n')
                next = after + 1;
            else if (!closing && a == '\r' && b == '\n')
                next = after + 2;
            else if (!closing && avail < 2 && (a == '\r' || a == '-'))
                closing = true; // the body ends within the delimiter line
            if (!closing && next == 0) {
                found = window.find(delimiter, found + 1); // content that looks alike
                continue;
            }
            size_t end = found;
            if (end > from && buf[end - 1] == '\r')
                --end;
            if (end > from)
                content(buf.data() + from, end - from);
            end_part();
            if (closing) {
                state = done;
            } else {
                state = headers;
                pos = next;
            }
            return true;
        }
        // Hand on everything that cannot belong to a delimiter, keeping the
        // "\r" that may come before one.
        size_t limit = found != std::string_view::npos ? found : (len + 1 > m ? len + 1 - m : 0);
        limit = std::max(limit, scan);
        if (limit > 0 && limit - 1 > from) {
            content(buf.data() + from, limit - 1 - from);
            from = limit - 1;
        }
        scan = limit;
        return false;
    }

    void compact()
    {
        size_t keep = state == body ? std::min(from, scan) : pos;
        keep = std::min(keep, len);
        std::memmove(buf.data(), buf.data() + keep, len - keep);
        len -= keep;
        from -= std::min(from, keep);
        scan -= std::min(scan, keep);
        pos -= std::min(pos, keep);
    }

    void run()
    {
        while (state != done) {
            bool progressed = state == body ? body_step() : header_step();
            if (progressed)
                continue;
            if (in.at_end()) {
                drop_part();
                return;
            }
            compact();
            if (len == buf.size()) { // cannot happen: compact() leaves room
                drop_part();
                return;
            }
            len += in.read(buf.data() + len, buf.size() - len);
        }
    }
};

} // namespace

s_cgi *cgi_parse(const cgi_source &src)
{
    auto *cgi = new s_cgi;
    cgi_parse_into(cgi, src);
    return cgi;
}

void cgi_parse_into(s_cgi *cgi, const cgi_source &src)
{
    const cgi_limits &limits = src.limits;
    bool post = src.method && std::strcmp(src.method, "POST") == 0;
    if (!post) {
        if (src.query_string) {
            url_decoder dec(cgi, limits);
            dec.feed(src.query_string, std::strlen(src.query_string));
            dec.end_pair();
        }
        return;
    }
    body_reader in{src, cgi_content_length(src.content_length, limits.max_body)};
    std::string_view ct = src.content_type ? src.content_type : "";
    if (cgi_is_multipart(ct)) {
        std::string_view boundary = multipart_boundary(src.content_type);
        if (!boundary.empty()) {
            multipart_parser parser(cgi, limits, in, src.files, boundary);
            parser.run();
        }
        return;
    }
    parse_urlencoded_body(cgi, limits, in);
}
