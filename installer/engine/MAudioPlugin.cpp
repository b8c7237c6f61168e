// Drum packs and sampler products: the instruments' add-on files.
//
// A pack with a side file is checked by size before anything is written; its MD5 is computed on
// a second thread while the entries are extracted into a temporary folder inside the factory
// folder, and the extracted files are moved into place only when the digest matches, so a bad
// pack leaves nothing behind and the pack is read once from the disk (the second reader finds
// its pages in the cache).
#include "installer/engine/MAudioPlugin.h"

#include "gui/core/MWindows.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/catalogue/detail/SideFile.h"
#include "io/MFile.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MMD5Stream.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MPathFormat.h"
#include "io/MRelativePath.h"
#include "io/MTargetFolder.h"
#include "io/MVariant.h"
#include "kernel/MDateTime.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "presets/MPresetManager.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MProgressReporter.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlItemIterators.h"

#include <cstring>
#include <functional>
#include <thread>

using namespace CatalogueAttributes;

namespace {

MStringT<60> ConfigPath()
{
    return MModule::GetDataPath_File_User_RootLevel(MAudioPlugin::kBeatwrightConfigName, 0);
}

/// Shipped ".presets" files of a product merge into the user's through the preset manager.
class MergingPresetInstaller final : public MPresetInstaller
{
public:
    void Install(const MStringT<60>& path, MStream& stream, const MDateTime& time, MStringT<60>& log) override
    {
        MPresetManager::Install(nullptr, path, stream, time, log);
    }
};

/// Saves an install log as XML text; a log that cannot be written does not fail the add-on.
void SaveInstallLog(const MXmlItem& log, const MStringT<60>& addonPath)
{
    try {
        const MStringT<60> name = MPathFormat<0>::ExtractFileName(addonPath) << MStringT<60>(".xml");
        log.SaveXML(MPathFormat<0>::AppendPath(MLargeResourceLibrary::GetInstallLogPath(), name), 0);
    } catch (const MException&) {
    }
}

/// Removes a temporary extraction folder with everything in it; links are removed, not followed.
void RemoveTemporary(MTargetFolder& parent, const MStringT<60>& name)
{
    try {
        MTargetFolder::DeleteChild(parent.GetDescriptor(), name, parent.GetFullPath(name));
    } catch (const MException&) {
    }
}

/// Moves what an extraction wrote into the temporary folder (listed in scratch) into the folder
/// and records it in section: the folders it made there (not those that were there already, so
/// a removal leaves other add-ons' folders alone) and every file, with the size and count added
/// up to the log's root. A shipped ".presets" file that is there already goes to presets when
/// given. The temporary folder is removed in every case.
void MoveIntoPlace(MTargetFolder& folder, const MStringT<60>& temporaryName, MXmlItem& scratch,
                   MXmlItem& section, MPresetInstaller* presets)
{
    try {
        MTargetFolder temporary(folder.GetPath(), temporaryName, false);
        MXmlItem::IteratorName dirs;
        for (dirs.Reset(scratch, MLargeResourceLibrary::DirItemName); ++dirs;) {
            const MStringT<60> path = dirs.GetCurrent()->GetValue().GetString();
            if (!folder.Exists(path)) {
                section.AddSubItem(MLargeResourceLibrary::DirItemName).GetValue().SetString(path);
                folder.CreateFolder(path);
            }
        }
        MXmlItem::IteratorName files;
        for (files.Reset(scratch, MLargeResourceLibrary::FileItemName); ++files;) {
            const MStringT<60> path = files.GetCurrent()->GetValue().GetString();
            if (presets != nullptr && EqualsFolded(MPathFormat<0>::ExtractExtension(path), "presets") &&
                folder.Exists(path)) {
                MFileStream input(temporary.GetFullPath(path), MFileMode::Read);
                MMemoryStream shipped;
                input.CopyTo(shipped, 0x7FFFFFFFFFFFFFFFLL);
                shipped.Seek(0, MStream::SeekOrigin::Start);
                MStringT<60> ignoredLog;
                presets->Install(folder.GetFullPath(path), shipped, MDateTime::GetCurrentUTC(), ignoredLog);
            } else {
                folder.MoveFileFrom(temporary, path);
            }
            section.AddSubItem(MLargeResourceLibrary::FileItemName).GetValue().SetString(path);
        }
    } catch (...) {
        RemoveTemporary(folder, temporaryName);
        throw;
    }
    RemoveTemporary(folder, temporaryName);
    for (const char* name : {"size", "count"}) {
        const MStringAndHashT<24> key(name);
        if (!scratch.HasAttribute(key))
            continue;
        const long long amount = scratch.GetAttribute().GetInt64();
        for (MXmlItem* item = &section; item != nullptr; item = item->GetParent()) {
            MVariant value;
            const long long sum = (item->HasAttribute(key) ? item->GetAttribute().GetInt64() : 0) + amount;
            if (std::strcmp(name, "size") == 0)
                value.SetInt64(sum);
            else
                value.SetInt32(static_cast<int32_t>(sum));
            item->SetAttribute(key, value);
        }
    }
}

/// Extracts subtree's entries into a temporary folder inside target (sweeping what a killed run
/// left there) and, once check (when given) has not raised, into place: a bad or killed
/// installation leaves no file cut short under its name, only the temporary folder, removed or
/// swept by the next one.
void ExtractStaged(MLargeResourceLibrary& library, const MStringT<60>& target, MProgressReporter* progress,
                   MXmlItem* subtree, MXmlItem& section, MPresetInstaller* presets,
                   const std::function<void()>& check = {})
{
    MTargetFolder folder(target);
    MTargetFolder::SweepTemporaries(folder.GetDescriptor());
    const MStringT<60> temporaryName(MTargetFolder::GetTemporaryName().c_str());
    MXmlItem scratch("scratch");
    try {
        MTargetFolder temporary(folder.GetPath(), temporaryName, true);
        library.ExtractFiles(temporary.GetPath(), progress, subtree, &scratch, nullptr);
        if (check)
            check();
    } catch (...) {
        RemoveTemporary(folder, temporaryName);
        throw;
    }
    MoveIntoPlace(folder, temporaryName, scratch, section, presets);
}

} // namespace

// --- Drum packs ---------------------------------------------------------------------------------------

MStringT<60> MAudioPlugin::GetBeatwrightFactoryPath()
{
    try {
        MXmlItem config;
        config.Load(ConfigPath());
        return MPathFormat<0>::GetCorrectPath(config.GetExistingAttribute("Path").GetString());
    } catch (const MException&) {
        return MPathFormat<0>::AppendPath(MFile::SystemPath::Get(MFile::SystemPath::userdocuments),
                                          "Beatwright");
    }
}

void MAudioPlugin::SetBeatwrightFactoryPath(const MStringT<60>& path)
{
    MXmlItem config;
    try {
        config.Load(ConfigPath());
    } catch (const MException&) {
        config.Clear();
    }
    config.SetName("BeatwrightConfig");
    MVariant value;
    value.SetString(MPathFormat<0>::GetCorrectPath(path));
    config.SetAttribute("Path", value);
    config.SaveXMLIfChanged(ConfigPath(), 0);
}

void MAudioPlugin::InstallBeatwrightPack(MProgressReporter* progress, const MStringT<60>& packPath,
                                         const MStringT<60>& name)
{
    try {
        const MStringT<60> fileName = MPathFormat<0>::ExtractFileName(packPath);
        const MStringT<60> sidePath = MStringT<60>(packPath) << MStringT<60>(".md5");
        const bool checked = MFile::Exists(sidePath);
        MStringT<60> expectedDigest;
        if (checked) {
            MFileStream side(sidePath, MFileMode::Read);
            MStringT<60> sizeLine;
            if (!side.ReadLine(expectedDigest, 0) || !side.ReadLine(sizeLine, 0))
                throw MException("", "Could not load a line from stream.", 0);
            expectedDigest.CutOffInsideT(MStringT<60>::CutOffClassificators::Whitespace{});
            const long long expected = sizeLine.GetInt64(10, nullptr);
            if (progress != nullptr)
                progress->SetAll(MStringT<60>::Format("Testing pack {0}").arg(fileName), 0,
                                 static_cast<double>(expected > 1 ? expected - 1 : 1), 0);
            const long long actual = MFile::GetFileSize(packPath);
            if (actual != expected)
                throw MException(
                    "",
                    MStringT<60>::Format("Beatwright pack is corrupt, size should be {0} but is {1}.")
                        .arg(expected)
                        .arg(actual),
                    0);
        }
        if (progress != nullptr)
            progress->SetAll(MStringT<60>::Format("Installing pack {0}").arg(fileName), 0, 1, 0);

        MLargeResourceLibrary pack;
        pack.Load(packPath);
        MXmlItem log("Installation");
        MVariant text;
        text.SetString("Beatwright");
        log.SetAttribute("type", text);
        text.SetString(name);
        log.SetAttribute("name", text);
        MXmlItem& section = log.GetSubItem("Beatwright");

        // The digest runs beside the extraction; an error of its own reads as a mismatch.
        MStringT<60> digest;
        MStringT<60> digestError;
        struct Hasher
        {
            std::thread thread;
            void Join()
            {
                if (thread.joinable())
                    thread.join();
            }
            ~Hasher() { Join(); }
        } hasher;
        if (checked)
            hasher.thread = std::thread([&] {
                try {
                    digest = SideFiles::Digest(packPath);
                } catch (const MException& error) {
                    digestError = error.message;
                }
            });
        ExtractStaged(pack, GetBeatwrightFactoryPath(), progress, nullptr, section, nullptr, [&] {
            hasher.Join();
            if (!checked || (digestError.IsEmpty() && EqualsFolded(expectedDigest, digest)))
                return;
            if (!digestError.IsEmpty())
                throw MException("", digestError, 0);
            throw MException("",
                             MStringT<60>::Format(
                                 "Beatwright pack is corrupt, MD5 does not match, should be {0} but is {1}.")
                                 .arg(expectedDigest)
                                 .arg(digest),
                             0);
        });
        SaveInstallLog(log, packPath);
    } catch (const MException& error) {
        throw MException(
            "", MStringT<60>::Format("Error installing pack '{0}'.\n\n{1}").arg(packPath).arg(error.message),
            0);
    }
}

// --- Sampler products ---------------------------------------------------------------------------------

MStringT<60> MAudioPlugin::EnsureSampleRoot(const MFolderChooser& chooser)
{
    // With a window the settings page may change the root meanwhile: only the chooser reads it.
    const MStringT<60> root = chooser ? chooser() : MWindows::SampleRoot;
    if (root.IsEmpty())
        throw MException("", "Sample root folder needs to be specified first.", 0);
    return root;
}

MStringT<60> MAudioPlugin::GetPluginDevicePath(const MStringT<60>& plugin, char create)
{
    MStringT<60> folder;
    if (EqualsFolded(plugin, "Orbisynth"))
        folder = "OrbisynthInstruments";
    else if (EqualsFolded(plugin, "Zyxt"))
        folder = "Quorvane Zyxt/ActivePresets";
    else {
        // The name comes from the product file: one folder name, nothing that climbs out.
        MRelativePath::CheckName(plugin);
        folder = MStringT<60>(plugin) << MStringT<60>("Devices");
    }
    const MStringT<60> user = MModule::GetDataPath_User(folder, 0);
    if (MFile::Exists(user))
        return user;
    const MStringT<60> global = MModule::GetDataPath_Global(folder);
    if (MFile::Exists(global)) {
        MFile::Copy(global, user);
        return user;
    }
    if (!create)
        return MStringT<60>();
    MFile::CreatePath(user);
    return user;
}

void MAudioPlugin::InstallProduct(const MFolderChooser& chooser, MPresetManager* presets,
                                  const MStringT<60>& productPath, MProgressReporter* progress,
                                  const MStringT<60>& name)
{
    const MStringT<60> sampleRoot = EnsureSampleRoot(chooser);
    MLargeResourceLibrary product;
    product.Load(productPath);
    MXmlItem& definition = product.GetDefinition();
    const MStringT<60> instrument = definition.GetAttribute("PluginID", "Orbisynth");
    const MStringT<60> devices = GetPluginDevicePath(instrument, 1);

    if (MXmlItem* shipped = definition.GetExistingSubItem("Presets")) {
        const MStringT<60> presetFile =
            MModule::GetDataPath_File_User_RootLevel(MStringT<60>(instrument) << MStringT<60>(".presets"), 0);
        // Without a preset file yet (the instrument not installed) the product's presets
        // start it; a file that cannot be read still ends the installation.
        MXmlItem user("presets");
        if (MFile::Exists(presetFile))
            user.Load(presetFile);
        else
            user.SetFlags(user.GetFlags() | MXmlItem::kFlagPresetTree);
        MPresetManager::FixPresetNames(user);
        MPresetManager::FixPresetNames(*shipped);
        MPresetManager::Merge(user, *shipped, 0, 0, 0, 0);
        user.SaveMBX(presetFile, 1);
        if (presets != nullptr)
            presets->LoadXML();
    }

    MXmlItem log("Installation");
    MVariant text;
    text.SetString(instrument);
    log.SetAttribute("type", text);
    text.SetString(name);
    log.SetAttribute("name", text);
    if (MXmlItem* section = definition.GetExistingSubItem("Devices")) {
        if (progress != nullptr)
            progress->SetAll("Installing devices", 0, 1, 0);
        MergingPresetInstaller merging;
        ExtractStaged(product, devices, progress, section, log.GetSubItem("Orbisynth"), &merging);
    }
    if (MXmlItem* section = definition.GetExistingSubItem("Samples")) {
        if (progress != nullptr)
            progress->SetAll("Installing samples", 0, 1, 0);
        ExtractStaged(product, sampleRoot, progress, section, log.GetSubItem("Samples"), nullptr);
    }
    SaveInstallLog(log, productPath);
}

// --- The queue's installer --------------------------------------------------------------------------------

void MAudioPlugin::MInstaller::InstallBeatwrightPack(const MStringT<60>& path, const MStringT<60>& name)
{
    MAudioPlugin::InstallBeatwrightPack(mProgress, path, name);
}

void MAudioPlugin::MInstaller::InstallProduct(const MStringT<60>& path, const MStringT<60>& name)
{
    MAudioPlugin::InstallProduct(mChooser, nullptr, path, mProgress, name);
}
