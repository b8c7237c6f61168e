// libFuzzer target for step sequence presets: the input is a list of attributes, one
// "name=value" a line ("/name=value" makes a child element carrying "value"), loaded as a preset
// of the step sequencer window with and without an oscillator, then refreshed and painted on the
// headless window system. Whatever the attributes say, the window must keep its count, shapes
// and values in range.
#include "audio/oscillators/MOscillator.h"
#include "editors/MStepSequencerEditor.h"
#include "gui/core/MWindows.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/fuzz/OscillatorFuzzInput.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void LoadAndPaint(MControl& desktop, MXmlItem& preset, MOscillator* oscillator)
{
    int count = 8;
    double values[32] = {};
    std::unique_ptr<MStepSequencerEditor> window;
    if (oscillator != nullptr)
        window = std::make_unique<MOscillatorStepSequencerEditor>(desktop, *oscillator, nullptr);
    else
        window = std::make_unique<MStepSequencerEditor>(desktop, "Steps", "Step sequencer", count, values,
                                                        nullptr, nullptr);
    try {
        window->LoadPreset(preset, nullptr);
    } catch (const MException&) {
    }
    window->FullUpdate();
    window->Show();
    window->Invalidate();
    window->Update();
    const int n = oscillator != nullptr ? oscillator->Normal.StepItemCount : count;
    Check(n >= 2 && n <= 32);
    const double* steps = oscillator != nullptr ? oscillator->EditedNormalParameters.Item : values;
    for (int i = 0; i < 32; ++i)
        Check(std::isfinite(steps[i]));
    if (oscillator != nullptr) {
        for (int i = 0; i < n; ++i)
            Check(oscillator->Normal.Types[i] >= 0 && oscillator->Normal.Types[i] < 37);
        Check(oscillator->Normal.StepQuantization >= 1 && oscillator->Normal.StepQuantization <= 100);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MWindowsModule module;
    static MTexturedStyle textured;
    static const bool styled = (UseBuiltInTexturedStyle(textured, module), true);
    static MWindows root(std::make_unique<MWindowSystemHeadless>());
    static MOscillator oscillator;
    (void)styled;

    MXmlItem preset;
    FillOscillatorPreset(preset, data, size);
    oscillator.SetDefault(1);
    LoadAndPaint(module.GetDesktop(), preset, &oscillator);
    LoadAndPaint(module.GetDesktop(), preset, nullptr);
    MEventProcessor::Global().ExecuteEvents();
    return 0;
}
