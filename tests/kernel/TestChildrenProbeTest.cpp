// Probes for tests/support/check_run_by_hand.sh, which runs them on purpose (they are disabled
// otherwise): each starts a child that would run for minutes, hands it to the test entry, prints
// its number and then fails on the way, as a test that starts a server and fails does.
#include "tests/support/TestChildren.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include <spawn.h>

extern char** environ;

namespace {

pid_t StartLongSleep()
{
    const char* argv[] = {"sleep", "600", nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    OwnTestChild(pid);
    std::printf("child %d\n", static_cast<int>(pid));
    std::fflush(stdout);
    return pid;
}

TEST(TestChildrenProbe, DISABLED_FailedAssertionLeavesNoChild)
{
    ASSERT_GT(StartLongSleep(), 0);
    ASSERT_TRUE(false) << "failing on purpose, with the child running";
}

TEST(TestChildrenProbe, DISABLED_CrashLeavesNoChild)
{
    ASSERT_GT(StartLongSleep(), 0);
    std::raise(SIGSEGV);
}

} // namespace
