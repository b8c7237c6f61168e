#pragma once

#include "gui/dialogs/MDirectoryTreeDynamic.h"
#include "kernel/MStringList.h"

#include <functional>

class MButton;
class MLayout;
struct MOnClickParams;

extern template class MTreeControlT<MDirectoryTreeDynamic>;

/// The folder tree of the toolkit's file and folder dialogs: directory nodes rooted at one
/// folder, with a root label, the selection addressed by full path or by path below the root,
/// and optional buttons: "Create", "Rename" and "Delete" for folders, quick roots for the
/// file-system root and the user's folders, a "Drives" menu of the mounted volumes and a
/// "Favourites" menu kept in "FavouritePaths.xml". Names typed for a folder are one path
/// component; deleting and renaming never follow links. GUI thread only.
class MDirectoryTreeControl : public MTreeControlT<MDirectoryTreeDynamic>
{
public:
    /// The favourites file in the user data folder's root.
    static constexpr char kFavouritesFileName[] = "FavouritePaths.xml";
    /// Ids of the favourites menu's two commands.
    static constexpr long long kAddFavourite = 10000;
    static constexpr long long kRemoveFavourite = 10001;

    /// A tree rooted at rootPath, the root open and labelled "Root".
    MDirectoryTreeControl(MControl& parent, const MStringT<60>& id, const MStringT<60>& rootPath,
                          char listFiles, char withIcons);

    /// A node's full path; the root's for null.
    MStringT<60> GetPath(MDirectoryTreeDynamic* node) const;
    /// The selected folder's path, the root's when nothing is selected.
    MStringT<60> GetSelectedPath() const { return GetPath(Selected); }
    /// The node at a path below the root, listing folders on the way; for a missing component
    /// the deepest node found with nearest, else null.
    MDirectoryTreeDynamic* GetSubPathItem(const MStringT<60>& subPath, char nearest) const;
    /// Re-roots the tree at path; the root label shows path with pathAsRootLabel (not for ""
    /// or "/"), else "Root". notify queues OnChange and OnSelect.
    void SetRootPath(const MStringT<60>& path, char notify, char pathAsRootLabel);
    /// Selects the node of a path below the root (the nearest existing one), opening the way.
    void SetSelectedSubPath(const MStringT<60>& subPath, char notify);
    /// The same for a full path; a path outside the root selects the root.
    void SetSelectedPath(const MStringT<60>& path, char notify);
    /// Creates the folder buttons (into layout, or a new bottom layout) and, for a tree rooted
    /// at "/", the quick roots, "Drives" and "Favourites" in a left layout.
    void CreateButtons(MLayout* layout, char flat);

    void OnDirectoryCreate(MOnClickParams& params);
    void OnDirectoryRename(MOnClickParams& params);
    void OnDirectoryDelete(MOnClickParams& params);
    void OnRootDirectoryButton(MOnClickParams& params);
    void OnSelectRootDrive(MOnClickParams& params);
    void OnSelectRootDriveHandler(MOnNotifyParams& params);
    void OnFavourites(MOnClickParams& params);
    void OnFavouritesHandler(MOnNotifyParams& params);

    /// The favourite paths in the file's order; empty when it cannot be read.
    static MStringList LoadFavourites();
    /// True when name can stand as one folder name: not empty, ".", ".." and without "/" or NUL.
    static bool IsSingleComponent(const MStringT<60>& name);

    bool SaveState(MXmlItem& state) override;

    MContent RootLabel;
    MStringList QuickRootPaths;
    MStringList MenuPaths;

private:
    /// Under "/", which lists the system's and the user's folders only, adds the top folder of
    /// subPath when none of them leads there, so every existing folder can be reached; true when
    /// a row was added.
    bool ListTopFolderOf(const MStringT<60>& subPath);
    void PopupMenu(const MStringList& paths, MStdIcon::Enum icon, bool withCommands,
                   void (MDirectoryTreeControl::*handler)(MOnNotifyParams&));
    /// Rewrites the favourites file through change (given the loaded root); errors are shown.
    void ChangeFavourites(const std::function<void(MXmlItem&)>& change, bool loadMayFail);
};
