#pragma once

#include "kernel/MArray.h"
#include "kernel/MChainList.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MFastSemaphore.h"
#include "kernel/MList.h"
#include "kernel/MLock.h"
#include "kernel/MLockerT.h"
#include "kernel/MString.h"
#include "kernel/MThread.h"

#include <atomic>
#include <cstdint>
#include <type_traits>

/// Runs short tasks on worker threads. Tasks wait in five chains, one per priority (0 lowest,
/// 4 highest), oldest first; a counting semaphore holds one count per queued task and wakes the
/// workers, each taking up to 32 tasks per wake-up. The pool owns its workers, never its queued
/// tasks (their owners keep them alive until they are idle), except that tasks still chained
/// when a pool without workers dies are deleted with it. Guards itself with its own lock.
class MThreadPool
{
public:
    class ThreadType;

    /// A piece of work. Its state changes by atomic exchange and is read without the lock: 0 idle
    /// (done), 1 queued, 2 running, 3 reserved (new, or taken by a batch but not queued yet). An
    /// owner may destroy an idle or reserved task, never a queued or running one.
    class Task : public MChainLinksT<Task>
    {
    public:
        /// Task states.
        enum State : int32_t
        {
            Idle = 0,
            Queued = 1,
            Running = 2,
            Reserved = 3,
        };

        /// Reserved, unlinked, no follow-up, next priority 2, no error.
        Task() = default;
        Task(const Task&) = delete;
        Task& operator=(const Task&) = delete;
        virtual ~Task() = default;

        /// The work; reports failures by MException only.
        virtual void ProcessTask() = 0;
        /// Whether the task may start now; not-ready tasks stay queued and are passed over.
        virtual bool IsReady() { return true; }
        /// A name for logs; the base gives the address as 16 upper-case hexadecimal digits.
        virtual MStringT<60> GetTaskName() const;

        /// Runs the task once on the calling thread (worker null outside the pool) and finishes
        /// it: failures become lines of the error text, the notify event is queued on the global
        /// processor, a follow-up is queued; the task turns idle last of all.
        void Process(MThreadPool& pool, ThreadType* worker);
        /// Returns when the task is idle: spins briefly (longer with spin set), then sleeps.
        void TaskWait(bool spin) const;
        /// Makes next the task queued when this one is done (at priority 2); throws MException
        /// "Next task already set." (code 0) when another follow-up is set.
        void SetNextTask(Task* next, int unused = 0);

        /// The current state; a snapshot when other threads work on the task.
        State GetState() const { return static_cast<State>(mState.load(std::memory_order_acquire)); }
        /// The messages of the failed runs, one per line; read once the task is idle.
        const MStringT<60>& GetErrorText() const { return mErrorText; }

        /// Queued on the global processor after each run, with the task as sender.
        MEvent<MOnNotifyParams> NotifyEvent;

    private:
        friend class MThreadPool;

        void SetState(State state);

        std::atomic<int32_t> mState{Reserved};
        Task* mNextTask = nullptr;
        int32_t mNextPriority = 2;
        int32_t mChainIndex = -1; // the chain the task stands in, -1 when none; under the pool lock
        MStringT<60> mErrorText;
    };

    /// A worker: loops taking tasks until asked to stop. Owned by its pool.
    class ThreadType final : public MThread
    {
    public:
        /// A worker of pool, not started.
        explicit ThreadType(MThreadPool& pool) : mPool(pool) {}
        /// Stops the worker and waits for its end.
        ~ThreadType() override;

    protected:
        /// Waits for work and processes up to 32 tasks per wake-up; returns 1 once stopped.
        int32_t Thread() override;

    private:
        friend class MThreadPool;

        MThreadPool& mPool;
        Task* mCurrentTask = nullptr; // guarded by the pool lock
    };

    /// The priorities of the chains.
    static constexpr int kPriorityCount = 5;

    /// No workers, no tasks.
    MThreadPool() = default;
    MThreadPool(const MThreadPool&) = delete;
    MThreadPool& operator=(const MThreadPool&) = delete;
    /// Ends the workers; deletes tasks still chained only when the pool had no workers.
    ~MThreadPool();

    /// Default worker count: the hardware threads less 2, at least 4.
    static int GetMaxThreads();
    /// The worker count for the given number of hardware threads: max(h, 6) - 2.
    static int GetMaxThreads(int hardwareThreads);

    /// (Re)creates count workers (negative: GetMaxThreads(); at most GetMaxThreads()); nothing
    /// when the pool has exactly that many.
    void Start(bool performanceCores, int count);
    /// Stops, waits for and deletes every worker.
    void DestroyThreads();
    /// Starts the system thread of every worker that has none yet.
    void CreateSystemThreads();
    /// Workers alive.
    int GetThreadCount() const { return mWorkers.GetCount(); }

    /// Queues an idle or reserved task at priority (0..4); a running task with requeue set is
    /// queued again when its run ends. False when already queued, or running without requeue.
    bool AddTask(Task& task, int priority, bool requeue);
    /// Takes a queued task out of its chain, its state unchanged; nothing when not chained.
    void RemoveTask(Task& task);
    /// Takes every queued task out of its chain, states unchanged; the tasks stay their owners'.
    void RemoveAllTasks();
    /// The first ready task of the highest non-empty priority, now running on worker; null when
    /// none is ready.
    Task* GetTaskToProcess(ThreadType& worker);
    /// Tasks queued at priority (for tests and diagnostics).
    int GetQueuedCount(int priority) const;

    /// Queues the tasks of list[first, min(last, count)) at priority, all but skip (may be null).
    template <class List>
    void AddTasks(List& list, int priority, int first, int last, Task* skip);
    /// The first queued, ready task of the list, in list order, now running; null when none.
    template <class List>
    Task* GetTaskToProcess(List& list);
    /// Runs list[first, min(last, count)) on the workers and the calling thread, calling handler
    /// (may be null) after each step on the calling thread; returns when every task is idle.
    template <class List>
    void ProcessTasks(List& list, int priority, int first, int last,
                      const MHandler<MOnNotifyParams, MEventTarget, MHandlerNoAdditionals>* handler);

private:
    using Chain = MChainListT<Task, (char)0>;

    /// Appends task to the chain of priority as queued; the caller holds the lock.
    void LinkQueued(Task& task, int priority);
    /// Unlinks task from the chain it stands in; false when in none. The caller holds the lock.
    bool Unlink(Task& task);
    /// Gives the work semaphore count counts.
    void Wake(int count);

    template <class Slot>
    static Task& AsTask(Slot& slot)
    {
        if constexpr (std::is_pointer_v<Slot>)
            return *slot;
        else
            return slot;
    }
    static int ClampRangeEnd(int last, int count) { return last < count ? last : count; }
    static void CallHandler(const MHandler<MOnNotifyParams, MEventTarget, MHandlerNoAdditionals>* handler);

    MPrivate::MArrayBase<Chain, kPriorityCount> mChains;
    mutable MLock mLock;
    MFastSemaphore mWork;
    MList<ThreadType> mWorkers;
};

// --- Templates over task lists -----------------------------------------------------------------

template <class List>
void MThreadPool::AddTasks(List& list, int priority, int first, int last, Task* skip)
{
    const int end = ClampRangeEnd(last, list.GetCount());
    int queued = 0;
    {
        const MLockerT<1> locker(mLock);
        for (int i = first; i < end; ++i) {
            Task& task = AsTask(list[i]);
            if (&task == skip)
                continue;
            LinkQueued(task, priority);
            ++queued;
        }
    }
    Wake(queued);
}

template <class List>
MThreadPool::Task* MThreadPool::GetTaskToProcess(List& list)
{
    const MLockerT<1> locker(mLock);
    for (int i = 0; i < list.GetCount(); ++i) {
        Task& task = AsTask(list[i]);
        if (task.GetState() != Task::Queued || !task.IsReady())
            continue;
        Unlink(task);
        task.SetState(Task::Running);
        return &task;
    }
    return nullptr;
}

template <class List>
void MThreadPool::ProcessTasks(List& list, int priority, int first, int last,
                               const MHandler<MOnNotifyParams, MEventTarget, MHandlerNoAdditionals>* handler)
{
    const int end = ClampRangeEnd(last, list.GetCount());
    if (first >= end)
        return;
    if (end - first == 1) {
        Task& only = AsTask(list[first]);
        only.SetState(Task::Running);
        only.Process(*this, nullptr);
        return;
    }
    for (int i = first; i < end; ++i)
        AsTask(list[i]).SetState(Task::Reserved);
    Task* firstReady = nullptr;
    for (int i = first; i < end && firstReady == nullptr; ++i) {
        if (AsTask(list[i]).IsReady())
            firstReady = &AsTask(list[i]);
    }
    if (firstReady != nullptr) {
        AddTasks(list, priority, first, end, firstReady);
        firstReady->SetState(Task::Running);
        firstReady->Process(*this, nullptr);
        CallHandler(handler);
    } else {
        AddTasks(list, priority, first, end, nullptr);
    }
    while (Task* task = GetTaskToProcess(list)) {
        task->Process(*this, nullptr);
        CallHandler(handler);
    }
    for (int i = first; i < end; ++i) {
        AsTask(list[i]).TaskWait(true);
        CallHandler(handler);
    }
}
