// The pointers of all kernels, each starting at its selector. Compiled once, for the baseline.
#include "kernels/MArray_MCypher.h"

namespace {

// The selector of kernel K: the build for the processor, stored in pointer on the first call.
template <class Signature, MKernelPtrT<Signature>& kPointer, Signature* kDefault, Signature* kAVX2,
          Signature* kAVX512>
constexpr Signature* kSelector =
    &MKernelSelectorT<Signature>::template Select<kPointer, kDefault, kAVX2, kAVX512>;

} // namespace

constinit MKernelPtrT<MArray_MCypherKernel> MArray_MCypherPtr{
    kSelector<MArray_MCypherKernel, MArray_MCypherPtr, MArray_MCypher<MKernelBuild::Default>,
              MArray_MCypher<MKernelBuild::AVX2>, MArray_MCypher<MKernelBuild::AVX512>>};
