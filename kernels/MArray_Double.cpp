// Compiled once per build. Plain element loops, left to the vectoriser as in MArray_Float.cpp.
#include "kernels/MArray_Double.h"

#include "kernels/detail/ArrayLoops.h"
#include "kernels/detail/KernelBuild.h"

using namespace VANTREEL_KERNEL_NAMESPACE;

namespace {

// The vector kernels run a loop of their own when the destination is the source: the compiler
// then knows the arrays coincide and vectorises without an overlap test.
template <class Op>
[[gnu::always_inline]] inline void ForEachVector(double* dst, const double* src, int count, Op op)
{
    if (dst == src) {
        for (int i = 0; i < count; ++i)
            op(dst + 2 * i, dst + 2 * i);
        return;
    }
    for (int i = 0; i < count; ++i)
        op(dst + 2 * i, src + 2 * i);
}

} // namespace

template <MKernelBuild kBuild>
void MArray_CopyIncreasing_Double(double* dst, int count, double start, double step)
{
    FillIncreasing(dst, count, start, step);
}

template <MKernelBuild kBuild>
void MArray_MultiplyThenAdd_Double(double* dst, const double* src, int count, double factor, double offset)
{
    MultiplyThenAdd(dst, src, count, factor, offset);
}

// The square root is taken and inverted exactly; the clamp is the only guard against a zero vector.
template <MKernelBuild kBuild>
void MArray_Normalize_Double(double* dst, const double* src, int count)
{
    ForEachVector(dst, src, count, [](double* out, const double* in) {
        const double x = in[0];
        const double y = in[1];
        const double squaredLength = MulAdd(y, y, x * x);
        const double factor = 1.0 / __builtin_sqrt(Max(squaredLength, 1e-10));
        out[0] = x * factor;
        out[1] = y * factor;
    });
}

template <MKernelBuild kBuild>
void MArray_Perpendicular_Double(double* dst, const double* src, int count)
{
    ForEachVector(dst, src, count, [](double* out, const double* in) {
        const double x = in[0];
        const double y = in[1];
        out[0] = -y;
        out[1] = x;
    });
}

template <MKernelBuild kBuild>
void MArray_Sqr4_Double(double* dst, const double* src, int count)
{
    Sqr4(dst, src, count);
}

template MArray_CopyIncreasing_DoubleKernel MArray_CopyIncreasing_Double<kThisBuild>;
template MArray_MultiplyThenAdd_DoubleKernel MArray_MultiplyThenAdd_Double<kThisBuild>;
template MArray_Normalize_DoubleKernel MArray_Normalize_Double<kThisBuild>;
template MArray_Perpendicular_DoubleKernel MArray_Perpendicular_Double<kThisBuild>;
template MArray_Sqr4_DoubleKernel MArray_Sqr4_Double<kThisBuild>;
