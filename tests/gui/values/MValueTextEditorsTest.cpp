// The text-entry add-ons of frequency and time values: which values attach them, the note
// keyboard's frequencies, octave steps, tempo-synced note lengths and tap tempo.
#include "gui/values/MValueTextEditors.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MPiano.h"
#include "gui/controls/MSelector.h"
#include "gui/values/MTempoSync.h"
#include "kernel/MEventProcessor.h"

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/values/EditDialogSupport.h"
#include "tests/gui/values/ValueTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The test framework builds a new fixture for each test, so gui exists before the dialogs in a
// test body and is destroyed after them.
struct TextEditors : ::testing::Test
{
    GuiTestModule gui;
};

// What a click on a key does: the piano selects it, then its click runs the add-on's handler.
void ClickKey(MValueFrequencyTextEditorPiano& addOn, int key)
{
    // The selection has to come first: the parameters name no key, so the handler can learn it
    // only from the piano.
    addOn.GetPiano().SetSelected(MTypeStorage<int, int>::Value(key), 0);
    MOnNotifyParams params;
    addOn.OnNoteChange(params);
}

// A click on the panel's "Octave down" (direction below 0) or "Octave up" button.
void ClickOctave(TestEditDialog& dialog, int direction)
{
    // The octave buttons are recognised by their empty ID among the direct children of the panel,
    // and the first of them is taken as "Octave down". Another button without an ID would break
    // the count check below.
    MControl& panel = dialog.GetAddOnPanel();
    std::vector<MButton*> octaves;
    for (int i = 0; i < panel.Children.GetCount(); ++i)
        if (auto* button = dynamic_cast<MButton*>(panel.Children[i]);
            button != nullptr && button->ID.IsEmpty())
            octaves.push_back(button);
    ASSERT_EQ(octaves.size(), 2u);
    MOnClickParams params;
    // The handler gets no direction; it has to tell the two buttons apart by the control that was
    // clicked.
    params.control = octaves[direction < 0 ? 0 : 1];
    dialog.AddOn<MValueFrequencyTextEditorPiano>()->OnOctaveChange(params);
}

} // namespace

TEST_F(TextEditors, FrequencyValuesReachingTheAudibleBandGetTheKeyboard)
{
    struct Case
    {
        double minimum, maximum;
        bool piano;
    };
    // The range must overlap 20..20000 Hz by more than an end point: 10..25 gets the keyboard,
    // while 20000..30000 and 1..20 touch the band at one frequency and get none.
    for (const Case& c : {Case{20, 20000, true}, Case{10, 25, true}, Case{20000, 30000, false},
                          Case{1, 20, false}, Case{1, 19.5, false}}) {
        TestEditDialog dialog(gui.Desktop(), "440");
        MValueFrequencyLinear value(MValueFrequencyLinear::Storage::Value(c.minimum), c.minimum, c.maximum);
        value.CustomizeTextEditor(dialog);
        EXPECT_EQ(dialog.AddOn<MValueFrequencyTextEditorPiano>() != nullptr, c.piano)
            << c.minimum << ".." << c.maximum;

        TestEditDialog logDialog(gui.Desktop(), "440");
        // The same bounds as logarithms, which must lead to the same choice.
        MValueFrequencyLog logarithmic(MValueFrequencyLog::Storage::Value(2), std::log10(c.minimum),
                                       std::log10(c.maximum));
        logarithmic.CustomizeTextEditor(logDialog);
        // 10^log10(20) is a hair above 20: the logarithmic bound at exactly 20 Hz is left out.
        if (c.maximum != 20) {
            EXPECT_EQ(logDialog.AddOn<MValueFrequencyTextEditorPiano>() != nullptr, c.piano);
        }
    }
    TestEditDialog dialog(gui.Desktop(), "1");
    MValueFrequency frequency(MValueFrequency::Storage::Value(440), 20, 20000);
    frequency.CustomizeTextEditor(dialog); // the log scale inherits the linear frequency's add-on
    ASSERT_NE(dialog.AddOn<MValueFrequencyTextEditorPiano>(), nullptr);
    EXPECT_EQ(dialog.AddOn<MValueFrequencyTextEditorPiano>()->GetHighest(), 20000);
    // Attaching the add-on leaves the text of the edit alone.
    EXPECT_EQ(dialog.Writes, 0);

    TestEditDialog timeDialog(gui.Desktop(), "1");
    MValueTimeMSPower time(MValueTimeMSPower::Storage::Value(0.1), 0.0001, 1);
    time.CustomizeTextEditor(timeDialog);
    EXPECT_NE(timeDialog.AddOn<MValueTimeMSTextEditor>(), nullptr);
    MValueVolume volume(MValueVolume::Storage::Value(1), 0, 1);
    TestEditDialog volumeDialog(gui.Desktop(), "1");
    volume.CustomizeTextEditor(volumeDialog);
    // A volume attaches nothing, so the panel stays empty.
    EXPECT_EQ(volumeDialog.GetAddOnPanel().Children.GetCount(), 0);
}

TEST_F(TextEditors, TheKeyboardOpensAtTheEditsNote)
{
    // Key 69 is 440 Hz and twelve keys make an octave: 69 + 12 * log2(1000 / 440) = 83.2 selects
    // 83. Results outside 0..127 take the nearest end, as 99999 and 0.5 do. A text without a
    // number and a negative frequency, which has no logarithm, select key 0.
    for (const auto& [text, key] : {std::pair{"1 kHz", 83},
                                    {"no number", 0},
                                    {"440", 69},
                                    {"880 Hz", 81},
                                    {"99999", 127},
                                    {"0.5", 0},
                                    {"-20", 0}}) {
        TestEditDialog dialog(gui.Desktop(), text);
        auto* piano = new MValueFrequencyTextEditorPiano(dialog, 20, 20000);
        EXPECT_EQ(piano->GetPiano().GetSelected(), key) << text;
    }
}

TEST_F(TextEditors, KeysAndOctavesWriteFrequencies)
{
    TestEditDialog dialog(gui.Desktop(), "440");
    // Constructing the add-on is enough to attach it: ClickOctave finds it through the dialog.
    MValueFrequencyTextEditorPiano& piano = *new MValueFrequencyTextEditorPiano(dialog, 20, 20000);
    // 81 is twelve keys above 69, so the frequency is 440 * 2.
    ClickKey(piano, 81);
    EXPECT_EQ(Utf8(dialog.Text), "880.0000");
    ClickOctave(dialog, -1);
    EXPECT_EQ(Utf8(dialog.Text), "440.0000");
    dialog.Text = "15000";
    // The result is not clamped: 15000 doubles to 30000, above the highest frequency of 20000.
    ClickOctave(dialog, 1);
    EXPECT_EQ(Utf8(dialog.Text), "30000.0000");
    ClickOctave(dialog, 1); // the reading clamps to 20000 first
    EXPECT_EQ(Utf8(dialog.Text), "40000.0000");
    dialog.Text = "2 kHz";
    EXPECT_DOUBLE_EQ(piano.GetFrequency(), 2000);

    // The tuning is the frequency of key 69 and works in both directions: the key writes 432, and
    // 864 is found an octave higher at key 81.
    piano.GetTuning().Set(432);
    ClickKey(piano, 69);
    EXPECT_EQ(Utf8(dialog.Text), "432.0000");
    dialog.Text = "864";
    // The text was set directly, so the keyboard has to be told to follow it.
    piano.SelectKeyOfText();
    EXPECT_EQ(piano.GetPiano().GetSelected(), 81);
    EXPECT_EQ(piano.GetTuning().GetMinimum(), 400);
    EXPECT_EQ(piano.GetTuning().GetMaximum(), 480);
}

TEST_F(TextEditors, NoteLengthsAtTheGlobalTempo)
{
    TestEditDialog dialog(gui.Desktop(), "1");
    MValueTimeMSTextEditor& editor = *new MValueTimeMSTextEditor(dialog);
    EXPECT_EQ(dialog.Writes, 0);
    EXPECT_EQ(editor.GetSync().GetIndex(), 16);
    EXPECT_EQ(editor.GetSync().GetAvailableValueCount(), 39);
    EXPECT_EQ(editor.GetSelector().GetItemCount(), 39);
    EXPECT_EQ(editor.GetSelector().GetSelected(), 16);
    // The item already shown: the selector reports no change, so nothing is written.
    editor.GetSelector().SetSelected(MTypeStorage<int, int>::Value(16), 1);
    // A notification could still be waiting in the queue, so the events are run before the writes
    // are counted.
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(dialog.Writes, 0);
    // The texts below hold at this tempo only. At 120 beats a minute a quarter note lasts 500 ms
    // and a whole note 2000 ms.
    ASSERT_EQ(MMIDIState::GlobalTempo, 120.0);
    // D multiplies the length by 1.5 and T by 2/3: 1/4 D is 750 ms, 1/128 T is 2000 / 128 * 2/3 =
    // 10.4167 ms, and 32 D is 32 * 2000 * 1.5 = 96000 ms.
    for (const auto& [name, text] : {std::pair{"1/8 D", "375.0000"},
                                     {"1/4", "500.0000"},
                                     {"1/4 D", "750.0000"},
                                     {"1/4 T", "333.3333"},
                                     {"1/128 T", "10.4167"},
                                     {"32 D", "96000.0000"}}) {
        MValueStaticStringList& sync = editor.GetSync();
        ASSERT_TRUE(sync.SetText_(name));
        MOnNotifyParams params;
        // The handler is called directly after the change of the sync value, so this check does
        // not depend on the event queue.
        editor.OnSyncChange(params);
        EXPECT_EQ(Utf8(dialog.Text), text) << name;
    }
}

TEST_F(TextEditors, TapTempoWritesTheMeanInterval)
{
    TestEditDialog dialog(gui.Desktop(), "1");
    MValueTimeMSTextEditor& editor = *new MValueTimeMSTextEditor(dialog);
    int64_t now = 100000;
    std::vector<std::string> texts;
    // Moves the clock on by the given milliseconds and taps. The old text stays in the dialog when
    // a tap writes nothing, so the count of writes decides whether the text or "-" is recorded.
    auto tap = [&](int64_t after) {
        now += after;
        const int writes = dialog.Writes;
        editor.Tap(now);
        texts.push_back(dialog.Writes != writes ? Utf8(dialog.Text) : "-");
    };
    tap(0);
    tap(500);
    // The mean is still 500 ms, so this tap and the next one write nothing.
    tap(500);
    tap(500);
    tap(3000); // a pause starts a new series
    tap(400);
    tap(5); // a bounce is not counted, but the text is written with the longer span
    // The span of the series is now 400 + 5 + 600 = 1005 ms. With the bounce left out it covers
    // two intervals, so the mean is 502.5, written as 502 ms.
    tap(600);
    EXPECT_EQ(texts, (std::vector<std::string>{"-", "500 ms", "-", "-", "-", "400 ms", "405 ms", "502 ms"}));

    // The first tap starts a series however early the clock is: it is not measured against 0.
    MValueTimeMSTextEditor& early = *new MValueTimeMSTextEditor(dialog);
    const int writes = dialog.Writes;
    // Measured against 0 this would be an interval of 1000 ms, short enough to pass for a real
    // one.
    early.Tap(1000);
    EXPECT_EQ(dialog.Writes, writes);
    early.Tap(1500);
    EXPECT_EQ(Utf8(dialog.Text), "500 ms");
}
