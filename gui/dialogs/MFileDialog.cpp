/*
 * Runs the window that picks a file to open or names one to save. Init builds the rows around a
 * file selector, whose events refill the path and file-name rows and can end the dialog, while a
 * typed path travels the other way through OnChangeDir and SetSubPath into the tree. Double click
 * and the Ok button both finish in EndModal, which asks before an existing file is overwritten.
 * The saved state holds type, root, folder and name, and the EnableSaveState flags of the path row
 * and the selector tell LoadState whether a folder or name set by the program outranks the
 * remembered one.
 */
#include "gui/dialogs/MFileDialog.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStatic.h"
#include "gui/core/MControlHelpers.h"
#include "gui/core/MMenu.h"
#include "gui/dialogs/MDirectoryTreeControl.h"
#include "gui/dialogs/MFileListBox.h"
#include "gui/dialogs/MFileSelector.h"
#include "gui/dialogs/MFileSystemPrompts.h"
#include "gui/dialogs/detail/DialogSupport.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutSide.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "io/MVariant.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MStringFolded.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MStringList.h"
#include "xml/MXmlItem.h"

#include <climits>

namespace F2 = MControlFlags2;

namespace {

MContent OneLine(const char* text)
{
    return MContent(MStringT<60>(text), MSet<char>(MContent::kValueTextFlags));
}

void SetTextAttribute(MXmlItem& state, const char* name, const MStringT<60>& text)
{
    MVariant value;
    value.SetString(text);
    state.SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), value);
}

/// A decimal integer: an optional '-' and digits; false for anything else or out of range.
bool ParseDecimal(const MStringT<60>& text, int& value)
{
    const std::string digits = text.GetSTDString();
    // For an empty text or a lone "-" the start already equals the length, so both are refused.
    size_t i = !digits.empty() && digits[0] == '-' ? 1 : 0;
    if (i == digits.size())
        return false;
    // The wider type leaves room for one more digit before the test: the value is at most INT_MAX
    // when it is multiplied, so nothing overflows. "2147483648" fails at its last digit, and so
    // does "-2147483648", because the limit applies to the digits without their sign. On failure
    // value is left alone.
    long long parsed = 0;
    for (; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return false;
        parsed = parsed * 10 + (digits[i] - '0');
        if (parsed > INT_MAX)
            return false;
    }
    value = static_cast<int>(digits[0] == '-' ? -parsed : parsed);
    return true;
}

} // namespace

MFileDialog::MFileDialog(MControl& parent, const MStringT<60>& name, char saveMode, const MStringT<60>& title,
                         const MFileFilter* filter, const MStringT<60>& rootPath, MSet<short> options)
    : MWindow(ModuleRootOf(parent), MDialogSupport::WindowId("File_", name))
{
    MakeWindow(MDialogSupport::OwnerWindowOf(parent), title, 1, {0, 0}, {1, 1}, 0, 0);
    // The window exists before Init fills it. Init keeps the address of filter, and the type menu
    // reads it later, so the filter has to outlive the dialog; this holds for the reference form
    // below too.
    Init(saveMode, rootPath, filter, options);
}

MFileDialog::MFileDialog(MControl& parent, const MStringT<60>& name, char saveMode, const MStringT<60>& title,
                         const MFileFilter& filter, const MStringT<60>& rootPath, MSet<short> options)
    : MFileDialog(parent, name, saveMode, title, &filter, rootPath, options)
{}

void MFileDialog::Init(char saveMode, const MStringT<60>& rootPath, const MFileFilter* filter,
                       MSet<short> options)
{
    // Mode, index and filter are set before the controls are built, because the rows,
    // HasFilterMenu and SetupFilter depend on them.
    SaveMode = saveMode != 0;
    // Sub-controls are not saved automatically: SaveState writes the selector and the custom panel
    // itself, under their own items.
    SetFlag2(F2::SaveSubControlState, false);
    SetFlag2(F2::AutoSaveState, true);
    MinClientSize.x = 600;
    FilterIndex = 0;
    Filter = filter;
    SetHelpMessage(
        "<name>File selection window</name> serves to select a file to save or load data. You can see a file "
        "selector in the middle of the window. The file selector contains a directory tree that you use to "
        "move across the file system. In many cases the range is limited to a sub-tree to maintain better "
        "organisation. Next to the tree you can see the list of files present in the selected directory. "
        "There is a splitter between both of them that you can use to change the width of both of the "
        "lists.");

    // The path row.
    auto* pathRow = new MLayoutTop(*this);
    PathEdit = new MEdit(*this, "path", MStringT<60>(), 1);
    CreateLabelForControl<MLabel>(OneLine("Path"), *PathEdit);
    PathEdit->LayoutBorder.y = 4;
    PathEdit->OnEnter.Add(this, &MFileDialog::OnChangeDir);
    PathEdit->SetHelpMessage("<name>Path</name> contains the current path. Write a different one and press "
                             "Enter to jump into it.");
    const bool listOnly = options.Has(MFileSelectorOption::FileListOnly);
    // The path row's edit is hidden rather than left out, because FillPath writes to it and its
    // EnableSaveState flag is read by LoadState.
    if (listOnly) {
        PathEdit->SetFlag(MControlFlags::Visible, false);
    } else {
        auto* locate = new MButton(*this, MStringT<60>(), MContent(MStdIcon::Search, MSet<unsigned char>()));
        locate->LayoutRatio.x = 0;
        locate->MinClientSize.x = 50;
        locate->OnButtonClick.Add(this, &MFileDialog::OnShowInExplorer);
        locate->SetHelpMessage("<name><img icon=search> Locate</name> button shows the selected folder in "
                               "system explorer/finder.");
        pathRow->Add(*locate);
    }

    // The selector.
    Selector = new MFileSelector(*this, "fileselector", rootPath, filter, options);
    Selector->Tree->MinVisibleRows = 16;
    Selector->FileList->MinVisibleRows = 16;
    SetClientLayout(Selector);
    Selector->OnFolderChange.Add(this, &MFileDialog::OnPathChange);
    Selector->OnFileSelect.Add(this, &MFileDialog::OnFileClick);
    // A double click, a step (Previous, Next, Random) and a drop all choose a file and end the dialog.
    Selector->OnFileChosen.Add(this, &MFileDialog::OnFileDblClick);

    // The file-name row (save mode).
    MStatic* nameLabel = nullptr;
    if (SaveMode) {
        // The label is kept in a local until the bottom row that takes it is created near the end.
        nameLabel = new MStatic(*this, "filenamelabel", OneLine("Filename"), 0);
        nameLabel->LayoutRatio.x = 0;
        FileNameEdit = new MEdit(*this, "filename", MStringT<60>(), 1);
        FileNameEdit->LayoutBorder = {4, 4};
        FileNameEdit->SetHelpMessage(
            "<name>Filename</name> contains the current filename into which to save data. It is modified "
            "automatically when you select an existing file or you can modify it manually.");
    }

    // The filter button, for several types.
    if (HasFilterMenu()) {
        FilterButton = new MButton(*this, "filter", OneLine("Filter"));
        FilterButton->OnButtonClick.Add(this, &MFileDialog::OnFilterButton);
        FilterButton->SetHelpMessage(
            "<name>Filter</name> button changes the current filter, which modifies the "
            "set of files shown in the file list based on their extension.");
        // This narrows the selector to the type at FilterIndex, here the first one. Without a type
        // menu the selector keeps the whole filter it was constructed with and only has to read
        // its files.
        SetupFilter();
    } else {
        Selector->ReloadFileList(MStringT<60>());
    }

    // The panel is left empty here for extra controls; what is put into it is saved and loaded
    // with the dialog under "Custom".
    Custom = new MContainer(*this, "custom");

    OkButton = new MButton(*this, "ok", MContent(MStringT<60>("Ok"), MStdIcon::Ok, MSide::Right));
    OkButton->MinClientSize.y = 24;
    OkButton->SetDefault();
    // Unlike Cancel, this button carries no modal value: OnOkClick has to check the name first and
    // ends the dialog itself.
    OkButton->OnButtonClick.Add(this, &MFileDialog::OnOkClick);
    CancelButton =
        new MButton(*this, "cancel", MContent(MStringT<60>("Cancel"), MStdIcon::Cancel, MSide::Right));
    CancelButton->MinClientSize.y = 24;
    CancelButton->ModalValue = MModalValue::Cancel;

    // The bottom rows are created in the order buttons, custom panel, filter, file name; moving
    // these lines rearranges the window.
    auto* buttons = new MLayoutBottom(*this);
    buttons->Add(*OkButton);
    buttons->Add(*CancelButton);
    (new MLayoutBottom(*this))->Add(*Custom);
    if (FilterButton != nullptr)
        (new MLayoutBottom(*this))->Add(*FilterButton);
    if (SaveMode) {
        auto* nameRow = new MLayoutBottom(*this);
        nameRow->Add(*nameLabel);
        nameRow->Add(*FileNameEdit);
        FileNameEdit->SetFocus();
    } else {
        Selector->SetFocus();
    }
}

// --- Names and paths -----------------------------------------------------------------------------

const MFileType* MFileDialog::SelectedType() const
{
    // Null stands for no usable type: SetupFilter then removes the filter from the selector, and
    // SingleExtension answers with an empty text.
    if (Filter == nullptr || FilterIndex < 0 || FilterIndex >= Filter->GetTypes().GetCount())
        return nullptr;
    return Filter->GetTypes()[FilterIndex];
}

MStringT<60> MFileDialog::SingleExtension() const
{
    const MFileType* type = SelectedType();
    // Only a type with exactly one extension says what to append. One that accepts both "jpg" and
    // "jpeg" gives an empty text, and names stay as typed.
    if (type == nullptr || type->Extensions.GetCount() != 1)
        return MStringT<60>();
    return type->Extensions[0];
}

MStringT<60> MFileDialog::GetFilterString(int index) const
{
    if (Filter == nullptr || index < 0 || index >= Filter->GetTypes().GetCount())
        return MStringT<60>();
    return Filter->GetTypes()[index]->GetDisplayText();
}

MStringT<60> MFileDialog::GetFileName() const
{
    // The file-name edit exists only in save mode, so when opening, the name comes from the list,
    // and is empty when no file is selected.
    if (!SaveMode) {
        const MFileListBoxItem* item = Selector->FileList->GetSelectedFileItem();
        return item != nullptr ? item->FileName : MStringT<60>();
    }
    MStringT<60> name = FileNameEdit->GetText();
    // This is the counterpart of ShowFileName, which hides the extension: with the single
    // extension "txt" the edit shows "notes" and the result is "notes.txt".
    const MStringT<60> extension = SingleExtension();
    // An empty name stays empty: with the extension it would name a hidden file.
    if (!name.IsEmpty() && !extension.IsEmpty())
        name << MStringT<60>(".") << extension;
    return name;
}

MStringT<60> MFileDialog::GetFilePath() const
{
    return MPathFormat<0>::AppendPath(Selector->GetCurrentPath(), GetFileName());
}

void MFileDialog::FillPath()
{
    const MDirectoryTreeDynamic* selected = Selector->Tree->Selected;
    const MDirectoryTreeDynamic* root = Selector->Tree->Root;
    // Over the whole file system the row shows full paths: the folders listed below "/" carry
    // theirs already, and a typed folder that became the root is named by its own.
    const bool full = Selector->WholeFileSystem != 0 && selected != nullptr &&
                      (selected != root || Selector->Tree->GetPath(nullptr).GetSTDString() != "/");
    // There are three cases: with a root of "/data" and "/data/a/b" selected the row shows "a/b";
    // over the whole file system it shows "/data/a/b"; with nothing selected it is emptied.
    PathEdit->SetText(full                  ? selected->GetPath()
                      : selected != nullptr ? selected->GetSubPath()
                                            : MStringT<60>());
}

void MFileDialog::FillFileName()
{
    if (!SaveMode)
        return;
    const MFileListBoxItem* item = Selector->FileList->GetSelectedFileItem();
    // No selected file empties the edit, so OnFileClick checks for one before it calls this and a
    // typed name survives.
    ShowFileName(item != nullptr ? item->FileName : MStringT<60>());
}

void MFileDialog::ShowFileName(MStringT<60> name)
{
    // GetFileName appends the single extension again, so it must not stay in the edit:
    // "report.txt" is shown as "report", where keeping it would give "report.txt.txt". Another
    // ending stays, so "a.csv" becomes "a.csv.txt".
    const MStringT<60> extension = SingleExtension();
    if (!extension.IsEmpty() &&
        MStringCompare::EqualsFolded(MPathFormat<0>::ExtractExtension(name), extension))
        name = MPathFormat<0>::ExtractFilePathNoExt(name);
    FileNameEdit->SetText(name);
    // The whole name is selected, so typing replaces it.
    FileNameEdit->SetSelection(0, name.GetLength());
}

void MFileDialog::SetSubPath(const MStringT<60>& folder, char keep)
{
    // The folder is taken relative to the current root, which GetPath returns for null; an empty
    // one means the root itself.
    const MStringT<60> full = MPathFormat<0>::AppendPath(Selector->Tree->GetPath(nullptr), folder);
    // An unreachable folder changes nothing, neither the selection nor the flag set at the end. A
    // remembered folder that has since been deleted is dropped in this way.
    if (!MFile::IsPathAccessible(full))
        return;
    // The tree reaches only what its root lists: below "/" the user's folders, and never a folder
    // whose name begins with '.'. Over the whole file system another folder becomes the root (and
    // is remembered as such); below a narrower root the tree stays, not on a folder's ancestor.
    // The tree matches names ignoring case, which tells apart no two folders "a" and "A".
    MDirectoryTreeControl& tree = *Selector->Tree;
    // The corrected path is the yardstick for the node found below: when a lookup of "data" finds
    // "Data", the two texts differ and the node is not used.
    const MStringT<60> exact = MPathFormat<0>::GetCorrectPath(full);
    const MDirectoryTreeDynamic* node = tree.GetSubPathItem(folder, 0);
    if (node != nullptr && node->GetPath().GetSTDString() == exact.GetSTDString())
        Selector->SetSubPath(folder, MStringT<60>());
    else if (Selector->WholeFileSystem != 0)
        Selector->SetRootPath(exact, 1);
    else
        return;
    FillPath();
    // With keep set the flag is cleared, and LoadState then skips the remembered root, folder and
    // tree selection. With 0 the folder may be replaced by the remembered one again.
    PathEdit->SetFlag2(F2::EnableSaveState, keep == 0);
}

void MFileDialog::SetFileName(MStringT<60> name, char keep)
{
    Selector->FileList->SelectName(name);
    // The flag sits on the selector, not on the edit: with keep set, LoadState passes over both
    // the selector's saved state and the remembered file name.
    Selector->SetFlag2(F2::EnableSaveState, keep == 0);
    if (SaveMode)
        ShowFileName(name);
}

// --- Filter ----------------------------------------------------------------------------------------

void MFileDialog::SetupFilter()
{
    const MFileType* type = SelectedType();
    if (type == nullptr) {
        Selector->SetFilter(nullptr);
        if (FilterButton != nullptr)
            FilterButton->SetFlag(MControlFlags::Visible, false);
        return;
    }
    // The selector gets a filter holding just the chosen type. It is a member and not a local, so
    // the pointer passed on stays valid after this method returns.
    CurrentFilter.Clear();
    CurrentFilter.Add(*type);
    Selector->SetFilter(&CurrentFilter);
    if (FilterButton != nullptr) {
        FilterButton->SetFlag(MControlFlags::Visible, true);
        FilterButton->SetContent(MContent(type->GetDisplayText(), MSet<char>(MContent::kValueTextFlags)));
    }
}

void MFileDialog::OnFilterButton(MOnClickParams&)
{
    if (!HasFilterMenu())
        return;
    MWindowsModule* module = Module;
    auto* menu = new MMenu(*this, "Menu");
    if (module != nullptr)
        module->SetCurrentPopup(menu);
    // Each item carries the index of its type as its value; OnFilterButtonHandler receives it back
    // in params.value and uses it as FilterIndex.
    for (int i = 0; i < Filter->GetTypes().GetCount(); ++i)
        menu->GetList().Add(new MMenuItem(
            MContent(Filter->GetTypes()[i]->GetDisplayText(), MSet<char>(MContent::kValueTextFlags)), i));
    menu->OnItemChosen.Add(this, &MFileDialog::OnFilterButtonHandler);
    menu->Popup();
}

void MFileDialog::OnFilterButtonHandler(MOnNotifyParams& params)
{
    // The range is tested before the value is narrowed and stored, so a value that matches no type
    // leaves the current one in place.
    if (Filter == nullptr || params.value < 0 || params.value >= Filter->GetTypes().GetCount())
        return;
    FilterIndex = static_cast<int32_t>(params.value);
    SetupFilter();
}

// --- Events ----------------------------------------------------------------------------------------

void MFileDialog::OnChangeDir(MOnNotifyParams&)
{
    const MStringT<60> text = PathEdit->GetText();
    // The root is read before anything changes, since SetRootPath below may replace it.
    const MStringT<60> root = Selector->Tree->GetPath(nullptr);
    const bool whole = Selector->WholeFileSystem != 0;
    // Over the whole file system the row shows full paths and a relative one starts at the current
    // folder; below a narrower root it shows the folder below the root and is read the same way.
    const bool full = whole || (!text.IsEmpty() && (text[0] == u'/' || text[0] == u'~' || text[0] == u'\\'));
    // With the root "/data" and the typed "img/a.png" this gives "/data/img/a.png". If that is a
    // file, it is split into the folder "/data/img" and the name "a.png"; the part below the root
    // is then "img", which goes to SetSubPath, and the name to SetFileName.
    MStringT<60> folder =
        MPathFormat<0>::GetCorrectPath(full ? text : MPathFormat<0>::AppendPath(root, text));
    // A file opens its folder and is picked there.
    MStringT<60> name;
    if (!MFile::IsDirectory(folder) && MFile::IsFile(folder)) {
        name = MPathFormat<0>::ExtractFileName(folder);
        folder = MPathFormat<0>::ExtractPath(folder);
    }
    if (!MFile::IsDirectory(folder))
        return; // the row keeps the typed text
    const MStringT<60> below = MPathFormat<0>::GetRelativePath(folder, root);
    // Below the root by exact names: the relative path ignores case and accents.
    const bool inside = below.GetSTDString().rfind("..", 0) != 0 &&
                        MPathFormat<0>::AppendPath(root, below).GetSTDString() == folder.GetSTDString();
    // SetSubPath puts the root in front again, so it is given only the part below it.
    if (inside) {
        SetSubPath(below, 0);
    } else if (whole) {
        // Outside a root that a typed folder made earlier: the new one becomes the root.
        Selector->SetRootPath(folder, 1);
        // The empty sub-path selects the new root itself, and SetSubPath also refills the path row
        // and lets the folder be remembered again.
        SetSubPath(MStringT<60>(), 0);
    } else {
        // Below a narrower root a folder outside it is refused: with the root "/data", typing
        // "/home" moves nothing.
        return;
    }
    // The name comes last, because the file can be picked only once the list belongs to its
    // folder.
    if (!name.IsEmpty())
        SetFileName(name, 0);
}

void MFileDialog::OnShowInExplorer(MOnClickParams&)
{
    MFile::ExecuteBrowser(Selector->GetCurrentPath());
}

void MFileDialog::OnPathChange(MOnNotifyParams&)
{
    FillPath();
}

void MFileDialog::OnFileClick(MOnNotifyParams&)
{
    if (Selector->FileList->GetSelectedFileItem() != nullptr)
        FillFileName();
}

void MFileDialog::OnFileDblClick(MOnNotifyParams&)
{
    MFileListBox& list = *Selector->FileList;
    const int count = list.GetCount(); // first: a due folder is read
    const int index = list.GetCurrent();
    // The index is held against the fresh count, so a selection left over from a longer list ends
    // nothing.
    if (index < 0 || index >= count)
        return;
    // The selector opens a double-clicked folder itself and activates only files.
    FillFileName();
    MOnNotifyParams params;
    params.control = this;
    // Both events are raised before EndModal, which in save mode may still keep the dialog open
    // when the user declines to overwrite.
    OnChange.Execute(MEventProcessor::Global(), params);
    OnFileChosen.Execute(MEventProcessor::Global(), params);
    EndModal(MModalValue::Ok);
}

void MFileDialog::OnOkClick(MOnClickParams&)
{
    const MStringT<60> name = GetFileName();
    const MStringT<60> path = GetFilePath();
    // An empty name is no file: the path would be the folder itself.
    if (!name.IsEmpty() && (SaveMode || MFile::Exists(path)) && !MFile::IsDirectory(path)) {
        // A new name such as "new.txt" gets here in save mode only; when opening, the file has to
        // exist. A folder is refused in both modes. The change handlers run before the dialog
        // ends.
        ExecuteOnChangeImmediately();
        EndModal(MModalValue::Ok);
        return;
    }
    // The dialog stays open, so another file can be chosen.
    MFileSystemPrompts::Get().ShowInfo(*this, "You have to select a file.");
}

void MFileDialog::EndModal(MModalValue::Enum result)
{
    // Only saving with Ok is held up by a question; Cancel and the open mode go straight to the
    // base class.
    if (result == MModalValue::Ok && SaveMode) {
        const MStringT<60> path = GetFilePath();
        if (MFile::Exists(path)) {
            MStringT<60> question;
            // With multiple selection the question names no file, as a single path would not cover
            // them all.
            if (Selector->FileList->HasListFlag(MListBox::MultiSelect))
                question = "Are you sure you want to rewrite selected files?";
            else
                question = MStringT<60>(
                    MStringT<60>::Format(MStringT<60>("Are you sure you want to rewrite the "
                                                      "file?<p><p singleline=1><cred>{0}</cred>"))
                        .arg(path));
            // Returning without calling the base class is what keeps the dialog open, with the
            // name still in the edit.
            if (!MFileSystemPrompts::Get().YesNo(*this, question, false))
                return;
        }
    }
    MControl::EndModal(result);
}

// --- State -----------------------------------------------------------------------------------------

void MFileDialog::Hide()
{
    // Cancel and Escape forget what changed: the state is written only after Ok.
    const bool saves = HasFlag2(F2::AutoSaveState);
    // A window hidden without any modal result counts as accepted here, so its state is remembered
    // as after Ok.
    const bool remember = ModalResult == MModalValue::None || ModalResult == MModalValue::Ok;
    if (!remember)
        SetFlag2(F2::AutoSaveState, false);
    MWindow::Hide();
    // The flag is switched off only around the base call. Without this line one Cancel would stop
    // every later saving by the same dialog object.
    SetFlag2(F2::AutoSaveState, saves);
}

bool MFileDialog::SaveState(MXmlItem& state)
{
    MControl::SaveState(state);
    // The two parts are written by hand because Init turned off the saving of sub-controls.
    Selector->SaveState(state.GetSubItem(MStringT<60>("Selector")));
    Custom->SaveState(state.GetSubItem(MStringT<60>("Custom")));
    if (HasFilterMenu()) {
        MVariant value;
        value.SetInt32(FilterIndex);
        state.SetAttribute(MStringAndHashT<24>(MStringT<60>("filterindex")), value);
    }
    // The root is stored only over the whole file system, where a typed folder can become the
    // root; a narrower root stays the one the caller gave.
    if (Selector->WholeFileSystem != 0)
        SetTextAttribute(state, "RootPath", Selector->Tree->GetPath(nullptr));
    MDirectoryTreeDynamic* selected = Selector->Tree->Selected;
    // The folder is stored relative to the root, so it has a meaning only together with that root.
    SetTextAttribute(state, "Path", selected != nullptr ? selected->GetSubPath() : MStringT<60>());
    // The name is stored with its extension; on loading, ShowFileName takes a matching one off
    // again.
    SetTextAttribute(state, "FileName", GetFileName());
    return true;
}

void MFileDialog::LoadState(MXmlItem& state)
{
    MControl::LoadState(state);
    // The type before the folder: the list then reads its folder once, for the final pair.
    bool present = false;
    if (HasFilterMenu()) {
        const MStringT<60> text = MDialogSupport::TextAttribute(state, "filterindex", present);
        int index = 0;
        // A remembered type this filter does not have (the caller's filter changed) is ignored.
        if (present && ParseDecimal(text, index) && index >= 0 && index < Filter->GetTypes().GetCount()) {
            // Type and list are updated only after presence, number and range have all been
            // checked: with three types a stored "3" or "x" leaves the first type selected in a
            // new dialog.
            FilterIndex = index;
            SetupFilter();
        }
    }
    if (Selector->HasFlag2(F2::EnableSaveState))
        if (MXmlItem* selector = state.GetExistingSubItem(MStringT<60>("Selector"))) {
            // A folder the program set with keep wins over the tree's remembered selection too.
            const bool treeSaves = Selector->Tree->HasFlag2(F2::EnableSaveState);
            // The tree's own flag is lowered just for this load, so its saved selection cannot
            // undo the program's folder, and then put back.
            if (!PathEdit->HasFlag2(F2::EnableSaveState))
                Selector->Tree->SetFlag2(F2::EnableSaveState, false);
            Selector->LoadState(*selector);
            Selector->Tree->SetFlag2(F2::EnableSaveState, treeSaves);
        }
    if (MXmlItem* custom = state.GetExistingSubItem(MStringT<60>("Custom")))
        Custom->LoadState(*custom);
    // The list may have been filled anew by the loading above, so the name in the edit is picked
    // in it again.
    if (SaveMode)
        Selector->FileList->SelectName(GetFileName());
    // A folder set with keep has cleared this flag, so neither root nor folder is taken from the
    // state.
    if (PathEdit->HasFlag2(F2::EnableSaveState)) {
        // The root has to come before the folder, as SetSubPath joins the two: "/data" and "a/b"
        // lead to "/data/a/b". In the other order "a/b" would be looked up below the old root.
        const MStringT<60> root = MDialogSupport::TextAttribute(state, "RootPath", present);
        if (present && Selector->WholeFileSystem != 0)
            Selector->SetRootPath(root, 1);
        const MStringT<60> path = MDialogSupport::TextAttribute(state, "Path", present);
        if (present)
            SetSubPath(path, 0);
    }
    // The name follows the folder, because it is selected in the list of the folder now shown.
    if (Selector->HasFlag2(F2::EnableSaveState)) {
        const MStringT<60> name = MDialogSupport::TextAttribute(state, "FileName", present);
        if (present)
            SetFileName(name, 1);
    }
}

// --- The simple form -------------------------------------------------------------------------------

MStringList MFileDialog::ChooseFilesToOpen(MControl& parent, const MStringT<60>& name,
                                           const MStringT<60>& title, const MFileFilter* filter,
                                           bool multiple)
{
    MStringList paths;
    MFileDialog dialog(parent, name, 0, title, filter, "/", MFileSelectorOption::Standard);
    // The list mode is set before the dialog runs, as it decides how many files can be selected.
    dialog.Selector->FileList->SetListFlag(MListBox::MultiSelect, multiple);
    // Cancelling gives an empty list, so callers need no separate result.
    if (dialog.DoModal() != MModalValue::Ok)
        return paths;
    // Several files are collected by the selector, since GetFilePath builds just one path; both
    // are read while the dialog still exists.
    if (multiple)
        dialog.Selector->GetFilePathMultiSelect(paths);
    else
        paths.Add(dialog.GetFilePath());
    return paths;
}
