// Value scales and unit values: the logarithmic, fourth-power, square-root and stepped maps,
// the unit texts typed back, time spans, and the guards of ranges the logarithm cannot serve.
#include "gui/values/MValueUnits.h"
#include "kernel/MUnitTexts.h"

#include "tests/gui/values/ValueTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(MValueScales, LogarithmicFrequency)
{
    // 632.455532 is the geometric mean of 20 and 20000, the square root of 400000, so it sits at
    // the middle of a logarithmic scale.
    MValueFrequency value(MValueFrequency::Storage::Value(632.455532), 20, 20000);
    EXPECT_NEAR(value.GetRatio(), 0.5, 1e-7);
    // The increment still comes from the plain width: 19980 / 4000 = 4.995.
    EXPECT_NEAR(value.GetIncrement(), 4.995, 1e-12);
    EXPECT_NEAR(value.GetMaximalIncrement(), 49.95, 1e-12);
    // A value above the range is not cut: log10(40000 / 20) / 3 = 1.1003. Below the minimum the
    // ratio stops at 0.
    EXPECT_NEAR(value.ValueToRatio(40000), 1.1003, 1e-4);
    EXPECT_EQ(value.ValueToRatio(10), 0);
    value.SetRatio(0.5);
    // On this scale Increase moves the ratio, not the number: 10 steps of 0.00025 lead from 0.5 to
    // 0.5025, which is 632.46 * 1000^0.0025, about 643.5 Hz.
    EXPECT_TRUE(value.Increase(10));
    EXPECT_NEAR(value.GetRatio(), 0.5025, 1e-12);
    EXPECT_NEAR(value.Get(), 643.5, 0.1);
    // 4000 steps span the whole ratio range, so this runs into the minimum from anywhere.
    value.Increase(-4000);
    EXPECT_EQ(value.Get(), 20);
    value.SetRatio(1);
    EXPECT_NEAR(value.Get(), 20000, 1e-9);
    value.SetRatio(0);
    EXPECT_EQ(value.Get(), 20);
    EXPECT_EQ(Utf8(value.GetRatioText(0.5)), Utf8(MFREQUENCYTOSTRING(value.RatioToValue(0.5))));

    double ratios[3] = {0, 0.5, 1};
    float single[3] = {0, 0.5f, 1};
    value.RatioToValueArray(ratios, 3);
    value.RatioToValueArray(single, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(ratios[i], value.RatioToValue(i * 0.5), 1e-9);
        // Near 20000 neighbouring floats are about 0.002 apart, so the float array needs the wider
        // tolerance.
        EXPECT_NEAR(single[i], value.RatioToValue(i * 0.5), 1e-2);
    }
}

// A log scale over a range that is not positive has no logarithm: it maps linearly.
TEST(MValueScales, LogarithmicScaleWithoutPositiveRangeMapsLinearly)
{
    // A minimum of 0, a negative minimum, an empty range and reversed bounds. The last two are
    // positive but still have no usable logarithmic width.
    for (const auto& [minimum, maximum] : {std::pair{0.0, 100.0}, {-10.0, 10.0}, {5.0, 5.0}, {10.0, 1.0}}) {
        MValueFrequency value(MValueFrequency::Storage::Value(2), minimum, maximum);
        EXPECT_FALSE(value.IsLogarithmic());
        const double ratio = value.GetRatio();
        EXPECT_TRUE(ratio >= 0 && ratio <= 1) << minimum << " " << maximum;
        value.SetRatio(0.5);
        EXPECT_TRUE(std::isfinite(value.Get()));
        value.Increase(10);
        EXPECT_TRUE(std::isfinite(value.Get()));
        double ratios[2] = {0, 1};
        value.RatioToValueArray(ratios, 2);
        EXPECT_TRUE(std::isfinite(ratios[0]) && std::isfinite(ratios[1]));
    }
    MValueFrequency value(MValueFrequency::Storage::Value(50), 0, 100);
    EXPECT_DOUBLE_EQ(value.GetRatio(), 0.5);
    value.SetRange(10, 1000); // a positive range makes it logarithmic again
    EXPECT_TRUE(value.IsLogarithmic());
    // 100 is the geometric mean of 10 and 1000; a linear map would give about 0.09.
    EXPECT_NEAR(value.ValueToRatio(100), 0.5, 1e-12);
}

TEST(MValueScales, PowerAndSquareRoot)
{
    MValueTimeMSPower time(MValueTimeMSPower::Storage::Value(0.01), 0.0001, 1);
    // The ratio is the fourth root of the share of the range: (0.0099 / 0.9999)^(1/4) = 0.3154.
    EXPECT_NEAR(time.GetRatio(), 0.3154, 1e-4);
    // Back again, 0.5^4 = 0.0625 of the width: 0.0001 + 0.0625 * 0.9999 = 0.06259375.
    time.SetRatio(0.5);
    EXPECT_NEAR(time.Get(), 0.06259375, 1e-12);
    // Four steps add 4 * 0.00025 to the ratio, as on the logarithmic scale.
    EXPECT_TRUE(time.Increase(4));
    EXPECT_NEAR(time.GetRatio(), 0.501, 1e-12);

    using Sqr = MValueScaleSqrT<MValueDouble>;
    Sqr factor(Sqr::Storage::Value(64), 1, 256);
    // The square root of 63 / 255 is 0.4971. In the other direction 0.5 squared takes a quarter of
    // the width: 1 + 0.25 * 255 = 64.75.
    EXPECT_NEAR(factor.GetRatio(), 0.4971, 1e-4);
    factor.SetRatio(0.5);
    EXPECT_DOUBLE_EQ(factor.Get(), 64.75);
    factor.SetFormat("{0.1}x");
    EXPECT_EQ(Utf8(factor.GetText()), "64.8x");

    // Both scales are called through the base class, so the array conversions have to reach the
    // same curve as the single one.
    for (const MValueDouble* value :
         {static_cast<const MValueDouble*>(&time), static_cast<const MValueDouble*>(&factor)}) {
        double ratios[4] = {0, 0.3, 0.7, 1};
        float single[4] = {0, 0.3f, 0.7f, 1};
        value->RatioToValueArray(ratios, 4);
        value->RatioToValueArray(single, 4);
        for (const auto& [i, r] : {std::pair{0, 0.0}, {1, 0.3}, {2, 0.7}, {3, 1.0}}) {
            EXPECT_NEAR(ratios[i], value->RatioToValue(r), 1e-12);
            // Float errors grow with the number, so the tolerance does too.
            EXPECT_NEAR(single[i], value->RatioToValue(r), 1e-4 * (1 + std::fabs(ratios[i])));
        }
    }
}

TEST(MValueScales, StepNumbersSnapAtEveryChange)
{
    MValueStepDouble value(MValueStepDouble::Storage::Value(0), -10, 10);
    value.SetStep(0.25);
    // 0.37 / 0.25 = 1.48 rounds to one step, and 0.38 / 0.25 = 1.52 to two.
    value.Set(0.37);
    EXPECT_EQ(value.Get(), 0.25);
    value.Set(0.38);
    EXPECT_EQ(value.Get(), 0.5);
    // The increment is 20 / 4000 = 0.005, so 0.505 goes back to 0.5.
    value.UpDown(1, 0); // an increment below half the step snaps back
    EXPECT_EQ(value.Get(), 0.5);

    MValueStepDouble loaded(MValueStepDouble::Storage::Value(0), 0, 1);
    // Loading keeps 0.37 as written; the snap comes with the next change, where 0.37025 becomes
    // 0.25.
    loaded.LoadDefinition(*Element({{"value", "0.37"}, {"step", "0.25"}}));
    EXPECT_DOUBLE_EQ(loaded.Get(), 0.37);
    loaded.Increase(1);
    EXPECT_EQ(loaded.Get(), 0.25);

    // A step that is zero, negative or not a number leaves the values unsnapped.
    for (const char* step : {"0", "-1", "nan", "abc"}) {
        MValueStepDouble odd(MValueStepDouble::Storage::Value(0), 0, 1);
        odd.LoadDefinition(*Element({{"step", step}}));
        odd.Set(0.3);
        EXPECT_DOUBLE_EQ(odd.Get(), 0.3) << step;
    }
}

TEST(MValueUnits, TypedUnitTextsAndStoredNumbers)
{
    MValuePercents percents(MValuePercents::Storage::Value(0), 0, 1);
    EXPECT_TRUE(percents.SetText_("50"));
    EXPECT_DOUBLE_EQ(percents.Get(), 0.5);
    EXPECT_EQ(Utf8(percents.GetString()), "0.5");

    MValueVolume volume(MValueVolume::Storage::Value(0.25), 0, 1);
    // A typed number is read in decibels and held as a gain: 10^(-6 / 20) = 0.501187.
    volume.SetText_("-6");
    EXPECT_NEAR(volume.Get(), 0.501187, 1e-6);
    // The tolerance is wider here because the shown text may carry fewer digits than the number.
    volume.SetText_(volume.GetText()); // typed back, the shown text reads as itself
    EXPECT_NEAR(volume.Get(), 0.501187, 1e-3);
    volume.SetText_("0");
    EXPECT_DOUBLE_EQ(volume.Get(), 1);
    EXPECT_FALSE(volume.SetTime(0.25)); // no time spans
    EXPECT_DOUBLE_EQ(volume.Get(), 1);
    volume.Set(0);
    EXPECT_EQ(Utf8(volume.GetText()), "silence");
    // The word holds no number and reads as 0 dB, which is a gain of 1, so a muted volume does not
    // survive the round trip.
    volume.SetText_(volume.GetText());
    EXPECT_DOUBLE_EQ(volume.Get(), 1);

    MValueDegrees01 degrees(MValueDegrees01::Storage::Value(0), -1, 1);
    // A full turn is 1, so 90 / 360 = 0.25. The origin is 0.5 because zero lies halfway through
    // -1..1.
    degrees.SetText_("90");
    EXPECT_DOUBLE_EQ(degrees.Get(), 0.25);
    EXPECT_DOUBLE_EQ(degrees.GetOrigin(), 0.5);

    MValuePanorama pan(MValuePanorama::Storage::Value(0), -1, 1);
    pan.SetText_("-50");
    EXPECT_DOUBLE_EQ(pan.Get(), -0.5);
    pan.SetText_(pan.GetText()); // "50% left" reads as 50: the same amount to the right
    EXPECT_DOUBLE_EQ(pan.Get(), 0.5);

    MValueTimeMS time(MValueTimeMS::Storage::Value(0), 0, 10);
    time.SetText_("250");
    EXPECT_DOUBLE_EQ(time.Get(), 0.25);
    time.SetText_(time.GetText());
    EXPECT_DOUBLE_EQ(time.Get(), 0.25);
    EXPECT_TRUE(time.SetTime(0.5));
    // The second call changes nothing and still returns true: the result says that the time was
    // accepted, not that the value moved.
    EXPECT_TRUE(time.SetTime(0.5));
    EXPECT_DOUBLE_EQ(time.Get(), 0.5);

    MValueFrequencyLinear linear(MValueFrequencyLinear::Storage::Value(1000));
    linear.SetText_("1.5 kHz");
    EXPECT_DOUBLE_EQ(linear.Get(), 1500);
    // A time span is taken as a period: 1 / 0.002 = 500 Hz. A span of 0 has no frequency, so it is
    // refused and the 500 stays.
    EXPECT_TRUE(linear.SetTime(0.002));
    EXPECT_DOUBLE_EQ(linear.Get(), 500);
    EXPECT_FALSE(linear.SetTime(0));
    EXPECT_DOUBLE_EQ(linear.Get(), 500);
    EXPECT_EQ(linear.GetIncrement(), 1);
    EXPECT_EQ(linear.GetMaximalIncrement(), 100);
    MValueFrequencyLinear narrow(MValueFrequencyLinear::Storage::Value(1), 0, 10);
    // A range of 10 Hz gets a hundredth and a tenth of its width instead of 1 and 100.
    EXPECT_DOUBLE_EQ(narrow.GetIncrement(), 0.1);
    EXPECT_DOUBLE_EQ(narrow.GetMaximalIncrement(), 1);

    // The value holds the base-10 logarithm of the frequency; the bounds are those of 20 and 20000
    // Hz. Typed texts and times are still in Hz and seconds, so 440 is held as 2.6435.
    MValueFrequencyLog logarithmic(MValueFrequencyLog::Storage::Value(2), 1.3010299956639813,
                                   4.301029995663981);
    EXPECT_TRUE(logarithmic.SetText_("440"));
    EXPECT_NEAR(logarithmic.Get(), 2.6435, 1e-4);
    // 0 Hz has no logarithm, so the text is refused.
    EXPECT_FALSE(logarithmic.SetText_("0"));
    EXPECT_EQ(logarithmic.ParseRatioText("0"), 0);
    EXPECT_TRUE(logarithmic.SetTime(0.001));
    EXPECT_NEAR(logarithmic.Get(), 3, 1e-12);
    EXPECT_EQ(Utf8(logarithmic.GetText()), "1000 Hz");
    EXPECT_FALSE(logarithmic.SetTime(-1));

    MValuePitch pitch(MValuePitch::Storage::Value(0), -12, 12);
    EXPECT_EQ(Utf8(pitch.GetText()), "0");
    // A number this close to zero is shown as plain 0, without a sign or decimals.
    pitch.Set(1e-11);
    EXPECT_EQ(Utf8(pitch.GetText()), "0");
    pitch.Set(1.5);
    EXPECT_EQ(Utf8(pitch.GetText()), "+1.50");
    EXPECT_DOUBLE_EQ(pitch.GetOrigin(), 0.5);
    // The definition gives no value, so 1.5 stays, while the increment follows the new width: 48 /
    // 4000 = 0.012.
    pitch.LoadDefinition(*Element({{"min", "-24"}, {"max", "24"}}));
    EXPECT_DOUBLE_EQ(pitch.GetIncrement(), 0.012);
    EXPECT_EQ(Utf8(pitch.GetText()), "+1.50");

    MValueSignalGeneratorShape shape(MValueSignalGeneratorShape::Storage::Value(5), 0, 15);
    shape.SetRange(0, 5);
    EXPECT_EQ(Utf8(shape.GetRatioText(1.0)), "Mess");
    shape.SetRatio(1.0);
    EXPECT_EQ(shape.Get(), 5);
    // 5.004 reads back as exactly 5, so the text names one shape and not a blend.
    shape.LoadDefinition(*Element({{"max", "15"}, {"value", "5.004"}}));
    EXPECT_DOUBLE_EQ(shape.Get(), 5.0);
    EXPECT_EQ(Utf8(shape.GetText()), "Sine");
}

TEST(OscillatorShapeText, NamesAShapeOrTheBlendOfTwo)
{
    struct Case
    {
        double position;
        const char* text;
    };
    // The whole part of a position picks a shape and the fraction is the share of the next one:
    // 4.25 gives 75% of shape 4 and 25% of shape 5. Positions outside 0..15 take the nearest end.
    constexpr Case kCases[] = {
        {0, "Exponential"},
        {4.25, "75% Sine square, 25% Sine"},
        {4.125, "88% Sine square, 12% Sine"}, // 12.5 rounds to the even 12
        {4.999, "Sine"},                      // a share of 100 % is the next shape
        {10.5, "50% Sine 4-root, 50% Rectangle"},
        {14.99, "1% Noise, 99% Mess"},
        {-3, "Exponential"},
        {15, "Mess"},
        {20, "Mess"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(Utf8(MOscillatorShapeNameText(c.position)), c.text);
    }
    EXPECT_EQ(Utf8(MOscillatorShapeNameText(std::nan(""))), "Exponential");
}

// Only the number of a typed unit text counts; texts that name none keep the value in range.
TEST(MValueUnits, BadUnitTextsStayInRange)
{
    for (const char* text : {"", "nan", "inf", "-inf", "1e999", "silence", "kHz"}) {
        MValueVolume volume(MValueVolume::Storage::Value(0.5), 0, 1);
        volume.SetText_(text);
        EXPECT_TRUE(volume.Get() >= 0 && volume.Get() <= 1) << text;
        MValueFrequency frequency(MValueFrequency::Storage::Value(440), 20, 20000);
        frequency.SetText_(text);
        EXPECT_TRUE(frequency.Get() >= 20 && frequency.Get() <= 20000) << text;
        MValueFrequencyLog logarithmic(MValueFrequencyLog::Storage::Value(2), 1.3, 4.3);
        logarithmic.SetText_(text);
        EXPECT_TRUE(logarithmic.Get() >= 1.3 && logarithmic.Get() <= 4.3) << text;
        // A text read as 0 Hz would have a logarithm of minus infinity, so the ratio is checked as
        // well as the value.
        EXPECT_TRUE(std::isfinite(logarithmic.ParseRatioText(text))) << text;
    }
    MValueTimeMS time(MValueTimeMS::Storage::Value(0.5), 0, 1);
    // NaN ends at the minimum of the range, not at the earlier 0.5.
    time.SetTime(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(time.Get(), 0);
}
