/*
 * Builds a control around one graph editor and one envelope graph and keeps their links in order.
 * The constructor sets the axes, makes the editor, swaps the graph's default envelope for the
 * caller's if there is one, and only then adds the graph to the editor and starts the presets.
 * With a caller's envelope, edits reach the control's own OnChange by way of the envelope's
 * OnItemChange. A derived control starts without a caller's envelope and is what the "grapheditor"
 * element creates.
 */
#include "editors/MEnvelopeEditorControl.h"

#include "editors/MGraphEditor.h"
#include "gui/definition/MControlXmlLoader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

MEnvelopeEditorControl::MEnvelopeEditorControl(MControl& parent, const MStringT<60>& id, MEnvelope* envelope,
                                               const MStringT<60>& caption, int minimalGraphSize,
                                               int presetNameMode)
    : MControl(parent, id)
{
    ControlType = MControlType::Display;
    if (envelope != nullptr) {
        InitializePercentAxis(AxisX, envelope->MinX, envelope->MaxX);
        InitializePercentAxis(AxisY, envelope->MinY, envelope->MaxY);
    } else {
        AxisX.Initialize(0, 100, 20);
        AxisY.Initialize(0, 100, 20);
    }
    if (!caption.IsEmpty())
        SetCaption(caption, MCaptionType::Small);

    GraphEditor = new MGraphEditor(*this, "EnvelopeEditorGraph");
    GraphEditor->ControlType = MControlType::NoBackground;
    if (minimalGraphSize > 0)
        GraphEditor->MinClientSize = {minimalGraphSize, minimalGraphSize};
    if (envelope != nullptr) {
        GraphEditor->AxisRendererX = &AxisX;
        GraphEditor->AxisRendererY = &AxisY;
    }
    SetClientLayout(GraphEditor);

    // The graph is born with an envelope of its own, so this holds for a null argument too. The
    // repaint hook has to leave the old envelope before it is deleted, and goes onto whichever one
    // is current afterwards.
    if (envelope != Graph.Envelope) {
        Graph.Envelope->OnChange.Delete(GraphEditor);
        if (envelope != nullptr)
            Graph.SetEnvelope(*envelope, 0);
        else
            Graph.CreateEnvelope();
        SetEnabled(envelope != nullptr);
        Graph.Envelope->OnChange.AddAvoidDuplicates(GraphEditor, &MControl::OnPerformInvalidate);
    }
    // The graph fires OnItemChange immediately, so the control's listeners run within the edit and
    // not later from the queue.
    if (envelope != nullptr)
        envelope->OnItemChange.AddAvoidDuplicates(&OnChange, &MEvent<MOnNotifyParams>::OnEvent);

    GraphEditor->AddGraph(Graph, 1);
    PresetManager.Initialize(Graph, this);
    PresetManager.CreateCaptionButton(*this, presetNameMode, 0, 1, 1);
}

MEnvelopeEditorControl::~MEnvelopeEditorControl()
{
    // The editor outlives these members by a moment: it must not keep the axes.
    if (GraphEditor != nullptr) {
        if (GraphEditor->AxisRendererX == &AxisX)
            GraphEditor->AxisRendererX = nullptr;
        if (GraphEditor->AxisRendererY == &AxisY)
            GraphEditor->AxisRendererY = nullptr;
    }
}

void MEnvelopeEditorControl::InitializePercentAxis(MAxisRendererPercents& axis, double from, double to)
{
    // nearbyint rounds halves to even in the default rounding mode: 12.5 gives 12. Ranges beyond
    // what an int holds keep its ends; the axis itself bounds its label count.
    const auto percent = [](double value) {
        // Converting a double outside int's range is undefined, hence the clamp before the cast;
        // clamp would let NaN through, so that is caught first. 0.5 gives 50, 1e12 gives
        // 2147483647.
        constexpr double kLow = std::numeric_limits<int>::min();
        constexpr double kHigh = std::numeric_limits<int>::max();
        return std::isnan(value) ? 0 : static_cast<int>(std::clamp(std::nearbyint(100 * value), kLow, kHigh));
    };
    axis.Initialize(percent(from), percent(to), 20);
}

MEnvelopeEditorControlEnabled::MEnvelopeEditorControlEnabled(MControl& parent, const MStringT<60>& name, int,
                                                             int minimalGraphSize)
    : MEnvelopeEditorControl(parent, name, nullptr, MStringT<60>(), minimalGraphSize, 0)
{
    // The base disabled the control because it was given no envelope; here the graph's own one is
    // to be edited.
    SetEnabled(1);
    Graph.Envelope->AddEnvelopePoints(0, 1);
}

MEnvelopeEditorControlEnabled::~MEnvelopeEditorControlEnabled() = default;

void MEnvelopeEditorControlEnabled::Install()
{
    MAddControlXmlLoaderExtension([](MControlXmlLoader& loader) {
        loader.Register(std::make_unique<MControlXmlLoader::MadeControl>(
            "grapheditor", [](MControl& parent) -> MControl* {
                return new MEnvelopeEditorControlEnabled(parent, MStringT<60>(), 0, 0);
            }));
    });
}
