// Linked into every fuzz target: the wall clock stands still at one instant. The times the
// fuzzed code reads, formats and compares (log stamps, records, installed presets) are then the
// same in every run, and neither the coverage (a field below ten takes the padding's branch) nor
// the words the fuzzer takes from comparisons go by the time of day. The other clocks run: the
// timed waits use the monotonic one. libFuzzer's own per-input timeout reads the wall clock and
// so never fires; tests/fuzz/run guards the whole run instead.
#include <ctime>
#include <dlfcn.h>
#include <sys/time.h>

namespace {

constexpr time_t kFixedInstant = 1709528767; // 2024-03-04 05:06:07 UTC

bool IsWallClock(clockid_t clock)
{
    return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE;
}

} // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* time) noexcept
{
    if (IsWallClock(clock)) {
        time->tv_sec = kFixedInstant;
        time->tv_nsec = 0;
        return 0;
    }
    using Real = int (*)(clockid_t, timespec*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "clock_gettime"));
    return real(clock, time);
}

extern "C" int gettimeofday(timeval* time, void*) noexcept
{
    time->tv_sec = kFixedInstant;
    time->tv_usec = 0;
    return 0;
}

extern "C" time_t time(time_t* into) noexcept
{
    if (into != nullptr)
        *into = kFixedInstant;
    return kFixedInstant;
}
