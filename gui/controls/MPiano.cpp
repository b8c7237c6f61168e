/*
 * Draws a piano keyboard, scrolls and zooms it, and turns mouse input into a selected key or
 * toggled marks. Scroll positions are kept in pixels at zoom 1 and multiplied by the key zoom when
 * painting, so a zoom step keeps the same left edge. Painting also records the rectangles of the
 * keys, and hit testing for clicks and hover reads them back, so no key can be hit before the
 * first paint. With a zoomer, its position is the leading one and the stored scroll position is
 * refreshed from it.
 */
#include "gui/controls/MPiano.h"

#include "graphics/MClipRect.h"
#include "graphics/MDrawer.h"
#include "gui/controls/MRepeaterButton.h"
#include "gui/controls/MZoomer.h"
#include "gui/controls/detail/Hover.h"
#include "gui/core/MHelpInfoText.h"
#include "gui/core/MStyle.h"
#include "gui/layouts/MLayoutSide.h"
#include "io/MVariant.h"
#include "kernel/MEventProcessor.h"
#include "xml/MXmlItem.h"

#include <algorithm>
#include <cmath>

namespace {
namespace F = MControlFlags;

// One octave in standard units: the right edge (exclusive) of each key's upper part, of a white
// key's lower part (a black key repeats its left neighbour's), and whether the key is black.
struct PianoKey
{
    int upper;
    int lower;
    bool black;
};
// Right edges count from the octave's start, so they must not decrease. The repeated lower edge of
// a black key leaves the start of the next white key's lower part unchanged in Paint.
constexpr PianoKey kPianoKeys[12] = {{9, 15, false},  {19, 15, true},  {27, 31, false}, {37, 31, true},
                                     {46, 46, false}, {55, 62, false}, {65, 62, true},  {73, 78, false},
                                     {83, 78, true},  {91, 94, false}, {101, 94, true}, {110, 110, false}};
constexpr int kOctaveUnits = 112;

// The brightest channel moved by delta (kept in 0..255), the others in proportion; black
// brightens to grey delta.
MColor ShiftBrightness(MColor c, int delta)
{
    // Scaling by target / m keeps the hue: (100, 50, 0) moved by 20 has target 120 and becomes
    // (120, 60, 0). Black is handled apart because m would be a zero divisor; a negative delta
    // leaves it black.
    const int m = std::max({c.Red, c.Green, c.Blue});
    const int target = std::clamp(m + delta, 0, 255);
    if (m == 0) {
        const auto t = static_cast<uint8_t>(std::max(delta, 0));
        return MColor(t, t, t, c.Alpha);
    }
    const auto scale = [&](int channel) { return static_cast<uint8_t>(channel * target / m); };
    return MColor(scale(c.Red), scale(c.Green), scale(c.Blue), c.Alpha);
}

MColor Dark(MColor c)
{
    const auto scale = [](int channel) { return static_cast<uint8_t>(channel * 0.6); };
    return MColor(scale(c.Red), scale(c.Green), scale(c.Blue), c.Alpha);
}

} // namespace

MPiano::MPiano(MControl& parent, const MStringT<60>& name, MPianoScrollMode::Enum mode)
    : MControl(parent, name)
{
    ControlType = MControlType::NoBackground;
    SetFlag(F::TabStop, true);
    if (mode == MPianoScrollMode::None)
        PianoFlags |= NoScrolling;
    if (mode == MPianoScrollMode::Zoomer || mode == MPianoScrollMode::ZoomerButtons) {
        PianoFlags |= ZoomerMode;
        const char buttons =
            mode == MPianoScrollMode::ZoomerButtons ? MZoomer::ZoomInButton | MZoomer::ZoomOutButton : 0;
        Zoomer = new MZoomer(*this, "Zoomer", MOrientation::Horizontal, 0, 1, MSet<char>(buttons), 1e-8);
        // Zoom steps are handled here by changing KeyZoom in whole steps; UpdateZoomer then tells
        // the zoomer the new page size.
        Zoomer->CustomZoom = true;
        Zoomer->OnChange.Add(static_cast<MControl*>(this), &MControl::OnPerformInvalidate);
        Zoomer->OnCustomZoomIn.Add(this, &MPiano::OnZoomIn);
        Zoomer->OnCustomZoomOut.Add(this, &MPiano::OnZoomOut);
        (new MLayoutBottom(*this))->Add(*Zoomer);
    }
    if (mode != MPianoScrollMode::Buttons)
        return;
    // Just under half an octave (55 of 112 units), in pixels at zoom 1 like the scroll position it
    // is added to.
    const int step = GetWindowStyle().ConvertStandardX(55);
    const auto makeButton = [this](MStdIcon::Enum icon, int scrollStep) {
        auto* button = new MRepeaterButton(*this, MStringT<60>(), MContent(icon, MSet<unsigned char>()));
        button->FirstInterval = button->CurrentInterval = 500;
        button->ShortestInterval = 40;
        button->SetFlag(F::UseParentHelp, true);
        button->OnButtonClick.Add(this, &MPiano::OnButtonClick);
        // The signed step travels with the button, so one click handler serves both directions.
        button->Tags.Set(kScrollStepTag).SetNumber(scrollStep);
        return button;
    };
    LeftButton = makeButton(MStdIcon::LeftTriangle, -step);
    RightButton = makeButton(MStdIcon::RightTriangle, step);
    (new MLayoutLeft(*this))->Add(*LeftButton);
    (new MLayoutRight(*this))->Add(*RightButton);
}

// Marks and Highlights are freed only when their ownership flag is set, and with delete[], so an
// array handed over must come from new[].
MPiano::~MPiano()
{
    if (PianoFlags & OwnsMarks)
        delete[] Marks;
    if (PianoFlags & OwnsHighlights)
        delete[] Highlights;
}

int MPiano::GetOctaveWidth() const
{
    const int units = (PianoFlags & NoScrolling) ? kOctaveUnits : GetZoom() * kOctaveUnits;
    return GetWindowStyle().ConvertStandardX(units);
}

int MPiano::GetKeyboardWidthAtZoom1() const
{
    // Multiplying before dividing keeps part octaves: 112 pixels and 128 keys give 14336 / 12 =
    // 1194.
    return GetWindowStyle().ConvertStandardX(kOctaveUnits) * KeyCount / 12;
}

void MPiano::SetSelected(const MTypeStorage<int, int>& selected, char ensureVisible)
{
    if (!SelectedKey.Apply(selected))
        return;
    Invalidate();
    if (ensureVisible != 0)
        EnsureVisible(SelectedKey.Get());
}

// Not const because, with a zoomer, it writes the rounded zoomer position into ScrollPosition,
// through the binding if there is one.
int MPiano::GetScrollPosition()
{
    if (PianoFlags & NoScrolling)
        return 0;
    if (Zoomer != nullptr)
        *ScrollPosition.Used() = static_cast<int>(std::lround(Zoomer->GetPosition()));
    return ScrollPosition.Get();
}

void MPiano::SetScrollBarPosition(int position)
{
    if (PianoFlags & NoScrolling) {
        // Squeezed: nothing scrolls.
    } else if (Zoomer != nullptr) {
        // The page is the part of the keyboard on view, measured at zoom 1: a client width of 600
        // at zoom 2 shows 300.
        Zoomer->SetAll(0, GetKeyboardWidthAtZoom1(), position, GetClientWidth() / GetZoom(), 0);
    } else {
        // The upper limit comes first and the floor of 0 last, so a keyboard narrower than the
        // client area, whose upper limit is negative, ends at 0.
        position = std::min(position, GetKeyboardWidthAtZoom1() - GetClientWidth());
        *ScrollPosition.Used() = std::max(position, 0);
    }
    Invalidate();
}

// Passes the zoomer's own position back rather than the rounded one of GetScrollPosition, so zoom
// steps do not shift it by rounding.
void MPiano::UpdateZoomer()
{
    if (Zoomer != nullptr && !(PianoFlags & NoScrolling))
        Zoomer->SetAll(0, GetKeyboardWidthAtZoom1(), Zoomer->GetPosition(), GetClientWidth() / GetZoom(), 0);
}

// Places keys at even twelfths of an octave, which is exact for each C and approximate in between.
// At zoom 2 with an octave of 224 pixels, key 60 lies at x = 1120; if it is outside a client width
// of 400, the new position is (1120 - 200) / 2 = 460. Only the key's left edge is tested, so a key
// cut off at the right counts as visible. A client width of 0 or less returns early, as there is
// nothing to centre in.
void MPiano::EnsureVisible(int key)
{
    const int clientWidth = GetClientWidth();
    if ((PianoFlags & NoScrolling) || clientWidth <= 0)
        return;
    const int x = static_cast<int>(static_cast<double>(GetOctaveWidth()) * key / 12);
    const int offset = GetScrollPosition() * GetZoom();
    if (x < offset || x >= offset + clientWidth)
        SetScrollBarPosition((x - clientWidth / 2) / GetZoom());
}

// A click without a control or without the step tag is ignored. The sum may leave the keyboard;
// SetScrollBarPosition limits it.
void MPiano::OnButtonClick(MOnClickParams& params)
{
    MControl* button = params.GetControl();
    const MAttachedValue* step = button != nullptr ? button->Tags.Find(kScrollStepTag) : nullptr;
    if (step != nullptr)
        SetScrollBarPosition(GetScrollPosition() + static_cast<int>(step->GetNumber()));
}

// The limit of 15 is applied before adding 1, so zoom 15 gives 16 and zoom 16 stays. KeyZoom must
// change before UpdateZoomer, which derives the page from it.
void MPiano::OnZoomIn(MOnNotifyParams&)
{
    *KeyZoom.Used() = std::min(GetZoom(), 15) + 1;
    UpdateZoomer();
    Invalidate();
}

void MPiano::OnZoomOut(MOnNotifyParams&)
{
    *KeyZoom.Used() = std::max(GetZoom() - 1, 1);
    UpdateZoomer();
    Invalidate();
}

void MPiano::GetMinimalClientAreaSize(int& width, int& height)
{
    MStyle& style = GetWindowStyle();
    // With a zoomer the keyboard may be narrower than its keys, so 1 is enough; in the other modes
    // the full width at the current zoom is asked for.
    width = (PianoFlags & ZoomerMode) ? 1 : KeyCount * style.ConvertStandardX(GetZoom() * kOctaveUnits) / 12;
    height = style.ConvertStandardY(56 + KeyAreaHeight);
}

void MPiano::InitializeControl()
{
    MControl::InitializeControl();
    // The zoomer needs its range and page before EnsureVisible reads and moves its position.
    UpdateZoomer();
    if ((PianoFlags & EnsureSelectedVisible) && Marks == nullptr)
        EnsureVisible(SelectedKey.Get());
}

// Searches the rectangles of the last paint. Both vectors have the same length, and a black key's
// lower entry stays the inverted {0, 0, -1, -1}, so only its upper part can be hit.
int MPiano::HitKey(MVector2DT<int> point) const
{
    for (size_t n = 0; n < mUpperRects.size(); ++n)
        if (mUpperRects[n].Contains(point) || mLowerRects[n].Contains(point))
            return static_cast<int>(n);
    return -1;
}

// A marks array takes precedence over selection, and any non-zero mark toggles to 0. Pressing the
// key already selected is no change, so OnChange stays silent, while OnPianoClick goes out even
// when no key was hit. The new state is stored before either event is executed.
void MPiano::ProcessClick(MVector2DT<int> point)
{
    const int key = HitKey(point);
    bool changed = false;
    if (key >= 0 && Marks != nullptr) {
        Marks[key] = Marks[key] ? 0 : 1;
        changed = true;
    } else if (key >= 0 && key != SelectedKey.Get()) {
        *SelectedKey.Used() = key;
        changed = true;
    }
    MOnNotifyParams params;
    params.control = this;
    if (changed) {
        OnChange.Execute(MEventProcessor::Global(), params);
        Invalidate();
    }
    OnPianoClick.Execute(MEventProcessor::Global(), params);
}

void MPiano::Paint(MDrawer& drawer)
{
    MStyle& style = GetWindowStyle();
    const int a = drawer.GetColor(MStdColor::Shape).Alpha;
    const auto setting = [&drawer](MColor custom, MStdColor::Enum standard) {
        return custom.Alpha != 0 ? custom : drawer.GetColor(standard);
    };
    const MColor marked = setting(MarkedColor, MStdColor::Red);
    const MColor highlight = setting(HighlightColor, MStdColor::Blue);
    const MColor markedHighlight = setting(MarkedHighlightColor, MStdColor::Green);
    const auto grey = [a](int level) {
        const auto l = static_cast<uint8_t>(level);
        return MColor(l, l, l, static_cast<uint8_t>(a));
    };
    const MColor white = grey(240), cKey = grey(180), black = grey(20);

    const MRectT<int> client = ClientRect;
    // The loop below draws all keys, including those scrolled out, and relies on this clip to keep
    // them inside the client area. An empty clip returns before the rectangles are reset, so the
    // former ones stay in use.
    const MClipRect clip(drawer, client, 1);
    if (clip.IsEmpty())
        return;
    // This strip is kept free below the keys whether or not labels are drawn.
    const int labelHeight = style.ConvertStandardY(14);
    const int top = KeyAreaHeight > 0 ? client.bottom - style.ConvertStandardY(KeyAreaHeight) : client.top;
    const int keyBottom = client.bottom - labelHeight;
    // Black keys take the upper two thirds: with top 0 and keyBottom 90, upper parts cover 0..60
    // and lower parts 61..90.
    const int blackBottom = top + 2 * (keyBottom - top) / 3;
    const int zoom = GetZoom();
    const bool squeezed = (PianoFlags & NoScrolling) != 0;
    const int x0 = client.left - GetScrollPosition() * zoom;
    const double s = squeezed ? static_cast<double>(GetClientWidth()) / (KeyCount * kOctaveUnits / 12) : 1.0;
    const int octaveWidth = GetOctaveWidth();

    mUpperRects.assign(static_cast<size_t>(KeyCount), {0, 0, -1, -1});
    mLowerRects.assign(static_cast<size_t>(KeyCount), {0, 0, -1, -1});
    MFont* font = nullptr;
    int octaveX = 0;
    int x = 0, upperLeft = 0, lowerLeft = 0;
    for (int n = 0; n < KeyCount; ++n) {
        const int r = n % 12;
        const int o = n / 12;
        const PianoKey& key = kPianoKeys[r];
        // Each octave starts afresh from octaveX, so rounding in the key edges does not carry over
        // into the next octave.
        if (r == 0) {
            x = x0 + static_cast<int>(std::nearbyint(octaveX * s));
            upperLeft = lowerLeft = x;
        }
        int right = x + style.ConvertStandardX(key.upper) * zoom;
        int lowerRight = x + style.ConvertStandardX(key.lower) * zoom - 1;
        if (squeezed) {
            // Squeezed edges are measured from the client's left side instead of being added up,
            // which keeps the rounding error within a pixel. At s = 0.5 the fifth key of the
            // second octave ends at (112 + 46) * 0.5 = 79.
            right = client.left + static_cast<int>(std::nearbyint((o * kOctaveUnits + key.upper) * s));
            lowerRight =
                client.left - 1 + static_cast<int>(std::nearbyint((o * kOctaveUnits + key.lower) * s));
        }
        // Keys 4 and 11 are followed by another white key, so their upper part ends one pixel
        // earlier to leave a gap, in line with their lower part.
        const MRectT<int> upper{upperLeft, top, (r == 4 || r == 11) ? right - 1 : right, blackBottom};
        mUpperRects[static_cast<size_t>(n)] = upper;
        if (!key.black)
            mLowerRects[static_cast<size_t>(n)] = {lowerLeft, blackBottom + 1, lowerRight, keyBottom};

        const bool isMarked = Marks != nullptr ? Marks[n] != 0 : n == SelectedKey.Get();
        const bool isHighlighted = Highlights != nullptr && Highlights[n] != 0;
        // The order sets the priority: both states together, then marked, then highlighted, then
        // the plain key. Each C is greyer for orientation, but only when there is more than one
        // octave.
        MColor colour = isMarked && isHighlighted   ? markedHighlight
                        : isMarked                  ? marked
                        : isHighlighted             ? highlight
                        : key.black                 ? black
                        : (r == 0 && KeyCount > 12) ? cKey
                                                    : white;
        // Keeps a marked or highlighted black key distinguishable from a white one in the same
        // state.
        if (key.black && (isMarked || isHighlighted))
            colour = Dark(colour);
        if (n == Hovered) {
            colour = ShiftBrightness(colour, 20);
            // Capping at 235 before adding 20 keeps the byte from wrapping: alpha 250 becomes 255.
            colour.Alpha = static_cast<uint8_t>(std::min<int>(colour.Alpha, 235) + 20);
        }
        // The upper part runs from bright to colour and the lower from colour to dark, so a white
        // key shows no step where they meet. A white of 240 runs from 255 (260 clamped) through
        // 240 to 200.
        MColor bright = ShiftBrightness(colour, 20);
        MColor dark = ShiftBrightness(colour, -40);
        // Dims all three by the alpha of the style's shape colour: 255 with a = 128 gives 256 *
        // 128 / 256 = 128.
        for (MColor* c : {&colour, &bright, &dark})
            c->Alpha = static_cast<uint8_t>((c->Alpha + 1) * a / 256);
        drawer.FillRectangleGradient(upper, bright, colour, MOrientation::Vertical, MColorOp::AlphaBlend);
        if (!key.black)
            drawer.FillRectangleGradient(mLowerRects[static_cast<size_t>(n)], colour, dark,
                                         MOrientation::Vertical, MColorOp::AlphaBlend);

        // The label waits for the last key of its octave, when lowerRight gives the strip's right
        // end; the second test covers a final part octave, as with 128 keys, where key 127 is the
        // eighth of its octave.
        if ((r == 11 || n == KeyCount - 1) && (PianoFlags & OctaveLabels)) {
            const MRectT<int> strip{x, client.bottom - labelHeight + 1, lowerRight, client.bottom};
            drawer.FillRectangle(strip, black, MColorOp::AlphaBlend);
            if (font == nullptr)
                font = &style.GetFont(static_cast<MStdFont::Enum>(Font), this, GetControlState());
            MStringT<60> label;
            if (OctaveNames != nullptr) {
                // One entry is read per octave, part octaves included, so 128 keys need 11 names.
                label = MStringT<60>(OctaveNames[o]);
            } else {
                // With the default offset of -1, key 60 lies in octave 5 and its strip reads C4.
                label.InitializeInt(o + OctaveNumberOffset, 10, 0, u' ');
                label = MStringT<60>("C") << label;
            }
            drawer.AlignedTextOut(*font, strip, label, MSet<char>(OctaveNames != nullptr ? 9 : 8), white,
                                  MColorOp::AlphaBlend);
        }
        if (r == 11 || n == KeyCount - 1)
            octaveX += octaveWidth;
        // Upper parts adjoin, while lower parts leave one pixel between them: a lower part ending
        // at 14 is followed by one starting at 16. After a black key lowerLeft comes out the same
        // as before it.
        upperLeft = right + 1;
        lowerLeft = lowerRight + 2;
    }
}

int MPiano::Event(const MSystemEventParams& p)
{
    namespace T = MSystemEventType;
    // Event positions are absolute, while the recorded key rectangles are in control coordinates.
    const MVector2DT<int> at{p.Position.x - AbsolutePosition.x, p.Position.y - AbsolutePosition.y};
    switch (p.Type) {
    case T::LMouseButtonDown:
        ProcessClick(at);
        return 1;
    case T::MouseMove:
        MGuiDetail::SetHovered(*this, Hovered, HitKey(at));
        return 1;
    case T::MouseLeave:
        // Keys count from 0, so -1 matches none in Paint and clears the hover look.
        MGuiDetail::SetHovered(*this, Hovered, -1);
        return 1;
    case T::MouseWheel: {
        if (p.Buttons & MButtonBits::Option)
            return MControl::Event(p);
        // Without a zoomer the Command key makes no difference and the wheel scrolls as usual.
        if ((GetButtons() & MButtonBits::Command) && Zoomer != nullptr) {
            if (p.WheelDelta > 0)
                Zoomer->ZoomIn(0, 0);
            else
                Zoomer->ZoomOut(0, 0);
            Invalidate();
            return 1;
        }
        const int delta = p.WheelDelta;
        // Full notches count as delta / 120, and smaller movements still give one step: 240 gives
        // 2, -30 gives -1 and 0 gives 0. Each step is 20 pixels at zoom 1, so 40 on screen at zoom
        // 2.
        const int steps = std::abs(delta) >= 120 ? delta / 120 : (delta > 0) - (delta < 0);
        SetScrollBarPosition(GetScrollPosition() + 20 * steps);
        return 1;
    }
    default:
        return MControl::Event(p);
    }
}

// Lets the base fill the item first, then sets the piano's texts on it. The wording is fixed and
// does not depend on the scroll mode or on a marks array.
void MPiano::GetHelpInfo(MXmlItem& help)
{
    MControl::GetHelpInfo(help);
    MSetHelpInfoText(help, HelpInfoControlName, "Piano");
    MSetHelpInfoText(help, HelpInfoControlAttribute,
                     "Piano provides an easy way to mark a set of keys for some purpose.");
    MAddHelpInfoLine(help, "<control>Left mouse button</control> marks or unmarks a particular key.");
    MAddHelpInfoLine(
        help, "<control>Mouse-wheel</control> or <control>border buttons</control> scroll the piano if "
              "the display does not fit in the available space.");
}
