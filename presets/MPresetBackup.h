#pragma once

#include "kernel/MString.h"
#include "kernel/MStringList.h"

#include <functional>

class MControl;
class MPresetManager;
class MProgressReporter;

/// Packs every preset file under the user's data folder into one preset backup (a large
/// resource library) and writes a backup back, merging it into the preset files already there.
/// The preset window's Backup and Restore buttons run RunBackup and RunRestore, which ask, show
/// progress and report around these. Entry paths of a backup pass the relative-path rule and are
/// written through the data folder without following links.
class MPresetBackup
{
public:
    /// What a restore did.
    struct RestoreResult
    {
        /// Preset files written or changed.
        int count = 0;
        /// Every entry's relative path, in order, also those whose merge changed nothing.
        MStringList processed;
        /// One line per entry whose merge or save failed; empty when none did.
        MStringT<60> errors;
    };

    /// Writes the backup of every ".presets" file under dataFolder to backupPath (replacing it)
    /// and returns their paths relative to dataFolder. Raises the file and compiling errors;
    /// a partly written backup stays.
    static MStringList Backup(const MStringT<60>& backupPath, const MStringT<60>& dataFolder,
                              MProgressReporter* progress);
    /// Every ".presets" file under dataFolder, sub-folders too, relative to it.
    [[nodiscard]] static MStringList ListPresetFiles(const MStringT<60>& dataFolder);
    /// Writes the backup of the listed files (relative to dataFolder) to backupPath, replacing it;
    /// progress (may be null) counts one per file.
    static void Backup(const MStringT<60>& backupPath, const MStringT<60>& dataFolder,
                       const MStringList& paths, MProgressReporter* progress);
    /// "Backup has been successful, processed {0} preset files:\n\n{1}".
    [[nodiscard]] static MStringT<60> GetBackupText(const MStringList& paths);
    /// Restores every "file" entry of the backup under dataFolder: a missing file is written
    /// as it is, an existing one gets a safety copy in "PRESETBACKUP" and the entry merged into
    /// it. Raises the errors of reading the backup, an entry or a target, of an unsafe entry
    /// path and of the safety copy; what was restored before stays.
    static RestoreResult Restore(const MStringT<60>& backupPath, const MStringT<60>& dataFolder);
    /// The success text, or the error text with the count and paths.
    [[nodiscard]] static MStringT<60> GetRestoreText(const RestoreResult& result);

    // --- The preset window's buttons (GUI thread) -------------------------------------------------

    /// Backup: asks for the file to write ("BackupPresets" save dialog), backs up the user's data
    /// folder under the wait cursor and a progress window, and shows the list of files over
    /// window; an error is shown instead, and a partly written file stays.
    static void RunBackup(MControl& window);
    /// Restore: asks for the backup and a confirmation, restores it into the user's data folder
    /// under the wait cursor and shows the result over window; an error ends the restore and is
    /// shown, what was restored stays. Then manager's file is reloaded and reloadTree (may be
    /// empty) rebuilds the window's folders. Cancel or No change nothing.
    static void RunRestore(MControl& window, MPresetManager& manager,
                           const std::function<void()>& reloadTree);
};
