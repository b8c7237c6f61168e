#include "presets/MPresetManager.h"

#include "io/MMemoryStream.h"
#include "presets/detail/PresetNames.h"

using namespace PresetNames;

namespace {

/// The next element of a document-order walk of root after item's subtree; null at the end.
MXmlItem* GetNextAfterSubtree(MXmlItem& root, MXmlItem* item)
{
    for (; item != &root; item = item->GetParent()) {
        if (MXmlItem* next = item->GetNext())
            return next;
    }
    return nullptr;
}

/// Moves every level of folders inside the exchange folder away, their presets to its end.
bool FlattenExchangeFolder(MXmlItem& root)
{
    MXmlItem* exchange = FindExchangeFolder(root);
    if (exchange == nullptr)
        return false;
    bool removed = false;
    for (;;) {
        MXmlItem* folder = exchange->GetChildren().GetFirst();
        while (folder != nullptr && !IsFolder(*folder))
            folder = folder->GetNext();
        if (folder == nullptr)
            return removed;
        while (MXmlItem* moved = folder->GetChildren().GetFirst())
            exchange->AppendChild(folder->DetachChild(*moved));
        folder->Delete();
        removed = true;
    }
}

/// Replaces the preset's content by its packed form.
void Pack(MXmlItem& preset)
{
    const MStringT<60> name = GetNameOrEmpty(preset);
    const MStringT<60> info = preset.GetAttribute(kInfo, MStringT<60>());
    const bool favourite = preset.HasAttribute(kFavourite);
    const bool exchange = preset.HasAttribute(kExchangeIndex);
    MMemoryStream packed;
    preset.SaveMBX(packed, 0);
    preset.Clear();
    preset.SetAttribute(kName, Text(name));
    if (!info.IsEmpty())
        preset.SetAttribute(kInfo, Text(info));
    MVariant number;
    number.SetInt8(1);
    preset.SetAttribute(kCompressed, number);
    if (favourite)
        preset.SetAttribute(kFavourite, number);
    if (exchange) {
        number.SetInt32(0);
        preset.SetAttribute(kExchangeIndex, number);
    }
    preset.SetValue(packed.GetData(), packed.GetSize(), 1);
}

} // namespace

int MPresetManager::Compress(MXmlItem& root)
{
    int changes = FlattenExchangeFolder(root) ? 1 : 0;
    // Walked without recursion: a file may nest deeper than the stack allows.
    MXmlItem* item = root.GetChildren().GetFirst();
    while (item != nullptr) {
        if (!IsPreset(*item)) {
            MXmlItem* child = item->GetChildren().GetFirst();
            item = child != nullptr ? child : GetNextAfterSubtree(root, item);
            continue;
        }
        MXmlItem* next = GetNextAfterSubtree(root, item);
        if (!item->HasAttribute(kName)) {
            if (!item->GetAttributes().IsEmpty() || !item->GetChildren().IsEmpty())
                return 0; // keyed by attributes: such a file stays as it is
            item->Delete();
        } else if (!item->HasAttribute(kCompressed)) {
            Pack(*item);
            ++changes;
        }
        item = next;
    }
    return changes;
}

int MPresetManager::SetExchangeIndex(MXmlItem& folder, char overwrite, const MStringT<60>& index)
{
    // Level by level rather than recursively: a file may nest deeper than the stack allows.
    int count = 0;
    MPointerList<MXmlItem, 0> pending;
    pending.Add(&folder);
    for (int start = 0; start < pending.GetCount();) {
        const int end = pending.GetCount();
        for (int i = start; i < end; ++i) {
            for (MXmlItem* child = pending[i]->GetChildren().GetFirst(); child; child = child->GetNext()) {
                if (IsPreset(*child)) {
                    if (overwrite == 0 && child->HasAttribute(kExchangeIndex))
                        continue;
                    child->SetAttribute(kExchangeIndex, Text(index));
                    ++count;
                } else if (IsFolder(*child)) {
                    pending.Add(child);
                }
            }
        }
        start = end;
    }
    return count;
}
