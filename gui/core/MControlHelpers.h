#pragma once

#include "gui/core/MControl.h"
#include "gui/layouts/MLayoutGrid.h"

/// A label beside control, built under owner: into owner's last layout, or a new grid of two
/// columns when owner has none. The label (id: control's ID + "Label", no share of the spare
/// room) comes first and becomes the control's companion, so it is enabled, disabled, shown and
/// hidden with it; the control takes the spare width. Label is any control class constructed as
/// Label(parent, id, content).
template <class Label, class Content>
Label& MControl::CreateLabelForControl(const Content& content, MControl& control)
{
    MControl& owner = *this;
    MLayout* layout = owner.Layouts.GetCount() > 0 ? owner.Layouts[owner.Layouts.GetCount() - 1] : nullptr;
    if (layout == nullptr)
        layout = new MLayoutGrid(owner, 2, 0);
    MStringT<60> id = control.ID;
    id << MStringT<60>("Label");
    Label* label = new Label(owner, id, content);
    label->LayoutRatio = {0, 0};
    layout->Add(*label);
    control.LayoutRatio.x = 100;
    control.Companion = label;
    layout->Add(control);
    return *label;
}
