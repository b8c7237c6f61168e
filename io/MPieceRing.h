#pragma once

#include <atomic>
#include <exception>
#include <thread>

/// Bytes made by a thread of their own (inflated, read) into a small ring of pieces that the
/// caller takes in order while the next ones are being made: a large load then takes about as
/// long as the slower of the two, and the bytes never stand in memory whole. Each piece is
/// preceded by the kHistory bytes made before it, so a caller may reach back that far from a
/// piece's start. The first piece is made by the caller while the thread starts.
class MPieceRing
{
public:
    /// Bytes kept before each piece: the inflater's whole match distance.
    static constexpr long long kHistory = 32 << 10;
    /// Bytes of a whole piece (every piece but the last is whole).
    static constexpr long long kPieceSize = (512 << 10) - kHistory;
    static constexpr int kPieces = 4;

    /// Data at least this large is worth a second thread; smaller data is done faster than the
    /// thread starts. Tests lower it to send small data this way too.
    static std::atomic<long long> MinimumSize;
    /// True when data of size bytes is worth a second thread: at least MinimumSize, and this
    /// process may run on two processors at once (on one the threads only take turns).
    static bool IsWorthAThread(long long size);

    struct Piece
    {
        const unsigned char* data = nullptr;
        long long size = 0;
    };

    MPieceRing(const MPieceRing&) = delete;
    MPieceRing& operator=(const MPieceRing&) = delete;

    /// Hands back the piece taken before and waits for the next one; an empty piece once the
    /// data has ended or failed. Throws what making the bytes threw, once the pieces before it
    /// are taken.
    Piece Next();
    /// Waits until the data has ended, dropping the pieces not taken; true when it ended whole.
    /// Throws what making the bytes threw.
    bool Finish();
    /// Stops making pieces where it stands and waits for the thread; Finish then tells false.
    void Stop();

protected:
    /// How a piece ended.
    enum class Made
    {
        More,  // whole, more follow
        Last,  // the data ended whole with it
        Failed // the data failed; the piece is not handed over
    };

    /// The thread that has time to spare, and so flushes each piece's lines from the caches
    /// for the other: the caller as it hands a piece back (the maker's next writes to the slot
    /// then need not wait for the caller's copies to go), or the maker once it has made a piece
    /// (the caller then reads it from memory, not from the maker's caches). Such copies cost
    /// the other thread most between cores that share no cache.
    enum class Faster
    {
        Maker,
        Taker
    };

    /// Takes a ring (throws MException when no memory can be had).
    explicit MPieceRing(Faster faster);
    /// Derived classes call Stop in their destructor, before their members go.
    virtual ~MPieceRing();

    /// Makes the first piece and starts the thread for the rest, unless the data ended within
    /// it. Throws std::system_error when no thread can be started.
    void Start();
    /// Writes the next bytes of the data to out, at most room of them, setting made to their
    /// count; runs on the caller until Start returns, then on the thread. An exception it
    /// throws fails the data and passes to the caller.
    virtual Made Fill(unsigned char* out, long long room, long long& made) = 0;
    /// Bytes made before the piece being made.
    long long GetMadeSize() const { return mTotal; }

private:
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
    void ThrowFailure() const;

    // Flags beside the counts: the data has ended (in mMade), nobody takes pieces any more or
    // making them is to stop (in mReleased).
    static constexpr long long kEnded = 1LL << 62;
    static constexpr long long kDropping = 1LL << 61;
    static constexpr long long kStopping = 1LL << 60;
    static constexpr long long kCount = kStopping - 1;

    unsigned char* mRing = nullptr;
    // Who flushes the pieces' lines (see Faster); neither without CLFLUSHOPT.
    bool mMakerFlushes;
    bool mTakerFlushes;
    long long mPieceSizes[kPieces] = {};
    // The producer's own.
    long long mTotal = 0;     // bytes made
    long long mNumber = 0;    // the next piece's number
    long long mDelivered = 0; // pieces handed over

    // The two threads hand over by these counts alone: a piece's bytes and size are written
    // before the count that hands it over, the outcome before kEnded.
    std::atomic<long long> mMade{0};     // pieces made, and kEnded
    std::atomic<long long> mReleased{0}; // pieces handed back, and kDropping, kStopping
    long long mTaken = 0;                // pieces handed out (the caller's own)
    bool mSucceeded = false;
    std::exception_ptr mFailure;
    std::thread mThread;
};
