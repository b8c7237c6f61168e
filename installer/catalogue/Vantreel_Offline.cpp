// The offline installation folder: the preparation's download steps, writing the folder and
// loading it on a machine without network.
//
// The folder's layout: "PACKAGEDATABASE.mbx" (compressed MBX with "TargetVersion"), every
// package under "PKG/..." with its side file, the chosen add-on files with their side files at
// the top, the program setups, and the manifest kOfflineManifestName: one line per path the
// writer put there. A later writing deletes exactly what the manifest lists, never anything
// else; a folder that is not empty and holds no manifest is refused, so a folder the user chose
// by mistake loses nothing.
//
// A loaded folder is outside input: it is read without following links, its database loads as
// a catalogue fetched from the server would, and every package is checked against its side file
// (size and whole-file MD5) before anything of the folder is copied.
#include "gui/core/MControl.h"
#include "installer/catalogue/MCompareVersions.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/MSetupSignature.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_Queue.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/catalogue/detail/SideFile.h"
#include "io/MFile.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MMD5Stream.h"
#include "io/MPathFormat.h"
#include "io/MProgressWindow.h"
#include "io/MRelativePath.h"
#include "io/MTargetFolder.h"
#include "io/MVariant.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MVersion.h"
#include "xml/MXmlItem.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace CatalogueAttributes;

namespace {

namespace fs = std::filesystem;

constexpr char kDatabaseName[] = "PACKAGEDATABASE.mbx";
// The lists a start reads: a machine that was never online takes them from the folder.
constexpr char kAddonListName[] = "PRODUCTSX.xml";
constexpr char kDefinitionName[] = "VantreelDefinition.mbx";
constexpr char kManifestHeader[] = "Vantreel offline installation folder";

/// Opens a plain file for reading without following a link at its name.
void OpenPlainFile(const MStringT<60>& path, MFileStream& stream)
{
    const int descriptor = open(path.GetSTDString().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (descriptor < 0 || fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (descriptor >= 0)
            close(descriptor);
        throw MException(
            "", MStringT<60>::Format("File \"{0}\" could not be opened. Make sure that it exists.").arg(path),
            0);
    }
    stream.Adopt(descriptor, path);
}

/// Copies the plain file source to the relative path of folder; with digest, every byte copied
/// is fed to it too, so the one read of the source serves both.
void CopyInto(const MStringT<60>& source, MTargetFolder& folder, const MStringT<60>& relative,
              MMD5Stream* digest = nullptr)
{
    MFileStream input;
    OpenPlainFile(source, input);
    MFileStream output;
    folder.CreateFile(relative, output);
    if (digest == nullptr && output.CopyFrom(input) >= 0)
        return;
    std::vector<unsigned char> block(static_cast<size_t>(4) << 20);
    long long count;
    while ((count = input.Read(block.data(), static_cast<long long>(block.size()))) > 0) {
        if (digest != nullptr)
            digest->Write(block.data(), count);
        output.Write(block.data(), count);
    }
}

/// A folder for files on their way into place, removed with whatever is left in it when it
/// goes; inside the folder it moves files into, so a move is a rename. Its making sweeps what
/// killed runs left there.
class StagingFolder
{
public:
    explicit StagingFolder(MTargetFolder& parent)
        : mParent(parent), mName(MTargetFolder::GetTemporaryName().c_str()),
          mFolder(parent.GetPath(), mName, true)
    {
        MTargetFolder::SweepTemporaries(parent.GetDescriptor());
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    ~StagingFolder()
    {
        try {
            MTargetFolder::DeleteChild(mParent.GetDescriptor(), mName, mParent.GetFullPath(mName));
        } catch (const MException&) {
            // Left behind, it is swept at the next staging.
        }
    }
    MTargetFolder& Get() { return mFolder; }

private:
    MTargetFolder& mParent;
    MStringT<60> mName;
    MTargetFolder mFolder;
};

/// The paths a manifest lists that follow the relative-path rule; empty when there is none.
MStringList ReadManifest(const MStringT<60>& path)
{
    MStringList listed;
    MFileStream file;
    OpenPlainFile(path, file);
    MStringT<60> line;
    file.ReadLine(line, 1);
    while (file.ReadLine(line, 1))
        if (MRelativePath::IsSafe(line))
            listed.Add(line);
    return listed;
}

void WriteManifest(MTargetFolder& folder, const MStringList& paths)
{
    MFile::SaveThroughTemporaryFile(folder.GetFullPath(Vantreel::kOfflineManifestName), [&](MStream& out) {
        out.WriteLine(kManifestHeader, 1);
        for (int i = 0; i < paths.GetCount(); ++i)
            out.WriteLine(paths[i], 1);
    });
}

/// Deletes what an earlier writing listed: its plain files, then its folders as they empty.
void DeleteListed(MTargetFolder& folder, const MStringList& listed)
{
    for (int i = 0; i < listed.GetCount(); ++i) {
        try {
            folder.RemoveFile(listed[i]);
        } catch (const MException& error) {
            WriteToLog(MStringT<60>("  kept ") << error.message);
        }
    }
    for (int i = 0; i < listed.GetCount(); ++i)
        for (MStringT<60> dir = MPathFormat<0>::ExtractPath(listed[i]); !dir.IsEmpty();
             dir = MPathFormat<0>::ExtractPath(dir))
            if (!folder.RemoveEmptyFolder(dir))
                break;
}

bool IsEmptyFolder(const MStringT<60>& path)
{
    std::error_code error;
    return fs::is_empty(fs::path(path.GetSTDString()), error) || error;
}

} // namespace

// --- The preparation's download steps -------------------------------------------------------------

void Vantreel::StartOfflineDownloadPKGs()
{
    for (const auto& package : PackageItems) {
        package->Download = 1;
        package->Install = 0;
        package->UpdateStatus();
    }
    InitializePkgsProgress(1, 0);
    SetDownloadInfo("\nPreparing offline folder...", 0, 0);
    OfflinePhase = 2;
    {
        MLockerT<1> locker(CurrentDownload.lock);
        CurrentDownload.abortRequest = true;
    }
    EnableInstallControls(false);
    SaveSettings(Packages);
}

void Vantreel::FinalizeOfflineItemsDownloads(MItem* item)
{
    if (!item->Updates.empty()) {
        if (item->OfflineUpdate == nullptr) {
            item->OfflineUpdate = item->Updates.front();
            return;
        }
        // The next newer update, not the newest: the loading machine fetches its updates one
        // at a time and asks the folder for each of them. Compared as numbers, as that machine
        // does: as texts "10" would come before "9".
        const long long current = GetInt(*item->OfflineUpdate, "version", 1);
        MXmlItem* next = nullptr;
        long long nextVersion = 0;
        for (MXmlItem* update : item->Updates) {
            const long long version = GetInt(*update, "version", 1);
            if (version > current && (next == nullptr || version < nextVersion)) {
                next = update;
                nextVersion = version;
            }
        }
        if (next != nullptr) {
            item->OfflineUpdate = next;
            return;
        }
    }
    item->OfflineUpdate = nullptr;
    item->Install = 1;
    const int names = OfflineAddonNames.GetCount();
    if (names > 0 && EqualsFolded(OfflineAddonNames[names - 1], item->GetName()))
        StartOfflineDownloadPKGs();
}

// --- Writing the folder ---------------------------------------------------------------------------

bool Vantreel::CopyOfflineDataToDestinationFolder()
{
    const MStringT<60> target = MPathFormat<0>::GetCorrectPath(OfflineFolderPath);
    try {
        WriteToLog(MStringT<60>(std::string(289, '=').c_str()));
        WriteToLog("\nCopying packages to destination offline folder...");
        const bool inDownloads = EqualsFolded(target, MPathFormat<0>::GetCorrectPath(DownloadPath));
        const MStringT<60> manifestPath = MPathFormat<0>::AppendPath(target, kOfflineManifestName);
        const bool hasManifest = MFile::Exists(manifestPath);
        if (target.IsEmpty() ||
            (!inDownloads && !hasManifest && MFile::Exists(target) && !IsEmptyFolder(target))) {
            ReportError(MStringT<60>::Format("The folder {0} is not empty and holds no offline installation "
                                             "data written by Vantreel. Please choose an empty folder.")
                            .arg(target));
            return false;
        }
        MTargetFolder folder(target);
        if (hasManifest)
            DeleteListed(folder, ReadManifest(manifestPath));

        // What this writing will put there, listed before the first byte is copied.
        MStringList addonFiles;
        double total = 0;
        if (!inDownloads) {
            for (const auto& item : AddonItems) {
                for (int n = 0; n < OfflineAddonNames.GetCount(); ++n) {
                    if (!EqualsFolded(OfflineAddonNames[n], item->GetName()))
                        continue;
                    const MStringT<60> own =
                        MPathFormat<0>::ExtractFileName(item->Entry.GetAttribute("url", ""));
                    addonFiles.Add(own);
                    const MStringT<60> ownPath = MPathFormat<0>::AppendPath(DownloadPath, own);
                    if (MFile::Exists(ownPath))
                        total += static_cast<double>(MFile::GetFileSize(ownPath));
                    else
                        ReportError(MStringT<60>("Cannot obtain size of file: ") << ownPath);
                    for (MXmlItem* update : item->Updates) {
                        const MStringT<60> name =
                            MPathFormat<0>::ExtractFileName(update->GetAttribute("url", ""));
                        addonFiles.Add(name);
                        total += static_cast<double>(std::max<long long>(
                            0, MFile::GetFileSize(MPathFormat<0>::AppendPath(DownloadPath, name))));
                    }
                }
            }
            if (OfflineAddonNames.GetCount() > 0 && !(total > 0)) {
                ReportError(
                    "No downloded addon available, user deleted? Please download offline installation "
                    "data again.");
                return false;
            }
        }
        MStringList written;
        for (int i = 0; i < addonFiles.GetCount(); ++i) {
            MRelativePath::Check(addonFiles[i]);
            written.Add(addonFiles[i]);
            written.Add(MStringT<60>(addonFiles[i]) << MStringT<60>(".md5"));
        }
        for (const auto& package : PackageItems) {
            const MStringT<60> relative = package->GetLocalRelativePath();
            written.Add(relative);
            written.Add(MStringT<60>(relative) << MStringT<60>(".md5"));
        }
        written.Add(kDatabaseName);
        written.Add(kAddonListName);
        if (!IsEmptyTree(InstallerDefinition))
            written.Add(kDefinitionName);
        WriteManifest(folder, written);

        // Add-on files.
        double p0;
        {
            MLockerT<1> locker(CurrentDownload.lock);
            p0 = CurrentDownload.progress;
        }
        double copied = 0;
        for (int i = 0; i < addonFiles.GetCount(); ++i) {
            if (StopAllOfflineDownloads.load())
                return false;
            MStringT<60> source = MPathFormat<0>::AppendPath(DownloadPath, addonFiles[i]);
            try {
                WriteToLog(MStringT<60>("Copying file: ") << source << MStringT<60>(" to ") << target);
                CopyInto(source, folder, addonFiles[i]);
                copied += static_cast<double>(MFile::GetFileSize(source));
                SetDownloadInfo(MStringT<60>("Copying file : ") << source << MStringT<60>(" to ") << target,
                                1, std::min(p0 + (0.8 - 0.8 * p0) * copied / total, 0.8));
                WriteToLog("Success!");
                source << MStringT<60>(".md5");
                WriteToLog(MStringT<60>("Copying file: ") << source << MStringT<60>(" to ") << target);
                CopyInto(source, folder, MStringT<60>(addonFiles[i]) << MStringT<60>(".md5"));
                WriteToLog("Success!");
            } catch (const MException& error) {
                ReportError(MStringT<60>("Error copying file: ")
                            << source << MStringT<60>(" to folder ") << target << MStringT<60>(" ")
                            << error.message);
                break;
            }
        }

        // Packages.
        SetDownloadInfo(MStringT<60>("Copying packages to ") << target, 1, 0.8);
        for (const auto& package : PackageItems) {
            if (StopAllOfflineDownloads.load())
                return false;
            const MStringT<60> relative = package->GetLocalRelativePath();
            for (const MStringT<60>& name : {relative, MStringT<60>(relative) << MStringT<60>(".md5")}) {
                const MStringT<60> source = MPathFormat<0>::AppendPath(SettingsPath, name);
                CopyInto(source, folder, name);
                WriteToLog(MStringT<60>("File: ") << source << MStringT<60>(" successfully copied to: ")
                                                  << folder.GetFullPath(name));
            }
        }
        WriteToLog("\nAll packages successfully copied to target offline folder.");
        SetDownloadInfo("All packages successfully copied to target offline folder", 1, 0.9);

        // The database, with the version choice the other machine is to take.
        MVariant version;
        version.SetString(MSwitcherPluginVersion >= 0 && MSwitcherPluginVersion < PluginVersionList.GetCount()
                              ? PluginVersionList[MSwitcherPluginVersion]
                              : MStringT<60>("Latest"));
        PackageDatabase.SetAttribute("TargetVersion", version);
        {
            MFileStream out;
            folder.CreateFile(kDatabaseName, out);
            PackageDatabase.SaveMBX(out, 1);
            out.Close();
        }
        {
            MFileStream out;
            folder.CreateFile(kAddonListName, out);
            AddonList.SaveXML(out, 0, 0);
            out.Close();
        }
        if (!IsEmptyTree(InstallerDefinition)) {
            MFileStream out;
            folder.CreateFile(kDefinitionName, out);
            InstallerDefinition.SaveMBX(out, 1);
            out.Close();
        }
        WriteToLog("\nFile INSTALLERDATABASE.mbx successfully copied.");
        if (StopAllOfflineDownloads.load())
            return false;

        const int planned = written.GetCount();
        const bool complete = WriteOfflineSetups(target, written);
        if (written.GetCount() != planned)
            WriteManifest(folder, written);
        return complete && !StopAllOfflineDownloads.load();
    } catch (const MException& error) {
        const MStringT<60> text =
            MStringT<60>::Format("  Exception when copying to offline folder {0} ").arg(error.message);
        WriteToLog(text);
        ReportError(text);
        SetDownloadInfo(error.message, 0, 0);
        return false;
    }
}

// --- Loading a folder -------------------------------------------------------------------------------

void Vantreel::LoadOfflineInstallationData(MStringT<60> path)
{
    WriteToLog(MStringT<60>("\nOnLoadOfflineInstallData(), path: ") << path);
    // Loading rebuilds the package items, which the download thread uses outside the list lock.
    if (ArePackageItemsInUse()) {
        WriteToLog("  not loaded: packages are being downloaded or installed.");
        Inform(kWaitForPackageWork);
        return;
    }
    path = MPathFormat<0>::GetCorrectPath(path);
    const MStringT<60> startup = PackageSettings.GetAttribute("OfflineDataStartupPath", "");
    if (!startup.IsEmpty()) {
        MVariant empty;
        empty.SetString(MStringT<60>());
        PackageSettings.SetAttribute("OfflineDataStartupPath", empty);
        SaveSettings(Packages);
    } else if (OfferOfflineSetup(path)) {
        return;
    }

    const MStringT<60> database = MPathFormat<0>::AppendPath(path, kDatabaseName);
    if (!MFile::Exists(database)) {
        ReportError(
            MStringT<60>("The folder with offline installation data is incomplete; the file ")
            << MStringT<60>(kDatabaseName)
            << MStringT<60>(" is missing.\nPlease double-check that you have selected the correct folder "
                            "with the offline installation data for loading.\nIf you are sure the folder "
                            "path is correct, it is incomplete and you need to download the offline "
                            "installation data again."));
        return;
    }
    const MStringT<60> packages = MPathFormat<0>::AppendPath(path, "PKG");
    if (!MFile::IsDirectory(packages)) {
        ReportError(
            "Folder with offline installation data is incomplete: missing folder with packages. \nPlease "
            "download the offline installation data again.");
        return;
    }

    // Everything is checked before anything is loaded: the database must load, and every file
    // below "PKG" must be a plain file under a safe path, each package matching its side file.
    // The packages are checked as they are copied into a staging folder, so each is read from
    // the folder once and the digest is that of the very bytes that go into place.
    MTargetFolder settings(SettingsPath);
    std::optional<StagingFolder> staging;
    MStringList packageFiles;
    // The bar moves by the bytes of the packages and add-on files copied.
    std::unique_ptr<MProgressWindowTarget> window =
        MOpenProgressWindow("Loading offline installation data...", MStringT<60>());
    window->SetFraction(0.0);
    MStringList names;
    MFile::GetFileList(0, 1, path, path, 0, names, nullptr, nullptr);
    names.SortAlphaNum();
    const auto isAddonFile = [](const MStringT<60>& name) {
        const MStringT<60> extension = MPathFormat<0>::ExtractExtension(name);
        return EqualsFolded(extension, "md5") || EqualsFolded(extension, "beatwrightpack") ||
               EqualsFolded(extension, "mproduct");
    };
    double total = 0, copied = 0;
    const auto advance = [&](const MStringT<60>& file) {
        copied += static_cast<double>(MFile::GetFileSize(file));
        window->SetFraction(total > 0 ? std::min(copied / total, 1.0) : 0.0);
    };
    try {
        MXmlItem candidate;
        MFileStream input;
        OpenPlainFile(database, input);
        candidate.LoadMBXCompressed(input);
        std::error_code error;
        for (fs::recursive_directory_iterator entry(packages.GetSTDString(), error), end;
             !error && entry != end; entry.increment(error)) {
            const fs::file_status status = entry->symlink_status();
            const MStringT<60> relative =
                MStringT<60>("PKG/") << MStringT<60>(
                    fs::relative(entry->path(), packages.GetSTDString()).string().c_str());
            if (fs::is_directory(status))
                continue;
            if (!fs::is_regular_file(status) || !MRelativePath::IsSafe(relative))
                throw MException("", MStringT<60>::Format("Unsafe entry \"{0}\" refused.").arg(relative), 0);
            // Only packages and their side files are taken; anything else there stays behind.
            if (EqualsFolded(MPathFormat<0>::ExtractExtension(relative), "pkg"))
                packageFiles.Add(relative);
        }
        if (error)
            throw MException("", MStringT<60>::Format("Could not read folder \"{0}\".").arg(packages), 0);
        for (int i = 0; i < packageFiles.GetCount(); ++i)
            total +=
                static_cast<double>(MFile::GetFileSize(MPathFormat<0>::AppendPath(path, packageFiles[i])));
        for (int i = 0; i < names.GetCount(); ++i)
            if (isAddonFile(names[i]))
                total += static_cast<double>(MFile::GetFileSize(MPathFormat<0>::AppendPath(path, names[i])));
        staging.emplace(settings);
        MTargetFolder& staged = staging->Get();
        const int packageCount = packageFiles.GetCount();
        for (int i = 0; i < packageCount; ++i) {
            const MStringT<60> relative = packageFiles[i];
            const MStringT<60> sideRelative = MStringT<60>(relative) << MStringT<60>(".md5");
            packageFiles.Add(sideRelative);
            const MStringT<60> file = MPathFormat<0>::AppendPath(path, relative);
            const MStringT<60> sidePath = MStringT<60>(file) << MStringT<60>(".md5");
            if (!MFile::IsFile(sidePath))
                throw MException("", MStringT<60>::Format("Package {0} has no security info.").arg(relative),
                                 0);
            CopyInto(sidePath, staged, sideRelative);
            const SideFiles::SideFile side = SideFiles::Read(staged.GetFullPath(sideRelative));
            const MException mismatch(
                "", MStringT<60>::Format("Package {0} does not match its security info.").arg(relative), 0);
            // A package of the wrong size is refused before it is copied.
            if (MFile::GetFileSize(file) != side.size)
                throw mismatch;
            MMD5Stream digest;
            CopyInto(file, staged, relative, &digest);
            digest.Finalize();
            if (MFile::GetFileSize(staged.GetFullPath(relative)) != side.size ||
                !EqualsFolded(digest.GetHashString(), side.whole))
                throw mismatch;
            advance(file);
        }
    } catch (const MException& error) {
        ReportError(
            MStringT<60>("The folder with offline installation data cannot be used, nothing was loaded.\n")
            << error.message);
        WriteToLog(MStringT<60>("  offline folder refused: ") << error.message);
        return;
    }

    // From here the package items are rebuilt, with the catalogue and database entries they
    // point into: checked again and held, since the boxes above let the window run. The boxes
    // of this part wait until the lock is let go: the download thread must not wait behind one.
    MStringList problems;
    bool newLists = false;
    bool inUse = false;
    {
        MLockerT<1> locker(PackageListLock);
        inUse = ArePackageItemsInUse();
        if (!inUse) {
            try {
                WriteToLog(MStringT<60>("\nCopying file : ") << database << MStringT<60>("to user data..."));
                CopyInto(database, settings, kDatabaseName);
                WriteToLog("\nSuccess.");
            } catch (const MException& error) {
                problems.Add(MStringT<60>("Cannot copy file ")
                             << MStringT<60>(kDatabaseName) << MStringT<60>(" to:  ") << SettingsPath
                             << MStringT<60>(" Try to delete the file in target folder.\n") << error.message);
            }
            // A start that had no lists reads the folder's: the package items need the definition too.
            newLists = TakeOfflineLists(path) && IsEmptyTree(InstallerDefinition) && LoadTakenLists();
            PackageDatabase.Clear();
            try {
                PackageDatabase.LoadMBXCompressed(MPathFormat<0>::AppendPath(SettingsPath, kDatabaseName));
            } catch (const MException& error) {
                problems.Add(MStringT<60>("Cannot load file ")
                             << MStringT<60>(kDatabaseName)
                             << MStringT<60>(", please contact our support, or try creating the offline "
                                             "installation data again.")
                             << error.message);
            }
            FillPackageItems();
        }
    }
    if (inUse) {
        WriteToLog("  not loaded: packages are being downloaded or installed.");
        Inform(kWaitForPackageWork);
        return;
    }
    for (int i = 0; i < problems.GetCount(); ++i)
        ReportError(problems[i]);
    // The switcher offers what the loaded database lists, and the version choice reads it.
    FillPluginVersionSwitcherList();
    if (newLists)
        RebuildPages(); // this start had no lists to build its pages from: the folder's now
    else if (VersionSwitcher != nullptr)
        VersionSwitcher->Actualise();

    // Add-on files and their side files, kept when one of the same size is there.
    MTargetFolder downloads(DownloadPath);
    for (int i = 0; i < names.GetCount(); ++i) {
        if (!isAddonFile(names[i]))
            continue;
        const MStringT<60> source = MPathFormat<0>::AppendPath(path, names[i]);
        try {
            WriteToLog(MStringT<60>("Copying file: ") << source << MStringT<60>(" to ") << DownloadPath);
            MRelativePath::Check(names[i]);
            const MStringT<60> existing = MPathFormat<0>::AppendPath(DownloadPath, names[i]);
            if (!MFile::IsFile(existing) || MFile::GetFileSize(existing) != MFile::GetFileSize(source))
                CopyInto(source, downloads, names[i]);
            advance(source);
            WriteToLog("Success!");
        } catch (const MException& error) {
            ReportError(MStringT<60>("Cannot copy file: ") << source << MStringT<60>("to :") << DownloadPath
                                                           << MStringT<60>("\n ") << error.message);
        }
    }

    try {
        WriteToLog(MStringT<60>("\nCopying folder '(UP)PKG' from : ")
                   << path << MStringT<60>("to user data folder: ") << SettingsPath);
        // Checked and copied above: into place by renaming.
        for (int i = 0; i < packageFiles.GetCount(); ++i)
            settings.MoveFileFrom(staging->Get(), packageFiles[i]);
    } catch (const MException& error) {
        ReportError(MStringT<60>("Cannot copy folder with packages from offline installation folder to:  ")
                    << SettingsPath << MStringT<60>(" Try to delete the target folder: ") << SettingsPath
                    << MStringT<60>(" and then try again. ") << error.message);
        return;
    }
    window->SetFraction(1.0);
    OfflineDataLoaded = true;
    Inform("Offline installation data has been successfully loaded.");
    {
        MLockerT<1> locker(CurrentDownload.lock);
        CurrentDownload.statusText = "Offline installation data has been successfully loaded.";
    }
    WriteToLog("\nAll mandatory offline installation data successfully loaded.");
    UpdateControlsInOfflineMode();
    OnPluginVersionChange();
}

bool Vantreel::TakeOfflineLists(const MStringT<60>& folder)
{
    bool taken = false;
    try {
        MTargetFolder settings(SettingsPath);
        for (const char* name : {kAddonListName, kDefinitionName}) {
            const MStringT<60> source = MPathFormat<0>::AppendPath(folder, name);
            if (MFile::IsFile(MPathFormat<0>::AppendPath(SettingsPath, name)) || !MFile::IsFile(source))
                continue;
            CopyInto(source, settings, name);
            WriteToLog(MStringT<60>("\nTaken from the offline folder: ") << source);
            taken = true;
        }
    } catch (const MException& error) {
        WriteToLog(MStringT<60>("  the offline folder's lists could not be taken: ") << error.message);
    }
    return taken;
}

bool Vantreel::LoadTakenLists()
{
    try {
        InstallerDefinition.LoadMBXCompressed(MPathFormat<0>::AppendPath(SettingsPath, kDefinitionName));
        LoadSavedAddonList(MPathFormat<0>::AppendPath(SettingsPath, kAddonListName));
        // The definition's folders ("{Samples}" and the others) are where packages install.
        InitPathMacros();
    } catch (const MException& error) {
        InstallerDefinition.Clear();
        AddonList.Clear();
        ReportError(MStringT<60>("The lists of plugins and addons in the offline folder cannot be read.\n")
                    << error.message);
        return false;
    }
    return true;
}

namespace {

/// Whether a saved list loads as the start loads it: the add-on list as XML naming its server,
/// the others as (compressed) MBX.
bool IsReadableSavedList(const MStringT<60>& path, bool addonList)
{
    if (!MFile::IsFile(path))
        return false;
    try {
        MXmlItem tree;
        if (addonList) {
            tree.LoadXML(path);
            tree.GetExistingAttribute("server");
        } else {
            tree.LoadMBXCompressed(path);
        }
        return true;
    } catch (const MException&) {
        return false;
    }
}

} // namespace

void Vantreel::SetAsideDamagedSavedLists()
{
    for (const char* name : {kAddonListName, kDefinitionName, kDatabaseName}) {
        const MStringT<60> path = MPathFormat<0>::AppendPath(SettingsPath, name);
        if (!MFile::Exists(path) || IsReadableSavedList(path, name == kAddonListName))
            continue;
        const MStringT<60> aside = MStringT<60>(path) << MStringT<60>(".damaged");
        try {
            if (MFile::Exists(aside))
                MFile::Delete(aside);
            MFile::Rename(path, aside);
        } catch (const MException& error) {
            WriteToLog(MStringT<60>("The saved list ")
                       << path << MStringT<60>(" is damaged and cannot be set aside: ") << error.message);
            continue;
        }
        WriteToLog(MStringT<60>("The saved list ")
                   << path << MStringT<60>(" is damaged: set aside as ") << aside);
        DamagedSavedLists.Add(path);
    }
}

MStringT<60> Vantreel::TakeStartListsFromOfflineFolder()
{
    MStringT<60> folder = PackageSettings.GetAttribute("OfflineDataStartupPath", MStringT<60>());
    if (folder.IsEmpty())
        folder = OfflineFolderPath;
    if (folder.IsEmpty() || !MFile::IsFile(MPathFormat<0>::AppendPath(folder, kDatabaseName)) ||
        !MFile::IsFile(MPathFormat<0>::AppendPath(folder, kAddonListName)))
        return MStringT<60>();
    TakeOfflineLists(folder);
    return folder;
}

// --- Program setups ----------------------------------------------------------------------------------
//
// The "PC installer" entry is the Windows setup "Vantreel_{0}_setup.exe", {0} being LatestVersion
// with its first "." made "_"; the "macOS installer" entry carries this system's signed setup,
// named as the server's version list names it. Both are fetched by DownloadInstaller with their
// ".sig". A loaded folder's newer setup of this system runs only through PerformSelfUpdate,
// which verifies it first.

namespace {

constexpr char kSetupNamePart[] = "_setup_linux.zip";

/// The version a setup's file name carries: the five characters after "Vantreel_", first "_"
/// made "." ("Vantreel_02_30_setup_linux.zip" and "Vantreel_02.30_setup_linux.zip": "02.30").
MStringT<60> SetupVersion(const std::string& name)
{
    std::string version = name.substr(sizeof("Vantreel_") - 1, 5);
    if (const size_t underscore = version.find('_'); underscore != std::string::npos)
        version[underscore] = '.';
    return MStringT<60>(version.c_str());
}

} // namespace

bool Vantreel::WriteOfflineSetups(const MStringT<60>& folder, MStringList& written)
{
    std::string version = LatestVersion.GetSTDString();
    if (const size_t dot = version.find('.'); dot != std::string::npos)
        version[dot] = '_';
    LatestVersion = MStringT<60>(version.c_str());
    if (StopAllOfflineDownloads.load())
        return false;

    const double step = PCInstallerBox && MacInstallerBox ? 0.025 : 0.05;
    auto fetch = [&](const MStringT<60>& name, bool setValue) {
        double value;
        {
            MLockerT<1> locker(CurrentDownload.lock);
            value = CurrentDownload.progress;
        }
        SetDownloadInfo(MStringT<60>("Downloading setup: ") << name << MStringT<60>(" ..."), setValue ? 1 : 0,
                        setValue ? 0.9 : value);
        DownloadInstaller(name);
        const MStringT<60> path = MPathFormat<0>::AppendPath(folder, name);
        if (MFile::Exists(path)) {
            written.Add(name);
            written.Add(MSetupSignature::GetSignaturePath(name));
        }
        {
            MLockerT<1> locker(CurrentDownload.lock);
            value = CurrentDownload.progress;
        }
        SetDownloadInfo(MStringT<60>("Setup: ") << name << MStringT<60>(" downloaded succesfully."), 1,
                        value + step);
    };
    if (PCInstallerBox)
        fetch(MStringT<60>::Format("Vantreel_{0}_setup.exe").arg(LatestVersion), true);
    if (StopAllOfflineDownloads.load())
        return false;
    if (MacInstallerBox) {
        MStringT<60> setupName;
        try {
            GetLatestVantreelVersion(setupName);
            fetch(setupName, !PCInstallerBox);
        } catch (const MException& e) {
            WriteToLog(MStringT<60>("  no setup of this system for the offline folder: ") << e.message);
        }
    }
    return !StopAllOfflineDownloads.load();
}

bool Vantreel::OfferOfflineSetup(const MStringT<60>& folder)
{
    MStringList names;
    MFile::GetFileList(0, 1, folder, folder, 0, names, nullptr, nullptr); // sorted by name
    for (int i = 0; i < names.GetCount(); ++i) {
        const std::string name = names[i].GetSTDString();
        const size_t prefix = name.find("Vantreel_");
        const size_t part = name.find(kSetupNamePart, 1);
        if (prefix != 0 || part == std::string::npos || name.size() < sizeof("Vantreel_") - 1 + 5)
            continue;
        const MStringT<60> version = SetupVersion(name);
        if (!MIsNewerVersion(version, MStringT<60>(VANTREELVERSION)))
            continue;
        if (IsAutoSelfUpdate()) {
            Inform(MStringT<60>("A new version ")
                   << version << MStringT<60>(" of Vantreel is available. Updating now."));
        } else if (!Ask(MStringT<60>::Format(
                            "A new version {0} of Vantreel is available. Would you like to update now?")
                            .arg(version),
                        true)) {
            return false;
        }
        MVariant startup;
        startup.SetString(folder);
        PackageSettings.SetAttribute("OfflineDataStartupPath", startup);
        // The new program reads the folder from the settings file at its start: they are written
        // as the closing window writes them, before it starts. It takes the single-instance lock
        // there: held by this run, it would refuse to start and be rolled back.
        WriteClosingSettings();
        if (ReleaseInstanceLock)
            ReleaseInstanceLock();
        try {
            PerformSelfUpdate(MPathFormat<0>::AppendPath(folder, MStringT<60>(name.c_str())));
        } catch (const MException& e) {
            // Nothing unverified runs: the load goes on with this program.
            MVariant empty;
            empty.SetString(MStringT<60>());
            PackageSettings.SetAttribute("OfflineDataStartupPath", empty);
            SaveSettings(Packages);
            WriteToLog(MStringT<60>("  offline setup not run: ") << e.message);
            if (RetakeInstanceLock && !RetakeInstanceLock()) {
                // Another copy started meanwhile: this one gives way.
                WriteToLog("  another instance took the single-instance lock; closing");
                Close();
                return true;
            }
            ReportError(MStringT<60>("The program setup in the offline folder cannot be used: ")
                        << e.message);
            return false;
        }
        // The new program has taken over: this one ends without writing the settings again.
        UpToDate = false;
        SelfUpdateSetupPath = MStringT<60>();
        // With UpToDate false nothing of this run is saved over the new program's settings.
        Close();
        return true;
    }
    return false;
}
