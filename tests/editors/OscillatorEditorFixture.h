/*
 * Builds an oscillator editor inside a real window of the headless window system, so tests can
 * click its controls, capture its picture and count its change events. The constructor installs
 * the textured style, ShowOscillatorEditor adds a window and hooks the editor to the log, and the
 * destructor undoes this in reverse. The free functions search the control tree and read a
 * control's tag.
 */
#pragma once

// An oscillator editor shown in a window of the headless window system with the built-in style,
// and a log of its changes. Test-only.

#include "audio/oscillators/MOscillator.h"
#include "editors/MGraphEditor.h"
#include "editors/MOscillatorEditor.h"
#include "editors/MOscillatorViewer.h"
#include "editors/MStepSequencerEditor.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MZoomer.h"
#include "gui/core/MMenu.h"
#include "gui/core/MWindows.h"
#include "gui/definition/MControlXmlLoader.h"
#include "gui/help/MDocumentationContext.h"
#include "gui/layouts/MLayoutSide.h"
#include "gui/style/MTexturedStyle.h"
#include "io/MMemoryStream.h"
#include "tests/editors/GraphEditorFixture.h"
#include "tests/graphics/GoldenBitmap.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/io/TestSandbox.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

struct OscillatorChangeLog : MEventTarget
{
    void OnChange(MOnNotifyParams&) { ++Changes; }
    void OnShape(MOnNotifyParams&) { ++Shapes; }
    int Changes = 0;
    int Shapes = 0;
};

// Depth-first search that tests the control itself before its children, so with duplicate ids the
// first in child order wins. Returns null when nothing matches.
inline MControl* FindOscillatorControl(MControl& control, const char* id)
{
    if (control.ID.GetSTDString() == id)
        return &control;
    for (MControl* child : control.Children)
        if (MControl* found = FindOscillatorControl(*child, id))
            return found;
    return nullptr;
}

inline int TagOf(const MControl& control)
{
    // The tag is the value attached under key 0; a fractional number is truncated, and -1 stands
    // for no tag, so a stored -1 looks the same.
    const MAttachedValue* tag = control.Tags.Find(0);
    return tag != nullptr ? static_cast<int>(tag->GetNumber()) : -1;
}

class OscillatorEditorTest : public GraphEditorFixture
{
public:
    static void SetUpTestSuite();

protected:
    OscillatorEditorTest()
    {
        SandboxRoot();
        UseBuiltInTexturedStyle(textured, module);
        savedHighlight = MOscillator::ShowHighlightPosition;
    }
    ~OscillatorEditorTest() override
    {
        // The windows go first, while the style and the log that their editors refer to still
        // exist; both are members of this class and die before the base fixture.
        windows.clear();
        Drain();
        MOscillator::ShowHighlightPosition = savedHighlight;
        module.SetDefaultStyle(&style);
    }
    /// A shown window of the size holding an oscillator editor as its client.
    MOscillatorEditor& ShowOscillatorEditor(MVector2DT<int> size = {600, 340})
    {
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), "host"));
        MControl& w = *windows.back();
        // Without this the window could be centred instead of staying at the position set below.
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.Position = {20, 20};
        w.Size = size;
        auto* editor = new MOscillatorEditor(w, "Oscillator");
        w.SetClientLayout(editor);
        editor->OnChange.Add(&log, &OscillatorChangeLog::OnChange);
        editor->DetectMinimalSize();
        w.MakeWindow();
        w.Show();
        system->AdvanceClock(1);
        Drain();
        return *editor;
    }
    MBitmap WindowShot(MControl& window)
    {
        window.Invalidate();
        window.Update();
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(window, shot));
        // The rectangle's right and bottom are inclusive: a 600 x 340 window is cropped to 0..599
        // by 0..339.
        shot.Crop({0, 0, window.Size.x - 1, window.Size.y - 1});
        return shot;
    }
    MControl& Child(MControl& root, const char* id)
    {
        MControl* found = FindOscillatorControl(root, id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }
    void Press(MControl& control)
    {
        system->AdvanceClock(600);
        ClickOn(control);
        Drain();
    }

    MTexturedStyle textured;
    OscillatorChangeLog log;
    bool savedHighlight = true;
};

inline void OscillatorEditorTest::SetUpTestSuite()
{
    // The fixture is created directly, so the empty TestBody is needed to make it instantiable,
    // and its constructor and destructor do all the setup and cleanup.
    struct Warm : OscillatorEditorTest
    {
        void TestBody() override {}
    } warm;
    MOscillatorEditor& editor = warm.ShowOscillatorEditor();
    warm.WindowShot(*editor.Window);
}
