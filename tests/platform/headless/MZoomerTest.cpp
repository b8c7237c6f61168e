// The zoomer in shown windows: the window kept in its range and mapped to the thumb, the zoom
// steps and their buttons, the lock, custom zoom, scrolling by steps and by the thumb, two
// synchronised zoomers, saved state and definitions.

#include "gui/controls/MScrollBar.h"
#include "gui/controls/MZoomer.h"
#include "gui/definition/MControlXmlLoader.h"
#include "xml/MXmlItem.h"

#include "tests/gui/DefinitionTestSupport.h"
#include "tests/platform/headless/ButtonFixture.h"
#include "tests/platform/headless/GoldenSupport.h"

#include <cmath>

namespace {

class ZoomerTest : public ButtonFixture, public MEventTarget
{
protected:
    /// A shown 200 x 16 window wholly covered by a horizontal zoomer.
    MZoomer& Show(double min, double max, char buttons, double minPage)
    {
        const std::string id = "z" + std::to_string(++mWindowCount);
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), MStringT<60>(id.c_str())));
        MControl& w = *windows.back();
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.SetFlag(MControlFlags::AutoDetectMinimalSize, false);
        w.Position = {20 + 220 * (mWindowCount % 8), 50 + 40 * (mWindowCount / 8)};
        w.Size = {200, 16};
        auto* zoomer = new MZoomer(w, "zoom", MOrientation::Horizontal, min, max, MSet<char>(buttons), minPage);
        w.SetClientLayout(zoomer);
        zoomer->OnChange.Add(&log, &ButtonLog::OnChange);
        zoomer->DetectMinimalSize();
        w.MakeWindow();
        w.Show();
        system->AdvanceClock(1);
        return *zoomer;
    }
    void Click(MControl& button)
    {
        system->MoveMouseTo(button);
        system->Click();
        Drain();
        system->AdvanceClock(1000);
    }
    int Changes()
    {
        const int count = static_cast<int>(log.Lines.size());
        log.Lines.clear();
        return count;
    }

public:
    void OnIn(MOnNotifyParams& p)
    {
        events.push_back("in");
        auto* z = static_cast<MZoomer*>(p.GetControl());
        *z->ZoomPageSize.Used() = z->GetPageSize() / 2;
    }
    void OnOut(MOnNotifyParams&) { events.push_back("out"); }

    std::vector<std::string> events;

private:
    int mWindowCount = 0;
};

constexpr char kAll = MZoomer::ZoomInButton | MZoomer::ZoomOutButton | MZoomer::ZoomDefaultButton | MZoomer::LockButton;

} // namespace

TEST_F(ZoomerTest, TheWindowStaysInTheRangeAndMapsToTheThumb)
{
    MZoomer& z = Show(0, 10, kAll, 0.1);
    struct Case
    {
        double min, max, position, page, minPage;
        double wantPosition, wantPage;
        int thumbPosition, thumbPage;
        bool barEnabled, in, out;
    };
    const Case cases[] = {
        // Inside: 4 units of 10 are 429496729 thumb units (rounded), the start truncated.
        {0, 10, 7, 4, 0.1, 6, 4, 644245093, 429496729, true, true, true},
        // Full zoom-out: nothing wider, still deeper.
        {0, 10, 3, 10, 0.1, 0, 10, 0, 1073741823, true, true, false},
        // At the deepest zoom: no zoom in.
        {0, 10, -5, 0.1, 0.1, 0, 0.1, 0, 10737418, true, false, true},
        // A smallest page beyond the span wins: the thumb page passes 2^30, the bar is disabled.
        {0, 1, 0.5, 0.5, 2, 0, 2, 0, 1073741824, false, false, false},
        // A span below 1e-10 maps by the fixed scale: no division by zero.
        {5, 5 + 1e-12, 5, 1, 0, 5, 1e-12, 0, 1, true, true, false},
    };
    for (const Case& c : cases) {
        z.MinPageSize = c.minPage;
        z.SetAll(c.min, c.max, c.position, c.page, 0);
        EXPECT_NEAR(z.GetPosition(), c.wantPosition, 1e-12) << c.position;
        EXPECT_NEAR(z.GetPageSize(), c.wantPage, 1e-12) << c.position;
        EXPECT_EQ(z.ScrollBar->Position, c.thumbPosition) << c.position;
        EXPECT_EQ(z.ScrollBar->PageSize, c.thumbPage) << c.position;
        EXPECT_EQ(z.ScrollBar->IsEnabled(), c.barEnabled) << c.position;
        EXPECT_EQ(z.ZoomInControl->IsEnabled(), c.in) << c.position;
        EXPECT_EQ(z.ZoomOutControl->IsEnabled(), c.out) << c.position;
        EXPECT_EQ(z.ZoomDefaultControl->IsEnabled(), c.out) << c.position;
    }
    EXPECT_EQ(Changes(), 0) << "SetAll without notify";
    z.SetAll(0, 10, 2, 5, 1);
    EXPECT_EQ(Changes(), 1);
}

TEST_F(ZoomerTest, ZoomStepsButtonsAndTheLock)
{
    MZoomer& z = Show(0, 100, kAll, 1);
    z.SetAll(0, 100, 20, 50, 0);
    z.ZoomIn(1, 0); // centred: the centre 45 stays
    EXPECT_DOUBLE_EQ(z.GetPageSize(), 40);
    EXPECT_DOUBLE_EQ(z.GetPosition(), 25);
    z.ZoomOut(1, 0);
    EXPECT_DOUBLE_EQ(z.GetPageSize(), 50);
    EXPECT_DOUBLE_EQ(z.GetPosition(), 20);
    EXPECT_EQ(Changes(), 2);

    // Zooming at a value keeps it in place; out again restores the window.
    z.ZoomInAtPos(30, 0, 0);
    EXPECT_DOUBLE_EQ(z.GetPosition(), 22);
    EXPECT_DOUBLE_EQ(z.GetPageSize(), 40);
    z.ZoomOutAtPos(30, 0, 0);
    EXPECT_NEAR(z.GetPosition(), 20, 1e-12);
    EXPECT_NEAR(z.GetPageSize(), 50, 1e-12);

    // The buttons: in, out, to the whole range.
    Click(*z.ZoomInControl);
    EXPECT_DOUBLE_EQ(z.GetPageSize(), 40);
    Click(*z.ZoomDefaultControl);
    EXPECT_DOUBLE_EQ(z.GetPageSize(), 100);
    EXPECT_DOUBLE_EQ(z.GetPosition(), 0);
    EXPECT_FALSE(z.ZoomOutControl->IsEnabled());
    Click(*z.ZoomInControl);
    Changes();

    // The lock button freezes the zoom: the three buttons disable, the lock shows red.
    Click(*z.LockControl);
    EXPECT_TRUE(z.IsLocked());
    for (MButton* b : {z.ZoomInControl, z.ZoomOutControl, z.ZoomDefaultControl})
        EXPECT_FALSE(b->IsEnabled()) << b->ID.GetSTDString();
    MContent shown = z.LockControl->GetContent(nullptr, {0, 0});
    ASSERT_NE(shown.GetData(), nullptr);
    EXPECT_EQ(shown.GetData()->ImageColor, MStdColor::Red);
    const double page = z.GetPageSize();
    z.ZoomIn(1, 0);
    z.ZoomOutAtPos(3, 1, 0);
    EXPECT_DOUBLE_EQ(z.GetPageSize(), page) << "locked";
    z.ZoomIn(1, 1);
    EXPECT_DOUBLE_EQ(z.GetPageSize(), page * 0.8) << "ignoring the lock";

    // Unlocked by program, bound to the caller's flag.
    char flag = 0;
    z.SetLocked(MTypeStorage<char, char>::Binding(&flag), 0);
    EXPECT_FALSE(z.IsLocked());
    EXPECT_TRUE(z.ZoomInControl->IsEnabled());
    EXPECT_NE(z.LockControl->GetContent(nullptr, {0, 0}).GetData()->ImageColor, MStdColor::Red);
    Click(*z.LockControl);
    EXPECT_EQ(flag, 1) << "the button switches the caller's flag";
    EXPECT_FALSE(z.ZoomInControl->IsEnabled());
    windows.clear(); // the zoomer reads the flag until it goes, saving its state
}

TEST_F(ZoomerTest, CustomZoomHandsTheStepsToTheOwner)
{
    MZoomer& z = Show(0, 100, 0, 1);
    z.CustomZoom = true;
    z.OnCustomZoomIn.Add(this, &ZoomerTest::OnIn);
    z.OnCustomZoomOut.Add(this, &ZoomerTest::OnOut);
    z.SetAll(0, 100, 20, 40, 0);
    z.ZoomIn(0, 0); // the handler halves the page; the centre stays
    EXPECT_DOUBLE_EQ(z.GetPageSize(), 20);
    EXPECT_DOUBLE_EQ(z.GetPosition(), 30);
    z.ZoomInAtPos(50, 0, 0); // the handler alone changes the window
    EXPECT_DOUBLE_EQ(z.GetPageSize(), 10);
    EXPECT_DOUBLE_EQ(z.GetPosition(), 30);
    z.ZoomOut(0, 0);
    z.ZoomOutAtPos(50, 0, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"in", "in", "out", "out"}));
}

TEST_F(ZoomerTest, ScrollingByStepsAndByTheThumb)
{
    // A span of 2^30 - 1 makes range units thumb units.
    MZoomer& z = Show(0, MZoomer::kThumbMax, 0, 1);
    struct Case
    {
        double page;
        int steps;
        double position;
    };
    for (const Case& c : {Case{20, 3, 997}, Case{1600, 3, 700}, Case{20, -2, 1002}, Case{1600, 0, 1000}}) {
        z.SetAll(0, MZoomer::kThumbMax, 1000, c.page, 0);
        z.Scroll(c.steps, 1);
        EXPECT_NEAR(z.GetPosition(), c.position, 1e-6) << c.page << " " << c.steps;
    }
    EXPECT_EQ(Changes(), 8) << "one report per step that moved";
    z.SetAll(0, MZoomer::kThumbMax, 1000, 1600, 0);
    z.Scroll(2, 0);
    EXPECT_EQ(z.ScrollBar->Position, 800);
    EXPECT_NEAR(z.GetPosition(), 1000, 1e-6) << "without notify only the bar moves";

    // Dragging the thumb moves the window and reports it.
    MZoomer& range = Show(0, 10, 0, 0.1);
    range.SetAll(0, 10, 0, 5, 0);
    system->AdvanceClock(1);
    MScrollBar& bar = *range.ScrollBar;
    system->MoveMouseTo(bar, {bar.LocatorStart + 2, 5});
    system->PressButton(MEventTranslator::LeftButton);
    ASSERT_EQ(bar.Size.x, 200);
    system->MoveMouseTo(bar, {bar.LocatorStart + 2 + 35, 5});
    system->ReleaseButton(MEventTranslator::LeftButton);
    EXPECT_NEAR(range.GetPosition(), 35 * 10.0 / 176, 1e-6) << "35 of the 176 pixels between the arrows";
    EXPECT_GE(Changes(), 1);
    // The wheel on the bar scrolls by the bar's step: a sixteenth of the page of 5.
    system->TurnWheel(-1);
    EXPECT_NEAR(range.GetPosition(), 35 * 10.0 / 176 - 5.0 / 16, 1e-6);
}

TEST_F(ZoomerTest, SynchronisedZoomersShareTheWindow)
{
    MZoomer& a = Show(0, 100, kAll, 1);
    MZoomer& b = Show(0, 100, kAll, 1);
    b.Synchronize(a);
    a.SetAll(0, 100, 30, 20, 0);
    EXPECT_DOUBLE_EQ(b.GetPosition(), 30);
    EXPECT_DOUBLE_EQ(b.GetPageSize(), 20);
    system->AdvanceClock(1);
    ASSERT_EQ(b.RepaintPending, 0);
    a.ZoomIn(1, 0);
    EXPECT_NE(b.RepaintPending, 0) << "a change of one repaints the other";
    system->AdvanceClock(1);
    b.ZoomOut(1, 0);
    EXPECT_NE(a.RepaintPending, 0);
    a.SetLocked(MTypeStorage<char, char>::Value(1), 0);
    EXPECT_TRUE(b.IsLocked());
    Click(*b.LockControl);
    EXPECT_FALSE(a.IsLocked()) << "either lock button switches the shared lock";
    windows.pop_back(); // b reads a's storages: it goes first
}

TEST_F(ZoomerTest, StateRoundTripAndDefinition)
{
    MZoomer& z = Show(-3, 7.25, kAll, 0.001);
    z.SetAll(-3, 7.25, 0.1 + 0.2, 1.0 / 3, 0);
    MXmlItem state(MStringT<60>("state"));
    ASSERT_TRUE(z.SaveState(state));
    MZoomer& other = Show(0, 1, 0, 0.001);
    other.LoadState(state);
    EXPECT_EQ(other.RangeMin, -3);
    EXPECT_EQ(other.RangeMax, 7.25);
    EXPECT_EQ(other.GetPosition(), 0.1 + 0.2) << "exactly";
    EXPECT_EQ(other.GetPageSize(), 1.0 / 3);

    // Numbers beyond the doubles keep the values, as absent ones do.
    const auto broken = Definition(R"(<state pos="1e999" pagesize="-1e999"/>)");
    other.LoadState(*broken);
    EXPECT_EQ(other.GetPosition(), 0.1 + 0.2);
    EXPECT_EQ(other.GetPageSize(), 1.0 / 3);

    // From a definition: vertical unless told, its parts built, "position" (not "pos").
    MControl& window = *windows.back();
    const auto definition = Definition(R"(<window><zoomer id="v"/>
        <zoomer id="h" vertical="0" mmin="-5" mmax="20" minpagesize="0.5" pagesize="4" position="18"/></window>)");
    MCreateControlXmlLoader().CreateChildren(window, *definition, 0);
    const int count = window.Children.GetCount();
    auto* v = dynamic_cast<MZoomer*>(window.Children[count - 2]);
    auto* h = dynamic_cast<MZoomer*>(window.Children[count - 1]);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(v->IsHorizontal());
    EXPECT_EQ(v->ScrollBar->ControlType, MControlType::VScrollBar);
    EXPECT_EQ(v->GetPageSize(), 1);
    EXPECT_EQ(v->MinPageSize, 0.1);
    ASSERT_NE(v->LockControl, nullptr);
    EXPECT_NE(v->ZoomDefaultControl, nullptr);
    EXPECT_TRUE(h->IsHorizontal());
    EXPECT_EQ(h->ScrollBar->ControlType, MControlType::HScrollBar);
    EXPECT_EQ(h->GetPosition(), 16) << "kept inside: 20 - 4";
    EXPECT_EQ(h->GetPageSize(), 4);
    EXPECT_EQ(h->ControlType, MControlType::Empty);
    EXPECT_FALSE(h->HasFlag(MControlFlags::TabStop));
}

TEST_F(ZoomerTest, GoldenPictureOfAStripAndABar)
{
    // A view with a zoom strip of all four buttons below it (locked: the lock in the text
    // colour, the zoom buttons disabled) and a vertical bar beside it.
    style.Backgrounds[MControlType::Window] = MColor(236, 236, 232, 255);
    style.ShapeColour = MColor(40, 70, 120, 255);
    windows.push_back(std::make_unique<MControl>(module.GetDesktop(), "golden"));
    MControl& w = *windows.back();
    w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
    w.SetFlag(MControlFlags::AutoDetectMinimalSize, false);
    w.Position = {40, 600};
    w.Size = {160, 70};
    auto* zoomer = new MZoomer(w, "zoom", MOrientation::Horizontal, 0, 100, MSet<char>(kAll), 1);
    (new MLayoutBottom(w))->Add(*zoomer);
    auto* bar = new MScrollBar(w, "bar", MOrientation::Vertical, 0, 99, 0, 10);
    (new MLayoutRight(w))->Add(*bar);
    zoomer->SetAll(0, 100, 60, 25, 0);
    zoomer->SetLocked(MTypeStorage<char, char>::Value(1), 0);
    bar->SetAll(0, 99, 30, 40, 0);
    zoomer->DetectMinimalSize();
    bar->DetectMinimalSize();
    w.MakeWindow();
    w.Show();
    system->AdvanceClock(1);
    ExpectGoldenPicture(*system, w, "zoomer_scrollbar");
}
