#include "io/MHTTPStream.h"

#include "io/MFile.h"
#include "io/MMD5Stream.h"
#include "io/MPathFormat.h"
#include "io/detail/ChunkWriter.h"
#include "io/detail/CurlHandle.h"
#include "kernel/MCompany.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <thread>
#include <utility>

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

namespace {

std::string ToUTF8(const MStringT<60>& text)
{
    return text.GetSTDString();
}

// Each byte one character, up to the first zero byte.
MStringT<60> BytesToText(const char* bytes, size_t count)
{
    const void* zero = std::memchr(bytes, 0, count);
    if (zero != nullptr)
        count = static_cast<size_t>(static_cast<const char*>(zero) - bytes);
    MStringT<60> text;
    text.AppendString(bytes, static_cast<int>(count));
    return text;
}

// The verifier's reason for refusing a server's certificate in plain words, its own words after
// them. OpenSSL names what it checked; the host name is checked by the library itself, which only
// says so in its text.
MStringT<60> DescribeRefusal(CURL* curl, const char* detail)
{
    long verdict = X509_V_OK;
    curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verdict);
    const char* plain = "it is not trusted";
    if (verdict == X509_V_ERR_CERT_HAS_EXPIRED)
        plain = "it has expired";
    else if (verdict == X509_V_ERR_CERT_NOT_YET_VALID)
        plain = "it is not valid yet";
    else if (verdict == X509_V_ERR_HOSTNAME_MISMATCH || std::strstr(detail, "host name") != nullptr)
        plain = "it was issued for another host name";
    MStringT<60> text(plain);
    if (*detail != 0)
        text << MStringT<60>(" (") << MStringT<60>(detail) << MStringT<60>(")");
    return text;
}

void InitializeLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

const char* GetAllowedProtocols()
{
    return MHTTPStream::GetSettings().allowPlainHTTP ? "http,https" : "https";
}

// The share of the innermost connection-reuse scope of this thread.
thread_local MHTTPStream::MConnectionShare* tThreadShare = nullptr;

} // namespace

MHTTPStream::MConnectionReuse::MConnectionReuse() : mOuter(tThreadShare)
{
    tThreadShare = &mShare;
}

MHTTPStream::MConnectionReuse::~MConnectionReuse()
{
    tThreadShare = mOuter;
}

MHTTPStream::Settings& MHTTPStream::GetSettings()
{
    // The digest of the maker's certificate bundle this build trusts.
    static Settings settings{MStringT<60>("3F0C2D96B1E84A7A9C5E0B7D41A2F6E8"), {}, {}, false, 30};
    return settings;
}

MHTTPStream::MHTTPStream() : mHandle(std::make_unique<Handle>())
{
    InitializeLibraryOnce();
    mHandle->curl = curl_easy_init();
    if (mHandle->curl == nullptr)
        ThrowHTTP("Failed to initialize libcurl");
    mHandle->headers = curl_slist_append(mHandle->headers, "Accept: */*");
    mHandle->headers = curl_slist_append(mHandle->headers, "Accept-Language: en-US,en;q=0.9");
    SetupCurlCert();

    CURL* curl = mHandle->curl;
    const curl_version_info_data* version = curl_version_info(CURLVERSION_NOW);
    curl_easy_setopt(curl, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    if ((version->features & CURL_VERSION_HTTP2) != 0)
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2_0);
    if ((version->features & CURL_VERSION_HTTP3) != 0)
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_3);
    // TLS 1.2 at least, whichever certificate store verifies the peer.
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
    curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, CURLSSLOPT_NO_REVOKE);
    const std::string userAgent = std::string(MCompany) + " Vantreel.";
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, mHandle->headers);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_AUTOREFERER, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, GetAllowedProtocols());
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, GetAllowedProtocols());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 600L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 0L);
    curl_easy_setopt(curl, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "identity");
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPIDLE, 60L);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPINTVL, 30L);
#if LIBCURL_VERSION_NUM >= 0x080900
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPCNT, 3L);
#endif
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 100L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, GetSettings().lowSpeedSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, mHandle->errorText);
    if (GetSettings().stopRequested != nullptr) {
        // A server that takes the connection and never answers would hold a stop for a minute.
        mProgress.owner = this;
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &mProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
    }
    if (tThreadShare != nullptr)
        SetConnectionShare(tThreadShare);
}

MHTTPStream::~MHTTPStream()
{
    CloseFile();
}

void MHTTPStream::SetupCurlCert()
{
    const Settings& settings = GetSettings();
    MStringT<60> bundle = settings.bundlePath;
    // Only looked for: a connection makes no folder.
    if (bundle.IsEmpty())
        bundle = MPathFormat<0>::AppendPath(MFile::SystemPath::Locate(MFile::SystemPath::data), "cacert.pem");
    mCertificateVerified = false;
    try {
        if (MFile::Exists(bundle)) {
            const std::string digest = ToUTF8(MMD5Stream::GenerateMD5(bundle));
            mCertificateVerified = strcasecmp(digest.c_str(), ToUTF8(settings.bundleDigest).c_str()) == 0;
        }
    } catch (const MException&) {
        mCertificateVerified = false;
    }
    // Never without verification: a bundle that is missing or altered leaves the system's store.
    if (mCertificateVerified)
        curl_easy_setopt(mHandle->curl, CURLOPT_CAINFO, ToUTF8(bundle).c_str());
    else if (!settings.extraCABundle.IsEmpty())
        curl_easy_setopt(mHandle->curl, CURLOPT_CAINFO, ToUTF8(settings.extraCABundle).c_str());
    curl_easy_setopt(mHandle->curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(mHandle->curl, CURLOPT_SSL_VERIFYPEER, 1L);
}

// --- Preparing -----------------------------------------------------------------------------------

void MHTTPStream::PrepareIntoMemory()
{
    mResponseCode = -1;
    mRequestOffset = 0;
    mFileName = MStringT<60>();
    mIntoFile = false;
    mReply.clear();
    mReadPosition = 0;
    curl_easy_setopt(mHandle->curl, CURLOPT_URL, ToUTF8(mURL).c_str());
    curl_easy_setopt(mHandle->curl, CURLOPT_WRITEFUNCTION, &WriteCallback);
    curl_easy_setopt(mHandle->curl, CURLOPT_WRITEDATA, this);
}

void MHTTPStream::InitGET(const MStringT<60>& url, MProgressTarget* progress)
{
    mURL = url;
    if (progress != nullptr) {
        mProgress = {progress, nullptr, this};
        curl_easy_setopt(mHandle->curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(mHandle->curl, CURLOPT_XFERINFODATA, &mProgress);
        curl_easy_setopt(mHandle->curl, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
    }
    PrepareIntoMemory();
}

void MHTTPStream::SetQueryURL(const MStringT<60>& host, const MStringT<60>& path, const MStringT<60>& query)
{
    // The host carries the scheme; no port goes into the address.
    mURL = host;
    mURL << path << query;
    PrepareIntoMemory();
}

void MHTTPStream::SetPostBody(const MStringT<60>& host, MPORT port, const MStringT<60>& path,
                              const MStringT<60>& body)
{
    MStringT<60> bareHost = host;
    const int slashes = bareHost.SearchT("//", 0);
    if (slashes > 0)
        bareHost.Delete(0, slashes + 2);
    mURL = MStringFormatter("https://{0}:{1}{2}")
               .arg(bareHost)
               .arg(static_cast<long long>(port))
               .arg(path)
               .GetText();
    PrepareIntoMemory();
    curl_easy_setopt(mHandle->curl, CURLOPT_POST, 1L);
    // With its size given the body is copied whole; without, the library refuses a text above
    // 8,000,000 bytes and the request would go out without a body.
    const std::string bytes = ToUTF8(body);
    curl_easy_setopt(mHandle->curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
    if (curl_easy_setopt(mHandle->curl, CURLOPT_COPYPOSTFIELDS, bytes.c_str()) != CURLE_OK)
        ThrowHTTP("Failed to prepare the request body");
}

void MHTTPStream::AddHeader(const MStringT<60>& name, const MStringT<60>& value)
{
    mHeaderTexts.push_back(ToUTF8(MStringFormatter("{0}: {1}").arg(name).arg(value).GetText()));
    mHandle->headers = curl_slist_append(mHandle->headers, mHeaderTexts.back().c_str());
}

// --- Shared connections --------------------------------------------------------------------------

MHTTPStream::MConnectionShare::MConnectionShare()
{
    InitializeLibraryOnce();
    CURLSH* share = curl_share_init();
    if (share == nullptr)
        ThrowHTTP("Failed to initialize libcurl");
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    mShare = share;
}

MHTTPStream::MConnectionShare::~MConnectionShare()
{
    curl_share_cleanup(static_cast<CURLSH*>(mShare));
}

void MHTTPStream::SetConnectionShare(MConnectionShare* share)
{
    mShare = share;
    curl_easy_setopt(mHandle->curl, CURLOPT_SHARE,
                     share != nullptr ? static_cast<CURLSH*>(share->mShare) : nullptr);
}

// --- Performing ----------------------------------------------------------------------------------

int MHTTPStream::Perform()
{
    mCallbackFailure = nullptr;
    mHandle->errorText[0] = 0;
    const CURLcode result = curl_easy_perform(mHandle->curl);
    // The server answered the handshake and what it showed was not accepted; unless the CA file
    // could not even be opened for want of descriptors, which the library reports the same way.
    const int error = errno;
    mCertificateRefusal = result == CURLE_PEER_FAILED_VERIFICATION && error != EMFILE && error != ENFILE
                              ? DescribeRefusal(mHandle->curl, mHandle->errorText)
                              : MStringT<60>();
    errno = error;
    if (mShare != nullptr) {
        long connects = 0;
        curl_easy_getinfo(mHandle->curl, CURLINFO_NUM_CONNECTS, &connects);
        mShare->mConnections += connects;
    }
    long code = 0;
    curl_easy_getinfo(mHandle->curl, CURLINFO_RESPONSE_CODE, &code);
    mResponseCode = static_cast<int>(code);
    // A reused connection counts its handshake as done at once, a little after the start.
    curl_off_t connected = 0, handshake = 0, announced = -1, received = 0;
    const char* scheme = nullptr;
    curl_easy_getinfo(mHandle->curl, CURLINFO_CONNECT_TIME_T, &connected);
    curl_easy_getinfo(mHandle->curl, CURLINFO_APPCONNECT_TIME_T, &handshake);
    curl_easy_getinfo(mHandle->curl, CURLINFO_SCHEME, &scheme);
    mServerReached = (scheme != nullptr && strcasecmp(scheme, "https") == 0 ? handshake : connected) > 0;
    curl_easy_getinfo(mHandle->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    curl_easy_getinfo(mHandle->curl, CURLINFO_SIZE_DOWNLOAD_T, &received);
    mServedSize = code <= 0 ? -1
                            : static_cast<int64_t>(mRequestOffset) +
                                  static_cast<int64_t>(announced >= 0 ? announced : received);
    mReceivedSize = code <= 0 ? -1 : static_cast<int64_t>(mRequestOffset) + static_cast<int64_t>(received);
    curl_off_t retryAfter = 0;
    curl_easy_getinfo(mHandle->curl, CURLINFO_RETRY_AFTER, &retryAfter);
    mRetryAfterSeconds = static_cast<int64_t>(retryAfter);
    mRedirectLoop = MStringT<60>();
    if (result == CURLE_TOO_MANY_REDIRECTS) {
        // The address the server would send the request on to, else the last one asked.
        const char* next = nullptr;
        curl_easy_getinfo(mHandle->curl, CURLINFO_REDIRECT_URL, &next);
        if (next == nullptr || *next == 0)
            curl_easy_getinfo(mHandle->curl, CURLINFO_EFFECTIVE_URL, &next);
        mRedirectLoop = next != nullptr && *next != 0 ? MStringT<60>(next) : mURL;
    }
    if (mCallbackFailure) {
        CloseFile();
        std::rethrow_exception(std::exchange(mCallbackFailure, nullptr));
    }
    return result;
}

bool MHTTPStream::Process(int maxRedirects)
{
    if (!mHandle || mHandle->curl == nullptr)
        ThrowHTTP("cURL not initialized");
    curl_easy_setopt(mHandle->curl, CURLOPT_HTTPHEADER, mHandle->headers);
    if (maxRedirects >= 2)
        curl_easy_setopt(mHandle->curl, CURLOPT_MAXREDIRS, static_cast<long>(maxRedirects));

    mFailureText = MStringT<60>();
    int result = Perform();
    if (result == CURLE_COULDNT_RESOLVE_HOST || result == CURLE_COULDNT_CONNECT ||
        result == CURLE_OPERATION_TIMEDOUT) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        PrepareRetry();
        // Over HTTP/2 a time-out ends only the stream: the connection that stalled would carry
        // the retry too.
        curl_easy_setopt(mHandle->curl, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(mHandle->curl, CURLOPT_FORBID_REUSE, 1L);
        result = Perform();
        if (result != CURLE_OK) {
            // A socket that could not be made reads as a refused connection in curl's text.
            const int error = errno;
            mFailureText = MStringT<60>(curl_easy_strerror(static_cast<CURLcode>(result)));
            if (error == EMFILE || error == ENFILE)
                mFailureText << MStringT<60>(" (") << MStringT<60>(std::strerror(error)) << MStringT<60>(")");
            CloseFile();
            return false;
        }
    } else if (result != CURLE_OK) {
        ThrowFailure(result);
    }
    FlushRemainingBuffer();
    CheckComplete();
    CloseFile();
    return static_cast<unsigned>(mResponseCode - 200) < 100;
}

void MHTTPStream::PrepareRetry()
{
    if (!mIntoFile) {
        mReply.clear();
        mReadPosition = 0;
        return;
    }
    // Bytes of the cut attempt were never verified: drop them and ask again from the end of the
    // verified part, which is where the file's write position stands.
    mWriter->Finish();
    mPending.clear();
    const uint64_t verified = GetVerifiedCount();
    mRequestOffset = verified;
    mFile.Seek(static_cast<long long>(verified), MStream::SeekOrigin::Start);
    curl_easy_setopt(mHandle->curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(verified));
}

void MHTTPStream::ThrowFailure(int result)
{
    // A transfer that failed for want of descriptors (the CA file, a socket) says so: curl's own
    // text blames the certificate or the connection.
    const int error = errno;
    CloseFile();
    switch (result) {
    case CURLE_RANGE_ERROR:
        if (!mFileName.IsEmpty()) {
            try {
                if (MFile::Exists(mFileName))
                    MFile::Delete(mFileName);
            } catch (const MException&) {
                // The restart overwrites it anyway.
            }
        }
        ThrowHTTP("Server refused partial download (Range Error). Temporary file deleted, restarting from "
                  "scratch.");
    case CURLE_ABORTED_BY_CALLBACK: {
        double progress = 1;
        if (mProgress.download != nullptr) {
            const MLockerT<1> locker(mProgress.download->lock);
            progress = mProgress.download->progress;
        }
        ThrowHTTP(progress != 0 ? MStringT<60>("Current download has been aborted.") : MStringT<60>());
    }
    default: {
        // The library's text for a refused certificate names no reason and blames an SSH key.
        if (!mCertificateRefusal.IsEmpty())
            ThrowHTTP(MStringT<60>("The server's certificate was refused: ") << mCertificateRefusal);
        MStringT<60> message(curl_easy_strerror(static_cast<CURLcode>(result)));
        if (error == EMFILE || error == ENFILE)
            message << MStringT<60>(" ") << MStringT<60>(std::strerror(error));
        ThrowHTTP(message);
    }
    }
}

void MHTTPStream::CloseFile()
{
    if (mWriter) {
        // Whole chunks received before a transfer failed are still good data for the resume:
        // they reach the file (a failed one ends the verified part there) before the writer stops.
        try {
            mWriter->Finish();
        } catch (...) {
            // the verified count stops before the chunk that failed
        }
        mWriter->Abandon();
    }
    if (mFile.IsOpen())
        mFile.Close();
}

// --- Reading the reply ---------------------------------------------------------------------------

MStringT<60> MHTTPStream::ReadLine()
{
    if (mReadPosition >= mReply.size())
        return MStringT<60>();
    const size_t end = mReply.find('\n', mReadPosition);
    const size_t lineEnd = end == std::string::npos ? mReply.size() : end;
    MStringT<60> line = BytesToText(mReply.data() + mReadPosition, lineEnd - mReadPosition);
    mReadPosition = end == std::string::npos ? mReply.size() : end + 1;
    return line;
}

MStringT<60> MHTTPStream::ReadAllLines() const
{
    return BytesToText(mReply.data(), mReply.size());
}

void MHTTPStream::CopyTo(MMemoryStream& target, long long /*unused*/) const
{
    target.SetSize(0);
    target.Write(mReply.data(), static_cast<long long>(mReply.size()));
    target.Seek(0, MStream::SeekOrigin::Start);
}

size_t MHTTPStream::WriteCallback(void* data, size_t size, size_t count, void* owner)
{
    if (owner != nullptr)
        static_cast<MHTTPStream*>(owner)->mReply.append(static_cast<const char*>(data), size * count);
    return size * count;
}

// --- Helpers -------------------------------------------------------------------------------------

void MHTTPStream::ParseURL(MStringT<60> url, MStringT<60>& host, MStringT<60>& path, MPORT& port)
{
    // Works on characters throughout: a host may hold any letter.
    const int scheme = url.SearchT("://", 0);
    if (scheme >= 0)
        url.Delete(0, scheme + 3);
    const int length = url.GetLength();
    int slash = 0;
    while (slash < length && url[slash] != u'/')
        ++slash;
    path = slash == length ? MStringT<60>("/") : url.GetSubString(slash, length - slash);
    int hostEnd = 0;
    while (hostEnd < slash && url[hostEnd] != u':')
        ++hostEnd;
    port = 443;
    if (hostEnd < slash) {
        int i = hostEnd + 1;
        const bool negative = i < slash && url[i] == u'-';
        if (negative)
            ++i;
        uint16_t value = 0;
        for (; i < slash && url[i] >= u'0' && url[i] <= u'9'; ++i)
            value = static_cast<uint16_t>(value * 10 + (url[i] - u'0'));
        if (negative)
            value = static_cast<uint16_t>(-value);
        if (value != 0)
            port = value;
    }
    host = url.GetSubString(0, hostEnd);
}

MStringT<60> MHTTPStream::GetHTTPString(MStringT<60> text)
{
    MStringT<60> encoded;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            encoded.AppendCharacters(c, 1);
            continue;
        }
        const unsigned low = c & 0xFFu;
        const char escape[3] = {'%', MChar::HexaCharacters[low >> 4], MChar::HexaCharacters[low & 15]};
        encoded.AppendString(escape, 3);
    }
    return encoded;
}
