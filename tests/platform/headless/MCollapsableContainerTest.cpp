/*
 * Drives a folding panel in a headless window and checks what it shows, the ratios it takes and
 * how the window's size follows. The wanted state, PanelCollapsed, is separate from the applied
 * one, AppliedCollapsed: clicks, Apply and LoadState change the first, and a drained event queue
 * or a call to Actualise or ActualiseCollapse brings the second into line. The tests build their
 * panel through MakePanel, and those that look at sizes or visibility show the window first.
 */
#include "tests/platform/headless/ButtonFixture.h"

#include "gui/controls/MCollapsableContainer.h"
#include "gui/layouts/MContainers.h"
#include "tests/gui/GuiTestSupport.h"
#include "xml/MXmlItem.h"

namespace F = MControlFlags;

namespace {

class Collapsable : public ButtonFixture
{
protected:
    /// A window stacking a fixed 80 x 20 control over a panel that folds up, whose client
    /// container holds a fixed 80 x 40 control.
    MCollapsableContainer& MakePanel(MSide::Enum collapseSide = MSide::Top, const char* text = "Tools",
                                     MControl* expandParent = nullptr, MLayout* expandLayout = nullptr)
    {
        MWindow& w = MakeDialog("w");
        // No state file: each test starts as built.
        w.SetFlag2(MControlFlags2::AutoSaveState, false);
        // MakeDialog hands out a window that already has a layout; it goes, so that the column
        // below is the only one.
        w.ClearLayouts();
        auto* column = new MLayoutVertical(w);
        auto* head = new FixedControl(w, "head", 80, 20);
        head->LayoutRatio = {0, 0};
        column->Add(*head);
        auto* panel = new MCollapsableContainer(w, "panel", text, MSide::Left, collapseSide, expandParent,
                                                expandLayout, 0, 0);
        column->Add(*panel);
        // Built on the client container and not on the panel, so that the body disappears together
        // with the container when the panel folds.
        auto* inside = new MLayoutVertical(*panel->ClientContainer);
        auto* body = new FixedControl(*panel->ClientContainer, "body", 80, 40);
        body->LayoutRatio = {0, 0};
        inside->Add(*body);
        return *panel;
    }
    MControl& WindowOf(MControl& c) { return *c.Window; }
};

} // namespace

TEST_F(Collapsable, ANewPanelIsOpenAndTakesItsRatiosOnce)
{
    MCollapsableContainer& panel = MakePanel();
    EXPECT_EQ(panel.PanelCollapsed.Get(), 0);
    // Stands for "no expansion recorded yet"; a real difference replaces it after the first
    // expansion.
    EXPECT_EQ(panel.SavedSizeDelta, (MVector2DT<int>{-1, -1}));
    EXPECT_EQ(panel.ClientContainer->ID.GetSTDString(), "panelContainer");
    EXPECT_EQ(panel.ClientLayoutControl, panel.ClientContainer);
    EXPECT_EQ(panel.CollapseButton->ID.GetSTDString(), "Collapse");
    EXPECT_EQ(panel.ExpandButton->ID.GetSTDString(), "Expand");
    EXPECT_FALSE(panel.HasFlag(F::TabStop));
    WindowOf(panel).Show();
    EXPECT_EQ(panel.ExpandedRatio, (MVector2DT<int>{100, 100}));
    // Folding towards the top gives up the height only: {100, 100} becomes {100, 0}.
    EXPECT_EQ(panel.CollapsedRatio, (MVector2DT<int>{100, 0}));
    EXPECT_TRUE(panel.CollapseButton->HasFlag(F::Visible));
    EXPECT_FALSE(panel.ExpandButton->HasFlag(F::Visible));

    // The ratios are taken once: a later change is overwritten by the next application.
    panel.LayoutRatio = {7, 7};
    // Apply only sets the wanted state; the ratio changes in ActualiseCollapse.
    panel.PanelCollapsed.Apply(MTypeStorage<char, char>::Value(1));
    panel.ActualiseCollapse();
    // Had the ratios been read again, {7, 7} would have given {7, 0} here.
    EXPECT_EQ(panel.LayoutRatio, (MVector2DT<int>{100, 0}));

    MCollapsableContainer sideways(WindowOf(panel), "side", "", MSide::Left, MSide::Left, nullptr, nullptr, 0,
                                   0);
    // The window is already shown, so the late panel is initialised by hand. Folding to the left
    // zeroes the width instead of the height.
    sideways.InitializeState();
    EXPECT_EQ(sideways.CollapsedRatio, (MVector2DT<int>{0, 100}));
}

TEST_F(Collapsable, TheWindowKeepsItsSizeOverACollapseAndAnExpansion)
{
    MCollapsableContainer& panel = MakePanel();
    MControl& w = WindowOf(panel);
    w.Show();
    // A copy, since w.Size changes with each fold below.
    const MVector2DT<int> open = w.Size;

    // Before any expansion the window shrinks by the drop of its minimal size.
    ClickOn(*panel.CollapseButton);
    Drain();
    EXPECT_EQ(panel.PanelCollapsed.Get(), 1);
    EXPECT_EQ(panel.AppliedCollapsed, 1);
    EXPECT_FALSE(panel.ClientContainer->HasFlag(F::Visible));
    EXPECT_TRUE(panel.ExpandButton->HasFlag(F::Visible));
    // The expand button has no other parent here, so it takes the container's place inside the
    // panel.
    EXPECT_EQ(panel.ClientLayoutControl, panel.ExpandButton);
    const MVector2DT<int> folded = w.Size;
    EXPECT_LT(folded.y, open.y);
    EXPECT_EQ(folded, w.MinimalSize);

    // The expansion records what it added; the next collapse takes exactly that off.
    ClickOn(*panel.ExpandButton);
    Drain();
    EXPECT_EQ(panel.PanelCollapsed.Get(), 0);
    EXPECT_EQ(panel.SavedSizeDelta, (MVector2DT<int>{w.Size.x - folded.x, w.Size.y - folded.y}));
    EXPECT_GT(panel.SavedSizeDelta.y, 0);
    EXPECT_TRUE(panel.ClientContainer->HasFlag(F::Visible));
    // The fold and the expansion cancel out, so repeated use doesn't make the window creep in
    // size.
    EXPECT_EQ(w.Size, open);
    ClickOn(*panel.CollapseButton);
    Drain();
    EXPECT_EQ(w.Size, folded);
}

TEST_F(Collapsable, StateLoadsAndAppliesOnTheNextActualise)
{
    MCollapsableContainer& panel = MakePanel();
    WindowOf(panel).Show();
    MXmlItem saved("panel");
    EXPECT_TRUE(panel.SaveState(saved));
    // GetAttribute takes no name and reads the attribute found here, so this lookup has to come
    // first.
    ASSERT_TRUE(saved.HasAttribute(MStringAndHashT<24>("CollapsedState")));
    EXPECT_EQ(saved.GetAttribute().GetInt32(), 0);

    // Without the attribute the panel collapses; nothing is applied until Actualise.
    MXmlItem empty("panel");
    panel.LoadState(empty);
    EXPECT_EQ(panel.PanelCollapsed.Get(), 1);
    EXPECT_EQ(panel.AppliedCollapsed, 0);
    panel.Actualise();
    EXPECT_EQ(panel.AppliedCollapsed, 1);

    // Once applied, Actualise does nothing, not even a repaint.
    MEventProcessor::Global().ExecuteEvents();
    system->AdvanceClock(1);
    // Cleared by hand, so that a value other than 0 afterwards can only come from the Actualise
    // below.
    panel.RepaintPending = 0;
    panel.Actualise();
    EXPECT_EQ(panel.RepaintPending, 0);

    // The saved item holds 0, so this load asks for the open state again.
    panel.LoadState(saved);
    panel.Actualise();
    EXPECT_EQ(panel.AppliedCollapsed, 0);
}

TEST_F(Collapsable, TheExpandButtonShowsTurnedTextOrTheIcon)
{
    MCollapsableContainer& sideways = MakePanel(MSide::Right, "Symbols");
    // Turned text needs both a fold to the side and a text; the two panels below each lack one of
    // them.
    EXPECT_EQ(sideways.Sideways, 1);
    EXPECT_EQ(sideways.ExpandButton->VerticalText.Text.GetSTDString(), "Symbols");
    MCollapsableContainer& plain = *new MCollapsableContainer(WindowOf(sideways), "plain", "", MSide::Left,
                                                              MSide::Left, nullptr, nullptr, 0, 0);
    EXPECT_TRUE(plain.ExpandButton->VerticalText.Text.IsEmpty());
    MCollapsableContainer& upright = *new MCollapsableContainer(WindowOf(sideways), "up", "Up", MSide::Left,
                                                                MSide::Top, nullptr, nullptr, 1, 0);
    EXPECT_TRUE(upright.ExpandButton->VerticalText.Text.IsEmpty());
}

TEST_F(Collapsable, AnExpandButtonElsewhereReplacesTheFoldedPanel)
{
    // Made before the panel's window, which puts it first in the list; the erase at the end relies
    // on that order.
    MWindow& host = MakeDialog("host");
    MCollapsableContainer& panel = MakePanel(MSide::Top, "Tools", &host, host.Layouts[0]);
    EXPECT_EQ(panel.ExpandButton->Parent, &host);
    EXPECT_EQ(panel.ExpandButton->ParentLayout, host.Layouts[0]);
    host.Show();
    WindowOf(panel).Show();
    panel.PanelCollapsed.Apply(MTypeStorage<char, char>::Value(1));
    panel.ActualiseCollapse();
    // With its expand button in another window the panel has nothing left to show, so it hides as
    // a whole instead of keeping a strip.
    EXPECT_FALSE(panel.HasFlag(F::Visible));
    EXPECT_TRUE(panel.ExpandButton->HasFlag(F::Visible));
    EXPECT_EQ(panel.ClientLayoutControl, nullptr) << "a control of another parent never fills the panel";

    // Deleting the host first leaves the panel without an expand button, not a dangling one.
    windows.erase(windows.begin());
    EXPECT_EQ(panel.ExpandButton, nullptr);
    // Expanding has to work with a null ExpandButton too, or the panel would stay hidden for good
    // once the host is gone.
    panel.PanelCollapsed.Apply(MTypeStorage<char, char>::Value(0));
    panel.ActualiseCollapse();
    EXPECT_TRUE(panel.HasFlag(F::Visible));
}
