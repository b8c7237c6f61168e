#pragma once

#include "installer/engine/MAudioPlugin.h"
#include "installer/engine/MAudioPluginBase.h"
#include "io/MFileFilter.h"
#include "kernel/MString.h"
#include "kernel/MStringList.h"

class MControl;

/// An instrument plug-in: the names of its modulation source groups.
class MAudioPluginInstrument : public MAudioPlugin
{
public:
    static MStringT<60> ModGroupADSR;
    static MStringT<60> ModGroupAttack;
    static MStringT<60> ModGroupNote;
    static MStringT<60> ModGroupControllers;
    static MStringT<60> ModGroupMainControllers;
    static MStringT<60> ModGroupSpecial;
    static MStringT<60> ModGroupCustom;
};

/// A chain of effect plug-ins: its own registry of effect classes, the effect files' filter and
/// folder and the transitions between effects. All empty in this program.
class MEffectPipeline
{
public:
    static MAudioPluginSystem PluginSystem;
    static MFileFilter EffectsFileFilter;
    static MStringT<60> EffectsPath;
    static MStringList EffectTransitionTable;
};

/// The editor of an effect chain: the control a drag started from (borrowed; null between drags).
class MEffectPipelineEditor
{
public:
    static MControl* DragSrc;
};
