/*
 * Provides two containers that stay out of tab order: one that can show the style's panel
 * background, and one that paints its own rounded, coloured rectangle and reacts to a left press.
 * The coloured one computes its fill through a single helper, used both for painting and for
 * reporting the colour, so the two agree in their arithmetic. A press goes from the event handler
 * to the click method, which changes toggle state and fill settings that the next paint reads, or
 * calls the link callback.
 */
#include "gui/controls/MPanel.h"

#include "graphics/MDrawer.h"
#include "graphics/MRectangleDrawParams.h"
#include "gui/controls/MButton.h"
#include "gui/layouts/MLayoutSide.h"

#include <algorithm>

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

// The help flags stay as the constructor chose them: a panel built without background keeps using
// its parent's help after this turns the background on.
void MPanel::SetShowBackground(char showBackground)
{
    ControlType = showBackground != 0 ? MControlType::Panel : MControlType::Empty;
}

void MPanel::OnCollapsedChanged()
{
    MOnNotifyParams unused;
    OnChangeForward(unused);
}

// --- Coloured container --------------------------------------------------------------------------

namespace {

/// The colour painted for an own colour, a standard colour and an opacity, the standard colours
/// as colourOf gives them; an own colour is dimmed as the shape colour is.
template <class ColourOf>
MColor EffectiveContainerColor(ColourOf colourOf, MColor own, int32_t standard, uint8_t opacity)
{
    if (own.Alpha != 0) {
        const int shape = colourOf(MStdColor::Shape).Alpha;
        // Own opacity first, then the shape colour's alpha; the +1 lets 255 count as full
        // strength. Alpha 255, opacity 55 and shape 128 give 256 * 55 >> 8 = 55, then 56 * 128 >>
        // 8 = 28.
        own.Alpha = static_cast<uint8_t>(((((own.Alpha + 1) * opacity) >> 8) + 1) * shape >> 8);
        return own;
    }
    // The clamp keeps the cast inside 0..4. A standard colour brings its own alpha from colourOf,
    // so only the opacity is applied: alpha 255 at opacity 16 gives 16.
    MColor c = colourOf(static_cast<MStdColor::Enum>(std::clamp(standard, 0, 4)));
    c.Alpha = static_cast<uint8_t>(((c.Alpha + 1) * opacity) >> 8);
    return c;
}

} // namespace

MContainerColored::MContainerColored(MControl& parent, const MStringT<60>& id, char helpButton)
    : MControl(parent, id)
{
    ControlType = MControlType::NoBackground;
    LayoutBorder = {4, 4};
    SetFlag(F::Inert | F::UseParentHelp | F::HelpIncludesParts, true);
    // With ShowsPressed off, Click takes the link branch until the flag is set.
    SetFlag(F::TabStop | F::ShowsPressed, false);
    if (helpButton != 0)
        AddHelpButton();
}

void MContainerColored::Paint(MDrawer& drawer)
{
    const MVector2DT<int> size = GetEffectiveSize();
    MRectangleDrawParams params;
    // The corners are inclusive, hence the -1: a size of 200 by 100 gives {0, 0, 199, 99}.
    params.Rect = {0, 0, size.x - 1, size.y - 1};
    params.BorderOp = params.FillOp = MColorOp::AlphaBlend;
    params.BorderWidth = BorderWidth;
    params.CornerSize = CornerRadius;
    const auto colourOf = [&drawer](MStdColor::Enum c) { return drawer.GetColor(c); };
    params.BorderColor = EffectiveContainerColor(colourOf, BorderColor, BorderStdColor, BorderOpacity);
    params.FillColor = params.FillColor2 =
        EffectiveContainerColor(colourOf, FillColor, FillStdColor, FillOpacity);
    params.GradientType = MGradientType::VerticalDouble;
    params.CornerType = MCornerType::Round;
    drawer.PaintRectangle(params);
}

MColor MContainerColored::GetPaintedFill()
{
    return EffectiveContainerColor([this](MStdColor::Enum c) { return GetColor(c); }, FillColor, FillStdColor,
                                   FillOpacity);
}

int MContainerColored::Event(const MSystemEventParams& params)
{
    if (params.Type == MSystemEventType::LMouseButtonDown) {
        Click(0);
        return 1;
    }
    return MControl::Event(params);
}

void MContainerColored::OnCollapsedChanged()
{
    MOnNotifyParams unused;
    OnChangeForward(unused);
}

void MContainerColored::Click(char force)
{
    if (HasFlag(F::ShowsPressed)) {
        // A non-zero force can only switch on; switching off needs a call with force 0 while the
        // state is 1.
        ToggleState = force != 0 ? 1 : (ToggleState == 0 ? 1 : 0);
        if (OnToggle != nullptr)
            OnToggle(*this, force);
        // Set after OnToggle, so the callback sees the new ToggleState with the old fill, and a
        // fill colour or opacity it writes here is replaced. An own FillColor with alpha still
        // hides the standard colour, but takes the new opacity.
        FillStdColor = ToggleState != 0 ? MStdColor::Green : MStdColor::Shape;
        FillOpacity = ToggleState != 0 ? 55 : 16;
        return;
    }
    if (OnLink != nullptr) {
        // OnLink takes a mutable reference, so it gets a local copy and cannot alter LinkText.
        MStringT<60> text = LinkText;
        OnLink(text);
    }
}

void MContainerColored::AddHelpButton()
{
    // Undoes the constructor's choice of the parent's help, so that the button opens help for this
    // container itself.
    SetFlag(F::UseParentHelp | F::HelpIncludesParts, false);
    auto* button = new MButton(*this, "Help", MContent(MStdIcon::Help, MSet<unsigned char>()));
    button->LayoutRatio.x = 0;
    button->ControlType = MControlType::NoBackground;
    button->OnButtonClick.Add(this, &MContainerColored::OnHelpButton);
    auto* strip = new MLayoutTop(*this);
    strip->RegisterControl(*button);
    button->LayoutSpan = 0;
}

void MContainerColored::OnHelpButton(MOnClickParams& params)
{
    OnControlHelpHandler(params);
}
