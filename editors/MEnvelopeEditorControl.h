#pragma once

#include "editors/MAxisRenderer.h"
#include "editors/MEnvelopeGraph.h"
#include "editors/MEnvelopeGraphPresetManager.h"
#include "gui/core/MControl.h"

class MControlXmlLoader;
class MGraphEditor;

/// A control showing one envelope in a graph editor with percent axes and preset caption
/// buttons; its OnChange fires at once on every edit of the envelope. It edits the caller's
/// envelope in place (the caller keeps it alive and owns it), or, given none, an envelope of
/// its own while disabled. The graph editor is a child control. GUI thread only.
class MEnvelopeEditorControl : public MControl
{
public:
    /// minimalGraphSize above 0 is the editor's least client width and height; presetNameMode
    /// above 0 shows the current preset's name on the Presets button.
    MEnvelopeEditorControl(MControl& parent, const MStringT<60>& id, MEnvelope* envelope,
                           const MStringT<60>& caption, int minimalGraphSize, int presetNameMode);
    ~MEnvelopeEditorControl() override;

    /// Labels from rint(100 × from) % to rint(100 × to) %, ties to even, a major label every 20.
    static void InitializePercentAxis(MAxisRendererPercents& axis, double from, double to);

    MEnvelopeGraph Graph;
    /// The child "EnvelopeEditorGraph"; owned by the control tree.
    MGraphEditor* GraphEditor = nullptr;
    MEnvelopeGraphPresetManager PresetManager;
    MAxisRendererPercents AxisX;
    MAxisRendererPercents AxisY;
};

/// The envelope editor control of a definition's "grapheditor" element: enabled, editing an
/// envelope of its own that starts as a ramp from (MinX, 0) to (MaxX, 1).
class MEnvelopeEditorControlEnabled : public MEnvelopeEditorControl
{
public:
    /// The integers are the definition loader's; the second above 0 is the least graph size.
    /// No caption is set.
    MEnvelopeEditorControlEnabled(MControl& parent, const MStringT<60>& name, int, int minimalGraphSize);
    ~MEnvelopeEditorControlEnabled() override;

    /// Registers the element "grapheditor" with the definition loader.
    static void Install();
};
