// The tree control in a shown headless window: rows from a definition, the key and mouse tables,
// opening and closing, the saved open, checked and selected state, and the guards of a tree
// that has no row height yet.

#include "gui/controls/MTreeControl.h"
#include "graphics/MDrawer.h"
#include "gui/controls/MListBoxItem.h"
#include "xml/MXmlItem.h"

#include "tests/gui/DefinitionTestSupport.h"

#include "tests/platform/headless/ButtonFixture.h"
#include "tests/platform/headless/HeadlessFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace T = MSystemEventType;

// root
//   a (b1, b2 (c1), b3)
//   d (e1)
//   f
const char* const kTreeDefinition = R"(<treecontrol showroot="0" itemheight="10" minvisiblerows="3">
  <item text="root">
    <item text="a" selected="1">
      <item text="b1"/>
      <item text="b2" open="0"><item text="c1"/></item>
      <item text="b3" selected="1"/>
    </item>
    <item text="d" open="0"><item text="e1"/></item>
    <item text="f" hascheckbox="0"/>
  </item>
</treecontrol>)";

MVariant Text(const char* text)
{
    MVariant value;
    value.SetString(MStringT<60>(text));
    return value;
}

std::string Attribute(const MXmlItem& item, const char* name)
{
    return item.GetAttribute(MStringAndHashT<24>(MStringT<60>(name)), MStringT<60>()).GetSTDString();
}

class TreeControlTest : public HeadlessFixture
{
protected:
    /// A shown window 200 x 80 filled by a tree read from definition.
    MTreeControl& Show(const char* definition = kTreeDefinition)
    {
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), MStringT<60>("treewindow")));
        MControl& w = *windows.back();
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.SetFlag(MControlFlags::AutoDetectMinimalSize, false);
        w.Position = {10, 10};
        w.Size = {200, 80};
        auto* tree = new MTreeControl(w, "tree");
        tree->LoadDefinition(*Definition(definition));
        tree->OnSelect.Add(&events, &EventLog::Select);
        tree->OnItemOpen.Add(&events, &EventLog::Open);
        tree->OnItemCheck.Add(&events, &EventLog::Check);
        w.SetClientLayout(tree);
        w.MakeWindow();
        w.Show();
        system->AdvanceClock(1);
        return *tree;
    }
    /// The ids of the rows joined by blanks, the selected one in brackets.
    static std::string Rows(MTreeControl& tree)
    {
        std::string text;
        for (int i = 0; i < tree.GetRowCount(); ++i) {
            MTreeControlItem* node = tree.GetRowItem(i);
            const std::string id = node->GetID().GetSTDString();
            text += (i > 0 ? " " : "") + (node == tree.GetSelected() ? "[" + id + "]" : id);
        }
        return text;
    }
    void Key(MTreeControl& tree, int code)
    {
        MSystemEventParams p;
        p.Target = tree.Window;
        p.Type = T::KeyDown;
        p.KeyCode = code;
        tree.Event(p);
        p.Type = T::KeyUp;
        tree.Event(p);
    }
    /// A press at a point of a row (control coordinates: x, the row's middle).
    int Press(MTreeControl& tree, int row, int x, int type = T::LMouseButtonDown)
    {
        MSystemEventParams p;
        p.Target = tree.Window;
        p.Type = type;
        const MRectT<int> area = tree.GetRowsArea();
        p.Position = {tree.AbsolutePosition.x + x, tree.AbsolutePosition.y + area.top +
                                                       row * tree.ItemHeight + tree.ItemHeight / 2 -
                                                       tree.ScrollBar->Position};
        return tree.Event(p);
    }
    /// x of a row's content start and of its cross column (control coordinates).
    static int ContentX(MTreeControl& tree, int row)
    {
        return tree.GetRowsArea().left + tree.LeftMargin + tree.GetRowItem(row)->Depth * tree.Indent;
    }

    struct EventLog : MEventTarget
    {
        void Select(MOnNotifyParams&) { Lines.push_back("select"); }
        void Open(MOnItemParams<MTreeControlItem*>& p)
        {
            Lines.push_back("open " + p.item->GetID().GetSTDString());
        }
        void Check(MOnItemParams<MTreeControlItem*>& p)
        {
            Lines.push_back("check " + p.item->GetID().GetSTDString());
        }
        std::vector<std::string> Lines;
    } events;
};

TEST_F(TreeControlTest, DefinitionBuildsRowsOfOpenNodesAndSelectsTheLastMarkedNode)
{
    MTreeControl& tree = Show();
    EXPECT_EQ(Rows(tree), "a b1 b2 [b3] d f");
    EXPECT_EQ(tree.ItemHeight, 10);
    // With the root hidden, the first level starts one indent from the margin.
    EXPECT_EQ(tree.GetRowItem(0)->Depth, 1);
    // The hidden root closed shows no rows at all.
    tree.GetRoot()->SetOpen(false);
    tree.Actualise();
    EXPECT_EQ(Rows(tree), "");
    // Expanding opens everything below the root, not the root itself.
    tree.ExpandTree(nullptr, 1, 1);
    EXPECT_EQ(Rows(tree), "");
    tree.GetRoot()->SetOpen(true);
    tree.Actualise();
    EXPECT_EQ(Rows(tree), "[a] b1 b2 c1 b3 d e1 f");
    EXPECT_EQ(tree.GetRowItem(7)->HasCheckBox(), false);
}

TEST_F(TreeControlTest, KeysMoveTheSelectionOpenAndCheck)
{
    MTreeControl& tree = Show();
    tree.SetSelectedItem(0, 0);
    struct Step
    {
        int key;
        const char* rows;
    };
    const Step steps[] = {
        {MKeyCode::Up, "[a] b1 b2 b3 d f"},       // nothing above row 0
        {MKeyCode::End, "a b1 b2 b3 d [f]"},      //
        {MKeyCode::Down, "a b1 b2 b3 d [f]"},     // nothing below the last row
        {MKeyCode::Home, "[a] b1 b2 b3 d f"},     //
        {13, "[a] d f"},                          // Enter closes
        {32, "[a] b1 b2 b3 d f"},                 // Space without item checks opens
        {MKeyCode::PageDown, "a b1 b2 b3 d [f]"}, // a page is all six rows here
        {MKeyCode::PageUp, "[a] b1 b2 b3 d f"},
        {MKeyCode::End, "a b1 b2 b3 d [f]"},
        {MKeyCode::Up, "a b1 b2 b3 [d] f"},
        {32, "a b1 b2 b3 [d] e1 f"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        Key(tree, s.key);
        EXPECT_EQ(Rows(tree), s.rows);
    }
    // With item checks on, Space checks a node that has a check box.
    tree.SetItemChecks(true);
    Key(tree, 32);
    EXPECT_EQ(tree.GetSelected()->GetCheck(), 1);
    Drain();
    EXPECT_EQ(events.Lines.back(), "check d");
}

TEST_F(TreeControlTest, ClosingAnAncestorMovesTheSelectionToItAndQueuesSelect)
{
    MTreeControl& tree = Show();
    events.Lines.clear();
    tree.ToggleOpenItem(*tree.GetRowItem(0));
    EXPECT_EQ(Rows(tree), "[a] d f");
    Drain();
    EXPECT_EQ(events.Lines, (std::vector<std::string>{"open a", "select"}));
    // A leaf has nothing to open: no events.
    events.Lines.clear();
    tree.ToggleOpenItem(*tree.GetRowItem(2));
    Drain();
    EXPECT_TRUE(events.Lines.empty());
}

TEST_F(TreeControlTest, MouseOnCrossCheckBoxAndRow)
{
    MTreeControl& tree = Show();
    tree.SetItemChecks(true);
    tree.Actualise();
    // The cross column of "a" is the indent left of its content.
    Press(tree, 0, ContentX(tree, 0) - 4);
    EXPECT_EQ(Rows(tree), "[a] d f");
    // Left of the cross column the press selects without opening.
    Press(tree, 1, ContentX(tree, 1) - tree.Indent - 1);
    EXPECT_EQ(Rows(tree), "a [d] f");
    // A double click on a check box toggles it twice: once per press.
    MTreeControlItem* f = tree.GetRowItem(2);
    MTreeControlItem* d = tree.GetRowItem(1);
    Press(tree, 1, ContentX(tree, 1) + 1);
    EXPECT_EQ(d->GetCheck(), 1);
    Press(tree, 1, ContentX(tree, 1) + 1, T::LMouseButtonDblClick);
    EXPECT_EQ(d->GetCheck(), 0);
    // "f" has no check box: the press on its content selects it; a double click on a row with
    // children opens it.
    Press(tree, 2, ContentX(tree, 2) + 1);
    EXPECT_EQ(tree.GetSelected(), f);
    Press(tree, 1, ContentX(tree, 1) + 30, T::LMouseButtonDblClick);
    EXPECT_EQ(Rows(tree), "a [d] e1 f");
    // The cursor over a cross or check box is "link".
    EXPECT_EQ(tree.GetCursor({ContentX(tree, 1) - 4, tree.GetRowsArea().top + 15}, nullptr),
              MStdCursor::Link);
}

TEST_F(TreeControlTest, AutoOpenModeClosesTheOtherFirstLevelBranches)
{
    MTreeControl& tree = Show();
    tree.TreeFlags |= MTreeControl::AutoOpen;
    Press(tree, 4, ContentX(tree, 4) + 20); // d
    EXPECT_EQ(Rows(tree), "a [d] e1 f");
}

TEST_F(TreeControlTest, ATreeWithoutRowHeightIgnoresClicksAndRemembersTheScroll)
{
    windows.push_back(std::make_unique<MControl>(module.GetDesktop(), MStringT<60>("bare")));
    MTreeControl tree(*windows.back(), "tree");
    MTreeControlItem& root = tree.CreateRoot();
    auto* child = new MTreeControlItem;
    root.AppendChild(child);
    tree.Rows.Add(child); // rows but no height: as between a definition and the first layout
    EXPECT_EQ(tree.ItemHeight, 0);
    MSystemEventParams p;
    p.Type = T::LMouseButtonDown;
    p.Position = {5, 5};
    tree.ClientRect = {0, 0, 99, 99};
    EXPECT_EQ(tree.Event(p), 1);
    tree.EnsureVisible(0);
    EXPECT_EQ(tree.PendingScroll, child);
}

TEST_F(TreeControlTest, StateKeepsOpenCheckedAndSelectedNodesByText)
{
    MTreeControl& tree = Show();
    tree.SetItemChecks(true);
    tree.GetRowItem(1)->SetCheck(2); // b1 grayed
    MTreeControlItem* c1 = tree.GetRowItem(2)->Children[0];
    c1->SetCheck(1);            // inside the closed b2
    tree.SetSelectedItem(4, 0); // d
    MXmlItem state("tree");
    EXPECT_TRUE(tree.SaveState(state));
    const MXmlItem* a = state.GetExistingSubItem("item", "id", Text("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Attribute(*a, "open"), "1");
    const MXmlItem* b2 = a->GetExistingSubItem("item", "id", Text("b2"));
    ASSERT_NE(b2, nullptr); // closed, but its child's check is kept
    EXPECT_FALSE(b2->HasAttribute(MStringAndHashT<24>(MStringT<60>("open"))));

    // Change everything, then load: the saved state comes back, grayed as checked.
    tree.ExpandTree(nullptr, 1, 1);
    tree.SetSelectedItem(0, 0);
    tree.LoadState(state);
    EXPECT_EQ(Rows(tree), "a b1 b2 b3 [d] f");
    EXPECT_EQ(tree.GetRowItem(1)->GetCheck(), 1);
    EXPECT_EQ(c1->GetCheck(), 1);

    // Without item checks a closed unchecked subtree writes nothing.
    tree.SetItemChecks(false);
    MXmlItem plain("tree");
    tree.SaveState(plain);
    const MXmlItem* pa = plain.GetExistingSubItem("item", "id", Text("a"));
    ASSERT_NE(pa, nullptr);
    EXPECT_EQ(pa->GetExistingSubItem("item", "id", Text("b2")), nullptr);
}

TEST_F(TreeControlTest, PathsResolveToTheFirstEqualIdAndStopAtTheFirstMissingOne)
{
    MTreeControl& tree = Show(R"(<treecontrol showroot="0" itemheight="10">
      <item text="root"><item text="Same"><item text="x"/></item><item text="s&#xE1;me"><item text="y"/></item></item>
    </treecontrol>)");
    struct Case
    {
        const char* state;
        const char* selected;
    };
    const Case cases[] = {
        {R"(<s><selected><item id="SAME"/><item id="x"/></selected></s>)", "x"},
        {R"(<s><selected><item id="same"/><item id="gone"/></selected></s>)", "Same"},
        {R"(<s open="1"/>)", "root"}, // no "selected": the root, which has no row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        tree.LoadState(*Definition(c.state));
        ASSERT_NE(tree.GetSelected(), nullptr);
        EXPECT_EQ(tree.GetSelected()->GetID().GetSTDString(), c.selected);
    }
    // The state without "selected" gained an empty one; saving the hidden root selected writes
    // an empty path.
    MXmlItem saved("s");
    tree.SaveState(saved);
    const MXmlItem* selected = saved.GetExistingSubItem("selected");
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->GetChildren().GetFirst(), nullptr);
}

TEST_F(TreeControlTest, LoadingStateMatchesIdsAmongManyChildrenInOneSortedPass)
{
    // 3000 siblings, each named in the state: a scan per "item" would compare 4.5 million ids.
    std::string definition = R"(<treecontrol showroot="0" itemheight="10" checkboxes="1"><item text="root">)";
    std::string state = R"(<s open="1">)";
    for (int i = 0; i < 3000; ++i) {
        definition += "<item text=\"n" + std::to_string(i) + "\"/>";
        if (i % 2 == 1)
            state += "<item id=\"N" + std::to_string(i) + "\" check=\"1\"/>";
    }
    definition += "</item></treecontrol>";
    state += "</s>";
    MTreeControl& tree = Show(definition.c_str());
    tree.LoadState(*Definition(state));
    for (int i : {0, 1, 2998, 2999})
        EXPECT_EQ(tree.GetRoot()->Children[i]->GetCheck(), i % 2) << i;
}

TEST_F(TreeControlTest, HelpListsTheTreeUsage)
{
    MTreeControl& tree = Show();
    MXmlItem help("help");
    tree.GetHelpInfo(help);
    EXPECT_EQ(Attribute(help, "controlname"), "Tree-control");
    int lines = 0;
    for (MXmlItem* line = help.GetChildren().GetFirst(); line != nullptr; line = line->GetNext())
        ++lines;
    EXPECT_EQ(lines, 5);
}

// The tree painted by the plain style on a tiny white window, black shapes: rows, lines, the
// open marks, check boxes and the selection, pixel by pixel.
class TreePainting : public ButtonFixture
{
protected:
    TreePainting()
    {
        style.Backgrounds[MControlType::Window] = MColor(255, 255, 255, 255);
        style.ShapeColour = MColor(0, 0, 0, 255);
    }
};

TEST_F(TreePainting, LinesCrossesChecksAndTheSelection)
{
    windows.push_back(std::make_unique<MControl>(module.GetDesktop(), MStringT<60>("paintedtree")));
    MControl& w = *windows.back();
    w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
    w.SetFlag(MControlFlags::AutoDetectMinimalSize, false);
    w.Size = {40, 62};
    auto* tree = new MTreeControl(w, "tree");
    // a (open: b closed holding c), d checked, e grayed and last; b selected. The texts are
    // empty, so only lines, crosses, checks and the selection paint.
    tree->LoadDefinition(*Definition(R"(<treecontrol showroot="0" itemheight="10" itemchecks="1">
  <item text="">
    <item text=""><item text="" open="0" selected="1"><item text=""/></item></item>
    <item text="" check="1"/>
    <item text="" check="2"/>
  </item>
</treecontrol>)"));
    w.SetClientLayout(tree);
    w.MakeWindow();
    w.Show();
    system->AdvanceClock(1);
    ASSERT_EQ(tree->GetRowCount(), 4);
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(w, shot));
    std::string grid;
    for (int y = 0; y < 62; ++y) {
        for (int x = 0; x < 40; ++x) {
            const int red = shot.GetItem(x, y).Red;
            grid += red < 100 ? '#' : red < 255 ? '+' : '.';
        }
        grid += '\n';
    }
    // Rows of 15 pixels (the font's line); lines one pixel wide at 7 + 14 per level, an open
    // mark a 10-pixel frame around the line (open and closed look alike in the plain style),
    // check boxes of 6 pixels at the content's start (checked filled, grayed half), the
    // selected row's band 2 pixels in from both sides.
    ASSERT_EQ(tree->ItemHeight, 15);
    const std::string expected = ".......#................................\n"
                                 ".......#................................\n"
                                 ".......#................................\n"
                                 "...##########...........................\n"
                                 "...#...#....#...######..................\n"
                                 "...#...#....#...#....#..................\n"
                                 "...#...#....#...#....#..................\n"
                                 "...#...########.#....#..................\n"
                                 "...#...#....#...#....#..................\n"
                                 "...#...#....#...######..................\n"
                                 "...#...#....#...........................\n"
                                 "...#...#....#...........................\n"
                                 "...##########...........................\n"
                                 ".......#................................\n"
                                 ".......#................................\n"
                                 "..+++++#+++++++++++++#++++++++++++++++..\n"
                                 "..+++++#+++++++++++++#++++++++++++++++..\n"
                                 "..+++++#+++++++++++++#++++++++++++++++..\n"
                                 "..+++++#+++++++++##########+++++++++++..\n"
                                 "..+++++#+++++++++#+++#++++#+++######++..\n"
                                 "..+++++#+++++++++#+++#++++#+++#++++#++..\n"
                                 "..+++++#+++++++++#+++#++++#+++#++++#++..\n"
                                 "..+++++#+++++++++#+++########+#++++#++..\n"
                                 "..+++++#+++++++++#++++++++#+++#++++#++..\n"
                                 "..+++++#+++++++++#++++++++#+++######++..\n"
                                 "..+++++#+++++++++#++++++++#+++++++++++..\n"
                                 "..+++++#+++++++++#++++++++#+++++++++++..\n"
                                 "..+++++#+++++++++##########+++++++++++..\n"
                                 "..+++++#++++++++++++++++++++++++++++++..\n"
                                 "..+++++#++++++++++++++++++++++++++++++..\n"
                                 ".......#................................\n"
                                 ".......#................................\n"
                                 ".......#................................\n"
                                 ".......#................................\n"
                                 ".......#........######..................\n"
                                 ".......#........#....#..................\n"
                                 ".......#........#.##.#..................\n"
                                 ".......########.#.##.#..................\n"
                                 ".......#........#....#..................\n"
                                 ".......#........######..................\n"
                                 ".......#................................\n"
                                 ".......#................................\n"
                                 ".......#................................\n"
                                 ".......#................................\n"
                                 ".......#................................\n"
                                 ".......#................................\n"
                                 ".......#................................\n"
                                 ".......#................................\n"
                                 ".......#................................\n"
                                 ".......#........######..................\n"
                                 ".......#........#....#..................\n"
                                 ".......#........#.++.#..................\n"
                                 ".......########.#.++.#..................\n"
                                 "................#....#..................\n"
                                 "................######..................\n"
                                 "........................................\n"
                                 "........................................\n"
                                 "........................................\n"
                                 "........................................\n"
                                 "........................................\n"
                                 "........................................\n"
                                 "........................................\n";
    EXPECT_EQ(grid, expected);
}

} // namespace

namespace {

/// The plain style with a selected row that tells the drawer its fill, as the textured style's
/// does, and that notes the backdrop each text colour is asked against.
class BackdropStyle : public ContentStyle
{
public:
    void PaintControlItem(MControl& control, MDrawer& drawer, MRectT<int> rect, uint8_t item,
                          char showSelector) override
    {
        ContentStyle::PaintControlItem(control, drawer, rect, item, showSelector);
        if ((item & MListItemState::Selected) != 0)
            drawer.SetBackdrop(kSelectedFill);
    }
    MColor GetTextColor(MStdColor::Enum colour, MControl* control, MControlState::Set state, MColor backdrop,
                        uint8_t opacity) override
    {
        Backdrops.push_back(backdrop);
        return ContentStyle::GetTextColor(colour, control, state, backdrop, opacity);
    }
    static constexpr MColor kSelectedFill{0, 0x69, 0x89, 255};
    std::vector<MColor> Backdrops;
};

class TreeBackdrop : public ButtonFixture
{
protected:
    TreeBackdrop() { module.SetDefaultStyle(&backdrops); }
    BackdropStyle backdrops;
};

} // namespace

// Only the selected row's text is judged against the selection's fill: the rows below it against
// what the tree lies on again.
TEST_F(TreeBackdrop, OnlyTheSelectedRowsTextLiesOnTheSelection)
{
    windows.push_back(std::make_unique<MControl>(module.GetDesktop(), MStringT<60>("backdroptree")));
    MControl& w = *windows.back();
    w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
    w.SetFlag(MControlFlags::AutoDetectMinimalSize, false);
    w.Size = {80, 62};
    auto* tree = new MTreeControl(w, "tree");
    tree->LoadDefinition(*Definition(R"(<treecontrol showroot="0" itemheight="10">
  <item text="root"><item text="a" selected="1"/><item text="b"/><item text="c"/></item>
</treecontrol>)"));
    w.SetClientLayout(tree);
    w.MakeWindow();
    w.Show();
    backdrops.Backdrops.clear();
    tree->Invalidate();
    system->AdvanceClock(1);
    ASSERT_EQ(tree->GetRowCount(), 3);
    std::vector<bool> onSelection;
    for (MColor backdrop : backdrops.Backdrops)
        onSelection.push_back(backdrop == BackdropStyle::kSelectedFill);
    ASSERT_GE(onSelection.size(), 3u);
    EXPECT_TRUE(onSelection.front());
    EXPECT_EQ(std::count(onSelection.begin(), onSelection.end(), true), 1);
}
