/*
 * Resamples an FFT magnitude spectrum onto frequencies spaced evenly in log10. The set-up turns
 * each frequency into a fractional bin position and splits the outputs where neighbours first lie
 * more than one bin apart. Conversion interpolates a scratch copy below the split and pools whole
 * bins of the caller's array above it. Set-up has to come first, since conversion takes its counts
 * and sizes from it.
 */
#include "audio/analysis/MLogScaleConvertor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

template <class T>
void MLogScaleFrequencyConvertor<T>::Initialize(int count, double lowest, double highest)
{
    if (count == Count && std::fabs(lowest - Lowest) < 1e-10 && std::fabs(highest - Highest) < 1e-10)
        return;
    Count = count;
    Lowest = lowest;
    Highest = highest;
    LogLowest = std::log10(lowest);
    LogHighest = std::log10(highest);
    PerDecade = count / (LogHighest - LogLowest);
    Frequencies.resize(count > 0 ? static_cast<size_t>(count) : 0);
    // Dividing by count - 1 puts the last entry on highest: 4 entries from 20 to 20000 step by one
    // decade, giving 20, 200, 2000, 20000. A single entry gets lowest.
    const double step = count > 1 ? (LogHighest - LogLowest) / (count - 1) : 0;
    for (int i = 0; i < count; ++i)
        Frequencies[i] = static_cast<T>(std::exp((LogLowest + i * step) * std::numbers::ln10));
}

template <class T>
void MLogScaleConvertor<T>::Initialize(int fftSize, int count, double sampleRate, double lowest,
                                       double highest)
{
    Frequencies.Initialize(count, lowest, highest);
    if (fftSize == FFTSize && std::fabs(sampleRate - SampleRate) < 1e-10 &&
        static_cast<int>(BinPositions.size()) == count)
        return;
    FFTSize = fftSize;
    SampleRate = sampleRate;
    BinPositions.resize(count);
    const double bins = 2.0 * (fftSize / 2);
    // At rate 48000 and fftSize 4096, 1000 Hz sits at 1000 * 4096 / 48000 = 85.33. The cap 1 Hz
    // below half the rate keeps higher outputs inside the spectrum.
    for (int i = 0; i < count; ++i)
        BinPositions[i] = static_cast<T>(std::min<double>(Frequencies.Frequencies[i], sampleRate / 2 - 1) *
                                         bins / sampleRate);
    if (static_cast<int>(Magnitudes.size()) < fftSize / 2)
        Magnitudes.resize(fftSize / 2);
    DenseCount = count;
    // Positions 0.5, 1.2, 2.1, 3.5 first jump by more than 1 at index 3, so DenseCount = 3 and
    // BinsNeeded = 3 + 2 = 5.
    for (int i = 1; i < count; ++i)
        if (BinPositions[i - 1] < BinPositions[i] - T(1)) {
            DenseCount = i;
            break;
        }
    const T at = count == 0 ? T(0) : BinPositions[DenseCount < count ? DenseCount : count - 1];
    // The dense part reads up to two bins past a position; never more than the spectrum holds.
    BinsNeeded = std::min(static_cast<int>(at) + 2, fftSize / 2);
    Scratch.resize(std::max(BinsNeeded, 0));
}

template <class T>
template <class In, class Out>
void MLogScaleConvertor<T>::ConvertMagnitudes(const In* magnitudes, Out* out, char useMaximum, char linear)
{
    const int count = static_cast<int>(BinPositions.size());
    const int needed = BinsNeeded;
    for (int i = 0; i < needed; ++i)
        Scratch[i] = linear ? T(magnitudes[i]) : std::log(T(magnitudes[i]) + T(1e-15));
    const auto at = [&](int k) { return Scratch[std::clamp(k, 0, needed - 1)]; };
    for (int i = 0; i < DenseCount; ++i) {
        const T b = BinPositions[i];
        const int k = static_cast<int>(b);
        const T f = b - k;
        const T y0 = at(k - 1), y1 = at(k), y2 = at(k + 1), y3 = at(k + 2);
        // Around a local maximum a cubic through four bins replaces the straight line: 0, 2, 1, 0
        // at f = 0.5 gives 1.6875 instead of 1.5.
        const bool peak = (y1 > y0 && y1 > y2) || (y1 < y2 && y2 > y3);
        if (k > 0 && k < needed - 2 && peak)
            out[i] = static_cast<Out>(
                y1 + (y2 - y0) * (T(0.5) * f) +
                f * f * (2 * y2 + y0 + T(0.5) * (f * (3 * (y1 - y2) - y0 + y3) - 5 * y1 - y3)));
        else
            out[i] = static_cast<Out>(y1 + (y2 - y1) * f);
        if (!linear)
            out[i] = static_cast<Out>(std::exp(T(out[i])));
    }
    const int available = FFTSize / 2;
    int i = DenseCount;
    for (; i < count; ++i) {
        // The end is exclusive, so neighbouring outputs share no bin: positions 10.4 and 13.9
        // cover bins 10, 11 and 12.
        const int from = static_cast<int>(BinPositions[i - 1 >= 0 ? i - 1 : 0]);
        const int to = std::min(static_cast<int>(BinPositions[i]), available);
        // Outputs capped to one position have an empty range; leaving here avoids a division by
        // zero, and the loop below zeroes the rest.
        if (from >= to)
            break;
        T value = 0;
        for (int k = from; k < to; ++k)
            value = useMaximum ? std::max(value, T(magnitudes[k])) : value + T(magnitudes[k]);
        out[i] = static_cast<Out>(useMaximum ? value : value / (to - from));
    }
    for (; i < count; ++i)
        out[i] = 0;
}

template class MLogScaleFrequencyConvertor<float>;
template class MLogScaleConvertor<float>;
// Instantiating the class does not reach its member templates, so each In and Out pair needs a
// line of its own to link.
template void MLogScaleConvertor<float>::ConvertMagnitudes<float, float>(const float*, float*, char, char);
