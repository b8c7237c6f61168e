/*
 * Holds the description of a caption bar button and writes it onto the real button control
 * whenever the caption is laid out. Switched and Secondary are bound rather than copied, so the
 * control and its description work on one shared char. The enable switch builds on this: it
 * carries its char over to a target control at construction, at initialisation and after a click.
 */
#include "gui/controls/MCaptionButton.h"

#include "gui/controls/MButton.h"
#include "gui/core/MControl.h"
#include "io/MVariant.h"
#include "xml/MXmlItem.h"

#include <algorithm>

namespace {
// Each call makes a separate content object. SetupButtonControl passes SecondaryContent on without
// a test, so that slot is created up front even if nobody fills it.
MContent FreshContent()
{
    MContent content;
    content.Create();
    return content;
}
} // namespace

MCaptionButton::MCaptionButton(const MStringT<60>& id, const MContent& content, char isSwitch,
                               MTypeStorage<char, char> state)
    : Content(content), SwitchedContent(FreshContent()), SecondaryContent(FreshContent()),
      AdaptiveContent(FreshContent()), Switched(state), ID(id)
{
    Secondary.Apply(MTypeStorage<char, char>::Value(0));
    // The starting flags 0x1d3 hold Visible, Enabled, FollowsSubControlsEnabled, ToggleOnClick,
    // HelpToParent and AutoSize; a switch adds 0x20, giving 0x1f3.
    if (isSwitch)
        CaptionFlags |= Switch;
}

// Members go in reverse order of declaration: the events first, the contents last.
MCaptionButton::~MCaptionButton() = default;

bool MCaptionButton::SaveState(MXmlItem& state)
{
    if ((CaptionFlags & Switch) == 0)
        return false;
    MVariant value;
    value.SetInt8(Switched.Get() != 0 ? 1 : 0);
    state.SetAttribute(MStringAndHashT<24>(ID), value);
    return true;
}

void MCaptionButton::LoadState(MXmlItem& state)
{
    if ((CaptionFlags & Switch) == 0)
        return;
    char value = Switched.Get();
    // GetAttribute takes no name and reads the attribute that HasAttribute has just found, so the
    // two calls must stay together.
    if (state.HasAttribute(MStringAndHashT<24>(ID)))
        value = static_cast<char>(state.GetAttribute().GetInt32());
    Switched.Apply(MTypeStorage<char, char>::Value(value != 0 ? 1 : 0));
}

void MCaptionButton::SetupButtonControl(MButton& button)
{
    namespace F = MControlFlags;
    const auto has = [this](uint16_t bit) { return (CaptionFlags & bit) != 0; };
    ButtonControl = &button;
    // A style that made the control keeps its own record there; only a bare slot takes the pointer.
    if (const MAttachedValue* kept = Tags.Find(kButtonControlTag);
        kept == nullptr || kept->GetObject() == nullptr)
        Tags.Set(kButtonControlTag).SetPointer(&button);
    button.Tags.Set(kCaptionButtonTag).SetPointer(this);
    button.SetContentUnsafe(Content);

    button.SetVisible(has(Visible) ? 1 : 0);
    // Without an owner the sub-controls count as enabled. With Enabled and
    // FollowsSubControlsEnabled set and the owner's bit off, the button is disabled; without the
    // follow flag it stays usable.
    const bool subControls = Owner == nullptr || Owner->HasFlag2(MControlFlags2::SubControlsEnabled);
    button.SetEnabled(has(Enabled) && (!has(FollowsSubControlsEnabled) || subControls) ? 1 : 0);
    if (has(NoBackground)) {
        button.ControlType = MControlType::NoBackground;
        button.ActiveHighlightOpacity = 0;
        button.HighlightOpacity = 0;
    } else {
        button.ControlType = MControlType::CaptionButton;
    }
    const bool isSwitch = has(Switch);
    button.SetButtonFlag(MButton::Switchable, isSwitch);
    if (isSwitch) {
        // Binds to the char that Switched really uses, its own or the program's, so a click on the
        // control is seen by IsSwitchedOn and SaveState with no copying back.
        button.Switched.Apply(MTypeStorage<char, char>::Binding(Switched.Used()));
        button.SetButtonFlag(MButton::ToggleOnClick, has(ToggleOnClick));
        button.SetButtonFlag(MButton::Unswitchable, has(Unswitchable));
        if (has(SwitchedContentOn))
            button.SetSwitchedContent(SwitchedContent);
        else
            button.DisableSwitchedContent();
    }
    button.SetFlag(F::HelpToParent, has(HelpToParent));
    // AutoSize only keeps the sizing flags the control already has; its absence clears them, and
    // nothing here sets them.
    if (!has(AutoSize))
        button.SetFlag(F::AutoDetectMinimalSize | F::ResetSizeOnReinitialize, false);
    button.SetFlag(F::UpperCase, has(UpperCaseText));
    button.SetButtonFlag(MButton::AdaptiveContentOn, has(AdaptiveContentOn));
    if (has(AdaptiveContentOn))
        button.SetAdaptiveContent(AdaptiveContent);
    button.ContentOpacity = has(FullOpacity) ? 255 : 180;
    button.PaintAlpha = has(FullOpacity) ? 255 : 180;
    button.SetFlag(F::TabStop | F::InControlStructure, false);
    button.SetSecondaryContent(SecondaryContent);
    button.Secondary.Apply(MTypeStorage<char, char>::Binding(Secondary.Used()));
    button.MinClientSize.x = MinClientWidth;
    button.MaximalSize.x = MaximalWidth;
    button.LayoutRatio.x = LayoutRatioX;
    button.Colorize = Colorize;
    button.SetHelpMessage(HelpText);
    button.SetFlag(F::UseParentHelp, has(UseOwnerHelp));
    // This method runs again at each layout, and a plain Add would make the handlers run several
    // times for one event.
    button.OnSystemEvent.AddAvoidDuplicates(&OnSystemEvent, &MEvent<MOnSystemEventParams>::OnEvent);
    if (Owner != nullptr)
        button.OnButtonClick.AddAvoidDuplicates(Owner, &MControl::OnCaptionButtonClickHandler);
}

// Sorts a copy, so the owner's own list keeps the order of adding. Keys 0, 10, 0 come out as
// first, third, second; the stable sort keeps the two zeros in place.
std::vector<MCaptionButton*> MCaptionButton::GetInShownOrder(const MControl& owner)
{
    std::vector<MCaptionButton*> buttons(owner.UserCaptionButtons.begin(), owner.UserCaptionButtons.end());
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](const MCaptionButton* a, const MCaptionButton* b) { return a->Order < b->Order; });
    return buttons;
}

MCaptionButtonEnable::MCaptionButtonEnable(MTypeStorage<char, char> state, MControl* target, char flagMode,
                                           const MContent& content)
    : MCaptionButton("Enable", content, 1, state), Target(target), FlagMode(flagMode)
{
    // The switch stays usable while the controls it governs are disabled.
    CaptionFlags = static_cast<uint16_t>((CaptionFlags & ~FollowsSubControlsEnabled) | FullOpacity);
    // Places the switch after buttons that keep the default key 0.
    Order = 10;
    ApplyState();
    OnClick.Add(this, &MCaptionButtonEnable::OnClickHandler);
}

void MCaptionButtonEnable::InitializeControl()
{
    ApplyState();
}

// Switched already holds the new state when OnClick is raised. It is applied first so that
// Initialize sets the target up with the new enabled state.
void MCaptionButtonEnable::OnClickHandler(MOnItemParams<MCaptionButton*>&)
{
    if (Target == nullptr)
        return;
    ApplyState();
    Target->Initialize();
}

// Flag mode changes only the SubControlsEnabled bit and leaves the target's own enabled state
// alone; the other mode passes the state to SetEnabled.
void MCaptionButtonEnable::ApplyState()
{
    if (Target == nullptr)
        return;
    const char state = Switched.Get();
    if (FlagMode)
        Target->SetFlag2(MControlFlags2::SubControlsEnabled, (state & 1) != 0);
    else
        Target->SetEnabled(state);
}
