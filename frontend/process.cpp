#include "frontend/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <syslog.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend/files.h"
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
    setsid();
    signal(SIGHUP, SIG_IGN);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (null > 2)
            close(null);
    }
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
