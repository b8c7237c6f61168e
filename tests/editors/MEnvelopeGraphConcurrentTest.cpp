// A thread evaluates or copies an envelope under its reader-writer lock while the GUI thread edits
// it in the envelope editor window: drags, strokes, a loaded state, a loaded preset, Cancel and
// the selection by press and Ctrl+A. Run under ThreadSanitizer, any change made outside the write
// lock is reported.

#include "audio/envelopes/MEnvelopeComputer.h"
#include "editors/MEnvelopeEditor.h"
#include "editors/MGraphEditor.h"
#include "kernel/MLockerT.h"
#include "kernel/MRWLock.h"
#include "tests/editors/GraphEditorFixture.h"
#include "xml/MXmlItem.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace {

class EnvelopeGraphConcurrent : public GraphEditorFixture
{
protected:
    /// The envelope editor window over envelope, shown.
    MEnvelopeEditor* Open(MEnvelope& envelope)
    {
        auto* window = new MEnvelopeEditor(module.GetDesktop(), "EnvelopeWindow", "Envelope", envelope);
        windows.emplace_back(window);
        window->Show();
        system->AdvanceClock(1);
        return window;
    }
    MVector2DT<int> At(MEnvelopeGraph& graph, double x, double y) const
    {
        return {static_cast<int>(graph.XToPixel(x)), static_cast<int>(graph.YToPixel(y))};
    }
};

TEST_F(EnvelopeGraphConcurrent, EditsWhileAnotherThreadEvaluates)
{
    MRWLock lock;
    MEnvelope envelope;
    envelope.AddEnvelopePoints(0.1, 0.9);
    envelope.Lock = &lock;

    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::atomic<bool> finite{true};
    std::thread reader([&] {
        MEnvelope* e = &envelope;
        MEnvelopeComputer computer(*e);
        while (!stop.load()) {
            const MLockerT<0> locker(e->Lock, true, 0);
            computer.Initialize(*e, 0, 0);
            double values[64];
            computer.GetIncreasing<double>(values, 0, 1.0 / 64, 64);
            for (double v : values)
                if (!std::isfinite(v))
                    finite = false;
            ++rounds;
        }
    });

    MEnvelopeEditor* window = Open(envelope);
    MGraphEditor& editor = *window->GraphEditor;
    MEnvelopeGraph& graph = *window->GraphPointer;

    MXmlItem state("graph0");
    graph.SaveState(state);
    MXmlItem preset("preset");
    graph.SavePreset(preset, 0, nullptr, 1, MStringT<60>());

    for (int round = 0; round < 5; ++round) {
        system->AdvanceClock(600);
        MoveTo(editor, At(graph, 0.3 + 0.05 * round, 0.5));
        system->DoubleClick();
        DragIn(editor, At(graph, 0.3 + 0.05 * round, 0.5), At(graph, 0.4, 0.2 + 0.1 * round), false, false,
               false);
        system->AdvanceClock(600);
        MoveTo(editor, At(graph, 0.5, 0.7));
        system->PressButton(MEventTranslator::MiddleButton);
        for (int step = 1; step <= 10; ++step)
            MoveTo(editor, At(graph, 0.5 + 0.03 * step, 0.7 - 0.02 * step));
        system->ReleaseButton(MEventTranslator::MiddleButton);
        graph.LoadState(state);
        graph.LoadPreset(preset, window);
        Drain();
    }
    MOnNotifyParams cancel;
    window->OnCancel(cancel);

    // The reader saw every state, and at least some of them.
    while (rounds.load() < 10)
        std::this_thread::yield();
    stop = true;
    reader.join();
    EXPECT_TRUE(finite.load());
    EXPECT_EQ(envelope.GetCount(), 2);
    windows.clear();
    envelope.Lock = nullptr;
}

TEST_F(EnvelopeGraphConcurrent, SelectionChangesWhileAnotherThreadCopiesThePoints)
{
    MRWLock lock;
    MEnvelope envelope;
    envelope.AddEnvelopePoints(0.1, 0.9);
    envelope.Lock = &lock;

    // Copies take the points whole, flags and all, as a preset or an undo step does.
    std::atomic<bool> stop{false};
    std::atomic<int> copies{0};
    std::thread reader([&] {
        MEnvelope* e = &envelope;
        while (!stop.load()) {
            MEnvelope copy;
            {
                const MLockerT<0> locker(e->Lock, true, 0);
                copy = *e;
            }
            ++copies;
        }
    });

    MEnvelopeEditor* window = Open(envelope);
    MGraphEditor& editor = *window->GraphEditor;
    MEnvelopeGraph& graph = *window->GraphPointer;

    int selectedAfterKey = 0;
    for (int round = 0; round < 20; ++round) {
        // Ctrl+A selects every point; a press on empty space, then one on a point, clears.
        const int before = copies.load();
        system->SetModifiers(true, false, false);
        system->PressKey('A');
        system->SetModifiers(false, false, false);
        Drain();
        selectedAfterKey = std::max(selectedAfterKey, envelope.GetSelectedCount());
        system->AdvanceClock(600);
        MoveTo(editor, At(graph, 0.5, 0.97));
        system->PressButton(MEventTranslator::LeftButton);
        system->ReleaseButton(MEventTranslator::LeftButton);
        const MEnvelopeItem& first = envelope.GetPoint(0);
        system->AdvanceClock(600);
        MoveTo(editor, At(graph, first.x, first.y));
        system->PressButton(MEventTranslator::LeftButton);
        system->ReleaseButton(MEventTranslator::LeftButton);
        Drain();
        // Each round overlaps some copies.
        while (copies.load() < before + 2)
            std::this_thread::yield();
    }
    stop = true;
    reader.join();
    EXPECT_EQ(selectedAfterKey, envelope.GetCount()) << "Ctrl+A reached the graph";
    EXPECT_EQ(envelope.GetSelectedCount(), 0);
    windows.clear();
    envelope.Lock = nullptr;
}

} // namespace
