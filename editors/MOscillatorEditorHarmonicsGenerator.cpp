// The oscillator's harmonics generator window: knobs over the generator's and post-processor's
// settings, a new seed, and the sample analyser with its two pictures and log.

#include "editors/MOscillatorEditorHarmonicsGenerator.h"

#include "audio/MAudioBuffer.h"
#include "audio/oscillators/MOscillator.h"
#include "editors/MGraphEditor.h"
#include "editors/MOscillatorEditor.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MEditKinds.h"
#include "gui/controls/MPanel.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MSwitcher.h"
#include "gui/core/MControlHelpers.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MFileDialog.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/layouts/MLayoutGrid.h"
#include "gui/layouts/MLayoutSide.h"
#include "gui/values/MValueIndex.h"
#include "gui/values/MValueScales.h"
#include "gui/values/MValueUnits.h"
#include "kernel/MException.h"
#include "kernel/MRand.h"
#include "xml/MXmlStore.h"

#include <string>

#include <strings.h>
#include <sys/stat.h>

namespace {

// Drives the oscillator's harmonics generator: knobs write straight into its edited parameters,
// and a change runs Generate, which also updates the log, the period picture and the notified
// control. Averaging, detection mode and the position marker go through a sample analysis first.
// The sample and period buffers belong to the oscillator and the image graphs only point at them,
// so the sample image is detached before its buffer is replaced and attached again afterwards.
// BuildGenerator must run before BuildSampleAnalyzer, which finds its panel through a knob made
// there.
constexpr MSet<char> kGeneratorTextFlags(24);

// Yields null when parent is the GUI root, which makes the window unowned; another control is
// returned as the owner.
MControl* GeneratorOwner(MControl& parent)
{
    return &parent == &ModuleRootOf(parent) ? nullptr : &parent;
}

MContent GeneratorText(const MStringT<60>& text)
{
    return MContent(text, kGeneratorTextFlags);
}

// Serves as the test for "a sample is loaded", since the window keeps no flag for it. Both numbers
// must be above zero: a buffer with two channels and length 0 counts as empty.
bool HasAudio(const MAudioBuffer& buffer)
{
    return buffer.GetChannelCount() > 0 && buffer.GetLength() > 0;
}

/// Only a regular file (or a link to one) is read: a FIFO or a device named by someone else's
/// preset would block the GUI or never end.
bool IsRegularFile(const MStringT<60>& path)
{
    struct stat info
    {};
    // stat follows links, so a link is judged by its target. For a missing path the first half is
    // already false and the mode is not looked at.
    return stat(path.GetSTDString().c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

/// The detection mode over the oscillator's int: three named entries, indices outside 0 .. 2
/// brought to the nearest end, default "Accurate by pitch".
class DetectionModeValue final : public MValueIndexBase
{
public:
    // The value is bound to the oscillator's int in place, so construction may itself change the
    // setting: a stored 7 becomes 2 and a stored -1 becomes 0. The names are indexed with this
    // number, so the range has to hold before a text is requested.
    explicit DetectionModeValue(int32_t& mode) : MValueIndexBase(MTypeStorage<int, int>::Binding(&mode), 3)
    {
        mDefault = MOscillator::MHarmonicDetectionMode::AccurateByPitch;
        EnsureRange();
    }

    // Unknown text is not refused but selects the default mode. The value is marked as changed in
    // either case, while the result tells whether the index really moved: entering the name of the
    // current mode returns false.
    bool SetText_(const MStringT<60>& text) override
    {
        const int old = Index();
        Index() = Parse(text);
        mChanged = 1;
        return Index() != old;
    }
    // Maps the three entries evenly onto 0 to 1: index 0 gives 0, index 1 gives 0.5 and index 2
    // gives 1. The factor fits exactly three entries and has to change with their number.
    double ParseRatioText(const MStringT<60>& text) const override { return Parse(text) * 0.5; }

protected:
    MStringT<60> IndexText(int index) const override
    {
        // No check is made here, so index must already lie within 0 .. 2; EnsureRange in the
        // constructor sees to that for the stored mode.
        return MStringT<60>(MOscillator::MHarmonicDetectionMode::Names[index]);
    }

private:
    /// The mode named by text, ignoring ASCII case; "Accurate by pitch" for any other text.
    static int Parse(const MStringT<60>& text)
    {
        const std::string name = text.GetSTDString();
        // The position in Names is the stored mode, so the order of the names must stay in step
        // with the constants. The whole name has to match, not just its beginning.
        for (int i = 0; i < 3; ++i)
            if (strcasecmp(name.c_str(), MOscillator::MHarmonicDetectionMode::Names[i]) == 0)
                return i;
        return MOscillator::MHarmonicDetectionMode::AccurateByPitch;
    }
};

struct GeneratorKnob
{
    const char* name;
    const char* label;
    double* setting;
    double minimum, maximum, defaultValue;
    MOscillator::NotifyEvent* event;
    const char* help;
};

} // namespace

// The editor is passed twice, once as the control to notify after a change and once as Editor. The
// overload for a plain parent passes null for both, and Generate then notifies no control.
MOscillatorEditorHarmonicsGenerator::MOscillatorEditorHarmonicsGenerator(MOscillator& oscillator,
                                                                         MOscillatorEditor& editor)
    : MOscillatorEditorHarmonicsGenerator(oscillator, ModuleRootOf(editor), GeneratorOwner(editor), &editor,
                                          &editor)
{}

MOscillatorEditorHarmonicsGenerator::MOscillatorEditorHarmonicsGenerator(MOscillator& oscillator,
                                                                         MControl& parent)
    : MOscillatorEditorHarmonicsGenerator(oscillator, ModuleRootOf(parent), GeneratorOwner(parent), nullptr,
                                          nullptr)
{}

// The buffer pointers lead into the oscillator's Generator, so an already loaded sample and its
// period stay there when the window closes and are shown again when it is reopened. The oscillator
// must outlive the window.
MOscillatorEditorHarmonicsGenerator::MOscillatorEditorHarmonicsGenerator(MOscillator& oscillator,
                                                                         MControl& root, MControl* owner,
                                                                         MControl* notified,
                                                                         MOscillatorEditor* editor)
    : MWindow(root, "SignalGenerator_Harmonics_Generator"), Oscillator(&oscillator), Editor(editor),
      SampleBuffer(&oscillator.Generator.Sample), PeriodBuffer(&oscillator.Generator.SamplePeriod),
      mNotified(notified)
{
    MakeWindow(owner, MStringT<60>(), 1, {0, 0}, {1, 1}, 0, 0);
    // Labels run from -100 to 100, while the graph views are set to -1 .. 1 later on. The axis is
    // prepared here because BuildSampleAnalyzer hands its address to both views.
    PercentAxis.Initialize(-100, 100, 50);
    SetCaption("Harmonics generator", MCaptionType::Normal);
    SetHelpMessage("<name>Harmonics generator</name> is a powerful tool, that can generate various "
                   "harmonics-based timbres and even analyze a sample file and extract harmonics from it.");
    SetFlag2(MControlFlags2::SaveSubControlState, false);
    CreateCloseButton(MContent());
    SetFlag(MControlFlags::ShrinkToMinimalHeight, false);

    Presets.Initialize(*this, "MOscillator_HarmonicGenerator", nullptr, MStringT<60>());
    Presets.CreateCaptionButtonRandom(*this, 1, 1);
    Presets.CreateCaptionButton(*this, 1, 0, 1, 1);
    Presets.CreateCaptionButtonsCopyPaste(*this);

    // The order is fixed: BuildGenerator creates the analyser's panel and SampleRatioKnob, and
    // BuildSampleAnalyzer starts from that knob's parent.
    BuildGenerator();
    BuildSampleAnalyzer();

    oscillator.OnActualiseGenerator.AddAvoidDuplicates(this, &MControl::OnPerformActualise);
    // Needs the controls of both Build methods, as it shows or hides them according to the loaded
    // sample, so it comes last.
    ActualiseSample();
}

MOscillatorEditorHarmonicsGenerator::~MOscillatorEditorHarmonicsGenerator()
{
    // The graphs and the axis die before the graph editors, which the control tree deletes later.
    for (MGraphEditor* view : {SampleView, PeriodView})
        if (view != nullptr) {
            // The axis and the three graphs are members of this class, while the views only hold
            // pointers to them. Both views are asked to drop all three graphs, so this code need
            // not know which view holds which.
            view->AxisRendererY = nullptr;
            view->RemoveGraph(PositionMarker);
            view->RemoveGraph(SampleImage);
            view->RemoveGraph(PeriodImage);
        }
}

// --- Building -------------------------------------------------------------------------------------

namespace {

// Creates the panel with its caption, help and a grid of the given number of columns, but does not
// place it. The caller decides: the first two panels go into the top strip, the analyser becomes
// the window's client layout.
MPanel& AddGeneratorPanel(MControl& window, const char* id, const char* caption, int columns,
                          const char* help)
{
    auto* panel = new MPanel(window, id, 1);
    panel->SetCaption(caption, MCaptionType::Normal);
    panel->SetHelpMessage(help);
    // The grid attaches itself to the panel through its constructor, so its pointer is not kept.
    new MLayoutGrid(*panel, columns, 0);
    return *panel;
}

} // namespace

void MOscillatorEditorHarmonicsGenerator::BuildGenerator()
{
    auto* strip = new MLayoutTop(*this);
    MPanel& panel = AddGeneratorPanel(
        *this, "Generator", "Generator", 4,
        "<name>Generator panel</name> contains parameters of the harmonics generator. By changing any of the "
        "parameters, the harmonics are changed, however only <reference>Random seed</reference> button "
        "changes the structure completely. The other parameters can be used to tweak the results.");
    strip->Add(panel);
    MOscillator& o = *Oscillator;
    // The knobs edit this set directly, and Generate passes the same set to the generator, so
    // nothing has to be copied in between.
    MOscillator::ParameterSetHarmonics& h = o.EditedHarmonicsParameters;
    const GeneratorKnob knobs[] = {
        {"Harmonicity", "Harmonicity", &h.Harmonicity, -1, 1, 0.5, &o.OnHarmonicityChange,
         "<name>Harmonicity</name> controls the ratio between natural harmonics and those which sound "
         "disharmonic (despite the title \"harmonics\"). Assuming that the 1st harmonic is the fundamental, "
         "2nd harmonic is 1 octave above, 4th is 2 octaves above, both can be considered very natural. 3rd "
         "harmonic is 1 octave and a 5th above the fundamental, and is still pretty harmonic, but less than "
         "the octaves. 5th harmonic is 2 octaves and a major 3rd above the fundamental. Such a tone may "
         "sound "
         "very disharmonic, in minor scales for example. Higher harmonics are often very disharmonic and "
         "produce typical ringing timbres. <p>When harmonicity parameter is set to 100%, only octaves are "
         "allowed. By lowering the value more and more disharmonics are created and with 0% all frequencies "
         "are allowed. For values below 0% disharmonics are preferred, hence you can expect more ringing "
         "timbres."},
        {"Slope", "Slope", &h.Slope, -1, 1, -0.5, &o.OnSlopeChange,
         "<name>Slope</name> defines the amount of higher harmonics compared to lower ones. When 0%, the "
         "higher harmonics have the same levels as lower ones. Typically you use values below 0%, which "
         "attenuates the higher harmonics making the resulting sound darker. Similarly values above 0% make "
         "the sound brighter."},
        {"Fullness", "Fullness", &h.Fullness, 0, 1, 0.5, &o.OnFullnessChange,
         "<name>Fullness</name> controls the number of generated harmonics. With values around 0% the "
         "resulting timbers will contain only a few harmonics making the sound clear. Higher values increase "
         "number of harmonics making the timbre rich."},
        {"FundamentalMinimum", "Fundamental", &h.FundamentalMinimum, 0, 1, 0.75,
         &o.OnFundamentalMinimumChange,
         "<name>Fundamental</name> controls the minimum level of the fundamental (the 1st harmonic). Most "
         "sounds have a very strong fundamental as it carries the pitch."},
    };
    // Builds one knob per row and returns the last one. The list is a template parameter in
    // effect, so tables of different length fit. Null would come back only for an empty list.
    const auto addKnobs = [this](MPanel& target, const auto& list) {
        MKnob* last = nullptr;
        for (const GeneratorKnob& k : list) {
            // The pointer is kept in a local because the default is set after the knob has
            // received the value.
            auto* value =
                new MValuePercents(MValuePercents::Storage::Binding(k.setting), k.minimum, k.maximum);
            MKnob* knob = target.CreateLabelKnob(GeneratorText(k.label), k.name, value, 1);
            value->SetDefaultValue(k.defaultValue);
            // A turn regenerates the harmonics through OnChangeSettings and also raises the
            // setting's own event on the oscillator.
            knob->OnChange.Add(this, &MOscillatorEditorHarmonicsGenerator::OnChangeSettings);
            knob->OnChange.AddAvoidDuplicates(k.event, &MOscillator::NotifyEvent::OnEvent);
            knob->SetHelpMessage(k.help);
            last = knob;
        }
        return last;
    };
    addKnobs(panel, knobs);
    auto* bottom = new MLayoutBottom(panel);
    auto* seed = new MButton(panel, "NewSeed", GeneratorText("Random seed"));
    seed->OnButtonClick.Add(this, &MOscillatorEditorHarmonicsGenerator::OnGenerate);
    seed->SetHelpMessage("<name>Random seed</name> button generates a new series of harmonics. Pressing this "
                         "button will create a whole new timbre.");
    bottom->Add(*seed);

    MPanel& post = AddGeneratorPanel(
        *this, "PostProcessor", "Post-processor", 4,
        "<name>Post-processor panel</name> contains parameters of the harmonics post-processor. The "
        "generator "
        "and sample analyzer first create a series of harmonics, the timbre. These harmonics are mixed "
        "depending on the <reference>Sample ratio</reference> parameter. After that the post-processor is "
        "engaged, which can further transform the harmonics in several ways.");
    strip->Add(post);
    const GeneratorKnob postKnobs[] = {
        {"Sharpen", "Sharpen", &h.Sharpen, -1, 1, 0, &o.OnSharpenChange,
         "<name>Sharpen</name> is a sort of soft compression/expanding unit. Values below 0% decrease the "
         "level of quiet harmonics, while values above 0% increase their level."},
        {"Noise", "Noise", &h.Noise, 0, 1, 0, &o.OnNoiseChange,
         "<name>Noise</name> defines amount of noise added to the timbre. Noise can make the results dirty "
         "providing much richer timbres."},
        {"Clean", "Clean", &h.Clean, 0, 1, 0, &o.OnCleanChange,
         "<name>Clean</name> controls the threshold of a gate. It basically attenuates or removes harmonics "
         "below this level making the output cleaner."},
        {"Compress", "Compress", &h.Compress, 0, 1, 0, &o.OnCompressChange,
         "<name>Compress</name> reduces the dynamic range of the harmonics by increasing levels of the quiet "
         "ones, but keeping the levels of the loud ones."},
        {"Harmonize", "Harmonize", &h.Harmonize, 0, 1, 0, &o.OnHarmonizeChange,
         "<name>Harmonize</name> creates additional higher harmonics from existing ones. This is especially "
         "useful to transform rich dirty disharmonic timbres into similarly rich but more harmonic timbres."},
    };
    addKnobs(post, postKnobs);

    MPanel& analyzer = AddGeneratorPanel(
        *this, "SampleAnalyzer", "Sample analyzer", 6,
        "<name>Sample analyzer panel</name> contains parameters of the sample analyzer. If there is no "
        "sample "
        "loaded, the sample analyzer is turned off. The analyzer takes the selected sample and a position "
        "within it, analyses one period of the signal waveform and produces the output set of harmonics. You "
        "can then combine these harmonics with the output of the generator using <reference>Sample "
        "ratio</reference> parameter.<p>The sample itself is not store with the plugin settings. Instead the "
        "path to the target sample file is stored along with the analyzed harmonics. If the sample file is "
        "not available, you cannot modify the analysis parameters and the last analyzed harmonics are used. "
        "This means that you actually don't need to have the sample file available on the computer on which "
        "you are using the settings.");
    // The analyser fills the client area and not the strip, because its graphs are what should
    // gain from a larger window.
    SetClientLayout(&analyzer);
    // A table with a single row, so that this knob gets its range, handlers and help in the same
    // way as the others.
    const GeneratorKnob ratio[] = {
        {"SampleRatio", "Sample ratio", &h.SampleRatio, 0, 1, 1, &o.OnSampleRatioChange,
         "<name>Sample ratio</name> controls the ratio between the harmonics generator and the sample "
         "analyzer. When this is 0% the sample analyzer is disabled. When this is 100% the harmonics "
         "generator is disabled."},
    };
    // The returned knob is kept for two uses: ActualiseSample shows or hides it, and
    // BuildSampleAnalyzer reaches the panel through its parent.
    SampleRatioKnob = addKnobs(analyzer, ratio);
}

void MOscillatorEditorHarmonicsGenerator::BuildSampleAnalyzer()
{
    // SampleRatioKnob is set by BuildGenerator and is dereferenced here without a check, so that
    // method must have run.
    MControl& analyzer = *SampleRatioKnob->Parent;
    MOscillator::GeneratorState& g = Oscillator->Generator;

    using Averaging = MValueScaleSqrT<MValueNumber<double, double, 0, 0>>;
    // Bound to the generator's own field with a range of 1 to 256. The default of 1 below means a
    // single iteration.
    auto* averaging = new Averaging(Averaging::Storage::Binding(&g.SampleAveraging), 1, 256);
    averaging->SetFormat("{0.1}x");
    averaging->SetDefaultValue(1);
    AveragingKnob = analyzer.CreateLabelKnob(GeneratorText("Averaging"), "SampleAveraging", averaging, 1);
    // Unlike the generator's knobs, this one changes how the sample is read, so its handler
    // analyses the sample again before generating.
    AveragingKnob->OnChange.Add(this, &MOscillatorEditorHarmonicsGenerator::OnChangeSampleSettings);
    AveragingKnob->SetHelpMessage(
        "<name>Averaging</name> controls the number of iterations performed when extracting the sample "
        "harmonics. When a single iteration is taken, it is very prone to errors, because the tiny little "
        "part "
        "of the signal doesn't carry enough information to extract its structure accurately enough. By using "
        "multiple iterations, the errors are diminished and the true signal starts being dominant. Note that "
        "a "
        "higher value requires more CPU when analyzing the harmonics. Once the analysis is complete, it has "
        "no "
        "effect on the actual processing.");

    // Creating the value may already bring a stored mode into 0 .. 2, before the switcher displays
    // it.
    DetectionModeSwitcher =
        new MSwitcher(analyzer, "DetectionMode", new DetectionModeValue(g.DetectionMode), 1, 1);
    analyzer.CreateLabelForControl<MLabel>(GeneratorText("Detection mode"), *DetectionModeSwitcher);
    DetectionModeSwitcher->OnChange.Add(this, &MOscillatorEditorHarmonicsGenerator::OnChangeSampleSettings);
    DetectionModeSwitcher->SetHelpMessage(
        "<name>Detection mode</name> controls the algorithm used to detect the signal properties. "
        "<value>Quick</value> mode is the most efficient when it comes to CPU power, however it provides the "
        "least accurate results. All other modes have similar CPU requirements, but provide different "
        "results, "
        "mainly in terms of harmonic accuracy. There is no general comparison of audio quality, so you "
        "should "
        "experiment or simply leave the default value.");

    auto* top = new MLayoutTop(analyzer);
    auto* file = new MButton(analyzer, "File", GeneratorText("Load file"));
    file->OnButtonClick.Add(this, &MOscillatorEditorHarmonicsGenerator::OnLoadSample);
    file->SetHelpMessage("<name>Load file</name> button lets you select a sample file to analyse.");
    top->Add(*file);

    LogView = new MEditMultiLine(analyzer, "Log");
    LogView->ControlType = MControlType::Panel;
    // The analysis log is prose, not a label: it keeps its case in styles that capitalise panels.
    LogView->SetFlag(MControlFlags::UpperCase, false);
    // The text comes only from the generator's log; the user can read it but not type into it.
    LogView->SetReadOnly(1);
    LogView->MinimalLines = 2;
    LogView->LayoutRatio.y = 0;
    // Shows the log kept in the oscillator, so a reopened window presents the last one without
    // generating again.
    LogView->SetText(g.Log);
    (new MLayoutBottom(analyzer))->Add(*LogView);

    auto* row = new MLayoutHorizontal(analyzer);
    // Both views are built here so that their size and options stay the same; the call order is
    // their order in the row.
    const auto makeView = [&](const char* id, const char* caption, const char* help) {
        auto* view = new MGraphEditor(analyzer, id);
        view->SetCaption(caption, MCaptionType::Small);
        view->SetHelpMessage(help);
        view->MinClientSize = {250, 150};
        view->SetOption(MGraphEditor::LabelsX, false);
        row->Add(*view);
        return view;
    };
    SampleView =
        makeView("Sample", "Sample",
                 "<name>Sample graph</name> shows the analyzed sample and contains a position mark which "
                 "shows the position in the sample which is analyzed and from which the harmonics are "
                 "extracted. You can drag this vertical line to change this position.");
    // The marker works directly on the stored position: dragging it changes the setting itself,
    // and OnChange then starts a new analysis at that place.
    PositionMarker.Value = &g.SamplePosition;
    PositionMarker.StandardColor = MStdColor::Red;
    PositionMarker.OwnColor.Alpha = 0;
    PositionMarker.OnChange.Add(this, &MOscillatorEditorHarmonicsGenerator::OnChangeSampleSettings);
    SampleView->AddGraph(PositionMarker, 1);
    SampleView->AddGraph(SampleImage, 1);
    // The file is read only when the oscillator holds no audio yet. With a sample still in its
    // buffer the disk is not touched, so a file that has since been moved does no harm here.
    if (!HasAudio(*SampleBuffer))
        ReloadSample();
    PeriodView = makeView("SamplePeriod", "Period",
                          "<name>Period graph</name> shows the image of one period of the analyzed signal.");
    PeriodView->AddGraph(PeriodImage, 1);
    // Runs after both views exist. The range of -1 to 1 matches samples at full scale, which the
    // shared axis labels as -100 to 100.
    for (MGraphEditor* view : {SampleView, PeriodView}) {
        view->AxisRendererY = &PercentAxis;
        view->RangeMinY = -1;
        view->RangeMaxY = 1;
    }
}

// --- Sample -----------------------------------------------------------------------------------------

void MOscillatorEditorHarmonicsGenerator::ReloadSample()
{
    // Three outcomes are possible: an empty path clears the sample, an unreadable file leaves the
    // current one in place, and a readable one replaces it. None of them redraws anything, so
    // callers follow up with ActualiseSample.
    const MStringT<60>& path = Oscillator->Generator.SampleFilePath;
    if (path.IsEmpty()) {
        // Detached before the clearing, so the image does not point at a buffer whose contents
        // have gone.
        SampleImage.Audio = nullptr;
        SampleBuffer->Clear();
        return;
    }
    // Tested before the load because the path can come from a preset and may name something other
    // than a file. No message appears; the method simply returns.
    if (!IsRegularFile(path))
        return;
    // Loaded aside, so a file that fails half-way leaves the sample shown so far.
    MAudioBuffer loaded;
    try {
        loaded.Load(path);
    } catch (const MException&) {
        return;
    }
    // Swap exchanges the contents, so SampleBuffer itself stays a valid pointer into the
    // oscillator, and the old audio is freed with the local buffer. The image is attached again by
    // ResetImage, which ActualiseSample calls.
    SampleImage.Audio = nullptr;
    SampleBuffer->Swap(loaded);
}

// Attaches buffer to image and forces a new drawing: the old bitmap is emptied and Regenerate is
// set. The target is the image's own Bitmap, so an image must stay at its address after this call.
void MOscillatorEditorHarmonicsGenerator::ResetImage(MAudioImageGraph& image, MAudioBuffer& buffer)
{
    image.Audio = &buffer;
    image.TargetBitmap = &image.Bitmap;
    image.Bitmap.Clear();
    image.Regenerate = 1;
}

void MOscillatorEditorHarmonicsGenerator::ActualiseSample()
{
    const bool hasSample = HasAudio(*SampleBuffer);
    // The ratio stays useful without the file as long as harmonics from an earlier analysis are
    // available. With no audio but SampleAvailable set, this knob is visible while averaging,
    // detection mode, graphs and log are hidden.
    SampleRatioKnob->SetVisible(hasSample || Oscillator->Generator.SampleAvailable);
    // The casts bring three different control types to one pointer type, which the braced list
    // needs.
    for (MControl* control : {static_cast<MControl*>(SampleView), static_cast<MControl*>(PeriodView),
                              static_cast<MControl*>(LogView)})
        control->SetFlag(MControlFlags::Visible, hasSample);
    AveragingKnob->SetVisible(hasSample);
    DetectionModeSwitcher->SetVisible(hasSample);
    // Without audio the sample image is left as it is; the code that empties the buffer has
    // already detached it.
    if (hasSample)
        ResetImage(SampleImage, *SampleBuffer);
    // Tested separately from the sample, since the period has a buffer of its own that can be
    // filled or empty independently.
    if (HasAudio(*PeriodBuffer))
        ResetImage(PeriodImage, *PeriodBuffer);
    // Follows the visibility changes, because the least size depends on which controls are shown.
    DetectMinimalSize();
    Initialize();
}

// --- Handlers -------------------------------------------------------------------------------------

void MOscillatorEditorHarmonicsGenerator::Generate(char reinitialise)
{
    MOscillator& o = *Oscillator;
    // Runs the generator first: the log and the period picture updated below should show its
    // result and not the previous one.
    o.HarmonicGenerator(o.EditedHarmonicsParameters);
    // Both flags are set before FireOnChange, so a listener that reacts by asking the oscillator
    // already sees them.
    o.Modified = true;
    o.RegenerateHarmonics = true;
    o.FireOnChange();
    // Optional, because OnChangeSettings leaves it out when the oscillator has an assignable shape
    // parameter; the other callers pass 1.
    if (reinitialise)
        o.InitializeByEdited();
    LogView->SetText(o.Generator.Log);
    // Prepares the picture for a new drawing even though the buffer's address is the same, since
    // its samples may have changed.
    ResetImage(PeriodImage, *PeriodBuffer);
    PeriodView->Invalidate();
    // Set only when the window was opened from an oscillator editor. Its change event runs
    // immediately, so its listeners have finished before Generate returns.
    if (mNotified != nullptr) {
        mNotified->Invalidate();
        mNotified->ExecuteOnChangeImmediately();
    }
}

void MOscillatorEditorHarmonicsGenerator::OnChangeSettings(MOnNotifyParams&)
{
    const MOscillator& o = *Oscillator;
    // Passes 0 only if both conditions hold: a shape parameter exists and the oscillator is
    // assignable. With either one missing, Generate also takes over the edited settings.
    Generate(o.ShapeParameter != nullptr && o.Assignable ? 0 : 1);
}

void MOscillatorEditorHarmonicsGenerator::OnGenerate(MOnNotifyParams&)
{
    // Drawn from the global random generator. The largest 32-bit value is replaced by 0, so
    // 4294967295 does not reach Seed from this button, while 4294967294 passes unchanged.
    unsigned int seed = MRandT<MRandBase, unsigned int>::Global().Next();
    if (seed == 4294967295u)
        seed = 0;
    // Must be stored before Generate, which hands the generator only the edited parameters and not
    // the seed.
    Oscillator->Generator.Seed = seed;
    Generate(1);
}

void MOscillatorEditorHarmonicsGenerator::OnChangeSampleSettings(MOnNotifyParams&)
{
    // The analysis comes first, so that Generate then works with its harmonics and shows the log
    // and period it leaves behind.
    Oscillator->HarmonicGeneratorAnalyzeSample();
    Generate(1);
}

void MOscillatorEditorHarmonicsGenerator::OnLoadSample(MOnNotifyParams&)
{
    try {
        // Loaded aside: Cancel or a file that does not load keeps the sample analysed so far.
        MAudioBuffer loaded;
        if (!MFileDialog::BrowseForAudioFile(*this, loaded, "Analyse audio file", "AudioFileAnalysis",
                                             nullptr, "/"))
            return;
        // From here until ResetImage the image has no audio, so it cannot draw from a buffer that
        // is being exchanged.
        SampleImage.Audio = nullptr;
        SampleBuffer->Swap(loaded);
        // Read after the swap, so it is the name of the new file. The path is what a later
        // ReloadSample uses to find the audio again.
        Oscillator->Generator.SampleFilePath = SampleBuffer->FileName;
        ResetImage(SampleImage, *SampleBuffer);
        SampleView->Invalidate();
        Generate(1);
        // Makes the analyser's controls visible if this was the first sample, and adapts the
        // window's least size to them.
        ActualiseSample();
    } catch (const MException& error) {
        MShowError(*this, GeneratorText(error.message));
        // An exception may have come after the image was detached. This call attaches it again if
        // the buffer holds audio and sets the visibility to match.
        ActualiseSample();
    }
}

// --- Presets --------------------------------------------------------------------------------------

bool MOscillatorEditorHarmonicsGenerator::SavePreset(MXmlItem& item, int index, MControl* control, char quiet,
                                                     const MStringT<60>& name)
{
    // A false result, such as a cancelled naming, ends here before the generator's settings are
    // written into item.
    if (!MPresetBase::SavePreset(item, index, control, quiet, name))
        return false;
    // The kStoring flag makes the shared StoreHarmonicGenerator write; LoadPreset opens its store
    // with 0 and lets the same method read.
    MXmlStore store(item, MXmlStore::kStoring);
    Oscillator->StoreHarmonicGenerator(store);
    return true;
}

bool MOscillatorEditorHarmonicsGenerator::LoadPreset(MXmlItem& item, MControl*)
{
    MXmlStore store(item, 0);
    Oscillator->StoreHarmonicGenerator(store);
    // Has to follow the reading, because it loads from the SampleFilePath that the preset has just
    // set.
    ReloadSample();
    Generate(1);
    // Comes after the reload and the generation, so that the visible controls and both pictures
    // match the audio now held.
    ActualiseSample();
    Initialize();
    return true;
}

void MOscillatorEditorHarmonicsGenerator::RandomizeUsingPresets()
{
    MOscillator& o = *Oscillator;
    // Only the generator's side is randomised here; the audio is dropped below.
    o.RandomizeHarmonicGenerator(1.0);
    o.HarmonicGenerator(o.EditedHarmonicsParameters);
    // The same order as in ReloadSample: first detach the image, then empty the buffer it pointed
    // at.
    SampleImage.Audio = nullptr;
    SampleBuffer->Clear();
    // With the buffer empty, this hides both graphs, the log, the averaging knob and the detection
    // mode. The ratio knob stays only if SampleAvailable is set.
    ActualiseSample();
    Generate(1);
    // Makes the knobs show the random values, which were written to the settings without passing
    // through them.
    Initialize();
}
