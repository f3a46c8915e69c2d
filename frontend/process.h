// Starting programs. Anything that carries a value from a request runs from
// an argument vector: no shell sees it.
#pragma once

#include <functional>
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

// A change that can cut the browser off (management address or VLAN) runs
// in a detached child: the request answers, then the child applies.
//
// The child has a session of its own, ignores SIGHUP, has its standard
// streams 0 to 2 on /dev/null (so the reply ends when this process ends, and
// the child's next open never takes a closed stream's number), runs `apply`
// and ends with _exit(0); nothing it does is reported. With `after_reply` it
// first waits until this process has ended (its reply is out) and then the
// product's apply delay (PRODUCT_APPLY_DELAY); without, it applies at once.
// Children apply one at a time (an exclusive lock on APPLY_ORDER_FILE), and
// each holds a shared lock on APPLY_PENDING_FILE from before the fork until
// it ends, so an exclusive lock there waits for every pending change.
// Returns false when the child could not be forked (nothing is applied).
inline constexpr char APPLY_PENDING_FILE[] = "/tmp/webmgmt-apply.pending";
inline constexpr char APPLY_ORDER_FILE[] = "/tmp/webmgmt-apply.order";
bool apply_detached(const std::function<void()> &apply, bool after_reply = true);

// The path that run_program starts for `program`.
std::string program_path(const char *program);

// Whether `program` may start: anything on the device; on a simulated unit
// only the unit's own tools (a host's programs would act on the developer's
// machine).
bool may_run_program(const char *program);

// Runs a constant shell command line as run_command does. On a simulated
// unit each command of the line must be one of the unit's tools, absolute
// paths are taken inside the unit and the unit's tool folders are the search
// path (its stand-ins are found before the host's programs); "" when the line
// cannot run.
std::string run_constant_line(const char *line);

// Runs a constant shell command line and returns its standard output (a new
// buffer from malloc, released by the caller with free), the last character
// cut when it is white space; nullptr when it cannot start. Never for a
// command line that carries anything from a request: use run_program for
// those.
char *run_command(const char *command);
