/*
 * Builds and runs a window that edits a step sequence directly in the caller's memory, so OK has
 * nothing to commit and Cancel has to copy a snapshot back. The count knob, the step graph, the
 * random buttons and the presets work on the same borrowed count and values. Bulk changes to
 * values, count or shapes end in FullUpdate, which rebuilds the oscillator, announces the steps
 * and then fires the window's OnChange. ActualiseAxisRenderer keeps the graph's axes in line with
 * the count, the quantization and the 0% base. Without an oscillator the shape panel, the
 * quantization knob and the random buttons are not built.
 */
#include "editors/MStepSequencerEditor.h"

#include "audio/oscillators/MOscillator.h"
#include "editors/MGraphEditor.h"
#include "editors/MOscillatorEditor.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MPolygon.h"
#include "gui/content/MContent.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MPanel.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MLayoutCorner.h"
#include "gui/layouts/MLayoutGrid.h"
#include "gui/layouts/MLayoutSide.h"
#include "kernel/MArray.h"
#include "kernel/MRand.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr MSet<char> kStepLabelFlags(24);
// The largest uint32_t, used as the divisor that maps a random draw to a fraction of 1.
constexpr uint32_t kRandomMaximum = 4294967295u;

/// The count brought into 2 .. 32.
int StepCountInRange(int count)
{
    // A count of 1 becomes 2 and 40 becomes 32, so loops up to the count stay inside the 32-entry
    // arrays.
    return std::clamp(count, 2, MStepSequencerEditor::kStepCount);
}

// Gives numbered controls distinct ids: base "Type" with index 3 becomes "Type3".
MStringT<60> StepIndexedName(const char* base, int index)
{
    MStringT<60> name(base);
    MStringT<60> number;
    number.InitializeInt(index, 10, 0, u' ');
    name << number;
    return name;
}

uint32_t NextRandom()
{
    return MRandT<MRandBase, unsigned int>::Global().Next();
}

} // namespace

// --- MValueIntWithSpecialValue0 -------------------------------------------------------------------

MValueIntWithSpecialValue0::MValueIntWithSpecialValue0(const MTypeStorage<int, int>& storage,
                                                       int specialValue, const MStringT<60>& specialText,
                                                       int minimum, int maximum)
    : MValueNumber<int, int, 1, 0>(storage, minimum, maximum), SpecialValue(specialValue),
      SpecialText(specialText)
{}

MValueIntWithSpecialValue0::~MValueIntWithSpecialValue0() = default;

void MValueIntWithSpecialValue0::Bind(int& variable)
{
    // After the switch the old storage is no longer used. The range check then works on the new
    // variable itself: with the range 1 .. 100, a stored 0 is changed to 1 in the owner's data.
    mStorage.Apply(MTypeStorage<int, int>::Binding(&variable));
    EnsureRange();
}

MStringT<60> MValueIntWithSpecialValue0::GetText_() const
{
    if (Get() == SpecialValue)
        return SpecialText;
    return MValueNumber<int, int, 1, 0>::GetText_();
}

MContent MValueIntWithSpecialValue0::GetAvailableValueContent(int index) const
{
    // The sum is made in 64 bits so that a large minimum plus index can't overflow. With minimum 1
    // and special value 1, entry 0 is the one that shows the text.
    if (static_cast<long long>(GetMinimum()) + index == SpecialValue)
        return MContent(SpecialText, kStepLabelFlags);
    const int count = GetAvailableValueCount();
    // Spreads the entries evenly over 0 .. 1: of 100 entries, index 99 gives 1.0. Fewer than two
    // entries would divide by zero, so they use 0.
    const double ratio = count < 2 ? 0.0 : static_cast<double>(index) / (count - 1);
    return GetRatioContent(ratio);
}

// --- Construction ---------------------------------------------------------------------------------

MStepSequencerEditor::MStepSequencerEditor(MControl& parent, const MStringT<60>& id,
                                           const MStringT<60>& caption, int& count, double* values,
                                           MOscillator* oscillator, MOscillatorEditor* oscillatorEditor)
    : MWindow(ModuleRootOf(parent), id),
      CountValue((count = StepCountInRange(count), MTypeStorage<int, int>::Binding(&count)), 2, kStepCount),
      QuantizationValue(MTypeStorage<int, int>::Value(1), 1, "Off", 1, 100), mCount(&count), mValues(values)
{
    MControl& root = ModuleRootOf(parent);
    // A parent that is itself the module root is passed as null rather than as the parent control.
    MakeWindow(&parent == &root ? nullptr : &parent, caption, 1, {0, 0}, {1, 1}, 0, 0);
    CountValue.SetIncrements(1, 10);
    StepAxis.Initialize(0, 10, 1);
    PercentAxis.Initialize(0, 100, 20);
    Graph.Minimum = -1;
    Graph.Maximum = 1;

    SetFlag2(MControlFlags2::SaveSubControlState, false);
    SetCaptionType(MCaptionType::Normal);
    CaptionButtons |= 8;

    if (oscillator != nullptr) {
        // A step drawn in the graph is passed straight on to the oscillator's value event, which
        // is why OnGraphChange has no need to announce it again.
        Graph.OnChange.AddAvoidDuplicates(&oscillator->OnStepValueChange, &MOscillator::ItemEvent::OnEvent);
        oscillator->OnActualiseStepSequencer.Add(this, &MControl::OnPerformActualise);
    }
    Graph.Oscillator = oscillator;
    Graph.OscillatorEditor = oscillatorEditor;
    Graph.Count = &count;
    Graph.Values = values;

    // The snapshot for Cancel is taken before any control can edit. It holds all 32 values, not
    // just the active ones, because a raised count makes later steps editable too. The count was
    // already clamped in the initializer list, so the saved one is in range.
    std::copy(values, values + kStepCount, SavedValues);
    SavedCount = count;
    if (oscillator != nullptr)
        std::copy(std::begin(oscillator->Normal.Types), std::end(oscillator->Normal.Types), SavedShapes);
    Graph.OnChange.AddAvoidDuplicates(this, &MStepSequencerEditor::OnGraphChange);

    if (oscillator != nullptr) {
        // The button stores only 0 and 1, so the oscillator's bool can be its on/off byte.
        auto base = std::make_unique<MCaptionButton>(
            "StepBaseLowest", MContent("Base on 0%", kStepLabelFlags), 1,
            MTypeStorage<char, char>::Binding(reinterpret_cast<char*>(&oscillator->Normal.StepBaseLowest)));
        base->OnClick.Add(this, &MStepSequencerEditor::OnStepBaseLowest);
        // Ownership of the button passes to the window here.
        AddUserCaptionButton(base.release());
    }

    GraphEditor = new MGraphEditor(*this, "graph");
    GraphEditor->AddGraph(Graph, 1);
    GraphEditor->MinClientSize = {300, 200};
    GraphEditor->SetOption(MGraphEditor::ZoomX, false);
    GraphEditor->ActualiseState();
    GraphEditor->SetOption(MGraphEditor::ZoomY, false);
    GraphEditor->ActualiseState();
    SetClientLayout(GraphEditor);

    // Only Cancel gets a handler: edits are already in the caller's memory when OK is pressed.
    MButton* cancel = CreateOkCancelButtons(0, nullptr, MContent(), MContent());
    cancel->OnButtonClick.Add(this, &MStepSequencerEditor::OnCancel);

    Presets.Initialize(*this, "MStepSequence", nullptr, MStringT<60>());
    Presets.CreateCaptionButtonRandom(*this, 1, 1);
    Presets.CreateCaptionButton(*this, 1, 0, 1, 1);
    Presets.CreateCaptionButtonsCopyPaste(*this);

    if (oscillator != nullptr)
        BuildShapePanel();
    // Must come before the axis refresh below, which reads the quantization that BuildKnobs binds
    // to the oscillator.
    BuildKnobs(oscillator);
    if (oscillator != nullptr)
        BuildRandomButtons();
    ActualiseAxisRenderer();
}

MStepSequencerEditor::~MStepSequencerEditor()
{
    // The axes die before the editor, which the control tree deletes after this body.
    if (GraphEditor != nullptr) {
        GraphEditor->AxisRendererX = nullptr;
        GraphEditor->AxisRendererY = nullptr;
    }
}

// Plots one shape table as a filled area with an outline on top. The window's current style
// supplies the colour, and BuildShapePanel keeps the result in ShapeIcons.
std::unique_ptr<MBitmap> MStepSequencerEditor::DrawShapeIcon(int index)
{
    constexpr int kSize = 32;
    auto icon = std::make_unique<MBitmap>(MVector2DT<int>{kSize, kSize});
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(this, GetControlState(), &GetWindowStyle(), icon.get());
    const MColor shape = drawer.GetColor(MStdColor::Shape);
    // Alpha 0 makes the background transparent.
    icon->Fill(MColor(shape.Red, shape.Green, shape.Blue, 0));

    // A dim shape colour is brightened until its largest channel is full; any other gives black.
    const int m = std::max({shape.Red, shape.Green, shape.Blue});
    const int g = m < 128 ? 255 : 0;
    // With a largest channel of 100, a channel of 50 becomes 50 * 255 / 100 = 127. Pure black has
    // no channel to scale by, so it turns white instead of dividing by zero.
    const auto channel = [m, g](int c) { return static_cast<uint8_t>(m == 0 ? 255 : c * g / m); };
    const MColor fill(channel(shape.Red), channel(shape.Green), channel(shape.Blue), shape.Alpha);

    const float* table = MOscillator::StepSequencerShapes[index];
    MPolygonT<MVector2DT<double>> outline;
    // The outline starts and ends in the bottom corners, so the left and right edges of the area
    // are drawn as well.
    outline.Add(MVector2DT<double>(0, kSize - 1));
    for (int j = 0; j < kSize; ++j) {
        // Takes every 32nd table entry, so the 32 columns sample entries 0 to 992.
        const float s = table[j * kSize];
        const int t = static_cast<int>(s * 31.0f);
        // Row 0 is the top. A sample of 0.5 gives t = 15 and fills rows 16 to 31. The min and max
        // keep the rectangle's top above its bottom when a sample is negative.
        drawer.FillRectangle({j, std::min(31 - t, 31), j, std::max(31 - t, 31)}, fill, MColorOp::Overlay);
        outline.Add(MVector2DT<double>(j, 31.0 - s * 31.0));
    }
    outline.Add(MVector2DT<double>(kSize - 1, kSize - 1));
    MLineParams line;
    line.Color = MColor(shape.Red, shape.Green, shape.Blue, 255);
    line.Width = 1;
    line.Op = MColorOp::Overlay;
    drawer.PolyLineF(outline, line, {0, 0});
    return icon;
}

// The buttons act as one group because they share Graph.ChosenShape as storage: button i stores i
// when switched on and -1 when switched off. Choosing another shape therefore releases the
// previous one, and releasing the current one leaves no shape chosen.
void MStepSequencerEditor::BuildShapePanel()
{
    auto* panel = new MPanel(*this, "Types", 0);
    (new MLayoutLeft(*this))->Add(*panel);
    auto* column = new MLayoutTop(*panel);
    MLayoutGrid* grid = nullptr;
    for (int i = 0; i < kShapeCount; ++i) {
        if (!ShapeIcons[i])
            ShapeIcons[i] = DrawShapeIcon(i);
        auto* button = new MButton(*panel, StepIndexedName("Type", i), MContent(*ShapeIcons[i], 0));
        button->SetButtonFlag(MButton::Switchable, true);
        button->SetButtonFlag(MButton::Unswitchable, true);
        button->SetSwitchedValue(i);
        button->SetUnswitchedValue(-1);
        button->SetValueStorage(&Graph.ChosenShape);
        button->OnButtonClick.Add(this, &MStepSequencerEditor::OnTypeClick);
        // Shape 0 stands alone above the others. The grid is created in this first pass, so it
        // exists when shapes 1 to 36 are added to it.
        if (i == 0) {
            column->Add(*button);
            grid = new MLayoutGrid(*panel, 4, 0);
        } else {
            grid->Add(*button);
        }
    }
    // No shape is chosen at first, so drawing changes values and leaves the step shapes alone
    // until the user picks one.
    Graph.ChosenShape = -1;
}

void MStepSequencerEditor::BuildKnobs(MOscillator* oscillator)
{
    new MLayoutGrid(*this, oscillator != nullptr ? 4 : 2, 0);
    CountKnob = CreateLabelKnob(MContent("Number of steps", kStepLabelFlags), "Count", &CountValue, 0);
    CountKnob->OnChange.Add(this, &MStepSequencerEditor::OnCountChange);
    if (oscillator == nullptr)
        return;
    // Bound before the knob is created, so the knob is built over the oscillator's own setting.
    // Without an oscillator the value keeps its private storage, which starts at 1, meaning off.
    QuantizationValue.Bind(oscillator->Normal.StepQuantization);
    QuantizationKnob =
        CreateLabelKnob(MContent("Quantization", kStepLabelFlags), "Quantization", &QuantizationValue, 0);
    QuantizationKnob->OnChange.Add(this, &MStepSequencerEditor::OnQuantizationChange);
}

void MStepSequencerEditor::BuildRandomButtons()
{
    new MLayoutOccupyBorder(*this, 0, 8, 0, 0);
    auto* row = new MLayoutTop(*this);
    auto* values =
        new MButton(*this, "RandomValues", MContent("Random values", MStdIcon::Randomize, MSide::Right));
    values->HelpMessage =
        "<name><img icon=randomize> Random values</name> button generates random sequence of "
        "values, but keeps the shape of each step.";
    values->OnButtonClick.Add(this, &MStepSequencerEditor::OnRandomValues);
    row->Add(*values);
    auto* shapes =
        new MButton(*this, "RandomShapes", MContent("Random shapes", MStdIcon::Randomize, MSide::Right));
    shapes->HelpMessage =
        "<name><img icon=randomize> Random shapes</name> button generates random sequence of "
        "shapes, but keeps the values of each step.";
    shapes->OnButtonClick.Add(this, &MStepSequencerEditor::OnRandomTypes);
    row->Add(*shapes);
}

// --- Refreshing -------------------------------------------------------------------------------------

void MStepSequencerEditor::SetValueRange(double minimum, double maximum, double defaultValue)
{
    Graph.Minimum = minimum;
    Graph.Maximum = maximum;
    // The copy in mDefaultValue is needed because ActualiseAxisRenderer writes it back into the
    // graph at each refresh. Existing step values are not moved into the new range.
    Graph.DefaultValue = mDefaultValue = defaultValue;
    GraphEditor->Invalidate();
}

// Call this after the count, the quantization or the 0% base changes, since none of them updates
// the axes by itself. Each axis is detached from the editor before it is rebuilt, so the editor
// never points at a half-filled one.
void MStepSequencerEditor::ActualiseAxisRenderer()
{
    MOscillator* oscillator = Graph.Oscillator;
    const bool fromZero = oscillator != nullptr && oscillator->Normal.StepBaseLowest;
    GraphEditor->AxisRendererX = nullptr;
    // The range ends one past the count: 16 steps run from 1 to 17, which leaves room for the last
    // step's width.
    StepAxis.Initialize(1, *mCount + 1, 1);
    GraphEditor->AxisRendererX = &StepAxis;
    GraphEditor->AxisRendererY = nullptr;
    Graph.DefaultValue = mDefaultValue;
    GraphEditor->RangeMinY = fromZero ? 0 : -1;
    const int q = QuantizationValue.Get();
    // Hands the level count to the graph, which snaps drawn values when it is 2 or more.
    Graph.StepCount = q;
    if (q > 1) {
        LevelAxis.Clear();
        for (int i = 0; i < q; ++i) {
            MStringT<60> text;
            text.InitializeInt(i, 10, 0, u' ');
            // Spaces the labels evenly over 0 .. 1: five levels put 0, 1, 2, 3 and 4 at 0, 0.25,
            // 0.5, 0.75 and 1. The branch requires q above 1, so the divisor is at least 1.
            LevelAxis.Add(i * (1.0 / (q - 1)), MContent(text, kStepLabelFlags));
        }
        GraphEditor->AxisRendererY = &LevelAxis;
    } else {
        PercentAxis.Initialize(fromZero ? 0 : -100, 100, 20);
        GraphEditor->AxisRendererY = &PercentAxis;
    }
    GraphEditor->Invalidate();
}

void MStepSequencerEditor::FullUpdate()
{
    if (MOscillator* oscillator = Graph.Oscillator) {
        oscillator->InitializeByEdited();
        oscillator->InitializeByEdited();
        oscillator->Initialize();
        // Runs after the oscillator is initialized, so listeners see the new state. Both events
        // are fired for each active step because callers may have changed values, shapes or both.
        for (int i = 0; i < *mCount; ++i) {
            MOnItemParams<int> params;
            params.item = i;
            oscillator->OnStepValueChange.ExecuteImmediately(params);
            oscillator->OnStepTypeChange.ExecuteImmediately(params);
        }
    }
    ExecuteOnChangeImmediately();
    GraphEditor->Invalidate();
}

void MStepSequencerEditor::OnGraphChange(MOnItemParams<int>&)
{
    // FullUpdate isn't needed for a single drawn step: the constructor already links the graph's
    // change event to the oscillator.
    ExecuteOnChangeImmediately();
}

// --- Handlers -------------------------------------------------------------------------------------

void MStepSequencerEditor::OnCountChange(MOnNotifyParams&)
{
    // The knob's value is bound to the caller's count, so *mCount already holds the new number.
    ActualiseAxisRenderer();
    FullUpdate();
}

void MStepSequencerEditor::OnStepBaseLowest(MOnItemParams<MCaptionButton*>&)
{
    // The button's storage is the oscillator's own flag. The axis refresh reads that flag to
    // choose the lowest level.
    ActualiseAxisRenderer();
    FullUpdate();
}

void MStepSequencerEditor::OnQuantizationChange(MOnNotifyParams&)
{
    // Existing values are not snapped again; the new level count applies to later drawing and
    // random values.
    ActualiseAxisRenderer();
}

void MStepSequencerEditor::OnTypeClick(MOnClickParams&)
{
    // The shape buttons share one storage, so a click can change the look of a button other than
    // the one clicked. The whole window is repainted for that reason.
    Invalidate();
}

void MStepSequencerEditor::OnRandomValues(MOnClickParams&)
{
    const int q = QuantizationValue.Get();
    for (int i = 0; i < *mCount; ++i) {
        uint32_t r = NextRandom();
        // Folding the largest draw to 0 keeps the fraction below 1.
        if (r == kRandomMaximum)
            r = 0;
        if (q >= 2) {
            // Picks a level k from 0 to q - 1, then maps it to -1 .. 1. With q = 5 and a fraction
            // of 0.7, k is 3 and the value is 2 * 3 / 4 - 1 = 0.5.
            const double k = std::nearbyint(r / static_cast<double>(kRandomMaximum) * (q - 1));
            mValues[i] = static_cast<float>(2 * k / (q - 1)) - 1.0;
        } else {
            // A draw of 0 gives -1 and the largest ones come close to 1. Values pass through
            // float, as they do in the graph's SetItem.
            mValues[i] = static_cast<float>(r * 2.0 / kRandomMaximum - 1);
        }
    }
    FullUpdate();
}

void MStepSequencerEditor::OnRandomTypes(MOnClickParams&)
{
    MOscillator* oscillator = Graph.Oscillator;
    if (oscillator == nullptr)
        return;
    // Writes the shapes directly, without using or changing the shape chosen in the panel.
    for (int i = 0; i < *mCount; ++i)
        oscillator->Normal.Types[i] = static_cast<int32_t>(NextRandom() % kShapeCount);
    FullUpdate();
}

void MStepSequencerEditor::OnCancel(MOnClickParams&)
{
    // Restores the caller's memory in place; FullUpdate then makes the oscillator and the owner
    // take up the restored steps.
    std::copy(std::begin(SavedValues), std::end(SavedValues), mValues);
    *mCount = SavedCount;
    if (MOscillator* oscillator = Graph.Oscillator)
        std::copy(std::begin(SavedShapes), std::end(SavedShapes), oscillator->Normal.Types);
    FullUpdate();
}

// --- Presets --------------------------------------------------------------------------------------

bool MStepSequencerEditor::SavePreset(MXmlItem& item, int index, MControl* control, char quiet,
                                      const MStringT<60>& name)
{
    // If the base class declines, nothing of the sequence is written.
    if (!MPresetBase::SavePreset(item, index, control, quiet, name))
        return false;
    MXmlStore store(item, MXmlStore::kStoring);
    int count = *mCount;
    store.StoreValue("Count", count);
    int quantization = QuantizationValue.Get();
    if (quantization != 1)
        store.StoreValue("Quantization", quantization);
    // All 32 values are stored, even those past the count, so they return when the count is raised
    // after loading.
    MArray<double, kStepCount, 0> values;
    std::copy(mValues, mValues + kStepCount, values.begin());
    store.StoreArrayOfTypes(values, "Item", 0);
    if (MOscillator* oscillator = Graph.Oscillator) {
        MArray<int32_t, kStepCount, 0> types;
        std::copy(std::begin(oscillator->Normal.Types), std::end(oscillator->Normal.Types), types.begin());
        // Unlike the values, shapes are stored just for the active steps.
        store.StoreArrayOfTypesWithCount(types, StepCountInRange(count), "Types", 0, 0);
    }
    return true;
}

bool MStepSequencerEditor::LoadPreset(MXmlItem& item, MControl*)
{
    MXmlStore store(item, 0);
    // A stored count outside 2 .. 32 would divide by zero or walk past the 32 values.
    int count = *mCount;
    store.StoreValue("Count", count);
    *mCount = StepCountInRange(count);
    // SavePreset leaves out a quantization of 1, so a missing entry has to read as 1.
    int quantization = 1;
    store.StoreValue("Quantization", quantization, 1);
    QuantizationValue.Set(quantization);
    MArray<double, kStepCount, 0> values;
    store.StoreArrayOfTypes(values, "Item", 0);
    for (int i = 0; i < kStepCount; ++i)
        mValues[i] = std::isfinite(values[i]) ? values[i] : 0.0;
    if (MOscillator* oscillator = Graph.Oscillator) {
        MArray<int32_t, kStepCount, 0> types;
        // Uses the clamped count, so *mCount must be set first. Steps past it keep the shapes they
        // had.
        store.StoreArrayOfTypesWithCount(types, *mCount, "Types", 0, 0);
        for (int i = 0; i < *mCount; ++i)
            oscillator->Normal.Types[i] = std::clamp<int32_t>(types[i], 0, kShapeCount - 1);
    }
    FullUpdate();
    ActualiseAxisRenderer();
    // The count was written directly to the caller's variable, not through the knob, so the knob
    // has to be told to refresh.
    CountKnob->Actualise();
    return true;
}

// --- The oscillator's window ----------------------------------------------------------------------

MOscillatorStepSequencerEditor::MOscillatorStepSequencerEditor(MControl& parent, MOscillator& oscillator,
                                                               MOscillatorEditor* editor)
    : MStepSequencerEditor(parent, "SignalGenerator_StepSequencer", "Step sequencer",
                           oscillator.Normal.StepItemCount, oscillator.EditedNormalParameters.Item,
                           &oscillator, editor)
{
    SetHelpMessage(
        "<name>Signal generator step sequencer editor</name> controls the step sequencer shape. You can have "
        "various numbers of steps each with a different value and shape. Note that for classic rectangular "
        "shapes the output can be very rough, hence it may be worth considering using "
        "<reference>Smoothness</reference> parameter to smooth out the resulting shape. This will use "
        "additional CPU power of course, but that should be negligible unless you modulate any of the signal "
        "generator parameters.");
}

// The editor must already have an oscillator, because the pointer is dereferenced to make the
// reference passed on.
MOscillatorStepSequencerEditor::MOscillatorStepSequencerEditor(MOscillatorEditor& editor)
    : MOscillatorStepSequencerEditor(editor, *editor.Oscillator, &editor)
{}

MOscillatorStepSequencerEditor::~MOscillatorStepSequencerEditor() = default;
