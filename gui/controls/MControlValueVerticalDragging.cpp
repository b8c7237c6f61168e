/*
 * Turns mouse, wheel and key events into changes of one value, for a base control and for the
 * knob, rotator, value button and vertical tracker built on it. Event sorts out the gesture: a
 * left press either begins a drag through StartDrag or leaves the Dragging bit clear, and the
 * release reads that bit to tell a finished drag from a click. Moves and wheel turns end in
 * ApplySteps, which changes the value and then tells the listeners. The derived classes mainly set
 * layout and help text and say where their text lies, which decides whether a press there drags or
 * waits to open the editor.
 */
#include "gui/controls/MControlValueVerticalDragging.h"

#include "gui/controls/MValueDrag.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "io/MVariant.h"
#include "xml/MXmlItem.h"

namespace {
namespace F = MControlFlags;
namespace B = MButtonBits;

// True when at least one of the bits is held, so a combined mask such as Option | Shift asks for
// either key, not for both.
bool Has(const MSystemEventParams& p, uint8_t bits)
{
    return (p.Buttons & bits) != 0;
}

void SetTextAttribute(MXmlItem& item, const char* name, const char* text)
{
    MVariant value;
    value.SetString(MStringT<60>(text));
    item.SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), value);
}

// Adjacent literals join into one entry and only a comma ends it. AddUsageLines walks the seven
// entries by number and treats number 5, the one on text editing, specially, so adding, removing
// or moving an entry means changing that loop too.
const char* const kUsage[] = {
    "<control>Click and drag using the left mouse button</control> to change the value.",
    "<control>Right mouse button</control> shows a menu with additional options. Hold "
    "<control>ctrl/cmd</control> "
    "to select the default value.",
    "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using <control>middle "
    "mouse "
    "button</control> or using <control>left mouse button while holding Ctrl</control> modifies the value "
    "more "
    "precisely.",
    "<control>Home key</control> configures the minimal possible value, conversely <control>end "
    "key</control> "
    "setups the maximal one.",
    "<control>Esc or Backspace keys</control> restore the original value when either one is pressed during "
    "dragging.",
    "<control>Shift + left mouse button</control> or <control>double-click using left mouse button</control> "
    "lets "
    "you edit the value as text. You can use the virtual keyboard or type on your computer keyboard. In some "
    "cases "
    "this shows a menu with all possible values instead.",
    "<control>Alt + press then release</control> measures the time between the press and the release and "
    "applies "
    "it as time/frequency tap. Usable only for certain values of course.",
};

enum Key : int32_t
{
    Home = 1,
    End = 4,
    Backspace = 8,
    Escape = 27,
    Left = 28,
    Right = 29,
    Up = 30,
    Down = 31
};
} // namespace

MControlValueVerticalDragging::MControlValueVerticalDragging(MControl& parent, const MStringT<60>& id,
                                                             MValue* value, char owns)
    : MControlValue(parent, id, value, owns, nullptr, 0)
{
    SetValueFlag(Horizontal, true);
    // Worked out from the number of available values, or 1 when there is no value to ask. Besides
    // scaling the drag it decides in EditOrMenu whether a menu may open, which takes a divisor of
    // 2 or more.
    StepDivisor = value != nullptr ? MValueDrag::StepDivisor(value->GetAvailableValueCount()) : 1;
}

MControlValueVerticalDragging::~MControlValueVerticalDragging() = default;

// With 0 here, a control that has the TextArea flag but no override reaches the editor by
// Shift-click or double click, not by a plain click.
char MControlValueVerticalDragging::IsTextArea(const MVector2DT<int>&)
{
    return 0;
}

// Clears the one bit and leaves positions, remainder and start ratio alone. With no drag running
// it changes nothing, so Event can call it without checking first.
void MControlValueVerticalDragging::FinishDragging()
{
    SetDragFlag(Dragging, false);
}

// Clearing the remainder keeps the leftover of an earlier drag out of this one. The ratio is
// stored before any step is applied, because Esc and Backspace go back to it.
void MControlValueVerticalDragging::StartDrag(const MVector2DT<int>& position, bool setPress)
{
    SetDragFlag(Dragging, true);
    if (setPress)
        PressPosition = position;
    LastPosition = position;
    StepRemainder = 0;
    if (Value != nullptr)
        StartRatio = Value->GetRatio();
}

void MControlValueVerticalDragging::EditOrMenu()
{
    // The menu needs every one of these conditions; otherwise the text editor opens. The flag is
    // tested here too because ShowValueSetMenu returns without showing anything when it is
    // missing.
    if (StepDivisor >= 2 && Value != nullptr && MaxValue == nullptr && Value->IsDiscrete() &&
        HasValueFlag(ValueSetMenu))
        ShowValueSetMenu();
    else
        ShowEditText(0);
}

void MControlValueVerticalDragging::ApplySteps(int steps)
{
    if (steps == 0 || Value == nullptr)
        return;
    // Actualise and the change handlers may destroy this control. The watch lives on the stack and
    // is asked before the next member call; after the notification nothing of the control is
    // touched.
    MControlWatch alive(this);
    if (Value->Increase(steps))
        Actualise();
    if (alive.IsAlive())
        ExecuteOnChangeImmediately();
}

int MControlValueVerticalDragging::MouseMove(const MSystemEventParams& p, const MVector2DT<int>& position)
{
    // Screen y grows downwards, so the vertical difference is turned round to make an upward move
    // positive: from y 100 to y 90 gives 10. Sideways, from x 100 to x 90 gives -10.
    const int distance =
        HasDragFlag(HorizontalDrag) ? position.x - LastPosition.x : LastPosition.y - position.y;
    // The factor stays 1 unless there is a window system and the window has a system window to ask
    // about.
    double dpi = 1;
    if (MWindowSystem* system = GetWindowSystem(); system != nullptr && Window->HasFlag(F::HasSystemWindow))
        dpi = system->GetDPIFactor(*Window);
    // Command comes from the event and the middle button from the control's own flag; either one
    // selects the fine rate.
    const bool fine = Has(p, B::Command) || HasFlag(F::MiddlePressed);
    int steps =
        MValueDrag::DragSteps(distance, dpi, StepDivisor, StepRemainder, fine, HasDragFlag(HalfSpeed));
    if (!(position == LastPosition)) {
        // Putting the pointer back lets a drag go on past the screen's edge; a platform that
        // never moves it keeps the drag working from the new position.
        const MVector2DT<int> at = SetCursorPos(LastPosition, position, 0);
        if (at == LastPosition) {
            LastPosition = PressPosition;
            steps = 0;
        } else {
            LastPosition = position;
        }
    }
    // Comes last because a change handler may destroy the control: the positions must be stored by
    // now, and no member may be used afterwards.
    ApplySteps(steps);
    return 1;
}

int MControlValueVerticalDragging::Event(const MSystemEventParams& p)
{
    namespace T = MSystemEventType;
    // Changes the event's position to control coordinates, which IsTextArea and the drag positions
    // use. A pointer at (210, 150) over a control at (200, 100) gives (10, 50).
    const MVector2DT<int> position{p.Position.x - AbsolutePosition.x, p.Position.y - AbsolutePosition.y};
    switch (p.Type) {
    case T::LMouseButtonDown:
        // The release takes a set bit as the end of a drag, so it must be clear for the branches
        // below that return without starting one.
        SetDragFlag(Dragging, false);
        if (Has(p, B::Option)) {
            if (Value != nullptr)
                ProcessTempoTap(1, 0);
            return 1;
        }
        // These two modes act on the release. The press is consumed without a drag, so the release
        // finds Dragging clear and goes on to its click branches.
        if (HasDragFlag(ClickShowsValueSetMenu | ClickCyclesValue))
            return 1;
        // A press on the text, or with Shift anywhere, also waits: the editor or menu opens on the
        // release.
        if (HasValueFlag(TextArea) && (Has(p, B::Shift) || IsTextArea(position)))
            return 1;
        StartDrag(position, true);
        return 1;
    case T::MMouseButtonDown:
        SetDragFlag(Dragging, true);
        LastPosition = position;
        return 1;
    case T::LMouseButtonDblClick:
        FinishDragging();
        if (Has(p, B::Option)) {
            if (Value != nullptr)
                ProcessTempoTap(1, 0);
        } else if (HasDragFlag(ClickShowsValueSetMenu)) {
        } else if (HasValueFlag(TextArea)) {
            EditOrMenu();
        } else {
            // Without a text area the second press drags like the first. Passing false keeps the
            // press position that an earlier single press stored.
            StartDrag(position, false);
        }
        return 1;
    case T::RMouseButtonDown:
    case T::RMouseButtonDblClick:
        FinishDragging();
        // Cleared on each right press, so that a mark whose release never arrived can't swallow a
        // later one.
        mRightPressCycled = false;
        if (Has(p, B::Command)) {
            if (!Has(p, B::Option | B::Shift) && HasDragFlag(ClickCyclesValue)) {
                // Set before the value is cycled, so no member is written after handlers may have
                // run. The matching release sees the mark and skips Default.
                mRightPressCycled = true;
                CycleValue(-1);
                return 1;
            }
            return MControl::Event(p);
        }
        if (Has(p, B::Option) && !Has(p, B::Shift)) {
            // The right button taps the second value, so it needs MaxValue. The first argument of
            // ProcessTempoTap is 1 for the press and 0 for the release; the second is 0 for the
            // left button and 1 for the right.
            if (MaxValue != nullptr)
                ProcessTempoTap(1, 1);
            return 1;
        }
        return MControl::Event(p);
    case T::LMouseButtonUp:
        // The control doesn't hold the left press, so the release is reported as not handled.
        if (!HasFlag(F::LeftPressed))
            return 0;
        // The order matters: a release that ends a drag does only that. The click actions below
        // are reached when the press started no drag.
        if (HasDragFlag(Dragging)) {
            FinishDragging();
        } else if (Has(p, B::Option)) {
            ProcessTempoTap(0, 0);
        } else if (HasDragFlag(ClickCyclesValue) && !Has(p, B::Command)) {
            CycleValue(1);
        } else if (HasDragFlag(ClickShowsValueSetMenu)) {
            if (Value != nullptr && MaxValue == nullptr && Value->IsDiscrete())
                ShowValueSetMenu();
        } else if (HasValueFlag(TextArea) && (Has(p, B::Shift) || IsTextArea(position))) {
            EditOrMenu();
        }
        return 1;
    case T::RMouseButtonUp:
        if (Has(p, B::Option)) {
            ProcessTempoTap(0, 1);
            return 1;
        }
        // The press already stepped the value back. Going on to Default would make a second action
        // out of the same click.
        if (mRightPressCycled) {
            mRightPressCycled = false;
            return 1;
        }
        Default(&p);
        return 1;
    case T::MMouseButtonUp:
        FinishDragging();
        return 1;
    case T::MouseMove:
        if (!HasDragFlag(Dragging))
            return MControl::Event(p);
        return MouseMove(p, position);
    case T::MouseWheel:
        // A wheel turn with any of the three modifiers is left to the base class and doesn't
        // change the value here.
        if (Has(p, B::Command | B::Option | B::Shift))
            return MControl::Event(p);
        ApplySteps(MValueDrag::WheelSteps(p.WheelDelta));
        return 1;
    case T::KeyDown:
        switch (p.KeyCode) {
        case Home:
            // The qualified call goes straight to the MControlValue version, past any override in
            // a derived class. Ratios 0 and 1 are the two ends of the range.
            MControlValue::SetRatio(0, 0);
            return 1;
        case End:
            MControlValue::SetRatio(1, 0);
            return 1;
        case Backspace:
        case Escape:
            // Outside a drag there is no start ratio to go back to, so the key is passed on to the
            // base class.
            if (!HasDragFlag(Dragging) || Value == nullptr)
                return MControl::Event(p);
            // The Dragging bit stays set, so with the button still down further moves carry on
            // from the restored value.
            Value->SetRatio(StartRatio);
            {
                MControlWatch alive(this);
                ExecuteOnChangeImmediately();
                if (alive.IsAlive())
                    Actualise();
            }
            return 1;
        case Left:
        case Down:
            // Arrow keys move by 10 and, with Command held, by 1: Down alone gives -10, Command
            // with Up gives 1.
            MControlValue::Increase(Has(p, B::Command) ? -1 : -10, 0);
            return 1;
        case Right:
        case Up:
            MControlValue::Increase(Has(p, B::Command) ? 1 : 10, 0);
            return 1;
        default:
            return MControl::Event(p);
        }
    case T::KeyUp:
        // Consumes the release of keys whose press was consumed above. Esc and Backspace follow
        // the same drag condition as their press.
        switch (p.KeyCode) {
        case Home:
        case End:
        case Left:
        case Right:
        case Up:
        case Down:
            return 1;
        case Backspace:
        case Escape:
            return HasDragFlag(Dragging) ? 1 : MControl::Event(p);
        default:
            return MControl::Event(p);
        }
    case T::MouseLeave:
    case T::FocusOut:
        // The drag ends with the value as it stands; the start ratio isn't restored. The base
        // class still gets the event.
        FinishDragging();
        return MControl::Event(p);
    default:
        return MControl::Event(p);
    }
}

int MControlValueVerticalDragging::GetCursor(MVector2DT<int> position, MCursor**)
{
    // The tests follow the order of the left press in Event, so the link cursor appears where a
    // click would act and the arrows where a press would drag.
    if (HasDragFlag(ClickShowsValueSetMenu | ClickCyclesValue))
        return MStdCursor::Link;
    if (HasValueFlag(TextArea)) {
        // The buttons are read only when the window has a system window; without one, Shift counts
        // as not held.
        const bool shift =
            Window != nullptr && Window->HasFlag(F::HasSystemWindow) && (GetButtons() & B::Shift) != 0;
        if (shift || IsTextArea(position))
            return MStdCursor::Link;
    }
    if (HasDragFlag(Dragging))
        return MStdCursor::Hollow;
    return HasDragFlag(HorizontalDrag) ? MStdCursor::ArrowLR : MStdCursor::ArrowUD;
}

void MControlValueVerticalDragging::AddUsageLines(MXmlItem& help)
{
    for (int i = 0; i < 7; ++i) {
        // Entry 5 describes editing the value as text, which the mouse offers only when the
        // TextArea flag is set.
        if (i == 5 && !HasValueFlag(TextArea))
            continue;
        MXmlItem& line = help.AddSubItem(MStringT<60>(HelpInfoControlItemElement));
        MVariant text;
        text.SetString(MStringT<60>(kUsage[i]));
        line.GetValue() = text;
    }
}

void MControlValueVerticalDragging::SetKind(MXmlItem& help, const char* name, const char* description)
{
    SetTextAttribute(help, HelpInfoControlName, name);
    SetTextAttribute(help, HelpInfoControlAttribute, description);
}

void MControlValueVerticalDragging::GetHelpInfo(MXmlItem& help)
{
    MControl::GetHelpInfo(help);
    AddUsageLines(help);
}

// --- Value button --------------------------------------------------------------------------------

MValueButton::MValueButton(MControl& parent, const MStringT<60>& id, MValue* value, char owns)
    : MControlValueVerticalDragging(parent, id, value, owns)
{
    ControlType = MControlType::Value;
    SetFlag(F::HoverSensitive, true);
    LayoutRatio.y = 0;
    ValueButtonAlpha = -1;
    ContentOpacityMetric = MStyleMetrics::UnitAlphaValueButton;
    ContentColorizeMetric = MStyleMetrics::UnitColorizeValueButton;
    MControlContent::ContentOpacity = 180;
}

MValueButton::~MValueButton() = default;

uint8_t MValueButton::DetectResizability()
{
    return 1;
}

void MValueButton::GetHelpInfo(MXmlItem& help)
{
    MControlValueVerticalDragging::GetHelpInfo(help);
    SetKind(help, "Value button",
            "Value button is an alternative to the knobs and its main advantage is that it is very small. In "
            "some "
            "cases the button simply serves as a clickable item and a menu is shown when clicked. However "
            "the mouse "
            "wheel and other controls still do work.");
}

// --- Knob and rotator ------------------------------------------------------------------------------

MKnob::MKnob(MControl& parent, const MStringT<60>& id, const MStringT<60>& label, MValue* value, char owns)
    : MControlValueVerticalDragging(parent, id, value, owns)
{
    ControlType = MControlType::Knob;
    SetFlag(F::HoverSensitive, true);
    LayoutRatio = {100, 0};
    SetLabelContent(MContent(label, MSet<char>(MContent::kValueTextFlags)));
}

MKnob::~MKnob() = default;

void MKnob::SetLabelContent(const MContent& label)
{
    // The lock covers the whole exchange, so code that takes it never sees a label without its
    // final text flags. Exit must be reached by hand: a return added in between would leave the
    // lock held.
    ContentLock.Enter(true, 0, false);
    Label = label;
    InitContent(Label);
    // A private copy: the caller's content stays as it was.
    Label.MakeWritable().TextFlags = MSet<char>(25);
    ContentLock.Exit(0);
    Invalidate();
}

void MKnob::LoadDefinition(MXmlItem& element)
{
    MControlValue::LoadDefinition(element);
    // Without the attribute the label given to the constructor stays. GetAttribute takes no name
    // and relies on the HasAttribute call just before it, so keep the two together.
    if (element.HasAttribute(MStringAndHashT<24>(MStringT<60>("label"))))
        SetLabelContent(MContent(element.GetAttribute().GetString(), MSet<char>(MContent::kValueTextFlags)));
}

void MKnob::GetMinimalClientAreaSize(int& width, int& height)
{
    GetWindowStyle().GetKnobMinimalClientAreaSize(*this, width, height);
}

uint8_t MKnob::DetectResizability()
{
    return 1;
}

char MKnob::IsTextArea(const MVector2DT<int>& position)
{
    // The dial is a square as wide as the control is high, and the text begins beyond it. In a
    // control 60 high, x 60 is still the dial and x 61 is text. The client edges themselves count
    // as inside.
    return position.x > Size.y && ClientRect.left <= position.x && position.x <= ClientRect.right &&
           ClientRect.top <= position.y && position.y <= ClientRect.bottom;
}

void MKnob::GetHelpInfo(MXmlItem& help)
{
    MControlValueVerticalDragging::GetHelpInfo(help);
    SetKind(help, "Knob", "Knob simulates physical knobs used to edit various values.");
}

MRotator::MRotator(MControl& parent, const MStringT<60>& id, const MStringT<60>& label, MValue* value,
                   char owns)
    : MKnob(parent, id, label, value, owns)
{
    // Runs after the MKnob constructor and so replaces the Knob type set there.
    ControlType = MControlType::Rotator;
    Font = MStdFont::Large1;
}

MRotator::~MRotator() = default;

// --- Vertical tracker --------------------------------------------------------------------------------

MVTracker::MVTracker(MControl& parent, const MStringT<60>& id, MValue* value, char owns)
    : MControlValueVerticalDragging(parent, id, value, owns)
{
    ControlType = MControlType::VTracker;
    LayoutRatio.x = 0;
    MinClientSize.y = 80;
    SetFlag(F::HoverSensitive, true);
}

MVTracker::~MVTracker() = default;

uint8_t MVTracker::DetectResizability()
{
    return 1;
}

char MVTracker::IsTextArea(const MVector2DT<int>& position)
{
    // The style is asked on each call, so the area follows the handle it currently reports. With
    // the TextArea flag set, a press on the handle waits for the release, while one beside it
    // starts a drag.
    const MRectT<int> handle = GetWindowStyle().GetVTrackerButtonArea(*this);
    return handle.left <= position.x && position.x <= handle.right && handle.top <= position.y &&
           position.y <= handle.bottom;
}

void MVTracker::GetHelpInfo(MXmlItem& help)
{
    MControlValueVerticalDragging::GetHelpInfo(help);
    SetKind(help, "Vertical slider",
            "Vertical slider is used in special cases, where the value has vertical meaning. It's operated "
            "the same "
            "way as knobs and value buttons, mainly using vertical dragging.");
}
