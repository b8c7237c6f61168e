// A window of a tab set, a tab-set container and a splitter described in definition XML,
// driven by scripted clicks and drags, its state file round-tripped.

#include "gui/controls/MContainerWithTabSet.h"
#include "gui/controls/MSplitter.h"
#include "gui/controls/MTabSet.h"
#include "gui/layouts/MContainers.h"
#include "io/MFile.h"
#include "tests/gui/DefinitionTestSupport.h"
#include "tests/platform/headless/ButtonFixture.h"

namespace F = MControlFlags;

namespace {

const char* const kTabSplitWindow = R"(
<window id="Tabbed" movetoscreencenter="0" posx="40" posy="30" sizex="300">
  <top>
    <tabset id="tabs" layoutratiox="100">
      <items><item text="One"/><item text="Two"/><item text="Three"/></items>
    </tabset>
  </top>
  <splitter id="split" columns="2" rows="1" clientlayout="1">
    <container id="left" minclientsizex="40" minclientsizey="60"/>
    <container id="right" minclientsizex="60" minclientsizey="60"/>
  </splitter>
</window>)";

class TabSplitWindow : public ButtonFixture
{
protected:
    TabSplitWindow()
    {
        style.Metrics[MStyleMetrics::TabSetLeftSize] = 4;
        style.Metrics[MStyleMetrics::TabSetRightSize] = 4;
        style.Metrics[MStyleMetrics::TabSetOverlapSize] = 0;
        style.Metrics[MStyleMetrics::VSplitterSize] = 2;
        style.Metrics[MStyleMetrics::HSplitterSize] = 2;
    }
    /// The window of kTabSplitWindow with a tab-set container of two pages in the left cell.
    MWindow& Build()
    {
        windows.push_back(std::make_unique<MWindow>(module.GetDesktop(), "window"));
        MWindow& w = static_cast<MWindow&>(*windows.back());
        w.LoadDefinition(*Definition(kTabSplitWindow));
        tabs = dynamic_cast<MTabSet*>(w.Children[0]);
        split = dynamic_cast<MSplitter*>(w.Children[1]);
        left = split->GetCell({0, 0});
        box = new MContainerWithTabSet(*left, "box");
        left->SetClientLayout(box);
        for (const char* name : {"first", "second"})
            box->AddPage(MContent(name, 24), *new MContainer(*box->Pages, name));
        w.MakeWindow();
        return w;
    }
    /// Moves the mouse to a point of control (control coordinates).
    void MoveTo(MControl& control, MVector2DT<int> at)
    {
        const MRectT<int> frame = system->GetRecord(*control.Window)->Frame;
        system->MoveMouse(
            {frame.left + control.AbsolutePosition.x + at.x, frame.top + control.AbsolutePosition.y + at.y});
    }
    void ClickAt(MControl& control, MVector2DT<int> at)
    {
        MoveTo(control, at);
        system->Click();
    }
    static MVector2DT<int> Middle(const MRectT<int>& r)
    {
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    MTabSet* tabs = nullptr;
    MSplitter* split = nullptr;
    MControl* left = nullptr;
    MContainerWithTabSet* box = nullptr;
};

TEST_F(TabSplitWindow, LaysOutReactsToClicksAndDragsAndKeepsItsState)
{
    MWindow& w = Build();
    if (MFile::Exists(w.GetStateFileName()))
        MFile::Delete(w.GetStateFileName());
    w.Show();
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(split, nullptr);

    // The strip spans the top; the splitter fills the rest below it with two columns and a
    // six-pixel bar between them; the container's strip tops its page area in the left cell.
    EXPECT_TRUE(Placed(*tabs, 0, 0, w.Size.x, tabs->Size.y));
    EXPECT_GT(tabs->Size.y, 0);
    EXPECT_TRUE(Placed(*split, 0, tabs->Size.y + 4, w.Size.x, w.Size.y - tabs->Size.y - 4));
    MControl& right = *split->GetCell({1, 0});
    EXPECT_EQ(left->Position.x, 0);
    EXPECT_EQ(right.Position.x, left->Size.x + 6);
    // Sizes are truncated to whole pixels: the last column may end a pixel short.
    EXPECT_NEAR(left->Size.x + 6 + right.Size.x, w.Size.x, 1);
    EXPECT_EQ(left->Size.y, split->Size.y);
    EXPECT_GE(left->Size.x, 41);
    EXPECT_TRUE(Placed(*box, 0, 0, left->Size.x, left->Size.y));
    MControl& first = *box->Pages->Children[0];
    MControl& second = *box->Pages->Children[1];
    EXPECT_TRUE(Placed(*box->TabSet, 0, 0, left->Size.x, box->TabSet->Size.y));
    EXPECT_EQ(box->Pages->Position.y, box->TabSet->Size.y + 4);
    EXPECT_TRUE(Placed(first, 0, 0, box->Pages->Size.x, box->Pages->Size.y));

    // Clicks on tabs select them and show their pages.
    ClickAt(*tabs, Middle(tabs->GetButtonRect(2)));
    ClickAt(*box->TabSet, {box->TabSet->GetButtonRect(1).left + 6, 3});
    Drain();
    EXPECT_EQ(tabs->GetSelected(), 2);
    EXPECT_EQ(box->TabSet->GetSelected(), 1);
    EXPECT_FALSE(first.HasFlag(F::Visible));
    EXPECT_TRUE(Placed(second, 0, 0, box->Pages->Size.x, box->Pages->Size.y));

    // Dragging the bar 10 pixels to the right moves 10 pixels from the right column to the
    // left; dragging it far stops at the right column's minimum (its 60 pixels and one).
    const int pair = left->Size.x + right.Size.x;
    const int leftBefore = left->Size.x;
    const auto drag = [&](int by) {
        const int barX = split->GetColumnBarStart(0) + 3;
        MoveTo(*split, {barX, 20});
        system->PressButton(MEventTranslator::LeftButton);
        MoveTo(*split, {barX + by, 25});
        system->ReleaseButton(MEventTranslator::LeftButton);
    };
    drag(10);
    EXPECT_EQ(left->Size.x, leftBefore + 10);
    EXPECT_EQ(left->Size.x + right.Size.x, pair);
    EXPECT_EQ(box->Size.x, left->Size.x) << "the left cell's contents followed";
    drag(200);
    EXPECT_EQ(right.Size.x, 61);
    drag(leftBefore + 10 - left->Size.x);
    EXPECT_EQ(left->Size.x, leftBefore + 10);

    // Hiding writes the state file; a window built anew from the same definition reads it.
    const double leftWeight = split->Columns[0].Size.Get();
    w.Hide();
    windows.clear();
    Drain();
    MWindow& again = Build();
    again.Show();
    EXPECT_EQ(tabs->GetSelected(), 2);
    EXPECT_EQ(box->TabSet->GetSelected(), 1);
    EXPECT_EQ(left->Size.x, leftBefore + 10);
    EXPECT_DOUBLE_EQ(split->Columns[0].Size.Get(), leftWeight);
    MFile::Delete(again.GetStateFileName());
}

TEST_F(TabSplitWindow, TabPagesPopOutAndComeBack)
{
    MWindow& w = Build();
    w.Show();
    MTabSet& strip = *box->TabSet;
    strip.Options |= MTabSet::PopupTabs;
    MControl& second = *box->Pages->Children[1];
    // Ctrl + click on the second tab shows its page in a window of its own without selecting.
    system->SetModifiers(true, false, false);
    ClickAt(strip, {strip.GetButtonRect(1).left + 6, 3});
    system->SetModifiers(false, false, false);
    EXPECT_TRUE(second.IsTopLevel());
    EXPECT_EQ(strip.Buttons[1]->Popup.ShownControl, &second);
    EXPECT_EQ(strip.GetSelected(), 0);
    // Asking again shows the same window; selecting the tab shows it too.
    EXPECT_EQ(strip.ShowTabPopup(1), 1);
    strip.SetSelected(MTypeStorage<int, int>::Value(1), 1);
    EXPECT_EQ(strip.GetSelected(), 0);
    EXPECT_EQ(strip.Buttons[1]->Popup.ShownControl, &second);
    // Closing the window puts the page back; selecting the tab then shows it in place.
    second.Close();
    Drain();
    EXPECT_FALSE(second.IsTopLevel());
    EXPECT_EQ(second.Parent, box->Pages);
    EXPECT_EQ(strip.Buttons[1]->Popup.ShownControl, nullptr);
    strip.SetSelected(MTypeStorage<int, int>::Value(1), 0);
    EXPECT_TRUE(second.HasFlag(F::Visible));
    EXPECT_FALSE(box->Pages->Children[0]->HasFlag(F::Visible));
}

} // namespace
