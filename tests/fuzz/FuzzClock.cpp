// Linked into every fuzz target: where tests/fuzz/run asks for it (VANTREEL_FUZZ_FIXED_CLOCK in
// the environment), the wall clock stands still at one instant. The times the fuzzed code reads,
// formats and compares (log stamps, records, installed presets) are then the same in every run,
// and neither the coverage (a field below ten takes the padding's branch) nor the words the
// fuzzer takes from comparisons go by the time of day. The other clocks run: the timed waits use
// the monotonic one. libFuzzer's own timeouts read the wall clock and stop with it, so the runner
// guards the whole run instead; the longer search (scripts/fuzz) keeps the real clock.
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <sys/time.h>

namespace {

constexpr time_t kFixedInstant = 1709528767; // 2024-03-04 05:06:07 UTC

bool IsFixed()
{
    static const bool fixed = std::getenv("VANTREEL_FUZZ_FIXED_CLOCK") != nullptr;
    return fixed;
}

bool IsWallClock(clockid_t clock)
{
    return (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) && IsFixed();
}

template <class Function>
Function Real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* time) noexcept
{
    if (IsWallClock(clock)) {
        time->tv_sec = kFixedInstant;
        time->tv_nsec = 0;
        return 0;
    }
    static const auto real = Real<int (*)(clockid_t, timespec*)>("clock_gettime");
    return real(clock, time);
}

extern "C" int gettimeofday(timeval* time, void* zone) noexcept
{
    if (IsWallClock(CLOCK_REALTIME)) {
        time->tv_sec = kFixedInstant;
        time->tv_usec = 0;
        return 0;
    }
    static const auto real = Real<int (*)(timeval*, void*)>("gettimeofday");
    return real(time, zone);
}

extern "C" time_t time(time_t* into) noexcept
{
    if (!IsWallClock(CLOCK_REALTIME)) {
        static const auto real = Real<time_t (*)(time_t*)>("time");
        return real(into);
    }
    if (into != nullptr)
        *into = kFixedInstant;
    return kFixedInstant;
}
