/*
 * Follows a title, message and code from throw to catch, with text taken from literals, a
 * formatter or an existing string. It also checks that exceptions share string buffers, and that a
 * fatal error's text reaches the installed presenter.
 */
#include "kernel/MException.h"

#include "kernel/MShowMessageBox.h"
#include "kernel/MStringFormatter.h"

#include "TestStrings.h"

#include <gtest/gtest.h>

namespace {

TEST(MException, CarriesTitleMessageAndCode)
{
    try {
        throw MException("", "No more data in source stream.", 256);
    } catch (const MException& e) {
        EXPECT_TRUE(e.title.IsEmpty());
        EXPECT_EQ(ToU16(e.message), u"No more data in source stream.");
        EXPECT_EQ(e.code, 256);
    }
}

TEST(MException, TakesTheFinishedTextOfAFormatter)
{
    try {
        throw MException("Invalid file contents. ",
                         MStringFormatter("Could not open \"{0}\" ({1}).").arg(MStringT<60>("a.xml")).arg(2),
                         257);
    } catch (const MException& e) {
        EXPECT_EQ(ToU16(e.title), u"Invalid file contents. ");
        EXPECT_EQ(ToU16(e.message), u"Could not open \"a.xml\" (2).");
        EXPECT_EQ(e.code, 257);
    }
}

TEST(MException, SharesItsTextsWithOtherStrings)
{
    MStringT<60> kept;
    {
        const MStringT<60> longText = MStringT<60>::CreateUTF16(std::u16string(100, u'x').c_str());
        MException exception("", longText, 0);
        EXPECT_EQ(longText.GetShareCount(), 2);
        // After the block, longText and the exception have given up their shares and kept alone
        // holds the text, so the count is 1.
        kept = exception.message;
    }
    EXPECT_EQ(kept.GetShareCount(), 1);
    EXPECT_EQ(kept.GetLength(), 100);
}

MStringT<60> sShown;

TEST(MException, FatalErrorsGoToTheMessageBox)
{
    const auto previous = MSetMessageBoxPresenter([](const MStringT<60>& text) { sShown = text; });
    MShowFatalError("Out of cheese.");
    // Put back before the expectation, so the presenter is restored whatever the comparison gives.
    MSetMessageBoxPresenter(previous);
    EXPECT_EQ(ToU16(sShown), u"Out of cheese.");
}

} // namespace
