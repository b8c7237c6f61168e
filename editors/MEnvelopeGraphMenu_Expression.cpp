// The envelope menu's formula window: a text-entry dialog with a point-count knob whose every
// change samples the formula in x over the envelope's range into new points, so the graph
// behind shows the curve while it is typed.

#include "editors/MEnvelopeGraphMenu.h"

#include "editors/MGraphEditor.h"
#include "editors/detail/EnvelopeMenuCommands.h"
#include "editors/detail/EnvelopePointSources.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "kernel/MCharFilter.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"

namespace {

constexpr int kFormulaDefaultCount = 16;
// A formula's points are no more than its count; the graph's own limit does not cut a curve.
constexpr int kFormulaNoLimit = 0x7FFFFFFF;

/// Advances the version, fires the envelope's change events and repaints the graph's editor.
void PublishFormulaPoints(MEnvelopeGraph& graph)
{
    graph.ExecuteOnChangeEvents();
    if (graph.Editor != nullptr)
        graph.Editor->Invalidate();
}

} // namespace

MEnvelopeGraphMenu::MExpressionEvaluator::MExpressionEvaluator(MControl& parent, MEnvelopeGraph& graph)
    : MEditTextDialog(parent, "GraphExpression", "Expression evaluator", MStringT<60>(), 1, MCharFilter::All,
                      0, 0, 0),
      Count(MValueNumber<int, int, 1, 0>::Storage::Value(kFormulaDefaultCount), 2, 256), Graph(&graph)
{
    Count.SetIncrements(1, 10);
    // Each edit reaches OnChange; OK confirms the final text once more.
    OnChange.Add(this, &MExpressionEvaluator::OnExpressionChange);
    OnTextEntered.Add(this, &MExpressionEvaluator::OnExpressionChange);
    MKnob* knob = GetAddOnPanel().CreateLabelKnob(MContent("Number of points", 24), "Count", &Count, 0);
    knob->OnChange.Add(this, &MExpressionEvaluator::OnExpressionChange);
}

MEnvelopeGraphMenu::MExpressionEvaluator::~MExpressionEvaluator() = default;

void MEnvelopeGraphMenu::MExpressionEvaluator::OnExpressionChange(MOnNotifyParams&)
{
    MEnvelope* envelope = Graph->Envelope;
    if (envelope == nullptr)
        return;
    try {
        EnvelopePointSources::PointList points = EnvelopePointSources::SampleFormula(
            GetEditText(), Count.Get(), EnvelopePointSources::Range(*envelope));
        EnvelopePointSources::CommitPoints(*envelope, points, true, kFormulaNoLimit);
    } catch (const MException&) {
        // Text that does not parse yet leaves the last valid curve in place, without a message.
        return;
    }
    PublishFormulaPoints(*Graph);
}

namespace EnvelopeMenuCommands {

void RunExpression(MControl& parent, MEnvelopeGraph& graph, const ChangedFunction& changed)
{
    MEnvelope* envelope = graph.Envelope;
    if (envelope == nullptr)
        return;
    try {
        // Cancel writes back the points the envelope had when the window opened.
        EnvelopePointSources::PointList saved;
        {
            const MLockerT<0> locker(envelope->Lock, true, 0);
            saved = envelope->Points;
        }
        const int32_t version = envelope->Version;
        int result;
        {
            MEnvelopeGraphMenu::MExpressionEvaluator window(parent, graph);
            window.OnChange.Add(&parent, &MControl::OnChangeForward);
            result = window.DoModal();
        }
        if (envelope->Version == version)
            return;
        if (result != MModalValue::Ok) {
            EnvelopePointSources::CommitPoints(*envelope, saved, true, kFormulaNoLimit);
            PublishFormulaPoints(graph);
        }
        changed(true);
    } catch (const MException& error) {
        MShowError(parent, MContent(error.message, MSet<char>(24)));
    }
}

} // namespace EnvelopeMenuCommands

void MEnvelopeGraphMenu::OnExpression(MOnNotifyParams&)
{
    EnvelopeMenuCommands::RunExpression(*this, Graph, EnvelopeMenuCommands::RefillAndPublish(*this));
}
