#pragma once

#include "gui/content/MSTMLItem.h"
#include "gui/core/MStdEnums.h"

/// An item that draws something other than text: it has a natural size, may be given a width
/// and height, and is placed in its cell by its alignments. Paints no background of its own.
class MSTMLObject : public MSTMLItem
{
public:
    int Prepare(MSTMLState& state, MVector2DT<int> size) override;
    int ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth) override;
    int ComputeTotallyMinimalWidth(MSTMLState& state) override;
    int ComputeTotallyMinimalHeight(MSTMLState& state) override;
    /// Places the object in rect by its size and alignments and draws it there.
    void Paint(MSTMLState& state, MRectT<int> rect, char invert) override;

    /// The natural size; 1 x 1 unless a kind knows better.
    virtual MVector2DT<int> GetObjectSize(MSTMLState& state);
    /// Draws inside the placed rectangle.
    virtual void PaintObject(MSTMLState& state, MRectT<int> rect, char invert) = 0;

    /// Reads "width", "height", "align" and "valign".
    void ProcessAttributes(MAttributeList& attributes);

    MSTMLSize WidthAttribute;
    MSTMLSize HeightAttribute;
    MHorizontalObjectLayout::Enum Align = MHorizontalObjectLayout::Left;
    MVerticalObjectLayout::Enum VAlign = MVerticalObjectLayout::Center;
};

/// A standard icon, a standard bitmap, or an image the document's owner registered.
class MSTMLImage final : public MSTMLObject
{
public:
    enum Kind : int32_t
    {
        Registered,
        Icon,
        Bitmap
    };

    [[nodiscard]] std::unique_ptr<MSTMLItem> Duplicate() const override
    {
        return std::make_unique<MSTMLImage>(*this);
    }
    MVector2DT<int> GetObjectSize(MSTMLState& state) override;
    void PaintObject(MSTMLState& state, MRectT<int> rect, char invert) override;
    /// The object attributes, then "id", "number", "icon" and "bitmap" (a later one wins).
    void ProcessAttributes(MAttributeList& attributes);

    Kind ImageKind = Registered;
    int32_t Value = 0;
};

/// A horizontal line across its block.
class MSTMLLine final : public MSTMLObject
{
public:
    MSTMLLine();
    [[nodiscard]] std::unique_ptr<MSTMLItem> Duplicate() const override
    {
        return std::make_unique<MSTMLLine>(*this);
    }
    MVector2DT<int> GetObjectSize(MSTMLState& state) override;
    void PaintObject(MSTMLState& state, MRectT<int> rect, char invert) override;
    /// The object attributes, then "size", "hspace", "vspace", "alpha" and "color".
    void ProcessAttributes(MAttributeList& attributes);

    int32_t Size = 1;
    MStdColor::Enum Color = MStdColor::Shape;
    uint8_t Alpha = 200;
    int32_t HSpace = 6;
    int32_t VSpace = 6;
};

/// A filled rectangle with an optional outline.
class MSTMLRectangle final : public MSTMLObject
{
public:
    [[nodiscard]] std::unique_ptr<MSTMLItem> Duplicate() const override
    {
        return std::make_unique<MSTMLRectangle>(*this);
    }
    void PaintObject(MSTMLState& state, MRectT<int> rect, char invert) override;
    /// The object attributes, then "color" and "bordercolor".
    void ProcessAttributes(MAttributeList& attributes);

    MColor Color{255, 0, 0, 255};
    MColor BorderColor{0, 0, 0, 0};
};

/// A horizontal bar from a middle value to the current value, in an outline with a middle mark.
class MSTMLIndicator final : public MSTMLObject
{
public:
    [[nodiscard]] std::unique_ptr<MSTMLItem> Duplicate() const override
    {
        return std::make_unique<MSTMLIndicator>(*this);
    }
    /// An empty range (max = min) draws the bar and the mark at the left edge.
    void PaintObject(MSTMLState& state, MRectT<int> rect, char invert) override;
    /// The object attributes, then "color", "bordercolor", "value", "min", "max" and "middle".
    void ProcessAttributes(MAttributeList& attributes);

    MColor Color{255, 0, 0, 255};
    MColor BorderColor{0, 0, 0, 255};
    double Value = 0;
    double Min = 0;
    double Max = 1;
    double Middle = 0;
};
