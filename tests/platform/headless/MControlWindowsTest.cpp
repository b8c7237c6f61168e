/*
 * Drives top-level windows through the headless window system: modal runs, owner chains, placement
 * on the screen, menus, controls lifted out into windows, and timers. The fixture's window list
 * holds the windows, and erasing an entry destroys its window, which several tests do on purpose.
 * DoModal does not return until its loop ends, so a test first queues a step with DoInModal and
 * that step then runs inside the loop. Results are read from the controls' fields and from the
 * system's record of each window.
 */
#include "tests/platform/headless/HeadlessFixture.h"

#include "gui/core/MTimer.h"
#include "gui/core/MWindow.h"

namespace F = MControlFlags;
namespace F2 = MControlFlags2;
using V = std::vector<std::string>;

namespace {
class Windows : public HeadlessFixture
{
protected:
    // A plain window owned by owner's window (none for null), made but not shown.
    MControl& MakeOwned(const char* id, MControl* owner)
    {
        windows.push_back(std::make_unique<MWindow>(module.GetDesktop(), id));
        MControl& w = *windows.back();
        // Without this the size could follow the content, which is empty here. The 120 x 80 below
        // holds against the {1, 1} given to MakeWindow: ScreenPlacement finds a frame from 900 to
        // 1019.
        w.SetFlag(F::AutoDetectMinimalSize, false);
        w.Size = {120, 80};
        w.MakeWindow(owner, id, 1, {0, 0}, {1, 1}, 0, 0);
        return w;
    }
};

// Collects the ids in the order in which the close events arrive.
struct CloseLog : MEventTarget
{
    void OnClose(MOnNotifyParams& p) { Closed.push_back(p.GetControl()->ID.GetSTDString()); }
    V Closed;
};
} // namespace

TEST_F(Windows, ModalRunsEndWithTheirFirstValue)
{
    MControl& main = MakeOwned("main", nullptr);
    main.Show();
    MControl& dialog = MakeOwned("dialog", &main);
    // Set to something else first, so that the None expected below proves that the run resets the
    // owner's result.
    main.ModalResult = MModalValue::Yes;

    // Queued before DoModal, which would otherwise wait with nothing to end it. The second
    // EndModal comes too late to change the result.
    system->DoInModal(
        [](MWindowSystemHeadless&, MControl& w) {
            w.EndModal(MModalValue::No);
            w.EndModal(MModalValue::Ok);
        },
        "end twice");
    EXPECT_EQ(dialog.DoModal(), MModalValue::No);
    EXPECT_FALSE(dialog.HasFlag(F::Modal));
    EXPECT_FALSE(dialog.HasFlag2(F2::Shown));
    EXPECT_EQ(main.ModalResult, MModalValue::None);
    EXPECT_EQ(system->GetActiveWindow(), &main);

    system->DoInModal([](MWindowSystemHeadless&, MControl& w) { w.Close(); }, "close");
    EXPECT_EQ(dialog.DoModal(), MModalValue::Cancel);

    // Without a loop: EndModal closes at once; Close leaves cancel.
    dialog.ShowModal();
    EXPECT_TRUE(system->IsVisible(dialog));
    dialog.EndModal(MModalValue::Yes);
    EXPECT_EQ(dialog.ModalResult, MModalValue::Yes);
    EXPECT_FALSE(system->IsVisible(dialog));
    dialog.ShowModal();
    dialog.Close();
    EXPECT_EQ(dialog.ModalResult, MModalValue::Cancel);

    // This window never went through MakeWindow. No step is queued either, so DoModal has to
    // return cancel by itself.
    windows.push_back(std::make_unique<MWindow>(module.GetDesktop(), "plain"));
    EXPECT_EQ(windows.back()->DoModal(), MModalValue::Cancel);
}

TEST_F(Windows, ClosingAnOwnerClosesItsOwnedWindowsFirst)
{
    MControl& main = MakeOwned("main", nullptr);
    MControl& tool = MakeOwned("tool", &main);
    MControl& inner = MakeOwned("inner", &tool);
    CloseLog closes;
    for (MControl* w : {&main, &tool, &inner})
        w->OnClose.Add(&closes, &CloseLog::OnClose);
    main.Show();
    tool.Show();
    inner.Show();
    // The list holds direct children only: inner belongs to tool.
    EXPECT_EQ(main.OwnedWindows.GetCount(), 1);

    // Hiding keeps them open: showing the owner shows them again.
    main.Hide();
    EXPECT_FALSE(system->IsVisible(tool));
    // Shown records that the window is wanted, apart from whether it can be seen now. That is how
    // the owner knows to bring it back.
    EXPECT_TRUE(tool.HasFlag2(F2::Shown));
    main.Show();
    EXPECT_TRUE(system->IsVisible(tool));
    EXPECT_TRUE(system->IsVisible(inner));

    main.Close();
    Drain();
    // Closing works from the innermost window outwards, so an owner is still there when its owned
    // windows close.
    EXPECT_EQ(closes.Closed, (V{"inner", "tool", "main"}));
    EXPECT_FALSE(tool.HasFlag2(F2::Shown));
    EXPECT_FALSE(system->IsVisible(main));

    // A window deleted leaves its owner's list.
    windows.erase(windows.begin() + 1);
    EXPECT_EQ(main.OwnedWindows.GetCount(), 0);
}

TEST_F(Windows, AnOwnerDeletedCancelsItsOwnedWindowsModalRun)
{
    // Shown or hidden, the owner's end cancels the dialog's run: its loop never waits on.
    for (const bool ownerShown : {true, false}) {
        SCOPED_TRACE(ownerShown ? "owner shown" : "owner hidden");
        MControl& main = MakeOwned("main", nullptr);
        main.Show();
        MControl& dialog = MakeOwned("dialog", &main);
        system->DoInModal(
            [this, &main, ownerShown](MWindowSystemHeadless&, MControl&) {
                if (!ownerShown)
                    main.Hide();
                // Destroys the owner while the dialog's loop is running. The dialog has its own
                // entry in the list and lives on, so it can be checked after DoModal; main must
                // not be touched any more.
                std::erase_if(windows, [&main](const auto& w) { return w.get() == &main; });
            },
            "delete the owner");
        EXPECT_EQ(dialog.DoModal(), MModalValue::Cancel);
        EXPECT_EQ(dialog.OwnerWindow, nullptr);
        EXPECT_FALSE(system->IsVisible(dialog));
        EXPECT_FALSE(dialog.HasFlag(F::Modal));
        // Removes the dialog as well, since the next round uses the same ids.
        windows.clear();
    }
    // Shown modal without a loop, over an owner shown or not: the owner's end cancels it too, for
    // whoever reads the result.
    for (const bool ownerShown : {true, false}) {
        SCOPED_TRACE(ownerShown ? "no loop, owner shown" : "no loop, owner hidden");
        MControl& main = MakeOwned("main", nullptr);
        if (ownerShown)
            main.Show();
        MControl& dialog = MakeOwned("dialog", &main);
        dialog.ShowModal();
        ASSERT_TRUE(system->IsVisible(dialog));
        // No loop is running here, so the result has to be set during the deletion itself.
        std::erase_if(windows, [&main](const auto& w) { return w.get() == &main; });
        EXPECT_EQ(dialog.ModalResult, MModalValue::Cancel);
        EXPECT_FALSE(system->IsVisible(dialog));
        windows.clear();
    }
}

TEST_F(Windows, MakingAWindowFollowsItsRules)
{
    windows.push_back(std::make_unique<MControl>(module.GetDesktop(), "w"));
    MControl& w = *windows.back();
    w.Position = {7, 9};
    w.Size = {400, 300};
    // A wrong type on purpose, to see MakeWindow turn it into Window.
    w.ControlType = MControlType::Button;
    w.MakeWindow(nullptr, "Title", 1, {0, 0}, {400, 300}, 0, 0);
    // The window's own position wins over the {0, 0} passed in.
    EXPECT_EQ(w.Position, (MVector2DT<int>{7, 9}));
    EXPECT_EQ(w.Size, (MVector2DT<int>{400, 300}));
    EXPECT_EQ(w.ControlType, MControlType::Window);
    EXPECT_EQ(w.CaptionType, MCaptionType::Large);
    EXPECT_FALSE(w.HasFlag(F::Visible));
    EXPECT_TRUE(root->IsValidWindow(&w));

    windows.push_back(std::make_unique<MControl>(module.GetDesktop(), "thin"));
    windows.back()->MakeWindow(nullptr, "", 1, {5, 5}, {10, 500}, 0, 0);
    // The width of 10 is raised to 16, so the right edge is 5 + 16 - 1 = 20; the height of 500
    // stays.
    EXPECT_EQ(system->GetRecord(*windows.back())->Frame, (MRectT<int>{5, 5, 20, 504}));

    root->SizeStep = 2;
    windows.push_back(std::make_unique<MControl>(module.GetDesktop(), "stepped"));
    windows.back()->MakeWindow(nullptr, "", 1, {5, 5}, {17, 33}, 0, 0);
    // Sizes are rounded up to the step of 2: 17 x 33 becomes 18 x 34, which ends at 22 and 38.
    EXPECT_EQ(system->GetRecord(*windows.back())->Frame, (MRectT<int>{5, 5, 22, 38}));
    root->SizeStep = 1;
}

TEST_F(Windows, ScreenPlacement)
{
    system->SetScreenSize(1000, 800);
    MControl& w = MakeOwned("w", nullptr);
    // A window that fits stays where it is, even partly off screen.
    w.Position = {900, 700};
    w.UpdateSystemWindowPositionAndSize();
    EXPECT_EQ(system->GetRecord(w)->Frame, (MRectT<int>{900, 700, 1019, 779}));
    // One wider than the screen is pushed to its left edge and cut to its width.
    w.Position = {-50, 10};
    w.Size = {1100, 80};
    w.UpdateSystemWindowPositionAndSize();
    EXPECT_EQ(system->GetRecord(w)->Frame, (MRectT<int>{0, 10, 999, 89}));
    EXPECT_EQ(w.Size.x, 1000);

    // The last call cut the width to 1000, so it is set again to test centring with a window that
    // is too wide. Left stays 0 instead of going negative.
    w.Size = {1100, 80};
    w.MoveToScreenCenter();
    EXPECT_EQ(system->GetRecord(w)->Frame.left, 0);
    w.Size = {120, 80};
    w.MoveToScreenCenter();
    // In whole numbers (999 - 120) / 2 is 439 and (799 - 80) / 2 is 359.
    EXPECT_EQ(w.Position, (MVector2DT<int>{439, 359}));

    w.SetMenuPosition({950, 790});
    // Unlike a plain window, a menu is pushed fully onto the screen: 1000 - 120 = 880 and 800 - 80
    // = 720.
    EXPECT_EQ(w.Position, (MVector2DT<int>{880, 720}));

    // Placed over a control: one pixel more than the detected size in each axis.
    MControl& row = MakeRow("row", {"a"}, {300, 300});
    row.Show();
    windows.push_back(std::make_unique<FixedControl>(module.GetDesktop(), "popup", 200, 100));
    MControl& popup = *windows.back();
    popup.MakeWindow();
    popup.PlaceWindowOverControl(ProbeOf(row, 0), 1);
    EXPECT_EQ(popup.Size, (MVector2DT<int>{201, 101}));
    // The popup is centred below the 40 x 20 probe: its x is the probe's middle, 300 + 20, less
    // half the popup's width, and its y is the probe's lower edge.
    EXPECT_EQ(popup.Position, (MVector2DT<int>{300 + 20 - 100, 300 + 20}));
}

TEST_F(Windows, AMenuItemClickEndsTheMenuThenFiresItsEvent)
{
    MControl& main = MakeOwned("main", nullptr);
    main.Show();
    MWindowMenu* menu = new MWindowMenu(main, "Menu");
    windows.emplace_back(menu);
    auto* item = new Probe(*menu, "item", log);
    new MLayoutTop(*menu);
    menu->Layouts[0]->Add(*item);
    // The number in tag 0 is the item's id. It comes back as the menu's ModalResult and as the
    // value of OnMenuItem.
    item->Tags.Set(0).SetNumber(7);
    item->OnClick.Add(menu, &MWindowMenu::OnItemClick);
    // Like a button, the item takes its press.
    item->Handler = [](const MSystemEventParams& p) {
        return p.Type == MSystemEventType::LMouseButtonDown ? 1 : 0;
    };
    struct Chosen : MEventTarget
    {
        void On(MOnNotifyParams& p) { Ids.push_back(p.value); }
        std::vector<int64_t> Ids;
    } chosen;
    menu->OnMenuItem.Add(&chosen, &Chosen::On);
    // The menu opens at the mouse, so the mouse has to be moved first.
    system->MoveMouse({400, 300});
    menu->ShowMenu();
    EXPECT_EQ(menu->ControlType, MControlType::Menu);
    EXPECT_TRUE(menu->HasFlag2(F2::CloseOnDeactivation));
    EXPECT_TRUE(system->IsVisible(*menu));
    EXPECT_EQ(menu->Position, (MVector2DT<int>{400, 300}));
    system->MoveMouseTo(*item);
    system->Click();
    Drain();
    EXPECT_EQ(menu->ModalResult, 7);
    EXPECT_FALSE(system->IsVisible(*menu));
    // The menu is already hidden with its result set; the event is checked only after this further
    // Drain.
    Drain();
    EXPECT_EQ(chosen.Ids, (std::vector<int64_t>{7}));
}

TEST_F(Windows, AControlShownAsAWindowComesBackToItsPlace)
{
    MControl& w = MakeRow("w", {"a", "b", "c"});
    w.Show();
    Probe& b = ProbeOf(w, 1);
    MShowControlAsWindow shown;
    shown.Show(b, w, "Lifted");
    // While lifted, b is a window owned by w and no longer one of its children.
    EXPECT_TRUE(b.IsTopLevel());
    EXPECT_TRUE(root->IsValidWindow(&b));
    EXPECT_EQ(b.OwnerWindow, &w);
    EXPECT_EQ(w.Children.GetCount(), 2);
    EXPECT_TRUE(system->IsVisible(b));
    system->SetPosition(b, {600, 400});
    shown.Hide();
    EXPECT_EQ(b.Parent, &w);
    // It returns to index 1, between a and c, not to the end of the layout.
    EXPECT_EQ(w.Layouts[0]->Controls[1], &b);
    EXPECT_FALSE(root->IsValidWindow(&b));
    // Hide remembers where the window was, and the next Show opens it there.
    EXPECT_EQ(shown.WindowRect.left, 600);
    shown.Show(b, w, "");
    EXPECT_EQ(system->GetRecord(b)->Frame.left, 600);
    shown.Hide();
}

TEST_F(Windows, TimersTickOnTheRunLoopAndStopWhenDeleted)
{
    struct Counting : MEventTarget
    {
        void On(MOnNotifyParams&) { ++Ticks; }
        int Ticks = 0;
    } counting;
    auto timer = std::make_unique<MTimer>();
    timer->TimerEvent.Add(&counting, &Counting::On);
    timer->Start(100);
    // A second Start replaces the first: 200 / 40 gives 5 ticks, where both intervals together
    // would give 7.
    timer->Start(40);
    system->AdvanceClock(200);
    EXPECT_EQ(counting.Ticks, 5);
    timer.reset();
    system->AdvanceClock(200);
    EXPECT_EQ(counting.Ticks, 5);

    // As a second base class, the class's own OnTimer runs and the event stays silent.
    struct Repeater : MControl, MTimer
    {
        using MControl::MControl;
        void OnTimer() override { ++Own; }
        int Own = 0;
    };
    // Held by its second base, as a timer's user would hold it; the delete below goes through this
    // pointer too.
    MTimer* base = new Repeater(module.GetDesktop(), "repeater");
    base->TimerEvent.Add(&counting, &Counting::On);
    base->Start(10);
    system->AdvanceClock(35);
    // 35 / 10 gives 3 whole intervals.
    EXPECT_EQ(static_cast<Repeater*>(base)->Own, 3);
    EXPECT_EQ(counting.Ticks, 5);
    delete base;
    // Nothing is compared here: the clock just has to pass without calling the deleted object.
    system->AdvanceClock(35);
}
