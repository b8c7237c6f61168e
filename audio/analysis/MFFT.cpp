#include "audio/analysis/MFFT.h"

#include "audio/analysis/detail/FFTStages.h"

#include <cmath>
#include <numbers>

// The real transform of N samples is a complex transform of M = N / 2 values z[k] = x[2k] +
// i x[2k+1], split afterwards into the spectrum of the even and odd samples (and joined back
// before the inverse, which runs the same complex transform on conjugates). The complex
// transform works on split real and imaginary arrays in the scratch (so every butterfly loop
// runs over contiguous floats), radix 2, decimation in time after a bit-reversed load. The
// butterflies run in the kernel build for the processor.

constinit MKernelPtrT<MFFT_Stages_FloatKernel> MFFT_Stages_FloatPtr{
    &MKernelSelectorT<MFFT_Stages_FloatKernel>::Select<
        MFFT_Stages_FloatPtr, MFFT_Stages_Float<MKernelBuild::Default>, MFFT_Stages_Float<MKernelBuild::AVX2>,
        MFFT_Stages_Float<MKernelBuild::AVX512>>};

namespace {

// Floats between the scratch's real and imaginary halves: halves a power of two apart (64 KiB at
// N = 16384) fall on the same cache sets and evict each other in every butterfly.
constexpr int kScratchGap = 64;

} // namespace

template <class T>
struct MFFT<T>::Setup
{
    int Complex = 0;                   // M = N / 2
    std::vector<int32_t> Reversed;     // bit-reversed index of each of the M values
    std::vector<T> StageCos, StageSin; // per stage of half size h: exp(-i pi j / h), j < h, h = 1, 2, 4 ...
    std::vector<T> SplitCos, SplitSin; // cos and sin of 2 pi k / N, k < M
};

template <class T>
MFFT<T>::MFFT() = default;

template <class T>
MFFT<T>::~MFFT()
{
    Clear();
}

template <class T>
void MFFT<T>::SetSize(int size)
{
    if (size == Size)
        return;
    Clear();
    int log2 = 0;
    for (int n = size; n > 1; n >>= 1)
        ++log2;
    Log2 = log2;
    if (log2 >= 1) {
        auto setup = std::make_unique<Setup>();
        const int m = 1 << (log2 - 1);
        setup->Complex = m;
        setup->Reversed.resize(m);
        for (int k = 0; k < m; ++k) {
            int r = 0;
            for (int bit = 1, j = k; bit < m; bit <<= 1, j >>= 1)
                r = (r << 1) | (j & 1);
            setup->Reversed[k] = r;
        }
        for (int h = 1; h < m; h <<= 1)
            for (int j = 0; j < h; ++j) {
                setup->StageCos.push_back(static_cast<T>(std::cos(std::numbers::pi * j / h)));
                setup->StageSin.push_back(static_cast<T>(-std::sin(std::numbers::pi * j / h)));
            }
        setup->SplitCos.resize(m);
        setup->SplitSin.resize(m);
        for (int k = 0; k < m; ++k) {
            setup->SplitCos[k] = static_cast<T>(std::cos(std::numbers::pi * k / m));
            setup->SplitSin[k] = static_cast<T>(std::sin(std::numbers::pi * k / m));
        }
        mSetup = std::move(setup);
    }
    mInverseSize = static_cast<T>(1.0 / size);
    Size = size;
}

template <class T>
void MFFT<T>::Clear()
{
    mSetup.reset();
    mScratch.clear();
    mScratch.shrink_to_fit();
}

template <class T>
T* MFFT<T>::PrepareScratch()
{
    if (!mSetup)
        return nullptr;
    if (mScratch.empty())
        mScratch.resize(static_cast<size_t>(GetImaginaryOffset() + mSetup->Complex));
    return mScratch.data();
}

template <class T>
int MFFT<T>::GetImaginaryOffset() const
{
    return mSetup->Complex + kScratchGap;
}

template <class T>
void MFFT<T>::TransformScratch()
{
    const Setup& s = *mSetup;
    T* re = mScratch.data();
    MFFT_Stages_FloatPtr(re, re + GetImaginaryOffset(), s.Complex, s.StageCos.data(), s.StageSin.data());
}

template <class T>
void MFFT<T>::Forward(T* data)
{
    T* re = PrepareScratch();
    if (re == nullptr)
        return;
    T* im = re + GetImaginaryOffset();
    const Setup& s = *mSetup;
    const int m = s.Complex;
    // Bit reversal is its own inverse: gathering keeps the stores in order, which the cache
    // prefers to scattered stores once the scratch outgrows it.
    for (int k = 0; k < m; ++k) {
        const int r = s.Reversed[k];
        re[k] = data[2 * r];
        im[k] = data[2 * r + 1];
    }
    TransformScratch();
    data[0] = re[0] + im[0];
    data[1] = re[0] - im[0];
    for (int k = 1; k < m; ++k) {
        // Even part E = (Z[k] + conj Z[M-k]) / 2, odd part -i W^k (Z[k] - conj Z[M-k]) / 2.
        const T er = re[k] + re[m - k];
        const T ei = im[k] - im[m - k];
        const T dr = re[k] - re[m - k];
        const T di = im[k] + im[m - k];
        const T c = s.SplitCos[k];
        const T sn = s.SplitSin[k]; // W^k = c - i sn
        data[2 * k] = T(0.5) * (er + c * di - sn * dr);
        data[2 * k + 1] = T(0.5) * (ei - c * dr - sn * di);
    }
}

template <class T>
void MFFT<T>::Inverse(T* data)
{
    T* re = PrepareScratch();
    if (re == nullptr)
        return;
    T* im = re + GetImaginaryOffset();
    const Setup& s = *mSetup;
    const int m = s.Complex;
    // Z[k] = (X[k] + conj X[M-k]) + i W^-k (X[k] - conj X[M-k]) = 2 FFT(z)[k]; loaded conjugated
    // and bit-reversed, so the forward butterflies give the conjugate of N z.
    re[0] = data[0] + data[1];
    im[0] = -(data[0] - data[1]);
    // Gathered in bit-reversed order (the order is its own inverse), so the stores stay in order.
    for (int j = 1; j < m; ++j) {
        const int k = s.Reversed[j];
        const T xr = data[2 * k];
        const T xi = data[2 * k + 1];
        const T yr = data[2 * (m - k)];
        const T yi = -data[2 * (m - k) + 1];
        const T pr = xr + yr;
        const T pi = xi + yi;
        const T qr = xr - yr;
        const T qi = xi - yi;
        const T c = s.SplitCos[k];
        const T sn = s.SplitSin[k];
        re[j] = pr - (c * qi + sn * qr);
        im[j] = -(pi + c * qr - sn * qi);
    }
    TransformScratch();
    T factor = InverseGain;
    if (NormaliseInverse)
        factor *= mInverseSize;
    const bool scale = std::fabs(factor - 1) >= 1e-10;
    for (int k = 0; k < m; ++k) {
        data[2 * k] = scale ? re[k] * factor : re[k];
        data[2 * k + 1] = scale ? -im[k] * factor : -im[k];
    }
}

template class MFFT<float>;
