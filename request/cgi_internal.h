// The request parser's inner entry: cgiInit fills a cgi_source from the
// environment and standard input and hands it to cgi_parse; tests and the
// fuzz target call cgi_parse directly with a body held in memory.
#pragma once

#include "request/cgi.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Reads up to n bytes into buf. Returns the count (> 0), 0 at the end of the
// body, or < 0 on an error, which ends the body as well.
using cgi_read_fn = ssize_t (*)(void *ctx, void *buf, size_t n);

struct cgi_limits {
    uint64_t max_body = uint64_t(256) << 20; // body bytes read at most
    size_t max_value = size_t(1) << 20;      // one value, joined values included
    size_t max_text = size_t(4) << 20;       // all names and values together
    size_t max_name = 4096;                  // a longer name drops its pair
    size_t max_files = 64;                   // uploaded files per request
    size_t max_headers = 16 * 1024;          // the headers of one part
    size_t chunk = size_t(64) << 10;         // body bytes read at a time
};

struct cgi_source {
    const char *method = nullptr;         // REQUEST_METHOD
    const char *content_type = nullptr;   // CONTENT_TYPE
    const char *content_length = nullptr; // CONTENT_LENGTH, as given
    const char *query_string = nullptr;   // QUERY_STRING
    cgi_read_fn read = nullptr;           // the body; nullptr reads nothing
    void *read_ctx = nullptr;
    cgi_limits limits{};
    // Whether file parts of a multipart body are written to temporary files;
    // false reads them and drops them.
    bool files = true;
};

// Parses the request. Never returns nullptr.
s_cgi *cgi_parse(const cgi_source &src);
// Parses the request into `cgi`.
void cgi_parse_into(s_cgi *cgi, const cgi_source &src);

// A cgi_read_fn over a file descriptor; ctx points to the int descriptor.
ssize_t cgi_fd_read(void *ctx, void *buf, size_t n);

// A cgi_read_fn over memory; ctx points to a cgi_memory. Hands out at most
// max_read bytes a call (0: no limit), to mimic a pipe.
struct cgi_memory {
    const char *data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    size_t max_read = 0;
};
ssize_t cgi_memory_read(void *ctx, void *buf, size_t n);

// Whether the content type is multipart/form-data (any case, parameters
// after ";").
bool cgi_is_multipart(std::string_view content_type);

// The body's length from CONTENT_LENGTH: decimal digits, blanks around them
// allowed; anything else, or nothing, is 0. Larger values are cut to max.
uint64_t cgi_content_length(const char *text, uint64_t max);

// --- What a parsed request holds -------------------------------------------

struct cgi_value {
    std::string name;
    std::string value;
};

struct cgi_upload {
    std::string name, type, filename, tmpfile;
    s_file file{}; // points into the strings above
    int fd = -1;   // holds the file's lock while the request lives
    int slot = -1; // of temp_make_file
};

// A multipart body that cgiInit left unread: it is read when the request's
// values or files are first asked for, so that its files are written only
// when the program allowed them first (cgiAllowFiles).
struct cgi_deferred_body {
    std::string content_type, content_length;
    int fd = 0;
};

struct cgi_s {
    std::vector<cgi_value> values;                    // in order of first appearance
    std::map<std::string, size_t, std::less<>> index; // name -> position in values
    std::vector<std::unique_ptr<cgi_upload>> uploads;
    size_t text_used = 0; // charged against cgi_limits::max_text
    std::unique_ptr<cgi_deferred_body> deferred;
    bool files_allowed = false;
};

// Adds a value, joining it to an earlier one of the same name with "\n",
// within the limits. An empty name is skipped.
void cgi_add_value(s_cgi *cgi, const cgi_limits &limits, std::string_view name,
                   std::string value);
