#include "gui/values/MValueTextEditors.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MPiano.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/core/MControlHelpers.h"
#include "gui/core/MControlTypes.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MLayoutSide.h"
#include "gui/values/MTempoSync.h"
#include "kernel/MUnitTexts.h"

#include <cmath>

double MMIDIState::GlobalTempo = 120.0;

const char* const MTempoSyncFromShortest::Names[40] = {
    "Off",    "1/128 T", "1/128",  "1/128 D", "1/64 T", "1/64",  "1/64 D", "1/32 T", "1/32",  "1/32 D",
    "1/16 T", "1/16",    "1/16 D", "1/8 T",   "1/8",    "1/8 D", "1/4 T",  "1/4",    "1/4 D", "1/2 T",
    "1/2",    "1/2 D",   "1 T",    "1",       "1 D",    "2 T",   "2",      "2 D",    "4 T",   "4",
    "4 D",    "8 T",     "8",      "8 D",     "16 T",   "16",    "16 D",   "32 T",   "32",    "32 D"};

const double MTempoSyncFromShortest::Values[13] = {128, 64,  32,   16,    8,      4,      2,
                                                   1,   0.5, 0.25, 0.125, 0.0625, 0.03125};

namespace {

MStringT<60> FourDecimals(double value)
{
    MStringT<60> text;
    text.InitializeFloat(value, 4);
    return text;
}

// A dialog already on screen lays itself out again around its new add-on.
void ReinitializeDialog(MEditTextDialog& dialog)
{
    if (dialog.Window == nullptr || !dialog.Window->HasFlag(MControlFlags::WindowInitialized))
        return;
    if (dialog.Window == &dialog) {
        // The first initialisation detects only sizes not detected yet: the dialog's own
        // no longer holds with the add-on in it.
        dialog.SetFlag(MControlFlags::MinimalSizeDetected, false);
        dialog.FirstInitialize();
    } else if (dialog.HasFlag(MControlFlags::Visible)) {
        dialog.Invalidate();
        dialog.InitializeAllControls();
    }
}

} // namespace

MValueFrequencyTextEditorPiano::MValueFrequencyTextEditorPiano(MEditTextDialog& dialog, double lowest,
                                                               double highest)
    : MContainer(dialog.GetAddOnPanel(), "NoteToFrequency"), mLowest(lowest), mHighest(highest),
      mDialog(&dialog),
      mTuning(std::make_unique<MValueFrequency>(MValueFrequency::Storage::Value(440), 400, 480))
{
    mPiano = new MPiano(*this, "Piano", MPianoScrollMode::Zoomer);
    SetClientLayout(mPiano);
    mPiano->OnClick.Add(this, &MValueFrequencyTextEditorPiano::OnNoteChange);
    SelectKeyOfText();

    MControl& panel = dialog.GetAddOnPanel();
    (new MLayoutTop(panel))->Add(*this);
    new MLayoutTop(panel);
    auto* tuning = new MValueButton(panel, "Tuning", mTuning.get(), 0);
    panel.CreateLabelForControl<MLabel>(MContent("Tuning", MSet<char>(MContent::kValueTextFlags)), *tuning);
    for (const auto& [text, direction] : {std::pair{"Octave down", -1}, std::pair{"Octave up", 1}}) {
        auto* octave = new MButton(panel, MStringT<60>(), MContent(MStringT<60>(text), MSet<char>(25)));
        panel.Layouts[panel.Layouts.GetCount() - 1]->Add(*octave);
        octave->Tags.Set(0).SetNumber(direction);
        octave->OnButtonClick.Add(this, &MValueFrequencyTextEditorPiano::OnOctaveChange);
    }
    ReinitializeDialog(dialog);
}

MValueFrequencyTextEditorPiano::~MValueFrequencyTextEditorPiano() = default;

double MValueFrequencyTextEditorPiano::GetFrequency() const
{
    // MSTRINGTOFREQUENCY reads the leading number and multiplies by 1000 for "kHz" anywhere.
    const double hertz = MSTRINGTOFREQUENCY(mDialog->GetEditText());
    if (!(hertz >= 0.00001))
        return 0.00001;
    return hertz > 20000 ? 20000 : hertz;
}

void MValueFrequencyTextEditorPiano::SelectKeyOfText()
{
    const double hertz = GetFrequency();
    const double key = hertz >= 1 ? 17.31234049066756 * std::log(hertz / mTuning->Get()) + 69 : -1;
    const double nearest = std::nearbyint(key);
    const int selected = static_cast<int>(nearest < 0 ? 0 : (nearest > 127 ? 127 : nearest));
    mPiano->SetSelected(MTypeStorage<int, int>::Value(selected), 1);
    mPiano->PianoFlags |= MPiano::EnsureSelectedVisible;
    mPiano->SetFlag2(MControlFlags2::EnableSaveState, false);
}

void MValueFrequencyTextEditorPiano::LoadState(MXmlItem& state)
{
    MControl::LoadState(state);
    SelectKeyOfText();
}

void MValueFrequencyTextEditorPiano::OnNoteChange(MOnNotifyParams&)
{
    const double hertz = std::pow(2.0, (mPiano->GetSelected() - 69) * 0.08333333333333333) * mTuning->Get();
    mDialog->SetEditText(FourDecimals(hertz));
}

void MValueFrequencyTextEditorPiano::OnOctaveChange(MOnClickParams& params)
{
    const MAttachedValue* direction = params.GetControl()->Tags.Find(0);
    const double factor = direction != nullptr && direction->GetNumber() > 0 ? 2.0 : 0.5;
    mDialog->SetEditText(FourDecimals(GetFrequency() * factor));
}

MValueTimeMSTextEditor::MValueTimeMSTextEditor(MEditTextDialog& dialog)
    : MContainer(dialog.GetAddOnPanel(), "NoteToFrequency"), mDialog(&dialog),
      mSync(std::make_unique<MValueStaticStringList>(MTypeStorage<int, int>::Value(16),
                                                     MTempoSyncFromShortest::Names + 1, 39))
{
    new MLayoutTop(*this);
    mSelector = new MSelector(*this, "Sync", mSync.get(), 0, 1);
    CreateLabelForControl<MLabel>(MContent("Sync", MSet<char>(MContent::kValueTextFlags)), *mSelector);
    mSelector->Columns = 3;
    mSelector->SelectorFlags |= MSelector::GridMode;
    mSelector->OnChange.Add(this, &MValueTimeMSTextEditor::OnSyncChange);

    mTapButton = new MButton(*this, "Tap", MContent("Tap", MSet<char>(25)));
    Layouts[Layouts.GetCount() - 1]->Add(*mTapButton);
    mTapButton->LayoutRatio.x = 0;
    mTapButton->MinClientSize.x = 150;
    mTapButton->Font = MStdFont::Large1;
    mTapButton->OnButtonClick.Add(this, &MValueTimeMSTextEditor::OnTap);

    (new MLayoutTop(dialog.GetAddOnPanel()))->Add(*this);
    ReinitializeDialog(dialog);
}

MValueTimeMSTextEditor::~MValueTimeMSTextEditor() = default;

void MValueTimeMSTextEditor::OnSyncChange(MOnNotifyParams&)
{
    const int index = mSync->GetIndex();
    if (index < 0 || index >= 39)
        return;
    const double tempo = MMIDIState::GlobalTempo;
    if (!(tempo >= 0))
        return;
    double notes = MTempoSyncFromShortest::Values[index / 3];
    if (index % 3 == 0)
        notes *= 1.5;
    else if (index % 3 == 2)
        notes *= 0.6666666666666666;
    mDialog->SetEditText(FourDecimals(240000 / (notes * tempo)));
}

void MValueTimeMSTextEditor::OnTap(MOnNotifyParams&)
{
    Tap(MWindows::GetTimeMs());
}

void MValueTimeMSTextEditor::Tap(int64_t nowMs)
{
    const int64_t last = mLastTapMs.value_or(nowMs);
    const int64_t span = nowMs > last ? nowMs - last : last - nowMs;
    if (!mLastTapMs.has_value() || span > 2000) {
        mSeriesStartMs = nowMs;
        mTapCount = 0;
        mLastTapMs = nowMs;
        return;
    }
    if (span >= 10)
        ++mTapCount;
    mLastTapMs = nowMs;
    if (mTapCount > 0) {
        MStringT<60> text;
        text.InitializeInt((nowMs - mSeriesStartMs) / mTapCount, 10, 0, u' ');
        mDialog->SetEditText(MStringFormatter("{0} ms").arg(text));
    }
}
