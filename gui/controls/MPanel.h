#pragma once

#include "gui/core/MControl.h"

/// A container that may paint the style's panel background ("panel"): control type "panel"
/// with the background; without it exactly an MContainer. A change of its collapsed state
/// raises its OnChange through the global event processor.
class MPanel : public MControl
{
public:
    MPanel(MControl& parent, const MStringT<60>& id, char showBackground);
    /// Control type "panel" when set, else "empty"; nothing else changes.
    void SetShowBackground(char showBackground);
    void OnCollapsedChanged() override;
};
