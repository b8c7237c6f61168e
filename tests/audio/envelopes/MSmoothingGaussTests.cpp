/*
 * Checks ProcessWrapped, which smooths a buffer as one cycle of a periodic signal, against a
 * circular convolution computed directly in double. Initialize sets the kernel, and
 * GetPreparedSize then tells whether a run went through the FFT.
 */
#include "audio/envelopes/MSmoothingGauss.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Periodic test input: a few partials and a step, so both ends of the cycle matter.
std::vector<float> SmoothingInput(int n)
{
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<float>(std::sin(2 * M_PI * 3 * i / n) + 0.3 * std::sin(2 * M_PI * 41 * i / n) +
                                  (i < n / 3 ? 0.5 : -0.25));
    return v;
}

// The centred circular convolution with the object's taps, in double.
std::vector<double> CircularConvolution(const MSmoothingGauss<float>& gauss, const std::vector<float>& in)
{
    const int n = static_cast<int>(in.size()), r = gauss.GetHalfWidth();
    std::vector<double> out(n, 0.0);
    // The remainder of a negative number is negative in C++, hence the added n: with j = 0, i = 0
    // and r = 30 in 8192 samples, -30 becomes 8162, near the end of the cycle.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i <= 2 * r; ++i)
            out[j] += gauss.GetKernel()[i] * static_cast<double>(in[((j + i - r) % n + n) % n]);
    return out;
}

double LargestGap(const std::vector<float>& a, const std::vector<double>& b)
{
    double d = 0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::fmax(d, std::fabs(a[i] - b[i]));
    return d;
}

} // namespace

TEST(MSmoothingGaussWrapped, DirectAndFFTPathsEqualTheCircularConvolution)
{
    const std::vector<float> in = SmoothingInput(8192);
    // 30 and 30.5 lie on both sides of the switch: up to 30 the direct sum is used even when the
    // FFT is allowed.
    for (const double width : {1.5, 30.0, 30.5, 256.0}) {
        SCOPED_TRACE(width);
        MSmoothingGauss<float> gauss;
        gauss.Initialize(width, 0);
        const std::vector<double> expected = CircularConvolution(gauss, in);
        std::vector<float> direct(8192), fft(8192);
        gauss.ProcessWrapped(direct.data(), in.data(), 8192, false);
        gauss.ProcessWrapped(fft.data(), in.data(), 8192, true);
        EXPECT_LE(LargestGap(direct, expected), 2e-6);
        EXPECT_LE(LargestGap(fft, expected), 2e-6);
        // The FFT size is twice the 8192 samples; 0 means that nothing was prepared.
        EXPECT_EQ(gauss.GetPreparedSize(), width > 30.0 ? 16384 : 0);
        // In place gives the same.
        std::vector<float> inPlace = in;
        // Output may overwrite the input, and both runs take the same path, so the results must be
        // equal to the bit.
        gauss.ProcessWrapped(inPlace.data(), inPlace.data(), 8192, true);
        EXPECT_EQ(inPlace, fft);
    }
}

TEST(MSmoothingGaussWrapped, ImpulseSpreadsAcrossTheCycleEnd)
{
    MSmoothingGauss<float> gauss;
    gauss.Initialize(40, 0);
    const int r = gauss.GetHalfWidth();
    std::vector<float> in(1024, 0.0f), out(1024);
    in[0] = 1;
    gauss.ProcessWrapped(out.data(), in.data(), 1024, true);
    // The impulse at 0 spreads to both sides, and its left half has to reappear at the end of the
    // buffer. The output at r + 1 is the first beyond the kernel.
    for (int k = 1; k <= r; ++k) {
        EXPECT_NEAR(out[k], gauss.GetKernel()[r + k], 1e-7) << k;
        EXPECT_NEAR(out[1024 - k], gauss.GetKernel()[r - k], 1e-7) << k;
    }
    EXPECT_NEAR(out[r + 1], 0.0f, 1e-7);
}

TEST(MSmoothingGaussWrapped, WidthOneCopiesAndKernelIsKeptForEqualValues)
{
    MSmoothingGauss<float> gauss(1);
    const std::vector<float> in = SmoothingInput(8192);
    std::vector<float> out(8192);
    gauss.ProcessWrapped(out.data(), in.data(), 8192, true);
    EXPECT_EQ(out, in);

    // Equal values keep the prepared FFT, while a changed second argument drops it until the next
    // run.
    gauss.Initialize(64, 0);
    gauss.ProcessWrapped(out.data(), in.data(), 8192, true);
    EXPECT_EQ(gauss.GetPreparedSize(), 16384);
    gauss.Initialize(64, 0);
    EXPECT_EQ(gauss.GetPreparedSize(), 16384);
    gauss.Initialize(64, 0.5);
    EXPECT_EQ(gauss.GetPreparedSize(), 0);
}
