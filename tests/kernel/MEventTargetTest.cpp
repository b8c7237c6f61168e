/*
 * Checks the target's side of a binding, the list of events it is registered with, which has to
 * stay in step with the events' own handler lists whether an event unbinds the target, the target
 * clears itself, or it is copied or destroyed.
 */
#include "kernel/MEventTarget.h"

#include "kernel/MEvent.h"

#include "TestEvents.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using NotifyEvent = MEvent<MOnNotifyParams>;

// Capacity goes from 5 to 8 with the sixth event and down to 4 once two deletions leave four, with
// the remaining events in their old order.
TEST(MEventTarget, RegistrationStorageFollowsTheBindings)
{
    EventLog log;
    Recorder target("T", log);
    std::array<NotifyEvent, 6> events;
    for (int i = 0; i < 5; ++i)
        events[i].Add(&target, &Recorder::OnNotify);
    EXPECT_EQ(target.GetRegisteredEvents().GetCapacity(), 5); // the inline room
    events[5].Add(&target, &Recorder::OnNotify);
    EXPECT_EQ(target.GetRegisteredEvents().GetCapacity(), 8);

    events[1].Delete(&target);
    events[4].Delete(&target);
    const auto& registered = target.GetRegisteredEvents();
    ASSERT_EQ(registered.GetCount(), 4);
    EXPECT_EQ(registered.GetCapacity(), 4);
    const MEventBase* expected[] = {&events[0], &events[2], &events[3], &events[5]};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(registered[i], expected[i]);
}

TEST(MEventTarget, ClearEventTargetUnbindsEverythingAndKeepsTheTarget)
{
    EventLog log;
    Recorder target("T", log), other("O", log);
    NotifyEvent first, second;
    first.Add(&target, &Recorder::OnNotify);
    first.Add(&other, &Recorder::OnNotify);
    second.Add(&target, &Recorder::OnNotify);
    // Two records on one event: clearing must remove both, not just the first.
    second.Add(&target, &Recorder::OnOther);

    target.ClearEventTarget();
    EXPECT_EQ(target.GetRegisteredEvents().GetCount(), 0);
    EXPECT_EQ(target.GetRegisteredEvents().GetCapacity(), 0);
    EXPECT_EQ(first.GetHandlerCount(), 1);
    EXPECT_EQ(second.GetHandlerCount(), 0);
    first.Add(&target, &Recorder::OnOther);
    first.ExecuteImmediately(Tagged(3));
    EXPECT_EQ(log, (EventLog{"O.notify:3", "T.other:3"}));
}

TEST(MEventTarget, ACopyIsBoundToNothing)
{
    EventLog log;
    NotifyEvent event;
    auto original = std::make_unique<Recorder>("T", log);
    event.Add(original.get(), &Recorder::OnNotify);
    // A copied registration would name events that hold no record of the copy.
    const Recorder copy(*original);
    EXPECT_EQ(copy.GetRegisteredEvents().GetCount(), 0);
    original.reset();
    EXPECT_EQ(event.GetHandlerCount(), 0);
}

} // namespace
