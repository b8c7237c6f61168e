#pragma once

#include "editors/MGraph.h"
#include "editors/MGraphEditor.h"
#include "editors/detail/GraphPixels.h"

/// A graph over a range (Base gives it through GetFullRange) with the mapping from values to
/// pixels of its editor's plot area, following the editor's zoom on each axis whose follow flag
/// is set. Actualise recomputes the mapping; Zoomed calls it. Every factor stays finite: an
/// empty plot area or span gives 0.
template <class Base>
class MGraphWithRanges : public Base
{
public:
    /// Recomputes the mapping from the range, the editor's plot area and zoom window.
    virtual void Actualise(MGraphEditor& editor)
    {
        Base::GetFullRange(LastMinX, LastMaxX, LastMinY, LastMaxY);
        const double spanX = LastMaxX - LastMinX;
        const double spanY = LastMaxY - LastMinY;
        double lowX = LastMinX;
        double highX = LastMaxX;
        if (this->HasFlags(MGraph::FollowZoomXFlag)) {
            lowX = editor.MinX.Get() * spanX + LastMinX;
            highX = editor.MaxX.Get() * spanX + LastMinX;
        }
        double lowY = LastMinY;
        double highY = LastMaxY;
        if (this->HasFlags(MGraph::FollowZoomYFlag)) {
            lowY = editor.MinY.Get() * spanY + LastMinY;
            highY = editor.MaxY.Get() * spanY + LastMinY;
        }
        const MRectT<int>& plot = editor.PlotArea;
        const double width = static_cast<double>(plot.right) - plot.left;
        const double height = static_cast<double>(plot.top) - plot.bottom;
        XOffset = -lowX;
        XPixelsPerUnit = GraphPixels::Ratio(width, highX - lowX);
        XUnitsPerPixel = GraphPixels::Ratio(highX - lowX, width);
        XOrigin = plot.left;
        YOffset = -lowY;
        YPixelsPerUnit = GraphPixels::Ratio(height, highY - lowY);
        YUnitsPerPixel = GraphPixels::Ratio(highY - lowY, height);
        YOrigin = plot.bottom;
        InverseSpanX = GraphPixels::Ratio(1, spanX);
        InverseSpanY = GraphPixels::Ratio(1, spanY);
    }
    void Zoomed(MGraphEditor& editor) override { Actualise(editor); }

    /// The pixel of a value, clamped; NaN for a NaN value.
    double XToPixel(double x) const { return GraphPixels::Clamp((x + XOffset) * XPixelsPerUnit + XOrigin); }
    double YToPixel(double y) const { return GraphPixels::Clamp((y + YOffset) * YPixelsPerUnit + YOrigin); }
    /// The value at a pixel; with snap moved to the editor's nearest grid line.
    double PosToX(MGraphEditor& editor, double pixel, char snap) const
    {
        const double x = (pixel - XOrigin) * XUnitsPerPixel - XOffset;
        if (snap == 0)
            return x;
        return editor.SnapToGridX((x - LastMinX) * InverseSpanX) * (LastMaxX - LastMinX) + LastMinX;
    }
    double PosToY(MGraphEditor& editor, double pixel, char snap) const
    {
        const double y = (pixel - YOrigin) * YUnitsPerPixel - YOffset;
        if (snap == 0)
            return y;
        return editor.SnapToGridY((y - LastMinY) * InverseSpanY) * (LastMaxY - LastMinY) + LastMinY;
    }

    double XOffset = 0;
    double XPixelsPerUnit = 0;
    double XUnitsPerPixel = 0;
    double XOrigin = 0;
    double YOffset = 0;
    double YPixelsPerUnit = 0;
    double YUnitsPerPixel = 0;
    double YOrigin = 0;
    double InverseSpanX = 1;
    double InverseSpanY = 1;
    double LastMinX = 0;
    double LastMaxX = 1;
    double LastMinY = 0;
    double LastMaxY = 1;
};
