/*
 * Draws a row of value bars, along X or stacked along Y, and lets the mouse or touch contacts edit
 * them. Paint and ItemAtPos build the same BarGraphGeometry from the editor's plot area and zoom,
 * which keeps drawing and hit testing in step. Event keeps one slot per contact and passes left
 * drags to Drag and right presses to RightClick; these, like the popup menu's handler, change
 * values through EditItem, which clamps, stores, notifies and repaints. The item values, range and
 * labels are reached through the template's base. Vertical labels are cached as masks, one per bar
 * index.
 */
#include "editors/MBarGraph.h"

#include "editors/MGraphEditor.h"
#include "editors/MStepSequencerGraph.h"
#include "editors/detail/GraphPixels.h"
#include "graphics/MClipRect.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "gui/core/MMenu.h"
#include "gui/core/MStdEnums.h"
#include "gui/core/MWindows.h"
#include "kernel/MStringFormatter.h"

#include <cmath>
#include <memory>

namespace {

// Where the bars of a graph lie in its editor. The bar axis runs from the plot interior's first
// pixel; bar i spans the offsets A(i) .. B(i) - 1 of it, and the value axis maps a value to a
// length from the interior's lower (or left) edge.
struct BarGraphGeometry
{
    // Works out both axes from the zoomed view. With plot edges 0 and 101 the interior is pixels 1
    // to 100, so four bars get a pitch of 25 at full view. Zoomed to 0.5 .. 1 the pitch is 50 and
    // Offset 100, which puts bar 2 at the interior's first pixel.
    BarGraphGeometry(MGraphEditor& editor, bool alongX, int count, double minimum, double maximum)
        : AlongX(alongX), Count(count), Minimum(minimum)
    {
        const MRectT<int>& plot = editor.PlotArea;
        Left = plot.left;
        Top = plot.top;
        Right = plot.right;
        Bottom = plot.bottom;
        const double barZoomMin = alongX ? editor.MinX.Get() : editor.MinY.Get();
        const double barZoomMax = alongX ? editor.MaxX.Get() : editor.MaxY.Get();
        const double valueZoomMin = alongX ? editor.MinY.Get() : editor.MinX.Get();
        const double valueZoomMax = alongX ? editor.MaxY.Get() : editor.MaxX.Get();
        const double barExtent = alongX ? (Right - 1.0) - Left : (Bottom - 1.0) - Top;
        Pitch = GraphPixels::Ratio(GraphPixels::Ratio(barExtent, barZoomMax - barZoomMin), count);
        Offset = Pitch * count * barZoomMin;
        const double valueExtent = alongX ? (Bottom - 1.0) - (Top + 1.0) : (Right - 1.0) - (Left + 1.0);
        const double spanPixels = GraphPixels::Ratio(valueExtent + 1, valueZoomMax - valueZoomMin);
        PixelsPerUnit = GraphPixels::Ratio(spanPixels, maximum - minimum);
        ValueOffset = valueZoomMin * spanPixels;
    }

    // B(i) equals A(i + 1), so the bands meet without gap or overlap even at a fractional pitch:
    // at 33.3 the first two cover offsets 0 to 32 and 33 to 65.
    int A(int i) const { return GraphPixels::Truncate(i * Pitch - Offset); }
    int B(int i) const { return GraphPixels::Truncate((i + 1) * Pitch - Offset); }
    /// The length of a value along the value axis.
    int Length(double value) const
    {
        // For a range of 0 .. 1 on 100 pixels, 0.25 gives 25. With the view at 0.5 .. 1 there are
        // 200 pixels per unit and an offset of 100, so 0.75 gives 50. The result may be negative
        // or exceed the plot; Bar limits it.
        return GraphPixels::Truncate((value - Minimum) * PixelsPerUnit - ValueOffset);
    }
    /// The bar at a pixel offset from the interior's first pixel, truncated towards zero as the
    /// fraction of the whole row; -1 outside.
    int IndexAt(int offset) const
    {
        if (Pitch <= 0)
            return -1;
        // The range is tested on the double, before the cast, so a huge or NaN quotient gives -1
        // and never reaches the int conversion.
        const double index = std::trunc((offset + Offset) / Pitch);
        return index >= 0 && index < Count ? static_cast<int>(index) : -1;
    }
    /// The bar's band across the whole value extent.
    MRectT<int> Band(int i) const
    {
        if (AlongX)
            return {Left + 1 + A(i), Top + 1, Left + B(i), Bottom - 1};
        return {Left + 1, Top + 1 + A(i), Right - 1, Top + B(i)};
    }
    /// The bar from the default value to the value, inside the plot interior.
    MRectT<int> Bar(int i, double value, double defaultValue) const
    {
        // Sorting the two lengths lets a bar grow to either side of its default. A value equal to
        // a default at the range's minimum still covers one pixel row, as the edges are inclusive.
        // A bar wholly outside the visible values comes out with crossed edges, which is an empty
        // rectangle.
        const int p = Length(value);
        const int d = Length(defaultValue);
        const int low = std::min(p, d);
        const int high = std::max(p, d);
        if (AlongX)
            return {Left + 1 + A(i), std::max(Bottom - 1 - high, Top + 1), Left + B(i),
                    std::min(Bottom - 1 - low, Bottom - 1)};
        return {std::max(Left + 1 + low, Left + 1), Top + 1 + A(i), std::min(Left + 1 + high, Right - 1),
                Top + B(i)};
    }

    bool AlongX;
    int Count;
    double Minimum;
    int Left = 0, Top = 0, Right = -1, Bottom = -1;
    // Pixels per bar at the current zoom; Offset is how many pixels of the row lie before the
    // interior.
    double Pitch = 0;
    double Offset = 0;
    double PixelsPerUnit = 0;
    double ValueOffset = 0;
};

uint8_t BarGraphScaledAlpha(uint8_t alpha, int factor)
{
    // At alpha 255 the result equals the factor, so 100 gives 100. The factor must stay at or
    // below 255, since 256 would wrap to 0.
    return static_cast<uint8_t>(((alpha + 1) * factor) >> 8);
}

// A gap of one pixel between neighbours: a bar loses a pixel on each side across the bar axis,
// and a bar of two pixels only its far one, so no bar of a visible pitch disappears.
MRectT<int> BarGraphWithGap(MRectT<int> rect, bool alongX)
{
    // The references change the by-value copy. A bar at 10 .. 34 becomes 11 .. 33, one at 10 .. 11
    // becomes 10 .. 10, and a single pixel stays as it is.
    int& low = alongX ? rect.left : rect.top;
    int& high = alongX ? rect.right : rect.bottom;
    const int across = high - low + 1;
    if (across >= 3)
        ++low;
    if (across >= 2)
        --high;
    return rect;
}

// Exact text equality: a label that changes only in case is rendered again.
bool BarGraphSameText(const MStringT<60>& a, const MStringT<60>& b)
{
    if (a.GetLength() != b.GetLength())
        return false;
    for (int i = 0; i < a.GetLength(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

bool BarGraphCtrlHeld(const MSystemEventParams& params)
{
    return (params.Buttons & MButtonBits::Command) != 0;
}

} // namespace

template <class T>
MBarGraph<T>::MBarGraph() = default;

template <class T>
MBarGraph<T>::~MBarGraph()
{
    LabelMasks.Clear();
}

// Takes a position relative to the editor and looks at the bar axis alone, so a point above a
// short bar still hits that bar.
template <class T>
int MBarGraph<T>::ItemAtPos(MGraphEditor& editor, MVector2DT<int> position)
{
    const int count = this->GetItemCount();
    if (count <= 0)
        return -1;
    // The paint's own geometry, so a zoomed row of stacked bars is hit where it is drawn.
    const BarGraphGeometry g(editor, (BarFlags & BarsAlongX) != 0, count, this->Minimum, this->Maximum);
    const int offset = g.AlongX ? position.x - (g.Left + 1) : position.y - (g.Top + 1);
    return g.IndexAt(offset);
}

template <class T>
void MBarGraph<T>::EditItem(MGraphEditor& editor, int index, double value)
{
    if (index < 0 || index >= this->GetItemCount())
        return;
    // The range may run backwards, with Minimum above Maximum, but std::clamp needs its bounds in
    // order.
    const double low = std::min(this->Minimum, this->Maximum);
    const double high = std::max(this->Minimum, this->Maximum);
    if (std::isnan(value))
        value = this->DefaultValue;
    // NaN would pass through the clamp, so it has been replaced by the default, and by the lower
    // bound when the default is NaN too. Infinities end at the bounds.
    this->SetItem(index, std::isnan(value) ? low : std::clamp(value, low, high));
    MOnItemParams<int> params;
    params.control = this;
    params.item = index;
    // Raised after the value is stored, so a listener that reads the item sees the new value. It
    // is raised even if the value did not change.
    OnChange.ExecuteImmediately(params);
    editor.Invalidate();
}

template <class T>
void MBarGraph<T>::Paint(MGraphEditor& editor, MDrawer& drawer)
{
    const int count = this->GetItemCount();
    if (count <= 0)
        return;
    const BarGraphGeometry g(editor, (BarFlags & BarsAlongX) != 0, count, this->Minimum, this->Maximum);
    // Bars narrower than a pixel are not drawn: 200 bars on 100 pixels have a pitch of 0.5 and
    // appear once the view is zoomed to half the row.
    if (g.Pitch < 1.0)
        return;
    const MClipRect clipper(drawer, {g.Left + 1, g.Top + 1, g.Right - 1, g.Bottom - 1}, 1);
    if (clipper.IsEmpty())
        return;
    const MRectT<int> clip = drawer.GetClipRect();

    MColor bar = drawer.GetColor(this->BarColor);
    bar.Alpha = BarGraphScaledAlpha(bar.Alpha, this->FillAlpha);
    const MColor highlight = drawer.GetColor(this->HighlightColor);
    MColor mixed = bar;
    // The highlight is mixed in at about 27 percent when it is opaque: k is then 70, against 185
    // for the bar, out of 256. The mixed colour keeps the bar's alpha.
    if (highlight.Alpha > 2) {
        const int k = ((highlight.Alpha + 1) * 70) >> 8;
        const auto mix = [k](uint8_t h, uint8_t b) {
            return static_cast<uint8_t>((h * k + b * (255 - k)) >> 8);
        };
        mixed.Red = mix(highlight.Red, bar.Red);
        mixed.Green = mix(highlight.Green, bar.Green);
        mixed.Blue = mix(highlight.Blue, bar.Blue);
    }
    MColor band = highlight;
    // An opaque highlight gives 100, so the band behind a bar stays translucent.
    band.Alpha = static_cast<uint8_t>((((highlight.Alpha + 1) * 100) >> 8) & 0x7F);
    const int pad = drawer.ConvertStandardX(5);

    // Only the bars the clip shows are walked.
    const int first = std::max(0, g.IndexAt(g.AlongX ? clip.left - (g.Left + 1) : clip.top - (g.Top + 1)));
    // A clip edge that hits no bar gives -1, which max turns into a start at bar 0. Bands ascend
    // with i, so the first one past the clip ends the walk.
    for (int i = first; i < count; ++i) {
        const MRectT<int> bandRect = g.Band(i);
        if (g.AlongX ? bandRect.left > clip.right : bandRect.top > clip.bottom)
            break;
        const bool highlighted = this->IsItemHighlighted(i);
        // Filled first, so that the bar and its labels lie on top of the band.
        if (highlighted)
            drawer.FillRectangle(bandRect, band, MColorOp::AlphaBlend);
        MColor colour = highlighted ? mixed : bar;
        // Dark bars get white labels, others black.
        const int brightness = (19595 * colour.Red + 38469 * colour.Green + 7471 * colour.Blue) >> 23;
        // The weights sum to 65535, so brightness is 0 or 1: white gives 16711425 >> 23 = 1, while
        // a grey of 128 gives 8388480, just short of 2^23, and so 0.
        const uint8_t grey = brightness == 0 ? 255 : 0;
        // Takes the alpha before the reduction below, which keeps labels stronger than their bars.
        const MColor labelColour(grey, grey, grey, colour.Alpha);
        // Even bars get factor 100 and odd ones 80, so neighbours stay distinct; a highlight adds
        // 100. KeepAlpha leaves the alpha alone.
        if ((BarFlags & KeepAlpha) == 0)
            colour.Alpha =
                BarGraphScaledAlpha(colour.Alpha, 80 + (i % 2 == 0 ? 20 : 0) + (highlighted ? 100 : 0));

        const double value = this->GetItem(i);
        // An item that is NaN or infinite has no bar, but its labels are still drawn.
        if (std::isfinite(value)) {
            drawer.FillRectangle(BarGraphWithGap(g.Bar(i, value, this->DefaultValue), g.AlongX), colour,
                                 MColorOp::AlphaBlend);
        }

        const MStringT<60> label1 = this->GetItemLabel1(i);
        // Upright bars show only the first label, turned vertically. Stacked bars draw both labels
        // as plain text in the same row.
        if (g.AlongX) {
            if (!label1.IsEmpty())
                PaintLabel(drawer, i, label1,
                           {bandRect.left, g.Top + 1 + pad, bandRect.right, g.Bottom - 1 - pad}, labelColour);
            continue;
        }
        const MRectT<int> row{g.Left + 1 + pad, bandRect.top, g.Right - 1 - pad, bandRect.bottom};
        MFont& font = drawer.GetFont(MStdFont::Normal);
        if (!label1.IsEmpty())
            drawer.AlignedTextOut(font, row, label1, MSet<char>(0x18), labelColour, MColorOp::AlphaBlend);
        const MStringT<60> label2 = this->GetItemLabel2(i);
        if (!label2.IsEmpty())
            drawer.AlignedTextOut(font, row, label2, MSet<char>(0x1A), labelColour, MColorOp::AlphaBlend);
    }
}

template <class T>
void MBarGraph<T>::PaintLabel(MDrawer& drawer, int index, const MStringT<60>& label, const MRectT<int>& rect,
                              MColor colour)
{
    AlphaMask* mask = LabelMasks.Get(index);
    if (mask == nullptr) {
        LabelMasks.Add(index, new AlphaMask());
        mask = LabelMasks.Get(index);
    }
    // Rendering the text is the costly step, so it is repeated only when the bar's label differs
    // from the one kept with its mask, or while the mask is empty.
    if (!BarGraphSameText(mask->Text, label) || mask->GetWidth() <= 0) {
        drawer.GetFont(MStdFont::Normal).GetVerticalTextAlphaMask(label, *mask, 1);
        mask->Text = label;
    }
    // An empty mask would give a source rectangle that ends at -1.
    if (mask->GetWidth() <= 0 || mask->GetHeight() <= 0)
        return;
    drawer.AlignedBlt(rect, static_cast<MAlphaMask&>(*mask),
                      {0, 0, mask->GetWidth() - 1, mask->GetHeight() - 1}, MSet<unsigned char>(0x10), colour,
                      MColorOp::AlphaBlend, {-1, -1});
}

// Returns 1 when the event was used and 0 when it is left to others.
template <class T>
int MBarGraph<T>::Event(MGraphEditor& editor, const MSystemEventParams& params)
{
    // Handled before the contact check because it ends the gestures of all contacts, whatever
    // number the event carries.
    if (params.Type == MSystemEventType::FocusOut) {
        for (ContactSlot& slot : Contacts)
            slot = ContactSlot();
        return 0;
    }
    // Only the 16 contacts that have slots are taken; another number would index past them.
    if (params.ContactNumber < 0 || params.ContactNumber >= kContactCount || this->GetItemCount() <= 0)
        return 0;
    ContactSlot& slot = Contacts[params.ContactNumber];
    const MVector2DT<int> p{params.Position.x - editor.AbsolutePosition.x,
                            params.Position.y - editor.AbsolutePosition.y};
    switch (params.Type) {
    case MSystemEventType::LMouseButtonDown:
        slot.Dragging = 1;
        // Forgets the bar held by an earlier fine drag, so that this one picks its own.
        slot.LockedIndex = -1;
        LastPosition = p;
        // A press runs on as a first move, so a plain click already sets the bar under it.
        [[fallthrough]];
    case MSystemEventType::MouseMove:
    case MSystemEventType::RMouseButtonDblClick:
        if (params.Type != MSystemEventType::RMouseButtonDblClick && slot.Dragging &&
            Drag(editor, params, slot, p))
            return 1;
        // With the right button held, every move acts as another right click, so sweeping over the
        // row can reset bar after bar.
        if (slot.RightPressed) {
            RightClick(editor, params, p);
            return 1;
        }
        return 0;
    case MSystemEventType::RMouseButtonDown:
        slot.RightPressed = 1;
        RightClick(editor, params, p);
        return 1;
    case MSystemEventType::LMouseButtonUp:
        // A release without a press that began here is not claimed.
        if (!slot.Dragging)
            return 0;
        slot.Dragging = 0;
        return 1;
    case MSystemEventType::RMouseButtonUp:
        if (!slot.RightPressed)
            return 0;
        slot.RightPressed = 0;
        return 1;
    default:
        return 0;
    }
}

// Without Ctrl the bar under the pointer takes the pointer's value, so one stroke can draw across
// many bars. With Ctrl a single bar is held and moves by small relative steps. Returns 0 when
// there is no bar to edit.
template <class T>
int MBarGraph<T>::Drag(MGraphEditor& editor, const MSystemEventParams& params, ContactSlot& slot,
                       MVector2DT<int> p)
{
    const bool fine = BarGraphCtrlHeld(params);
    int target = ItemAtPos(editor, p);
    if (fine) {
        // The first bar met is held until the next left press or loss of focus, so drifting
        // sideways in a fine drag does not jump to a neighbour.
        if (slot.LockedIndex < 0)
            slot.LockedIndex = target;
        target = slot.LockedIndex;
    }
    if (target < 0 || target >= this->GetItemCount())
        return 0;
    const bool alongX = (BarFlags & BarsAlongX) != 0;
    const double range = this->Maximum - this->Minimum;
    if (!fine) {
        double v =
            this->Minimum + (alongX ? this->PosToY(editor, p.y, 0) : this->PosToX(editor, p.x, 0)) * range;
        v = std::clamp(v, std::min(this->Minimum, this->Maximum), std::max(this->Minimum, this->Maximum));
        // Snaps to StepCount evenly spaced values, ends included: with 5 steps on 0 .. 1, 0.6
        // becomes 2.4, rounds to 2 and gives 0.5. Fewer than two steps would divide by zero or
        // less, so they mean no snapping.
        const int n = this->StepCount;
        if (n >= 2 && range != 0)
            v = this->Minimum + std::nearbyint((v - this->Minimum) * (n - 1) / range) * range / (n - 1);
        // A later Ctrl starts its fine steps from here, not from where the drag began.
        LastPosition = p;
        EditItem(editor, target, v);
        return 1;
    }
    // Upward counts as positive for upright bars, where y grows downwards, and rightward for
    // stacked ones.
    const int delta = alongX ? LastPosition.y - p.y : p.x - LastPosition.x;
    if (delta == 0)
        return 1;
    double current = this->GetItem(target);
    // Adding to NaN or infinity would never get back to a usable value, so the steps start from
    // the default.
    if (!std::isfinite(current))
        current = this->DefaultValue;
    // One pixel is a thousandth of the range: 20 pixels on 0 .. 1 add 0.02. EditItem clamps the
    // sum.
    EditItem(editor, target, current + delta * 0.001 * range);
    // The returned position is the base of the next delta.
    LastPosition = editor.SetCursorPos(LastPosition, p, params.ContactNumber > 0);
    return 1;
}

template <class T>
void MBarGraph<T>::RightClick(MGraphEditor& editor, const MSystemEventParams& params, MVector2DT<int> p)
{
    const int index = ItemAtPos(editor, p);
    if (index < 0)
        return;
    const bool onlyCtrl = (params.Buttons & 0x70) == MButtonBits::Command;
    // The setting and the modifier act as an exclusive or: with RightClickDefault on, a plain
    // click resets and Ctrl opens the menu; with it off, the two swap.
    if (MWindows::RightClickDefault != onlyCtrl) {
        EditItem(editor, index, this->DefaultValue);
        return;
    }
    OnRightClickMenu(editor, index);
}

template <class T>
void MBarGraph<T>::LeftEditor(MGraphEditor& editor)
{
    // Another editor leaving must not cut off the menu opened from this one.
    if (MenuEditor == &editor)
        MenuEditor = nullptr;
}

template <class T>
int MBarGraph<T>::GetCursor(MGraphEditor& editor, MVector2DT<int>, MCursor**)
{
    // The cursor follows contact 0 alone: an arrow when idle, and during a gesture one shape for
    // fine mode and another for drawing.
    const ContactSlot& slot = Contacts[0];
    if (!slot.Dragging && !slot.RightPressed)
        return MStdCursor::Arrow;
    if ((editor.GetButtons() & MButtonBits::Command) != 0)
        return MStdCursor::Hollow;
    return MStdCursor::Pen;
}

template <class T>
void MBarGraph<T>::OnRightClickMenu(MGraphEditor& editor, int index)
{
    // Kept in members because the choice arrives later, in OnRightClickMenuHandler, which gets
    // only the chosen value.
    MenuEditor = &editor;
    MenuIndex = index;
    auto* menu = new MMenu(editor, "Menu");
    MWindowsModule* module =
        editor.Window != nullptr && editor.Window->Module != nullptr ? editor.Window->Module : editor.Module;
    if (module != nullptr)
        module->SetCurrentPopup(menu);
    // The closing 1 here and 2 on the help item are the values the handler tests, so they must
    // change together.
    menu->GetList().Add(
        new MMenuItem("Default value", "Resets the parameter to its default value.", MStdIcon::Reset, 1));
    if (!editor.HelpMessage.IsEmpty())
        menu->GetList().Add(
            new MMenuItem("Help", "Displays information about the parameter.", MStdIcon::Help, 2));
    // Connected before the menu opens, so that no choice can come before its handler.
    menu->OnItemChosen.Add(this, &MBarGraph::OnRightClickMenuHandler);
    menu->Popup();
}

template <class T>
void MBarGraph<T>::OnRightClickMenuHandler(MOnNotifyParams& params)
{
    // LeftEditor forgets an editor that let the graph go while the menu was open.
    if (MenuEditor == nullptr)
        return;
    // EditItem checks the index again, which covers a row that became shorter while the menu was
    // open.
    if (params.value == 1)
        EditItem(*MenuEditor, MenuIndex, this->DefaultValue);
    else if (params.value == 2)
        MenuEditor->DoHelp(MHelpReason::Key, MenuEditor);
}

template <class Base>
MStringT<60> MBarGraphHarmonicsBaseT<Base>::GetItemLabel1(int index) const
{
    if (index == 0)
        return MStringT<60>("Fundamental");
    if (!IsItemHighlighted(index))
        return {};
    // Index 3 is the fourth harmonic, log2(4) = 2 octaves above the fundamental, and index 7 gives
    // 3. Harmonics between octaves are cut to the octave below: index 5 gives 2.58 and so 2.
    return MStringT<60>(MStringFormatter("{0+} oct").arg(static_cast<int>(std::log2(index + 1.0))));
}

// The template bodies are in this source file, so other sources can link only against the types
// instantiated here; a graph over a new base needs its own line.
template class MBarGraphHarmonicsBaseT<MBarGraphArrayWithCountBase<float>>;
template class MBarGraph<MBarGraphHarmonicsBaseT<MBarGraphArrayWithCountBase<float>>>;
template class MBarGraph<MStepSequencerGraphBase>;
