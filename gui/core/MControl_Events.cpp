/*
 * Routes events through the control tree and supplies the default reactions to them.
 * EventDispatcher offers an event to the style, the system event handlers and PreEvent, then to
 * the captured child, the child under the pointer or the focus path, and on the way back each
 * level may handle what is still unused. Hover, capture and focus are chains of child pointers,
 * MouseInsideChild, CaptureChild and FocusPathChild, while the window holds the focused control
 * itself. Handlers may destroy controls, so code that goes on after raising an event first asks an
 * MControlWatch whether its control still exists.
 */
#include "gui/core/MControl.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/core/MCursor.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"
#include "kernel/MShowQuestion.h"
#include "xml/MXmlItem.h"

namespace F = MControlFlags;
namespace F2 = MControlFlags2;
using namespace MSystemEventType;

const char* const MControl::HelpInfoInstanceAttribute = "info";
const char* const MControl::HelpInfoControlName = "controlname";
const char* const MControl::HelpInfoControlAttribute = "control";
const char* const MControl::HelpInfoControlItemElement = "controlitem";

namespace {
// Relies on the mouse types being numbered without gaps from LMouseButtonDown to MouseLeave; one
// outside that range would be dispatched as a plain event.
bool IsMouseType(int type)
{
    return type >= LMouseButtonDown && type <= MouseLeave;
}

// Only the low byte counts, so a Param1 of 0x100 reads as a deactivation.
bool IsActivated(const MSystemEventParams& params)
{
    return (params.Param1 & 0xFF) != 0;
}

// A control's own point test: its visible rectangle and, for a round control, its circle.
bool ContainsWindowPoint(const MControl& c, MVector2DT<int> position)
{
    const MVector2DT<int> local{position.x - c.AbsolutePosition.x, position.y - c.AbsolutePosition.y};
    if (!c.VisibleRect.Contains(local))
        return false;
    if (!c.HasFlag(F::RoundShape))
        return true;
    const MVector2DT<int> size = c.GetEffectiveSize();
    const double dx = local.x - size.x / 2.0;
    const double dy = local.y - size.y / 2.0;
    // The circle is centred and as wide as the shorter side. For 100 x 60 the radius is 30 around
    // (50, 30), so (85, 30) misses: 35 squared is 1225, more than 900.
    const double radius = std::min(size.x, size.y) / 2.0;
    return dx * dx + dy * dy <= radius * radius;
}

// Takes window coordinates. With enabledOnly set, disabled or mouse-transparent controls are
// passed over and whatever lies beneath them can be hit.
bool IsHitCandidate(const MControl& c, MVector2DT<int> position, char enabledOnly)
{
    if (!c.HasFlag(F::Visible))
        return false;
    if (enabledOnly && (!c.IsEnabled() || !c.HasFlag2(F2::MouseEnabled)))
        return false;
    return ContainsWindowPoint(c, position);
}

// Zero without a platform, which leaves ActivationTime at 0 and so switches off the settling test
// in EventDispatcher.
int64_t NowMs()
{
    MWindowSystem* system = MWindows::GetSystem();
    return system != nullptr ? system->GetTimeMs() : 0;
}

// The resize cursor for a border set.
int ResizeCursor(uint8_t borders)
{
    // The masks join left with right (1 and 2) and top with bottom (4 and 8): 10 gives Size, 2
    // gives ArrowLR, 0 gives Arrow.
    const bool horizontal = (borders & 3) != 0;
    const bool vertical = (borders & 12) != 0;
    if (horizontal && vertical)
        return MStdCursor::Size;
    if (horizontal)
        return MStdCursor::ArrowLR;
    if (vertical)
        return MStdCursor::ArrowUD;
    return MStdCursor::Arrow;
}

// Accepts null. Callers use the window system without a further null check once this has returned
// true.
bool HasPlatformWindow(const MControl* window)
{
    return window != nullptr && window->HasFlag(F::HasSystemWindow) && MWindows::GetSystem() != nullptr;
}

MSystemEventParams MakeEnterLeave(MControl& control, int32_t type)
{
    MSystemEventParams params;
    params.Target = control.Window;
    params.Type = type;
    // No platform event lies behind these, so pointer and buttons are asked for; without a
    // platform window they keep their defaults.
    if (HasPlatformWindow(control.Window)) {
        MWindowSystem& system = *MWindows::GetSystem();
        params.Position = system.GetWindowMouseCursorPos(*control.Window);
        params.Buttons = static_cast<uint8_t>(system.GetButtons());
    }
    return params;
}
} // namespace

// --- Hit tests, hover and capture ----------------------------------------------------------------

MControl* MControl::ControlAtPos(const MVector2DT<int>& position, char enabledOnly)
{
    // Searched from the end, so where children overlap the later one in the list wins.
    for (int i = Children.GetCount() - 1; i >= 0; --i)
        if (IsHitCandidate(*Children[i], position, enabledOnly))
            return Children[i];
    return nullptr;
}

MControl* MControl::NextControlAtPos(const MVector2DT<int>& position, char enabledOnly)
{
    if (Parent == nullptr)
        return nullptr;
    // Looks among the siblings earlier in the list, those lying beneath this one. If this control
    // is not found, index ends at -1 and the second loop does not run.
    const MPointerList<MControl, 0>& siblings = Parent->Children;
    int index = siblings.GetCount() - 1;
    while (index >= 0 && siblings[index] != this)
        --index;
    for (int i = index - 1; i >= 0; --i)
        if (IsHitCandidate(*siblings[i], position, enabledOnly))
            return siblings[i];
    return nullptr;
}

MControl* MControl::GetControlAt(MVector2DT<int> point)
{
    // Does not return null: with no child under the point, or the point outside this control, the
    // answer is this control.
    MControl* c = this;
    while (MControl* next = c->ControlAtPos(point, true))
        c = next;
    return c;
}

void MControl::ActualiseCapture(const MVector2DT<int>& position, MControl* hit)
{
    // Hover is frozen during a capture and while the window is moved or resized, so passing over
    // other controls does not make them enter or leave.
    if (CaptureChild != nullptr || HasFlag2(F2::MoveOrResizeActive) ||
        (Parent != nullptr && Parent->CaptureChild == this))
        return;
    MControlWatch self(this);
    if (hit == nullptr)
        hit = ControlAtPos(position, true);
    // The old child leaves before the new one is recorded, and its leave handlers may destroy this
    // control.
    if (hit != MouseInsideChild) {
        if (MouseInsideChild != nullptr)
            MouseInsideChild->LetMouseLeave();
        if (!self.IsAlive())
            return;
        MouseInsideChild = hit;
    }
    MWindowSystem* system = GetWindowSystem();
    // With the 1 capability the leave is not worked out here. Otherwise a position outside the
    // control is the sign that the pointer has left.
    const bool platformTracks = system != nullptr && (system->GetCapabilities() & 1) != 0;
    if (!platformTracks && !ContainsWindowPoint(*this, position)) {
        if (HasFlag2(F2::MouseInside))
            LetMouseLeave();
        return;
    }
    if (!HasFlag2(F2::MouseInside))
        LetMouseEnter();
}

void MControl::LetMouseEnter()
{
    // Flag and parent pointer are set before the event, so its handlers already find the hover
    // state complete.
    SetFlag2(F2::MouseInside, true);
    if (Parent != nullptr)
        Parent->MouseInsideChild = this;
    MControlWatch self(this);
    // Processed by the control itself: its children enter through their own hover updates.
    PerformEvent(MakeEnterLeave(*this, MouseEnter), 0);
    if (self.IsAlive() && IsTopLevel() && HasPlatformWindow(this))
        GetWindowSystem()->ProcessMouseEnterLeave(*this, 1);
}

void MControl::LetMouseLeave()
{
    // Leaves from the inside out: the hovered child and its own chain go first, then this control.
    MControlWatch self(this);
    if (IsTopLevel() && HasPlatformWindow(this))
        GetWindowSystem()->ProcessMouseEnterLeave(*this, 0);
    if (MouseInsideChild != nullptr) {
        MControl* inside = MouseInsideChild;
        // Emptied before the call, so handlers run by the child's leave do not find it still
        // listed here.
        MouseInsideChild = nullptr;
        inside->LetMouseLeave();
        if (!self.IsAlive())
            return;
    }
    // Cleared once more because a leave handler may have set it again.
    MouseInsideChild = nullptr;
    SetFlag2(F2::MouseInside, false);
    CaptureChild = nullptr;
    // The parent may already point to another child, as in TakeCaptureChain; that newer choice
    // must not be erased.
    if (Parent != nullptr && Parent->MouseInsideChild == this)
        Parent->MouseInsideChild = nullptr;
    // Comes last because a handler may destroy the control; no member is touched afterwards.
    PerformEvent(MakeEnterLeave(*this, MouseLeave), 0);
}

void MControl::TakeCaptureChain()
{
    // Mouse events follow CaptureChild down from the window, so clearing it here makes this
    // control the end of the chain.
    CaptureChild = nullptr;
    MControl* top = this;
    MControlWatch self(this);
    for (MControl* c = this; c->Parent != nullptr && self.IsAlive(); c = c->Parent) {
        MControl* p = c->Parent;
        p->CaptureChild = c;
        if (p->MouseInsideChild != c) {
            MControl* old = p->MouseInsideChild;
            // Set before the old child leaves, so its LetMouseLeave does not clear the pointer,
            // and again afterwards in case a handler changed it.
            p->MouseInsideChild = c;
            if (old != nullptr)
                old->LetMouseLeave();
            p->MouseInsideChild = c;
        }
        top = p;
    }
    // The platform captures for whole windows, so it is asked for only when the climb reached a
    // top-level control with a platform window.
    if (self.IsAlive() && HasPlatformWindow(top) && top->IsTopLevel())
        GetWindowSystem()->SetMouseCapture(*top, 1);
}

void MControl::SetCapture()
{
    TakeCaptureChain();
}

void MControl::ReleaseCapture()
{
    ReleaseCaptureChain();
}

// --- Dispatch ------------------------------------------------------------------------------------

int MControl::EventDispatcher(const MSystemEventParams& original)
{
    MDispatchScope scope;
    // A nonzero result means the event is used up. A destroyed control also answers 1, so callers
    // up the tree do not carry on with the event.
    MControlWatch self(this);
    // A working copy, because pressed buttons are added to it further down.
    MSystemEventParams params = original;
    const int type = params.Type;
    int result = 0;

    if (IsMouseType(type)) {
        MControl* hit = ControlAtPos(params.Position, true);
        MControlWatch hitWatch(hit);
        // LetMouseEnter and LetMouseLeave themselves produce enter and leave events, so those do
        // not update the hover state again. Passive events leave it alone too.
        if (type != MouseEnter && type != MouseLeave && params.Passive <= 0) {
            ActualiseCapture(params.Position, hit);
            if (!self.IsAlive())
                return 1;
            // The hover update ran handlers that may have destroyed the child, so it is read again
            // through its watch.
            hit = hitWatch.Get();
        }
        if (const int taken = GetWindowStyle().Event(*this, params); taken != 0)
            return taken;
        if (!self.IsAlive())
            return 1;
        // Handlers see a left release only after the normal handling, further down; the other
        // mouse events reach them first.
        if (type != LMouseButtonUp && (RaiseSystemEvent(params) || !self.IsAlive()))
            return 1;
        hit = hitWatch.Get();
        const int pre = PreEvent(hit, params);
        if (!self.IsAlive())
            return 1;
        // A nonzero PreEvent skips the children and this control's own handling, but the end of
        // the mouse branch still runs. For keys it returns at once.
        if (pre == 0) {
            hit = hitWatch.Get();
            bool passedOn = false;
            bool done = false;
            // A captured child has the last word: even its 0 keeps this control from handling the
            // event. If this control is itself the captured one, its children are bypassed.
            if (CaptureChild != nullptr) {
                result = CaptureChild->EventDispatcher(params);
                done = true;
            } else if (hit != nullptr && hit->IsVisible() && hit->HasFlag2(F2::MouseEnabled) &&
                       !(Parent != nullptr && Parent->CaptureChild == this)) {
                result = hit->EventDispatcher(params);
                done = result != 0;
                // A child under the pointer that returns 0 leaves the event to this control as
                // well.
                passedOn = result == 0;
            }
            if (!self.IsAlive())
                return 1;
            if (!done) {
                MWindows* root = MWindows::Instance;
                MControl* dragSource = root != nullptr ? root->DragSource : nullptr;
                bool process = true;
                // A release counts only for a control that saw the press, so letting go over a
                // different control does not click it. During a drag, the release is the drop.
                if (type == LMouseButtonUp) {
                    if (dragSource != nullptr) {
                        FinishDragDrop(params);
                        result = 0;
                        process = false;
                    } else {
                        process = HasFlag(F::LeftPressed);
                    }
                } else if (type == RMouseButtonUp) {
                    process = HasFlag(F::RightPressed);
                } else if (type == MMouseButtonUp) {
                    process = HasFlag(F::MiddlePressed);
                } else if (type == MouseMove && dragSource != nullptr) {
                    // The answer is not used here; UpdateCursor asks again to choose the drop
                    // cursor.
                    CanDrop(*dragSource, root->DragId,
                            {params.Position.x - AbsolutePosition.x, params.Position.y - AbsolutePosition.y});
                }
                if (!self.IsAlive())
                    return 1;
                if (process) {
                    // The flags are still set during a release, since BasicEventPostProcessing
                    // clears them later, so Event sees the released button among Buttons.
                    if (HasFlag(F::LeftPressed))
                        params.Buttons |= MButtonBits::Left;
                    if (HasFlag(F::RightPressed))
                        params.Buttons |= MButtonBits::Right;
                    if (HasFlag(F::MiddlePressed))
                        params.Buttons |= MButtonBits::Middle;
                    result = PerformEvent(params, 0);
                    if (!self.IsAlive())
                        return 1;
                    // A child that declined the event has been through its own dispatch, so the
                    // cursor is not chosen a second time from here.
                    if (!passedOn)
                        UpdateCursor(
                            {params.Position.x - AbsolutePosition.x, params.Position.y - AbsolutePosition.y});
                    if (!self.IsAlive())
                        return 1;
                }
            }
        }
        if (type == LMouseButtonUp && (RaiseSystemEvent(params) || !self.IsAlive()))
            return 1;
        if (result != 0)
            return result;
        return DispatchCommonEnd(params, 0);
    }

    if (type == KeyDown || type == KeyUp || type == Char) {
        if (const int taken = GetWindowStyle().Event(*this, params); taken != 0)
            return taken;
        if (!self.IsAlive())
            return 1;
        if (const int pre = PreEvent(FocusPathChild, params); pre != 0)
            return pre;
        if (!self.IsAlive())
            return 1;
        // Keys walk from the window towards the focused control, whose own FocusPathChild is null.
        // The controls above it do not get the key in Event; they get it in PreEvent and
        // DispatchCommonEnd.
        if (Window->FocusedControl != nullptr && FocusPathChild != nullptr)
            result = FocusPathChild->EventDispatcher(params);
        else
            result = PerformEvent(params, 0);
        if (!self.IsAlive())
            return 1;
        if (result != 0)
            return result;
        return DispatchCommonEnd(params, 0);
    }

    // The remaining types are not passed on to children by the dispatcher; Event does that itself
    // for WindowActivation.
    if (const int taken = GetWindowStyle().Event(*this, params); taken != 0)
        return taken;
    if (!self.IsAlive())
        return 1;
    // A deactivation right after an activation is the platform settling, not the user leaving.
    const bool settling = type == WindowActivation && !IsActivated(params) && ActivationTime > 0 &&
                          NowMs() - ActivationTime < 100;
    // Activated at 5000 ms, a deactivation at 5060 is skipped and one at 5100 is handled. A
    // skipped one still goes on to DispatchCommonEnd.
    if (!settling) {
        result = PerformEvent(params, 0);
        if (!self.IsAlive())
            return 1;
        if (result != 0)
            return result;
    }
    return DispatchCommonEnd(params, 0);
}

bool MControl::RaiseSystemEvent(const MSystemEventParams& params)
{
    // Handlers get a copy; one that sets its type to -1 consumes the event.
    MSystemEventParams copy = params;
    MOnSystemEventParams raw;
    raw.control = this;
    // Points at a local copy, so a handler must not keep the pointer beyond the call.
    raw.event = &copy;
    OnSystemEvent.ExecuteImmediately(raw);
    return copy.Type == -1;
}

int MControl::DispatchCommonEnd(const MSystemEventParams& params, int result)
{
    // Runs at each level on the way back up, so late shortcuts of the focused control come before
    // those of its ancestors.
    MControlWatch self(this);
    const int type = params.Type;
    // A key release raises no shortcut; it is only reported as used when it belongs to one, so
    // that it goes no further.
    if (type == KeyUp)
        result = MatchesShortcut(params, 0) ? 1 : 0;
    else if (type == KeyDown)
        result = RaiseShortcut(params, 0);
    if (IsTopLevel() && result == 0) {
        for (int i = 0; i < DefaultButtons.GetCount() && result == 0; ++i) {
            // Default buttons are asked in list order, and the first nonzero answer ends the
            // search. The window's own PostEvent comes after them.
            result = DefaultButtons[i]->PostEvent(params);
            if (!self.IsAlive())
                return 1;
        }
        if (result == 0)
            result = PostEvent(params);
        if (!self.IsAlive())
            return 1;
    }
    // The result is not tested, so the help opens even when a shortcut has already used the key.
    if (IsTopLevel() && HasFlag(F::HelpKey) && type == KeyDown &&
        (params.KeyCode == MKeyCode::F1 ||
         (params.KeyCode == 72 && (params.Buttons & MButtonBits::Command) != 0)))
        HelpAt(params);
    // Right and middle presses stop at the innermost control, even with no reaction. Otherwise the
    // parent would take focus and capture in its turn.
    if (type == RMouseButtonDown || type == MMouseButtonDown)
        return 1;
    // Keeps a press on a child from climbing to the window. In windows that move from any point it
    // does climb, and PostEvent can start the move.
    if (type == LMouseButtonDown && self.IsAlive() && Window->HasFlag2(F2::MoveByCaptionOnly))
        return 1;
    return result;
}

bool MControl::MatchesShortcut(const MSystemEventParams& params, uint8_t pre) const
{
    // A handler belongs to one phase: pre is 1 when asked from PreEvent and 0 when asked from
    // DispatchCommonEnd.
    for (int i = 0; i < OnKeyboardShortcut.GetHandlerCount(); ++i)
        if (OnKeyboardShortcut.GetHandler(i).Matches(params.KeyCode, params.Buttons, pre))
            return true;
    return false;
}

int MControl::RaiseShortcut(const MSystemEventParams& params, uint8_t pre)
{
    MOnKeyboardShortcutParams shortcut;
    shortcut.control = this;
    shortcut.keyCode = params.KeyCode;
    shortcut.modifiers = params.Buttons;
    shortcut.position = params.Position;
    shortcut.keyState = pre;
    return OnKeyboardShortcut.Execute(MEventProcessor::Global(), shortcut) ? 1 : 0;
}

void MControl::HelpAt(const MSystemEventParams& params)
{
    // Looks only at visibility: a disabled control still has its help.
    MControl* found = this;
    for (bool descended = true; descended;) {
        descended = false;
        // At each level the last visible child under the pointer is taken, and the search starts
        // afresh among its children. With no such child the help is for this control.
        for (int i = found->Children.GetCount() - 1; i >= 0; --i) {
            MControl* child = found->Children[i];
            if (child->HasFlag(F::Visible) && ContainsWindowPoint(*child, params.Position)) {
                found = child;
                descended = true;
                break;
            }
        }
    }
    DoHelp(MHelpReason::Key, found);
}

int MControl::PerformEvent(const MSystemEventParams& params, char toWindow)
{
    MControlWatch self(this);
    // The fixed part comes first, then Event, then the fixed closing part, which raises the
    // clicks. Each of them may destroy the control.
    BasicEventProcessing(params);
    if (!self.IsAlive())
        return 1;
    int result = Event(params);
    if (!self.IsAlive())
        return 1;
    result = BasicEventPostProcessing(params, result);
    if (!self.IsAlive())
        return 1;
    // With toWindow set, an unused event starts a new dispatch at the window; the calls from
    // EventDispatcher and the hover code pass 0.
    if (result == 0 && toWindow && Window != this)
        return Window->EventDispatcher(params);
    return result;
}

void MControl::BasicEventProcessing(const MSystemEventParams& params)
{
    MControlWatch self(this);
    const auto hoverRepaint = [&] {
        if (self.IsAlive() && HasFlag(F::HoverSensitive) && !HasFlag(F::Inert))
            Invalidate();
    };
    const MVector2DT<int> local{params.Position.x - AbsolutePosition.x,
                                params.Position.y - AbsolutePosition.y};
    switch (params.Type) {
    case LMouseButtonDown:
        // A passive press takes neither focus nor capture, but it still marks the button as
        // pressed below.
        if (params.Passive == 0)
            SetFocus();
        if (!self.IsAlive())
            return;
        if (HasFlag(F::FireOnPress) && ControlRect.Contains(local)) {
            MOnClickParams click;
            click.control = this;
            click.position = params.Position;
            OnPress.Execute(MEventProcessor::Global(), click);
        }
        if (params.Passive == 0 && !HasFlag2(F2::NoCaptureOnPress))
            SetCapture();
        if (!self.IsAlive())
            return;
        // Set after the focus change: focusing a window runs Activate, whose LetMouseLeave clears
        // the pressed flags.
        SetFlag(F::LeftPressed, true);
        hoverRepaint();
        break;
    case RMouseButtonDown:
    case MMouseButtonDown:
        SetFocus();
        if (!self.IsAlive())
            return;
        SetCapture();
        if (!self.IsAlive())
            return;
        SetFlag(params.Type == RMouseButtonDown ? F::RightPressed : F::MiddlePressed, true);
        hoverRepaint();
        break;
    case LMouseButtonDblClick:
        // The second press arrives as this type, so it needs capture and flag as well; without the
        // flag the release after it would be ignored.
        if (params.Passive == 0)
            SetCapture();
        if (!self.IsAlive())
            return;
        SetFlag(F::LeftPressed, true);
        hoverRepaint();
        break;
    case RMouseButtonDblClick:
    case MMouseButtonDblClick:
        SetCapture();
        if (!self.IsAlive())
            return;
        SetFlag(params.Type == RMouseButtonDblClick ? F::RightPressed : F::MiddlePressed, true);
        hoverRepaint();
        break;
    case MouseEnter:
        hoverRepaint();
        break;
    case FocusIn:
    case FocusOut:
        if (!HasFlag(F::Inert))
            Invalidate();
        break;
    case WindowActivation:
        if (IsActivated(params)) {
            SetFlag(F::Active, true);
            UpdateCursor();
            if (!self.IsAlive())
                return;
            // Starts the 100 ms during which EventDispatcher skips a deactivation.
            ActivationTime = NowMs();
        } else {
            // The focused control hears FocusOut but stays the window's FocusedControl, so the
            // window keeps its focus across a deactivation.
            if (MControl* focused = Window->FocusedControl) {
                MSystemEventParams out;
                out.Target = Window;
                out.Type = FocusOut;
                focused->Event(out);
                if (!self.IsAlive())
                    return;
            }
            SetFlag(F::Active, false);
            ActivationTime = 0;
        }
        Invalidate();
        break;
    default:
        break;
    }
}

int MControl::BasicEventPostProcessing(const MSystemEventParams& params, int result)
{
    MControlWatch self(this);
    const MVector2DT<int> local{params.Position.x - AbsolutePosition.x,
                                params.Position.y - AbsolutePosition.y};
    // Worked out before any handler runs, because the click must be judged by where the control
    // was at the release.
    const bool inside = ControlRect.Contains(local);
    MOnClickParams click;
    click.control = this;
    click.position = params.Position;
    const auto hoverRepaint = [&] {
        if (self.IsAlive() && HasFlag(F::HoverSensitive) && !HasFlag(F::Inert))
            Invalidate();
    };
    switch (params.Type) {
    case LMouseButtonUp:
    case RMouseButtonUp:
    case MMouseButtonUp: {
        const int type = params.Type;
        SetFlag(type == LMouseButtonUp   ? F::LeftPressed
                : type == RMouseButtonUp ? F::RightPressed
                                         : F::MiddlePressed,
                false);
        // Flag and capture are gone before the click is raised, so its handlers do not run with
        // the mouse still held by this control.
        ReleaseCaptureChain();
        // Released away from it: the capture kept it hovered, the pointer is elsewhere now.
        // (A window hears from the platform when the pointer leaves it.)
        if (!inside && HasFlag2(F2::MouseInside) && !IsTopLevel())
            LetMouseLeave();
        hoverRepaint();
        // Pressing a 100 x 20 control at (10, 10) and releasing at (150, 10) raises no click,
        // though the capture brought the release here.
        if (self.IsAlive() && inside) {
            MEvent<MOnClickParams>& event = type == LMouseButtonUp   ? OnClick
                                            : type == RMouseButtonUp ? OnRClick
                                                                     : OnMClick;
            event.Execute(MEventProcessor::Global(), click);
        }
        break;
    }
    // Raised on the second press. The release after it still raises OnClick when inside, because
    // the double click set LeftPressed again.
    case LMouseButtonDblClick:
        if (inside)
            OnDblClick.Execute(MEventProcessor::Global(), click);
        break;
    case RMouseButtonDblClick:
        if (inside)
            OnRDblClick.Execute(MEventProcessor::Global(), click);
        break;
    case MMouseButtonDblClick:
        if (inside)
            OnMDblClick.Execute(MEventProcessor::Global(), click);
        break;
    case MouseLeave:
        // Forgetting the press here means that a release after the pointer has left is not taken
        // for the end of a click.
        SetFlag(F::LeftPressed | F::RightPressed | F::MiddlePressed, false);
        hoverRepaint();
        break;
    default:
        break;
    }
    return result;
}

int MControl::ResendEvent(MControl& target, MSystemEventParams params)
{
    if (IsMouseType(params.Type)) {
        params.Position.x +=
            AbsolutePosition.x + Window->Position.x - target.AbsolutePosition.x - target.Window->Position.x;
        params.Position.y +=
            AbsolutePosition.y + Window->Position.y - target.AbsolutePosition.y - target.Window->Position.y;
    }
    return target.EventDispatcher(params);
}

// --- Default handling ---------------------------------------------------------------------------------

int MControl::Event(const MSystemEventParams& params)
{
    switch (params.Type) {
    case RMouseButtonUp:
        // The help menu gives way to any OnRClick handler, so a control with its own right click
        // does not show both.
        if (!IsTopLevel() && !HelpMessage.IsEmpty() && OnRClick.GetHandlerCount() == 0) {
            OnRMouseButtonMenu();
            return 1;
        }
        return 0;
    case KeyDown:
        switch (params.KeyCode) {
        case MKeyCode::Tab:
            if ((params.Buttons & MButtonBits::Shift) != 0)
                FocusLastControl();
            else
                FocusNextControl();
            return 1;
        // A running drag is cancelled first and the window stays open; the source hears 0, as for
        // a refused drop.
        case MKeyCode::Escape: {
            MWindows* root = MWindows::Instance;
            if (root != nullptr && root->DragSource != nullptr) {
                MControl* source = root->DragSource;
                const MStringT<60> id = root->DragId;
                // Cleared before the source is told, so a drag it starts in AfterDragDrop
                // survives.
                root->DragSource = nullptr;
                source->AfterDragDrop(*this, id, {}, 0);
                return 1;
            }
            if (!Window->HasFlag(F::CloseOnEscape))
                return 0;
            if (Window->CanClose())
                Window->Close();
            // Escape is used up even when CanClose refuses.
            return 1;
        }
        case MKeyCode::Left:
        case MKeyCode::Up:
        case MKeyCode::Right:
        case MKeyCode::Down: {
            const bool back = params.KeyCode == MKeyCode::Left || params.KeyCode == MKeyCode::Up;
            for (MControl* c = back ? PrevInChain : NextInChain; c != nullptr;
                 c = back ? c->PrevInChain : c->NextInChain) {
                // Meeting this control again ends the walk in a chain that closes on itself, when
                // no other control can take the focus.
                if (c == this || c->IsFocusable()) {
                    c->SetFocus();
                    break;
                }
            }
            return 1;
        }
        default:
            return 0;
        }
    // Releases are answered like their presses, so the release of a key used here does not go on
    // to the ancestors as a new event.
    case KeyUp:
        switch (params.KeyCode) {
        case MKeyCode::Tab:
        case MKeyCode::Left:
        case MKeyCode::Right:
        case MKeyCode::Up:
        case MKeyCode::Down:
            return 1;
        case MKeyCode::Escape:
            return Window->HasFlag(F::CloseOnEscape) ? 1 : 0;
        default:
            return 0;
        }
    case WindowActivation: {
        MControlWatch self(this);
        // A modal child taking the activation also deactivates this window, and that must not
        // cancel it.
        if (!IsActivated(params) && IsTopLevel() && HasFlag2(F2::CloseOnDeactivation) && HasFlag(F::Modal) &&
            GetModalChild() == nullptr)
            EndModal(MModalValue::Cancel);
        for (int i = 0; self.IsAlive() && i < Children.GetCount(); ++i) {
            MControlWatch child(Children[i]);
            // Calls Event directly, so the whole subtree hears of the change whatever the children
            // return.
            Children[i]->Event(params);
            // Counts on a destroyed child having left Children: the next one has moved into its
            // index and would otherwise be skipped.
            if (!child.IsAlive())
                --i;
        }
        return 0;
    }
    default:
        return 0;
    }
}

int MControl::PreEvent(MControl*, const MSystemEventParams& params)
{
    switch (params.Type) {
    case LMouseButtonDown:
    case RMouseButtonDown:
    case MMouseButtonDown:
        // A new press drops a drag left over from before; its source gets no AfterDragDrop for it.
        if (MWindows::Instance != nullptr)
            MWindows::Instance->DragSource = nullptr;
        return 0;
    case LMouseButtonUp:
        if (IsTopLevel() && FinishResizeMove(params.Position)) {
            // Returning 1 skips the normal handling, so Event is called here to let the control
            // still see the release.
            Event(params);
            return 1;
        }
        return 0;
    case MouseMove:
        if (IsTopLevel() && ProcessMouseMoveForResizeMove(params.Position, params)) {
            Event(params);
            return 1;
        }
        return 0;
    case KeyDown:
        UpdateCursor();
        // Early shortcuts are tried on the way down from the window, so an outer control's comes
        // before an inner one's, the reverse of the late ones.
        return RaiseShortcut(params, 1);
    case KeyUp:
        UpdateCursor();
        return MatchesShortcut(params, 1) ? 1 : 0;
    default:
        return 0;
    }
}

int MControl::PostEvent(const MSystemEventParams& params)
{
    // Reached when the press is still unused, so grabbing an edge or moving the window does not
    // take clicks from controls that used them.
    if (!IsTopLevel() || params.Type != LMouseButtonDown)
        return 0;
    if (!IsCollapsed() && (HasFlag2(F2::ResizableX) || HasFlag2(F2::ResizableY))) {
        // Edges are tested before moving, so a press on the border resizes even in a window that
        // moves from any point.
        if (const uint8_t borders = IsResizePoint(params.Position); borders != 0) {
            StartResize(params.Position, borders);
            return 1;
        }
    }
    if (HasFlag2(F2::MoveByMouse) && !HasFlag2(F2::SystemParentSet)) {
        if (HasFlag2(F2::MoveByCaptionOnly) &&
            !GetWindowStyle().IsInsideControlCaption(
                *this, {params.Position.x - AbsolutePosition.x, params.Position.y - AbsolutePosition.y}))
            return 0;
        // The press has already captured the mouse. That is undone first, since StartMove takes it
        // again only if the platform does not run the move itself.
        ReleaseCaptureChain();
        StartMove(params.Position);
        return 1;
    }
    return 0;
}

// --- Caption-bar handlers --------------------------------------------------------------------------

void MControl::OnCloseHandler(MOnNotifyParams&)
{
    if (CanClose())
        Close();
}

void MControl::OnMaximizeHandler(MOnNotifyParams&)
{
    MControl* window = Window;
    if (!HasPlatformWindow(window))
        return;
    MWindowSystem& system = *GetWindowSystem();
    const bool maximized = system.IsMaximized(*window);
    // One resizable axis is enough to allow maximising; a fixed window ignores the button.
    if (!HasFlag2(F2::ResizableX) && !HasFlag2(F2::ResizableY))
        return;
    system.SetMouseCapture(*window, 0);
    if (maximized)
        system.UnMaximize(*window);
    else
        system.Maximize(*window);
    // Without this, the next mouse move would be taken for a gesture still under way.
    ResizeState = 0;
    SetFlag2(F2::Moving, false);
}

void MControl::OnMinimizeHandler(MOnNotifyParams&)
{
    MControl* window = Window;
    if (!HasPlatformWindow(window))
        return;
    // The window and, through modal windows, their owners go down together.
    MControl* chain[64];
    int count = 0;
    for (MControl* w = window; w != nullptr && count < 64;) {
        // The chain is gathered before a window is minimised, so one embedded window anywhere in
        // it leaves the whole chain as it was.
        if (w->HasFlag2(F2::SystemParentSet))
            return;
        chain[count++] = w;
        // Stops at the first window that is not modal: its owner stays on screen.
        w = w->HasFlag(F::Modal) ? w->OwnerWindow : nullptr;
    }
    MWindowSystem& system = *GetWindowSystem();
    for (int i = 0; i < count; ++i) {
        if (!chain[i]->HasFlag(F::HasSystemWindow))
            continue;
        system.SetMouseCapture(*chain[i], 0);
        system.Minimize(*chain[i]);
    }
    ResizeState = 0;
    SetFlag2(F2::Moving, false);
}

void MControl::OnControlHelpHandler(MOnNotifyParams&)
{
    const int all = MButtonBits::Command | MButtonBits::Option | MButtonBits::Shift;
    // The ordinary help button makes a PDF only when documentation is enabled and all three
    // modifiers are held.
    if (MWindows::EnableDocumentation && HasPlatformWindow(Window) && (GetButtons() & all) == all) {
        if (Module != nullptr)
            Module->GenerateDocPDF(*this);
        return;
    }
    DoHelp(MHelpReason::Button, this);
}

void MControl::OnControlHelpRHandler(MOnNotifyParams&)
{
    if (!HasPlatformWindow(Window) || Module == nullptr)
        return;
    const int buttons = GetButtons();
    if ((buttons & MButtonBits::Command) == 0 || (buttons & MButtonBits::Shift) == 0)
        return;
    // Command and Shift alone give a screenshot; adding Option gives the control structure
    // instead.
    if ((buttons & MButtonBits::Option) != 0)
        Module->GenerateControlStructure(*this);
    else
        Module->GenerateScreenshot(*this);
}

void MControl::OnControlCaptionRHandler(MOnNotifyParams& params)
{
    OnControlHelpRHandler(params);
}

void MControl::OnCollapseHandler(MOnNotifyParams&)
{
    SetCollapsed(MTypeStorage<char, char>::Value(IsCollapsed() ? 0 : 1));
}

// --- Focus and activation ---------------------------------------------------------------------------

bool MControl::IsFocusable() const
{
    if (!HasFlag(F::TabStop) || !HasFlag(F::Enabled) || !IsEnabled() || !HasFlag2(F2::MouseEnabled))
        return false;
    // A collapsed container shows only its caption: what it holds is out of sight, and a Tab stop
    // there would show the user nothing.
    for (const MControl* c = Parent; c != nullptr; c = c->Parent)
        if (c->IsCollapsed())
            return false;
    if (IsVisible())
        return true;
    // Before its window is shown, any control may take the focus.
    const MControl* window = Window;
    MWindowSystem* system = GetWindowSystem();
    // Once the window is on screen, a hidden control is refused.
    return window == nullptr || !window->HasFlag(F::HasSystemWindow) || system == nullptr ||
           !system->IsVisible(*const_cast<MControl*>(window));
}

void MControl::SetFocus()
{
    MControlWatch self(this);
    if (IsTopLevel()) {
        // Clicking a window activates it even when the window itself cannot take the focus.
        Activate();
        if (!self.IsAlive())
            return;
    }
    MControl* window = Window;
    if (window->FocusedControl == this || !IsFocusable())
        return;
    MControl* previous = window->FocusedControl;
    // The new path is complete before any event goes out, so FocusOut handlers already see the new
    // focus.
    window->FocusedControl = this;
    FocusPathChild = nullptr;
    // For an edit in a panel in a window, the window points to the panel and the panel to the
    // edit, whose own pointer is null so that keys stop there.
    for (MControl* c = this; c->Parent != nullptr; c = c->Parent)
        c->Parent->FocusPathChild = c;
    if (previous != nullptr) {
        MSystemEventParams out;
        out.Target = previous;
        out.Type = FocusOut;
        // The previous control hears FocusOut before this one hears FocusIn, and its handlers may
        // destroy this control.
        previous->EventDispatcher(out);
        if (!self.IsAlive())
            return;
    }
    MSystemEventParams in;
    in.Target = this;
    in.Type = FocusIn;
    EventDispatcher(in);
}

void MControl::FocusNextControl()
{
    for (MControl* c = NextInChain; c != nullptr; c = c->NextInChain) {
        // Coming back to this control ends the search, and the focus then stays where it is.
        if (c == this || c->IsFocusable()) {
            c->SetFocus();
            return;
        }
    }
}

void MControl::FocusLastControl()
{
    for (MControl* c = PrevInChain; c != nullptr; c = c->PrevInChain) {
        if (c == this || c->IsFocusable()) {
            c->SetFocus();
            return;
        }
    }
}

bool MControl::ContainsFocus() const
{
    const MControl* focused = Window != nullptr ? Window->FocusedControl : nullptr;
    return focused != nullptr && focused->IsDescendantOf(this);
}

void MControl::MoveFocusAway()
{
    if (!ContainsFocus())
        return;
    // Controls inside this one are passed over too, since the focus must leave the whole subtree.
    // If no other control can take it, it stays.
    for (MControl* c = NextInChain; c != nullptr && c != this; c = c->NextInChain) {
        if (c->IsFocusable() && !c->IsDescendantOf(this)) {
            c->SetFocus();
            return;
        }
    }
}

MControl* MControl::GetModalChild() const
{
    for (MControl* owned : OwnedWindows) {
        if (owned->HasFlag(F::Modal) && owned->IsVisible())
            return owned;
        // An owned window that is not modal is searched as well, because a modal one may belong to
        // it.
        if (MControl* deeper = owned->GetModalChild())
            return deeper;
    }
    return nullptr;
}

void MControl::Activate()
{
    if (!IsTopLevel()) {
        Window->Activate();
        return;
    }
    if (!HasPlatformWindow(this))
        return;
    MWindowSystem& system = *GetWindowSystem();
    MControlWatch self(this);
    if (OwnerWindow != nullptr) {
        MControl* owner = OwnerWindow;
        MControlWatch ownerWatch(owner);
        MSystemEventParams off;
        // The owner is told first that it loses the activation, with the new window in Param2, and
        // its hover state is dropped.
        off.Target = owner;
        off.Type = WindowActivation;
        off.Param1 = 0;
        off.Param2 = reinterpret_cast<uint64_t>(this);
        owner->EventDispatcher(off);
        if (ownerWatch.IsAlive())
            owner->LetMouseLeave();
        if (!self.IsAlive())
            return;
    }
    LetMouseLeave();
    if (!self.IsAlive())
        return;
    MControl* flushing = Module != nullptr ? Module->FlushingWindow : nullptr;
    if (flushing != nullptr) {
        // While a window is flushing, activating a different one brings the flushing window
        // forward instead.
        if (flushing != this && HasPlatformWindow(flushing->Window))
            system.Activate(*flushing->Window);
        if (flushing != this)
            return;
    } else {
        MControl* deepest = GetDeepestModalChild();
        // A window blocked by a modal one cannot come to the front itself; the deepest modal
        // window is activated in its place.
        if (deepest != nullptr && deepest != this) {
            if (HasPlatformWindow(deepest))
                system.Activate(*deepest);
            return;
        }
    }
    system.Activate(*this);
    if (!self.IsAlive())
        return;
    MSystemEventParams activated;
    activated.Target = this;
    activated.Type = Notify;
    activated.Param1 = reinterpret_cast<uint64_t>(this);
    activated.Param2 = 1;
    Event(activated);
    // Set directly, so the flag does not wait for an activation event from the platform.
    if (self.IsAlive())
        SetFlag(F::Active, true);
}

bool MControl::CanClose()
{
    if (!HasFlag2(F2::ConfirmClose))
        return true;
    // Any answer but Yes keeps the window open.
    return MShowYesNoIgnore(this, "Are you sure you want to close the application?") == MAnswer::Yes;
}

int MControl::GetButtons() const
{
    return HasPlatformWindow(Window) ? GetWindowSystem()->GetButtons() : 0;
}

// --- Cursor -------------------------------------------------------------------------------------------

void MControl::SetStandardCursor(int value)
{
    MControl* window = Window;
    if (!HasPlatformWindow(window))
        return;
    MCursor& cursor = GetWindowStyle().GetCursor(value, *this, GetControlState());
    GetWindowSystem()->SetMouseCursor(*window, cursor, value);
}

void MControl::UpdateCursor()
{
    MControl* window = Window;
    if (!HasPlatformWindow(window))
        return;
    MWindowSystem& system = *GetWindowSystem();
    // Asked from the platform, because key and activation events bring no useful pointer position.
    const MVector2DT<int> position = system.GetWindowMouseCursorPos(*window);
    if (ContainsWindowPoint(*this, position)) {
        MControl* c = this;
        while (MControl* next = c->ControlAtPos(position, true))
            c = next;
        c->UpdateCursor({position.x - c->AbsolutePosition.x, position.y - c->AbsolutePosition.y});
    } else if (ResizeState != 0) {
        SetStandardCursor(ResizeCursor(ResizeState));
    } else {
        system.SetDefaultMouseCursor(*window);
    }
}

void MControl::UpdateCursor(const MVector2DT<int>& position)
{
    MControl* window = Window;
    if (!HasPlatformWindow(window))
        return;
    MWindows* root = MWindows::Instance;
    // The choices rank: a running drag, then a cursor set for the whole program, then the plain
    // arrow of an inactive window, then the controls.
    if (root->DragSource != nullptr) {
        SetStandardCursor(CanDrop(*root->DragSource, root->DragId, position) ? MStdCursor::DropAllowed
                                                                             : MStdCursor::DropRefused);
        return;
    }
    // Here -1 means that no such cursor is set.
    if (root->GetCursor() != -1) {
        SetStandardCursor(root->GetCursor());
        return;
    }
    // An embedded view may show its controls' cursors while inactive, unless plugin keyboard input
    // is enabled.
    if (!window->HasFlag(F::Active) &&
        (MWindows::EnablePluginKeyboardInput || !window->HasFlag2(F2::EmbeddedView))) {
        SetStandardCursor(MStdCursor::Arrow);
        return;
    }
    const MVector2DT<int> windowPoint{position.x + AbsolutePosition.x, position.y + AbsolutePosition.y};
    MCursor* object = nullptr;
    int value = -1;
    MControl* c = this;
    while (c != nullptr) {
        object = nullptr;
        value = c->GetCursor({windowPoint.x - c->AbsolutePosition.x, windowPoint.y - c->AbsolutePosition.y},
                             &object);
        // A control that gives neither a value nor an object leaves the choice to the sibling
        // beneath it at the same point. If none of them chooses, the arrow is used.
        if (value != -1 || object != nullptr)
            break;
        c = c->NextControlAtPos(windowPoint, 1);
    }
    if (value == -1)
        value = MStdCursor::Arrow;
    MControl& asker = c != nullptr ? *c : *this;
    MCursor& cursor =
        object != nullptr ? *object : GetWindowStyle().GetCursor(value, asker, asker.GetControlState());
    GetWindowSystem()->SetMouseCursor(*window, cursor, value);
}

int MControl::GetCursor(MVector2DT<int> position, MCursor** cursor)
{
    if (IsTopLevel())
        return ResizeCursor(IsResizePoint(position));
    if (HasFlag(F::FireOnPress))
        return MStdCursor::Link;
    // An inert control shows its parent's cursor. For (5, 5) in a control at (40, 60) the parent
    // at (30, 50) is asked about (15, 15).
    if (HasFlag(F::Inert) && Parent != nullptr)
        return Parent->GetCursor({position.x + AbsolutePosition.x - Parent->AbsolutePosition.x,
                                  position.y + AbsolutePosition.y - Parent->AbsolutePosition.y},
                                 cursor);
    return MStdCursor::Arrow;
}

MVector2DT<int> MControl::GetGlobalCursorPos() const
{
    return HasPlatformWindow(Window) ? GetWindowSystem()->GetMouseCursorPos() : MVector2DT<int>{};
}

MVector2DT<int> MControl::GetLocalCursorPos() const
{
    if (!HasPlatformWindow(Window))
        return {};
    const MVector2DT<int> p = GetWindowSystem()->GetWindowMouseCursorPos(*Window);
    return {p.x - AbsolutePosition.x, p.y - AbsolutePosition.y};
}

// Returns the position the caller should go on with, relative to this control: the new one if the
// pointer was really moved, otherwise keep.
MVector2DT<int> MControl::SetCursorPos(MVector2DT<int> position, const MVector2DT<int>& keep, char noMove)
{
    if (noMove || MWindows::EnableTabletMode || !HasPlatformWindow(Window))
        return keep;
    const MVector2DT<int> windowPoint{position.x + AbsolutePosition.x, position.y + AbsolutePosition.y};
    return GetWindowSystem()->SetWindowMouseCursorPos(*Window, windowPoint) ? position : keep;
}

// --- Help ---------------------------------------------------------------------------------------------

void MControl::DoHelp(MHelpReason::Enum reason, MControl* control)
{
    // The window's module comes first, and the control's own is used only when the window has
    // none.
    MWindowsModule* module = Window != nullptr && Window->Module != nullptr ? Window->Module : Module;
    if (module != nullptr)
        module->DoHelp(reason, control);
}

bool MControl::IsHelpAvailable(char includeOwnInfo)
{
    if (!HelpMessage.IsEmpty())
        return true;
    // Parents ask with 0: a child without its own message then answers for its parts only if it is
    // flagged to include them.
    if (includeOwnInfo) {
        if (HasHelpInfo())
            return true;
    } else if (!HasFlag(F::HelpIncludesParts)) {
        return false;
    }
    for (const MCaptionButton* button : UserCaptionButtons)
        if ((button->CaptionFlags & MCaptionButton::Visible) != 0 &&
            (button->CaptionFlags & MCaptionButton::HelpToParent) != 0 && !button->HelpText.IsEmpty())
            return true;
    // A visible child counts only if it passes its help up to the parent.
    for (MControl* child : Children)
        if (child->HasFlag(F::Visible) && child->HasFlag(F::HelpToParent) && child->IsHelpAvailable(0))
            return true;
    return false;
}

void MControl::GetHelpInfo(MXmlItem& item)
{
    // No message means no attribute at all rather than an empty one.
    if (HelpMessage.IsEmpty())
        return;
    MVariant text;
    text.SetString(HelpMessage);
    item.SetAttribute(MStringAndHashT<24>(MStringT<60>(HelpInfoInstanceAttribute)), text);
}

void MControl::SetHelpMessage(const MStringT<60>& text)
{
    HelpMessage = text;
    // An empty text only clears the message; the two settings below stay as an earlier message
    // left them.
    if (text.IsEmpty())
        return;
    SetFlag(F::UseParentHelp, false);
    CaptionButtons |= 8;
}

bool MControl::IsSubControlHelpMessage() const
{
    // Looks at all depths below this control but not at its own message.
    for (const MControl* child : Children)
        if (!child->HelpMessage.IsEmpty() || child->IsSubControlHelpMessage())
            return true;
    return false;
}

void MControl::OnCaptionButtonClickHandler(MOnNotifyParams& params)
{
    MControl* sender = params.GetControl();
    if (sender == nullptr)
        return;
    const MAttachedValue* tag = sender->Tags.Find(MCaptionButton::kCaptionButtonTag);
    if (tag == nullptr || tag->GetPointer() == nullptr)
        return;
    // The cast is unchecked, so this tag must be stored with nothing but an MCaptionButton
    // pointer.
    MCaptionButton* caption = static_cast<MCaptionButton*>(tag->GetPointer());
    if (const auto* button = dynamic_cast<const MButton*>(sender))
        caption->Switched.Apply(MTypeStorage<char, char>::Value(button->IsOn() ? 1 : 0));
    // Switched is brought up to date before the click goes out, so handlers read the new state.
    // They receive this control, not the button pressed.
    MOnItemParams<MCaptionButton*> item;
    item.control = this;
    item.item = caption;
    caption->OnClick.ExecuteImmediately(item);
}

void MControl::OnRMouseButtonMenu()
{
    MWindowsModule* module = Window != nullptr && Window->Module != nullptr ? Window->Module : Module;
    if (module != nullptr)
        module->ShowHelpMenu(*this);
}

void MControl::OnRMouseButtonMenuHandler(MOnNotifyParams& params)
{
    // Other values from the menu are ignored here.
    if (params.value == 2)
        DoHelp(MHelpReason::Key, this);
}
