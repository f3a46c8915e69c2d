// This test program's own unit root: every system path of the code under
// test lands in a temporary folder, removed when the program ends.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct temp_root {
    std::string dir;
    temp_root()
    {
        char d[] = "/tmp/webmgmt-frontend.XXXXXX";
        if (mkdtemp(d)) {
            dir = d;
            setenv("SWITCH_ROOT", d, 1);
            std::filesystem::create_directories(dir + "/tmp");
        }
    }
    ~temp_root()
    {
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
} root;

} // namespace
