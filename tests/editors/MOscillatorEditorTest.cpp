// The oscillator editor control on the headless window system with the built-in style: the window
// state, help and the manual's walk; the layout's shape buttons and harmonics axis; the commands
// through the real buttons, the shape menu and the four windows; golden pictures of both modes and
// of the shape menu; a script from a definition element.

#include "editors/MOscillatorEditor.h"

#include "editors/detail/OscillatorShapeMasks.h"
#include "kernel/MGlobals.h"
#include "tests/editors/OscillatorEditorFixture.h"

#include <algorithm>
#include <vector>

namespace {

// --- Editor ------------------------------------------------------------------------------------------

TEST_F(OscillatorEditorTest, TheWindowStateCarriesTheOscillatorUnderValue)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    // Just the edited copy is changed, so the state has to be taken from it. The fraction in 11.5
    // shows that the value is not cut to a whole shape number on the way.
    editor.Oscillator->EditedNormalParameters.Value = 11.5;
    MXmlItem state;
    EXPECT_TRUE(editor.SaveState(state));
    ASSERT_NE(state.GetExistingSubItem("value"), nullptr);
    MOscillatorEditor& other = ShowOscillatorEditor();
    other.LoadState(state);
    EXPECT_EQ(other.Oscillator->EditedNormalParameters.Value, 11.5);
    // Loading has to fill the copy used for rendering too, not just the edited one, or the sound
    // would stay at the old shape.
    EXPECT_EQ(other.Oscillator->NormalParameters.Value, 11.5);

    // In Harmonics mode the count travels; the harmonic axis follows the loaded count at once.
    editor.Oscillator->Mode = MOscillatorMode::Harmonics;
    editor.Oscillator->Generator.Count = 12;
    MXmlItem harmonics;
    editor.SaveState(harmonics);
    other.LoadState(harmonics);
    EXPECT_EQ(other.Oscillator->Generator.Count, 12);
    // Twelve harmonics need 13 labels, 0 to 12. No queue is emptied in between, so the axis must
    // be rebuilt inside LoadState.
    EXPECT_EQ(other.Harmonics->Labels.GetCount(), 13);
    EXPECT_TRUE(other.HarmonicsPanel->IsVisibleButMayBeEmpty(0));

    // A state without "value" gives the defaults (and the child).
    MXmlItem empty;
    // The other editor still holds 11.5 and 12 harmonics from the loads above, so the defaults 5.0
    // and 32 prove that an empty state resets it rather than leaving it alone. Loading also writes
    // to the item it is given: the missing child is added.
    other.LoadState(empty);
    EXPECT_NE(empty.GetExistingSubItem("value"), nullptr);
    EXPECT_EQ(other.Oscillator->EditedNormalParameters.Value, 5.0);
    EXPECT_EQ(other.Oscillator->Generator.Count, 32);
}

TEST_F(OscillatorEditorTest, ATopLevelEditorStoresOnlyWithSubControlState)
{
    // Built straight on the desktop, without a window around it, which is what makes the editor
    // top level.
    auto editor = std::make_unique<MOscillatorEditor>(module.GetDesktop(), "Top");
    ASSERT_TRUE(editor->IsTopLevel());
    editor->SetFlag2(MControlFlags2::SaveSubControlState, false);
    MXmlItem state;
    // Saving reports success even when the flag is off and nothing is stored, so a caller cannot
    // tell from the result whether "value" was written. The same item is then saved into again
    // with the flag on, so the check for the missing child has to come first.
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
    // The default count is 32, which gives labels 0 to 32. Their positions run from 0 to 1 across
    // the axis, so label 32 sits exactly at 1.
    ASSERT_EQ(labels.GetCount(), 33);
    EXPECT_EQ(labels.GetLabel(0).GetText().GetSTDString(), "0");
    EXPECT_EQ(labels.GetLabel(0).Position, 0.0);
    EXPECT_EQ(labels.GetLabel(32).GetText().GetSTDString(), "32");
    EXPECT_EQ(labels.GetLabel(32).Position, 1.0);
    // Both graphs point at the one list that the editor rebuilds in place. If a rebuild made a new
    // list, these pointers would have to be set again.
    EXPECT_EQ(editor.Harmonics->MagnitudesEditor->AxisRendererX, &labels);
    EXPECT_EQ(editor.Harmonics->PhasesEditor->AxisRendererX, &labels);

    // A stored count of 0 (a state or preset from elsewhere) must not divide by zero.
    editor.Oscillator->Generator.Count = 0;
    editor.ActualiseHarmonicsAxisRenderer();
    ASSERT_EQ(labels.GetCount(), 1);
    EXPECT_EQ(labels.GetLabel(0).GetText().GetSTDString(), "0");
    // With a count of 0 the single label's position would be 0 / 0, a NaN, if it were worked out
    // like the others.
    EXPECT_TRUE(std::isfinite(labels.GetLabel(0).Position));
    editor.Oscillator->Mode = MOscillatorMode::Harmonics;
    editor.ActualiseMode();
    // The picture itself is not compared. Painting both harmonic graphs with no harmonics just has
    // to come through.
    WindowShot(*editor.Window);
}

TEST_F(OscillatorEditorTest, AnOscillatorPresetWithAnotherCountRebuildsTheAxis)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    // A separate oscillator writes the preset, so the editor's own count is still 32 when the
    // preset arrives.
    MOscillator source;
    source.Mode = MOscillatorMode::Harmonics;
    source.Generator.Count = 7;
    MXmlItem preset;
    MXmlStore store(preset, MXmlStore::kStoring);
    source.Store(store);
    editor.Oscillator->LoadPreset(preset, nullptr);
    MOnNotifyParams loaded;
    // The event is raised by hand, after the load, because the axis is built from the count the
    // oscillator holds at that moment. Seven harmonics then give 8 labels.
    editor.Oscillator->Presets.OnPresetLoaded.ExecuteImmediately(loaded);
    EXPECT_EQ(editor.Oscillator->Generator.Count, 7);
    EXPECT_EQ(editor.Harmonics->Labels.GetCount(), 8);
}

TEST_F(OscillatorEditorTest, ARefreshRequestRebuildsTheAxisForTheCount)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    MOscillator& o = *editor.Oscillator;
    struct Case
    {
        MOscillator::NotifyEvent* event;
        int count;
    };
    // The two counts differ from the default 32 and from each other, so an axis left over from the
    // step before cannot pass: after the first case it has 8 labels, and the second needs 13.
    const Case cases[] = {{&o.OnActualiseEditor, 7}, {&o.OnActualiseGenerator, 12}};
    for (const Case& c : cases) {
        o.Generator.Count = c.count;
        MOnNotifyParams params;
        c.event->ExecuteImmediately(params);
        const MAxisRendererList& labels = editor.Harmonics->Labels;
        ASSERT_EQ(labels.GetCount(), c.count + 1);
        EXPECT_EQ(labels.GetLabel(c.count).GetText().GetSTDString(), std::to_string(c.count));
        EXPECT_EQ(labels.GetLabel(c.count).Position, 1.0);
    }
}

TEST_F(OscillatorEditorTest, HelpAppendsTheSharedTextOnlyToAnOwnText)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    EXPECT_TRUE(editor.HasHelpInfo());
    MXmlItem item;
    editor.GetHelpInfo(item);
    const MStringAndHashT<24> attribute{MStringT<60>(MControl::HelpInfoInstanceAttribute)};
    ASSERT_TRUE(item.HasAttribute(attribute));
    // An absent attribute would return the fallback "unset", so an empty result means the
    // attribute is there and holds no text.
    EXPECT_TRUE(item.GetAttribute(attribute, MStringT<60>("unset")).IsEmpty());
    editor.SetHelpMessage("The modulator.");
    editor.GetHelpInfo(item);
    // rfind with start 0 finds the text at the very beginning or not at all, so this checks that
    // the editor's own text comes first and leaves open what follows it.
    EXPECT_EQ(item.GetAttribute(attribute, MStringT<60>()).GetSTDString().rfind("The modulator.", 0), 0u);
}

// The help windows of the editor (with a text of its own) and of its mode panels show the manual
// texts, the shared presets text expanded in place of its reference.
TEST_F(OscillatorEditorTest, HelpShowsTheManualTextsWithReferencesExpanded)
{
    // Each key must have its text in the documentation, otherwise the comparisons below would fail
    // for a reason that is harder to see.
    for (const char* key :
         {"F_SignalGenerator", "F_SignalGenerator_Normal", "F_SignalGenerator_Harmonics", "F_Expressions"})
        EXPECT_FALSE(MGlobalsInstance().LoadDocumentation(MStringT<60>(key)).IsEmpty()) << key;
    MOscillatorEditor& editor = ShowOscillatorEditor();
    editor.SetHelpMessage("The modulator.");
    const std::string body = module.GetHelpBody(MHelpReason::Key, editor).GetSTDString();
    // The editor's own message runs straight into the manual's text with nothing between them, so
    // the search string spans the joint.
    EXPECT_NE(body.find("The modulator.<name>Signal generator</name> creates one period"), std::string::npos)
        << body;

    const struct
    {
        MControl* panel;
        const char* text;
    } panels[] = {{editor.NormalPanel, "<name>Normal mode</name> builds the shape"},
                  {editor.HarmonicsPanel, "<name>Harmonics mode</name> builds the waveform"}};
    for (const auto& p : panels) {
        SCOPED_TRACE(p.text);
        const std::string help = module.GetHelpBody(MHelpReason::Key, *p.panel).GetSTDString();
        EXPECT_NE(help.find(p.text), std::string::npos) << help;
        EXPECT_NE(help.find("<name><img icon=presets> Presets</name> button lets you choose a preset"),
                  std::string::npos);
        // References are written with triple braces, so a leftover "{{{" means that one was not
        // expanded.
        EXPECT_EQ(help.find("{{{"), std::string::npos);
    }
}

// The shape buttons' masks come from the editors' resource library by name and hold the pixels of
// the oscillator's shapes drawn now.
TEST_F(OscillatorEditorTest, ShapeMasksAreTheResourcesDrawnFromTheOscillatorsShapes)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    // The order must match OscillatorShapeMasks::kEntries, because the loop pairs icon i with
    // entry i.
    const MAlphaMask* icons[] = {&editor.SineIcon, &editor.RectangleIcon, &editor.TriangleIcon,
                                 &editor.SawIcon};
    // Copies the mask, one byte per pixel, into a string with an explicit length, so zero bytes do
    // not end the comparison early.
    const auto bytes = [](const MAlphaMask& mask) {
        return std::string(reinterpret_cast<const char*>(mask.GetData()),
                           static_cast<size_t>(mask.GetWidth() * mask.GetHeight()));
    };
    OscillatorShapeMasks::Library masks;
    for (int i = 0; i < 4; ++i) {
        const OscillatorShapeMasks::Entry& entry = OscillatorShapeMasks::kEntries[i];
        SCOPED_TRACE(entry.Name);
        EXPECT_TRUE(masks.Exists(entry.Name));
        MAlphaMask drawn;
        OscillatorShapeMasks::Draw(drawn, static_cast<int>(*entry.Shape));
        // The sizes are asserted before the bytes: masks of 2 x 6 and 3 x 4 pixels would both give
        // 12 bytes.
        ASSERT_EQ(icons[i]->GetWidth(), drawn.GetWidth());
        ASSERT_EQ(icons[i]->GetHeight(), drawn.GetHeight());
        EXPECT_EQ(bytes(*icons[i]), bytes(drawn));
    }
    MAlphaMask missing;
    // A name that is not in the library must throw rather than leave an empty mask, which would
    // show up only as a blank button.
    EXPECT_THROW(masks.Load(missing, "OscShapeNoise"), MException);
}

TEST_F(OscillatorEditorTest, DocumentationLeavesTheOscillatorInNormalModeWithHarmonics)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    // Fills the editor with settings worth showing in the manual. They are checked before the
    // walk, which goes through the modes and could change what the oscillator holds.
    editor.PrepareGenerateDoc();
    EXPECT_EQ(editor.Oscillator->EditedNormalParameters.EnvelopeDepth, 0.25);
    EXPECT_EQ(editor.Oscillator->EditedNormalParameters.StepDepth, 0.25);
    EXPECT_EQ(editor.Oscillator->EditedNormalParameters.Smoothness, 0.5);
    // The flag is shared by the whole program, so the old value is kept here and put back after
    // the walk for the tests that follow.
    const int saved = MWindows::EnableDocumentation;
    MWindows::EnableDocumentation = 1;
    // The manual's walk over the editor's window, as the documentation command runs it.
    const std::string images = std::string(std::getenv("TEST_TMPDIR")) + "/oscillator-doc-images";
    std::filesystem::create_directories(images);
    // The page is written to memory, where its size is enough to show that something was produced.
    // The images go to the folder made above.
    MMemoryStream page;
    MDocumentationContext context;
    context.Output = &page;
    context.ImagesPath = MStringT<60>(images.c_str());
    editor.Window->GenerateDocWindow(context, MStringT<60>(), 1);
    MWindows::EnableDocumentation = saved;
    EXPECT_GT(page.GetSize(), 0);
    // The walk has to leave the editor in Normal mode with the matching panel, even though it also
    // covers the harmonics.
    EXPECT_EQ(editor.Oscillator->Mode, MOscillatorMode::Normal);
    EXPECT_TRUE(editor.NormalPanel->IsVisibleButMayBeEmpty(0));
    EXPECT_FALSE(editor.HarmonicsPanel->IsVisibleButMayBeEmpty(0));
    // The largest magnitude shows that there are harmonics to picture. An empty set would leave
    // the peak at 0.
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
    // The numbers are the oscillator's shape values, the same that the shape menu uses: 13 is the
    // saw in both.
    for (const Case c : {Case{"sin", 5}, Case{"tri", 1}, Case{"rect", 11}, Case{"saw", 13}}) {
        SCOPED_TRACE(c.id);
        MControl& button = Child(editor, c.id);
        EXPECT_EQ(TagOf(button), c.shape);
        // Read anew for each button, so that a press which raises the shape event twice, or not at
        // all, is caught at the button that did it.
        const int shapes = log.Shapes;
        Press(button);
        EXPECT_EQ(editor.Oscillator->EditedNormalParameters.Value, c.shape);
        // The rendered copy must already hold the new shape, so a press is heard without any
        // further step.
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
    // The zoom starts in the phases graph, since the magnitudes graph has its own horizontal zoom
    // bar hidden.
    phases.ZoomerX->ZoomIn(1, 1);
    // The zoom reaches the oscillator and the other graph once the queue has been emptied.
    Drain();
    // The oscillator keeps the zoomed range itself. A width below 1 shows that it really became
    // narrower, because two graphs that had both ignored the zoom would also be equal below.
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

    // Taken before both presses, so the last check needs at least two notices: one for picking the
    // saw and one or more for the conversion.
    const int changes = log.Changes;
    Press(Child(editor, "saw"));
    Press(*editor.ConvertButton);
    EXPECT_EQ(editor.Oscillator->Mode, MOscillatorMode::Harmonics);
    // The saw was picked first so that the converted spectrum has a clear level at index 1.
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
    // The second press just hides the Advanced window. The pointer stays the same through hiding
    // and showing, so the window is kept and not built again.
    Press(advanced);
    EXPECT_EQ(editor.GetWindow(MOscillatorEditor::AdvancedWindow), first);
    EXPECT_FALSE(editor.IsWindowShown(MOscillatorEditor::AdvancedWindow));
    Press(advanced);
    EXPECT_EQ(editor.GetWindow(MOscillatorEditor::AdvancedWindow), first);
    EXPECT_TRUE(editor.IsWindowShown(MOscillatorEditor::AdvancedWindow));

    // The step window: shown, its button closes and destroys it; hidden, a new one is built.
    MControl& editStep = Child(Child(editor, "Step"), "edit");
    // "edit" is looked up inside "Step" because the "Custom" part has a button with the same id.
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
    // Hidden directly and not by its button, which would destroy it. This leaves a window that
    // exists but is not shown.
    built->Hide();
    Press(editStep);
    // The address is not compared with the old one, since a new window may be placed in the memory
    // just freed. After the press, built must no longer be used.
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
    // Deletes the window from outside, past the editor's own button. The editor has to notice this
    // and forget its pointer, or it would delete the window a second time when it is destroyed.
    delete editor.GetWindow(MOscillatorEditor::StepWindow);
    EXPECT_EQ(editor.GetWindow(MOscillatorEditor::StepWindow), nullptr);
    // The editor goes with the other windows open (clean under the address sanitizer).
    windows.clear();
    // Notices still queued when the editor went are delivered now, and they must not reach the
    // destroyed controls.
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
    // The cast gives null both when nothing has popped up and when the popup is not a menu, so
    // either passes.
    EXPECT_EQ(dynamic_cast<MMenu*>(module.GetCurrentPopup()), nullptr);

    system->AdvanceClock(600);
    // The mouse has not moved since the first click, so the same point of the viewer is clicked,
    // this time without Ctrl.
    system->Click(MEventTranslator::RightButton);
    Drain();
    auto* menu = dynamic_cast<MMenu*>(module.GetCurrentPopup());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetList().GetCount(), 16);
    EXPECT_EQ(menu->GetColumnCount(), 4);
    EXPECT_EQ(menu->GetItem(13)->Content.GetText().GetSTDString(), "Saw");
    ASSERT_TRUE(editor.ShapePictures[0]);
    EXPECT_EQ(editor.ShapePictures[0]->GetSize(), (MVector2DT<int>{61, 41}));
    // Kept to show that the second menu uses the same bitmap: an equal pointer means the pictures
    // were not drawn again.
    MBitmap* picture = editor.ShapePictures[0].get();

    // A double click on the Shape knob opens the menu again, over the same pictures.
    module.SetCurrentPopup(nullptr);
    system->AdvanceClock(600);
    system->MoveMouseTo(*editor.ShapeKnob);
    system->DoubleClick();
    Drain();
    auto* again = dynamic_cast<MMenu*>(module.GetCurrentPopup());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetList().GetCount(), 16);
    EXPECT_EQ(editor.ShapePictures[0].get(), picture);
}

TEST_F(OscillatorEditorTest, TheMenuSetsOnlyItsSixteenShapes)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    MOnNotifyParams choice;
    // The choice is passed to the handler directly, without opening the menu, which also allows
    // ids that no menu item has.
    choice.value = 13;
    editor.OnContextMenuHandler(choice);
    EXPECT_EQ(editor.Oscillator->EditedNormalParameters.Value, 13.0);
    // The knob's value has to follow as well, or it would go on showing the old shape.
    EXPECT_EQ(editor.ShapeValue->Get(), 13.0);
    EXPECT_EQ(editor.Oscillator->NormalParameters.Value, 13.0);
    // Valid ids run from 0 to 15, so 16 is the first one past the end and -1 the first one below.
    // The shape stays at 13 for each of them.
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
    // Ctrl is held for the first press alone. It must be up again before the second, which is
    // expected to draw a new seed.
    system->SetModifiers(true, false, false);
    Press(random);
    system->SetModifiers(false, false, false);
    EXPECT_EQ(editor.Oscillator->Generator.Seed, seed);
    Press(random);
    EXPECT_NE(editor.Oscillator->Generator.Seed, seed);
}

TEST_F(OscillatorEditorTest, TheSoundFollowsRandomAndTheFirstBarDrawnAfterIt)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    MOscillator& o = *editor.Oscillator;
    Press(*editor.HarmonicsButton);
    // Renders the edited settings into a buffer of their own and compares that with the cycle in
    // use. Cycle has one extra sample in front, so sample i of the buffer is held at i + 1. The
    // largest difference is reported together with the step it followed.
    const auto expectRenderedAsEdited = [&](const char* when) {
        std::vector<float> edited(8192);
        o.RenderEdited(edited.data());
        float worst = 0;
        for (int i = 0; i < 8192; ++i)
            worst = std::max(worst, std::abs(edited[i] - o.Cycle[i + 1]));
        EXPECT_LT(worst, 1e-6f) << when;
    };
    Press(Child(editor, "Random"));
    expectRenderedAsEdited("after Random");

    // Bar 3 of the magnitudes drawn up to 0.9 with the mouse.
    MGraphEditor& magnitudes = *editor.Harmonics->MagnitudesEditor;
    const MRectT<int>& plot = magnitudes.PlotArea;
    const int count = o.Generator.Count;
    // The middle of bar 3 inside the plot's one-pixel edge. With 32 bars that is 3.5 / 32, about
    // 11 percent of the width.
    const int x = plot.left + 1 + static_cast<int>((3 + 0.5) * (plot.right - 1 - plot.left) / count);
    const MBarGraphHarmonics& graph = editor.Harmonics->Magnitudes;
    const auto yOf = [&](double value) { return static_cast<int>(std::lround(graph.YToPixel(value))); };
    DragIn(magnitudes, {x, yOf(0.5)}, {x, yOf(0.9)}, false, false, false);
    // The mouse works in whole pixels, so the drawn level can only come close to 0.9. The rendered
    // copy, in contrast, must equal the edited one exactly.
    EXPECT_NEAR(o.EditedHarmonicsParameters.Magnitudes[3], 0.9, 0.02);
    EXPECT_EQ(o.HarmonicsParameters.Magnitudes[3], o.EditedHarmonicsParameters.Magnitudes[3]);
    expectRenderedAsEdited("after the first bar");
}

// --- Pictures ----------------------------------------------------------------------------------------

TEST_F(OscillatorEditorTest, GoldenPicturesOfBothModes)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    // Set before the first picture, so the marker at 0.3 is part of the golden image.
    editor.Oscillator->HighlightPosition = 0.3;
    ExpectGoldenBitmap(WindowShot(*editor.Window), "tests/editors/golden", "oscillator-editor-normal");
    Press(*editor.HarmonicsButton);
    ExpectGoldenBitmap(WindowShot(*editor.Window), "tests/editors/golden", "oscillator-editor-harmonics");
    // The graphs' names stand upright, one width, so both graphs start at one column.
    MControl& level = Child(*editor.Harmonics->MagnitudesEditor, "GraphName");
    MControl& phase = Child(*editor.Harmonics->PhasesEditor, "GraphName");
    // An upright name is taller than it is wide. Equal widths matter because a wider name would
    // push its graph to the right of the other.
    EXPECT_LT(level.Size.x, level.Size.y);
    EXPECT_EQ(level.Size.x, phase.Size.x);
}

TEST_F(OscillatorEditorTest, GoldenPictureOfTheShapeMenu)
{
    MOscillatorEditor& editor = ShowOscillatorEditor();
    system->AdvanceClock(600);
    // A fixed point in the viewer makes the menu open at the same place in each run.
    system->MoveMouseTo(*editor.Viewer, {10, 10});
    system->Click(MEventTranslator::RightButton);
    Drain();
    auto* menu = dynamic_cast<MMenu*>(module.GetCurrentPopup());
    ASSERT_NE(menu, nullptr);
    ExpectGoldenBitmap(WindowShot(*menu), "tests/editors/golden", "oscillator-shape-menu");
    // Index 13 is the saw's menu id. Comparing this one picture separately tells a change in the
    // drawn shape from a change in the menu around it.
    ExpectGoldenBitmap(*editor.ShapePictures[13], "tests/editors/golden", "oscillator-shape-saw");
}

TEST_F(OscillatorEditorTest, AnEditorFromADefinitionIsTurnedPressedAndDestroyedWithItsWindowsOpen)
{
    // Makes the element name "signalgeneratoreditor" known, so it has to run before CreateChildren
    // reads the definition.
    MOscillatorEditor::Install();
    windows.push_back(std::make_unique<MControl>(module.GetDesktop(), "defined"));
    MControl& w = *windows.back();
    // Without centring, the position set next holds, and the window does not depend on the size of
    // the screen.
    w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
    w.Position = {20, 20};
    w.Size = {600, 340};
    MXmlItem definition("panel");
    definition.AddSubItem(MStringT<60>("signalgeneratoreditor"))
        .SetAttribute(MStringAndHashT<24>(MStringT<60>("id")),
                      MXmlStore::ToVariant(MStringT<60>("modulator")));
    new MLayoutTop(w);
    MCreateControlXmlLoader().CreateChildren(w, definition, 1);
    // Found by the id given in the definition. The cast also proves that the element produced the
    // real editor and not a plain control.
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
    // The rendered copy equals the edited one after the wheel alone, with no other command in
    // between.
    EXPECT_EQ(osc.NormalParameters.EnvelopeDepth, osc.EditedNormalParameters.EnvelopeDepth);
    const int changes = log.Changes;
    EXPECT_GT(changes, 0);

    Press(Child(*editor, "rect"));
    EXPECT_EQ(osc.NormalParameters.Value, 11.0);
    // The count was read after the wheel's own notices, so the rise must come from the shape
    // button.
    EXPECT_GT(log.Changes, changes);
    // The rendered cycle is the rectangle's, blended with the custom shape.
    EXPECT_GT(MOscillator::GetPeak(osc.GetCycle(), MOscillator::kCycle), 0.5f);

    Press(Child(*editor, "Advanced"));
    Press(Child(Child(*editor, "Custom"), "edit"));
    Press(Child(Child(*editor, "Step"), "edit"));
    Press(*editor->HarmonicsButton);
    Press(Child(*editor, "Generator"));
    // Goes through every sub-window the editor knows, so a kind of window added later fails here
    // until this test opens it too.
    for (int i = 0; i < MOscillatorEditor::kSubWindowCount; ++i)
        EXPECT_TRUE(editor->IsWindowShown(static_cast<MOscillatorEditor::SubWindow>(i))) << i;
    // Destroys the editor's window while all its sub-windows are still shown. Emptying the queue
    // afterwards delivers whatever was left for them.
    windows.clear();
    Drain();
}

} // namespace
