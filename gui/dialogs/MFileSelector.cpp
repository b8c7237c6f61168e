/*
 * Builds the folder tree and file list, and keeps the list showing the tree's selected folder. The
 * tree holds the current position: GetCurrentPath reads it from there, so code that moves to
 * another folder changes the tree first and calls ReloadFileList afterwards. Double clicks, the
 * step buttons and accepted drops end in QueueChosen, which queues the change and chosen events.
 * Loading saved state needs its own order, and a flag keeps the tree's late selection event from
 * undoing the restored file selection.
 */
#include "gui/dialogs/MFileSelector.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MSplitter.h"
#include "gui/core/MHelpInfoText.h"
#include "gui/dialogs/MDirectoryTreeControl.h"
#include "gui/dialogs/MFileListBox.h"
#include "gui/layouts/MLayoutCorner.h"
#include "gui/layouts/MLayoutSide.h"
#include "io/MFile.h"
#include "io/MFileFilter.h"
#include "io/MPathFormat.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"
#include "kernel/MRand.h"
#include "kernel/MStringFolded.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MStringList.h"

namespace F2 = MControlFlags2;

namespace {

/// The tag under which Previous and Next carry their step.
constexpr int32_t kStepTag = 0;

} // namespace

MFileSelector::MFileSelector(MControl& parent, const MStringT<60>& id, const MStringT<60>& rootPath,
                             const MFileFilter* filter, MSet<short> options)
    : MPanel(parent, id, 0), Filter(filter), Options(options),
      WholeFileSystem(rootPath.IsEmpty() || rootPath.GetSTDString() == "/" ? 1 : 0)
{
    SetFlag2(F2::AcceptsFiles, true);
    if (Window != nullptr)
        Window->SetFlag2(F2::AcceptsFiles, true);
    // The tree is created even for a list-only selector, because the current folder is read from
    // it. Without a splitter both controls become direct children of the panel.
    const bool listOnly = options.Has(MFileSelectorOption::FileListOnly);
    MSplitter* splitter = nullptr;
    MControl* holder = this;
    if (!listOnly) {
        splitter = new MSplitter(*this, "splitter", 0);
        // Two columns in one row, matching the cells {0, 0} and {1, 0} filled further down.
        splitter->SetCount({2, 1});
        splitter->SetFlag(MControlFlags::UseParentHelp, true);
        SetClientLayout(splitter);
        holder = splitter;
    }

    Tree = new MDirectoryTreeControl(*holder, "DirectoryTree", rootPath, 0,
                                     options.Has(MFileSelectorOption::TreeIcons) ? 1 : 0);
    if (options.Has(MFileSelectorOption::Captions))
        Tree->SetCaption("Directory tree", MCaptionType::Small);
    // The list reload is registered ahead of the two forwards, which pass the same selection
    // change on to outside listeners.
    Tree->OnSelect.Add(this, &MFileSelector::OnTreeSelChange);
    StateLoaded.Add(this, &MFileSelector::EndStateReloadSkip);
    Tree->OnSelect.AddAvoidDuplicates(this, &MFileSelector::ForwardFolderChange);
    Tree->OnSelect.Add(static_cast<MControl*>(this), &MControl::OnChangeForward);
    Tree->SetFlag(MControlFlags::UseParentHelp, true);
    Tree->MinVisibleRows = 4;
    if (options.Has(MFileSelectorOption::TreeButtons))
        Tree->CreateButtons(nullptr, 0);

    // Icons are dropped when the filter narrows the list to a single extension. A null filter or
    // one without types lets every file in, so the icons stay.
    bool icons = options.Has(MFileSelectorOption::FileIcons);
    if (options.Has(MFileSelectorOption::NoIconsForOneExtension) && filter != nullptr &&
        filter->GetTypes().GetCount() > 0 && filter->GetExtensionCount() == 1)
        icons = false;
    FileList = new MFileListBox(*holder, "FileList", 0, icons ? 1 : 0);
    if (options.Has(MFileSelectorOption::Captions))
        FileList->SetCaption("Available files", MCaptionType::Small);
    FileList->SetFlag(MControlFlags::UseParentHelp, true);
    FileList->MinVisibleRows = 4;
    FileList->OnDblClick.Add(this, &MFileSelector::OnFileDblClickHandler);
    if (options.Has(MFileSelectorOption::FileButtons))
        FileList->CreateButtons(nullptr, 0);
    // A click and a selection change are forwarded separately: the click raises OnFileSelect, the
    // selection change goes to the panel's own change event.
    FileList->OnClick.AddAvoidDuplicates(this, &MFileSelector::ForwardFileSelect);
    FileList->OnSelect.Add(static_cast<MControl*>(this), &MControl::OnChangeForward);

    if (options.Has(MFileSelectorOption::BrowseButtons)) {
        auto* top = new MLayoutTop(*FileList);
        new MLayoutOccupyBorder(*FileList, 0, 5, 0, 0);
        // Step 0 marks the random button, which gets its own handler and no tag. The other two
        // share OnNextFile and differ just in the tagged number, -1 or 1.
        const struct
        {
            const char* id;
            MStdIcon::Enum icon;
            int step;
        } steps[] = {{"Previous", MStdIcon::LeftTriangle, -1},
                     {"Random", MStdIcon::Randomize, 0},
                     {"Next", MStdIcon::RightTriangle, 1}};
        for (const auto& s : steps) {
            auto* button = new MButton(*FileList, s.id, MContent(s.icon, MSet<unsigned char>()));
            if (s.step == 0) {
                button->OnButtonClick.Add(this, &MFileSelector::OnRandomFile);
            } else {
                button->Tags.Set(kStepTag).SetNumber(s.step);
                button->OnButtonClick.Add(this, &MFileSelector::OnNextFile);
            }
            top->Add(*button);
        }
    }

    if (listOnly) {
        // Hidden, not removed: GetCurrentPath and SetSubPath still work through the tree.
        Tree->SetFlag(MControlFlags::Visible, false);
        SetClientLayout(FileList);
    } else {
        splitter->SetCell({0, 0}, Tree);
        splitter->SetCell({1, 0}, FileList);
    }

    // The root is created before the first fill, since ReloadFileList disables the list when the
    // folder is not accessible.
    try {
        MFile::CreatePath(rootPath.IsEmpty() ? MStringT<60>("/") : rootPath);
    } catch (const MException&) {
        // A root that cannot be made leaves an empty, disabled list.
    } catch (...) {
        MFATALEXCEPTION(MStringT<60>::Format("SYSTEM EXCEPTION! {0}")
                            .arg(MStringT<60>("MFileSelector::MFileSelector create root path ") << rootPath));
    }
    ReloadFileList(MStringT<60>());
}

MStringT<60> MFileSelector::GetCurrentPath() const
{
    return Tree->GetSelectedPath();
}

// Takes the folder from the tree, so the tree's selection must be up to date before the call. When
// the folder is not accessible, name is dropped and the old rows are cleared, so no files of the
// previous folder remain on show.
void MFileSelector::ReloadFileList(const MStringT<60>& name)
{
    const MStringT<60> folder = GetCurrentPath();
    if (MFile::IsPathAccessible(folder)) {
        FileList->SetEnabled(1);
        FileList->SetPath(folder, Filter);
        if (!name.IsEmpty())
            FileList->SelectName(name);
    } else {
        FileList->SetEnabled(0);
        FileList->ClearRows();
    }
}

// An unchanged root returns early and leaves the list and its selection as they are; a new root
// refills the list with no name to select.
void MFileSelector::SetRootPath(const MStringT<60>& path, char pathAsRootLabel)
{
    // Exact text: folders whose names differ in case or accents only are different folders.
    if (path.GetSTDString() == Tree->GetPath(nullptr).GetSTDString())
        return;
    Tree->SetRootPath(path, 0, pathAsRootLabel);
    ReloadFileList(MStringT<60>());
}

void MFileSelector::SetSubPath(const MStringT<60>& subPath, const MStringT<60>& name)
{
    // No selected node counts as the root, written as an empty sub-path. Asking for an empty
    // sub-path in that state therefore just selects the name and does not read the folder again.
    const MStringT<60> selected = Tree->Selected != nullptr ? Tree->Selected->GetSubPath() : MStringT<60>();
    if (subPath.GetSTDString() == selected.GetSTDString()) {
        FileList->SelectName(name);
        return;
    }
    // The tree must move first, because ReloadFileList asks it for the folder to read.
    Tree->SetSelectedSubPath(subPath, 0);
    ReloadFileList(name);
}

// With root /data, the path /data/a/b.txt splits into folder /data/a and name b.txt, and the
// relative path is a. A path that is a directory is taken whole and leaves the name empty. A path
// that does not exist is treated like a file, so its last part becomes the name.
void MFileSelector::SetFilePath(const MStringT<60>& path)
{
    MStringT<60> folder = path;
    MStringT<60> name;
    if (!MFile::IsDirectory(path)) {
        folder = MPathFormat<0>::ExtractPath(path);
        name = MPathFormat<0>::ExtractFileName(path);
    }
    MStringT<60> relative = MPathFormat<0>::GetRelativePath(folder, Tree->GetPath(nullptr));
    // A folder outside the tree's root leaves the tree at its root.
    if (relative.GetSTDString().rfind("..", 0) == 0)
        relative = MStringT<60>();
    SetSubPath(relative, name);
}

// The pointer is stored as it is and read again by later reloads and drops, so the filter object
// must live as long as the selector uses it.
void MFileSelector::SetFilter(const MFileFilter* filter)
{
    Filter = filter;
    // A folder not read yet keeps the name it is to select; reading it under the old filter
    // only to learn that would read it twice.
    if (FileList->IsListingDue()) {
        ReloadFileList(FileList->PendingName);
        return;
    }
    const MFileListBoxItem* item = FileList->GetSelectedFileItem();
    // The conditional yields a copy of the name, so it stays valid while the reload replaces the
    // rows and the item it came from.
    ReloadFileList(item != nullptr ? item->FileName : MStringT<60>());
}

void MFileSelector::GetFilePathMultiSelect(MStringList& paths) const
{
    const MStringT<60> folder = GetCurrentPath();
    // The list passed in may already hold paths. Comparing with the starting count shows whether
    // this call added one: 3 before and 3 after means no file row was marked, and the current item
    // is used instead.
    const int before = paths.GetCount();
    for (int i = 0; i < FileList->GetCount(); ++i) {
        auto* item = static_cast<MFileListBoxItem*>(FileList->GetItem(i));
        if ((item->GetState() & MListItemState::Selected) != 0 && !item->IsFolder())
            paths.Add(MPathFormat<0>::AppendPath(folder, item->FileName));
    }
    if (paths.GetCount() != before)
        return;
    const MFileListBoxItem* item = FileList->GetSelectedFileItem();
    if (item != nullptr && !item->FileName.IsEmpty())
        paths.Add(MPathFormat<0>::AppendPath(folder, item->FileName));
}

void MFileSelector::InitializeControl()
{
    MControl::InitializeControl();
    // The children are built in the constructor, before a caller can set Colorize on the panel, so
    // the value is handed down here.
    Tree->Colorize = Colorize;
    FileList->Colorize = Colorize;
}

void MFileSelector::GetHelpInfo(MXmlItem& help)
{
    MControl::GetHelpInfo(help);
    MSetHelpInfoText(help, HelpInfoControlName, "File selector");
    MSetHelpInfoText(
        help, HelpInfoControlAttribute,
        "File selector contains a directory tree that you use to move across the file system. In many cases "
        "the range is limited to a sub-tree to maintain better organisation. Next to the tree you can see "
        "the "
        "list of files present in the selected directory. There is a splitter between both of them that you "
        "can use to change the width of both of the lists.");
}

// A path that is neither a directory nor a file fails, whatever the filter says. No filter, or one
// without types, accepts every existing file.
bool MFileSelector::PassesFilter(const MStringT<60>& path) const
{
    if (MFile::IsDirectory(path))
        return true;
    return MFile::IsFile(path) &&
           (Filter == nullptr || Filter->GetTypes().GetCount() == 0 || Filter->Is(path));
}

bool MFileSelector::AcceptFiles(MStringList& files)
{
    if (files.GetCount() == 0 || !IsEnabled())
        return false;
    try {
        for (int i = 0; i < files.GetCount(); ++i) {
            if (!PassesFilter(files[i]))
                continue;
            SetFilePath(files[i]);
            QueueChosen();
            return true;
        }
    } catch (const MException&) {
        return false;
    } catch (...) {
        MFATALEXCEPTION(MStringT<60>::Format("SYSTEM EXCEPTION! {0}").arg("MFileSelector::AcceptFiles"));
    }
    return false;
}

// Applies the same state twice with one child shut out each time. The first pass restores the
// tree, the reload then fills the list with that folder, and the second pass restores the list's
// selection among rows that now exist. The tree's save flag returns to its earlier value, while
// the list's is switched on.
void MFileSelector::LoadState(MXmlItem& state)
{
    FileList->SetFlag2(F2::EnableSaveState, false);
    MControl::LoadState(state);
    FileList->SetFlag2(F2::EnableSaveState, true);
    ReloadFileList(MStringT<60>());
    const bool treeSaves = Tree->HasFlag2(F2::EnableSaveState);
    Tree->SetFlag2(F2::EnableSaveState, false);
    MControl::LoadState(state);
    Tree->SetFlag2(F2::EnableSaveState, treeSaves);
    // The tree queued its selection change while it loaded; the list shows that folder already.
    // The marker queued behind it ends the skip, also when the tree queued nothing.
    SkipStateReload = true;
    MOnNotifyParams params;
    params.control = this;
    StateLoaded.Execute(MEventProcessor::Global(), params);
}

void MFileSelector::EndStateReloadSkip(MOnNotifyParams&)
{
    SkipStateReload = false;
}

// --- Events ----------------------------------------------------------------------------------------

void MFileSelector::OnTreeSelChange(MOnNotifyParams&)
{
    // Both conditions are needed. If the selection has moved to another folder since the load, the
    // paths differ and the list is refilled although the flag is still set. Without the skip, this
    // reload with an empty name would lose the restored file selection.
    if (SkipStateReload && MStringCompare::EqualsFolded(GetCurrentPath(), FileList->Path))
        return;
    ReloadFileList(MStringT<60>());
}

void MFileSelector::ForwardFolderChange(MOnNotifyParams& params)
{
    OnFolderChange.ExecuteImmediately(params);
}

// Click and notify events carry different parameter types, so the control is copied into a new
// notify parameter and the other click details are left out.
void MFileSelector::ForwardFileSelect(MOnClickParams& params)
{
    MOnNotifyParams notify;
    notify.control = params.control;
    OnFileSelect.ExecuteImmediately(notify);
}

// Both events wait in the queue, so their handlers run after the calling handler has returned.
// Listeners of OnChange are queued ahead of a dialog that closes on OnFileChosen.
void MFileSelector::QueueChosen()
{
    MOnNotifyParams params;
    params.control = this;
    OnChange.Execute(MEventProcessor::Global(), params);
    OnFileChosen.Execute(MEventProcessor::Global(), params);
}

void MFileSelector::OnFileDblClickHandler(MOnClickParams&)
{
    const int count = FileList->GetCount(); // first: a due folder is read
    const int index = FileList->GetCurrent();
    if (index < 0 || index >= count)
        return;
    auto* item = static_cast<MFileListBoxItem*>(FileList->GetItem(index));
    if (item->IsFolder()) {
        // The new path is built relative to the root: inside a, the row b gives a/b, while at the
        // root it is plain b, with no empty part joined in front.
        const MStringT<60> below = Tree->Selected != nullptr ? Tree->Selected->GetSubPath() : MStringT<60>();
        SetSubPath(below.IsEmpty() ? item->FileName : MPathFormat<0>::AppendPath(below, item->FileName),
                   MStringT<60>());
        return;
    }
    QueueChosen();
}

// With 5 rows and row 4 current, Next computes 5 and is held at 4. With no current row (-1), Next
// gives 0, and Previous gives -2, raised to 0. A missing tag means a step of 0, which chooses the
// current row again.
void MFileSelector::OnNextFile(MOnClickParams& params)
{
    const int count = FileList->GetCount();
    if (count <= 1)
        return;
    auto* button = static_cast<MControl*>(params.control);
    const MAttachedValue* step = button != nullptr ? button->Tags.Find(kStepTag) : nullptr;
    const int delta = step != nullptr ? static_cast<int>(step->GetNumber()) : 0;
    // No wrap-around: the ends keep the selection, and the file is chosen again.
    const int index = std::max(std::min(FileList->GetCurrent() + delta, count - 1), 0);
    FileList->SetSelected(MTypeStorage<int, int>::Value(index), 0);
    QueueChosen();
}

void MFileSelector::OnRandomFile(MOnClickParams&)
{
    const int count = FileList->GetCount();
    if (count <= 1)
        return;
    const unsigned int draw = MRandT<MRandBase, unsigned int>::Global().Next();
    // The remainder is taken unsigned, so the index lies between 0 and count - 1 even for large
    // draws: a draw of 17 among 5 rows gives 2. The current row can be drawn again.
    const int index = static_cast<int>(draw % static_cast<unsigned int>(count));
    FileList->SetSelected(MTypeStorage<int, int>::Value(index), 1);
    QueueChosen();
}
