#pragma once
// Checks as an unprivileged user: tests run as root in CI, where every folder is writable.
#include <gtest/gtest.h>

#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

/// The check's answer as an unprivileged user: in-process, or as root in a child run as
/// "nobody" (65534), for whom entries that are not others-writable are locked.
inline bool AsUser(const std::function<bool()>& check)
{
    if (geteuid() != 0)
        return check();
    const pid_t child = fork();
    if (child == 0) {
        const bool dropped = setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
        _exit(!dropped ? 2 : check() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2)
        << "the child did not drop root or did not end normally";
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}
