#pragma once

#include "TestKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

// A check for the element-wise array kernels: each build is run over every length of kLengths
// (and once over edge values), in separate arrays and with the destination as the source, and
// must match, element for element and bit for bit, the rounding model of its build computed here
// with the C library's fma; and, within a few units in the last place, a plain reference in a
// wider type.

/// The arrays a kernel call sees: up to two destinations and two sources, each guarded.
template <class T>
struct KernelArrays
{
    GuardedArray<T> dst, dst2, src, src2;
    bool inPlace = false;

    T* Dst() { return dst.Data(); }
    T* Dst2() { return dst2.Data(); }
    /// The first source; the first destination itself in the in-place run.
    const T* Src() { return inPlace ? dst.Data() : src.Data(); }
    const T* Src2() { return src2.Data(); }
};

/// The values of the arrays before the call, in the type the expectation is computed in.
template <class R>
struct KernelInputs
{
    std::vector<R> dst, dst2, src, src2;
};

/// What element i of both destinations must hold after the call.
template <class R>
struct KernelOutput
{
    R dst, dst2;
};

/// a·b + c rounded once when fused, product and sum rounded separately otherwise.
template <class R>
R ModelMulAdd(bool fused, R a, R b, R c)
{
    if (!fused)
        return a * b + c;
    if constexpr (std::is_same_v<R, float>)
        return std::fmaf(a, b, c);
    else
        return std::fma(a, b, c);
}

/// Equal values, or both NaN (whose payloads the builds need not agree on).
template <class T>
bool IsSameValue(T a, T b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

/// Values every element-wise kernel meets without trouble, and some at the edges of the type.
template <class T>
std::vector<T> MakeEdgeValues(int count, int offset)
{
    const T edges[] = {T(0),
                       -T(0),
                       T(1),
                       T(-1),
                       std::numeric_limits<T>::denorm_min(),
                       std::numeric_limits<T>::max() / 2,
                       -std::numeric_limits<T>::infinity(),
                       T(0.1),
                       T(-3.75)};
    std::vector<T> values(count);
    for (int i = 0; i < count; ++i)
        values[i] = edges[(i + offset) % std::size(edges)];
    return values;
}

/// Runs the build through run(arrays, count) and checks every element against
/// expect.template operator()<R>(fused, inputs, i). floatsPerCount is the array elements per counted
/// item (2 for complex values).
template <class T, class Run, class Expect>
void CheckElementwise(MKernelBuild build, Run run, Expect expect, int floatsPerCount = 1)
{
    using Wide = std::conditional_t<std::is_same_v<T, float>, double, long double>;
    const bool fused = build != MKernelBuild::Default;
    int seed = 1;
    const auto checkOnce = [&](int count, bool inPlace, bool edges) {
        SCOPED_TRACE(testing::Message()
                     << "count " << count << (inPlace ? " in place" : "") << (edges ? " edge values" : ""));
        const int n = count * floatsPerCount;
        KernelInputs<T> in;
        for (auto* values : {&in.dst, &in.dst2, &in.src, &in.src2})
            *values = edges ? MakeEdgeValues<T>(n, seed++) : MakeRandomValues<T>(n, -2, 2, seed++);
        if (inPlace)
            in.dst = in.src;
        KernelArrays<T> arrays{GuardedArray<T>(in.dst), GuardedArray<T>(in.dst2), GuardedArray<T>(in.src),
                               GuardedArray<T>(in.src2), inPlace};
        run(arrays, count);

        KernelInputs<Wide> wide;
        wide.dst.assign(in.dst.begin(), in.dst.end());
        wide.dst2.assign(in.dst2.begin(), in.dst2.end());
        wide.src.assign(in.src.begin(), in.src.end());
        wide.src2.assign(in.src2.begin(), in.src2.end());
        constexpr Wide kTolerance = 8 * std::numeric_limits<T>::epsilon();
        for (int i = 0; i < n; ++i) {
            const KernelOutput<T> model = expect.template operator()<T>(fused, in, i);
            ASSERT_TRUE(IsSameValue(arrays.dst[i], model.dst))
                << i << ": " << arrays.dst[i] << " != " << model.dst;
            ASSERT_TRUE(IsSameValue(arrays.dst2[i], model.dst2))
                << i << ": " << arrays.dst2[i] << " != " << model.dst2;
            if (edges)
                continue;
            const KernelOutput<Wide> reference = expect.template operator()<Wide>(false, wide, i);
            EXPECT_NEAR(arrays.dst[i], reference.dst,
                        kTolerance * std::max<Wide>(1, std::fabs(reference.dst)))
                << i;
            EXPECT_NEAR(arrays.dst2[i], reference.dst2,
                        kTolerance * std::max<Wide>(1, std::fabs(reference.dst2)))
                << i;
        }
        EXPECT_TRUE(arrays.dst.GuardsIntact() && arrays.dst2.GuardsIntact() && arrays.src.GuardsIntact() &&
                    arrays.src2.GuardsIntact());
    };
    for (const int count : kLengths) {
        checkOnce(count, false, false);
        checkOnce(count, true, false);
    }
    checkOnce(37, false, true);
    for (const int count : {-1, -100}) {
        KernelArrays<T> arrays{GuardedArray<T>(0), GuardedArray<T>(0), GuardedArray<T>(0),
                               GuardedArray<T>(0)};
        run(arrays, count);
        EXPECT_TRUE(arrays.dst.GuardsIntact() && arrays.dst2.GuardsIntact()) << count;
    }
}
