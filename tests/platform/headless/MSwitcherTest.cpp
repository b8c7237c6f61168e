/*
 * Checks a value switcher in a headless dialog by comparing the value it edits, the changes it
 * reports and the menus it asks for. The switcher writes to the value, its change notification
 * logs a clock time, and a recording module standing in for the real one notes the size of each
 * menu. Two tests hand events straight to the switcher; the repeat test uses the simulated mouse
 * and clock, and drains the queue before it reads results.
 */
#include "gui/controls/MSwitcher.h"

#include "gui/controls/MRepeaterButton.h"
#include "gui/values/MValueNumber.h"
#include "tests/platform/headless/ButtonFixture.h"

#include <string>
#include <vector>

namespace T = MSystemEventType;

namespace {

/// Records the pop-up menus shown without opening them.
class MenuRecordingModule : public MWindowsModule
{
public:
    void ShowPopupMenu(MControl&, const std::vector<MPopupMenuItem>& items, int,
                       std::function<void(int64_t)>) override
    {
        // The callback is dropped, so no item gets picked and asking for a menu leaves the value
        // alone.
        Menus.push_back(items.size());
    }
    std::vector<size_t> Menus;
};

class Switchers : public ButtonFixture, public MEventTarget
{
protected:
    Switchers()
    {
        menus.SetDefaultStyle(&style);
        MWindow& w = MakeDialog("switch");
        value = new MValueInt(MValueInt::Storage::Value(2), 0, 4);
        switcher = new MSwitcher(w, "version", value, 1, 1);
        // Window and switcher both get the recording module before Show; the switcher already
        // exists here, so it needs its own assignment.
        w.Module = &menus;
        switcher->Module = &menus;
        switcher->MinClientSize = {80, 20};
        w.Layouts[0]->Add(*switcher);
        switcher->OnChange.Add(this, &Switchers::OnChange);
        w.Show();
    }
    // Members of this class are destroyed before those of its bases, so without this body the
    // windows would outlive menus. RightClickDefault is static and must not leak into later tests.
    ~Switchers() override
    {
        // The windows go before the module they were given.
        windows.clear();
        Drain();
        MWindows::RightClickDefault = false;
    }
    // Only the repeat test sets start; elsewhere just the number of entries matters.
    void OnChange(MOnNotifyParams&) { Times.push_back(system->GetTimeMs() - start); }
    int Value() const { return value->Get(); }
    MSystemEventParams At(int32_t type, uint8_t buttons = 0, int wheel = 0)
    {
        MSystemEventParams p;
        p.Type = type;
        p.Position = {switcher->AbsolutePosition.x + 5, switcher->AbsolutePosition.y + 5};
        p.Buttons = buttons;
        p.WheelDelta = wheel;
        return p;
    }
    MSystemEventParams Key(int32_t type, int32_t code)
    {
        MSystemEventParams p;
        p.Type = type;
        p.KeyCode = code;
        return p;
    }

    MenuRecordingModule menus;
    MSwitcher* switcher = nullptr;
    MValueInt* value = nullptr;
    int64_t start = 0;
    std::vector<int64_t> Times;
};

TEST_F(Switchers, WheelAndKeysStepTheValueUpToItsEnds)
{
    struct Case
    {
        MSystemEventParams event;
        int value;
        size_t changes;
    };
    // The cases build on each other from the value 2, so their order matters. A wheel delta of -40
    // steps as far as -120, and a step past 0 or 4 adds no change.
    const std::vector<Case> cases{{At(T::MouseWheel, 0, 120), 3, 1},
                                  {At(T::MouseWheel, 0, -40), 2, 2},
                                  {At(T::MouseWheel, MButtonBits::Shift, 120), 2, 2},
                                  {At(T::MouseWheel, 0, -120), 1, 3},
                                  {At(T::MouseWheel, 0, -120), 0, 4},
                                  {At(T::MouseWheel, 0, -120), 0, 4},
                                  {Key(T::KeyDown, MKeyCode::Up), 1, 5},
                                  {Key(T::KeyUp, MKeyCode::Up), 1, 5},
                                  {Key(T::KeyDown, MKeyCode::Up), 2, 6},
                                  {Key(T::KeyDown, MKeyCode::Up), 3, 7},
                                  {Key(T::KeyDown, MKeyCode::Up), 4, 8},
                                  {Key(T::KeyDown, MKeyCode::Up), 4, 8},
                                  {Key(T::KeyDown, MKeyCode::Down), 3, 9}};
    for (size_t i = 0; i < cases.size(); ++i) {
        const int used = switcher->Event(cases[i].event);
        // An event at either end still counts as used; only the wheel with Shift is passed on.
        EXPECT_EQ(used, cases[i].event.Buttons == MButtonBits::Shift ? 0 : 1) << i;
        EXPECT_EQ(Value(), cases[i].value) << i;
        EXPECT_EQ(Times.size(), cases[i].changes) << i;
    }
    // Enter and a left click open the value menu.
    switcher->Event(Key(T::KeyDown, 13));
    EXPECT_EQ(switcher->Event(Key(T::KeyUp, 13)), 1);
    switcher->Event(At(T::LMouseButtonUp));
    // Five items stand for the values 0 to 4, once for Enter and once for the click.
    EXPECT_EQ(menus.Menus, (std::vector<size_t>{5, 5}));
    EXPECT_EQ(switcher->GetCursor({5, 5}, nullptr), MStdCursor::Link);
}

TEST_F(Switchers, RightClickOpensTheDefaultMenuOrResets)
{
    struct Case
    {
        bool setting;
        uint8_t buttons;
        bool resets;
    };
    // The reset happens when exactly one of the setting and the Command key is on. Starting from 4
    // makes a reset to the default 2 visible.
    for (const Case c : {Case{false, 0, false}, Case{false, MButtonBits::Command, true}, Case{true, 0, true},
                         Case{true, MButtonBits::Command, false}}) {
        MWindows::RightClickDefault = c.setting;
        value->Set(4);
        menus.Menus.clear();
        switcher->Event(At(T::RMouseButtonUp, c.buttons));
        EXPECT_EQ(Value(), c.resets ? 2 : 4) << c.setting << " " << int(c.buttons);
        EXPECT_EQ(menus.Menus.size(), c.resets ? 0u : 1u) << c.setting << " " << int(c.buttons);
    }
}

TEST_F(Switchers, HoldingTheUpButtonRepeatsOnTheClock)
{
    ASSERT_NE(switcher->UpButton, nullptr);
    value->Set(0);
    // The wide range keeps the long hold from reaching the end, where steps would stop being
    // reported.
    value->SetRange(0, 100);
    system->MoveMouseTo(*switcher->UpButton);
    start = system->GetTimeMs();
    system->PressButton(MEventTranslator::LeftButton);
    Drain();
    system->AdvanceClock(1000);
    Drain();
    // The first repeat comes after 500 ms and the next after 450, so the interval shrinks. Set and
    // SetRange above add no entry.
    EXPECT_EQ(Times, (std::vector<int64_t>{0, 500, 950}));
    system->AdvanceClock(4000);
    Drain();
    EXPECT_EQ(switcher->UpButton->CurrentInterval, 40);
    EXPECT_EQ(Value(), static_cast<int>(Times.size()));
    system->ReleaseButton(MEventTranslator::LeftButton);
    // The down button steps back.
    system->MoveMouseTo(*switcher->DownButton);
    system->Click();
    Drain();
    // With n steps up, the click down leaves the value at n - 1 and Times at n + 1 entries, hence
    // the difference of 2.
    EXPECT_EQ(Value(), static_cast<int>(Times.size()) - 2);
}

} // namespace
