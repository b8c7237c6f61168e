#include "io/MInflatedPieces.h"

#include "kernel/MVirtualMemory.h"

#include <isa-l/igzip_lib.h>

#include <emmintrin.h>
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <memory>

// A compressed megabyte inflates in well under a millisecond on its own; below it the thread's
// start and the hand-overs are a visible share, and settings and preset files stay on one thread.
std::atomic<long long> MInflatedPieces::MinimumSize = 1 << 20;

bool MInflatedPieces::IsWorthAThread(long long size)
{
    if (size < MinimumSize.load(std::memory_order_relaxed))
        return false;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) >= 2;
}

static_assert((MInflatedPieces::kHistory + MInflatedPieces::kPieceSize) * MInflatedPieces::kPieces %
                  kVirtualLargePageSize ==
              0);

namespace {

constexpr long long kRingSize =
    (MInflatedPieces::kHistory + MInflatedPieces::kPieceSize) * MInflatedPieces::kPieces;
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

} // namespace

MInflatedPieces::MInflatedPieces(const void* data, long long size, long long limit)
    : mLimit(limit), mInput(static_cast<const unsigned char*>(data)), mInputLeft(size)
{
    mRing = TakeRing();
    try {
        mCodec = std::make_unique<inflate_state>();
        isal_inflate_init(mCodec.get());
        mCodec->crc_flag = ISAL_ZLIB; // the zlib header, and the Adler-32 checked at the end
        Feed();
        // The first piece here, while the thread starts: the caller begins at once, and data
        // ending within it needs no thread at all.
        if (MakePiece())
            mThread = std::thread([this] { Run(); });
    } catch (...) {
        GiveBackRing(mRing);
        throw;
    }
}

MInflatedPieces::~MInflatedPieces()
{
    Stop();
    GiveBackRing(mRing);
}

long long MInflatedPieces::WaitForChange(const std::atomic<long long>& count, long long seen)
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

void MInflatedPieces::Stop()
{
    mReleased.fetch_or(kStopping, std::memory_order_release);
    mReleased.notify_all();
    if (mThread.joinable())
        mThread.join();
}

MInflatedPieces::Piece MInflatedPieces::Next()
{
    if (mTaken > 0) {
        mReleased.store(mTaken, std::memory_order_release);
        mReleased.notify_one();
    }
    long long made = mMade.load(std::memory_order_acquire);
    while ((made & kCount) == mTaken && (made & kEnded) == 0)
        made = WaitForChange(mMade, made);
    if ((made & kCount) == mTaken)
        return {};
    const Piece piece{Slot(mTaken) + kHistory, mPieceSizes[mTaken % kPieces]};
    ++mTaken;
    return piece;
}

bool MInflatedPieces::Finish()
{
    mReleased.fetch_or(kDropping, std::memory_order_release);
    mReleased.notify_one();
    long long made = mMade.load(std::memory_order_acquire);
    while ((made & kEnded) == 0)
        made = WaitForChange(mMade, made);
    return mSucceeded;
}

void MInflatedPieces::Feed()
{
    const long long count = std::min(mInputLeft, 1LL << 30);
    mCodec->next_in = const_cast<unsigned char*>(mInput);
    mCodec->avail_in = static_cast<uint32_t>(count);
    mInput += count;
    mInputLeft -= count;
}

bool MInflatedPieces::MakePiece()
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
    // One byte past the limit tells that the data goes on beyond it.
    const long long room = std::min(kPieceSize, mLimit + 1 - mTotal);
    inflate_state& codec = *mCodec;
    codec.next_out = slot + kHistory;
    codec.avail_out = static_cast<uint32_t>(room);
    int result = ISAL_DECOMP_OK;
    for (;;) {
        const uint32_t inBefore = codec.avail_in;
        const uint32_t outBefore = codec.avail_out;
        result = isal_inflate(&codec);
        if (result != ISAL_DECOMP_OK || codec.block_state == ISAL_BLOCK_FINISH || codec.avail_out == 0)
            break;
        if (codec.avail_in == 0 && mInputLeft > 0)
            Feed();
        else if (codec.avail_in == inBefore && codec.avail_out == outBefore)
            break; // cut: no input left to go on with
    }
    const long long made = room - codec.avail_out;
    mTotal += made;
    const bool finished = result == ISAL_DECOMP_OK && codec.block_state == ISAL_BLOCK_FINISH;
    const bool failed = mTotal > mLimit || (!finished && (result != ISAL_DECOMP_OK || codec.avail_out != 0));
    if (!failed) {
        mPieceSizes[number % kPieces] = made;
        if (made > 0) {
            mMade.store(++mDelivered, std::memory_order_release);
            mMade.notify_one();
        }
        if (!finished)
            return true;
    }
    End(!failed);
    return false;
}

void MInflatedPieces::End(bool succeeded)
{
    mSucceeded = succeeded;
    mMade.fetch_or(kEnded, std::memory_order_release);
    mMade.notify_one();
}

void MInflatedPieces::Run()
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
