#pragma once

#include "gui/controls/MListBox.h"

class MBitmap;

class MFileFilter;
class MLayout;
struct MOnClickParams;

/// One row of a file list: a file or a sub-folder of the list's folder, named without path.
/// The file name is also the row's id, so a saved selection survives a refill.
class MFileListBoxItem : public MListBoxItemWithFeatures
{
public:
    MFileListBoxItem(const MStringT<60>& fileName, bool folder);

    bool IsFolder() const { return (Flags & FolderFlag) != 0; }

    int GetItemHeight(MListBox& list, int width, MListItemState::Set state) override;
    /// The shown name in one line, beside the icon (the folder icon for a folder without one).
    MContent GetContent(MListBox& list, MListItemState::Set state) override;
    bool CanGenerateID() const override { return true; }
    MStringT<60> GetItemID() const override { return FileName; }
    /// Natural order of the file name against text; 0 when equal.
    int Compare(const MStringT<60>& text) const override;

    enum : uint8_t
    {
        FolderFlag = 1
    };

    MStringT<60> FileName;
    MStringT<60> ShowName;
    uint8_t Flags = 0;
    /// A shared icon of the file layer's cache (which owns every icon); null when none.
    MBitmap* Icon = nullptr;
};

class MFileListBox;

/// The rows of a file list: the folder is read when the rows are first asked for after it was
/// set, so a folder set several times before anyone looks is read once.
class MFileListBoxRows : public MListBoxItemProvider_FromList<MList<MFileListBoxItem, 0>>
{
public:
    using MListBoxItemProvider_FromList::MListBoxItemProvider_FromList;

    void UpdateProvider() override;
    int GetCount() override;

    MFileListBox* Owner = nullptr;
};

/// The files of one folder that pass a filter, in natural order, optionally followed by its
/// visible sub-folders; renames and deletes the selected file after asking (the prompts of
/// MFileSystemPrompts). Names typed for a rename are one path component and links are never
/// followed. GUI thread only.
class MFileListBox : public MListBoxWithListT<MFileListBoxRows>
{
public:
    MFileListBox(MControl& parent, const MStringT<60>& id, char showFolders, char showIcons);

    /// Shows folder through filter (null: every file) and refills the rows: at once once the
    /// window was shown, before that when the rows are first asked for (painting, a layout,
    /// any look at the rows).
    void SetPath(const MStringT<60>& folder, const MFileFilter* filter);
    /// Reads the folder now when it was set since the last reading.
    void EnsureListed();
    /// True while the folder set last has not been read yet.
    bool IsListingDue() const { return ListingDue; }
    /// No rows and nothing to read.
    void ClearRows();
    /// The full path of the selected file; empty when no file row is selected.
    MStringT<60> GetSelectedFilePath() const;
    /// The selected row when it is a file row, else null.
    MFileListBoxItem* GetSelectedFileItem() const;
    /// The row of a file or folder name by natural comparison; -1 when none.
    int FindItem(const MStringT<60>& name) const;
    /// Selects exactly the row of name, without an event; a missing name keeps the selection.
    /// Before the folder is read the name is kept and selected once it is.
    void SelectName(const MStringT<60>& name);
    /// The file name itself, or without its extension under a single-extension filter.
    MStringT<60> GenerateShowName(const MFileListBoxItem& item) const;
    /// True when the filter has exactly one extension in all.
    bool IsSingleExtension() const;
    /// "Rename" and "Delete" into layout (or a new bottom layout); flat buttons paint no
    /// background.
    void CreateButtons(MLayout* layout, char flat);

    bool OnDeleteKey() override;
    void Actualise() override;
    int Event(const MSystemEventParams& params) override;
    /// A folder not read yet is not read to be saved: its waiting name stands for the selection.
    bool SaveState(MXmlItem& state) override;
    void OnFileDelete();
    void OnFileDelete(MOnClickParams& params);
    void OnFileRename(MOnClickParams& params);

    MStringT<60> Path;
    char ShowFolders = 0;
    char ShowIcons = 0;
    const MFileFilter* Filter = nullptr;
    /// The name SelectName was given while the folder was waiting to be read.
    MStringT<60> PendingName;
    /// How often a folder was read into the rows.
    int32_t Listings = 0;

private:
    void SortItems();
    bool ListingDue = false;
    bool Listing = false;
    bool LayingOut = false;
};
