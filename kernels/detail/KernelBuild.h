#pragma once

// The set-up of a source compiled once per build (vantreel_kernel_builds in
// kernels/CMakeLists.txt), which names the build and its namespace on the command line.

#include "kernels/MKernelDispatch.h"

#if !defined(VANTREEL_KERNEL_BUILD) || !defined(VANTREEL_KERNEL_NAMESPACE)
#error "this source is compiled once per build through vantreel_kernel_builds"
#endif

// Everything a build shares between its functions lives in the build's own namespace (or has
// internal linkage): the linker merges inline functions of the same name, and baseline code
// could then end up calling a copy compiled for AVX2. Kernel sources include nothing else that
// has out-of-line inline functions.
namespace VANTREEL_KERNEL_NAMESPACE {

/// The build this source is being compiled as.
inline constexpr MKernelBuild kThisBuild = MKernelBuild::VANTREEL_KERNEL_BUILD;
/// The wider builds round a product and the sum that follows it once.
inline constexpr bool kFusesMultiplyAdd = kThisBuild != MKernelBuild::Default;

/// a·b + c: fused in the wider builds; product and sum rounded separately in the baseline.
[[gnu::always_inline]] inline float MulAdd(float a, float b, float c)
{
    if constexpr (kFusesMultiplyAdd)
        return __builtin_fmaf(a, b, c);
    return a * b + c;
}

/// a·b + c in double, fused as the float form is.
[[gnu::always_inline]] inline double MulAdd(double a, double b, double c)
{
    if constexpr (kFusesMultiplyAdd)
        return __builtin_fma(a, b, c);
    return a * b + c;
}

/// a·b − c, fused as MulAdd is.
[[gnu::always_inline]] inline float MulSub(float a, float b, float c)
{
    if constexpr (kFusesMultiplyAdd)
        return __builtin_fmaf(a, b, -c);
    return a * b - c;
}

/// The smaller of a and b; a when they compare equal or b is NaN.
template <class T>
[[gnu::always_inline]] inline T Min(T a, T b)
{
    return b < a ? b : a;
}

/// The larger of a and b; a when they compare equal or b is NaN.
template <class T>
[[gnu::always_inline]] inline T Max(T a, T b)
{
    return a < b ? b : a;
}

} // namespace VANTREEL_KERNEL_NAMESPACE
