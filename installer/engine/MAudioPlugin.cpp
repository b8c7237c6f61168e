// Drum packs and sampler products: the instruments' add-on files.
//
// A pack with a side file is checked by size before anything is written; its MD5 is computed on
// a second thread while the entries are extracted into a temporary folder inside the factory
// folder, and the extracted files are moved into place only when the digest matches, so a bad
// pack leaves nothing behind and the pack is read once from the disk (the second reader finds
// its pages in the cache).
#include "installer/engine/MAudioPlugin.h"

#include "gui/core/MWindows.h"
#include "installer/catalogue/detail/SideFile.h"
#include "io/MFile.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MMD5Stream.h"
#include "io/MModule.h"
#include "io/MPathFormat.h"
#include "io/MRelativePath.h"
#include "io/MTargetFolder.h"
#include "io/MVariant.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "presets/MPresetManager.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MProgressReporter.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlItemIterators.h"

#include <thread>

namespace {

bool SameFolded(const MStringT<60>& a, const MStringT<60>& b)
{
    return a.GetLength() == b.GetLength() && MStringT<60>::CompareStrings(a, 0, b, 0, 2147483647) == 0;
}

MStringT<60> ConfigPath()
{
    return MModule::GetDataPath_File_User_RootLevel("BeatwrightConfig.xml", 0);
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

        MTargetFolder factory(GetBeatwrightFactoryPath());
        // Partial content of a pack installation that was killed before its move into place.
        MTargetFolder::SweepTemporaries(factory.GetDescriptor());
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
        std::thread hasher;
        if (checked)
            hasher = std::thread([&] {
                try {
                    digest = SideFiles::Digest(packPath);
                } catch (const MException& error) {
                    digestError = error.message;
                }
            });
        const MStringT<60> temporaryName(MTargetFolder::GetTemporaryName().c_str());
        MXmlItem scratch("Beatwright");
        try {
            MTargetFolder temporary(factory.GetPath(), temporaryName, true);
            pack.ExtractFiles(temporary.GetPath(), progress, nullptr, &scratch, nullptr);
        } catch (...) {
            if (hasher.joinable())
                hasher.join();
            RemoveTemporary(factory, temporaryName);
            throw;
        }
        if (hasher.joinable())
            hasher.join();
        if (checked && (!digestError.IsEmpty() || !SameFolded(expectedDigest, digest))) {
            RemoveTemporary(factory, temporaryName);
            if (!digestError.IsEmpty())
                throw MException("", digestError, 0);
            throw MException("",
                             MStringT<60>::Format(
                                 "Beatwright pack is corrupt, MD5 does not match, should be {0} but is {1}.")
                                 .arg(expectedDigest)
                                 .arg(digest),
                             0);
        }

        // Into place: the log names the folders this pack made in the factory folder, not
        // those that were there already, so its removal leaves other packs' folders alone.
        try {
            MTargetFolder temporary(factory.GetPath(), temporaryName, false);
            MXmlItem::IteratorName dirs;
            for (dirs.Reset(scratch, MLargeResourceLibrary::DirItemName); ++dirs;) {
                const MStringT<60> path = dirs.GetCurrent()->GetValue().GetString();
                if (!factory.Exists(path)) {
                    section.AddSubItem(MLargeResourceLibrary::DirItemName).GetValue().SetString(path);
                    factory.CreateFolder(path);
                }
            }
            MXmlItem::IteratorName files;
            for (files.Reset(scratch, MLargeResourceLibrary::FileItemName); ++files;) {
                const MStringT<60> path = files.GetCurrent()->GetValue().GetString();
                factory.MoveFileFrom(temporary, path);
                section.AddSubItem(MLargeResourceLibrary::FileItemName).GetValue().SetString(path);
            }
        } catch (...) {
            RemoveTemporary(factory, temporaryName);
            throw;
        }
        RemoveTemporary(factory, temporaryName);
        for (const char* name : {"size", "count"}) {
            const MStringAndHashT<24> key(name);
            if (scratch.HasAttribute(key)) {
                section.SetAttribute(key, scratch.GetAttribute());
                log.SetAttribute(key, scratch.GetAttribute());
            }
        }
        SaveInstallLog(log, packPath);
    } catch (const MException& error) {
        throw MException(
            "", MStringT<60>::Format("Error installing pack '{0}'.\n\n{1}").arg(packPath).arg(error.message),
            0);
    }
}

// --- Sampler products ---------------------------------------------------------------------------------

void MAudioPlugin::EnsureSampleRoot(const MFolderChooser& chooser, MWindows* windows)
{
    if (!MWindows::SampleRoot.IsEmpty())
        return;
    const MStringT<60> chosen = chooser ? chooser() : MStringT<60>();
    if (chosen.IsEmpty())
        throw MException("", "Sample root folder needs to be specified first.", 0);
    MWindows::SampleRoot = chosen;
    if (windows == nullptr)
        return;
    try {
        windows->StoreGPUSettings();
    } catch (const MException&) {
        // The root stays chosen for this run; the window shows why it was not kept.
    }
}

MStringT<60> MAudioPlugin::GetPluginDevicePath(const MStringT<60>& plugin, char create)
{
    MStringT<60> folder;
    if (SameFolded(plugin, "Orbisynth"))
        folder = "OrbisynthInstruments";
    else if (SameFolded(plugin, "Zyxt"))
        folder = "Quorvane Zyxt/ActivePresets";
    else {
        // The name comes from the product file: one folder name, nothing that climbs out.
        if (!MRelativePath::IsSafe(plugin) || plugin.SearchCST(MStringT<60>("/"), 0) >= 0)
            MRelativePath::Check(MStringT<60>("/") << plugin);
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
    EnsureSampleRoot(chooser, nullptr);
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
        product.ExtractFiles(devices, progress, section, &log.GetSubItem("Orbisynth"), &merging);
    }
    if (MXmlItem* section = definition.GetExistingSubItem("Samples")) {
        if (progress != nullptr)
            progress->SetAll("Installing samples", 0, 1, 0);
        product.ExtractFiles(MWindows::SampleRoot, progress, section, &log.GetSubItem("Samples"), nullptr);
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
