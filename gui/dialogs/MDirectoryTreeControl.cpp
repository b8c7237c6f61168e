#include "gui/dialogs/MDirectoryTreeControl.h"

#include "gui/controls/MButton.h"
#include "gui/controls/MTreeControlT_Impl.h"
#include "gui/core/MMenu.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MFileSystemPrompts.h"
#include "gui/layouts/MLayoutSide.h"
#include "io/MFile.h"
#include "io/MFileDescriptor.h"
#include "io/MModule.h"
#include "io/MPathFormat.h"
#include "kernel/MStringFormatter.h"

template class MTreeControlT<MDirectoryTreeDynamic>;

namespace {

/// The tag under which a quick root button carries its index.
constexpr int32_t kQuickRootTag = 0;

MContent MakeRootLabel(const MStringT<60>& text)
{
    MContent label(text, MSet<char>(MContent::kValueTextFlags));
    label.MakeWritable().Font = MStdFont::Italic;
    return label;
}

bool SameNaturalName(const MStringT<60>& a, const MStringT<60>& b)
{
    return MDirectoryTreeDynamic::CompareNatural(a, b) == 0;
}

bool SamePath(const MStringT<60>& a, const MStringT<60>& b)
{
    return MTreeControlDetail::CompareIDs(a, b) == 0;
}

/// The non-empty components of a path.
MStringList Components(const MStringT<60>& path)
{
    MStringList parts;
    path.Split(u'/', parts);
    MStringList kept;
    for (int i = 0; i < parts.GetCount(); ++i)
        if (!parts[i].IsEmpty())
            kept.Add(parts[i]);
    return kept;
}

/// How many components from first a child takes: a name takes one, an entry that carries a
/// full path (the listing of "/") takes all of its own; 0 when it does not match.
int MatchLength(const MDirectoryTreeDynamic& child, const MStringList& parts, int first)
{
    if (!child.nameOnly)
        return SameNaturalName(child.path, parts[first]) ? 1 : 0;
    const MStringList own = Components(child.path);
    if (own.GetCount() == 0 || first + own.GetCount() > parts.GetCount())
        return 0;
    for (int i = 0; i < own.GetCount(); ++i)
        if (!SameNaturalName(own[i], parts[first + i]))
            return 0;
    return own.GetCount();
}

MStringT<60> WithoutOuterBlanks(MStringT<60> text)
{
    text.CutOffFromBeginningT<MStringT<60>::CutOffClassificators::Whitespace>();
    text.CutOffFromEndT<MStringT<60>::CutOffClassificators::Whitespace>();
    return text;
}

MStringT<60> Formatted(const char* format, const MStringT<60>& first)
{
    return MStringT<60>(MStringT<60>::Format(MStringT<60>(format)).arg(first));
}

MStringT<60> Formatted(const char* format, const MStringT<60>& first, const MStringT<60>& second)
{
    return MStringT<60>(MStringT<60>::Format(MStringT<60>(format)).arg(first).arg(second));
}

int CompareFolded(const MStringT<60>& a, const MStringT<60>& b)
{
    return MTreeControlDetail::CompareIDs(a, b);
}

/// An empty root path stands for the file-system root, as it does for the buttons.
MStringT<60> OrFileSystemRoot(const MStringT<60>& path)
{
    return path.IsEmpty() ? MStringT<60>("/") : path;
}

} // namespace

MDirectoryTreeControl::MDirectoryTreeControl(MControl& parent, const MStringT<60>& id,
                                             const MStringT<60>& rootPath, char listFiles, char withIcons)
    : MTreeControlT(parent, id), RootLabel(MakeRootLabel("Root"))
{
    TreeFlags = static_cast<uint8_t>((TreeFlags | OwnsRoot | ShowRoot) & ~CloseOthers);
    // Folder names show in their own case; the buttons it makes clear the flag themselves.
    SetFlag(MControlFlags::UpperCase, false);
    auto* root = new MDirectoryTreeDynamic(OrFileSystemRoot(rootPath), listFiles, withIcons, 0);
    SetRoot(root);
    root->SetOpen(true);
    if (withIcons != 0 && ItemHeightRequest <= 17) {
        ItemHeightRequest = 18;
        if (WindowReady()) {
            Selected = nullptr;
            Actualise();
        }
    }
}

MStringT<60> MDirectoryTreeControl::GetPath(MDirectoryTreeDynamic* node) const
{
    if (node != nullptr)
        return node->GetPath();
    return Root != nullptr ? Root->GetPath() : MStringT<60>();
}

MDirectoryTreeDynamic* MDirectoryTreeControl::GetSubPathItem(const MStringT<60>& subPath, char nearest) const
{
    if (Root == nullptr)
        return nullptr;
    const MStringList parts = Components(subPath);
    MDirectoryTreeDynamic* node = Root;
    for (int i = 0; i < parts.GetCount();) {
        MList<MDirectoryTreeDynamic, 0>& children = node->GetChildren();
        MDirectoryTreeDynamic* best = nullptr;
        int taken = 0;
        for (int c = 0; c < children.GetCount(); ++c) {
            const int length = MatchLength(*children[c], parts, i);
            if (length > taken) {
                best = children[c];
                taken = length;
            }
        }
        if (best == nullptr)
            return nearest != 0 ? node : nullptr;
        node = best;
        i += taken;
    }
    return node;
}

void MDirectoryTreeControl::SetRootPath(const MStringT<60>& path, char notify, char pathAsRootLabel)
{
    const bool listFiles = Root != nullptr && Root->ListFiles;
    const bool withIcons = Root != nullptr && Root->WithIcons;
    auto* root = new MDirectoryTreeDynamic(OrFileSystemRoot(path), listFiles ? 1 : 0, withIcons ? 1 : 0, 0);
    Clear();
    SetRoot(root);
    root->SetOpen(true);
    const bool plain = path.IsEmpty() || path.GetSTDString() == "/";
    RootLabel = MakeRootLabel(pathAsRootLabel != 0 && !plain ? path : MStringT<60>("Root"));
    Actualise();
    if (notify != 0) {
        MOnNotifyParams params;
        params.control = this;
        OnChange.Execute(MEventProcessor::Global(), params);
        QueueSelect();
    }
}

bool MDirectoryTreeControl::ListTopFolderOf(const MStringT<60>& subPath)
{
    if (Root == nullptr || Root->GetPath().GetSTDString() != "/")
        return false;
    const MStringList parts = Components(subPath);
    if (parts.GetCount() == 0)
        return false;
    MList<MDirectoryTreeDynamic, 0>& listed = Root->GetChildren();
    for (int i = 0; i < listed.GetCount(); ++i)
        if (MatchLength(*listed[i], parts, 0) > 0)
            return false;
    MFileDescriptor top;
    top.text = MPathFormat<0>::AppendPath(MStringT<60>("/"), parts[0]);
    if (!IsSingleComponent(parts[0]) || !MFile::IsDirectory(top.text) || MFile::IsHidden("/", parts[0]))
        return false;
    top.folder = true;
    top.nameOnly = true;
    Root->AppendChild(
        new MDirectoryTreeDynamic(Root->GetPath(), Root->WithIcons ? 1 : 0, Root->ListFiles ? 1 : 0, top));
    Root->SortChildren();
    return true;
}

void MDirectoryTreeControl::SetSelectedSubPath(const MStringT<60>& subPath, char notify)
{
    const bool added = ListTopFolderOf(subPath);
    MDirectoryTreeDynamic* node = GetSubPathItem(subPath, 1);
    if (node == nullptr)
        return;
    if (OpenAncestors(*node) || added)
        Actualise();
    EnsureVisible(node);
    if (node == Selected)
        return;
    Selected = node;
    EnsureVisible(node);
    Invalidate();
    if (notify != 0)
        QueueSelect();
}

void MDirectoryTreeControl::SetSelectedPath(const MStringT<60>& path, char notify)
{
    MStringT<60> relative = MPathFormat<0>::GetRelativePath(path, GetPath(nullptr));
    if (relative.GetSTDString().rfind("..", 0) == 0)
        relative = MStringT<60>();
    SetSelectedSubPath(relative, notify);
}

bool MDirectoryTreeControl::SaveState(MXmlItem& state)
{
    MTreeControlT::SaveState(state);
    return true;
}

bool MDirectoryTreeControl::IsSingleComponent(const MStringT<60>& name)
{
    const std::string text = name.GetSTDString();
    return !text.empty() && text != "." && text != ".." && text.find('/') == std::string::npos &&
           text.find('\0') == std::string::npos;
}

// --- Buttons ---------------------------------------------------------------------------------------

void MDirectoryTreeControl::CreateButtons(MLayout* layout, char flat)
{
    auto makeButton = [&](const MStringT<60>& id, const MContent& content) {
        auto* button = new MButton(*this, id, content);
        if (flat != 0)
            button->ControlType = MControlType::NoBackground;
        button->LayoutRatio = {0, 0};
        return button;
    };
    if (layout == nullptr)
        layout = new MLayoutBottom(*this);
    const struct
    {
        const char* id;
        const char* caption;
        void (MDirectoryTreeControl::*handler)(MOnClickParams&);
    } folderButtons[] = {{"create", "Create", &MDirectoryTreeControl::OnDirectoryCreate},
                         {"rename", "Rename", &MDirectoryTreeControl::OnDirectoryRename},
                         {"delete", "Delete", &MDirectoryTreeControl::OnDirectoryDelete}};
    for (const auto& b : folderButtons) {
        MButton* button =
            makeButton(b.id, MContent(MStringT<60>(b.caption), MSet<char>(MContent::kValueTextFlags)));
        button->SetFlag(MControlFlags::TabStop, false);
        button->OnButtonClick.Add(this, b.handler);
        layout->Add(*button);
    }
    const MStringT<60> root = GetPath(nullptr);
    if (!root.IsEmpty() && root.GetSTDString() != "/")
        return;
    auto* left = new MLayoutLeft(*this);
    const struct
    {
        const char* caption;
        MFile::SystemPath::Enum folder;
        bool fileSystemRoot;
    } quickRoots[] = {{"Root", MFile::SystemPath::user, true},
                      {"Home", MFile::SystemPath::user, false},
                      {"Desktop", MFile::SystemPath::userdesktop, false},
                      {"Documents", MFile::SystemPath::userdocuments, false},
                      {"Downloads", MFile::SystemPath::download, false}};
    QuickRootPaths.Clear();
    for (int i = 0; i < static_cast<int>(std::size(quickRoots)); ++i) {
        QuickRootPaths.Add(quickRoots[i].fileSystemRoot ? MStringT<60>("/")
                                                        : MFile::SystemPath::Get(quickRoots[i].folder));
        MButton* button = makeButton(quickRoots[i].caption, MContent(MStringT<60>(quickRoots[i].caption),
                                                                     MSet<char>(MContent::kValueTextFlags)));
        button->Tags.Set(kQuickRootTag).SetNumber(i);
        button->OnButtonClick.Add(this, &MDirectoryTreeControl::OnRootDirectoryButton);
        left->Add(*button);
    }
    MButton* drives = makeButton("Drives", MContent(MStringT<60>("Drives"), MStdIcon::Drive, MSide::Bottom));
    drives->Colorize = MColor(0, 127, 27, 255);
    drives->OnButtonClick.Add(this, &MDirectoryTreeControl::OnSelectRootDrive);
    left->Add(*drives);
    MButton* favourites =
        makeButton("Favourites", MContent(MStringT<60>("Favourites"), MStdIcon::HeartFull, MSide::Bottom));
    favourites->Colorize = MColor(127, 0, 0, 255);
    favourites->OnButtonClick.Add(this, &MDirectoryTreeControl::OnFavourites);
    left->Add(*favourites);
}

void MDirectoryTreeControl::OnRootDirectoryButton(MOnClickParams& params)
{
    auto* button = static_cast<MControl*>(params.control);
    const MAttachedValue* index = button != nullptr ? button->Tags.Find(kQuickRootTag) : nullptr;
    if (index == nullptr || index->GetNumber() < 0 || index->GetNumber() >= QuickRootPaths.GetCount())
        return;
    SetRootPath(QuickRootPaths[static_cast<int>(index->GetNumber())], 1, 1);
}

// --- Folder commands ---------------------------------------------------------------------------------

void MDirectoryTreeControl::OnDirectoryCreate(MOnClickParams&)
{
    MFileSystemPrompts& prompts = MFileSystemPrompts::Get();
    MStringT<60> name;
    if (!prompts.EditText(*this, "Enter new directory name", name))
        return;
    name = WithoutOuterBlanks(name);
    MDirectoryTreeDynamic* parent = Selected != nullptr ? Selected : Root;
    if (parent == nullptr)
        return;
    if (!IsSingleComponent(name)) {
        prompts.ShowError(*this, Formatted("Could not create path \"{0}\".", name));
        return;
    }
    const MStringT<60> path = MPathFormat<0>::AppendPath(parent->GetPath(), name);
    try {
        MFile::CreatePath(path);
    } catch (const MException& e) {
        prompts.ShowError(*this, e.message);
    }
    parent->Refresh();
    SetSelectedPath(path, 1);
    Actualise();
}

void MDirectoryTreeControl::OnDirectoryRename(MOnClickParams&)
{
    MFileSystemPrompts& prompts = MFileSystemPrompts::Get();
    MDirectoryTreeDynamic* node = Selected;
    if (node == nullptr || node == Root)
        return;
    const MStringT<60> from = node->GetPath();
    // The user's folders listed under "/" carry their full path; the user edits the name alone.
    const MStringT<60> current = MPathFormat<0>::ExtractFileName(from);
    MStringT<60> name = current;
    if (!prompts.EditText(*this, Formatted("Rename directory \"{0}\" to", current), name))
        return;
    name = WithoutOuterBlanks(name);
    const MStringT<60> to = MPathFormat<0>::AppendPath(MPathFormat<0>::ExtractPath(from), name);
    if (!IsSingleComponent(name) || MFile::IsLink(from)) {
        prompts.ShowError(*this, Formatted("Could not rename file \"{0}\" to \"{1}\".", from, to));
    } else {
        try {
            MFile::Rename(from, to);
            node->path = node->nameOnly ? to : name;
            node->displayName = name;
        } catch (const MException& e) {
            prompts.ShowError(*this, e.message);
        }
    }
    Actualise();
    QueueSelect();
}

void MDirectoryTreeControl::OnDirectoryDelete(MOnClickParams&)
{
    MFileSystemPrompts& prompts = MFileSystemPrompts::Get();
    MDirectoryTreeDynamic* node = Selected;
    if (node == nullptr)
        return;
    const MStringT<60> question = Formatted("Are you sure you want to delete directory<p><p "
                                            "singleline=1><cred>{0}</cred><p><p>and all subdirectories?",
                                            node->path);
    if (!prompts.YesNo(*this, question, false))
        return;
    try {
        MFile::Delete(node->GetPath());
    } catch (const MException& e) {
        prompts.ShowError(*this, e.message);
        return;
    }
    DeleteItem(*node, 0);
    Actualise();
    QueueSelect();
}

// --- Drives and favourites ---------------------------------------------------------------------------

void MDirectoryTreeControl::PopupMenu(const MStringList& paths, MStdIcon::Enum icon, bool withCommands,
                                      void (MDirectoryTreeControl::*handler)(MOnNotifyParams&))
{
    MControl* window = Window != nullptr ? Window : this;
    MWindowsModule* module = window->Module != nullptr ? window->Module : Module;
    auto* menu = new MMenu(*this, "Menu");
    if (module != nullptr)
        module->SetCurrentPopup(menu);
    for (int i = 0; i < paths.GetCount(); ++i)
        menu->AddItem(paths[i], icon, i);
    if (withCommands) {
        menu->AddSeparator();
        menu->AddItem("Add selected directory to favourites", MStdIcon::Add, kAddFavourite);
        menu->AddItem("Remove selected directory from favourites", MStdIcon::Delete, kRemoveFavourite);
    }
    menu->OnItemChosen.Add(this, handler);
    menu->Popup();
}

void MDirectoryTreeControl::OnSelectRootDrive(MOnClickParams&)
{
    MStringList drives;
    MFile::GetDriveList(drives);
    MenuPaths = drives;
    if (MenuPaths.GetCount() == 0)
        return;
    PopupMenu(MenuPaths, MStdIcon::Drive, false, &MDirectoryTreeControl::OnSelectRootDriveHandler);
}

void MDirectoryTreeControl::OnSelectRootDriveHandler(MOnNotifyParams& params)
{
    if (params.value < 0 || params.value >= MenuPaths.GetCount())
        return;
    SetRootPath(MenuPaths[static_cast<int>(params.value)], 1, 1);
}

MStringList MDirectoryTreeControl::LoadFavourites()
{
    MStringList paths;
    try {
        MXmlItem file;
        file.Load(MModule::GetDataPath_File_User_RootLevel(kFavouritesFileName, 0));
        for (MXmlItem* item = file.GetChildren().GetFirst(); item != nullptr; item = item->GetNext())
            if (item->GetName().GetSTDString() == "Path")
                paths.Add(item->GetValue().GetString());
    } catch (const MException&) {
        paths.Clear(); // no favourites yet
    }
    return paths;
}

void MDirectoryTreeControl::OnFavourites(MOnClickParams&)
{
    MenuPaths = LoadFavourites();
    MenuPaths.MergeSort(MStringList::ComparatorUserFunction{&CompareFolded});
    PopupMenu(MenuPaths, MStdIcon::Directory, true, &MDirectoryTreeControl::OnFavouritesHandler);
}

void MDirectoryTreeControl::ChangeFavourites(const std::function<void(MXmlItem&)>& change, bool loadMayFail)
{
    MFileSystemPrompts& prompts = MFileSystemPrompts::Get();
    const MStringT<60> file = MModule::GetDataPath_File_User_RootLevel(kFavouritesFileName, 0);
    MXmlItem root("FavouritePaths");
    try {
        root.Load(file);
    } catch (const MException& e) {
        if (!loadMayFail) {
            prompts.ShowError(*this, e.message);
            return;
        }
        root.Clear();
        root.SetName("FavouritePaths");
    }
    change(root);
    try {
        root.SaveXML(file, 0);
    } catch (const MException& e) {
        prompts.ShowError(*this, e.message);
    }
}

void MDirectoryTreeControl::OnFavouritesHandler(MOnNotifyParams& params)
{
    MFileSystemPrompts& prompts = MFileSystemPrompts::Get();
    const MStringT<60> current = GetSelectedPath();
    auto removeFirst = [](const MStringT<60>& path) {
        return [path](MXmlItem& root) {
            if (MXmlItem* item = root.GetExistingSubItemWithValue("Path", path)) {
                const std::unique_ptr<MXmlItem> dropped = root.DetachChild(*item);
            }
        };
    };
    if (params.value == kAddFavourite) {
        for (int i = 0; i < MenuPaths.GetCount(); ++i)
            if (SamePath(MenuPaths[i], current)) {
                prompts.ShowInfo(*this, Formatted("Directory '{0}' already is in the Favourites.", current));
                return;
            }
        ChangeFavourites([&](MXmlItem& root) { root.AddSubItem("Path").GetValue().SetString(current); },
                         true);
    } else if (params.value == kRemoveFavourite) {
        bool present = false;
        ChangeFavourites(
            [&](MXmlItem& root) {
                present = root.GetExistingSubItemWithValue("Path", current) != nullptr;
                removeFirst(current)(root);
            },
            false);
        if (!present)
            prompts.ShowInfo(*this, Formatted("Directory '{0}' is not present in the Favourites.", current));
    } else if (params.value >= 0 && params.value < MenuPaths.GetCount()) {
        const MStringT<60> favourite = MenuPaths[static_cast<int>(params.value)];
        if (MFile::IsDirectory(favourite)) {
            SetRootPath("/", 1, 1);
            SetSelectedPath(favourite, 1);
        } else if (prompts.YesNo(
                       *this,
                       Formatted(
                           "Directory '{0}' doesn't exist. Do you want to remove it from the favourites?",
                           favourite),
                       true)) {
            ChangeFavourites(removeFirst(favourite), false);
        }
    }
}
