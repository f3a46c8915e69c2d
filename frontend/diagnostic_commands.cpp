// "commandTable": the pages' diagnostic and maintenance commands, chosen by
// number from a fixed table. A few entries take one operand from the
// request; it becomes one argument (or one file name), never shell text.
#include "frontend/diagnostic_commands.h"

#include <errno.h>
#include <fcntl.h>
#include <regex.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/files.h"
#include "frontend/frame.h"
#include "frontend/process.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "platform/unit_path.h"
#include "session/auth.h"

namespace {

// How an entry runs.
enum entry_kind {
    CONSTANT,     // the line as it stands, through the shell; no operand
    TMP_CAT,      // the operand names a file of /tmp: its content
    TMP_RM,       // ... deleted
    TMP_TAC,      // ... its lines last to first
    TMP_PROGRAM,  // the operand names a program of the line's folder
    PROGRAM_ARG,  // the line's words, the operand joined to the last one
    OPERAND_ARG,  // the line's words, the operand one more argument
    OUI_GREP,     // the lines of the line's file that match the operand, any case
    EMPTY_FILE,   // "echo > FILE": FILE replaced by a line end, never written through a link
};

struct command_entry {
    const char *line;
    entry_kind kind;
};

// Indexed by the command number; entry 0 is never used.
constexpr command_entry cmdTable[] = {
    {"", CONSTANT},
    {"cat /proc/net/arp | grep -v 0x0 | grep lan-", CONSTANT},
    {"/sbin/logread | tac", CONSTANT},
    {"/bin/show_routing", CONSTANT},
    {"arp -n | grep -E -v 'incomplete' | awk '{print $1\" \"$3\" \"$5\" \"$6\" \"$7\" \"$8}'", CONSTANT},
    {"/etc/status_neighbor6.sh", CONSTANT},
    {"dhcp_session.sh", CONSTANT},
    {"dhcp6s_table.sh", CONSTANT},
    {"iptstate -1 -t -p -o", CONSTANT},
    {"/etc/dataflow_chart", CONSTANT},
    {"/sbin/flush_arp", CONSTANT}, // 10
    {"arp -d", OPERAND_ARG},
    {"/etc/mailtest.sh", CONSTANT},
    {"/sbin/lighttp_gencrt.sh updateDate", CONSTANT},
    {"date1.sh", CONSTANT},
    {"cat /tmp/", TMP_CAT},
    {"rm /tmp/", TMP_RM},
    {"tac /tmp/", TMP_TAC},
    {"echo 3 > /proc/sys/vm/drop_caches", CONSTANT},
    {"/sbin/wcd.sh", CONSTANT},
    {"killall -16 status_update", CONSTANT}, // 20
    {"/etc/dataflow_block", CONSTANT},
    {"/sbin/ubf_record_remove", CONSTANT},
    {"/etc/ether-wake.sh", CONSTANT},
    {"/etc/init.d/syslog restart", CONSTANT},
    {"/usr/sbin/show_vpn_last", CONSTANT},
    {"/usr/sbin/show_vpn_history", CONSTANT},
    {"/usr/sbin/show_pppoe_last", CONSTANT},
    {"/usr/sbin/show_pppoe_history", CONSTANT},
    {"/usr/sbin/show_disks_status", CONSTANT},
    {"/usr/sbin/unmount_usb_disk", CONSTANT}, // 30
    {"/usr/sbin/mount_usb_disk", CONSTANT},
    {"tac /tmp/ddns_log.txt /tmp/ddns_log.txt.1 | /usr/bin/head -n 500", CONSTANT},
    {"cmm -c show stat qos", CONSTANT},
    {"/tmp/obj_de_ref/", TMP_PROGRAM},
    {"cat /var/state/network", CONSTANT},
    {"/etc/init.d/auto_discovery scan", CONSTANT},
    {"echo > /var/cvm/log.json 2>/dev/null", EMPTY_FILE},
    {"echo > /var/cvm/alert.json 2>/dev/null", EMPTY_FILE},
    {"conntrack -F;ip route flush cache", CONSTANT},
    {"/sbin/fpp_restart", CONSTANT}, // 40
    {"call_iptstate.sh nat", CONSTANT},
    {"call_iptstate.sh local", CONSTANT},
    {"call_iptstate.sh openport", CONSTANT},
    {"call_iptstate.sh vpn", CONSTANT},
    {"/etc/init.d/auto_discovery start", CONSTANT},
    {"/etc/init.d/auto_discovery stop", CONSTANT},
    {"/bin/show_statistic", CONSTANT},
    {"/sbin/switch_queue_sender STATISTIC CLEAR", CONSTANT},
    {"cat /data/upgrade/fw_ver", CONSTANT},
    {"cat /data/upgrade/app_ver", CONSTANT}, // 50
    {"cat /usr/share/xt_ipp2p/ver", CONSTANT},
    {"/usr/sbin/show_ftp_last", CONSTANT},
    {"pure-ftpwho -nb", CONSTANT},
    {"/bin/show_mac_address_wan", CONSTANT},
    {"/bin/show_mac_address_lan", CONSTANT},
    {"killall -10 syslog; killall -10 dataflow", CONSTANT},
    {"conntrack -F", CONSTANT},
    {"iptables -t mangle -Z", CONSTANT},
    {"/usr/sbin/show_ftp_history", CONSTANT},
    {"/bin/show_routing -6", CONSTANT}, // 60
    {"config_diff -l", CONSTANT},
    {"config_diff -c", CONSTANT},
    {"config_diff -r", CONSTANT},
    {"/sbin/show_filter_counter.sh IPF", CONSTANT},
    {"/sbin/show_filter_counter.sh IP6F", CONSTANT},
    {"/sbin/show_filter_counter.sh APPF", CONSTANT},
    {"/sbin/show_filter_counter.sh URLF", CONSTANT},
    {"iptables -Z", CONSTANT},
    {"ip6tables -t mangle -Z", CONSTANT},
    {"/etc/init.d/ucarp_mode renew_HA_status", CONSTANT}, // 70
    {"/etc/init.d/ucarp_mode show_HA_status", CONSTANT},
    {"/sbin/force_update_all.sh", CONSTANT},
    {"cat /etc/pat_ver", CONSTANT},
    {"cat /data/upgrade/pat_ver", CONSTANT},
    {"cat /etc/pat_log", CONSTANT},
    {"sh /sbin/reboot_show_ha_hint.sh", CONSTANT},
    {"cat /data/new_oui_uniq | grep -i", OUI_GREP},
    {"cat /data/upgrade/pat_info", CONSTANT},
    {"ls -al /var/status_PPPOE_data 2>/dev/null | wc -l;cat /proc/net/arp 2>/dev/null| wc -l; dhcp_session.sh "
     "2>/dev/null|wc -l; cat /var/ubf_record 2>/dev/null | wc -l",
     CONSTANT},
    {"awk '{print $3,$4}' /tmp/blockedip | sort | uniq", CONSTANT}, // 80
    {"ipset -L ban_list | grep \",\" | cut -d ',' -f 1", CONSTANT},
    {"cat /var/packet_monitor", CONSTANT},
    {"killall tcpdump", CONSTANT},
    {"/etc/init.d/fail_ban delete ", PROGRAM_ARG},
    {"rm -f /tmp/blockedip ; ipset -F ban_list", CONSTANT},
    {"uci set ucarp_mode.general.manual_status=enable", CONSTANT},
    {"ipset -L packet_monitor | tail -n +6", CONSTANT},
    {"/usr/sbin/portal_login_logger list", CONSTANT},
    {"/usr/sbin/portal_login_logger delete", CONSTANT},
    {"cat /tmp/status_dsl_monitor", CONSTANT}, // 90
    {"/usr/sbin/check_server_dnssec.sh", CONSTANT},
    {"/etc/init.d/dnsmasq restart", CONSTANT},
    {"date1.sh sec", CONSTANT},
};
static_assert(std::size(cmdTable) == 94);

// The command line with its operand stays within this length.
constexpr size_t MAX_COMMAND_LINE = 255;
// What the original command line refused in an operand.
constexpr char SHELL_CHARS[] = "><|;,$&%`()";
// What an operand that is one argument cannot hold either.
constexpr char ARGUMENT_CHARS[] = " \t'\"\\";

// A value from the request is logged with at most this many characters.
constexpr size_t MAX_LOGGED_VALUE = 128;

// A value from the request fit for a log line, cut to MAX_LOGGED_VALUE.
std::string logged_value(const char *text)
{
    return log_safe(std::string(text, strnlen(text, MAX_LOGGED_VALUE)).c_str());
}

// A line for the system log at priority 6.
void log_info(const std::string &text)
{
    syslog(LOG_INFO, "%s", text.c_str());
#ifndef WEBMGMT_DEVICE
    // A simulated unit has no log daemon of its own: the line goes to the
    // unit's log file, where the device's daemon keeps it.
    if (unit_root().empty())
        return;
    char stamp[32] = "";
    time_t now = time(nullptr);
    struct tm t;
    if (localtime_r(&now, &t))
        std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &t);
    const std::string line = std::string(stamp) + " switch " + program_invocation_short_name + ": " + text + "\n";
    int fd = open(unit_path("/data/log/syslog").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
        (void)!write(fd, line.data(), line.size());
        close(fd);
    }
#endif
}

// The entry number of "command": 1 to 93 in decimal digits; 0 otherwise.
size_t entry_number(const char *command)
{
    size_t n = command ? std::strlen(command) : 0;
    if (n == 0 || n > 3)
        return 0;
    for (size_t i = 0; i < n; ++i)
        if (!std::isdigit((unsigned char)command[i]))
            return 0;
    size_t number = (size_t)std::atoi(command);
    return number < std::size(cmdTable) ? number : 0;
}

bool names_tmp_file(entry_kind kind)
{
    return kind == TMP_CAT || kind == TMP_RM || kind == TMP_TAC || kind == TMP_PROGRAM;
}

// The files of /tmp that the interface leaves there for the browser, which
// reads (and clears) them through the table: a fixed beginning, one to
// `max` characters of `chars`, a fixed end. Nothing else of /tmp (the
// unit's state, lock and credential files) is reached.
struct result_file {
    const char *prefix, *suffix;
    const char *chars; // besides letters and digits
    size_t max;
};
constexpr result_file RESULT_FILES[] = {
    // "pingtrace": the transcript of a ping, named after the host (an
    // address of either family or a host name).
    {"ping_", ".txt", ".:-", 253},
};

bool result_file_name(std::string_view name)
{
    for (const result_file &r : RESULT_FILES) {
        if (!name.starts_with(r.prefix) || !name.ends_with(r.suffix))
            continue;
        const size_t begin = std::strlen(r.prefix), end = name.size() - std::strlen(r.suffix);
        if (end <= begin || end - begin > r.max)
            continue;
        bool ok = true;
        for (size_t i = begin; ok && i < end; ++i)
            ok = std::isalnum((unsigned char)name[i]) || std::strchr(r.chars, name[i]);
        if (ok)
            return true;
    }
    return false;
}

bool names_result_file(entry_kind kind)
{
    return kind == TMP_CAT || kind == TMP_RM || kind == TMP_TAC;
}

// One argument, not an option, without shell text; for an entry that names
// a file of its folder, one name of that folder.
bool operand_ok(const command_entry &entry, const char *operand)
{
    if (entry.kind == CONSTANT || entry.kind == EMPTY_FILE || operand[0] == '-' || std::strstr(operand, "..") ||
        std::strlen(entry.line) + std::strlen(operand) > MAX_COMMAND_LINE)
        return false;
    for (const char *p = operand; *p; ++p) {
        if ((unsigned char)*p < 0x20 || *p == 0x7f || std::strchr(SHELL_CHARS, *p) || std::strchr(ARGUMENT_CHARS, *p))
            return false;
        if (*p == '/' && names_tmp_file(entry.kind))
            return false;
    }
    return !names_result_file(entry.kind) || result_file_name(operand);
}

// The output as the command runner hands it on: the last character cut
// when it is white space.
std::string trimmed(std::string text)
{
    if (!text.empty() && std::isspace((unsigned char)text.back()))
        text.pop_back();
    return text;
}

std::vector<std::string> words_of(std::string_view line)
{
    std::vector<std::string> words;
    for (size_t i = 0; i < line.size();) {
        size_t end = line.find(' ', i);
        if (end == std::string_view::npos)
            end = line.size();
        if (end > i)
            words.emplace_back(line.substr(i, end - i));
        i = end + 1;
    }
    return words;
}

// A regular file of the unit with no other name, never through a link; false
// otherwise. What is read is the file that was checked: the same
// descriptor, never the path a second time.
bool read_regular_file(const std::string &real_path, std::string &out)
{
    int fd = open(real_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
    out.clear();
    char buf[16384];
    ssize_t n = 0;
    while (ok && (n = read(fd, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            out.append(buf, size_t(n));
    }
    close(fd);
    return ok;
}

// "tac": the lines last to first, each with the line end it had.
std::string lines_reversed(const std::string &text)
{
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < text.size();) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(std::string_view(text).substr(start, end - start));
        start = end;
    }
    std::string out;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        out.append(*it);
    return out;
}

// "grep -i PATTERN": the matching lines, each with a line end.
std::string matching_lines(const std::string &text, const char *pattern)
{
    regex_t re;
    if (regcomp(&re, pattern, REG_ICASE | REG_NOSUB) != 0)
        return {};
    std::string out;
    for (size_t start = 0; start < text.size();) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string::npos ? text.size() : nl;
        std::string line = text.substr(start, end - start);
        if (regexec(&re, line.c_str(), 0, nullptr, 0) == 0)
            out += line + "\n";
        start = end + 1;
    }
    regfree(&re);
    return out;
}


std::string run_words(const std::vector<std::string> &words)
{
    if (words.empty() || !may_run_program(words[0].c_str()))
        return {};
    std::vector<const char *> argv;
    for (const std::string &w : words)
        argv.push_back(w.c_str());
    std::string out;
    run_options opts;
    opts.output = &out;
    run_program(argv, opts);
    return trimmed(std::move(out));
}


std::vector<std::string> with_operand(std::vector<std::string> words, const char *operand)
{
    words.emplace_back(operand);
    return words;
}

// What the entry writes; `operand` is nullptr when there is none.
std::string run_entry(const command_entry &entry, const char *operand)
{
    const std::vector<std::string> words = words_of(entry.line);
    std::string text;
    switch (entry.kind) {
    case CONSTANT:
        return run_constant_line(entry.line);
    case EMPTY_FILE:
        write_file_atomic(unit_path(words[2]), "\n", 0644);
        return {};
    case TMP_CAT:
        if (operand && read_regular_file(unit_path(words[1] + operand), text))
            return trimmed(std::move(text));
        return {};
    case TMP_RM:
        if (operand)
            unlink(unit_path(words[1] + operand).c_str());
        return {};
    case TMP_TAC:
        if (operand && read_regular_file(unit_path(words[1] + operand), text))
            return trimmed(lines_reversed(text));
        return {};
    case OUI_GREP:
        if (operand && read_regular_file(unit_path(words[1]), text))
            return trimmed(matching_lines(text, operand));
        return {};
    case OPERAND_ARG:
        if (!operand)
            return run_constant_line(entry.line);
        return run_words(with_operand(words, operand));
    case TMP_PROGRAM:
        if (!operand)
            return {};
        [[fallthrough]];
    case PROGRAM_ARG: {
        std::vector<std::string> argv = words;
        if (operand) {
            if (entry.line[std::strlen(entry.line) - 1] == ' ')
                argv.emplace_back(operand);
            else
                argv.back() += operand;
        }
        return run_words(argv);
    }
    }
    return {};
}

} // namespace

// The output is raw text; the row writes the plain-text header.
int commandTable()
{
    if (!std::getenv("HTTP_REFERER"))
        return generic_response_status(nullptr, STATUS_NO_REFERER), 0;
    const int level = check_authUser();
    if (level < LEVEL_USER)
        return generic_response_status(nullptr, level), 0;
    const char *command = form_value("command");
    const size_t number = entry_number(command);
    if (number == 0) {
        log_info("Invalid command : " + logged_value(command ? command : "(null)"));
        return generic_response_status(nullptr, STATUS_NO_REFERER), 0;
    }
    const command_entry &entry = cmdTable[number];
    if (entry.kind == TMP_RM && level < LEVEL_OPERATOR)
        return generic_response_status(nullptr, level), 0;
    const char *parameter = form_value("parameter");
    const char *operand = parameter;
    // The blanks between the line and an operand that is a word of its own
    // are the shell's separator on the device.
    if (operand && entry.kind == OPERAND_ARG)
        operand += std::strspn(operand, " ");
    if (operand && !*operand)
        operand = nullptr; // appends nothing
    if (operand && !operand_ok(entry, operand)) {
        log_info(std::string("Invalid command: ") + entry.line + logged_value(parameter));
        return generic_response_status(nullptr, STATUS_NO_REFERER), 0;
    }
    const std::string out = run_entry(entry, operand);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
