// What bounds a request: the size of values and of the body, the number of
// values and files, and the memory an upload takes.
#include "request_test.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// One mebibyte, 1048576 bytes.
constexpr size_t MiB = size_t(1) << 20;

// A value of size repeated 'x' characters, sent under name.
struct field {
    std::string name;
    size_t size; // of a value of 'x'
};

// Every pair ends in '&', the last one too. For example, {a,3} and {b,1} give "a=xxx&b=x&".
std::string urlencoded_body(const std::vector<field> &fields)
{
    std::string body;
    for (const field &f : fields)
        body += f.name + "=" + std::string(f.size, 'x') + "&";
    return body;
}

std::string multipart_body(const std::vector<field> &fields)
{
    std::string body;
    for (const field &f : fields)
        body += mp_text("B", f.name, std::string(f.size, 'x'));
    return body + mp_close("B");
}

// fields are what is sent. leading lists the name and expected size of the first values returned,
// in order. Values after those are checked only against the caps.
struct cap_case {
    const char *label;
    std::vector<field> fields;
    std::vector<field> leading; // the first values and their sizes
};

class TextCaps : public RequestTest, public ::testing::WithParamInterface<cap_case> {};

TEST_P(TextCaps, BoundValuesInBothEncodings)
{
    const cap_case &c = GetParam();
    // Default-constructed limits: the same caps the parse below uses, since the request sets none.
    const cgi_limits limits;
    for (bool multipart : {false, true}) {
        SCOPED_TRACE(multipart ? "multipart" : "url-encoded");
        test_request r = multipart ? multipart_request("B", multipart_body(c.fields)) : test_request{};
        if (!multipart)
            r.body = urlencoded_body(c.fields);
        value_list got = values_of(parse(r).get());
        ASSERT_GE(got.size(), c.leading.size());
        size_t total = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            if (i < c.leading.size()) {
                EXPECT_EQ(got[i].first, c.leading[i].name);
                EXPECT_EQ(got[i].second.size(), c.leading[i].size) << got[i].first;
            }
            EXPECT_LE(got[i].second.size(), limits.max_value);
            // Only x and newline may appear. The newline comes from joining repeated names: two
            // 600000-byte "a" values joined become one value cut to 1 MiB.
            EXPECT_EQ(got[i].second.find_first_not_of("x\n"), std::string::npos);
            // Names count toward max_text along with values. In the 4 MiB case a, b and c take 3
            // MiB plus 3 name bytes, so d cannot be whole, and f must not be kept if that pushes
            // the total over the cap.
            total += got[i].first.size() + got[i].second.size();
        }
        EXPECT_LE(total, limits.max_text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextCaps,
    ::testing::Values(
        cap_case{"value_cut_at_1MiB", {{"a", MiB + 10}, {"b", 3}}, {{"a", MiB}, {"b", 3}}},
        cap_case{"joined_value_cut_at_1MiB", {{"a", 600000}, {"a", 600000}}, {{"a", MiB}}},
        cap_case{"all_values_cut_at_4MiB",
                 {{"a", MiB}, {"b", MiB}, {"c", MiB}, {"d", MiB}, {"e", MiB}, {"f", 1}},
                 {{"a", MiB}, {"b", MiB}, {"c", MiB}}},
        cap_case{"long_name_dropped",
                 {{std::string(4097, 'n'), 1}, {std::string(4096, 'm'), 1}},
                 {{std::string(4096, 'm'), 1}}}),
    case_label<cap_case>);

TEST_F(RequestTest, ManyTinyPairsAreBounded)
{
    test_request r;
    // 300000 pairs with empty values, such as "v12=&". Raw, they total about 3 MB of names.
    for (int i = 0; i < 300000; ++i)
        r.body += "v" + std::to_string(i) + "=&";
    value_list got = values_of(parse(r).get());
    EXPECT_GT(got.size(), 1000u);
    // The count must stay below max_text / 32, so an empty pair must cost the text budget more
    // than its few name bytes.
    EXPECT_LT(got.size(), cgi_limits().max_text / 32);
}

TEST_F(RequestTest, FileCountIsBounded)
{
    std::string body;
    // Parts f0 to f69, each with a one-byte file. The first ones sent are kept: f63 is present and
    // f64 is not, and each kept file has exactly one temporary file.
    for (int i = 0; i < 70; ++i)
        body += mp_file("B", "f" + std::to_string(i), "x", "", "1");
    cgi_ptr cgi = parse(multipart_request("B", body + mp_close("B")));
    char **files = cgiGetFiles(cgi.get());
    ASSERT_NE(files, nullptr);
    size_t count = 0;
    while (files[count])
        ++count;
    cgiFreeList(files);
    EXPECT_EQ(count, cgi_limits().max_files);
    EXPECT_NE(cgiGetFile(cgi.get(), "f63"), nullptr);
    EXPECT_EQ(cgiGetFile(cgi.get(), "f64"), nullptr);
    EXPECT_EQ(temp_files().size(), count);
}

// A file that cannot be written whole is dropped, and the parts after it
// are still read.
TEST_F(RequestTest, FailedFileWriteLeavesNothing)
{
    // Flushing before fork keeps buffered output from being written by both processes.
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child caps file size at 100 bytes, so writing the 1000-byte upload fails. With
        // SIGXFSZ ignored, the oversized write returns an error instead of killing the process.
        signal(SIGXFSZ, SIG_IGN);
        rlimit small{100, 100};
        setrlimit(RLIMIT_FSIZE, &small);
        cgi_ptr cgi = parse(multipart_request(
            "B", mp_file("B", "f", "f", "", std::string(1000, 'x')) + mp_text("B", "a", "1") +
                     mp_close("B")));
        // The checks are packed into the exit status as bits, because the child cannot report
        // gtest failures to the parent.
        int faults = (cgiGetFile(cgi.get(), "f") ? 1 : 0) | (temp_files().empty() ? 0 : 2) |
                     (cgiGetValue(cgi.get(), "a") ? 0 : 4);
        // _exit runs no destructors, so the request is freed explicitly first.
        cgi.reset();
        _exit(faults);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    int faults = WEXITSTATUS(status);
    EXPECT_FALSE(faults & 1) << "the cut file is listed";
    EXPECT_FALSE(faults & 2) << "its temporary file is left";
    EXPECT_FALSE(faults & 4) << "the value after it is lost";
}

// A body of any length after a fixed head, counting what is read of it. It
// ends 1 MiB past the cap, so that a parser that reads on fails, not hangs.
struct endless_body {
    std::string head;
    // Counts every byte handed out, filler included. It grows by the full request size, so it can
    // pass the cutoff by the last read.
    uint64_t handed = 0;

    // Fills every requested byte: first what remains of head, then 'p'. It returns 0 only once
    // max_body + 1 MiB has been handed out.
    static ssize_t read(void *ctx, void *buf, size_t n)
    {
        auto *self = static_cast<endless_body *>(ctx);
        if (self->handed >= cgi_limits().max_body + MiB)
            return 0;
        char *out = static_cast<char *>(buf);
        size_t from_head = 0;
        if (self->handed < self->head.size()) {
            from_head = std::min(n, size_t(self->head.size() - self->handed));
            std::memcpy(out, self->head.data() + self->handed, from_head);
        }
        std::memset(out + from_head, 'p', n - from_head);
        self->handed += n;
        return ssize_t(n);
    }
};

TEST_F(RequestTest, HugeContentLengthReadsAtMost256MiB)
{
    // Three bodies the parser cannot finish: all filler with no delimiter, a file part never
    // closed, and a text part never closed.
    const char *heads[] = {
        "", // all preamble
        "--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"f\"\r\n\r\n",
        "--B\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\n",
    };
    for (const char *head : heads) {
        endless_body body{head};
        cgi_source src;
        src.method = "POST";
        src.content_type = "multipart/form-data; boundary=B";
        // A CONTENT_LENGTH far beyond the cap, so reading must stop at the cap rather than at the
        // declared length.
        src.content_length = "1000000000000000000";
        src.read = endless_body::read;
        src.read_ctx = &body;
        cgi_ptr cgi(cgi_parse(src));
        // Exactly 256 MiB must be read whatever the head, with no file, value or temporary file
        // left from the unfinished parts.
        EXPECT_EQ(body.handed, uint64_t(256) * MiB) << head;
        EXPECT_EQ(cgiGetFiles(cgi.get()), nullptr);
        EXPECT_EQ(cgiGetValue(cgi.get(), "t"), nullptr);
        EXPECT_EQ(temp_files().size(), 0u);
    }
}

// i * 131 alone repeats every 256 bytes, and adding i >> 16 shifts it every 64 KiB. A block
// written twice or in the wrong place then fails the check.
unsigned char pattern(size_t i) { return (unsigned char)(i * 131 + (i >> 16)); }

// The second field of /proc/self/statm is resident pages. It is converted to KiB and is 0 if the
// file cannot be read or parsed.
long resident_kib()
{
    long pages = 0, resident = 0;
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Sent as raw bytes through a pipe from child to parent. peak_kib comes from ru_maxrss, which
// Linux gives in KiB like before_kib.
struct upload_report {
    long before_kib;
    long peak_kib;
    int content_ok;
};

// True only if the file holds the pattern from offset 0 and has exactly size bytes. A shorter or
// longer file fails even when its bytes match.
bool file_holds_pattern(const char *path, size_t size)
{
    FILE *file = std::fopen(path, "rb");
    if (!file)
        return false;
    static unsigned char buf[65536];
    size_t at = 0;
    bool same = true;
    while (same) {
        size_t n = std::fread(buf, 1, sizeof buf, file);
        if (n == 0)
            break;
        for (size_t i = 0; i < n && same; ++i)
            same = buf[i] == pattern(at + i);
        at += n;
    }
    std::fclose(file);
    return same && at == size;
}

// In a child process: parses the body from fd `in`, checks what it gave and
// reports the resident memory before and at the peak.
[[noreturn]] void parse_big_body_child(int in, int report, size_t size, const std::string &length)
{
    // Hand back the heap the parent freed, so that reusing it shows as
    // growth, and start the peak count from now.
    malloc_trim(0);
    // If clear_refs cannot be opened, ru_maxrss keeps the process's earlier peak and the measured
    // growth comes out larger.
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    upload_report rep{resident_kib(), 0, 0};
    cgi_source src;
    src.method = "POST";
    src.content_type = "multipart/form-data; boundary=B";
    src.content_length = length.c_str();
    src.read = cgi_fd_read;
    // read_ctx points at the parameter in, which lives until _exit.
    src.read_ctx = &in;
    s_cgi *cgi = cgi_parse(src);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    rep.peak_kib = ru.ru_maxrss;
    if (s_file *f = cgiGetFile(cgi, "f"))
        rep.content_ok = file_holds_pattern(f->tmpfile, size);
    else if (const char *t = cgiGetValue(cgi, "t"))
        rep.content_ok = std::strlen(t) == cgi_limits().max_value;
    cgiFree(cgi);
    // The exit status tells the parent whether the whole report was written.
    ssize_t w = write(report, &rep, sizeof rep);
    _exit(w == ssize_t(sizeof rep) ? 0 : 1);
}

// Loops over partial writes. It fails on an error or on a write of zero bytes.
bool write_all(int fd, const void *data, size_t n)
{
    const char *p = static_cast<const char *>(data);
    while (n) {
        ssize_t w = write(fd, p, n);
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// A 64 MiB file, and a 64 MiB text value of which 1 MiB is kept, sent
// through a pipe as standard input would bring them.
TEST_F(RequestTest, BigBodyKeepsResidentMemorySmall)
{
    const size_t size = 64 * MiB;
    const std::string heads[] = {
        "--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"big.bin\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n",
        "--B\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\n",
    };
    const std::string tail = "\r\n--B--\r\n";
    for (const std::string &head : heads) {
        // The file case sends the pattern so its content can be checked. The text case sends the
        // block's initial 'x' bytes.
        const bool file = head.find("filename") != std::string::npos;
        SCOPED_TRACE(file ? "file" : "text");
        // The exact length of head, content and tail, so the closing delimiter is the last byte
        // read.
        const std::string length = std::to_string(head.size() + size + tail.size());
        int body[2], report[2];
        ASSERT_EQ(pipe(body), 0);
        ASSERT_EQ(pipe(report), 0);
        std::fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each side closes the ends it does not use. The child then sees end of file once the
            // parent closes body[1], and the parent's read gets end of file if the child exits
            // without reporting.
            close(body[1]);
            close(report[0]);
            parse_big_body_child(body[0], report[1], size, length);
        }
        close(body[0]);
        close(report[1]);

        // The parent writes while the child parses. A full pipe blocks the writes, so the child
        // never holds more than the pipe and its own buffers.
        std::vector<unsigned char> block(65536, 'x');
        bool sent = write_all(body[1], head.data(), head.size());
        for (size_t at = 0; sent && at < size; at += block.size()) {
            for (size_t i = 0; file && i < block.size(); ++i)
                block[i] = pattern(at + i);
            sent = write_all(body[1], block.data(), block.size());
        }
        sent = sent && write_all(body[1], tail.data(), tail.size());
        close(body[1]);

        upload_report rep{};
        // The report is read before the child is reaped, and the assertions come after waitpid so
        // a failure still leaves no unreaped child.
        ssize_t got = read(report[0], &rep, sizeof rep);
        close(report[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(sent);
        ASSERT_EQ(got, ssize_t(sizeof rep));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(rep.content_ok) << "the parsed content differs from what was sent";
        long growth = rep.peak_kib - rep.before_kib;
        RecordProperty(file ? "file_rss_growth_kib" : "text_rss_growth_kib", std::to_string(growth));
        std::printf("64 MiB %s: resident %ld KiB before, peak %ld KiB, growth %ld KiB\n",
                    file ? "upload" : "text value", rep.before_kib, rep.peak_kib, growth);
        // A file costs its read buffer; a text value its kept 1 MiB and the
        // heap that growing a string of that size leaves behind.
        EXPECT_LT(growth, file ? 3 * 1024 : 6 * 1024) << "KiB of resident memory for 64 MiB";
    }
}

} // namespace
