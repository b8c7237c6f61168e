#include "graphics/MBitmap_Stretch.h"

#include "graphics/detail/AlphaBlendSpans.h"

#include <immintrin.h>

namespace StretchMap {

namespace {

// Two pixels' pair products summed and shifted: pixel a's channels in the low lanes, b's in
// the high ones.
inline __m128i SumPairs(__m128i a, __m128i b)
{
    return _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)), 8);
}

} // namespace

void MixAlongNarrow(const MColor* row, const Taps& taps, MColor* out)
{
    const __m128i zero = _mm_setzero_si128();
    const auto products = [&](int i) {
        const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + taps.columns[i]));
        return _mm_mullo_epi16(_mm_unpacklo_epi8(pair, zero), taps.lanes[i]);
    };
    for (int i = 0; i < taps.count; i += 4) {
        const __m128i low = SumPairs(products(i), products(i + 1));
        const __m128i high = SumPairs(products(i + 2), products(i + 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
}

void MixBetweenNarrow(const MColor* top, const MColor* bottom, Weights w, MColor* out, int count)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_set1_epi16(static_cast<short>(w.keep));
    const __m128i take = _mm_set1_epi16(static_cast<short>(w.take));
    const auto mix = [&](__m128i a, __m128i b) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, keep), _mm_mullo_epi16(b, take)), 8);
    };
    for (int i = 0; i < count; i += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
        const __m128i low = mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i high = mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
}

namespace {

// The pairs of taps i and i + 1 in the low half, i + 4 and i + 5 in the high one.
__attribute__((target("avx2"), always_inline)) inline __m256i Pairs(const MColor* row, const Taps& taps,
                                                                    int i)
{
    const auto load = [row, &taps](int a, int b) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + taps.columns[a])),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + taps.columns[b])));
    };
    return _mm256_inserti128_si256(_mm256_castsi128_si256(load(i, i + 1)), load(i + 4, i + 5), 1);
}

// The factors of tap i in the low half and of tap i + 4 in the high one.
__attribute__((target("avx2"), always_inline)) inline __m256i Lanes(const Taps& taps, int i)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(taps.lanes[i]), taps.lanes[i + 4], 1);
}

// Taps i, i + 1 (low half) and i + 4, i + 5 (high half) mixed and shifted, as SumPairs does.
__attribute__((target("avx2"), always_inline)) inline __m256i MixFour(const MColor* row, const Taps& taps,
                                                                      int i)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i pairs = Pairs(row, taps, i);
    const __m256i a = _mm256_mullo_epi16(_mm256_unpacklo_epi8(pairs, zero), Lanes(taps, i));
    const __m256i b = _mm256_mullo_epi16(_mm256_unpackhi_epi8(pairs, zero), Lanes(taps, i + 1));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b)), 8);
}

} // namespace

__attribute__((target("avx2"))) void MixAlongWide(const MColor* row, const Taps& taps, MColor* out)
{
    for (int i = 0; i < taps.count; i += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_packus_epi16(MixFour(row, taps, i), MixFour(row, taps, i + 2)));
}

__attribute__((target("avx2"))) void MixBetweenWide(const MColor* top, const MColor* bottom, Weights w,
                                                    MColor* out, int count)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i keep = _mm256_set1_epi16(static_cast<short>(w.keep));
    const __m256i take = _mm256_set1_epi16(static_cast<short>(w.take));
    for (int i = 0; i < count; i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + i));
        const __m256i low =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), keep),
                                               _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), take)),
                              8);
        const __m256i high =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), keep),
                                               _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), take)),
                              8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(low, high));
    }
}

void MixAlong(const MColor* row, const Taps& taps, MColor* out)
{
    if (AlphaBlendSpans::kWide)
        MixAlongWide(row, taps, out);
    else
        MixAlongNarrow(row, taps, out);
}

void MixBetween(const MColor* top, const MColor* bottom, Weights w, MColor* out, int count)
{
    if (AlphaBlendSpans::kWide)
        MixBetweenWide(top, bottom, w, out, count);
    else
        MixBetweenNarrow(top, bottom, w, out, count);
}

} // namespace StretchMap
