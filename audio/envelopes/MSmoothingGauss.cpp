#include "audio/envelopes/MSmoothingGauss.h"

#include <cmath>

template <class T>
void MSmoothingGauss<T>::Initialize(double width, double mix)
{
    if (std::fabs(width - mWidth) < 1e-10 && std::fabs(mix - mMix) < 1e-10)
        return;
    mWidth = width;
    mMix = mix;
    const double ceiling = std::ceil(width);
    if (!(ceiling >= 1))
        return;
    // A kernel wider than a million taps is no smoothing anyone asks for; it would only exhaust
    // memory.
    const int h = ceiling > 1 << 20 ? 1 << 20 : static_cast<int>(ceiling);
    mHalfWidth = h;
    mKernel.assign(2 * h + 1, T(0));
    mPreparedSize = 0;
    mKernel[h] = 1;
    for (int j = 1; j <= h; ++j) {
        const double ratio = 2.0 * j / width;
        mKernel[h - j] = std::exp(static_cast<float>(-(ratio * ratio)));
    }
    if (std::fabs(mix) >= 1e-10) {
        const float keep = static_cast<float>(1 - mix);
        const float add = static_cast<float>(mix);
        for (int j = 0; j < h; ++j)
            mKernel[j] = mKernel[j] * keep + add;
    }
    float left = 0;
    for (int j = 0; j < h; ++j)
        left += mKernel[j];
    mSum = 1 + 2 * static_cast<double>(left);
    for (int j = 1; j <= h; ++j)
        mKernel[h + j] = mKernel[h - j];
    const float scale = static_cast<float>(1 / mSum);
    for (T& tap : mKernel)
        tap *= scale;
}

template class MSmoothingGauss<float>;
