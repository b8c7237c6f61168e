#pragma once

// A graph editor filling a shown window on the headless window system, painted with DejaVu Sans,
// and graphs that log what the editor asks of them. Test-only.

#include "editors/MGraphEditor.h"
#include "editors/MGraphWithRanges.h"
#include "gui/controls/MZoomer.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/platform/headless/ButtonFixture.h"
#include "tests/platform/headless/GoldenSupport.h"

#include <string>
#include <vector>

/// A graph over its own range that logs its events and zoom notices.
class LoggingGraph : public MGraphWithRanges<MGraphWithRangesBase>
{
public:
    explicit LoggingGraph(std::vector<std::string>* log = nullptr) : mLog(log) {}
    void GetRange(double& minX, double& maxX, double& minY, double& maxY) override
    {
        GetFullRange(minX, maxX, minY, maxY);
    }
    int Event(MGraphEditor&, const MSystemEventParams& params) override
    {
        if (mLog != nullptr && params.Type <= MSystemEventType::MMouseButtonDblClick)
            mLog->push_back("event " + std::to_string(params.Type));
        return Consume;
    }
    void Paint(MGraphEditor&, MDrawer&) override { ++Paints; }

    int Consume = 0;
    int Paints = 0;

private:
    std::vector<std::string>* mLog;
};

class GraphEditorFixture : public ButtonFixture
{
protected:
    GraphEditorFixture()
    {
        style.Metrics[MStyleMetrics::GraphUnitsAlpha] = 200;
        style.Metrics[MStyleMetrics::GraphGridAlpha] = 162;
        style.Metrics[MStyleMetrics::GraphGridSmallAlpha] = 81;
        style.Backgrounds[MControlType::Window] = MColor(255, 255, 255, 255);
        style.ShapeColour = MColor(40, 40, 40, 255);
    }
    /// The process-wide resources are loaded at their first use and live on: load them before
    /// any test counts the pools' items, whichever suite runs first.
    static void SetUpTestSuite();
    /// A shown window of the given size wholly covered by a graph editor; adjust runs before
    /// the window is shown.
    template <class Adjust>
    MGraphEditor& ShowEditor(MVector2DT<int> size, Adjust adjust)
    {
        const std::string id = "g" + std::to_string(++mWindowCount);
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), MStringT<60>(id.c_str())));
        MControl& w = *windows.back();
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.SetFlag(MControlFlags::AutoDetectMinimalSize, false);
        w.Position = {10 + 40 * mWindowCount, 10};
        w.Size = size;
        auto* editor = new MGraphEditor(w, "editor");
        w.SetClientLayout(editor);
        adjust(*editor);
        editor->DetectMinimalSize();
        w.MakeWindow();
        w.Show();
        system->AdvanceClock(1);
        return *editor;
    }
    MGraphEditor& ShowEditor(MVector2DT<int> size)
    {
        return ShowEditor(size, [](MGraphEditor&) {});
    }
    /// The window's pixels as the screen shows them.
    MBitmap Shot(MGraphEditor& editor)
    {
        editor.Invalidate();
        editor.Window->Update();
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(*editor.Window, shot));
        return shot;
    }
    /// Moves the mouse to a point of the editor (its own coordinates).
    void MoveTo(MGraphEditor& editor, MVector2DT<int> point) { system->MoveMouseTo(editor, point); }
    /// A left drag between two points of the editor with the modifiers held.
    void DragIn(MGraphEditor& editor, MVector2DT<int> from, MVector2DT<int> to, bool ctrl, bool alt,
                bool shift)
    {
        system->AdvanceClock(600);
        system->SetModifiers(ctrl, alt, shift);
        MoveTo(editor, from);
        system->PressButton(MEventTranslator::LeftButton);
        MoveTo(editor, {(from.x + to.x) / 2, (from.y + to.y) / 2});
        MoveTo(editor, to);
        system->ReleaseButton(MEventTranslator::LeftButton);
        system->SetModifiers(false, false, false);
        Drain();
    }

private:
    int mWindowCount = 0;
};

inline void GraphEditorFixture::SetUpTestSuite()
{
    struct Warm : GraphEditorFixture
    {
        void TestBody() override {}
    } warm;
    MTexturedStyle textured;
    UseBuiltInTexturedStyle(textured, warm.module);
    warm.module.SetDefaultStyle(&warm.style);
}
