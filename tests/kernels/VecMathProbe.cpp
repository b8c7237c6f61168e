// Compiled once per build.
#include "VecMathProbe.h"

#include "kernels/MVecMath.h"

using namespace VANTREEL_KERNEL_NAMESPACE;

namespace {

// Picks the function once per block at run time; Vec selects the overload, so float and double
// blocks share this switch.
template <class Vec>
Vec Apply(VecMathFunction function, Vec x)
{
    switch (function) {
    case VecMathFunction::Exp:
        return MVec_Exp(x);
    case VecMathFunction::Log:
        return MVec_Log(x);
    case VecMathFunction::Sin:
        return MVec_Sin(x);
    // Double blocks have no cosine here: the call is dropped at compile time, control leaves the
    // switch and the input comes back unchanged.
    case VecMathFunction::Cos:
        if constexpr (!kIsDoubleVec<Vec>)
            return MVec_Cos(x);
    }
    return x;
}

// Runs whole blocks only, with no scalar tail: count 10 at width 4 fills out[0] to out[7], then 8
// + 4 > 10 ends the loop and out[8] and out[9] keep their old values.
template <class Vec, class T>
void ApplyBlocks(VecMathFunction function, T* out, const T* in, int count)
{
    for (int i = 0; i + kBlockWidth<Vec, T> <= count; i += kBlockWidth<Vec, T>)
        StoreBlock(out + i, Apply(function, LoadBlock<Vec>(in + i)));
}

// Base and exponent are loaded from the same offset, so lane j of one pairs with lane j of the
// other.
template <class Vec, class T>
void PowBlocks(T* out, const T* base, const T* exponent, int count)
{
    for (int i = 0; i + kBlockWidth<Vec, T> <= count; i += kBlockWidth<Vec, T>)
        StoreBlock(out + i, MVec_Pow(LoadBlock<Vec>(base + i), LoadBlock<Vec>(exponent + i)));
}

} // namespace

template <MKernelBuild kBuild>
void ProbeVecMath(VecMathFunction function, float* out, const float* in, int count, int width)
{
    if constexpr (kHas256BitBlocks) {
        if (width == 8)
            ApplyBlocks<MVec8F>(function, out, in, count);
        else
            ApplyBlocks<MVec4F>(function, out, in, count);
    }
}

template <MKernelBuild kBuild>
void ProbeVecPow(float* out, const float* base, const float* exponent, int count, int width)
{
    if constexpr (kHas256BitBlocks) {
        if (width == 8)
            PowBlocks<MVec8F>(out, base, exponent, count);
        else
            PowBlocks<MVec4F>(out, base, exponent, count);
    }
}

template <MKernelBuild kBuild>
void ProbeVecMathDouble(VecMathFunction function, double* out, const double* in, int count, int width)
{
    // Only 4 is tested for; every other width takes the two-lane path.
    if constexpr (kHas256BitBlocks) {
        if (width == 4)
            ApplyBlocks<MVec4D>(function, out, in, count);
        else
            ApplyBlocks<MVec2D>(function, out, in, count);
    }
}

template <MKernelBuild kBuild>
void ProbeVecPowDouble(double* out, const double* base, const double* exponent, int count, int width)
{
    if constexpr (kHas256BitBlocks) {
        if (width == 4)
            PowBlocks<MVec4D>(out, base, exponent, count);
        else
            PowBlocks<MVec2D>(out, base, exponent, count);
    }
}

// The templates are defined in this source, not in the header, so callers link against these
// instantiations. Each compilation emits its own build's set alone.
template void ProbeVecMath<kThisBuild>(VecMathFunction, float*, const float*, int, int);
template void ProbeVecPow<kThisBuild>(float*, const float*, const float*, int, int);
template void ProbeVecMathDouble<kThisBuild>(VecMathFunction, double*, const double*, int, int);
template void ProbeVecPowDouble<kThisBuild>(double*, const double*, const double*, int, int);
