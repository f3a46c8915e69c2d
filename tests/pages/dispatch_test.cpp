// The program as the web server runs it: choice of the request kind, headers,
// and the pending dialog, against a fresh simulated unit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <dirent.h>

#include "tests/support/cgi_process.h"
#include "tests/support/unit.h"

namespace {

// Runs the CGI program as a child process against the test's own simulated unit and compares the
// exact bytes it writes. The checks cover which header, if any, each request kind gets, and the
// plain header when the program is started under the service path. They also cover POSTed and
// multipart forms being dispatched like GET ones, the pending dialog rendered once as JSON and
// then cleared, a bound on the dialog's button count, and peak memory for a small request and for
// a 64 MiB upload read from a file.
constexpr char HTML[] = "Content-type: text/html\r\n\r\n";
constexpr char PLAIN[] = "Content-type: text/plain\r\n\r\n";
constexpr char JSON[] = "Content-type: text/json\r\n\r\n";

// gtest builds a new fixture for each test, so every test gets its own test_unit and the dialog
// files or upload temporaries of one test never reach another.
class DispatchTest : public ::testing::Test {
  protected:
    test_unit unit;
};

// Only a request that carries action or PATH_INFO gets a header at all, and an exit status of 0 is
// required even when nothing is written. action is matched with case significance, so the
// upper-case name is unknown and gets HTML. In the /fwupgrade case PATH_INFO is chosen over the
// dialog action, which shows as the JSON header instead of the dialog's body.
TEST_F(DispatchTest, RequestKinds)
{
    struct {
        const char *name;
        form_fields form;
        const char *path_info;
        const char *raw;
    } cases[] = {
        {"no action, no PATH_INFO: nothing at all", {}, "", ""},
        {"other values only", {{"operation", "get"}}, "", ""},
        {"unknown action", {{"action", "no_such_page"}}, "", HTML},
        {"empty action", {{"action", ""}}, "", HTML},
        {"case matters", {{"action", "ERROR_CODE_DIALOG"}}, "", HTML},
        {"unknown endpoint", {}, "/nothing", HTML},
        // An upload endpoint writes its header; without a session nothing follows.
        {"PATH_INFO wins over action", {{"action", "error_code_dialog"}}, "/fwupgrade", JSON},
        {"configuration download without a session", {}, "/cfgbackup", ""},
    };
    for (const auto &c : cases) {
        cgi_request req = get_request(unit.root(), c.form);
        req.path_info = c.path_info;
        cgi_reply r = run_cgi(req);
        // The case name goes into the failure message so a failing row can be told apart inside
        // the loop.
        EXPECT_EQ(r.raw, c.raw) << c.name;
        EXPECT_EQ(r.exit_status, 0) << c.name;
    }
}

// This is the same dialog action that gives JSON elsewhere, but here the program is started
// through WEBMGMT_SETGET_PATH and the reply is only the text/plain header, so the program path
// alone selects this output.
TEST_F(DispatchTest, ServiceNameWritesThePlainHeader)
{
    cgi_request req = get_request(unit.root(), {{"action", "error_code_dialog"}});
    req.program = WEBMGMT_SETGET_PATH;
    cgi_reply r = run_cgi(req);
    EXPECT_EQ(r.raw, PLAIN);
    EXPECT_EQ(r.exit_status, 0);
}

// A urlencoded POST and a multipart body carrying the same action must give byte-identical
// replies. Only the first reply's JSON header is checked, and its whole raw text is then the
// expected value for the multipart run.
TEST_F(DispatchTest, PostedFormsAreDispatchedToo)
{
    cgi_request req;
    req.root = unit.root();
    req.method = "POST";
    req.content_type = "application/x-www-form-urlencoded";
    req.body = "action=error_code_dialog";
    cgi_reply r = run_cgi(req);
    // sizeof JSON counts the terminating NUL, so subtracting 1 makes substr take exactly the
    // header's characters.
    EXPECT_EQ(r.raw.substr(0, sizeof JSON - 1), JSON);

    cgi_request mp = multipart_request(unit.root(), {{"action", "error_code_dialog"}}, {});
    EXPECT_EQ(run_cgi(mp).raw, r.raw);
}

// Lays out the format files of dialog 19 and the pending message. Only button slots 1 and 3 exist,
// so a count of 3 yields two labels. The title's quote must come out escaped, button 3's CR LF
// must be stripped, and only the message's first line is kept, with its angle brackets left as
// they are.
void write_dialog(const test_unit &unit, const std::string &buttons)
{
    const std::string dir = "/tmp/obj_de_ref/dialog_format/";
    unit.write_file(dir + "d19_type", "warning\n");
    unit.write_file(dir + "d19_title", "Save \"config\"\n");
    unit.write_file(dir + "d19_button_num", buttons + "\n");
    unit.write_file(dir + "d19_button_1", "OK\n");
    unit.write_file(dir + "d19_button_3", "Cancel\r\n");
    unit.write_file("/tmp/cgi_dialog_msg", "Unsaved <changes> will be lost\nignored line\n");
}

// The first request returns the dialog and consumes it: the message file is gone afterwards,
// /tmp/cgi_c19_dialog_box is not present, and the format files remain. The second request finds no
// message and gets an empty data array with the same status and row counters.
TEST_F(DispatchTest, DialogShownOnceAsValidJson)
{
    write_dialog(unit, "3");
    cgi_reply r = run_cgi(get_request(unit.root(), {{"action", "error_code_dialog"}}));
    EXPECT_EQ(r.raw, std::string(JSON) +
                         R"({"response": {"data": [{"type": "warning", "title": "Save \"config\"", "button_action": ["OK", "Cancel"], "msg": "Unsaved <changes> will be lost"}], "status": 0, "startRows": 0, "endRows": 1, "totalRows": 1}})");
    EXPECT_FALSE(unit.exists("/tmp/cgi_dialog_msg"));
    EXPECT_TRUE(unit.exists("/tmp/obj_de_ref/dialog_format/d19_type")); // the format stays
    EXPECT_FALSE(unit.exists("/tmp/cgi_c19_dialog_box"));

    const char *none =
        R"({"response": {"data": [], "status": 0, "startRows": 0, "endRows": 1, "totalRows": 1}})";
    EXPECT_EQ(run_cgi(get_request(unit.root(), {{"action", "error_code_dialog"}})).body, none);
}

// A count of 9999999 must still list only the two labels that exist. The second write replaces the
// count with one that has no line end, so the bare number is what gets parsed.
TEST_F(DispatchTest, DialogButtonCountIsBounded)
{
    write_dialog(unit, "9999999");
    unit.write_file("/tmp/obj_de_ref/dialog_format/d19_button_num", "9999999");
    cgi_reply r = run_cgi(get_request(unit.root(), {{"action", "error_code_dialog"}}));
    json_ref v = parse_json(r.body);
    // Walks response.data[0].button_action with jansson, where a missing link yields NULL and
    // json_array_size(NULL) is 0, so a malformed reply fails the check instead of crashing.
    json_t *buttons = json_object_get(json_array_get(json_object_get(json_object_get(v.get(), "response"), "data"), 0),
                                      "button_action");
    EXPECT_EQ(json_array_size(buttons), 2u);
}

// Counts entries whose names do not begin with a dot, which skips . and .. and also any hidden
// file. A folder that cannot be opened counts as 0.
size_t files_in(const std::string &dir)
{
    size_t n = 0;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

// Requires a peak RSS of at most 4 MiB for a small request and 8 MiB for a 64 MiB upload, so the
// upload cannot be held in memory whole. /tmp must also end with as many entries as it had before
// the upload. When the peak cannot be measured, the other checks still run and the test is then
// marked skipped.
TEST_F(DispatchTest, PeakMemory)
{
    // Under valgrind or the sanitizers the peak is theirs: the rest is checked.
    const bool measured = cgi_peak_memory_measured();
    // A plain request.
    cgi_reply small = run_cgi(get_request(unit.root(), {{"action", "error_code_dialog"}}));
    EXPECT_EQ(small.exit_status, 0);
    if (measured) {
        EXPECT_GT(small.max_rss_kb, 0);
        EXPECT_LE(small.max_rss_kb, 4 * 1024);
    }

    // A 64 MiB upload is streamed to a temporary file, removed at the end.
    std::string body_path = unit.path("/upload-body");
    {
        // The body is built on disk in 1 MiB blocks, 64 × 1 MiB = 64 MiB of data between the part
        // head and the closing boundary, so the test process never holds it either.
        int fd = open(body_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string head = std::string("--") + TEST_BOUNDARY +
                           "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"image.bin\"\r\n"
                           "Content-Type: application/octet-stream\r\n\r\n";
        ASSERT_EQ(write(fd, head.data(), head.size()), (ssize_t)head.size());
        std::string block(1 << 20, 'F');
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(write(fd, block.data(), block.size()), (ssize_t)block.size());
        std::string tail = std::string("\r\n--") + TEST_BOUNDARY + "--\r\n";
        ASSERT_EQ(write(fd, tail.data(), tail.size()), (ssize_t)tail.size());
        close(fd);
    }
    // Counted before the run so files the unit already has do not count against the upload.
    const size_t tmp_files = files_in(unit.path("/tmp"));
    cgi_request req = multipart_request(unit.root(), {}, {});
    req.body.clear();
    req.body_file = body_path;
    // With no session cookie, /fwupgrade writes only its header according to RequestKinds, yet the
    // program is still given the whole 64 MiB body on its input.
    req.path_info = "/fwupgrade";
    cgi_reply big = run_cgi(req);
    EXPECT_EQ(big.exit_status, 0);
    if (measured) {
        EXPECT_LE(big.max_rss_kb, 8 * 1024);
    }
    EXPECT_EQ(files_in(unit.path("/tmp")), tmp_files);
    unlink(body_path.c_str());
    if (!measured)
        GTEST_SKIP() << "peak memory not measured under a wrapper or the sanitizers";
}

} // namespace
