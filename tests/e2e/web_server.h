// The real web server in front of the built CGI program: lighttpd started
// with the repository's conf/lighttpd.conf on a free loopback port against a
// fresh simulated unit, and a small HTTP/1.0 client to talk to it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/cgi_process.h"
#include "tests/support/files.h"
#include "tests/support/unit.h"

struct http_reply {
    int status = 0;                   // 0 when no reply could be read
    std::vector<std::string> headers; // "Name: value", without CR LF
    std::string body;

    // The value of the first header of that name (any case); "" when none.
    std::string header(const std::string &name) const;
};

class web_server {
  public:
    // Starts lighttpd and waits (bounded) until it accepts connections; a
    // test failure when it does not.
    web_server();
    // Stops it: SIGTERM, then SIGKILL when it has not ended in time.
    ~web_server();
    web_server(const web_server &) = delete;
    web_server &operator=(const web_server &) = delete;

    bool running() const { return pid_ > 0; }
    const test_unit &unit() const { return unit_; }
    // The server's error log (the CGI's standard error goes there too).
    std::string error_log() const;

    http_reply get(const std::string &target, const std::vector<std::string> &headers = {}) const;
    http_reply post(const std::string &target, const std::string &content_type, const std::string &body,
                    const std::vector<std::string> &headers = {}) const;
    http_reply request(const std::string &method, const std::string &target, const std::vector<std::string> &headers,
                       const std::string &body) const;

  private:
    bool start();
    void stop();

    test_unit unit_;
    temp_folder logs_{"webmgmt-e2e-logs"};
    int port_ = 0;
    pid_t pid_ = -1;
};

// The multipart/form-data body of these fields and files (boundary
// TEST_BOUNDARY), as a browser's form sends it.
std::string multipart_body(const form_fields &fields, const std::vector<upload_file> &files);

// The full path of a program found in PATH (or the usual system folders);
// "" when there is none.
std::string find_program(const std::string &name);
