// Number values: range, increments, steps, texts with and without a format, ratios, and the
// guards against empty ranges, 64-bit counts and steps past the type's ends.
#include "gui/values/MValueNumber.h"
#include "xml/MXmlStore.h"

#include "tests/gui/values/ValueTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

/// An "int" element's value: 0 in 0..1, then the element's attributes.
MValueInt IntFrom(std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    MValueInt value(MValueInt::Storage::Value(0), 0, 1);
    value.LoadDefinition(*Element(attributes));
    return value;
}

} // namespace

TEST(MValueNumber, IncrementsFollowTheRangeUnlessTheDefinitionGivesThem)
{
    struct Case
    {
        // The braces below fill each Case directly, so the arrays behind these lists live as long
        // as cases does. A Case copied out of the test would keep a dangling list.
        std::initializer_list<std::pair<const char*, const char*>> attributes;
        int increment, maximal;
    };
    // The range gives width / 4000 as the increment and ten times that as the maximal one: 100000
    // gives 25 and 250. Integers drop the fraction but stay at 1 or more, so 7999 gives 1 and 8000
    // gives 2. A given inc leaves the maximal increment at the range's 250 unless it is larger
    // itself, as 400 is.
    const Case cases[] = {
        {{{"min", "0"}, {"max", "100000"}}, 25, 250},
        {{{"min", "0"}, {"max", "100000"}, {"inc", "5"}}, 5, 250},
        {{{"min", "0"}, {"max", "100000"}, {"inc", "5"}, {"maxinc", "20"}}, 5, 20},
        {{{"min", "0"}, {"max", "100000"}, {"inc", "400"}}, 400, 400},
        {{{"min", "-5"}, {"max", "5"}}, 1, 10},
        {{{"min", "0"}, {"max", "7999"}}, 1, 10},
        {{{"min", "0"}, {"max", "8000"}}, 2, 20},
    };
    for (const Case& c : cases) {
        const MValueInt value = IntFrom(c.attributes);
        EXPECT_EQ(value.GetIncrement(), c.increment);
        EXPECT_EQ(value.GetMaximalIncrement(), c.maximal);
    }
    MValueDouble unit(MValueDouble::Storage::Value(0), 0, 1);
    EXPECT_DOUBLE_EQ(unit.GetIncrement(), 0.00025);
    EXPECT_DOUBLE_EQ(unit.GetMaximalIncrement(), 0.0025);
    EXPECT_FALSE(unit.IsDiscrete());
    // Equal bounds leave a width of 0, which would give a step of 0; the increment becomes 1
    // instead.
    unit.LoadDefinition(*Element({{"min", "3"}, {"max", "3"}}));
    EXPECT_EQ(unit.GetIncrement(), 1);
}

TEST(MValueNumber, UpDownDoublesTheStepPerShiftUpToTheMaximalIncrement)
{
    MValueInt value = IntFrom({{"min", "-5"}, {"max", "5"}});
    // Two shifts double the increment of 1 twice: 0 + 4 = 4.
    EXPECT_TRUE(value.UpDown(1, 2));
    EXPECT_EQ(value.Get(), 4);
    EXPECT_TRUE(value.UpDown(-1, 4)); // 16 capped at 10, then clamped
    EXPECT_EQ(value.Get(), -5);
    EXPECT_FALSE(value.UpDown(-1, 0));
}

TEST(MValueNumber, ValueAndDefaultFromTheDefinition)
{
    // A definition with a value but no default makes the value the default too.
    MValueInt seven = IntFrom({{"max", "10"}, {"value", "7"}});
    EXPECT_EQ(seven.Get(), 7);
    EXPECT_TRUE(seven.IsDefault());
    MValueInt both = IntFrom({{"max", "10"}, {"value", "7"}, {"default", "2"}});
    EXPECT_EQ(both.Get(), 7);
    EXPECT_EQ(both.GetDefault(), 2);
    EXPECT_FALSE(both.IsDefault());
    // Without a max the range stays 0..1. The value is clamped into it, but the default keeps the
    // 7 as written.
    MValueInt clamped = IntFrom({{"value", "7"}});
    EXPECT_EQ(clamped.Get(), 1);
    EXPECT_EQ(clamped.GetDefault(), 7);
}

// Integers move by a quarter of the steps times the increment, which is 1 for 0..100. The quarter
// is cut towards zero but is at least one in the direction asked: 3 gives 1, 10 gives 2, -1 gives
// -1. Real numbers move by the full count times 0.00025.
TEST(MValueNumber, IncreaseMovesByQuartersOfTheSteps)
{
    for (const auto& [steps, integerMove, doubleMove] :
         {std::tuple{3, 1, 3}, std::tuple{7, 1, 7}, std::tuple{8, 2, 8}, std::tuple{-1, -1, -1},
          std::tuple{10, 2, 10}}) {
        MValueInt integer(MValueInt::Storage::Value(50), 0, 100);
        EXPECT_TRUE(integer.Increase(steps));
        EXPECT_EQ(integer.Get(), 50 + integerMove);
        MValueDouble real(MValueDouble::Storage::Value(0.5), 0, 1);
        real.Increase(steps);
        EXPECT_NEAR(real.Get(), 0.5 + doubleMove * 0.00025, 1e-12);
    }
    MValueInt integer(MValueInt::Storage::Value(50), 0, 100);
    // Cleared first, so that the last check shows the effect of the call: an increase by 0 steps
    // returns false, yet marks the value changed.
    integer.SetChanged(false);
    EXPECT_FALSE(integer.Increase(0));
    EXPECT_TRUE(integer.IsChanged());
}

TEST(MValueNumber, FormattedTextsAndTheirParsing)
{
    MValueDouble value(MValueDouble::Storage::Value(2.26), 0, 10);
    value.SetFormat("{0.1}x");
    EXPECT_EQ(Utf8(value.GetText()), "2.3x");
    EXPECT_EQ(Utf8(value.GetString()), "2.26"); // stored texts ignore the format
    EXPECT_TRUE(value.SetText_("4.5x"));
    EXPECT_DOUBLE_EQ(value.Get(), 4.5);
    value.SetChanged(false);
    EXPECT_FALSE(value.SetText_("")); // the scan reads no number
    EXPECT_DOUBLE_EQ(value.Get(), 4.5);
    EXPECT_FALSE(value.IsChanged());
    EXPECT_TRUE(value.SetText_("abc")); // one piece without a number reads as 0
    EXPECT_DOUBLE_EQ(value.Get(), 0);
    // 5 in 0..10 lies at 0.5; the x belongs to the format and is skipped.
    EXPECT_DOUBLE_EQ(value.ParseRatioText("5x"), 0.5);
    EXPECT_DOUBLE_EQ(value.ParseRatioText(""), 0);

    MValueDouble broken(MValueDouble::Storage::Value(1.25), 0, 10);
    broken.SetFormat("{0"); // a format that ends inside its placeholder shows and reads nothing
    // Without a usable format the text falls back to four decimals.
    EXPECT_EQ(Utf8(broken.GetText()), "1.2500");
    EXPECT_FALSE(broken.SetText_("3"));

    MValueInt integer(MValueInt::Storage::Value(5), -100, 100);
    // The first entry names std::pair so that the type of the list can be deduced. An integer
    // without a format reads an optional minus and digits up to the first other character, so -12x
    // gives -12, while a plus sign or a leading space ends the scan at 0. 77 stays last because
    // the check after the loop reads it.
    for (const auto& [text, number] :
         {std::pair{"-12x", -12}, {"+3", 0}, {" 3", 0}, {"abc", 0}, {"", 0}, {"77", 77}}) {
        integer.SetText_(text);
        EXPECT_EQ(integer.Get(), number) << text;
    }
    EXPECT_EQ(Utf8(integer.GetText()), "77");
    integer.SetText_("-1000");
    EXPECT_EQ(integer.Get(), -100);
}

TEST(MValueNumber, RatiosRoundHalvesUpOnIntegers)
{
    MValueInt value(MValueInt::Storage::Value(0), 0, 10);
    // 0.44 * 10 = 4.4 rounds to 4, and 0.45 * 10 = 4.5 rounds to 5.
    EXPECT_TRUE(value.SetRatio(0.44));
    EXPECT_EQ(value.Get(), 4);
    EXPECT_TRUE(value.SetRatio(0.45));
    EXPECT_EQ(value.Get(), 5);
    EXPECT_DOUBLE_EQ(value.GetRatio(), 0.5);
    // Both ends count, so 0..10 holds 11 values; with a minimum of 0 an index equals its value.
    EXPECT_EQ(value.GetAvailableValueCount(), 11);
    EXPECT_EQ(Utf8(value.GetAvailableValueContent(3).GetText()), "3");
    EXPECT_EQ(value.GetAvailableValueContent(3).GetTextFlags().GetBits(), 24);
    EXPECT_TRUE(value.SetAvailableValue(7));
    EXPECT_EQ(value.Get(), 7);
    EXPECT_TRUE(value.SetAvailableValue(99)); // a stale index selects the last value
    EXPECT_EQ(value.Get(), 10);
    EXPECT_TRUE(value.SetAvailableValue(-4));
    EXPECT_EQ(value.Get(), 0);
    EXPECT_EQ(Utf8(value.GetRatioText(0.75)), "8");
}

TEST(MValueNumber, ACallersVariableIsClampedButKeepsItsDefault)
{
    // The binding works on this variable itself, so it is declared first and outlives the value.
    int variable = 50;
    MValueInt value(MValueInt::Storage::Binding(&variable), 0, 10);
    EXPECT_EQ(variable, 10);
    // The default is the 50 from before the clamp, so the value, now 10, does not count as
    // default.
    EXPECT_EQ(value.GetDefault(), 50);
    EXPECT_FALSE(value.IsDefault());
    // The default of 50 is clamped to 10 again: the variable stays where it was although the call
    // returns true.
    EXPECT_TRUE(value.SetDefault());
    EXPECT_EQ(variable, 10);
    variable = -3; // changed behind the value's back
    // A direct write bypasses the clamp. The ratio of -3 still reads as 0, and EnsureRange then
    // puts the variable itself back into the range.
    EXPECT_DOUBLE_EQ(value.GetRatio(), 0);
    value.EnsureRange();
    EXPECT_EQ(variable, 0);
}

TEST(MValueNumber, StoringWritesOnlyChangesAndLoadingKeepsTheChangedFlag)
{
    MXmlItem element("settings");
    MValueInt value(MValueInt::Storage::Value(3), 0, 10);
    MXmlStore saving(element, MXmlStore::kStoring);
    // The value is still the 3 it was created with, so no attribute is written.
    value.Store(saving);
    EXPECT_FALSE(element.HasAttribute("value"));
    value.Set(8);
    value.Store(saving);
    ASSERT_TRUE(element.HasAttribute("value"));
    EXPECT_EQ(Utf8(element.GetAttribute().GetString()), "8");

    MValueInt loaded(MValueInt::Storage::Value(3), 0, 10);
    loaded.SetChanged(false);
    MXmlStore loading(element, 0);
    loaded.Store(loading);
    EXPECT_EQ(loaded.Get(), 8);
    EXPECT_FALSE(loaded.IsChanged());

    MXmlItem empty("settings");
    MXmlStore loadingEmpty(empty, 0);
    // A missing attribute means the default, which matches leaving an untouched value out when
    // storing. Going back to 3 this way marks the value changed, whereas loading the 8 did not.
    loaded.Store(loadingEmpty);
    EXPECT_EQ(loaded.Get(), 3);
    EXPECT_TRUE(loaded.IsChanged());

    // The id of the definition names the attribute.
    MValueInt named = IntFrom({{"id", "gain"}, {"max", "9"}, {"value", "4"}});
    named.Set(6);
    MXmlItem other("settings");
    MXmlStore savingOther(other, MXmlStore::kStoring);
    named.Store(savingOther);
    EXPECT_TRUE(other.HasAttribute("gain"));
    EXPECT_FALSE(other.HasAttribute("value"));
}

// An empty range has no ratio to divide by: every ratio is 0, never a NaN.
TEST(MValueNumber, AnEmptyRangeGivesRatioZero)
{
    MValueDouble value(MValueDouble::Storage::Value(3), 3, 3);
    EXPECT_EQ(value.ValueToRatio(3), 0);
    EXPECT_EQ(value.ValueToRatio(5), 0);
    EXPECT_EQ(value.GetRatio(), 0);
    EXPECT_EQ(value.ParseRatioText("4"), 0);
    MValueInt integer(MValueInt::Storage::Value(3), 3, 3);
    EXPECT_EQ(integer.ValueToRatio(3), 0);
    EXPECT_EQ(integer.GetAvailableValueCount(), 1);
    // The index is cut to the last one, the 3 already held, so nothing changes and the result is
    // false.
    EXPECT_FALSE(integer.SetAvailableValue(5));
    EXPECT_EQ(integer.Get(), 3);
}

// The count of available integers is worked out in 128 bits and saturates at the int range.
TEST(MValueNumber, AvailableCountsSaturateInsteadOfWrapping)
{
    EXPECT_EQ(MValueInt(MValueInt::Storage::Value(0), INT_MIN, INT_MAX).GetAvailableValueCount(), INT_MAX);
    // 0..INT_MAX - 1 holds exactly INT_MAX values, the largest count that fits. The next line, one
    // value shorter, shows that the limit does not set in early.
    EXPECT_EQ(MValueInt(MValueInt::Storage::Value(0), 0, INT_MAX - 1).GetAvailableValueCount(), INT_MAX);
    EXPECT_EQ(MValueInt(MValueInt::Storage::Value(0), 0, INT_MAX - 2).GetAvailableValueCount(), INT_MAX - 1);
    // 0..2^33 has the same low halves as 0..0, which counted 1.
    EXPECT_EQ(MValueInt64(MValueInt64::Storage::Value(0), 0, 1ll << 33).GetAvailableValueCount(), INT_MAX);
    // The full range holds 2^64 values, one more than an unsigned 64-bit number can express.
    EXPECT_EQ(MValueInt64(MValueInt64::Storage::Value(0), LLONG_MIN, LLONG_MAX).GetAvailableValueCount(),
              INT_MAX);
    EXPECT_EQ(MValueInt16(MValueInt16::Storage::Value(0), -32768, 32767).GetAvailableValueCount(), 65536);
    // Reversed bounds give 4 - 5 + 1 = 0 values.
    EXPECT_EQ(MValueInt(MValueInt::Storage::Value(0), 5, 4).GetAvailableValueCount(), 0);
}

// Steps near the type's ends are added in a wider type and clamped, never wrapped.
TEST(MValueNumber, StepsAtTheTypesEndsClampInsteadOfWrapping)
{
    MValueInt full(MValueInt::Storage::Value(INT_MAX - 3), INT_MIN, INT_MAX);
    // The next step relies on this: only an increment above the 3 left to the end makes the
    // addition pass INT_MAX.
    EXPECT_GT(full.GetIncrement(), 3);
    EXPECT_TRUE(full.UpDown(1, 0));
    EXPECT_EQ(full.Get(), INT_MAX);
    // INT_MIN has no positive counterpart in an int, and a quarter of it times the increment lies
    // far below the range.
    EXPECT_TRUE(full.Increase(INT_MIN));
    EXPECT_LT(full.Get(), INT_MAX);
    full.Set(INT_MIN + 1);
    EXPECT_TRUE(full.UpDown(-1, 62));
    EXPECT_EQ(full.Get(), INT_MIN);

    MValueInt64 wide(MValueInt64::Storage::Value(LLONG_MAX - 1), LLONG_MIN, LLONG_MAX);
    // LLONG_MAX doubled 62 times is close to 2^125, which a signed 128-bit number still holds.
    wide.SetIncrements(LLONG_MAX, LLONG_MAX);
    EXPECT_TRUE(wide.UpDown(1, 62));
    EXPECT_EQ(wide.Get(), LLONG_MAX);
    EXPECT_TRUE(wide.Increase(INT_MIN));
    EXPECT_EQ(wide.Get(), LLONG_MIN);
    // LLONG_MAX has no exact double. The nearest is 2^63, one past the end, so a plain conversion
    // back would overflow.
    EXPECT_TRUE(wide.SetRatio(1));
    EXPECT_EQ(wide.Get(), LLONG_MAX);
    EXPECT_TRUE(wide.SetRatio(0));
    EXPECT_EQ(wide.Get(), LLONG_MIN);
    // The exact middle is -0.5. Doubles just below 2^63 lie 1024 apart, hence the wide tolerance.
    EXPECT_TRUE(wide.SetRatio(0.5));
    EXPECT_NEAR(static_cast<double>(wide.Get()), 0, 1e4);

    MValueInt16 narrow(MValueInt16::Storage::Value(32760), -32768, 32767);
    narrow.SetIncrements(1000, 30000);
    // Three shifts make 8000, below the maximal 30000; 32760 + 8000 = 40760 is past the 16-bit end
    // and is clamped.
    EXPECT_TRUE(narrow.UpDown(1, 3));
    EXPECT_EQ(narrow.Get(), 32767);
}

// Texts and ratios from users and files that name no number keep the value inside its range.
TEST(MValueNumber, BadNumbersStayInRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 1e999 is too large for a double and 1e-400 too small. Each text gets new values, so no
    // earlier result carries over, and goes through both the typed and the stored reading.
    for (const char* text : {"", "nan", "inf", "-inf", "1e999", "-1e999", "abc", "1e-400"}) {
        MValueDouble value(MValueDouble::Storage::Value(0.5), 0, 1);
        value.SetText_(text);
        EXPECT_TRUE(value.Get() >= 0 && value.Get() <= 1) << text;
        value.ParseString(text);
        EXPECT_TRUE(value.Get() >= 0 && value.Get() <= 1) << text;
        MValueFloat single(MValueFloat::Storage::Value(0.5f), -1, 1);
        single.SetText_(text);
        EXPECT_TRUE(single.Get() >= -1 && single.Get() <= 1) << text;
        MValueInt integer(MValueInt::Storage::Value(5), 0, 10);
        integer.ParseString(text);
        EXPECT_TRUE(integer.Get() >= 0 && integer.Get() <= 10) << text;
    }
    MValueDouble value(MValueDouble::Storage::Value(0.5), 0, 1);
    // Comparisons with NaN are false, so a plain clamp could let it through; it has to end up at
    // the minimum.
    value.SetRatio(nan);
    EXPECT_EQ(value.Get(), 0);
    EXPECT_EQ(value.ValueToRatio(nan), 0);
    value.SetRatio(inf);
    EXPECT_EQ(value.Get(), 1);
    MValueInt integer(MValueInt::Storage::Value(5), 0, 10);
    integer.SetRatio(nan);
    EXPECT_EQ(integer.Get(), 0);
    // A number this large cannot be converted to an int, so it must be clamped before the
    // conversion.
    integer.SetRatio(1e300);
    EXPECT_EQ(integer.Get(), 10);
    double variable = nan;
    // With a minimum of -2 it shows that NaN becomes the minimum and not simply 0.
    MValueDouble bound(MValueDouble::Storage::Binding(&variable), -2, 2);
    EXPECT_EQ(variable, -2);

    // Non-finite bounds and numbers in a definition are ignored.
    MValueDouble defined(MValueDouble::Storage::Value(0), 0, 1);
    defined.LoadDefinition(*Element({{"min", "-inf"}, {"max", "nan"}, {"value", "inf"}}));
    EXPECT_EQ(defined.GetMinimum(), 0);
    EXPECT_EQ(defined.GetMaximum(), 1);
    EXPECT_EQ(defined.Get(), 0);
}

TEST(MValueNumber, RatioArraysMatchTheSingleConversion)
{
    MValueDouble value(MValueDouble::Storage::Value(0), -2, 6);
    double ratios[5] = {0, 0.25, 0.5, 0.75, 1};
    float single[5] = {0, 0.25f, 0.5f, 0.75f, 1};
    // The arrays are converted in place. Quarters are exact in float and double, so they match i *
    // 0.25 without rounding; 0.25 in -2..6 gives 0.
    value.RatioToValueArray(ratios, 5);
    value.RatioToValueArray(single, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(ratios[i], value.RatioToValue(i * 0.25));
        EXPECT_FLOAT_EQ(single[i], static_cast<float>(value.RatioToValue(i * 0.25)));
    }
}

TEST(MValueNumber, StoredTextsPerInstance)
{
    // A stored float has eight decimals where the shown text has four; the double below is stored
    // with ten.
    EXPECT_EQ(Utf8(MValueFloat(MValueFloat::Storage::Value(0.1f), 0, 1).GetString()), "0.10000000");
    EXPECT_EQ(Utf8(MValueFloat(MValueFloat::Storage::Value(0.1f), 0, 1).GetText()), "0.1000");
    EXPECT_EQ(Utf8(MValueDouble(MValueDouble::Storage::Value(1.0 / 3), 0, 1).GetString()), "0.3333333333");
    EXPECT_EQ(Utf8(MValueInt64(MValueInt64::Storage::Value(-5000000000ll), LLONG_MIN, 0).GetString()),
              "-5000000000");
}
