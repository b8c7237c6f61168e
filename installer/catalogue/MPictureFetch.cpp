#include "installer/catalogue/MPictureFetch.h"

#include "graphics/MBitmap.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel.h"
#include "io/MHTTPStream.h"
#include "io/MMemoryStream.h"
#include "kernel/MException.h"

void MPictureFetch::Start(std::vector<MRequest> requests)
{
    Stop();
    if (requests.empty())
        return;
    mStop = false;
    mDone = false;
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
        std::shared_ptr<MBitmap> picture;
        try {
            picture = request.Store(fetched);
        } catch (const MException&) {
            continue; // not kept: the next start fetches it again
        }
        if (!picture)
            continue;
        // std::function wants a copyable call: the picture rides in a shared pointer.
        mOwner.PostToGui(
            [show = request.Show, picture] { show(std::make_unique<MBitmap>(std::move(*picture))); });
    }
    mConnections = connections.GetConnectionCount();
}

void MPictureFetch::Stop()
{
    mStop = true;
    if (mThread.joinable())
        mThread.join();
}
