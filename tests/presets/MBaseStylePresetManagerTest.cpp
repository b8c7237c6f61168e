/*
 * Checks how a style's presets get their file name, are drawn as a preview, survive a save and
 * load, and are merged into a configuration by number. The manager works on whichever style its
 * Style pointer names, so one test saves from one style and loads into another. The merge test
 * instead goes through a saved preset file and the style's own PreProcessConfiguration.
 */
#include "presets/MBaseStylePresetManager.h"

#include "graphics/MBitmap.h"
#include "gui/content/MContent.h"
#include "gui/core/MControl.h"
#include "gui/core/MWindows.h"
#include "gui/style/MBaseStyle.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include "tests/io/TestSandbox.h"

#include <gtest/gtest.h>

namespace {

MStringAndHashT<24> Key(const char* name)
{
    return MStringAndHashT<24>(MStringT<60>(name));
}

TEST(StylePresets, ThePresetFileIsNamedAfterTheStyleLettersAndDigits)
{
    SandboxRoot();
    MBaseStylePresetManager manager;
    EXPECT_EQ(manager.KindName.GetSTDString(), "StyleSettings");
    // Only ASCII letters and digits are kept; a name with none still leaves the prefix and its
    // underscore.
    const std::pair<const char*, const char*> names[] = {{"Steel Blue-2", "StyleSettings_SteelBlue2"},
                                                         {"-- !!", "StyleSettings_"},
                                                         {"Zoë", "StyleSettings_Zo"}};
    for (const auto& [name, kind] : names) {
        manager.SetStyleName(name);
        EXPECT_EQ(manager.KindName.GetSTDString(), kind) << name;
    }
}

TEST(StylePresets, PreviewSaveAndLoad)
{
    SandboxRoot();
    MBaseStylePresetManager manager;
    MBaseStyle style;
    manager.Style = &style;

    MXmlItem red("preset");
    red.SetAttribute(Key("MainColor0"), MXmlStore::ToVariant(MStringT<60>("FF0000FF")));
    // Declared before the control, so it is destroyed after the control that sits on its desktop.
    MWindowsModule module;
    MControl control(module.GetDesktop(), "c");
    MContent content;
    ASSERT_TRUE(manager.GetPresetContent(red, content, control));
    auto* bitmap = static_cast<MBitmap*>(content.GetData()->Image);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->GetWidth(), 120);
    ASSERT_EQ(bitmap->GetHeight(), 24);
    // Reads row 5 of the preview. Five colours share 120 pixels, 24 each: colour 0 covers x 0 to
    // 23 and colour 4 starts at 96, so the checks fall on band edges.
    const auto at = [&bitmap](int x) { return bitmap->GetPixels()[5 * 120 + x]; };
    EXPECT_EQ(at(0), MColor(255, 0, 0));
    EXPECT_EQ(at(23), MColor(255, 0, 0));
    EXPECT_EQ(at(24), MColor(0x7F, 0x7F, 0x7F));
    EXPECT_EQ(at(95), MColor(0x7F, 0x7F, 0x7F));
    EXPECT_EQ(at(96), MColor(0x7F, 0x7F, 0x7F, 0)); // colour 4: colour 3, transparent

    // Red and alpha differ for each index, so swapped colours or a lost alpha would show.
    for (int i = 0; i < 5; ++i)
        style.ConfiguredMainColors[i] =
            MColor(static_cast<uint8_t>(10 * i), 20, 30, static_cast<uint8_t>(200 + i));
    style.Inverted = 0;
    style.UpperCase = 1;
    MXmlItem saved("preset");
    // The qualified name runs the base class's own version, with no virtual dispatch.
    ASSERT_TRUE(manager.MBaseStylePresetManagerBase::SavePreset(saved, 0, nullptr, 1, MStringT<60>()));
    EXPECT_EQ(saved.GetExistingAttribute(Key("InvertColors")).GetInt32(), 0);
    EXPECT_EQ(saved.GetExistingAttribute(Key("EnableUpperCase")).GetInt32(), 1);
    // Colour 2 is red 20, green 20, blue 30, alpha 202, written as hex in that order: 14 14 1E CA.
    EXPECT_EQ(saved.GetAttribute(Key("MainColor2"), MStringT<60>()).GetSTDString(), "14141ECA");

    // Both flags start opposite to the saved ones, so the checks below pass only if loading sets
    // them.
    MBaseStyle other;
    other.Inverted = 1;
    other.UpperCase = 0;
    manager.Style = &other;
    ASSERT_TRUE(manager.MBaseStylePresetManagerBase::LoadPreset(saved, nullptr));
    EXPECT_EQ(other.Inverted, 0);
    EXPECT_EQ(other.UpperCase, 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(other.ConfiguredMainColors[i], style.ConfiguredMainColors[i]);
        // Loading must fill the colours in use as well as the configured ones.
        EXPECT_EQ(other.MainColors[i], style.ConfiguredMainColors[i]);
    }
    EXPECT_EQ(other.GetMetrics(MStyleMetrics::DefLayoutSpace), 0); // not initialised
}

TEST(StylePresets, ASchemeNumberMergesItsPresetIntoTheConfiguration)
{
    SandboxRoot();
    MBaseStylePresetManager::Install();
    // The "Charcoal" scheme file with two presets.
    MBaseStylePresetManager manager;
    manager.SetStyleName("Charcoal");
    manager.LoadXML();
    for (const char* colour : {"112233FF", "445566FF"}) {
        MXmlItem& preset = manager.FileTree.AddSubItem("preset");
        preset.SetAttribute(Key("name"), MXmlStore::ToVariant(MStringT<60>(colour)));
        preset.SetAttribute(Key("MainColor0"), MXmlStore::ToVariant(MStringT<60>(colour)));
    }
    // The style below is not handed this manager, so the presets have to be in the file before it
    // looks them up.
    manager.SaveXML();

    MBaseStyle style;
    MXmlItem configuration("StyleConfiguration");
    configuration.SetAttribute(Key("SetDefaultColors"), MXmlStore::ToVariant(int32_t{1}));
    // Scheme numbers count from zero: 1 picks the second preset, 445566FF.
    configuration.SetAttribute(Key("ColorScheme"), MXmlStore::ToVariant(int32_t{1}));
    style.PreProcessConfiguration(configuration);
    EXPECT_EQ(configuration.GetAttribute(Key("MainColor0"), MStringT<60>()).GetSTDString(), "445566FF");
    // The hook is static and would otherwise stay set for tests that run later in the same
    // process.
    MBaseStyle::LoadColorScheme = nullptr;
}

} // namespace
