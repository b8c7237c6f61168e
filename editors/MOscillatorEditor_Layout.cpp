/*
 * Builds the oscillator editor's control tree in one pass: mode buttons, a normal-mode panel with
 * knobs over a waveform viewer, and a harmonics panel with a generator column beside two bar
 * graphs. Small factories give panels, mode buttons and knobs their shared settings. The graphs,
 * the harmonic count and the zoom range point straight into the oscillator, so edits there need no
 * separate apply step. An edit runs the editor's handler first and the oscillator's event second,
 * while events raised by the oscillator come back as refreshes. Controls must exist before the
 * tables that wire them are filled, so the order of the blocks matters.
 */
#include "editors/MOscillatorEditor.h"

#include "audio/oscillators/MOscillator.h"
#include "editors/MEditorsDocumentation.h"
#include "editors/MGraphEditor.h"
#include "editors/MOscillatorViewer.h"
#include "editors/detail/OscillatorShapeMasks.h"
#include "gui/content/MContent.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MControlWithForwardGenerateDocCallback.h"
#include "gui/controls/MPanel.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MZoomer.h"
#include "gui/core/MControlHelpers.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutCorner.h"
#include "gui/layouts/MLayoutSide.h"
#include "gui/values/MParameter.h"
#include "gui/values/MValueNumber.h"
#include "kernel/MGlobals.h"

#include <algorithm>

namespace {

using LayoutDocButton = MControlWithForwardGenerateDocCallback<MButton>;

// Gives the two mode panels and the nested groups the same third constructor argument, so a change
// here reaches all of them at once. Groups that need no name of their own pass an empty id.
MPanel* NewOscillatorPanel(MControl& parent, const MStringT<60>& id)
{
    return new MPanel(parent, id, 0);
}

// The content is built with an empty text because the caption is drawn vertically and set
// separately. The mode indexes MOscillatorMode::Names without a check, so callers must pass one of
// the declared modes.
MButton* NewModeButton(MControl& parent, const MStringT<60>& id, int mode)
{
    auto* button = new MButton(parent, id, MContent(MStringT<60>(), MSet<char>(0x18)));
    button->SetVerticalText(MStringT<60>(MOscillatorMode::Names[mode]), 1);
    button->SetFont(MStdFont::Bold);
    button->SetButtonFlag(MButton::Switchable, true);
    // Both mode buttons report to the same OnModeChange handler, so the mode travels with the
    // button in tag 0.
    button->Tags.Set(0).SetNumber(mode);
    return button;
}

// The value is passed as a raw pointer. The callers lend one that a smart pointer member of the
// editor owns, so that member has to stay alive for as long as the knob uses it.
MKnob* NewOscillatorKnob(MControl& parent, const MStringT<60>& id, const MStringT<60>& caption, MValue* value)
{
    auto* knob = new MKnob(parent, id, caption, value, 0);
    knob->SetFlag(MControlFlags::UpperCase, false);
    return knob;
}

// Ties a knob to a parameter, or does nothing when the oscillator has no parameter for that knob.
// Registration comes first so that the knob is already one of the parameter's editors when the
// notification goes out.
void RegisterKnob(MParameter* parameter, MKnob& knob)
{
    if (parameter == nullptr)
        return;
    parameter->RegisterEditor(knob);
    parameter->NotifyChanged(0, 0, 1);
}

// The help texts carry their own markup for names, icons and keys. Adjacent literals are joined
// with nothing between them, so each piece that ends in the middle of a sentence needs its
// trailing space: without it "normal " and "mode" would read "normalmode".
constexpr const char* kHelpModeShape = "<name>Normal</name> button switches the generator into the normal "
                                       "mode, which lets you edit the shape of the "
                                       "oscillator. This is especially advantageous for low-frequency "
                                       "oscillators, where the shape matters even though "
                                       "it doesn't have any physical meaning.";
// The loss shows most on shapes with sharp edges. A rectangle, for example, needs an endless
// series of odd harmonics, so cutting the series at a fixed count rounds its corners and leaves
// ripples.
constexpr const char* kHelpConvert =
    "<name><img icon=downthick> Convert</name> button converts the current shape into harmonic-based "
    "representation. Please note that since the number of harmonics is limited, the result will not "
    "perfectly "
    "resemble the original shape.";
constexpr const char* kHelpModeHarmonics = "<name>Harmonics</name> button switches the generator into the "
                                           "harmonics mode, which lets you edit the levels "
                                           "and phases of individual harmonics. This is especially "
                                           "advantageous for high-frequency oscillators, hence "
                                           "sound generators.";
// The shapes are listed in the order in which the knob passes through them, since the text
// promises blending between neighbours. Reordering the names alone would mislead the user.
constexpr const char* kHelpShape =
    "<name>Shape</name> controls the main shape used by the signal generator. There are several predefined "
    "shapes: "
    "exponential, triangle, sine power 8, sine power 4, sine square, sine, harmonics, more harmonics, "
    "disharmonics, sine square root, sine 4 root, rectangle, rect-saw, saw, noise and mess. You can choose "
    "any of "
    "them or interpolate between any 2 adjacent shapes using this control.";
constexpr const char* kHelpCustom =
    "<name>Custom</name> controls the amount of the custom shape that is blended into the main shape.";
constexpr const char* kHelpEditCustom =
    "<name><img icon=graph> Edit</name> button shows the custom shape editor.";
// The order of the blends matters to the user: a full step amount acts on the result of the custom
// blend, not on the plain main shape.
constexpr const char* kHelpStep = "<name>Step</name> controls the amount of the step sequencer shape that is "
                                  "blended into the main shape (which "
                                  "has already been blended with the custom shape).";
constexpr const char* kHelpEditStep =
    "<name><img icon=analyse> Edit</name> button shows the step sequencer editor.";
constexpr const char* kHelpSmooth = "<name>Smooth</name> controls the amount of smoothing. Many shapes, "
                                    "especially those produced by the step "
                                    "sequencer, have rough jagged edges, which may be advantageous, but when "
                                    "used to modulate certain parameters, "
                                    "the output may be clicking or causing other artifacts. Smoothness helps "
                                    "it by smoothing the whole signal shape "
                                    "out and removing these rough edges.";
constexpr const char* kHelpAdvanced = "<name>Advanced</name> button displays an additional window with more "
                                      "advanced settings for post-processing "
                                      "the signal shape, such as harmonics or custom transformations.";
constexpr const char* kHelpGenerator =
    "<name>Generator</name> button shows a powerful harmonics generator, which can create unlimited number "
    "of "
    "various timbres and even analyze a sample and extract harmonics from it.";
// Belongs to the Random button of the harmonics panel, which varies the harmonics generator. The
// Randomize buttons in both panels are a different thing and go to the preset manager.
constexpr const char* kHelpRandom = "<name><img icon=randomize> Randomize</name> button selects random "
                                    "parameters for the harmonics generator, so "
                                    "you can use it to get a random sound character instantly. Hold "
                                    "<control>Ctrl</control> to slightly modify "
                                    "existing generator settings instead of completely changing them.";
// Harmonic n sounds at n times the base frequency, so octaves fall on the powers of two. After the
// 8th the next highlighted bars are the 16th and the 32nd.
constexpr const char* kHelpMagnitudes =
    "<name>Magnitudes graph</name> contains the levels of the individual harmonics. The highlighted bars are "
    "octaves, thus the 1st, 2nd, 4th, 8th harmonic etc.";
constexpr const char* kHelpPhases = "<name>Phases graph</name> contains the phases of the individual "
                                    "harmonics. The highlighted bars are octaves, "
                                    "thus the 1st, 2nd, 4th, 8th harmonic etc.";

} // namespace

// Meant to run once per editor: it creates controls and adds subscriptions unconditionally, so a
// second call would build a second set and overwrite the stored pointers. The Oscillator and
// Harmonics pointers are dereferenced without a test and must be set beforehand, as must the value
// objects lent to the knobs. Controls and layouts made with new receive their parent in the
// constructor and are not deleted here. A nonzero flat puts the knob groups into one row, while
// zero nests the groups after Shape in a panel of their own.
void MOscillatorEditor::CreateGeneratorEditor(MControl&, char flat)
{
    MOscillator& osc = *Oscillator;
    // Read once and used for each button that opens a further editor. With the value 2 those
    // buttons still work on a click, but get no callback for generating documentation.
    const bool documented = MWindows::EnableDocumentation != 2;
    SetFlag(MControlFlags::TabStop, false);
    SetFlag(MControlFlags::HelpIncludesParts, true);
    {
        // The library is needed just while the masks are read, hence the inner block. The masks
        // themselves are members, and they have to be loaded before the shape buttons further down
        // build their content from them.
        OscillatorShapeMasks::Library masks;
        masks.Load(SineIcon, "OscShapeSine");
        masks.Load(TriangleIcon, "OscShapeTriangle");
        masks.Load(RectangleIcon, "OscShapeRect");
        masks.Load(SawIcon, "OscShapeSaw");
    }

    osc.Presets.CreateCaptionButtonRandom(*this, 1, 1);
    osc.Presets.CreateCaptionButton(*this, 1, 0, 1, 1);
    osc.Presets.CreateCaptionButtonsCopyPaste(*this);
    // Presets can be loaded from the caption as well as from buttons in either panel. They all go
    // through the same manager, so this one subscription lets the editor react whichever way the
    // user took.
    osc.Presets.OnPresetLoaded.Add(this, &MOscillatorEditor::OnPresetLoad);

    // Mode column and the switch between the two panels.
    auto* modes = new MLayoutLeft(*this);
    NormalButton = NewModeButton(*this, "ModeShape", MOscillatorMode::Normal);
    NormalButton->SetHelpMessage(kHelpModeShape);
    NormalButton->OnChange.Add(this, &MOscillatorEditor::OnModeChange);
    // Convert sits between the two mode buttons, pointing down from the shape to the harmonics. It
    // is a plain click action with its own handler and carries no mode tag.
    ConvertButton =
        new MButton(*this, "ConvertToHarmonics", MContent(MStdIcon::Down, MSet<unsigned char>(0)));
    ConvertButton->LayoutRatio.y = 0;
    ConvertButton->SetHelpMessage(kHelpConvert);
    ConvertButton->OnButtonClick.Add(this, &MOscillatorEditor::OnConvertShapeToHarmonics);
    HarmonicsButton = NewModeButton(*this, "ModeHarmonics", MOscillatorMode::Harmonics);
    HarmonicsButton->SetHelpMessage(kHelpModeHarmonics);
    HarmonicsButton->OnChange.Add(this, &MOscillatorEditor::OnModeChange);
    modes->Add(*NormalButton);
    modes->Add(*ConvertButton);
    modes->Add(*HarmonicsButton);
    auto* panels = new MLayoutSwitch(*this);
    panels->MeasureAll = 1;
    // Both panels are built in full whatever the current mode is. The editor keeps pointers to
    // them because everything below is attached to one or the other.
    NormalPanel = NewOscillatorPanel(*this, "ModeNormal");
    HarmonicsPanel = NewOscillatorPanel(*this, "ModeHarmonics");
    panels->Add(*NormalPanel);
    panels->Add(*HarmonicsPanel);
    NormalPanel->SetHelpMessage(
        MGlobalsInstance().LoadDocumentation(MEditorsDocumentation::SignalGeneratorNormal));
    HarmonicsPanel->SetHelpMessage(
        MGlobalsInstance().LoadDocumentation(MEditorsDocumentation::SignalGeneratorHarmonics));

    // Normal mode: the knob rows over the viewer.
    MPanel* trackers = NewOscillatorPanel(*NormalPanel, "Trackers");
    (new MLayoutTop(*NormalPanel))->Add(*trackers);
    auto* row = new MLayoutTop(*trackers);
    MPanel* shapePanel = NewOscillatorPanel(*trackers, "Shape");
    row->Add(*shapePanel);
    // The groups after Shape are added through rest and restRow, so the code below is the same for
    // both arrangements. With a nonzero flat they stay on the trackers panel and its row; with
    // zero they are redirected to the nested group and its own row.
    MControl* rest = trackers;
    MLayout* restRow = row;
    if (flat == 0) {
        MPanel* group = NewOscillatorPanel(*trackers, MStringT<60>());
        // The zero horizontal ratio is set on the nested group alone; the Shape panel beside it
        // keeps its default.
        group->LayoutRatio.x = 0;
        row->Add(*group);
        rest = group;
        restRow = new MLayoutTop(*group);
    }

    ShapeKnob = NewOscillatorKnob(*shapePanel, "Shape", "Shape", ShapeValue.get());
    ShapeKnob->LayoutPlacement = MAlignment::Center | MAlignment::Top;
    // Clears the TextArea bit alone and leaves the knob's other value flags as they were.
    ShapeKnob->ValueFlags &= ~MControlValue::TextArea;
    ShapeKnob->SetHelpMessage(kHelpShape);
    shapePanel->SetClientLayout(ShapeKnob);
    auto* shapeButtons = new MLayoutBottom(*shapePanel);
    // One row per quick-select button: its id, its icon and the position on the main shape scale
    // that it stands for. A further button needs just another row here, provided its mask has been
    // loaded above.
    const struct
    {
        const char* id;
        MAlphaMask* icon;
        double position;
    } shapes[] = {{"sin", &SineIcon, MOscillator::Sine},
                  {"tri", &TriangleIcon, MOscillator::Triangle},
                  {"rect", &RectangleIcon, MOscillator::Rectangle},
                  {"saw", &SawIcon, MOscillator::Saw}};
    for (const auto& shape : shapes) {
        auto* button = new MButton(*shapePanel, shape.id,
                                   MContent(*shape.icon, MStdColor::Shape, MSet<unsigned char>(0)));
        // Tag 0 tells the shared OnSetShape handler which shape was clicked. The tag is stored as
        // an integer, so a position with a fraction would be cut: 2.5 would arrive as 2. Only
        // whole positions belong in the table.
        button->Tags.Set(0).SetNumber(static_cast<int>(shape.position));
        button->OnButtonClick.Add(this, &MOscillatorEditor::OnSetShape);
        shapeButtons->Add(*button);
    }

    MPanel* custom = NewOscillatorPanel(*rest, "Custom");
    restRow->Add(*custom);
    CustomKnob = NewOscillatorKnob(*custom, "CustomShapeDepth", "Custom", CustomDepthValue.get());
    CustomKnob->SetHelpMessage(kHelpCustom);
    custom->SetClientLayout(CustomKnob);
    // The id "edit" is used again in the Step panel; the two buttons have different parents.
    auto* editCustom = new LayoutDocButton(*custom, "edit", MContent("Edit", MStdIcon::Graph, MSide::Right));
    editCustom->SetHelpMessage(kHelpEditCustom);
    editCustom->OnButtonClick.Add(this, &MOscillatorEditor::OnEditEnvelope);
    if (documented)
        editCustom->OnForwardGenerateDoc.Add(this, &MOscillatorEditor::OnEditEnvelopeDocumentation);
    (new MLayoutBottom(*custom))->Add(*editCustom);

    MPanel* step = NewOscillatorPanel(*rest, "Step");
    restRow->Add(*step);
    StepKnob = NewOscillatorKnob(*step, "StepDepth", "Step", StepDepthValue.get());
    StepKnob->SetHelpMessage(kHelpStep);
    step->SetClientLayout(StepKnob);
    auto* editStep =
        new LayoutDocButton(*step, "edit", MContent("Edit", MStdIcon::StepSequencer, MSide::Right));
    editStep->SetHelpMessage(kHelpEditStep);
    editStep->OnButtonClick.Add(this, &MOscillatorEditor::OnEditStep);
    if (documented)
        editStep->OnForwardGenerateDoc.Add(this, &MOscillatorEditor::OnEditStepDocumentation);
    (new MLayoutBottom(*step))->Add(*editStep);

    SmoothKnob = NewOscillatorKnob(*rest, "Smooth", "Smooth", SmoothnessValue.get());
    SmoothKnob->LayoutPlacement = MAlignment::Center | MAlignment::Top;
    SmoothKnob->SetHelpMessage(kHelpSmooth);
    restRow->Add(*SmoothKnob);

    MPanel* advancedPanel = NewOscillatorPanel(*rest, "Advanced");
    restRow->Add(*advancedPanel);
    auto* advanced = new LayoutDocButton(*advancedPanel, "Advanced", MContent("Advanced", MSet<char>(0x18)));
    advanced->SetHelpMessage(kHelpAdvanced);
    advanced->OnButtonClick.Add(this, &MOscillatorEditor::OnAdvancedSettings);
    if (documented)
        advanced->OnForwardGenerateDoc.Add(this, &MOscillatorEditor::OnAdvancedSettingsDocumentation);
    advancedPanel->SetClientLayout(advanced);
    auto* presetRow = new MLayoutBottom(*advancedPanel);
    auto* presets =
        new MButton(*advancedPanel, "Presets", MContent(MStdIcon::Presets, MSet<unsigned char>(0)));
    // Connected straight to the oscillator's preset manager, without a handler in this editor. The
    // editor learns of a loaded preset through the OnPresetLoaded subscription made at the top.
    presets->OnButtonClick.Add(&osc.Presets, &MPresetManager::OnSelectPreset);
    auto* randomize =
        new MButton(*advancedPanel, "Randomize", MContent(MStdIcon::Randomize, MSet<unsigned char>(0)));
    randomize->OnButtonClick.Add(&osc.Presets, &MPresetManager::OnRandomizeHandler);
    presetRow->Add(*presets);
    presetRow->Add(*randomize);

    // The viewer borrows the oscillator and binds itself to its phase, so it is an input as well
    // as a display. That is why it also appears in the table of forwarded changes below.
    Viewer = new MOscillatorViewer(*NormalPanel, "Viewer", osc);
    NormalPanel->SetClientLayout(Viewer);
    Viewer->OnRClick.Add(this, &MOscillatorEditor::OnContextMenu);
    // The menu of the viewer's right click is also reached by a double click on the Shape knob.
    ShapeKnob->OnDblClick.Add(this, &MOscillatorEditor::OnContextMenu);
    ShapeKnob->OnSystemEvent.Add(this, &MOscillatorEditor::OnShapeKnobSystemEvent);

    // Each knob and the viewer: the editor's update, then the oscillator's own event.
    const struct
    {
        MControl* control;
        MOscillator::NotifyEvent* event;
    } forwards[] = {{ShapeKnob, &osc.OnShapeChange},
                    {CustomKnob, &osc.OnEnvelopeDepthChange},
                    {StepKnob, &osc.OnStepDepthChange},
                    {SmoothKnob, &osc.OnSmoothnessChange},
                    {Viewer, &osc.OnPhaseChange}};
    for (const auto& forward : forwards) {
        forward.control->OnChange.Add(this, &MOscillatorEditor::OnMainShapeChange);
        forward.control->OnChange.AddAvoidDuplicates(forward.event, &MOscillator::NotifyEvent::OnEvent);
    }
    // An oscillator may come without parameters, and then the knobs work on their values alone.
    // Where the set exists, single entries may still be null, which RegisterKnob tolerates.
    if (MOscillator::ShapeParameters* parameters = osc.ShapeParameter) {
        RegisterKnob(parameters->Shape, *ShapeKnob);
        RegisterKnob(parameters->EnvelopeDepth, *CustomKnob);
        RegisterKnob(parameters->StepDepth, *StepKnob);
        RegisterKnob(parameters->Smoothness, *SmoothKnob);
    }

    // Harmonics mode: the count and generator column beside the two bar graphs.
    auto* column = new MLayoutLeft(*HarmonicsPanel);
    (void)column;
    // Brings a stored count into range before a control or graph is bound to it: 0 becomes 1, and
    // a count above kHarmonicCount becomes kHarmonicCount. The limits match those of the value
    // created next, so the button starts on a number it can show.
    osc.Generator.Count = std::clamp(osc.Generator.Count, 1, MOscillator::kHarmonicCount);
    // Bound to the address of the generator's count, the same variable the two graphs read below.
    // A new count is therefore visible to them without being copied, and OnHarmonicsCountChange is
    // left to handle the consequences.
    auto* countValue = new MValueNumber<int, int, 1, 0>(MTypeStorage<int, int>::Binding(&osc.Generator.Count),
                                                        1, MOscillator::kHarmonicCount);
    countValue->SetDefaultValue(32);
    countValue->SetIncrements(1, 10);
    auto* count = new MValueButton(*HarmonicsPanel, "Harmonics", countValue, 1);
    count->LayoutBorder.x = 8;
    HarmonicsPanel->CreateLabelForControl<MLabel>(MContent("Harmonics", MSet<char>(0x19)), *count);
    count->OnChange.Add(this, &MOscillatorEditor::OnHarmonicsCountChange);
    auto* spacer = new MSpacer(*HarmonicsPanel, "spacer", {8, 8});
    spacer->ControlType = MControlType::Empty;
    spacer->LayoutRatio = {0, 0};
    column->Add(*spacer);
    auto* generator =
        new LayoutDocButton(*HarmonicsPanel, "Generator", MContent("Generator", MSet<char>(0x18)));
    generator->MinClientSize.x = 32;
    generator->SetHelpMessage(kHelpGenerator);
    generator->OnButtonClick.Add(this, &MOscillatorEditor::OnHarmonicsRandomizer);
    if (documented)
        generator->OnForwardGenerateDoc.Add(this, &MOscillatorEditor::OnHarmonicsRandomizerDocumentation);
    column->Add(*generator);
    // Separate from the Randomize button in the small preset panel below: this one changes the
    // harmonics generator through the editor's handler, that one asks the preset manager.
    auto* random =
        new MButton(*HarmonicsPanel, "Random", MContent(MStdIcon::Randomize, MSet<unsigned char>(0)));
    random->SetHelpMessage(kHelpRandom);
    random->OnButtonClick.Add(this, &MOscillatorEditor::OnHarmonicsRandomizerRandom);
    column->Add(*random);
    MPanel* presetPanel = NewOscillatorPanel(*HarmonicsPanel, MStringT<60>());
    presetPanel->LayoutRatio.y = 0;
    column->Add(*presetPanel);
    auto* presetColumn = new MLayoutTop(*presetPanel);
    auto* presets2 =
        new MButton(*presetPanel, "Presets", MContent(MStdIcon::Presets, MSet<unsigned char>(0)));
    presets2->OnButtonClick.Add(&osc.Presets, &MPresetManager::OnSelectPreset);
    auto* randomize2 =
        new MButton(*presetPanel, "Randomize", MContent(MStdIcon::Randomize, MSet<unsigned char>(0)));
    randomize2->OnButtonClick.Add(&osc.Presets, &MPresetManager::OnRandomizeHandler);
    presetColumn->Add(*presets2);
    presetColumn->Add(*randomize2);
    auto* graphs = new MLayoutVertical(*HarmonicsPanel);

    // The two bar-graph editors, over the oscillator's zoom.
    HarmonicsBlock& h = *Harmonics;
    // Describes what differs between the two graphs; the loop body holds what they share. The last
    // field is the address of a pointer in the harmonics block, through which the loop hands back
    // the editor it made.
    const struct
    {
        const char* id;
        const char* name;
        const char* help;
        MBarGraphHarmonics* graph;
        float* values;
        MOscillator::ItemEvent* event;
        MGraphEditor** editor;
    } editors[] = {{"Magnitudes", "Level", kHelpMagnitudes, &h.Magnitudes,
                    osc.EditedHarmonicsParameters.Magnitudes, &osc.OnMagnitudeChange, &h.MagnitudesEditor},
                   {"Phases", "Phase", kHelpPhases, &h.Phases, osc.EditedHarmonicsParameters.Phases,
                    &osc.OnHarmonicsPhaseChange, &h.PhasesEditor}};
    for (const auto& e : editors) {
        auto* editor = new MGraphEditor(*HarmonicsPanel, e.id);
        editor->SetHelpMessage(e.help);
        editor->SetOption(MGraphEditor::ZoomX, true);
        editor->ActualiseState();
        editor->SetOption(MGraphEditor::ZoomY, false);
        editor->ActualiseState();
        editor->SetOption(MGraphEditor::LabelsX, false);
        editor->GridSubdivisionsY = 0;
        // Both editors bind their visible range to the same four numbers in the oscillator.
        // Zooming in one graph thus changes the range of the other, and the range outlives this
        // editor because the oscillator keeps it.
        editor->MinX = MTypeStorage<double, double>::Binding(&osc.Zoom.MinX);
        editor->MaxX = MTypeStorage<double, double>::Binding(&osc.Zoom.MaxX);
        editor->MinY = MTypeStorage<double, double>::Binding(&osc.Zoom.MinY);
        editor->MaxY = MTypeStorage<double, double>::Binding(&osc.Zoom.MaxY);
        // Either zoomer pointer may be null, so a lock is bound only where there is a zoomer to
        // hold it.
        if (editor->ZoomerX != nullptr)
            editor->ZoomerX->SetLocked(MTypeStorage<char, char>::Binding(&osc.Zoom.LX), 0);
        if (editor->ZoomerY != nullptr)
            editor->ZoomerY->SetLocked(MTypeStorage<char, char>::Binding(&osc.Zoom.LY), 0);
        editor->InitializeControl();
        editor->ControlType = MControlType::NoBackground;
        auto* name = new MStatic(*editor, "GraphName", MContent(MStringT<60>(), MSet<char>(0x18)), 0);
        name->SetVerticalText(e.name, 1);
        (new MLayoutLeft(*editor))->Add(*name);
        // The graph works on the oscillator's own array, so moving a bar writes the level or phase
        // in place. Values and count are set before AddGraph, so the editor never receives a graph
        // without data.
        e.graph->Values = e.values;
        e.graph->Count = &osc.Generator.Count;
        // Same order as for the knobs: the editor handles the changed bar first, then the
        // oscillator's item event is raised.
        e.graph->OnChange.Add(this, &MOscillatorEditor::OnHarmonicsChange);
        e.graph->OnChange.AddAvoidDuplicates(e.event, &MOscillator::ItemEvent::OnEvent);
        editor->AddGraph(*e.graph, 1);
        graphs->Add(*editor);
        *e.editor = editor;
    }

    // The editors scroll and zoom together under the phases editor's zoomer.
    MGraphEditor& magnitudes = *h.MagnitudesEditor;
    MGraphEditor& phases = *h.PhasesEditor;
    if (phases.ZoomerX != nullptr && magnitudes.ZoomerX != nullptr)
        phases.ZoomerX->Synchronize(*magnitudes.ZoomerX);
    if (phases.ZoomerY != nullptr && magnitudes.ZoomerY != nullptr)
        phases.ZoomerY->Synchronize(*magnitudes.ZoomerY);
    // The shared range changes silently for the other editor, so each one's zoom event is also
    // passed to its neighbour's handler. The link runs both ways because the user can zoom in
    // either graph.
    magnitudes.OnZoom.Add(&phases, &MGraphEditor::OnZoomHandler);
    phases.OnZoom.Add(&magnitudes, &MGraphEditor::OnZoomHandler);
    // The phases zoomer already controls the common horizontal range, so a second one under the
    // magnitudes would just repeat it.
    magnitudes.SetOption(MGraphEditor::ShowZoomerX, false);
    magnitudes.ActualiseState();

    ActualiseHarmonicsAxisRenderer();

    // The oscillator, its envelope and its transforms can be changed from other windows or by
    // presets. All these events lead to the same refresh. They are connected at the end, so no
    // refresh set off by them can meet a half-built editor.
    osc.OnActualiseEditor.Add(this, &MControl::OnPerformActualise);
    osc.OnActualiseAdvanced.Add(this, &MControl::OnPerformActualise);
    osc.OnActualiseStepSequencer.Add(this, &MControl::OnPerformActualise);
    osc.Normal.Envelope.OnChange.Add(this, &MControl::OnPerformActualise);
    osc.Normal.AmplitudeTransform.OnChange.Add(this, &MControl::OnPerformActualise);
    osc.Normal.Transform.OnChange.Add(this, &MControl::OnPerformActualise);
    osc.OnActualiseGenerator.Add(this, &MControl::OnPerformActualise);
    osc.OnActualiseEditorB.Add(this, &MControl::OnPerformActualise);
    // Comes last because it depends on the mode buttons and both panels being in place.
    ActualiseMode();
}
