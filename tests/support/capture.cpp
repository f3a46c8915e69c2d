#include "tests/support/capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "frontend/request.h"
#include "request/cgi_internal.h"

std::string capture_stdout(const std::function<void()> &fn)
{
    std::fflush(stdout);
    char path[] = "/tmp/webmgmt-capture.XXXXXX";
    int fd = mkstemp(path);
    int saved = dup(1);
    dup2(fd, 1);
    fn();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string out;
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, (size_t)n);
    close(fd);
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
