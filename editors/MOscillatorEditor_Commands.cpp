/*
 * Turns the oscillator editor's clicks, knob moves and menu choices into changes of the borrowed
 * oscillator. A handler first writes the edited parameters or calls the oscillator, then updates
 * the sound and the views, and last reports the change through FinishEdit or
 * ExecuteOnChangeImmediately. The sub-windows share one slot table, from which they are made,
 * shown, hidden and destroyed, and their changes come back into the same update path. The shape
 * menu draws its pictures on demand and returns the chosen index to a handler here.
 */
#include "editors/MOscillatorEditor.h"

#include "audio/oscillators/MOscillator.h"
#include "editors/MOscillatorViewer.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MLineParams.h"
#include "graphics/MPolygon.h"
#include "gui/content/MContent.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MMenu.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindows.h"
#include "kernel/MEventProcessor.h"

#include <algorithm>
#include <cmath>

namespace {

/// The integer of tag 0 of the control that sent a notification; fallback without one.
int OscillatorSenderTag(const MOnNotifyParams& params, int fallback)
{
    const MControl* sender = params.GetControl();
    const MAttachedValue* tag = sender != nullptr ? sender->Tags.Find(0) : nullptr;
    // A sender without tag 0 is treated like no sender at all: both give the fallback.
    return tag != nullptr ? static_cast<int>(tag->GetNumber()) : fallback;
}

bool CtrlHeld(const MControl* control)
{
    return control != nullptr && (control->GetButtons() & MButtonBits::Command) != 0;
}

} // namespace

void MOscillatorEditor::OnModeChange(MOnNotifyParams& params)
{
    // Any tag other than Harmonics selects Normal, so an unexpected number cannot be stored as a
    // mode. Without a tag the current mode is the fallback and a Harmonics oscillator stays in
    // Harmonics.
    Oscillator->Mode = OscillatorSenderTag(params, Oscillator->Mode) == MOscillatorMode::Harmonics
                           ? MOscillatorMode::Harmonics
                           : MOscillatorMode::Normal;
    DirectUpdate();
    ActualiseMode();
    Initialize();
    ExecuteOnChangeImmediately();
}

void MOscillatorEditor::OnConvertShapeToHarmonics(MOnNotifyParams&)
{
    Oscillator->ConvertShapeToHarmonics();
    ActualiseMode();
    Initialize();
    ExecuteOnChangeImmediately();
}

void MOscillatorEditor::OnMainShapeChange(MOnNotifyParams&)
{
    HostAwareUpdate();
    FinishEdit();
}

void MOscillatorEditor::OnAdvancedShapeChange(MOnNotifyParams&)
{
    HostAwareUpdate();
    FinishEdit();
}

void MOscillatorEditor::OnSetShape(MOnNotifyParams& params)
{
    Oscillator->EditedNormalParameters.Value = OscillatorSenderTag(params, 5);
    // With a host parameter bound the direct update is skipped, and the new shape is announced
    // through OnShapeChange below.
    if (Oscillator->ShapeParameter == nullptr)
        DirectUpdate();
    Invalidate();
    Oscillator->OnShapeChange.ExecuteImmediately(params);
    ExecuteOnChangeImmediately();
}

void MOscillatorEditor::OnHarmonicsCountChange(MOnNotifyParams&)
{
    DirectUpdate();
    ActualiseHarmonicsAxisRenderer();
    FinishEdit();
}

void MOscillatorEditor::OnHarmonicsChange(MOnItemParams<int>&)
{
    HarmonicsUpdate();
    FinishEdit();
}

void MOscillatorEditor::OnHarmonicsRandomizerRandom(MOnNotifyParams& params)
{
    // Holding the command key randomizes with a tenth of the normal amount, 0.1 instead of 1.0. A
    // notification without a control counts as the key not being held.
    const double amount = CtrlHeld(static_cast<const MControl*>(params.GetControl())) ? 0.1 : 1.0;
    Oscillator->RandomizeHarmonicGenerator(amount);
    // The generator must fill the edited set before InitializeByEdited takes that set over; in the
    // other order the previous harmonics would be taken.
    Oscillator->HarmonicGenerator(Oscillator->EditedHarmonicsParameters);
    Oscillator->InitializeByEdited();
    Oscillator->Modified = true;
    // Both sets hold the new harmonics already: left set, the flag would regenerate them over the
    // first bar drawn next, and nothing renders in between here.
    Oscillator->RegenerateHarmonics = false;
    Oscillator->FireOnChange();
    // With no host parameter no owner renders: the sound follows the new harmonics here.
    if (Oscillator->ShapeParameter == nullptr)
        Oscillator->Initialize();
    FinishEdit();
}

void MOscillatorEditor::OnPresetLoad(MOnNotifyParams&)
{
    Initialize();
    // The preset may bring another harmonics count: the labels follow it.
    ActualiseHarmonicsAxisRenderer();
    ExecuteOnChangeImmediately();
}

// --- Sub-windows -----------------------------------------------------------------------------------

void MOscillatorEditor::DestroyWindow(SubWindow which)
{
    if (MControl* window = Windows[which].Window.Get()) {
        // The slot is emptied first, so code that runs during the teardown and looks in the slot
        // no longer finds the dying window. BeforeDestruction then runs while the object is still
        // complete, ahead of its destructor.
        Windows[which].Window = nullptr;
        window->BeforeDestruction();
        delete window;
    }
}

void MOscillatorEditor::ToggleWindow(SubWindow which)
{
    // A shown window is hidden, and also destroyed if its slot asks for a rebuild. A hidden one is
    // shown again, or with Rebuild destroyed and made afresh below. An empty slot goes straight to
    // making the window.
    WindowSlot& slot = Windows[which];
    if (MControl* window = slot.Window.Get()) {
        // Read before Hide, which would otherwise make every window look hidden and reopen the one
        // the user wanted closed.
        const bool shown = IsWindowShown(which);
        window->Hide();
        if (slot.Rebuild)
            DestroyWindow(which);
        else if (!shown)
            window->Show();
        if (shown || !slot.Rebuild)
            return;
    }
    MControl* window = slot.Make(*this);
    slot.Window = window;
    // Subscribed once per window, when it is made, so showing a kept window again does not add a
    // second call. Edits in any of the sub-windows thus reach HostAwareUpdate and FinishEdit.
    window->OnChange.Add(this, &MOscillatorEditor::OnAdvancedShapeChange);
    window->Show();
}

void MOscillatorEditor::OnAdvancedSettings(MOnNotifyParams&)
{
    ToggleWindow(AdvancedWindow);
}

void MOscillatorEditor::OnHarmonicsRandomizer(MOnNotifyParams&)
{
    ToggleWindow(GeneratorWindow);
}

void MOscillatorEditor::OnEditEnvelope(MOnNotifyParams&)
{
    ToggleWindow(EnvelopeWindow);
}

void MOscillatorEditor::OnEditStep(MOnNotifyParams&)
{
    ToggleWindow(StepWindow);
}

void MOscillatorEditor::DocumentWindow(SubWindow which, MOnItemParams<MDocumentationContext*>& params)
{
    if (params.item == nullptr)
        return;
    // A temporary window made only for the documentation: it is not put in the slot, so one the
    // user has open stays as it is. The pointer deletes it on return, after the BeforeDestruction
    // call that DestroyWindow makes too.
    std::unique_ptr<MControl> window(Windows[which].Make(*this));
    window->GenerateDocWindow(*params.item, MStringT<60>(), -1);
    window->BeforeDestruction();
}

void MOscillatorEditor::OnAdvancedSettingsDocumentation(MOnItemParams<MDocumentationContext*>& params)
{
    DocumentWindow(AdvancedWindow, params);
}

void MOscillatorEditor::OnHarmonicsRandomizerDocumentation(MOnItemParams<MDocumentationContext*>& params)
{
    DocumentWindow(GeneratorWindow, params);
}

void MOscillatorEditor::OnEditEnvelopeDocumentation(MOnItemParams<MDocumentationContext*>& params)
{
    DocumentWindow(EnvelopeWindow, params);
}

void MOscillatorEditor::OnEditStepDocumentation(MOnItemParams<MDocumentationContext*>& params)
{
    DocumentWindow(StepWindow, params);
}

// --- Shape menu ------------------------------------------------------------------------------------

std::unique_ptr<MBitmap> MOscillatorEditor::DrawShapePicture(int index)
{
    MStyle& style = GetWindowStyle();
    // Setting the lowest bit makes both sizes odd, which gives the picture an exact middle row.
    const int width = style.ConvertStandardX(60) | 1;
    const int height = style.ConvertStandardY(40) | 1;
    auto picture = std::make_unique<MBitmap>(MVector2DT<int>{width, height});
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(this, GetControlState(), &style, picture.get());
    const MColor shape = drawer.GetColor(MStdColor::Shape);
    picture->Fill(MColor(shape.Red, shape.Green, shape.Blue, 0));

    const int mid = height / 2;
    // If 40 units convert to 40 pixels, the height is 41, mid is 20 and the amplitude 20: a sample
    // of 1 lands on row 0 and one of -1 on row 40, both inside the bitmap.
    const double amplitude = (style.ConvertStandardY(40) & ~1) * 0.5;
    const float* samples = MOscillator::Essentials[index];
    // A quarter of the line's opacity: alpha 255 gives 256 / 4 = 64.
    const MColor fill(shape.Red, shape.Green, shape.Blue, static_cast<uint8_t>((shape.Alpha + 1) / 4));
    MPolygonT<MVector2DT<double>> outline;
    // Starts with the cycle's last sample at x 0, where the loop then adds the first one. A shape
    // whose end and start differ therefore shows its jump as a vertical line at the left edge.
    outline.Add(MVector2DT<double>(0, mid - samples[MOscillator::kCycle - 1] * amplitude));
    for (int x = 0; x < width; ++x) {
        // Spreads one cycle over the width. When the picture has at least twice as many columns as
        // the cycle has samples, the last column rounds up to kCycle, and the modulo wraps it to
        // sample 0.
        const int k = static_cast<int>(std::lround(static_cast<double>(x) * MOscillator::kCycle / width)) %
                      MOscillator::kCycle;
        const double y = mid - samples[k] * amplitude;
        outline.Add(MVector2DT<double>(x, y));
        const int yi = static_cast<int>(std::lround(y));
        drawer.FillRectangle({x, std::min(mid, yi), x, std::max(mid, yi)}, fill, MColorOp::Overlay);
    }
    outline.Add(MVector2DT<double>(width, mid - samples[0] * amplitude));
    drawer.PolyLineF(
        outline, MLineParams{MColor(shape.Red, shape.Green, shape.Blue, 255), 1, MColorOp::Overlay}, {0, 0});
    return picture;
}

void MOscillatorEditor::OnContextMenu(MOnNotifyParams&)
{
    // With the command key held the click resets the phase to 0 and opens no menu.
    if (CtrlHeld(this)) {
        Oscillator->EditedNormalParameters.Phase = 0;
        MOnNotifyParams none;
        Oscillator->OnPhaseChange.ExecuteImmediately(none);
        HostAwareUpdate();
        FinishEdit();
        return;
    }
    auto* menu = new MMenu(*this, "Menu");
    MWindowsModule* module = Window != nullptr && Window->Module != nullptr ? Window->Module : Module;
    if (module != nullptr)
        module->SetCurrentPopup(menu);
    menu->ColumnCount = 4;
    for (int i = 0; i < MOscillator::kShapeCount; ++i) {
        // Drawn only while the cache entry is empty; later openings reuse the picture.
        if (!ShapePictures[i])
            ShapePictures[i] = DrawShapePicture(i);
        MContent content(MStringT<60>(MOscillator::TypeNames[i]), *ShapePictures[i], MSide::Bottom);
        MContentData& data = content.MakeWritable();
        data.SetBorderSize({8, 8});
        data.TextFlags = MSet<char>(0x19);
        // The item's id is the shape index, the number OnContextMenuHandler checks and stores.
        menu->GetList().Add(new MMenuItem(content, i));
    }
    menu->OnItemChosen.Add(this, &MOscillatorEditor::OnContextMenuHandler);
    const MVector2DT<int> at = GetGlobalCursorPos();
    menu->SetMenuPosition(at);
    menu->DetectMinimalSize();
    // Set a second time because the menu's size is only known after DetectMinimalSize.
    menu->SetMenuPosition(at);
    menu->SetSelected(MTypeStorage<int, int>::Value(-1), 0);
    menu->ShowModal();
    menu->Update();
}

void MOscillatorEditor::OnContextMenuHandler(MOnNotifyParams& params)
{
    // Only the shapes the menu offers; a stray id would index past the shape tables.
    if (params.value < 0 || params.value >= MOscillator::kShapeCount)
        return;
    const int id = static_cast<int>(params.value);
    ShapeValue->Set(id);
    ShapeKnob->Actualise();
    Oscillator->EditedNormalParameters.Value = id;
    MOnNotifyParams sender;
    // Listeners get this editor as the sender, not the menu that delivered the choice.
    sender.control = this;
    Oscillator->OnShapeChange.ExecuteImmediately(sender);
    HostAwareUpdate();
    FinishEdit();
}

void MOscillatorEditor::OnShapeKnobSystemEvent(MOnSystemEventParams& params)
{
    if (params.event == nullptr || params.event->Type != MSystemEventType::LMouseButtonDblClick ||
        ShapeKnob == nullptr)
        return;
    // Overwriting the type consumes the event, so code that sees it afterwards no longer takes it
    // for a double click. The knob's own OnDblClick is raised in its place.
    params.event->Type = -1;
    MOnClickParams click;
    click.control = ShapeKnob;
    ShapeKnob->OnDblClick.Execute(MEventProcessor::Global(), click);
}
