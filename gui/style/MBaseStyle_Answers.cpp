/*
 * Turns the tables Initialize fills (colours, state alphas, metrics, fonts, bitmaps) into answers
 * for one control in one state. For a colour, IsInverted picks the standard or contrast table and
 * StateFactor scales the alpha; GetTextColor then measures the result against the backdrop and may
 * change its side, tone or fade. AccentColor and GetBarMeterColor tint a shape colour in HSV. The
 * last part converts between outer size and client area using BorderOf and GetCaptionHeight, and
 * its methods must agree on which edge a caption replaces.
 */
#include "gui/controls/MControlValue.h"
#include "gui/core/MControl.h"
#include "gui/style/MBaseStyle.h"

#include <algorithm>

namespace {

/// c blended toward m with weight a (0 to 255); c's alpha stays.
MColor Blend(MColor c, MColor m, int a)
{
    // The two ends return early because mix cannot reach them exactly: its weights sum to 255 but
    // it divides by 256, so even 200 blended with 200 gives 199.
    if (a >= 255)
        return MColor(m.Red, m.Green, m.Blue, c.Alpha);
    if (a <= 0)
        return c;
    const auto mix = [a](int x, int y) { return static_cast<uint8_t>((x * (255 - a) + y * a) / 256); };
    return MColor(mix(c.Red, m.Red), mix(c.Green, m.Green), mix(c.Blue, m.Blue), c.Alpha);
}

// Equals the value (brightness) of the colour in HSV, without a full conversion.
uint8_t LargestChannel(MColor c)
{
    return std::max({c.Red, c.Green, c.Blue});
}

// The arguments are narrowed to bytes, so callers must keep them within 0 to 255.
MColor WithHSV(MColor c, int h, int s, int v)
{
    c.SetHSV(static_cast<unsigned char>(h), static_cast<unsigned char>(s), static_cast<unsigned char>(v));
    return c;
}

uint8_t ScaledAlpha(int alpha, float factor)
{
    // Clamped before the cast, since the factor comes from the style XML and may be above 1: 200
    // at 1.5 gives 255, where a bare conversion of 300 would not fit the byte.
    return static_cast<uint8_t>(std::clamp(static_cast<float>(alpha) * factor, 0.0f, 255.0f));
}

/// How much more contrast the other text colour of the pair must make to take a text's place.
constexpr double kClearlyBetter = 1.15;

// Guards the tables with one entry per control type; a type outside them gets a zero answer from
// the callers.
bool InRange(int type)
{
    return type >= 0 && type < 25;
}

} // namespace

float MBaseStyle::StateFactor(MControlState::Set state) const
{
    // The factors multiply, so a disabled alpha of 0.5 on a hovered control with 0.8 gives 0.4.
    // The product is not limited here; ScaledAlpha does that.
    float factor = (state & MControlState::Enabled) != 0 ? 1.0f : StateAlphas[0];
    if ((state & MControlState::Focused) != 0)
        factor *= StateAlphas[1];
    if ((state & MControlState::Hot) != 0)
        factor *= StateAlphas[2];
    if ((state & MControlState::Pressed) != 0)
        factor *= StateAlphas[3];
    return factor;
}

MBitmap& MBaseStyle::GetBitmap(MStdBitmap::Enum bitmap, MControl*, MControlState::Set)
{
    return Bitmaps[static_cast<size_t>(bitmap >= 0 && bitmap < 5 ? bitmap : 0)];
}

MFont& MBaseStyle::GetFont(MStdFont::Enum font, MControl* control, MControlState::Set)
{
    MFont& chosen = Fonts[static_cast<size_t>(font >= 0 && font < 8 ? font : 0)];
    // The flag is written into the shared font on each request, so it holds only until the next
    // request for the same font. Draw with the font before asking for it again for another
    // control.
    chosen.Capitals = UpperCase != 0 && (control == nullptr || control->HasFlag(MControlFlags::UpperCase));
    return chosen;
}

MColor MBaseStyle::GetColor(MStdColor::Enum c, MControl* control, MControlState::Set state)
{
    const int index = c >= 0 && c < 5 ? c : 0;
    // Without a control there is neither inversion nor dimming, whatever the state says.
    if (control == nullptr)
        return Colors[index];
    MColor colour = IsInverted(*control, state) ? ContrastColors[index] : Colors[index];
    colour.Alpha = ScaledAlpha(colour.Alpha, StateFactor(state));
    return colour;
}

MColor MBaseStyle::AdjustColor(MColor colour, MControl* control, MControlState::Set state)
{
    colour.Alpha = ScaledAlpha(colour.Alpha, StateFactor(state));
    const int v = LargestChannel(colour);
    const bool inverted = control != nullptr && IsInverted(*control, state);
    // t is the end of the brightness scale on which the shapes are drawn: 255 for light shapes
    // (largest channel 129 or more) on a control that is not inverted, or dark ones on an inverted
    // control, else 0.
    const int t = inverted != (LargestChannel(Colors[MStdColor::Shape]) >= 129) ? 255 : 0;
    // Only a colour far from that end is moved. With light shapes a brightness of 115 or less
    // becomes 255, with saturation capped at 128; with dark shapes 140 or more becomes 96. The hue
    // is kept in both cases.
    if (std::abs(v - t) >= 140) {
        unsigned char h = 0, s = 0, value = 0;
        colour.GetHSV(h, s, value);
        colour = WithHSV(colour, h, std::min<int>(s, 128), t == 255 ? 255 : 96);
    }
    return colour;
}

MColor MBaseStyle::GetTextColor(MStdColor::Enum c, MControl* control, MControlState::Set state,
                                MColor backdrop, uint8_t opacity)
{
    MColor colour = GetColor(c, control, state).Faded(opacity);
    if (control == nullptr)
        return colour;
    // A backdrop with alpha 0 means the caller does not know it, so the control is asked; if that
    // is transparent too, there is nothing to measure against and the plain colour stands.
    const MColor fill = backdrop.Alpha != 0 ? backdrop : GetBackdrop(*control);
    if (fill.Alpha == 0)
        return colour;
    // Text and shape turn with the inversion, which a painter up the parents decides by its own
    // fill; where what lies between (a tile's tint) leaves the text short of kTextContrast on the
    // fill it is drawn on, the other colour of the pair takes its place when it reads clearly
    // better: a light text's partly covered pixels lose more than a dark one's, so a small gain
    // of ratio does not pay.
    const int index = c >= 0 && c < 5 ? c : 0;
    // The same lookup as GetColor, but with the inversion given by the caller, so that both sides
    // of the pair can be compared.
    const auto colourOf = [this, state](bool inverted, int i) {
        MColor x = inverted ? ContrastColors[i] : Colors[i];
        x.Alpha = ScaledAlpha(x.Alpha, StateFactor(state));
        return x;
    };
    // Compared as if opaque, so the dimming of a disabled state does not influence which side of
    // the pair is chosen.
    const auto ratio = [fill](MColor x) {
        x.Alpha = 255;
        return MColor::GetContrastRatio(x, fill);
    };
    bool inverted = IsInverted(*control, state);
    // The text colour decides even when a shape or status colour was asked for, so that a text and
    // the shapes beside it change sides together. With a ratio of 3.0 the other side must exceed
    // 3.45; with 4.2 it must exceed 4.83, so 4.6 changes nothing.
    if (const double own = ratio(colourOf(inverted, MStdColor::Text));
        own < kTextContrast && ratio(colourOf(!inverted, MStdColor::Text)) > own * kClearlyBetter) {
        inverted = !inverted;
        colour = colourOf(inverted, index).Faded(opacity);
    }
    // The status colours keep their hue where they can. A faded text (a static, a check box's
    // label) fades, and dims when disabled, only as far as it reads; one at full opacity keeps
    // the state's dimming (a disabled button or menu item).
    if (c >= MStdColor::Red && c <= MStdColor::Blue) {
        // The direction follows the text colour after any change of side, so a status text is
        // adjusted toward the same side as ordinary text.
        const bool lighter =
            colourOf(inverted, MStdColor::Text).GetRelativeLuminance() > fill.GetRelativeLuminance();
        colour = colour.ReadableOn(fill, kTextContrast, lighter);
    }
    if (opacity == 255)
        return colour;
    // The table's alpha before state and opacity are applied: the limit up to which the fade may
    // be taken back.
    const uint8_t full = (inverted ? ContrastColors[index] : Colors[index]).Alpha;
    const bool disabled = (state & MControlState::Enabled) == 0;
    return colour.FadedReadableOn(fill, disabled ? kTextContrast : kFadedTextContrast, full);
}

MColor MBaseStyle::GetInactiveColor(MControl*)
{
    // Half the alpha, rounded to nearest: 255 gives 128 and 1 gives 1.
    MColor colour = MainColors[4];
    colour.Alpha = static_cast<uint8_t>((colour.Alpha * 128 + 128) / 256);
    return colour;
}

bool MBaseStyle::IsInverted(MControl& control, MControlState::Set)
{
    // Comparing the flags with != is an exclusive-or: both set cancel each other out.
    return control.HasFlag(MControlFlags::Inverted) != control.HasFlag(MControlFlags::InvertToggle);
}

int MBaseStyle::GetMetrics(MStyleMetrics::Enum metric)
{
    return metric >= 0 && metric < 50 ? Metrics[static_cast<size_t>(metric)] : 0;
}

uint8_t MBaseStyle::GetTextShadowAlpha(MControl& control)
{
    return InRange(control.ControlType)
               ? ContentRendering[static_cast<size_t>(control.ControlType)].TextShadowAlpha
               : 0;
}

// Works in three steps: tint the shape colour with main colour 3, tint it with the control's own
// colorize value, then scale the alpha. A negative colorize or alpha means that the control has no
// setting of its own and the metric applies.
MColor MBaseStyle::AccentColor(MControl& control, int colorize, int alpha, bool alwaysAlpha)
{
    const int k = colorize < 0 ? Metrics[MStyleMetrics::ValueButtonColorize] : colorize;
    MColor col = control.GetColor(MStdColor::Shape);
    unsigned char h = 0, s = 0, v = 0;
    if (k > 0) {
        col.GetHSV(h, s, v);
        // Saturation and value are raised to at least 64 so that a grey or nearly black shape can
        // show the accent's hue.
        col = WithHSV(col, h, s < 65 ? 64 : s, v < 65 ? 64 : v);
        MColor m = MainColors[3];
        // Adding 1 keeps full strength exact: alpha 255 with k 255 gives 255, and with k 128 gives
        // 128.
        m.Alpha = static_cast<uint8_t>(((m.Alpha + 1) * (k & 0xFF)) / 256);
        unsigned char mh = 0, ms = 0, mv = 0;
        m.GetHSV(mh, ms, mv);
        // The accent takes the shape's brightness first, so the blend shifts hue and saturation
        // but leaves the lightness nearly unchanged.
        m = WithHSV(m, mh, ms, LargestChannel(col));
        col = Blend(col, m, m.Alpha);
    }
    MColor z = control.GetColorizeValue();
    if (z.Alpha != 0) {
        unsigned char zh = 0, zs = 0, zv = 0;
        z.GetHSV(zh, zs, zv);
        col.GetHSV(h, s, v);
        // The colorize saturation is scaled by that of the colour so far: full saturation on a
        // colour with 100 gives 100, and a pure grey stays grey.
        z = WithHSV(z, zh, ((zs + 1) * s) / 256, LargestChannel(col));
        col = Blend(col, z, z.Alpha);
    }
    const int a = alpha < 0 ? Metrics[MStyleMetrics::ValueButtonAlpha] : alpha;
    // An alpha of 0 leaves the colour's alpha alone unless alwaysAlpha is set.
    if (alpha != 0 || alwaysAlpha)
        col.Alpha = static_cast<uint8_t>(((col.Alpha + 1) * (a & 0xFF)) / 256);
    return col;
}

MColor MBaseStyle::GetValueButtonColor(MControl& control)
{
    if (auto* value = dynamic_cast<MControlValue*>(&control))
        return AccentColor(control, value->ValueButtonColorize, value->ValueButtonAlpha, false);
    // Other controls pass zeros: no accent and an unchanged alpha, so only their colorize value
    // has an effect.
    return AccentColor(control, 0, 0, false);
}

MColor MBaseStyle::GetSelectorColor(MControl& selector)
{
    // A selector's own settings are the metrics' (both negative) until it sets them.
    return AccentColor(selector, -1, -1, true);
}

MColor MBaseStyle::GetBarMeterColor(MColor col)
{
    const int k = Metrics[MStyleMetrics::BarMeterColorize] & 0xFF;
    if (k == 0)
        return col;
    unsigned char h = 0, s = 0, v = 0;
    col.GetHSV(h, s, v);
    // The metric is the lower limit of brightness here, in place of the fixed 64 that AccentColor
    // uses; the tint comes from main colour 0.
    const int lightness = Metrics[MStyleMetrics::BarMeterMinLightness] & 0xFF;
    col = WithHSV(col, h, s < 65 ? 64 : s, std::max<int>(v, lightness));
    MColor m = MainColors[0];
    m.Alpha = static_cast<uint8_t>(((m.Alpha + 1) * k) / 256);
    unsigned char mh = 0, ms = 0, mv = 0;
    m.GetHSV(mh, ms, mv);
    m = WithHSV(m, mh, ms, LargestChannel(col));
    return Blend(col, m, m.Alpha);
}

// --- Client areas ------------------------------------------------------------------------------------

MVector2DT<int> MBaseStyle::BorderOf(MControl& control, char flag)
{
    if (control.IsTopLevel())
        return {Metrics[MStyleMetrics::WindowBorderSizeX], Metrics[MStyleMetrics::WindowBorderSizeY]};
    return GetBorderSize(static_cast<MControlType::Enum>(control.ControlType), flag);
}

void MBaseStyle::FinishClientRectangle(MControl& control, MRectT<int>& rect)
{
    // The caption height replaces the top border and is not added to it. Without a caption the
    // border set by the caller remains.
    if (control.CaptionType != MCaptionType::None)
        rect.top = GetCaptionHeight(static_cast<MControlType::Enum>(control.ControlType),
                                    static_cast<MCaptionType::Enum>(control.CaptionType),
                                    control.IsTopLevel() ? 1 : 0);
}

int MBaseStyle::GetSizeFromClientSize(MControl& control, char vertical, int clientSize)
{
    // The exact inverse of GetClientSizeFromSize: with a border of 3, 100 becomes 106 and back.
    // Captions are not counted here; ClientAreaSizeToSize includes them.
    const MVector2DT<int> b = BorderOf(control, 0);
    return clientSize + 2 * (vertical != 0 ? b.y : b.x);
}

int MBaseStyle::GetClientSizeFromSize(MControl& control, char vertical, int size)
{
    const MVector2DT<int> b = BorderOf(control, 0);
    return size - 2 * (vertical != 0 ? b.y : b.x);
}

void MBaseStyle::SetupControlClientArea(MControl& control, MRectT<int>& client, MRectT<int>& content)
{
    MVector2DT<int> size = control.GetEffectiveSize();
    // A collapsed control keeps its width unless the collapsed width is larger, but takes the
    // collapsed height as it is.
    if (control.IsCollapsed())
        size = {std::max(size.x, control.CollapsedSize.x), control.CollapsedSize.y};
    const MVector2DT<int> b = BorderOf(control, 0);
    // Right and bottom are inclusive, hence the -1: 100 x 50 with a border of 3 gives 3, 3, 96,
    // 46, which is 94 x 44 pixels.
    client = {b.x, b.y, size.x - 1 - b.x, size.y - 1 - b.y};
    FinishClientRectangle(control, client);
    const MVector2DT<int> b2 =
        control.IsTopLevel() ? b : GetBorderSize(static_cast<MControlType::Enum>(control.ControlType), 1);
    content = {b2.x, b2.y, size.x - 1 - b2.x, size.y - 1 - b2.y};
    FinishClientRectangle(control, content);
}

bool MBaseStyle::IsInsideControlCaption(MControl& control, MVector2DT<int> point)
{
    const auto type = static_cast<MControlType::Enum>(control.ControlType);
    // Only y is compared, so the caller must already know that the point lies in the control.
    // Without a caption the strip of the top border takes its place.
    if (control.CaptionType != MCaptionType::None)
        return point.y < GetCaptionHeight(type, static_cast<MCaptionType::Enum>(control.CaptionType), 0);
    return point.y < GetBorderSize(type, 1).y;
}

MVector2DT<int> MBaseStyle::GetMinimalClientSize(MControl& control)
{
    if (!InRange(control.ControlType))
        return {};
    const MVector2DT<int> b = BorderOf(control, 0);
    // Matters for negative borders only: with -3 the client area needs 6, so that the outer size,
    // 6 - 6, does not drop below 0.
    return {std::max(0, -2 * b.x), std::max(0, -2 * b.y)};
}

MVector2DT<int> MBaseStyle::GetDefaultLayoutBorder(MControl& control)
{
    return InRange(control.ControlType) ? DefaultLayoutBorders[static_cast<size_t>(control.ControlType)]
                                        : MVector2DT<int>{};
}

MVector2DT<int> MBaseStyle::GetCollapsedControlSize(MControl& control)
{
    const auto type = static_cast<MControlType::Enum>(control.ControlType);
    if (control.CaptionType != MCaptionType::None)
        return {0, GetCaptionHeight(type, static_cast<MCaptionType::Enum>(control.CaptionType),
                                    control.IsTopLevel() ? 1 : 0)};
    // Without a caption the top and bottom borders remain, around a client area of no height.
    return {0, 2 * GetBorderSize(type, 1).y};
}

void MBaseStyle::SetMinimalSizeAfterCollapse(MControl& control)
{
    control.Size.y = 0;
    control.MinimalSize.y = 0;
}

MVector2DT<int> MBaseStyle::ClientAreaSizeToSize(MControl& control, MVector2DT<int> clientSize, char flag)
{
    const MVector2DT<int> b = BorderOf(control, flag);
    const auto type = static_cast<MControlType::Enum>(control.ControlType);
    // Mirrors FinishClientRectangle: the caption stands in for the top border. A client area of
    // 100 x 50 with border 3 and caption 20 needs 106 x 73.
    if (control.CaptionType != MCaptionType::None)
        return {clientSize.x + 2 * b.x,
                clientSize.y + b.y +
                    GetCaptionHeight(type, static_cast<MCaptionType::Enum>(control.CaptionType),
                                     control.IsTopLevel() ? 1 : 0)};
    return {clientSize.x + 2 * b.x, clientSize.y + 2 * b.y};
}
