#pragma once

#include "audio/analysis/MFFT.h"

#include <vector>

/// A normalised Gaussian kernel of 2 × half width + 1 taps and its circular convolution with a
/// periodic signal: directly up to a half width of 30, by FFT (the kernel's spectrum kept between
/// calls) from 31. Arrays only grow, so repeated calls allocate nothing. One thread at a time.
template <class T>
class MSmoothingGauss
{
public:
    MSmoothingGauss() = default;
    explicit MSmoothingGauss(int width) { Initialize(width, 0); }

    /// Rebuilds the kernel for width (in samples) and mix (0 a pure bell, 1 a box); unchanged
    /// arguments leave everything as it is. A width below one sample keeps the previous taps.
    void Initialize(double width, double mix);

    int GetHalfWidth() const { return mHalfWidth; }
    const std::vector<T>& GetKernel() const { return mKernel; }
    /// The kernel's sum before normalisation.
    double GetSum() const { return mSum; }
    /// The size of the prepared frequency-domain form; 0 after a rebuild.
    int GetPreparedSize() const { return mPreparedSize; }
    void SetPreparedSize(int size) { mPreparedSize = size; }

    /// Sizes the work array for a signal of length n and, with useFFT, prepares the kernel's
    /// spectrum for it; returns the working size.
    int InitializeFFT(int n, char useFFT);
    /// out[j] = sum of tap i × in[(j + i − half width) mod n]; out may be in. A half width of 1
    /// or less copies.
    void ProcessWrapped(T* out, const T* in, int n, char allowFFT);

private:
    void ProcessWrapped_InitTemp(const T* in, int n, int size);
    void ProcessWrapped_Direct(T* out, int n);
    void ProcessWrapped_FFT(T* out, int n, int size);

    std::vector<T> mWork;
    std::vector<T> mKernelSpectrum;
    MFFT<T> mFFT;

    int mHalfWidth = 0;
    double mWidth = 0;
    double mMix = 0;
    std::vector<T> mKernel;
    int mPreparedSize = 0;
    double mSum = 0;
};
