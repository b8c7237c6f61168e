#pragma once

#include <cstdint>
#include <vector>

/// A table of count frequencies spaced evenly on a log scale from lowest to highest (both ends
/// included). One thread at a time.
template <class T>
class MLogScaleFrequencyConvertor
{
public:
    /// Rebuilds the table unless count and both ends (within 1e-10) are the stored ones.
    void Initialize(int count, double lowest, double highest);

    std::vector<T> Frequencies;
    int32_t Count = 0;
    double Lowest = 0;
    double Highest = 0;
    double LogLowest = 0;
    double LogHighest = 0;
    double PerDecade = 0;
};

/// FFT magnitudes resampled onto log-spaced frequencies: interpolated (in the log domain) where
/// the outputs lie at most a bin apart, the maximum or mean of the bins each output covers
/// above that. One thread at a time.
template <class T>
class MLogScaleConvertor
{
public:
    /// Sets the frequencies, and the bin positions unless the FFT size and the rate are the
    /// stored ones.
    void Initialize(int fftSize, int count, double sampleRate, double lowest, double highest);
    /// out[0 .. count) from magnitudes[0 .. fftSize / 2): logarithmic interpolation unless
    /// linear; the maximum (useMaximum) or mean of the covered bins in the sparse part.
    template <class In, class Out>
    void ConvertMagnitudes(const In* magnitudes, Out* out, char useMaximum, char linear);

    MLogScaleFrequencyConvertor<T> Frequencies;
    /// Filled by the caller: fftSize / 2 magnitudes.
    std::vector<T> Magnitudes;
    std::vector<T> BinPositions;
    int32_t DenseCount = 0;
    int32_t BinsNeeded = 0;
    std::vector<T> Scratch;
    int32_t FFTSize = 0;
    double SampleRate = 0;
};

extern template class MLogScaleFrequencyConvertor<float>;
extern template class MLogScaleConvertor<float>;
