// The oscillator's advanced settings window: check boxes, knobs and value buttons bound straight
// to the oscillator's edited settings, the custom sample, and the two transformation envelopes.

#include "editors/MOscillatorEditorAdvanced.h"

#include "audio/MAudioBuffer.h"
#include "audio/oscillators/MOscillator.h"
#include "editors/MEnvelopeEditorControl.h"
#include "editors/MGraphEditor.h"
#include "editors/MOscillatorEditor.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MPanel.h"
#include "gui/controls/MStatic.h"
#include "gui/core/MControlHelpers.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MFileDialog.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/layouts/MLayoutGrid.h"
#include "gui/layouts/MLayoutSide.h"
#include "gui/values/MValueUnits.h"
#include "kernel/MException.h"
#include "xml/MXmlStore.h"

#include <memory>

namespace {

// Builds one window whose controls write straight into the oscillator's edited settings through
// bound storage, so there is no apply step. The private constructor creates the window, calls the
// Build methods in a fixed order, because some of them reuse a layout that an earlier one made,
// and renders again if binding moved a value into range. Depending on the control, a change goes
// to the window's OnChange, to an event of the oscillator, or to a handler that renders at once.
// Loading or clearing a sample and loading a preset end in Refresh, which renders, re-reads the
// controls and queues OnChange.
constexpr MSet<char> kAdvancedTextFlags(24);

// Null stands for "no owner": when parent is the root itself, the window is created unowned and
// the constructor skips the owner's repaint. The test compares addresses, so a control other than
// the root is passed on unchanged.
MControl* AdvancedOwner(MControl& parent)
{
    return &parent == &ModuleRootOf(parent) ? nullptr : &parent;
}

MContent AdvancedText(const MStringT<60>& text)
{
    return MContent(text, kAdvancedTextFlags);
}

// The storage refers to the setting instead of holding a value, so a click changes the
// oscillator's own bool. The setting must therefore live as long as the control, which holds for
// members of the oscillator, static ones included.
MTypeStorage<char, char> BindFlag(bool& setting)
{
    // The controls store only 0 and 1, so a bool can be their byte.
    return MTypeStorage<char, char>::Binding(reinterpret_cast<char*>(&setting));
}

// Creates the panel as a child of parent and then appends it to strip, so the order of the calls
// is the order in the strip. A null help leaves the panel without a help message. The returned
// reference is borrowed, because the control tree owns the panel.
MPanel& AddAdvancedPanel(MControl& parent, MLayout& strip, const char* id, const char* caption,
                         const char* help)
{
    auto* panel = new MPanel(parent, id, 1);
    panel->SetCaption(caption, MCaptionType::Normal);
    if (help != nullptr)
        panel->SetHelpMessage(help);
    strip.Add(*panel);
    return *panel;
}

// Gives the decimal text of n, so 3 becomes "3". BuildHarmonics uses the result both as a button's
// id and as its label.
MStringT<60> AdvancedNumber(int n)
{
    MStringT<60> text;
    text.InitializeInt(n, 10, 0, u' ');
    return text;
}

} // namespace

// This overload and the next one only work out the root and the owner, so the private constructor
// holds the building code once for both.
MOscillatorEditorAdvanced::MOscillatorEditorAdvanced(MOscillator& oscillator, MOscillatorEditor& editor)
    : MOscillatorEditorAdvanced(oscillator, ModuleRootOf(editor), AdvancedOwner(editor))
{}

MOscillatorEditorAdvanced::MOscillatorEditorAdvanced(MOscillator& oscillator, MControl& parent)
    : MOscillatorEditorAdvanced(oscillator, ModuleRootOf(parent), AdvancedOwner(parent))
{}

// The steps depend on each other: the window first, then the two panels, then their contents, and
// last the test of mClamped, which the Build methods have gathered while binding their values.
// Oscillator is set in the initialiser list because the Build methods dereference it.
MOscillatorEditorAdvanced::MOscillatorEditorAdvanced(MOscillator& oscillator, MControl& root, MControl* owner)
    : MWindow(root, "SignalGenerator_AdvancedSettings"), Oscillator(&oscillator)
{
    MakeWindow(owner, "Advanced settings", 1, {0, 0}, {1, 1}, 0, 0);
    MinClientSize.x = 300;
    SetFlag2(MControlFlags2::SaveSubControlState, false);
    CreateCloseButton(MContent());

    Presets.Initialize(*this, "MOscillator_AdvancedSettings", nullptr, MStringT<60>());
    Presets.CreateCaptionButtonRandom(*this, 1, 1);
    Presets.CreateCaptionButton(*this, 1, 0, 1, 1);
    Presets.CreateCaptionButtonsCopyPaste(*this);

    // "Right" stands below "Left": side by side the two need more than a 1920-pixel screen.
    auto* left = new MPanel(*this, "Left", 0);
    auto* right = new MPanel(*this, "Right", 0);
    (new MLayoutTop(*this))->Add(*left);
    (new MLayoutTop(*this))->Add(*right);
    // Keep this order. BuildSettings makes the strip on left that BuildCustomSample and BuildShape
    // fetch as Layouts[0], and BuildHarmonics does the same on right for BuildPostProcessing.
    // Called earlier, those methods would find no strip.
    BuildSettings(*left);
    BuildCustomSample(*left);
    BuildShape(*left);
    BuildHarmonics(*right);
    BuildPostProcessing(*right);
    // Comes after the other panels have their contents, because it also turns on the rule that
    // ties the window's height to its least height.
    BuildTransformations();

    // Registered after building, so a request from the oscillator cannot reach a half-built
    // window.
    oscillator.OnActualiseAdvanced.AddAvoidDuplicates(this, &MControl::OnPerformActualise);
    // Sets the first state of "Depth" and "Clear"; Refresh repeats this call after the sample may
    // have changed.
    EnableCustomSampleControls();

    // The cycle was rendered from the settings before they were brought into range. Whoever
    // listens to the window does so only once it is built: the owner hears through the oscillator.
    if (mClamped) {
        // The edited settings are taken over first and rendered second, as in
        // OnActualiseImmediate. The other way round, the render would come before the corrected
        // values are taken over.
        oscillator.InitializeByEdited();
        oscillator.Initialize();
        // Set before FireOnChange, so a listener that asks the oscillator already finds it marked
        // as modified.
        oscillator.Modified = true;
        oscillator.FireOnChange();
        QueueOnChange();
        // The owner may still show the shape from before the correction. It is null when the
        // window was opened on the root, and then there is nothing to repaint.
        if (owner != nullptr)
            owner->Invalidate();
    }
}

MOscillatorEditorAdvanced::~MOscillatorEditorAdvanced() = default;

// --- Building -----------------------------------------------------------------------------------

void MOscillatorEditorAdvanced::BuildSettings(MControl& left)
{
    auto* strip = new MLayoutTop(left);
    MPanel& panel =
        AddAdvancedPanel(left, *strip, "Settings", "Settings",
                         "<name>Settings panel</name> contains some global settings of the oscillator.");
    panel.SetFlag(MControlFlags::Collapsable, true);
    auto* grid = new MLayoutGrid(panel, 2, 0);
    MOscillator& o = *Oscillator;
    // One row per check box. The setting pointer is the live flag and also identifies the row in
    // the two comparisons inside the loop.
    struct Box
    {
        const char* id;
        const char* text;
        bool* setting;
        // False only for "Show position", which changes what the editor displays and not the
        // shape, so no render is needed.
        bool actualise;
        const char* help;
    };
    const Box boxes[] = {
        {"Normalize", "Normalize", &o.Normalize, true,
         "<name>Normalize</name> switch enables normalization to -1..+1. It is generally desirable since "
         "even if you draw a custom shape, you usually want it to have the full range. You may want to "
         "disable it if you want to create some custom shapes, where the level actually matters."},
        {"Invert", "Invert", &o.Invert, true,
         "<name>Invert</name> switch simply inverts the output shape vertically."},
        {"Crossfading", "Enable crossfading", &o.InterpolateShapeChanges, true,
         "<name>Enable crossfading</name> enables interpolation between shapes when the shape is "
         "changing. This requires more CPU, but can avoid zipper noise when the shape is being "
         "modulated for example."},
        {"Position", "Show position", &MOscillator::ShowHighlightPosition, false,
         "<name>Show position</name> makes the editor display a position indicator."},
        {"Interpolate10", "Interpolate between 1 and 0", &o.Interpolate10, true,
         "<name>Interpolate between 1 and 0</name> smoothens the discontinuity between 1 and 0 values, "
         "which is inevitable for shapes such as saw or rect for example. However when this is a high "
         "frequency oscillator (HFO), this discontinuity is what creates the highest frequencies, so it "
         "is actually desirable. When using it as an LFO, you may also want the discontinuity in some "
         "extreme cases."},
    };
    for (const Box& box : boxes) {
        // ShowHighlightPosition is a static member, so this box switches the indicator for all
        // oscillators at once. The box is left out while HighlightPosition is negative: with -1
        // the panel gets four boxes, with 0 it gets five. The test runs only while the window is
        // being built.
        if (box.setting == &MOscillator::ShowHighlightPosition && o.HighlightPosition < 0)
            continue;
        auto* check = new MCheckBox(panel, box.id, AdvancedText(box.text), BindFlag(*box.setting));
        check->SetHelpMessage(box.help);
        if (box.actualise)
            check->OnChange.Add(this, &MOscillatorEditorAdvanced::OnActualiseImmediate);
        // Invert has an event of its own besides the render; the other boxes have only the render
        // or nothing.
        if (box.setting == &o.Invert)
            check->OnChange.AddAvoidDuplicates(&o.OnInvertChange, &MOscillator::NotifyEvent::OnEvent);
        grid->Add(*check);
    }
}

namespace {

/// A knob's or value button's settings beside its value.
struct AdvancedKnob
{
    // Picks the value class in AddAdvancedKnobs, where the last branch takes whatever is neither
    // Degrees nor CentredPercents.
    enum Scale
    {
        Percents,
        CentredPercents,
        Degrees
    };
    const char* name;
    const char* label;
    Scale scale;
    // Points into the oscillator's settings and is bound in place, so the target must outlive the
    // knob.
    double* setting;
    // Given in the unit of the stored setting, not of the displayed text: the post-processing
    // scale runs from 0 to 10 with a default of 1, although it is shown in percent.
    double minimum, maximum, defaultValue;
    // The oscillator's event for this one setting, borrowed like the setting itself.
    MOscillator::NotifyEvent* event;
};

// One labelled knob per entry on panel, bound to its setting; every turn raises onChange and the
// oscillator's own event. True when binding brought a setting into its range.
template <size_t N>
bool AddAdvancedKnobs(MControl& panel, const AdvancedKnob (&knobs)[N], MEvent<MOnNotifyParams>& onChange)
{
    bool clamped = false;
    for (const AdvancedKnob& k : knobs) {
        // Constructing the value below writes an out-of-range setting back into range, so the copy
        // has to be taken first. A Skew of 1.5 becomes 1, the comparison gives true and the
        // window's constructor renders again; a Skew of 0.4 stays and gives false.
        const double before = *k.setting;
        const MValueDouble::Storage binding = MValueDouble::Storage::Binding(k.setting);
        // Owns the value until release() hands it to the knob, so an exception before that point
        // does not leak it.
        std::unique_ptr<MValueDouble> value;
        if (k.scale == AdvancedKnob::Degrees)
            value = std::make_unique<MValueDegrees01>(binding, k.minimum, k.maximum);
        else if (k.scale == AdvancedKnob::CentredPercents)
            value = std::make_unique<MValuePercentsCO>(binding, k.minimum, k.maximum);
        else
            value = std::make_unique<MValuePercents>(binding, k.minimum, k.maximum);
        // The results are gathered with |=, so one corrected setting is enough and a later entry
        // that was in range cannot reset the answer.
        clamped |= *k.setting != before;
        // Taken while the pointer is still held: value is null after release(), yet the default is
        // set only once the knob exists.
        MValueDouble& v = *value;
        MKnob* knob = panel.CreateLabelKnob(AdvancedText(k.label), k.name, value.release(), 1);
        v.SetDefaultValue(k.defaultValue);
        // The turn is forwarded twice: the window's OnChange reaches whoever listens to the window
        // as a whole, the entry's event whoever follows this one setting.
        knob->OnChange.AddAvoidDuplicates(&onChange, &MEvent<MOnNotifyParams>::OnEvent);
        knob->OnChange.AddAvoidDuplicates(k.event, &MOscillator::NotifyEvent::OnEvent);
    }
    return clamped;
}

} // namespace

void MOscillatorEditorAdvanced::BuildCustomSample(MControl& left)
{
    // The strip that BuildSettings created on left. It is shared so that the three panels follow
    // one another in a single column.
    MLayout& strip = *left.Layouts[0];
    MPanel& panel = AddAdvancedPanel(
        left, strip, "CustomSample", "Custom sample",
        "<name>Custom sample panel</name> contains parameters of the custom sample that you can load and "
        "mix with the other sources. Do NOT confuse this with a sampler, the custom sample is taken as one "
        "period of the waveform. It can be used for creative effects and it can be used to import a custom "
        "waveform. The custom sample is then stored with limited precision within the settings, so the "
        "sample does not need to be kept on the system, but note that these settings may be quite large. "
        "To limit the space required by the settings, the sample is stored only if the depth is not 0%, "
        "meaning only if the sample is actually used.");
    double& depth = Oscillator->EditedNormalParameters.Depth;
    const double before = depth;
    auto* value = new MValuePercents(MValuePercents::Storage::Binding(&depth), 0, 1);
    // The same before-and-after test as in AddAdvancedKnobs, written out because this knob is
    // needed afterwards for its help and for CustomSampleControls, while that helper returns only
    // a bool. A stored depth of 1.2 becomes 1 and sets mClamped.
    mClamped |= depth != before;
    MKnob* knob = panel.CreateLabelKnob(AdvancedText("Depth"), "Depth", value, 1);
    value->SetDefaultValue(0);
    knob->OnChange.AddAvoidDuplicates(&OnChange, &MEvent<MOnNotifyParams>::OnEvent);
    knob->OnChange.AddAvoidDuplicates(&Oscillator->OnDepthChange, &MOscillator::NotifyEvent::OnEvent);
    knob->SetHelpMessage(
        "<name>Depth</name> controls the amount of custom sample mix. 0% means the sample is not used "
        "even if there actually is one loaded. 100% means the sample completely overrides the basic "
        "shape, custom shape, step sequencer... However, transformations are still performed on the "
        "sample.");
    // "Depth" and "Clear" are switched together because both need a sample. The "Load" button
    // stays out of the list, since otherwise a first sample could not be loaded from here.
    CustomSampleControls.Add(knob);

    auto* bottom = new MLayoutBottom(panel);
    auto* load = new MButton(panel, "Load", AdvancedText("Load sample"));
    load->OnButtonClick.Add(this, &MOscillatorEditorAdvanced::OnLoadCustomSample);
    load->SetHelpMessage("<name>Load sample</name> button displays a file selection window, which lets "
                         "you select the custom sample file.");
    bottom->Add(*load);
    auto* clear = new MButton(panel, "Clear", AdvancedText("Clear sample"));
    clear->OnButtonClick.Add(this, &MOscillatorEditorAdvanced::OnClearCustomSample);
    clear->SetHelpMessage(
        "<name>Clear sample</name> button removes the custom sample if it has been loaded.");
    bottom->Add(*clear);
    CustomSampleControls.Add(clear);
}

void MOscillatorEditorAdvanced::BuildShape(MControl& left)
{
    MPanel& panel = AddAdvancedPanel(
        left, *left.Layouts[0], "Shape", "Shape",
        "<name>Shape panel</name> contains parameters performing various transformations on the signal "
        "shape. Please note that most transformation require a significant amount of CPU resources, so "
        "you should not automate or modulate the signal shape if you are using them.");
    // Constructed only for its effect on the panel, which gets it as its layout, so the pointer is
    // not kept. It is made before the knobs that it arranges.
    new MLayoutGrid(panel, 4, 0);
    MOscillator& o = *Oscillator;
    MOscillator::ParameterSetNormal& p = o.EditedNormalParameters;
    const AdvancedKnob knobs[] = {
        {"Phase", "Phase", AdvancedKnob::Degrees, &p.Phase, -1, 1, 0, &o.OnPhaseChange},
        {"Skew", "Skew", AdvancedKnob::CentredPercents, &p.Skew, -1, 1, 0, &o.OnSkewChange},
        {"FullSkew", "Full skew", AdvancedKnob::CentredPercents, &p.FullSkew, -1, 1, 0, &o.OnFullSkewChange},
        {"Halve", "Halve", AdvancedKnob::CentredPercents, &p.Halve, -1, 1, 0, &o.OnHalveChange},
    };
    // Only the pointers inside the entries are used after this method ends. The array itself is
    // read during the call and may therefore be a local.
    mClamped |= AddAdvancedKnobs(panel, knobs, OnChange);
}

void MOscillatorEditorAdvanced::BuildHarmonics(MControl& right)
{
    // BuildPostProcessing fetches this strip later as right.Layouts[0], so it has to be the first
    // layout made on right.
    auto* strip = new MLayoutTop(right);
    MPanel& panel = AddAdvancedPanel(
        right, *strip, "Harmonics", "Harmonics",
        "<name>Harmonics panel</name> lets you add separate harmonics of the original signal. The first one "
        "named <reference>F</reference> is the fundamental, the original signal. You can use the main "
        "<reference>Phase</reference> parameter to shift that.");
    // Three fields make a row: the label, the level button and the phase button.
    auto* grid = new MLayoutGrid(panel, 3, 0);
    MOscillator& o = *Oscillator;

    // Takes a finished value, gives it its default, connects the button to the window's OnChange
    // and returns the button, so that the caller can add its own handler. It captures by reference
    // and must not outlive this call.
    const auto makeButton = [&](const MStringT<60>& name, MValueDouble* value, double defaultValue) {
        auto* button = new MValueButton(panel, name, value, 1);
        value->SetDefaultValue(defaultValue);
        button->OnChange.AddAvoidDuplicates(&OnChange, &MEvent<MOnNotifyParams>::OnEvent);
        return button;
    };
    // Puts the range test around the creation of a value: make builds it over the setting, and a
    // difference afterwards sets mClamped. The return type follows make, so percents and degrees
    // both pass through. A stored level of -3 comes back as -1 and counts as corrected.
    const auto bounded = [this](double& setting, auto make) {
        const double before = setting;
        auto* value = make(MValueDouble::Storage::Binding(&setting));
        mClamped |= setting != before;
        return value;
    };

    // F is bound to Normal and not to EditedNormalParameters like the added harmonics, and its
    // default is 1 where theirs is 0. It gets no tag, so its change goes to OnActualiseImmediate
    // and not to the handler that sorts harmonics by tag.
    MValueButton* fundamental = makeButton(
        "F", bounded(o.Normal.Fundamental, [](auto s) { return new MValuePercentsCO(s, -1, 1); }), 1);
    panel.CreateLabelForControl<MLabel>(AdvancedText("F"), *fundamental);
    // The fundamental has no phase button here. Skipping that field keeps the columns aligned, so
    // harmonic 1 starts a new row.
    grid->OmitOneField();
    fundamental->OnChange.Add(this, &MOscillatorEditorAdvanced::OnActualiseImmediate);

    // The visible number counts from 1, while the arrays and the item in the harmonic events count
    // from 0; hence n - 1 below.
    for (int n = 1; n <= MOscillator::kAddedHarmonics; ++n) {
        const MStringT<60> number = AdvancedNumber(n);
        MValueButton* level = makeButton(number,
                                         bounded(o.EditedNormalParameters.Harmonic[n - 1],
                                                 [](auto s) { return new MValuePercentsCO(s, -1, 1); }),
                                         0);
        // One number encodes both the harmonic and the kind of button: even for a level, odd for a
        // phase. For n = 3 the level gets 4 and the phase gets 5. OnShapeHarmonicChangeHandler
        // reverses this, so both places must change together.
        level->Tags.Add(0).SetNumber(2 * (n - 1));
        panel.CreateLabelForControl<MLabel>(AdvancedText(number), *level);
        // Keeps the two ids of a row apart: for n = 3 they are "3" and "3phase".
        MStringT<60> phaseName = number;
        phaseName << MStringT<60>("phase");
        MValueButton* phase = makeButton(phaseName,
                                         bounded(o.EditedNormalParameters.HarmonicPhase[n - 1],
                                                 [](auto s) {
                                                     // Runs from 0 to 1, unlike the "Phase" knob of
                                                     // BuildShape, which runs from -1 to 1. The origin
                                                     // ratio of 0 places the origin at the low end of
                                                     // that range.
                                                     auto* v = new MValueDegrees01(s, 0, 1);
                                                     v->SetOriginRatio(0);
                                                     return v;
                                                 }),
                                         0);
        phase->Tags.Add(0).SetNumber(2 * (n - 1) + 1);
        // A phase button has no label of its own, so it is put into the grid directly, right after
        // the level of the same harmonic.
        grid->Add(*phase);
        level->OnChange.Add(this, &MOscillatorEditorAdvanced::OnShapeHarmonicChangeHandler);
        phase->OnChange.Add(this, &MOscillatorEditorAdvanced::OnShapeHarmonicChangeHandler);
    }
}

void MOscillatorEditorAdvanced::BuildPostProcessing(MControl& right)
{
    MPanel& panel = AddAdvancedPanel(
        right, *right.Layouts[0], "PostProcessing", "Post-processing",
        "<name>Post-processing panel</name> lets you post-process the shape after all the previous "
        "generator items.");
    new MLayoutGrid(panel, 4, 0);
    MOscillator& o = *Oscillator;
    MOscillator::ParameterSetNormal& p = o.EditedNormalParameters;
    const AdvancedKnob knobs[] = {
        {"Offset", "Offset", AdvancedKnob::CentredPercents, &p.PostAdd, -1, 1, 0, &o.OnPostAddChange},
        {"Scale", "Scale", AdvancedKnob::Percents, &p.PostScale, 0, 10, 1, &o.OnPostScaleChange},
    };
    mClamped |= AddAdvancedKnobs(panel, knobs, OnChange);

    auto* wrap = new MCaptionButton("Wrap", AdvancedText("Wrap"), 1, BindFlag(p.PostWrap));
    auto* enable = new MCaptionButtonEnable(BindFlag(p.PostEnable), &panel, 1,
                                            MContent("Enable", MStdIcon::Enable, MSide::Right));
    // The casts give both pointers one type, because a braced list in a range-based for needs a
    // single element type and MCaptionButtonEnable differs from MCaptionButton.
    for (MCaptionButton* button :
         {static_cast<MCaptionButton*>(wrap), static_cast<MCaptionButton*>(enable)}) {
        button->OnClick.AddAvoidDuplicates(&OnChange, &MEvent<MOnNotifyParams>::OnEvent);
        button->OnClick.Add(this, &MOscillatorEditorAdvanced::OnActualiseImmediate);
        panel.AddUserCaptionButton(button);
    }
}

void MOscillatorEditorAdvanced::BuildTransformations()
{
    auto* panel = new MPanel(*this, "Transformations", 1);
    panel->SetCaption("Transformations", MCaptionType::Normal);
    panel->SetFlag(MControlFlags::Collapsable, true);
    // From now on the window's height follows its least height, so collapsing shrinks it.
    SetFlag(MControlFlags::ShrinkToMinimalHeight, true);
    MOscillator& o = *Oscillator;
    // Starts collapsed only when both transformations are off. With one of them on, the panel
    // opens, so a curve that is in use can be seen.
    if (!o.Normal.TransformEnable && !o.Normal.AmplitudeTransformEnable)
        panel->SetCollapsed(MTypeStorage<char, char>::Value(1));
    SetClientLayout(panel);
    auto* row = new MLayoutHorizontal(*panel);

    struct Editor
    {
        // Address of the window's member that receives the new control. The member is null until
        // the loop below fills it.
        MEnvelopeEditorControl** field;
        const char* id;
        const char* caption;
        MEnvelope* envelope;
        // Kept apart from the envelope, so switching a transformation off leaves its drawn curve
        // as it is.
        bool* enable;
        const char* help;
    };
    const Editor editors[] = {
        {&ShapeTransformEditor, "Transform", "Shape", &o.Normal.Transform, &o.Normal.TransformEnable,
         "<name>Shape transformation graph</name> lets you perform arbitrary modification of the graph "
         "shape. Basically this graph lets you modify the shape \"in time\". The Y axis represents the "
         "position in the source signal related to the position in the target signal. The best way to "
         "check what it does is simply to try it."},
        {&AmplitudeTransformEditor, "AmplitudeTransform", "Amplitude", &o.Normal.AmplitudeTransform,
         &o.Normal.AmplitudeTransformEnable,
         "<name>Amplitude transformation graph</name> lets you perform arbitrary modification of the "
         "graph amplitude. Basically this graph lets you modify the shape's level, vertical axis. The X "
         "axis represents the original values, the Y axis defines the resulting values. The best way to "
         "check what it does is simply to try it."},
    };
    for (const Editor& e : editors) {
        auto* editor = new MEnvelopeEditorControl(*panel, e.id, e.envelope, e.caption, 220, 0);
        *e.field = editor;
        editor->GraphEditor->SetFlag(MControlFlags::ListInParentHelp, false);
        editor->OnChange.AddAvoidDuplicates(&OnChange, &MEvent<MOnNotifyParams>::OnEvent);
        // An edited curve is rendered at once. The envelopes have no event of their own here, as
        // the knobs of the other panels do.
        editor->OnChange.Add(this, &MOscillatorEditorAdvanced::OnActualiseImmediate);
        editor->SetHelpMessage(e.help);
        row->Add(*editor);
        auto* enable = new MCaptionButtonEnable(BindFlag(*e.enable), editor, 1,
                                                MContent("Enable", MStdIcon::Enable, MSide::Right));
        enable->OnClick.AddAvoidDuplicates(&OnChange, &MEvent<MOnNotifyParams>::OnEvent);
        enable->OnClick.Add(this, &MOscillatorEditorAdvanced::OnActualiseImmediate);
        editor->AddUserCaptionButton(enable);
    }
}

// --- Handlers -------------------------------------------------------------------------------------

void MOscillatorEditorAdvanced::OnActualiseImmediate(MOnNotifyParams&)
{
    // Initialize has to come second, because it works on what InitializeByEdited has just taken
    // over from the edited settings.
    Oscillator->InitializeByEdited();
    Oscillator->Initialize();
}

void MOscillatorEditorAdvanced::OnLoadCustomSample(MOnNotifyParams&)
{
    try {
        // Lives only inside this block: the dialog fills it and the oscillator receives it before
        // it is destroyed. When the dialog returns false, the method leaves without touching the
        // oscillator or the controls.
        MAudioBuffer buffer;
        if (!MFileDialog::BrowseForAudioFile(*this, buffer, "Load a custom sample", "AudioFileAnalysis",
                                             nullptr, "/"))
            return;
        Oscillator->LoadCustomSample(buffer);
        Refresh();
    } catch (const MException& error) {
        // Turns the exception into a message, so it does not leave the event handler. If loading
        // itself failed, Refresh has not run and no change is announced.
        MShowError(*this, AdvancedText(error.message));
    }
}

void MOscillatorEditorAdvanced::OnClearCustomSample(MOnNotifyParams&)
{
    try {
        Oscillator->ClearCustomSample();
        // Must follow the clearing, since it asks again whether a sample is loaded and disables
        // "Depth" and "Clear" accordingly.
        Refresh();
    } catch (const MException& error) {
        MShowError(*this, AdvancedText(error.message));
    }
}

void MOscillatorEditorAdvanced::OnShapeHarmonicChangeHandler(MOnNotifyParams& params)
{
    // Reacts only to buttons that BuildHarmonics has tagged. A notification without a control or
    // without tag 0 is dropped, so it is not mistaken for the first harmonic.
    MControl* sender = params.GetControl();
    if (sender == nullptr)
        return;
    const MAttachedValue* tag = sender->Tags.Find(0);
    if (tag == nullptr)
        return;
    // Reverses the numbering of BuildHarmonics. Tag 5 gives item 5 / 2 = 2 with remainder 1, the
    // phase of the button labelled "3"; tag 4 gives the same item with remainder 0, its level.
    const auto v = static_cast<int>(tag->GetNumber());
    MOnItemParams<int> item;
    // Listeners get the window as the source, not the button; the item tells them which harmonic
    // is meant.
    item.control = this;
    item.item = v / 2;
    if (v % 2 != 0)
        Oscillator->OnHarmonicPhaseChange.ExecuteImmediately(item);
    else
        Oscillator->OnHarmonicChange.ExecuteImmediately(item);
}

// --- Refreshing and presets -------------------------------------------------------------------------

void MOscillatorEditorAdvanced::EnableCustomSampleControls()
{
    // Reads the oscillator's state each time and remembers nothing, so it has to be called again
    // after an action that may load or clear the sample.
    CustomSampleControls.SetEnabled(Oscillator->Normal.CustomSampleLoaded ? 1 : 0);
}

void MOscillatorEditorAdvanced::QueueOnChange()
{
    // Names this window as the source. The event goes through the global processor, so listeners
    // run later and not inside the caller.
    MOnNotifyParams params;
    params.control = this;
    OnChange.Execute(MEventProcessor::Global(), params);
}

void MOscillatorEditorAdvanced::Refresh()
{
    // The order matters: the oscillator is brought up to date first, so that the controls then
    // read settled values, and OnChange is queued last, when both are consistent.
    Oscillator->InitializeByEdited();
    Oscillator->Initialize();
    EnableCustomSampleControls();
    // This is the window's own Initialize, not the oscillator's. It makes the controls show
    // settings that were changed without going through them.
    Initialize();
    QueueOnChange();
}

bool MOscillatorEditorAdvanced::SavePreset(MXmlItem& item, int index, MControl* control, char quiet,
                                           const MStringT<60>& name)
{
    // The base class goes first because it can refuse, for example when the naming is cancelled.
    // On false the settings are not written into item.
    if (!MPresetBase::SavePreset(item, index, control, quiet, name))
        return false;
    MXmlStore store(item, MXmlStore::kStoring);
    Oscillator->StoreAdvancedSettings(store);
    return true;
}

bool MOscillatorEditorAdvanced::LoadPreset(MXmlItem& item, MControl*)
{
    // Opened with 0 the store reads, with kStoring it writes. One StoreAdvancedSettings therefore
    // serves both directions, and saving and loading cannot drift apart in format.
    MXmlStore store(item, 0);
    Oscillator->StoreAdvancedSettings(store);
    // The store fills the settings past the controls, so neither the rendered shape nor the
    // displayed values have followed yet.
    Refresh();
    return true;
}
