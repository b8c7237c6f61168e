/*
 * Merges one preset tree into another, folder by folder, and tidies preset names and root-level
 * entries. At each level presets are handled first and subfolders second, with lookup tables built
 * from the destination's children, and folders found on both sides are merged recursively. The
 * trees are changed in place, so callers that need the old state must keep a copy. Loops that
 * delete or move elements first collect them or remember the next sibling, because the change
 * would break the walk.
 */
#include "presets/MPresetManager.h"

#include "kernel/MHashMap.h"
#include "kernel/MStringFormatter.h"
#include "presets/detail/PresetNames.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

using namespace PresetNames;

namespace {

using ItemTable = MHashMapStringT<MXmlItem, MItemType::Borrowed>;

// Several keywords may lead to the same folder, as "fx" and "effect" do.
struct Category
{
    const char* keyword;
    const char* folder;
};

// Searched in this order; the first keyword found anywhere in the name wins.
const Category kCategories[] = {
    {"drum", "Drums"},      {"arp", "Arp"},     {"bass", "Bass"},      {"fx", "FX"},       {"effect", "FX"},
    {"pad", "Pad"},         {"lead", "Lead"},   {"key", "Keyboards"},  {"organ", "Organ"}, {"bell", "Bells"},
    {"perc", "Percussive"}, {"pluck", "Pluck"}, {"syn", "Synth"},      {"brass", "Brass"}, {"gato", "Gator"},
    {"seq", "Sequences"},   {"dron", "Drones"}, {"string", "Strings"},
};

// The order of the table settles names with several keywords: "bass drum" becomes "Drums" and
// "synth lead" becomes "Lead". A name without a keyword is returned unchanged.
MStringT<60> Categorize(const MStringT<60>& name)
{
    for (const Category& category : kCategories) {
        if (name.SearchT(MStringT<60>(category.keyword), 0) >= 0)
            return MStringT<60>(category.folder);
    }
    return name;
}

// Keying by attributes raises an exception for a preset that has child elements, which ends the
// whole merge.
MStringT<60> GetKey(MXmlItem& preset, char byAttributes)
{
    return byAttributes != 0 ? MPresetManager::GetPresetIDFromAttributes(preset)
                             : MPresetManager::GetPresetName(preset);
}

int CountPresets(MXmlItem& folder)
{
    return folder.GetSubItemCountRecursive(kPreset);
}

MVariant Integer32(int value)
{
    MVariant number;
    number.SetInt32(value);
    return number;
}

/// About two entries per bucket, which keeps four inside: the table stays linear in size.
void SizeTable(ItemTable& table, int entries)
{
    // A folder of 1000 entries gets 500 buckets; up to 64 entries the table keeps its default
    // size.
    if (entries > 64)
        table.Initialize(entries / 2);
}

// Returns the number of presets added or replaced here and below. Mode 1 replaces a matching
// preset, mode 2 appends without matching, and other modes keep the destination's preset. A
// negative exchangeIndex leaves that attribute alone.
int MergeFolder(MXmlItem& destination, MXmlItem& source, int exchangeIndex, int mode, char categorize,
                char byAttributes, int depth)
{
    if (depth > MPresetManager::kMaxFolderDepth)
        MThrowPresetNestingError();
    int count = 0;
    int presetCount = 0;
    int folderCount = 0;
    // Counting comes first because the tables are sized before they are filled.
    for (const MXmlItem* child = destination.GetChildren().GetFirst(); child; child = child->GetNext()) {
        presetCount += IsPreset(*child) ? 1 : 0;
        folderCount += IsFolder(*child) ? 1 : 0;
    }
    // The table borrows its items, which stay owned by the destination tree. It is filled before
    // anything is appended, so source presets are matched against what the destination held at the
    // start and not against each other.
    ItemTable presets;
    SizeTable(presets, presetCount);
    for (MXmlItem* child = destination.GetChildren().GetFirst(); child; child = child->GetNext())
        if (IsPreset(*child))
            presets.Add(GetKey(*child, byAttributes), child);

    for (MXmlItem* preset = source.GetChildren().GetFirst(); preset; preset = preset->GetNext()) {
        if (!IsPreset(*preset))
            continue;
        MXmlItem* match = mode == 2 ? nullptr : presets.Get(GetKey(*preset, byAttributes));
        if (match == nullptr) {
            // The destination receives its own copy, so the source preset stays where it is.
            MXmlItem& copy = destination.AppendChild(std::make_unique<MXmlItem>(*preset));
            if (exchangeIndex >= 0)
                copy.SetAttribute(kExchangeIndex, Integer32(exchangeIndex));
            ++count;
            continue;
        }
        // The match is kept as it is and not counted.
        if (mode != 1)
            continue;
        // A compressed preset carries its settings in the value, so just the value and the
        // compressed mark are taken over, and the match keeps its other attributes. Its child
        // elements must go, or old settings would remain beside the new value.
        if (preset->HasAttribute(kCompressed)) {
            match->DeleteAllSubItems();
            MVariant one;
            one.SetInt8(1);
            match->SetAttribute(kCompressed, one);
            match->GetValue() = preset->GetValue();
        } else {
            *match = *preset;
        }
        if (exchangeIndex >= 0)
            match->SetAttribute(kExchangeIndex, Integer32(exchangeIndex));
        ++count;
    }

    ItemTable folders;
    SizeTable(folders, folderCount);
    for (MXmlItem* child = destination.GetChildren().GetFirst(); child; child = child->GetNext())
        if (IsFolder(*child))
            folders.Add(GetFolderName(*child), child);

    const MStringT<60> index = MStringT<60>::Format("{0}").arg(exchangeIndex);
    for (MXmlItem* folder = source.GetChildren().GetFirst(); folder; folder = folder->GetNext()) {
        if (!IsFolder(*folder))
            continue;
        MStringT<60> name = GetFolderName(*folder);
        // The new name is written into the source folder itself, so a copy appended below carries
        // it too. The lookup must come after this, as it uses the category name.
        if (categorize != 0) {
            name = Categorize(name);
            folder->SetAttribute(kName, Text(name));
        }
        if (MXmlItem* match = folders.Get(name)) {
            // Subfolders are entered with byAttributes 0: below the top level, presets are matched
            // by name.
            count += MergeFolder(*match, *folder, exchangeIndex, mode, categorize, 0, depth + 1);
            continue;
        }
        MXmlItem& copy = destination.AppendChild(std::make_unique<MXmlItem>(*folder));
        // A folder copied whole adds all presets inside it to the count, at any depth, and these
        // are stamped as well when an index is given.
        count += exchangeIndex < 0 ? CountPresets(copy) : MPresetManager::SetExchangeIndex(copy, 1, index);
    }
    return count;
}

} // namespace

// The nesting error can be raised after presets have already been merged, so on an exception the
// destination may be partly changed and should not be saved.
int MPresetManager::Merge(MXmlItem& destination, MXmlItem& source, int exchangeIndex, int mode,
                          char categorize, char byAttributes)
{
    return MergeFolder(destination, source, exchangeIndex, mode, categorize, byAttributes, 0);
}

// Visits the elements below the root through an explicit stack; the order does not matter, as each
// name is treated by itself. Nameless presets stay nameless, so GetPresetName still derives their
// identity from attributes.
void MPresetManager::FixPresetNames(MXmlItem& root)
{
    std::vector<MXmlItem*> pending;
    for (MXmlItem* child = root.GetChildren().GetFirst(); child; child = child->GetNext())
        pending.push_back(child);
    // Without recursion: a file may nest deeper than the stack allows.
    while (!pending.empty()) {
        MXmlItem* item = pending.back();
        pending.pop_back();
        for (MXmlItem* child = item->GetChildren().GetFirst(); child; child = child->GetNext())
            pending.push_back(child);
        if (!IsPreset(*item) || !item->HasAttribute(kName))
            continue;
        MStringT<60> name = item->GetAttribute().GetString();
        name.CutOffPlusDoubleSpaces();
        item->SetAttribute(kName, Text(name));
    }
}

// Deletes root-level presets that start with the prefix and whose exact name is held directly by a
// folder called folderName, at any level. With prefix "My ", root presets "My A" and "My B" and a
// folder holding "My A", the root loses "My A" and keeps "My B". Returns true only when something
// was deleted.
bool MPresetManager::RemoveDuplicatePresetsFromRoot(MXmlItem& root, const MStringT<60>& prefix,
                                                    const MStringT<60>& folderName)
{
    MPointerList<MXmlItem, 0> folders;
    root.GetListOfSubItemsAnyLevel(kDirectory, folders);
    std::unordered_set<std::string> held; // exact texts: here case counts
    bool found = false;
    for (int i = 0; i < folders.GetCount(); ++i) {
        if (!IsSameText(GetNameOrEmpty(*folders[i]), folderName))
            continue;
        found = true;
        for (MXmlItem* child = folders[i]->GetChildren().GetFirst(); child; child = child->GetNext())
            if (IsPreset(*child))
                held.insert(GetPresetName(*child).GetSTDString());
    }
    if (!found)
        return false;
    std::vector<MXmlItem*> duplicates;
    for (MXmlItem* child = root.GetChildren().GetFirst(); child; child = child->GetNext()) {
        if (!IsPreset(*child))
            continue;
        const MStringT<60> name = GetPresetName(*child);
        // The length is tested first, so the substring is never taken from a name shorter than the
        // prefix.
        if (name.GetLength() >= prefix.GetLength() &&
            IsSameText(name.GetSubString(0, prefix.GetLength()), prefix) &&
            held.count(name.GetSTDString()) != 0)
            duplicates.push_back(child);
    }
    // Without duplicates the function returns before the reordering below, so the tree stays
    // untouched.
    if (duplicates.empty())
        return false;
    for (MXmlItem* duplicate : duplicates)
        duplicate->Delete();
    // The kept presets move behind the root's folders.
    std::vector<MXmlItem*> kept;
    // The presets are gathered before moving, since appending during the walk would put them in
    // front of the loop again and it would not end.
    for (MXmlItem* child = root.GetChildren().GetFirst(); child; child = child->GetNext())
        if (IsPreset(*child))
            kept.push_back(child);
    // Detaching hands ownership to AppendChild, and going through the list in order keeps the
    // presets' relative order.
    for (MXmlItem* preset : kept)
        root.AppendChild(root.DetachChild(*preset));
    return true;
}

// Looks at the root's direct children alone; a folder with a listed name deeper down stays.
bool MPresetManager::RemoveFoldersFromRoot(MXmlItem& root, const MStringList& names)
{
    bool removed = false;
    for (MXmlItem* child = root.GetChildren().GetFirst(); child;) {
        // The next sibling is read before a possible deletion, after which the child can no longer
        // be asked for it.
        MXmlItem* next = child->GetNext();
        if (IsFolder(*child)) {
            const MStringT<60> name = GetFolderName(*child);
            for (int i = 0; i < names.GetCount(); ++i) {
                if (IsSameText(name, names[i])) {
                    child->Delete();
                    removed = true;
                    // The folder is gone, so a second matching name in the list must not delete it
                    // again.
                    break;
                }
            }
        }
        child = next;
    }
    return removed;
}
