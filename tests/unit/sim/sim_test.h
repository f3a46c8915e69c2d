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

#include "tests/support/files.h"
#include "tests/support/run.h"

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
// The same for body(0), …, body(count - 1) in as many children at once.
std::vector<int> run_in_children(int count, const std::function<int(int)> &body);
