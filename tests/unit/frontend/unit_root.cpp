// This test program's own unit root: every system path of the code under
// test lands in a temporary folder, removed when the program ends.
#include "tests/support/program_root.h"

namespace {

[[maybe_unused]] const std::string &root = program_unit_root();

} // namespace
