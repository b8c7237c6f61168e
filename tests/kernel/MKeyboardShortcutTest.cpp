#include "kernel/MKeyboardShortcut.h"

#include "kernel/MEvent.h"
#include "kernel/MEventProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ShortcutEvent = MEvent<MOnKeyboardShortcutParams, MKeyboardShortcut>;
using namespace MModifierFlags;

constexpr int32_t kKeyS = 's';

// Counts the attached objects alive, so that a test sees every owned one deleted once.
class CountedAttachable final : public MAttachable
{
public:
    explicit CountedAttachable(int& alive) : mAlive(alive) { ++mAlive; }
    ~CountedAttachable() override { --mAlive; }

private:
    int& mAlive;
};

struct Listener : MEventTarget
{
    void OnShortcut(MOnKeyboardShortcutParams& params)
    {
        objects.push_back(params.attached.object);
        owned.push_back(params.attached.owned);
        modifiers.push_back(params.modifiers);
    }
    void OnNotify(MOnNotifyParams&) { ++notified; }
    std::vector<MAttachable*> objects;
    std::vector<uint8_t> owned;
    std::vector<uint8_t> modifiers;
    int notified = 0;
};

MOnKeyboardShortcutParams KeyPress(int32_t keyCode, uint8_t modifiers, uint8_t keyState = 0)
{
    MOnKeyboardShortcutParams params;
    params.keyCode = keyCode;
    params.modifiers = modifiers;
    params.keyState = keyState;
    return params;
}

TEST(MKeyboardShortcut, QueuesOnlyKeyEventsThatAHandlerMatches)
{
    struct Case
    {
        const char* what;
        MKeyboardShortcut shortcut;
        MOnKeyboardShortcutParams press;
        bool queued;
    };
    const Case cases[] = {
        {"exact modifiers", {kKeyS, kCommand, 0, 0, {}}, KeyPress(kKeyS, kCommand), true},
        {"subset: Command+S matches Shift+Command+S",
         {kKeyS, kCommand, 1, 0, {}},
         KeyPress(kKeyS, kCommand | kShift),
         true},
        {"no subset: Shift+Command+S is not Command+S",
         {kKeyS, kCommand, 0, 0, {}},
         KeyPress(kKeyS, kCommand | kShift),
         false},
        {"subset: a missing modifier fails",
         {kKeyS, kCommand | kOption, 1, 0, {}},
         KeyPress(kKeyS, kCommand | kShift),
         false},
        {"a pressed mouse button is ignored",
         {kKeyS, kCommand, 0, 0, {}},
         KeyPress(kKeyS, kCommand | kLeftButton | kRightButton),
         true},
        {"another key", {kKeyS, kCommand, 1, 0, {}}, KeyPress('a', kCommand), false},
        {"another key state", {kKeyS, kCommand, 1, 0, {}}, KeyPress(kKeyS, kCommand, 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MEventProcessor processor;
        Listener listener;
        ShortcutEvent event;
        event.Add(&listener, &Listener::OnShortcut, c.shortcut);
        MOnKeyboardShortcutParams press = c.press;
        EXPECT_EQ(event.Execute(processor, press), c.queued);
        EXPECT_EQ(processor.GetQueueCount(), c.queued ? 1 : 0);
        processor.ExecuteEvents();
        EXPECT_EQ(listener.modifiers.size(), c.queued ? 1u : 0u);
    }
}

TEST(MKeyboardShortcut, TheDispatcherFormComparesFlagsAsGiven)
{
    const MKeyboardShortcut exact{kKeyS, kCommand, 0, 0, {}};
    EXPECT_TRUE(exact.Matches(kKeyS, kCommand, 0));
    EXPECT_FALSE(exact.Matches(kKeyS, kCommand | kLeftButton, 0));
    const MKeyboardShortcut subset{kKeyS, kCommand, 1, 0, {}};
    EXPECT_TRUE(subset.Matches(kKeyS, kCommand | kLeftButton, 0));
}

TEST(MKeyboardShortcut, OnlyMatchingHandlersRunFromTheQueue)
{
    MEventProcessor processor;
    Listener save, saveAs, any;
    ShortcutEvent event;
    event.Add(&save, &Listener::OnShortcut, {kKeyS, kCommand, 0, 0, {}});
    event.Add(&saveAs, &Listener::OnShortcut, {kKeyS, kCommand | kShift, 0, 0, {}});
    event.Add(&any, &Listener::OnNotify, {kKeyS, kCommand, 1, 0, {}});
    MOnKeyboardShortcutParams press = KeyPress(kKeyS, kCommand | kShift | kMiddleButton);
    ASSERT_TRUE(event.Execute(processor, press));
    // The sender sees its record changed: processor set, mouse buttons cleared.
    EXPECT_EQ(press.processor, &processor);
    EXPECT_EQ(press.modifiers, kCommand | kShift);
    processor.ExecuteEvents();
    EXPECT_TRUE(save.modifiers.empty());
    EXPECT_EQ(saveAs.modifiers, (std::vector<uint8_t>{kCommand | kShift}));
    EXPECT_EQ(any.notified, 1);
}

TEST(MKeyboardShortcut, AttachedObjectsAreDeletedExactlyOnce)
{
    int alive = 0;
    MEventProcessor processor;
    Listener listener;
    {
        ShortcutEvent event;
        CountedAttachable* handlerObject = new CountedAttachable(alive);
        event.Add(&listener, &Listener::OnShortcut,
                  {kKeyS, kCommand, 0, 0, {MAttachedObjectKind::Object, handlerObject, 1}});
        for (int run = 0; run < 2; ++run) {
            MOnKeyboardShortcutParams press = KeyPress(kKeyS, kCommand);
            CountedAttachable* senderObject = new CountedAttachable(alive);
            press.attached = {MAttachedObjectKind::Object, senderObject, 1};
            ASSERT_TRUE(event.Execute(processor, press));
            // The queued copy owns the sender's object now.
            EXPECT_EQ(press.attached.object, senderObject);
            EXPECT_EQ(press.attached.owned, 0);
        }
        EXPECT_EQ(alive, 3);
        processor.ExecuteEvents();
        // Each run released the sender's object and lent the handler's, which stays alive.
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(listener.objects, (std::vector<MAttachable*>{handlerObject, handlerObject}));
        EXPECT_EQ(listener.owned, (std::vector<uint8_t>{0, 0}));

        MOnKeyboardShortcutParams press = KeyPress(kKeyS, kCommand);
        press.attached = {MAttachedObjectKind::Object, new CountedAttachable(alive), 1};
        event.Execute(processor, press);
        event.RemovePendingEvents();
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0); // the event released its handler's object
}

TEST(MKeyboardShortcut, UnbindingAHandlerReleasesItsObject)
{
    int alive = 0;
    Listener listener, other;
    ShortcutEvent event;
    event.Add(&listener, &Listener::OnShortcut,
              {kKeyS, kCommand, 0, 0, {MAttachedObjectKind::Object, new CountedAttachable(alive), 1}});
    event.Add(&other, &Listener::OnShortcut,
              {kKeyS, kCommand, 0, 0, {MAttachedObjectKind::Object, new CountedAttachable(alive), 1}});
    event.Delete(&listener);
    EXPECT_EQ(alive, 1);
    other.ClearEventTarget();
    EXPECT_EQ(alive, 0);
}

} // namespace
