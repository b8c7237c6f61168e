/*
 * Runs the preset browser window: a folder tree beside a list of presets, with search, drag and
 * drop, and buttons to load and edit. Tree nodes and list rows hold plain pointers into the
 * manager's FileTree, so whenever that tree is reloaded ReloadTree must rebuild both. Actualise is
 * the central refresh: it reads the tree's selection, the search text and the switches, then
 * refills the list and enables the buttons. Handlers that change stored presets first call
 * ReloadIfChanged and give up if their pointers went stale, then change the element, save through
 * SaveOrReload and refresh.
 */
#include "presets/MPresetWindow.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MEditKinds.h"
#include "gui/controls/MSplitter.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTreeControlT_Impl.h"
#include "gui/core/MControlHelpers.h"
#include "gui/core/MPresetBase.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/layouts/MLayoutSide.h"
#include "kernel/MEscapeConvertor.h"
#include "kernel/MException.h"
#include "kernel/MKeywordFilter.h"
#include "kernel/MRand.h"
#include "kernel/MStringFormatter.h"
#include "presets/MPresetBackup.h"
#include "presets/detail/PresetNames.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>
#include <vector>

using namespace PresetNames;

// Explicit instantiation: the template's members for this node type are generated in this
// translation unit, from the bodies in MTreeControlT_Impl.h.
template class MTreeControlT<MPresetManager::MPresetTree>;

namespace {

using PresetTree = MPresetManager::MPresetTree;

// Randomize looks for root folders under these same two texts, so a change here has to be made
// there as well.
const MStringT<60> kRandomizerName("Randomizer");
const MStringT<60> kRandomizerMultiName("Randomizer Multi");

bool IsRandomizerName(const MStringT<60>& name)
{
    return MStringT<60>::CompareStrings(name, 0, kRandomizerName, 0, 2147483647) == 0 ||
           MStringT<60>::CompareStrings(name, 0, kRandomizerMultiName, 0, 2147483647) == 0;
}

bool SameFolded(const MStringT<60>& a, const char* b)
{
    return MStringT<60>::CompareStrings(a, 0, MStringT<60>(b), 0, 2147483647) == 0;
}

void ShowMessage(MControl& window, const MException& error)
{
    MShowError(window, MContent(error.message, MSet<char>(24)));
}

/// The one-at-a-time bucket of a preset name for the duplicate repair.
int NameBucket(const MStringT<60>& name)
{
    // The mask limits the result to 0 to 31, matching the 32 buckets in FillPresetList. Because
    // the hash ignores case, names that differ only in case share a bucket; a hash that told them
    // apart would let such duplicates go unnoticed.
    return name.VisitText([&](const auto* text) {
        return static_cast<int>(MHashStringIgnoringCase(text, name.GetLength()) & 31);
    });
}

/// A sorted list of names (folded order) with look-up by bisection.
class NameBucketList
{
public:
    bool Contains(const MStringT<60>& name) const { return Find(name).second; }
    // Insert does not test for duplicates; the caller asks Contains first. Inserting at the
    // position Find returns keeps the vector sorted, which the bisection depends on.
    void Insert(const MStringT<60>& name) { mNames.insert(mNames.begin() + Find(name).first, name); }

private:
    // Returns where the name is, or where it would have to be inserted, and whether it is there.
    // The position is an offset, which both callers can use without holding an iterator.
    std::pair<std::ptrdiff_t, bool> Find(const MStringT<60>& name) const
    {
        auto at = std::lower_bound(mNames.begin(), mNames.end(), name,
                                   [](const MStringT<60>& a, const MStringT<60>& b) {
                                       return MStringT<60>::CompareStrings(a, 0, b, 0, 2147483647) < 0;
                                   });
        const bool found =
            at != mNames.end() && MStringT<60>::CompareStrings(*at, 0, name, 0, 2147483647) == 0;
        return {at - mNames.begin(), found};
    }
    std::vector<MStringT<60>> mNames;
};

/// The next candidate of a duplicate name: "X" for none, the last capital A to Y stepped, else
/// " A" appended.
MStringT<60> NextCandidate(MStringT<60> name)
{
    // "Pad" gives "Pad A", then "Pad B" and so on to "Pad Z"; Z is outside the stepped range, so
    // next comes "Pad Z A". An existing final capital is stepped too: "PAD" becomes "PAE". An
    // empty name runs X, Y, Z, "Z A".
    if (name.IsEmpty())
        return MStringT<60>("X");
    const char16_t last = name[name.GetLength() - 1];
    if (last >= 'A' && last <= 'Y') {
        name.Delete(name.GetLength() - 1, 1);
        name.AppendCharacters(MChar(static_cast<char16_t>(last + 1)), 1);
        return name;
    }
    name << MStringT<60>(" A");
    return name;
}

} // namespace

// --- Folder nodes ----------------------------------------------------------------------------------

void PresetTree::Load(MXmlItem& element, int depth)
{
    // Set before the depth test, so a folder at the limit still gets a node with a valid element;
    // just its sub-folders are left out. The element is borrowed from the preset tree and must
    // outlive the node.
    Element = &element;
    // Folders deeper than the listing follows are not shown: an imported file must not run the
    // window out of stack.
    if (depth >= MPresetManager::kMaxFolderDepth)
        return;
    for (MXmlItem* child = element.GetChildren().GetFirst(); child; child = child->GetNext()) {
        if (!IsFolder(*child))
            continue;
        const MStringT<60> name = GetNameOrEmpty(*child);
        // The randomizer folders are hidden at every level unless the secret features are on.
        // Search finds no node for a hidden folder, and SelectPreset then falls back to the root.
        if (!MWindows::EnableSecretFeatures && IsRandomizerName(name))
            continue;
        auto* node = new PresetTree();
        node->Name = name;
        node->Depth = Depth + 1;
        // The node joins its parent before its own sub-folders are loaded; its Depth is set first
        // because the recursion derives the children's Depth from it.
        AppendChild(node);
        node->Load(*child, depth + 1);
    }
    std::vector<PresetTree*> sorted;
    for (int i = 0; i < Children.GetCount(); ++i)
        sorted.push_back(Children[i]);
    // A stable sort keeps folders with equal names in their stored order, so the tree does not
    // shuffle them between reloads. Only the nodes are sorted; the elements stay where they are.
    std::stable_sort(sorted.begin(), sorted.end(), [](const PresetTree* a, const PresetTree* b) {
        return MStringT<60>::CompareStrings(a->Name, 0, b->Name, 0, 2147483647) < 0;
    });
    for (std::size_t i = 0; i < sorted.size(); ++i)
        Children[static_cast<int>(i)] = sorted[i];
    // The sort rewrote the child array in place, so the children are linked again to match their
    // new order.
    RelinkChildren();
}

// Walks depth first and compares element addresses, not names, so equally named folders are told
// apart. Null means that no node shows the element, for instance because it is hidden or nested
// too deeply.
PresetTree* PresetTree::Search(const MXmlItem* element)
{
    if (Element == element)
        return this;
    for (int i = 0; i < Children.GetCount(); ++i)
        if (PresetTree* found = Children[i]->Search(element))
            return found;
    return nullptr;
}

// --- Tree control ----------------------------------------------------------------------------------

MPresetManager::MPresetTreeControl::MPresetTreeControl(MControl& parent, const MStringT<60>& name,
                                                       MPresetWindow& window)
    : MTreeControlT(parent, name), Window(window)
{}

PresetTree* MPresetManager::MPresetTreeControl::NodeAt(MVector2DT<int> position) const
{
    if (ItemHeight <= 0 || Rows.GetCount() == 0)
        return nullptr;
    // With rows starting at y 10, scrolled by 40 and 20 high, a pointer at y 35 gives offset 65
    // and row 3. Negative offsets are refused before the division: it truncates towards zero, so
    // -5 / 20 would otherwise hit row 0.
    const long long offset = static_cast<long long>(position.y) - GetRowsArea().top + ScrollBar->Position;
    if (offset < 0)
        return nullptr;
    return GetRowItem(static_cast<int>(offset / ItemHeight));
}

bool MPresetManager::MPresetTreeControl::CanDrop(MControl& source, const MStringT<60>& id,
                                                 MVector2DT<int> position)
{
    // Only this window's list: a drop moves this window's selected preset.
    if (!SameFolded(id, "preset") || &source != Window.List)
        return false;
    PresetTree* node = NodeAt(position);
    if (node == nullptr)
        return false;
    // Hovering moves the tree's highlight by writing Selected directly and leaves the list and
    // CurrentFolder as they are. The dragged row must stay in the list until the drop, and
    // AfterDragDrop uses CurrentFolder to put the highlight back.
    if (node != Selected) {
        Selected = node;
        EnsureVisible(node);
        Invalidate();
    }
    return true;
}

bool MPresetManager::MPresetTreeControl::ProcessDrop(MControl& source, const MStringT<60>& id,
                                                     MVector2DT<int> position)
{
    if (!SameFolded(id, "preset") || &source != Window.List)
        return false;
    PresetTree* node = NodeAt(position);
    if (node == nullptr)
        return false;
    Window.ProcessTreeDrop(node);
    return true;
}

// --- Preset list -------------------------------------------------------------------------------------

MPresetManager::PresetListBox::PresetListBox(MControl& parent, const MStringT<60>& name,
                                             MPresetWindow& window)
    : MListBoxWithListT(parent, name), Window(&window)
{
    ItemHeightRequest = 0;
    SetListFlag(ItemDraggable, true);
    // Both CanDrop methods and the tree's ProcessDrop compare the drag id with this text, so it
    // must be the same in all of them.
    DragType = "preset";
}

MXmlItem* MPresetManager::PresetListBox::GetPreset(int row) const
{
    // A row outside the list gives null, and callers count on it: Actualise and SelectPreset use
    // the row one past the end to mean that nothing is selected.
    if (row < 0 || row >= GetCount())
        return nullptr;
    auto* item = static_cast<MListBoxContentItem*>(GetItem(row));
    // The cast relies on FillPresetList, which stores an MXmlItem in UserObject1 of the rows it
    // adds. The pointer is borrowed and goes stale when the preset tree is reloaded.
    return static_cast<MXmlItem*>(item->UserObject1.Object);
}

void MPresetManager::PresetListBox::AfterDragDrop(MControl& target, const MStringT<60>& id,
                                                  MVector2DT<int> position, char dropped)
{
    MListBox::AfterDragDrop(target, id, position, dropped);
    if (Window == nullptr)
        return;
    MPresetTreeControl* tree = Window->Tree;
    // The hover in the tree's CanDrop may have left another folder highlighted. Actualise lists
    // whatever the tree has selected, so the folder listed before the drag must be selected again
    // first, or the list would jump to the folder under the pointer.
    if (Window->CurrentFolder != nullptr && tree != nullptr && tree->GetSelected() != Window->CurrentFolder) {
        tree->SetSelectedNode(Window->CurrentFolder);
        tree->EnsureVisible(Window->CurrentFolder);
        tree->Invalidate();
    }
    Window->Actualise();
}

bool MPresetManager::PresetListBox::CanDrop(MControl& source, const MStringT<60>& id,
                                            MVector2DT<int> position)
{
    // RowsMovable is false when rows may come from several folders, because a position among such
    // rows has no single place in the stored order.
    return &source == this && SameFolded(id, "preset") && Window->RowsMovable && GetItemAtPos(position) >= 0;
}

bool MPresetManager::PresetListBox::ProcessDrop(MControl& source, const MStringT<60>& id,
                                                MVector2DT<int> position)
{
    if (!CanDrop(source, id, position))
        return false;
    Window->MovePreset(Current.Get(), GetItemAtPos(position));
    return true;
}

// --- The window --------------------------------------------------------------------------------------

MPresetManager::MPresetWindow::MPresetWindow(MPresetManager& manager, MControl& control)
    : MWindow(ModuleRootOf(control), MStringT<60>::Format("Presets_{0}").arg(manager.KindName)),
      Manager(manager)
{
    // The owner is the window the control sits in. A control without one serves as owner itself if
    // it has a parent; otherwise the window gets no owner.
    MControl* owner =
        control.Window != nullptr ? control.Window : (control.Parent != nullptr ? &control : nullptr);
    MakeWindow(owner, manager.DefaultCaption, 1, {0, 0}, {0, 0}, 0, 0);
    const bool secret = MWindows::EnableSecretFeatures;
    SetFlag2(MControlFlags2::SaveSubControlState, true);
    // Loads the presets before anything below reads FileTree: the naming test, the folder count,
    // the nodes and the preset selection all depend on it.
    Manager.LoadXML();
    SetHelpMessage("<name>Preset management window</name> provides management for your presets.");

    auto* backup =
        new MCaptionButton("Backup", MContent("Backup", MSet<char>()), 0, MTypeStorage<char, char>());
    backup->HelpText =
        "<name>Backup</name> button lets you backup presets for all Quorvane software into a single "
        "file, so you can transfer it to a different machine and restore the presets there for example.";
    backup->OnClick.Add(this, &MPresetWindow::OnBackup);
    AddUserCaptionButton(backup);
    auto* restore = new MCaptionButton("Restore", MContent("Restore from backup", MSet<char>()), 0,
                                       MTypeStorage<char, char>());
    restore->HelpText =
        "<name>Restore from backup</name> button lets you restore presets for all Quorvane software "
        "from a single file created by the <reference>Backup</reference> button.";
    restore->OnClick.Add(this, &MPresetWindow::OnBackupRestore);
    AddUserCaptionButton(restore);

    MXmlItem& tree = Manager.FileTree;
    // The first preset found, in any folder, decides whether the window treats presets as named.
    // That switches on the search field, information box, favourites, sorting, renaming and
    // duplicate repair. It must be known before BuildListArea and BuildSearchAndInfo, which create
    // their controls by it.
    MXmlItem::IteratorRecursive walk;
    walk.Reset(tree);
    while (++walk) {
        if (IsPreset(*walk.GetCurrent())) {
            MXmlItem* item = walk.GetCurrent();
            NamedPresets = item->HasAttribute(kName);
            break;
        }
    }
    // Large trees start with auto-open on: 19 folders at all levels together leave it off, 20 turn
    // it on. BuildTreeArea reads the value, so it is set before that call.
    AutoOpen = tree.GetSubItemCountRecursive(kDirectory) >= 20 ? 1 : 0;

    auto* splitter = new MSplitter(*this, "splitter", 0);
    splitter->SetCount({2, 1});
    SetClientLayout(splitter);
    BuildTreeArea(*splitter, secret);
    BuildListArea(*splitter, secret);
    splitter->SetCell({0, 0}, Tree);
    splitter->SetCell({1, 0}, List);

    // The unique_ptr frees the nodes if Load throws. Afterwards the raw pointer goes to the tree
    // control, which BuildTreeArea created with the OwnsRoot flag; Root is kept as a second,
    // non-owning pointer for searching and refreshing.
    auto root = std::make_unique<PresetTree>();
    root->Load(tree);
    if (AutoOpen != 0)
        for (int i = 0; i < root->Children.GetCount(); ++i)
            root->Children[i]->SetOpen(false);
    Root = root.release();
    Tree->SetRoot(Root);

    MPointerList<MXmlItem, 0> all;
    GetPresetList(tree, all, 0);
    const int index = GetPresetIndexByID(tree, all, Manager.CurrentState->ID);
    if (index >= 0 && index < all.GetCount()) {
        // The preset is selected now and remembered as well, because restoring a saved window
        // state later can move the selection. LoadState then selects it once more.
        PendingPreset = all[index];
        SelectPreset(*PendingPreset);
    }
    if (NamedPresets)
        BuildSearchAndInfo();
    List->SetFocus();
}

MPresetManager::MPresetWindow::~MPresetWindow()
{
    // The manager may already point to another window, so its pointer is cleared only if it still
    // refers to this one.
    if (Manager.PresetWindow == this)
        Manager.PresetWindow = nullptr;
}

MButton* MPresetManager::MPresetWindow::AddRowButton(MControl& parent, MLayout& row, const char* name,
                                                     const MContent& content, const char* help, bool tabStop)
{
    auto* button = new MButton(parent, name, content);
    button->SetHelpMessage(help);
    button->SetFlag(MControlFlags::TabStop, tabStop);
    button->LayoutRatio = {0, 0};
    row.Add(*button);
    return button;
}

void MPresetManager::MPresetWindow::BuildTreeArea(MControl& parent, bool secret)
{
    Tree = new MPresetTreeControl(parent, "tree", *this);
    Tree->SetCaption("Folders", MCaptionType::Small);
    Tree->LayoutRatio.x = 1;
    Tree->SetFlag2(MControlFlags2::EnableSaveState, true);
    // Combining the flags promotes them to int, hence the cast back to the byte-sized field. The
    // auto-open bit mirrors AutoOpen, and Actualise and OnAutoOpen refresh that bit alone without
    // touching the other flags.
    Tree->TreeFlags = static_cast<uint8_t>(Tree->OwnsRoot | Tree->ShowRoot | Tree->CloseOthers |
                                           (AutoOpen != 0 ? Tree->AutoOpen : 0));
    Tree->OnSelect.Add(this, &MPresetWindow::OnTreeSelect);
    Tree->SetHelpMessage(
        "<name>Folders tree</name> lets you organize your presets into any number of folders. Use "
        "the buttons at the bottom of the window to create, rename or delete sub-folders. Note that "
        "these are not actual files & folders on disk, but are records in the preset database.");
    // The button is bound to the AutoOpen member itself. OnAutoOpen therefore just passes the
    // value on to the tree and does not toggle it; toggling there as well would undo the click.
    auto* autoOpen = new MCaptionButton("AutoOpen", MContent("Auto-open", MSet<char>()), 1,
                                        MTypeStorage<char, char>::Binding(&AutoOpen));
    autoOpen->HelpText =
        "<name>Auto-open</name> switch makes the tree automatically open selected items, so that all "
        "sub-folders are visible, whenever you select one. This makes it easier to browse through "
        "large structures containing many folders. The switch also makes the browser show all "
        "presets available in the selected folder including all sub-folders (except when you "
        "select the root folder).";
    autoOpen->OnClick.Add(this, &MPresetWindow::OnAutoOpen);
    Tree->AddUserCaptionButton(autoOpen);
    auto* openAll =
        new MCaptionButton("OpenAll", MContent("Open all", MSet<char>()), 0, MTypeStorage<char, char>());
    openAll->HelpText =
        "<name>Open all</name> button expands the whole tree, so you can see all of the folders. "
        "This may be handy when editing large preset structures.";
    openAll->OnClick.Add(this, &MPresetWindow::OnOpenAll);
    Tree->AddUserCaptionButton(openAll);
    auto* closeAll =
        new MCaptionButton("CloseAll", MContent("Close all", MSet<char>()), 0, MTypeStorage<char, char>());
    closeAll->HelpText =
        "<name>Close all</name> button collapses the whole tree except for the root folder. This "
        "may be handy when editing large preset structures.";
    closeAll->OnClick.Add(this, &MPresetWindow::OnCloseAll);
    Tree->AddUserCaptionButton(closeAll);

    auto* lower = new MLayoutBottom(*Tree);
    ExportButton =
        AddRowButton(*Tree, *lower, "export", MContent("Export", MSet<char>()),
                     "<name><img icon=export> Export</name> button lets you export the selected folder "
                     "including all presets and sub-folders into a file, which you can then transfer to "
                     "any computer. Or just use as a back-up.");
    ImportButton =
        AddRowButton(*Tree, *lower, "import", MContent("Import", MSet<char>()),
                     "<name><img icon=import> Import</name> button lets you import a file containing "
                     "presets and sub-folders and add it to the selected folder. The importer will ask "
                     "you whether to destroy the original contents, so that the new presets replace "
                     "previous ones, or to keep both.");
    ExportButton->OnButtonClick.Add(this, &MPresetWindow::OnExportDirectory);
    ImportButton->OnButtonClick.Add(this, &MPresetWindow::OnImportDirectory);
    if (secret) {
        AddRowButton(*Tree, *lower, "importall", MContent("Import all", MSet<char>()),
                     "<name><img icon=import> Import all</name> button lets you import all files "
                     "from the specified directory and add them to the selected folder.")
            ->OnButtonClick.Add(this, &MPresetWindow::OnImportDirectoryAll);
        AddRowButton(*Tree, *lower, "importall", MContent("Authors", MSet<char>()),
                     "<name><img icon=analyse> Authors</name> displays a report of the authors "
                     "creating the presets.")
            ->OnButtonClick.Add(this, &MPresetWindow::OnAuthorReport);
    }
    auto* upper = new MLayoutBottom(*Tree);
    // These three buttons are kept in members because Actualise enables or disables them according
    // to the listed folder.
    FolderAddButton = AddRowButton(*Tree, *upper, "add", MContent("Add", MSet<char>()),
                                   "<name>Add</name> button creates a new folder in the tree");
    FolderRenameButton = AddRowButton(*Tree, *upper, "rename", MContent("Rename", MSet<char>()),
                                      "<name>Rename</name> button lets you rename the selected folder.");
    FolderDeleteButton =
        AddRowButton(*Tree, *upper, "delete", MContent("Delete", MSet<char>()),
                     "<name>Delete</name> button deletes the folder including all the presets and "
                     "subfolders in it.");
    FolderAddButton->OnButtonClick.Add(this, &MPresetWindow::OnAddDirectory);
    FolderRenameButton->OnButtonClick.Add(this, &MPresetWindow::OnRenameDirectory);
    FolderDeleteButton->OnButtonClick.Add(this, &MPresetWindow::OnDeleteDirectory);
}

void MPresetManager::MPresetWindow::BuildListArea(MControl& parent, bool secret)
{
    List = new PresetListBox(parent, "listbox", *this);
    List->SetCaption("Presets", MCaptionType::Small);
    List->MinClientSize = {150, 300};
    List->SetFlag2(MControlFlags2::EnableSaveState, true);
    List->OnSelect.Add(this, &MPresetWindow::OnListBoxSelect);
    List->OnDblClick.Add(this, &MPresetWindow::OnListBoxDoubleClick);
    List->OnEnter.Add(this, &MPresetWindow::OnListBoxDoubleClick);
    List->OnItemsMoved.Add(this, &MPresetWindow::OnListBoxMove);
    List->SetHelpMessage(
        "<name>Presets list</name> contains all presets available in the selected folder. "
        "<control>Double-click</control> on a preset or use <control>Load</control> button to load "
        "a preset. Use the buttons at the bottom of the list to perform additional changes. Please "
        "note that these are not actual files & folders on disk, but are records in the preset "
        "database.");
    // Shared steps for a caption button: set the help, bind the handler, add it to the list. It
    // returns the button so that the ones needed later can be stored in members.
    auto addCaption = [&](MCaptionButton* button, const char* help,
                          void (MPresetWindow::*handler)(MOnNotifyParams&)) {
        button->HelpText = help;
        button->OnClick.Add(this, handler);
        List->AddUserCaptionButton(button);
        return button;
    };
    // Without named presets these buttons are not created, and neither are the rename and sort
    // buttons further down. Code that uses such optional controls has to test for null, as the
    // enable helper in Actualise does.
    if (NamedPresets) {
        addCaption(
            new MCaptionButton("Favourite", MContent(MStdIcon::HeartFull, MSet<unsigned char>()), 0,
                               MTypeStorage<char, char>()),
            "<name><img icon=heartfull> Favourite</name> button toggles the 'favourite' indicator for the "
            "selected preset.",
            &MPresetWindow::OnFavourite);
        // The favourites and sort switches are bound to their members, so their handler needs no
        // logic of its own: OnTreeSelect refreshes the window and FillPresetList reads the new
        // values.
        addCaption(
            new MCaptionButton("ShowFavourite", MContent("Show", MStdIcon::HeartFull, MSide::Right), 1,
                               MTypeStorage<char, char>::Binding(&ShowFavouritesOnly)),
            "<name><img icon=heartfull> Show</name> button shows only the favourite presets and hides the "
            "others.",
            &MPresetWindow::OnTreeSelect);
        addCaption(new MCaptionButton("Sort", MContent("Sort", MSet<char>()), 1,
                                      MTypeStorage<char, char>::Binding(&SortByName)),
                   "<name><img icon=rotate> Sort</name> button shows the presets sorted alphabetically.",
                   &MPresetWindow::OnTreeSelect);
    }
    RandomPresetButton =
        addCaption(new MCaptionButton("RandomPreset", MContent(MStdIcon::Randomize, MSet<unsigned char>()), 0,
                                      MTypeStorage<char, char>()),
                   "<name><img icon=randomize> Random</name> button selects and loads a random preset from "
                   "the current folder. "
                   "This way you can quickly browse the presets in the folder in a completely random order.",
                   &MPresetWindow::OnSelectRandomPresetFromList);
    PreviousButton =
        addCaption(new MCaptionButton("Previous", MContent(MStdIcon::LeftTriangle, MSet<unsigned char>()), 0,
                                      MTypeStorage<char, char>()),
                   "<name><img icon=lefttriangle> Previous</name> button selects and loads the previous "
                   "preset from the current "
                   "folder.",
                   &MPresetWindow::OnSelectPrevPreset);
    NextButton =
        addCaption(new MCaptionButton("Next", MContent(MStdIcon::RightTriangle, MSet<unsigned char>()), 0,
                                      MTypeStorage<char, char>()),
                   "<name><img icon=righttriangle> Next</name> button selects and loads the next preset from "
                   "the current folder.",
                   &MPresetWindow::OnSelectNextPreset);

    auto* lower = new MLayoutBottom(*List);
    SubmitButton =
        AddRowButton(*List, *lower, "OnlinePresetExchange", MContent("Submit preset", MSet<char>()),
                     "<name><img icon=network> Submit preset</name> button submits the selected preset to "
                     "the online exchange servers and retrieves all the presets currently in the "
                     "database. This feature serves as an online database of presets available for all "
                     "the user community. Please do not submit garbage presets.");
    SubmitButton->OnButtonClick.Add(this, &MPresetWindow::OnOnlinePresetExchange);
    DownloadButton =
        AddRowButton(*List, *lower, "OnlinePresetExchange", MContent("Download presets", MSet<char>()),
                     "<name><img icon=network> Download presets</name> button retrieves all the presets "
                     "currently in the database. This feature serves as an online database of presets "
                     "available for all the user community. Please consider participating by "
                     "submitting your presets as well.");
    DownloadButton->OnButtonClick.Add(this, &MPresetWindow::OnOnlinePresetExchangeDownload);
    auto* upper = new MLayoutBottom(*List);
    // Loading has three triggers with one handler: this button, a double click and the Enter key.
    // It acts on the list's current row, whichever of them fired.
    LoadButton =
        AddRowButton(*List, *upper, "load", MContent("Load", MSet<char>()),
                     "<name>Load</name> button loads the specified preset. Please note that you can do the "
                     "same thing by double-clicking the preset itself or pressing the Enter key.");
    LoadButton->OnButtonClick.Add(this, &MPresetWindow::OnListBoxDoubleClick);
    AddRowButton(*List, *upper, "add", MContent("Add", MSet<char>()),
                 "<name>Add</name> button creates a new preset using the current settings.")
        ->OnButtonClick.Add(this, &MPresetWindow::OnAdd);
    if (secret)
        AddRowButton(*List, *upper, "add", MContent("Random", MStdIcon::Add, MSide::Right),
                     "<name><img icon=add> Add</name> button saves a new preset with a random name.", true)
            ->OnButtonClick.Add(this, &MPresetWindow::OnAddRandomName);
    if (NamedPresets && secret)
        AddRowButton(*List, *upper, "randomrename", MContent("Random", MStdIcon::Pencil, MSide::Right),
                     "<name><img icon=pencil> Random rename</name> button changes the name of the "
                     "preset to a random name.",
                     true)
            ->OnButtonClick.Add(this, &MPresetWindow::OnRandomRename);
    if (NamedPresets) {
        PresetRenameButton = AddRowButton(*List, *upper, "rename", MContent("Rename", MSet<char>()),
                                          "<name>Rename</name> button lets you rename the selected preset.");
        PresetRenameButton->OnButtonClick.Add(this, &MPresetWindow::OnRename);
    }
    ReplaceButton =
        AddRowButton(*List, *upper, "replace", MContent("Replace", MSet<char>()),
                     "<name><img icon=replace> Replace</name> button replaces the selected preset by one "
                     "with current settings.");
    ReplaceButton->OnButtonClick.Add(this, &MPresetWindow::OnReplace);
    PresetDeleteButton = AddRowButton(*List, *upper, "delete", MContent("Delete", MSet<char>()),
                                      "<name>Delete</name> button deletes the selected preset.");
    PresetDeleteButton->OnButtonClick.Add(this, &MPresetWindow::OnDelete);
    // Unlike the caption switch of the same name, which reorders just the rows on display, this
    // button has its own handler. Actualise enables it only while the rows are movable.
    if (NamedPresets && secret) {
        SortButton =
            AddRowButton(*List, *upper, "sort", MContent("Sort", MSet<char>()),
                         "<name><img icon=rotate> Sort</name> button sorts the presets by name. Please note "
                         "that this change is permanent.");
        SortButton->OnButtonClick.Add(this, &MPresetWindow::OnSortPresets);
    }
}

void MPresetManager::MPresetWindow::BuildSearchAndInfo()
{
    auto* searchRow = new MLayoutBottom(*this);
    SearchEdit = new MEdit(*this, "Search", MStringT<60>(), 1);
    SearchEdit->LayoutRatio.x = 100;
    SearchEdit->Colorize = MColor(127, 0, 0, 255);
    SearchEdit->SetHelpMessage(
        "<name>Search</name> filters the list of available presets to those containing the "
        "keywords in name or information.");
    // Each change of the text runs a full refresh, which reads the search field again; the filter
    // is not stored anywhere else.
    SearchEdit->OnChange.Add(this, &MPresetWindow::OnTreeSelect);
    CreateLabelForControl<MLabel>(MContent("Search", MSet<char>(MContent::kValueTextFlags)), *SearchEdit);
    searchRow->Add(*SearchEdit);
    auto* clear = AddRowButton(*this, *searchRow, "Clear", MContent("Clear", MSet<char>()),
                               "<name>Clear</name> button deletes all text in the search field.", true);
    clear->OnButtonClick.Add(this, &MPresetWindow::OnClearSearch);

    auto* infoRow = new MLayoutBottom(*this);
    InfoEdit = new MEditMultiLine(*this, "info");
    InfoEdit->SetReadOnly(1);
    InfoEdit->LayoutRatio.y = 100;
    InfoEdit->MinClientSize.y = 80;
    InfoEdit->SetCaption("Preset information", MCaptionType::Small);
    InfoEdit->SetHelpMessage(
        "<name>Preset information</name> field contains optional information about the preset, "
        "which you can edit when creating or renaming the preset.");
    InfoEdit->SetFlag(MControlFlags::Collapsable, true);
    InfoEdit->SetCollapsed(MTypeStorage<char, char>::Value(1));
    // The information field itself is read-only, so editing goes through this button and its
    // handler.
    auto* edit = new MCaptionButton("Edit", MContent("Edit", MSet<char>()), 0, MTypeStorage<char, char>());
    edit->OnClick.Add(this, &MPresetWindow::OnEditInfo);
    InfoEdit->AddUserCaptionButton(edit);
    infoRow->Add(*InfoEdit);
}

void MPresetManager::MPresetWindow::InitializeControl()
{
    // The base class initializes first; the refresh then fills a window whose controls are ready.
    MWindow::InitializeControl();
    Actualise();
}

void MPresetManager::MPresetWindow::LoadState(MXmlItem& state)
{
    // The state is restored in two passes because a saved row means nothing until the list is
    // filled. The first leaves the list out and restores the tree with its selected folder;
    // Actualise then lists that folder; the second leaves the tree out and restores the list. Each
    // flag is set again afterwards so that saving still covers both controls.
    List->SetFlag2(MControlFlags2::EnableSaveState, false);
    MControl::LoadState(state);
    List->SetFlag2(MControlFlags2::EnableSaveState, true);
    Actualise();
    Tree->SetFlag2(MControlFlags2::EnableSaveState, false);
    MControl::LoadState(state);
    Tree->SetFlag2(MControlFlags2::EnableSaveState, true);
    if (PendingPreset != nullptr) {
        // The pointer is cleared before use, so a state loaded later keeps its own selection
        // instead of returning to the preset from the opening of the window.
        MXmlItem* pending = PendingPreset;
        PendingPreset = nullptr;
        SelectPreset(*pending);
    }
}

// --- Refresh -----------------------------------------------------------------------------------------

void MPresetManager::MPresetWindow::GetFolderCountSearch(MXmlItem& element, const MKeywordFilter* filter,
                                                         unsigned& total, unsigned& found)
{
    // Both counts include all levels below the folder. Without a filter found equals total, so the
    // caller can use found in either case.
    total = static_cast<unsigned>(element.GetSubItemCountRecursive(kPreset));
    found = filter != nullptr ? element.GetSubItemCountRecursiveSearch(kPreset, MStringT<60>("name"),
                                                                       MStringT<60>("info"), *filter)
                              : total;
}

void MPresetManager::MPresetWindow::SetFolderContent(MPresetTree* node, const MKeywordFilter* filter)
{
    if (node == nullptr || node->Element == nullptr)
        return;
    // The root node gets no Name when it is loaded, so a fixed label stands in for it.
    const MStringT<60> text = node->Parent == nullptr ? MStringT<60>("Root") : node->Name;
    unsigned total = 0;
    unsigned found = 0;
    GetFolderCountSearch(*node->Element, filter, total, found);
    // The root's count leaves out the randomizer folders: 50 presets in all, with 10 and 5 in
    // those two, show as 35. The recursive counts already contain them, so the unsigned
    // subtraction cannot drop below zero. Only direct children of the root are checked, matching
    // where Randomize looks.
    if (node->Element == &Manager.FileTree) {
        for (MXmlItem* child = node->Element->GetChildren().GetFirst(); child; child = child->GetNext()) {
            if (!IsFolder(*child))
                continue;
            const MStringT<60> name = GetNameOrEmpty(*child);
            if (!IsSameText(name, kRandomizerName) && !IsSameText(name, kRandomizerMultiName))
                continue;
            unsigned folderTotal = 0;
            unsigned folderFound = 0;
            GetFolderCountSearch(*child, filter, folderTotal, folderFound);
            total -= folderTotal;
            found -= folderFound;
        }
    }
    // Names come from imports and the exchange: escaped, they show as typed instead of as mark-up.
    const MStringT<60> name = MEscapeConvertor::ConvertToXML(text);
    // A search shows matches and total, such as "(3 of 12)"; without one the total stands alone,
    // as in "(12)".
    const MStringT<60> markup = filter != nullptr
                                    ? MStringFormatter("<p singleline=1>{0} <alpha value=120><i>({1} of {2})")
                                          .arg(name)
                                          .arg(found)
                                          .arg(total)
                                          .GetText()
                                    : MStringFormatter("<p singleline=1>{0} <alpha value=120><i>({1})")
                                          .arg(name)
                                          .arg(found)
                                          .GetText();
    MContent content;
    content.MakeWritable().SetSTML(markup);
    content.MakeWritable().Alignment = static_cast<MAlignment::Set>(MAlignment::Left);
    node->Content = content;
    for (int i = 0; i < node->Children.GetCount(); ++i)
        SetFolderContent(node->Children[i], filter);
}

template <class Iterator>
int MPresetManager::MPresetWindow::FillPresetList(Iterator& iterator, const MKeywordFilter* filter)
{
    // Lives for one fill only, so duplicates are judged among the presets this call walks. The
    // hash picks one of 32 short sorted lists, which avoids comparing every name with every other.
    NameBucketList buckets[32];
    int changed = 0;
    auto& rows = List->GetList();
    MPresetBase* owner = Manager.Owner;
    // The iterator is advanced before its first use, so callers pass it freshly reset, not yet
    // standing on an element.
    while (++iterator) {
        MXmlItem* element = iterator.GetCurrent();
        if (!IsPreset(*element))
            continue;
        if (ShowFavouritesOnly != 0 && !element->HasAttribute(kFavourite))
            continue;
        if (NamedPresets) {
            MStringT<60> name = GetNameOrEmpty(*element);
            if (filter != nullptr) {
                // The filter sees name and information as one text joined by a space, so keywords
                // may be spread over both.
                MStringT<60> text = name;
                text << MStringT<60>(" ") << element->GetAttribute(kInfo, MStringT<60>());
                if (!filter->Is(text))
                    continue;
            } else if (AutoOpen == 0) {
                // Repair runs only without a filter and with auto-open off, when the walk covers a
                // single folder. A walk through sub-folders would meet equal names that belong to
                // different folders and rename them needlessly. The first holder keeps its name:
                // three presets called "Lead" become "Lead", "Lead A" and "Lead B".
                NameBucketList* bucket = &buckets[NameBucket(name)];
                if (bucket->Contains(name)) {
                    // Each candidate hashes to its own bucket, so the bucket is looked up again at
                    // every step. The search is capped at 100 steps; should all of them be taken,
                    // the last candidate is used as it is.
                    for (int step = 0; step < 100; ++step) {
                        name = NextCandidate(name);
                        bucket = &buckets[NameBucket(name)];
                        if (!bucket->Contains(name))
                            break;
                    }
                    element->SetAttribute(kName, Text(name));
                    // The caller saves the file when this count is above zero. The rename is
                    // written to the stored element, not just to the row.
                    ++changed;
                }
                bucket->Insert(name);
            }
        }
        // The owner supplies the displayed content, so without one no rows appear, although the
        // duplicate repair above has still been done.
        if (owner == nullptr)
            continue;
        MContent content;
        if (!GetListedContent(*owner, *element, content, *this))
            continue;
        if (NamedPresets && element->HasAttribute(kFavourite))
            content.MakeWritable().Set(MStdIcon::HeartFull);
        auto* row = new MListBoxContentItem(content);
        // The row borrows the element and does not own it: clearing the list leaves the stored
        // presets alone, while reloading the presets leaves the rows pointing at nothing valid.
        row->UserObject1.SetBorrowed(element);
        rows.Add(row);
    }
    if (SortByName != 0) {
        // Sorts the row pointers in a copy and writes them back, so each row stays in the list
        // exactly once. The stored order is untouched, which is why MovePreset works with elements
        // and not with row numbers.
        std::vector<MListBoxContentItem*> sorted;
        for (int i = 0; i < rows.GetCount(); ++i)
            sorted.push_back(rows[i]);
        std::stable_sort(sorted.begin(), sorted.end(), [](MListBoxContentItem* a, MListBoxContentItem* b) {
            return MStringT<60>::CompareStrings(a->Content.GetText(), 0, b->Content.GetText(), 0,
                                                2147483647) < 0;
        });
        for (std::size_t i = 0; i < sorted.size(); ++i)
            rows[static_cast<int>(i)] = sorted[i];
    }
    return changed;
}

// The template body is in this source file, so the two iterator types Actualise uses are
// instantiated explicitly here.
template int
MPresetManager::MPresetWindow::FillPresetList<MXmlItem::IteratorRecursive>(MXmlItem::IteratorRecursive&,
                                                                           const MKeywordFilter*);
template int MPresetManager::MPresetWindow::FillPresetList<MXmlItem::IteratorName>(MXmlItem::IteratorName&,
                                                                                   const MKeywordFilter*);

void MPresetManager::MPresetWindow::Actualise()
{
    // A refresh can be asked for before the constructor has created the tree, the list and the
    // nodes.
    if (Tree == nullptr || List == nullptr || Root == nullptr)
        return;
    Invalidate();
    // Read before the rows are cleared, so that the same row can be selected again after the
    // refill.
    const int selected = List->Current.Get();
    List->GetList().Clear();
    Tree->TreeFlags =
        static_cast<uint8_t>((Tree->TreeFlags & ~Tree->AutoOpen) | (AutoOpen != 0 ? Tree->AutoOpen : 0));
    CurrentFolder = Tree->GetSelected();
    PresetTree* listed = CurrentFolder;
    if (listed == nullptr) {
        Tree->SetSelectedNode(Root);
        Tree->EnsureVisible(Root);
        Tree->Invalidate();
        listed = Root;
    }
    MStringT<60> search = SearchEdit != nullptr ? SearchEdit->GetText() : MStringT<60>();
    // Words typed with spaces between them reach the filter joined by an ampersand: "warm pad"
    // becomes "warm&pad".
    search.ReplaceAll(MChar(' '), MChar('&'));
    MKeywordFilter keywords;
    keywords.Initialize(search);
    // A null filter stands for no search, and the called methods test for that. Otherwise it
    // points to the local keywords object, so it must not be kept beyond this call.
    const MKeywordFilter* filter = search.IsEmpty() ? nullptr : &keywords;
    SetFolderContent(Root, filter);
    Tree->Invalidate();

    MXmlItem& folder = *listed->Element;
    int changed = 0;
    // Sub-folders are included when a search is active or when auto-open is on for a folder other
    // than the root. The root is exempt so that opening the window on a large collection does not
    // list every preset at once.
    if ((AutoOpen != 0 && listed != Root) || filter != nullptr) {
        MXmlItem::IteratorRecursive walk;
        walk.Reset(folder);
        changed = FillPresetList(walk, filter);
        // The recursive walk may mix presets of several folders. If this folder has no sub-folder,
        // all rows are its own and can still be moved.
        RowsMovable = folder.GetExistingSubItem(kDirectory) == nullptr;
    } else {
        MXmlItem::IteratorName walk;
        walk.Reset(folder, kPreset);
        changed = FillPresetList(walk, nullptr);
        RowsMovable = true;
    }
    // Only the duplicate repair reports changes here, so an ordinary refresh does not write the
    // file.
    if (changed > 0 && Manager.IsBound())
        Manager.SaveXML();

    const int rows = List->GetCount();
    List->SetListFlag(MListBox::ComputeColumnCount, true);
    // The old row is kept if it still exists. Otherwise the row count itself is passed, one past
    // the last row, for which GetPreset returns null.
    List->SetSelected(MTypeStorage<int, int>::Value(selected >= 0 && selected < rows ? selected : rows), 0);
    List->Actualise();

    const bool root = listed == Root;
    // The folder with this name accepts no added sub-folders and no imports, but it can still be
    // renamed and deleted. The root is the reverse: it takes additions but cannot be renamed or
    // deleted.
    const bool exchange = !root && SameFolded(listed->Name, "ONLINE EXCHANGE");
    // Buttons that depend on named presets or on the secret features may not exist, hence the null
    // test.
    auto enable = [](MButton* button, bool on) {
        if (button != nullptr)
            button->SetEnabled(on ? 1 : 0);
    };
    enable(FolderAddButton, !exchange);
    enable(ImportButton, !exchange);
    enable(FolderRenameButton, !root);
    enable(FolderDeleteButton, !root);
    for (MButton* button : {LoadButton, PresetRenameButton, ReplaceButton, PresetDeleteButton, SubmitButton})
        enable(button, rows > 0);
    enable(SortButton, rows > 0 && RowsMovable);
    ActualiseInfo();
}

void MPresetManager::MPresetWindow::ActualiseInfo()
{
    if (InfoEdit == nullptr)
        return;
    try {
        // Attribute access can throw; the error is shown here so that it does not break off the
        // refresh or the selection that led here.
        if (MXmlItem* preset = List->GetPreset(List->Current.Get()))
            InfoEdit->SetText(preset->GetAttribute(kInfo, MStringT<60>()));
    } catch (const MException& error) {
        ShowMessage(*this, error);
    }
}

void MPresetManager::MPresetWindow::ReloadTree()
{
    if (Tree == nullptr)
        return;
    // By now the preset tree may have been replaced, so the old rows and nodes can hold dead
    // element pointers. The rows go first, then the selection and CurrentFolder, which refer to
    // the old nodes; only after that is the new root installed. With nothing selected, the closing
    // Actualise falls back to the root.
    List->GetList().Clear();
    Tree->SetSelectedNode(nullptr);
    CurrentFolder = nullptr;
    auto root = std::make_unique<PresetTree>();
    root->Load(Manager.FileTree);
    if (AutoOpen != 0)
        for (int i = 0; i < root->Children.GetCount(); ++i)
            root->Children[i]->SetOpen(false);
    Root = root.release();
    Tree->SetRoot(Root);
    Tree->SetSelectedNode(nullptr);
    Tree->Actualise();
    Actualise();
}

void MPresetManager::MPresetWindow::MarkSelectedPreset(MXmlItem& element)
{
    // The ID is worked out against the full list of presets from the root, not against the rows on
    // display, so a search or sort in the window does not affect it.
    MPointerList<MXmlItem, 0> all;
    GetPresetList(Manager.FileTree, all, 1);
    Manager.CurrentState->ID = GetPresetID(element, all);
    Manager.CurrentState->Name = GetNameOrEmpty(element);
    Manager.UpdatePresetName();
}

void MPresetManager::MPresetWindow::SelectPreset(MXmlItem& element)
{
    MXmlItem* folder = &element;
    // Climbs from the preset to the folder holding it and stops at the topmost element, which has
    // no parent. If that folder has no node, the root is selected in its place.
    while (folder->GetParent() != nullptr && !IsFolder(*folder))
        folder = folder->GetParent();
    PresetTree* node = Root != nullptr ? Root->Search(folder) : nullptr;
    if (node == nullptr)
        node = Root;
    if (node != nullptr && node != Tree->GetSelected()) {
        Tree->SetSelectedNode(node);
        Tree->Invalidate();
    }
    Tree->EnsureVisible(node);
    Actualise();
    // The row is searched after the refresh because the rows have just been rebuilt. If the preset
    // is not listed, for instance because the favourites switch hides it, row ends at the row
    // count and nothing is selected.
    int row = 0;
    while (row < List->GetCount() && List->GetPreset(row) != &element)
        ++row;
    List->SetSelected(MTypeStorage<int, int>::Value(row), 0);
}

// True means that element pointers and nodes obtained before the call are stale, and the caller
// must return without using them. The root's address is a usable sign because ReloadTree builds
// the new root while the old one still exists, so the two addresses differ.
bool MPresetManager::MPresetWindow::ReloadIfChanged()
{
    // A reload tells this window, which rebuilds its nodes and rows at once.
    MPresetTree* const rootBefore = Root;
    Manager.LoadXML();
    return Root != rootBefore;
}

// If saving fails, the edit in memory no longer matches the file. The file is then read again and
// the window rebuilt, which discards the edit. After this call, elements and nodes held by the
// caller may be gone, so callers do no more than refresh.
void MPresetManager::MPresetWindow::SaveOrReload()
{
    try {
        Manager.SaveXML();
    } catch (const MException& error) {
        ShowMessage(*this, error);
        Manager.LoadXMLForced();
        ReloadTree();
    }
}

void MPresetManager::MPresetWindow::ProcessTreeDrop(MPresetTree* node)
{
    MXmlItem* preset = List->GetPreset(List->Current.Get());
    if (preset == nullptr || node == nullptr || node->Element == nullptr)
        return;
    // Someone else's change to the file replaces the tree, and both preset and node would then be
    // dangling. The drop is abandoned and the window already shows the new state.
    if (ReloadIfChanged())
        return;
    MXmlItem* parent = preset->GetParent();
    if (parent == nullptr)
        return;
    // The element itself is moved, not copied, so its attributes and content stay as they are. It
    // goes to the end of the target folder. The list is not refreshed here; the list box does that
    // in AfterDragDrop, once the drag is over.
    node->Element->AppendChild(parent->DetachChild(*preset));
    if (Manager.IsBound())
        SaveOrReload();
}

void MPresetManager::MPresetWindow::MovePreset(int from, int to)
{
    // Both elements are looked up before the reload check, while the row numbers still refer to
    // what the user saw.
    MXmlItem* dragged = List->GetPreset(from);
    MXmlItem* target = List->GetPreset(to);
    // The listed folder: a drag's hover over the tree moves the tree's selection.
    MPresetTree* folderNode = CurrentFolder;
    if (folderNode == nullptr || folderNode->Element == nullptr) {
        Actualise();
        return;
    }
    if (ReloadIfChanged())
        return;
    MXmlItem& folder = *folderNode->Element;
    MXmlItem::ComparatorMethod byName;
    // The sort can reorder the children, so the two indexes are counted after it. Taken earlier,
    // they could name different elements by the time MoveItem uses them.
    folder.GetChildren().BubbleSort(byName);
    // The list may be filtered or sorted: the dragged preset goes to the place of the preset
    // shown in the target row, not to the row's number among the stored presets.
    if (dragged != nullptr && target != nullptr && dragged != target && dragged->GetParent() == &folder &&
        target->GetParent() == &folder) {
        int fromIndex = 0;
        int toIndex = 0;
        int index = 0;
        // Counts every child, sub-folders included, because MoveItem addresses the folder's whole
        // child list. With one folder followed by presets P, Q and R, dropping R on P moves index
        // 3 to index 1.
        for (MXmlItem* child = folder.GetChildren().GetFirst(); child; child = child->GetNext(), ++index) {
            if (child == dragged)
                fromIndex = index;
            if (child == target)
                toIndex = index;
        }
        folder.GetChildren().MoveItem(fromIndex, toIndex);
    }
    SaveOrReload();
    Actualise();
}

// --- Handlers ----------------------------------------------------------------------------------------

void MPresetManager::MPresetWindow::OnTreeSelect(MOnNotifyParams&)
{
    Actualise();
}

void MPresetManager::MPresetWindow::OnAutoOpen(MOnNotifyParams&)
{
    // Replaces just the auto-open bit and leaves the rest. The list is not refilled here; it
    // follows the switch at the next Actualise.
    Tree->TreeFlags =
        static_cast<uint8_t>((Tree->TreeFlags & ~Tree->AutoOpen) | (AutoOpen != 0 ? Tree->AutoOpen : 0));
}

void MPresetManager::MPresetWindow::OnOpenAll(MOnNotifyParams&)
{
    // An explicit stack visits every node without recursion. The order of the visits does not
    // matter, since each node is simply opened and the tree is refreshed once at the end.
    std::vector<MPresetTree*> stack = {Root};
    while (!stack.empty()) {
        MPresetTree* node = stack.back();
        stack.pop_back();
        node->SetOpen(true);
        for (int i = 0; i < node->Children.GetCount(); ++i)
            stack.push_back(node->Children[i]);
    }
    Tree->Actualise();
}

void MPresetManager::MPresetWindow::OnCloseAll(MOnNotifyParams&)
{
    // Only the folders directly below the root are closed. Deeper ones keep their open state and
    // show it again when their parent is reopened.
    for (int i = 0; i < Root->Children.GetCount(); ++i)
        Root->Children[i]->SetOpen(false);
    Root->SetOpen(true);
    Tree->Actualise();
}

void MPresetManager::MPresetWindow::OnListBoxSelect(MOnNotifyParams&)
{
    // Only the information text follows the selection. A full Actualise would clear and rebuild
    // the rows while the list is still reporting a selection in them.
    ActualiseInfo();
}

void MPresetManager::MPresetWindow::LoadRow(int row)
{
    MXmlItem* preset = List->GetPreset(row);
    if (preset == nullptr)
        return;
    try {
        Manager.LoadPreset(*preset, this);
        // Reached only if loading did not throw, so after a failure the manager keeps the ID and
        // name of the previous preset.
        MarkSelectedPreset(*preset);
    } catch (const MException& error) {
        MShowError(*this, MContent(error.message, MSet<char>()));
    }
}

void MPresetManager::MPresetWindow::OnListBoxDoubleClick(MOnNotifyParams&)
{
    LoadRow(List->Current.Get());
}

// Pick receives the row count and the current row and returns the row to load. The empty list is
// turned away first because the pickers divide by the count. The selection moves before loading,
// so it stays on the new row even if loading fails.
template <class Pick>
void MPresetManager::MPresetWindow::StepTo(Pick pick)
{
    const int count = List->GetCount();
    if (count == 0)
        return;
    const int row = pick(count, List->Current.Get());
    List->SetSelected(MTypeStorage<int, int>::Value(row), 1);
    LoadRow(row);
}

void MPresetManager::MPresetWindow::OnSelectRandomPresetFromList(MOnNotifyParams&)
{
    // The draw is independent of the current row, so the same preset can come up twice in a row.
    StepTo([](int count, int) {
        return static_cast<int>(MRandT<MRandBase, unsigned int>::Global().Next() %
                                static_cast<unsigned>(count));
    });
}

void MPresetManager::MPresetWindow::OnSelectPrevPreset(MOnNotifyParams&)
{
    // From row 0 of 5 this gives 4, wrapping to the end. A C++ remainder takes the sign of its
    // left operand, so the second addition of count keeps the row from turning negative.
    StepTo([](int count, int selected) { return ((selected + count - 1) % count + count) % count; });
}

void MPresetManager::MPresetWindow::OnSelectNextPreset(MOnNotifyParams&)
{
    // From row 4 of 5 this gives 0, wrapping to the start.
    StepTo([](int count, int selected) { return ((selected + 1) % count + count) % count; });
}

void MPresetManager::MPresetWindow::OnListBoxMove(MOnItemParams<MVector2DT<int>>& params)
{
    // The x of the item is the row moved from and y the row moved to; the work is shared with the
    // list's own drop.
    MovePreset(params.item.x, params.item.y);
}

void MPresetManager::MPresetWindow::OnFavourite(MOnNotifyParams&)
{
    MXmlItem* preset = List->GetPreset(List->Current.Get());
    if (preset == nullptr)
        return;
    if (ReloadIfChanged())
        return;
    // The mere presence of the attribute marks a favourite, as FillPresetList tests it. Clearing
    // the mark therefore deletes the attribute; storing 0 would still count as a favourite.
    if (preset->HasAttribute(kFavourite)) {
        preset->DeleteAttribute(kFavourite);
    } else {
        MVariant one;
        one.SetInt8(1);
        preset->SetAttribute(kFavourite, one);
    }
    SaveOrReload();
    Actualise();
}

void MPresetManager::MPresetWindow::OnBackup(MOnNotifyParams&)
{
    MPresetBackup::RunBackup(*this);
}

void MPresetManager::MPresetWindow::OnBackupRestore(MOnNotifyParams&)
{
    // The restore gets a callback so that the window can rebuild its nodes and rows, whose
    // pointers may not survive a replaced preset tree. The callback captures this window, so it
    // must run while the window still exists.
    MPresetBackup::RunRestore(*this, Manager, [this] { ReloadTree(); });
}
