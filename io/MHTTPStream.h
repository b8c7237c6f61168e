#pragma once

#include "io/MFileStream.h"
#include "io/MMD5Stream.h"
#include "io/MMemoryStream.h"
#include "io/MProgressTarget.h"
#include "kernel/MLock.h"
#include "kernel/MStream.h"
#include "kernel/MString.h"
#include "kernel/MStringList.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

class ChunkWriter;

using MPORT = uint16_t;

/// The one HTTP(S) client: prepares a single request on a libcurl easy handle, performs it with
/// Process and hands the reply back as lines, text or bytes, or writes it into a file verified
/// chunk by chunk against MD5 digests. Peer and host are always verified (the maker's bundle
/// when its digest matches, else the system's store); only https is spoken, redirects included.
/// One object serves one request on one thread: construct, one Init..., AddHeader, Process, read.
class MHTTPStream
{
public:
    /// The record a download shares with the GUI: the GUI reads the status and progress and may
    /// set the abort request, always under the record's lock; the caller fills start offset,
    /// total size, item name, package flag and range before Process.
    struct MDownloadProgress
    {
        MLock lock;
        MStringT<60> statusText;
        double progress = 0;
        double startOffset = 0;
        int64_t lastReportedPosition = 0;
        /// Bytes the running transfer has received, updated at every report of the client:
        /// a transfer that moves slowly still moves.
        int64_t receivedBytes = 0;
        double totalSize = 0;
        bool abortRequest = false;
        MStringT<60> itemName;
        bool isPackage = false;
        float rangeLow = 0;
        float rangeHigh = 0;
    };

    /// Process-wide transfer settings; set them before the first request.
    struct Settings
    {
        /// MD5 (32 hexadecimal digits, any case) that the maker's certificate bundle must have
        /// to be trusted; otherwise the system's store is used.
        MStringT<60> bundleDigest;
        /// Path of the maker's certificate bundle; empty: "cacert.pem" in the maker's global
        /// data folder.
        MStringT<60> bundlePath;
        /// A further CA bundle trusted in place of the system's store when the maker's is not
        /// accepted (tests and private servers); empty: none.
        MStringT<60> extraCABundle;
        /// Lets requests and redirects use plain http (local tests only); off by default.
        bool allowPlainHTTP = false;
        /// Seconds below 100 bytes per second that abort a transfer (as a time-out).
        long lowSpeedSeconds = 30;
        /// Asked at every progress report of every transfer (about once a second, also while
        /// no byte comes): true ends the transfer as an abort does. Null: never asked.
        bool (*stopRequested)() = nullptr;
    };
    /// The settings every new object reads.
    static Settings& GetSettings();

    /// Connections, TLS sessions and name look-ups shared by the streams that use it, so a run
    /// of requests to one server opens one connection. One thread at a time; it must outlive
    /// every stream that used it.
    class MConnectionShare
    {
    public:
        /// Throws "Failed to initialize libcurl" (code 513).
        MConnectionShare();
        MConnectionShare(const MConnectionShare&) = delete;
        MConnectionShare& operator=(const MConnectionShare&) = delete;
        ~MConnectionShare();
        /// New connections the streams opened through the share.
        [[nodiscard]] long GetConnectionCount() const { return mConnections; }

    private:
        friend class MHTTPStream;
        void* mShare = nullptr;
        long mConnections = 0;
    };

    /// While one lives, the streams made on its thread use its share, so a run of requests to
    /// one server (the start-up's lists) pays one handshake. Scopes nest; the innermost counts.
    /// Streams made under it must die before it.
    class MConnectionReuse
    {
    public:
        MConnectionReuse();
        MConnectionReuse(const MConnectionReuse&) = delete;
        MConnectionReuse& operator=(const MConnectionReuse&) = delete;
        ~MConnectionReuse();

    private:
        MConnectionShare mShare;
        MConnectionShare* mOuter = nullptr;
    };

    /// Size of a verified chunk: 1 MiB.
    static constexpr uint32_t kChunkSize = 1048576;

    /// A configured transfer handle; throws "Failed to initialize libcurl" (code 513).
    MHTTPStream();
    MHTTPStream(const MHTTPStream&) = delete;
    MHTTPStream& operator=(const MHTTPStream&) = delete;
    /// Releases the handle, closes the file, frees the reply.
    ~MHTTPStream();

    // --- Preparing -----------------------------------------------------------------------------

    /// A GET of url into memory; progress (may be null, borrowed) sees the fraction done.
    void InitGET(const MStringT<60>& url, MProgressTarget* progress);
    /// A GET of host + path + the query of fields into memory. Fields is any list of pointers to
    /// items with GetName() and GetValue().GetString() (attributes); null for none. The host
    /// carries the scheme; port has no effect.
    template <class FieldList>
    void InitGET(const MStringT<60>& host, const MStringT<60>& path, FieldList* fields, MPORT port);
    /// An https form POST of the URL-encoded fields (may be null) to host, port and path, reply
    /// into memory; a scheme and "//" before the host are dropped.
    template <class FieldList>
    void InitPOST(const MStringT<60>& host, const MStringT<60>& path, FieldList* fields, MPORT port);
    /// A verified, resumable download into file, continuing at resumeOffset (a multiple of
    /// 1 MiB, the length of the verified part); progress may be null. Throws "Failed to open
    /// file {file} for writing." (code 513).
    void InitGET(const MStringT<60>& url, const MStringT<60>& file, unsigned long resumeOffset,
                 const MStringList& chunkDigests, MDownloadProgress* progress);
    /// Makes the request use share (borrowed; null: a connection of its own).
    void SetConnectionShare(MConnectionShare* share);
    /// Adds the request header "name: value".
    void AddHeader(const MStringT<60>& name, const MStringT<60>& value);

    // --- Performing ----------------------------------------------------------------------------

    /// Performs the transfer (maxRedirects of 2 or more limits redirects); true for a final
    /// status 200 to 299. Retries once after resolve, connect and time-out errors. Throws
    /// MException (code 513) for any other failure; a file then holds only verified bytes.
    bool Process(int maxRedirects);

    // --- Reading the reply (requests into memory) ----------------------------------------------

    /// The next line (line feed removed, carriage return kept), each byte one character; empty
    /// at the end.
    MStringT<60> ReadLine();
    /// The whole reply, each byte one character, up to the first zero byte.
    MStringT<60> ReadAllLines() const;
    /// Replaces target's content by the reply bytes; position 0.
    void CopyTo(MMemoryStream& target, long long unused = 0) const;

    // --- State -----------------------------------------------------------------------------------

    /// The HTTP status of the last transfer; -1 once a request into memory is prepared.
    int GetResponseCode() const { return mResponseCode; }
    /// True when the maker's certificate bundle is trusted (false: the system's store).
    bool IsCertificateVerified() const { return mCertificateVerified; }
    /// True when the last file download ended because a chunk did not match its digest or the
    /// digests listed more chunks than came (a stale or cut digest list, or damaged data).
    [[nodiscard]] bool HasChunkMismatch() const { return mChunkMismatch.load(std::memory_order_acquire); }
    /// True when the last transfer into a file failed because the file could not be written (a
    /// full disk), not because of the network: asking the server again does not help.
    [[nodiscard]] bool HasWriteFailure() const { return mWriteFailure.load(std::memory_order_acquire); }
    /// True when the last file download ended because its progress record asked it to stop.
    [[nodiscard]] bool IsAborted() const { return mAborted.load(std::memory_order_acquire); }
    /// Bytes of the file verified and written so far (from the resume offset on).
    uint64_t GetVerifiedCount() const { return mVerifiedCount.load(std::memory_order_acquire); }
    /// After a file download that Process completed: the MD5 of the whole file as 32
    /// upper-case hexadecimal digits, computed from the verified bytes as they were written (a
    /// resumed file's part on disk is read once, when the first new chunk is written). Throws
    /// the file errors of reading that part.
    MStringT<60> GetFileDigest();
    /// Why the last Process gave false without a status after its retry: curl's text, with the
    /// system's when descriptors ran out; empty after any other outcome.
    const MStringT<60>& GetFailureText() const { return mFailureText; }
    /// True when the last transfer reached the server (a connection made or reused, its TLS
    /// handshake done), whatever came after: false for an address refused or never found.
    [[nodiscard]] bool HasReachedServer() const { return mServerReached; }
    /// Why the last transfer refused the server's certificate, the verifier's reason in plain
    /// words with its own after them ("it is not trusted (...)"); empty when none was refused.
    const MStringT<60>& GetCertificateRefusal() const { return mCertificateRefusal; }
    /// The whole file's size by the last answer: the offset asked from plus the length the
    /// answer announced, else plus the bytes that came; -1 when nothing was answered.
    [[nodiscard]] int64_t GetServedSize() const { return mServedSize; }
    /// The bytes of the file the last answer brought, counted as GetServedSize counts: the
    /// offset asked from plus the bytes that came; -1 when nothing was answered.
    [[nodiscard]] int64_t GetReceivedSize() const { return mReceivedSize; }
    /// Seconds the last answer's "Retry-After" asked the client to wait (a number or a date);
    /// 0 when it gave none.
    [[nodiscard]] int64_t GetRetryAfterSeconds() const { return mRetryAfterSeconds; }
    /// Where the redirects led when the last transfer gave up on them (more than the limit, as
    /// a server that sends a request back to itself makes): the next address; empty otherwise.
    [[nodiscard]] const MStringT<60>& GetRedirectLoop() const { return mRedirectLoop; }
    /// The address the request goes to.
    const MStringT<60>& GetURL() const { return mURL; }
    /// Where progress lines of file downloads go (borrowed; null: nowhere).
    void SetLogStream(MStream* log) { mLogStream = log; }
    /// Writes one line "date time text" to the log stream and flushes it.
    void WriteToLog(const MStringT<60>& text);

    // --- Helpers ---------------------------------------------------------------------------------

    /// Splits a URL into host, path ("/" when none) and port (443 unless a non-zero port is given).
    static void ParseURL(MStringT<60> url, MStringT<60>& host, MStringT<60>& path, MPORT& port);
    /// Percent-encodes every character but ASCII letters and digits (low 8 bits of each code).
    static MStringT<60> GetHTTPString(MStringT<60> text);
    /// True when the chunk's MD5 matches digest index of the list (ASCII case ignored).
    bool VerifyChunk(unsigned long index, const std::vector<unsigned char>& chunk) const;
    /// The same over count bytes at data.
    bool VerifyChunk(unsigned long index, const unsigned char* data, size_t count) const;

private:
    struct Handle;
    struct ProgressContext
    {
        MProgressTarget* target = nullptr;
        MDownloadProgress* download = nullptr;
        MHTTPStream* owner = nullptr;
    };

    void SetupCurlCert();
    void PrepareIntoMemory();
    void SetQueryURL(const MStringT<60>& host, const MStringT<60>& path, const MStringT<60>& query);
    void SetPostBody(const MStringT<60>& host, MPORT port, const MStringT<60>& path,
                     const MStringT<60>& body);
    int Perform();
    void PrepareRetry();
    void FlushRemainingBuffer();
    void CheckComplete();
    void CloseFile();
    [[noreturn]] void ThrowFailure(int result);
    void ReceiveChunks(const unsigned char* data, size_t count);
    void WriteVerified(const std::vector<unsigned char>& chunk, const char* mismatch);
    void HashResumedPart();
    int ReportProgress(double total, double now);

    static size_t WriteCallback(void* data, size_t size, size_t count, void* owner);
    static size_t WriteCallbackMD5(void* data, size_t size, size_t count, void* owner);
    static int ProgressCallback(void* context, int64_t total, int64_t now, int64_t, int64_t);

    template <class FieldList>
    static MStringT<60> BuildQuery(FieldList* fields);

    std::unique_ptr<Handle> mHandle;
    std::vector<std::string> mHeaderTexts;
    std::string mReply;
    bool mIntoFile = false;
    MFileStream mFile;
    MStringT<60> mFileName;
    size_t mReadPosition = 0;
    std::atomic<uint64_t> mVerifiedCount{0};
    // Set by the writer's thread or the transfer's end when a chunk is refused.
    std::atomic<bool> mChunkMismatch{false};
    std::atomic<bool> mWriteFailure{false};
    std::atomic<bool> mAborted{false};
    MStringList mChunkDigests;
    // The whole file's digest, fed with every verified chunk in order; the bytes of a resumed
    // file before the resume offset go in first (mUnhashedPart of them, 0 once done).
    MMD5Stream mFileDigest;
    uint64_t mUnhashedPart = 0;
    MStringT<60> mFileDigestText;
    std::vector<unsigned char> mPending;
    // Verifies and writes whole chunks beside the transfer; file downloads only.
    std::unique_ptr<ChunkWriter> mWriter;
    bool mCertificateVerified = false;
    ProgressContext mProgress;
    MStream* mLogStream = nullptr;
    MStringT<60> mURL;
    int mResponseCode = -1;
    bool mServerReached = false;
    int64_t mServedSize = -1;
    int64_t mReceivedSize = -1;
    int64_t mRetryAfterSeconds = 0;
    MStringT<60> mRedirectLoop;
    // Where the request's range starts: the resume offset of a file download, else 0.
    uint64_t mRequestOffset = 0;
    MStringT<60> mFailureText;
    MStringT<60> mCertificateRefusal;
    MConnectionShare* mShare = nullptr;
    // What a callback threw, rethrown by Process once the library has stopped.
    std::exception_ptr mCallbackFailure;
};

// --- Templates over field lists -----------------------------------------------------------------

template <class FieldList>
MStringT<60> MHTTPStream::BuildQuery(FieldList* fields)
{
    MStringT<60> query;
    if (fields == nullptr)
        return query;
    for (int i = 0; i < fields->GetCount(); ++i) {
        const auto& field = *(*fields)[i];
        if (i > 0)
            query << MStringT<60>("&");
        query << MStringT<60>(field.GetName()) << MStringT<60>("=")
              << GetHTTPString(field.GetValue().GetString());
    }
    return query;
}

template <class FieldList>
void MHTTPStream::InitGET(const MStringT<60>& host, const MStringT<60>& path, FieldList* fields,
                          MPORT /*port*/)
{
    MStringT<60> query = BuildQuery(fields);
    if (!query.IsEmpty())
        query.Insert(0, MChar('?'));
    SetQueryURL(host, path, query);
}

template <class FieldList>
void MHTTPStream::InitPOST(const MStringT<60>& host, const MStringT<60>& path, FieldList* fields, MPORT port)
{
    SetPostBody(host, port, path, BuildQuery(fields));
}
