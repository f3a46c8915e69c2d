/*
 * Creates one temporary root per test program on the first call, named after the program, with the
 * given folders inside, exported as SWITCH_ROOT and deleted at exit.
 */
#include "tests/support/program_root.h"

#include <errno.h>
#include <stdlib.h>

#include <filesystem>

#include "tests/support/files.h"

namespace {

temp_folder *g_root;

void remove_root() { delete g_root; }

} // namespace

const std::string &program_unit_root(std::initializer_list<const char *> folders)
{
    if (!g_root) {
        g_root = new temp_folder(program_invocation_short_name);
        for (const char *folder : folders)
            std::filesystem::create_directories(g_root->path() + folder);
        setenv("SWITCH_ROOT", g_root->path().c_str(), 1);
        std::atexit(remove_root);
    }
    return g_root->path();
}
