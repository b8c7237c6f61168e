#pragma once

// The loops the float and double array kernels share. Compiled once per build.

#include "kernels/detail/KernelBuild.h"

#include <type_traits>

namespace VANTREEL_KERNEL_NAMESPACE {

using Float2 = float __attribute__((vector_size(8)));
using Float4 = float __attribute__((vector_size(16)));
using Double2 = double __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));

/// A register's worth of ramp lanes in this build, and the floats they round to.
using RampLanes = std::conditional_t<kThisBuild == MKernelBuild::Default, Double2, Double4>;
using RampFloats = std::conditional_t<kThisBuild == MKernelBuild::Default, Float2, Float4>;

/// dst[i] = start + i·step formed in double and converted to T. Runs shorter than kChunk are a
/// running sum. Longer runs take their first count - count mod kChunk elements from kLanes lanes,
/// lane r starting at start + r·step and adding kLanes·step per element it writes; the rest
/// continues a running sum from start + m·step. Each product-and-sum is fused as MulAdd fuses.
template <class T, int kLanes, int kChunk>
[[gnu::always_inline]] inline void FillIncreasingInLanes(T* dst, int count, double start, double step)
{
    const int laned = count >= kChunk ? count - count % kChunk : 0;
    int i = 0;
    if (laned > 0) {
        // The lanes in registers of the build's width, each written and advanced as one.
        constexpr int kWidth = static_cast<int>(sizeof(RampLanes) / sizeof(double));
        static_assert(kLanes % kWidth == 0, "whole registers of lanes");
        RampLanes lanes[kLanes / kWidth];
        for (int r = 0; r < kLanes; ++r) // lane 0 is exactly start, even for a start of -0
            lanes[r / kWidth][r % kWidth] = r == 0 ? start : MulAdd(static_cast<double>(r), step, start);
        const RampLanes laneStep = RampLanes{} + kLanes * step;
        for (; i < laned; i += kLanes) {
            for (int part = 0; part < kLanes / kWidth; ++part) {
                if constexpr (std::is_same_v<T, double>) {
                    __builtin_memcpy(dst + i + part * kWidth, &lanes[part], sizeof(RampLanes));
                } else {
                    const RampFloats values = __builtin_convertvector(lanes[part], RampFloats);
                    __builtin_memcpy(dst + i + part * kWidth, &values, sizeof values);
                }
                lanes[part] += laneStep;
            }
        }
    }
    double value = laned > 0 ? MulAdd(static_cast<double>(laned), step, start) : start;
    for (; i < count; ++i) {
        dst[i] = static_cast<T>(value);
        value += step;
    }
}

/// The ramp of the build: four float or two double lanes from 8 or 4 elements in the baseline,
/// eight float or four double lanes from 32 or 16 elements in the wider builds.
template <class T>
[[gnu::always_inline]] inline void FillIncreasing(T* dst, int count, double start, double step)
{
    constexpr int kLanes = static_cast<int>(sizeof(RampLanes) / sizeof(T));
    constexpr int kChunk = kThisBuild == MKernelBuild::Default ? 2 * kLanes : 4 * kLanes;
    FillIncreasingInLanes<T, kLanes, kChunk>(dst, count, start, step);
}

/// dst[i] = src[i]·factor + offset, fused as MulAdd is.
template <class T>
[[gnu::always_inline]] inline void MultiplyThenAdd(T* dst, const T* src, int count, T factor, T offset)
{
    for (int i = 0; i < count; ++i)
        dst[i] = MulAdd(src[i], factor, offset);
}

/// dst[i] = y·y with y = src[i]·src[i] rounded.
template <class T>
[[gnu::always_inline]] inline void Sqr4(T* dst, const T* src, int count)
{
    for (int i = 0; i < count; ++i) {
        const T square = src[i] * src[i];
        dst[i] = square * square;
    }
}

} // namespace VANTREEL_KERNEL_NAMESPACE
