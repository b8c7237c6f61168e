#pragma once
// An oscillator editor of 600 x 340 in a window of the headless window system (the textured
// style), for the knob-turn benchmarks: one notch of the Shape knob's wheel (the value changes,
// the cycle is rendered again, the viewer repaints) and, in Harmonics mode with the harmonics
// generator open, one notch of the generator's Slope knob (the harmonics are generated again and
// both bar graphs repaint). Shared by the in-process benchmark and the whole-process program;
// what the peers need (sizes, shape, harmonics) is written as a small text file.
#include "audio/oscillators/MOscillator.h"
#include "editors/MGraphEditor.h"
#include "editors/MOscillatorEditor.h"
#include "editors/MOscillatorViewer.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/platform/headless/TexturedHeadlessGui.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

class OscillatorKnobScene
{
public:
    explicit OscillatorKnobScene(bool generator)
    {
        TexturedHeadlessGui& gui = TexturedHeadlessGui::Get();
        system = gui.system;
        system->SetScreenSize(1920, 1080);
        window = std::make_unique<MControl>(gui.module.GetDesktop(), "OscillatorBench");
        window->SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        window->Position = {20, 20};
        window->Size = {600, 340};
        // Every run starts from the same state: no window state is read or written.
        window->SetFlag2(MControlFlags2::AutoSaveState, false);
        editor = new MOscillatorEditor(*window, "Oscillator");
        window->SetClientLayout(editor);
        editor->DetectMinimalSize();
        window->MakeWindow();
        window->Show();
        Settle();
        if (!generator) {
            knob = editor->ShapeKnob;
        } else {
            Press(editor->HarmonicsButton);
            Press(Find(*editor, "Generator"));
            generatorWindow = editor->GetWindow(MOscillatorEditor::GeneratorWindow);
            if (generatorWindow != nullptr) {
                generatorWindow->SetFlag2(MControlFlags2::AutoSaveState, false);
                knob = Find(*generatorWindow, "Slope");
            }
        }
        if (knob != nullptr)
            system->MoveMouseTo(*knob);
        Settle();
    }
    ~OscillatorKnobScene()
    {
        window.reset();
        MEventProcessor::Global().ExecuteEvents();
    }
    OscillatorKnobScene(const OscillatorKnobScene&) = delete;
    OscillatorKnobScene& operator=(const OscillatorKnobScene&) = delete;

    /// False when the editor, the generator window or its knob could not be found.
    bool IsReady() const { return knob != nullptr && (generatorWindow != nullptr) == IsGenerator(); }
    bool IsGenerator() const { return editor->Oscillator->Mode == MOscillatorMode::Harmonics; }

    /// One wheel notch on the knob, up or down, and the repaint of what it changed.
    void Turn(bool up)
    {
        system->TurnWheel(up ? 1 : -1);
        MEventProcessor::Global().ExecuteEvents();
        if (generatorWindow != nullptr)
            generatorWindow->Update();
        window->Update();
    }

    /// The sum of the magnitudes of the cycle the viewer drew last.
    double ViewerCycleSum() const
    {
        double sum = 0;
        for (int i = 1; i <= MOscillatorViewer::kSamples; ++i)
            sum += std::fabs(editor->Viewer->Samples[i]);
        return sum;
    }

    /// What the peers draw: the viewer's or the two graphs' sizes, the shape, the harmonics.
    bool WritePeerScene(const std::string& path) const
    {
        std::FILE* out = std::fopen(path.c_str(), "w");
        if (out == nullptr)
            return false;
        const MOscillator& o = *editor->Oscillator;
        const MRectT<int> viewer = editor->Viewer->ClientRect;
        std::fprintf(out, "viewer %d %d\nshape %.17g\n", viewer.GetWidth(), viewer.GetHeight(),
                     o.EditedNormalParameters.Value);
        if (editor->Harmonics != nullptr) {
            const MRectT<int> m = editor->Harmonics->MagnitudesEditor->PlotArea;
            const MRectT<int> p = editor->Harmonics->PhasesEditor->PlotArea;
            std::fprintf(out, "magnitudes %d %d\nphases %d %d\ncount %d\n", m.GetWidth(), m.GetHeight(),
                         p.GetWidth(), p.GetHeight(), o.Generator.Count);
            for (int i = 0; i < o.Generator.Count; ++i)
                std::fprintf(out, "%.9g %.9g\n", o.EditedHarmonicsParameters.Magnitudes[i],
                             o.EditedHarmonicsParameters.Phases[i]);
        }
        return std::fclose(out) == 0;
    }

    MWindowSystemHeadless* system = nullptr;
    std::unique_ptr<MControl> window;
    MOscillatorEditor* editor = nullptr;
    MControl* generatorWindow = nullptr;
    MControl* knob = nullptr;

private:
    static MControl* Find(MControl& control, const char* id)
    {
        if (control.ID.GetSTDString() == id)
            return &control;
        for (MControl* child : control.Children)
            if (MControl* found = Find(*child, id))
                return found;
        return nullptr;
    }
    void Settle()
    {
        system->AdvanceClock(600);
        MEventProcessor::Global().ExecuteEvents();
    }
    void Press(MControl* control)
    {
        if (control == nullptr)
            return;
        Settle();
        system->MoveMouseTo(*control);
        system->Click();
        Settle();
    }
};
