/*
 * Drives list boxes on a real desktop object with synthetic mouse and key events, then checks
 * selection, order, scroll position, saved state and painted pixels. The ListBoxes fixture
 * supplies the style, the module and the parent window; its Make builds a list of known geometry
 * (100 x 100 client area, rows 20 high), so the coordinates in the tests can be worked out by
 * hand. Notifications are collected by one ListLog shared by the lists of a test and are read
 * through Events, which first runs the queued events. Expected values therefore depend on the
 * order in which a test acts, drains and compares. The provider and item subclasses replace single
 * steps of the list's work so that moves, paints and deletions can be counted.
 */
#include "gui/controls/MListBox.h"

#include "graphics/MDrawerToMBitmap.h"
#include "gui/controls/MScrollBar.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MMeasuringDrawer.h"
#include "gui/definition/MControlXmlLoader.h"
#include "kernel/MEventProcessor.h"
#include "tests/graphics/PixelGrid.h"
#include "tests/gui/DefinitionTestSupport.h"
#include "tests/gui/controls/ContentTestSupport.h"
#include "xml/MXmlItem.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace T = MSystemEventType;

namespace {

/// Records a list box's events as "select", "check <text>", "enter", "moving a>b", "moved a>b".
struct ListLog : MEventTarget
{
    void OnSelect(MOnNotifyParams&) { Lines.push_back("select"); }
    void OnEnter(MOnNotifyParams&) { Lines.push_back("enter"); }
    void OnCheck(MOnItemParams<MListBoxItem*>& p)
    {
        Lines.push_back("check " + p.item->GetItemID().GetSTDString());
    }
    void OnMoving(MOnItemParams<MVector2DT<int>>& p)
    {
        Lines.push_back("moving " + std::to_string(p.item.x) + ">" + std::to_string(p.item.y));
    }
    void OnMoved(MOnItemParams<MVector2DT<int>>& p)
    {
        Lines.push_back("moved " + std::to_string(p.item.x) + ">" + std::to_string(p.item.y));
    }
    // One log may watch several lists, and their lines then mix without a mark of origin. A test
    // that builds a second list has to read or discard the lines of the first before it compares.
    void Watch(MListBox& list)
    {
        list.OnSelect.Add(this, &ListLog::OnSelect);
        list.OnEnter.Add(this, &ListLog::OnEnter);
        list.OnItemCheck.Add(this, &ListLog::OnCheck);
        list.OnItemMoving.Add(this, &ListLog::OnMoving);
        list.OnItemsMoved.Add(this, &ListLog::OnMoved);
    }
    std::vector<std::string> Lines;
};

/// A string list whose provider records the moves and refuses to move the rows in Fixed.
class RecordingProvider : public MListBoxItemProvider_FromList<MList<MListBoxStringItem, 0>>
{
public:
    using MListBoxItemProvider_FromList::MListBoxItemProvider_FromList;
    int Move(int from, int to) override
    {
        // Recorded before the base class moves the row, so the entry holds the indices as the list
        // box asked for them, ahead of any clamping.
        Moves.push_back(std::to_string(from) + ">" + std::to_string(to));
        return MListBoxItemProvider_FromList::Move(from, to);
    }
    bool IsMovable(int index) override { return index != Fixed; }
    std::vector<std::string> Moves;
    // -1 matches no row index, so every row is movable until a test sets this.
    int Fixed = -1;
};

/// A string list moving a dragged selection row by row.
class SequentialProvider : public MListBoxItemProvider_FromList<MList<MListBoxStringItem, 0>>
{
public:
    using MListBoxItemProvider_FromList::MListBoxItemProvider_FromList;
    // Skips the reordering inherited from the list-based provider and calls the root class
    // directly. The arguments pass through unchanged, so both ways of moving a selection can be
    // compared on equal input.
    void Reorder(const std::vector<int>& order, const std::vector<int>& from, const std::vector<int>& to,
                 int delta) override
    {
        MListBoxItemProvider::Reorder(order, from, to, delta);
    }
};

/// A row that counts its paints and deletions.
class CountingItem : public MListBoxStringItem
{
public:
    // The counters are held by reference and are still written in the destructor, so they must
    // outlive the row. A test using its own locals has to delete the list before they go out of
    // scope.
    CountingItem(const MStringT<60>& text, int& paints, int& deletions)
        : MListBoxStringItem(text), mPaints(paints), mDeletions(deletions)
    {}
    ~CountingItem() override { ++mDeletions; }
    // Counts the call and draws nothing, so a test learns how many rows the list visited without
    // looking at pixels.
    bool Paint(MListBox&, MDrawer&, MRectT<int>, uint8_t, int) override
    {
        ++mPaints;
        return true;
    }

private:
    int& mPaints;
    int& mDeletions;
};

// The type alone tells which button went down or up; Buttons carries the held modifiers, such as
// Shift, and stays 0 for a plain click.
MSystemEventParams ListMouse(int32_t type, MVector2DT<int> at, uint8_t buttons = 0)
{
    MSystemEventParams p;
    p.Type = type;
    p.Position = at;
    p.Buttons = buttons;
    return p;
}

MSystemEventParams ListKey(int32_t type, int32_t code, uint8_t buttons = 0)
{
    MSystemEventParams p;
    p.Type = type;
    p.KeyCode = code;
    p.Buttons = buttons;
    return p;
}

// Reads the selected state of the items, not the current row. In a single-selection list the two
// differ: after row 1 is chosen there, the items themselves may still read as ".....".
std::string Selection(MListBox& list)
{
    std::string s;
    for (int i = 0; i < list.GetCount(); ++i)
        s += list.GetItem(i)->IsSelected() ? '*' : '.';
    return s;
}

// With one-letter rows the result reads as the row order: "ACDB" means that B went from the second
// place to the last.
std::string Order(MListBox& list)
{
    std::string s;
    for (int i = 0; i < list.GetCount(); ++i)
        s += list.GetItem(i)->GetItemID().GetSTDString();
    return s;
}

// Members are destroyed in reverse order, so the log and the window go before the module and the
// style that they were set up with. The destructor body runs ahead of that, which lets queued
// events be delivered while their targets still exist.
class ListBoxes : public ::testing::Test
{
protected:
    ListBoxes()
    {
        style.Metrics[MStyleMetrics::DefaultListBoxItemHeight] = 5;
        style.Metrics[MStyleMetrics::ListBoxItemCheckBoxSize] = 8;
        module.SetDefaultStyle(&style);
        ClearWindowStates(module);
    }
    ~ListBoxes() override { Drain(); }

    /// A list of count one-letter rows (A, B, ...), rows 20 high, over a 100 x 100 client area.
    template <class List = MListBoxStrings>
    List& Make(int count, uint16_t flags = 0, int columns = 1)
    {
        // The list is created as a child of the fixture's window, and the tests keep only a
        // reference to it. Letters repeat after Z, so row 26 would have the same identifier as row
        // 0; tests that look rows up by identifier stay below that count.
        auto* list = new List(window, "list");
        for (int i = 0; i < count; ++i)
            list->GetList().Add(new MListBoxStringItem(
                MStringT<60>(std::string(1, static_cast<char>('A' + i % 26)).c_str())));
        Prepare(*list, flags, columns);
        return *list;
    }
    void Prepare(MListBox& list, uint16_t flags, int columns)
    {
        // The flags are added to those the constructor set, and they are in place before Actualise
        // lays the list out. Rectangles include their last pixel, so 0 to 99 is 100 pixels and
        // exactly five rows of 20 fit. The log is attached last, when the list is already laid
        // out.
        list.ListFlags |= flags;
        list.ColumnCount = columns;
        list.BaseFlags |= MListBoxBase::ItemHeightInPixels;
        list.ItemHeightRequest = 20;
        list.ClientRect = {0, 0, 99, 99};
        list.Actualise();
        log.Watch(list);
    }
    void Drain() { MEventProcessor::Global().ExecuteEvents(); }
    // Drains first because posted notifications reach the log only when the event processor runs.
    // The log is emptied on each call, so the result covers just the time since the previous call,
    // and an empty string means that nothing was reported.
    std::string Events()
    {
        Drain();
        std::string s;
        for (const std::string& line : log.Lines)
            s += (s.empty() ? "" : ", ") + line;
        log.Lines.clear();
        return s;
    }
    /// A press on a row (single column, rows 20 high, no scrolling).
    static void ClickRow(MListBox& list, int row, uint8_t buttons = 0)
    {
        // The point is the middle of the row: row 1 gives y = 30, within 20 to 39. An x of 50 lies
        // to the right of the check box, which would otherwise take the press.
        list.Event(ListMouse(T::LMouseButtonDown, {50, row * 20 + 10}, buttons));
        list.Event(ListMouse(T::LMouseButtonUp, {50, row * 20 + 10}, buttons));
    }

    ContentStyle style;
    MWindowsModule module;
    MControl window{module.GetDesktop(), "window"};
    ListLog log;
};

// --- Items and providers ------------------------------------------------------------------------------

TEST(ListBoxItems, StatesComparisonsChecksAndMoves)
{
    MListBoxStringItem item("Alpha");
    item.SetSelected(1);
    item.SetCheck(1);
    // The low two bits hold the check state, as the mask in ContentItemsFromDefinitions shows: 45
    // & 3 is 1, the check set above.
    EXPECT_EQ(item.GetState(), 45);
    // Comparison ignores case and accents but not length: "ALPHA" and the form with an umlaut
    // equal "Alpha", while the prefix "Alp" does not. Looking rows up by identifier inherits this.
    EXPECT_EQ(item.Compare(MStringT<60>("ALPHA")), 0);
    EXPECT_EQ(item.Compare(MStringT<60>::CreateUTF16(u"\u00C4lpha")), 0);
    EXPECT_NE(item.Compare(MStringT<60>("Alp")), 0);

    // A check bound to a caller's boolean writes through.
    bool flag = false;
    item.SetCheckStorage(MTypeStorage<bool, bool>::Binding(&flag));
    for (const auto& [check, expected] :
         std::vector<std::pair<int, bool>>{{1, true}, {0, false}, {2, true}}) {
        // A boolean has no third state, so the check value 2 is stored as true, just like 1.
        item.SetCheck(check);
        EXPECT_EQ(flag, expected) << check;
    }

    // An item without identifiers saves nothing.
    struct Plain : MListBoxItemWithFeatures
    {
        int GetItemHeight(MListBox&, int, MListItemState::Set) override { return 1; }
        MContent GetContent(MListBox&, MListItemState::Set) override { return MContent(); }
    } plain;
    EXPECT_FALSE(plain.CanGenerateID());

    struct Case
    {
        int from, to, result;
        const char* order;
    };
    // Both indices are clamped to the five rows: from -3 acts as 0, and to 99 puts the row last.
    // The return value is the requested target, not the place reached, so 99 comes back although A
    // lands at index 4. The target counts after the row is taken out: moving E from 4 to 1 gives
    // AEBCD.
    for (const Case c : {Case{2, 2, 2, "ABCDE"}, Case{0, 99, 99, "BCDEA"}, Case{4, 1, 1, "AEBCD"},
                         Case{-3, 2, 2, "BCADE"}}) {
        MListBoxItemProvider_FromList<MList<MListBoxStringItem, 0>> provider(
            new MList<MListBoxStringItem, 0>(), 1);
        for (const char* t : {"A", "B", "C", "D", "E"})
            provider.List->Add(new MListBoxStringItem(t));
        EXPECT_EQ(provider.Move(c.from, c.to), c.result);
        std::string order;
        for (int i = 0; i < provider.GetCount(); ++i)
            order += provider.GetItem(i)->GetItemID().GetSTDString();
        EXPECT_EQ(order, c.order) << c.from << ">" << c.to;
        // The lookup goes by the item itself, so it has to give the new index after a move.
        EXPECT_EQ(provider.GetIndexOf(*provider.GetItem(3)), 3);
    }
    // A provider without a list counts as empty instead of following the null pointer.
    MListBoxItemProvider_FromList<MList<MListBoxStringItem, 0>> none(nullptr, 0);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(ListBoxes, ContentItemsFromDefinitions)
{
    MListBoxContentItem item;
    item.LoadDefinition(*Definition(R"(<item text="Drums" check="2"/>)"));
    EXPECT_EQ(item.GetState() & 3, 2);
    EXPECT_TRUE(item.HasCheckBox());
    // The definition names no id, so the identifier is the text of the row.
    EXPECT_EQ(item.GetItemID().GetSTDString(), "Drums");
    EXPECT_EQ(item.Content.GetData()->TextFlags.GetBits(), 24);
}

TEST_F(ListBoxes, DestroyingAnOwnedListDeletesEveryItemOnce)
{
    // The counters are declared outside the inner block so that they are still alive when deleting
    // the list destroys the rows. A row deleted twice would push the count above 7, and a
    // forgotten one would leave it below.
    int paints = 0, deletions = 0;
    {
        auto* list = new MListBoxStrings(window, "owned");
        for (int i = 0; i < 7; ++i)
            list->GetList().Add(new CountingItem("x", paints, deletions));
        delete list;
    }
    EXPECT_EQ(deletions, 7);
}

// --- Layout -----------------------------------------------------------------------------------------------

TEST_F(ListBoxes, LayoutClampsTheCurrentRowAndSizesTheBar)
{
    MListBoxStrings& list = Make(5);
    // The list keeps its own value here. The next line writes 7 straight into that storage, past
    // the checks of SetSelected, so only the layout can bring it back to the last row, 4.
    list.SetSelected(MTypeStorage<int, int>::Value(2), 0);
    *list.Current.Used() = 7;
    list.Actualise();
    EXPECT_EQ(list.GetCurrent(), 4);
    // Five rows of 20 fill 100 pixels. Max is the last pixel, 99, and the page covers it whole, so
    // there is nothing to scroll and the bar is disabled.
    EXPECT_EQ(list.ScrollBar->Max, 99);
    EXPECT_EQ(list.ScrollBar->PageSize, 100);
    EXPECT_FALSE(list.ScrollBar->IsEnabled());

    MListBoxStrings& empty = Make(0);
    *empty.Current.Used() = 3;
    empty.Actualise();
    // An empty list falls back to 0 although no such row exists, so code that uses the current row
    // has to check the count as well.
    EXPECT_EQ(empty.GetCurrent(), 0);
    EXPECT_EQ(empty.GetItemAtPos({10, 10}), -1);

    MListBoxStrings& longer = Make(12);
    // Twelve rows are 240 pixels, more than the page of 100, which makes Max 239 and enables the
    // bar.
    EXPECT_EQ(longer.ScrollBar->Max, 239);
    EXPECT_TRUE(longer.ScrollBar->IsEnabled());
}

TEST_F(ListBoxes, ColumnsHitTestsAndRectangles)
{
    MListBoxStrings& list = Make(10, 0, 3);
    // 100 / 3 drops the remainder: the columns begin at 0, 33 and 66, and the last pixel belongs
    // to none of them.
    EXPECT_EQ(list.ColumnWidth, 33);
    // 10 pixels into the third column, 45 down: row 2, column 2.
    EXPECT_EQ(list.GetItemAtPos({66 + 10, 45}), 8);
    EXPECT_EQ(list.GetItemAtPos({500, 5}), 2); // clamped to the last column
    EXPECT_EQ(list.GetItemAtPos({5, 65}), 9);
    EXPECT_EQ(list.GetItemAtPos({40, 65}), -1); // past the count
    EXPECT_EQ(list.GetItemRect(5), (MRectT<int>{66, 20, 98, 39}));
    EXPECT_EQ(list.GetItemRect(10), (MRectT<int>{0, 0, -1, -1}));

    // A definition's column count below 1 counts as one.
    auto* defined = new MListBoxStrings(window, "defined");
    defined->LoadDefinition(*Definition(R"(<listbox columncount="0"/>)"));
    EXPECT_EQ(defined->ColumnCount, 1);
    // Written directly, the 0 bypasses the correction made on loading. The layout has to count it
    // as one column by itself, since it divides the width by this number.
    defined->ColumnCount = 0;
    defined->ClientRect = {0, 0, 99, 99};
    defined->Actualise();
    EXPECT_EQ(defined->ColumnWidth, 100);
}

TEST_F(ListBoxes, ComputedColumnCountsFollowTheWidestRow)
{
    MListBoxStrings& list = Make(0);
    for (const char* t : {"a", "bb", "c"})
        list.GetList().Add(new MListBoxStringItem(t));
    list.SetListFlag(MListBox::ComputeColumnCount, true);
    list.ClientRect = {0, 0, 299, 99};
    list.Actualise();
    MMeasuringDrawer drawer(list);
    // The expected width is measured with the same kind of content and drawer instead of being a
    // fixed number, so the test does not depend on the font.
    MContent widest("bb", MContent::kValueTextFlags);
    const int width = widest.GetData()->GetMinimalWidth(widest, drawer.Get());
    // A column needs the widest text plus 20 pixels, and there are never more columns than rows,
    // here 3. In the 10 pixel area below the division gives 0, and the count is raised to 1.
    EXPECT_EQ(list.ColumnCount, std::min(3, 300 / (width + 20)));
    list.ClientRect = {0, 0, 9, 99};
    list.Actualise();
    EXPECT_EQ(list.ColumnCount, 1);
}

TEST_F(ListBoxes, RowHeightsBelowOneMeanNotLaidOut)
{
    // No request, no measured height (empty texts), no style minimum: the height is 0.
    style.Metrics[MStyleMetrics::DefaultListBoxItemHeight] = 0;
    struct Flat : MListBoxStringItem
    {
        Flat() : MListBoxStringItem("") {}
        int GetItemHeight(MListBox&, int, MListItemState::Set) override { return 0; }
    };
    auto* list = new MListBoxStrings(window, "flat");
    for (int i = 0; i < 30; ++i)
        list->GetList().Add(new Flat());
    list->ClientRect = {0, 0, 99, 99};
    list->Actualise();
    // The rest of the test makes sense only at height 0, so it stops here if the layout found some
    // other height.
    ASSERT_EQ(list->ItemHeight, 0);
    EXPECT_EQ(list->GetItemAtPos({5, 5}), -1);
    list->EnsureVisible(25);
    // Without a row height no scroll position can be computed, so the wanted row is remembered
    // until a later layout. -1 means that none is waiting.
    EXPECT_EQ(list->PendingScroll, 25);
    // The key press and the painting have no expectations of their own. They have to get through a
    // height of 0, where a page or a range of visible rows cannot be found by dividing.
    list->Event(ListKey(T::KeyDown, MKeyCode::PageDown));
    MBitmap canvas({100, 100});
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(*list, &canvas);
    list->Paint(drawer);

    // Once rows have a height, the deferred scroll runs.
    list->BaseFlags |= MListBoxBase::ItemHeightInPixels;
    list->ItemHeightRequest = 20;
    list->Actualise();
    EXPECT_EQ(list->PendingScroll, -1);
    // Row 25 ends at pixel 520. Less the page of 100 that is 420, which puts the row at the bottom
    // edge.
    EXPECT_EQ(list->ScrollBar->Position, 25 * 20 + 20 - 100);
}

TEST_F(ListBoxes, EnsureVisibleScrollsTheLeastWay)
{
    MListBoxStrings& list = Make(20);
    struct Case
    {
        int row, position;
    };
    // The cases share one list, so each starts at the position the last one left. Row 4 ends at
    // 100 and is already visible; row 5 ends at 120 and needs 20. From 300, row 10 lies above the
    // page and is brought to its top at 200. Row 99 is clamped to row 19.
    for (const Case c :
         {Case{4, 0}, Case{5, 20}, Case{19, 300}, Case{10, 200}, Case{9, 180}, Case{99, 300}}) {
        list.EnsureVisible(c.row);
        EXPECT_EQ(list.ScrollBar->Position, c.position) << c.row;
    }
}

// --- Selection ---------------------------------------------------------------------------------------------

TEST_F(ListBoxes, SingleSelectionByProgramAndMouse)
{
    MListBoxStrings& list = Make(5);
    // None of the three calls may act in a single-selection list of five rows: index 9 does not
    // exist, and marking all rows or one item needs MultiSelect. They ask for a notification with
    // their last argument, and still none is posted.
    list.SetSelected(MTypeStorage<int, int>::Value(9), 1);
    list.SelectAll(1, 1);
    list.SetSelected(1, 1, 1);
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(Selection(list), ".....");

    int bound = 3;
    // The current row now lives in the caller's variable. The list reads 3 from it, and the click
    // below writes 1 back into it.
    list.SetSelected(MTypeStorage<int, int>::Binding(&bound), 1);
    EXPECT_EQ(list.GetCurrent(), 3);
    ClickRow(list, 1);
    EXPECT_EQ(bound, 1);
    EXPECT_EQ(Events(), "select, select");

    // A right press on another row selects it too.
    list.Event(ListMouse(T::RMouseButtonDown, {50, 70}));
    EXPECT_EQ(list.GetCurrent(), 3);
    EXPECT_EQ(Events(), "select");
}

TEST_F(ListBoxes, MultipleSelectionWithShiftAndCtrl)
{
    MListBoxStrings& list = Make(5, MListBox::MultiSelect);
    EXPECT_EQ(Selection(list), "*...."); // one row kept selected
    struct Step
    {
        int row;
        uint8_t buttons;
        const char* selection;
        int current, anchor;
    };
    // Shift selects from the anchor to the pressed row and leaves the anchor alone, so pressing 4
    // and then 0 with the anchor at 2 gives first 2 to 4, then 0 to 2. Ctrl toggles one row and
    // moves the anchor there, even when the row ends up unselected. A plain press on a selected
    // row keeps the whole selection, which a drag of several rows relies on; on an unselected row
    // it replaces the selection.
    const uint8_t shift = MButtonBits::Shift, ctrl = MButtonBits::Command;
    for (const Step s :
         {Step{2, 0, "..*..", 2, 2}, Step{4, shift, "..***", 4, 2}, Step{0, shift, "***..", 0, 2},
          Step{3, ctrl, "****.", 3, 3}, Step{1, ctrl, "*.**.", 1, 1}, Step{2, 0, "*.**.", 2, 2},
          Step{1, 0, ".*...", 1, 1}}) {
        list.Event(ListMouse(T::LMouseButtonDown, {50, s.row * 20 + 10}, s.buttons));
        EXPECT_EQ(Selection(list), s.selection) << s.row;
        EXPECT_EQ(list.GetCurrent(), s.current) << s.row;
        EXPECT_EQ(list.Anchor, s.anchor) << s.row;
        EXPECT_EQ(Events(), "select");
        list.Event(ListMouse(T::LMouseButtonUp, {50, s.row * 20 + 10}, s.buttons));
        // Whatever the release reported is discarded, so the next step sees only the event of its
        // own press.
        Events();
    }
    // A plain click on the current row while every row is selected clears the selection.
    list.SelectAll(1, 0);
    list.Event(ListMouse(T::LMouseButtonDown, {50, 30}));
    EXPECT_EQ(Selection(list), ".....");
}

TEST_F(ListBoxes, KeysMoveAndChangeTheSelection)
{
    MListBoxStrings& single = Make(12);
    struct Case
    {
        int32_t key;
        int current;
    };
    // Each key starts from the row the previous one reached. A page is the five visible rows, so
    // PageUp goes from 11 to 6. Up at the first row and Right in a single column change nothing,
    // yet the list still reports the key as handled.
    for (const Case c : {Case{MKeyCode::End, 11}, Case{MKeyCode::PageUp, 6}, Case{MKeyCode::Up, 5},
                         Case{MKeyCode::Home, 0}, Case{MKeyCode::Up, 0}, Case{MKeyCode::PageDown, 5},
                         Case{MKeyCode::Down, 6}, Case{MKeyCode::Right, 6}}) {
        EXPECT_EQ(single.Event(ListKey(T::KeyDown, c.key)), 1);
        EXPECT_EQ(single.GetCurrent(), c.current) << c.key;
        EXPECT_EQ(single.Event(ListKey(T::KeyUp, c.key)), 1);
    }
    MListBoxStrings& grid = Make(12, 0, 3);
    // With three columns Down adds 3, from 1 to 4. PageDown would add five lines of three, from 3
    // to 18, and is clamped to the last row, 11.
    for (const Case c : {Case{MKeyCode::Right, 1}, Case{MKeyCode::Down, 4}, Case{MKeyCode::Left, 3},
                         Case{MKeyCode::PageDown, 12 - 1}}) {
        grid.Event(ListKey(T::KeyDown, c.key));
        EXPECT_EQ(grid.GetCurrent(), c.current) << c.key;
    }
    Events();

    // Shift+End extends the selection from the current row; Escape clears it silently.
    MListBoxStrings& multi = Make(6, MListBox::MultiSelect);
    // The 0 asks for no notification, so the log stays empty up to the Shift+End press.
    multi.SetSelectedOnly(3, 0);
    multi.Event(ListKey(T::KeyDown, MKeyCode::End, MButtonBits::Shift));
    EXPECT_EQ(Selection(multi), "...***");
    EXPECT_EQ(multi.GetCurrent(), 5);
    EXPECT_EQ(Events(), "select");
    EXPECT_EQ(multi.Event(ListKey(T::KeyDown, MKeyCode::Escape)), 1);
    EXPECT_EQ(Selection(multi), "......");
    EXPECT_EQ(Events(), "");
    // Code 65 is the letter A; with the command modifier it selects every row. Code 13, sent next,
    // toggles the current row in a multiple selection, here row 5, and logs a select rather than
    // an enter although OnEnter has a handler.
    multi.Event(ListKey(T::KeyDown, 65, MButtonBits::Command));
    EXPECT_EQ(Selection(multi), "******");
    multi.Event(ListKey(T::KeyDown, 13));
    EXPECT_EQ(Selection(multi), "*****.");
    EXPECT_EQ(Events(), "select, select");
}

TEST_F(ListBoxes, EnterTogglesAChecksBoxOrReportsEnter)
{
    MListBoxStrings& list = Make(3);
    EXPECT_EQ(list.Event(ListKey(T::KeyDown, 13)), 1); // OnEnter has a handler
    EXPECT_EQ(Events(), "enter");
    // With check boxes shown, the same key toggles the current row's check and no longer reports
    // enter.
    list.SetItemChecks(true);
    list.Event(ListKey(T::KeyDown, 13));
    EXPECT_EQ(list.GetItem(0)->GetCheck(), 1);
    EXPECT_EQ(Events(), "check A");
}

TEST_F(ListBoxes, CheckBoxClicksAndToggles)
{
    MListBoxStrings& list = Make(4);
    list.SetItemChecks(true);
    list.Actualise();
    // The check box: 4 from the left, 8 wide, centred in the row.
    ASSERT_EQ(list.GetCheckBoxRect(1), (MRectT<int>{4, 26, 11, 33}));
    list.Event(ListMouse(T::LMouseButtonDown, {6, 30}));
    list.Event(ListMouse(T::LMouseButtonDblClick, {6, 30}));
    list.Event(ListMouse(T::LMouseButtonUp, {6, 30}));
    EXPECT_EQ(list.GetItem(1)->GetCheck(), 1); // once: the double-click press does not toggle
    EXPECT_EQ(list.GetCurrent(), 1);           // the double-click press selects the row
    EXPECT_EQ(Events(), "check B, select");

    MListBoxStrings& multi = Make(4, MListBox::MultiSelect);
    // Toggling row 0, which is selected, takes the other selected rows along, except disabled
    // ones. Row 2 is disabled and row 3 is not selected, so both keep their check and report
    // nothing. A check of 2 counts as set and goes to 0.
    multi.SelectAll(1, 0);
    multi.GetItem(3)->SetSelected(0);
    multi.GetItem(0)->SetCheck(2);
    multi.GetItem(1)->SetCheck(1);
    multi.GetItem(2)->SetEnabled(0);
    multi.GetItem(3)->SetCheck(1);
    multi.ToggleCheck(0, 1);
    EXPECT_EQ(multi.GetItem(0)->GetCheck(), 0);
    EXPECT_EQ(multi.GetItem(1)->GetCheck(), 0);
    EXPECT_EQ(multi.GetItem(2)->GetCheck(), 0);
    EXPECT_EQ(multi.GetItem(3)->GetCheck(), 1);
    EXPECT_EQ(Events(), "check A, check B");
}

TEST_F(ListBoxes, WheelScrollsUnlessSelectingOnMove)
{
    MListBoxStrings& list = Make(20);
    MSystemEventParams wheel = ListMouse(T::MouseWheel, {50, 50});
    // A negative delta scrolls towards the end of the list.
    wheel.WheelDelta = -120;
    list.Event(wheel);
    EXPECT_GT(list.ScrollBar->Position, 0);
    MListBoxStrings& menu = Make(20, MListBox::SelectOnMove);
    // A list that selects on mouse move ignores the wheel; its current row follows the pointer
    // instead, and y = 50 is row 2.
    menu.Event(wheel);
    EXPECT_EQ(menu.ScrollBar->Position, 0);
    menu.Event(ListMouse(T::MouseMove, {50, 50}));
    EXPECT_EQ(menu.GetCurrent(), 2);
}

// --- Reordering
// ---------------------------------------------------------------------------------------------

TEST_F(ListBoxes, DraggingARowMovesItOneRowAtATime)
{
    auto* list = new MListBoxWithListT<RecordingProvider>(window, "drag");
    for (const char* t : {"A", "B", "C", "D"})
        list->GetList().Add(new MListBoxStringItem(t));
    Prepare(*list, MListBox::ItemMovable, 1);
    list->Event(ListMouse(T::LMouseButtonDown, {50, 30}));
    Events();
    list->Event(ListMouse(T::MouseMove, {50, 50}));
    list->Event(ListMouse(T::MouseMove, {50, 70}));
    list->Event(ListMouse(T::LMouseButtonUp, {50, 70}));
    // The provider gets one step per mouse move, each from the place the row has reached, while
    // the events count from the start of the drag: the second step is 2>3 for the provider but 1>3
    // for listeners. The order passes through ACBD to ACDB.
    EXPECT_EQ(list->Items->Moves, (std::vector<std::string>{"1>2", "2>3"}));
    EXPECT_EQ(Order(*list), "ACDB");
    EXPECT_EQ(Events(), "moving 1>2, moving 1>3, moved 1>3, select");

    // A row the provider does not report movable is not grabbed: nothing moves, yet the drag
    // was started and ends with (start, -1).
    list->Items->Moves.clear();
    list->Items->Fixed = 0;
    // Row 0 is made current without a notification, so the press that follows adds no select ahead
    // of the moved line.
    list->SetSelected(MTypeStorage<int, int>::Value(0), 0);
    list->Event(ListMouse(T::LMouseButtonDown, {50, 10}));
    list->Event(ListMouse(T::MouseMove, {50, 50}));
    list->Event(ListMouse(T::LMouseButtonUp, {50, 50}));
    EXPECT_TRUE(list->Items->Moves.empty());
    EXPECT_EQ(Events(), "moved 0>-1, select");
}

TEST_F(ListBoxes, DraggingASelectionMovesItInOnePassAsRowByRowWould)
{
    struct Case
    {
        const char* selection;
        int current, to;
        const char* order;
    };
    // Every selected row moves by the distance from the current row to the target. In the first
    // case that is 3: A goes to 3, C to 5, and F would go to 8 but stops at 7. Rows that would
    // pass an end stack up there in their old order: in the second case the distance is -6, and C,
    // D, G and H fill the first four places.
    for (const Case c : {Case{"*.*..*..", 0, 3, "BDEAGCHF"}, Case{"..**..**", 7, 1, "CDGHABEF"},
                         Case{"*.*.*.*.", 2, 7, "BDFHACEG"}, Case{"**....**", 1, 5, "CDEFABGH"},
                         Case{".*..*...", 4, 0, "BEACDFGH"}}) {
        std::vector<std::string> orders;
        for (int pass = 0; pass < 2; ++pass) {
            const uint16_t flags = MListBox::MultiSelect | MListBox::ItemMovable;
            // Pass 0 uses the list's usual provider and pass 1 the row by row one; both must give
            // the same order. The cast gives the two branches one common type.
            MListBox& list = pass == 0 ? static_cast<MListBox&>(Make(8, flags))
                                       : Make<MListBoxWithListT<SequentialProvider>>(8, flags);
            // The area is made 200 high so that all eight rows, 160 pixels, are visible and a
            // row's y can be computed without scrolling.
            list.ClientRect = {0, 0, 99, 199};
            list.Actualise();
            for (int i = 0; i < 8; ++i)
                list.GetItem(i)->SetSelected(c.selection[i] == '*' ? 1 : 0);
            *list.Current.Used() = c.current;
            list.Event(ListMouse(T::LMouseButtonDown, {50, c.current * 20 + 10}));
            list.Event(ListMouse(T::MouseMove, {50, c.to * 20 + 10}));
            orders.push_back(Order(list));
            // The current row has to follow the dragged rows; if it kept its old index, it could
            // point at a row that was not selected.
            EXPECT_TRUE(list.GetItem(list.GetCurrent())->IsSelected());
            list.Event(ListMouse(T::LMouseButtonUp, {50, c.to * 20 + 10}));
        }
        EXPECT_EQ(orders[0], c.order) << c.selection;
        EXPECT_EQ(orders[1], c.order) << c.selection;
    }
    Events();
}

// --- State
// ----------------------------------------------------------------------------------------------------

TEST_F(ListBoxes, StateKeepsSelectionChecksAndMultipleSelection)
{
    MListBoxStrings& list = Make(6, MListBox::MultiSelect);
    list.SetItemChecks(true);
    list.SetSelectedOnly(4, 0);
    // Adds B to the selection while E stays the current row. The state therefore names E in its
    // own selected attribute, and both rows are marked among the items.
    list.SetSelected(1, 1, 0);
    list.SetItemCheck(2, 1, 0);
    list.SetItemCheck(5, 2, 0);
    MXmlItem state("list");
    ASSERT_TRUE(list.SaveState(state));
    EXPECT_EQ(state.GetAttribute(MStringAndHashT<24>(MStringT<60>("selected")), "").GetSTDString(), "E");
    std::string items;
    int count = 0;
    for (MXmlItem* e = state.GetChildren().GetFirst(); e != nullptr; e = e->GetNext())
        if (e->GetName().GetSTDString() == "item" && ++count > 0)
            items += e->GetAttribute(MStringAndHashT<24>(MStringT<60>("id")), "").GetSTDString() +
                     e->GetAttribute(MStringAndHashT<24>(MStringT<60>("check")), "-").GetSTDString() +
                     e->GetAttribute(MStringAndHashT<24>(MStringT<60>("selected")), "-").GetSTDString() + " ";
    // Each group is identifier, check, selected, with "-" for an attribute that is absent. A and D
    // have neither a check nor a selection and get no child at all.
    EXPECT_EQ(items, "B-1 C1- E-1 F2- ");
    // Saving again writes the same children, not a second set.
    list.SaveState(state);
    EXPECT_EQ(state.GetSubItemCountRecursive("item"), count);

    MListBoxStrings& other = Make(6, MListBox::MultiSelect);
    other.SetItemChecks(true);
    // This check is not in the state, so loading has to remove it; merely adding the saved checks
    // would leave row 0 checked.
    other.GetItem(0)->SetCheck(1);
    Events();
    other.LoadState(state);
    EXPECT_EQ(other.GetCurrent(), 4);
    EXPECT_EQ(Selection(other), ".*..*.");
    std::string checks;
    for (int i = 0; i < 6; ++i)
        checks += std::to_string(other.GetItem(i)->GetCheck());
    EXPECT_EQ(checks, "001002");

    // Ids that match no row leave every row unchecked and unselected.
    other.LoadState(*Definition(R"(<list><item id="Z" check="1" selected="1"/></list>)"));
    EXPECT_EQ(Selection(other), "......");
    EXPECT_EQ(other.GetItem(2)->GetCheck(), 0);
    Events();
}

TEST_F(ListBoxes, StateOfRowsWithoutIdentifiersOrWithTwins)
{
    MListBoxStrings& list = Make(0);
    for (const char* t : {"", "x", "X"})
        list.GetList().Add(new MListBoxStringItem(t));
    list.SetItemChecks(true);
    list.Actualise();
    MXmlItem state("list");
    list.SaveState(state);
    // The current row is the first one, whose text and so whose identifier is empty, and nothing
    // is written that could not be found again.
    EXPECT_FALSE(state.HasAttribute(MStringAndHashT<24>(MStringT<60>("selected"))));
    // An id names the first of its twins.
    list.LoadState(
        *Definition("<list selected=\"X\"><item id=\"\xC3\x97\"/><item id=\"X\" check=\"1\"/></list>"));
    // Identifiers match without regard to case, so "X" finds the row "x" at index 1 first, and the
    // check goes there too.
    EXPECT_EQ(list.GetCurrent(), 1);
    EXPECT_EQ(list.GetItem(1)->GetCheck(), 1);
    EXPECT_EQ(list.GetItem(2)->GetCheck(), 0);
    Events();
}

// --- Definitions
// --------------------------------------------------------------------------------------------------

TEST_F(ListBoxes, ListboxElements)
{
    MControl& parent = *new MControl(window, "parent");
    MCreateControlXmlLoader().CreateChildren(parent, *Definition(R"(<root>
        <listbox id="three" selected="1" itemchecks="1" checkboxes="0" multiselect="1" itemheight="18">
          <item text="One"/><item text="Two" check="1"/><item text="Three" enabled="0"/>
        </listbox>
        <listbox id="two" selected="5"><item text="a"/><item text="b"/></listbox></root>)"),
                                             0);
    ASSERT_EQ(parent.Children.GetCount(), 2);
    auto& three = static_cast<MListBoxContent&>(*parent.Children[0]);
    EXPECT_EQ(three.ID.GetSTDString(), "three");
    EXPECT_EQ(three.GetCount(), 3);
    EXPECT_EQ(three.GetCurrent(), 1);
    // The definition turns checks on with one attribute and off with the other, and the 0 in
    // checkboxes decides. The check of a single row is stored all the same, as the second item
    // shows.
    EXPECT_FALSE(three.HasItemChecks());
    EXPECT_TRUE(three.HasListFlag(MListBox::MultiSelect));
    EXPECT_EQ(three.ItemHeightRequest, 18);
    EXPECT_EQ(three.GetItem(1)->GetCheck(), 1);
    EXPECT_FALSE(three.GetItem(2)->IsEnabled());
    // Taking the selection from a definition posts no notification, so handlers are not called for
    // something the user did not do.
    EXPECT_EQ(three.OnSelect.GetPendingCount(), 0);
    auto& two = static_cast<MListBoxContent&>(*parent.Children[1]);
    // Index 5 does not exist among two rows, so the current row stays at 0.
    EXPECT_EQ(two.GetCurrent(), 0);
}

// --- Painting and help
// -----------------------------------------------------------------------------------------

TEST_F(ListBoxes, OnlyVisibleRowsArePaintedAndScrollingKeepsTheState)
{
    int paints = 0, deletions = 0;
    auto* list = new MListBoxStrings(window, "big");
    for (int i = 0; i < 100000; ++i)
        list->GetList().Add(new CountingItem(MStringT<60>(std::to_string(i).c_str()), paints, deletions));
    Prepare(*list, MListBox::MultiSelect, 1);
    list->SetItemChecks(true);
    list->SetSelected(3, 1, 0);
    list->SetItemCheck(7, 1, 0);
    MBitmap canvas({100, 100});
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(*list, &canvas);
    list->Paint(drawer);
    // Only 100 / 20 = 5 of the 100000 rows are visited, so the cost of painting depends on the
    // visible area and not on the row count.
    EXPECT_EQ(paints, 5);

    list->ScrollBar->SetPosition(INT_MAX, 1);
    // The position is clamped to the total height less one page: 2000000 - 100 = 1999900.
    EXPECT_EQ(list->ScrollBar->Position, 100000 * 20 - 100);
    paints = 0;
    list->Paint(drawer);
    EXPECT_EQ(paints, 5);
    // Half a row scrolled: the first row is cut at the top and one more row shows.
    list->ScrollBar->SetPosition(list->ScrollBar->Position - 10, 1);
    paints = 0;
    list->Paint(drawer);
    EXPECT_EQ(paints, 6);
    list->ScrollBar->SetPosition(0, 1);
    EXPECT_TRUE(list->GetItem(3)->IsSelected());
    EXPECT_EQ(list->GetCurrent(), 0);
    EXPECT_EQ(list->GetItem(7)->GetCheck(), 1);
    Events();
    delete list; // the rows count into this test's locals
}

TEST_F(ListBoxes, RowsAreDrawnSelectedCheckedAndByTheirOwnColours)
{
    struct Tinted : MListBoxStringItem
    {
        using MListBoxStringItem::MListBoxStringItem;
        // Returns true even while the fill is transparent, so the row's own colours apply and its
        // background stays unpainted until a test sets a visible fill.
        bool GetColors(MListBox&, MListItemState::Set, MRectT<int>&, MColor& fill, MColor&) override
        {
            fill = Fill;
            return true;
        }
        MColor Fill{0, 0, 0, 0};
    };
    auto* list = new MListBoxStrings(window, "paint");
    list->GetList().Add(new MListBoxStringItem(""));
    auto* tinted = new Tinted("");
    list->GetList().Add(tinted);
    list->GetList().Add(new MListBoxStringItem(""));
    Prepare(*list, 0, 1);
    list->ClientRect = {0, 0, 11, 59};
    list->SetItemChecks(true);
    list->CheckBoxSpacing = 1;
    style.Metrics[MStyleMetrics::ListBoxItemCheckBoxSize] = 6;
    // The spacing and the style's box size changed after the layout in Prepare, so the list is
    // laid out again before it paints or finds the box. With spacing 1 and size 6 the box takes x
    // from 1 to 6.
    list->Actualise();
    list->GetItem(2)->SetCheck(1);
    MBitmap canvas({12, 60});
    const auto paint = [&] {
        // The canvas is made white before every run, so a pixel that is still white was not
        // painted in that run.
        canvas.FillRectangleFast({0, 0, 11, 59}, MColor(255, 255, 255, 255));
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(*list, &canvas);
        list->Paint(drawer);
    };
    paint();
    const MColor white(255, 255, 255, 255), shape(60, 60, 60, 255);
    // Row 0 is current: drawn selected although its item is not. Row 1 paints no background at
    // all (its colours are transparent). Row 2 is checked: the box 1..6 x 47..52.
    const MColor selected = canvas.GetItem(11, 0);
    // The selection is the shape colour blended over white with a weight of 85 / 255: 255 - 195 *
    // 85 / 255 = 190, give or take one for rounding. Column 11 lies to the right of the check box,
    // so the background alone is sampled.
    EXPECT_NEAR(selected.Red, 255 - (255 - 60) * 85 / 255, 1);
    EXPECT_EQ(canvas.GetItem(11, 25), white);
    EXPECT_EQ(canvas.GetItem(11, 45), white);
    std::vector<std::string> box;
    // One pixel around the box is read as well, so drawing outside its bounds shows up. A question
    // mark stands for a colour that is neither white nor the shape colour.
    for (int y = 46; y <= 53; ++y) {
        std::string line;
        for (int x = 0; x <= 7; ++x)
            line += canvas.GetItem(x, y) == shape ? '#' : (canvas.GetItem(x, y) == white ? '.' : '?');
        box.push_back(line);
    }
    EXPECT_EQ(box, (std::vector<std::string>{"........", ".######.", ".#....#.", ".#.##.#.", ".#.##.#.",
                                             ".#....#.", ".######.", "........"}));
    tinted->Fill = MColor(0, 0, 255, 255);
    paint();
    EXPECT_EQ(canvas.GetItem(11, 25), MColor(0, 0, 255, 255));

    // The cursor over the check box of a disabled row says no.
    list->GetItem(2)->SetEnabled(0);
    EXPECT_EQ(list->GetCursor({2, 49}, nullptr), MStdCursor::No);
    list->GetItem(2)->SetEnabled(1);
    EXPECT_EQ(list->GetCursor({2, 49}, nullptr), MStdCursor::Link);
}

TEST_F(ListBoxes, HelpLinesFollowTheFlags)
{
    MListBoxStrings& list = Make(1, MListBox::MultiSelect | MListBox::ItemMovable);
    MXmlItem help("help");
    list.GetHelpInfo(help);
    EXPECT_EQ(help.GetAttribute(MStringAndHashT<24>(MStringT<60>("controlname")), "").GetSTDString(),
              "Multi-selection listbox");
    // Multiple selection and movable rows add three lines to the five of a plain list.
    EXPECT_EQ(help.GetChildren().GetCount(), 8);
    MListBoxStrings& single = Make(1);
    MXmlItem short_("help");
    single.GetHelpInfo(short_);
    EXPECT_EQ(short_.GetChildren().GetCount(), 5);
}

} // namespace
