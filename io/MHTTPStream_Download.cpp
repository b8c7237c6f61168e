// Verified, resumable downloads into a file, and the progress callback.
#include "io/MHTTPStream.h"

#include "io/MFile.h"
#include "io/MFileMode.h"
#include "io/MMD5Stream.h"
#include "io/MPathFormat.h"
#include "io/detail/ChunkWriter.h"
#include "io/detail/CurlHandle.h"
#include "kernel/MDateTime.h"
#include "kernel/MException.h"
#include "kernel/MLocale.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <thread>

#include <curl/curl.h>

// Downloads a file in 1 MiB chunks, each checked against its MD5 digest before it is written.
// InitGET resets the state, opens the file and registers the callbacks; curl then delivers bytes
// to WriteCallbackMD5, ReceiveChunks gathers them into whole chunks, and the ChunkWriter passes
// those to WriteVerified. FlushRemainingBuffer has to come before CheckComplete, because it writes
// and counts the shorter last chunk. The verified count ties the steps together: it gives the next
// chunk's index, the completeness check and the remaining time. ProgressCallback feeds the
// progress record and can stop the transfer.
void MHTTPStream::InitGET(const MStringT<60>& url, const MStringT<60>& file, unsigned long resumeOffset,
                          const MStringList& chunkDigests, MDownloadProgress* progress)
{
    mChunkDigests = chunkDigests;
    mChunkMismatch.store(false, std::memory_order_release);
    mWriteFailure.store(false, std::memory_order_release);
    mAborted.store(false, std::memory_order_release);
    // Counting starts at the resume offset, so the first new chunk finds its own digest: 3145728 /
    // 1048576 gives index 3. An offset off the 1 MiB grid would compare chunks with the wrong
    // digests.
    mVerifiedCount.store(resumeOffset, std::memory_order_release);
    mFileDigest.Reset();
    mFileDigestText = MStringT<60>();
    mUnhashedPart = resumeOffset;
    mRequestOffset = resumeOffset;
    mURL = url;
    mFileName = file;
    mPending.clear();
    mIntoFile = true;
    mWriter = std::make_unique<ChunkWriter>([this](const ChunkWriter::Chunk& chunk) {
        WriteVerified(chunk, "MD5 mismatch detected, retrying.");
    });
    CURL* curl = mHandle->curl;
    // A large package may take longer than any overall limit; the low-speed abort still holds.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 0L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 100000L);
    try {
        if (resumeOffset != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // The file must exist and keeps its length; writing starts at the verified end.
            mFile.Open(file, static_cast<unsigned char>(MFileMode::Read | MFileMode::Write));
            mFile.Seek(static_cast<long long>(resumeOffset), MStream::SeekOrigin::Start);
            // The server is asked for the bytes from this offset on, matching the position just
            // sought in the file.
            curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(resumeOffset));
        } else {
            try {
                const MStringT<60> folder = MPathFormat<0>::ExtractPath(file);
                if (!MFile::Exists(folder))
                    MFile::CreatePath(folder);
            } catch (const MException&) {
                // Opening the file reports it.
            }
            mFile.Open(file, static_cast<unsigned char>(MFileMode::Write | MFileMode::Create));
        }
    } catch (const MException&) {
        // Read before CloseFile, whose own system calls could overwrite errno.
        const int cause = errno;
        CloseFile();
        MStringT<60> message = MStringT<60>("Failed to open file ") << file << MStringT<60>(" for writing.");
        if (cause != 0)
            message << MStringT<60>(" ") << MStringT<60>(std::strerror(cause));
        throw MException("", message, kHTTPError);
    }
    if (progress != nullptr) {
        // With a null target, ProgressCallback takes the download branch. curl keeps the address
        // of this member, and the record is only borrowed, so both must outlive the transfer.
        mProgress = {nullptr, progress, this};
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 131072L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &mProgress);
    }
    // curl copies the URL text, so the temporary string may die at the end of this statement.
    curl_easy_setopt(curl, CURLOPT_URL, mURL.GetSTDString().c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteCallbackMD5);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
}

size_t MHTTPStream::WriteCallbackMD5(void* data, size_t size, size_t count, void* owner)
{
    auto& self = *static_cast<MHTTPStream*>(owner);
    // Nothing may cross the library: the failure is kept for Process and the transfer stops.
    try {
        self.ReceiveChunks(static_cast<const unsigned char*>(data), size * count);
        return size * count;
    } catch (...) {
        self.mCallbackFailure = std::current_exception();
        // A count other than the one delivered makes curl end the transfer with a write error.
        return 0;
    }
}

// Cuts curl's deliveries, which come in arbitrary sizes, into chunks of exactly 1 MiB. With
// 1000000 bytes pending and 100000 arriving, 48576 complete the chunk and the other 51424 start
// the next one. What is left at the end stays in mPending for FlushRemainingBuffer.
void MHTTPStream::ReceiveChunks(const unsigned char* data, size_t count)
{
    // A chunk that failed on the writer's thread ends the transfer at the next delivery.
    if (mWriter->HasFailed())
        mWriter->Finish();
    while (count > 0) {
        if (mPending.capacity() < kChunkSize)
            mPending.reserve(kChunkSize);
        // A full buffer is handed on at once, so there is room for at least one byte here and the
        // loop always advances.
        const size_t piece = std::min(count, kChunkSize - mPending.size());
        mPending.insert(mPending.end(), data, data + piece);
        data += piece;
        count -= piece;
        if (mPending.size() == kChunkSize) {
            mWriter->Add(std::move(mPending));
            mPending = mWriter->TakeBuffer();
        }
    }
}

// Runs for whole chunks through the writer and for the last, shorter one through
// FlushRemainingBuffer. A refused chunk throws before the file, the digest or the count is
// touched.
void MHTTPStream::WriteVerified(const std::vector<unsigned char>& chunk, const char* mismatch)
{
    // Chunks are written in order, so the count names this chunk's index.
    const unsigned long index = static_cast<unsigned long>(GetVerifiedCount() / kChunkSize);
    if (!VerifyChunk(index, chunk)) {
        mChunkMismatch.store(true, std::memory_order_release);
        ThrowHTTP(mismatch);
    }
    // MD5 depends on byte order, so the part already on disk must enter the file digest before
    // this chunk does.
    HashResumedPart();
    try {
        mFile.Write(chunk.data(), static_cast<long long>(chunk.size()));
    } catch (const MException& e) {
        // A chunk that did not reach the disk is not verified data.
        mWriteFailure.store(true, std::memory_order_release);
        throw MException("", e.message, kHTTPError);
    }
    mFileDigest.Write(chunk.data(), static_cast<long long>(chunk.size()));
    // Raised last, so a thread that reads the count never sees bytes that are not yet written.
    mVerifiedCount.fetch_add(chunk.size(), std::memory_order_acq_rel);
}

void MHTTPStream::HashResumedPart()
{
    // Read once, when the transfer first brings data: an attempt that cannot connect reads
    // nothing.
    if (mUnhashedPart == 0)
        return;
    MFileStream part(mFileName, MFileMode::Read);
    // At most 4 MiB are held at a time: a resumed part of 6 MiB is read as 4 and then 2.
    std::vector<unsigned char> buffer(std::min<uint64_t>(mUnhashedPart, uint64_t{4} << 20));
    while (mUnhashedPart > 0) {
        const long long want = static_cast<long long>(std::min<uint64_t>(mUnhashedPart, buffer.size()));
        if (part.ReadFully(buffer.data(), want) != want)
            throw MException("", MStringT<60>::Format("Error reading from file \"{0}\".").arg(mFileName),
                             kHTTPError);
        mFileDigest.Write(buffer.data(), want);
        mUnhashedPart -= static_cast<uint64_t>(want);
    }
}

MStringT<60> MHTTPStream::GetFileDigest()
{
    if (mFileDigestText.IsEmpty()) {
        // Still needed here when no new chunk was written, since then nothing has hashed the part
        // on disk.
        HashResumedPart();
        mFileDigest.Finalize();
        // The kept text makes later calls return early, so the digest is finalized once per
        // download; InitGET clears it.
        mFileDigestText = mFileDigest.GetHashString();
    }
    return mFileDigestText;
}

bool MHTTPStream::VerifyChunk(unsigned long index, const std::vector<unsigned char>& chunk) const
{
    return VerifyChunk(index, chunk.data(), chunk.size());
}

bool MHTTPStream::VerifyChunk(unsigned long index, const unsigned char* data, size_t count) const
{
    // Data beyond the end of the digest list counts as a mismatch, so a file longer than listed is
    // refused.
    if (index >= static_cast<unsigned long>(mChunkDigests.GetCount()))
        return false;
    MMD5Stream md5;
    md5.Write(data, static_cast<long long>(count));
    md5.Finalize();
    const std::string digest = md5.GetHashString().GetSTDString();
    return strcasecmp(digest.c_str(), mChunkDigests[static_cast<int>(index)].GetSTDString().c_str()) == 0;
}

void MHTTPStream::FlushRemainingBuffer()
{
    // The writer must be done first: the last chunk's index comes from the verified count, and
    // both paths write to the same file and digest.
    if (mWriter)
        mWriter->Finish();
    if (mPending.empty())
        return;
    WriteVerified(mPending, "MD5 mismatch detected after retries.");
    mPending.clear();
}

void MHTTPStream::CheckComplete()
{
    if (!mIntoFile)
        return;
    // A transfer cut at a chunk boundary ends without error: every listed chunk must be there.
    const uint64_t chunks = (GetVerifiedCount() + kChunkSize - 1) / kChunkSize;
    if (chunks != static_cast<uint64_t>(mChunkDigests.GetCount())) {
        mChunkMismatch.store(true, std::memory_order_release);
        ThrowHTTP("MD5 mismatch detected after retries.");
    }
}

// --- Progress ------------------------------------------------------------------------------------

int MHTTPStream::ProgressCallback(void* context, int64_t total, int64_t now, int64_t, int64_t)
{
    auto& progress = *static_cast<ProgressContext*>(context);
    // Non-zero tells curl to abort. This stop leaves mAborted unset, so IsAborted stays false for
    // it.
    if (const auto stop = GetSettings().stopRequested; stop != nullptr && stop())
        return 1;
    try {
        if (progress.target != nullptr) {
            const double fraction =
                total < 1025 ? 0.0 : static_cast<double>(now) / static_cast<double>(total);
            progress.target->SetFraction(fraction);
            return 0;
        }
        if (progress.download != nullptr)
            return progress.owner->ReportProgress(static_cast<double>(total), static_cast<double>(now));
        return 0;
    } catch (...) {
        progress.owner->mCallbackFailure = std::current_exception();
        return 1;
    }
}

// Called by ProgressCallback during the transfer; returns 1 to abort it and 0 to go on. The
// record's lock is held to the end, log line included.
int MHTTPStream::ReportProgress(double total, double now)
{
    curl_off_t bytesPerSecond = 0;
    curl_easy_getinfo(mHandle->curl, CURLINFO_SPEED_DOWNLOAD_T, &bytesPerSecond);
    const double speed = static_cast<double>(bytesPerSecond) * (1.0 / 1048576.0);
    double fraction = total < 1025 ? 0.0 : now / total;

    MDownloadProgress& record = *mProgress.download;
    const MLockerT<1> locker(record.lock);
    if (record.abortRequest) {
        // The request is used up here, so the same record can serve another download without
        // stopping it at once.
        record.abortRequest = false;
        mAborted.store(true, std::memory_order_release);
        return 1;
    }
    const auto received = static_cast<int64_t>(now);
    record.receivedBytes = received;
    // The status, progress and log line wait until another 1 MiB has come since the last report;
    // the abort check and receivedBytes above are handled at every call.
    if (received < record.lastReportedPosition + static_cast<int64_t>(kChunkSize))
        return 0;
    record.lastReportedPosition = received;
    if (record.startOffset > 0)
        fraction = (record.startOffset + now) / record.totalSize;
    // Without a measured speed no remaining time can be computed; the division below relies on
    // this.
    if (!(speed > 0))
        return 0;
    // Whole MiB not yet verified; at 6 missing and 1.5 MB/s, 4 seconds remain.
    const double missing = std::floor((record.totalSize - static_cast<double>(GetVerifiedCount())) /
                                      static_cast<double>(kChunkSize));
    const auto remaining = static_cast<long long>(std::llround(missing / speed));
    if (record.isPackage) {
        const float part = total < 1025 ? 0.0f : static_cast<float>(now / total);
        // Maps this transfer into the package's share of a larger bar: a range of 0.2 to 0.6, half
        // done, gives 0.4.
        record.progress = std::clamp(record.rangeLow + (record.rangeHigh - record.rangeLow) * part,
                                     record.rangeLow, record.rangeHigh);
    } else {
        record.progress = std::clamp(fraction, 0.0, 1.0);
    }
    record.statusText =
        MStringFormatter("Downloading {0} {1} ... {2.2} MB/s, downloaded {3.1} MB, remaining {4}")
            .arg(MStringT<60>(record.isPackage ? "package" : "addon"))
            .arg(record.itemName)
            .arg(speed)
            .arg(static_cast<long long>(GetVerifiedCount() / kChunkSize))
            .arg(MLocale().SecondsToStringLong(remaining))
            .GetText();
    WriteToLog(record.statusText);
    return 0;
}

void MHTTPStream::WriteToLog(const MStringT<60>& text)
{
    if (mLogStream == nullptr || !mLogStream->IsOpen())
        return;
    try {
        MStringT<60> line = MDateTime::GetCurrent().GetString();
        line << MStringT<60>(" ") << text;
        mLogStream->WriteLine(line, 0);
        mLogStream->Flush();
    } catch (const MException& e) {
        mLogStream->Flush();
        mLogStream->WriteLine(MStringT<60>("Exception in WriteToLog! ") << e.message, 0);
        mLogStream->Flush();
    }
}
