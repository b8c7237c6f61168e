#include "gui/controls/MCaptionButton.h"

#include "gui/core/MControl.h"
#include "io/MVariant.h"
#include "xml/MXmlItem.h"

namespace {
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
    if (state.HasAttribute(MStringAndHashT<24>(ID)))
        value = static_cast<char>(state.GetAttribute().GetInt32());
    Switched.Apply(MTypeStorage<char, char>::Value(value != 0 ? 1 : 0));
}

MCaptionButtonEnable::MCaptionButtonEnable(MTypeStorage<char, char> state, MControl* target, char flagMode,
                                           const MContent& content)
    : MCaptionButton("Enable", content, 1, state), Target(target), FlagMode(flagMode)
{
    // The switch stays usable while the controls it governs are disabled.
    CaptionFlags = static_cast<uint16_t>((CaptionFlags & ~FollowsSubControlsEnabled) | FullOpacity);
    Order = 10;
    ApplyState();
    OnClick.Add(this, &MCaptionButtonEnable::OnClickHandler);
}

void MCaptionButtonEnable::InitializeControl()
{
    ApplyState();
}

void MCaptionButtonEnable::OnClickHandler(MOnItemParams<MCaptionButton*>&)
{
    if (Target == nullptr)
        return;
    ApplyState();
    Target->Initialize();
}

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
