/*
 * Places and draws the parts of a styled text that are not text: images, lines, rectangles and
 * indicator bars. The shared object code works from GetObjectSize: measuring returns that size,
 * Prepare may raise the height, and Paint works out the placed rectangle, cuts it to the cell and
 * hands it to the kind's PaintObject. Attribute reading is chained by hand: a kind first calls
 * MSTMLObject::ProcessAttributes and then walks the same list for its own names.
 */
#include "gui/content/MSTMLObjects.h"

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "gui/content/MSTML.h"
#include "gui/content/detail/ImageSize.h"
#include "gui/content/detail/STMLAttributes.h"
#include "gui/content/detail/STMLDrawing.h"

#include <algorithm>
#include <cmath>

namespace {

// The extent along one axis: the natural length unless the attribute gives more.
int PlacedLength(const MSTMLSize& size, MDrawer& drawer, int natural, int available, bool vertical)
{
    // A metric is let through even when Value is 0, because its size comes from MetricIndex.
    if (size.Value == 0 && size.SizeType != MSTMLSize::Metric)
        return natural;
    int length = size.Resolve(drawer, available, vertical);
    // A fixed size is held to the room there is, while a percentage above 100 may pass it and is
    // cut later by Paint. With a natural length of 20 and 100 available, "50%" gives 50 and "10%"
    // gives 10, which is raised to 20 below.
    if (size.SizeType != MSTMLSize::Percent)
        length = std::min(length, available);
    return std::max(length, natural);
}

// Where a span of length starts in low..high by its alignment (0 start, 1 centre, 2 end).
int PlacedStart(int low, int high, int length, int alignment)
{
    // An object longer than its span starts at the low edge whatever its alignment, so what gets
    // cut off is its far end. In 0..99 a length of 20 starts at 40 when centred and at 80 when
    // aligned to the end.
    if (length >= high - low + 1 || alignment == 0)
        return low;
    return alignment == 2 ? high - length + 1 : (low + high - length + 1) / 2;
}

// The layout value of a name among Left/Center/Right or Top/Center/Bottom; Center otherwise.
template <class Parse>
int LayoutValue(const MStringT<60>& text, Parse parse)
{
    const int value = parse(text);
    return value < 0 ? 1 : value;
}

// Position of value in min..max across width pixels from left; an empty range is the left edge.
int Position(int left, double width, double value, double min, double max)
{
    if (!(max != min))
        return left;
    // From left 10 across 100 pixels, 0.25 in 0..1 lands at 35. With min above max both
    // differences change sign, so min still lies at the left edge.
    const double offset = (value - min) * width / (max - min);
    if (!std::isfinite(offset))
        return left;
    // Converting a double outside the range of int is undefined, hence the clamp before the cast.
    return left + static_cast<int>(std::clamp(offset, -1e9, 1e9));
}

// Reads "color" and "bordercolor"; false for any other name.
bool ReadColors(const MStringAndHashT<24>& name, const MStringT<60>& value, MColor& colour, MColor& border)
{
    if (STMLAttributes::Is(name, "color"))
        colour = STMLAttributes::ToColor(value);
    else if (STMLAttributes::Is(name, "bordercolor"))
        border = STMLAttributes::ToColor(value);
    else
        return false;
    return true;
}

} // namespace

int MSTMLObject::Prepare(MSTMLState& state, MVector2DT<int>)
{
    int height = GetObjectSize(state).y;
    // A percentage is left out here, so the extent of 0 is not used; it takes effect in Paint,
    // against the height of the cell.
    if (HeightAttribute.IsFixed())
        height = std::max(height, HeightAttribute.Resolve(*state.Drawer, 0, true));
    Height = height;
    return Height;
}

int MSTMLObject::ComputeMinimalHeight(MSTMLState& state, int, int& usedWidth)
{
    const MVector2DT<int> size = GetObjectSize(state);
    usedWidth = size.x;
    return size.y;
}

int MSTMLObject::ComputeTotallyMinimalWidth(MSTMLState& state)
{
    return GetObjectSize(state).x;
}

int MSTMLObject::ComputeTotallyMinimalHeight(MSTMLState& state)
{
    return GetObjectSize(state).y;
}

void MSTMLObject::Paint(MSTMLState& state, MRectT<int> rect, char invert)
{
    MDrawer& drawer = *state.Drawer;
    const MVector2DT<int> natural = GetObjectSize(state);
    const int w = PlacedLength(WidthAttribute, drawer, natural.x, rect.GetWidth(), false);
    const int h = PlacedLength(HeightAttribute, drawer, natural.y, rect.GetHeight(), true);
    const int x = PlacedStart(rect.left, rect.right, w, Align);
    const int y = PlacedStart(rect.top, rect.bottom, h, VAlign);
    const MRectT<int> placed{x, y, x + w - 1, y + h - 1};
    // Both rectangles are inclusive, so an empty cut has left above right or top above bottom.
    // PaintObject is given only the cut rectangle and cannot tell how much was taken off.
    const MRectT<int> cut{std::max(placed.left, rect.left), std::max(placed.top, rect.top),
                          std::min(placed.right, rect.right), std::min(placed.bottom, rect.bottom)};
    if (cut.left > cut.right || cut.top > cut.bottom)
        return;
    PaintObject(state, cut, invert);
}

MVector2DT<int> MSTMLObject::GetObjectSize(MSTMLState&)
{
    // Kinds that keep this size, such as MSTMLRectangle, get a larger extent only from the width
    // and height attributes.
    return {1, 1};
}

void MSTMLObject::ProcessAttributes(MAttributeList& attributes)
{
    // The method is not virtual: called through an MSTMLObject, it reads these four names and none
    // of the kind's own.
    STMLAttributes::ForEach(attributes, [&](const MStringAndHashT<24>& name, const MStringT<60>& value) {
        if (STMLAttributes::Is(name, "width"))
            WidthAttribute.ParseString(value);
        else if (STMLAttributes::Is(name, "height"))
            HeightAttribute.ParseString(value);
        else if (STMLAttributes::Is(name, "align"))
            Align = static_cast<MHorizontalObjectLayout::Enum>(
                LayoutValue(value, MHorizontalObjectLayout::ParseString));
        else if (STMLAttributes::Is(name, "valign"))
            VAlign = static_cast<MVerticalObjectLayout::Enum>(
                LayoutValue(value, MVerticalObjectLayout::ParseString));
    });
}

namespace {

// The registered bitmap or mask of an image, or the standard one; both null for none.
struct ImageSource
{
    MBitmap* Bitmap = nullptr;
    MAlphaMask* Mask = nullptr;
};

// Finds the image anew at each call and returns pointers that the caller does not own. A
// registered entry with both a bitmap and a mask is drawn from the bitmap; without a document, or
// when the key is not found, both pointers are null.
ImageSource SourceOf(const MSTMLImage& image, MSTMLState& state)
{
    switch (image.ImageKind) {
    case MSTMLImage::Bitmap:
        return {&state.Drawer->GetBitmap(static_cast<MStdBitmap::Enum>(image.Value)), nullptr};
    case MSTMLImage::Icon:
        return {nullptr, &state.Drawer->GetIcon(static_cast<MStdIcon::Enum>(image.Value))};
    default:
        break;
    }
    const MSTML::Image* entry = state.Document != nullptr ? state.Document->FindImage(image.Value) : nullptr;
    if (entry == nullptr)
        return {};
    return {entry->Bitmap, entry->Bitmap != nullptr ? nullptr : entry->Mask};
}

} // namespace

MVector2DT<int> MSTMLImage::GetObjectSize(MSTMLState& state)
{
    const ImageSource source = SourceOf(*this, state);
    if (source.Bitmap != nullptr)
        return ImageSizeInPixels(source.Bitmap, *state.Drawer);
    return ImageSizeInPixels(source.Mask, *state.Drawer);
}

void MSTMLImage::PaintObject(MSTMLState& state, MRectT<int> rect, char invert)
{
    MDrawer& drawer = *state.Drawer;
    const ImageSource source = SourceOf(*this, state);
    if (source.Bitmap != nullptr) {
        if (source.Bitmap->GetWidth() <= 0 || source.Bitmap->GetHeight() <= 0)
            return;
        drawer.StretchBlt(rect, *source.Bitmap,
                          {0, 0, source.Bitmap->GetWidth() - 1, source.Bitmap->GetHeight() - 1},
                          drawer.GetColor(MStdColor::Shape).Alpha, MColorOp::AlphaBlend);
        return;
    }
    if (source.Mask == nullptr || source.Mask->GetWidth() <= 0 || source.Mask->GetHeight() <= 0)
        return;
    // The mask is drawn in the colour of the state, not that of the run that holds the image,
    // because a paragraph passes its state on unchanged.
    const MColor colour = invert != 0 ? GetContrastInversion(state.Colour) : state.Colour;
    drawer.AlignedBlt(rect, *source.Mask, {0, 0, source.Mask->GetWidth() - 1, source.Mask->GetHeight() - 1},
                      MSet<unsigned char>(), colour, MColorOp::AlphaBlend,
                      ImageSizeInPixels(source.Mask, drawer));
}

void MSTMLImage::ProcessAttributes(MAttributeList& attributes)
{
    MSTMLObject::ProcessAttributes(attributes);
    STMLAttributes::ForEach(attributes, [&](const MStringAndHashT<24>& name, const MStringT<60>& value) {
        if (STMLAttributes::Is(name, "id")) {
            ImageKind = Registered;
            uint32_t key = 0;
            // Packs up to four characters, the first in the lowest byte: "AB" gives 0x41 | (0x42
            // << 8) = 0x4241. Later characters are ignored, so names that share their first four
            // give the same key. "number" sets the same field, so id "A" and number 65 mean the
            // same image.
            for (int i = 0; i < std::min(4, value.GetLength()); ++i)
                key |= (static_cast<uint32_t>(value[i]) & 0xFF) << (8 * i);
            Value = static_cast<int32_t>(key);
        } else if (STMLAttributes::Is(name, "number")) {
            ImageKind = Registered;
            Value = STMLAttributes::ToInt(value);
        } else if (STMLAttributes::Is(name, "icon")) {
            ImageKind = Icon;
            Value = std::max(0, MStdIcon::ParseString(value));
        } else if (STMLAttributes::Is(name, "bitmap")) {
            ImageKind = Bitmap;
            Value = std::max(0, MStdBitmap::ParseString(value));
        }
    });
}

MSTMLLine::MSTMLLine()
{
    // With 100 percent the line spans its cell unless a width attribute says otherwise; the
    // natural width alone would show a single pixel between the margins.
    WidthAttribute.SizeType = MSTMLSize::Percent;
    WidthAttribute.Value = 100;
}

MVector2DT<int> MSTMLLine::GetObjectSize(MSTMLState&)
{
    return {2 * HSpace + 1, 2 * VSpace + Size};
}

void MSTMLLine::PaintObject(MSTMLState& state, MRectT<int> rect, char invert)
{
    MColor colour = state.Drawer->GetColor(Color);
    colour.Alpha = static_cast<uint8_t>(((colour.Alpha + 1) * Alpha) >> 8);
    if (colour.Alpha == 0)
        return;
    if (invert != 0)
        colour = STMLDrawing::Inverted(colour);
    // Centres the stroke: in rows 0..12 a Size of 1 gives (0 + 12 - 1 + 1) / 2 = 6.
    const int y = (rect.top + rect.bottom - Size + 1) / 2;
    STMLDrawing::Fill(*state.Drawer, {rect.left + HSpace, y, rect.right - HSpace, y + Size - 1}, colour);
}

void MSTMLLine::ProcessAttributes(MAttributeList& attributes)
{
    MSTMLObject::ProcessAttributes(attributes);
    STMLAttributes::ForEach(attributes, [&](const MStringAndHashT<24>& name, const MStringT<60>& value) {
        // Lengths stay within what a layout can add up.
        const auto length = [&] { return std::clamp(STMLAttributes::ToInt(value), 0, 100000); };
        if (STMLAttributes::Is(name, "size"))
            Size = length();
        else if (STMLAttributes::Is(name, "hspace"))
            HSpace = length();
        else if (STMLAttributes::Is(name, "vspace"))
            VSpace = length();
        else if (STMLAttributes::Is(name, "alpha"))
            Alpha = static_cast<uint8_t>(STMLAttributes::ToInt(value));
        else if (STMLAttributes::Is(name, "color")) {
            const int colour = MStdColor::ParseString(value);
            Color = colour < 0 ? MStdColor::Shape : static_cast<MStdColor::Enum>(colour);
        }
    });
}

void MSTMLRectangle::PaintObject(MSTMLState& state, MRectT<int> rect, char)
{
    MDrawer& drawer = *state.Drawer;
    // The outline comes first and the rectangle then shrinks, so a translucent fill does not blend
    // over the border.
    if (BorderColor.Alpha != 0) {
        STMLDrawing::Outline(drawer, rect, drawer.AdjustColor(BorderColor));
        rect = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    }
    if (Color.Alpha != 0)
        STMLDrawing::Fill(drawer, rect, drawer.AdjustColor(Color));
}

void MSTMLRectangle::ProcessAttributes(MAttributeList& attributes)
{
    MSTMLObject::ProcessAttributes(attributes);
    STMLAttributes::ForEach(attributes, [&](const MStringAndHashT<24>& name, const MStringT<60>& value) {
        ReadColors(name, value, Color, BorderColor);
    });
}

void MSTMLIndicator::PaintObject(MSTMLState& state, MRectT<int> rect, char)
{
    MDrawer& drawer = *state.Drawer;
    // Taken without a + 1, so that the maximum lands exactly on rect.right: between 10 and 110,
    // 0.5 in 0..1 gives 60 and 1 gives 110.
    const double width = rect.right - rect.left;
    const int middle = Position(rect.left, width, Middle, Min, Max);
    if (Color.Alpha != 0) {
        // std::clamp needs its low bound first, so a range written backwards is put in order.
        const double value = std::clamp(Value, std::min(Min, Max), std::max(Min, Max));
        const int position = Position(rect.left, width, value, Min, Max);
        PaintPillow(drawer,
                    {std::min(middle, position), rect.top + 1, std::max(middle, position), rect.bottom - 1},
                    Color);
    }
    if (BorderColor.Alpha != 0) {
        const MColor border = drawer.AdjustColor(BorderColor);
        STMLDrawing::Outline(drawer, {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, border);
        // The mark is three pixels wide and is drawn after the bar, so it stays visible on top of
        // it.
        STMLDrawing::Fill(drawer, {middle - 1, rect.top + 2, middle + 1, rect.bottom - 2}, border);
    }
}

void MSTMLIndicator::ProcessAttributes(MAttributeList& attributes)
{
    MSTMLObject::ProcessAttributes(attributes);
    STMLAttributes::ForEach(attributes, [&](const MStringAndHashT<24>& name, const MStringT<60>& value) {
        if (ReadColors(name, value, Color, BorderColor))
            return;
        if (STMLAttributes::Is(name, "value"))
            Value = value.GetDouble();
        else if (STMLAttributes::Is(name, "min"))
            Min = value.GetDouble();
        else if (STMLAttributes::Is(name, "max"))
            Max = value.GetDouble();
        else if (STMLAttributes::Is(name, "middle"))
            Middle = value.GetDouble();
    });
}
