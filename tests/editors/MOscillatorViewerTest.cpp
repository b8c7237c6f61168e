// The oscillator viewer on the headless window system: its highlight marker, the wheel, a drag and
// a double click on the phase, and the custom-sample depth text.

#include "editors/MOscillatorViewer.h"

#include "tests/editors/OscillatorEditorFixture.h"

#include <cmath>
#include <vector>

namespace {

class OscillatorViewerTest : public OscillatorEditorTest
{
protected:
    // The viewers go before the oscillator they show.
    ~OscillatorViewerTest() override { windows.clear(); }
    /// A viewer filling a window of the size, over the test's oscillator.
    MOscillatorViewer& ShowViewer(MVector2DT<int> size)
    {
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), "viewerhost"));
        MControl& w = *windows.back();
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.SetFlag(MControlFlags::AutoDetectMinimalSize, false);
        w.Position = {30, 30};
        w.Size = size;
        auto* viewer = new MOscillatorViewer(w, "Viewer", oscillator);
        viewer->MinClientSize = {1, 1};
        w.SetClientLayout(viewer);
        viewer->OnChange.Add(&log, &OscillatorChangeLog::OnChange);
        w.MakeWindow();
        w.Show();
        system->AdvanceClock(1);
        Drain();
        return *viewer;
    }
    /// The viewer's columns whose pixels change along its top row but one when the marker is
    /// drawn at the oscillator's highlight position, against a picture without it.
    std::vector<int> MarkedColumns(MOscillatorViewer& viewer)
    {
        const double position = oscillator.HighlightPosition;
        oscillator.HighlightPosition = -1;
        const MBitmap plain = WindowShot(*viewer.Window);
        oscillator.HighlightPosition = position;
        const MBitmap marked = WindowShot(*viewer.Window);
        const int y = viewer.AbsolutePosition.y + viewer.ClientRect.top + 1;
        std::vector<int> columns;
        for (int x = 0; x < marked.GetWidth(); ++x)
            if (!(marked.GetItem(x, y) == plain.GetItem(x, y)))
                columns.push_back(x - viewer.AbsolutePosition.x);
        return columns;
    }

    MOscillator oscillator;
};

TEST_F(OscillatorViewerTest, TheMarkerStandsAtTheHighlightPositionsFraction)
{
    MOscillatorViewer& viewer = ShowViewer({109, 80});
    const MRectT<int> r = viewer.ClientRect;
    const int n = r.right - r.left - 9;
    struct Case
    {
        double position;
        int column; // -1: no marker
    };
    for (const Case c :
         {Case{2.25, r.left + 5 + static_cast<int>(std::rint(n * 0.25))}, Case{1.0, r.left + 5 + n},
          Case{0.5, r.left + 5 + static_cast<int>(std::rint(n * 0.5))}, Case{-0.25, -1}}) {
        SCOPED_TRACE(c.position);
        oscillator.HighlightPosition = c.position;
        const std::vector<int> marked = MarkedColumns(viewer);
        if (c.column < 0)
            EXPECT_TRUE(marked.empty());
        else
            EXPECT_EQ(marked, std::vector<int>{c.column});
    }
    // One pixel right of the last waveform column for 1.0: the curve's columns end at n - 1.
    EXPECT_EQ(r.left + 5 + n, r.right - 4);
    MOscillator::ShowHighlightPosition = false;
    oscillator.HighlightPosition = 0.5;
    EXPECT_TRUE(MarkedColumns(viewer).empty());
}

TEST_F(OscillatorViewerTest, TheWheelStepsAHundredthPerNotchAndClampsTheDoubleClickResets)
{
    MOscillatorViewer& viewer = ShowViewer({200, 120});
    double& phase = oscillator.EditedNormalParameters.Phase;
    system->MoveMouseTo(viewer);
    struct Case
    {
        double start, notches, expected;
    };
    // A hundredth per notch, clamped at 1.0; a third of a notch (delta 40) still moves 0.01.
    for (const Case c : {Case{0.95, 3, 0.98}, Case{0.99, 3, 1.0}, Case{0.2, 1.0 / 3, 0.21},
                         Case{0.2, -1.0 / 3, 0.19}, Case{0.0, -2, -0.02}, Case{-0.99, -5, -1.0}}) {
        SCOPED_TRACE(c.start);
        phase = c.start;
        const int before = log.Changes;
        system->TurnWheel(c.notches);
        Drain();
        EXPECT_NEAR(phase, c.expected, 1e-12);
        EXPECT_EQ(log.Changes, before + 1);
    }
    // With Ctrl the wheel is not the viewer's.
    phase = 0.5;
    system->SetModifiers(true, false, false);
    system->TurnWheel(1);
    system->SetModifiers(false, false, false);
    Drain();
    EXPECT_EQ(phase, 0.5);

    const int before = log.Changes;
    system->AdvanceClock(600);
    system->DoubleClick();
    Drain();
    EXPECT_EQ(phase, 0.0);
    EXPECT_GT(log.Changes, before);
}

TEST_F(OscillatorViewerTest, ADragOfOneViewerWidthMovesThePhaseByOne)
{
    MOscillatorViewer& viewer = ShowViewer({200, 120});
    double& phase = oscillator.EditedNormalParameters.Phase;
    phase = -0.5;
    const int width = viewer.ClientRect.right - viewer.ClientRect.left + 1;
    system->AdvanceClock(600);
    system->MoveMouseTo(viewer, {20, 50});
    system->PressButton(MEventTranslator::LeftButton);
    EXPECT_EQ(viewer.GetCursor({20, 50}, nullptr), MStdCursor::Hollow);
    system->MoveMouseTo(viewer, {20 + width / 4, 50});
    system->MoveMouseTo(viewer, {20 + width / 2, 50});
    system->ReleaseButton(MEventTranslator::LeftButton);
    Drain();
    EXPECT_NEAR(phase, 0.0, 1.5 / width);
    EXPECT_EQ(viewer.GetCursor({20, 50}, nullptr), MStdCursor::ArrowLR);
    // Unbound, the viewer leaves the mouse alone.
    viewer.BoundValue = nullptr;
    EXPECT_EQ(viewer.GetCursor({20, 50}, nullptr), MStdCursor::Arrow);
}

TEST_F(OscillatorViewerTest, TheCustomSampleDepthIsWrittenInRedOnlyAboveZero)
{
    MOscillatorViewer& viewer = ShowViewer({260, 120});
    oscillator.HighlightPosition = -1;
    // The pixels that change when the depth is set: red ones, in the lower left. The depth
    // counts only with a custom sample.
    oscillator.Normal.CustomSampleLoaded = true;
    oscillator.EditedNormalParameters.Depth = 1e-9;
    const MBitmap plain = WindowShot(*viewer.Window);
    oscillator.EditedNormalParameters.Depth = 0.5;
    const MBitmap text = WindowShot(*viewer.Window);
    int changed = 0, reddish = 0, right = 0, top = 0;
    for (int y = 0; y < text.GetHeight(); ++y)
        for (int x = 0; x < text.GetWidth(); ++x) {
            const MColor a = plain.GetItem(x, y), b = text.GetItem(x, y);
            if (a == b)
                continue;
            ++changed;
            reddish += b.Red - a.Red > b.Green - a.Green;
            right = std::max(right, x);
            top = std::min(top == 0 ? y : top, y);
        }
    EXPECT_GT(changed, 40);
    EXPECT_GT(reddish, changed / 2);
    EXPECT_GT(top, text.GetHeight() / 2);
    EXPECT_LT(right, text.GetWidth() - 5);
}

} // namespace
