/*
 * Drives the headless window system through scripted input, a virtual clock and queued modal
 * steps, and compares the outcome with exact positions, event logs and return values. A fixture
 * builds the root around the system and makes windows holding two recording controls, which append
 * what they receive to a shared log. Time moves when a test or a modal step advances the clock, so
 * timer results are exact. Steps for modal loops are queued before the loop starts, and the loop
 * that is innermost at that moment takes the next one. The log has to outlive the controls, since
 * they still write to it while being deleted.
 */
#include "platform/headless/MWindowSystemHeadless.h"

#include "gui/controls/MButton.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MLayoutSide.h"
#include "kernel/MException.h"
#include "kernel/MShowMessageBox.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace
{
// Records the events it gets; optionally handles double clicks or destroys itself on a press.
class Recorder : public FixedControl
{
public:
    Recorder(MControl& parent, const MStringT<60>& name, std::vector<std::string>& log)
        : FixedControl(parent, name, 40, 20)
        , mLog(log)
    {}
    // Turns the event into one log line: the control's ID, the event name, then the details that
    // matter for that type. Returning 0 reports the event as unused, which is what makes the
    // system follow up an unused double click with a press and an unused character with a key.
    int Event(const MSystemEventParams& p) override
    {
        // Indexed directly by the event type, so the order has to match the values of
        // MSystemEventType.
        static const char* const names[] = {"ldown", "rdown", "mdown", "lup", "rup", "mup", "ldbl", "rdbl",
                                            "mdbl",  "move",  "wheel", "enter", "leave", "keydown", "keyup",
                                            "char",  "focusin", "focusout", "activation", "hide", "menu"};
        std::string line = ID.GetSTDString() + " " + names[p.Type];
        if (p.Type == MSystemEventType::MouseWheel)
            line += " " + std::to_string(p.WheelDelta);
        if (p.Type == MSystemEventType::KeyDown || p.Type == MSystemEventType::KeyUp)
            line += " " + std::to_string(p.KeyCode);
        if (p.Type == MSystemEventType::Char)
            line += std::string(" ") + static_cast<char>(p.Character);
        // Relies on the button events coming first in the enum, up to the middle double click. The
        // position is relative to the window: the second recorder is pressed at 64,10, not at its
        // own centre 20,10.
        if (p.Type <= MSystemEventType::MMouseButtonDblClick)
            line += " @" + std::to_string(p.Position.x) + "," + std::to_string(p.Position.y) + " b" +
                    std::to_string(p.Buttons);
        // Moves are left out of the log, so that the expected lists hold just the enter and leave
        // events that a mouse movement causes.
        if (p.Type != MSystemEventType::MouseMove)
            mLog.push_back(line);
        // The line after Destroy uses the object's own members, so it depends on deletion being
        // put off until the event dispatch has returned.
        if (p.Type == MSystemEventType::LMouseButtonDown && DestroyOnPress) {
            Destroy();
            mLog.push_back(ID.GetSTDString() + " still alive");
        }
        return p.Type == MSystemEventType::LMouseButtonDblClick && HandleDoubleClick ? 1 : 0;
    }
    // Writes to the log during deletion, so the vector behind the reference must still exist when
    // the control goes.
    ~Recorder() override { mLog.push_back(ID.GetSTDString() + " deleted"); }
    bool HandleDoubleClick = false;
    bool DestroyOnPress = false;

private:
    std::vector<std::string>& mLog;
};

class Headless : public ::testing::Test
{
protected:
    Headless()
    {
        auto owned = std::make_unique<MWindowSystemHeadless>();
        // The plain pointer is taken before ownership moves into the root; it stays valid as long
        // as the root lives.
        system = owned.get();
        root = std::make_unique<MWindows>(std::move(owned));
    }
    ~Headless() override
    {
        // Members are destroyed in reverse order, which would end the log before the windows,
        // whose recorders write to it on deletion. Clearing the windows here, while log and root
        // both exist, avoids that; the root then goes before the GUI module.
        windows.clear();
        root.reset();
    }
    // A window of two recorders side by side, made and shown at (100, 50).
    MControl& MakeWindow(const char* id)
    {
        windows.push_back(std::make_unique<MControl>(gui.Desktop(), id));
        MControl& w = *windows.back();
        // With this flag set, the first Show would replace the position given on the next line.
        w.SetFlag2(F2::MoveToScreenCenter, false);
        w.Position = {100, 50};
        auto* row = new MLayoutTop(w);
        row->Add(*new Recorder(w, "a", log));
        row->Add(*new Recorder(w, "b", log));
        for (MControl* c : w.Children)
            c->LayoutRatio = {0, 0};
        // Creates the platform window but leaves it hidden; a test calls Show or DoModal itself.
        w.MakeWindow();
        return w;
    }
    GuiTestModule gui;
    MWindowSystemHeadless* system = nullptr;
    std::unique_ptr<MWindows> root;
    std::vector<std::unique_ptr<MControl>> windows;
    std::vector<std::string> log;
};
} // namespace

TEST_F(Headless, WindowIsCreatedShownMovedResizedAndDestroyed)
{
    MControl& w = MakeWindow("main");
    EXPECT_TRUE(root->IsValidWindow(&w));
    EXPECT_FALSE(system->IsVisible(w));
    w.Show();
    EXPECT_TRUE(system->IsVisible(w));
    EXPECT_TRUE(w.HasFlag(F::WindowInitialized));
    EXPECT_EQ(system->GetActiveWindow(), &w);
    // Two recorders of 40 and a gap of 4 give the width 84. Rectangles include their last pixel,
    // so the right edge is 100 + 84 - 1 = 183 and the bottom 50 + 20 - 1 = 69.
    EXPECT_EQ(w.Size, (MVector2DT<int>{84, 20}));
    EXPECT_EQ(system->GetPositionAndSize(w), (MRectT<int>{100, 50, 183, 69}));
    // Showing invalidated the whole window; a screenshot updates it and is opaque.
    EXPECT_EQ(system->GetRecord(w)->Dirty, (MRectT<int>{0, 0, 83, 19}));
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(w, shot));
    EXPECT_EQ(shot.GetSize(), (MVector2DT<int>{84, 20}));
    EXPECT_EQ(shot.GetItem(83, 19).Alpha, 255);
    EXPECT_TRUE(system->GetRecord(w)->Dirty.IsEmpty());
    // The screenshot itself did the one update, which also emptied the dirty rectangle.
    EXPECT_EQ(system->GetRecord(w)->UpdateCount, 1);

    system->SetPosition(w, {300, 200});
    EXPECT_EQ(w.Position, (MVector2DT<int>{300, 200}));
    w.SetFlag2(F2::ResizableX | F2::ResizableY, true);
    w.SetSize({200, 100});
    EXPECT_EQ(system->GetPositionAndSize(w), (MRectT<int>{300, 200, 499, 299}));
    EXPECT_EQ(system->GetBackBuffer(w)->GetSize(), (MVector2DT<int>{200, 100}));

    // Larger than the screen: cut to it unless allowed.
    system->SetScreenSize(800, 600);
    w.SetSize({1000, 700});
    EXPECT_EQ(w.Size, (MVector2DT<int>{800, 600}));
    // A static switch shared by all windows, so it is put back right after the call; left on, it
    // would change the size limit for later tests.
    MWindows::AllowWindowsBiggerThanScreen = true;
    w.SetSize({1000, 700});
    MWindows::AllowWindowsBiggerThanScreen = false;
    EXPECT_EQ(w.Size, (MVector2DT<int>{1000, 700}));

    system->Maximize(w);
    EXPECT_TRUE(system->IsMaximized(w));
    EXPECT_EQ(system->GetPositionAndSize(w), (MRectT<int>{0, 0, 799, 599}));
    // Restores the bounds from before maximizing without cutting them to the 800 by 600 screen:
    // 300 + 1000 - 1 = 1299 and 200 + 700 - 1 = 899.
    system->UnMaximize(w);
    EXPECT_EQ(system->GetPositionAndSize(w), (MRectT<int>{300, 200, 1299, 899}));

    w.Hide();
    EXPECT_FALSE(system->IsVisible(w));
    // Destroying the control also has to take it off the root's window list and stop it being the
    // active window.
    windows.clear();
    EXPECT_EQ(root->Windows.GetCount(), 0);
    EXPECT_EQ(system->GetActiveWindow(), nullptr);
}

TEST_F(Headless, FirstShowCentresOnTheScreen)
{
    MControl& w = MakeWindow("centred");
    w.SetFlag2(F2::MoveToScreenCenter, true);
    w.Show();
    // The middle pixel of the screen less half the window.
    EXPECT_EQ(w.Position, (MVector2DT<int>{1919 / 2 - 84 / 2, 1079 / 2 - 20 / 2}));
    EXPECT_FALSE(w.HasFlag2(F2::MoveToScreenCenter));
}

TEST_F(Headless, ScreensAndControlsWithoutPlatformWindows)
{
    // Each screen has its full rectangle, its usable rectangle and its scale. The first screen's
    // two differ by 30 rows at the top, which shows that GetScreenRect returns the usable one. A
    // point on no screen and a null point both fall back to the first screen.
    system->SetScreens({{{0, 0, 1919, 1079}, {0, 30, 1919, 1079}, 1.0}, {{1920, 0, 3199, 1023}, {1920, 0, 3199, 1023}, 2.0}});
    const MVector2DT<int> onSecond{2000, 10};
    const MVector2DT<int> outside{-50, -50};
    EXPECT_EQ(system->GetScreenRect(&onSecond), (MRectT<int>{1920, 0, 3199, 1023}));
    EXPECT_EQ(system->GetScreenRect(&outside), (MRectT<int>{0, 30, 1919, 1079}));
    EXPECT_EQ(system->GetScreenRect(nullptr), (MRectT<int>{0, 30, 1919, 1079}));

    // A window moved to the second screen learns its scale.
    MControl& w = MakeWindow("scaled");
    w.SetFlag2(F2::AutoDetectResizability, false);
    w.Show();
    const MVector2DT<int> size = w.Size;
    system->SetPosition(w, {2000, 10});
    system->UpdateDPIFactor(w, 0);
    EXPECT_EQ(system->GetDPIFactor(w), 2.0);
    EXPECT_EQ(w.Size.x, 2 * size.x);
    // Asking again with the scale unchanged must not scale again: the width goes from 84 to 168
    // and stays there.
    system->UpdateDPIFactor(w, 0);
    EXPECT_EQ(w.Size.x, 2 * size.x);

    // This control never gets a platform window, so its position is kept in the control itself.
    // Its rectangle starts at 0,0 and, while collapsed, takes the collapsed size 50 by 12 instead
    // of 40 by 30.
    MControl plain(gui.Desktop(), "plain");
    system->SetPosition(plain, {7, 9});
    EXPECT_EQ(plain.Position, (MVector2DT<int>{7, 9}));
    plain.Size = {40, 30};
    plain.CollapsedSize = {50, 12};
    plain.SetCollapsed(MTypeStorage<char, char>::Value(1));
    EXPECT_EQ(system->GetPositionAndSize(plain), (MRectT<int>{0, 0, 49, 11}));

    MWindows::FlushMessagesEnabled = false;
    EXPECT_FALSE(system->FlushMessages(plain));
    MWindows::FlushMessagesEnabled = true;
    EXPECT_TRUE(system->FlushMessages(plain));
}

TEST_F(Headless, NestedModalLoopsEndInOrderAndTheFirstValueWins)
{
    MControl& outer = MakeWindow("outer");
    MControl& inner = MakeWindow("inner");
    std::vector<std::string> order;
    // The outer loop takes the first step, which starts the inner loop from within it. The inner
    // loop takes the second step and ends with Yes, whose value is 3; control then returns into
    // the first step, and the outer loop takes the third.
    system->DoInModal(
        [&](MWindowSystemHeadless& s, MControl& w) {
            EXPECT_EQ(&w, &outer);
            EXPECT_EQ(s.GetModalDepth(), 1);
            order.push_back("inner returned " + std::to_string(inner.DoModal()));
            EXPECT_EQ(s.GetModalDepth(), 1);
        },
        "open inner");
    system->DoInModal(
        [&](MWindowSystemHeadless& s, MControl& w) {
            EXPECT_EQ(&w, &inner);
            EXPECT_EQ(s.GetModalDepth(), 2);
            // EndModal returns to the step instead of leaving it, so the second call does run; it
            // must not replace the value already set.
            w.EndModal(MModalValue::Yes);
            w.EndModal(MModalValue::No);
        },
        "end inner");
    system->DoInModal([&](MWindowSystemHeadless&, MControl& w) {
        w.EndModal(MModalValue::Ok);
        w.EndModal(MModalValue::Cancel);
    }, "end outer twice");
    EXPECT_EQ(outer.DoModal(), MModalValue::Ok);
    EXPECT_EQ(order, (std::vector<std::string>{"inner returned 3"}));
    EXPECT_EQ(inner.ModalResult, MModalValue::Yes);
    EXPECT_FALSE(system->IsVisible(outer));
    EXPECT_FALSE(outer.HasFlag(F::Modal));
    EXPECT_EQ(system->GetModalDepth(), 0);
}

TEST_F(Headless, WithoutAScriptModalLoopsAnswerWithTheDefaultButtonAndLogIt)
{
    // Without a default button a silent run closes the window, which cancels.
    MControl& plain = MakeWindow("question");
    EXPECT_EQ(plain.DoModal(), MModalValue::Cancel);
    // Stops the test on a mismatch, because the next check reads the first log entry.
    ASSERT_EQ(system->GetLog().size(), 1u);
    EXPECT_EQ(system->GetLog()[0].GetSTDString(), "modal question answered by default with 2");

    struct Case
    {
        int defaultButton; // CreateOkCancelButtons: 0 Ok, 1 Cancel, other none
        bool disableDefault;
        MModalValue::Enum answer;
    };
    // A default button answers with its own value. Having none, or having Ok as a disabled
    // default, gives Cancel.
    for (const Case& c : {Case{0, false, MModalValue::Ok}, Case{1, false, MModalValue::Cancel},
                          Case{2, false, MModalValue::Cancel}, Case{0, true, MModalValue::Cancel}}) {
        SCOPED_TRACE(c.defaultButton);
        MControl& confirm = MakeWindow("confirm");
        MButton* ok = nullptr;
        MButton* cancel = confirm.CreateOkCancelButtons(c.defaultButton, &ok, MContent(MStdIcon::Ok, 0),
                                                         MContent(MStdIcon::Cancel, 0));
        if (c.disableDefault)
            (c.defaultButton == 0 ? ok : cancel)->SetEnabled(false);
        EXPECT_EQ(confirm.DoModal(), c.answer);
    }

    // A declared rule answers instead.
    system->SetDefaultAnswerRule([](MControl&) { return MModalValue::Yes; });
    EXPECT_EQ(plain.DoModal(), MModalValue::Yes);

    MShowMessageBox("Disk full");
    EXPECT_EQ(system->GetLog().back().GetSTDString(), "message box: Disk full");
}

TEST_F(Headless, AScriptThatRunsDryFailsInsteadOfWaiting)
{
    MControl& w = MakeWindow("dialog");
    // The dialog takes this step, and the message box opened inside it takes the answer queued
    // next. The dialog's loop then finds the queue empty and throws. The modal flag and the depth
    // must be restored although the loop ended by an exception.
    system->DoInModal([](MWindowSystemHeadless&, MControl&) { MShowMessageBox("inside"); }, "message inside");
    system->AnswerMessageBox();
    EXPECT_THROW(w.DoModal(), MException);
    EXPECT_FALSE(w.HasFlag(F::Modal));
    EXPECT_EQ(system->GetModalDepth(), 0);
    // Once steps have been queued, an unplanned message box throws too, whereas in a run that
    // never had a script it is just logged.
    EXPECT_THROW(MShowMessageBox("unexpected"), MException);
    // The wrong kind of step fails too.
    system->AnswerModal(MModalValue::Ok);
    EXPECT_THROW(MShowMessageBox("box"), MException);
    // The step that did not fit the message box stayed in the queue, so the dialog can still take
    // it.
    EXPECT_EQ(w.DoModal(), MModalValue::Ok);
}

TEST_F(Headless, TimersFireInOrderOnTheVirtualClock)
{
    std::vector<std::string> fired;
    auto record = [&](const char* name) {
        // The name is captured by value because it is a parameter of the outer lambda and gone
        // once that returns.
        return [&, name] { fired.push_back(std::string(name) + "@" + std::to_string(system->GetTimeMs())); };
    };
    const int slow = system->AddTimer(30, record("slow"));
    system->AddTimer(20, record("a"));
    int once = 0;
    // The variable is declared first so that the callback can read the ID through its reference
    // when it fires, after AddTimer has returned. The timer removes itself during its own
    // callback.
    once = system->AddTimer(20, [&] {
        fired.push_back("once@" + std::to_string(system->GetTimeMs()));
        system->RemoveTimer(once);
    });
    system->AdvanceClock(19);
    EXPECT_TRUE(fired.empty());
    // Moves the clock from 19 to 60. Each callback sees its own due time rather than the target,
    // and the ties at 20 and at 60 go to the timer added first.
    system->AdvanceClock(41);
    EXPECT_EQ(fired, (std::vector<std::string>{"a@20", "once@20", "slow@30", "a@40", "slow@60", "a@60"}));
    EXPECT_EQ(system->GetTimeMs(), 60);
    system->RemoveTimer(slow);
    // An ID that belongs to no timer is ignored.
    system->RemoveTimer(12345);
}

TEST_F(Headless, TheClockNeverRunsBackwards)
{
    // A timer opens a dialog whose script waits longer than the outer call: the outer call
    // must not take the clock back to its own target.
    MControl& dialog = MakeWindow("dialog");
    std::vector<int64_t> seen;
    int timer = 0;
    timer = system->AddTimer(100, [&] {
        // Timers repeat, so this one has to go before the dialog opens; otherwise it would fire
        // again while the dialog's step advances the clock, and open the dialog once more.
        system->RemoveTimer(timer);
        dialog.DoModal();
        seen.push_back(system->GetTimeMs());
    });
    system->DoInModal(
        [](MWindowSystemHeadless& s, MControl& w) {
            s.AdvanceClock(5000);
            w.EndModal(MModalValue::Ok);
        },
        "wait in the dialog");
    // The target is 200, but the timer fires at 100 and the dialog adds 5000, so the clock stands
    // at 5100 when the call returns.
    system->AdvanceClock(200);
    EXPECT_EQ(seen, (std::vector<int64_t>{5100}));
    EXPECT_EQ(system->GetTimeMs(), 5100);
    system->AdvanceClock(0);
    EXPECT_EQ(system->GetTimeMs(), 5100);
}

TEST_F(Headless, TimersFireInsideNestedModalLoops)
{
    MControl& outer = MakeWindow("outer");
    MControl& inner = MakeWindow("inner");
    std::vector<int> depths;
    // Fires at 100 and 200 while the inner loop advances by 250, both at depth 2, and the second
    // firing ends that loop. The outer step then moves the clock from 250 to 350, so the third
    // firing, at 300, sees depth 1.
    system->AddTimer(100, [&] {
        depths.push_back(system->GetModalDepth());
        if (depths.size() == 2)
            inner.EndModal(MModalValue::No);
    });
    system->DoInModal([&](MWindowSystemHeadless&, MControl&) { inner.DoModal(); }, "open inner");
    system->DoInModal([](MWindowSystemHeadless& s, MControl&) { s.AdvanceClock(250); }, "wait in inner");
    system->DoInModal([](MWindowSystemHeadless& s, MControl& w) {
        s.AdvanceClock(100);
        w.EndModal(MModalValue::Ok);
    }, "wait in outer");
    EXPECT_EQ(outer.DoModal(), MModalValue::Ok);
    EXPECT_EQ(inner.ModalResult, MModalValue::No);
    EXPECT_EQ(depths, (std::vector<int>{2, 2, 1}));
}

TEST_F(Headless, MouseAndKeyboardGoThroughTheEventTranslation)
{
    MControl& w = MakeWindow("w");
    w.Show();
    auto* b = static_cast<Recorder*>(w.Children[1]);
    // Drops what creating and showing the window logged. The first recorder already has the focus
    // by then, hence its focusout at the first click.
    log.clear();
    system->MoveMouseTo(*b);
    system->Click();
    EXPECT_EQ(w.FocusedControl, b);
    // Ctrl with a left click stays a left click, with the command bit.
    system->SetModifiers(true, false, false);
    // A second between clicks keeps the system from joining them into a double click.
    system->AdvanceClock(1000);
    system->Click();
    system->SetModifiers(false, false, false);
    system->AdvanceClock(1000);
    // Left unused, the double click is followed by an ordinary press. The second one, below, is
    // used and goes straight on to the button-up.
    system->DoubleClick();
    b->HandleDoubleClick = true;
    system->AdvanceClock(1000);
    system->DoubleClick();
    system->TurnWheel(0.5);
    // One full turn counts 120, so 0.5 gives 60, while 0.001 is less than one unit and produces no
    // event.
    system->TurnWheel(0.001);
    system->PressKey(MKeyCode::Tab);
    // A character nobody uses comes again as its key, upper-cased.
    system->TypeText("ok");
    // A button-up carries the pressed button of the control it reaches.
    EXPECT_EQ(log, (std::vector<std::string>{"b enter",           "a focusout",        "b focusin",
                                             "b ldown @64,10 b1", "b lup @64,10 b1",   "b ldown @64,10 b17",
                                             "b lup @64,10 b17",  "b ldown @64,10 b1", "b lup @64,10 b1",
                                             "b ldbl @64,10 b1",  "b ldown @64,10 b1", "b lup @64,10 b1",
                                             "b ldown @64,10 b1", "b lup @64,10 b1",   "b ldbl @64,10 b1",
                                             "b lup @64,10 b1",   "b wheel 60",        "b keydown 9",
                                             "b keyup 9",         "b char o",          "b keydown 79",
                                             "b keyup 79",        "b char k",          "b keydown 75",
                                             "b keyup 75"}));
}

// A control deleting itself from its own handler is deleted when the dispatch returns.
TEST_F(Headless, DeletionDuringDispatchWaitsForTheDispatchToReturn)
{
    MControl& w = MakeWindow("w");
    w.Show();
    auto* a = static_cast<Recorder*>(w.Children[0]);
    a->DestroyOnPress = true;
    log.clear();
    system->MoveMouseTo(*a);
    // The recorder is deleted by the time this returns, so the pointer to it must not be used
    // afterwards. The window has to forget it as well, both as capture and as the child under the
    // mouse.
    system->PressButton(MEventTranslator::LeftButton);
    EXPECT_EQ(log, (std::vector<std::string>{"a enter", "a ldown @20,10 b1", "a still alive", "a deleted"}));
    EXPECT_EQ(w.Children.GetCount(), 1);
    EXPECT_EQ(w.CaptureChild, nullptr);
    EXPECT_EQ(w.MouseInsideChild, nullptr);
    EXPECT_EQ(MWindows::GetPendingDestroyCount(), 0);
    // The release arrives after the pressed control is gone, and the window is then initialized
    // again with its one remaining child.
    system->ReleaseButton(MEventTranslator::LeftButton);
    w.FirstInitialize();
}

// A root made beside another (a test's own beside a program's shared one) takes the instance and
// hands it back at its end, also when the roots end in another order than they were made; the
// shared one's window system then still shows its windows.
TEST_F(Headless, ARootMadeBesideAnotherHandsTheInstanceBackAtItsEnd)
{
    MWindows* const shared = root.get();
    ASSERT_EQ(MWindows::Instance, shared);
    {
        MWindows own(std::make_unique<MWindowSystemHeadless>());
        EXPECT_EQ(MWindows::Instance, &own);
    }
    EXPECT_EQ(MWindows::Instance, shared);
    EXPECT_EQ(MWindows::GetSystem(), system);
    auto second = std::make_unique<MWindows>(std::make_unique<MWindowSystemHeadless>());
    auto third = std::make_unique<MWindows>(std::make_unique<MWindowSystemHeadless>());
    // The second root ends while the third holds the instance, so the instance stays put. When the
    // third ends, it has to go back to the shared root, not to the second, which no longer exists.
    second.reset();
    EXPECT_EQ(MWindows::Instance, third.get());
    third.reset();
    EXPECT_EQ(MWindows::Instance, shared);
    MControl& w = MakeWindow("after");
    w.Show();
    EXPECT_NE(system->GetRecord(w), nullptr);
}
