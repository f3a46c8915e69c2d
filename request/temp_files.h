// The temporary files and working folders a request makes in the unit's
// /tmp (uploaded files, configuration downloads and archives) do not outlive
// it:
//   - while one exists it is tracked, and a request ended by SIGTERM, SIGHUP
//     or SIGPIPE removes the tracked paths before it dies;
//   - each is kept locked (flock on an open descriptor of it) while its
//     request lives, so that a request about to make one of its own can
//     sweep the leftovers of requests that died otherwise (SIGKILL, a power
//     cut of a RAM-backed /tmp aside): those older than a few minutes that
//     nobody holds.
#pragma once

#include <string>

// The names the sweep looks at, before their random part.
inline constexpr const char *TEMP_PREFIXES[] = {"cgilib.", "cfgbackup.", "webbackup."};

// Age in seconds after which an unlocked temporary file or folder counts as
// a dead request's leftover.
inline constexpr long TEMP_LEFTOVER_AGE = 5 * 60;

// Tracks a path (a file, or a folder that holds only tracked files) so that
// the ending signals remove it; the signal handlers are installed on the
// first call. Returns the slot for temp_untrack, or -1
// when all slots are taken (the sweep then removes a leftover later).
int temp_track(const std::string &real_path);
// Stops tracking; -1 is ignored.
void temp_untrack(int slot);

// Makes a file (mkostemp, close-on-exec) or a folder (mkdtemp) from `path`,
// a template ending in "XXXXXX", tracked from before it exists; `path`
// receives its name and `slot` the slot (-1 when none was free). The
// descriptor of the file or -1; for a folder, true when made.
int temp_make_file(std::string &path, int &slot);
bool temp_make_folder(std::string &path, int &slot);

// A temporary file or working folder of this request, from its making to its
// removal: tracked, and locked through a descriptor of its own. The owner
// removes the path before the guard ends; the guard then lets go of it.
class temp_guard {
  public:
    // `slot` of the path temp_make_file or temp_make_folder made, `fd` an
    // open descriptor of it (the guard keeps a duplicate of it).
    temp_guard(int slot, int fd);
    ~temp_guard();
    // A file inside the tracked folder, removed before the folder when a
    // signal ends the process.
    void also(const std::string &real_path);
    temp_guard(const temp_guard &) = delete;
    temp_guard &operator=(const temp_guard &) = delete;

  private:
    int lock_ = -1;
    int slots_[3] = {-1, -1, -1};
};

// While one lives, an ending signal waits: for work on shared files at fixed
// places (a copy of the configuration) that must be removed before the
// process dies. The signal is acted on when the last one ends.
class temp_signals_held {
  public:
    temp_signals_held();
    ~temp_signals_held();
    temp_signals_held(const temp_signals_held &) = delete;
    temp_signals_held &operator=(const temp_signals_held &) = delete;
};

// Removes, once per process, the leftovers of dead requests in the unit's
// /tmp: the entries named with TEMP_PREFIXES older than TEMP_LEFTOVER_AGE
// that no live request holds locked. Only one request sweeps at a time (a
// lock on the folder); a request that finds it taken does not wait.
void temp_sweep_leftovers();

// The sweep itself, every time it is called (for tests): `now` in seconds
// since the epoch.
void temp_sweep_folder(const std::string &real_folder, long now);
