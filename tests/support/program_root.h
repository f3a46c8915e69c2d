// The unit root of a whole test program, for code under test that reaches
// its system paths through unit_path().
#pragma once

#include <initializer_list>
#include <string>

// Made on the first call: a fresh temporary folder with `folders` (absolute
// system paths such as "/tmp") in it, set as SWITCH_ROOT and removed when the
// program exits. unit_path() reads SWITCH_ROOT once, so the first call has
// to come before it; later calls only return the root.
const std::string &program_unit_root(std::initializer_list<const char *> folders = {"/tmp"});
