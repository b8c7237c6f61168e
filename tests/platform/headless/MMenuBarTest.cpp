// The menu bar on the headless window system: item spans and hit tests from the style's metrics,
// the bar's real drop-down menus switched by mouse and keys, choices reported through OnMenu,
// items whose menus die, and the bar painted by the textured style.

#include "gui/controls/MMenuBar.h"
#include "gui/style/MTexturedStyle.h"
#include "kernel/MException.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/gui/DefinitionTestSupport.h"
#include "tests/platform/headless/ButtonFixture.h"
#include "tests/platform/headless/GoldenSupport.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace {

/// The records OnMenu and the items' OnChosen brought, as "menu id" and "chosen".
struct MenuBarLog : MEventTarget
{
    void OnMenu(MOnMenuParams& p)
    {
        auto* row = dynamic_cast<MMenuItem*>(p.item);
        Lines.push_back(std::string(p.menu != nullptr ? "menu " : "command ") +
                        (row != nullptr ? std::to_string(row->Id) : "item"));
        Items.push_back(p.item);
        Senders.push_back(p.control);
    }
    void OnChosen(MOnNotifyParams&) { Lines.push_back("chosen"); }
    std::vector<std::string> Lines;
    std::vector<MEventTarget*> Items;
    std::vector<void*> Senders;
};

/// Records every item frame the bar asks the style for, with the clip in force then.
class FrameRecordingStyle : public ContentStyle
{
public:
    struct Frame
    {
        MRectT<int> rect;
        MRectT<int> clip;
        int selected;
        int enabled;
    };
    void PaintMenuBarItem(MControl& control, MDrawer& drawer, MRectT<int> rect, char selected,
                          char enabled) override
    {
        Frames.push_back({rect, drawer.GetClipRect(), selected, enabled});
        ContentStyle::PaintMenuBarItem(control, drawer, rect, selected, enabled);
    }
    std::vector<Frame> Frames;
};

const char* const kBar = R"(<menubar id="bar">
  <item text="File">
    <item text="Open" id="1"/>
    <item text="Save" id="2"/>
  </item>
  <item text="Edit">
    <item text="Cut" id="11"/>
    <item text="Copy" id="12"/>
  </item>
  <item text="Tools">
    <item text="Options" id="21"/>
  </item>
  <item text="About"/>
</menubar>)";

class MenuBarTest : public ButtonFixture
{
protected:
    MenuBarTest()
    {
        for (auto [metric, value] : {std::pair{MStyleMetrics::MenuBarLeftSize, 6},
                                     {MStyleMetrics::MenuBarRightSize, 6},
                                     {MStyleMetrics::MenuBarOverlapSize, 2}})
            style.Metrics[metric] = value;
    }
    /// A window at (50, 50) with the bar of kBar along its top, "Tools" disabled, shown.
    MMenuBar& MakeBar(MStyle* windowStyle = nullptr, bool focusable = true)
    {
        MWindow& w = MakeDialog("main");
        if (windowStyle != nullptr)
            w.SetStyle(windowStyle);
        w.MinClientSize = {360, 120};
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.Position = {50, 50};
        const auto definition = Definition(std::string("<window><top>") + kBar + "</top></window>");
        w.LoadDefinition(*definition);
        auto* bar = dynamic_cast<MMenuBar*>(w.Children[w.Children.GetCount() - 1]);
        EXPECT_NE(bar, nullptr);
        bar->Items[2]->Flags &= static_cast<uint8_t>(~MMenuBar::Item::Enabled);
        bar->OnMenu.Add(&events, &MenuBarLog::OnMenu);
        bar->Items[3]->OnChosen.Add(&events, &MenuBarLog::OnChosen);
        bar->SetFlag(MControlFlags::TabStop, focusable);
        w.Show();
        Drain();
        main = &w;
        return *bar;
    }
    /// A bar of bitmap items of the given widths (10 high), in a window that is not shown.
    MMenuBar& MakeSizedBar(const std::vector<int>& widths)
    {
        MWindow& w = MakeDialog("sized");
        auto* bar = new MMenuBar(w, "bar");
        for (int width : widths) {
            bitmaps.push_back(std::make_unique<MBitmap>());
            bitmaps.back()->Create({width, 10});
            MContent content(*bitmaps.back(), MSet<unsigned char>());
            content.MakeWritable().SetBorderSize({0, 0});
            bar->Items.Add(new MMenuBar::Item(content, nullptr, 0, 1));
        }
        return *bar;
    }
    /// Moves the mouse to the middle of the item (its span without the overlaps).
    void MoveOnto(MMenuBar& bar, int index)
    {
        const MRectT<int> span = bar.GetItemSpan(index);
        system->MoveMouseTo(bar, {(span.left + span.right) / 2, (span.top + span.bottom) / 2});
        Drain();
    }
    void ClickItem(MMenuBar& bar, int index)
    {
        // Past the double-click time: every click is a click of its own.
        system->AdvanceClock(600);
        MoveOnto(bar, index);
        system->Click();
        Drain();
    }
    void Press(int32_t code)
    {
        system->PressKey(code);
        Drain();
    }
    bool Shown(MMenuBar& bar, int index) { return bar.Items[index]->Menu->IsWindowVisible(); }
    MRectT<int> Frame(MControl& window) { return system->GetRecord(window)->Frame; }

    MControl* main = nullptr;
    MenuBarLog events;
    std::vector<std::unique_ptr<MBitmap>> bitmaps;
};

} // namespace

TEST_F(MenuBarTest, ItemsSpanTheirContentAndMetricsAndOverlapPixelsBelongToTheLeftItem)
{
    MMenuBar& bar = MakeSizedBar({40, 60, 50});
    struct Case
    {
        int overlap;
        int width;     // minimal client width
        int secondAt;  // left of item 1 from the client's left
        int secondEnd; // its right
    };
    const Case cases[] = {
        {2, 182, 50, 121},
        {0, 186, 52, 123},
        {-3, 186, 52, 123},
        // As wide as the smallest item, or wider: limited to one pixel less, so the items still
        // run from left to right.
        {52, 84, 1, 72},
        {500, 84, 1, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overlap);
        style.Metrics[MStyleMetrics::MenuBarOverlapSize] = c.overlap;
        int width = 0;
        int height = 0;
        bar.GetMinimalClientAreaSize(width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, 10);
        const int left = bar.ClientRect.left;
        EXPECT_EQ(bar.GetItemSpan(1).left - left, c.secondAt);
        EXPECT_EQ(bar.GetItemSpan(1).right - left, c.secondEnd);
        EXPECT_LT(bar.GetItemSpan(1).left, bar.GetItemSpan(2).left);
    }
    style.Metrics[MStyleMetrics::MenuBarOverlapSize] = 2;
    bar.Size = {200, 14};
    bar.ClientRect = {0, 2, 199, 11};
    // Item 0 spans 0..51, item 1 50..121, item 2 120..181.
    const std::pair<int, int> hits[] = {{0, 0},   {49, 0},  {50, 0},  {51, 0},  {52, 1},
                                        {119, 1}, {121, 1}, {122, 2}, {181, 2}, {182, -1}};
    for (auto [x, index] : hits)
        EXPECT_EQ(bar.GetItemAtPos(x, 6), index) << x;
    EXPECT_EQ(bar.GetItemAtPos(10, 1), -1);
    EXPECT_EQ(bar.GetItemAtPos(10, 12), -1);
}

TEST_F(MenuBarTest, TheSelectedItemIsPaintedLastOverWhatItSharesAndEachFrameIsClipped)
{
    FrameRecordingStyle recording;
    for (const auto& [metric, value] : style.Metrics)
        recording.Metrics[metric] = value;
    MMenuBar& bar = MakeBar(&recording);
    MoveOnto(bar, 1);
    ASSERT_EQ(bar.Selected, 1);
    recording.Frames.clear();
    MBitmap shot;
    main->Invalidate();
    ASSERT_TRUE(system->GetScreenshot(*main, shot));
    ASSERT_EQ(recording.Frames.size(), 4u);
    const int order[] = {0, 2, 3, 1};
    const MVector2DT<int> origin = bar.AbsolutePosition;
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const auto& f = recording.Frames[static_cast<size_t>(k)];
        const MRectT<int> span = bar.GetItemSpan(order[k]);
        EXPECT_EQ(f.rect.left, span.left);
        EXPECT_EQ(f.rect.right, span.right);
        EXPECT_EQ(f.rect.top, 0);
        EXPECT_EQ(f.rect.bottom, bar.Size.y - 1);
        EXPECT_EQ(f.selected, order[k] == 1 ? 1 : 0);
        EXPECT_EQ(f.enabled, order[k] == 2 ? 0 : 1);
        // The drawer works in window pixels: the clip is the frame where the bar lies.
        EXPECT_EQ(f.clip.left, origin.x + span.left);
        EXPECT_EQ(f.clip.right, origin.x + span.right);
    }
    // The selected item's fill covers the pixels it shares with its left neighbour.
    const MRectT<int> second = bar.GetItemSpan(1);
    const int y = origin.y + bar.Size.y / 2;
    EXPECT_EQ(shot.GetItem(origin.x + second.left, y), shot.GetItem(origin.x + second.left + 3, y));
    EXPECT_NE(shot.GetItem(origin.x + second.left, y), shot.GetItem(origin.x + second.left - 3, y));
    windows.clear();
    Drain();
}

TEST_F(MenuBarTest, AnEmptyBarOrASelectionPastTheItemsSelectsNothing)
{
    MWindow& w = MakeDialog("empty");
    w.MinClientSize = {200, 80};
    auto* bar = new MMenuBar(w, "bar");
    bar->MinClientSize = {100, 16};
    bar->SetFlag(MControlFlags::TabStop, true);
    w.Layouts[0]->Add(*bar);
    w.Show();
    Drain();
    bar->SetFocus();
    for (int key :
         {static_cast<int>(MKeyCode::Right), static_cast<int>('A'), static_cast<int>(MKeyCode::Left), 13})
        Press(key);
    EXPECT_EQ(bar->Selected, -1);
    MBitmap shot;
    w.Invalidate();
    EXPECT_TRUE(system->GetScreenshot(w, shot));

    // An owner removes items while the last one is highlighted: nothing is painted or shown for it.
    bar->Items.Add(new MMenuBar::Item(MContent("one", MSet<char>(24)), nullptr, 0, 1));
    bar->Items.Add(new MMenuBar::Item(MContent("two", MSet<char>(24)), nullptr, 0, 1));
    w.ReInitialize();
    bar->SetSelected(1);
    EXPECT_EQ(bar->Selected, 1);
    bar->Items.Delete(1);
    w.Invalidate();
    EXPECT_TRUE(system->GetScreenshot(w, shot));
    Press(MKeyCode::Right);
    EXPECT_EQ(bar->Selected, 0);
    bar->SetSelected(5);
    EXPECT_EQ(bar->Selected, -1);
}

TEST_F(MenuBarTest, AClickOpensTheMenuBelowItsItemAndASecondClickClosesItKeepingTheHighlight)
{
    MMenuBar& bar = MakeBar();
    ASSERT_EQ(bar.GetCount(), 4);
    ClickItem(bar, 1);
    ASSERT_TRUE(Shown(bar, 1));
    EXPECT_EQ(bar.Selected, 1);
    EXPECT_EQ(bar.MenusOpen, 1);
    // Just below the bar, its left edge at the item's.
    const MRectT<int> window = Frame(*main);
    EXPECT_EQ(Frame(*bar.Items[1]->Menu).left,
              window.left + bar.AbsolutePosition.x + bar.GetItemSpan(1).left);
    EXPECT_EQ(Frame(*bar.Items[1]->Menu).top, window.top + bar.AbsolutePosition.y + bar.Size.y);

    ClickItem(bar, 1);
    EXPECT_FALSE(Shown(bar, 1));
    EXPECT_EQ(bar.Selected, 1);
    EXPECT_EQ(bar.MenusOpen, 0);
    EXPECT_TRUE(events.Lines.empty());
}

TEST_F(MenuBarTest, MovingAlongTheOpenBarSwitchesMenusAndEmptyBarHidesThem)
{
    MMenuBar& bar = MakeBar();
    // Closed, the mouse only highlights.
    MoveOnto(bar, 0);
    EXPECT_EQ(bar.Selected, 0);
    EXPECT_FALSE(Shown(bar, 0));
    ClickItem(bar, 0);
    ASSERT_TRUE(Shown(bar, 0));
    MoveOnto(bar, 1);
    EXPECT_FALSE(Shown(bar, 0));
    EXPECT_TRUE(Shown(bar, 1));
    EXPECT_EQ(bar.Selected, 1);
    // Past the last item: nothing highlighted, nothing shown, but still in the open mode.
    const MRectT<int> last = bar.GetItemSpan(3);
    system->MoveMouseTo(bar, {last.right + 20, bar.Size.y / 2});
    Drain();
    EXPECT_FALSE(Shown(bar, 1));
    EXPECT_EQ(bar.Selected, -1);
    EXPECT_EQ(bar.MenusOpen, 1);
    EXPECT_FALSE(bar.IsMenuShown());
    MoveOnto(bar, 0);
    EXPECT_TRUE(Shown(bar, 0));
}

TEST_F(MenuBarTest, EscapeKeepsTheHighlightAndAChoiceClearsItAndQueuesOnMenuWithTheRow)
{
    MMenuBar& bar = MakeBar();
    ClickItem(bar, 0);
    MMenu& file = *bar.Items[0]->Menu;
    ASSERT_TRUE(file.IsWindowVisible());
    EXPECT_EQ(system->GetActiveWindow(), &file);
    Press(MKeyCode::Escape);
    EXPECT_FALSE(file.IsWindowVisible());
    EXPECT_EQ(bar.Selected, 0);
    EXPECT_EQ(bar.MenusOpen, 0);
    EXPECT_EQ(system->GetActiveWindow(), main);
    EXPECT_TRUE(events.Lines.empty());

    ClickItem(bar, 0);
    ASSERT_TRUE(file.IsWindowVisible());
    Press(MKeyCode::Down);
    Press(13);
    EXPECT_FALSE(file.IsWindowVisible());
    EXPECT_EQ(bar.Selected, -1);
    EXPECT_EQ(bar.MenusOpen, 0);
    EXPECT_EQ(events.Lines, std::vector<std::string>{"menu 2"});
    EXPECT_EQ(events.Items, std::vector<MEventTarget*>{file.GetItem(1)});
    EXPECT_EQ(events.Senders, std::vector<void*>{&bar});
}

TEST_F(MenuBarTest, LeftAndRightInAnOpenMenuMoveAlongTheBarAndStopAtItsEnds)
{
    MMenuBar& bar = MakeBar();
    // Without the disabled item and the command, the last item has a menu too.
    bar.Items.Delete(3);
    bar.Items.Delete(2);
    main->ReInitialize();
    ClickItem(bar, 0);
    Press(MKeyCode::Left);
    EXPECT_EQ(bar.Selected, 0);
    EXPECT_TRUE(Shown(bar, 0));
    Press(MKeyCode::Right);
    EXPECT_EQ(bar.Selected, 1);
    EXPECT_FALSE(Shown(bar, 0));
    ASSERT_TRUE(Shown(bar, 1));
    EXPECT_EQ(system->GetActiveWindow(), bar.Items[1]->Menu);
    Press(MKeyCode::Right);
    EXPECT_EQ(bar.Selected, 1);
    EXPECT_TRUE(Shown(bar, 1));
    Press(MKeyCode::Left);
    EXPECT_EQ(bar.Selected, 0);
    EXPECT_TRUE(Shown(bar, 0));
    // The keys went on to the menu now shown: its row is chosen.
    Press(13);
    EXPECT_EQ(events.Lines, std::vector<std::string>{"menu 1"});
}

TEST_F(MenuBarTest, ADisabledItemShowsNoMenuAndTheDefaultCursorAndACommandIsReported)
{
    MMenuBar& bar = MakeBar();
    MoveOnto(bar, 0);
    EXPECT_EQ(system->GetRecord(*main)->Cursor, MStdCursor::Link);
    // Over the disabled item, the cursor of the bar where it has no item.
    system->MoveMouseTo(bar, {bar.GetItemSpan(3).right + 20, bar.Size.y / 2});
    const int plain = system->GetRecord(*main)->Cursor;
    EXPECT_NE(plain, MStdCursor::Link);
    MoveOnto(bar, 2);
    EXPECT_EQ(system->GetRecord(*main)->Cursor, plain);
    ClickItem(bar, 2);
    EXPECT_FALSE(Shown(bar, 2));
    EXPECT_EQ(bar.Selected, 2);
    EXPECT_FALSE(bar.IsMenuShown());
    ClickItem(bar, 2);

    // The command item: its own event and OnMenu without a menu, and the highlight goes.
    ClickItem(bar, 3);
    EXPECT_EQ(bar.Selected, -1);
    EXPECT_EQ(bar.MenusOpen, 0);
    EXPECT_EQ(events.Lines, (std::vector<std::string>{"chosen", "command item"}));
    EXPECT_EQ(events.Items, std::vector<MEventTarget*>{bar.Items[3]});

    // A disabled command runs nothing.
    bar.Items[3]->Flags &= static_cast<uint8_t>(~MMenuBar::Item::Enabled);
    ClickItem(bar, 3);
    EXPECT_EQ(events.Lines.size(), 2u);
}

TEST_F(MenuBarTest, AMenuDeletedElsewhereLeavesItsItemsWithoutOneInEitherOrder)
{
    MMenuBar& bar = MakeBar();
    auto* borrowed = new MMenu(bar, MStringT<60>());
    borrowed->AddItem("Inner", static_cast<MStdIcon::Enum>(-1), 7);
    const auto correctors = [&] {
        int count = 0;
        for (int i = 0; i < 16; ++i)
            count += borrowed->Tags.GetSlot(i).tag == MMenuBar::kCorrectorTag;
        return count;
    };
    // Two items on one menu: each keeps a corrector of its own, and takes only its own away.
    bar.Items.Add(new MMenuBar::Item(MContent("A", MSet<char>(24)), borrowed, 0, 1));
    bar.Items.Add(new MMenuBar::Item(MContent("B", MSet<char>(24)), borrowed, 0, 1));
    EXPECT_EQ(correctors(), 2);
    bar.Items.Delete(5);
    EXPECT_EQ(correctors(), 1);
    EXPECT_EQ(bar.Items[4]->Menu, borrowed);
    // The menu dies first: its item has no menu from then on, and its click is a command.
    delete borrowed;
    EXPECT_EQ(bar.Items[4]->Menu, nullptr);
    main->ReInitialize();
    Drain();
    ClickItem(bar, 4);
    EXPECT_EQ(events.Lines, std::vector<std::string>{"command item"});

    // A menu whose tag set is full is refused before anything is kept of the item.
    MMenu* full = bar.Items[1]->Menu;
    for (int tag = 1; tag <= 15; ++tag)
        full->Tags.Add(tag).SetNumber(tag);
    try {
        MMenuBar::Item refused(MContent("C", MSet<char>(24)), full, 1, 1);
        ADD_FAILURE() << "no exception";
    } catch (const MException& e) {
        EXPECT_EQ(e.code, 0);
    }
    for (int i = 0; i < 16; ++i)
        EXPECT_NE(full->Tags.GetSlot(i).tag, MTagSlot::kFree) << i;
    EXPECT_EQ(bar.Items[1]->Menu, full);
}

TEST_F(MenuBarTest, ABorrowedMenuShownWhenTheBarDiesIsHiddenAndForgetsIt)
{
    MMenuBar& bar = MakeBar();
    auto borrowed = std::make_unique<MMenu>(*main, MStringT<60>());
    borrowed->AddItem("Inner", static_cast<MStdIcon::Enum>(-1), 7);
    bar.Items.Add(new MMenuBar::Item(MContent("Borrowed", MSet<char>(24)), borrowed.get(), 0, 1));
    main->ReInitialize();
    Drain();
    ClickItem(bar, 4);
    ASSERT_TRUE(borrowed->IsWindowVisible());
    ASSERT_EQ(borrowed->Owner, &bar);
    windows.clear();
    Drain();
    EXPECT_FALSE(borrowed->IsWindowVisible());
    EXPECT_EQ(borrowed->Owner, nullptr);
    // Closing it later tells nobody.
    borrowed->Show();
    borrowed->Activate();
    Press(MKeyCode::Escape);
    EXPECT_TRUE(events.Lines.empty());
}

TEST_F(MenuBarTest, AChoiceQueuedForAMenuThatDiesBeforeItRunsIsDropped)
{
    MMenuBar& bar = MakeBar();
    ClickItem(bar, 0);
    system->PressKey(13);
    // The owner removes the item, and with it the menu, before the queue runs.
    bar.Items.Delete(0);
    Drain();
    EXPECT_TRUE(events.Lines.empty());
    // A choice in a menu still alive is reported.
    ClickItem(bar, 0);
    ASSERT_TRUE(Shown(bar, 0));
    Press(13);
    EXPECT_EQ(events.Lines, std::vector<std::string>{"menu 11"});
}

// An open menu of the bar goes when the user clicks outside the bar and the menu, or another
// window comes to the front; the bar stays in its open mode.
TEST_F(MenuBarTest, AClickOutsideOrAnotherWindowsActivationHidesTheOpenMenu)
{
    MMenuBar& bar = MakeBar();
    // Another window of the program, beside the main one.
    MWindow& other = MakeDialog("other");
    other.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
    other.Position = {600, 400};
    other.Show();
    Drain();
    ClickItem(bar, 0);
    ASSERT_TRUE(Shown(bar, 0));
    system->AdvanceClock(600);
    system->MoveMouseTo(*main, {main->Size.x / 2, main->Size.y - 10});
    system->Click();
    Drain();
    EXPECT_FALSE(Shown(bar, 0));

    // Still in the open mode: the first click closes the bar, the second opens the menu.
    ClickItem(bar, 1);
    EXPECT_FALSE(Shown(bar, 1));
    ClickItem(bar, 1);
    ASSERT_TRUE(Shown(bar, 1));
    system->AdvanceClock(600);
    system->MoveMouseTo(other);
    system->Click();
    Drain();
    EXPECT_FALSE(Shown(bar, 1));
    EXPECT_FALSE(bar.IsMenuShown());
    EXPECT_TRUE(events.Lines.empty());
}

// The bar as a user works it with the mouse alone: a click opens a menu, a click on a row
// chooses it.
TEST_F(MenuBarTest, AClickOnARowOfTheOpenMenuChoosesIt)
{
    MMenuBar& bar = MakeBar();
    ClickItem(bar, 1);
    MMenu& edit = *bar.Items[1]->Menu;
    ASSERT_TRUE(edit.IsWindowVisible());
    const MRectT<int> copy = edit.GetItemRect(1);
    system->AdvanceClock(600);
    system->MoveMouseTo(edit, {(copy.left + copy.right) / 2, (copy.top + copy.bottom) / 2});
    Drain();
    system->Click();
    Drain();
    EXPECT_FALSE(edit.IsWindowVisible());
    EXPECT_EQ(events.Lines, std::vector<std::string>{"menu 12"});
}

// What ran before the queued record may have removed the chosen command item or refilled the
// chosen row's menu: the record hands its handlers only items still there.
TEST_F(MenuBarTest, AChoiceQueuedForAnItemOrARowRemovedBeforeItRunsHandsNothingFreed)
{
    MMenuBar& bar = MakeBar();
    system->AdvanceClock(600);
    MoveOnto(bar, 3);
    system->Click();
    bar.Items.Delete(3);
    Drain();
    EXPECT_EQ(std::count(events.Lines.begin(), events.Lines.end(), "command item"), 0);

    events.Lines.clear();
    events.Items.clear();
    ClickItem(bar, 0);
    MMenu& file = *bar.Items[0]->Menu;
    ASSERT_TRUE(file.IsWindowVisible());
    Press(MKeyCode::Down);
    system->PressKey(13);
    while (file.GetCount() > 0)
        file.GetList().Delete(0);
    file.AddItem("Reopen", MStdIcon::Load, 5);
    Drain();
    for (MEventTarget* item : events.Items)
        EXPECT_EQ(item, static_cast<MEventTarget*>(file.GetItem(0)));
}

namespace {

/// Storage for one object that every new takes: the row or item made after one is freed stands
/// at its address in every build, as the allocator often, and under ASan never, makes it.
template <class T>
struct RecycledAt
{
    static void* operator new(size_t size)
    {
        EXPECT_LE(size, sizeof(Place::bytes));
        EXPECT_FALSE(Place::taken);
        Place::taken = true;
        return Place::bytes;
    }
    static void operator delete(void*) { Place::taken = false; }

    struct Place
    {
        alignas(std::max_align_t) static inline unsigned char bytes[1024];
        static inline bool taken = false;
    };
};

struct RecycledRow : MMenuItem, RecycledAt<RecycledRow>
{
    using MMenuItem::MMenuItem;
    using RecycledAt<RecycledRow>::operator new;
    using RecycledAt<RecycledRow>::operator delete;
};

struct RecycledCommand : MMenuBar::Item, RecycledAt<RecycledCommand>
{
    using MMenuBar::Item::Item;
    using RecycledAt<RecycledCommand>::operator new;
    using RecycledAt<RecycledCommand>::operator delete;
};

} // namespace

// The chosen row or command item is replaced before the queued record runs, and the new one
// stands at the old one's address: the record is dropped, never handed the new row or item.
TEST_F(MenuBarTest, AChoiceQueuedForARowOrItemReplacedAtItsAddressIsDropped)
{
    MMenuBar& bar = MakeBar();
    bar.Items.Delete(3);
    bar.Items.Add(new RecycledCommand(MContent("About", 24), nullptr, 0, 1));
    main->ReInitialize();
    Drain();
    ClickItem(bar, 3);
    ASSERT_EQ(events.Lines, std::vector<std::string>{"command item"});
    events.Lines.clear();
    system->AdvanceClock(600);
    MoveOnto(bar, 3);
    system->Click();
    MEventTarget* freed = bar.Items[3];
    bar.Items.Delete(3);
    bar.Items.Add(new RecycledCommand(MContent("Help", 24), nullptr, 0, 1));
    ASSERT_EQ(static_cast<MEventTarget*>(bar.Items[3]), freed);
    Drain();
    EXPECT_TRUE(events.Lines.empty()) << events.Lines.front();

    MMenu& file = *bar.Items[0]->Menu;
    while (file.GetCount() > 0)
        file.GetList().Delete(0);
    file.GetList().Add(new RecycledRow(MStringT<60>("Reopen"), MStdIcon::Load, 5, 0));
    ClickItem(bar, 0);
    ASSERT_TRUE(file.IsWindowVisible());
    Press(13);
    ASSERT_EQ(events.Lines, std::vector<std::string>{"menu 5"});
    events.Lines.clear();
    ClickItem(bar, 0);
    ASSERT_TRUE(file.IsWindowVisible());
    system->PressKey(13);
    MMenuItem* chosen = file.GetItem(0);
    file.GetList().Delete(0);
    file.GetList().Add(new RecycledRow(MStringT<60>("Revert"), MStdIcon::Load, 6, 0));
    ASSERT_EQ(file.GetItem(0), chosen);
    Drain();
    EXPECT_TRUE(events.Lines.empty()) << events.Lines.front();
}

/// The textured style's bar with the built-in library: closed, with the mouse over an item, with
/// its menu open, and with the disabled item highlighted.
TEST_F(MenuBarTest, GoldenTexturedBar)
{
    MTexturedStyle textured;
    UseBuiltInTexturedStyle(textured, module);
    // Without the focus nothing is highlighted until the mouse comes.
    MMenuBar& bar = MakeBar(nullptr, false);
    main->MinClientSize = {320, 150};
    main->ReInitialize();
    system->MoveMouse({1000, 900});
    Drain();
    ExpectGoldenPicture(*system, *main, "menubar_closed");
    MoveOnto(bar, 1);
    ExpectGoldenPicture(*system, *main, "menubar_hovered");
    MoveOnto(bar, 2);
    ExpectGoldenPicture(*system, *main, "menubar_disabled");

    ClickItem(bar, 0);
    MMenu& file = *bar.Items[0]->Menu;
    ASSERT_TRUE(file.IsWindowVisible());
    // The window with the menu over it, as the screen shows them.
    MBitmap window;
    MBitmap menu;
    ASSERT_TRUE(system->GetScreenshot(*main, window));
    ASSERT_TRUE(system->GetScreenshot(file, menu));
    const MRectT<int> w = Frame(*main);
    const MRectT<int> m = Frame(file);
    MBitmap both;
    both.Create({std::max(w.right, m.right) - w.left + 1, std::max(w.bottom, m.bottom) - w.top + 1});
    both.Fill(MColor(255, 255, 255, 255));
    const auto put = [&](const MBitmap& from, const MRectT<int>& frame) {
        for (int y = 0; y <= frame.bottom - frame.top; ++y)
            for (int x = 0; x <= frame.right - frame.left; ++x)
                both.GetRow(frame.top - w.top + y)[frame.left - w.left + x] = from.GetItem(x, y);
    };
    put(window, w);
    put(menu, m);
    ExpectGoldenBitmap(both, "tests/platform/headless/golden", "menubar_open");
    Press(MKeyCode::Escape);
    windows.clear();
    Drain();
    module.SetDefaultStyle(&style);
}
