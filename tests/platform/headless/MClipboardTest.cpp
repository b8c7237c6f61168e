// The clipboard over the headless window system's in-process clipboard.

#include "gui/core/MClipboard.h"
#include "io/MVariant.h"
#include "tests/platform/headless/HeadlessFixture.h"
#include "xml/MXmlItem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Clipboard : public HeadlessFixture
{
protected:
    // Gives direct access to the stored items, so tests can check raw bytes and switch on failures
    // that MClipboard's own calls could not bring about.
    MWindowSystemHeadless::Clipboard& Board() { return *system->GetClipboard(); }
    /// Puts one item of the given types and byte blocks, as another program would.
    void PutItem(MWindowSystemHeadless::Clipboard::Item item)
    {
        Board().Items = {std::move(item)};
        Board().Owned = false;
    }
    // Copies the units byte for byte in host order with no terminator, so "ab" gives 4 bytes.
    static std::string Utf16(const std::u16string& text)
    {
        return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    }
};

/// Whether f throws an MException with this message, an empty title and code 0.
template <class Fn>
::testing::AssertionResult ThrowsClipboardError(Fn&& f, const std::string& message)
{
    // Message, title and code must all match. A different MException is reported with its text and
    // code, while other exception types pass through to the test framework.
    try {
        f();
    } catch (const MException& e) {
        if (e.message.GetSTDString() == message && e.title.IsEmpty() && e.code == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "threw \"" << e.message.GetSTDString() << "\" code " << e.code;
    }
    return ::testing::AssertionFailure() << "did not throw";
}

TEST_F(Clipboard, TextComesBackAsPutWithLineEndsAndControlsCleaned)
{
    // Tab and line feed are kept, other control characters are dropped, and both line-end forms
    // become one line feed: "a\r\nb\rc" gives "a\nb\nc", so a CR LF pair counts once.
    const struct
    {
        std::u16string put;
        std::u16string got;
    } cases[] = {
        {u"plain", u"plain"},
        {u"tab\tand\nline feed, ünïcödé 𝄞", u"tab\tand\nline feed, ünïcödé 𝄞"},
        {u"a\r\nb\rc", u"a\nb\nc"},
        {u"bell\u0007 and escape\u001b", u"bell and escape"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(MStringT<60>::CreateUTF16(c.put.data(), static_cast<int>(c.put.size())).GetSTDString());
        MClipboard::Set(MStringT<60>::CreateUTF16(c.put.data(), static_cast<int>(c.put.size())));
        // Asserted, not just expected, because the lines below index into the item.
        ASSERT_EQ(Board().Items.size(), 1u);
        ASSERT_EQ(Board().Items[0].size(), 1u);
        EXPECT_EQ(Board().Items[0][0].first.GetSTDString(), "public.utf16-plain-text");
        // UTF-16 in host order with one zero unit, no byte-order mark.
        EXPECT_EQ(Board().Items[0][0].second, Utf16(c.put) + std::string(2, '\0'));
        // The stored bytes above equal the text as put, so the cleaning happens here, on reading.
        // Text from other programs is therefore cleaned as well.
        const MStringT<60> got = MClipboard::Get();
        EXPECT_EQ(ToU16(got), c.got);
    }
}

TEST_F(Clipboard, ReadingHonoursByteOrderMarksConformanceAndEmptiness)
{
    // A byte-order mark is dropped.
    PutItem({{MStringT<60>("public.utf16-plain-text"), "\xFF\xFE" + Utf16(u"marked")}});
    EXPECT_EQ(MClipboard::Get().GetSTDString(), "marked");
    // One zero unit is an empty text, and a tree read from it is cleared.
    PutItem({{MStringT<60>("public.utf16-plain-text"), std::string(2, '\0')}});
    EXPECT_TRUE(MClipboard::Get().IsEmpty());
    // Starts with a child, so the check can tell a cleared tree from one left untouched.
    MXmlItem tree("kept");
    tree.AddSubItem("child");
    MClipboard::Get(tree);
    EXPECT_EQ(tree.GetChildren().GetFirst(), nullptr);
    // An odd last byte is no character.
    PutItem({{MStringT<60>("public.utf16-plain-text"), Utf16(u"ab") + "c"}});
    // Five bytes hold two whole units, and the fifth byte is ignored.
    EXPECT_EQ(MClipboard::Get().GetSTDString(), "ab");
    // Raw data of a type that conforms: the later of two conforming types wins.
    PutItem({{MStringT<60>("public.utf8-plain-text"), "first"},
             {MStringT<60>("public.png"), "png"},
             {MStringT<60>("public.utf16-plain-text"), "second"}});
    MBuffer data;
    // Two items of text conform and the image does not. The bytes come back as stored, with no
    // conversion between encodings.
    MClipboard::Get(MStringT<60>("public.plain-text"), data);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data), static_cast<size_t>(data.size)),
              "second");
    // Reuses the buffer, whose size must go from 6 to 3, or the tail of the earlier data would
    // remain.
    MClipboard::Get(MStringT<60>("public.image"), data);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data), static_cast<size_t>(data.size)), "png");
}

TEST_F(Clipboard, FailuresThrowThePlatformMessages)
{
    // The clipboard holds an item, but none of its types is text.
    PutItem({{MStringT<60>("public.png"), "\x89PNG"}});
    EXPECT_TRUE(ThrowsClipboardError([] { MClipboard::Get(); }, "Clipboard is empty."));
    // A mark with nothing after it counts as no text and throws, unlike the single zero unit
    // above, which reads as an empty string.
    PutItem({{MStringT<60>("public.utf16-plain-text"), "\xFF\xFE"}});
    EXPECT_TRUE(ThrowsClipboardError([] { MClipboard::Get(); }, "Clipboard is empty."));
    // With no item at all the message is a different one.
    Board().Items.clear();
    EXPECT_TRUE(ThrowsClipboardError([] { MClipboard::Get(); }, "System clipboard is empty."));

    // The clear itself fails here. In the next case it succeeds and the put after it fails, which
    // gives another message and leaves the board empty.
    Board().RefuseClear = true;
    EXPECT_TRUE(ThrowsClipboardError([] { MClipboard::Set(MStringT<60>("x")); },
                                     "macOS error opening system clipboard."));
    Board().RefuseClear = false;
    Board().ChangedByOther = true;
    EXPECT_TRUE(
        ThrowsClipboardError([] { MClipboard::Set(MStringT<60>("x")); }, "Error opening system clipboard."));
    // A failed put leaves the clipboard cleared.
    EXPECT_TRUE(Board().Items.empty());

    // No window system, no clipboard.
    root.reset();
    EXPECT_TRUE(ThrowsClipboardError([] { MClipboard::Set(MStringT<60>("x")); },
                                     "macOS error accessing system clipboard."));
    EXPECT_TRUE(ThrowsClipboardError([] { MClipboard::Get(); }, "Error accessing system clipboard."));
}

TEST_F(Clipboard, TreesTravelAsBase64OrAsXmlTextAndBothReadBack)
{
    MXmlItem tree("Preset");
    MVariant name;
    // The angle brackets, ampersand and quotes would break the XML form if they were not escaped.
    name.SetString("Warm <pad> & \"more\"");
    tree.SetAttribute(MStringAndHashT<24>("name"), name);
    MVariant level;
    level.SetInt32(-12);
    tree.AddSubItem("Value").SetAttribute(MStringAndHashT<24>("level"), level);

    // Base64 goes first, then XML text; each pass overwrites what the one before left on the
    // clipboard.
    for (const char base64 : {1, 0}) {
        SCOPED_TRACE(base64 ? "Base64" : "XML text");
        MClipboard::Set(tree, base64);
        const std::string text = MClipboard::Get().GetSTDString();
        if (base64)
            EXPECT_EQ(text, tree.SaveBASE64().GetSTDString());
        else
            EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Preset", 0), 0u) << text;
        // Reading is not told which form was put, so it has to recognise it from the text.
        MXmlItem back;
        MClipboard::Get(back);
        EXPECT_EQ(back.GetName().GetSTDString(), "Preset");
        EXPECT_EQ(back.GetAttribute(MStringAndHashT<24>("name"), "").GetSTDString(), "Warm <pad> & \"more\"");
        MXmlItem* value = back.GetExistingSubItem("Value");
        // Stops here if the child was lost, since the next line uses the pointer.
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->GetAttribute(MStringAndHashT<24>("level"), "").GetSTDString(), "-12");
    }
}

TEST_F(Clipboard, TypesConformAlongThePublicTree)
{
    // Conformance runs upwards only: plain text does not conform to its own UTF-16 subtype. Case
    // is ignored, and a type outside the tree does not even conform to public.data.
    const struct
    {
        const char* type;
        const char* wanted;
        bool conforms;
    } cases[] = {
        {"public.utf16-plain-text", "public.utf16-plain-text", true},
        {"Public.UTF16-Plain-Text", "public.utf16-plain-text", true},
        {"public.utf16-plain-text", "public.plain-text", true},
        {"public.utf8-plain-text", "public.text", true},
        {"public.png", "public.data", true},
        {"public.png", "public.text", false},
        {"public.plain-text", "public.utf16-plain-text", false},
        {"com.example.own", "public.data", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " -> " + c.wanted);
        EXPECT_EQ(MClipboard::ConformsTo(MStringT<60>(c.type), MStringT<60>(c.wanted)), c.conforms);
    }
}

} // namespace
