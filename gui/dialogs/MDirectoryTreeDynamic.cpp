#include "gui/dialogs/MDirectoryTreeDynamic.h"

#include "gui/content/MContent.h"
#include "gui/dialogs/MDirectoryTreeControl.h"
#include "io/MFile.h"
#include "io/MFileDescriptor.h"
#include "io/MPathFormat.h"
#include "io/MVariant.h"
#include "kernel/MException.h"
#include "xml/MXmlItem.h"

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

int CompareDirectoryNodes(const MDirectoryTreeDynamic& a, const MDirectoryTreeDynamic& b)
{
    if (a.priority != b.priority)
        return a.priority < b.priority ? -1 : 1;
    if (a.folder != b.folder)
        return a.folder ? 1 : -1; // files first: only listings with files mix the two
    return MDirectoryTreeDynamic::CompareNatural(a.path, b.path);
}

constexpr uint8_t kNewNodeState = MTreeNodeState::Enabled | MTreeNodeState::HasCheckBox;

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
      RootPath(rootPath)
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
    const MStringT<60> full = MPathFormat<0>::AppendPath(parentPath, descriptor.text);
    Icon = MFile::GetFileIcon(full, OwnBitmap);
    if (MFile::IsSlow(full) || !MFile::IsPathAccessible(full))
        return;
    ReadSettings(full);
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
    try {
        MFileDescriptor entry;
        {
            MFile::Iterator folders(full, 1, 0, nullptr);
            while (folders.GetNext(entry))
                if (!MFile::IsHidden(full, entry.text))
                    AppendChild(new MDirectoryTreeDynamic(full, WithIcons, ListFiles, entry));
        }
        if (ListFiles) {
            MFile::Iterator files(full, 0, 1, nullptr);
            while (files.GetNext(entry))
                AppendChild(new MDirectoryTreeDynamic(full, WithIcons, ListFiles, entry));
        }
    } catch (const MException&) {
        return; // what was listed stays, unsorted
    }
    Children.MergeSort(MList<MDirectoryTreeDynamic, 0>::ComparatorUserFunction{&CompareDirectoryNodes});
    RelinkChildren();
}

void MDirectoryTreeDynamic::ForgetChildren()
{
    Children.Clear();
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
        return RootPath;
    // The user's folders listed under "/" carry full paths as names: they stand for themselves.
    const MDirectoryTreeDynamic* top = chain.back();
    MStringT<60> full =
        top->nameOnly ? top->path : MPathFormat<0>::AppendPath(top->Parent->RootPath, top->path);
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

MContent MDirectoryTreeDynamic::GetContent(MControl* control, uint8_t)
{
    if (Parent == nullptr) {
        if (auto* tree = dynamic_cast<MDirectoryTreeControl*>(control))
            return tree->RootLabel;
        return MContent(RootPath, MSet<char>(MContent::kValueTextFlags));
    }
    MContent content(displayName, MSet<char>(MContent::kValueTextFlags));
    MBitmap* image = Icon != nullptr                                           ? Icon
                     : OwnBitmap.GetWidth() != 0 && OwnBitmap.GetHeight() != 0 ? &OwnBitmap
                                                                               : nullptr;
    MContentData& data = content.MakeWritable();
    if (image != nullptr) {
        data.Set(*image);
        data.TextSide = MSide::Right;
        data.SpaceBetweenTextAndBitmap = 3;
    }
    if (Font != -1)
        data.Font = Font;
    return content;
}
