#pragma once

// The ramp shared by the float and double ramp kernels. Compiled once per build.

#include "kernels/detail/KernelBuild.h"

namespace VANTREEL_KERNEL_NAMESPACE {

/// dst[i] = start + i·step formed in double and converted to T. Runs shorter than kChunk are a
/// running sum. Longer runs take their first count - count mod kChunk elements from kLanes lanes,
/// lane r starting at start + r·step and adding kLanes·step per element it writes; the rest
/// continues a running sum from start + m·step. Each product-and-sum is fused as MulAdd fuses.
template <class T, int kLanes, int kChunk>
[[gnu::always_inline]] inline void FillIncreasing(T* dst, int count, double start, double step)
{
    const int laned = count >= kChunk ? count - count % kChunk : 0;
    int i = 0;
    if (laned > 0) {
        double lanes[kLanes];
        lanes[0] = start; // exactly start, even for a start of -0
        for (int r = 1; r < kLanes; ++r)
            lanes[r] = MulAdd(static_cast<double>(r), step, start);
        const double laneStep = kLanes * step;
        for (; i < laned; i += kLanes) {
            for (int r = 0; r < kLanes; ++r) {
                dst[i + r] = static_cast<T>(lanes[r]);
                lanes[r] += laneStep;
            }
        }
    }
    double value = laned > 0 ? MulAdd(static_cast<double>(laned), step, start) : start;
    for (; i < count; ++i) {
        dst[i] = static_cast<T>(value);
        value += step;
    }
}

} // namespace VANTREEL_KERNEL_NAMESPACE
