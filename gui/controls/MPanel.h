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

class MDrawer;

/// A panel that paints a rounded, filled and framed rectangle and reacts to a left press: in
/// toggle mode (ShowsPressed) it switches a selected look, otherwise it hands LinkText to
/// OnLink. Colours are its own when their alpha is not 0, else standard colours of the style.
class MContainerColored : public MControl
{
public:
    /// With helpButton a help button in a top strip opens the container's own help.
    MContainerColored(MControl& parent, const MStringT<60>& id, char helpButton);
    void Paint(MDrawer& drawer) override;
    /// The fill colour with its opacity, as Paint lays it.
    MColor GetPaintedFill() override;
    /// A left press clicks (and is handled); everything else as any control.
    int Event(const MSystemEventParams& params) override;
    void OnCollapsedChanged() override;
    /// Toggle mode: ToggleState becomes 1 with force, else flips; OnToggle is told; the fill
    /// becomes green at 55 when on, the shape colour at 16 when off. Link mode: OnLink gets a
    /// copy of LinkText. Neither repaints nor fires events.
    virtual void Click(char force);

private:
    void AddHelpButton();
    void OnHelpButton(MOnClickParams& params);

public:
    void (*OnToggle)(MContainerColored& container, char force) = nullptr;
    void (*OnLink)(MStringT<60>& text) = nullptr;
    int32_t FillStdColor = MStdColor::Shape;
    int32_t BorderStdColor = MStdColor::Shape;
    uint8_t FillOpacity = 255;
    uint8_t BorderOpacity = 0;
    MColor FillColor{0, 0, 0, 0};
    MColor BorderColor{0, 0, 0, 0};
    int32_t BorderWidth = 0;
    int32_t CornerRadius = 0;
    uint8_t ToggleState = 0;
    MStringT<60> LinkText;
};
