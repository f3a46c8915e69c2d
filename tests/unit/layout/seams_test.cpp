// The seams of the source tree: the program's own code (frontend/, pages/,
// session/, maintenance/, service/) never includes the simulated switch
// (sim/), and a page reaches the switch only through the platform calls
// (platform/), never through the device channels (device/) themselves.
// Each crossing is reported with its file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// A folder of the program and a folder it must not reach into. With
// `calls`, a call of a function that only a header of `forbidden` declares
// is a crossing too.
struct seam_rule {
    const char *folder;
    const char *forbidden;
    bool calls;
};

constexpr seam_rule RULES[] = {
    {"frontend", "sim", false},    {"pages", "sim", false},   {"session", "sim", false},
    {"maintenance", "sim", false}, {"service", "sim", false}, {"pages", "device", true},
};

struct scan_result {
    std::vector<std::string> crossings; // "file:line: what"
    size_t files = 0;                   // source files read
};

bool is_source(const fs::path &p)
{
    static const std::set<std::string> endings = {".c", ".cc", ".cpp", ".h", ".hpp", ".def", ".inc"};
    return endings.count(p.extension().string()) > 0;
}

bool identifier_char(char c)
{
    return std::isalnum((unsigned char)c) || c == '_';
}

std::string read_all(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The text with comments blanked out, and string and character literals
// too unless `keep_strings`; line ends stay where they were.
std::string blank_out(const std::string &text, bool keep_strings)
{
    std::string out = text;
    auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < out.size(); ++k)
            if (out[k] != '\n')
                out[k] = ' ';
    };
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const char c = text[i];
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            size_t end = text.find('\n', i);
            end = end == std::string::npos ? n : end;
            blank(i, end);
            i = end;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            size_t end = text.find("*/", i + 2);
            end = end == std::string::npos ? n : end + 2;
            blank(i, end);
            i = end;
        } else if (c == 'R' && i + 1 < n && text[i + 1] == '"' &&
                   (i == 0 || !identifier_char(text[i - 1]) || std::strchr("uUL8", text[i - 1]))) {
            // R"delim( ... )delim", with or without an encoding prefix
            const size_t open = text.find('(', i + 2);
            if (open == std::string::npos)
                break;
            const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
            size_t end = text.find(close, open);
            end = end == std::string::npos ? n : end + close.size();
            if (!keep_strings)
                blank(i, end);
            i = end;
        } else if (c == '"' || c == '\'') {
            size_t k = i + 1;
            while (k < n && text[k] != c && text[k] != '\n')
                k += text[k] == '\\' ? 2 : 1;
            const size_t end = std::min(k + 1, n);
            if (!keep_strings)
                blank(i, end);
            i = end;
        } else {
            ++i;
        }
    }
    return out;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The functions that the headers of `folder` declare.
std::set<std::string> declared_in(const fs::path &root, const std::string &folder)
{
    static const std::regex declaration(R"(^\s*(?:extern\s+)?[A-Za-z_][\w\s\*]*[\s\*]([A-Za-z_]\w*)\s*\([^;{]*\)\s*;)");
    std::set<std::string> names;
    if (!fs::is_directory(root / folder))
        return names;
    for (const auto &e : fs::recursive_directory_iterator(root / folder)) {
        if (!e.is_regular_file() || e.path().extension() != ".h")
            continue;
        for (const std::string &line : lines_of(blank_out(read_all(e.path()), true))) {
            std::smatch m;
            if (line.find("typedef") == std::string::npos && std::regex_search(line, m, declaration))
                names.insert(m[1]);
        }
    }
    return names;
}

// The include's path from the root: "../" and "./" taken against the
// including file's folder, any other path as the build's include path (the
// root) sees it.
std::string included_path(const fs::path &root, const fs::path &file, const std::string &name)
{
    if (name.starts_with("./") || name.starts_with("../"))
        return (file.parent_path() / name).lexically_normal().lexically_relative(root).generic_string();
    return fs::path(name).lexically_normal().generic_string();
}

bool under(const std::string &path, const std::string &folder)
{
    return path.starts_with(folder + "/");
}

scan_result scan_seams(const fs::path &root)
{
    static const std::regex include_line(R"re(^\s*#\s*include\s*[<"]([^>"]+)[>"])re");
    scan_result result;
    // A channel that platform/ declares is a platform call, open to the pages.
    std::set<std::string> channel_names = declared_in(root, "device");
    for (const std::string &name : declared_in(root, "platform"))
        channel_names.erase(name);
    std::vector<std::pair<std::string, std::regex>> channel_calls;
    for (const std::string &name : channel_names)
        channel_calls.emplace_back(name, std::regex("(^|[^\\w.>])" + name + "\\s*\\("));

    for (const seam_rule &rule : RULES) {
        if (!fs::is_directory(root / rule.folder))
            continue;
        std::vector<fs::path> files;
        for (const auto &e : fs::recursive_directory_iterator(root / rule.folder))
            if (e.is_regular_file() && is_source(e.path()))
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const fs::path &file : files) {
            ++result.files;
            const std::string where = file.lexically_relative(root).generic_string();
            const std::string text = read_all(file);
            const std::vector<std::string> code = lines_of(blank_out(text, true));
            const std::vector<std::string> bare = lines_of(blank_out(text, false));
            for (size_t i = 0; i < code.size(); ++i) {
                std::smatch m;
                if (std::regex_search(code[i], m, include_line)) {
                    const std::string target = included_path(root, file, m[1]);
                    if (under(target, rule.forbidden))
                        result.crossings.push_back(where + ":" + std::to_string(i + 1) + ": includes " + target);
                    continue;
                }
                if (!rule.calls)
                    continue;
                for (const auto &[name, call] : channel_calls) {
                    if (std::regex_search(bare[i], call))
                        result.crossings.push_back(where + ":" + std::to_string(i + 1) + ": calls " + name + ", a " +
                                                   rule.forbidden + "/ function");
                }
            }
        }
    }
    return result;
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    return out;
}

TEST(SourceSeamsTest, TreeKeepsItsSeams)
{
    const fs::path root = WEBMGMT_SOURCE_DIR;
    // Each folder under a rule is there and read, so the check cannot pass
    // on a tree it did not see.
    for (const seam_rule &rule : RULES)
        ASSERT_TRUE(fs::is_directory(root / rule.folder)) << rule.folder;
    ASSERT_FALSE(declared_in(root, "device").empty());
    const scan_result result = scan_seams(root);
    EXPECT_GT(result.files, 50u);
    EXPECT_TRUE(result.crossings.empty()) << "crossings of the source tree's seams:\n" << joined(result.crossings);
}

// The check itself, on small trees of one file each beside a device channel
// header and a platform header that declares one of the channel's calls.
TEST(SourceSeamsTest, FindsEachCrossingAndOnlyThose)
{
    const std::string device_h = "#pragma once\n"
                                 "#include <stdint.h>\n"
                                 "typedef int32_t (*rtrpc_translate_fn)(uint32_t unit);\n"
                                 "int32_t glue_util_ioctl(uint32_t code, void *record);\n"
                                 "int32_t rtrpc_port_cpuPortId_get(uint32_t unit, uint32_t *port);\n";
    const std::string platform_h = "#pragma once\n"
                                   "int32_t rtrpc_port_cpuPortId_get(uint32_t unit, uint32_t *port);\n";
    struct {
        const char *file, *text;
        std::vector<std::string> crossings;
    } cases[] = {
        {"frontend/a.cpp", "#include <string>\n#include \"sim/sim.h\"\n", {"frontend/a.cpp:2: includes sim/sim.h"}},
        {"session/a.h", "#include <sim/store.h>\n", {"session/a.h:1: includes sim/store.h"}},
        {"service/x/a.cpp", "#  include \"../../sim/port_model.h\"\n", {"service/x/a.cpp:1: includes sim/port_model.h"}},
        {"maintenance/a.cpp", "\n\n#include \"sim/../sim/fail.h\"\n", {"maintenance/a.cpp:3: includes sim/fail.h"}},
        {"pages/system/a.cpp", "#include \"sim/sim.h\"\n", {"pages/system/a.cpp:1: includes sim/sim.h"}},
        {"pages/system/a.cpp", "#include \"device/channel.h\"\n", {"pages/system/a.cpp:1: includes device/channel.h"}},
        {"pages/system/a.cpp", "void f()\n{\n    int r = ::glue_util_ioctl (1, nullptr);\n}\n",
         {"pages/system/a.cpp:3: calls glue_util_ioctl, a device/ function"}},
        {"pages/a.h", "inline int f() { return glue_util_ioctl(1, 0); }\n",
         {"pages/a.h:1: calls glue_util_ioctl, a device/ function"}},
        // Open: platform calls, names that only contain a channel's, text
        // that is not code, device/ outside the pages, folders not checked.
        {"pages/system/a.cpp", "#include \"platform/chip.h\"\nint r = rtrpc_port_cpuPortId_get(0, &p);\n", {}},
        {"pages/system/a.cpp", "int r = my_glue_util_ioctl(1, 0) + s.glue_util_ioctl(2) + p->glue_util_ioctl(3);\n", {}},
        {"pages/system/a.cpp",
         "// glue_util_ioctl(1, 0)\n/* #include \"sim/sim.h\"\n glue_util_ioctl(2) */\n"
         "const char *t = \"glue_util_ioctl(3)\";\nconst char *u = R\"x(glue_util_ioctl(4))x\";\n",
         {}},
        {"pages/system/a.cpp", "#include \"platform/sim_settings.h\"\n#include \"frontend/simple.h\"\n", {}},
        {"frontend/a.cpp", "#include \"device/channel.h\"\nint r = glue_util_ioctl(1, 0);\n", {}},
        {"sim/a.cpp", "#include \"sim/store.h\"\n", {}},
        {"request/a.cpp", "#include \"sim/store.h\"\n", {}},
    };
    for (const auto &c : cases) {
        temp_folder tree("webmgmt-seams");
        for (const seam_rule &rule : RULES)
            fs::create_directories(fs::path(tree.path()) / rule.folder);
        write_text(tree.path() + "/device/channel.h", device_h);
        write_text(tree.path() + "/platform/chip.h", platform_h);
        write_text(tree.path() + "/" + c.file, c.text);
        EXPECT_EQ(scan_seams(tree.path()).crossings, c.crossings) << c.file << ":\n" << c.text;
    }
}

} // namespace
