#include "gui/controls/MTabSet.h"

#include "graphics/MDrawerToMBitmap.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MContainerWithTabSet.h"
#include "gui/controls/MRepeaterButton.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutCorner.h"
#include "kernel/MEventProcessor.h"
#include "tests/graphics/PixelGrid.h"
#include "tests/gui/DefinitionTestSupport.h"
#include "tests/gui/controls/ContentTestSupport.h"
#include "xml/MXmlItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace F = MControlFlags;
namespace T = MSystemEventType;

namespace {

using TabStorage = MTypeStorage<int, int>;

/// Records the events of a tab set as "change", "move a>b", "enable i".
struct TabLog : MEventTarget
{
    void OnChange(MOnNotifyParams&) { Lines.push_back("change"); }
    void OnMove(MOnItemParams<MVector2DT<int>>& p)
    {
        Lines.push_back("move " + std::to_string(p.item.x) + ">" + std::to_string(p.item.y));
    }
    void OnEnable(MOnItemParams<int>& p) { Lines.push_back("enable " + std::to_string(p.item)); }
    void OnTabOwnEnable(MOnNotifyParams&) { Lines.push_back("tab enable"); }
    void Watch(MTabSet& tabs)
    {
        tabs.OnChange.Add(this, &TabLog::OnChange);
        tabs.OnTabMove.Add(this, &TabLog::OnMove);
        tabs.OnTabEnable.Add(this, &TabLog::OnEnable);
    }
    std::vector<std::string> Lines;
};

/// A module whose pop-up menus choose a fixed entry at once.
class ChoosingModule : public MWindowsModule
{
public:
    void ShowPopupMenu(MControl&, const std::vector<MPopupMenuItem>& items, int,
                       std::function<void(int64_t)> onItem) override
    {
        Shown = items.size();
        onItem(Choice);
    }
    size_t Shown = 0;
    int64_t Choice = 0;
};

class TabSets : public ::testing::Test
{
protected:
    TabSets()
    {
        style.Metrics[MStyleMetrics::TabSetLeftSize] = 3;
        style.Metrics[MStyleMetrics::TabSetRightSize] = 5;
        style.Metrics[MStyleMetrics::TabSetOverlapSize] = 2;
        module.SetDefaultStyle(&style);
        ClearWindowStates(module);
    }
    ~TabSets() override { MEventProcessor::Global().ExecuteEvents(); }

    /// A tab set of count tabs with pages (children of the window), laid over a client area.
    MTabSet& Make(int count, int fit, MRectT<int> client = {0, 0, 199, 19})
    {
        auto* tabs = new MTabSet(window, "tabs", fit);
        for (int i = 0; i < count; ++i) {
            auto* page = new MContainer(window, MStringT<60>(("page" + std::to_string(i)).c_str()));
            tabs->AddButton(MContent(MStringT<60>(("Tab " + std::to_string(i)).c_str()), 24), page);
            tabs->Buttons[i]->Length = 20 + 10 * i;
        }
        tabs->ClientRect = client;
        log.Watch(*tabs);
        return *tabs;
    }
    static int Queued(MTabSet& tabs) { return tabs.OnChange.GetPendingCount(); }
    void Drain() { MEventProcessor::Global().ExecuteEvents(); }
    static MSystemEventParams Mouse(int32_t type, MVector2DT<int> at, uint8_t buttons = 0)
    {
        MSystemEventParams p;
        p.Type = type;
        p.Position = at;
        p.Buttons = buttons;
        return p;
    }
    static MSystemEventParams Key(int32_t type, int32_t code)
    {
        MSystemEventParams p;
        p.Type = type;
        p.KeyCode = code;
        return p;
    }

    ContentStyle style;
    ChoosingModule module;
    MControl window{module.GetDesktop(), "window"};
    TabLog log;
};

TEST_F(TabSets, TabRectanglesOfEachStripKind)
{
    // L 3, R 5, O 2: a step of 6 between tabs besides their lengths 20, 30, 40.
    struct Case
    {
        const char* name;
        uint8_t options;
        int scroll;
        MRectT<int> client;
        std::vector<MRectT<int>> expected;
    };
    const std::vector<Case> cases = {
        {"scrolling", 0, 0, {10, 0, 99, 19}, {{10, 0, 37, 19}, {36, 0, 73, 19}, {72, 0, 119, 19}}},
        {"scrolled by 30", 0, 30, {10, 0, 99, 19}, {{-20, 0, 7, 19}, {6, 0, 43, 19}, {42, 0, 89, 19}}},
        // Each tab's bottom row is the next one's top row.
        {"vertical",
         MTabSet::FitAllButtons | MTabSet::VerticalButtons,
         0,
         {0, 0, 49, 29},
         {{0, 0, 49, 10}, {0, 10, 49, 20}, {0, 20, 49, 30}}},
        // Free length 299 - 8 - 2 * 6 = 279, shared 93 a tab without drifting.
        {"equal",
         MTabSet::FitAllButtons | MTabSet::EqualSizeButtons,
         0,
         {0, 0, 299, 19},
         {{0, 0, 101, 19}, {99, 0, 200, 19}, {198, 0, 299, 19}}},
        // Free length 299 - 3 * 6 - 90 = 191: shares 63, 64, 64 from the front.
        {"fit",
         MTabSet::FitAllButtons,
         0,
         {0, 0, 299, 19},
         {{0, 0, 91, 19}, {89, 0, 191, 19}, {189, 0, 301, 19}}},
    };
    MTabSet& tabs = Make(3, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tabs.Options = c.options;
        tabs.ScrollOffset = c.scroll;
        tabs.ClientRect = c.client;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(tabs.GetButtonRect(i), c.expected[static_cast<size_t>(i)]) << "tab " << i;
    }
    tabs.ClientRect = {5, 5, 4, 20};
    EXPECT_EQ(tabs.GetButtonRect(1), tabs.ClientRect) << "an inverted client area";
}

TEST_F(TabSets, SelectionStorageRules)
{
    MTabSet& tabs = Make(3, 1);
    EXPECT_EQ(tabs.GetSelected(), 0);
    EXPECT_TRUE(tabs.Buttons[0]->Page->HasFlag(F::Visible));
    EXPECT_FALSE(tabs.Buttons[1]->Page->HasFlag(F::Visible));

    struct Step
    {
        const char* name;
        TabStorage change;
        int selected;
        int queued;
    };
    int caller = 1;
    const std::vector<Step> steps = {
        {"past the end selects the last", TabStorage::Value(7), 2, 1},
        {"the same position again does nothing", TabStorage::Value(2), 2, 0},
        {"past the end again changes nothing", TabStorage::Value(9), 2, 0},
        {"negative selects the first", TabStorage::Value(-4), 0, 1},
        {"a caller's integer takes over", TabStorage::Binding(&caller), 1, 1},
        {"the same binding does nothing", TabStorage::Binding(&caller), 1, 0},
        {"empty goes back to the own value", TabStorage(), 0, 1},
        {"already own: nothing", TabStorage(), 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const int before = Queued(tabs);
        tabs.SetSelected(s.change, 1);
        EXPECT_EQ(tabs.GetSelected(), s.selected);
        EXPECT_EQ(Queued(tabs) - before, s.queued);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(tabs.Buttons[i]->Page->HasFlag(F::Visible), i == s.selected) << "page " << i;
    }
    // Writing through the binding wrote the caller's integer; a plain value then lands there.
    tabs.SetSelected(TabStorage::Binding(&caller), 0);
    tabs.SetSelected(TabStorage::Value(2), 0);
    EXPECT_EQ(caller, 2);

    MTabSet empty(window, "empty", 0);
    empty.SetSelected(TabStorage::Value(1), 1);
    EXPECT_EQ(empty.OnChange.GetPendingCount(), 0);
    int w = -1, h = -1;
    empty.GetMinimalClientAreaSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(empty.LeftButton->HasFlag(F::Visible));
    EXPECT_FALSE(empty.RightButton->HasFlag(F::Visible));
}

TEST_F(TabSets, ClicksKeysAndTheMenu)
{
    MTabSet& tabs = Make(3, 0, {0, 0, 299, 19});
    struct Input
    {
        const char* name;
        MSystemEventParams event;
        int selected;
        int handled;
    };
    const std::vector<Input> inputs = {
        {"click on the second tab", Mouse(T::LMouseButtonDown, {40, 5}), 1, 1},
        {"click beside the tabs", Mouse(T::LMouseButtonDown, {250, 5}), 1, 1},
        {"right arrow", Key(T::KeyDown, MKeyCode::Right), 2, 1},
        {"right arrow on the last", Key(T::KeyDown, MKeyCode::Right), 2, 1},
        {"its release is swallowed", Key(T::KeyUp, MKeyCode::Right), 2, 1},
        {"left arrow", Key(T::KeyDown, MKeyCode::Left), 1, 1},
        {"double-click without a switch selects", Mouse(T::LMouseButtonDblClick, {5, 5}), 0, 1},
        {"left arrow on the first", Key(T::KeyDown, MKeyCode::Left), 0, 1},
        {"a right press is taken", Mouse(T::RMouseButtonDown, {40, 5}), 0, 1},
    };
    for (const Input& in : inputs) {
        SCOPED_TRACE(in.name);
        EXPECT_EQ(tabs.Event(in.event), in.handled);
        EXPECT_EQ(tabs.GetSelected(), in.selected);
    }
    Drain();
    EXPECT_EQ(log.Lines, (std::vector<std::string>(4, "change")));
    EXPECT_EQ(tabs.HoverIndex, 0);
    EXPECT_EQ(tabs.GetCursor({40, 5}, nullptr), MStdCursor::Link);

    // A right release opens the menu of all tabs; the choice selects and reports once.
    log.Lines.clear();
    module.Choice = 2;
    EXPECT_EQ(tabs.Event(Mouse(T::RMouseButtonUp, {40, 5})), 1);
    EXPECT_EQ(module.Shown, 3u);
    EXPECT_EQ(tabs.GetSelected(), 2);
    Drain();
    EXPECT_EQ(log.Lines, std::vector<std::string>{"change"});
}

TEST_F(TabSets, DraggingATabAlongTheOrder)
{
    MTabSet& tabs = Make(3, 0, {0, 0, 299, 19});
    tabs.Order = std::make_unique<std::vector<int32_t>>(std::vector<int32_t>{0, 1, 2});
    EXPECT_EQ(tabs.GetCursor({5, 5}, nullptr), MStdCursor::Move);
    tabs.Event(Mouse(T::LMouseButtonDown, {5, 5}, MButtonBits::Left));
    // Tab 0 is 26 wide and tab 1 32: passing over each neighbour moves it one place.
    tabs.Event(Mouse(T::MouseMove, {30, 5}, MButtonBits::Left));
    tabs.Event(Mouse(T::MouseMove, {75, 5}, MButtonBits::Left));
    tabs.Event(Mouse(T::LMouseButtonUp, {75, 5}));
    EXPECT_EQ(*tabs.Order, (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(tabs.GetSelected(), 2);
    EXPECT_EQ(&tabs.GetTab(2), tabs.Buttons[0]);
    EXPECT_TRUE(tabs.Buttons[0]->Page->HasFlag(F::Visible));
    EXPECT_FALSE(tabs.Buttons[2]->Page->HasFlag(F::Visible));
    tabs.Event(Mouse(T::MouseMove, {5, 5}));
    EXPECT_EQ(*tabs.Order, (std::vector<int32_t>{1, 2, 0})) << "no drag after the release";
    Drain();
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"move 0>1", "move 1>2", "change", "change"}));
}

TEST_F(TabSets, ScrollingAndItsButtons)
{
    MTabSet& tabs = Make(4, 0, {0, 0, 59, 19});
    // Tabs of 26, 36, 46 and 56 pixels, 6 overlapping steps: the strip is 146 long.
    tabs.EnsureVisible(3);
    EXPECT_EQ(tabs.GetButtonRect(3).right, 59);
    const int atEnd = tabs.ScrollOffset;
    EXPECT_GT(atEnd, 0);
    EXPECT_TRUE(tabs.LeftButton->HasFlag(F::Enabled));
    EXPECT_FALSE(tabs.RightButton->HasFlag(F::Enabled));
    MOnClickParams click;
    tabs.OnLeftButtonClick(click);
    EXPECT_LT(tabs.ScrollOffset, atEnd);
    tabs.EnsureVisible(0);
    EXPECT_EQ(tabs.ScrollOffset, 0);
    EXPECT_FALSE(tabs.LeftButton->HasFlag(F::Enabled));
    EXPECT_TRUE(tabs.RightButton->HasFlag(F::Enabled));
    tabs.OnLeftButtonClick(click);
    EXPECT_EQ(tabs.ScrollOffset, 0);
    tabs.OnRightButtonClick(click);
    EXPECT_GT(tabs.ScrollOffset, 0);

    tabs.Options |= MTabSet::FitAllButtons;
    tabs.ActualiseSubControls();
    EXPECT_FALSE(tabs.LeftButton->HasFlag(F::Visible));
    EXPECT_FALSE(tabs.RightButton->HasFlag(F::Visible));
    EXPECT_EQ(tabs.DetectResizability(), 0);
}

TEST_F(TabSets, SmallestSizesFollowTheContents)
{
    MTabSet& tabs = Make(3, 0);
    const auto measure = [&](uint8_t options) {
        tabs.Options = options;
        MVector2DT<int> size;
        tabs.GetMinimalClientAreaSize(size.x, size.y);
        return size;
    };
    measure(0);
    int widest = 0, sum = 0;
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(tabs);
    for (MTabSet::Button* b : tabs.Buttons) {
        int w = 0, h = 0;
        b->Content.GetData()->GetSize(b->Content, drawer, w, h);
        EXPECT_EQ(b->Length, w);
        widest = std::max(widest, w);
        sum += w;
    }
    EXPECT_EQ(measure(0).x, 8 + widest);
    EXPECT_EQ(measure(MTabSet::FitAllButtons).x, 3 * 8 - 2 * 2 + sum);
    EXPECT_EQ(measure(MTabSet::FitAllButtons | MTabSet::EqualSizeButtons).x, 3 * (8 + widest) - 2 * 2);
    const MVector2DT<int> vertical = measure(MTabSet::FitAllButtons | MTabSet::VerticalButtons);
    const int tabHeight = tabs.Buttons[0]->Length;
    EXPECT_EQ(vertical.y, 3 * tabHeight);
    EXPECT_EQ(measure(0).y, tabHeight) << "the length is the height when vertical";
}

TEST_F(TabSets, StateDefinitionAndHelp)
{
    MTabSet& tabs = Make(3, 0);
    tabs.SetSelected(TabStorage::Value(2), 0);
    MXmlItem state;
    EXPECT_TRUE(tabs.SaveState(state));
    EXPECT_EQ(state.GetAttribute("selected", "").GetSTDString(), "2");
    tabs.SetSelected(TabStorage::Value(0), 0);
    tabs.LoadState(state);
    EXPECT_EQ(tabs.GetSelected(), 2);
    MVariant far;
    far.SetInt32(40);
    state.SetAttribute("selected", far);
    tabs.LoadState(state);
    EXPECT_EQ(tabs.GetSelected(), 2);
    MXmlItem none;
    tabs.LoadState(none);
    EXPECT_EQ(tabs.GetSelected(), 2) << "absent keeps the selection";
    EXPECT_EQ(Queued(tabs), 0);

    MTabSet& defined = *new MTabSet(window, "", 0);
    defined.LoadDefinition(*Definition(R"(<tabset id="d" fitallbuttons="1">
        <items><item text="One" size="50"/><item text="Two"/><other text="no"/><item text="Three"/></items>
      </tabset>)"));
    EXPECT_EQ(defined.ID.GetSTDString(), "d");
    ASSERT_EQ(defined.GetCount(), 3);
    EXPECT_EQ(defined.Buttons[1]->Content.GetText().GetSTDString(), "Two");
    EXPECT_EQ(defined.Buttons[1]->DimmedContent.GetData()->TextOpacity, 80);
    EXPECT_TRUE(defined.Options & MTabSet::FitAllButtons);
    EXPECT_TRUE(defined.Options & MTabSet::EnableButtons);
    EXPECT_EQ(defined.ControlType, MControlType::TabSet);
    EXPECT_EQ(defined.LayoutRatio.y, 0);

    MXmlItem help;
    tabs.GetHelpInfo(help);
    EXPECT_EQ(help.GetAttribute("controlname", "").GetSTDString(), "Tab-set");
    int lines = 0;
    for (MXmlItem* line = help.GetChildren().GetFirst(); line != nullptr; line = line->GetNext())
        ++lines;
    EXPECT_EQ(lines, 4);
    EXPECT_TRUE(tabs.HasHelpInfo());
}

TEST_F(TabSets, EnableSwitchesAndTabContainers)
{
    MTabSet& tabs = Make(2, 0, {0, 0, 299, 19});
    char on = 1;
    tabs.Buttons[1]->EnableSwitch = &on;
    tabs.ActualiseSubControls();
    MTabSet::Button& tab = *tabs.Buttons[1];
    ASSERT_NE(tab.EnableButton, nullptr);
    ASSERT_NE(tab.Container, nullptr);
    EXPECT_EQ(tab.Container->ID.GetSTDString(), "TabContainer");
    EXPECT_TRUE(tab.Container->HasFlag(F::OverlayControl));
    EXPECT_TRUE(tab.EnableButton->IsOn());
    EXPECT_EQ(tabs.Buttons[0]->EnableButton, nullptr);

    // A second spaced button gets an 8 x 8 spacer in front; the first never did.
    auto* extra = new MButton(*tab.Container, "Extra", MContent("x", 24));
    tabs.AddTabContainerButton(tab, *extra, 1);
    ASSERT_EQ(tab.ContainerLayout->Controls.GetCount(), 3);
    EXPECT_EQ(tab.ContainerLayout->Controls[0], tab.EnableButton);
    EXPECT_EQ(tab.ContainerLayout->Controls[1]->ID.GetSTDString(), "6");
    EXPECT_EQ(tab.ContainerLayout->Controls[1]->MinClientSize, (MVector2DT<int>{8, 8}));
    EXPECT_EQ(tab.ContainerButtons.GetCount(), 2);

    // A double-click flips the caller's byte and reports through both events, queued.
    tab.OnEnable.Add(&log, &TabLog::OnTabOwnEnable);
    const MRectT<int> r = tabs.GetButtonRect(1);
    EXPECT_EQ(tabs.Event(Mouse(T::LMouseButtonDblClick, {r.left + 4, 5})), 1);
    EXPECT_EQ(on, 0);
    EXPECT_TRUE(log.Lines.empty());
    Drain();
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"enable 1", "tab enable"}));
    EXPECT_EQ(tabs.GetSelected(), 0) << "a double-click on a switch does not select";

    // A cleared switch hides the button at the next actualisation; it stays in the container.
    tabs.Buttons[1]->EnableSwitch = nullptr;
    tabs.ActualiseSubControls();
    EXPECT_FALSE(tab.EnableButton->HasFlag(F::Visible));
    EXPECT_EQ(tab.EnableButton->Parent, tab.Container);

    // Without EnableButtons a switch still toggles but no button is made.
    char second = 1;
    tabs.Options &= static_cast<uint8_t>(~MTabSet::EnableButtons);
    tabs.Buttons[0]->EnableSwitch = &second;
    tabs.ActualiseSubControls();
    EXPECT_EQ(tabs.Buttons[0]->EnableButton, nullptr);
    tabs.Event(Mouse(T::LMouseButtonDblClick, {4, 5}));
    EXPECT_EQ(second, 0);
}

TEST_F(TabSets, ADeletedPageLeavesItsTabWithoutOne)
{
    MTabSet& tabs = Make(3, 0);
    delete tabs.Buttons[1]->Page;
    EXPECT_EQ(tabs.Buttons[1]->Page, nullptr);
    tabs.SetSelected(TabStorage::Value(1), 0);
    EXPECT_FALSE(tabs.Buttons[0]->Page->HasFlag(F::Visible));
    tabs.SetSelected(TabStorage::Value(2), 0);
    EXPECT_TRUE(tabs.Buttons[2]->Page->HasFlag(F::Visible));
}

TEST_F(TabSets, PopupsNeedTheOptionAndAPage)
{
    MTabSet& tabs = Make(2, 0);
    tabs.AddButton(MContent("No page", 24), nullptr, 5);
    EXPECT_EQ(tabs.ShowTabPopup(0), 0) << "PopupTabs is off";
    tabs.Options |= MTabSet::PopupTabs;
    EXPECT_EQ(tabs.ShowTabPopup(2), 0) << "no page";
    EXPECT_EQ(tabs.ShowTabPopup(9), 0);
    EXPECT_EQ(tabs.Buttons[0]->Popup.ShownControl, nullptr);
}

TEST_F(TabSets, TheContainerPairsTheStripWithAPageArea)
{
    MContainerWithTabSet container(window, "box");
    EXPECT_EQ(container.ControlType, MControlType::Empty);
    EXPECT_EQ(container.Pages->ID.GetSTDString(), "boxPanel");
    EXPECT_EQ(container.Pages->Owner, &container);
    EXPECT_EQ(container.ClientLayoutControl, container.Pages);
    EXPECT_TRUE(container.Pages->HasFlag(F::HelpIncludesParts));
    EXPECT_FALSE(container.Pages->HasFlag(F::HelpToParent));
    EXPECT_EQ(container.TabSet->LayoutRatio, (MVector2DT<int>{100, 0}));
    EXPECT_EQ(container.TabSet->ParentLayout, container.Layouts[0]);
    for (const char* name : {"a", "b", "c"})
        container.AddPage(MContent(name, 24), *new MContainer(*container.Pages, name));
    EXPECT_EQ(container.PageLayout->Controls.GetCount(), 3);

    std::vector<std::string> changes;
    struct Sink : MEventTarget
    {
        std::vector<std::string>* out;
        void On(MOnNotifyParams& p) { out->push_back(p.GetControl()->ID.GetSTDString()); }
    } sink;
    sink.out = &changes;
    container.OnChange.Add(&sink, &Sink::On);
    container.TabSet->SetSelected(TabStorage::Value(2), 1);
    Drain();
    Drain();
    EXPECT_EQ(changes, std::vector<std::string>{"box"});
    EXPECT_TRUE(container.Pages->Children[2]->HasFlag(F::Visible));
    EXPECT_FALSE(container.Pages->Children[0]->HasFlag(F::Visible));
}

TEST_F(TabSets, TabsArePaintedStretchedAndClipped)
{
    // Two equal fitted tabs of empty contents: 0..10 and 8..19, overlapping by 3 columns.
    auto* tabs = new MTabSet(window, "paint", 1);
    tabs->Options |= MTabSet::EqualSizeButtons;
    tabs->AddButton(MContent(), nullptr);
    tabs->AddButton(MContent(), nullptr);
    tabs->Size = {20, 4};
    tabs->ClientRect = {0, 1, 19, 2};
    MBitmap canvas({20, 4});
    const auto paint = [&](MRectT<int> clip) {
        canvas.FillRectangleFast({0, 0, 19, 3}, MColor(255, 255, 255, 255));
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(*tabs, &canvas);
        drawer.SetClipRect(clip);
        tabs->Paint(drawer);
    };
    paint({0, 0, 19, 3});
    // The selected tab's fill: the shape colour at a quarter over white.
    const MColor fill = canvas.GetItem(1, 1);
    EXPECT_NEAR(fill.Red, 255 - (255 - 60) / 4, 2);
    // The frame of the other tab under the selected tab's fill.
    const MColor under = canvas.GetItem(8, 1);
    EXPECT_NE(under, MColor(60, 60, 60, 255));
    const std::map<char, MColor> legend{
        {'.', MColor(255, 255, 255, 255)}, {'#', MColor(60, 60, 60, 255)}, {'f', fill}, {'u', under}};
    // Stretched over the whole height although the client area is rows 1 and 2; the selected
    // first tab lies over the second.
    EXPECT_EQ(BitmapToGrid(canvas, legend), JoinRows({"####################", "#fffffffuf#........#",
                                                      "#fffffffuf#........#", "####################"}));
    tabs->SetSelected(MTypeStorage<int, int>::Value(1), 0);
    paint({0, 0, 9, 3});
    EXPECT_EQ(BitmapToGrid(canvas, legend), JoinRows({"##########..........", "#.......#f..........",
                                                      "#.......#f..........", "##########.........."}));
}

TEST_F(TabSets, KeysPassingTheStripReachTheSelectedPagesShortcuts)
{
    MTabSet& tabs = Make(2, 0);
    struct Listener : MEventTarget
    {
        void On(MOnKeyboardShortcutParams& p)
        {
            Seen.push_back(p.GetControl()->ID.GetSTDString() + " " + std::to_string(p.keyCode));
        }
        std::vector<std::string> Seen;
    } listener;
    MKeyboardShortcut shortcut;
    shortcut.keyCode = 'P';
    tabs.Buttons[1]->Page->OnKeyboardShortcut.Add(&listener, &Listener::On, shortcut);
    EXPECT_EQ(tabs.PreEvent(nullptr, Key(T::KeyDown, 'P')), 0) << "the first page has none";
    tabs.SetSelected(TabStorage::Value(1), 0);
    EXPECT_EQ(tabs.PreEvent(nullptr, Key(T::KeyDown, 'P')), 1);
    EXPECT_EQ(tabs.PreEvent(nullptr, Key(T::KeyUp, 'P')), 1);
    EXPECT_EQ(tabs.PreEvent(nullptr, Key(T::KeyDown, 'Q')), 0);
    EXPECT_EQ(tabs.PreEvent(nullptr, Key(T::KeyUp, 'Q')), 0);
    EXPECT_TRUE(listener.Seen.empty()) << "queued";
    Drain();
    EXPECT_EQ(listener.Seen, std::vector<std::string>{"tabs 80"});
}

} // namespace
