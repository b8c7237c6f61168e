// The scroller and the viewer window in shown headless windows: the bars' range and page, the
// container's offset at both ends, the wheel with and without modifiers, and a long text viewed
// to its exact end.

#include "gui/controls/MScroller.h"
#include "gui/controls/MScrollBar.h"
#include "gui/layouts/MContainers.h"

#include "tests/platform/headless/ButtonFixture.h"

#include <string>

namespace {

namespace F = MControlFlags;

class ScrollerTest : public ButtonFixture
{
protected:
    ScrollerTest() { system->SetScreenSize(800, 600); }

    /// A shown window of the given size filled by a vertical and horizontal scroller over a
    /// spacer of the given size.
    MScroller& Show(MVector2DT<int> window, MVector2DT<int> content)
    {
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), MStringT<60>("scrolled")));
        MControl& w = *windows.back();
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.SetFlag(F::AutoDetectMinimalSize, false);
        w.Position = {20, 20};
        w.Size = window;
        auto* scroller = new MScroller(w, "scroller", MSet<char>(3), MControlType::Panel);
        auto* spacer = new MSpacer(*scroller->Container, "content", content);
        scroller->Container->SetClientLayout(spacer);
        w.SetClientLayout(scroller);
        scroller->DetectMinimalSize();
        w.MakeWindow();
        w.Show();
        system->AdvanceClock(1);
        return *scroller;
    }
    /// The container's bottom edge relative to the scroller's visible client area.
    static int OverhangBelow(MScroller& s)
    {
        return s.Container->Position.y + s.Container->Size.y - s.ClientRect.GetHeight();
    }
};

TEST_F(ScrollerTest, BarsCoverTheContainerAndEndExactlyAtItsEnd)
{
    MScroller& s = Show({200, 150}, {300, 500});
    const int visible = s.ClientRect.GetHeight();
    ASSERT_GT(visible, 0);
    ASSERT_GE(s.Container->MinimalSize.y, 500);
    // The page is the visible height, the maximum the container's last pixel.
    EXPECT_EQ(s.VerticalBar->PageSize, visible);
    EXPECT_EQ(s.VerticalBar->Max, s.Container->MinimalSize.y - 1);
    EXPECT_EQ(s.Container->Position.y, 0);

    s.VerticalBar->ScrollEnd(1);
    EXPECT_EQ(s.Container->Position.y, -s.VerticalBar->Position);
    EXPECT_EQ(OverhangBelow(s), 0);
    s.HorizontalBar->ScrollEnd(1);
    EXPECT_EQ(s.Container->Position.x + s.Container->Size.x, s.ClientRect.GetWidth());
    s.VerticalBar->ScrollHome(1);
    EXPECT_EQ(s.Container->Position.y, 0);
}

TEST_F(ScrollerTest, AScrollerThatGrewWithItsWindowShrinksAgain)
{
    MScroller& s = Show({200, 150}, {300, 500});
    const MVector2DT<int> first = s.MinimalSize;
    windows.back()->SetSize({500, 400});
    ASSERT_GT(s.Container->Size.x, 400);
    // The container's laid-out size is no part of the scroller's minimal size.
    s.DetectMinimalSize();
    EXPECT_EQ(s.MinimalSize, first);
}

TEST_F(ScrollerTest, AFittingContainerShowsFullBarsAtOffsetZero)
{
    MScroller& s = Show({300, 300}, {40, 30});
    for (MScrollBar* bar : {s.VerticalBar, s.HorizontalBar}) {
        EXPECT_EQ(bar->Min, 0);
        EXPECT_EQ(bar->Max, 100);
        EXPECT_EQ(bar->PageSize, 100);
        EXPECT_FALSE(bar->IsEnabled());
    }
    EXPECT_EQ(s.Container->Position, (MVector2DT<int>{0, 0}));
    // The container fills the visible area.
    EXPECT_EQ(s.Container->Size, (MVector2DT<int>{s.ClientRect.GetWidth(), s.ClientRect.GetHeight()}));
}

TEST_F(ScrollerTest, TheWheelNeedsAModifierUnlessAllowed)
{
    MScroller& s = Show({200, 150}, {100, 2000});
    const int step = s.VerticalBar->GetStep();
    ASSERT_GT(step, 1);
    system->MoveMouseTo(*s.Container, {10, 10});
    system->TurnWheel(-1);
    EXPECT_EQ(s.VerticalBar->Position, 0);
    system->SetModifiers(false, false, true);
    system->TurnWheel(-1);
    EXPECT_EQ(s.VerticalBar->Position, step);
    system->SetModifiers(false, false, false);

    s.WheelWithoutModifier = true;
    struct Case
    {
        double notches; // a delta of 30 is a quarter notch
        int steps;
    };
    for (const Case c : {Case{-0.25, 1}, Case{-2, 2}, Case{0.25, -1}, Case{2, -2}}) {
        SCOPED_TRACE(c.notches);
        const int before = s.VerticalBar->Position;
        system->TurnWheel(c.notches);
        EXPECT_EQ(s.VerticalBar->Position - before, c.steps * step);
        EXPECT_EQ(s.Container->Position.y, -s.VerticalBar->Position);
    }
}

std::string LongText(int paragraphs)
{
    std::string text;
    for (int i = 0; i < paragraphs; ++i)
        text +=
            "<p>Paragraph " + std::to_string(i) + " of a long text that the viewer wraps and <b>scrolls</b>.";
    return text;
}

TEST_F(ScrollerTest, AViewerWindowScrollsALongTextToItsExactEnd)
{
    MContent text;
    text.MakeWritable().SetSTML(MStringT<60>(LongText(200).c_str()));
    MViewerWindow w(module.GetDesktop(), "details", text, MStringT<60>(), 0, MContent("Close", 24),
                    MContent());
    EXPECT_EQ(w.GetCaptionText().GetSTDString(), "Information");
    w.Show();
    system->AdvanceClock(1);
    MViewer& viewer = *w.Viewer;
    // At most half the screen high; the rest scrolls.
    EXPECT_LE(viewer.MinClientSize.y, 300);
    EXPECT_LE(viewer.MinClientSize.x, 400);
    ASSERT_TRUE(viewer.VerticalBar->IsUsable());
    EXPECT_GT(viewer.Container->MinimalSize.y, 2000);

    system->MoveMouseTo(*viewer.Container, {20, 20});
    int turns = 0;
    for (int before = -1; before != viewer.VerticalBar->Position && turns < 10000; ++turns) {
        before = viewer.VerticalBar->Position;
        system->TurnWheel(-3);
    }
    EXPECT_GT(turns, 5);
    EXPECT_EQ(OverhangBelow(viewer), 0);

    // Keys that the focused button leaves scroll the text: home, a page, then the end again.
    system->PressKey(MKeyCode::Home);
    EXPECT_EQ(viewer.Container->Position.y, 0);
    system->PressKey(MKeyCode::PageDown);
    EXPECT_EQ(viewer.Container->Position.y, -viewer.VerticalBar->PageSize);
    system->PressKey(MKeyCode::End);
    EXPECT_EQ(OverhangBelow(viewer), 0);
    w.Close();
}

TEST_F(ScrollerTest, AShortTextViewerTakesTheScreenHalfsProportion)
{
    MContent text("A short notice in a viewer of its own, a few words long.", 0);
    MViewerWindow w(module.GetDesktop(), "short", text, MStringT<60>("Notice"), 1, MContent("Ok", 24),
                    MContent("Cancel", 24));
    EXPECT_EQ(w.GetCaptionText().GetSTDString(), "Notice");
    const MVector2DT<int> size = w.Viewer->MinClientSize;
    EXPECT_LE(size.x, 400);
    EXPECT_GT(size.x, size.y); // wider than high, like the screen half
    EXPECT_FALSE(w.Viewer->Orientations.Has(MScroller::kHorizontal));
    w.Close();
}

} // namespace
