#pragma once

#include "kernel/MEvent.h"
#include "kernel/MEventTarget.h"
#include "kernel/MString.h"

class MContent;
class MControl;
class MXmlItem;

/// What the preset manager needs of the object whose presets it keeps: how a preset is
/// written from the object and loaded back, and how it randomises itself. Controls and the
/// oscillator model derive from it.
class MPresetBase : public MEventTarget
{
public:
    ~MPresetBase() override;

    /// True when the preset list must unpack a preset before showing it; false by default.
    virtual bool IsPresetContentNeedData();
    /// Fills content with the preset list's picture of preset: by default its "name" as text, or
    /// "Unnamed preset" for an empty one; false (the list leaves it out) without a name.
    virtual bool GetPresetContent(MXmlItem& preset, MContent& content, MControl& control);
    /// Asks for the name and information of a preset being created or replaced and writes them
    /// to preset as text (MShowEditTextAndInfo over control; an empty name asks again); silent
    /// returns true at once, and without a control the proposal is taken. False when the user
    /// cancelled.
    virtual bool SavePreset(MXmlItem& preset, int index, MControl* control, char silent,
                            const MStringT<60>& name);
    /// Loads the object's settings from preset; false (nothing loaded) by default.
    virtual bool LoadPreset(MXmlItem& preset, MControl* control);
    /// Randomises the object from stored presets; nothing by default.
    virtual void RandomizeUsingPresets();
};
