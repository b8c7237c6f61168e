#pragma once

#include "kernel/MColor.h"

#include <cstddef>
#include <cstdint>
#include <emmintrin.h>

// AlphaBlend over a row, four pixels per step in SSE2 (the x86-64 baseline), with exactly the
// results of the per-pixel rule: 16-bit lanes hold d x (255 - a) + s x a <= 255 x 255, and the
// alpha lane is multiplied by 256 and shifted back, so it keeps its value.
namespace AlphaBlendSpans {

inline __m128i Load(const MColor* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void Store(MColor* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

/// Fill's steps eight pixels at a time in AVX2; call only where kWide holds.
int FillWide(MColor* pixels, int count, MColor source, unsigned a);

/// One colour mixed into the pixels by the weight a (1 to 254), alpha kept, four at a time
/// from first on; returns how many it did in all (the caller does the rest, fewer than four).
inline int FillNarrow(MColor* pixels, int count, MColor source, unsigned a, int first = 0)
{
    const auto inverse = static_cast<short>(255 - a);
    const auto w = static_cast<short>(a);
    const __m128i factor = _mm_setr_epi16(inverse, inverse, inverse, 256, inverse, inverse, inverse, 256);
    const __m128i added =
        _mm_setr_epi16(static_cast<short>(source.Red * w), static_cast<short>(source.Green * w),
                       static_cast<short>(source.Blue * w), 0, static_cast<short>(source.Red * w),
                       static_cast<short>(source.Green * w), static_cast<short>(source.Blue * w), 0);
    const __m128i zero = _mm_setzero_si128();
    int i = first;
    for (; i + 4 <= count; i += 4) {
        const __m128i d = Load(pixels + i);
        // Unsigned 16-bit lanes: the sums reach 65280, so the shift must be logical.
        const __m128i low =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), factor), added), 8);
        const __m128i high =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), factor), added), 8);
        Store(pixels + i, _mm_packus_epi16(low, high));
    }
    return i;
}

/// The colour's red, green and blue written over the pixels, alpha kept (the weight 255), four
/// at a time; returns how many it did.
inline int Replace(MColor* pixels, int count, MColor source)
{
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i colour =
        _mm_set1_epi32(static_cast<int>(source.Red | (source.Green << 8) | (source.Blue << 16)));
    int i = 0;
    for (; i + 4 <= count; i += 4)
        Store(pixels + i, _mm_or_si128(_mm_and_si128(Load(pixels + i), alphaBytes), colour));
    return i;
}

/// Two pixels (one 16-bit half) of a blit mixed by their weights k (0 for the alpha lanes):
/// factors (255 - k, k), but (256, 0) at k = 0 and (0, 256) at k = 255, which give the
/// target and the source exactly, as the rule does; the alpha lanes keep the target.
inline __m128i BlitHalf(__m128i d, __m128i s, __m128i k)
{
    const __m128i keep =
        _mm_sub_epi16(_mm_sub_epi16(_mm_set1_epi16(255), k), _mm_cmpeq_epi16(k, _mm_setzero_si128()));
    const __m128i take = _mm_sub_epi16(k, _mm_cmpeq_epi16(k, _mm_set1_epi16(255)));
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, keep), _mm_mullo_epi16(s, take)), 8);
}

/// Whether this processor has AVX2, found once at start-up.
extern const bool kWide;

/// One colour mixed into the pixels by the weight a (1 to 254), alpha kept, as wide as the
/// processor allows; returns how many it did (the caller does the rest, fewer than four).
inline int Fill(MColor* pixels, int count, MColor source, unsigned a)
{
    return FillNarrow(pixels, count, source, a, kWide ? FillWide(pixels, count, source, a) : 0);
}

/// Every pixel becomes the colour, alpha included: aligned stores of 32 bytes where wide (16
/// otherwise), four per step, after the pixels up to the first aligned one.
void FillSolid(MColor* pixels, size_t count, MColor colour, bool wide = kWide);

/// Blit's steps eight pixels at a time in AVX2; call only where kWide holds.
int BlitWide(MColor* pixels, const MColor* sources, int count, unsigned opacity);

/// Source pixels blended into the target pixels, each by its alpha and the opacity, four at a
/// time from first on; returns how many it did in all.
inline int BlitNarrow(MColor* pixels, const MColor* sources, int count, unsigned opacity, int first = 0)
{
    const __m128i o = _mm_set1_epi32(static_cast<int>(opacity));
    const __m128i one = _mm_set1_epi32(1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi32(255);
    const __m128i alphas = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int i = first;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = Load(sources + i);
        // k = ((source alpha + 1) x opacity) >> 8 in each word, then copied to its colour bytes.
        const __m128i k = _mm_srli_epi32(_mm_mullo_epi16(_mm_add_epi32(_mm_srli_epi32(s, 24), one), o), 8);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(k, zero)) == 0xFFFF)
            continue; // four sources that change nothing
        const __m128i d = Load(pixels + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(k, full)) == 0xFFFF) {
            // Opaque sources at full opacity: their colours with the targets' alphas.
            Store(pixels + i, _mm_or_si128(_mm_andnot_si128(alphas, s), _mm_and_si128(alphas, d)));
            continue;
        }
        const __m128i spread = _mm_or_si128(k, _mm_or_si128(_mm_slli_epi32(k, 8), _mm_slli_epi32(k, 16)));
        const __m128i low =
            BlitHalf(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(spread, zero));
        const __m128i high =
            BlitHalf(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(spread, zero));
        Store(pixels + i, _mm_packus_epi16(low, high));
    }
    return i;
}

/// Source pixels blended into the target pixels as wide as the processor allows; returns how
/// many it did (the caller does the rest, fewer than four).
inline int Blit(MColor* pixels, const MColor* sources, int count, unsigned opacity)
{
    return BlitNarrow(pixels, sources, count, opacity, kWide ? BlitWide(pixels, sources, count, opacity) : 0);
}

} // namespace AlphaBlendSpans
