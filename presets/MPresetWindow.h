#pragma once

#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MListBox.h"
#include "gui/controls/MTreeControlT.h"
#include "gui/core/MWindow.h"
#include "presets/MPresetManager.h"

#include <functional>

class MButton;
class MEdit;
class MKeywordFilter;

/// A caption button made by the preset manager's builders: it tells the manager when it dies,
/// so the manager never writes to a button of a caption bar that is gone, and hands its clicks
/// to one of the manager's handlers with the clicked button control as the control. The caption
/// bar may outlive the manager, which then clears Manager and ClickHandler.
class MPresetManager::MPresetManagerCaptionButton : public MCaptionButton
{
public:
    using Handler = void (MPresetManager::*)(MOnNotifyParams&);

    /// A button named name showing content, not a switch, whose clicks run handler (null: none).
    MPresetManagerCaptionButton(MPresetManager& manager, const MStringT<60>& name, const MContent& content,
                                Handler handler = nullptr);
    /// Runs OnButtonDestroy at once with this button as the control.
    ~MPresetManagerCaptionButton() override;

    /// Borrowed; null once the manager is gone.
    MPresetManager* Manager;
    Handler ClickHandler = nullptr;
    MEvent<MOnNotifyParams, MHandlerNoAdditionals> OnButtonDestroy;

private:
    void OnClickForward(MOnItemParams<MCaptionButton*>& params);
};

/// One folder of the preset window's tree: a "Directory" element of the preset file (the
/// file's root element for the root node). Owns its child nodes; borrows the element, which
/// the manager's FileTree keeps until the next reload, after which the window rebuilds.
class MPresetManager::MPresetTree : public MTreeT<MPresetManager::MPresetTree>
{
public:
    static constexpr bool kListsLazily = false;

    MList<MPresetTree, 0>& GetChildren() { return Children; }
    bool HasChildren() const { return Children.GetCount() > 0; }
    void ForgetChildren() {}
    bool IsLink() const { return false; }
    bool IsListed() const { return true; }
    MStringT<60> GetID() const { return Name; }
    MContent GetContent(MControl*, uint8_t) const { return Content; }

    /// Makes the node stand for element and builds its folder children, sorted by name (equal
    /// names keep document order); the randomiser folders of the root only with secret
    /// features. Follows at most kMaxFolderDepth levels; a folder without "Name" has an empty
    /// name.
    void Load(MXmlItem& element, int depth = 0);
    /// The node whose element is element, depth first; null when none.
    [[nodiscard]] MPresetTree* Search(const MXmlItem* element);

    MStringT<60> Name;
    MXmlItem* Element = nullptr;
    MContent Content;
};

extern template class MTreeControlT<MPresetManager::MPresetTree>;

/// The folder tree of the preset window: takes presets dragged out of the preset list.
class MPresetManager::MPresetTreeControl : public MTreeControlT<MPresetManager::MPresetTree>
{
public:
    MPresetTreeControl(MControl& parent, const MStringT<60>& name, MPresetWindow& window);

    /// Takes a "preset" drag of the window's own list over a row; the row is highlighted without
    /// the selection event.
    bool CanDrop(MControl& source, const MStringT<60>& id, MVector2DT<int> position) override;
    /// Moves the list's selected preset into the row's folder.
    bool ProcessDrop(MControl& source, const MStringT<60>& id, MVector2DT<int> position) override;

    MPresetWindow& Window;

private:
    /// The node of the row at the position; null off the rows.
    MPresetTree* NodeAt(MVector2DT<int> position) const;
};

/// The preset list of the preset window: one row per preset, each row carrying its preset
/// element (borrowed from the manager's FileTree, rebuilt at every refresh). Owns its rows.
class MPresetManager::PresetListBox
    : public MListBoxWithListT<MListBoxItemProvider_FromList<MList<MListBoxContentItem, 0>>>
{
public:
    PresetListBox(MControl& parent, const MStringT<60>& name, MPresetWindow& window);

    /// The list's own handling, then the tree's selection back on the listed folder and a
    /// refresh.
    void AfterDragDrop(MControl& target, const MStringT<60>& id, MVector2DT<int> position,
                       char dropped) override;
    /// Takes its own "preset" drags: a drop on a row moves the dragged preset there.
    bool CanDrop(MControl& source, const MStringT<60>& id, MVector2DT<int> position) override;
    bool ProcessDrop(MControl& source, const MStringT<60>& id, MVector2DT<int> position) override;

    /// The preset element of a row; null outside the rows.
    [[nodiscard]] MXmlItem* GetPreset(int row) const;

    MPresetWindow* Window = nullptr;
};

/// The window in which a user browses, searches, loads, orders and marks the presets of one
/// manager: a folder tree, the list of the selected folder's presets, search and information
/// rows, and buttons. Made by MPresetManager::ShowPresetWindow, which owns it; its controls are
/// its children. Every node and row points into the manager's FileTree: a reload of the file
/// rebuilds the window (ReloadTree) before any handler reads them. GUI thread only.
class MPresetManager::MPresetWindow : public MWindow
{
public:
    /// Builds the whole window over the manager's file (loaded first); raises the file's
    /// errors.
    MPresetWindow(MPresetManager& manager, MControl& control);
    ~MPresetWindow() override;

    /// Refreshes labels, list, buttons and information from the tree.
    void Actualise() override;
    void InitializeControl() override;
    /// Restores the tree's state first, then the list's, then selects the pending preset.
    void LoadState(MXmlItem& state) override;

    /// Rebuilds the folder tree from the manager's FileTree and refreshes.
    void ReloadTree();
    /// Shows the selected row's information text.
    void ActualiseInfo();
    /// Makes element the manager's current preset and shows its name on the caption buttons.
    void MarkSelectedPreset(MXmlItem& element);
    /// Selects element's folder in the tree and element in the list.
    void SelectPreset(MXmlItem& element);
    /// Labels node and its descendants with their names and preset counts.
    void SetFolderContent(MPresetTree* node, const MKeywordFilter* filter);
    /// Presets below element (total) and those passing the filter (found; total without one).
    static void GetFolderCountSearch(MXmlItem& element, const MKeywordFilter* filter, unsigned& total,
                                     unsigned& found);
    /// Appends rows for the presets the iterator yields; the number of names repaired.
    template <class Iterator>
    int FillPresetList(Iterator& iterator, const MKeywordFilter* filter);
    /// Moves the list's selected preset into node's folder and saves.
    void ProcessTreeDrop(MPresetTree* node);
    /// Moves the preset of row from to the place of the preset of row to, and saves.
    void MovePreset(int from, int to);

    // --- Handlers ---------------------------------------------------------------------------------

    void OnTreeSelect(MOnNotifyParams& params);
    void OnAutoOpen(MOnNotifyParams& params);
    void OnOpenAll(MOnNotifyParams& params);
    void OnCloseAll(MOnNotifyParams& params);
    void OnListBoxSelect(MOnNotifyParams& params);
    /// Loads the selected row's preset and makes it current.
    void OnListBoxDoubleClick(MOnNotifyParams& params);
    void OnListBoxMove(MOnItemParams<MVector2DT<int>>& params);
    void OnFavourite(MOnNotifyParams& params);
    void OnSelectRandomPresetFromList(MOnNotifyParams& params);
    void OnSelectPrevPreset(MOnNotifyParams& params);
    void OnSelectNextPreset(MOnNotifyParams& params);
    void OnBackup(MOnNotifyParams& params);
    void OnBackupRestore(MOnNotifyParams& params);
    // Editing commands. Each first reads the file again when another editor or process saved it,
    // and then only shows that save; a failure shows its error and reads the file again.

    /// Stores the current settings as a new preset of the selected folder, asking its name.
    void OnAdd(MOnNotifyParams& params);
    /// Stores the current settings as a new preset with a random name.
    void OnAddRandomName(MOnNotifyParams& params);
    void OnRename(MOnNotifyParams& params);
    void OnRandomRename(MOnNotifyParams& params);
    /// Stores the current settings over the selected preset, keeping its favourite mark (and,
    /// with named presets, its name and information).
    void OnReplace(MOnNotifyParams& params);
    void OnDelete(MOnNotifyParams& params);
    /// Sorts the selected folder's children by name, for good.
    void OnSortPresets(MOnNotifyParams& params);
    void OnEditInfo(MOnNotifyParams& params);
    void OnClearSearch(MOnNotifyParams& params);
    /// Folder commands: the tree follows the change without a rebuild.
    void OnAddDirectory(MOnNotifyParams& params);
    void OnRenameDirectory(MOnNotifyParams& params);
    void OnDeleteDirectory(MOnNotifyParams& params);
    /// Writes the selected folder into a packed file the user names.
    void OnExportDirectory(MOnNotifyParams& params);
    /// Reads such a file into the selected folder, replacing its contents or adding to them.
    void OnImportDirectory(MOnNotifyParams& params);
    /// Adds every such file of a folder on disk to the selected folder.
    void OnImportDirectoryAll(MOnNotifyParams& params);
    /// Refuses an imported tree the window could not show once it stands below a folder at
    /// baseDepth: folders nested beyond kMaxFolderDepth, or a folder without a name (code 0).
    static void CheckImportedTree(MXmlItem& root, int baseDepth);
    /// Counts the presets of the selected folder by the author named in their information,
    /// copies the report and shows it.
    void OnAuthorReport(MOnNotifyParams& params);
    /// The authors report of the presets below folder.
    static MStringT<60> MakeAuthorReport(MXmlItem& folder);
    /// Submits the selected preset to the online exchange and downloads the others' presets.
    void OnOnlinePresetExchange(MOnNotifyParams& params);
    /// Downloads the online exchange's presets.
    void OnOnlinePresetExchangeDownload(MOnNotifyParams& params);

    bool NamedPresets = false;
    char AutoOpen = 0;
    char ShowFavouritesOnly = 0;
    char SortByName = 0;
    MPresetTree* Root = nullptr;
    MPresetTreeControl* Tree = nullptr;
    MPresetTree* CurrentFolder = nullptr;
    MButton* FolderAddButton = nullptr;
    MButton* FolderRenameButton = nullptr;
    MButton* FolderDeleteButton = nullptr;
    MButton* ExportButton = nullptr;
    MButton* ImportButton = nullptr;
    MButton* LoadButton = nullptr;
    MButton* PresetRenameButton = nullptr;
    MButton* ReplaceButton = nullptr;
    MButton* PresetDeleteButton = nullptr;
    MButton* SubmitButton = nullptr;
    MButton* DownloadButton = nullptr;
    MButton* SortButton = nullptr;
    MCaptionButton* RandomPresetButton = nullptr;
    MCaptionButton* NextButton = nullptr;
    MCaptionButton* PreviousButton = nullptr;
    MPresetManager& Manager;
    MXmlItem* PendingPreset = nullptr;
    PresetListBox* List = nullptr;
    MEdit* InfoEdit = nullptr;
    MEdit* SearchEdit = nullptr;
    /// True while the listed rows may be reordered by dragging.
    bool RowsMovable = false;

private:
    void BuildTreeArea(MControl& parent, bool secret);
    void BuildListArea(MControl& parent, bool secret);
    void BuildSearchAndInfo();
    /// A button of the tree's or the list's rows.
    MButton* AddRowButton(MControl& parent, MLayout& row, const char* name, const MContent& content,
                          const char* help, bool tabStop = false);
    /// Loads the preset of a valid row and marks it; errors go to a box.
    void LoadRow(int row);
    /// Selects and loads a row chosen from the count of rows (the selected index as given).
    template <class Pick>
    void StepTo(Pick pick);
    /// Saves the manager's file; errors go to a box, after which the file is read again.
    void SaveOrReload();
    /// Reads the file when another editor or process saved it; true when it did (the tree and
    /// list were rebuilt and the caller's rows are gone).
    bool ReloadIfChanged();
    /// The node selected in the tree, null when none.
    MPresetTree* GetSelectedFolder() const;
    /// The preset of the list's selected row, null when none.
    MXmlItem* GetSelectedPreset() const;
    /// Runs command; on an error the file is read again and the tree rebuilt, then the error is
    /// shown (as mark-up or plain text).
    void RunEdit(const std::function<void()>& command, bool markUp = true);
    /// Reads the file again when it changed, then runs command on the selected preset through
    /// RunEdit; nothing without a selected preset.
    void EditSelectedPreset(const std::function<void(MXmlItem&)>& command);
    /// Has the owner store into preset, a new child of a folder (asking with the proposal, or
    /// silently under a random name); stored, saves, marks it and closes the window, else takes
    /// it out again.
    void StorePreset(MXmlItem& preset, bool ask, const MStringT<60>& proposal);
    /// Selects node, scrolls it into view and refreshes tree and window.
    void ShowFolder(MPresetTree* node);
    /// Saves an import into folder, rebuilds the tree with folder listed, then shows report.
    void FinishImport(MXmlItem& folder, const MStringT<60>& report);
};
