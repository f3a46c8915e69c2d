// Running a built program without a shell and capturing its output.
#pragma once

#include <string>
#include <vector>

// Runs argv[0] (a path) with these arguments and `env` ("NAME=value") added
// to this process's environment; its standard error is discarded. Returns the
// exit status (-1 when it did not exit) and the standard output in `out`.
int run_captured(const std::vector<std::string> &argv, std::string *out = nullptr,
                 const std::vector<std::string> &env = {});

// run_captured of `switchsim COMMAND UNIT ARGS…`.
int run_switchsim(const std::string &command, const std::string &unit, const std::vector<std::string> &args = {},
                  std::string *out = nullptr, const std::vector<std::string> &env = {});
