// List and enum values: texts, steps, the index of a ratio, definitions, and the range clamps
// on available values and on indexes read from a caller's variable or a file.
#include "gui/values/MTempoSync.h"
#include "gui/values/MValueEnum.h"
#include "gui/values/MValueList.h"
#include "kernel/MStringList.h"
#include "xml/MXmlStore.h"

#include "tests/gui/values/ValueTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// 8-bit texts: "\xe9" is é.
const char* const kFour[] = {"Alpha", "B\xe9ta", "gamma", "Delta"};

// Pass a count that matches kFour: the value indexes the array by that count. kFour has static
// storage, so returned values can outlive this call.
MValueStaticStringList FourAt(int index)
{
    return MValueStaticStringList(MTypeStorage<int, int>::Value(index), kFour, 4);
}

// E can't be deduced from the attributes, so callers name it. An empty list still goes through
// LoadDefinition, which is how the tests below see an enum's built-in current and default members.
template <class E>
MValueEnumT<E> EnumFrom(std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    MValueEnumT<E> value;
    value.LoadDefinition(*Element(attributes));
    return value;
}

} // namespace

TEST(MValueList, StepsThroughTheTempoSyncNames)
{
    // Names + 1 leaves out the first table entry, so index 0 here is Names[1] and the valid
    // indexes are 0 to 38. The constructor's index also becomes the default, hence IsDefault right
    // away.
    MValueStaticStringList sync(MTypeStorage<int, int>::Value(16), MTempoSyncFromShortest::Names + 1, 39);
    EXPECT_TRUE(sync.IsDefault());
    EXPECT_EQ(Utf8(sync.GetText()), "1/4");
    EXPECT_TRUE(sync.UpDown(1, 3));
    EXPECT_EQ(sync.GetIndex(), 17);
    EXPECT_TRUE(sync.SetAvailableValue(38));
    // 38 is the last index, so stepping up has nowhere to go and both calls report false.
    EXPECT_FALSE(sync.UpDown(1, 0));
    EXPECT_FALSE(sync.Increase(8));
    // The argument of Increase is not a count of steps: -3 moves one index (38 to 37), while 8 in
    // either direction moves two (37 to 35 and back).
    EXPECT_TRUE(sync.Increase(-3));
    EXPECT_EQ(sync.GetIndex(), 37);
    EXPECT_TRUE(sync.Increase(-8));
    EXPECT_EQ(sync.GetIndex(), 35);
    EXPECT_TRUE(sync.Increase(8));
    EXPECT_EQ(sync.GetIndex(), 37);
    // The return value and the changed flag are separate results: a zero increase returns false
    // yet still sets the flag.
    sync.SetChanged(false);
    EXPECT_FALSE(sync.Increase(0));
    EXPECT_TRUE(sync.IsChanged());
}

TEST(MValueList, TextsMatchIgnoringCaseAndDiacritics)
{
    MValueStaticStringList value = FourAt(0);
    EXPECT_TRUE(value.SetText_("BETA"));
    EXPECT_EQ(value.GetIndex(), 1);
    EXPECT_EQ(Utf8(value.GetText()), "Béta");
    value.SetChanged(false);
    // Only a whole text matches. A prefix, a longer word, the empty text and an unknown word each
    // return false and leave both the index and the changed flag alone.
    for (const char* text : {"Gam", "gammas", "", "nothing"}) {
        EXPECT_FALSE(value.SetText_(text)) << text;
        EXPECT_FALSE(value.IsChanged());
    }
    EXPECT_EQ(value.GetIndex(), 1);
    // "delta" is index 3 of 0 to 3, so its ratio is 3/3. An unknown text gives 0, which can't be
    // told apart from a match on the first text.
    EXPECT_DOUBLE_EQ(value.ParseRatioText("delta"), 1);
    EXPECT_DOUBLE_EQ(value.ParseRatioText("nothing"), 0);
}

TEST(MValueList, RatiosPickTheNearestIndexWithHalvesToEven)
{
    MValueStaticStringList value = FourAt(0);
    // The expected indexes follow ratio * 4 - 0.5, rounded with halves to even and then clamped to
    // 0 to 3. So 0.25 gives 0.5 and picks 0, 0.5 gives 1.5 and picks 2, 0.75 gives 2.5 and picks
    // 2, and 1.0 gives 3.5, rounds to 4 and is clamped to 3.
    for (const auto& [ratio, index] :
         {std::pair{0.25, 0}, {0.5, 2}, {0.75, 2}, {1.0, 3}, {0.0, 0}, {-3.0, 0}, {7.0, 3}, {0.3, 1}}) {
        value.SetRatio(ratio);
        EXPECT_EQ(value.GetIndex(), index) << ratio;
    }
    value.SetAvailableValue(1);
    // Reading divides by the last index, not by the count: 1/3 here. GetRatioText only looks up
    // the text for a ratio (0.9 * 4 - 0.5 = 3.1, so index 3) and leaves the selection at 1.
    EXPECT_DOUBLE_EQ(value.GetRatio(), 1.0 / 3);
    EXPECT_EQ(Utf8(value.GetRatioText(0.9)), "Delta");
    EXPECT_EQ(value.GetIndex(), 1);
    // Every index survives the trip through its own ratio.
    for (int i = 0; i < 4; ++i) {
        // Reading and setting use different scales, yet they agree: index i has ratio i/3, which
        // maps to i + i/3 - 0.5, never more than half an index away. The two ends land exactly on
        // a half and depend on the rounding and the clamp.
        value.SetAvailableValue(i);
        value.SetRatio(value.GetRatio());
        EXPECT_EQ(value.GetIndex(), i);
    }
    // The loop leaves index 3 selected, so the 0 below shows that NaN really moves the selection
    // to the first text.
    value.SetRatio(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(value.GetIndex(), 0);
}

TEST(MValueList, OneOrNoTexts)
{
    // With one text the last index is 0, so index / last index would be 0/0; the ratio is expected
    // to be 0 instead. The start index 5 reads as 0, and GetRatioText gives the empty text, not
    // "Alpha".
    MValueStaticStringList one(MTypeStorage<int, int>::Value(5), kFour, 1);
    EXPECT_EQ(one.GetIndex(), 0);
    EXPECT_EQ(one.GetRatio(), 0);
    EXPECT_EQ(Utf8(one.GetRatioText(0.7)), "");
    EXPECT_EQ(one.ParseRatioText("Alpha"), 0);

    const MStringList empty;
    MValueStringList none(MTypeStorage<int, int>::Value(3), empty);
    EXPECT_EQ(none.GetIndex(), 0);
    EXPECT_EQ(Utf8(none.GetText()), "");
    // GetIndex already reads 0 for the start index 3, but EnsureRange still sets the changed flag
    // on an empty list.
    none.SetChanged(false);
    none.EnsureRange();
    EXPECT_TRUE(none.IsChanged());
    EXPECT_EQ(Utf8(none.GetAvailableValueContent(0).GetText()), "");
    EXPECT_FALSE(none.SetAvailableValue(2));
}

// A stale menu index or a caller's corrupt index never reads past the texts.
TEST(MValueList, IndexesOutsideTheListAreClamped)
{
    MValueStaticStringList value = FourAt(2);
    // Both calls return true because the clamped index differs from the current one: 2 to 3, then
    // 3 to 0.
    EXPECT_TRUE(value.SetAvailableValue(40));
    EXPECT_EQ(value.GetIndex(), 3);
    EXPECT_TRUE(value.SetAvailableValue(INT_MIN));
    EXPECT_EQ(value.GetIndex(), 0);
    EXPECT_EQ(Utf8(value.GetAvailableValueContent(99).GetText()), "Delta");
    EXPECT_EQ(Utf8(value.GetAvailableValueContent(-1).GetText()), "Alpha");

    // A bound value keeps its index in the caller's variable, which can change behind its back.
    // Checking the range at construction is therefore not enough; each read has to clamp, as 1000
    // reading as index 3 shows.
    int variable = 1;
    MValueStaticStringList bound(MTypeStorage<int, int>::Binding(&variable), kFour, 4);
    variable = 1000;
    EXPECT_EQ(Utf8(bound.GetText()), "Delta");
    EXPECT_DOUBLE_EQ(bound.GetRatio(), 1);
    // Adding a step to INT_MAX, or subtracting one from INT_MIN, would overflow a signed int, so
    // the index must be brought into range before stepping. The result is written back and counts
    // as a move, although the value already read as the last or first index.
    variable = INT_MAX;
    EXPECT_TRUE(bound.UpDown(1, 0));
    EXPECT_EQ(variable, 3);
    variable = INT_MIN;
    EXPECT_TRUE(bound.Increase(-8));
    EXPECT_EQ(variable, 0);
}

TEST(MValueList, ACopyKeepsItsOwnIndexOrTheCallersVariable)
{
    MValueStaticStringList original = FourAt(1);
    MValueStaticStringList copy(original);
    copy.SetAvailableValue(3);
    EXPECT_EQ(original.GetIndex(), 1);
    // Copying a bound value copies the binding, not the number: the copy writes to the same
    // variable, which has to outlive both values.
    int variable = 2;
    MValueStaticStringList bound(MTypeStorage<int, int>::Binding(&variable), kFour, 4);
    MValueStaticStringList boundCopy(bound);
    boundCopy.SetAvailableValue(0);
    EXPECT_EQ(variable, 0);
}

TEST(MValueList, StoresTheChosenText)
{
    MStringList names;
    names.Add("small");
    names.Add("medium");
    names.Add("large");
    MValueStringList value(MTypeStorage<int, int>::Value(1), names);
    MXmlItem element("settings");
    // One store object serves both saves. The first writes no attribute because index 1 is still
    // the default; the second writes the text, not the index.
    MXmlStore saving(element, MXmlStore::kStoring);
    value.Store(saving);
    EXPECT_FALSE(element.HasAttribute("value"));
    value.SetAvailableValue(2);
    value.Store(saving);
    EXPECT_EQ(Utf8(element.GetAttribute("value", "")), "large");

    MValueStringList loaded(MTypeStorage<int, int>::Value(1), names);
    MXmlStore loading(element, 0);
    loaded.Store(loading);
    EXPECT_EQ(loaded.GetIndex(), 2);
    // An unknown stored text keeps the current index 2. It falls back neither to the default 1 nor
    // to 0.
    MVariant unknown;
    unknown.SetString("huge");
    element.SetAttribute("value", unknown);
    loaded.Store(loading);
    EXPECT_EQ(loaded.GetIndex(), 2);
}

TEST(MValueEnum, DefinitionsSelectMembersByName)
{
    // Names match in any case. On a fresh value, an unknown or empty name gives Window.
    EXPECT_EQ(EnumFrom<MControlType::Enum>({{"value", "BuTToN"}}).Get(), MControlType::Button);
    EXPECT_EQ(EnumFrom<MControlType::Enum>({{"value", "nothing"}}).Get(), MControlType::Window);
    EXPECT_EQ(EnumFrom<MControlType::Enum>({{"value", ""}}).Get(), MControlType::Window);

    const auto icon = EnumFrom<MStdIcon::Enum>({});
    EXPECT_EQ(icon.Get(), MStdIcon::Left);
    EXPECT_TRUE(icon.IsDefault());

    // The initial member and the default can differ: without attributes this enum starts at Text
    // while its default is Shape, so it is not at its default until SetDefault moves it.
    auto color = EnumFrom<MStdColor::Enum>({});
    EXPECT_EQ(color.Get(), MStdColor::Text);
    EXPECT_EQ(color.GetDefaultIndex(), MStdColor::Shape);
    EXPECT_FALSE(color.IsDefault());
    EXPECT_TRUE(color.SetDefault());
    EXPECT_EQ(Utf8(color.GetText()), "shape");

    // "default" alone sets both the default and the current member; a "value" beside it replaces
    // only the current one.
    const auto font = EnumFrom<MStdFont::Enum>({{"default", "bold"}});
    EXPECT_EQ(font.Get(), MStdFont::Bold);
    EXPECT_TRUE(font.IsDefault());
    const auto both = EnumFrom<MStdFont::Enum>({{"default", "bold"}, {"value", "small"}});
    EXPECT_EQ(both.Get(), MStdFont::Small);
    EXPECT_EQ(both.GetDefaultIndex(), MStdFont::Bold);

    const auto layout = EnumFrom<MHorizontalObjectLayout::Enum>({{"value", "center"}});
    EXPECT_EQ(layout.Get(), MHorizontalObjectLayout::Center);
    const auto named = EnumFrom<MCaptionType::Enum>({{"id", "caption"}});
    EXPECT_EQ(Utf8(named.GetId()), "caption");
}

TEST(MValueEnum, StepsRatiosAndTexts)
{
    auto caption = EnumFrom<MCaptionType::Enum>({{"value", "large"}});
    EXPECT_FALSE(caption.UpDown(1, 3));
    caption.SetAvailableValue(0);
    EXPECT_FALSE(caption.UpDown(-1, 0));

    // Steps scale as they do for lists: 3 moves to index 1, 8 moves two further to 3, and -12 goes
    // back to 0.
    auto language = EnumFrom<MLocale::Language::Enum>({});
    EXPECT_TRUE(language.Increase(3));
    EXPECT_EQ(language.GetIndex(), 1);
    EXPECT_TRUE(language.Increase(8));
    EXPECT_EQ(language.GetIndex(), 3);
    EXPECT_TRUE(language.Increase(-12));
    EXPECT_EQ(language.GetIndex(), 0);
    language.SetChanged(false);
    EXPECT_FALSE(language.Increase(0));
    EXPECT_TRUE(language.IsChanged());
    EXPECT_EQ(language.GetAvailableValueCount(), 142);
    EXPECT_EQ(Utf8(language.GetAvailableValueContent(31).GetText()), "English");

    auto check = EnumFrom<MCheckBoxState::Enum>({});
    for (const auto& [name, ratio] : {std::pair{"off", 0.0}, {"on", 0.5}, {"grayed", 1.0}}) {
        check.SetText_(name);
        EXPECT_EQ(check.GetRatio(), ratio);
    }
    // Same mapping as for lists, with three members: 0.4 * 3 - 0.5 = 0.7, so index 1. For 0.9
    // below it is 2.2, so "grayed", and looking that up leaves Off selected.
    check.SetRatio(0.4);
    EXPECT_EQ(check.Get(), MCheckBoxState::On);
    check.SetRatio(1.0);
    EXPECT_EQ(check.Get(), MCheckBoxState::Grayed);
    check.SetAvailableValue(0);
    EXPECT_EQ(Utf8(check.GetRatioText(0.9)), "grayed");
    EXPECT_EQ(check.Get(), MCheckBoxState::Off);

    const auto priority = EnumFrom<MThread::Priority::Enum>({});
    EXPECT_EQ(priority.ParseRatioText("Critical"), 1.0);
    // Empty text gives this enum the ratio 0.5, not the 0 that lists return for a text they don't
    // know.
    EXPECT_EQ(priority.ParseRatioText(""), 0.5);
}

// Every name of every table selects its own member, in any case, and is stored by that name.
TEST(MValueEnum, EveryNameOfEveryTableRoundTrips)
{
    // Takes any enum value type by value and builds a fresh Value for each name, so an earlier
    // selection can't make a failed parse pass. Members without a name also skip the ratio check.
    auto check = [](auto value) {
        using Value = decltype(value);
        for (int i = 0; i < value.GetAvailableValueCount(); ++i) {
            value.SetAvailableValue(i);
            const MStringT<60> name = value.GetString();
            if (name.IsEmpty())
                continue; // the two drop cursors have no name
            Value back;
            back.ParseString(MStringT<60>(Utf8(name).c_str()));
            EXPECT_EQ(back.GetIndex(), i) << Utf8(name);
            std::string upper = Utf8(name);
            // std::toupper is undefined for negative values other than EOF, which a plain char may
            // hold, so the cast to unsigned char has to stay.
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            back.ParseString(MStringT<60>(upper.c_str()));
            EXPECT_EQ(back.GetIndex(), i) << upper;
            back.SetAvailableValue(i);
            back.SetRatio(back.GetRatio());
            EXPECT_EQ(back.GetIndex(), i);
        }
    };
    // Tables are listed by hand; a new enum is covered only once it has a line here.
    check(MValueEnumT<MStdIcon::Enum>());
    check(MValueEnumT<MStdBitmap::Enum>());
    check(MValueEnumT<MStdCursor::Enum>());
    check(MValueEnumT<MStdFont::Enum>());
    check(MValueEnumT<MStdColor::Enum>());
    check(MValueEnumT<MHorizontalObjectLayout::Enum>());
    check(MValueEnumT<MVerticalObjectLayout::Enum>());
    check(MValueEnumT<MLocale::Language::Enum>());
    check(MValueEnumT<MLocale::Country::Enum>());
    check(MValueEnumT<MThread::Priority::Enum>());
    check(MValueEnumT<MControlType::Enum>());
    check(MValueEnumT<MCaptionType::Enum>());
    check(MValueEnumT<MModalValue::Enum>());
    check(MValueEnumT<MCheckBoxState::Enum>());
}

// The cursor enum has 16 members and 14 names: the two drop cursors show the empty text and
// select nothing by name, and no text reaches past the table.
TEST(MValueEnum, TheDropCursorsHaveNoName)
{
    // The static parse returns -1 when nothing matches, the empty text included; 13 is the last
    // index with a name.
    EXPECT_EQ(MStdCursor::ParseString("hollow"), 13);
    EXPECT_EQ(MStdCursor::ParseString(""), -1);
    EXPECT_EQ(MStdCursor::ParseString("dropallowed"), -1);
    MValueEnumT<MStdCursor::Enum> cursor;
    EXPECT_EQ(cursor.GetAvailableValueCount(), 16);
    EXPECT_TRUE(cursor.SetAvailableValue(15));
    EXPECT_EQ(cursor.Get(), MStdCursor::DropRefused);
    EXPECT_EQ(Utf8(cursor.GetText()), "");
    // Ratio 1 maps to the last of the 16 members, not the last of the 14 names, so the text is
    // empty.
    EXPECT_EQ(Utf8(cursor.GetRatioText(1)), "");
    EXPECT_EQ(Utf8(cursor.GetAvailableValueContent(14).GetText()), "");
    EXPECT_EQ(Utf8(cursor.GetAvailableValueContent(13).GetText()), "hollow");
    cursor.ParseString(cursor.GetString()); // the empty text selects the parse default
    EXPECT_EQ(cursor.Get(), MStdCursor::Arrow);
}

TEST(MValueEnum, StoredNamesAndOutOfRangeIndexes)
{
    auto font = EnumFrom<MStdFont::Enum>({});
    font.SetAvailableValue(4);
    MXmlItem element("settings");
    MXmlStore saving(element, MXmlStore::kStoring);
    font.Store(saving);
    EXPECT_EQ(Utf8(element.GetAttribute("value", "")), "large1");
    // Replaces the saved name with its upper-case form, so loading has to ignore case for
    // attributes read from a file too.
    MVariant upper;
    upper.SetString("LARGE1");
    element.SetAttribute("value", upper);
    MValueEnumT<MStdFont::Enum> loaded;
    MXmlStore loading(element, 0);
    loaded.Store(loading);
    EXPECT_EQ(loaded.Get(), MStdFont::Large1);

    MValueEnumT<MStdFont::Enum> clamped;
    // Selecting clamps to the first or last member, and looking up content clamps the same way: -7
    // shows "normal" without changing the selection.
    EXPECT_TRUE(clamped.SetAvailableValue(1000));
    EXPECT_EQ(clamped.Get(), MStdFont::Large4);
    EXPECT_EQ(Utf8(clamped.GetAvailableValueContent(-7).GetText()), "normal");
    EXPECT_TRUE(clamped.SetAvailableValue(-1));
    EXPECT_EQ(clamped.Get(), MStdFont::Normal);
}
