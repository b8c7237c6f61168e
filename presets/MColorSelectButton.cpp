/*
 * Runs a colour editor in a modal loop and copies its colour into the button. During the loop
 * OnEditorChange shows each edit at once; afterwards Click settles on the chosen or the remembered
 * colour and queues a last OnChange.
 */
#include "presets/MColorSelectButton.h"

#include "gui/core/MWindows.h"
#include "kernel/MEventProcessor.h"
#include "presets/MColorEditor.h"

MColorSelectButton::MColorSelectButton(MControl& parent, const MStringT<60>& name, const Storage& colour)
    : MColorButton(parent, name, colour)
{}

MColorSelectButton::~MColorSelectButton() = default;

void MColorSelectButton::Click(const MVector2DT<int>& position)
{
    MColorButton::Click(position);
    // Copied before the editor opens, because live edits overwrite Color.
    const MColor remembered = Color.Get();
    MControlWatch alive(this);
    int result = MModalValue::None;
    MColor chosen = remembered;
    {
        // The editor gets a storage of its own, so the button changes only through SetColorValue.
        MColorEditor editor(ModuleRootOf(*this), "ColorEditor", MColorEditor::Storage());
        editor.CreateOkCancelButtons(0, nullptr, MContent(), MContent());
        editor.MakeWindow(this, "Select a color", 0, {0, 0}, {1, 1}, 0, 0);
        editor.ControlType = MControlType::Window;
        editor.SetCaptionType(MCaptionType::Normal);
        editor.FirstInitialize();
        editor.SetColorEdited(MColorEditor::Storage::Value(remembered), 1, 1);
        editor.OnChange.Add(this, &MColorSelectButton::OnEditorChange);
        result = editor.DoModal();
        // Read here because the editor is destroyed at the end of this block.
        chosen = editor.GetComponentsColor();
    }
    // A handler run inside the modal loop may have deleted the button.
    if (!alive.IsAlive())
        return;
    // Needed on both paths: anything but Ok has to undo the live edits.
    SetColorValue(result == MModalValue::Ok ? chosen : remembered);
    MOnNotifyParams params;
    params.control = this;
    OnChange.Execute(MEventProcessor::Global(), params);
}

void MColorSelectButton::OnEditorChange(MOnNotifyParams& params)
{
    if (auto* editor = static_cast<MColorEditor*>(params.GetControl()))
        SetColorValue(editor->GetComponentsColor());
    MOnNotifyParams change;
    change.control = this;
    OnChange.Execute(MEventProcessor::Global(), change);
}

MControl* MColorSelectButton::MakeForDefinition(MControl& parent)
{
    return new MColorSelectButton(parent, MStringT<60>(), Storage::Value(MColor(255, 255, 255, 255)));
}
