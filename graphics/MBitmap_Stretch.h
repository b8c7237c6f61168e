#pragma once

// The resampling blits of MBitmap, one instance per colour operation: stretched (nearest,
// bilinear, bicubic), stretched along one axis and tiled along the other, rotated, and cut to
// an arc. Include where one of them is instantiated.

#include "graphics/MBitmap.h"
#include "graphics/MColorOp.h"
#include "graphics/detail/Cubic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>
#include <limits>

namespace StretchMap {

/// A float rounded to the nearest integer, ties to even; v must be 0 or more. Adding 2^23
/// leaves no fraction bits, so the sum is rounded by the FPU's default rule without a call.
inline int RoundEven(float v)
{
    if (v < 8388608.0f)
        return static_cast<int>((v + 8388608.0f) - 8388608.0f);
    return static_cast<int>(std::nearbyint(v));
}

/// A column count from a float product: nothing for NaN (0 x infinity), and held far below
/// the int64 range so the sums that use it cannot overflow.
inline int64_t Count(float v)
{
    if (!(v > 0))
        return 0;
    return static_cast<int64_t>(std::min(v, 4294967296.0f));
}

/// One axis of a stretched blit: the destination columns (or rows) first to last that are
/// drawn, the source position of the first and the step per column.
struct Axis
{
    int first;
    int last;
    float start;
    float step;

    /// The source position of column (row) i, never beyond the source's last pixel.
    float At(int i, float limit) const
    {
        return std::min(static_cast<float>(i - first) * step + start, limit);
    }
};

/// Maps destination d1..d2 (clipped to c1..c2) onto source positions s1..s2 of a source side
/// pixels long, corner pixel to corner position. Columns that would sample before position 0
/// are skipped, and the last column samples at most side - 1. False when nothing is left,
/// and for positions that are not finite or steps that overflow.
inline bool Map(int d1, int d2, int c1, int c2, float s1, float s2, int side, Axis& axis)
{
    if (d1 > d2 || c1 > c2 || side <= 0 || !std::isfinite(s1) || !std::isfinite(s2) || s1 > s2)
        return false;
    const int64_t span = int64_t{d2} - d1;
    const float step = span == 0 ? 0.0f : (s2 - s1) / static_cast<float>(span);
    if (!std::isfinite(step))
        return false;
    const float inverse = step == 0 ? 0.0f : 1.0f / step;
    int64_t first = std::max(d1, c1);
    float start = c1 > d1 ? s1 + static_cast<float>(int64_t{c1} - d1) * step : s1;
    int64_t last = std::min(d2, c2);
    const float end = d2 > c2 ? s2 - static_cast<float>(int64_t{d2} - c2) * step : s2;
    if (!std::isfinite(start) || !std::isfinite(end))
        return false;
    if (start < 0) {
        first += Count(-(start * inverse));
        start = 0;
    }
    const float lastPosition = static_cast<float>(side - 1);
    if (end >= static_cast<float>(side)) {
        if (start > lastPosition)
            return false;
        last = std::min(last, first + Count((lastPosition - start) * inverse));
    }
    if (first > last)
        return false;
    axis = {static_cast<int>(first), static_cast<int>(last), start, step};
    return true;
}

/// The set-up of a one-axis stretch: the stretched axis (across when across is true) mapped as
/// Map does from source positions s1..s2, the other axis cut to the clip as from..to, and the
/// tile, the source's pixels t1..t2 on that axis cut to the picture: first and length. False
/// when nothing is left.
struct Tiled
{
    Axis stretched;
    int from;
    int to;
    int first;
    int64_t length;
};

inline bool MapTiled(bool across, const MRectT<int>& dest, const MRectT<int>& clip, float s1, float s2,
                     int t1, int t2, int width, int height, Tiled& tiled)
{
    const MRectT<int> d = across ? dest : MRectT<int>{dest.top, dest.left, dest.bottom, dest.right};
    const MRectT<int> c = across ? clip : MRectT<int>{clip.top, clip.left, clip.bottom, clip.right};
    const int stretchedSide = across ? width : height;
    const int tiledSide = across ? height : width;
    if (t1 > t2 || d.top > d.bottom ||
        !Map(d.left, d.right, c.left, c.right, s1, s2, stretchedSide, tiled.stretched))
        return false;
    tiled.from = std::max(d.top, c.top);
    tiled.to = std::min(d.bottom, c.bottom);
    tiled.first = std::max(t1, 0);
    tiled.length = int64_t{std::min(t2, tiledSide - 1)} - tiled.first + 1;
    return tiled.from <= tiled.to && tiled.length >= 1;
}

/// An 8-bit weight w as the pair of factors the mix takes: (255 - w, w) between, and
/// (256, 0) or (0, 256) at the ends so that weight 0 gives the first colour exactly and
/// 255 the second. Each pair sums to 256 or 255, so no 16-bit lane can overflow.
struct Weights
{
    uint32_t keep;
    uint32_t take;

    static Weights Of(int weight)
    {
        if (weight == 0)
            return {256, 0};
        if (weight == 255)
            return {0, 256};
        return {static_cast<uint32_t>(255 - weight), static_cast<uint32_t>(weight)};
    }
};

/// (from x keep + to x take) >> 8 per channel: red with blue and green with alpha in two
/// 16-bit lanes, without a branch.
inline uint32_t Mix(uint32_t from, uint32_t to, Weights w)
{
    const uint32_t rb = (((from & 0x00FF00FFu) * w.keep + (to & 0x00FF00FFu) * w.take) >> 8) & 0x00FF00FFu;
    const uint32_t ga =
        (((from >> 8 & 0x00FF00FFu) * w.keep + (to >> 8 & 0x00FF00FFu) * w.take)) & 0xFF00FF00u;
    return rb | ga;
}

/// The 8-bit weight of a position's fraction above its base pixel, rounded ties to even.
inline int WeightOf(float position, int base)
{
    return std::min(RoundEven((position - static_cast<float>(base)) * 255.0f), 255);
}

/// The factors of a pair in eight 16-bit lanes: keep for the first pixel's four channels,
/// take for the second's.
inline __m128i LanesOf(Weights w)
{
    const __m128i both = _mm_cvtsi32_si128(static_cast<int>(w.keep | w.take << 16));
    return _mm_unpacklo_epi64(_mm_shufflelo_epi16(both, 0x00), _mm_shufflelo_epi16(both, 0x55));
}

/// One column of a bilinear row: the left pixel of the pair and the weights along the row.
struct Tap
{
    __m128i lanes;
    int column;
};

/// The tap of position u (0 to width - 1) in a source width pixels wide (2 or more).
inline Tap TapAt(float u, int width)
{
    const int column = std::min(static_cast<int>(u), width - 2);
    return {LanesOf(Weights::Of(WeightOf(u, column))), column};
}

/// Two adjacent pixels mixed by the lanes of their factors, exactly as Mix does: the products
/// stay below 2^16, and the halves are summed before the shift.
inline __m128i MixPair(const uint32_t* pair, __m128i lanes)
{
    const __m128i pixels =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pair)), _mm_setzero_si128());
    const __m128i products = _mm_mullo_epi16(pixels, lanes);
    return _mm_srli_epi16(_mm_add_epi16(products, _mm_srli_si128(products, 8)), 8);
}

/// The bilinear sample of MBitmap::GetItemf, taken row by row: the rows and the vertical
/// weights once per source row, then any position 0 to width - 1 along it. The source must
/// be at least 2 x 2 pixels and v lie in 0 to height - 1.
class BilinearRow
{
public:
    BilinearRow(const MBitmap& source, float v) : mWidth(source.GetWidth())
    {
        const int row = std::min(static_cast<int>(v), source.GetHeight() - 2);
        mWeights = Weights::Of(WeightOf(v, row));
        mLanes = LanesOf(mWeights);
        mTop = reinterpret_cast<const uint32_t*>(source.GetRow(row));
        mBottom = reinterpret_cast<const uint32_t*>(source.GetRow(row + 1));
    }

    uint32_t Sample(const Tap& tap) const
    {
        // Along both rows, then between them: four channels in the low lanes of each.
        const __m128i rows = _mm_unpacklo_epi64(MixPair(mTop + tap.column, tap.lanes),
                                                MixPair(mBottom + tap.column, tap.lanes));
        const __m128i products = _mm_mullo_epi16(rows, mLanes);
        const __m128i sum = _mm_srli_epi16(_mm_add_epi16(products, _mm_srli_si128(products, 8)), 8);
        return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
    }
    MColor Sample(float u) const { return MColor::FromValue(Sample(TapAt(u, mWidth))); }
    /// Column column exactly, mixed between the two rows only.
    uint32_t SampleColumn(int column) const { return Mix(mTop[column], mBottom[column], mWeights); }

private:
    const uint32_t* mTop;
    const uint32_t* mBottom;
    int mWidth;
    Weights mWeights{};
    __m128i mLanes;
};

/// Columns taken at once: the taps of a run of columns are worked out once for all its rows,
/// and each row's samples go to the operation's span form (AlphaBlend blends four at a time).
inline constexpr int kRun = 256;
/// A run's buffers hold whole groups of eight, the last one padded.
inline constexpr int kPadded = kRun + 8;

/// Runs fn(first, count) over first..last in pieces of at most kRun.
template <class Fn>
void ForRuns(int first, int last, Fn&& fn)
{
    for (int64_t start = first; start <= last; start += kRun)
        fn(static_cast<int>(start), static_cast<int>(std::min<int64_t>(kRun, last - start + 1)));
}

/// The taps of a run of columns; the padding repeats the first so whole groups of eight read
/// only pixels that exist.
struct Taps
{
    __m128i lanes[kPadded];
    int columns[kPadded];
    int count = 0;

    /// Column i of count at position u (0 to width - 1); width is 2 or more.
    void Set(int i, float u, int width)
    {
        const Tap tap = TapAt(u, width);
        lanes[i] = tap.lanes;
        columns[i] = tap.column;
    }
    /// The columns first to first + total - 1 of an axis, padded.
    void Fill(const Axis& axis, int first, int total, int width)
    {
        const auto maxU = static_cast<float>(width - 1);
        for (int i = 0; i < total; ++i)
            Set(i, axis.At(first + i, maxU), width);
        Pad(total);
    }
    void Pad(int total)
    {
        count = total;
        for (int i = total; i % 8 != 0; ++i) {
            lanes[i] = lanes[0];
            columns[i] = columns[0];
        }
    }
};

/// One source row mixed along the run (MixPair at every tap), writing whole groups of eight.
/// The Narrow forms take four pixels per step in SSE2, the Wide ones eight in AVX2 (call them
/// only where AlphaBlendSpans::kWide holds); the plain ones take the widest there is.
void MixAlong(const MColor* row, const Taps& taps, MColor* out);
void MixAlongNarrow(const MColor* row, const Taps& taps, MColor* out);
void MixAlongWide(const MColor* row, const Taps& taps, MColor* out);

/// Two rows of count pixels mixed by the weights, as Mix does; both factors are below 256
/// here. Reads and writes whole groups of eight.
void MixBetween(const MColor* top, const MColor* bottom, Weights w, MColor* out, int count);
void MixBetweenNarrow(const MColor* top, const MColor* bottom, Weights w, MColor* out, int count);
void MixBetweenWide(const MColor* top, const MColor* bottom, Weights w, MColor* out, int count);

/// The bilinear samples of a run of columns, row position after row position: the same values
/// as BilinearRow, mixed along each source row once and kept while the next positions still
/// fall between it and its neighbour (an enlarged picture reuses each row several times), then
/// mixed between the two rows. The source must be at least 2 x 2 pixels.
class BilinearRun
{
public:
    BilinearRun(const MBitmap& source, const Taps& taps) : mSource(source), mTaps(taps) {}

    /// The run's samples at row position v (0 to height - 1); valid until the next call.
    const MColor* At(float v)
    {
        const int row = std::min(static_cast<int>(v), mSource.GetHeight() - 2);
        const Weights w = Weights::Of(WeightOf(v, row));
        if (w.take == 0)
            return Along(row, row + 1);
        if (w.keep == 0)
            return Along(row + 1, row);
        const MColor* top = Along(row, row + 1);
        const MColor* bottom = Along(row + 1, row);
        MixBetween(top, bottom, w, mOut, mTaps.count);
        return mOut;
    }

private:
    /// Row mixed along the run, from the cache or into the slot that does not hold row keep.
    const MColor* Along(int row, int keep)
    {
        for (int slot = 0; slot < 2; ++slot)
            if (mRow[slot] == row)
                return mRows[slot];
        const int slot = mRow[0] == keep ? 1 : 0;
        mRow[slot] = row;
        MixAlong(mSource.GetRow(row), mTaps, mRows[slot]);
        return mRows[slot];
    }

    const MBitmap& mSource;
    const Taps& mTaps;
    int mRow[2] = {-1, -1};
    MColor mRows[2][kPadded];
    MColor mOut[kPadded];
};

/// One source row filtered along a run of columns by Catmull-Rom: four channel values per
/// column (whole numbers 0 to 255, GetItemfCubic's first pass). The Narrow form takes a column
/// per step in SSE2, the Wide one two in AVX2 (only where AlphaBlendSpans::kWide holds).
void CubicAlong(const MColor* row, const Cubic::Tap* taps, int count, float* out);
void CubicAlongNarrow(const MColor* row, const Cubic::Tap* taps, int count, float* out);
void CubicAlongWide(const MColor* row, const Cubic::Tap* taps, int count, float* out);

/// Four rows filtered along, mixed down by Catmull-Rom at fraction t into count pixels
/// (GetItemfCubic's second pass).
void CubicBetween(const float* const rows[4], float t, MColor* out, int count);
void CubicBetweenNarrow(const float* const rows[4], float t, MColor* out, int count);
void CubicBetweenWide(const float* const rows[4], float t, MColor* out, int count);

/// The bicubic samples of a run of columns (GetItemfCubic's values), row position after row
/// position: each source row is filtered along the run once and kept while the next positions
/// still take it (four slots), then the four rows about a position are mixed down.
class CubicRun
{
public:
    /// Columns first to first + count - 1 of the axis.
    CubicRun(const MBitmap& source, const Axis& axis, int first, int count) : mSource(source), mCount(count)
    {
        const auto maxU = static_cast<float>(source.GetWidth() - 1);
        for (int i = 0; i < count; ++i)
            mTaps[i] = Cubic::TapAt(axis.At(first + i, maxU), source.GetWidth());
    }

    /// The run's samples at row position v; valid until the next call.
    const MColor* At(float v)
    {
        const Cubic::Tap down = Cubic::TapAt(v, mSource.GetHeight());
        const float* rows[4];
        for (int i = 0; i < 4; ++i)
            rows[i] = Along(down.index[i], down.index);
        CubicBetween(rows, down.t, mOut, mCount);
        return mOut;
    }

private:
    /// Row filtered along the run, from a slot or into one whose row is none of keep.
    const float* Along(int row, const int (&keep)[4])
    {
        for (int slot = 0; slot < 4; ++slot)
            if (mRow[slot] == row)
                return mRows[slot];
        int slot = 0;
        while (std::find(keep, keep + 4, mRow[slot]) != keep + 4)
            ++slot;
        mRow[slot] = row;
        CubicAlong(mSource.GetRow(row), mTaps, mCount, mRows[slot]);
        return mRows[slot];
    }

    const MBitmap& mSource;
    int mCount;
    Cubic::Tap mTaps[kRun];
    int mRow[4] = {-1, -1, -1, -1};
    float mRows[4][kRun * 4];
    MColor mOut[kRun];
};

/// The angle of an offset from an arc's centre: radians clockwise from straight down, in
/// (0, 2 pi]; the centre itself counts as straight right.
inline double ArcAngle(double dx, double dy)
{
    constexpr double kThreeHalvesPi = 4.71238898038469;
    constexpr double kTwoPi = 6.283185307179586;
    if (std::fabs(dx) < 1e-10 && std::fabs(dy) < 1e-10)
        return kThreeHalvesPi;
    const double angle = std::atan2(dy, dx) + kThreeHalvesPi;
    return angle > kTwoPi ? angle - kTwoPi : angle;
}

/// ArcAngle to within 1e-5 radians, from a polynomial in place of atan2 (the error bound is
/// checked by a test): enough to place every pixel not near an end of the arc or the turn at
/// straight down.
inline double ArcAngleRough(double dx, double dy)
{
    constexpr double kHalfPi = 1.5707963267948966;
    constexpr double kPi = 3.141592653589793;
    constexpr double kThreeHalvesPi = 4.71238898038469;
    constexpr double kTwoPi = 6.283185307179586;
    const double ax = std::fabs(dx);
    const double ay = std::fabs(dy);
    const double big = std::max(ax, ay);
    if (big < 1e-10)
        return kThreeHalvesPi;
    const double z = std::min(ax, ay) / big;
    const double z2 = z * z;
    double a =
        z *
        (0.99997726 +
         z2 * (-0.33262347 + z2 * (0.19354346 + z2 * (-0.11643287 + z2 * (0.05265332 - z2 * 0.01172120)))));
    if (ay > ax)
        a = kHalfPi - a;
    if (dx < 0)
        a = kPi - a;
    if (dy < 0)
        a = -a;
    const double angle = a + kThreeHalvesPi;
    return angle > kTwoPi ? angle - kTwoPi : angle;
}

/// Whether ArcAngle(dx, dy) lies in lo..hi, taking atan2 only where the rough angle is too
/// close to an end, or to the turn at 0 / 2 pi, to tell.
inline bool InArc(double dx, double dy, double lo, double hi)
{
    constexpr double kMargin = 1e-3;
    constexpr double kTwoPi = 6.283185307179586;
    const double rough = ArcAngleRough(dx, dy);
    if (std::fabs(rough - lo) < kMargin || std::fabs(rough - hi) < kMargin || rough < kMargin ||
        rough > kTwoPi - kMargin) {
        const double angle = ArcAngle(dx, dy);
        return angle >= lo && angle <= hi;
    }
    return rough >= lo && rough <= hi;
}

/// The first of columns a..b where pred holds, b + 1 when none does; pred must be false up to
/// some column and true from there on. The search starts at guess (held to a..b) and widens
/// its steps, so a close guess costs two or three calls.
template <class Pred>
int64_t FirstWhere(int64_t a, int64_t b, int64_t guess, Pred&& pred)
{
    int64_t no = a - 1;  // pred false here (or before the range)
    int64_t yes = b + 1; // pred true here (or past the range)
    const int64_t g = std::clamp(guess, a, b);
    if (pred(g)) {
        yes = g;
        for (int64_t step = 1; yes > a; step *= 2) {
            const int64_t at = std::max(a, yes - step);
            if (!pred(at)) {
                no = at;
                break;
            }
            yes = at;
        }
    } else {
        no = g;
        for (int64_t step = 1; no < b; step *= 2) {
            const int64_t at = std::min(b, no + step);
            if (pred(at)) {
                yes = at;
                break;
            }
            no = at;
        }
    }
    while (yes - no > 1) {
        const int64_t mid = no + (yes - no) / 2;
        (pred(mid) ? yes : no) = mid;
    }
    return yes;
}

/// The columns of one row that an arc blit draws: those whose ArcAngle lies in lo..hi, as InArc
/// decides them. Along a row the angle is monotonic on either side of the centre (rising above
/// it, falling below it, constant level with it), so each side holds one run, whose ends are
/// found by searching from where the arc's two edges cross the row; InArc is called there only.
class ArcRows
{
public:
    ArcRows(double mx, double my, double lo, double hi) : mMx(mx), mMy(my), mLo(lo), mHi(hi)
    {
        // The edges' directions as atan2 gives them; none for an infinite limit.
        constexpr double kThreeHalvesPi = 4.71238898038469;
        const double limits[2] = {lo, hi};
        for (int e = 0; e < 2; ++e) {
            const double direction = limits[e] - kThreeHalvesPi;
            mCosine[e] = std::isfinite(direction) ? std::cos(direction) : 0;
            mSine[e] = std::isfinite(direction) ? std::sin(direction) : 0;
        }
    }

    /// Whether no pixel can lie in the arc (every angle is in (0, 2 pi]).
    bool Empty() const { return !(mHi > 0 && mLo <= kTwoPi); }

    /// Calls fn(first, last) for each run of columns first..last of row y in the arc, left to
    /// right; runs that touch are given as one.
    template <class Fn>
    void ForRuns(int first, int last, int y, Fn&& fn) const
    {
        const double dy = static_cast<double>(y) - mMy;
        // Columns left of the centre end at leftEnd; those right of it start at rightStart.
        const double floorMx = std::floor(mMx);
        const bool centred = floorMx == mMx;
        const auto leftEnd = static_cast<int64_t>(centred ? floorMx - 1 : floorMx);
        const int64_t rightStart = leftEnd + (centred ? 2 : 1);
        int64_t runs[3][2];
        int count = 0;
        const auto add = [&](int64_t a, int64_t b) {
            if (a > b)
                return;
            if (count > 0 && runs[count - 1][1] + 1 == a)
                runs[count - 1][1] = b;
            else
                runs[count][0] = a, runs[count][1] = b, ++count;
        };
        // One side of the centre, whose angles all lie in from..to (a quarter turn): where the
        // arc's limits lie clear of that range, the run's ends need no search.
        const auto side = [&](int64_t a, int64_t b, double from, double to) {
            constexpr double kClear = 1e-9;
            if (a > b || mLo > to + kClear || mHi < from - kClear)
                return;
            // Falling angles (below the centre) walk the row right to left: mirror the columns.
            const bool falling = dy > 0;
            const auto at = [&](int64_t i) { return static_cast<double>(falling ? -i : i) - mMx; };
            const int64_t low = falling ? -b : a;
            const int64_t high = falling ? -a : b;
            int64_t start = low;
            if (mLo > 0 && mLo > from - kClear) {
                start = Edge(0, dy, falling, low, high,
                             [&](int64_t i) { return InArc(at(i), dy, mLo, kInfinity); });
                if (start > high)
                    return;
            }
            int64_t end = high;
            if (mHi < kTwoPi && mHi < to + kClear)
                end = Edge(1, dy, falling, start, high,
                           [&](int64_t i) { return !InArc(at(i), dy, -kInfinity, mHi); }) -
                      1;
            if (falling)
                add(-end, -start);
            else
                add(start, end);
        };
        constexpr double kHalfPi = 1.5707963267948966;
        constexpr double kPi = 3.141592653589793;
        constexpr double kThreeHalvesPi = 4.71238898038469;
        side(first, std::min<int64_t>(last, leftEnd), dy > 0 ? 0 : kHalfPi, dy > 0 ? kHalfPi : kPi);
        if (centred && first <= leftEnd + 1 && leftEnd + 1 <= last &&
            InArc(static_cast<double>(leftEnd + 1) - mMx, dy, mLo, mHi))
            add(leftEnd + 1, leftEnd + 1);
        side(std::max<int64_t>(first, rightStart), last, dy > 0 ? kThreeHalvesPi : kPi,
             dy > 0 ? kTwoPi : kThreeHalvesPi);
        for (int i = 0; i < count; ++i)
            fn(static_cast<int>(runs[i][0]), static_cast<int>(runs[i][1]));
    }

private:
    static constexpr double kTwoPi = 6.283185307179586;
    static constexpr double kInfinity = std::numeric_limits<double>::infinity();

    /// The first column of low..high where pred (false, then true) holds, high + 1 when none
    /// does: searched from where edge e of the arc crosses row dy when that is in the range,
    /// else from the ends (pred is then mostly the same all along). Columns are mirrored when
    /// falling.
    template <class Pred>
    int64_t Edge(int e, double dy, bool falling, int64_t low, int64_t high, Pred&& pred) const
    {
        if (dy * mSine[e] > 0) {
            const double x = mMx + dy * mCosine[e] / mSine[e];
            const double column = falling ? -x : x;
            if (column >= static_cast<double>(low) && column <= static_cast<double>(high))
                return FirstWhere(low, high, static_cast<int64_t>(column), pred);
        }
        if (pred(low))
            return low;
        return pred(high) ? FirstWhere(low, high, low, pred) : high + 1;
    }

    double mMx;
    double mMy;
    double mLo;
    double mHi;
    double mCosine[2];
    double mSine[2];
};

} // namespace StretchMap

template <class Op, class Source>
void MBitmap::StretchBlt(MRectT<int> dest, const Source& source, float sx1, float sy1, float sx2, float sy2,
                         Op op, int quality)
{
    if (GetPixels() == nullptr || source.GetPixels() == nullptr)
        return;
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    const MRectT<int>& clip = GetClipRect();
    StretchMap::Axis across{};
    StretchMap::Axis down{};
    if (!StretchMap::Map(dest.left, dest.right, clip.left, clip.right, sx1, sx2, width, across) ||
        !StretchMap::Map(dest.top, dest.bottom, clip.top, clip.bottom, sy1, sy2, height, down))
        return;
    if (width < 2 || height < 2)
        quality = 0;
    const auto maxU = static_cast<float>(width - 1);
    const auto maxV = static_cast<float>(height - 1);
    static_assert(sizeof(MColor) == sizeof(uint32_t));
    switch (quality) {
    case 0:
        StretchMap::ForRuns(across.first, across.last, [&](int first, int count) {
            int columns[StretchMap::kRun];
            MColor samples[StretchMap::kRun];
            for (int i = 0; i < count; ++i)
                columns[i] = StretchMap::RoundEven(across.At(first + i, maxU));
            for (int y = down.first; y <= down.last; ++y) {
                const MColor* from = source.GetRow(StretchMap::RoundEven(down.At(y, maxV)));
                for (int i = 0; i < count; ++i)
                    samples[i] = from[columns[i]];
                op.BlitSpan(GetRow(y) + first, samples, count);
            }
        });
        break;
    case 1:
        StretchMap::ForRuns(across.first, across.last, [&](int first, int count) {
            StretchMap::Taps taps;
            taps.Fill(across, first, count, width);
            StretchMap::BilinearRun samples(source, taps);
            for (int y = down.first; y <= down.last; ++y)
                op.BlitSpan(GetRow(y) + first, samples.At(down.At(y, maxV)), count);
        });
        break;
    case 2:
        StretchMap::ForRuns(across.first, across.last, [&](int first, int count) {
            StretchMap::CubicRun samples(source, across, first, count);
            for (int y = down.first; y <= down.last; ++y)
                op.BlitSpan(GetRow(y) + first, samples.At(down.At(y, maxV)), count);
        });
        break;
    default:
        break;
    }
}

template <class Op, class Source>
void MBitmap::StretchBltH(MRectT<int> dest, const Source& source, float sx1, int sy1, float sx2, int sy2,
                          Op op)
{
    if (GetPixels() == nullptr || source.GetPixels() == nullptr)
        return;
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    StretchMap::Tiled tiled{};
    if (!StretchMap::MapTiled(true, dest, GetClipRect(), sx1, sx2, sy1, sy2, width, height, tiled))
        return;
    const StretchMap::Axis& across = tiled.stretched;
    const auto maxU = static_cast<float>(width - 1);
    const bool nearest = width < 2 || height < 2;
    // The tile's phase counts from the rectangle's own top row.
    const auto sourceRow = [&](int y) {
        return tiled.first + static_cast<int>((int64_t{y} - dest.top) % tiled.length);
    };
    StretchMap::ForRuns(across.first, across.last, [&](int firstColumn, int count) {
        if (nearest) {
            int columns[StretchMap::kRun];
            MColor samples[StretchMap::kRun];
            for (int i = 0; i < count; ++i)
                columns[i] = StretchMap::RoundEven(across.At(firstColumn + i, maxU));
            for (int y = tiled.from; y <= tiled.to; ++y) {
                const MColor* from = source.GetRow(sourceRow(y));
                for (int i = 0; i < count; ++i)
                    samples[i] = from[columns[i]];
                op.BlitSpan(GetRow(y) + firstColumn, samples, count);
            }
            return;
        }
        StretchMap::Taps taps;
        taps.Fill(across, firstColumn, count, width);
        StretchMap::BilinearRun samples(source, taps);
        for (int y = tiled.from; y <= tiled.to; ++y)
            op.BlitSpan(GetRow(y) + firstColumn, samples.At(static_cast<float>(sourceRow(y))), count);
    });
}

template <class Op, class Source>
void MBitmap::StretchBltV(MRectT<int> dest, const Source& source, int sx1, float sy1, int sx2, float sy2,
                          Op op)
{
    if (GetPixels() == nullptr || source.GetPixels() == nullptr)
        return;
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    StretchMap::Tiled tiled{};
    if (!StretchMap::MapTiled(false, dest, GetClipRect(), sy1, sy2, sx1, sx2, width, height, tiled))
        return;
    const StretchMap::Axis& down = tiled.stretched;
    const auto maxV = static_cast<float>(height - 1);
    const bool nearest = width < 2 || height < 2;
    // The tile's phase counts from the rectangle's own left column.
    const int phase = static_cast<int>((int64_t{tiled.from} - dest.left) % tiled.length);
    const int lastColumn = tiled.first + static_cast<int>(tiled.length) - 1;
    StretchMap::ForRuns(tiled.from, tiled.to, [&](int firstX, int count) {
        int columns[StretchMap::kPadded];
        MColor samples[StretchMap::kPadded];
        MColor below[StretchMap::kPadded];
        // The tile's columns for this run, continuing the phase of the runs before it; the
        // padding repeats a column so whole groups of eight can be mixed.
        int column = tiled.first + static_cast<int>((phase + (int64_t{firstX} - tiled.from)) % tiled.length);
        for (int i = 0; i < count; ++i) {
            columns[i] = column;
            column = column == lastColumn ? tiled.first : column + 1;
        }
        const int padded = (count + 7) / 8 * 8;
        for (int i = count; i < padded; ++i)
            columns[i] = columns[0];
        for (int y = down.first; y <= down.last; ++y) {
            const float v = down.At(y, maxV);
            const auto gather = [&](int row, MColor* out) {
                const MColor* from = source.GetRow(row);
                for (int i = 0; i < padded; ++i)
                    out[i] = from[columns[i]];
            };
            if (nearest) {
                gather(StretchMap::RoundEven(v), samples);
            } else {
                // Mix of the two rows at each column, as BilinearRow::SampleColumn gives; a
                // weight at either end takes one row whole.
                const int row = std::min(static_cast<int>(v), height - 2);
                const StretchMap::Weights w = StretchMap::Weights::Of(StretchMap::WeightOf(v, row));
                gather(w.keep == 0 ? row + 1 : row, samples);
                if (w.keep != 0 && w.take != 0) {
                    gather(row + 1, below);
                    StretchMap::MixBetween(samples, below, w, samples, padded);
                }
            }
            op.BlitSpan(GetRow(y) + firstX, samples, count);
        }
    });
}

template <class Op, class Source>
void MBitmap::RotatedBlt(MRectT<int> dest, const Source& source, float sx1, float sy1, float sx2, float sy2,
                         float angle, Op op)
{
    if (GetPixels() == nullptr || source.GetPixels() == nullptr)
        return;
    // A rectangle one pixel wide or high has no scale to map by; reversed or non-finite
    // source rectangles contain no position.
    if (dest.left == dest.right || dest.top == dest.bottom || !(sx1 <= sx2) || !(sy1 <= sy2) ||
        !std::isfinite(sx1) || !std::isfinite(sx2) || !std::isfinite(sy1) || !std::isfinite(sy2) ||
        !std::isfinite(angle))
        return;
    const float sine = std::sin(angle);
    const float cosine = std::cos(angle);
    const MRectT<int>& clip = GetClipRect();
    const int left = std::max(dest.left, clip.left);
    const int top = std::max(dest.top, clip.top);
    const int right = std::min(dest.right, clip.right);
    const int bottom = std::min(dest.bottom, clip.bottom);
    if (top > bottom || left > right)
        return;
    const float cx = (sx2 + sx1) * 0.5f;
    const float cy = (sy2 + sy1) * 0.5f;
    const float ex = sx2 - sx1;
    const float ey = sy2 - sy1;
    const float rx = 1.0f / static_cast<float>(int64_t{dest.right} - dest.left);
    const float ry = 1.0f / static_cast<float>(int64_t{dest.bottom} - dest.top);
    // Positions inside the picture take the inlined row sampler (GetItemf's values); the
    // pixels drawn go to the operation's span form a run at a time.
    const bool rowSampler = source.GetWidth() >= 2 && source.GetHeight() >= 2;
    const auto maxU = static_cast<float>(source.GetWidth() - 1);
    const auto maxV = static_cast<float>(source.GetHeight() - 1);
    MColor samples[StretchMap::kRun];
    for (int y = top; y <= bottom; ++y) {
        const float b = static_cast<float>(int64_t{y} - dest.top) * ey * ry + (sy1 - cy);
        MColor* row = GetRow(y);
        int start = 0;
        int count = 0;
        for (int64_t x = left; x <= right + int64_t{1}; ++x) {
            bool inside = false;
            if (x <= right) {
                const float a = static_cast<float>(x - dest.left) * ex * rx + (sx1 - cx);
                const float u = a * cosine + cx - sine * b;
                if (u >= sx1 && u <= sx2) {
                    const float v = b * cosine + (a * sine + cy);
                    if (v >= sy1 && v <= sy2) {
                        inside = true;
                        if (count == 0)
                            start = static_cast<int>(x);
                        samples[count++] = rowSampler && u >= 0 && u <= maxU && v >= 0 && v <= maxV
                                               ? StretchMap::BilinearRow(source, v).Sample(u)
                                               : source.GetItemf(u, v);
                    }
                }
            }
            if (count > 0 && (!inside || count == StretchMap::kRun)) {
                op.BlitSpan(row + start, samples, count);
                count = 0;
            }
        }
    }
}

template <class Op, class Source>
void MBitmap::StretchBltArc(MRectT<int> dest, const Source& source, float sx1, float sy1, float sx2,
                            float sy2, double angle1, double angle2, Op op)
{
    if (GetPixels() == nullptr || source.GetPixels() == nullptr || std::isnan(angle1) || std::isnan(angle2))
        return;
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    const MRectT<int>& clip = GetClipRect();
    StretchMap::Axis across{};
    StretchMap::Axis down{};
    if (!StretchMap::Map(dest.left, dest.right, clip.left, clip.right, sx1, sx2, width, across) ||
        !StretchMap::Map(dest.top, dest.bottom, clip.top, clip.bottom, sy1, sy2, height, down))
        return;
    // The centre of the requested rectangle, so the arc stays put whatever the clip leaves.
    const double mx = static_cast<double>(int64_t{dest.left} + dest.right) * 0.5;
    const double my = static_cast<double>(int64_t{dest.top} + dest.bottom) * 0.5;
    const StretchMap::ArcRows arc(mx, my, std::min(angle1, angle2), std::max(angle1, angle2));
    if (arc.Empty())
        return;
    const auto maxU = static_cast<float>(width - 1);
    const auto maxV = static_cast<float>(height - 1);
    // Each run inside goes to the operation's span form kRun pixels at a time.
    MColor samples[StretchMap::kRun];
    for (int y = down.first; y <= down.last; ++y) {
        const MColor* from = source.GetRow(static_cast<int>(down.At(y, maxV)));
        MColor* row = GetRow(y);
        arc.ForRuns(across.first, across.last, y, [&](int first, int last) {
            StretchMap::ForRuns(first, last, [&](int start, int count) {
                // The columns apart from the loads, so the compiler can work out several at once.
                int columns[StretchMap::kRun];
                for (int i = 0; i < count; ++i)
                    columns[i] = static_cast<int>(across.At(start + i, maxU));
                for (int i = 0; i < count; ++i)
                    samples[i] = from[columns[i]];
                op.BlitSpan(row + start, samples, count);
            });
        });
    }
}
