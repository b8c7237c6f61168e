// The oscillator editor control on the headless window system with the built-in style: its
// viewer's marker, wheel, drag and double click; the window state, help and documentation; the
// layout's shape buttons and harmonics axis; the commands through the real buttons, the shape
// menu and the four windows; golden pictures of both modes and of the shape menu.

#include "editors/MOscillatorEditor.h"

#include "audio/oscillators/MOscillator.h"
#include "editors/MGraphEditor.h"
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

namespace {

struct OscillatorChangeLog : MEventTarget
{
    void OnChange(MOnNotifyParams&) { ++Changes; }
    void OnShape(MOnNotifyParams&) { ++Shapes; }
    int Changes = 0;
    int Shapes = 0;
};

MControl* FindOscillatorControl(MControl& control, const char* id)
{
    if (control.ID.GetSTDString() == id)
        return &control;
    for (MControl* child : control.Children)
        if (MControl* found = FindOscillatorControl(*child, id))
            return found;
    return nullptr;
}

int TagOf(const MControl& control)
{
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

void OscillatorEditorTest::SetUpTestSuite()
{
    struct Warm : OscillatorEditorTest
    {
        void TestBody() override {}
    } warm;
    MOscillatorEditor& editor = warm.ShowOscillatorEditor();
    warm.WindowShot(*editor.Window);
}

// --- Viewer ------------------------------------------------------------------------------------------

class OscillatorViewerTest : public OscillatorEditorTest
{
protected:
    // The viewers go before the oscillator they show.
    ~OscillatorViewerTest() override { windows.clear(); }
    /// A viewer filling a window of the size, over the test's oscillator.
    MOscillatorViewer& ShowViewer(MVector2DT<int> size)
    {
        windows.push_back(std::make_unique<MControl>(module.GetDesktop(), "viewerhost"));
        MControl& w = *windows.back();
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.SetFlag(MControlFlags::AutoDetectMinimalSize, false);
        w.Position = {30, 30};
        w.Size = size;
        auto* viewer = new MOscillatorViewer(w, "Viewer", oscillator);
        viewer->MinClientSize = {1, 1};
        w.SetClientLayout(viewer);
        viewer->OnChange.Add(&log, &OscillatorChangeLog::OnChange);
        w.MakeWindow();
        w.Show();
        system->AdvanceClock(1);
        Drain();
        return *viewer;
    }
    /// The viewer's columns whose pixels change along its top row but one when the marker is
    /// drawn at the oscillator's highlight position, against a picture without it.
    std::vector<int> MarkedColumns(MOscillatorViewer& viewer)
    {
        const double position = oscillator.HighlightPosition;
        oscillator.HighlightPosition = -1;
        const MBitmap plain = WindowShot(*viewer.Window);
        oscillator.HighlightPosition = position;
        const MBitmap marked = WindowShot(*viewer.Window);
        const int y = viewer.AbsolutePosition.y + viewer.ClientRect.top + 1;
        std::vector<int> columns;
        for (int x = 0; x < marked.GetWidth(); ++x)
            if (!(marked.GetItem(x, y) == plain.GetItem(x, y)))
                columns.push_back(x - viewer.AbsolutePosition.x);
        return columns;
    }

    MOscillator oscillator;
};

TEST_F(OscillatorViewerTest, TheMarkerStandsAtTheHighlightPositionsFraction)
{
    MOscillatorViewer& viewer = ShowViewer({109, 80});
    const MRectT<int> r = viewer.ClientRect;
    const int n = r.right - r.left - 9;
    struct Case
    {
        double position;
        int column; // -1: no marker
    };
    for (const Case c :
         {Case{2.25, r.left + 5 + static_cast<int>(std::rint(n * 0.25))}, Case{1.0, r.left + 5 + n},
          Case{0.5, r.left + 5 + static_cast<int>(std::rint(n * 0.5))}, Case{-0.25, -1}}) {
        SCOPED_TRACE(c.position);
        oscillator.HighlightPosition = c.position;
        const std::vector<int> marked = MarkedColumns(viewer);
        if (c.column < 0)
            EXPECT_TRUE(marked.empty());
        else
            EXPECT_EQ(marked, std::vector<int>{c.column});
    }
    // One pixel right of the last waveform column for 1.0: the curve's columns end at n - 1.
    EXPECT_EQ(r.left + 5 + n, r.right - 4);
    MOscillator::ShowHighlightPosition = false;
    oscillator.HighlightPosition = 0.5;
    EXPECT_TRUE(MarkedColumns(viewer).empty());
}

TEST_F(OscillatorViewerTest, TheWheelStepsAHundredthPerNotchAndClampsTheDoubleClickResets)
{
    MOscillatorViewer& viewer = ShowViewer({200, 120});
    double& phase = oscillator.EditedNormalParameters.Phase;
    system->MoveMouseTo(viewer);
    struct Case
    {
        double start, notches, expected;
    };
    // A hundredth per notch, clamped at 1.0; a third of a notch (delta 40) still moves 0.01.
    for (const Case c : {Case{0.95, 3, 0.98}, Case{0.99, 3, 1.0}, Case{0.2, 1.0 / 3, 0.21},
                         Case{0.2, -1.0 / 3, 0.19}, Case{0.0, -2, -0.02}, Case{-0.99, -5, -1.0}}) {
        SCOPED_TRACE(c.start);
        phase = c.start;
        const int before = log.Changes;
        system->TurnWheel(c.notches);
        Drain();
        EXPECT_NEAR(phase, c.expected, 1e-12);
        EXPECT_EQ(log.Changes, before + 1);
    }
    // With Ctrl the wheel is not the viewer's.
    phase = 0.5;
    system->SetModifiers(true, false, false);
    system->TurnWheel(1);
    system->SetModifiers(false, false, false);
    Drain();
    EXPECT_EQ(phase, 0.5);

    const int before = log.Changes;
    system->AdvanceClock(600);
    system->DoubleClick();
    Drain();
    EXPECT_EQ(phase, 0.0);
    EXPECT_GT(log.Changes, before);
}

TEST_F(OscillatorViewerTest, ADragOfOneViewerWidthMovesThePhaseByOne)
{
    MOscillatorViewer& viewer = ShowViewer({200, 120});
    double& phase = oscillator.EditedNormalParameters.Phase;
    phase = -0.5;
    const int width = viewer.ClientRect.right - viewer.ClientRect.left + 1;
    system->AdvanceClock(600);
    system->MoveMouseTo(viewer, {20, 50});
    system->PressButton(MEventTranslator::LeftButton);
    EXPECT_EQ(viewer.GetCursor({20, 50}, nullptr), MStdCursor::Hollow);
    system->MoveMouseTo(viewer, {20 + width / 4, 50});
    system->MoveMouseTo(viewer, {20 + width / 2, 50});
    system->ReleaseButton(MEventTranslator::LeftButton);
    Drain();
    EXPECT_NEAR(phase, 0.0, 1.5 / width);
    EXPECT_EQ(viewer.GetCursor({20, 50}, nullptr), MStdCursor::ArrowLR);
    // Unbound, the viewer leaves the mouse alone.
    viewer.BoundValue = nullptr;
    EXPECT_EQ(viewer.GetCursor({20, 50}, nullptr), MStdCursor::Arrow);
}

TEST_F(OscillatorViewerTest, TheCustomSampleDepthIsWrittenInRedOnlyAboveZero)
{
    MOscillatorViewer& viewer = ShowViewer({260, 120});
    oscillator.HighlightPosition = -1;
    // The pixels that change when the depth is set: red ones, in the lower left. The depth
    // counts only with a custom sample.
    oscillator.Normal.CustomSampleLoaded = true;
    oscillator.EditedNormalParameters.Depth = 1e-9;
    const MBitmap plain = WindowShot(*viewer.Window);
    oscillator.EditedNormalParameters.Depth = 0.5;
    const MBitmap text = WindowShot(*viewer.Window);
    int changed = 0, reddish = 0, right = 0, top = 0;
    for (int y = 0; y < text.GetHeight(); ++y)
        for (int x = 0; x < text.GetWidth(); ++x) {
            const MColor a = plain.GetItem(x, y), b = text.GetItem(x, y);
            if (a == b)
                continue;
            ++changed;
            reddish += b.Red - a.Red > b.Green - a.Green;
            right = std::max(right, x);
            top = std::min(top == 0 ? y : top, y);
        }
    EXPECT_GT(changed, 40);
    EXPECT_GT(reddish, changed / 2);
    EXPECT_GT(top, text.GetHeight() / 2);
    EXPECT_LT(right, text.GetWidth() - 5);
}

// --- Editor ------------------------------------------------------------------------------------------

TEST_F(OscillatorEditorTest, TheWindowStateCarriesTheOscillatorUnderValue)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    editor.Oscillator->EditedNormalParameters.Value = 11.5;
    MXmlItem state;
    EXPECT_TRUE(editor.SaveState(state));
    ASSERT_NE(state.GetExistingSubItem("value"), nullptr);
    MOscillatorEditor& other = ShowOscillatorEditor();
    other.LoadState(state);
    EXPECT_EQ(other.Oscillator->EditedNormalParameters.Value, 11.5);
    EXPECT_EQ(other.Oscillator->NormalParameters.Value, 11.5);

    // In Harmonics mode the count travels; the harmonic axis follows the loaded count at once.
    editor.Oscillator->Mode = MOscillatorMode::Harmonics;
    editor.Oscillator->Generator.Count = 12;
    MXmlItem harmonics;
    editor.SaveState(harmonics);
    other.LoadState(harmonics);
    EXPECT_EQ(other.Oscillator->Generator.Count, 12);
    EXPECT_EQ(other.Harmonics->Labels.GetCount(), 13);
    EXPECT_TRUE(other.HarmonicsPanel->IsVisibleButMayBeEmpty(0));

    // A state without "value" gives the defaults (and the child).
    MXmlItem empty;
    other.LoadState(empty);
    EXPECT_NE(empty.GetExistingSubItem("value"), nullptr);
    EXPECT_EQ(other.Oscillator->EditedNormalParameters.Value, 5.0);
    EXPECT_EQ(other.Oscillator->Generator.Count, 32);
}

TEST_F(OscillatorEditorTest, ATopLevelEditorStoresOnlyWithSubControlState)
{
    auto editor = std::make_unique<MOscillatorEditor>(module.GetDesktop(), "Top");
    ASSERT_TRUE(editor->IsTopLevel());
    editor->SetFlag2(MControlFlags2::SaveSubControlState, false);
    MXmlItem state;
    EXPECT_TRUE(editor->SaveState(state));
    EXPECT_EQ(state.GetExistingSubItem("value"), nullptr);
    editor->SetFlag2(MControlFlags2::SaveSubControlState, true);
    EXPECT_TRUE(editor->SaveState(state));
    EXPECT_NE(state.GetExistingSubItem("value"), nullptr);
}

TEST_F(OscillatorEditorTest, TheHarmonicAxisHasALabelPerHarmonicAndOneForCountZero)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    const MAxisRendererList& labels = editor.Harmonics->Labels;
    ASSERT_EQ(labels.GetCount(), 33);
    EXPECT_EQ(labels.GetLabel(0).GetText().GetSTDString(), "0");
    EXPECT_EQ(labels.GetLabel(0).Position, 0.0);
    EXPECT_EQ(labels.GetLabel(32).GetText().GetSTDString(), "32");
    EXPECT_EQ(labels.GetLabel(32).Position, 1.0);
    EXPECT_EQ(editor.Harmonics->MagnitudesEditor->AxisRendererX, &labels);
    EXPECT_EQ(editor.Harmonics->PhasesEditor->AxisRendererX, &labels);

    // A stored count of 0 (a state or preset from elsewhere) must not divide by zero.
    editor.Oscillator->Generator.Count = 0;
    editor.ActualiseHarmonicsAxisRenderer();
    ASSERT_EQ(labels.GetCount(), 1);
    EXPECT_EQ(labels.GetLabel(0).GetText().GetSTDString(), "0");
    EXPECT_TRUE(std::isfinite(labels.GetLabel(0).Position));
    editor.Oscillator->Mode = MOscillatorMode::Harmonics;
    editor.ActualiseMode();
    WindowShot(*editor.Window);
}

TEST_F(OscillatorEditorTest, AnOscillatorPresetWithAnotherCountRebuildsTheAxis)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    MOscillator source;
    source.Mode = MOscillatorMode::Harmonics;
    source.Generator.Count = 7;
    MXmlItem preset;
    MXmlStore store(preset, MXmlStore::kStoring);
    source.Store(store);
    editor.Oscillator->LoadPreset(preset, nullptr);
    MOnNotifyParams loaded;
    editor.Oscillator->Presets.OnPresetLoaded.ExecuteImmediately(loaded);
    EXPECT_EQ(editor.Oscillator->Generator.Count, 7);
    EXPECT_EQ(editor.Harmonics->Labels.GetCount(), 8);
}

TEST_F(OscillatorEditorTest, HelpAppendsTheSharedTextOnlyToAnOwnText)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    EXPECT_TRUE(editor.HasHelpInfo());
    MXmlItem item;
    editor.GetHelpInfo(item);
    const MStringAndHashT<24> attribute{MStringT<60>(MControl::HelpInfoInstanceAttribute)};
    ASSERT_TRUE(item.HasAttribute(attribute));
    EXPECT_TRUE(item.GetAttribute(attribute, MStringT<60>("unset")).IsEmpty());
    editor.SetHelpMessage("The modulator.");
    editor.GetHelpInfo(item);
    EXPECT_EQ(item.GetAttribute(attribute, MStringT<60>()).GetSTDString().rfind("The modulator.", 0), 0u);
}

TEST_F(OscillatorEditorTest, DocumentationLeavesTheOscillatorInNormalModeWithHarmonics)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    editor.PrepareGenerateDoc();
    EXPECT_EQ(editor.Oscillator->EditedNormalParameters.EnvelopeDepth, 0.25);
    EXPECT_EQ(editor.Oscillator->EditedNormalParameters.StepDepth, 0.25);
    EXPECT_EQ(editor.Oscillator->EditedNormalParameters.Smoothness, 0.5);
    const int saved = MWindows::EnableDocumentation;
    MWindows::EnableDocumentation = 1;
    // The manual's walk over the editor's window, as the documentation command runs it.
    const std::string images = std::string(std::getenv("TEST_TMPDIR")) + "/oscillator-doc-images";
    std::filesystem::create_directories(images);
    MMemoryStream page;
    MDocumentationContext context;
    context.Output = &page;
    context.ImagesPath = MStringT<60>(images.c_str());
    editor.Window->GenerateDocWindow(context, MStringT<60>(), 1);
    MWindows::EnableDocumentation = saved;
    EXPECT_GT(page.GetSize(), 0);
    EXPECT_EQ(editor.Oscillator->Mode, MOscillatorMode::Normal);
    EXPECT_TRUE(editor.NormalPanel->IsVisibleButMayBeEmpty(0));
    EXPECT_FALSE(editor.HarmonicsPanel->IsVisibleButMayBeEmpty(0));
    float peak = 0;
    for (float m : editor.Oscillator->EditedHarmonicsParameters.Magnitudes)
        peak = std::max(peak, m);
    EXPECT_GT(peak, 0.1f);
}

// --- Layout ------------------------------------------------------------------------------------------

TEST_F(OscillatorEditorTest, TheShapeButtonsCarryTheirShapesAndSetThem)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    editor.Oscillator->OnShapeChange.Add(&log, &OscillatorChangeLog::OnShape);
    struct Case
    {
        const char* id;
        int shape;
    };
    for (const Case c : {Case{"sin", 5}, Case{"tri", 1}, Case{"rect", 11}, Case{"saw", 13}}) {
        SCOPED_TRACE(c.id);
        MControl& button = Child(editor, c.id);
        EXPECT_EQ(TagOf(button), c.shape);
        const int shapes = log.Shapes;
        Press(button);
        EXPECT_EQ(editor.Oscillator->EditedNormalParameters.Value, c.shape);
        EXPECT_EQ(editor.Oscillator->NormalParameters.Value, c.shape);
        EXPECT_EQ(log.Shapes, shapes + 1);
    }
}

TEST_F(OscillatorEditorTest, TheGraphEditorsZoomTogetherAcrossOnly)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    MGraphEditor& magnitudes = *editor.Harmonics->MagnitudesEditor;
    MGraphEditor& phases = *editor.Harmonics->PhasesEditor;
    EXPECT_FALSE(magnitudes.HasOption(MGraphEditor::ZoomY));
    EXPECT_FALSE(phases.HasOption(MGraphEditor::ZoomY));
    EXPECT_FALSE(magnitudes.HasOption(MGraphEditor::ShowZoomerX));
    ASSERT_NE(phases.ZoomerX, nullptr);
    phases.ZoomerX->ZoomIn(1, 1);
    Drain();
    EXPECT_LT(editor.Oscillator->Zoom.MaxX - editor.Oscillator->Zoom.MinX, 1.0);
    EXPECT_EQ(magnitudes.MinX.Get(), phases.MinX.Get());
    EXPECT_EQ(magnitudes.MaxX.Get(), phases.MaxX.Get());
}

// --- Commands ----------------------------------------------------------------------------------------

TEST_F(OscillatorEditorTest, ModeButtonsSwitchPanelsAndConvertOnlyInNormalMode)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    EXPECT_TRUE(editor.ConvertButton->IsEnabled());
    Press(*editor.HarmonicsButton);
    EXPECT_EQ(editor.Oscillator->Mode, MOscillatorMode::Harmonics);
    EXPECT_TRUE(editor.HarmonicsPanel->IsVisibleButMayBeEmpty(0));
    EXPECT_FALSE(editor.NormalPanel->IsVisibleButMayBeEmpty(0));
    EXPECT_TRUE(editor.HarmonicsButton->IsOn());
    EXPECT_FALSE(editor.ConvertButton->IsEnabled());
    Press(*editor.NormalButton);
    EXPECT_EQ(editor.Oscillator->Mode, MOscillatorMode::Normal);
    EXPECT_TRUE(editor.ConvertButton->IsEnabled());

    const int changes = log.Changes;
    Press(Child(editor, "saw"));
    Press(*editor.ConvertButton);
    EXPECT_EQ(editor.Oscillator->Mode, MOscillatorMode::Harmonics);
    EXPECT_GT(editor.Oscillator->EditedHarmonicsParameters.Magnitudes[1], 0.1f);
    EXPECT_GT(log.Changes, changes + 1);
}

TEST_F(OscillatorEditorTest, TheWindowButtonsKeepOrRebuildTheirWindows)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    MControl& advanced = Child(editor, "Advanced");
    Press(advanced);
    MControl* first = editor.GetWindow(MOscillatorEditor::AdvancedWindow);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(editor.IsWindowShown(MOscillatorEditor::AdvancedWindow));
    Press(advanced);
    EXPECT_EQ(editor.GetWindow(MOscillatorEditor::AdvancedWindow), first);
    EXPECT_FALSE(editor.IsWindowShown(MOscillatorEditor::AdvancedWindow));
    Press(advanced);
    EXPECT_EQ(editor.GetWindow(MOscillatorEditor::AdvancedWindow), first);
    EXPECT_TRUE(editor.IsWindowShown(MOscillatorEditor::AdvancedWindow));

    // The step window: shown, its button closes and destroys it; hidden, a new one is built.
    MControl& editStep = Child(Child(editor, "Step"), "edit");
    Press(editStep);
    auto* steps =
        dynamic_cast<MOscillatorStepSequencerEditor*>(editor.GetWindow(MOscillatorEditor::StepWindow));
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->Graph.Oscillator, editor.Oscillator);
    EXPECT_TRUE(editor.IsWindowShown(MOscillatorEditor::StepWindow));
    Press(editStep);
    EXPECT_EQ(editor.GetWindow(MOscillatorEditor::StepWindow), nullptr);
    Press(editStep);
    MControl* built = editor.GetWindow(MOscillatorEditor::StepWindow);
    ASSERT_NE(built, nullptr);
    built->Hide();
    Press(editStep);
    EXPECT_NE(editor.GetWindow(MOscillatorEditor::StepWindow), nullptr);
    EXPECT_TRUE(editor.IsWindowShown(MOscillatorEditor::StepWindow));

    // A change in a window reaches the editor's owner.
    const int changes = log.Changes;
    editor.GetWindow(MOscillatorEditor::StepWindow)->ExecuteOnChangeImmediately();
    EXPECT_EQ(log.Changes, changes + 1);
}

TEST_F(OscillatorEditorTest, AWindowTheRootDestroyedIsNotDeletedAgain)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    Press(Child(editor, "Advanced"));
    Press(Child(Child(editor, "Step"), "edit"));
    Press(Child(editor, "Generator"));
    delete editor.GetWindow(MOscillatorEditor::StepWindow);
    EXPECT_EQ(editor.GetWindow(MOscillatorEditor::StepWindow), nullptr);
    // The editor goes with the other windows open (clean under the address sanitizer).
    windows.clear();
    Drain();
}

TEST_F(OscillatorEditorTest, CtrlRightClickResetsThePhaseAndOtherwiseTheMenuOpens)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    editor.Oscillator->EditedNormalParameters.Phase = 0.4;
    system->AdvanceClock(600);
    system->MoveMouseTo(*editor.Viewer);
    system->SetModifiers(true, false, false);
    system->Click(MEventTranslator::RightButton);
    Drain();
    system->SetModifiers(false, false, false);
    EXPECT_EQ(editor.Oscillator->EditedNormalParameters.Phase, 0.0);
    EXPECT_EQ(dynamic_cast<MMenu*>(module.GetCurrentPopup()), nullptr);

    system->AdvanceClock(600);
    system->Click(MEventTranslator::RightButton);
    Drain();
    auto* menu = dynamic_cast<MMenu*>(module.GetCurrentPopup());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetList().GetCount(), 16);
    EXPECT_EQ(menu->GetColumnCount(), 4);
    EXPECT_EQ(menu->GetItem(13)->Content.GetText().GetSTDString(), "Saw");
    ASSERT_TRUE(editor.ShapePictures[0]);
    EXPECT_EQ(editor.ShapePictures[0]->GetSize(), (MVector2DT<int>{61, 41}));
}

TEST_F(OscillatorEditorTest, TheMenuSetsOnlyItsSixteenShapes)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    MOnNotifyParams choice;
    choice.value = 13;
    editor.OnContextMenuHandler(choice);
    EXPECT_EQ(editor.Oscillator->EditedNormalParameters.Value, 13.0);
    EXPECT_EQ(editor.ShapeValue->Get(), 13.0);
    EXPECT_EQ(editor.Oscillator->NormalParameters.Value, 13.0);
    for (int id : {16, 50, 99, -1}) {
        SCOPED_TRACE(id);
        choice.value = id;
        editor.OnContextMenuHandler(choice);
        EXPECT_EQ(editor.Oscillator->EditedNormalParameters.Value, 13.0);
    }
}

TEST_F(OscillatorEditorTest, RandomKeepsTheSeedWithCtrlAndDrawsANewOneWithout)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    Press(*editor.HarmonicsButton);
    MControl& random = Child(editor, "Random");
    const int64_t seed = editor.Oscillator->Generator.Seed;
    system->SetModifiers(true, false, false);
    Press(random);
    system->SetModifiers(false, false, false);
    EXPECT_EQ(editor.Oscillator->Generator.Seed, seed);
    EXPECT_TRUE(editor.Oscillator->RegenerateHarmonics);
    Press(random);
    EXPECT_NE(editor.Oscillator->Generator.Seed, seed);
}

// --- Pictures ----------------------------------------------------------------------------------------

TEST_F(OscillatorEditorTest, GoldenPicturesOfBothModes)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    editor.Oscillator->HighlightPosition = 0.3;
    ExpectGoldenBitmap(WindowShot(*editor.Window), "tests/editors/golden", "oscillator-editor-normal");
    Press(*editor.HarmonicsButton);
    ExpectGoldenBitmap(WindowShot(*editor.Window), "tests/editors/golden", "oscillator-editor-harmonics");
}

TEST_F(OscillatorEditorTest, GoldenPictureOfTheShapeMenu)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    system->AdvanceClock(600);
    system->MoveMouseTo(*editor.Viewer, {10, 10});
    system->Click(MEventTranslator::RightButton);
    Drain();
    auto* menu = dynamic_cast<MMenu*>(module.GetCurrentPopup());
    ASSERT_NE(menu, nullptr);
    ExpectGoldenBitmap(WindowShot(*menu), "tests/editors/golden", "oscillator-shape-menu");
    ExpectGoldenBitmap(*editor.ShapePictures[13], "tests/editors/golden", "oscillator-shape-saw");
}

} // namespace

namespace {

TEST_F(OscillatorEditorTest, AnEditorFromADefinitionIsTurnedPressedAndDestroyedWithItsWindowsOpen)
{
    MOscillatorEditor::Install();
    windows.push_back(std::make_unique<MControl>(module.GetDesktop(), "defined"));
    MControl& w = *windows.back();
    w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
    w.Position = {20, 20};
    w.Size = {600, 340};
    MXmlItem definition("panel");
    definition.AddSubItem(MStringT<60>("signalgeneratoreditor"))
        .SetAttribute(MStringAndHashT<24>(MStringT<60>("id")),
                      MXmlStore::ToVariant(MStringT<60>("modulator")));
    new MLayoutTop(w);
    MCreateControlXmlLoader().CreateChildren(w, definition, 1);
    auto* editor = dynamic_cast<MOscillatorEditor*>(FindOscillatorControl(w, "modulator"));
    ASSERT_NE(editor, nullptr);
    editor->OnChange.Add(&log, &OscillatorChangeLog::OnChange);
    w.MakeWindow();
    w.Show();
    system->AdvanceClock(1);
    Drain();

    // The custom knob turned by the wheel renders the blend at once.
    MOscillator& osc = *editor->Oscillator;
    system->AdvanceClock(600);
    system->MoveMouseTo(*editor->CustomKnob);
    system->TurnWheel(4);
    Drain();
    EXPECT_GT(osc.EditedNormalParameters.EnvelopeDepth, 0.0);
    EXPECT_EQ(osc.NormalParameters.EnvelopeDepth, osc.EditedNormalParameters.EnvelopeDepth);
    const int changes = log.Changes;
    EXPECT_GT(changes, 0);

    Press(Child(*editor, "rect"));
    EXPECT_EQ(osc.NormalParameters.Value, 11.0);
    EXPECT_GT(log.Changes, changes);
    // The rendered cycle is the rectangle's, blended with the custom shape.
    EXPECT_GT(MOscillator::GetPeak(osc.GetCycle(), MOscillator::kCycle), 0.5f);

    Press(Child(*editor, "Advanced"));
    Press(Child(Child(*editor, "Custom"), "edit"));
    Press(Child(Child(*editor, "Step"), "edit"));
    Press(*editor->HarmonicsButton);
    Press(Child(*editor, "Generator"));
    for (int i = 0; i < MOscillatorEditor::kSubWindowCount; ++i)
        EXPECT_TRUE(editor->IsWindowShown(static_cast<MOscillatorEditor::SubWindow>(i))) << i;
    windows.clear();
    Drain();
}

} // namespace
