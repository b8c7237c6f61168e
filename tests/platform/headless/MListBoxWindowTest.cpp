#include "gui/controls/MListBox.h"

#include "graphics/MFont.h"
#include "gui/controls/MScrollBar.h"
#include "kernel/MException.h"
#include "tests/platform/headless/ButtonFixture.h"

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

// At a scale factor of 2 the screen holds half as many of the window's own pixels: an entry
// longer than the screen gives a list no wider than half the screen's device pixels.
TEST_F(ListWindows, TheWidthCapCountsTheScreenInTheWindowsOwnPixels)
{
    const MRectT<int> screen = system->GetScreenRect(nullptr);
    system->SetScreens({{screen, screen, 2.0}});
    MWindow& owner = MakeDialog("owner");
    auto* window = new MListBoxWindow(owner, "Addons", "Select addons", 1);
    window->List->GetList().Add(new MListBoxStringItem(MStringT<60>(std::string(400, 'W').c_str())));
    window->FirstInitialize();
    ASSERT_DOUBLE_EQ(system->GetDPIFactor(*window), 2.0);
    window->List->DetectMinimalSize();
    EXPECT_LE(window->List->MinimalSize.x, screen.GetWidth() / 2);
    EXPECT_LE(window->Size.x, screen.GetWidth() / 2);
    EXPECT_GT(window->List->MinimalSize.x, screen.GetWidth() / 4);
    delete window;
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
