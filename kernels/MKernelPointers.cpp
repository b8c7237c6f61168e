// The pointers of all kernels, each starting at its selector. Compiled once, for the baseline.
#include "kernels/MArray_Double.h"
#include "kernels/MArray_Float.h"
#include "kernels/MArray_MCypher.h"

#include <type_traits>

namespace {

// A kernel's selector: on the first call, picks the build for the processor and stores it in kPointer.
// The kernel's signature comes from its builds.
template <auto& kPointer, auto* kDefault, decltype(kDefault) kAVX2, decltype(kDefault) kAVX512>
constexpr auto kSelector =
    &MKernelSelectorT<std::remove_pointer_t<decltype(kDefault)>>::template Select<kPointer, kDefault, kAVX2,
                                                                                  kAVX512>;

} // namespace

constinit MKernelPtrT<MArray_MCypherKernel> MArray_MCypherPtr{
    kSelector<MArray_MCypherPtr, MArray_MCypher<MKernelBuild::Default>, MArray_MCypher<MKernelBuild::AVX2>,
              MArray_MCypher<MKernelBuild::AVX512>>};
constinit MKernelPtrT<MArray_NegI_FloatKernel> MArray_NegI_FloatPtr{
    kSelector<MArray_NegI_FloatPtr, MArray_NegI_Float<MKernelBuild::Default>,
              MArray_NegI_Float<MKernelBuild::AVX2>, MArray_NegI_Float<MKernelBuild::AVX512>>};
constinit MKernelPtrT<MArray_CopyIncreasing_FloatKernel> MArray_CopyIncreasing_FloatPtr{
    kSelector<MArray_CopyIncreasing_FloatPtr, MArray_CopyIncreasing_Float<MKernelBuild::Default>,
              MArray_CopyIncreasing_Float<MKernelBuild::AVX2>,
              MArray_CopyIncreasing_Float<MKernelBuild::AVX512>>};
constinit MKernelPtrT<MArray_Limit_FloatKernel> MArray_Limit_FloatPtr{
    kSelector<MArray_Limit_FloatPtr, MArray_Limit_Float<MKernelBuild::Default>,
              MArray_Limit_Float<MKernelBuild::AVX2>, MArray_Limit_Float<MKernelBuild::AVX512>>};
constinit MKernelPtrT<MArray_Split_FloatKernel> MArray_Split_FloatPtr{
    kSelector<MArray_Split_FloatPtr, MArray_Split_Float<MKernelBuild::Default>,
              MArray_Split_Float<MKernelBuild::AVX2>, MArray_Split_Float<MKernelBuild::AVX512>>};
constinit MKernelPtrT<MArray_MultiplyAdd_FloatKernel> MArray_MultiplyAdd_FloatPtr{
    kSelector<MArray_MultiplyAdd_FloatPtr, MArray_MultiplyAdd_Float<MKernelBuild::Default>,
              MArray_MultiplyAdd_Float<MKernelBuild::AVX2>, MArray_MultiplyAdd_Float<MKernelBuild::AVX512>>};
constinit MKernelPtrT<MArray_AddThenMultiply_FloatKernel> MArray_AddThenMultiply_FloatPtr{
    kSelector<MArray_AddThenMultiply_FloatPtr, MArray_AddThenMultiply_Float<MKernelBuild::Default>,
              MArray_AddThenMultiply_Float<MKernelBuild::AVX2>,
              MArray_AddThenMultiply_Float<MKernelBuild::AVX512>>};
constinit MKernelPtrT<MArray_MultiplyThenAdd_FloatKernel> MArray_MultiplyThenAdd_FloatPtr{
    kSelector<MArray_MultiplyThenAdd_FloatPtr, MArray_MultiplyThenAdd_Float<MKernelBuild::Default>,
              MArray_MultiplyThenAdd_Float<MKernelBuild::AVX2>,
              MArray_MultiplyThenAdd_Float<MKernelBuild::AVX512>>};
constinit MKernelPtrT<MArray_Multiply2Dst_FloatKernel> MArray_Multiply2Dst_FloatPtr{
    kSelector<MArray_Multiply2Dst_FloatPtr, MArray_Multiply2Dst_Float<MKernelBuild::Default>,
              MArray_Multiply2Dst_Float<MKernelBuild::AVX2>,
              MArray_Multiply2Dst_Float<MKernelBuild::AVX512>>};
constinit MKernelPtrT<MArray_Multiply2DstAdd_FloatKernel> MArray_Multiply2DstAdd_FloatPtr{
    kSelector<MArray_Multiply2DstAdd_FloatPtr, MArray_Multiply2DstAdd_Float<MKernelBuild::Default>,
              MArray_Multiply2DstAdd_Float<MKernelBuild::AVX2>,
              MArray_Multiply2DstAdd_Float<MKernelBuild::AVX512>>};
constinit MKernelPtrT<MArray_MultiplyArrays2Dst_FloatKernel> MArray_MultiplyArrays2Dst_FloatPtr{
    kSelector<MArray_MultiplyArrays2Dst_FloatPtr, MArray_MultiplyArrays2Dst_Float<MKernelBuild::Default>,
              MArray_MultiplyArrays2Dst_Float<MKernelBuild::AVX2>,
              MArray_MultiplyArrays2Dst_Float<MKernelBuild::AVX512>>};
constinit MKernelPtrT<MArray_MultiplyArrays2DstAdd_FloatKernel> MArray_MultiplyArrays2DstAdd_FloatPtr{
    kSelector<MArray_MultiplyArrays2DstAdd_FloatPtr,
              MArray_MultiplyArrays2DstAdd_Float<MKernelBuild::Default>,
              MArray_MultiplyArrays2DstAdd_Float<MKernelBuild::AVX2>,
              MArray_MultiplyArrays2DstAdd_Float<MKernelBuild::AVX512>>};
constinit MKernelPtrT<MArray_Combine_FloatKernel> MArray_Combine_FloatPtr{
    kSelector<MArray_Combine_FloatPtr, MArray_Combine_Float<MKernelBuild::Default>,
              MArray_Combine_Float<MKernelBuild::AVX2>, MArray_Combine_Float<MKernelBuild::AVX512>>};
constinit MKernelPtrT<MArray_MultiplyArraysComplexConjugate_FloatKernel>
    MArray_MultiplyArraysComplexConjugate_FloatPtr{
        kSelector<MArray_MultiplyArraysComplexConjugate_FloatPtr,
                  MArray_MultiplyArraysComplexConjugate_Float<MKernelBuild::Default>,
                  MArray_MultiplyArraysComplexConjugate_Float<MKernelBuild::AVX2>,
                  MArray_MultiplyArraysComplexConjugate_Float<MKernelBuild::AVX512>>};
constinit MKernelPtrT<MArray_Sqr4_FloatKernel> MArray_Sqr4_FloatPtr{
    kSelector<MArray_Sqr4_FloatPtr, MArray_Sqr4_Float<MKernelBuild::Default>,
              MArray_Sqr4_Float<MKernelBuild::AVX2>, MArray_Sqr4_Float<MKernelBuild::AVX512>>};
constinit MKernelPtrT<MArray_CopyIncreasing_DoubleKernel> MArray_CopyIncreasing_DoublePtr{
    kSelector<MArray_CopyIncreasing_DoublePtr, MArray_CopyIncreasing_Double<MKernelBuild::Default>,
              MArray_CopyIncreasing_Double<MKernelBuild::AVX2>,
              MArray_CopyIncreasing_Double<MKernelBuild::AVX512>>};
constinit MKernelPtrT<MArray_MultiplyThenAdd_DoubleKernel> MArray_MultiplyThenAdd_DoublePtr{
    kSelector<MArray_MultiplyThenAdd_DoublePtr, MArray_MultiplyThenAdd_Double<MKernelBuild::Default>,
              MArray_MultiplyThenAdd_Double<MKernelBuild::AVX2>,
              MArray_MultiplyThenAdd_Double<MKernelBuild::AVX512>>};
constinit MKernelPtrT<MArray_Normalize_DoubleKernel> MArray_Normalize_DoublePtr{
    kSelector<MArray_Normalize_DoublePtr, MArray_Normalize_Double<MKernelBuild::Default>,
              MArray_Normalize_Double<MKernelBuild::AVX2>, MArray_Normalize_Double<MKernelBuild::AVX512>>};
constinit MKernelPtrT<MArray_Perpendicular_DoubleKernel> MArray_Perpendicular_DoublePtr{
    kSelector<MArray_Perpendicular_DoublePtr, MArray_Perpendicular_Double<MKernelBuild::Default>,
              MArray_Perpendicular_Double<MKernelBuild::AVX2>,
              MArray_Perpendicular_Double<MKernelBuild::AVX512>>};
constinit MKernelPtrT<MArray_Sqr4_DoubleKernel> MArray_Sqr4_DoublePtr{
    kSelector<MArray_Sqr4_DoublePtr, MArray_Sqr4_Double<MKernelBuild::Default>,
              MArray_Sqr4_Double<MKernelBuild::AVX2>, MArray_Sqr4_Double<MKernelBuild::AVX512>>};
