// multipart/form-data bodies: text values, uploaded files, malformed bodies
// and delimiters that fall across the edges of the chunks read.
#include "request_test.h"

#include <sys/stat.h>

#include <cstring>

namespace {

const std::string B = "AaB03x";

struct file_expect {
    std::string name, filename, type, content;
};

// One parse. values and files are expected in the order given, and content_type defaults to a
// valid boundary B.
struct mp_case {
    const char *label;
    std::string body;
    value_list values;
    std::vector<file_expect> files;
    std::string content_type = "multipart/form-data; boundary=" + B;
    std::optional<std::string> length = std::nullopt; // CONTENT_LENGTH when not the body's size
};

// The delimiter line and a Content-Disposition header with params. The caller adds "\r\n" to end
// the headers.
std::string disposition(const std::string &params)
{
    return "--" + B + "\r\nContent-Disposition: form-data; " + params + "\r\n";
}

// Content full of near-delimiters, none of them a real one.
const std::string lookalike = "a\r\n--" + B + "y\r\n--AaB03\r\n\n--" + B + "-\r\n--" + B +
                              "x--\r\n--" + B + "\rx\r\nend\r\n\r";

std::vector<mp_case> multipart_cases()
{
    const std::string text_a = mp_text(B, "a", "1");
    const std::string close = mp_close(B);
    // Repeated text names join with a newline, and a repeated file keeps its first. File names
    // keep only what follows the last / or \. An empty name, or one ending in a separator, gives
    // no file. The boundary parameter is matched in any case with quotes removed, and 200 bytes is
    // accepted but 201 is not. A body cut early, by its end or by CONTENT_LENGTH, keeps only the
    // parts whose next delimiter was read.
    return {
        {"text_fields", text_a + mp_text(B, "b", "two words") + close,
         {{"a", "1"}, {"b", "two words"}}, {}},
        {"repeated_text_joined", mp_text(B, "a", "x") + mp_text(B, "b", "") + mp_text(B, "a", "y") + close,
         {{"a", "x\ny"}, {"b", ""}}, {}},
        {"file_with_type", mp_file(B, "up", "cfg.txt", "text/plain", "hello\r\nworld\r\n") + close,
         {}, {{"up", "cfg.txt", "text/plain", "hello\r\nworld\r\n"}}},
        {"file_without_type", mp_file(B, "up", "a.bin", "", "x") + close,
         {}, {{"up", "a.bin", "", "x"}}},
        {"lookalike_delimiters_are_content",
         mp_text(B, "t", lookalike) + mp_file(B, "f", "f.txt", "text/plain", lookalike) + close,
         {{"t", lookalike}}, {{"f", "f.txt", "text/plain", lookalike}}},
        {"binary_file", mp_file(B, "f", "b", "application/octet-stream", std::string("\0\1\r\xff\n", 5)) + close,
         {}, {{"f", "b", "application/octet-stream", std::string("\0\1\r\xff\n", 5)}}},
        {"nul_ends_text", mp_text(B, "a", std::string("x\0y", 3)) + close, {{"a", "x"}}, {}},
        {"file_name_cut_after_separator",
         mp_file(B, "f1", "dir/sub/a.bin", "", "1") + mp_file(B, "f2", "C:\\Users\\me\\b.txt", "", "2") + close,
         {}, {{"f1", "a.bin", "", "1"}, {"f2", "b.txt", "", "2"}}},
        {"empty_file_name_no_file", mp_file(B, "up", "", "application/octet-stream", "data") + text_a + close,
         {{"a", "1"}}, {}},
        {"folder_file_name_no_file", mp_file(B, "up", "dir/", "", "data") + close, {}, {}},
        {"repeated_file_first_kept",
         mp_file(B, "up", "one.txt", "", "1") + mp_file(B, "up", "two.txt", "", "2") + close,
         {}, {{"up", "one.txt", "", "1"}}},
        {"quoted_boundary_any_case",
         "--" + B + "\r\ncontent-disposition: form-data; NAME=\"a\"\r\n\r\n1\r\n" + close,
         {{"a", "1"}}, {},
         "Multipart/Form-Data; charset=utf-8; BOUNDARY=\"" + B + "\""},
        {"bare_line_feeds",
         "--" + B + "\nContent-Disposition: form-data; name=\"a\"\n\nline1\nline2\n--" + B +
             "\nContent-Disposition: form-data; name=\"f\"; filename=\"f.txt\"\n\nfile\n--" + B + "--\n",
         {{"a", "line1\nline2"}}, {{"f", "f.txt", "", "file"}}},
        {"preamble_and_epilogue", "preamble\r\n" + text_a + close + "epilogue\r\n" + text_a,
         {{"a", "1"}}, {}},
        {"empty_content", disposition("name=\"a\"") + "\r\n\r\n" + disposition("name=\"b\"") + "\r\n" + close,
         {{"a", ""}, {"b", ""}}, {}},
        {"part_without_name", disposition("filename=\"x\"") + "\r\nx\r\n" + text_a + close, {{"a", "1"}}, {}},
        {"part_without_headers", "--" + B + "\r\n\r\nxyz\r\n" + text_a + close, {{"a", "1"}}, {}},
        {"headers_without_blank_line", disposition("name=\"z\"") + text_a + close, {{"a", "1"}}, {}},
        {"headers_too_long", disposition("name=\"z\"; x=\"" + std::string(20000, 'h') + "\"") + "\r\nz\r\n" + text_a + close,
         {{"a", "1"}}, {}},
        {"missing_boundary", text_a + close, {}, {}, "multipart/form-data"},
        {"wrong_boundary", text_a + close, {}, {}, "multipart/form-data; boundary=other"},
        {"boundary_too_long",
         mp_text(std::string(201, 'b'), "a", "1") + mp_close(std::string(201, 'b')), {}, {},
         "multipart/form-data; boundary=" + std::string(201, 'b')},
        {"longest_boundary",
         mp_text(std::string(200, 'b'), "a", "1") + mp_close(std::string(200, 'b')), {{"a", "1"}}, {},
         "multipart/form-data; boundary=" + std::string(200, 'b')},
        {"cut_in_file", text_a + mp_file(B, "f", "f.txt", "", "partial content"), {{"a", "1"}}, {}},
        {"cut_in_text", text_a + disposition("name=\"b\"") + "\r\npartial", {{"a", "1"}}, {}},
        {"cut_in_headers", text_a + "--" + B + "\r\nContent-Disp", {{"a", "1"}}, {}},
        {"cut_after_delimiter", text_a + mp_file(B, "f", "f.txt", "", "whole") + "--" + B,
         {{"a", "1"}}, {{"f", "f.txt", "", "whole"}}},
        {"length_cuts_file", text_a + mp_file(B, "f", "f.txt", "", "content") + close, {{"a", "1"}}, {},
         "multipart/form-data; boundary=" + B, std::to_string(text_a.size() + 75)},
        {"length_beyond_body", text_a + mp_file(B, "f", "f.txt", "", "content"), {{"a", "1"}}, {},
         "multipart/form-data; boundary=" + B, "1000000"},
    };
}

class Multipart : public RequestTest, public ::testing::WithParamInterface<mp_case> {};

TEST_P(Multipart, GivesValuesAndFiles)
{
    const mp_case &c = GetParam();
    // Each case is parsed three ways: 64 KiB chunks with max_read 0, 7-byte chunks with max_read
    // 3, and single bytes, so that delimiters fall across read edges.
    struct {
        size_t chunk, max_read;
    } const readings[] = {{size_t(64) << 10, 0}, {7, 3}, {1, 1}};
    for (auto reading : readings) {
        SCOPED_TRACE("read " + std::to_string(reading.chunk) + "/" + std::to_string(reading.max_read));
        test_request r;
        r.content_type = c.content_type;
        r.content_length = c.length;
        r.body = c.body;
        r.limits.chunk = reading.chunk;
        r.max_read = reading.max_read;
        cgi_ptr cgi = parse(r);
        EXPECT_EQ(values_of(cgi.get()), c.values);

        std::vector<std::string> listed;
        // The files list is null when there are none, and listed then stays empty.
        if (char **names = cgiGetFiles(cgi.get())) {
            for (char **n = names; *n; ++n)
                listed.push_back(*n);
            cgiFreeList(names);
        }
        std::vector<std::string> expected;
        for (const file_expect &f : c.files) {
            expected.push_back(f.name);
            s_file *got = cgiGetFile(cgi.get(), f.name.c_str());
            ASSERT_NE(got, nullptr) << f.name;
            EXPECT_STREQ(got->name, f.name.c_str());
            EXPECT_STREQ(got->filename, f.filename.c_str());
            EXPECT_STREQ(got->type, f.type.c_str());
            EXPECT_EQ(read_text(got->tmpfile), f.content);
        }
        EXPECT_EQ(listed, expected);
        // Dropped or cut parts must leave no temporary file behind.
        EXPECT_EQ(temp_files().size(), c.files.size()) << "temporary files besides the uploads";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Multipart, ::testing::ValuesIn(multipart_cases()),
                         case_label<mp_case>);

TEST_F(RequestTest, UploadIsPrivateFileInUnitTmpRemovedByFree)
{
    cgi_ptr cgi = parse(multipart_request(B, mp_file(B, "f", "a.txt", "", "x") + mp_close(B)));
    s_file *f = cgiGetFile(cgi.get(), "f");
    ASSERT_NE(f, nullptr);
    std::string path = f->tmpfile;
    // The path must start with the temporary directory followed by "/cgilib.". The file must be
    // regular with mode 0600, and freeing the request removes it.
    EXPECT_EQ(path.rfind(temp_dir() + "/cgilib.", 0), 0u) << path;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    cgi.reset();
    EXPECT_NE(stat(path.c_str(), &st), 0) << "cgiFree leaves " << path;
}

// A text part and a file part whose delimiters fall at every position
// around the edges of the pieces read.
void expect_both_parts(const std::string &content, size_t chunk, size_t max_read)
{
    // The file part comes first and the text part after it, both with the same content. Each must
    // come back whole.
    test_request r = multipart_request(
        B, mp_file(B, "f", "f.bin", "", content) + mp_text(B, "t", content) + mp_close(B));
    r.limits.chunk = chunk;
    r.max_read = max_read;
    cgi_ptr cgi = parse(r);
    const char *t = cgiGetValue(cgi.get(), "t");
    s_file *f = cgiGetFile(cgi.get(), "f");
    ASSERT_TRUE(t && f) << "content size " << content.size();
    // t is compared with content as a string, so it must match in length and in every byte.
    EXPECT_TRUE(t == content) << "text of size " << content.size();
    EXPECT_TRUE(read_text(f->tmpfile) == content) << "file of size " << content.size();
}

TEST_F(RequestTest, DelimiterAcrossDefaultChunkEdge)
{
    const size_t chunk = size_t(64) << 10;
    std::string content;
    // Each line ends in "\r\n-", so the content is full of delimiter beginnings.
    for (size_t i = 0; content.size() < chunk + 200; ++i)
        content += "line " + std::to_string(i) + "\r\n-";
    // Growing the content one byte at a time across the range from 200 below to 120 above the
    // chunk size moves the file part's closing delimiter over the first chunk edge, one position
    // per step.
    for (size_t size = chunk - 200; size <= chunk + 120; ++size) {
        expect_both_parts(content.substr(0, size), chunk, 0);
        expect_both_parts(content.substr(0, size), chunk, chunk);
        // Stops at the first fatal failure rather than repeating it for each size.
        if (HasFatalFailure())
            return;
    }
}

TEST_F(RequestTest, DelimiterAcrossSmallChunkEdges)
{
    // Partial delimiters, and delimiters broken by one character, with \r and \n placed where a
    // short chunk or read can split them.
    const std::string tricky = "x\r\n--AaB03\r\r\n-\n--" + B + "_\r\n\r--" + B + "\n\r\n--" + B + "-z\r";
    for (size_t chunk : {1, 2, 3, 5, 8, 13})
        for (size_t max_read : {0, 1, 4})
            for (size_t n = 0; n <= tricky.size(); ++n) {
                std::string content = tricky.substr(0, n);
                // For example, the prefix ending in "-\n--AaB03x" is a bare line-feed delimiter,
                // which would end the part early.
                if (content.size() >= B.size() + 3 &&
                    content.compare(content.size() - B.size() - 3, std::string::npos, "\n--" + B) == 0)
                    continue; // would end in a real delimiter
                expect_both_parts(content, chunk, max_read);
                if (HasFatalFailure())
                    return;
            }
}

} // namespace
