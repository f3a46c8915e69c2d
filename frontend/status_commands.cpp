// The status files the firmware's status scripts keep up to date, read under
// their locks.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "frontend/files.h"
#include "frontend/folders.h"
#include "frontend/frame.h"
#include "frontend/json.h"
#include "frontend/process.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "frontend/system_commands.h"
#include "platform/jsonlib.h"
#include "platform/product_conf.h"
#include "platform/unit_path.h"
#include "session/auth.h"

namespace {

constexpr char STATUS_FILE[] = "/var/status_system_interface";
constexpr char NETWORK_FILE[] = "/var/network_interface.json";
constexpr const char *STATUS_FILES[] = {NETWORK_FILE, STATUS_FILE};

constexpr char CACHE_DIR[] = "/tmp/log";
constexpr char CACHE_PREFIX[] = "jsonstatus_";
// The cache holds at most this many files: the browser asks for a handful
// of tables of the two files.
constexpr size_t MAX_CACHE_FILES = 64;

// "status_init" when the interface status file does not parse.
constexpr int STATUS_FILE_UNREADABLE = 2;
// Size of the setting that lists the status scripts.
constexpr size_t SCRIPT_LIST_SIZE = 256;

bool only_chars(const char *text, std::string_view extra)
{
    for (const char *p = text; *p; ++p)
        if (!std::isalnum((unsigned char)*p) && extra.find(*p) == std::string_view::npos)
            return false;
    return true;
}

bool is_status_file(const char *path)
{
    for (const char *file : STATUS_FILES)
        if (std::strcmp(path, file) == 0)
            return true;
    return false;
}

// A script of the unit's list of status scripts (comma separated), and
// nothing else: the script runs with the option the request names.
bool script_allowed(const char *script)
{
    if (script[0] != '/' || !only_chars(script, "/_-."))
        return false;
    char list[SCRIPT_LIST_SIZE] = {};
    if (product_conf_get(PRODUCT_STATUS_SCRIPTS, list, sizeof list) != 0)
        return false;
    const std::string_view wanted(script);
    for (std::string_view rest(list); !rest.empty();) {
        size_t comma = rest.find(',');
        if (rest.substr(0, comma) == wanted)
            return true;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return false;
}

// The table name goes into a file name of the cache folder: a name of its
// own, never a path.
bool table_name_ok(const char *table)
{
    return only_chars(table, "_-");
}

// "jsonstatus_<file>_<table>.json" with every "/" and "\" of the name turned
// into "_": the name of the cache file in the cache folder.
std::string cache_name(const char *usefile, const char *table)
{
    std::string name = std::string(CACHE_PREFIX) + usefile + "_" + table + ".json";
    for (char &c : name)
        if (c == '/' || c == '\\')
            c = '_';
    return name;
}

// How many files of this command the folder holds, its leftovers included.
size_t cache_files(int dir)
{
    int fd = dup(dir);
    DIR *d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0)
            close(fd);
        return MAX_CACHE_FILES;
    }
    size_t n = 0;
    while (const dirent *e = readdir(d))
        n += std::strncmp(e->d_name, CACHE_PREFIX, std::strlen(CACHE_PREFIX)) == 0;
    closedir(d);
    return n;
}

// Left in the cache folder, never through a link: the folder is opened once
// without following one and the file is written inside it. A table the
// folder does not hold yet is only added while fewer than MAX_CACHE_FILES
// files are there.
void write_cache(const char *usefile, const char *table, json_t *data)
{
    const std::string dir_path = unit_path(CACHE_DIR);
    mkdir(dir_path.c_str(), 0755);
    int dir = open(dir_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return;
    const std::string name = cache_name(usefile, table);
    int lock = json_load_lock(usefile);
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || cache_files(dir) < MAX_CACHE_FILES) {
        json_ref envelope(json_response(data, STATUS_OK));
        if (char *text = json_dumps(envelope.get(), 0)) {
            write_file_atomic_at(dir, name, text, 0644);
            std::free(text);
        }
    }
    json_load_unlock(lock);
    close(dir);
}

} // namespace

int status_init()
{
    int lock = json_load_lock(STATUS_FILE);
    json_ref data(json_load(STATUS_FILE));
    json_load_unlock(lock);
    generic_response_status(nullptr, data ? STATUS_OK : STATUS_FILE_UNREADABLE);
    return 0;
}

int status_system_interface()
{
    if (!require_level(LEVEL_USER, check_authUser))
        return 0;
    int lock = json_load_lock(STATUS_FILE);
    std::string text;
    if (read_whole_file(unit_path(STATUS_FILE), text))
        std::fwrite(text.data(), 1, text.size(), stdout);
    json_load_unlock(lock);
    return 0;
}

// One table of a status file, optionally rebuilt first by its status script
// and narrowed to one section; the reply is also left in the cache folder.
int jsonstatus()
{
    if (!require_level(LEVEL_USER, check_authUser))
        return 0;
    const char *usefile = form_value("usefile");
    const char *table = form_value("table");
    if (!usefile || !table || !is_status_file(usefile) || !table_name_ok(table))
        return generic_response_status(nullptr, STATUS_BAD_VALUE), 0;

    if (const char *script = form_value("usescript")) {
        const char *option = form_value("option");
        // The option is the script's argument, never an option of its own.
        if (!script_allowed(script) || (option && (option[0] == '-' || !only_chars(option, "_-."))))
            return generic_response_status(nullptr, STATUS_BAD_VALUE), 0;
        remove_tree(unit_path(usefile));
        if (option)
            run_program({script, option, "json"});
        else
            run_program({script, "json"});
    }

    int lock = json_load_lock(usefile);
    json_ref file(json_load(usefile));
    json_load_unlock(lock);
    if (!file)
        return generic_response_status(nullptr, STATUS_NOT_FOUND), 0;

    json_ref data;
    int status = STATUS_OK;
    if (const char *section = form_value("section")) {
        data = json_ref(jso_service_to_data_filtersession(file.get(), table, section));
        // No entry of the section reads as one empty record.
        if (!data || json_text(data.get()).find("[{}]") != std::string::npos)
            status = STATUS_NOT_FOUND;
    } else {
        data = json_ref(jso_service_to_data(file.get(), table));
    }
    generic_response_status(data.get(), status);
    write_cache(usefile, table, data.get());
    return 0;
}
