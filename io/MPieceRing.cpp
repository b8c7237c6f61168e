#include "io/MPieceRing.h"

#include "kernel/MSystemInformation.h"
#include "kernel/MVirtualMemory.h"

#include <emmintrin.h>
#include <immintrin.h>
#include <sched.h>

#include <algorithm>
#include <cstring>

// A compressed megabyte inflates in well under a millisecond on its own; below it the thread's
// start and the hand-overs are a visible share, and settings and preset files stay on one thread.
std::atomic<long long> MPieceRing::MinimumSize = 1 << 20;

bool MPieceRing::IsWorthAThread(long long size)
{
    if (size < MinimumSize.load(std::memory_order_relaxed))
        return false;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) >= 2;
}

namespace {

constexpr long long kRingSize = (MPieceRing::kHistory + MPieceRing::kPieceSize) * MPieceRing::kPieces;
static_assert(kRingSize % kVirtualLargePageSize == 0);

/// The ring of the last load, kept for the next: a fresh ring costs page faults worth about
/// a millisecond before the first piece, as the pools keep their memory too.
std::atomic<unsigned char*> sSpareRing{nullptr};

unsigned char* TakeRing()
{
    unsigned char* ring = sSpareRing.exchange(nullptr, std::memory_order_acquire);
    return ring != nullptr ? ring : static_cast<unsigned char*>(MVirtualReserveLarge(kRingSize));
}

void GiveBackRing(unsigned char* ring)
{
    unsigned char* none = nullptr;
    if (!sSpareRing.compare_exchange_strong(none, ring, std::memory_order_release))
        MVirtualFree(ring, kRingSize);
}

bool CanFlushLines()
{
    constexpr uint32_t kCLFLUSHOPT = 1u << 23; // leaf 7, EBX
    static const bool can = (MSystemInformationBase::QueryCPUID().leaf7EBX & kCLFLUSHOPT) != 0;
    return can;
}

/// Takes the lines of size bytes at data out of every cache. A taken piece's lines stay in the
/// taking core's caches, and the maker's next write to each must first take that copy away:
/// between cores that share no cache that made a large compressed load a sixth slower than
/// fetching the lines from memory does. Where the taker is the slower thread (a file read into
/// the ring) flushing cost it about a millisecond, and the maker flushing saved it a little.
[[gnu::target("clflushopt")]] void FlushLines(const unsigned char* data, long long size)
{
    for (long long at = 0; at < size; at += 64)
        _mm_clflushopt(const_cast<unsigned char*>(data + at));
}

} // namespace

MPieceRing::MPieceRing(Faster faster)
    : mRing(TakeRing()), mMakerFlushes(faster == Faster::Maker && CanFlushLines()),
      mTakerFlushes(faster == Faster::Taker && CanFlushLines())
{}

MPieceRing::~MPieceRing()
{
    Stop();
    GiveBackRing(mRing);
}

void MPieceRing::Start()
{
    if (MakePiece())
        mThread = std::thread([this] { Run(); });
}

long long MPieceRing::WaitForChange(const std::atomic<long long>& count, long long seen)
{
    // About 50 microseconds, less than a sleeping thread takes to wake on this machine's kind.
    for (int i = 0; i < 2048; ++i) {
        const long long now = count.load(std::memory_order_acquire);
        if (now != seen)
            return now;
        _mm_pause();
    }
    count.wait(seen, std::memory_order_acquire);
    return count.load(std::memory_order_acquire);
}

void MPieceRing::Stop()
{
    mReleased.fetch_or(kStopping, std::memory_order_release);
    mReleased.notify_all();
    if (mThread.joinable())
        mThread.join();
}

void MPieceRing::ThrowFailure() const
{
    if (mFailure)
        std::rethrow_exception(mFailure);
}

MPieceRing::Piece MPieceRing::Next()
{
    if (mTaken > 0) {
        if (mTakerFlushes)
            FlushLines(Slot(mTaken - 1), kHistory + mPieceSizes[(mTaken - 1) % kPieces]);
        mReleased.store(mTaken, std::memory_order_release);
        mReleased.notify_one();
    }
    long long made = mMade.load(std::memory_order_acquire);
    while ((made & kCount) == mTaken && (made & kEnded) == 0)
        made = WaitForChange(mMade, made);
    if ((made & kCount) == mTaken) {
        ThrowFailure();
        return {};
    }
    const Piece piece{Slot(mTaken) + kHistory, mPieceSizes[mTaken % kPieces]};
    ++mTaken;
    return piece;
}

bool MPieceRing::Finish()
{
    mReleased.fetch_or(kDropping, std::memory_order_release);
    mReleased.notify_one();
    long long made = mMade.load(std::memory_order_acquire);
    while ((made & kEnded) == 0)
        made = WaitForChange(mMade, made);
    ThrowFailure();
    return mSucceeded;
}

bool MPieceRing::MakePiece()
{
    const long long number = mNumber++;
    unsigned char* slot = Slot(number);
    // Matches reach back into the output before the piece: it stands right before it.
    const long long history = std::min(mTotal, kHistory);
    if (history > 0) {
        const long long previous = (number - 1) % kPieces;
        std::memcpy(slot + kHistory - history, Slot(number - 1) + kHistory + mPieceSizes[previous] - history,
                    static_cast<size_t>(history));
    }
    long long made = 0;
    Made outcome = Made::Failed;
    try {
        outcome = Fill(slot + kHistory, kPieceSize, made);
    } catch (...) {
        mFailure = std::current_exception();
    }
    if (outcome != Made::Failed) {
        mTotal += made;
        mPieceSizes[number % kPieces] = made;
        if (mMakerFlushes)
            FlushLines(slot, kHistory + made);
        if (made > 0) {
            mMade.store(++mDelivered, std::memory_order_release);
            mMade.notify_one();
        }
        if (outcome == Made::More)
            return true;
    }
    End(outcome == Made::Last);
    return false;
}

void MPieceRing::End(bool succeeded)
{
    mSucceeded = succeeded;
    mMade.fetch_or(kEnded, std::memory_order_release);
    mMade.notify_one();
}

void MPieceRing::Run()
{
    for (;;) {
        long long released = mReleased.load(std::memory_order_acquire);
        while ((released & (kStopping | kDropping)) == 0 && mNumber - released >= kPieces) {
            mReleased.wait(released, std::memory_order_acquire);
            released = mReleased.load(std::memory_order_acquire);
        }
        if ((released & kStopping) != 0) {
            End(false);
            return;
        }
        if (!MakePiece())
            return;
    }
}
