/*
 * Measures, lays out and paints a tree of styled-text items, and turns sizes written in mark-up
 * into pixels. Prepare stores an item's Height and painting stacks items by those stored heights,
 * so Prepare has to run before Paint, and again when the width or the content changes. While
 * painting, an inversion flag travels down the tree: InvertRect draws an item's background and
 * returns the flag its content must be drawn with. A container sums heights in 64 bits and clamps
 * the total on return.
 */
#include "gui/content/MSTMLItem.h"

#include "graphics/MDrawer.h"
#include "gui/content/detail/STMLAttributes.h"
#include "gui/content/detail/STMLDrawing.h"

#include <algorithm>
#include <climits>

namespace {

using STMLDrawing::Inverted;
using STMLDrawing::Largest;

// Scales value by an alpha of 0 to 255. Alpha 255 leaves value as it is, alpha 0 gives 0, and 128
// at alpha 127 gives 128 * 128 >> 8 = 64.
uint8_t TimesAlpha(int value, int alpha)
{
    return static_cast<uint8_t>((value * (alpha + 1)) >> 8);
}

} // namespace

void MSTMLSize::ParseString(const MStringT<60>& text)
{
    if (text.IsEmpty()) {
        SizeType = Pixels;
        Value = 0;
        return;
    }
    const MChar first = text[0];
    if (first < u'0' || first > u'9') {
        // A leading "-" lands here too: sizes are never negative.
        const int index = MStyleMetrics::ParseString(text);
        // Value keeps what it held before, so a reader has to check SizeType before using it.
        MetricIndex = static_cast<MStyleMetrics::Enum>(std::max(index, 0));
        SizeType = Metric;
        return;
    }
    // Bounded so that conversions and sums of sizes stay in range.
    Value = static_cast<int32_t>(std::clamp<long long>(text.GetInt64(10, nullptr), 0, 1000000));
    SizeType = text.SearchCST("%", 0) >= 0 ? Percent : Pixels;
}

int MSTMLSize::Resolve(MDrawer& drawer, int extent, bool vertical) const
{
    switch (SizeType) {
    case Pixels:
        return vertical ? drawer.ConvertStandardY(Value) : drawer.ConvertStandardX(Value);
    case Percent:
        return MSTMLShare(Value, extent);
    default:
        return drawer.GetMetrics(MetricIndex);
    }
}

int MSTMLShare(int value, long long extent)
{
    const long long share = static_cast<long long>(value) * extent / 100;
    return static_cast<int>(std::clamp<long long>(share, 0, INT_MAX));
}

int MSTMLItem::Prepare(MSTMLState&, MVector2DT<int>)
{
    Height = 0;
    return 0;
}

int MSTMLItem::ComputeMinimalHeight(MSTMLState&, int, int&)
{
    return 0;
}

int MSTMLItem::ComputeTotallyMinimalWidth(MSTMLState&)
{
    return 0;
}

int MSTMLItem::ComputeTotallyMinimalHeight(MSTMLState&)
{
    return 0;
}

void MSTMLItem::Paint(MSTMLState&, MRectT<int>, char) {}

void MSTMLItem::ProcessAttributes(MAttributeList& attributes)
{
    STMLAttributes::ForEach(attributes, [&](const MStringAndHashT<24>& name, const MStringT<60>& value) {
        if (STMLAttributes::Is(name, "invert"))
            Invert = STMLAttributes::ToInt(value) != 0;
        else if (STMLAttributes::Is(name, "fillalpha"))
            FillOpacity = static_cast<uint8_t>(STMLAttributes::ToInt(value, 16));
        else if (STMLAttributes::Is(name, "fill"))
            FillColor = STMLAttributes::ToColor(value);
    });
}

char MSTMLItem::InvertRect(MSTMLState& state, MRectT<int> rect, char invert, int border,
                           unsigned char borderAlpha)
{
    MDrawer& drawer = *state.Drawer;
    const MColor text = drawer.GetColor(MStdColor::Text);
    MColor fill;
    char result = invert;
    // The item's own flag flips the inherited one, so an inverted item inside an inverted parent
    // comes out normal. No border is drawn on this path.
    if (Invert != 0) {
        result = invert == 0;
        fill = invert != 0 ? Inverted(text) : text;
        // This works out to the alpha of the text colour itself (127 gives 128 * 255 >> 8 = 127),
        // whatever alpha Inverted returned.
        fill.Alpha = static_cast<uint8_t>(((text.Alpha + 1) * 255) >> 8);
    } else {
        for (int i = 0; i < border; ++i) {
            MColor colour = result != 0 ? Inverted(text) : text;
            colour.Alpha = TimesAlpha(borderAlpha, text.Alpha);
            STMLDrawing::Outline(drawer, rect, colour);
            // Shrinking by one pixel a turn nests the outlines and keeps the background inside
            // them.
            rect = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
        }
        // A fill opacity wins over a fill colour: the background is then the text colour, thinned,
        // and the content keeps its inversion.
        if (FillOpacity != 0) {
            fill = result != 0 ? Inverted(text) : text;
            fill.Alpha = TimesAlpha(FillOpacity, text.Alpha);
        } else {
            if (FillColor.Alpha == 0)
                return result;
            fill = result != 0 ? GetContrastInversion(FillColor) : FillColor;
            // Text on an explicit fill is drawn normally.
            result = 0;
        }
    }
    PaintPillow(drawer, rect, fill);
    return result;
}

MColor MSTMLItem::GetShade(MColor colour)
{
    // Scaling by the largest channel keeps the hue: (200, 100, 50) has target 184 and gives (184,
    // 92, 46). Black has no hue to scale and would divide by zero, so it gets a fixed grey.
    const int largest = Largest(colour);
    if (largest == 0)
        return MColor(16, 16, 16, colour.Alpha);
    const int target = largest < 128 ? largest + 16 : largest - 16;
    const auto scale = [&](int channel) { return static_cast<uint8_t>(channel * target / largest); };
    return MColor(scale(colour.Red), scale(colour.Green), scale(colour.Blue), colour.Alpha);
}

MColor MSTMLItem::GetContrastInversion(MColor colour)
{
    const int largest = Largest(colour);
    if (largest == 0)
        return MColor(255, 255, 255, colour.Alpha);
    if (largest >= 128)
        return MColor(0, 0, 0, colour.Alpha);
    const auto scale = [&](int channel) { return static_cast<uint8_t>(channel * 255 / largest); };
    return MColor(scale(colour.Red), scale(colour.Green), scale(colour.Blue), colour.Alpha);
}

void MSTMLItem::PaintPillow(MDrawer& drawer, MRectT<int> rect, MColor colour)
{
    const MColor shade = GetShade(colour);
    // Both ends of the rectangle are inclusive: rows 10 to 19 split at 14 into 10..14 and 15..19.
    const int middle = (rect.top + rect.bottom) / 2;
    STMLDrawing::Gradient(drawer, {rect.left, rect.top, rect.right, middle}, colour, shade);
    STMLDrawing::Gradient(drawer, {rect.left, middle + 1, rect.right, rect.bottom}, shade, colour);
}

MSTMLContainer::MSTMLContainer(const MSTMLContainer& other) : MSTMLItem(other)
{
    Items.reserve(other.Items.size());
    for (const auto& item : other.Items) {
        // An item whose Duplicate returns null, as the base one does, is left out of the copy.
        if (auto copy = item->Duplicate())
            Items.push_back(std::move(copy));
    }
}

std::unique_ptr<MSTMLItem> MSTMLContainer::Duplicate() const
{
    return std::make_unique<MSTMLContainer>(*this);
}

int MSTMLContainer::Prepare(MSTMLState& state, MVector2DT<int> size)
{
    // Items are offered the height that is left, which may be negative, and may answer with more.
    // With a size of 100 and items of 60 and 70, the second is offered 40, used ends at 130 and
    // Height is cut to 100, while the items keep their own heights.
    long long used = 0;
    for (const auto& item : Items)
        used += item->Prepare(state, {size.x, static_cast<int>(std::max<long long>(size.y - used, INT_MIN))});
    Height = static_cast<int32_t>(std::max<long long>(0, std::min<long long>(used, size.y)));
    return Height;
}

int MSTMLContainer::ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth)
{
    long long height = 0;
    int widest = 0;
    for (const auto& item : Items) {
        int itemWidth = 0;
        height += item->ComputeMinimalHeight(state, width, itemWidth);
        widest = std::max(widest, itemWidth);
    }
    usedWidth = widest;
    return static_cast<int>(std::min<long long>(height, INT_MAX));
}

int MSTMLContainer::ComputeTotallyMinimalWidth(MSTMLState& state)
{
    int widest = 0;
    for (const auto& item : Items)
        widest = std::max(widest, item->ComputeTotallyMinimalWidth(state));
    return widest;
}

int MSTMLContainer::ComputeTotallyMinimalHeight(MSTMLState& state)
{
    long long height = 0;
    for (const auto& item : Items)
        height += item->ComputeTotallyMinimalHeight(state);
    return static_cast<int>(std::min<long long>(height, INT_MAX));
}

void MSTMLContainer::Paint(MSTMLState& state, MRectT<int> rect, char invert)
{
    // InvertRect runs as an argument, so the background is down before the first item is painted
    // over it.
    PaintItems(state, rect, InvertRect(state, rect, invert, 0, 255));
}

void MSTMLContainer::PaintItems(MSTMLState& state, MRectT<int> rect, char invert)
{
    // Items wholly outside the clip are skipped: a long text paints only what shows.
    const MRectT<int> clip = state.Drawer->GetClipRect();
    long long y = rect.top;
    for (const auto& item : Items) {
        // An item of height 5 at 10 covers 10..14 and the next starts at 15. Items skipped above
        // the clip still move y on.
        const long long bottom = y + item->Height - 1;
        if (y > clip.bottom)
            break;
        if (bottom >= clip.top)
            item->Paint(state, {rect.left, static_cast<int>(y), rect.right, static_cast<int>(bottom)},
                        invert);
        y += item->Height;
    }
}

bool MSTMLContainer::IsPlastic() const
{
    return std::any_of(Items.begin(), Items.end(), [](const auto& item) { return item->IsPlastic(); });
}
