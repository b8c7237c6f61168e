/*
 * Checks that MLockerT enters a synchronizer when constructed and leaves it when destroyed, with
 * the same mode. A recorder stands in for the lock where the exact arguments and order of calls
 * matter, and a real MLock shows the effect on ownership between threads. A failed Enter must
 * surface as an MException and must not be followed by an Exit.
 */
#include "kernel/MLockerT.h"

#include "kernel/MLock.h"

#include "tests/kernel/TestStrings.h"
#include "tests/kernel/TestThreads.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// Records every call; Enter answers as told.
class RecordingSynchronizer final : public MSynchronizer
{
public:
    struct Call
    {
        bool enter;
        bool wait;
        int mode;
        bool spin;
        // Lets EXPECT_EQ compare whole call lists, order included.
        bool operator==(const Call&) const = default;
    };

    bool Enter(bool wait, int mode, bool spin) override
    {
        calls.push_back({true, wait, mode, spin});
        return succeed;
    }
    // Exit has no wait or spin argument, so both are recorded as false.
    void Exit(int mode) override { calls.push_back({false, false, mode, false}); }

    // When false, Enter still records the call but reports failure.
    bool succeed = true;
    std::vector<Call> calls;
};

using Call = RecordingSynchronizer::Call;

TEST(MLockerT, EntersWithoutSpinAndLeavesWithTheSameMode)
{
    RecordingSynchronizer synchronizer;
    {
        MLockerT<1> exclusive(synchronizer);
        MLockerT<0> shared(&synchronizer, true, 0);
        MLockerT<1> chosen(&synchronizer, false, 7);
    }
    // The template argument is the mode used when none is passed; the explicit 7 overrides it.
    // Locals are destroyed in reverse order, so the exits run 7, 0, 1.
    const std::vector<Call> expected = {
        {true, true, 1, false},   {true, true, 0, false},   {true, false, 7, false},
        {false, false, 7, false}, {false, false, 0, false}, {false, false, 1, false},
    };
    EXPECT_EQ(synchronizer.calls, expected);
}

TEST(MLockerT, NullSynchronizerHoldsNothing)
{
    {
        MLockerT<1> exclusive(static_cast<MSynchronizer*>(nullptr));
        MLockerT<0> shared(static_cast<MSynchronizer*>(nullptr), true, 0);
    }
    SUCCEED();
}

TEST(MLockerT, ThrowsCouldNotAcquireLockAndHoldsNothing)
{
    RecordingSynchronizer synchronizer;
    synchronizer.succeed = false;
    try {
        MLockerT<1> locker(synchronizer, false, 1);
        FAIL() << "no exception";
    } catch (const MException& e) {
        EXPECT_TRUE(e.title.IsEmpty());
        EXPECT_EQ(ToU16(e.message), u"Could not acquire lock.");
        EXPECT_EQ(e.code, 0);
    }
    // An assertion that ends the test, because the next line reads element 0.
    ASSERT_EQ(synchronizer.calls.size(), 1u); // no Exit for the failed hold
    EXPECT_TRUE(synchronizer.calls[0].enter);
}

TEST(MLockerT, FailsOnALockHeldByAnotherThreadWithoutWaiting)
{
    MLock lock;
    TestActor holder;
    ASSERT_TRUE(holder.Run([&] { return lock.Enter(true, 1, false); }));
    // Must not wait: the holder leaves only in the next statement, so a waiting locker would hang
    // the test.
    EXPECT_THROW({ MLockerT<1> locker(lock, false, 1); }, MException);
    holder.Run([&] { lock.Exit(1); });
    {
        MLockerT<1> locker(lock);
        EXPECT_TRUE(lock.IsOwnedByCurrentThread());
    }
    EXPECT_FALSE(lock.IsOwnedByCurrentThread());
}

} // namespace
