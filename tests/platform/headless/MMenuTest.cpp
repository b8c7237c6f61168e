// Pop-up menus on the headless window system: placing at the mouse and into the screen, columns
// for menus taller than the screen, keys, sub-menu chains, choosing, cancelling on deactivation,
// definitions and the replacement of the module's current pop-up.

#include "gui/core/MMenu.h"
#include "gui/content/MSTML.h"
#include "gui/controls/MListBox.h"
#include "gui/controls/MScrollBar.h"
#include "gui/style/MTexturedStyle.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/gui/DefinitionTestSupport.h"
#include "tests/gui/content/STMLTestSupport.h"
#include "tests/platform/headless/ButtonFixture.h"
#include "tests/platform/headless/GoldenSupport.h"

#include <string>
#include <vector>

namespace {

struct ChoiceLog : MEventTarget
{
    void OnChosen(MOnNotifyParams& p) { Values.push_back(p.value); }
    std::vector<int64_t> Values;
};

/// A control that logs the notifications it gets as "sender value", the sender "menu" or "self".
class NotifiedControl : public MControl
{
public:
    NotifiedControl(MControl& parent, const MControl* menu) : MControl(parent, "notified"), mMenu(menu) {}
    int Event(const MSystemEventParams& p) override
    {
        if (p.Type == MSystemEventType::Notify) {
            const auto* sender = reinterpret_cast<const MControl*>(p.Param1);
            Log.push_back(std::string(sender == mMenu  ? "menu "
                                      : sender == this ? "self "
                                                       : "other ") +
                          std::to_string(static_cast<int64_t>(p.Param2)));
            return 1;
        }
        return MControl::Event(p);
    }
    std::vector<std::string> Log;

private:
    const MControl* mMenu;
};

/// The test style that records the rows' backgrounds and check boxes the list box asks for, and
/// paints disabled text in a colour of its own.
class MenuCountingStyle : public ContentStyle
{
public:
    struct Row
    {
        int top;
        int menu;
        int selected;
        int current;
        bool operator==(const Row&) const = default;
    };
    void PaintControlItem(MControl& control, MDrawer& drawer, MRectT<int> rect, uint8_t item,
                          char showSelector) override
    {
        Rows.push_back({rect.top, control.ControlType == MControlType::Menu ? 1 : 0,
                        (item & MListItemState::Selected) != 0 ? 1 : 0, showSelector});
        ContentStyle::PaintControlItem(control, drawer, rect, item, showSelector);
    }
    void PaintControlCheck(MControl& control, MDrawer& drawer, MRectT<int> rect, uint8_t item) override
    {
        Checks.push_back(item & MListItemState::CheckMask);
        ContentStyle::PaintControlCheck(control, drawer, rect, item);
    }
    MColor GetColor(MStdColor::Enum colour, MControl* control, MControlState::Set state) override
    {
        if (colour != MStdColor::Shape && (state & MControlState::Enabled) == 0)
            return DisabledColour;
        return ContentStyle::GetColor(colour, control, state);
    }
    void Clear()
    {
        Rows.clear();
        Checks.clear();
    }

    MColor DisabledColour{200, 120, 0, 255};
    std::vector<Row> Rows;
    std::vector<int> Checks;
};

/// Pixels of a row's rectangle (inset from its edges) that have exactly the colour.
int CountMenuPixels(const MBitmap& shot, const MRectT<int>& row, MColor colour)
{
    int count = 0;
    for (int y = row.top + 1; y < row.bottom; ++y)
        for (int x = row.left + 1; x < row.right; ++x)
            count += shot.GetItem(x, y) == colour;
    return count;
}

const char* const kNested = R"(<menu>
  <item text="first" id="1"/>
  <item text="more" id="2">
    <item text="inner a" id="21"/>
    <item text="inner b" id="22"/>
  </item>
  <item text="last" id="3" icon=""/>
</menu>)";

class MenuTest : public ButtonFixture
{
protected:
    MenuTest()
    {
        MWindow& w = MakeDialog("main");
        w.MinClientSize = {300, 200};
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.Position = {50, 50};
        w.Show();
        main = &w;
    }
    /// A menu of plain text rows "row 0" ... with ids 100 + index, made the module's pop-up.
    MMenu& Make(int rows)
    {
        auto* menu = new MMenu(*main, "Menu");
        module.SetCurrentPopup(menu);
        for (int i = 0; i < rows; ++i)
            menu->GetList().Add(new MMenuItem(MContent(MStringT<60>(("row " + std::to_string(i)).c_str()),
                                                       MSet<char>(MContent::kValueTextFlags)),
                                              100 + i));
        menu->OnItemChosen.Add(&choices, &ChoiceLog::OnChosen);
        return *menu;
    }
    /// The menu of kNested, made the module's pop-up.
    MMenu& MakeNested()
    {
        auto* menu = new MMenu(*main, "Menu");
        module.SetCurrentPopup(menu);
        const auto definition = Definition(kNested);
        menu->LoadDefinition(*definition);
        menu->OnItemChosen.Add(&choices, &ChoiceLog::OnChosen);
        return *menu;
    }
    void Open(MMenu& menu, MVector2DT<int> at)
    {
        system->MoveMouse(at);
        menu.Popup();
        Drain();
    }
    void Press(int32_t code)
    {
        system->PressKey(code);
        Drain();
    }
    MRectT<int> Frame(MControl& window) { return system->GetRecord(window)->Frame; }

    MControl* main = nullptr;
    ChoiceLog choices;
};

} // namespace

TEST_F(MenuTest, OpensAtTheMouseAndIsShiftedIntoTheScreen)
{
    MMenu& menu = Make(3);
    Open(menu, {500, 400});
    ASSERT_TRUE(menu.IsWindowVisible());
    EXPECT_EQ(Frame(menu).left, 500);
    EXPECT_EQ(Frame(menu).top, 400);
    EXPECT_EQ(system->GetActiveWindow(), &menu);
    // The rows, at least 8 pixels, then the Close button at the bottom.
    const MVector2DT<int> size = menu.GetEffectiveSize();
    ASSERT_NE(menu.CloseButton, nullptr);
    EXPECT_EQ(menu.GetItemRect(2).bottom, 3 * menu.ItemHeight - 1);
    EXPECT_GE(menu.CloseButton->Position.y, 3 * menu.ItemHeight + 8);
    EXPECT_EQ(menu.CloseButton->Position.y + menu.CloseButton->Size.y, size.y);
    Press(MKeyCode::Escape);

    // At the bottom-right corner it moves up and left just enough, never to the other side.
    Open(menu, {1915, 1075});
    EXPECT_EQ(Frame(menu).right, 1919);
    EXPECT_EQ(Frame(menu).bottom, 1079);
    EXPECT_EQ(Frame(menu).left, 1920 - size.x);
}

TEST_F(MenuTest, AMenuTallerThanTheScreenTakesColumns)
{
    system->SetScreenSize(900, 200);
    MMenu& menu = Make(100);
    Open(menu, {0, 0});
    // The rows' columns leave room for the Close button below them.
    const int perColumn = (200 - 8 - menu.CloseButton->Size.y) / menu.ItemHeight;
    EXPECT_EQ(menu.ColumnCount, (100 + perColumn - 1) / perColumn);
    EXPECT_LE(Frame(menu).bottom, 199);
    EXPECT_LE(menu.GetEffectiveSize().x, 900);
    // Rows run left to right across the columns, then down.
    EXPECT_GT(menu.GetItemRect(1).left, menu.GetItemRect(0).left);
    EXPECT_EQ(menu.GetItemRect(menu.ColumnCount).top, menu.GetItemRect(0).top + menu.ItemHeight);
    Press(MKeyCode::Escape);

    // A preset column count is kept even when the rows need fewer.
    MMenu& preset = Make(6);
    preset.ColumnCount = 3;
    Open(preset, {0, 0});
    EXPECT_EQ(preset.ColumnCount, 3);
    EXPECT_EQ(preset.GetItemRect(5).bottom, 2 * preset.ItemHeight - 1);
}

TEST_F(MenuTest, ARowTallerThanTheScreenStillGetsAColumn)
{
    system->SetScreenSize(900, 30);
    style.Metrics[MStyleMetrics::DefaultListBoxItemHeight] = 80;
    MMenu& menu = Make(4);
    Open(menu, {0, 0});
    EXPECT_EQ(menu.ItemHeight, 80);
    EXPECT_GE(menu.ColumnCount, 1);
    EXPECT_LE(menu.ColumnCount, 4);
}

TEST_F(MenuTest, ItemChecksArePaintedAsAListBoxPaintsThem)
{
    // Rows wider than the Close button, so that they decide the width.
    const auto widen = [](MMenu& m) {
        for (int i = 0; i < 2; ++i)
            m.GetList()[i]->Content = MContent(MStringT<60>("a row wider than the button below"),
                                               MSet<char>(MContent::kValueTextFlags));
    };
    MMenu& plain = Make(3);
    widen(plain);
    Open(plain, {300, 300});
    const int plainWidth = plain.GetEffectiveSize().x;
    Press(MKeyCode::Escape);

    MMenu& menu = Make(3);
    widen(menu);
    menu.SetItemChecks(true);
    menu.GetList()[0]->Check = 1;
    // Without a check box and with nothing to show, the row leaves the box's place empty.
    menu.GetList()[2]->HasCheckBoxFlag = 0;
    menu.GetList()[2]->Content = MContent();
    Open(menu, {300, 300});
    ASSERT_GT(menu.CheckBoxSize, 4);
    // Every row makes room for the box and its spacing on both sides.
    EXPECT_EQ(menu.GetEffectiveSize().x, plainWidth + menu.CheckBoxSize + 2 * menu.CheckBoxSpacing);
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(menu, shot));
    const auto box = [&](int row) {
        return MListBoxBase::CheckBoxRect(menu.GetItemRect(row), menu.ItemHeight, menu.CheckBoxSize,
                                          menu.CheckBoxSpacing);
    };
    const auto at = [&](int x, int y) { return shot.GetItem(x, y); };
    for (int row = 0; row < 3; ++row) {
        const MRectT<int> r = box(row);
        const int middle = (r.top + r.bottom) / 2;
        const MColor outside = at(r.left - 1, middle);
        // The frame where the row has a check box, the fill only where it is on.
        EXPECT_EQ(at(r.left, middle) != outside, row != 2) << row;
        EXPECT_EQ(at((r.left + r.right) / 2, middle) != outside, row == 0) << row;
    }
    Press(MKeyCode::Escape);
}

TEST_F(MenuTest, RowsBeyondTheScreenScrollToTheCurrentRowAndWithTheWheel)
{
    system->SetScreenSize(200, 200);
    MMenu& menu = Make(100);
    Open(menu, {0, 0});
    // The columns that fit side by side hold fewer rows than there are: the rest scroll.
    const int page = menu.ClientRect.bottom - menu.ClientRect.top + 1;
    ASSERT_GT((menu.ScrollBar->Max + 1), page);
    EXPECT_LE(Frame(menu).bottom, 199);
    EXPECT_EQ(menu.ScrollBar->Position, 0);
    const auto shown = [&](int row) {
        const MRectT<int> r = menu.GetItemRect(row);
        return r.top >= menu.ClientRect.top && r.bottom <= menu.ClientRect.bottom;
    };
    Press(MKeyCode::End);
    EXPECT_EQ(menu.GetCurrent(), 99);
    EXPECT_TRUE(shown(99));
    EXPECT_EQ(menu.ScrollBar->Position, (menu.ScrollBar->Max + 1) - page);
    // The row under the mouse is found through the scroll.
    const MRectT<int> last = menu.GetItemRect(99);
    EXPECT_EQ(menu.GetItemAtPos({last.left + 1, last.top + 1}), 99);
    Press(MKeyCode::Home);
    EXPECT_EQ(menu.ScrollBar->Position, 0);
    EXPECT_TRUE(shown(0));
    // A page down moves by the rows of a page in every column, and shows the row at the bottom.
    const int pageRows = page / menu.ItemHeight * menu.ColumnCount;
    Press(MKeyCode::PageDown);
    EXPECT_EQ(menu.GetCurrent(), pageRows);
    EXPECT_TRUE(shown(pageRows));
    EXPECT_GT(menu.ScrollBar->Position, 0);
    Press(MKeyCode::PageUp);
    EXPECT_EQ(menu.GetCurrent(), 0);
    EXPECT_TRUE(shown(0));

    system->MoveMouse({Frame(menu).left + 5, Frame(menu).top + 5});
    system->TurnWheel(-1);
    Drain();
    EXPECT_EQ(menu.ScrollBar->Position, 3 * menu.ItemHeight);
    system->TurnWheel(100);
    Drain();
    EXPECT_EQ(menu.ScrollBar->Position, 0);
    // Choosing a scrolled row still reports its id.
    Press(MKeyCode::End);
    Press(13);
    EXPECT_EQ(choices.Values, (std::vector<int64_t>{199}));
}

TEST_F(MenuTest, KeysMoveChooseAndCancel)
{
    MMenu& menu = Make(4);
    menu.GetItem(2)->SetEnabled(false);
    Open(menu, {300, 300});
    // The menu opens on its first row; the keys may land on a disabled one.
    EXPECT_EQ(menu.GetCurrent(), 0);
    Press(MKeyCode::Down);
    Press(MKeyCode::Down);
    EXPECT_EQ(menu.GetCurrent(), 2);
    // A disabled row does nothing.
    Press(13);
    EXPECT_TRUE(menu.IsWindowVisible());
    Press(MKeyCode::End);
    Press(32);
    EXPECT_FALSE(menu.IsWindowVisible());
    EXPECT_EQ(menu.ChosenId, 103);
    EXPECT_EQ(menu.ModalResult, MModalValue::Ok);
    EXPECT_EQ(choices.Values, std::vector<int64_t>{103});
    // Left on a root menu without an owner does nothing; Escape closes without a choice.
    Open(menu, {300, 300});
    Press(MKeyCode::Left);
    EXPECT_TRUE(menu.IsWindowVisible());
    Press(MKeyCode::Escape);
    EXPECT_FALSE(menu.IsWindowVisible());
    EXPECT_EQ(menu.ChosenId, -1);
    EXPECT_EQ(choices.Values.size(), 1u);
}

TEST_F(MenuTest, SubMenuChainsTheKeyboardAndTheChoiceGoesToTheRoot)
{
    MMenu* menu = &MakeNested();
    ASSERT_EQ(menu->GetCount(), 3);
    MMenuBase* sub = menu->GetItem(1)->SubMenu;
    ASSERT_NE(sub, nullptr);
    Open(*menu, {200, 200});
    EXPECT_EQ(menu->HasSubMenus, 1);
    {
        // Only the row with a sub-menu shows the arrow, at its right end, in the shape colour.
        MBitmap shot;
        ASSERT_TRUE(system->GetScreenshot(*menu, shot));
        for (int row = 0; row < 3; ++row) {
            MRectT<int> arrowRoom = menu->GetItemRect(row);
            arrowRoom.left = arrowRoom.right - menu->ArrowSpacing - style.Icon.GetWidth() + 1;
            EXPECT_EQ(CountMenuPixels(shot, arrowRoom, style.ShapeColour) > 0, row == 1) << row;
        }
    }
    // Moving onto the row opens its sub-menu beside it; the keyboard stays with the root.
    Press(MKeyCode::Down);
    ASSERT_TRUE(sub->IsWindowVisible());
    EXPECT_EQ(Frame(*sub).left, Frame(*menu).right + 1);
    EXPECT_EQ(system->GetActiveWindow(), menu);
    // Right moves it into the sub-menu, Left gives it back and closes the sub-menu.
    Press(MKeyCode::Right);
    EXPECT_EQ(system->GetActiveWindow(), sub);
    Press(MKeyCode::Left);
    EXPECT_FALSE(sub->IsWindowVisible());
    EXPECT_EQ(system->GetActiveWindow(), menu);
    EXPECT_TRUE(menu->IsWindowVisible());
    // Choosing in the sub-menu records the choice on the root.
    Press(MKeyCode::Right);
    Press(MKeyCode::Down);
    Press(13);
    EXPECT_FALSE(menu->IsWindowVisible());
    EXPECT_FALSE(sub->IsWindowVisible());
    EXPECT_EQ(menu->ChosenId, 22);
    EXPECT_EQ(sub->ChosenId, -1);
    EXPECT_EQ(choices.Values, std::vector<int64_t>{22});
    // Escape in a sub-menu closes the whole chain.
    Open(*menu, {200, 200});
    Press(MKeyCode::Home);
    Press(MKeyCode::Down);
    Press(MKeyCode::Right);
    Press(MKeyCode::Escape);
    EXPECT_FALSE(menu->IsWindowVisible());
    EXPECT_FALSE(sub->IsWindowVisible());
    EXPECT_EQ(menu->ChosenId, -1);
}

TEST_F(MenuTest, TheCloseButtonCancelsTheWholeChain)
{
    MMenu* menu = &MakeNested();
    auto* sub = static_cast<MMenu*>(menu->GetItem(1)->SubMenu);
    const auto openSub = [&] {
        Open(*menu, {200, 200});
        Press(MKeyCode::Home);
        Press(MKeyCode::Down);
        Press(MKeyCode::Right);
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        openSub();
        ASSERT_TRUE(sub->IsWindowVisible());
        // The sub-menu's own button closes the root too, without a choice.
        system->AdvanceClock(500);
        ClickOn(*sub->CloseButton);
        Drain();
        EXPECT_FALSE(sub->IsWindowVisible());
        EXPECT_FALSE(menu->IsWindowVisible());
        EXPECT_EQ(menu->ChosenId, -1);
        EXPECT_EQ(menu->ModalResult, MModalValue::Cancel);
        EXPECT_TRUE(choices.Values.empty());
    }
    // The sub-menu opens again after its button closed it, and a choice in it still counts.
    openSub();
    ASSERT_TRUE(sub->IsWindowVisible());
    Press(13);
    EXPECT_EQ(choices.Values, std::vector<int64_t>{21});
    // The root's button.
    Open(*menu, {200, 200});
    system->AdvanceClock(500);
    ClickOn(*menu->CloseButton);
    Drain();
    EXPECT_FALSE(menu->IsWindowVisible());
    EXPECT_EQ(menu->ModalResult, MModalValue::Cancel);
    EXPECT_EQ(choices.Values.size(), 1u);
}

TEST_F(MenuTest, AnOwnerIsNotifiedWithTheResultAndActivationNotifiesTheWindow)
{
    MMenu& menu = Make(2);
    auto* owner = new NotifiedControl(*main, &menu);
    for (const int key : {13, static_cast<int>(MKeyCode::Escape)}) {
        menu.ShowMenu(300, 300, owner);
        menu.Activate();
        Press(MKeyCode::Home);
        Press(key);
    }
    // A menu with an owner leaves its window to the owner.
    EXPECT_TRUE(menu.IsWindowVisible());
    EXPECT_EQ(owner->Log, (std::vector<std::string>{"menu " + std::to_string(MModalValue::Ok),
                                                    "menu " + std::to_string(MModalValue::Cancel)}));
    EXPECT_EQ(choices.Values, std::vector<int64_t>{100});
    menu.Hide();

    // Activating a window sends it a notification from itself with the value 1.
    windows.push_back(std::make_unique<NotifiedControl>(module.GetDesktop(), nullptr));
    auto& window = static_cast<NotifiedControl&>(*windows.back());
    window.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
    window.Size = {50, 50};
    window.MakeWindow();
    window.Show();
    main->Activate();
    window.Log.clear();
    window.Activate();
    EXPECT_EQ(window.Log, std::vector<std::string>{"self 1"});
}

TEST_F(MenuTest, DefinitionIconsAndSeparators)
{
    auto* menu = new MMenu(*main, "Menu");
    module.SetCurrentPopup(menu);
    menu->AddSeparator();
    EXPECT_EQ(menu->GetCount(), 0);
    const auto definition = Definition(kNested);
    menu->LoadDefinition(*definition);
    // The rows' parsed mark-up: an icon only where the definition names one.
    const auto tree = [&](int row) { return STMLDump::Of(*menu->GetItem(row)->Content.GetData()->STML); };
    EXPECT_EQ(tree(0).find("img "), std::string::npos);
    EXPECT_NE(tree(2).find("img icon " + std::to_string(MStdIcon::Left)), std::string::npos) << tree(2);
    EXPECT_EQ(menu->GetItem(1)->Id, 2);
    menu->AddSeparator();
    ASSERT_EQ(menu->GetCount(), 4);
    EXPECT_FALSE(menu->GetItem(3)->IsEnabled());
    EXPECT_NE(STMLDump::Of(*menu->GetItem(3)->Content.GetData()->STML).find("hline"), std::string::npos);
}

TEST_F(MenuTest, MouseChoosesAndDisabledRowsIgnoreClicks)
{
    MMenu& menu = Make(3);
    menu.GetItem(0)->SetEnabled(false);
    Open(menu, {400, 300});
    const MRectT<int> row0 = menu.GetItemRect(0);
    system->MoveMouseTo(menu, {row0.left + 5, row0.top + 2});
    system->Click();
    Drain();
    EXPECT_TRUE(menu.IsWindowVisible());
    const MRectT<int> row1 = menu.GetItemRect(1);
    system->MoveMouseTo(menu, {row1.left + 5, row1.top + 2});
    EXPECT_EQ(menu.GetCurrent(), 1);
    system->Click();
    Drain();
    EXPECT_FALSE(menu.IsWindowVisible());
    EXPECT_EQ(choices.Values, std::vector<int64_t>{101});
}

TEST_F(MenuTest, AClickElsewhereCancelsButActivationInsideTheChainDoesNot)
{
    MMenu* menu = &MakeNested();
    Open(*menu, {200, 200});
    MMenuBase* sub = menu->GetItem(1)->SubMenu;
    Press(MKeyCode::Down);
    ASSERT_TRUE(sub->IsWindowVisible());
    // Activating the sub-menu moves the activation inside the chain only.
    system->AdvanceClock(500);
    sub->Activate();
    Drain();
    EXPECT_TRUE(menu->IsWindowVisible());
    EXPECT_EQ(system->GetActiveWindow(), sub);
    // A click into the main window closes the chain without a choice.
    system->AdvanceClock(500);
    system->MoveMouseTo(*main, {5, 5});
    system->Click();
    Drain();
    EXPECT_FALSE(menu->IsWindowVisible());
    EXPECT_FALSE(sub->IsWindowVisible());
    EXPECT_EQ(menu->ChosenId, -1);
    EXPECT_EQ(menu->ModalResult, MModalValue::Cancel);
}

// A choice handler that opens the next menu must not pull the running menu from under itself.
TEST_F(MenuTest, AReplacedMenuIsDeletedOnTheNextQueueTurn)
{
    MControlWatch first;
    MControlWatch second;
    std::vector<std::string> seen;
    module.ShowPopupMenu(
        *main, {MPopupMenuItem{MContent("one", MSet<char>(24)), "", -1, 7, 0}}, 0, [&](int64_t id) {
            seen.push_back("chosen " + std::to_string(id));
            module.ShowPopupMenu(*main, {MPopupMenuItem{MContent("two", MSet<char>(24)), "", -1, 8, 0}}, 0,
                                 [&](int64_t) {});
            second = module.GetCurrentPopup();
            // The menu whose choice runs is still there.
            seen.push_back(first.IsAlive() ? "alive" : "gone");
        });
    first = module.GetCurrentPopup();
    ASSERT_TRUE(first.IsAlive());
    Drain();
    Press(MKeyCode::Down);
    Press(13);
    EXPECT_EQ(seen, (std::vector<std::string>{"chosen 7", "alive"}));
    Drain();
    EXPECT_FALSE(first.IsAlive());
    ASSERT_TRUE(second.IsAlive());
    EXPECT_TRUE(second.Get()->IsWindowVisible());
}

/// Paints red text in a colour of its own.
class RedMarkingStyle : public ContentStyle
{
public:
    MColor GetColor(MStdColor::Enum colour, MControl* control, MControlState::Set state) override
    {
        return colour == MStdColor::Red ? RedColour : ContentStyle::GetColor(colour, control, state);
    }
    MColor RedColour{230, 20, 20, 255};
};

// A pop-up menu of values, as a switcher opens one, marks the current value in bold red and opens
// on its row, so Return keeps it; a row with a hint and an icon shows both.
TEST_F(MenuTest, APopupMenuMarksAndOpensOnTheCurrentRowAndShowsHintsAndIcons)
{
    RedMarkingStyle red;
    module.SetDefaultStyle(&red);
    std::vector<int64_t> chosen;
    system->MoveMouse({300, 300});
    const auto text = [](const char* t) { return MContent(t, MSet<char>(MContent::kValueTextFlags)); };
    module.ShowPopupMenu(
        *main,
        {MPopupMenuItem{text("16.00"), "", -1, 10, 0}, MPopupMenuItem{text("17.00"), "", -1, 11, 1},
         MPopupMenuItem{text("Latest"), "", -1, 12, 0},
         MPopupMenuItem{text("Default value"), "Resets the parameter.", MStdIcon::Reset, 13, 0}},
        0, [&](int64_t id) { chosen.push_back(id); });
    auto* menu = dynamic_cast<MMenu*>(module.GetCurrentPopup());
    ASSERT_NE(menu, nullptr);
    Drain();
    EXPECT_EQ(menu->GetCurrent(), 1);
    EXPECT_EQ(menu->GetItem(1)->Content.GetData()->Font, MStdFont::Bold);
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(*menu, shot));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(CountMenuPixels(shot, menu->GetItemRect(row), red.RedColour) > 0, row == 1) << row;
    const std::string last = STMLDump::Of(*menu->GetItem(3)->Content.GetData()->STML);
    EXPECT_NE(last.find("Resets the parameter."), std::string::npos) << last;
    EXPECT_NE(last.find("img icon " + std::to_string(MStdIcon::Reset)), std::string::npos) << last;
    Press(13);
    Drain();
    EXPECT_EQ(chosen, (std::vector<int64_t>{11}));
    // The menu goes before the style it uses.
    module.SetCurrentPopup(nullptr);
    Drain();
    module.SetDefaultStyle(&style);
}

TEST_F(MenuTest, HelpMenuOfAControl)
{
    main->SetHelpMessage("Some help.");
    module.ShowHelpMenu(*main);
    auto* menu = dynamic_cast<MMenu*>(module.GetCurrentPopup());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetCount(), 1);
    EXPECT_EQ(menu->GetItem(0)->Id, 2);
    EXPECT_NE(STMLDump::Of(*menu->GetItem(0)->Content.GetData()->STML)
                  .find("img icon " + std::to_string(MStdIcon::Help)),
              std::string::npos);
}

TEST_F(MenuTest, RowsArePaintedByTheStylesItemPainterDisabledCheckedAndCurrent)
{
    MenuCountingStyle counting;
    MMenu& menu = Make(4);
    menu.SetStyle(&counting);
    menu.SetItemChecks(true);
    menu.GetItem(1)->SetEnabled(0);
    menu.GetItem(2)->SetCheck(1);
    menu.GetItem(3)->SetHasCheckBox(0);
    Open(menu, {300, 300});
    Press(MKeyCode::End);
    counting.Clear();
    menu.Invalidate();
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(menu, shot));

    // Every row's background goes through the menu painters; only the current row is selected.
    const int h = menu.ItemHeight;
    const int top = menu.GetItemRect(0).top;
    EXPECT_EQ(counting.Rows,
              (std::vector<MenuCountingStyle::Row>{
                  {top, 1, 0, 0}, {top + h, 1, 0, 0}, {top + 2 * h, 1, 0, 0}, {top + 3 * h, 1, 1, 1}}));
    // Check boxes where the rows have them, in their state.
    EXPECT_EQ(counting.Checks, (std::vector<int>{0, 0, 1}));

    // The disabled row's text is drawn in the style's disabled colour, the others' in the text
    // colour.
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        const MRectT<int> r = menu.GetItemRect(row);
        EXPECT_EQ(CountMenuPixels(shot, r, counting.DisabledColour) > 0, row == 1);
        if (row != 3) {
            EXPECT_EQ(CountMenuPixels(shot, r, counting.TextColour) > 0, row != 1);
        }
    }
    // The current row lies under the selection fill, beside its text.
    const MRectT<int> last = menu.GetItemRect(3);
    const MRectT<int> first = menu.GetItemRect(0);
    EXPECT_NE(shot.GetItem(last.right - 2, last.top + 1), shot.GetItem(first.right - 2, first.top + 1));
    Press(MKeyCode::Escape);
    // The menu goes before the style it uses.
    module.SetCurrentPopup(nullptr);
    Drain();
}

TEST_F(MenuTest, HoveringASeparatorKeepsTheCurrentRowAndTheOpenSubMenu)
{
    MMenu& menu = MakeNested();
    static_cast<MMenu&>(menu).AddSeparator();
    menu.AddItem("after", static_cast<MStdIcon::Enum>(-1), 9);
    Open(menu, {200, 200});
    MMenuBase* sub = menu.GetItem(1)->SubMenu;
    const auto hover = [&](int row) {
        const MRectT<int> r = menu.GetItemRect(row);
        system->MoveMouseTo(menu, {r.left + 5, (r.top + r.bottom) / 2});
        Drain();
    };
    hover(1);
    ASSERT_TRUE(sub->IsWindowVisible());
    hover(3);
    EXPECT_EQ(menu.GetCurrent(), 1);
    EXPECT_TRUE(sub->IsWindowVisible());
    // A click on the separator chooses nothing.
    system->Click();
    Drain();
    EXPECT_TRUE(menu.IsWindowVisible());
    EXPECT_TRUE(choices.Values.empty());
    // Moving on to a command row closes the sub-menu.
    hover(4);
    EXPECT_EQ(menu.GetCurrent(), 4);
    EXPECT_FALSE(sub->IsWindowVisible());
    system->Click();
    Drain();
    EXPECT_EQ(choices.Values, std::vector<int64_t>{9});
}

TEST_F(MenuTest, DefinitionsReadTheListBoxAttributes)
{
    MenuCountingStyle counting;
    auto* menu = new MMenu(*main, "Menu");
    module.SetCurrentPopup(menu);
    menu->SetStyle(&counting);
    const auto definition = Definition(R"(<menu columncount="3" itemchecks="1">
  <item text="a" id="1"/><item text="b" id="2"/><item text="c" id="3"/>
  <item text="d" id="4"/><item text="e" id="5"/>
</menu>)");
    menu->LoadDefinition(*definition);
    Open(*menu, {200, 200});
    EXPECT_TRUE(menu->HasItemChecks());
    EXPECT_EQ(menu->ColumnCount, 3);
    // Left to right across the columns, then down; each row with its check box.
    EXPECT_EQ(menu->GetItemRect(1).top, menu->GetItemRect(0).top);
    EXPECT_GT(menu->GetItemRect(2).left, menu->GetItemRect(1).left);
    EXPECT_EQ(menu->GetItemRect(3).top, menu->GetItemRect(0).top + menu->ItemHeight);
    EXPECT_EQ(menu->GetItemRect(4).bottom, 2 * menu->ItemHeight - 1);
    counting.Clear();
    menu->Invalidate();
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(*menu, shot));
    EXPECT_EQ(counting.Checks, std::vector<int>(5, 0));
    // A click on a check box ticks it, and the release chooses its row as on the rest of the row.
    menu->OnItemChosen.Add(&choices, &ChoiceLog::OnChosen);
    const MRectT<int> box = menu->GetCheckBoxRect(4);
    system->MoveMouseTo(*menu, {(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    system->Click();
    Drain();
    EXPECT_EQ(menu->GetItem(4)->GetCheck(), 1);
    EXPECT_EQ(choices.Values, std::vector<int64_t>{5});
    module.SetCurrentPopup(nullptr);
    Drain();
}

TEST_F(MenuTest, AOneColumnMenuKeepsTheDefaultRowHeight)
{
    style.Metrics[MStyleMetrics::DefaultListBoxItemHeight] = 40;
    MMenu& menu = Make(3);
    menu.OneColumn = 1;
    Open(menu, {200, 200});
    EXPECT_EQ(menu.ItemHeight, 40);
    EXPECT_EQ(menu.GetItemRect(2).bottom, 3 * 40 - 1);
    EXPECT_GE(menu.CloseButton->Position.y, 3 * 40);
    // The mouse finds the rows where they are painted.
    system->MoveMouseTo(menu, {10, 40 + 35});
    EXPECT_EQ(menu.GetCurrent(), 1);
}

/// The menu of a text edit with the textured style: a disabled row, checked and unchecked rows,
/// a separator, a row with a sub-menu, and the current row highlighted by the menu painters.
TEST_F(MenuTest, GoldenTexturedMenu)
{
    MTexturedStyle textured;
    UseBuiltInTexturedStyle(textured, module);
    module.SetDefaultStyle(&style);
    MMenu& menu = *new MMenu(*main, "Menu");
    module.SetCurrentPopup(&menu);
    menu.SetStyle(&textured);
    menu.AddItem("Cut", MStdIcon::Delete, 1).SetEnabled(0);
    menu.AddItem("Copy", MStdIcon::ClipboardCopy, 2);
    menu.AddSeparator();
    menu.AddItem("Word wrap", static_cast<MStdIcon::Enum>(-1), 3).SetCheck(1);
    menu.AddItem("Ruler", static_cast<MStdIcon::Enum>(-1), 4);
    MMenuItem& more = menu.AddItem("More", static_cast<MStdIcon::Enum>(-1), 5);
    auto* sub = new MMenu(menu, MStringT<60>());
    sub->AddItem("Inner", static_cast<MStdIcon::Enum>(-1), 51);
    more.SetSubMenu(sub, true);
    for (int row = 0; row < 3; ++row)
        menu.GetItem(row)->SetHasCheckBox(0);
    menu.SetItemChecks(true);
    // The current row takes the library's menu highlight, never a list's.
    const auto wrong = Definition(R"(<selecteditem color="C01010FF" gradient="0"/>)");
    textured.ListSelectedItem.Load(*wrong, textured, 0);
    Open(menu, {100, 100});
    // The first enabled row is current.
    ASSERT_EQ(menu.GetCurrent(), 1);
    ExpectGoldenPicture(*system, menu, "menu_textured");
    Press(MKeyCode::Escape);
    module.SetCurrentPopup(nullptr);
    Drain();
}
