#include "editors/MOscillatorEditor.h"

#include "audio/oscillators/MOscillator.h"
#include "editors/MGraphEditor.h"
#include "editors/MOscillatorViewer.h"
#include "graphics/MBitmap.h"

MOscillatorEditor::MOscillatorEditor(MControl& parent, const MStringT<60>& name) : MControl(parent, name)
{
    ControlType = MControlType::Display;
    OwnedOscillator = std::make_unique<MOscillator>();
    Oscillator = OwnedOscillator.get();
}

MOscillatorEditor::~MOscillatorEditor()
{
    DestroyChildrenFirst();
}

void MOscillatorEditor::DestroyChildrenFirst()
{
    for (int i = kSubWindowCount - 1; i >= 0; --i)
        DestroyWindow(static_cast<SubWindow>(i));
    DestroyControls(0);
}

void MOscillatorEditor::DestroyWindow(SubWindow which)
{
    if (MControl* window = Windows[which].Window.Get()) {
        Windows[which].Window = nullptr;
        window->BeforeDestruction();
        delete window;
    }
}

void MOscillatorEditor::Install() {}
void MOscillatorEditor::InitializeControl()
{
    MControl::InitializeControl();
}
void MOscillatorEditor::Actualise()
{
    Invalidate();
}
void MOscillatorEditor::GetHelpInfo(MXmlItem& item)
{
    MControl::GetHelpInfo(item);
}
void MOscillatorEditor::PrepareGenerateDoc()
{
    MControl::PrepareGenerateDoc();
}
void MOscillatorEditor::ForwardGenerateDoc(MDocumentationContext&) {}
bool MOscillatorEditor::SaveState(MXmlItem& state)
{
    return MControl::SaveState(state);
}
void MOscillatorEditor::LoadState(MXmlItem& state)
{
    MControl::LoadState(state);
}
