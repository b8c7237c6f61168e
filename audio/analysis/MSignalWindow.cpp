/*
 * Fills a table with the coefficients of a chosen window shape and keeps the sum and the sum of
 * squares of the result. Initialize takes the Kaiser shape from GetBesselForKaiser and the others
 * from Symmetric, then applies the optional complement, and sums last so that both totals describe
 * the finished table. Actualise is the cheap entry for repeated calls.
 */
#include "audio/analysis/MSignalWindow.h"

#include "kernel/MException.h"

#include <cmath>
#include <numbers>

double GetBesselForKaiser(double x)
{
    const double h = x / 2;
    double term = 1;
    double sum = 1;
    for (int k = 1; k <= 25; ++k) {
        term = term * h / k;
        sum += term * term;
        if (term * term < 1e-8 * sum)
            break;
    }
    return sum;
}

namespace {

// The coefficient of one symmetric shape at n over the span N - 1 (1 for a span of 0, where the
// formulas have no value).
double Symmetric(MSignalWindowType::Enum type, int n, int length)
{
    using std::numbers::pi;
    if (length < 2)
        return 1;
    const double span = length - 1;
    switch (type) {
    case MSignalWindowType::Hamming:
        return 0.53836 - 0.46164 * std::cos(2 * pi * n / span);
    case MSignalWindowType::Hann:
        return 0.5 - 0.5 * std::cos(2 * pi * n / span);
    case MSignalWindowType::Blackman:
        return 0.42 - 0.5 * std::cos(2 * pi * n / span) + 0.08 * std::cos(4 * pi * n / span);
    case MSignalWindowType::Sine:
        return std::sin(pi * n / span);
    case MSignalWindowType::Sinc: {
        // The argument is x itself, not pi x: the ends are sin(1), not 0.
        const double x = 2 * n / span - 1;
        return std::fabs(x) < 1e-10 ? 1 : std::sin(x) / x;
    }
    case MSignalWindowType::Bartlett:
        return n <= span / 2 ? 2 * n / span : 2 - 2 * n / span;
    case MSignalWindowType::Gauss: {
        // z runs from -2.5 to 2.5 over the span, so the ends are exp(-3.125), about 0.044, and not
        // 0.
        const double z = 5 * (n - span / 2) / span;
        return std::exp(-0.5 * z * z);
    }
    default:
        return 1;
    }
}

} // namespace

template <class T>
void MSignalWindowT<T>::Initialize(int length, MSignalWindowType::Enum type, char complement)
{
    Type = type;
    Length = length;
    Sum = 0;
    Coefficients.resize(length > 0 ? static_cast<size_t>(length) : 0);
    if (length < 1)
        return;
    if (type < 0 || type > MSignalWindowType::Kaiser)
        throw MException("", "Unknown signal window type.", 0);
    if (type == MSignalWindowType::Kaiser) {
        // Kaiser's rule 0.1102 (A - 8.7), multiplied out: 170 dB gives a beta of about 17.78.
        // Below 20 dB beta is 0, which makes every coefficient 1.
        const double beta = Attenuation >= 20 ? 0.1102 * Attenuation - 0.95874 : 0;
        const double scale = 1 / GetBesselForKaiser(beta);
        for (int n = 0; n < length; ++n) {
            // r is -1 at n = 0 and 0 at N / 2, where the coefficient is 1; +1 is not reached, so
            // the last coefficient differs from the first. The max below keeps rounding from
            // giving sqrt a negative argument.
            const double r = 2 * (n - length / 2.0) / length;
            Coefficients[n] =
                static_cast<T>(GetBesselForKaiser(beta * std::sqrt(std::max(0.0, 1 - r * r))) * scale);
        }
    } else {
        for (int n = 0; n < length; ++n)
            Coefficients[n] = static_cast<T>(Symmetric(type, n, length));
    }
    if (complement && length != 1) {
        const int half = length / 2;
        // Reads start at half and writes stay below it, so working in place is correct: for N = 4,
        // w[0] = 1 - w[2] and w[1] = 1 - w[3].
        for (int i = 0; i < half; ++i)
            Coefficients[i] = 1 - Coefficients[half + i];
    }
    double sum = 0;
    double squares = 0;
    for (const T w : Coefficients) {
        sum += w;
        squares += double(w) * w;
    }
    Sum = static_cast<T>(sum);
    SumOfSquares = static_cast<T>(squares);
}

template <class T>
void MSignalWindowT<T>::Actualise(int length, MSignalWindowType::Enum type, char complement)
{
    if (type != Type || length != Length)
        Initialize(length, type, complement);
}

template class MSignalWindowT<float>;
