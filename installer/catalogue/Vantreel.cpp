#include "installer/catalogue/Vantreel.h"

#include "gui/core/MWindows.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_MPluginItem.h"
#include "installer/catalogue/Vantreel_Queue.h"
#include "installer/catalogue/Vantreel_Shell.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/engine/MAudioPlugin.h"
#include "io/MFile.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MHTTPStream.h"
#include "io/MMemoryStream.h"
#include "io/MPathFormat.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MSystemInformation.h"
#include "xml/MLargeResourceLibrary.h"

using namespace CatalogueAttributes;

namespace {

constexpr char kSettingsFolderName[] = "Fetchkin";
constexpr char kStateFolderName[] = "Uninstall";

constexpr char kDownloadFolder[] = "/download/";

struct SettingsFile
{
    const char* fileName;
    const char* rootName;
    MStringT<60> Vantreel::*path;
    MXmlItem Vantreel::*tree;
};

// In the order SaveSettings writes them; indexed by Vantreel::ItemType.
constexpr SettingsFile kSettingsFiles[] = {
    {"Settings.xml", "VantreelAddonsSettings", &Vantreel::AddonSettingsPath, &Vantreel::AddonSettings},
    {"SettingsPackage.xml", "VantreelPackagesSettings", &Vantreel::PackageSettingsPath,
     &Vantreel::PackageSettings},
    {"SettingsPlugins.xml", "VantreelPluginsSettings", &Vantreel::PluginSettingsPath,
     &Vantreel::PluginSettings},
};

// The connection test's line: every https request verifies the server, and the line names the
// certificates it is verified against ("0" only for plain http, which local tests may allow).
MStringT<60> DescribeTransportSecurity(const MStringT<60>& address, const MHTTPStream& http)
{
    if (address.SearchT("https://", 0) != 0)
        return "TLS available: 0 (plain http)";
    MStringT<60> line("TLS available: 1, the server's certificate is verified against ");
    const MStringT<60>& extra = MHTTPStream::GetSettings().extraCABundle;
    if (http.IsCertificateVerified())
        line << MStringT<60>("the maker's certificate bundle");
    else if (!extra.IsEmpty())
        line << MStringT<60>("the CA bundle ") << extra;
    else
        line << MStringT<60>("the system's certificate store");
    return line;
}

} // namespace

Vantreel::Vantreel(const MStringT<60>& settingsPath)
    : SettingsPath(settingsPath), ArchitectureIndex(MSystemInformation::GetCurrentArchitectureIndex()),
      mGuiPost(std::make_unique<MGuiPost>())
{
    // Packages never reach the installer's own files: settings, state records, the package
    // cache below them, logs and temporary files; nor what the program trusts or reads to
    // decide where it writes and what it deletes: the setups' key, the add-ons' install logs,
    // the drum packs' factory folder and the sample folder settings.
    using S = MFile::SystemPath;
    MStringList& privateFolders = InstallProcessing.PrivateFolders;
    privateFolders.Add(MPathFormat<0>::GetCorrectPath(SettingsPath));
    privateFolders.Add(MPathFormat<0>::AppendPath(S::Locate(S::userdata), kSettingsFolderName));
    privateFolders.Add(S::Locate(S::logs));
    privateFolders.Add(S::Locate(S::temp));
    privateFolders.Add(GetSetupKeyFolder());
    for (const char* name : {MLargeResourceLibrary::kInstallLogFolderName,
                             MAudioPlugin::kBeatwrightConfigName, MWindows::kGPUSettingsName})
        privateFolders.Add(MPathFormat<0>::AppendPath(S::Locate(S::userdata), name)); // named, not made
}

MStringT<60> Vantreel::GetDefaultSettingsPath()
{
    return MPathFormat<0>::AppendPath(MFile::SystemPath::Get(MFile::SystemPath::userdata),
                                      kSettingsFolderName);
}

// --- Settings files -------------------------------------------------------------------------------

bool Vantreel::IsPrivateSettingsName(const MStringT<60>& name)
{
    if (EqualsFolded(name, kStateFolderName))
        return true;
    for (const SettingsFile& file : kSettingsFiles)
        if (EqualsFolded(name, file.fileName))
            return true;
    return false;
}

void Vantreel::LoadSettings()
{
    // Private: another user who could plant a ".state" record here would steer an uninstall.
    MFile::CreatePrivatePath(SettingsPath);
    for (const SettingsFile& file : kSettingsFiles) {
        this->*file.path = MPathFormat<0>::AppendPath(SettingsPath, file.fileName);
        MXmlItem& tree = this->*file.tree;
        bool& unread = UnreadSettings[static_cast<size_t>(&file - kSettingsFiles)];
        unread = true;
        try {
            if (MFile::IsFile(this->*file.path)) {
                tree.LoadXML(this->*file.path);
                unread = false;
            } else if (MFile::Exists(this->*file.path)) {
                WriteToLog(MStringT<60>::Format("The settings file \"{0}\" is not a file: not read.")
                               .arg(this->*file.path));
            }
        } catch (const MException& error) {
            tree.Clear(); // a broken file starts over with defaults
            WriteToLog(MStringT<60>::Format("The settings file \"{0}\" could not be read: {1}")
                           .arg(this->*file.path)
                           .arg(error.message));
        }
        tree.SetName(file.rootName);
    }
    UninstallStatePath = MPathFormat<0>::AppendPath(SettingsPath, kStateFolderName);
    MFile::CreatePrivatePath(UninstallStatePath);
    VST3CustomPath = PackageSettings.GetAttribute("VST3CustomPath", MStringT<60>());
    InstalledVersion = PackageSettings.GetAttribute("InstalledVersion", MStringT<60>("17"));
}

void Vantreel::SaveSettings(ItemType which)
{
    for (int i = Addons; i <= Plugins; ++i) {
        if (which != i && which != All)
            continue;
        try {
            // Written beside the file and renamed over it once synced: a crash mid-save keeps
            // the previous state instead of an empty file. Unchanged bytes cost no write and
            // no sync: a run that changed nothing saves every file more than once.
            (this->*kSettingsFiles[i].tree).SaveXMLIfChanged(this->*kSettingsFiles[i].path, 0);
            const MLockerT<1> locker(mSettingsSaveLock);
            mSettingsSaveErrors[static_cast<size_t>(i)] = MStringT<60>();
        } catch (const MException& error) {
            // The tree stays in memory and is written again by the next save.
            WriteToLog(MStringT<60>("   Saving the settings failed: ") << error.message);
            const MLockerT<1> locker(mSettingsSaveLock);
            mSettingsSaveErrors[static_cast<size_t>(i)] = error.message;
        }
    }
}

MStringT<60> Vantreel::GetSettingsSaveError() const
{
    const MLockerT<1> locker(mSettingsSaveLock);
    for (const MStringT<60>& error : mSettingsSaveErrors)
        if (!error.IsEmpty())
            return error;
    return MStringT<60>();
}

// --- Server lists ---------------------------------------------------------------------------------

MStringT<60> Vantreel::DownloadFile(MStringT<60> path, MMemoryStream& target, char useServer,
                                    MProgressTarget* progress, long long first, long long last)
{
    return DownloadFileShared(path, target, useServer, progress, first, last, nullptr);
}

MStringT<60> Vantreel::DownloadFileShared(MStringT<60> path, MMemoryStream& target, char useServer,
                                          MProgressTarget* progress, long long first, long long last,
                                          MHTTPStream::MConnectionShare* share, int* status,
                                          int64_t* retryAfter)
{
    if (status != nullptr)
        *status = 0;
    if (retryAfter != nullptr)
        *retryAfter = 0;
    if (!IsSafeServerPath(path)) {
        const MStringT<60> refusal = MStringT<60>::Format("Unsafe server path \"{0}\" refused.").arg(path);
        WriteToLog(MStringT<60>("   ") << refusal);
        return refusal;
    }
    if (!DownloadOverridePath.IsEmpty() && StartsWithFolded(path, kDownloadFolder)) {
        const int prefix = sizeof(kDownloadFolder) - 1;
        try {
            const MStringT<60> local = MPathFormat<0>::AppendPath(
                DownloadOverridePath, path.GetSubString(prefix, path.GetLength() - prefix));
            MFileStream file(local, MFileMode::Read);
            file.CopyTo(target, 0x7FFFFFFFFFFFFFFFLL);
        } catch (const MException& e) {
            return e.message;
        }
        return MStringT<60>();
    }

    WriteToLog(MStringT<60>("\nDownloading file ") << path);
    MStringT<60> address = useServer ? Server : MainServer;
    address << path;
    try {
        MHTTPStream http;
        // Without a share of its own the stream keeps the thread's (the start-up's scope).
        if (share != nullptr)
            http.SetConnectionShare(share);
        if (address.SearchT("ConnectionTest.pkgm", 0) >= 0)
            WriteToLog(DescribeTransportSecurity(address, http));
        try {
            http.InitGET(address, progress);
            if (first != -1) {
                WriteToLog(MStringT<60>::Format("  range {0} to {1}").arg(first).arg(last));
                http.AddHeader("Range", last != -1
                                            ? MStringT<60>::Format("bytes={0}-{1}").arg(first).arg(last)
                                            : MStringT<60>::Format("bytes={0}-").arg(first));
            }
        } catch (const MException& e) {
            const MStringT<60> result = MStringT<60>("Cannot contact the server. ") << e.message;
            WriteToLog(MStringT<60>("  ") << result);
            return result;
        }
        bool fetched = false;
        // What the server did, for the caller: a server that answered, or took the connection
        // and answered nothing, is no lost connection.
        const auto answer = [&http]() {
            const int code = http.GetResponseCode();
            return code > 0 ? code : http.HasReachedServer() ? kNoAnswer : 0;
        };
        try {
            fetched = http.Process(5);
        } catch (const MException& e) {
            // A stop that was asked for is no fault of the server's: the caller reports it.
            if (e.code == kStopRequested) {
                WriteToLog(MStringT<60>::Format("  Download of {0} stopped.").arg(address));
                return e.message;
            }
            // A server that showed a certificate answered: it is named, and why it was refused.
            if (const MStringT<60>& refusal = http.GetCertificateRefusal(); !refusal.IsEmpty()) {
                if (status != nullptr)
                    *status = kCertificateRefused;
                MStringT<60> host, where;
                MPORT port = 0;
                MHTTPStream::ParseURL(address, host, where, port);
                const MStringT<60> result =
                    MStringT<60>::Format(
                        "The server {0} answered for {1}, but its certificate was refused: {2}.")
                        .arg(host)
                        .arg(address)
                        .arg(refusal);
                WriteToLog(MStringT<60>("  ") << result);
                return result;
            }
            // The client fails a 4xx or 5xx status as a transfer error; for the caller it is a
            // file the server did not give, like any other answer outside 2xx.
            const int code = answer();
            if (code == 0)
                throw;
            if (code < 300) {
                if (status != nullptr)
                    *status = code;
                const MStringT<60> result =
                    (code > 0
                         ? MStringT<60>::Format("The server answered {0} but broke its answer off ({1}).")
                         : MStringT<60>::Format("The server took the connection for {0} and closed it "
                                                "without an answer ({1})."))
                        .arg(address)
                        .arg(e.message);
                WriteToLog(MStringT<60>("  ") << result);
                return result;
            }
        }
        if (status != nullptr)
            *status = answer();
        if (retryAfter != nullptr)
            *retryAfter = http.GetRetryAfterSeconds();
        if (!fetched) {
            const int code = http.GetResponseCode();
            MStringT<60> result;
            if (code >= 300)
                result = DescribeStatusAnswer(address, http);
            else if (code > 0)
                // It answered, then its bytes stopped coming.
                result = MStringT<60>::Format("The server answered {0} but stopped sending it ({1}).")
                             .arg(address)
                             .arg(http.GetFailureText());
            else if (http.HasReachedServer())
                result =
                    MStringT<60>::Format("The server took the connection for {0} but sent no answer ({1}).")
                        .arg(address)
                        .arg(http.GetFailureText());
            else
                result =
                    MStringT<60>::Format("Cannot download {0}: {1}.").arg(address).arg(http.GetFailureText());
            WriteToLog(MStringT<60>("  ") << result);
            return result;
        }
        http.CopyTo(target);
        WriteToLog("  success");
    } catch (const MException& e) {
        WriteToLog(MStringT<60>("  Exception ") << e.message);
        // The address says which server's answer (or certificate) failed.
        return MStringT<60>::Format("Cannot download {0}: {1}").arg(address).arg(e.message);
    }
    return MStringT<60>();
}

void Vantreel::ReadDownloadOverride()
{
    const MStringT<60> file = MPathFormat<0>::AppendPath(MFile::SystemPath::Get(MFile::SystemPath::userdata),
                                                         "!FetchkinOverride.xml");
    if (!MFile::IsFile(file))
        return;
    try {
        MXmlItem tree;
        tree.Load(file);
        DownloadOverridePath = tree.GetValue().GetString();
    } catch (const MException& e) {
        ReportError(e.message);
    }
}

Vantreel::MListFetch Vantreel::FetchList(const MStringT<60>& name, MXmlItem& tree)
{
    MListFetch result;
    MMemoryStream memory;
    result.error = DownloadFileShared(MStringT<60>(kDownloadFolder) << name, memory, 0, nullptr, -1, -1,
                                      nullptr, &result.status);
    memory.Seek(0, MStream::SeekOrigin::Start);
    if (!result.error.IsEmpty()) {
        result.outcome = MListFetch::NetworkError;
        return result;
    }
    const bool xml = name.SearchT(".xml", 0) >= 0;
    const bool mbx = !xml && name.SearchT(".mbx", 0) >= 0;
    // A list in the binary form is no XML either: an empty answer or a web page is named as such,
    // other bytes by its reader.
    if (mbx || (xml && !IsValidXmlStream(memory))) {
        // Only a web page is blamed on a proxy; other bytes are said as they are.
        if (IsHtmlPage(memory)) {
            result.outcome = MListFetch::HTMLInsteadOfXML;
            return result;
        }
        bool blank = true;
        for (long long i = 0; i < memory.GetSize() && blank; ++i) {
            const unsigned char byte = memory.GetData()[i];
            blank = byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
        }
        if (blank || xml) {
            result.outcome = MListFetch::NotXML;
            result.error = blank ? "The server's file is empty." : "The server's file is not XML.";
            return result;
        }
    }
    try {
        if (mbx)
            tree.LoadMBXCompressed(memory);
        else
            tree.LoadXML(memory);
    } catch (const MException& e) {
        result.outcome = MListFetch::Corrupted;
        result.error = e.message;
    }
    return result;
}

void Vantreel::LoadSavedAddonList(const MStringT<60>& path)
{
    try {
        AddonList.LoadXML(path);
        Server = AddonList.GetExistingAttribute("server").GetString();
    } catch (const MException& e) {
        // Reinstalling the program brings no list back: the file and its fault are named.
        throw MException(
            "",
            MStringT<60>::Format("The saved list of available addons \"{0}\" cannot be used: {1}")
                .arg(path)
                .arg(e.message),
            0);
    }
    WriteToLog("\nOFFLINE mode: PRODUCTSX.xml loaded successfully.");
}

void Vantreel::LoadSavedPackageDatabase(const MStringT<60>& path)
{
    try {
        PackageDatabase.LoadMBXCompressed(path);
        if (MFile::Exists(MPathFormat<0>::AppendPath(SettingsPath, "PKG")))
            OfflineDataLoaded = true;
    } catch (const MException& e) {
        WriteToLog(
            MStringT<60>("Cannot load the file PACKAGEDATABASE.mbx. Offline data has probably not been "
                         "loaded yet. Error: ")
            << e.message);
    }
}
