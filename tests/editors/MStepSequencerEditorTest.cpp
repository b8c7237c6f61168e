// The step sequencer window on the headless window system with the built-in style: its count and
// quantization, "Base on 0%", random values and shapes, presets of any form, OK and Cancel run
// modally by a script, the step graph's editing and curve, and golden pictures.

#include "editors/MStepSequencerEditor.h"

#include "audio/oscillators/MOscillator.h"
#include "editors/MGraphEditor.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/style/MTexturedStyle.h"
#include "kernel/MRand.h"
#include "tests/editors/GraphEditorFixture.h"
#include "tests/graphics/GoldenBitmap.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "tests/io/TestSandbox.h"
#include "tests/presets/TestPresets.h"
#include "xml/MXmlItem.h"

#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace {

// Runs the step sequencer window over plain steps or an oscillator's, and checks the stored count,
// values and shapes as well as the pixels drawn. Open picks the storage and points `v` and `n` at
// it, so the tests and the window work on the same memory. Open comes first, and ShowWindow or
// DoModal must follow before a test draws or clicks. DrawStep turns a step and a value into mouse
// input through StepPoint, while other tests call the window's handlers directly. StepChangeLog
// records the notifications that result.
struct StepChangeLog : MEventTarget
{
    void OnChange(MOnNotifyParams&) { ++Changes; }
    void OnType(MOnItemParams<int>& params) { Types.push_back(params.item); }
    int Changes = 0;
    std::vector<int> Types;
};

// Searches depth first, testing a control before its children, so the first match in that order
// wins. The result is null when no control has the ID.
MControl* FindById(MControl& control, const char* id)
{
    if (control.ID.GetSTDString() == id)
        return &control;
    for (MControl* child : control.Children)
        if (MControl* found = FindById(*child, id))
            return found;
    return nullptr;
}

/// The window's button that ends it with value (OK and Cancel carry no name).
MControl& ModalButton(MControl& window, int value)
{
    // Looks at direct children only, and ends in an exception rather than a null result, so
    // callers can use the reference at once.
    for (MControl* child : window.Children)
        if (auto* button = dynamic_cast<MButton*>(child); button != nullptr && button->ModalValue == value)
            return *button;
    throw MException("", MStringT<60>("no such button"), 0);
}

class StepSequencerEditorTest : public GraphEditorFixture
{
public:
    /// The style's library and the caches it fills are made once, before pools are watched.
    static void SetUpTestSuite();

protected:
    StepSequencerEditorTest()
    {
        SandboxRoot();
        UseBuiltInTexturedStyle(textured, module);
        // Repeats -0.5, -0.25, 0, 0.25 over all 32 places, so neighbouring steps differ and the
        // numbers are exact in binary.
        for (int i = 0; i < 32; ++i)
            values[i] = (i % 4) * 0.25 - 0.5;
    }
    ~StepSequencerEditorTest() override
    {
        // The window goes while its style and step storage still exist. The default style is then
        // set back to the base fixture's, because `textured` is a member here and dies right after
        // this body.
        window.reset();
        Drain();
        module.SetDefaultStyle(&style);
    }
    /// The envelope menu's window over count and values, or with an oscillator the oscillator's
    /// own window, whose steps then start from count and values and are reached through them.
    MStepSequencerEditor& Open(MOscillator* oscillator)
    {
        if (oscillator == nullptr) {
            window = std::make_unique<MStepSequencerEditor>(module.GetDesktop(), "Steps", "Step sequencer",
                                                            count, values, nullptr, nullptr);
            v = values;
            n = &count;
        } else {
            // All 32 values are copied whatever the count is, and both values and count are in
            // place before the window is built, since its constructor already works on them.
            std::copy(values, values + 32, oscillator->EditedNormalParameters.Item);
            oscillator->Normal.StepItemCount = count;
            window =
                std::make_unique<MOscillatorStepSequencerEditor>(module.GetDesktop(), *oscillator, nullptr);
            // From here `v` and `n` point into the oscillator, so a test that reads `values` or
            // `count` after this branch sees only the starting data.
            v = oscillator->EditedNormalParameters.Item;
            n = &oscillator->Normal.StepItemCount;
        }
        window->OnChange.Add(&changes, &StepChangeLog::OnChange);
        return *window;
    }
    void ShowWindow()
    {
        window->Show();
        system->AdvanceClock(1);
        Drain();
    }
    MBitmap WindowShot()
    {
        // Repaints first, so that state a test changed directly on the graph, without any input,
        // shows in the picture.
        window->Invalidate();
        window->Update();
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(*window, shot));
        shot.Crop({0, 0, window->Size.x - 1, window->Size.y - 1});
        return shot;
    }
    /// The screen point of a graph value at a step's centre.
    MVector2DT<int> StepPoint(int step, double value)
    {
        // With a plot from 0 to 101 and 8 steps, step 2 lies at 1 + int(2.5 * 100 / 8) = 32.
        // Height counts up from the bottom: in a range of -1 to 1 the value 0.5 is the fraction
        // 0.75, so a plot from 0 to 200 gives y = 50. The graph's current range and the count
        // behind `n` are used, so a point must be computed again after either changes.
        MGraphEditor& editor = *window->GraphEditor;
        const MRectT<int>& plot = editor.PlotArea;
        const int x = plot.left + 1 + static_cast<int>((step + 0.5) * (plot.right - 1 - plot.left) / *n);
        const double fraction =
            (value - window->Graph.Minimum) / (window->Graph.Maximum - window->Graph.Minimum);
        const int y = static_cast<int>(std::lround(plot.bottom - fraction * (plot.bottom - plot.top)));
        return {x, y};
    }
    void DrawStep(int step, double value)
    {
        MGraphEditor& editor = *window->GraphEditor;
        // Time passes before the press, so that it stands apart from an earlier click instead of
        // pairing with it as a double click.
        system->AdvanceClock(600);
        system->MoveMouseTo(editor, StepPoint(step, value));
        system->PressButton(MEventTranslator::LeftButton);
        // Moves to the same point with the button held, so the gesture includes a drag event
        // without touching another step.
        system->MoveMouseTo(editor, StepPoint(step, value));
        system->ReleaseButton(MEventTranslator::LeftButton);
        Drain();
    }

    MTexturedStyle textured;
    int count = 8;
    double values[32] = {};
    /// The steps the window edits.
    double* v = values;
    // Switched together with `v` by Open. It points at the live count, which the window may have
    // changed since it was given.
    int* n = &count;
    std::unique_ptr<MStepSequencerEditor> window;
    StepChangeLog changes;
};

void StepSequencerEditorTest::SetUpTestSuite()
{
    // The empty TestBody makes the abstract test class concrete, so a fixture can be built here by
    // hand outside any test.
    struct Warm : StepSequencerEditorTest
    {
        void TestBody() override {}
    } warm;
    MOscillator oscillator;
    // The oscillator's window is opened, shown and painted once, so that what these stages load on
    // first use is already there when the tests start.
    warm.Open(&oscillator);
    warm.ShowWindow();
    warm.WindowShot();
}

TEST_F(StepSequencerEditorTest, TheCountIsBroughtIntoRangeBeforeAnythingElse)
{
    struct Case
    {
        int given, kept;
    };
    // The kept range is 2 to 32, and the cases include the values just outside it, 33 and 1.
    for (const Case c :
         {Case{40, 32}, Case{33, 32}, Case{32, 32}, Case{8, 8}, Case{2, 2}, Case{1, 2}, Case{-7, 2}}) {
        SCOPED_TRACE(c.given);
        count = c.given;
        Open(nullptr);
        // The window holds the fixture's `count` by reference, so the corrected number is visible
        // here and not only inside the window.
        EXPECT_EQ(count, c.kept);
        EXPECT_EQ(window->SavedCount, c.kept);
        // The axis has an entry more than there are steps: 8 steps give 9.
        EXPECT_EQ(window->StepAxis.GetCount(), c.kept + 1);
        window.reset();
    }
}

TEST_F(StepSequencerEditorTest, TheEnvelopeRangeAndBaseSurviveACountChange)
{
    Open(nullptr);
    window->SetValueRange(0.2, 0.9, 0.3);
    // Setting the value and running its handler are separate steps here. The handler is what must
    // rebuild the axis without resetting the range and base set above.
    window->CountValue.Set(12);
    MOnNotifyParams notify;
    window->OnCountChange(notify);
    EXPECT_EQ(window->Graph.DefaultValue, 0.3);
    EXPECT_EQ(window->StepAxis.GetCount(), 13);
    // Drawing maps the plot onto the range; a reset writes the base value.
    ShowWindow();
    // 0.85 is (0.85 - 0.2) / 0.7, about 0.93 of the plot's height. The tolerance below absorbs the
    // rounding to whole pixels.
    DrawStep(4, 0.85);
    EXPECT_NEAR(v[4], 0.85, 0.01);
    window->Graph.EditItem(*window->GraphEditor, 4, window->Graph.DefaultValue);
    // Steps are stored through float precision, so the exact comparison needs 0.3 rounded to
    // float, not the double 0.3.
    EXPECT_EQ(v[4], static_cast<float>(0.3));
}

TEST_F(StepSequencerEditorTest, QuantizationGivesLevelsOnTheAxisAndForRandomValues)
{
    MOscillator oscillator;
    count = 16;
    Open(&oscillator);
    // Quantization 1 reads "Off", on the knob and first in its list of values.
    EXPECT_EQ(window->QuantizationValue.GetText_().GetSTDString(), "Off");
    EXPECT_EQ(window->QuantizationValue.GetAvailableValueContent(0).GetText().GetSTDString(), "Off");
    EXPECT_EQ(window->QuantizationValue.GetAvailableValueContent(1).GetText().GetSTDString(), "2");
    EXPECT_EQ(window->GraphEditor->AxisRendererY, &window->PercentAxis);

    window->QuantizationValue.Set(5);
    MOnNotifyParams notify;
    window->OnQuantizationChange(notify);
    EXPECT_EQ(oscillator.Normal.StepQuantization, 5);
    ASSERT_EQ(window->GraphEditor->AxisRendererY, &window->LevelAxis);
    ASSERT_EQ(window->LevelAxis.GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        // Five levels divide the axis into four gaps, so the positions are 0, 0.25, 0.5, 0.75 and
        // 1, labelled 0 to 4.
        EXPECT_EQ(window->LevelAxis.GetLabel(i).Position, i * 0.25);
        EXPECT_EQ(window->LevelAxis.GetLabel(i).GetText().GetSTDString(), std::to_string(i));
    }
    MOnClickParams click;
    std::set<double> seen;
    // Eight runs over 16 steps give 128 draws for five levels. If the levels are equally likely,
    // the chance that one never turns up is around 2 in a million million.
    for (int run = 0; run < 8; ++run) {
        window->OnRandomValues(click);
        for (int i = 0; i < *n; ++i)
            seen.insert(v[i]);
    }
    // The set must match exactly: a value between levels fails as surely as a level that never
    // appears. The stored values span -1 to 1 although StepBaseLowest starts out true.
    EXPECT_EQ(seen, (std::set<double>{-1, -0.5, 0, 0.5, 1}));
    // Drawn values snap to the same levels.
    EXPECT_EQ(window->Graph.StepCount, 5);
}

TEST_F(StepSequencerEditorTest, BaseOnZeroSwitchesTheValueRangeAndThePercentAxis)
{
    MOscillator oscillator;
    Open(&oscillator);
    ShowWindow();
    MCaptionButton* base = nullptr;
    for (MCaptionButton* button : window->UserCaptionButtons)
        if (button->ID.GetSTDString() == "StepBaseLowest")
            base = button;
    ASSERT_NE(base, nullptr);
    ASSERT_NE(base->ButtonControl, nullptr);
    // Reads the label anew on each call, because its text has to follow the switch.
    const auto firstPercent = [&] { return window->PercentAxis.GetLabel(0).GetText().GetSTDString(); };
    ASSERT_TRUE(oscillator.Normal.StepBaseLowest);
    EXPECT_EQ(window->GraphEditor->RangeMinY, 0);
    EXPECT_EQ(firstPercent(), "0%");
    const int before = changes.Changes;
    ClickOn(*base->ButtonControl);
    Drain();
    EXPECT_FALSE(oscillator.Normal.StepBaseLowest);
    EXPECT_EQ(window->GraphEditor->RangeMinY, -1);
    EXPECT_EQ(firstPercent(), "-100%");
    EXPECT_GT(changes.Changes, before);
    // The second click must undo the first, which shows that the button toggles rather than only
    // switching off.
    ClickOn(*base->ButtonControl);
    Drain();
    EXPECT_TRUE(oscillator.Normal.StepBaseLowest);
    EXPECT_EQ(firstPercent(), "0%");
}

TEST_F(StepSequencerEditorTest, RandomShapesNeedAnOscillator)
{
    MOnClickParams click;
    Open(nullptr);
    window->OnRandomTypes(click);
    // Plain steps have no place for shapes, so the call must do nothing, not even notify.
    EXPECT_EQ(changes.Changes, 0);
    window.reset();

    MOscillator oscillator;
    Open(&oscillator);
    // A fixed state makes the shapes the same on every run, so the check for more than two
    // different ones does not depend on luck.
    MRandT<MRandBase, unsigned int>::Global().SetState(12345);
    window->OnRandomTypes(click);
    EXPECT_EQ(changes.Changes, 1);
    std::set<int> shapes;
    for (int i = 0; i < *n; ++i) {
        EXPECT_GE(oscillator.Normal.Types[i], 0);
        // Valid shapes are 0 to 36.
        EXPECT_LT(oscillator.Normal.Types[i], 37);
        shapes.insert(oscillator.Normal.Types[i]);
    }
    EXPECT_GT(shapes.size(), 2u);
    // Only steps below the count get a shape, and the rest keep their initial 0.
    for (int i = *n; i < 32; ++i)
        EXPECT_EQ(oscillator.Normal.Types[i], 0);
}

TEST_F(StepSequencerEditorTest, PresetsOfAnyFormEndInRange)
{
    struct Case
    {
        const char* xml;
        int count, quantization;
        double item3, item5;
        int type1, type2;
    };
    // Out-of-range input is pulled to the nearest limit: count 2 to 32, quantization 1 to 100,
    // shapes 0 to 36. Thus 40 becomes 32, 500 becomes 100, 99 becomes 36 and -4 becomes 0. Items
    // given as nan or inf end as 0.
    const Case cases[] = {
        {"<p Count='12' Quantization='7' Item3='0.5' Item5='0.25' Types1='4' Types2='36'/>", 12, 7, 0.5, 0.25,
         4, 36},
        // Missing attributes: the count stays, quantization off, items and shapes 0.
        {"<p/>", 8, 1, 0, 0, 0, 0},
        {"<p Count='40' Quantization='500' Types2='99' Types1='-4'/>", 32, 100, 0, 0, 0, 36},
        // Shapes of steps at or beyond the count are not read.
        {"<p Count='0' Quantization='0'/>", 2, 1, 0, 0, 0, 9},
        {"<p Count='-3' Item3='nan' Item5='inf'/>", 2, 1, 0, 0, 0, 9},
        {"<p Count='1'/>", 2, 1, 0, 0, 0, 9},
        // A child element carrying "value" takes precedence over the attribute.
        {"<p Item5='0.5'><Item5 value='-0.75'/><Types2 value='3'/></p>", 8, 1, 0, -0.75, 0, 3},
    };
    MOscillator oscillator;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // Open passes this on to the oscillator, so a preset without a count has 8 to keep,
        // whatever the previous case left.
        count = 8;
        // The 9 marks shapes that loading did not touch. With a count of 2, shape 1 is read as
        // missing and becomes 0, while shape 2 still shows 9.
        for (int32_t& type : oscillator.Normal.Types)
            type = 9;
        Open(&oscillator);
        MXmlItem item;
        ASSERT_NO_THROW(LoadTree(item, c.xml));
        EXPECT_TRUE(window->LoadPreset(item, nullptr));
        EXPECT_EQ(*n, c.count);
        EXPECT_EQ(oscillator.Normal.StepQuantization, c.quantization);
        EXPECT_EQ(v[3], c.item3);
        EXPECT_EQ(v[5], c.item5);
        EXPECT_EQ(oscillator.Normal.Types[1], c.type1);
        EXPECT_EQ(oscillator.Normal.Types[2], c.type2);
        EXPECT_EQ(window->StepAxis.GetCount(), c.count + 1);
        window.reset();
    }
}

TEST_F(StepSequencerEditorTest, APresetWritesOnlyWhatDiffersAndReadsBack)
{
    MOscillator oscillator;
    Open(&oscillator);
    MXmlItem plain;
    ASSERT_TRUE(window->SavePreset(plain, 0, nullptr, 1, "x"));
    // Quantization 1 and all shapes 0: "Count" and the 32 items only.
    EXPECT_EQ(plain.GetAttributes().GetCount(), 33);

    oscillator.Normal.Types[3] = 17;
    oscillator.Normal.Types[20] = 5; // beyond the count: not written
    window->QuantizationValue.Set(4);
    MXmlItem saved;
    ASSERT_TRUE(window->SavePreset(saved, 0, nullptr, 1, "x"));
    // The 33 attributes from before, plus the quantization and the one shape that is not 0 and
    // lies below the count.
    EXPECT_EQ(saved.GetAttributes().GetCount(), 35);
    // The saved value is (6 % 4) * 0.25 - 0.5 = 0. Value, shape and quantization are all changed
    // next, so that equality afterwards can only come from loading.
    const double kept = v[6];
    v[6] = 0.9;
    oscillator.Normal.Types[3] = 0;
    window->QuantizationValue.Set(1);
    ASSERT_TRUE(window->LoadPreset(saved, nullptr));
    EXPECT_EQ(v[6], kept);
    EXPECT_EQ(oscillator.Normal.Types[3], 17);
    EXPECT_EQ(oscillator.Normal.StepQuantization, 4);
}

TEST_F(StepSequencerEditorTest, OkKeepsTheDrawnStepsAndCancelPutsEverythingBack)
{
    // Starts out of range, so that Cancel is seen to restore the corrected 32 and not the 40 that
    // was given.
    count = 40;
    MOscillator oscillator;
    Open(&oscillator);
    // Taken after Open, since Open is what fills the oscillator's steps.
    const std::vector<double> before(v, v + 32);
    const std::vector<int32_t> shapesBefore(std::begin(oscillator.Normal.Types),
                                            std::end(oscillator.Normal.Types));
    // The script is registered before DoModal, because that call returns only once a button has
    // ended the window. The script's last click does that.
    system->DoInModal(
        [&](MWindowSystemHeadless&, MControl&) {
            DrawStep(3, 0.75);
            MOnClickParams click;
            window->OnRandomTypes(click);
            window->QuantizationValue.Set(3);
            window->CountValue.Set(5);
            MOnNotifyParams notify;
            window->OnQuantizationChange(notify);
            window->OnCountChange(notify);
            ClickOn(ModalButton(*window, MModalValue::Cancel));
        },
        "draw, shapes, count, then Cancel");
    EXPECT_EQ(window->DoModal(), MModalValue::Cancel);
    EXPECT_EQ(std::vector<double>(v, v + 32), before);
    EXPECT_EQ(*n, 32);
    EXPECT_EQ(std::vector<int32_t>(std::begin(oscillator.Normal.Types), std::end(oscillator.Normal.Types)),
              shapesBefore);
    // A quantization change made meanwhile stays.
    EXPECT_EQ(oscillator.Normal.StepQuantization, 3);
    window.reset();

    // The second half uses plain steps, so the drawn value can be read directly from `values`.
    count = 8;
    Open(nullptr);
    system->DoInModal(
        [&](MWindowSystemHeadless&, MControl&) {
            DrawStep(2, 0.5);
            ClickOn(ModalButton(*window, MModalValue::Ok));
        },
        "draw, then OK");
    EXPECT_EQ(window->DoModal(), MModalValue::Ok);
    EXPECT_NEAR(values[2], 0.5, 0.02);
    // Holds only if the value survives a round trip through float, which shows that drawing stores
    // at float precision.
    EXPECT_EQ(values[2], static_cast<float>(values[2]));
    EXPECT_GT(changes.Changes, 0);
}

TEST_F(StepSequencerEditorTest, DrawingWithAChosenShapeGivesEveryTouchedStepThatShape)
{
    MOscillator oscillator;
    oscillator.OnStepTypeChange.Add(&changes, &StepChangeLog::OnType);
    Open(&oscillator);
    ShowWindow();
    // Drawing without a chosen shape changes values only.
    DrawStep(1, 0.5);
    EXPECT_TRUE(changes.Types.empty());
    ClickOn(*FindById(*window, "Type5"));
    EXPECT_EQ(window->Graph.ChosenShape, 5);
    // One press followed by a move onto each further step, so steps 2, 3 and 4 belong to a single
    // drag.
    system->AdvanceClock(600);
    system->MoveMouseTo(*window->GraphEditor, StepPoint(2, 0.2));
    system->PressButton(MEventTranslator::LeftButton);
    system->MoveMouseTo(*window->GraphEditor, StepPoint(3, 0.3));
    system->MoveMouseTo(*window->GraphEditor, StepPoint(4, 0.1));
    system->ReleaseButton(MEventTranslator::LeftButton);
    Drain();
    for (const int step : {2, 3, 4})
        EXPECT_EQ(oscillator.Normal.Types[step], 5) << step;
    // Step 1 was drawn before a shape was chosen and must not be changed afterwards.
    EXPECT_EQ(oscillator.Normal.Types[1], 0);
    // Compared as sets, because a drag may report the same step more than once and only the steps
    // touched matter.
    EXPECT_EQ(std::set<int>(changes.Types.begin(), changes.Types.end()), (std::set<int>{2, 3, 4}));
    // Clicking the chosen button again chooses none.
    ClickOn(*FindById(*window, "Type5"));
    EXPECT_EQ(window->Graph.ChosenShape, -1);
}

TEST_F(StepSequencerEditorTest, StepsAtTheTopDrawAFlatCurveFilledDownToZero)
{
    MOscillator oscillator;
    for (int i = 0; i < 32; ++i)
        values[i] = 1;
    // With the range at -1 to 1, the value 0 falls at half the plot's height, which the checks
    // below use as the lower edge of the fill.
    oscillator.Normal.StepBaseLowest = false;
    Open(&oscillator);
    ShowWindow();
    const MBitmap with = WindowShot();
    // Hiding the graph leaves the grid, axes and frame in place, so pixels that differ between the
    // two shots belong to the curve and its fill.
    window->Graph.SetFlags(MGraph::ShownFlag, false);
    const MBitmap without = WindowShot();
    MGraphEditor& editor = *window->GraphEditor;
    const MRectT<int>& plot = editor.PlotArea;
    const int middle = (plot.top + plot.bottom) / 2;
    for (const int x : {plot.left + 3, (plot.left + plot.right) / 2, plot.right - 3}) {
        SCOPED_TRACE(x);
        // Takes coordinates relative to the editor and shifts them by its position, because the
        // shots cover the whole window.
        const auto drawn = [&](int y) {
            const int sx = editor.AbsolutePosition.x + x, sy = editor.AbsolutePosition.y + y;
            return !(with.GetItem(sx, sy) == without.GetItem(sx, sy));
        };
        // The curve at the top, the fill between it and the height of 0, nothing below.
        EXPECT_TRUE(drawn(plot.top + 1));
        // Samples every fifth row and keeps a small distance from the curve and the zero line,
        // where the edge pixels could go either way.
        for (int y = plot.top + 4; y < middle - 1; y += 5)
            EXPECT_TRUE(drawn(y)) << y;
        for (int y = middle + 2; y < plot.bottom; y += 5)
            EXPECT_FALSE(drawn(y)) << y;
    }
}

TEST_F(StepSequencerEditorTest, WindowsLookAsBefore)
{
    Open(nullptr);
    ShowWindow();
    ExpectGoldenBitmap(WindowShot(), "tests/editors/golden", "step-window-plain");
    window.reset();

    MOscillator oscillator;
    const int32_t shapes[8] = {0, 5, 12, 20, 33, 36, 2, 9};
    // Covers the eight steps of the default count. The shapes must be in place before the window
    // is opened and painted.
    std::copy(std::begin(shapes), std::end(shapes), oscillator.Normal.Types);
    oscillator.Normal.StepBaseLowest = false;
    Open(&oscillator);
    ShowWindow();
    ExpectGoldenBitmap(WindowShot(), "tests/editors/golden", "step-window-oscillator");
}

TEST_F(StepSequencerEditorTest, TheStepCurveWithShapesLooksAsBefore)
{
    // The fixture's constructor chose the textured style. This picture shows the graph alone in
    // the base fixture's style, so it must be switched back before the editor is made.
    module.SetDefaultStyle(&style);
    MOscillator oscillator;
    int steps = 6;
    oscillator.Normal.StepItemCount = steps;
    oscillator.Normal.StepBaseLowest = false;
    const int32_t shapes[6] = {1, 7, 14, 21, 28, 35};
    std::copy(std::begin(shapes), std::end(shapes), oscillator.Normal.Types);
    // Gives 1.0, 0.7, 0.4, 0.1, -0.2 and -0.5. The curve crosses zero, which is why the graph's
    // minimum is set to -1 below.
    for (int i = 0; i < steps; ++i)
        oscillator.EditedNormalParameters.Item[i] = 1.0 - i * 0.3;
    MStepSequencerGraph graph;
    // Without the sequencer window the graph is wired by hand. It holds pointers to the
    // oscillator, the values and the local `steps`, so these must stay alive while the editor
    // draws.
    graph.Oscillator = &oscillator;
    graph.Values = oscillator.EditedNormalParameters.Item;
    graph.Count = &steps;
    graph.Minimum = -1;
    MGraphEditor& editor = ShowEditor({360, 160}, [&](MGraphEditor& e) {
        e.Options = 0;
        e.AddGraph(graph, 1);
    });
    editor.ActualiseState();
    ExpectGoldenBitmap(Shot(editor), "tests/editors/golden", "step-curve-shapes");
}

} // namespace
