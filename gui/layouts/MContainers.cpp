#include "gui/layouts/MContainers.h"

namespace F = MControlFlags;

MDisplayContainer::MDisplayContainer(MControl& parent, const MStringT<60>& id) : MControl(parent, id)
{
    ControlType = MControlType::Display;
    // It shows no focus: Tab goes on to the controls it holds.
    SetFlag(F::TabStop, false);
}

MEditorContainer::MEditorContainer(MControl& parent, const MStringT<60>& id) : MControl(parent, id)
{
    ControlType = MControlType::Editor;
}

MContainer::MContainer(MControl& parent, const MStringT<60>& id) : MControl(parent, id)
{
    ControlType = MControlType::Empty;
    SetFlag(F::TabStop, false);
    SetFlag(F::Inert | F::UseParentHelp | F::HelpIncludesParts, true);
}

void MContainer::OnCollapsedChanged()
{
    MOnNotifyParams unused;
    OnChangeForward(unused);
}

MSpacer::MSpacer(MControl& parent, const MStringT<60>& id, MVector2DT<int> size) : MControl(parent, id)
{
    ControlType = MControlType::Empty;
    SetFlag(F::TabStop, false);
    MinClientSize = size;
    LayoutRatio = {0, 0};
}
