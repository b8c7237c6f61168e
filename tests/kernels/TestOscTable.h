#pragma once

#include "kernels/MOscillatorInterpolator.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

/// A single-cycle table in storage of exactly the cycle and its three guards, so that
/// AddressSanitizer reports any read beyond them.
class OscTable
{
public:
    static constexpr int kLength = MOscillatorInterpolator::kCycleLength;

    /// The table of shape(x) for x = i / 8192 in [0, 1).
    explicit OscTable(const std::function<double(double)>& shape) : mStorage(kLength + 3)
    {
        for (int i = 0; i < kLength; ++i)
            mStorage[i + 1] = static_cast<float>(shape(static_cast<double>(i) / kLength));
        mStorage[0] = mStorage[kLength];
        mStorage[kLength + 1] = mStorage[1];
        mStorage[kLength + 2] = mStorage[2];
        mInterpolator.samples = mStorage.data() + 1;
    }

    const MOscillatorInterpolator& Get() const { return mInterpolator; }
    /// Sample i of the cycle, i taken modulo the cycle.
    double operator[](long long i) const
    {
        return mInterpolator.samples[((i % kLength) + kLength) % kLength];
    }

    /// The read-out in double at a position of any sign: linear or Catmull-Rom between the
    /// samples around it, whole cycles wrapped.
    double Read(double position, bool cubic) const
    {
        const double x = position * kLength;
        const double floorX = std::floor(x);
        const long long j = static_cast<long long>(floorX);
        const double t = x - floorX;
        const double y0 = (*this)[j], y1 = (*this)[j + 1];
        if (!cubic)
            return y0 + (y1 - y0) * t;
        const double ym1 = (*this)[j - 1], y2 = (*this)[j + 2];
        const double c1 = (y1 - ym1) / 2;
        const double c2 = ym1 - 2.5 * y0 + 2 * y1 - 0.5 * y2;
        const double c3 = 1.5 * (y0 - y1) + 0.5 * (y2 - ym1);
        return y0 + t * (c1 + t * (c2 + t * c3));
    }

private:
    std::vector<float> mStorage;
    MOscillatorInterpolator mInterpolator;
};

/// A smooth table with a few harmonics, amplitude about 1.
inline double GetHarmonicShape(double x)
{
    constexpr double kTwoPi = 2 * std::numbers::pi;
    return 0.7 * std::sin(kTwoPi * x) + 0.2 * std::cos(3 * kTwoPi * x) + 0.1 * std::sin(5 * kTwoPi * x);
}
