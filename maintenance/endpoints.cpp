// Uploads into the switch file area and the tools that consume them,
// configuration downloads, the configuration archive, reset and restart.
#include "maintenance/endpoints.h"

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
#include <system_error>
#include <vector>

#include "frontend/files.h"
#include "frontend/folders.h"
#include "frontend/frame.h"
#include "frontend/headers.h"
#include "frontend/process.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

constexpr char FILE_AREA[] = "/data/switch/files";
constexpr char INVALID_INPUT[] = "Invalid input\n";
constexpr size_t NAME_MAX_BYTES = UPLOAD_NAME_SIZE - 1;

constexpr char STARTUP_CONFIG[] = "/mnt/startup-config";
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

// The configuration folders an archive or a kept reset may name.
constexpr const char *CONFIG_FOLDERS[] = {
    "/etc/persistence/config",     "/www/langs",
    "/etc/persistence/data/ipsec.d", "/etc/persistence/data/rev",
    "/etc/persistence/data/passwd", "/etc/persistence/data/group",
    "/tmp/config",
};
constexpr const char *FULL_ARCHIVE[] = {
    "/etc/persistence/config",       "/www/langs",
    "/etc/persistence/data/ipsec.d", "/etc/persistence/data/rev",
    "/etc/persistence/data/passwd",  "/etc/persistence/data/group",
};
constexpr const char *FULL_ARCHIVE_ENCODED[] = {
    "/tmp/config",
    "/www/langs",
    "/etc/persistence/data/ipsec.d",
    "/etc/persistence/data/rev",
    "/etc/persistence/data/passwd",
    "/etc/persistence/data/group",
    "/tmp/key_profile.txt",
};
constexpr char CONFIG_FOLDER[] = "/etc/persistence/config";
constexpr char REV_FOLDER[] = "/etc/persistence/data/rev";
constexpr char PASSWD_FOLDER[] = "/etc/persistence/data/passwd";
constexpr char GROUP_FOLDER[] = "/etc/persistence/data/group";
constexpr char IPSEC_FOLDER[] = "/etc/persistence/data/ipsec.d";
// The password tool encrypts the copy of the configuration at this fixed
// place and writes the key profile beside it; one archive at a time.
constexpr char CONFIG_COPY[] = "/tmp/config";
constexpr char CONFIG_COPY_LOCK[] = "/tmp/config.lock";
constexpr char KEY_PROFILE[] = "/tmp/key_profile.txt";
constexpr char ARCHIVE_SUFFIX[] = ".tgz";
constexpr size_t BACKUP_TEXT_LIMIT = 65; // "option" and "key" are shorter
constexpr char KEY_VARIABLE[] = "WEBMGMT_BACKUP_KEY";

constexpr char IMAGE_FOLDER[] = "/www/img";
constexpr char IMAGE_SUFFIX[] = ".png";
// What the shell's "ls" of the missing images gave: exit status 2.
constexpr int NO_IMAGES = 2 << 8;

bool ends_with(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool has_control(std::string_view text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

// One file name of a folder, nothing that climbs out of it.
bool plain_name(std::string_view name)
{
    return !name.empty() && name.size() <= NAME_MAX_BYTES && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && !has_control(name);
}

bool config_folder(const char *path)
{
    for (const char *folder : CONFIG_FOLDERS)
        if (std::strcmp(folder, path) == 0)
            return true;
    return false;
}

std::string file_area_path(const char *name)
{
    return unit_path(FILE_AREA) + "/" + name;
}

int reply(int status)
{
    return generic_response_status(nullptr, status);
}

// For the commands that write their own header: the JSON header first.
int json_reply(int status)
{
    jsonHeader();
    return reply(status);
}

// The exit status as the platform's tools report it: a signed byte.
int tool_status(int rc)
{
    return rc < 0 ? STATUS_FAILED : int(static_cast<signed char>(rc));
}

bool write_all(int fd, const char *data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Copies the content of the file `from` into the descriptor.
bool copy_into(const std::string &from, int to_fd)
{
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    char buf[65536];
    ssize_t n;
    bool ok = true;
    while (ok && (n = read(in, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0 && write_all(to_fd, buf, size_t(n));
    }
    close(in);
    return ok;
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

// Writes the attachment headers and the file's bytes; false (nothing
// written) when the file cannot be opened.
bool send_file(const std::string &path, const char *content_type, const std::string &download)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    struct stat st;
    if (fstat(fileno(f), &st) != 0) {
        std::fclose(f);
        return false;
    }
    if (content_type)
        std::printf("Content-type: %s\r\n", content_type);
    std::printf("Content-Disposition: attachment; filename=\"%s\"\r\n", download.c_str());
    std::printf("Content-Length: %d\r\n\r\n", int(st.st_size));
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        std::fwrite(buf, 1, n, stdout);
    std::fclose(f);
    return true;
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

// ---- Configuration archive ---------------------------------------------

struct backup_plan {
    std::string download; // the archive's name for the browser
    std::string key;      // pass phrase; empty: not encrypted
    bool encode = false;  // passwords encrypted by the password tool
    std::vector<std::string> members; // system paths, in archive order
    std::string crypt_items;          // for the password tool, blank-separated
};

bool backup_text_ok(const char *text)
{
    return !std::strchr(text, '\'') && std::strlen(text) < BACKUP_TEXT_LIMIT;
}

bool archive_name_ok(const std::string &name)
{
    return plain_name(name) && name.find_first_of("\\\"") == std::string::npos;
}

bool item_name_ok(std::string_view item)
{
    return plain_name(item) && item.find_first_of("'\\") == std::string_view::npos;
}

std::string numbered(const char *name, int i)
{
    return name + std::to_string(i);
}

// The items of a comma-separated list; empty ones are left out.
std::vector<std::string_view> comma_items(std::string_view list)
{
    std::vector<std::string_view> items;
    for (size_t at = 0; at <= list.size();) {
        size_t comma = std::min(list.find(',', at), list.size());
        if (comma > at)
            items.push_back(list.substr(at, comma - at));
        at = comma + 1;
    }
    return items;
}

// The archive asked for by the form; STATUS_OK or STATUS_BAD_VALUE.
int read_backup_form(backup_plan &plan)
{
    const char *option = form_value("option");
    const char *key = form_value("key");
    const char *pw_encode = form_value("pw_encode");
    if (!option || !backup_text_ok(option) || (key && !backup_text_ok(key)))
        return STATUS_BAD_VALUE;
    plan.download = option;
    if (plan.download.find(ARCHIVE_SUFFIX) == std::string::npos)
        plan.download += ARCHIVE_SUFFIX;
    if (!archive_name_ok(plan.download))
        return STATUS_BAD_VALUE;
    plan.key = key ? key : "";
    plan.encode = pw_encode && std::strcmp(pw_encode, "true") == 0;

    bool selective = false, appuser = false, ipsec_policy = false;
    for (int i = 1;; ++i) {
        const char *path = form_value(numbered("path", i).c_str());
        if (!path)
            break;
        if (!config_folder(path))
            return STATUS_BAD_VALUE;
        const char *value = form_value(numbered("value", i).c_str());
        if (!value)
            continue;
        selective = true;
        for (std::string_view item : comma_items(value)) {
            if (!item_name_ok(item))
                return STATUS_BAD_VALUE;
            appuser = appuser || item == "appuser";
            ipsec_policy = ipsec_policy || item == "ipsec_policy";
            if (plan.encode) {
                plan.members.push_back(std::string(CONFIG_COPY) + "/" + std::string(item));
                if (!plan.crypt_items.empty())
                    plan.crypt_items += ' ';
                plan.crypt_items += item;
            } else {
                plan.members.push_back(std::string(path) + "/" + std::string(item));
            }
        }
    }
    if (selective) {
        plan.members.push_back(REV_FOLDER);
        if (appuser) {
            plan.members.push_back(PASSWD_FOLDER);
            plan.members.push_back(GROUP_FOLDER);
        }
        if (ipsec_policy)
            plan.members.push_back(IPSEC_FOLDER);
        if (plan.encode)
            plan.members.push_back(KEY_PROFILE);
    } else if (plan.encode) {
        plan.members.assign(std::begin(FULL_ARCHIVE_ENCODED), std::end(FULL_ARCHIVE_ENCODED));
    } else {
        plan.members.assign(std::begin(FULL_ARCHIVE), std::end(FULL_ARCHIVE));
    }
    return STATUS_OK;
}

// A fresh copy of the configuration at CONFIG_COPY with its passwords
// encrypted by the password tool.
bool encoded_config_copy(const std::string &items)
{
    const std::string copy = unit_path(CONFIG_COPY);
    remove_tree(copy);
    return copy_tree(unit_path(CONFIG_FOLDER), copy) &&
           run_program({"/sbin/cfg_password_crypt", "encrypt", items.c_str()}) == 0;
}

// tar from the unit's root with relative member names, so the archive lists
// the system paths.
bool run_tar(const std::vector<std::string> &members, const std::string &archive)
{
    const std::string root = unit_root().empty() ? "/" : unit_root();
    std::vector<const char *> argv = {"tar", "-czf", archive.c_str(), "-C", root.c_str()};
    for (const std::string &m : members)
        argv.push_back(m.c_str() + 1);
    return run_program(std::span<const char *const>(argv.data(), argv.size())) == 0;
}

// Encrypts the archive in place (aes-256-cbc, salted, openssl's key
// derivation for a pass phrase). The pass phrase reaches openssl through its
// environment, never its command line.
bool encrypt_archive(const std::string &archive, const std::string &encrypted, const std::string &key)
{
    if (setenv(KEY_VARIABLE, key.c_str(), 1) != 0)
        return false;
    const std::string pass = std::string("env:") + KEY_VARIABLE;
    int rc = run_program({"openssl", "enc", "-aes-256-cbc", "-salt", "-in", archive.c_str(), "-out",
                          encrypted.c_str(), "-pass", pass.c_str()});
    unsetenv(KEY_VARIABLE);
    return rc == 0 && rename(encrypted.c_str(), archive.c_str()) == 0;
}

// Builds the archive in the working folder; true when every step succeeded.
bool build_archive(const backup_plan &plan, const std::string &work, const std::string &archive)
{
    int lock = -1;
    bool ok = true;
    if (plan.encode) {
        lock = my_filelock(CONFIG_COPY_LOCK);
        ok = lock >= 0 && encoded_config_copy(plan.crypt_items);
    }
    ok = ok && run_tar(plan.members, archive);
    if (lock >= 0) {
        remove_tree(unit_path(CONFIG_COPY));
        my_fileunlock(lock);
    }
    return ok && (plan.key.empty() || encrypt_archive(archive, work + "/backup.enc", plan.key));
}

// ---- Reset with kept settings ------------------------------------------

struct kept_folder {
    std::string path;
    std::string items; // joined by "|"
};

// The folders whose listed items a reset keeps; STATUS_OK or
// STATUS_BAD_VALUE. A value list shorter than three characters keeps
// nothing of its folder.
int read_kept_folders(std::vector<kept_folder> &out)
{
    for (int i = 1;; ++i) {
        const char *path = form_value(numbered("path", i).c_str());
        if (!path)
            return STATUS_OK;
        const char *value = form_value(numbered("value", i).c_str());
        if (!value || std::strlen(value) < 3)
            continue;
        if (!config_folder(path))
            return STATUS_BAD_VALUE;
        kept_folder kept{path, {}};
        for (std::string_view item : comma_items(value)) {
            if (!plain_name(item) || item.find('|') != std::string_view::npos)
                return STATUS_BAD_VALUE;
            if (!kept.items.empty())
                kept.items += '|';
            kept.items += item;
        }
        if (!kept.items.empty())
            out.push_back(std::move(kept));
    }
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
        if (!escaped || !plain_name(escaped) || (accept && !accept(escaped))) {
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
    return reply(tool_status(run_program({"config_import", path.c_str()})));
}

int cfgbackup()
{
    std::string tmp = unit_path("/tmp/cfgbackup.XXXXXX");
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return json_reply(STATUS_FAILED);
    char *model = fds_sys_get_model();
    if (!model) {
        close(fd);
        unlink(tmp.c_str());
        return json_reply(STATUS_FAILED);
    }
    const char *cfgtype = form_value("cfgtype");
    const bool swm = cfgtype && std::strcmp(cfgtype, "swm") == 0;
    std::string download = std::string(model) + (swm ? ".swm.cfg" : ".cfg");
    std::free(model);
    bool made;
    if (swm) {
        made = copy_into(unit_path(STARTUP_CONFIG), fd);
        made = close(fd) == 0 && made;
    } else {
        close(fd);
        made = run_program({"config_export", tmp.c_str()}) == 0;
    }
    bool sent = made && send_file(tmp, nullptr, download);
    unlink(tmp.c_str());
    return sent ? STATUS_OK : json_reply(STATUS_FAILED);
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

int reboot()
{
    if (getIsDemoMode())
        return reply(STATUS_DEMO_MODE);
    if (!require_level(LEVEL_ADMIN, check_authUser))
        return 0;
    const char *config = form_value("config");
    int rc;
    if (config && std::strcmp(config, "default") == 0) {
        const char *act = form_value("act");
        rc = act && std::strcmp(act, "clearCrt") == 0 ? run_program({"/sbin/reset", "default", "clearCrt"})
                                                       : run_program({"/sbin/reset", "default"});
    } else if (config && std::strcmp(config, "keep") == 0) {
        std::vector<kept_folder> kept;
        if (read_kept_folders(kept) != STATUS_OK)
            return reply(STATUS_BAD_VALUE);
        for (const kept_folder &k : kept) {
            const std::string folder = unit_path(k.path);
            run_program({"/sbin/reverseremove", folder.c_str(), k.items.c_str()});
        }
        rc = run_program({"/sbin/reset"});
    } else {
        rc = run_program({"/sbin/reset"});
    }
    return reply(rc == 0 ? STATUS_OK : STATUS_FAILED);
}

int doWebBackup()
{
    if (getIsDemoMode())
        return json_reply(STATUS_DEMO_MODE);
    int level = check_authUser();
    if (level < LEVEL_OPERATOR)
        return json_reply(level);
    backup_plan plan;
    if (read_backup_form(plan) != STATUS_OK)
        return json_reply(STATUS_BAD_VALUE);
    std::string work = unit_path("/tmp/webbackup.XXXXXX");
    if (!mkdtemp(work.data()))
        return 0;
    const std::string archive = work + "/backup.tgz";
    // Without a complete archive nothing at all is written.
    if (build_archive(plan, work, archive))
        send_file(archive, "application/zip", plan.download);
    remove_tree(work);
    return 0;
}

int verifyImg()
{
    if (!require_level(LEVEL_USER, check_authUser))
        return 0;
    int status = NO_IMAGES;
    if (DIR *dir = opendir(unit_path(IMAGE_FOLDER).c_str())) {
        while (const dirent *e = readdir(dir))
            if (e->d_name[0] != '.' && ends_with(e->d_name, IMAGE_SUFFIX)) {
                status = STATUS_OK;
                break;
            }
        closedir(dir);
    }
    return reply(status);
}
