#include "gui/layouts/MLayoutSide.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace
{
class Sizes : public ::testing::Test
{
protected:
    Sizes()
    {
        gui.Style.Frame = 2;
        gui.Style.Caption = 10;
    }
    GuiTestModule gui;
    std::unique_ptr<MControl> window = std::make_unique<MControl>(gui.Desktop(), "w");
};
} // namespace

// A window with a caption, a top strip of two fixed controls and a client panel holding a left
// strip and a vertical client layout of two sharing controls.
TEST_F(Sizes, FirstInitialisationOfNestedLayoutsGivesExactRectangles)
{
    MControl& w = *window;
    w.CaptionType = MCaptionType::Normal;
    auto* top = new MLayoutTop(w);
    auto* t1 = new FixedControl(w, "t1", 40, 10);
    auto* t2 = new FixedControl(w, "t2", 30, 14);
    for (MControl* c : {static_cast<MControl*>(t1), static_cast<MControl*>(t2)}) {
        c->LayoutRatio = {0, 0};
        top->Add(*c);
    }
    auto* panel = new MControl(w, "panel");
    w.SetClientLayout(panel);
    auto* l1 = new FixedControl(*panel, "l1", 20, 30);
    l1->LayoutRatio = {0, 0};
    (new MLayoutLeft(*panel))->Add(*l1);
    auto* column = new MLayoutVertical(*panel);
    auto* v1 = new FixedControl(*panel, "v1", 50, 10);
    auto* v2 = new FixedControl(*panel, "v2", 50, 20);
    column->Add(*v1);
    column->Add(*v2);

    w.FirstInitialize();
    EXPECT_EQ(panel->MinimalSize, (MVector2DT<int>{78, 44}));
    EXPECT_EQ(w.MinimalSize, (MVector2DT<int>{82, 76}));
    // No child can grow, so the window has exactly its minimal size.
    EXPECT_FALSE(w.HasFlag2(F2::ResizableX));
    EXPECT_EQ(w.Size, (MVector2DT<int>{82, 76}));
    EXPECT_EQ(w.ControlType, MControlType::Window);
    EXPECT_EQ(w.ClientRect, (MRectT<int>{2, 30, 79, 73}));
    EXPECT_TRUE(Placed(*t1, 2, 14, 40, 10));
    EXPECT_TRUE(Placed(*t2, 46, 12, 30, 14));
    EXPECT_TRUE(Placed(*panel, 2, 30, 78, 44));
    EXPECT_TRUE(Placed(*l1, 0, 7, 20, 30));
    EXPECT_TRUE(Placed(*v1, 24, 0, 54, 20));
    EXPECT_TRUE(Placed(*v2, 24, 24, 54, 20));
    EXPECT_EQ(v2->AbsolutePosition, (MVector2DT<int>{26, 54}));
    EXPECT_EQ(v2->VisibleRect, (MRectT<int>{0, 0, 53, 19}));
    EXPECT_TRUE(w.HasFlag(F::WindowInitialized));
    EXPECT_TRUE(v2->HasFlag(F::ControlsInitialized));

    // A larger size lays everything out again without detecting anything.
    w.SetSize({182, 176});
    EXPECT_EQ(w.MinimalSize, (MVector2DT<int>{82, 76}));
    EXPECT_TRUE(Placed(*panel, 2, 30, 178, 144));
    EXPECT_TRUE(Placed(*l1, 0, 57, 20, 30));
    EXPECT_TRUE(Placed(*v1, 24, 0, 154, 70));
    EXPECT_TRUE(Placed(*v2, 24, 74, 154, 70));
}

TEST_F(Sizes, MinimalSizeFromStyleContentAndLimits)
{
    gui.Style.MinimalClient = {7, 5};
    MControl& inner = *new MControl(*window, "inner");
    inner.DetectMinimalSize();
    EXPECT_EQ(inner.MinimalSize, (MVector2DT<int>{7, 5}));
    window->DetectMinimalSize();
    EXPECT_EQ(window->MinimalSize, (MVector2DT<int>{11, 9}));
    gui.Style.MinimalClient = {};

    // A minimal client width of 100 with a strip taking 26 and its spacing: 70 inside, and the
    // spacing goes again because nothing lies beside the strip.
    MControl& strip = *new MControl(*window, "strip");
    auto* c = new FixedControl(strip, "c", 26, 10);
    c->LayoutRatio = {0, 0};
    (new MLayoutLeft(strip))->Add(*c);
    strip.MinClientSize = {100, 0};
    strip.DetectMinimalSize();
    EXPECT_EQ(strip.MinimalSize.x, 96);

    // The current size stays when larger, unless the control shrinks to its minimum.
    FixedControl& text = *new FixedControl(*window, "text", 40, 10);
    text.Size = {200, 10};
    text.DetectMinimalSize();
    EXPECT_EQ(text.Size.x, 200);
    text.SetFlag(F::ShrinkToMinimalWidth, true);
    text.DetectMinimalSize();
    EXPECT_EQ(text.Size.x, 40);

    // MaximalSize is in standard units.
    gui.Style.Factor = 2.0;
    FixedControl& big = *new FixedControl(*window, "big", 500, 30);
    big.MaximalSize = {200, INT_MAX};
    big.DetectMinimalSize();
    EXPECT_EQ(big.MinimalSize, (MVector2DT<int>{400, 30}));
}

TEST_F(Sizes, AWindowThatCannotGrowGetsExactlyItsMinimalLength)
{
    FixedControl& child = *new FixedControl(*window, "child", 30, 20);
    child.Position = {5, 5};
    window->Size = {300, 300};
    window->FirstInitialize();
    EXPECT_EQ(window->Size, (MVector2DT<int>{39, 29}));

    auto other = std::make_unique<MControl>(gui.Desktop(), "other");
    other->Size = {300, 300};
    other->SetFlag2(F2::AutoDetectResizability, false);
    other->FirstInitialize();
    EXPECT_EQ(other->Size, (MVector2DT<int>{300, 300}));
}

TEST_F(Sizes, ChildOutsideTheClientAreaIsNotVisible)
{
    window->SetFlag(F::MinimalSizeFromChildren, false);
    window->SetFlag2(F2::AutoDetectResizability, false);
    window->Size = {50, 50};
    FixedControl& outside = *new FixedControl(*window, "outside", 10, 10);
    outside.Position = {100, 100};
    FixedControl& inside = *new FixedControl(*window, "inside", 10, 10);
    inside.Position = {40, 40};
    window->FirstInitialize();
    EXPECT_TRUE(outside.VisibleRect.IsEmpty());
    EXPECT_EQ(outside.AbsolutePosition, (MVector2DT<int>{102, 102}));
    // Cut by the window's client area (2, 2, 47, 47): 6 × 6 remain.
    EXPECT_EQ(inside.VisibleRect, (MRectT<int>{0, 0, 5, 5}));
}

TEST_F(Sizes, PlasticBaseThrowsAndRedetectionNeverShrinks)
{
    EXPECT_THROW(window->GetPlasticClientSize(0, 10), MException);
    FixedControl& c = *new FixedControl(*window, "c", 30, 20);
    c.SetFlag2(F2::AutoDetectResizability, false);
    window->SetFlag2(F2::AutoDetectResizability, false);
    window->Size = {100, 100};
    window->FirstInitialize();
    c.Need = {10, 10};
    c.Size = {60, 60};
    c.RedetectMinimalSizeAndSetSizeToMinimum(1);
    EXPECT_EQ(c.MinimalSize, (MVector2DT<int>{10, 10}));
    EXPECT_EQ(c.Size, (MVector2DT<int>{60, 60}));
    EXPECT_TRUE(window->HasFlag(F::WindowInitialized));
}

namespace
{
class SizeWatcher : public MControl
{
public:
    using MControl::MControl;
    void AfterChangeSize(MVector2DT<int> oldSize, MVector2DT<int> newSize) override
    {
        told.push_back(oldSize);
        told.push_back(newSize);
    }
    std::vector<MVector2DT<int>> told;
};
} // namespace

TEST_F(Sizes, ScaleChangeScalesTheDisplayedSize)
{
    SizeWatcher& c = *new SizeWatcher(*window, "c");
    c.Size = {41, 15};
    c.DPIChanged(1.0, 2.0);
    EXPECT_EQ(c.Size, (MVector2DT<int>{82, 30}));
    c.CollapsedSize = {50, 7};
    c.SetCollapsed(MTypeStorage<char, char>::Value(1));
    c.DPIChanged(2.0, 1.5);
    EXPECT_EQ(c.Size, (MVector2DT<int>{61, 5}));
    EXPECT_EQ(c.told, (std::vector<MVector2DT<int>>{{41, 15}, {82, 30}, {82, 7}, {61, 5}}));
}

TEST_F(Sizes, TheHelpCaptionButtonStaysOnlyWithHelp)
{
    struct Case
    {
        const char* name;
        int32_t caption;
        const char* help;
        bool parentHelp;
        bool keeps;
    };
    const Case cases[] = {
        {"caption without help", MCaptionType::Normal, "", false, false},
        {"caption with help", MCaptionType::Normal, "Explains the panel.", false, true},
        {"help from the parent", MCaptionType::Normal, "", true, true},
        {"no caption", MCaptionType::None, "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MControl control(*window, "c");
        control.CaptionType = c.caption;
        control.HelpMessage = MStringT<60>(c.help);
        control.SetFlag(F::UseParentHelp, c.parentHelp);
        control.InitializeState();
        EXPECT_EQ((control.CaptionButtons & 8) != 0, c.keeps);
        EXPECT_EQ(control.CaptionButtons & ~8, 31 & ~8) << "the other buttons stay";
    }
}

// The spacing beside a strip is dropped when nothing stands beside it: no client control, no
// child placed by its position, and no own content that needs room in both axes.
TEST_F(Sizes, TheSpacingBesideAStripGoesWhenNothingStandsBesideIt)
{
    struct Case
    {
        const char* name;
        MVector2DT<int> own; // the panel's own client area
        bool placedChild;
        bool plasticAdapted;
        int width;
    };
    const Case cases[] = {
        {"nothing beside", {0, 0}, false, false, 20},
        {"own content in both axes", {30, 10}, false, false, 20 + 4 + 30},
        {"own content of height only", {0, 10}, false, false, 20},
        {"own content of width only", {30, 0}, false, false, 20 + 30},
        {"a child placed by its position", {0, 0}, true, false, 20 + 4 + 10},
        // 12 characters of 6 x 10 adapt to 4 per line: 24 x 30, the spacing dropped.
        {"adapted plastic content", {0, 0}, false, true, 20 + 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = std::make_unique<MControl>(gui.Desktop(), "w");
        MControl* panel = nullptr;
        if (c.plasticAdapted) {
            panel = new TestTextControl(*w, "panel", 12);
            panel->SetFlag(F::PlasticAdaptSize, true);
            panel->SetFlag(F::Plastic, false);
        } else {
            panel = new FixedControl(*w, "panel", c.own.x, c.own.y);
        }
        w->SetClientLayout(panel);
        auto* icon = new FixedControl(*panel, "icon", 20, 16);
        icon->LayoutRatio = {0, 0};
        (new MLayoutLeft(*panel))->Add(*icon);
        if (c.placedChild)
            (new FixedControl(*panel, "placed", 10, 10))->Position = {0, 0};
        w->FirstInitialize();
        EXPECT_EQ(panel->MinimalSize.x, c.width);
        EXPECT_EQ(w->Size.x, c.width + 4) << "the window's frame around it";
    }
}

namespace {
/// Wrapped text that needs no room at all from width Cut on (a hint that only a narrow layout
/// shows): its plastic height there is 0.
class VanishingNote : public TestTextControl
{
public:
    VanishingNote(MControl& parent, int length, int cut) : TestTextControl(parent, "note", length), Cut(cut)
    {
        SetFlag(F::PlasticAdaptSize, true);
    }
    int GetPlasticClientSize(char across, int given) override
    {
        if (across == 0)
            return given >= Cut ? 0 : TestTextControl::GetPlasticClientSize(0, given);
        return given <= 0 ? Cut : TestTextControl::GetPlasticClientSize(1, given);
    }
    int Cut;
};
} // namespace

// The shape search weighs a shape by how far its sides are from the screen's ratio (1 here, no
// screen: 1920 x 1080), either way; a shape without height is the farthest, never the best.
TEST_F(Sizes, APlasticShapeWithoutHeightIsNeverTheBest)
{
    struct Case
    {
        int length;
        int cut;
        MVector2DT<int> note;
    };
    const Case cases[] = {
        {10, 200, {30, 20}},     // 5 per line, 2 lines
        {40, 400, {42, 60}},     // 7 per line, 6 lines
        {100, 400, {150, 40}},   // 25 per line, 4 lines
        {300, 1080, {450, 40}},  // 75 per line; the high end itself has no height
        {100, 100000, {204, 30}} // never without height: as before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.length << " characters, no height from " << c.cut);
        auto w = std::make_unique<MControl>(gui.Desktop(), "w");
        auto* note = new VanishingNote(*w, c.length, c.cut);
        w->SetClientLayout(note);
        w->FirstInitialize();
        EXPECT_EQ(note->MinimalSize, c.note);
        EXPECT_GT(note->Size.y, 0) << "the note is shown";
        EXPECT_EQ(w->Size, (MVector2DT<int>{c.note.x + 4, c.note.y + 4}));
    }
}
