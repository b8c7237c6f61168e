#pragma once

// The block-processing frames of the kernels: a kernel puts its per-call parameters into a
// processor record and hands it with its arrays to a frame, which walks the arrays in blocks as
// wide as the build's vector registers and finishes the rest one element at a time. Included
// only by sources compiled once per build; everything here lives in the build's namespace.
//
// A processor record provides, for element type T (float or double):
//   Vec Block(Vec in[, Vec in2])   for each block vector of its build (MVec8F and MVec4F, or
//                                  MVec4D and MVec2D; only the 128-bit ones in the baseline)
//   T Element(T in[, T in2])       for the elements that do not fill a 128-bit block
// and, for the manual frame, which loads its own inputs from the element index:
//   template <class Vec> Vec Block(const In* in, int index)
//   Out Element(const In* in, int index)
// Blocks and elements may round differently; which elements go where is part of the contract.
//
// The walk, for every frame: 256-bit blocks while they fit (wider builds only), then 128-bit
// blocks while they fit (at most one in the wider builds), then single elements; always in
// increasing order, each block reading all its inputs before writing its outputs, so out may be
// in. A count of zero or less touches nothing. Loads and stores are unaligned.

#include "kernels/detail/KernelBuild.h"

#include <immintrin.h>

#include <type_traits>

namespace VANTREEL_KERNEL_NAMESPACE {

/// True in the builds with 256-bit registers.
inline constexpr bool kHas256BitBlocks = kThisBuild != MKernelBuild::Default;

// The block vectors are the compiler's own vector types (they convert to and from the
// intrinsic types freely and take the arithmetic operators); unlike the intrinsic types they can
// be template arguments without losing attributes.
using MVec4FBase = float __attribute__((vector_size(16)));
using MVec8FBase = float __attribute__((vector_size(32)));
using MVec2DBase = double __attribute__((vector_size(16)));
using MVec4DBase = double __attribute__((vector_size(32)));

/// 4 floats (128 bits).
using MVec4F = MVec4FBase;
/// 8 floats (256 bits); void in the baseline build, which has no such registers.
using MVec8F = std::conditional_t<kHas256BitBlocks, MVec8FBase, void>;
/// 2 doubles (128 bits).
using MVec2D = MVec2DBase;
/// 4 doubles (256 bits); void in the baseline build.
using MVec4D = std::conditional_t<kHas256BitBlocks, MVec4DBase, void>;

/// The block vectors of an element type: Narrow (128 bits) and Wide (256 bits or void).
template <class T>
struct MVecTypes;

template <>
struct MVecTypes<float>
{
    using Narrow = MVec4F;
    using Wide = MVec8F;
};

template <>
struct MVecTypes<double>
{
    using Narrow = MVec2D;
    using Wide = MVec4D;
};

/// Elements of T in one block vector.
template <class Vec, class T>
inline constexpr int kBlockWidth = static_cast<int>(sizeof(Vec) / sizeof(T));

/// Loads one block from p, unaligned.
template <class Vec, class T>
[[gnu::always_inline]] inline Vec LoadBlock(const T* p)
{
    if constexpr (std::is_same_v<Vec, MVec4FBase>)
        return _mm_loadu_ps(p);
    else if constexpr (std::is_same_v<Vec, MVec2DBase>)
        return _mm_loadu_pd(p);
    else if constexpr (std::is_same_v<Vec, MVec8FBase>)
        return _mm256_loadu_ps(p);
    else
        return _mm256_loadu_pd(p);
}

/// Stores one block at p, unaligned.
template <class Vec, class T>
[[gnu::always_inline]] inline void StoreBlock(T* p, Vec v)
{
    if constexpr (std::is_same_v<Vec, MVec4FBase>)
        _mm_storeu_ps(p, v);
    else if constexpr (std::is_same_v<Vec, MVec2DBase>)
        _mm_storeu_pd(p, v);
    else if constexpr (std::is_same_v<Vec, MVec8FBase>)
        _mm256_storeu_ps(p, v);
    else
        _mm256_storeu_pd(p, v);
}

/// The shifted input's position for element index: (startIndex + index) >> shift, the shift
/// arithmetic and taken modulo 32.
[[gnu::always_inline]] inline int GetShiftedIndex(int startIndex, int index, int shift)
{
    return (startIndex + index) >> (shift & 31);
}

/// One block of the shifted input, lane j from position GetShiftedIndex(startIndex, index + j, shift).
template <class Vec, class T>
[[gnu::always_inline]] inline Vec LoadShiftedBlock(const T* in2, int startIndex, int index, int shift)
{
    constexpr int kWidth = kBlockWidth<Vec, T>;
    alignas(32) T lanes[kWidth];
    for (int j = 0; j < kWidth; ++j)
        lanes[j] = in2[GetShiftedIndex(startIndex, index + j, shift)];
    return LoadBlock<Vec>(lanes);
}

/// Runs blocks of Vec from element index while a whole block remains before count, then
/// (for a 256-bit Vec) the 128-bit blocks; leaves in index the first element not processed.
template <class Vec, class Processor, class T>
void MVectorize2Sto1_(Processor& processor, T* out, const T* in, const T* in2, int startIndex, int shift,
                      int& index, int count)
{
    constexpr int kWidth = kBlockWidth<Vec, T>;
    for (; index + kWidth <= count; index += kWidth) {
        const Vec result =
            processor.Block(LoadBlock<Vec>(in + index), LoadShiftedBlock<Vec>(in2, startIndex, index, shift));
        StoreBlock(out + index, result);
    }
    if constexpr (std::is_same_v<Vec, typename MVecTypes<T>::Wide>)
        MVectorize2Sto1_<typename MVecTypes<T>::Narrow>(processor, out, in, in2, startIndex, shift, index,
                                                        count);
}

/// Names a block vector type for the walk's block step.
template <class Vec>
struct MVecTag
{};

/// The walk shared by the frames: block(MVecTag<Vec>(), i) for the blocks, element(i) for the rest.
template <class T, int kWidthBound, class BlockStep, class ElementStep>
[[gnu::always_inline]] inline void WalkBlocks(int count, BlockStep block, ElementStep element)
{
    static_assert(kWidthBound * sizeof(T) >= 32, "the width bound is above every build's block");
    int i = 0;
    if constexpr (kHas256BitBlocks) {
        using Wide = typename MVecTypes<T>::Wide;
        for (; i + kBlockWidth<Wide, T> <= count; i += kBlockWidth<Wide, T>)
            block(MVecTag<Wide>(), i);
    }
    using Narrow = typename MVecTypes<T>::Narrow;
    for (; i + kBlockWidth<Narrow, T> <= count; i += kBlockWidth<Narrow, T>)
        block(MVecTag<Narrow>(), i);
    for (; i < count; ++i)
        element(i);
}

/// out[i] = f(in[i]).
template <class T, int kWidthBound, class Processor, class In, class Out>
void MVectorize1to1(Processor& processor, Out* out, const In* in, int count)
{
    static_assert(std::is_same_v<In, T> && std::is_same_v<Out, T>, "the loaded frames keep one element type");
    WalkBlocks<T, kWidthBound>(
        count,
        [&]<class Vec>(MVecTag<Vec>, int i) { StoreBlock(out + i, processor.Block(LoadBlock<Vec>(in + i))); },
        [&](int i) { out[i] = processor.Element(in[i]); });
}

/// out[i] = f(in[i], in2[i]).
template <class T, int kWidthBound, class Processor, class In, class Out>
void MVectorize2to1(Processor& processor, Out* out, const In* in, const In* in2, int count)
{
    static_assert(std::is_same_v<In, T> && std::is_same_v<Out, T>, "the loaded frames keep one element type");
    WalkBlocks<T, kWidthBound>(
        count,
        [&]<class Vec>(MVecTag<Vec>, int i) {
            StoreBlock(out + i, processor.Block(LoadBlock<Vec>(in + i), LoadBlock<Vec>(in2 + i)));
        },
        [&](int i) { out[i] = processor.Element(in[i], in2[i]); });
}

/// out[i] = f(in[i], in2[(startIndex + i) >> shift]); a shift of 0 makes in2 a second per-element
/// input from startIndex, a shift of 30 gives a short run one value of in2.
template <class T, int kWidthBound, class Processor, class In, class Out>
void MVectorize2Sto1(Processor& processor, Out* out, const In* in, const In* in2, int startIndex, int shift,
                     int count)
{
    if ((shift & 31) == 0) {
        MVectorize2to1<T, kWidthBound, Processor, In, Out>(processor, out, in, in2 + startIndex, count);
        return;
    }
    static_assert(std::is_same_v<In, T> && std::is_same_v<Out, T>, "the loaded frames keep one element type");
    int index = 0;
    if constexpr (kHas256BitBlocks)
        MVectorize2Sto1_<typename MVecTypes<T>::Wide>(processor, out, in, in2, startIndex, shift, index,
                                                      count);
    else
        MVectorize2Sto1_<typename MVecTypes<T>::Narrow>(processor, out, in, in2, startIndex, shift, index,
                                                        count);
    for (; index < count; ++index)
        out[index] = processor.Element(in[index], in2[GetShiftedIndex(startIndex, index, shift)]);
}

/// out[i] = f(i): the processor reads its own inputs from in (the cubic stretch: element i owns
/// the two 32-bit words 2i and 2i + 1).
template <class T, int kWidthBound, class Processor, class In, class Out>
void MVectorizeManualto1(Processor& processor, Out* out, const In* in, int count)
{
    static_assert(std::is_same_v<Out, T>, "the output has the frame's element type");
    WalkBlocks<T, kWidthBound>(
        count,
        [&]<class Vec>(MVecTag<Vec>, int i) { StoreBlock(out + i, processor.template Block<Vec>(in, i)); },
        [&](int i) { out[i] = processor.Element(in, i); });
}

} // namespace VANTREEL_KERNEL_NAMESPACE
