#pragma once

#include <cstdint>
#include <vector>

/// The shapes of a signal window.
namespace MSignalWindowType {
enum Enum : int32_t
{
    Rectangular = 0,
    Hamming = 1,
    Hann = 2,
    Blackman = 3,
    Sine = 4,
    Sinc = 5,
    Bartlett = 6,
    Gauss = 7,
    Kaiser = 8,
};
} // namespace MSignalWindowType

/// A table of N window coefficients of one shape with their sum and sum of squares. Types 1 to
/// 7 are symmetric over N - 1; Kaiser is centred on N / 2. One thread at a time.
template <class T>
class MSignalWindowT
{
public:
    explicit MSignalWindowT(MSignalWindowType::Enum type = MSignalWindowType::Hann, double attenuation = 170)
        : Type(type), Attenuation(attenuation)
    {}

    /// Builds the table (with complement: w[i] = 1 - w[i + N/2] over the first half); nothing
    /// but the shape is stored for N < 1. Throws "Unknown signal window type." (0) for a type
    /// outside 0 .. 8, after type, length and table size are stored.
    void Initialize(int length, MSignalWindowType::Enum type, char complement);
    /// Initialize, only when the type or the length changed.
    void Actualise(int length, MSignalWindowType::Enum type, char complement);

    const T* GetData() const { return Coefficients.data(); }

    std::vector<T> Coefficients;
    MSignalWindowType::Enum Type;
    int32_t Length = 0;
    T Sum = 0;
    T SumOfSquares = 0;
    /// Attenuation in dB of the Kaiser window; no other type reads it.
    double Attenuation;
};

/// I0(x) by its power series, as the Kaiser window takes it (at most 25 terms).
double GetBesselForKaiser(double x);

extern template class MSignalWindowT<float>;
