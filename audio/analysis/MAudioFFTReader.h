#pragma once

#include "audio/analysis/MFFT.h"
#include "audio/analysis/MSignalWindow.h"

#include <cstdint>
#include <vector>

/// A streaming short-time FFT of one channel: frames of N samples overlapping by Overlap, each
/// Hann-windowed and transformed; the raw frame, the windowed frame and the packed spectrum go
/// to three hooks that derived readers fill in. The owner sets N (a power of two, at least 2),
/// calls Actualise and Reset, then Process. One thread at a time.
class MAudioFFTReader
{
public:
    MAudioFFTReader();
    virtual ~MAudioFFTReader();

    /// Derives K = min(N - 1, trunc(overlap N)) (0 when not positive) and grows the frames.
    virtual void Actualise();
    /// Starts a new stream: empties the frame; nothing when N is 0.
    virtual void Reset();
    /// Streams count samples; a frame is processed whenever N samples are gathered, and the
    /// last K of them start the next one.
    void Process(const float* samples, int count);
    /// Sets the overlap (stored on a change of 1e-10 or more, then Actualise when N > 0).
    void SetOverlap(double overlap);

    /// The raw frame; changes stay in the part carried into the next frame.
    virtual void ProcessBeforeWindowing(int size, float* frame);
    /// The windowed frame, before the transform.
    virtual void ProcessBeforeFFT(int size, float* frame);
    /// The packed spectrum of the frame.
    virtual void ProcessFFT(int size, float* spectrum);

    int32_t N = 0;
    double Overlap = 0.875;
    double KeptFraction = 0;
    double HopFraction = 0;
    int32_t K = 0;
    std::vector<float> InputFrame;
    std::vector<float> WorkFrame;
    int32_t FillPosition = 0;
    MSignalWindowT<float> Window{MSignalWindowType::Hann, 170};
    MFFT<float> FFT;
};
