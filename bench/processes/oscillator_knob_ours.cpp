// One whole process turning a knob of the oscillator editor once on the headless window system,
// for the whole-process pairs of the knob-turn benchmark:
//   oscillator_knob_ours shape|generator             one notch, then prints what was drawn
//   oscillator_knob_ours shape|generator --scene F   the same, then writes what the peer draws
#include "bench/editors/OscillatorKnobScene.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool generator = argc >= 2 && std::strcmp(argv[1], "generator") == 0;
    if (argc < 2 || (!generator && std::strcmp(argv[1], "shape") != 0) ||
        !(argc == 2 || (argc == 4 && std::strcmp(argv[2], "--scene") == 0))) {
        std::fprintf(stderr, "usage: oscillator_knob_ours shape|generator [--scene FILE]\n");
        return 2;
    }
    OscillatorKnobScene scene(generator);
    if (!scene.IsReady()) {
        std::fprintf(stderr, "the editor's knob was not found\n");
        return 1;
    }
    const MOscillator& o = *scene.editor->Oscillator;
    const double before = generator ? o.EditedHarmonicsParameters.Slope : o.EditedNormalParameters.Value;
    scene.Turn(true);
    const double after = generator ? o.EditedHarmonicsParameters.Slope : o.EditedNormalParameters.Value;
    if (after == before) {
        std::fprintf(stderr, "the knob did not turn\n");
        return 1;
    }
    if (argc == 4 && !scene.WritePeerScene(argv[3]))
        return 1;
    if (generator)
        std::printf("bars %d\n", 2 * o.Generator.Count);
    else
        std::printf("samples %d columns %d sumabs %.4f\n", MOscillatorViewer::kSamples,
                    scene.editor->Viewer->ClientRect.GetWidth() - 10, scene.ViewerCycleSum());
    return 0;
}
