/*
 * Runs code in this process with descriptor 1 pointed at a temporary file, and swaps the
 * process-wide parsed request, freeing the previous one before parsing a new GET query.
 */
#include "tests/support/capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "frontend/request.h"
#include "request/cgi_internal.h"
#include "tests/support/files.h"

std::string capture_stdout(const std::function<void()> &fn)
{
    std::fflush(stdout);
    char path[] = "/tmp/webmgmt-capture.XXXXXX";
    int fd = mkstemp(path);
    int saved = dup(1);
    dup2(fd, 1);
    fn();
    // Flush again before restoring, so output still in the stdio buffer reaches the file rather
    // than the real stdout.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(fd);
    std::string out = read_text(path);
    unlink(path);
    return out;
}

void clear_request()
{
    if (cgi)
        cgiFree(cgi);
    cgi = nullptr;
}

void set_request(const std::string &query)
{
    clear_request();
    cgi_source src;
    src.method = "GET";
    src.query_string = query.c_str();
    cgi = cgi_parse(src);
}
