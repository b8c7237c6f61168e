// One knob turn of the oscillator editor (600 x 340 on the headless window system): a wheel notch
// on the Shape knob (the value changes, the cycle is rendered again, the viewer repaints), and in
// Harmonics mode a notch on the harmonics generator's Slope knob (the harmonics are generated
// again, both bar graphs repaint); against numpy rendering the same cycle with cairo drawing the
// same curve, or the cycle of the same harmonics with both bar graphs, in pictures of the same
// sizes (python's cairo module is not installed here: cairo is called from C++). Ours turns up
// and down by turns, so every turn sees the same range of values. scripts/bench-oscillator-processes
// runs both sides as whole processes.
#include "bench/tools/ProcessTiming.h"

#include "OscillatorKnobPeer.h"
#include "OscillatorKnobScene.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void OscillatorKnobTurn_Ours(benchmark::State& state, bool generator)
{
    OscillatorKnobScene scene(generator);
    if (!scene.IsReady()) {
        state.SkipWithError("the knob was not found");
        return;
    }
    bool up = true;
    for (auto _ : state) {
        scene.Turn(up);
        up = !up;
    }
    if (generator)
        state.counters["bars"] = 2 * scene.editor->Oscillator->Generator.Count;
    else
        state.counters["sumabs"] = scene.ViewerCycleSum();
}

void OscillatorKnobTurn_NumpyCairo(benchmark::State& state, bool generator)
{
    OscillatorPeerScene peerScene;
    {
        static const std::string folder = MakeBenchFolder("oscillator-knob", "true");
        OscillatorKnobScene scene(generator);
        scene.Turn(true);
        if (!scene.WritePeerScene(folder + "scene.txt") || !peerScene.Read(folder + "scene.txt")) {
            state.SkipWithError("no scene for the peer");
            return;
        }
    }
    OscillatorKnobPeer peer;
    std::string error;
    if (!peer.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    double sum = 0;
    int drawn = 0;
    for (auto _ : state)
        if (generator ? !peer.TurnGenerator(peerScene, sum, drawn) : !peer.TurnShape(peerScene, sum, drawn)) {
            state.SkipWithError("python failed");
            break;
        }
    if (generator)
        state.counters["bars"] = drawn;
    else
        state.counters["sumabs"] = sum;
}

void OscillatorKnobTurn_Ours_Shape(benchmark::State& state)
{
    OscillatorKnobTurn_Ours(state, false);
}
BENCHMARK(OscillatorKnobTurn_Ours_Shape)->Unit(benchmark::kMicrosecond);

void OscillatorKnobTurn_NumpyCairo_Shape(benchmark::State& state)
{
    OscillatorKnobTurn_NumpyCairo(state, false);
}
BENCHMARK(OscillatorKnobTurn_NumpyCairo_Shape)->Unit(benchmark::kMicrosecond);

void OscillatorKnobTurn_Ours_Generator(benchmark::State& state)
{
    OscillatorKnobTurn_Ours(state, true);
}
BENCHMARK(OscillatorKnobTurn_Ours_Generator)->Unit(benchmark::kMicrosecond);

void OscillatorKnobTurn_NumpyCairo_Generator(benchmark::State& state)
{
    OscillatorKnobTurn_NumpyCairo(state, true);
}
BENCHMARK(OscillatorKnobTurn_NumpyCairo_Generator)->Unit(benchmark::kMicrosecond);

} // namespace
