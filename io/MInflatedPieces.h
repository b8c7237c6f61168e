#pragma once

#include <atomic>
#include <memory>
#include <thread>

struct inflate_state;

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
    void Feed();
    /// Inflates the next piece and hands it over; false once the data has ended or failed.
    bool MakePiece();
    void End(bool succeeded);
    void Run();
    unsigned char* Slot(long long number) const
    {
        return mRing + (number % kPieces) * (kHistory + kPieceSize);
    }

    /// Waits until the producer's count differs from seen; spins a little first, since the
    /// other thread is usually about to deliver and waking a sleeping thread takes long.
    static long long WaitForChange(const std::atomic<long long>& count, long long seen);

    // Flags beside the counts: the inflation has ended (in mMade), nobody takes pieces any
    // more or the inflation is to stop (in mReleased).
    static constexpr long long kEnded = 1LL << 62;
    static constexpr long long kDropping = 1LL << 61;
    static constexpr long long kStopping = 1LL << 60;
    static constexpr long long kCount = kStopping - 1;

    long long mLimit;
    // The inflater's own, the caller's until the thread starts.
    std::unique_ptr<inflate_state> mCodec;
    const unsigned char* mInput;
    long long mInputLeft;
    long long mTotal = 0;     // bytes inflated
    long long mNumber = 0;    // the next piece's number
    long long mDelivered = 0; // pieces handed over
    unsigned char* mRing = nullptr;
    long long mPieceSizes[kPieces] = {};

    // The two threads hand over by these counts alone: a piece's bytes and size are written
    // before the count that hands it over.
    std::atomic<long long> mMade{0};     // pieces inflated, and kEnded
    std::atomic<long long> mReleased{0}; // pieces handed back, and kDropping, kStopping
    long long mTaken = 0;                // pieces handed out (the caller's own)
    bool mSucceeded = false;             // written before kEnded
    std::thread mThread;
};
