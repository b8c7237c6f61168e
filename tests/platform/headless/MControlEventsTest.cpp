#include "tests/platform/headless/HeadlessFixture.h"

#include "gui/core/MRenderer.h"
#include "gui/core/MWindow.h"
#include "gui/layouts/MContainers.h"

#include <algorithm>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;
using V = std::vector<std::string>;

namespace {
class Events : public HeadlessFixture
{};

// A handler object for keyboard shortcuts and click events.
struct Listener : MEventTarget
{
    void OnShortcut(MOnKeyboardShortcutParams& p) { Seen.push_back("shortcut " + std::to_string(p.keyCode)); }
    void OnClickHandler(MOnClickParams& p) { Seen.push_back("click " + p.GetControl()->ID.GetSTDString()); }
    V Seen;
};
} // namespace

TEST_F(Events, ClicksRouteToTheControlUnderTheMouseAndNeedThePressInside)
{
    MControl& w = MakeRow("w", {"a", "b"});
    w.Show();
    Probe& a = ProbeOf(w, 0);
    Probe& b = ProbeOf(w, 1);
    log.clear();
    system->MoveMouseTo(b);
    system->Click();
    Drain();
    EXPECT_EQ(log, (V{"b enter", "a focusout", "b focusin", "b ldown", "b lup", "b click"}));
    EXPECT_EQ(w.FocusedControl, &b);

    // The button goes up outside: the pressed state, capture and hover go, no click.
    log.clear();
    system->MoveMouseTo(a);
    system->PressButton(MEventTranslator::LeftButton);
    EXPECT_EQ(w.CaptureChild, &a);
    EXPECT_TRUE(a.HasFlag(F::LeftPressed));
    system->MoveMouse({100 + 300, 50 + 300});
    system->ReleaseButton(MEventTranslator::LeftButton);
    Drain();
    EXPECT_FALSE(a.HasFlag(F::LeftPressed));
    EXPECT_EQ(w.CaptureChild, nullptr);
    EXPECT_FALSE(a.HasFlag2(F2::MouseInside));
    EXPECT_EQ(log, (V{"b leave", "a enter", "b focusout", "a focusin", "a ldown", "a lup", "a leave"}));

    // A button-up over a control that never saw the press is not processed at all.
    log.clear();
    system->MoveMouseTo(b);
    system->ReleaseButton(MEventTranslator::LeftButton);
    Drain();
    EXPECT_EQ(log, (V{"b enter"}));
}

TEST_F(Events, TheCaptureHolderGetsMovesFarOutside)
{
    MControl& w = MakeRow("w", {"a", "b"});
    w.Show();
    Probe& a = ProbeOf(w, 0);
    a.LogMoves = true;
    system->MoveMouseTo(a);
    system->PressButton(MEventTranslator::LeftButton);
    log.clear();
    system->MoveMouse({1500, 900});
    EXPECT_EQ(log, (V{"a move"}));
    EXPECT_TRUE(a.HasFlag2(F2::MouseInside));
    system->ReleaseButton(MEventTranslator::LeftButton);
    EXPECT_EQ(system->GetRecord(w)->Frame.Contains({1500, 900}), false);
}

TEST_F(Events, TabAndArrowsWalkTheFocusRing)
{
    MControl& w = MakeRow("w", {"a", "b", "c"});
    ProbeOf(w, 1).SetFlag(F::TabStop, false);
    w.Show();
    Probe& a = ProbeOf(w, 0);
    Probe& c = ProbeOf(w, 2);
    EXPECT_EQ(w.FocusedControl, &a);
    struct Step
    {
        int32_t key;
        uint8_t buttons;
        MControl* expected;
    };
    const Step steps[] = {
        {MKeyCode::Tab, 0, &c},  {MKeyCode::Tab, 0, &a}, {MKeyCode::Tab, MButtonBits::Shift, &c},
        {MKeyCode::Left, 0, &a}, {MKeyCode::Up, 0, &c},  {MKeyCode::Down, 0, &a},
        {MKeyCode::Right, 0, &c}};
    for (const Step& step : steps) {
        EXPECT_EQ(w.EventDispatcher(Key(w, MSystemEventType::KeyDown, step.key, step.buttons)), 1);
        EXPECT_EQ(w.FocusedControl, step.expected) << step.key;
    }
    // A click on a control that is no tab stop leaves the focus where it is.
    system->MoveMouseTo(ProbeOf(w, 1));
    system->Click();
    EXPECT_EQ(w.FocusedControl, &c);

    // Alone in the ring, Tab keeps the focus and raises no focus pair.
    a.SetFlag(F::TabStop, false);
    log.clear();
    w.EventDispatcher(Key(w, MSystemEventType::KeyDown, MKeyCode::Tab));
    EXPECT_EQ(w.FocusedControl, &c);
    EXPECT_EQ(log, (V{"c keydown"}));
}

// Spacers and display containers show no focus: Tab passes over them to the controls they hold.
// A collapsed container shows only its caption: Tab passes over what it holds, and stops there
// again once it is expanded.
TEST_F(Events, TabPassesOverSpacersContainersAndWhatACollapsedContainerHolds)
{
    MControl& w = MakeRow("w", {"a"});
    auto& row = *static_cast<MLayoutTop*>(w.Layouts[0]);
    row.Add(*new MSpacer(w, "spacer", {8, 8}));
    auto* box = new MDisplayContainer(w, "box");
    auto* inside = new MLayoutTop(*box);
    auto* b = new Probe(*box, "b", log);
    inside->Add(*b);
    row.Add(*box);
    auto* c = new Probe(w, "c", log);
    row.Add(*c);
    w.Show();
    EXPECT_EQ(w.FocusedControl, &ProbeOf(w, 0));
    const auto walk = [&](std::initializer_list<MControl*> expected) {
        for (MControl* step : expected) {
            w.EventDispatcher(Key(w, MSystemEventType::KeyDown, MKeyCode::Tab));
            EXPECT_EQ(w.FocusedControl, step)
                << (w.FocusedControl ? w.FocusedControl->ID.GetSTDString() : "none");
        }
    };
    walk({b, c, w.Children[0]});
    box->SetCollapsed(MTypeStorage<char, char>::Value(1));
    ASSERT_TRUE(box->IsCollapsed());
    walk({c, w.Children[0]});
    box->SetCollapsed(MTypeStorage<char, char>::Value(0));
    walk({b, c});
}

TEST_F(Events, ADeactivationWithin100MsOfTheActivationIsIgnored)
{
    MControl& w = MakeRow("w", {"a"});
    system->AdvanceClock(5000);
    w.Show();
    EXPECT_EQ(w.ActivationTime, 5000);
    MSystemEventParams off;
    off.Target = &w;
    off.Type = MSystemEventType::WindowActivation;
    system->AdvanceClock(99);
    w.EventDispatcher(off);
    EXPECT_TRUE(w.HasFlag(F::Active));
    system->AdvanceClock(1);
    log.clear();
    w.EventDispatcher(off);
    EXPECT_FALSE(w.HasFlag(F::Active));
    EXPECT_EQ(w.ActivationTime, 0);
    // The focused control hears that its window went to the background.
    EXPECT_EQ(log, (V{"a focusout", "a activation"}));
}

TEST_F(Events, ShortcutsEscapeHelpKeyAndRightPresses)
{
    MControl& w = MakeRow("w", {"a", "b"});
    w.Show();
    Listener listener;
    MKeyboardShortcut before;
    before.keyCode = 'S';
    before.modifiers = MButtonBits::Command;
    before.keyState = 1;
    w.OnKeyboardShortcut.Add(&listener, &Listener::OnShortcut, before);
    MKeyboardShortcut after;
    after.keyCode = 'Q';
    w.OnKeyboardShortcut.Add(&listener, &Listener::OnShortcut, after);

    log.clear();
    // Asked before the controls: the focused control never sees it.
    EXPECT_EQ(w.EventDispatcher(Key(w, MSystemEventType::KeyDown, 'S', MButtonBits::Command)), 1);
    EXPECT_EQ(log, V{});
    // Asked after: the control sees it first.
    EXPECT_EQ(w.EventDispatcher(Key(w, MSystemEventType::KeyDown, 'Q')), 1);
    EXPECT_EQ(w.EventDispatcher(Key(w, MSystemEventType::KeyUp, 'Q')), 1);
    EXPECT_EQ(w.EventDispatcher(Key(w, MSystemEventType::KeyDown, 'Z')), 0);
    Drain();
    EXPECT_EQ(listener.Seen, (V{"shortcut 83", "shortcut 81"}));
    EXPECT_EQ(log, (V{"a keydown", "a keyup", "a keydown"}));

    // F1 and Command+H open the help of the control under the mouse, disabled or not.
    ProbeOf(w, 1).SetEnabled(0);
    system->MoveMouseTo(ProbeOf(w, 1));
    MSystemEventParams f1 = Key(w, MSystemEventType::KeyDown, MKeyCode::F1);
    f1.Position = system->GetWindowMouseCursorPos(w);
    w.EventDispatcher(f1);
    MSystemEventParams h = Key(w, MSystemEventType::KeyDown, 72, MButtonBits::Command);
    h.Position = {1, 1};
    w.EventDispatcher(h);
    EXPECT_EQ(module.Help, (V{"0 b", "0 a"}));

    // A right press returns 1 even when nobody handled it.
    MSystemEventParams right;
    right.Target = &w;
    right.Type = MSystemEventType::RMouseButtonDown;
    right.Position = {500, 500};
    EXPECT_EQ(w.EventDispatcher(right), 1);

    // Esc without CloseOnEscape falls through; with it the window closes.
    w.SetFlag(F::CloseOnEscape, false);
    EXPECT_EQ(w.EventDispatcher(Key(w, MSystemEventType::KeyDown, MKeyCode::Escape)), 0);
    w.SetFlag(F::CloseOnEscape, true);
    EXPECT_EQ(w.EventDispatcher(Key(w, MSystemEventType::KeyDown, MKeyCode::Escape)), 1);
    EXPECT_FALSE(system->IsVisible(w));
}

TEST_F(Events, ARawEventHandlerConsumingMovesStillLetsTheHoverChange)
{
    MControl& w = MakeRow("w", {"a"});
    w.Show();
    struct Eater : MEventTarget
    {
        void Eat(MOnSystemEventParams& p)
        {
            if (p.event->Type == MSystemEventType::MouseMove)
                p.event->Type = -1;
        }
    } eater;
    w.OnSystemEvent.Add(&eater, &Eater::Eat);
    Probe& a = ProbeOf(w, 0);
    a.LogMoves = true;
    log.clear();
    system->MoveMouseTo(a);
    // The window's hover changed before the handler ran; the probe saw nothing.
    EXPECT_TRUE(w.HasFlag2(F2::MouseInside));
    EXPECT_EQ(w.MouseInsideChild, &a);
    EXPECT_FALSE(a.HasFlag2(F2::MouseInside));
    EXPECT_EQ(log, V{});
}

// Resize zones of a 200 x 100 window (border 24 in the corners, 6 along the edges).
TEST_F(Events, ResizeZonesAndTheirCursors)
{
    MControl& w = MakeRow("w", {"a"});
    w.Show();
    w.SetSize({200, 100});
    w.SetFlag2(F2::ResizableX | F2::ResizableY, true);
    ASSERT_EQ(w.GetEffectiveSize(), (MVector2DT<int>{200, 100}));
    struct Case
    {
        MVector2DT<int> point;
        int borders;
        bool embedded;
    };
    const Case cases[] = {
        {{199, 99}, 10, false}, {{177, 77}, 10, false}, {{176, 77}, 8, false}, {{195, 50}, 2, false},
        {{194, 50}, 0, false},  {{2, 50}, 1, false},    {{100, 5}, 4, false},  {{100, 98}, 8, false},
        {{2, 98}, 9, false},    {{2, 50}, 0, true},     {{100, 2}, 0, true},   {{199, 99}, 10, true},
        {{10, 10}, 0, false}, // over the probe
    };
    for (const Case& c : cases) {
        w.SetFlag2(F2::SystemParentSet, c.embedded);
        EXPECT_EQ(w.IsResizePoint(c.point), c.borders) << c.point.x << "," << c.point.y;
    }
    w.SetFlag2(F2::SystemParentSet, false);
    w.SetFlag2(F2::ResizableX, false);
    EXPECT_EQ(w.IsResizePoint({199, 50}), 0);
    EXPECT_EQ(w.IsResizePoint({199, 99}), 8);
    w.SetFlag2(F2::ResizableX, true);

    // The cursor follows the zone under the mouse.
    const struct
    {
        MVector2DT<int> point;
        int cursor;
    } cursors[] = {{{199, 99}, MStdCursor::Size},
                   {{199, 50}, MStdCursor::ArrowLR},
                   {{100, 99}, MStdCursor::ArrowUD},
                   {{100, 50}, MStdCursor::Arrow}};
    for (const auto& c : cursors) {
        system->MoveMouse({100 + c.point.x, 50 + c.point.y});
        EXPECT_EQ(system->GetRecord(w)->Cursor, c.cursor) << c.point.x << "," << c.point.y;
    }
}

TEST_F(Events, DraggingABorderResizesWithinTheMinimalAndMaximalSizes)
{
    MControl& w = MakeRow("w", {"a"});
    w.Show();
    const MVector2DT<int> minimal = w.MinimalSize;
    w.SetFlag2(F2::ResizableX | F2::ResizableY, true);
    w.SetSize({200, 100});
    w.UpdateSystemWindowPositionAndSize();
    ASSERT_EQ(w.Size, (MVector2DT<int>{200, 100}));
    // The bottom-right corner follows the mouse (live resizing).
    system->MoveMouse({100 + 198, 50 + 98});
    system->PressButton(MEventTranslator::LeftButton);
    EXPECT_EQ(w.ResizeState, 10);
    system->MoveMouse({100 + 238, 50 + 128});
    EXPECT_EQ(w.Size, (MVector2DT<int>{240, 130}));
    system->ReleaseButton(MEventTranslator::LeftButton);
    EXPECT_EQ(w.ResizeState, 0);
    EXPECT_FALSE(w.HasFlag2(F2::MoveOrResizeActive));
    EXPECT_EQ(system->GetRecord(w)->Frame, (MRectT<int>{100, 50, 339, 179}));

    // The left border dragged far right stops at the minimal width; the right edge stays.
    system->MoveMouse({100 + 1, 50 + 60});
    system->PressButton(MEventTranslator::LeftButton);
    EXPECT_EQ(w.ResizeState, 1);
    system->MoveMouse({100 + 400, 50 + 60});
    system->ReleaseButton(MEventTranslator::LeftButton);
    EXPECT_EQ(w.Size.x, minimal.x);
    EXPECT_EQ(w.Position.x + w.Size.x, 340);

    // A window not resizable horizontally keeps its minimal width.
    w.SetFlag2(F2::ResizableX, false);
    w.ResizeState = 2;
    MControlResizeAdd = {10, 0};
    w.ActualiseResizingPos({500, 10});
    EXPECT_EQ(w.ResizeWidth, minimal.x);
    w.ResizeState = 0;

    w.AcceptResize({0, 100});
    EXPECT_EQ(w.Size, minimal);
}

// The window is maximised while the user holds its corner or drags it, and its next
// initialisation un-maximises it (it has lost its maximise button): the move or resize by mouse
// ends there, so the mouse moves on without changing the window, and a click reaches its control.
TEST_F(Events, AnInitialisationThatUnMaximisesTheWindowEndsAMoveOrResizeByMouse)
{
    for (const bool moving : {false, true}) {
        MControl& w = MakeRow("w", {"a"});
        w.Show();
        w.SetFlag2(F2::ResizableX | F2::ResizableY, true);
        w.SetSize({200, 100});
        w.UpdateSystemWindowPositionAndSize();
        Probe& a = ProbeOf(w, 0);
        // The corner, or a free place where the press starts a move as a caption's does.
        const MVector2DT<int> press = moving ? MVector2DT<int>{150, 60} : MVector2DT<int>{198, 98};
        system->MoveMouse({100 + press.x, 50 + press.y});
        system->PressButton(MEventTranslator::LeftButton);
        if (moving)
            w.StartMove(press);
        ASSERT_TRUE(moving ? w.HasFlag2(F2::Moving) : w.ResizeState == 10);
        // Maximised meanwhile, then it loses its maximise button and is initialised again.
        system->Maximize(w);
        ASSERT_TRUE(system->IsMaximized(w));
        w.CaptionButtons = 1;
        w.FirstInitialize();
        ASSERT_FALSE(system->IsMaximized(w)) << moving;
        const MRectT<int> frame = system->GetRecord(w)->Frame;
        EXPECT_EQ(w.ResizeState, 0) << moving;
        EXPECT_FALSE(w.HasFlag2(F2::Moving | F2::MoveOrResizeActive)) << moving;

        // Inside the window: a resize still going on would shrink it, a move would shift it.
        system->MoveMouse({100 + 120, 50 + 75});
        system->ReleaseButton(MEventTranslator::LeftButton);
        Drain();
        EXPECT_EQ(system->GetRecord(w)->Frame, frame) << moving;
        EXPECT_EQ(w.Size, (MVector2DT<int>{200, 100})) << moving;
        log.clear();
        system->AdvanceClock(600);
        system->MoveMouseTo(a);
        system->Click();
        Drain();
        EXPECT_NE(std::find(log.begin(), log.end(), "a click"), log.end()) << moving;
        windows.clear();
    }
}

TEST_F(Events, DragAndDropAsksTargetsAndTellsTheSource)
{
    MControl& w = MakeRow("w", {"src", "yes", "no"});
    w.Show();
    Probe& source = ProbeOf(w, 0);
    Probe& taker = ProbeOf(w, 1);
    Probe& refuser = ProbeOf(w, 2);
    taker.Accepts = true;
    source.Handler = [&](const MSystemEventParams& p) {
        if (p.Type == MSystemEventType::LMouseButtonDown)
            source.StartDragDrop("item");
        return 0;
    };
    system->MoveMouseTo(source);
    system->PressButton(MEventTranslator::LeftButton);
    ASSERT_EQ(root->DragSource, &source);
    system->MoveMouseTo(taker);
    EXPECT_EQ(system->GetRecord(w)->Cursor, MStdCursor::DropAllowed);
    system->MoveMouseTo(refuser);
    EXPECT_EQ(system->GetRecord(w)->Cursor, MStdCursor::DropRefused);
    system->MoveMouseTo(taker);
    log.clear();
    system->ReleaseButton(MEventTranslator::LeftButton);
    Drain();
    EXPECT_EQ(root->DragSource, nullptr);
    EXPECT_EQ(log, (V{"yes drop from src", "src dragged item to yes refused"}));
    EXPECT_FALSE(source.HasFlag(F::LeftPressed));

    taker.TakesDrop = true;
    system->MoveMouseTo(source);
    system->PressButton(MEventTranslator::LeftButton);
    system->MoveMouseTo(taker);
    log.clear();
    system->ReleaseButton(MEventTranslator::LeftButton);
    EXPECT_EQ(log, (V{"yes drop from src", "src dragged item to yes dropped"}));

    // Esc ends a drag without a drop.
    system->MoveMouseTo(source);
    system->PressButton(MEventTranslator::LeftButton);
    log.clear();
    w.EventDispatcher(Key(w, MSystemEventType::KeyDown, MKeyCode::Escape));
    EXPECT_EQ(root->DragSource, nullptr);
    EXPECT_EQ(log, (V{"src keydown", "src dragged item to src refused"}));
    system->ReleaseButton(MEventTranslator::LeftButton);
}

TEST_F(Events, FilesDroppedUnderAModalDialogAreRefused)
{
    MControl& main = MakeRow("main", {"a"});
    main.Show();
    ProbeOf(main, 0).SetFlag2(F2::AcceptsFiles, true);
    system->MoveMouseTo(ProbeOf(main, 0));
    MStringList files{"/tmp/one.mproduct"};
    log.clear();
    EXPECT_TRUE(main.PerformAcceptFiles(files));
    EXPECT_EQ(log, (V{"a files 1"}));

    windows.push_back(std::make_unique<MWindow>(module.GetDesktop(), "dialog"));
    MControl& dialog = *windows.back();
    dialog.SetFlag(F::AutoDetectMinimalSize, false);
    dialog.Size = {120, 80};
    dialog.MakeWindow(&main, "Dialog", 1, {0, 0}, {1, 1}, 0, 0);
    EXPECT_EQ(dialog.OwnerWindow, &main);
    dialog.ShowModal();
    EXPECT_EQ(main.GetTopLevelModalChild(), &dialog);
    log.clear();
    EXPECT_FALSE(main.PerformAcceptFiles(files));
    EXPECT_EQ(log, V{});
    // Activating the main window activates the dialog instead.
    main.Activate();
    EXPECT_EQ(system->GetActiveWindow(), &dialog);
    dialog.EndModal(MModalValue::Ok);
    EXPECT_TRUE(main.PerformAcceptFiles(files));
}

// Handlers run at once inside a dispatch may delete the dispatching control, its window or the
// control a link points at; the dispatch ends cleanly (the sanitizer builds watch the memory).
TEST_F(Events, HandlersMayDeleteTheDispatchingControlOrItsWindow)
{
    struct Case
    {
        const char* name;
        std::function<void(MControl& w, Probe& a)> arm;
    };
    const Case cases[] = {
        {"probe deletes itself on the press",
         [](MControl&, Probe& a) {
             a.Handler = [&a](const MSystemEventParams& p) {
                 if (p.Type == MSystemEventType::LMouseButtonDown)
                     delete &a;
                 return 0;
             };
         }},
        {"probe destroys its window on the press",
         [](MControl& w, Probe& a) {
             a.Handler = [&w](const MSystemEventParams& p) {
                 if (p.Type == MSystemEventType::LMouseButtonDown)
                     w.Destroy();
                 return 0;
             };
         }},
        {"probe deletes its window on focus",
         [](MControl& w, Probe& a) {
             a.Handler = [&w](const MSystemEventParams& p) {
                 if (p.Type == MSystemEventType::FocusIn)
                     delete &w;
                 return 0;
             };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MControl& w = MakeRow("w", {"a", "b"});
        w.Show();
        ProbeOf(w, 1).SetFocus();
        MControl* window = &w;
        // The test owns the window unless a handler takes it.
        windows.back().release();
        c.arm(w, ProbeOf(w, 0));
        MControlWatch watch(window);
        system->MoveMouseTo(ProbeOf(w, 0));
        system->Click();
        Drain();
        EXPECT_EQ(MWindows::GetPendingDestroyCount(), 0);
        if (watch.IsAlive()) {
            EXPECT_EQ(window->Children.GetCount(), 1);
            EXPECT_EQ(window->CaptureChild, nullptr);
            delete window;
        } else {
            EXPECT_FALSE(root->IsValidWindow(window));
        }
    }

    // A raw-event handler deleting the window it runs on.
    MControl& w = MakeRow("w", {"a"});
    w.Show();
    MControl* window = windows.back().release();
    struct Killer : MEventTarget
    {
        MControl* Victim = nullptr;
        void Kill(MOnSystemEventParams&) { delete Victim; }
    } killer;
    killer.Victim = window;
    w.OnSystemEvent.Add(&killer, &Killer::Kill);
    system->MoveMouse({110, 60});
    EXPECT_FALSE(root->IsValidWindow(window));
}

// Every link to a dying control goes with it.
TEST_F(Events, DeletingAControlClearsEveryLinkToIt)
{
    MControl& w = MakeRow("w", {"a", "b", "c"});
    w.Show();
    Probe* b = &ProbeOf(w, 1);
    b->SetFocus();
    w.DefaultButtons.Add(b);
    b->StartDragDrop("item");
    system->MoveMouseTo(*b);
    delete b;
    EXPECT_EQ(w.FocusedControl, nullptr);
    EXPECT_EQ(w.DefaultButtons.GetCount(), 0);
    EXPECT_EQ(root->DragSource, nullptr);
    EXPECT_EQ(w.MouseInsideChild, nullptr);
    EXPECT_EQ(w.Layouts[0]->Controls.GetCount(), 2);
    // The ring closes over the gap: Tab still goes round.
    ProbeOf(w, 0).SetFocus();
    w.EventDispatcher(Key(w, MSystemEventType::KeyDown, MKeyCode::Tab));
    EXPECT_EQ(w.FocusedControl, &ProbeOf(w, 1));
}

TEST_F(Events, HelpAvailabilityFollowsTheHelpFlags)
{
    MControl& w = MakeRow("w", {"a"});
    Probe& a = ProbeOf(w, 0);
    EXPECT_FALSE(w.IsHelpAvailable(0));
    a.SetHelpMessage("Turns the volume.");
    EXPECT_TRUE(a.IsHelpAvailable(0));
    EXPECT_FALSE(w.IsHelpAvailable(0));
    w.SetFlag(F::HelpIncludesParts, true);
    EXPECT_TRUE(w.IsHelpAvailable(0));
    a.SetFlag(F::HelpToParent, false);
    EXPECT_FALSE(w.IsHelpAvailable(0));
    EXPECT_TRUE(w.IsSubControlHelpMessage());
    EXPECT_EQ(a.CaptionButtons & 8, 8);
}

TEST_F(Events, TabletModeNeverMovesThePointer)
{
    MControl& w = MakeRow("w", {"a"});
    w.Show();
    MWindows::EnableTabletMode = true;
    EXPECT_EQ(ProbeOf(w, 0).SetCursorPos({5, 5}, {1, 2}, 0), (MVector2DT<int>{1, 2}));
    MWindows::EnableTabletMode = false;
    EXPECT_EQ(ProbeOf(w, 0).SetCursorPos({5, 5}, {1, 2}, 1), (MVector2DT<int>{1, 2}));
}

// A change of style or scale while the pointer rests on a control: the hovered path leaves as
// the mouse would (a control lit on hover goes dark), and the next move enters again.
TEST_F(Events, AStructuralChangeLetsTheHoveredPathLeave)
{
    MControl& w = MakeRow("w", {"a", "b"});
    w.Show();
    Probe& b = ProbeOf(w, 1);
    system->MoveMouseTo(b);
    ASSERT_TRUE(b.HasFlag2(F2::MouseInside));
    b.SetFocus();
    log.clear();
    w.DPIChanged(1.0, 1.0);
    EXPECT_EQ(log, V{"b leave"});
    EXPECT_FALSE(b.HasFlag2(F2::MouseInside));
    EXPECT_FALSE(w.HasFlag2(F2::MouseInside));
    EXPECT_EQ(w.MouseInsideChild, nullptr);
    log.clear();
    system->MoveMouseTo(b, {3, 3});
    EXPECT_EQ(log, V{"b enter"});
}

// Laying the window out again shows the cursor of the control now under the resting pointer.
TEST_F(Events, TheSizePassSetsTheCursorUnderThePointer)
{
    MControl& w = MakeRow("w", {"a"});
    w.Show();
    Probe& a = ProbeOf(w, 0);
    system->MoveMouseTo(a);
    ASSERT_EQ(system->GetRecord(w)->Cursor, MStdCursor::Arrow);
    a.SetFlag(F::FireOnPress, true);
    w.SetSize({w.Size.x + 20, w.Size.y + 10});
    EXPECT_EQ(system->GetRecord(w)->Cursor, MStdCursor::Link);
}

namespace {
// The window's software renderer, counting the controls it was told of.
class CountingRenderer : public MRenderer_MBitmap
{
public:
    void InitControl(MControl& control) override { Told.push_back(control.ID.GetSTDString()); }
    V Told;
};
} // namespace

TEST_F(Events, EveryInitialisedControlIsToldToTheRenderer)
{
    MControl& w = MakeRow("w", {"a", "b"});
    auto renderer = std::make_unique<CountingRenderer>();
    renderer->Initialize(module);
    CountingRenderer& counting = *renderer;
    w.Renderer = std::move(renderer);
    w.Show();
    EXPECT_EQ(counting.Told, (V{"w", "a", "b"}));
}
