/*
 * Checks which characters four filters let through and which key-group masks they report. One
 * table of characters is run against the filters, then the masks are read through pointers to the
 * shared interface.
 */
#include "kernel/MCharFilter.h"

#include <gtest/gtest.h>

TEST(MCharFilter, JudgesSingleCharacters)
{
    struct Case
    {
        char16_t c;
        bool alpha;
        bool integer;
        bool floating;
    };
    // '@' and '[' lie just outside A to Z, '/' and ':' just outside 0 to 9, so a range test off by
    // one fails here. The full-width zero U+FF10 must not pass as a digit.
    constexpr Case kCases[] = {
        {u'Z', true, false, false},   {u'z', true, false, false},       {u'a', true, false, false},
        {u'7', true, true, true},     {u'0', true, true, true},         {u'9', true, true, true},
        {u'-', false, true, true},    {u'.', false, false, true},       {u',', false, false, true},
        {u'+', false, false, false},  {u'e', true, false, false},       {u'_', false, false, false},
        {u' ', false, false, false},  {u'\u00e9', false, false, false}, {u'\uff10', false, false, false},
        {u'\0', false, false, false}, {u'\x1f', false, false, false},   {u'@', false, false, false},
        {u'[', false, false, false},  {u'/', false, false, false},      {u':', false, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_TRUE(MCharFilter::All.IsGoodCharacter(c.c));
        EXPECT_EQ(MCharFilter::AlphaStrict.IsGoodCharacter(c.c), c.alpha);
        EXPECT_EQ(MCharFilter::Integer.IsGoodCharacter(c.c), c.integer);
        EXPECT_EQ(MCharFilter::Float.IsGoodCharacter(c.c), c.floating);
    }
}

TEST(MCharFilter, OffersKeyGroupsThroughTheInterface)
{
    const MCharFilter::Interface* filters[] = {&MCharFilter::All, &MCharFilter::AlphaStrict,
                                               &MCharFilter::Integer, &MCharFilter::Float};
    // Same order as the filters above; Float's 0x06 is Integer's 0x02 with one more bit.
    constexpr int kMasks[] = {0x17, 0x03, 0x02, 0x06};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(filters[i]->GetCharacterMask(), kMasks[i]);
}
