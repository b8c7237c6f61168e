#pragma once

#include "gui/layouts/MLayout.h"

/// The engine of the side and client layouts: lines children up along one axis (a row along
/// x, a column along y); children with a layout ratio share the free length in proportion,
/// the others keep their size, and plastic children take their length from the thickness.
/// Ratios below 0 count as 0.
class MLayoutSideBase : public MLayout
{
public:
    using MLayout::MLayout;

    /// Reads "space" (the extra pixels after the child) into the child's LayoutSpan.
    void LoadControlDefinition(MControl& control, MXmlItem& item) override;

    /// Sums of one pass over the visible children along an axis.
    struct Totals
    {
        int ratio = 0;
        int fixed = 0;
        int plasticRatio = 0;
        int plasticFixed = 0;
        int count = 0;
    };
    /// Sums along the row (x) or column (y) axis for a thickness across it; stores plastic
    /// children's lengths in their Size.
    Totals CalculateLayoutTotalSize(bool row, int across, SizeComputer& computer);
    /// Places the children in the strip with fixed length F and ratio sum Q.
    void AccomplishLayout(bool row, const MRectT<int>& strip, int fixed, int ratioSum);
    /// The shortest strip in which every sharing child gets its measured length.
    int DistributeRatio(bool row, int fixedTotal, int ratioSum, SizeComputer& computer);

    /// Place from the far end backwards, the last registered first.
    bool Reverse = false;

protected:
    /// Largest GetW (across 0) or GetH over visible children; -1 when none is visible.
    int GetThickness(bool widths, SizeComputer& computer) const;
    /// Largest Q × GetW / ratio over visible non-plastic children sharing width.
    int GetRatioWidth(int ratioSum, SizeComputer& computer) const;
};

/// A strip along one edge: a column at the left or right, a row at the top or bottom, as thick
/// as its thickest visible child; the rest goes on to the next layout.
class MLayoutSide : public MLayoutSideBase
{
public:
    MLayoutSide(MControl& control, MSide::Enum side);
    /// A side layout of no control.
    explicit MLayoutSide(MSide::Enum side);

    MRectT<int> ExecuteLayout(MControl& owner, MRectT<int> r) override;
    void GetSizeOrMinSize(MControl& owner, MLayoutMeasure& m, SizeComputer& computer) override;
    void GetMinSize(MControl& owner, MLayoutMeasure& m) override;
    uint8_t DetectResizability() override;

    /// An MSide value; anything else raises "Invalid side-layout direction.".
    int32_t Side;

private:
    void SetSinglePlasticThickness(int length);
    void CheckSide() const;
};

class MLayoutLeft : public MLayoutSide
{
public:
    explicit MLayoutLeft(MControl& control) : MLayoutSide(control, MSide::Left) {}
};
class MLayoutRight : public MLayoutSide
{
public:
    explicit MLayoutRight(MControl& control) : MLayoutSide(control, MSide::Right) {}
};
class MLayoutTop : public MLayoutSide
{
public:
    explicit MLayoutTop(MControl& control) : MLayoutSide(control, MSide::Top) {}
};
class MLayoutBottom : public MLayoutSide
{
public:
    explicit MLayoutBottom(MControl& control) : MLayoutSide(control, MSide::Bottom) {}
};

/// A row at the top that wraps: where its children do not fit in the width one after another,
/// they stand in order on as many lines as needed, each as high as its tallest child, and the
/// children with a layout ratio share what is left of their line. Where they fit it is an
/// MLayoutTop. Its measured size stays that of one line.
class MLayoutTopWrapping : public MLayoutSide
{
public:
    explicit MLayoutTopWrapping(MControl& control) : MLayoutSide(control, MSide::Top) {}

    MRectT<int> ExecuteLayout(MControl& owner, MRectT<int> r) override;
};

/// Fills the whole rectangle with one column or one row and leaves nothing behind.
class MLayoutClient : public MLayoutSideBase
{
public:
    MLayoutClient(MControl& control, bool vertical);
    /// A client layout of no control.
    explicit MLayoutClient(bool vertical);

    MRectT<int> ExecuteLayout(MControl& owner, MRectT<int> r) override;
    void GetSizeOrMinSize(MControl& owner, MLayoutMeasure& m, SizeComputer& computer) override;
    uint8_t DetectResizability() override;

    /// 1: one column, top to bottom; 0: one row, left to right.
    int32_t Vertical;
};

class MLayoutVertical : public MLayoutClient
{
public:
    explicit MLayoutVertical(MControl& control) : MLayoutClient(control, true) {}
    MLayoutVertical() : MLayoutClient(true) {}
};
class MLayoutHorizontal : public MLayoutClient
{
public:
    explicit MLayoutHorizontal(MControl& control) : MLayoutClient(control, false) {}
    MLayoutHorizontal() : MLayoutClient(false) {}
};
