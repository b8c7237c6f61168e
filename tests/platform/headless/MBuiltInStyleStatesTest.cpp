// What the built-in style shows a user of the toolkit's controls on the headless window system:
// the chosen row of a list, a tree and a menu, where the keyboard focus is, the control under the
// pointer, and which answer of a question Return gives.

#include "gui/content/MSTML.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MListBox.h"
#include "gui/controls/MPanel.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTabSet.h"
#include "gui/controls/MTreeControl.h"
#include "gui/core/MMenu.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/layouts/MLayoutSide.h"
#include "gui/style/MTexturedStyle.h"
#include "kernel/MShowMessageBox.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/gui/DefinitionTestSupport.h"
#include "tests/platform/headless/DialogFixture.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class BuiltInStates : public DialogFixture
{
protected:
    BuiltInStates()
    {
        UseBuiltInTexturedStyle(textured, module);
        owner = &MakeDialog("texturedowner");
        owner->Show();
        system->MoveMouse({1900, 1000});
    }
    // The windows go before the style they use.
    ~BuiltInStates() override
    {
        module.SetCurrentPopup(nullptr);
        windows.clear();
        Drain();
        module.SetDefaultStyle(&style);
    }
    /// A shown window of the given controls in a column, placed away from the pointer.
    MWindow& Column(const char* id, const std::function<void(MWindow&)>& fill)
    {
        MWindow& w = MakeDialog(id);
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        fill(w);
        w.Initialize();
        w.Show();
        system->SetPosition(w, {40, 40});
        system->AdvanceClock(1);
        return w;
    }
    /// The pixels of a rectangle of a control (control coordinates) as its window shows them.
    MBitmap Pixels(MControl& control, MRectT<int> rect)
    {
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(*control.Window, shot));
        const MVector2DT<int> at = control.AbsolutePosition;
        shot.Crop({at.x + rect.left, at.y + rect.top, at.x + rect.right, at.y + rect.bottom});
        return shot;
    }
    MBitmap Pixels(MControl& control)
    {
        return Pixels(control, {0, 0, control.Size.x - 1, control.Size.y - 1});
    }

    MTexturedStyle textured;
};

/// Pixels of two pictures of one size whose colours differ by more than the grain of the
/// background tiles in some channel.
int Differing(const MBitmap& a, const MBitmap& b)
{
    EXPECT_EQ(a.GetSize(), b.GetSize());
    int count = 0;
    for (int y = 0; y < std::min(a.GetHeight(), b.GetHeight()); ++y)
        for (int x = 0; x < std::min(a.GetWidth(), b.GetWidth()); ++x) {
            const MColor p = a.GetItem(x, y);
            const MColor q = b.GetItem(x, y);
            count += std::abs(p.Red - q.Red) > 16 || std::abs(p.Green - q.Green) > 16 ||
                     std::abs(p.Blue - q.Blue) > 16;
        }
    return count;
}

/// The band two pixels wide along a picture's edges, the rest black: a control's frame without
/// its content (an edit's caret, a label).
MBitmap Frame(MBitmap picture)
{
    for (int y = 2; y < picture.GetHeight() - 2; ++y)
        for (int x = 2; x < picture.GetWidth() - 2; ++x)
            picture.GetRow(y)[x] = MColor(0, 0, 0, 255);
    return picture;
}

/// The mean of green less red over a picture: above 0 for a green tint, below for a red one.
double GreenOverRed(const MBitmap& picture)
{
    double sum = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            sum += picture.GetItem(x, y).Green - picture.GetItem(x, y).Red;
    return sum / std::max(1, picture.GetWidth() * picture.GetHeight());
}

MRectT<int> Row(MRectT<int> area, int height, int row)
{
    return {area.left, area.top + row * height, area.right, area.top + (row + 1) * height - 1};
}

// Four rows of one text each: the chosen row (the second) stands out over most of its pixels,
// the third, not chosen, looks as the rows around it do.
TEST_F(BuiltInStates, TheChosenRowOfAListATreeAndAMenuIsHighlighted)
{
    MListBoxStrings* list = nullptr;
    MTreeControl* tree = nullptr;
    Column("rows", [&](MWindow& window) {
        list = new MListBoxStrings(window, "list");
        for (int i = 0; i < 4; ++i)
            list->GetList().Add(new MListBoxStringItem("Row"));
        list->MinClientSize = {160, 0};
        window.Layouts[0]->Add(*list);
        tree = new MTreeControl(window, "tree");
        tree->LoadDefinition(*Definition(R"(<treecontrol showroot="0">
  <item text=""><item text="Row"/><item text="Row" selected="1"/><item text="Row"/><item text="Row"/></item>
</treecontrol>)"));
        tree->MinClientSize = {160, 100};
        window.Layouts[0]->Add(*tree);
    });
    list->SetSelected(MTypeStorage<int, int>::Value(1), 0);
    system->AdvanceClock(1);
    ASSERT_GT(list->ItemHeight, 0);
    ASSERT_GT(tree->ItemHeight, 0);

    auto* menu = new MMenu(*owner, "Menu");
    module.SetCurrentPopup(menu);
    for (int i = 0; i < 4; ++i)
        menu->AddItem("Row", static_cast<MStdIcon::Enum>(-1), 100 + i);
    system->MoveMouse({600, 400});
    menu->Popup();
    Drain();
    // The pointer over the second row makes it the current one.
    system->MoveMouseTo(*menu, {20, (menu->GetItemRect(1).top + menu->GetItemRect(1).bottom) / 2});
    ASSERT_EQ(menu->GetCurrent(), 1);
    system->MoveMouse({1900, 1000});
    ASSERT_EQ(menu->GetCurrent(), 1);

    const struct
    {
        const char* name;
        MControl& control;
        MRectT<int> rows[3];
    } cases[] = {
        {"list", *list, {list->GetItemRect(1), list->GetItemRect(2), list->GetItemRect(3)}},
        {"tree",
         *tree,
         {Row(tree->GetRowsArea(), tree->ItemHeight, 1), Row(tree->GetRowsArea(), tree->ItemHeight, 2),
          Row(tree->GetRowsArea(), tree->ItemHeight, 3)}},
        {"menu", *menu, {menu->GetItemRect(1), menu->GetItemRect(2), menu->GetItemRect(3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows in the middle of a tree: the lines through them are alike. The last row of a
        // list or menu may end at the edge; the middle ones are compared.
        const MBitmap chosen = Pixels(c.control, c.rows[0]);
        const MBitmap other = Pixels(c.control, c.rows[1]);
        const int area = chosen.GetWidth() * chosen.GetHeight();
        ASSERT_GT(area, 100);
        EXPECT_GT(Differing(chosen, other), area / 2);
        if (&c.control != menu) {
            EXPECT_LT(Differing(other, Pixels(c.control, c.rows[2])), area / 20);
        }
    }
    system->PressKey(MKeyCode::Escape);
    Drain();
}

// Tab walks through two buttons, an edit and a check box: each shows in its frame whether it has
// the focus (the caret inside the edit does not count), and the pointer over a button changes it.
TEST_F(BuiltInStates, TheFocusedControlAndTheOneUnderThePointerStandOut)
{
    std::vector<MControl*> controls;
    MWindow& w = Column("focus", [&](MWindow& window) {
        controls.push_back(&AddButton(window, "first", MContent("INSTALL", 24)));
        controls.push_back(&AddButton(window, "second", MContent("CHANGE", 24)));
        auto* edit = new MEdit(window, "edit", "text", 0);
        edit->MinClientSize.x = 120;
        window.Layouts[0]->Add(*edit);
        controls.push_back(edit);
        auto* check =
            new MCheckBox(window, "check", MContent("Check", 24), MTypeStorage<char, char>::Value(1));
        window.Layouts[0]->Add(*check);
        controls.push_back(check);
    });
    for (MControl* control : controls) {
        SCOPED_TRACE(control->ID.GetSTDString());
        for (int i = 0; i < 8 && w.FocusedControl != control; ++i)
            system->PressKey(MKeyCode::Tab);
        ASSERT_EQ(w.FocusedControl, control);
        const MBitmap focused = Frame(Pixels(*control));
        system->PressKey(MKeyCode::Tab);
        ASSERT_NE(w.FocusedControl, control);
        const MBitmap unfocused = Frame(Pixels(*control));
        EXPECT_GT(Differing(focused, unfocused), control->Size.x);
    }
    for (MControl* button : {controls[0], controls[1]}) {
        SCOPED_TRACE(button->ID.GetSTDString());
        if (w.FocusedControl == button)
            system->PressKey(MKeyCode::Tab);
        const MBitmap away = Pixels(*button);
        system->MoveMouseTo(*button);
        const MBitmap under = Pixels(*button);
        EXPECT_GT(Differing(away, under), button->Size.x * button->Size.y / 3);
        system->MoveMouse({1900, 1000});
        EXPECT_EQ(Differing(away, Pixels(*button)), 0);
    }
}

// The tab strip is a Tab stop: with the focus its chosen tab is ringed, and it looks as before
// once the focus moves on.
TEST_F(BuiltInStates, TheTabStripShowsTheFocus)
{
    MTabSet* tabs = nullptr;
    MWindow& w = Column("tabs", [&](MWindow& window) {
        tabs = new MTabSet(window, "tabs", 1);
        tabs->MinClientSize.x = 300;
        for (const char* name : {"Plugins", "Addons", "Settings"})
            tabs->AddButton(MContent(name, 24), nullptr);
        window.Layouts[0]->Add(*tabs);
        AddButton(window, "after", MContent("AFTER", 24));
    });
    for (int i = 0; i < 4 && w.FocusedControl != tabs; ++i)
        system->PressKey(MKeyCode::Tab);
    ASSERT_EQ(w.FocusedControl, tabs);
    const MRectT<int> chosen = tabs->GetButtonRect(tabs->GetSelected());
    const MBitmap focused = Frame(Pixels(*tabs, chosen));
    system->PressKey(MKeyCode::Tab);
    ASSERT_NE(w.FocusedControl, tabs);
    // A ring along the tab's edges, most of its length.
    EXPECT_GT(Differing(focused, Frame(Pixels(*tabs, chosen))), chosen.GetWidth() / 2);
}

struct HidingRows : MEventTarget
{
    void OnDownload(MOnClickParams& params)
    {
        auto* button = static_cast<MControl*>(params.control);
        Log.push_back("download " + button->ID.GetSTDString());
        button->SetVisible(0);
    }
    void OnWeb(MOnClickParams& params)
    {
        Log.push_back("web " + static_cast<MControl*>(params.control)->ID.GetSTDString());
    }
    std::vector<std::string> Log;
};

// A row's button of a list that hides itself when pressed hands the focus to the next row that
// still shows its button, wrapping to the first rows: the next Return does again what the user
// just did. It passes a button whose press would undo what the user started, and it never goes
// to a row's web button or a check box past the rows, which that Return would open or untick:
// with no such button left no control keeps the focus.
TEST_F(BuiltInStates, AButtonThatHidesItselfHandsTheFocusToTheNextRowShowingOne)
{
    HidingRows rows;
    std::vector<MControl*> downloads;
    MCheckBox* filter = nullptr;
    MWindow& w = Column("rows", [&](MWindow& window) {
        auto* list = new MPanel(window, "list", 0);
        list->SetFlag(MControlFlags::ListRows, true);
        auto* column = new MLayoutTop(*list);
        for (int i = 0; i < 4; ++i) {
            auto* row = new MPanel(*list, ("row" + std::to_string(i)).c_str(), 0);
            auto* strip = new MLayoutLeft(*row);
            auto* download =
                new MButton(*row, ("download" + std::to_string(i)).c_str(), MContent("INSTALL", 24));
            download->OnButtonClick.Add(&rows, &HidingRows::OnDownload);
            auto* web = new MButton(*row, ("web" + std::to_string(i)).c_str(), MContent("WWW", 24));
            web->OnButtonClick.Add(&rows, &HidingRows::OnWeb);
            strip->Add(*download);
            strip->Add(*web);
            column->Add(*row);
            downloads.push_back(download);
        }
        window.Layouts[0]->Add(*list);
        filter = new MCheckBox(window, "filter", MContent("Filter", 24), MTypeStorage<char, char>::Value(1));
        window.Layouts[0]->Add(*filter);
        AddButton(window, "close", MContent("CLOSE", 24));
    });
    // The second row's is gone already (its add-on is installed); the third row's would stop
    // its download.
    downloads[1]->SetVisible(0);
    static_cast<MButton*>(downloads[2])->SetContent(MContent("STOP", 24));
    downloads[2]->SetFlag(MControlFlags::NoHandedFocus, true);
    downloads[0]->SetFocus();
    ASSERT_EQ(w.FocusedControl, downloads[0]);
    system->PressKey(13);
    Drain();
    EXPECT_EQ(w.FocusedControl, downloads[3]);
    // Back on the first row when the last row's goes.
    downloads[0]->SetVisible(1);
    system->PressKey(13);
    Drain();
    EXPECT_EQ(w.FocusedControl, downloads[0]);
    system->PressKey(13);
    Drain();
    EXPECT_EQ(w.FocusedControl, nullptr);
    system->PressKey(13);
    Drain();
    EXPECT_EQ(filter->Check.Get(), 1);
    EXPECT_EQ(rows.Log,
              (std::vector<std::string>{"download download0", "download download3", "download download0"}));
    // Tab starts again from the top.
    system->PressKey(MKeyCode::Tab);
    ASSERT_NE(w.FocusedControl, nullptr);
    EXPECT_EQ(w.FocusedControl->ID.GetSTDString(), "web0");
}

// Outside a list, a button that hides itself while it holds the focus hands it to the next
// control of the chain: never to the same button of a panel beside its own, which the next
// Return would press.
TEST_F(BuiltInStates, AButtonThatHidesItselfOutsideAListHandsTheFocusOnAlongTheChain)
{
    const struct
    {
        const char* name;
        std::vector<std::vector<const char*>> panels;
        const char* after;
    } cases[] = {
        {"two panels of Apply and Reset", {{"apply0", "reset0"}, {"apply1", "reset1"}}, "reset0"},
        {"a panel's only button", {{"apply0"}}, "close"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HidingRows pressed;
        MControl* first = nullptr;
        MWindow& w = Column(c.name, [&](MWindow& window) {
            for (size_t p = 0; p < c.panels.size(); ++p) {
                auto* panel = new MPanel(window, ("panel" + std::to_string(p)).c_str(), 0);
                auto* strip = new MLayoutLeft(*panel);
                for (const char* id : c.panels[p]) {
                    auto* button = new MButton(*panel, id, MContent(id, 24));
                    button->OnButtonClick.Add(&pressed, &HidingRows::OnDownload);
                    strip->Add(*button);
                    first = first != nullptr ? first : button;
                }
                window.Layouts[0]->Add(*panel);
            }
            AddButton(window, "close", MContent("CLOSE", 24));
        });
        first->SetFocus();
        ASSERT_EQ(w.FocusedControl, first);
        system->PressKey(13);
        Drain();
        ASSERT_NE(w.FocusedControl, nullptr);
        EXPECT_EQ(w.FocusedControl->ID.GetSTDString(), c.after);
        EXPECT_EQ(pressed.Log, std::vector<std::string>{"download apply0"});
    }
}

// A caption button lightens under the pointer; pressed there and released away from it, it looks
// as it did before once the pointer moves on.
TEST_F(BuiltInStates, ACaptionButtonReleasedAwayFromItLooksAsBefore)
{
    MWindow& w = Column("captioned", [](MWindow& window) {
        window.SetCaption("captioned", MCaptionType::Small);
        window.MinClientSize = {300, 60};
        window.AddUserCaptionButton(new MCaptionButton("Zoom",
                                                       MContent(MStdIcon::ZoomOut, MSet<unsigned char>()), 0,
                                                       MTypeStorage<char, char>::Value(0)));
    });
    ASSERT_NE(w.UserCaptionButtons[0]->ButtonControl, nullptr);
    MControl& button = *w.UserCaptionButtons[0]->ButtonControl;
    const MBitmap away = Pixels(button);
    system->MoveMouseTo(button);
    EXPECT_GT(Differing(away, Pixels(button)), button.Size.x * button.Size.y / 3);
    system->PressButton(MEventTranslator::LeftButton);
    system->MoveMouse({1900, 1000});
    system->ReleaseButton(MEventTranslator::LeftButton);
    // The hover is told by the next move, as on every window system.
    system->MoveMouse({1890, 1000});
    Drain();
    EXPECT_EQ(Differing(away, Pixels(button)), 0);
}

// A bold word in a line of a box's text, as the settings page's questions have them, is as large
// as the word beside it and sits on its baseline.
TEST_F(BuiltInStates, ABoldWordSharesItsLinesBaselineAndSize)
{
    // The top and bottom rows of each run of inked columns, left to right.
    std::vector<std::pair<int, int>> glyphs;
    InModal<MMessageDialogWindow>([&](MWindowSystemHeadless& s, MMessageDialogWindow& box) {
        if (box.Info != nullptr) {
            const MBitmap text = Pixels(*box.Info);
            const MColor paper = text.GetItem(0, 0);
            const auto inked = [&](int x, int y) {
                const MColor p = text.GetItem(x, y);
                return std::abs(p.Red - paper.Red) + std::abs(p.Green - paper.Green) +
                           std::abs(p.Blue - paper.Blue) >
                       120;
            };
            bool inGlyph = false;
            for (int x = 0; x < text.GetWidth(); ++x) {
                int top = -1, bottom = -1;
                for (int y = 0; y < text.GetHeight(); ++y)
                    if (inked(x, y)) {
                        top = top < 0 ? y : top;
                        bottom = y;
                    }
                if (top >= 0 && !inGlyph)
                    glyphs.emplace_back(top, bottom);
                else if (top >= 0) {
                    glyphs.back().first = std::min(glyphs.back().first, top);
                    glyphs.back().second = std::max(glyphs.back().second, bottom);
                }
                inGlyph = top >= 0;
            }
        }
        s.EndModal(box, MModalValue::Ok);
    });
    auto document = std::make_unique<MSTML>();
    document->Load("x <b>x</b>");
    MShowInfo(*owner, MContent(std::move(document)));
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].second, glyphs[1].second) << "baselines";
    EXPECT_NEAR(glyphs[0].first, glyphs[1].first, 1) << "x-heights";
}

// Return gives Yes in one question and No in another: the button it gives is tinted green, the
// other red, whichever has the focus.
TEST_F(BuiltInStates, AQuestionMarksItsDefaultAnswer)
{
    for (const char yesIsDefault : {1, 0}) {
        SCOPED_TRACE(yesIsDefault != 0 ? "yes" : "no");
        double tint[2] = {0, 0};
        InModal<MMessageDialogWindow>([&](MWindowSystemHeadless& s, MMessageDialogWindow& box) {
            // The focus on the other answer: the tint stays where Return's answer is.
            s.PressKey(MKeyCode::Tab);
            for (int i = 0; i < 2; ++i)
                tint[i] = GreenOverRed(Pixels(*box.Buttons[i]));
            s.EndModal(box, MModalValue::Cancel);
        });
        MShowYesNo(*owner, MContent("Overwrite the file?", 24), yesIsDefault);
        const double defaultTint = tint[yesIsDefault != 0 ? 0 : 1];
        const double otherTint = tint[yesIsDefault != 0 ? 1 : 0];
        // The untinted grey has a little more green than red.
        EXPECT_GT(defaultTint, 25);
        EXPECT_LT(otherTint, 0);
    }
}

} // namespace
