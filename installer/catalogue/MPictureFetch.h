#pragma once
// Pictures a page found missing from its cache, fetched after the page is built so that the
// window shows at once and fills in as they arrive.
#include "kernel/MString.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class MBitmap;
class MControl;
class MMemoryStream;
class Vantreel;

/// Fetches a page's missing pictures on a thread of its own, one after another over one
/// connection to the download server; each is kept in the page's cache and decoded once there,
/// then handed to its control through the GUI thread's queue. Pictures that arrive before the GUI
/// thread takes them are handed over together and laid out once. The page owns it; the
/// controller stops it before its own members go.
class MPictureFetch
{
public:
    /// One missing picture.
    struct MRequest
    {
        MStringT<60> ServerPath;
        /// Fetch thread: writes the bytes into the cache and decodes them; null (the cached file
        /// then deleted) when they do not decode. May throw MException: the picture is skipped.
        std::function<std::unique_ptr<MBitmap>(MMemoryStream& fetched)> Store;
        /// GUI thread: hands the picture to its control without laying anything out, and returns
        /// the tile holding that control; null when it is gone or nothing changed.
        std::function<MControl*(std::unique_ptr<MBitmap> picture)> Show;
    };

    /// what names the fetch in the log.
    MPictureFetch(Vantreel& owner, const char* what) : mOwner(owner), mWhat(what) {}
    MPictureFetch(const MPictureFetch&) = delete;
    MPictureFetch& operator=(const MPictureFetch&) = delete;
    ~MPictureFetch() { Stop(); }

    /// Stops a fetch still running, then fetches these; nothing is started for none.
    void Start(std::vector<MRequest> requests);
    /// Stops after the picture in transfer and waits for the thread. Any thread but the fetch's.
    void Stop();
    /// The last fetch has ended (or none was started).
    [[nodiscard]] bool IsDone() const { return mDone.load(); }
    /// New connections the last fetch opened (0 before it ends).
    [[nodiscard]] long GetConnectionCount() const { return mConnections.load(); }

    /// Lays out what new pictures changed in these tiles (GUI thread): a tile whose smallest
    /// size stays places its own controls again and repaints; otherwise its window is laid out,
    /// once however many of its tiles grew.
    static void LayOutTiles(const std::vector<MControl*>& tiles);

private:
    struct MArrivals;

    // The fetch thread's body.
    void FetchAll(const std::vector<MRequest>& requests);
    // Queues a decoded picture for the GUI thread; the first one waiting posts the hand-over.
    void Arrive(const MRequest& request, std::unique_ptr<MBitmap> picture);

    Vantreel& mOwner;
    const char* mWhat;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mDone{true};
    std::atomic<long> mConnections{0};
    // Shared with the posted hand-over, which may run after a restart or after the fetch is gone.
    std::shared_ptr<MArrivals> mArrivals;
};
