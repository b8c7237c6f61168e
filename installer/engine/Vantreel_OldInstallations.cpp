// The checks before plug-ins are installed, repaired or removed: products of the installers
// before version 17, and the add-on packs an instrument needs. GUI thread.
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/detail/Attributes.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "io/MRelativePath.h"
#include "kernel/MCompany.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItemIterators.h"

using namespace CatalogueAttributes;

namespace {

bool ContainsText(const MStringT<60>& text, const char* part)
{
    return text.SearchT(MStringT<60>(part), 0) >= 0;
}

/// An absolute path whose components are all plain: none climbs out of the folder it names.
bool IsConfined(const MStringT<60>& path)
{
    return path.GetLength() > 1 && path[0] == u'/' &&
           MRelativePath::IsSafe(path.GetSubString(1, path.GetLength() - 1));
}

MStringT<60> OldDataFolder()
{
    return MPathFormat<0>::AppendPath(MFile::SystemPath::Get(MFile::SystemPath::data),
                                      MStringT<60>(MCompany));
}

MStringT<60> OldDownloadTool()
{
    return MPathFormat<0>::AppendPath(
        MPathFormat<0>::AppendPath(MFile::SystemPath::Get(MFile::SystemPath::programfiles),
                                   MStringT<60>(MCompany)),
        "Fetchkin.app");
}

} // namespace

bool Vantreel::CheckAnyOldInstallationExist(char& flag)
{
    MStringList names, folders;
    MXmlItem::IteratorName entries;
    for (entries.Reset(InstallerDefinition, "uninstall"); ++entries;) {
        const MStringT<60> name = entries.GetCurrent()->GetValue().GetString();
        // The name comes from the server and is joined to folders: one plain component only.
        if (!MRelativePath::IsSafeName(name)) {
            WriteToLog(MStringT<60>::Format(" Old installation name \"{0}\" refused.").arg(name));
            continue;
        }
        try {
            // The lookup names the folder of the product's own record; only what stands under the
            // maker's old plug-in folder counts, and the folder is removed by its own name below.
            const MStringT<60> folder = MFile::GetSoftwareInstallationPath(name);
            if (ContainsText(folder, "Audio Plugins") && ContainsText(folder, "Quorvane") &&
                IsConfined(folder)) {
                names.Add(name);
                folders.Add(folder);
            }
        } catch (const MException&) {
        }
    }
    if (flag) {
        const MStringT<60> userdata = MFile::SystemPath::Get(MFile::SystemPath::userdata);
        try {
            for (const char* cache : {"SystemFonts11.cache", "SystemFonts11all.cache"}) {
                const MStringT<60> path = MPathFormat<0>::AppendPath(userdata, cache);
                if (MFile::Exists(path))
                    MFile::Delete(path);
            }
        } catch (const MException&) {
        }
    }
    if (names.GetCount() == 0) {
        WriteToLog(" No previous version <v17 of installation found.\n");
        return false;
    }
    WriteToLog("\nPrevious <v17 installation have been found, uninstalling ...\n");
    flag = 1;
    const MStringT<60> dataFolder = OldDataFolder();
    if (SilentInstall) {
        try {
            if (MFile::IsDirectory(dataFolder)) {
                WriteToLog(MStringT<60>("\nTrying to delete folder ")
                           << dataFolder << MStringT<60>(" w/ care ... "));
                DeleteProgramDataFolderWithCare();
                WriteToLog(MStringT<60>("folder ")
                           << dataFolder << MStringT<60>(" with care deleted successfully.\n "));
            }
            for (int i = 0; i < folders.GetCount(); ++i) {
                if (!MFile::Exists(folders[i]))
                    continue;
                WriteToLog(MStringT<60>("Trying to delete folder ") << folders[i] << MStringT<60>(" ... "));
                MFile::Delete(folders[i]);
                WriteToLog(MStringT<60>("folder ") << folders[i] << MStringT<60>(" deleted successfully.\n"));
            }
            const MStringT<60> tool = OldDownloadTool();
            if (MFile::Exists(tool)) {
                WriteToLog(MStringT<60>("Trying to delete folder ") << tool << MStringT<60>(" ... "));
                MFile::Delete(tool);
                WriteToLog(MStringT<60>("folder ") << tool << MStringT<60>(" deleted successfully.\n"));
            }
        } catch (const MException&) {
        }
        return false;
    }
    if (!Ask(MStringT<60>("Vantreel needs to uninstall the following software from your computer.\n\n")
                 << names.GetString("\n") << MStringT<60>("\n\nDo you want to proceed?"),
             true))
        return true;
    for (int i = 0; i < folders.GetCount(); ++i) {
        try {
            if (MFile::Exists(folders[i]))
                MFile::Delete(folders[i]);
        } catch (const MException&) {
        }
    }
    try {
        if (MFile::IsDirectory(dataFolder))
            DeleteProgramDataFolderWithCare();
    } catch (const MException&) {
    }
    return false;
}

void Vantreel::DeleteProgramDataFolderWithCare()
{
    const MStringT<60> folder = OldDataFolder();
    static const char* const kFolders[] = {"DATA", "FONTS", "SYSTEM", "Quorvane Zyxt", "OrbisynthInstruments",
                                           "tmp",  "Menu"};
    MStringList entries;
    MFile::GetFileList(1, 1, folder, folder, 0, entries, nullptr, nullptr);
    for (int i = 0; i < entries.GetCount(); ++i) {
        const MStringT<60>& name = entries[i];
        const MStringT<60> path = MPathFormat<0>::AppendPath(folder, name);
        try {
            if (MFile::IsFile(path)) {
                const MStringT<60> extension = MPathFormat<0>::ExtractExtension(name);
                if (EqualsFolded(extension, "presets") || EqualsFolded(extension, "devices") ||
                    EqualsFolded(extension, "MPTemplate"))
                    MFile::Delete(path);
                continue;
            }
            bool known =
                name.GetLength() >= 7 && EqualsFolded(name.GetSubString(name.GetLength() - 7, 7), "Devices");
            for (const char* candidate : kFolders)
                known = known || EqualsFolded(name, candidate);
            if (known) {
                MFile::Delete(path);
            } else if (EqualsFolded(name, "LIB")) {
                MStringList inner;
                MFile::GetFileList(1, 1, path, path, 0, inner, nullptr, nullptr);
                for (int k = 0; k < inner.GetCount(); ++k) {
                    if (EqualsFolded(inner[k], "Vantreel.exe"))
                        continue;
                    try {
                        MFile::Delete(MPathFormat<0>::AppendPath(path, inner[k]));
                    } catch (const MException&) {
                    }
                }
            }
        } catch (const MException&) {
        }
    }
}

void Vantreel::InstallEssentialAddOn(MStringT<60> pluginName)
{
    if (SilentInstall || !(EqualsFolded(pluginName, "Orbisynth") || EqualsFolded(pluginName, "Beatwright")))
        return;
    for (size_t index = 0; index < AddonItems.size(); ++index) {
        MItem& item = *AddonItems[index];
        if (GetInt(item.Entry, "essential", 0) == 0 || item.Download || item.Downloading || item.Installed)
            continue;
        if (!Ask(MStringT<60>::Format(
                     "{0} plugin requires pack ({1}) in order to work properly. Do you want to "
                     "install it now?")
                     .arg(pluginName)
                     .arg(item.GetName()),
                 false))
            continue;
        if (!EnsureFolders(static_cast<int>(index)))
            return;
        item.Download = 1;
        item.Install = 1;
        item.UpdateStatus();
    }
}
