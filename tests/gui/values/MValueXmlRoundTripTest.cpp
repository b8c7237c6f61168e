// Every value type stored as one attribute, written as XML text, read by Python's etree and by
// our reader, and loaded back equal; values at their defaults write nothing; texts that etree
// writes (names in other cases, odd numbers) load into range.
#include "gui/values/MTempoSync.h"
#include "gui/values/MValueEnum.h"
#include "gui/values/MValueList.h"
#include "gui/values/MValueUnits.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include "tests/gui/values/ValueTestSupport.h"
#include "tests/kernel/TestCommand.h"
#include "tests/kernel/TestStreams.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The array length and the count of 3 passed for the "list" entry below must stay equal, and the
// first name is the default since that entry starts at 0.
const char* const kSizes[] = {"small", "medium", "large"};

/// A fresh value of each type at its default (its id set by the caller).
const std::vector<std::pair<std::string, std::function<std::unique_ptr<MValue>()>>>& Makers()
{
    // Built once, on the first call. Each entry holds a maker instead of a value, so a test can
    // ask for as many independent sets as it needs. The key becomes the value's id and so its XML
    // attribute name: it must be unique, valid as an XML name, and the same as the names used in
    // the foreign document below.
    static const std::vector<std::pair<std::string, std::function<std::unique_ptr<MValue>()>>> makers = {
        {"int", [] { return std::make_unique<MValueInt>(MValueInt::Storage::Value(3), -100, 100); }},
        {"int64",
         [] {
             // The limits of plus and minus 1099511627776 need more than 32 bits, so a number
             // narrowed on its way through the text would not come back equal. The ll suffix
             // matters, as an int cannot be shifted by 40.
             return std::make_unique<MValueInt64>(MValueInt64::Storage::Value(0), -(1ll << 40), 1ll << 40);
         }},
        {"int16", [] { return std::make_unique<MValueInt16>(MValueInt16::Storage::Value(0), -300, 300); }},
        {"float", [] { return std::make_unique<MValueFloat>(MValueFloat::Storage::Value(0.25f), 0, 1); }},
        {"double", [] { return std::make_unique<MValueDouble>(MValueDouble::Storage::Value(0), -1, 1); }},
        {"stepdouble",
         [] { return std::make_unique<MValueStepDouble>(MValueStepDouble::Storage::Value(0), 0, 1); }},
        {"percents",
         [] { return std::make_unique<MValuePercents>(MValuePercents::Storage::Value(0), 0, 1); }},
        {"percentsco",
         [] { return std::make_unique<MValuePercentsCO>(MValuePercentsCO::Storage::Value(0), -1, 1); }},
        {"degrees",
         [] { return std::make_unique<MValueDegrees01>(MValueDegrees01::Storage::Value(0), -1, 1); }},
        {"timems", [] { return std::make_unique<MValueTimeMS>(MValueTimeMS::Storage::Value(1), 0, 1); }},
        {"timepower",
         [] {
             return std::make_unique<MValueTimeMSPower>(MValueTimeMSPower::Storage::Value(0.01), 0.0001, 1);
         }},
        {"frequency",
         [] { return std::make_unique<MValueFrequency>(MValueFrequency::Storage::Value(1000), 20, 20000); }},
        {"frequencylinear",
         [] { return std::make_unique<MValueFrequencyLinear>(MValueFrequencyLinear::Storage::Value(1000)); }},
        {"frequencylog",
         [] {
             // The three numbers are base-10 logarithms: of 440 for the default, and of 20 and
             // 20000 for the limits, which are the limits of the "frequency" entry above.
             return std::make_unique<MValueFrequencyLog>(
                 MValueFrequencyLog::Storage::Value(2.6434526764861874), 1.3010299956639813,
                 4.301029995663981);
         }},
        {"volume", [] { return std::make_unique<MValueVolume>(MValueVolume::Storage::Value(1), 0, 1); }},
        {"panorama",
         [] { return std::make_unique<MValuePanorama>(MValuePanorama::Storage::Value(0), -1, 1); }},
        {"pitch", [] { return std::make_unique<MValuePitch>(MValuePitch::Storage::Value(0), -12, 12); }},
        {"shape",
         [] {
             return std::make_unique<MValueSignalGeneratorShape>(
                 MValueSignalGeneratorShape::Storage::Value(5), 0, 15);
         }},
        {"sqr",
         [] {
             return std::make_unique<MValueScaleSqrT<MValueDouble>>(MValueDouble::Storage::Value(1), 1, 256);
         }},
        {"list",
         [] {
             return std::make_unique<MValueStaticStringList>(MTypeStorage<int, int>::Value(0), kSizes, 3);
         }},
        {"sync",
         [] {
             // The list begins at the second name of the table, so the table must hold at least 40
             // names for the 39 taken here. Offset and count have to change together.
             return std::make_unique<MValueStaticStringList>(MTypeStorage<int, int>::Value(16),
                                                             MTempoSyncFromShortest::Names + 1, 39);
         }},
        {"stdicon", [] { return std::make_unique<MValueEnumT<MStdIcon::Enum>>(); }},
        {"stdcolor", [] { return std::make_unique<MValueEnumT<MStdColor::Enum>>(); }},
        {"language", [] { return std::make_unique<MValueEnumT<MLocale::Language::Enum>>(); }},
        {"country", [] { return std::make_unique<MValueEnumT<MLocale::Country::Enum>>(); }},
        {"threadpriority", [] { return std::make_unique<MValueEnumT<MThread::Priority::Enum>>(); }},
        {"controltype", [] { return std::make_unique<MValueEnumT<MControlType::Enum>>(); }},
        {"checkboxstate", [] { return std::make_unique<MValueEnumT<MCheckBoxState::Enum>>(); }},
    };
    return makers;
}

/// One value of each type, named after it; SetDefault so every starts at its default.
std::vector<std::unique_ptr<MValue>> MakeAll()
{
    std::vector<std::unique_ptr<MValue>> values;
    // The order is that of the table on every call, which lets the round-trip test pair a saved
    // value with its loaded one by index.
    for (const auto& [name, make] : Makers()) {
        values.push_back(make());
        values.back()->SetId(MStringT<60>(name.c_str()));
        values.back()->SetDefault();
    }
    return values;
}

/// Each attribute as "name=value" lines, in document order.
const char* const kEtreeAttributes = R"(
import sys, xml.etree.ElementTree as ET
root = ET.fromstring(sys.stdin.buffer.read())
for name, value in root.attrib.items():
    sys.stdout.write(name + "=" + value + "\n")
)";

// Gives a second opinion on our writer: the attributes are found by a parser that shares no code
// with our reader. The result is read line by line, so it works for values without line breaks.
std::map<std::string, std::string> EtreeAttributes(const std::string& document)
{
    std::map<std::string, std::string> attributes;
    std::istringstream lines(RunPython(kEtreeAttributes, document, "values_etree"));
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first equals sign. An XML name cannot contain one, so a value that does is
        // still kept whole.
        const size_t equals = line.find('=');
        attributes[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return attributes;
}

std::string SavedText(const MXmlItem& element)
{
    BytesStream stream;
    element.SaveXML(stream, 0, 0);
    return stream.bytes;
}

} // namespace

TEST(MValueXml, ValuesAtTheirDefaultsWriteNothing)
{
    MXmlItem element("settings");
    // The flag sets the direction of Store: with kStoring a value writes itself into the element,
    // with 0 as in the tests below it reads itself from there.
    MXmlStore saving(element, MXmlStore::kStoring);
    for (const auto& value : MakeAll()) {
        // Checked before storing, so that the count of zero below cannot be blamed on a value that
        // was never at its default.
        EXPECT_TRUE(value->IsDefault()) << Utf8(value->GetId());
        value->Store(saving);
    }
    EXPECT_EQ(element.GetAttributes().GetCount(), 0);
}

TEST(MValueXml, EveryTypeRoundTripsThroughXmlText)
{
    if (!HasPython3())
        GTEST_SKIP() << "python3 is not installed";
    // Both ends of each range and two points inside it. An end can coincide with a default, as 0
    // does for "percents", so the rule that defaults are left out is tried along with the written
    // values.
    for (const double ratio : {0.0, 0.3, 0.77, 1.0}) {
        SCOPED_TRACE(ratio);
        std::vector<std::unique_ptr<MValue>> values = MakeAll();
        MXmlItem element("settings");
        MXmlStore saving(element, MXmlStore::kStoring);
        for (auto& value : values) {
            value->SetRatio(ratio);
            value->Store(saving);
        }
        // One text feeds both readers, so etree and our reader judge exactly the same bytes.
        const std::string text = SavedText(element);
        const std::map<std::string, std::string> seen = EtreeAttributes(text);

        BytesStream stream(text);
        MXmlItem read;
        read.LoadXML(stream);
        // A fresh set at the defaults, not the saved objects. A value that wrote no attribute
        // finds nothing to load and must still end up equal, which holds only because it starts
        // from the same default.
        std::vector<std::unique_ptr<MValue>> loaded = MakeAll();
        MXmlStore loading(read, 0);
        for (size_t i = 0; i < values.size(); ++i) {
            const std::string id = Utf8(values[i]->GetId());
            SCOPED_TRACE(id);
            const auto found = seen.find(id);
            // Holds in both directions: a changed value must have an attribute, and a value at its
            // default must have none.
            EXPECT_EQ(found != seen.end(), !values[i]->IsDefault());
            if (found != seen.end()) {
                EXPECT_EQ(found->second, Utf8(values[i]->GetString()));
            }
            loaded[i]->Store(loading);
            EXPECT_EQ(Utf8(loaded[i]->GetString()), Utf8(values[i]->GetString()));
            EXPECT_EQ(Utf8(loaded[i]->GetText()), Utf8(values[i]->GetText()));
            // The texts must match exactly, but the ratio gets a tolerance because the text
            // carries a limited number of digits; a float, for example, is written with eight
            // decimals.
            EXPECT_NEAR(loaded[i]->GetRatio(), values[i]->GetRatio(), 1e-7);
            EXPECT_EQ(loaded[i]->IsDefault(), values[i]->IsDefault());
        }
    }
}

// What another writer puts into a settings file: names in other cases, blanks, numbers that
// are not numbers. Loading never leaves a range, and names still find their members.
TEST(MValueXml, ForeignTextsLoadIntoRange)
{
    if (!HasPython3())
        GTEST_SKIP() << "python3 is not installed";
    // Types that the script leaves out, such as "pitch", find no attribute and keep their default,
    // yet they still go through the range check below.
    const std::string document = RunPython(R"(
import sys, xml.etree.ElementTree as ET
root = ET.Element("settings")
for name, value in [("int", "1e9"), ("int64", "-99999999999999999999"), ("int16", "70000"),
                    ("float", "nan"), ("double", "-inf"), ("stepdouble", "0.333"), ("percents", ""),
                    ("frequency", "1e999"), ("frequencylog", "-5"), ("volume", "NaN"),
                    ("list", "LARGE"), ("sync", "1/8 d"), ("stdicon", "ZoomIn"), ("stdcolor", ""),
                    ("language", "GERMAN"), ("country", "nowhere"), ("controltype", "KNOB"),
                    ("checkboxstate", " on")]:
    root.set(name, value)
sys.stdout.buffer.write(ET.tostring(root, encoding="utf-8", xml_declaration=True))
)",
                                           "", "values_foreign");
    BytesStream stream(document);
    MXmlItem element;
    element.LoadXML(stream);
    MXmlStore loading(element, 0);
    std::map<std::string, std::string> texts;
    for (auto& value : MakeAll()) {
        value->Store(loading);
        const double ratio = value->GetRatio();
        // Comparisons with NaN are false, so a ratio that became NaN fails here as well. For
        // "int64", "percents" and "volume" this is the only check, as their texts are not compared
        // below.
        EXPECT_TRUE(ratio >= 0 && ratio <= 1) << Utf8(value->GetId());
        texts[Utf8(value->GetId())] = Utf8(value->GetString());
    }
    EXPECT_EQ(texts["int"], "1"); // the leading digits, then clamped
    EXPECT_EQ(texts["int16"], "300");
    // "nan" gives zero, not the default of 0.25.
    EXPECT_EQ(texts["float"], "0.00000000");
    EXPECT_EQ(texts["double"], "-1"); // minus infinity, clamped
    // 0.333 lands on a step of the value, so fewer digits come back than were written.
    EXPECT_EQ(texts["stepdouble"], "0.33");
    // 1e999 is too large for a double; the result is the upper limit.
    EXPECT_EQ(texts["frequency"], "20000");
    // -5 lies below the lower limit of 1.3010299956639813, which is then written with nine
    // decimals.
    EXPECT_EQ(texts["frequencylog"], "1.301029996");
    // Names are matched without regard to case, and the value gives back the list's own spelling,
    // not the one in the document. The same goes for "1/8 d", "ZoomIn", "GERMAN" and "KNOB".
    EXPECT_EQ(texts["list"], "large");
    EXPECT_EQ(texts["sync"], "1/8 D");
    EXPECT_EQ(texts["stdicon"], "zoomin");
    EXPECT_EQ(texts["stdcolor"], "shape"); // empty: the parse default
    EXPECT_EQ(texts["language"], "German");
    // No country has the name "nowhere", so the value ends at "Default" instead of failing the
    // load.
    EXPECT_EQ(texts["country"], "Default");
    EXPECT_EQ(texts["controltype"], "knob");
    // The blank in " on" is not trimmed away, so the text does not count as "on".
    EXPECT_EQ(texts["checkboxstate"], "off");
}
