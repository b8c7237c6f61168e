/*
 * Checks how a list stores, joins and sorts its strings. Share counts show that storing a long
 * string adds a reference instead of copying its characters. Joined and sorted results are
 * compared as plain text.
 */
#include "kernel/MStringList.h"

#include "TestStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Items(const MStringList& list)
{
    std::vector<std::string> items;
    for (const MStringT<60>& item : list)
        items.push_back(ToUTF8(item));
    return items;
}

} // namespace

TEST(MStringList, HoldsCopiesOfTheGivenStrings)
{
    const MStringT<60> shared = MStringT<60>::CreateUTF16(std::u16string(80, u'x').c_str());
    // The count of 2 expected for shared is the local string plus the list's item; the temporary
    // array behind the braces is gone by then.
    const MStringList list{"a", shared, MStringT<60>()};
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list[0].GetKind(), MStringStorageKind::Literal);
    EXPECT_EQ(shared.GetShareCount(), 2);
    EXPECT_TRUE(list[2].IsEmpty());
    {
        const MStringList copy(list);
        EXPECT_EQ(shared.GetShareCount(), 3);
    }
    EXPECT_EQ(shared.GetShareCount(), 2);
}

TEST(MStringList, JoinsItemsWithTheSeparator)
{
    struct Case
    {
        MStringList list;
        MStringT<60> separator;
        const char* expected;
    };
    // Separators stand between items even when these are empty, so two empty strings give a single
    // dash.
    const Case kCases[] = {
        {{"x", "y", "z"}, ", ", "x, y, z"},
        {{}, ", ", ""},
        {{"only"}, ", ", "only"},
        {{"", ""}, "-", "-"},
        {{"a", "b"}, "", "ab"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ToUTF8(c.list.GetString(c.separator)), c.expected);
    }
    EXPECT_EQ(MStringList{}.GetString(",").GetKind(), MStringStorageKind::Literal);
}

TEST(MStringList, JoinsLongTextsWhole)
{
    // Joins around and far past the 255 characters the builder flushes at a time.
    for (const int count : {1, 42, 43, 85, 86, 500}) {
        SCOPED_TRACE(count);
        MStringList list;
        std::u16string expected;
        for (int i = 0; i < count; ++i) {
            const std::u16string item = u"w" + std::u16string(1, u'0' + i % 10) + u"\u00e9";
            list.Add(MStringT<60>::CreateUTF16(item.c_str()));
            expected += (i > 0 ? u";" : u"") + item;
        }
        const MStringT<60> joined = list.GetString(";");
        // A plain comparison keeps two texts of up to 1999 characters out of the failure message.
        EXPECT_TRUE(ToU16(joined) == expected);
    }
}

TEST(MStringList, SortsInNaturalOrderKeepingEqualItemsInPlace)
{
    // Case does not count, so track 9 and Track 9 keep their given order, and both come before
    // Track 10 because 9 is less than 10.
    MStringList list{"Track 10", "track 9", "b", "Track 9", "A", "\xe1", "Track 1"};
    list.SortAlphaNum();
    EXPECT_EQ(Items(list),
              (std::vector<std::string>{"A", "\xc3\xa1", "b", "Track 1", "track 9", "Track 9", "Track 10"}));
}
