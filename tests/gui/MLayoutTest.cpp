/*
 * Checks how layouts divide a pixel rectangle among the children of one control. A test usually
 * creates a layout on the heap, which enters itself in its owner's Layouts, adds children to it
 * and calls ExecuteLayout with a rectangle. That call positions the children and returns the part
 * left for the next layout, while GetMinSize measures the same children without being given a
 * rectangle. Rectangles include their right and bottom edges, so {0, 0, 199, 99} is 200 by 100
 * pixels and {0, 0, -1, -1} means that nothing is left. Other tests cover registration, loading
 * from definition elements, and what remains after a child is deleted.
 */
#include "gui/layouts/MLayoutCorner.h"
#include "gui/layouts/MLayoutGrid.h"
#include "gui/layouts/MLayoutSide.h"
#include "kernel/MException.h"
#include "tests/gui/GuiTestSupport.h"
#include "xml/MXmlItem.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {
using Rect = MRectT<int>;

// A definition element with text attributes, as the loader reads them.
std::unique_ptr<MXmlItem> LayoutElement(std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    // The tests dereference the returned pointer inside the call that reads it, so the element is
    // gone when that statement ends. A layout has to take its values during the call and may not
    // keep a reference to the element.
    auto item = std::make_unique<MXmlItem>("element");
    for (const auto& [name, value] : attributes) {
        MVariant text;
        // Numbers go in as text too, so a value such as "-3" passes through the layout's own
        // conversion and range handling.
        text.SetString(MStringT<60>(value));
        item->SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), text);
    }
    return item;
}

// The owner of the layouts under test, in a window of the test style (spacing 4, grid 6).
class Layouts : public ::testing::Test
{
protected:
    // Size and MinimalSize start out equal, so a test that needs to tell them apart must overwrite
    // one of them afterwards. A ratio of 0 keeps the child at its size on that axis, and a
    // positive ratio lets it share the free length. The child is allocated with owner as its
    // parent and the tests mostly leave its deletion to that parent.
    MControl& Child(int width, int height, int ratioX = 0, int ratioY = 0)
    {
        auto* c = new MControl(owner, "c");
        c->Size = {width, height};
        c->MinimalSize = {width, height};
        c->LayoutRatio = {ratioX, ratioY};
        return *c;
    }
    // The order of these members matters: gui supplies the desktop for window, and window is the
    // parent of owner. Destruction runs backwards, so window goes while gui still exists.
    GuiTestModule gui;
    std::unique_ptr<MControl> window = std::make_unique<MControl>(gui.Desktop(), "w");
    MControl& owner = *new MControl(*window, "owner");
};
} // namespace

TEST(SizeComputers, MinimalAndCurrentWidths)
{
    GuiTestModule gui;
    MControl window(gui.Desktop(), "w");
    MControl c(window, "c");
    c.Size = {120, 40};
    c.MinimalSize = {80, 30};
    c.EffectiveLayoutBorder = {2, 3};
    MLayout::MinimalSizeComputer minimal;
    MLayout::CurrentSizeComputer current;
    // With ratio 0 the minimal computer starts from Size: 120 + 2 * 2 = 124 and 40 + 2 * 3 = 46,
    // because the border counts on both sides.
    c.LayoutRatio = {0, 0};
    EXPECT_EQ(minimal.GetW(c), 124);
    EXPECT_EQ(minimal.GetH(c), 46);
    // A positive ratio means the control may shrink, so MinimalSize counts instead: 80 + 4 = 84
    // and 30 + 6 = 36. The current computer stays with Size until the control is Plastic.
    c.LayoutRatio = {100, 100};
    EXPECT_EQ(minimal.GetW(c), 84);
    EXPECT_EQ(minimal.GetH(c), 36);
    EXPECT_EQ(current.GetW(c), 124);
    c.SetFlag(F::Plastic, true);
    EXPECT_EQ(current.GetW(c), 84);
    c.SetFlag(F::Plastic, false);
    // Collapsing overrides both computers: CollapsedSize plus the borders gives 30 + 4 = 34 and 12
    // + 6 = 18, whatever the ratio says.
    c.CollapsedSize = {30, 12};
    c.SetCollapsed(MTypeStorage<char, char>::Value(1));
    EXPECT_EQ(minimal.GetW(c), 34);
    EXPECT_EQ(minimal.GetH(c), 18);
    EXPECT_EQ(current.GetH(c), 18);
}

// Follows a child through its membership in a layout, from Add through Insert and Delete to the
// removal of the layouts while the children live on.
TEST_F(Layouts, RegistrationBordersInsertAndDestruction)
{
    auto* layout = new MLayoutTop(owner);
    MControl& before = Child(10, 10);
    layout->Add(before);
    // The definition is loaded between the two Adds on purpose. The default border is handed out
    // by Add, so before keeps 0 and only after receives 4.
    layout->LoadDefinition(*LayoutElement({{"deflayoutborderx", "4"}, {"layoutspace", "2"}}));
    MControl& after = Child(10, 10);
    // Add resets the span, so a value set before registration is lost; a custom span has to be set
    // after Add.
    after.LayoutSpan = 9;
    layout->Add(after);
    EXPECT_EQ(before.LayoutBorder.x, 0);
    EXPECT_EQ(after.LayoutBorder.x, 4);
    EXPECT_EQ(after.LayoutBorder.y, 0);
    EXPECT_EQ(after.LayoutSpan, 0);
    EXPECT_EQ(layout->LayoutSpace, 2);
    // The layout's own space comes on top of the style's spacing: 4 + 2 = 6.
    EXPECT_EQ(layout->GetLayoutSpacing(), 6);

    struct Case
    {
        int index;
        int position;
    };
    // Out-of-range indexes are clamped: with two children present, 5 appends at position 2 and -3
    // inserts at position 0. Each round deletes its control again, so every case starts from the
    // same two children.
    for (const Case& c : {Case{0, 0}, Case{5, 2}, Case{2, 2}, Case{-3, 0}, Case{1, 1}}) {
        MControl& inserted = Child(1, 1);
        layout->Insert(c.index, inserted);
        EXPECT_EQ(layout->Controls[c.position], &inserted) << "Insert(" << c.index << ")";
        EXPECT_EQ(layout->Controls.GetCount(), 3);
        layout->Delete(inserted);
        delete &inserted;
    }

    EXPECT_TRUE(before.HasFlag(F::ClientControl));
    // Clearing the layouts must also reset the children's side of the link, or ParentLayout would
    // point to a destroyed layout.
    owner.ClearLayouts();
    EXPECT_EQ(before.ParentLayout, nullptr);
    EXPECT_FALSE(before.HasFlag(F::ClientControl));
    EXPECT_EQ(after.ParentLayout, nullptr);
}

TEST_F(Layouts, TopStripIsAsThickAsItsThickestChild)
{
    auto* top = new MLayoutTop(owner);
    MControl* c[3] = {&Child(10, 20), &Child(10, 30), &Child(10, 25)};
    for (MControl* child : c)
        top->Add(*child);
    // The strip is 30 high, the tallest child, and one spacing of 4 follows, so the rest starts at
    // 34. Shorter children are centred across it: (30 - 20) / 2 = 5, and (30 - 25) / 2 rounds down
    // to 2.
    EXPECT_EQ(top->ExecuteLayout(owner, {0, 0, 199, 99}), (Rect{0, 34, 199, 99}));
    EXPECT_TRUE(Placed(*c[0], 0, 5, 10, 20));
    EXPECT_TRUE(Placed(*c[1], 14, 0, 10, 30));
    EXPECT_TRUE(Placed(*c[2], 28, 2, 10, 25));

    MLayoutMeasure m;
    top->GetMinSize(owner, m);
    EXPECT_EQ(m.UsedHeight, 34);
    // Three widths of 10 and two spacings of 4 give 38; no spacing follows the last child.
    EXPECT_EQ(m.InnerWidth, 38);
    EXPECT_EQ(m.GapTop, 4);

    for (MControl* child : c)
        child->SetFlag(F::Visible, false);
    // With no visible child the strip vanishes together with its spacing, so the rectangle comes
    // back whole.
    EXPECT_EQ(top->ExecuteLayout(owner, {0, 0, 199, 99}), (Rect{0, 0, 199, 99}));
    MLayoutMeasure none;
    top->GetMinSize(owner, none);
    EXPECT_EQ(none.UsedHeight, 0);
    EXPECT_EQ(none.InnerWidth, 0);
}

TEST_F(Layouts, SidesTakeTheirStripAndReturnTheRest)
{
    struct Case
    {
        MSide::Enum side;
        Rect strip;
        Rect rest;
    };
    // The child is 15 by 10 with ratio 100 both ways: it fills the length of the strip, while the
    // thickness comes from its minimal size. On the right it covers 185 to 199, and the spacing
    // takes 181 to 184, which leaves a rest ending at 180.
    const Case cases[] = {
        {MSide::Left, {0, 0, 14, 99}, {19, 0, 199, 99}},
        {MSide::Right, {185, 0, 199, 99}, {0, 0, 180, 99}},
        {MSide::Top, {0, 0, 199, 9}, {0, 14, 199, 99}},
        {MSide::Bottom, {0, 90, 199, 99}, {0, 0, 199, 85}},
    };
    for (const Case& test : cases) {
        auto* side = new MLayoutSide(owner, test.side);
        MControl& c = Child(15, 10, 100, 100);
        side->Add(c);
        EXPECT_EQ(side->ExecuteLayout(owner, {0, 0, 199, 99}), test.rest) << test.side;
        EXPECT_TRUE(Placed(c, test.strip.left, test.strip.top, test.strip.GetWidth(), test.strip.GetHeight()))
            << test.side;
        // Removes this round's child so that it plays no part in the next side.
        owner.DestroyControls(0);
    }
    // This layout is built without an owner and lives on the stack. The cast produces a value that
    // matches none of the four sides, which must end in an exception with this exact message.
    MLayoutSide wrong(static_cast<MSide::Enum>(7));
    try {
        wrong.ExecuteLayout(owner, {0, 0, 9, 9});
        FAIL();
    } catch (const MException& e) {
        EXPECT_EQ(e.message.GetSTDString(), "Invalid side-layout direction.");
    }
}

TEST_F(Layouts, RatiosShareTheFreeLengthInBothDirections)
{
    // 305 pixels less one spacing between the two leave 301 to share.
    for (bool reverse : {false, true}) {
        auto* row = new MLayoutHorizontal(owner);
        row->Reverse = reverse;
        MControl& a = Child(5, 10, 100, 100);
        MControl& b = Child(5, 10, 200, 100);
        row->Add(a);
        row->Add(b);
        // A row uses up the whole rectangle, so it returns the empty one even though it has only
        // two children.
        EXPECT_EQ(row->ExecuteLayout(owner, {0, 0, 304, 39}), (Rect{0, 0, -1, -1}));
        if (!reverse) {
            // Shares are rounded down and the child handled last takes what remains: 301 * 100 /
            // 300 gives 100 for a, and b gets 201.
            EXPECT_TRUE(Placed(a, 0, 0, 100, 40));
            EXPECT_TRUE(Placed(b, 104, 0, 201, 40));
        } else {
            // Reversed, the row is filled from the right and b is handled first: 301 * 200 / 300
            // gives 200, so the odd pixel now goes to a, which gets 101.
            EXPECT_TRUE(Placed(b, 105, 0, 200, 40));
            EXPECT_TRUE(Placed(a, 0, 0, 101, 40));
        }
        owner.DestroyControls(0);
    }
}

TEST_F(Layouts, ChildThatCannotGrowLeavesItsSurplusToTheNext)
{
    auto* row = new MLayoutHorizontal(owner);
    MControl& fixed = Child(5, 10, 100, 100);
    // The even share would be 150 of the 301 free pixels, but without ResizableX the child stays
    // at its minimal 50. The other one starts at 50 + 4 = 54 and receives 301 - 50 = 251.
    fixed.MinimalSize = {50, 10};
    fixed.SetFlag2(F2::ResizableX, false);
    MControl& next = Child(5, 10, 100, 100);
    row->Add(fixed);
    row->Add(next);
    row->ExecuteLayout(owner, {0, 0, 304, 39});
    EXPECT_EQ(fixed.Size.x, 50);
    EXPECT_TRUE(Placed(next, 54, 0, 251, 40));
}

// Ratios below zero count as zero: no division by a zero or negative sum.
TEST_F(Layouts, NegativeRatiosCountAsZero)
{
    auto* row = new MLayoutHorizontal(owner);
    MControl& negative = Child(20, 10, -100, 100);
    MControl& positive = Child(5, 10, 100, 100);
    row->Add(negative);
    row->Add(positive);
    // The negative ratio makes the first child a fixed one of 20, so the other starts at 24 and
    // gets 100 - 20 - 4 = 76. Had -100 been summed with 100, the divisor would have been zero.
    row->ExecuteLayout(owner, {0, 0, 99, 9});
    EXPECT_EQ(negative.Size.x, 20);
    EXPECT_TRUE(Placed(positive, 24, 0, 76, 10));
    MLayoutMeasure m;
    row->GetMinSize(owner, m);
    EXPECT_GE(m.InnerWidth, 0);
}

TEST_F(Layouts, ClientLayoutTakesEverythingEvenWithoutChildren)
{
    // The vertical layout fills the owner even with no children, so nothing remains for the client
    // control, which ends up with an empty rectangle instead of a negative size.
    new MLayoutVertical(owner);
    MControl& client = Child(30, 30, 100, 100);
    owner.SetClientLayout(&client);
    owner.Size = {100, 100};
    owner.ExecuteLayout();
    EXPECT_TRUE(owner.ClientRect.IsEmpty());
    EXPECT_TRUE(Placed(client, 0, 0, 0, 0));
}

TEST_F(Layouts, CollapsedChildInAColumnKeepsItsCollapsedHeight)
{
    auto* column = new MLayoutVertical(owner);
    MControl& a = Child(10, 30, 100, 100);
    MControl& b = Child(10, 30, 100, 100);
    MControl& c = Child(10, 30, 100, 100);
    // The collapsed child takes 12 + 2 * 2 = 16 of the 100 pixels. Less two spacings of 4, that
    // leaves 76, or 38 for each of its neighbours.
    b.EffectiveLayoutBorder = {0, 2};
    b.CollapsedSize = {0, 12};
    b.SetCollapsed(MTypeStorage<char, char>::Value(1));
    for (MControl* child : {&a, &b, &c})
        column->Add(*child);
    column->ExecuteLayout(owner, {0, 0, 9, 99});
    EXPECT_TRUE(Placed(a, 0, 0, 10, 38));
    // b's slot starts at 38 + 4 = 42 and its border moves it to 44. Size.y stays 30, as the layout
    // must not overwrite the expanded height with the collapsed one. The next child starts at 42 +
    // 16 + 4 = 62.
    EXPECT_EQ(b.Position.y, 44);
    EXPECT_EQ(b.Size.y, 30);
    EXPECT_TRUE(Placed(c, 0, 62, 10, 38));
}

TEST_F(Layouts, SpaceAfterAChildWidensTheRow)
{
    auto* top = new MLayoutTop(owner);
    MControl* c[3] = {&Child(10, 10), &Child(10, 10), &Child(10, 10)};
    for (MControl* child : c)
        top->Add(*child);
    // The space belongs to the child and is added to the normal spacing behind it: 10 + 4 + 6 = 20
    // for the second child. The third keeps the plain gap, 20 + 10 + 4 = 34. It is loaded after
    // Add, which would have reset it.
    top->LoadControlDefinition(*c[0], *LayoutElement({{"space", "6"}}));
    top->ExecuteLayout(owner, {0, 0, 199, 99});
    EXPECT_EQ(c[1]->Position.x, 20);
    EXPECT_EQ(c[2]->Position.x, 34);
    MLayoutMeasure m;
    top->GetMinSize(owner, m);
    EXPECT_EQ(m.InnerWidth, 44);
}

// Shows that the width of a plastic child depends on the height it is offered, and that the layout
// writes that width to the child's MinimalSize. Both ExecuteLayout and GetMinSize do so, so the
// value seen belongs to whichever ran last.
TEST_F(Layouts, PlasticChildInALeftStripFollowsTheStripHeight)
{
    auto* left = new MLayoutLeft(owner);
    auto* text = new TestTextControl(owner, "text", 20);
    left->Add(*text);
    // 50 high: five lines of four 6-pixel cells.
    EXPECT_EQ(left->ExecuteLayout(owner, {0, 0, 199, 49}), (Rect{28, 0, 199, 49}));
    EXPECT_EQ(text->MinimalSize.x, 24);
    EXPECT_EQ(text->Size.y, 50);
    // Measured against the owner's minimal client height of 30: three lines of seven.
    owner.MinClientSize = {0, 30};
    MLayoutMeasure m;
    // Measuring has no rectangle to go by, so the owner's MinClientSize supplies the height. Seven
    // cells of 6 make 42, and the spacing of 4 brings the used width to 46.
    left->GetMinSize(owner, m);
    EXPECT_EQ(text->MinimalSize.x, 42);
    EXPECT_EQ(m.UsedWidth, 46);
}

// Places single controls with no layout object involved. The rectangle, border, ratio and
// placement bits alone decide the result.
TEST_F(Layouts, LayoutItselfPlacesByRatioPlacementAndBorder)
{
    struct Case
    {
        const char* name;
        MVector2DT<int> size, minimal, ratio, border;
        uint8_t placement;
        bool saveRatio;
        Rect r;
        int x, y, w, h;
    };
    // With aspect kept, 200 by 100 grows to the full width of 300 and therefore to a height of
    // 150, centred at (300 - 150) / 2 = 75. For "right and top", the right edge is 109 - 3 = 106,
    // so a width of 40 starts at 67. "Stretched" loses the border twice on each axis: 100 - 10 =
    // 90 and 50 - 10 = 40. In the last case 10 - 20 would be negative, so the size stops at 0
    // while the position still moves in by the border.
    const Case cases[] = {
        {"keeps aspect", {0, 0}, {200, 100}, {0, 0}, {0, 0}, 1, true, {0, 0, 299, 299}, 0, 75, 300, 150},
        {"right and top", {40, 20}, {0, 0}, {0, 0}, {3, 3}, 2 | 4, false, {10, 10, 109, 59}, 67, 13, 40, 20},
        {"centred", {40, 20}, {0, 0}, {0, 0}, {0, 0}, 0, false, {0, 0, 99, 49}, 30, 15, 40, 20},
        {"bottom", {40, 20}, {0, 0}, {0, 0}, {0, 2}, 1 | 8, false, {0, 0, 99, 49}, 0, 28, 40, 20},
        {"stretched", {40, 20}, {0, 0}, {100, 100}, {5, 5}, 1, false, {0, 0, 99, 49}, 5, 5, 90, 40},
        {"fill", {40, 20}, {0, 0}, {0, 0}, {1, 2}, 16, false, {0, 0, 99, 49}, 1, 2, 98, 46},
        {"border wider than the rectangle",
         {40, 20},
         {0, 0},
         {0, 0},
         {10, 10},
         16,
         false,
         {0, 0, 9, 9},
         10,
         10,
         0,
         0},
    };
    for (const Case& test : cases) {
        MControl& c = Child(test.size.x, test.size.y, test.ratio.x, test.ratio.y);
        c.MinimalSize = test.minimal;
        c.EffectiveLayoutBorder = test.border;
        c.LayoutPlacement = test.placement;
        c.SetFlag(F::LayoutSaveRatioX | F::LayoutSaveRatioY, test.saveRatio);
        c.LayoutItself(test.r);
        EXPECT_TRUE(Placed(c, test.x, test.y, test.w, test.h)) << test.name;
    }
}

TEST_F(Layouts, CornerControlSitsInItsCornerAndShrinksTheRest)
{
    auto* corner = new MLayoutCorner(owner);
    MControl& c = Child(0, 0, 100, 100);
    // Size is 0 and the ratio positive, so the corner's extent can only come from MinimalSize.
    c.MinimalSize = {20, 10};
    corner->PlaceControl(c, MLayoutCorner::Corner0);
    // The rest gives way on both axes: 5 + 20 + 4 = 29 and 5 + 10 + 4 = 19. The control itself
    // keeps its 20 by 10 despite the ratio.
    EXPECT_EQ(corner->ExecuteLayout(owner, {5, 5, 104, 104}), (Rect{29, 19, 104, 104}));
    EXPECT_TRUE(Placed(c, 5, 5, 20, 10));
    EXPECT_EQ(c.LayoutPlacement, MAlignment::Center);

    MLayoutMeasure m;
    corner->GetMinSize(owner, m);
    EXPECT_EQ(m.UsedWidth, 24);
    EXPECT_EQ(m.UsedHeight, 14);
}

TEST_F(Layouts, CornerTargetsAreNamesWithoutCase)
{
    auto* corner = new MLayoutCorner(owner);
    MControl& a = Child(10, 10);
    corner->LoadControlDefinition(a, *LayoutElement({{"target", "CORNER1"}}));
    EXPECT_EQ(corner->Corners[1], &a);
    MControl& edge = Child(10, 10);
    // An edge target hands the child to a side layout held inside the corner layout, so
    // ParentLayout names that inner layout and not the corner layout itself.
    corner->LoadControlDefinition(edge, *LayoutElement({{"target", "Bottom"}, {"space", "3"}}));
    EXPECT_EQ(edge.ParentLayout, &corner->BottomLayout);
    EXPECT_EQ(edge.LayoutSpan, 3);

    MControl& lost = Child(10, 10);
    try {
        corner->LoadControlDefinition(lost, *LayoutElement({{"target", "middle"}}));
        FAIL();
    } catch (const MException& e) {
        EXPECT_EQ(e.message.GetSTDString(), "Invalid target for corner layout.");
    }
    // A failed load leaves the child unregistered: the target is rejected before anything is
    // linked. A missing target is an error as well, not a default position.
    EXPECT_EQ(lost.ParentLayout, nullptr);
    EXPECT_THROW(corner->LoadControlDefinition(lost, *LayoutElement({})), MException);
}

TEST_F(Layouts, ACornerHoldsOneControlAndForgetsOnesThatLeave)
{
    auto* corner = new MLayoutCorner(owner);
    MControl& first = Child(0, 0, 100, 100);
    first.MinimalSize = {20, 10};
    corner->PlaceControl(first, MLayoutCorner::Corner3);
    corner->ExecuteLayout(owner, {0, 0, 99, 99});
    EXPECT_TRUE(Placed(first, 80, 90, 20, 10));

    MControl& second = Child(0, 0, 100, 100);
    second.MinimalSize = {30, 5};
    // Placing a second control evicts the first, which must lose both its ParentLayout and its
    // ClientControl flag. It is not deleted and simply stays at its last position, as the next
    // pass shows.
    corner->PlaceControl(second, MLayoutCorner::Corner3);
    EXPECT_EQ(first.ParentLayout, nullptr);
    EXPECT_FALSE(first.HasFlag(F::ClientControl));
    corner->ExecuteLayout(owner, {0, 0, 199, 199});
    EXPECT_TRUE(Placed(first, 80, 90, 20, 10));
    EXPECT_TRUE(Placed(second, 170, 195, 30, 5));

    delete &second;
    // Deleting a control clears the slot that pointed to it, and an empty corner takes neither
    // space nor spacing.
    EXPECT_EQ(corner->Corners[3], nullptr);
    EXPECT_EQ(corner->ExecuteLayout(owner, {0, 0, 199, 199}), (Rect{0, 0, 199, 199}));
}

// Each way a child can hold several placements at once; deleting it must leave no entry behind,
// or the next layout pass reads freed memory.
TEST_F(Layouts, DeletedChildLeavesEveryPlacementWhateverTheOrder)
{
    struct Case
    {
        const char* name;
        void (*place)(MControl& owner, MControl& child);
    };
    // The unary plus turns each lambda into a plain function pointer. As static constants they can
    // be used in the cases' lambdas without a capture, which those need in order to convert to the
    // place pointer. The indexes and casts rely on the creation order in the loop below: top,
    // grid, corner.
    static constexpr auto kTop = +[](MControl& owner) -> MLayout& { return *owner.Layouts[0]; };
    static constexpr auto kGrid =
        +[](MControl& owner) -> MLayoutGrid& { return static_cast<MLayoutGrid&>(*owner.Layouts[1]); };
    static constexpr auto kCorner =
        +[](MControl& owner) -> MLayoutCorner& { return static_cast<MLayoutCorner&>(*owner.Layouts[2]); };
    const Case cases[] = {
        {"layout, then client control",
         [](MControl& o, MControl& c) {
             kTop(o).Add(c);
             o.SetClientLayout(&c);
         }},
        {"client control, then layout",
         [](MControl& o, MControl& c) {
             o.SetClientLayout(&c);
             kTop(o).Add(c);
         }},
        {"twice in one layout",
         [](MControl& o, MControl& c) {
             kTop(o).Add(c);
             kTop(o).Add(c);
         }},
        {"side layout, then grid",
         [](MControl& o, MControl& c) {
             kTop(o).Add(c);
             kGrid(o).Add(c);
         }},
        {"two grid cells",
         [](MControl& o, MControl& c) {
             kGrid(o).Add(c);
             kGrid(o).Add(c);
         }},
        {"corner, then another corner, then an edge",
         [](MControl& o, MControl& c) {
             kCorner(o).PlaceControl(c, MLayoutCorner::Corner0);
             kCorner(o).PlaceControl(c, MLayoutCorner::Corner2);
             kCorner(o).PlaceControl(c, MLayoutCorner::TopEdge);
         }},
        {"grid, then corner",
         [](MControl& o, MControl& c) {
             kGrid(o).Add(c);
             kCorner(o).PlaceControl(c, MLayoutCorner::Corner1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with fresh layouts, so that indexes 0 to 2 mean the same thing every
        // time.
        owner.ClearLayouts();
        new MLayoutTop(owner);
        new MLayoutGrid(owner, 2);
        new MLayoutCorner(owner);
        MControl& child = Child(10, 10, 100, 100);
        c.place(owner, child);

        int entries = 0;
        for (MLayout* layout : owner.Layouts)
            for (MControl* placed : layout->Controls)
                entries += placed == &child ? 1 : 0;
        // The corner's edge layouts are members of it and not entries in owner.Layouts, so they
        // are searched separately.
        for (MLayout* layout : {static_cast<MLayout*>(&kCorner(owner).LeftLayout),
                                static_cast<MLayout*>(&kCorner(owner).TopLayout)})
            for (MControl* placed : layout->Controls)
                entries += placed == &child ? 1 : 0;
        // A later placement replaces the earlier one instead of adding to it, even when the same
        // layout is used twice.
        EXPECT_EQ(entries, 1);
        int cells = 0;
        for (int column = 0; column < 2; ++column)
            cells += kGrid(owner).GetCell(0, column) == &child ? 1 : 0;
        // The count is 0 when the child ended up outside the grid. For "two grid cells" it shows
        // that the second Add emptied the first cell.
        EXPECT_LE(cells, 1);

        delete &child;
        EXPECT_EQ(owner.ClientLayoutControl, nullptr);
        for (MLayout* layout : owner.Layouts)
            EXPECT_EQ(layout->Controls.GetCount(), 0);
        EXPECT_EQ(kCorner(owner).TopLayout.Controls.GetCount(), 0);
        for (MControl* corner : kCorner(owner).Corners)
            EXPECT_EQ(corner, nullptr);
        // In several cases nothing was ever added to the grid, so GetCell must also answer null
        // for cells that were never filled.
        EXPECT_EQ(kGrid(owner).GetCell(0, 0), nullptr);
        EXPECT_EQ(kGrid(owner).GetCell(0, 1), nullptr);
        // A layout pass after the deletion touches nothing that is gone (ASan would tell).
        owner.Size = {200, 200};
        owner.ExecuteLayout();
    }
}

TEST_F(Layouts, OccupyBorderKeepsMarginsInStandardUnits)
{
    gui.Style.Factor = 2.0;
    // Margins are stored unscaled and multiplied by the style's factor when used: 10 becomes 20
    // pixels, which leaves 20 to 79 of 100.
    auto* border = new MLayoutOccupyBorder(owner, 10, 10, 10, 10);
    EXPECT_EQ(border->ExecuteLayout(owner, {0, 0, 99, 99}), (Rect{20, 20, 79, 79}));
    // Two margins of 20 do not fit into 30 pixels. The right edge would be 29 - 20 = 9, left of
    // the start, so it is held at 20.
    EXPECT_EQ(border->ExecuteLayout(owner, {0, 0, 29, 29}), (Rect{20, 20, 20, 20}));
    MLayoutMeasure m;
    border->GetMinSize(owner, m);
    EXPECT_EQ(m.UsedWidth, 40);
    EXPECT_EQ(m.UsedHeight, 40);

    // Attributes that are absent leave their margins alone, so the top stays at 10.
    border->LoadDefinition(*LayoutElement({{"x1", "1"}, {"y2", "3"}}));
    EXPECT_EQ(border->BorderLeft, 1);
    EXPECT_EQ(border->BorderTop, 10);
    EXPECT_EQ(border->BorderBottom, 3);

    // Neither it nor the corner layout registers what Add hands it.
    MControl& c = Child(10, 10);
    border->Add(c);
    (new MLayoutCorner(owner))->Add(c);
    EXPECT_EQ(c.ParentLayout, nullptr);
    EXPECT_EQ(border->Controls.GetCount(), 0);
}

TEST_F(Layouts, OverlayGivesAllToTheFirstVisiblePageAndMeasuresAll)
{
    auto* overlay = new MLayoutSwitch(owner);
    MControl& a = Child(0, 0, 100, 100);
    MControl& b = Child(0, 0, 100, 100);
    MControl& c = Child(0, 0, 100, 100);
    a.MinimalSize = {30, 10};
    b.MinimalSize = {50, 20};
    c.MinimalSize = {40, 60};
    for (MControl* page : {&a, &b, &c})
        overlay->Add(*page);
    a.SetFlag(F::Visible, false);
    c.SetFlag(F::Visible, false);
    // Only b is visible, so it gets the whole rectangle: 80 - 1 + 1 = 80 wide and 90 - 2 + 1 = 89
    // high. Hidden pages are not moved.
    EXPECT_EQ(overlay->ExecuteLayout(owner, {1, 2, 80, 90}), (Rect{0, 0, -1, -1}));
    EXPECT_TRUE(Placed(b, 1, 2, 80, 89));
    EXPECT_TRUE(Placed(a, 0, 0, 0, 0));
    MLayoutMeasure m;
    overlay->GetMinSize(owner, m);
    // Measuring includes hidden pages, so that switching pages needs no more room: the width of 50
    // comes from b and the height of 60 from the hidden c.
    EXPECT_EQ(m.InnerWidth, 50);
    EXPECT_EQ(m.InnerHeight, 60);
    b.SetFlag(F::Visible, false);
    // With no visible page nothing is consumed, and the rectangle passes on unchanged.
    EXPECT_EQ(overlay->ExecuteLayout(owner, {1, 2, 80, 90}), (Rect{1, 2, 80, 90}));
}

TEST_F(Layouts, GridCursorFillsRowByRow)
{
    auto* grid = new MLayoutGrid(owner, 2);
    MControl* c[5];
    for (int i = 0; i < 4; ++i)
        grid->Add(*(c[i] = &Child(10, 10)));
    EXPECT_EQ(grid->Rows.size(), 2u);
    EXPECT_EQ(grid->GetCell(1, 1), c[3]);
    grid->Add(*(c[4] = &Child(10, 10)));
    EXPECT_EQ(grid->Rows.size(), 3u);

    auto* omitted = new MLayoutGrid(owner, 2);
    // Moves the cursor on without filling the cell, so the first control lands in column 1.
    omitted->OmitOneField();
    MControl& first = Child(10, 10);
    omitted->Add(first);
    EXPECT_EQ(omitted->GetCell(0, 0), nullptr);
    EXPECT_EQ(omitted->GetCell(0, 1), &first);

    // Spans: hspan 2 covers two columns, the next control lands after them.
    auto* spans = new MLayoutGrid(owner, 3);
    MControl& wide = Child(10, 10);
    spans->Add(wide);
    // The span is loaded after the control's own Add and before the next one, because loading it
    // moves the cursor past the covered columns.
    spans->LoadControlDefinition(wide, *LayoutElement({{"hspan", "2"}}));
    MControl& after = Child(10, 10);
    spans->Add(after);
    EXPECT_EQ(spans->GetCell(0, 2), &after);
    EXPECT_EQ(MLayoutGrid::GetHSpan(wide), 2);
}

// Definitions with no columns or spans below one used to index outside the cells.
TEST_F(Layouts, GridColumnsAndSpansAreAtLeastOne)
{
    for (const char* columns : {"0", "-3"}) {
        auto* grid = new MLayoutGrid(owner, 2);
        grid->LoadDefinition(*LayoutElement({{"columns", columns}}));
        EXPECT_EQ(grid->Columns, 1);
        MControl& c = Child(10, 10);
        grid->Add(c);
        grid->LoadControlDefinition(c, *LayoutElement({{"hspan", "0"}, {"vspan", "-2"}}));
        EXPECT_EQ(MLayoutGrid::GetHSpan(c), 1);
        EXPECT_EQ(MLayoutGrid::GetVSpan(c), 1);
        grid->ExecuteLayout(owner, {0, 0, 99, 99});
        EXPECT_TRUE(Placed(c, 0, 0, 10, 10));
    }
    auto* zero = new MLayoutGrid(owner, 0);
    EXPECT_EQ(zero->Columns, 1);
}

TEST_F(Layouts, GridLabelColumnAndSharingControlColumn)
{
    auto* grid = new MLayoutGrid(owner, 2);
    MControl& label1 = Child(30, 20);
    MControl& control1 = Child(10, 24, 100, 0);
    MControl& label2 = Child(45, 20);
    MControl& control2 = Child(10, 24, 100, 0);
    label2.EffectiveLayoutBorder = {1, 0};
    control1.MinimalSize = {80, 24};
    for (MControl* c : {&label1, &control1, &label2, &control2})
        grid->Add(*c);
    // Rows of 24 and 4 between them; the next layout starts one spacing below.
    EXPECT_EQ(grid->ExecuteLayout(owner, {0, 0, 299, 199}), (Rect{0, 56, 299, 199}));
    // The first column is as wide as its widest label with borders: 45 + 2 * 1 = 47. Columns are 6
    // apart, so the controls start at 53 and get 300 - 53 = 247. A label of 20 is centred in its
    // row of 24, hence y = 2, and 28 + 2 = 30 in the second row.
    EXPECT_TRUE(Placed(label1, 0, 2, 30, 20));
    EXPECT_TRUE(Placed(label2, 1, 30, 45, 20));
    EXPECT_TRUE(Placed(control1, 53, 0, 247, 24));
    EXPECT_TRUE(Placed(control2, 53, 28, 247, 24));

    MLayoutMeasure m;
    grid->GetMinSize(owner, m);
    // The minimum uses the larger minimal width of the two controls, 80, and not the stretched
    // width.
    EXPECT_EQ(m.InnerWidth, 47 + 6 + 80);
    EXPECT_EQ(m.UsedHeight, 56);
}

TEST_F(Layouts, GridSpanningControlWidensFixedColumns)
{
    auto* grid = new MLayoutGrid(owner, 2);
    MControl& a = Child(20, 10);
    MControl& b = Child(30, 10);
    MControl& wide = Child(59, 10);
    grid->Add(a);
    grid->Add(b);
    grid->Add(wide);
    grid->SetHSpan(wide, 2, 1);
    // 9 pixels over the two columns: the second grows by 4, the first by 5.
    grid->ExecuteLayout(owner, {0, 0, 299, 99});
    // The column grows to 25 but a, having ratio 0, keeps its width of 20. b then starts at 25 + 6
    // = 31.
    EXPECT_TRUE(Placed(a, 0, 0, 20, 10));
    EXPECT_EQ(b.Position.x, 31);
    EXPECT_EQ(wide.Position.x, 0);
    // The spanning control fills the second row, so the cursor already stands at the start of the
    // third.
    EXPECT_EQ(grid->CurrentRow, 2);
    EXPECT_EQ(grid->CurrentColumn, 0);

    // A span past the last column stops there.
    auto* three = new MLayoutGrid(owner, 3);
    three->OmitOneField();
    three->OmitOneField();
    MControl& last = Child(10, 10, 100, 0);
    three->Add(last);
    // The control sits in column 2, the last one, so a span of 5 has nothing further to cover. Its
    // inclusive right edge is then that of the rectangle, 99.
    three->SetHSpan(last, 5, 0);
    three->ExecuteLayout(owner, {0, 0, 99, 99});
    EXPECT_EQ(last.Position.x + last.Size.x - 1, 99);
}

TEST_F(Layouts, GridRowOfOnlyATallControlIsSkipped)
{
    auto* grid = new MLayoutGrid(owner, 1);
    MControl& tall = Child(10, 50);
    MControl& below = Child(10, 20);
    grid->Add(tall);
    MLayoutGrid::SetVSpan(tall, 2);
    grid->Add(below);
    // An impossible position serves as a marker: if the layout touched the tall control, -7 would
    // be gone.
    tall.Position = {-7, -7};
    // Row 0 holds only a control that spans further rows, so it gets neither height nor spacing.
    // The second row moves up to 0, and the rest starts at 20 + 4 = 24.
    EXPECT_EQ(grid->ExecuteLayout(owner, {0, 0, 99, 99}), (Rect{0, 24, 99, 99}));
    EXPECT_EQ(tall.Position.x, -7);
    EXPECT_TRUE(Placed(below, 0, 0, 10, 20));
}

TEST_F(Layouts, GridVerticalFillSharesTheFreeHeight)
{
    auto* grid = new MLayoutGrid(owner, 1);
    grid->LoadDefinition(*LayoutElement({{"verticalfill", "1"}}));
    MControl& fixed = Child(10, 20);
    MControl& grows = Child(10, 10, 0, 100);
    MControl& negative = Child(10, 10, 0, -50);
    for (MControl* c : {&fixed, &grows, &negative})
        grid->Add(*c);
    // 100 - 20 - 10 (the negative row keeps its height) - 2 spacings = 62 for the sharing row.
    grid->ExecuteLayout(owner, {0, 0, 9, 99});
    // The rows start at 0, 20 + 4 = 24 and 24 + 62 + 4 = 90, and the last one ends exactly at the
    // bottom of the rectangle.
    EXPECT_EQ(grows.Position.y, 24);
    EXPECT_EQ(grows.Size.y, 62);
    EXPECT_EQ(negative.Position.y, 90);
    EXPECT_EQ(grid->DetectResizability(), 0);
}
