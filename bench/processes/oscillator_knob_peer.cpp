// The peer of one knob turn of the oscillator editor as a whole process: numpy (embedded)
// renders the cycle and cairo draws the viewer's curve or both bar graphs, in the sizes of the
// scene our program wrote: oscillator_knob_peer shape|generator SCENE.
#include "bench/editors/OscillatorKnobPeer.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    const bool generator = argc == 3 && std::strcmp(argv[1], "generator") == 0;
    if (argc != 3 || (!generator && std::strcmp(argv[1], "shape") != 0)) {
        std::fprintf(stderr, "usage: oscillator_knob_peer shape|generator SCENE\n");
        return 2;
    }
    OscillatorPeerScene scene;
    if (!scene.Read(argv[2]) || (generator && scene.magnitudes.empty())) {
        std::fprintf(stderr, "cannot read the scene %s\n", argv[2]);
        return 1;
    }
    OscillatorKnobPeer peer;
    std::string error;
    if (!peer.Start(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    double sum = 0;
    int drawn = 0;
    if (generator ? !peer.TurnGenerator(scene, sum, drawn) : !peer.TurnShape(scene, sum, drawn))
        return 1;
    if (generator)
        std::printf("bars %d sumabs %.4f\n", drawn, sum);
    else
        std::printf("samples 8192 columns %d sumabs %.4f\n", drawn, sum);
    return 0;
}
