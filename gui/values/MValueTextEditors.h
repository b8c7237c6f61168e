#pragma once

#include "gui/core/MControl.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "gui/values/MValueList.h"
#include "gui/values/MValueUnits.h"

#include <cstdint>
#include <memory>

/// The text-entry add-on of frequency values: a note keyboard whose clicked key writes that
/// note's frequency into the dialog's edit, octave up and down, and the tuning of key 69. It
/// touches only the edit's text. Until the piano and button controls exist, the key and the
/// octave buttons are reached through ClickKey and ClickOctave.
class MValueFrequencyTextEditorPiano : public MControl
{
public:
    MValueFrequencyTextEditorPiano(MEditTextDialog& dialog, double lowest, double highest);
    ~MValueFrequencyTextEditorPiano() override;

    /// The frequency the edit's text states, in Hz, kept to 0.00001..20000.
    double GetFrequency() const;
    /// Writes the selected key's frequency (every click, also on the selected key).
    void OnNoteChange();
    /// Doubles (direction above 0) or halves the edit's frequency.
    void OnOctaveChange(int direction);
    /// Selects the key of the edit's frequency again.
    void SelectKeyOfText();

    /// A click on a key: selects it and writes its frequency.
    void ClickKey(int key);
    int GetSelectedKey() const { return mSelectedKey; }
    MValueFrequency& GetTuning() { return *mTuning; }
    double GetLowest() const { return mLowest; }
    double GetHighest() const { return mHighest; }

private:
    double mLowest;
    double mHighest;
    MEditTextDialog* mDialog;
    int mSelectedKey = 0;
    std::unique_ptr<MValueFrequency> mTuning;
};

/// The text-entry add-on of time values: a selector of note lengths that writes the length of
/// the chosen note at the current tempo, and tap tempo that writes the mean interval of the
/// user's taps. Until the selector and button controls exist, a pick and a tap are reached
/// through PickSync and OnTap.
class MValueTimeMSTextEditor : public MControl
{
public:
    explicit MValueTimeMSTextEditor(MEditTextDialog& dialog);
    ~MValueTimeMSTextEditor() override;

    /// Writes the length of the selected note at the global tempo.
    void OnSyncChange();
    /// One tap at the window system's clock (a steady clock without one).
    void OnTap();
    /// One tap at the given time in milliseconds.
    void Tap(int64_t nowMs);

    /// A pick in the selector: selects the entry and writes its length when it changed.
    void PickSync(int index);
    MValueStaticStringList& GetSync() { return *mSync; }

private:
    MEditTextDialog* mDialog;
    std::unique_ptr<MValueStaticStringList> mSync;
    int64_t mLastTapMs = 0;
    int64_t mSeriesStartMs = 0;
    int32_t mTapCount = 0;
};
