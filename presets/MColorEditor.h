#pragma once

#include "gui/controls/MCheckBox.h"
#include "gui/controls/MPanel.h"
#include "gui/values/MValueNumber.h"
#include "kernel/MColor.h"
#include "kernel/MList.h"
#include "kernel/MTypeStorage.h"
#include "presets/MPresetManager.h"

class MCaptionButton;
class MColorBox;
class MColorEditorField;
class MControlXmlLoader;
class MEdit;
class MTracker;

/// A panel for choosing one RGBA colour in several ways at once: a palette of fixed colours,
/// the HSV picture field, sliders for red, green, blue, alpha, hue, saturation and value, a
/// hexadecimal text, swatches of the current and the previous colour, two random-colour
/// caption buttons and colour presets of the kind "mcolor". Every way of editing ends in
/// SetColorEdited, which brings the other views in line, and queues the editor's OnChange.
/// The colour is the editor's own or a caller's variable. Owns its children; GUI thread only.
class MColorEditor : public MPanel
{
public:
    using Storage = MTypeStorage<MColor, MColor>;
    using Component = MValueInt;

    /// Builds the caption buttons, palette, field, sliders, hexadecimal text and swatches; the
    /// views show the colour only after SetColorEdited.
    MColorEditor(MControl& parent, const MStringT<60>& name, const Storage& colour);
    ~MColorEditor() override;

    /// Makes colour the edited colour and updates every view: the field only with updateField,
    /// the previous swatch only with setPrevious. Black keeps the hue and saturation values,
    /// greys keep the hue. No event.
    void SetColorEdited(const Storage& colour, char updateField, char setPrevious);
    /// The colour the red, green, blue and alpha values make.
    [[nodiscard]] MColor GetComponentsColor() const;

    // --- Handlers: each ends by queueing OnChange, except OnFixedChange -------------------------

    /// A palette button was clicked: its colour.
    void OnColorButton(MOnClickParams& params);
    /// A red, green, blue or alpha slider moved.
    void OnTrackerChange(MOnNotifyParams& params);
    /// A hue, saturation or value slider moved: the colour with those, alpha kept.
    void OnHSVTrackerChange(MOnNotifyParams& params);
    /// The field changed: its hue, saturation and value; the field itself is not refreshed, so
    /// its hue survives greys.
    void OnEditorChange(MOnNotifyParams& params);
    /// Return in the hexadecimal text: eight digits RRGGBBAA, else six with alpha 255.
    void OnHexChange(MOnNotifyParams& params);
    /// A click on the previous swatch brings its colour back.
    void OnSelectPreviousColor(MOnClickParams& params);
    /// "Random": new red, green and blue from the process's generator; alpha stays.
    void OnRandomize(MOnItemParams<MCaptionButton*>& params);
    /// "RandomizeWithAlpha": new red, green, blue and alpha.
    void OnRandomizeWithAlpha(MOnItemParams<MCaptionButton*>& params);
    /// A Hue, Saturation or Value box changed: the field shows the checked one in its bar.
    void OnFixedChange(MOnNotifyParams& params);

    // --- MControl and MPresetBase ----------------------------------------------------------------

    bool IsPresetContentNeedData() override { return true; }
    /// A bitmap of 48 x 24 standard units filled with the preset's "value" colour.
    bool GetPresetContent(MXmlItem& preset, MContent& content, MControl& control) override;
    /// Writes "value", the colour as eight hexadecimal digits; asks for no name.
    bool SavePreset(MXmlItem& preset, int index, MControl* control, char silent,
                    const MStringT<60>& name) override;
    /// Takes "value" (absent: opaque black) as the edited colour.
    bool LoadPreset(MXmlItem& preset, MControl* control) override;
    /// "color" sets the colour and the previous one.
    void LoadDefinition(MXmlItem& element) override;
    void GetMinimalClientAreaSize(int& width, int& height) override;
    /// Writes "color".
    bool SaveState(MXmlItem& state) override;
    /// Takes "color" only while the sub-control state is saved (off unless a definition turns
    /// it on), then the fixed component from the checked box.
    void LoadState(MXmlItem& state) override;

    /// Registers the elements "coloreditor" and "colorselectbutton" with the definition loader.
    static void Install();
    /// The control that "coloreditor" makes under parent: an own colour of opaque white.
    static MControl* MakeForDefinition(MControl& parent);

    Component Red;
    Component Green;
    Component Blue;
    Component Alpha;
    Component Hue;
    Component Saturation;
    Component Value;
    Storage Color;
    MColorEditorField* Field = nullptr;
    MCheckBoxGroup FixedGroup;
    /// Red, green, blue, alpha, hue, saturation, value.
    MPointerList<MTracker, 0> Sliders;
    MEdit* HexEdit = nullptr;
    MColorBox* ColorBox = nullptr;
    MColorBox* ColorBoxPrevious = nullptr;
    MPresetManager Presets;

private:
    void BuildPalette();
    void BuildSliders();
    /// Takes the field's fixed component from the checked box and repaints the field.
    void ApplyFixedComponent();
    /// SetColorEdited with a value, the field updated, then OnChange queued.
    void EditTo(MColor colour, char updateField);
};
