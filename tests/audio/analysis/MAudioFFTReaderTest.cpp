#include "audio/analysis/MAudioFFTReader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts the frames and records the sample count at which each spectrum came.
class CountingReader final : public MAudioFFTReader
{
public:
    void ProcessBeforeWindowing(int size, float* frame) override { frame[size - 1] = 0; }
    void ProcessFFT(int, float* spectrum) override
    {
        Arrivals.push_back(Fed);
        LastDC = spectrum[0];
    }

    std::vector<long> Arrivals;
    long Fed = 0;
    float LastDC = 0;
};

} // namespace

TEST(MAudioFFTReader, FramesComeAfterNThenEveryHop)
{
    struct Case
    {
        int n;
        double overlap;
        int kept;
    };
    const Case cases[] = {{4096, 0.875, 3584}, {1024, 0.5, 512}, {1024, 1.0, 1023}, {1024, 0.0005, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " at " << c.overlap);
        CountingReader reader;
        reader.N = c.n;
        reader.Overlap = c.overlap;
        reader.Actualise();
        reader.Reset();
        EXPECT_EQ(reader.K, c.kept);
        const std::vector<float> samples(3 * c.n, 1.0f);
        // Fed in uneven pieces: the cadence does not depend on how the samples arrive.
        for (int done = 0; done < 3 * c.n;) {
            const int piece = std::min(1000, 3 * c.n - done);
            reader.Fed = done + piece;
            reader.Process(samples.data() + done, piece);
            done += piece;
        }
        ASSERT_FALSE(reader.Arrivals.empty());
        const long hop = c.n - c.kept;
        const long expectedFrames = 1 + (3L * c.n - c.n) / hop;
        EXPECT_EQ(static_cast<long>(reader.Arrivals.size()), expectedFrames);
        // Each frame arrives within the piece that completed it.
        for (size_t f = 0; f < reader.Arrivals.size(); ++f) {
            const long due = c.n + static_cast<long>(f) * hop;
            EXPECT_GE(reader.Arrivals[f], due);
            EXPECT_LT(reader.Arrivals[f] - due, 1000);
        }
    }
}

TEST(MAudioFFTReader, HookChangesStayInTheCarriedPart)
{
    // The hook zeroes the last sample of each raw frame; with overlap 0.5 it is carried to
    // place 3 of the next frame, whose windowed DC lacks that weight (the last weight is 0).
    CountingReader reader;
    reader.N = 8;
    reader.Overlap = 0.5;
    reader.Actualise();
    reader.Reset();
    const std::vector<float> ones(16, 1.0f);
    reader.Fed = 16;
    reader.Process(ones.data(), 16);
    EXPECT_EQ(reader.Arrivals.size(), 3u);
    EXPECT_NEAR(reader.LastDC, reader.Window.Sum - reader.Window.Coefficients[3], 1e-5);
    reader.Process(ones.data(), 0); // only sets the size
    EXPECT_EQ(reader.Arrivals.size(), 3u);
}
