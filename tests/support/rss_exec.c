/* Runs a program and reports its peak resident memory.
 *
 *   rss_exec REPORT PROGRAM [ARG...]
 *
 * A child's peak keeps what its parent had resident at fork, so a large
 * parent (a test program, an interpreter) would be counted with it; this
 * small static launcher stands between them. It runs PROGRAM with the given
 * arguments (argv[0] as given) and the same environment and standard
 * streams, writes "<peak KiB> <exit status>" to the file REPORT, and exits
 * with the program's exit status (128 + signal when a signal ended it). */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

int main(int argc, char **argv)
{
    if (argc < 3) {
        fputs("usage: rss_exec REPORT PROGRAM [ARG...]\n", stderr);
        return 2;
    }
    pid_t pid = fork();
    if (pid < 0)
        return 127;
    if (pid == 0) {
        execve(argv[2], argv + 2, environ);
        _exit(127);
    }
    int status = 0;
    struct rusage ru;
    if (wait4(pid, &status, 0, &ru) != pid)
        return 127;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    FILE *f = fopen(argv[1], "w");
    if (f) {
        fprintf(f, "%ld %d\n", ru.ru_maxrss, code);
        fclose(f);
    }
    return code;
}
