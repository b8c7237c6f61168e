#include "kernel/MThread.h"

#include "kernel/MKeywordResolver.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"

#include <unistd.h>

const char* const MThread::Priority::Names[7] = {"Idle", "Lowest",  "Low",     "Normal",
                                                 "High", "Highest", "Critical"};

int MThread::Priority::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<7, Names>(text);
}

namespace {

void* StartProcedure(void* thread)
{
    MThreadProc(thread);
    return nullptr;
}

} // namespace

MThread::MThread() = default;

MThread::~MThread()
{
    const MLockerT<1> locker(mLock);
    if (!mHasSystemThread)
        return;
    mStopCounter.fetch_add(1, std::memory_order_acq_rel);
    mWake.Exit(1);
    // The procedure sees the stop request at its start or the body at its next check; a body
    // that ignores it keeps us waiting here.
    pthread_join(mSystemThread, nullptr);
    mHasSystemThread = false;
}

void MThread::Run()
{
    const MLockerT<1> locker(mLock);
    // A procedure that has ended is joined, so the run gets a system thread of its own; one
    // still under way (waiting for its start, or in its body) is the one that runs.
    if (mHasSystemThread)
        JoinIfEnded(false);
    mExitCode.store(kRunning, std::memory_order_release);
    mStopCounter.exchange(0, std::memory_order_acq_rel);
    CreateSystemThread();
    mWake.Exit(1);
}

void MThread::CreateSystemThread()
{
    const MLockerT<1> locker(mLock);
    if (mHasSystemThread)
        return;
    // Free now, since no procedure is under way; held for the new one until its last step, so a
    // WaitFor right after Run cannot mistake a thread that has yet to start for one that ended.
    mFinish.Enter(true, 1, false);
    const int result = pthread_create(&mSystemThread, nullptr, &StartProcedure, this);
    if (result != 0) {
        mFinish.Exit(1);
        if (mExitCode.load(std::memory_order_relaxed) == kRunning)
            mExitCode.store(kNotStarted, std::memory_order_release);
        throw MException("", MStringFormatter("Could not create a thread (error {0}).").arg(result), 0);
    }
    mHasSystemThread = true;
}

void MThread::Stop()
{
    mStopCounter.fetch_add(1, std::memory_order_acq_rel);
    mWake.Exit(1);
}

bool MThread::WaitFor(int wait)
{
    if (!mHasSystemThread)
        return true;
    const int32_t exitCode = GetExitCode();
    if (exitCode == kNotStarted)
        return true; // created but never run: it waits for its start signal
    if (exitCode != kRunning) {
        // The body has returned and the procedure gives its semaphore back at once.
        JoinIfEnded(true);
        return true;
    }
    if (!JoinIfEnded(wait != 0))
        return false;
    if (GetExitCode() != kRunning)
        return true; // the body's result
    // Ended without storing a result: stopped before the body, or ended by an exception.
    mExitCode.store(kNotStarted, std::memory_order_release);
    mStopCounter.exchange(0, std::memory_order_acq_rel);
    return true;
}

bool MThread::JoinIfEnded(bool wait)
{
    if (!mFinish.Enter(wait, 1, false))
        return false;
    mFinish.Exit(1);
    pthread_join(mSystemThread, nullptr);
    mHasSystemThread = false;
    return true;
}

void MThread::Sleep(int milliseconds)
{
    usleep(static_cast<useconds_t>(milliseconds) * 1000);
}

int32_t MThread::Thread()
{
    return mBody ? mBody() : -1;
}

int MThreadProc(void* argument)
{
    if (argument == nullptr)
        return 0;
    MThread& thread = *static_cast<MThread*>(argument);
    // Gives the finish semaphore back as the procedure's very last touch of the object: the
    // owner may destroy it as soon as WaitFor has seen the end.
    struct FinishReleaser
    {
        MSemaphore& finish;
        ~FinishReleaser() { finish.Exit(1); }
    } const releaser{thread.mFinish};
    try {
        thread.mWake.Enter(true, 1, false);
        if (thread.GetStopCounter() > 0)
            return 0;
        int32_t result;
        try {
            thread.StartEvent.ExecuteImmediately({nullptr, &thread});
            result = thread.Thread();
        } catch (const MException&) {
            result = -1;
        }
        thread.FinishThread();
        if (thread.mProcessor != nullptr)
            thread.EndEvent.Execute(*thread.mProcessor, {nullptr, &thread});
        thread.mExitCode.store(result, std::memory_order_release);
        return result;
    } catch (const MException&) {
        return 0;
    } catch (...) {
        MReportUnexpectedException("MThreadProc");
        return 0;
    }
}
