// Uploads into the switch file area, configuration downloads and imports,
// the configuration archive, reset and restart, and the image check, run as
// the web server runs them against a fresh simulated unit with its stand-in
// firmware tools.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/cgi_process.h"
#include "tests/support/files.h"
#include "tests/support/login_client.h"
#include "tests/support/page_client.h"
#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;

// Exercises the program's upload endpoints and its reboot, doWebBackup and verifyImg actions by
// running it as a child process against a simulated unit. Each run's raw reply, the unit's files
// and the tools log in which the unit's programs record their calls are compared with what is
// expected. EndpointTest requires an administrator session and snapshots /tmp in SetUp, then fails
// in TearDown on any new entry other than the DHCP batch and lock files. BackupTest adds fixed
// configuration folders laid out before each test. creation_watch reports names created in a
// folder through inotify, and piped_request feeds a body through a pipe so a test can signal the
// program mid-request.
constexpr char JSON[] = "Content-type: text/json\r\n\r\n";
constexpr char HTML[] = "Content-type: text/html\r\n\r\n";
constexpr char INVALID[] = "Invalid input\n";
constexpr char FACTORY_PASSWORD[] = "tkbxv";
constexpr char IMAGE[] = "SWSIMG01 image body\n";
constexpr char MODEL[] = "SWS-2804P";

// The tools this subsystem runs (the login starts others in the background).
const std::set<std::string> TOOLS = {"/bin/firmware_upgrade", "/usr/sbin/config_import", "/usr/sbin/config_export",
                                     "/sbin/reset",           "/sbin/reverseremove",     "/sbin/cfg_password_crypt"};

// Puts a newline after every item, the last included. It is used to label failure messages.
std::string lines(const std::vector<std::string> &v)
{
    std::string out;
    for (const std::string &l : v)
        out += l + "\n";
    return out;
}

// Appends b to a copy of a and sorts it, so expected lists can be written in any order and
// compared with sorted listings.
std::vector<std::string> sorted(std::vector<std::string> a, const std::vector<std::string> &b = {})
{
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    return a;
}

// Runs a host tool found on PATH.
int host_tool(std::vector<std::string> args, std::string *out = nullptr)
{
    // Prefixing /usr/bin/env makes the tool be found through PATH, so callers give bare names such
    // as tar or openssl.
    args.insert(args.begin(), "/usr/bin/env");
    return run_captured(args, out);
}


// The names made in a folder while it is watched (inotify), so that a file
// made and removed again within one request is seen.
class creation_watch {
  public:
    explicit creation_watch(const std::string &folder)
    {
        // On failure fd_ stays negative and ok() reports false, which each test asserts before
        // relying on the watch.
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0)
            inotify_add_watch(fd_, folder.c_str(), IN_CREATE);
    }
    ~creation_watch()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    // The names made since the last call; waits up to `wait_ms` for the
    // first one when none is there yet.
    std::vector<std::string> made(int wait_ms = 0)
    {
        std::vector<std::string> names;
        pollfd p{fd_, POLLIN, 0};
        // With wait_ms 0 there is no poll, and the nonblocking read returns at once with whatever
        // is queued. With a wait, a timeout or a poll error returns an empty list.
        if (wait_ms > 0 && poll(&p, 1, wait_ms) <= 0)
            return names;
        // alignas lets the buffer be read as inotify_event records. Each record is the fixed
        // header plus len bytes of NUL-padded name, and the loop steps by that sum to the next
        // record.
        alignas(inotify_event) char buf[8192];
        ssize_t n;
        // Reads until the nonblocking descriptor has nothing more, so one call drains every queued
        // event.
        while ((n = read(fd_, buf, sizeof buf)) > 0)
            for (char *at = buf; at < buf + n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(at);
                // len is 0 for an event on the watched folder itself, which carries no name.
                if (e->len)
                    names.emplace_back(e->name);
                at += sizeof(inotify_event) + e->len;
            }
        return names;
    }

  private:
    int fd_ = -1;
};

size_t count_prefixed(const std::vector<std::string> &names, const std::string &prefix)
{
    // rfind(prefix, 0) can only match at position 0, so this is a starts-with count. Temporary
    // names end in a varying suffix and are recognised by their prefix.
    return size_t(std::count_if(names.begin(), names.end(),
                                [&](const std::string &n) { return n.rfind(prefix, 0) == 0; }));
}

// A request whose body the test writes through a pipe, so that it can end
// the program in the middle of it.
class piped_request {
  public:
    // Copies any sanitizer option variables into the child's environment, then forks and executes
    // the CGI with the pipe's read end as stdin and stdout sent to /dev/null. If pipe2 or fork
    // fails, started() is false.
    piped_request(std::vector<std::string> env)
    {
        for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char *value = getenv(name))
                env.push_back(std::string(name) + "=" + value);
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0)
            return;
        std::string program = WEBMGMT_CGI_PATH;
        std::vector<char *> envp;
        // envp points into env's strings, which stay alive until the constructor returns and so
        // outlast the execve in the child.
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        char *argv[] = {program.data(), nullptr};
        pid_ = fork();
        if (pid_ == 0) {
            // An ignored SIGPIPE survives execve, and the test process may have it ignored while
            // write_body runs. Resetting it here lets the program die of SIGPIPE in
            // UploadEndedBySignalLeavesNothing.
            signal(SIGPIPE, SIG_DFL); // as a web server starts it
            int out = open("/dev/null", O_WRONLY);
            dup2(p[0], 0);
            dup2(out, 1);
            execve(argv[0], argv, envp.data());
            // _exit skips the atexit handlers and stdio buffers copied from the test process, and
            // 127 marks a failed execve.
            _exit(127);
        }
        // The parent closes its read end so the child holds the only reader, and once the child
        // ends, writes to body_ fail.
        close(p[0]);
        body_ = p[1];
    }
    // Kills and reaps a child that has not been waited for, so an ASSERT that returns early leaves
    // neither a running program nor a zombie.
    ~piped_request()
    {
        if (body_ >= 0)
            close(body_);
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0 && body_ >= 0; }
    bool write_body(const std::string &bytes)
    {
        // A program that ended early fails the write, not the test program.
        void (*old)(int) = signal(SIGPIPE, SIG_IGN);
        // A short write counts as a failure just like an error.
        bool ok = write(body_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        signal(SIGPIPE, old);
        return ok;
    }
    void close_body()
    {
        // Closing the write end gives the program end-of-file on its input.
        close(body_);
        body_ = -1;
    }
    // Sends the signal and waits for the end; the wait status (SIGKILL's
    // when the signal did not end it).
    int end_with(int sig)
    {
        send(sig);
        return wait();
    }
    void send(int sig) { kill(pid_, sig); }
    // Polls with WNOHANG up to 300 times at 100 ms each, about 30 s, then kills with SIGKILL and
    // reaps. waited_ keeps the destructor from signalling a pid that was already reaped.
    int wait()
    {
        int status = 0;
        pid_t done = 0;
        for (int i = 0; i < 300 && (done = waitpid(pid_, &status, WNOHANG)) == 0; ++i)
            usleep(100000);
        if (done == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        waited_ = true;
        return status;
    }

  private:
    pid_t pid_ = -1;
    int body_ = -1;
    bool waited_ = false;
};

// SetUp requires the admin session cookie that page_test provides. Tests that reinitialise the
// unit assign a new login to admin.
class EndpointTest : public page_test {
  protected:
    // The names in the unit's /tmp before the test, so TearDown reports only what the test's
    // requests left.
    std::set<std::string> tmp_before;

    void SetUp() override
    {
        ASSERT_FALSE(admin.empty());
        auto names = list_dir(unit.path("/tmp"));
        tmp_before.insert(names.begin(), names.end());
    }

    // No temporary file of a request stays behind: only what the unit keeps
    // (the batch file, lock files).
    void TearDown() override
    {
        for (const std::string &name : list_dir(unit.path("/tmp")))
            EXPECT_TRUE(tmp_before.count(name) || name == "DHCP_BItM" || name == "DHCP_BItM.lock" ||
                        name == "config.lock")
                << "left in /tmp: " << name;
    }

    // Builds a multipart request with the given file parts for PATH_INFO. An empty who sends no
    // cookie, which is how unauthenticated uploads are made, and extra environment entries such as
    // injected failures are appended.
    cgi_reply upload(const std::string &path_info, const std::vector<upload_file> &files,
                     const std::string &who, const std::vector<std::string> &env = {})
    {
        cgi_request req = multipart_request(unit.root(), {}, files);
        req.path_info = path_info;
        if (!who.empty())
            req.env.push_back("HTTP_COOKIE=" + who);
        for (const std::string &e : env)
            req.env.push_back(e);
        return run_cgi(req);
    }
    // Sends one file, under field name file with an octet-stream type, as the current
    // administrator.
    cgi_reply upload(const std::string &path_info, const std::string &filename, const std::string &content,
                     const std::vector<std::string> &env = {})
    {
        return upload(path_info, {{"file", filename, "application/octet-stream", content}}, admin, env);
    }
    // A GET carrying who's session, used for the /cfgbackup download.
    cgi_reply get(const std::string &path_info, const form_fields &form, const std::string &who)
    {
        cgi_request req = session_request(unit.root(), who, form);
        req.path_info = path_info;
        return run_cgi(req);
    }
    // Sends no page and no operation, so the form's action field alone picks the handler. An empty
    // who means the administrator.
    page_reply command(const form_fields &form, const std::string &who = "")
    {
        return send("", "", form, {.cookie = who.empty() ? admin : who});
    }

    // The lines the subsystem's tools wrote to the unit's tools log.
    std::string tool_log()
    {
        // Each line's first tab-separated field is the tool path. A line without a tab makes find
        // return npos and substr keep the whole line, so a call with no arguments such as
        // /sbin/reset still matches.
        std::istringstream in(unit.read_file("/var/sim/tools.log"));
        std::string out, line;
        while (std::getline(in, line))
            if (TOOLS.count(line.substr(0, line.find('\t'))))
                out += line + "\n";
        return out;
    }
    std::vector<std::string> files() { return list_dir(unit.path("/data/switch/files")); }
    // Replaces a unit tool with a shell script so a test can force its exit status or behaviour.
    // The chmod is asserted because a tool without the execute bit would take the failure path
    // instead.
    void install_tool(const std::string &system_path, const std::string &script)
    {
        unit.write_file(system_path, "#!/bin/sh\n" + script + "\n");
        ASSERT_EQ(chmod(unit.path(system_path).c_str(), 0755), 0);
    }
};

// With no session, level 1 or level 4, every upload endpoint writes only its header: JSON for
// uploads and nothing for /cfgbackup. Afterwards no file is saved, no tool has run and no batch
// file exists.
TEST_F(EndpointTest, BelowAdministratorOnlyTheHeader)
{
    const std::string cookies[] = {"", session_of_level(1), session_of_level(4)};
    struct {
        const char *path, *raw;
    } endpoints[] = {
        {"/fwupgrade", JSON}, {"/cfgimport", JSON},    {"/cfgbackup", ""},
        {"/vpnCfgUpload", JSON}, {"/sshKeyUpload", JSON}, {"/DHCP_BItM", JSON},
    };
    for (const std::string &who : cookies)
        for (const auto &e : endpoints) {
            cgi_reply r = upload(e.path, {{"file", "x.ovpn", "text/plain", IMAGE}}, who);
            EXPECT_EQ(r.raw, e.raw) << e.path << " " << who;
        }
    EXPECT_EQ(files(), std::vector<std::string>{});
    EXPECT_EQ(tool_log(), "");
    EXPECT_FALSE(unit.exists("/tmp/DHCP_BItM"));
}

// Replies below the required level or with a bad session: reboot at level 4 gives status 4 under
// the HTML header, and an unknown session gives -1. doWebBackup at level 1 gives 1, and verifyImg
// with no cookie at all gives -10. The cookie text none means no HTTP_COOKIE is sent, and no tool
// may run in any of these cases.
TEST_F(EndpointTest, CommandLevels)
{
    const std::string user = session_of_level(1), oper = session_of_level(4);
    struct {
        const char *action;
        std::string cookie;
        std::string raw;
    } cases[] = {
        {"reboot", oper, HTML + envelope(4)},
        {"reboot", "SESSION_ID_HALVO=7:00000000000000000000000000000000", HTML + envelope(-1)},
        {"doWebBackup", user, JSON + envelope(1)},
        {"verifyImg", "none", JSON + envelope(-10)},
    };
    for (const auto &c : cases) {
        cgi_request req = get_request(unit.root(), {{"action", c.action}, {"option", "b"}});
        if (c.cookie != "none")
            req.env.push_back("HTTP_COOKIE=" + c.cookie);
        EXPECT_EQ(run_cgi(req).raw, c.raw) << c.action << " " << c.cookie;
    }
    EXPECT_EQ(tool_log(), "");
}

// Each case reinitialises the unit and logs in again, since a previous case may have replaced or
// removed the tool. The upload is stored in the files area whatever the tool does. The reply
// status is the tool's exit status as a signed byte, so exit 200 reports 200 - 256 = -56, and a
// tool that cannot start gives -1 with no log line.
TEST_F(EndpointTest, FirmwareUpgrade)
{
    struct {
        const char *name, *content, *tool; // tool: replacement script, "-" removed, "" the stand-in
        int status;
        const char *log;
    } cases[] = {
        {"good image", IMAGE, "", 0, "/bin/firmware_upgrade\tfw.bin\n"},
        {"no magic", "SWSIMG02 other", "", 3, "/bin/firmware_upgrade\tfw.bin\n"},
        {"exit status as a signed byte", IMAGE, "exit 200", -56, ""},
        {"tool missing", IMAGE, "-", -1, ""},
    };
    for (const auto &c : cases) {
        // Valgrind runs posix_spawn's child as a plain fork, so a program
        // that cannot start shows as its child's exit 127 there.
        if (std::string(c.tool) == "-" && cgi_wrapped())
            continue;
        unit.switchsim("init");
        admin = login("admin", FACTORY_PASSWORD);
        if (std::string(c.tool) == "-")
            unlink(unit.path("/bin/firmware_upgrade").c_str());
        else if (*c.tool)
            install_tool("/bin/firmware_upgrade", c.tool);
        cgi_reply r = upload("/fwupgrade", "fw.bin", c.content);
        EXPECT_EQ(r.raw, JSON + envelope(c.status)) << c.name;
        EXPECT_EQ(tool_log(), c.log) << c.name;
        EXPECT_EQ(unit.read_file("/data/switch/files/fw.bin"), c.content) << c.name;
    }
}

// The saved name is the last component after / or \, HTML-escaped, and a name with quotes and
// semicolons reaches the tool unchanged as one argument. Refused with Invalid input, -1 and no
// tool run are . and .., control characters, a leading - and overlong names. For the overlong
// case, 255 n's pass but 256 fail, and 64 '>' become 64 × 4 = 256 bytes of &gt;, so they fail too.
TEST_F(EndpointTest, UploadNames)
{
    const std::string longest(255, 'n');
    struct {
        std::string filename;
        std::string saved; // "" refused
    } cases[] = {
        {"x';reboot;'", "x';reboot;'"},       // a plain name, passed as one argument
        {"a<b&c.bin", "a&lt;b&amp;c.bin"},    // escaped as the name is kept
        {"../up.bin", "up.bin"},              // the browser's folders are dropped
        {"C:\\images\\win.bin", "win.bin"},
        {longest, longest},
        {"..", ""},
        {".", ""},
        {"bad\x01name", ""},
        {"tab\tname", ""},
        {longest + "n", ""},
        {std::string(64, '>'), ""}, // 255 bytes only before escaping
        // Never an option of the firmware tool.
        {"--help", ""},
        {"-x.bin", ""},
        {"x-.bin", "x-.bin"},
    };
    for (const auto &c : cases) {
        cgi_reply r = upload("/fwupgrade", c.filename, IMAGE);
        if (c.saved.empty()) {
            EXPECT_EQ(r.raw, std::string(JSON) + INVALID + envelope(-1)) << c.filename;
            EXPECT_EQ(tool_log(), "") << c.filename;
        } else {
            EXPECT_EQ(r.raw, JSON + envelope(0)) << c.filename;
            EXPECT_EQ(tool_log(), "/bin/firmware_upgrade\t" + c.saved + "\n") << c.filename;
            EXPECT_EQ(files(), std::vector<std::string>{c.saved}) << c.filename;
            // The saved file and the tools log are removed after each case so files() and
            // tool_log() see only the next one.
            unlink(unit.path("/data/switch/files/" + c.saved).c_str());
        }
        unlink(unit.path("/var/sim/tools.log").c_str());
    }
    EXPECT_EQ(files(), std::vector<std::string>{});
    // Nothing but the files folder appears under /data/switch, so a name such as ../up.bin was
    // never written one level up.
    EXPECT_EQ(list_dir(unit.path("/data/switch")), std::vector<std::string>{"files"});
}

// Of two file parts only the first is saved and passed to the tool. A multipart request whose file
// field is a plain value has no upload and gets -1.
TEST_F(EndpointTest, OnlyTheFirstUploadCounts)
{
    cgi_reply r = upload("/fwupgrade",
                         {{"file", "first.bin", "application/octet-stream", IMAGE},
                          {"other", "second.bin", "application/octet-stream", IMAGE}},
                         admin);
    EXPECT_EQ(r.raw, JSON + envelope(0));
    EXPECT_EQ(tool_log(), "/bin/firmware_upgrade\tfirst.bin\n");
    EXPECT_EQ(files(), std::vector<std::string>{"first.bin"});

    // No uploaded file at all.
    cgi_request req = multipart_request(unit.root(), {{"file", "not a file"}}, {});
    req.path_info = "/fwupgrade";
    req.env.push_back("HTTP_COOKIE=" + admin);
    EXPECT_EQ(run_cgi(req).raw, JSON + envelope(-1));
}

TEST_F(EndpointTest, ConfigurationExportAndImport)
{
    ASSERT_EQ(unit.switchsim("set", {"port.3.description", "uplink"}), 0);
    std::string dump;
    ASSERT_EQ(unit.switchsim("dump", {}, &dump), 0);
    ASSERT_NE(dump, "");

    for (const form_fields &form : {form_fields{}, form_fields{{"cfgtype", "other"}}}) {
        cgi_reply r = get("/cfgbackup", form, admin);
        EXPECT_EQ(r.raw, std::string("Content-Disposition: attachment; filename=\"") + MODEL +
                             ".cfg\"\r\nContent-Length: " + std::to_string(dump.size()) + "\r\n\r\n" + dump);
    }
    EXPECT_THAT(tool_log(), ::testing::MatchesRegex("(/usr/sbin/config_export\t" + unit.root() +
                                                    "/tmp/cfgbackup\\.[A-Za-z0-9]{6}\n){2}"));

    ASSERT_EQ(unit.switchsim("set", {"port.3.description", "changed"}), 0);
    unlink(unit.path("/var/sim/tools.log").c_str());
    EXPECT_EQ(upload("/cfgimport", "saved.cfg", dump).raw, JSON + envelope(0));
    EXPECT_EQ(config_output("port.3.description"), "uplink\n");
    EXPECT_EQ(unit.read_file("/mnt/startup-config"), dump);
    EXPECT_EQ(tool_log(), "/usr/sbin/config_import\t" + unit.root() + "/data/switch/files/saved.cfg\n");

    // Not a configuration: the tool's own status.
    EXPECT_EQ(upload("/cfgimport", "junk.cfg", "nothing\n").raw, JSON + envelope(4));
    EXPECT_EQ(config_output("port.3.description"), "uplink\n");
}

// carol exists before the dump, while boss and carol's new password come after it, so the import
// removes boss and changes carol's password back. Both sessions pass the level probe before the
// import and fail with -1 after it. The importer's session keeps working, and boss can no longer
// log in.
TEST_F(EndpointTest, ImportEndsEverySessionButTheImporters)
{
    sim("user", {"2", "carol", "15", "carol-pw"});
    const std::string saved = dump();
    // After the export: an account the import removes, and a password it
    // changes back.
    sim("user", {"1", "boss", "15", "boss-pw"});
    sim("user", {"2", "carol", "15", "carol-new"});
    struct {
        const char *name;
        std::string cookie;
    } cases[] = {
        {"an account the import removes", login("boss", "boss-pw")},
        {"an account whose password the import changes", login("carol", "carol-new")},
    };
    // The probe form: status 0 means the session is still accepted and -1 that it is not.
    const form_fields level_form = {{"action", "error_code_get_message"}, {"config", "x"}, {"section_name", "y"}};
    for (const auto &c : cases)
        ASSERT_EQ(command(level_form, c.cookie).status(), 0) << c.name;

    EXPECT_EQ(upload("/cfgimport", "saved.cfg", saved).raw, JSON + envelope(0));
    for (const auto &c : cases)
        EXPECT_EQ(command(level_form, c.cookie).status(), -1) << c.name;
    EXPECT_EQ(command(level_form).status(), 0) << "the importer's session stays";
    EXPECT_EQ(login("boss", "boss-pw"), "");
}

// cfgtype swm serves the stored startup configuration byte for byte, with escapes, control bytes
// and no final newline, under a .swm.cfg name, and leaves the file in place. When that file is
// missing, or config_export fails for the default type, the reply is the JSON header with -1
// instead of an attachment.
TEST_F(EndpointTest, StoredStartupConfigurationDownload)
{
    const std::string stored = "sys.name edge\\x20one\nbytes \x01\xff no end";
    unit.write_file("/mnt/startup-config", stored);
    cgi_reply r = get("/cfgbackup", {{"cfgtype", "swm"}}, admin);
    EXPECT_EQ(r.raw, std::string("Content-Disposition: attachment; filename=\"") + MODEL +
                         ".swm.cfg\"\r\nContent-Length: " + std::to_string(stored.size()) + "\r\n\r\n" + stored);
    EXPECT_EQ(unit.read_file("/mnt/startup-config"), stored);

    // Nothing to deliver: the failure envelope after a JSON header.
    unlink(unit.path("/mnt/startup-config").c_str());
    EXPECT_EQ(get("/cfgbackup", {{"cfgtype", "swm"}}, admin).raw, JSON + envelope(-1));
    install_tool("/usr/sbin/config_export", "exit 1");
    EXPECT_EQ(get("/cfgbackup", {}, admin).raw, JSON + envelope(-1));
}

// Each profile lands directly in /mnt and becomes vpn.filename. Afterwards the folder holds only
// it and notes.txt, so every earlier .ovpn, the account file included, is gone. auth-user-pass
// lines, with or without an argument and with either line end, are pointed at
// /mnt/accountfile.ovpn with status 5, and other line ends are kept. Other extensions, the account
// file's own name, .. and a bare ovpn are refused and leave the last profile and name in place.
TEST_F(EndpointTest, VpnProfiles)
{
    unit.write_file("/mnt/old.ovpn", "old");
    unit.write_file("/mnt/accountfile.ovpn", "user\npass\n");
    unit.write_file("/mnt/notes.txt", "kept");
    struct {
        const char *name, *content;
        int status;
        const char *stored;
    } cases[] = {
        {"plain.ovpn", "client\nremote vpn.example 1194\n", 0, "client\nremote vpn.example 1194\n"},
        {"creds.ovpn", "client\r\nauth-user-pass /etc/creds.[a]*\r\nremote x\nauth-user-pass /etc/creds.[a]*\n", 5,
         "client\r\nauth-user-pass /mnt/accountfile.ovpn\r\nremote x\nauth-user-pass /mnt/accountfile.ovpn\n"},
        {"bare.ovpn", "auth-user-pass\nremote y", 5, "auth-user-pass /mnt/accountfile.ovpn\nremote y"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(upload("/vpnCfgUpload", c.name, c.content).raw, JSON + envelope(c.status)) << c.name;
        EXPECT_EQ(list_dir(unit.path("/mnt")), sorted({c.name, "notes.txt"})) << c.name;
        EXPECT_EQ(unit.read_file(std::string("/mnt/") + c.name), c.stored) << c.name;
        EXPECT_EQ(config_output("vpn.filename"), std::string(c.name) + "\n");
    }
    EXPECT_EQ(files(), std::vector<std::string>{});

    for (const char *name : {"profile.conf", "accountfile.ovpn", "..", "ovpn"}) {
        EXPECT_EQ(upload("/vpnCfgUpload", name, "client\n").raw, std::string(JSON) + INVALID + envelope(-1)) << name;
        EXPECT_EQ(config_output("vpn.filename"), "bare.ovpn\n") << name;
    }
    EXPECT_EQ(files(), std::vector<std::string>{});
    EXPECT_EQ(unit.read_file("/mnt/bare.ovpn"), "auth-user-pass /mnt/accountfile.ovpn\nremote y");
}

TEST_F(EndpointTest, VpnProfileToAnotherFileSystem)
{
    // Named by the test's pid so that test runs at the same time do not share the folder.
    const std::string shm = "/dev/shm/webmgmt-mnt-" + std::to_string(getpid());
    ASSERT_EQ(mkdir(shm.c_str(), 0700), 0);
    fs::remove_all(unit.path("/mnt"));
    ASSERT_EQ(symlink(shm.c_str(), unit.path("/mnt").c_str()), 0);
    // With /mnt a symlink into /dev/shm, the profile still lands in the linked folder and nothing
    // stays in the files area. With /mnt removed, the upload gives -1 and vpn.filename keeps the
    // earlier name.
    EXPECT_EQ(upload("/vpnCfgUpload", "far.ovpn", "client\n").raw, JSON + envelope(0));
    EXPECT_EQ(read_text(shm + "/far.ovpn"), "client\n");
    EXPECT_EQ(list_dir(shm), std::vector<std::string>{"far.ovpn"});
    EXPECT_EQ(files(), std::vector<std::string>{});
    fs::remove_all(shm);

    // A folder that cannot take it: the name stays the one before.
    unlink(unit.path("/mnt").c_str());
    EXPECT_EQ(upload("/vpnCfgUpload", "lost.ovpn", "client\n").raw, JSON + envelope(-1));
    EXPECT_EQ(config_output("vpn.filename"), "far.ovpn\n");
}

// For each case the unit is reset and a login made. The configuration dump after the upload must
// differ from the one before only by the line ssh.key.<user> <key>. Only the first line is taken,
// without its line end. A type that differs from the blob's type, an unknown type, non-Base64 data
// or an empty file gives -2, and a login that is not a local account gives -1.
TEST_F(EndpointTest, SshKeys)
{
    const std::string ed = ssh_key("ssh-ed25519", "me@host");
    const std::string ec = ssh_key("ecdsa-sha2-nistp256", "");
    // The key is the logged-in web user's: `user` logs in (admin when empty)
    // with a local account, or through the login `methods` given.
    struct {
        const char *name;
        std::string content, user, methods;
        int status;
        std::string stored; // under ssh.key.<user>; "" none
    } cases[] = {
        {"ed25519 with comment, CR LF", ed + "\r\nsecond line\n", "", "", 0, ed},
        {"ecdsa without line end, for another user", ec, "oper", "", 0, ec},
        {"type of the blob differs", "ssh-rsa " + ed.substr(12), "", "", -2, ""},
        {"unknown type", "ssh-dss AAAAB3NzaC1kc3MAAACBAP== x", "", "", -2, ""},
        {"not Base64", "ssh-rsa AAAA*AAA", "", "", -2, ""},
        {"empty file", "", "", "", -2, ""},
        {"only a line end", "\n", "", "", -2, ""},
        {"not a local login", ed, "far", "5", -1, ""},
    };
    for (const auto &c : cases) {
        unit.switchsim("init");
        const std::string user = c.user.empty() ? "admin" : c.user;
        if (!c.methods.empty()) {
            ASSERT_EQ(unit.switchsim("login-methods", {"3", c.methods}), 0);
            ASSERT_EQ(unit.switchsim("radius", {"0"}), 0);
        } else if (!c.user.empty()) {
            ASSERT_EQ(unit.switchsim("user", {"1", c.user, "15", "pw"}), 0);
        }
        admin = login(user, c.user.empty() ? FACTORY_PASSWORD : "pw");
        ASSERT_FALSE(admin.empty()) << c.name;
        std::string before, after;
        unit.switchsim("dump", {}, &before);
        EXPECT_EQ(upload("/sshKeyUpload", "id.pub", c.content).raw, JSON + envelope(c.status)) << c.name;
        unit.switchsim("dump", {}, &after);
        // The key line is all that changed.
        const std::string key_line = c.stored.empty() ? "" : "ssh.key." + user + " " + c.stored + "\n";
        if (!key_line.empty()) {
            const size_t at = after.find(key_line);
            ASSERT_NE(at, std::string::npos) << c.name << ": " << after;
            after.erase(at, key_line.size());
        }
        EXPECT_EQ(after, before) << c.name;
        EXPECT_EQ(files(), std::vector<std::string>{}) << c.name;
    }
    // The installation's own result is the status.
    unit.switchsim("init");
    admin = login("admin", FACTORY_PASSWORD);
    // A code of 14 injected into the key-setting call becomes the reply status.
    EXPECT_EQ(upload("/sshKeyUpload", "id.pub", ed, {fail_env("sal_sys_sshdPubkey_set:1:14")}).raw,
              JSON + envelope(14));
}

// While the test holds an exclusive flock on DHCP_BItM.lock, the upload must wait, so after 500 ms
// the batch file does not exist yet. Releasing the lock lets it finish with 0, writing the body to
// /tmp/DHCP_BItM and nothing to the files area. A lock path that is a folder, and a batch path
// that is a non-empty folder, each give -1.
TEST_F(EndpointTest, DhcpBatchFileUnderItsLock)
{
    const std::string lock_path = unit.path("/tmp/DHCP_BItM.lock");
    int lock = open(lock_path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    cgi_reply r;
    // run_cgi blocks until the program ends, which cannot happen while the lock is held, so the
    // request runs on a thread.
    std::thread request([&] { r = upload("/DHCP_BItM", "batch.txt", "192.168.1.10 00:11:22:33:44:55\n"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(unit.exists("/tmp/DHCP_BItM")); // waits for the page that reads it
    flock(lock, LOCK_UN);
    close(lock);
    request.join();
    EXPECT_EQ(r.raw, JSON + envelope(0));
    EXPECT_EQ(unit.read_file("/tmp/DHCP_BItM"), "192.168.1.10 00:11:22:33:44:55\n");
    EXPECT_EQ(files(), std::vector<std::string>{});

    // The lock cannot be taken; the batch file cannot be replaced.
    unlink(unit.path("/tmp/DHCP_BItM").c_str());
    ASSERT_EQ(rename(lock_path.c_str(), (lock_path + ".x").c_str()), 0);
    ASSERT_EQ(mkdir(lock_path.c_str(), 0700), 0);
    EXPECT_EQ(upload("/DHCP_BItM", "b2.txt", "x").raw, JSON + envelope(-1));
    rmdir(lock_path.c_str());
    rename((lock_path + ".x").c_str(), lock_path.c_str());
    unit.write_file("/tmp/DHCP_BItM/busy", "");
    EXPECT_EQ(upload("/DHCP_BItM", "b3.txt", "x").raw, JSON + envelope(-1));
    fs::remove_all(unit.path("/tmp/DHCP_BItM"));
}

class BackupTest : public EndpointTest {
  protected:
    // The folders are laid out before every test. MembersThatDoNotExistAreLeftOut calls
    // write_folders again because each of its cases removes parts.
    void SetUp() override
    {
        EndpointTest::SetUp();
        write_folders();
    }

    // The configuration folders, laid out afresh.
    void write_folders()
    {
        for (const char *folder : {"/etc/persistence", "/www/langs"})
            fs::remove_all(unit.path(folder));
        unit.write_file("/etc/persistence/config/sys", "hostname edge\n");
        unit.write_file("/etc/persistence/config/snmp", "community private\n");
        unit.write_file("/etc/persistence/data/ipsec.d/tunnel.conf", "t\n");
        unit.write_file("/etc/persistence/data/rev/revision", "7\n");
        unit.write_file("/etc/persistence/data/passwd/users", "admin\n");
        unit.write_file("/etc/persistence/data/group/groups", "admin\n");
        unit.write_file("/www/langs/lang_en.txt", "en\n");
    }

    // The archive of a reply: its headers checked, its members listed
    // (sorted), after decrypting with `key` when given.
    std::vector<std::string> archive_members(const cgi_reply &r, const std::string &download,
                                             const std::string &key = "")
    {
        // Checks the whole raw reply, with the zip type, the download name and a Content-Length
        // equal to the body's size, so nothing may follow the archive.
        EXPECT_EQ(r.raw, "Content-type: application/zip\r\nContent-Disposition: attachment; filename=\"" + download +
                             "\"\r\nContent-Length: " + std::to_string(r.body.size()) + "\r\n\r\n" + r.body);
        temp_folder dir("webmgmt-archive");
        std::string file = dir.path() + "/a.tgz";
        write_text(file, r.body);
        // Decrypts with openssl enc -aes-256-cbc -k, so an encrypted archive must be in the
        // passphrase-salted form this command reads.
        if (!key.empty()) {
            EXPECT_EQ(host_tool({"openssl", "enc", "-d", "-aes-256-cbc", "-k", key, "-in", file, "-out",
                                 dir.path() + "/plain.tgz"}),
                      0);
            file = dir.path() + "/plain.tgz";
        }
        std::string out;
        EXPECT_EQ(host_tool({"tar", "-tzf", file}, &out), 0);
        std::vector<std::string> members;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            members.push_back(line);
        std::sort(members.begin(), members.end());
        return members;
    }
    std::string member_text(const cgi_reply &r, const std::string &member)
    {
        temp_folder dir("webmgmt-archive");
        write_text(dir.path() + "/a.tgz", r.body);
        std::string out;
        // Extracts one member to standard output. tar's status is not checked, so a missing member
        // shows as empty text.
        host_tool({"tar", "-xOzf", dir.path() + "/a.tgz", member}, &out);
        return out;
    }
};

// The data folders and files that every full archive contains.
const std::vector<std::string> DATA_MEMBERS = {
    "etc/persistence/data/group/",    "etc/persistence/data/group/groups",       "etc/persistence/data/ipsec.d/",
    "etc/persistence/data/ipsec.d/tunnel.conf", "etc/persistence/data/passwd/", "etc/persistence/data/passwd/users",
    "etc/persistence/data/rev/",      "etc/persistence/data/rev/revision",
};

// option full with no paths archives all of /etc/persistence and /www/langs, runs no tool, and is
// named full.tgz with .tgz added. An option that already contains .tgz anywhere, as in a.tgz.old,
// is used unchanged.
TEST_F(BackupTest, FullArchive)
{
    cgi_reply r = command({{"action", "doWebBackup"}, {"option", "full"}});
    EXPECT_EQ(archive_members(r, "full.tgz"),
              sorted(DATA_MEMBERS, {"etc/persistence/config/", "etc/persistence/config/snmp",
                                    "etc/persistence/config/sys", "www/langs/", "www/langs/lang_en.txt"}));
    EXPECT_EQ(member_text(r, "etc/persistence/config/sys"), "hostname edge\n");
    EXPECT_EQ(tool_log(), "");

    // A name that holds ".tgz" anywhere stays as it is.
    r = command({{"action", "doWebBackup"}, {"option", "a.tgz.old"}});
    // The data members plus the five config and langs entries.
    EXPECT_EQ(archive_members(r, "a.tgz.old").size(), DATA_MEMBERS.size() + 5);
}

// pathN/valueN pairs pick comma-separated items in a folder, and a trailing comma adds nothing.
// path2 /www/langs without a value adds no member. appuser brings the passwd and group folders
// along, and rev is always included. ipsec_policy brings ipsec.d even while the item itself is
// missing, and the item appears once its file exists.
TEST_F(BackupTest, SelectiveArchive)
{
    unit.write_file("/etc/persistence/config/appuser", "u\n");
    cgi_reply r = command({{"action", "doWebBackup"}, {"option", "some.tgz"}, {"path1", "/etc/persistence/config"},
                           {"value1", "sys,appuser,"}, {"path2", "/www/langs"}});
    EXPECT_EQ(archive_members(r, "some.tgz"),
              sorted({"etc/persistence/config/sys", "etc/persistence/config/appuser", "etc/persistence/data/rev/",
                      "etc/persistence/data/rev/revision", "etc/persistence/data/passwd/",
                      "etc/persistence/data/passwd/users", "etc/persistence/data/group/",
                      "etc/persistence/data/group/groups"}));

    r = command({{"action", "doWebBackup"}, {"option", "ipsec"}, {"path1", "/www/langs"},
                 {"value1", "lang_en.txt"}, {"path2", "/etc/persistence/config"}, {"value2", "ipsec_policy"}});
    // The listed item that does not exist is left out.
    EXPECT_EQ(archive_members(r, "ipsec.tgz"),
              sorted({"www/langs/lang_en.txt", "etc/persistence/data/rev/", "etc/persistence/data/rev/revision",
                      "etc/persistence/data/ipsec.d/", "etc/persistence/data/ipsec.d/tunnel.conf"}));
    unit.write_file("/etc/persistence/config/ipsec_policy", "p\n");
    r = command({{"action", "doWebBackup"}, {"option", "ipsec"}, {"path1", "/www/langs"},
                 {"value1", "lang_en.txt"}, {"path2", "/etc/persistence/config"}, {"value2", "ipsec_policy"}});
    EXPECT_EQ(archive_members(r, "ipsec.tgz"),
              sorted({"www/langs/lang_en.txt", "etc/persistence/config/ipsec_policy", "etc/persistence/data/rev/",
                      "etc/persistence/data/rev/revision", "etc/persistence/data/ipsec.d/",
                      "etc/persistence/data/ipsec.d/tunnel.conf"}));
}

// Each case lays out the folders again, removes the listed paths and builds a part archive. Items,
// appuser's folders and /www/langs that are absent are left out rather than failing the request,
// and the /tmp/config copy made for pw_encode is gone afterwards.
TEST_F(BackupTest, MembersThatDoNotExistAreLeftOut)
{
    struct {
        const char *name;
        std::vector<std::string> removed; // system paths taken away first
        form_fields form;
        std::vector<std::string> members;
    } cases[] = {
        {"a section this unit does not keep",
         {},
         {{"path1", "/etc/persistence/config"}, {"value1", "sys,vpn_client"}},
         {"etc/persistence/config/sys", "etc/persistence/data/rev/", "etc/persistence/data/rev/revision"}},
        {"appuser listed without the files",
         {"/etc/persistence/data/passwd", "/etc/persistence/data/group"},
         {{"path1", "/etc/persistence/config"}, {"value1", "sys,appuser"}},
         {"etc/persistence/config/sys", "etc/persistence/data/rev/", "etc/persistence/data/rev/revision"}},
        {"a full archive without the language files",
         {"/www/langs"},
         {},
         sorted(DATA_MEMBERS, {"etc/persistence/config/", "etc/persistence/config/snmp", "etc/persistence/config/sys"})},
        {"encoded passwords of a section this unit does not keep",
         {},
         {{"pw_encode", "true"}, {"path1", "/etc/persistence/config"}, {"value1", "sys,vpn_client"}},
         {"etc/persistence/data/rev/", "etc/persistence/data/rev/revision", "tmp/config/sys", "tmp/key_profile.txt"}},
    };
    for (const auto &c : cases) {
        write_folders();
        for (const std::string &path : c.removed)
            fs::remove_all(unit.path(path));
        form_fields form = c.form;
        form.insert(form.begin(), {{"action", "doWebBackup"}, {"option", "part"}});
        EXPECT_EQ(archive_members(command(form), "part.tgz"), sorted(c.members)) << c.name;
        EXPECT_FALSE(unit.exists("/tmp/config")) << c.name;
    }
}

// With pw_encode the chosen config files are copied to /tmp/config, passed to cfg_password_crypt
// encrypt as one space-separated argument, and archived under tmp/config along with
// tmp/key_profile.txt. Both copies are removed afterwards, even the profile that existed before
// the request.
TEST_F(BackupTest, EncodedPasswordsAndEncryptedArchive)
{
    unit.write_file("/tmp/key_profile.txt", "profile\n");
    cgi_reply r = command({{"action", "doWebBackup"}, {"option", "enc"}, {"pw_encode", "true"},
                           {"path1", "/etc/persistence/config"}, {"value1", "sys,snmp"}});
    EXPECT_EQ(archive_members(r, "enc.tgz"),
              sorted({"tmp/config/sys", "tmp/config/snmp", "etc/persistence/data/rev/",
                      "etc/persistence/data/rev/revision", "tmp/key_profile.txt"}));
    EXPECT_EQ(member_text(r, "tmp/config/snmp"), "community private\n");
    EXPECT_EQ(tool_log(), "/sbin/cfg_password_crypt\tencrypt\tsys snmp\n");
    EXPECT_FALSE(unit.exists("/tmp/config"));
    EXPECT_FALSE(unit.exists("/tmp/key_profile.txt"));

    const std::string key = "pass phrase; $(x) \"q\"";
    // A key encrypts the whole archive, which then starts with openssl's Salted__ header.
    // Decrypting with the quoted, semicolon and $( ) text shows the key arrived intact. A full
    // archive with pw_encode passes the tool an empty item list.
    r = command({{"action", "doWebBackup"}, {"option", "locked"}, {"key", key}, {"pw_encode", "true"}});
    EXPECT_EQ(archive_members(r, "locked.tgz", key),
              sorted(DATA_MEMBERS, {"tmp/config/", "tmp/config/snmp", "tmp/config/sys", "www/langs/",
                                    "www/langs/lang_en.txt", "tmp/key_profile.txt"}));
    EXPECT_EQ(r.body.substr(0, 8), "Salted__");
    EXPECT_EQ(tool_log(), "/sbin/cfg_password_crypt\tencrypt\tsys snmp\n/sbin/cfg_password_crypt\tencrypt\t\n");
    EXPECT_FALSE(unit.exists("/tmp/config"));
    EXPECT_FALSE(unit.exists("/tmp/key_profile.txt"));

    // A failing password tool: no archive.
    install_tool("/sbin/cfg_password_crypt", "exit 1");
    // A failing password tool yields an empty reply and no /tmp/config.
    EXPECT_EQ(command({{"action", "doWebBackup"}, {"option", "x"}, {"pw_encode", "true"}}).raw, "");
    EXPECT_FALSE(unit.exists("/tmp/config"));
}

// Ended by a signal while a tool works on a working file: the download's
// file goes at once; the archive's copy of the configuration and the key
// profile, at their fixed places, are removed first (the tool is let finish),
// then the program dies of the signal. Nothing stays in /tmp.
TEST_F(BackupTest, SignalWhileAToolRunsLeavesNothing)
{
    // A FIFO: the tool script blocks reading it after creating started, so the test decides when
    // the tool finishes.
    const std::string go = unit.path("/var/sim/go");
    const std::string wait_for_test = "\n: > \"$SWITCH_ROOT/var/sim/started\"\nread x < \"$SWITCH_ROOT/var/sim/go\"";
    struct {
        const char *name, *tool, *script, *path_info, *query;
    } cases[] = {
        {"archive with encoded passwords", "/sbin/cfg_password_crypt",
         "printf 'cipher=sim\\n' > \"$SWITCH_ROOT/tmp/key_profile.txt\"", "",
         "action=doWebBackup&option=a&pw_encode=true"},
        {"configuration download", "/usr/sbin/config_export", "printf 'x\\n' > \"$1\"", "/cfgbackup", ""},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
        install_tool(c.tool, c.script + wait_for_test);
        creation_watch watch(unit.path("/var/sim"));
        ASSERT_TRUE(watch.ok());
        // The environment a web server gives a GET: unit root, method, client address, PATH for
        // the tools, the admin cookie and the query, with PATH_INFO only for the download case.
        std::vector<std::string> env = {"SWITCH_ROOT=" + unit.root(), "REQUEST_METHOD=GET", "REMOTE_ADDR=127.0.0.1",
                                        "PATH=/usr/local/bin:/usr/bin:/bin", "HTTP_COOKIE=" + admin,
                                        std::string("QUERY_STRING=") + c.query};
        if (*c.path_info)
            env.push_back(std::string("PATH_INFO=") + c.path_info);
        piped_request req(env);
        ASSERT_TRUE(req.started());
        std::vector<std::string> made;
        // Waits up to 600 × 100 ms, about 60 s, for the started file that the script creates just
        // before it blocks.
        for (int i = 0; i < 600 && !count_prefixed(made, "started"); ++i)
            for (const std::string &name : watch.made(100))
                made.push_back(name);
        ASSERT_EQ(count_prefixed(made, "started"), 1u) << c.name;
        // The signal arrives while the tool is still blocked, and only afterwards is the FIFO
        // written.
        req.send(SIGTERM);
        int tool = open(go.c_str(), O_WRONLY); // lets the tool finish
        ASSERT_GE(tool, 0);
        EXPECT_EQ(write(tool, "go\n", 3), 3);
        close(tool);
        const int status = req.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << c.name << ": " << status;
        EXPECT_FALSE(unit.exists("/tmp/config")) << c.name;
        EXPECT_FALSE(unit.exists("/tmp/key_profile.txt")) << c.name;
        const std::vector<std::string> left = list_dir(unit.path("/tmp"));
        // Neither the archive's working folder nor the download's file may remain, matched by
        // prefix.
        EXPECT_EQ(count_prefixed(left, "webbackup.") + count_prefixed(left, "cfgbackup."), 0u) << c.name;
        // The FIFO and marker are removed so the next case's mkfifo and watch start clean.
        unlink(go.c_str());
        unlink(unit.path("/var/sim/started").c_str());
    }
}

// Each form must get -2 with no tool run. Refused are a missing option, an option or key with a
// quote or 65 characters, and an option with a separator, a double quote or CR LF. Also refused
// are paths outside the allowed folders, with a trailing slash or shell characters, items that
// climb, hold quotes or backslashes or begin with -, and a path without a value followed by a
// disallowed one.
TEST_F(BackupTest, RefusedForms)
{
    const std::string long_name(65, 'n');
    const form_fields cases[] = {
        {},
        {{"option", "it's"}},
        {{"option", long_name}},
        {{"option", "b"}, {"key", "it's"}},
        {{"option", "b"}, {"key", long_name}},
        {{"option", "../b"}},
        {{"option", "a\\b"}},
        {{"option", "a\"b"}},
        {{"option", "a\r\nX-Header: 1"}},
        {{"option", "b"}, {"path1", "/etc"}, {"value1", "passwd"}},
        {{"option", "b"}, {"path1", "/etc/persistence/config/"}},
        {{"option", "b"}, {"path1", "/etc/persistence/config;id"}},
        {{"option", "b"}, {"path1", "/www/langs"}, {"value1", "ok,../../etc"}},
        {{"option", "b"}, {"path1", "/www/langs"}, {"value1", ".."}},
        {{"option", "b"}, {"path1", "/www/langs"}, {"value1", "a'b"}},
        {{"option", "b"}, {"path1", "/www/langs"}, {"value1", "a\\b"}},
        // An item is never an option of the password tool.
        {{"option", "b"}, {"pw_encode", "true"}, {"path1", "/etc/persistence/config"}, {"value1", "--help"}},
        {{"option", "b"}, {"pw_encode", "true"}, {"path1", "/etc/persistence/config"}, {"value1", "-x,sys"}},
        {{"option", "b"}, {"path1", "/www/langs"}, {"value1", "-x"}},
        {{"option", "b"}, {"path1", "/www/langs"}, {"path2", "/bin"}},
    };
    for (const form_fields &c : cases) {
        form_fields form = c;
        form.insert(form.begin(), {"action", "doWebBackup"});
        EXPECT_EQ(command(form).raw, JSON + envelope(-2)) << url_encode_form(form);
    }
    EXPECT_EQ(tool_log(), "");
}

// Uploaded files are written only for an administrator's upload: any other
// request carrying a file part reads it and drops it, and an ordinary
// command in a multipart body still works.
TEST_F(EndpointTest, OnlyAnAdministratorsUploadWritesItsFile)
{
    // written counts cgilib. files created in /tmp. Only the administrator's upload to a real
    // endpoint makes one, even though that upload is then refused as not .ovpn.
    struct {
        const char *name;
        std::string path_info, cookie, action;
        size_t written; // temporary files made
        std::string raw;
    } cases[] = {
        {"no session", "/fwupgrade", "", "", 0, JSON},
        {"level 1", "/cfgimport", session_of_level(1), "", 0, JSON},
        {"level 4", "/sshKeyUpload", session_of_level(4), "", 0, JSON},
        {"unknown session", "/DHCP_BItM", "SESSION_ID_HALVO=7:00000000000000000000000000000000", "", 0, JSON},
        {"no upload endpoint", "/nothing", admin, "", 0, HTML},
        {"command", "", admin, "error_code_dialog", 0,
         JSON + std::string("{\"response\": {\"data\": [], \"status\": 0, \"startRows\": 0, \"endRows\": 1, "
                            "\"totalRows\": 1}}")},
        {"administrator", "/vpnCfgUpload", admin, "", 1, std::string(JSON) + INVALID + envelope(-1)},
    };
    for (const auto &c : cases) {
        creation_watch watch(unit.path("/tmp"));
        ASSERT_TRUE(watch.ok());
        cgi_request req = multipart_request(unit.root(), c.action.empty() ? form_fields{} : form_fields{{"action", c.action}},
                                            {{"file", "x.bin", "application/octet-stream", IMAGE}});
        req.path_info = c.path_info;
        if (!c.cookie.empty())
            req.env.push_back("HTTP_COOKIE=" + c.cookie);
        EXPECT_EQ(run_cgi(req).raw, c.raw) << c.name;
        // run_cgi has already returned, so every creation is queued and made() needs no wait.
        EXPECT_EQ(count_prefixed(watch.made(), "cgilib."), c.written) << c.name;
    }
    EXPECT_EQ(files(), std::vector<std::string>{});
    EXPECT_EQ(tool_log(), "");
}

// The web server ends a request whose client went away: the part of the
// upload written so far does not stay in the unit's /tmp.
TEST_F(EndpointTest, UploadEndedBySignalLeavesNothing)
{
    // 100000 bytes of file data against a declared length of 10000000, so the program is still
    // waiting for body after starting the file.
    const std::string head = std::string("--") + TEST_BOUNDARY +
                             "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"fw.bin\"\r\n"
                             "Content-Type: application/octet-stream\r\n\r\n" + std::string(100000, 'i');
    // Each signal is sent with kill, and SIGPIPE has its default action in the child.
    for (int sig : {SIGTERM, SIGHUP, SIGPIPE}) {
        creation_watch watch(unit.path("/tmp"));
        ASSERT_TRUE(watch.ok());
        piped_request req({"SWITCH_ROOT=" + unit.root(), "REQUEST_METHOD=POST", "REMOTE_ADDR=127.0.0.1",
                           "PATH=/usr/local/bin:/usr/bin:/bin", "PATH_INFO=/fwupgrade", "HTTP_COOKIE=" + admin,
                           std::string("CONTENT_TYPE=multipart/form-data; boundary=") + TEST_BOUNDARY,
                           "CONTENT_LENGTH=10000000"});
        ASSERT_TRUE(req.started());
        ASSERT_TRUE(req.write_body(head));
        // The program has begun the file (a generous bound for a slow build).
        std::vector<std::string> made;
        for (int i = 0; i < 600 && !count_prefixed(made, "cgilib."); ++i)
            for (const std::string &name : watch.made(100))
                made.push_back(name);
        // Exactly one temporary file must exist before the signal, so the later check tests its
        // removal rather than a file never made.
        ASSERT_EQ(count_prefixed(made, "cgilib."), 1u) << strsignal(sig);
        const int status = req.end_with(sig);
        // The program must die of the signal sent, not exit normally or by the SIGKILL that wait
        // falls back on.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << strsignal(sig) << ": " << status;
        EXPECT_EQ(count_prefixed(list_dir(unit.path("/tmp")), "cgilib."), 0u) << strsignal(sig);
    }
    EXPECT_EQ(files(), std::vector<std::string>{});
}

// What requests killed outright left behind is swept by the next request
// that makes a temporary file of its own: old entries nobody holds, not a
// young one, not one a live request holds, not other names. Requests that
// make none leave everything as it is.
TEST_F(EndpointTest, LeftoversOfDeadRequestsAreSwept)
{
    const std::string old_day = "/tmp/cgilib.oldday", folder = "/tmp/webbackup.oldday",
                      download = "/tmp/cfgbackup.oldday", young = "/tmp/cgilib.young",
                      held = "/tmp/cgilib.held", other = "/tmp/other.oldday";
    const std::vector<std::string> swept = {old_day, folder, download};
    const std::vector<std::string> kept = {young, held, other};
    auto lay_out = [&] {
        for (const std::string &f : {old_day, download, young, held, other})
            unit.write_file(f, "config with secrets\n");
        unit.write_file(folder + "/backup.tgz", "archive");
        // Every entry but young is set one hour (3600 s) back. The expectations show an hour
        // counts as old while the current time does not.
        const timeval old_times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        for (const std::string &f : {old_day, folder, download, held, other})
            ASSERT_EQ(utimes(unit.path(f).c_str(), old_times), 0) << f;
    };
    struct {
        const char *name;
        std::function<void()> request;
        bool sweeps;
    } cases[] = {
        {"a page command", [&] { command({{"action", "error_code_dialog"}}); }, false},
        {"a refused upload", [&] { upload("/fwupgrade", {{"file", "f.bin", "", IMAGE}}, session_of_level(4)); }, false},
        {"an upload", [&] { upload("/fwupgrade", "fw.bin", IMAGE); }, true},
        {"a configuration download", [&] { get("/cfgbackup", {}, admin); }, true},
        {"an archive", [&] { command({{"action", "doWebBackup"}, {"option", "a"}}); }, true},
    };
    for (const auto &c : cases) {
        lay_out();
        // A shared flock on held stands for a live request using it, and it is held for the whole
        // request.
        int lock = open(unit.path(held).c_str(), O_RDONLY);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(flock(lock, LOCK_SH), 0);
        c.request();
        close(lock);
        // Swept entries remain only in the cases whose request makes no temporary file.
        for (const std::string &f : swept)
            EXPECT_EQ(unit.exists(f), !c.sweeps) << c.name << ": " << f;
        for (const std::string &f : kept)
            EXPECT_TRUE(unit.exists(f)) << c.name << ": " << f;
        for (const std::string &f : swept)
            fs::remove_all(unit.path(f));
        for (const std::string &f : kept)
            fs::remove_all(unit.path(f));
    }
}

// Each form must give its status under the HTML header and exactly its tools log. Any config other
// than default or keep just restarts, and act=clearCrt counts only with default. keep runs
// reverseremove once per accepted path, joining items with |, so x;y,z $(id),w becomes one
// argument x;y|z $(id)|w. value1 ab produces no call, a path without a value or after a gap is
// ignored, and trailing, double slashes or ./ are normalised.
TEST_F(EndpointTest, Reboot)
{
    struct {
        const char *name;
        form_fields form;
        std::string reset_script; // "" the stand-in
        int status;
        std::string log;
    } cases[] = {
        {"restart", {}, "", 0, "/sbin/reset\n"},
        {"other value restarts", {{"config", "x"}, {"act", "clearCrt"}}, "", 0, "/sbin/reset\n"},
        {"factory defaults", {{"config", "default"}}, "", 0, "/sbin/reset\tdefault\n"},
        {"certificates too", {{"config", "default"}, {"act", "clearCrt"}}, "", 0, "/sbin/reset\tdefault\tclearCrt\n"},
        {"keep: a short list is skipped",
         {{"config", "keep"}, {"path1", "/etc/persistence/config"}, {"value1", "ab"},
          {"path2", "/etc/persistence/data/rev"}, {"value2", "x;y,z $(id),w"},
          {"path3", "/www/langs"}, {"path5", "/etc/persistence/config"}, {"value5", "lost"}},
         "", 0, "/sbin/reverseremove\t" + unit.root() + "/etc/persistence/data/rev\tx;y|z $(id)|w\n/sbin/reset\n"},
        {"keep outside the configuration", {{"config", "keep"}, {"path1", "/data"}, {"value1", "switch"}}, "", -2, ""},
        {"keep: a folder in its other forms",
         {{"config", "keep"}, {"path1", "/etc/persistence/config/"}, {"value1", "sys,snmp"},
          {"path2", "//etc/persistence/./data/rev//"}, {"value2", "revision"}},
         "", 0,
         "/sbin/reverseremove\t" + unit.root() + "/etc/persistence/config\tsys|snmp\n/sbin/reverseremove\t" +
             unit.root() + "/etc/persistence/data/rev\trevision\n/sbin/reset\n"},
        {"keep a folder named through \"..\"",
         {{"config", "keep"}, {"path1", "/etc/persistence/data/../config/"}, {"value1", "sys"}}, "", -2, ""},
        {"keep a folder below a configuration folder",
         {{"config", "keep"}, {"path1", "/etc/persistence/config/sub/"}, {"value1", "sys"}}, "", -2, ""},
        {"keep a relative folder", {{"config", "keep"}, {"path1", "etc/persistence/config"}, {"value1", "sys"}}, "", -2,
         ""},
        {"keep outside the configuration, with a slash", {{"config", "keep"}, {"path1", "/data/"}, {"value1", "switch"}},
         "", -2, ""},
        {"keep an item that climbs", {{"config", "keep"}, {"path1", "/www/langs"}, {"value1", "a,.."}}, "", -2, ""},
        {"keep an item that is an option", {{"config", "keep"}, {"path1", "/www/langs"}, {"value1", "--help,a"}}, "",
         -2, ""},
        {"reset fails", {}, "exit 1", -1, ""},
        {"no reset tool", {}, "-", -1, ""},
    };
    // The log is cleared per case. A replaced or removed reset stays for later cases, so the two
    // failing cases are last.
    for (const auto &c : cases) {
        unlink(unit.path("/var/sim/tools.log").c_str());
        if (c.reset_script == "-")
            unlink(unit.path("/sbin/reset").c_str());
        else if (!c.reset_script.empty())
            install_tool("/sbin/reset", c.reset_script);
        form_fields form = c.form;
        form.insert(form.begin(), {"action", "reboot"});
        EXPECT_EQ(command(form).raw, HTML + envelope(c.status)) << c.name;
        EXPECT_EQ(tool_log(), c.log) << c.name;
    }
}

TEST_F(EndpointTest, FactoryResetClearsTheConfiguration)
{
    ASSERT_EQ(unit.switchsim("set", {"port.3.description", "uplink"}), 0);
    // A reset to defaults also clears the stored description.
    EXPECT_EQ(command({{"action", "reboot"}, {"config", "default"}}).raw, HTML + envelope(0));
    EXPECT_EQ(config_output("port.3.description"), "");
}

// verifyImg, even at level 1, gives 0 when /www/img holds a .png or .gif file and 512 otherwise. A
// hidden name, a bare png and a .png.bak do not count, and the last check runs with /www/img
// removed.
TEST_F(EndpointTest, ImageCheck)
{
    struct {
        std::vector<std::string> images;
        int status;
    } cases[] = {
        {{"logo.png"}, 0},
        {{"a.gif", "b.png"}, 0},
        {{}, 512},
        {{".hidden.png", "png", "x.png.bak"}, 512},
    };
    for (const auto &c : cases) {
        fs::remove_all(unit.path("/www/img"));
        fs::create_directories(unit.path("/www/img"));
        for (const std::string &name : c.images)
            unit.write_file("/www/img/" + name, "");
        EXPECT_EQ(command({{"action", "verifyImg"}}, session_of_level(1)).raw, JSON + envelope(c.status))
            << lines(c.images);
    }
    fs::remove_all(unit.path("/www/img"));
    EXPECT_EQ(command({{"action", "verifyImg"}}).raw, JSON + envelope(512));
}

} // namespace
