#pragma once
// Verifies and writes the whole chunks of a download on a thread of its own, in order, while the
// transfer thread goes on receiving. Private to MHTTPStream.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ChunkWriter
{
public:
    using Chunk = std::vector<unsigned char>;
    /// Verifies and writes one chunk; throws on a mismatch or a failed write.
    using Step = std::function<void(const Chunk& chunk)>;

    /// A writer that runs step on every chunk added; the thread starts with the first chunk.
    explicit ChunkWriter(Step step) : mStep(std::move(step)) {}
    ChunkWriter(const ChunkWriter&) = delete;
    ChunkWriter& operator=(const ChunkWriter&) = delete;
    /// Abandons the chunks not yet written and ends the thread.
    ~ChunkWriter() { Abandon(); }

    /// Queues a chunk, waiting while kDepth chunks wait already. Rethrows the first failure.
    void Add(Chunk&& chunk);
    /// An empty buffer for the next chunk, reusing one already written where there is one.
    Chunk TakeBuffer();
    /// Waits until every queued chunk is written; rethrows the first failure.
    void Finish();
    /// Drops the queued chunks and ends the thread once the chunk in hand is done; the failure,
    /// if any, stays for Finish.
    void Abandon();
    /// True once a step failed; no chunk is written after it.
    bool HasFailed();

private:
    static constexpr size_t kDepth = 4;

    void Run();
    void RethrowFailure();

    Step mStep;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<Chunk> mQueue;
    std::vector<Chunk> mSpare;
    bool mBusy = false;
    bool mStopping = false;
    std::exception_ptr mFailure;
    std::thread mThread;
};

inline void ChunkWriter::Add(Chunk&& chunk)
{
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mQueue.size() < kDepth || mFailure; });
    RethrowFailure();
    mQueue.push_back(std::move(chunk));
    if (!mThread.joinable())
        mThread = std::thread([this] { Run(); });
    mChanged.notify_all();
}

inline ChunkWriter::Chunk ChunkWriter::TakeBuffer()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    if (mSpare.empty())
        return {};
    Chunk buffer = std::move(mSpare.back());
    mSpare.pop_back();
    buffer.clear();
    return buffer;
}

inline void ChunkWriter::Finish()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return (mQueue.empty() && !mBusy) || mFailure; });
    RethrowFailure();
}

inline void ChunkWriter::Abandon()
{
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
        mQueue.clear();
    }
    mChanged.notify_all();
    if (mThread.joinable())
        mThread.join();
    const std::lock_guard<std::mutex> lock(mMutex);
    mStopping = false;
}

inline bool ChunkWriter::HasFailed()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<bool>(mFailure);
}

inline void ChunkWriter::RethrowFailure()
{
    if (mFailure)
        std::rethrow_exception(mFailure);
}

inline void ChunkWriter::Run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mChanged.wait(lock, [this] { return !mQueue.empty() || mStopping; });
        if (mStopping || mFailure)
            return;
        Chunk chunk = std::move(mQueue.front());
        mQueue.pop_front();
        mBusy = true;
        lock.unlock();
        std::exception_ptr failure;
        try {
            mStep(chunk);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        mBusy = false;
        if (failure) {
            // Nothing after a failed chunk may reach the file.
            mFailure = failure;
            mQueue.clear();
        }
        mSpare.push_back(std::move(chunk));
        mChanged.notify_all();
        if (mFailure)
            return;
    }
}
