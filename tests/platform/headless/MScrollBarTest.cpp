// The scroll bar in shown windows: range, page and position rules, arrow and track clicks, locator
// drags clamped at both ends, the wheel and keys, the cursor, saved state, definitions, and the
// plain style's bar pixel by pixel.

#include "gui/controls/MScrollBar.h"
#include "gui/definition/MControlXmlLoader.h"
#include "xml/MXmlItem.h"

#include "tests/graphics/PixelGrid.h"
#include "tests/gui/DefinitionTestSupport.h"
#include "tests/platform/headless/ButtonFixture.h"

#include <climits>

namespace {

class ScrollBarTest : public ButtonFixture
{
protected:
    ScrollBarTest()
    {
        style.Backgrounds[MControlType::Window] = MColor(255, 255, 255, 255);
        style.ShapeColour = MColor(0, 0, 0, 255);
    }
    /// A shown window of the given size wholly covered by a bar over min..max.
    MScrollBar& Show(MOrientation::Enum orientation, MVector2DT<int> size, int min, int max, int position,
                     int page)
    {
        const std::string id = "w" + std::to_string(++mWindowCount);
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), MStringT<60>(id.c_str())));
        MControl& w = *windows.back();
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.SetFlag(MControlFlags::AutoDetectMinimalSize, false);
        w.Position = {20 + 130 * (mWindowCount % 10), 50 + 130 * (mWindowCount / 10)};
        w.Size = size;
        auto* bar = new MScrollBar(w, "bar", orientation, min, max, position, page);
        bar->SetAll(min, max, position, page, 0);
        w.SetClientLayout(bar);
        bar->OnChange.Add(&log, &ButtonLog::OnChange);
        bar->DetectMinimalSize(); // the window keeps its size; the bar needs its thickness
        w.MakeWindow();
        w.Show();
        system->AdvanceClock(1);
        return *bar;
    }
    /// A left click at x along a horizontal bar (y along a vertical one), well apart in time so
    /// that no two clicks make a double click.
    void ClickAt(MScrollBar& bar, int along)
    {
        system->MoveMouseTo(bar, bar.IsHorizontal() ? MVector2DT<int>{along, 2} : MVector2DT<int>{2, along});
        system->Click();
        system->AdvanceClock(1000);
    }
    int Changes()
    {
        const int count = static_cast<int>(log.Lines.size());
        log.Lines.clear();
        return count;
    }

private:
    int mWindowCount = 0;
};

MSystemEventParams KeyEvent(int32_t type, int32_t code)
{
    MSystemEventParams p;
    p.Type = type;
    p.KeyCode = code;
    return p;
}

} // namespace

TEST_F(ScrollBarTest, SetAllKeepsPageAndPositionInsideTheRange)
{
    MScrollBar& bar = Show(MOrientation::Horizontal, {100, 12}, 0, 99, 0, 10);
    struct Case
    {
        int min, max, position, page;
        int wantPosition, wantPage;
        bool enabled;
    };
    for (const Case& c : {Case{0, 99, 95, 10, 90, 10, true}, Case{0, 9, 5, 20, 0, 10, false},
                          Case{0, 99, 5, 0, 5, 1, true}, Case{0, 99, 5, -7, 5, 1, true},
                          Case{10, 5, 7, 4, 10, 1, false}, Case{-5, 5, -20, 3, -5, 3, true},
                          // The whole int range: its length does not fit an int.
                          Case{INT_MIN, INT_MAX, INT_MAX, INT_MAX, 1, INT_MAX, true}}) {
        bar.SetAll(c.min, c.max, c.position, c.page, 1);
        EXPECT_EQ(bar.Position, c.wantPosition) << c.min << ".." << c.max;
        EXPECT_EQ(bar.PageSize, c.wantPage) << c.min << ".." << c.max;
        EXPECT_EQ(bar.IsEnabled(), c.enabled) << c.min << ".." << c.max;
    }
    EXPECT_EQ(Changes(), 7) << "SetAll notifies every time when asked, changed or not";

    bar.SetAll(0, 99, 20, 10, 0);
    EXPECT_EQ(Changes(), 0);
    EXPECT_FALSE(bar.SetPosition(20, 1)) << "the same position";
    EXPECT_TRUE(bar.SetPosition(200, 1));
    EXPECT_EQ(bar.Position, 90);
    EXPECT_EQ(Changes(), 1);

    // Nothing to scroll hides instead of disabling when asked to.
    bar.HideWhenUnneeded = true;
    bar.SetAll(0, 9, 5, 20, 0);
    EXPECT_FALSE(bar.HasFlag(MControlFlags::Visible));
    bar.SetAll(0, 99, 5, 20, 0);
    EXPECT_TRUE(bar.HasFlag(MControlFlags::Visible));
    bar.HideWhenUnneeded = false;

    // The range fits: full size, disabled, after notifying.
    bar.SetFullSize(1);
    EXPECT_EQ(Changes(), 1);
    EXPECT_EQ(bar.Position * 1000 + bar.PageSize, 100);
    EXPECT_FALSE(bar.IsEnabled());
}

TEST_F(ScrollBarTest, PagingAndEnsureVisibleMoveOnlyWhenNeeded)
{
    MScrollBar& bar = Show(MOrientation::Vertical, {12, 100}, 0, 99, 40, 10);
    struct Step
    {
        const char* what;
        void (MScrollBar::*action)(char);
        int position;
    };
    for (const Step& s : {Step{"down", &MScrollBar::PageDown, 50}, Step{"up", &MScrollBar::PageUp, 40},
                          Step{"end", &MScrollBar::ScrollEnd, 90}, Step{"down at the end", &MScrollBar::PageDown, 90},
                          Step{"home", &MScrollBar::ScrollHome, 0}, Step{"up at the start", &MScrollBar::PageUp, 0}}) {
        (bar.*s.action)(1);
        EXPECT_EQ(bar.Position, s.position) << s.what;
    }
    EXPECT_EQ(Changes(), 4) << "only the moves notify";

    struct Span
    {
        int from, first, last, position;
    };
    for (const Span& s : {Span{40, 42, 48, 40}, Span{40, 45, 50, 40}, // visible: last may equal the page's end
                          Span{40, 30, 35, 30}, Span{40, 55, 58, 48},  // before; after: last at the page's end
                          Span{40, 60, 80, 60}, Span{40, 95, 120, 90}}) { // longer than the page: to first
        bar.SetPosition(s.from, 0);
        bar.EnsureVisible(s.first, s.last, 0);
        EXPECT_EQ(bar.Position, s.position) << s.first << ".." << s.last;
    }
}

TEST_F(ScrollBarTest, ArrowsStepTrackClicksPageAndTheLocatorDrags)
{
    // 100 pixels: arrows of 12 at both ends, a track of 75 for the locator. A page of 100 steps
    // by 6; the locator is widened to the least length of 16.
    MScrollBar& bar = Show(MOrientation::Horizontal, {100, 12}, 0, 999, 0, 100);
    ASSERT_EQ(bar.Size.x, 100);
    EXPECT_EQ(bar.LocatorStart, 12);
    EXPECT_EQ(bar.LocatorEnd, 27);

    struct Click
    {
        int x;
        int position;
        int changes;
    };
    for (const Click& c : {Click{5, 0, 0},     // first arrow at the start: no move, no event
                           Click{95, 6, 1},    // second arrow: one step
                           Click{89, 12, 1},   // its first pixel
                           Click{60, 112, 1},  // the track after the locator: a page
                           Click{14, 12, 1}}) { // before it (the locator starts at 17 now)
        ClickAt(bar, c.x);
        EXPECT_EQ(bar.Position, c.position) << "x " << c.x;
        EXPECT_EQ(Changes(), c.changes) << "x " << c.x;
    }
    EXPECT_EQ(bar.Dragging, 0) << "track and arrow clicks never drag";

    // Drag the locator, grabbed 8 pixels into it: (x - 12 - 8) * 1000 / 76 units, clamped at
    // both ends even with the mouse outside the bar.
    bar.SetPosition(6, 0);
    system->AdvanceClock(1);
    ASSERT_EQ(bar.LocatorStart, 12);
    system->MoveMouseTo(bar, {20, 5});
    system->PressButton(MEventTranslator::LeftButton);
    EXPECT_EQ(bar.GrabOffset, 8);
    EXPECT_NE(bar.Dragging, 0);
    struct Move
    {
        int x;
        int position;
    };
    for (const Move& m : {Move{50, 394}, Move{150, 900}, Move{-50, 0}, Move{21, 13}}) {
        system->MoveMouseTo(bar, {m.x, 5});
        EXPECT_EQ(bar.Position, m.position) << "x " << m.x;
    }
    system->ReleaseButton(MEventTranslator::LeftButton);
    EXPECT_EQ(bar.Dragging, 0);
    EXPECT_EQ(bar.GrabOffset, -1);
    Changes();

    // Moves after a press on the track do nothing but the one page.
    system->AdvanceClock(1000);
    system->MoveMouseTo(bar, {70, 5});
    system->PressButton(MEventTranslator::LeftButton);
    system->MoveMouseTo(bar, {30, 5});
    system->MoveMouseTo(bar, {80, 5});
    system->ReleaseButton(MEventTranslator::LeftButton);
    EXPECT_EQ(bar.Position, 113);
    EXPECT_EQ(Changes(), 1);

    // A bar no longer than its two arrows: the drag divides by zero or less and stays inside.
    for (const int width : {24, 20}) {
        bar.Size = {width, 12};
        bar.Dragging = 1;
        bar.GrabOffset = 0;
        MSystemEventParams move;
        move.Type = MSystemEventType::MouseMove;
        move.Position = {bar.AbsolutePosition.x + 5, bar.AbsolutePosition.y + 5};
        bar.DefaultProcessScrollBarMouseEvent(12, move);
        EXPECT_EQ(bar.Position, width == 24 ? 0 : 900) << width;
    }
}

TEST_F(ScrollBarTest, WheelAndKeysFollowTheOrientation)
{
    MScrollBar& across = Show(MOrientation::Horizontal, {100, 12}, 0, 999, 500, 100);
    MScrollBar& down = Show(MOrientation::Vertical, {12, 100}, 0, 999, 500, 100);
    struct Turn
    {
        double notches;
        int across, down; // positions after the turn, from 500
    };
    // A step is 6; a trackpad's small delta (30) is one whole step, 2 notches two steps.
    for (const Turn& t : {Turn{1, 506, 494}, Turn{0.25, 506, 494}, Turn{-0.25, 494, 506}, Turn{2, 512, 488},
                          Turn{-1.5, 491, 509}}) {
        for (MScrollBar* bar : {&across, &down}) {
            bar->SetPosition(500, 0);
            system->MoveMouseTo(*bar);
            system->TurnWheel(t.notches);
        }
        EXPECT_EQ(across.Position, t.across) << t.notches;
        EXPECT_EQ(down.Position, t.down) << t.notches;
    }

    // Left and Down go forward, Right and Up back, on both orientations.
    struct Key
    {
        int32_t code;
        int position;
    };
    for (const Key& k : {Key{28, 506}, Key{31, 506}, Key{29, 494}, Key{30, 494}, Key{11, 400}, Key{12, 600},
                         Key{1, 0}, Key{4, 900}}) {
        down.SetPosition(500, 0);
        EXPECT_EQ(down.Event(KeyEvent(MSystemEventType::KeyDown, k.code)), 1);
        EXPECT_EQ(down.Position, k.position) << "key " << k.code;
        EXPECT_EQ(down.Event(KeyEvent(MSystemEventType::KeyUp, k.code)), 1) << "its release is swallowed";
    }
    down.SetPosition(500, 0);
    EXPECT_EQ(down.Event(KeyEvent(MSystemEventType::KeyDown, 'a')), 0);
    EXPECT_EQ(down.Event(KeyEvent(MSystemEventType::KeyUp, 'a')), 0);
    EXPECT_EQ(down.Position, 500);

    // A small page steps by 1.
    down.SetAll(0, 999, 500, 20, 0);
    down.Event(KeyEvent(MSystemEventType::KeyDown, 31));
    EXPECT_EQ(down.Position, 501);
}

TEST_F(ScrollBarTest, LocatorGeometryAndCursor)
{
    MScrollBar& bar = Show(MOrientation::Horizontal, {100, 12}, 0, 99, 0, 10);
    struct Case
    {
        int min, max, position, page;
        int start, end;
    };
    // Track 75 from 12; short locators widen by equal amounts and are pushed back inside.
    for (const Case& c : {Case{0, 99, 0, 50, 12, 50}, Case{0, 99, 50, 50, 50, 87}, Case{0, 99, 0, 1, 12, 27},
                          Case{0, 99, 99, 1, 72, 87}, Case{0, 99, 45, 10, 42, 57},
                          Case{10, 5, 0, 1, 12, 87}}) { // an empty range: the whole track
        bar.SetAll(c.min, c.max, c.position, c.page, 0);
        bar.CalculateLocatorPosition(12, 16);
        EXPECT_EQ(std::make_pair(bar.LocatorStart, bar.LocatorEnd), std::make_pair(c.start, c.end))
            << c.position << " page " << c.page;
    }

    bar.SetAll(0, 99, 45, 10, 0);
    bar.CalculateLocatorPosition(12, 16);
    struct Point
    {
        int x;
        int cursor;
    };
    for (const Point& p : {Point{0, MStdCursor::Link}, Point{11, MStdCursor::Link}, Point{12, MStdCursor::Arrow},
                           Point{42, MStdCursor::Move}, Point{57, MStdCursor::Move}, Point{58, MStdCursor::Arrow},
                           Point{88, MStdCursor::Arrow}, Point{89, MStdCursor::Link}}) {
        EXPECT_EQ(bar.GetCursor({p.x, 3}, nullptr), p.cursor) << "x " << p.x;
    }
    bar.Dragging = 1;
    EXPECT_EQ(bar.GetCursor({0, 3}, nullptr), MStdCursor::Move) << "while dragging";
    bar.Dragging = 0;
}

TEST_F(ScrollBarTest, StateRoundTripAndDefinitions)
{
    MScrollBar& bar = Show(MOrientation::Horizontal, {100, 12}, -20, 300, 250, 40);
    MXmlItem state(MStringT<60>("state"));
    ASSERT_TRUE(bar.SaveState(state));
    EXPECT_EQ(state.GetAttribute("mmin", MStringT<60>()).GetSTDString(), "-20");
    EXPECT_EQ(state.GetAttribute("mmax", MStringT<60>()).GetSTDString(), "300");
    EXPECT_EQ(state.GetAttribute("pos", MStringT<60>()).GetSTDString(), "250");
    EXPECT_EQ(state.GetAttribute("pagesize", MStringT<60>()).GetSTDString(), "40");

    MScrollBar& other = Show(MOrientation::Horizontal, {100, 12}, 0, 10, 0, 5);
    other.LoadState(state);
    EXPECT_EQ(other.Min * 1000000 + other.Max, -20 * 1000000 + 300);
    EXPECT_EQ(other.Position, 250);
    EXPECT_EQ(other.PageSize, 40);
    EXPECT_EQ(Changes(), 0) << "loading fires nothing";

    // A definition stores its numbers raw; loading an empty state still applies the limits.
    MControl& window = *windows.back();
    const auto definition = Definition(R"(<window><scrollbar id="plain"/>
        <scrollbar id="raw" vertical="0" mmin="0" mmax="9" pagesize="20" position="5"/></window>)");
    MCreateControlXmlLoader().CreateChildren(window, *definition, 0);
    const int count = window.Children.GetCount();
    auto* plain = dynamic_cast<MScrollBar*>(window.Children[count - 2]);
    auto* loaded = dynamic_cast<MScrollBar*>(window.Children[count - 1]);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(plain->ControlType, MControlType::VScrollBar) << "a vertical bar unless told";
    EXPECT_EQ(plain->LayoutRatio, (MVector2DT<int>{0, 100}));
    EXPECT_EQ(plain->Max * 100 + plain->PageSize, 100 * 100 + 10);
    EXPECT_EQ(loaded->ControlType, MControlType::HScrollBar);
    EXPECT_EQ(loaded->LayoutRatio, (MVector2DT<int>{100, 0}));
    EXPECT_EQ(loaded->PageSize * 100 + loaded->Position, 2005) << "stored as read";
    MXmlItem empty(MStringT<60>("state"));
    loaded->LoadState(empty);
    EXPECT_EQ(loaded->PageSize * 100 + loaded->Position, 1000);
    EXPECT_FALSE(loaded->IsEnabled());
}

TEST_F(ScrollBarTest, PlainStylePaintsTroughArrowsAndLocator)
{
    // Half size: bars 6 thick with arrows of 6 and a locator of at least 8. A 40-pixel bar over
    // 0..99, page 25 at 50: track 27, the locator 13.5 .. 20.25 widened by 0.125 on each side.
    style.Factor = 0.5;
    MScrollBar& bar = Show(MOrientation::Horizontal, {40, 6}, 0, 99, 50, 25);
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(*windows.back(), shot));
    shot.Crop({0, 0, 39, 5});
    const std::map<char, MColor> legend{{'#', MColor(0, 0, 0, 255)},
                                        {'t', MColor(191, 191, 191, 255)},  // trough: a quarter
                                        {'f', MColor(95, 95, 95, 255)}};    // arrow frames: half over it
    EXPECT_EQ(bar.LocatorStart, 19);
    EXPECT_EQ(bar.LocatorEnd, 26);
    const std::string grid = BitmapToGrid(shot, legend);
    // The arrows' frames at half, their triangles pointing outwards, the trough between them
    // and the locator over it.
    EXPECT_EQ(grid, JoinRows({"ffffffttttttttttttt########tttttttffffff", "fttt#fttttttttttttt########tttttttf#tttf",
                              "f####fttttttttttttt########tttttttf####f", "ftt##fttttttttttttt########tttttttf##ttf",
                              "fttt#fttttttttttttt########tttttttf#tttf", "ffffffttttttttttttt########tttttttffffff"}));

    // Disabled: everything at half alpha, the locator grey.
    bar.SetEnabled(0);
    system->AdvanceClock(1);
    ASSERT_TRUE(system->GetScreenshot(*windows.back(), shot));
    EXPECT_GT(shot.GetItem(10, 0).Red, 192);
    EXPECT_GT(shot.GetItem(22, 0).Red, 100);
    EXPECT_LT(shot.GetItem(22, 0).Red, 150);
}
