#pragma once
// Checks as an unprivileged user: tests run as root in CI, where every folder is writable.
#include "tests/io/TestSandbox.h"
#include "tests/support/UserWay.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

/// The check's answer as an unprivileged user: in-process, or as root in a child run as
/// "nobody" (65534), for whom entries that are not others-writable are locked. The child reaches
/// the test's sandbox wherever the scratch folder is (tests/support/UserWay.h); when it cannot,
/// the test fails naming what stops it, not by the check's answer.
inline bool AsUser(const std::function<bool()>& check)
{
    if (geteuid() != 0)
        return check();
    const std::string sandbox = SandboxRoot();
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for the child's report";
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        const std::string stop = userway::BecomeUserReaching(sandbox);
        if (!stop.empty()) {
            [[maybe_unused]] const ssize_t written = write(report[1], stop.data(), stop.size());
            _exit(2);
        }
        _exit(check() ? 1 : 0);
    }
    close(report[1]);
    std::string stop;
    char buffer[512];
    for (ssize_t count; (count = read(report[0], buffer, sizeof buffer)) != 0;)
        if (count > 0)
            stop.append(buffer, static_cast<size_t>(count));
        else if (errno != EINTR)
            break;
    close(report[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!stop.empty()) {
        ADD_FAILURE() << "the user " << userway::kUser << " cannot reach the test's sandbox " << sandbox
                      << ": " << stop;
        return false;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2) << "the child did not end normally";
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}
