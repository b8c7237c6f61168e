/*
 * Exercises the deferred side of events: Execute puts a record on a processor's queue, and the
 * handlers run only once ExecuteEvents drains it. The single-threaded cases collect the run order
 * in a log and compare it between drains, covering growth, nesting, removal in mid-drain and the
 * global queue. The threaded case gives each worker a Territory with its own processor, events and
 * witness; workers queue on one another's events but drain only their own processor. Its counters
 * are compared after the join, when no worker can change them any more.
 */
#include "kernel/MEventProcessor.h"

#include "kernel/MEvent.h"
#include "kernel/MEventSynchronizer.h"
#include "kernel/MGlobals.h"

#include "TestEvents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using NotifyEvent = MEvent<MOnNotifyParams>;
using StringEvent = MEvent<MOnStringParams>;

// Logs its name and the record's value, then runs an action.
class Step : public MEventTarget
{
public:
    // An omitted action leaves the std::function empty; OnNotify tests for that, since calling an
    // empty one throws.
    Step(EventLog& log, std::function<void(int64_t)> action = {}) : mLog(log), mAction(std::move(action)) {}
    // The value is logged before the action runs, so when an action drains the queue again the log
    // still shows the order in which entries started.
    void OnNotify(MOnNotifyParams& params)
    {
        mLog.push_back(std::to_string(params.value));
        if (mAction)
            mAction(params.value);
    }

private:
    EventLog& mLog;
    std::function<void(int64_t)> mAction;
};

// Capacity starts at 0, becomes 32 with the first entry and doubles when an entry no longer fits:
// 33 entries give 64, and 65 give 128.
TEST(MEventProcessor, QueueStorageGrowsPastTheInlineRoomAndIsKept)
{
    struct Case
    {
        int entries;
        int capacity;
    };
    constexpr Case cases[] = {{0, 0}, {1, 32}, {32, 32}, {33, 64}, {65, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        EventLog log;
        Step step(log);
        NotifyEvent event;
        event.Add(&step, &Step::OnNotify);
        MEventProcessor processor;
        // Each entry carries its index, so the loop over the log below proves first-in, first-out
        // order across every regrowth as well as the count.
        for (int i = 0; i < c.entries; ++i)
            event.Execute(processor, Tagged(i));
        EXPECT_EQ(processor.GetQueueCapacity(), c.capacity);
        processor.ExecuteEvents();
        EXPECT_EQ(processor.GetQueueCount(), 0);
        // A drain empties the queue but does not shrink it; the capacity must match the one
        // reached while filling.
        EXPECT_EQ(processor.GetQueueCapacity(), c.capacity);
        ASSERT_EQ(static_cast<int>(log.size()), c.entries);
        for (int i = 0; i < c.entries; ++i)
            EXPECT_EQ(log[i], std::to_string(i));
    }
}

// A drain gives out only as many turns as there were entries when it began. Without that limit, a
// handler that queues again on each run would keep one drain going forever.
TEST(MEventProcessor, EntriesQueuedDuringADrainWaitForTheNextDrain)
{
    EventLog log;
    MEventProcessor processor;
    NotifyEvent event;
    // Only values below 3 queue a follow-up: 1 and 2 queue 11 and 12, which queue nothing, so the
    // second drain leaves the queue empty.
    Step step(log, [&](int64_t value) {
        if (value < 3)
            event.Execute(processor, Tagged(value + 10));
    });
    event.Add(&step, &Step::OnNotify);
    event.Execute(processor, Tagged(1));
    event.Execute(processor, Tagged(2));
    processor.ExecuteEvents();
    EXPECT_EQ(log, (EventLog{"1", "2"}));
    processor.ExecuteEvents();
    EXPECT_EQ(log, (EventLog{"1", "2", "11", "12"}));
}

// Entry 0 runs at depth 0 and drains again, entry 1 does the same at depth 1, and entry 2 sees
// depth 2 and just returns. Up to three drains are thus open at once on one queue, and an outer
// one must not repeat what an inner one has already run.
TEST(MEventProcessor, ANestedDrainRunsEachEntryOnce)
{
    EventLog log;
    MEventProcessor processor;
    NotifyEvent event;
    int depth = 0;
    Step step(log, [&](int64_t) {
        if (depth++ < 2)
            processor.ExecuteEvents(); // a progress bar refreshing inside a long operation
        --depth;
    });
    event.Add(&step, &Step::OnNotify);
    for (int i = 0; i < 6; ++i)
        event.Execute(processor, Tagged(i));
    processor.ExecuteEvents();
    EXPECT_EQ(log, (EventLog{"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(processor.GetQueueCount(), 0);
}

// The queue holds 1, 20 and 21 when the drain starts, which fixes three turns. The first handler
// removes 20 and 21 and appends 30, 31 and 32, so the two turns left over go to 30 and 31 while 32
// stays queued.
TEST(MEventProcessor, EntriesRemovedDuringADrainLeaveTheirTurnsToLaterOnes)
{
    EventLog log;
    MEventProcessor processor;
    NotifyEvent first, dropped, later;
    Step plain(log);
    Step dropper(log, [&](int64_t) {
        dropped.RemovePendingEvents();
        later.Execute(processor, Tagged(30));
        later.Execute(processor, Tagged(31));
        later.Execute(processor, Tagged(32));
    });
    first.Add(&dropper, &Step::OnNotify);
    dropped.Add(&plain, &Step::OnNotify);
    later.Add(&plain, &Step::OnNotify);
    first.Execute(processor, Tagged(1));
    dropped.Execute(processor, Tagged(20));
    dropped.Execute(processor, Tagged(21));
    processor.ExecuteEvents(); // three turns: first, then two of the later entries
    EXPECT_EQ(log, (EventLog{"1", "30", "31"}));
    EXPECT_EQ(processor.GetQueueCount(), 1);
}

// Records the menu choice it is given from the global queue.
class MenuWatcher : public MEventTarget
{
public:
    // The whole record is copied because the test inspects its fields after the run has ended.
    void OnMenu(MOnMenuParams& params) { seen = params; }
    MOnMenuParams seen;
};

TEST(MEventProcessor, TheGlobalProcessorCarriesMenuChoices)
{
    // The globals own the event lock, and the global processor is made on first use.
    EXPECT_EQ(&MEventSynchronizer::GetLock(), &MGlobalsInstance().EventLock);
    // Both calls must yield the same object, otherwise entries queued through one call would be
    // missed by a drain through another.
    EXPECT_EQ(&MEventProcessor::Global(), &MEventProcessor::Global());
    MEvent<MOnMenuParams> onMenu;
    MenuWatcher watcher;
    onMenu.Add(&watcher, &MenuWatcher::OnMenu);
    MOnMenuParams choice;
    choice.control = &onMenu;
    // Any distinct address will do here: the pointer is only carried through the queue and
    // compared, never dereferenced by this test.
    choice.menu = reinterpret_cast<MMenu*>(&choice);
    choice.item = &watcher;
    onMenu.Execute(MEventProcessor::Global(), choice);
    // Still null after Execute, which shows that the record was queued and not delivered at once.
    EXPECT_EQ(watcher.seen.item, nullptr);
    MEventProcessor::Global().ExecuteEvents();
    // The sender left this field unset; a queued run fills in the processor that holds the entry.
    EXPECT_EQ(watcher.seen.processor, &MEventProcessor::Global());
    EXPECT_EQ(watcher.seen.menu, choice.menu);
    EXPECT_EQ(watcher.seen.item, &watcher);
    EXPECT_EQ(watcher.seen.value, 0);
}

// Draining must not allocate either: the capacity stays 0 until something is queued.
TEST(MEventProcessor, DrainingAnEmptyQueueDoesNothing)
{
    MEventProcessor processor;
    processor.ExecuteEvents();
    EXPECT_EQ(processor.GetQueueCount(), 0);
    EXPECT_EQ(processor.GetQueueCapacity(), 0);
}

TEST(MEventProcessor, AnEventMayOutliveTheProcessorItWasQueuedOn)
{
    // The dead processor is not followed when the event later drops its records or dies.
    EventLog log;
    // Declared before the event, so the event is destroyed first and the log and target are still
    // alive at that moment.
    Step step(log);
    NotifyEvent event;
    event.Add(&step, &Step::OnNotify);
    {
        MEventProcessor processor;
        event.Execute(processor, Tagged(1));
    }
    // The processor that held record 1 is already destroyed here. Value 1 is lost with it, and the
    // event can then be queued on another processor, so the log holds only 2.
    event.RemovePendingEvents();
    MEventProcessor next;
    event.Execute(next, Tagged(2));
    next.ExecuteEvents();
    EXPECT_EQ(log, (EventLog{"2"}));
}

// --- Several threads ---------------------------------------------------------------------------

// Counts the runs of the records that one thread queues on another thread's events.
class Witness : public MEventTarget
{
public:
    // Handles both kinds of run. A null processor marks an immediate run, which must stay out of
    // queuedRuns because the senders count only queued ones. The length check would expose a text
    // damaged while its record crossed threads.
    void OnString(MOnStringParams& params)
    {
        if (params.processor != nullptr)
            ++queuedRuns;
        if (params.text.GetLength() != 70)
            ++wrongTexts;
    }
    // Plain integers are enough: only the owning thread runs this handler, and the main thread
    // reads them after joining it.
    int queuedRuns = 0;
    int wrongTexts = 0;
};

// What one thread owns: its processor, the events others may queue on it, its targets.
struct Territory
{
    static constexpr int kSharedEvents = 3;

    // Members are destroyed in reverse order, so the witness unbinds first, then the events go,
    // and the processor they were queued on goes last.
    MEventProcessor processor;
    StringEvent shared[kSharedEvents];
    Witness witness;
    // Atomic because several workers may raise it at the same time. Relaxed increments suffice,
    // since the main thread reads the total only after the joins.
    std::atomic<int> queuedByOthers{0};
};

// A target that a thread binds to its own events and destroys again while others queue them.
class Mortal : public MEventTarget
{
public:
    // Keeps a reference to the owner's processor, so a Mortal must die before its Territory;
    // RunTerritory clears them all before it returns.
    explicit Mortal(MEventProcessor& processor) : mProcessor(processor) {}
    void OnString(MOnStringParams&) { ++runs; }
    void OnNotify(MOnNotifyParams& params)
    {
        // Now and then a handler drains its own queue again, as progress updates do.
        if (params.processor != nullptr && params.value % 7 == 0)
            mProcessor.ExecuteEvents();
    }
    int runs = 0;

private:
    MEventProcessor& mProcessor;
};

// One worker's life: 20000 random operations on its own territory and its neighbours' events, then
// teardown of its targets, then draining until no worker can queue any more. It binds, unbinds,
// runs and drains only what it owns; the sole thing it does to another territory is queue on it
// and count that.
void RunTerritory(int self, std::vector<std::unique_ptr<Territory>>& territories, std::atomic<int>& finished,
                  int threads)
{
    Territory& own = *territories[self];
    // A different seed per worker gives different but repeatable operation sequences; the
    // interleaving of the threads still varies from run to run.
    std::mt19937 random(1234 + self);
    const MStringT<60> text = MStringT<60>::CreateUTF16(std::u16string(70, u'x').c_str());
    std::vector<std::unique_ptr<Mortal>> mortals;
    std::unique_ptr<NotifyEvent> shortLived;
    MOnStringParams params;
    params.text = text;

    for (int round = 0; round < 20000; ++round) {
        // Eight equally likely draws; cases 3 and 4 share a body, so queuing across threads comes
        // up twice as often as the other operations.
        switch (random() % 8) {
        case 0: { // bind a new target to some of the own events
            mortals.push_back(std::make_unique<Mortal>(own.processor));
            for (StringEvent& event : own.shared) {
                if (random() % 2 != 0)
                    event.AddAvoidDuplicates(mortals.back().get(), &Mortal::OnString);
            }
            break;
        }
        case 1: // a target dies
            // The test for an empty list also keeps the remainder below from dividing by zero.
            if (!mortals.empty())
                mortals.erase(mortals.begin() + random() % mortals.size());
            break;
        case 2: // unbind a target from one event
            // The chosen target may not be bound to the chosen event, in which case Delete has
            // nothing to remove.
            if (!mortals.empty())
                own.shared[random() % Territory::kSharedEvents].Delete(
                    mortals[random() % mortals.size()].get());
            break;
        case 3:
        case 4: { // queue on another thread's events
            // The draw can also pick this worker's own territory; such entries are counted in the
            // same way, so the totals still match.
            Territory& other = *territories[random() % threads];
            // Only a true result means that an entry was queued, so only then may the counter
            // move; the witness's queuedRuns must equal it at the end.
            if (other.shared[random() % Territory::kSharedEvents].Execute(other.processor, params))
                other.queuedByOthers.fetch_add(1, std::memory_order_relaxed);
            break;
        }
        case 5:
            own.processor.ExecuteEvents();
            break;
        case 6: // an event of its own queued, then destroyed with entries in the queue
            if (shortLived == nullptr)
                shortLived = std::make_unique<NotifyEvent>();
            if (!mortals.empty())
                shortLived->AddAvoidDuplicates(mortals.back().get(), &Mortal::OnNotify);
            shortLived->Execute(own.processor, Tagged(round));
            // One time in three the event dies right after queuing, so its destructor has to take
            // its entries off the queue. Otherwise it survives and collects more handlers and
            // entries.
            if (random() % 3 == 0)
                shortLived.reset();
            break;
        default:
            // Immediate runs reach the witness with a null processor and so leave queuedRuns
            // alone.
            own.shared[random() % Territory::kSharedEvents].ExecuteImmediately(params);
            break;
        }
    }
    shortLived.reset();
    mortals.clear();
    // Drain until every thread has stopped queuing, then once more.
    finished.fetch_add(1);
    // A worker raises the counter only after its last Execute, so once it equals the thread count
    // nothing new can arrive. An entry may still have come in after this worker's latest drain,
    // hence the final one below.
    while (finished.load() < threads) {
        own.processor.ExecuteEvents();
        std::this_thread::yield();
    }
    own.processor.ExecuteEvents();
}

TEST(MEventProcessor, ConcurrentQueueBindAndDrainWhileTargetsDie)
{
    const int threads = 4;
    std::vector<std::unique_ptr<Territory>> territories;
    // All territories exist before the first worker starts, because workers index this vector
    // without a lock and it must not grow under them.
    for (int i = 0; i < threads; ++i) {
        territories.push_back(std::make_unique<Territory>());
        for (StringEvent& event : territories.back()->shared)
            event.Add(&territories.back()->witness, &Witness::OnString);
    }
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back(RunTerritory, i, std::ref(territories), std::ref(finished), threads);
    for (std::thread& worker : workers)
        worker.join();

    for (const auto& territory : territories) {
        EXPECT_EQ(territory->processor.GetQueueCount(), 0);
        // Equality means that each entry queued from any thread ran exactly once, neither lost nor
        // repeated.
        EXPECT_EQ(territory->witness.queuedRuns, territory->queuedByOthers.load());
        EXPECT_EQ(territory->witness.wrongTexts, 0);
        // Keeps the comparison above from passing merely because nothing was queued.
        EXPECT_GT(territory->queuedByOthers.load(), 0);
        for (const StringEvent& event : territory->shared)
            EXPECT_EQ(event.GetHandlerCount(), 1); // only the witness is left
        EXPECT_EQ(territory->witness.GetRegisteredEvents().GetCount(), Territory::kSharedEvents);
    }
}

} // namespace
