// The button with a bold title over a line of explanation: its face, mark-up in its texts, and
// its press in a shown dialog.

#include "editors/MButtonWithInfo.h"
#include "tests/platform/headless/ButtonFixture.h"
#include "tests/platform/headless/GoldenSupport.h"

namespace {

class ButtonWithInfoTest : public ButtonFixture
{
protected:
    ButtonWithInfoTest()
    {
        style.Backgrounds[MControlType::Window] = MColor(236, 236, 232, 255);
        style.Backgrounds[MControlType::Button] = MColor(196, 206, 222, 255);
    }
};

} // namespace

TEST_F(ButtonWithInfoTest, ShowsTitleAndInfoAndPresses)
{
    MWindow& w = MakeDialog("tools");
    w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
    auto* clear = new MButtonWithInfo(w, "Clear", "Clear curvature",
                                      "Sets the curvature to the default value, a straight line.");
    auto* marked = new MButtonWithInfo(w, "Marked", "<i>Slanted</i> title", "");
    w.Layouts[0]->Add(*clear);
    w.Layouts[0]->Add(*marked);
    log.Watch(*clear);
    w.Show();
    system->AdvanceClock(1);

    const MContentData* face = clear->Content.GetData();
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->ContentFlags.Has(MContentData::HasSTML));
    EXPECT_EQ(face->Alignment, MAlignment::Left | MAlignment::Center);
    EXPECT_FALSE(clear->HasFlag(MControlFlags::UpperCase));
    // Two lines: taller than one line of text.
    EXPECT_GT(clear->Size.y, marked->Size.y / 2);

    ClickOn(*clear);
    Drain();
    EXPECT_EQ(log.Lines.back(), "Clear click");
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(w, shot));
    shot.Crop({0, 0, w.Size.x - 1, w.Size.y - 1});
    ExpectGoldenBitmap(shot, "tests/editors/golden", "button-with-info");
}
