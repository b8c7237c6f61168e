#pragma once

#include "editors/MGraph.h"
#include "gui/controls/MControlWithForwardGenerateDocCallback.h"
#include "gui/core/MControl.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MList.h"
#include "kernel/MRectT.h"
#include "kernel/MTypeStorage.h"

#include <cstdint>

class MAxisRenderer;
class MFont;
class MSynchronizer;
class MZoomer;

/// The control graphs are shown and edited in: a plot area with labelled axes and a grid, a
/// zoomer along the bottom and one along the right edge that keep the visible part of each axis
/// (MinX .. MaxX, MinY .. MaxY, fractions of the whole axis), rectangle zoom, panning and wheel
/// zoom. The graphs are not owned: each removes itself when it dies first, and the editor
/// detaches those left when it dies first. The zoomers and overlay painters are children. GUI
/// thread only.
class MGraphEditor : public MControlWithForwardGenerateDocCallback<MControl>
{
public:
    using UnitNameFunction = MStringT<60> (*)(MGraphEditor* editor, double value);
    using PositionNameFunction = MStringT<60> (*)(MGraphEditor* editor, const MVector2DT<double>& position);

    /// Bits of Options.
    enum : uint32_t
    {
        ZoomRectDrag = 1u << 0,
        ViewDrag = 1u << 1,
        ZoomX = 1u << 2,
        ZoomY = 1u << 3,
        ShowZoomerX = 1u << 4,
        ShowZoomerY = 1u << 5,
        LabelsX = 1u << 6,
        LabelsY = 1u << 7,
        LabelsY2 = 1u << 8,
        PositionTextY = 1u << 9,
        PositionTextY2 = 1u << 10,
        LabelsYFollowZoom = 1u << 11,
        LabelsY2FollowZoom = 1u << 12,
        GridX = 1u << 13,
        GridY = 1u << 14,
        AxisLines = 1u << 15,
        Diagonal = 1u << 16,
        AntiDiagonal = 1u << 17,
        PositionText = 1u << 18,
        CrosshairX = 1u << 19,
        CrosshairY = 1u << 20
    };
    /// CursorTextPos.x of a text shown at the mouse.
    static constexpr int kAtMouse = 2147483647;

    /// A child of parent with both zoomers on a corner layout.
    MGraphEditor(MControl& parent, const MStringT<60>& name);
    /// Detaches the graphs still shown; never deletes them.
    ~MGraphEditor() override;

    // --- Graphs and layout ----------------------------------------------------------------------

    /// Shows graph here, moving it (with its overlay painter) from another editor; a graph
    /// already shown here stays as it is. With takeRange the first graph's range becomes the
    /// editor's Range values.
    void AddGraph(MGraph& graph, char takeRange);
    /// Takes graph out of the list and deletes its overlay painter; the graph lives on.
    void RemoveGraph(MGraph& graph);
    /// Room left free around the plot area: left, top, right, bottom in x1, y1, x2, y2.
    [[nodiscard]] MRectT<int> CalculateSpaces() const;
    /// Recomputes the areas, puts the zoom window into the zoomers, tells every graph and places
    /// the overlay painters.
    void ActualiseState();
    /// The zoomers changed: reads their windows back and re-lays out.
    void OnZoomHandler(MOnNotifyParams& params);
    /// The nearest position (0 .. 1) among the grid lines the last paint drew and the axis ends;
    /// position itself when no line was drawn.
    double SnapToGridX(double position);
    double SnapToGridY(double position);
    /// The visible fraction of the X and Y axes at a pixel (control coordinates).
    double GetNormalizedX(double x) const;
    double GetNormalizedY(double y) const;

    // --- Interaction ----------------------------------------------------------------------------

    /// One zoom step around a local position: over the labels that axis (lock ignored), in the
    /// plot the axes of the set (bit 0 X, bit 1 Y) whose zoom is allowed. Fires OnZoom.
    void ZoomIn(MVector2DT<int> position, int axes);
    void ZoomOut(MVector2DT<int> position, int axes);
    /// The position-name text of the value under a pixel.
    MStringT<60> GetUnitTextPos(const MVector2DT<double>& pixel);

    // --- Texts ------------------------------------------------------------------------------------

    static MStringT<60> PercentsUnitNameCallback(MGraphEditor* editor, double value);
    static MStringT<60> TimeMSUnitNameCallback(MGraphEditor* editor, double value);
    static MStringT<60> NumberUnitNameCallback(MGraphEditor* editor, double value);
    static MStringT<60> DefaultPositionNameCallback(MGraphEditor* editor, const MVector2DT<double>& position);
    /// The left and right Y unit texts of value as the position text shows them.
    MStringT<60> GetYUnitText(double value);

    // --- Painting -----------------------------------------------------------------------------------

    /// Asks for text at the mouse above everything this paint draws; the last call wins.
    void PaintCursorText(MDrawer& drawer, const MStringT<60>& text, MColor color);
    /// Draws text in a box near position, or near the mouse when position.x is kAtMouse; alpha 0
    /// chooses the colour.
    void PaintCursorTextImmediately(MDrawer& drawer, const MStringT<60>& text, MColor color,
                                    const MVector2DT<int>& position);
    /// The box and the text.
    void PaintText(MDrawer& drawer, const MStringT<60>& text, MColor color, MColor background, MFont& font,
                   MRectT<int> rectangle);
    /// Black for a bright colour, the colour brightened to full strength for a dim one, white for
    /// black; the alpha is kept.
    static MColor GetContrastColor(MColor color);

    // --- Documentation --------------------------------------------------------------------------

    /// The control's preparation and OnPrepareGenerateDoc, then every graph's.
    void PrepareGenerateDoc() override;
    /// Unless documentation is switched to 2, every graph documents its windows one section
    /// deeper (the depth is restored on every way out); then OnForwardGenerateDoc.
    void ForwardGenerateDoc(MDocumentationContext& context) override;

    // --- MControl ---------------------------------------------------------------------------------

    void GetMinimalClientAreaSize(int& width, int& height) override;
    uint8_t DetectResizability() override { return 3; }
    void InitializeControl() override;
    void Paint(MDrawer& drawer) override;
    void Actualise() override;
    void GetHelpInfo(MXmlItem& item) override;
    bool HasHelpInfo() override { return true; }
    int Event(const MSystemEventParams& params) override;
    int GetCursor(MVector2DT<int> position, MCursor** cursor) override;
    bool SaveState(MXmlItem& state) override;
    void LoadState(MXmlItem& state) override;

    bool HasOption(uint32_t bits) const { return (Options & bits) != 0; }
    void SetOption(uint32_t bits, bool on) { Options = on ? (Options | bits) : (Options & ~bits); }

    // --- Fields -------------------------------------------------------------------------------------

    /// Shown graphs in the order added; not owned.
    MPointerList<MGraph, 0> Graphs;
    MRectT<int> PlotArea{0, 0, -1, -1};
    /// PlotArea grown by 2 on every side.
    MRectT<int> PaintArea{0, 0, -1, -1};
    MRectT<int> OverlayArea{0, 0, -1, -1};
    /// The zoom window; an owner may bind them to variables that outlive the editor.
    MTypeStorage<double, double> MinX = MTypeStorage<double, double>::Value(0);
    MTypeStorage<double, double> MaxX = MTypeStorage<double, double>::Value(1);
    MTypeStorage<double, double> MinY = MTypeStorage<double, double>::Value(0);
    MTypeStorage<double, double> MaxY = MTypeStorage<double, double>::Value(1);
    UnitNameFunction XUnitNameCallback = PercentsUnitNameCallback;
    UnitNameFunction YUnitNameCallback = PercentsUnitNameCallback;
    UnitNameFunction Y2UnitNameCallback = PercentsUnitNameCallback;
    PositionNameFunction PositionNameCallback = DefaultPositionNameCallback;
    MZoomer* ZoomerX = nullptr;
    MZoomer* ZoomerY = nullptr;
    /// Positions (0 .. 1) of the grid lines the last paint drew.
    MStaticList<double> SnapListX;
    MStaticList<double> SnapListY;
    char SnapListXSorted = 0;
    char SnapListYSorted = 0;
    /// The rectangle being dragged, in fractions of the whole axes (left, top = start corner).
    MRectT<double> ZoomRect{0, 0, 0, 0};
    int32_t BorderSize = 5;
    int32_t LabelRowHeight = 12;
    int32_t LabelColumnWidth = 36;
    MEvent<MOnNotifyParams> OnPaint;
    MEvent<MOnNotifyParams> OnZoom;
    uint32_t Options = 0xFAFC;
    double RangeMinX = 0, RangeMaxX = 1;
    double RangeMinY = 0, RangeMaxY = 1;
    double RangeMinY2 = 0, RangeMaxY2 = 1;
    /// The mouse at the last paint.
    MVector2DT<int> CursorPos;
    /// The owner's renderers; not owned.
    MAxisRenderer* AxisRendererX = nullptr;
    MAxisRenderer* AxisRendererY = nullptr;
    MAxisRenderer* AxisRendererY2 = nullptr;
    /// Renderers a graph installs, before the owner's; not owned.
    MAxisRenderer* GraphAxisRendererX = nullptr;
    MAxisRenderer* GraphAxisRendererY = nullptr;
    MAxisRenderer* GraphAxisRendererY2 = nullptr;
    /// Held while the axes are laid out; not owned.
    MSynchronizer* Synchronizer = nullptr;
    int32_t LabelStepX = 60;
    int32_t LabelStepY = 30;
    int32_t GridSubdivisionsX = 4;
    int32_t GridSubdivisionsY = 4;
    /// Used when their alpha is not 0.
    MColor UnitsColor{0, 0, 0, 0};
    MColor GridColor{0, 0, 0, 0};
    MStringT<60> CursorText;
    MColor CursorTextColor{255, 255, 255, 255};
    MVector2DT<int> CursorTextPos{kAtMouse, kAtMouse};

private:
    void ZoomAt(MVector2DT<int> position, int axes, bool in);
    MVector2DT<int> ToLocal(MVector2DT<int> windowPosition) const;
    int ForwardToGraphs(const MSystemEventParams& params);
    int HandleZoomEvents(const MSystemEventParams& params, MVector2DT<int> local, bool insidePlot);
    void PaintAxes(MDrawer& drawer);
};
