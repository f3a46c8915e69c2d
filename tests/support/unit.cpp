#include "tests/support/unit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

test_unit::test_unit()
{
    char dir[] = "/tmp/webmgmt-unit.XXXXXX";
    if (!mkdtemp(dir)) {
        ADD_FAILURE() << "mkdtemp failed";
        return;
    }
    root_ = dir;
    int status = -1;
    switchsim("init", &status);
    EXPECT_EQ(status, 0) << "switchsim init failed for " << root_;
}

test_unit::~test_unit()
{
    if (!root_.empty() && !std::getenv("WEBMGMT_KEEP_UNITS")) {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
}

std::string test_unit::switchsim(const std::string &args, int *status) const
{
    std::string cmd = std::string(WEBMGMT_SWITCHSIM_PATH) + " " + args.substr(0, args.find(' ')) + " '" + root_ +
                      "'" + (args.find(' ') == std::string::npos ? "" : args.substr(args.find(' '))) + " 2>&1";
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) {
        if (status)
            *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int rc = pclose(p);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

void test_unit::write_file(const std::string &system_path, const std::string &content) const
{
    std::filesystem::path p(path(system_path));
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

std::string test_unit::read_file(const std::string &system_path) const
{
    std::ifstream f(path(system_path), std::ios::binary);
    if (!f)
        return "<missing>";
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool test_unit::exists(const std::string &system_path) const
{
    struct stat st;
    return lstat(path(system_path).c_str(), &st) == 0;
}
