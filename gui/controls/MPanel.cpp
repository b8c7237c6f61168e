#include "gui/controls/MPanel.h"

namespace F = MControlFlags;

MPanel::MPanel(MControl& parent, const MStringT<60>& id, char showBackground) : MControl(parent, id)
{
    SetFlag(F::TabStop, false);
    SetFlag(F::Inert, true);
    if (showBackground != 0) {
        ControlType = MControlType::Panel;
    } else {
        ControlType = MControlType::Empty;
        SetFlag(F::UseParentHelp | F::HelpIncludesParts, true);
    }
}

void MPanel::SetShowBackground(char showBackground)
{
    ControlType = showBackground != 0 ? MControlType::Panel : MControlType::Empty;
}

void MPanel::OnCollapsedChanged()
{
    MOnNotifyParams unused;
    OnChangeForward(unused);
}
