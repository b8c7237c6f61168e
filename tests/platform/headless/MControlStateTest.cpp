// The window state file: written on hide, read at the first initialisation, kept on the screen.

#include "gui/controls/MCaptionButton.h"
#include "io/MFile.h"
#include "io/MVariant.h"
#include "tests/kernel/TestCommand.h"
#include "tests/platform/headless/HeadlessFixture.h"
#include "xml/MXmlItem.h"

#include <gtest/gtest.h>

#include <string>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {

// Tests of what a window saves when hidden and takes back when first shown. A window built again
// under the same id uses the same state file, so the tests clear the window list, call MakeWindow
// once more and compare. A file made by WriteState has to be in place before Show, since that is
// when it is read.
class WindowState : public HeadlessFixture
{
protected:
    /// A window of one 40 x 20 probe at (100, 50), resizable, not centred.
    MControl& MakeWindow(const char* id = "state")
    {
        MControl& w = MakeRow(id, {"p"});
        // Detection is off so that the resizable flags stay as a test sets them, such as the
        // cleared ResizableY further down.
        w.SetFlag2(F2::AutoDetectResizability, false);
        return w;
    }
    /// Writes a state file for window id holding the given attributes (text values).
    void WriteState(MControl& window, std::initializer_list<std::pair<const char*, const char*>> texts,
                    int maximized = 0)
    {
        // The window is needed only for its file name and may be unshown. Texts are stored as they
        // come, so broken values can be written too.
        MXmlItem root("ControlState");
        for (const auto& [name, text] : texts) {
            MVariant value;
            value.SetString(text);
            root.SetAttribute(MStringAndHashT<24>(name), value);
        }
        // A zero leaves the attribute out altogether, which is also how a window that is not
        // maximised is saved.
        if (maximized) {
            MVariant value;
            value.SetInt32(maximized);
            root.SetAttribute(MStringAndHashT<24>("maximized"), value);
        }
        root.SaveMBX(window.GetStateFileName(), 1);
    }
    MXmlItem ReadState(MControl& window)
    {
        MXmlItem root;
        root.Load(window.GetStateFileName());
        return root;
    }
    static std::string Text(MXmlItem& item, const char* name)
    {
        // A missing attribute reads as "-", so a failed comparison shows that it was absent.
        return item.GetAttribute(MStringAndHashT<24>(name), "-").GetSTDString();
    }
    /// The visible area (0, 25)-(1919, 1079) of one screen and a second screen to its right.
    void UseTwoScreens()
    {
        // Edges are inclusive: the first screen leaves 1920 x 1055 pixels for windows, the second
        // its full 1920 x 1080.
        system->SetScreens({{{0, 0, 1919, 1079}, {0, 25, 1919, 1079}, 1.0},
                            {{1920, 0, 3839, 1079}, {1920, 0, 3839, 1079}, 1.0}});
    }
};

TEST_F(WindowState, HideWritesPositionAndSizeDividedByTheResizeFactor)
{
    style.Factor = 2.0;
    MControl& w = MakeWindow();
    w.Show();
    w.Position = {100, 50};
    // Only the size is scaled: 400 x 300 is saved as 200 x 150, while the position stays 100,50.
    w.AcceptResize({400, 300});
    w.Hide();

    MXmlItem root = ReadState(w);
    EXPECT_EQ(root.GetName().GetSTDString(), "ControlState");
    EXPECT_EQ(Text(root, "WindowPos"), "100,50");
    EXPECT_EQ(Text(root, "WindowSize"), "200,150");
    EXPECT_FALSE(root.HasAttribute(MStringAndHashT<24>("maximized")));
    EXPECT_FALSE(root.HasAttribute(MStringAndHashT<24>("collapsed")));

    // Loaded under factor 1.5 the window gets 300 x 225 at the saved place.
    windows.clear();
    // The factor changes before the new window is built, and the old one is already gone, so the
    // size can only come from the file.
    style.Factor = 1.5;
    MControl& again = MakeWindow();
    again.Show();
    EXPECT_TRUE(Placed(again, 100, 50, 300, 225));
    EXPECT_TRUE(again.HasFlag2(F2::StateLoaded));
    EXPECT_TRUE(again.HasFlag2(F2::PositionRestored));
}

TEST_F(WindowState, TheFileIsCompressedMbxAnIndependentReaderAccepts)
{
    if (!HasPython3())
        GTEST_SKIP() << "python3 is not installed";
    MControl& w = MakeWindow();
    w.Show();
    w.Hide();
    const char* source = std::getenv("VANTREEL_SOURCE_DIR");
    // The file is one zlib stream. Python inflates it and mbx.py prints the content, so the check
    // does not rely on MXmlItem reading back what it wrote itself.
    const std::string command =
        "python3 -c 'import sys,zlib; sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1],"
        "\"rb\").read()))' " +
        ShellQuote(w.GetStateFileName().GetSTDString()) + " | python3 " +
        ShellQuote(std::string(source != nullptr ? source : ".") + "/tests/tools/mbx.py") + " dump";
    EXPECT_EQ(RunCommand(command), "ControlState[WindowPos=s:100,50;WindowSize=s:40,20;](){}");
}

// One saved rectangle and where the window should end up. The texts go into the file unchanged; a
// null size means that the attribute is not written.
struct PlaceCase
{
    const char* name;
    const char* position;
    const char* size;
    MVector2DT<int> at;
    MVector2DT<int> extent;
};

TEST_F(WindowState, SavedRectanglesAreMovedIntoTheirScreen)
{
    // A window that reaches past an edge is pushed back, keeping its size if it fits. On the first
    // screen 500 wide gives x = 1920 - 500 = 1420, and a y of -30 or 20 becomes 25, the top of the
    // visible area. On the second, x = 3840 - 500 = 3340 and y = 1080 - 400 = 680. A size of 2500
    // x 1200 is cut to 1920 x 1055.
    const PlaceCase cases[] = {
        {"off the right and top edge", "1800,-30", "500,400", {1420, 25}, {500, 400}},
        {"larger than the screen", "300,300", "2500,1200", {0, 25}, {1920, 1055}},
        {"semicolon form", "10;20", "200,100", {10, 25}, {200, 100}},
        {"on the second screen", "3000,100", "500,400", {3000, 100}, {500, 400}},
        {"reaching past the second screen", "3500,900", "500,400", {3340, 680}, {500, 400}},
        {"on no screen: the main one", "9000,9000", "500,400", {1420, 680}, {500, 400}},
        {"broken size: the minimal size", "40,60", "wide,high", {40, 60}, {40, 20}},
        {"no size: the current size", "40,60", nullptr, {40, 60}, {40, 20}},
    };
    UseTwoScreens();
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the window of the previous case before its id is used again.
        windows.clear();
        MControl& w = MakeWindow();
        if (c.size != nullptr)
            WriteState(w, {{"WindowPos", c.position}, {"WindowSize", c.size}});
        else
            WriteState(w, {{"WindowPos", c.position}});
        w.Show();
        EXPECT_TRUE(Placed(w, c.at.x, c.at.y, c.extent.x, c.extent.y));
        EXPECT_TRUE(w.HasFlag2(F2::PositionRestored));
        const auto* record = system->GetRecord(w);
        ASSERT_NE(record, nullptr);
        // The system's own frame has to agree with the control's position, not just the control's
        // fields.
        EXPECT_EQ(record->Frame.left, c.at.x);
        EXPECT_EQ(record->Frame.top, c.at.y);
    }
}

TEST_F(WindowState, WithoutPositionNothingIsPlacedAndTheWindowIsCentred)
{
    MControl& w = MakeWindow();
    // MakeWindow turns centring off, so this test has to ask for it.
    w.SetFlag2(F2::MoveToScreenCenter, true);
    WriteState(w, {{"WindowSize", "500,400"}});
    w.Show();
    // The saved 500 x 400 is not applied without a position. In whole numbers (1919 - 40) / 2 is
    // 939 and (1079 - 20) / 2 is 529.
    EXPECT_TRUE(Placed(w, 939, 529, 40, 20));
    EXPECT_FALSE(w.HasFlag2(F2::PositionRestored));
}

TEST_F(WindowState, AMaximizedWindowIsMaximizedAgainWithoutReadingItsRectangle)
{
    MControl& w = MakeWindow();
    w.Show();
    system->Maximize(w);
    w.Hide();
    MXmlItem saved = ReadState(w);
    ASSERT_TRUE(saved.HasAttribute(MStringAndHashT<24>("maximized")));
    // GetAttribute without a name reads the attribute that the HasAttribute call just above found,
    // so the two calls belong together.
    EXPECT_EQ(saved.GetAttribute().GetInt32(), 1);

    windows.clear();
    MControl& again = MakeWindow();
    // Replaces the file that the first window saved. The 700 serves as a marker: it would show up
    // in Position if the rectangle were used.
    WriteState(again, {{"WindowPos", "700,700"}, {"WindowSize", "300,200"}}, 1);
    again.Show();
    EXPECT_TRUE(system->IsMaximized(again));
    EXPECT_TRUE(again.HasFlag2(F2::PositionRestored));
    EXPECT_NE(again.Position.x, 700);

    // Un-maximised, the next save drops the mark.
    system->UnMaximize(again);
    again.Hide();
    EXPECT_FALSE(ReadState(again).HasAttribute(MStringAndHashT<24>("maximized")));
}

TEST_F(WindowState, TheMaximizedMarkIsIgnoredWhereAWindowCannotBeMaximized)
{
    // Each change is made before the first Show and rules out maximising. The saved position must
    // then be used instead, so the mark does not spoil the rest of the file.
    const struct
    {
        const char* name;
        std::function<void(MControl&)> change;
    } cases[] = {
        {"no maximise button", [](MControl& w) { w.CaptionButtons &= ~2; }},
        {"not resizable vertically", [](MControl& w) { w.SetFlag2(F2::ResizableY, false); }},
        {"collapsed", [](MControl& w) { w.SetCollapsed(MTypeStorage<char, char>::Value(1)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        windows.clear();
        MControl& w = MakeWindow();
        c.change(w);
        WriteState(w, {{"WindowPos", "200,300"}, {"WindowSize", "300,200"}}, 1);
        w.Show();
        EXPECT_FALSE(system->IsMaximized(w));
        EXPECT_EQ(w.Position.x, 200);
        EXPECT_EQ(w.Position.y, 300);
    }
}

TEST_F(WindowState, TheFileIsReadOnceAndAMissingOrBrokenFileChangesNothing)
{
    MControl& w = MakeWindow();
    // The result is 1 for a missing file and, below, for an empty one.
    EXPECT_EQ(w.LoadState(), 1);
    // An empty file cannot be read.
    WriteBytes(w.GetStateFileName().GetSTDString(), "");
    EXPECT_EQ(w.LoadState(), 1);
    w.Show();
    EXPECT_TRUE(Placed(w, 100, 50, 40, 20));
    // The flag means that loading has been dealt with, not that values were found.
    EXPECT_TRUE(w.HasFlag2(F2::StateLoaded));

    // A later file is not read by later initialisations of the same window.
    WriteState(w, {{"WindowPos", "10,30"}});
    // The file now says 10,30, so an x that stays at 100 shows that it was not read again.
    w.FirstInitialize();
    EXPECT_EQ(w.Position.x, 100);
}

TEST_F(WindowState, WithoutAutoSaveStateNothingIsReadOrWritten)
{
    MControl& w = MakeWindow();
    w.SetFlag2(F2::AutoSaveState, false);
    WriteState(w, {{"WindowPos", "10,30"}});
    w.Show();
    EXPECT_EQ(w.Position.x, 100);
    // The file is deleted first, so if one exists after Hide, then Hide wrote it.
    MFile::Delete(w.GetStateFileName());
    w.Hide();
    EXPECT_FALSE(MFile::Exists(w.GetStateFileName(), 1));
}

TEST_F(WindowState, ASwitchCaptionButtonRoundTripsThroughTheFile)
{
    char enabled = 1;
    MControl& w = MakeWindow();
    // The third argument makes Power a switch, whose state goes into the file under the button's
    // name. Copy gets 0 there and is not saved.
    w.AddUserCaptionButton(
        new MCaptionButton("Power", MContent(), 1, MTypeStorage<char, char>::Binding(&enabled)));
    w.AddUserCaptionButton(new MCaptionButton("Copy", MContent(), 0, MTypeStorage<char, char>()));
    w.Show();
    w.Hide();
    MXmlItem saved = ReadState(w);
    ASSERT_TRUE(saved.HasAttribute(MStringAndHashT<24>("Power")));
    EXPECT_EQ(saved.GetAttribute().GetInt32(), 1);
    EXPECT_FALSE(saved.HasAttribute(MStringAndHashT<24>("Copy")));

    windows.clear();
    // Both variables are 0 before the second window is shown, so the 1 in restored can only come
    // from the file.
    enabled = 0;
    char restored = 0;
    MControl& again = MakeWindow();
    again.AddUserCaptionButton(
        new MCaptionButton("Power", MContent(), 1, MTypeStorage<char, char>::Binding(&restored)));
    again.Show();
    EXPECT_EQ(restored, 1);
}

} // namespace
