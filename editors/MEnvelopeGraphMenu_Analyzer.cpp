// The envelope menu's level analyzer: an audio file's waveform in a graph editor with a start and
// an end mark and a detail knob; the envelope becomes the peak level of consecutive windows
// between the marks, rebuilt after every load, mark drag and detail change.

#include "editors/MEnvelopeGraphMenu.h"

#include "editors/MGraphEditor.h"
#include "editors/detail/EnvelopeMenuCommands.h"
#include "editors/detail/EnvelopePointSources.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MFileDialog.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/layouts/MLayoutSide.h"
#include "kernel/MException.h"

#include <cmath>

namespace {

// Used as the window's title and again as the title text handed to the file dialog.
const char* const kAnalyzerCaption = "Convert audio level into graph";
// The analysis replaces every point, however many; its window already bounds their number.
constexpr int kAnalyzerNoLimit = 0x7FFFFFFF;

/// The duration of the audio in seconds; 0 when there is none to analyse (no channel, no
/// samples, or a rate that is not a positive number).
double AudioDuration(const MAudioBuffer& audio)
{
    const double rate = audio.GetSampleRate();
    // Written as !(rate > 0) so that NaN is rejected too, since every comparison with NaN is
    // false. Infinity passes that test and is caught by isfinite.
    if (audio.GetChannelCount() < 1 || audio.GetLength() <= 0 || !(rate > 0) || !std::isfinite(rate))
        return 0;
    // 88200 samples at a rate of 44100 give 2 seconds.
    return audio.GetLength() / rate;
}

} // namespace

// The control hangs off the module's root, while MakeWindow gets the actual parent, or null when
// that parent is the root itself. Detail starts at 0.01 within 0.0001 to 1.
MEnvelopeGraphMenu::MSampleLevelAnalyzer::MSampleLevelAnalyzer(MControl& parent, MEnvelopeGraph& graph)
    : MControl(ModuleRootOf(parent), "SampleLevelAnalyzer"), Graph(&graph),
      Detail(MValueTimeMS::Storage::Value(0.01), 0.0001, 1)
{
    MakeWindow(&parent == &ModuleRootOf(parent) ? nullptr : &parent, kAnalyzerCaption, 1, {0, 0}, {1, 1}, 0,
               0);
    // These equal 1/4000 and 1/400 of the range's width of 0.9999, so they need recomputing if the
    // limits of Detail change.
    Detail.SetIncrements(0.000249975, 0.00249975);
    LevelAxis.Initialize(0, 100, 20);
    // Stores the address of Start or End in the mark, so Generate finds the positions in those two
    // members. The window must therefore stay at one address while the marks exist.
    const auto setUpMark = [](MLineGraphVertical& mark, const char* name, double* value, double position,
                              uint8_t side) {
        mark.Name = name;
        mark.Value = value;
        mark.StandardColor = MStdColor::Red;
        mark.LabelPosition = position;
        mark.LabelSide = side;
    };
    setUpMark(StartMark, "Start", &Start, 0, 1);
    setUpMark(EndMark, "End", &End, 1, 255);
    CreateCloseButton(MContent());

    auto* top = new MLayoutTop(*this);
    auto* load = new MButton(*this, "File", MContent("Load file", 24));
    load->OnButtonClick.Add(this, &MSampleLevelAnalyzer::OnLoadSample);
    load->SetHelpMessage("<name>Load file</name> button lets you select an audio file to analyse.");
    top->Add(*load);
    MKnob* knob = CreateLabelKnob(MContent("Detail", 24), "Detail", &Detail, 0);
    knob->OnChange.Add(this, &MSampleLevelAnalyzer::OnChangeSampleSettings);
    knob->SetHelpMessage(
        "<name>Detail</name> controls how the time interval represented by one point. Lower this "
        "value to create more points hence more accurate curve at the expense of higher CPU "
        "requirements when using the graph. Too many points may also produce too erratic "
        "results. Increase this value to get a smoother graph.");

    Editor = new MGraphEditor(*this, "Sample");
    Editor->SetCaption("Sample", MCaptionType::Normal);
    // Hidden until ActualiseSample finds audio with a positive duration.
    Editor->SetFlag(MControlFlags::Visible, false);
    Editor->MinClientSize = {250, 150};
    Editor->XUnitNameCallback = MGraphEditor::TimeMSUnitNameCallback;
    Editor->AxisRendererX = &TimeAxis;
    Editor->AxisRendererY = &LevelAxis;
    Editor->AddGraph(StartMark, 1);
    Editor->AddGraph(EndMark, 0);
    Editor->AddGraph(Picture, 0);
    // The vertical range is fixed here; the horizontal one depends on the file and is set by
    // ActualiseSample.
    Editor->RangeMinY = -1;
    Editor->RangeMaxY = 1;
    StartMark.OnChange.Add(this, &MSampleLevelAnalyzer::OnChangeSampleSettings);
    EndMark.OnChange.Add(this, &MSampleLevelAnalyzer::OnChangeSampleSettings);
    SetClientLayout(Editor);
    Editor->SetHelpMessage(
        "<name>Sample graph</name> shows the analyzed sample and contains a position marks "
        "which control the portion of the audio to be analyzed.");
}

MEnvelopeGraphMenu::MSampleLevelAnalyzer::~MSampleLevelAnalyzer() = default;

void MEnvelopeGraphMenu::MSampleLevelAnalyzer::OnLoadSample(MOnNotifyParams&)
{
    try {
        // Loaded aside: Cancel or a file that does not load keeps the audio shown so far.
        MAudioBuffer loaded;
        if (!MFileDialog::BrowseForAudioFile(*this, loaded, kAnalyzerCaption, "SampleLevelAnalyzerLoad",
                                             nullptr, "/"))
            return;
        // Detaches the waveform while the buffer behind it is exchanged; ActualiseSample attaches
        // it again. After the swap, loaded holds the previous audio and frees it on return.
        Picture.Audio = nullptr;
        Audio.Swap(loaded);
        FilePath = Audio.FileName;
        Editor->Invalidate();
        Generate();
        ActualiseSample();
    } catch (const MException& error) {
        // An error after the swap finds the waveform detached, so ActualiseSample is needed on
        // this path as well.
        MShowError(*this, MContent(error.message, MSet<char>(24)));
        ActualiseSample();
    }
}

// Shared by both marks and the knob. It measures the audio already in memory and reads no file.
void MEnvelopeGraphMenu::MSampleLevelAnalyzer::OnChangeSampleSettings(MOnNotifyParams&)
{
    Generate();
}

// Returns without touching the envelope when there is no usable audio, so moving the knob before a
// file is loaded keeps the existing points.
void MEnvelopeGraphMenu::MSampleLevelAnalyzer::Generate()
{
    MEnvelope* envelope = Graph->Envelope;
    if (AudioDuration(Audio) <= 0 || envelope == nullptr)
        return;
    // One second between the marks at a detail of 0.01 comes to about 100 points; at 0.1, about
    // 10.
    EnvelopePointSources::PointList points = EnvelopePointSources::MeasureLevels(
        Audio, Start, End, Detail.Get(), EnvelopePointSources::Range(*envelope));
    EnvelopePointSources::CommitPoints(*envelope, points, true, kAnalyzerNoLimit);
    // Fired after the commit, so listeners see the new points.
    Graph->ExecuteOnChangeEvents();
    // This is the envelope graph's editor, not the waveform editor of this window, and it may be
    // null.
    if (Graph->Editor != nullptr)
        Graph->Editor->Invalidate();
}

void MEnvelopeGraphMenu::MSampleLevelAnalyzer::ActualiseSample()
{
    const double duration = AudioDuration(Audio);
    Editor->SetFlag(MControlFlags::Visible, duration > 0);
    if (duration > 0) {
        Picture.Audio = &Audio;
        // The picture renders into its own bitmap, which is cleared and flagged for regeneration
        // so that no part of the previous file's waveform remains.
        Picture.TargetBitmap = &Picture.Bitmap;
        Picture.Bitmap.Clear();
        Picture.Regenerate = 1;
        Editor->RangeMinX = 0;
        Editor->RangeMaxX = duration;
        // Limits both marks to the file: 2.5 seconds of audio lets them move from 0 to 2.5.
        for (MLineGraphVertical* mark : {&StartMark, &EndMark}) {
            mark->MinX = 0;
            mark->MaxX = duration;
        }
        TimeAxis.Initialize(0, duration, 0.1, 1.7e308);
        Editor->ActualiseState();
    }
    // Runs with or without audio, because showing or hiding the editor changes the space the
    // window needs.
    DetectMinimalSize();
    Initialize();
}

namespace EnvelopeMenuCommands {

// Runs the analyzer until it is closed and calls changed at most once, however often the points
// were rebuilt meanwhile. The decision rests on the envelope's Version differing from the number
// noted at the start.
void RunLevelAnalyzer(MControl& parent, MEnvelopeGraph& graph, const ChangedFunction& changed)
{
    const int32_t version = graph.Envelope != nullptr ? graph.Envelope->Version : 0;
    try {
        MEnvelopeGraphMenu::MSampleLevelAnalyzer window(parent, graph);
        window.DoModal();
    } catch (const MException& error) {
        MShowError(parent, MContent(error.message, MSet<char>(24)));
    }
    // Placed after the catch, so points committed before an error are still announced.
    if (graph.Envelope != nullptr && graph.Envelope->Version != version)
        changed(true);
}

} // namespace EnvelopeMenuCommands

void MEnvelopeGraphMenu::OnAnalyseAudio(MOnNotifyParams&)
{
    // The analyzer replaces envelope points that the menu's Points list borrows, so the callback
    // is bound to this menu.
    EnvelopeMenuCommands::RunLevelAnalyzer(*this, Graph, EnvelopeMenuCommands::RefillAndPublish(*this));
}
