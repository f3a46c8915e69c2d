/*
 * Sets up the one simulated unit shared by the test program, resets it around each test, and forks
 * child processes for tests that need several. A global gtest environment fixes the unit root
 * before any test runs. UnitTest::SetUp and TearDown both lay the unit out again with
 * sim_unit_init and clear the failure settings, and TearDown also closes the store.
 */
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/types.h"
#include "platform/unit_path.h"
#include "sim/sim.h"
#include "sim/store.h"
#include "sim_test.h"
#include "tests/support/program_root.h"

namespace {

// An empty root: sim_unit_init() lays it out.
class UnitEnvironment : public ::testing::Environment {
public:
    // program_unit_root() is asked first, so unit_root() must already agree with it;
    // SWITCHSIM_FAIL is cleared so that no failure setting is inherited from the calling shell.
    void SetUp() override
    {
        const std::string &root = program_unit_root({});
        unsetenv("SWITCHSIM_FAIL");
        ASSERT_EQ(unit_root(), root);
    }
};

// Registering during static initialisation hands the environment to gtest, which runs its SetUp
// before the first test.
[[maybe_unused]] ::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new UnitEnvironment);

} // namespace

const std::string &sim_test_root() { return program_unit_root({}); }

void UnitTest::SetUp()
{
    ASSERT_EQ(sim_unit_init(nullptr), SYS_ERR_OK);
    unsetenv("SWITCHSIM_FAIL");
    sim_fail_reset();
}

// Leaves no rule or open store behind for tests without a unit.
void UnitTest::TearDown()
{
    EXPECT_EQ(sim_unit_init(nullptr), SYS_ERR_OK);
    store_close();
    unsetenv("SWITCHSIM_FAIL");
    sim_fail_reset();
}

std::vector<int> run_in_children(int count, const std::function<int(int)> &body)
{
    // Flushes all stdio buffers before forking, so a child that flushes its own output cannot
    // print the parent's pending output a second time.
    std::fflush(nullptr);
    std::vector<pid_t> pids;
    for (int i = 0; i < count; i++) {
        pid_t pid = fork();
        // _exit ends the child without atexit handlers or gtest teardown, so it never returns into
        // the test framework.
        if (pid == 0)
            _exit(body(i));
        pids.push_back(pid);
    }
    std::vector<int> statuses;
    for (pid_t pid : pids) {
        int status = 0;
        // A failed fork (pid < 0) or a failed wait is reported as -1, the same as death by a
        // signal.
        if (pid < 0 || waitpid(pid, &status, 0) != pid)
            statuses.push_back(-1);
        else
            statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return statuses;
}

int run_in_child(const std::function<int()> &body)
{
    return run_in_children(1, [&](int) { return body(); })[0];
}
