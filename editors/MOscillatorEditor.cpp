/*
 * Ties an oscillator to its controls: binds values to its edited fields, refreshes the controls
 * from it, stores and loads it, and takes the whole structure apart in order. After an edit,
 * HostAwareUpdate, HarmonicsUpdate or DirectUpdate brings the oscillator up to date, and
 * FinishEdit then announces the change. In the other direction, Actualise and ActualiseMode bring
 * knobs, buttons and panels in line with the oscillator; they use those controls unchecked, so the
 * surface must exist first.
 */
#include "editors/MOscillatorEditor.h"

#include "audio/oscillators/MOscillator.h"
#include "editors/MEditorsDocumentation.h"
#include "editors/MGraphEditor.h"
#include "editors/MOscillatorEditorAdvanced.h"
#include "editors/MOscillatorEditorHarmonicsGenerator.h"
#include "editors/MOscillatorEnvelopeEditor.h"
#include "editors/MOscillatorViewer.h"
#include "editors/MStepSequencerEditor.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MPolygon.h"
#include "gui/content/MContent.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MControlWithForwardGenerateDocCallback.h"
#include "gui/controls/MPanel.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MZoomer.h"
#include "gui/core/MControlHelpers.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MMenu.h"
#include "gui/core/MWindows.h"
#include "gui/definition/MControlXmlLoader.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutCorner.h"
#include "gui/layouts/MLayoutSide.h"
#include "gui/values/MParameter.h"
#include "kernel/MGlobals.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <algorithm>
#include <cmath>

namespace {

// These makers fill the Make entries of the window table. Those that pass an oscillator read
// editor.Oscillator when called, so the window gets the one edited at that moment.
MControl* MakeAdvancedWindow(MOscillatorEditor& editor)
{
    return new MOscillatorEditorAdvanced(*editor.Oscillator, editor);
}
MControl* MakeEnvelopeWindow(MOscillatorEditor& editor)
{
    return new MOscillatorEnvelopeEditor(editor, *editor.Oscillator);
}
MControl* MakeStepWindow(MOscillatorEditor& editor)
{
    return new MOscillatorStepSequencerEditor(editor);
}
MControl* MakeGeneratorWindow(MOscillatorEditor& editor)
{
    return new MOscillatorEditorHarmonicsGenerator(*editor.Oscillator, editor);
}

} // namespace

MOscillatorEditor::MOscillatorEditor(MControl& parent, const MStringT<60>& name) : MControl(parent, name)
{
    ControlType = MControlType::Display;
    OwnedOscillator = std::make_unique<MOscillator>();
    Oscillator = OwnedOscillator.get();
    MOscillator& osc = *Oscillator;

    using Storage = MTypeStorage<double, double>;
    // The binding holds the address of a field inside the owned oscillator, which must therefore
    // outlive the value. The member order ensures this: OwnedOscillator is declared earlier and so
    // is destroyed later.
    ShapeValue = std::make_unique<MValueSignalGeneratorShape>(
        Storage::Binding(&osc.EditedNormalParameters.Value), 0, MOscillator::kShapeCount - 1);
    ShapeValue->SetDefaultValue(5);
    ShapeValue->SetIncrements(0.01, 0.1);
    ShapeValue->SetStep(0.01);
    // Taken by reference so that the binding gets the address of the oscillator's field and not of
    // a local copy.
    const auto percent = [](double& variable) {
        auto value = std::make_unique<MValuePercents>(Storage::Binding(&variable), 0, 1);
        value->SetDefaultValue(0);
        value->SetIncrements(0.00025, 0.0025);
        return value;
    };
    CustomDepthValue = percent(osc.EditedNormalParameters.EnvelopeDepth);
    StepDepthValue = percent(osc.EditedNormalParameters.StepDepth);
    SmoothnessValue = percent(osc.EditedNormalParameters.Smoothness);
    Harmonics = std::make_unique<HarmonicsBlock>();

    Windows[AdvancedWindow].Make = &MakeAdvancedWindow;
    Windows[EnvelopeWindow].Make = &MakeEnvelopeWindow;
    Windows[EnvelopeWindow].Rebuild = true;
    Windows[StepWindow].Make = &MakeStepWindow;
    Windows[StepWindow].Rebuild = true;
    Windows[GeneratorWindow].Make = &MakeGeneratorWindow;

    // Comes last, when the oscillator, the values, the harmonics block and the window table are
    // all in place.
    CreateGeneratorEditor(parent, 0);
}

MOscillatorEditor::~MOscillatorEditor()
{
    DestroyChildrenFirst();
}

void MOscillatorEditor::DestroyChildrenFirst()
{
    // The windows were made with a reference to this editor, so they go before its own controls.
    for (int i = kSubWindowCount - 1; i >= 0; --i)
        DestroyWindow(static_cast<SubWindow>(i));
    // The knobs, the viewer and the graph editors point into the oscillator, the values and the
    // harmonics block, which are members and so die before the base deletes its children.
    if (Harmonics) {
        // AxisRendererX points at Labels in the harmonics block, so the link is cut while both
        // ends still exist.
        for (MGraphEditor* editor : {Harmonics->MagnitudesEditor, Harmonics->PhasesEditor})
            if (editor != nullptr)
                editor->AxisRendererX = nullptr;
    }
    DestroyControls(0);
    // Oscillator may be a caller's object that lives on after the editor. A handler left on its
    // events would then be called on a destroyed editor.
    Oscillator->OnActualiseEditor.Delete(this);
    Oscillator->OnActualiseAdvanced.Delete(this);
    Oscillator->OnActualiseStepSequencer.Delete(this);
    Oscillator->OnActualiseGenerator.Delete(this);
    Oscillator->OnActualiseEditorB.Delete(this);
    Oscillator->Normal.Envelope.OnChange.Delete(this);
    Oscillator->Normal.AmplitudeTransform.OnChange.Delete(this);
    Oscillator->Normal.Transform.OnChange.Delete(this);
    Oscillator->Presets.OnPresetLoaded.Delete(this);
}

void MOscillatorEditor::Install()
{
    MAddControlXmlLoaderExtension([](MControlXmlLoader& loader) {
        loader.Register(std::make_unique<MControlXmlLoader::MadeControl>(
            "signalgeneratoreditor",
            [](MControl& parent) -> MControl* { return new MOscillatorEditor(parent, MStringT<60>()); }));
    });
}

// --- Refreshing ------------------------------------------------------------------------------------

void MOscillatorEditor::ActualiseMode()
{
    // The oscillator's mode is the source and the controls only follow it. Converting a shape
    // makes sense from Normal mode alone, so the button is disabled otherwise.
    const int mode = Oscillator->Mode;
    NormalButton->SetSwitched(mode == MOscillatorMode::Normal);
    NormalPanel->SetVisible(mode == MOscillatorMode::Normal);
    HarmonicsButton->SetSwitched(mode == MOscillatorMode::Harmonics);
    HarmonicsPanel->SetVisible(mode == MOscillatorMode::Harmonics);
    ConvertButton->SetEnabled(mode == MOscillatorMode::Normal);
}

void MOscillatorEditor::Actualise()
{
    Invalidate();
    for (MKnob* knob : {ShapeKnob, CustomKnob, StepKnob, SmoothKnob})
        knob->Actualise();
    // A refresh request may follow a change of the harmonics count (the generator window, a state).
    ActualiseHarmonicsAxisRenderer();
    Invalidate();
    ActualiseMode();
}

void MOscillatorEditor::InitializeControl()
{
    ActualiseMode();
    Oscillator->Presets.UpdatePresetName();
    MControl::InitializeControl();
    Actualise();
}

void MOscillatorEditor::ActualiseHarmonicsAxisRenderer()
{
    HarmonicsBlock& h = *Harmonics;
    // Both editors let go of the shared list before it is cleared and refilled, and get it back
    // only when it is complete.
    for (MGraphEditor* editor : {h.MagnitudesEditor, h.PhasesEditor})
        if (editor != nullptr)
            editor->AxisRendererX = nullptr;
    h.Labels.Clear();
    const int count = std::max(Oscillator->Generator.Count, 0);
    // A count of 4 gives five labels, 0 to 4, at 0, 0.25, 0.5, 0.75 and 1.
    for (int n = 0; n <= count; ++n) {
        MStringT<60> text;
        text.InitializeInt(n, 10, 0, u' ');
        // A count of 0 leaves the one label "0" at the start, not a division by zero.
        h.Labels.Add(count > 0 ? static_cast<double>(n) / count : 0.0, MContent(text, MSet<char>(0x18)));
    }
    for (MGraphEditor* editor : {h.MagnitudesEditor, h.PhasesEditor})
        if (editor != nullptr)
            editor->AxisRendererX = &h.Labels;
    Invalidate();
}

bool MOscillatorEditor::IsWindowShown(SubWindow which) const
{
    MControl* window = GetWindow(which);
    if (window == nullptr)
        return false;
    const MVector2DT<int> size = window->GetEffectiveSize();
    return size.x > 0 && size.y > 0 && window->IsVisibleButMayBeEmpty(1);
}

// --- State, help and documentation -----------------------------------------------------------------

bool MOscillatorEditor::SaveState(MXmlItem& state)
{
    MControl::SaveState(state);
    if (IsTopLevel() && !HasFlag2(MControlFlags2::SaveSubControlState))
        return true;
    // Store works in both directions: kStoring writes here, and the 0 in LoadState reads. The
    // top-level test above must stay the same in both methods, or one would skip what the other
    // handles.
    MXmlStore store(state.GetSubItem("value"), MXmlStore::kStoring);
    Oscillator->Store(store);
    return true;
}

void MOscillatorEditor::LoadState(MXmlItem& state)
{
    MControl::LoadState(state);
    if (IsTopLevel() && !HasFlag2(MControlFlags2::SaveSubControlState))
        return;
    MXmlStore store(state.GetSubItem("value"), 0);
    Oscillator->Store(store);
    // The loaded settings must be worked into the oscillator before InitializeControl shows them
    // on the controls.
    DirectUpdate();
    InitializeControl();
}

void MOscillatorEditor::GetHelpInfo(MXmlItem& item)
{
    MStringT<60> text = HelpMessage;
    // The manual text is added only to an existing help message. It goes into a local copy, so
    // repeated calls do not lengthen HelpMessage.
    if (!text.IsEmpty())
        text << MGlobalsInstance().LoadDocumentation(MEditorsDocumentation::SignalGenerator);
    MVariant value;
    value.SetString(text);
    item.SetAttribute(MStringAndHashT<24>(MStringT<60>(HelpInfoInstanceAttribute)), value);
}

void MOscillatorEditor::PrepareGenerateDoc()
{
    MControl::PrepareGenerateDoc();
    // Replaces whatever was being edited with sample settings for the documentation; the earlier
    // ones are not kept.
    Oscillator->SetDefault(true);
    Oscillator->EditedNormalParameters.EnvelopeDepth = 0.25;
    Oscillator->EditedNormalParameters.StepDepth = 0.25;
    Oscillator->EditedNormalParameters.Smoothness = 0.5;
}

void MOscillatorEditor::ForwardGenerateDoc(MDocumentationContext& context)
{
    Oscillator->ConvertShapeToHarmonics();
    Actualise();
    ActualiseMode();
    HarmonicsPanel->GenerateDoc(context, "#", 1, 0);
    // Leaves the editor in Normal mode whichever mode it had before, and the refresh below brings
    // the panels back in line.
    Oscillator->Mode = MOscillatorMode::Normal;
    Actualise();
    ActualiseMode();
}

// --- Updates ---------------------------------------------------------------------------------------

void MOscillatorEditor::DirectUpdate()
{
    Oscillator->InitializeByEdited();
    Oscillator->Initialize();
}

void MOscillatorEditor::HostAwareUpdate()
{
    // With an assignable shape parameter the oscillator is not rebuilt here; the change is only
    // marked and announced. The flags are set before FireOnChange so that its handlers see them.
    if (Oscillator->ShapeParameter != nullptr && Oscillator->Assignable) {
        Oscillator->Modified = true;
        Oscillator->RegenerateHarmonics = false;
        Oscillator->FireOnChange();
    } else {
        DirectUpdate();
    }
}

void MOscillatorEditor::HarmonicsUpdate()
{
    // Also requires HighFrequency: an assignable oscillator without it is rebuilt at once here,
    // while HostAwareUpdate would only announce the change.
    if (Oscillator->ShapeParameter != nullptr && Oscillator->Assignable && Oscillator->HighFrequency) {
        Oscillator->Modified = true;
        Oscillator->RegenerateHarmonics = false;
        Oscillator->FireOnChange();
    } else {
        DirectUpdate();
    }
}

// Call it after one of the update methods, which do not call it themselves, so that OnChange
// handlers meet an oscillator already updated or marked as modified.
void MOscillatorEditor::FinishEdit()
{
    Invalidate();
    ExecuteOnChangeImmediately();
}
