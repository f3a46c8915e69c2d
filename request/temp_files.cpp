#include "request/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/unit_path.h"

namespace {

// Uploaded files (at most 64) and the few working files of a download.
constexpr int SLOTS = 80;
constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGHUP, SIGPIPE};

// Each slot holds a path made before it was stored here, or nullptr; the
// handler reads them as they stand.
std::atomic<char *> slots[SLOTS];
static_assert(std::atomic<char *>::is_always_lock_free);

pid_t owner = 0; // the process the slots belong to (not a forked child)
bool installed = false;
volatile sig_atomic_t held = 0;    // temp_signals_held alive
volatile sig_atomic_t pending = 0; // a signal that waits for them

// The files first, then the folders they were in.
void remove_tracked()
{
    for (auto &slot : slots)
        if (const char *path = slot.load())
            ::unlink(path);
    for (auto &slot : slots)
        if (const char *path = slot.load())
            ::rmdir(path);
}

void die_of(int sig)
{
    if (owner == ::getpid())
        remove_tracked();
    ::signal(sig, SIG_DFL);
    ::raise(sig); // delivered when the handler returns
}

void on_signal(int sig)
{
    if (held) {
        pending = sig;
        return;
    }
    die_of(sig);
}

void install()
{
    if (installed)
        return;
    installed = true;
    owner = ::getpid();
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int sig : ENDING_SIGNALS)
        sigaddset(&sa.sa_mask, sig);
    for (int sig : ENDING_SIGNALS) {
        struct sigaction old {};
        // A signal the web server had us ignore stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(sig, &sa, nullptr);
    }
}

bool has_prefix(const char *name)
{
    for (const char *prefix : TEMP_PREFIXES)
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0)
            return true;
    return false;
}

// Removes the files of a leftover working folder, then the folder.
void remove_folder(int parent, const char *name, int fd)
{
    if (DIR *dir = ::fdopendir(::dup(fd))) {
        while (const dirent *e = ::readdir(dir))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                ::unlinkat(::dirfd(dir), e->d_name, 0);
        ::closedir(dir);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

void sweep_entry(int parent, const char *name, long now)
{
    struct stat st;
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || now - long(st.st_mtime) < TEMP_LEFTOVER_AGE)
        return;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        ::unlinkat(parent, name, 0); // nothing a request makes: a link is removed, not followed
        return;
    }
    int fd = ::openat(parent, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened;
    // Held by a live request, or not the entry looked at: left alone.
    if (::fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (S_ISDIR(opened.st_mode))
            remove_folder(parent, name, fd);
        else
            ::unlinkat(parent, name, 0);
    }
    ::close(fd);
}

} // namespace

int temp_track(const std::string &real_path)
{
    install();
    char *copy = ::strdup(real_path.c_str());
    if (!copy)
        return -1;
    for (int i = 0; i < SLOTS; ++i) {
        char *expected = nullptr;
        if (slots[i].compare_exchange_strong(expected, copy))
            return i;
    }
    std::free(copy);
    return -1;
}

namespace {

template <class Make>
bool make_tracked(std::string &path, int &slot, Make make)
{
    install();
    slot = -1;
    char *copy = ::strdup(path.c_str());
    if (!copy)
        return false;
    for (int i = 0; i < SLOTS && slot < 0; ++i) {
        char *expected = nullptr;
        if (slots[i].compare_exchange_strong(expected, copy))
            slot = i;
    }
    // Made in the tracked buffer itself, so that no moment passes when it
    // exists and is not tracked.
    bool made = make(copy);
    if (made)
        path = copy;
    if (slot < 0)
        std::free(copy);
    else if (!made)
        temp_untrack(std::exchange(slot, -1));
    return made;
}

} // namespace

int temp_make_file(std::string &path, int &slot)
{
    int fd = -1;
    make_tracked(path, slot, [&](char *name) { return (fd = ::mkostemp(name, O_CLOEXEC)) >= 0; });
    return fd;
}

bool temp_make_folder(std::string &path, int &slot)
{
    return make_tracked(path, slot, [](char *name) { return ::mkdtemp(name) != nullptr; });
}

void temp_untrack(int slot)
{
    if (slot < 0 || slot >= SLOTS)
        return;
    std::free(slots[slot].exchange(nullptr));
}

temp_guard::temp_guard(int slot, int fd)
{
    slots_[0] = slot;
    lock_ = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (lock_ >= 0)
        ::flock(lock_, LOCK_EX);
}

temp_guard::~temp_guard()
{
    for (int slot : slots_)
        temp_untrack(slot);
    if (lock_ >= 0)
        ::close(lock_);
}

void temp_guard::also(const std::string &real_path)
{
    for (int &slot : slots_)
        if (slot < 0) {
            slot = temp_track(real_path);
            return;
        }
}

temp_signals_held::temp_signals_held()
{
    install();
    held = held + 1;
}

temp_signals_held::~temp_signals_held()
{
    held = held - 1;
    if (held == 0 && pending)
        die_of(pending);
}

void temp_sweep_folder(const std::string &real_folder, long now)
{
    int dfd = ::open(real_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return;
    // One sweeper at a time; the others go on without sweeping.
    if (::flock(dfd, LOCK_EX | LOCK_NB) == 0) {
        if (DIR *dir = ::fdopendir(::dup(dfd))) {
            while (const dirent *e = ::readdir(dir))
                if (has_prefix(e->d_name))
                    sweep_entry(dfd, e->d_name, now);
            ::closedir(dir);
        }
    }
    ::close(dfd);
}

void temp_sweep_leftovers()
{
    static bool swept = false;
    if (swept)
        return;
    swept = true;
    temp_sweep_folder(unit_path("/tmp"), long(std::time(nullptr)));
}
