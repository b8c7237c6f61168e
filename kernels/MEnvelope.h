#pragma once

#include "kernels/MKernelDispatch.h"

#include <cmath>

// The envelope piece kernels: for each of the seven piece kinds, the values at evenly spaced
// positions (GetIncreasing: start, start + step, ...) and at positions from an array
// (GetByIndices), in float and double, each called through its pointer (the kernel's name and
// "Ptr"). A count of zero or less writes nothing. Element i depends only on position i, so
// GetByIndices may run in place (out equal to positions); positions outside a piece pass
// through its formula unclamped; step may be zero, negative or not a number. Every kind but the
// bell overwrites out; the bell adds to it.
//
// The float forms of stairs, pulses, saw, triangles and sines round the position and every
// parameter to float and compute in float; the linear GetIncreasing and the bell compute in
// double and round the result. The wider builds fuse the final multiply-adds.

/// The parameters of one envelope piece, filled by the envelope evaluator when it builds the
/// piece; the kernels only read it. EndX, where the piece ends, is the evaluator's alone.
///
/// | kind      | Param1          | Param2            | Param3           | Param4          | Param5 |
/// |-----------|-----------------|-------------------|------------------|-----------------|-------------------|
/// | linear    | intercept       | slope             |                  |                 | | | stairs    |
/// start x0        | base level        | step width       | steps per unit  | step height       | | pulses |
/// start x0        | even half-periods | odd half-periods | half-period     | half-periods/unit | | saw |
/// start x0        | base level        | amplitude        | teeth per unit  |                   | | triangles
/// | start x0        | base level        | amplitude        |                 | periods per unit  | | sines
/// | start x0        | middle level      | amplitude        |                 | radians per unit  | | bell |
/// minus the centre| width scale       | height           |                 |                   |
struct MEnvelopeComputerItemData
{
    double EndX;
    double Param1;
    double Param2;
    double Param3;
    double Param4;
    double Param5;
};

/// Linear: Param2·x + Param1. GetIncreasing forms start·slope + intercept and its increments in
/// double; the float GetByIndices is one float multiply-add with float-rounded parameters.
/// Stairs: trunc(u)·Param5 + Param2, u = (x − Param1)·Param4 (the stair at the start reaches one
/// step to the left of it). Pulses: Param2 where k = trunc(u) is even, Param3 where odd, u = (x −
/// Param1)·Param5, k a 32-bit integer (INT_MIN, even, out of range). Saw: frac(u)·Param3 + Param2
/// with frac(u) = u − floor(u), u = (x − Param1)·Param4. Triangles: (1 − |2·frac(u) − 1|)·Param3 +
/// Param2, u = (x − Param1)·Param5. Sines: sin((x − Param1)·Param5 − π/2)·Param3 + Param2, the
/// wider builds' blocks through the vector sine. Bell: out += Param3·exp(−((x + Param1)·Param2)²).
/// The share of a run start, start + step, ... (left positions remaining) that lies before end,
/// which the envelope evaluator gives to the piece ending there: ceil((end − start)/step), at
/// least 0 and at most left. The quotient is clamped before it becomes an int, so a step of zero
/// (an infinite quotient) or not a number gives the piece all that is left.
inline int GetEnvelopeRunCount(double start, double step, double end, int left)
{
    const double count = std::ceil((end - start) / step);
    if (!(count < left))
        return left;
    return count > 0 ? static_cast<int>(count) : 0;
}

/// The share of a run of count positions that a two-halved curve gives its first half when the
/// run starts below split: min(floor((split − start)/step) + 1, count), clamped the same way.
inline int GetEnvelopeFirstHalfCount(double start, double step, double split, int count)
{
    const double share = std::floor((split - start) / step) + 1;
    if (!(share < count))
        return count;
    return share > 0 ? static_cast<int>(share) : 0;
}

using MEnvelope_GetIncreasing_FloatKernel = void(const MEnvelopeComputerItemData& data, float* out,
                                                 double start, double step, int count);
using MEnvelope_GetIncreasing_DoubleKernel = void(const MEnvelopeComputerItemData& data, double* out,
                                                  double start, double step, int count);
using MEnvelope_GetByIndices_FloatKernel = void(const MEnvelopeComputerItemData& data, float* out,
                                                const float* positions, int count);
using MEnvelope_GetByIndices_DoubleKernel = void(const MEnvelopeComputerItemData& data, double* out,
                                                 const double* positions, int count);

extern MKernelPtrT<MEnvelope_GetIncreasing_FloatKernel> MEnvelope_ItemLinear_GetIncreasing_FloatPtr;
extern MKernelPtrT<MEnvelope_GetIncreasing_DoubleKernel> MEnvelope_ItemLinear_GetIncreasing_DoublePtr;
extern MKernelPtrT<MEnvelope_GetByIndices_FloatKernel> MEnvelope_ItemLinear_GetByIndices_FloatPtr;
extern MKernelPtrT<MEnvelope_GetByIndices_DoubleKernel> MEnvelope_ItemLinear_GetByIndices_DoublePtr;
extern MKernelPtrT<MEnvelope_GetIncreasing_FloatKernel> MEnvelope_ItemStairs_GetIncreasing_FloatPtr;
extern MKernelPtrT<MEnvelope_GetIncreasing_DoubleKernel> MEnvelope_ItemStairs_GetIncreasing_DoublePtr;
extern MKernelPtrT<MEnvelope_GetByIndices_FloatKernel> MEnvelope_ItemStairs_GetByIndices_FloatPtr;
extern MKernelPtrT<MEnvelope_GetByIndices_DoubleKernel> MEnvelope_ItemStairs_GetByIndices_DoublePtr;
extern MKernelPtrT<MEnvelope_GetIncreasing_FloatKernel> MEnvelope_ItemPulses_GetIncreasing_FloatPtr;
extern MKernelPtrT<MEnvelope_GetIncreasing_DoubleKernel> MEnvelope_ItemPulses_GetIncreasing_DoublePtr;
extern MKernelPtrT<MEnvelope_GetByIndices_FloatKernel> MEnvelope_ItemPulses_GetByIndices_FloatPtr;
extern MKernelPtrT<MEnvelope_GetByIndices_DoubleKernel> MEnvelope_ItemPulses_GetByIndices_DoublePtr;
extern MKernelPtrT<MEnvelope_GetIncreasing_FloatKernel> MEnvelope_ItemSaw_GetIncreasing_FloatPtr;
extern MKernelPtrT<MEnvelope_GetIncreasing_DoubleKernel> MEnvelope_ItemSaw_GetIncreasing_DoublePtr;
extern MKernelPtrT<MEnvelope_GetByIndices_FloatKernel> MEnvelope_ItemSaw_GetByIndices_FloatPtr;
extern MKernelPtrT<MEnvelope_GetByIndices_DoubleKernel> MEnvelope_ItemSaw_GetByIndices_DoublePtr;
extern MKernelPtrT<MEnvelope_GetIncreasing_FloatKernel> MEnvelope_ItemTriangles_GetIncreasing_FloatPtr;
extern MKernelPtrT<MEnvelope_GetIncreasing_DoubleKernel> MEnvelope_ItemTriangles_GetIncreasing_DoublePtr;
extern MKernelPtrT<MEnvelope_GetByIndices_FloatKernel> MEnvelope_ItemTriangles_GetByIndices_FloatPtr;
extern MKernelPtrT<MEnvelope_GetByIndices_DoubleKernel> MEnvelope_ItemTriangles_GetByIndices_DoublePtr;
extern MKernelPtrT<MEnvelope_GetIncreasing_FloatKernel> MEnvelope_ItemSines_GetIncreasing_FloatPtr;
extern MKernelPtrT<MEnvelope_GetIncreasing_DoubleKernel> MEnvelope_ItemSines_GetIncreasing_DoublePtr;
extern MKernelPtrT<MEnvelope_GetByIndices_FloatKernel> MEnvelope_ItemSines_GetByIndices_FloatPtr;
extern MKernelPtrT<MEnvelope_GetByIndices_DoubleKernel> MEnvelope_ItemSines_GetByIndices_DoublePtr;
extern MKernelPtrT<MEnvelope_GetIncreasing_FloatKernel> MEnvelope_ItemBell_GetIncreasing_FloatPtr;
extern MKernelPtrT<MEnvelope_GetIncreasing_DoubleKernel> MEnvelope_ItemBell_GetIncreasing_DoublePtr;
extern MKernelPtrT<MEnvelope_GetByIndices_FloatKernel> MEnvelope_ItemBell_GetByIndices_FloatPtr;
extern MKernelPtrT<MEnvelope_GetByIndices_DoubleKernel> MEnvelope_ItemBell_GetByIndices_DoublePtr;

// The builds; callers go through the pointers.
template <MKernelBuild kBuild>
MEnvelope_GetIncreasing_FloatKernel MEnvelope_ItemLinear_GetIncreasing_Float;
template <MKernelBuild kBuild>
MEnvelope_GetIncreasing_DoubleKernel MEnvelope_ItemLinear_GetIncreasing_Double;
template <MKernelBuild kBuild>
MEnvelope_GetByIndices_FloatKernel MEnvelope_ItemLinear_GetByIndices_Float;
template <MKernelBuild kBuild>
MEnvelope_GetByIndices_DoubleKernel MEnvelope_ItemLinear_GetByIndices_Double;
template <MKernelBuild kBuild>
MEnvelope_GetIncreasing_FloatKernel MEnvelope_ItemStairs_GetIncreasing_Float;
template <MKernelBuild kBuild>
MEnvelope_GetIncreasing_DoubleKernel MEnvelope_ItemStairs_GetIncreasing_Double;
template <MKernelBuild kBuild>
MEnvelope_GetByIndices_FloatKernel MEnvelope_ItemStairs_GetByIndices_Float;
template <MKernelBuild kBuild>
MEnvelope_GetByIndices_DoubleKernel MEnvelope_ItemStairs_GetByIndices_Double;
template <MKernelBuild kBuild>
MEnvelope_GetIncreasing_FloatKernel MEnvelope_ItemPulses_GetIncreasing_Float;
template <MKernelBuild kBuild>
MEnvelope_GetIncreasing_DoubleKernel MEnvelope_ItemPulses_GetIncreasing_Double;
template <MKernelBuild kBuild>
MEnvelope_GetByIndices_FloatKernel MEnvelope_ItemPulses_GetByIndices_Float;
template <MKernelBuild kBuild>
MEnvelope_GetByIndices_DoubleKernel MEnvelope_ItemPulses_GetByIndices_Double;
template <MKernelBuild kBuild>
MEnvelope_GetIncreasing_FloatKernel MEnvelope_ItemSaw_GetIncreasing_Float;
template <MKernelBuild kBuild>
MEnvelope_GetIncreasing_DoubleKernel MEnvelope_ItemSaw_GetIncreasing_Double;
template <MKernelBuild kBuild>
MEnvelope_GetByIndices_FloatKernel MEnvelope_ItemSaw_GetByIndices_Float;
template <MKernelBuild kBuild>
MEnvelope_GetByIndices_DoubleKernel MEnvelope_ItemSaw_GetByIndices_Double;
template <MKernelBuild kBuild>
MEnvelope_GetIncreasing_FloatKernel MEnvelope_ItemTriangles_GetIncreasing_Float;
template <MKernelBuild kBuild>
MEnvelope_GetIncreasing_DoubleKernel MEnvelope_ItemTriangles_GetIncreasing_Double;
template <MKernelBuild kBuild>
MEnvelope_GetByIndices_FloatKernel MEnvelope_ItemTriangles_GetByIndices_Float;
template <MKernelBuild kBuild>
MEnvelope_GetByIndices_DoubleKernel MEnvelope_ItemTriangles_GetByIndices_Double;
template <MKernelBuild kBuild>
MEnvelope_GetIncreasing_FloatKernel MEnvelope_ItemSines_GetIncreasing_Float;
template <MKernelBuild kBuild>
MEnvelope_GetIncreasing_DoubleKernel MEnvelope_ItemSines_GetIncreasing_Double;
template <MKernelBuild kBuild>
MEnvelope_GetByIndices_FloatKernel MEnvelope_ItemSines_GetByIndices_Float;
template <MKernelBuild kBuild>
MEnvelope_GetByIndices_DoubleKernel MEnvelope_ItemSines_GetByIndices_Double;
template <MKernelBuild kBuild>
MEnvelope_GetIncreasing_FloatKernel MEnvelope_ItemBell_GetIncreasing_Float;
template <MKernelBuild kBuild>
MEnvelope_GetIncreasing_DoubleKernel MEnvelope_ItemBell_GetIncreasing_Double;
template <MKernelBuild kBuild>
MEnvelope_GetByIndices_FloatKernel MEnvelope_ItemBell_GetByIndices_Float;
template <MKernelBuild kBuild>
MEnvelope_GetByIndices_DoubleKernel MEnvelope_ItemBell_GetByIndices_Double;
