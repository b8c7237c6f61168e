// The preset window's Backup and Restore buttons: the questions, the wait cursor, the progress
// window and the reports around the backup and restore of MPresetBackup.cpp.

#include "presets/MPresetBackup.h"

#include "gui/core/MWindows.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "gui/dialogs/MFileDialog.h"
#include "gui/dialogs/MFileSelector.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/dialogs/MProgressWindowOrBar.h"
#include "io/MFile.h"
#include "io/MFileFilter.h"
#include "kernel/MException.h"
#include "presets/MPresetManager.h"

#include <optional>

namespace {

// Plain text that wraps, as message boxes take it.
constexpr char kBackupMessageFlags = 8;

/// The file both buttons ask for, through one dialog whose state is kept under one name; empty
/// unless the dialog ended with Ok.
MStringT<60> ChooseBackupFile(MControl& window, char save, const MStringT<60>& caption)
{
    MFileFilter filter;
    filter.Add(MStringT<60>("Preset backup files"), MStringT<60>("presetbackup"));
    MFileDialog dialog(window, MStringT<60>("BackupPresets"), save, caption, filter, MStringT<60>("/"),
                       MFileSelectorOption::Standard);
    if (dialog.DoModal() != MModalValue::Ok)
        return {};
    return dialog.GetFilePath();
}

MStringT<60> GetBackupDataFolder()
{
    return MFile::SystemPath::Get(MFile::SystemPath::userdata);
}

} // namespace

void MPresetBackup::RunBackup(MControl& window)
{
    const MStringT<60> path =
        ChooseBackupFile(window, 1, MStringT<60>("Backup presets for all Quorvane software"));
    if (path.IsEmpty())
        return;
    MStringList paths;
    try {
        const MWaitCursor wait;
        const MStringT<60> dataFolder = GetBackupDataFolder();
        paths = ListPresetFiles(dataFolder);
        MProgressWindowOrBar progress(window, MContent(MStringT<60>("Backing up presets"), MSet<char>(24)), 0,
                                      paths.GetCount(), 0, 0, 1, MStringT<60>());
        Backup(path, dataFolder, paths, &progress);
    } catch (const MException& error) {
        MShowError(window, MContent(error.message, MSet<char>(kBackupMessageFlags)));
        return;
    }
    MShowEditTextMultiLineReadOnly(window, MStringT<60>("Backup"), GetBackupText(paths));
}

void MPresetBackup::RunRestore(MControl& window, MPresetManager& manager,
                               const std::function<void()>& reloadTree)
{
    const MStringT<60> path =
        ChooseBackupFile(window, 0, MStringT<60>("Restore presets from backup for all Quorvane software"));
    if (path.IsEmpty())
        return;
    const MStringT<60> question("Are you sure you want to replace all preset files for every Quorvane "
                                "software with the contents of the backup?");
    if (!MShowYesNo(window, MContent(question, MSet<char>(kBackupMessageFlags)), 1))
        return;
    std::optional<RestoreResult> result;
    try {
        const MWaitCursor wait;
        result = Restore(path, GetBackupDataFolder());
    } catch (const MException& error) {
        // What was restored before the error stays; the window still reloads it below.
        MShowError(window, MContent(error.message, MSet<char>(kBackupMessageFlags)));
    }
    if (result)
        MShowEditTextMultiLineReadOnly(window, MStringT<60>("Restore from backup"), GetRestoreText(*result));
    manager.LoadXMLForced();
    if (reloadTree)
        reloadTree();
}
