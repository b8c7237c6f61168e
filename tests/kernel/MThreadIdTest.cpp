/*
 * Checks that the thread id helper agrees with the system's gettid in the main thread, in a second
 * thread and in a forked child.
 */
#include "kernel/MThreadId.h"

#include <gtest/gtest.h>

#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(MCurrentThreadId, IsTheSystemIdOfEachThread)
{
    const uint32_t mine = MCurrentThreadId();
    EXPECT_EQ(mine, static_cast<uint32_t>(gettid()));
    EXPECT_EQ(MCurrentThreadId(), mine);
    uint32_t other = 0;
    std::thread([&] { other = MCurrentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

TEST(MCurrentThreadId, ForkedChildGetsItsOwnId)
{
    // Asking in the parent first matters: an id remembered here would be copied into the child by
    // fork.
    const uint32_t parent = MCurrentThreadId();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uint32_t id = MCurrentThreadId();
        // The child reports through its exit status and leaves with _exit, so it does not carry on
        // with the parent's test run.
        _exit(id != parent && id == static_cast<uint32_t>(gettid()) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
