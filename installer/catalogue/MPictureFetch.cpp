#include "installer/catalogue/MPictureFetch.h"

#include "graphics/MBitmap.h"
#include "gui/core/MControl.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel.h"
#include "io/MHTTPStream.h"
#include "io/MMemoryStream.h"
#include "kernel/MException.h"

#include <algorithm>
#include <mutex>
#include <utility>

struct MPictureFetch::MArrivals
{
    // A picture with the call that shows it.
    using Arrived = std::pair<std::function<MControl*(std::unique_ptr<MBitmap>)>, std::unique_ptr<MBitmap>>;

    std::mutex Lock;
    std::vector<Arrived> Waiting;
    // A hand-over is queued and has not yet taken Waiting.
    bool Posted = false;
};

void MPictureFetch::Start(std::vector<MRequest> requests)
{
    Stop();
    if (requests.empty())
        return;
    mStop = false;
    mDone = false;
    mArrivals = std::make_shared<MArrivals>();
    mConnections = 0;
    mThread = std::thread([this, requests = std::move(requests)] {
        try {
            FetchAll(requests);
        } catch (const MException& error) {
            WriteToLog(MStringT<60>(mWhat) << MStringT<60>(": ") << error.message);
        } catch (...) {
            MReportUnexpectedException("MPictureFetch::Start");
        }
        mDone = true;
    });
}

void MPictureFetch::FetchAll(const std::vector<MRequest>& requests)
{
    MHTTPStream::MConnectionShare connections;
    for (const MRequest& request : requests) {
        if (mStop.load())
            break;
        MMemoryStream fetched;
        if (!mOwner.DownloadFileShared(request.ServerPath, fetched, 1, nullptr, -1, -1, &connections)
                 .IsEmpty() ||
            fetched.GetSize() == 0)
            continue; // nothing is cached: the next start asks again
        std::unique_ptr<MBitmap> picture;
        try {
            picture = request.Store(fetched);
        } catch (const MException&) {
            continue; // not kept: the next start fetches it again
        }
        if (picture)
            Arrive(request, std::move(picture));
    }
    mConnections = connections.GetConnectionCount();
}

void MPictureFetch::Arrive(const MRequest& request, std::unique_ptr<MBitmap> picture)
{
    {
        const std::lock_guard<std::mutex> hold(mArrivals->Lock);
        mArrivals->Waiting.emplace_back(request.Show, std::move(picture));
        if (std::exchange(mArrivals->Posted, true))
            return;
    }
    // Each picture laying out the whole window again cost a first start with a hundred tiles a
    // hundred layouts: what has arrived when the GUI thread gets here goes in one.
    mOwner.PostToGui([arrivals = mArrivals] {
        std::vector<MArrivals::Arrived> taken;
        {
            const std::lock_guard<std::mutex> hold(arrivals->Lock);
            taken.swap(arrivals->Waiting);
            arrivals->Posted = false;
        }
        std::vector<MControl*> tiles;
        for (auto& [show, picture] : taken)
            if (MControl* tile = show(std::move(picture)); tile != nullptr)
                tiles.push_back(tile);
        LayOutTiles(tiles);
    });
}

void MPictureFetch::LayOutTiles(const std::vector<MControl*>& tiles)
{
    std::vector<MControl*> windows;
    for (MControl* tile : tiles) {
        MControl* window = tile->Window;
        if (window == nullptr || !window->HasFlag(MControlFlags::WindowInitialized) ||
            std::find(windows.begin(), windows.end(), window) != windows.end())
            continue;
        // Measured without laying the window out on the way; the size stays the layout's.
        const MVector2DT<int> minimal = tile->MinimalSize;
        const MVector2DT<int> size = tile->Size;
        tile->RedetectMinimalSizeAndSetSizeToMinimum(0);
        tile->Size = size;
        if (tile->MinimalSize != minimal)
            windows.push_back(window);
        else
            tile->Initialize(); // the window would give the tile the same place
    }
    for (MControl* window : windows)
        window->Initialize();
}

void MPictureFetch::Stop()
{
    mStop = true;
    if (mThread.joinable())
        mThread.join();
}
