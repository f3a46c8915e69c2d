#include "frontend/system_commands.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "frontend/files.h"
#include "frontend/form.h"
#include "frontend/folders.h"
#include "frontend/frame.h"
#include "frontend/headers.h"
#include "frontend/json.h"
#include "frontend/process.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "platform/jsonlib.h"
#include "platform/unit_path.h"
#include "session/auth.h"

namespace {

constexpr char LANG_DIR[] = "/www/langs/";
constexpr char VERSION_FILE[] = "/etc/version";
constexpr char UNKNOWN_MODEL[] = "Unknow Model";
// The first line of the version file as json_leds_status leaves it.
constexpr char MODEL_STORAGE[] = "/tmp/model_storage";

// The model identifiers of the product family (first line of /etc/version)
// and the names the interface shows for them.
struct model_row {
    const char *id;
    const char *name;
};
constexpr model_row models[] = {
    {"SWS-2804P", "24-Port Gigabit PoE+ Managed Switch with 4 10G SFP+"},
    {"SWS-2804", "24-Port Gigabit Managed Switch with 4 10G SFP+"},
    {"SWS-4804P", "48-Port Gigabit PoE+ Managed Switch with 4 10G SFP+"},
    {"SWS-4804", "48-Port Gigabit Managed Switch with 4 10G SFP+"},
    {"SWS-1602P", "16-Port Gigabit PoE+ Managed Switch with 2 Gigabit SFP"},
    {"SWS-0802P", "8-Port Gigabit PoE+ Managed Switch with 2 Gigabit SFP"},
    {"SWS-1204X", "12-Port 10G Managed Switch with 4 10G SFP+"},
};

constexpr char PARTITIONS_FILE[] = "/proc/partitions";
constexpr char MOUNTS_FILE[] = "/proc/mounts";

constexpr char IPBIND_RUNNING_DIR[] = "/tmp/ipbindmacs_exist/";
constexpr char IPBIND_ERROR_DIR[] = "/tmp/ipbindmacs_error";

constexpr char SYSLOG_DIR[] = "/data/log/";
constexpr char SYSLOG_BASE[] = "/data/log/syslog";
constexpr int MAX_SYSLOG_NUMBER = 120;

// A ping longer than this many echo requests is not asked for by the page.
constexpr long MAX_PING_COUNT = 1000;

constexpr char STATUS_TABLE[] = "/tmp/status_table.json";
// The discovered-device table holds the devices' passwords.
constexpr unsigned STATUS_TABLE_MODE = 0600;
// The ping transcript, read by the pages.
constexpr unsigned RESULT_FILE_MODE = 0644;

// The file's first line without its line end; false when the file cannot be
// read or is empty.
bool first_line(const std::string &real_path, std::string &out)
{
    if (!read_first_line(real_path.c_str(), 4095, out) || out.empty())
        return false;
    if (out.back() == '\n')
        out.pop_back();
    return true;
}

// The model identifier as "cat /etc/version | head -1" gives it to the
// command runner: the line with its last character cut when it is white
// space.
bool model_identifier(std::string &out)
{
    if (!read_first_line(unit_path(VERSION_FILE).c_str(), 4095, out) || out.empty())
        return false;
    if (std::isspace((unsigned char)out.back()))
        out.pop_back();
    return true;
}

// "rm -rf /tmp/model_storage" and "cat /etc/version | head -1 >>
// /tmp/model_storage": the file made afresh with the version file's first
// line, line end kept (empty without a version file); never written through
// a link.
void store_model_line()
{
    const std::string storage = unit_path(MODEL_STORAGE);
    remove_tree(storage);
    std::string line;
    if (!read_first_line(unit_path(VERSION_FILE).c_str(), 4095, line))
        line.clear();
    int fd = open(storage.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    (void)!write(fd, line.data(), line.size());
    close(fd);
}

bool all_digits(const char *text, size_t min, size_t max)
{
    size_t n = text ? std::strlen(text) : 0;
    if (n < min || n > max)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!std::isdigit((unsigned char)text[i]))
            return false;
    return true;
}

struct mount_entry {
    std::string device, dir, type;
};

std::vector<mount_entry> read_mounts()
{
    std::vector<mount_entry> out;
    FILE *f = std::fopen(unit_path(MOUNTS_FILE).c_str(), "r");
    if (!f)
        return out;
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        char device[256], dir[512], type[64];
        if (std::sscanf(line, "%255s %511s %63s", device, dir, type) == 3)
            out.push_back({device, dir, type});
    }
    std::fclose(f);
    return out;
}

// "%lld%c": 1 KiB blocks, then MiB, then GiB, each while it stays at most
// 2048.
std::string size_text(long long blocks)
{
    char unit = 'K';
    if (blocks > 2048) {
        blocks /= 1024;
        unit = 'M';
        if (blocks > 2048) {
            blocks /= 1024;
            unit = 'G';
        }
    }
    return std::to_string(blocks) + unit;
}

// "syslog" or "syslog.N" for the numbers get_sysloglist lists.
bool syslog_name_ok(const char *name)
{
    if (!name || std::strncmp(name, "syslog", 6) != 0)
        return false;
    if (name[6] == '\0')
        return true;
    if (name[6] != '.' || name[7] == '0' || !all_digits(name + 7, 1, 3))
        return false;
    return std::atoi(name + 7) <= MAX_SYSLOG_NUMBER;
}

// The list entry of one log file; false when it does not exist.
bool add_syslog(json_t *list, const std::string &path)
{
    struct stat st;
    if (stat(unit_path(path).c_str(), &st) != 0)
        return false;
    char date[64] = "";
    struct tm t;
    if (localtime_r(&st.st_mtime, &t))
        std::strftime(date, sizeof date, "%Y/%m/%d/ %H:%M:%S", &t);
    json_t *row = json_object();
    json_object_set_new(row, "file", json_string_lossy(path));
    json_object_set_new(row, "date", json_string(date));
    json_array_append_new(list, row);
    return true;
}

// Deletes or changes one member of the discovered-device table, entirely
// under the table's lock.
int change_discovered_device(bool set_account)
{
    if (getIsDemoMode())
        return generic_response_status(nullptr, STATUS_DEMO_MODE), 0;
    const char *mac = form_value("mac_addr");
    const char *account = form_value("account");
    if (!mac || (set_account && !account))
        return generic_response_status(nullptr, STATUS_BAD_VALUE), 0;
    if (!require_level(LEVEL_OPERATOR, check_authUser))
        return 0;

    int status = STATUS_OK;
    int lock = json_load_lock(STATUS_TABLE);
    json_ref table(json_load(STATUS_TABLE));
    if (!json_is_object(table.get())) {
        status = STATUS_NOT_FOUND;
    } else {
        if (!set_account) {
            json_object_del(table.get(), mac);
        } else if (json_t *device = json_object_get(table.get(), mac); json_is_object(device)) {
            json_object_set_new(device, "account", json_string_lossy(account));
            if (const char *password = form_value("password"))
                json_object_set_new(device, "password", json_string_lossy(password));
        }
        if (!json_write_file(table.get(), unit_path(STATUS_TABLE), STATUS_TABLE_MODE))
            status = STATUS_FAILED;
    }
    json_load_unlock(lock);
    generic_response_status(nullptr, status);
    return 0;
}

} // namespace

// "ls /www/langs/ | grep lang_ | grep .txt": the names with "lang_" and with
// "txt" after at least one character, sorted, one a line. The table writes
// no header for this command; a reply without one is not a CGI reply.
int langlist()
{
    plainHeader();
    std::vector<std::string> names;
    if (DIR *dir = opendir(unit_path(LANG_DIR).c_str())) {
        while (const dirent *e = readdir(dir)) {
            std::string name = e->d_name;
            size_t txt = name.find("txt", 1);
            if (name[0] != '.' && name.find("lang_") != std::string::npos && txt != std::string::npos)
                names.push_back(std::move(name));
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string &name : names)
        std::printf("%s\n", name.c_str());
    return 0;
}

int get_serial_number()
{
    return 0;
}

int get_loader_version()
{
    std::string out;
    run_options opts;
    opts.output = &out;
    run_program({"fw_printenv", "loader"}, opts);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int get_ui_model()
{
    const char *name = UNKNOWN_MODEL;
    std::string id;
    if (model_identifier(id))
        for (const model_row &row : models)
            if (id == row.id) {
                name = row.name;
                break;
            }
    std::fputs(name, stdout);
    return 0;
}

int system_show_sdn()
{
    std::fputs("0", stdout);
    return 0;
}

int system_support_stacking()
{
    std::fputs("0", stdout);
    return 0;
}

// Every model of the family is a switch: no LED states of its own to show.
// The model is read back from the file it was stored in.
int json_leds_status()
{
    store_model_line();
    std::string id;
    if (!read_first_line(unit_path(MODEL_STORAGE).c_str(), 4095, id) || id.empty())
        return generic_response_status(nullptr, STATUS_FAILED), 0;
    json_ref data(json_array());
    json_array_append_new(data.get(), json_object());
    generic_response_status(data.get(), STATUS_OK);
    return 0;
}

// The mounted USB storage partitions that have a share.
int get_items()
{
    if (!require_level(LEVEL_USER, check_authUser))
        return 0;
    const char *option = form_value("option");
    if (!option || std::strcmp(option, "volume") != 0)
        return 0;
    FILE *partitions = std::fopen(unit_path(PARTITIONS_FILE).c_str(), "r");
    if (!partitions)
        return generic_response_status(nullptr, STATUS_BAD_VALUE), 0;

    const std::vector<mount_entry> mounts = read_mounts();
    json_ref list(json_array());
    char line[256];
    while (std::fgets(line, sizeof line, partitions)) {
        int major = 0, minor = 0, number = 0;
        long long blocks = 0;
        char disk = 0;
        if (std::sscanf(line, "%d %d %lld sd%c%d", &major, &minor, &blocks, &disk, &number) != 5)
            continue;
        const std::string dev = std::string("sd") + disk + std::to_string(number);
        std::string share;
        if (!first_line(unit_path("/var/run/usb/dev2share." + dev), share))
            continue;
        const mount_entry *mounted = nullptr;
        for (const mount_entry &m : mounts)
            if (m.device == "/dev/" + dev && m.dir == "/mnt/usb_" + dev) {
                mounted = &m;
                break;
            }
        if (!mounted)
            continue;

        const std::string device = unit_path(std::string("/sys/block/sd") + disk + "/device/");
        std::string vendor, model;
        if (!first_line(device + "vendor", vendor))
            vendor = "Unknown Manufacturer";
        if (!first_line(device + "model", model))
            model = "Unknown Model";
        size_t underscore = share.find('_');
        const std::string port = underscore == std::string::npos ? "" : share.substr(underscore + 1);
        const std::string fs = mounted->type.empty() ? "Unknown" : mounted->type;
        std::string label = vendor + "-" + model;
        if (number != 0)
            label += "(" + std::to_string((unsigned)number) + ")";
        label += size_text(blocks) + "(" + fs + ")-PORT:" + port;

        json_t *row = json_object();
        json_object_set_new(row, "label", json_string_lossy(label));
        json_array_append_new(list.get(), row);
    }
    std::fclose(partitions);
    generic_response_status(list.get(), STATUS_OK);
    return 0;
}

// The state of the IP-to-MAC binding import: nothing while one runs, -18
// once for a failed one.
int ipbindmacs_exist()
{
    if (getIsDemoMode())
        return generic_response_status(nullptr, STATUS_DEMO_MODE), 0;
    if (!require_level(LEVEL_OPERATOR, check_authUser))
        return 0;
    if (is_directory(unit_path(IPBIND_RUNNING_DIR)))
        return 0;
    const std::string error_dir = unit_path(IPBIND_ERROR_DIR);
    if (is_directory(error_dir)) {
        // A link is removed, not what it points to.
        remove_tree(error_dir);
        return generic_response_status(nullptr, STATUS_IMPORT_FAILED), 0;
    }
    generic_response_status(nullptr, STATUS_OK);
    return 0;
}

// The system log and its numbered predecessors, up to the first number
// missing.
int get_sysloglist()
{
    if (!require_level(LEVEL_USER, check_authUser))
        return 0;
    json_ref list(json_array());
    add_syslog(list.get(), SYSLOG_BASE);
    for (int i = 1; i <= MAX_SYSLOG_NUMBER; ++i)
        if (!add_syslog(list.get(), std::string(SYSLOG_BASE) + "." + std::to_string(i)))
            break;
    generic_response_status(list.get(), STATUS_OK);
    return 0;
}

// The table wrote the attachment lines; this ends the header block.
int getSyslogFile()
{
    int level = check_authUser();
    if (level < LEVEL_OPERATOR) {
        std::fputs("\r\n", stdout);
        return generic_response_status(nullptr, level), 0;
    }
    const char *option = form_value("option");
    int fd = syslog_name_ok(option)
                 ? open((unit_path(SYSLOG_DIR) + option).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)
                 : -1;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            close(fd);
        std::fputs("\r\n", stdout);
        return 0;
    }
    // The log grows while it is sent: never more than the announced length.
    std::printf("Content-Length: %lld\r\n\r\n", (long long)st.st_size);
    char buf[65536];
    for (off_t left = st.st_size; left > 0;) {
        ssize_t n = read(fd, buf, (size_t)std::min<off_t>(left, sizeof buf));
        if (n <= 0)
            break;
        std::fwrite(buf, 1, (size_t)n, stdout);
        left -= n;
    }
    close(fd);
    return 0;
}

// Pings a host and leaves the transcript (standard output and standard
// error, as they came) in "/tmp/ping_<host>.txt", where the page reads it
// through commandTable.
int pingtrace()
{
    if (!require_level(LEVEL_OPERATOR, check_authUser))
        return 0;
    const char *type = form_value("type");
    const char *host = form_value("host");
    const char *count = form_value("count");
    const char *interval = form_value("interval");
    const bool ipv6 = type && std::strcmp(type, "ipv6") == 0;
    const int family = type && std::strcmp(type, "ipv4") == 0 ? AF_INET : AF_INET6;

    unsigned char addr[sizeof(in6_addr)];
    if (!host || (inet_pton(family, host, addr) != 1 && !host_name_ok(host)))
        return generic_response_status(nullptr, STATUS_FAILED), 0;
    if (!all_digits(count, 1, 10) || !all_digits(interval, 1, 10) || std::atoll(count) < 1 ||
        std::atoll(count) > MAX_PING_COUNT || std::atoll(interval) < 1)
        return generic_response_status(nullptr, STATUS_BAD_VALUE), 0;

    // Emptied before the program runs, then replaced by the transcript; a
    // link or file planted at the name is replaced, never written through.
    const std::string result = unit_path(std::string("/tmp/ping_") + host + ".txt");
    if (!write_file_atomic(result, "", RESULT_FILE_MODE))
        return generic_response_status(nullptr, STATUS_FAILED), 0;
    std::string transcript;
    run_options opts;
    opts.output = &transcript;
    opts.merge_stderr = true; // the page shows the program's complaints too
    int rc = run_program({ipv6 ? "/bin/ping6" : "/bin/ping", "-c", count, "-i", interval, host}, opts);
    const bool written = write_file_atomic(result, transcript, RESULT_FILE_MODE);
    generic_response_status(nullptr, rc == 0 && written ? STATUS_OK : STATUS_FAILED);
    return 0;
}

int autodiscovery_clear()
{
    return change_discovered_device(false);
}

int autodiscovery_account()
{
    return change_discovered_device(true);
}
