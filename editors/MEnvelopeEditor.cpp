/*
 * Opens a window that edits an envelope in place, with a graph editor, percent axes, preset
 * buttons and OK and Cancel. Init copies the envelope into Backup before the graph editor exists;
 * Cancel writes that copy back, while OK has nothing left to do. Item changes are passed on to the
 * window's OnChange, and the envelope's own OnChange repaints the graph.
 */
#include "editors/MEnvelopeEditor.h"

#include "editors/MEnvelopeEditorControl.h"
#include "editors/MGraphEditor.h"
#include "gui/controls/MButton.h"
#include "gui/core/MWindows.h"
#include "kernel/MLockerT.h"

namespace {} // namespace

MEnvelopeEditor::MEnvelopeEditor(MControl& parent, const MStringT<60>& id, const MStringT<60>& caption,
                                 MEnvelope& envelope)
    : MWindow(ModuleRootOf(parent), id), GraphPointer(&Graph)
{
    // A parent that is itself the module root is passed as null.
    MakeWindow(&parent == &ModuleRootOf(parent) ? nullptr : &parent, caption, 1, {0, 0}, {1, 1}, 0, 0);
    MEnvelopeEditorControl::InitializePercentAxis(AxisX, envelope.MinX, envelope.MaxX);
    MEnvelopeEditorControl::InitializePercentAxis(AxisY, envelope.MinY, envelope.MaxY);
    // Has to come before Init, which reads the envelope through GraphPointer.
    Graph.SetEnvelope(envelope, 0);
    Init();
}

MEnvelopeEditor::~MEnvelopeEditor()
{
    // The axes are members, so they are destroyed before the MWindow base. Clearing the pointers
    // keeps the graph editor from referring to dead axes; a renderer set by someone else stays.
    if (GraphEditor != nullptr) {
        if (GraphEditor->AxisRendererX == &AxisX)
            GraphEditor->AxisRendererX = nullptr;
        if (GraphEditor->AxisRendererY == &AxisY)
            GraphEditor->AxisRendererY = nullptr;
    }
}

void MEnvelopeEditor::Init()
{
    SetFlag2(MControlFlags2::SaveSubControlState, false);
    SetCaptionType(MCaptionType::Normal);
    CaptionButtons |= 8; // the help button
    MEnvelope& envelope = *GraphPointer->Envelope;
    {
        const MLockerT<0> locker(envelope.Lock, true, 0);
        Backup = envelope;
    }
    envelope.OnItemChange.AddAvoidDuplicates(&OnChange, &MEvent<MOnNotifyParams>::OnEvent);

    GraphEditor = new MGraphEditor(*this, "EnvelopeEditorGraph");
    GraphEditor->SetHelpMessage("<name>Graph editor</name> lets you edit the envelope graph.");
    GraphEditor->AddGraph(*GraphPointer, 1);
    GraphEditor->MinClientSize = {400, 400};
    GraphEditor->AxisRendererX = &AxisX;
    GraphEditor->AxisRendererY = &AxisY;
    SetClientLayout(GraphEditor);
    envelope.OnChange.AddAvoidDuplicates(GraphEditor, &MControl::OnPerformInvalidate);

    MButton* ok = nullptr;
    MButton* cancel = CreateOkCancelButtons(0, &ok, MContent(), MContent());
    ok->OnButtonClick.Add(this, &MEnvelopeEditor::OnOk);
    cancel->OnButtonClick.Add(this, &MEnvelopeEditor::OnCancel);

    PresetManager.Initialize(*GraphPointer, this);
    PresetManager.CreateCaptionButton(*this, 1, 0, 1, 1);
    PresetManager.CreateCaptionButtonsCopyPaste(*this);
}

void MEnvelopeEditor::OnOk(MOnNotifyParams&) {}

void MEnvelopeEditor::OnCancel(MOnNotifyParams&)
{
    MEnvelope& envelope = *GraphPointer->Envelope;
    {
        // Other threads evaluate the envelope under its lock while the copy goes back.
        const MLockerT<1> locker(envelope.Lock, true, 1);
        envelope = Backup;
        // Repaired and given its new version under the same lock, so a thread that waits for the
        // lock never meets the bare copy.
        envelope.RepairFull();
        envelope.BumpVersion();
    }
    // Notifies after the block above has released its lock.
    ExecuteOnChangeImmediately();
}
