#pragma once

// The position walks the envelope piece and curve kernels share. Compiled once per build.

#include "kernels/MArray_Double.h"
#include "kernels/MArray_Float.h"
#include "kernels/detail/KernelBuild.h"

#include <cmath>
#include <type_traits>

namespace VANTREEL_KERNEL_NAMESPACE {

/// Fills out with the positions start + i·step through the ramp kernel, or with start alone when
/// the step is negligible: |step| < 1e-10, or not a number.
template <class T>
inline void FillPositions(T* out, int count, double start, double step)
{
    if (count <= 0)
        return;
    if (!(std::fabs(step) >= 1e-10)) {
        const T value = static_cast<T>(start);
        for (int i = 0; i < count; ++i)
            out[i] = value;
        return;
    }
    if constexpr (std::is_same_v<T, float>)
        MArray_CopyIncreasing_FloatPtr(out, count, start, step);
    else
        MArray_CopyIncreasing_DoublePtr(out, count, start, step);
}

/// The position of element i of a run: start + i·step in double, fused in the wider builds.
[[gnu::always_inline]] inline double GetRunPosition(double start, double step, int i)
{
    return MulAdd(static_cast<double>(i), step, start);
}

/// out[i] = value(start + i·step), the position formed in double and handed over as T.
template <class T, class Value>
[[gnu::always_inline]] inline void ForEachRunPosition(T* out, double start, double step, int count,
                                                      Value value)
{
    for (int i = 0; i < count; ++i)
        out[i] = value(static_cast<T>(GetRunPosition(start, step, i)));
}

/// out[i] = value(positions[i]); out may be positions.
template <class T, class Value>
[[gnu::always_inline]] inline void ForEachPosition(T* out, const T* positions, int count, Value value)
{
    for (int i = 0; i < count; ++i)
        out[i] = value(positions[i]);
}

} // namespace VANTREEL_KERNEL_NAMESPACE
