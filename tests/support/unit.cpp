/*
 * Each test_unit gets its own temporary root, runs switchsim init on it, and reaches its files and
 * switchsim through paths under that root.
 */
#include "tests/support/unit.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/run.h"

// dir_ is built before the body runs, so init works on an existing folder; a failed init is
// reported together with its output.
test_unit::test_unit() : dir_("webmgmt-unit")
{
    std::string out;
    EXPECT_EQ(switchsim("init", {}, &out), 0) << "switchsim init failed for " << root() << "\n" << out;
    EXPECT_EQ(switchsim("set", {"sys.loginKeyPool", "0"}), 0);
}

int test_unit::switchsim(const std::string &command, const std::vector<std::string> &args, std::string *out) const
{
    return run_switchsim(command, root(), args, out);
}

void test_unit::write_file(const std::string &system_path, const std::string &content) const
{
    write_text(path(system_path), content);
}

std::string test_unit::read_file(const std::string &system_path) const { return read_text(path(system_path)); }

bool test_unit::exists(const std::string &system_path) const
{
    struct stat st;
    // lstat counts a link as present even when its target is missing.
    return lstat(path(system_path).c_str(), &st) == 0;
}
