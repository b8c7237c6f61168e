#include "kernel/MKeywordFilter.h"

#include "TestStrings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FilterCase
{
    const char16_t* filter;
    const char16_t* text;
    bool passes;
};

constexpr FilterCase kFilterCases[] = {
    {u"red&blue|green", u"Blue and red", true},
    {u"red&blue|green", u"Green 1", true},
    {u"red&blue|green", u"Red 2", false},
    {u"red & blue", u"red blue", true}, // blanks belong to the terms
    {u"red & blue", u"blue red", false},
    {u"caf\u00E9", u"CAFE au lait", true},
    {u"", u"anything", true},
    {u"", u"", true},
    {u"|", u"anything", true}, // one empty alternative adds nothing
    {u"||", u"anything", true},
    {u"&&", u"anything", true}, // empty terms occur everywhere
    {u"&", u"", true},
    {u"a&&b", u"xbya", true},
    {u"a&&b", u"a", false},
    {u"a&", u"a", true}, // a trailing separator adds no term
    {u"a&", u"b", false},
    {u"a|", u"b", false}, // nor an alternative
    {u"|a", u"b", false}, // a leading empty alternative is dropped too
    {u"|a", u"a", true},
    {u"a||b", u"b", true},
    {u"a||b", u"c", false},
};

} // namespace

TEST(MKeywordFilter, PassesTextsThatMatchSomeAlternative)
{
    for (const auto& c : kFilterCases) {
        const MStringT<60> filterText = MStringT<60>::CreateUTF16(c.filter);
        const MStringT<60> text = MStringT<60>::CreateUTF16(c.text);
        SCOPED_TRACE(ToUTF8(filterText) + " | " + ToUTF8(text));
        MKeywordFilter filter;
        filter.Initialize(filterText);
        EXPECT_EQ(filter.Is(text), c.passes);
    }
}

TEST(MKeywordFilter, InitializeReplacesTheAlternatives)
{
    MKeywordFilter filter;
    EXPECT_TRUE(filter.Is("x"));
    filter.Initialize("x");
    EXPECT_TRUE(filter.Is("x"));
    filter.Initialize("y");
    EXPECT_FALSE(filter.Is("x"));
    filter.Initialize("");
    EXPECT_TRUE(filter.Is("x"));
}
