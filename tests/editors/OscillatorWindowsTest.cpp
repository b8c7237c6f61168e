// The oscillator editor's four windows opened by its commands on the headless window system,
// toggled away, and all left open when the editor goes.

#include "audio/oscillators/MOscillator.h"
#include "editors/MOscillatorEditorAdvanced.h"
#include "editors/MOscillatorEditorHarmonicsGenerator.h"
#include "editors/MOscillatorEnvelopeEditor.h"
#include "editors/MStepSequencerEditor.h"
#include "tests/editors/OscillatorWindowFixture.h"

namespace {

using OscillatorWindowsTest = OscillatorWindowFixture;

TEST_F(OscillatorWindowsTest, TheEditorOpensEachWindowTogglesItAwayAndGoesWithAllOpen)
{
    using E = MOscillatorEditor;
    MOnNotifyParams params;
    const auto open = [&](void (E::*command)(MOnNotifyParams&)) {
        (editor->*command)(params);
        system->AdvanceClock(1);
        Drain();
    };
    open(&E::OnAdvancedSettings);
    open(&E::OnHarmonicsRandomizer);
    open(&E::OnEditEnvelope);
    open(&E::OnEditStep);
    EXPECT_NE(dynamic_cast<MOscillatorEditorAdvanced*>(editor->GetWindow(E::AdvancedWindow)), nullptr);
    EXPECT_NE(dynamic_cast<MOscillatorEditorHarmonicsGenerator*>(editor->GetWindow(E::GeneratorWindow)),
              nullptr);
    EXPECT_NE(dynamic_cast<MOscillatorEnvelopeEditor*>(editor->GetWindow(E::EnvelopeWindow)), nullptr);
    EXPECT_NE(dynamic_cast<MOscillatorStepSequencerEditor*>(editor->GetWindow(E::StepWindow)), nullptr);
    for (E::SubWindow which : {E::AdvancedWindow, E::GeneratorWindow, E::EnvelopeWindow, E::StepWindow})
        EXPECT_TRUE(editor->IsWindowShown(which)) << which;

    // A kept window hides and shows again as the same window.
    MControl* advanced = editor->GetWindow(E::AdvancedWindow);
    open(&E::OnAdvancedSettings);
    EXPECT_FALSE(editor->IsWindowShown(E::AdvancedWindow));
    open(&E::OnAdvancedSettings);
    EXPECT_EQ(editor->GetWindow(E::AdvancedWindow), advanced);
    EXPECT_TRUE(editor->IsWindowShown(E::AdvancedWindow));

    // An edit in a window reaches the editor, which renders.
    Oscillator().EditedNormalParameters.Skew = 0.5;
    advanced->ExecuteOnChangeImmediately();
    Drain();
    EXPECT_EQ(Oscillator().NormalParameters.Skew, 0.5);

    host.reset();
    Drain();
}

} // namespace
