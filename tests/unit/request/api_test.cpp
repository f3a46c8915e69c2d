// The C calls as the program uses them: cgiInit on the real environment and
// standard input, the lists, cgiEscape and cgiHeader.
#include "request_test.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Reads until read returns 0 (end of file) or -1 (error). A pipe reports end of file only after
// every write end is closed, so callers close their write ends first or this blocks.
std::string read_all(int fd)
{
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    return out;
}

// One cgiInit run. env becomes the environment array unless null_env, which passes a null pointer
// instead. input is fed as standard input, values are the expected pairs, and unread is what must
// still be in the pipe afterwards, which shows how many bytes cgiInit consumed.
struct init_case {
    const char *label;
    std::vector<std::string> env;
    bool null_env;
    std::string input; // standard input
    value_list values;
    std::string unread; // what is left of standard input
};

class Init : public RequestTest, public ::testing::WithParamInterface<init_case> {};

TEST_P(Init, ParsesEnvironmentAndStandardInput)
{
    const init_case &c = GetParam();
    // The pointers point into c.env, which outlives the call. The array is null-terminated like
    // environ.
    std::vector<char *> envp;
    for (const std::string &e : c.env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    int p[2];
    // The whole input is written before cgiInit runs, so it must fit in the pipe buffer. Closing
    // p[1] lets a read past the input see end of file instead of waiting.
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(write(p[1], c.input.data(), c.input.size()), ssize_t(c.input.size()));
    close(p[1]);
    // Standard input is swapped for the pipe only around cgiInit and then restored. p[0] stays
    // open so the leftover can be read below.
    int saved = dup(0);
    dup2(p[0], 0);
    char arg0[] = "webmgmt.cgi";
    char *argv[] = {arg0, nullptr};
    cgi_ptr cgi(cgiInit(1, argv, c.null_env ? nullptr : envp.data()));
    dup2(saved, 0);
    close(saved);

    ASSERT_NE(cgi, nullptr);
    EXPECT_EQ(values_of(cgi.get()), c.values);
    // Example: with CONTENT_LENGTH=7 the POST case reads "a=1&b=2" and leaves "&c=3". Its
    // QUERY_STRING gives no value.
    EXPECT_EQ(read_all(p[0]), c.unread);
    close(p[0]);
}

// A complete body holding one file part "f" and the closing delimiter. Its size becomes
// CONTENT_LENGTH in the multipart case, so the text part and "rest" after it must stay unread. No
// value is expected because the body has only a file part.
const std::string upload = mp_file("B", "f", "f.txt", "", "data") + mp_close("B");

// GET takes its values from QUERY_STRING and leaves standard input untouched despite
// CONTENT_LENGTH=3. %41 decodes to A. Only exact NAME=value entries count: a bare QUERY_STRING and
// names with extra characters give nothing. Empty and null environments both read nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Init,
    ::testing::Values(
        init_case{"post_reads_content_length",
                  {"REQUEST_METHOD=POST", "CONTENT_LENGTH=7", "QUERY_STRING=q=1"},
                  false, "a=1&b=2&c=3", {{"a", "1"}, {"b", "2"}}, "&c=3"},
        init_case{"multipart_reads_content_length",
                  {"CONTENT_TYPE=multipart/form-data; boundary=B", "REQUEST_METHOD=POST",
                   "CONTENT_LENGTH=" + std::to_string(upload.size())},
                  false, upload + mp_text("B", "a", "1") + "rest", {}, mp_text("B", "a", "1") + "rest"},
        init_case{"get_reads_query",
                  {"REQUEST_METHOD=GET", "CONTENT_LENGTH=3", "QUERY_STRING=q=1&r=%41"},
                  false, "b=2", {{"q", "1"}, {"r", "A"}}, "b=2"},
        init_case{"similar_names_ignored",
                  {"QUERY_STRINGX=x=1", "XQUERY_STRING=y=1", "QUERY_STRING", "QUERY_STRING=q=1",
                   "REQUEST_METHOD_=POST"},
                  false, "b=2", {{"q", "1"}}, "b=2"},
        init_case{"empty_environment", {}, false, "b=2", {}, "b=2"},
        init_case{"null_environment", {}, true, "b=2", {}, "b=2"}),
    case_label<init_case>);

// cgiInit leaves a multipart body for later: its files are written only when
// they were allowed before it is read; its values come either way.
TEST_F(RequestTest, InitWritesFilesOnlyWhenAllowed)
{
    struct {
        const char *label;
        bool allow;
        size_t files;
    } cases[] = {{"not allowed", false, 0}, {"allowed", true, 1}};
    // The upload with its closing delimiter removed, then a text part a=1 and the close, so the
    // file part precedes a value in one body.
    const std::string body = upload.substr(0, upload.size() - mp_close("B").size()) + mp_text("B", "a", "1") +
                             mp_close("B");
    for (const auto &c : cases) {
        const std::string env[] = {"REQUEST_METHOD=POST", "CONTENT_TYPE=multipart/form-data; boundary=B",
                                   "CONTENT_LENGTH=" + std::to_string(body.size())};
        char *envp[] = {const_cast<char *>(env[0].c_str()), const_cast<char *>(env[1].c_str()),
                        const_cast<char *>(env[2].c_str()), nullptr};
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        ASSERT_EQ(write(p[1], body.data(), body.size()), ssize_t(body.size()));
        close(p[1]);
        int saved = dup(0);
        dup2(p[0], 0);
        // Standard input now holds the read end, so the original descriptor is closed. Restoring
        // fd 0 later leaves the pipe with no reader.
        close(p[0]);
        cgi_ptr cgi(cgiInit(0, nullptr, envp));
        dup2(saved, 0);
        close(saved);
        // Right after cgiInit no temporary file exists in either case.
        EXPECT_EQ(temp_files().size(), 0u) << c.label;
        if (c.allow)
            cgiAllowFiles(cgi.get());
        EXPECT_EQ(values_of(cgi.get()), (value_list{{"a", "1"}})) << c.label;
        // The file is found only in the allowed case, and then exactly one temporary file exists.
        EXPECT_EQ(cgiGetFile(cgi.get(), "f") != nullptr, c.files == 1) << c.label;
        EXPECT_EQ(temp_files().size(), c.files) << c.label;
    }
}

struct escape_case {
    const char *in;
    const char *out;
};

TEST(CgiEscape, EscapesMarkup)
{
    // Only &, < and > are replaced. Quotes pass through, and an existing entity is escaped again.
    // Each result is heap memory released with free.
    const escape_case cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a&b", "a&amp;b"},
        {"<script>", "&lt;script&gt;"},
        {"&amp;", "&amp;amp;"},
        {"\"quoted\" 'single'", "\"quoted\" 'single'"},
        {"<<&&>>", "&lt;&lt;&amp;&amp;&gt;&gt;"},
    };
    for (const escape_case &c : cases) {
        char *got = cgiEscape(c.in);
        ASSERT_NE(got, nullptr) << c.in;
        EXPECT_STREQ(got, c.out);
        std::free(got);
    }
    EXPECT_EQ(cgiEscape(nullptr), nullptr);
}

TEST(CgiHeader, WritesContentTypeAndBlankLine)
{
    // Flushing before fd 1 is redirected keeps earlier buffered output out of the pipe.
    std::fflush(stdout);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    int saved = dup(1);
    dup2(p[1], 1);
    // The write end is closed after dup2, so once fd 1 is restored the pipe has no writer and
    // read_all ends after the header.
    close(p[1]);
    cgiHeader();
    dup2(saved, 1);
    close(saved);
    EXPECT_EQ(read_all(p[0]), "Content-type: text/html\r\n\r\n");
    close(p[0]);
}

TEST_F(RequestTest, ListsAndLookupsOfAbsentThings)
{
    // A GET with no query. The variables list is an empty but non-null array that needs
    // cgiFreeList, while the files list is null when there are no files. Lookups of absent names,
    // and calls with a null request, give null.
    test_request empty;
    empty.method = "GET";
    cgi_ptr cgi = parse(empty);
    char **vars = cgiGetVariables(cgi.get());
    ASSERT_NE(vars, nullptr);
    EXPECT_EQ(vars[0], nullptr);
    cgiFreeList(vars);
    EXPECT_EQ(cgiGetFiles(cgi.get()), nullptr);
    EXPECT_EQ(cgiGetValue(cgi.get(), "a"), nullptr);
    EXPECT_EQ(cgiGetFile(cgi.get(), "a"), nullptr);
    EXPECT_EQ(cgiGetValue(nullptr, "a"), nullptr);
    EXPECT_EQ(cgiGetVariables(nullptr), nullptr);
    EXPECT_EQ(cgiGetFiles(nullptr), nullptr);
}

TEST_F(RequestTest, FilesAndValuesAreSeparate)
{
    // Files are listed in body order (f2 before f1), not sorted. A name is found only through the
    // lookup of its own kind.
    cgi_ptr cgi = parse(multipart_request(
        "B", mp_file("B", "f2", "b", "", "2") + mp_text("B", "v", "x") +
                 mp_file("B", "f1", "a", "", "1") + mp_close("B")));
    char **files = cgiGetFiles(cgi.get());
    ASSERT_NE(files, nullptr);
    std::vector<std::string> names;
    for (char **n = files; *n; ++n)
        names.push_back(*n);
    cgiFreeList(files);
    EXPECT_EQ(names, (std::vector<std::string>{"f2", "f1"}));
    EXPECT_EQ(values_of(cgi.get()), (value_list{{"v", "x"}}));
    EXPECT_EQ(cgiGetFile(cgi.get(), "v"), nullptr);
    EXPECT_EQ(cgiGetValue(cgi.get(), "f1"), nullptr);
}

} // namespace
