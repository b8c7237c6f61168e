/*
 * Runs the SIMD inner loops of the bilinear and bicubic stretches: one step filters a source row
 * along a run of columns, the next mixes filtered rows into pixels. The bilinear steps use 16-bit
 * integer lanes, the bicubic ones floats cut to whole numbers after each pass. Every step has an
 * SSE2 and an AVX2 form that give the same values, and a plain form that chooses by
 * AlphaBlendSpans::kWide. No state is kept here: BilinearRun and CubicRun hold the buffers and
 * decide when a row is filtered. Bilinear loops write whole groups, so their buffers need padding;
 * bicubic loops stop exactly at count.
 */
#include "graphics/MBitmap_Stretch.h"

#include "graphics/detail/AlphaBlendSpans.h"

#include <cstring>
#include <immintrin.h>

namespace StretchMap {

namespace {

// Two pixels' pair products summed and shifted: pixel a's channels in the low lanes, b's in
// the high ones.
inline __m128i SumPairs(__m128i a, __m128i b)
{
    // The shift must be the logical one, since a sum can exceed 32767. A pair's factors total at
    // most 256, so the sum stays within 255 x 256 = 65280. At weight 128, two channels of 255 give
    // 255 x 127 + 255 x 128 = 65025, and 65025 >> 8 = 254.
    return _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)), 8);
}

} // namespace

// Writes past taps.count up to the next multiple of four, using the tap entries that Taps::Pad
// filled: with 5 columns, taps 5 to 7 are read and out[5] to out[7] are written.
void MixAlongNarrow(const MColor* row, const Taps& taps, MColor* out)
{
    const __m128i zero = _mm_setzero_si128();
    const auto products = [&](int i) {
        // One 8-byte load takes the tap's pixel and its right neighbour. This stays inside the row
        // because TapAt holds the column to width - 2.
        const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + taps.columns[i]));
        return _mm_mullo_epi16(_mm_unpacklo_epi8(pair, zero), taps.lanes[i]);
    };
    for (int i = 0; i < taps.count; i += 4) {
        const __m128i low = SumPairs(products(i), products(i + 1));
        const __m128i high = SumPairs(products(i + 2), products(i + 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
}

// Each group is loaded from both rows before it is stored, so out may be the same buffer as top;
// StretchBltV calls it that way. All three buffers must reach the next multiple of four, or of
// eight for the wide form.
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
    // Each tap has its own column, so the pairs are fetched one by one and joined; neighbouring
    // taps may share a pair or lie far apart.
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
    // Unpacking works within each 128-bit half: the low bytes are taps i and i + 4, the high bytes
    // taps i + 1 and i + 5. The factors must be fetched in the same arrangement.
    const __m256i a = _mm256_mullo_epi16(_mm256_unpacklo_epi8(pairs, zero), Lanes(taps, i));
    const __m256i b = _mm256_mullo_epi16(_mm256_unpackhi_epi8(pairs, zero), Lanes(taps, i + 1));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b)), 8);
}

} // namespace

__attribute__((target("avx2"))) void MixAlongWide(const MColor* row, const Taps& taps, MColor* out)
{
    // The split order of Pairs pays off here: the pack joins 0 1 with 2 3 in the low half and 4 5
    // with 6 7 in the high one, so the eight pixels come out in order without a permute.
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
        // Low holds pixels 0 1 and 4 5, high holds 2 3 and 6 7. The pack undoes the unpack within
        // each half, so no reordering is needed.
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
    // The wide form contains AVX2 instructions whatever the rest of the program is built for, so
    // it must be reached only through this test.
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

namespace {

// Catmull-Rom in each lane: Cubic::CatmullRom's operations in its order (so every lane rounds
// as it does), clamped and truncated to whole numbers.
inline __m128i Spline(__m128 p0, __m128 p1, __m128 p2, __m128 p3, __m128 t)
{
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 tt = _mm_mul_ps(t, t);
    const __m128 square = _mm_sub_ps(
        _mm_add_ps(_mm_sub_ps(p0, _mm_mul_ps(_mm_set1_ps(2.5f), p1)), _mm_mul_ps(_mm_set1_ps(2.0f), p2)),
        _mm_mul_ps(half, p3));
    const __m128 cube =
        _mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.5f), _mm_sub_ps(p1, p2)), _mm_mul_ps(half, _mm_sub_ps(p3, p0)));
    // At t = 0 the added terms vanish and the result is p1. The curve can leave the range of its
    // inputs: 0, 255, 255, 0 at t = 0.5 gives 255 + 63.75 - 31.875 = 286.875, which the clamp
    // brings to 255.
    __m128 v = _mm_add_ps(p1, _mm_mul_ps(_mm_mul_ps(half, t), _mm_sub_ps(p2, p0)));
    v = _mm_add_ps(v, _mm_mul_ps(tt, square));
    v = _mm_add_ps(v, _mm_mul_ps(_mm_mul_ps(tt, t), cube));
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
}

// A pixel's four channels as floats.
inline __m128 Channels(const MColor& pixel)
{
    // Copying the bytes avoids reading an MColor through a pointer of another type. The channels
    // keep their memory order, which Bytes relies on when it packs them back.
    int value = 0;
    std::memcpy(&value, &pixel, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(value), zero), zero));
}

// Four pixels' channels (whole numbers 0 to 255 in 32-bit lanes) as bytes.
inline __m128i Bytes(__m128i a, __m128i b, __m128i c, __m128i d)
{
    // Both packs saturate, which changes nothing here because Spline has already clamped its lanes
    // to 0 to 255.
    return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}

} // namespace

void CubicAlongNarrow(const MColor* row, const Cubic::Tap* taps, int count, float* out)
{
    for (int i = 0; i < count; ++i) {
        const int* c = taps[i].index;
        // The value goes to whole numbers and back to float on purpose: the second pass must start
        // from the truncated channels to match GetItemfCubic. The four source pixels are loaded
        // singly, so their indexes need not be adjacent.
        _mm_storeu_ps(out + 4 * i,
                      _mm_cvtepi32_ps(Spline(Channels(row[c[0]]), Channels(row[c[1]]), Channels(row[c[2]]),
                                             Channels(row[c[3]]), _mm_set1_ps(taps[i].t))));
    }
}

// Writes exactly count pixels, since CubicRun's output buffer has no padding. Column i starts at
// float 4 * i of every row.
void CubicBetweenNarrow(const float* const rows[4], float t, MColor* out, int count)
{
    const __m128 tv = _mm_set1_ps(t);
    const auto pixel = [&](int i) {
        return Spline(_mm_loadu_ps(rows[0] + 4 * i), _mm_loadu_ps(rows[1] + 4 * i),
                      _mm_loadu_ps(rows[2] + 4 * i), _mm_loadu_ps(rows[3] + 4 * i), tv);
    };
    int i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         Bytes(pixel(i), pixel(i + 1), pixel(i + 2), pixel(i + 3)));
    for (; i < count; ++i) {
        // The same pixel fills all four places of the pack, and only the lowest 32 bits are kept.
        const __m128i p = pixel(i);
        out[i] = MColor::FromValue(static_cast<uint32_t>(_mm_cvtsi128_si32(Bytes(p, p, p, p))));
    }
}

namespace {

// Spline on eight lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i Spline8(__m256 p0, __m256 p1, __m256 p2,
                                                                      __m256 p3, __m256 t)
{
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 tt = _mm256_mul_ps(t, t);
    const __m256 square =
        _mm256_sub_ps(_mm256_add_ps(_mm256_sub_ps(p0, _mm256_mul_ps(_mm256_set1_ps(2.5f), p1)),
                                    _mm256_mul_ps(_mm256_set1_ps(2.0f), p2)),
                      _mm256_mul_ps(half, p3));
    const __m256 cube = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(1.5f), _mm256_sub_ps(p1, p2)),
                                      _mm256_mul_ps(half, _mm256_sub_ps(p3, p0)));
    __m256 v = _mm256_add_ps(p1, _mm256_mul_ps(_mm256_mul_ps(half, t), _mm256_sub_ps(p2, p0)));
    v = _mm256_add_ps(v, _mm256_mul_ps(tt, square));
    // Keep the multiplications and additions separate and in Spline's order. A fused multiply-add
    // rounds once instead of twice, and truncation could then turn a tiny difference into a
    // different channel value from the narrow form.
    v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_mul_ps(tt, t), cube));
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f)));
}

// Two pixels' channels as floats: a's in the low half, b's in the high one.
__attribute__((target("avx2"), always_inline)) inline __m256 Channels2(const MColor& a, const MColor& b)
{
    int values[2];
    std::memcpy(&values[0], &a, 4);
    std::memcpy(&values[1], &b, 4);
    // Only the low eight bytes are widened, so the two zero values are never used.
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_setr_epi32(values[0], values[1], 0, 0)));
}

// Pixels i and i + 1 of four filtered rows mixed down.
__attribute__((target("avx2"), always_inline)) inline __m256i Pair(const float* const rows[4], __m256 t,
                                                                   int i)
{
    return Spline8(_mm256_loadu_ps(rows[0] + 4 * i), _mm256_loadu_ps(rows[1] + 4 * i),
                   _mm256_loadu_ps(rows[2] + 4 * i), _mm256_loadu_ps(rows[3] + 4 * i), t);
}

} // namespace

__attribute__((target("avx2"))) void CubicAlongWide(const MColor* row, const Cubic::Tap* taps, int count,
                                                    float* out)
{
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        const int* a = taps[i].index;
        const int* b = taps[i + 1].index;
        // The high half comes first in this call, so tap i + 1 is named before tap i, matching the
        // halves of Channels2.
        const __m256 t = _mm256_set_m128(_mm_set1_ps(taps[i + 1].t), _mm_set1_ps(taps[i].t));
        _mm256_storeu_ps(
            out + 4 * i,
            _mm256_cvtepi32_ps(Spline8(Channels2(row[a[0]], row[b[0]]), Channels2(row[a[1]], row[b[1]]),
                                       Channels2(row[a[2]], row[b[2]]), Channels2(row[a[3]], row[b[3]]), t)));
    }
    // At most one column is left; for an even count the call gets 0 and does nothing. With 5
    // columns it takes taps[4] and writes from out + 16.
    CubicAlongNarrow(row, taps + i, count - i, out + 4 * i);
}

__attribute__((target("avx2"))) void CubicBetweenWide(const float* const rows[4], float t, MColor* out,
                                                      int count)
{
    const __m256 tv = _mm256_set1_ps(t);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        // Packing works within each 128-bit half: the quarter swaps put the pixels back in order.
        const __m256i low =
            _mm256_permute4x64_epi64(_mm256_packs_epi32(Pair(rows, tv, i), Pair(rows, tv, i + 2)), 0xD8);
        const __m256i high =
            _mm256_permute4x64_epi64(_mm256_packs_epi32(Pair(rows, tv, i + 4), Pair(rows, tv, i + 6)), 0xD8);
        // Here the byte pack gives 0 1 4 5 and 2 3 6 7, which the same swap turns into 0 to 7.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8));
    }
    // The up to seven pixels left go to the narrow form, with every row advanced by four floats
    // per finished pixel. It computes the same values, so no seam shows where the forms meet.
    const float* const rest[4] = {rows[0] + 4 * i, rows[1] + 4 * i, rows[2] + 4 * i, rows[3] + 4 * i};
    CubicBetweenNarrow(rest, t, out + i, count - i);
}

void CubicAlong(const MColor* row, const Cubic::Tap* taps, int count, float* out)
{
    if (AlphaBlendSpans::kWide)
        CubicAlongWide(row, taps, count, out);
    else
        CubicAlongNarrow(row, taps, count, out);
}

void CubicBetween(const float* const rows[4], float t, MColor* out, int count)
{
    // Both forms read count x 4 floats from each of the four rows, so all four must already be
    // filtered for the same run of columns.
    if (AlphaBlendSpans::kWide)
        CubicBetweenWide(rows, t, out, count);
    else
        CubicBetweenNarrow(rows, t, out, count);
}

} // namespace StretchMap
