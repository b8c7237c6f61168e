#pragma once

#include "graphics/MColorOp.h"
#include "gui/core/MPresetBase.h"
#include "kernel/MString.h"

class MContent;
class MControl;
class MDrawer;
class MEnvelope;
class MSynchronizer;
class MXmlItem;

/// The preset side of anything that edits an envelope: a preset is the envelope's own XML plus
/// "minx", "maxx", "miny", "maxy"; its picture is the curve on a 48 x 48 standard-pixel bitmap.
/// The deriving class hands over the envelope, its lock and what to do once a preset is in.
class MEnvelopePresetBase_Imp
{
public:
    virtual ~MEnvelopePresetBase_Imp() = default;

    /// The envelope presets are saved from and loaded into; may be null.
    virtual MEnvelope* GetPresetEnvelope() = 0;
    /// The lock of that envelope; null when there is none or no envelope.
    virtual MSynchronizer* GetPresetEnvelopeLock() = 0;
    /// A preset was loaded into the envelope: publish the change.
    virtual void PresetEnvelopeLoaded() = 0;

    /// Draws envelope's curve across the drawer (one sample per inner column, MinY on row
    /// height - 2, MaxY on row 0) in the drawer's "shape" colour; nothing below 3 x 3 pixels or
    /// for a range without height or width.
    static void GetGraphImage(MEnvelope& envelope, MDrawer& drawer, MColorOp::Enum op);
    /// The preview of preset in the envelope's range, drawn on a new bitmap the content keeps.
    bool Envelope_GetPresetContent(MXmlItem& preset, MContent& content, MControl& control);
    /// Writes the envelope and its range into preset under the lock in read mode.
    bool Envelope_SavePreset(MXmlItem& preset);
    /// Loads the envelope from preset under the lock in write mode, then PresetEnvelopeLoaded.
    bool Envelope_LoadPreset(MXmlItem& preset);
};

/// Adds envelope presets to the graph class T: its four preset operations forward to the
/// MEnvelopePresetBase_Imp side, which T's deriving class completes.
template <class T>
class MEnvelopePresetBaseT : public T, public MEnvelopePresetBase_Imp
{
public:
    bool IsPresetContentNeedData() override { return true; }
    bool GetPresetContent(MXmlItem& preset, MContent& content, MControl& control) override
    {
        return Envelope_GetPresetContent(preset, content, control);
    }
    bool SavePreset(MXmlItem& preset, int, MControl*, char, const MStringT<60>&) override
    {
        return Envelope_SavePreset(preset);
    }
    bool LoadPreset(MXmlItem& preset, MControl*) override { return Envelope_LoadPreset(preset); }
};
