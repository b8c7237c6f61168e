#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

/// zlib data held in memory, inflated by a thread of its own into a small ring of pieces that
/// the caller takes in order while the next ones are being inflated: a large load then takes
/// about as long as the slower of the two, and the inflated bytes never stand in memory whole.
/// Each piece is preceded by the kHistory bytes inflated before it (the inflater reads its
/// matches back from there), so a caller may reach back that far from a piece's start.
class MInflatedPieces
{
public:
    /// Bytes kept before each piece: the inflater's whole match distance.
    static constexpr long long kHistory = 32 << 10;
    /// Bytes of a whole piece (every piece but the last is whole).
    static constexpr long long kPieceSize = (512 << 10) - kHistory;
    static constexpr int kPieces = 4;

    /// Compressed data at least this large is worth a second thread; smaller data inflates whole
    /// faster than the thread starts. Tests lower it to send small data this way too.
    static std::atomic<long long> MinimumSize;
    /// True when data of size bytes is worth a second thread: at least MinimumSize, and this
    /// process may run on two processors at once (on one the threads only take turns).
    static bool IsWorthAThread(long long size);

    struct Piece
    {
        const unsigned char* data = nullptr;
        long long size = 0;
    };

    /// Starts inflating the zlib data at data (bytes after its end are left alone); at most
    /// limit bytes may come out of it. The data must outlive this object. Throws
    /// std::system_error when no thread can be started, MException when no memory can be had.
    MInflatedPieces(const void* data, long long size, long long limit);
    /// Stops the inflation where it stands and waits for the thread.
    ~MInflatedPieces();
    MInflatedPieces(const MInflatedPieces&) = delete;
    MInflatedPieces& operator=(const MInflatedPieces&) = delete;

    /// Hands back the piece taken before and waits for the next one; an empty piece once the
    /// data has ended or failed.
    Piece Next();
    /// Waits until the inflation has ended, dropping the pieces not taken; true when the data
    /// was whole zlib data (its checksum right) inflating to at most limit bytes.
    bool Finish();
    /// Stops the inflation where it stands and waits for the thread; Finish then tells false.
    void Stop();

private:
    void Run();
    unsigned char* Slot(long long number) const
    {
        return mRing + (number % kPieces) * (kHistory + kPieceSize);
    }

    const unsigned char* mData;
    long long mSize;
    long long mLimit;
    unsigned char* mRing = nullptr;
    long long mPieceSizes[kPieces] = {};

    std::mutex mMutex;
    std::condition_variable mChanged;
    long long mMade = 0;     // pieces inflated
    long long mTaken = 0;    // pieces handed out
    long long mReleased = 0; // pieces handed back
    bool mEnded = false;     // no piece follows mMade
    bool mSucceeded = false;
    bool mDropping = false; // nobody takes pieces any more
    bool mStopping = false;
    std::thread mThread;
};
