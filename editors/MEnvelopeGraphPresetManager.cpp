/*
 * Adds only a fixed kind name and an empty text; the base class does the binding.
 */
#include "editors/MEnvelopeGraphPresetManager.h"

#include "editors/MEnvelopeGraph.h"

MEnvelopeGraphPresetManager::~MEnvelopeGraphPresetManager() = default;

void MEnvelopeGraphPresetManager::Initialize(MEnvelopeGraph& graph, MControl* owner)
{
    MPresetManager::Initialize(graph, "menvelope", owner, MStringT<60>());
}
