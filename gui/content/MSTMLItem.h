#pragma once

#include "graphics/MStyleEnums.h"
#include "kernel/MColor.h"
#include "kernel/MRectT.h"
#include "kernel/MString.h"
#include "kernel/MVector2DT.h"
#include "xml/MAttribute.h"

#include <cstdint>
#include <memory>
#include <vector>

class MDrawer;
class MSTML;

/// What every layout and paint of a styled-text tree reads: the document (its registered
/// images), the drawer, and the font and colour of runs and icons that name none.
struct MSTMLState
{
    MSTML* Document = nullptr;
    MDrawer* Drawer = nullptr;
    MStdFont::Enum Font = MStdFont::Normal;
    MColor Colour;
    /// Colour is the style's text colour, which the drawer lessens a fade of where it would not read.
    bool StyleColour = false;
};

/// A size written in mark-up: standard-unit pixels, a percentage of the extent, or a style metric.
struct MSTMLSize
{
    enum Type : int32_t
    {
        Pixels,
        Percent,
        Metric
    };

    /// "" is 0 pixels; a text not starting with a digit names a metric (index 0 when unknown);
    /// digits are pixels, or a percentage when the text holds "%".
    void ParseString(const MStringT<60>& text);
    /// The size in pixels against extent; vertical sizes convert with the drawer's Y scale.
    int Resolve(MDrawer& drawer, int extent, bool vertical) const;
    /// Pixels or a metric: a size that does not depend on the extent.
    bool IsFixed() const { return SizeType == Metric || (SizeType == Pixels && Value != 0); }

    Type SizeType = Pixels;
    int32_t Value = 0;
    MStyleMetrics::Enum MetricIndex = static_cast<MStyleMetrics::Enum>(0);
};

/// value percent of extent, computed wide and kept in 0..2147483647 so that measuring at the
/// widest width cannot overflow, and a negative rest gives nothing.
int MSTMLShare(int value, long long extent);

/// One item of a styled-text tree: it lays itself out for a width and height, measures, and
/// paints into a rectangle. The common attributes give it an inverted or filled background.
/// Items are owned by their container or run. GUI thread only.
class MSTMLItem
{
public:
    MSTMLItem() = default;
    MSTMLItem(const MSTMLItem&) = default;
    MSTMLItem& operator=(const MSTMLItem&) = delete;
    virtual ~MSTMLItem() = default;

    /// A deep copy; the base has none.
    [[nodiscard]] virtual std::unique_ptr<MSTMLItem> Duplicate() const { return nullptr; }
    /// Lays the item out in size; stores and returns its height.
    virtual int Prepare(MSTMLState& state, MVector2DT<int> size);
    /// The height needed at width; usedWidth receives the width really used.
    virtual int ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth);
    /// The narrowest width the item can take.
    virtual int ComputeTotallyMinimalWidth(MSTMLState& state);
    /// The smallest height the item can have.
    virtual int ComputeTotallyMinimalHeight(MSTMLState& state);
    /// Draws the prepared item into rect; invert is the state inherited from the parent.
    virtual void Paint(MSTMLState& state, MRectT<int> rect, char invert);
    /// The height depends on the width.
    virtual bool IsPlastic() const { return false; }

    /// Reads "invert", "fillalpha" and "fill"; other names are left to the subclasses.
    void ProcessAttributes(MAttributeList& attributes);
    /// Paints border outlines and the background; returns the inversion for the content.
    char InvertRect(MSTMLState& state, MRectT<int> rect, char invert, int border, unsigned char borderAlpha);

    /// The colour 16 steps nearer the middle in its largest channel (the pillow's centre).
    static MColor GetShade(MColor colour);
    /// Dark colours brightened to full strength, light ones black, black white.
    static MColor GetContrastInversion(MColor colour);
    /// Two vertical gradients: colour at the edges, its shade in the middle row.
    static void PaintPillow(MDrawer& drawer, MRectT<int> rect, MColor colour);

    int32_t Height = 0;
    uint8_t Invert = 0;
    uint8_t FillOpacity = 0;
    MColor FillColor{255, 255, 255, 0};
};

/// Items stacked top to bottom; owns them.
class MSTMLContainer : public MSTMLItem
{
public:
    MSTMLContainer() = default;
    /// Copies the item fields and duplicates every item.
    MSTMLContainer(const MSTMLContainer& other);

    [[nodiscard]] std::unique_ptr<MSTMLItem> Duplicate() const override;
    int Prepare(MSTMLState& state, MVector2DT<int> size) override;
    int ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth) override;
    int ComputeTotallyMinimalWidth(MSTMLState& state) override;
    int ComputeTotallyMinimalHeight(MSTMLState& state) override;
    void Paint(MSTMLState& state, MRectT<int> rect, char invert) override;
    bool IsPlastic() const override;

    /// Takes the item, appends it and returns it.
    template <class Item>
    Item& Append(std::unique_ptr<Item> item)
    {
        Item& added = *item;
        Items.push_back(std::move(item));
        return added;
    }
    /// Paints the prepared items from rect's top down with the content inversion.
    void PaintItems(MSTMLState& state, MRectT<int> rect, char invert);

    std::vector<std::unique_ptr<MSTMLItem>> Items;
};
