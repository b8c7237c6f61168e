/*
 * Smooths a periodic signal by laying it out with its wrapped neighbours in a work array and
 * convolving that with a symmetric kernel. Initialize builds the kernel; ProcessWrapped then sizes
 * the work array, fills it and takes the direct or the spectral route, in that order. The kernel
 * spectrum belongs to one transform size and is rebuilt when that size or the kernel changes.
 */
#include "audio/envelopes/MSmoothingGauss.h"

#include "kernels/MArray_Float.h"

#include <algorithm>
#include <cmath>

template <class T>
void MSmoothingGauss<T>::Initialize(double width, double mix)
{
    if (std::fabs(width - mWidth) < 1e-10 && std::fabs(mix - mMix) < 1e-10)
        return;
    mWidth = width;
    mMix = mix;
    const double ceiling = std::ceil(width);
    // The negated test also catches a NaN width, which fails every comparison.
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
        // With width 4 the left side becomes about 0.018, 0.105, 0.368, 0.779 on the way to the
        // centre's 1.
        mKernel[h - j] = std::exp(static_cast<float>(-(ratio * ratio)));
    }
    if (std::fabs(mix) >= 1e-10) {
        const float keep = static_cast<float>(1 - mix);
        const float add = static_cast<float>(mix);
        // The centre tap is left out because 1 * (1 - mix) + mix is 1 again.
        for (int j = 0; j < h; ++j)
            mKernel[j] = mKernel[j] * keep + add;
    }
    float left = 0;
    for (int j = 0; j < h; ++j)
        left += mKernel[j];
    mSum = 1 + 2 * static_cast<double>(left);
    for (int j = 1; j <= h; ++j)
        mKernel[h + j] = mKernel[h - j];
    // Taps that sum to 1 leave a constant signal at its level.
    const float scale = static_cast<float>(1 / mSum);
    for (T& tap : mKernel)
        tap *= scale;
}

template <class T>
int MSmoothingGauss<T>::InitializeFFT(int n, char useFFT)
{
    int size = 2 * mHalfWidth + n;
    if (useFFT && size >= 3) {
        int power = 1;
        while (power < size)
            power *= 2;
        size = power;
    }
    if (static_cast<int>(mWork.size()) < size)
        mWork.resize(size);
    if (useFFT && size != mPreparedSize) {
        mKernelSpectrum.assign(size, T(0));
        std::copy(mKernel.begin(), mKernel.end(), mKernelSpectrum.begin());
        mPreparedSize = size;
        mFFT.SetSize(size);
        // The plain DFT is the platform transform's doubled output times 0.5.
        mFFT.Forward(mKernelSpectrum.data());
    }
    return size;
}

template <class T>
void MSmoothingGauss<T>::ProcessWrapped_InitTemp(const T* in, int n, int size)
{
    const int r = mHalfWidth;
    T* work = mWork.data();
    // n - r + i is negative when the kernel reaches back more than one period, hence the second
    // remainder: n = 4, r = 10, i = 0 gives -6, then -2, then sample 2.
    for (int i = 0; i < r; ++i)
        work[i] = in[((n - r + i) % n + n) % n];
    for (int i = r, j = 0; i < size; ++i) {
        work[i] = in[j];
        if (++j == n)
            j = 0;
    }
}

template <class T>
void MSmoothingGauss<T>::ProcessWrapped_Direct(T* out, int n)
{
    const T* work = mWork.data();
    for (int j = 0; j < n; ++j)
        out[j] = work[j] * mKernel[0];
    for (int i = 1; i <= 2 * mHalfWidth; ++i)
        MArray_MultiplyAdd_FloatPtr(out, work + i, n, mKernel[i]);
}

template <class T>
void MSmoothingGauss<T>::ProcessWrapped_FFT(T* out, int n, int size)
{
    T* work = mWork.data();
    const T* k = mKernelSpectrum.data();
    mFFT.Forward(work);
    // Slots 0 and 1 each hold a real value of their own; from slot 2 on, the data are real and
    // imaginary pairs that need the complex product.
    work[0] *= k[0];
    work[1] *= k[1];
    for (int b = 2; b < size; b += 2) {
        const T re = work[b] * k[b] - work[b + 1] * k[b + 1];
        const T im = work[b] * k[b + 1] + work[b + 1] * k[b];
        work[b] = re;
        work[b + 1] = im;
    }
    // The inverse carries the 1 / size.
    mFFT.Inverse(work);
    // The first 2 × half width results wrap round the transform and are skipped. The kernel's
    // symmetry makes the rest equal to the direct sums.
    std::copy(work + 2 * mHalfWidth, work + 2 * mHalfWidth + n, out);
}

template <class T>
void MSmoothingGauss<T>::ProcessWrapped(T* out, const T* in, int n, char allowFFT)
{
    if (n <= 0)
        return;
    const int r = mHalfWidth;
    if (r <= 1) {
        if (out != in)
            std::copy(in, in + n, out);
        return;
    }
    const bool useFFT = allowFFT && r >= 31;
    const int size = InitializeFFT(n, useFFT);
    ProcessWrapped_InitTemp(in, n, size);
    if (useFFT)
        ProcessWrapped_FFT(out, n, size);
    else
        ProcessWrapped_Direct(out, n);
}

template class MSmoothingGauss<float>;
