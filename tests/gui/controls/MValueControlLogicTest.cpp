/*
 * Checks the arithmetic behind dragging a value, turning the wheel over it and cycling through
 * choices, and the layout of the menu that lists such choices. The value tests call static
 * functions on plain numbers; the units a drag leaves unused pass from call to call in a remainder
 * that the caller owns. The menu tests build a list of entries, let Make turn it into a grid, a
 * pop-up or a window menu, and mostly compare the plan with the one-line text from Describe.
 */
#include "gui/controls/MValueDrag.h"
#include "gui/controls/MValueSetMenuPlan.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {
std::vector<MValueSetMenuPlan::Entry> Entries(const std::vector<std::string>& texts)
{
    std::vector<MValueSetMenuPlan::Entry> entries;
    for (const std::string& text : texts) {
        MValueSetMenuPlan::Entry entry;
        entry.Text = MStringT<60>(text.c_str());
        entries.push_back(entry);
    }
    return entries;
}

// "label: text text | label: ..." with the current item starred.
std::string Describe(const MValueSetMenuPlan& plan)
{
    std::string out;
    for (const auto& column : plan.Columns) {
        // A column adds at least its colon, so out is empty only before the first one, even when
        // the labels are empty.
        if (!out.empty())
            out += " | ";
        out += column.Label.GetSTDString() + ":";
        // Index counts in the list given to Make, not in the column, so a skipped entry leaves a
        // gap in the numbers.
        for (const auto& item : column.Items)
            out +=
                " " + item.Text.GetSTDString() + (item.Current ? "*" : "") + "@" + std::to_string(item.Index);
    }
    return out;
}
} // namespace

TEST(ValueDrag, StepDivisorFromTheAvailableCount)
{
    // The results follow 1000 / count with a floor of 1: 10 values give 100, while 1001 would give
    // 0 and is raised to 1. Counts of zero or below give 1 too.
    const int cases[][2] = {{2, 500}, {10, 100}, {1000, 1}, {1001, 1},
                            {0, 1},   {-5, 1},   {1, 1000}, {INT_MAX, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(MValueDrag::StepDivisor(c[0]), c[1]) << c[0];
}

TEST(ValueDrag, DragStepsAndRemainders)
{
    struct Case
    {
        int distance;
        double dpi;
        int divisor;
        bool fine, half;
        int steps;
        int remainder;
    };
    // In these rows a pixel is worth 4 units, or 2 with half set, divided by the DPI factor. With
    // divisor 1 the units are multiplied by 4 unless fine is set: 3 px make 12 units, so 48 steps
    // or 12. With divisor 100 they are divided instead: -30 px make -120 units, one step down with
    // -20 left, so the remainder keeps the sign.
    const Case cases[] = {
        {3, 1, 1, false, false, 48, 0},    // 3 px up on a continuous value: Increase(48)
        {3, 1, 1, true, false, 12, 0},     // with Command or the middle button: 12
        {3, 1, 1, false, true, 24, 0},     // half speed doubles
        {-3, 1, 1, false, false, -48, 0},  // downward
        {3, 2, 1, false, false, 24, 0},    // 4 x 3 / 2 = 6 units
        {25, 1, 100, false, false, 1, 0},  // 10 values: a step per 25 px, never multiplied
        {24, 1, 100, false, false, 0, 96}, // the units wait for the next move
        {-30, 1, 100, false, false, -1, -20}, {1, 1.6, 1, true, false, 2, 0}, // 2.5 units round to even
        {1, 0, 1, true, false, 4, 0}, // a broken DPI factor counts as 1
    };
    for (const Case& c : cases) {
        // Starting each case at zero keeps one row's leftover units out of the next.
        int32_t remainder = 0;
        EXPECT_EQ(MValueDrag::DragSteps(c.distance, c.dpi, c.divisor, remainder, c.fine, c.half), c.steps)
            << c.distance << " " << c.dpi << " " << c.divisor;
        EXPECT_EQ(remainder, c.remainder);
    }
    // Remainders carry over: four moves of 6 px on 10 values make one step.
    int32_t remainder = 0;
    int total = 0;
    // Each call adds 4 x 7 = 28 units to the shared remainder: 28, 56, 84, then 112, which yields
    // one step and leaves 12.
    for (int i = 0; i < 4; ++i)
        total += MValueDrag::DragSteps(7, 1, 100, remainder, false, false);
    EXPECT_EQ(total, 1);
    EXPECT_EQ(remainder, 12);
    // A wild jump neither overflows nor wraps.
    remainder = 0;
    EXPECT_GT(MValueDrag::DragSteps(INT_MAX, 1e-300, 1, remainder, true, false), 0);
}

TEST(ValueDrag, WheelSteps)
{
    // Each full 120 counts 4 steps and the rest is dropped towards zero: -250 gives -2 x 4 = -8. A
    // smaller turn that is not zero still counts as a full one, so 30 and 119 both give 4.
    const int cases[][2] = {{0, 0},   {240, 8},  {60, 4},    {-60, -4}, {120, 4},
                            {119, 4}, {360, 12}, {-250, -8}, {30, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(MValueDrag::WheelSteps(c[0]), c[1]) << c[0];
}

TEST(ValueDrag, CycleWrapsForAnyStep)
{
    // The step comes first, then the current index, then the count.
    EXPECT_EQ(MValueDrag::CycleIndex(1, 3, 4), 0);
    EXPECT_EQ(MValueDrag::CycleIndex(-1, 0, 4), 3);
    EXPECT_EQ(MValueDrag::CycleIndex(-1000001, 0, 4), 3) << "far below -100 n too";
    // The sum 4294967294 does not fit in an int, so the expected value is worked out in long long;
    // modulo 7 it is 2.
    EXPECT_EQ(MValueDrag::CycleIndex(INT_MAX, INT_MAX, 7), static_cast<int>((2LL * INT_MAX) % 7));
    EXPECT_EQ(MValueDrag::IndexOfRatio(4, 1.0), 3);
    // The ratio scales the last index, not the count: 4 x 0.375 = 1.5.
    EXPECT_EQ(MValueDrag::IndexOfRatio(5, 0.375), 2) << "1.5 rounds to even";
    EXPECT_EQ(MValueDrag::IndexOfRatio(5, 0.625), 2) << "2.5 rounds to even";
    EXPECT_EQ(MValueDrag::IndexOfRatio(1, 0.7), 0);
}

TEST(ValueSetMenuPlan, GridRowsOfOptimalColumns)
{
    auto entries = Entries({"a", "b", "", "c", "d", "e", "f"});
    // Three is the number of items in a grid row, and each plan column holds one such row. Entry 4
    // is passed as the current one, yet d gets no star.
    const MValueSetMenuPlan plan = MValueSetMenuPlan::Make(entries, 4, 3, true);
    EXPECT_EQ(plan.MenuForm, MValueSetMenuPlan::Grid);
    EXPECT_EQ(Describe(plan), ": a@0 b@1 c@3 | : d@4 e@5 f@6")
        << "the empty item is skipped, no current mark";
}

TEST(ValueSetMenuPlan, ShortListsArePopupMenus)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 10; ++i)
        texts.push_back(i % 2 ? "Ramp Down" : "Ramp Up");
    // All ten entries share their first word, but a list this short stays a pop-up even with
    // window menus allowed.
    const MValueSetMenuPlan plan = MValueSetMenuPlan::Make(Entries(texts), 1, 0, true);
    EXPECT_EQ(plan.MenuForm, MValueSetMenuPlan::PopupMenu);
    ASSERT_EQ(plan.Columns.size(), 1u);
    EXPECT_EQ(plan.Columns[0].Items.size(), 10u);
    EXPECT_TRUE(plan.Columns[0].Items[1].Current);
    EXPECT_EQ(plan.PopupColumns, 0);

    std::vector<std::string> many;
    for (int i = 0; i < 70; ++i)
        many.push_back("x" + std::to_string(i));
    EXPECT_EQ(MValueSetMenuPlan::Make(Entries(many), 0, 0, true).PopupColumns, 2);
}

TEST(ValueSetMenuPlan, LongListWithARunBecomesColumns)
{
    std::vector<std::string> texts = {"Sine", "Saw", "Square"};
    const char* ramps[] = {"Ramp Up", "Ramp Down", "Ramp up", "Ramp 2", "Ramp Mid"};
    for (const char* r : ramps)
        texts.push_back(r);
    for (int i = 0; i < 13; ++i)
        texts.push_back("Noise" + std::to_string(i));
    texts.push_back("Pulse Wide");
    texts.push_back("Pulse Narrow");
    texts.push_back("Tri Soft");
    // The expected text has fixed indexes, 8 to 20 for Noise and 21 to 23 after it, so the list
    // must have exactly this make-up.
    ASSERT_EQ(texts.size(), 24u);
    const MValueSetMenuPlan plan = MValueSetMenuPlan::Make(Entries(texts), 4, 0, true);
    EXPECT_EQ(plan.MenuForm, MValueSetMenuPlan::WindowMenu);
    // Shared first words become labels and are cut from the items, while single words gather in
    // columns without a label. "Ramp up" keeps its whole text, as cutting it would leave "up"
    // beside "Up".
    std::string expected = ": Sine@0 Saw@1 Square@2 | Ramp: Up@3 Down*@4 Ramp up@5 2@6 Mid@7 | :";
    for (int i = 0; i < 13; ++i)
        expected += " Noise" + std::to_string(i) + "@" + std::to_string(8 + i);
    expected += " | Pulse: Wide@21 Narrow@22 | Tri: Soft@23";
    EXPECT_EQ(Describe(plan), expected);

    // The same list without the window-menu flag, or with only four in a row, is a pop-up.
    EXPECT_EQ(MValueSetMenuPlan::Make(Entries(texts), 4, 0, false).MenuForm, MValueSetMenuPlan::PopupMenu);
    // Index 7 ended the run of five; without it only 3 to 6 still start with Ramp.
    texts[7] = "Other";
    EXPECT_EQ(MValueSetMenuPlan::Make(Entries(texts), 4, 0, true).MenuForm, MValueSetMenuPlan::PopupMenu);
}

TEST(ValueSetMenuPlan, GroupedTextsMakeLabelledColumns)
{
    // The part before # is the label and the part after it the item, both trimmed. Such marks
    // bring the window menu even for five entries.
    const MValueSetMenuPlan plan = MValueSetMenuPlan::Make(
        Entries({"Low # Deep", "Low # Soft", "", "High #  Bright ", "Plain"}), 1, 0, true);
    EXPECT_EQ(plan.MenuForm, MValueSetMenuPlan::WindowMenu);
    EXPECT_EQ(Describe(plan), "Low: Deep@0 Soft*@1 | High: Bright@3 | : Plain@4");
    // Window menus off: a pop-up of every entry as it stands.
    const MValueSetMenuPlan popup =
        MValueSetMenuPlan::Make(Entries({"Low # Deep", "Low # Soft"}), 0, 0, false);
    EXPECT_EQ(popup.MenuForm, MValueSetMenuPlan::PopupMenu);
    EXPECT_EQ(Describe(popup), ": Low # Deep*@0 Low # Soft@1");
}

TEST(ValueSetMenuPlan, ShortNames)
{
    EXPECT_EQ(MValueSetMenuPlan::ShortName(MStringT<60>("Ramp Up")).GetSTDString(), "Ramp");
    // A space at the very start does not end the name, which would otherwise be empty.
    EXPECT_EQ(MValueSetMenuPlan::ShortName(MStringT<60>(" Ramp")).GetSTDString(), " Ramp");
    EXPECT_EQ(MValueSetMenuPlan::ShortName(MStringT<60>("Ramp")).GetSTDString(), "Ramp");
}
