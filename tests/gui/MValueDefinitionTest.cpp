/*
 * Checks that the definition loader turns a value element into the right value class, first with
 * nothing but the type given and then with attributes. Each element is passed as XML text through
 * Make, and the result is cast to the expected class to read its numbers. The first test compares
 * the defaults of each listed type, and the second covers explicit values, steps, ranges and
 * unusable numbers.
 */
#include "gui/definition/MControlXmlLoader.h"
#include "gui/values/MValueUnits.h"
#include "tests/gui/DefinitionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>

namespace {

std::unique_ptr<MValue> Make(const std::string& element)
{
    // CreateValue returns a raw pointer that the caller owns, so it is wrapped at once. The parsed
    // element lives only until the end of this statement.
    return std::unique_ptr<MValue>(MCreateControlXmlLoader().CreateValue(*Definition(element)));
}

/// What a value of type holds when its element names nothing but the type.
template <class V>
void ExpectDefaults(const char* type, double state, double defaultValue, double minimum, double maximum,
                    double increment, double maximalIncrement)
{
    SCOPED_TRACE(type);
    auto made = Make(std::string("<value type=\"") + type + "\"/>");
    auto* value = dynamic_cast<V*>(made.get());
    // A wrong class ends only this helper, before the null pointer is used; the calling test goes
    // on with the next type.
    ASSERT_NE(value, nullptr);
    // The tolerance grows with the maximum, since rounding errors do too: for 20000 it is 2e-8,
    // while ranges up to 1 use 1e-12.
    const double tolerance = 1e-12 * std::max(1.0, std::abs(maximum));
    EXPECT_NEAR(static_cast<double>(value->Get()), state, tolerance);
    EXPECT_NEAR(static_cast<double>(value->GetDefault()), defaultValue, tolerance);
    EXPECT_NEAR(static_cast<double>(value->GetMinimum()), minimum, tolerance);
    EXPECT_NEAR(static_cast<double>(value->GetMaximum()), maximum, tolerance);
    EXPECT_NEAR(static_cast<double>(value->GetIncrement()), increment, 1e-9);
    EXPECT_NEAR(static_cast<double>(value->GetMaximalIncrement()), maximalIncrement, 1e-9);
    EXPECT_EQ(value->GetId().GetSTDString(), "value");
    // Values read as integers must report themselves as discrete, and floating-point ones must
    // not.
    EXPECT_EQ(value->IsDiscrete(), std::is_integral_v<decltype(value->Get())>);
}

} // namespace

TEST(ValueDefinition, EachTypeStartsWithItsDefaults)
{
    // Base-10 logarithms of 20, 440 and 20000, the scale on which the logarithmic frequency stores
    // its state and limits.
    const double log20 = 1.3010299956639813, log440 = 2.6434526764861874, log20000 = 4.301029995663981;
    ExpectDefaults<MValueInt>("int", 0, 0, 0, 1, 1, 10);
    ExpectDefaults<MValueInt>("int32", 0, 0, 0, 1, 1, 10);
    ExpectDefaults<MValueInt64>("int64", 0, 0, 0, 1, 1, 10);
    ExpectDefaults<MValueInt16>("int16", 0, 0, 0, 1, 1, 10);
    // For the floating-point types the increment is 1/4000 of the range and the maximal one ten
    // times that: 1 / 4000 = 0.00025 here, and (20000 - 20) / 4000 = 4.995 for a frequency.
    ExpectDefaults<MValueFloat>("float", 0, 0, 0, 1, 0.00025, 0.0025);
    ExpectDefaults<MValueDouble>("double", 0, 0, 0, 1, 0.00025, 0.0025);
    ExpectDefaults<MValueStepDouble>("stepdouble", 0, 0, 0, 1, 0.00025, 0.0025);
    ExpectDefaults<MValuePercents>("percents", 0, 0, 0, 1, 0.00025, 0.0025);
    ExpectDefaults<MValueSignalGeneratorShape>("signalgeneratorshape", 5, 5, 0, 15, 0.00375, 0.0375);
    // The default of 0 lies below the minimum of 20. The state is clamped to 20, while the default
    // is reported unclamped.
    ExpectDefaults<MValueFrequency>("frequency", 20, 0, 20, 20000, 4.995, 49.95);
    ExpectDefaults<MValueFrequencyLog>("frequencylog", log440, log440, log20, log20000, 0.00075, 0.0075);
    ExpectDefaults<MValueFrequencyLinear>("frequencylinear", 1000, 1000, 20, 20000, 4.995, 49.95);
    ExpectDefaults<MValueVolume>("volume", 1, 1, 0, 1, 0.00025, 0.0025);
    ExpectDefaults<MValuePanorama>("panorama", 0, 0, -1, 1, 0.0005, 0.005);
    ExpectDefaults<MValuePitch>("pitch", 0, 0, -12, 12, 0.006, 0.06);
    ExpectDefaults<MValueTimeMS>("timems", 1, 1, 0, 1, 0.00025, 0.0025);

    auto shape = Make("<value type=\"signalgeneratorshape\"/>");
    EXPECT_DOUBLE_EQ(dynamic_cast<MValueStepDouble&>(*shape).GetStep(), 0.01);
    EXPECT_DOUBLE_EQ(Make("<value type=\"panorama\"/>")->GetOrigin(), 0.5);
    auto pitch = Make("<value type=\"pitch\"/>");
    EXPECT_DOUBLE_EQ(pitch->GetOrigin(), 0.5);
    EXPECT_EQ(dynamic_cast<MValuePitch&>(*pitch).GetFormat().GetSTDString(), "{0;+.02}");
}

TEST(ValueDefinition, ElementsSetTheirValues)
{
    auto frequency = Make("<value type=\"frequency\"/>");
    // The state of 20 differs from the stored default of 0. SetDefault reports success, but the
    // clamped result is 20 again.
    EXPECT_FALSE(frequency->IsDefault());
    EXPECT_TRUE(frequency->SetDefault());
    EXPECT_DOUBLE_EQ(dynamic_cast<MValueFrequency&>(*frequency).Get(), 20);

    // The state is a logarithm, so 3 stands for 1000 and must read the same as a linear frequency
    // of 1000.
    auto log = Make("<value type=\"frequencylog\" value=\"3\"/>");
    EXPECT_EQ(log->GetText().GetSTDString(),
              MValueFrequencyLinear(MValueFrequencyLinear::Storage::Value(1000)).GetText().GetSTDString());

    auto shape = Make("<value type=\"signalgeneratorshape\" value=\"5.004\"/>");
    // The shape's own step of 0.01 applies while loading and rounds 5.004 to 5.0.
    EXPECT_DOUBLE_EQ(dynamic_cast<MValueStepDouble&>(*shape).Get(), 5.0);
    auto stepped = Make("<value type=\"signalgeneratorshape\" value=\"5.3\" step=\"0.5\" id=\"shape\"/>");
    auto& steppedShape = dynamic_cast<MValueStepDouble&>(*stepped);
    // 5.3 is no multiple of the given step of 0.5 but survives loading. Only the first Increase
    // brings the value onto the steps, at 5.5.
    EXPECT_DOUBLE_EQ(steppedShape.Get(), 5.3);
    EXPECT_TRUE(stepped->Increase(1));
    EXPECT_DOUBLE_EQ(steppedShape.Get(), 5.5);
    EXPECT_EQ(stepped->GetId().GetSTDString(), "shape");

    auto pitch = Make("<value type=\"pitch\" min=\"-24\" max=\"24\"/>");
    auto& wide = dynamic_cast<MValuePitch&>(*pitch);
    // The increment follows the range from the element: 48 / 4000 = 0.012. The format and the
    // origin in the middle are the same as for the default range.
    EXPECT_NEAR(wide.GetIncrement(), 0.012, 1e-12);
    EXPECT_EQ(wide.GetFormat().GetSTDString(), "{0;+.02}");
    EXPECT_DOUBLE_EQ(pitch->GetOrigin(), 0.5);

    auto color = Make("<value type=\"stdcolor\" value=\"blue\"/>");
    EXPECT_EQ(color->GetText().GetSTDString(), "blue");
    // Hostile numbers keep the value in its range.
    auto hostile = Make("<value type=\"int\" min=\"5\" max=\"-5\" value=\"99999999999\" inc=\"-3\"/>");
    // The minimum lies above the maximum, the value does not fit into 32 bits and the increment is
    // negative. Creating the value happens outside this check, so an exception there would fail
    // the test as well.
    EXPECT_NO_THROW(hostile->Increase(1000000));
}
