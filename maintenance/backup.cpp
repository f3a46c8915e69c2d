// Configuration downloads and the configuration archive.
#include "maintenance/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/folders.h"
#include "frontend/frame.h"
#include "frontend/headers.h"
#include "frontend/process.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "maintenance/shared.h"
#include "platform/platform.h"
#include "request/temp_files.h"
#include "session/auth.h"

using maintenance::comma_items;
using maintenance::config_folder;
using maintenance::copy_into;
using maintenance::numbered;
using maintenance::plain_name;
using maintenance::reply;

namespace {

constexpr char STARTUP_CONFIG[] = "/mnt/startup-config";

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

// For the commands that write their own header: the JSON header first.
int json_reply(int status)
{
    jsonHeader();
    return reply(status);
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

// An item name reaches the password tool as (the start of) an argument:
// never an option.
bool item_name_ok(std::string_view item)
{
    return plain_name(item) && item[0] != '-' && item.find_first_of("'\\") == std::string_view::npos;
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
    // The folder is made here, so that nothing planted at the name after its
    // removal (a link to another folder) is copied into.
    struct stat st;
    return lstat(unit_path(CONFIG_FOLDER).c_str(), &st) == 0 && mkdir(copy.c_str(), st.st_mode & 07777) == 0 &&
           copy_tree(unit_path(CONFIG_FOLDER), copy) &&
           run_program({"/sbin/cfg_password_crypt", "encrypt", items.c_str()}) == 0;
}

// tar from the unit's root with relative member names, so the archive lists
// the system paths. Its exit status is not looked at: a member that does not
// exist (a section this unit does not keep) is reported and left out, and the
// archive holds the others.
void run_tar(const std::vector<std::string> &members, const std::string &archive)
{
    const std::string root = unit_root().empty() ? "/" : unit_root();
    std::vector<const char *> argv = {"tar", "-czf", archive.c_str(), "-C", root.c_str()};
    for (const std::string &m : members)
        argv.push_back(m.c_str() + 1);
    run_program(std::span<const char *const>(argv.data(), argv.size()));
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

// Builds the archive in the working folder; false when the encrypted copy of
// the configuration or the encryption of the archive failed.
bool build_archive(const backup_plan &plan, const std::string &work, const std::string &archive)
{
    int lock = -1;
    bool ok = true;
    {
        // The copy of the configuration and the key profile, at fixed
        // places, are removed before an ending signal is acted on.
        std::optional<temp_signals_held> held;
        if (plan.encode) {
            held.emplace();
            lock = my_filelock(CONFIG_COPY_LOCK);
            ok = lock >= 0 && encoded_config_copy(plan.crypt_items);
        }
        if (ok)
            run_tar(plan.members, archive);
        if (lock >= 0) {
            remove_tree(unit_path(CONFIG_COPY));
            unlink(unit_path(KEY_PROFILE).c_str());
            my_fileunlock(lock);
        }
    }
    return ok && (plan.key.empty() || encrypt_archive(archive, work + "/backup.enc", plan.key));
}

} // namespace

int cfgbackup()
{
    temp_sweep_leftovers();
    std::string tmp = unit_path("/tmp/cfgbackup.XXXXXX");
    int slot = -1;
    int fd = temp_make_file(tmp, slot);
    if (fd < 0)
        return json_reply(STATUS_FAILED);
    temp_guard guard(slot, fd);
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
    temp_sweep_leftovers();
    std::string work = unit_path("/tmp/webbackup.XXXXXX");
    int slot = -1;
    if (!temp_make_folder(work, slot))
        return 0;
    int work_fd = open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    temp_guard guard(slot, work_fd);
    if (work_fd >= 0)
        close(work_fd);
    const std::string archive = work + "/backup.tgz";
    guard.also(archive);
    guard.also(work + "/backup.enc");
    // Nothing at all is written when the archive cannot be opened, or when
    // it would not be encoded or encrypted as asked.
    if (build_archive(plan, work, archive))
        send_file(archive, "application/zip", plan.download);
    remove_tree(work);
    return 0;
}
