#pragma once
// Waiting for a file that a program a test started in the background writes, such as the record
// a stub opener leaves. Test-only.
#include "tests/support/TestWait.h"

#include <chrono>
#include <filesystem>
#include <system_error>

/// How long a test waits for a file a program it started in the background writes: the program
/// runs on its own, late on a loaded machine and later in a sanitized build, but never this late.
inline constexpr std::chrono::seconds kBackgroundFileGuard{30};

/// Waits until path exists, or until kBackgroundFileGuard has passed; whether it does.
inline bool WaitForBackgroundFile(const std::filesystem::path& path)
{
    return WaitUntil(
        [&path] {
            std::error_code error;
            return std::filesystem::exists(path, error);
        },
        std::chrono::steady_clock::now() + kBackgroundFileGuard, std::chrono::milliseconds(10));
}
