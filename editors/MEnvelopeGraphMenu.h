#pragma once

#include "audio/MAudioBuffer.h"
#include "editors/MAudioImageGraph.h"
#include "editors/MAxisRenderer.h"
#include "editors/MEnvelopeGraph.h"
#include "editors/MEnvelopeGraphPresetManager.h"
#include "editors/MLineGraph.h"
#include "graphics/MAlphaMask.h"
#include "gui/core/MControlList.h"
#include "gui/core/MWindow.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "gui/values/MValueNumber.h"
#include "gui/values/MValueUnits.h"
#include "kernel/MArray.h"
#include "kernel/MEventParams.h"
#include "kernel/MList.h"
#include "kernel/MVector2DT.h"

#include <cstdint>

class MButton;
class MCaptionButton;
class MCheckBox;
class MGraphEditor;
class MSelector;

/// The envelope graph's context window: the envelope's options (mode, snapping, point display,
/// grid units), the tools that change its points, and the properties of the points it was
/// opened on. Works on the live points of the graph's envelope; Points is the caller's list
/// (borrowed), refilled from the graph's selection whenever an option changes. The window owns
/// its controls through the control tree. Built on the stack for one modal run (or one
/// documentation pass). GUI thread only.
class MEnvelopeGraphMenu : public MWindow
{
public:
    /// Formula text and a point count: the envelope is rebuilt from the formula in x as the
    /// text or the count changes.
    class MExpressionEvaluator : public MEditTextDialog
    {
    public:
        MExpressionEvaluator(MControl& parent, MEnvelopeGraph& graph);
        ~MExpressionEvaluator() override;

        /// Evaluates the edit's formula at Count points over the envelope's range and replaces
        /// the envelope's points; a text that does not parse changes nothing.
        void OnExpressionChange(MOnNotifyParams& params);

        /// Number of points, 2 .. 256, 16 at first; owns its storage.
        MValueNumber<int, int, 1, 0> Count;
        MEnvelopeGraph* Graph;
    };

    /// An audio file's waveform with a start and an end mark and a detail knob: the envelope
    /// becomes the peak level of consecutive windows between the marks.
    class MSampleLevelAnalyzer : public MControl
    {
    public:
        MSampleLevelAnalyzer(MControl& parent, MEnvelopeGraph& graph);
        ~MSampleLevelAnalyzer() override;

        /// The load button: asks for an audio file and analyses it.
        void OnLoadSample(MOnNotifyParams& params);
        /// The marks and the detail knob: Generate.
        void OnChangeSampleSettings(MOnNotifyParams& params);
        /// Replaces the envelope's points by the levels; nothing without audio.
        void Generate();
        /// Shows the waveform editor when there is audio and fits the ranges to its duration.
        void ActualiseSample();

        MEnvelopeGraph* Graph;
        MAudioImageGraph Picture;
        /// A child of the window; null until built.
        MGraphEditor* Editor = nullptr;
        MAudioBuffer Audio;
        MLineGraphVertical StartMark;
        MLineGraphVertical EndMark;
        MAxisRendererTimeMS TimeAxis;
        MAxisRendererPercents LevelAxis;
        MStringT<60> FilePath;
        /// Mark positions in seconds.
        double Start = 0;
        double End = 1;
        /// Seconds per point, 0.0001 .. 1, 0.01 at first; owns its storage.
        MValueScalePowerT<MValueTimeMS, 4> Detail;
    };

    /// Builds the whole window on points (borrowed; must hold live points of the graph's
    /// envelope); insertOffered shows "Insert points". Ends by publishing one change.
    MEnvelopeGraphMenu(MGraphEditor& editor, MEnvelopeGraph& graph, const MVector2DT<int>& clickPosition,
                       MPointerList<MEnvelopeItem, 0>& points, char insertOffered);
    ~MEnvelopeGraphMenu() override;

    /// Writes the snap check boxes into the envelope, advances its version, fires its three
    /// change events and repaints the editor. Takes no lock.
    void ExecuteOnChange();

    // --- Options and point properties ------------------------------------------------------------

    /// Mode, snapping and point display changed, or a preset arrived: the check boxes are
    /// written into the envelope and Points is refilled from the selection.
    void OnGlobalChange(MOnNotifyParams& params);
    void OnLockChange(MOnNotifyParams& params);
    /// An axis icon button: opens the pop-up of that axis's grid units.
    void OnUnitsOverride(MOnNotifyParams& params);
    /// The pop-up's choice: the axis's unit override (below 3 automatic).
    void OnUnitsOverrideHandler(MOnNotifyParams& params);
    void OnCurvatureChange(MOnNotifyParams& params);
    void OnClearCurvature(MOnNotifyParams& params);
    void OnIntegralCurvature(MOnNotifyParams& params);
    void OnLockSidesChange(MOnNotifyParams& params);
    void OnProportionalChange(MOnNotifyParams& params);
    void OnSmoothnessCheckChange(MOnNotifyParams& params);
    void OnClearSmoothing(MOnNotifyParams& params);

    // --- Point tools ---------------------------------------------------------------------------

    /// A point at the click; closes the window.
    void OnInsertPoints(MOnNotifyParams& params);
    /// The envelope from the graph's step sequence; closes the window when confirmed.
    void OnStepSequencer(MOnNotifyParams& params);
    /// Deletes the listed points that are fixed in neither axis; closes the window.
    void OnClearPoints(MOnNotifyParams& params);
    void OnDistribute(MOnNotifyParams& params);
    void OnRandomize(MOnNotifyParams& params);
    void OnInvertX(MOnNotifyParams& params);
    void OnInvertY(MOnNotifyParams& params);

    // --- Files, formulas and audio ------------------------------------------------------------

    void OnExportCSV(MOnNotifyParams& params);
    void OnImportCSV(MOnNotifyParams& params);
    void OnExpression(MOnNotifyParams& params);
    void OnAnalyseAudio(MOnNotifyParams& params);

    MGraphEditor& Editor;
    /// The graph's envelope when the window was built.
    MEnvelope* Envelope;
    MEnvelopeGraph& Graph;
    /// Borrowed pointers to live points of the envelope, in the caller's list.
    MPointerList<MEnvelopeItem, 0>& Points;
    /// Editor-local position of the click that opened the window.
    MVector2DT<int> ClickPosition;
    /// How many of Points were locked when the window was built.
    int32_t LockedCount = 0;
    MCheckBox* SnapXCheck = nullptr;
    MCheckBox* SnapYCheck = nullptr;
    MCheckBox* LockedCheck = nullptr;
    MCheckBox* ShowPointsCheck = nullptr;
    MSelector* ModeSelector = nullptr;
    /// Null when Points is empty.
    MSelector* TypeSelector = nullptr;
    MCaptionButton* IntegralCurvatureButton = nullptr;
    MCaptionButton* ProportionalButton = nullptr;
    MCaptionButton* LockSidesButton = nullptr;
    MCaptionButton* FasterSmoothingButton = nullptr;
    /// The Curvature and Smoothing panels, enabled together outside Bells mode.
    MControlList PointPanels;
    /// One 48 x 48 picture per point type, indexed by MEnvelopeItemType.
    MArray<MAlphaMask, 13, 0> TypeIcons;
    MEnvelopeGraphPresetManager PresetManager;
    /// Axis of the last opened units pop-up: 0 X, 1 Y.
    char UnitsOverrideAxis = 0;
};
