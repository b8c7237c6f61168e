#pragma once

#include "editors/MAxisRenderer.h"
#include "editors/MBarGraph.h"
#include "graphics/MAlphaMask.h"
#include "gui/core/MControl.h"
#include "gui/values/MValueUnits.h"

#include <array>
#include <cstdint>
#include <memory>

class MBitmap;
class MButton;
class MGraphEditor;
class MKnob;
class MMenu;
class MOscillator;
class MOscillatorViewer;
// The four windows the editor opens; each is built from the editor and its oscillator.
class MOscillatorEditorAdvanced;
class MOscillatorEnvelopeEditor;
class MOscillatorStepSequencerEditor;
class MOscillatorEditorHarmonicsGenerator;

/// Edits one oscillator, which it owns: in Normal mode shape knobs and buttons over a live
/// waveform, in Harmonics mode two bar graphs of the harmonics, and four windows opened on
/// demand (advanced settings, custom shape, step sequencer, harmonics generator). Every edit
/// ends with OnChange. The settings travel in the window state under "value". Made in code or
/// from the definition element "signalgeneratoreditor" (Install). GUI thread only.
class MOscillatorEditor : public MControl
{
public:
    /// The four sub-windows, in the order the editor destroys them last to first.
    enum SubWindow : int
    {
        AdvancedWindow,
        EnvelopeWindow,
        StepWindow,
        GeneratorWindow,
        kSubWindowCount
    };

    /// One sub-window: the window while it lives (a child of the GUI root, which may destroy it
    /// first; the watch then turns null), how it is made, and whether its command rebuilds it
    /// each time it opens (custom shape, step) or keeps it (advanced, generator).
    struct WindowSlot
    {
        MControlWatch Window;
        MControl* (*Make)(MOscillatorEditor& editor) = nullptr;
        bool Rebuild = false;
    };

    MOscillatorEditor(MControl& parent, const MStringT<60>& name);
    ~MOscillatorEditor() override;

    /// Registers "signalgeneratoreditor" with the control definition loader.
    static void Install();

    uint8_t DetectResizability() override { return 3; }
    void InitializeControl() override;
    void Actualise() override;
    void GetHelpInfo(MXmlItem& item) override;
    bool HasHelpInfo() override { return true; }
    void PrepareGenerateDoc() override;
    void ForwardGenerateDoc(MDocumentationContext& context) override;
    bool SaveState(MXmlItem& state) override;
    void LoadState(MXmlItem& state) override;

    /// One label per harmonic number 0 .. Count at n / Count on both graph editors; a count of
    /// 0 gives the one label "0".
    void ActualiseHarmonicsAxisRenderer();
    /// Buttons, panels and the convert button after the oscillator's mode.
    void ActualiseMode();

    /// Builds the whole surface inside the editor; flat puts the custom, step, smooth and
    /// advanced controls straight into the knob row.
    void CreateGeneratorEditor(MControl& control, char flat);

    /// The window of a slot while it lives, else null.
    MControl* GetWindow(SubWindow which) const { return Windows[which].Window.Get(); }
    /// True when the window exists, has a positive (expanded) size and is visible.
    bool IsWindowShown(SubWindow which) const;

    // Updates of the oscillator after an edit.
    void HostAwareUpdate();
    void HarmonicsUpdate();
    void DirectUpdate();
    void FinishEdit();

    // Commands.
    void OnModeChange(MOnNotifyParams& params);
    void OnConvertShapeToHarmonics(MOnNotifyParams& params);
    void OnMainShapeChange(MOnNotifyParams& params);
    void OnAdvancedShapeChange(MOnNotifyParams& params);
    void OnSetShape(MOnNotifyParams& params);
    void OnHarmonicsCountChange(MOnNotifyParams& params);
    void OnHarmonicsChange(MOnItemParams<int>& params);
    void OnHarmonicsRandomizerRandom(MOnNotifyParams& params);
    void OnPresetLoad(MOnNotifyParams& params);
    void OnAdvancedSettings(MOnNotifyParams& params);
    void OnHarmonicsRandomizer(MOnNotifyParams& params);
    void OnEditEnvelope(MOnNotifyParams& params);
    void OnEditStep(MOnNotifyParams& params);
    void OnAdvancedSettingsDocumentation(MOnItemParams<MDocumentationContext*>& params);
    void OnHarmonicsRandomizerDocumentation(MOnItemParams<MDocumentationContext*>& params);
    void OnEditEnvelopeDocumentation(MOnItemParams<MDocumentationContext*>& params);
    void OnEditStepDocumentation(MOnItemParams<MDocumentationContext*>& params);
    /// With Ctrl the phase goes back to 0; otherwise the shape menu opens.
    void OnContextMenu(MOnNotifyParams& params);
    /// The shape menu's choice: ids 0 .. 15 set the shape, others do nothing.
    void OnContextMenuHandler(MOnNotifyParams& params);
    /// Raises the Shape knob's OnDblClick for a double click, which the knob would otherwise
    /// take for its own drag.
    void OnShapeKnobSystemEvent(MOnSystemEventParams& params);

    /// The picture of essential shape index for the shape menu: the curve over a shaded area,
    /// 60 × 40 standard pixels (odd sizes).
    std::unique_ptr<MBitmap> DrawShapePicture(int index);

    MControl* NormalPanel = nullptr;
    MControl* HarmonicsPanel = nullptr;
    MButton* NormalButton = nullptr;
    MButton* HarmonicsButton = nullptr;
    /// Made when the shape menu first opens, kept until the editor goes.
    std::array<std::unique_ptr<MBitmap>, 16> ShapePictures;
    MButton* ConvertButton = nullptr;
    MOscillatorViewer* Viewer = nullptr;
    MAlphaMask SineIcon, RectangleIcon, TriangleIcon, SawIcon;
    /// The oscillator edited; the owned one unless a caller points elsewhere.
    MOscillator* Oscillator = nullptr;
    std::unique_ptr<MOscillator> OwnedOscillator;
    MKnob* ShapeKnob = nullptr;
    MKnob* CustomKnob = nullptr;
    MKnob* StepKnob = nullptr;
    MKnob* SmoothKnob = nullptr;
    std::unique_ptr<MValueSignalGeneratorShape> ShapeValue;
    std::unique_ptr<MValuePercents> CustomDepthValue, StepDepthValue, SmoothnessValue;

    /// The two bar graphs of Harmonics mode, their editors (children of the harmonics panel) and
    /// the harmonic-number labels both editors share.
    struct HarmonicsBlock
    {
        MBarGraphHarmonics Magnitudes;
        MBarGraphHarmonics Phases;
        MGraphEditor* MagnitudesEditor = nullptr;
        MGraphEditor* PhasesEditor = nullptr;
        MAxisRendererList Labels;
    };
    std::unique_ptr<HarmonicsBlock> Harmonics;

    /// Advanced, custom shape, step and generator windows, null until opened.
    std::array<WindowSlot, kSubWindowCount> Windows;

private:
    /// The sub-window command: hide a shown window (and destroy one that is rebuilt), show a
    /// kept one, otherwise make, register and show.
    void ToggleWindow(SubWindow which);
    /// Tells a living window BeforeDestruction and deletes it.
    void DestroyWindow(SubWindow which);
    /// Documents a temporary window of the slot's kind.
    void DocumentWindow(SubWindow which, MOnItemParams<MDocumentationContext*>& params);
    /// Tears down the children that point into the oscillator, the values and the harmonics
    /// block, before those go.
    void DestroyChildrenFirst();
};
