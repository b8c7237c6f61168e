/*
 * Lays out the plot area and keeps the zoom window, the zoomers and the graphs in step. A change
 * in a zoomer fires OnZoom, whose handler copies the window into MinX .. MaxY and calls
 * ActualiseState, which writes it back to the zoomers and tells the graphs. Pixels become axis
 * fractions through PlotArea and that window, and then values through the Range fields, so
 * ActualiseState has to run before any of these conversions mean something. Graphs and editor
 * point at each other, and AddGraph, RemoveGraph and the destructor keep both ends matched.
 */
#include "editors/MGraphEditor.h"

#include "editors/detail/GraphPixels.h"
#include "gui/controls/MZoomer.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MLayoutCorner.h"
#include "kernel/MLocale.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSnapEpsilon = 1e-10;

MZoomer* CreateEditorZoomer(MGraphEditor& editor, const char* name, MOrientation::Enum orientation)
{
    auto* zoomer = new MZoomer(editor, name, orientation, 0, 1,
                               MSet<char>(MZoomer::ZoomInButton | MZoomer::ZoomOutButton |
                                          MZoomer::ZoomDefaultButton | MZoomer::LockButton),
                               1e-8);
    // Both zoomers feed the editor's one OnZoom event, so a drag on a zoomer and a zoom made by
    // the editor end in the same OnZoomHandler.
    zoomer->OnChange.AddAvoidDuplicates(&editor.OnZoom, &MEvent<MOnNotifyParams>::OnEvent);
    return zoomer;
}

// The nearest of the sorted positions (0 and 1 among them) to position; the upper on a tie.
double SnapToList(MStaticList<double>& list, char& sorted, double position)
{
    if (list.GetCount() == 0)
        return position;
    // The axis ends join the list at the first query after it was filled. Whoever refills the list
    // has to reset the flag, or the new positions stay unsorted and without 0 and 1.
    if (sorted == 0) {
        sorted = 1;
        list.Add(0.0);
        list.Add(1.0);
        list.MergeSort(MStaticList<double>::ComparatorMethod());
    }
    const int n = list.GetCount();
    int k = 0;
    if (list[0] - position > kSnapEpsilon || std::abs(list[0] - position) <= kSnapEpsilon) {
        k = 0;
    } else if (list[n - 1] - position < -kSnapEpsilon || std::abs(list[n - 1] - position) <= kSnapEpsilon) {
        // From here on k is the lower of two neighbours to compare, so at or past the last entry
        // it has to be n - 2 to keep k + 1 inside the list.
        k = n - 2;
    } else {
        // Narrows low and high until they are neighbours around position. With 0, 0.25, 0.5, 1 and
        // position 0.4 it ends at 0.25 and 0.5, and 0.5 is returned because 0.1 is less than 0.15.
        int low = 0;
        int high = n - 1;
        k = -1;
        while (high - low > 1) {
            const int middle = low + (high - low) / 2;
            if (std::abs(list[middle] - position) <= kSnapEpsilon) {
                k = middle;
                break;
            }
            if (list[middle] - position > kSnapEpsilon)
                high = middle;
            else
                low = middle;
        }
        if (k < 0)
            k = low;
    }
    k = std::min(k, n - 2);
    return std::abs(position - list[k]) < std::abs(position - list[k + 1]) ? list[k] : list[k + 1];
}

} // namespace

MGraphEditor::MGraphEditor(MControl& parent, const MStringT<60>& name)
    : MControlWithForwardGenerateDocCallback<MControl>(parent, name)
{
    ControlType = MControlType::Display;
    SetFlag(MControlFlags::TextShadow, false);
    auto* corner = new MLayoutCorner(*this);
    ZoomerX = CreateEditorZoomer(*this, "ZoomerX", MOrientation::Horizontal);
    corner->PlaceControl(*ZoomerX, MLayoutCorner::BottomEdge);
    ZoomerY = CreateEditorZoomer(*this, "ZoomerY", MOrientation::Vertical);
    corner->PlaceControl(*ZoomerY, MLayoutCorner::RightEdge);
    OnZoom.Add(this, &MGraphEditor::OnZoomHandler);
}

MGraphEditor::~MGraphEditor()
{
    for (MGraph* graph : Graphs)
        if (graph->Editor == this) {
            // Called while Editor is still set, as LeftEditor promises. Clearing Editor afterwards
            // keeps a graph that outlives the editor from calling RemoveGraph on it in its
            // destructor.
            graph->LeftEditor(*this);
            // The painters are children and go with the editor.
            graph->OverlayPainter = nullptr;
            graph->Editor = nullptr;
        }
    Graphs.Clear();
}

void MGraphEditor::AddGraph(MGraph& graph, char takeRange)
{
    if (graph.Editor == this)
        return;
    // A graph shown elsewhere moves here: left in that list, it would be painted after its death.
    if (graph.Editor != nullptr)
        graph.Editor->RemoveGraph(graph);
    Graphs.Add(&graph);
    graph.Editor = this;
    // The count is tested after the graph was added, so 1 means it is the first; later graphs
    // leave the range alone even with takeRange.
    if (takeRange != 0 && Graphs.GetCount() == 1)
        graph.GetRange(RangeMinX, RangeMaxX, RangeMinY, RangeMaxY);
    if (MWindows::EnableGPU == 0 && graph.HasFlags(MGraph::WantsOverlayFlag))
        graph.OverlayPainter = new MGraph::MOverlayPainter(*this, graph);
    graph.Zoomed(*this);
    // A new painter has no position or size until ActualiseState places it over OverlayArea.
    if (graph.OverlayPainter != nullptr)
        ActualiseState();
    Invalidate();
}

void MGraphEditor::RemoveGraph(MGraph& graph)
{
    for (int i = 0; i < Graphs.GetCount(); ++i) {
        if (Graphs[i] != &graph)
            continue;
        graph.LeftEditor(*this);
        graph.Editor = nullptr;
        if (MGraph::MOverlayPainter* painter = graph.OverlayPainter) {
            // The graph lets go of the painter before it is deleted, so the pointer never refers
            // to a dead control.
            graph.OverlayPainter = nullptr;
            painter->BeforeDestruction();
            delete painter;
        }
        Graphs.Delete(i);
        Invalidate();
        return;
    }
}

MRectT<int> MGraphEditor::CalculateSpaces() const
{
    // Without labels and axis lines even the border is dropped and the plot fills the client area.
    // Otherwise each side gets the border, plus a label strip where labels are on: a border of 5
    // and a column of 36 pixels leave 41 on the left.
    if (!HasOption(LabelsX | LabelsY | LabelsY2 | AxisLines))
        return {0, 0, 0, 0};
    const MStyle& style = GetMainStyle();
    const int border = BorderSize;
    const int column = style.ConvertStandardY(LabelColumnWidth);
    const int row = style.ConvertStandardX(LabelRowHeight);
    return {HasOption(LabelsY) ? border + column : border, border,
            HasOption(LabelsY2) ? border + column : border, HasOption(LabelsX) ? border + row : border};
}

void MGraphEditor::ActualiseState()
{
    const MRectT<int> spaces = CalculateSpaces();
    const MRectT<int> client = ClientRect;
    PlotArea = {client.left + spaces.left, client.top + spaces.top, client.right - spaces.right,
                client.bottom - spaces.bottom};
    PaintArea = {PlotArea.left - 2, PlotArea.top - 2, PlotArea.right + 2, PlotArea.bottom + 2};
    // Reaches up to the client's top and right edges, beyond PaintArea, so an overlay painter
    // covers those margins as well.
    OverlayArea = {PlotArea.left - 2, client.top, client.right, PlotArea.bottom + 2};

    ZoomerY->SetVisible(HasOption(ZoomY) ? 1 : 0);
    ZoomerX->SetFlag(MControlFlags::Visible, HasOption(ZoomX) && HasOption(ShowZoomerX));
    if (HasOption(ZoomX))
        ZoomerX->SetAll(0, 1, MinX.Get(), MaxX.Get() - MinX.Get(), 0);
    ZoomerY->SetFlag(MControlFlags::Visible, HasOption(ZoomY) && HasOption(ShowZoomerY));
    // The vertical zoomer counts from the top while MinY and MaxY count from the bottom. A window
    // of 0.25 to 1 becomes position 0 with a page of 0.75.
    if (HasOption(ZoomY))
        ZoomerY->SetAll(0, 1, 1 - MaxY.Get(), MaxY.Get() - MinY.Get(), 0);

    for (int i = 0; i < Graphs.GetCount(); ++i) {
        MGraph& graph = *Graphs[i];
        graph.Zoomed(*this);
        if (MGraph::MOverlayPainter* painter = graph.OverlayPainter) {
            // A child's position counts from the client area's corner.
            painter->Position = {OverlayArea.left - client.left, OverlayArea.top - client.top};
            // A client area smaller than the spaces around the plot would give a negative size, so
            // it is cut to 0.
            painter->SetSize({std::max(0, OverlayArea.GetWidth()), std::max(0, OverlayArea.GetHeight())});
        }
    }
}

// Reads the window back with Y turned over, the reverse of what ActualiseState writes. The four
// values have to be stored before Actualise, which would otherwise put the old window back into
// the zoomers and undo the change.
void MGraphEditor::OnZoomHandler(MOnNotifyParams&)
{
    *MinX.Used() = ZoomerX->GetPosition();
    *MaxX.Used() = ZoomerX->GetPosition() + ZoomerX->GetPageSize();
    *MinY.Used() = 1 - (ZoomerY->GetPosition() + ZoomerY->GetPageSize());
    *MaxY.Used() = 1 - ZoomerY->GetPosition();
    Actualise();
    for (int i = 0; i < Graphs.GetCount(); ++i)
        Graphs[i]->Zoomed(*this);
    Invalidate();
}

void MGraphEditor::Actualise()
{
    Invalidate();
    ActualiseState();
}

void MGraphEditor::InitializeControl()
{
    MControl::InitializeControl();
    ActualiseState();
}

void MGraphEditor::GetMinimalClientAreaSize(int& width, int& height)
{
    MVector2DT<int> largest;
    for (int i = 0; i < Graphs.GetCount(); ++i) {
        const MVector2DT<int> size = Graphs[i]->GetMinClientSize(*this);
        largest = {std::max(largest.x, size.x), std::max(largest.y, size.y)};
    }
    const MRectT<int> spaces = CalculateSpaces();
    // The least plot is one X label step wide and 30 pixels high, even with no graphs; the label
    // spaces come on top.
    width = std::max(largest.x, LabelStepX) + spaces.left + spaces.right;
    height = std::max(largest.y, 30) + spaces.top + spaces.bottom;
}

double MGraphEditor::SnapToGridX(double position)
{
    return SnapToList(SnapListX, SnapListXSorted, position);
}

double MGraphEditor::SnapToGridY(double position)
{
    return SnapToList(SnapListY, SnapListYSorted, position);
}

double MGraphEditor::GetNormalizedX(double x) const
{
    const double low = MinX.Get();
    // Maps the pixel's share of the plot width into the visible window: halfway across a window of
    // 0.2 to 0.6 is 0.4 of the whole axis.
    return low + (MaxX.Get() - low) * GraphPixels::Ratio(x - PlotArea.left, PlotArea.right - PlotArea.left);
}

double MGraphEditor::GetNormalizedY(double y) const
{
    const double low = MinY.Get();
    // Pixel rows grow downwards and values upwards, so the share is measured from the plot's
    // bottom.
    return low + (MaxY.Get() - low) * GraphPixels::Ratio(PlotArea.bottom - y, PlotArea.bottom - PlotArea.top);
}

// --- Texts --------------------------------------------------------------------------------------------

MStringT<60> MGraphEditor::PercentsUnitNameCallback(MGraphEditor*, double value)
{
    return Locale.PercentsToString(value);
}

MStringT<60> MGraphEditor::TimeMSUnitNameCallback(MGraphEditor*, double value)
{
    return Locale.TimeToStringMS(value);
}

MStringT<60> MGraphEditor::NumberUnitNameCallback(MGraphEditor*, double value)
{
    MStringT<60> text;
    text.InitializeFloat(value, 2);
    return text;
}

MStringT<60> MGraphEditor::DefaultPositionNameCallback(MGraphEditor* editor,
                                                       const MVector2DT<double>& position)
{
    MStringT<60> text = editor->XUnitNameCallback(editor, position.x);
    text << MStringT<60>("\n") << editor->GetYUnitText(position.y);
    return text;
}

MStringT<60> MGraphEditor::GetYUnitText(double value)
{
    MStringT<60> text;
    if (HasOption(LabelsY) && HasOption(PositionTextY))
        text = YUnitNameCallback(this, value);
    if (HasOption(LabelsY2) && HasOption(PositionTextY2)) {
        // The right unit stands alone when there is no left text, and otherwise follows it in
        // brackets. Both callbacks get the same value.
        if (text.IsEmpty())
            return Y2UnitNameCallback(this, value);
        text << MStringT<60>(" (") << Y2UnitNameCallback(this, value) << MStringT<60>(")");
    }
    return text;
}

MStringT<60> MGraphEditor::GetUnitTextPos(const MVector2DT<double>& pixel)
{
    // The fraction is stretched over the editor's range: 0.4 in a range of 0 to 200 is the value
    // 80. Y uses the left axis's range.
    const MVector2DT<double> value{RangeMinX + (RangeMaxX - RangeMinX) * GetNormalizedX(pixel.x),
                                   RangeMinY + (RangeMaxY - RangeMinY) * GetNormalizedY(pixel.y)};
    return PositionNameCallback(this, value);
}
