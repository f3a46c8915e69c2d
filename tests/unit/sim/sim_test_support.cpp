#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/types.h"
#include "platform/unit_path.h"
#include "sim/sim.h"
#include "sim/store.h"
#include "sim_test.h"

namespace {

std::string g_temp;
std::string g_root;

class UnitEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        char dir[] = "/tmp/sim-tests.XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        g_temp = dir;
        g_root = g_temp + "/unit";
        setenv("SWITCH_ROOT", g_root.c_str(), 1);
        unsetenv("SWITCHSIM_FAIL");
        ASSERT_EQ(unit_root(), g_root);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(g_temp, ec);
    }
};

[[maybe_unused]] ::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new UnitEnvironment);

} // namespace

const std::string &sim_test_root() { return g_root; }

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

int run_in_child(const std::function<int()> &body)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
        _exit(body());
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_program(const std::vector<std::string> &argv, std::string *out, const std::vector<std::string> &env)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        dup2(fds[1], 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2); // the usage texts of refused commands
        close(fds[0]);
        close(fds[1]);
        for (const std::string &e : env)
            putenv(const_cast<char *>(e.c_str()));
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out)
        *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_text(const std::string &path)
{
    std::string text;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    close(fd);
    return text;
}

void write_text(const std::string &path, const std::string &text)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
}
