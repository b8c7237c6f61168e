/*
 * Checks when a held button clicks, by driving a simulated clock and logging the click times. The
 * fixture shows a dialog with one button under the mouse; Press notes the start time and presses,
 * AdvanceClock lets the repeats fall due, and OnClick stores the time since the start with the
 * mouse position.
 */
#include "gui/controls/MRepeaterButton.h"

#include "tests/platform/headless/ButtonFixture.h"

namespace {

// The fixture is also the event target, so its own OnClick can be registered with the button.
class Repeater : public ButtonFixture, public MEventTarget
{
public:
    Repeater()
    {
        MWindow& w = MakeDialog("repeat");
        button = new MRepeaterButton(w, "more", MContent("More", 24));
        w.Layouts[0]->Add(*button);
        button->OnButtonClick.Add(this, &Repeater::OnClick);
        w.Show();
        // Mouse presses go to whatever lies under the pointer, so it is put on the button once the
        // window is shown.
        system->MoveMouseTo(*button);
    }
    void OnClick(MOnClickParams& p)
    {
        Times.push_back(system->GetTimeMs() - start);
        Positions.push_back(p.position);
    }
    void Press()
    {
        // Read before the press, so the immediate click is logged as 0.
        start = system->GetTimeMs();
        system->PressButton(MEventTranslator::LeftButton);
        Drain();
    }

    MRepeaterButton* button = nullptr;
    int64_t start = 0;
    std::vector<int64_t> Times;
    std::vector<MVector2DT<int>> Positions;
};

TEST_F(Repeater, AShortPressClicksOnceAndAHeldOneRepeatsFasterDownTo40Ms)
{
    Press();
    // One millisecond short of the first repeat at 500.
    system->AdvanceClock(499);
    system->ReleaseButton(MEventTranslator::LeftButton);
    system->AdvanceClock(2000);
    EXPECT_EQ(Times, (std::vector<int64_t>{0}));

    Times.clear();
    Press();
    system->AdvanceClock(1000);
    EXPECT_EQ(Times, (std::vector<int64_t>{0, 500, 950}));
    system->AdvanceClock(3536);
    // Each wait is 90% of the one before, rounded down: 500, 450, 405, 364, 327 and so on to 45
    // and 40, where it stays. The sums give 500, 950, 1355, 1719, 2046.
    const std::vector<int64_t> expected{0,    500,  950,  1355, 1719, 2046, 2340, 2604, 2841,
                                        3054, 3245, 3416, 3569, 3706, 3829, 3939, 4038, 4127,
                                        4207, 4279, 4343, 4400, 4451, 4496, 4536};
    EXPECT_EQ(Times, expected);
    system->AdvanceClock(400);
    // 400 ms at the shortest wait of 40 ms adds ten clicks.
    EXPECT_EQ(Times.size(), expected.size() + 10);
    EXPECT_EQ(Times.back(), 4936);
    EXPECT_EQ(button->CurrentInterval, 40);
    // The mouse position in the window comes with every repeat.
    EXPECT_EQ(Positions.back(), Positions.front());
    system->ReleaseButton(MEventTranslator::LeftButton);
    system->AdvanceClock(1000);
    EXPECT_EQ(Times.size(), expected.size() + 10);

    // A new press starts again at 500 ms.
    Times.clear();
    Press();
    system->AdvanceClock(600);
    EXPECT_EQ(Times, (std::vector<int64_t>{0, 500}));
    system->ReleaseButton(MEventTranslator::LeftButton);
}

TEST_F(Repeater, ReturnOnTheFocusedButtonRepeatsAndItsReleaseAddsNoClick)
{
    button->SetFocus();
    MSystemEventParams key;
    key.Target = button->Window;
    key.Type = MSystemEventType::KeyDown;
    key.KeyCode = 13;
    // Set by hand because Press would use the mouse.
    start = system->GetTimeMs();
    button->Window->EventDispatcher(key);
    Drain();
    system->AdvanceClock(1000);
    key.Type = MSystemEventType::KeyUp;
    button->Window->EventDispatcher(key);
    Drain();
    system->AdvanceClock(1000);
    EXPECT_EQ(Times, (std::vector<int64_t>{0, 500, 950}));
}

TEST_F(Repeater, WithoutAPlatformWindowRepeatsClickAtTheOrigin)
{
    MControl loose(module.GetDesktop(), "loose");
    MRepeaterButton b(loose, "b", MContent("b", 24));
    b.OnButtonClick.Add(this, &Repeater::OnClick);
    // Called directly in place of the clock: one call clicks once and shortens the wait from 500
    // to 450.
    b.OnTimer();
    Drain();
    ASSERT_EQ(Positions.size(), 1u);
    EXPECT_EQ(Positions[0], (MVector2DT<int>{0, 0}));
    EXPECT_EQ(b.CurrentInterval, 450);
    // The button lives on the stack, so repeating is stopped before it goes out of scope.
    b.Stop();
}

} // namespace
