/*
 * Checks that MStringBuilder delivers characters to its target in order, whether they go out
 * during appending, on Flush or when the builder ends. The target is read after Flush or after the
 * builder's scope, since appended characters may still be buffered before that.
 */
#include "kernel/MStringBuilder.h"

#include "TestStrings.h"

#include <gtest/gtest.h>

#include <string>

TEST(MStringBuilder, AppendsEveryCharacterAcrossFlushes)
{
    // The counts lie on both sides of 255 and of 510, with 0 for a Flush without characters.
    for (const int count : {0, 1, 254, 255, 256, 510, 511, 1000}) {
        SCOPED_TRACE(count);
        MStringT<60> target("head:");
        std::u16string expected = u"head:";
        {
            MStringBuilder builder(target);
            for (int i = 0; i < count; ++i) {
                // One character in seven lies above 0xFF, so the target must keep 16-bit units.
                const char16_t c = static_cast<char16_t>(u'a' + i % 26 + (i % 7 == 0 ? 0x100 : 0));
                builder.Append(c);
                expected.push_back(c);
            }
            builder.Flush();
            EXPECT_EQ(ToU16(target), expected);
            builder.Append(u'!');
        }
        // What is still buffered reaches the target when the builder ends.
        EXPECT_EQ(ToU16(target), expected + u'!');
    }
}

TEST(MStringBuilder, AppendsWholeTextsAndKeepsZeroCharacters)
{
    MStringT<60> target;
    MStringBuilder builder(target);
    builder.Append(MStringT<60>("x\xe9"));
    builder.Append(MChar(0));
    const MStringT<60> longText = MStringT<60>::CreateUTF16(std::u16string(600, u'\u4e2d').c_str());
    builder.Append(longText);
    builder.Flush();
    EXPECT_EQ(ToU16(target), std::u16string(u"x\u00e9", 2) + char16_t(0) + std::u16string(600, u'\u4e2d'));
}
