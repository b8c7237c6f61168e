#include "graphics/detail/AlphaBlendSpans.h"
#include "kernel/MSystemInformation.h"

#include <immintrin.h>

namespace AlphaBlendSpans {

namespace {

// BlitHalf on eight 16-bit pixels' worth of lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i Half(__m256i d, __m256i s, __m256i k)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i keep = _mm256_sub_epi16(_mm256_sub_epi16(full, k), _mm256_cmpeq_epi16(k, zero));
    const __m256i take = _mm256_sub_epi16(k, _mm256_cmpeq_epi16(k, full));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d, keep), _mm256_mullo_epi16(s, take)), 8);
}

// Single pixels up to the alignment; returns how many were stored.
size_t FillUpTo(MColor* pixels, size_t count, MColor colour, uintptr_t alignment)
{
    size_t i = 0;
    for (; i < count && (reinterpret_cast<uintptr_t>(pixels + i) & (alignment - 1)) != 0; ++i)
        pixels[i] = colour;
    return i;
}

// Blocks of pixels as the compiler's vectors: the stores' width follows the block's size.
using NarrowBlock = uint32_t __attribute__((vector_size(16), may_alias));
using WideBlock = uint32_t __attribute__((vector_size(32), may_alias));

template <class Block>
[[gnu::always_inline]] inline size_t FillBlocks(MColor* pixels, size_t count, MColor colour)
{
    constexpr size_t kLanes = sizeof(Block) / 4;
    const Block v = Block{} + colour.GetValue();
    size_t i = FillUpTo(pixels, count, colour, sizeof(Block));
    if ((reinterpret_cast<uintptr_t>(pixels + i) & (sizeof(Block) - 1)) != 0)
        return i; // pixels not on 4-byte bounds never align
    for (; i + 4 * kLanes <= count; i += 4 * kLanes) {
        auto* p = reinterpret_cast<Block*>(pixels + i);
        p[0] = v;
        p[1] = v;
        p[2] = v;
        p[3] = v;
    }
    for (; i + kLanes <= count; i += kLanes)
        *reinterpret_cast<Block*>(pixels + i) = v;
    return i;
}

__attribute__((target("avx2"))) size_t FillSolidWide(MColor* pixels, size_t count, MColor colour)
{
    return FillBlocks<WideBlock>(pixels, count, colour);
}

} // namespace

void FillSolid(MColor* pixels, size_t count, MColor colour, bool wide)
{
    size_t i =
        wide && kWide ? FillSolidWide(pixels, count, colour) : FillBlocks<NarrowBlock>(pixels, count, colour);
    for (; i < count; ++i)
        pixels[i] = colour;
}

// Level 8 is AVX2 with its state saved by the system. Read before this is set (at start-up,
// from another file's initialiser), it is false and the four-pixel forms run.
const bool kWide = MSystemInformationBase::GetInstructionSet() >= 8;

// FillNarrow's steps, eight pixels at a time.
__attribute__((target("avx2"))) int FillWide(MColor* pixels, int count, MColor source, unsigned a)
{
    const auto inverse = static_cast<short>(255 - a);
    const auto w = static_cast<short>(a);
    const auto r = static_cast<short>(source.Red * w);
    const auto g = static_cast<short>(source.Green * w);
    const auto b = static_cast<short>(source.Blue * w);
    const __m256i factor = _mm256_setr_epi16(inverse, inverse, inverse, 256, inverse, inverse, inverse, 256,
                                             inverse, inverse, inverse, 256, inverse, inverse, inverse, 256);
    const __m256i added = _mm256_setr_epi16(r, g, b, 0, r, g, b, 0, r, g, b, 0, r, g, b, 0);
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        auto* target = reinterpret_cast<__m256i*>(pixels + i);
        const __m256i d = _mm256_loadu_si256(target);
        const __m256i low = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), factor), added), 8);
        const __m256i high = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), factor), added), 8);
        _mm256_storeu_si256(target, _mm256_packus_epi16(low, high));
    }
    return i;
}

// The same steps as the four-pixel loop, eight pixels at a time. Unpacking and packing work
// within each 128-bit half, so the pixels come back in their places.
__attribute__((target("avx2"))) int BlitWide(MColor* pixels, const MColor* sources, int count,
                                             unsigned opacity)
{
    const __m256i o = _mm256_set1_epi32(static_cast<int>(opacity));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi32(255);
    const __m256i alphas = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sources + i));
        const __m256i k =
            _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_add_epi32(_mm256_srli_epi32(s, 24), one), o), 8);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(k, zero)) == -1)
            continue;
        auto* target = reinterpret_cast<__m256i*>(pixels + i);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(k, full)) == -1) {
            // Opaque sources at full opacity: their colours with the targets' alphas.
            _mm256_storeu_si256(target, _mm256_blendv_epi8(s, _mm256_loadu_si256(target), alphas));
            continue;
        }
        const __m256i spread =
            _mm256_or_si256(k, _mm256_or_si256(_mm256_slli_epi32(k, 8), _mm256_slli_epi32(k, 16)));
        const __m256i d = _mm256_loadu_si256(target);
        const __m256i low = Half(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero),
                                 _mm256_unpacklo_epi8(spread, zero));
        const __m256i high = Half(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero),
                                  _mm256_unpackhi_epi8(spread, zero));
        _mm256_storeu_si256(target, _mm256_packus_epi16(low, high));
    }
    return i;
}

} // namespace AlphaBlendSpans
