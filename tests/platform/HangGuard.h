#pragma once

// How long the window tests wait before they take a wait for a hang, and the one deadline all
// waits of a test share, so that a hang ends as a failure naming its step, never as CTest's
// time-out. Test-only.

#include "tests/support/TestWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

/// How long a window test waits for what it checks before it takes the wait for a hang: input,
/// frames and programs come late on a loaded machine, and later in a sanitized build, but never
/// this late. The tests' own time-out is five times as long.
inline constexpr std::chrono::seconds kWindowHangGuard{120};

/// How long a test's waits may take together, and a suite's: below CTest's ten minutes on a test
/// program's process, which runs a suite (or a single test) with its fixtures.
inline constexpr std::chrono::seconds kTestWaitBudget{360};
inline constexpr std::chrono::seconds kSuiteWaitBudget{540};

/// The time every wait of the running test ends by: kTestWaitBudget after the test began or
/// kSuiteWaitBudget after its suite did, whichever comes first; kWindowHangGuard from now outside
/// a suite, and within a suite's set-up that budget from now.
inline std::chrono::steady_clock::time_point TestDeadline()
{
    using namespace std::chrono;
    const steady_clock::time_point now = steady_clock::now();
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    const testing::TestSuite* suite = unit.current_test_suite();
    if (suite == nullptr)
        return now + kWindowHangGuard;
    // gtest stamps starts in milliseconds of the system clock; a suite's once its SetUpTestSuite
    // is over (0 before).
    const auto budgetFrom = [now](long long stamp, seconds budget) {
        if (stamp <= 0)
            return now + budget;
        const long long wall = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        return now - milliseconds(wall - stamp) + budget;
    };
    steady_clock::time_point end = budgetFrom(suite->start_timestamp(), kSuiteWaitBudget);
    if (const testing::TestInfo* test = unit.current_test_info())
        end = std::min(end, budgetFrom(test->result()->start_timestamp(), kTestWaitBudget));
    return end;
}

/// The end of a wait that starts now: kWindowHangGuard from now, or the test's deadline when that
/// comes first.
inline std::chrono::steady_clock::time_point HangGuardEnd()
{
    return std::min(std::chrono::steady_clock::now() + kWindowHangGuard, TestDeadline());
}

/// Asks done, pausing between the questions, until it holds or HangGuardEnd has passed; whether
/// it held.
inline bool WaitUntilOrHang(const std::function<bool()>& done,
                            std::chrono::milliseconds pause = std::chrono::milliseconds(50))
{
    return WaitUntil(done, HangGuardEnd(), pause);
}
