/*
 * Turns the first channel of an audio buffer into a spectrogram bitmap. GenerateBitmap checks its
 * input, divides the time axis into adjoining slices and hands them to the thread pool as tasks.
 * For each pixel of its slice a task cuts out a frame, windows and transforms it, maps the
 * magnitudes to log-spaced rows in decibels and colours them through GetColor. Tasks share the
 * generator's settings and the source buffer for reading, while each has its own tables and work
 * area and writes its own pixels.
 */
#include "audio/analysis/MAudioBufferSonogramGenerator.h"

#include "audio/MAudioBuffer.h"
#include "graphics/MBitmap.h"
#include "kernel/MComputationPool.h"
#include "kernel/MException.h"
#include "kernels/MArray_Float.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kOutputs = 1024;
// Below these the window has too few samples to mean anything (its sum may even be 0): such a
// rate is a corrupt file, and its picture stays transparent.
constexpr double kLowestRate = 1000;
constexpr int kSmallestFFT = 64;
// Sixteen times the frame of 48 kHz: the 1024 log rows from 20 Hz gain nothing from longer
// frames, and a corrupt rate (a header claiming 2 GHz) would ask for 134 million points.
constexpr int kLargestFFT = 65536;

} // namespace

MAudioBufferSpectrumBitmapGenerator::MAudioBufferSpectrumBitmapGenerator() = default;
MAudioBufferSpectrumBitmapGenerator::~MAudioBufferSpectrumBitmapGenerator() = default;

int MAudioBufferSpectrumBitmapGenerator::GetFFTSize(double sampleRate)
{
    // Clamped before rounding: a corrupt rate must not overflow the conversion.
    const double scaled = std::clamp(sampleRate * 0.08533333333333333, 0.0, 1073741824.0);
    // At 44100 Hz this is 3763; 4096 is 333 away and 2048 is 1715 away, so 4096 is chosen. On a
    // tie the smaller power wins, as 6 gives 4.
    const int u = static_cast<int>(std::nearbyint(scaled));
    int p = 1;
    while (p < u)
        p <<= 1;
    if (u < 3)
        p = u;
    return std::min(std::abs(p - u) < std::abs(p / 2 - u) ? p : p / 2, kLargestFFT);
}

MColor MAudioBufferSpectrumBitmapGenerator::GetColor(float v) const
{
    // NaN (a file of NaN samples) counts as the floor.
    const float q = v * 5 >= 0 ? std::min(v * 5, 4.0f) : 0.0f;
    // Five colours make four segments. The cap at 3 puts level 1 at the end of the last segment,
    // so s + 1 stays within Colors. Level 0.3 gives q 1.5, segment 1 and t 128, about half way.
    const int s = std::min(static_cast<int>(q), 3);
    const int t = static_cast<int>(std::nearbyint((q - s) * 255.0f));
    // The ends return the stored colour because mix shifts by 8 instead of dividing by 255: a
    // component of 255 would come out as 254.
    if (t == 255)
        return Colors[s + 1];
    if (t == 0)
        return Colors[s];
    const MColor a = Colors[s];
    const MColor b = Colors[s + 1];
    const auto mix = [t](int high, int low) {
        return static_cast<uint8_t>((high * t + low * (255 - t)) >> 8);
    };
    return MColor(mix(b.Red, a.Red), mix(b.Green, a.Green), mix(b.Blue, a.Blue), mix(b.Alpha, a.Alpha));
}

void MAudioBufferSpectrumBitmapGenerator::GenerateBitmap(MAudioBuffer& buffer, MBitmap& bitmap,
                                                         char normalise)
{
    if (bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0 || bitmap.GetPixels() == nullptr)
        throw MException("", "Bitmap is not initialized.", 0);
    // The negated comparison also catches a rate that is NaN. At 1000 Hz the FFT size is 64, just
    // enough to pass.
    if (buffer.GetLength() < 1 || buffer.GetChannelCount() < 1 || !(buffer.GetSampleRate() >= kLowestRate) ||
        GetFFTSize(buffer.GetSampleRate()) < kSmallestFFT) {
        bitmap.Fill(MColor(0, 0, 0, 0));
        return;
    }
    // A pool the owner has already started keeps its worker count.
    MThreadPool& pool = MComputationPool();
    // Tasks are made on the first call only, one per pool thread and at least one, because the
    // slice bounds divide by the number used.
    if (Tasks.GetCount() == 0) {
        for (int i = 0; i < pool.GetThreadCount(); ++i)
            Tasks.Add(new MProcessingTask(*this));
        if (Tasks.GetCount() == 0)
            Tasks.Add(new MProcessingTask(*this));
    }
    // The lower bound on the peak avoids dividing by zero for a silent buffer.
    const float gain =
        normalise ? static_cast<float>(1 / std::max<double>(buffer.UpdatePeak(), 1e-10)) : 1.0f;
    const int timeAxis = Vertical ? bitmap.GetHeight() : bitmap.GetWidth();
    // No more tasks than pixels, so no slice is empty.
    const int used = std::min(Tasks.GetCount(), timeAxis);
    for (int i = 0; i < used; ++i) {
        MProcessingTask& task = *Tasks[i];
        task.Buffer = &buffer;
        task.Bitmap = &bitmap;
        task.Gain = gain;
        // Three tasks over 100 pixels get 0 to 33, 33 to 66 and 66 to 100. Each end is the next
        // start, so no pixel is missed or painted twice; 64 bits keep the product from
        // overflowing.
        task.SliceFirst = static_cast<int32_t>(int64_t{i} * timeAxis / used);
        task.SliceEnd = static_cast<int32_t>(int64_t{i + 1} * timeAxis / used);
    }
    pool.ProcessTasks(Tasks, 2, 0, used, nullptr);
}

void MAudioBufferSpectrumBitmapGenerator::MProcessingTask::ProcessTask()
{
    const MAudioBufferSpectrumBitmapGenerator& g = Generator;
    const MAudioBuffer& buffer = *Buffer;
    MBitmap& bitmap = *Bitmap;
    const double rate = buffer.GetSampleRate();
    const int n = GetFFTSize(rate);
    // Convertor, window and FFT must agree on n, as one frame passes through all three.
    Convertor.Initialize(n, kOutputs, rate, 20, 20000);
    Window.Actualise(n, MSignalWindowType::Hann, false);
    FFT.SetSize(n);

    const double floorDb = g.DecibelFloor;
    // A ceiling at least 1 dB above the floor keeps the range positive for the division below,
    // whatever the owner has set.
    const double ceilingDb = std::max(floorDb + 1, g.DecibelCeiling);
    // Decibels become linear amplitudes, -140 about 1e-7 and 0 exactly 1, so that limiting can
    // happen before the logarithm.
    const float low = static_cast<float>(std::exp(floorDb * 0.11512925464970228));
    const float high = static_cast<float>(std::exp(ceilingDb * 0.11512925464970228));
    const float floorF = static_cast<float>(floorDb);
    const float rangeF = static_cast<float>(ceilingDb) - floorF;

    // The work area is the task's own, grown once per size, so no pixel allocates.
    if (static_cast<int>(HeapWork.size()) < n + kOutputs)
        HeapWork.resize(n + kOutputs);
    float* work = HeapWork.data();
    float* frame = work;
    float* values = work + n;
    float* magnitudes = Convertor.Magnitudes.data();

    const int timeAxis = g.Vertical ? bitmap.GetHeight() : bitmap.GetWidth();
    const int frequencyAxis = g.Vertical ? bitmap.GetWidth() : bitmap.GetHeight();
    const int length = buffer.GetLength();
    const int64_t first = std::clamp(g.FirstSample, 0, length - 1);
    // The default LastSample lies beyond the buffer and becomes its last index here.
    const int64_t last = std::clamp(g.LastSample, 0, length - 1);
    const float* channel = buffer.GetChannel(0);
    const float windowSum = Window.Sum;
    // Dividing by the window's sum takes its gain out of the magnitudes, so levels do not depend
    // on the FFT size.
    const float inverseSum = windowSum != 0 ? 1 / windowSum : 1.0f;
    const int half = n / 2;

    for (int i = SliceFirst; i < SliceEnd; ++i) {
        // Near the ends of the buffer part of the frame has no samples, and the previous pixel's
        // spectrum must not remain there.
        std::fill(frame, frame + n, 0.0f);
        // A one-pixel axis shows the first sample's frame; products in 64 bits.
        const int64_t offset =
            timeAxis > 1 ? std::llround(double(i) * double(last - first) / (timeAxis - 1)) : 0;
        const int64_t centre = first + offset;
        const int64_t start = centre - half;
        const int64_t from = std::max<int64_t>(start, 0);
        const int64_t to = std::min<int64_t>(std::min<int64_t>(length, centre + half - 1), start + n - 1);
        if (to > from) {
            // With n 4096 and the centre at sample 0, start is -2048, so the samples go in from
            // frame index 2048 and silence precedes them.
            float* into = frame + (from - start);
            const int count = static_cast<int>(to - from);
            if (std::fabs(Gain - 1) >= 1e-10f)
                for (int k = 0; k < count; ++k)
                    into[k] = channel[from + k] * Gain;
            else
                std::memcpy(into, channel + from, sizeof(float) * count);
        }
        const float* window = Window.GetData();
        for (int k = 0; k < n; ++k)
            frame[k] *= window[k];
        FFT.Forward(frame);
        // Pair 0 is (DC, Nyquist), taken as it lies.
        for (int k = 0; k < half; ++k)
            magnitudes[k] = std::sqrt(frame[2 * k] * frame[2 * k] + frame[2 * k + 1] * frame[2 * k + 1]);
        if (std::fabs(inverseSum - 1) >= 1e-10f)
            for (int k = 0; k < half; ++k)
                magnitudes[k] *= inverseSum;
        Convertor.ConvertMagnitudes(magnitudes, values, false, false);
        MArray_Limit_FloatPtr(values, values, kOutputs, low, high);
        for (int k = 0; k < kOutputs; ++k)
            values[k] = std::log(std::max(values[k], 1e-15f)) * 8.685889f;
        // Maps the floor to 0 and the ceiling to 1: between -140 and 0 dB, -70 becomes 0.5.
        MArray_AddThenMultiply_FloatPtr(values, values, kOutputs, -floorF, 1 / rangeF);

        for (int j = 0; j < frequencyAxis; ++j) {
            // With the full range on a 256-pixel axis, pixel 128 falls on row 512. Positions
            // between rows are interpolated, and the last row is taken alone because it has no
            // successor to read.
            const double position =
                g.FrequencyLow * kOutputs + (g.FrequencyHigh - g.FrequencyLow) * kOutputs * j / frequencyAxis;
            const float p = static_cast<float>(std::clamp(position, 0.0, double(kOutputs - 1)));
            const int k = static_cast<int>(p);
            const float v =
                k >= kOutputs - 1 ? values[kOutputs - 1] : values[k] + (values[k + 1] - values[k]) * (p - k);
            const MColor colour = g.GetColor(v);
            // Upright pictures have time running up from the last row and frequency along it;
            // otherwise time runs along the rows and low frequencies lie in the last one.
            if (g.Vertical)
                bitmap.GetRow(bitmap.GetHeight() - 1 - i)[j] = colour;
            else
                bitmap.GetRow(bitmap.GetHeight() - 1 - j)[i] = colour;
        }
    }
}
