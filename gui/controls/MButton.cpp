/*
 * Turns mouse and Return key events into clicks, keeps an on/off state or a value shared by a
 * group, chooses among four contents, and paints, loads and saves the result. A press sets a
 * pushed bit; the release goes through Unpush or UnpushKey to Click, which toggles, raises
 * OnChange and then OnButtonClick, and may end the window's modal run. IsOn reads the shared int
 * when ValueStorage is set and Switched otherwise. The content slots are guarded by ContentLock.
 * Handlers may delete the button, so code that runs after them checks an MControlWatch or touches
 * no member.
 */
#include "gui/controls/MButton.h"

#include "graphics/MDrawer.h"
#include "gui/core/MMeasuringDrawer.h"
#include "gui/core/MWindows.h"
#include "gui/core/detail/PointerLists.h"
#include "io/MVariant.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItem.h"

#include <algorithm>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {

constexpr int kReturn = 13;

struct PresetInfo
{
    const char* text;
    MStdIcon::Enum icon;
    MModalValue::Enum result;
};

// Indexed directly by the preset, so the rows must stay in the order of Preset::Enum from Ok to
// Process. Close gives the same result as Cancel, and Process gives none, so clicking it does not
// end a modal window.
constexpr PresetInfo kPresets[] = {
    {"Ok", MStdIcon::Ok, MModalValue::Ok},           {"Cancel", MStdIcon::Cancel, MModalValue::Cancel},
    {"Close", MStdIcon::Close, MModalValue::Cancel}, {"Yes", MStdIcon::Ok, MModalValue::Yes},
    {"No", MStdIcon::Cancel, MModalValue::No},       {"Process", MStdIcon::Process, MModalValue::None},
};

// The pushed member of a state.
bool IsPressed(MControlState::Set state)
{
    return (state & MControlState::Pressed) != 0;
}

} // namespace

// --- Construction ------------------------------------------------------------------------------------

MButton::MButton(MControl& parent, const MStringT<60>& name, Preset::Enum preset)
    : MControlWithForwardGenerateDocCallback<MControlContent>(parent, name)
{
    Init();
    // A preset outside the table leaves a plain button without content or modal result.
    if (preset < Preset::Ok || preset > Preset::Process)
        return;
    const PresetInfo& info = kPresets[preset];
    SetContent(MContent(MStringT<60>(info.text), info.icon, MSide::Right));
    // Has to come after Init, which resets ModalValue to None.
    ModalValue = info.result;
    MinClientSize.y = std::max(MinClientSize.y, 24);
}

MButton::MButton(MControl& parent, const MStringT<60>& name, const MContent& content,
                 MHandler<MOnClickParams, MEventTarget, MHandlerNoAdditionals> handler)
    : MControlWithForwardGenerateDocCallback<MControlContent>(parent, name, content)
{
    Init();
    // A handler without a target counts as none given.
    if (handler.target != nullptr)
        OnButtonClick.AddHandler(handler);
}

MButton::MButton(MControl& parent, const MStringT<60>& name, const MContent& content, char* switched)
    : MControlWithForwardGenerateDocCallback<MControlContent>(parent, name, content)
{
    Init();
    SetButtonFlag(Switchable, true);
    // The button works on the caller's variable from here on, so that variable has to outlive it.
    // With null the button keeps its own storage.
    if (switched != nullptr)
        Switched.Apply(MTypeStorage<char, char>::Binding(switched));
}

MButton::~MButton() = default;

// Shared by the constructors and run first in each, because it overwrites the flags, ModalValue
// and storages they set afterwards.
void MButton::Init()
{
    ModalValue = MModalValue::None;
    SwitchedContent.Create();
    SecondaryContent.Create();
    AdaptiveContent.Create();
    Switched = MTypeStorage<char, char>();
    Secondary = MTypeStorage<char, char>();
    ValueStorage = nullptr;
    SwitchedValue = 0;
    // Differs from the SwitchedValue default, so that switching off in a group leaves a value this
    // button does not take for its own.
    UnswitchedValue = -1;
    NextInGroup = nullptr;
    ActiveHighlightOpacity = 255;
    HighlightOpacity = 255;
    // Negative means no override; PaintBackground looks at the low bit of other values.
    InvertOverride = -1;
    // Replaces the whole flag set. ToggleOnClick has no effect alone: Click also asks for
    // Switchable.
    ButtonFlags = ToggleOnClick;
    ControlType = MControlType::Button;
    SetFlag(F::HoverSensitive, true);
    SetFlag(F::UpperCase, false);
    const MLockerT<1> locker(ContentLock);
    InitContent(Content);
}

// --- Contents -----------------------------------------------------------------------------------------

void MButton::InitContent(MContent& content)
{
    // SetExtraContent sends its slots through here, so an alignment chosen by the caller is
    // replaced by centring.
    content.MakeWritable().Alignment = MAlignment::Center;
}

MContent MButton::GetContent(MDrawer* drawer, const MVector2DT<int>& size)
{
    // Held until the content to return has been copied, so a setter on another thread cannot
    // replace a slot halfway.
    const MLockerT<1> locker(ContentLock);
    // Adaptive content comes first, but only if it fits: at 80 x 20 it is shown in an area of 100
    // x 24 and passed over in one 60 wide. Without a drawer or a width it cannot be measured and
    // is skipped.
    if (size.x > 0 && drawer != nullptr && HasButtonFlag(AdaptiveContentOn)) {
        if (MContentData* data = AdaptiveContent.GetData()) {
            int w = 0;
            int h = 0;
            data->GetSize(AdaptiveContent, *drawer, w, h);
            if (w <= size.x && h <= size.y)
                return AdaptiveContent;
        }
    }
    // Outranks the switched content, even while the button is on.
    if (Secondary.Get() != 0)
        return SecondaryContent;
    if (HasButtonFlag(SwitchedContentOn) && Switched.Get() != 0)
        return SwitchedContent;
    return Content;
}

void MButton::GetMinimalClientAreaSize(int& width, int& height)
{
    MControlContent::GetMinimalClientAreaSize(width, height);
    if (!HasButtonFlag(AdaptiveContentOn) || (ContentSizeFlags & MinimalHeightFromContent) == 0)
        return;
    const MLockerT<1> locker(ContentLock);
    MContentData* data = AdaptiveContent.GetData();
    if (data == nullptr)
        return;
    MMeasuringDrawer drawer(*this);
    PreparePainting();
    int w = 0;
    int h = 0;
    data->GetSize(AdaptiveContent, drawer.Get(), w, h);
    // Just the height is raised. Width needs no reserve, because GetContent falls back to another
    // content where the adaptive one is too wide.
    height = std::max(height, h);
}

void MButton::SetExtraContent(MContent& slot, const MContent& content)
{
    {
        // The alignment is set under the same lock as the assignment, so GetContent cannot return
        // the new content uncentred. The scope ends before Invalidate, which therefore runs
        // without the lock.
        const MLockerT<1> locker(ContentLock);
        slot = content;
        InitContent(slot);
    }
    Invalidate();
}

void MButton::SetSwitchedContent(const MContent& content)
{
    SetButtonFlag(SwitchedContentOn, true);
    SetExtraContent(SwitchedContent, content);
}

void MButton::SetSecondaryContent(const MContent& content)
{
    SetExtraContent(SecondaryContent, content);
}

void MButton::SetAdaptiveContent(const MContent& content)
{
    // Stores the content without setting AdaptiveContentOn, which GetContent requires before
    // showing it.
    SetExtraContent(AdaptiveContent, content);
}

void MButton::DisableSwitchedContent()
{
    // The stored content stays in its slot; GetContent just passes it over.
    SetButtonFlag(SwitchedContentOn, false);
    Invalidate();
}

void MButton::SetSecondaryContentColor(MStdColor::Enum colour)
{
    MContent copy;
    {
        // The lock covers the copy alone, as SetSecondaryContent takes it again below. The copy is
        // a snapshot: after a later SetContent this method has to be called again to carry the new
        // content over.
        const MLockerT<1> locker(ContentLock);
        copy = Content;
    }
    MContentData& data = copy.MakeWritable();
    data.TextColor = colour;
    data.ImageColor = colour;
    SetSecondaryContent(copy);
}

// --- Switching ------------------------------------------------------------------------------------------

bool MButton::IsOn() const
{
    // In a group the shared int names the selected member: with values 0, 1 and 2 and a stored 1,
    // the second button is on.
    if (ValueStorage != nullptr)
        return *ValueStorage == SwitchedValue;
    return Switched.Get() != 0;
}

void MButton::SetSwitched(char switched)
{
    // Without shared storage the argument is stored as it is, and an equal value causes no
    // repaint.
    if (ValueStorage == nullptr) {
        if (Switched.Get() == switched)
            return;
        *Switched.Used() = switched;
        Invalidate();
        return;
    }
    // In a group the argument is not consulted: a call selects this member, or deselects it if it
    // is selected and Unswitchable is set. A button with value 2 then changes a stored 2 to
    // UnswitchedValue, -1 by default. Callers wanting to restore "off" must therefore not call at
    // all, as in LoadState.
    if (*ValueStorage == SwitchedValue) {
        if (!HasButtonFlag(Unswitchable))
            return;
        *ValueStorage = UnswitchedValue;
        Invalidate();
        return;
    }
    // The member selected so far repaints as off.
    for (MButton* b = NextInGroup; b != nullptr && b != this; b = b->NextInGroup)
        if (b->SwitchedValue == *ValueStorage)
            b->Invalidate();
    *ValueStorage = SwitchedValue;
    // The loop above must run before the new value is stored, since it finds the old member by the
    // old value. It ends at null or on returning to this button, so a ring of members does not
    // loop forever.
    Invalidate();
}

void MButton::ToggleSwitched()
{
    if (ValueStorage != nullptr) {
        // The 1 has no meaning here; SetSwitched decides from the stored value whether to select
        // or deselect.
        SetSwitched(1);
        return;
    }
    *Switched.Used() = Switched.Get() != 0 ? 0 : 1;
    Invalidate();
}

void MButton::SetSwitchedValue(int value)
{
    SwitchedValue = value;
    Invalidate();
}

void MButton::SetUnswitchedValue(int value)
{
    UnswitchedValue = value;
    Invalidate();
}

void MButton::SetValueStorage(int* storage)
{
    // The int is not owned and is read whenever the state is asked for, so it must outlive its use
    // here. Null returns the button to its own Switched state.
    ValueStorage = storage;
    Invalidate();
}

void MButton::SetShowBackground(char show)
{
    // Without a background, PaintBackground draws just the highlight for a hot or pressed button.
    ControlType = show != 0 ? MControlType::Button : MControlType::NoBackground;
}

void MButton::SetDefault()
{
    SetButtonFlag(IsDefaultButton, true);
    Font = MStdFont::Bold;
    // The index test keeps the button from being listed twice when SetDefault is called again.
    if (Window != nullptr && MGuiDetail::IndexOf(Window->DefaultButtons, this) < 0)
        Window->DefaultButtons.Add(this);
}

// --- Pushing and clicking -----------------------------------------------------------------------------

bool MButton::Push(const MVector2DT<int>&)
{
    // Accepts the press. Answering false makes Event drop PushedByMouse, and the release then does
    // not click.
    return true;
}

// Nothing happens on the way down: the Return key clicks on release, in UnpushKey.
void MButton::PushKey(const MVector2DT<int>&) {}

void MButton::UnpushKey(const MVector2DT<int>& position)
{
    // A key has no place on the button, so the hit test of Unpush is left out.
    Click(position);
}

void MButton::Unpush(const MVector2DT<int>& position)
{
    // Event positions are absolute; VisibleRect and the circle below are relative to the button.
    const MVector2DT<int> local{position.x - AbsolutePosition.x, position.y - AbsolutePosition.y};
    // Releasing outside the visible part cancels the click, which lets the user drag off a button
    // pressed by mistake.
    if (local.x < VisibleRect.left || local.x > VisibleRect.right || local.y < VisibleRect.top ||
        local.y > VisibleRect.bottom)
        return;
    if (HasFlag(F::RoundShape)) {
        // A collapsed button is tested with its collapsed height and the larger of the two widths.
        const MVector2DT<int> size =
            IsCollapsed() ? MVector2DT<int>{std::max(Size.x, CollapsedSize.x), CollapsedSize.y} : Size;
        const int64_t dx = local.x - size.x / 2;
        const int64_t dy = local.y - size.y / 2;
        // The circle fits the shorter side. For 40 x 30 the centre is 20, 15 and the radius 15: a
        // release at 32, 24 gives 144 + 81 = 225 and clicks, one at 33, 24 gives 250 and does not.
        // The 64-bit type keeps the squares from overflowing.
        const int64_t radius = std::min(size.x, size.y) / 2;
        if (dx * dx + dy * dy > radius * radius)
            return;
    }
    Click(position);
}

void MButton::Click(const MVector2DT<int>& position)
{
    // Toggling comes first, so both events find the new state.
    if (HasButtonFlag(Switchable) && HasButtonFlag(ToggleOnClick))
        ToggleSwitched();
    MOnNotifyParams change;
    change.control = this;
    // Raised on each click, also when the button cannot be switched.
    OnChange.Execute(MEventProcessor::Global(), change);
    MOnClickParams click;
    click.control = this;
    click.position = position;
    if (ModalValue == MModalValue::None) {
        OnButtonClick.Execute(MEventProcessor::Global(), click);
        return;
    }
    // The handler may delete this button or its whole window.
    MControl* window = Window;
    // Window and result are read before the handlers run, as no member may be touched afterwards.
    // A handler that changes ModalValue therefore affects the next click, not this one.
    const MModalValue::Enum result = static_cast<MModalValue::Enum>(ModalValue);
    const MControlWatch windowAlive(window);
    // Run at once instead of through the event processor, because EndModal must come after the
    // handlers.
    OnButtonClick.ExecuteImmediately(click);
    if (windowAlive.IsAlive() && window->HasFlag(F::HasSystemWindow))
        window->EndModal(result);
}

// --- Events -----------------------------------------------------------------------------------------------

int MButton::Event(const MSystemEventParams& params)
{
    switch (params.Type) {
    case MSystemEventType::LMouseButtonDown:
    case MSystemEventType::LMouseButtonDblClick: {
        const uint8_t held =
            params.Buttons & (MButtonBits::Command | MButtonBits::Option | MButtonBits::Shift);
        // Command and Option together, without Shift, swallow the press: the event counts as
        // handled, but no pushed bit is set and the release does nothing.
        if (held == (MButtonBits::Command | MButtonBits::Option))
            return 1;
        // Set before Push, so that the button already reports itself as pressed while Push runs.
        SetButtonFlag(PushedByMouse, true);
        // Push may delete the button, so the flag and the repaint below depend on it still being
        // alive.
        const MControlWatch self(this);
        if (!Push(params.Position) && self.IsAlive())
            SetButtonFlag(PushedByMouse, false);
        if (self.IsAlive())
            Invalidate();
        return 1;
    }
    case MSystemEventType::LMouseButtonUp:
        // A release counts only after a press this button accepted, not when the pointer was
        // pressed elsewhere and dragged here.
        if (HasButtonFlag(PushedByMouse)) {
            SetButtonFlag(PushedByMouse, false);
            Initialize();
            // Comes last because the click may delete the button; the pushed bit is already
            // cleared by then.
            Unpush(params.Position);
        }
        return 1;
    case MSystemEventType::KeyDown:
        if (params.KeyCode != kReturn)
            break;
        SetButtonFlag(PushedByKey, true);
        Initialize();
        PushKey(params.Position);
        return 1;
    case MSystemEventType::KeyUp:
        if (params.KeyCode != kReturn)
            break;
        if (HasButtonFlag(PushedByKey)) {
            SetButtonFlag(PushedByKey, false);
            Initialize();
        }
        UnpushKey(params.Position);
        return 1;
    default:
        break;
    }
    return MControl::Event(params);
}

int MButton::PostEvent(const MSystemEventParams& params)
{
    if (params.KeyCode == kReturn && params.Type == MSystemEventType::KeyDown) {
        // Here PushKey runs before the bit is set, so the button must be known to be alive before
        // its flags are written.
        const MControlWatch self(this);
        PushKey(params.Position);
        if (!self.IsAlive())
            return 1;
        SetButtonFlag(PushedByKey, true);
        Initialize();
        return 1;
    }
    if (params.KeyCode == kReturn && params.Type == MSystemEventType::KeyUp) {
        SetButtonFlag(PushedByKey, false);
        Initialize();
        UnpushKey(params.Position);
        return 1;
    }
    return MControl::PostEvent(params);
}

int MButton::GetCursor(MVector2DT<int>, MCursor**)
{
    return MStdCursor::Link;
}

MControlState::Set MButton::GetControlState()
{
    // The base's Pressed bit is dropped and decided anew: a button that is on looks pressed even
    // when nobody holds it.
    MControlState::Set state = MControl::GetControlState() & ~MControlState::Pressed;
    if (IsOn() || HasButtonFlag(PushedByMouse | PushedByKey))
        state |= MControlState::Pressed;
    return state;
}

void MButton::InitializeControl()
{
    MControl::InitializeControl();
    // Forgets a press in progress, so a later mouse release finds no PushedByMouse and does not
    // click.
    SetButtonFlag(PushedByMouse | PushedByKey, false);
}

// --- Painting ---------------------------------------------------------------------------------------------

bool MButton::PaintBackground(MDrawer& drawer)
{
    if (ControlType != MControlType::NoBackground) {
        // The tint is set at each paint, so it follows the shared value without being told of
        // changes: green for on, red for off.
        if (HasButtonFlag(Switchable) && HasButtonFlag(ButtonColored))
            Colorize = IsOn() ? MColor(0, 255, 0, 255) : MColor(255, 0, 0, 255);
        return MControlContent::PaintBackground(drawer);
    }
    if (HighlightOpacity == 0)
        return true;
    const MControlState::Set state = GetControlState();
    const bool active = IsPressed(state);
    // Inversion follows the press just at full active opacity; with a fainter highlight the flag
    // is left as it was.
    if (ActiveHighlightOpacity == 255)
        SetFlag(F::InvertToggle, active);
    // The low bit is the wanted inversion, and the toggle is set where it differs from the
    // Inverted flag: an override of 1 on a control already inverted clears the toggle.
    if (InvertOverride >= 0)
        SetFlag(F::InvertToggle, ((InvertOverride & 1) != 0) != HasFlag(F::Inverted));
    MColor colour = drawer.GetColor(MStdColor::Shape);
    int alpha = colour.Alpha;
    if (active) {
        if (ActiveHighlightOpacity == 0)
            return true;
        // Adding 1 before the shift keeps full values full: 255 with opacity 255 stays 255, and
        // with 128 becomes 128.
        alpha = ((alpha + 1) * ActiveHighlightOpacity) >> 8;
        // The contrast colour: dark colours brightened to full, light ones black.
        const int m = std::max({colour.Red, colour.Green, colour.Blue});
        // Scales the largest channel to 255 and keeps the hue: 64, 32, 0 becomes 255, 127, 0.
        // Black has no hue to scale and would divide by zero, so it turns white.
        if (m < 128) {
            const auto lift = [m](uint8_t c) { return static_cast<uint8_t>(m == 0 ? 255 : c * 255 / m); };
            colour = MColor(lift(colour.Red), lift(colour.Green), lift(colour.Blue), colour.Alpha);
        } else {
            colour = MColor(0, 0, 0, colour.Alpha);
        }
        alpha = ((alpha + 1) * 230) >> 8;
    } else {
        // Hovering gives a faint tint, 30 for an opaque shape colour against 230 when pressed; at
        // rest nothing is drawn.
        alpha = (state & MControlState::Hot) != 0 ? ((alpha + 1) * 30) >> 8 : 0;
    }
    const uint8_t final = static_cast<uint8_t>(((alpha + 1) * HighlightOpacity) >> 8);
    if (final == 0)
        return true;
    const MVector2DT<int> size = GetEffectiveSize();
    // The rectangle's edges are inclusive, hence size minus 1.
    drawer.FillRectangle({0, 0, size.x - 1, size.y - 1}, MColor(colour.Red, colour.Green, colour.Blue, final),
                         MColorOp::AlphaBlend);
    return true;
}

// --- Definitions and state --------------------------------------------------------------------------------

void MButton::LoadDefinition(MXmlItem& element)
{
    MControlContent::LoadDefinition(element);
    if (element.HasAttribute(kDefaultAttribute) && element.GetAttribute().GetInt32() != 0)
        SetDefault();
    // Changes a flag only if its attribute is present, so defaults survive. HasAttribute also
    // selects the attribute that GetAttribute reads, so the two calls must stay together. Just the
    // low bit counts: 2 reads as off.
    const auto bit = [&](const char* name, uint16_t flag) {
        if (element.HasAttribute(MStringAndHashT<24>(MStringT<60>(name))))
            SetButtonFlag(flag, (element.GetAttribute().GetInt8() & 1) != 0);
    };
    // The flags are read before "switched", because SetSwitched consults Unswitchable.
    bit("switchable", Switchable);
    bit("unswitchable", Unswitchable);
    bit("buttoncolored", ButtonColored);
    if (element.HasAttribute("switched"))
        SetSwitched(static_cast<char>(element.GetAttribute().GetInt8()));
    if (element.HasAttribute("switchedvalue"))
        SetSwitchedValue(element.GetAttribute().GetInt32());
    if (element.HasAttribute("unswitchedvalue"))
        SetUnswitchedValue(element.GetAttribute().GetInt32());
    if (element.HasAttribute("modalvalue")) {
        const int value = MModalValue::ParseString(element.GetAttribute().GetString());
        // An unknown name parses to a negative number and leaves the button without a modal
        // result.
        ModalValue = value < 0 ? MModalValue::None : value;
    }
    if (element.HasAttribute("showbackground"))
        SetShowBackground(element.GetAttribute().GetInt8() != 0 ? 1 : 0);
}

bool MButton::SaveState(MXmlItem& state)
{
    bool written = MControlContent::SaveState(state);
    // A button that can neither switch nor belong to a group adds nothing and passes on the base's
    // answer.
    if (ValueStorage == nullptr && !HasButtonFlag(Switchable))
        return written;
    MVariant switched;
    // A group member saves whether it is selected, not the shared value; a button of its own saves
    // its raw state.
    switched.SetInt8(static_cast<int8_t>(ValueStorage != nullptr ? (IsOn() ? 1 : 0) : Switched.Get()));
    state.SetAttribute("switched", switched);
    return true;
}

void MButton::LoadState(MXmlItem& state)
{
    MControlContent::LoadState(state);
    if (ValueStorage != nullptr) {
        // Just the member saved as selected acts. A saved 0 must not reach SetSwitched, which
        // would select this member.
        if (state.HasAttribute("switched") && state.GetAttribute().GetInt32() != 0)
            SetSwitched(1);
        return;
    }
    if (!HasButtonFlag(Switchable))
        return;
    // A missing attribute keeps the present state.
    SetSwitched(state.HasAttribute("switched") ? static_cast<char>(state.GetAttribute().GetInt8())
                                               : Switched.Get());
}

// --- Accepting files ------------------------------------------------------------------------------------

MControlAcceptFilesT<MButton>::MControlAcceptFilesT(MControl& parent, const MStringT<60>& name)
    : MButton(parent, name, MContent())
{
    SetFlag2(F2::AcceptsFiles, true);
    // The window (always top-level here) becomes a drop target.
    if (Window != nullptr)
        Window->SetFlag2(F2::AcceptsFiles, true);
}

bool MControlAcceptFilesT<MButton>::AcceptFiles(MStringList& files)
{
    // An empty list or a disabled button refuses the files before any handler runs.
    if (files.GetCount() == 0 || !IsEnabled())
        return false;
    MOnItemParams<MStringList*> params;
    params.control = this;
    // Handlers get a pointer to the caller's list, so a change made by one is seen by the next and
    // by the caller.
    params.item = &files;
    // Run here rather than through the event, whose answer is true as soon as one handler
    // returned: a handler that threw means the files were not taken.
    bool taken = true;
    const int count = OnAcceptFiles.GetHandlerCount();
    // The count taken at the start leaves out handlers added during the loop, and the fresh count
    // stops the index from running past the end if a handler removes some.
    for (int i = 0; i < count && i < OnAcceptFiles.GetHandlerCount(); ++i) {
        // Kept as a local copy, so the call does not depend on the list entry if the handler
        // unregisters itself.
        const auto handler = OnAcceptFiles.GetHandler(i);
        // The try is inside the loop, so one failure does not stop the others: if the second of
        // three handlers throws, the third still runs and the answer is false. Without handlers
        // the answer is true.
        try {
            handler.Call(params);
        } catch (const MException&) {
            taken = false;
        } catch (...) {
            MFATALEXCEPTION(
                MStringT<60>::Format("SYSTEM EXCEPTION! {0}").arg("MControlAcceptFilesT::AcceptFiles"));
            taken = false;
        }
    }
    return taken;
}
