/*
 * Draws a range of samples into a bitmap, with time along one axis and the transformed sample
 * value along the other, and measures the peak that normalising needs. CreateBitmap turns each
 * sample into a coordinate through gain, transform and scale, then draws the channels one after
 * another over the same area. Both drawing paths colour pixels through AverageWithAlphaFloor, so
 * channels that overlap blend instead of hiding each other.
 */
#include "audio/MAudioBuffer.h"

#include "graphics/MBitmap.h"
#include "graphics/MBitmap_Lines.h"
#include "kernel/MException.h"

#include <algorithm>
#include <cmath>

// Waveform pictures: a polyline per channel when the range has fewer sample steps than the
// time axis has pixels, otherwise one min-max span per pixel of the time axis.

namespace {

using Transform = double (*)(double);

double AudioSampleTransformNone(double v)
{
    return v;
}
double AudioSampleTransformAbs(double v)
{
    return std::fabs(v);
}
double AudioSampleTransformSqr(double v)
{
    return v * v;
}
// The thresholds are the float constants widened, as the scales have always compared them.
double AudioSampleTransformdBLR1(double v)
{
    const double a = std::fabs(v);
    // The factor is 20 / (80 * ln 10), so 80 dB map onto 0 .. 1 and the curve meets 0 at the
    // threshold. An amplitude of 0.1, which is -20 dB, gives 0.75.
    return a < static_cast<double>(1e-4f) ? 0 : 1 + std::log(a) * 0.10857362047581297;
}
double AudioSampleTransformdBLR0(double v)
{
    const double a = std::fabs(v);
    // The same curve over 120 dB: an amplitude of 0.001, which is -60 dB, gives 0.5.
    return a < static_cast<double>(1e-6f) ? 0 : 1 + std::log(a) * 0.07238241365054197;
}

Transform ChooseTransform(MAudioBuffer::BitmapTransformation::Enum transformation)
{
    switch (transformation) {
    case MAudioBuffer::BitmapTransformation::Abs:
        return AudioSampleTransformAbs;
    case MAudioBuffer::BitmapTransformation::Sqr:
        return AudioSampleTransformSqr;
    case MAudioBuffer::BitmapTransformation::dBLR1:
        return AudioSampleTransformdBLR1;
    case MAudioBuffer::BitmapTransformation::dBLR0:
        return AudioSampleTransformdBLR0;
    default:
        return AudioSampleTransformNone;
    }
}

// The pixel rule of both paths: the average of pixel and colour weighted by the coverage, and
// an alpha raised to at least the limit (scaled by the coverage). An empty pixel takes the colour.
struct AverageWithAlphaFloor
{
    MColor Color;
    uint8_t AlphaLimit = 240;

    void Paint(MColor& d, unsigned coverage) const
    {
        // Adding 1 to the alpha makes full coverage exact: 255 * 256 >> 8 is 255, and a limit of
        // 240 gives 255 * 241 >> 8 = 240.
        const int a = static_cast<int>((coverage * (Color.Alpha + 1u)) >> 8);
        const int floor = static_cast<int>((coverage * (AlphaLimit + 1u)) >> 8);
        if (d.Alpha == 0) {
            d = MColor(Color.Red, Color.Green, Color.Blue, static_cast<uint8_t>(std::max(a, floor)));
            return;
        }
        // Even an opaque colour moves the pixel only halfway: 200 painted with 100 becomes 150.
        // That case returns early because the weighted form would round it down to 149. At a = 128
        // the same pair gives 174.
        const auto mix = [a](uint8_t dst, uint8_t src) {
            const int average = (dst + src) >> 1;
            if (a == 255)
                return static_cast<uint8_t>(average);
            return static_cast<uint8_t>((dst * (255 - a) + average * a) >> 8);
        };
        if (a != 0) {
            d.Red = mix(d.Red, Color.Red);
            d.Green = mix(d.Green, Color.Green);
            d.Blue = mix(d.Blue, Color.Blue);
        }
        d.Alpha = static_cast<uint8_t>(std::max<int>(d.Alpha, floor));
    }
};

// A value-axis coordinate from an unbounded double (a float file may hold Inf, NaN or 1e30):
// NaN counts as 0 and the rest is clamped far outside any bitmap before it becomes an int.
int ToPixel(double coordinate)
{
    constexpr double kLimit = 1 << 30;
    if (std::isnan(coordinate))
        return 0;
    return static_cast<int>(std::clamp(coordinate, -kLimit, kLimit));
}

} // namespace

// Scans the whole buffer and stores the result in Peak. A NaN sample loses the comparison inside
// std::max and is passed over; an empty buffer gives 0.
float MAudioBuffer::UpdatePeak()
{
    float peak = 0;
    for (int c = 0; c < ChannelData.GetCount(); ++c) {
        const float* samples = ChannelData[c];
        if (samples == nullptr)
            continue;
        for (int i = 0; i < Length; ++i)
            peak = std::max(peak, std::fabs(samples[i]));
    }
    Peak = peak;
    return peak;
}

void MAudioBuffer::CreateBitmap(MBitmap& bitmap, char vertical, int first, int last, double low, double high,
                                MColor colour1, MColor colour2, BitmapTransformation::Enum transformation,
                                char normalise)
{
    if (bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0 || bitmap.GetPixels() == nullptr)
        throw MException("", "Bitmap is not initialized.", 0);
    if (Length <= 0)
        return;
    // Normalising uses the peak of the whole buffer, not of the drawn range, and refreshes Peak as
    // a side effect. A peak of 0.5 gives a gain of 2; the lower bound keeps silence from dividing
    // by zero.
    const float gain = normalise ? static_cast<float>(1 / std::max<double>(UpdatePeak(), 1e-10)) : 1.0f;
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    const int timeExtent = vertical ? height : width;
    const int valueExtent = vertical ? width : height;
    const Transform transform = ChooseTransform(transformation);
    // Pixels per unit of value, counted from high at coordinate 0. With high 1, low -1 and 100
    // pixels the scale is 50, so a sample of 0 lands on 50.
    const double scale = valueExtent / (high - low);
    const auto toValue = [&](float sample) {
        const float s = std::isnan(sample) ? 0.0f : sample;
        return ToPixel(std::trunc((high - transform(s * gain)) * scale));
    };
    const MRectT<int> clip = bitmap.GetClipRect();

    // The range is the caller's; it is kept inside the buffer all the same.
    first = std::clamp(first, 0, Length - 1);
    // A last of -1 survives the clamp and makes n negative, which stands for an empty range.
    last = std::clamp(last, -1, Length - 1);
    // The number of steps between samples, one less than the number of samples.
    const int64_t n = int64_t{last} - first;
    const int channels = std::min(ChannelCount, ChannelData.GetCount());
    for (int c = 0; c < channels; ++c) {
        const float* samples = ChannelData[c] + first;
        const AverageWithAlphaFloor op{c % 2 == 0 ? colour1 : colour2, 240};
        if (n < timeExtent) {
            MVector2DT<int> pen =
                vertical ? MVector2DT<int>{width / 2, height - 1} : MVector2DT<int>{0, height / 2};
            bitmap.LinePoint = pen;
            if (n < 0)
                continue;
            // A single sample has no step to divide by, so its value becomes one line across the
            // whole time axis.
            if (n == 0) {
                const int v = toValue(samples[0]);
                if (vertical)
                    bitmap.Line({v, height}, {v, 0}, op);
                else
                    bitmap.Line({0, v}, {width, v}, op);
                continue;
            }
            const double step = 1.0 / static_cast<double>(n);
            for (int64_t i = 0; i <= n; ++i) {
                // Vertical pictures run from bottom to top, hence n - i. With 100 pixels and n = 4
                // the horizontal positions are 0, 25, 50, 75 and 100.
                const int t = static_cast<int>(timeExtent * static_cast<double>(vertical ? n - i : i) * step);
                const int v = toValue(samples[i]);
                const MVector2DT<int> point = vertical ? MVector2DT<int>{v, t} : MVector2DT<int>{t, v};
                if (point.x == pen.x && point.y == pen.y)
                    continue;
                bitmap.Line(pen, point, op);
                pen = point;
                bitmap.LinePoint = pen;
            }
            continue;
        }
        float previousMin = 0;
        float previousMax = 0;
        int64_t done = 0;
        for (int k = 1; k <= timeExtent; ++k) {
            // Exclusive end of the samples for pixel k. For 1000 samples on 300 pixels the ends
            // are 3, 6, 10 and so on up to 1000, so no sample is lost to rounding.
            const int64_t end = int64_t{k} * (n + 1) / timeExtent;
            float mn = 0;
            float mx = 0;
            if (end > done) {
                mn = INFINITY;
                mx = -INFINITY;
                for (int64_t i = done; i < end; ++i) {
                    mn = std::min(mn, samples[i]); // a NaN sample is passed over
                    mx = std::max(mx, samples[i]);
                }
                mn = std::max(mn, -1.0f);
                mx = std::min(mx, 1.0f);
                done = end;
            }
            // Stretches the span until it touches the previous one, so steep waves leave no gaps.
            // After 0.5 .. 0.7, a pixel holding 0.1 .. 0.2 is drawn as 0.1 .. 0.5.
            mx = std::max(mx, previousMin);
            mn = std::min(mn, previousMax);
            previousMin = mn;
            previousMax = mx;
            int a;
            int b;
            // On one side of zero the ends of the range are also the ends of the transformed span.
            // A range across zero folds over, so it is drawn from its greatest magnitude to the
            // far edge: -0.3 .. 0.5 starts at the value for 0.5.
            if (transformation == BitmapTransformation::None || mn >= 0 || mx <= 0) {
                a = toValue(mx);
                b = toValue(mn);
            } else {
                a = toValue(std::max(-mn, mx));
                b = valueExtent - 1;
            }
            const int time = vertical ? height - k : k - 1;
            const int timeLow = vertical ? clip.top : clip.left;
            const int timeHigh = vertical ? clip.bottom : clip.right;
            // Skipping comes only after the previous span is recorded, so clipping does not change
            // how later spans join.
            if (time < timeLow || time > timeHigh)
                continue;
            // Folding a negative range swaps the order of a and b, so they are sorted here.
            const int from = std::max(std::min(a, b), vertical ? clip.left : clip.top);
            const int to = std::min(std::max(a, b), vertical ? clip.right : clip.bottom);
            for (int v = from; v <= to; ++v)
                op.Paint(vertical ? bitmap.GetRow(time)[v] : bitmap.GetRow(v)[time], 255);
        }
    }
}
