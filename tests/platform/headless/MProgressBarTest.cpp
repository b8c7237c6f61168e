/*
 * Drives one progress bar on a simulated clock and checks when it repaints, how it computes
 * percent and ratio, and what happens when work run during a repaint moves or destroys it. The
 * fixture builds a fresh window and bar for each test, and the bar counts its own repaints. Work
 * queued on the global event processor shows whether a repaint also ran pending events. Time moves
 * only through AdvanceClock, so the interval since LastRepaint is exact.
 */
#include "gui/controls/MProgressBar.h"

#include "tests/platform/headless/HeadlessFixture.h"
#include "xml/MXmlItem.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {
// Queues a piece of work on the global event processor, as a download step would.
struct QueuedWork : MEventTarget
{
    std::function<void()> Work;
    MEvent<MOnNotifyParams> Event;
    QueuedWork() { Event.Add(this, &QueuedWork::Run); }
    void Run(MOnNotifyParams&) { Work(); }
    // Only queues: Work runs when the processor next handles its events, which lets RepaintsOf
    // tell whether a step ran them.
    void Post() { Event.Execute(MEventProcessor::Global(), MOnNotifyParams()); }
};

// Counts its repaints.
class CountingBar : public MProgressBar
{
public:
    using MProgressBar::MProgressBar;
    void Invalidate() override
    {
        ++Repaints;
        MProgressBar::Invalidate();
    }
    int Repaints = 0;
};

class ProgressBarTest : public HeadlessFixture
{
protected:
    ProgressBarTest()
    {
        // The clock moves before the bar is built, so the LastRepaint stamped at construction
        // differs from the clock's starting value.
        system->AdvanceClock(1000);
        window = &MakeRow("w", {});
        bar = new CountingBar(*window, "bar", 0, 100);
    }
    // How often the step repainted the bar; each repaint must also have run the GUI's events.
    int RepaintsOf(const std::function<void()>& step)
    {
        bool ran = false;
        QueuedWork probe;
        probe.Work = [&] { ran = true; };
        probe.Post();
        const int before = bar->Repaints;
        step();
        const int repaints = bar->Repaints - before;
        // Fails both ways: a repaint that left the queue alone, and events run without a repaint.
        EXPECT_EQ(ran, repaints > 0);
        // Without a repaint the probe is still queued here. It refers to locals of this method, so
        // it has to run before they go out of scope.
        Drain();
        return repaints;
    }
    MControl* window = nullptr;
    CountingBar* bar = nullptr;
};
} // namespace

TEST_F(ProgressBarTest, ConstructionAndDefinition)
{
    EXPECT_EQ(bar->ControlType, MControlType::ProgressBar);
    EXPECT_EQ(bar->LayoutRatio.y, 0);
    EXPECT_FALSE(bar->HasFlag(MControlFlags::TabStop));
    EXPECT_TRUE(bar->HasFlag(MControlFlags::Inert));
    // Construction counts as a repaint for the throttle, so the 100 ms interval starts here.
    EXPECT_EQ(bar->LastRepaint, system->GetTimeMs());
    EXPECT_EQ(bar->ProgressValue, 0);

    MXmlItem element;
    element.SetName("progressbar");
    MVariant v;
    v.SetString(MStringT<60>("10"));
    element.SetAttribute(MStringAndHashT<24>(MStringT<60>("min")), v);
    v.SetString(MStringT<60>("nan"));
    element.SetAttribute(MStringAndHashT<24>(MStringT<60>("max")), v);
    v.SetString(MStringT<60>("55.5"));
    element.SetAttribute(MStringAndHashT<24>(MStringT<60>("value")), v);
    bar->LoadDefinition(element);
    EXPECT_EQ(bar->RangeMin, 10);
    EXPECT_EQ(bar->RangeMax, 100) << "a bound that is not a number is ignored";
    EXPECT_EQ(bar->ProgressValue, 55.5);
}

TEST_F(ProgressBarTest, RepaintsAtMostEvery100MsUnlessForced)
{
    // 200 ms after construction a repaint is due, so the first unforced call paints.
    system->AdvanceClock(200);
    EXPECT_EQ(RepaintsOf([&] { bar->SetValue(10, 0); }), 1);
    EXPECT_EQ(bar->LastRepaint, system->GetTimeMs());
    system->AdvanceClock(50);
    EXPECT_EQ(RepaintsOf([&] { bar->SetValue(20, 0); }), 0) << "50 ms later: only stored";
    EXPECT_EQ(bar->ProgressValue, 20);
    // A forced repaint restarts the interval too: the 99 ms and 1 ms steps below are measured from
    // here, not from the first repaint.
    EXPECT_EQ(RepaintsOf([&] { bar->SetValue(30, 1); }), 1) << "forced";
    system->AdvanceClock(99);
    EXPECT_EQ(RepaintsOf([&] { bar->Increase(1, 0); }), 0);
    system->AdvanceClock(1);
    EXPECT_EQ(RepaintsOf([&] { bar->Increase(1, 0); }), 1) << "100 ms after the last repaint";
    // The throttled step still counts: 30 + 1 + 1.
    EXPECT_EQ(bar->ProgressValue, 32);
}

TEST_F(ProgressBarTest, UnchangedPositionDoesNothingEvenForced)
{
    system->AdvanceClock(500);
    const int64_t last = bar->LastRepaint;
    // Differences this small are dropped rather than stored, so ProgressValue stays exactly 0 and
    // they can't add up over many calls. NaN is dropped the same way.
    EXPECT_EQ(RepaintsOf([&] { bar->SetValue(1e-11, 1); }), 0);
    EXPECT_EQ(RepaintsOf([&] { bar->Increase(5e-11, 1); }), 0);
    EXPECT_EQ(RepaintsOf([&] { bar->SetValue(std::nan(""), 1); }), 0);
    EXPECT_EQ(bar->LastRepaint, last);
    EXPECT_EQ(bar->ProgressValue, 0);
    // SetAll repaints once more in every case.
    EXPECT_EQ(RepaintsOf([&] { bar->SetAll(0, 50, 0, 1); }), 1);
    // One repaint comes from the value moving from 0 to 25 and one from SetAll itself.
    EXPECT_EQ(RepaintsOf([&] { bar->SetAll(0, 50, 25, 1); }), 2);
    EXPECT_EQ(bar->GetPercent(), 50);
}

TEST_F(ProgressBarTest, PercentAndRatio)
{
    struct Case
    {
        double min, max, value;
        long long percent;
        double ratio;
    };
    // An empty range such as 5 to 5 counts as complete instead of dividing by zero. Values outside
    // the range aren't clamped, so -50 of 100 gives -50 percent. In the last row the ratio
    // overflows to infinity and the percent stops at 10^18.
    const Case cases[] = {
        {0, 200, 50, 25, 0.25},
        {5, 5, 3, 100, 1},
        {0, 100, -50, -50, -0.5},
        {0, 100, 150, 150, 1.5},
        {0, 8, 0.5, 6, 0.0625}, // 6.25 rounds to 6
        {0, 200, 5, 2, 0.025},
        {0, 200, 7, 4, 0.035}, // 2.5 and 3.5 go to the even neighbour
        {0, 1e-9, 1e300, 1000000000000000000LL, std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        // Writing the fields directly bypasses SetValue, so neither throttling nor repaints play a
        // part.
        bar->RangeMin = c.min;
        bar->RangeMax = c.max;
        bar->ProgressValue = c.value;
        EXPECT_EQ(bar->GetPercent(), c.percent) << c.min << " " << c.max << " " << c.value;
        if (std::isfinite(c.ratio)) {
            EXPECT_DOUBLE_EQ(bar->GetRatio(c.value), c.ratio);
        }
    }
}

TEST_F(ProgressBarTest, HandlerMovingTheBarStoresWithoutNestedRepaint)
{
    system->AdvanceClock(500);
    int nested = 0;
    QueuedWork inner;
    QueuedWork mover;
    inner.Work = [&] { ++nested; };
    // Runs inside the repaint of SetValue(40, 1) below, so its own SetValue is a nested call.
    mover.Work = [&] {
        inner.Post();
        bar->SetValue(70, 1);
    };
    mover.Post();
    bar->SetValue(40, 1);
    // The outer call must not write its 40 again after the repaint, or the handler's 70 would be
    // lost.
    EXPECT_EQ(bar->ProgressValue, 70);
    EXPECT_EQ(bar->RepaintGuard.load(), 0);
    // The nested forced call neither repainted nor ran the events queued meanwhile.
    EXPECT_EQ(bar->Repaints, 1);
    EXPECT_EQ(nested, 0);
    Drain();
    EXPECT_EQ(nested, 1);
}

TEST_F(ProgressBarTest, HandlerDeletingTheBarIsSafe)
{
    system->AdvanceClock(500);
    QueuedWork killer;
    MControlWatch watch(bar);
    killer.Work = [&] { bar->Destroy(); };
    killer.Post();
    // The bar goes away in the middle of this call, which must not touch its members once the
    // repaint returns.
    bar->SetValue(10, 1);
    EXPECT_FALSE(watch.IsAlive());

    bar = new CountingBar(*window, "bar2", 0, 10);
    MControlWatch watch2(bar);
    // The lambda reads the fixture's pointer when it runs, so it deletes the new bar. SetAll has a
    // second repaint to make after the value's, and has to notice that the bar is gone.
    killer.Work = [&] { delete bar; };
    killer.Post();
    bar->SetAll(0, 10, 5, 1);
    EXPECT_FALSE(watch2.IsAlive());
}

TEST_F(ProgressBarTest, HelpNamesTheControl)
{
    MXmlItem help;
    bar->GetHelpInfo(help);
    EXPECT_EQ(help.GetAttribute(MStringAndHashT<24>(MStringT<60>("controlname")), "").GetSTDString(),
              "Progress-bar");
    EXPECT_TRUE(bar->HasHelpInfo());
}
