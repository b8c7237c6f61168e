/*
 * Checks how a preset's name attribute becomes list text: a missing name makes GetPresetContent
 * return false and leave the content untouched, while an empty one is shown as a placeholder.
 */
#include "gui/core/MPresetBase.h"

#include "gui/core/MControl.h"
#include "gui/core/MWindows.h"
#include "xml/MXmlItem.h"

#include <gtest/gtest.h>

namespace {

TEST(MPresetBase, ThePresetListShowsTheNameOrUnnamedAndLeavesOutAPresetWithout)
{
    MWindowsModule module;
    MControl control(module.GetDesktop(), "c");
    const struct
    {
        const char* name; // null: no attribute
        bool shown;
        const char* text;
    } cases[] = {{"Warm pad", true, "Warm pad"}, {"", true, "Unnamed preset"}, {nullptr, false, "kept"}};
    for (const auto& c : cases) {
        MXmlItem preset("preset");
        // An empty string still creates the attribute; only null leaves it out.
        if (c.name != nullptr) {
            MVariant name;
            name.SetString(c.name);
            preset.SetAttribute(MStringAndHashT<24>(MStringT<60>("name")), name);
        }
        // The starting text reveals whether the call wrote anything.
        MContent content(MStringT<60>("kept"), MSet<char>(24));
        EXPECT_EQ(control.GetPresetContent(preset, content, control), c.shown);
        EXPECT_EQ(content.GetText().GetSTDString(), c.text);
    }
}

} // namespace
