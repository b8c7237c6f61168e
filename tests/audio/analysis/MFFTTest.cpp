/*
 * Checks an in-place real FFT against numpy's rfft, its inverse against the original samples, and
 * the butterfly kernels of the CPU builds against one another. The input is seeded noise, so the
 * reference spectra and the test that reads them regenerate the same samples instead of sharing a
 * buffer. The reference comes from a Python script that exchanges scratch files with the test
 * program, so python3 with numpy has to be on the path. Size, normalising and gain stay set in the
 * transform object between calls, so the order of the settings matters.
 */
#include "audio/analysis/MFFT.h"
#include "audio/analysis/detail/FFTStages.h"

#include "tests/audio/AudioTestFiles.h"
#include "tests/kernels/TestKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Samples in -1 .. 1 from a fixed linear congruential sequence.
std::vector<float> Noise(int n, uint32_t seed)
{
    std::vector<float> v(n);
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly: 0 gives -1 and 16777215 gives just under 1, so 1
        // itself is not reached.
        x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    return v;
}

constexpr int kLargestLog2 = 14;

// numpy.fft.rfft of the noise of every size 2 .. 16384, repacked as ours ([0] DC, [1] Nyquist,
// then pairs) in doubles: computed once per test program.
const std::vector<std::vector<double>>& NumpySpectra()
{
    // A function-local static runs the lambda on the first call only; later calls return the same
    // vectors without starting Python again.
    static const std::vector<std::vector<double>> spectra = [] {
        const std::string folder = ScratchFolder();
        for (int b = 1; b <= kLargestLog2; ++b) {
            // The seed 77 + b must stay the same as in the forward test, or the spectra would
            // belong to other samples.
            const std::vector<float> x = Noise(1 << b, 77u + b);
            WriteAudioFileBytes(folder + "fft" + std::to_string(b) + ".f32",
                                std::string(reinterpret_cast<const char*>(x.data()), x.size() * 4));
        }
        // Python's range excludes its upper end, hence the + 1. For 8 samples rfft gives 5 bins:
        // bins 0 and 4 have no imaginary part and fill p[0] and p[1], bins 1 to 3 fill p[2] to
        // p[7].
        const std::string script = "import numpy as np\n"
                                   "for b in range(1, " +
                                   std::to_string(kLargestLog2 + 1) +
                                   "):\n"
                                   "    x = np.fromfile('" +
                                   folder +
                                   "fft%d.f32' % b, '<f4').astype(np.float64)\n"
                                   "    X = np.fft.rfft(x)\n"
                                   "    p = np.empty(len(x))\n"
                                   "    p[0] = X[0].real; p[1] = X[-1].real\n"
                                   "    p[2::2] = X[1:-1].real; p[3::2] = X[1:-1].imag\n"
                                   "    p.astype('<f8').tofile('" +
                                   folder + "fft%d.f64' % b)\n";
        WriteAudioFileBytes(folder + "fft.py", script);
        EXPECT_EQ(std::system(("python3 '" + folder + "fft.py'").c_str()), 0);
        // Indexed by the base-2 logarithm of the size; entry 0 stays empty.
        std::vector<std::vector<double>> result(kLargestLog2 + 1);
        for (int b = 1; b <= kLargestLog2; ++b)
            result[b] = ReadValues<double>(folder + "fft" + std::to_string(b) + ".f64");
        return result;
    }();
    return spectra;
}

double LargestMagnitude(const std::vector<double>& v)
{
    double m = 0;
    for (const double x : v)
        m = std::max(m, std::fabs(x));
    return m;
}

} // namespace

TEST(MFFT, ForwardEqualsNumpyAndInverseGivesTheSamplesBack)
{
    MFFT<float> fft;
    for (int b = 1; b <= kLargestLog2; ++b) {
        const int n = 1 << b;
        SCOPED_TRACE(n);
        const std::vector<float> x = Noise(n, 77u + b);
        const std::vector<double>& expected = NumpySpectra()[b];
        ASSERT_EQ(static_cast<int>(expected.size()), n);
        std::vector<float> data = x;
        fft.SetSize(n);
        fft.Forward(data.data());
        // Errors are measured against the largest value of the spectrum, because a small bin
        // carries rounding errors from the large ones and would fail a test relative to itself.
        const double scale = LargestMagnitude(expected);
        double worst = 0;
        for (int i = 0; i < n; ++i)
            worst = std::max(worst, std::fabs(data[i] - expected[i]) / scale);
        EXPECT_LT(worst, 1e-5);
        fft.Inverse(data.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(data[i], x[i], 1e-6) << i;
    }
}

TEST(MFFT, ConstantFrameAndPartialSizes)
{
    MFFT<float> fft;
    fft.SetSize(8);
    std::vector<float> ones(8, 1.0f);
    fft.Forward(ones.data());
    EXPECT_FLOAT_EQ(ones[0], 8.0f);
    for (int i = 1; i < 8; ++i)
        EXPECT_FLOAT_EQ(ones[i], 0.0f) << i;

    // 1000 transforms its first 512 values and leaves the rest.
    fft.SetSize(1000);
    EXPECT_EQ(fft.GetLog2(), 9);
    std::vector<float> data(1000, 1.0f);
    fft.Forward(data.data());
    EXPECT_FLOAT_EQ(data[0], 512.0f);
    EXPECT_FLOAT_EQ(data[1], 0.0f);
    EXPECT_FLOAT_EQ(data[999], 1.0f);

    // Without normalising, the inverse gives N times the samples, times the gain.
    fft.SetSize(4);
    fft.NormaliseInverse = false;
    fft.InverseGain = 0.5f;
    std::vector<float> x{1, 2, 3, 4};
    fft.Forward(x.data());
    fft.Inverse(x.data());
    // The last sample is 4, so 4 x 4 points x gain 0.5 = 8.
    EXPECT_FLOAT_EQ(x[3], 8.0f);
}

// The butterflies of every build give the same bits, at every stage width the wider builds
// treat differently (below 4, 4, 8 and up).
TEST(MFFT, EveryKernelBuildGivesTheSameBits)
{
    for (const int m : {2, 4, 8, 16, 8192}) {
        SCOPED_TRACE(m);
        std::vector<float> stageCos, stageSin;
        // Stage h appends h factors, so its table starts at index h - 1 and the whole holds m - 1:
        // for m = 8 that is 1 + 2 + 4 = 7.
        for (int h = 1; h < m; h <<= 1)
            for (int j = 0; j < h; ++j) {
                stageCos.push_back(static_cast<float>(std::cos(kPi * j / h)));
                stageSin.push_back(static_cast<float>(-std::sin(kPi * j / h)));
            }
        std::vector<float> expected;
        for (const MKernelBuild build : kAllBuilds) {
            if (!CanRunBuild(build))
                continue;
            SCOPED_TRACE(GetBuildName(build));
            // The kernels overwrite their data, so every build starts from freshly generated,
            // identical noise.
            std::vector<float> data = Noise(2 * m, 77);
            // The build's enum value indexes this list, so its order must follow the enum.
            const auto builds = {MFFT_Stages_Float<MKernelBuild::Default>,
                                 MFFT_Stages_Float<MKernelBuild::AVX2>,
                                 MFFT_Stages_Float<MKernelBuild::AVX512>};
            // The first build that can run supplies the reference. The later memcmp is stricter
            // than ==, since it also tells -0 from 0.
            builds.begin()[static_cast<int>(build)](data.data(), data.data() + m, m, stageCos.data(),
                                                    stageSin.data());
            if (expected.empty())
                expected = data;
            else
                EXPECT_EQ(0, std::memcmp(expected.data(), data.data(), data.size() * sizeof(float)));
        }
    }
}
