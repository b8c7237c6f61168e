#pragma once

#include <vector>

/// The Gaussian smoothing kernel of the oscillator's spectrum smoothing: 2 × half width + 1 taps
/// summing to 1. Only the kernel lives here; the oscillator prepares its frequency-domain form
/// and runs the smoothing.
template <class T>
class MSmoothingGauss
{
public:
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

private:
    int mHalfWidth = 0;
    double mWidth = 0;
    double mMix = 0;
    std::vector<T> mKernel;
    int mPreparedSize = 0;
    double mSum = 0;
};
