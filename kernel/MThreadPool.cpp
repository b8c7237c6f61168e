#include "kernel/MThreadPool.h"

#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "kernel/detail/MFutex.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <memory>
#include <thread>

#include <sched.h>

namespace {

constexpr int kTasksPerWakeUp = 32;

// Where batch callers sleep while a long task runs. The word lives for the whole process, so a
// task that turns idle never touches its own memory again to wake them: its owner may already
// have deleted it.
std::atomic<uint32_t> sIdleEpoch{0};
std::atomic<int32_t> sIdleSleepers{0};

// One stage of the back-off in TaskWait: looks at the state count times, pausing pauses times
// before each look. True when it found the task idle.
bool SpinUntilIdle(const std::atomic<int32_t>& state, int count, int pauses)
{
    for (int i = 0; i < count; ++i) {
        for (int p = 0; p < pauses; ++p)
            MPrivate::CpuPause();
        if (state.load(std::memory_order_acquire) == MThreadPool::Task::Idle)
            return true;
    }
    return false;
}

} // namespace

// --- Task --------------------------------------------------------------------------------------

MStringT<60> MThreadPool::Task::GetTaskName() const
{
    MStringT<60> name;
    name.InitializeUInt(reinterpret_cast<uintptr_t>(this), 16, 16, '0');
    return name;
}

void MThreadPool::Task::SetState(State state)
{
    mState.exchange(state, std::memory_order_seq_cst);
    if (state == Idle && sIdleSleepers.load(std::memory_order_seq_cst) > 0) {
        sIdleEpoch.fetch_add(1, std::memory_order_seq_cst);
        MPrivate::FutexWake(sIdleEpoch, INT32_MAX);
    }
}

void MThreadPool::Task::SetNextTask(Task* next, int /*unused*/)
{
    if (mNextTask == next)
        return;
    if (mNextTask != nullptr)
        throw MException("", "Next task already set.", 0);
    mNextTask = next;
    mNextPriority = 2;
}

void MThreadPool::Task::Process(MThreadPool& pool, ThreadType* worker)
{
    try {
        ProcessTask();
    } catch (const MException& exception) {
        if (!mErrorText.IsEmpty())
            mErrorText.AppendCharacters(10, 1);
        mErrorText << exception.message;
    } catch (...) {
        // Anything else would leave the task running for ever and its batch waiting.
        const MStringT<60> report = MStringFormatter("SYSTEM EXCEPTION! {0}")
                                        .arg(MStringT<60>("MThreadPool::Task::Process"))
                                        .GetText();
        if (!mErrorText.IsEmpty())
            mErrorText.AppendCharacters(10, 1);
        mErrorText << report;
        MFATALEXCEPTION(report);
    }
    Task* followUp;
    {
        const MLockerT<1> locker(pool.mLock);
        if (worker != nullptr)
            worker->mCurrentTask = nullptr;
        followUp = std::exchange(mNextTask, nullptr);
    }
    NotifyEvent.Execute(MEventProcessor::Global(), {nullptr, this, 0});
    if (followUp == this) {
        // Asked to run again while it ran: it goes straight back to the queue, never idle.
        {
            const MLockerT<1> locker(pool.mLock);
            pool.LinkQueued(*this, mNextPriority);
        }
        pool.Wake(1);
        return;
    }
    if (followUp != nullptr)
        pool.AddTask(*followUp, mNextPriority, true);
    // Last: once idle, the owner may delete the task.
    SetState(Idle);
}

void MThreadPool::Task::TaskWait(bool spin) const
{
    if (SpinUntilIdle(mState, 64, 0) || SpinUntilIdle(mState, 256, 1) || SpinUntilIdle(mState, 256, 4))
        return;
    if (spin) {
        if (SpinUntilIdle(mState, 256, 16))
            return;
    } else {
        sched_yield();
    }
    // Long tasks: sleep until a task turns idle instead of taking a core from the workers. The
    // sleeper count and the state are read in opposite orders on both sides (sequentially
    // consistent), so either the setter sees a sleeper or the sleeper sees the idle state.
    sIdleSleepers.fetch_add(1, std::memory_order_seq_cst);
    for (;;) {
        const uint32_t epoch = sIdleEpoch.load(std::memory_order_seq_cst);
        if (mState.load(std::memory_order_seq_cst) == Idle)
            break;
        MPrivate::FutexWait(sIdleEpoch, epoch);
    }
    sIdleSleepers.fetch_sub(1, std::memory_order_seq_cst);
}

// --- Worker ------------------------------------------------------------------------------------

MThreadPool::ThreadType::~ThreadType()
{
    // The body runs on this object: end it before the members go. The pool stops its workers
    // first; this only guards a worker that still waits for work.
    Stop();
    while (!WaitFor(0)) {
        mPool.Wake(1);
        MThread::Sleep(1);
    }
}

int32_t MThreadPool::ThreadType::Thread()
{
    while (GetStopCounter() <= 0) {
        try {
            if (!mPool.mWork.Enter(true, 1, false))
                continue;
            if (GetStopCounter() > 0)
                break;
            for (int i = 0; i < kTasksPerWakeUp; ++i) {
                Task* task = mPool.GetTaskToProcess(*this);
                if (task == nullptr)
                    break;
                task->Process(mPool, this);
            }
        } catch (const MException&) {
            // A failure outside a task leaves the worker looking for more.
        }
    }
    return 1;
}

// --- Pool --------------------------------------------------------------------------------------

MThreadPool::~MThreadPool()
{
    if (mWorkers.GetCount() > 0) {
        DestroyThreads();
        // Tasks still queued belong to their owners.
        RemoveAllTasks();
    }
    // The chains delete what is left, priority 4 first.
}

int MThreadPool::GetMaxThreads(int hardwareThreads)
{
    return std::max(hardwareThreads, 6) - 2;
}

int MThreadPool::GetMaxThreads()
{
    return GetMaxThreads(static_cast<int>(std::thread::hardware_concurrency()));
}

void MThreadPool::Start(bool performanceCores, int count)
{
    const int maximum = GetMaxThreads();
    if (count < 0 || count > maximum)
        count = maximum;
    if (mWorkers.GetCount() == count)
        return;
    DestroyThreads();
    for (int i = 0; i < count; ++i) {
        auto worker = std::make_unique<ThreadType>(*this);
        worker->SetPerformanceCores(performanceCores);
        worker->Run();
        mWorkers.Add(worker.release());
    }
    CreateSystemThreads();
}

void MThreadPool::CreateSystemThreads()
{
    for (ThreadType* worker : mWorkers)
        worker->CreateSystemThread();
}

void MThreadPool::RemoveAllTasks()
{
    const MLockerT<1> locker(mLock);
    for (int p = 0; p < kPriorityCount; ++p) {
        while (Task* task = mChains[p].GetFirst())
            Unlink(*task);
    }
}

void MThreadPool::DestroyThreads()
{
    if (mWorkers.GetCount() == 0)
        return;
    for (ThreadType* worker : mWorkers)
        worker->Stop();
    Wake(mWorkers.GetCount());
    for (ThreadType* worker : mWorkers)
        worker->WaitFor(1);
    mWorkers.Clear();
}

bool MThreadPool::AddTask(Task& task, int priority, bool requeue)
{
    {
        const MLockerT<1> locker(mLock);
        switch (task.GetState()) {
        case Task::Queued:
            return false;
        case Task::Running:
            if (!requeue)
                return false;
            task.SetNextTask(&task);
            return true;
        default:
            LinkQueued(task, priority);
        }
    }
    Wake(1);
    return true;
}

void MThreadPool::RemoveTask(Task& task)
{
    const MLockerT<1> locker(mLock);
    Unlink(task);
}

MThreadPool::Task* MThreadPool::GetTaskToProcess(ThreadType& worker)
{
    bool anyQueued = false;
    {
        const MLockerT<1> locker(mLock);
        for (int p = kPriorityCount - 1; p >= 0; --p) {
            for (Task* task = mChains[p].GetFirst(); task != nullptr; task = task->GetNext()) {
                if (!task->IsReady())
                    continue;
                Unlink(*task);
                worker.mCurrentTask = task;
                task->SetState(Task::Running);
                return task;
            }
            anyQueued = anyQueued || !mChains[p].IsEmpty();
        }
    }
    // Only tasks that are not ready: hand the count on so that a worker looks again.
    if (anyQueued)
        Wake(1);
    return nullptr;
}

int MThreadPool::GetQueuedCount(int priority) const
{
    const MLockerT<1> locker(mLock);
    return mChains[priority].GetCount();
}

void MThreadPool::LinkQueued(Task& task, int priority)
{
    assert(priority >= 0 && priority < kPriorityCount && "priority out of range");
    assert(task.mChainIndex < 0 && "task already chained");
    task.SetState(Task::Queued);
    task.mChainIndex = priority;
    mChains[priority].Append(std::unique_ptr<Task>(&task));
}

bool MThreadPool::Unlink(Task& task)
{
    if (task.mChainIndex < 0)
        return false;
    // The chain only holds the task; its owner keeps it.
    [[maybe_unused]] Task* released = mChains[task.mChainIndex].Detach(task).release();
    task.mChainIndex = -1;
    return true;
}

void MThreadPool::Wake(int count)
{
    for (int i = 0; i < count; ++i)
        mWork.Exit(1);
}

void MThreadPool::CallHandler(const MHandler<MOnNotifyParams, MEventTarget, MHandlerNoAdditionals>* handler)
{
    if (handler == nullptr || handler->target == nullptr)
        return;
    MOnNotifyParams params;
    handler->Call(params);
}
