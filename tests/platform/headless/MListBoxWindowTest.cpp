#include "gui/controls/MListBox.h"

#include "graphics/MFont.h"
#include "gui/controls/MScrollBar.h"
#include "gui/style/MTexturedStyle.h"
#include "kernel/MException.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/platform/headless/ButtonFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace {

class ListWindows : public ButtonFixture
{
protected:
    /// The check list of add-ons the add-ons page asks about before uninstalling.
    MListBoxWindow& MakeCheckList(MWindow& owner, char withCancel)
    {
        auto* window = new MListBoxWindow(owner, "Uninstall", "Uninstall addons", withCancel);
        MListBox& list = *window->List;
        list.SetListFlag(MListBox::MultiSelect, true);
        list.SetItemChecks(true);
        for (const char* name : {"Drums", "Strings", "Pads", "Keys"})
            window->List->GetList().Add(new MListBoxStringItem(name));
        window->FirstInitialize();
        return *window;
    }
    /// A press and release at the middle of a row's check box, as the window system sends them.
    void ClickCheckBox(MListBox& list, int row)
    {
        const MRectT<int> box = list.GetCheckBoxRect(row);
        ClickAt(list, {(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    }
    void ClickAt(MControl& control, MVector2DT<int> local)
    {
        system->MoveMouseTo(control, local);
        system->Click();
    }
    static std::vector<std::string> Checked(MListBox& list)
    {
        std::vector<std::string> names;
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetItem(i)->GetCheck() != 0)
                names.push_back(list.GetItem(i)->GetItemID().GetSTDString());
        return names;
    }
};

TEST_F(ListWindows, ACheckListAnsweredByAScriptReturnsTheCheckedRows)
{
    try {
        MWindow& owner = MakeDialog("owner");
        MListBoxWindow& window = MakeCheckList(owner, 1);
        MListBox& list = *window.List;
        EXPECT_EQ(window.GetCaptionText().GetSTDString(), "Uninstall addons");
        EXPECT_EQ(list.MinVisibleRows, 16);
        ASSERT_GT(list.ItemHeight, 0);

        system->DoInModal(
            [&](MWindowSystemHeadless& s, MControl&) {
                ClickCheckBox(list, 1);
                ClickCheckBox(list, 3);
                ClickCheckBox(list, 1);
                ClickCheckBox(list, 0);
                // Return inverts the current row's selection in a multiple selection: Ok is clicked.
                (void)s;
                ClickAt(*window.Layouts[0]->Controls[0], {2, 2});
            },
            "check Drums and Keys, Ok");
        EXPECT_EQ(window.DoModal(), MModalValue::Ok);
        EXPECT_EQ(Checked(list), (std::vector<std::string>{"Drums", "Keys"}));

        // Cancel closes with cancel; a double-click on a row closes with ok.
        MButton* cancel = static_cast<MButton*>(window.Layouts[0]->Controls[1]);
        system->DoInModal([&](MWindowSystemHeadless&, MControl&) { ClickAt(*cancel, {2, 2}); }, "Cancel");
        EXPECT_EQ(window.DoModal(), MModalValue::Cancel);
        system->DoInModal(
            [&](MWindowSystemHeadless& s, MControl&) {
                const MRectT<int> row = list.GetItemRect(2);
                s.MoveMouseTo(list, {row.right - 2, row.top + 2});
                s.DoubleClick();
            },
            "double-click Pads");
        EXPECT_EQ(window.DoModal(), MModalValue::Ok);
        EXPECT_EQ(list.GetCurrent(), 2);
        // Escape cancels the window, also with rows selected in the list that has the focus.
        system->DoInModal(
            [&](MWindowSystemHeadless& s, MControl&) {
                const MRectT<int> row = list.GetItemRect(1);
                ClickAt(list, {row.right - 2, row.top + 2});
                s.PressKey(MKeyCode::Escape);
            },
            "select Strings, Escape");
        EXPECT_EQ(window.DoModal(), MModalValue::Cancel);
        EXPECT_EQ(system->GetScriptStepCount(), 0);
        delete &window;
    } catch (const MException& e) {
        ADD_FAILURE() << e.title.GetSTDString() << ": " << e.message.GetSTDString();
    }
}

// The window is as wide as its widest entry, each row's check box and text whole; an entry
// longer than the screen gives a window no wider than the screen.
TEST_F(ListWindows, TheWindowIsAsWideAsItsWidestEntryWithinTheScreen)
{
    MWindow& owner = MakeDialog("owner");
    const std::string widest = "Orbisynth Choir Pack - Cathedral Voices and Chants";
    auto* window = new MListBoxWindow(owner, "Addons", "Select addons", 1);
    MListBox& list = *window->List;
    list.SetItemChecks(true);
    for (const std::string& name : {std::string("Keys"), widest, std::string("Drums")})
        window->List->GetList().Add(new MListBoxStringItem(MStringT<60>(name.c_str())));
    window->FirstInitialize();
    MFont& font = style.GetFont(static_cast<MStdFont::Enum>(list.Font), &list, MControlState::Enabled);
    const MRectT<int> row = list.GetItemRect(1);
    const MRectT<int> box = list.GetCheckBoxRect(1);
    // The text starts after the check box's spacing and keeps 2 pixels on either side.
    EXPECT_GE(row.right - (box.right + list.CheckBoxSpacing) + 1 - 4,
              font.GetTextWidth(MStringT<60>(widest.c_str())));
    delete window;

    window = new MListBoxWindow(owner, "Addons", "Select addons", 1);
    window->List->GetList().Add(new MListBoxStringItem(MStringT<60>(std::string(400, 'W').c_str())));
    window->FirstInitialize();
    EXPECT_LE(window->Size.x, system->GetScreenRect(nullptr).GetWidth());
    EXPECT_GT(window->Size.x, 1000);
    delete window;
}

/// The list windows over the built-in style the program runs on, built at the screen's factor.
class BuiltInListWindows : public ListWindows
{
protected:
    // The windows go before the styles they use.
    ~BuiltInListWindows() override { UseTestStyle(); }
    void UseTestStyle()
    {
        // Each list before its owner.
        while (!windows.empty())
            windows.pop_back();
        module.SetDefaultStyle(&style);
        textured.reset();
    }
    /// A check list of the entries, owned by a window at owner (so centred on that screen).
    MListBoxWindow& MakeList(MVector2DT<int> owner, const std::vector<std::string>& entries)
    {
        MWindow& parent = MakeDialog("owner");
        system->SetPosition(parent, owner);
        auto* window = new MListBoxWindow(parent, "Addons", "Select addons", 1);
        windows.emplace_back(window);
        window->List->SetItemChecks(true);
        for (const std::string& name : entries)
            window->List->GetList().Add(new MListBoxStringItem(MStringT<60>(name.c_str())));
        window->FirstInitialize();
        return *window;
    }
    /// The window lies whole on its owner's screen, centred there to a pixel at the size it has.
    void ExpectCentredOnItsScreen(MControl& window)
    {
        const MRectT<int> screen = system->GetControlScreenRect(*window.OwnerWindow);
        const MRectT<int> frame = system->GetPositionAndSize(window);
        EXPECT_EQ(frame.GetWidth(), window.Size.x);
        EXPECT_TRUE(screen.Contains({frame.left, frame.top}) && screen.Contains({frame.right, frame.bottom}))
            << "frame " << frame.left << "," << frame.top << " - " << frame.right << "," << frame.bottom;
        EXPECT_NEAR(frame.left + frame.right, screen.left + screen.right, 2);
        EXPECT_NEAR(frame.top + frame.bottom, screen.top + screen.bottom, 2);
    }
    std::unique_ptr<MTexturedStyle> textured;
};

// The style is built at the screen's factor, so its rows count device pixels as the screen does:
// a window shows its widest entry whole up to the screen's width at factors 1 and 2, for the
// main style and a window's own alike; a longer entry gives a window as wide as the screen allows.
TEST_F(BuiltInListWindows, ShowTheirWidestEntryWholeUpToTheScreensWidthAtEveryFactor)
{
    const MRectT<int> left{0, 0, 1919, 1079};
    const MRectT<int> right{1920, 0, 3839, 1079};
    const struct
    {
        const char* Name;
        double MainFactor;   // the main screen's, which the main style is built at
        double SecondFactor; // the second screen's, where a window gets a style of its own
        MVector2DT<int> Owner;
    } cases[] = {
        {"factor 1", 1.0, 1.0, {100, 100}},
        {"the main style at factor 2", 2.0, 2.0, {100, 100}},
        {"a window's own style at factor 2", 1.0, 2.0, {2000, 100}},
    };
    const std::string wide = "Orbisynth Choir Pack - Cathedral Voices and Chants, with the Extended Pads";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        system->SetScreens({{left, left, c.MainFactor}, {right, right, c.SecondFactor}});
        root->MainDPIFactor = c.MainFactor;
        textured = std::make_unique<MTexturedStyle>();
        UseBuiltInTexturedStyle(*textured, module);

        MListBoxWindow& window = MakeList(c.Owner, {"Keys", wide, "Drums"});
        MListBox& list = *window.List;
        ASSERT_DOUBLE_EQ(system->GetDPIFactor(window), c.Owner.x < 1920 ? c.MainFactor : c.SecondFactor);
        const int screen = system->GetControlScreenRect(window).GetWidth();
        const int text = list.GetFontObject().GetTextWidth(MStringT<60>(wide.c_str()));
        // The style scales with the factor: at 2 the entry takes more than half the screen.
        if (system->GetDPIFactor(window) > 1.0) {
            ASSERT_GT(text, screen / 2);
        }
        ASSERT_LT(text, screen - 300);
        const MRectT<int> row = list.GetItemRect(1);
        const MRectT<int> box = list.GetCheckBoxRect(1);
        // The text starts after the check box's spacing and keeps 2 pixels on either side.
        EXPECT_GE(row.right - (box.right + list.CheckBoxSpacing) + 1 - 4, text);
        EXPECT_LE(window.Size.x, screen);
        ExpectCentredOnItsScreen(window);

        MListBoxWindow& longer = MakeList(c.Owner, {std::string(400, 'W')});
        EXPECT_LE(longer.Size.x, screen);
        EXPECT_GT(longer.List->Size.x, screen * 3 / 4);
        ExpectCentredOnItsScreen(longer);
        UseTestStyle();
    }
}

TEST_F(ListWindows, AnOkOnlyWindowHasOneButton)
{
    MWindow& owner = MakeDialog("owner");
    MListBoxWindow& window = MakeCheckList(owner, 0);
    EXPECT_EQ(window.Layouts[0]->Controls.GetCount(), 1);
    window.List->SetListFlag(MListBox::MultiSelect, false);
    window.List->SetItemChecks(false);
    system->DoInModal([&](MWindowSystemHeadless& s, MControl&) { s.PressKey(13); }, "Return");
    EXPECT_EQ(window.DoModal(), MModalValue::Ok);
    delete &window;
}

} // namespace
