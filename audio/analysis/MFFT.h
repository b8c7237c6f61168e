#pragma once

#include <cstdint>
#include <memory>
#include <vector>

/// An in-place real FFT of a power-of-two size N in the packed layout: [0] = X[0] (DC),
/// [1] = X[N/2] (Nyquist), then (Re, Im) of X[1] .. X[N/2 - 1], X being the plain DFT without a
/// 1 / N factor. Another N transforms only the first 2^floor(log2 N) values. Owns its tables
/// (made by SetSize) and its scratch (made on the first transform); one thread at a time.
template <class T>
class MFFT
{
public:
    MFFT();
    ~MFFT();
    MFFT(const MFFT&) = delete;
    MFFT& operator=(const MFFT&) = delete;

    /// Makes the tables of size N; nothing when N is the stored size.
    void SetSize(int size);
    /// Frees the tables and the scratch; size and log2 stay. No transform until the size changes.
    void Clear();

    /// The packed spectrum of data[0 .. N) in place.
    void Forward(T* data);
    /// The samples of a packed spectrum in place, times the inverse gain, and 1 / N when
    /// NormaliseInverse is set: with the defaults Inverse(Forward(x)) = x.
    void Inverse(T* data);

    int GetSize() const { return Size; }
    int GetLog2() const { return Log2; }

    int32_t Size = 0;
    int32_t Log2 = 0;
    bool NormaliseInverse = true;
    T InverseGain = 1;

private:
    struct Setup;

    /// The scratch's real parts (imaginary parts GetImaginaryOffset further), made on first use;
    /// null without tables.
    T* PrepareScratch();
    /// Where the imaginary parts start in the scratch: past the real parts and a gap.
    int GetImaginaryOffset() const;
    void TransformScratch();

    std::vector<T> mScratch; // real parts, a gap, then imaginary parts
    std::unique_ptr<Setup> mSetup;
    T mInverseSize = 1;
};

extern template class MFFT<float>;
