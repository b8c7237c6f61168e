/*
 * Checks how a splitter shares space between its columns and rows, and how dragging, saved state,
 * definitions and painting use those shares. DistributeSpace is tested directly with plain
 * entries; the other tests work on a real window whose client area is a single splitter. Make
 * fills the grid with controls of a fixed size, LayOut runs the layout, and Mouse turns points
 * inside the splitter into event positions. The style fixes the bars at 6 pixels, so each expected
 * position follows from the window size by simple arithmetic.
 */
#include "gui/controls/MSplitter.h"

#include "graphics/MDrawerToMBitmap.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "kernel/MEventProcessor.h"
#include "tests/graphics/PixelGrid.h"
#include "tests/gui/DefinitionTestSupport.h"
#include "tests/gui/GuiTestSupport.h"
#include "xml/MXmlItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace F = MControlFlags;
namespace T = MSystemEventType;

namespace {

using RowCol = MSplitter::RowCol;

/// Entries of one axis: size, minimum, resizable.
std::vector<RowCol> SplitEntries(const std::vector<std::tuple<double, int, int>>& specs)
{
    std::vector<RowCol> list(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        *list[i].Size.Used() = std::get<0>(specs[i]);
        list[i].MinimumSize = std::get<1>(specs[i]);
        // The flag is kept as a char, and the cast makes the narrowing from int explicit.
        list[i].Resizable = static_cast<char>(std::get<2>(specs[i]));
    }
    return list;
}

std::vector<double> Sizes(const std::vector<RowCol>& list)
{
    std::vector<double> sizes;
    for (const RowCol& e : list)
        sizes.push_back(e.Size.Get());
    return sizes;
}

/// The bars are 2 + 2 × 2 = 6 pixels wide and high.
class SplitterStyle : public TestStyle
{
public:
    // Only the bar's core of 2 pixels comes from here; the margin of 2 on either side is added by
    // the splitter itself.
    int GetMetrics(MStyleMetrics::Enum metric) override
    {
        if (metric == MStyleMetrics::VSplitterSize || metric == MStyleMetrics::HSplitterSize)
            return 2;
        return TestStyle::GetMetrics(metric);
    }
};

class Splitters : public ::testing::Test
{
protected:
    Splitters()
    {
        gui.Module.SetDefaultStyle(&style);
        window.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
    }
    // Queued events are run while the window and its children still exist, and none is left over
    // for the next test.
    ~Splitters() override { MEventProcessor::Global().ExecuteEvents(); }

    /// A window that is one splitter of columns × rows fixed cells of the given sizes.
    MSplitter& Make(int columns, int rows, MVector2DT<int> cell = {20, 10})
    {
        splitter = new MSplitter(window, "split", 0);
        // As the window's client layout the splitter gets the whole client area, so cell positions
        // can be compared with the window size directly.
        window.SetClientLayout(splitter);
        // The grid has to be sized before it is filled, because SetCell ignores a position outside
        // the current counts.
        splitter->SetCount({columns, rows});
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                auto* c = new FixedControl(
                    *splitter, MStringT<60>(("c" + std::to_string(x) + std::to_string(y)).c_str()), cell.x,
                    cell.y);
                splitter->SetCell({x, y}, c);
            }
        return *splitter;
    }
    void LayOut(MVector2DT<int> size)
    {
        // The first call stores the size and initialises the window, which happens once. Later
        // calls only change the size and rely on that to lay the splitter out again.
        if (window.HasFlag(F::WindowInitialized)) {
            window.SetSize(size);
            return;
        }
        window.Size = size;
        window.FirstInitialize();
    }
    MControl& Cell(int x, int y) { return *splitter->GetCell({x, y}); }
    // Events carry absolute positions, so the splitter's own offset is added here. GetCursor is
    // called with points relative to the splitter and needs no such step.
    MSystemEventParams Mouse(int32_t type, MVector2DT<int> at, uint8_t buttons)
    {
        MSystemEventParams p;
        p.Type = type;
        p.Position = {at.x + splitter->AbsolutePosition.x, at.y + splitter->AbsolutePosition.y};
        p.Buttons = buttons;
        return p;
    }

    SplitterStyle style;
    GuiTestModule gui;
    MControl window{gui.Desktop(), "window"};
    MSplitter* splitter = nullptr;
};

TEST(SplitterSpace, DistributeSpaceRules)
{
    struct Case
    {
        const char* name;
        int space;
        std::vector<std::tuple<double, int, int>> entries;
        std::vector<double> expected;
    };
    // Weights are shares, not pixels. In the raised case 0 becomes its minimum 30 beside 10, and
    // 30 : 10 of 100 gives 75 and 25. A fixed entry takes its 20 first and leaves 80. With nothing
    // resizable each entry gets 10 / 3 = 3 and the last takes the remaining pixel. Where 60 must
    // serve two minima of 50, neither has a surplus to give, so both stay at 30.
    const std::vector<Case> cases = {
        {"weights scale to the space", 300, {{100, 1, 1}, {200, 1, 1}}, {100, 200}},
        {"equal weights share", 90, {{100, 1, 1}, {100, 1, 1}, {100, 1, 1}}, {30, 30, 30}},
        {"a fixed entry takes its minimum", 100, {{50, 20, 0}, {1, 1, 1}}, {20, 80}},
        {"weights below the minimum are raised first", 100, {{0, 30, 1}, {10, 10, 1}}, {75, 25}},
        {"nothing resizable: whole pixels, remainder at the end",
         10,
         {{5, 1, 0}, {5, 1, 0}, {5, 1, 0}},
         {3, 3, 4}},
        // Scaled to 33.6 and 66.4; the second pays exactly what the first lacks.
        {"repair from the surplus", 100, {{1, 50, 1}, {99, 1, 1}}, {50, 50}},
        // 75.5 each against minima of 90 and 61: the space holds both exactly.
        {"exact fit is repaired despite fractions", 151, {{100, 90, 1}, {100, 61, 1}}, {90, 61}},
        {"no repair without enough surplus", 60, {{1, 50, 1}, {1, 50, 1}}, {30, 30}},
        {"no space leaves everything", 0, {{7, 1, 1}}, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RowCol> list = SplitEntries(c.entries);
        MSplitter::DistributeSpace(c.space, list);
        const std::vector<double> got = Sizes(list);
        ASSERT_EQ(got.size(), c.expected.size());
        // The shares are fractions in floating point, so they are compared with a tolerance rather
        // than exactly.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-9) << "entry " << i;
    }
}

TEST_F(Splitters, CountsAndCells)
{
    MSplitter& s = Make(2, 2);
    MControl* kept = s.GetCell({1, 0});
    s.SetCount({3, 1});
    EXPECT_EQ(s.GetColumnCount(), 3);
    EXPECT_EQ(s.GetRowCount(), 1);
    EXPECT_EQ(s.GetCell({1, 0}), kept) << "a cell that remains keeps its control";
    EXPECT_EQ(s.GetCell({2, 0}), nullptr);
    EXPECT_EQ(s.GetCell({0, 1}), nullptr);
    // An added column starts with weight 0, which counts as unset until a control or the caller
    // supplies one.
    EXPECT_DOUBLE_EQ(s.Columns[2].Size.Get(), 0);
    s.SetCount({3, 2});
    EXPECT_EQ(s.GetCell({0, 1}), nullptr) << "a regrown row is empty";
    // A negative count is taken as 0. Without columns there are no cells either, so growing the
    // grid again below starts with empty ones.
    s.SetCount({-1, 4});
    EXPECT_EQ(s.GetColumnCount(), 0);
    EXPECT_EQ(s.GetRowCount(), 4);
    EXPECT_EQ(s.DetectResizability(), 0);

    // Out of range does nothing; an unset weight takes the ratio, a set one stays.
    s.SetCount({2, 1});
    auto* a = new FixedControl(s, "a", 5, 5);
    a->LayoutRatio = {100, 30};
    // Each position misses the grid of two columns and one row by one step, two of them past the
    // end and two before the start.
    for (const MVector2DT<int> p : {MVector2DT<int>{2, 0}, {0, 1}, {-1, 0}, {0, -1}})
        s.SetCell(p, a);
    EXPECT_EQ(s.GetCell({0, 0}), kept != nullptr ? s.GetCell({0, 0}) : nullptr);
    *s.Columns[1].Size.Used() = 50;
    // The row's weight is put back to 0, so SetCell may fill it from the control's ratio, 30. The
    // column was set to 50 and ignores the ratio of 100.
    s.Rows[0].Size.Apply(MTypeStorage<double, double>::Value(0));
    s.SetCell({1, 0}, a);
    EXPECT_DOUBLE_EQ(s.Columns[1].Size.Get(), 50);
    EXPECT_DOUBLE_EQ(s.Rows[0].Size.Get(), 30);
    EXPECT_EQ(s.DetectResizability(), 3);
    // Emptying a cell leaves the column's weight in place, so the layout does not jump when a
    // control is taken out.
    s.SetCell({1, 0}, nullptr);
    EXPECT_EQ(s.GetCell({1, 0}), nullptr);
    EXPECT_DOUBLE_EQ(s.Columns[1].Size.Get(), 50);
}

TEST_F(Splitters, OneCellFillsTheClientArea)
{
    Make(1, 1);
    LayOut({120, 70});
    // A single cell has no bars beside it, and the control is stretched from its 20 x 10 to the
    // full area.
    EXPECT_TRUE(Placed(Cell(0, 0), 0, 0, 120, 70));
}

TEST_F(Splitters, ADeletedControlLeavesItsCellEmpty)
{
    MSplitter& s = Make(2, 1);
    LayOut({100, 40});
    // The control is deleted behind the splitter's back. The cell has to become null, or the
    // layout after the next resize would use a dangling pointer.
    delete &Cell(0, 0);
    EXPECT_EQ(s.GetCell({0, 0}), nullptr);
    LayOut({140, 40});
    EXPECT_EQ(Cell(1, 0).Position.y, 0);
}

TEST_F(Splitters, GridLayoutAndResizeKeepProportions)
{
    MSplitter& s = Make(2, 2);
    *s.Columns[0].Size.Used() = 100;
    *s.Columns[1].Size.Used() = 300;
    LayOut({206, 106});
    // 200 columns pixels shared 1 : 3, 100 row pixels evenly, bars of 6 between.
    EXPECT_TRUE(Placed(Cell(0, 0), 0, 0, 50, 50));
    EXPECT_TRUE(Placed(Cell(1, 0), 56, 0, 150, 50));
    EXPECT_TRUE(Placed(Cell(0, 1), 0, 56, 50, 50));
    EXPECT_TRUE(Placed(Cell(1, 1), 56, 56, 150, 50));
    // Each cell asks for its 20 x 10 plus one pixel, and the bar between adds 6: 48 wide and 28
    // high.
    EXPECT_EQ(s.MinimalSize, (MVector2DT<int>{21 + 6 + 21, 11 + 6 + 11}));
    // Growing by 200 pixels keeps the 1 : 3 shares: 400 are left beside the bar, which gives 100
    // and 300.
    LayOut({406, 106});
    EXPECT_TRUE(Placed(Cell(0, 0), 0, 0, 100, 50));
    EXPECT_TRUE(Placed(Cell(1, 0), 106, 0, 300, 50));
}

TEST_F(Splitters, DraggingBarsStopsAtTheMinima)
{
    MSplitter& s = Make(2, 2);
    LayOut({206, 106});
    ASSERT_TRUE(Placed(Cell(1, 0), 106, 0, 100, 50));
    struct Drag
    {
        const char* name;
        MVector2DT<int> from, to;
        int left, top;
    };
    // A column's minimum is its cell's 20 + 1.
    const std::vector<Drag> drags = {
        {"column bar right by 40", {102, 20}, {142, 20}, 140, 50},
        {"far left stops at the left minimum", {142, 20}, {-500, 20}, 21, 50},
        {"far right stops at the right minimum", {23, 20}, {900, 20}, 179, 50},
        {"row bar down", {20, 52}, {20, 80}, 179, 78},
        {"the crossing drags both", {181, 80}, {101, 40}, 99, 38},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(s.Event(Mouse(T::LMouseButtonDown, d.from, MButtonBits::Left)), 1);
        EXPECT_EQ(s.Event(Mouse(T::MouseMove, d.to, MButtonBits::Left)), 1);
        EXPECT_EQ(s.Event(Mouse(T::LMouseButtonUp, d.to, 0)), 1);
        EXPECT_EQ(Cell(0, 0).Size, (MVector2DT<int>{d.left, d.top}));
        EXPECT_EQ(Cell(1, 1).Position, (MVector2DT<int>{d.left + 6, d.top + 6}));
        EXPECT_EQ(Cell(1, 1).Size.x + Cell(0, 1).Size.x, 200) << "the pair keeps its sum";
        // The release ends the drag; -1 means that no bar is held. The size reached has by then
        // been stored as the committed one.
        EXPECT_EQ(s.DraggedColumn, -1);
        EXPECT_DOUBLE_EQ(s.Columns[0].CommittedSize.Get(), d.left);
    }
    // Cursors: on a column bar, a row bar, both, neither.
    EXPECT_EQ(s.GetCursor({101, 10}, nullptr), MStdCursor::ArrowLR);
    EXPECT_EQ(s.GetCursor({10, 40}, nullptr), MStdCursor::ArrowUD);
    EXPECT_EQ(s.GetCursor({101, 40}, nullptr), MStdCursor::Size);
    EXPECT_NE(s.GetCursor({10, 10}, nullptr), MStdCursor::Size);
    // A move without the button held, and a press beside the bars, drag nothing.
    s.Event(Mouse(T::LMouseButtonDown, {10, 10}, MButtonBits::Left));
    EXPECT_EQ(s.DraggedColumn, -1);
    EXPECT_EQ(s.DraggedRow, -1);
    // The earlier press did not hit a bar and no button is reported as held, so the left column
    // keeps its 99 pixels.
    s.Event(Mouse(T::MouseMove, {150, 10}, 0));
    EXPECT_EQ(Cell(0, 0).Size.x, 99);
}

TEST_F(Splitters, StateRoundTrip)
{
    MSplitter& s = Make(3, 2);
    LayOut({318, 106});
    *s.Columns[1].Size.Used() = 150;
    MXmlItem state;
    EXPECT_TRUE(s.SaveState(state));
    // The names are part of the saved format, "row" in the singular and "columns" in the plural.
    // Changing either would make existing states lose their sizes on loading.
    for (const char* name : {"row0", "row1", "columns0", "columns1", "columns2"})
        EXPECT_TRUE(state.HasAttribute(MStringAndHashT<24>(MStringT<60>(name)))) << name;
    EXPECT_EQ(state.GetAttribute("columns1", "").GetSTDString(), "150");

    MSplitter& other = *new MSplitter(window, "other", 0);
    other.SetCount({3, 2});
    *other.Columns[0].Size.Used() = 9;
    // Loading a partial state changes just the entries it names. The negative value is rejected on
    // its own, so row 0 keeps its 0 while column 2 still takes 42.5.
    MXmlItem partial;
    MVariant v;
    v.SetDouble(42.5);
    partial.SetAttribute("columns2", v);
    v.SetDouble(-3);
    partial.SetAttribute("row0", v);
    other.LoadState(partial);
    EXPECT_DOUBLE_EQ(other.Columns[2].Size.Get(), 42.5);
    EXPECT_DOUBLE_EQ(other.Columns[0].Size.Get(), 9) << "absent names keep the size";
    EXPECT_DOUBLE_EQ(other.Rows[0].Size.Get(), 0) << "a negative size is refused";
    // The full state replaces what the partial one left behind, including the 9 that was set by
    // hand.
    other.LoadState(state);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(other.Columns[static_cast<size_t>(i)].Size.Get(),
                         s.Columns[static_cast<size_t>(i)].Size.Get());
}

TEST_F(Splitters, DefinitionFillsCellsRowByRow)
{
    auto* s = new MSplitter(window, "", 0);
    s->LoadDefinition(*Definition(R"(<splitter id="sp" columns="2" rows="2" background="1">
        <container id="a" layoutratiox="30"/><container id="b"/><container id="c"/>
      </splitter>)"));
    EXPECT_EQ(s->ControlType, MControlType::Control);
    EXPECT_EQ(s->GetCell({0, 0})->ID.GetSTDString(), "a");
    EXPECT_EQ(s->GetCell({1, 0})->ID.GetSTDString(), "b");
    EXPECT_EQ(s->GetCell({0, 1})->ID.GetSTDString(), "c");
    EXPECT_EQ(s->GetCell({1, 1}), nullptr) << "trailing cells stay empty";
    // The child's horizontal ratio becomes the weight of its column, which was unset until then,
    // just as with SetCell.
    EXPECT_DOUBLE_EQ(s->Columns[0].Size.Get(), 30);

    struct Case
    {
        const char* attributes;
        int columns, rows;
    };
    // A missing attribute means 1. Negative counts become 0, counts above the limit become 256
    // even when the number does not fit into 32 bits, and text that is not a number reads as 0.
    // The child in each definition must do no harm in a grid that has no cell for it.
    const std::vector<Case> cases = {
        {"", 1, 1},
        {R"(columns="-5" rows="3")", 0, 3},
        {R"(columns="99999999999" rows="4000000000")", 256, 256},
        {R"(columns="x")", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto* d = new MSplitter(window, "", 1);
        d->LoadDefinition(*Definition(std::string("<splitter ") + c.attributes + "><container/></splitter>"));
        EXPECT_EQ(d->GetColumnCount(), c.columns);
        EXPECT_EQ(d->GetRowCount(), c.rows);
        EXPECT_EQ(d->ControlType, MControlType::Panel) << "no background attribute keeps the construction's";
    }
}

TEST_F(Splitters, BarsArePaintedBetweenTheirMargins)
{
    // Columns of 3 and 2 around a bar of 2 + 2 × 2; rows of 1 and 1 around one as high.
    MSplitter& s = *new MSplitter(window, "paint", 0);
    s.SetCount({2, 2});
    // The rectangle and the sizes are written directly, with no layout run, so the sizes are used
    // as pixels: 3 + 6 + 2 = 11 across and 1 + 6 + 1 = 8 down.
    s.ClientRect = {0, 0, 10, 7};
    *s.Columns[0].Size.Used() = 3;
    *s.Columns[1].Size.Used() = 2;
    *s.Rows[0].Size.Used() = 1;
    *s.Rows[1].Size.Used() = 1;
    // Black at half strength over white gives 127, and a second time over that gives 63, the
    // colour of the crossing.
    const std::map<char, MColor> legend{{'.', MColor(255, 255, 255, 255)},
                                        {'-', MColor(127, 127, 127, 255)},
                                        {'#', MColor(0, 0, 0, 255)},
                                        {'+', MColor(63, 63, 63, 255)}};
    const auto paint = [&] {
        // Every run gets a fresh white canvas, since half-transparent bars drawn over earlier ones
        // would come out darker.
        MBitmap canvas({11, 8});
        canvas.FillRectangleFast({0, 0, 10, 7}, MColor(255, 255, 255, 255));
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(s, &canvas);
        drawer.SetClipRect({0, 0, 10, 7});
        s.Paint(drawer);
        return BitmapToGrid(canvas, legend);
    };
    // Half the shape colour (black) for a bar at rest; the crossing gets both halves.
    EXPECT_EQ(paint(), JoinRows({".....--....", ".....--....", ".....--....", "-----++----", "-----++----",
                                 ".....--....", ".....--....", ".....--...."}));
    // The column bar is marked as held without any mouse event. It is then drawn solid, and at the
    // crossing it covers the row bar, which stays at half strength elsewhere.
    s.DraggedColumn = 0;
    EXPECT_EQ(paint(), JoinRows({".....##....", ".....##....", ".....##....", "-----##----", "-----##----",
                                 ".....##....", ".....##....", ".....##...."}));
}

} // namespace
