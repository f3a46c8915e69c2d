/*
 * Builds CGI requests and runs the configured program in a child process, the way a web server
 * would. The form helpers turn field lists into a query string or a multipart body. run_cgi takes
 * a cgi_request and builds the environment and standard input from it. It starts the program
 * through the RSS launcher, with any wrapper words in between. It waits for the program, reads
 * back the output and the peak-memory report, and splits the header block from the body into a
 * cgi_reply. The JSON helpers turn jansson values to and from text for comparing replies.
 */
#include "tests/support/cgi_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/files.h"

namespace {

// Keeps letters, digits and "-_.~", turns a space into '+' and writes every other byte as %XX in
// upper-case hex; e.g. "a/b c" becomes "a%2Fb+c".
std::string percent_encode(const std::string &s)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back((char)c);
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Returns "" when no temporary file can be made; run_cgi then gives the program /dev/null as
// standard input.
std::string temp_body_file(const std::string &body)
{
    char path[] = "/tmp/webmgmt-body.XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return {};
    close(fd);
    write_text(path, body);
    return path;
}

// The words of WEBMGMT_CGI_WRAPPER, the first one as a full path.
std::vector<std::string> cgi_wrapper()
{
    std::vector<std::string> words;
    const char *text = std::getenv("WEBMGMT_CGI_WRAPPER");
    std::string word;
    // Splits at spaces and tabs, so runs of blanks give no empty words; the terminating NUL
    // flushes the last word. An unset variable gives no words.
    for (const char *c = text ? text : ""; ; ++c) {
        if (*c == ' ' || *c == '\t' || *c == '\0') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (!*c)
                break;
        } else {
            word.push_back(*c);
        }
    }
    // A bare command name is tried in each PATH directory (or /usr/bin:/bin when PATH is unset),
    // and the first executable match replaces it; when none matches, the bare name stays.
    if (!words.empty() && words[0].find('/') == std::string::npos) {
        const char *path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        size_t pos = 0;
        // Using <= lets the element after a trailing ':' be tried too; an empty element gives
        // "/name".
        while (pos <= dirs.size()) {
            size_t end = dirs.find(':', pos);
            if (end == std::string::npos)
                end = dirs.size();
            std::string full = dirs.substr(pos, end - pos) + "/" + words[0];
            if (access(full.c_str(), X_OK) == 0) {
                words[0] = full;
                break;
            }
            pos = end + 1;
        }
    }
    return words;
}

// Decided at compile time: GCC defines __SANITIZE_ADDRESS__, while clang reports AddressSanitizer
// through __has_feature.
bool built_with_sanitizers()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

} // namespace

bool cgi_wrapped() { return !cgi_wrapper().empty(); }

// Both a wrapper and sanitizer shadow memory add to the launcher's figure, so the figure is only
// the program's own when neither is present.
bool cgi_peak_memory_measured()
{
    return !cgi_wrapped() && !built_with_sanitizers();
}

// Pairs are joined with '&' in the given order; e.g. {{"a","1"},{"b","x y"}} gives "a=1&b=x+y".
std::string url_encode_form(const form_fields &fields)
{
    std::string out;
    for (const auto &[name, value] : fields) {
        if (!out.empty())
            out.push_back('&');
        out += percent_encode(name) + "=" + percent_encode(value);
    }
    return out;
}

cgi_request get_request(const std::string &root, const form_fields &fields)
{
    cgi_request req;
    req.root = root;
    req.query = url_encode_form(fields);
    return req;
}

// Each field and then each file becomes a part opened by "--" and the boundary; the body ends with
// "--boundary--". CONTENT_LENGTH is later taken from the body's size.
cgi_request multipart_request(const std::string &root, const form_fields &fields,
                              const std::vector<upload_file> &files)
{
    cgi_request req;
    req.root = root;
    req.method = "POST";
    req.content_type = std::string("multipart/form-data; boundary=") + TEST_BOUNDARY;
    std::string &b = req.body;
    for (const auto &[name, value] : fields)
        b += std::string("--") + TEST_BOUNDARY + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
             value + "\r\n";
    for (const upload_file &f : files)
        b += std::string("--") + TEST_BOUNDARY + "\r\nContent-Disposition: form-data; name=\"" + f.field +
             "\"; filename=\"" + f.filename + "\"\r\nContent-Type: " + f.type + "\r\n\r\n" + f.content + "\r\n";
    b += std::string("--") + TEST_BOUNDARY + "--\r\n";
    return req;
}

cgi_reply run_cgi(const cgi_request &req)
{
    cgi_reply reply;
    std::vector<std::string> env = {
        "GATEWAY_INTERFACE=CGI/1.1",
        "SERVER_PROTOCOL=HTTP/1.1",
        "REMOTE_ADDR=127.0.0.1",
        "REQUEST_METHOD=" + req.method,
        "QUERY_STRING=" + req.query,
        "PATH=/usr/local/bin:/usr/bin:/bin",
    };
    // SWITCH_ROOT and PATH_INFO are set only when given, so an empty value leaves the variable out
    // altogether.
    if (!req.root.empty())
        env.push_back("SWITCH_ROOT=" + req.root);
    if (!req.path_info.empty())
        env.push_back("PATH_INFO=" + req.path_info);
    std::string input = req.body_file;
    bool own_input = false;
    // A POST reads its body from body_file or, when that is empty, from a temporary copy of body,
    // which is removed afterwards. An empty content_length means the file's size; e.g. body "abc"
    // gives CONTENT_LENGTH=3.
    if (req.method == "POST") {
        if (!req.content_type.empty())
            env.push_back("CONTENT_TYPE=" + req.content_type);
        if (input.empty()) {
            input = temp_body_file(req.body);
            own_input = true;
        }
        std::string length = req.content_length;
        if (length.empty()) {
            struct stat st {};
            stat(input.c_str(), &st);
            length = std::to_string(st.st_size);
        }
        env.push_back("CONTENT_LENGTH=" + length);
    }
    // A further entry replaces a default of the same name (REMOTE_ADDR).
    for (const std::string &e : req.env) {
        // The name keeps its '=', so "REMOTE" cannot match "REMOTE_ADDR=". An entry without '='
        // gives the empty name (npos + 1 is 0), never matches, and is appended.
        const std::string name = e.substr(0, e.find('=') + 1);
        auto same = std::find_if(env.begin(), env.end(),
                                 [&](const std::string &d) { return !name.empty() && d.rfind(name, 0) == 0; });
        if (same != env.end())
            *same = e;
        else
            env.push_back(e);
    }
    // Sanitizer settings are copied from this process, so the child reports under the same
    // options.
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char *value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);

    // envp and argv point into env, program, launcher and wrapper, which all stay alive through
    // fork and execve.
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = req.program;
    char out_path[] = "/tmp/webmgmt-out.XXXXXX";
    int out_fd = mkstemp(out_path);
    char report_path[] = "/tmp/webmgmt-rss.XXXXXX";
    // The report file is created empty and closed. The launcher gets its path first, then the
    // wrapper words, then the program; what the launcher leaves in the file is read back as
    // max_rss_kb.
    close(mkstemp(report_path));
    std::string launcher = WEBMGMT_RSS_EXEC_PATH;
    std::vector<std::string> wrapper = cgi_wrapper();
    std::vector<char *> argv = {launcher.data(), report_path};
    for (std::string &w : wrapper)
        argv.push_back(w.data());
    argv.push_back(program.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    // In the child, standard input is the body file or /dev/null, standard output is the capture
    // file, and standard error is inherited. Exit status 127 means execve failed.
    if (pid == 0) {
        int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        dup2(in, 0);
        dup2(out_fd, 1);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal is encoded as 128 plus the signal number, as shells do; e.g. SIGABRT (6)
    // gives 134.
    reply.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // A memcheck or sanitizer report (on standard error) ends the program so.
    if (!wrapper.empty()) {
        EXPECT_NE(reply.exit_status, 99) << "memcheck found errors in " << program << " (" << req.query << ")";
    }
    if (built_with_sanitizers()) {
        EXPECT_NE(reply.exit_status, 128 + SIGABRT) << "sanitizer report from " << program << " (" << req.query << ")";
    }
    // An empty or non-numeric report gives 0, and so does a report that cannot be opened, since 0
    // is the field's default.
    if (FILE *f = std::fopen(report_path, "r")) {
        if (std::fscanf(f, "%ld", &reply.max_rss_kb) != 1)
            reply.max_rss_kb = 0;
        std::fclose(f);
    }
    unlink(report_path);

    // out_fd stays open in the parent until the child has been reaped, then the whole output is
    // read from the path.
    close(out_fd);
    reply.raw = read_text(out_path);
    unlink(out_path);
    if (own_input)
        unlink(input.c_str());

    // The header block ends at the first empty line; lines end in CR LF or,
    // as some commands write them, in LF alone.
    size_t pos = 0;
    std::vector<std::string> lines;
    // With no empty line before the output runs out of newlines, the whole output is the body,
    // headers stay empty and has_header_block stays false. E.g. "Content-type:
    // text/json\r\n\r\n{}" gives headers {"Content-type: text/json"} and body "{}".
    for (;;) {
        size_t eol = reply.raw.find('\n', pos);
        if (eol == std::string::npos) {
            reply.body = reply.raw;
            return reply;
        }
        std::string line = reply.raw.substr(pos, eol - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        pos = eol + 1;
        if (line.empty())
            break;
        lines.push_back(line);
    }
    reply.has_header_block = true;
    reply.headers = lines;
    reply.body = reply.raw.substr(pos);
    return reply;
}

// JSON_ENCODE_ANY also allows bare scalars. With no indent flag jansson writes no newlines, and a
// failed dump gives "".
std::string json_line(const json_t *v)
{
    char *s = json_dumps(v, JSON_ENCODE_ANY);
    std::string out = s ? s : "";
    std::free(s);
    return out;
}

// JSON_DECODE_ANY accepts any value, not only arrays and objects. On failure the expectation fails
// without stopping the test, and the empty result is returned.
json_ref parse_json(const std::string &body)
{
    json_error_t err;
    json_ref v(json_loadb(body.data(), body.size(), JSON_DECODE_ANY, &err));
    EXPECT_TRUE(v) << "not JSON: " << err.text << "\n" << body;
    return v;
}
