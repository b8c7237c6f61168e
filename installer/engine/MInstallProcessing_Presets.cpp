// Shipped preset files: merged into the user's presets, and two repairs of older files.
#include "installer/catalogue/MProgramLog.h"
#include "installer/engine/MInstallProcessing.h"
#include "installer/engine/detail/EngineFiles.h"
#include "io/MFile.h"
#include "io/MModule.h"
#include "io/MSystemFolders.h"
#include "presets/MPresetManager.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MLargeResourceLibraryLoader.h"

#include <memory>

using namespace EngineFiles;

namespace {

// The caller's edit of the tree runs while the arguments are evaluated, so changed already tells
// its outcome here. An unchanged file is not saved and keeps its bytes and time. What SaveMBX
// throws is left to the caller's try block.
void SaveFixed(MXmlItem& tree, const MStringT<60>& path, bool changed)
{
    if (!changed) {
        WriteToLog(MStringT<60>("    Nothing to fix in presets file: ") << path);
        return;
    }
    tree.SaveMBX(path, 1);
    WriteToLog(MStringT<60>("    Presets file fixed: ") << path);
}

} // namespace

// InstallFile calls this before it merges or writes a file, so the merge meets an already repaired
// one. The file name picks the repair, and an MException from loading, saving or deleting is only
// logged, so a failed repair does not stop the installation.
void MInstallProcessing::FixPresetFiles(const MStringT<60>& path)
{
    const MStringT<60> fileName = MPathFormat<0>::ExtractFileName(path);
    // A file not there yet has nothing to fix.
    if (fileName.SearchCST("Orbisynth.presets", 0) >= 0 && MFile::Exists(path)) {
        WriteToLog(MStringT<60>("    Fixing presets file ") << path);
        MXmlItem tree;
        bool loaded = true;
        try {
            tree.Load(path);
        } catch (const MException&) {
            WriteToLog(MStringT<60>("    Cannot load ") << path);
            loaded = false;
        }
        if (loaded) {
            try {
                SaveFixed(tree, path, MPresetManager::RemoveDuplicatePresetsFromRoot(tree, "X ", "XTD"));
            } catch (const MException& error) {
                WriteToLog(MStringT<60>("ERROR: ") << error.message);
            }
        }
    }

    // The match must be at position 0: in "ORXFilterTable.presets" the text is found at 3, so that
    // name does not start this repair.
    if (fileName.SearchCST("FilterTable.presets", 0) == 0) {
        const MStringT<60> old = MPathFormat<0>::AppendPath(
            MTranslateSystemFolder("/Library/Application Support/Quorvane"), "ORXFilterTable.presets");
        // The old shared file doubles as the marker that the user's file still needs its folders
        // removed. Once it is deleted, later runs leave here; if the deletion fails, the next run
        // does the repair again.
        if (!MFile::Exists(old))
            return;
        try {
            MFile::Delete(old);
        } catch (const MException& error) {
            WriteToLog(MStringT<60>("ERROR: ") << error.message);
        }
        const MStringT<60> user = MModule::GetDataPath_File_User_RootLevel("ORXFilterTable.presets", 0);
        if (!MFile::Exists(user))
            return;
        try {
            MXmlItem tree;
            tree.Load(user);
            MStringList folders;
            folders.Add("Basic shapes");
            folders.Add("Complex");
            folders.Add("Special");
            SaveFixed(tree, user, MPresetManager::RemoveFoldersFromRoot(tree, folders));
        } catch (const MException& error) {
            WriteToLog(MStringT<60>("ERROR: ") << error.message);
        }
    }
}

// The entry is read into memory once, so each retry can replay it without reading the package
// again.
void MInstallProcessing::MergePresetFile(Folder& folder, MXmlItem& entry, const MStringT<60>& path,
                                         const MDateTime& time)
{
    MMemoryStream shipped;
    OpenEntry(entry).GetStream().CopyTo(shipped, 0x7FFFFFFFFFFFFFFFLL);
    // The folder was reached without following links; the preset file's own name is replaced
    // by a rename, never written through.
    const MStringT<60> real = MPathFormat<0>::AppendPath(folder.real, MPathFormat<0>::ExtractFileName(path));
    for (int attempt = 1;; ++attempt) {
        // A failed attempt may have stopped anywhere in the stream.
        shipped.Seek(0, MStream::SeekOrigin::Start);
        MStringT<60> report;
        try {
            if (!folder.Open(true))
                ThrowErrno("Could not create path \"{0}\".", folder.path);
            MPresetManager::Install(FileInfoText, real, shipped, time, report);
        } catch (const MException& error) {
            // With nobody to ask there is one attempt; ShouldRetry would pause, try again and
            // finally count the file in FailedFiles.
            if (SilentInstall || !AskRewrite) {
                ReportFailure(path, error.message);
                break; // counted as done
            }
            // Ignore returns false and leaves the counters alone; Cancel throws out of this
            // method.
            if (!ShouldRetry(path, error.message, attempt))
                return;
            continue;
        }
        if (!report.IsEmpty()) {
            // Indents the following lines like the first: "a\nb" is logged as "    a\n    b".
            report.ReplaceAllT(u'\n', MStringT<60>("\n    "));
            WriteToLog(MStringT<60>("    ") << report);
        }
        break;
    }
    ++DoneFiles;
    DoneSize += shipped.GetSize();
    ShowProgress(MStringT<60>("Installing ") << path);
    shipped.Clear();
}
