/*
 * Turns mouse, wheel and keyboard input on a horizontal slider into changes of one value, or of
 * two when a second value is present. Event is the hub: a press picks a drag mode and stores it as
 * bits in TrackerDrag, mouse moves act on those bits, and the release clears them or, when no drag
 * was running, may open the text editor or end a tempo tap. Absolute drags map the pointer's x to
 * a ratio through the window style, while fine drags step the value by vertical movement. The
 * cursor shape is read from the same bits, and the help text describes the same gestures.
 */
#include "gui/controls/MTracker.h"

#include "gui/controls/MValueDrag.h"
#include "gui/core/MHelpInfoText.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "io/MVariant.h"
#include "xml/MXmlItem.h"

#include <algorithm>
#include <cmath>

namespace {
namespace F = MControlFlags;
namespace B = MButtonBits;

// True when at least one of the given bits is set, not only when all are: Command | Shift matches
// with Shift alone held.
bool HasButtons(const MSystemEventParams& p, uint8_t bits)
{
    return (p.Buttons & bits) != 0;
}

bool AltAlone(const MSystemEventParams& p)
{
    return HasButtons(p, B::Option) && !HasButtons(p, B::Command | B::Shift);
}

using namespace MValueDrag::Keys;
} // namespace

// Maps x to its share of the control's width, limited to 0..1. With left 100 and right 300, x 150
// gives 0.25 and x 50 gives 0. An empty or inverted rectangle gives 0, which also keeps the
// division away from a zero width.
double MStyle::GetTrackerRatio(MTracker& tracker, int x)
{
    const MRectT<int> r = tracker.ControlRect;
    if (r.right <= r.left)
        return 0;
    return std::clamp(static_cast<double>(x - r.left) / (r.right - r.left), 0.0, 1.0);
}

// A null maxValue makes a single-value tracker. With a second value, a right drag sets it, and
// holding Alt steers keys and fine drags to it.
MTracker::MTracker(MControl& parent, const MStringT<60>& id, MValue* value, char ownsValue, MValue* maxValue,
                   char ownsMaxValue)
    : MControlValue(parent, id, value, ownsValue, maxValue, ownsMaxValue)
{
    ControlType = MControlType::Tracker;
    SetFlag(F::HoverSensitive, true);
    LayoutRatio.y = 0;
    ContentOpacityMetric = MStyleMetrics::UnitAlphaTracker;
    ContentColorizeMetric = MStyleMetrics::UnitColorizeTracker;
}

MTracker::~MTracker() = default;

uint8_t MTracker::DetectResizability()
{
    return 1;
}

// Position is in control coordinates. The right and bottom edges count as part of the handle, so a
// handle spanning 10 to 20 is still hit at 20.
bool MTracker::IsOnHandle(const MVector2DT<int>& position)
{
    const MRectT<int> handle = GetWindowStyle().GetTrackerButtonArea(*this);
    return handle.left <= position.x && position.x <= handle.right && handle.top <= position.y &&
           position.y <= handle.bottom;
}

// Sets a value from a pointer position; a null target is ignored, so callers may pass Value or
// MaxValue unchecked. Which of the two is meant is told to the base class as a flag, found by
// comparing pointers.
void MTracker::SetTargetRatio(MValue* target, int x)
{
    if (target == nullptr)
        return;
    MControlValue::SetRatio(GetWindowStyle().GetTrackerRatio(*this, x),
                            target == MaxValue && MaxValue != nullptr);
}

// Alt picks the second value but falls back to the first when there is no second. The result can
// be null, so callers test it before use.
MValue* MTracker::KeyTarget(const MSystemEventParams& p) const
{
    return HasButtons(p, B::Option) && MaxValue != nullptr ? MaxValue : Value;
}

int MTracker::Event(const MSystemEventParams& p)
{
    namespace T = MSystemEventType;
    // Everything below works in control coordinates: a pointer at x 250 over a control placed at x
    // 200 becomes 50.
    const MVector2DT<int> position{p.Position.x - AbsolutePosition.x, p.Position.y - AbsolutePosition.y};
    const bool textEntry = HasValueFlag(TextArea);
    switch (p.Type) {
    case T::LMouseButtonDown:
        TrackerDrag &= ~FineDrag;
        if (HasButtons(p, B::Option)) {
            // The first argument of ProcessTempoTap is 1 on the press and 0 on the release; the
            // second is 0 for Value and 1 for MaxValue.
            if (Value != nullptr)
                ProcessTempoTap(1, 0);
            return 1;
        }
        // Kept from before the press changes anything, so that Escape or Backspace can put it back
        // while a drag is running.
        if (Value != nullptr)
            StartRatio = Value->GetRatio();
        // Three outcomes: Command starts a fine drag; with text entry on, Shift or a press on the
        // handle sets no drag bit, which the release later reads as a request to edit; any other
        // press jumps the value to the pointer and starts an absolute drag.
        if (HasButtons(p, B::Command)) {
            TrackerDrag |= FineDrag;
            LastPosition = position;
        } else if (textEntry && (HasButtons(p, B::Shift) || IsOnHandle(position))) {
        } else {
            TrackerDrag |= AbsoluteDrag;
            SetTargetRatio(Value, position.x);
        }
        return 1;
    case T::MMouseButtonDown:
        TrackerDrag |= FineDrag;
        LastPosition = position;
        return 1;
    case T::RMouseButtonDown:
        TrackerDrag &= ~FineDrag;
        if (AltAlone(p)) {
            if (MaxValue != nullptr)
                ProcessTempoTap(1, 1);
            return 1;
        }
        if (textEntry && (HasButtons(p, B::Shift) || IsOnHandle(position)))
            return 1;
        // Without a second value the right button has nothing to drag, so the press goes to
        // Default instead.
        if (MaxValue == nullptr) {
            Default(&p);
            return 1;
        }
        // A plain assignment, not an OR: a right drag drops whatever mode was running.
        TrackerDrag = AbsoluteDrag;
        SetTargetRatio(MaxValue, position.x);
        return 1;
    case T::LMouseButtonUp:
        if (!HasFlag(F::LeftPressed))
            return 1;
        // Tested before the handle check because the value follows the pointer during an absolute
        // drag, so the handle usually lies under it at the release. In the other order, ending a
        // drag would open the text editor.
        if (TrackerDrag & AbsoluteDrag) {
            TrackerDrag &= ~AbsoluteDrag;
        } else if (!(TrackerDrag & FineDrag) && textEntry &&
                   (HasButtons(p, B::Shift) || IsOnHandle(position))) {
            ShowEditText(0);
        } else if (HasButtons(p, B::Option)) {
            ProcessTempoTap(0, 0);
        }
        TrackerDrag &= ~FineDrag;
        return 1;
    case T::MMouseButtonUp:
        TrackerDrag &= ~FineDrag;
        return 1;
    case T::RMouseButtonUp:
        if (!HasFlag(F::RightPressed) || MaxValue == nullptr)
            return 1;
        TrackerDrag &= ~FineDrag;
        if (TrackerDrag & AbsoluteDrag) {
            TrackerDrag = 0;
        } else if (AltAlone(p)) {
            ProcessTempoTap(0, 1);
        } else if (textEntry && (HasButtons(p, B::Shift) || IsOnHandle(position))) {
            ShowEditText(1);
        }
        return 1;
    case T::LMouseButtonDblClick:
        TrackerDrag &= ~FineDrag;
        if (HasButtons(p, B::Option)) {
            if (Value != nullptr)
                ProcessTempoTap(1, 0);
            return 1;
        }
        if (textEntry) {
            ShowEditText(0);
            return 1;
        }
        {
            // Without text entry, the second click of a quick pair acts as an ordinary press, so
            // rapid clicks still move the value and can start a drag. The event is copied because
            // p is const, and the changed type keeps the recursion to one level.
            MSystemEventParams press = p;
            press.Type = T::LMouseButtonDown;
            return Event(press);
        }
    case T::RMouseButtonDblClick:
        TrackerDrag &= ~FineDrag;
        if (AltAlone(p)) {
            if (MaxValue != nullptr)
                ProcessTempoTap(1, 1);
            return 1;
        }
        if (textEntry) {
            ShowEditText(1);
            return 1;
        }
        {
            MSystemEventParams press = p;
            press.Type = T::RMouseButtonDown;
            return Event(press);
        }
    case T::MouseMove:
        if (TrackerDrag & FineDrag) {
            double dpi = 1;
            if (MWindowSystem* system = GetWindowSystem();
                system != nullptr && Window->HasFlag(F::HasSystemWindow))
                dpi = system->GetDPIFactor(*Window);
            // Written as !(dpi > 0) so that NaN is caught along with zero and negative factors;
            // infinity needs the second test. The factor is a divisor below.
            if (!(dpi > 0) || !std::isfinite(dpi))
                dpi = 1;
            // Four steps per pixel at factor 1, positive when moving up since y grows downwards.
            // Moving up 3 pixels gives 12 steps, or 6 at factor 2.
            const double steps = std::nearbyint((LastPosition.y - position.y) * 4.0 / dpi);
            MValue* target = KeyTarget(p);
            if (steps != 0 && target != nullptr) {
                // Actualise and the change handlers may destroy this control, so the watch is
                // asked after each of them and no member is touched once it reports the control
                // gone.
                MControlWatch alive(this);
                // The limit of 1e9 fits an int; converting a double outside the int range would be
                // undefined.
                if (target->Increase(static_cast<int>(std::clamp(steps, -1e9, 1e9))))
                    Actualise();
                if (!alive.IsAlive())
                    return 1;
                ExecuteOnChangeImmediately();
                if (!alive.IsAlive())
                    return 1;
            }
            // The next move is measured from the position SetCursorPos returns, not necessarily
            // from the one just received.
            if (!(position == LastPosition))
                LastPosition = SetCursorPos(LastPosition, position, 0);
            return 1;
        }
        if (TrackerDrag & AbsoluteDrag) {
            // The held button selects the value. Left is tested first, so it wins when both are
            // down.
            if (HasFlag(F::LeftPressed))
                SetTargetRatio(Value, position.x);
            else if (HasFlag(F::RightPressed))
                SetTargetRatio(MaxValue, position.x);
            return 1;
        }
        return MControl::Event(p);
    case T::MouseWheel: {
        // With a modifier held the wheel is left to the base class; the plain wheel changes the
        // first value only.
        if (HasButtons(p, B::Command | B::Option | B::Shift))
            return MControl::Event(p);
        const int steps = MValueDrag::WheelSteps(p.WheelDelta);
        if (steps == 0 || Value == nullptr)
            return 1;
        MControlWatch alive(this);
        if (Value->Increase(steps))
            Actualise();
        if (alive.IsAlive())
            ExecuteOnChangeImmediately();
        return 1;
    }
    case T::KeyDown: {
        // The null test matters when both values are missing: KeyTarget then returns null, which
        // would compare equal to MaxValue.
        const bool onMax = KeyTarget(p) == MaxValue && MaxValue != nullptr;
        switch (p.KeyCode) {
        case Home:
            MControlValue::SetRatio(0, onMax);
            return 1;
        case End:
            MControlValue::SetRatio(1, onMax);
            return 1;
        case Backspace:
        case Escape: {
            MValue* target = KeyTarget(p);
            // Restoring makes sense only during a drag; otherwise these keys go on to the base
            // class.
            if (TrackerDrag == 0 || target == nullptr)
                return MControl::Event(p);
            target->SetRatio(StartRatio);
            NotifyChange(true);
            return 1;
        }
        case Left:
        case Down:
            // Arrow keys move 10 steps, or 1 with Command held for finer control. Left and Down
            // lower the value, Right and Up raise it.
            MControlValue::Increase(HasButtons(p, B::Command) ? -1 : -10, onMax);
            return 1;
        case Right:
        case Up:
            MControlValue::Increase(HasButtons(p, B::Command) ? 1 : 10, onMax);
            return 1;
        default:
            return MControl::Event(p);
        }
    }
    case T::KeyUp:
        return MValueDrag::SwallowsKeyUp(p.KeyCode, (TrackerDrag & FineDrag)) ? 1 : MControl::Event(p);
    default:
        return MControl::Event(p);
    }
}

// The link cursor marks the places where a press would lead to text entry, and is tested before
// the drag modes. The window is checked before GetButtons is asked for the Shift state.
int MTracker::GetCursor(MVector2DT<int> position, MCursor** cursor)
{
    if (HasValueFlag(TextArea)) {
        const bool shift =
            Window != nullptr && Window->HasFlag(F::HasSystemWindow) && (GetButtons() & B::Shift) != 0;
        if (shift || IsOnHandle(position))
            return MStdCursor::Link;
    }
    if (TrackerDrag & FineDrag)
        return MStdCursor::Hollow;
    if (TrackerDrag & AbsoluteDrag)
        return MStdCursor::Arrow;
    return MControl::GetCursor(position, cursor);
}

// Builds one of two texts, for a single value or for an interval, with the editing hints added
// only when text entry is on. The wording mirrors the gestures in Event, so a change there needs a
// matching change here.
void MTracker::GetHelpInfo(MXmlItem& help)
{
    MControl::GetHelpInfo(help);
    MSetHelpInfoText(
        help, HelpInfoControlAttribute,
        "Slider is an alternative to knob control, which is used by dragging the handle horizontally. "
        "This way "
        "it is quicker to set the value roughly, but fine tuning is needed to get higher accuracy.");
    const bool text = HasValueFlag(TextArea);
    if (MaxValue == nullptr) {
        MSetHelpInfoText(help, HelpInfoControlName, "Tracker");
        MAddHelpInfoLine(
            help, "<control>Click and drag using the left mouse button</control> to change the value.");
        MAddHelpInfoLine(help,
                         "<control>Right mouse button</control> shows a menu with additional options. Hold "
                         "<control>ctrl/cmd</control> to select the default value.");
        MAddHelpInfoLine(
            help, "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using "
                  "<control>middle mouse button</control> or using <control>left mouse button while holding "
                  "Ctrl</control> modifies the value more precisely.");
        MAddHelpInfoLine(
            help,
            "<control>Home key</control> configures the minimal possible value, conversely <control>end "
            "key</control> setups the maximal one.");
        MAddHelpInfoLine(
            help, "<control>Esc or Backspace keys</control> restore the original value when either one is "
                  "pressed during dragging.");
        if (text)
            MAddHelpInfoLine(
                help,
                "<control>Shift + left mouse button or double-click</control> lets you edit the value as "
                "text. You can use the virtual keyboard or type on your computer keyboard.");
        MAddHelpInfoLine(
            help,
            "<control>Alt + press then release</control> measures the time between the press and the "
            "release and applies it as a time/frequency tap. Usable only for certain values of course.");
        return;
    }
    MSetHelpInfoText(help, HelpInfoControlName, "Interval tracker");
    MAddHelpInfoLine(
        help, "<control>Click and drag using the left mouse button</control> to change the bottom limit.");
    if (text)
        MAddHelpInfoLine(
            help,
            "<control>Shift + left mouse button or double-click</control> lets you edit the bottom value "
            "as text. You can use the virtual keyboard or type on your computer keyboard.");
    MAddHelpInfoLine(
        help, "<control>Click and drag using the right mouse button</control> to change the top limit.");
    if (text)
        MAddHelpInfoLine(
            help,
            "<control>Shift + right mouse button or double-click</control> lets you edit the top value as "
            "text. You can use the virtual keyboard or type on your computer keyboard.");
    MAddHelpInfoLine(
        help, "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using "
              "<control>middle mouse button</control> or using <control>left mouse button while holding "
              "Ctrl</control> modifies the bottom limit more precisely.");
    MAddHelpInfoLine(
        help,
        "<control>Esc or Backspace keys</control> restore the original value when either one is pressed "
        "during dragging.");
    MAddHelpInfoLine(
        help,
        "<control>Home key</control> configures the minimal possible value, conversely <control>End "
        "key</control> sets the maximal one to the bottom limit. Hold <control>Alt key</control> to apply "
        "remarked tasks to the top limit.");
    MAddHelpInfoLine(
        help,
        "<control>Alt + press then release</control> measures the time between the press and the release "
        "and applies it as time/frequency tap. Usable only for certain values of course.");
}
