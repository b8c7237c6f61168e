/*
 * Flattens a tree of folder and preset elements into a list, and gives presets IDs that can be
 * resolved back to positions in that list. A named preset is identified by its folder path joined
 * with '~', a nameless one by its list position, so the latter ID holds only while the list stays
 * the same. Packed settings are unpacked into a separate element, which leaves the tree as it was.
 */
#include "presets/MPresetManager.h"

#include "gui/core/MPresetBase.h"
#include "gui/core/MWindows.h"
#include "io/MMemoryStream.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "presets/detail/PresetNames.h"

#include <algorithm>
#include <vector>

using namespace PresetNames;

namespace {

const MStringT<60> kShared("SharedAttribute");

// Appends to the list without clearing it: first the folder's own presets in document order, then
// its subfolders sorted by name, each listed the same way. A root holding folder B with b1, preset
// r and folder A with a1 yields r, a1, b1. List positions, and so the IDs of nameless presets,
// depend on this order.
void ListFolder(MXmlItem& folder, MPointerList<MXmlItem, 0>& list, char topLevel, int depth)
{
    // The starting folder has depth 0, so a folder at exactly kMaxFolderDepth is still listed and
    // one level deeper raises the error.
    if (depth > MPresetManager::kMaxFolderDepth)
        MThrowPresetNestingError();
    const MXmlItem* skipped[2] = {nullptr, nullptr};
    // The recursion passes 0 for topLevel, so these two folders are left out directly under the
    // starting folder but listed deeper down. Of several folders with the same name, the first is
    // skipped.
    if (topLevel != 0 && !MWindows::EnableSecretFeatures) {
        static const MStringT<60> kRandomizer("Randomizer");
        static const MStringT<60> kRandomizerMulti("Randomizer Multi");
        for (MXmlItem* child = folder.GetChildren().GetFirst(); child; child = child->GetNext()) {
            if (!IsFolder(*child))
                continue;
            const MStringT<60> name = GetNameOrEmpty(*child);
            if (skipped[0] == nullptr && IsSameText(name, kRandomizer))
                skipped[0] = child;
            else if (skipped[1] == nullptr && IsSameText(name, kRandomizerMulti))
                skipped[1] = child;
        }
    }
    std::vector<MXmlItem*> folders;
    for (MXmlItem* child = folder.GetChildren().GetFirst(); child; child = child->GetNext()) {
        if (IsPreset(*child))
            list.Add(child);
        else if (IsFolder(*child) && child != skipped[0] && child != skipped[1])
            folders.push_back(child);
    }
    std::vector<MStringT<60>> names;
    // A stable sort keeps folders with equal names in document order, so repeated listings of the
    // same tree give the same positions.
    std::stable_sort(folders.begin(), folders.end(), [](const MXmlItem* a, const MXmlItem* b) {
        const MStringT<60> left = GetNameOrEmpty(*a);
        const MStringT<60> right = GetNameOrEmpty(*b);
        return MStringT<60>::CompareStrings(left, 0, right, 0, 2147483647) < 0;
    });
    for (MXmlItem* child : folders)
        ListFolder(*child, list, 0, depth + 1);
}

/// The position of item in list; -1 when absent.
int FindInList(const MPointerList<MXmlItem, 0>& list, const MXmlItem* item)
{
    // Elements are compared by address, so an equal copy of a listed preset is not found.
    for (int i = 0; i < list.GetCount(); ++i)
        if (list[i] == item)
            return i;
    return -1;
}

MStringT<60> SharedName(int number)
{
    return MStringT<60>::Format("{0}{1}").arg(kShared).arg(number);
}

} // namespace

void MPresetManager::GetPresetList(MXmlItem& folder, MPointerList<MXmlItem, 0>& list, char topLevel)
{
    ListFolder(folder, list, topLevel, 0);
}

// Walks up from the preset and puts each folder name in front. The walk stops at the element
// without a parent, so the root's name stays out: preset Warm in folder Pad gives "Pad~Warm", and
// a preset directly under the root gives just its name.
MStringT<60> MPresetManager::GetPresetIDBase(MXmlItem& preset, char16_t)
{
    MStringT<60> id = GetNameOrEmpty(preset);
    int depth = 0;
    for (MXmlItem* folder = preset.GetParent(); folder != nullptr && folder->GetParent() != nullptr;
         folder = folder->GetParent()) {
        if (++depth > kMaxFolderDepth)
            MThrowPresetNestingError();
        id = MStringT<60>::Format("{0}~{1}").arg(GetNameOrEmpty(*folder)).arg(id);
    }
    return id;
}

// A nameless preset at position 3 gets "~3". One that is not in the list gets "~-1".
MStringT<60> MPresetManager::GetPresetID(MXmlItem& preset, MPointerList<MXmlItem, 0>& list)
{
    if (!preset.HasAttribute(kName))
        return MStringT<60>::Format("~{0}").arg(FindInList(list, &preset));
    return GetPresetIDBase(preset, u'~');
}

int MPresetManager::GetPresetIndexByID(MXmlItem& root, MPointerList<MXmlItem, 0>& list, MStringT<60> id)
{
    if (id.IsEmpty())
        return -1;
    if (id[0] == u'~') {
        // The leading '~' marks a position: "~3" is read as 3 and accepted while the list has at
        // least four entries. The range is checked before the narrowing to int.
        const long long index = id.GetSubString(1, id.GetLength() - 1).GetInt64(10, nullptr);
        return index >= 0 && index < list.GetCount() ? static_cast<int>(index) : -1;
    }
    MStringList parts;
    id.Split(u'~', parts);
    MXmlItem* folder = &root;
    // Each part but the last must name a folder and the last a preset, so a folder and a preset of
    // the same name are not confused. Among siblings with the same name the first one wins.
    for (int i = 0; i < parts.GetCount(); ++i) {
        const bool last = i + 1 == parts.GetCount();
        MXmlItem* found = nullptr;
        for (MXmlItem* child = folder->GetChildren().GetFirst(); child; child = child->GetNext()) {
            if ((last ? IsPreset(*child) : IsFolder(*child)) &&
                IsSameText(GetNameOrEmpty(*child), parts[i])) {
                found = child;
                break;
            }
        }
        if (found == nullptr)
            return -1;
        // The preset may exist in the tree and still be absent from the list, as with folders that
        // ListFolder skipped; the result is then -1.
        if (last)
            return FindInList(list, found);
        folder = found;
    }
    return -1;
}

MStringT<60> MPresetManager::GetPresetName(MXmlItem& preset)
{
    // GetAttribute takes no name and refers to the attribute that HasAttribute has just found, so
    // no other lookup on the element may come between the two.
    if (preset.HasAttribute(kName))
        return preset.GetAttribute().GetString();
    return GetPresetIDFromAttributes(preset);
}

// Builds an identity from content: the value text of a compressed preset, otherwise its attributes
// in stored order. Attributes gain=1 and mix=50 give "gain=1;mix=50;", while the reverse order
// gives a different identity.
MStringT<60> MPresetManager::GetPresetIDFromAttributes(MXmlItem& preset)
{
    if (!preset.GetChildren().IsEmpty())
        throw MException("", MStringT<60>("Cannot merge presets without names."), 0);
    if (!preset.GetValue().IsEmpty() && preset.HasAttribute(kCompressed) &&
        preset.GetAttribute().GetInt64() != 0)
        return preset.GetValue().GetString();
    MStringT<60> identity;
    for (const MAttribute* attribute = preset.GetAttributes().GetFirst(); attribute;
         attribute = attribute->GetNext()) {
        // The exchange index is written by merging, so counting it would make a preset differ from
        // its own merged copy.
        if (attribute->HasName(kExchangeIndex))
            continue;
        identity << attribute->GetName().GetString() << MStringT<60>("=") << attribute->GetValue().GetString()
                 << MStringT<60>(";");
    }
    return identity;
}

void MPresetManager::LoadPresetXML(MXmlItem& preset, MXmlItem& target)
{
    if (!preset.HasAttribute(kCompressed)) {
        target = preset;
        return;
    }
    // At most the inflation limit of one load comes out of the value: a small hostile value
    // must not fill the memory.
    const long long limit = MXmlItem::MaxInflatedSize.load();
    // Asking for one byte more than the limit tells a value of exactly the limit, which passes,
    // from a longer one.
    MMemoryStream bytes;
    // A value that went through the XML text form (the online exchange, files written as text)
    // is the text of its zstd frame: decoded and unpacked as well.
    if (preset.GetValue().GetBuffer(bytes, 1, 1, limit + 1) > limit)
        throw MException("", MStringT<60>::Format("The data inflates to more than {0} bytes.").arg(limit), 0);
    bytes.Seek(0, MStream::SeekOrigin::Start);
    // Loading leaves the element unnamed where the bytes form no tree (a caller may hand a
    // named one): loaded as it is, the owner would take empty settings for the preset's.
    target.SetName(MStringT<60>());
    target.Load(bytes);
    if (target.GetName().IsEmpty())
        throw MException("",
                         MStringT<60>::Format("The preset \"{0}\" is damaged: its settings cannot be read.")
                             .arg(GetNameOrEmpty(preset)),
                         0);
}

bool MPresetManager::GetListedContent(MPresetBase& owner, MXmlItem& preset, MContent& content,
                                      MControl& control)
{
    // Unpacking happens just for owners that need the data. The qualified call in the handler
    // picks the base implementation even where the owner overrides it, since the override would
    // need the settings that could not be read.
    if (owner.IsPresetContentNeedData() && preset.HasAttribute(kCompressed)) {
        MXmlItem unpacked;
        try {
            LoadPresetXML(preset, unpacked);
        } catch (const MException&) {
            // Listed all the same, so that it can be seen, deleted or replaced; loading it tells why.
            return owner.MPresetBase::GetPresetContent(preset, content, control);
        }
        return owner.GetPresetContent(unpacked, content, control);
    }
    return owner.GetPresetContent(preset, content, control);
}

// Copies attributes numbered from 0 upwards and stops at the first number held by neither the
// source nor its direct parent: with 0, 1 and 3 present, 3 is not copied. The source's own value
// takes precedence over the parent's.
void MPresetManager::CopySharedAttributes(MXmlItem& source, MXmlItem& target)
{
    MXmlItem* parent = source.GetParent();
    for (int number = 0; number < 100; ++number) {
        const MStringAndHashT<24> name(SharedName(number));
        if (source.HasAttribute(name))
            target.SetAttribute(name, source.GetAttribute());
        else if (parent != nullptr && parent->HasAttribute(name))
            target.SetAttribute(name, parent->GetAttribute());
        else
            return;
    }
}
