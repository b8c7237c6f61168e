#pragma once

#include "kernel/MSpinLock.h"
#include "kernel/MSynchronizer.h"
#include "kernel/MThreadCounter.h"

#include <atomic>
#include <cstdint>

/// Reader-writer lock with recursion and writer preference: mode 0 enters shared, any other
/// mode exclusive. Holds are owned by threads. The writer may also enter shared and again
/// exclusive; the only reader may also enter exclusive (and must then leave both holds). While
/// a writer waits, new readers do not enter without waiting and waiting readers defer to it in
/// half of their tests, so writers are preferred and readers not starved. Waiters back off
/// with pauses, then yield (spin flag false) or spin longer (true), then sleep until a hold ends.
class MRWLock final : public MSynchronizer
{
public:
    /// A free lock.
    MRWLock() = default;
    MRWLock(const MRWLock&) = delete;
    MRWLock& operator=(const MRWLock&) = delete;
    /// Releases the reader table.
    ~MRWLock() = default;

    /// Enters shared (mode 0) or exclusively. Without wait it tries once, changes nothing when
    /// it fails and returns false; a shared try also fails while a writer waits, unless the
    /// caller reads already.
    bool Enter(bool wait, int mode, bool spin) override;
    /// Leaves one hold of the mode; a shared Exit by a thread that does not read does nothing.
    void Exit(int mode) override;

    /// The calling thread's shared hold count (for assertions and tests).
    int GetReadCount() const;
    /// True when the calling thread holds the lock exclusively.
    bool IsWrittenByCurrentThread() const;

private:
    bool EnterExclusive(uint32_t self, bool wait, bool spin);
    bool EnterShared(uint32_t self, bool wait, bool spin);
    /// Under the spin word: no writer, and no reader but the caller.
    bool IsFreeForWriter(uint32_t self) const;
    /// Under the spin word: no writer, and the caller may pass waiting writers at this attempt.
    bool IsFreeForReader(uint32_t self, uint32_t attempt) const;
    /// One back-off pass over test; true as soon as a test passes.
    template <class Test>
    bool BackOff(Test&& test, bool spin);
    /// Sleeps until some hold ends, unless mayProceed() already says the hold it waits for ended.
    template <class Check>
    void SleepUntilRelease(Check&& mayProceed);
    /// Wakes the sleepers after a hold has ended.
    void NotifyRelease();

    mutable MSpinLock mSpin;
    MThreadCounter mReaders;
    std::atomic<int32_t> mWriterRecursion{0};
    std::atomic<int32_t> mWaitingWriters{0};
    std::atomic<uint32_t> mWriter{0};
    // Raised after every hold that ends; sleepers wait on it.
    std::atomic<uint32_t> mReleases{0};
    std::atomic<int32_t> mSleepers{0};
};
