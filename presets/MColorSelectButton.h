#pragma once

#include "gui/controls/MColorButton.h"

/// A colour button that, when clicked, opens a colour editor in a modal window titled "Select
/// a color": the button follows every change live, keeps the chosen colour on Ok and restores
/// the old one otherwise. GUI thread only.
class MColorSelectButton : public MColorButton
{
public:
    MColorSelectButton(MControl& parent, const MStringT<60>& name, const Storage& colour);
    ~MColorSelectButton() override;

    /// The button's click, then the modal editor; queues OnChange when the editor has closed.
    void Click(const MVector2DT<int>& position) override;
    /// The editor changed: the button takes its colour; OnChange is queued in every case.
    void OnEditorChange(MOnNotifyParams& params);

    /// The control that "colorselectbutton" makes under parent: an own colour of opaque white.
    static MControl* MakeForDefinition(MControl& parent);
};
