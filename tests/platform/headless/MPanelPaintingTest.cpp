/*
 * Paints coloured containers and colour boxes in a small headless window and compares single
 * pixels of a screenshot with colours worked out by hand. ColourStyle makes the shape colour half
 * transparent, so the scaling by its alpha shows in every expected value. A test builds its window
 * through Make or MakeBox, changes the control, steps the clock and then reads pixels, which lie
 * over a black window.
 */
#include "tests/platform/headless/HeadlessFixture.h"

#include "gui/controls/MColorBox.h"
#include "gui/controls/MPanel.h"

namespace {

/// The test style with a half-transparent shape colour over an opaque grey background.
class ColourStyle : public TestStyle
{
public:
    // Anything but Shape comes back as an opaque (10, 220, 30), so a control that took the wrong
    // standard colour would show it in its pixels.
    MColor GetColor(MStdColor::Enum colour, MControl*, MControlState::Set) override
    {
        return colour == MStdColor::Shape ? MColor(200, 40, 20, 128) : MColor(10, 220, 30, 255);
    }
};

class PanelPainting : public HeadlessFixture
{
protected:
    PanelPainting() { module.SetDefaultStyle(&colours); }
    // The windows go before the style they use.
    ~PanelPainting() override
    {
        windows.clear();
        // The member colours is destroyed once this body ends, so the module has to be pointed
        // back at the fixture's own style before that.
        module.SetDefaultStyle(&style);
    }
    /// A 40 x 30 window holding one 20 x 10 coloured container at (10, 10).
    MContainerColored& Make()
    {
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), "w"));
        MControl& w = *windows.back();
        // Centring and automatic sizing are switched off so that the window stays exactly 40 x 30
        // and the pixel positions in the tests hold.
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.SetFlag(MControlFlags::AutoDetectMinimalSize, false);
        w.Size = {40, 30};
        auto* c = new MContainerColored(w, "c", 0);
        c->Position = {10, 10};
        c->Size = {20, 10};
        w.MakeWindow();
        w.Show();
        system->AdvanceClock(1);
        return *c;
    }
    /// The window of Make with a 20 x 10 colour box at (10, 10) in place of the container.
    MColorBox* MakeBox()
    {
        // The container is hidden, not removed, and the box is added to a window already shown.
        // Callers therefore run FirstInitialize on the parent and step the clock before they read
        // pixels.
        MContainerColored& container = Make();
        container.SetVisible(0);
        auto* box = new MColorBox(*container.Parent, "box");
        box->Position = {10, 10};
        box->Size = {20, 10};
        return box;
    }
    // Takes a new screenshot of the newest window on every call. Pixels are stored row by row: in
    // a shot 40 wide, (20, 15) is item 15 * 40 + 20 = 620.
    MColor PixelAt(int x, int y)
    {
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(*windows.back(), shot));
        return shot.GetPixels()[y * shot.GetWidth() + x];
    }
    ColourStyle colours;
};

// Allows a difference of 1 in each channel for rounding in the blend. Alpha is not compared.
bool Near(MColor a, MColor b)
{
    return std::abs(a.Red - b.Red) <= 1 && std::abs(a.Green - b.Green) <= 1 && std::abs(a.Blue - b.Blue) <= 1;
}

} // namespace

TEST_F(PanelPainting, ADefaultColoredContainerFillsWithTheShapeColourAndNoFrame)
{
    Make();
    // Shape (200, 40, 20) at alpha ((128 + 1) * 255) >> 8 = 128 over the black window.
    const MColor inside = PixelAt(20, 15);
    // Each channel is halved over black: 200 * 128 / 256 = 100, and likewise 40 gives 20 and 20
    // gives 10.
    EXPECT_TRUE(Near(inside, MColor(100, 20, 10))) << int(inside.Red) << " " << int(inside.Green);
    EXPECT_TRUE(Near(PixelAt(10, 10), inside)) << "no frame: the corner pixel is filled alike";
    // The last pixel inside: 10 + 20 - 1 = 29 across and 10 + 10 - 1 = 19 down. The next two
    // checks take the pixels just outside the left and right edges.
    EXPECT_TRUE(Near(PixelAt(29, 19), inside));
    EXPECT_TRUE(Near(PixelAt(9, 15), MColor(0, 0, 0)));
    EXPECT_TRUE(Near(PixelAt(30, 15), MColor(0, 0, 0)));
}

TEST_F(PanelPainting, OwnColoursAreScaledByTheShapeAlpha)
{
    MContainerColored& c = Make();
    c.FillColor = MColor(0, 0, 255, 255);
    c.BorderColor = MColor(255, 255, 255, 255);
    c.BorderOpacity = 255;
    c.BorderWidth = 1;
    c.Invalidate();
    system->AdvanceClock(1);
    // Alpha ((((255 + 1) * 255) >> 8) + 1) * 128 >> 8 = 128 for both.
    EXPECT_TRUE(Near(PixelAt(20, 15), MColor(0, 0, 128)));
    // Row 10 is the container's top row and so the frame. Equal channels also show that the blue
    // fill does not lie under it, since that would raise blue to about 192.
    EXPECT_TRUE(Near(PixelAt(20, 10), MColor(128, 128, 128)));
}

TEST_F(PanelPainting, AColorBoxPaintsItsSwatchInsideItsInset)
{
    MColorBox* box = MakeBox();
    MControl& w = *box->Parent;
    box->Inset = 3;
    box->Color = MColor(255, 0, 0, 255);
    int width = 0, height = 0;
    // The inset adds nothing to the least size, which stays 1 x 1.
    box->GetMinimalClientAreaSize(width, height);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
    EXPECT_FALSE(box->HasVisibleContent());
    w.FirstInitialize();
    system->AdvanceClock(1);
    // A 14 x 4 swatch from (13, 13), red at the shape colour's half alpha.
    for (int y = 11; y <= 18; ++y)
        for (int x = 11; x <= 28; ++x) {
            // An inset of 3 on each side leaves 20 - 6 = 14 by 10 - 6 = 4 pixels, so the swatch
            // ends at 13 + 14 - 1 = 26 and 13 + 4 - 1 = 16, both included.
            const bool inside = x >= 13 && x <= 26 && y >= 13 && y <= 16;
            EXPECT_TRUE(Near(PixelAt(x, y), inside ? MColor(128, 0, 0) : MColor(0, 0, 0))) << x << ", " << y;
        }
}

TEST_F(PanelPainting, ATransparentColourShowsTheStandardColourUnlessTheBoxShowsItsOwn)
{
    MColorBox* box = MakeBox();
    MControl& w = *box->Parent;
    // The first two rows differ just in ownColour, so they show what the flag decides when alpha
    // is 0. In the first, 200 * 64 / 256 = 50 gives the red channel.
    const struct
    {
        MColor colour;
        uint8_t ownColour;
        MColor painted;
    } cases[] = {
        {MColor(0, 0, 255, 0), 0, MColor(50, 10, 5)}, // the shape colour, its alpha scaled by itself: 64
        {MColor(0, 0, 255, 0), 1, MColor(0, 0, 0)},   // nothing over the black window
        {MColor(0, 0, 255, 255), 1, MColor(0, 0, 128)},
    };
    for (const auto& c : cases) {
        box->Color = c.colour;
        box->ShowsOwnColor = c.ownColour;
        // One box serves all the cases, so the window is initialised again after each change and
        // the clock stepped before the pixels are read.
        w.FirstInitialize();
        system->AdvanceClock(1);
        const MColor inside = PixelAt(20, 15);
        EXPECT_TRUE(Near(inside, c.painted)) << int(c.ownColour) << ": " << int(inside.Red) << " "
                                             << int(inside.Green) << " " << int(inside.Blue);
        EXPECT_TRUE(Near(PixelAt(9, 15), MColor(0, 0, 0)));
    }
}
