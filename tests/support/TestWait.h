#pragma once
// Waiting for a state a test cannot be told of: asked again and again until it holds or a time
// has come. Test-only.
#include <chrono>
#include <functional>
#include <thread>

/// Asks done, pausing between the questions, until it holds or end has passed; whether it held.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point end,
                      std::chrono::milliseconds pause)
{
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(pause);
    }
    return true;
}
