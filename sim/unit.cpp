// Laying out a simulated unit: the folders and files a factory-fresh unit
// has, its store at factory defaults, and the optional root file system tree
// copied over it.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/types.h"
#include "platform/unit_path.h"
#include "sim/profile.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kFolders[] = {
    "/tmp",  "/var", "/var/sim", "/var/log",          "/var/run", "/var/tmp", "/mnt", "/mntlog", "/data", "/data/log",
    "/data/switch/files", "/etc", "/www", "/www/langs", "/proc",   "/dev",
};

int32_t write_file(const std::string &path, std::string_view data)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return SYS_ERR_FILE;
    bool ok = write(fd, data.data(), data.size()) == ssize_t(data.size());
    ok = close(fd) == 0 && ok;
    return ok ? SYS_ERR_OK : SYS_ERR_FILE;
}

// Each unit gets its own random service password, readable by root only.
int32_t write_service_password()
{
    static constexpr char ALPHABET[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    unsigned char random[12];
    if (getrandom(random, sizeof random, 0) != (ssize_t)sizeof random)
        return SYS_ERR_FILE;
    std::string password;
    for (unsigned char r : random)
        password.push_back(ALPHABET[r % (sizeof ALPHABET - 1)]);
    const std::string path = unit_path("/etc/service_password");
    if (int32_t rc = write_file(path, password + "\n"))
        return rc;
    return chmod(path.c_str(), 0600) == 0 ? SYS_ERR_OK : SYS_ERR_FILE;
}

// The stand-in tools of the root file system tree run as programs, whatever
// modes the copy kept: every script ("#!" first) becomes 0755.
void make_scripts_executable(const fs::path &root)
{
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_symlink(ec) || !it->is_regular_file(ec))
            continue;
        char head[2] = {};
        int fd = open(it->path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        bool script = read(fd, head, 2) == 2 && head[0] == '#' && head[1] == '!';
        close(fd);
        if (script)
            chmod(it->path().c_str(), 0755);
    }
}

// The tools reach the unit's store through <unit>/usr/sbin/switchsim, a link
// to the running switchsim program.
int32_t link_switchsim()
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return SYS_ERR_FILE;
    self[n] = 0;
    std::error_code ec;
    fs::create_directories(unit_path("/usr/sbin"), ec);
    std::string link = unit_path("/usr/sbin/switchsim");
    fs::remove(link, ec);
    return symlink(self, link.c_str()) == 0 ? SYS_ERR_OK : SYS_ERR_FILE;
}

// Empties an existing unit; refuses a folder with other content.
int32_t empty_unit(const fs::path &root)
{
    std::error_code ec;
    fs::directory_iterator it(root, ec);
    if (ec)
        return SYS_ERR_FILE;
    if (it == fs::directory_iterator())
        return SYS_ERR_OK;
    if (!fs::exists(unit_path(kUnitMarker), ec))
        return SYS_ERR_FILE;
    for (const fs::directory_entry &e : it) {
        fs::remove_all(e.path(), ec);
        if (ec)
            return SYS_ERR_FILE;
    }
    return SYS_ERR_OK;
}

} // namespace

int32_t sim_unit_init(const char *rootfs)
{
    const std::string &root = unit_root();
    if (root.empty())
        return SYS_ERR_INPUT;
    store_close();
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec)
        return SYS_ERR_FILE;
    if (int32_t rc = empty_unit(root))
        return rc;
    if (int32_t rc = write_file(unit_path(kUnitMarker), ""))
        return rc;
    for (const char *folder : kFolders) {
        fs::create_directories(unit_path(folder), ec);
        if (ec)
            return SYS_ERR_FILE;
    }
    if (rootfs && fs::is_directory(rootfs, ec)) {
        fs::copy(rootfs, root,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks,
                 ec);
        if (ec)
            return SYS_ERR_FILE;
        make_scripts_executable(root);
        if (int32_t rc = link_switchsim())
            return rc;
    }
    if (int32_t rc = write_file(unit_path("/var/session.json"), "{}"))
        return rc;
    // The first line names the model, the second the firmware version.
    if (int32_t rc = write_file(unit_path("/etc/version"),
                                std::string(sim::kModelName) + "\n" + sim::kFirmwareVersion + "\n"))
        return rc;
    if (int32_t rc = write_service_password())
        return rc;
    fs::remove(unit_path("/proc/uptime"), ec);
    if (symlink("/proc/uptime", unit_path("/proc/uptime").c_str()) != 0)
        return SYS_ERR_FILE;

    StoreWrite w;
    w.clear(STORE_CONFIG);
    w.clear(STORE_STATE);
    w.put(STORE_STATE, kSaveCountKey, "0");
    sim_factory_hash_put(w);
    if (int32_t rc = w.commit())
        return rc;
    return sim_hw_refresh();
}
