/*
 * Drives knobs, trackers, value buttons and check boxes through a simulated mouse, keyboard, wheel
 * and clock, and checks the values, texts, menus and change reports that result. Most tests build
 * their controls in the window made by ValueControlTest, place them in its row and, when sizes or
 * mouse positions matter, show the window before sending input. Recording doubles stand at the
 * borders: a value that logs its step requests, a module that keeps pop-up menus and their
 * callbacks, and a dialog whose text the test sets. The fixture's destructor takes these hooks
 * down in a fixed order. FreshClock runs on the bare headless fixture, because it needs a clock
 * that still reads zero.
 */
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MTracker.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindow.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "gui/values/MValueList.h"
#include "gui/values/MValueNumber.h"
#include "tests/gui/controls/ContentTestSupport.h"
#include "tests/platform/headless/HeadlessFixture.h"
#include "xml/MXmlItem.h"

#include <string>
#include <vector>

namespace {
// A continuous value that logs what the controls ask of it.
class LoggingDouble : public MValueDouble
{
public:
    LoggingDouble(double value, double minimum, double maximum, std::vector<std::string>& log)
        : MValueDouble(MValueDouble::Storage::Value(value), minimum, maximum), mLog(log)
    {}
    bool Increase(int steps) override
    {
        // Logged before the base class acts, so a request is recorded even if the value is already
        // at its limit and can't move.
        mLog.push_back("Increase(" + std::to_string(steps) + ")");
        return MValueDouble::Increase(steps);
    }
    bool SetTime(double seconds) override
    {
        // std::to_string prints a double with six decimals, so a quarter of a second appears in
        // the log as "SetTime(0.250000)".
        mLog.push_back("SetTime(" + std::to_string(seconds) + ")");
        // The seconds become the value itself, so a test needs a range that holds them, such as 0
        // to 10.
        return Set(seconds);
    }

private:
    // Held by reference: the vector has to outlive the value. Tests use the fixture's own calls,
    // or a local declared before the window that holds the control.
    std::vector<std::string>& mLog;
};

// A list value with texts and an optional column wish.
class TextList : public MValueStaticStringList
{
public:
    // The count must match the table, since a plain pointer carries no length.
    TextList(const char* const* table, int count, int columns = 0)
        : MValueStaticStringList(MTypeStorage<int, int>(), table, count), mColumns(columns)
    {}
    // GridMenuOfSixValues passes 3 here for six texts, which gives a menu of two rows.
    int GetOptimalColumnCount() const override { return mColumns; }

private:
    int mColumns;
};

// A text-entry dialog whose edit is a plain text; the test confirms it.
class TestDialog : public MEditTextDialog
{
public:
    TestDialog(MControl& parent, const MStringT<60>& id, const MStringT<60>& title, const MStringT<60>& text)
        : MEditTextDialog(parent, id), Title(title), Text(text)
    {}
    // A test assigns Text and calls Confirm, so no typing has to be simulated: with "7.5" in Text,
    // the value edited by the dialog ends as 7.5.
    MStringT<60> GetEditText() const override { return Text; }
    void SetEditText(const MStringT<60>& text) override { Text = text; }
    MStringT<60> Title;
    MStringT<60> Text;
};

// The module's pop-up menus, recorded; a test picks an entry through Choose.
class MenuModule : public RecordingModule
{
public:
    // Opens nothing. It keeps what would have been shown and returns at once; the choice is made
    // later, when the test calls Choose with an entry's id.
    void ShowPopupMenu(MControl&, const std::vector<MPopupMenuItem>& items, int columns,
                       std::function<void(int64_t)> onItem) override
    {
        Items = items;
        Columns = columns;
        // Only the newest callback is kept, and it stays callable any number of times, even after
        // the control that asked for the menu is deleted. Before the first menu it is empty, and
        // calling an empty std::function throws.
        Choose = std::move(onItem);
        // Runs on until a test sets it back to 0, so an expected count covers all menus since the
        // last reset.
        ++Shown;
    }
    std::vector<MPopupMenuItem> Items;
    int Columns = 0;
    int Shown = 0;
    std::function<void(int64_t)> Choose;
};

// Counts OnChange of the controls it watches.
struct ChangeCounter : MEventTarget
{
    int Count = 0;
    // The control's event gets this counter's address. One counter can watch several controls, and
    // Count is then their sum.
    void Watch(MControl& control) { control.OnChange.Add(this, &ChangeCounter::OnChanged); }
    void OnChanged(MOnNotifyParams&) { ++Count; }
};

// Index 0, "One", is where a TextList over this table starts and also its default; the wrap and
// state tests below build on that.
const char* const kFour[] = {"One", "Two", "Three", "Four"};
const char* const kTen[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
const char* const kSix[] = {"A", "B", "C", "D", "E", "F"};

// Owns one window with one row. The usual order is Place, then Show, then input. A test that only
// calls methods on a control can leave Show out.
class ValueControlTest : public HeadlessFixture
{
protected:
    ValueControlTest()
    {
        menus.SetDefaultStyle(&contentStyle);
        // The maker is set for the whole class and captures this, so it must be removed before the
        // fixture goes; the destructor does that first.
        MEditTextDialog::SetMaker([this](MControl& parent, const MStringT<60>& id, const MStringT<60>& title,
                                         const MStringT<60>& text, const MCharFilter::Interface&) {
            // Remembers the newest dialog only. A test that opens a second one must save the
            // pointer to the first beforehand.
            dialog = new TestDialog(parent, id, title, text);
            return dialog;
        });
        // Moves the clock well away from zero, so times measured in these tests start from an
        // ordinary reading. Zero as a start time has its own test under FreshClock.
        system->AdvanceClock(10000);
        windows.push_back(std::make_unique<MControl>(menus.GetDesktop(), "w"));
        window = windows.back().get();
        // Centring is turned off so that the position set next is the one the window gets.
        window->SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        window->Position = {100, 50};
        row = new MLayoutTop(*window);
    }
    ~ValueControlTest() override
    {
        MEditTextDialog::SetMaker(nullptr);
        // The popup is let go while the windows still exist, because a menu opened by a control is
        // tied to that control.
        menus.SetCurrentPopup(nullptr);
        // The windows hang under this fixture's module: they go before it does.
        windows.clear();
        // Runs what is still queued after the windows are gone. Members are destroyed only after
        // this body, so menus and contentStyle are still there for it.
        Drain();
    }
    // Takes a control already created as a child of window, sets its minimum client size and puts
    // it in the row. The result refers to the same heap object, which is why a test may later
    // write delete &button.
    template <class C>
    C& Place(C* control, int width = 60, int height = 40)
    {
        control->MinClientSize = {width, height};
        control->LayoutRatio = {0, 0};
        row->Add(*control);
        return *control;
    }
    // Mouse tests call this after placing their controls, because the window has to be made and
    // laid out before a control has a place on the screen to aim at.
    void Show()
    {
        window->MakeWindow();
        window->Show();
        system->AdvanceClock(200);
    }
    ChangeCounter changes;

    ContentStyle contentStyle;
    MenuModule menus;
    MControl* window = nullptr;
    MLayoutTop* row = nullptr;
    // Null until a text dialog opens. It isn't cleared when that dialog is deleted, so it may be
    // read only while the newest dialog is known to live.
    TestDialog* dialog = nullptr;
    std::vector<std::string> calls;
};
} // namespace

// A drag up, towards smaller y, raises the value by 16 per pixel: 3 pixels give 48. With the first
// modifier, or with the middle button, it is 4 per pixel, so 12. The last drag goes down and gives
// -48.
TEST_F(ValueControlTest, KnobDragsThreePixels)
{
    auto& knob = Place(new MKnob(*window, "knob", "Level", new LoggingDouble(0.5, 0, 1, calls), 1));
    Show();
    EXPECT_EQ(knob.StepDivisor, 1);
    Drag(knob, 0, -3);
    system->SetModifiers(true, false, false);
    Drag(knob, 0, -3);
    system->SetModifiers(false, false, false);
    Drag(knob, 0, -3, MEventTranslator::MiddleButton);
    Drag(knob, 0, 3);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"Increase(48)", "Increase(12)", "Increase(12)", "Increase(-48)"}));
    // The value alone would not show a drag left open after the last release, so the flag is
    // checked too.
    EXPECT_FALSE(knob.HasDragFlag(MControlValueVerticalDragging::Dragging));
}

TEST_F(ValueControlTest, ADraggedKnobHidesThePointerAndPutsItBackNearTheScreensEdges)
{
    auto& knob = Place(new MKnob(*window, "knob", "Level", new LoggingDouble(0.5, 0, 1, calls), 1));
    auto& probe = Place(new Probe(*window, "probe", log));
    Show();
    // Visits the probe first only to learn a screen position that lies over it; that position is
    // used below as the place where the pointer gets hidden.
    system->MoveMouseTo(probe);
    const MVector2DT<int> hidden = system->GetMouseCursorPos();
    system->AdvanceClock(600);
    system->MoveMouseTo(knob);
    const MVector2DT<int> start = system->GetMouseCursorPos();
    system->PressButton(MEventTranslator::LeftButton);
    // Drops what the probe logged during the visit, so that anything found later comes from the
    // drag.
    log.clear();
    // The first move hides the pointer where it is: over the probe, which hears nothing while
    // the knob holds the mouse.
    system->MoveMouse(hidden);
    EXPECT_TRUE(system->IsPointerHidden());
    EXPECT_EQ(system->GetMouseCursorPos(), hidden);
    // Within 40 of the top or 41 of the bottom it is put back; elsewhere it stays.
    struct Step
    {
        int y;
        bool putBack;
    };
    // Both sides of each limit on a screen 1080 high: 41 stays and 40 is put back, 1038 stays and
    // 1039 is put back. The steps belong to one drag, so the third starts from where the second
    // put the pointer.
    for (const Step& step :
         {Step{41, false}, Step{40, true}, Step{1080 - 42, false}, Step{1080 - 41, true}}) {
        SCOPED_TRACE(step.y);
        system->MoveMouse({start.x, step.y});
        const MVector2DT<int> expected = step.putBack ? hidden : MVector2DT<int>{start.x, step.y};
        EXPECT_EQ(system->GetMouseCursorPos(), expected);
    }
    // Putting the pointer back lands it on the probe twice, and even then the probe gets no event
    // while the button is down.
    EXPECT_TRUE(log.empty());
    // Ends at a height far from both edges, so it is the release, not the edge rule, that brings
    // the pointer back to hidden below.
    system->MoveMouse({start.x, 200});
    system->ReleaseButton(MEventTranslator::LeftButton);
    // Shown again where it was hidden, and the control under it hears of it.
    EXPECT_FALSE(system->IsPointerHidden());
    EXPECT_EQ(system->GetMouseCursorPos(), hidden);
    EXPECT_EQ(log, std::vector<std::string>{"probe enter"});
    EXPECT_FALSE(knob.HasDragFlag(MControlValueVerticalDragging::Dragging));
}

// A list value gets a divisor of 100 where the continuous one above has 1. It takes 25 pixels to
// move one entry: 24 leave "0" in place, 25 reach "1".
TEST_F(ValueControlTest, DiscreteKnobStepsPerTwentyFivePixels)
{
    auto& knob = Place(new MKnob(*window, "knob", "", new TextList(kTen, 10), 1));
    Show();
    EXPECT_EQ(knob.StepDivisor, 100);
    Drag(knob, 0, -24);
    EXPECT_EQ(knob.Value->GetText().GetSTDString(), "0");
    Drag(knob, 0, -25);
    EXPECT_EQ(knob.Value->GetText().GetSTDString(), "1");
    // The knob's own displayed text has to follow the value, not just the value's text.
    EXPECT_EQ(knob.GetContentRef().GetText().GetSTDString(), "1");
    // A rotator made without a value keeps divisor 1 after a value is set.
    auto* rotator = new MRotator(*window, "r", "", nullptr, 0);
    // The same ten texts as for the knob above, but handed over after construction, so the divisor
    // isn't raised to 100.
    rotator->SetValue(new TextList(kTen, 10), 1);
    EXPECT_EQ(rotator->StepDivisor, 1);
    EXPECT_EQ(rotator->ControlType, MControlType::Rotator);
    EXPECT_EQ(rotator->Font, MStdFont::Large1);
}

TEST_F(ValueControlTest, KnobTextAreaLabelAndTheMembersHelp)
{
    auto& knob = Place(new MKnob(*window, "knob", "", new LoggingDouble(0.5, 0, 1, calls), 1), 80, 30);
    Show();
    // The text lies right of the square knob: x equal to the height is still the knob.
    const int h = knob.Size.y;
    EXPECT_FALSE(knob.IsTextArea({h, knob.ClientRect.top}));
    EXPECT_TRUE(knob.IsTextArea({h + 1, knob.ClientRect.top}));
    // One pixel beyond the right edge belongs to neither the knob nor its text.
    EXPECT_FALSE(knob.IsTextArea({knob.ClientRect.right + 1, knob.ClientRect.top}));
    // Without a label the knob still paints; its label is an empty text.
    EXPECT_TRUE(knob.GetLabelContent().GetText().IsEmpty());
    // Nothing is compared here: the step passes if painting with an empty label gets through while
    // the clock moves on.
    window->Invalidate();
    system->AdvanceClock(100);

    // A shared label is copied before the knob changes its flags.
    MContent shared(MStringT<60>("Gain"), MSet<char>(24));
    // A second holder of the same content. The knob adds 1 to its label's flags, 24 becoming 25;
    // if it wrote into shared data, this copy would show 25 as well.
    const MContent other = shared;
    knob.SetLabelContent(shared);
    EXPECT_EQ(knob.GetLabelContentRef().GetText().GetSTDString(), "Gain");
    EXPECT_EQ(knob.GetLabelContentRef().GetData()->TextFlags, MSet<char>(25));
    EXPECT_EQ(other.GetData()->TextFlags, MSet<char>(24));

    // These three have no value at all and are not placed in the row, so help and resizability
    // must work without either.
    auto* button = new MValueButton(*window, "vb", nullptr, 0);
    auto* slider = new MVTracker(*window, "vt", nullptr, 0);
    auto* rotator = new MRotator(*window, "r", "", nullptr, 0);
    struct Case
    {
        MControl* control;
        const char* kind;
    };
    // A rotator reports itself as "Knob" too; the other two have names of their own.
    for (const Case& c : {Case{&knob, "Knob"}, Case{rotator, "Knob"}, Case{button, "Value button"},
                          Case{slider, "Vertical slider"}}) {
        SCOPED_TRACE(c.kind);
        MXmlItem help;
        c.control->GetHelpInfo(help);
        EXPECT_EQ(help.GetAttribute(MStringAndHashT<24>(MStringT<60>("controlname")), "").GetSTDString(),
                  c.kind);
        EXPECT_FALSE(help.GetAttribute(MStringAndHashT<24>(MStringT<60>("control")), "").IsEmpty());
        EXPECT_TRUE(c.control->HasHelpInfo());
        EXPECT_EQ(c.control->DetectResizability(), 1) << "horizontally only";
    }
}

// One wheel notch is 4 steps: 2 notches give 8, and half a notch still counts as a full 4. The
// turn made with the third modifier held must leave no entry, hence three calls for four turns.
TEST_F(ValueControlTest, WheelStepsAndKeys)
{
    auto& button = Place(new MValueButton(*window, "vb", new LoggingDouble(0.5, 0, 1, calls), 1));
    Show();
    system->MoveMouseTo(button);
    system->TurnWheel(2);
    system->TurnWheel(0.5);
    system->TurnWheel(-1);
    system->SetModifiers(false, false, true);
    system->TurnWheel(1);
    system->SetModifiers(false, false, false);
    EXPECT_EQ(calls, (std::vector<std::string>{"Increase(8)", "Increase(4)", "Increase(-4)"}));
    calls.clear();
    // Keys go to the focused control, so the focus has to be set before the first key.
    button.SetFocus();
    system->PressKey(MKeyCode::Up);
    system->SetModifiers(true, false, false);
    system->PressKey(MKeyCode::Left);
    system->SetModifiers(false, false, false);
    // An arrow key moves 10 steps, or 1 with the first modifier; Left counts downwards like a
    // negative wheel turn.
    EXPECT_EQ(calls, (std::vector<std::string>{"Increase(10)", "Increase(-1)"}));
    // These two keys go straight to the ends of the range: the first to ratio 1, the second to 0.
    system->PressKey(4);
    EXPECT_DOUBLE_EQ(button.Value->GetRatio(), 1);
    system->PressKey(1);
    EXPECT_DOUBLE_EQ(button.Value->GetRatio(), 0);
}

TEST_F(ValueControlTest, EscapeRestoresTheRatioOfThePress)
{
    auto& knob =
        Place(new MKnob(*window, "knob", "", new MValueDouble(MValueDouble::Storage::Value(0.25), 0, 1), 1));
    // With this flag an unused Escape would close the window. Leaving it off would make the
    // visibility check at the end prove nothing.
    window->SetFlag(MControlFlags::CloseOnEscape, true);
    Show();
    system->MoveMouseTo(knob);
    const MVector2DT<int> start = system->GetMouseCursorPos();
    system->PressButton(MEventTranslator::LeftButton);
    system->MoveMouse({start.x, start.y - 20});
    EXPECT_GT(knob.Value->GetRatio(), 0.25);
    system->PressKey(MKeyCode::Escape);
    // Checked before the button is released: Escape itself puts the value back, not the end of the
    // drag.
    EXPECT_DOUBLE_EQ(knob.Value->GetRatio(), 0.25);
    system->ReleaseButton(MEventTranslator::LeftButton);
    EXPECT_TRUE(system->IsVisible(*window)) << "Esc during a drag does not close the window";
}

// From "One" the four clicks lead through "Two", "Three" and "Four" back to "One". The right click
// with the first modifier then steps back across the same border to "Four".
TEST_F(ValueControlTest, ClickCyclesAndCommandRightClickStepsBack)
{
    auto& button = Place(new MValueButton(*window, "vb", new TextList(kFour, 4), 1));
    button.SetDragFlag(MControlValueVerticalDragging::ClickCyclesValue, true);
    changes.Watch(button);
    Show();
    system->MoveMouseTo(button);
    for (int i = 0; i < 4; ++i) {
        // The pause keeps the clicks apart, so that they count as four single clicks.
        system->AdvanceClock(600);
        system->Click();
    }
    EXPECT_EQ(button.Value->GetText().GetSTDString(), "One") << "the fourth click wraps";
    system->AdvanceClock(600);
    system->SetModifiers(true, false, false);
    system->Click(MEventTranslator::RightButton);
    system->SetModifiers(false, false, false);
    EXPECT_EQ(button.Value->GetText().GetSTDString(), "Four");
    // Four clicks and one step back, each reported exactly once, wraps included.
    EXPECT_EQ(changes.Count, 5);
    EXPECT_EQ(button.GetCursor({}, nullptr), MStdCursor::Link);
}

TEST_F(ValueControlTest, TempoTapMeasuresPressToRelease)
{
    auto& knob = Place(new MKnob(*window, "knob", "", new LoggingDouble(0, 0, 10, calls), 1));
    Show();
    system->MoveMouseTo(knob);
    // With the second modifier held, a press starts a time measurement instead of a drag; the
    // release 250 ms later sets 0.25 seconds.
    system->SetModifiers(false, true, false);
    system->PressButton(MEventTranslator::LeftButton);
    system->AdvanceClock(250);
    system->ReleaseButton(MEventTranslator::LeftButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"SetTime(0.250000)"}));
    // The pending start is static, shared by all value controls. One left behind would be taken as
    // the start of a tap by the next control that sees a release.
    EXPECT_FALSE(MControlValue::TempoTapLast.has_value());
    knob.ProcessTempoTap(0, 0);
    EXPECT_EQ(calls.size(), 1u) << "a release without a pending start does nothing";
    system->SetModifiers(false, false, false);
}

// A window system whose clock has not moved yet.
using FreshClock = HeadlessFixture;

// Zero is a valid start time. A pending tap has to be told by the presence of a start, not by a
// start other than zero; otherwise the release at 300 ms would be ignored.
TEST_F(FreshClock, ATapStartedAtClockZeroIsPending)
{
    std::vector<std::string> calls;
    // Declared after calls, so the window and its knob are destroyed before the log that the value
    // refers to.
    MControl window(module.GetDesktop(), "w");
    auto* knob = new MKnob(window, "knob", "", new LoggingDouble(0, 0, 10, calls), 1);
    // Guards the premise: if the clock had already moved, the test would pass without covering its
    // case.
    ASSERT_EQ(system->GetTimeMs(), 0);
    knob->ProcessTempoTap(1, 0);
    system->AdvanceClock(300);
    knob->ProcessTempoTap(0, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"SetTime(0.300000)"}));
}

TEST_F(ValueControlTest, IntervalOrderAndText)
{
    std::vector<std::string> unused;
    auto* low = new MValueInt(MValueInt::Storage::Value(20), 0, 100);
    auto* high = new MValueInt(MValueInt::Storage::Value(80), 0, 100);
    auto& tracker = Place(new MTracker(*window, "t", low, 1, high, 1));
    changes.Watch(tracker);
    tracker.ActualiseContent();
    // Limits already in order, 20 and 80, are no change and must not be reported.
    EXPECT_EQ(changes.Count, 0);
    // The limits are crossed behind the tracker's back. Its next ActualiseContent shows the
    // smaller one first and reports this as a single change.
    low->Set(80);
    high->Set(20);
    tracker.ActualiseContent();
    EXPECT_EQ(tracker.GetContentRef().GetText().GetSTDString(), "20 .. 80");
    EXPECT_EQ(changes.Count, 1);

    auto* keptLow = new MValueInt(MValueInt::Storage::Value(80), 0, 100);
    auto* keptHigh = new MValueInt(MValueInt::Storage::Value(20), 0, 100);
    // Created without values so that the flag can be set before there is a pair to put in order.
    // SetValue comes last because it builds the text from both limits.
    auto& kept = Place(new MTracker(*window, "k", nullptr, 0, nullptr, 0));
    kept.SetValueFlag(MControlValue::KeepIntervalOrder, true);
    kept.MaxValue = keptHigh;
    // MaxValue is assigned directly, so ownership must be declared by hand as well; it passes
    // keptHigh to the tracker.
    kept.SetValueFlag(MControlValue::OwnsMaxValue, true);
    kept.SetValue(keptLow, 1);
    EXPECT_EQ(kept.GetContentRef().GetText().GetSTDString(), "80 .. 20");
}

// The maximum, 80, is at its default and is left out of the state. Loading must read this absence
// as "default" and undo the 90 set in between; keeping the current value would give "10 .. 90"
// instead of the saved "10 .. 80".
TEST_F(ValueControlTest, AStateRestoresAMaximumSavedAtItsDefault)
{
    auto* low = new MValueInt(MValueInt::Storage::Value(20), 0, 100);
    auto* high = new MValueInt(MValueInt::Storage::Value(80), 0, 100);
    low->Set(10);
    auto& tracker = Place(new MTracker(*window, "t", low, 1, high, 1));
    MXmlItem state;
    state.SetName("t");
    tracker.SaveState(state);
    EXPECT_EQ(state.GetExistingSubItem("MaxValue"), nullptr);
    const std::string saved = tracker.GetContentRef().GetText().GetSTDString();
    high->Set(90);
    tracker.LoadState(state);
    EXPECT_TRUE(high->IsDefault());
    EXPECT_EQ(tracker.GetContentRef().GetText().GetSTDString(), saved);
}

TEST_F(ValueControlTest, TrackerClickJumpsFineDragStepsWheelAndEscape)
{
    auto& tracker =
        Place(new MTracker(*window, "t", new LoggingDouble(0.5, 0, 1, calls), 1, nullptr, 0), 101, 20);
    Show();
    // The cast relies on the tracker having been built with a LoggingDouble just above.
    auto& value = static_cast<LoggingDouble&>(*tracker.Value);
    // A click away from the handle jumps at once; the release ends the drag.
    system->AdvanceClock(600);
    system->MoveMouseTo(tracker, {25, 10});
    system->PressButton(MEventTranslator::LeftButton);
    // The expected ratio comes from the window's style, which decides how a pixel maps to the
    // value, so the test doesn't depend on the handle's measurements.
    EXPECT_DOUBLE_EQ(value.GetRatio(), tracker.GetWindowStyle().GetTrackerRatio(tracker, 25));
    // Makes sure that the click moved something; otherwise the return to 0.5 below would hold
    // without any restoring.
    EXPECT_NE(value.GetRatio(), 0.5);
    // Esc during the drag restores the ratio of the press.
    system->MoveMouseTo(tracker, {75, 10});
    MSystemEventParams esc;
    esc.Type = MSystemEventType::KeyDown;
    esc.KeyCode = MKeyCode::Escape;
    // Sent straight to the tracker to see its answer: 1 means that it used the key.
    EXPECT_EQ(tracker.Event(esc), 1);
    EXPECT_DOUBLE_EQ(value.GetRatio(), 0.5);
    system->ReleaseButton(MEventTranslator::LeftButton);
    EXPECT_EQ(tracker.TrackerDrag, 0);

    // Ctrl and a drag of 10 pixels up: Increase(40). The headless pointer cannot be put back,
    // so the drag goes on from where the pointer is.
    calls.clear();
    // Lets time pass after the previous press, so that this one starts a drag of its own.
    system->AdvanceClock(600);
    system->MoveMouseTo(tracker, {50, 10});
    const MVector2DT<int> pressed = system->GetMouseCursorPos();
    system->SetModifiers(true, false, false);
    system->PressButton(MEventTranslator::LeftButton);
    system->MoveMouse({pressed.x, pressed.y - 10});
    system->ReleaseButton(MEventTranslator::LeftButton);
    system->SetModifiers(false, false, false);
    EXPECT_EQ(calls, (std::vector<std::string>{"Increase(40)"}));
    // The press was at y 10 and the move went 10 up, so the last position is y 0 with x unchanged.
    EXPECT_EQ(tracker.LastPosition, (MVector2DT<int>{50, 0}));

    // Wheel: a notch and a trackpad's small delta are 4 steps, three notches 12.
    calls.clear();
    for (const double notches : {1.0, 0.25, 3.0})
        system->TurnWheel(notches);
    EXPECT_EQ(calls, (std::vector<std::string>{"Increase(4)", "Increase(4)", "Increase(12)"}));

    // Without a drag Esc restores nothing: it is passed on (and closes the window).
    value.SetRatio(0.25);
    // The value was just set to 0.25, while the last press happened at another ratio, so a wrong
    // restore would show. This has to be the final step, since the window is gone afterwards.
    tracker.Event(esc);
    EXPECT_DOUBLE_EQ(value.GetRatio(), 0.25);
    EXPECT_FALSE(system->IsVisible(*window));
}

TEST_F(ValueControlTest, TrackerRightButtonAndAltKeysFollowTheKind)
{
    auto& plain = Place(
        new MTracker(*window, "plain", new MValueInt(MValueInt::Storage::Value(50), 0, 100), 1, nullptr, 0),
        101, 20);
    auto* low = new MValueInt(MValueInt::Storage::Value(20), 0, 100);
    auto* high = new MValueInt(MValueInt::Storage::Value(80), 0, 100);
    auto& interval = Place(new MTracker(*window, "interval", low, 1, high, 1), 101, 20);
    Show();
    // A plain tracker's right click is the default request (the default menu here).
    system->AdvanceClock(600);
    // x 90 is far from the handle in the middle, so a right click wrongly treated as a jump would
    // move the value away from 50.
    system->MoveMouseTo(plain, {90, 10});
    system->Click(MEventTranslator::RightButton);
    EXPECT_EQ(menus.Shown, 1);
    EXPECT_EQ(static_cast<MValueInt&>(*plain.Value).Get(), 50);
    // An interval tracker's right button drags its top limit.
    system->MoveMouseTo(interval, {90, 10});
    system->Click(MEventTranslator::RightButton);
    // Still the one menu from the plain tracker: on an interval the right button drags and doesn't
    // ask for the default.
    EXPECT_EQ(menus.Shown, 1);
    EXPECT_DOUBLE_EQ(high->GetRatio(), interval.GetWindowStyle().GetTrackerRatio(interval, 90));
    EXPECT_EQ(low->Get(), 20);

    // With Alt the keys act on the top limit of an interval and on the value of a plain one.
    MValueInt& single = static_cast<MValueInt&>(*plain.Value);
    struct Case
    {
        MTracker* tracker;
        int32_t key;
        bool alt;
        int low;  // the value afterwards
        int high; // the maximum afterwards (the plain tracker's value again)
    };
    // The rows run in order on the same trackers. Alt and End first take the maximum to 100, so
    // the second row, which moves only the minimum to 0, expects 100 there again.
    const Case cases[] = {
        {&interval, MKeyCode::End, true, 20, 100},
        {&interval, MKeyCode::Home, false, 0, 100},
        {&plain, MKeyCode::Home, true, 0, 0},
        {&plain, MKeyCode::End, false, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracker->ID.GetSTDString() + " " + std::to_string(c.key));
        MSystemEventParams key;
        key.Type = MSystemEventType::KeyDown;
        key.KeyCode = c.key;
        key.Buttons = c.alt ? MButtonBits::Option : 0;
        EXPECT_EQ(c.tracker->Event(key), 1);
        if (c.tracker == &interval) {
            EXPECT_EQ(low->Get(), c.low);
            EXPECT_EQ(high->Get(), c.high);
        } else {
            EXPECT_EQ(single.Get(), c.low);
        }
    }
}

// The last step goes back 1000001 entries. That is 250000 full rounds of four plus one, so "Four"
// becomes "Three"; the result must not depend on the size or sign of the step.
TEST_F(ValueControlTest, CycleValueWrapsBothWays)
{
    auto& button = Place(new MValueButton(*window, "vb", new TextList(kFour, 4), 1));
    button.Value->SetAvailableValue(3);
    button.CycleValue(1);
    EXPECT_EQ(button.Value->GetText().GetSTDString(), "One");
    button.CycleValue(-1);
    EXPECT_EQ(button.Value->GetText().GetSTDString(), "Four");
    button.CycleValue(-1000001);
    EXPECT_EQ(button.Value->GetText().GetSTDString(), "Three");
}

TEST_F(ValueControlTest, DefaultRequestFollowsTheRightClickSetting)
{
    auto& button =
        Place(new MValueButton(*window, "vb", new MValueInt(MValueInt::Storage::Value(5), 0, 10), 1));
    Show();
    // Without the setting a plain right click opens the menu and leaves 9, while the one with the
    // modifier resets to the default 5. With it the two change places.
    for (bool swapped : {false, true}) {
        MWindows::RightClickDefault = swapped;
        static_cast<MValueInt*>(button.Value)->Set(9);
        // Value and menu count are set afresh before each click, so each expectation covers a
        // single click.
        menus.Shown = 0;
        system->MoveMouseTo(button);
        system->Click(MEventTranslator::RightButton);
        EXPECT_EQ(menus.Shown, swapped ? 0 : 1);
        EXPECT_EQ(button.Value->GetText().GetSTDString(), swapped ? "5" : "9");
        static_cast<MValueInt*>(button.Value)->Set(9);
        menus.Shown = 0;
        system->SetModifiers(true, false, false);
        system->Click(MEventTranslator::RightButton);
        system->SetModifiers(false, false, false);
        EXPECT_EQ(menus.Shown, swapped ? 1 : 0);
        EXPECT_EQ(button.Value->GetText().GetSTDString(), swapped ? "9" : "5");
    }
    // The setting is global to the process, and later tests count on a plain right click opening
    // the menu.
    MWindows::RightClickDefault = false;
}

TEST_F(ValueControlTest, DefaultMenuItems)
{
    auto& button =
        Place(new MValueButton(*window, "vb", new MValueInt(MValueInt::Storage::Value(5), 0, 10), 1));
    changes.Watch(button);
    button.DefaultMenu();
    ASSERT_EQ(menus.Items.size(), 1u) << "no help text: only the default";
    EXPECT_EQ(menus.Items[0].Content.GetText().GetSTDString(), "Default value");
    EXPECT_EQ(menus.Items[0].Id, 1);
    static_cast<MValueInt*>(button.Value)->Set(2);
    // Choosing the entry takes the value from 2 back to 5. The count of 1 below belongs to this
    // choice; setting the value directly to 2 isn't reported by the control.
    menus.Choose(1);
    EXPECT_EQ(button.Value->GetText().GetSTDString(), "5");
    EXPECT_EQ(changes.Count, 1);
    // A help text adds a second entry with id 2, which asks the module for help on this control.
    button.SetHelpMessage("Level of the thing");
    button.DefaultMenu();
    ASSERT_EQ(menus.Items.size(), 2u);
    menus.Choose(2);
    EXPECT_EQ(menus.Help, (std::vector<std::string>{"0 vb"}));
    // A menu chosen after its control died does nothing.
    button.DefaultMenu();
    // The callback in Choose outlives the button, so it has to notice that its control is gone
    // before it touches the value.
    delete &button;
    menus.Choose(1);
}

TEST_F(ValueControlTest, StateSavesOnlyNonDefaultValues)
{
    auto& button = Place(new MValueButton(*window, "vb", new TextList(kFour, 4), 1));
    MXmlItem state;
    state.SetName("vb");
    button.SaveState(state);
    // A value at its default writes no item.
    EXPECT_EQ(state.GetExistingSubItem("Value"), nullptr);
    button.Value->SetAvailableValue(1);
    button.SaveState(state);
    ASSERT_NE(state.GetExistingSubItem("Value"), nullptr);
    // Moves off the saved entry first, so that "Two" can only come from the loaded state.
    button.Value->SetAvailableValue(0);
    button.LoadState(state);
    EXPECT_EQ(button.Value->GetText().GetSTDString(), "Two");

    MXmlItem old;
    MVariant selected;
    selected.SetInt32(2);
    // A state without a "Value" item may carry the entry's index as the number "selected": 2 means
    // "Three". An index past the end, such as 99, becomes the last one, 3.
    old.SetAttribute(MStringAndHashT<24>(MStringT<60>("selected")), selected);
    button.LoadState(old);
    EXPECT_EQ(button.Value->GetText().GetSTDString(), "Three");
    selected.SetInt32(99);
    old.SetAttribute(MStringAndHashT<24>(MStringT<60>("selected")), selected);
    button.LoadState(old);
    EXPECT_EQ(button.Value->GetText().GetSTDString(), "Four") << "a stale index is clamped";
    button.SetDefaultState();
    EXPECT_EQ(button.Value->GetText().GetSTDString(), "One");
}

// Maps two ratios to pixels between the given ends, smaller pixel first whichever ratio comes
// first. On 0 to 99, 0.25 is 24.75 and rounds to 25, and 0.5 is 49.5 and rounds to 50. A vertical
// bar counts from the far end, so 0.25 starts at 74. NaN collapses the bar onto its first pixel,
// and 7.0 is held at the full length.
TEST_F(ValueControlTest, ValueBarSpan)
{
    EXPECT_EQ(MControlValue::GetBarSpan(0, 99, 0.5, 0.25, true), MVector2DT<int>(25, 50));
    EXPECT_EQ(MControlValue::GetBarSpan(0, 99, 0, 1, false), MVector2DT<int>(0, 99));
    EXPECT_EQ(MControlValue::GetBarSpan(0, 99, 0, 0.25, false), MVector2DT<int>(74, 99)) << "from the bottom";
    EXPECT_EQ(MControlValue::GetBarSpan(10, 20, 0, std::nan(""), true), MVector2DT<int>(10, 10));
    EXPECT_EQ(MControlValue::GetBarSpan(10, 20, 0, 7.0, true), MVector2DT<int>(10, 20));
}

TEST_F(ValueControlTest, BadTextNeverBreaksTheValue)
{
    auto& button =
        Place(new MValueButton(*window, "vb", new MValueDouble(MValueDouble::Storage::Value(3), 0, 10), 1));
    Show();
    system->MoveMouseTo(button);
    system->SetModifiers(false, false, true);
    system->Click();
    system->SetModifiers(false, false, false);
    ASSERT_NE(dialog, nullptr) << "Shift-click opens text entry";
    EXPECT_EQ(dialog->Title.GetSTDString(), "Enter new value");
    // Empty text, words for non-numbers, an overflowing exponent and plain letters, with one good
    // number last to show that the dialog still works after the bad ones.
    for (const char* text : {"", "nan", "inf", "-inf", "1e999", "abc", "7.5"}) {
        dialog->Text = text;
        dialog->Confirm();
        const double v = static_cast<MValueDouble*>(button.Value)->Get();
        // Both comparisons are false for NaN, so this also catches a value that is no number.
        EXPECT_TRUE(v >= 0 && v <= 10) << text;
    }
    EXPECT_EQ(static_cast<MValueDouble*>(button.Value)->Get(), 7.5);
    // A second dialog replaces the first.
    TestDialog* first = dialog;
    // The watch tells whether the first dialog still exists; the bare pointer could only be
    // compared, not followed, once it is deleted.
    MControlWatch firstAlive(first);
    button.ShowEditText(0);
    Drain();
    EXPECT_NE(dialog, first);
    EXPECT_FALSE(firstAlive.IsAlive());
}

TEST_F(ValueControlTest, GridMenuOfSixValues)
{
    auto& button = Place(new MValueButton(*window, "vb", new TextList(kSix, 6, 3), 1));
    Show();
    button.ShowValueSetMenu();
    auto* menu = dynamic_cast<MWindowMenu*>(menus.GetCurrentPopup());
    ASSERT_NE(menu, nullptr);
    // Six texts in the three columns that the list asks for.
    EXPECT_EQ(menu->Layouts.GetCount(), 2) << "two rows";
    // Children follow the order of the list, so index 4 is the fifth text, "E".
    MControl* fifth = menu->Children[4];
    EXPECT_EQ(fifth->ControlType, MControlType::NoBackground);
    system->MoveMouseTo(*fifth);
    system->Click();
    Drain(); // the button's click
    Drain(); // the menu's choice
    EXPECT_EQ(button.Value->GetText().GetSTDString(), "E");
}

// The size of the set decides the form: 0 to 100000 has too many values for a menu and opens text
// entry, while four texts without a column wish go to the module's pop-up menu.
TEST_F(ValueControlTest, LongListsOpenTheTextDialog)
{
    auto& button =
        Place(new MValueButton(*window, "vb", new MValueInt(MValueInt::Storage::Value(0), 0, 100000), 1));
    Show();
    button.ShowValueSetMenu();
    EXPECT_EQ(menus.GetCurrentPopup(), nullptr);
    EXPECT_EQ(menus.Shown, 0);
    EXPECT_NE(dialog, nullptr);
    auto& small = Place(new MValueButton(*window, "small", new TextList(kFour, 4), 1));
    small.ShowValueSetMenu();
    ASSERT_EQ(menus.Items.size(), 4u);
    EXPECT_EQ(menus.Items[0].Current, 1);
    // The ids here are list positions from zero, so 2 picks "Three"; the first entry is marked as
    // current because the value starts there.
    menus.Choose(2);
    EXPECT_EQ(small.Value->GetText().GetSTDString(), "Three");
}

// --- Check boxes -------------------------------------------------------------------------------------

TEST_F(ValueControlTest, CheckBoxCycles)
{
    auto& three = Place(new MCheckBox(*window, "c3", MContent("Three", MSet<char>(24)), {}));
    // This flag adds the grayed state to the cycle: off, on, grayed, then off again.
    three.CheckFlags |= MCheckBox::ThreeState;
    std::vector<int> states;
    for (int i = 0; i < 4; ++i) {
        three.Click({});
        states.push_back(three.GetCheck());
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 0, 1}));
    auto& two = Place(
        new MCheckBox(*window, "c2", MContent("Two", MSet<char>(24)), MTypeStorage<char, char>::Value(2)));
    two.Click({});
    EXPECT_EQ(two.GetCheck(), 0) << "grayed goes off";
    // Out-of-range states are corrected when the box is created, and the result is written back to
    // the bound char: -1 becomes 1 and 7 becomes 2.
    char negative = -1, seven = 7;
    auto& bound =
        Place(new MCheckBox(*window, "b", MContent(), MTypeStorage<char, char>::Binding(&negative)));
    EXPECT_EQ(negative, 1);
    Place(new MCheckBox(*window, "s", MContent(), MTypeStorage<char, char>::Binding(&seven)));
    EXPECT_EQ(seven, 2);
    bound.Click({});
    EXPECT_EQ(negative, 0) << "bound to the caller's char";
    // Images exist for the three states 0 to 2. A higher index throws, while a valid index without
    // an image gives null.
    EXPECT_THROW(bound.GetImage(3), MException);
    EXPECT_EQ(bound.GetImage(1), nullptr);
}

TEST_F(ValueControlTest, CheckBoxGroupKeepsTheLastChanged)
{
    MCheckBoxGroup group;
    std::vector<MCheckBox*> boxes;
    for (const char* id : {"a", "b", "c"}) {
        // All three are created checked. The first keeps its mark; those added later lose theirs,
        // because the group already has a checked member.
        boxes.push_back(&Place(new MCheckBox(*window, id, MContent(), MTypeStorage<char, char>::Value(1))));
        group.Add(*boxes.back());
    }
    EXPECT_EQ(boxes[0]->GetCheck(), 1);
    EXPECT_EQ(boxes[1]->GetCheck(), 0) << "added to a group with a checked member";
    boxes[1]->Click({});
    // Packs three states into one number, one decimal digit per box: 10 means that only the middle
    // one is checked.
    EXPECT_EQ(boxes[0]->GetCheck() * 100 + boxes[1]->GetCheck() * 10 + boxes[2]->GetCheck(), 10);
    boxes[1]->Click({});
    EXPECT_EQ(boxes[1]->GetCheck(), 1) << "a radio button cannot be unchecked by clicking it";
    // Deleting the checked box takes it out of the group and leaves none checked; no other member
    // moves up in its place.
    delete boxes[1];
    EXPECT_EQ(group.Members.GetCount(), 2);
    EXPECT_EQ(group.Checked, nullptr);
    boxes[2]->Click({});
    EXPECT_EQ(group.Checked, boxes[2]);
}

TEST_F(ValueControlTest, CheckBoxDefaults)
{
    auto& box = Place(new MCheckBox(*window, "c", MContent("Box", MSet<char>(24)), {}));
    changes.Watch(box);
    box.Default(nullptr);
    EXPECT_EQ(changes.Count, 0) << "already at its default";
    Show();
    box.Click({});
    // The click that checked the box was counted too; from here only the default requests are.
    changes.Count = 0;
    system->MoveMouseTo(box);
    system->Click(MEventTranslator::RightButton);
    EXPECT_EQ(box.GetCheck(), 1) << "a plain right click opens the menu";
    EXPECT_EQ(menus.Shown, 1);
    system->SetModifiers(true, false, false);
    system->Click(MEventTranslator::RightButton);
    system->SetModifiers(false, false, false);
    EXPECT_EQ(box.GetCheck(), 0);
    EXPECT_EQ(changes.Count, 1);
    box.Click({});
    // Uses the callback still kept from the plain right click above; the box was checked again in
    // between, so there is something to reset.
    menus.Choose(1);
    EXPECT_EQ(box.GetCheck(), 0);

    // "Default value" at the default changes nothing and reports nothing.
    changes.Count = 0;
    box.DefaultMenu();
    menus.Choose(1);
    EXPECT_EQ(changes.Count, 0);

    MXmlItem state;
    box.Click({});
    box.SaveState(state);
    // Leaves the saved state, so loading has to bring the check back rather than find it there.
    box.Click({});
    changes.Count = 0;
    box.LoadState(state);
    EXPECT_EQ(box.GetCheck(), 1);
    // A saved grayed state comes back; a state without "check" restores the default.
    MVariant grayed;
    grayed.SetInt32(2);
    state.SetAttribute(MStringAndHashT<24>(MStringT<60>("check")), grayed);
    box.LoadState(state);
    EXPECT_EQ(box.GetCheck(), 2);
    MXmlItem empty;
    box.LoadState(empty);
    EXPECT_EQ(box.GetCheck(), 0);
    // Covers all three loads since the last reset, including the two that changed the state.
    EXPECT_EQ(changes.Count, 0) << "loading a state reports nothing";
}

TEST_F(ValueControlTest, RoundCheckBoxTogglesOnlyInsideItsCircle)
{
    auto& box = Place(new MCheckBox(*window, "round", MContent(), {}), 40, 40);
    box.SetFlag(MControlFlags::RoundShape, true);
    Show();
    // The cases below treat the shape as a circle, which needs width and height to be equal.
    ASSERT_EQ(box.Size.x, box.Size.y);
    const int side = box.Size.x;
    struct Case
    {
        MVector2DT<int> at;
        int check;
    };
    // Corners stay outside; the centre toggles; the top of the circle is on it and toggles back.
    for (const Case& c : {Case{{0, 0}, 0}, Case{{side - 1, side - 1}, 0}, Case{{side / 2, side / 2}, 1},
                          Case{{3, 3}, 1}, Case{{side / 2, 0}, 0}}) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        MSystemEventParams press;
        press.Type = MSystemEventType::LMouseButtonDown;
        // Events carry positions in the coordinates of AbsolutePosition, so the box's own corner
        // is added to each local point.
        press.Position = {box.AbsolutePosition.x + c.at.x, box.AbsolutePosition.y + c.at.y};
        EXPECT_EQ(box.Event(press), 1) << "a press is used wherever it lands";
        EXPECT_EQ(box.GetCheck(), c.check);
    }
}

TEST_F(ValueControlTest, ColumnMenuOfALongList)
{
    // Static because the button, and the list value with it, lives until the fixture's destructor,
    // after the test body has ended.
    static const char* const texts[] = {
        "Sine", "Saw", "Ramp Up", "Ramp Down", "Ramp up", "Ramp Mid", "Ramp Lo", "N0",  "N1",  "N2",
        "N3",   "N4",  "N5",      "N6",        "N7",      "N8",       "N9",      "N10", "N11", "Tri Soft"};
    auto& button = Place(new MValueButton(*window, "vb", new TextList(texts, 20), 1));
    button.Value->SetAvailableValue(3);
    Show();
    button.ShowValueSetMenu();
    auto* menu = dynamic_cast<MWindowMenu*>(menus.GetCurrentPopup());
    ASSERT_NE(menu, nullptr);
    // Texts with the same first word share a column labelled with it, and their buttons show the
    // rest: "Ramp Down" becomes "Down" under "Ramp". "Ramp up" keeps its full text beside "Up".
    // Columns of loose texts have an empty label. That makes 3 labels and 20 buttons.
    std::vector<std::string> shown;
    for (MControl* child : menu->Children)
        if (auto* content = dynamic_cast<MControlContent*>(child))
            shown.push_back(content->GetContentRef().GetText().GetSTDString());
    // Each column: its label, then its buttons; spacers show nothing.
    EXPECT_EQ(shown, (std::vector<std::string>{"",   "Sine", "Saw", "Ramp", "Up",  "Down", "Ramp up", "Mid",
                                               "Lo", "",     "N0",  "N1",   "N2",  "N3",   "N4",      "N5",
                                               "N6", "N7",   "N8",  "N9",   "N10", "N11",  "Tri Soft"}))
        << "a last value after the loose ones joins them";
    // Collects only the buttons, told from the labels by their control type. Their order is the
    // list's, so an index here is also the value's index.
    std::vector<MControlContent*> buttons;
    for (MControl* child : menu->Children)
        if (auto* content = dynamic_cast<MControlContent*>(child);
            content != nullptr && child->ControlType == MControlType::NoBackground)
            buttons.push_back(content);
    ASSERT_EQ(buttons.size(), 20u);
    EXPECT_EQ(buttons[3]->GetContentRef().GetData()->TextColor, MStdColor::Red)
        << "the current value, Ramp Down";
    EXPECT_NE(buttons[2]->GetContentRef().GetData()->TextColor, MStdColor::Red);
    system->MoveMouseTo(*buttons[4]);
    system->Click();
    // As in the grid menu, the first pass handles the button's click and the second the choice it
    // queues.
    Drain();
    Drain();
    EXPECT_EQ(button.Value->GetText().GetSTDString(), "Ramp up");
}
