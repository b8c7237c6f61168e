#include "installer/engine/MAudioPlugin.h"

#include "gui/core/MControl.h"
#include "installer/engine/MEffectPipeline.h"

#include <cmath>

// The objects every plug-in shares, made before main in this order.
int32_t MAudioPluginBase::UndoInProgress = 0;
MAudioPluginSystem MAudioPluginSystemGlobal;
MLock MAudioPluginSystemGlobalLock;
MAudioPluginHostInfo MAudioPlugin::HostInfoEmpty;
MInstrumentDefaults MAudioPlugin::DefaultInstrumentSettings;

MStringT<60> MAudioPluginInstrument::ModGroupADSR("Envelope");
MStringT<60> MAudioPluginInstrument::ModGroupAttack("Attack");
MStringT<60> MAudioPluginInstrument::ModGroupNote("Note");
MStringT<60> MAudioPluginInstrument::ModGroupControllers("Controllers");
MStringT<60> MAudioPluginInstrument::ModGroupMainControllers("Main controllers");
MStringT<60> MAudioPluginInstrument::ModGroupSpecial("Special");
MStringT<60> MAudioPluginInstrument::ModGroupCustom("Custom");
MAudioPluginSystem MEffectPipeline::PluginSystem;
MFileFilter MEffectPipeline::EffectsFileFilter;
MStringT<60> MEffectPipeline::EffectsPath;
MStringList MEffectPipeline::EffectTransitionTable;
MControl* MEffectPipelineEditor::DragSrc = nullptr;

MInstrumentDefaults::MInstrumentDefaults()
{
    for (int note = 0; note < 128; ++note)
        NoteFrequencies[note] = 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

void MAudioPlugin::SetPluginWindowDisplayed(char displayed)
{
    SharedState.PluginWindowDisplayed = displayed;
    if (displayed || Editor == nullptr || !Editor->HasFlag(MControlFlags::HasSystemWindow))
        return;
    NotifyEditorDisplayed(0);
    Editor->Hide();
    Editor->SetSystemParent(nullptr, nullptr);
    Editor->DestroySystemWindow();
}
