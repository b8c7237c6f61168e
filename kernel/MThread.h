#pragma once

#include "kernel/MEvent.h"
#include "kernel/MLock.h"
#include "kernel/MSemaphore.h"
#include "kernel/MSignal.h"
#include "kernel/MString.h"

#include <atomic>
#include <cstdint>
#include <functional>

#include <pthread.h>

class MThread;

/// The record of a thread's start and end events.
struct MOnThreadNotifyParams
{
    /// The processor when the handlers run from its queue; null when they run at once.
    MEventProcessor* processor = nullptr;
    /// The thread that raises the event.
    MThread* thread = nullptr;
};

/// Runs the thread object's body on its system thread: waits for the start signal, runs the
/// start event, the body and FinishThread, queues the end event. Returns the exit code; 0 for
/// a null argument, a stop requested before the start, or an exception outside the body.
int MThreadProc(void* thread);

/// The base of every thread the system starts. A subclass overrides Thread() (and may override
/// FinishThread()); the owner starts it with Run(), asks it to stop with Stop(), waits with
/// WaitFor() and destroys it. The owner's members (Run, Stop, WaitFor, destructor) are called
/// by one thread at a time. A subclass whose body touches its own members must stop and wait
/// for the thread in its own destructor, before those members die; ~MThread then only joins.
class MThread
{
public:
    /// The priorities that settings can carry; no thread applies them.
    struct Priority
    {
        enum Enum : int32_t
        {
            Idle = 0,
            Lowest = 1,
            Low = 2,
            Normal = 3,
            High = 4,
            Highest = 5,
            Critical = 6,
        };
        /// "Idle" to "Critical" in value order.
        static const char* const Names[7];
        /// The value named by text (ASCII case ignored), -1 when none.
        static int ParseString(const MStringT<60>& text);
        /// ParseString, found through the enum's type (MXmlItem::GetAttributeEnum).
        friend int ParseEnumName(Enum, const MStringT<60>& text) { return ParseString(text); }
    };

    /// Exit code of a thread never started, or reset by WaitFor.
    static constexpr int32_t kNotStarted = -2147483647;
    /// Exit code from Run until the body has returned.
    static constexpr int32_t kRunning = -2147483647 - 1;

    /// Not started: no system thread, no stop request, no processor, empty events.
    MThread();
    MThread(const MThread&) = delete;
    MThread& operator=(const MThread&) = delete;
    /// Asks a thread still there to stop and joins it.
    virtual ~MThread();

    /// Starts the body on a system thread of its own; clears earlier stop requests. A run
    /// that has ended is joined first. Throws MException (code 0) when the system refuses
    /// the thread.
    void Run();
    /// Creates the system thread, waiting for the start signal, when there is none; throws
    /// MException (code 0) when the system refuses it.
    void CreateSystemThread();
    /// Counts one more stop request and wakes the thread; does not wait.
    void Stop();
    /// Waits for the end of the run, without limit when wait is non-zero, else only looks.
    /// True when the thread is not running (any more); an ended system thread is joined.
    bool WaitFor(int wait);

    /// True from Run until the body has returned (also while a stopped run awaits WaitFor).
    bool IsRunning() const { return GetExitCode() == kRunning; }
    /// kNotStarted, kRunning, or the body's result (-1 after an MException).
    int32_t GetExitCode() const { return mExitCode.load(std::memory_order_acquire); }
    /// Stop requests since Run; a body ends once this is above 0.
    int32_t GetStopCounter() const { return mStopCounter.load(std::memory_order_acquire); }

    /// Sets the body that the base Thread() calls; set before Run.
    void SetBody(std::function<int32_t()> body) { mBody = std::move(body); }
    /// Sets the processor the end event is queued on (null: none; borrowed, must outlive runs).
    void SetEventProcessor(MEventProcessor* processor) { mProcessor = processor; }
    /// Asks for the performance cores; Linux has no quality-of-service classes, so it is kept
    /// only for settings that carry it.
    void SetPerformanceCores(bool performanceCores) { mPerformanceCores = performanceCores; }
    /// Whether the thread asked for the performance cores.
    bool GetPerformanceCores() const { return mPerformanceCores; }

    /// Suspends the calling thread for the given milliseconds.
    static void Sleep(int milliseconds);

    /// Run at once on the new thread before the body.
    MEvent<MOnThreadNotifyParams> StartEvent;
    /// Queued on the event processor, when one is set, after the body and FinishThread.
    MEvent<MOnThreadNotifyParams> EndEvent;

protected:
    /// The body, on the new thread; the base calls the body function, -1 when none is set.
    virtual int32_t Thread();
    /// Runs on the new thread after the body; the base does nothing.
    virtual void FinishThread() {}

private:
    friend int MThreadProc(void* thread);

    /// Joins the ended system thread and forgets it, when its procedure has ended.
    bool JoinIfEnded(bool wait);

    pthread_t mSystemThread{};
    bool mHasSystemThread = false;
    MSignal mWake;
    std::atomic<int32_t> mExitCode{kNotStarted};
    std::function<int32_t()> mBody;
    std::atomic<int32_t> mStopCounter{0};
    MLock mLock;
    // Free while no procedure is under way: taken on the owner's side when the system thread is
    // created, given back by the procedure as its very last step.
    MSemaphore mFinish{1};
    MEventProcessor* mProcessor = nullptr;
    bool mPerformanceCores = false;
};
