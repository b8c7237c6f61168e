// Add-on requests left by the plug-ins ("AddonsInstall.xml") and the removal of installed
// add-ons from their install logs.
//
// Install logs lie in the user's data folder, where anything may have written them, so a logged
// path is outside input: it must follow the relative-path rule below its section's folder, only
// plain files are deleted and only empty folders removed, each reached without following links.
#include "gui/core/MWindows.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_Queue.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/engine/MAudioPlugin.h"
#include "io/MFile.h"
#include "io/MModule.h"
#include "io/MPathFormat.h"
#include "io/MRelativePath.h"
#include "io/MTargetFolder.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>
#include <functional>

using namespace CatalogueAttributes;

namespace {

constexpr int kMaxErrorText = 262144;

/// The requested names of "Requirements", in order.
MStringList SplitRequirements(const MStringT<60>& text)
{
    MStringList names;
    int start = 0;
    for (int i = 0; i <= text.GetLength(); ++i) {
        if (i == text.GetLength() || text[i] == ';') {
            if (i > start)
                names.Add(text.GetSubString(start, i - start));
            start = i + 1;
        }
    }
    return names;
}

} // namespace

// --- Requests from plug-ins -----------------------------------------------------------------------

void Vantreel::InstallAddonsFromXML()
{
    if (SilentInstall || SilentUninstall)
        return;
    const MStringT<60> path = MPathFormat<0>::AppendPath(SettingsPath, "AddonsInstall.xml");
    if (!MFile::Exists(path))
        return;
    WriteToLog("\nAddonsInstall.xml exists.");
    if (SelectPage) {
        auto select = SelectPage;
        PostToGui([select] { select(1); });
    }
    MXmlItem request;
    try {
        request.Load(path);
    } catch (const MException& error) {
        const MStringT<60> text = MStringT<60>("Cannot load file AddonsInstall.xml ") << error.message;
        WriteToLog(text);
        ReportError(text);
        request.Clear();
    }
    try {
        MFile::Delete(path);
    } catch (const MException& error) {
        const MStringT<60> text = MStringT<60>("Cannot delete file AddonsInstall.xml ") << error.message;
        WriteToLog(text);
        ReportError(text);
    }
    try {
        const MStringT<60> requirements = request.GetAttribute("Requirements", "");
        MStringList names = SplitRequirements(requirements);
        WriteToLog(MStringT<60>("List of addons to install: ") << requirements);
        for (const auto& item : AddonItems) {
            const MStringT<60> name = item->GetName();
            const MStringT<60> second = item->Entry.GetAttribute("name2", name);
            for (int i = 0; i < names.GetCount(); ++i) {
                if (!EqualsFolded(names[i], name) && !EqualsFolded(names[i], second))
                    continue;
                if (item->Row == nullptr || !item->IsAddonCompatible())
                    continue;
                item->SetNotInstalled();
                item->Download = 1;
                item->Install = 1;
                item->UpdateStatus();
                names.Delete(i);
                --i;
                WriteToLog(MStringT<60>("Requesting install for: ") << name);
            }
        }
    } catch (const MException&) {
        // A broken add-on entry ends the request; the file is gone already.
    }
}

// --- Removal ----------------------------------------------------------------------------------------

void Vantreel::RemoveLoggedEntries(const MStringT<60>& root, MXmlItem& section, const MStringT<60>& name,
                                   double& progress, double step, MStringT<60>& errors)
{
    std::unique_ptr<MTargetFolder> folder;
    if (!root.IsEmpty() && MFile::IsDirectory(root))
        folder = std::make_unique<MTargetFolder>(root);
    const MStringT<60> status = MStringT<60>::Format("Uninstalling {0}...").arg(name);
    MXmlItem::IteratorName files;
    for (files.Reset(section, MLargeResourceLibrary::FileItemName); ++files;) {
        MStringT<60> path = files.GetCurrent()->GetValue().GetString();
        if (path.GetLength() > 0 && path[0] == '/')
            path = path.GetSubString(1, path.GetLength() - 1);
        progress += step;
        SetDownloadInfo(status, 1, progress);
        if (folder == nullptr)
            continue;
        try {
            folder->RemoveFile(path);
        } catch (const MException& error) {
            errors << error.message << MStringT<60>("\n");
        }
    }
    if (folder == nullptr)
        return;
    std::vector<MStringT<60>> dirs;
    MXmlItem::IteratorName entries;
    for (entries.Reset(section, MLargeResourceLibrary::DirItemName); ++entries;)
        dirs.push_back(entries.GetCurrent()->GetValue().GetString());
    for (auto dir = dirs.rbegin(); dir != dirs.rend(); ++dir) {
        // Each recorded folder and then its parents, while they are empty; the climb stops
        // below root.
        for (MStringT<60> path = *dir; !path.IsEmpty(); path = MPathFormat<0>::ExtractPath(path))
            if (!folder->RemoveEmptyFolder(path))
                break;
    }
}

void Vantreel::ManualUninstallAddOns()
{
    const size_t count = std::min<size_t>(UninstallAddonLogs.size(), UninstallAddonLogNames.GetCount());
    try {
        double total = 0;
        for (size_t i = 0; i < count; ++i)
            if (GetInt(*UninstallAddonLogs[i], "uninstallflag", 0) != 0)
                total += static_cast<double>(GetInt(*UninstallAddonLogs[i], "count", 1000));
        const double step = total > 0 ? 1.0 / total : 0.0;
        double progress = 0;
        // The share of the run done once each add-on is gone: the last ends the bar full.
        double done = 0;
        const MStringT<60> logFolder = MLargeResourceLibrary::GetInstallLogPath();
        for (size_t i = 0; i < count; ++i) {
            MXmlItem& log = *UninstallAddonLogs[i];
            if (GetInt(log, "uninstallflag", 0) == 0)
                continue;
            const MStringT<60> name = log.GetExistingAttribute("name").GetString();
            const MStringT<60> instrument = log.GetAttribute("PluginID", "Orbisynth");
            MStringT<60> errors;
            auto remove = [&](const char* group, const std::function<MStringT<60>()>& root) {
                if (MXmlItem* section = log.GetExistingSubItem(group))
                    RemoveLoggedEntries(root(), *section, name, progress, step, errors);
            };
            remove("Samples", [this] { return TakeSampleRoot(); });
            remove("Beatwright", [] { return MAudioPlugin::GetBeatwrightFactoryPath(); });
            if (log.GetExistingSubItem("Orbisynth") != nullptr)
                remove("Orbisynth", [] { return MAudioPlugin::GetPluginDevicePath("Orbisynth", 1); });
            else
                remove("Devices", [&] { return MAudioPlugin::GetPluginDevicePath(instrument, 1); });
            remove("Zyxt", [] { return MModule::GetDataPath_User("Quorvane Zyxt/ActivePresets", 0); });

            try {
                // The log's own name is a file name of that folder and nothing else.
                const MStringT<60> logName = UninstallAddonLogNames[static_cast<int>(i)];
                MRelativePath::CheckName(logName);
                MTargetFolder(logFolder).RemoveFile(logName);
            } catch (const MException& error) {
                errors << error.message << MStringT<60>("\n");
            }
            for (const auto& item : AddonItems) {
                if (EqualsFolded(item->GetName(), name)) {
                    // Removed on request: a download mark left from before would install it again
                    // at the queue's next step.
                    item->Download = 0;
                    item->SetNotInstalled();
                    item->UpdateStatus();
                }
            }
            done += static_cast<double>(GetInt(log, "count", 1000));
            const double share = total > 0 ? std::min(done / total, 1.0) : 1.0;
            if (!errors.IsEmpty()) {
                if (errors.GetLength() > kMaxErrorText)
                    errors = errors.GetSubString(0, kMaxErrorText);
                ReportError(MStringT<60>("Some errors occured\n") << errors);
                SetDownloadInfo(MStringT<60>::Format("Uninstallation of {0} completed.").arg(name), 1, share);
            } else {
                SetDownloadInfo(
                    MStringT<60>::Format("Uninstallation of {0} completed successfully.").arg(name), 1,
                    share);
            }
        }
    } catch (const MException& error) {
        ReportError(error.message);
    }
    if (count >= 2)
        SetDownloadInfo("Uninstallation of all items completed successfully.", 1, 1.0);
    SaveSettings(Addons);
}
