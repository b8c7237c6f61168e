#include "gui/dialogs/MDirectoryTreeDynamic.h"

#include "gui/content/MContent.h"
#include "gui/dialogs/MDirectoryTreeControl.h"
#include "io/MFile.h"
#include "io/MFileDescriptor.h"
#include "io/MPathFormat.h"
#include "io/MVariant.h"
#include "kernel/MException.h"
#include "kernel/MMemoryPool.h"
#include "kernel/MStringCompare.h"
#include "xml/MXmlItem.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <vector>

namespace {

MFileDescriptor RootDescriptor(const MStringT<60>& rootPath)
{
    MFileDescriptor descriptor;
    descriptor.text = rootPath;
    descriptor.folder = true;
    return descriptor;
}

constexpr uint8_t kNewNodeState = MTreeNodeState::Enabled | MTreeNodeState::HasCheckBox;

using NodePool = MMemoryPoolT<MDirectoryTreeDynamic, (char)1, 2097152>;

NodePool& GetNodePool()
{
    // Never destroyed: trees held by static objects may be freed after every other static.
    static NodePool* pool = new NodePool();
    return *pool;
}

} // namespace

int MDirectoryTreeDynamic::CompareNatural(const MStringT<60>& left, const MStringT<60>& right)
{
    return left.VisitText([&](const auto* l) {
        return right.VisitText(
            [&](const auto* r) { return MStringT<60>::CompareStringsAlphaNumTemplate(l, r, INT_MAX); });
    });
}

MDirectoryTreeDynamic::MDirectoryTreeDynamic(const MStringT<60>& rootPath, char listFiles, char withIcons,
                                             char priority)
    : MDirectoryTreeBase(RootDescriptor(rootPath)), ListFiles(listFiles != 0), WithIcons(withIcons != 0),
      RootPath(std::make_unique<MStringT<60>>(rootPath))
{
    displayName = MStringT<60>();
    this->priority = static_cast<int8_t>(priority);
    State = kNewNodeState;
}

MDirectoryTreeDynamic::MDirectoryTreeDynamic(const MStringT<60>& parentPath, char withIcons, char listFiles,
                                             MFileDescriptor& descriptor)
    : MDirectoryTreeBase(descriptor), ListFiles(listFiles != 0), WithIcons(withIcons != 0)
{
    State = kNewNodeState;
    if (!WithIcons)
        return;
    // Settings belong to folders; a folder that cannot be entered has none to read.
    if (!descriptor.folder)
        return;
    const MStringT<60> full =
        descriptor.nameOnly ? descriptor.text : MPathFormat<0>::AppendPath(parentPath, descriptor.text);
    if (!MFile::IsSlow(full))
        ReadSettings(full);
}

MDirectoryTreeDynamic::MDirectoryTreeDynamic(MFileDescriptor& descriptor, bool withIcons, bool listFiles)
    : MDirectoryTreeBase(descriptor), ListFiles(listFiles), WithIcons(withIcons)
{
    State = kNewNodeState;
}

void* MDirectoryTreeDynamic::operator new(std::size_t size)
{
    assert(size == sizeof(MDirectoryTreeDynamic) && "a derived node would not fit a slot");
    (void)size;
    return GetNodePool().Alloc();
}

void MDirectoryTreeDynamic::operator delete(void* node) noexcept
{
    GetNodePool().Free(node);
}

void MDirectoryTreeDynamic::ReadSettings(const MStringT<60>& folder)
{
    const MStringT<60> file = MPathFormat<0>::AppendPath(folder, MStringT<60>(kSettingsFileName));
    if (!MFile::IsFile(file))
        return;
    try {
        MXmlItem settings;
        settings.Load(file);
        if (settings.HasAttribute(MStringAndHashT<24>(MStringT<60>("font"))))
            Font = settings.GetAttributeEnum(MStringAndHashT<24>(MStringT<60>("font")), MStdFont::Normal);
        if (settings.HasAttribute(MStringAndHashT<24>(MStringT<60>("priority"))))
            priority = settings.GetExistingAttribute(MStringAndHashT<24>(MStringT<60>("priority"))).GetInt8();
    } catch (const MException&) {
        // A malformed settings file leaves the defaults.
    } catch (...) {
        MReportUnexpectedException("Load directory settings");
    }
}

MList<MDirectoryTreeDynamic, 0>& MDirectoryTreeDynamic::GetChildren()
{
    if (!Loaded) {
        Loaded = true;
        LoadSubItems();
    }
    return Children;
}

void MDirectoryTreeDynamic::LoadSubItems()
{
    if (!folder)
        return;
    const MStringT<60> full = GetPath();
    // One pass over the folder, folders and (when listed) files together.
    try {
        // Links come as entries of their own: one that leads to a folder is a folder node.
        MFileDescriptor entry;
        MFile::Iterator entries(full, 1, 1, nullptr);
        while (entries.GetNext(entry)) {
            bool link = false;
            if (!entry.folder && !entry.nameOnly) {
                link = entries.IsLinkToFolder();
                entry.folder = link;
            }
            if (entry.folder ? MFile::IsHidden(full, entry.text) : !ListFiles)
                continue;
            MDirectoryTreeDynamic* child = nullptr;
            if (entry.nameOnly) {
                child = new MDirectoryTreeDynamic(full, WithIcons, ListFiles, entry);
            } else {
                child = new MDirectoryTreeDynamic(entry, WithIcons, ListFiles);
                // Most folders have no settings: one look-up from the open folder settles it.
                if (WithIcons && entry.folder && entries.HasFileInside(kSettingsFileName)) {
                    const MStringT<60> folder = MPathFormat<0>::AppendPath(full, entry.text);
                    if (!MFile::IsSlow(folder))
                        child->ReadSettings(folder);
                }
            }
            child->Link = link;
            AppendChild(child);
        }
    } catch (const MException&) {
        return; // what was listed stays, unsorted
    }
    SortChildren();
}

void MDirectoryTreeDynamic::SortChildren()
{
    // The names are copied side by side and folded once, so the comparisons of a large folder
    // read one small block instead of a node each and fold nothing; the merge sort keeps equal
    // names in listing order.
    struct Key
    {
        int8_t priority;
        bool folder;
        size_t text;
        MDirectoryTreeDynamic* node;
    };
    const int count = Children.GetCount();
    std::vector<Key> keys;
    keys.reserve(static_cast<size_t>(count));
    std::vector<char16_t> names;
    for (int i = 0; i < count; ++i) {
        MDirectoryTreeDynamic* child = Children[i];
        keys.push_back({child->priority, child->folder, names.size(), child});
        child->path.VisitText([&](const auto* chars) {
            for (int c = 0; c < child->path.GetLength(); ++c)
                names.push_back(MStringCompare::FoldBaseAndCase(MCharCode(chars[c])));
        });
        names.push_back(0);
    }
    std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.priority != b.priority)
            return a.priority < b.priority;
        if (a.folder != b.folder)
            return !a.folder; // files first: only listings with files mix the two
        return MStringCompare::AlphaNum(names.data() + a.text, names.data() + b.text, INT_MAX,
                                        MStringCompare::AlreadyFolded()) < 0;
    });
    auto* items = Children.GetItems();
    for (int i = 0; i < count; ++i)
        items[i] = keys[static_cast<size_t>(i)].node;
    RelinkChildren();
}

void MDirectoryTreeDynamic::ForgetChildren()
{
    Children.Clear();
    ChildIcons.reset();
    Loaded = false;
}

void MDirectoryTreeDynamic::Refresh()
{
    ForgetChildren();
    EmptinessKnown = false;
}

MStringT<60> MDirectoryTreeDynamic::GetSubPath() const
{
    std::vector<const MDirectoryTreeDynamic*> chain;
    for (const MDirectoryTreeDynamic* n = this; n->Parent != nullptr; n = n->Parent)
        chain.push_back(n);
    MStringT<60> sub;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        sub = sub.IsEmpty() ? (*it)->path : MPathFormat<0>::AppendPath(sub, (*it)->path);
    return sub;
}

MStringT<60> MDirectoryTreeDynamic::GetPath() const
{
    std::vector<const MDirectoryTreeDynamic*> chain;
    for (const MDirectoryTreeDynamic* n = this; n->Parent != nullptr; n = n->Parent)
        chain.push_back(n);
    if (chain.empty())
        return *RootPath;
    // The user's folders listed under "/" carry full paths as names: they stand for themselves.
    const MDirectoryTreeDynamic* top = chain.back();
    MStringT<60> full =
        top->nameOnly ? top->path : MPathFormat<0>::AppendPath(*top->Parent->RootPath, top->path);
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it)
        full = MPathFormat<0>::AppendPath(full, (*it)->path);
    return full;
}

bool MDirectoryTreeDynamic::IsEmpty()
{
    if (Loaded)
        return Children.GetCount() == 0;
    if (!folder)
        return false;
    if (EmptinessKnown)
        return Empty;
    EmptinessKnown = true;
    const MStringT<60> full = GetPath();
    if (MPathFormat<0>::IsDrivePath(full)) {
        Empty = false; // a volume is not woken up for a cross
        return Empty;
    }
    Empty = true;
    try {
        MFile::Iterator folders(full, 1, 0, nullptr);
        MFileDescriptor entry;
        while (folders.GetNext(entry))
            if (!MFile::IsHidden(full, entry.text)) {
                Empty = false;
                break;
            }
    } catch (const MException&) {
        Empty = false;
    }
    return Empty;
}

MBitmap* MDirectoryTreeDynamic::GetIcon()
{
    if (!WithIcons || Parent == nullptr || IconKnown)
        return Icon;
    IconKnown = true;
    MFileDescriptor entry;
    entry.text = path;
    entry.folder = folder;
    entry.nameOnly = nameOnly;
    if (!Parent->ChildIcons)
        Parent->ChildIcons = std::make_unique<MFile::IconContext>();
    Icon = MFile::GetListedFileIcon(Parent->GetPath(), entry, *Parent->ChildIcons);
    return Icon;
}

MContent MDirectoryTreeDynamic::GetContent(MControl* control, uint8_t)
{
    if (Parent == nullptr) {
        if (auto* tree = dynamic_cast<MDirectoryTreeControl*>(control))
            return tree->RootLabel;
        return MContent(*RootPath, MSet<char>(MContent::kValueTextFlags));
    }
    MContent content(displayName, MSet<char>(MContent::kValueTextFlags));
    MBitmap* icon = GetIcon();
    MContentData& data = content.MakeWritable();
    if (icon != nullptr) {
        data.Set(*icon);
        data.TextSide = MSide::Right;
        data.SpaceBetweenTextAndBitmap = 3;
    }
    if (Font != -1)
        data.Font = Font;
    return content;
}
