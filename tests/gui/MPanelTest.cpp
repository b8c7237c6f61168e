/*
 * Checks panels, containers, spacers and the colored container: which control type and flags they
 * start with, how they keep their size in layouts, and how they report changes. Change
 * notifications are queued in the global event processor and arrive only when ExecuteEvents runs.
 * Toggle and link callbacks are plain functions that write to lists shared by the tests, so a test
 * clears a list before using it.
 */
#include "gui/controls/MPanel.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutSide.h"
#include "kernel/MEventProcessor.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace F = MControlFlags;

namespace {

class Panels : public ::testing::Test
{
protected:
    // The event queue is global and outlives a test, so leftovers would run in the next one. The
    // destructor body runs before the members are destroyed, so window and gui still exist at this
    // point.
    ~Panels() override { MEventProcessor::Global().ExecuteEvents(); }
    GuiTestModule gui;
    MControl window{gui.Desktop(), "window"};
};

struct ChangeLog : MEventTarget
{
    void OnChange(MOnNotifyParams& p) { Senders.push_back(p.GetControl()->ID.GetSTDString()); }
    std::vector<std::string> Senders;
};

std::vector<std::string> Toggles;
void RecordToggle(MContainerColored& c, char force)
{
    Toggles.push_back(c.ID.GetSTDString() + (force ? " forced" : ""));
}
std::vector<std::string> Links;
void RecordLink(MStringT<60>& text)
{
    Links.push_back(text.GetSTDString());
    // Writing to the reference shows whether the callback received the container's own LinkText or
    // a copy.
    text = "changed";
}

} // namespace

TEST_F(Panels, APanelWithoutBackgroundIsAContainer)
{
    MPanel shown(window, "shown", 1);
    MPanel hidden(window, "hidden", 0);
    MContainer container(window, "container");
    EXPECT_EQ(shown.ControlType, MControlType::Panel);
    EXPECT_EQ(hidden.ControlType, MControlType::Empty);
    const uint64_t help = F::UseParentHelp | F::HelpIncludesParts;
    // The exclusive or leaves just the bits that differ, so the two panels must agree on every
    // other flag.
    EXPECT_EQ(shown.Flags ^ hidden.Flags, help);
    EXPECT_EQ(hidden.Flags, container.Flags);
    EXPECT_FALSE(shown.HasFlag(F::TabStop));
    EXPECT_TRUE(shown.HasFlag(F::Inert));
    const uint64_t before = hidden.Flags;
    // Switching the background later changes only the control type; the flags chosen at
    // construction stay as they are.
    hidden.SetShowBackground(1);
    EXPECT_EQ(hidden.ControlType, MControlType::Panel);
    EXPECT_EQ(hidden.Flags, before);
    shown.SetShowBackground(0);
    EXPECT_EQ(shown.ControlType, MControlType::Empty);
}

TEST_F(Panels, PlainContainersTakeTheirControlTypes)
{
    // Each container is a temporary that is destroyed at the end of its statement, so the window
    // never holds two of them.
    EXPECT_EQ(MControlContainer(window, "c").ControlType, MControlType::Control);
    EXPECT_EQ(MDisplayContainer(window, "d").ControlType, MControlType::Display);
    EXPECT_EQ(MEditorContainer(window, "e").ControlType, MControlType::Editor);
}

TEST_F(Panels, ASpacerKeepsExactlyItsSizeInAnyLayout)
{
    window.Size = {300, 200};
    auto* row = new MLayoutTop(window);
    auto* column = new MLayoutVertical(window);
    auto* wide = new MSpacer(window, "wide", {8, 1});
    auto* filler = new FixedControl(window, "filler", 10, 30);
    auto* tall = new MSpacer(window, "tall");
    // The filler makes the row 30 high, yet the spacer next to it must stay 1 high. The spacer in
    // the column must not be stretched either, and without a given size it is 8 by 8.
    row->Add(*wide);
    row->Add(*filler);
    column->Add(*tall);
    window.FirstInitialize();
    EXPECT_EQ(wide->Size, (MVector2DT<int>{8, 1}));
    EXPECT_EQ(tall->Size, (MVector2DT<int>{8, 8}));
    EXPECT_EQ(tall->ID.GetSTDString(), "tall");
}

TEST_F(Panels, CollapsingContainersAndPanelsRaisesTheirChangeQueued)
{
    MContainer container(window, "container");
    MPanel panel(window, "panel", 1);
    MContainerColored colored(window, "colored", 0);
    ChangeLog log;
    // The list type is spelled out because the three pointers have different types, from which no
    // common element type can be deduced.
    for (MControl* c : std::initializer_list<MControl*>{&container, &panel, &colored}) {
        c->OnChange.Add(&log, &ChangeLog::OnChange);
        c->SetCollapsed(MTypeStorage<char, char>::Value(1));
    }
    // Collapsing only queues the notification. After the queue runs there is one entry per
    // control, in the order of collapsing.
    EXPECT_TRUE(log.Senders.empty());
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(log.Senders, (std::vector<std::string>{"container", "panel", "colored"}));
}

TEST_F(Panels, ColoredContainerClicksToggleOrFollowTheLink)
{
    MContainerColored c(window, "c", 0);
    EXPECT_EQ(c.ControlType, MControlType::NoBackground);
    EXPECT_EQ(c.LayoutBorder, (MVector2DT<int>{4, 4}));
    // ShowsPressed chooses what a click does: while it is clear, the click follows the link and
    // ToggleState stays untouched.
    EXPECT_FALSE(c.HasFlag(F::ShowsPressed));
    EXPECT_TRUE(c.HasFlag(F::UseParentHelp));

    Links.clear();
    c.LinkText = "https://example.org/";
    c.Click(0); // no OnLink: nothing
    c.OnLink = RecordLink;
    c.Click(1);
    EXPECT_EQ(Links, (std::vector<std::string>{"https://example.org/"}));
    EXPECT_EQ(c.LinkText.GetSTDString(), "https://example.org/") << "OnLink gets a copy";
    EXPECT_EQ(c.ToggleState, 0);

    Toggles.clear();
    c.SetFlag(F::ShowsPressed, true);
    c.OnToggle = RecordToggle;
    c.Click(0);
    EXPECT_EQ(c.ToggleState, 1);
    EXPECT_EQ(c.FillStdColor, MStdColor::Green);
    EXPECT_EQ(c.FillOpacity, 55);
    c.Click(0);
    EXPECT_EQ(c.ToggleState, 0);
    EXPECT_EQ(c.FillStdColor, MStdColor::Shape);
    EXPECT_EQ(c.FillOpacity, 16);
    // A forced click switches the state on and never off: the first takes it from 0 to 1 and the
    // second leaves it at 1. OnToggle is still called both times.
    c.Click(1);
    c.Click(1);
    EXPECT_EQ(c.ToggleState, 1);
    EXPECT_EQ(c.FillStdColor, MStdColor::Green);
    EXPECT_EQ(Toggles, (std::vector<std::string>{"c", "c", "c forced", "c forced"}));
    // LinkText and OnLink are still set, but clicks in toggle mode do not follow the link.
    EXPECT_EQ(Links.size(), 1u);
}
