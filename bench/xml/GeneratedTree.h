#pragma once

#include "xml/MXmlItem.h"

#include <string>

/// The benchmark's generated tree below root: 500 groups of 999 presets (500,000 elements),
/// each with three attributes (a number, a text, a fraction). Shared by the benchmark and the
/// whole-process pair, so both load the same tree.
inline void FillGeneratedTree(MXmlItem& root)
{
    constexpr int kGroups = 500;
    constexpr int kItemsPerGroup = 999;
    const MStringAndHashT<24> id("id");
    const MStringAndHashT<24> name("name");
    const MStringAndHashT<24> gain("gain");
    MVariant value;
    for (int g = 0; g < kGroups; ++g) {
        MXmlItem& group = root.AddSubItem("group");
        value.SetInt32(g);
        group.SetAttribute(id, value);
        value.SetString("Group of presets");
        group.SetAttribute(name, value);
        value.SetDouble(0.5);
        group.SetAttribute(gain, value);
        for (int i = 0; i < kItemsPerGroup; ++i) {
            MXmlItem& item = group.AddSubItem("preset");
            value.SetInt32(g * kItemsPerGroup + i);
            item.SetAttribute(id, value);
            value.SetString(MStringT<60>(("Warm Pad " + std::to_string(i)).c_str()));
            item.SetAttribute(name, value);
            value.SetDouble(i * 0.001);
            item.SetAttribute(gain, value);
        }
    }
}
