// libFuzzer target for the oscillator's advanced-settings and harmonics generator presets: the
// input is a list of attributes, one "name=value" a line ("/name=value" makes a child element
// carrying "value"), loaded as a preset of both windows, which are then painted on the headless
// window system. A sample path keeps only its last component and is looked up in a sandbox that
// holds a FIFO, a folder and a small WAV: the FIFO and the folder count as missing, and nothing
// blocks. Whatever the attributes say, the settings the windows show stay in their ranges.
#include "audio/oscillators/MOscillator.h"
#include "editors/MOscillatorEditorAdvanced.h"
#include "editors/MOscillatorEditorHarmonicsGenerator.h"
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
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool Within(double value, double low, double high)
{
    return value >= low && value <= high;
}

template <class Window>
void LoadAndPaintWindow(MControl& desktop, MOscillator& oscillator, MXmlItem& preset)
{
    Window window(oscillator, desktop);
    try {
        window.LoadPreset(preset, nullptr);
    } catch (const MException&) {
    }
    window.Show();
    window.Invalidate();
    window.Update();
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
    LoadAndPaintWindow<MOscillatorEditorAdvanced>(module.GetDesktop(), oscillator, preset);
    LoadAndPaintWindow<MOscillatorEditorHarmonicsGenerator>(module.GetDesktop(), oscillator, preset);
    // A second window over what the presets left: its controls bring every shown setting into range.
    {
        MOscillatorEditorAdvanced advanced(oscillator, module.GetDesktop());
        MOscillatorEditorHarmonicsGenerator generator(oscillator, module.GetDesktop());
        const MOscillator::ParameterSetNormal& p = oscillator.EditedNormalParameters;
        Require(Within(p.PostScale, 0, 10) && Within(p.Depth, 0, 1) && Within(p.Phase, -1, 1));
        Require(Within(oscillator.Generator.DetectionMode, 0, 2));
        Require(Within(oscillator.Generator.SampleAveraging, 1, 256));
        Require(Within(oscillator.EditedHarmonicsParameters.Slope, -1, 1));
    }
    MEventProcessor::Global().ExecuteEvents();
    return 0;
}
