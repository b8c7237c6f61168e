/*
 * Exercises the progress window and the wrapper that forwards to a window, a bar and a text. Each
 * bar has a stored value of its own, while the value it displays also includes the share done by
 * the bar below it, so the tests read GetStoredValue or ProgressValue depending on which they
 * mean. Setters take a final argument that forces a repaint, and unforced ones are throttled.
 * Elapsed time comes from the simulated clock, which makes the statistics texts exact.
 */
#include "gui/dialogs/MProgressWindow.h"
#include "gui/controls/MProgressBar.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/dialogs/MProgressWindowOrBar.h"
#include "kernel/MException.h"

#include "tests/platform/headless/DialogFixture.h"

#include <memory>

namespace {

class ProgressWindows : public DialogFixture
{
protected:
    // Bars run from 0 to 10, so one unit is a tenth of a bar. The caller owns the window, which is
    // destroyed with the returned pointer.
    std::unique_ptr<MProgressWindow> Open(int bars, char cancellable = 1)
    {
        auto window = std::make_unique<MProgressWindow>(*owner, MContent("Copying", 24), 0.0, 10.0, 0.0,
                                                        cancellable, bars, "Install");
        window->Show();
        return window;
    }
    // Reads the headless system's record for the window, so it counts updates that reached the
    // platform layer.
    int Updates(MControl& window) { return system->GetRecord(window)->UpdateCount; }
    static std::string StatisticsOf(MProgressWindow& w)
    {
        return w.Statistics->Content.GetText().GetSTDString();
    }
    // Clicks Cancel and answers the question with Yes (or No).
    void ConfirmCancel(MProgressWindow& w, bool yes)
    {
        // The answer has to be prepared first, because the click on Cancel brings up the question.
        InModal<MMessageDialogWindow>([this, yes](MWindowSystemHeadless&, MMessageDialogWindow& box) {
            EXPECT_EQ(box.DefaultButton, 1); // No is the default answer
            ClickOn(*box.Buttons[yes ? 0 : 1]);
        });
        ClickOn(*w.CancelButton);
        Drain();
        // A step left over would mean that the question never appeared and the checks inside the
        // lambda never ran.
        EXPECT_EQ(system->GetScriptStepCount(), 0);
    }
};

TEST_F(ProgressWindows, TheBarCountIsKeptToOneToFourAndTheLayoutFollows)
{
    auto w = Open(2);
    EXPECT_EQ(w->CaptionText.GetSTDString(), "Install");
    EXPECT_FALSE(w->HasFlag(MControlFlags::CloseOnEscape));
    // The requests go up and down again, so bars shown by one count must be hidden by the next:
    // after 9 shows four, 3 hides the last.
    for (const auto& [asked, shown] : {std::pair{0, 1}, std::pair{9, 4}, std::pair{3, 3}, std::pair{-2, 1}}) {
        w->SetProgressBarCount(asked);
        EXPECT_EQ(w->GetProgressBarCount(), shown);
        // All four bars and lines exist whatever the count is; only their Visible flag changes.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(w->Bars[i]->HasFlag(MControlFlags::Visible), i < shown) << asked << " " << i;
            EXPECT_EQ(w->Lines[i]->HasFlag(MControlFlags::Visible), i < shown);
        }
    }
    // An empty title gives the default text and no caption, and a cancellable argument of 0 hides
    // the button.
    MProgressWindow untitled(*owner, MContent("x", 24), 0, 1, 0, 0, 1, "");
    EXPECT_EQ(untitled.CaptionText.GetSTDString(), "Wait please...");
    EXPECT_EQ(untitled.CaptionType, MCaptionType::None);
    EXPECT_FALSE(untitled.CancelButton->HasFlag(MControlFlags::Visible));
}

TEST_F(ProgressWindows, NestedBarsAddTheShareOfTheBarBelow)
{
    auto w = Open(3);
    w->Set(3, 0, 1);
    // The bar below fills one unit of the bar above: 5 of 10 is half, so bar 0 shows 3 + 0.5.
    w->Set(5, 1, 1);
    EXPECT_DOUBLE_EQ(w->Bars[0]->ProgressValue, 3.5);
    EXPECT_DOUBLE_EQ(w->Bars[1]->ProgressValue, 5.0);
    w->Set(5, 2, 1); // half of bar 2: bar 1 shows 5.5, bar 0 3.55
    EXPECT_DOUBLE_EQ(w->Bars[1]->ProgressValue, 5.5);
    EXPECT_DOUBLE_EQ(w->Bars[0]->ProgressValue, 3.55);
    // Setting a bar resets every deeper one to its minimum.
    w->Set(4, 0, 1);
    EXPECT_EQ(w->GetStoredValue(1), 0);
    EXPECT_EQ(w->GetStoredValue(2), 0);
    EXPECT_DOUBLE_EQ(w->Bars[0]->ProgressValue, 4.0);
    // Values are clamped; Increase adds to the stored value.
    w->Set(25, 1, 1);
    EXPECT_EQ(w->GetStoredValue(1), 10);
    // The clamp applies to the sum: 10 - 30 = -20 becomes the minimum, 0.
    w->Increase(-30, 1, 1);
    EXPECT_EQ(w->GetStoredValue(1), 0);
    w->SetAll(MContent("Step", 24), 0, 4, 1, 1, 1); // bar 1 over 0..4 at 1: a quarter
    EXPECT_DOUBLE_EQ(w->Bars[0]->ProgressValue, 4.25);
    EXPECT_EQ(w->Lines[1]->Content.GetText().GetSTDString(), "Step");
}

TEST_F(ProgressWindows, StatisticsRunOnTheOneSecondTimerAndRestartAtTheMinimum)
{
    auto w = Open(2);
    system->AdvanceClock(5000);
    // At no progress there is nothing to extrapolate from, so the last two fields stay blank.
    EXPECT_EQ(StatisticsOf(*w), "Elapsed: 0 min, 5 sec\nEstimated: \nRemaining: ");
    w->Set(2.5, 0, 1); // a quarter after 5 s
    // The estimate is elapsed time over the ratio done, 5 / 0.25 = 20 s, and the remainder is 20 -
    // 5 = 15 s.
    EXPECT_EQ(StatisticsOf(*w), "Elapsed: 0 min, 5 sec\nEstimated: 0 min, 20 sec\nRemaining: 0 min, 15 sec");
    // No setter is called here, so the timer alone rewrites the text: 6 / 0.25 = 24, and 24 - 6 =
    // 18.
    system->AdvanceClock(1000);
    EXPECT_EQ(StatisticsOf(*w), "Elapsed: 0 min, 6 sec\nEstimated: 0 min, 24 sec\nRemaining: 0 min, 18 sec");

    const int64_t before = w->GetStartTime();
    w->SetAll(MContent("", 24), 0, 10, 0, 1, 1); // a deeper bar's SetAll at its minimum: no restart
    EXPECT_EQ(w->GetStartTime(), before);
    w->Set(0, 1, 1); // Set on a deeper bar at its minimum restarts
    // The start time is in whole seconds: 5000 ms and 1000 ms have passed. The 3000 ms below bring
    // it to 9.
    EXPECT_EQ(w->GetStartTime(), 6);
    system->AdvanceClock(3000);
    w->Set(0, 0, 1);
    EXPECT_EQ(w->GetStartTime(), 9);
    w->SetCustomStatistics("12 files");
    system->AdvanceClock(1000);
    EXPECT_EQ(w->CustomStatistics->Content.GetText().GetSTDString(), "12 files");
}

TEST_F(ProgressWindows, RepaintsAreThrottledTo100MsUnlessForced)
{
    auto w = Open(1);
    system->AdvanceClock(200);
    // The baseline is read after the clock has moved, so updates made while it ran aren't counted.
    int start = Updates(*w);
    w->SetText(MContent("a", 24), 0, 0);
    EXPECT_EQ(Updates(*w), start + 1);
    w->SetText(MContent("b", 24), 0, 0); // within 100 ms: no repaint
    EXPECT_EQ(Updates(*w), start + 1);
    w->SetText(MContent("c", 24), 0, 1); // forced
    EXPECT_EQ(Updates(*w), start + 2);

    system->AdvanceClock(200);
    start = Updates(*w);
    // All three calls fall on the same instant: the first repaint is due, the other two only store
    // their value.
    w->Set(1, 0, 0);
    w->Set(2, 0, 0);
    w->Set(3, 0, 0);
    EXPECT_EQ(Updates(*w), start + 1);
    system->AdvanceClock(99);
    start = Updates(*w);
    w->Set(3.00000000001, 0, 0); // no change worth a repaint, not even when due
    EXPECT_EQ(Updates(*w), start);
}

TEST_F(ProgressWindows, AConfirmedCancelMakesEverySetterThrowAndNoKeepsWorking)
{
    // None of the calls is forced, so the exception must come even when no repaint would be due.
    const std::vector<std::pair<const char*, std::function<void(MProgressWindow&)>>> setters = {
        {"Set", [](MProgressWindow& w) { w.Set(1, 0, 0); }},
        {"Increase", [](MProgressWindow& w) { w.Increase(1, 0, 0); }},
        {"SetText", [](MProgressWindow& w) { w.SetText(MContent("t", 24), 0, 0); }},
        {"SetAll", [](MProgressWindow& w) { w.SetAll(MContent("t", 24), 0, 5, 1, 0, 0); }},
        {"UpdateValues", [](MProgressWindow& w) { w.UpdateValues(0); }},
    };
    auto w = Open(1);
    ConfirmCancel(*w, false);
    EXPECT_FALSE(w->IsCancelled());
    // After a No this must return normally; an exception here would escape and fail the test.
    w->Set(4, 0, 0);

    ConfirmCancel(*w, true);
    EXPECT_TRUE(w->IsCancelled());
    for (const auto& [name, call] : setters) {
        try {
            call(*w);
            // Reached only when the setter returned instead of throwing.
            ADD_FAILURE() << name << " did not throw";
        } catch (const MException& e) {
            EXPECT_EQ(e.message.GetSTDString(), "Processing has been cancelled.") << name;
        }
    }
}

TEST_F(ProgressWindows, TheWindowOrBarServesWhateverItHolds)
{
    MProgressWindowOrBar empty;
    // With neither window, bar nor text to serve, the three calls do nothing and must not throw.
    empty.SetText("x", 1, 0);
    empty.SetAll("x", 0, 1, 1, true, 0);
    empty.Increase(1);
    try {
        // The conversion has to yield a reference, so with nothing to refer to it throws instead.
        MControl& control = empty;
        ADD_FAILURE() << control.ID.GetSTDString();
    } catch (const MException& e) {
        EXPECT_EQ(e.message.GetSTDString(), "Error retrieving progress control.");
    }

    auto* status = new MStatic(*owner, "status", MContent("", 24), 1);
    auto* bar = new MProgressBar(*owner, "bar", 0, 100);
    {
        MProgressWindowOrBar both(*owner, MContent("Backing up presets", 24), 0, 3, 0, 0, 1, "Backup");
        MProgressWindow* window = both.Window;
        EXPECT_EQ(&static_cast<MControl&>(both), window);
        // The wrapper now holds a window, a text and a bar at once, and each call has to reach all
        // that apply.
        both.StatusText = status;
        both.Bar = bar;
        system->AdvanceClock(200);
        both.SetText("first", 1, 0);
        // The clock hasn't moved since "first", yet this repaints too: a second argument of 1
        // isn't throttled here.
        both.SetText("second", 1, 0);
        EXPECT_EQ(both.TextRepaints, 2);
        both.SetText("third", 0, 0);
        both.SetText("fourth", 0, 0);
        // With 0 no text repaint is made, but the newest text is still stored in both places.
        EXPECT_EQ(both.TextRepaints, 2);
        EXPECT_EQ(status->Content.GetText().GetSTDString(), "fourth");
        EXPECT_EQ(window->Lines[0]->Content.GetText().GetSTDString(), "fourth");
        both.SetAll("files", 0, 3, 2, true, 0);
        EXPECT_DOUBLE_EQ(bar->ProgressValue, 2);
        EXPECT_DOUBLE_EQ(window->Bars[0]->ProgressValue, 2);
        both.Increase(1);
        // 2 + 1 reaches the maximum of 3.
        EXPECT_DOUBLE_EQ(window->GetStoredValue(0), 3);
        // The owner's window and the wrapper's own. The count falls to 1 when the wrapper goes out
        // of scope.
        EXPECT_EQ(root->Windows.GetCount(), 2);
    }
    // The window form's window goes with it; borrowed controls stay.
    EXPECT_EQ(root->Windows.GetCount(), 1);
    MProgressWindow borrowed(*owner, MContent("x", 24), 0, 1, 0, 0, 1, "");
    {
        MProgressWindowOrBar lender;
        // A window assigned from outside isn't owned: it outlives the wrapper, and its text is
        // read after the wrapper is gone.
        lender.Window = &borrowed;
        lender.SetText("kept", 1, 0);
    }
    EXPECT_EQ(borrowed.Lines[0]->Content.GetText().GetSTDString(), "kept");
}

} // namespace
