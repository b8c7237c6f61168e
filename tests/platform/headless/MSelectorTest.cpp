// The selector in a shown window: measuring and placing items, the value it is bound to, keys,
// clicks, the default request, the saved selection, and its painting pixel by pixel.

#include "gui/controls/MSelector.h"
#include "gui/values/MValueList.h"

#include "tests/graphics/PixelGrid.h"
#include "tests/platform/headless/ButtonFixture.h"

namespace {

// Tests pass a count to use only the first names of this list, so a count must not exceed 7.
const char* const kNames[] = {"a", "b", "c", "d", "e", "f", "g"};

class SelectorTest : public ButtonFixture
{
protected:
    SelectorTest()
    {
        style.Backgrounds[MControlType::Window] = MColor(255, 255, 255, 255);
        style.ShapeColour = MColor(0, 0, 0, 255);
    }
    /// A window of the given size wholly covered by the selector, shown.
    MSelector& Show(MSelector* selector, MVector2DT<int> size)
    {
        // The window is taken from the selector's parent, so the selector must be built directly
        // on a window such as NewWindow returns.
        MControl& w = *selector->Parent;
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.SetFlag(MControlFlags::AutoDetectMinimalSize, false);
        w.Size = size;
        selector->Position = {0, 0};
        selector->Size = size;
        selector->OnChange.Add(&log, &ButtonLog::OnChange);
        w.MakeWindow();
        w.Show();
        system->AdvanceClock(1);
        return *selector;
    }
    MControl& NewWindow(const char* id)
    {
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), id));
        return *windows.back();
    }
    /// Items without text, so that every item measures as nothing.
    MSelector* Blank(MControl& parent, int count)
    {
        auto* selector = new MSelector(parent, "sel", nullptr, 0, 0);
        for (int i = 0; i < count; ++i)
            selector->AddItem(MContent());
        return selector;
    }
};

} // namespace

TEST_F(SelectorTest, MeasuresAndPlacesItemsInRowsOrAGrid)
{
    MControl& w = NewWindow("w1");
    int width = 0, height = 0;
    MSelector* empty = Blank(w, 0);
    empty->GetMinimalClientAreaSize(width, height);
    EXPECT_EQ(width * 100 + height, 1616) << "no items: 16 units square";
    delete empty;

    MSelector* one = Blank(w, 1);
    // The size of a single blank item is the unit for the expectations below, so they hard-code no
    // item size.
    const MVector2DT<int> item = one->GetMinimalItemsSize(0, 0);
    delete one;
    MSelector* grid = Blank(w, 7);
    // The range includes both its ends: items 0 to 6 are seven items side by side, hence 7 *
    // item.x.
    EXPECT_EQ(grid->GetMinimalItemsSize(0, 6), MVector2DT<int>(7 * item.x, item.y)) << "one row";
    grid->Columns = 3;
    grid->SelectorFlags |= MSelector::GridMode;
    grid->GetMinimalClientAreaSize(width, height);
    EXPECT_EQ(MVector2DT<int>(width, height), MVector2DT<int>(3 * item.x, 3 * item.y)) << "3 columns, 3 rows";
    EXPECT_EQ(grid->DetectResizability(), 3);
    Show(grid, {30, 30});
    // The 30 by 30 area gives cells of 10 by 10, with right and bottom inclusive. Item k is in
    // column k % 3 and row k / 3: item 5 is in column 2, row 1, so {20, 10, 29, 19}.
    const MRectT<int> expected[] = {{0, 0, 9, 9},     {10, 0, 19, 9},   {20, 0, 29, 9}, {0, 10, 9, 19},
                                    {10, 10, 19, 19}, {20, 10, 29, 19}, {0, 20, 9, 29}};
    for (int k = 0; k < 7; ++k) {
        const MRectT<int>& r = grid->GetItem(k).Rect;
        EXPECT_EQ(
            std::vector<int>({r.left, r.top, r.right, r.bottom}),
            std::vector<int>({expected[k].left, expected[k].top, expected[k].right, expected[k].bottom}))
            << "item " << k;
    }
    // Inside the client area, but in the empty cell of the last row: nothing happens.
    system->MoveMouseTo(*grid, {25, 25});
    // The pointer is in column 2, row 2, where item 8 would be, while the last item is 6.
    system->Click();
    Drain();
    EXPECT_EQ(grid->GetSelected(), 0);
    EXPECT_TRUE(log.Lines.empty());
    // This is another empty cell, where item 7 would be. The next move reaches column 2, row 1,
    // which is item 1 * 3 + 2 = 5, and the single log line shows that just the click there
    // counted.
    system->MoveMouseTo(*grid, {15, 25});
    system->MoveMouseTo(*grid, {25, 15});
    system->Click();
    Drain();
    EXPECT_EQ(grid->GetSelected(), 5);
    EXPECT_EQ(log.Lines, std::vector<std::string>{"sel change"});
}

TEST_F(SelectorTest, ItemsComeFromTheValue)
{
    MControl& w = NewWindow("w2");
    for (int count : {0, 1, 7}) {
        // The value starts at its last index: 6 for seven names, 0 for one and -1 for none. With
        // no items the selector must still report 0, not -1.
        auto* value = new MValueStaticStringList(MTypeStorage<int, int>::Value(count - 1), kNames, count);
        MSelector selector(w, "sel", value, 1, 1);
        EXPECT_EQ(selector.GetItemCount(), count);
        EXPECT_EQ(selector.GetSelected(), count > 1 ? count - 1 : 0) << count << " values";
    }
    MSelector selector(w, "sel", nullptr, 0, 1);
    auto* value = new MValueStaticStringList(MTypeStorage<int, int>::Value(2), kNames, 4);
    selector.SetValue(value, 1);
    EXPECT_EQ(selector.GetItemCount(), 4);
    EXPECT_EQ(selector.GetSelected(), 2);
    selector.SetSelected(MTypeStorage<int, int>::Value(9), 0);
    EXPECT_EQ(selector.GetSelected(), 3) << "clamped to the items";
    EXPECT_EQ(value->GetIndex(), 3) << "the value follows";
    // The index is changed on the value directly, so Actualise has to run before the selection is
    // read.
    value->SetAvailableValue(1);
    selector.Actualise();
    EXPECT_EQ(selector.GetSelected(), 1) << "and the selection follows the value";
}

TEST_F(SelectorTest, ArrowKeysStopAtTheEndsButAreHandled)
{
    auto* value = new MValueStaticStringList(MTypeStorage<int, int>::Value(0), kNames, 3);
    MSelector& selector = Show(new MSelector(NewWindow("w3"), "sel", value, 1, 1), {30, 10});
    // Key 28 lowers the selection and 29 raises it. The steps build on each other: starting at 0
    // the selection becomes 0, 1, 2, 2, 1, so the first and fourth steps push against an end.
    struct Step
    {
        int key;
        int selected;
        bool change;
    };
    for (const Step& s :
         {Step{28, 0, false}, Step{29, 1, true}, Step{29, 2, true}, Step{29, 2, false}, Step{28, 1, true}}) {
        log.Lines.clear();
        MSystemEventParams down;
        down.Type = MSystemEventType::KeyDown;
        down.KeyCode = s.key;
        // The result is 1 even at an end, where the selection doesn't move, and the same holds for
        // the key's release.
        EXPECT_EQ(selector.Event(down), 1);
        MSystemEventParams up = down;
        up.Type = MSystemEventType::KeyUp;
        EXPECT_EQ(selector.Event(up), 1);
        Drain();
        EXPECT_EQ(selector.GetSelected(), s.selected);
        EXPECT_EQ(value->GetIndex(), s.selected);
        EXPECT_EQ(log.Lines.size(), s.change ? 1u : 0u);
    }
}

TEST_F(SelectorTest, CommandRightClickResetsToTheDefaultsItem)
{
    auto* value = new MValueStaticStringList(MTypeStorage<int, int>::Value(1), kNames, 3);
    MSelector& selector = Show(new MSelector(NewWindow("w4"), "sel", value, 1, 1), {30, 10});
    // Three items share a width of 30, so x = 25 hits item 2. The selection must leave item 1
    // first, or the reset to 1 would prove nothing.
    system->MoveMouseTo(selector, {25, 5});
    system->Click();
    Drain();
    ASSERT_EQ(selector.GetSelected(), 2);
    log.Lines.clear();
    system->SetModifiers(true, false, false);
    system->Click(MEventTranslator::RightButton);
    system->SetModifiers(false, false, false);
    Drain();
    EXPECT_EQ(value->GetIndex(), 1);
    EXPECT_EQ(selector.GetSelected(), 1);
    EXPECT_FALSE(log.Lines.empty());
}

TEST_F(SelectorTest, TheSavedSelectionIsClampedWhenLoaded)
{
    MSelector& selector = Show(Blank(NewWindow("w5"), 3), {30, 10});
    MXmlItem saved;
    selector.SetSelected(MTypeStorage<int, int>::Value(2), 0);
    selector.SaveState(saved);
    // The selection moves away from the saved 2, so finding 2 again shows that loading restored
    // it.
    selector.SetSelected(MTypeStorage<int, int>::Value(0), 0);
    selector.LoadState(saved);
    EXPECT_EQ(selector.GetSelected(), 2);
    // With three items the valid range is 0 to 2: a stored 7 becomes 2, -4 becomes 0 and 1 stays.
    for (const auto& [stored, selected] : {std::pair{7, 2}, {-4, 0}, {1, 1}}) {
        MXmlItem state;
        MVariant number;
        number.SetInt32(stored);
        state.SetAttribute(MStringAndHashT<24>(MStringT<60>("selected")), number);
        selector.LoadState(state);
        EXPECT_EQ(selector.GetSelected(), selected) << stored;
    }
}

TEST_F(SelectorTest, PaintsTheSelectedAndTheHoveredItem)
{
    style.Metrics[MStyleMetrics::SelectorGradient] = 0; // a flat selection
    // Nine pixels for three items give three each: item 1 covers x = 3 to 5, and the pointer at x
    // = 7 is over item 2.
    MSelector& selector = Show(Blank(NewWindow("w6"), 3), {9, 3});
    selector.SetSelected(MTypeStorage<int, int>::Value(1), 0);
    system->MoveMouseTo(selector, {7, 1});
    system->AdvanceClock(1);
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(*windows.back(), shot));
    shot.Crop({0, 0, 8, 2});
    // Black at alpha (30 * 255 + 30) / 256 = 30 over white for the hovered item.
    const std::map<char, MColor> legend{{'.', MColor(255, 255, 255, 255)},
                                        {'#', MColor(0, 0, 0, 255)},
                                        {'h', MColor(224, 224, 224, 255)},
                                        {'6', MColor(6, 6, 6, 255)}};
    EXPECT_EQ(BitmapToGrid(shot, legend), JoinRows({"...###hhh", "...###hhh", "...###hhh"}));

    // A gradient of 6: from the selector colour down to the colour 6 brighter on its brightest
    // channel (black has none, so every channel becomes 6).
    style.Metrics[MStyleMetrics::SelectorGradient] = 6;
    // The metric was changed in the style itself, so the selector is invalidated and the clock
    // advanced before the second screenshot.
    selector.Invalidate();
    system->AdvanceClock(1);
    ASSERT_TRUE(system->GetScreenshot(*windows.back(), shot));
    shot.Crop({0, 0, 8, 2});
    // The gradient touches the selected item alone: its top row stays black and the two rows below
    // become 6, while the hovered item stays flat.
    EXPECT_EQ(BitmapToGrid(shot, legend), JoinRows({"...###hhh", "...666hhh", "...666hhh"}));
}
