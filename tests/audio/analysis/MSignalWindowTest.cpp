/*
 * Compares window tables and their two sums with hand-written values, the Kaiser shape with the
 * standard library's Bessel function, and checks when a table is rebuilt. A window object keeps
 * its last table, so the final test depends on the order of its calls.
 */
#include "audio/analysis/MSignalWindow.h"

#include "tests/audio/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct WindowCase
{
    MSignalWindowType::Enum type;
    int length;
    // With 1, entries half a window apart add up to 1: the Hann case of length 4 has 0.25 + 0.75
    // and 1 + 0.
    char complement;
    std::vector<float> values;
};

} // namespace

TEST(MSignalWindow, TablesOfTheShapes)
{
    const WindowCase cases[] = {
        {MSignalWindowType::Hamming, 3, 0, {0.07672f, 1.0f, 0.07672f}},
        {MSignalWindowType::Gauss, 3, 0, {0.043937f, 1.0f, 0.043937f}},
        {MSignalWindowType::Sinc, 3, 0, {0.84147f, 1.0f, 0.84147f}}, // sin(1): the argument is not pi x
        {MSignalWindowType::Hann, 4, 0, {0, 0.75f, 0.75f, 0}},
        {MSignalWindowType::Hann, 4, 1, {0.25f, 1, 0.75f, 0}},
        {MSignalWindowType::Blackman, 3, 0, {0, 1, 0}},
        {MSignalWindowType::Sine, 3, 0, {0, 1, 0}},
        {MSignalWindowType::Bartlett, 5, 0, {0, 0.5f, 1, 0.5f, 0}},
        {MSignalWindowType::Rectangular, 4, 0, {1, 1, 1, 1}},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.type << " N " << c.length << " complement " << int(c.complement));
        MSignalWindowT<float> window;
        window.Initialize(c.length, c.type, c.complement);
        ASSERT_EQ(window.Coefficients.size(), c.values.size());
        // The sums are built from the literals, not from the computed table, so a wrong table
        // cannot confirm its own sums.
        double sum = 0, squares = 0;
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_NEAR(window.Coefficients[i], c.values[i], 2e-6);
            sum += c.values[i];
            squares += c.values[i] * c.values[i];
        }
        EXPECT_NEAR(window.Sum, sum, 1e-5);
        EXPECT_NEAR(window.SumOfSquares, squares, 1e-5);
    }
}

TEST(MSignalWindow, KaiserFollowsTheBesselFunction)
{
    // beta = 0.1102 A - 0.95874 = 17.77526 at A = 170; the ends are I0(0) / I0(beta).
    MSignalWindowT<float> window(MSignalWindowType::Kaiser, 170);
    window.Initialize(64, MSignalWindowType::Kaiser, 0);
    const double beta = 17.77526;
    for (int n = 0; n < 64; ++n) {
        // r runs from -1 at n = 0 to 0.96875 at n = 63, so the peak falls exactly on entry 32 and
        // the table is not symmetric.
        const double r = 2 * (n - 32.0) / 64;
        const double expected =
            std::cyl_bessel_i(0.0, beta * std::sqrt(1 - r * r)) / std::cyl_bessel_i(0.0, beta);
        // The relative part covers float rounding near the peak, the absolute part the tiny values
        // at the ends.
        EXPECT_NEAR(window.Coefficients[n], expected, 1e-6 + 1e-6 * expected) << n;
    }
    EXPECT_FLOAT_EQ(window.Coefficients[32], 1.0f);

    MSignalWindowT<float> flat(MSignalWindowType::Kaiser, 19.9); // below 20 dB beta is 0
    flat.Initialize(8, MSignalWindowType::Kaiser, 0);
    EXPECT_FLOAT_EQ(flat.Sum, 8.0f);
}

TEST(MSignalWindow, UnknownTypeThrowsAndActualiseRebuildsOnlyOnChange)
{
    MSignalWindowT<float> window;
    EXPECT_EQ(MessageOf([&] { window.Initialize(4, static_cast<MSignalWindowType::Enum>(9), 0); }),
              "Unknown signal window type.");
    window.Initialize(4, MSignalWindowType::Hann, 0);
    // A rebuild with the flag set would make the first entry 0.25, as in the table of shapes; 0
    // shows that the old table was kept.
    window.Actualise(4, MSignalWindowType::Hann, 1); // the complement flag alone does not rebuild
    EXPECT_FLOAT_EQ(window.Coefficients[0], 0.0f);
    window.Actualise(8, MSignalWindowType::Hann, 0);
    EXPECT_EQ(window.Coefficients.size(), 8u);
}
