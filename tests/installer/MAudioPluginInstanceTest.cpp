/*
 * Checks the static data of the plug-in classes, the registry of plug-in classes, and how a
 * plug-in shows and hides its editor window. The first two tests need no window: they read shared
 * tables and fill a registry of their own. The last one takes a single plug-in through a series of
 * show and hide calls on a shared headless window system, so each step builds on the state left by
 * the one before.
 */
#include "gui/core/MControl.h"
#include "gui/core/MWindow.h"
#include "installer/engine/MAudioPlugin.h"
#include "installer/engine/MEffectPipeline.h"
#include "tests/kernel/TestStrings.h"
#include "tests/platform/headless/TexturedHeadlessGui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A plug-in that notes what it is told.
class NotedPlugin : public MAudioPlugin
{
public:
    // Only records the call and does not pass it on to the base class.
    void NotifyEditorDisplayed(char displayed) override { notified.push_back(displayed); }
    std::vector<char> notified;
};

} // namespace

// Note 69 is A at 440 Hz and each octave doubles it.
TEST(MAudioPluginGlobals, NoteFrequencies)
{
    const double* notes = MAudioPlugin::DefaultInstrumentSettings.NoteFrequencies;
    EXPECT_EQ(notes[69], 440.0);
    EXPECT_EQ(notes[81], 880.0);
    EXPECT_NEAR(notes[0], 8.176, 1e-3);
    EXPECT_NEAR(notes[60], 261.63, 1e-2);
    EXPECT_NEAR(notes[127], 12543.85, 1e-2);
    // Twelve semitones make an octave, so the last pair compared is notes 115 and 127.
    for (int n = 0; n + 12 < 128; ++n)
        EXPECT_NEAR(notes[n + 12] / notes[n], 2.0, 1e-12) << n;
    EXPECT_EQ(MAudioPlugin::DefaultInstrumentSettings.Field8, 16);
    EXPECT_EQ(MAudioPlugin::DefaultInstrumentSettings.Half, 0.5);
}

// The registries of this program stay empty; one that held classes is left with nothing.
TEST(MAudioPluginGlobals, RegistriesStartAndEndEmpty)
{
    // These two registries are shared by the whole program, so a test that registers classes must
    // use a local registry, as below.
    for (const MAudioPluginSystem* registry : {&MAudioPluginSystemGlobal, &MEffectPipeline::PluginSystem}) {
        EXPECT_EQ(registry->GetCount(), 0);
        EXPECT_EQ(registry->Find("Orbisynth"), nullptr);
    }
    MAudioPluginSystem registry;
    registry.Clear();
    EXPECT_EQ(registry.GetCount(), 0);
    EXPECT_TRUE(registry.Register("Orbisynth", "instrument", "1"));
    EXPECT_TRUE(registry.Register("Zyxt", "effect", "2"));
    // Names are compared without regard to case. The second registration is refused and the first
    // entry stays, which the "instrument" and the count of 2 below confirm.
    EXPECT_FALSE(registry.Register("ORBISYNTH", "other", "3"));
    ASSERT_NE(registry.Find("orbisynth"), nullptr);
    EXPECT_EQ(ToUTF8(registry.Find("orbisynth")->First), "instrument");
    EXPECT_EQ(registry.GetCount(), 2);
    registry.Clear();
    EXPECT_EQ(registry.GetCount(), 0);
    // Clear gives the storage back as well, not just the entries.
    EXPECT_EQ(registry.GetNames().GetCapacity(), 0);
    EXPECT_EQ(registry.Find("Zyxt"), nullptr);

    EXPECT_EQ(ToUTF8(MAudioPluginInstrument::ModGroupADSR), "Envelope");
    EXPECT_EQ(ToUTF8(MAudioPluginInstrument::ModGroupMainControllers), "Main controllers");
    for (const MStringT<60>& text : MAudioPlugin::HostInfoEmpty.Texts)
        EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(MEffectPipelineEditor::DragSrc, nullptr);
}

// Hiding the editor takes its window out of the host's view and releases it; showing it, or a
// plug-in without an editor window, only records the flag.
TEST(MAudioPlugin, SetPluginWindowDisplayed)
{
    TexturedHeadlessGui& gui = TexturedHeadlessGui::Get();
    NotedPlugin plugin;
    plugin.SetPluginWindowDisplayed(1);
    EXPECT_EQ(plugin.SharedState.PluginWindowDisplayed, 1);
    plugin.SetPluginWindowDisplayed(0);
    EXPECT_EQ(plugin.SharedState.PluginWindowDisplayed, 0);
    EXPECT_TRUE(plugin.notified.empty());

    auto editor = std::make_unique<MWindow>(gui.module.GetDesktop(), "PluginEditor");
    plugin.Editor = editor.get();
    plugin.SetPluginWindowDisplayed(0); // no window of its own yet
    EXPECT_TRUE(plugin.notified.empty());

    editor->MakeWindow(nullptr, "Plug-in", 0, {10, 10}, {200, 120}, 1, 0);
    int hostView = 0;
    // The address of a local stands in for the host's view; having such a parent is what makes the
    // window's record Embedded.
    editor->SetSystemParent(&hostView, nullptr);
    editor->Show();
    ASSERT_NE(gui.system->GetRecord(*editor), nullptr);
    EXPECT_TRUE(gui.system->GetRecord(*editor)->Embedded);

    plugin.SetPluginWindowDisplayed(1);
    EXPECT_EQ(plugin.SharedState.PluginWindowDisplayed, 1);
    EXPECT_TRUE(plugin.notified.empty());
    EXPECT_TRUE(editor->IsWindowVisible());

    plugin.SetPluginWindowDisplayed(0);
    EXPECT_EQ(plugin.SharedState.PluginWindowDisplayed, 0);
    // Exactly one notification in the whole test: hiding sends it only when the editor has a
    // window to release.
    EXPECT_EQ(plugin.notified, std::vector<char>{0});
    EXPECT_FALSE(editor->HasFlag(MControlFlags::HasSystemWindow));
    EXPECT_EQ(gui.system->GetRecord(*editor), nullptr);
    EXPECT_FALSE(editor->IsVisible());
    // The plug-in does not own the editor, and the editor, declared later, is destroyed first.
    // Clearing the pointer keeps the plug-in from being left with a dangling one.
    plugin.Editor = nullptr;
}
