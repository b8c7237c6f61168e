#pragma once

#include "gui/core/MPresetBase.h"
#include "kernel/MVector2DT.h"
#include "presets/MPresetManager.h"

class MBaseStyle;
class MContent;
class MXmlItem;

/// The preset side of the style colour schemes: a preset holds the five configured main
/// colours, the inversion and the upper-case setting of a base style.
class MBaseStylePresetManagerBase : public MPresetBase
{
public:
    ~MBaseStylePresetManagerBase() override = default;

    bool IsPresetContentNeedData() override { return true; }
    /// Five cells of the cell size, each filled with one main colour of the preset as it stands.
    bool GetPresetContent(MXmlItem& preset, MContent& content, MControl& control) override;
    bool SavePreset(MXmlItem& preset, int index, MControl* control, char silent,
                    const MStringT<60>& name) override;
    /// Sets the style's colours and flags; the style is not initialised.
    bool LoadPreset(MXmlItem& preset, MControl* control) override;

    /// Not owned; set by the owner.
    MBaseStyle* Style = nullptr;
    MVector2DT<int> CellSize{24, 24};
};

/// The colour schemes of one style library: the preset file "StyleSettings_" and the style
/// name's letters and digits.
class MBaseStylePresetManager : public MPresetManager, public MBaseStylePresetManagerBase
{
public:
    MBaseStylePresetManager();
    ~MBaseStylePresetManager() override;

    /// Binds the manager to the file of the style name (ASCII letters and digits kept).
    void SetStyleName(MStringT<60> name);
    /// Preset number index (from 0, in the manager's order) unpacked into out; raises
    /// "Preset hasn't been found." (code 0) past the last one.
    void GetPresetExtracted(int index, MXmlItem& out);

    /// Lets the base style read colour schemes through these managers.
    static void Install();
};
