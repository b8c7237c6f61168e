// libFuzzer target for the oscillator editor's own state: the input up to a line "#" is the
// editor's saved state (the oscillator's attributes, as in the windows' target: mode, count,
// shape, sample path, seed and the rest), loaded into an editor shown on the headless window
// system; each byte after it is one command the editor's buttons give (mode, count, shape,
// Random, convert, a refresh request), the window painted after each. Whatever the state says,
// the harmonics axis has a label per harmonic, the mode buttons show the mode, and the rendered
// cycle is finite.
#include "audio/oscillators/MOscillator.h"
#include "editors/MOscillatorEditor.h"
#include "gui/controls/MButton.h"
#include "gui/core/MWindows.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/OscillatorFuzzInput.h"
#include "tests/gui/BuiltInLibrarySupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sanitizer/lsan_interface.h>
#include <string>

namespace {

MControl* FindEditorChild(MControl& control, const char* id)
{
    if (control.ID.GetSTDString() == id)
        return &control;
    for (MControl* child : control.Children)
        if (MControl* found = FindEditorChild(*child, id))
            return found;
    return nullptr;
}

void RequireEditor(bool condition)
{
    if (!condition)
        std::abort();
}

void Paint(MControl& window)
{
    window.Invalidate();
    window.Update();
}

/// One command: the byte picks it, the next byte (when there is one) is its argument.
void Command(MOscillatorEditor& editor, uint8_t command, uint8_t argument)
{
    MOscillator& o = *editor.Oscillator;
    MOnNotifyParams params;
    switch (command % 6) {
    case 0:
        params.control = argument % 2 != 0 ? editor.HarmonicsButton : editor.NormalButton;
        editor.OnModeChange(params);
        break;
    case 1:
        // As the count's value button sets it.
        o.Generator.Count = std::clamp(static_cast<int>(argument), 1, MOscillator::kHarmonicCount);
        editor.OnHarmonicsCountChange(params);
        break;
    case 2: {
        static const char* const kShapes[] = {"sin", "tri", "rect", "saw"};
        params.control = FindEditorChild(editor, kShapes[argument % 4]);
        editor.OnSetShape(params);
        break;
    }
    case 3:
        params.control = FindEditorChild(editor, "Random");
        editor.OnHarmonicsRandomizerRandom(params);
        break;
    case 4:
        editor.OnConvertShapeToHarmonics(params);
        break;
    default:
        o.OnActualiseEditor.ExecuteImmediately(params);
        break;
    }
}

} // namespace

namespace {
// The module, its style and the headless window system, made once before the first input.
MWindowsModule& FuzzModule()
{
    // The module and its style live as long as the process: what they hold is no input's leak.
    __lsan_disable();
    static MWindowsModule module;
    static MTexturedStyle textured;
    static const bool styled = (UseBuiltInTexturedStyle(textured, module), true);
    static MWindows root(std::make_unique<MWindowSystemHeadless>());
    (void)styled;
    __lsan_enable();
    return module;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzModule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MWindowsModule& module = FuzzModule();

    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t split = text.find("\n#\n");
    const size_t stateSize = split == std::string::npos ? size : split;
    const size_t commandsStart = split == std::string::npos ? size : split + 3;

    auto host = std::make_unique<MControl>(module.GetDesktop(), "host");
    host->SetFlag2(MControlFlags2::MoveToScreenCenter, false);
    host->Size = {600, 340};
    auto* editor = new MOscillatorEditor(*host, "Oscillator");
    host->SetClientLayout(editor);
    editor->DetectMinimalSize();
    host->MakeWindow();
    host->Show();

    MXmlItem state("state");
    FillOscillatorPreset(state.GetSubItem("value"), data, stateSize);
    Try([&] { editor->LoadState(state); });
    Paint(*host);
    for (size_t i = commandsStart; i < size; i += 2) {
        Try([&] { Command(*editor, data[i], i + 1 < size ? data[i + 1] : 0); });
        Paint(*host);
    }
    MEventProcessor::Global().ExecuteEvents();

    MOscillator& o = *editor->Oscillator;
    RequireEditor(editor->Harmonics->Labels.GetCount() == std::max(o.Generator.Count, 0) + 1);
    const bool harmonics = o.Mode == MOscillatorMode::Harmonics;
    RequireEditor(editor->HarmonicsButton->IsOn() == harmonics && editor->NormalButton->IsOn() == !harmonics);
    RequireEditor(editor->HarmonicsPanel->IsVisibleButMayBeEmpty(0) == harmonics);
    for (int i = 0; i < MOscillator::kCycle + 3; ++i)
        RequireEditor(std::isfinite(o.Cycle[i]));

    host.reset();
    MEventProcessor::Global().ExecuteEvents();
    return 0;
}
