// The text-entry add-ons in a shown dialog window, driven by scripted clicks: the piano's keys,
// the octave buttons and the tuning value button of frequency values; the note-length selector
// and tap tempo of time values on the virtual clock.

#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MPiano.h"
#include "gui/controls/MSelector.h"
#include "gui/values/MTempoSync.h"
#include "gui/values/MValueTextEditors.h"

#include "tests/gui/values/EditDialogSupport.h"
#include "tests/platform/headless/ButtonFixture.h"
#include "tests/platform/headless/GoldenSupport.h"

#include <stdexcept>

namespace {

/// The test dialog with its add-on panel filling it, to be made a window.
class WindowEditDialog : public TestEditDialog
{
public:
    WindowEditDialog(MControl& parent, const char* text) : TestEditDialog(parent, text)
    {
        (new MLayoutTop(*this))->Add(GetAddOnPanel());
    }
};

// Holds the steps the tests share: open a dialog for a value, find the add-on that the value put
// in it, click its controls, then compare the dialog's Text and its count of Writes.
class TextEditorAddOns : public ButtonFixture
{
protected:
    /// The dialog, shown before the value adds its add-on (as the value controls do).
    WindowEditDialog& OpenDialog(const char* text, MValue& value)
    {
        // The fixture's list owns the dialog. A later dialog moves only the pointers in that list,
        // so references returned earlier stay valid.
        windows.push_back(std::make_unique<WindowEditDialog>(module.GetDesktop(), text));
        auto& dialog = static_cast<WindowEditDialog&>(*windows.back());
        dialog.MakeWindow();
        dialog.Show();
        value.CustomizeTextEditor(dialog);
        // The clock moves on after the add-on is in place and before a test reads sizes or looks
        // for painted keys.
        system->AdvanceClock(1);
        return dialog;
    }
    /// The dialog's add-on of type T, which must be there.
    template <class T>
    T& AddOnOf(WindowEditDialog& dialog)
    {
        T* addOn = dialog.AddOn<T>();
        // A gtest ASSERT needs a function returning void, so a missing add-on is reported by
        // throwing, which ends the test before the null pointer is used.
        if (addOn == nullptr)
            throw std::runtime_error("the dialog has no such add-on");
        return *addOn;
    }
    /// Clicks a point of a control (control coordinates) and runs the queued events.
    void ClickAt(MControl& control, MVector2DT<int> point)
    {
        system->MoveMouseTo(control, point);
        system->Click();
        Drain();
    }
    void ClickCentre(MControl& control)
    {
        ClickOn(control);
        Drain();
    }
    /// A point of the piano on key (as last painted); fails when the key is not shown.
    MVector2DT<int> PointOfKey(MPiano& piano, int key)
    {
        // Scans row by row from the top left and takes the first hit, so no key geometry is
        // repeated here. If the key is missing, the failure is not fatal and the caller goes on to
        // click the origin.
        for (int y = 0; y < piano.Size.y; ++y)
            for (int x = 0; x < piano.Size.x; ++x)
                if (piano.HitKey({x, y}) == key)
                    return {x, y};
        ADD_FAILURE() << "key " << key << " is not shown";
        return {};
    }
    /// The panel's unnamed buttons: "Octave down", then "Octave up".
    std::vector<MButton*> OctaveButtons(WindowEditDialog& dialog)
    {
        std::vector<MButton*> buttons;
        MControl& panel = dialog.GetAddOnPanel();
        // The order is that of the panel's children, which the tests use as the index 0 or 1. The
        // tuning button has an ID, so it cannot slip in.
        for (int i = 0; i < panel.Children.GetCount(); ++i)
            if (auto* button = dynamic_cast<MButton*>(panel.Children[i]);
                button != nullptr && button->ID.IsEmpty())
                buttons.push_back(button);
        return buttons;
    }
};

} // namespace

TEST_F(TextEditorAddOns, PianoKeysAndOctaveButtonsWriteFrequencies)
{
    MValueFrequency value(MValueFrequency::Storage::Value(440), 20, 20000);
    WindowEditDialog& dialog = OpenDialog("440", value);
    auto* addOn = &AddOnOf<MValueFrequencyTextEditorPiano>(dialog);
    MPiano& piano = addOn->GetPiano();
    // Key 69 stands for the tuning frequency, 440 by default. Twelve keys up doubles it, which is
    // why key 81 gives 880 below.
    EXPECT_EQ(piano.GetSelected(), 69);
    EXPECT_GT(piano.Size.x, 100) << "the piano fills the add-on";
    EXPECT_EQ(dialog.Writes, 0) << "building the add-on writes nothing";

    ClickAt(piano, PointOfKey(piano, 81));
    EXPECT_EQ(piano.GetSelected(), 81);
    EXPECT_EQ(Utf8(dialog.Text), "880.0000");
    ClickAt(piano, PointOfKey(piano, 81));
    EXPECT_EQ(dialog.Writes, 1) << "the same key writes the same text again, which the edit ignores";
    // Another text is put in first, because a repeated write of 880.0000 over itself would not
    // show.
    dialog.Text = "1";
    ClickAt(piano, PointOfKey(piano, 81));
    EXPECT_EQ(Utf8(dialog.Text), "880.0000") << "every click writes, also on the selected key";

    const std::vector<MButton*> octaves = OctaveButtons(dialog);
    ASSERT_EQ(octaves.size(), 2u);
    struct Step
    {
        const char* before;
        int button; // 0 down, 1 up
        const char* after;
    };
    // Each step starts from its own text, and the result is not clamped: 15000 doubles to 30000,
    // above the maximum of 20000. The minimum of 20 is not applied to the reading: 0.00001 halves
    // to 0.0000, where 20 would have given 10. Text without a number reads as zero, and a unit is
    // understood, so 2 kHz halves to 1000.
    for (const Step& s :
         {Step{"880.0000", 0, "440.0000"}, Step{"15000", 1, "30000.0000"},
          Step{"30000.0000", 1, "40000.0000"}, // the reading clamps to 20000 first
          Step{"2 kHz", 0, "1000.0000"}, Step{"no number", 1, "0.0000"}, Step{"0.00001", 0, "0.0000"}}) {
        dialog.Text = s.before;
        ClickCentre(*octaves[static_cast<size_t>(s.button)]);
        EXPECT_EQ(Utf8(dialog.Text), s.after) << s.before;
    }
}

TEST_F(TextEditorAddOns, TheTuningButtonSetsTheFrequencyOfKey69)
{
    MValueFrequency value(MValueFrequency::Storage::Value(440), 20, 20000);
    WindowEditDialog& dialog = OpenDialog("440", value);
    auto* addOn = &AddOnOf<MValueFrequencyTextEditorPiano>(dialog);
    MValueButton* tuning = nullptr;
    for (int i = 0; i < dialog.GetAddOnPanel().Children.GetCount(); ++i)
        if (auto* button = dynamic_cast<MValueButton*>(dialog.GetAddOnPanel().Children[i]))
            tuning = button;
    ASSERT_NE(tuning, nullptr);
    EXPECT_EQ(tuning->ID.GetSTDString(), "Tuning");
    EXPECT_EQ(tuning->Value, &addOn->GetTuning()) << "the button edits the add-on's tuning value";

    // Up the wheel over the button, then the value text back through the same value.
    system->MoveMouseTo(*tuning);
    system->TurnWheel(3);
    Drain();
    // The wheel's step size is left open; the test asks only that the tuning rises and stays
    // within its limit.
    const double tuned = addOn->GetTuning().Get();
    EXPECT_GT(tuned, 440);
    EXPECT_LE(tuned, 480);
    // Key 69 plays the tuning itself, so the text must be the tuned value with four decimals, with
    // no key ratio involved.
    ClickAt(addOn->GetPiano(), PointOfKey(addOn->GetPiano(), 69));
    MStringT<60> expected;
    expected.InitializeFloat(tuned, 4);
    EXPECT_EQ(Utf8(dialog.Text), Utf8(expected));

    ASSERT_TRUE(addOn->GetTuning().SetText_("432"));
    ClickAt(addOn->GetPiano(), PointOfKey(addOn->GetPiano(), 69));
    EXPECT_EQ(Utf8(dialog.Text), "432.0000");
    // Text out of range is still accepted, so SetText_ returns true while the value stops at 480.
    ASSERT_TRUE(addOn->GetTuning().SetText_("999"));
    EXPECT_EQ(addOn->GetTuning().Get(), 480) << "the tuning keeps to 400..480";
}

TEST_F(TextEditorAddOns, SyncSelectorWritesNoteLengths)
{
    MValueTimeMSPower value(MValueTimeMSPower::Storage::Value(0.1), 0.0001, 10);
    WindowEditDialog& dialog = OpenDialog("1", value);
    auto* addOn = &AddOnOf<MValueTimeMSTextEditor>(dialog);
    MSelector& sync = addOn->GetSelector();
    // An index is three times the row plus the column, so 12 to 14 share a row and 15 starts the
    // next one.
    ASSERT_EQ(sync.GetItemCount(), 39);
    // Thirteen rows of triplet, plain and dotted length.
    EXPECT_EQ(sync.GetItem(14).Rect.top, sync.GetItem(12).Rect.top);
    EXPECT_GT(sync.GetItem(15).Rect.top, sync.GetItem(14).Rect.top);
    EXPECT_EQ(sync.GetItem(15).Rect.left, sync.GetItem(0).Rect.left);

    const auto centre = [&](int index) {
        const MRectT<int>& r = sync.GetItem(index).Rect;
        return MVector2DT<int>{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // Item 16 is selected from the start. The picks below begin with 14 so that 16 is a real
    // change when its turn comes.
    ClickAt(sync, centre(16));
    EXPECT_EQ(dialog.Writes, 0) << "the item already selected reports no change";
    struct Pick
    {
        int index;
        const char* text;
    };
    // The plain length of row 0 is 15.625 ms and doubles with each row; triplets take two thirds
    // of it and dotted lengths one and a half. Item 14 is dotted in row 4: 250 * 1.5 = 375. Item
    // 16 is plain in row 5: 500. Item 0 is 15.625 * 2 / 3 = 10.4167, and item 38 is 64000 * 1.5 =
    // 96000.
    for (const Pick& p :
         {Pick{14, "375.0000"}, Pick{16, "500.0000"}, Pick{0, "10.4167"}, Pick{38, "96000.0000"}}) {
        ClickAt(sync, centre(p.index));
        EXPECT_EQ(addOn->GetSync().GetIndex(), p.index);
        // Names is read one entry further on than the selector's index.
        EXPECT_EQ(Utf8(dialog.Text), p.text) << MTempoSyncFromShortest::Names[p.index + 1];
    }
}

TEST_F(TextEditorAddOns, TapTempoFromClicksOnTheVirtualClock)
{
    MValueTimeMSPower value(MValueTimeMSPower::Storage::Value(0.1), 0.0001, 10);
    WindowEditDialog& dialog = OpenDialog("1", value);
    auto* addOn = &AddOnOf<MValueTimeMSTextEditor>(dialog);
    MButton& tap = addOn->GetTapButton();
    EXPECT_GE(tap.Size.x, 150);
    std::vector<std::string> texts;
    for (const int after : {3000, 500, 500, 500, 3000, 400, 5, 600}) {
        system->AdvanceClock(after);
        // Read just before the click, so that "-" marks a tap that wrote nothing new.
        const int writes = dialog.Writes;
        ClickCentre(tap);
        texts.push_back(dialog.Writes != writes ? Utf8(dialog.Text) : "-");
    }
    // The first tap has nothing to measure from, and the pause of 3000 ms starts a new series.
    // Further taps at 500 ms leave the result as it is, so they count no write. The tap after 5 ms
    // takes the place of the one before it, stretching 400 to 405. The last result is the mean of
    // 405 and 600, 502.5, shown as 502.
    EXPECT_EQ(texts, (std::vector<std::string>{"-", "500 ms", "-", "-", "-", "400 ms", "405 ms", "502 ms"}));
}

TEST_F(TextEditorAddOns, GoldenPicturesOfBothAddOns)
{
    // The colours are set before either dialog opens, since the stored pictures depend on them.
    style.Backgrounds[MControlType::Window] = MColor(236, 236, 232, 255);
    style.Backgrounds[MControlType::Button] = MColor(196, 206, 222, 255);
    style.ShapeColour = MColor(40, 70, 120, 255);
    MValueFrequency frequency(MValueFrequency::Storage::Value(440), 20, 20000);
    WindowEditDialog& piano = OpenDialog("1 kHz", frequency);
    ExpectGoldenPicture(*system, piano, "addon_frequency");
    MValueTimeMSPower time(MValueTimeMSPower::Storage::Value(0.1), 0.0001, 10);
    // The first dialog stays open; each picture is taken of the dialog passed in.
    WindowEditDialog& sync = OpenDialog("1", time);
    ExpectGoldenPicture(*system, sync, "addon_time");
}
