/*
 * Checks how a control's enabled, visible, focus, collapse and caption state reacts to changes in
 * the control itself, its parent and the controls linked to it. Most tests share a fixture with
 * three stacked rows, change flags or call setters, and compare the effects. Tests that depend on
 * focus, Hide events or positions run FirstInitialize on the window first. The last test needs no
 * rows and builds its own desktop and controls.
 */
#include "gui/core/MControl.h"
#include "gui/core/MControlList.h"
#include "gui/layouts/MLayoutSide.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace
{
// Counts the Hide events and collapse notifications it receives.
class Probe : public FixedControl
{
public:
    Probe(MControl& parent, const MStringT<60>& name)
        : FixedControl(parent, name, 50, 20)
    {}
    int Event(const MSystemEventParams& params) override
    {
        if (params.Type == MSystemEventType::Hide)
            ++hides;
        return 0;
    }
    void OnCollapsedChanged() override { ++collapseCalls; }
    int hides = 0;
    int collapseCalls = 0;
};

class Visibility : public ::testing::Test
{
protected:
    // A window with a vertical client layout of three rows of 50 × 20.
    Visibility()
    {
        window->Size = {200, 100};
        auto* column = new MLayoutVertical(*window);
        // Iterating by reference stores each new pointer in the array, through which the tests
        // reach the rows.
        for (Probe*& row : rows) {
            row = new Probe(*window, "row");
            row->LayoutRatio = {0, 0};
            column->Add(*row);
        }
    }
    GuiTestModule gui;
    // Declared after gui, so it is destroyed first, while the desktop it was built on still
    // exists.
    std::unique_ptr<MControl> window = std::make_unique<MControl>(gui.Desktop(), "Main");
    Probe* rows[3];
};
} // namespace

TEST_F(Visibility, EnabledRuleFollowsTheFlagsUpTheTree)
{
    struct Case
    {
        // takesRest and ignoreParent each lift the parent's SubControlsEnabled restriction (cases
        // four and five), but takesRest does not help when the parent itself is disabled (case
        // six).
        bool parentEnabled, parentSubControls, takesRest, ignoreParent, expected;
    };
    const Case cases[] = {
        {true, true, false, false, true},  {false, true, false, false, false}, {true, false, false, false, false},
        {true, false, true, false, true},  {true, false, false, true, true},  {false, false, true, false, false},
    };
    MControl& parent = *rows[0];
    MControl child(parent, "child");
    for (const Case& c : cases) {
        parent.SetFlag(F::Enabled, c.parentEnabled);
        parent.SetFlag2(F2::SubControlsEnabled, c.parentSubControls);
        child.SetFlag(F::TakesRest, c.takesRest);
        child.SetFlag2(F2::IgnoreParentSubControlsEnabled, c.ignoreParent);
        EXPECT_EQ(child.IsEnabled(), c.expected) << c.parentEnabled << c.parentSubControls << c.takesRest << c.ignoreParent;
        EXPECT_EQ((child.GetControlState() & MControlState::Enabled) != 0, c.expected);
    }
}

TEST_F(Visibility, CompanionFollowsEnablingAndVisibility)
{
    rows[0]->Companion = rows[1];
    rows[0]->SetEnabled(0);
    EXPECT_FALSE(rows[1]->HasFlag(F::Enabled));
    rows[0]->SetVisible(0);
    EXPECT_FALSE(rows[1]->HasFlag(F::Visible));
    EXPECT_TRUE(rows[0]->SetVisible(1));
    // SetVisible reports whether anything changed, so repeating the same value returns false.
    EXPECT_FALSE(rows[0]->SetVisible(1));
    EXPECT_TRUE(rows[1]->HasFlag(F::Visible));
}

TEST_F(Visibility, AControlListEnablesAndDisablesItsControlsTogether)
{
    MControlList group;
    group.Add(rows[0]);
    group.Add(rows[2]);
    group.SetEnabled(0);
    EXPECT_FALSE(rows[0]->HasFlag(F::Enabled));
    EXPECT_TRUE(rows[1]->HasFlag(F::Enabled));
    EXPECT_FALSE(rows[2]->HasFlag(F::Enabled));
    group.SetEnabled(1);
    EXPECT_TRUE(rows[0]->HasFlag(F::Enabled) && rows[2]->HasFlag(F::Enabled));
}

TEST_F(Visibility, DisablingOrHidingTheFocusMovesItOnAlongTheChain)
{
    window->FirstInitialize();
    MControl& inner = *new FixedControl(*rows[1], "inner", 10, 10);
    window->FirstInitialize();
    inner.SetFocus();
    // The focus sits in a child of the row being disabled, so it has to leave the whole subtree
    // and lands on the next row.
    rows[1]->SetEnabled(0);
    EXPECT_EQ(window->FocusedControl, rows[2]);

    // Nothing focusable after it: the focus stays.
    rows[0]->SetFlag(F::TabStop, false);
    window->SetFlag(F::TabStop, false);
    rows[2]->SetEnabled(0);
    EXPECT_EQ(window->FocusedControl, rows[2]);

    rows[0]->SetFlag(F::TabStop, true);
    rows[2]->SetEnabled(1);
    rows[2]->SetFocus();
    // rows[1] is still disabled from above, so the search goes past the last row and round to
    // rows[0].
    rows[2]->SetVisible(0);
    EXPECT_EQ(window->FocusedControl, rows[0]);
}

TEST_F(Visibility, ZeroSizeIsInvisibleButMayBeEmptyAndHiddenParentsSendNoHide)
{
    window->FirstInitialize();
    Probe& inner = *new Probe(*rows[0], "inner");
    inner.Size = {0, 10};
    inner.SetFlag(F::ResetSizeOnReinitialize, false);
    EXPECT_FALSE(inner.IsVisible());
    // The argument decides whether ancestors count: while the window is hidden, 1 gives false and
    // 0 still gives true.
    EXPECT_TRUE(inner.IsVisibleButMayBeEmpty(1));
    window->SetFlag(F::Visible, false);
    EXPECT_FALSE(inner.IsVisibleButMayBeEmpty(1));
    EXPECT_TRUE(inner.IsVisibleButMayBeEmpty(0));
    window->SetFlag(F::Visible, true);

    inner.Size = {10, 10};
    rows[0]->SetVisible(0);
    EXPECT_EQ(rows[0]->hides, 1);
    EXPECT_EQ(inner.hides, 1);
    inner.SetVisible(0);
    // The child went out of sight with its parent and got its Hide then, so clearing its own flag
    // sends no second one.
    EXPECT_EQ(inner.hides, 1);
}

TEST_F(Visibility, HidingAChildLaysTheParentOutAgain)
{
    window->FirstInitialize();
    EXPECT_EQ(rows[2]->Position.y, 48);
    rows[1]->SetVisible(0);
    // Two rows of 20 and two gaps of 4 gave 48; a hidden row gives up its height and its gap,
    // which leaves 24.
    EXPECT_EQ(rows[2]->Position.y, 24);
}

TEST_F(Visibility, CollapseGroupSharesTheStateAndNotifiesOnlyTheOneAsked)
{
    // The links must form a closed ring so that a change made at one member can reach the others.
    rows[0]->CollapseGroupNext = rows[1];
    rows[1]->CollapseGroupNext = rows[2];
    rows[2]->CollapseGroupNext = rows[0];
    rows[0]->SetCollapsed(MTypeStorage<char, char>::Value(1));
    for (Probe* row : rows)
        EXPECT_TRUE(row->IsCollapsed());
    EXPECT_EQ(rows[0]->collapseCalls, 1);
    EXPECT_EQ(rows[1]->collapseCalls + rows[2]->collapseCalls, 0);

    // A binding to an outside byte, shared by the group.
    char setting = 0;
    rows[1]->SetCollapsed(MTypeStorage<char, char>::Binding(&setting));
    EXPECT_FALSE(rows[2]->IsCollapsed());
    setting = 1;
    EXPECT_TRUE(rows[0]->IsCollapsed());
    // Deleting a member leaves the ring closed.
    delete rows[1];
    // The deleted row's neighbours are now linked directly. The array entry rows[1] dangles from
    // here on.
    EXPECT_EQ(rows[0]->CollapseGroupNext, rows[2]);
    EXPECT_EQ(rows[2]->CollapseGroupNext, rows[0]);
}

TEST_F(Visibility, CollapsingShrinksTheWindowByWhatExpandingAdded)
{
    // The window is not resizable, so it always has exactly its minimal size: rows of 20, 20
    // and 20 with 4 between them.
    window->FirstInitialize();
    EXPECT_EQ(window->Size.y, 68);
    Probe& row = *rows[1];
    row.SetCollapsed(MTypeStorage<char, char>::Value(1));
    EXPECT_EQ(row.CollapsedSize.y, 12);
    // 20 + 4 + 12 + 4 + 20 = 60, which is 8 less than before the collapse.
    EXPECT_EQ(window->Size.y, 60);
    row.SetCollapsed(MTypeStorage<char, char>::Value(0));
    EXPECT_EQ(window->Size.y, 68);
    EXPECT_TRUE(row.HasFlag(F::ExpandGrewHeight));
    EXPECT_FALSE(row.HasFlag(F::ExpandGrewWidth));

    // A resizable, larger window: collapsing takes back what the expansion added.
    window->SetFlag2(F2::AutoDetectResizability, false);
    window->Size = {200, 100};
    row.SetCollapsed(MTypeStorage<char, char>::Value(1));
    // The expansion from 60 to 68 set ExpandGrewHeight, so collapsing takes the same 8 off 100.
    EXPECT_EQ(window->Size.y, 92);
    row.SetCollapsed(MTypeStorage<char, char>::Value(0));
    // A height of 92 already holds the 68 the rows need, so this expansion adds nothing and the
    // flag ends up clear.
    EXPECT_FALSE(row.HasFlag(F::ExpandGrewHeight));
}

TEST_F(Visibility, CaptionComparesWithoutCaseOrDiacritics)
{
    window->SetCaption("R\xE9glages", MCaptionType::Normal); // Latin-1 bytes widen to characters
    EXPECT_EQ(window->GetCaptionText().GetSTDString(), "Réglages");
    // Same type and same text apart from case and accent, so the old spelling stays. With the type
    // changed to Small below, the new one is taken.
    window->SetCaption("REGLAGES", MCaptionType::Normal);
    EXPECT_EQ(window->GetCaptionText().GetSTDString(), "Réglages");
    window->SetCaption("REGLAGES", MCaptionType::Small);
    EXPECT_EQ(window->GetCaptionText().GetSTDString(), "REGLAGES");
}

TEST(ControlColours, ContainerTypeAndColourising)
{
    GuiTestModule gui;
    MControl window(gui.Desktop(), "w");
    MControl edit(window, "edit");
    edit.ControlType = MControlType::Edit;
    MControl inEdit(edit, "x");
    MControl button(window, "b");
    window.FirstInitialize();
    EXPECT_EQ(button.GetContainerType(), MControlType::Window);
    EXPECT_EQ(inEdit.GetContainerType(), MControlType::Edit);

    button.ControlType = MControlType::Button;
    button.Colorize = MColor(10, 20, 30, 200);
    // The switch is not tied to one control, so the result is stored and the switch turned back on
    // before anything is checked.
    MWindows::EnableColorize = false;
    const MColor off = button.GetColorizeValue();
    MWindows::EnableColorize = true;
    EXPECT_EQ(off.Alpha, 0);
    EXPECT_EQ(off.Red, 10);
    EXPECT_EQ(button.GetColorizeValue().Alpha, 200);
    EXPECT_EQ(gui.Desktop().Colorize.Alpha, 0);
    EXPECT_EQ(MControl(gui.Desktop(), "new").Colorize.Red, 128);
}
