#include "editors/MEnvelopeGraphMenu.h"

#include "editors/MStepSequencerEditor.h"
#include "editors/detail/EnvelopeSteps.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"

void MEnvelopeGraphMenu::OnStepSequencer(MOnNotifyParams&)
{
    MEnvelope* envelope = Graph.Envelope;
    if (envelope == nullptr)
        return;
    try {
        EnvelopeSteps::PrepareFirstUse(Graph, *envelope);
        int result = 0;
        {
            // The window keeps the count within 2 .. 32 and edits the graph's steps in place.
            MStepSequencerEditor steps(*this, "EnvelopeStepSequencerEditor", "Step sequencer",
                                       Graph.StepCount, Graph.StepValues, nullptr, nullptr);
            steps.SetValueRange(envelope->MinY, envelope->MaxY, envelope->BaseValue);
            result = steps.DoModal();
        }
        if (result != MModalValue::Ok)
            return;
        {
            const MLockerT<1> locker(envelope->Lock, true, 1);
            EnvelopeSteps::ReplaceWithSteps(*envelope, Graph.StepCount, Graph.StepValues);
        }
        ExecuteOnChange();
        EndModal(MModalValue::Ok);
    } catch (const MException&) {
        // A lock that could not be taken leaves the envelope as it was.
    } catch (...) {
        MReportUnexpectedException("MEnvelopeGraphMenu::OnStepSequencer");
    }
}
