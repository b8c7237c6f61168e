// What the graph editor does with the mouse, the wheel and the arrow keys (rectangle zoom,
// panning, zooming around a point), its cursors, its saved state and its help.

#include "editors/MGraphEditor.h"

#include "gui/controls/MScrollBar.h"
#include "gui/controls/MZoomer.h"
#include "gui/core/MStdEnums.h"
#include "gui/core/MWindows.h"
#include "gui/help/MDocumentationContext.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItem.h"

#include <cmath>
#include <cstdlib>

namespace {

// A dragged rectangle narrower or lower than this, in fractions of the whole axis, zooms nothing.
constexpr double kZoomEpsilon = 1e-10;

bool Held(const MSystemEventParams& params, uint8_t bits)
{
    return (params.Buttons & bits) != 0;
}

MVariant TextValue(const char* text)
{
    MVariant value;
    value.SetString(MStringT<60>(text));
    return value;
}

void AddHelpItem(MXmlItem& item, const char* text)
{
    item.AddSubItem(MStringT<60>(MControl::HelpInfoControlItemElement)).GetValue() = TextValue(text);
}

} // namespace

MVector2DT<int> MGraphEditor::ToLocal(MVector2DT<int> windowPosition) const
{
    // Events carry window positions, while PlotArea and the pixel conversions work in the
    // control's own coordinates.
    return {windowPosition.x - AbsolutePosition.x, windowPosition.y - AbsolutePosition.y};
}

// Offers the event to the zoom gestures, then to the graphs, then to the editor's own wheel and
// arrow handling, and last to MControl; the first non-zero answer ends the search. A graph
// therefore doesn't see a press or a move that a zoom gesture has taken. The gestures are skipped
// when neither axis may zoom, and the graphs when the plot area is empty.
int MGraphEditor::Event(const MSystemEventParams& params)
{
    const MVector2DT<int> local = ToLocal(params.Position);
    const bool insidePlot = PlotArea.left <= local.x && local.x <= PlotArea.right &&
                            PlotArea.top <= local.y && local.y <= PlotArea.bottom;
    if (HasOption(ZoomX | ZoomY))
        if (const int handled = HandleZoomEvents(params, local, insidePlot))
            return handled;
    if (!PlotArea.IsEmpty())
        if (const int handled = ForwardToGraphs(params))
            return handled;

    if (params.Type == MSystemEventType::MouseWheel) {
        if (Held(params, MButtonBits::Option))
            return MControl::Event(params);
        const int delta = params.WheelDelta;
        // Whole steps of 120 are counted, and a smaller turn still counts as one step in its
        // direction: 300 gives 2, 30 gives 1 and -30 gives -1. The count matters for scrolling;
        // zooming takes one step per event however far the wheel turned.
        const int steps = std::abs(delta) >= 120 ? delta / 120 : (delta > 0) - (delta < 0);
        // A delta of 0 is no turn at all.
        if (steps == 0)
            return 1;
        if (Held(params, MButtonBits::Shift))
            ZoomerX->Scroll(steps, 1);
        else if (Held(params, MButtonBits::Command))
            ZoomerY->Scroll(steps, 1);
        else if (steps > 0)
            ZoomIn(local, 3);
        else
            ZoomOut(local, 3);
        return 1;
    }
    // The range test relies on the four arrow codes lying together from Left to Down. Their
    // release is consumed here too, so it doesn't reach the base class without its press.
    const bool arrow = params.KeyCode >= MKeyCode::Left && params.KeyCode <= MKeyCode::Down;
    if (params.Type == MSystemEventType::KeyUp && arrow)
        return 1;
    if (params.Type == MSystemEventType::KeyDown && arrow) {
        const bool horizontal = params.KeyCode == MKeyCode::Left || params.KeyCode == MKeyCode::Right;
        MZoomer* zoomer = horizontal ? ZoomerX : ZoomerY;
        if (zoomer == nullptr || zoomer->ScrollBar == nullptr)
            return MControl::Event(params);
        MScrollBar& bar = *zoomer->ScrollBar;
        // A key moves by a sixteenth of the page, so the stride shrinks as the view zooms in: a
        // page of 100 moves by 6. The floor of 1 keeps the keys working when the page is below 16.
        const int step = std::max(1, bar.PageSize / 16);
        const bool back = params.KeyCode == MKeyCode::Left || params.KeyCode == MKeyCode::Up;
        bar.SetPosition(back ? bar.Position - step : bar.Position + step, 1);
        return 1;
    }
    return MControl::Event(params);
}

// Returns 0 for whatever is no zoom gesture, so that Event passes it on. A press sets ZoomRectDrag
// or ViewDrag in Options, moves act on that bit and the release clears it; together with ZoomRect
// this is the whole state of a drag. Moves are not tested against insidePlot, so a drag goes on
// when the mouse leaves the plot.
int MGraphEditor::HandleZoomEvents(const MSystemEventParams& params, MVector2DT<int> local, bool insidePlot)
{
    const bool alt = Held(params, MButtonBits::Option);
    const bool ctrl = Held(params, MButtonBits::Command);
    const bool shift = Held(params, MButtonBits::Shift);
    const bool onlyAlt = alt && !ctrl && !shift;
    switch (params.Type) {
    case MSystemEventType::LMouseButtonDown:
        if (!alt || shift || !insidePlot)
            return 0;
        // Both corners start at the press, so a click without a move leaves an empty rectangle
        // that the release rejects. While panning, left and top serve as the grabbed point
        // instead.
        ZoomRect = {GetNormalizedX(local.x), GetNormalizedY(local.y), GetNormalizedX(local.x),
                    GetNormalizedY(local.y)};
        SetOption(ctrl ? ViewDrag : ZoomRectDrag, true);
        Invalidate();
        return 1;
    // The release after a pan returns 0, so the graphs can still see it; the release of a
    // rectangle returns 1 even when it was too small to zoom.
    case MSystemEventType::LMouseButtonUp: {
        Invalidate();
        SetOption(ViewDrag, false);
        if (!HasOption(ZoomRectDrag))
            return 0;
        SetOption(ZoomRectDrag, false);
        // The drag may have run in any direction. Y fractions grow upwards, so once ordered,
        // bottom holds the upper edge of the rectangle on screen.
        ZoomRect = ZoomRect.Ordered();
        const double width = ZoomRect.right - ZoomRect.left;
        const double height = ZoomRect.bottom - ZoomRect.top;
        if (std::abs(width) >= kZoomEpsilon && std::abs(height) >= kZoomEpsilon) {
            // Only the axes that may zoom: an editor without a zoomer to undo it stays as it is.
            if (HasOption(ZoomX)) {
                ZoomerX->SetPageSize(MTypeStorage<double, double>::Value(width), 0);
                ZoomerX->SetPosition(MTypeStorage<double, double>::Value(ZoomRect.left), 0);
            }
            if (HasOption(ZoomY)) {
                // The vertical zoomer counts from the top. A rectangle from 0.3 to 0.8 becomes a
                // page of 0.5 at position 0.2, which OnZoomHandler turns back into MinY 0.3 and
                // MaxY 0.8.
                ZoomerY->SetPageSize(MTypeStorage<double, double>::Value(height), 0);
                ZoomerY->SetPosition(MTypeStorage<double, double>::Value(1 - ZoomRect.bottom), 0);
            }
            MOnNotifyParams notify;
            notify.control = this;
            // One event for both axes: OnZoomHandler copies the zoomers' new windows into MinX ..
            // MaxY and lays out again.
            OnZoom.ExecuteImmediately(notify);
        }
        return 1;
    }
    case MSystemEventType::LMouseButtonDblClick:
        if (!onlyAlt || !insidePlot)
            return 0;
        ZoomOut(local, 3);
        return 1;
    case MSystemEventType::RMouseButtonDblClick:
        if (!onlyAlt || !insidePlot)
            return 0;
        ZoomIn(local, 3);
        return 1;
    case MSystemEventType::MouseMove:
        // The position text and the crosshair follow the mouse, so they need a repaint even when
        // no drag is on and the move is passed on.
        if (HasOption(PositionText | CrosshairX | CrosshairY))
            Invalidate();
        if (HasOption(ViewDrag)) {
            const auto move = [](MZoomer& zoomer, double position) {
                if (position == zoomer.GetPosition())
                    return;
                *zoomer.ZoomPosition.Used() = position;
                zoomer.Actualise(0);
            };
            // Shifts the window so that the grabbed point stays under the mouse. Grabbed at 0.4 in
            // a window starting at 0.2, with the mouse now over 0.45, the new start is 0.2 + 0.4 -
            // 0.45 = 0.15. The signs are swapped for Y because its zoomer counts from the top.
            move(*ZoomerX, ZoomerX->GetPosition() + ZoomRect.left - GetNormalizedX(local.x));
            move(*ZoomerY, ZoomerY->GetPosition() + GetNormalizedY(local.y) - ZoomRect.top);
            MOnNotifyParams notify;
            notify.control = this;
            // Has to run before the anchor is taken again, since the pixel conversions read the
            // window that OnZoomHandler stores.
            OnZoom.ExecuteImmediately(notify);
            // Anchored again in the new view: at the range's edge the view stops without a jump.
            ZoomRect.left = GetNormalizedX(local.x);
            ZoomRect.top = GetNormalizedY(local.y);
            return 1;
        }
        if (HasOption(ZoomRectDrag)) {
            // The far corner follows the mouse while left and top keep the start, so the rectangle
            // may be inside out until the release orders it.
            ZoomRect.right = GetNormalizedX(local.x);
            ZoomRect.bottom = GetNormalizedY(local.y);
            Invalidate();
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

// Graphs are asked in the order they were added, so where two would take the same event the
// earlier one gets it. A graph needs both flags to be asked.
int MGraphEditor::ForwardToGraphs(const MSystemEventParams& params)
{
    for (int i = 0; i < Graphs.GetCount(); ++i) {
        MGraph& graph = *Graphs[i];
        if (!graph.HasFlags(MGraph::ShownFlag | MGraph::EnabledFlag))
            continue;
        // The graph gets the event unchanged, with Position still relative to the window.
        if (const int handled = graph.Event(*this, params))
            return handled;
    }
    return 0;
}

void MGraphEditor::ZoomIn(MVector2DT<int> position, int axes)
{
    ZoomAt(position, axes, true);
}

void MGraphEditor::ZoomOut(MVector2DT<int> position, int axes)
{
    ZoomAt(position, axes, false);
}

// Picks the axes by where the point lies. Left of the plot is tested first, so the corner below
// the Y labels zooms Y; a point above or to the right of the plot counts as inside it. OnZoom
// fires even when no axis was zoomed.
void MGraphEditor::ZoomAt(MVector2DT<int> position, int axes, bool in)
{
    const auto zoom = [in](MZoomer& zoomer, double at, char ignoreLock) {
        if (in)
            zoomer.ZoomInAtPos(at, 0, ignoreLock);
        else
            zoomer.ZoomOutAtPos(at, 0, ignoreLock);
    };
    // Over the labels the lock is ignored, but an axis that may not zoom never does.
    if (position.x < PlotArea.left) {
        if (HasOption(ZoomY))
            zoom(*ZoomerY, 1 - GetNormalizedY(position.y), 1);
    } else if (position.y > PlotArea.bottom) {
        if (HasOption(ZoomX))
            zoom(*ZoomerX, GetNormalizedX(position.x), 1);
    } else {
        if ((axes & 1) != 0 && HasOption(ZoomX))
            zoom(*ZoomerX, GetNormalizedX(position.x), 0);
        // Turned over for the zoomer, which counts from the top: a mouse at 0.75 of the axis is at
        // 0.25 there.
        if ((axes & 2) != 0 && HasOption(ZoomY))
            zoom(*ZoomerY, 1 - GetNormalizedY(position.y), 0);
    }
    MOnNotifyParams notify;
    notify.control = this;
    OnZoom.ExecuteImmediately(notify);
}

int MGraphEditor::GetCursor(MVector2DT<int> position, MCursor** cursor)
{
    // A running drag keeps its cursor whatever lies under the mouse, so it is decided before the
    // graphs are asked.
    if (HasOption(ViewDrag))
        return MStdCursor::Move;
    if (HasOption(ZoomRectDrag))
        return MStdCursor::Cross;
    for (int i = 0; i < Graphs.GetCount(); ++i) {
        MGraph& graph = *Graphs[i];
        if (!graph.HasFlags(MGraph::ShownFlag | MGraph::EnabledFlag))
            continue;
        const int chosen = graph.GetCursor(*this, position, cursor);
        if (chosen != -1)
            return chosen;
    }
    const int buttons = GetButtons();
    const bool ctrl = (buttons & MButtonBits::Command) != 0;
    // With Alt held and no drag yet, the cursor announces what a press would start: Move for a pan
    // when Ctrl is held too, Cross for a rectangle, shown when both axes may zoom.
    if ((buttons & MButtonBits::Option) != 0 && (buttons & MButtonBits::Shift) == 0) {
        if (HasOption(ZoomX)) {
            if (ctrl)
                return MStdCursor::Move;
            if (HasOption(ZoomY))
                return MStdCursor::Cross;
        } else if (ctrl && HasOption(ZoomY)) {
            return MStdCursor::Move;
        }
    }
    // The same tests in the same order as in ZoomAt, so the arrows show the axis that would be
    // picked there.
    if (position.x < PlotArea.left)
        return MStdCursor::ArrowUD;
    if (position.y > PlotArea.bottom)
        return MStdCursor::ArrowLR;
    return MControl::GetCursor(position, cursor);
}

bool MGraphEditor::SaveState(MXmlItem& state)
{
    bool written = MControl::SaveState(state);
    for (int i = 0; i < Graphs.GetCount(); ++i) {
        // The name comes from the graph's place in the list, so a state fits an editor whose
        // graphs were added in the same order; with two graphs swapped, each would load the
        // other's state.
        MXmlItem& child = state.GetSubItem(MStringT<60>(("graph" + std::to_string(i)).c_str()));
        // The graph is asked on the left of the ||, since on the right it would be skipped once
        // something had been written.
        written = Graphs[i]->SaveState(child) || written;
    }
    return written;
}

void MGraphEditor::LoadState(MXmlItem& state)
{
    MControl::LoadState(state);
    for (int i = 0; i < Graphs.GetCount(); ++i)
        if (MXmlItem* child = state.GetExistingSubItem(MStringT<60>(("graph" + std::to_string(i)).c_str())))
            Graphs[i]->LoadState(*child);
    // Makes OnZoomHandler take the window from the zoomers as they stand after loading, so the
    // areas and the graphs match them.
    MOnNotifyParams notify;
    notify.control = this;
    OnZoom.ExecuteImmediately(notify);
}

void MGraphEditor::GetHelpInfo(MXmlItem& item)
{
    MControl::GetHelpInfo(item);
    item.SetAttribute(MStringAndHashT<24>(MStringT<60>(HelpInfoControlName)), TextValue("Graph editor"));
    item.SetAttribute(MStringAndHashT<24>(MStringT<60>(HelpInfoControlAttribute)),
                      TextValue("Graph editor will show and edit one or more graphs."));
    if (HasOption(ZoomX | ZoomY))
        AddHelpItem(item,
                    "<control>Zoomers</control> below and on the right control the zoom amount and position "
                    "of the view.");
    if (HasOption(ZoomX) && HasOption(ZoomY)) {
        AddHelpItem(
            item, "<control>Mouse wheel</control> zooms in or out. Hold <control>Shift</control> to move "
                  "the view horizontally instead, without zooming. Hold <control>Ctrl</control> to move the "
                  "view vertically instead, without zooming. Alternatively you can zoom in using "
                  "<control>Alt + right button double click</control> and out using <control>Alt + left "
                  "button double click</control>.");
        AddHelpItem(item,
                    "<control>Drag a rectangle using the left mouse button while holding Alt</control> zooms "
                    "into the selected rectangle if possible.");
        AddHelpItem(
            item, "<control>Drag using the left mouse button while holding Alt and Ctrl</control> to scroll "
                  "the view. This is not possible when zoomed all the way out as there is nothing to "
                  "scroll.");
    }
    // The graphs' help is gathered as one text: a header with the graph's name, its description,
    // then its items as list entries. It ends up in the instance attribute rather than among the
    // editor's own items.
    MStringT<60> graphsText;
    for (int i = 0; i < Graphs.GetCount(); ++i) {
        MGraph& graph = *Graphs[i];
        if (!graph.HasFlags(MGraph::ShownFlag))
            continue;
        // A fresh item for each graph keeps one graph's attributes out of the next one's text. A
        // graph that sets no name is left out altogether.
        MXmlItem help;
        graph.GetHelpInfo(help);
        const MStringT<60> name =
            help.GetAttribute(MStringAndHashT<24>(MStringT<60>(HelpInfoControlName)), MStringT<60>());
        if (name.IsEmpty())
            continue;
        graphsText << MStringFormatter("<header1>{0}</header1>").arg(name).GetText();
        graphsText << help.GetAttribute(MStringAndHashT<24>(MStringT<60>(HelpInfoControlAttribute)),
                                        MStringT<60>());
        for (const MXmlItem* child = help.GetChildren().GetFirst(); child != nullptr;
             child = child->GetNext())
            if (child->HasName(MStringT<60>(HelpInfoControlItemElement)))
                graphsText << MStringFormatter("<li>{0}</li>").arg(child->GetValue().GetString()).GetText();
    }
    if (graphsText.IsEmpty())
        return;
    // Appended to the instance text already there, which a plain set would lose.
    MStringT<60> info =
        item.GetAttribute(MStringAndHashT<24>(MStringT<60>(HelpInfoInstanceAttribute)), MStringT<60>());
    info << graphsText;
    MVariant value;
    value.SetString(info);
    item.SetAttribute(MStringAndHashT<24>(MStringT<60>(HelpInfoInstanceAttribute)), value);
}

void MGraphEditor::PrepareGenerateDoc()
{
    MControlWithForwardGenerateDocCallback<MControl>::PrepareGenerateDoc();
    for (int i = 0; i < Graphs.GetCount(); ++i)
        Graphs[i]->PrepareGenerateDoc(*this);
}

void MGraphEditor::ForwardGenerateDoc(MDocumentationContext& context)
{
    if (MWindows::EnableDocumentation != 2) {
        MDocumentationContext::CheckNesting(context.Depth);
        // The windows graphs document are sub-windows of the editor's section; a graph that
        // throws must not leave the walk a level deeper.
        struct DepthScope
        {
            int& depth;
            const int saved;
            ~DepthScope() { depth = saved; }
        } scope{context.Depth, context.Depth};
        // Raised once the old depth is saved, so the scope's destructor brings back the caller's
        // value at the end of this block. The base class below therefore runs at the editor's own
        // depth, and it runs whatever the documentation switch says.
        ++context.Depth;
        for (int i = 0; i < Graphs.GetCount(); ++i)
            Graphs[i]->ForwardGenerateDoc(*this, context);
    }
    MControlWithForwardGenerateDocCallback<MControl>::ForwardGenerateDoc(context);
}
