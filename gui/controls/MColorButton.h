#pragma once

#include "gui/controls/MButton.h"
#include "kernel/MColor.h"
#include "kernel/MTypeStorage.h"

/// A button showing one colour as a framed swatch; the colour is its own or a caller's variable.
/// The frame is the style's shape colour and the swatch takes that colour's alpha. GUI thread
/// only.
class MColorButton : public MButton
{
public:
    using Storage = MTypeStorage<MColor, MColor>;

    /// An own colour takes the argument's value (white for an empty argument); a binding uses
    /// the caller's variable.
    MColorButton(MControl& parent, const MStringT<60>& name, const Storage& colour);
    ~MColorButton() override;

    MColor GetColorValue() const { return Color.Get(); }
    /// Sets the colour; a change repaints.
    void SetColorValue(MColor colour);

    /// "color": eight or six hexadecimal digits.
    void LoadDefinition(MXmlItem& element) override;
    void GetMinimalClientAreaSize(int& width, int& height) override;
    void Paint(MDrawer& drawer) override;
    bool SaveState(MXmlItem& state) override;
    void LoadState(MXmlItem& state) override;

    Storage Color;
};
