// Starting programs. Anything that carries a value from a request runs from
// an argument vector: no shell sees it.
#pragma once

#include <initializer_list>
#include <span>
#include <string>

struct run_options {
    const std::string *input = nullptr; // standard input (at most 64 KiB); /dev/null when unset
    std::string *output = nullptr; // captures standard output when set
    bool merge_stderr = false;     // with output: standard error goes into the same capture
    size_t output_cap = 16u << 20; // output beyond this is read and dropped
    int timeout_s = 0;             // 0: wait as long as it takes
    const char *cwd = nullptr;     // working directory (a real path); unset: this process's
};

// Runs argv[0] with the arguments argv[1..] (standard input from
// opts.input or /dev/null, standard error inherited unless
// opts.merge_stderr joins it to the captured output) and waits for it. Returns its exit status, 128 +
// the signal number when a signal ended it (a timeout kills it with SIGKILL),
// or -1 when it could not be started. A program path under /bin, /sbin,
// /usr/bin or /usr/sbin, or a bare name, is looked up in the unit's root
// first, so a simulated unit runs its own tools.
int run_program(std::span<const char *const> argv, const run_options &opts = {});
int run_program(std::initializer_list<const char *> argv, const run_options &opts = {});

// Starts argv[0] detached, in the background: a session of its own, SIGHUP
// ignored, standard streams on /dev/null, scheduling priority raised or
// lowered by `nice_increment`. Nobody waits for it. Returns false when it
// could not be forked.
bool spawn_detached(std::initializer_list<const char *> argv, int nice_increment = 0);

// The path that run_program starts for `program`.
std::string program_path(const char *program);

// Runs a constant shell command line and returns its standard output (a new
// buffer from malloc, released by the caller with free), the last character
// cut when it is white space; nullptr when it cannot start. Never for a
// command line that carries anything from a request: use run_program for
// those.
char *run_command(const char *command);
