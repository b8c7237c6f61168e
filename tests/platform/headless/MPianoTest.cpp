// The piano keyboard in a shown window: key geometry and hit testing, clicks and their events,
// marks, scrolling by buttons, the wheel and the zoom strip, key zoom through the strip, the
// squeezed keyboard, and its colours.

#include "gui/controls/MPiano.h"
#include "gui/controls/MRepeaterButton.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MZoomer.h"

#include "tests/graphics/PixelGrid.h"
#include "tests/platform/headless/ButtonFixture.h"

namespace {

class PianoTest : public ButtonFixture, public MEventTarget
{
protected:
    PianoTest()
    {
        style.Backgrounds[MControlType::Window] = MColor(255, 255, 255, 255);
        style.ShapeColour = MColor(0, 0, 0, 255);
    }
    /// A shown window of the given size wholly covered by a piano.
    MPiano& Show(MPianoScrollMode::Enum mode, MVector2DT<int> size, int keyCount = 128)
    {
        const std::string id = "w" + std::to_string(++mWindowCount);
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), MStringT<60>(id.c_str())));
        MControl& w = *windows.back();
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.SetFlag(MControlFlags::AutoDetectMinimalSize, false);
        w.Size = size;
        auto* piano = new MPiano(w, "piano", mode);
        piano->KeyCount = keyCount;
        w.SetClientLayout(piano);
        piano->OnChange.Add(&log, &ButtonLog::OnChange);
        piano->OnPianoClick.Add(this, &PianoTest::OnPianoClick);
        piano->DetectMinimalSize(); // the window keeps its size; the arrow buttons need theirs
        w.MakeWindow();
        w.Show();
        system->AdvanceClock(1);
        return *piano;
    }
    void OnPianoClick(MOnNotifyParams&) { log.Lines.push_back("piano click"); }
    void ClickAt(MPiano& piano, MVector2DT<int> point)
    {
        system->MoveMouseTo(piano, point);
        system->Click();
        Drain();
    }
    std::string Rect(const MRectT<int>& r)
    {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
    /// The key hit at x, in the upper band (y 2) and in the lower band (y 40).
    std::pair<int, int> KeysAt(MPiano& piano, int x) { return {piano.HitKey({x, 2}), piano.HitKey({x, 40})}; }

private:
    int mWindowCount = 0;
};

} // namespace

TEST_F(PianoTest, KeysFollowTheOctaveTableAndGapsHitNothing)
{
    // One octave squeezed into exactly 112 pixels: the scale is 1. Keys take rows 0..41 (the
    // label strip takes the 14 below), black keys the top two thirds (0..27).
    MPiano& piano = Show(MPianoScrollMode::None, {112, 56}, 12);
    struct Case
    {
        int x;
        int upper, lower; // keys hit in the two bands; -1 none
    };
    for (const Case& c : {Case{0, 0, 0}, Case{9, 0, 0}, Case{10, 1, 0}, Case{14, 1, 0}, Case{15, 1, -1},
                          Case{16, 1, 2}, Case{45, 4, 4}, Case{46, -1, -1}, Case{47, 5, 5}, Case{109, 11, 11},
                          Case{110, -1, -1}, Case{111, -1, -1}}) {
        EXPECT_EQ(KeysAt(piano, c.x), std::make_pair(c.upper, c.lower)) << "x " << c.x;
    }
    EXPECT_EQ(piano.HitKey({12, 27}), 1) << "the black key's last row";
    EXPECT_EQ(piano.HitKey({12, 28}), 0) << "below it, C's lower part";
    EXPECT_EQ(piano.HitKey({5, 42}), -1) << "the label strip";

    // Twice the width: every edge scales by 2, the keyboard still spans the client width.
    MPiano& wide = Show(MPianoScrollMode::None, {224, 56}, 12);
    for (const Case& c : {Case{18, 0, 0}, Case{19, 1, 0}, Case{29, 1, 0}, Case{30, 1, -1}, Case{92, -1, -1},
                          Case{93, 5, 5}, Case{219, 11, 11}, Case{220, -1, -1}}) {
        EXPECT_EQ(KeysAt(wide, c.x), std::make_pair(c.upper, c.lower)) << "x " << c.x;
    }
    wide.SetScrollBarPosition(50);
    EXPECT_EQ(wide.GetScrollPosition(), 0) << "a squeezed keyboard never scrolls";
}

TEST_F(PianoTest, ClicksSelectKeysAndAlwaysReportThePress)
{
    MPiano& piano = Show(MPianoScrollMode::None, {112, 56}, 12);
    ClickAt(piano, {50, 40});
    EXPECT_EQ(piano.GetSelected(), 5);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"piano change", "piano click"}));
    log.Lines.clear();
    ClickAt(piano, {50, 40});
    EXPECT_EQ(log.Lines, std::vector<std::string>{"piano click"}) << "the selected key again: no change";
    log.Lines.clear();
    ClickAt(piano, {46, 5});
    EXPECT_EQ(piano.GetSelected(), 5) << "the gap after E";
    EXPECT_EQ(log.Lines, std::vector<std::string>{"piano click"});

    // With marks, clicks toggle them and leave the selection alone.
    char marks[12] = {};
    piano.Marks = marks;
    log.Lines.clear();
    ClickAt(piano, {12, 5});
    ClickAt(piano, {12, 5});
    ClickAt(piano, {100, 40});
    EXPECT_EQ(marks[1] * 100 + marks[11], 1);
    EXPECT_EQ(piano.GetSelected(), 5);
    EXPECT_EQ(log.Lines.size(), 6u);
    piano.Marks = nullptr;

    piano.SetSelected(MTypeStorage<int, int>::Value(7), 0);
    EXPECT_EQ(piano.GetSelected(), 7);
    int bound = 3;
    piano.SetSelected(MTypeStorage<int, int>::Binding(&bound), 0);
    ClickAt(piano, {2, 40});
    EXPECT_EQ(bound, 0) << "a selection bound to the caller's int";
}

TEST_F(PianoTest, ArrowButtonsAndTheWheelScrollWithinTheKeyboard)
{
    // 128 keys at 112 pixels an octave: 1194 pixels; the arrow buttons take some of the 300.
    MPiano& piano = Show(MPianoScrollMode::Buttons, {300, 56});
    ASSERT_NE(piano.RightButton, nullptr);
    const int clientWidth = piano.ClientRect.right - piano.ClientRect.left + 1;
    const int limit = 1194 - clientWidth;
    struct Step
    {
        MRepeaterButton* button;
        int clicks;
        int position;
    };
    for (const Step& s :
         {Step{piano.RightButton, 1, 55}, Step{piano.RightButton, 2, 165}, Step{piano.RightButton, 30, limit},
          Step{piano.LeftButton, 1, limit - 55}, Step{piano.LeftButton, 40, 0}}) {
        for (int i = 0; i < s.clicks; ++i) {
            system->MoveMouseTo(*s.button);
            system->Click();
            Drain();
        }
        EXPECT_EQ(piano.GetScrollPosition(), s.position);
    }
    system->MoveMouseTo(piano, {piano.ClientRect.left + 5, 20});
    system->TurnWheel(2);
    EXPECT_EQ(piano.GetScrollPosition(), 40);
    system->TurnWheel(-5);
    EXPECT_EQ(piano.GetScrollPosition(), 0);

    // Key zoom keeps to 1..16.
    MOnNotifyParams none;
    std::vector<int> zooms;
    for (int i = 0; i < 17; ++i) {
        piano.OnZoomIn(none);
        zooms.push_back(piano.KeyZoom.Get());
    }
    piano.OnZoomOut(none);
    zooms.push_back(piano.KeyZoom.Get());
    for (int i = 0; i < 16; ++i)
        piano.OnZoomOut(none);
    zooms.push_back(piano.KeyZoom.Get());
    EXPECT_EQ(zooms, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16, 16, 15, 1}));

    // A key out of view scrolls to the middle; one in view stays.
    piano.EnsureVisible(60);
    EXPECT_EQ(piano.GetScrollPosition(), 560 - clientWidth / 2);
    piano.EnsureVisible(61);
    EXPECT_EQ(piano.GetScrollPosition(), 560 - clientWidth / 2);
}

TEST_F(PianoTest, KeyColoursPixelByPixel)
{
    // A quarter-size octave: 28 pixels; keys 14 high less the 4-row label strip, black keys 6.
    style.Factor = 0.25;
    MPiano& piano = Show(MPianoScrollMode::None, {28, 14}, 12);
    piano.PianoFlags &= static_cast<uint8_t>(~MPiano::OctaveLabels);
    piano.MarkedColor = MColor(220, 30, 30, 255);
    piano.SetSelected(MTypeStorage<int, int>::Value(4), 0);
    system->AdvanceClock(1);
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(*windows.back(), shot));
    shot.Crop({0, 0, 27, 13});
    // Pixels by kind: '.' the background, 'w' white keys, 'd' their darker lower ends, '#' black
    // keys, 'r' the selected key in the marked colour.
    std::string grid;
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 28; ++x) {
            const MColor c = shot.GetItem(x, y);
            const int high = std::max({c.Red, c.Green, c.Blue});
            grid += c == MColor(255, 255, 255, 255) ? '.'
                    : c.Red > c.Green + 60          ? 'r'
                    : high < 60                     ? '#'
                    : high >= 220                   ? 'w'
                                                    : 'd';
        }
        grid += '\n';
    }
    // Rows 0..6 the black keys beside the white keys' upper parts (row 0 is the white keys'
    // brightened top, as white as the background), the E selected; rows 7..9 the white keys'
    // lower parts with a gap column between each two; rows 10..13 the label strip, unpainted.
    EXPECT_EQ(grid, JoinRows({"...###..##rr...##..###..##..", "www###ww##rr.ww##ww###ww##ww",
                              "www###ww##rr.ww##ww###ww##ww", "www###ww##rr.ww##ww###ww##ww",
                              "www###ww##rr.ww##ww###ww##ww", "www###ww##rr.ww##ww###ww##ww",
                              "www###ww##rr.ww##ww###ww##ww", "wwww.www.rrr.www.www.www.www",
                              "dddd.ddd.rrr.ddd.ddd.ddd.ddd", "dddd.ddd.rrr.ddd.ddd.ddd.ddd",
                              "............................", "............................",
                              "............................", "............................"}));

    // With more than 12 keys the C keys are grey (180) instead of white (240).
    MPiano& two = Show(MPianoScrollMode::None, {56, 14}, 24);
    two.PianoFlags &= static_cast<uint8_t>(~MPiano::OctaveLabels);
    two.SetSelected(MTypeStorage<int, int>::Value(5), 0); // not a C
    system->AdvanceClock(1);
    ASSERT_TRUE(system->GetScreenshot(*windows.back(), shot));
    EXPECT_EQ(shot.GetItem(1, 7), MColor(180, 180, 180, 255)) << "C";
    EXPECT_EQ(shot.GetItem(29, 7), MColor(180, 180, 180, 255)) << "the second C";
    EXPECT_EQ(shot.GetItem(6, 7), MColor(240, 240, 240, 255)) << "D";
}

TEST_F(PianoTest, TheZoomStripScrollsAndZoomsTheKeys)
{
    // 1194 pixels of keys at zoom 1 in a client 300 wide; the strip sits below the keys.
    MPiano& piano = Show(MPianoScrollMode::ZoomerButtons, {300, 90});
    ASSERT_NE(piano.Zoomer, nullptr);
    MZoomer& zoomer = *piano.Zoomer;
    EXPECT_TRUE(zoomer.IsHorizontal());
    EXPECT_NE(zoomer.ZoomInControl, nullptr);
    EXPECT_NE(zoomer.ZoomOutControl, nullptr);
    EXPECT_EQ(zoomer.ZoomDefaultControl, nullptr);
    EXPECT_EQ(zoomer.LockControl, nullptr);
    EXPECT_GT(zoomer.Position.y, piano.ClientRect.bottom) << "below the keys";
    EXPECT_EQ(zoomer.Size.x, 300);
    const int clientWidth = piano.ClientRect.right - piano.ClientRect.left + 1;
    ASSERT_EQ(clientWidth, 300);
    EXPECT_EQ(zoomer.RangeMax, 1194);
    EXPECT_EQ(zoomer.GetPageSize(), 300);

    // The wheel scrolls through the strip, 20 pixels a notch, kept inside the keyboard.
    system->MoveMouseTo(piano, {20, 10});
    system->TurnWheel(2);
    EXPECT_EQ(piano.GetScrollPosition(), 40);
    EXPECT_EQ(zoomer.GetPosition(), 40);
    piano.SetScrollBarPosition(5000);
    EXPECT_EQ(piano.GetScrollPosition(), 1194 - 300);
    piano.SetScrollBarPosition(40);

    // Dragging the strip's thumb moves the keys with it.
    system->AdvanceClock(1);
    const int keyBefore = piano.HitKey({150, 40});
    MScrollBar& bar = *zoomer.ScrollBar;
    system->MoveMouseTo(bar, {bar.LocatorStart + 2, 5});
    system->PressButton(MEventTranslator::LeftButton);
    system->MoveMouseTo(bar, {bar.LocatorStart + 32, 5});
    system->ReleaseButton(MEventTranslator::LeftButton);
    system->AdvanceClock(1);
    const int scrolled = piano.GetScrollPosition();
    EXPECT_GT(scrolled, 100);
    EXPECT_EQ(scrolled, static_cast<int>(std::lround(zoomer.GetPosition())));
    EXPECT_GT(piano.HitKey({150, 40}), keyBefore + 5) << "the keys were repainted where the strip says";

    // Command and the wheel zoom the keys about the middle of the view; the strip's buttons too.
    piano.SetScrollBarPosition(40);
    system->MoveMouseTo(piano, {20, 10});
    system->SetModifiers(true, false, false);
    system->TurnWheel(1);
    system->SetModifiers(false, false, false);
    EXPECT_EQ(piano.KeyZoom.Get(), 2);
    EXPECT_EQ(zoomer.GetPageSize(), 150);
    EXPECT_EQ(zoomer.GetPosition(), 115) << "the middle, 190, stays";
    system->MoveMouseTo(*zoomer.ZoomInControl);
    system->Click();
    Drain();
    EXPECT_EQ(piano.KeyZoom.Get(), 3);
    EXPECT_EQ(zoomer.GetPageSize(), 100);
    for (int i = 0; i < 3; ++i) {
        system->AdvanceClock(1000);
        system->MoveMouseTo(*zoomer.ZoomOutControl);
        system->Click();
        Drain();
    }
    EXPECT_EQ(piano.KeyZoom.Get(), 1) << "never below 1";
    EXPECT_EQ(zoomer.GetPageSize(), 300);

    // A key out of view is centred through the strip.
    piano.EnsureVisible(100); // x = 933
    EXPECT_EQ(piano.GetScrollPosition(), 933 - 150);

    // Without zoom buttons the strip has none.
    MPiano& plain = Show(MPianoScrollMode::Zoomer, {300, 90});
    ASSERT_NE(plain.Zoomer, nullptr);
    EXPECT_EQ(plain.Zoomer->ZoomInControl, nullptr);
    EXPECT_EQ(plain.Zoomer->ZoomOutControl, nullptr);
    EXPECT_EQ(plain.Zoomer->Size.x, 300);
}
