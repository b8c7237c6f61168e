#pragma once

#include "graphics/MDrawer.h"
#include "gui/core/MControl.h"
#include "gui/core/MStyle.h"

#include <utility>

/// A drawer bound to a control, its state and the painting style: the style queries go to the
/// style with that control and state; drawing is the extended class's (a sub-area MDrawer or the
/// software drawer). Instantiated over MDrawer and MDrawerToMBitmap. Borrows the control (may be
/// null) and the style, which outlive it. One thread at a time.
template <class Base>
class MDrawerUsingStyle : public Base
{
public:
    /// Bound to control, state and style; the remaining arguments make the extended drawer.
    template <class... BaseArgs>
    MDrawerUsingStyle(MControl* control, MControlState::Set state, MStyle* style, BaseArgs&&... baseArgs)
        : Base(std::forward<BaseArgs>(baseArgs)...), Control(control), State(state), Style(style)
    {}
    /// Bound to the control as it paints: its window's style, its state and, with its
    /// text-shadow flag, the style's shadow alpha for it.
    template <class... BaseArgs>
    explicit MDrawerUsingStyle(MControl& control, BaseArgs&&... baseArgs)
        : Base(std::forward<BaseArgs>(baseArgs)...), Control(&control), State(control.GetControlState()),
          Style(&control.GetWindowStyle())
    {
        if (control.HasFlag(MControlFlags::TextShadow))
            this->SetTextShadowAlpha(Style->GetTextShadowAlpha(control));
    }
    ~MDrawerUsingStyle() override = default;

    MAlphaMask& GetIcon(MStdIcon::Enum icon) override { return Style->GetIcon(icon, Control, State); }
    MBitmap& GetBitmap(MStdBitmap::Enum bitmap) override { return Style->GetBitmap(bitmap, Control, State); }
    /// -1 stands for the control's own font, "normal" without a control.
    MFont& GetFont(MStdFont::Enum font) override
    {
        if (font == -1)
            font = Control != nullptr ? static_cast<MStdFont::Enum>(Control->Font) : MStdFont::Normal;
        return Style->GetFont(font, Control, State);
    }
    MColor GetColor(MStdColor::Enum colour) override { return Style->GetColor(colour, Control, State); }
    MColor AdjustColor(MColor colour) override { return Style->AdjustColor(colour, Control, State); }
    MColor GetTextColor(MStdColor::Enum colour, uint8_t opacity = 255) override
    {
        return Style->GetTextColor(colour, Control, State, Backdrop, opacity);
    }
    MColor GetBackdrop() const override { return Backdrop; }
    void SetBackdrop(MColor backdrop) override { Backdrop = backdrop; }
    int GetMetrics(MStyleMetrics::Enum metric) override { return Style->GetMetrics(metric); }
    int ConvertStandardX(int length) override { return Style->ConvertStandardX(length); }
    int ConvertStandardY(int length) override { return Style->ConvertStandardY(length); }
    MControlState::Set GetControlState() const override { return State; }
    void SetControlState(MControlState::Set state) override { State = state; }

    MControl* Control;
    MControlState::Set State;
    MStyle* Style;
    MColor Backdrop; ///< alpha 0: the control's own
};
