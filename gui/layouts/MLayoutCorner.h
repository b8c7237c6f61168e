#pragma once

#include "gui/layouts/MLayoutSide.h"

/// Frames the rectangle: one control in each corner, a column along the left and right edges
/// and a row along the top and bottom between them; the inside goes on to the next layout.
/// A corner slot is emptied when its control is unregistered or destroyed.
class MLayoutCorner : public MLayout
{
public:
    /// Where PlaceControl puts a control: the four corners, then the four edges.
    enum Target { Corner0, Corner1, Corner2, Corner3, LeftEdge, TopEdge, RightEdge, BottomEdge };
    /// The target names, index = Target.
    static const char* const TargetNames[8];

    explicit MLayoutCorner(MControl& control);
    ~MLayoutCorner() override;

    /// Does nothing: a control is placed only by PlaceControl or its definition.
    void Add(MControl&) override {}
    /// Reads "target" (and "space" for edges) and places the control; an unknown target raises
    /// "Invalid target for corner layout.".
    void LoadControlDefinition(MControl& control, MXmlItem& item) override;
    /// Empties the control's corner slot too.
    void UnregisterControl(MControl& control) override;
    MRectT<int> ExecuteLayout(MControl& owner, MRectT<int> r) override;
    void GetSizeOrMinSize(MControl& owner, MLayoutMeasure& m, SizeComputer& computer) override;
    uint8_t DetectResizability() override;

    /// Puts the control into a corner (replacing the one there) or appends it to an edge.
    void PlaceControl(MControl& control, Target target);
    /// Frame thicknesses and the inner size the edges need, from minimal sizes.
    void GetBorderSizes(MControl& owner, int& left, int& top, int& right, int& bottom, int& innerWidth,
                        int& innerHeight);

    MLayoutVertical LeftLayout;
    MLayoutVertical RightLayout;
    MLayoutHorizontal TopLayout;
    MLayoutHorizontal BottomLayout;
    /// 0 top left, 1 top right, 2 bottom left, 3 bottom right; not owned.
    MControl* Corners[4] = {};

private:
    int GetCornerSpacing() const;
};

/// Keeps fixed margins (standard units) free on all four sides and places nothing.
class MLayoutOccupyBorder : public MLayout
{
public:
    MLayoutOccupyBorder(MControl& control, int left, int top, int right, int bottom);

    /// The base attributes, then "x1", "y1", "x2" and "y2" as the four margins.
    void LoadDefinition(MXmlItem& item) override;
    /// Does nothing.
    void Add(MControl&) override {}
    MRectT<int> ExecuteLayout(MControl& owner, MRectT<int> r) override;
    void GetSizeOrMinSize(MControl& owner, MLayoutMeasure& m, SizeComputer& computer) override;

    int32_t BorderLeft;
    int32_t BorderTop;
    int32_t BorderRight;
    int32_t BorderBottom;
};

/// Stacks its controls and gives the whole rectangle to the first visible one (pages).
class MLayoutSwitch : public MLayout
{
public:
    explicit MLayoutSwitch(MControl& control);

    MRectT<int> ExecuteLayout(MControl& owner, MRectT<int> r) override;
    void GetSizeOrMinSize(MControl& owner, MLayoutMeasure& m, SizeComputer& computer) override;
    uint8_t DetectResizability() override;

    /// Hidden controls count when measuring.
    uint8_t MeasureAll = 1;
};
