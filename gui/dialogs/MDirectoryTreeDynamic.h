#pragma once

#include "gui/controls/MTreeControlT.h"
#include "io/MDirectoryTreeBase.h"
#include "io/MFile.h"

#include <cstddef>
#include <memory>

class MControl;

/// One folder (or, when the tree lists files, one file) of a folder tree, listed lazily: its
/// entries are read from the disk the first time its children are asked for, and closing it
/// frees them, so reopening lists afresh. A listing leaves out hidden folders, sorts by
/// priority, kind and natural name order, and gives every child its icon and the font and
/// priority of its ".dirsettings". GUI thread only.
class MDirectoryTreeDynamic : public MDirectoryTreeBase, public MTreeT<MDirectoryTreeDynamic>
{
public:
    static constexpr bool kListsLazily = true;
    /// The per-folder settings file: "font" and "priority" of its root element.
    static constexpr char kSettingsFileName[] = ".dirsettings";

    /// A root node for rootPath: no display name, no icon, never reads settings.
    MDirectoryTreeDynamic(const MStringT<60>& rootPath, char listFiles, char withIcons, char priority);
    /// A child from one listing entry of the folder parentPath (note the option order). With
    /// icons a folder reads its ".dirsettings" (its priority orders the listing); the icon is
    /// looked up when the row is first shown.
    MDirectoryTreeDynamic(const MStringT<60>& parentPath, char withIcons, char listFiles,
                          MFileDescriptor& descriptor);

    /// Nodes come from blocks shared by all trees: a listing of 100,000 entries costs no heap
    /// call and no page fault apiece. Any thread.
    static void* operator new(std::size_t size);
    static void operator delete(void* node) noexcept;

    /// The children, listed first when the node is not loaded.
    MList<MDirectoryTreeDynamic, 0>& GetChildren();
    /// Reads the folder into the children; callers go through GetChildren.
    void LoadSubItems();
    /// Orders the children by priority, files before folders, then natural name order.
    void SortChildren();
    /// Frees the children; the next access lists the folder again.
    void ForgetChildren();
    /// ForgetChildren and forget the emptiness answer (after a folder was made inside).
    void Refresh();
    bool IsListed() const { return Loaded; }
    /// A symbolic link to a folder: opened on request, never by a whole-tree expansion (it may
    /// lead back up).
    bool IsLink() const { return Link; }
    bool HasChildren() { return !IsEmpty(); }
    /// The key of saved states: the listed name.
    MStringT<60> GetID() const { return path; }

    /// The full path.
    MStringT<60> GetPath() const;
    /// The path below the root; empty for the root.
    MStringT<60> GetSubPath() const;
    /// True when the folder has no visible sub-folder; looks at most for one, and remembers it.
    bool IsEmpty();
    /// The icon of the row (with icons on), looked up once; null when none. The children of one
    /// listing share the look-ups of their folder, kept by the folder while they are listed.
    MBitmap* GetIcon();
    /// The row: the root label of control (a directory tree control) for the root, else the
    /// display name with the icon and the folder's font.
    MContent GetContent(MControl* control, uint8_t state);

    /// Natural order of names: runs of digits by value, letters without ASCII case.
    static int CompareNatural(const MStringT<60>& left, const MStringT<60>& right);

    bool Loaded = false;
    bool Link = false;
    bool EmptinessKnown = false;
    bool Empty = false;
    bool ListFiles = false;
    bool WithIcons = false;
    /// An MStdFont from ".dirsettings"; -1 keeps the tree's font.
    int32_t Font = -1;
    /// The folder the tree is rooted at; only the root has one (nodes stay small: a listing
    /// makes one per entry).
    std::unique_ptr<MStringT<60>> RootPath;
    /// A shared icon of the icon cache (which owns every icon); null when none or not looked up
    /// yet.
    MBitmap* Icon = nullptr;
    bool IconKnown = false;
    /// What this folder's children share of their icon look-ups; made when the first child's
    /// icon is looked up, so folders whose rows were never shown carry none.
    std::unique_ptr<MFile::IconContext> ChildIcons;

private:
    /// A child of a listing without its settings, which the listing reads itself.
    MDirectoryTreeDynamic(MFileDescriptor& descriptor, bool withIcons, bool listFiles);
    void ReadSettings(const MStringT<60>& folder);
};
