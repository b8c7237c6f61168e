#pragma once

#include "audio/analysis/MAudioFFTReader.h"
#include "audio/analysis/MFFT.h"

#include <cstdint>
#include <vector>

namespace MSpectralUtils {
/// The period in samples of n samples by their autocorrelation (or -1 for a frame whose energy
/// R[0] is 1e-5 or less, or one of fewer than 4 samples); bin = n / period, or -1.
template <class T>
int GetFundamentalUsingAutoCorrelation(int n, T* samples, int& bin, MFFT<T>& fft);
} // namespace MSpectralUtils

/// The state and the decisions of the FFT pitch detector: phase-vocoder frequencies per bin, a
/// candidate bin by autocorrelation, harmonic product or strongest bin, then the hold, the
/// harmonic median and the glide limit. The owner sets the public options before
/// InitializePitchDetector. One thread at a time.
class MPitchFFTBase
{
public:
    MPitchFFTBase();
    ~MPitchFFTBase();

    /// Sizes the lists for N, clears the detection and derives the hop, bin range, hold count
    /// and glide limit (the last three only for a rate of at least 1).
    void InitializePitchDetector(double overlap, double sampleRate, int size);
    /// Phases, instantaneous frequencies of bins fromBin .. toBin - 1, magnitudes and the
    /// harmonic-product stages of a packed spectrum.
    void ProcessFFTBinAnalysis(float* spectrum, int fromBin, int toBin);
    /// The harmonic-product choice of bin (or -1), stored as the bin estimate.
    int GetFundamentalFromMagnitudes();
    /// The autocorrelation's bin refined on the magnitudes, stored as the bin estimate.
    int PostProcessFundamentalUsingAutoCorrelation(int fromBin, int toBin);
    /// The pitch from a bin: harmonic median and glide limit applied.
    void UpdatePitch(int bin);
    /// The per-frame decision (gate, method, range, hold); the argument is not read.
    void ProcessPitchDetector(float* unused);

    int32_t N = 0;
    double Overlap = 0.875;
    double KeptFraction = 0;
    double HopFraction = 0;
    int32_t K = 0;
    double SampleRate = 0;
    int32_t LowestBin = 0;
    int32_t HighestBin = 0;
    double PhaseStep = 0;
    double BinWidth = 0;
    double InverseBinWidth = 0;
    int32_t BinEstimate = -1;
    MFFT<float> FFT;
    bool AutoCorrelationValid = false;
    std::vector<float> Magnitudes;
    std::vector<float> Phases;
    std::vector<float> WorkMagnitudes;
    std::vector<double> Frequencies;
    std::vector<double> PreviousPhases;
    float PeakMagnitude = 0;
    double LastCandidateFrequency = 0;
    double HoldTime = 0;
    int32_t HoldCount = 0;
    int32_t HoldCounter = 0;
    double Glide = 1.0;
    double MaxLogChange = 0;
    bool GlideLimitActive = false;
    /// 0 autocorrelation-assisted, 1 harmonic product, 2 strongest bin; others suspend detection.
    int32_t Method = 0;
    double LevelGate = -1;
    double LowestFrequency = 20.0;
    double HighestFrequency = 1000.0;
    int32_t LastBin = -1;
    /// The result; -1 until a frame gave one.
    double Pitch = -1.0;
    int32_t Harmonics = 0;
    int32_t ProductStages = 0;

private:
    int Half() const { return N / 2; }
    int Climb(int i, int fromBin, int last) const;
};

/// A pitch detector fed sample by sample: the short-time FFT reader drives MPitchFFTBase.
class MPitchDetectorFFT final : public MAudioFFTReader, public MPitchFFTBase
{
public:
    /// The reader's Actualise; then, at a rate of at least 1, the detector's set-up and Reset.
    void Actualise() override;
    void ProcessBeforeWindowing(int size, float* frame) override;
    void ProcessFFT(int size, float* spectrum) override;
};
