#pragma once

#include "gui/dialogs/MEditTextDialog.h"
#include "gui/layouts/MContainers.h"
#include "gui/values/MValueList.h"
#include "gui/values/MValueUnits.h"

#include <cstdint>
#include <memory>
#include <optional>

class MButton;
class MPiano;
class MSelector;
class MValueButton;

/// The text-entry add-on of frequency values, a container in the dialog's add-on panel: a piano
/// whose clicked key writes that note's frequency into the dialog's edit; beside it on the
/// panel a "Tuning" value button for the frequency of key 69 and the "Octave down" and "Octave
/// up" buttons. It touches only the edit's text. Owns its tuning value; the piano is its child,
/// the tuning button, its label and the octave buttons are the panel's. GUI thread only.
class MValueFrequencyTextEditorPiano : public MContainer
{
public:
    MValueFrequencyTextEditorPiano(MEditTextDialog& dialog, double lowest, double highest);
    ~MValueFrequencyTextEditorPiano() override;

    /// The frequency the edit's text states, in Hz, kept to 0.00001..20000.
    double GetFrequency() const;
    /// The piano's click: writes the selected key's frequency (every click, also on the
    /// selected key).
    void OnNoteChange(MOnNotifyParams& params);
    /// An octave button's click: doubles (its tag 0 above 0) or halves the edit's frequency.
    void OnOctaveChange(MOnClickParams& params);
    /// Selects the key of the edit's frequency on the piano and scrolls it into view.
    void SelectKeyOfText();
    /// The saved state, then the key of the edit's frequency again.
    void LoadState(MXmlItem& state) override;

    MPiano& GetPiano() { return *mPiano; }
    MValueFrequency& GetTuning() { return *mTuning; }
    double GetLowest() const { return mLowest; }
    double GetHighest() const { return mHighest; }

private:
    double mLowest;
    double mHighest;
    MEditTextDialog* mDialog;
    MPiano* mPiano = nullptr;
    std::unique_ptr<MValueFrequency> mTuning;
};

/// The text-entry add-on of time values, a container in the dialog's add-on panel: a "Sync"
/// selector of note lengths that writes the length of the chosen note at the current tempo,
/// and a "Tap" button that writes the mean interval of the user's taps. Owns its sync value;
/// the selector, its label and the button are its children. GUI thread only.
class MValueTimeMSTextEditor : public MContainer
{
public:
    explicit MValueTimeMSTextEditor(MEditTextDialog& dialog);
    ~MValueTimeMSTextEditor() override;

    /// The selector's change: writes the length of the selected note at the global tempo.
    void OnSyncChange(MOnNotifyParams& params);
    /// The "Tap" button's click: one tap at the window system's clock.
    void OnTap(MOnNotifyParams& params);
    /// One tap at nowMs: a pause over 2000 ms starts a series, taps under 10 ms apart are not
    /// counted, and from the second tap on the mean interval is written as "N ms".
    void Tap(int64_t nowMs);

    MValueStaticStringList& GetSync() { return *mSync; }
    MSelector& GetSelector() { return *mSelector; }
    MButton& GetTapButton() { return *mTapButton; }

private:
    MEditTextDialog* mDialog;
    std::unique_ptr<MValueStaticStringList> mSync;
    MSelector* mSelector = nullptr;
    MButton* mTapButton = nullptr;
    /// Empty until the first tap: a clock near 0 is no earlier tap.
    std::optional<int64_t> mLastTapMs;
    int64_t mSeriesStartMs = 0;
    int32_t mTapCount = 0;
};
