#pragma once

#include "presets/MPresetManager.h"

class MControl;
class MEnvelopeGraph;

/// The presets of the kind "menvelope" bound to an envelope graph, whose own preset operations
/// write and read its envelope. Borrows the graph and the owner control. GUI thread only.
class MEnvelopeGraphPresetManager : public MPresetManager
{
public:
    MEnvelopeGraphPresetManager() = default;
    ~MEnvelopeGraphPresetManager() override;

    /// Binds the graph's presets to the "menvelope" file; owner carries the caption buttons.
    void Initialize(MEnvelopeGraph& graph, MControl* owner);
};
