#pragma once

#include "editors/MGraphWithRanges.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"

/// The base of the line graphs: a graph over a range with a change event and the name label.
class MLineGraphBase : public MGraphWithRanges<MGraphWithRangesBase>
{
public:
    MLineGraphBase() { AlphaFactor = 0.9f; }

    /// Draws the name in a box beside a vertical line (box set) or in a tab-like outline along a
    /// horizontal one, by LabelPosition and LabelSide; stores where in LabelRect (empty when the
    /// name is empty or hidden).
    void PaintName(MGraphEditor& editor, MDrawer& drawer, MRectT<int> line, char box);

    /// Fired with the graph as sender after every drag step.
    MEvent<MOnNotifyParams> OnChange;
    /// Where the name was drawn last; also a grab area.
    MRectT<int> LabelRect{0, 0, -1, -1};
    /// Along the line: 0 top (or start), 1 bottom (or end), fractions between.
    double LabelPosition = 0;
    /// 0 centred on the line, 255 before it, other values after it.
    uint8_t LabelSide = 0;
};

/// One value shown as a vertical line with its name, dragged with the left button (finely with
/// Ctrl, the pointer held in place). The value is the caller's; null paints and takes nothing.
class MLineGraphVertical : public MLineGraphBase
{
public:
    void Paint(MGraphEditor& editor, MDrawer& drawer) override;
    int Event(MGraphEditor& editor, const MSystemEventParams& params) override;
    int GetCursor(MGraphEditor& editor, MVector2DT<int> position, MCursor** cursor) override;

    /// The graph coordinate of a value, and back; the identity here.
    virtual double PutValueInto01(double value) { return value; }
    virtual double GetValueFrom01(double coordinate) { return coordinate; }
    /// The editor's X unit text of the value.
    virtual MStringT<60> GetValueText(MGraphEditor& editor, double value);

    /// The line's pixel; NaN for a NaN value.
    double GetLinePixel() { return XToPixel(PutValueInto01(*Value)); }

    /// Borrowed; null shows nothing.
    double* Value = nullptr;
    char ShowValueWhileDragging = 1;
    /// Three standard pixels wide instead of one.
    char ScaledWidth = 0;
    /// The pointer of the drag under way; -1 when idle.
    int DragPointer = -1;
    MVector2DT<int> LastMouse;
    int GrabOffset = 0;

private:
    bool Hits(MGraphEditor& editor, MVector2DT<int> position);
};

/// Read-only position indicators (fractions of the editor's visible window) drawn as vertical
/// lines with an optional glow; the owner updates them from OnBeforePaint.
template <int N>
class MLineGraphIndicatorVertical : public MGraph
{
public:
    void Paint(MGraphEditor& editor, MDrawer& drawer) override;

    double Values[N] = {};
    /// When set, the indicator shows the pointed value instead; borrowed.
    double* ValuePointers[N] = {};
    /// Glow columns left and right of each line, the line included.
    int GlowBefore[N] = {};
    int GlowAfter[N] = {};
    int Count = 0;
    /// Fired with the graph as sender at the start of every paint.
    MEvent<MOnNotifyParams> OnBeforePaint;
    /// Whole-pixel lines instead of sub-pixel ones.
    char PixelLines = 0;
    char ScaledWidth = 0;
};

extern template class MLineGraphIndicatorVertical<1>;
