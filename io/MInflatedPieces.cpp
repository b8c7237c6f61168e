#include "io/MInflatedPieces.h"

#include "kernel/MVirtualMemory.h"

#include <isa-l/igzip_lib.h>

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

MInflatedPieces::MInflatedPieces(const void* data, long long size, long long limit)
    : mData(static_cast<const unsigned char*>(data)), mSize(size), mLimit(limit)
{
    constexpr long long kRingSize = (kHistory + kPieceSize) * kPieces;
    mRing = static_cast<unsigned char*>(MVirtualReserveLarge(kRingSize));
    try {
        mThread = std::thread([this] { Run(); });
    } catch (...) {
        MVirtualFree(mRing, kRingSize);
        throw;
    }
}

MInflatedPieces::~MInflatedPieces()
{
    Stop();
    MVirtualFree(mRing, (kHistory + kPieceSize) * kPieces);
}

void MInflatedPieces::Stop()
{
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mChanged.notify_all();
    if (mThread.joinable())
        mThread.join();
}

MInflatedPieces::Piece MInflatedPieces::Next()
{
    std::unique_lock<std::mutex> lock(mMutex);
    if (mTaken > mReleased) {
        mReleased = mTaken;
        mChanged.notify_all();
    }
    mChanged.wait(lock, [this] { return mMade > mTaken || mEnded; });
    if (mMade == mTaken)
        return {};
    const Piece piece{Slot(mTaken) + kHistory, mPieceSizes[mTaken % kPieces]};
    ++mTaken;
    return piece;
}

bool MInflatedPieces::Finish()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mDropping = true;
    mChanged.notify_all();
    mChanged.wait(lock, [this] { return mEnded; });
    return mSucceeded;
}

void MInflatedPieces::Run()
{
    const auto codec = std::make_unique<inflate_state>();
    isal_inflate_init(codec.get());
    codec->crc_flag = ISAL_ZLIB; // the zlib header, and the Adler-32 checked at the end
    const unsigned char* input = mData;
    long long inputLeft = mSize;
    auto feed = [&] {
        const long long count = std::min(inputLeft, 1LL << 30);
        codec->next_in = const_cast<unsigned char*>(input);
        codec->avail_in = static_cast<uint32_t>(count);
        input += count;
        inputLeft -= count;
    };
    feed();
    long long total = 0;
    bool succeeded = false;
    for (long long number = 0;; ++number) {
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mChanged.wait(lock, [&] { return mStopping || mDropping || number - mReleased < kPieces; });
            if (mStopping)
                break;
        }
        unsigned char* slot = Slot(number);
        // Matches reach back into the output before the piece: it stands right before it.
        const long long history = std::min(total, kHistory);
        if (history > 0) {
            const long long previous = (number - 1) % kPieces;
            std::memcpy(slot + kHistory - history,
                        Slot(number - 1) + kHistory + mPieceSizes[previous] - history,
                        static_cast<size_t>(history));
        }
        // One byte past the limit tells that the data goes on beyond it.
        const long long room = std::min(kPieceSize, mLimit + 1 - total);
        codec->next_out = slot + kHistory;
        codec->avail_out = static_cast<uint32_t>(room);
        int result = ISAL_DECOMP_OK;
        for (;;) {
            const uint32_t inBefore = codec->avail_in;
            const uint32_t outBefore = codec->avail_out;
            result = isal_inflate(codec.get());
            if (result != ISAL_DECOMP_OK || codec->block_state == ISAL_BLOCK_FINISH || codec->avail_out == 0)
                break;
            if (codec->avail_in == 0 && inputLeft > 0)
                feed();
            else if (codec->avail_in == inBefore && codec->avail_out == outBefore)
                break; // cut: no input left to go on with
        }
        const long long made = room - codec->avail_out;
        total += made;
        const bool finished = result == ISAL_DECOMP_OK && codec->block_state == ISAL_BLOCK_FINISH;
        const bool failed =
            total > mLimit || (!finished && (result != ISAL_DECOMP_OK || codec->avail_out != 0));
        const std::lock_guard<std::mutex> lock(mMutex);
        if (failed)
            break;
        mPieceSizes[number % kPieces] = made;
        if (made > 0)
            ++mMade;
        if (finished) {
            succeeded = true;
            break;
        }
        mChanged.notify_all();
    }
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mEnded = true;
        mSucceeded = succeeded;
    }
    mChanged.notify_all();
}
