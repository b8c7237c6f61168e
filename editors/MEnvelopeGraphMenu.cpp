/*
 * Builds the context window of an envelope graph and ties its controls to handler methods of the
 * same class. The constructor turns the envelope and the borrowed Points list into captions, check
 * states and enabled flags, then ends with ExecuteOnChange. A control gets its starting state
 * before its handler is attached, so building the window does not count as an edit.
 * ExecuteOnChange copies the snap boxes into the envelope under its lock, then notifies the
 * graph's listeners and repaints the editor. The destructor takes the controls down before the
 * members they use.
 */
#include "editors/MEnvelopeGraphMenu.h"

#include "editors/MButtonWithInfo.h"
#include "editors/MEditorsDocumentation.h"
#include "editors/MGraphEditor.h"
#include "editors/detail/EnvelopeTypeIcons.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MPanel.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/core/MControlHelpers.h"
#include "gui/layouts/MLayoutGrid.h"
#include "gui/layouts/MLayoutSide.h"
#include "gui/values/MValueEnum.h"
#include "kernel/MException.h"
#include "kernel/MGlobals.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"

#include <memory>

// Ties the three modes' names and their parser to the enum. An explicit specialization has to be
// declared before anything instantiates the template for this type, so it stays above the
// constructor, which creates an MValueEnumT on the same enum.
template <>
struct MEnumInfo<MEnvelopeMode::Enum> : MEnumInfoT<3, MEnvelopeMode::Names, MEnvelopeMode::ParseString, 0>
{};

namespace {

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

// Applied through Text, so buttons, check boxes, caption switches and the mode label share one
// text style; a change here reaches them all.
constexpr char kButtonTextFlags = 24;
// A minimum, not a fixed height: AddCheckBox assigns it to MinClientSize.y.
constexpr int kCheckBoxHeight = 32;
/// The type selector's items: text above the icon.
constexpr char kTypeItemFlags = 9;

const char* const kMenuHelp =
    "<name>Envelope graph menu</name> provides additional features which are used to edit the graph. Open "
    "the menu using right mouse button in the graph. Please note that if you select some points in the "
    "graph, "
    "or click on a point for example, the menu will be different and will cover only those features related "
    "to the selected set of points.";
// Starts with a space because Concat puts it straight behind a name tag: "Snap to grid X" followed
// by " activates the snap to grid feature".
const char* const kSnapHelp = " activates the snap to grid feature. Alternatively you can press "
                              "<control>Alt</control> while dragging a "
                              "point or selection.";
// Shared by the export and import buttons and appended to a finished sentence, hence the leading
// space.
const char* const kCsvHelp =
    " CSV file is a simple text format, which has multiple lines with X and Y coordinates delimited by ';'. "
    "For example: <p>0.275;0.2<p>0.438;0.5<p>0.775;0.67";

MContent Text(const char* text)
{
    return MContent(MStringT<60>(text), MSet<char>(kButtonTextFlags));
}

// Returns a new string, so neither argument has to outlive the call and the shared help constants
// stay unchanged.
MStringT<60> Concat(const char* a, const char* b)
{
    MStringT<60> text(a);
    text << MStringT<60>(b);
    return text;
}

// The check state goes in through the constructor and the caller attaches OnChange afterwards, so
// the initial value is never reported as a change. The window owns the box through the control
// tree; the returned reference is good only until the controls are destroyed.
MCheckBox& AddCheckBox(MControl& window, MLayout& layout, const char* id, const char* caption, bool on)
{
    auto* box = new MCheckBox(window, id, Text(caption), MTypeStorage<char, char>::Value(on ? 1 : 0));
    box->MinClientSize.y = kCheckBoxHeight;
    layout.Add(*box);
    return *box;
}

/// The axis icon button at the left of a snap check box; tag 0 carries the axis.
void AddAxisButton(MEnvelopeGraphMenu& menu, MCheckBox& box, const char* id, MStdIcon::Enum icon, int axis)
{
    // Layout and button are both created on the check box rather than on the menu, which places
    // the icon inside the box's own area.
    auto* layout = new MLayoutLeft(box);
    auto* button = new MButton(box, id, MContent(icon, MSet<unsigned char>()));
    // Both axis buttons share OnUnitsOverride, so this number is what tells the sender's axis
    // apart: 0 for X, 1 for Y.
    button->Tags.Set(0).SetNumber(axis);
    button->OnButtonClick.Add(&menu, &MEnvelopeGraphMenu::OnUnitsOverride);
    layout->Add(*button);
}

// A tool button whose click goes to a member function of the menu. Help is taken as a string
// object so that callers can pass either a literal or a text joined by Concat. The returned
// reference lets callers adjust font and enabled state.
MButton& AddButton(MEnvelopeGraphMenu& menu, MLayout& layout, const char* id, const char* caption,
                   void (MEnvelopeGraphMenu::*handler)(MOnNotifyParams&), const MStringT<60>& help)
{
    auto* button = new MButton(menu, id, Text(caption));
    button->OnButtonClick.Add(&menu, handler);
    button->SetHelpMessage(help);
    layout.Add(*button);
    return *button;
}

MCaptionButton& AddSwitch(MEnvelopeGraphMenu& menu, MPanel& panel, const char* id, const char* caption,
                          bool on, void (MEnvelopeGraphMenu::*handler)(MOnNotifyParams&), const char* help)
{
    // The unique_ptr frees the button if setting the help text or adding the handler throws.
    // Ownership passes to the panel at release.
    auto button = std::make_unique<MCaptionButton>(id, Text(caption), 1, MTypeStorage<char, char>::Value(on));
    button->HelpText = help;
    button->OnClick.Add(&menu, handler);
    // Taken before release, because the unique_ptr is empty afterwards and could no longer supply
    // the reference to return.
    MCaptionButton& added = *button;
    panel.AddUserCaptionButton(button.release());
    return added;
}

// The id doubles as the visible caption, so renaming a panel's id also changes what the user
// reads.
MPanel& AddPanel(MEnvelopeGraphMenu& menu, const char* id)
{
    auto* layout = new MLayoutTop(menu);
    auto* panel = new MPanel(menu, id, 1);
    panel->SetCaption(id, MCaptionType::Normal);
    layout->Add(*panel);
    // Registration here is what lets the constructor enable or disable the point panels with one
    // call. A panel created without this helper would stay enabled in Bells mode.
    menu.PointPanels.Add(panel);
    return *panel;
}

} // namespace

// Envelope is a copy of the graph's pointer and may be null, so reads of it below have a fallback.
// Points is kept as a reference: the caller's list must outlive the window. An exception inside
// the try block does not leave the constructor, so the object counts as constructed and its
// destructor still runs; members that were not reached keep their null defaults.
MEnvelopeGraphMenu::MEnvelopeGraphMenu(MGraphEditor& editor, MEnvelopeGraph& graph,
                                       const MVector2DT<int>& clickPosition,
                                       MPointerList<MEnvelopeItem, 0>& points, char insertOffered)
    : MWindow(MWindowMenu::GetMenuParent(editor), "EnvelopeMenu"), Editor(editor), Envelope(graph.Envelope),
      Graph(graph), Points(points), ClickPosition(clickPosition)
{
    // An editor with the Desktop flag gets a window with no parent window; otherwise the menu is
    // attached to the editor's own window.
    MakeWindow(editor.HasFlag(F::Desktop) ? nullptr : editor.Window, MStringT<60>(), 1, {0, 0}, {1, 1}, 0, 0);
    try {
        SetHelpMessage(kMenuHelp);
        PresetManager.Initialize(graph, this);
        PresetManager.CreateCaptionButtonRandom(*this, 1, 1);
        PresetManager.CreateCaptionButton(*this, 1, 0, 1, 1);
        PresetManager.CreateCaptionButtonsCopyPaste(*this);
        // A loaded preset takes the same route as a change of the mode selector or of the snap and
        // show boxes.
        PresetManager.OnPresetLoaded.Add(this, &MEnvelopeGraphMenu::OnGlobalChange);

        const int count = Points.GetCount();
        for (int i = 0; i < count; ++i)
            if (Points[i]->Has(MEnvelopeItem::Locked))
                ++LockedCount;
        // A missing envelope counts as zero points, which also feeds the insert and clear limits
        // further down.
        const int envelopeCount = Envelope != nullptr ? Envelope->GetCount() : 0;
        // Tested before the single-point case, so the only point of a one-point envelope is titled
        // "Properties of all points". With 3 of 8 points listed the caption reads "Properties of 3
        // points".
        if (count == envelopeCount)
            SetCaption("Properties of all points", MCaptionType::Normal);
        else if (count == 1)
            SetCaption("Point properties", MCaptionType::Normal);
        else
            SetCaption(MStringFormatter("Properties of {0} points").arg(count).GetText(),
                       MCaptionType::Normal);

        ControlType = MControlType::Window;
        CreateCloseButton(MContent());
        // Switches both flags off in a single call.
        SetFlag2(F2::SaveSubControlState | F2::MoveByCaptionOnly, false);

        // Mode: the selector keeps the mode in a value of its own; OnGlobalChange writes it into
        // the envelope under the envelope's lock, since other threads evaluate the mode.
        auto* mode = new MValueEnumT<MEnvelopeMode::Enum>();
        mode->SetAvailableValue(Envelope != nullptr ? Envelope->Mode : 0);
        new MLayoutGrid(*this, 2);
        ModeSelector = new MSelector(*this, "Mode", mode, 1, 0);
        const bool bells = Envelope != nullptr && Envelope->AllowBells;
        // Leaves out the last available value when the envelope does not allow bells. This relies
        // on Bells being the last mode: with three values, the loop adds indices 0 and 1 only. A
        // mode appended after Bells would be the one hidden instead.
        const int modes = mode->GetAvailableValueCount() - (bells ? 0 : 1);
        for (int i = 0; i < modes; ++i)
            ModeSelector->AddItem(mode->GetAvailableValueContent(i));
        // Selects by position in the value list, not by the enum's number; items were added in
        // that same order.
        ModeSelector->SetSelected(MTypeStorage<int, int>::Value(mode->GetIndex()), 0);
        ModeSelector->SetFont(MStdFont::Large1);
        // Attached after SetSelected, so that call cannot reach the handler while the check boxes
        // are still null.
        ModeSelector->OnChange.Add(this, &MEnvelopeGraphMenu::OnGlobalChange);
        CreateLabelForControl<MLabel>(Text("Mode"), *ModeSelector);

        auto* options = new MLayoutTop(*this);
        // Checked only if every listed point is locked: 3 of 3 gives a checked box, 2 of 3 an
        // unchecked one.
        LockedCheck = &AddCheckBox(*this, *options, "Locked", "Locked", LockedCount == count);
        LockedCheck->OnChange.Add(this, &MEnvelopeGraphMenu::OnLockChange);
        LockedCheck->SetHelpMessage(
            "<name>Locked</name> switch makes the selected/all points locked, so they "
            "cannot be moved or changed.");
        const bool snapX = Envelope != nullptr && Envelope->SnapToGridX;
        SnapXCheck = &AddCheckBox(*this, *options, "SnaptogridX", "Snap to grid X", snapX);
        SnapXCheck->OnChange.Add(this, &MEnvelopeGraphMenu::OnGlobalChange);
        SnapXCheck->SetHelpMessage(Concat("<name>Snap to grid X</name>", kSnapHelp));
        // The last argument is the axis number stored in the button's tag; it has to match the
        // check box it sits on.
        AddAxisButton(*this, *SnapXCheck, "SnapX", MStdIcon::SnapHorizontal, 0);
        const bool snapY = Envelope != nullptr && Envelope->SnapToGridY;
        SnapYCheck = &AddCheckBox(*this, *options, "SnaptogridY", "Snap to grid Y", snapY);
        SnapYCheck->OnChange.Add(this, &MEnvelopeGraphMenu::OnGlobalChange);
        SnapYCheck->SetHelpMessage(Concat("<name>Snap to grid Y</name>", kSnapHelp));
        AddAxisButton(*this, *SnapYCheck, "SnapY", MStdIcon::SnapVertical, 1);
        const bool showPoints = Envelope != nullptr && Envelope->ShowEnvPoints;
        ShowPointsCheck = &AddCheckBox(*this, *options, "ShowEnvPoints", "Show points", showPoints);
        ShowPointsCheck->OnChange.Add(this, &MEnvelopeGraphMenu::OnGlobalChange);
        ShowPointsCheck->SetHelpMessage(
            "<name>Show points</name> enables the display of envelope points on the graph.");

        auto* commands = new MLayoutTop(*this);
        // Shown only on the caller's request, whereas the point limit merely greys the button out.
        if (insertOffered != 0) {
            MButton& insert =
                AddButton(*this, *commands, "Insert", "Insert points", &MEnvelopeGraphMenu::OnInsertPoints,
                          "<name>Insert point</name> button creates a point at mouse position.");
            insert.SetFont(MStdFont::Large1);
            // Compares the whole envelope's size, not the selection. At a maximum of 64, a graph
            // with 63 points still offers the button and one with 64 does not.
            insert.SetEnabled(envelopeCount < Graph.MaxPointCount);
        }
        AddButton(*this, *commands, "StepSequencer", "Step sequencer", &MEnvelopeGraphMenu::OnStepSequencer,
                  "<name>Step sequencer</name> button generates the envelope from step sequencer.")
            .SetFont(MStdFont::Large1);
        if (count > 0) {
            MButton& clear =
                AddButton(*this, *commands, "", "Clear points", &MEnvelopeGraphMenu::OnClearPoints,
                          "<name>Clear points</name> button deletes all points.");
            clear.SetFont(MStdFont::Large1);
            // Strictly greater: an envelope already at its minimum has nothing it may lose. Like
            // the insert limit, this uses the count read at the start of the constructor and is
            // not updated here afterwards.
            clear.SetEnabled(envelopeCount > Graph.MinPointCount);
        }

        auto* tools = new MLayoutTop(*this);
        // Two points have none between them to space out, so the tool appears from three upwards.
        if (count >= 3)
            AddButton(*this, *tools, "", "Distribute points", &MEnvelopeGraphMenu::OnDistribute,
                      "<name>Distribute points</name> button makes all points equally spaced.");
        if (count > 0) {
            AddButton(*this, *tools, "", "Randomize", &MEnvelopeGraphMenu::OnRandomize,
                      "<name>Randomize</name> button slightly modifies the Y coordinates.");
            AddButton(*this, *tools, "", "Mirror X", &MEnvelopeGraphMenu::OnInvertX,
                      "<name>Mirror X</name> button inverts the X coordinates of all points.");
            AddButton(*this, *tools, "", "Mirror Y", &MEnvelopeGraphMenu::OnInvertY,
                      "<name>Mirror Y</name> button inverts the Y coordinates of all points.");
        }
        AddButton(
            *this, *tools, "", "Export CSV", &MEnvelopeGraphMenu::OnExportCSV,
            Concat("<name>Export CSV</name> feature lets you export the graph to a CSV file.", kCsvHelp));
        AddButton(
            *this, *tools, "", "Import CSV", &MEnvelopeGraphMenu::OnImportCSV,
            Concat("<name>Import CSV</name> feature lets you select a CSV file and imports the graph points "
                   "from it.",
                   kCsvHelp));
        MStringT<60> expressionHelp(
            "<name>Expression evaluator</name> lets you generate points based on a mathematic formula. The "
            "only "
            "input variable is 'x', so as an example you may write 'ln(x^3 + 1) - sin(x*x)'.<p><p>");
        // The evaluator's function reference is appended to the short help at run time, so a
        // change to that documentation needs no edit here.
        expressionHelp << MGlobalsInstance().LoadDocumentation(MEditorsDocumentation::Expressions);
        AddButton(*this, *tools, "", "Expression evaluator", &MEnvelopeGraphMenu::OnExpression,
                  expressionHelp);
        AddButton(
            *this, *tools, "", "Analyse audio", &MEnvelopeGraphMenu::OnAnalyseAudio,
            "<name>Analyse audio</name> lets you analyse a portion of an audio file at specified intervals, "
            "extract its level envelope and use those levels to construct the graph's curve.");

        // Everything in this block depends on Points[0]. With an empty list the type selector and
        // the four switch pointers stay null, so code using them has to test for that.
        if (count > 0) {
            // Draws every icon before the selector items below are given them. TypeIcons is
            // indexed by type, so it needs room for kCount entries; keep its declared size in step
            // when adding a type.
            for (int type = 0; type < MEnvelopeItemType::kCount; ++type)
                EnvelopeTypeIcons::Draw(TypeIcons[type], type);
            // The panels show the first listed point's settings, even if the others differ: a
            // rectangle first and a line second preselects the rectangle.
            const MEnvelopeItem& first = *Points[0];

            MPanel& curvature = AddPanel(*this, "Curvature");
            auto* typeLayout = new MLayoutTop(curvature);
            // Unlike the mode selector it has no value object behind it, so the selection is set
            // and read through the selector itself.
            TypeSelector = new MSelector(curvature, "Value", nullptr, 0, 0);
            for (int type = 0; type < MEnvelopeItemType::kCount; ++type) {
                MContent item(MStringT<60>(MEnvelopeItemType::Names[type]), TypeIcons[type], MStdColor::Shape,
                              MSide::Top);
                item.MakeWritable().TextFlags = MSet<char>(kTypeItemFlags);
                TypeSelector->AddItem(item);
            }
            // The type number serves directly as item index, which holds because the loop above
            // adds the items in type order from 0.
            TypeSelector->SetSelected(MTypeStorage<int, int>::Value(first.Type), 0);
            TypeSelector->OnChange.Add(this, &MEnvelopeGraphMenu::OnCurvatureChange);
            typeLayout->Add(*TypeSelector);
            auto* clearLayout = new MLayoutTop(curvature);
            auto* clearCurvature =
                new MButtonWithInfo(curvature, "Clear", "Clear curvature",
                                    "Sets the curvature to the default value, a straight line.");
            clearCurvature->OnButtonClick.Add(this, &MEnvelopeGraphMenu::OnClearCurvature);
            clearLayout->Add(*clearCurvature);
            IntegralCurvatureButton = &AddSwitch(
                *this, curvature, "IntegralCurvature", "Integral curvature",
                first.Has(MEnvelopeItem::IntegralCurvature), &MEnvelopeGraphMenu::OnIntegralCurvature,
                "<name>Integral curvature</name> makes the multi-curvature modes such as rectangles always "
                "have "
                "an integral number of items, e.g. 1, 2, 3, ... rectangles. If you disable this, it will be "
                "also "
                "possible to have for example 2.3 rectangles, which will however cause a discontinuity.");

            MPanel& smoothing = AddPanel(*this, "Smoothing");
            LockSidesButton =
                &AddSwitch(*this, smoothing, "LockSides", "Lock sides", first.Has(MEnvelopeItem::LockSides),
                           &MEnvelopeGraphMenu::OnLockSidesChange,
                           "<name>Lock sides</name> makes the smoothing factor equal on both sides.");
            ProportionalButton = &AddSwitch(
                *this, smoothing, "Proportional", "Proportional", first.Has(MEnvelopeItem::Proportional),
                &MEnvelopeGraphMenu::OnProportionalChange,
                "<name>Proportional</name> makes the smoothing area size defined by the smaller side.");
            // SmoothingType is a number rather than a flag; anything but zero shows as switched
            // on.
            FasterSmoothingButton =
                &AddSwitch(*this, smoothing, "FasterSmoothness", "Faster smoothing", first.SmoothingType != 0,
                           &MEnvelopeGraphMenu::OnSmoothnessCheckChange,
                           "<name>Faster smoothing</name> enables slightly faster algorithm, which can "
                           "however often cause "
                           "unnecessary curving.");
            auto* smoothLayout = new MLayoutTop(smoothing);
            auto* clearSmoothing =
                new MButtonWithInfo(smoothing, "Clear", "Clear smoothing",
                                    "Sets the smoothing length to zero, thus smoothing is disabled.");
            clearSmoothing->OnButtonClick.Add(this, &MEnvelopeGraphMenu::OnClearSmoothing);
            smoothLayout->Add(*clearSmoothing);
        }

        // Curvature and smoothing are blocked in Bells mode. Without an envelope the panels stay
        // enabled, and without points the list is empty because AddPanel never ran.
        PointPanels.SetEnabled(Envelope == nullptr || Envelope->Mode != MEnvelopeMode::Bells);
        // Runs last, when both snap boxes exist, so it writes back the values they were just
        // loaded with. Opening the window therefore notifies listeners once although no point was
        // edited.
        ExecuteOnChange();
    } catch (const MException&) {
        // The window shows what was built before the failure.
    } catch (...) {
        // Anything other than an MException is reported under the constructor's name, then
        // construction ends normally.
        MReportUnexpectedException("MEnvelopeGraphMenu::MEnvelopeGraphMenu");
    }
}

MEnvelopeGraphMenu::~MEnvelopeGraphMenu()
{
    // The type selector's items show the icons and the caption buttons call the preset manager:
    // the controls go before those members do.
    PointPanels.Clear();
    // Cannot be left to the base class: C++ destroys the members of this class before the MWindow
    // destructor starts, which would be too late for the icons and the preset manager.
    DestroyControls(0);
}

// Call this after a change to the envelope to make it visible. Only the snap flags are written
// here; mode and point display are not. Without an envelope the events and the repaint still
// happen.
void MEnvelopeGraphMenu::ExecuteOnChange()
{
    // The box pointers are null if construction stopped early, so each one is tested by itself and
    // the lock is taken only when there is something to write.
    if (Envelope != nullptr && (SnapXCheck != nullptr || SnapYCheck != nullptr)) {
        // Held just for this block. The events below run after its release, so a listener that
        // takes the envelope's lock is not called with this one still held.
        const MLockerT<1> locker(Envelope->Lock, true, 1);
        if (SnapXCheck != nullptr)
            Envelope->SnapToGridX = SnapXCheck->GetCheck() != 0;
        if (SnapYCheck != nullptr)
            Envelope->SnapToGridY = SnapYCheck->GetCheck() != 0;
    }
    Graph.ExecuteOnChangeEvents(-1);
    Editor.Invalidate();
}
