// Running the built CGI program as the web server does: one process per
// request, with a CGI environment, a body on standard input and a unit root.
#pragma once

#include <jansson.h>

#include <string>
#include <utility>
#include <vector>

#include "frontend/json.h"

using form_fields = std::vector<std::pair<std::string, std::string>>;

struct upload_file {
    std::string field, filename, type, content;
};

struct cgi_request {
    std::string root;                // SWITCH_ROOT
    std::string method = "GET";
    std::string query;               // QUERY_STRING
    std::string content_type;
    std::string body;                // standard input (POST)
    std::string body_file;           // or a file to use as standard input
    std::string content_length;      // "" means the body's size
    std::string path_info;           // PATH_INFO when not empty
    std::string program = WEBMGMT_CGI_PATH;
    std::vector<std::string> env;    // further NAME=value entries
};

struct cgi_reply {
    std::string raw;                  // all the program wrote
    std::vector<std::string> headers; // header lines, without CR LF
    std::string body;                 // after the empty line (all of raw when there is none)
    bool has_header_block = false;
    int exit_status = -1;
    long max_rss_kb = 0;
};

// Runs the program as the web server does. WEBMGMT_CGI_WRAPPER in this
// process's environment (a command prefix split at blanks, e.g. valgrind and
// its options) goes in front of it; the sanitizers' own settings
// (ASAN_OPTIONS, UBSAN_OPTIONS, LSAN_OPTIONS) are handed on.
cgi_reply run_cgi(const cgi_request &req);

// Whether a wrapper (WEBMGMT_CGI_WRAPPER) goes in front of the program.
bool cgi_wrapped();

// Whether max_rss_kb is the program's own peak: not under a wrapper, nor with
// the sanitizers' shadow memory.
bool cgi_peak_memory_measured();

// "a=1&b=x+y": names and values percent-encoded as a browser does it.
std::string url_encode_form(const form_fields &fields);
// A GET request for the form.
cgi_request get_request(const std::string &root, const form_fields &fields);
// A multipart/form-data POST with these text fields and files.
cgi_request multipart_request(const std::string &root, const form_fields &fields,
                              const std::vector<upload_file> &files);
inline constexpr char TEST_BOUNDARY[] = "----webmgmtTestBoundary7MA4YWxkTrZu0gW";

// The value as one line, as the program prints it.
std::string json_line(const json_t *v);

// The body parsed as JSON; a failing test assertion when it is not JSON.
json_ref parse_json(const std::string &body);
