/*
 * Loads the descriptors of the textured style's value controls, buttons, check boxes, scroll bars
 * and tab sets, and uses them to measure and paint those controls. PaintBackground picks a
 * descriptor by ControlType and hands it the whole area from FullRect. Trackers and progress bars
 * share one geometry routine, GetValuePositionRange, so that painting, mouse positions and text
 * placement agree. Rotators and knobs pass the current ratio to their painters through fields of
 * the descriptor, which must be set before each painting. Inversion is kept in control flags:
 * PreparePainting saves the control's own state, and the item painters change it for the text that
 * follows or put it back.
 */
#include "graphics/MDrawer.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MProgressBar.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MTracker.h"
#include "gui/core/MControl.h"
#include "gui/core/MMeasuringDrawer.h"
#include "gui/core/detail/XmlValues.h"
#include "gui/style/MTexturedStyle.h"
#include "gui/style/MTexturedStyle_CaptionBar.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using TS = MTexturedStyle;
// Marks an absent end and is compared exactly, so it must be passed on unchanged. Zero could not
// serve, as 0.0 is a valid ratio.
constexpr double kNoRatio = 1.7e308;
/// The value-button option of value controls (on by default).
constexpr uint16_t kValueButtonFlag = 1 << 5;

/// The whole painted area of a control: a collapsed one keeps its expanded look underneath.
MRectT<int> FullRect(MControl& control)
{
    // Rectangles here include their right and bottom edges, hence the minus one: a control of 100
    // by 20 gives {0, 0, 99, 19}.
    const int w = control.IsCollapsed() ? std::max(control.Size.x, control.CollapsedSize.x) : control.Size.x;
    return {0, 0, w - 1, control.Size.y - 1};
}

/// What a tracker or progress bar shows of its value: the ratios of its ends (kNoRatio for an
/// absent end) and whether it has a value button.
struct ValueSpan
{
    double First = kNoRatio, Second = kNoRatio;
    char WithButton = 0;
};

// A progress bar spans from 0 to its value. A control with Value and MaxValue spans between the
// two, for example 0.2 to 0.7. With Value alone just Second is set, so the fill starts at the
// track's own edge.
ValueSpan SpanOf(MControl& control)
{
    ValueSpan span;
    if (auto* bar = dynamic_cast<MProgressBar*>(&control)) {
        span.First = 0.0;
        span.Second = bar->GetRatio(bar->ProgressValue);
        return span;
    }
    auto* value = dynamic_cast<MControlValue*>(&control);
    // Neither a progress bar nor a value control: both ends stay absent and there is no value
    // button.
    if (value == nullptr)
        return span;
    span.WithButton = value->HasValueFlag(kValueButtonFlag) ? 1 : 0;
    if (value->Value == nullptr)
        return span;
    if (value->MaxValue != nullptr) {
        span.First = value->Value->GetRatioVisual();
        span.Second = value->MaxValue->GetRatioVisual();
    } else {
        span.Second = value->Value->GetRatioVisual();
    }
    return span;
}

} // namespace

// --- Descriptors --------------------------------------------------------------------------------------

void TS::ButtonDescriptor::Load(MXmlItem& item, MTexturedStyle& style)
{
    Image.Load(item.GetSubItem("image"), style, 0);
    // The shift applied to the content while the button is pressed; SetupControlClientArea adds it
    // to the type's content offset.
    ContentMoveX = MGuiDetail::IntOf(item, "contentmovex", 0);
    ContentMoveY = MGuiDetail::IntOf(item, "contentmovey", 0);
}

void TS::CheckBoxDescriptor::Clear()
{
    for (ControlPainter* p : {&Image, &On, &Off, &Grayed})
        p->Empty();
}

void TS::CheckBoxDescriptor::Load(MXmlItem& item, MTexturedStyle& style)
{
    Image.Load(item.GetSubItem("image"), style, 0);
    On.Load(item.GetSubItem("on"), style, 1);
    Off.Load(item.GetSubItem("off"), style, 1);
    Grayed.Load(item.GetSubItem("grayed"), style, 1);
    ContentSpace = MGuiDetail::IntOf(item, "contentspace", 2);
}

void TS::TrackerDescriptor::Clear()
{
    for (ControlPainter* p : {&Image, &Selector, &ValueButton, &Pointer})
        p->Empty();
}

void TS::TrackerDescriptor::Load(MXmlItem& item, MTexturedStyle& style)
{
    Image.Load(item.GetSubItem("image"), style, 0);
    Selector.Load(item.GetSubItem("selector"), style, 0);
    // Non-zero paints the track image under the fill as well; zero leaves the filled part to the
    // selector alone.
    SelectorOverlay = MGuiDetail::IntOf(item, "selectoroverlay", 0);
    BorderSize = MGuiDetail::IntOf(item, "bordersize", 0);
    ValueBorderSize = MGuiDetail::IntOf(item, "valuebordersize", 0);
    ValueButtonEnabled = static_cast<uint8_t>(MGuiDetail::IntOf(item, "enablevaluebutton", 0));
    // The value button's painter is loaded only when the button is enabled, so users of it have to
    // test this flag first.
    if (ValueButtonEnabled != 0) {
        ValueButton.Load(item.GetSubItem("valuebutton"), style, 0);
        Painter& normal = ValueButton.NormalPainter();
        if (!normal.Images.empty()) {
            // The lower limit of 60 is applied before scaling. A width of 40 becomes 60, and 90 in
            // a style that scales by 1.5.
            int& minWidth = normal.Images.front()->Defaults.MinWidth;
            minWidth = style.ConvertStandardX(std::max(minWidth, 60));
        }
        normal.Defaults.Painter.Width = style.ConvertStandardX(std::max(normal.Defaults.Painter.Width, 60));
    }
    PointerEnabled = static_cast<uint8_t>(MGuiDetail::IntOf(item, "enablepointer", 0));
    if (PointerEnabled != 0) {
        ResizePointerX = MGuiDetail::IntOf(item, "resizepointerx", 1);
        ResizePointerY = MGuiDetail::IntOf(item, "resizepointery", 1);
        Pointer.Load(item.GetSubItem("pointer"), style, 0);
    }
}

// Splits the area in track into the value button and the remaining track, and finds the positions
// a for ratio 0 and b for ratio 1. The caller passes the whole area in track and gets it back
// reduced. On a vertical track a lies at the bottom and b at the top, so a is normally the larger.
void TS::TrackerDescriptor::GetValuePositionRange(MControl& control, MRectT<int>& track,
                                                  MVector2DT<int>& pointerSize, MRectT<int>& buttonArea,
                                                  int& a, int& b, char withButton)
{
    // An empty rectangle tells the caller that no button is shown; Paint and
    // SetupControlClientArea test for it.
    buttonArea = {0, 0, -1, -1};
    if (withButton != 0 && ValueButtonEnabled != 0) {
        const Painter& button = ValueButton.NormalPainter();
        if (Vertical != 0) {
            // The button takes the bottom end. With track.bottom at 99 and v at 20 it covers 79 to
            // 99, and the track ends at 78.
            const int v = std::max(button.Height(), control.GetWindowStyle().ConvertStandardY(16));
            buttonArea = {track.left, track.bottom - v, track.right, track.bottom};
            track.bottom = track.bottom - v - 1;
        } else {
            const int w = button.Width();
            // The button is dropped when 1.3 times its width exceeds the track, so that some track
            // remains to drag on. A width of 60 needs 78: on a track of 70 it is left out, on one
            // of 100 it covers 39 to 99 and the track ends at 38.
            if (!(w * 1.3 > track.right - track.left + 1)) {
                buttonArea = {track.right - w, track.top, track.right, track.bottom};
                track.right = track.right - w - 1;
            }
        }
    }
    if (Vertical != 0) {
        track.top += BorderSize;
        track.bottom -= BorderSize;
        a = track.bottom;
        b = track.top;
    } else {
        track.left += BorderSize;
        track.right -= BorderSize;
        a = track.left;
        b = track.right;
    }
    pointerSize = {0, 0};
    // The pointer size is settled before a and b are final, because half of it is taken off at
    // each end.
    if (PointerEnabled != 0) {
        int pw = Pointer.NormalPainter().FirstImageSize.x, ph = Pointer.NormalPainter().FirstImageSize.y;
        pointerSize = {pw, ph};
        if (Vertical != 0) {
            // A zero-width pointer still takes the track's width, without the proportional height.
            if (ResizePointerX != 0 && pw <= track.right - track.left) {
                // Fits the pointer to the track's width and scales the height with it. A pointer
                // of 10 by 20 on a track 20 wide becomes 20 by 41, as (21 * 20 - 1) / 10 is 41 in
                // whole numbers.
                const int wt = track.right - track.left + 1;
                if (ResizePointerY != 0 && pw > 0)
                    ph = ((ph + 1) * wt - 1) / pw;
                pointerSize = {wt, ph};
            }
            // Both ends move inwards by half the pointer, so that a pointer centred on either end
            // stays within the track.
            a -= pointerSize.y / 2;
            b += pointerSize.y / 2;
        } else {
            // The horizontal case mirrors the vertical one: the height is fitted first and the
            // width follows if ResizePointerX asks for it. A pointer already taller than the track
            // keeps its size.
            if (ResizePointerY != 0 && ph <= track.bottom - track.top) {
                const int ht = track.bottom - track.top + 1;
                if (ResizePointerX != 0 && ph > 0)
                    pw = ((pw + 1) * ht - 1) / ph;
                pointerSize = {pw, ht};
            }
            a += pointerSize.x / 2;
            b -= pointerSize.x / 2;
        }
    }
    // The value border narrows the range once more but leaves track as it is, so the image still
    // covers the border.
    if (Vertical != 0) {
        a -= ValueBorderSize;
        b += ValueBorderSize;
    } else {
        a += ValueBorderSize;
        b -= ValueBorderSize;
    }
}

// Turns the ratios into the filled part of the track. An absent ratio leaves that edge at the
// track's own, which is how a single value fills from the start. The other two sides stay those of
// the track.
MRectT<int> TS::TrackerDescriptor::GetSelectedRect(MRectT<int> track, int a, int b, double startRatio,
                                                   double endRatio) const
{
    // Negative on a vertical track, so one formula serves both directions. From a = 0 to b = 100,
    // n is 99 and 0.5 gives 49; from a = 100 to b = 0, n is -101 and 0.5 gives 50, as the cast
    // cuts towards zero.
    const int n = b - a - 1;
    if (Vertical != 0) {
        if (startRatio != kNoRatio)
            track.bottom = a + static_cast<int>(n * startRatio);
        if (endRatio != kNoRatio)
            track.top = a + static_cast<int>(n * endRatio);
    } else {
        if (startRatio != kNoRatio)
            track.left = a + static_cast<int>(n * startRatio);
        if (endRatio != kNoRatio)
            track.right = a + static_cast<int>(n * endRatio);
    }
    return track;
}

// Paints button, track, fill and pointers in that order. The result is 1 when the control's own
// content is still to be painted and 0 when that was done here, which PaintBackground passes on as
// false.
char TS::TrackerDescriptor::Paint(MControl& control, MDrawer& drawer, double startRatio, double endRatio,
                                  MRectT<int> track, MControlState::Set state, char withButton)
{
    const MRectT<int> c = drawer.GetClipRect();
    MVector2DT<int> pointerSize;
    MRectT<int> button;
    int a = 0, b = 0;
    GetValuePositionRange(control, track, pointerSize, button, a, b, withButton);
    if (!button.IsEmpty())
        ValueButton.Paint(control, drawer, button, state, 1);
    const bool vertical = Vertical != 0;
    const MRectT<int> selected = GetSelectedRect(track, a, b, startRatio, endRatio);
    // From here s and e are the near and far edges of the fill along the track: top and bottom, or
    // left and right.
    const int s = vertical ? selected.top : selected.left;
    const int e = vertical ? selected.bottom : selected.right;
    // A pointer that is not fitted to the track may be thicker than the image, so the track
    // shrinks to the image's own thickness and is centred. Rows 0 to 19 with an image 6 high
    // become 7 to 12. The fill's edges were computed above and do not change.
    if (PointerEnabled != 0 && ResizePointerY == 0) {
        if (vertical) {
            const int w = Image.NormalPainter().Width();
            track.left = (track.left + track.right - w + 1) / 2;
            track.right = track.left + w - 1;
        } else {
            const int h = Image.NormalPainter().Height();
            track.top = (track.top + track.bottom - h + 1) / 2;
            track.bottom = track.top + h - 1;
        }
    }
    // Paints the whole track image with just one part let through by the clip. The picture is thus
    // never squeezed into the part, and track and fill line up at their common edge. The clip
    // stays changed until it is reset after the last call.
    const auto clipped = [&](MRectT<int> part, ControlPainter& painter) {
        const MRectT<int> cut = part.Intersect(c);
        if (cut.IsEmpty())
            return;
        drawer.SetClipRect(cut);
        painter.Paint(control, drawer, track, state, 1);
    };
    // Without overlay the image is painted on both sides of the fill but not beneath it, so a
    // translucent selector does not blend with the track.
    if (SelectorOverlay != 0) {
        Image.Paint(control, drawer, track, state, 1);
    } else if (vertical) {
        clipped({track.left, e + 1, track.right, track.bottom}, Image);
        clipped({track.left, track.top, track.right, s - 1}, Image);
    } else {
        clipped({track.left, track.top, s - 1, track.bottom}, Image);
        clipped({e + 1, track.top, track.right, track.bottom}, Image);
    }
    clipped(vertical ? MRectT<int>{track.left, s, track.right, e}
                     : MRectT<int>{s, track.top, e, track.bottom},
            Selector);
    // The pointers and the control's content must not inherit the clip of the last part.
    drawer.SetClipRect(c);
    // Progress bars share this code but show no pointer, whatever their descriptor says.
    if (PointerEnabled == 0 || control.ControlType == MControlType::ProgressBar)
        return 1;
    // The content is painted now so that the pointers come to lie above it.
    control.Paint(drawer);
    auto* value = dynamic_cast<MControlValue*>(&control);
    // Centres the pointer on position at along the track and on the track's middle across it. The
    // right and bottom edges are computed from the size when it is painted.
    const auto pointerAt = [&](int at) {
        const MRectT<int> r = vertical
                                  ? MRectT<int>{(track.left + track.right + 1 - pointerSize.x) / 2,
                                                at - pointerSize.y / 2, 0, 0}
                                  : MRectT<int>{at - pointerSize.x / 2,
                                                (track.top + track.bottom + 1 - pointerSize.y) / 2, 0, 0};
        Pointer.Paint(control, drawer, {r.left, r.top, r.left + pointerSize.x - 1, r.top + pointerSize.y - 1},
                      state, 1);
    };
    // A single value ends the fill, at the right or at the top. With MaxValue set both edges get a
    // pointer; as both are drawn by the same painter, it does not matter which value belongs to
    // which.
    if (value != nullptr && value->Value != nullptr)
        pointerAt(vertical ? s : e);
    if (value != nullptr && value->MaxValue != nullptr)
        pointerAt(vertical ? e : s);
    return 0;
}

void TS::RotatorDescriptor::Clear()
{
    for (ControlPainter* p : {&Image, &CenterImage, &Pointer, &ValueButton})
        p->Empty();
}

void TS::RotatorDescriptor::Load(MXmlItem& item, MTexturedStyle& style, bool rotator)
{
    // Reset first, because the centre image needs both the setting and the sub-item; without
    // either one the normal image serves every origin.
    HasCenterImage = 0;
    if (item.HasSubItem("image"))
        Image.Load(item.GetSubItem("image"), style, -1);
    if (MGuiDetail::IntOf(item, "hascenterimage", 0) != 0 && item.HasSubItem("imagecenter")) {
        HasCenterImage = 1;
        CenterImage.Load(item.GetSubItem("imagecenter"), style, -1);
    }
    if (item.HasSubItem("selector"))
        Pointer.Load(item.GetSubItem("selector"), style, -1);
    Enabled = static_cast<uint8_t>(MGuiDetail::IntOf(item, "enabled", 0));
    HasArc = static_cast<uint8_t>(MGuiDetail::IntOf(item, "hasarc", 0));
    if (HasArc != 0)
        Arc.Load(item.GetSubItem("imagearc"), style, 1);
    HasBackground = static_cast<uint8_t>(MGuiDetail::IntOf(item, "hasbackground", 0));
    if (HasBackground != 0)
        Background.Load(item.GetSubItem("imagebackground"), style, 1);
    // Reads a real number and falls back to the default when it is absent, infinite or not a
    // number, so the angles and offsets computed from it stay finite.
    const auto real = [&item](const char* name, double fallback) {
        const MVariant* v = MGuiDetail::FindValue(item, name);
        const double d = v != nullptr ? v->GetDouble() : fallback;
        return std::isfinite(d) ? d : fallback;
    };
    // The default is a quarter of pi. The dial then leaves 45 degrees free on each side of the
    // bottom and turns through the remaining 270.
    BaseAngle = real("baseangle", 0.7853981633974483);
    PointerRadiusRatio = real("selectorratio", 0.5);
    ValueButtonEnabled = static_cast<uint8_t>(MGuiDetail::IntOf(item, "enablevaluebutton", 0));
    PointerEnabled = static_cast<uint8_t>(MGuiDetail::IntOf(item, "enablepointer", 0));
    MultiImage = static_cast<uint8_t>(MGuiDetail::IntOf(item, "enablemultiimage", 0));
    const uint8_t rotate = static_cast<uint8_t>(MGuiDetail::IntOf(item, "enablerotation", 0));
    ValueRatio = OriginRatio = 0;
    // The painters keep the addresses of this descriptor's ratio fields and read them while
    // painting. Copying or moving a loaded descriptor would leave the painters bound to the old
    // object, so they need to be bound again after that.
    const auto point = [this](ControlPainter& painter, uint8_t arc, uint8_t turn) {
        for (Painter& p : painter.Painters) {
            p.ValueRatio = &ValueRatio;
            p.StartRatio = &OriginRatio;
            p.Arc = arc;
            p.Rotate = turn;
            p.BaseAngle = BaseAngle;
        }
    };
    point(Image, 0, rotate);
    if (HasCenterImage != 0)
        point(CenterImage, 0, rotate);
    // The arc follows the value by its drawn length, not by turning, so it gets the arc flag and
    // no rotation.
    if (HasArc != 0)
        point(Arc, 1, 0);
    // Converting 100 yields the style's scale in per cent, against which the picture sizes are
    // decided below.
    const int s = style.ConvertStandardX(100);
    for (ControlPainter* painter : {&Image, &CenterImage}) {
        if (painter == &CenterImage && HasCenterImage == 0)
            continue;
        Painter& normal = painter->NormalPainter();
        // Pictures with many frames are not resized here; they are merely downsampled when the
        // scale is 100 per cent or less.
        if (MultiImage != 0) {
            if (s <= 100)
                normal.Downsample();
        } else if (s != 100) {
            for (auto& image : normal.Images) {
                // The extra resolution is divided out before scaling. A bitmap 128 wide with an
                // oversampling of 2 counts as 64 and becomes 96 at 150 per cent. The lower limit
                // of 1 keeps tiny pictures from vanishing.
                const int o = image->Defaults.Oversampling >= 2 ? image->Defaults.Oversampling : 1;
                image->Bitmap.ChangeSize({std::max(1, style.ConvertStandardX(image->Bitmap.GetWidth() / o)),
                                          std::max(1, style.ConvertStandardY(image->Bitmap.GetHeight() / o))},
                                         1);
            }
        }
    }
    CenterText = static_cast<uint8_t>(MGuiDetail::IntOf(item, "centertext", 1));
    UpperCaseName = static_cast<uint8_t>(MGuiDetail::IntOf(item, "uppercasename", 1));
    ValueButtonOffsetX = MGuiDetail::IntOf(item, "valuebuttonoffsetx", 0);
    ValueButtonOffsetY = MGuiDetail::IntOf(item, "valuebuttonoffsety", 0);
    // The default label font differs: large for a rotator, bold for a knob.
    LabelFont = item.GetAttributeEnum(MStringAndHashT<24>(MStringT<60>("fontlabel")),
                                      rotator ? MStdFont::Large1 : MStdFont::Bold);
    ValueFont = item.GetAttributeEnum(MStringAndHashT<24>(MStringT<60>("fontunits")), MStdFont::Normal);
    LabelColorization.Load(item, TextColorization(), "label");
    ValueColorization.Load(item, TextColorization(), "units");
    ValueAlpha = static_cast<uint8_t>(MGuiDetail::IntOf(item, "valuealpha", 255));
    ValueLightness = MGuiDetail::IntOf(item, "valuelightness", 0);
    if (ValueButtonEnabled != 0) {
        ValueButton.Load(item.GetSubItem("valuebutton"), style, 0);
        Painter& normal = ValueButton.NormalPainter();
        if (!normal.Images.empty()) {
            int& minWidth = normal.Images.front()->Defaults.MinWidth;
            // The same rule as for the tracker's value button: at least 60 units, then scaled.
            minWidth = style.ConvertStandardX(std::max(minWidth, 60));
        }
        normal.Defaults.Painter.Width = style.ConvertStandardX(std::max(normal.Defaults.Painter.Width, 60));
    }
}

// Finds the square of side d that holds the dial in a control of the given size, with iw and f as
// the picture's width and frame height before scaling. In a control of 100 by 60 an unscaled frame
// of 40 gives d = 40, t = 10 and left = 30. With a value button the dial moves to the left edge to
// make room. Without images iw and f stay 0.
void TS::RotatorDescriptor::Layout(MTexturedStyle& style, MVector2DT<int> size, int& d, int& t, int& left,
                                   int& iw, int& f) const
{
    const Painter& normal = Image.NormalPainter();
    iw = f = 0;
    if (!normal.Images.empty()) {
        const int o = std::max(1, normal.Images.front()->Defaults.Oversampling);
        iw = normal.FirstImageSize.x / o;
        // A painter that follows a value takes its frame height from the width, as its frames
        // count as square; the bitmap's full height may hold more than one frame.
        f = (normal.ValueRatio != nullptr ? normal.FirstImageSize.x : normal.FirstImageSize.y) / o;
    }
    d = style.ConvertStandardY(f);
    t = (size.y - d) / 2;
    left = ValueButtonEnabled != 0 ? 0 : (size.x - d) / 2;
}

// The room for the texts: beside the dial when there is a value button, else over the dial at the
// control's full width. For a control of 100 by 60 with an unscaled dial of 40 and a border of 2
// it is {2, 12, 97, 47}.
MRectT<int> TS::RotatorDescriptor::GetClientRect(MTexturedStyle& style, MControl& control)
{
    const MRectT<int> all = FullRect(control);
    int d = 0, t = 0, left = 0, iw = 0, f = 0;
    Layout(style, {all.right + 1, all.bottom + 1}, d, t, left, iw, f);
    const MVector2DT<int> b = style.GetBorderSize(static_cast<MControlType::Enum>(control.ControlType), 0);
    return {(ValueButtonEnabled != 0 ? d - 1 : 0) + style.ConvertStandardX(b.x),
            t + style.ConvertStandardY(b.y), all.right - style.ConvertStandardX(b.x),
            t + d - 1 - style.ConvertStandardY(b.y)};
}

void TS::RotatorDescriptor::Paint(MTexturedStyle& style, MDrawer& drawer, MControl& knob,
                                  MControlState::Set state)
{
    auto* value = dynamic_cast<MControlValue*>(&knob);
    const bool hasValue = value != nullptr && value->Value != nullptr;
    // A knob without a value is painted at ratio 0.
    const double r = hasValue ? value->Value->GetRatioVisual() : 0.0;
    const MRectT<int> all = FullRect(knob);
    int d = 0, t = 0, left = 0, iw = 0, f = 0;
    Layout(style, {all.right + 1, all.bottom + 1}, d, t, left, iw, f);
    const MRectT<int> square{left, t, left + d - 1, t + d - 1};
    const int cy = (t + (t + d - 1)) / 2;
    if (ValueButtonEnabled != 0) {
        const int v = style.ConvertStandardY(ValueButton.NormalPainter().Height());
        // The button is centred on the dial's middle line and starts at the dial's right edge; the
        // offsets then move it.
        const int top = cy - v / 2 + ValueButtonOffsetY;
        ValueButton.Paint(knob, drawer, {d - 1 + ValueButtonOffsetX, top, all.right, top + v - 1}, state, 1);
    }
    if (HasBackground != 0)
        Background.Paint(knob, drawer, square, state, 1);
    // Guards the divisions below: a descriptor without images has f and iw of 0, and d may be 0 as
    // well.
    if (f != 0 && iw != 0 && !square.IsEmpty()) {
        // The larger of the two ratios decides, so the picture fits the square in both directions
        // and keeps its proportions. A frame of 80 by 80 in a square of 40 gives k = 0.5.
        const double k = 1.0 / std::max(static_cast<double>(f) / d,
                                        static_cast<double>(iw) / (square.right - square.left + 1));
        iw = static_cast<int>(iw * k);
        f = static_cast<int>(f * k);
    }
    const int top = std::max(cy - f / 2, t);
    const MRectT<int> rect{square.left, top, square.right, top + f - 1};
    // The painters read both fields through the pointers set in Load. One descriptor serves many
    // knobs, so the fields must be set for this knob before any picture is painted.
    ValueRatio = r;
    OriginRatio = hasValue ? value->Value->GetOrigin() : 0.0;
    if (!rect.IsEmpty())
        PaintPictures(drawer, knob, state, rect, cy, iw, f, r);
    // The pictures work for other value controls too, but the texts need the label and content
    // that MKnob provides.
    if (auto* k = dynamic_cast<MKnob*>(&knob))
        PaintTexts(style, drawer, *k, state);
}

// Paints the dial, then the arc, then the pointer on top. The centre image is used when the
// value's origin lies in the middle, compared with a small tolerance because the ratio is computed
// in floating point.
void TS::RotatorDescriptor::PaintPictures(MDrawer& drawer, MControl& knob, MControlState::Set state,
                                          MRectT<int> rect, int cy, int iw, int f, double r)
{
    (HasCenterImage != 0 && std::fabs(OriginRatio - 0.5) < 1e-5 ? CenterImage : Image)
        .Paint(knob, drawer, rect, state, 1);
    if (HasArc != 0)
        Arc.Paint(knob, drawer, rect, state, 1);
    if (PointerEnabled != 0) {
        // With a base angle of 45 degrees, r = 0 gives -45 degrees, which the negated cosine and
        // sine below turn into the lower left. A ratio of 0.5 gives 90 degrees, straight up, and 1
        // gives 225 degrees, the lower right.
        const double a = BaseAngle - std::numbers::pi / 2 + (2 * std::numbers::pi - 2 * BaseAngle) * r;
        const MVector2DT<int> size = Pointer.NormalPainter().FirstImageSize;
        // The distance to the picture's edge is cut to whole pixels before the radius ratio
        // applies. With iw = 40 and a ratio of 0.5 the pointer's centre moves at most 10 pixels
        // sideways.
        const int dx =
            static_cast<int>(std::nearbyint(std::trunc(-std::cos(a) * (iw / 2)) * PointerRadiusRatio));
        const int dy =
            static_cast<int>(std::nearbyint(std::trunc(-std::sin(a) * (f / 2)) * PointerRadiusRatio));
        const int cx = (rect.left + rect.right) / 2;
        const int x = cx - size.x / 2 + dx, y = cy - size.y / 2 + dy;
        Pointer.Paint(knob, drawer, {x, y, x + size.x - 1, y + size.y - 1}, state, 1);
    }
}

namespace {

/// A knob text's colour: towards the knob's colourise colour when the settings ask for it and
/// the knob has one, else towards the main colours.
MColor KnobTextColour(MTexturedStyle& style, MKnob& knob, MColor x, const TS::ColorizationSettings& settings)
{
    MColor z = knob.GetColorizeValue();
    const int k = settings.ByColorize;
    if (k > 0 && z.Alpha != 0) {
        // The setting scales the strength of the colour: an alpha of 255 with k = 128 gives (256 *
        // 128) >> 8 = 128.
        z.Alpha = static_cast<uint8_t>(((z.Alpha + 1) * (k % 256)) >> 8);
        x.Colorize(z, static_cast<char>(settings.WithSaturationControl),
                   static_cast<char>(settings.WithBrightness), settings.Algorithm);
        return x;
    }
    return settings.Colorize(x, style, 0);
}

/// Restores the knob's upper-case flag however the measuring or painting ends.
struct KnobUpperCaseScope
{
    explicit KnobUpperCaseScope(MKnob& k) : knob(k), upper(k.HasFlag(MControlFlags::UpperCase)) {}
    // Works on early returns too, such as the one in PaintTexts for an empty value text.
    ~KnobUpperCaseScope() { knob.SetFlag(MControlFlags::UpperCase, upper); }
    MKnob& knob;
    bool upper;
};

} // namespace

// Writes the label into the upper half of the client area and the value into the lower half, the
// two meeting at the middle line m. The content stays locked throughout, since the text is read
// straight from the knob's content data.
void TS::RotatorDescriptor::PaintTexts(MTexturedStyle& style, MDrawer& drawer, MKnob& knob,
                                       MControlState::Set state)
{
    const MLockerT<1> locker(knob.ContentLock);
    knob.ActualiseContent();
    const MRectT<int> c = knob.ClientRect;
    MContentData* label = knob.GetLabelContentRef().GetData();
    const int bx = label != nullptr ? label->GetBorderSizeX(drawer) : 0;
    const int m = (c.top + c.bottom) / 2;
    const MSet<char> flags(CenterText != 0 ? 25 : 24);
    const MColor base = style.GetColor(MStdColor::Shape, &knob, state);
    const KnobUpperCaseScope scope(knob);

    if (UpperCaseName == 0)
        knob.SetFlag(MControlFlags::UpperCase, false);
    if (label != nullptr && !label->Text.IsEmpty()) {
        MFont& font = style.GetFont(LabelFont, &knob, state);
        // The style hands out a reference to its font, so the capitals setting is changed just for
        // this text and put back. Capitals need both the font's setting and the knob's flag.
        const bool capitals = font.Capitals;
        font.Capitals = capitals && knob.HasFlag(MControlFlags::UpperCase);
        drawer.AlignedTextOut(font, {c.left + bx, c.top, c.right - bx, m}, label->Text, flags,
                              KnobTextColour(style, knob, base, LabelColorization), MColorOp::AlphaBlend);
        font.Capitals = capitals;
    }

    // The value text is never in capitals.
    knob.SetFlag(MControlFlags::UpperCase, false);
    MContentData* value = knob.GetContentRef().GetData();
    if (value == nullptr || value->Text.IsEmpty())
        return;
    MColor v = base;
    // Full alpha with a ValueAlpha of 255 stays 255 here, and the further factor of 180 below
    // brings it to 180. The value thus looks fainter than the label.
    v.Alpha = static_cast<uint8_t>(((v.Alpha + 1) * ValueAlpha) >> 8);
    if (ValueLightness != 0) {
        unsigned char h = 0, sat = 0, val = 0;
        v.GetHSV(h, sat, val);
        // Clamped before the cast to a byte, which would otherwise wrap: a brightness of 240
        // raised by 40 becomes 255, not 24.
        v.SetHSV(h, sat, static_cast<unsigned char>(std::clamp(val + ValueLightness, 0, 255)));
    }
    v.Alpha = static_cast<uint8_t>(((v.Alpha + 1) * 180) >> 8);
    const MRectT<int> rect{c.left + bx, m, c.right - bx, c.bottom};
    const MRectT<int> clip = drawer.GetClipRect();
    // GetMinimalClientAreaSize leaves the value out of the size when ShowValueText is 0, so its
    // text may not fit and is clipped to its own half.
    if (knob.ShowValueText == 0) {
        const MRectT<int> cut = clip.Intersect(rect);
        if (cut.IsEmpty())
            return;
        drawer.SetClipRect(cut);
    }
    MFont& font = style.GetFont(ValueFont, &knob, state);
    const bool capitals = font.Capitals;
    font.Capitals = false;
    drawer.AlignedTextOut(font, rect, value->Text, flags, KnobTextColour(style, knob, v, ValueColorization),
                          MColorOp::AlphaBlend);
    font.Capitals = capitals;
    drawer.SetClipRect(clip);
}

// Measures the value in its font, if it is to be shown, and then the label in its own, and keeps
// the larger extent in each direction. The upper-case flag is changed for the measuring and
// restored at the end, while the font set on the knob remains.
void TS::RotatorDescriptor::GetMinimalClientAreaSize(MKnob& knob, int& width, int& height)
{
    const MLockerT<1> locker(knob.ContentLock);
    MMeasuringDrawer drawer(knob);
    knob.ActualiseContent();
    const KnobUpperCaseScope scope(knob);
    if (knob.ShowValueText != 0) {
        knob.Font = ValueFont;
        knob.MControlValue::GetMinimalClientAreaSize(width, height);
    }
    if (UpperCaseName == 0)
        knob.SetFlag(MControlFlags::UpperCase, false);
    // The knob keeps the label font: its content is drawn in it from here on.
    knob.Font = LabelFont;
    int lw = 0, lh = 0;
    MContent label = knob.GetLabelContent();
    if (MContentData* data = label.GetData())
        data->GetSize(label, drawer.Get(), lw, lh);
    width = std::max(width, lw);
    height = std::max(height, lh);
}

// Sizes come from the main Rotator and Knob descriptors, here as in GetClientRect's caller and
// ClientAreaSizeToSize. The variants that DescriptorFor picks by container affect painting and
// inversion but not layout.
void MTexturedStyle::GetKnobMinimalClientAreaSize(MKnob& knob, int& width, int& height)
{
    (knob.ControlType == MControlType::Rotator ? Rotator : Knob)
        .GetMinimalClientAreaSize(knob, width, height);
}

void TS::ScrollBarDescriptor::Clear()
{
    for (ControlPainter* p : {&Image, &Locator, &ImageDark, &Locatordark})
        p->Empty();
}

void TS::ScrollBarDescriptor::Load(MXmlItem& item, MTexturedStyle& style)
{
    Image.Load(item.GetSubItem("image"), style, 1);
    Locator.Load(item.GetSubItem("locator"), style, 1);
    // A skin without dark images gets copies of the normal ones, so PaintScrollBar can choose the
    // dark set without asking whether it exists.
    if (item.HasSubItem("imagedark"))
        ImageDark.Load(item.GetSubItem("imagedark"), style, 1);
    else
        ImageDark = Image;
    if (item.HasSubItem("locatordark"))
        Locatordark.Load(item.GetSubItem("locatordark"), style, 1);
    else
        Locatordark = Locator;
    const int arrow = MGuiDetail::IntOf(item, "arrowsize", 16);
    ArrowSize = {style.ConvertStandardX(arrow), style.ConvertStandardY(arrow)};
    ScrollBarSize = style.ConvertStandardX(MGuiDetail::IntOf(item, "scrollbarsize", 12));
    const Painter& normal = Locator.NormalPainter();
    // Without locator images the size counts as 0, and the lower limit of 16 units applies in both
    // directions.
    const MVector2DT<int> first = normal.Images.empty() ? MVector2DT<int>{0, 0} : normal.FirstImageSize;
    MinimalLocatorSize = {style.ConvertStandardX(std::max(first.x, 16)),
                          style.ConvertStandardY(std::max(first.y, 16))};
}

void TS::TabSetDescriptor::Clear()
{
    for (ControlPainter* p : {&Image, &Item, &SelectedItem})
        p->Empty();
}

void TS::TabSetDescriptor::Load(MXmlItem& item, MTexturedStyle& style)
{
    Image.Load(item.GetSubItem("image"), style, 0);
    Item.Load(item.GetSubItem("item"), style, 0);
    SelectedItem.Load(item.GetSubItem("selecteditem"), style, 0);
}

// --- One control ----------------------------------------------------------------------------------------

TS::RotatorDescriptor& MTexturedStyle::DescriptorFor(MControl& control)
{
    // Looks upwards for the nearest container or editor and uses the variant made for it. A
    // control with no such ancestor counts as lying in a window.
    const bool rotator = control.ControlType == MControlType::Rotator;
    int container = MControlType::Window;
    for (MControl* p = control.Parent; p != nullptr; p = p->Parent)
        if (MControlType::IsContainer(p->ControlType) || p->ControlType == MControlType::Editor) {
            container = p->ControlType;
            break;
        }
    // VariantPointers holds the three rotator variants first and the three knob variants after
    // them, each in the order control, display, editor. A knob in a display therefore uses entry
    // 4.
    const int base = rotator ? 0 : 3;
    switch (container) {
    case MControlType::Control:
        return *VariantPointers[base];
    case MControlType::Display:
        return *VariantPointers[base + 1];
    case MControlType::Editor:
        return *VariantPointers[base + 2];
    default:
        return rotator ? Rotator : Knob;
    }
}

// Names the painter whose colours lie behind the control's text, or null if the type has none. For
// a knob that is the value button when enabled, else the dial. The type table covers 0 to 24,
// hence the range test.
TS::ControlPainter* MTexturedStyle::InversionPainter(MControl& control)
{
    if (control.ControlType == MControlType::Rotator || control.ControlType == MControlType::Knob) {
        RotatorDescriptor& d = DescriptorFor(control);
        return d.ValueButtonEnabled != 0 ? &d.ValueButton : &d.Image;
    }
    return control.ControlType >= 0 && control.ControlType < 25 ? TypeTable[control.ControlType].Painter
                                                                : nullptr;
}

void MTexturedStyle::SetupControlInversion(MControl& control)
{
    ControlPainter* painter = InversionPainter(control);
    if (painter == nullptr) {
        // Without a painter of its own the control shows its parent's background and copies the
        // parent's flag. The parent's flag has to be up to date before its children are set up.
        control.SetFlag(MControlFlags::Inverted,
                        control.Parent != nullptr && control.Parent->HasFlag(MControlFlags::Inverted));
        return;
    }
    uint8_t alpha = 255;
    painter->Choose(control.GetControlState(), alpha).SetupInversion(control);
}

void MTexturedStyle::PreparePainting(MControl& control)
{
    SetupControlInversion(control);
    // RestoreInversion returns to this copy after list items, tabs or menu items have changed the
    // flag for their own text.
    control.SetFlag(MControlFlags::SavedInverted, control.HasFlag(MControlFlags::Inverted));
}

// Works out the opaque colour behind a control by walking up the parents until a painter with
// automatic inversion gives a fill. Where no such fill is found the result is a default MColor,
// which callers have to treat as unknown.
MColor MTexturedStyle::GetBackdrop(MControl& control)
{
    // The controls' own fills, innermost first, laid over the painter's fill outermost first.
    std::vector<MColor> fills;
    for (MControl* c = &control; c != nullptr; c = c->Parent) {
        if (const MColor own = c->GetPaintedFill(); own.Alpha != 0)
            fills.push_back(own);
        ControlPainter* painter = InversionPainter(*c);
        if (painter == nullptr)
            continue;
        uint8_t alpha = 255;
        const Painter& p = painter->Choose(c->GetControlState(), alpha);
        const auto rule = p.Defaults.Painter.Inversion;
        // This painter leaves the decision to its parent, so the walk goes on; the control's own
        // fill has been noted already.
        if (rule == MControlInversionAlgorithm::ByParent)
            continue;
        if (rule != MControlInversionAlgorithm::Automatic)
            return MColor();
        MColor backdrop, outline;
        p.GetColors(*c, backdrop, outline);
        backdrop.Alpha = 255;
        // The fills were collected from the inside out and are laid down in reverse. For a control
        // in a panel in a window, the window's colour comes first, then the panel's fill, then the
        // control's.
        for (auto f = fills.rbegin(); f != fills.rend(); ++f)
            backdrop = f->Over(backdrop);
        return backdrop;
    }
    return MColor();
}

bool MTexturedStyle::IsInverted(MControl& control, MControlState::Set state)
{
    bool inverted = MBaseStyle::IsInverted(control, state);
    // A type marked InvertClicked swaps its inversion while pressed, so a control that is already
    // inverted turns back to normal.
    if ((state & MControlState::Pressed) != 0 && control.ControlType >= 0 && control.ControlType < 25 &&
        TypeTable[control.ControlType].InvertClicked != 0)
        inverted = !inverted;
    return inverted;
}

MVector2DT<int> MTexturedStyle::GetBorderSize(MControlType::Enum type, char)
{
    return type >= 0 && type < 25 ? TypeTable[type].Border : MVector2DT<int>{};
}

// Decides where the control's client area and content go, then moves both by the type's content
// offset. The move shifts all four edges alike, so the size does not change.
void MTexturedStyle::SetupControlClientArea(MControl& control, MRectT<int>& client, MRectT<int>& content)
{
    const int type = control.ControlType;
    MVector2DT<int> offset = type >= 0 && type < 25 ? TypeTable[type].ContentOffset : MVector2DT<int>{};
    const auto shift = [&offset](MRectT<int>& r) {
        r = {r.left + offset.x, r.top + offset.y, r.right + offset.x, r.bottom + offset.y};
    };
    if (type == MControlType::Tracker || type == MControlType::VTracker) {
        auto* value = dynamic_cast<MControlValue*>(&control);
        TrackerDescriptor& d = type == MControlType::Tracker ? Tracker : VTracker;
        // The tracker's text belongs into the value button. When the track is too short for one,
        // the area comes back empty and the base style's client area is used below.
        if (d.ValueButtonEnabled != 0 && value != nullptr && value->HasValueFlag(kValueButtonFlag)) {
            MRectT<int> track = FullRect(control), area;
            MVector2DT<int> pointer;
            int a = 0, b = 0;
            d.GetValuePositionRange(control, track, pointer, area, a, b, 1);
            if (!area.IsEmpty()) {
                client = content = area;
                shift(client);
                shift(content);
                return;
            }
        }
    } else if (type == MControlType::Rotator || type == MControlType::Knob) {
        client = content = (type == MControlType::Rotator ? Rotator : Knob).GetClientRect(*this, control);
        shift(client);
        shift(content);
        return;
    }
    MBaseStyle::SetupControlClientArea(control, client, content);
    // A pressed button adds its own shift: an offset of {1, 1} with a content move of {1, 1} puts
    // the content at {2, 2} until release.
    if ((type == MControlType::Button || type == MControlType::CaptionButton) &&
        (control.GetControlState() & MControlState::Pressed) != 0) {
        const ButtonDescriptor& d = type == MControlType::Button ? Button : CaptionButton;
        offset = {offset.x + d.ContentMoveX, offset.y + d.ContentMoveY};
    }
    shift(client);
    shift(content);
}

MVector2DT<int> MTexturedStyle::GetCollapsedControlSize(MControl& control)
{
    const MVector2DT<int> border = GetBorderSize(static_cast<MControlType::Enum>(control.ControlType), 1);
    const CaptionDescriptor* d = GetCaptionDescriptor(static_cast<MControlType::Enum>(control.ControlType),
                                                      static_cast<MCaptionType::Enum>(control.CaptionType));
    // Without a caption nothing but the upper and lower border remains.
    if (d == nullptr)
        return {0, 2 * border.y};
    // As wide as the caption bar needs; 0 before it exists.
    int width = 0;
    if (const ControlCaptionInstance* bar = GetCaptionInstance(control);
        bar != nullptr && bar->Panel != nullptr) {
        MControl& panel = *bar->Panel;
        // Measured afresh, because the caption's text or buttons may have changed. The result
        // already includes the caption's content borders, which MCaptionPanel adds.
        panel.DetectMinimalSize();
        width = panel.MinimalSize.x;
    }
    // The lower border is added unless the background runs on under the caption. A caption of 24
    // with a border of 3 collapses to 27.
    return {width, d->CaptionHeight + (d->BackgroundUnderCaption != 0 ? 0 : border.y)};
}

MVector2DT<int> MTexturedStyle::GetMinimalClientSize(MControl& control)
{
    MVector2DT<int> size = MBaseStyle::GetMinimalClientSize(control);
    const ControlCaptionInstance* bar = GetCaptionInstance(control);
    // A bar cut off by a narrow control or window hides buttons nobody can reach and cuts its title.
    if (bar == nullptr || bar->Panel == nullptr || !bar->Panel->HasFlag(MControlFlags::Visible))
        return size;
    const MVector2DT<int> border = GetBorderSize(static_cast<MControlType::Enum>(control.ControlType), 1);
    // The bar spans the whole control but the result is a client width, so both borders come off:
    // a bar that needs 120 with borders of 4 asks for a client width of 112.
    size.x = std::max(size.x, bar->Panel->MinimalSize.x - 2 * border.x);
    return size;
}

// Adds to a client size what the style paints around it. For rotators and knobs this must stay in
// step with RotatorDescriptor::Layout and GetClientRect, which divide the area up again.
MVector2DT<int> MTexturedStyle::ClientAreaSizeToSize(MControl& control, MVector2DT<int> size, char flag)
{
    const int type = control.ControlType;
    if (type == MControlType::Rotator || type == MControlType::Knob) {
        RotatorDescriptor& d = type == MControlType::Rotator ? Rotator : Knob;
        const MVector2DT<int> border = GetBorderSize(static_cast<MControlType::Enum>(type), 0);
        const int sx = ConvertStandardX(border.x), sy = ConvertStandardY(border.y);
        int f = 0;
        const Painter& normal = d.Image.NormalPainter();
        if (!normal.Images.empty()) {
            const auto& image = *normal.Images.front();
            f = (normal.ValueRatio != nullptr ? normal.FirstImageSize.x : normal.FirstImageSize.y) /
                std::max(1, image.Defaults.Oversampling);
        }
        const int i = ConvertStandardY(f);
        const int height = std::max(size.y + 2 * sy, i);
        // With a value button the dial and the texts lie side by side and their widths add up;
        // without one they overlap and the larger counts. For a dial of 40, texts 50 wide and
        // borders of 2, that is 94 or 54.
        const int width = d.ValueButtonEnabled != 0 ? i + size.x + 2 * sx : std::max(size.x + 2 * sx, i);
        return {width, height};
    }
    if (type == MControlType::HScrollBar || type == MControlType::VScrollBar) {
        ScrollBarDescriptor& d = type == MControlType::HScrollBar ? HScrollBar : VScrollBar;
        const Painter& n = d.Image.NormalPainter();
        // The scroll bar's size applies to both directions as a minimum, and borders play no part.
        return {std::max({size.x, n.Width(), d.ScrollBarSize}),
                std::max({size.y, n.Height(), d.ScrollBarSize})};
    }
    MVector2DT<int> out = MBaseStyle::ClientAreaSizeToSize(control, size, flag);
    if (type == MControlType::ProgressBar) {
        const Painter& n = ProgressBar.Image.NormalPainter();
        // A progress bar is never smaller than its own image, however small its content.
        out = {std::max(out.x, n.Width()), std::max(out.y, n.Height())};
    }
    return out;
}

// --- Painting -------------------------------------------------------------------------------------------

bool MTexturedStyle::PaintBackground(MControl& control, MDrawer& drawer)
{
    const MRectT<int> r = FullRect(control);
    const MControlState::Set state = control.GetControlState();
    switch (control.ControlType) {
    case MControlType::Window: {
        WindowPainter.Paint(control, drawer, *this, r, state);
        // The grip is shown on a top-level window that can be resized in at least one direction.
        if (control.IsTopLevel() && control.HasFlag2(MControlFlags2::ShowResizeGrip) &&
            (control.HasFlag2(MControlFlags2::ResizableX) || control.HasFlag2(MControlFlags2::ResizableY))) {
            const int l = std::max(1, WindowPainter.Body.NormalPainter().Defaults.Painter.LineWidth);
            const int a = l + 1;
            const MVector2DT<int> b = TypeTable[MControlType::Window].Border;
            // The triangle grows with the thinner border but has a lower limit. With a line width
            // of 1, borders of 4 give 6 and borders of 8 give 12. It is kept clear of the outline
            // by a pixels.
            const int s = std::max(l + 5, 15 * std::min(b.x, b.y) / 10);
            drawer.FillTriangle({r.right - s, r.bottom - a}, {r.right - a, r.bottom - a},
                                {r.right - a, r.bottom - s}, MColor(0, 0, 0), MColorOp::AlphaBlend);
        }
        return true;
    }
    case MControlType::Panel:
        PanelPainter.Paint(control, drawer, *this, r, state);
        return true;
    case MControlType::Control:
        ControlPainterC.Paint(control, drawer, *this, r, state);
        return true;
    case MControlType::Edit:
        EditPainter.Paint(control, drawer, *this, r, state);
        return true;
    case MControlType::Menu:
        MenuPainter.Paint(control, drawer, *this, r, state);
        return true;
    case MControlType::Display:
        EffectiveDisplay->Paint(control, drawer, *this, r, state);
        return true;
    case MControlType::Editor:
        EffectiveEditor->Paint(control, drawer, *this, r, state);
        return true;
    case MControlType::Button:
        Button.Image.Paint(control, drawer, r, state, 1);
        return true;
    case MControlType::CaptionButton:
        CaptionButton.Image.Paint(control, drawer, r, state, 1);
        return true;
    case MControlType::Switcher:
    case MControlType::Value:
        EffectiveValue->Paint(control, drawer, r, state, 1);
        return true;
    case MControlType::Selector:
        EffectiveSelector->Paint(control, drawer, r, state, 1);
        return true;
    case MControlType::TabSet:
        TabSet.Image.Paint(control, drawer, r, state, 1);
        return true;
    case MControlType::MenuBar:
        MenuBar.Image.Paint(control, drawer, r, state, 1);
        return true;
    case MControlType::CheckBox: {
        auto* box = dynamic_cast<MCheckBox*>(&control);
        // A box in a group counts as a radio button even without the RadioButton flag;
        // GetCheckBoxMarkSize uses the same test, and the two must agree.
        const bool radio =
            box != nullptr && (box->Group != nullptr || (box->CheckFlags & MCheckBox::RadioButton) != 0);
        (radio ? RadioButton : CheckBox).Image.Paint(control, drawer, r, state, 1);
        if (box != nullptr)
            PaintCheckColumn(*box, drawer, radio ? RadioButton : CheckBox, state);
        return true;
    }
    case MControlType::Tracker:
    case MControlType::VTracker:
    case MControlType::ProgressBar: {
        const ValueSpan span = SpanOf(control);
        // False means that Paint has already painted the control's content beneath its pointers.
        return DescriptorOfValue(control).Paint(control, drawer, span.First, span.Second, r, state,
                                                span.WithButton) != 0;
    }
    case MControlType::Rotator:
    case MControlType::Knob:
        DescriptorFor(control).Paint(*this, drawer, control, state);
        return true;
    case MControlType::HScrollBar:
    case MControlType::VScrollBar:
        if (auto* bar = dynamic_cast<MScrollBar*>(&control))
            PaintScrollBar(*bar, drawer);
        return true;
    // A type without a painter leaves the area as it is and still reports success, so its content
    // is painted as usual.
    default:
        return true;
    }
}

int MTexturedStyle::GetScrollBarSize(MScrollBar& bar)
{
    return (bar.IsHorizontal() ? HScrollBar : VScrollBar).ScrollBarSize;
}

int MTexturedStyle::GetScrollBarArrowLength(MScrollBar& bar)
{
    // The length along the bar: the width for a horizontal bar, the height for a vertical one.
    return bar.IsHorizontal() ? HScrollBar.ArrowSize.x : VScrollBar.ArrowSize.y;
}

int MTexturedStyle::GetScrollBarMinLocatorLength(MScrollBar& bar)
{
    return bar.IsHorizontal() ? HScrollBar.MinimalLocatorSize.x : VScrollBar.MinimalLocatorSize.y;
}

void MTexturedStyle::PaintScrollBar(MScrollBar& bar, MDrawer& drawer)
{
    ScrollBarDescriptor& d = bar.IsHorizontal() ? HScrollBar : VScrollBar;
    bool dark = false;
    if (bar.Parent != nullptr) {
        const MColor shape = bar.Parent->GetColor(MStdColor::Shape);
        // All three channels must be below 128. A shape colour of (100, 100, 100) selects the dark
        // images, while (0, 0, 200) does not.
        dark = shape.Red < 128 && shape.Green < 128 && shape.Blue < 128;
    }
    const MRectT<int> r = FullRect(bar);
    const MControlState::Set state = bar.GetControlState();
    (dark ? d.ImageDark : d.Image).Paint(bar, drawer, r, state, 1);
    // Has to come before LocatorStart and LocatorEnd are read, since it brings them up to date
    // with the bar's current size and value.
    bar.CalculateLocatorPosition(GetScrollBarArrowLength(bar), GetScrollBarMinLocatorLength(bar));
    const MRectT<int> locator = bar.IsHorizontal()
                                    ? MRectT<int>{bar.LocatorStart, 0, bar.LocatorEnd, r.bottom}
                                    : MRectT<int>{0, bar.LocatorStart, r.right, bar.LocatorEnd};
    (dark ? d.Locatordark : d.Locator).Paint(bar, drawer, locator, state, 1);
}

namespace {

/// The value range (a, b) and the value button of a tracker over its whole area.
MRectT<int> TrackerRange(TS::TrackerDescriptor& d, MControlValue& tracker, int& a, int& b)
{
    // Runs the same geometry as painting, on a local copy of the area, so the positions reported
    // here match what is on screen.
    MRectT<int> track = FullRect(tracker), area;
    MVector2DT<int> pointer;
    d.GetValuePositionRange(tracker, track, pointer, area, a, b,
                            tracker.HasValueFlag(kValueButtonFlag) ? 1 : 0);
    return area;
}

} // namespace

double MTexturedStyle::GetTrackerRatio(MTracker& tracker, int x)
{
    int a = 0, b = 0;
    TrackerRange(Tracker, tracker, a, b);
    // The inverse of the painting rule, without clamping. With a = 10 and b = 110 a position of 60
    // gives 0.5, and one of 0 gives -0.1, so a caller that needs 0 to 1 has to limit it.
    return static_cast<double>(x - a) / static_cast<double>(b - a);
}

MRectT<int> MTexturedStyle::GetTrackerButtonArea(MTracker& tracker)
{
    int a = 0, b = 0;
    return TrackerRange(Tracker, tracker, a, b);
}

MRectT<int> MTexturedStyle::GetVTrackerButtonArea(MVTracker& tracker)
{
    int a = 0, b = 0;
    return TrackerRange(VTracker, tracker, a, b);
}

MTexturedStyle::TrackerDescriptor& MTexturedStyle::DescriptorOfValue(MControl& control)
{
    return control.ControlType == MControlType::ProgressBar ? ProgressBar
           : control.ControlType == MControlType::VTracker  ? VTracker
                                                            : Tracker;
}

// Tells which part of a control its value fills and whether text over that part is inverted. Other
// control types give an empty rectangle and 0.
MRectT<int> MTexturedStyle::GetValueFill(MControl& control, char& inverted)
{
    inverted = 0;
    if (control.ControlType != MControlType::Tracker && control.ControlType != MControlType::VTracker &&
        control.ControlType != MControlType::ProgressBar)
        return {0, 0, -1, -1};
    TrackerDescriptor& d = DescriptorOfValue(control);
    const ValueSpan span = SpanOf(control);
    const MRectT<int> whole = FullRect(control);
    MRectT<int> track = whole;
    MVector2DT<int> pointerSize;
    MRectT<int> button;
    int a = 0, b = 0;
    d.GetValuePositionRange(control, track, pointerSize, button, a, b, span.WithButton);
    // The fill decides as the track does for the whole control: its painter sets the flag, which
    // the control keeps.
    const bool controlInverted = control.HasFlag(MControlFlags::Inverted);
    uint8_t alpha = 255;
    d.Selector.Choose(control.GetControlState(), alpha).SetupInversion(control);
    inverted = control.HasFlag(MControlFlags::Inverted) ? 1 : 0;
    control.SetFlag(MControlFlags::Inverted, controlInverted);
    // Across the track the fill takes the whole control, where a text over it may reach.
    MRectT<int> fill = d.GetSelectedRect(track, a, b, span.First, span.Second);
    if (d.Vertical != 0) {
        fill.left = whole.left;
        fill.right = whole.right;
    } else {
        fill.top = whole.top;
        fill.bottom = whole.bottom;
    }
    // The ratios and the pointer's margins may put an edge outside the control, so the result is
    // cut to the control's area.
    return fill.Intersect(whole);
}

MVector2DT<int> MTexturedStyle::GetCheckBoxMarkSize(MCheckBox& box)
{
    // A radio mark lower than the check box's still reserves the check box's height, so rows with
    // either kind are equally high.
    const CheckBoxDescriptor& d =
        box.Group != nullptr || (box.CheckFlags & MCheckBox::RadioButton) != 0 ? RadioButton : CheckBox;
    // The control-type table's border and content offset already hold the column.
    return {0, std::max(d.On.NormalPainter().Height(), CheckBox.On.NormalPainter().Height())};
}

void MTexturedStyle::PaintCheckBoxMark(MCheckBox&, MDrawer&, MRectT<int>, int)
{
    // Painted with the background (PaintCheckColumn): the column lies in the border, outside
    // the client area the box paints in.
}

void MTexturedStyle::PaintCheckColumn(MCheckBox& box, MDrawer& drawer, CheckBoxDescriptor& d,
                                      MControlState::Set state)
{
    // The column starts at the image painter's border and is as wide as the check box's "on"
    // mark, for radio buttons too.
    const int left = d.Image.BorderX;
    const int w = CheckBox.On.NormalPainter().Width();
    const int h = box.Size.y;
    const int check = box.Check.Get();
    // A check value outside 0 to 2 uses the image for 1. An image set on the box replaces the
    // style's mark altogether.
    if (MContent* image = box.GetImage(check < 0 || check > 2 ? 1 : check)) {
        if (MContentData* data = image->GetData()) {
            int cw = 0, ch = 0;
            data->GetSize(*image, drawer, cw, ch);
            // The image gets its own width when that exceeds the column, and otherwise at least
            // the column's width.
            data->Paint(*image, drawer, {left, 0, left + std::max(cw, w), h - 1}, nullptr, 255);
        }
        return;
    }
    ControlPainter& mark = check == 0 ? d.Off : check == 2 ? d.Grayed : d.On;
    const Painter& n = mark.NormalPainter();
    const int pw = n.Width();
    // A mark that follows a value has square frames, so its height is taken from its width.
    const int ph = n.ValueRatio != nullptr ? pw : n.Height();
    // Centres the mark in the column. With left = 4, a column 16 wide and a mark of 12, x is 6 and
    // the mark covers 6 to 17 of the column's 4 to 19.
    const int x = (w - pw + 2 * left + 1) / 2;
    const int y = (h - ph) / 2;
    mark.Paint(box, drawer, {x, y, x + pw - 1, y + ph - 1}, state, 0);
}

namespace {

// Relies on PreparePainting having stored the control's own state in SavedInverted for this
// painting.
void RestoreInversion(MControl& control)
{
    control.SetFlag(MControlFlags::Inverted, control.HasFlag(MControlFlags::SavedInverted));
}

/// Black on a light colour, white on a dark one (luma 128 splits them); the alpha stays.
MColor ContrastGrey(MColor c)
{
    // The weights add up to 65535, so the shift by 16 gives 0 to 254. Pure green reaches 149 and
    // gets black; pure red reaches 76 and gets white.
    const int luma = (19595 * c.Red + 38469 * c.Green + 7471 * c.Blue) >> 16;
    const uint8_t v = luma >= 128 ? 0 : 255;
    return MColor(v, v, v, c.Alpha);
}

} // namespace

void MTexturedStyle::PaintTabSetButton(MControl& control, MDrawer& drawer, MRectT<int> rect, char selected)
{
    // The state comes from the drawer, so a tab is painted in the state that is in force for the
    // current painting.
    PaintItemPainter(control, drawer, rect, selected != 0 ? TabSet.SelectedItem : TabSet.Item,
                     drawer.GetControlState());
}

void MTexturedStyle::PaintMenuBarItem(MControl& control, MDrawer& drawer, MRectT<int> rect, char selected,
                                      char enabled)
{
    MControlState::Set state = drawer.GetControlState();
    // A disabled item is painted as disabled even though the menu bar itself is enabled.
    if (enabled == 0)
        state = static_cast<MControlState::Set>(state & ~MControlState::Enabled);
    PaintItemPainter(control, drawer, rect, selected != 0 ? MenuBar.SelectedItem : MenuBar.Item, state);
}

void MTexturedStyle::PaintItemPainter(MControl& control, MDrawer& drawer, MRectT<int> rect,
                                      ControlPainter& painter, MControlState::Set state)
{
    painter.Paint(control, drawer, rect, state, 1);
    uint8_t alpha = 255;
    // The flag is left set for the item's text, which is drawn next. When SetupInversion returns
    // 1, the control's saved state is used instead.
    if (painter.Choose(state, alpha).SetupInversion(control) == 1)
        RestoreInversion(control);
}

void MTexturedStyle::PaintSplitter(MControl& control, MDrawer& drawer, MRectT<int> rect, int orientation,
                                   char dragging)
{
    // Only the bar being dragged looks clicked, whatever the control's own pressed state.
    MControlState::Set state = drawer.GetControlState() & ~MControlState::Pressed;
    if (dragging != 0)
        state |= MControlState::Pressed;
    (orientation == 2 ? SplitterV : SplitterH).Paint(control, drawer, rect, state, 1);
}

// Paints a row's background and prepares the inversion for its text. A selected row gets the
// selected-item fill with the selector above it if asked for; an unselected one gets the selector
// alone.
void MTexturedStyle::PaintControlItem(MControl& control, MDrawer& drawer, MRectT<int> rect,
                                      MListItemState::Set item, char showSelector)
{
    MControlState::Set state = drawer.GetControlState();
    if ((item & MListItemState::Enabled) == 0)
        state = static_cast<MControlState::Set>(state & ~MControlState::Enabled);
    const bool menu = control.ControlType == MControlType::Menu;
    ControlPainter& selector = menu ? MenuSelector : ListSelector;
    ControlPainter& selectedItem = menu ? MenuSelectedItem : ListSelectedItem;
    if ((item & MListItemState::Selected) != 0) {
        selectedItem.Paint(control, drawer, rect, state, 1);
        if (showSelector != 0)
            selector.Paint(control, drawer, rect, state, 1);
    } else if (showSelector != 0) {
        selector.Paint(control, drawer, rect, state, 1);
    } else {
        // Nothing is painted for a plain row, but the flag may still hold the value of the row
        // before it and has to be reset.
        RestoreInversion(control);
        return;
    }
    // The item's text, drawn next by the caller, follows the selected-item painter's inversion,
    // and a status colour in it reads on the selected row's fill.
    uint8_t alpha = 255;
    const Painter& row = selectedItem.Choose(control.GetControlState(), alpha);
    if (row.SetupInversion(control) == 1)
        RestoreInversion(control);
    if ((item & MListItemState::Selected) != 0 &&
        row.Defaults.Painter.Inversion == MControlInversionAlgorithm::Automatic) {
        // With automatic inversion the fill's colour is known, so it is given to the drawer as an
        // opaque backdrop for this row.
        MColor fill, outline;
        row.GetColors(control, fill, outline);
        fill.Alpha = 255;
        drawer.SetBackdrop(fill);
    }
}

void MTexturedStyle::PaintControlCheck(MControl&, MDrawer& drawer, MRectT<int> rect, MListItemState::Set item)
{
    const int check = item & MListItemState::CheckMask;
    // States 0 and 2 have masks of their own, and any other value uses the mask for 1.
    MAlphaMask& mask = CheckMasks[check == 0 ? 0 : check == 2 ? 2 : 1];
    if (mask.GetWidth() <= 0)
        return;
    const float f = StateFactor(drawer.GetControlState());
    // The product is limited to 255 before it scales the colour's alpha. A CheckAlpha of 200 with
    // a factor of 0.5 gives 100, and a fully opaque colour is drawn at alpha 100.
    const int a = static_cast<int>(std::min(255.0f, static_cast<float>(CheckAlpha) * f));
    MColor colour = drawer.GetColor(MStdColor::Shape);
    colour.Alpha = static_cast<uint8_t>(((colour.Alpha + 1) * a) >> 8);
    // Centres the mask in the rectangle: in columns 0 to 19 a mask 10 wide starts at 5 and ends at
    // 14.
    const int x = (rect.left + rect.right + 1 - mask.GetWidth()) / 2;
    const int y = (rect.top + rect.bottom + 1 - mask.GetHeight()) / 2;
    drawer.AlphaMask({x, y, x + mask.GetWidth() - 1, y + mask.GetHeight() - 1}, mask, {0, 0}, colour,
                     MColorOp::AlphaBlend);
}

MColor MTexturedStyle::TreeLineColor(MControl& control)
{
    const MColor c = control.GetColor(MStdColor::Shape);
    // Either the text's shape colour itself or the black or white that contrasts with it; both the
    // lines and the node circles start from this colour.
    return TreeInvertLineColor != 0 ? ContrastGrey(c) : c;
}

void MTexturedStyle::PaintTreeControlParentCross(MControl& control, MDrawer& drawer, MRectT<int> rect, int x,
                                                 int y, char open)
{
    const MColor c = TreeLineColor(control);
    const MColor k = ContrastGrey(c);
    const MVector2DT<int> centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    // Leaves a margin of 2 pixels on each side: a cell 16 wide gives a radius of 6.
    const int radius = (rect.right - rect.left + 1) / 2 - 2;
    // An open node is a ring in the line colour with a contrasting inside and no cross. A closed
    // one is filled with the line colour, and its cross is drawn in the contrasting colour so that
    // it stays visible.
    if (open != 0) {
        drawer.FillCircle(centre, radius, k, MColorOp::AlphaBlend);
        drawer.Circle(centre, radius, c, MColorOp::AlphaBlend);
        return;
    }
    drawer.FillCircle(centre, radius, c, MColorOp::AlphaBlend);
    drawer.Circle(centre, radius, c, MColorOp::AlphaBlend);
    // Shortens the arms of the cross at both ends, measured from the cell's edges. The arms meet
    // at the given x and y, not at the computed centre.
    const int m = TreeParentCrossOffset;
    drawer.Line({rect.left + m, y}, {rect.right - m, y}, MLineParams{k, 1, MColorOp::AlphaBlend});
    drawer.Line({x, rect.top + m}, {x, rect.bottom - m}, MLineParams{k, 1, MColorOp::AlphaBlend});
}

void MTexturedStyle::PaintTreeControlLine(MControl& control, MDrawer& drawer, MVector2DT<int> a,
                                          MVector2DT<int> b)
{
    drawer.Line(a, b, MLineParams{TreeLineColor(control), 1, MColorOp::AlphaBlend});
}
