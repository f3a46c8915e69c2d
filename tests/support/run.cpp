/*
 * Forks and execs a program without a shell, with its standard output going through a pipe back to
 * the parent, which reads it to the end and then waits for the exit status.
 */
#include "tests/support/run.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int run_captured(const std::vector<std::string> &argv, std::string *out, const std::vector<std::string> &env)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    // Flushing first keeps unwritten stdio buffers from being written a second time by the child.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        dup2(fds[1], 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(fds[0]);
        close(fds[1]);
        for (const std::string &e : env)
            putenv(const_cast<char *>(e.c_str()));
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // A failed exec exits with 127, which the caller sees as exit status 127.
        _exit(127);
    }
    // The parent closes its write end so that the read loop sees end of file once the child has
    // exited.
    close(fds[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    close(fds[0]);
    if (out)
        *out = text;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_switchsim(const std::string &command, const std::string &unit, const std::vector<std::string> &args,
                  std::string *out, const std::vector<std::string> &env)
{
    std::vector<std::string> argv = {WEBMGMT_SWITCHSIM_PATH, command, unit};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_captured(argv, out, env);
}
