/*
 * Gives the tests whole-file reads and writes, sorted folder listings, and temporary folders. A
 * temp_folder is made under /tmp from a prefix. Its destructor removes the folder and everything
 * in it, unless WEBMGMT_KEEP_UNITS is set.
 */
#include "tests/support/files.h"

#include <dirent.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

std::string read_text(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return "<missing>";
    std::ostringstream text;
    text << f.rdbuf();
    return text.str();
}

void write_text(const std::string &path, const std::string &text)
{
    std::error_code ec;
    // A failure to make the folders is ignored here; it shows up as the failed stream check below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    f.close();
    EXPECT_TRUE(f) << "cannot write " << path;
}

std::vector<std::string> list_dir(const std::string &path)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(path.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    // readdir returns entries in no set order, so the names are sorted to make comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
}

temp_folder::temp_folder(const std::string &prefix)
{
    std::string pattern = "/tmp/" + prefix + ".XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make " + pattern);
    path_ = pattern;
}

temp_folder::~temp_folder()
{
    // When the variable is set, the folder is left in place; removal errors are ignored, since a
    // destructor must not throw.
    if (!std::getenv("WEBMGMT_KEEP_UNITS")) {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
}
