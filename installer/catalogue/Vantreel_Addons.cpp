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
#include <filesystem>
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

/// What the removal of one add-on left: the messages of what failed, each once.
struct AddonRemoval
{
    MStringT<60> name;
    MStringList errors;
    bool stayed = false; // a file of it is still there, and so is its log

    /// Adds the lines of text not already held.
    void AddErrors(const MStringT<60>& text)
    {
        MStringList lines;
        text.Split(MChar('\n'), lines);
        for (int i = 0; i < lines.GetCount(); ++i)
            if (!lines[i].IsEmpty() && !IsNamedExactly(errors, lines[i]))
                errors.Add(lines[i]);
    }
};

/// Tells the result of each add-on's removal in the status line, marks those whose files all
/// went not installed, and names in one box what failed; the end line says whether all went.
void ReportAddonRemovals(Vantreel& owner, const std::vector<AddonRemoval>& removals, size_t logCount)
{
    // The whole removals first, then those with errors, then those that left files: the status
    // line ends with what stayed.
    const auto rank = [](const AddonRemoval& removal) {
        return removal.stayed ? 2 : removal.errors.GetCount() == 0 ? 0 : 1;
    };
    MStringList stayed;
    MStringT<60> details;
    bool failed = false;
    for (const int kind : {0, 1, 2}) {
        for (const AddonRemoval& removal : removals) {
            if (rank(removal) != kind)
                continue;
            for (const auto& item : owner.AddonItems) {
                if (!EqualsFolded(item->GetName(), removal.name))
                    continue;
                // Removed on request: a download mark left from before would install it again at
                // the queue's next step. An add-on with files left stays installed, as its log does.
                item->Download = 0;
                if (!removal.stayed)
                    item->SetNotInstalled();
                item->UpdateStatus();
            }
            if (kind == 0) {
                owner.SetDownloadInfo(
                    MStringT<60>::Format("Uninstallation of {0} completed successfully.").arg(removal.name),
                    1, 1.0);
                continue;
            }
            failed = true;
            details << MStringT<60>(
                           MStringT<60>::Format(removal.stayed ? "{0} is not wholly removed:\n" : "{0}:\n")
                               .arg(removal.name))
                    << removal.errors.GetString("\n") << MStringT<60>("\n");
            if (kind == 1) {
                owner.SetDownloadInfo(
                    MStringT<60>::Format("Uninstallation of {0} completed.").arg(removal.name), 1, 1.0);
                continue;
            }
            stayed.Add(removal.name);
            const int more = removal.errors.GetCount() - 1;
            owner.SetDownloadInfo(
                MStringT<60>::Format("{0} is not wholly removed and stays installed: {1}{2}")
                    .arg(removal.name)
                    .arg(removal.errors.GetCount() > 0 ? removal.errors[0] : MStringT<60>())
                    .arg(more > 0 ? MStringT<60>::Format(" (and {0} more, see the box)").arg(more)
                                  : MStringT<60>()),
                1, 1.0);
        }
    }
    if (failed) {
        if (stayed.GetCount() > 0)
            details << MStringT<60>("What stays is still recorded: \"Uninstall addons\" tries it again.");
        if (details.GetLength() > kMaxErrorText)
            details = details.GetSubString(0, kMaxErrorText);
        owner.ReportError(MStringT<60>("Some errors occured\n") << details);
    }
    if (stayed.GetCount() > 1) {
        MStringT<60> names;
        for (int i = 0; i < stayed.GetCount(); ++i)
            names << (i > 0 ? MStringT<60>(", ") : MStringT<60>()) << stayed[i];
        owner.SetDownloadInfo(
            MStringT<60>::Format("Uninstallation finished, but these addons are not wholly removed: {0}.")
                .arg(names),
            1, 1.0);
    } else if (logCount >= 2 && stayed.GetCount() == 0) {
        owner.SetDownloadInfo(failed ? "Uninstallation of all items completed."
                                     : "Uninstallation of all items completed successfully.",
                              1, 1.0);
    }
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

int Vantreel::RemoveLoggedEntries(const MStringT<60>& root, MXmlItem& section, const MStringT<60>& name,
                                  double& progress, double step, MStringT<60>& errors)
{
    int stayed = 0;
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
            // A file the system would not delete stays; a refused entry (an unsafe path, a link)
            // was never a file the add-on placed.
            std::error_code unread;
            stayed += MRelativePath::IsSafe(path) &&
                      std::filesystem::is_regular_file(
                          std::filesystem::symlink_status(folder->GetFullPath(path).GetSTDString(), unread));
        }
    }
    if (folder == nullptr)
        return stayed;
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
    return stayed;
}

void Vantreel::ManualUninstallAddOns()
{
    const size_t count = std::min<size_t>(UninstallAddonLogs.size(), UninstallAddonLogNames.GetCount());
    // An add-on may have several logs (a pack and its updates, which record the same files): its
    // result is told once, after the last of them.
    std::vector<AddonRemoval> removals;
    try {
        double total = 0;
        for (size_t i = 0; i < count; ++i)
            if (GetInt(*UninstallAddonLogs[i], "uninstallflag", 0) != 0)
                total += static_cast<double>(GetInt(*UninstallAddonLogs[i], "count", 1000));
        const double step = total > 0 ? 1.0 / total : 0.0;
        double progress = 0;
        const MStringT<60> logFolder = MLargeResourceLibrary::GetInstallLogPath();
        for (size_t i = 0; i < count; ++i) {
            MXmlItem& log = *UninstallAddonLogs[i];
            if (GetInt(log, "uninstallflag", 0) == 0)
                continue;
            const MStringT<60> name = log.GetExistingAttribute("name").GetString();
            const MStringT<60> instrument = log.GetAttribute("PluginID", "Orbisynth");
            MStringT<60> errors;
            int stayed = 0;
            auto remove = [&](const char* group, const std::function<MStringT<60>()>& root) {
                if (MXmlItem* section = log.GetExistingSubItem(group))
                    stayed += RemoveLoggedEntries(root(), *section, name, progress, step, errors);
            };
            remove("Samples", [this] { return TakeSampleRoot(); });
            remove("Beatwright", [] { return MAudioPlugin::GetBeatwrightFactoryPath(); });
            if (log.GetExistingSubItem("Orbisynth") != nullptr)
                remove("Orbisynth", [] { return MAudioPlugin::GetPluginDevicePath("Orbisynth", 1); });
            else
                remove("Devices", [&] { return MAudioPlugin::GetPluginDevicePath(instrument, 1); });
            remove("Zyxt", [] { return MModule::GetDataPath_User("Quorvane Zyxt/ActivePresets", 0); });

            const MStringT<60> logName = UninstallAddonLogNames[static_cast<int>(i)];
            if (stayed > 0) {
                // The log is all that lets a later removal reach the files that stayed.
                WriteToLog(MStringT<60>::Format("Keeping the install log {0}: files of {1} stay.")
                               .arg(logName)
                               .arg(name));
            } else {
                try {
                    // The log's own name is a file name of that folder and nothing else.
                    MRelativePath::CheckName(logName);
                    MTargetFolder(logFolder).RemoveFile(logName);
                } catch (const MException& error) {
                    errors << error.message << MStringT<60>("\n");
                }
            }
            auto removal = std::find_if(removals.begin(), removals.end(), [&](const AddonRemoval& known) {
                return EqualsFolded(known.name, name);
            });
            if (removal == removals.end())
                removal = removals.insert(removals.end(), AddonRemoval{name, {}, false});
            removal->AddErrors(errors);
            removal->stayed = removal->stayed || stayed > 0;
        }
    } catch (const MException& error) {
        ReportError(error.message);
    }
    ReportAddonRemovals(*this, removals, count);
    SaveSettings(Addons);
}
