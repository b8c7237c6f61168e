/*
 * Packs the listed preset files into one library file, and restores by walking that library's
 * entries one at a time. Each entry's path is checked before anything is created for it; then it
 * is either copied out as a new file or read into memory and merged into the existing one, after a
 * safety copy. Failures in reading an entry for merging, or in the merge itself, are collected as
 * text and the loop goes on. Other exceptions leave Restore, with earlier entries already written.
 */
#include "presets/MPresetBackup.h"

#include "io/MFile.h"
#include "io/MFileFilterBase.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MMemoryStream.h"
#include "io/MPathFormat.h"
#include "io/MRelativePath.h"
#include "io/MTargetFolder.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "presets/MPresetManager.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MLargeResourceLibraryLoader.h"
#include "xml/MXmlItemIterators.h"

#include <filesystem>

namespace {

// Files compressed, definition compressed, zstd.
constexpr int kBackupFlags = 35;
constexpr int kBackupQuality = 80;

const MStringT<60> kSafetyFolder("PRESETBACKUP");

class PresetFileFilter final : public MFileFilterBase
{
public:
    bool Is(const MStringT<60>& name) const override
    {
        const MStringT<60> extension = MPathFormat<0>::ExtractExtension(name);
        // The length is the largest int, so the whole extension is compared and not just a prefix.
        return MStringT<60>::CompareStrings(extension, 0, MStringT<60>("presets"), 0, 2147483647) == 0;
    }
};

/// Copies the entry's bytes to output in pieces, up to its recorded size, as package extraction
/// does: a small backup that inflates hugely never sits in memory whole.
void CopyEntry(MLargeResourceLibraryLoader& loader, MXmlItem& entry, MStream& output)
{
    // A short copy is noticed only after its bytes have gone to output, so the caller may be left
    // with a partial file when this throws.
    if (loader.GetStream().CopyTo(output, loader.GetSize()) != loader.GetSize())
        throw MException("",
                         MStringT<60>::Format("Entry \"{0}\" is shorter than its recorded size.")
                             .arg(entry.GetAttribute(MLargeResourceLibrary::AttributePath, MStringT<60>())),
                         0);
}

/// The entry's bytes, all of them, for merging: refused past the inflation limit of a tree.
void ReadEntry(MLargeResourceLibraryLoader& loader, MXmlItem& entry, MMemoryStream& bytes)
{
    // Loaded once so that the test and the message use the same number. The test comes before the
    // copy, so an oversized entry takes no memory.
    const long long limit = MXmlItem::MaxInflatedSize.load();
    if (loader.GetSize() > limit)
        throw MException("", MStringT<60>::Format("The data inflates to more than {0} bytes.").arg(limit), 0);
    CopyEntry(loader, entry, bytes);
    // Copying left the position at the end; Restore parses from the start next.
    bytes.Seek(0, MStream::SeekOrigin::Start);
}

/// Writes the bytes over the file through a temporary file beside it.
void WriteOver(const MStringT<60>& path, MMemoryStream& bytes)
{
    MFile::SaveThroughTemporaryFile(path, [&](MStream& file) {
        // Parsing has already moved the position, so without this the file would miss its
        // beginning.
        bytes.Seek(0, MStream::SeekOrigin::Start);
        bytes.CopyTo(file, bytes.GetSize());
    });
}

/// The entry's path as restored: an older text file becomes its ".presets" file.
MStringT<60> GetRestorePath(const MStringT<60>& path)
{
    // For "eqpresets.xml" the match is at 2, which gives "eq.presets". A match at 0 would leave no
    // name before the extension, so such a path is returned unchanged.
    const int older = path.SearchCST(MStringT<60>("presets.xml"), 1);
    if (older < 1)
        return path;
    return MStringT<60>::Format("{0}.presets").arg(path.GetSubString(0, older));
}

// Recognises the case by the exact text of the message. If the merge words it differently, Restore
// reports an error instead of replacing the file.
bool PresetNamesAreMissing(const MException& error)
{
    const MStringT<60> expected("Cannot merge presets without names.");
    return error.message.GetLength() == expected.GetLength() &&
           MStringT<60>::CompareStringsCS(error.message, 0, expected, 0, expected.GetLength()) == 0;
}

bool IsLink(const MStringT<60>& path)
{
    std::error_code error;
    // Looks at the link itself rather than its target. With the error code a failed query gives
    // false instead of an exception.
    return std::filesystem::is_symlink(MPathFormat<0>::GetCorrectPath(path).GetSTDString(), error);
}

} // namespace

MStringList MPresetBackup::Backup(const MStringT<60>& backupPath, const MStringT<60>& dataFolder,
                                  MProgressReporter* progress)
{
    // Listed once, so the returned paths are the very ones that were packed.
    MStringList paths = ListPresetFiles(dataFolder);
    Backup(backupPath, dataFolder, paths, progress);
    return paths;
}

MStringList MPresetBackup::ListPresetFiles(const MStringT<60>& dataFolder)
{
    MStringList paths;
    PresetFileFilter filter;
    MFile::GetFileList(0, 1, dataFolder, dataFolder, 1, paths, &filter, nullptr);
    return paths;
}

void MPresetBackup::Backup(const MStringT<60>& backupPath, const MStringT<60>& dataFolder,
                           const MStringList& paths, MProgressReporter* progress)
{
    MXmlItem definition(MStringT<60>("PresetBackup"));
    MLargeResourceLibrary::CreateDefinitionFromPath(paths, definition);
    // Opened only after the definition has been built, so a failure up to that point leaves an
    // earlier backup untouched.
    MFileStream file(backupPath, MSet<unsigned char>(MFileMode::Write).With(MFileMode::Create));
    MLargeResourceLibrary::MItemResolver resolver;
    MLargeResourceLibrary::Compile(dataFolder, definition, file, resolver, progress, kBackupFlags,
                                   kBackupQuality);
    file.Close();
}

MStringT<60> MPresetBackup::GetBackupText(const MStringList& paths)
{
    return MStringT<60>::Format("Backup has been successful, processed {0} preset files:\n\n{1}")
        .arg(paths.GetCount())
        .arg(paths.GetString(MStringT<60>(", ")));
}

MPresetBackup::RestoreResult MPresetBackup::Restore(const MStringT<60>& backupPath,
                                                    const MStringT<60>& dataFolder)
{
    RestoreResult result;
    MLargeResourceLibrary library;
    library.Load(backupPath);
    MTargetFolder folder(dataFolder);
    MXmlItem::IteratorName files;
    for (files.Reset(library.GetDefinition(), MLargeResourceLibrary::FileItemName); ++files;) {
        MXmlItem& entry = *files.GetCurrent();
        const MStringT<60> path =
            GetRestorePath(entry.GetExistingAttribute(MLargeResourceLibrary::AttributePath).GetString());
        // Checks the rewritten path, the one really used, and does so before any folder is made. A
        // refused path ends the whole restore.
        MRelativePath::Check(path);
        const MStringT<60> fileName = MPathFormat<0>::ExtractFileName(path);
        // Cuts off the file name and its separator: "a/b/x.presets" has 13 characters and the name
        // 9, so the first 3, "a/b", remain. A bare file name needs no folder.
        if (path.GetLength() > fileName.GetLength())
            folder.CreateFolder(path.GetSubString(0, path.GetLength() - fileName.GetLength() - 1));
        const MStringT<60> target = folder.GetFullPath(path);
        const auto loader = library.GetFile(entry);
        // A link planted at the name is replaced, never followed.
        if (!folder.Exists(path) || IsLink(target)) {
            // The entry is streamed straight to disk, so ReadEntry's limit does not apply to it.
            // An exception here is not collected and ends the restore.
            MFileStream output;
            folder.CreateFile(path, output);
            CopyEntry(*loader, entry, output);
            output.Close();
            ++result.count;
            result.processed.Add(path);
            continue;
        }
        MMemoryStream bytes;
        try {
            ReadEntry(*loader, entry, bytes);
        } catch (const MException& error) {
            // An entry that is too large or too short is noted and passed over before its target
            // is touched.
            result.errors << error.message << MStringT<60>("\n");
            result.processed.Add(path);
            continue;
        }
        MXmlItem restored;
        // Both trees are parsed before anything is written, so unreadable data on either side
        // raises while the target is still intact.
        restored.Load(bytes);
        MXmlItem current;
        current.Load(target);
        {
            // The copy keeps the entry's relative path, so equal file names from different folders
            // do not collide. The block also closes the original before the target is written.
            MTargetFolder safety(folder.GetFullPath(kSafetyFolder));
            MFileStream original(target, MSet<unsigned char>(MFileMode::Read));
            MFileStream copy;
            safety.CreateFile(path, copy);
            original.CopyTo(copy, original.GetSize());
            copy.Close();
        }
        try {
            // Zero means the merge brought nothing new, so the file is neither rewritten nor
            // counted.
            if (MPresetManager::Merge(current, restored, 0, 1, 0, 0) > 0) {
                ++result.count;
                current.SaveXML(target, 0);
            }
        } catch (const MException& error) {
            if (PresetNamesAreMissing(error)) {
                // Presets without names cannot be merged, so the backup's bytes replace the whole
                // file; the old content remains in the safety copy.
                WriteOver(target, bytes);
                ++result.count;
            } else {
                result.errors << error.message << MStringT<60>("\n");
            }
        }
        // Reached for failed and unchanged merges too, so this list can be longer than count.
        result.processed.Add(path);
    }
    return result;
}

MStringT<60> MPresetBackup::GetRestoreText(const RestoreResult& result)
{
    const MStringT<60> paths = result.processed.GetString(MStringT<60>(", "));
    if (result.errors.IsEmpty())
        return MStringT<60>::Format("Restore has been successful, processed {0} preset files:\n\n{1}")
            .arg(result.count)
            .arg(paths);
    return MStringT<60>::Format("There have been errors:\n\n{0}\nProcessed {1} preset files:\n\n{2}")
        .arg(result.errors)
        .arg(result.count)
        .arg(paths);
}
