// The small system commands of the command table, run as the web server runs
// the program, against a fresh simulated unit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cgi_process.h"
#include "tests/support/files.h"
#include "tests/support/login_client.h"
#include "tests/support/page_client.h"

namespace {

constexpr char HTML[] = "Content-type: text/html\r\n\r\n";
constexpr char PLAIN[] = "Content-type: text/plain\r\n\r\n";
// Status, listing and discovered-device actions answer with this header, followed either by an
// envelope or by a file's text as it stands.
constexpr char JSON[] = "Content-type: text/json\r\n\r\n";
// Added to command-table requests. A command-table request sent without it is refused with -17
// even before the session is looked at, as CommandTableRefusals shows.
constexpr char REFERER[] = "HTTP_REFERER=http://192.168.1.254/index.html";

// Builds only the first two header lines of a download reply; each expected value then adds a
// length line and the blank line, or just the blank line when no file is sent. The name is put in
// unchanged, so the expected values already hold the name as the program cleans it.
std::string zip_header(const std::string &name)
{
    return "Content-type: application/zip\r\nContent-Disposition: attachment; filename=" + name + "\r\n";
}

// Every TEST_F gets a new fixture, so each test starts from a fresh unit and fresh sessions; only
// the loops inside one test share state, which is why they reset files at the top of each case.
class SystemCommandsTest : public ::testing::Test {
  protected:
    // Holds the simulated root. Paths given to the helpers are relative to this root, and
    // unit.path maps them to real paths for the system calls made directly.
    test_unit unit;
    // Members are built in declaration order, so unit exists before its sessions are stored.
    // Moving these lines above unit would call stored_session on an unbuilt unit. Level 1 is too
    // low for deleting, pinging or downloading.
    const std::string user = stored_session(unit, 1);
    // Level 4 session: this is the level the tests use for deleting result files, pinging,
    // downloading logs and editing discovered devices.
    const std::string oper = stored_session(unit, 4);

    // An empty cookie means a plain request with no session, which is how the tests reach actions
    // that need no level and check the -10 refusals. The reply's raw member holds the header and
    // body exactly as printed.
    cgi_reply send(const form_fields &form, const std::string &cookie = "", std::vector<std::string> env = {})
    {
        // The choice rests only on whether the cookie is empty, so a test cannot send an empty
        // cookie header.
        cgi_request req = cookie.empty() ? get_request(unit.root(), form) : session_request(unit.root(), cookie, form);
        // Extra entries go after those the request builder sets, for example TZ=UTC for the syslog
        // dates or the referer for the command table.
        req.env.insert(req.env.end(), env.begin(), env.end());
        return run_cgi(req);
    }
    // A stand-in program of the unit: a shell script.
    void tool(const std::string &system_path, const std::string &body)
    {
        // Writes a shell script at the unit path. The body follows the interpreter line and a
        // newline, so bodies of several lines work.
        unit.write_file(system_path, "#!/bin/sh\n" + body + "\n");
        ASSERT_EQ(chmod(unit.path(system_path).c_str(), 0755), 0);
    }
    // remove_all returns quietly when nothing is there, and it deletes a symbolic link itself, not
    // its target. That lets the tests clear planted links and missing paths alike before each
    // case.
    void remove(const std::string &system_path) { std::filesystem::remove_all(unit.path(system_path)); }
};

// Actions that answer without any session; each is sent with no cookie and no referer.
TEST_F(SystemCommandsTest, CommandsWithoutLevel)
{
    // The folder is emptied first so that only the files created below can appear in the list.
    remove("/www/langs");
    // Worked through the filter: lang_fr.txt.bak, lang_txt and xlang_it.txt hold "lang_" and a
    // "txt" preceded by some character, so they are kept. lang_ja.tx has no "txt", readme.txt has
    // no "lang_", and txt_lang_a has "txt" only at its start, so all three are dropped.
    // .lang_hidden.txt matches both patterns but is missing from the expected list, so names
    // starting with a dot are not listed.
    for (const char *name : {"lang_en.txt", "lang_fr.txt.bak", "xlang_it.txt", "lang_txt", "readme.txt",
                             "lang_ja.tx", ".lang_hidden.txt", "txt_lang_a", "lang_de.txt"})
        unit.write_file(std::string("/www/langs/") + name, "");
    // One row per action: the reply's expected body and which of the three headers it carries.
    struct {
        const char *action, *raw_after_header;
        const char *header;
    } cases[] = {
        // "lang_" and, apart, "txt" after any character: as "grep lang_ | grep .txt".
        {"langlist", "lang_de.txt\nlang_en.txt\nlang_fr.txt.bak\nlang_txt\nxlang_it.txt\n", PLAIN},
        {"get_serial_number", "", HTML},
        {"get_loader_version", "loader=1.0.0.1\n", HTML},
        {"system_show_sdn", "0", HTML},
        {"system_support_stacking", "0", HTML},
    };
    // Each action is checked separately, and the action name is streamed in so a failure shows
    // which one broke.
    for (const auto &c : cases)
        EXPECT_EQ(send({{"action", c.action}}).raw, std::string(c.header) + c.raw_after_header) << c.action;
    EXPECT_EQ(unit.read_file("/var/sim/tools.log"), "/usr/sbin/fw_printenv\tloader\n");
}

// get_ui_model and json_leds_status both depend on the unit's version file; the second also writes
// a model file.
TEST_F(SystemCommandsTest, ModelFromTheVersionFile)
{
    // The answer json_leds_status gives for a known model: one empty object in the data and status
    // 0.
    const std::string switch_leds = std::string(JSON) + envelope("[{}]", 0);
    struct {
        const char *version; // nullptr: no file
        const char *model;
        std::string leds;
        const char *stored; // the model file json_leds_status leaves
    } cases[] = {
        {"SWS-2804P\n1.0.0.1\n", "24-Port Gigabit PoE+ Managed Switch with 4 10G SFP+", switch_leds, "SWS-2804P\n"},
        {"SWS-1204X", "12-Port 10G Managed Switch with 4 10G SFP+", switch_leds, "SWS-1204X"},
        {"SWS-2804P \n", "Unknow Model", switch_leds, "SWS-2804P \n"},
        {"sws-2804p\n", "Unknow Model", switch_leds, "sws-2804p\n"},
        {"1.0.0.1", "Unknow Model", switch_leds, "1.0.0.1"},
        {nullptr, "Unknow Model", std::string(JSON) + envelope(-1), ""},
    };
    // Each case removes the version file and recreates the model file, so no case depends on the
    // previous one.
    for (const auto &c : cases) {
        remove("/etc/version");
        if (c.version)
            unit.write_file("/etc/version", c.version);
        // Made afresh, not appended to.
        unit.write_file("/tmp/model_storage", "stale\n");
        // A label for the failure messages, because a null version cannot be streamed.
        const std::string name = c.version ? c.version : "(none)";
        // Only an exact first line maps to a model. A trailing blank, lower case, or a version
        // number on the first line all give the unknown answer.
        EXPECT_EQ(send({{"action", "get_ui_model"}}).raw, std::string(HTML) + c.model) << name;
        // With a version file present the LED answer is the same in every case, even for unknown
        // models. Only a missing file gives -1.
        EXPECT_EQ(send({{"action", "json_leds_status"}}).raw, c.leds) << name;
        EXPECT_EQ(unit.read_file("/tmp/model_storage"), c.stored) << name;
    }
    // A link in its place is replaced, not written through.
    remove("/tmp/model_storage");
    unit.write_file("/etc/version", "SWS-2804P\n");
    unit.write_file("/data/keep", "kept");
    // The model file's name now points at another file under /data; the checks below need that
    // target to stay as it was.
    ASSERT_EQ(symlink(unit.path("/data/keep").c_str(), unit.path("/tmp/model_storage").c_str()), 0);
    EXPECT_EQ(send({{"action", "json_leds_status"}}).raw, switch_leds);
    // The target still holds its own text, so the program did not write through the link.
    EXPECT_EQ(unit.read_file("/data/keep"), "kept");
    // Because keep is unchanged, this content shows that the name now refers to a new regular
    // file.
    EXPECT_EQ(unit.read_file("/tmp/model_storage"), "SWS-2804P\n");
}

// Both actions use the same interface status file: status_init reports whether it parses, and
// status_system_interface returns its text.
TEST_F(SystemCommandsTest, InterfaceStatusFile)
{
    struct {
        const char *content; // nullptr: no file
        int init_status;
    } cases[] = {
        {"{\"system\": [{\"section\": \"general\"}]}\n", 0},
        {"{\"system\": [", 2},
        {nullptr, 2},
    };
    // Each case starts by removing the file, so the missing-file case really has no file.
    for (const auto &c : cases) {
        remove("/var/status_system_interface");
        if (c.content)
            unit.write_file("/var/status_system_interface", c.content);
        // A label for the failure messages; it stands in for a null content pointer.
        const std::string name = c.content ? c.content : "(none)";
        // A file that parses gives 0. Truncated JSON and a missing file both give 2, so this
        // status does not tell those two apart.
        EXPECT_EQ(send({{"action", "status_init"}}).raw, std::string(JSON) + envelope(c.init_status)) << name;
        // Needs a session. The file's text is returned as it is, even when it does not parse, and
        // an empty body is returned when the file is missing.
        EXPECT_EQ(send({{"action", "status_system_interface"}}, user).raw,
                  std::string(JSON) + (c.content ? c.content : ""))
            << name;
    }
}

// Each row either sends no session and expects -10, or sends the level-1 user where more is needed
// and expects 1. The reply keeps the header type the action normally uses.
TEST_F(SystemCommandsTest, RefusedBelowTheirLevel)
{
    struct {
        form_fields form;
        // False sends the form with no cookie at all.
        bool as_user; // else without a session
        std::string raw;
    } cases[] = {
        {{{"action", "status_system_interface"}}, false, std::string(JSON) + envelope(-10)},
        {{{"action", "jsonstatus"}, {"usefile", "/var/status_system_interface"}, {"table", "system"}},
         false,
         std::string(JSON) + envelope(-10)},
        {{{"action", "get_items"}, {"option", "volume"}}, false, std::string(JSON) + envelope(-10)},
        {{{"action", "get_sysloglist"}}, false, std::string(JSON) + envelope(-10)},
        {{{"action", "commandTable"}, {"command", "15"}, {"parameter", "x"}}, false,
         std::string(PLAIN) + envelope(-10)},
        {{{"action", "ipbindmacs_exist"}}, true, std::string(HTML) + envelope(1)},
        {{{"action", "pingtrace"}, {"type", "ipv4"}, {"host", "192.168.1.1"}, {"count", "1"}, {"interval", "1"}},
         true,
         std::string(HTML) + envelope(1)},
        {{{"action", "getSyslogFile"}, {"option", "syslog"}}, true,
         zip_header("syslog") + "\r\n" + envelope(1)},
        {{{"action", "getSyslogFile"}, {"option", "syslog"}}, false,
         zip_header("syslog") + "\r\n" + envelope(-10)},
    };
    // Every row carries the referer, so a refusal here comes from the level check, not the referer
    // check. The first form field names the action in the failure messages.
    for (const auto &c : cases)
        EXPECT_EQ(send(c.form, c.as_user ? user : "", {REFERER}).raw, c.raw) << c.form[0].second;
    EXPECT_FALSE(unit.exists("/var/sim/tools.log"));
    // The refused ping must not leave its result file.
    EXPECT_FALSE(unit.exists("/tmp/ping_192.168.1.1.txt"));
}

// Every row breaks exactly one field of an otherwise valid request, and every row must get -2
// before anything is run or written.
TEST_F(SystemCommandsTest, JsonStatusRefusesBeforeRunningAnything)
{
    // Taken so the end of the test can show the file was not rebuilt. read_file returns
    // "<missing>" for an absent file, so the comparison also works on that string.
    const std::string before = unit.read_file("/var/status_system_interface");
    // A request that passes every check. The last part of the test shows it is accepted only while
    // the script is on the unit's list.
    const form_fields good = {{"action", "jsonstatus"},
                              {"usefile", "/var/status_system_interface"},
                              {"table", "system"},
                              {"usescript", "/sbin/status_system_interface.sh"},
                              {"option", "all"}};
    struct {
        const char *name, *field, *value; // value nullptr: the field left out
    } cases[] = {
        {"another file", "usefile", "/var/session.json"},
        {"allowed file by another name", "usefile", "/var/../var/status_system_interface"},
        {"no table", "table", nullptr},
        {"no file", "usefile", nullptr},
        {"relative script", "usescript", "sbin/status_system_interface.sh"},
        {"script not in the list", "usescript", "/bin/ping"},
        {"shell text in the script", "usescript", "/sbin/status_system_interface.sh;id"},
        {"blank in the option", "option", "a b"},
        {"slash in the option", "option", "a/b"},
        {"option that is an option of the script", "option", "--help"},
        {"option beginning with a dash", "option", "-x"},
        {"table leaving the cache folder", "table", "../../etc/x"},
        {"control character in the table", "table", "sys\ntem"},
        // A table names a file of the cache folder: letters, digits, "_" and "-".
        {"slash in the table", "table", "a/b"},
        {"backslash in the table", "table", "a\\b"},
        {"dot in the table", "table", "system.json"},
        {"blank in the table", "table", "sys tem"},
    };
    // Copies the valid form in order, replacing the named field with the case's value or leaving
    // it out when the value is null.
    for (const auto &c : cases) {
        form_fields form;
        for (const auto &[name, value] : good)
            if (name != c.field)
                form.push_back({name, value});
            else if (c.value)
                form.push_back({name, c.value});
        // -2 for every case, whichever field is wrong.
        EXPECT_EQ(send(form, user).raw, std::string(JSON) + envelope(-2)) << c.name;
    }
    // The script never ran for any refused case.
    EXPECT_FALSE(unit.exists("/var/sim/tools.log"));
    // The status file was neither deleted nor rebuilt.
    EXPECT_EQ(unit.read_file("/var/status_system_interface"), before);
    // The cache folder was not even created by a refused request.
    EXPECT_FALSE(unit.exists("/tmp/log"));

    // The list of scripts is the unit's setting.
    ASSERT_EQ(unit.switchsim("set", {"sys.statusScripts", "/sbin/network_interface.sh"}), 0);
    // The form is unchanged, yet it is now refused with -2.
    EXPECT_EQ(send(good, user).raw, std::string(JSON) + envelope(-2));
    EXPECT_FALSE(unit.exists("/var/sim/tools.log"));
}

TEST_F(SystemCommandsTest, JsonStatusRebuildsSelectsAndCaches)
{
    // Rebuilds the file from nothing: the old one is gone before it runs.
    tool("/sbin/status_system_interface.sh",
         "printf '%s\\n' \"$*\" >>\"$SWITCH_ROOT/var/sim/tools.log\"\n"
         "f=\"$SWITCH_ROOT/var/status_system_interface\"\n"
         "[ -e \"$f\" ] && exit 1\n"
         "printf '{\"system\": [{\"section\": \"general\", \"args\": \"%s\"}], \"ports\": [{\"section\": \"GE1\", "
         "\"link\": \"up\"}, {\"section\": \"GE2\", \"link\": \"down\"}]}' \"$*\" >\"$f\"");
    // The cache name is "jsonstatus_", then usefile with every slash turned into "_", then "_",
    // the table and ".json": /var/status_system_interface with table system becomes
    // jsonstatus__var_status_system_interface_system.json. A later test shows that dots in usefile
    // are kept.
    const std::string cache = "/tmp/log/jsonstatus__var_status_system_interface_";
    struct {
        const char *table, *option, *section; // nullptr: left out
        std::string reply;                    // after the header
        std::string cache_file, cached;
    } cases[] = {
        {"system", "all", nullptr, envelope(R"([{"section": "general", "args": "all json"}])", 0),
         cache + "system.json", envelope(R"([{"section": "general", "args": "all json"}])", 0)},
        {"system", nullptr, nullptr, envelope(R"([{"section": "general", "args": "json"}])", 0),
         cache + "system.json", envelope(R"([{"section": "general", "args": "json"}])", 0)},
        {"ports", "x", "GE2", envelope(R"([{"section": "GE2", "link": "down"}])", 0), cache + "ports.json",
         envelope(R"([{"section": "GE2", "link": "down"}])", 0)},
        {"ports", "x", "GE9", envelope("[{}]", -5), cache + "ports.json", envelope("[{}]", 0)},
        {"nothing", "x", "GE1", envelope(-5), cache + "nothing.json", envelope(0)},
        {"nothing", "x", nullptr, envelope(0), cache + "nothing.json", envelope(0)},
        {"a_b-c", "x", nullptr, envelope(0), cache + "a_b-c.json", envelope(0)},
    };
    // The expected tool log, built up case by case.
    std::string log;
    for (const auto &c : cases) {
        form_fields form = {{"action", "jsonstatus"},
                            {"usefile", "/var/status_system_interface"},
                            {"table", c.table},
                            {"usescript", "/sbin/status_system_interface.sh"}};
        if (c.option)
            form.push_back({"option", c.option});
        if (c.section)
            form.push_back({"section", c.section});
        // Table and section, with "-" when no section is sent, to label failures.
        const std::string name = std::string(c.table) + "/" + (c.section ? c.section : "-");
        // A section filters the table to the matching rows. An unknown section gives [{}] with -5
        // when the table exists, and a bare -5 when it does not. A missing table with no section
        // gives an empty envelope with 0.
        EXPECT_EQ(send(form, user).raw, std::string(JSON) + c.reply) << name;
        // The cache holds the selected data with status 0 even when the reply carried -5. For
        // example, section GE9 on ports returns -5 but caches [{}] with 0.
        EXPECT_EQ(unit.read_file(c.cache_file), c.cached) << name;
        // The script runs in every case, so an existing cache never saves a run. Its arguments are
        // the option, if any, and then "json": option "x" logs "x json", and no option logs
        // "json".
        log += std::string(c.option ? c.option : "") + (c.option ? " " : "") + "json\n";
    }
    // Compares the whole log at once, so the script must have run once per case in table order.
    EXPECT_EQ(unit.read_file("/var/sim/tools.log"), log);

    // Without a script the file is read as it is; one that does not parse
    // is not cached.
    unit.write_file("/var/network_interface.json", R"({"interface": [{"section": "lan"}]})");
    // Field index 2 is the table; the line changing the table below relies on this order.
    form_fields form = {{"action", "jsonstatus"}, {"usefile", "/var/network_interface.json"}, {"table", "interface"}};
    EXPECT_EQ(send(form, user).raw, std::string(JSON) + envelope(R"([{"section": "lan"}])", 0));
    // Shows the cache name keeping the dot: network_interface.json stays as it is inside the name.
    EXPECT_EQ(unit.read_file("/tmp/log/jsonstatus__var_network_interface.json_interface.json"),
              envelope(R"([{"section": "lan"}])", 0));
    // Replaced by text that does not parse, to show that a failed parse is neither answered with
    // data nor cached.
    unit.write_file("/var/network_interface.json", "{");
    form[2].second = "other";
    // -5 for a file that does not parse.
    EXPECT_EQ(send(form, user).raw, std::string(JSON) + envelope(-5));
    EXPECT_FALSE(unit.exists("/tmp/log/jsonstatus__var_network_interface.json_other.json"));
    // The log is unchanged, so no script ran for requests without usescript.
    EXPECT_EQ(unit.read_file("/var/sim/tools.log"), log);
}

// The cache folder must not be followed through a link, and it must not grow past its limit with
// new tables.
TEST_F(SystemCommandsTest, JsonStatusCacheStaysInItsFolder)
{
    unit.write_file("/var/network_interface.json", R"({"interface": [{"section": "lan"}]})");
    const std::string reply = std::string(JSON) + envelope(R"([{"section": "lan"}])", 0);
    const std::string cached = envelope(R"([{"section": "lan"}])", 0);
    // Sends a jsonstatus request for the given table under the user session, reading the interface
    // file with no script.
    auto ask = [&](const char *table) {
        return send({{"action", "jsonstatus"}, {"usefile", "/var/network_interface.json"}, {"table", table}}, user)
            .raw;
    };
    const std::string prefix = "/tmp/log/jsonstatus__var_network_interface.json_";

    // A cache folder replaced by a link is not followed.
    unit.write_file("/data/elsewhere/keep", "kept");
    // The cache folder is replaced by a link to another folder before the first request. The reply
    // is still the normal data.
    ASSERT_EQ(symlink(unit.path("/data/elsewhere").c_str(), unit.path("/tmp/log").c_str()), 0);
    EXPECT_EQ(ask("interface"), reply);
    // The linked folder still holds only its own file, so no cache file was written through the
    // link.
    EXPECT_EQ(list_dir(unit.path("/data/elsewhere")), std::vector<std::string>{"keep"});
    // Removes the link itself; remove_all does not descend through it.
    remove("/tmp/log");

    // The folder holds a bounded number of cache files: a new table is not
    // added to a full folder, a table it holds is still refreshed.
    for (int i = 0; i < 63; ++i)
        unit.write_file("/tmp/log/jsonstatus_x_" + std::to_string(i) + ".json", "old");
    // Not named like a cache file. With the 63 filler files and the table's own file the folder
    // holds 65 entries, which is the count checked below.
    unit.write_file("/tmp/log/other.log", "not a cache file");
    // A cache file that already exists for this table, holding stale text.
    unit.write_file(prefix + "interface.json", "old");
    EXPECT_EQ(ask("interface"), reply);
    // The existing table's cache is rewritten, even though the folder is full.
    EXPECT_EQ(unit.read_file(prefix + "interface.json"), cached);
    // A table missing from the file answers with 0, but in a full folder its cache file is not
    // created.
    EXPECT_EQ(ask("new_table"), std::string(JSON) + envelope(0));
    EXPECT_FALSE(unit.exists(prefix + "new_table.json"));
    // Still 65 entries: the refused new table added nothing.
    EXPECT_EQ(list_dir(unit.path("/tmp/log")).size(), 65u);
    // One filler file goes, which leaves room for one more cache file.
    remove("/tmp/log/jsonstatus_x_0.json");
    EXPECT_EQ(ask("new_table"), std::string(JSON) + envelope(0));
    // Now the new table's cache is written, holding the same empty envelope it answered with.
    EXPECT_EQ(unit.read_file(prefix + "new_table.json"), envelope(0));
}

// A refused value is logged cut to a bounded length: a long request no
// longer grows the system log by its own size.
TEST_F(SystemCommandsTest, CommandTableRefusalsLogBoundedLines)
{
    // 64 KiB of one character: far longer than any log line the program may write.
    const std::string huge(65536, 'A');
    struct {
        std::string command, parameter; // parameter "" left out
        std::string logged;             // the line's beginning
    } cases[] = {
        {huge, "", "Invalid command : AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
        {"15", huge, "Invalid command: cat /tmp/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
        {"2", ";" + huge, "Invalid command: /sbin/logread | tac;AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    };
    // Each case looks only at what its own request added to the log.
    for (const auto &c : cases) {
        // May be "<missing>" when the log does not exist yet; the offset below handles that case.
        const std::string before = unit.read_file("/data/log/syslog");
        form_fields form = {{"action", "commandTable"}, {"command", c.command}};
        if (!c.parameter.empty())
            form.push_back({"parameter", c.parameter});
        // All three are refused with -17, whether the number or the parameter is bad.
        EXPECT_EQ(send(form, user, {REFERER}).raw, std::string(PLAIN) + envelope(-17)) << c.logged;
        std::string after = unit.read_file("/data/log/syslog");
        // read_file's placeholder for an absent file is turned into empty text, so the substring
        // below is taken from real content.
        if (after == "<missing>")
            after.clear();
        // Skips what the log already held, so the checks below see only the new line.
        const std::string added = after.substr(before == "<missing>" ? 0 : before.size());
        // The line starts with the program's tag and the message. The value that follows the
        // message is cut short, yet its first characters are still there.
        EXPECT_NE(added.find(std::string("webmgmt.cgi: ") + c.logged), std::string::npos) << c.logged;
        // Under 512 bytes, although the refused value was 65536.
        EXPECT_LT(added.size(), 512u) << c.logged;
        // Exactly one newline: one refusal adds one log line, and that line ends the addition.
        EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << c.logged;
    }
}

TEST_F(SystemCommandsTest, PingTrace)
{
    const char *body = "printf '%s %s\\n' \"$NAME\" \"$*\"\n"
                       "case $5 in 192.0.2.*) exit 1 ;; *.invalid) echo \"ping: bad address '$5'\" >&2; exit 1 ;; esac";
    // The same body serves both programs; only NAME differs, and it is the first word of each
    // transcript.
    tool("/bin/ping", std::string("NAME=ping\n") + body);
    tool("/bin/ping6", std::string("NAME=ping6\n") + body);
    // 254 characters in all. With "ping_" and ".txt" around it the file name would be 263 bytes,
    // so it is refused.
    const std::string long_name = std::string(250, 'a') + ".com";
    // The longest name whose result file name the file system holds.
    const std::string longest = std::string(242, 'b') + ".com";
    // 242 + 4 = 246 characters, and 5 + 246 + 4 = 255 bytes of file name, the length of a name
    // that a common Linux file system still holds.
    const std::string longest_transcript = "ping -c 1 -i 1 " + longest + "\n";
    struct {
        const char *type, *host, *count, *interval; // nullptr: left out
        int status;
        const char *transcript; // nullptr: no result file
    } cases[] = {
        {"ipv4", "192.168.1.1", "2", "1", 0, "ping -c 2 -i 1 192.168.1.1\n"},
        {"ipv6", "fe80::1", "1000", "10", 0, "ping6 -c 1000 -i 10 fe80::1\n"},
        {"ipv4", "switch-2.example", "1", "1", 0, "ping -c 1 -i 1 switch-2.example\n"},
        {"ipv4", "192.0.2.7", "1", "1", -1, "ping -c 1 -i 1 192.0.2.7\n"},
        // What the program writes to standard error is in the file too.
        {"ipv4", "nowhere.invalid", "1", "1", -1,
         "ping -c 1 -i 1 nowhere.invalid\nping: bad address 'nowhere.invalid'\n"},
        // Any other type: the IPv4 program, the IPv6 address family.
        {"", "::1", "1", "1", 0, "ping -c 1 -i 1 ::1\n"},
        {"ipv4", "::1", "1", "1", -1, nullptr},
        {"ipv4", longest.c_str(), "1", "1", 0, longest_transcript.c_str()},
        {"ipv4", "1.2.3.4;reboot", "1", "1", -1, nullptr},
        {"ipv4", "-f", "1", "1", -1, nullptr},
        {"ipv4", "a b", "1", "1", -1, nullptr},
        {"ipv4", long_name.c_str(), "1", "1", -1, nullptr},
        {"ipv4", nullptr, "1", "1", -1, nullptr},
        {"ipv4", "192.168.1.2", "12345678901", "1", -2, nullptr},
        {"ipv4", "192.168.1.2", "0", "1", -2, nullptr},
        {"ipv4", "192.168.1.2", "1001", "1", -2, nullptr},
        {"ipv4", "192.168.1.2", "1", "0", -2, nullptr},
        {"ipv4", "192.168.1.2", "1", "0.5", -2, nullptr},
        {"ipv4", "192.168.1.2", nullptr, "1", -2, nullptr},
        {"ipv4", "192.168.1.2", "1", nullptr, -2, nullptr},
    };
    // The type field is always sent, even when it is empty; host, count and interval are sent only
    // when given.
    for (const auto &c : cases) {
        form_fields form = {{"action", "pingtrace"}, {"type", c.type}};
        if (c.host)
            form.push_back({"host", c.host});
        if (c.count)
            form.push_back({"count", c.count});
        if (c.interval)
            form.push_back({"interval", c.interval});
        // Used in the result file's name and as the failure label.
        const std::string host = c.host ? c.host : "(none)";
        // The operator session: from RefusedBelowTheirLevel, a level-1 user gets 1 here. A failed
        // ping gives -1 and a bad count or interval gives -2. Count runs from 1 to 1000, and the
        // interval must be a whole number of at least 1.
        EXPECT_EQ(send(form, oper).raw, std::string(HTML) + envelope(c.status)) << host;
        // Only cases that actually ran the program have a transcript; for refused hosts the final
        // listing shows no file was left.
        if (c.transcript) {
            EXPECT_EQ(unit.read_file("/tmp/ping_" + host + ".txt"), c.transcript) << host;
        }
    }
    // Besides the hardware monitor's status file of every unit.
    EXPECT_EQ(list_dir(unit.path("/tmp")),
              (std::vector<std::string>{"monitor_status.json", "ping_192.0.2.7.txt", "ping_192.168.1.1.txt",
                                        "ping_::1.txt", "ping_" + longest + ".txt", "ping_fe80::1.txt",
                                        "ping_nowhere.invalid.txt", "ping_switch-2.example.txt"}));

    // The result file is never written through a link: the link is
    // replaced.
    unit.write_file("/data/keep", "kept");
    // A link at the result name for a new host, pointing at a file that must stay untouched.
    ASSERT_EQ(symlink(unit.path("/data/keep").c_str(), unit.path("/tmp/ping_10.0.0.1.txt").c_str()), 0);
    // The ping still succeeds with the link in place.
    EXPECT_EQ(send({{"action", "pingtrace"}, {"type", "ipv4"}, {"host", "10.0.0.1"}, {"count", "1"}, {"interval", "1"}},
                   oper)
                  .raw,
              std::string(HTML) + envelope(0));
    // The link's target was not written.
    EXPECT_EQ(unit.read_file("/data/keep"), "kept");
    // The result name now holds the new transcript as its own file.
    EXPECT_EQ(unit.read_file("/tmp/ping_10.0.0.1.txt"), "ping -c 1 -i 1 10.0.0.1\n");
}

// Each case is refused with -17 and logs one exact line. A bad number logs "Invalid command : "
// with the number, or "(null)" when the number is missing. A bad parameter logs "Invalid command:
// " and the whole command line with the parameter joined on. Newlines and tabs in a parameter are
// logged as blanks.
TEST_F(SystemCommandsTest, CommandTableRefusals)
{
    struct {
        const char *command, *parameter; // nullptr: left out
        const char *logged;
    } cases[] = {
        {nullptr, nullptr, "Invalid command : (null)"},
        {"0", nullptr, "Invalid command : 0"},
        {"94", nullptr, "Invalid command : 94"},
        {"2x", nullptr, "Invalid command : 2x"},
        {"-1", nullptr, "Invalid command : -1"},
        {"2", "x;id", "Invalid command: /sbin/logread | tacx;id"},
        {"3", "x", "Invalid command: /bin/show_routingx"}, // takes no operand
        {"11", "-a", "Invalid command: arp -d-a"},
        {"11", " 10.0.0.9 -a", "Invalid command: arp -d 10.0.0.9 -a"},
        {"11", "10.0.0.9;id", "Invalid command: arp -d10.0.0.9;id"},
        {"15", "x /var/session.json", "Invalid command: cat /tmp/x /var/session.json"},
        {"15", "../var/session.json", "Invalid command: cat /tmp/../var/session.json"},
        {"15", "sub/file", "Invalid command: cat /tmp/sub/file"},
        {"15", "a\nb", "Invalid command: cat /tmp/a b"},
        {"17", "-n", "Invalid command: tac /tmp/-n"},
        {"34", "x\\y", "Invalid command: /tmp/obj_de_ref/x\\y"},
        {"77", "a'b", "Invalid command: cat /data/new_oui_uniq | grep -ia'b"},
        {"84", "a\tb", "Invalid command: /etc/init.d/fail_ban delete a b"},
        {"84", "$(id)", "Invalid command: /etc/init.d/fail_ban delete $(id)"},
    };
    // The command and parameter are added only when given, so the null rows test missing fields.
    for (const auto &c : cases) {
        form_fields form = {{"action", "commandTable"}};
        if (c.command)
            form.push_back({"command", c.command});
        if (c.parameter)
            form.push_back({"parameter", c.parameter});
        // The referer and the user session are both present, so only the values cause these
        // refusals.
        EXPECT_EQ(send(form, user, {REFERER}).raw, std::string(PLAIN) + envelope(-17)) << c.logged;
        // The expected text includes the newline, so the whole message must match up to the end of
        // its line.
        EXPECT_NE(unit.read_file("/data/log/syslog").find(std::string("webmgmt.cgi: ") + c.logged + "\n"),
                  std::string::npos)
            << c.logged;
    }
    // Not sent from a page of the interface: refused before the session is
    // looked at.
    EXPECT_EQ(send({{"action", "commandTable"}, {"command", "15"}}).raw, std::string(PLAIN) + envelope(-17));
    // No tool ran, for any refusal above.
    EXPECT_FALSE(unit.exists("/var/sim/tools.log"));
}

TEST_F(SystemCommandsTest, CommandTableEntries)
{
    // A result file that entries 15 and 17 may read and that the operator's delete at the end
    // removes.
    unit.write_file("/tmp/ping_1.2.3.4.txt", "line 1\nline 2\n");
    // Must survive the delete, which names a different file.
    unit.write_file("/tmp/keep.txt", "kept\n");
    // Data for entry 77, which searches without regard to case: "alpha" finds the Alpha line, and
    // "^00:11" matches two lines.
    unit.write_file("/data/new_oui_uniq", "00:11:22 Alpha\nAA:BB:CC beta\n00:11:33 Gamma");
    unit.write_file("/data/upgrade/fw_ver", "1.0.0.1\n");
    unit.write_file("/var/cvm/log.json", "[1]");
    // Target of the link made next; it must keep its text when entry 38 empties the link's name.
    unit.write_file("/data/alerts", "[2]");
    ASSERT_EQ(symlink(unit.path("/data/alerts").c_str(), unit.path("/var/cvm/alert.json").c_str()), 0);
    // Entry 34 runs a program named by the parameter from this folder; "missing" names none and
    // answers with nothing.
    tool("/tmp/obj_de_ref/show", "echo shown \"$@\"");
    // Prints each argument followed by "|", so the reply shows how the parameter was split.
    tool("/etc/init.d/fail_ban", "printf '%s|' \"$@\"; echo");
    tool("/usr/sbin/arp", "printf '%s|' \"$@\"; echo");
    // The unit's cat hands over to the host's cat, so entries 15 and 49 read real files.
    tool("/bin/cat", "exec /bin/cat \"$@\"");
    tool("/sbin/logread", "printf 'first\\nsecond\\n'");
    // A result name linked to the firmware version file: entry 15 answers with nothing for it.
    ASSERT_EQ(symlink(unit.path("/data/upgrade/fw_ver").c_str(), unit.path("/tmp/ping_5.6.7.8.txt").c_str()), 0);
    // With tac gone, entry 2 answers with nothing, because each program of a line must be one of
    // the unit's tools. It is put back at the end.
    remove("/usr/bin/tac");
    struct {
        const char *command, *parameter; // nullptr: left out
        const char *body;
    } cases[] = {
        {"15", "ping_1.2.3.4.txt", "line 1\nline 2"},
        {"17", "ping_1.2.3.4.txt", "line 2\nline 1"},
        {"15", "ping_9.9.9.9.txt", ""},
        {"15", "ping_5.6.7.8.txt", ""},
        {"15", "", ""},
        {"77", "alpha", "00:11:22 Alpha"},
        {"77", "^00:11", "00:11:22 Alpha\n00:11:33 Gamma"},
        {"34", "show", "shown"},
        {"34", "missing", ""},
        {"84", "10.0.0.9", "delete|10.0.0.9|"},
        {"84", nullptr, "delete|"},
        // "arp -d" waits for the address: one argument of its own.
        {"11", "10.0.0.9", "-d|10.0.0.9|"},
        {"11", " 10.0.0.9", "-d|10.0.0.9|"},
        {"11", nullptr, "-d|"},
        // The constant lines run the unit's tools in the unit's folder.
        {"49", nullptr, "1.0.0.1"},
        // Every program of a line must be one of the unit's tools.
        {"2", nullptr, ""},
        // Emptied in place of the shell's "echo >": the first file, and a
        // link planted at the second replaced, not written through.
        {"37", nullptr, ""},
        {"38", nullptr, ""},
        {"16", "ping_1.2.3.4.txt", ""},
    };
    // Only the command is always sent; a null parameter leaves the field out.
    for (const auto &c : cases) {
        form_fields form = {{"action", "commandTable"}, {"command", c.command}};
        if (c.parameter)
            form.push_back({"parameter", c.parameter});
        // Deleting is for an operator.
        EXPECT_EQ(send(form, std::strcmp(c.command, "16") == 0 ? oper : user, {REFERER}).raw,
                  std::string(PLAIN) + c.body)
            << c.command << " " << (c.parameter ? c.parameter : "");
    }
    // Removed by the operator's entry 16.
    EXPECT_FALSE(unit.exists("/tmp/ping_1.2.3.4.txt"));
    // The delete reached only the file it named.
    EXPECT_EQ(unit.read_file("/tmp/keep.txt"), "kept\n");
    // Reading through the planted link did not change the target.
    EXPECT_EQ(unit.read_file("/data/upgrade/fw_ver"), "1.0.0.1\n");
    // Entry 37 emptied this file to a single newline, like the shell's "echo >".
    EXPECT_EQ(unit.read_file("/var/cvm/log.json"), "\n");
    EXPECT_EQ(unit.read_file("/data/alerts"), "[2]");
    // lstat does not follow links, so this shows what now sits at the name.
    struct stat st {};
    ASSERT_EQ(lstat(unit.path("/var/cvm/alert.json").c_str(), &st), 0);
    // Entry 38 replaced the link with a regular file instead of writing through it.
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The new file holds just the newline; the target kept "[2]", as checked just above.
    EXPECT_EQ(unit.read_file("/var/cvm/alert.json"), "\n");

    tool("/usr/bin/tac", "exec /usr/bin/tac \"$@\"");
    // Entry 2 now reverses logread's lines. As with the other entries, the final newline is
    // dropped.
    EXPECT_EQ(send({{"action", "commandTable"}, {"command", "2"}}, user, {REFERER}).raw,
              std::string(PLAIN) + "second\nfirst");
}

// Entries 15 to 17 reach the result files the interface leaves in /tmp for
// the browser, and nothing else there: not the discovered devices' accounts,
// the backup key profile or the login state.
TEST_F(SystemCommandsTest, CommandTableReachesOnlyResultFiles)
{
    // Device accounts and passwords that must never be read or deleted through entries 15 to 17.
    const std::string devices = R"({"00:11:22:33:44:55": {"account": "admin", "password": "secret"}})";
    unit.write_file("/tmp/status_table.json", devices);
    unit.write_file("/tmp/key_profile.txt", "cipher=x\n");
    unit.write_file("/tmp/is_default_pw", "1\n");
    unit.write_file("/tmp/ping_1.2.3.4.txt", "line 1\nline 2\n");
    unit.write_file("/tmp/ping_fe80::1.txt", "six\n");
    // Result names planted at the devices' table: never followed.
    ASSERT_EQ(symlink(unit.path("/tmp/status_table.json").c_str(), unit.path("/tmp/ping_10.0.0.1.txt").c_str()), 0);
    // A hard link shares the table's data without being a symbolic link; reads through it must
    // still answer with nothing.
    ASSERT_EQ(link(unit.path("/tmp/status_table.json").c_str(), unit.path("/tmp/ping_10.0.0.2.txt").c_str()), 0);
    // The reply to every read or delete that names something other than a result file.
    const std::string refused = std::string(PLAIN) + envelope(-17);
    struct {
        const char *who; // "user" (level 1) or "oper" (level 4)
        const char *command, *parameter;
        std::string raw;
    } cases[] = {
        {"user", "15", "status_table.json", refused},
        {"user", "17", "status_table.json", refused},
        {"oper", "15", "status_table.json", refused},
        {"user", "15", "key_profile.txt", refused},
        {"user", "17", "key_profile.txt", refused},
        {"user", "15", "is_default_pw", refused},
        {"user", "15", "DHCP_BItM.lock", refused},
        {"user", "15", "ping_.txt", refused},
        {"user", "15", "ping_1.2.3.4.txt.bak", refused},
        {"user", "15", "xping_1.2.3.4.txt", refused},
        {"user", "15", "ping_a_b.txt", refused},
        {"user", "15", "ping_1.2.3.4.txt", std::string(PLAIN) + "line 1\nline 2"},
        {"user", "17", "ping_1.2.3.4.txt", std::string(PLAIN) + "line 2\nline 1"},
        {"user", "15", "ping_fe80::1.txt", std::string(PLAIN) + "six"},
        {"user", "15", "ping_10.0.0.1.txt", PLAIN},
        {"user", "17", "ping_10.0.0.1.txt", PLAIN},
        {"user", "15", "ping_10.0.0.2.txt", PLAIN},
        {"user", "17", "ping_10.0.0.2.txt", PLAIN},
        // Deleting needs level 4, and reaches only result files.
        {"user", "16", "status_table.json", std::string(PLAIN) + envelope(1)},
        {"user", "16", "ping_1.2.3.4.txt", std::string(PLAIN) + envelope(1)},
        {"oper", "16", "status_table.json", refused},
        {"oper", "16", "key_profile.txt", refused},
    };
    // Each row picks its session by name; everything else is sent on the referer.
    for (const auto &c : cases) {
        // Binds to one of the fixture's two session cookies.
        const std::string &who = std::strcmp(c.who, "oper") == 0 ? oper : user;
        EXPECT_EQ(send({{"action", "commandTable"}, {"command", c.command}, {"parameter", c.parameter}}, who,
                       {REFERER})
                      .raw,
                  c.raw)
            << c.who << " " << c.command << " " << c.parameter;
    }
    // Neither the user's nor the operator's requests changed the device table.
    EXPECT_EQ(unit.read_file("/tmp/status_table.json"), devices);
    EXPECT_EQ(unit.read_file("/tmp/key_profile.txt"), "cipher=x\n");
    EXPECT_EQ(unit.read_file("/tmp/ping_1.2.3.4.txt"), "line 1\nline 2\n");
    // The refused read of the device table was logged with its full command line.
    EXPECT_NE(unit.read_file("/data/log/syslog").find("webmgmt.cgi: Invalid command: cat /tmp/status_table.json\n"),
              std::string::npos);

    // An operator clears a result file; a link at a result name goes, not
    // what it points to.
    for (const char *name : {"ping_1.2.3.4.txt", "ping_10.0.0.1.txt"}) {
        // An operator's delete answers with just the header.
        EXPECT_EQ(send({{"action", "commandTable"}, {"command", "16"}, {"parameter", name}}, oper, {REFERER}).raw,
                  PLAIN)
            << name;
        // The result file and the link are both gone.
        EXPECT_FALSE(unit.exists(std::string("/tmp/") + name)) << name;
    }
    // Deleting the link left the table it pointed to in place.
    EXPECT_EQ(unit.read_file("/tmp/status_table.json"), devices);
}

TEST_F(SystemCommandsTest, CommandTableOnAFreshUnit)
{
    // What each entry answers on a unit as it comes, and what the unit's
    // stand-in tools record. Lines that read files a fresh unit does not
    // have, or that need a program of the shell's own ("echo", "rm"), answer
    // nothing.
    struct {
        // The entry's number in the table; entries 1 to 93 are all listed below.
        int command;
        // The expected body after the header, or a pattern when the pattern flag is set.
        std::string body;
        const char *logged;
        // For entries whose output holds the current time.
        bool pattern = false; // body is a regular expression
    } cases[] = {
        {1, "192.168.1.100    0x1         0x2         02:00:00:00:01:00     *        lan-br", ""},
        {2, "Jan  1 00:00:09 switch webmgmt: web server started\nJan  1 00:00:06 switch kernel: GE2 link up, 1000 Mbps full duplex\nJan  1 00:00:06 switch kernel: GE1 link up, 1000 Mbps full duplex\nJan  1 00:00:05 switch syslogd started", "/sbin/logread\n"},
        {3, "default via 192.168.1.1 dev eth0", "/bin/show_routing\n"},
        {4, "Address HWaddress Mask Iface  \n192.168.1.100 02:00:00:00:01:00 eth0   ", "/usr/sbin/arp\t-n\n"},
        {5, "fe80::ff:fe00:100 dev eth0 lladdr 02:00:00:00:01:00 REACHABLE", "/etc/status_neighbor6.sh\n"},
        {6, "192.168.1.100 02:00:00:00:01:00 host-100 86400", "/usr/sbin/dhcp_session.sh\n"},
        {7, "2001:db8::100 00:03:00:01:02:00:00:00:01:00 86400", "/usr/sbin/dhcp6s_table.sh\n"},
        {8, "tcp 192.168.1.100:51234 192.168.1.254:443 ESTABLISHED 119:59:59", "/usr/sbin/iptstate\t-1\t-t\t-p\t-o\n"},
        {9, "0 0", "/etc/dataflow_chart\n"},
        {10, "", "/sbin/flush_arp\n"},
        {11, "", "/usr/sbin/arp\t-d\n"},
        {12, "Mail sent", "/etc/mailtest.sh\n"},
        {13, "", "/sbin/lighttp_gencrt.sh\tupdateDate\n"},
        {14, "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}", "/usr/sbin/date1.sh\n", true},
        {15, "", ""},
        {16, envelope(1), ""}, // deleting is for an operator
        {17, "", ""},
        {18, "", ""},
        {19, "", "/sbin/wcd.sh\n"},
        {20, "", "/usr/bin/killall\t-16\tstatus_update\n"},
        {21, "", "/etc/dataflow_block\n"},
        {22, "", "/sbin/ubf_record_remove\n"},
        {23, "", "/etc/ether-wake.sh\n"},
        {24, "Restarting syslog", "/etc/init.d/syslog\trestart\n"},
        {25, "No VPN session", "/usr/sbin/show_vpn_last\n"},
        {26, "No VPN session", "/usr/sbin/show_vpn_history\n"},
        {27, "No PPPoE session", "/usr/sbin/show_pppoe_last\n"},
        {28, "No PPPoE session", "/usr/sbin/show_pppoe_history\n"},
        {29, "No disk", "/usr/sbin/show_disks_status\n"},
        {30, "", "/usr/sbin/unmount_usb_disk\n"},
        {31, "", "/usr/sbin/mount_usb_disk\n"},
        {32, "", ""},
        {33, "QoS statistics: 0 packets", "/usr/bin/cmm\t-c\tshow\tstat\tqos\n"},
        {34, "", ""},
        {35, "", ""},
        {36, "Scanning for devices", "/etc/init.d/auto_discovery\tscan\n"},
        {37, "", ""},
        {38, "", ""},
        {39, "", "/usr/sbin/conntrack\t-F\n/sbin/ip\troute\tflush\tcache\n"},
        {40, "", "/sbin/fpp_restart\n"},
        {41, "tcp 192.168.1.100:51234 192.168.1.254:443 ESTABLISHED nat", "/usr/sbin/call_iptstate.sh\tnat\n"},
        {42, "tcp 192.168.1.100:51234 192.168.1.254:443 ESTABLISHED local", "/usr/sbin/call_iptstate.sh\tlocal\n"},
        {43, "tcp 192.168.1.100:51234 192.168.1.254:443 ESTABLISHED openport", "/usr/sbin/call_iptstate.sh\topenport\n"},
        {44, "tcp 192.168.1.100:51234 192.168.1.254:443 ESTABLISHED vpn", "/usr/sbin/call_iptstate.sh\tvpn\n"},
        {45, "Starting auto_discovery", "/etc/init.d/auto_discovery\tstart\n"},
        {46, "Stopping auto_discovery", "/etc/init.d/auto_discovery\tstop\n"},
        {47, "rx 0 tx 0", "/bin/show_statistic\n"},
        {48, "", "/sbin/switch_queue_sender\tSTATISTIC\tCLEAR\n"},
        {49, "", ""},
        {50, "", ""},
        {51, "", ""},
        {52, "No FTP session", "/usr/sbin/show_ftp_last\n"},
        {53, "", "/usr/sbin/pure-ftpwho\t-nb\n"},
        {54, "02:53:57:00:00:02", "/bin/show_mac_address_wan\n"},
        {55, "02:53:57:00:00:01", "/bin/show_mac_address_lan\n"},
        {56, "", "/usr/bin/killall\t-10\tsyslog\n/usr/bin/killall\t-10\tdataflow\n"},
        {57, "", "/usr/sbin/conntrack\t-F\n"},
        {58, "", "/usr/sbin/iptables\t-t\tmangle\t-Z\n"},
        {59, "No FTP session", "/usr/sbin/show_ftp_history\n"},
        {60, "default via fe80::1 dev eth0 metric 1024", "/bin/show_routing\t-6\n"},
        {61, "no difference", "/usr/sbin/config_diff\t-l\n"},
        {62, "no difference", "/usr/sbin/config_diff\t-c\n"},
        {63, "no difference", "/usr/sbin/config_diff\t-r\n"},
        {64, "IPF 0", "/sbin/show_filter_counter.sh\tIPF\n"},
        {65, "IP6F 0", "/sbin/show_filter_counter.sh\tIP6F\n"},
        {66, "APPF 0", "/sbin/show_filter_counter.sh\tAPPF\n"},
        {67, "URLF 0", "/sbin/show_filter_counter.sh\tURLF\n"},
        {68, "", "/usr/sbin/iptables\t-Z\n"},
        {69, "", "/usr/sbin/ip6tables\t-t\tmangle\t-Z\n"},
        {70, "standalone", "/etc/init.d/ucarp_mode\trenew_HA_status\n"},
        {71, "standalone", "/etc/init.d/ucarp_mode\tshow_HA_status\n"},
        {72, "Already up to date", "/sbin/force_update_all.sh\n"},
        {73, "", ""},
        {74, "", ""},
        {75, "", ""},
        {76, "", "/sbin/reboot_show_ha_hint.sh\n"},
        {77, "", ""},
        {78, "", ""},
        {79, "0\n3\n1\n0", "/usr/sbin/dhcp_session.sh\n"},
        {80, "", ""},
        {81, "", "/usr/sbin/ipset\t-L\tban_list\n"},
        {82, "", ""},
        {83, "", "/usr/bin/killall\ttcpdump\n"},
        {84, "", "/etc/init.d/fail_ban\tdelete\n"},
        {85, "", ""},
        {86, "", "/sbin/uci\tset\tucarp_mode.general.manual_status=enable\n"},
        {87, "References: 0\nNumber of entries: 0\nMembers:", "/usr/sbin/ipset\t-L\tpacket_monitor\n"},
        {88, "No login", "/usr/sbin/portal_login_logger\tlist\n"},
        {89, "No login", "/usr/sbin/portal_login_logger\tdelete\n"},
        {90, "", ""},
        {91, "DNSSEC OK", "/usr/sbin/check_server_dnssec.sh\n"},
        {92, "Restarting dnsmasq", "/etc/init.d/dnsmasq\trestart\n"},
        {93, "[0-9]+", "/usr/sbin/date1.sh\tsec\n", true},
    };
    // Built in table order, so the final comparison also checks the order in which tools ran.
    std::string log;
    for (const auto &c : cases) {
        const std::string number = std::to_string(c.command);
        // Under the level-1 user. Entry 16 therefore answers with 1, since deleting needs the
        // operator.
        cgi_reply r = send({{"action", "commandTable"}, {"command", number}}, user, {REFERER});
        // The header is still compared exactly; only the body is matched against the pattern.
        if (c.pattern) {
            EXPECT_EQ(r.raw.substr(0, std::strlen(PLAIN)), PLAIN) << number;
            // MatchesRegex has to match the whole body, so extra text around the time would fail.
            EXPECT_THAT(r.raw.substr(std::strlen(PLAIN)), ::testing::MatchesRegex(c.body)) << number;
        } else {
            EXPECT_EQ(r.raw, std::string(PLAIN) + c.body) << number;
        }
        // Rows with nothing logged add nothing, so the log holds only the tools that ran.
        log += c.logged;
    }
    // The whole fresh-unit log compared at once, after all 93 entries.
    EXPECT_EQ(unit.read_file("/var/sim/tools.log"), log);
}

TEST_F(SystemCommandsTest, SyslogList)
{
    // The unnumbered log; the numbered ones add ".N".
    const std::string base = "/data/log/syslog";
    // One listed file. Its date is the formatted form of the fixed time set on each file below,
    // read in UTC.
    auto row = [](const std::string &file) {
        return R"({"file": ")" + file + R"(", "date": "2023/11/14/ 22:13:20"})";
    };
    struct {
        std::vector<std::string> files;
        std::string reply;
    } cases[] = {
        // The missing number 1 ends the list.
        {{base, base + ".2"}, envelope("[" + row(base) + "]", 0)},
        {{base, base + ".1", base + ".2"},
         envelope("[" + row(base) + ", " + row(base + ".1") + ", " + row(base + ".2") + "]", 0)},
        {{base + ".1"}, envelope("[" + row(base + ".1") + "]", 0)},
        {{}, envelope("[]", 0)},
    };
    // Each case starts from an empty log folder holding only its own files.
    for (const auto &c : cases) {
        remove("/data/log");
        for (const std::string &f : c.files) {
            unit.write_file(f, "x");
            // Access and modification times are both set to one fixed second, so the listed date
            // does not depend on when the test runs.
            const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, unit.path(f).c_str(), times, 0), 0);
        }
        // TZ=UTC keeps the formatted date independent of the host's time zone.
        EXPECT_EQ(send({{"action", "get_sysloglist"}}, user, {"TZ=UTC"}).raw, std::string(JSON) + c.reply)
            << c.files.size();
    }
    // Up to 120 numbered files.
    remove("/data/log");
    // Files .1 to .121 with no unnumbered file: one more than the list may hold.
    for (int i = 1; i <= 121; ++i)
        unit.write_file(base + "." + std::to_string(i), "x");
    // No TZ is sent here, since only the number of rows is checked.
    cgi_reply r = send({{"action", "get_sysloglist"}}, user);
    json_ref v = parse_json(r.body);
    // 120 rows, so the list stops at its limit even though more files exist.
    EXPECT_EQ(json_array_size(json_object_get(json_object_get(v.get(), "response"), "data")), 120u);
}

TEST_F(SystemCommandsTest, SyslogDownload)
{
    // 11 bytes, no final newline: the reply's length line must say 11.
    unit.write_file("/data/log/syslog", "hello\nworld");
    unit.write_file("/data/log/syslog.3", "three\n");
    // In the log folder but not a syslog name; the download refuses it.
    unit.write_file("/data/log/secret", "no");
    struct {
        const char *option; // nullptr: left out
        std::string raw;
    } cases[] = {
        {"syslog", zip_header("syslog") + "Content-Length: 11\r\n\r\nhello\nworld"},
        {"syslog.3", zip_header("syslog.3") + "Content-Length: 6\r\n\r\nthree\n"},
        {"syslog.4", zip_header("syslog.4") + "\r\n"},
        {"secret", zip_header("secret") + "\r\n"},
        {"../../etc/version", zip_header("../../etc/version") + "\r\n"},
        {"syslog.121", zip_header("syslog.121") + "\r\n"},
        {"syslog.0", zip_header("syslog.0") + "\r\n"},
        {"syslog.03", zip_header("syslog.03") + "\r\n"},
        {"syslog.", zip_header("syslog.") + "\r\n"},
        {"syslog\r\nX-Injected: 1", zip_header("syslogX-Injected: 1") + "\r\n"},
        {nullptr, zip_header("") + "\r\n"},
    };
    // The operator session; a missing option gives an empty name and no body.
    for (const auto &c : cases) {
        form_fields form = {{"action", "getSyslogFile"}};
        if (c.option)
            form.push_back({"option", c.option});
        // A name that is not allowed gets the header and a blank line with no length. Allowed
        // names are the bare name and ".N", where N is 1 to 120 with no leading zero. Carriage
        // returns and line feeds are removed from the echoed name.
        EXPECT_EQ(send(form, oper).raw, c.raw) << (c.option ? c.option : "(none)");
    }
}

TEST_F(SystemCommandsTest, StorageVolumes)
{
    // A fresh unit has its flash partitions and no USB storage.
    EXPECT_EQ(send({{"action", "get_items"}, {"option", "volume"}}, user).raw, std::string(JSON) + envelope("[]", 0));

    // Sizes are in 1 KiB blocks. 1024 is shown as 1024K, 3000 as 2M (3000/1024 cut down), 4096 as
    // 4M, and 5000000 as 4G. sdc1 is not mounted, so it is not listed.
    unit.write_file("/proc/partitions", "major minor  #blocks  name\n\n"
                                        "   8        0    7000000 sda\n"
                                        "   8        1       3000 sda1\n"
                                        "   8        2       1024 sda2\n"
                                        "   8       16    5000000 sdb1\n"
                                        "   8       32       2048 sdc1\n"
                                        "   8       48       4096 sdd0\n"
                                        "   8       64       2048 sde1\n"
                                        "   8       80       2048 sdf1\n");
    // Only partitions mounted under /mnt/usb_ are listed; sde1 is mounted elsewhere and is left
    // out.
    unit.write_file("/proc/mounts", "/dev/sda1 /mnt/usb_sda1 vfat rw 0 0\n"
                                    "/dev/sda2 /mnt/usb_sda2 vfat rw 0 0\n"
                                    "/dev/sdb1 /mnt/usb_sdb1 ext4 rw 0 0\n"
                                    "/dev/sdd0 /mnt/usb_sdd0 ntfs rw 0 0\n"
                                    "/dev/sde1 /mnt/elsewhere vfat rw 0 0\n");
    // Each file names a partition's share. The port shown is the text after the first "_": usb_1
    // gives 1 and usbdisk_2_b gives 2_b. A trailing newline is dropped.
    const std::string share = "/var/run/usb/dev2share.";
    unit.write_file(share + "sda1", "usb_1\n");
    unit.write_file(share + "sda2", "usb_1\n");
    unit.write_file(share + "sdb1", "usbdisk_2_b\n");
    unit.write_file(share + "sdd0", "usb_3");
    unit.write_file(share + "sde1", "usb_4\n"); // mounted elsewhere
    unit.write_file(share + "sdf1", "");        // no share name
    // Vendor and model are read for the sda disk only; the others show the unknown names.
    unit.write_file("/sys/block/sda/device/vendor", "Acme\n");
    unit.write_file("/sys/block/sda/device/model", "Stick\n");
    // A partition number of 0, as in sdd0, shows no "(n)" in the label.
    EXPECT_EQ(send({{"action", "get_items"}, {"option", "volume"}}, user).raw,
              std::string(JSON) + envelope(R"([{"label": "Acme-Stick(1)2M(vfat)-PORT:1"}, )"
                                            R"({"label": "Acme-Stick(2)1024K(vfat)-PORT:1"}, )"
                                            R"({"label": "Unknown Manufacturer-Unknown Model(1)4G(ext4)-PORT:2_b"}, )"
                                            R"({"label": "Unknown Manufacturer-Unknown Model4M(ntfs)-PORT:3"}])", 0));
    // Option disk answers with just the header.
    EXPECT_EQ(send({{"action", "get_items"}, {"option", "disk"}}, user).raw, JSON);
    // Without the partition table the volume list fails with -2.
    remove("/proc/partitions");
    EXPECT_EQ(send({{"action", "get_items"}, {"option", "volume"}}, user).raw, std::string(JSON) + envelope(-2));
}

// Two markers in /tmp describe an address-binding import: one folder while it runs, one left after
// a failure.
TEST_F(SystemCommandsTest, IpBindingImportState)
{
    // Target of the error-marker link; its file must survive every case.
    unit.write_file("/data/keep/file", "kept");
    struct {
        const char *name;
        bool running, failed, failed_is_link;
        std::string raw;
        bool failed_left;
    } cases[] = {
        {"none", false, false, false, std::string(HTML) + envelope(0), false},
        {"failed", false, true, false, std::string(HTML) + envelope(-18), false},
        {"failed, through a link", false, true, true, std::string(HTML) + envelope(-18), false},
        {"running", true, false, false, HTML, false},
        {"running after a failure", true, true, false, HTML, true},
    };
    // Both markers are removed first, so each case builds only its own.
    for (const auto &c : cases) {
        remove("/tmp/ipbindmacs_exist");
        remove("/tmp/ipbindmacs_error");
        // Writing a file inside makes the running marker a folder.
        if (c.running)
            unit.write_file("/tmp/ipbindmacs_exist/x", "");
        // The error marker may be a link to a folder that must not be cleared.
        if (c.failed_is_link)
            ASSERT_EQ(symlink(unit.path("/data/keep").c_str(), unit.path("/tmp/ipbindmacs_error").c_str()), 0);
        else if (c.failed)
            unit.write_file("/tmp/ipbindmacs_error/sub/x", "");
        // The operator session, since the level-1 user gets 1 here. A failure gives -18 and
        // removes the marker. A running import answers with just the header and leaves the marker.
        EXPECT_EQ(send({{"action", "ipbindmacs_exist"}}, oper).raw, c.raw) << c.name;
        // Only a running import leaves the error marker in place.
        EXPECT_EQ(unit.exists("/tmp/ipbindmacs_error"), c.failed_left) << c.name;
        // Removing a linked error marker removed the link, not the folder it points to.
        EXPECT_EQ(unit.read_file("/data/keep/file"), "kept") << c.name;
    }
}

// Clears or edits one device in the discovered-device table. The MAC is checked before the
// session: with no MAC the answer is -2 even without a cookie.
TEST_F(SystemCommandsTest, DiscoveredDevices)
{
    const std::string table =
        R"({"02:00:00:00:00:01": {"account": "a", "password": "p"}, "02:00:00:00:00:02": {"account": "b", "password": "q"}})";
    // The first device in the table; the second device must come out unchanged in every case.
    const std::string mac = "02:00:00:00:00:01";
    struct {
        const char *name;
        form_fields form;
        std::string cookie;
        const char *before; // nullptr: no file
        int status;
        std::string after;
    } cases[] = {
        {"no MAC, before the level", {{"action", "autodiscovery_clear"}}, "", table.c_str(), -2, table},
        {"no session", {{"action", "autodiscovery_clear"}, {"mac_addr", mac}}, "", table.c_str(), -10, table},
        {"user level", {{"action", "autodiscovery_clear"}, {"mac_addr", mac}}, user, table.c_str(), 1, table},
        {"no table", {{"action", "autodiscovery_clear"}, {"mac_addr", mac}}, oper, nullptr, -5, "<missing>"},
        {"broken table", {{"action", "autodiscovery_clear"}, {"mac_addr", mac}}, oper, "{", -5, "{"},
        {"cleared",
         {{"action", "autodiscovery_clear"}, {"mac_addr", mac}},
         oper,
         table.c_str(),
         0,
         R"({"02:00:00:00:00:02": {"account": "b", "password": "q"}})"},
        {"clearing an unknown device", {{"action", "autodiscovery_clear"}, {"mac_addr", "x"}}, oper, table.c_str(), 0,
         table},
        {"no account",
         {{"action", "autodiscovery_account"}, {"mac_addr", mac}, {"password", "z"}},
         oper,
         table.c_str(),
         -2,
         table},
        {"account user level",
         {{"action", "autodiscovery_account"}, {"mac_addr", mac}, {"account", "n"}},
         user,
         table.c_str(),
         1,
         table},
        {"account and password",
         {{"action", "autodiscovery_account"}, {"mac_addr", mac}, {"account", "n"}, {"password", "z"}},
         oper,
         table.c_str(),
         0,
         R"({"02:00:00:00:00:01": {"account": "n", "password": "z"}, "02:00:00:00:00:02": {"account": "b", "password": "q"}})"},
        {"account alone",
         {{"action", "autodiscovery_account"}, {"mac_addr", mac}, {"account", "n"}},
         oper,
         table.c_str(),
         0,
         R"({"02:00:00:00:00:01": {"account": "n", "password": "p"}, "02:00:00:00:00:02": {"account": "b", "password": "q"}})"},
        {"account of an unknown device",
         {{"action", "autodiscovery_account"}, {"mac_addr", "x"}, {"account", "n"}},
         oper,
         table.c_str(),
         0,
         table},
    };
    // Each case starts from its own copy of the table, or from no file at all.
    for (const auto &c : cases) {
        remove("/tmp/status_table.json");
        if (c.before)
            unit.write_file("/tmp/status_table.json", c.before);
        // A missing or unreadable table gives -5 and stays as it was. An unknown MAC gives 0 and
        // changes nothing. The account field is required, and the password is kept when it is not
        // sent.
        EXPECT_EQ(send(c.form, c.cookie).raw, std::string(JSON) + envelope(c.status)) << c.name;
        // read_file returns "<missing>" for an absent file, which is what the no-table case
        // expects afterwards.
        EXPECT_EQ(unit.read_file("/tmp/status_table.json"), c.after) << c.name;
    }
}

} // namespace
