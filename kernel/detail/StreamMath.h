#pragma once
// Position arithmetic shared by the streams: offsets may come from hostile data, so sums
// saturate instead of overflowing. Included by .cpp files of kernel and io only.
#include <algorithm>
#include <climits>

namespace StreamMath {

/// a + b, saturated to the range of long long.
inline long long SaturatingAdd(long long a, long long b)
{
    long long sum;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? LLONG_MAX : LLONG_MIN;
}

/// base + offset, clamped to 0 ... limit.
inline long long ClampedPosition(long long base, long long offset, long long limit)
{
    return std::clamp(SaturatingAdd(base, offset), 0LL, limit);
}

} // namespace StreamMath
