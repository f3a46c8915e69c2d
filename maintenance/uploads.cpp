// Uploads into the switch file area and the tools that consume them.
#include "maintenance/uploads.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "frontend/files.h"
#include "frontend/process.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "maintenance/shared.h"
#include "platform/platform.h"
#include "session/store.h"

using maintenance::copy_into;
using maintenance::ends_with;
using maintenance::plain_name;
using maintenance::reply;

namespace {

constexpr char FILE_AREA[] = "/data/switch/files";
constexpr char INVALID_INPUT[] = "Invalid input\n";

constexpr char VPN_FOLDER[] = "/mnt";
constexpr char VPN_SUFFIX[] = ".ovpn";
constexpr char VPN_ACCOUNT_FILE[] = "accountfile.ovpn";
constexpr char VPN_CREDENTIALS_LINE[] = "auth-user-pass";
constexpr char VPN_ACCOUNT_LINE[] = "auth-user-pass /mnt/accountfile.ovpn";
constexpr int VPN_REWRITTEN = 5; // the profile now reads the account file

constexpr uint32_t WEB_AUTH_LOCAL = 2; // only local accounts own SSH keys
constexpr size_t WEB_USER_SIZE = 33;

constexpr char DHCP_BATCH[] = "/tmp/DHCP_BItM";
constexpr char DHCP_BATCH_LOCK[] = "/tmp/DHCP_BItM.lock";

std::string file_area_path(const char *name)
{
    return unit_path(FILE_AREA) + "/" + name;
}

// The exit status as the platform's tools report it: a signed byte.
int tool_status(int rc)
{
    return rc < 0 ? STATUS_FAILED : int(static_cast<signed char>(rc));
}

// rename(2), or across file systems a copy (complete before it appears under
// its name) and the removal of the original. 0 or -1.
int move_file(const std::string &from, const std::string &to)
{
    if (rename(from.c_str(), to.c_str()) == 0)
        return STATUS_OK;
    if (errno != EXDEV)
        return STATUS_FAILED;
    struct stat st;
    if (stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return STATUS_FAILED;
    std::string tmp = to + ".XXXXXX";
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return STATUS_FAILED;
    bool ok = copy_into(from, fd) && fchmod(fd, st.st_mode & 07777) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(tmp.c_str(), to.c_str()) == 0;
    if (!ok) {
        unlink(tmp.c_str());
        return STATUS_FAILED;
    }
    unlink(from.c_str());
    return STATUS_OK;
}

// ---- VPN client profile ------------------------------------------------

bool vpn_profile_name(const char *name)
{
    return ends_with(name, VPN_SUFFIX) && std::strcmp(name, VPN_ACCOUNT_FILE) != 0;
}

// Deletes the profiles in the VPN folder; true when there were any.
bool remove_vpn_profiles()
{
    const std::string folder = unit_path(VPN_FOLDER);
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return false;
    bool removed = false;
    while (const dirent *e = readdir(dir)) {
        // As the shell's "*.ovpn" matches: no hidden names.
        if (e->d_name[0] != '.' && ends_with(e->d_name, VPN_SUFFIX))
            removed = unlinkat(dirfd(dir), e->d_name, 0) == 0 || removed;
    }
    closedir(dir);
    return removed;
}

enum class rewrite { unchanged, rewritten, failed };

// A profile with its own credentials line takes them from the account file
// instead: the first line that names "auth-user-pass" is, wherever its text
// stands, replaced by the line that names the file.
rewrite use_account_file(const std::string &path)
{
    std::string text;
    if (!read_whole_file(path, text))
        return rewrite::failed;
    std::string line;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string_view l = std::string_view(text).substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (l.find(VPN_CREDENTIALS_LINE) != std::string_view::npos) {
            line = l.substr(0, l.find('\r'));
            break;
        }
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    if (line.empty())
        return rewrite::unchanged;
    std::string out;
    size_t from = 0;
    for (size_t hit; (hit = text.find(line, from)) != std::string::npos; from = hit + line.size())
        out.append(text, from, hit - from).append(VPN_ACCOUNT_LINE);
    out.append(text, from, std::string::npos);
    return write_file_atomic(path, out) ? rewrite::rewritten : rewrite::failed;
}

} // namespace

int saveUploadedFile(char name[UPLOAD_NAME_SIZE], bool (*accept)(const char *name))
{
    name[0] = '\0';
    char **fields = cgiGetFiles(cgi);
    if (!fields)
        return STATUS_FAILED;
    int rc = STATUS_FAILED;
    const s_file *file = fields[0] ? cgiGetFile(cgi, fields[0]) : nullptr;
    if (file) {
        char *escaped = cgiEscape(file->filename);
        // The name is an argument of the firmware tools: never an option.
        if (!escaped || !plain_name(escaped) || escaped[0] == '-' || (accept && !accept(escaped))) {
            std::fputs(INVALID_INPUT, stdout);
        } else {
            std::memcpy(name, escaped, std::strlen(escaped) + 1);
            rc = move_file(file->tmpfile, file_area_path(name));
        }
        std::free(escaped);
    }
    cgiFreeList(fields);
    return rc;
}

int fwupgrade()
{
    char name[UPLOAD_NAME_SIZE];
    if (int rc = saveUploadedFile(name))
        return reply(rc);
    return reply(tool_status(run_program({"/bin/firmware_upgrade", name})));
}

int cfgimport()
{
    char name[UPLOAD_NAME_SIZE];
    if (int rc = saveUploadedFile(name))
        return reply(rc);
    const std::string path = file_area_path(name);
    const int status = tool_status(run_program({"config_import", path.c_str()}));
    // The imported accounts may remove or change any account, its password
    // or its privilege: every session but the importer's ends.
    const std::string own = session_id_from_cookie(std::getenv("HTTP_COOKIE"));
    remove_other_sessions(own.empty() ? nullptr : own.c_str());
    return reply(status);
}

int vpnCfgUpload()
{
    char name[UPLOAD_NAME_SIZE];
    if (int rc = saveUploadedFile(name, vpn_profile_name))
        return reply(rc);
    if (remove_vpn_profiles())
        sleep(1); // the VPN client lets go of the old profile
    const std::string saved = file_area_path(name);
    rewrite done = use_account_file(saved);
    if (done == rewrite::failed || move_file(saved, unit_path(VPN_FOLDER) + "/" + name) != STATUS_OK ||
        cfg_vpnFilename_set(name) != SYS_ERR_OK)
        return reply(STATUS_FAILED);
    return reply(done == rewrite::rewritten ? VPN_REWRITTEN : STATUS_OK);
}

int sshKeyUpload()
{
    uint32_t type = 0;
    if (sal_sys_webAuthType_get(&type) != SYS_ERR_OK || type != WEB_AUTH_LOCAL)
        return reply(STATUS_FAILED);
    char name[UPLOAD_NAME_SIZE];
    if (int rc = saveUploadedFile(name))
        return reply(rc);
    const std::string path = std::string(FILE_AREA) + "/" + name;
    const std::string real = unit_path(path);
    uint32_t size = 0;
    std::string key;
    bool read = sal_sys_fileSize_get(path.c_str(), &size) == SYS_ERR_OK && read_first_line(real.c_str(), size, key);
    unlink(real.c_str());
    if (!read)
        return reply(STATUS_FAILED);
    if (!key.empty() && key.back() == '\n')
        key.pop_back();
    key.resize(std::min(key.find('\r'), key.size()));
    if (key.empty() || sal_sys_sshdPubkey_chk(key.c_str()) != SYS_ERR_OK)
        return reply(STATUS_BAD_VALUE);
    char user[WEB_USER_SIZE] = {};
    if (sal_sys_webUsername_get(user) != SYS_ERR_OK)
        return reply(STATUS_FAILED);
    return reply(sal_sys_sshdPubkey_set(key.c_str(), user));
}

int DHCP_BItM()
{
    char name[UPLOAD_NAME_SIZE];
    if (int rc = saveUploadedFile(name))
        return reply(rc);
    int lock = my_filelock(DHCP_BATCH_LOCK);
    if (lock < 0)
        return reply(STATUS_FAILED);
    int status = move_file(file_area_path(name), unit_path(DHCP_BATCH));
    my_fileunlock(lock);
    return reply(status);
}
