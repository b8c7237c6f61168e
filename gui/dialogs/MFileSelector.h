#pragma once

#include "gui/controls/MPanel.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MSet.h"

class MDirectoryTreeControl;
class MFileFilter;
class MFileListBox;
class MStringList;

/// The option bits of a file selector.
namespace MFileSelectorOption {
enum Enum : short
{
    Captions = 1,
    TreeButtons = 2,
    FileButtons = 4,
    TreeIcons = 8,
    FileIcons = 16,
    NoIconsForOneExtension = 32,
    FileListOnly = 64,
    BrowseButtons = 128,
    /// What the program's dialogs use.
    Standard = TreeButtons | FileButtons | TreeIcons | FileIcons | NoIconsForOneExtension
};
} // namespace MFileSelectorOption

/// A folder tree beside the file list of its selected folder, in a splitter: the list follows
/// the tree, a double-clicked folder row is entered, optional Previous, Random and Next buttons
/// step through the files, and dropped files that pass the filter are selected. The current
/// folder is the tree's selected node, or its root when none is selected. GUI thread only.
class MFileSelector : public MPanel
{
public:
    MFileSelector(MControl& parent, const MStringT<60>& id, const MStringT<60>& rootPath,
                  const MFileFilter* filter, MSet<short> options);

    /// The folder the list shows.
    MStringT<60> GetCurrentPath() const;
    /// Refills the list from the current folder and selects name (may be empty).
    void ReloadFileList(const MStringT<60>& name);
    /// Re-roots the tree when path differs from its root (exact text).
    void SetRootPath(const MStringT<60>& path, char pathAsRootLabel);
    /// Selects the folder below the root (the nearest existing one) and name in its list.
    void SetSubPath(const MStringT<60>& subPath, const MStringT<60>& name);
    /// Selects a file or folder given by full path.
    void SetFilePath(const MStringT<60>& path);
    /// Replaces the filter; the selected file stays selected when it still passes.
    void SetFilter(const MFileFilter* filter);
    /// Appends the full paths of the selected files (the current one when none is marked).
    void GetFilePathMultiSelect(MStringList& paths) const;

    uint8_t DetectResizability() override { return 3; }
    void InitializeControl() override;
    void GetHelpInfo(MXmlItem& help) override;
    bool HasHelpInfo() override { return true; }
    /// Files dropped on the selector: the first one that the filter passes (a folder always
    /// does) is selected, and OnFileChosen queued; false when none is taken.
    bool AcceptFiles(MStringList& files) override;
    /// The tree first, then the list, so the remembered file is found in the remembered folder.
    void LoadState(MXmlItem& state) override;

    void OnTreeSelChange(MOnNotifyParams& params);
    void OnFileDblClickHandler(MOnClickParams& params);
    void OnNextFile(MOnClickParams& params);
    void OnRandomFile(MOnClickParams& params);

    const MFileFilter* Filter = nullptr;
    MSet<short> Options;
    char WholeFileSystem = 0;
    MDirectoryTreeControl* Tree = nullptr;
    MFileListBox* FileList = nullptr;
    /// The tree's selection changed; at once.
    MEvent<MOnNotifyParams> OnFolderChange;
    /// The file list was clicked; at once.
    MEvent<MOnNotifyParams> OnFileSelect;
    /// A file was chosen (double click, a step, a drop); queued. A file dialog ends on it.
    MEvent<MOnNotifyParams> OnFileChosen;

private:
    void EndStateReloadSkip(MOnNotifyParams& params);
    void ForwardFolderChange(MOnNotifyParams& params);
    void ForwardFileSelect(MOnClickParams& params);
    /// Queues OnChange and then OnFileChosen.
    void QueueChosen();
    /// Passes a dropped path: folders always, files when the filter takes them.
    bool PassesFilter(const MStringT<60>& path) const;

    /// Queued at the end of LoadState, behind the tree's own selection change.
    MEvent<MOnNotifyParams> StateLoaded;
    /// Set from LoadState until StateLoaded runs: the tree's selection change of the load
    /// reloads no list that shows its folder already.
    bool SkipStateReload = false;
};
