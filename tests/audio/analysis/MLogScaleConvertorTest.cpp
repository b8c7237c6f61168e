#include "audio/analysis/MLogScaleConvertor.h"

#include <gtest/gtest.h>

#include <vector>

TEST(MLogScaleConvertor, FrequenciesAndBinPositions)
{
    MLogScaleConvertor<float> convertor;
    convertor.Initialize(4096, 1024, 48000, 20, 20000);
    EXPECT_FLOAT_EQ(convertor.Frequencies.Frequencies[0], 20.0f);
    EXPECT_FLOAT_EQ(convertor.Frequencies.Frequencies[1023], 20000.0f);
    EXPECT_NEAR(convertor.BinPositions[0], 1.70667f, 1e-5); // 20 Hz lies at bin 1.7
    EXPECT_GT(convertor.DenseCount, 0);
    EXPECT_LT(convertor.DenseCount, 1024);
    // The dense part's outputs lie at most a bin apart, the next one further.
    for (int i = 1; i < convertor.DenseCount; ++i)
        ASSERT_LE(convertor.BinPositions[i] - convertor.BinPositions[i - 1], 1.0f) << i;
    EXPECT_GT(convertor.BinPositions[convertor.DenseCount] - convertor.BinPositions[convertor.DenseCount - 1],
              1.0f);
}

TEST(MLogScaleConvertor, FlatSpectrumAndTheNyquistClamp)
{
    // At 22050 Hz the frequencies above 11024 Hz clamp to one bin position: those outputs are 0.
    MLogScaleConvertor<float> convertor;
    convertor.Initialize(4096, 1024, 22050, 20, 20000);
    std::vector<float> magnitudes(2048, 1.0f);
    magnitudes[1500] = 9; // one peak in the sparse part
    std::vector<float> mean(1024), maximum(1024);
    convertor.ConvertMagnitudes(magnitudes.data(), mean.data(), 0, 0);
    convertor.ConvertMagnitudes(magnitudes.data(), maximum.data(), 1, 0);
    int zeros = 0;
    bool peakSeen = false;
    for (int i = 0; i < 1024; ++i) {
        // The first clamped output still covers the last bins; the ones after it cover none.
        if (i > 0 && convertor.Frequencies.Frequencies[i - 1] > 11025) {
            EXPECT_EQ(mean[i], 0.0f) << i;
            ++zeros;
            continue;
        }
        if (i < convertor.DenseCount) {
            EXPECT_NEAR(mean[i], 1.0f, 1e-5) << i;
            continue;
        }
        EXPECT_GE(mean[i], 1.0f) << i;
        EXPECT_LE(mean[i], 9.0f) << i;
        peakSeen |= maximum[i] == 9.0f;
    }
    EXPECT_GT(zeros, 0);
    EXPECT_TRUE(peakSeen);
}
