// The pointers of all kernels, each starting at its selector. Compiled once, for the baseline.
#include "kernels/MArrayStretch.h"
#include "kernels/MArray_Double.h"
#include "kernels/MArray_Float.h"
#include "kernels/MArray_MCypher.h"
#include "kernels/MEnvelope.h"
#include "kernels/MInterpolation.h"
#include "kernels/MOsc.h"
#include "kernels/MOscTransform.h"

#include <type_traits>

namespace {

// A kernel's selector: on the first call, picks the build for the processor and stores it in kPointer.
// The kernel's signature comes from its builds.
template <auto& kPointer, auto* kDefault, decltype(kDefault) kAVX2, decltype(kDefault) kAVX512>
constexpr auto kSelector =
    &MKernelSelectorT<std::remove_pointer_t<decltype(kDefault)>>::template Select<kPointer, kDefault, kAVX2,
                                                                                  kAVX512>;

} // namespace

// One line per kernel: C++ cannot spell "name" + "Ptr" without the preprocessor.
#define VANTREEL_KERNEL_POINTER(name)                                                                        \
    constinit MKernelPtrT<std::remove_pointer_t<decltype(&name<MKernelBuild::Default>)>> name##Ptr{          \
        kSelector<name##Ptr, name<MKernelBuild::Default>, name<MKernelBuild::AVX2>,                          \
                  name<MKernelBuild::AVX512>>};

// Each line defines one pointer object whose initial value is the address of its own selector,
// fixed at compile time by constinit, so a kernel may be called even from another unit's static
// initialiser. The first call goes through Select: level 8, for example, gives MKernelBuild::AVX2,
// index 1 of the builds array, and that build replaces the selector. A kernel listed here must be
// instantiated for Default, AVX2 and AVX512 alike, with one signature, because the selector takes
// the address of all three; a missing one fails at link time. The order of the lines has no
// effect, but a repeated name is a redefinition.
VANTREEL_KERNEL_POINTER(MArray_MCypher)
VANTREEL_KERNEL_POINTER(MArray_NegI_Float)
VANTREEL_KERNEL_POINTER(MArray_CopyIncreasing_Float)
VANTREEL_KERNEL_POINTER(MArray_Limit_Float)
VANTREEL_KERNEL_POINTER(MArray_Maximum_Float)
VANTREEL_KERNEL_POINTER(MArray_Split_Float)
VANTREEL_KERNEL_POINTER(MArray_MultiplyAdd_Float)
VANTREEL_KERNEL_POINTER(MArray_AddThenMultiply_Float)
VANTREEL_KERNEL_POINTER(MArray_MultiplyThenAdd_Float)
VANTREEL_KERNEL_POINTER(MArray_Multiply2Dst_Float)
VANTREEL_KERNEL_POINTER(MArray_Multiply2DstAdd_Float)
VANTREEL_KERNEL_POINTER(MArray_MultiplyArrays2Dst_Float)
VANTREEL_KERNEL_POINTER(MArray_MultiplyArrays2DstAdd_Float)
VANTREEL_KERNEL_POINTER(MArray_Combine_Float)
VANTREEL_KERNEL_POINTER(MArray_MultiplyArraysComplexConjugate_Float)
VANTREEL_KERNEL_POINTER(MArray_Sqr4_Float)
VANTREEL_KERNEL_POINTER(MArray_PanoramaWidening_Float)
VANTREEL_KERNEL_POINTER(MArray_CopyIncreasing_Double)
VANTREEL_KERNEL_POINTER(MArray_MultiplyThenAdd_Double)
VANTREEL_KERNEL_POINTER(MArray_Normalize_Double)
VANTREEL_KERNEL_POINTER(MArray_Perpendicular_Double)
VANTREEL_KERNEL_POINTER(MArray_Sqr4_Double)
VANTREEL_KERNEL_POINTER(MArrayStretch_CubicFast)
VANTREEL_KERNEL_POINTER(MArray_CopyIncreasingMaxCntInt64_Int64)
VANTREEL_KERNEL_POINTER(MOsc_GetFrom01)
VANTREEL_KERNEL_POINTER(MOsc_GetFrom01Cubic)
VANTREEL_KERNEL_POINTER(MOsc_GetFrom01ByIndices)
VANTREEL_KERNEL_POINTER(MOsc_GetFrom01CubicByIndices)
VANTREEL_KERNEL_POINTER(MOsc_GeneratePositions)
VANTREEL_KERNEL_POINTER(MOscTransform_PWM)
VANTREEL_KERNEL_POINTER(MOscTransform_PWMSmooth)
VANTREEL_KERNEL_POINTER(MOscTransform_PWMPadded)
VANTREEL_KERNEL_POINTER(MOscTransform_MirrorPWM)
VANTREEL_KERNEL_POINTER(MOscTransform_MirrorDouble)
VANTREEL_KERNEL_POINTER(MOscTransform_MirrorSmooth)
VANTREEL_KERNEL_POINTER(MOscTransform_Sync)
VANTREEL_KERNEL_POINTER(MOscTransform_ASync)
VANTREEL_KERNEL_POINTER(MOscTransform_SyncWindow)
VANTREEL_KERNEL_POINTER(MOscTransform_SyncWindowFull)
VANTREEL_KERNEL_POINTER(MOscTransform_ASyncWindow)
VANTREEL_KERNEL_POINTER(MOscTransform_ASyncWindowFull)
VANTREEL_KERNEL_POINTER(MOscTransform_SyncAM)
VANTREEL_KERNEL_POINTER(MOscTransform_Phase)
VANTREEL_KERNEL_POINTER(MOscTransform_Reverse)
VANTREEL_KERNEL_POINTER(MOscTransform_ReverseBlend)
VANTREEL_KERNEL_POINTER(MOscTransform_Invert)
VANTREEL_KERNEL_POINTER(MOscTransform_InvertVertical)
VANTREEL_KERNEL_POINTER(MOscTransform_Maximize)
VANTREEL_KERNEL_POINTER(MOscTransform_ZeroUnder)
VANTREEL_KERNEL_POINTER(MOscTransform_Power)
VANTREEL_KERNEL_POINTER(MOscTransform_Quantize)
VANTREEL_KERNEL_POINTER(MOscTransform_Bend)
VANTREEL_KERNEL_POINTER(MOscTransform_SelfAM)
VANTREEL_KERNEL_POINTER(MOscTransform_ReversedAM)
VANTREEL_KERNEL_POINTER(MOscTransform_Recurse1)
VANTREEL_KERNEL_POINTER(MOscTransform_Recurse2)
VANTREEL_KERNEL_POINTER(MOscTransform_RecurseSynced1)
VANTREEL_KERNEL_POINTER(MOscTransform_RecurseSynced2)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemLinear_GetIncreasing_Float)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemLinear_GetByIndices_Float)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemLinear_GetIncreasing_Double)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemLinear_GetByIndices_Double)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemStairs_GetIncreasing_Float)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemStairs_GetByIndices_Float)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemStairs_GetIncreasing_Double)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemStairs_GetByIndices_Double)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemPulses_GetIncreasing_Float)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemPulses_GetByIndices_Float)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemPulses_GetIncreasing_Double)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemPulses_GetByIndices_Double)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemSaw_GetIncreasing_Float)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemSaw_GetByIndices_Float)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemSaw_GetIncreasing_Double)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemSaw_GetByIndices_Double)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemTriangles_GetIncreasing_Float)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemTriangles_GetByIndices_Float)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemTriangles_GetIncreasing_Double)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemTriangles_GetByIndices_Double)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemSines_GetIncreasing_Float)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemSines_GetByIndices_Float)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemSines_GetIncreasing_Double)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemSines_GetByIndices_Double)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemBell_GetIncreasing_Float)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemBell_GetByIndices_Float)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemBell_GetIncreasing_Double)
VANTREEL_KERNEL_POINTER(MEnvelope_ItemBell_GetByIndices_Double)
VANTREEL_KERNEL_POINTER(MInterpolation_Quadratic_GetIncreasing_Float)
VANTREEL_KERNEL_POINTER(MInterpolation_Quadratic_GetByIndices_Float)
VANTREEL_KERNEL_POINTER(MInterpolation_Quadratic_GetIncreasing_Double)
VANTREEL_KERNEL_POINTER(MInterpolation_Quadratic_GetByIndices_Double)
VANTREEL_KERNEL_POINTER(MInterpolation_BezierQuadratic_GetIncreasing_Float)
VANTREEL_KERNEL_POINTER(MInterpolation_BezierQuadratic_GetByIndices_Float)
VANTREEL_KERNEL_POINTER(MInterpolation_BezierQuadratic_GetIncreasing_Double)
VANTREEL_KERNEL_POINTER(MInterpolation_BezierQuadratic_GetByIndices_Double)
VANTREEL_KERNEL_POINTER(MInterpolation_Cubic_GetIncreasing_Float)
VANTREEL_KERNEL_POINTER(MInterpolation_Cubic_GetByIndices_Float)
VANTREEL_KERNEL_POINTER(MInterpolation_Cubic_GetIncreasing_Double)
VANTREEL_KERNEL_POINTER(MInterpolation_Cubic_GetByIndices_Double)
VANTREEL_KERNEL_POINTER(MInterpolation_FourthOrder_GetIncreasing_Float)
VANTREEL_KERNEL_POINTER(MInterpolation_FourthOrder_GetByIndices_Float)
VANTREEL_KERNEL_POINTER(MInterpolation_FourthOrder_GetIncreasing_Double)
VANTREEL_KERNEL_POINTER(MInterpolation_FourthOrder_GetByIndices_Double)
VANTREEL_KERNEL_POINTER(MInterpolation_DoubleFourthOrder_GetByIndices_Float)
VANTREEL_KERNEL_POINTER(MInterpolation_DoubleFourthOrder_GetByIndices_Double)
VANTREEL_KERNEL_POINTER(MInterpolation_Exponential_GetIncreasing_Float)
VANTREEL_KERNEL_POINTER(MInterpolation_Exponential_GetByIndices_Float)
VANTREEL_KERNEL_POINTER(MInterpolation_Exponential_GetIncreasing_Double)
VANTREEL_KERNEL_POINTER(MInterpolation_Exponential_GetByIndices_Double)
VANTREEL_KERNEL_POINTER(MInterpolation_DoubleExponential_GetByIndices_Float)
VANTREEL_KERNEL_POINTER(MInterpolation_DoubleExponential_GetByIndices_Double)
