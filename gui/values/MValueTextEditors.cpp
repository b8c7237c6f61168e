#include "gui/values/MValueTextEditors.h"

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
        dialog.FirstInitialize();
    } else if (dialog.HasFlag(MControlFlags::Visible)) {
        dialog.Invalidate();
        dialog.InitializeAllControls();
    }
}

} // namespace

MValueFrequencyTextEditorPiano::MValueFrequencyTextEditorPiano(MEditTextDialog& dialog, double lowest,
                                                               double highest)
    : MControl(dialog.GetAddOnPanel(), "NoteToFrequency"), mLowest(lowest), mHighest(highest),
      mDialog(&dialog),
      mTuning(std::make_unique<MValueFrequency>(MValueFrequency::Storage::Value(440), 400, 480))
{
    SelectKeyOfText();
    MControl& panel = dialog.GetAddOnPanel();
    (new MLayoutTop(panel))->Add(*this);
    new MLayoutTop(panel);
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
    mSelectedKey = static_cast<int>(nearest < 0 ? 0 : (nearest > 127 ? 127 : nearest));
}

void MValueFrequencyTextEditorPiano::OnNoteChange()
{
    const double hertz = std::pow(2.0, (mSelectedKey - 69) * 0.08333333333333333) * mTuning->Get();
    mDialog->SetEditText(FourDecimals(hertz));
}

void MValueFrequencyTextEditorPiano::OnOctaveChange(int direction)
{
    mDialog->SetEditText(FourDecimals(GetFrequency() * (direction > 0 ? 2.0 : 0.5)));
}

void MValueFrequencyTextEditorPiano::ClickKey(int key)
{
    mSelectedKey = key < 0 ? 0 : (key > 127 ? 127 : key);
    OnNoteChange();
}

MValueTimeMSTextEditor::MValueTimeMSTextEditor(MEditTextDialog& dialog)
    : MControl(dialog.GetAddOnPanel(), "NoteToFrequency"), mDialog(&dialog),
      mSync(std::make_unique<MValueStaticStringList>(MTypeStorage<int, int>::Value(16),
                                                     MTempoSyncFromShortest::Names + 1, 39))
{
    new MLayoutTop(*this);
    (new MLayoutTop(dialog.GetAddOnPanel()))->Add(*this);
    ReinitializeDialog(dialog);
}

MValueTimeMSTextEditor::~MValueTimeMSTextEditor() = default;

void MValueTimeMSTextEditor::OnSyncChange()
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

void MValueTimeMSTextEditor::PickSync(int index)
{
    if (mSync->SetAvailableValue(index))
        OnSyncChange();
}

void MValueTimeMSTextEditor::OnTap()
{
    Tap(MWindows::GetTimeMs());
}

void MValueTimeMSTextEditor::Tap(int64_t nowMs)
{
    const int64_t span = nowMs > mLastTapMs ? nowMs - mLastTapMs : mLastTapMs - nowMs;
    if (span > 2000) {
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
