#include "frontend/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <syslog.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "frontend/files.h"
#include "platform/product_conf.h"
#include "platform/unit_path.h"

extern char **environ;

namespace {

constexpr const char *TOOL_DIRS[] = {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"};

bool is_executable(const std::string &path)
{
    return access(path.c_str(), X_OK) == 0;
}

long now_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// In a child that outlives the request: standard streams 0 to 2 on
// /dev/null first of all (the reply ends when the child no longer holds it,
// and the child's next open never takes a closed stream's number), then a
// session of its own with SIGHUP ignored.
void detach_from_request()
{
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd)
        if (null >= 0 && null != fd)
            dup2(null, fd);
    if (null > 2)
        close(null);
    setsid();
    signal(SIGHUP, SIG_IGN);
}

} // namespace

bool spawn_detached(std::initializer_list<const char *> argv, int nice_increment)
{
    if (argv.size() == 0 || !*argv.begin())
        return false;
    std::vector<char *> args;
    for (const char *a : argv)
        args.push_back(const_cast<char *>(a));
    args.push_back(nullptr);
    const std::string path = program_path(args[0]);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid > 0)
        return true;
    detach_from_request();
    if (nice_increment)
        (void)!nice(nice_increment);
    if (path.find('/') == std::string::npos)
        execvp(path.c_str(), args.data());
    else
        execv(path.c_str(), args.data());
    _exit(127);
}

std::string program_path(const char *program)
{
    if (!program)
        return {};
    if (unit_root().empty())
        return program;
    if (program[0] == '/') {
        std::string mapped = unit_path(program);
        return is_executable(mapped) ? mapped : program;
    }
    if (!std::strchr(program, '/'))
        for (const char *dir : TOOL_DIRS) {
            std::string mapped = unit_path(dir) + program;
            if (is_executable(mapped))
                return mapped;
        }
    return program;
}

int run_program(std::initializer_list<const char *> argv, const run_options &opts)
{
    return run_program(std::span<const char *const>(argv.begin(), argv.size()), opts);
}

int run_program(std::span<const char *const> argv, const run_options &opts)
{
    if (argv.empty() || !argv[0])
        return -1;
    std::vector<char *> args;
    for (const char *a : argv) {
        if (!a)
            break;
        args.push_back(const_cast<char *>(a));
    }
    args.push_back(nullptr);
    const std::string path = program_path(argv[0]);

    int out[2] = {-1, -1}, in[2] = {-1, -1};
    if (opts.output && pipe2(out, O_CLOEXEC) != 0)
        return -1;
    if (opts.input && pipe2(in, O_CLOEXEC) != 0) {
        if (opts.output) {
            close(out[0]);
            close(out[1]);
        }
        return -1;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (opts.input)
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    else
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (opts.output) {
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        if (opts.merge_stderr)
            posix_spawn_file_actions_adddup2(&fa, out[1], 2);
    }
    if (opts.cwd)
        posix_spawn_file_actions_addchdir_np(&fa, opts.cwd);
    std::fflush(nullptr);
    pid_t pid;
    int rc = path.find('/') == std::string::npos
                 ? posix_spawnp(&pid, path.c_str(), &fa, nullptr, args.data(), environ)
                 : posix_spawn(&pid, path.c_str(), &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (opts.output)
        close(out[1]);
    if (opts.input) {
        close(in[0]);
        // Small inputs fit the pipe, so writing all before reading the
        // output cannot block on a child that waits for its reader.
        if (rc == 0) {
            // A child that exits without reading must not take this process
            // down with SIGPIPE.
            struct sigaction ignore {}, saved {};
            ignore.sa_handler = SIG_IGN;
            sigaction(SIGPIPE, &ignore, &saved);
            const std::string &data = *opts.input;
            for (size_t off = 0; off < data.size();) {
                ssize_t n = write(in[1], data.data() + off, data.size() - off);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                off += (size_t)n;
            }
            sigaction(SIGPIPE, &saved, nullptr);
        }
        close(in[1]);
    }
    if (rc != 0) {
        if (opts.output)
            close(out[0]);
        return -1;
    }

    const long deadline = opts.timeout_s > 0 ? now_ms() + opts.timeout_s * 1000L : 0;
    bool killed = false;
    if (opts.output) {
        opts.output->clear();
        char buf[4096];
        for (;;) {
            int wait_ms = -1;
            if (deadline) {
                wait_ms = (int)std::max(0L, deadline - now_ms());
            }
            pollfd pfd{out[0], POLLIN, 0};
            int pr = poll(&pfd, 1, wait_ms);
            if (pr < 0 && errno == EINTR)
                continue;
            if (pr == 0) {
                kill(pid, SIGKILL);
                killed = true;
                break;
            }
            ssize_t n = read(out[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            size_t room = opts.output_cap > opts.output->size() ? opts.output_cap - opts.output->size() : 0;
            opts.output->append(buf, std::min<size_t>(room, (size_t)n));
        }
        close(out[0]);
    }

    int status = 0;
    for (;;) {
        pid_t w = waitpid(pid, &status, (deadline && !killed) ? WNOHANG : 0);
        if (w == pid)
            break;
        if (w < 0 && errno != EINTR)
            return -1;
        if (w == 0) {
            if (now_ms() >= deadline) {
                kill(pid, SIGKILL);
                killed = true;
            } else {
                usleep(10000);
            }
        }
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

char *run_command(const char *command)
{
    std::fflush(nullptr);
    FILE *p = command ? popen(command, "r") : nullptr;
    if (!p) {
        syslog(LOG_INFO, "CGI: run_command() failed open command stream");
        return nullptr;
    }
    char *out = slurp(p);
    pclose(p);
    if (out) {
        size_t len = std::strlen(out);
        if (len > 0 && std::strchr(" \t\n\v\f\r", out[len - 1]))
            out[len - 1] = '\0';
    }
    return out;
}

// Whether `program` may start. On a host only the unit's own tools run: the
// table's programs would act on the developer's machine.
bool may_run_program(const char *program)
{
#ifdef WEBMGMT_DEVICE
    (void)program;
    return true;
#else
    return !unit_root().empty() && program && program_path(program) != program;
#endif
}

#ifndef WEBMGMT_DEVICE
namespace {

// The program's folders of the unit, in the order run_program looks.
constexpr const char *UNIT_TOOL_DIRS[] = {"/usr/sbin", "/usr/bin", "/sbin", "/bin"};

// The line for a simulated unit, run in the unit's root folder: every
// absolute path outside quotes (but /dev/null) made relative to it, and
// false unless each command of the line is one of the unit's tools.
bool unit_command_line(std::string_view line, std::string &out)
{
    out.clear();
    char quote = 0;
    bool command_next = true;
    for (size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (!quote && command_next && (c == '\'' || c == '"'))
            return false;
        if (quote || c == '\'' || c == '"') {
            quote = quote == c ? 0 : quote ? quote : c;
            out += c;
            ++i;
            continue;
        }
        if (std::strchr("|;&", c))
            command_next = true;
        if (std::strchr(" \t|;&<>", c)) {
            out += c;
            ++i;
            continue;
        }
        size_t end = line.find_first_of(" \t|;&<>'\"", i);
        if (end == std::string_view::npos)
            end = line.size();
        const std::string word(line.substr(i, end - i));
        if (command_next && !may_run_program(word.c_str()))
            return false;
        command_next = false;
        if (word[0] == '/' && word != "/dev/null")
            out += '.';
        out += word;
        i = end;
    }
    return true;
}

} // namespace
#endif

std::string run_constant_line(const char *line)
{
    const char *command = line;
#ifndef WEBMGMT_DEVICE
    std::string local;
    if (!unit_command_line(line, local) || chdir(unit_root().c_str()) != 0)
        return {};
    std::string path;
    for (const char *dir : UNIT_TOOL_DIRS) {
        if (!path.empty())
            path += ':';
        path += unit_path(dir);
    }
    setenv("PATH", path.c_str(), 1);
    command = local.c_str();
#endif
    char *out = run_command(command);
    std::string text = out ? out : "";
    std::free(out);
    return text;
}

namespace {

// The lock file at the system path `path`, created when missing, never
// through a link; -1 when it cannot be opened.
int open_lock_file(const char *path)
{
    return open(unit_path(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

void lock_file(int fd, int how)
{
    if (fd >= 0)
        while (flock(fd, how) != 0 && errno == EINTR) {
        }
}

// The product's apply delay in milliseconds (at most 10 s; the built-in
// value when the unit's is not a number).
long apply_delay_ms()
{
    char buf[16] = {};
    if (product_conf_get(PRODUCT_APPLY_DELAY, buf, sizeof buf) != 0)
        return 1000;
    char *end = nullptr;
    errno = 0;
    const long ms = std::strtol(buf, &end, 10);
    if (end == buf || *end || errno || ms < 0)
        return 1000;
    return std::min(ms, 10000L);
}

[[noreturn]] void run_child(const std::function<void()> &apply, int gate)
{
    detach_from_request();
    for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGPIPE})
        signal(sig, SIG_DFL);
    if (gate >= 0) {
        // The parent holds the other end until it ends.
        char c;
        while (read(gate, &c, 1) < 0 && errno == EINTR) {
        }
        close(gate);
        const long ms = apply_delay_ms();
        timespec ts{ms / 1000, (ms % 1000) * 1000000L};
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        }
    }
    lock_file(open_lock_file(APPLY_ORDER_FILE), LOCK_EX);
    apply();
    _exit(0);
}

} // namespace

bool apply_detached(const std::function<void()> &apply, bool after_reply)
{
    int gate[2] = {-1, -1};
    if (after_reply && pipe2(gate, O_CLOEXEC) != 0)
        return false;
    // The child shares this open file and its lock; this process lets go
    // of it after the fork.
    const int pending = open_lock_file(APPLY_PENDING_FILE);
    lock_file(pending, LOCK_SH);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (gate[1] >= 0)
            close(gate[1]);
        run_child(apply, gate[0]);
    }
    if (pending >= 0)
        close(pending);
    if (gate[0] >= 0)
        close(gate[0]);
    if (pid < 0 && gate[1] >= 0)
        close(gate[1]);
    // On success gate[1] stays open: it closes when this process ends.
    return pid > 0;
}
