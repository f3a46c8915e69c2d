/*
 * Removes, tests and copies whole folder trees with POSIX calls. remove_tree walks depth-first
 * through nftw so each folder is emptied before it is removed. copy_tree recurses through
 * copy_file for regular files and recreates links.
 */
#include "frontend/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

static int remove_entry(const char *path, const struct stat *, int type, struct FTW *)
{
    // FTW_DEPTH reports a folder as FTW_DP after its contents, so rmdir sees an empty folder.
    // Returning 0 keeps the walk going past any failure.
    if (type == FTW_DP)
        rmdir(path);
    else
        unlink(path);
    return 0;
}

void remove_tree(const std::string &real_path)
{
    // FTW_PHYS keeps the walk from following links, so only the link itself is unlinked. 16 is the
    // most descriptors nftw holds open.
    nftw(real_path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

bool is_directory(const std::string &real_path)
{
    struct stat st;
    return stat(real_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool copy_file(const std::string &from, const std::string &to, mode_t mode)
{
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // The permission bits of the source are reused; an existing target is truncated and
    // overwritten.
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode & 07777);
    bool ok = out >= 0;
    char buf[65536];
    ssize_t n;
    while (ok && (n = read(in, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        // Short writes are resumed from off. A zero or failed write sets ok false, which also ends
        // the outer read loop.
        for (ssize_t off = 0; ok && off < n;) {
            ssize_t w = write(out, buf + off, size_t(n - off));
            ok = w > 0;
            off += ok ? w : 0;
        }
    }
    close(in);
    if (out >= 0)
        ok = close(out) == 0 && ok;
    return ok;
}

bool copy_tree(const std::string &from, const std::string &to)
{
    struct stat st;
    if (lstat(from.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // An existing target folder is accepted and filled.
    if (mkdir(to.c_str(), st.st_mode & 07777) != 0 && errno != EEXIST)
        return false;
    DIR *d = opendir(from.c_str());
    if (!d)
        return false;
    bool ok = true;
    while (dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        const std::string src = from + "/" + e->d_name, dst = to + "/" + e->d_name;
        if (lstat(src.c_str(), &st) != 0) {
            ok = false;
        } else if (S_ISDIR(st.st_mode)) {
            ok = copy_tree(src, dst) && ok;
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            // One byte is held back from readlink, and the target is built from the returned
            // length because readlink adds no terminating zero.
            ssize_t n = readlink(src.c_str(), target, sizeof target - 1);
            ok = n >= 0 && symlink(std::string(target, size_t(n)).c_str(), dst.c_str()) == 0 && ok;
        } else if (S_ISREG(st.st_mode)) {
            // Entries that are neither folders, links nor regular files, such as FIFOs or devices,
            // are skipped without affecting ok.
            ok = copy_file(src, dst, st.st_mode) && ok;
        }
    }
    closedir(d);
    return ok;
}
