#include "gui/dialogs/MFileListBox.h"

#include "gui/controls/MButton.h"
#include "gui/dialogs/MDirectoryTreeControl.h"
#include "gui/dialogs/MFileSystemPrompts.h"
#include "gui/layouts/MLayoutSide.h"
#include "io/MFile.h"
#include "io/MFileDescriptor.h"
#include "io/MFileFilter.h"
#include "io/MPathFormat.h"
#include "io/MVariant.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MStringList.h"
#include "xml/MXmlItem.h"

namespace {

/// Files before folders, each group in natural order of the shown names.
int CompareFileRows(const MFileListBoxItem& a, const MFileListBoxItem& b)
{
    if (a.IsFolder() != b.IsFolder())
        return a.IsFolder() ? 1 : -1;
    return MDirectoryTreeDynamic::CompareNatural(a.ShowName, b.ShowName);
}

MStringT<60> FormattedText(const char* format, const MStringT<60>& argument)
{
    return MStringT<60>(MStringT<60>::Format(MStringT<60>(format)).arg(argument));
}

/// A symbolic link in the folder that leads to a folder.
bool IsFolderLink(const MStringT<60>& folder, const MStringT<60>& name)
{
    const MStringT<60> path = MPathFormat<0>::AppendPath(folder, name);
    return MFile::IsLink(path) && MFile::IsDirectory(path);
}

} // namespace

// --- Rows ----------------------------------------------------------------------------------------

MFileListBoxItem::MFileListBoxItem(const MStringT<60>& fileName, bool folder)
    : FileName(fileName), ShowName(fileName), Flags(folder ? FolderFlag : 0)
{}

int MFileListBoxItem::GetItemHeight(MListBox& list, int width, MListItemState::Set state)
{
    MContent content = GetContent(list, state);
    return MeasureContentHeight(list, content, width);
}

MContent MFileListBoxItem::GetContent(MListBox&, MListItemState::Set)
{
    MContent content(ShowName, MSet<char>(MContent::kValueTextFlags));
    MContentData& data = content.MakeWritable();
    if (Icon != nullptr) {
        data.Set(*Icon);
        data.TextFlags = MSet<char>(MContent::kValueTextFlags);
        data.Alignment = MAlignment::Left;
    } else if (IsFolder()) {
        data.Set(MStdIcon::Directory);
    }
    data.TextFlags = data.TextFlags.With(16);
    return content;
}

int MFileListBoxItem::Compare(const MStringT<60>& text) const
{
    return MDirectoryTreeDynamic::CompareNatural(FileName, text);
}

// --- The list --------------------------------------------------------------------------------------

void MFileListBoxRows::UpdateProvider()
{
    if (Owner != nullptr)
        Owner->EnsureListed();
}

int MFileListBoxRows::GetCount()
{
    if (Owner != nullptr)
        Owner->EnsureListed();
    return MListBoxItemProvider_FromList::GetCount();
}

MFileListBox::MFileListBox(MControl& parent, const MStringT<60>& id, char showFolders, char showIcons)
    : MListBoxWithListT(parent, id), ShowFolders(showFolders), ShowIcons(showIcons)
{
    Items->Owner = this;
    SetListFlag(ComputeColumnCount, true);
    SetFlag(MControlFlags::UpperCase, false); // file names show as written
    if (showIcons != 0 && ItemHeightRequest <= 17) {
        ItemHeightRequest = 18;
        if (Window != nullptr && Window->HasFlag(MControlFlags::WindowInitialized))
            ActualiseItemHeight();
    }
}

bool MFileListBox::IsSingleExtension() const
{
    return Filter != nullptr && Filter->GetTypes().GetCount() > 0 && Filter->GetExtensionCount() == 1;
}

MStringT<60> MFileListBox::GenerateShowName(const MFileListBoxItem& item) const
{
    if (item.IsFolder() || !IsSingleExtension())
        return item.FileName;
    return MPathFormat<0>::ExtractFileNameNoExt(item.FileName);
}

void MFileListBox::SetPath(const MStringT<60>& folder, const MFileFilter* filter)
{
    Path = folder;
    Filter = filter;
    ListingDue = true;
    PendingName = MStringT<60>();
    // A shown list reads at once, as its callers expect; before its window is first shown the
    // reading waits for a look at the rows, so a dialog that sets its folder, type and state in
    // turn while it opens reads once.
    if (Window != nullptr && Window->HasFlag(MControlFlags::WindowInitialized))
        EnsureListed();
    else
        Invalidate();
}

int MFileListBox::Event(const MSystemEventParams& params)
{
    // Hiding (also a window that closes before it was shown) reads no folder.
    if (ListingDue && params.Type == MSystemEventType::Hide)
        return MControl::Event(params);
    return MListBox::Event(params);
}

void MFileListBox::ClearRows()
{
    ListingDue = false;
    PendingName = MStringT<60>();
    GetList().Clear();
}

void MFileListBox::Actualise()
{
    // A layout asks the provider first, which reads a folder that is due; that reading then
    // needs no layout of its own.
    const bool outer = LayingOut;
    LayingOut = true;
    try {
        MListBox::Actualise();
    } catch (...) {
        LayingOut = outer;
        throw;
    }
    LayingOut = outer;
}

bool MFileListBox::SaveState(MXmlItem& state)
{
    if (!ListingDue)
        return MListBox::SaveState(state);
    // Closing a window must not read a folder (whose filter may be gone by then).
    bool written = MControl::SaveState(state);
    state.DeleteSubItems("item");
    if (!PendingName.IsEmpty()) {
        MVariant id;
        id.SetString(PendingName);
        state.SetAttribute(MStringAndHashT<24>(MStringT<60>("selected")), id);
        written = true;
    }
    return written;
}

void MFileListBox::EnsureListed()
{
    if (!ListingDue || Listing)
        return;
    ListingDue = false;
    Listing = true;
    const MStringT<60>& folder = Path;
    auto& items = GetList();
    items.Clear();
    // The rows share the look-ups of the folder's icons; each entry looks at itself only.
    MFile::IconContext icons;
    auto iconOf = [&](const MStringT<60>& name, bool isFolder) {
        MFileDescriptor entry;
        entry.text = name;
        entry.folder = isFolder;
        return MFile::GetListedFileIcon(folder, entry, icons);
    };
    try {
        if (ShowFolders != 0) {
            MStringList names;
            MFile::GetFileList(1, 0, folder, folder, 0, names, nullptr, nullptr);
            for (int i = 0; i < names.GetCount(); ++i) {
                if (MFile::IsHidden(folder, names[i]))
                    continue;
                auto* item = new MFileListBoxItem(names[i], true);
                // Folder rows always carry their icon.
                item->Icon = iconOf(names[i], true);
                items.Add(item);
            }
            // The listing gives links as entries of their own; one that leads to a folder is opened
            // like a folder.
            MStringList entries;
            MFile::GetFileList(0, 1, folder, folder, 0, entries, nullptr, nullptr);
            for (int i = 0; i < entries.GetCount(); ++i) {
                if (MFile::IsHidden(folder, entries[i]) || !IsFolderLink(folder, entries[i]))
                    continue;
                auto* item = new MFileListBoxItem(entries[i], true);
                item->Icon = iconOf(entries[i], true);
                items.Add(item);
            }
        }
        MStringList names;
        MFile::GetFileList(0, 1, folder, folder, 0, names, Filter, nullptr);
        for (int i = 0; i < names.GetCount(); ++i) {
            if (IsFolderLink(folder, names[i]))
                continue; // a folder row, with the folders
            auto* item = new MFileListBoxItem(names[i], false);
            item->ShowName = GenerateShowName(*item);
            if (ShowIcons != 0)
                item->Icon = iconOf(names[i], false);
            items.Add(item);
        }
    } catch (...) {
        Listing = false;
        throw;
    }
    ++Listings;
    SortItems();
    Listing = false;
    if (!PendingName.IsEmpty()) {
        const MStringT<60> name = PendingName;
        PendingName = MStringT<60>();
        SelectName(name);
    }
    if (!LayingOut)
        Actualise();
}

void MFileListBox::SortItems()
{
    GetList().MergeSort(MList<MFileListBoxItem, 0>::ComparatorUserFunction{&CompareFileRows});
}

MFileListBoxItem* MFileListBox::GetSelectedFileItem() const
{
    // The count first: it reads a folder that is due, which may select a waiting name.
    const int count = GetCount();
    const int index = GetCurrent();
    if (Provider == nullptr || index < 0 || index >= count)
        return nullptr;
    auto* item = static_cast<MFileListBoxItem*>(GetItem(index));
    return item != nullptr && !item->IsFolder() ? item : nullptr;
}

MStringT<60> MFileListBox::GetSelectedFilePath() const
{
    const MFileListBoxItem* item = GetSelectedFileItem();
    if (item == nullptr || item->FileName.IsEmpty())
        return MStringT<60>();
    return MPathFormat<0>::AppendPath(Path, item->FileName);
}

int MFileListBox::FindItem(const MStringT<60>& name) const
{
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
        if (GetItem(i)->Compare(name) == 0)
            return i;
    return -1;
}

void MFileListBox::SelectName(const MStringT<60>& name)
{
    if (ListingDue) {
        if (!name.IsEmpty())
            PendingName = name;
        return;
    }
    const int index = FindItem(name);
    if (index >= 0)
        SetSelectedOnly(index, 0);
}

void MFileListBox::CreateButtons(MLayout* layout, char flat)
{
    if (layout == nullptr)
        layout = new MLayoutBottom(*this);
    const struct
    {
        const char* id;
        const char* caption;
        void (MFileListBox::*handler)(MOnClickParams&);
    } buttons[] = {{"rename", "Rename", &MFileListBox::OnFileRename},
                   {"delete", "Delete", &MFileListBox::OnFileDelete}};
    for (const auto& b : buttons) {
        auto* button = new MButton(*this, b.id,
                                   MContent(MStringT<60>(b.caption), MSet<char>(MContent::kValueTextFlags)));
        if (flat != 0)
            button->ControlType = MControlType::NoBackground;
        button->SetFlag(MControlFlags::TabStop, false);
        button->OnButtonClick.Add(this, b.handler);
        layout->Add(*button);
    }
}

bool MFileListBox::OnDeleteKey()
{
    OnFileDelete();
    return true;
}

void MFileListBox::OnFileDelete(MOnClickParams&)
{
    OnFileDelete();
}

void MFileListBox::OnFileDelete()
{
    // Only a file row is deleted: nothing selected, or a folder row, asks nothing.
    MFileListBoxItem* item = GetSelectedFileItem();
    if (item == nullptr)
        return;
    MFileSystemPrompts& prompts = MFileSystemPrompts::Get();
    const MStringT<60> path = GetSelectedFilePath();
    const char* format =
        MFile::IsDirectory(path)
            ? "Are you sure you want to delete directory<p><p singleline=1><cred>{0}</cred><p><p>and all "
              "subdirectories?"
            : "Are you sure you want to delete the file?<p><p singleline=1><cred>{0}</cred>";
    if (!prompts.YesNo(*this, FormattedText(format, item->ShowName), false))
        return;
    try {
        // A link is removed itself, never what it points to.
        if (MFile::IsLink(path))
            MFile::Delete(path);
        else
            MFile::DeleteFile(path);
        const int index = GetCurrent();
        GetList().Delete(index);
    } catch (const MException& e) {
        prompts.ShowError(*this, e.message);
    }
    Actualise();
}

void MFileListBox::OnFileRename(MOnClickParams&)
{
    MFileListBoxItem* item = GetSelectedFileItem();
    if (item == nullptr)
        return;
    MFileSystemPrompts& prompts = MFileSystemPrompts::Get();
    const MStringT<60> from = GetSelectedFilePath();
    MStringT<60> name = item->ShowName;
    const char* format = MFile::IsDirectory(from) ? "Rename directory \"{0}\" to" : "Rename file \"{0}\" to";
    if (!prompts.EditText(*this, FormattedText(format, item->ShowName), name))
        return;
    name.CutOffFromBeginningT<MStringT<60>::CutOffClassificators::Whitespace>();
    name.CutOffFromEndT<MStringT<60>::CutOffClassificators::Whitespace>();
    // The typed name is one path component (not empty, ".", ".." nor holding "/"): the
    // extension added below must not turn an empty name into a hidden file.
    const bool typedIsName = MDirectoryTreeControl::IsSingleComponent(name);
    if (IsSingleExtension()) {
        for (int i = 0; i < Filter->GetTypes().GetCount(); ++i)
            if (Filter->GetTypes()[i]->Extensions.GetCount() > 0) {
                name << MStringT<60>(".") << Filter->GetTypes()[i]->Extensions[0];
                break;
            }
    }
    const MStringT<60> to = MPathFormat<0>::AppendPath(MPathFormat<0>::ExtractPath(from), name);
    // The new name stays in this folder: one path component. A link is renamed itself.
    if (!typedIsName || !MDirectoryTreeControl::IsSingleComponent(name)) {
        prompts.ShowError(*this, MStringT<60>(MStringT<60>::Format(
                                                  MStringT<60>("Could not rename file \"{0}\" to \"{1}\"."))
                                                  .arg(from)
                                                  .arg(to)));
        return;
    }
    try {
        MFile::Rename(from, to);
    } catch (const MException& e) {
        prompts.ShowError(*this, e.message);
        return;
    }
    item->FileName = name;
    item->ShowName = GenerateShowName(*item);
    SortItems();
    const int index = FindItem(name);
    if (index >= 0)
        SetSelectedOnly(index, 0);
    Actualise();
}
