// Runs a fuzz target on saved inputs without libFuzzer: every file named on
// the command line, and every file in the folders named there (files whose
// name starts with "." are skipped).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fs = std::filesystem;

namespace {

bool run_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The path is printed and flushed before the run, so when a target aborts the last printed
    // line names the input that failed.
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data.data()), data.size());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE|FOLDER...\n", argv[0]);
        return 2;
    }
    size_t runs = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        fs::path arg(argv[i]);
        std::error_code ec;
        // A path whose kind cannot be read counts as a file, so run_file reports it as unreadable
        // and the exit status becomes 1.
        if (!fs::is_directory(arg, ec)) {
            // run_file is called before ok is tested, so every later input still runs after an
            // unreadable one.
            ok = run_file(arg) && ok;
            ++runs;
            continue;
        }
        std::vector<fs::path> files;
        // With an error code given, a folder that cannot be read yields no files instead of
        // throwing.
        for (const auto &entry : fs::recursive_directory_iterator(arg, ec))
            if (entry.is_regular_file() && entry.path().filename().string().rfind('.', 0) != 0)
                files.push_back(entry.path());
        // Sorting makes the order of runs repeatable.
        std::sort(files.begin(), files.end());
        for (const fs::path &file : files) {
            ok = run_file(file) && ok;
            ++runs;
        }
    }
    std::printf("replayed %zu inputs\n", runs);
    // The status reflects only unreadable files; a target's return value is never checked.
    return ok ? 0 : 1;
}
