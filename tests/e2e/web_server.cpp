/*
 * Starts lighttpd as a child process on a loopback port picked by the kernel, with environment
 * variables naming the CGI folder, the test unit's root and a log folder, and talks HTTP/1.0 to
 * it. The constructor calls start up to three times. start spawns the server and connects
 * repeatedly until it accepts or exits, and stop sends SIGTERM, then SIGKILL, and reaps the child.
 * request sends one whole request and reads until the server closes, all under a single deadline,
 * and parse_reply then splits status, headers and body. pid_ above zero means running; otherwise
 * request returns an empty reply with status 0.
 */
#include "tests/e2e/web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <cstring>

// The parent's environment, copied into lighttpd's in start.
extern char **environ;

namespace {

constexpr int kStartMs = 10000;   // until lighttpd accepts connections
constexpr int kStopMs = 5000;     // after SIGTERM, before SIGKILL
constexpr int kRequestMs = 60000; // one whole request and reply

long long now_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The monotonic clock keeps deadlines unaffected by wall-clock changes; for example 3 s and
    // 250000000 ns gives 3250.
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// "/a/b/cgi" gives "/a/b"; a path without '/' comes back whole, because rfind's npos makes substr
// keep everything.
std::string dir_of(const std::string &path) { return path.substr(0, path.rfind('/')); }

// A port nobody listens on now: the kernel's choice for an ephemeral bind.
int free_port()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    // Binding to port 0 makes the kernel choose a port, and getsockname reads it back; any failure
    // returns 0.
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

int connect_loopback(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Waits for the socket to become ready for `events` until `deadline`.
bool wait_ready(int fd, short events, long long deadline)
{
    for (;;) {
        // The time left is recomputed on each pass, so retries after EINTR never stretch the
        // deadline.
        long long left = deadline - now_ms();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        int n = poll(&p, 1, int(left));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

http_reply parse_reply(const std::string &raw)
{
    http_reply r;
    // Without "HTTP/" at the start or a blank line ending the headers, the reply keeps status 0
    // and an empty body.
    size_t end = raw.find("\r\n\r\n");
    if (end == std::string::npos || raw.compare(0, 5, "HTTP/") != 0)
        return r;
    r.body = raw.substr(end + 4);
    size_t at = raw.find("\r\n");
    size_t sp = raw.find(' ');
    // The status is the number after the first space, but only when that space lies on the first
    // line: "HTTP/1.0 404 Not Found" gives 404.
    r.status = sp < at ? atoi(raw.c_str() + sp + 1) : 0;
    // Each header sits between consecutive CRLFs. For "HTTP/1.0 200 OK\r\nA: 1\r\n\r\n", at=15 and
    // end=21; next=21 yields "A: 1", then at=21 ends the loop.
    while (at < end) {
        size_t next = raw.find("\r\n", at + 2);
        r.headers.push_back(raw.substr(at + 2, next - at - 2));
        at = next;
    }
    return r;
}

} // namespace

std::string http_reply::header(const std::string &name) const
{
    // The name must be followed directly by ':', and case is ignored; the value starts after the
    // spaces that follow the colon.
    for (const std::string &h : headers)
        if (h.size() > name.size() && h[name.size()] == ':' && strncasecmp(h.c_str(), name.c_str(), name.size()) == 0)
            return h.substr(h.find_first_not_of(' ', name.size() + 1));
    return {};
}

std::string find_program(const std::string &name)
{
    std::string dirs = getenv("PATH") ? getenv("PATH") : "";
    // PATH entries are searched first; the usual system folders follow so a program is still found
    // with PATH unset.
    dirs += ":/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
    // Using <= lets the last entry, after the final colon, be tried; colon > at skips empty
    // entries instead of searching the current folder.
    for (size_t at = 0; at <= dirs.size();) {
        size_t colon = dirs.find(':', at);
        if (colon == std::string::npos)
            colon = dirs.size();
        std::string candidate = dirs.substr(at, colon - at) + "/" + name;
        if (colon > at && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = colon + 1;
    }
    return {};
}

std::string multipart_body(const form_fields &fields, const std::vector<upload_file> &files)
{
    std::string b;
    // Fields come before files, each part is opened by the boundary, and the closing boundary ends
    // in "--".
    for (const auto &[name, value] : fields)
        b += std::string("--") + TEST_BOUNDARY + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
             value + "\r\n";
    for (const upload_file &f : files)
        b += std::string("--") + TEST_BOUNDARY + "\r\nContent-Disposition: form-data; name=\"" + f.field +
             "\"; filename=\"" + f.filename + "\"\r\nContent-Type: " + f.type + "\r\n\r\n" + f.content + "\r\n";
    return b + "--" + TEST_BOUNDARY + "--\r\n";
}

web_server::web_server()
{
    // Another program may take the free port before lighttpd binds it.
    for (int attempt = 0; attempt < 3 && !running(); attempt++)
        if (start())
            return;
    // Reached only when every attempt failed.
    ADD_FAILURE() << "lighttpd did not start; its log:\n" << error_log();
}

web_server::~web_server() { stop(); }

std::string web_server::error_log() const
{
    return read_text(logs_.path() + "/lighttpd.error.log") + read_text(logs_.path() + "/stderr");
}

bool web_server::start()
{
    std::string lighttpd = find_program("lighttpd");
    if (lighttpd.empty()) {
        ADD_FAILURE() << "lighttpd is not installed (scripts/install-deps installs it)";
        // Returning true stops the retries; running() stays false, so later requests return empty
        // replies.
        return true; // nothing to retry
    }
    port_ = free_port();
    // envp points into these strings, so they must outlive the posix_spawn call.
    std::vector<std::string> env_text = {
        "WEBMGMT_PORT=" + std::to_string(port_),
        "WEBMGMT_BIN=" + dir_of(WEBMGMT_CGI_PATH),
        "WEBMGMT_UNIT=" + unit_.root(),
        "WEBMGMT_LOGS=" + logs_.path(),
    };
    std::vector<char *> envp;
    for (std::string &e : env_text)
        envp.push_back(e.data());
    // Inherited WEBMGMT_ variables are dropped so only the four set above reach lighttpd.
    for (char **e = environ; *e; e++)
        if (std::strncmp(*e, "WEBMGMT_", 8) != 0)
            envp.push_back(*e);
    envp.push_back(nullptr);
    std::string conf = std::string(WEBMGMT_SOURCE_DIR) + "/conf/lighttpd.conf";
    std::string err = logs_.path() + "/stderr";
    // -D keeps lighttpd in the foreground, so pid is the server itself and waitpid and kill reach
    // it.
    const char *argv[] = {lighttpd.c_str(), "-D", "-f", conf.c_str(), nullptr};

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard input is /dev/null; standard output and error are appended to the file error_log
    // reads.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, lighttpd.c_str(), &fa, nullptr, const_cast<char *const *>(argv), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return false;
    pid_ = pid;

    long long deadline = now_ms() + kStartMs;
    while (now_ms() < deadline) {
        int status;
        // The child already exited: it is reaped here, and false lets the constructor retry.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        int fd = connect_loopback(port_);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        usleep(20000);
    }
    // It never accepted within kStartMs: stop kills and reaps it before the retry.
    stop();
    return false;
}

void web_server::stop()
{
    // Does nothing when not running, so the destructor after a failed start is harmless.
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    long long deadline = now_ms() + kStopMs;
    int status;
    // Polls every 10 ms for up to kStopMs; after that, SIGKILL and a blocking wait so no zombie is
    // left.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (now_ms() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        usleep(10000);
    }
    pid_ = -1;
}

http_reply web_server::get(const std::string &target, const std::vector<std::string> &headers) const
{
    return request("GET", target, headers, "");
}

http_reply web_server::post(const std::string &target, const std::string &content_type, const std::string &body,
                            const std::vector<std::string> &headers) const
{
    std::vector<std::string> h = headers;
    // Content-Type goes after the caller's headers.
    h.push_back("Content-Type: " + content_type);
    return request("POST", target, h, body);
}

http_reply web_server::request(const std::string &method, const std::string &target,
                               const std::vector<std::string> &headers, const std::string &body) const
{
    http_reply none;
    if (!running())
        return none;
    int fd = connect_loopback(port_);
    if (fd < 0) {
        ADD_FAILURE() << "cannot connect to 127.0.0.1:" << port_;
        return none;
    }
    // HTTP/1.0 with the connection closed after the reply: the reply ends at
    // the end of the stream, never chunked.
    std::string out = method + " " + target + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                      "\r\nConnection: close\r\n";
    for (const std::string &h : headers)
        out += h + "\r\n";
    if (method == "POST")
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "\r\n" + body;

    // One deadline covers both sending and reading.
    long long deadline = now_ms() + kRequestMs;
    for (size_t sent = 0; sent < out.size();) {
        if (!wait_ready(fd, POLLOUT, deadline)) {
            close(fd);
            ADD_FAILURE() << "timed out sending " << target;
            return none;
        }
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the test process.
        ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            break; // the server may answer before reading everything
        if (n > 0)
            sent += size_t(n);
    }
    std::string raw;
    char buf[65536];
    for (;;) {
        if (!wait_ready(fd, POLLIN, deadline)) {
            ADD_FAILURE() << "timed out reading the reply to " << target;
            break;
        }
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the server closed the connection, which marks the end of the reply under
        // Connection: close.
        if (n <= 0)
            break;
        raw.append(buf, size_t(n));
    }
    close(fd);
    http_reply r = parse_reply(raw);
    // Status 0 means the raw bytes did not parse as an HTTP reply.
    EXPECT_NE(r.status, 0) << "no HTTP reply to " << target << ":\n" << raw;
    return r;
}
