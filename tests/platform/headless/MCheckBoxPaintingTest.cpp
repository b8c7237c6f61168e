// The check box's mark painted by the plain style, pixel by pixel on a tiny window: each state,
// disabled, the radio button's round mark, a box's own state image, and the label placed after
// the mark column.

#include "gui/controls/MCheckBox.h"
#include "gui/controls/MStatic.h"

#include "tests/graphics/PixelGrid.h"
#include "tests/platform/headless/ButtonFixture.h"

namespace {

class CheckBoxPainting : public ButtonFixture
{
protected:
    CheckBoxPainting()
    {
        style.Backgrounds[MControlType::Window] = MColor(255, 255, 255, 255);
        style.ShapeColour = MColor(0, 0, 0, 255);
    }
    /// A 12 x 11 window wholly covered by one check box without label. Each window has an id
    /// of its own, so no saved state of an earlier one comes back.
    MCheckBox& Make(int state)
    {
        const std::string id = "w" + std::to_string(++mWindowCount);
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), MStringT<60>(id.c_str())));
        MControl& w = *windows.back();
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.SetFlag(MControlFlags::AutoDetectMinimalSize, false);
        w.Size = {12, 11};
        auto* box =
            new MCheckBox(w, "box", MContent(), MTypeStorage<char, char>::Value(static_cast<char>(state)));
        box->Position = {0, 0};
        box->Size = {12, 11};
        w.MakeWindow();
        w.Show();
        system->AdvanceClock(1);
        return *box;
    }
    std::string Shot()
    {
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(*windows.back(), shot));
        shot.Crop({0, 0, 11, 10});
        // Disabled: black at alpha 127 over white.
        return BitmapToGrid(shot, {{'.', MColor(255, 255, 255, 255)},
                                   {'#', MColor(0, 0, 0, 255)},
                                   {'o', MColor(127, 127, 127, 255)}});
    }

private:
    int mWindowCount = 0;
};

} // namespace

TEST_F(CheckBoxPainting, EachStateHasItsMark)
{
    struct Case
    {
        int state;
        bool enabled;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {0,
         true,
         {"............", "#########...", "#.......#...", "#.......#...", "#.......#...", "#.......#...",
          "#.......#...", "#.......#...", "#.......#...", "#########...", "............"}},
        {1,
         true,
         {"............", "#########...", "#.......#...", "#.#####.#...", "#.#####.#...", "#.#####.#...",
          "#.#####.#...", "#.#####.#...", "#.......#...", "#########...", "............"}},
        {2,
         true,
         {"............", "#########...", "#.......#...", "#.......#...", "#.#####.#...", "#.#####.#...",
          "#.#####.#...", "#.......#...", "#.......#...", "#########...", "............"}},
        {1,
         false,
         {"............", "ooooooooo...", "o.......o...", "o.ooooo.o...", "o.ooooo.o...", "o.ooooo.o...",
          "o.ooooo.o...", "o.ooooo.o...", "o.......o...", "ooooooooo...", "............"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + (c.enabled ? "" : " disabled"));
        MCheckBox& box = Make(c.state);
        if (!c.enabled) {
            box.SetEnabled(0);
            system->AdvanceClock(1);
        }
        EXPECT_EQ(Shot(), JoinRows(c.rows));
        windows.clear();
    }
}

TEST_F(CheckBoxPainting, ClicksRepaintTheMarkAndAnOwnImageReplacesIt)
{
    MCheckBox& box = Make(0);
    box.CheckFlags |= MCheckBox::ThreeState;
    ClickOn(box);
    system->AdvanceClock(1);
    EXPECT_EQ(Shot(), JoinRows({"............", "#########...", "#.......#...", "#.#####.#...",
                                "#.#####.#...", "#.#####.#...", "#.#####.#...", "#.#####.#...",
                                "#.......#...", "#########...", "............"}));
    ClickOn(box);
    system->AdvanceClock(1);
    EXPECT_EQ(box.GetCheck(), 2);

    // A grayed image of its own: an 8 x 8 icon (the test style's full square) at the column's left.
    box.ImageGrayed = MContent(MStdIcon::CheckBoxGrayed, MSet<unsigned char>());
    box.HasImageGrayed = 1;
    box.Invalidate();
    system->AdvanceClock(1);
    const std::string shot = Shot();
    EXPECT_EQ(shot.find("#.......#"), std::string::npos) << "the style's frame is not painted:\n" << shot;
    EXPECT_NE(shot.find("########"), std::string::npos) << shot;
}

TEST_F(CheckBoxPainting, TheLabelStandsAfterTheMarkColumn)
{
    windows.push_back(std::make_unique<MWindow>(module.GetDesktop(), "w"));
    MControl& w = *windows.back();
    new MLayoutTop(w);
    auto* box = new MCheckBox(w, "box", MContent("On", MSet<char>(24)), {});
    w.Layouts[0]->Add(*box);
    w.MakeWindow();
    int width = 0, height = 0;
    box->GetMinimalClientAreaSize(width, height);
    MStatic label(w, "label", MContent("On", MSet<char>(24)), 0);
    int labelWidth = 0, labelHeight = 0;
    label.GetMinimalClientAreaSize(labelWidth, labelHeight);
    EXPECT_EQ(width, labelWidth + 12);
    EXPECT_EQ(height, std::max(labelHeight, 9));
}

TEST_F(CheckBoxPainting, RadioButtonsHaveARoundMark)
{
    // Marked as a radio button, or a member of a group: a ring in the 9-pixel box, a disc inside
    // it while on. Pixels by darkness: '#' below 128, '+' lighter, '.' white.
    const auto shade = [this]() {
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(*windows.back(), shot));
        std::string grid;
        for (int y = 0; y < 11; ++y) {
            for (int x = 0; x < 12; ++x) {
                const int red = shot.GetItem(x, y).Red;
                grid += red < 128 ? '#' : red < 255 ? '+' : '.';
            }
            grid += '\n';
        }
        return grid;
    };
    MCheckBox& off = Make(0);
    off.CheckFlags |= MCheckBox::RadioButton;
    off.Invalidate();
    system->AdvanceClock(1);
    EXPECT_EQ(shade(), JoinRows({"............", "..+###+.....", ".##+.+##....", "+#.....#+...", "#+.....+#...",
                                 "#.......#...", "#+.....+#...", "+#.....#+...", ".##+.+##....", "..+###+.....",
                                 "............"}));
    MCheckBox& on = Make(1);
    MCheckBoxGroup group;
    group.Add(on);
    on.Invalidate();
    system->AdvanceClock(1);
    EXPECT_EQ(shade(), JoinRows({"............", "..+###+.....", ".##+.+##....", "+#.###.#+...", "#+#####+#...",
                                 "#.#####.#...", "#+#####+#...", "+#.###.#+...", ".##+.+##....", "..+###+.....",
                                 "............"}));
}
