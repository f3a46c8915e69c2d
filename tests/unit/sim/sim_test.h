// Helpers of the simulator's tests.
//
// The whole test program shares one simulated unit in a temporary folder
// (unit_path() keeps the first SWITCH_ROOT of a process). Tests that use it
// derive from UnitTest, which lays the unit out afresh before each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The root of this program's unit.
const std::string &sim_test_root();

class UnitTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Runs `body` in a child process; its return value is the child's exit
// status (-1 when the child died of a signal). The child never returns into
// the test framework.
int run_in_child(const std::function<int()> &body);

// Runs a program (argv[0] is its path) with `env` ("NAME=value") added to
// this process's environment; returns its exit status and its standard
// output in `out`.
int run_program(const std::vector<std::string> &argv, std::string *out = nullptr,
                const std::vector<std::string> &env = {});

std::string read_text(const std::string &path);
void write_text(const std::string &path, const std::string &text);
