// Every path the system touches goes through unit_path(), which puts it under
// the unit's root. On a development host the root comes from SWITCH_ROOT, so
// each simulated unit (and each test) has a folder of its own; a device build
// ignores the variable and uses the paths as they stand.
#pragma once

#include <string>
#include <string_view>

// The unit's root folder without a trailing "/"; empty on the device or when
// SWITCH_ROOT is not set.
const std::string &unit_root();

// The absolute system path `path` (it begins with "/") under the unit's root.
std::string unit_path(std::string_view path);
