// libFuzzer target for exported preset folders ("mpresets" files) of any bytes: what loads goes
// through the import's checks and, when they pass, is merged into a folder of a preset tree as
// Import (merging as it stands) and Import all (folders by category) do, then packed. The checks
// promise a tree the preset window can show: no folder deeper than its limit, none without a
// name. Errors must be MExceptions.
#include "presets/MPresetWindow.h"
#include "presets/detail/PresetNames.h"
#include "tests/fuzz/FuzzInput.h"
#include "xml/MXmlItem.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

MVariant ImportFuzzText(const char* text)
{
    MVariant value;
    value.SetString(MStringT<60>(text));
    return value;
}

/// Traps on a folder the window could not show: nested too deeply or without a name.
void CheckShowable(MXmlItem& root)
{
    std::vector<std::pair<MXmlItem*, int>> pending = {{&root, 0}};
    while (!pending.empty()) {
        const auto [item, depth] = pending.back();
        pending.pop_back();
        for (MXmlItem* child = item->GetChildren().GetFirst(); child; child = child->GetNext()) {
            if (!PresetNames::IsFolder(*child))
                continue;
            if (depth + 1 > MPresetManager::kMaxFolderDepth || !child->HasAttribute(PresetNames::kName))
                __builtin_trap();
            pending.emplace_back(child, depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MXmlItem::MaxInflatedSize = 1 << 20;
    FuzzInput input(data, size);
    MXmlItem imported;
    try {
        imported.Load(input.FromStart());
        if (imported.GetName().IsEmpty())
            return 0;
        MPresetManager::MPresetWindow::CheckImportedTree(imported, 1);
    } catch (const MException&) {
        return 0;
    }
    for (const char categorize : {0, 1}) {
        MXmlItem root("fuzzpresets");
        MXmlItem& target = root.AddSubItem("Directory");
        target.SetAttribute(MStringAndHashT<24>("Name"), ImportFuzzText("Target"));
        target.AddSubItem("preset").SetAttribute(PresetNames::kName, ImportFuzzText("Kept"));
        MXmlItem source = imported;
        Try([&] { (void)MPresetManager::Merge(target, source, -1, 2, categorize, 0); });
        CheckShowable(root);
        Try([&] { (void)MPresetManager::Compress(root); });
    }
    return 0;
}
