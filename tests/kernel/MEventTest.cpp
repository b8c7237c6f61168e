/*
 * Tests one event from binding to destruction: its handler records, immediate runs, forwarding to
 * another event and runs queued on a processor. Handlers append to a shared log, so most cases
 * bind targets, run or drain, and compare the log with the expected order. Events and targets
 * refer to each other, so several cases destroy one side and check that the other has forgotten
 * it. Others change the bindings from inside a running handler, throw from one, or probe the event
 * lock from a second thread.
 */
#include "kernel/MEvent.h"

#include "kernel/MEventProcessor.h"
#include "kernel/MEventSynchronizer.h"
#include "kernel/MException.h"
#include "kernel/MLock.h"

#include "TestEvents.h"
#include "TestStrings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using NotifyEvent = MEvent<MOnNotifyParams>;
using ClickEvent = MEvent<MOnClickParams>;
using StringEvent = MEvent<MOnStringParams>;

// Occurrences of a whole report line in captured standard error.
int CountReports(const std::string& captured, const std::string& place)
{
    // The trailing newline makes the whole place name match, so a place that merely starts with
    // the same words is not counted.
    const std::string line = "SYSTEM EXCEPTION! " + place + "\n";
    int count = 0;
    for (size_t at = captured.find(line); at != std::string::npos; at = captured.find(line, at + 1))
        ++count;
    return count;
}

// --- Binding -----------------------------------------------------------------------------------

struct BindingCase
{
    const char* what;
    // Receives the event and all three targets, though a case may leave some of them unbound.
    std::function<void(NotifyEvent&, Recorder& a, Recorder& b, DerivedRecorder& d)> bind;
    EventLog expectedRun;
    // Counts the events that target A knows, not its records: two records on one event still give
    // 1.
    int registrationsOfA;
};

// Each row binds in its own way, then one immediate run with value 7 shows which records exist and
// in what order. Duplicates are judged by target and member together, so a row differing in either
// one adds a record.
TEST(MEvent, BindingAddsRecordsAndRegistersTheEventOnce)
{
    const BindingCase cases[] = {
        {"Add twice runs the member twice",
         [](auto& e, auto& a, auto&, auto&) {
             e.Add(&a, &Recorder::OnNotify);
             e.Add(&a, &Recorder::OnNotify);
         },
         {"A.notify:7", "A.notify:7"},
         1},
        {"AddAvoidDuplicates of a bound pair adds nothing",
         [](auto& e, auto& a, auto&, auto&) {
             e.Add(&a, &Recorder::OnNotify);
             // Same target and same member as the line above, so the list keeps its single record.
             e.AddAvoidDuplicates(&a, &Recorder::OnNotify);
         },
         {"A.notify:7"},
         1},
        {"AddAvoidDuplicates with another member of the same class adds it",
         [](auto& e, auto& a, auto&, auto&) {
             e.AddAvoidDuplicates(&a, &Recorder::OnNotify);
             e.AddAvoidDuplicates(&a, &Recorder::OnOther);
         },
         {"A.notify:7", "A.other:7"},
         1},
        {"AddAvoidDuplicates with the same member of another target adds it",
         [](auto& e, auto& a, auto& b, auto&) {
             e.AddAvoidDuplicates(&a, &Recorder::OnNotify);
             e.AddAvoidDuplicates(&b, &Recorder::OnNotify);
         },
         {"A.notify:7", "B.notify:7"},
         1},
        {"handlers run in binding order and virtual members dispatch",
         [](auto& e, auto& a, auto& b, auto& d) {
             // Bound through the base class member, yet the log shows D.derived: the call
             // dispatches on the object's real type, while A, a plain Recorder, logs A.base.
             e.Add(&d, &Recorder::OnVirtual);
             e.Add(&b, &Recorder::OnNotify);
             e.Add(&a, &Recorder::OnVirtual);
         },
         {"D.derived:7", "B.notify:7", "A.base:7"},
         1},
        {"a ready record is bound by AddHandler",
         [](auto& e, auto& a, auto&, auto&) { e.AddHandler(NotifyEvent::Handler(&a, &Recorder::OnOther)); },
         {"A.other:7"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EventLog log;
        // The targets are declared before the event and so outlive it; the event unregisters
        // itself from them when it is destroyed.
        Recorder a("A", log), b("B", log);
        DerivedRecorder d("D", log);
        NotifyEvent event;
        c.bind(event, a, b, d);
        EXPECT_TRUE(event.ExecuteImmediately(Tagged(7)));
        EXPECT_EQ(log, c.expectedRun);
        EXPECT_EQ(a.GetRegisteredEvents().GetCount(), c.registrationsOfA);
    }
}

// A target whose event-target part does not start the object: the stub must adjust `this`.
struct Payload
{
    // The virtual destructor and the array give this base a size of its own, so the event-target
    // part that follows it lies at a nonzero offset.
    virtual ~Payload() = default;
    int padding[5] = {};
};
class MixedTarget final : public Payload, public MEventTarget
{
public:
    // Reads a member of the other base on purpose: with an unadjusted object pointer it would pick
    // up the wrong memory, and the sum would not come out as 100 + 5 = 105.
    void OnNotify(MOnNotifyParams& params) { seen = params.value + padding[0]; }
    int64_t seen = 0;
};

TEST(MEvent, CallsMembersOfTargetsWhoseBaseIsNotFirst)
{
    MixedTarget target;
    target.padding[0] = 100;
    NotifyEvent event;
    event.Add(&target, &MixedTarget::OnNotify);
    event.ExecuteImmediately(Tagged(5));
    EXPECT_EQ(target.seen, 105);
}

// T1 holds the first and third of four records, so Delete must remove records that are not
// adjacent and keep T2 before T3.
TEST(MEvent, DeleteRemovesOnlyThatTargetsRecords)
{
    EventLog log;
    Recorder t1("T1", log), t2("T2", log), t3("T3", log), t4("T4", log);
    NotifyEvent event, elsewhere;
    event.Add(&t1, &Recorder::OnNotify);
    event.Add(&t2, &Recorder::OnNotify);
    event.Add(&t1, &Recorder::OnOther);
    event.Add(&t3, &Recorder::OnNotify);
    elsewhere.Add(&t4, &Recorder::OnNotify);

    // Both of T1's records go in one call, and with them its registration for this event.
    event.Delete(&t1);
    event.ExecuteImmediately(Tagged(1));
    EXPECT_EQ(log, (EventLog{"T2.notify:1", "T3.notify:1"}));
    EXPECT_EQ(t1.GetRegisteredEvents().GetCount(), 0);
    EXPECT_EQ(event.GetHandlerCount(), 2);

    // A target without records here keeps its registrations.
    event.Delete(&t4);
    // T4 is bound only to the other event, so neither this event's records nor T4's registration
    // there may change.
    EXPECT_EQ(event.GetHandlerCount(), 2);
    ASSERT_EQ(t4.GetRegisteredEvents().GetCount(), 1);
    EXPECT_EQ(t4.GetRegisteredEvents()[0], &elsewhere);
}

// The dying target's record sits between two of the surviving one in all three events, so a
// removal that took a neighbour or upset the order would show in the log.
TEST(MEvent, DestroyingATargetUnbindsItFromEveryEvent)
{
    EventLog log;
    Recorder stays("S", log);
    NotifyEvent first, second, third;
    {
        Recorder dies("D", log);
        for (NotifyEvent* event : {&first, &second, &third}) {
            event->Add(&stays, &Recorder::OnNotify);
            event->Add(&dies, &Recorder::OnNotify);
            event->Add(&stays, &Recorder::OnOther);
        }
        EXPECT_EQ(dies.GetRegisteredEvents().GetCount(), 3);
    }
    for (NotifyEvent* event : {&first, &second, &third}) {
        // All three events write to the same log, so it is emptied before each run.
        log.clear();
        event->ExecuteImmediately(Tagged(2));
        EXPECT_EQ(log, (EventLog{"S.notify:2", "S.other:2"}));
    }
}

// The dying event holds two records for the target but is registered once, hence a count of 2
// events rather than 3.
TEST(MEvent, DestroyingAnEventUnregistersItFromItsTargets)
{
    EventLog log;
    Recorder target("T", log);
    NotifyEvent kept;
    kept.Add(&target, &Recorder::OnNotify);
    {
        NotifyEvent dies;
        dies.Add(&target, &Recorder::OnNotify);
        dies.Add(&target, &Recorder::OnOther);
        EXPECT_EQ(target.GetRegisteredEvents().GetCount(), 2);
    }
    ASSERT_EQ(target.GetRegisteredEvents().GetCount(), 1);
    // Checks the identity and not just the count: the entry left must be the surviving event, not
    // the destroyed one.
    EXPECT_EQ(target.GetRegisteredEvents()[0], &kept);
}

// In a forwarding the receiving event is itself a target, so it has registrations as well as
// handlers. The first half destroys the source and looks at the receiver's registrations; the
// second destroys the receiver and looks at the source's handlers.
TEST(MEvent, DestroyingEitherEndOfAForwardingLeavesNoRecordBehind)
{
    EventLog log;
    Recorder target("T", log);
    {
        NotifyEvent forwarded;
        forwarded.Add(&target, &Recorder::OnNotify);
        {
            ClickEvent source;
            source.AddAvoidDuplicates(&forwarded, &NotifyEvent::OnEvent);
            EXPECT_EQ(forwarded.GetRegisteredEvents().GetCount(), 1);
        }
        EXPECT_EQ(forwarded.GetRegisteredEvents().GetCount(), 0);
    }
    ClickEvent source;
    {
        NotifyEvent forwarded;
        source.AddAvoidDuplicates(&forwarded, &NotifyEvent::OnEvent);
        EXPECT_EQ(source.GetHandlerCount(), 1);
    }
    EXPECT_EQ(source.GetHandlerCount(), 0);
    // With the forwarding gone the source has no handler left, so there is nothing to run and the
    // result is false.
    EXPECT_FALSE(source.ExecuteImmediately(MOnClickParams{}));
}

// --- Running at once ---------------------------------------------------------------------------

TEST(MEvent, ExecuteImmediatelyWithoutHandlersReturnsFalse)
{
    NotifyEvent event;
    EXPECT_FALSE(event.ExecuteImmediately(Tagged(0)));
}

TEST(MEvent, HandlersGetACopyWithANullProcessorField)
{
    struct Changer : MEventTarget
    {
        void OnNotify(MOnNotifyParams& params)
        {
            seenProcessor = params.processor;
            params.value = 99;
        }
        // Starts out non-null, so finding null afterwards proves both that the handler ran and
        // that the field was null.
        MEventProcessor* seenProcessor = &MEventProcessor::Global();
    } changer;
    NotifyEvent event;
    event.Add(&changer, &Changer::OnNotify);
    MOnNotifyParams sent = Tagged(1);
    event.ExecuteImmediately(sent);
    EXPECT_EQ(changer.seenProcessor, nullptr);
    // The handler wrote 99 into its own copy; the sender's record keeps 1.
    EXPECT_EQ(sent.value, 1);
}

// Throws what its mode says, then logs that it ran.
class Thrower : public MEventTarget
{
public:
    enum class Mode
    {
        Returns,
        ThrowsMException,
        ThrowsOther
    };
    Thrower(Mode mode, int& returned) : mMode(mode), mReturned(returned) {}
    // The counter rises only when the handler gets to its end, so it tells normal returns from
    // throws.
    void OnNotify(MOnNotifyParams&)
    {
        if (mMode == Mode::ThrowsMException)
            throw MException("", "expected", 0);
        if (mMode == Mode::ThrowsOther)
            throw std::runtime_error("unexpected");
        ++mReturned;
    }

private:
    Mode mMode;
    int& mReturned;
};

// ExecuteImmediately returns true when at least one handler returns normally. An MException is
// swallowed without a word, while another exception adds one report line. Neither stops the
// handlers that follow.
TEST(MEvent, HandlerExceptionsNeverReachTheSender)
{
    using Mode = Thrower::Mode;
    struct Case
    {
        const char* what;
        std::vector<Mode> modes;
        bool result;
        int reports;
    };
    // In the third row the middle handler throws, yet both others return: the result is true, with
    // one report and two returns counted.
    const Case cases[] = {
        {"an MException is dropped silently", {Mode::ThrowsMException, Mode::Returns}, true, 0},
        {"every handler throws", {Mode::ThrowsMException, Mode::ThrowsMException}, false, 0},
        {"another exception is reported once", {Mode::Returns, Mode::ThrowsOther, Mode::Returns}, true, 1},
        {"reports and drops together", {Mode::ThrowsOther, Mode::ThrowsMException}, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int returned = 0;
        // Held by pointer because the event keeps the targets' addresses, which would change if
        // the vector stored the objects themselves and grew.
        std::vector<std::unique_ptr<Thrower>> targets;
        NotifyEvent event;
        for (Mode mode : c.modes) {
            targets.push_back(std::make_unique<Thrower>(mode, returned));
            event.Add(targets.back().get(), &Thrower::OnNotify);
        }
        // Capture is limited to the run itself, and it must be ended before the checks so that
        // their own failure messages are not swallowed.
        testing::internal::CaptureStderr();
        const bool result = event.ExecuteImmediately(Tagged(0));
        const std::string captured = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result);
        // One return is expected for each Returns entry, including those placed after a handler
        // that throws.
        EXPECT_EQ(returned, static_cast<int>(std::count(c.modes.begin(), c.modes.end(), Mode::Returns)));
        EXPECT_EQ(CountReports(captured, "MEvent::ExecuteImmediately"), c.reports) << captured;
    }
}

// Runs an action from inside a handler, then logs.
class Actor : public MEventTarget
{
public:
    Actor(std::string name, EventLog& log, std::function<void()> action = {})
        : mName(std::move(name)), mLog(log), mAction(std::move(action))
    {}
    // Lets an action be set or replaced after construction, for instance to name objects that did
    // not exist yet or to switch the action off between runs.
    void SetAction(std::function<void()> action) { mAction = std::move(action); }
    void OnNotify(MOnNotifyParams& params)
    {
        // The entry is logged before the action, so the log shows that the handler started even if
        // its action changes the bindings.
        mLog.push_back(mName + ":" + std::to_string(params.value));
        if (mAction)
            mAction();
    }

private:
    std::string mName;
    EventLog& mLog;
    std::function<void()> mAction;
};

// The first run covers only the records present when it began: the binder appends a record, but
// the log holds binder:1 alone.
TEST(MEvent, AHandlerBoundDuringARunWaitsForTheNextRun)
{
    EventLog log;
    NotifyEvent event;
    Actor late("late", log);
    Actor binder("binder", log, [&] { event.Add(&late, &Actor::OnNotify); });
    event.Add(&binder, &Actor::OnNotify);
    event.ExecuteImmediately(Tagged(1));
    EXPECT_EQ(log, (EventLog{"binder:1"}));
    // Without this the second run would bind the late handler once more.
    binder.SetAction({});
    event.ExecuteImmediately(Tagged(2));
    EXPECT_EQ(log, (EventLog{"binder:1", "binder:2", "late:2"}));
}

TEST(MEvent, AHandlerThatUnbindsOthersStopsTheRunAtTheListsEnd)
{
    // Five records need heap storage; unbinding three of them moves the rest back inline, so
    // a run that kept its starting count would read freed memory.
    EventLog log;
    NotifyEvent event;
    auto second = std::make_unique<Actor>("second", log);
    auto third = std::make_unique<Actor>("third", log);
    Actor last("last", log);
    // Deleting the last actor removes its two records, and destroying the other two removes one
    // each, so the list shrinks from five records to this handler's own while the run is still on
    // it.
    Actor first("first", log, [&] {
        event.Delete(&last);
        second.reset();
        third.reset();
    });
    event.Add(&first, &Actor::OnNotify);
    event.Add(second.get(), &Actor::OnNotify);
    event.Add(third.get(), &Actor::OnNotify);
    event.Add(&last, &Actor::OnNotify);
    event.Add(&last, &Actor::OnNotify);
    // Confirms the premise that the list has grown; with a smaller list the move back would not
    // take place and the test would prove nothing.
    ASSERT_GT(event.GetHandlerCapacity(), 2);
    // The first handler itself returned normally, so the run still counts as a success.
    EXPECT_TRUE(event.ExecuteImmediately(Tagged(1)));
    EXPECT_EQ(log, (EventLog{"first:1"}));
    EXPECT_EQ(event.GetHandlerCount(), 1);
}

// With a, b, c and d at indexes 0 to 3, b runs at index 1 and unbinds a. The list becomes b, c, d,
// the run goes on with index 2, which is now d, and c at index 1 is passed over until the next
// run.
TEST(MEvent, ARecordThatMovesDownWhenAnEarlierOneIsUnboundMaySkipOneRun)
{
    // The run index does not follow records that move down; it never calls a removed one.
    EventLog log;
    NotifyEvent event;
    Actor a("a", log), c("c", log), d("d", log);
    auto b = std::make_unique<Actor>("b", log);
    Actor* bRaw = b.get();
    b->SetAction([&] { event.Delete(&a); });
    event.Add(&a, &Actor::OnNotify);
    event.Add(bRaw, &Actor::OnNotify);
    event.Add(&c, &Actor::OnNotify);
    event.Add(&d, &Actor::OnNotify);
    event.ExecuteImmediately(Tagged(1));
    EXPECT_EQ(log, (EventLog{"a:1", "b:1", "d:1"}));
}

// --- Forwarding --------------------------------------------------------------------------------

TEST(MEvent, ForwardingAtOnceRunsTheTargetEventInsideTheCall)
{
    EventLog log;
    Recorder clicks("C", log), notes("N", log);
    ClickEvent click;
    NotifyEvent notify;
    notify.Add(&notes, &Recorder::OnNotify);
    click.Add(&clicks, &Recorder::OnClick);
    click.AddAvoidDuplicates(&notify, &NotifyEvent::OnEvent);
    // The repeated forwarding is refused as a duplicate, so the note appears once in the log and
    // not twice.
    click.AddAvoidDuplicates(&notify, &NotifyEvent::OnEvent);
    MOnClickParams params;
    params.value = 4;
    params.position = {3, 8};
    EXPECT_TRUE(click.ExecuteImmediately(params));
    // The click's position reaches only the click handler; the forwarded event passes on the value
    // 4.
    EXPECT_EQ(log, (EventLog{"C.click(3,8):4", "N.notify:4"}));
    // An immediate run has no processor, and the forwarded run inherits that: it happens inside
    // the call and is not queued.
    EXPECT_EQ(notes.processors, (std::vector<MEventProcessor*>{nullptr}));
}

// The drain starts with two entries, the click and X. Running the click queues the forwarded event
// behind X, and since the drain has only two turns, N has to wait for the second one.
TEST(MEvent, ForwardingFromTheQueueQueuesTheTargetEventBehindLaterEntries)
{
    EventLog log;
    MEventProcessor processor;
    Recorder clicks("C", log), notes("N", log), between("X", log);
    ClickEvent click;
    NotifyEvent notify, other;
    click.Add(&clicks, &Recorder::OnClick);
    click.AddAvoidDuplicates(&notify, &NotifyEvent::OnEvent);
    notify.Add(&notes, &Recorder::OnNotify);
    other.Add(&between, &Recorder::OnNotify);

    MOnClickParams params;
    params.value = 1;
    ASSERT_TRUE(click.Execute(processor, params));
    ASSERT_TRUE(other.Execute(processor, Tagged(2)));
    processor.ExecuteEvents();
    EXPECT_EQ(log, (EventLog{"C.click(0,0):1", "X.notify:2"}));
    EXPECT_EQ(processor.GetQueueCount(), 1);
    processor.ExecuteEvents();
    EXPECT_EQ(log, (EventLog{"C.click(0,0):1", "X.notify:2", "N.notify:1"}));
    // The forwarded run was queued on the processor that ran the click, and its record says so.
    EXPECT_EQ(notes.processors, (std::vector<MEventProcessor*>{&processor}));
}

// --- Queued runs -------------------------------------------------------------------------------

TEST(MEvent, ExecuteWithoutHandlersQueuesNothing)
{
    MEventProcessor processor;
    NotifyEvent event;
    EXPECT_FALSE(event.Execute(processor, Tagged(1)));
    EXPECT_EQ(processor.GetQueueCount(), 0);
    EXPECT_EQ(event.GetPendingCount(), 0);
    // An event that has never queued anything is not yet tied to a processor.
    EXPECT_EQ(event.GetProcessor(), nullptr);
}

// Entries of two events interleave on one queue and come out in the order queued, each with the
// value it was sent with, not grouped by event.
TEST(MEvent, QueuedRunsUseTheirOwnRecordsInQueueOrder)
{
    EventLog log;
    MEventProcessor processor;
    Recorder a("A", log), b("B", log);
    NotifyEvent first, second;
    first.Add(&a, &Recorder::OnNotify);
    second.Add(&b, &Recorder::OnNotify);
    MOnNotifyParams sent = Tagged(1);
    EXPECT_TRUE(first.Execute(processor, sent));
    // The processor is written into the queued copy, so the sender's record stays as it was.
    EXPECT_EQ(sent.processor, nullptr);
    EXPECT_TRUE(second.Execute(processor, Tagged(2)));
    EXPECT_TRUE(first.Execute(processor, Tagged(3)));
    EXPECT_EQ(first.GetPendingCount(), 2);
    processor.ExecuteEvents();
    EXPECT_EQ(log, (EventLog{"A.notify:1", "B.notify:2", "A.notify:3"}));
    EXPECT_EQ(a.processors, (std::vector<MEventProcessor*>{&processor, &processor}));
    // The event still names its processor after its last entry has run.
    EXPECT_EQ(first.GetProcessor(), &processor);
}

// The queue holds 0, 10, 1, 11, 2, 12; dropping every other entry must close the gaps and leave
// 10, 11, 12 in order.
TEST(MEvent, RemovePendingEventsDropsOnlyItsEntries)
{
    EventLog log;
    MEventProcessor processor;
    Recorder a("A", log), b("B", log);
    NotifyEvent dropped, kept;
    dropped.Add(&a, &Recorder::OnNotify);
    kept.Add(&b, &Recorder::OnNotify);
    for (int i = 0; i < 3; ++i) {
        dropped.Execute(processor, Tagged(i));
        kept.Execute(processor, Tagged(10 + i));
    }
    dropped.RemovePendingEvents();
    EXPECT_EQ(dropped.GetPendingCount(), 0);
    // Dropping the entries does not part the event from its processor.
    EXPECT_EQ(dropped.GetProcessor(), &processor);
    EXPECT_EQ(processor.GetQueueCount(), 3);
    processor.ExecuteEvents();
    EXPECT_EQ(log, (EventLog{"B.notify:10", "B.notify:11", "B.notify:12"}));
}

// Entries 1 and 3 belong to the dying event and lie on both sides of the surviving one, so entry 2
// has to remain as the only one queued.
TEST(MEvent, DestroyingAQueuedEventTakesItsEntriesOffTheQueue)
{
    EventLog log;
    MEventProcessor processor;
    Recorder a("A", log), b("B", log);
    NotifyEvent kept;
    kept.Add(&b, &Recorder::OnNotify);
    {
        NotifyEvent dies;
        dies.Add(&a, &Recorder::OnNotify);
        dies.Execute(processor, Tagged(1));
        kept.Execute(processor, Tagged(2));
        dies.Execute(processor, Tagged(3));
    }
    EXPECT_EQ(processor.GetQueueCount(), 1);
    processor.ExecuteEvents();
    EXPECT_EQ(log, (EventLog{"B.notify:2"}));
}

// A queued entry holds the parameters, not a list of handlers: handlers are looked up when the
// entry runs.
TEST(MEvent, AQueuedRunCallsTheHandlersBoundWhenItRuns)
{
    EventLog log;
    MEventProcessor processor;
    Recorder stays("S", log);
    auto dies = std::make_unique<Recorder>("D", log);
    NotifyEvent event;
    event.Add(dies.get(), &Recorder::OnNotify);
    event.Add(&stays, &Recorder::OnNotify);
    event.Execute(processor, Tagged(5));
    // Destroyed between queuing and draining, so this target must have vanished from the event by
    // the time the entry runs.
    dies.reset();
    processor.ExecuteEvents();
    EXPECT_EQ(log, (EventLog{"S.notify:5"}));
}

// The exception has to be contained at two levels: the second handler of the same entry still
// runs, and so does the next entry.
TEST(MEvent, AThrowingQueuedHandlerIsReportedAndTheDrainGoesOn)
{
    EventLog log;
    int returned = 0;
    MEventProcessor processor;
    Thrower thrower(Thrower::Mode::ThrowsOther, returned);
    Recorder after("R", log);
    NotifyEvent failing, next;
    failing.Add(&thrower, &Thrower::OnNotify);
    failing.Add(&after, &Recorder::OnNotify);
    next.Add(&after, &Recorder::OnOther);
    failing.Execute(processor, Tagged(1));
    next.Execute(processor, Tagged(2));
    testing::internal::CaptureStderr();
    processor.ExecuteEvents();
    const std::string captured = testing::internal::GetCapturedStderr();
    // A queued run reports under a different place name than an immediate one, so this count
    // covers only the drain.
    EXPECT_EQ(CountReports(captured, "MEvent::ExecutePendingEvent"), 1) << captured;
    EXPECT_EQ(log, (EventLog{"R.notify:1", "R.other:2"}));
}

TEST(MEvent, QueuedRecordsAreDestroyedWhetherRunOrDropped)
{
    // A shared text counts its holders: every queued copy must give its share back.
    const MStringT<60> text = MStringT<60>::CreateUTF16(std::u16string(80, u'q').c_str());
    ASSERT_EQ(text.GetShareCount(), 1);
    struct Reader : MEventTarget
    {
        void OnString(MOnStringParams& params) { lengths.push_back(params.text.GetLength()); }
        std::vector<int> lengths;
    } reader;
    MEventProcessor processor;
    MOnStringParams params;
    params.text = text;
    {
        StringEvent event;
        event.Add(&reader, &Reader::OnString);
        for (int i = 0; i < 3; ++i)
            event.Execute(processor, params);
        // Five holders: the local text, the one in the parameters and one in each of the three
        // queued copies.
        EXPECT_EQ(text.GetShareCount(), 5);
        processor.ExecuteEvents();
        EXPECT_EQ(reader.lengths, (std::vector<int>{80, 80, 80}));
        // Running the entries released their three shares, leaving the local text and the
        // parameters.
        EXPECT_EQ(text.GetShareCount(), 2);

        event.Execute(processor, params);
        event.Execute(processor, params);
        // Second way out of the queue: the two copies are dropped without running and must release
        // their shares as well.
        event.RemovePendingEvents();
        EXPECT_EQ(text.GetShareCount(), 2);

        // Third way out: this entry is still queued when the event goes out of scope.
        event.Execute(processor, params);
    }
    EXPECT_EQ(text.GetShareCount(), 2); // the event died with one record queued
    EXPECT_EQ(processor.GetQueueCount(), 0);
}

TEST(MEvent, HandlersRunWithoutTheEventLock)
{
    // Inside a handler another thread must be able to bind and queue; it would wait forever
    // if the run held the lock.
    MEventProcessor processor;
    NotifyEvent other;
    EventLog otherLog;
    Recorder otherTarget("O", otherLog);
    bool lockFreeAtOnce = false;
    bool lockFreeQueued = false;
    // Points at the flag the probe writes to, so one probe can serve both the immediate and the
    // queued run.
    bool* current = &lockFreeAtOnce;
    struct Prober : MEventTarget
    {
        std::function<void()> probe;
        void OnNotify(MOnNotifyParams&) { probe(); }
    } prober;
    // The futures outlive the runs: were the lock held, the probe would time out, not hang.
    std::vector<std::future<bool>> probes;
    prober.probe = [&] {
        // The async policy forces a real second thread; a deferred call would run on this one and
        // could not show whether others are shut out.
        probes.push_back(std::async(std::launch::async, [&] { return other.Execute(processor, Tagged(1)); }));
        *current = !MEventSynchronizer::GetLock().IsOwnedByCurrentThread() &&
                   probes.back().wait_for(std::chrono::seconds(10)) == std::future_status::ready &&
                   probes.back().get();
    };
    // Without a handler Execute would return false, and the probe would fail for a reason
    // unrelated to the lock.
    other.Add(&otherTarget, &Recorder::OnNotify);
    NotifyEvent event;
    event.Add(&prober, &Prober::OnNotify);
    event.ExecuteImmediately(Tagged(0));
    EXPECT_TRUE(lockFreeAtOnce);
    current = &lockFreeQueued;
    event.Execute(processor, Tagged(0));
    // Two entries wait here, the one queued by the first probe and the event itself. Running the
    // event makes the second probe queue one more, which lies beyond this drain's two turns.
    processor.ExecuteEvents();
    EXPECT_TRUE(lockFreeQueued);
    // Runs the entry left behind by the second probe.
    processor.ExecuteEvents();
}

} // namespace
