// The preset window's editing commands: presets of the listed folder, the folders of the tree
// and the authors report.

#include "presets/MPresetWindow.h"

#include "gui/controls/MEdit.h"
#include "gui/controls/MEditKinds.h"
#include "gui/controls/MTreeControlT_Impl.h"
#include "gui/core/MClipboard.h"
#include "gui/core/MPresetBase.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MDirectoryDialog.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "gui/dialogs/MFileDialog.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/layouts/MContainers.h"
#include "io/MFile.h"
#include "io/MFileFilter.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MStringList.h"
#include "presets/detail/PresetNames.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace PresetNames;

namespace {

// Attribute that holds a folder's name. The add and rename commands write it, and the tree node
// keeps its own copy of the same text.
const MStringAndHashT<24> kEditFolderName("Name");
constexpr char kEditQuestionFlags = 8;

/// A question over the window; the name, without its mark-up, in red when there is one.
bool AskAboutPreset(MControl& window, const char* named, const char* nameless, const MXmlItem* preset)
{
    // A null preset means the window's presets have no names to show, so the nameless question is
    // used. OnReplace and OnDelete pass null when NamedPresets is off.
    MStringT<60> text;
    if (preset != nullptr) {
        MStringT<60> name = GetNameOrEmpty(*preset);
        // The question is itself marked-up text, so tags inside a preset's name would be read as
        // part of it. They are cut from this copy only and the stored name stays as it is.
        name.CutOffHTMLTags();
        text = MStringT<60>::Format(named).arg(name);
    } else {
        text = nameless;
    }
    return MShowYesNo(window, MContent(text, MSet<char>(kEditQuestionFlags)), 1);
}

// Key under which MakeAuthorReport counts an author. Only the letters A to Z are lowered, so "Ann"
// and "ANN" both give "ann", while characters outside that range stay as they are and keep names
// apart.
std::string FoldedAuthorKey(const MStringT<60>& name)
{
    std::string key = name.GetSTDString();
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// Shared by the export, the import and the import of a whole directory, so the three agree on
// which files they offer.
void AddPresetFileType(MFileFilter& filter)
{
    filter.Add(MStringT<60>("Preset files"), MStringT<60>("mpresets"));
}

// Cuts characters with codes up to 32, which covers spaces, tabs and line ends, from both ends.
// For "  Ann " start stops at 2 and end at 5, which leaves three characters. A text of blanks only
// ends with start equal to end and gives an empty string.
MStringT<60> TrimmedInfo(const MStringT<60>& text)
{
    int start = 0;
    int end = text.GetLength();
    while (start < end && MCharCode(text[start]) <= 32)
        ++start;
    while (end > start && MCharCode(text[end - 1]) <= 32)
        --end;
    return text.GetSubString(start, end - start);
}

// Counts the presets at any depth under folder. The test against &folder keeps the starting item
// itself out of the count. OnImportDirectory uses it after a replace, when the folder holds
// nothing but the imported items.
int CountPresetsBelow(MXmlItem& folder)
{
    int count = 0;
    MXmlItem::IteratorRecursive walk;
    walk.Reset(folder);
    while (++walk)
        if (walk.GetCurrent() != &folder && IsPreset(*walk.GetCurrent()))
            ++count;
    return count;
}

/// Loads an exported folder file into imported. Loading returns an empty item when nothing in
/// the file forms a tree (a cut or damaged file): that is refused, naming the file.
void LoadImportFile(const MStringT<60>& path, MXmlItem& imported)
{
    imported.Load(path);
    if (imported.GetName().IsEmpty())
        throw MException(
            "", MStringT<60>::Format("The file \"{0}\" holds no preset folder that can be read.").arg(path),
            0);
}

} // namespace

// Refuses a file whose folders lack a name or would lie too deep once placed under the target.
// baseDepth is the depth of the target folder, so the direct subfolders of root count as baseDepth
// + 1. A target already at kMaxFolderDepth can therefore take presets but no subfolder. The tree
// is only read, so a throw leaves nothing to undo here.
void MPresetManager::MPresetWindow::CheckImportedTree(MXmlItem& root, int baseDepth)
{
    // The folders still to visit are kept in this list instead of on the call stack, so a deeply
    // nested file cannot exhaust the stack. Each entry pairs a folder with the depth it would have
    // in the window's tree.
    std::vector<std::pair<MXmlItem*, int>> pending = {{&root, baseDepth}};
    while (!pending.empty()) {
        const auto [item, depth] = pending.back();
        pending.pop_back();
        for (MXmlItem* child = item->GetChildren().GetFirst(); child; child = child->GetNext()) {
            if (!IsFolder(*child))
                continue;
            if (!child->HasAttribute(kName))
                throw MException(
                    "", MStringT<60>("The file cannot be imported: it holds a folder without a name."), 0);
            // Tested before the folder is queued, so the walk stops at the first level that is too
            // deep instead of following the file further down.
            if (depth + 1 > kMaxFolderDepth)
                throw MException("",
                                 MStringT<60>::Format("The file cannot be imported: its folders are nested "
                                                      "deeper than {0} levels.")
                                     .arg(kMaxFolderDepth),
                                 0);
            pending.emplace_back(child, depth + 1);
        }
    }
}

// Gives the selected tree node, or null when there is no tree, no selection or a node without an
// element. Callers can therefore use Element after testing the node alone.
MPresetManager::MPresetTree* MPresetManager::MPresetWindow::GetSelectedFolder() const
{
    MPresetTree* node = Tree != nullptr ? Tree->GetSelected() : nullptr;
    return node != nullptr && node->Element != nullptr ? node : nullptr;
}

// Gives the preset of the list's current row, or null without a list. The pointer leads into the
// file's tree, so it must be fetched again after anything that reloads that tree.
MXmlItem* MPresetManager::MPresetWindow::GetSelectedPreset() const
{
    return List != nullptr ? List->GetPreset(List->Current.Get()) : nullptr;
}

// Common frame of the commands that change the file's tree. When a command throws an MException,
// the tree in memory is dropped and read again, so changes not yet saved are lost on purpose.
// Other exception types pass through. With markUp false the message is shown without content
// flags, as the folder commands and the online exchange ask for.
void MPresetManager::MPresetWindow::RunEdit(const std::function<void()>& command, bool markUp)
{
    try {
        command();
    } catch (const MException& error) {
        // The file wins over the half-done change. Read and rebuilt before the box, whose loop
        // runs paints and timers: the change may have deleted what the nodes and rows point at.
        Manager.LoadXMLForced();
        ReloadTree();
        MShowError(*this, MContent(error.message, markUp ? MSet<char>(24) : MSet<char>()));
    }
}

// Shared start of the commands that work on one preset. ReloadIfChanged comes first, because a
// preset looked up before a reload could point at a deleted element. When it returns true the
// command is dropped, since the user chose it while looking at the earlier state.
void MPresetManager::MPresetWindow::EditSelectedPreset(const std::function<void(MXmlItem&)>& command)
{
    if (ReloadIfChanged())
        return;
    MXmlItem* preset = GetSelectedPreset();
    if (preset == nullptr)
        return;
    RunEdit([&] { command(*preset); });
}

// Finishes what OnAdd and OnAddRandomName begin. The caller has already added the empty preset to
// its folder, and the owner now fills it. If there is no owner, the owner refuses or it throws,
// the preset is taken out again, so no empty entry reaches the file. On success the file is saved
// and the window closes.
void MPresetManager::MPresetWindow::StorePreset(MXmlItem& preset, bool ask, const MStringT<60>& proposal)
{
    // Fetched before the owner is called, because both ways of undoing the addition need the
    // folder.
    MXmlItem* folder = preset.GetParent();
    Manager.FileTree.SetFlags(Manager.FileTree.GetFlags() | MXmlItem::kFlagPresetTree);
    bool stored = false;
    try {
        // Without an owner the test stops at its first half, stored stays false and the new preset
        // is removed below.
        stored = Manager.Owner != nullptr &&
                 Manager.Owner->SavePreset(preset, List->GetCount(), this, ask ? 0 : 1, proposal);
    } catch (const MException&) {
        (void)folder->DetachChild(preset);
        throw;
    }
    if (!stored) {
        (void)folder->DetachChild(preset);
        return;
    }
    // Set after the owner has stored its data, so the generated name is the one that gets saved.
    if (!ask)
        preset.SetAttribute(kName, Text(Manager.GenerateRandomName()));
    Manager.SaveXML();
    MarkSelectedPreset(preset);
    // The window ends with Cancel after a successful store too, so its modal result does not tell
    // a caller whether a preset was added.
    EndModal(MModalValue::Cancel);
}

// --- Presets -----------------------------------------------------------------------------------------

void MPresetManager::MPresetWindow::OnAdd(MOnNotifyParams&)
{
    if (ReloadIfChanged())
        return;
    MPresetTree* folder = GetSelectedFolder();
    if (folder == nullptr)
        return;
    RunEdit([&] {
        // The name of the selected preset is offered as a proposal, which helps when storing a
        // variation of it. With nothing selected the proposal is empty.
        const MXmlItem* selected = GetSelectedPreset();
        const MStringT<60> proposal = selected != nullptr ? GetNameOrEmpty(*selected) : MStringT<60>();
        // The element is created in the folder first and handed over by reference. StorePreset
        // removes it again when nothing is stored.
        StorePreset(folder->Element->AddSubItem(kPreset), true, proposal);
    });
}

void MPresetManager::MPresetWindow::OnAddRandomName(MOnNotifyParams&)
{
    if (ReloadIfChanged())
        return;
    MPresetTree* folder = GetSelectedFolder();
    if (folder == nullptr)
        return;
    // Passing false for ask means the owner gets no proposal and StorePreset generates the name
    // itself.
    RunEdit([&] { StorePreset(folder->Element->AddSubItem(kPreset), false, MStringT<60>()); });
}

void MPresetManager::MPresetWindow::OnRename(MOnNotifyParams&)
{
    EditSelectedPreset([&](MXmlItem& preset) {
        MStringT<60> name = GetNameOrEmpty(preset);
        MStringT<60> info = preset.GetAttribute(kInfo, MStringT<60>());
        // The dialog edits the two local copies. Cancelling returns before the preset is touched,
        // so there is nothing to undo or save.
        if (!MShowEditTextAndInfo(*this, "Rename preset", name, "Information", info, 1, MCharFilter::All))
            return;
        preset.SetAttribute(kName, Text(name));
        // An emptied field is taken as untouched: the stored text stays.
        if (!info.IsEmpty())
            preset.SetAttribute(kInfo, Text(info));
        Manager.SaveXML();
        Actualise();
    });
}

void MPresetManager::MPresetWindow::OnRandomRename(MOnNotifyParams&)
{
    EditSelectedPreset([&](MXmlItem& preset) {
        preset.SetAttribute(kName, Text(Manager.GenerateRandomName()));
        Manager.SaveXML();
        Actualise();
    });
}

void MPresetManager::MPresetWindow::OnEditInfo(MOnNotifyParams&)
{
    EditSelectedPreset([&](MXmlItem& preset) {
        MStringT<60> info = preset.GetAttribute(kInfo, MStringT<60>());
        if (!MShowEditTextMultiLine(*this, "Edit preset information", info, 1, MCharFilter::All))
            return;
        // An emptied text is stored here, unlike in OnRename, so this is the command with which a
        // user can clear the information.
        preset.SetAttribute(kInfo, Text(info));
        Manager.SaveXML();
        Actualise();
    });
}

void MPresetManager::MPresetWindow::OnReplace(MOnNotifyParams&)
{
    EditSelectedPreset([&](MXmlItem& preset) {
        // Asked before any work is done. When the presets have names, the question shows which one
        // is about to be overwritten.
        if (!AskAboutPreset(*this, "Are you sure you want to replace the selected preset <cred>{0}</cred> ?",
                            "Are you sure you want to replace the selected preset?",
                            NamedPresets ? &preset : nullptr))
            return;
        // These values describe the preset's place in the list and not the sound data, so they are
        // read from the old preset and put back on the fresh one after the owner has stored into
        // it.
        const bool favourite = preset.HasAttribute(kFavourite);
        const MStringT<60> name = GetNameOrEmpty(preset);
        const MStringT<60> info = preset.GetAttribute(kInfo, MStringT<60>());
        // The owner stores into an empty copy: one that refuses leaves the preset as it was,
        // never an emptied one to be saved.
        MXmlItem fresh;
        fresh.CopyOwnFields(preset);
        fresh.Clear();
        Manager.FileTree.SetFlags(Manager.FileTree.GetFlags() | MXmlItem::kFlagPresetTree);
        // The fourth argument is the value StorePreset passes when the user is not to be asked,
        // because the preset being replaced already settles the name.
        if (Manager.Owner == nullptr ||
            !Manager.Owner->SavePreset(fresh, List->GetCount(), this, 1, MStringT<60>()))
            return;
        // Name and information are carried over only in a window whose presets have names. The
        // favourite mark below does not depend on that.
        if (NamedPresets) {
            fresh.SetAttribute(kName, Text(name));
            fresh.SetAttribute(kInfo, Text(info));
        }
        if (favourite) {
            MVariant one;
            one.SetInt8(1);
            fresh.SetAttribute(kFavourite, one);
        }
        // Assigning into the existing element, instead of swapping it for another, keeps the
        // preset's reference valid for MarkSelectedPreset below.
        preset = fresh;
        Manager.SaveXML();
        MarkSelectedPreset(preset);
        EndModal(MModalValue::Cancel);
    });
}

void MPresetManager::MPresetWindow::OnDelete(MOnNotifyParams&)
{
    if (ReloadIfChanged())
        return;
    MPresetTree* folder = GetSelectedFolder();
    MXmlItem* preset = GetSelectedPreset();
    // The preset is removed through its parent, so one without a parent cannot be deleted here.
    if (folder == nullptr || preset == nullptr || preset->GetParent() == nullptr)
        return;
    RunEdit([&] {
        if (!AskAboutPreset(*this, "Are you sure you want to delete the selected preset <cred>{0}</cred> ?",
                            "Are you sure you want to delete the selected preset?",
                            NamedPresets ? preset : nullptr))
            return;
        (void)preset->GetParent()->DetachChild(*preset);
        // The rows still point at the deleted element until the refill.
        List->GetList().Clear();
        // Saved before the list is refilled, so if saving throws, RunEdit can bring the preset
        // back by reading the file again.
        Manager.SaveXML();
        Actualise();
    });
}

void MPresetManager::MPresetWindow::OnSortPresets(MOnNotifyParams&)
{
    if (ReloadIfChanged())
        return;
    MPresetTree* folder = GetSelectedFolder();
    if (folder == nullptr)
        return;
    RunEdit([&] {
        // Sorts the children of the element itself and not just the rows shown, so the new order
        // is saved with the file and is there the next time it is read.
        folder->Element->SortByAttribute(MStringT<60>("name"));
        Manager.SaveXML();
        Actualise();
    });
}

void MPresetManager::MPresetWindow::OnClearSearch(MOnNotifyParams&)
{
    // The list is refilled even when the window has no search field.
    if (SearchEdit != nullptr)
        SearchEdit->SetText(MStringT<60>());
    Actualise();
}

// --- Folders -----------------------------------------------------------------------------------------

void MPresetManager::MPresetWindow::ShowFolder(MPresetTree* node)
{
    // The node must belong to the tree as it is now. After ReloadTree an earlier node pointer is
    // stale and has to be looked up again, as FinishImport does.
    Tree->SetSelectedNode(node);
    Tree->Actualise();
    Tree->EnsureVisible(node);
    Tree->Invalidate();
    Actualise();
}

void MPresetManager::MPresetWindow::OnAddDirectory(MOnNotifyParams&)
{
    if (ReloadIfChanged())
        return;
    MPresetTree* parent = GetSelectedFolder();
    if (parent == nullptr)
        return;
    RunEdit(
        [&] {
            MStringT<60> name("New folder ");
            // The name is asked for before anything is created, so cancelling leaves both the file
            // and the tree alone.
            if (!MShowEditText(*this, "Enter the name of the new folder", name, 1, MCharFilter::All))
                return;
            // A folder exists twice, as an element in the file's tree and as a node in the tree
            // control. Both are made here with the same name, and the node points at its element
            // so that later commands can find it.
            MXmlItem& element = parent->Element->AddSubItem(kDirectory);
            element.SetAttribute(kEditFolderName, Text(name));
            auto* node = new MPresetTree();
            node->Name = name;
            node->Element = &element;
            parent->AppendChild(node);
            // Saved before the new folder is shown. If saving throws, RunEdit rebuilds the tree
            // from the file and the half-added folder disappears from both places.
            Manager.SaveXML();
            ShowFolder(node);
        },
        false);
}

void MPresetManager::MPresetWindow::OnRenameDirectory(MOnNotifyParams&)
{
    if (ReloadIfChanged())
        return;
    MPresetTree* node = GetSelectedFolder();
    // The root has no name of its own to change.
    if (node == nullptr || node->Parent == nullptr)
        return;
    RunEdit(
        [&] {
            MStringT<60> name = node->Name;
            if (!MShowEditText(*this, "Enter the new name of the folder", name, 1, MCharFilter::All))
                return;
            // The element and the node each hold a copy of the name. Changing just one would make
            // the tree control and the file disagree.
            node->Element->SetAttribute(kEditFolderName, Text(name));
            node->Name = name;
            Manager.SaveXML();
            Tree->Actualise();
            Actualise();
        },
        false);
}

void MPresetManager::MPresetWindow::OnDeleteDirectory(MOnNotifyParams&)
{
    if (ReloadIfChanged())
        return;
    // The last test guards the removal below, which goes through the element's parent.
    MPresetTree* node = GetSelectedFolder();
    // The root cannot be deleted: it is the file itself.
    if (node == nullptr || node->Parent == nullptr || node->Element->GetParent() == nullptr)
        return;
    RunEdit(
        [&] {
            const MStringT<60> question =
                MStringT<60>::Format("Are you sure you want to delete the selected folder <cred>{0}</cred> "
                                     "including all its presets and sub-folders?")
                    .arg(node->Name);
            if (!MShowYesNo(*this, MContent(question, MSet<char>(kEditQuestionFlags)), 1))
                return;
            // Taken now because node must not be used once it has been removed from its parent's
            // children, and the parent is what gets selected afterwards.
            MPresetTree* parent = node->Parent;
            (void)node->Element->GetParent()->DetachChild(*node->Element);
            // The rows show presets of the folder that has just been removed, so they are cleared
            // before anything can read them. The selection moves to the parent for the same
            // reason, before the node itself goes.
            List->GetList().Clear();
            Tree->SetSelectedNode(parent);
            for (int i = 0; i < parent->Children.GetCount(); ++i)
                if (parent->Children[i] == node) {
                    // Deleting shifts the entries that follow, so the loop must stop here instead
                    // of going on with the old index.
                    parent->Children.Delete(i);
                    break;
                }
            // Removing an entry changes which nodes are neighbours, so the links among the
            // remaining children are set up again before the tree control reads them.
            parent->RelinkChildren();
            Tree->Actualise();
            Manager.SaveXML();
            ShowFolder(parent);
        },
        false);
}

// --- Export and import -------------------------------------------------------------------------------

void MPresetManager::MPresetWindow::OnExportDirectory(MOnNotifyParams&)
{
    MPresetTree* folder = GetSelectedFolder();
    if (folder == nullptr)
        return;
    MFileFilter filter;
    AddPresetFileType(filter);
    MFileDialog dialog(*this, "ExportPresets", 1, "Export a preset directory", filter, "/", MSet<short>(62));
    // Cancelling the dialog ends the command before any file is touched.
    if (dialog.DoModal() != MModalValue::Ok)
        return;
    // Errors are caught here and not by RunEdit, because an export changes nothing in the preset
    // tree and so needs no reload.
    try {
        const MStringT<60> path = dialog.GetFilePath();
        const MXmlItem& element = *folder->Element;
        // Written aside and renamed: a failed export never leaves half a file over an old one.
        MFile::SaveThroughTemporaryFile(path, [&](MStream& stream) { element.SaveMBX(stream, 1); });
    } catch (const MException& error) {
        MShowError(*this, MContent(error.message, MSet<char>(24)));
    }
}

void MPresetManager::MPresetWindow::OnImportDirectory(MOnNotifyParams&)
{
    if (ReloadIfChanged())
        return;
    MPresetTree* folder = GetSelectedFolder();
    if (folder == nullptr)
        return;
    MFileFilter filter;
    AddPresetFileType(filter);
    MFileDialog dialog(*this, "ExportPresets", 0, "Import a preset directory", filter, "/", MSet<short>(62));
    // An extra field inside the file dialog. Its text is later put in front of the information of
    // each imported preset.
    auto* info = new MEditMultiLine(*dialog.Custom, "Info");
    info->SetCaption("Add text to information", MCaptionType::Small);
    if (dialog.DoModal() != MModalValue::Ok)
        return;
    // Text and path are copied out before the import begins, so the steps below work on these
    // values and not on the dialog's controls.
    const MStringT<60> prefix = info->GetText();
    const MStringT<60> path = dialog.GetFilePath();
    RunEdit([&] {
        MXmlItem imported;
        LoadImportFile(path, imported);
        // Checked before anything changes: the file must never get what the window cannot show.
        CheckImportedTree(imported, folder->Depth);
        const int answer = MShowWindowWith3Buttons(
            *this,
            MContent(MStringT<60>("Do you want to replace the contents of the selected "
                                  "folder or add the imported presets next to existing "
                                  "presets?"),
                     MSet<char>(kEditQuestionFlags)),
            MContent("Add", MSet<char>()), MContent("Replace", MSet<char>()),
            MContent("Cancel", MSet<char>()), 2);
        // Button 1 adds and button 2 replaces. Another answer leaves before either the target or
        // the file has changed.
        if (answer != 1 && answer != 2)
            return;
        // The text is added while the presets are still in the separate imported tree, so presets
        // already in the target folder keep their information unchanged.
        if (!prefix.IsEmpty()) {
            MXmlItem::IteratorRecursive walk;
            walk.Reset(imported);
            while (++walk) {
                MXmlItem& preset = *walk.GetCurrent();
                if (&preset == &imported || !IsPreset(preset))
                    continue;
                const MStringT<60> old = preset.GetAttribute(kInfo, MStringT<60>());
                // The two texts are joined with no separator, so a wanted space has to be typed as
                // part of the prefix. "By Ann " before "Warm pad" gives "By Ann Warm pad", and
                // before an empty text the trimming leaves "By Ann".
                preset.SetAttribute(kInfo,
                                    Text(TrimmedInfo(MStringT<60>::Format("{0}{1}").arg(prefix).arg(old))));
            }
        }
        MXmlItem& target = *folder->Element;
        MStringT<60> message;
        if (answer == 2) {
            // The first child is asked for again on each pass, because the previous one has just
            // been removed. The loop ends when the folder is empty.
            while (MXmlItem* child = target.GetChildren().GetFirst())
                (void)target.DetachChild(*child);
            target.DuplicateHierarchy(imported, target.GetParent());
            // Counted in the target after the copy, so the report tells what the folder really
            // holds now.
            message = MStringT<60>::Format("The contents have been replaced with {0} new presets.")
                          .arg(CountPresetsBelow(target));
        } else {
            // Merge returns the number that is reported. Existing contents of the target are not
            // removed first, unlike in the branch above.
            const int added = MPresetManager::Merge(target, imported, -1, 2, 0, 0);
            message = MStringT<60>::Format("{0} new presets have been added.").arg(added);
        }
        FinishImport(target, message);
    });
}

// Shared end of both imports. The folder is passed as an element and not as a tree node, because
// ReloadTree replaces the nodes.
void MPresetManager::MPresetWindow::FinishImport(MXmlItem& folder, const MStringT<60>& report)
{
    // Saved and rebuilt before the report: its box runs paints and timers while it is up, and a
    // replace has deleted the presets and folders the old nodes and rows point at.
    Manager.SaveXML();
    ReloadTree();
    // Finds the node that now stands for the imported folder. If there is none, the selection is
    // left as ReloadTree set it and the report still appears.
    if (MPresetTree* node = Root->Search(&folder))
        ShowFolder(node);
    MShowInfo(*this, MContent(report, MSet<char>(kEditQuestionFlags)));
}

void MPresetManager::MPresetWindow::OnImportDirectoryAll(MOnNotifyParams&)
{
    if (ReloadIfChanged())
        return;
    MPresetTree* folder = GetSelectedFolder();
    if (folder == nullptr)
        return;
    MDirectoryDialog dialog(*this, "ImportAllFiles", "Import all files from a directory", "/", 1);
    if (dialog.DoModal() != MModalValue::Ok)
        return;
    const MStringT<60> chosen = dialog.GetChosenPath();
    RunEdit([&] {
        const MWaitCursor wait;
        MFileFilter filter;
        AddPresetFileType(filter);
        MStringList files;
        MFile::GetFileList(0, 1, MStringT<60>(), chosen, 1, files, &filter, nullptr);
        int total = 0;
        for (int i = 0; i < files.GetCount(); ++i) {
            // Each file has its own try block, so a damaged or too deeply nested one is reported
            // and skipped while the others are still imported. Loading and checking come before
            // Merge, so a refused file adds nothing to the folder or to the total.
            try {
                MXmlItem imported;
                LoadImportFile(files[i], imported);
                CheckImportedTree(imported, folder->Depth);
                total += MPresetManager::Merge(*folder->Element, imported, -1, 2, 1, 0);
            } catch (const MException& error) {
                MShowError(*this, MContent(error.message, MSet<char>(24)));
            }
        }
        // The file is saved once, after the last import, and not once for each imported file.
        FinishImport(*folder->Element, MStringT<60>::Format("{0} new presets have been added.").arg(total));
    });
}

// --- Online exchange -------------------------------------------------------------------------------

void MPresetManager::MPresetWindow::OnOnlinePresetExchange(MOnNotifyParams&)
{
    if (ReloadIfChanged())
        return;
    MXmlItem* preset = GetSelectedPreset();
    if (preset == nullptr)
        return;
    RunEdit(
        [&] {
            (void)Manager.PerformOnlineExchange(preset, *this);
            // The tree is rebuilt whatever the exchange returns, so the window shows the presets
            // as the manager holds them afterwards.
            ReloadTree();
        },
        false);
}

void MPresetManager::MPresetWindow::OnOnlinePresetExchangeDownload(MOnNotifyParams&)
{
    if (ReloadIfChanged())
        return;
    // Null takes the place of a preset, so unlike OnOnlinePresetExchange this command needs no
    // selection.
    RunEdit(
        [&] {
            (void)Manager.PerformOnlineExchange(nullptr, *this);
            ReloadTree();
        },
        false);
}

// --- Authors -----------------------------------------------------------------------------------------

MStringT<60> MPresetManager::MPresetWindow::MakeAuthorReport(MXmlItem& folder)
{
    static const MStringT<60> marker("Author: ");
    unsigned total = 0;
    unsigned undefined = 0;
    // The vector keeps the spelling of each name as first met, and byName maps the folded name to
    // its position there. Entries are only appended, so a stored position stays valid. "Ann"
    // followed by "ANN" gives one entry, Ann with 2.
    std::vector<std::pair<MStringT<60>, uint32_t>> authors;
    std::unordered_map<std::string, std::size_t> byName;
    MXmlItem::IteratorRecursive walk;
    walk.Reset(folder);
    while (++walk) {
        MXmlItem* item = walk.GetCurrent();
        if (item == &folder || !item->HasName(kPreset))
            continue;
        ++total;
        const MStringT<60> info = item->GetAttribute(kInfo, MStringT<60>());
        const int at = info.SearchT(marker, 0);
        if (at < 0) {
            ++undefined;
            continue;
        }
        // The name starts right after the eight characters of the marker. In "Warm pad", LF,
        // "Author: Ann" the marker is at 9, so the name runs from 17 to 20.
        const int start = at + marker.GetLength();
        int end = start;
        // A name ends at the line's end, CR LF as well as LF: "Ann" + CR is Ann.
        while (end < info.GetLength() && info[end] != MChar('\n') && info[end] != MChar('\r'))
            ++end;
        const MStringT<60> name = info.GetSubString(start, end - start);
        // When the key is already there, emplace changes nothing and returns the existing entry,
        // whose stored position then leads to the count to raise.
        const auto [found, added] = byName.emplace(FoldedAuthorKey(name), authors.size());
        if (added)
            authors.emplace_back(name, 1);
        else
            ++authors[found->second].second;
    }
    std::vector<MStringT<60>> lines;
    for (const auto& [name, count] : authors)
        lines.emplace_back(MStringT<60>::Format("{0}: {1}").arg(name).arg(static_cast<int>(count)));
    // The finished lines are sorted, so the order follows the names as text and not the number of
    // presets.
    std::stable_sort(lines.begin(), lines.end(), [](const MStringT<60>& a, const MStringT<60>& b) {
        return MStringT<60>::CompareStrings(a, 0, b, 0, 2147483647) < 0;
    });
    MStringT<60> report = MStringT<60>::Format("Total: {0}\nUndefined: {1}\n\n")
                              .arg(static_cast<int>(total))
                              .arg(static_cast<int>(undefined));
    // The line break goes before each line but the first, so the report does not end with an empty
    // line.
    for (std::size_t i = 0; i < lines.size(); ++i)
        report = MStringT<60>::Format(i > 0 ? "{0}\n{1}" : "{0}{1}").arg(report).arg(lines[i]);
    return report;
}

void MPresetManager::MPresetWindow::OnAuthorReport(MOnNotifyParams&)
{
    MPresetTree* folder = GetSelectedFolder();
    if (folder == nullptr)
        return;
    // The report only reads the tree, so a failure is just shown and nothing is reloaded.
    try {
        const MStringT<60> report = MakeAuthorReport(*folder->Element);
        // Copied before the box opens, so the text can be pasted elsewhere while the report is
        // still on screen.
        MClipboard::Set(report);
        MShowInfo(*this, MContent(report, MSet<char>()));
    } catch (const MException& error) {
        MShowError(*this, MContent(error.message, MSet<char>()));
    }
}
