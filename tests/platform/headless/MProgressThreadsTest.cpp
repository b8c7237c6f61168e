/*
 * Checks that progress calls made on a worker thread reach the controls through the GUI thread.
 * The worker's calls are kept as pending values, and the test thread, acting as the GUI thread,
 * applies them when it advances the clock. The tests cover the final values, the order in which
 * calls on different bars take effect, the bound on pending calls and the way a cancel stops the
 * worker. Each worker is joined before its results are checked.
 */
#include "gui/controls/MProgressBar.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/dialogs/MProgressWindow.h"
#include "gui/dialogs/MProgressWindowOrBar.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

#include "tests/platform/headless/DialogFixture.h"

#include <atomic>
#include <thread>

namespace {

using ProgressThreads = DialogFixture;

// The GUI thread's loop while a worker reports: queued events run, nothing else.
void PumpUntil(MWindowSystemHeadless& system, const std::atomic<bool>& done)
{
    while (!done.load()) {
        system.AdvanceClock(25);
        std::this_thread::yield();
    }
    // A worker stores done after its last call, so anything it queued since the previous pass is
    // applied by this one.
    system.AdvanceClock(25);
}

TEST_F(ProgressThreads, TheBarFormIsDrivenFromAWorkerAndPaintedByTheGuiThread)
{
    auto* status = new MStatic(*owner, "status", MContent("", 24), 1);
    auto* bar = new MProgressBar(*owner, "bar", 0, 1);
    // Window is left unset, so calls go to the borrowed text and bar alone.
    MProgressWindowOrBar progress;
    progress.StatusText = status;
    progress.Bar = bar;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        MProgressReporter& reporter = progress;
        reporter.SetAll("Installing", 0, 1000, 0);
        for (int i = 0; i < 1000; ++i) {
            // The GUI thread may apply several steps at once, but none may be lost: 1000 steps of
            // 1 have to end at 1000.
            reporter.Increase(1);
            if (i % 100 == 0)
                reporter.SetText(MStringT<60>::Format("file {0}").arg(i));
        }
        // Queued after the last "file 900", so it has to be the text that remains.
        reporter.SetText("done");
        done.store(true);
    });
    PumpUntil(*system, done);
    worker.join();
    system->AdvanceClock(25);
    EXPECT_DOUBLE_EQ(bar->RangeMax, 1000);
    EXPECT_DOUBLE_EQ(bar->ProgressValue, 1000);
    EXPECT_EQ(status->Content.GetText().GetSTDString(), "done");
}

TEST_F(ProgressThreads, AWorkersCallsApplyInTheirOrder)
{
    MProgressWindow window(*owner, MContent("Copying", 24), 0, 10, 0, 1, 2, "Copy");
    window.Show();
    // Every row: calls made from a worker before the GUI thread applies any of them.
    const struct
    {
        const char* what;
        void (*calls)(MProgressWindow&);
        // Stored values expected in bar 0 and bar 1 once the calls are applied.
        double top, deeper;
    } cases[] = {
        {"a higher bar resets the deeper one",
         [](MProgressWindow& w) {
             w.Set(5, 1, 0);
             w.Set(3, 0, 0);
         },
         3, 0},
        {"a deeper bar after the higher one",
         [](MProgressWindow& w) {
             w.Set(4, 0, 0);
             w.Set(6, 1, 0);
         },
         4, 6},
        {"steps add up",
         [](MProgressWindow& w) {
             // Set replaces and Increase adds: 1 + 2 + 3 = 6.
             w.Set(1, 0, 0);
             w.Increase(2, 0, 0);
             w.Increase(3, 0, 0);
         },
         6, 0},
        {"a step after a higher bar's change starts from the minimum",
         [](MProgressWindow& w) {
             // Bar 1 goes to 2, falls back to 0 when bar 0 is set, then takes one step: 1, not 3.
             w.Increase(2, 1, 0);
             w.Set(3, 0, 0);
             w.Increase(1, 1, 0);
         },
         3, 1},
        {"a text keeps a deeper value before the reset",
         [](MProgressWindow& w) {
             w.Set(5, 1, 0);
             w.Set(3, 0, 0);
             // The text belongs to bar 1 but carries no value, so it must not bring back the 5
             // from before the reset.
             w.SetText(MContent("deeper", 24), 1, 0);
         },
         3, 0},
        {"a value after the reset stays",
         [](MProgressWindow& w) {
             w.Set(5, 1, 0);
             w.Set(3, 0, 0);
             w.Set(7, 1, 0);
         },
         3, 7},
        {"alternating steps",
         [](MProgressWindow& w) {
             for (int i = 0; i < 3; ++i) {
                 // Each step of bar 0 resets bar 1, so bar 1 ends at 2, the last step alone, and
                 // not at 6.
                 w.Increase(1, 0, 0);
                 w.Increase(2, 1, 0);
             }
         },
         3, 2},
        {"a new range survives the reset and steps from its minimum",
         [](MProgressWindow& w) {
             // The later Set on bar 0 drops the 50 but keeps the range of 0 to 100, so the step of
             // 4 starts from 0.
             w.SetAll(MContent("range", 24), 0, 100, 50, 1, 0);
             w.Set(3, 0, 0);
             w.Increase(4, 1, 0);
         },
         3, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Setting bar 0 also resets bar 1, so every row starts from 0 and 0. Ranges outlive this
        // reset, and the one row that changes a range comes last.
        window.Set(0, 0, 1);
        std::thread worker([&] { c.calls(window); });
        // Joining before the clock moves means all of a row's calls are pending together when the
        // GUI thread applies them.
        worker.join();
        system->AdvanceClock(25);
        EXPECT_DOUBLE_EQ(window.GetStoredValue(0), c.top);
        EXPECT_DOUBLE_EQ(window.GetStoredValue(1), c.deeper);
    }
    EXPECT_DOUBLE_EQ(window.Bars[1]->RangeMax, 100);
    EXPECT_EQ(window.Lines[1]->Content.GetText().GetSTDString(), "range");
}

TEST_F(ProgressThreads, AWorkerAlternatingBarsWhileTheGuiThreadIsBusyKeepsOneCallPerBar)
{
    MProgressWindow window(*owner, MContent("Copying", 24), 0, 1e6, 0, 1, 3, "Copy");
    window.Show();
    // The GUI thread runs nothing while the worker reports file after file, byte after byte.
    std::thread worker([&] {
        // Every round resets the deeper bars through bar 0, then gives bar 1 the steps 1 + 2 and
        // bar 2 a step of 1. The final values are therefore 20000, 3 and 1, however many rounds
        // ran.
        for (int file = 1; file <= 20000; ++file) {
            window.Set(file, 0, 0);
            window.SetText(MContent(MStringT<60>::Format("file {0}").arg(file), 24), 1, 0);
            window.Increase(1, 1, 0);
            window.Increase(2, 1, 0);
            window.Increase(1, 2, 0);
        }
    });
    worker.join();
    // 100000 calls were made, five per round, yet they fold into at most one pending call per bar,
    // so a busy GUI thread doesn't make the queue grow.
    EXPECT_LE(window.GetPendingCount(), 3);
    system->AdvanceClock(25);
    EXPECT_EQ(window.GetPendingCount(), 0);
    EXPECT_DOUBLE_EQ(window.GetStoredValue(0), 20000);
    EXPECT_DOUBLE_EQ(window.GetStoredValue(1), 3);
    EXPECT_DOUBLE_EQ(window.GetStoredValue(2), 1);
    EXPECT_EQ(window.Lines[1]->Content.GetText().GetSTDString(), "file 20000");
}

TEST_F(ProgressThreads, ACancelEndsTheWorkersJobNeverTheGuiLoop)
{
    MProgressWindow window(*owner, MContent("Copying", 24), 0, 1e9, 0, 1, 2, "Copy");
    window.Show();
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::string caught;
    std::thread worker([&] {
        try {
            // The loop has no end condition: the exception thrown by a setter after the cancel is
            // the only way out.
            for (double i = 0;; ++i) {
                window.Set(i, 0, 0);
                window.SetText(MContent("step", 24), 1, 0);
                window.Increase(1, 1, 0);
                started.store(true);
            }
        } catch (const MException& e) {
            caught = e.message.GetSTDString();
        }
        // Stored after the catch, so PumpUntil ends only once the exception has been handled and
        // its text saved.
        done.store(true);
    });
    // Waits until the worker has completed a full round, so the cancel hits a running job.
    while (!started.load())
        std::this_thread::yield();
    // The answer is prepared before the click that opens the question.
    InModal<MMessageDialogWindow>(
        [this](MWindowSystemHeadless&, MMessageDialogWindow& box) { ClickOn(*box.Buttons[0]); });
    // The GUI loop runs the worker's queued values and the click; nothing escapes from it.
    EXPECT_NO_THROW({
        ClickOn(*window.CancelButton);
        PumpUntil(*system, done);
    });
    worker.join();
    EXPECT_EQ(caught, "Processing has been cancelled.");
    EXPECT_TRUE(window.IsCancelled());
}

} // namespace
