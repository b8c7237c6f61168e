// One item's verified download, the installation of add-on files and the removal of packages;
// download thread.
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_Queue.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/catalogue/detail/SideFile.h"
#include "io/MFile.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MHTTPStream.h"
#include "io/MMD5Stream.h"
#include "io/MMemoryStream.h"
#include "io/MPathFormat.h"
#include "io/MProgressTarget.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"
#include "xml/MLargeResourceLibrary.h"

#include <filesystem>
#include <vector>

using namespace CatalogueAttributes;

namespace {

constexpr long long kChunk = MHTTPStream::kChunkSize;
constexpr int kCorruptSideFileWaitMs = 500;
// Ends the failure of what the user put in the add-on folder.
constexpr char kLeftInPlace[] = " It is yours and left in place; remove it to fetch the file again.";

using SideFiles::SideFile;

/// Ends a transfer into memory once a stop is asked of the running download (the user, a
/// signal, the silent run's idle limit), as a file's own transfer ends: a stalled side file
/// would otherwise hold the download thread past every limit. Borrows the record.
class StopHook final : public MProgressTarget
{
public:
    explicit StopHook(MHTTPStream::MDownloadProgress& record) : mRecord(record) {}

    /// Throws "Download has been stopped." once the record asks to abort, taking the request.
    void SetFraction(double) override
    {
        const MLockerT<1> locker(mRecord.lock);
        if (!mRecord.abortRequest)
            return;
        mRecord.abortRequest = false;
        mStopped = true;
        throw MException("", "Download has been stopped.", Vantreel::kStopRequested);
    }
    /// True once it has ended the transfer.
    [[nodiscard]] bool HasStopped() const { return mStopped; }

private:
    MHTTPStream::MDownloadProgress& mRecord;
    bool mStopped = false;
};

void DeleteQuietly(const MStringT<60>& path)
{
    try {
        if (MFile::Exists(path))
            MFile::Delete(path);
    } catch (const MException&) {
    }
}

void CutFile(const MStringT<60>& path, long long size)
{
    std::error_code error;
    std::filesystem::resize_file(path.GetSTDString(), static_cast<std::uintmax_t>(size), error);
    if (error)
        throw MException("", MStringT<60>::Format("Could not cut file {0}.").arg(path), 256);
}

/// What stands at path when it is no regular file ("A link", "A named pipe", "A device", ...,
/// and "A folder" unless folders pass); empty when it is one or nothing stands there.
MStringT<60> DescribeNoFile(const MStringT<60>& path, bool foldersPass)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path.GetSTDString(), error);
    if (error || !fs::exists(status) || fs::is_regular_file(status) ||
        (foldersPass && fs::is_directory(status)))
        return MStringT<60>();
    return fs::is_directory(status)                                     ? "A folder"
           : fs::is_symlink(status)                                     ? "A link"
           : fs::is_fifo(status)                                        ? "A named pipe"
           : fs::is_character_file(status) || fs::is_block_file(status) ? "A device"
           : fs::is_socket(status)                                      ? "A socket"
                                                                        : "Something other than a file";
}

/// True when path is a link that leads to a regular file.
bool IsLinkToFile(const MStringT<60>& path)
{
    std::error_code error;
    return std::filesystem::is_symlink(path.GetSTDString(), error) &&
           std::filesystem::is_regular_file(path.GetSTDString(), error);
}

/// Removes what stands at path when it is neither a regular file nor a folder (a link, a pipe,
/// a device): the program writes its cache entries as files, so such an entry is fetched again.
/// Gives what it was; empty when nothing was removed. Throws when it cannot be removed.
MStringT<60> RemoveIfNoFile(const MStringT<60>& path)
{
    const MStringT<60> kind = DescribeNoFile(path, true);
    if (kind.IsEmpty())
        return kind;
    std::error_code error;
    std::filesystem::remove(path.GetSTDString(), error);
    if (error)
        throw MException(
            "",
            MStringT<60>::Format("{0} stands in place of the file {1} and cannot be removed ({2}).")
                .arg(kind)
                .arg(path)
                .arg(MStringT<60>(error.message().c_str())),
            Vantreel::kPermanentFailure);
    return MStringT<60>(kind);
}

bool SameSums(const SideFile& first, const SideFile& second)
{
    if (!EqualsFolded(first.whole, second.whole) || first.size != second.size ||
        first.chunks.GetCount() != second.chunks.GetCount())
        return false;
    for (int i = 0; i < first.chunks.GetCount(); ++i)
        if (!EqualsFolded(first.chunks[i], second.chunks[i]))
            return false;
    return true;
}

/// Raised inside the download step when the installation after it failed: the run ends.
struct InstallFailure
{
    MStringT<60> message;
    bool cancelled = false; // the user cancelled the installation
};

/// Raised inside the download step when the user or the program stopped the transfer (a stop
/// button, closing, a signal): no attempt failed, so none is counted and no wait follows.
struct DownloadStopped
{
    MStringT<60> message;
};

/// The add-on name a pack or product carries in its definition; empty when it carries none or
/// is no library at all (its installation then says why).
MStringT<60> ReadAddonIdentity(const MStringT<60>& path)
{
    try {
        MLargeResourceLibrary library;
        library.Load(path);
        return library.GetDefinition().GetAttribute("name", "");
    } catch (const MException&) {
        return MStringT<60>();
    }
}

} // namespace

void Vantreel::DownloadAndInstallItem(MItem* item)
{
    const bool package = item->IsPackage() != 0;
    SleepInterval = package ? 1 : IdleInterval;
    {
        // A stop meant for a transfer that had already ended (a run is started by stopping
        // whatever runs) would otherwise end this one at its first report.
        MLockerT<1> locker(CurrentDownload.lock);
        CurrentDownload.abortRequest = false;
    }
    item->StartDownload();
    CurrentItem = item;
    ShowMainProgress(true);
    MStringT<60> name = item->GetName();
    if (!package && item->CurrentUpdate != nullptr)
        name << MStringT<60>(
            MStringT<60>::Format("_Update{0}").arg(GetInt(*item->CurrentUpdate, "version", 1) - 1));
    WriteToLog(MStringT<60>("\nSTARTING DOWNLOAD FOR ITEM ") << name);

    auto offlineFailure = [&](bool sideMissing) {
        CurrentItem = nullptr;
        item->Download = 0;
        item->Downloading = 0;
        item->Install = 1;
        item->UpdateStatus();
        SetDownloadInfo(
            MStringT<60>("Cannot download ")
                << item->GetName()
                << MStringT<60>(sideMissing
                                    ? " addon in offline mode. Addon is not present in offline installation "
                                      "data. You have to i.e. install this addon manually by clicking button "
                                      "'Install manually/3rd party addons', or include it in offline "
                                      "installation data."
                                    : " addon in offline mode. You have to install this addon manually by "
                                      "clicking button 'Install manually/3rd party addons'."),
            0, 0);
    };
    auto endStep = [&](const MStringT<60>& text, int limit, int64_t serverWaitSeconds = 0) {
        item->Downloading = 0;
        item->Downloaded = 0;
        item->UpdateStatus();
        CurrentItem = nullptr;
        NoteFailedAttempt(*item, text, limit, /*naming=*/true, serverWaitSeconds);
    };
    // The wait the server asked for in its last answer ("Retry-After"), for the next attempt.
    int64_t serverWait = 0;

    try {
        // The address comes from server data: it may name neither another host nor a file
        // outside the server's folder, as no other download may.
        const MStringT<60> url = item->GetUrl();
        if (!IsSafeServerPath(url)) {
            const MStringT<60> refusal = MStringT<60>::Format("Unsafe server path \"{0}\" refused.").arg(url);
            WriteToLog(MStringT<60>("   ") << refusal);
            throw MException("", refusal, 0);
        }
        // A package the database offers no version of has no file on the server to ask for.
        if (package && static_cast<MPackageItem*>(item)->VersionText.IsEmpty())
            throw MException(
                "",
                "PACKAGEDATABASE.xml offers no usable version of it (see the log), so there is no "
                "file to fetch.",
                kPermanentFailure);
        const MStringT<60> address = MStringT<60>(Server) << url;
        const MStringT<60> base = package ? SettingsPath : DownloadPath;
        const MStringT<60> relative = item->GetLocalRelativePath();
        MStringT<60> local = MPathFormat<0>::AppendPath(base, relative);
        const MStringT<60> side = MStringT<60>(local) << MStringT<60>(".md5");
        try {
            MFile::CreatePath(MPathFormat<0>::ExtractPath(local));
        } catch (const MException& e) {
            // A folder this run may not make is refused again on every attempt.
            throw MException("", e.message, kPermanentFailure);
        }
        item->LocalFile = local;
        item->FileName = MPathFormat<0>::ExtractFileName(local);
        WriteToLog(MStringT<60>("  url ") << address);
        WriteToLog(MStringT<60>("  md5 path ") << side);
        const MStringT<60> sideAddress = MStringT<60>(Server) << item->GetMD5Url();

        // Fetches the side file; false (the step ended) when it cannot be had. It is written
        // through a temporary file, so a killed run never leaves a cut one that reads as valid.
        const auto fetchSide = [&]() {
            SetDownloadInfo(MStringT<60>::Format("Downloading security info for {0}...").arg(name), !package,
                            0);
            MMemoryStream fetched;
            int status = 0;
            StopHook stopHook(CurrentDownload);
            int64_t wait = 0;
            MStringT<60> error =
                DownloadFileShared(item->GetMD5Url(), fetched, 1, &stopHook, -1, -1, nullptr, &status, &wait);
            if (stopHook.HasStopped())
                throw DownloadStopped{error};
            if (error.IsEmpty() && fetched.GetSize() == 0)
                error = MStringT<60>::Format("{0} from {1} is empty.").arg(side).arg(sideAddress);
            // A file that cannot be written here (a full disk) fails again whatever the server says.
            bool local = false;
            if (error.IsEmpty()) {
                try {
                    MFile::SaveThroughTemporaryFile(
                        side, [&](MStream& out) { out.Write(fetched.GetData(), fetched.GetSize()); });
                } catch (const MException& e) {
                    error = e.message;
                    local = true;
                }
            }
            if (error.IsEmpty())
                return true;
            DeleteQuietly(side);
            const MStringT<60> text =
                local ? MStringT<60>::Format("Cannot save security info for {0} as {1} ({2})")
                            .arg(item->LocalFile)
                            .arg(side)
                            .arg(error)
                      : MStringT<60>::Format("Cannot download security info for {0} ({1})")
                            .arg(item->LocalFile)
                            .arg(error);
            SetDownloadInfo(text, !package, 0);
            WriteToLog(MStringT<60>("   ") << text);
            endStep(text,
                    GetAttemptLimit(local || IsClientErrorStatus(status) || NamesMissingDescriptors(error)),
                    wait);
            return false;
        };

        // Cache entries that are no files are fetched again (a pipe would block the reading, a
        // link may lead anywhere). The add-on folder and the override folder are the user's:
        // nothing there is removed or written through, and a link to a file is used as it is,
        // when its checksum is right.
        const bool overridden = !DownloadOverridePath.IsEmpty() && !package;
        const bool linkedFile = !package && !overridden && IsLinkToFile(local);
        const MStringT<60>* const entries[] = {&side, &local};
        for (const MStringT<60>* entry : entries) {
            if (package) {
                if (const MStringT<60> kind = RemoveIfNoFile(*entry); !kind.IsEmpty())
                    WriteToLog(
                        MStringT<60>::Format("   {0} stood in place of the file {1}; removed, the file is "
                                             "fetched again.")
                            .arg(kind)
                            .arg(*entry));
                continue;
            }
            const bool used = linkedFile || overridden;
            if (const MStringT<60> kind = DescribeNoFile(*entry, false);
                !kind.IsEmpty() && !(used && entry == &local)) {
                throw MException(
                    "",
                    MStringT<60>(
                        MStringT<60>::Format("{0} stands in place of the file {1}.").arg(kind).arg(*entry))
                        << MStringT<60>(kLeftInPlace),
                    kPermanentFailure);
            }
        }
        const bool fresh = item->RefreshSecurityInfo != 0;
        const bool sideFetched = fresh || !MFile::Exists(side);
        if (sideFetched) {
            if (OfflineMode && !package && !MFile::Exists(side)) {
                offlineFailure(true);
                return;
            }
            if (!fetchSide())
                return;
        }

        // What was wrong with a side file, named with its place and its address: the text may
        // end the run, so it says nothing of trying again.
        const auto corruptSide = [&](const MStringT<60>& what) {
            return MStringT<60>::Format("Corrupt security info for {0}: {1} from {2} {3}")
                .arg(item->LocalFile)
                .arg(side)
                .arg(sideAddress)
                .arg(what);
        };
        SideFile sums;
        try {
            sums = SideFiles::Read(side);
        } catch (const MException& e) {
            DeleteQuietly(side);
            const MStringT<60> text =
                corruptSide(MStringT<60>("cannot be read (") << e.message << MStringT<60>(")."));
            SetDownloadInfo(text, !package, 0);
            WriteToLog(MStringT<60>("   ") << text);
            // The fetch again comes no sooner than this, so a side file broken on every read
            // does not spin the thread through its attempts.
            PauseDownloadThread(kCorruptSideFileWaitMs);
            endStep(text, AttemptLimit);
            return;
        }
        if (sums.size <= 0) {
            DeleteQuietly(side);
            const MStringT<60> text = corruptSide("states no file size.");
            SetDownloadInfo(text, !package, 0);
            WriteToLog(MStringT<60>("   ") << text);
            endStep(text, AttemptLimit);
            return;
        }

        if (overridden) {
            const int at = address.SearchT(MStringT<60>("/download/"), 0);
            if (at < 0)
                throw MException("", MStringT<60>::Format("Weird non-local url {0}!").arg(address), 0);
            const MStringT<60> rest = address.GetSubString(at + 10, address.GetLength());
            if (!IsSafeServerPath(MStringT<60>("/") << rest))
                throw MException("", MStringT<60>::Format("Weird non-local url {0}!").arg(address), 0);
            local = MPathFormat<0>::AppendPath(DownloadOverridePath, rest);
            if (!MFile::Exists(local))
                throw MException("", MStringT<60>::Format("Local file {0} does not exist!").arg(local), 0);
            item->LocalFile = local;
        }

        // What stands where the file is kept must be a file: the next attempt would meet it too.
        if (MFile::IsDirectory(local))
            throw MException("", MStringT<60>::Format("A folder stands in place of the file {0}.").arg(local),
                             kPermanentFailure);
        long long expected = sums.size;
        long long start = 0;
        bool complete = false;
        MStringT<60> digest;
        if (linkedFile) {
            // Read as it is, never cut, resumed or replaced.
            const bool rightSize = MFile::GetFileSize(local) == expected;
            if (rightSize && !sums.whole.IsEmpty())
                digest = SideFiles::Digest(local);
            if (!rightSize || !EqualsFolded(digest, sums.whole))
                throw MException(
                    "",
                    MStringT<60>(MStringT<60>::Format("The link {0} leads to a file that does not match its "
                                                      "security info {1}.")
                                     .arg(local)
                                     .arg(side))
                        << MStringT<60>(kLeftInPlace),
                    kPermanentFailure);
            WriteToLog(
                MStringT<60>::Format("  the link {0} leads to the right file; used as it is").arg(local));
            complete = true;
        } else if (fresh || !MFile::Exists(local)) {
            if (OfflineMode && !package) {
                offlineFailure(false);
                return;
            }
            DeleteQuietly(local);
        } else {
            const long long size = MFile::GetFileSize(local);
            WriteToLog(MStringT<60>::Format("  already exists, {0} bytes").arg(size));
            if (OfflineMode && !package && size != expected) {
                offlineFailure(false);
                return;
            }
            if (size == expected) {
                complete = true;
            } else if (size < expected && size % kChunk == 0) {
                start = size;
            } else {
                WriteToLog(MStringT<60>::Format("  too big or incorrect size, {0} bytes").arg(size));
                start = std::min(size, expected) / kChunk * kChunk;
                WriteToLog(MStringT<60>::Format("  fixing to {0} bytes").arg(start));
                CutFile(local, start);
            }
        }

        // The whole file's digest: taken from the transfer as its verified bytes were written, or
        // read from the cache when the file was already complete.
        for (bool sideFresh = sideFetched; !complete;) {
            WriteToLog(MStringT<60>("\nDownloading file ") << address << MStringT<60>(": ") << local);
            MHTTPStream http;
            http.SetLogStream(MProgramLog::GetStream());
            try {
                http.InitGET(address, local, static_cast<unsigned long>(start), sums.chunks,
                             &CurrentDownload);
            } catch (const MException& e) {
                // The file cannot be opened for writing here: the next attempt meets the same folder.
                throw MException("", e.message, kPermanentFailure);
            }
            // Taken before the record's lock: the words take the package list's.
            const MStringT<60> words = package ? static_cast<MPackageItem*>(item)->GetUserWords() : name;
            {
                MLockerT<1> locker(CurrentDownload.lock);
                CurrentDownload.totalSize = static_cast<double>(expected);
                CurrentDownload.startOffset = static_cast<double>(start);
                CurrentDownload.itemName = item->GetName();
                mTransferWords = words;
                CurrentDownload.isPackage = package;
                CurrentDownload.lastReportedPosition = 0;
                if (package) {
                    CurrentDownload.rangeLow = item->GetMinProgress();
                    CurrentDownload.rangeHigh = item->GetMaxProgress();
                }
            }
            try {
                if (!http.Process(5))
                    throw MException("", MStringT<60>(), 513);
            } catch (const MException& error) {
                if (http.IsAborted())
                    throw DownloadStopped{error.message};
                // An answer outside 2xx names its status; a client error, or redirects that go
                // round in a loop, are not asked again.
                if (const int status = http.GetResponseCode(); status >= 300) {
                    serverWait = http.GetRetryAfterSeconds();
                    throw MException("", DescribeStatusAnswer(address, http),
                                     IsClientErrorStatus(status) || !http.GetRedirectLoop().IsEmpty()
                                         ? kPermanentFailure
                                         : error.code);
                }
                // The file could not be written (a full disk): the next attempt meets the same disk.
                if (http.HasWriteFailure())
                    throw MException("", error.message, kPermanentFailure);
                // No answer came: which file, from where, and what the server or the system did;
                // a line never ends in an empty cause.
                MStringT<60> why = error.message.IsEmpty() ? http.GetFailureText() : error.message;
                if (why.IsEmpty())
                    why = "the transfer ended, and neither the server nor the system gave a cause";
                const char* const unanswered =
                    !http.HasReachedServer() ? "Cannot download {0} as the file {1}: {2}"
                    : error.message.IsEmpty()
                        ? "The server took the connection for {0} but sent no answer for the file {1} ({2})."
                        : "The server took the connection for {0} and closed it without an answer for the "
                          "file {1} ({2}).";
                if (http.GetResponseCode() <= 0)
                    throw MException("", MStringT<60>::Format(unanswered).arg(address).arg(local).arg(why),
                                     error.code);
                // A side file kept from an earlier run may be stale (the file changed on the
                // server) or cut: fetched afresh once, and the file with it, before the attempt
                // counts as failed.
                // The data differ from the digests: which file, from where, and its sizes when
                // they differ, else from which byte.
                const long long served = http.GetServedSize();
                const MStringT<60> differ =
                    served >= 0 && served != expected
                        ? MStringT<60>::Format(
                              "the server's file has {0} bytes, the security info states {1}.")
                              .arg(served)
                              .arg(expected)
                        : MStringT<60>::Format("the data from byte {0} on differ from its MD5 digests.")
                              .arg(static_cast<long long>(http.GetVerifiedCount()));
                const MStringT<60> mismatch =
                    MStringT<60>::Format("The file {0} from {1} does not match its security info {2}: {3}")
                        .arg(local)
                        .arg(address)
                        .arg(side)
                        .arg(differ);
                // An answer whose body broke off, or stopped coming (no text of its own: the
                // transfer timed out): how far it came of what it announced.
                if (const long long received = http.GetReceivedSize();
                    !http.HasChunkMismatch() && served >= 0 && received >= 0 && received < served)
                    throw MException(
                        "",
                        MStringT<60>::Format(error.message.IsEmpty()
                                                 ? "The server answered {0} for the file {1} but stopped "
                                                   "sending it after {2} of {3} bytes ({4})."
                                                 : "The server answered {0} for the file {1} but broke its "
                                                   "answer off after {2} of {3} bytes ({4}).")
                            .arg(address)
                            .arg(local)
                            .arg(received)
                            .arg(served)
                            .arg(why),
                        error.code);
                if (!http.HasChunkMismatch())
                    throw MException("",
                                     MStringT<60>::Format("Cannot download {0} as the file {1}: {2}")
                                         .arg(address)
                                         .arg(local)
                                         .arg(why),
                                     error.code);
                // Data that differs from fresh digests reads the same the next time.
                if (sideFresh)
                    throw MException("", mismatch, kPermanentFailure);
                WriteToLog(MStringT<60>::Format("   {0} The kept security info may be out of date; fetching "
                                                "it again.")
                               .arg(error.message));
                sideFresh = true;
                if (!fetchSide())
                    return;
                const SideFile kept = sums;
                sums = SideFiles::Read(side);
                if (sums.size <= 0)
                    throw MException("", corruptSide("states no file size."), 0);
                // The same sums: the data itself was wrong, and the attempt counts.
                if (SameSums(kept, sums))
                    throw MException("", mismatch, kPermanentFailure);
                expected = sums.size;
                start = 0;
                DeleteQuietly(local);
                continue;
            }
            if (mDownloadThread && mDownloadThread->GetStopCounter() > 0)
                throw DownloadStopped{"Download manager is being closed."};
            if (item->CurrentUpdate == nullptr && !item->Download && item->GetFirstUpdate() == nullptr)
                throw DownloadStopped{"Download has been stopped."};
            if (!sums.whole.IsEmpty())
                digest = http.GetFileDigest();
            break;
        }

        // Every MiB was checked as it arrived; the whole-file digest also catches a cached file
        // of the right size but the wrong content before anything of it is installed, be it a
        // package, a drum pack or a product.
        if (!sums.whole.IsEmpty()) {
            if (complete && digest.IsEmpty())
                digest = SideFiles::Digest(local);
            if (!EqualsFolded(digest, sums.whole)) {
                WriteToLog(MStringT<60>::Format("   whole-file MD5 {0} of {1} does not match {2}")
                               .arg(digest)
                               .arg(local)
                               .arg(sums.whole));
                // A file of the download override folder is the user's: only our copies go.
                if (!overridden)
                    DeleteQuietly(local);
                DeleteQuietly(side);
                item->RefreshSecurityInfo = 1;
                WriteToLog(package ? "   The package is damaged; it is deleted with its side file."
                                   : "   The addon is damaged; it is deleted with its side file.");
                throw MException(
                    "",
                    MStringT<60>::Format("The file {0} from {1} does not match its security info "
                                         "{2}: its MD5 is {3}, the security info says {4}.")
                        .arg(local)
                        .arg(address)
                        .arg(side)
                        .arg(digest)
                        .arg(sums.whole),
                    kPermanentFailure);
            }
        }

        if (complete) {
            SetDownloadInfo(
                MStringT<60>::Format("Download of {0} finished succesfully").arg(name), 1,
                package ? item->GetProgress(static_cast<float>(expected), static_cast<float>(expected))
                        : 1.0);
            WriteToLog("  finished!");
        } else if (package) {
            SetDownloadInfo(MStringT<60>::Format("Package {0} has been downloaded.").arg(name), 0, 0);
        } else {
            SetDownloadInfo(MStringT<60>::Format("Product {0} has been downloaded.").arg(name), 1, 0);
        }
        item->Download = 0;
        item->Downloading = 0;
        item->Downloaded = 1;
        item->RefreshSecurityInfo = 0;
        item->Attempts = 0;
        item->NextAttempt = {};
        {
            MLockerT<1> locker(mSilentErrorLock);
            mLastAttemptError = MStringT<60>();
        }
        item->UpdateStatus();
        if (package) {
            // The item's part ends before the installation phase may begin: once that phase has
            // handed the run to the GUI thread, this thread no longer touches the settings.
            CurrentItem = nullptr;
            SaveSettings(complete ? All : Addons);
            if (item->Install) {
                try {
                    ProcessPkgItemsInstallation(item);
                } catch (const MException& error) {
                    // A cancel nobody chose (no one could be asked) stays a failure.
                    throw InstallFailure{error.message, error.code == MInstallProcessing::kCancelled &&
                                                            mRewriteCancelledByUser.exchange(false)};
                }
            }
            return;
        }
        if (item->Install) {
            InstallItem(item, local);
        } else {
            FinalizeOfflineItemsDownloads(item);
            SetDownloadInfo(MStringT<60>::Format("Download of {0} finished succesfully").arg(name), 1, 0);
        }
        CurrentItem = nullptr;
        item->UpdateStatus();
        SaveSettings(complete ? All : Addons);
    } catch (const InstallFailure& failure) {
        // The file is fine; what it held could not be installed, so the run ends here.
        WriteToLog(MStringT<60>::Format("  Exception {0} ").arg(failure.message));
        InstallationRunning = 0;
        CurrentItem = nullptr;
        SetDownloadInfo(failure.message, 1, 0);
        FailRun(failure.message, failure.cancelled ? RunEnd::Cancelled : RunEnd::Failed);
    } catch (const DownloadStopped& stop) {
        MStringT<60> line = MStringT<60>::Format("   Download of {0} stopped.").arg(name);
        if (!stop.message.IsEmpty())
            line << MStringT<60>(" ") << stop.message;
        WriteToLog(line);
        InstallationRunning = 0;
        item->Downloading = 0;
        item->Downloaded = 0;
        CurrentItem = nullptr;
        item->UpdateStatus();
        SetDownloadInfo(MStringT<60>::Format("Download of {0} has been stopped.").arg(name), 1, 0);
    } catch (const MException& error) {
        WriteToLog(MStringT<60>::Format("  Exception {0} ").arg(error.message));
        InstallationRunning = 0;
        SetDownloadInfo(error.message, 1, 0);
        endStep(error.message, GetAttemptLimit(error), serverWait);
    }
}

Vantreel::MItem* Vantreel::FindAddonOfFile(const MStringT<60>& path, MStringT<60>& carried)
{
    const MStringT<60> fileName = MPathFormat<0>::ExtractFileName(path);
    const auto namedByFile = [&fileName](const MXmlItem& source) {
        return EqualsFolded(MPathFormat<0>::ExtractFileName(source.GetAttribute("url", "")), fileName);
    };
    // A file the user renamed still names its add-on inside; one that names another add-on
    // than its file name suggests is that other one, and one that names none of the list is
    // no listed add-on, whatever it is called.
    carried = ReadAddonIdentity(path);
    const MStringT<60> kind = MPathFormat<0>::ExtractExtension(path);
    for (const auto& addon : AddonItems) {
        MXmlItem* update = nullptr;
        for (MXmlItem* candidate : addon->Updates)
            if (update == nullptr && namedByFile(*candidate))
                update = candidate;
        const bool found =
            carried.IsEmpty()
                ? namedByFile(addon->Entry) || update != nullptr
                : EqualsFolded(addon->GetName(), carried) &&
                      EqualsFolded(MPathFormat<0>::ExtractExtension(addon->Entry.GetAttribute("url", "")),
                                   kind);
        if (!found)
            continue;
        // The entry's own file unless the name says which update it is.
        addon->CurrentUpdate = namedByFile(addon->Entry) ? nullptr : update;
        return addon.get();
    }
    return nullptr;
}

void Vantreel::InstallItem(MItem* item, MStringT<60> path)
{
    WriteToLog(MStringT<60>("\nINSTALLING ") << path);
    MStringT<60> carried;
    if (item == nullptr)
        item = FindAddonOfFile(path, carried);
    CurrentItem = item;
    InstallingItem = item;
    AddonInstallationRunning = 1;
    MStringT<60> name;
    try {
        if (item != nullptr) {
            item->UpdateStatus();
            name = item->GetName();
        } else {
            // What the uninstall list will call it: the pack's own name over a file name.
            name = carried.IsEmpty() ? MPathFormat<0>::ExtractFileNameNoExt(path) : carried;
        }
        SetDownloadInfo(MStringT<60>::Format("Installing {0}...").arg(name), 1, 0);
        WriteToLog(MStringT<60>("  name ") << name);
        if (!MFile::IsFile(path) || MFile::GetFileSize(path) == 0)
            throw MException("", MStringT<60>("Addon installation file is empty. ") << path, 0);
        const MStringT<60> extension = MPathFormat<0>::ExtractExtension(path);
        if (EqualsFolded(extension, "beatwrightpack") || EqualsFolded(extension, "mproduct")) {
            const bool pack = EqualsFolded(extension, "beatwrightpack");
            WriteToLog(pack ? "  installing Beatwright pack" : "  installing product");
            if (AddonInstaller == nullptr)
                throw MException("", "No installer for add-on files.", 0);
            if (pack)
                AddonInstaller->InstallBeatwrightPack(path, name);
            else
                AddonInstaller->InstallProduct(path, name);
        } else {
            throw MException("", MStringT<60>("Unknown addon type ") << extension, 0);
        }
        WriteToLog("  success");
        InstallingItem = nullptr;
        AddonInstallationRunning = 0;
        // Done: the bar stands full, not back at the start.
        SetDownloadInfo(MStringT<60>::Format("Installation of {0} addon finished successfully.").arg(name), 1,
                        1);
        if (item != nullptr) {
            item->SetInstalled();
            SaveSettings(Addons);
        } else if (!SilentInstall) {
            Inform(MStringT<60>::Format(
                       "The file {0} matched none of the listed addons. It was installed as the "
                       "3rd party addon \"{1}\", which \"Uninstall addons\" can remove.")
                       .arg(MPathFormat<0>::ExtractFileName(path))
                       .arg(name));
        }
    } catch (const MException& error) {
        WriteToLog(MStringT<60>("  Exception ") << error.message);
        const MStringT<60> failed =
            MStringT<60>::Format("Installation of {0} addon failed. {1}").arg(name).arg(error.message);
        SetDownloadInfo(failed, 1, 0);
        if (!SilentInstall)
            ReportError(failed);
        InstallingItem = nullptr;
        AddonInstallationRunning = 0;
    }
    CurrentItem = nullptr;
    if (item != nullptr)
        item->UpdateStatus();
}

void Vantreel::UninstallItem(MItem* item)
{
    SleepInterval = 1;
    ShowMainProgress(true);
    WriteToLog(MStringT<60>("\nSTARTING UNINSTALL FOR ITEM ") << item->GetName());
    try {
        InstallPackageItem(item, 1, SilentUninstall ? 1 : 0, RunDone);
    } catch (const MException& error) {
        if (error.code == kStopRequested) {
            // Asked for (closing, a signal): no attempt failed, so none is counted and no wait
            // follows; the package stays marked for its removal.
            WriteToLog(MStringT<60>::Format("   Uninstallation of {0} stopped. {1}")
                           .arg(item->GetName())
                           .arg(error.message));
            SetDownloadInfo(
                MStringT<60>::Format("Uninstallation of {0} has been stopped.").arg(item->GetName()), 1, 0);
            return;
        }
        SetDownloadInfo(
            MStringT<60>::Format("Uninstallation of {0} failed. {1}").arg(item->GetName()).arg(error.message),
            1, 0);
        // A setting the user must change is no fault of the package's: its line names none.
        NoteFailedAttempt(*item, error.message, GetAttemptLimit(error), error.code != kSettingRefused);
        return;
    }
    item->Attempts = 0;
    RunDone += RunTotal > 0 ? 1.0f / RunTotal : 1.0f;
    bool left = false;
    {
        MLockerT<1> locker(PackageListLock);
        for (const auto& package : PackageItems)
            left = left || package->ShouldUninstall();
    }
    // The run ends with its last removal, whatever the order the packages were listed in. Success
    // is said only once the disk shows the plug-ins gone (the finalisation).
    SetDownloadInfo(left ? "Uninstalling plugins..." : "Packages removed. Checking the plugins on disk...", 1,
                    left ? std::min(RunDone, 1.0f) : 1.0f);
    if (!left) {
        FinalizePending = 1;
        WriteToLog(MStringT<60>("Run state: ") << MStringT<60>(GetRunStateName(RunState::Finalising)));
        if (SilentInstall)
            FinalizePluginInstallation();
    }
}
